// The controller's route natives: the policy around the route search (which
// goal, which weight function, which nodes count as goals, special nodes and
// intermediate goals, the first node given to script), reachability with its
// failure cache, pickups registered at navigation points, jump and fall
// suggestions, and the ledge and wall answers that steering asks for.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/ControllerLatent.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/LinkChain.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/RouteSearch.h"

using namespace ControllerLatent;

namespace {

// The nodes SetPath has handed out in one top-level call, shared by all
// controllers: a node met twice is returned without special handling.
UActorLite* ChosenPaths[4];

// A pickup registers at nodes nearer than 1000 units (squared) and less
// than 131 units below it.
constexpr INT PickupNodeDistSq = 1000000;
// Only the downward side is limited: a node above the pickup gives a negative height difference
// and passes, as long as the distance test holds. A pickup at Z 200 accepts a node at Z 100
// (difference 100) and refuses one at Z 60 (difference 140).
constexpr FLOAT PickupNodeBelow = 131.f;

// The node's search fields, whichever kind it is; null for anything else.
DWORD* NodeRouteFlags(UActorLite* Node) {
  // Full nodes and lite nodes keep these fields in their own classes, so each accessor here tries
  // both casts. The result points into the node itself, which lets a caller set bits in place.
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return &Nav->RouteFlags;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return &Lite->RouteFlags;
  return nullptr;
}
// Anything that is not a node costs 0, which reads as no travel at all.
INT NodeVisitedCost(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return Nav->VisitedCost;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->VisitedCost;
  return 0;
}
// Gives the slot's address rather than its content, so callers can empty it. They must test both
// the returned pointer and what it points to.
APickup** NodeInventoryCache(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return &Nav->InventoryCache;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return &Lite->InventoryCache;
  return nullptr;
}
// The distance belongs to the pickup in the cache slot and is not reset when that slot is emptied,
// so read it only while the slot holds a pickup.
FLOAT NodeInventoryDistance(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return Nav->InventoryDistance;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->InventoryDistance;
  return 0.f;
}
AInventorySpot* NodeInventorySpot(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return Nav->GetAInventorySpot();
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->GetAInventorySpot();
  return nullptr;
}

// Searches toward Goal with no weight function and no corridor.
FLOAT SearchToward(APawn* Pawn, UActorLite* Goal, INT bWeightDetours = 0) {
  // A result above 0 means a route was found. The callers then go on to SetPath(0), which takes
  // the new route's first node from RouteCache.
  return Pawn->findPathToward(Goal, NodeLocation(Goal), nullptr, 0.f, bWeightDetours, nullptr, 0.f, 0,
                              FVector(0.f, 0.f, 0.f));
}

// PendingMoveActor with bAwaitingMovePrep, saved around a search.
struct FPendingMove {
  AActor* Actor;
  // Holds the masked flag bit itself, not 0 or 1, so that it can be ORed straight back.
  DWORD bAwaiting;
};
// Both fields are cleared together so that the search starts with no move pending. Callers restore
// them only if the search fails; after a success the fields stay as the search left them.
FPendingMove SaveAndClearPendingMove(AController* C) {
  const FPendingMove Saved{C->PendingMoveActor, C->ControllerFlags & AController::bAwaitingMovePrep};
  C->PendingMoveActor = nullptr;
  C->ControllerFlags &= ~AController::bAwaitingMovePrep;
  return Saved;
}
// The bit is masked out before the OR, because an OR alone could not turn it off again if it was
// set since the save.
void RestorePendingMove(AController* C, const FPendingMove& Saved) {
  C->PendingMoveActor = Saved.Actor;
  C->ControllerFlags = (C->ControllerFlags & ~AController::bAwaitingMovePrep) | Saved.bAwaiting;
}

// The weight functions of the searches without a goal.
FLOAT FindRandomPath(UActorLite* Node, APawn* Seeker, FLOAT BestWeight) {
  // The generator covers 0 to 1 inclusive; the weight stays below 1.
  FLOAT Weight = Min(appFrand(), 0.9999f);
  const DWORD* Flags = NodeRouteFlags(Node);
  // A flagged node scores from 1000 up to just under 1001 and an unflagged one stays below 1, so a
  // flagged node outranks every unflagged one and the random part decides within each group.
  if (Flags && (*Flags & ANavigationPoint::bRouteGoal))
    Weight += 1000.f;
  return Weight;
}

// Declared ahead because execFindBestInventoryPath passes it to the search before its body appears
// in the second unnamed namespace.
FLOAT FindBestInventory(UActorLite* Node, APawn* Seeker, FLOAT BestWeight);

}  // namespace

// Events.

