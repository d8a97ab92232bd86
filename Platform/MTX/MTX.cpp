/*
 * Builds and combines 3 x 4 transforms, and one 4 x 4 orthographic projection, with plain scalar
 * arithmetic. Each call writes its whole destination and keeps no state. Transpose and
 * concatenation work in a local matrix and copy it out last, which is what lets the destination be
 * a source.
 */
#include "Platform/MTX/MTX.h"

void C_MTXOrtho(Mtx44 M, float Top, float Bottom, float Left, float Right, float Near, float Far) {
  const float W = 1.0f / (Right - Left), H = 1.0f / (Top - Bottom), D = 1.0f / (Far - Near);
  M[0][0] = 2.0f * W, M[0][1] = 0.0f, M[0][2] = 0.0f, M[0][3] = -(Right + Left) * W;
  M[1][0] = 0.0f, M[1][1] = 2.0f * H, M[1][2] = 0.0f, M[1][3] = -(Top + Bottom) * H;
  // With Near 1 and Far 101, D is 0.01: z = -1 gives 0.01 - 1.01 = -1, and z = -101 gives 1.01 -
  // 1.01 = 0.
  M[2][0] = 0.0f, M[2][1] = 0.0f, M[2][2] = -D, M[2][3] = -Far * D;
  M[3][0] = 0.0f, M[3][1] = 0.0f, M[3][2] = 0.0f, M[3][3] = 1.0f;
}

void PSMTXReorder(const Mtx Src, ROMtx Dst) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) Dst[j][i] = Src[i][j];
}

void PSMTXScale(Mtx Dst, float X, float Y, float Z) {
  Dst[0][0] = X, Dst[0][1] = 0.0f, Dst[0][2] = 0.0f, Dst[0][3] = 0.0f;
  Dst[1][0] = 0.0f, Dst[1][1] = Y, Dst[1][2] = 0.0f, Dst[1][3] = 0.0f;
  Dst[2][0] = 0.0f, Dst[2][1] = 0.0f, Dst[2][2] = Z, Dst[2][3] = 0.0f;
}

void PSMTXQuat(Mtx Dst, const Quaternion* Q) {
  const float X = Q->x, Y = Q->y, Z = Q->z, W = Q->w;
  Dst[0][0] = 1.0f - 2.0f * (Y * Y + Z * Z), Dst[0][1] = 2.0f * (X * Y - W * Z), Dst[0][2] = 2.0f * (X * Z + W * Y);
  Dst[1][0] = 2.0f * (X * Y + W * Z), Dst[1][1] = 1.0f - 2.0f * (X * X + Z * Z), Dst[1][2] = 2.0f * (Y * Z - W * X);
  Dst[2][0] = 2.0f * (X * Z - W * Y), Dst[2][1] = 2.0f * (Y * Z + W * X), Dst[2][2] = 1.0f - 2.0f * (X * X + Y * Y);
  Dst[0][3] = Dst[1][3] = Dst[2][3] = 0.0f;
}

void PSMTXTranspose(const Mtx Src, Mtx Dst) {
  Mtx T;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) T[i][j] = Src[j][i];
    T[i][3] = 0.0f;
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) Dst[i][j] = T[i][j];
}

void PSMTXTrans(Mtx Dst, float X, float Y, float Z) {
  // The unit scale writes the identity with a zero column 3, which the next line fills.
  PSMTXScale(Dst, 1.0f, 1.0f, 1.0f);
  Dst[0][3] = X, Dst[1][3] = Y, Dst[2][3] = Z;
}

void PSMTXConcat(const Mtx A, const Mtx B, Mtx AB) {
  Mtx T;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 4; j++)
      T[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j];
    // B's missing fourth row counts as 0 0 0 1, so A's translation enters column 3 alone.
    T[i][3] += A[i][3];
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) AB[i][j] = T[i][j];
}
