// Engine test doubles: classes that record what the engine does to them.
#pragma once

#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/NavigationPoint.h"

// A deep actor (six classes under AActor) that counts its Destroy calls.
class ATestDeepActor : public AAutoLadder {
  DECLARE_CLASS(ATestDeepActor, AAutoLadder, 0, "EngineTest")

public:
  static INT Destroys;
  virtual ~ATestDeepActor() { ConditionalDestroy(); }
  void Destroy() override;
};

// An impact manager that keeps the last record its events carried.
class UTestImpactManager : public UIImpactManager {
  DECLARE_CLASS(UTestImpactManager, UIImpactManager, 0, "EngineTest")

public:
  static UIImpactManager_eventHandleBulletImpact_Parms LastImpact;
  static INT Impacts;
  virtual ~UTestImpactManager() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

// A message manager that records the actors it is told about.
class ATestMessageManager : public AActor, public FActorMessageCleanup {
  DECLARE_CLASS(ATestMessageManager, AActor, 0, "EngineTest")

public:
  static AActor* LastCleaned;
  virtual ~ATestMessageManager() { ConditionalDestroy(); }
  void CleanupActorInMessages(AActor* Actor) override { LastCleaned = Actor; }
};
