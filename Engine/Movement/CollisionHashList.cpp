// The level's collision hash as a plain list of actors, asked one by one.
// It stands in for the octree: same interface and filters, no spatial index.
// An actor collides as its cylinder, a volume brush as its brush's box.
#include <cmath>

#include "Engine/Actors/Actor.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Model.h"

namespace {

// Answers line, point, radius, encroachment and overlap queries by walking one array of actors and
// copying matches into records on the caller's FMemStack. AddActor and RemoveActor keep that array
// in step with a one-entry mark in the actor's OctreeNodes. The shape tests return nonzero for a
// miss, so a query moves on to the next actor when one returns true. Push links each hit at the
// head, so a full result list runs in reverse array order, and a query that matches nothing
// returns null.
UBOOL IsNumber(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

FCheckResult* Push(FMemStack& Mem, const FCheckResult& Hit, FCheckResult* Results) {
  // The tested hit is a local of the query's loop, so the list links a copy placed in Mem, which
  // outlives the call.
  FCheckResult* Copy = new (Mem, 1, 16) FCheckResult(Hit);
  Copy->Next = Results;
  return Copy;
}

class FCollisionList : public FCollisionHashBase {
public:
  ~FCollisionList() override {
    for (INT i = 0; i < Actors.Num(); i++)
      Actors(i)->ClearOctreeData();
  }

  void Tick() override {}

  void AddActor(AActor* Actor) override {
    if (!Actor || (Actor->ActorFlags & AActor::bDestroyed) || !IsNumber(Actor->Location))
      return;
    // A second add replaces the first. Two entries for one actor would make a query report it
    // twice.
    if (Actor->IsInOctree())
      RemoveActor(Actor);
    Actors.AddItem(Actor);
    // One entry marks the actor as held by the hash.
    Actor->OctreeNodes.AddItem(0);
  }

  void RemoveActor(AActor* Actor) override {
    if (!Actor)
      return;
    Actors.RemoveItem(Actor);
    Actor->OctreeNodes.Empty();
  }

  FCheckResult* ActorLineCheck(FMemStack& Mem, const FVector& End, const FVector& Start, const FVector& Extent,
                               DWORD TraceFlags, DWORD ExtraNodeFlags, AActor* SourceActor) override {
    FCheckResult* Results = nullptr;
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Actor = Actors(i);
      if (SourceActor && SourceActor->IsOwnedBy(Actor))
        continue;
      if (!Actor->ShouldTrace(SourceActor, TraceFlags))
        continue;
      FCheckResult Hit(0.f);
      if (LineCheck(Hit, Actor, End, Start, Extent, ExtraNodeFlags, TraceFlags))
        continue;
      Results = Push(Mem, Hit, Results);
    }
    if (Results && (TraceFlags & TB_NearestOnly)) {
      // Hits found at 0.7, 0.2 and 0.5 are linked as 0.5, 0.2, 0.7, and the walk keeps 0.2. The
      // strict comparison keeps the first record of equal times, which belongs to the actor later
      // in the array.
      FCheckResult* Nearest = Results;
      for (FCheckResult* R = Results->GetNext(); R; R = R->GetNext())
        if (R->Time < Nearest->Time)
          Nearest = R;
      Nearest->Next = nullptr;
      Results = Nearest;
    }
    return Results;
  }

  FCheckResult* ActorPointCheck(FMemStack& Mem, const FVector& Location, const FVector& Extent, DWORD TraceFlags,
                                DWORD ExtraNodeFlags, UBOOL bSingleResult) override {
    FCheckResult* Results = nullptr;
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Actor = Actors(i);
      if (!Actor->ShouldTrace(nullptr, TraceFlags))
        continue;
      FCheckResult Hit(1.f);
      if (PointCheck(Hit, Actor, Location, Extent))
        continue;
      Results = Push(Mem, Hit, Results);
      if (bSingleResult)
        break;
    }
    return Results;
  }

