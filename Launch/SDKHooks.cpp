// The functions handed to the console's libraries.
#include "Launch/SDKHooks.h"

#include "Core/Foundation/MallocOrb.h"
#include "GXRender/VideoBase.h"
#include "Platform/PAD/WPAD.h"

DWORD ResidentHeapSize = WPADGetWorkMemorySize();
BYTE* ResidentHeap = static_cast<BYTE*>(appPreInitMalloc(ResidentHeapSize, ORBMEM_MEM2));

void* alloc32(DWORD Size) {
  // The Orb Remote library asks for exactly the block it reported; a request
  // past its end is refused.
  if (!ResidentHeap || Size > ResidentHeapSize) return nullptr;
  BYTE* const Block = ResidentHeap;
  ResidentHeap += Size;
  ResidentHeapSize -= Size;
  return Block;
}

int free32(void*) { return 0; }

void DEMOBeforeRender() { OrbBase::BeforeRender(); }

void DEMODoneRender() { OrbBase::DoneRender(true); }

GXRenderModeObj* DEMOGetRenderModeObj() { return OrbBase::GetRenderModeObj(); }