struct ANavigationPoint_eventSpecialHandling_Parms {
  // RaiseScriptEvent receives this block by address, and the registration below names the same
  // members in the same order. The answer is read back from ReturnValue after the call.
  APawn* Other;
  AActor* ReturnValue;
};
BEGIN_SCRIPT_EVENT(ANavigationPoint, SpecialHandling, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(ANavigationPoint, SpecialHandling)

struct AController_eventDesireability_Parms {
  AActor* Pickup;
  FLOAT ReturnValue;
};
BEGIN_SCRIPT_EVENT(AController, Desireability, 0)
  SCRIPT_PARM(Pickup, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AController, Desireability)

struct AController_eventNotifyHitMover_Parms {
  FVector HitNormal;
  AActor* Mover;
};
BEGIN_SCRIPT_EVENT(AController, NotifyHitMover, 0)
  SCRIPT_PARM(HitNormal, 0)
  SCRIPT_PARM(Mover, 0)
END_SCRIPT_EVENT(AController, NotifyHitMover)

FLOAT AController::eventDesireability(AActor* Pickup) {
  // The return value starts at 0, so a script that writes no answer makes the pickup worth
  // nothing.
  AController_eventDesireability_Parms Parms{Pickup, 0.f};
  RaiseScriptEvent(this, ENGINE_Desireability, &Parms);
  return Parms.ReturnValue;
}

void AController::eventNotifyHitMover(FVector HitNormal, AActor* Mover) {
  AController_eventNotifyHitMover_Parms Parms{HitNormal, Mover};
  RaiseScriptEvent(this, ENGINE_NotifyHitMover, &Parms);
}

// Script declarations of the natives.

struct AController_execFindPathToward_Parms {
  AActor* aGoal;
  DWORD bWeightDetours;
  AActor* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, FindPathToward, 517, 0)
  SCRIPT_PARM(aGoal, 0)
  SCRIPT_BOOL_PARM(bWeightDetours, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, FindPathToward, 517)

struct AController_execFindPathTo_Parms {
  FVector aPoint;
  AActor* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, FindPathTo, 518, 0)
  SCRIPT_PARM(aPoint, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, FindPathTo, 518)

struct AController_execFindPathToIntercept_Parms {
  AActor* aGoal;
  AActor* OtherRouteGoal;
  DWORD bWeightDetours;
  AActor* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, FindPathToIntercept, -1, 0)
  SCRIPT_PARM(aGoal, 0)
  SCRIPT_PARM(OtherRouteGoal, 0)
  SCRIPT_BOOL_PARM(bWeightDetours, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, FindPathToIntercept, -1)

struct AController_execFindPathTowardNearest_Parms {
  UClass* GoalClass;
  DWORD bWeightDetours;
  AActor* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, FindPathTowardNearest, -1, 0)
  SCRIPT_PARM(GoalClass, 0)
  SCRIPT_BOOL_PARM(bWeightDetours, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, FindPathTowardNearest, -1)

struct AController_execFindRandomDest_Parms {
  ANavigationPoint* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, FindRandomDest, 525, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, FindRandomDest, 525)

struct AController_execFindBestInventoryPath_Parms {
  // Goes in as the weight to beat and comes back as the weight the search found.
  FLOAT MinWeight;
  AActor* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, FindBestInventoryPath, 540, 0)
  SCRIPT_OUT_PARM(MinWeight, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, FindBestInventoryPath, 540)

struct AController_execactorReachable_Parms {
  AActor* anActor;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, actorReachable, 520, 0)
  SCRIPT_PARM(anActor, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, actorReachable, 520)

struct AController_execpointReachable_Parms {
  FVector aPoint;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, pointReachable, 521, 0)
  SCRIPT_PARM(aPoint, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, pointReachable, 521)

struct AController_execEAdjustJump_Parms {
  FLOAT BaseZ;
  FLOAT XYSpeed;
  FVector ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, EAdjustJump, 523, 0)
  SCRIPT_PARM(BaseZ, 0)
  SCRIPT_PARM(XYSpeed, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, EAdjustJump, 523)

struct AController_execPickWallAdjust_Parms {
  FVector HitNormal;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AController, PickWallAdjust, 526, 0)
  SCRIPT_PARM(HitNormal, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AController, PickWallAdjust, 526)

struct AActor_execSuggestFallVelocity_Parms {
  FVector Destination;
  FVector Start;
  FLOAT JumpZ;
  FLOAT MaxXYSpeed;
  FVector ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SuggestFallVelocity, -1, 0)
  SCRIPT_PARM(Destination, 0)
  SCRIPT_PARM(Start, 0)
  SCRIPT_PARM(JumpZ, 0)
  SCRIPT_PARM(MaxXYSpeed, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, SuggestFallVelocity, -1)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(APickup, AddToNavigation, -1, 0)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(APickup, RemoveFromNavigation, -1, 0)

// Finding a route and choosing its first node.

UActorLite* AController::FindPath(FVector Point, UActorLite* Goal, INT bWeightDetours,
                                  TArrayNoInit<UActorLite*>* Avoid, FLOAT Leash) {
  // A search has either a Goal or a Point: callers with a goal pass a zero Point, and a null Goal
  // makes the Point the target. On success SetPath(1) turns the raw route into the node handed to
  // script.
  if (!Pawn)
    return nullptr;
  // Stamped even if the search then fails. execFindPathToIntercept reads it to judge whether this
  // controller's route is recent enough to use.
  RouteSearchTime = LevelTime();
  // The old pending move is dropped for good here, unlike in the detour searches, which save it
  // and can put it back.
  PendingMoveActor = nullptr;
  ControllerFlags &= ~bAwaitingMovePrep;
  if (Pawn->findPathToward(Goal, Point, nullptr, 0.f, bWeightDetours, Avoid, Leash, 0, FVector(0.f, 0.f, 0.f)) > 0.f)
    return SetPath(1);
  return nullptr;
}

// Turns the route just found into the node to walk to. With bInitialPath set it starts a new
// top-level call and sorts out goals left from earlier ones; with 0 it is a nested call for a
// detour and records the detour's target. SubGoals[0] holds the final goal and the later slots
// hold intermediate ones, the newest last.
UActorLite* AController::SetPath(INT bInitialPath) {
  UActorLite* Start = RouteCache[0];
  // Without a valid anchor the first node goes back unchanged, and neither SubGoals nor
  // ChosenPaths is touched.
  if (!Pawn || !Pawn->ValidAnchor())
    return Start;
  if (bInitialPath) {
    for (UActorLite*& Chosen : ChosenPaths)
      Chosen = nullptr;
    // A different final target makes the remembered intermediate goals worthless, so they are all
    // dropped. With the same target, a filled SubGoals[1] means that a detour from an earlier call
    // is still open.
    if (RouteTarget != SubGoals[0]) {
      // The cast gives null for a lite node, so with such a target the comparison above differs
      // again on the next call and the list is reset each time.
      SubGoals[0] = Cast<AActor>(RouteTarget);
      SubGoals[1] = SubGoals[2] = SubGoals[3] = nullptr;
    } else if (SubGoals[1]) {
      // Back to the latest intermediate goal first.
      INT Last = 3;
      // The loop must end because SubGoals[1] is known to be set. With {Goal, A, B, null} it goes
      // from 3 to 2 and picks B.
      while (!SubGoals[Last])
        Last--;
      AActor* Intermediate = SubGoals[Last];
      // An intermediate goal in direct reach is taken off the list and returned as the move target
      // itself, so no route is needed.
      if (Pawn->actorReachable(Intermediate, 0, 0)) {
        SubGoals[Last] = nullptr;
        PendingMoveActor = nullptr;
        ControllerFlags &= ~bAwaitingMovePrep;
        return Intermediate;
      }
      // Start still holds the node read at the top, so a failed search falls back to the route
      // toward the final goal. After a success the nested SetPath(0) reads the new first node. If
      // that call returns it unchanged, it is already in ChosenPaths and the loop below returns it
      // without raising its event again.
      const FPendingMove Saved = SaveAndClearPendingMove(this);
      if (SearchToward(Pawn, Intermediate) > 0.f)
        Start = SetPath(0);
      else
        RestorePendingMove(this, Saved);
    }
  } else {
    // Adds the detour's target to the first free slot unless an earlier slot already holds it:
    // {Goal, A, null, null} with target B becomes {Goal, A, B, null}. A full list stays as it is.
    for (AActor*& SubGoal : SubGoals) {
      if (SubGoal == RouteTarget)
        break;
      if (!SubGoal) {
        SubGoal = Cast<AActor>(RouteTarget);
        break;
      }
    }
  }
  // Stops nodes whose special handling points at each other from sending the search round in
  // circles. A null Start matches the first empty slot and returns at once. When all four slots
  // hold other nodes, Start is handled but not recorded.
  for (UActorLite*& Chosen : ChosenPaths) {
    if (Chosen == Start)
      return Start;
    if (!Chosen) {
      Chosen = Start;
      break;
    }
  }
  // The probe spares the script call for nodes that do not listen for this event.
  if (Start && Start->IsProbing(ENGINE_SpecialHandling))
    Start = HandleSpecial(Start);
  return Start;
}

UActorLite* AController::HandleSpecial(UActorLite* Best) {
  // A filled SubGoals[3] means there is no room for another intermediate goal. Refusing here also
  // bounds the recursion between this method and SetPath.
  if (!(ControllerFlags & bMayUseSpecialMoves) || SubGoals[3] || !Pawn)
    return Best;
  // The event is declared on ANavigationPoint, so a lite node is returned as it came.
  ANavigationPoint* Node = Cast<ANavigationPoint>(Best);
  if (!Node)
    return Best;
  ANavigationPoint_eventSpecialHandling_Parms Parms{Pawn, nullptr};
  RaiseScriptEvent(Node, ENGINE_SpecialHandling, &Parms);
  AActor* NewGoal = Parms.ReturnValue;
  // The node's script may have unpossessed or killed the pawn.
  if (!NewGoal || NewGoal == Best || !Pawn)
    return Best;
  const FPendingMove Saved = SaveAndClearPendingMove(this);
  // When the substitute can be reached directly it becomes the move target, and the pending move
  // stays cleared.
  if (Pawn->actorReachable(NewGoal, 0, 0))
    return NewGoal;
  // The substitute needs a route of its own. SetPath(0) adds it to SubGoals, so later top-level
  // calls can return to it, and may in turn run special handling on the new first node.
  if (SearchToward(Pawn, NewGoal) > 0.f)
    return SetPath(0);
  RestorePendingMove(this, Saved);
  return Best;
}

void AController::execFindPathToward(FFrame& Stack, RESULT_DECL) {
  // Read as UActorLite although script declares an actor, so that lite nodes can be goals too. A
  // null goal is answered with null here, because FindPath would take it as a search for the world
  // origin.
  P_GET_OBJECT(UActorLite, Goal);
  P_GET_UBOOL_OPTX(bWeightDetours, 0);
  P_FINISH;
  *(UActorLite**)Result = Goal ? FindPath(FVector(0.f, 0.f, 0.f), Goal, bWeightDetours != 0, nullptr, 0.f) : nullptr;
}
IMPLEMENT_FUNCTION(AController, 517, execFindPathToward)

void AController::execFindPathTo(FFrame& Stack, RESULT_DECL) {
  // The null goal passed below is what makes FindPath search for the point.
  P_GET_STRUCT(FVector, Point);
  P_FINISH;
  *(UActorLite**)Result = FindPath(Point, nullptr, 0, nullptr, 0.f);
}
IMPLEMENT_FUNCTION(AController, 518, execFindPathTo)

// Meets a moving pawn on its way: the nodes of its route count as goals
// unless this pawn already stands on it.
void AController::execFindPathToIntercept(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Goal);
  P_GET_OBJECT(UActorLite, RouteGoal);
  P_GET_UBOOL_OPTX(bWeightDetours, 0);
  P_FINISH;
  UActorLite*& Out = *(UActorLite**)Result;
  Out = nullptr;
  APawn* Target = Cast<APawn>(Goal);
  if (!Target || !Pawn)
    return;
  AController* Other = Target->Controller;
  // Without an anchor, a controller on the target or a known route goal there is no route to cut
  // into, so this becomes an ordinary search for the target.
  if (!Pawn->ValidAnchor() || !Other || !RouteGoal) {
    Out = FindPath(FVector(0.f, 0.f, 0.f), Target, bWeightDetours != 0, nullptr, 0.f);
    return;
  }
  UBOOL bFound = 0;
  APlayerController* Player = Cast<APlayerController>(Other);
  // For a human player the route toward RouteGoal is worked out on the spot. A failure is
  // remembered by the target's location, so the search is not repeated until the target has moved
  // from there.
  if (Target->IsHumanControlled() && Player && Player->RouteFailSpot != Target->Location) {
    bFound = Other->FindPath(FVector(0.f, 0.f, 0.f), RouteGoal, 0, nullptr, 0.f) != nullptr;
    if (!bFound)
      Player->RouteFailSpot = Target->Location;
    // That search raises events (special handling, detours) whose script may
    // have unpossessed this controller's pawn.
    if (!Pawn)
      return;
  }
  UBOOL bDirect = 1;
  // The other route counts only while its owner is following it, if it was searched for less than
  // 0.75 seconds ago, or if it was just found above. Otherwise bDirect stays 1 and the pawn heads
  // for the target itself.
  if (LatentAction(Other) == NATIVE_PollMoveToward || LevelTime() - Other->RouteSearchTime < 0.75f || bFound) {
    // An empty route also means going direct. Otherwise the scan stops at the first empty entry or
    // at this pawn's own anchor: standing on the route already, it should close in on the target
    // rather than aim for another node of the route.
    bDirect = !Other->RouteCache[0];
    for (INT i = 0; i < 16 && Other->RouteCache[i] && !bDirect; i++)
      bDirect = Other->RouteCache[i] == Pawn->Anchor;
  }
  if (!bDirect) {
    // The node the target is walking to now counts as well as those in its RouteCache. The flags
    // are set after the other controller's search above so that they are in place for the search
    // just below.
    if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Other->MoveGoal))
      Nav->RouteFlags |= ANavigationPoint::bNextRouteGoal;
    for (INT i = 0; i < 16 && Other->RouteCache[i]; i++)
      if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Other->RouteCache[i]))
        Nav->RouteFlags |= ANavigationPoint::bNextRouteGoal;
  }
  Out = FindPath(FVector(0.f, 0.f, 0.f), Target, bWeightDetours != 0, nullptr, 0.f);
}
IMPLEMENT_FUNCTION(AController, -1, execFindPathToIntercept)

