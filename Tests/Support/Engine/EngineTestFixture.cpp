#include "Tests/Support/Engine/EngineTestFixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

void FEngineCaptureWarn::Serialize(const TCHAR* Text, EName Event) {
  if (Event == NAME_Warning || Event == NAME_Error)
    Lines.push_back(Text);
}

std::string FEngineCaptureWarn::All() const {
  std::string Out;
  for (const std::string& L : Lines) Out += L + "\n";
  return Out;
}

namespace {

const TCHAR* const GEnginePackages[] = {"Core", "Engine"};

// Flags that collection, saving and Serialize itself set and clear: left out of
// the hash. Saving another package marks what it imports for loading; the shared
// load puts those marks back as the load left them.
constexpr DWORD GLoadForFlags = RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;
constexpr DWORD GUnhashedFlags =
    RF_Unreachable | RF_TagImp | RF_TagExp | RF_TagGarbage | RF_DebugSerialize | GLoadForFlags;

// A saving archive that hashes what objects save (FNV-1a, 64 bits): the names
// by index, the objects they refer to by address.
class FSavedStateHash : public FArchive {
public:
  QWORD Hash = 14695981039346656037ull;

  FSavedStateHash() {
    ArIsSaving = 1;
    ArIsPersistent = 1;
    ArForClient = 1;
    ArForServer = 1;
    ArVer = PACKAGE_FILE_VERSION;
    ArLicenseeVer = PACKAGE_FILE_VERSION_LICENSEE;
  }
  void Serialize(void* V, INT Length) override { Add(V, Length); }
  FArchive& operator<<(FName& N) override {
    const INT Index = N.GetIndex();
    Add(&Index, sizeof(Index));
    return *this;
  }
  FArchive& operator<<(UObject*& Object) override {
    Add(&Object, sizeof(Object));
    return *this;
  }
  void Add(const void* V, INT Length) {
    const BYTE* Bytes = (const BYTE*)V;
    for (INT i = 0; i < Length; i++)
      Hash = (Hash ^ Bytes[i]) * 1099511628211ull;
  }
};

ULinkerLoad* LoaderOf(const TCHAR* Package) {
  for (INT i = 0; i < GObjLoaders.Num(); i++) {
    ULinkerLoad* Linker = UObject::GetLoader(i);
    if (Linker && Linker->LinkerRoot && !Linker->LinkerRoot->GetOuter() &&
        !appStricmp(Linker->LinkerRoot->GetName(), Package))
      return Linker;
  }
  return nullptr;
}

// What a new load of Core.u and Engine.u would restore, as one number: each
// package's loader and every export it holds, with the export's flags and what
// it saves. 0 when a package has no loader (a case dropped the loaders). Each
// export's own hash goes to Each when given.
QWORD HashEnginePackages(std::vector<std::pair<std::string, QWORD>>* Each = nullptr) {
  FSavedStateHash Ar;
  for (const TCHAR* Package : GEnginePackages) {
    ULinkerLoad* Linker = LoaderOf(Package);
    if (!Linker)
      return 0;
    Ar.Add(&Linker, sizeof(Linker));
    const INT Count = Linker->ExportMap.Num();
    Ar.Add(&Count, sizeof(Count));
    for (INT i = 0; i < Count; i++) {
      UObject* Object = Linker->ExportMap(i).Object;
      FSavedStateHash One;
      One << Object;
      if (Object) {
        const DWORD Flags = Object->GetFlags() & ~GUnhashedFlags;
        One.Add(&Flags, sizeof(Flags));
        Object->Serialize(One);
        // What a load binds beside what it reads: a function's native, a class's constructors.
        if (UFunction* Function = Cast<UFunction>(Object))
          One.Add(&Function->NativeEntry, sizeof(Function->NativeEntry));
        if (UClass* Class = Cast<UClass>(Object)) {
          One.Add(&Class->ClassConstructor, sizeof(Class->ClassConstructor));
          One.Add(&Class->ClassStaticConstructor, sizeof(Class->ClassStaticConstructor));
        }
        if (Each)
          Each->emplace_back(*Object->GetFullName(), One.Hash);
      }
      Ar.Add(&One.Hash, sizeof(One.Hash));
    }
  }
  return Ar.Hash;
}

// The process's one load of Core.u and Engine.u, shared by its cases.
struct FSharedEngineLoad {
  UBOOL bLoaded = 0;
  QWORD Hash = 0;
  INT Loads = 0;
  // With VMO_TEST_SHARED_LOAD_REPORT=1: each export's hash after the load, so
  // that a new load can name the exports a case changed (on standard error).
  std::vector<std::pair<std::string, QWORD>> Each;
  // Each export's load-for flags after the load, package by package.
  std::vector<std::vector<DWORD>> LoadFor;
  // The by-name native lookups as the load found them: a load binds the
  // functions whose natives they find, so one added later (a suite's set-up)
  // needs a new load to bind its natives.
  std::vector<FNativeLookupFunc> Lookups;
};

std::vector<FNativeLookupFunc> NativeLookups() {
  return std::vector<FNativeLookupFunc>(GNativeLookupFuncs, GNativeLookupFuncs + MAX_NATIVE_LOOKUPS);
}

void KeepLoadForFlags(std::vector<std::vector<DWORD>>& LoadFor) {
  LoadFor.clear();
  for (const TCHAR* Package : GEnginePackages) {
    ULinkerLoad* Linker = LoaderOf(Package);
    LoadFor.emplace_back();
    for (INT i = 0; i < Linker->ExportMap.Num(); i++) {
      UObject* Object = Linker->ExportMap(i).Object;
      LoadFor.back().push_back(Object ? Object->GetFlags() & GLoadForFlags : 0);
    }
  }
}
FSharedEngineLoad GSharedLoad;

// VMO_TEST_FRESH_ENGINE_LOAD=1 loads the packages anew for every case (to
// compare the shared load with the fresh one).
UBOOL AlwaysLoadFresh() {
  static const UBOOL Fresh = getenv("VMO_TEST_FRESH_ENGINE_LOAD") && *getenv("VMO_TEST_FRESH_ENGINE_LOAD") == '1';
  return Fresh;
}

}  // namespace

