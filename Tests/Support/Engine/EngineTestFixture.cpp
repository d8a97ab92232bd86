#include "Tests/Support/Engine/EngineTestFixture.h"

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

void FEngineTest::SetUp() {
  SavedFileManager = GFileManager;
  GFileManager = &Disc;
  SavedWarn = GWarn;
  GWarn = &Warn;
  SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  Paths.AddItem(FString("../System/*.u"));
  Paths.AddItem(FString("../Maps/*.zulmap"));
  GPackageSearch.Paths = &Paths;
  FString Error;
  ASSERT_TRUE(StartEngineClasses(&Error)) << *Error;
  for (const char* Package : {"Core", "Engine"})
    ASSERT_NE(UObject::LoadPackage(nullptr, Package, 0), nullptr) << Package << "\n" << Warn.All();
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
  UObject::ResetLoaders(nullptr, 0, 1);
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