// Every node of the class is a goal; the search stops at the nearest.
void AController::execFindPathTowardNearest(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, GoalClass);
  P_GET_UBOOL_OPTX(bWeightDetours, 0);
  P_FINISH;
  UActorLite*& Out = *(UActorLite**)Result;
  Out = nullptr;
  if (!GoalClass || !Pawn || !LevelInfo)
    return;
  UActorLite* Last = nullptr;
  FChainGuard Guard;
  for (UActorLite* Node = LevelInfo->FirstNavigationPoint; Node && Guard.Step(Node); Node = Node->NextNavigationPoint) {
    // The class must match exactly; nodes of derived classes do not count.
    if (Node->GetClass() != GoalClass)
      continue;
    if (DWORD* Flags = NodeRouteFlags(Node)) {
      *Flags |= ANavigationPoint::bNextRouteGoal;
      // Any flagged node will do as the goal argument. It has to be non-null, or FindPath would
      // search for a point, and when no node matched there is no search at all.
      Last = Node;
    }
  }
  if (Last)
    Out = FindPath(FVector(0.f, 0.f, 0.f), Last, bWeightDetours != 0, nullptr, 0.f);
}
IMPLEMENT_FUNCTION(AController, -1, execFindPathTowardNearest)

void AController::execFindRandomDest(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ANavigationPoint*& Out = *(ANavigationPoint**)Result;
  Out = nullptr;
  if (!Pawn)
    return;
  // This native calls the search directly rather than through FindPath, so it must clear the
  // pending move itself.
  PendingMoveActor = nullptr;
  ControllerFlags &= ~bAwaitingMovePrep;
  // Returns the far end of the route, not its first step, and leaves SubGoals alone because
  // SetPath is not called. A lite node at the end gives null through the cast.
  if (Pawn->findPathToward(nullptr, FVector(0.f, 0.f, 0.f), FindRandomPath, 0.f, 0, nullptr, 0.f, 0,
                           FVector(0.f, 0.f, 0.f)) > 0.f)
    Out = Cast<ANavigationPoint>(RouteTarget);
}
IMPLEMENT_FUNCTION(AController, 525, execFindRandomDest)

