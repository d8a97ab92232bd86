#include "Platform/MTX/MTX.h"

void C_MTXOrtho(Mtx44 M, float Top, float Bottom, float Left, float Right, float Near, float Far) {
  const float W = 1.0f / (Right - Left), H = 1.0f / (Top - Bottom), D = 1.0f / (Far - Near);
  M[0][0] = 2.0f * W, M[0][1] = 0.0f, M[0][2] = 0.0f, M[0][3] = -(Right + Left) * W;
  M[1][0] = 0.0f, M[1][1] = 2.0f * H, M[1][2] = 0.0f, M[1][3] = -(Top + Bottom) * H;
  M[2][0] = 0.0f, M[2][1] = 0.0f, M[2][2] = -D, M[2][3] = -Far * D;
  M[3][0] = 0.0f, M[3][1] = 0.0f, M[3][2] = 0.0f, M[3][3] = 1.0f;
}

void PSMTXReorder(const Mtx Src, ROMtx Dst) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) Dst[j][i] = Src[i][j];
}
