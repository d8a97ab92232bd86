/*
 * Answers line, point, radius, encroachment and overlap queries by walking one array of actors and
 * pushing a copy of each hit onto a chain in the caller's FMemStack. AddActor decides membership
 * once; the queries then work out the box afresh through Box_, so a listed actor that has moved is
 * tested where it now stands. Hits go on the front of the chain, which leaves the actor listed
 * last at its head. A null result means that no hit was recorded.
 */
#include "Tests/Support/EngineFixtures/CollisionList.h"

#include "Engine/Actors/Actor.h"
#include "Engine/Movement/CollisionOctree.h"
#include "Engine/Movement/Primitive.h"

namespace {

// Hit is a local of the caller's loop, so it is copied into Mem, where the chain outlives that
// loop. Any link Hit carried is overwritten.
FCheckResult* Push(FMemStack& Mem, const FCheckResult& Hit, FCheckResult* Results) {
  FCheckResult* Copy = new (Mem, 1, 16) FCheckResult(Hit);
  Copy->Next = Results;
  return Copy;
}

class FCollisionList : public FCollisionHashBase {
public:
  // The list keeps its own membership and leaves the actors' OctreeNodes to
  // the octree beside it.
  ~FCollisionList() override {}

  void Tick() override {}

  void AddActor(AActor* Actor) override {
    // A location with a NaN component does not equal itself, so that comparison keeps such actors
    // out. The primitive must exist because Box_ uses it without a test.
    if (!Actor || (Actor->ActorFlags & AActor::bDestroyed) || (Actor->ActorFlags2 & AActor::bBeingDestroyed) ||
        !(Actor->Location == Actor->Location) || !Actor->GetPrimitive())
      return;
    // Removing first keeps an actor added twice from being reported twice. It also drops one that
    // has since moved out of the world, as the return below then leaves it off the list.
    RemoveActor(Actor);
    const FBox Box = Box_(Actor);
    // The box must lie wholly beyond the limit on one axis to be refused: one from 262140 to
    // 262150 straddles it and is kept.
    for (INT Axis = 0; Axis < 3; Axis++)
      if (Box.Max[Axis] < -262144.f || Box.Min[Axis] > 262144.f)
        return;
    Actors.AddItem(Actor);
  }

  void RemoveActor(AActor* Actor) override {
    if (Actor)
      Actors.RemoveItem(Actor);
  }

  FCheckResult* ActorLineCheck(FMemStack& Mem, const FVector& End, const FVector& Start, const FVector& Extent,
                               DWORD TraceFlags, DWORD NodeFlags, AActor* SourceActor) override {
    FCheckResult* Results = nullptr;
    // A zero extent is a plain line, tested against bStopsLineTraces; a trace with size needs
    // bStopsBoxTraces instead.
    const UBOOL bBox = !Extent.IsZero();
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Actor = Actors(i);
      const UBOOL bStops = (Actor->ActorFlags3 & (bBox ? AActor::bStopsBoxTraces : AActor::bStopsLineTraces)) != 0;
      if (!bStops)
        continue;
      // Skips the actors that own the source, not those the source owns.
      if (SourceActor && SourceActor->IsOwnedBy(Actor))
        continue;
      if (!Actor->ShouldTrace(SourceActor, TraceFlags))
        continue;
      // The line (or the box's centre line) must meet the hash box grown by the extent.
      FVector Center, Half;
      Box_(Actor).GetCenterAndExtents(Center, Half);
      const FVector Dir = End - Start;
      if (!LineBoxIntersect(Center, Half + Extent, Start, Dir, FVector(1.f / Dir.X, 1.f / Dir.Y, 1.f / Dir.Z)))
        continue;
      FCheckResult Hit(0.f);
      // The primitive's checks return nonzero for a miss, so a hit falls through to Push.
      if (Actor->GetPrimitive()->LineCheck(Hit, Actor, End, Start, Extent, NodeFlags, TraceFlags))
        continue;
      Results = Push(Mem, Hit, Results);
    }
    // With hits at times 0.5 and 0.2 the chain is cut down to the one at 0.2. The comparison is
    // strict, so of equal times the first in the chain stays, which is the actor later in the
    // list.
    if (Results && (TraceFlags & TB_NearestOnly)) {
      FCheckResult* Nearest = Results;
      for (FCheckResult* R = Results->GetNext(); R; R = R->GetNext())
        if (R->Time < Nearest->Time)
          Nearest = R;
      // The nearest hit may sit in mid-chain, so its link to the hits after it must be cut.
      Nearest->Next = nullptr;
      Results = Nearest;
    }
    return Results;
  }