void AController::execFindBestInventoryPath(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT_REF(MinWeight);
  P_FINISH;
  UActorLite*& Out = *(UActorLite**)Result;
  Out = nullptr;
  if (!Pawn)
    return;
  PendingMoveActor = nullptr;
  ControllerFlags &= ~bAwaitingMovePrep;
  // Quick answer before any search: a pickup cached at the pawn's own anchor is returned if it can
  // be reached directly, and MinWeight then keeps the caller's value. If it cannot be reached, the
  // node's slot is emptied, which affects other seekers too.
  if (Pawn->ValidAnchor()) {
    APickup** Cached = NodeInventoryCache(Pawn->Anchor);
    if (Cached && *Cached && !(*Cached)->IsPendingKill()) {
      if (Pawn->actorReachable(*Cached, 0, 0)) {
        Out = *Cached;
        return;
      }
      *Cached = nullptr;
    }
  }
  // The caller's MinWeight is the weight a node must beat. The result overwrites it even when
  // nothing was found.
  const FLOAT Weight = Pawn->findPathToward(nullptr, FVector(0.f, 0.f, 0.f), FindBestInventory, *MinWeight, 0,
                                            nullptr, 0.f, 0, FVector(0.f, 0.f, 0.f));
  *MinWeight = Weight;
  if (Weight > 0.f)
    Out = SetPath(1);
}
IMPLEMENT_FUNCTION(AController, 540, execFindBestInventoryPath)

