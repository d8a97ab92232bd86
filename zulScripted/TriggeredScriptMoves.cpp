// The scripted move queues: soldiers sent to navigation points and vehicles
// sent through lists of tagged points without a wait, queued on the level
// info and stepped by every triggered script's Tick. A walking soldier waits
// while the player stands in its way and steps aside around a soldier in its
// path. Tick first runs the one map's rule that starts a scripted fallback.
#include "zulScripted/TriggeredScript.h"

#include "Core/Foundation/CharUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulVehicle.h"

BYTE ATriggeredScript::fDontTestForHighGroundHack = 0;
BYTE ATriggeredScript::fTestForHighGroundHack = 0;
FLOAT ATriggeredScript::flNextHighGroundHackTest = 0.f;

// Script declarations of the natives.

struct ATriggeredScript_execACTION_MoveToward_Parms {
  AActor* Pawn;
  UObject* Dest;
  DWORD bAvoidPawns;
  AActor* Focus;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_MoveToward, -1, 0)
  SCRIPT_PARM(Pawn, 0)
  SCRIPT_PARM(Dest, 0)
  SCRIPT_BOOL_PARM(bAvoidPawns, CPF_OptionalParm)
  SCRIPT_PARM(Focus, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_MoveToward, -1)

struct ATriggeredScript_execACTION_MoveTowardTag_Parms {
  FName PawnTag;
  FName DestTag;
  DWORD bAvoidPawns;
  FName FocusTag;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_MoveTowardTag, -1, 0)
  SCRIPT_PARM(PawnTag, 0)
  SCRIPT_PARM(DestTag, 0)
  SCRIPT_BOOL_PARM(bAvoidPawns, CPF_OptionalParm)
  SCRIPT_PARM(FocusTag, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_MoveTowardTag, -1)

struct ATriggeredScript_execPawnIsAtDestination_Parms {
  AActor* Pawn;
  UObject* Dest;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, PawnIsAtDestination, -1, 0)
  SCRIPT_PARM(Pawn, 0)
  SCRIPT_PARM(Dest, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, PawnIsAtDestination, -1)

struct ATriggeredScript_execACTION_VehicleFollowPath_Parms {
  AActor* Vehicle;
  TArray<FName> Path;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_VehicleFollowPath, -1, 0)
  SCRIPT_PARM(Vehicle, 0)
  SCRIPT_OUT_PARM(Path, 0)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, ACTION_VehicleFollowPath, -1)

struct ATriggeredScript_execVehicleIsAtDestination_Parms {
  AActor* Vehicle;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, VehicleIsAtDestination, -1, 0)
  SCRIPT_PARM(Vehicle, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ATriggeredScript, VehicleIsAtDestination, -1)

