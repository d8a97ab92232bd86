// Collision, touching and draw settings of actors: the setters that keep the
// level's collision hash in step, the touch relation and the order of its
// events, the overlap and blocking tests, the trace filters of actors and
// volumes, and the natives that script reaches them through.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/World/StaticMesh.h"

namespace {

// Null for an actor outside a level or in a level without a hash, so each use has to be guarded.
FCollisionHashBase* HashOf(const AActor* Actor) { return Actor->XLevel ? Actor->XLevel->CollisionHash : nullptr; }

// Appends B to A's touch list and raises A's Touch; whether B is still in
// the list afterwards (script may have ended the touch).
UBOOL TouchTo(AActor* A, AActor* B) {
  // A touch that is already listed counts as success and raises no second event, so repeated calls
  // do no harm.
  if (A->TouchList.FindItemIndex(B) != INDEX_NONE)
    return 1;
  // The entry is added before the event, so script in Touch already finds B in the list and can
  // end the touch from there.
  A->TouchList.AddItem(B);
  A->eventTouch(B);
  return A->TouchList.FindItemIndex(B) != INDEX_NONE;
}

// Whether Brush (a brush or an encroacher) blocks Mover.
UBOOL BrushBlocks(AActor* Mover, AActor* Brush) {
  // For a player, a brush with either pawn-kind flag is decided wholly in this branch; the
  // ordinary blocking flags are not looked at.
  if (Mover->IsPlayer() && (Brush->ActorFlags2 & (AActor::bBlocksPawnKindOne | AActor::bBlocksPawnKindTwo))) {
    APawn* P = Mover->GetAPawn();
    if (!P)
      return 0;
    // A pawn that the special volume does not let through is blocked whatever its kind.
    if ((Brush->ActorFlags3 & AActor::bBlockPlayersSpecialVolume) && !P->AllowThroughBlockPlayersSpecialVolume(Brush))
      return 1;
    // Kind 1 is stopped by the first flag and kind 2 by the second. A pawn of another kind passes,
    // and so does kind 1 when only the second flag is set.
    return (P->PawnKind == 1 && (Brush->ActorFlags2 & AActor::bBlocksPawnKindOne)) ||
           (P->PawnKind == 2 && (Brush->ActorFlags2 & AActor::bBlocksPawnKindTwo));
  }
  // A moving brush does not block player controllers themselves; their pawns are judged by the
  // tests below.
  if (Brush->IsMovingBrush() && Mover->IsAPlayerController())
    return 0;
  if (!(Mover->ActorFlags2 & AActor::bCollidesWithWorld))
    return 0;
  // Player pawns are stopped by bBlocksPlayers, other movers by bBlocksActors, so a brush can hold
  // back one group and let the other pass.
  return (Brush->ActorFlags2 & (Mover->GetPlayerPawn() ? AActor::bBlocksPlayers : AActor::bBlocksActors)) != 0;
}

// Projectiles are grouped with player pawns: between ordinary actors it is bBlocksPlayers that
// stops them.
UBOOL IsPlayerPawnOrProjectile(AActor* Actor) { return Actor->GetPlayerPawn() || Actor->IsAProjectile(); }

// Either the explicit trace flag, or both blocking flags together; one of the two alone is not
// enough.
UBOOL BlocksEverything(const AActor* Actor) {
  return (Actor->ActorFlags3 & AActor::bTraceBlocking) ||
         ((Actor->ActorFlags2 & AActor::bBlocksActors) && (Actor->ActorFlags2 & AActor::bBlocksPlayers));
}

// The filters that every trace applies first: pawn-only actors take part
// only with pawns.
UBOOL PawnOnlyRefuses(const AActor* Actor, AActor* Source) {
  // A source that affects only pawns is refused outright, even by a pawn. A trace without a source
  // passes both tests.
  if (Source && (Source->ActorFlags & AActor::bOnlyAffectPawns))
    return 1;
  return (Actor->ActorFlags & AActor::bOnlyAffectPawns) && Source && !Source->IsAPawn();
}

// Whether the volume is a physics volume that holds water.
UBOOL IsWaterVolume(AVolume* Volume) {
  APhysicsVolume* Physics = Cast<APhysicsVolume>(Volume);
  return Physics && (Physics->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume);
}

}  // namespace