namespace {

// A node's worth in a pickup hunt: the best of the pickup cached there and
// the pickup its inventory spot stands for, each by its desirability over the
// way to it.
FLOAT FindBestInventory(UActorLite* Node, APawn* Seeker, FLOAT BestWeight) {
  if (!Node || !Seeker)
    return 0.f;
  FLOAT Weight = 0.f;
  const INT Visited = NodeVisitedCost(Node);
  APickup** Cached = NodeInventoryCache(Node);
  // The pickup's age limits how far away it still counts. With TimerElapsed 3 and GroundSpeed 400
  // the limit is (8 - 3) * 400 = 2000, so a node costing 2000 or more is passed over. From 8
  // seconds on the limit is zero or less.
  if (Cached && *Cached && Visited < (8.f - (*Cached)->TimerElapsed) * Seeker->GroundSpeed) {
    APickup* Pickup = *Cached;
    // The way is the cost to the node plus the stretch from node to pickup. The minimum of 1 keeps
    // the divisions below away from zero.
    const FLOAT Dist = Max(1.f, NodeInventoryDistance(Node) + Visited);
    // MaxDesirability serves as a ceiling for the script's answer, so the costly event is raised
    // only if the pickup could win. A ceiling of 2 over 400 units gives 0.005, which is not asked
    // about when BestWeight is 0.01.
    if (Pickup->IsPendingKill()) {
      *Cached = nullptr;
    } else if (Pickup->MaxDesirability / Dist > BestWeight && Seeker->Controller) {
      Weight = Seeker->Controller->eventDesireability(Pickup) / Dist;
    }
    // The marked pickup below now has to beat the cached one as well as the search's best.
    BestWeight = Max(BestWeight, Weight);
  }
  AInventorySpot* Spot = NodeInventorySpot(Node);
  if (!Spot || !Seeker->Controller)
    return Weight;
  APickup* Marked = Spot->MarkedItem;
  FLOAT Dist = Max(1.f, (FLOAT)Visited);
  if (!Marked || Marked->IsPendingKill())
    return Weight;
  // A pickup that does not probe Touch cannot be taken now. It still counts if it allows
  // prediction and its remaining LatentSeconds are below the controller's RespawnLookahead.
  const UBOOL bAsleep = !Marked->IsProbing(NAME_Touch);
  if (bAsleep && !((Marked->PickupFlags & APickup::bPredictRespawn) &&
                   Marked->LatentSeconds < Seeker->Controller->RespawnLookahead))
    return Weight;
  // Tested with the distance before any waiting time is added. Waiting can only lower the value,
  // so nothing that could win is lost.
  if (!(Marked->MaxDesirability / Dist > BestWeight))
    return Weight;
  // Waiting is charged as the distance the pawn could run meanwhile: 2 seconds at GroundSpeed 400
  // turn a way of 1200 into 2000.
  if (bAsleep)
    Dist += Seeker->GroundSpeed * Marked->LatentSeconds;
  return Max(Weight, Seeker->Controller->eventDesireability(Marked) / Dist);
}

}  // namespace