  FCheckResult* ActorRadiusCheck(FMemStack& Mem, const FVector& Location, FLOAT Radius,
                                 DWORD ExtraNodeFlags) override {
    FCheckResult* Results = nullptr;
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Actor = Actors(i);
      FVector Center, Half;
      CollisionBox(Actor).GetCenterAndExtents(Center, Half);
      // Only the centre of the actor's box counts, and strictly: with Radius 100 a centre 99 away
      // is reported and one exactly 100 away is not, even when the box itself reaches inside.
      if (FDistSquared(Location, Center) < Radius * Radius) {
        FCheckResult Hit;
        Hit.Actor = Actor;
        Results = Push(Mem, Hit, Results);
      }
    }
    return Results;
  }

  FCheckResult* ActorEncroachmentCheck(FMemStack& Mem, AActor* Actor, const FVector& Location,
                                       const FRotator& Rotation, DWORD TraceFlags, DWORD ExtraNodeFlags) override {
    if (!Actor)
      return nullptr;
    const FVector SavedLocation = Actor->Location;
    const FRotator SavedRotation = Actor->Rotation;
    // The actor is put at the proposed place so that the overlap tests see it there. Any exit
    // added to the loop must still pass the restore below, or the actor stays moved.
    Actor->Location = Location;
    Actor->Rotation = Rotation;
    FCheckResult* Results = nullptr;
    const UBOOL bEncroacher = Actor->IsEncroacher();
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Other = Actors(i);
      if (Other == Actor || Other->IsJoinedTo(Actor) || !Other->ShouldTrace(Actor, TraceFlags))
        continue;
      if (bEncroacher && (Other->ActorFlags & AActor::bLevelGeometry))
        continue;
      FCheckResult Hit(1.f);
      if (Actor->IsOverlapping(Other, &Hit)) {
        Hit.Actor = Other;
        Hit.Primitive = nullptr;
        Results = Push(Mem, Hit, Results);
      }
    }
    Actor->Location = SavedLocation;
    Actor->Rotation = SavedRotation;
    return Results;
  }

  FCheckResult* ActorOverlapCheck(FMemStack& Mem, AActor* Actor, const FBox& Box,
                                  UBOOL bRigidBlockingOnly) override {
    FCheckResult* Results = nullptr;
    if (!Box.IsValid)
      return nullptr;
    for (INT i = 0; i < Actors.Num(); i++) {
      AActor* Other = Actors(i);
      if (Other == Actor)
        continue;
      const FBox OtherBox = CollisionBox(Other);
      FCheckResult Hit;
      // The box test takes a centre and half-sizes: a Box from 0 to 10 on an axis is passed as
      // centre 5 and half-size 5. A zero return means the boxes overlap.
      if (!BoxPointCheck(Hit, OtherBox, (Box.Min + Box.Max) * 0.5f, (Box.Max - Box.Min) * 0.5f)) {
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
  TArray<AActor*> Actors;

  static UBOOL IsBoxShaped(AActor* Actor) { return Actor->IsVolumeBrush(); }

  static FBox CollisionBox(AActor* Actor) {
    // A volume brush must have its Brush set, since this and the two checks below use it without a
    // test.
    if (IsBoxShaped(Actor))
      return Actor->Brush->GetCollisionBoundingBox(Actor);
    // CollisionHeight is measured from the centre, so it acts as a half-height. A radius of 34 and
    // a height of 78 give a box reaching 35 sideways and 79 up and down from Location.
    const FVector E(Actor->CollisionRadius + 1.f, Actor->CollisionRadius + 1.f, Actor->CollisionHeight + 1.f);
    return FBox(Actor->Location - E, Actor->Location + E);
  }

  static UBOOL LineCheck(FCheckResult& Hit, AActor* Actor, const FVector& End, const FVector& Start,
                         const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
    if (IsBoxShaped(Actor))
      return Actor->Brush->LineCheck(Hit, Actor, End, Start, Extent, ExtraNodeFlags, TraceFlags);
    return CylinderLineCheck(Hit, Actor, End, Start, Extent);
  }

  static UBOOL PointCheck(FCheckResult& Hit, AActor* Actor, const FVector& Location, const FVector& Extent) {
    if (IsBoxShaped(Actor))
      return Actor->Brush->PointCheck(Hit, Actor, Location, Extent, 0);
    return CylinderPointCheck(Hit, Actor, Location, Extent);
  }
};

}  // namespace

FCollisionHashBase* GNewCollisionHash() { return new FCollisionList; }