INT FEngineTest::EnginePackageLoads() { return GSharedLoad.Loads; }

void FEngineTest::ResetOtherLoaders() {
  ULinkerLoad* const Kept[] = {LoaderOf("Core"), LoaderOf("Engine")};
  for (INT i = GObjLoaders.Num() - 1; i >= 0; i--) {
    if (i >= GObjLoaders.Num())
      continue;
    ULinkerLoad* Linker = UObject::GetLoader(i);
    if (Linker != Kept[0] && Linker != Kept[1])
      UObject::ResetLoaders(Linker->LinkerRoot, 0, 1);
  }
}

void FEngineTest::SetUp() {
  SavedFileManager = GFileManager;
  GFileManager = &Disc;
  SavedWarn = GWarn;
  GWarn = &Warn;
  SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  Paths.Empty();
  Paths.AddItem(FString("../System/*.u"));
  Paths.AddItem(FString("../Maps/*.zulmap"));
  GPackageSearch.Paths = &Paths;
  FString Error;
  // The disc of this case gets the packages' files all the same: cases read them.
  ASSERT_TRUE(StartEngineClassesKeepingLoaders(&Error)) << *Error;
  // The loaders of the packages an earlier case composed or loaded go, as a
  // new load would drop them; what they made stays, as it does then.
  ResetOtherLoaders();
  // Core.u and Engine.u are loaded once and kept while no case changes what a
  // new load would restore; a case that did (or a suite that asks) gets a new load.
  static const UBOOL Report = getenv("VMO_TEST_SHARED_LOAD_REPORT") && *getenv("VMO_TEST_SHARED_LOAD_REPORT") == '1';
  std::vector<std::pair<std::string, QWORD>> Each;
  const QWORD Hash = GSharedLoad.bLoaded ? HashEnginePackages(Report ? &Each : nullptr) : 0;
  const UBOOL SameLookups = NativeLookups() == GSharedLoad.Lookups;
  if (GSharedLoad.bLoaded && !bFreshEngineLoad && !AlwaysLoadFresh() && Hash == GSharedLoad.Hash && SameLookups) {
    // A load numbers the new objects of each class from 0 again, and sets the
    // load-for flags the file gives.
    for (size_t p = 0; p < GSharedLoad.LoadFor.size(); p++) {
      ULinkerLoad* Linker = LoaderOf(GEnginePackages[p]);
      for (INT i = 0; i < Linker->ExportMap.Num(); i++) {
        UObject* Object = Linker->ExportMap(i).Object;
        if (!Object)
          continue;
        Object->ClearFlags(GLoadForFlags);
        Object->SetFlags(GSharedLoad.LoadFor[p][i]);
        if (UClass* Class = Cast<UClass>(Object))
          Class->ClassUnique = 0;
      }
    }
    // The package search remembers its last success: a load leaves Engine's
    // there, not a package of an earlier case whose file this disc lacks.
    FString Found;
    appFindPackageFile(GEnginePackages[1], nullptr, Found);
    return;
  }
  if (Report && GSharedLoad.bLoaded) {
    const char* Test = testing::UnitTest::GetInstance()->current_test_info()->name();
    fprintf(stderr, "shared engine load: loaded anew for %s%s%s\n", Test, Hash ? "" : " (loaders dropped)",
            SameLookups ? "" : " (native lookups changed)");
    for (size_t i = 0; i < Each.size() && i < GSharedLoad.Each.size(); i++)
      if (Each[i] != GSharedLoad.Each[i])
        fprintf(stderr, "  changed: %s\n", GSharedLoad.Each[i].first.c_str());
  }
  UObject::ResetLoaders(nullptr, 0, 1);
  GSharedLoad.bLoaded = 0;
  for (const TCHAR* Package : GEnginePackages)
    ASSERT_NE(UObject::LoadPackage(nullptr, Package, 0), nullptr) << Package << "\n" << Warn.All();
  GSharedLoad.Loads++;
  GSharedLoad.Each.clear();
  GSharedLoad.Hash = HashEnginePackages(Report ? &GSharedLoad.Each : nullptr);
  GSharedLoad.bLoaded = GSharedLoad.Hash != 0;
  GSharedLoad.Lookups = NativeLookups();
  if (GSharedLoad.bLoaded)
    KeepLoadForFlags(GSharedLoad.LoadFor);
}