// Pickups at navigation points.

void APickup::execAddToNavigation(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // The old registration goes first, so a pickup that has moved is not left behind at its former
  // node. The slot is emptied only if it still holds this pickup, since another may have taken it
  // over.
  if (NavMarker) {
    APickup** Cached = NodeInventoryCache(NavMarker);
    if (Cached && *Cached == this)
      *Cached = nullptr;
    NavMarker = nullptr;
  }
  if (!LevelInfo)
    return;
  APawn* Seeker = nullptr;
  FChainGuard Guard;
  // The first player in the controller list that has a pawn stands in for whoever will fetch the
  // pickup. If there is none, the pickup stays unregistered with a null NavMarker.
  for (AController* C = LevelInfo->FirstController; C && Guard.Step(C) && !Seeker; C = C->NextController)
    if ((C->ControllerFlags & AController::bIsPlayer) && C->Pawn)
      Seeker = C->Pawn;
  if (!Seeker)
    return;
  FSortedPathList Candidates;
  FChainGuard NodeGuard;
  for (UActorLite* Node = LevelInfo->FirstNavigationPoint; Node && NodeGuard.Step(Node);
       Node = Node->NextNavigationPoint) {
    ANavigationPoint* Nav = Cast<ANavigationPoint>(Node);
    if (!Nav)
      continue;
    // The conversion saturates, so a very distant node still fails the limit instead of wrapping
    // to a small or negative number.
    const INT DistSq = appSaturatedTrunc((Location - Nav->Location).SizeSquared());
    if (DistSq >= PickupNodeDistSq || Location.Z - Nav->Location.Z >= PickupNodeBelow)
      continue;
    // A node already holding a strictly more desirable live pickup is left to it. An equal or
    // lesser one can be displaced.
    APickup* Other = Nav->InventoryCache;
    if (Other && Other != this && !Other->IsPendingKill() && Other->MaxDesirability > MaxDesirability)
      continue;
    Candidates.addPath(Nav, DistSq);
  }
  // The candidates are sorted by distance, and the seeker's pawn is used to choose one of them as
  // the marker.
  if (Candidates.Count)
    NavMarker = Candidates.findEndAnchor(Seeker, this, Location, 0, 0);
  // The cast also covers a null result. A displaced pickup keeps its NavMarker to this node, which
  // is why both natives compare the slot with this before emptying it.
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(NavMarker)) {
    Nav->InventoryCache = this;
    Nav->InventoryDistance = (Location - Nav->Location).Size();
  }
}
IMPLEMENT_FUNCTION(APickup, -1, execAddToNavigation)