// Script declarations of the natives.
struct AActor_execSetCollision_Parms {
  // These flags are optional; execSetCollision fills in the actor's current setting for each one
  // left out.
  DWORD bNewCollideActors;
  DWORD bNewBlockActors;
  DWORD bNewBlockPlayers;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetCollision, 262, 0)
  SCRIPT_BOOL_PARM(bNewCollideActors, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bNewBlockActors, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bNewBlockPlayers, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetCollision, 262)

struct AActor_execOnlyAffectPawns_Parms {
  DWORD B;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, OnlyAffectPawns, -1, 0)
  SCRIPT_BOOL_PARM(B, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, OnlyAffectPawns, -1)

struct AActor_execSetCollisionSize_Parms {
  FLOAT NewRadius;
  FLOAT NewHeight;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetCollisionSize, 283, 0)
  SCRIPT_PARM(NewRadius, 0)
  SCRIPT_PARM(NewHeight, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetCollisionSize, 283)

struct AActor_execSetDrawScale_Parms {
  FLOAT NewScale;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetDrawScale, -1, 0)
  SCRIPT_PARM(NewScale, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetDrawScale, -1)

struct AActor_execSetDrawScale3D_Parms {
  FVector NewScale3D;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetDrawScale3D, -1, 0)
  SCRIPT_PARM(NewScale3D, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetDrawScale3D, -1)

struct AActor_execSetStaticMesh_Parms {
  UStaticMesh* NewStaticMesh;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetStaticMesh, -1, 0)
  SCRIPT_PARM(NewStaticMesh, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetStaticMesh, -1)

struct AActor_execSetDrawType_Parms {
  BYTE NewDrawType;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, SetDrawType, -1, 0)
  SCRIPT_PARM(NewDrawType, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, SetDrawType, -1)

// Setters.

void AActor::SetCollision(UBOOL NewCollideActors, UBOOL NewBlockActors, UBOOL NewBlockPlayers) {
  // Changes the three flags in a fixed order: out of the hash, end touches if collision goes off,
  // set the flags, back into the hash, and look for new touches if collision comes on. If
  // collision was on and stays on, the actor is only taken out and put back, and its touches
  // remain.
  const UBOOL bOldCollide = (ActorFlags2 & bCollidesWithActors) != 0;
  if (bOldCollide && HashOf(this))
    HashOf(this)->RemoveActor(this);

  if (bOldCollide && !NewCollideActors) {
    // Each touched actor ends the touch: its UnTouch first, then ours. An
    // entry that stays (script touched again) is stepped over.
    for (INT i = 0; i < TouchList.Num();) {
      // EndTouch on the other side removes the entry from this list too, so the next one slides
      // into place i and the index stays. A null entry is stepped over by the same test.
      AActor* Other = TouchList(i);
      if (Other)
        Other->EndTouch(this, 0);
      if (i < TouchList.Num() && TouchList(i) == Other)
        i++;
    }
  }

  // Only these three bits are replaced; the rest of ActorFlags2 is kept.
  ActorFlags2 = (ActorFlags2 & ~(bCollidesWithActors | bBlocksActors | bBlocksPlayers)) |
                (NewCollideActors ? bCollidesWithActors : 0) | (NewBlockActors ? bBlocksActors : 0) |
                (NewBlockPlayers ? bBlocksPlayers : 0);

  // The actor goes back in only after the new flags are set, and before the overlap search, which
  // needs it to be in its final state.
  if (NewCollideActors && HashOf(this))
    HashOf(this)->AddActor(this);

  // Only a switch from off to on searches for overlaps. The hits are a linked list in GMem, so the
  // mark may be popped only after the loop has read the last one.
  if (NewCollideActors && !bOldCollide && HashOf(this)) {
    FMemMark Mark(GMem);
    for (FCheckResult* Hit =
             HashOf(this)->ActorEncroachmentCheck(GMem, this, Location, Rotation, TB_AllColliding, 0);
         Hit; Hit = Hit->GetNext()) {
      AActor* Other = Hit->Actor;
      // Joined actors and the LevelInfo are passed over. Actors that block this one are too: a
      // blocking contact is not a touch.
      if (Other && Other != this && !Other->IsJoinedTo(this) && Other != (AActor*)LevelInfo && !IsBlockedBy(Other))
        BeginTouch(Other);
    }
    Mark.Pop();
  }

  RuntimeFlags |= bTransformChanged;

  // Contacts are started only if collision was just turned on and the actor runs kinetic physics.
  // When it is turned off they are dropped in any physics mode, since the mode may have changed in
  // between.
  if (ActorFlags3 & bRigidBodyContacts) {
    if (NewCollideActors && !bOldCollide && (PhysicsMode == PHYS_Kinetic || PhysicsMode == PHYS_KineticRagDoll)) {
      KActorContactGen(this, 1);
    } else if (!NewCollideActors && bOldCollide) {
      KActorContactGen(this, 0);
      KGoodbyeActorAffectedPairs(this);
    }
  }
}

