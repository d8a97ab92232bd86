// The actor iterators of script: each walks one source of candidate actors
// (the level's list, the touch list, a line's hits, the collision hash's
// radius check), runs the loop's body for every candidate that passes its
// filter and writes the candidate to the loop's out variable.
//
// The level list is stepped by index with its count read anew at every step,
// so actors spawned in the body are reached and destroyed ones (empty
// entries) skipped. Candidates from the collision hash or a line check live
// on GMem under a mark that is released on every way out of the loop.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

namespace {

// A memory mark released when the scope is left, however it is left.
class FScopedMemMark {
public:
  explicit FScopedMemMark(FMemStack& Mem) : Mark(Mem) {}
  ~FScopedMemMark() { Mark.Pop(); }
  FScopedMemMark(const FScopedMemMark&) = delete;
  FScopedMemMark& operator=(const FScopedMemMark&) = delete;

private:
  FMemMark Mark;
};

// Trace flags of the iterators' line checks.
constexpr DWORD IteratorTraceActorsFlags = 0x9F;
constexpr DWORD VisibleActorsFlags = 0x286;
constexpr DWORD VisibleCollidingActorsFlags = 0x86;

// The class filter: none or the actor class itself means any actor.
UClass* ActorClassOrAny(UClass* Class) { return Class ? Class : AActor::StaticClass(); }

UBOOL IsOfClass(AActor* Actor, UClass* Class) { return Actor && Actor->IsA(Class); }

// Runs the loop over the level's actor list from index First, visiting the
// actors that Accept takes. Returns once the body left the loop or the list
// ended (the out actor is then none).
template <class FAccept>
void IterateLevelActors(FFrame& Stack, AActor* Self, AActor** OutActor, INT First, FAccept Accept) {
  FScriptIterator Loop(Stack);
  ULevel* Level = Self->XLevel;
  for (INT i = First; Level && i < Level->Actors.Num(); i++) {
    AActor* Candidate = Level->Actors(i);
    if (!Candidate || !Accept(Candidate))
      continue;
    *OutActor = Candidate;
    if (!Loop.RunBody())
      return;
  }
  *OutActor = nullptr;
  Loop.End();
}

// The same over a list of hits on GMem.
template <class FAccept>
void IterateHits(FScriptIterator& Loop, FCheckResult* Hits, AActor** OutActor, FAccept Accept) {
  for (FCheckResult* Hit = Hits; Hit; Hit = Hit->GetNext()) {
    if (!Accept(Hit))
      continue;
    *OutActor = Hit->Actor;
    if (!Loop.RunBody())
      return;
  }
  *OutActor = nullptr;
  Loop.End();
}

// Nothing in the way from From to the candidate's location, or only the
// candidate itself.
UBOOL CanSee(AActor* Self, AActor* Candidate, const FVector& From, DWORD TraceFlags) {
  FCheckResult Hit(1.f);
  Self->XLevel->SingleLineCheck(Hit, Self, Candidate->Location, From, TraceFlags);
  return !Hit.Actor || Hit.Actor == Candidate;
}

}  // namespace

// Script declarations of the iterators.
struct AActor_execAllActors_Parms {
  UClass* BaseClass;
  AActor* Actor;
  FName MatchTag;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, AllActors, 304, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
  SCRIPT_PARM(MatchTag, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, AllActors, 304)
typedef AActor_execAllActors_Parms AActor_execDynamicActors_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, DynamicActors, 313, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
  SCRIPT_PARM(MatchTag, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, DynamicActors, 313)

struct AActor_execChildActors_Parms {
  UClass* BaseClass;
  AActor* Actor;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, ChildActors, 305, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, ChildActors, 305)
typedef AActor_execChildActors_Parms AActor_execBasedActors_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, BasedActors, 306, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, BasedActors, 306)
typedef AActor_execChildActors_Parms AActor_execTouchingActors_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, TouchingActors, 307, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, TouchingActors, 307)
typedef AActor_execChildActors_Parms AZoneInfo_execZoneActors_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AZoneInfo, ZoneActors, 308, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
END_SCRIPT_NATIVE_FUNCTION(AZoneInfo, ZoneActors, 308)

