// The launch objects: static objects built before main, and the small functions
// handed to platform libraries.
#include "Launch.h"

#include "MallocAnsiTracked.h"
#include "MallocGCN.h"
#include "PAD/WPAD.h"
#include "VideoBaseStandIn.h"

// The console allocator, built at each life's start and given back at its end.
FMallocGCN Malloc;

#if VMO_SANITIZE
// The sanitizer build keeps engine memory on the C runtime so the sanitizers see it.
FMallocAnsiTracked MallocTracked;
#endif

DWORD ResidentHeapSize = WPADGetWorkMemorySize();
BYTE* ResidentHeap = static_cast<BYTE*>(appPreInitMalloc(ResidentHeapSize, WIIMEM_MEM2));

FLOAT GSafeAreaWidthPct = 1.0f;
FLOAT GSafeAreaHeightPct = 1.0f;
INT GCurrentGammaSetting = 6;

void* alloc32(DWORD Size) {
  // The Wii Remote library asks for exactly the block it reported; a request
  // past its end is refused.
  if (!ResidentHeap || Size > ResidentHeapSize) return nullptr;
  BYTE* const Block = ResidentHeap;
  ResidentHeap += Size;
  ResidentHeapSize -= Size;
  return Block;
}

int free32(void*) { return 0; }

DWORD Stripify(DWORD, const _WORD*, DWORD*, _WORD**, DWORD) { return 0; }

void DEMOBeforeRender() { RVLBase::BeforeRender(); }

void DEMODoneRender() { RVLBase::DoneRender(true); }

GXRenderModeObj* DEMOGetRenderModeObj() { return RVLBase::GetRenderModeObj(); }