// Runs Change with the actor out of the hash, then puts it back.
#define WITH_HASH_REINSERTED(Change)                                              \
  do {                                                                            \
    const UBOOL bInHash = (ActorFlags2 & bCollidesWithActors) && HashOf(this); \
    if (bInHash)                                                                  \
      HashOf(this)->RemoveActor(this);                                            \
    Change;                                                                       \
    if (bInHash)                                                                  \
      HashOf(this)->AddActor(this);                                               \
    RuntimeFlags |= bTransformChanged;                                            \
  } while (0)

// The actor leaves the hash with its old size and enters with the new one. No overlaps are
// searched for, so the touch list does not change here. The braces make both assignments one macro
// argument; a comma outside parentheses would split it.
void AActor::SetCollisionSize(FLOAT NewRadius, FLOAT NewHeight) {
  WITH_HASH_REINSERTED({
    CollisionRadius = NewRadius;
    CollisionHeight = NewHeight;
  });
}

// ClearRenderData comes after the new scale is stored, so that whatever is built next is built
// from it. The three setters below keep the same order.
void AActor::SetDrawScale(FLOAT NewScale) {
  WITH_HASH_REINSERTED(DrawScale = NewScale);
  ClearRenderData();
}

void AActor::SetDrawScale3D(FVector NewScale3D) {
  WITH_HASH_REINSERTED(DrawScale3D = NewScale3D);
  ClearRenderData();
}

// The mesh is changed with the actor out of the hash, as a size is, because the mesh may decide
// what the actor collides with.
void AActor::SetStaticMesh(UStaticMesh* NewStaticMesh) {
  WITH_HASH_REINSERTED(StaticMesh = NewStaticMesh);
  ClearRenderData();
}

void AActor::SetDrawType(BYTE NewDrawType) {
  WITH_HASH_REINSERTED(DrawType = NewDrawType);
  ClearRenderData();
}

#undef WITH_HASH_REINSERTED

// Does nothing, flag included, for an actor that does not collide with actors, or if the rule is
// already as asked.
void AActor::OnlyAffectPawns(UBOOL bNewOnlyAffectPawns) {
  if (!(ActorFlags2 & bCollidesWithActors))
    return;
  // Negating both sides reduces them to 0 or 1; a masked bit and a caller's nonzero value could
  // otherwise differ while meaning the same.
  if (!bNewOnlyAffectPawns == !(ActorFlags & bOnlyAffectPawns))
    return;
  // Off and on again, so the touches are ended and found again under the new
  // rule.
  const UBOOL bBlockActors = (ActorFlags2 & bBlocksActors) != 0;
  // Both blocking flags are saved because SetCollision overwrites all three settings. The same
  // values are passed in both calls, so they come out unchanged.
  const UBOOL bBlockPlayers = (ActorFlags2 & bBlocksPlayers) != 0;
  SetCollision(0, bBlockActors, bBlockPlayers);
  if (bNewOnlyAffectPawns)
    ActorFlags |= bOnlyAffectPawns;
  else
    ActorFlags &= ~bOnlyAffectPawns;
  SetCollision(1, bBlockActors, bBlockPlayers);
}

// Touching.

// A destroyed actor touches nothing. This actor's Touch runs script that may
// destroy either actor: the other does not list this one yet, so the
// destruction leaves this actor's entry for it behind, and an actor freed
// without a reference scan would stay in the list. The touch then ends here.
void AActor::BeginTouch(AActor* Other) {
  // Either flag counts as gone, so an actor whose destruction is still under way is treated like
  // one already destroyed.
  auto Gone = [](const AActor* A) { return (A->ActorFlags & bDestroyed) || (A->ActorFlags2 & bBeingDestroyed); };
  if (!Other || Gone(this) || Gone(Other))
    return;
  // If script ended the touch during this actor's own Touch, the other actor never hears of it.
  if (!TouchTo(this, Other))
    return;
  if (Gone(this) || Gone(Other)) {
    TouchList.RemoveItem(Other);
    return;
  }
  TouchTo(Other, this);
}

