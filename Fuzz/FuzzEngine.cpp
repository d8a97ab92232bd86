/*
 * Puts an in-memory disc under the engine and runs one input at a time through load, use and
 * collection. FuzzStartEngine sets the global file manager and search paths, which the package
 * loads need. IsFromFuzzFile is asked twice per run: first to pick the objects handed to Use, then
 * to check that none of them outlived the collection.
 */
#include "Fuzz/FuzzEngine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/MemoryFileManager.h"

void FuzzStartEngine(FTestMemoryFileManager& Disc, const char* Target) {
  // GPackageSearch keeps the address of this array, so it must outlive the call. It is emptied
  // before filling, so a second start does not list each path twice.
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
  // Catches objects outside Package, or all of the file's objects when no package was found, by
  // the file their linker reads.
  ULinkerLoad* Linker = Object->GetLinker();
  return Linker && Linker->Filename == FString(File);
}

void FuzzLoadUseAndCollect(FTestMemoryFileManager& Disc, const char* File, const uint8_t* Data, size_t Size,
                           const std::function<void(UObject*)>& Use, const std::function<void()>& BeforeCollect,
                           const std::function<void()>& AfterCollect) {
  Disc.SetFile(File, std::string(reinterpret_cast<const char*>(Data), Size));
  FuzzWarn().Lines.clear();
  // The result is ignored on purpose: a refused input is a normal outcome, and the checks below
  // still apply to whatever it left behind.
  UObject::LoadPackage(nullptr, File, LOAD_None);
  FUZZ_CHECK(GObjBeginLoadCount == 0, "a load is still open");
  std::string PackageName = File;
  PackageName = PackageName.substr(PackageName.find_last_of('/') + 1);
  // "../Maps/Town.zulmap" becomes "Town". With no slash, npos + 1 wraps to 0 and the whole name is
  // kept.
  PackageName = PackageName.substr(0, PackageName.find('.'));
  UPackage* Package = FindObject<UPackage>(nullptr, PackageName.c_str());
  for (TObjectIterator<UObject> It; It; ++It)
    if (IsFromFuzzFile(*It, Package, File))
      Use(*It);
  if (BeforeCollect)
    BeforeCollect();
  UObject::ResetLoaders(nullptr, 0, 0);
  UObject::CollectGarbage(RF_Native);
  if (AfterCollect)
    AfterCollect();
  // Looked up again because the collection may have destroyed the package the old pointer named.
  // When it is gone, null leaves only the linker test.
  Package = FindObject<UPackage>(nullptr, PackageName.c_str());
  for (FObjectIterator It; It; ++It)
    FUZZ_CHECK(!IsFromFuzzFile(*It, Package, File), std::string("left after collection: ") + *It->GetFullName());
}