  FCheckResult* ActorPointCheck(FMemStack& Mem, const FVector& Location, const FVector& Extent, DWORD TraceFlags,
                                DWORD NodeFlags, UBOOL bSingleResult) override {
    FCheckResult* Results = nullptr;
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Actor = Actors(i);
      if (!(Actor->ActorFlags3 & AActor::bStopsBoxTraces) || !Actor->ShouldTrace(nullptr, TraceFlags))
        continue;
      FCheckResult Hit(1.f);
      if (!BoxBoxIntersect(Box_(Actor), FBox(Location - Extent, Location + Extent)) ||
          Actor->GetPrimitive()->PointCheck(Hit, Actor, Location, Extent, 0))
        continue;
      Results = Push(Mem, Hit, Results);
      // The single result is the first match in list order, not the closest one.
      if (bSingleResult)
        break;
    }
    return Results;
  }

  FCheckResult* ActorRadiusCheck(FMemStack& Mem, const FVector& Location, FLOAT Radius, DWORD NodeFlags) override {
    FCheckResult* Results = nullptr;
    for (INT i = 0; i < Actors.Num(); i++) {
      const FBox Box = Box_(Actors(i));
      // Measures to the centre of the box, not its surface, so a large actor that reaches into the
      // sphere can still be left out. A centre exactly Radius away does not count.
      if (FDistSquared(Location, (Box.Min + Box.Max) * 0.5f) < Radius * Radius) {
        FCheckResult Hit;
        Hit.Actor = Actors(i);
        Results = Push(Mem, Hit, Results);
      }
    }
    return Results;
  }

  FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, const FVector& Location,
                                       const FRotator& Rotation, DWORD TraceFlags, DWORD NodeFlags) override {
    if (!Actor)
      return nullptr;
    // The actor is put at the tested place for the length of the query, since its bounding box and
    // IsOverlapping work from the actor itself. The loop must not return early, or the actor would
    // stay there.
    const FVector SavedLocation = Actor->Location;
    const FRotator SavedRotation = Actor->Rotation;
    Actor->Location = Location;
    Actor->Rotation = Rotation;
    FCheckResult* Results = nullptr;
    const UBOOL bEncroacher = Actor->IsEncroacher();
    UPrimitive* Primitive = Actor->GetPrimitive();
    // Without a primitive the query box is invalid, and the IsValid test below then gives no hits.
    const FBox Query = Primitive ? Primitive->GetCollisionBoundingBox(Actor) : FBox(0);
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Other = Actors(i);
      if (Other->IsJoinedTo(Actor) || !Other->ShouldTrace(Actor, TraceFlags))
        continue;
      // An actor that is an encroacher does not report level geometry; for others it is tested
      // like the rest.
      if (bEncroacher && (Other->ActorFlags & AActor::bLevelGeometry))
        continue;
      FCheckResult Hit(1.f);
      if (Query.IsValid && BoxBoxIntersect(Box_(Other), Query) && Actor->IsOverlapping(Other, &Hit)) {
        Hit.Actor = Other;
        Hit.Primitive = nullptr;
        Results = Push(Mem, Hit, Results);
      }
    }
    Actor->Location = SavedLocation;
    Actor->Rotation = SavedRotation;
    return Results;
  }

  FCheckResult* ActorOverlapCheck(FMemStack& Mem, AActor* Actor, const FBox& Box, UBOOL bRigidBlockingOnly) override {
    FCheckResult* Results = nullptr;
    if (!Box.IsValid)
      return nullptr;
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Other = Actors(i);
      if (Other == Actor || (bRigidBlockingOnly && !(Other->ActorFlags3 & AActor::bBlocksRigidBodies)))
        continue;
      if (BoxBoxIntersect(Box_(Other), Box)) {
        FCheckResult Hit;
        Hit.Actor = Other;
        Results = Push(Mem, Hit, Results);
      }
    }
    return Results;
  }

  void CheckActorNotReferenced(AActor* Actor) override {}
  void CheckIsEmpty() override {}
  void CheckActorLocations(ULevel* Level) override {}

private:
  // Bare pointers the list does not own. The queries dereference them, so an actor must be taken
  // out with RemoveActor before its memory goes.
  TArray<AActor*> Actors;

  // The octree's hash box: the collision box grown by 4.2.
  static FBox Box_(AActor* Actor) { return Actor->GetPrimitive()->GetCollisionBoundingBox(Actor).ExpandBy(4.2f); }
};

}  // namespace

FCollisionHashBase* NewCollisionList() { return new FCollisionList; }
