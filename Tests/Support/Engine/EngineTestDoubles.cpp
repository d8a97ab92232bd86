/*
 * Notes engine calls and events in static members, then or beforehand passing them to the base
 * class so that normal behaviour continues. The records outlive the objects and are shared by all
 * instances of a class, so a test has to reset them before it counts.
 */
#include "Tests/Support/Engine/EngineTestDoubles.h"

#include "Core/Object/Class.h"
#include "Engine/Actors/EngineNames.h"

IMPLEMENT_CLASS(ATestDeepActor)
IMPLEMENT_CLASS(UTestImpactManager)
IMPLEMENT_CLASS(UTestMessage)
IMPLEMENT_CLASS(ATestMessageManager)

INT ATestDeepActor::Destroys = 0;
void ATestDeepActor::Destroy() {
  Destroys++;
  AAutoLadder::Destroy();
}

UIImpactManager_eventHandleBulletImpact_Parms UTestImpactManager::LastImpact{};
INT UTestImpactManager::Impacts = 0;
void UTestImpactManager::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  // Copied by value because Parms belongs to the caller; every event sent here is read as a bullet
  // impact.
  LastImpact = *(UIImpactManager_eventHandleBulletImpact_Parms*)Parms;
  Impacts++;
  UIImpactManager::ProcessEvent(Function, Parms, Result);
}

std::vector<std::pair<UzulMessage*, AActor*>> UTestMessage::Deleted;
void UTestMessage::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  if (Function->GetFName() == ENGINE_ActorWasDeleted)
    Deleted.push_back({this, ((UzulMessage_eventActorWasDeleted_Parms*)Parms)->Actor});
  UzulMessage::ProcessEvent(Function, Parms, Result);
}

UBOOL ATestMessageManager::Answer = 0;
std::vector<UzulMessage*> ATestMessageManager::Asked;
void ATestMessageManager::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  // The base class runs first so that Answer replaces whatever it left in ReturnValue.
  AzulMessageManager::ProcessEvent(Function, Parms, Result);
  if (Function->GetFName() == ENGINE_ShouldCleanupMessage) {
    auto* P = (AzulMessageManager_eventShouldCleanupMessage_Parms*)Parms;
    Asked.push_back(P->Message);
    P->ReturnValue = Answer;
  }
}