namespace {

// Trace flags of the avoidance probes.
constexpr DWORD PawnProbeFlags = TB_Pawns | TB_AnyHit;
constexpr DWORD GroundProbeFlags = TB_Movers | TB_WorldBsp | TB_WorldActors;
constexpr DWORD SideProbeFlags = TB_Pawns | GroundProbeFlags | TB_AnyHit;
// Probes start this high above the feet's reference point.
const FVector ProbeLift(0.f, 0.f, 35.f);
// How far below a point the ground is looked for.
const FVector GroundDrop(0.f, 0.f, -200.f);
// A player nearer than this many of the walker's radii, and this well in
// line with the next node, stops the walker.
constexpr FLOAT PlayerBlockRadii = 5.f;
constexpr FLOAT PlayerInLineDot = 0.97f;
// After a sidestep runs out of time no new one is tried for this long.
constexpr FLOAT AvoidRetrySeconds = 0.5f;
// A sidestep gets this much longer than its walk should take.
constexpr FLOAT SidestepSpareSeconds = 2.f;

// The map and script tags the one map's rule looks for (prefixes, any case),
// and how often it looks.
constexpr const TCHAR* RuleMapPrefix = "SKR_US_BUNKER";
constexpr const TCHAR* RuleScriptPrefix = "TSMP_C2";
constexpr const TCHAR* RuleFallbackPrefix = "TS_TimedSI";
constexpr const TCHAR* RuleUnitPrefixes[] = {"Unit_DE_C2Right", "Unit_DE_C2Right_Extra", "Unit_DE_C2Mid",
                                             "Unit_DE_C2Left"};
constexpr FLOAT RuleTestSeconds = 2.f;
// The unit members the rule counts: a small unit's slots.
constexpr INT RuleCountedMembers = 3;

UBOOL StartsWith(const TCHAR* Text, const TCHAR* Prefix) {
  return appStrnicmp(Text, Prefix, appStrlen(Prefix)) == 0;
}

void StopMotion(APawn* Pawn) {
  Pawn->Acceleration = FVector(0.f, 0.f, 0.f);
  Pawn->Velocity = FVector(0.f, 0.f, 0.f);
}

void StopVehicle(APawn* Vehicle) {
  if (AzulVehicle* Driven = Cast<AzulVehicle>(Vehicle))
    Driven->Steering = Driven->Throttle = 0.f;
}

UBOOL AtNode(APawn* Pawn, UActorLite* Node) {
  return Pawn->ReachedDestination(NodeLocation(Node) - Pawn->Location, Node);
}

UActorLite* PathToward(AController* C, UActorLite* Goal) {
  return C->FindPath(FVector(0.f, 0.f, 0.f), Goal, 0, nullptr, 0.f);
}

INT FindPawnEntry(const TArray<FMoveTowardStruct>& Queue, APawn* Pawn) {
  for (INT i = 0; i < Queue.Num(); i++)
    if (Queue(i).Pawn == Pawn)
      return i;
  return INDEX_NONE;
}

INT FindVehicleEntry(const TArray<FVehicleMoveTowardStruct>& Queue, APawn* Vehicle) {
  for (INT i = 0; i < Queue.Num(); i++)
    if (Queue(i).Vehicle == Vehicle)
      return i;
  return INDEX_NONE;
}

// The pawn of the first local player's controller in the level's list.
APawn* LocalPlayerPawn(ALevelInfo* Info) {
  for (AController* C = Info->FirstController; C; C = C->NextController)
    if (C->LocalPlayerController())
      return C->Pawn;
  return nullptr;
}

// The ground under Point, raised by Height; Point itself when none is found
// within reach.
FVector GroundedPoint(ULevel* Level, AActor* Source, const FVector& Point, FLOAT Height) {
  FCheckResult Hit(1.f);
  if (!Level->SingleLineCheck(Hit, Source, Point + GroundDrop, Point, GroundProbeFlags))
    return Hit.Location + FVector(0.f, 0.f, Height);
  return Point;
}

// How far a side probe got: 1 when clear.
FLOAT ProbeTime(ULevel* Level, AActor* Source, const FVector& Start, const FVector& End, const FVector& Extent) {
  FCheckResult Hit(1.f);
  return Level->SingleLineCheck(Hit, Source, End, Start, SideProbeFlags, Extent) ? 1.f : Hit.Time;
}

AActor* FirstActorTagged(ULevel* Level, FName Tag, UBOOL bPawnsOnly) {
  for (INT i = 0; Level && i < Level->Actors.Num(); i++) {
    AActor* Actor = Level->Actors(i);
    if (Actor && Actor->Tag == Tag && (!bPawnsOnly || Cast<APawn>(Actor)))
      return Actor;
  }
  return nullptr;
}

}  // namespace

// Queuing.

void ATriggeredScript::ACTION_MoveToward(APawn* Mover, UActorLite* Dest, INT bAvoidPawns, AActor* Focus) {
  AController* C = Mover && Dest ? Mover->Controller : nullptr;
  if (!C || !LevelInfo || AtNode(Mover, Dest))
    return;
  INT Index = FindPawnEntry(LevelInfo->MoveTowardQueue, Mover);
  if (Index != INDEX_NONE) {
    const FMoveTowardStruct& Old = LevelInfo->MoveTowardQueue(Index);
    if (Old.Destination == Dest && Old.Focus == Focus && !Old.bDone)
      return;
  }
  if (Mover->PhysicsMode != PHYS_Walking)
    Mover->setPhysics(PHYS_Walking, nullptr, FVector(0.f, 0.f, 1.f));
  C->ActorFlags3 |= bTurnToFocus;
  C->ControllerFlags &= ~AController::bAdjusting;
  UActorLite* Next = PathToward(C, Dest);
  if (!Next)
    return;
  if (Index == INDEX_NONE)
    Index = LevelInfo->MoveTowardQueue.AddZeroed();
  FMoveTowardStruct& Entry = LevelInfo->MoveTowardQueue(Index);
  Entry.Pawn = Mover;
  Entry.Destination = Dest;
  Entry.Focus = Focus;
  Entry.NextNode = Next;
  Entry.bDone = 0;
  Entry.NextAvoidTime = 0.f;
  Entry.bAvoidPawns = bAvoidPawns ? 0xFF : 0;
}

