// The AI's perception: the see-and-suppress cache, node-to-node lines of
// sight, the AI controller's see, suppress and exposure questions and the
// pawn events they raise, with natives and registration.
#include "zulBase/AIPerception.h"

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "zulBase/AIPawnEvents.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"

// Answers what an AI pawn can see, what it could suppress, and how exposed a target is, by line
// traces and script events. The controller's sight questions go to a cache object held by the game
// info. That object keeps a short-lived record for a viewer, target and posture, and a second map
// of untimed answers for node pairs. CanSeeOrSuppressCore does the tracing for both pawn
// questions, but the one asked from a free point bypasses the records. CanSeePawn and the exposure
// functions do not use the cache. NativeInitialize sets the lifetime and distances that the
// cache's tests compare against.
BEGIN_SCRIPT_STRUCT(FCSSCacheRecord, "CSSCacheRecord")
  SCRIPT_PROPERTY(Time, 0)
  SCRIPT_BOOL(RecordFlags, bHasSeeLocation, FCSSCacheRecord::bHasSeeLocation, 0)
  SCRIPT_BOOL(RecordFlags, bSuppressOnly, FCSSCacheRecord::bSuppressOnly, 0)
  SCRIPT_BOOL(RecordFlags, bSeen, FCSSCacheRecord::bSeen, 0)
  SCRIPT_PROPERTY(SeeLocation, 0)
  SCRIPT_PROPERTY(SuppressLocation, 0)
  SCRIPT_PROPERTY(BlockLocation, 0)
END_SCRIPT_STRUCT(FCSSCacheRecord)
SCRIPT_STRUCT_HOME(FCSSCacheRecord, USeeAndSuppressCache)

IMPLEMENT_CLASS(USeeAndSuppressCache)
BEGIN_SCRIPT_LAYOUT(USeeAndSuppressCache)
  SCRIPT_NATIVE(VantageRecords)
  SCRIPT_PROPERTY(VantageRecordCount, 0)
  SCRIPT_PROPERTY(RecordLifetime, 0)
  SCRIPT_PROPERTY(SuppressMaxDistFromTarget, 0)
  SCRIPT_PROPERTY(SuppressMinDistFromViewer, 0)
  SCRIPT_PROPERTY(CornerAimOffset, 0)
  SCRIPT_BOOL(CacheFlags, bCacheDisabled, ThisClass::bCacheDisabled, 0)
END_SCRIPT_LAYOUT(USeeAndSuppressCache)

BEGIN_SCRIPT_STRUCT(FRecentlySeenPawn, "RecentlySeenPawn")
  SCRIPT_PROPERTY(Pawn, 0)
  SCRIPT_PROPERTY(Time, 0)
END_SCRIPT_STRUCT(FRecentlySeenPawn)
SCRIPT_STRUCT_HOME(FRecentlySeenPawn, AzulAIController)

IMPLEMENT_CLASS(AzulAIController)
BEGIN_SCRIPT_LAYOUT(AzulAIController)
  SCRIPT_PROPERTY(VisibilityRange, 0)
  SCRIPT_FIXED_ARRAY(RecentlySeenPawns, CPF_Transient)
END_SCRIPT_LAYOUT(AzulAIController)
IMPLEMENT_CLASS(UIAIDebugCamera)
SCRIPT_LAYOUT_EMPTY(UIAIDebugCamera)

