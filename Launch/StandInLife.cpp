// One life of the engine, as far as it exists: the command line, the map's
// chapter number, the allocator's heaps, and the frame loop over the stand-in
// engine. The engine's own start-up and shutdown take its place when they land.
#include "Launch.h"

#include "CoreGlobals.h"
#include "CoreStandIns.h"
#include "MallocAnsiTracked.h"
#include "MallocGCN.h"
#include "OS/OS.h"
#include "StandInEngine.h"

#include <string>

extern FMallocGCN Malloc;
#if VMO_SANITIZE
extern FMallocAnsiTracked MallocTracked;
#endif

namespace {

void LogArenas(const char* Category) {
  OSReport("%s: MEM1 arena [%p, %p), MEM2 arena [%p, %p)\n", Category, OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi(),
           OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
}

#if !VMO_SANITIZE
void LogHeaps(const FMallocGCN& M) {
  TCHAR Path[256];
  FMallocGCN::GetUnitBudgetPath(GCmdLine, Path);
  if (M.bBudgetFromFile)
    OSReport("Init: Heap budget from %s\n", Path);
  else
    OSReport("Init: No heap budget file %s: built-in budgets\n", Path);
  for (INT i = 0; i < M.GetMEM1HeapIndex(); ++i)
    OSReport("Init: Unit heap %d: unit size %u, %u units\n", i, MEMGetMemBlockSizeForUnitHeap(M.Heaps[i]),
             MEMCountFreeBlockForUnitHeap(M.Heaps[i]));
  OSReport("Init: Expanded heap MEM1: %u bytes free\n", MEMGetTotalFreeSizeForExpHeap(M.Heaps[M.GetMEM1HeapIndex()]));
  OSReport("Init: Expanded heap MEM2: %u bytes free\n", MEMGetTotalFreeSizeForExpHeap(M.Heaps[M.GetMEM2HeapIndex()]));
  OSReport("Init: MallocMEM1: %d bytes\n", kMem1HeapSize);
}
#endif

}  // namespace

int original_main(int Argc, char** Argv) {
  LogArenas("Init");

  // The engine's command line: the arguments joined by single spaces, the start
  // URL first.
  std::string CmdLine;
  for (int i = 1; i < Argc; ++i) {
    if (i > 1) CmdLine += ' ';
    CmdLine += Argv[i];
  }
  appSetCmdLine(CmdLine.c_str());
  OSReport("Init: Command line: %s\n", GCmdLine);

  // The map name is the start URL up to its first "?".
  std::string MapName = Argc > 1 ? Argv[1] : "";
  MapName = MapName.substr(0, MapName.find('?'));
  OSReport("Init: Map name %s\n", MapName.c_str());
  DetermineCurrentMapID(MapName.c_str());
  OSReport("Init: Map ID %d\n", GCurrentMapID);

  FMalloc* const PreviousMalloc = GMalloc;
#if VMO_SANITIZE
  GMalloc = &MallocTracked;
  GMalloc->Init(true, false);
  OSReport("Init: Engine memory from the C runtime, live blocks tracked (sanitizer build)\n");
#else
  GMalloc = &Malloc;
  GMalloc->Init(true, false);
  LogHeaps(Malloc);
#endif

  {
    FStandInEngine Engine(MapName.c_str());
    OSReport("Init: Main loop\n");
    MainLoop(&Engine);
    OSReport("Exit: Main loop ended after %d frames\n", Engine.FramesTicked);
  }

  GMalloc->Exit();
  GMalloc = PreviousMalloc;
  LogArenas("Exit");
  return 0;
}
