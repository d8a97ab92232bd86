// Doubles of the movement physics tests: a projectile and a mover that log
// their events to GCollisionLog (LogEvent).
#pragma once

#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Mover.h"

class ATestPhysicsProjectile : public AProjectile {
  DECLARE_CLASS(ATestPhysicsProjectile, AProjectile, 0, "EngineTest")

public:
  virtual ~ATestPhysicsProjectile() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class ATestPhysicsMover : public AMover {
  DECLARE_CLASS(ATestPhysicsMover, AMover, 0, "EngineTest")

public:
  virtual ~ATestPhysicsMover() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};
