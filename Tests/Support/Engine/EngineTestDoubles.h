// Engine test doubles: classes that record what the engine does to them.
#pragma once

#include <utility>
#include <vector>

#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/zulMessageManager.h"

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

// A message that records the actors script would be told of.
class UTestMessage : public UzulMessage {
  DECLARE_CLASS(UTestMessage, UzulMessage, 0, "EngineTest")

public:
  static std::vector<std::pair<UzulMessage*, AActor*>> Deleted;
  virtual ~UTestMessage() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

// A message manager whose script answers ShouldCleanupMessage with Answer
// and keeps the messages it was asked about.
class ATestMessageManager : public AzulMessageManager {
  DECLARE_CLASS(ATestMessageManager, AzulMessageManager, 0, "EngineTest")

public:
  static UBOOL Answer;
  static std::vector<UzulMessage*> Asked;
  virtual ~ATestMessageManager() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};
