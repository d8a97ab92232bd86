/*
 * Brings up the engine's classes and writes the packages they load from, composing each package
 * once per process and replaying its bytes after that. StartEngineClasses runs the variant that
 * keeps loaders, which writes Core and Engine through WriteComposedTablePackage and so through the
 * cache in WriteComposedPackage.
 */
#include "Tests/Support/EngineFixtures/EngineStart.h"

#include <map>
#include <vector>

#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/EngineNames.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

UBOOL WriteComposedPackage(const std::string& Key, const TCHAR* Filename,
                           const std::function<UBOOL(FString*)>& Compose, FString* Error) {
  // The first composition's file bytes, by key; on the C++ heap, as they outlive the
  // engine's allocator of a test process.
  static std::map<std::string, std::vector<BYTE>> Composed;
  auto Found = Composed.find(Key);
  if (Found == Composed.end()) {
    // A failed composition stores nothing, so the next call with this key composes again.
    if (!Compose(Error))
      return 0;
    FFileBytes Bytes;
    if (!appLoadFileToArray(Bytes, Filename)) {
      if (Error)
        *Error = FString::Printf("%s does not read back", Filename);
      return 0;
    }
    const BYTE* Data = (const BYTE*)Bytes.GetData();
    // Compose has already written the file, so the first call only keeps a copy.
    Composed.emplace(Key, std::vector<BYTE>(Data, Data + Bytes.Num()));
    return 1;
  }
  FArchive* Writer = GFileManager->CreateFileWriter(Filename, 0, GNull);
  UBOOL Ok = Writer != nullptr;
  if (Writer) {
    Writer->Serialize(Found->second.data(), (INT)Found->second.size());
    // The result of Close decides success, and it must be read before the writer is deleted.
    Ok = Writer->Close();
    delete Writer;
  }
  if (!Ok && Error)
    *Error = FString::Printf("cannot write %s", Filename);
  return Ok;
}

UBOOL WriteComposedTablePackage(const TCHAR* Package, FString* Error) {
  const FString Filename = FString::Printf("../System/%s.u", Package);
  // The lambda holds Filename by reference, which is sound because Compose is called before
  // WriteComposedPackage returns and is not stored.
  return WriteComposedPackage(Package, *Filename, [&](FString* Why) {
    FScriptPackageComposer Composer;
    if (Composer.ComposeAndSave(Package, *Filename, Why))
      return (UBOOL)1;
    if (Why)
      *Why = FString::Printf("%s: %s", Package, **Why);
    return (UBOOL)0;
  }, Error);
}

UBOOL StartEngineClassesKeepingLoaders(FString* Error) {
  GMath.InitSinCosTable();
  RegisterEngineClasses();
  // The actor's natives bound by name, found as the launcher enters them.
  static const INT ActorLookup = AddNativeLookup(FindEngineAActorNative);
  (void)ActorLookup;
  InitEngineEventNames();

  for (const char* Package : {"Core", "Engine"})
    if (!WriteComposedTablePackage(Package, Error))
      return 0;
  return 1;
}

UBOOL StartEngineClasses(FString* Error) {
  if (!StartEngineClassesKeepingLoaders(Error))
    return 0;
  // Reached only when both packages were written; after a failure the loaders stay as they were.
  UObject::ResetLoaders(nullptr, 0, 1);
  return 1;
}
