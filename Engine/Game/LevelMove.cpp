// Moving actors in the level: the swept move with its encroacher pushes,
// carried attachments, bumps and touches; the teleport to a free spot; the
// encroachment test; the free-spot search; dropping an actor to the floor.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"

// Moves actors through the level and keeps the collision hash, touches, bases and attachments in
// step with the new place. MoveActor sweeps the actor's box along the move, stops short of the
// first blocker, carries attachments by calling itself, and then raises bumps and touches.
// Encroachers are not swept: CheckEncroachment pushes others out of their way or lets script
// refuse the move. FarMoveActor has no sweep; it asks FindSpot for a place that fits and then
// tests encroachment, while ToFloor traces down and hands the landing place to FarMoveActor. A
// colliding actor leaves the hash before its place changes for good and returns afterwards.
BEGIN_SCRIPT_EVENT(AActor, EncroachingOn, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AActor, EncroachingOn)
BEGIN_SCRIPT_EVENT(AController, NotifyBump, 0)
  SCRIPT_PARM(Other, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(AController, NotifyBump)

UBOOL AActor::eventEncroachingOn(AActor* Other) {
  AActor_eventEncroachingOn_Parms Parms{Other, 0};
  if (IsProbing(ENGINE_EncroachingOn))
    RaiseScriptEvent(this, ENGINE_EncroachingOn, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL AController::eventNotifyBump(AActor* Other) {
  AController_eventNotifyBump_Parms Parms{Other, 0};
  if (IsProbing(ENGINE_NotifyBump))
    RaiseScriptEvent(this, ENGINE_NotifyBump, &Parms);
  return Parms.ReturnValue != 0;
}

void AActor::NotifyBump(AActor* Other) { eventBump(Other); }

void APawn::NotifyBump(AActor* Other) {
  // The controller is asked first. When its event returns true the bump counts as dealt with, and
  // the pawn's own Bump event is not raised.
  if (Controller && Controller->eventNotifyBump(Other))
    return;
  eventBump(Other);
}

namespace {

// The sweep reaches this far beyond the move, and a blocked actor stops this
// far short of the hit.
constexpr FLOAT MoveSkin = 2.f;
// An encroacher frees a pawn by up to this many steps of this length.
constexpr INT MaxPushSteps = 10;
constexpr FLOAT PushStep = 10.f;
// A rotating encroacher pushes by this much of the pawn's carried offset.
constexpr FLOAT RotationPushScale = 1.5f;
// Free-spot corners lie this far out along the extent.
constexpr FLOAT CornerScale = 0.55f;
// How far below an actor ToFloor looks.
constexpr FLOAT FloorSearchDepth = 524288.f;

UBOOL CollidesWithWorld(const AActor* A) { return (A->ActorFlags2 & AActor::bCollidesWithWorld) != 0; }
UBOOL BlocksAnything(const AActor* A) {
  return (A->ActorFlags2 & (AActor::bBlocksActors | AActor::bBlocksPlayers)) != 0;
}
UBOOL IsMovable(const AActor* A) {
  return !(A->ActorFlags & AActor::bNotMovable) && (A->ActorFlags2 & AActor::bMoveAllowed);
}

FVector CylinderExtent(const AActor* A) { return FVector(A->CollisionRadius, A->CollisionRadius, A->CollisionHeight); }

// The matrix getters may reuse a stored result while these bits are set, so the bits have to go
// whenever Location or Rotation is written directly.
void ClearTransformCache(AActor* A) { A->RuntimeFlags &= ~(AActor::bLocalToWorldValid | AActor::bWorldToLocalValid); }

// Whether a box of half-size Extent at Location overlaps Owner's primitive
// (its cylinder without one).
UBOOL PrimitiveOverlaps(AActor* Owner, const FVector& Location, const FVector& Extent) {
  FCheckResult Test(1.f);
  UPrimitive* Primitive = Owner->GetPrimitive();
  if (!Primitive)
    return CylinderPointCheck(Test, Owner, Location, Extent) == 0;
  return Primitive->PointCheck(Test, Owner, Location, Extent, 0) == 0;
}

// Whether Mover overlaps Other at their present places: Other's brush decides
// when it is a volume, else Mover's primitive.
UBOOL MoverOverlaps(AActor* Mover, AActor* Other) {
  if (Other->IsVolumeBrush())
    return PrimitiveOverlaps(Other, Mover->Location, CylinderExtent(Mover));
  return PrimitiveOverlaps(Mover, Other->Location, CylinderExtent(Other));
}

// A mark on a memory stack released on every way out of the scope.
class FScopedMark {
public:
  explicit FScopedMark(FMemStack& Mem) : Mark(Mem) {}
  ~FScopedMark() { Mark.Pop(); }

private:
  FMemMark Mark;
};

// Keeps the collision hash in step while the actor's place changes.
class FHashOut {
public:
  FHashOut(ULevel* InLevel, AActor* InActor)
      : Hash(InActor->CollidesWithActors() ? InLevel->CollisionHash : nullptr), Actor(InActor) {
    if (Hash)
      Hash->RemoveActor(Actor);
  }
  // Files the actor under the place it has now. Clearing Hash makes a second call do nothing, so
  // the destructor can cover the early returns without adding the actor twice.
  void PutBack() {
    if (Hash)
      Hash->AddActor(Actor);
    Hash = nullptr;
  }
  ~FHashOut() { PutBack(); }

private:
  FCollisionHashBase* Hash;
  AActor* Actor;
};

// The rotation a matrix's rows stand for.
FRotator MatrixRotation(const FMatrix& M) {
  return FCoords(FVector(0.f, 0.f, 0.f), FVector(M.M[0][0], M.M[0][1], M.M[0][2]),
                 FVector(M.M[1][0], M.M[1][1], M.M[1][2]), FVector(M.M[2][0], M.M[2][1], M.M[2][2]))
      .OrthoRotation();
}

// An angle difference on 16-bit angles with the two lowest bits cleared.
INT CoarseAngleDelta(INT New, INT Old) { return (INT)(((DWORD)New & 0xFFFC) - ((DWORD)Old & 0xFFFC)); }

// Ends the touches that no longer overlap; the list shrinks as it goes.
void EndLostTouches(AActor* Actor) {
  for (INT i = 0; i < Actor->TouchList.Num();) {
    AActor* Other = Actor->TouchList(i);
    if (Other && Actor->IsOverlapping(Other)) {
      i++;
      continue;
    }
    Actor->EndTouch(Other, 0);
    // When EndTouch takes Other out, the next entry slides into index i and must be looked at.
    // When the entry is still there the index has to step on, or the loop would not end.
    if (i < Actor->TouchList.Num() && Actor->TouchList(i) == Other)
      i++;
  }
}

}  // namespace

// MoveActor.

UBOOL ULevel::MoveActor(AActor* Actor, const FVector& Delta, const FRotator& NewRotation, FCheckResult& Hit,
                        UBOOL bTest, UBOOL bIgnorePawns, UBOOL bIgnoreBases, UBOOL bNoFail) {
  // A bTest call still changes Location and Rotation. What it leaves out is the encroachment test,
  // the carrying of attachments, the relative offsets, the bumps and touches, and the render data.
  // The result is 0 for an actor that cannot move, a refused move, or one stopped at its very
  // start.
  if (!Actor || !IsMovable(Actor))
    return 0;

  // An attachment that follows the actor's rotation.
  UBOOL bRotatingAttachment = 0;
  for (INT i = 0; i < Actor->AttachedActors.Num() && !bRotatingAttachment; i++)
    if (Actor->AttachedActors(i) && Actor->AttachedActors(i)->AttachBoneName == NAME_None)
      bRotatingAttachment = 1;

  if (Delta.IsZero()) {
    if (NewRotation == Actor->Rotation)
      return 1;
    UPrimitive* Primitive = Actor->GetPrimitive();
    // A cylinder covers the same space whichever way the actor faces, so nothing new can be hit.
    // An attachment that has to swing round with the actor still forces the full path.
    if (!bRotatingAttachment && (!Primitive || Primitive->UseCylinderCollision(Actor))) {
      Actor->Rotation = NewRotation;
      if (!bTest) {
        Actor->UpdateRelativeRotation();
        Actor->ClearRenderData();
      }
      return 1;
    }
  }

  const UBOOL bCollides = Actor->CollidesWithActors() || CollidesWithWorld(Actor);
  if (!bCollides && !bRotatingAttachment) {
    Actor->Location += Delta;
    if (!bTest)
      Actor->ClearRenderData();
    if (NewRotation != Actor->Rotation) {
      Actor->Rotation = NewRotation;
      if (!bTest)
        Actor->UpdateRelativeRotation();
    }
    return 1;
  }

  FScopedMark Mark(GMem);
  Hit = FCheckResult(1.f);
  FLOAT DeltaSize = Delta.Size();
  FVector Dir = Delta;
  // A nearly zero move has no usable direction. Setting DeltaSize to 0 switches the sweep off, so
  // Hit.Time stays 1 and the division by DeltaSize further down is not reached.
  if (Delta.IsNearlyZero())
    DeltaSize = 0.f;
  else
    Dir = Delta / DeltaSize;
  const FVector TestDelta = Delta + Dir * MoveSkin;

  FCheckResult* Swept = nullptr;
  UBOOL bSwept = 0;
  if (bCollides && !(Actor->ActorFlags3 & (AActor::bVolumeExempt | AActor::bTraceFlagged)) &&
      !Actor->IsEncroacher() && DeltaSize != 0.f) {
    DWORD TraceFlags = 0;
    if (Actor->CollidesWithActors())
      TraceFlags |= (bIgnorePawns ? 0u : (DWORD)TB_Pawns) | TB_Volumes | TB_OtherActors;
    if (CollidesWithWorld(Actor))
      TraceFlags |= TB_WorldGeometry;
    Swept = MultiLineCheck(GMem, Actor->Location + TestDelta, Actor->Location, CylinderExtent(Actor),
                           CollidesWithWorld(Actor) ? GetLevelInfo() : nullptr, TraceFlags, Actor);
    bSwept = 1;
    if (CollidesWithWorld(Actor) || BlocksAnything(Actor)) {
      for (FCheckResult* Test = Swept; Test; Test = Test->GetNext()) {
        // Whatever rides on the actor must not hold back its own carrier. The actor's bases are
        // passed over only on request, as the calls for carried attachments do.
        if ((bIgnoreBases && Actor->IsBasedOn(Test->Actor)) || (Test->Actor && Test->Actor->IsBasedOn(Actor)))
          continue;
        if (Actor->IsBlockedBy(Test->Actor)) {
          Hit = *Test;
          // The list lives on GMem and is released when Mark goes out of scope, so the copy handed
          // to the caller must not point into it.
          Hit.Next = nullptr;
          break;
        }
      }
    }
  }

  FVector Move = Delta;
  if (Hit.Time < 1.f && !bNoFail) {
    // Example for a move of 100 units, tested over 102: a hit at time 0.5 lies 51 units along.
    // Move becomes 51 - 2 = 49 units, and Hit.Time is restated as 49 / 100 = 0.49 of the wanted
    // move.
    const FLOAT Distance = Hit.Time * (DeltaSize + MoveSkin);
    if (Distance <= MoveSkin) {
      // The blocker is already within the skin, so there is no room to advance. Without a turn the
      // call ends here, before any bump is raised; a wanted turn still goes ahead in place.
      Move = FVector(0.f, 0.f, 0.f);
      Hit.Time = 0.f;
      if (NewRotation == Actor->Rotation)
        return 0;
    } else {
      Move = TestDelta * Hit.Time - Dir * MoveSkin;
      Hit.Time = (Distance - MoveSkin) / DeltaSize;
    }
  }

  if (!bTest && !bNoFail && Actor->IsEncroacher() &&
      CheckEncroachment(Actor, Actor->Location + Move, NewRotation, !bSwept))
    return 0;

  // The actor has to leave the hash while Location is still the old one. It stays out while its
  // attachments move, so their sweeps do not find it there.
  FHashOut HashOut(this, Actor);
  Actor->Location += Move;
  const FRotator OldRotation = Actor->Rotation;
  Actor->Rotation = NewRotation;
  const UBOOL bRotated = NewRotation != OldRotation;

  if (!bTest && Actor->AttachedActors.Num() > 0) {
    FRotator RotDelta(0, 0, 0);
    if (bRotated)
      RotDelta = FRotator(CoarseAngleDelta(NewRotation.Pitch, OldRotation.Pitch),
                          CoarseAngleDelta(NewRotation.Yaw, OldRotation.Yaw),
                          CoarseAngleDelta(NewRotation.Roll, OldRotation.Roll));
    const FMatrix BaseMatrix = FRotationMatrix(NewRotation) * FTranslationMatrix(Actor->Location);
    const FCoords OldAxes = GMath.UnitCoords / OldRotation;
    const FCoords NewAxes = GMath.UnitCoords / NewRotation;
    for (INT i = 0; i < Actor->AttachedActors.Num(); i++) {
      AActor* Attached = Actor->AttachedActors(i);
      if (!Attached)
        continue;
      const UBOOL bRigid = (Attached->ActorFlags2 & AActor::bRigidAttach) != 0;
      // The physics kit places rigid attachments of a simulated body.
      if (Actor->PhysicsMode == PHYS_Kinetic && bRigid && !Attached->CollidesWithActors())
        continue;
      FCheckResult AttachedHit(1.f);
      if (bRigid && !BlocksAnything(Attached)) {
        const FMatrix Pose = *Attached->GetHardRelMatrix() * BaseMatrix;
        const FVector PoseOrigin(Pose.M[3][0], Pose.M[3][1], Pose.M[3][2]);
        MoveActor(Attached, PoseOrigin - Attached->Location, MatrixRotation(Pose), AttachedHit, 0, 0, 1, 0);
      } else if (Attached->AttachBoneName == NAME_None) {
        FRotator AttachedRotation = Attached->Rotation + RotDelta;
        FVector ArcOffset(0.f, 0.f, 0.f);
        if (bRotated) {
          APawn* Pawn = Attached->GetAPawn();
          if (Pawn && Pawn->Controller) {
            // The pawn data has no rolls-with-base flag: a carried pawn keeps
            // its roll, and its controller keeps its own.
            const INT ControllerRoll = Pawn->Controller->Rotation.Roll;
            Pawn->Controller->Rotation += RotDelta;
            AttachedRotation.Roll = Attached->Rotation.Roll;
            Pawn->Controller->Rotation.Roll = ControllerRoll;
          }
          const FVector& Rel = Attached->RelativeLocation;
          // Example: a base turning from yaw 0 to a quarter turn, with Rel (100, 0, 0), takes the
          // offset to (0, 100, 0). ArcOffset is the difference, (-100, 100, 0), and is added to
          // the base's own Move.
          ArcOffset = NewAxes.XAxis * (OldAxes.XAxis | Rel) + NewAxes.YAxis * (OldAxes.YAxis | Rel) +
                      NewAxes.ZAxis * (OldAxes.ZAxis | Rel) - Rel;
        }
        MoveActor(Attached, Move + ArcOffset, AttachedRotation, AttachedHit, 0, 0, 1, 0);
      }

      // An attachment held up by a wall can end up inside the actor that has moved on. Script then
      // decides, and a true result refuses the whole move.
      if (!bNoFail && Attached->IsBlockedBy(Actor) && MoverOverlaps(Actor, Attached) &&
          Actor->eventEncroachingOn(Attached)) {
        // Refused: everything goes back where it was.
        Actor->Location -= Move;
        Actor->Rotation = OldRotation;
        HashOut.PutBack();
        for (INT j = 0; j < Actor->AttachedActors.Num(); j++) {
          AActor* Back = Actor->AttachedActors(j);
          if (!Back)
            continue;
          FCheckResult BackHit(1.f);
          MoveActor(Back, -Move, Back->Rotation, BackHit, 0, 0, 1, 0);
        }
        return 0;
      }
    }
  }

  if (!bTest && !(Actor->ActorFlags & AActor::bKeepsRelativeOffsetOnRebase)) {
    // RelativeLocation is the plain world offset, not turned into the base's axes. The carrying
    // code above counts on that when it takes Rel from the old axes to the new ones.
    if (Actor->Base && Actor->AttachBoneName == NAME_None)
      Actor->RelativeLocation = Actor->Location - Actor->Base->Location;
    if (bRotated)
      Actor->UpdateRelativeRotation();
  }
  // The actor must be in the hash again before the bumps and touches below run script, which may
  // move things or trace against it.
  HashOut.PutBack();
  // A collision model without a body follows the actor.
  KMoveBodilessModel(Actor);

  if (!bTest) {
    AActor* HitActor = Hit.Actor;
    if (HitActor && !(HitActor->ActorFlags & AActor::bLevelGeometry) && !Actor->IsBasedOn(HitActor)) {
      HitActor->NotifyBump(Actor);
      Actor->NotifyBump(HitActor);
    }
    const UBOOL bBlocksBoth = (Actor->ActorFlags2 & (AActor::bBlocksActors | AActor::bBlocksPlayers)) ==
                              (AActor::bBlocksActors | AActor::bBlocksPlayers);
    if (bSwept || !bBlocksBoth) {
      for (FCheckResult* Test = Swept; Test; Test = Test->GetNext()) {
        AActor* Other = Test->Actor;
        // Only what was met before the stop is touched. With Hit.Time at 0.49 an actor met at 0.3
        // counts, and one at 0.6, behind the blocker, does not. Without a blocker Hit.Time is 1.
        if (Test->Time >= Hit.Time || !Other || Other == Actor)
          continue;
        if ((bIgnoreBases && Actor->IsJoinedTo(Other)) || Actor->IsBlockedBy(Other))
          continue;
        Actor->BeginTouch(Other);
      }
    }
    // This tests the final place and runs after the new touches, so something passed right through
    // in one move gets both its BeginTouch and its EndTouch.
    EndLostTouches(Actor);
  }

  Actor->SetZone(bTest, 0);
  if (!bTest)
    Actor->ClearRenderData();
  return Hit.Time > 0.f;
}

// FarMoveActor.

UBOOL ULevel::FarMoveActor(AActor* Actor, const FVector& DestLocation, UBOOL bTest, UBOOL bNoCheck,
                           UBOOL bAttachedMove) {
  if (!Actor || !IsMovable(Actor))
    return 0;
  if (bTest && Actor->Location == DestLocation)
    return 1;

  FHashOut HashOut(this, Actor);
  const FVector OldLocation = Actor->Location;
  FVector NewLocation = DestLocation;
  UBOOL bSuccess = 1;
  if (!bNoCheck) {
    ALevelInfo* Info = GetLevelInfo();
    const UBOOL bClient = Info && Info->NetworkMode == NM_Client;
    if (CollidesWithWorld(Actor) || ((Actor->ActorFlags2 & AActor::bFitWhenPlaced) && !bClient))
      bSuccess = FindSpot(CylinderExtent(Actor), NewLocation);
  }
  if (bSuccess && !bTest && !bNoCheck)
    bSuccess = !CheckEncroachment(Actor, NewLocation, Actor->Rotation, 1);
  // Script moved the actor while its encroachments were raised: that stands.
  if (Actor->Location != OldLocation && !bTest)
    return bSuccess;

  if (bSuccess) {
    if (!bTest) {
      Actor->ActorFlags3 |= AActor::bTeleported;
      // A teleport breaks the link to the actor's own base, but an attachment sent along with its
      // base has to keep that link.
      if (!bAttachedMove)
        Actor->SetBase(nullptr, FVector(0.f, 0.f, 1.f), 1);
      for (INT i = 0; i < Actor->AttachedActors.Num(); i++) {
        AActor* Attached = Actor->AttachedActors(i);
        if (Attached && Attached->AttachBoneName == NAME_None)
          FarMoveActor(Attached, NewLocation + (Attached->Location - OldLocation), 0, bNoCheck, 1);
      }
    }
    if (Actor->CollidesWithActors() && CollisionHash && Actor->IsInOctree())
      CollisionHash->RemoveActor(Actor);
    // A bTest call places the actor as well, so a caller that only wants an answer has to put it
    // back itself.
    Actor->Location = NewLocation;
  }
  HashOut.PutBack();

  if (bSuccess)
    Actor->SetZone(bTest, 0);
  if (!bTest)
    Actor->ClearRenderData();
  return bSuccess;
}

// CheckEncroachment.

UBOOL ULevel::CheckEncroachment(AActor* Actor, const FVector& TestLocation, const FRotator& TestRotation,
                                UBOOL bTouchNotify, AActor** EncroachedActor) {
  const UBOOL bEncroacher = Actor->IsEncroacher();
  if (!Actor->CollidesWithActors() && !BlocksAnything(Actor) && !bEncroacher)
    return 0;

  const FVector OldLocation = Actor->Location;
  const FRotator OldRotation = Actor->Rotation;
  // Places the actor at the test pose or back at its own.
  auto PlaceAtTest = [&](UBOOL bAtTest) {
    Actor->Location = bAtTest ? TestLocation : OldLocation;
    Actor->Rotation = bAtTest ? TestRotation : OldRotation;
    ClearTransformCache(Actor);
  };

  FMatrix WorldToLocal = FMatrix::Identity, TestLocalToWorld = FMatrix::Identity;
  if (bEncroacher) {
    // WorldToLocal is read at the old pose and LocalToWorld at the test pose. Applied one after
    // the other they tell where a point fixed to the actor ends up. The stored matrices are
    // dropped before each reading.
    ClearTransformCache(Actor);
    WorldToLocal = Actor->WorldToLocal();
    PlaceAtTest(1);
    TestLocalToWorld = Actor->LocalToWorld();
    PlaceAtTest(0);
  }

  FScopedMark Mark(GMem);
  FCheckResult* Hits =
      CollisionHash ? CollisionHash->ActorEncroachmentCheck(GMem, Actor, TestLocation, TestRotation, 0x9F, 0)
                    : nullptr;
  ALevelInfo* Info = GetLevelInfo();
  auto Considered = [&](AActor* Other) {
    return Other && Other != Actor && Other != (AActor*)Info && !Actor->IsJoinedTo(Other);
  };

  for (FCheckResult* Test = Hits; Test; Test = Test->GetNext()) {
    AActor* Other = Test->Actor;
    if (!Considered(Other) || !Actor->IsBlockedBy(Other))
      continue;
    UBOOL bStillEncroached = 1;
    if (bEncroacher && !Other->IsEncroacher()) {
      const FVector Start = Other->Location;
      FVector Push = TestLocation - OldLocation;
      const UBOOL bRotates = TestRotation != OldRotation;
      if (bRotates) {
        const FVector Carried = TestLocalToWorld.TransformFVector(WorldToLocal.TransformFVector(Start));
        // A turn in place that would carry Other 10 units pushes it 15.
        Push += (Carried - Start) * RotationPushScale;
      }
      Other->moveSmooth(Push);
      const FVector Away = (Start - OldLocation + (TestRotation - OldRotation).Vector()).SafeNormal();
      auto OverlapsAtTest = [&]() {
        PlaceAtTest(1);
        const UBOOL bOverlaps = MoverOverlaps(Actor, Other);
        PlaceAtTest(0);
        return bOverlaps;
      };
      // The overlap is tested before each step, so an actor freed by the first push takes none.
      // Each moveSmooth runs with the encroacher back at its old pose, and ten steps add up to 100
      // units at most.
      for (INT Step = 0; Step < MaxPushSteps && OverlapsAtTest(); Step++)
        Other->moveSmooth(Away * PushStep);
      if (!OverlapsAtTest()) {
        // Slide back against the encroacher standing at its test pose.
        const UBOOL bInHash = CollisionHash && Actor->IsInOctree();
        // The sweep of Other finds the encroacher through the hash, so the entry has to stand at
        // the test pose for it. Each change of place is preceded by a removal and followed by an
        // add. An actor its caller already took out stays out.
        if (bInHash)
          CollisionHash->RemoveActor(Actor);
        PlaceAtTest(1);
        if (bInHash)
          CollisionHash->AddActor(Actor);
        FCheckResult BackHit(1.f);
        MoveActor(Other, -Push, Other->Rotation, BackHit);
        if (bInHash)
          CollisionHash->RemoveActor(Actor);
        PlaceAtTest(0);
        if (bInHash)
          CollisionHash->AddActor(Actor);
        bStillEncroached = 0;
      }
    }
    // Script is asked when Other could not be freed, or was not pushed because the actor is no
    // encroacher or Other is one too. The first true result ends the call with the later hits
    // unvisited.
    if (bStillEncroached && Actor->eventEncroachingOn(Other)) {
      if (EncroachedActor)
        *EncroachedActor = Other;
      return 1;
    }
    Actor->eventRanInto(Other);
  }

  // This second round starts only when nobody has refused, so a refused move raises neither
  // EncroachedBy nor new touches.
  if (bTouchNotify)
    EndLostTouches(Actor);
  for (FCheckResult* Test = Hits; Test; Test = Test->GetNext()) {
    AActor* Other = Test->Actor;
    if (!Considered(Other))
      continue;
    if (Actor->IsBlockedBy(Other))
      Other->eventEncroachedBy(Actor);
    else if (bTouchNotify)
      Actor->BeginTouch(Other);
  }
  return 0;
}

// Free spots.

UBOOL ULevel::FindSpot(const FVector& Extent, FVector& Location) {
  FCheckResult Hit(1.f);
  ALevelInfo* Info = GetLevelInfo();
  if (!EncroachingWorldGeometry(Hit, Location, Extent, 0, Info))
    return 1;
  if (Extent.IsZero())
    return 0;

  const FVector Start = Location;
  INT bSliceObstructed = 0;
  if (CheckSlice(Location, Extent, bSliceObstructed))
    return 1;
  // A clear slice means that the trouble lies above or below, which CheckSlice has already tried
  // to solve. The corners are worth a look only when the middle itself is blocked.
  if (!bSliceObstructed)
    return 0;

  Location = Start;
  const FVector SliceExtent(0.5f * Extent.X, 0.5f * Extent.Y, 1.f);
  FVector Found(0.f, 0.f, 0.f);
  INT NumFound = 0;
  for (INT i = -1; i <= 1 && NumFound < 2; i += 2) {
    for (INT j = -1; j <= 1 && NumFound < 2; j += 2) {
      // With an extent of 40 the corner slices sit 22 units out and are 20 in half-width, so each
      // covers 2 to 42 units from the centre on its side.
      const FVector Offset(CornerScale * Extent.X * i, CornerScale * Extent.Y * j, 0.f);
      FCheckResult SliceHit(1.f);
      if (!EncroachingWorldGeometry(SliceHit, Start + Offset, SliceExtent, 0, Info)) {
        // Two free corners add up: (-22, -22) and (-22, 22) give (-44, 0), a step straight to the
        // side. Opposite corners cancel out and then fail the fit below, because Start did not
        // fit.
        Location += Offset;
        Found = Offset;
        NumFound++;
      }
    }
  }
  if (NumFound == 0)
    return 0;
  if (NumFound == 1)
    Location = Start + Found * 2.f;

  FCheckResult LineHit(1.f);
  // The line from Start must be clear, or the spot could lie on the far side of a wall.
  if (!SingleLineCheck(LineHit, nullptr, Location, Start, TB_WorldGeometry))
    return 0;
  if (EncroachingWorldGeometry(Hit, Location, Extent, 0, Info))
    return 0;
  FCheckResult SweepHit(1.f);
  // Sweeps the whole box from the spot back to Start and a fifth of the way beyond, to end as near
  // the wanted place as the world allows. If nothing is met the spot stays as it is.
  if (!SingleLineCheck(SweepHit, nullptr, Start + (Start - Location) * 0.2f, Location, TB_WorldGeometry, Extent))
    Location = SweepHit.Location;
  return 1;
}

UBOOL ULevel::CheckSlice(FVector& Location, const FVector& Extent, INT& bSliceObstructed) {
  bSliceObstructed = 0;
  ALevelInfo* Info = GetLevelInfo();
  const FVector SliceExtent(Extent.X, Extent.Y, 1.f);
  const FVector Up(0.f, 0.f, Extent.Z);
  FCheckResult Hit(1.f);
  if (EncroachingWorldGeometry(Hit, Location, SliceExtent, 0, Info)) {
    bSliceObstructed = 1;
    return 0;
  }
  auto Fits = [&]() {
    FCheckResult FitHit(1.f);
    return !EncroachingWorldGeometry(FitHit, Location, Extent, 0, Info);
  };
  auto PushAlongNormal = [&](const FVector& Normal) {
    Location += FVector(Normal.X, Normal.Y, 0.f) * Extent.X;
    return Fits();
  };

  FCheckResult Down(1.f);
  const UBOOL bHit = !SingleLineCheck(Down, nullptr, Location - Up * 2.f, Location, TB_WorldGeometry, SliceExtent);
  if (bHit && Down.Time <= 0.5f) {
    // With Extent.Z at 40 the trace runs 80 units down. A hit at 0.25 means a drop of 20 where 40
    // are needed, so the box rises by the missing 20 and one unit more.
    Location += Up * (2.f * (0.5f - Down.Time)) + FVector(0.f, 0.f, 1.f);
    if (Fits())
      return 1;
    return PushAlongNormal(Down.Normal);
  }
  // There is room below, so the box is lowered away from what is above. With Extent.Z at 40, a hit
  // at 0.75 is a drop of 60: the box goes down 20 and up 1. With no floor in reach it goes down by
  // its half-height.
  if (bHit)
    Location -= Up * (2.f * Down.Time - 1.f) - FVector(0.f, 0.f, 1.f);
  else
    Location -= Up;
  if (!Fits())
    return PushAlongNormal(bHit ? Down.Normal : FVector(0.f, 0.f, 0.f));
  FCheckResult Rise(1.f);
  // The box now fits, so it rises by up to its half-height until it meets something. If it meets
  // nothing it stays at the lowered place.
  if (!SingleLineCheck(Rise, nullptr, Location + Up, Location, TB_WorldGeometry, Extent))
    Location = Rise.Location;
  return 1;
}

// ToFloor.

UBOOL ULevel::ToFloor(AActor* InActor, UBOOL bAlign, AActor* IgnoreActor) {
  if (!InActor)
    return 0;
  FVector Extent = CylinderExtent(InActor);
  // Without a cylinder the trace would be that of a point and bring the actor's origin down to the
  // floor, so the bounds of the mesh stand in.
  if (Extent.IsZero() && InActor->DrawType == 8 && InActor->StaticMesh) {
    const FLOAT Radius = InActor->StaticMesh->GetRenderBoundingSphere(InActor).W;
    const FBox Box = InActor->StaticMesh->GetRenderBoundingBox(InActor);
    Extent = FVector(Radius, Radius, 0.5f * (Box.Max.Z - Box.Min.Z));
  }
  FCheckResult Hit(1.f);
  if (SingleLineCheck(Hit, InActor, InActor->Location - FVector(0.f, 0.f, FloorSearchDepth), InActor->Location,
                      TB_WorldGeometry, Extent))
    return 0;
  if (Hit.Actor == (AActor*)GetLevelInfo()) {
    FCheckResult Free(1.f);
    if (!Model || Model->PointCheck(Free, nullptr, Hit.Location, Extent, 0) == 0)
      return 0;
  }
  FarMoveActor(InActor, Hit.Location, 0, 0, 0);
  if (bAlign) {
    InActor->Rotation = Hit.Normal.Rotation();
    // Normal.Rotation() aims the X axis along the normal, so a quarter turn is taken off to make
    // the actor stand on the surface. On a level floor the pitch of 16384 becomes 0.
    InActor->Rotation.Pitch -= 16384;
  }
  return 1;
}
