#include "Tests/Support/EngineFixtures/EngineStart.h"

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/EngineNames.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"

UBOOL StartEngineClasses(FString* Error) {
  GMath.InitSinCosTable();
  RegisterEngineClasses();
  // The actor's natives bound by name, found as the launcher enters them.
  static const INT ActorLookup = AddNativeLookup(FindEngineAActorNative);
  (void)ActorLookup;
  InitEngineEventNames();

  FScriptPackageComposer Composer;
  for (const char* Package : {"Core", "Engine"}) {
    FString Why;
    if (!Composer.ComposeAndSave(Package, *FString::Printf("../System/%s.u", Package), &Why)) {
      if (Error)
        *Error = FString::Printf("%s: %s", Package, *Why);
      return 0;
    }
  }
  UObject::ResetLoaders(nullptr, 0, 1);
  return 1;
}
