// Package files through the real loader, read from an in-memory disc: the file
// loads or is refused; either way no object of it is native, and after the
// loaders are reset and garbage is collected nothing of it is left, no load is
// open, and engine memory after the same input twice is the same. The package
// dumper reads the same bytes too.
#include <string>

#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Fuzz/FuzzSupport.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tests/Support/TestNativePackageLoad.h"
#include "Fuzz/FuzzPackages.h"
#include "Tools/ScriptKit/PackageDump.h"

namespace {

const char* const FuzzFile = "../Maps/Fuzz.zulmap";
FTestMemoryFileManager GDisc;
TArray<FString> GPaths;

bool IsFromFuzzFile(UObject* Object, UObject* Package) {
  if (Package && Object->IsIn(Package)) return true;
  ULinkerLoad* Linker = Object->GetLinker();
  return Linker && Linker->Filename == FString(FuzzFile);
}

void LoadOnce() {
  FuzzWarn().Lines.clear();
  GTestLoadEvents.clear();
  UObject::LoadPackage(nullptr, FuzzFile, LOAD_None);
  FUZZ_CHECK(GObjBeginLoadCount == 0, "a load is still open");
  UPackage* Package = FindObject<UPackage>(nullptr, "Fuzz");
  for (FObjectIterator It; It; ++It) {
    if (!IsFromFuzzFile(*It, Package)) continue;
    FUZZ_CHECK(!(It->GetFlags() & RF_Native), std::string("an object of the file is native: ") + *It->GetFullName());
  }
  UObject::ResetLoaders(nullptr, 0, 0);
  UObject::CollectGarbage(RF_Native);
  FUZZ_CHECK(GObjLoaded.Num() == 0, "objects wait for their load");
  for (INT i = 0; i < GObjLoaders.Num(); i++)
    FUZZ_CHECK(UObject::GetLoader(i)->Filename != FString(FuzzFile), "a loader of the file is left");
  Package = FindObject<UPackage>(nullptr, "Fuzz");
  for (FObjectIterator It; It; ++It)
    FUZZ_CHECK(!IsFromFuzzFile(*It, Package), std::string("left after collection: ") + *It->GetFullName());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  RegisterTestLoadClasses();
  GFileManager = &GDisc;
  GPaths.AddItem(FString("../System/*.u"));
  GPaths.AddItem(FString("../Maps/*.zulmap"));
  GPackageSearch.Paths = &GPaths;
  // The native packages have files holding an empty package, as every native
  // package has on the disc.
  GDisc.SetFile("../System/Core.u", FuzzEmptyPackage());
  GDisc.SetFile("../System/TestPkg.u", FuzzEmptyPackage());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  GDisc.SetFile(FuzzFile, std::string(reinterpret_cast<const char*>(Data), Size));
  LoadOnce();
  const INT After = FuzzLiveBlocks();
  LoadOnce();
  FUZZ_CHECK(FuzzLiveBlocks() == After, "engine memory grew by " + std::to_string(FuzzLiveBlocks() - After) +
                                            " blocks on the same file again");
  DumpPackageFile(FuzzFile);
  return 0;
}
