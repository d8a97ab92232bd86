// MTX: the console's matrix library, as far as the system calls it. Matrices are
// rows of floats as GX takes them (column vectors: a point is M × p).
#pragma once

#include "Platform/GX/GXTypes.h"

// An orthographic projection onto GX's clip space: x from Left to Right and y from
// Bottom to Top go to -1 ... 1; eye-space z of -Near goes to -1 and of -Far to 0.
void C_MTXOrtho(Mtx44 M, float Top, float Bottom, float Left, float Right, float Near, float Far);