void APickup::execRemoveFromNavigation(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Frees the node's slot but leaves NavMarker set. The next AddToNavigation resets it.
  APickup** Cached = NavMarker ? NodeInventoryCache(NavMarker) : nullptr;
  if (Cached && *Cached == this)
    *Cached = nullptr;
}
IMPLEMENT_FUNCTION(APickup, -1, execRemoveFromNavigation)

// Reachability.

// A goal found unreachable is not tested again from the same spot at the same
// level time.
UBOOL AController::ActorReachableCached(UActorLite* Goal) {
  if (!Goal || !Pawn)
    return 0;
  const FLOAT Now = LevelTime();
  // There is one entry and it holds failures only: a failure for goal B replaces that for goal A,
  // and A is then tested afresh. Time and location are compared exactly, so any movement or clock
  // step makes the entry stale.
  if (FailedReachGoal == Goal && FailedReachTime == Now && FailedReachSpot == Pawn->Location)
    return 0;
  if (Pawn->actorReachable(Goal, 0, 0))
    return 1;
  FailedReachGoal = (AActor*)Goal;
  FailedReachTime = Now;
  FailedReachSpot = Pawn->Location;
  return 0;
}

void AController::execactorReachable(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UActorLite, Goal);
  P_FINISH;
  *(DWORD*)Result = ActorReachableCached(Goal) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AController, 520, execactorReachable)

void AController::execpointReachable(FFrame& Stack, RESULT_DECL) {
  // Points bypass the failure cache, so each call runs the full test.
  P_GET_STRUCT(FVector, Point);
  P_FINISH;
  *(DWORD*)Result = Pawn && Pawn->pointReachable(Point, 0) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AController, 521, execpointReachable)

UBOOL UReachSpec::supports(INT iRadius, INT iHeight, INT MoveFlags, INT iMaxFallVelocity) {
  // The flag test asks that every ability the edge needs is among the pawn's: an edge needing 5
  // passes with 7 but fails with 3, which lacks the 4. The landing speed limit is waived for
  // special paths.
  return CollisionRadius >= iRadius && CollisionHeight >= iHeight && (ReachFlags & MoveFlags) == ReachFlags &&
         (MaxLandingSpeed <= iMaxFallVelocity || bSpecialPath);
}

UBOOL UReachSpec::supports_NoSize(INT MoveFlags, INT iMaxFallVelocity) {
  // Must stay in step with supports, which makes the same tests after comparing sizes.
  return (ReachFlags & MoveFlags) == ReachFlags && (MaxLandingSpeed <= iMaxFallVelocity || bSpecialPath);
}

// Jumps, falls and walls.

void AController::execEAdjustJump(FFrame& Stack, RESULT_DECL) {
  // The jump is aimed at the controller's current Destination, not at a point given by script.
  P_GET_FLOAT(BaseZ);
  P_GET_FLOAT(XYSpeed);
  P_FINISH;
  *(FVector*)Result = Pawn ? Pawn->SuggestJumpVelocity(Destination, XYSpeed, BaseZ) : FVector(0.f, 0.f, 0.f);
}
IMPLEMENT_FUNCTION(AController, 523, execEAdjustJump)

void AController::execPickWallAdjust(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, HitNormal);
  P_FINISH;
  if (Pawn)
    *(DWORD*)Result = Pawn->PickWallAdjust(HitNormal) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AController, 526, execPickWallAdjust)

void AActor::execSuggestFallVelocity(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Dest);
  P_GET_STRUCT(FVector, Start);
  P_GET_FLOAT(JumpZ);
  P_GET_FLOAT(MaxXYSpeed);
  P_FINISH;
  *(FVector*)Result = SuggestFallVelocity(Dest, Start, MaxXYSpeed, 0.f, JumpZ, MaxXYSpeed);
}
IMPLEMENT_FUNCTION(AActor, -1, execSuggestFallVelocity)