struct AActor_execTraceActors_Parms {
  UClass* BaseClass;
  AActor* Actor;
  FVector HitLoc;
  FVector HitNorm;
  FVector End;
  FVector Start;
  FVector Extent;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, TraceActors, 309, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
  SCRIPT_OUT_PARM(HitLoc, 0)
  SCRIPT_OUT_PARM(HitNorm, 0)
  SCRIPT_PARM(End, 0)
  SCRIPT_PARM(Start, CPF_OptionalParm)
  SCRIPT_PARM(Extent, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, TraceActors, 309)

struct AActor_execRadiusActors_Parms {
  UClass* BaseClass;
  AActor* Actor;
  FLOAT Radius;
  FVector Loc;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, RadiusActors, 310, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
  SCRIPT_PARM(Radius, 0)
  SCRIPT_PARM(Loc, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, RadiusActors, 310)
typedef AActor_execRadiusActors_Parms AActor_execVisibleActors_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, VisibleActors, 311, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
  SCRIPT_PARM(Radius, CPF_OptionalParm)
  SCRIPT_PARM(Loc, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, VisibleActors, 311)
typedef AActor_execRadiusActors_Parms AActor_execCollidingActors_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, CollidingActors, 321, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
  SCRIPT_PARM(Radius, 0)
  SCRIPT_PARM(Loc, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, CollidingActors, 321)

struct AActor_execVisibleCollidingActors_Parms {
  UClass* BaseClass;
  AActor* Actor;
  FLOAT Radius;
  FVector Loc;
  DWORD bIgnoreHidden;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, VisibleCollidingActors, 312, 0)
  SCRIPT_PARM(BaseClass, 0)
  SCRIPT_OUT_PARM(Actor, 0)
  SCRIPT_PARM(Radius, 0)
  SCRIPT_PARM(Loc, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bIgnoreHidden, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, VisibleCollidingActors, 312)

// The level list.

void AActor::execAllActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_GET_NAME_OPTX(MatchTag, NAME_None);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  IterateLevelActors(Stack, this, OutActor, 0, [&](AActor* A) {
    return A->IsA(Class) && (MatchTag == NAME_None || A->Tag == MatchTag);
  });
}
IMPLEMENT_FUNCTION(AActor, 304, execAllActors)

void AActor::execDynamicActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_GET_NAME_OPTX(MatchTag, NAME_None);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  const INT First = XLevel ? XLevel->FirstDynamicIndex : 0;
  IterateLevelActors(Stack, this, OutActor, First, [&](AActor* A) {
    return A->IsA(Class) && (MatchTag == NAME_None || A->Tag == MatchTag);
  });
}
IMPLEMENT_FUNCTION(AActor, 313, execDynamicActors)

void AActor::execChildActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  IterateLevelActors(Stack, this, OutActor, 0, [&](AActor* A) { return A->IsA(Class) && A->IsOwnedBy(this); });
}
IMPLEMENT_FUNCTION(AActor, 305, execChildActors)

void AActor::execBasedActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  IterateLevelActors(Stack, this, OutActor, 0, [&](AActor* A) { return A->IsA(Class) && A->Base == this; });
}
IMPLEMENT_FUNCTION(AActor, 306, execBasedActors)

// The distance counts to the candidate's cylinder: radius 0 still finds the
// actors whose cylinder holds the location.
void AActor::execRadiusActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_GET_FLOAT(Radius);
  P_GET_STRUCT_OPTX(FVector, TraceLocation, Location);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  IterateLevelActors(Stack, this, OutActor, 0, [&](AActor* A) {
    const FLOAT Reach = Radius + A->CollisionRadius;
    return A->IsA(Class) && (A->Location - TraceLocation).SizeSquared() < Reach * Reach;
  });
}
IMPLEMENT_FUNCTION(AActor, 310, execRadiusActors)

// A radius of 0 sets no distance limit.
void AActor::execVisibleActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_GET_FLOAT_OPTX(Radius, 0.f);
  P_GET_STRUCT_OPTX(FVector, TraceLocation, Location);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  IterateLevelActors(Stack, this, OutActor, 0, [&](AActor* A) {
    return !(A->ActorFlags & bHidden) && A->IsA(Class) &&
           (Radius == 0.f || (A->Location - TraceLocation).SizeSquared() < Radius * Radius) &&
           CanSee(this, A, TraceLocation, VisibleActorsFlags);
  });
}
IMPLEMENT_FUNCTION(AActor, 311, execVisibleActors)

