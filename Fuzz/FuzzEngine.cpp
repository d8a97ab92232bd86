#include "Fuzz/FuzzEngine.h"

#include <cstdio>
#include <cstdlib>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/MemoryFileManager.h"

void FuzzStartEngine(FTestMemoryFileManager& Disc, const char* Target) {
  static TArray<FString> Paths;
  FuzzStartCore();
  GFileManager = &Disc;
  GIsScriptable = 1;
  Paths.Empty();
  Paths.AddItem(FString("../System/*.u"));
  Paths.AddItem(FString("../Maps/*.zulmap"));
  GPackageSearch.Paths = &Paths;
  FString Error;
  if (!StartEngineClasses(&Error)) {
    fprintf(stderr, "%s: the engine's classes do not start: %s\n", Target, *Error);
    abort();
  }
  for (const char* Package : {"Core", "Engine"})
    if (!UObject::LoadPackage(nullptr, Package, 0)) {
      fprintf(stderr, "%s: package %s does not load\n", Target, Package);
      abort();
    }
}

bool IsFromFuzzFile(UObject* Object, UObject* Package, const char* File) {
  if (Package && Object->IsIn(Package)) return true;
  ULinkerLoad* Linker = Object->GetLinker();
  return Linker && Linker->Filename == FString(File);
}