// Asked by walking physics before the pawn steps off a ledge.
UBOOL AController::WantsLedgeCheck() {
  if (!Pawn)
    return 0;
  // Only a pawn that may jump and is in the middle of a move toward a goal can be excused from the
  // check below.
  if ((Pawn->PawnFlags & APawn::bMayJump) && MoveGoal && LatentAction(this) == NATIVE_PollMoveToward) {
    if (CurrentPathSpec && CurrentPathSpec->End == MoveGoal && CurrentPathSpec->Start) {
      // On the edge's line the pawn may go over.
      const FVector Start = NodeLocation(CurrentPathSpec->Start);
      const FVector& Dir = CurrentPathDirection;
      // Projects the pawn's position onto the edge, which relies on CurrentPathDirection having
      // unit length. The limit is a squared distance: with a CollisionRadius of 32 it is 16, so
      // the pawn must be within 4 units of the line, height included.
      const FVector OnLine = Start + Dir * (Dir | (Pawn->Location - Start));
      if ((Pawn->Location - OnLine).SizeSquared() < 0.5f * Pawn->CollisionRadius)
        return 0;
    }
    AActor* GoalActor = Cast<AActor>(MoveGoal);
    // Lite nodes carry their physics mode in a field of their own.
    const BYTE GoalPhysics = GoalActor ? GoalActor->PhysicsMode
                                       : Cast<UNavigationPointLite>(MoveGoal) ? Cast<UNavigationPointLite>(MoveGoal)->Physics
                                                                              : (BYTE)PHYS_None;
    if (GoalPhysics != PHYS_Falling) {
      // The jump is asked for with twice the pawn's JumpSpeed but accepted only if its Z part
      // stays below JumpSpeed itself. With JumpSpeed 420, a suggestion of 300 lets the pawn go
      // over the edge and one of 500 does not.
      const FVector Jump = SuggestFallVelocity(NodeLocation(MoveGoal), Pawn->Location, Pawn->GroundSpeed, 0.f,
                                               2.f * Pawn->JumpSpeed, Pawn->GroundSpeed);
      if (Jump.Z < Pawn->JumpSpeed)
        return 0;
    }
  }
  // Reached when nothing above excused the pawn. Flyers still pass, since a ledge is no obstacle
  // to them.
  return !(Pawn->PawnFlags & APawn::bMayFly);
}

UBOOL AController::StopAtLedge() {
  if (Pawn && (Pawn->PawnFlags & APawn::bMayJump) && !(Pawn->PawnFlags & APawn::bHaltAtLedges))
    return 0;
  MoveTimeLeft = -1.f;
  return 1;
}

UBOOL AAIController::AcceptNearbyPath(UActorLite* Goal) {
  if (!Goal)
    return 0;
  // Lite nodes must be answered before the unchecked cast below, which treats whatever remains as
  // an AActor.
  if (Cast<UNavigationPointLite>(Goal))
    return 1;
  AActor* GoalActor = (AActor*)Goal;
  // Pawns and falling actors may not stay where the route search places them, so a path ending
  // near them is accepted.
  return Cast<APawn>(GoalActor) || GoalActor->PhysicsMode == PHYS_Falling;
}

void AAIController::AdjustFromWall(FVector HitNormal, AActor* HitActor) {
  if (!(AIControllerFlags & bAdjustsFromWalls))
    return;
  const INT Action = LatentAction(this);
  if (Action != NATIVE_PollMoveTo && Action != NATIVE_PollMoveToward)
    return;
  // Without a pawn there is nothing to adjust.
  if (!Pawn)
    return;
  AActor* GoalActor = Cast<AActor>(MoveGoal);
  // The wall is a mover that belongs to the goal, so sidestepping would be pointless. The goal may
  // first ask for the move to be prepared; failing that, script is told about the hit.
  if (GoalActor && HitActor && HitActor->IsAMover() && GoalActor->HasAssociatedLevelGeometry(HitActor)) {
    if (NodeHasHint(GoalActor, ANavigationPoint::bPrepareOnArrival) && NodeSuggestMovePreparation(GoalActor, Pawn))
      return;
    eventNotifyHitMover(HitNormal, HitActor);
    return;
  }
  // Hitting a wall again while already stepping around one ends the move instead of piling up
  // adjustments.
  if (ControllerFlags & bAdjusting) {
    MoveTimeLeft = -1.f;
    return;
  }
  // The side is flipped before PickWallAdjust runs, so successive hits alternate between sides.
  Pawn->SerpentineDir *= -1.f;
  if (!Pawn->PickWallAdjust(HitNormal))
    MoveTimeLeft = -1.f;
}

void AAIController::SetAdjustLocation(FVector NewLoc) {
  // This flag is what makes AdjustFromWall give up if another wall is hit on the way to
  // AdjustLocation.
  ControllerFlags |= bAdjusting;
  AdjustLocation = NewLoc;
}