void AZoneInfo::execZoneActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  IterateLevelActors(Stack, this, OutActor, 0, [&](AActor* A) {
    // An actor in no particular zone (its zone is its level info) is in every zone.
    const UBOOL bInZone = A->Region.Zone == (AZoneInfo*)A->LevelInfo || A->Region.Zone == this;
    return A->IsA(Class) && bInZone;
  });
}
IMPLEMENT_FUNCTION(AZoneInfo, 308, execZoneActors)

// The touch list.

void AActor::execTouchingActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  FScriptIterator Loop(Stack);
  for (INT i = 0; i < TouchList.Num(); i++) {
    AActor* Candidate = TouchList(i);
    if (!IsOfClass(Candidate, Class))
      continue;
    *OutActor = Candidate;
    if (!Loop.RunBody())
      return;
  }
  *OutActor = nullptr;
  Loop.End();
}
IMPLEMENT_FUNCTION(AActor, 307, execTouchingActors)

// Hits on the memory stack.

void AActor::execTraceActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_GET_STRUCT_REF(FVector, HitLocation);
  P_GET_STRUCT_REF(FVector, HitNormal);
  P_GET_STRUCT(FVector, End);
  P_GET_STRUCT_OPTX(FVector, Start, Location);
  P_GET_STRUCT_OPTX(FVector, Extent, FVector(0.f, 0.f, 0.f));
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  FScopedMemMark Mark(GMem);
  FScriptIterator Loop(Stack);
  FCheckResult* Hits =
      XLevel ? XLevel->MultiLineCheck(GMem, End, Start, Extent, LevelInfo, IteratorTraceActorsFlags, this) : nullptr;
  IterateHits(Loop, Hits, OutActor, [&](FCheckResult* Hit) {
    if (!IsOfClass(Hit->Actor, Class))
      return false;
    *HitLocation = Hit->Location;
    *HitNormal = Hit->Normal;
    return true;
  });
}
IMPLEMENT_FUNCTION(AActor, 309, execTraceActors)

void AActor::execCollidingActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_GET_FLOAT(Radius);
  P_GET_STRUCT_OPTX(FVector, TraceLocation, Location);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  FScopedMemMark Mark(GMem);
  FScriptIterator Loop(Stack);
  FCheckResult* Hits = XLevel && XLevel->CollisionHash
                           ? XLevel->CollisionHash->ActorRadiusCheck(GMem, TraceLocation, Radius, 0)
                           : nullptr;
  IterateHits(Loop, Hits, OutActor, [&](FCheckResult* Hit) { return IsOfClass(Hit->Actor, Class); });
}
IMPLEMENT_FUNCTION(AActor, 321, execCollidingActors)

void AActor::execVisibleCollidingActors(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, BaseClass);
  P_GET_OBJECT_REF(AActor, OutActor);
  P_GET_FLOAT(Radius);
  P_GET_STRUCT_OPTX(FVector, TraceLocation, Location);
  P_GET_UBOOL_OPTX(bIgnoreHidden, 0);
  P_FINISH;
  UClass* Class = ActorClassOrAny(BaseClass);
  FScopedMemMark Mark(GMem);
  FScriptIterator Loop(Stack);
  FCheckResult* Hits = XLevel && XLevel->CollisionHash
                           ? XLevel->CollisionHash->ActorRadiusCheck(GMem, TraceLocation, Radius, 0)
                           : nullptr;
  IterateHits(Loop, Hits, OutActor, [&](FCheckResult* Hit) {
    AActor* A = Hit->Actor;
    return IsOfClass(A, Class) && !(bIgnoreHidden && (A->ActorFlags & bHidden)) &&
           CanSee(this, A, TraceLocation, VisibleCollidingActorsFlags);
  });
}
IMPLEMENT_FUNCTION(AActor, 312, execVisibleCollidingActors)