// A running drive goes on; a finished entry of the vehicle is reused.
void ATriggeredScript::ACTION_VehicleFollowPath(APawn* Vehicle, const TArray<FName>& Path) {
  if (!Vehicle || !Vehicle->Controller || Path.Num() == 0 || !LevelInfo)
    return;
  INT Index = FindVehicleEntry(LevelInfo->VehicleMoveQueue, Vehicle);
  if (Index != INDEX_NONE && !LevelInfo->VehicleMoveQueue(Index).bDone)
    return;
  if (Index == INDEX_NONE)
    Index = LevelInfo->VehicleMoveQueue.AddZeroed();
  FVehicleMoveTowardStruct& Entry = LevelInfo->VehicleMoveQueue(Index);
  Entry.Vehicle = Vehicle;
  Entry.PathIndex = 0;
  Entry.Path = Path;
  Entry.CurrentPoint = GetNavigationPointMatchesTag(Path(0));
  Entry.bDone = 0;
  Entry.FinalPoint = Entry.CurrentPoint ? GetNavigationPointMatchesTag(Path.Last()) : nullptr;
  if (!Entry.CurrentPoint || !Entry.FinalPoint || AtNode(Vehicle, Entry.FinalPoint)) {
    StopVehicle(Vehicle);
    Entry.bDone = 1;
  }
}

void ATriggeredScript::execACTION_MoveToward(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, PawnActor);
  P_GET_OBJECT(UObject, Dest);
  P_GET_UBOOL_OPTX(bAvoidPawns, 1);
  P_GET_OBJECT_OPTX(AActor, Focus, nullptr);
  P_FINISH;
  ACTION_MoveToward(Cast<APawn>(PawnActor), Cast<UActorLite>(Dest), bAvoidPawns, Focus);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_MoveToward)

void ATriggeredScript::execACTION_MoveTowardTag(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(PawnTag);
  P_GET_NAME(DestTag);
  P_GET_UBOOL_OPTX(bAvoidPawns, 1);
  P_GET_NAME_OPTX(FocusTag, NAME_None);
  P_FINISH;
  if (PawnTag == NAME_None || DestTag == NAME_None)
    return;
  APawn* Mover = Cast<APawn>(FirstActorTagged(XLevel, PawnTag, 1));
  UActorLite* Dest = GetNavigationPointMatchesTag(DestTag);
  AActor* Focus = FocusTag != NAME_None ? FirstActorTagged(XLevel, FocusTag, 0) : nullptr;
  ACTION_MoveToward(Mover, Dest, bAvoidPawns, Focus);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_MoveTowardTag)

// A queued pawn answers from its entry, finished or not.
void ATriggeredScript::execPawnIsAtDestination(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, PawnActor);
  P_GET_OBJECT(UObject, DestObject);
  P_FINISH;
  APawn* Mover = Cast<APawn>(PawnActor);
  UActorLite* Dest = Cast<UActorLite>(DestObject);
  UBOOL bThere = 0;
  if (Mover && Dest) {
    const INT Index = LevelInfo ? FindPawnEntry(LevelInfo->MoveTowardQueue, Mover) : INDEX_NONE;
    bThere = Index != INDEX_NONE ? LevelInfo->MoveTowardQueue(Index).bDone != 0 : AtNode(Mover, Dest);
  }
  *(DWORD*)Result = bThere ? 1 : 0;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execPawnIsAtDestination)

