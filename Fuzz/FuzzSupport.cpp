#include "Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Core/Foundation/Name.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Object.h"

namespace {
FMallocAnsiTracked GFuzzMalloc;
FCaptureWarn GFuzzWarn;
bool GStarted = false;
}  // namespace

void FuzzStartCore() {
  if (GStarted) return;
  GStarted = true;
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