void FEngineTest::TearDown() {
  GPackageSearch.Paths = nullptr;
  GIsScriptable = SavedScriptable;
  GWarn = SavedWarn;
  GFileManager = SavedFileManager;
}

UObject* FEngineTest::ComposeScriptPackage(const char* Package, const std::string& Declarations,
                                          const std::function<void(FScriptPackageComposer&)>& Bodies) {
  const FString Filename = FString::Printf("../System/%s.u", Package);
  auto Compose = [&](FString* Error) {
    FScriptPackageComposer Composer;
    if (Bodies)
      Bodies(Composer);
    return (UBOOL)(Composer.ParseDeclarations(Declarations, Package, Error) &&
                   Composer.ComposeAndSave(Package, *Filename, Error));
  };
  FString Error;
  // Bodies are code the key cannot hold: such a package is composed every time.
  if (!(Bodies ? Compose(&Error)
               : WriteComposedPackage(std::string(Package) + "\n" + Declarations, *Filename, Compose, &Error))) {
    ADD_FAILURE() << *Error;
    return nullptr;
  }
  ResetOtherLoaders();
  UObject* Loaded = UObject::LoadPackage(nullptr, Package, 0);
  EXPECT_NE(Loaded, nullptr) << Warn.All();
  return Loaded;
}

UObject* FEngineTest::Make(UClass* Class, const TCHAR* Name) {
  return UObject::StaticConstructObject(Class, UObject::GetTransientPackage(), Name ? FName(Name) : FName(NAME_None),
                                        0, nullptr, GError, nullptr);
}

ALevelInfo* FEngineTest::MakeLevelInfo() {
  ALevelInfo* Info = (ALevelInfo*)Make(ALevelInfo::StaticClass());
  Info->LevelInfo = Info;
  Info->LevelFlags |= ALevelInfo::bActorsInitialized;
  return Info;
}