// Ends the touch on both sides, this actor first. bNoNotifySelf silences only this actor's
// UnTouch; the other is still told if it lists this one.
void AActor::EndTouch(AActor* Other, UBOOL bNoNotifySelf) {
  // The event runs while the entry is still listed. Script may remove it in the meantime, in which
  // case the RemoveItem below finds nothing to do.
  if (!bNoNotifySelf && TouchList.FindItemIndex(Other) != INDEX_NONE)
    eventUnTouch(Other);
  TouchList.RemoveItem(Other);
  // The other list is searched only now, after our event, so a touch that script has already ended
  // there raises no second UnTouch.
  if (Other && Other->TouchList.FindItemIndex(this) != INDEX_NONE) {
    Other->eventUnTouch(this);
    Other->TouchList.RemoveItem(this);
  }
}

// First rules out pairs that can't overlap, then tests shapes. Hit, if given, is filled only by
// the primitive and point checks, not by the plain cylinder comparison.
UBOOL AActor::IsOverlapping(UActorLite* OtherLite, FCheckResult* Hit) {
  AActor* Other = Cast<AActor>(OtherLite);
  if (Other) {
    if (IsBrush() && Other->IsBrush())
      return 0;
    if (Other == (AActor*)LevelInfo || Other->IsA(ALevelInfo::StaticClass()))
      return 0;
  }
  if (OtherLite == this)
    return 0;
  if (Other) {
    if (IsEncroacher() && Other->IsEncroacher())
      return 0;
    // Joining is asked from both sides, so it does not matter which of the two actors holds the
    // link.
    if (IsJoinedTo(Other) || Other->IsJoinedTo(this))
      return 0;
  }
  // The pawn-only rule works in both directions: if either side has it, the other must be a pawn.
  if ((ActorFlags & bOnlyAffectPawns) && !(OtherLite && OtherLite->IsA(APawn::StaticClass())))
    return 0;
  if (Other && (Other->ActorFlags & bOnlyAffectPawns) && !IsA(APawn::StaticClass()))
    return 0;
  // Both actors must allow overlaps; one flag alone is not enough.
  if (Other && !((ActorFlags3 & bCanOverlap) && (Other->ActorFlags3 & bCanOverlap)))
    return 0;

  // A light-weight navigation point never overlaps: only full actors have
  // primitives.
  if (!Other)
    return 0;

  // The actor whose primitive decides: a projector, else a volume brush,
  // else an encroacher.
  AActor* Decider = nullptr;
  if (IsA(AProjector::StaticClass()))
    Decider = this;
  else if (Other->IsA(AProjector::StaticClass()))
    Decider = Other;
  else if (IsVolumeBrush())
    Decider = this;
  else if (Other->IsVolumeBrush())
    Decider = Other;
  else if (IsEncroacher())
    Decider = this;
  else if (Other->IsEncroacher())
    Decider = Other;
  // With radii 20 and 30 a horizontal distance of 40 overlaps, since 1600 is less than 2500. With
  // half-heights 40 and 40 a vertical distance of exactly 80 does not, as the comparison is
  // strict.
  if (!Decider) {
    // Both are cylinders; heights that exactly meet do not overlap.
    return Square(Location.Z - Other->Location.Z) < Square(CollisionHeight + Other->CollisionHeight) &&
           Square(Location.X - Other->Location.X) + Square(Location.Y - Other->Location.Y) <
               Square(CollisionRadius + Other->CollisionRadius);
  }

  AActor* Tested = Decider == this ? Other : this;
  UPrimitive* DeciderPrimitive = Decider->GetPrimitive();
  UPrimitive* TestedPrimitive = Tested->GetPrimitive();
  // The checks need a result to write to even when the caller wants none.
  FCheckResult Local(1.f);
  FCheckResult& Result = Hit ? *Hit : Local;
  if (!DeciderPrimitive) {
    // Without the engine's cylinder primitive both still collide as cylinders.
    const FVector Extent(Tested->CollisionRadius, Tested->CollisionRadius, Tested->CollisionHeight);
    // The point checks return 0 for a hit, so comparing with 0 turns that into a yes.
    return CylinderPointCheck(Result, Decider, Tested->Location, Extent) == 0;
  }
  // The tested actor is reduced to a box around a centre. Its primitive supplies both if there is
  // one; otherwise its collision cylinder and location serve.
  const FVector Extent = TestedPrimitive ? TestedPrimitive->GetEncroachExtent(Tested)
                                         : FVector(Tested->CollisionRadius, Tested->CollisionRadius,
                                                   Tested->CollisionHeight);
  const FVector Center = TestedPrimitive ? TestedPrimitive->GetEncroachCenter(Tested) : Tested->Location;
  return DeciderPrimitive->PointCheck(Result, Decider, Center, Extent, 0) == 0;
}

