// The triangle-strip builder the mesh rebuild calls. It builds nothing in
// this system: both outputs stay as the caller set them and it returns 0,
// so a caller keeps its list indices when the count it gets back is 0. Any
// code may include it.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// Mode: 0 asks for one strip, 2 for a list in a better order.
DWORD Stripify(DWORD NumIndices, const _WORD* Indices, DWORD* OutNumStripIndices, _WORD** OutStripIndices,
               DWORD Mode);