// The names are copied into the entry, so a temporary argument serves too.
void ATriggeredScript::execACTION_VehicleFollowPath(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, VehicleActor);
  P_GET_STRUCT_REF(TArray<FName>, Path);
  P_FINISH;
  ACTION_VehicleFollowPath(Cast<APawn>(VehicleActor), *Path);
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execACTION_VehicleFollowPath)

// A vehicle without an entry counts as arrived.
void ATriggeredScript::execVehicleIsAtDestination(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, VehicleActor);
  P_FINISH;
  APawn* Vehicle = Cast<APawn>(VehicleActor);
  UBOOL bThere = 0;
  if (Vehicle) {
    const INT Index = LevelInfo ? FindVehicleEntry(LevelInfo->VehicleMoveQueue, Vehicle) : INDEX_NONE;
    bThere = 1;
    if (Index != INDEX_NONE && !LevelInfo->VehicleMoveQueue(Index).bDone) {
      FVehicleMoveTowardStruct& Entry = LevelInfo->VehicleMoveQueue(Index);
      bThere = Entry.FinalPoint && AtNode(Vehicle, Entry.FinalPoint);
      if (bThere)
        Entry.bDone = 1;
    }
  }
  *(DWORD*)Result = bThere ? 1 : 0;
}
IMPLEMENT_FUNCTION(ATriggeredScript, -1, execVehicleIsAtDestination)

// Ticking.

UBOOL ATriggeredScript::Tick(FLOAT DeltaTime, INT TickType) {
  TestForHighGround();
  if (!AActor::Tick(DeltaTime, TickType))
    return 0;
  if (LevelInfo) {
    StepPawnMoves();
    StepVehicleMoves();
  }
  return 1;
}

// Entries are read by index again after every step: a step may run script.
void ATriggeredScript::StepPawnMoves() {
  TArray<FMoveTowardStruct>& Queue = LevelInfo->MoveTowardQueue;
  for (INT i = Queue.Num() - 1; i >= 0; i--) {
    if (i >= Queue.Num() || Queue(i).bDone)
      continue;
    FMoveTowardStruct& Entry = Queue(i);
    if (!Entry.Pawn) {
      Queue.Remove(i);
    } else if (!Entry.Pawn->Controller || !Entry.Destination) {
      StopMotion(Entry.Pawn);
      Queue.Remove(i);
    } else if (!Entry.NextNode) {
      StopMotion(Entry.Pawn);
      Entry.bDone = 1;
    } else {
      DoMove(i);
    }
  }
}

void ATriggeredScript::StepVehicleMoves() {
  TArray<FVehicleMoveTowardStruct>& Queue = LevelInfo->VehicleMoveQueue;
  for (INT i = Queue.Num() - 1; i >= 0; i--) {
    if (i >= Queue.Num() || Queue(i).bDone)
      continue;
    APawn* Vehicle = Queue(i).Vehicle;
    if (!Vehicle) {
      Queue.Remove(i);
      continue;
    }
    if (!Vehicle->Controller || !Queue(i).CurrentPoint || !Queue(i).FinalPoint) {
      StopVehicle(Vehicle);
      Queue.Remove(i);
      continue;
    }
    if (!Vehicle->moveToward(NodeLocation(Queue(i).CurrentPoint), nullptr) || i >= Queue.Num())
      continue;
    FVehicleMoveTowardStruct& Entry = Queue(i);
    if (Entry.CurrentPoint == Entry.FinalPoint) {
      StopVehicle(Vehicle);
      Entry.bDone = 1;
    } else if (Entry.PathIndex + 1 <= Entry.Path.Num() - 1) {
      Entry.PathIndex++;
      Entry.CurrentPoint = GetNavigationPointMatchesTag(Entry.Path(Entry.PathIndex));
      if (!Entry.CurrentPoint) {
        StopVehicle(Vehicle);
        Entry.bDone = 1;
      } else {
        Vehicle->moveToward(NodeLocation(Entry.CurrentPoint), nullptr);
      }
    }
  }
}