// Asks whether Other stops this actor. Level geometry is judged first, then brushes and
// encroachers, then ordinary actors. A null Other blocks nothing.
UBOOL AActor::IsBlockedBy(AActor* Other) {
  if (!Other)
    return 0;
  if (Other->ActorFlags & bLevelGeometry) {
    // Level geometry stops only actors that collide with the world. Solid geometry then always
    // blocks, while a volume decides by its player or actor flag.
    if (!(ActorFlags2 & bCollidesWithWorld))
      return 0;
    if (!Other->IsVolumeBrush())
      return 1;
    return (Other->ActorFlags2 & (GetPlayerPawn() ? bBlocksPlayers : bBlocksActors)) != 0;
  }
  // If either side is an encroacher and the other ignores encroachers, neither blocks the other.
  if ((IsEncroacher() && (Other->ActorFlags & bIgnoresEncroachers)) ||
      (Other->IsEncroacher() && (ActorFlags & bIgnoresEncroachers)))
    return 0;
  // BrushBlocks takes the mover first, so the arguments swap when this actor is the brush. The
  // answer is therefore the same whichever of the two is asked.
  if (Other->IsBrush() || Other->IsEncroacher())
    return BrushBlocks(this, Other);
  if (IsBrush() || IsEncroacher())
    return BrushBlocks(Other, this);
  // Between ordinary actors blocking is mutual: each must block the kind that the other is. If a
  // player pawn meets an actor with bBlocksPlayers but lacks bBlocksActors itself, the two pass
  // through each other.
  return (Other->ActorFlags2 & (IsPlayerPawnOrProjectile(this) ? bBlocksPlayers : bBlocksActors)) &&
         (ActorFlags2 & (IsPlayerPawnOrProjectile(Other) ? bBlocksPlayers : bBlocksActors));
}

// Trace filters.

UBOOL AActor::ShouldTrace(AActor* Source, DWORD TraceFlags) {
  // Shadow traces drop unflagged actors at once, before the mesh test below could accept them. The
  // LevelInfo itself is exempt from this early refusal.
  if (LevelInfo && (AActor*)LevelInfo != this && !(ActorFlags2 & bSpecialTraceTarget) &&
      (TraceFlags & TB_ShadowTrace))
    return 0;
  if (PawnOnlyRefuses(this, Source))
    return 0;
  // For projector traces this one flag is the whole answer; the other trace flags no longer count.
  if (TraceFlags & TB_ProjectorTargets)
    return (ActorFlags & bAcceptsProjectors) != 0;
  // An actor drawn with a mesh it really has is accepted here, ahead of the blocking filters
  // below.
  if ((TraceFlags & TB_Meshes) && ((DrawType == 8 && StaticMesh) || (DrawType == 2 && Mesh)))
    return 1;
  if (TraceFlags & TB_ShadowTrace)
    return (ActorFlags2 & bSpecialTraceTarget) != 0;
  if (ActorFlags & bLevelGeometry)
    return (TraceFlags & TB_WorldActors) != 0;
  // The narrower filters come in order: the touch exemption, then shot targets, then blocking.
  // Blocking needs a source, so a trace without one gets no such hit. With none of these flags the
  // actor is accepted.
  if (TraceFlags & TB_OtherActors) {
    if ((TraceFlags & TB_TraceTouch) && (ActorFlags3 & bVolumeExempt))
      return 1;
    if (TraceFlags & TB_ShotTargetsOnly)
      return BlocksEverything(this);
    if (TraceFlags & TB_BlockingOnly)
      return Source && Source->IsBlockedBy(this);
    return 1;
  }
  return (TraceFlags & TB_VisBlocking) && (ActorFlags3 & bTraceFlagged);
}

