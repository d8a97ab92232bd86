// Heap budget files ("/Mem/<map>.mem"): the console allocator reads any file
// into budgets within their bounds, builds its heaps in the real arenas, serves
// blocks of every size class from its heaps, and gives both arenas back
// whole at Exit.
#include <cstring>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MallocOrb.h"
#include "Fuzz/FuzzSupport.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/OS/OS.h"
#include "Tests/Support/TempDir.h"

namespace {
FTempDir* GDisc = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  GDisc = new FTempDir;
  HostResetSettings();
  HostSettings().Disc = GDisc->Path();
  appSetCmdLine("FuzzMap?Game=X");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  GDisc->WriteFile("Mem/FuzzMap.mem", std::string(reinterpret_cast<const char*>(Data), Size));
  FMallocOrb* M = new FMallocOrb;
  std::vector<INT> Units(FMallocOrb::NUM_SIZE_CLASSES);
  FUZZ_CHECK(M->LoadUnitAllocatorSizes(Units.data()), "the budget file was not found");
  for (INT Budget : Units)
    FUZZ_CHECK(Budget >= 0 && Budget <= FMallocOrb::MAX_UNIT_BUDGET && Budget % 32 == 0,
               "a budget out of bounds: " + std::to_string(Budget));

  void* const Mem1 = OSGetMEM1ArenaLo();
  void* const Mem2 = OSGetMEM2ArenaLo();
  M->Init();
  FUZZ_CHECK(M->NumHeaps >= 2 && M->NumHeaps <= FMallocOrb::MAX_UNIT_HEAPS + 2, "heap count out of bounds");
  std::vector<void*> Blocks;
  for (DWORD Size = 1; Size <= 1100; Size += 1 + Size / 8) {
    void* Block = M->Malloc(Size);
    FUZZ_CHECK(Block != nullptr, "no block of " + std::to_string(Size) + " bytes");
    FUZZ_CHECK(M->GetAllocSize(Block) >= Size, "a block smaller than asked");
    FUZZ_CHECK(M->GetMEMIdx(Block) >= 0 && M->GetMEMIdx(Block) < M->NumHeaps, "a block in no heap");
    memset(Block, 0xA5, Size);
    Blocks.push_back(Block);
  }
  for (void* Block : Blocks) M->Free(Block);
  M->Exit();
  delete M;
  FUZZ_CHECK(OSGetMEM1ArenaLo() == Mem1 && OSGetMEM2ArenaLo() == Mem2, "an arena was not given back whole");
  return 0;
}
