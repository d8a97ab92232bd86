#include "Tests/Support/Engine/EngineTestDoubles.h"

#include "Core/Object/Class.h"

IMPLEMENT_CLASS(ATestDeepActor)
IMPLEMENT_CLASS(UTestImpactManager)
IMPLEMENT_CLASS(ATestMessageManager)

INT ATestDeepActor::Destroys = 0;
void ATestDeepActor::Destroy() {
  Destroys++;
  AAutoLadder::Destroy();
}

UIImpactManager_eventHandleBulletImpact_Parms UTestImpactManager::LastImpact{};
INT UTestImpactManager::Impacts = 0;
void UTestImpactManager::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  LastImpact = *(UIImpactManager_eventHandleBulletImpact_Parms*)Parms;
  Impacts++;
  UIImpactManager::ProcessEvent(Function, Parms, Result);
}

AActor* ATestMessageManager::LastCleaned = nullptr;
