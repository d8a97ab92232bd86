// MTX: the console's matrix library, as far as the system calls it. Matrices are
// rows of floats as GX takes them (column vectors: a point is M × p).
#pragma once

#include "Platform/GX/GXTypes.h"

// An orthographic projection onto GX's clip space: x from Left to Right and y from
// Bottom to Top go to -1 ... 1; eye-space z of -Near goes to -1 and of -Far to 0.
void C_MTXOrtho(Mtx44 M, float Top, float Bottom, float Left, float Right, float Near, float Far);

// A 4x3 matrix in row order: rows 0 ... 2 the rotation, row 3 the translation.
typedef float ROMtx[4][3];
// Reorders a 3x4 matrix (translation in column 3) into row order: Dst[j][i] =
// Src[i][j]. Src and Dst must not overlap.
void PSMTXReorder(const Mtx Src, ROMtx Dst);

// A quaternion as the matrix library takes it.
struct Quaternion {
  float x, y, z, w;
};

// Dst = a scale by (X, Y, Z), no translation.
void PSMTXScale(Mtx Dst, float X, float Y, float Z);
// Dst = the rotation of the unit quaternion Q, no translation.
void PSMTXQuat(Mtx Dst, const Quaternion* Q);
// Dst = the transpose of Src's 3 x 3 part, translation zero. Src and Dst may
// be the same.
void PSMTXTranspose(const Mtx Src, Mtx Dst);
// Dst = a translation by (X, Y, Z).
void PSMTXTrans(Mtx Dst, float X, float Y, float Z);
// AB = A × B (B applied first). AB may be A or B.
void PSMTXConcat(const Mtx A, const Mtx B, Mtx AB);
