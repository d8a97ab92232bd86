// Doubles for spawning, moving and attaching: an actor, a pawn and a
// controller that log the events they receive (and may answer or act on
// some).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"

// Every event is logged into GCollisionLog (CollisionTestDoubles.h) as
// "<Name>.<Event>" or "<Name>.<Event>(<Other>)".
// Logs "<Name>.<Event>" to GCollisionLog; the events about another actor
// carry it in brackets.
void LogEvent(UObject* Self, UFunction* Function, void* Parms);
// When set, called with the logged line after each event LogEvent logs: the
// script of a test, which may act where real script could.
extern std::function<void(UObject* Self, const std::string& Line)> GEventLogHook;

class ATestEventActor : public AActor {
  DECLARE_CLASS(ATestEventActor, AActor, 0, "EngineTest")

public:
  UBOOL bDestroyInBeginPlay;  // BeginPlay destroys the actor
  UBOOL bRefuseEncroach;      // EncroachingOn answers true

  virtual ~ATestEventActor() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class ATestEventPawn : public APawn {
  DECLARE_CLASS(ATestEventPawn, APawn, 0, "EngineTest")

public:
  virtual ~ATestEventPawn() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class ATestEventController : public AController {
  DECLARE_CLASS(ATestEventController, AController, 0, "EngineTest")

public:
  UBOOL bTakeBump;  // NotifyBump answers true

  virtual ~ATestEventController() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