// Each node reached sends the walker on toward the next in the same tick, up
// to as many nodes as a route cache holds: a tick never walks a route
// without end.
void ATriggeredScript::DoMove(INT Index) {
  TArray<FMoveTowardStruct>& Queue = LevelInfo->MoveTowardQueue;
  APawn* P = Queue(Index).Pawn;
  AController* C = P->Controller;
  UActorLite* D = Queue(Index).Destination;
  AActor* F = Queue(Index).Focus;
  const FLOAT R = P->CollisionRadius;
  const FLOAT H = P->CollisionHeight;
  // The route's next node, as seen from where Who stands: none when Who
  // stands on the goal or no route is left.
  auto NextTowardGoal = [&](APawn* Who) { return AtNode(Who, D) ? nullptr : PathToward(C, D); };
  auto Finish = [&] {
    StopMotion(P);
    if (Index < Queue.Num())
      Queue(Index).bDone = 1;
  };

  for (INT Pass = 0; Pass < (INT)ARRAY_COUNT(C->RouteCache); Pass++) {
    if (Index >= Queue.Num() || !XLevel || P->Controller != C)
      return;
    UActorLite* N = Queue(Index).NextNode;
    if (!N)
      return;
    APawn* PP = LocalPlayerPawn(LevelInfo);
    const FVector NL = NodeLocation(N);
    FLOAT Dist = (NL - P->Location).Size();

    // The player in the way: wait for it to move.
    if (PP) {
      const FVector ToPlayer = PP->Location - P->Location;
      const FLOAT PDist = ToPlayer.Size();
      if (Dist > 0.f && PDist < Dist && PDist < PlayerBlockRadii * R &&
          (ToPlayer.SafeNormal() | (NL - P->Location).SafeNormal()) > PlayerInLineDot) {
        StopMotion(P);
        return;
      }
    }

    C->MoveGoal = nullptr;
    P->PawnFlags &= ~APawn::bSlowingDown;
    P->TargetSpeedScale = P->MaxSpeedScale;
    P->ArrivalOffset = 0.f;
    P->NextLegRadius = 0.f;
    C->Destination = NL;
    C->FocusActor = F;
    if (!F)
      C->FocusPoint = C->Destination;

    // A soldier in the path: step aside around it.
    if (!(C->ControllerFlags & AController::bAdjusting) && Queue(Index).bAvoidPawns) {
      const FVector Dir = (C->Destination - P->Location).SafeNormal();
      const FVector Start = P->Location + ProbeLift;
      FCheckResult Hit(1.f);
      APawn* B = nullptr;
      if (!XLevel->SingleLineCheck(Hit, nullptr, Start + Dir * (PlayerBlockRadii * R), Start, PawnProbeFlags,
                                   FVector(R, R, H)))
        B = Cast<APawn>(Hit.Actor);
      if (B && (B->ActorFlags2 & bBlocksActors) && Queue(Index).NextAvoidTime < LevelTime()) {
        const FLOAT RB = B->CollisionRadius;
        const FVector Base = GroundedPoint(XLevel, B, B->Location, H);
        if ((B->Location - C->Destination).Size() <= 2.f * R + RB) {
          // It stands on the node: done when it stands on the goal too,
          // else head for the node after.
          UActorLite* M = NextTowardGoal(B);
          if (!M) {
            Finish();
            return;
          }
          if (M == N && M == C->RouteCache[0])
            M = C->RouteCache[1];
          Queue(Index).NextNode = M;
        }
        INT Yaw1 = Dir.Rotation().Yaw - 16384;
        if (Yaw1 < 0)
          Yaw1 += 65536;
        INT Yaw2 = Dir.Rotation().Yaw + 16384;
        if (Yaw2 > 65535)
          Yaw2 -= 65536;
        const FVector S = Base + ProbeLift;
        const FLOAT Reach = 3.f * R + RB;
        const FVector End1 = S + FRotator(0, Yaw1, 0).Vector() * Reach;
        const FVector End2 = S + FRotator(0, Yaw2, 0).Vector() * Reach;
        const FVector Extent(R, R, 0.75f * H);
        const FLOAT T1 = ProbeTime(XLevel, B, S, End1, Extent);
        const FLOAT T2 = ProbeTime(XLevel, B, S, End2, Extent);
        FVector A;
        if (T1 >= 1.f && T2 >= 1.f)
          A = (End1 - NL).Size() < (End2 - NL).Size() ? End1 : End2;
        else
          A = T1 > T2 ? End1 : End2;
        A = GroundedPoint(XLevel, nullptr, A, H);
        C->AdjustLocation = A;
        C->ControllerFlags |= AController::bAdjusting;
        C->CurrentPathSpec = nullptr;
        P->setMoveTimer((A - P->Location).Size());
        C->MoveTimeLeft += SidestepSpareSeconds;
      }
    }

    // A sidestep under way.
    if (C->ControllerFlags & AController::bAdjusting) {
      if (C->MoveTimeLeft < 0.f) {
        C->ControllerFlags &= ~AController::bAdjusting;
        C->Destination = NL;
        Dist = (NL - P->Location).Size();
        Queue(Index).NextAvoidTime = LevelTime() + AvoidRetrySeconds;
      } else {
        C->Destination = C->AdjustLocation;
        if (P->moveToward(C->AdjustLocation, nullptr)) {
          C->ControllerFlags &= ~AController::bAdjusting;
          C->Destination = NL;
          Dist = (NL - P->Location).Size();
        }
      }
      if (C->ControllerFlags & AController::bAdjusting)
        return;
    }

    // The walk to the node.
    P->setMoveTimer(Dist);
    C->CurrentPathSpec = nullptr;
    P->ClearSerpentine();
    C->AdjustLocation = C->Destination;
    C->ControllerFlags &= ~AController::bStrafing;
    if (!P->moveToward(C->Destination, nullptr))
      return;

    // The node is reached: done at the goal, else on to the next node.
    UActorLite* M = NextTowardGoal(P);
    if (!M) {
      Finish();
      return;
    }
    if (Index >= Queue.Num())
      return;
    Queue(Index).NextNode = M;
  }
}

