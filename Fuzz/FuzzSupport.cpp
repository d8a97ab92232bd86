#include "Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/Name.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Object.h"
#include "Platform/OS/OS.h"

namespace {
FMallocAnsiTracked GFuzzMalloc;
FCaptureWarn GFuzzWarn;
bool GStarted = false;
}  // namespace

// A fatal stop ends the process with _exit, which libFuzzer would not see as a
// crash: abort instead, so that the input is kept.
static void AbortOnFatal(const char* Message) {
  fprintf(stderr, "FUZZ FINDING: fatal stop: %s\n", Message ? Message : "");
  fflush(stderr);
  abort();
}

void FuzzStartCore() {
  if (GStarted) return;
  GStarted = true;
  HostSetFatalHook(AbortOnFatal);
  GLog = GNull;
  GWarn = &GFuzzWarn;
  GMalloc = &GFuzzMalloc;
  GMalloc->Init();
  FName::StaticInit();
  UObject::StaticInit();
}

FCaptureWarn& FuzzWarn() { return GFuzzWarn; }

INT FuzzLiveBlocks() { return GFuzzMalloc.GetLiveBlockCount(); }

void FuzzFail(const char* File, int Line, const std::string& What) {
  fprintf(stderr, "FUZZ FINDING at %s:%d: %s\n", File, Line, What.c_str());
  for (const std::string& L : GFuzzWarn.Lines) fprintf(stderr, "  warning: %s\n", L.c_str());
  fflush(stderr);
  abort();
}
