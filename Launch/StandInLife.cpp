// One life of the engine, as far as it exists: the command line, the map's
// chapter number, the core's start-up (allocator, disc and flash file managers,
// ini files, names, object system, system object), the frame loop over the
// stand-in engine, and the core's shutdown. The engine's own start-up and
// shutdown take its place when they land.
#include "Launch.h"

#include "Config.h"
#include "CoreGlobals.h"
#include "CoreInit.h"
#include "FileManager.h"
#include "FileManagerWiiDVD.h"
#include "FileManagerWiiNAND.h"
#include "Localize.h"
#include "MallocAnsiTracked.h"
#include "MallocGCN.h"
#include "OS/OS.h"
#include "OutputDevice.h"
#include "StandInEngine.h"

#include <string>

extern FMallocGCN Malloc;
#if VMO_SANITIZE
extern FMallocAnsiTracked MallocTracked;
#endif
extern FOutputDeviceGCN GCNLog;
extern FOutputDeviceGCNError Error;
extern FFeedbackContextAnsi& Warn;
extern FFileManagerWiiDVD FileManagerDVD;
extern FFileManagerWiiNAND FileManagerNAND;
extern FFileManagerCombined FileManagerBase;

namespace {

// The managers of the base of the chain: the disc first, then the flash memory.
FFileManager* BaseManagers[2] = {&FileManagerDVD, &FileManagerNAND};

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

// The console allocator as the core sees it: it reports the heaps as soon as
// they are built, before anything is taken from them, and passes every request
// on.
class FMallocReportingHeaps : public FMalloc {
public:
  explicit FMallocReportingHeaps(FMallocGCN& InInner) : Inner(InInner) {}
  void Free(void* Ptr) override { Inner.Free(Ptr); }
  void Init(bool Reset, bool Unused) override {
    Inner.Init(Reset, Unused);
    LogHeaps(Inner);
  }
  void Exit() override { Inner.Exit(); }
  void* Malloc(DWORD Size, const TCHAR* Tag) override { return Inner.Malloc(Size, Tag); }
  void* Realloc(void* Ptr, DWORD Size, const TCHAR* Tag) override { return Inner.Realloc(Ptr, Size, Tag); }

private:
  FMallocGCN& Inner;
};
#endif

}  // namespace

int original_main(int Argc, char** Argv) {
  LogArenas("Init");
  GIsStarted = 1;

  // The engine's command line: the arguments joined by single spaces, the start
  // URL first, and the system ini, which is always gcngame.ini.
  std::string CmdLine;
  for (int i = 1; i < Argc; ++i) {
    if (i > 1) CmdLine += ' ';
    CmdLine += Argv[i];
  }
  CmdLine += " INI=gcngame.ini";

  FileManagerBase.Managers = BaseManagers;
  FileManagerBase.Count = 2;

  // The map name is the start URL up to its first "?".
  std::string MapName = Argc > 1 ? Argv[1] : "";
  MapName = MapName.substr(0, MapName.find('?'));
  OSReport("Init: Map name %s\n", MapName.c_str());
  DetermineCurrentMapID(MapName.c_str());
  OSReport("Init: Map ID %d\n", GCurrentMapID);

  FMalloc* const PreviousMalloc = GMalloc;
#if VMO_SANITIZE
  OSReport("Init: Engine memory from the C runtime, live blocks tracked (sanitizer build)\n");
  FMalloc* const LifeMalloc = &MallocTracked;
#else
  FMallocReportingHeaps ReportingMalloc(Malloc);
  FMalloc* const LifeMalloc = &ReportingMalloc;
#endif
  appInit(appPackage(), CmdLine.c_str(), LifeMalloc, &GCNLog, &Error, &Warn, &FileManagerBase,
          FConfigCacheIni::Factory, 1);

  {
    FStandInEngine Engine(MapName.c_str());
    OSReport("Init: Main loop\n");
    MainLoop(&Engine);
    OSReport("Exit: Main loop ended after %d frames\n", Engine.FramesTicked);
  }

  appPreExit();
  FileManagerBase.Managers = nullptr;
  FileManagerBase.Count = 0;
  appExit();
  GIsStarted = 0;

  GMalloc->Exit();
  GMalloc = PreviousMalloc;
  LogArenas("Exit");
  return 0;
}
