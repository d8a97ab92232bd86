// Program entry. One life of the engine is, so far: the platform set up, the
// command line kept in GCmdLine, the engine allocator's heaps built and given back.
#include "Core.h"
#include "CoreGlobals.h"
#include "Host/HostSettings.h"
#include "Host/SignalWatcher.h"
#include "MallocAnsiTracked.h"
#include "MallocGCN.h"
#include "OS/OS.h"

#include <cstdio>
#include <string>

// The console allocator, built at each life's start and given back at its end.
FMallocGCN Malloc;

#if VMO_SANITIZE
// The sanitizer build keeps engine memory on the C runtime so the sanitizers see it.
FMallocAnsiTracked MallocTracked;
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

int main(int Argc, char** Argv) {
  HostStartSignalWatcher();
  std::string Error;
  if (!HostParseOptions(Argc, Argv, &Error)) {
    fprintf(stderr, "%s\n", Error.c_str());
    return 2;
  }
  OSReport("Init: Disc %s\n", HostSettings().Disc.c_str());
  LogArenas("Init");

  // The engine's command line: the arguments left after the host options, joined
  // by single spaces (the start URL first).
  std::string CmdLine;
  for (int i = 1; i < Argc; ++i) {
    if (i > 1) CmdLine += ' ';
    CmdLine += Argv[i];
  }
  appSetCmdLine(CmdLine.c_str());
  OSReport("Init: Command line: %s\n", GCmdLine);
  OSReport("Init: Map name %s\n", CmdLine.substr(0, CmdLine.find_first_of("? ")).c_str());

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

  GMalloc->Exit();
  GMalloc = PreviousMalloc;
  LogArenas("Exit");
  return 0;
}