// Replaces the actor's filter for volumes: meshes and projectors play no part, and the volume
// answers to TB_Volumes instead of TB_OtherActors.
UBOOL AVolume::ShouldTrace(AActor* Source, DWORD TraceFlags) {
  if (!(ActorFlags2 & bSpecialTraceTarget) && (TraceFlags & TB_ShadowTrace))
    return 0;
  if (PawnOnlyRefuses(this, Source))
    return 0;
  // A volume tied to another actor lets that actor veto the trace, but only if there is a source
  // to ask about.
  if (Source && AssociatedActor && !AssociatedActor->ShouldTraceIndirect(Source))
    return 0;
  // An exempt source passes through volumes of every sort, level geometry included, so this has to
  // precede the test below.
  if (Source && (Source->ActorFlags3 & bVolumeExempt))
    return 0;
  if ((ActorFlags & bLevelGeometry) && (TraceFlags & TB_WorldActors))
    return 1;
  if (TraceFlags & TB_Volumes) {
    // A volume that does not block everything can still be a shot target if it holds water and the
    // source carries the flag.
    if (TraceFlags & TB_ShotTargetsOnly)
      return BlocksEverything(this) || (Source && (Source->ActorFlags3 & bActorFlags3_00000200) && IsWaterVolume(this));
    if (!(TraceFlags & TB_BlockingOnly))
      return 1;
    return Source && Source->IsBlockedBy(this);
  }
  return (ActorFlags3 & bTraceFlagged) && (TraceFlags & TB_VisBlocking);
}

// Tests a point with no extent against the brush; a 0 from PointCheck means that the point is
// inside. A volume without a brush encompasses nothing.
UBOOL AVolume::Encompasses(const FVector& Point) {
  if (!Brush)
    return 0;
  FCheckResult Hit(1.f);
  return Brush->PointCheck(Hit, this, Point, FVector(0.f, 0.f, 0.f), 0) == 0;
}

// Natives.

void AActor::execSetCollision(FFrame& Stack, RESULT_DECL) {
  // A parameter left out keeps the actor's present value, so script can turn collision off and
  // leave both blocking flags as they are.
  P_GET_UBOOL_OPTX(bNewCollideActors, (ActorFlags2 & bCollidesWithActors) != 0);
  P_GET_UBOOL_OPTX(bNewBlockActors, (ActorFlags2 & bBlocksActors) != 0);
  P_GET_UBOOL_OPTX(bNewBlockPlayers, (ActorFlags2 & bBlocksPlayers) != 0);
  P_FINISH;
  SetCollision(bNewCollideActors, bNewBlockActors, bNewBlockPlayers);
}
IMPLEMENT_FUNCTION(AActor, 262, execSetCollision)

void AActor::execOnlyAffectPawns(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(bNewOnlyAffectPawns);
  P_FINISH;
  OnlyAffectPawns(bNewOnlyAffectPawns);
}
IMPLEMENT_FUNCTION(AActor, -1, execOnlyAffectPawns)

void AActor::execSetCollisionSize(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(NewRadius);
  P_GET_FLOAT(NewHeight);
  P_FINISH;
  // The setter reports nothing, so script gets 1 for any size.
  SetCollisionSize(NewRadius, NewHeight);
  *(DWORD*)Result = 1;
}
IMPLEMENT_FUNCTION(AActor, 283, execSetCollisionSize)

void AActor::execSetDrawScale(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(NewScale);
  P_FINISH;
  SetDrawScale(NewScale);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetDrawScale)

void AActor::execSetDrawScale3D(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, NewScale3D);
  P_FINISH;
  SetDrawScale3D(NewScale3D);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetDrawScale3D)

void AActor::execSetStaticMesh(FFrame& Stack, RESULT_DECL) {
  // A null mesh is passed on like any other value and takes the actor's mesh away.
  P_GET_OBJECT(UStaticMesh, NewStaticMesh);
  P_FINISH;
  SetStaticMesh(NewStaticMesh);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetStaticMesh)

void AActor::execSetDrawType(FFrame& Stack, RESULT_DECL) {
  // The byte is stored as given, with no check against the known draw types.
  P_GET_BYTE(NewDrawType);
  P_FINISH;
  SetDrawType(NewDrawType);
}
IMPLEMENT_FUNCTION(AActor, -1, execSetDrawType)