BEGIN_SCRIPT_EVENT(UIAIDebugCamera, Tick, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(UIAIDebugCamera, Tick)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(USeeAndSuppressCache, NativeInitialize, -1, 0)
BEGIN_SCRIPT_NATIVE_FUNCTION(USeeAndSuppressCache, NeedNewRecord, -1, 0)
  SCRIPT_PARM(Viewer, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_PARM(Posture, 0)
  SCRIPT_OUT_PARM(Record, 0)
  SCRIPT_BOOL_PARM(bFound, CPF_OutParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(USeeAndSuppressCache, NeedNewRecord, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(USeeAndSuppressCache, AddToCache, -1, 0)
  SCRIPT_PARM(Viewer, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_PARM(Posture, 0)
  SCRIPT_PARM(Record, 0)
  SCRIPT_BOOL_PARM(bFound, 0)
END_SCRIPT_NATIVE_FUNCTION(USeeAndSuppressCache, AddToCache, -1)

BEGIN_SCRIPT_NATIVE_FUNCTION(AzulAIController, CanSeeOrSuppress, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_OUT_PARM(SeeLocation, 0)
  SCRIPT_OUT_PARM(bSeen, 0)
  SCRIPT_OUT_PARM(SuppressLocation, 0)
  SCRIPT_OUT_PARM(BlockLocation, 0)
  SCRIPT_PARM(Posture, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulAIController, CanSeeOrSuppress, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulAIController, CanSeeOrSuppressFromPoint, -1, 0)
  SCRIPT_PARM(Target, 0)
  SCRIPT_PARM(Point, 0)
  SCRIPT_OUT_PARM(SeeLocation, 0)
  SCRIPT_OUT_PARM(bSeen, 0)
  SCRIPT_OUT_PARM(SuppressLocation, 0)
  SCRIPT_OUT_PARM(BlockLocation, 0)
  SCRIPT_PARM(Posture, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulAIController, CanSeeOrSuppressFromPoint, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AzulAIController, HasLineOfSightToNode, -1, 0)
  SCRIPT_PARM(A, 0)
  SCRIPT_PARM(B, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AzulAIController, HasLineOfSightToNode, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AzulAIController, InitializeEvents, -1, 0)

FNativeEntry GzulBaseAzulAIControllerNatives[] = {
    MAP_NATIVE(AzulAIController, execHasLineOfSightToNode)
    MAP_NATIVE(AzulAIController, execCanSeeOrSuppressFromPoint)
    MAP_NATIVE(AzulAIController, execCanSeeOrSuppress)
    MAP_NATIVE(AzulAIController, execInitializeEvents)
    {nullptr, nullptr},
};
// The null pair closes the table above, so a new native goes before it.
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulAIController)
FNativeEntry GzulBaseUSeeAndSuppressCacheNatives[] = {
    MAP_NATIVE(USeeAndSuppressCache, execAddToCache)
    MAP_NATIVE(USeeAndSuppressCache, execNeedNewRecord)
    MAP_NATIVE(USeeAndSuppressCache, execNativeInitialize)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, USeeAndSuppressCache)

namespace {

constexpr DWORD TRACE_SeeTarget = 0x800FF;    // everything that blocks sight, flagged actors included
constexpr DWORD TRACE_NodeSight = 0x800C6;    // geometry and blocking actors, flagged actors included
// The bits of TRACE_SeeTarget without 0x80000.
constexpr DWORD TRACE_Exposure = 0xFF;
// How far below the aim point a seen target is aimed at, and above it a
// covered one is suppressed.
constexpr FLOAT SeeAimDrop = 30.f;
constexpr FLOAT SuppressAimRise = 25.f;

// A null actor, or one without level info, reads as time 0. Records of a null viewer are therefore
// both stamped and tested at 0 and have age 0.
FLOAT LevelTimeOf(AActor* Actor) { return Actor && Actor->LevelInfo ? Actor->LevelInfo->ElapsedTime : 0.f; }

// The line from Start to End clear of everything but Target (a hit on Target
// counts as clear).
UBOOL ClearTo(ULevel* Level, AActor* Source, const FVector& Start, const FVector& End, AActor* Target, DWORD Flags,
              FCheckResult& Hit) {
  // AIExposure::Measure passes one Hit through several traces, so each starts from a fresh result
  // and what it holds afterwards belongs to this line alone.
  Hit = FCheckResult(1.f);
  // SingleLineCheck returns nonzero when nothing was hit, and it takes the end before the start.
  // When the answer is false, Hit.Location is the obstacle, which the callers go on to measure.
  return Level->SingleLineCheck(Hit, Source, End, Start, Flags) || Hit.Actor == Target;
}

// The posture a posture of -1 stands for: the pawn's own.
INT OwnPosture(APawn* Pawn, INT Posture) {
  // An explicit posture passes through unchanged. For -1 the bCrouched flag alone decides, so a
  // pawn without it, or no pawn at all, counts as standing.
  if (Posture != -1)
    return Posture;
  return Pawn && (Pawn->PawnFlags & APawn::bCrouched) ? AzulPawn::POSTURE_Crouching : AzulPawn::POSTURE_Standing;
}

}  // namespace

// The cache.

void USeeAndSuppressCache::NativeInitialize() {
  RecordLifetime = 1.0f;
  // This and the next distance work as a pair: an obstacle can be fired at when it lies within
  // 1000 units of the target and more than 700 from the viewer.
  SuppressMaxDistFromTarget = 1000.f;
  SuppressMinDistFromViewer = 700.f;
  CornerAimOffset = 150.f;
}

QWORD USeeAndSuppressCache::RecordKey(AzulPawn* Viewer, AzulPawn* Target, INT Posture) {
  // The viewer's number in the upper half, the target's and the posture in
  // the lower: distinct for any pawn numbers below 2^30.
  const QWORD ViewerIndex = Viewer ? (DWORD)Viewer->PawnIndex : 0xFFFFFFFFu;
  // Example: viewer 3, target 5 and posture 1 give 0x300000015, since 5 << 2 is 20 and the posture
  // makes it 21. A missing pawn takes the all-ones index. Two bits hold the posture, so -1 would
  // land on 3; CanSeeOrSuppress resolves it before building a key.
  const QWORD TargetIndex = Target ? (DWORD)Target->PawnIndex & 0x3FFFFFFFu : 0x3FFFFFFFu;
  return (ViewerIndex << 32) | (TargetIndex << 2) | (QWORD)(Posture & 3);
}

QWORD USeeAndSuppressCache::VantageKey(UActorLite* A, UActorLite* B) {
  const QWORD IndexA = A ? (DWORD)A->GetIndex() : 0xFFFFFFFFu;
  const QWORD IndexB = B ? (DWORD)B->GetIndex() : 0xFFFFFFFFu;
  // The larger index goes in the upper half, so both orders of a pair share one key: nodes 7 and
  // 12 give (12 << 32) | 7 either way. The answer found for the order asked first therefore serves
  // the other order too.
  return IndexA > IndexB ? (IndexA << 32) | IndexB : (IndexB << 32) | IndexA;
}

UBOOL USeeAndSuppressCache::CanSeeOrSuppressCore(const FVector& Eye, AzulPawn* Viewer, AzulPawn* Target,
                                                 FVector& SeeLocation, INT& bSeen, FVector& SuppressLocation,
                                                 FVector& BlockLocation) {
  // Cleared up front because at most one of the three locations is filled below. CanSeeOrSuppress
  // also takes a zero SeeLocation to mean that there is none.
  SeeLocation = SuppressLocation = BlockLocation = FVector(0.f, 0.f, 0.f);
  bSeen = 0;
  if (!Target || !Viewer || !Viewer->XLevel)
    return 0;
  // The trace ends at the target's eyes. With bEyeAtLocation set, Location already is that point
  // and adding the eye height would overshoot it.
  FVector Aim = Target->Location;
  if (!(Target->zulPawnFlags & AzulPawn::bEyeAtLocation))
    Aim.Z += Target->EyeHeight;
  FCheckResult Hit;
  if (ClearTo(Viewer->XLevel, Viewer, Eye, Aim, Target, TRACE_SeeTarget, Hit)) {
    // The sight line goes to the eyes but the reported point is 30 lower: a target at height 100
    // with an eye height of 60 is traced at 160 and reported at 130.
    SeeLocation = Aim - FVector(0.f, 0.f, SeeAimDrop);
    bSeen = 1;
    return 1;
  }
  const FVector Blocked = Hit.Location;
  // Suppression needs an obstacle near the target and well away from the viewer. One 400 units
  // from the target and 900 from the viewer passes; one exactly 700 from the viewer does not, and
  // it is reported as the block instead.
  if ((Blocked - Target->Location).Size() > SuppressMaxDistFromTarget ||
      (Blocked - Viewer->Location).Size() <= SuppressMinDistFromViewer) {
    BlockLocation = Blocked;
    return 0;
  }
  UActorLite* CoverPoint = nullptr;
  // Asks the target's script, giving the viewer's Location rather than the eye point used for the
  // trace. A target without cover is suppressed by firing at the obstacle itself.
  if (!AzulPawnEvents::IsCoveredFrom(Target, Viewer->Location, CoverPoint)) {
    SuppressLocation = Blocked;
    return 1;
  }
  ACornerPoint* Corner = Cast<ACornerPoint>(CoverPoint);
  // CoverPoint may be null or some other kind of point; the cast then gives null and the general
  // case at the end applies.
  if (Corner && Corner->ProvidesCoverFrom(Viewer->Location, AzulPawn::POSTURE_Standing, nullptr)) {
    FRotator Aside = Corner->Rotation;
    // A full turn is 65536 units, so 16384 is a quarter turn to one side of the corner's facing.
    // The mask wraps negative results: yaw 8192 turned by -16384 becomes 57344. The fire then goes
    // CornerAimOffset units beside the corner.
    Aside.Yaw = (Aside.Yaw + ((Corner->CornerFlags & ACornerPoint::bAimPositiveSide) ? 16384 : -16384)) & 0xFFFF;
    SuppressLocation = Corner->Location + Aside.Vector() * CornerAimOffset;
    return 1;
  }
  // Covered by something other than a suitable corner, so the fire goes just over the target: eyes
  // at 160 give a point at 185.
  SuppressLocation = Aim + FVector(0.f, 0.f, SuppressAimRise);
  return 1;
}

UBOOL USeeAndSuppressCache::CanSeeOrSuppressFromPosture(const FVector& Base, AzulPawn* Viewer, AzulPawn* Target,
                                                        FVector& SeeLocation, INT& bSeen, FVector& SuppressLocation,
                                                        FVector& BlockLocation, INT Posture) {
  // The core is not reached without a viewer to give the eye point, so the outputs are cleared
  // here to keep the same result as its own early exit.
  if (!Viewer) {
    SeeLocation = SuppressLocation = BlockLocation = FVector(0.f, 0.f, 0.f);
    bSeen = 0;
    return 0;
  }
  // Base stands in for the viewer's position, which lets a caller ask about a place where the pawn
  // is not standing.
  const FVector Eye = Viewer->GetEyePointAtPosture(Posture, Base, 1);
  return CanSeeOrSuppressCore(Eye, Viewer, Target, SeeLocation, bSeen, SuppressLocation, BlockLocation);
}

UBOOL USeeAndSuppressCache::CanSeeOrSuppress(AzulPawn* Viewer, AzulPawn* Target, FVector& SeeLocation, INT& bSeen,
                                             FVector& SuppressLocation, FVector& BlockLocation, INT Posture) {
  // Resolved before the lookup, so that a request with -1 and one naming the same posture outright
  // share a record.
  Posture = OwnPosture(Viewer, Posture);
  const UBOOL bUseCache = !(CacheFlags & bCacheDisabled);
  INT bFound = 0;
  // NeedNewRecord's test, on the stored record in place (the hot path).
  const FCSSCacheRecord* Stored = bUseCache ? Records.Find(RecordKey(Viewer, Target, Posture)) : nullptr;
  bFound = Stored != nullptr;
  // The limit itself still counts as fresh: with a lifetime of 1, a record from time 10 is reused
  // at 11 and traced again after that.
  if (Stored && !(LevelTimeOf(Viewer) - Stored->Time > RecordLifetime)) {
    const FCSSCacheRecord& Record = *Stored;
    // What is reused is the verdict, not the stored SeeLocation. The point is rebuilt from where
    // the target is now, so aim follows a moving target between traces, while the suppress and
    // block points stay as they were recorded.
    if (!(Record.RecordFlags & FCSSCacheRecord::bHasSeeLocation))
      SeeLocation = FVector(0.f, 0.f, 0.f);
    else if ((Record.RecordFlags & FCSSCacheRecord::bSeen) && Target &&
             !(Target->zulPawnFlags & AzulPawn::bEyeAtLocation))
      SeeLocation = Target->Location + FVector(0.f, 0.f, Target->LiveEyeHeight - SeeAimDrop);
    else
      SeeLocation = Target ? Target->Location : FVector(0.f, 0.f, 0.f);
    SuppressLocation = Record.SuppressLocation;
    BlockLocation = Record.BlockLocation;
    bSeen = (Record.RecordFlags & FCSSCacheRecord::bSeen) != 0;
    // Either flag means the original answer was yes. A record with neither repeats a no, so failed
    // checks are spared their traces as well.
    return (Record.RecordFlags & (FCSSCacheRecord::bHasSeeLocation | FCSSCacheRecord::bSuppressOnly)) != 0;
  }
  FCSSCacheRecord Record{};
  const FVector Base = Viewer ? Viewer->Location : FVector(0.f, 0.f, 0.f);
  // Reached when the cache is disabled, has no record for this key, or holds one that is too old.
  const UBOOL bResult =
      CanSeeOrSuppressFromPosture(Base, Viewer, Target, SeeLocation, bSeen, SuppressLocation, BlockLocation, Posture);
  if (bUseCache) {
    Record.RecordFlags = 0;
    // The zero vector stands for no location, matching the clearing at the start of the core.
    const UBOOL bHasSee = !SeeLocation.IsZero();
    if (bHasSee)
      Record.RecordFlags |= FCSSCacheRecord::bHasSeeLocation;
    if (!bHasSee && bResult)
      Record.RecordFlags |= FCSSCacheRecord::bSuppressOnly;
    if (bSeen)
      Record.RecordFlags |= FCSSCacheRecord::bSeen;
    Record.SeeLocation = SeeLocation;
    Record.SuppressLocation = SuppressLocation;
    Record.BlockLocation = BlockLocation;
    // Record.Time is still zero here; AddToCache stamps the stored copy.
    AddToCache(Viewer, Target, Posture, Record, bFound);
  }
  return bResult;
}

UBOOL USeeAndSuppressCache::NeedNewRecord(AzulPawn* Viewer, AzulPawn* Target, INT Posture, FCSSCacheRecord& Record,
                                          INT& bFound) {
  // Three outcomes: no record leaves Record untouched and returns 1 with bFound 0; a stale one is
  // copied out and returns 1 with bFound 1; a fresh one is copied out and returns 0.
  const FCSSCacheRecord* Stored = Records.Find(RecordKey(Viewer, Target, Posture));
  if (!Stored) {
    bFound = 0;
    return 1;
  }
  Record = *Stored;
  bFound = 1;
  return LevelTimeOf(Viewer) - Record.Time > RecordLifetime;
}

void USeeAndSuppressCache::AddToCache(AzulPawn* Viewer, AzulPawn* Target, INT Posture, const FCSSCacheRecord& Record,
                                      INT bFound) {
  FCSSCacheRecord Stored = Record;
  // Replaces whatever time the caller put in the record, so a record's age counts from the moment
  // it was stored.
  Stored.Time = LevelTimeOf(Viewer);
  // A found record is overwritten in place; either way one record per key.
  (void)bFound;
  Records.Set(RecordKey(Viewer, Target, Posture), Stored);
}

UBOOL USeeAndSuppressCache::VantageRecordExists(QWORD Key, INT& Answer) {
  // Presence is returned apart from the answer because a stored 0, meaning no line of sight, is a
  // valid hit that must not be traced again.
  const INT* Stored = VantageRecords.Find(Key);
  if (!Stored)
    return 0;
  Answer = *Stored;
  return 1;
}

void USeeAndSuppressCache::AddToVantageCache(QWORD Key, INT Answer) {
  VantageRecords.Set(Key, Answer);
  // Counts additions, not distinct keys. The two agree while callers look a key up first, as
  // HasLineOfSightToNode does.
  VantageRecordCount++;
}

INT USeeAndSuppressCache::HasLineOfSightToNode(APawn* Pawn, UActorLite* A, UActorLite* B) {
  // A node paired with itself has no line of sight by this rule. These cases return before the
  // cache, so nothing is stored for them.
  if (A == B || !A || !B || !Pawn || !Pawn->XLevel)
    return 0;
  const QWORD Key = VantageKey(A, B);
  INT Answer = 0;
  // Node answers carry no time, so unlike the pawn records they are not retraced because of age.
  if (VantageRecordExists(Key, Answer))
    return Answer;
  // The class's defaults, so the answer does not depend on this pawn's state.
  AzulPawn* Default = Cast<AzulPawn>(Pawn->GetClass()->GetDefaultObject());
  ACornerPoint* Corner = Cast<ACornerPoint>(A);
  // A corner is judged from where a soldier would peek out, not from the node itself. This applies
  // to A alone; B is taken at its node location.
  FVector From = Corner ? Corner->PeekLocation : NodeLocation(A);
  FVector To = NodeLocation(B);
  // If the pawn's class is not an AzulPawn, the trace runs between the raw points without eye
  // heights.
  if (Default) {
    From = Default->GetEyePointAtPosture(AzulPawn::POSTURE_Standing, From, 1);
    To = Default->GetEyePointAtPosture(AzulPawn::POSTURE_Standing, To, 0);
  }
  FCheckResult Hit(1.f);
  // A blocked line still counts when it stops close to B: with the distance at 1000, a hit 600
  // units from the node gives 1 and a hit at exactly 1000 gives 0. The distance is measured to the
  // node, not to the raised eye point.
  Answer = Pawn->XLevel->SingleLineCheck(Hit, Pawn, To, From, TRACE_NodeSight) ||
           (Hit.Location - NodeLocation(B)).Size() < SuppressMaxDistFromTarget;
  AddToVantageCache(Key, Answer);
  return Answer;
}

void USeeAndSuppressCache::execNativeInitialize(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  NativeInitialize();
}
IMPLEMENT_FUNCTION(USeeAndSuppressCache, -1, execNativeInitialize)

void USeeAndSuppressCache::execNeedNewRecord(FFrame& Stack, RESULT_DECL) {
  // Arguments come off the script stack in the order of the SCRIPT_PARM list, and P_FINISH ends
  // the reading before the work starts. A changed signature must be changed in both places.
  P_GET_OBJECT(AzulPawn, Viewer);
  P_GET_OBJECT(AzulPawn, Target);
  P_GET_INT(Posture);
  P_GET_STRUCT_REF(FCSSCacheRecord, Record);
  P_GET_UBOOL_REF(bFound);
  P_FINISH;
  // The native method sets a plain INT, so a local takes it and is then turned into a script bool
  // for the caller's variable.
  INT Found = 0;
  const UBOOL bNeed = NeedNewRecord(Viewer, Target, Posture, *Record, Found);
  *bFound = Found ? SCRIPT_TRUE : 0;
  *(DWORD*)Result = bNeed ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(USeeAndSuppressCache, -1, execNeedNewRecord)

void USeeAndSuppressCache::execAddToCache(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AzulPawn, Viewer);
  P_GET_OBJECT(AzulPawn, Target);
  P_GET_INT(Posture);
  P_GET_STRUCT(FCSSCacheRecord, Record);
  P_GET_UBOOL(bFound);
  P_FINISH;
  AddToCache(Viewer, Target, Posture, Record, bFound);
}
IMPLEMENT_FUNCTION(USeeAndSuppressCache, -1, execAddToCache)

// The AI controller.

USeeAndSuppressCache* AzulAIController::GetSeeAndSuppressCache() {
  // The cache hangs on the game info, so controllers of the same game share records. Without level
  // info, game info or a cache of the right class the result is null, and callers must handle
  // that.
  AGameInfo* Game = LevelInfo ? LevelInfo->GameInfo : nullptr;
  return Game ? Cast<USeeAndSuppressCache>(Game->SeeAndSuppressCache) : nullptr;
}

UBOOL AzulAIController::CanSeePawn(APawn* Other) {
  // No line is traced here. The method decides whether a sighting of Other is due to be reported,
  // and a dead, same-team or uncontrolled pawn is not.
  if (!Other || !Pawn || Other->HitPoints <= 0 || Other->TeamIndex == Pawn->TeamIndex || !Other->Controller)
    return 0;
  const FLOAT Now = LevelTimeOf(this);
  FRecentlySeenPawn* Entry = nullptr;
  for (FRecentlySeenPawn& Seen : RecentlySeenPawns)
    if (Seen.Pawn == Other) {
      Entry = &Seen;
      break;
    }
  // Looked for only after the whole table was searched for Other, so one pawn does not end up in
  // two slots.
  if (!Entry)
    for (FRecentlySeenPawn& Seen : RecentlySeenPawns)
      if (!Seen.Pawn) {
        Entry = &Seen;
        break;
      }
  if (!Entry) {
    // The entry seen longest ago (the first when none lies in the past).
    Entry = &RecentlySeenPawns[0];
    // With times 5, 3 and 8 at time 10, the slot holding 3 is reused. A slot whose time is not in
    // the past gives way to any that is, so a first slot at 12 loses to one at 8.
    for (FRecentlySeenPawn& Seen : RecentlySeenPawns)
      if (Seen.Time < Now && (Entry->Time >= Now || Seen.Time < Entry->Time))
        Entry = &Seen;
  }
  // A pawn new to the table is reported at once. One that was pushed out of its slot counts as new
  // again.
  if (Entry->Pawn != Other) {
    Entry->Pawn = Other;
    Entry->Time = Now;
    return 1;
  }
  // A refusal leaves the time alone, so the interval runs from the last report and frequent asking
  // does not postpone the next one. A sighting exactly one interval later is reported.
  if (Entry->Time + SeenReportInterval > Now)
    return 0;
  Entry->Time = Now;
  return 1;
}

FLOAT AIExposure::Measure(const FVector& From, APawn* Viewer, APawn* Target, FLOAT VisibilityRange,
                         DWORD TraceFlags) {
  ULevel* Level = Viewer ? Viewer->XLevel : nullptr;
  if (!Level || !Target)
    return None;
  // The head is tested first and the body second. Both clear gives Full, the head alone gives
  // Head, and a blocked head leaves Standing or None.
  const FVector Head = Target->Location + FVector(0.f, 0.f, Target->LiveEyeHeight);
  FCheckResult Hit;
  if (!ClearTo(Level, Viewer, From, Head, Target, TraceFlags, Hit)) {
    // VisibilityRange serves both tests: the obstacle must be within it of the target and beyond
    // it from the viewer. With 500, an obstacle 200 from the target and 900 from the viewer goes
    // on to the crouch check.
    if ((Hit.Location - Target->Location).Size() > VisibilityRange ||
        (Hit.Location - Viewer->Location).Size() <= VisibilityRange)
      return None;
    AzulPawn* Crouched = Cast<AzulPawn>(Target);
    if (!Crouched || !(Target->PawnFlags & APawn::bCrouched))
      return None;
    // A crouching target hidden behind a nearby obstacle is tested again at the eye point it would
    // have standing up, which tells whether rising would expose it.
    const FVector Standing = Crouched->GetEyePointAtPosture(AzulPawn::POSTURE_Standing, Target->Location, 0);
    return ClearTo(Level, Viewer, From, Standing, Target, TraceFlags, Hit) ? AIExposure::Standing : None;
  }
  return ClearTo(Level, Viewer, From, Target->Location, Target, TraceFlags, Hit) ? Full : AIExposure::Head;
}

FLOAT AzulAIController::ExposureFrom(const FVector& From, APawn* Viewer, APawn* Target) {
  return AIExposure::Measure(From, Viewer, Target, VisibilityRange, TRACE_Exposure);
}

FLOAT AzulAIController::CalculateExposure(APawn* Viewer, APawn* Target) {
  AzulPawn* Soldier = Cast<AzulPawn>(Viewer);
  if (!Soldier || !Target)
    return AIExposure::None;
  // This raised point remains for a fully exposed soldier with no claimed corner. A claimed corner
  // takes precedence over the flag, and otherwise the standing eye point at the soldier's position
  // is used, even if the soldier is crouching.
  FVector From = Soldier->Location + FVector(0.f, 0.f, 200.f);
  if (ACornerPoint* Corner = Cast<ACornerPoint>(Soldier->ClaimedNavPoint))
    From = Soldier->GetEyePointAtPosture(AzulPawn::POSTURE_Standing, Corner->PeekLocation, 1);
  else if (!(Soldier->zulPawnAIFlags & AzulPawn::bFullyExposed))
    From = Soldier->GetEyePointAtPosture(AzulPawn::POSTURE_Standing, Soldier->Location, 1);
  return ExposureFrom(From, Soldier, Target);
}

namespace {

// The checks both perception questions share: the cache, or cleared outputs.
USeeAndSuppressCache* PerceptionCache(AzulAIController* Self, APawn* Target, FVector& SeeLocation, INT& bSeen,
                                      FVector& SuppressLocation, FVector& BlockLocation) {
  // This exit leaves the caller's outputs as they were, and so does a target that is not an
  // AzulPawn while a cache exists. A missing cache is the case that clears them.
  if (!Target || !Self->Pawn)
    return nullptr;
  USeeAndSuppressCache* Cache = Self->GetSeeAndSuppressCache();
  if (!Cache) {
    SeeLocation = SuppressLocation = BlockLocation = FVector(0.f, 0.f, 0.f);
    bSeen = 0;
  }
  return Cache && Cast<AzulPawn>(Target) ? Cache : nullptr;
}

}  // namespace

UBOOL AzulAIController::CanSeeOrSuppress(APawn* Target, FVector& SeeLocation, INT& bSeen, FVector& SuppressLocation,
                                         FVector& BlockLocation, INT Posture) {
  USeeAndSuppressCache* Cache = PerceptionCache(this, Target, SeeLocation, bSeen, SuppressLocation, BlockLocation);
  if (!Cache)
    return 0;
  // The plain cast of Target relies on PerceptionCache, which returns a cache only after the
  // checked cast succeeded. The controller's own pawn has no such check, so its cast may pass a
  // null viewer, which the cache answers with 0.
  return Cache->CanSeeOrSuppress(Cast<AzulPawn>(Pawn), (AzulPawn*)Target, SeeLocation, bSeen, SuppressLocation,
                                 BlockLocation, Posture);
}

UBOOL AzulAIController::CanSeeOrSuppressFromPoint(APawn* Target, const FVector& Point, FVector& SeeLocation,
                                                  INT& bSeen, FVector& SuppressLocation, FVector& BlockLocation,
                                                  INT Posture) {
  USeeAndSuppressCache* Cache = PerceptionCache(this, Target, SeeLocation, bSeen, SuppressLocation, BlockLocation);
  if (!Cache)
    return 0;
  // Goes past the stored records because their key holds viewer, target and posture but not the
  // point; an answer for one point would be returned for another.
  return Cache->CanSeeOrSuppressFromPosture(Point, Cast<AzulPawn>(Pawn), (AzulPawn*)Target, SeeLocation, bSeen,
                                            SuppressLocation, BlockLocation, Posture);
}

INT AzulAIController::HasLineOfSightToNode(UActorLite* A, UActorLite* B) {
  USeeAndSuppressCache* Cache = Pawn ? GetSeeAndSuppressCache() : nullptr;
  return Cache ? Cache->HasLineOfSightToNode(Pawn, A, B) : 0;
}

void AzulAIController::execCanSeeOrSuppress(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APawn, Target);
  P_GET_STRUCT_REF(FVector, SeeLocation);
  P_GET_INT_REF(bSeen);
  P_GET_STRUCT_REF(FVector, SuppressLocation);
  P_GET_STRUCT_REF(FVector, BlockLocation);
  // A script call that leaves out Posture gets -1, which the cache resolves to the pawn's own
  // posture.
  P_GET_INT_OPTX(Posture, -1);
  P_FINISH;
  *(DWORD*)Result =
      CanSeeOrSuppress(Target, *SeeLocation, *bSeen, *SuppressLocation, *BlockLocation, Posture) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AzulAIController, -1, execCanSeeOrSuppress)

void AzulAIController::execCanSeeOrSuppressFromPoint(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(APawn, Target);
  P_GET_STRUCT(FVector, Point);
  P_GET_STRUCT_REF(FVector, SeeLocation);
  P_GET_INT_REF(bSeen);
  P_GET_STRUCT_REF(FVector, SuppressLocation);
  P_GET_STRUCT_REF(FVector, BlockLocation);
  P_GET_INT_OPTX(Posture, -1);
  P_FINISH;
  *(DWORD*)Result = CanSeeOrSuppressFromPoint(Target, Point, *SeeLocation, *bSeen, *SuppressLocation,
                                              *BlockLocation, Posture)
                        ? SCRIPT_TRUE
                        : 0;
}
IMPLEMENT_FUNCTION(AzulAIController, -1, execCanSeeOrSuppressFromPoint)

void AzulAIController::execHasLineOfSightToNode(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UActorLite, A);
  P_GET_OBJECT(UActorLite, B);
  P_FINISH;
  *(DWORD*)Result = HasLineOfSightToNode(A, B) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AzulAIController, -1, execHasLineOfSightToNode)

void AzulAIController::execInitializeEvents(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Gives script a way to fill the zulBase names ahead of the first event.
  zulBase_RegisterNames();
}
IMPLEMENT_FUNCTION(AzulAIController, -1, execInitializeEvents)

void UIAIDebugCamera::eventTick(FLOAT DeltaTime) {
  zulBase_RegisterNames();
  // Skips building and raising the event when the object is not probing for Tick. The names must
  // be registered first, since this test already reads one.
  if (!IsProbing(ZULBASE_Tick))
    return;
  UIAIDebugCamera_eventTick_Parms Parms{DeltaTime};
  RaiseScriptEvent(this, ZULBASE_Tick, &Parms);
}