// The one map's rule.

// Once the counted squads of the map have had living members and have lost
// them all, the map's fallback script is triggered and this script starts
// over; once per life of the program.
void ATriggeredScript::TestForHighGround() {
  if (fDontTestForHighGroundHack || !LevelInfo || !XLevel || !(flNextHighGroundHackTest < LevelTime()))
    return;
  if (!StartsWith(*LevelInfo->MapIdentifier, RuleMapPrefix) || !StartsWith(*Tag, RuleScriptPrefix))
    return;
  INT Alive = 0;
  AActor* Fallback = nullptr;
  for (INT i = 0; i < XLevel->Actors.Num(); i++) {
    AActor* Actor = XLevel->Actors(i);
    if (!Actor)
      continue;
    if (AUnit* Unit = Cast<AUnit>(Actor)) {
      UBOOL bCounted = 0;
      for (const TCHAR* Prefix : RuleUnitPrefixes)
        bCounted |= StartsWith(*Unit->Tag, Prefix);
      for (INT m = 0; bCounted && m < RuleCountedMembers; m++) {
        AzulPawn* Member = Unit->Members[m];
        Alive += Member && !(Member->ActorFlags & bDestroyed) && Member->HitPoints > 0;
      }
    }
    if (StartsWith(*Actor->Tag, RuleFallbackPrefix))
      Fallback = Actor;
  }
  ATriggeredScript* S = Cast<ATriggeredScript>(Fallback);
  if (!fTestForHighGroundHack && Alive > 0)
    fTestForHighGroundHack = 1;
  if (fTestForHighGroundHack && Alive == 0 && S) {
    if (S->ScriptFlags & bEnabled) {
      const FName Triggered("Triggered");
      const FStateFrame* Frame = S->GetStateFrame();
      const UBOOL bThere = Frame && Frame->StateNode && Frame->StateNode->GetFName() == Triggered;
      if (bThere || S->GotoState(Triggered) == GOTOSTATE_Success)
        GotoLabel(FName("Begin"));
    }
    fTestForHighGroundHack = 0;
    fDontTestForHighGroundHack = 1;
  }
  flNextHighGroundHackTest = LevelTime() + RuleTestSeconds;
}
