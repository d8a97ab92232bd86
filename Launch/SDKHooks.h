// The small functions handed to the console's libraries: the Orb Remote
// library's allocator over the resident block, and the names the demo library
// expects (the triangle-strip builder is Core's, Stripify.h).
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Stripify.h"

// The resident block: exactly the work memory the Orb Remote library asks for,
// carved from MEM2 before main.
extern BYTE* ResidentHeap;
extern DWORD ResidentHeapSize;

// Hands out the next Size bytes of the resident block (no alignment) and moves
// past them; null when fewer than Size bytes are left.
void* alloc32(DWORD Size);
// Frees nothing; returns 0.
int free32(void* Block);

struct GXRenderModeObj;
// The demo library's names, forwarded to the video base.
void DEMOBeforeRender();
void DEMODoneRender();
GXRenderModeObj* DEMOGetRenderModeObj();
