// Crouch and prone: each posture change resizes the pawn's cylinder with its
// feet kept in place and its mesh offset so that it does not jump, unless the
// larger cylinder would overlap something that blocks the pawn; and the
// posture requests script makes, applied in the pawn's physics tick.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Movement/PhysicsCommon.h"

namespace {

// The standing size: the class defaults' cylinder (the current one when the
// class has no defaults).
void StandingSize(APawn* Pawn, FLOAT& Radius, FLOAT& Height) {
  const AActor* Defaults = (const AActor*)Pawn->GetClass()->GetDefaultObject();
  Radius = Defaults ? Defaults->CollisionRadius : Pawn->CollisionRadius;
  Height = Defaults ? Defaults->CollisionHeight : Pawn->CollisionHeight;
}

// Whether the pawn at Location would overlap an actor that blocks it.
UBOOL EncroachesAt(APawn* Pawn, const FVector& Location) {
  if (!Pawn->XLevel || !Pawn->XLevel->CollisionHash)
    return 0;
  // The hits come from GMem, so the mark is popped only after the loop; nothing but the flag may
  // outlive it.
  FMemMark Mark(GMem);
  UBOOL bBlocked = 0;
  for (FCheckResult* Hit = Pawn->XLevel->CollisionHash->ActorEncroachmentCheck(GMem, Pawn, Location, Pawn->Rotation,
                                                                               TRACE_Encroach, 0);
       Hit; Hit = Hit->GetNext()) {
    if (Hit->Actor && Hit->Actor != Pawn && Pawn->IsBlockedBy(Hit->Actor)) {
      bBlocked = 1;
      break;
    }
  }
  Mark.Pop();
  return bBlocked;
}

// The posture a change goes to: its size, its flag and its event.
struct FPosture {
  // Member pointers let EnterPosture and LeavePosture serve both postures with one body of code.
  FLOAT APawn::*Radius;
  FLOAT APawn::*Height;
  DWORD Flag;
  void (APawn::*StartEvent)(FLOAT);
  void (APawn::*EndEvent)(FLOAT);
};
constexpr FPosture Crouched{&APawn::CrouchRadius, &APawn::CrouchHeight, APawn::bCrouched, &APawn::eventStartCrouch,
                            &APawn::eventEndCrouch};
constexpr FPosture Prone{&APawn::ProneRadius, &APawn::ProneHeight, APawn::bProne, &APawn::eventStartProne,
                         &APawn::eventEndProne};

// CollisionHeight is measured from the centre, so the centre moves by the height difference to
// hold the feet: going from 78 to 50 it drops 28, and the feet stay 78 below the old centre.
void EnterPosture(APawn* Pawn, const FPosture& Posture, INT bClientSimulation) {
  const FLOAT NewRadius = Pawn->*Posture.Radius, NewHeight = Pawn->*Posture.Height;
  // A pawn already of this size gets neither the flag nor the event.
  if (Pawn->CollisionHeight == NewHeight && Pawn->CollisionRadius == NewRadius)
    return;
  const FLOAT OldHeight = Pawn->CollisionHeight, OldRadius = Pawn->CollisionRadius;
  // The new size is set before the overlap test, which is handed the pawn and no size of its own.
  Pawn->SetCollisionSize(NewRadius, NewHeight);
  const FLOAT HeightAdjust = OldHeight - NewHeight;
  const FVector Dest = Pawn->Location - FVector(0.f, 0.f, HeightAdjust);
  // Only a cylinder that grows can overlap anything.
  if (!bClientSimulation && (NewRadius > OldRadius || NewHeight > OldHeight) && EncroachesAt(Pawn, Dest)) {
    Pawn->PivotOffset = FVector(0.f, 0.f, 0.f);
    Pawn->SetCollisionSize(OldRadius, OldHeight);
    return;
  }
  if (Pawn->XLevel)
    Pawn->XLevel->FarMoveActor(Pawn, Dest, bClientSimulation, 0, 1);
  // A simulated change ends with size and place: flag, mesh offset and event stay untouched.
  // Reachable relies on this when it shrinks the pawn for a test. A pawn pending kill after the
  // move gets no event either.
  if (bClientSimulation || Pawn->IsPendingKill())
    return;
  // The centre sank by HeightAdjust, so the mesh is raised by as much against it.
  Pawn->PivotOffset = FVector(0.f, 0.f, HeightAdjust);
  Pawn->RuntimeFlags |= AActor::bTransformChanged;
  // The flag is set before the event, so script already sees the pawn in its posture.
  Pawn->PawnFlags |= Posture.Flag;
  (Pawn->*Posture.StartEvent)(HeightAdjust);
}

// The reverse of EnterPosture: back to the standing size, the centre rising by the height gained.
void LeavePosture(APawn* Pawn, const FPosture& Posture, INT bClientSimulation) {
  FLOAT Radius, Height;
  StandingSize(Pawn, Radius, Height);
  // Must be read before the resize below, which overwrites the current height.
  const FLOAT HeightAdjust = Height - Pawn->CollisionHeight;
  Pawn->SetCollisionSize(Radius, Height);
  const FVector Dest = Pawn->Location + FVector(0.f, 0.f, HeightAdjust);
  if ((bClientSimulation || !EncroachesAt(Pawn, Dest)) && Pawn->XLevel &&
      Pawn->XLevel->FarMoveActor(Pawn, Dest, bClientSimulation, 0, 1)) {
    if (bClientSimulation || Pawn->IsPendingKill())
      return;
    Pawn->PivotOffset = FVector(0.f, 0.f, 0.f);
    Pawn->RuntimeFlags |= AActor::bTransformChanged;
    Pawn->PawnFlags &= ~Posture.Flag;
    (Pawn->*Posture.EndEvent)(HeightAdjust);
    return;
  }
  // No room to stand, or the move failed: the posture's size returns and its flag stays set, so a
  // later tick can try again.
  Pawn->SetCollisionSize(Pawn->*Posture.Radius, Pawn->*Posture.Height);
}

}  // namespace

void APawn::Crouch(INT bClientSimulation) { EnterPosture(this, Crouched, bClientSimulation); }
void APawn::UnCrouch(INT bClientSimulation) { LeavePosture(this, Crouched, bClientSimulation); }
void APawn::GoProne(INT bClientSimulation) { EnterPosture(this, Prone, bClientSimulation); }
void APawn::GoUnProne(INT bClientSimulation) { LeavePosture(this, Prone, bClientSimulation); }

// Acts on the request flags while walking or falling; in other physics modes both postures end.
void APawn::ApplyPostureRequests(FLOAT DeltaSeconds) {
  if (PhysicsMode != PHYS_Walking && PhysicsMode != PHYS_Falling) {
    if (PawnFlags & bCrouched)
      UnCrouch(0);
    // UnCrouch fires a script event, after which the pawn may be pending kill.
    if ((PawnFlags & bProne) && !IsPendingKill())
      GoUnProne(0);
    return;
  }
  const UBOOL bPlayer = Controller && Controller->IsAPlayerController();
  // A refused crouch is tried again on the next call, and the timer runs only once the pawn is
  // down. With 0.25 s left and ticks of 0.1 s, the third tick drops the request;
  // EndPosturesAfterMove then stands the pawn up.
  auto HoldCrouch = [&]() {
    if (!(PawnFlags & bCrouched)) {
      Crouch(0);
    } else if (PawnFlags & bTimedCrouch) {
      CrouchTimer -= DeltaSeconds;
      if (CrouchTimer <= 0.f)
        PawnFlags &= ~(bCrouchRequest | bTimedCrouch);
    }
  };
  // Without a player, a crouch needs both flags, else the prone request gets its turn. A player's
  // crouch request keeps prone out, and stands the pawn up when bHoldCrouch is off.
  if ((PawnFlags & bCrouchRequest) && (PawnFlags & bHoldCrouch) && !bPlayer) {
    HoldCrouch();
  } else if ((PawnFlags & bCrouchRequest) && bPlayer) {
    if (PawnFlags & bHoldCrouch)
      HoldCrouch();
    else if (PawnFlags & bCrouched)
      UnCrouch(0);
  } else if ((PawnFlags & bProneRequest) && (PawnFlags & bProneAllowed)) {
    if (!(PawnFlags & bProne)) {
      GoProne(0);
    } else if (PawnFlags & bTimedProne) {
      ProneTimer -= DeltaSeconds;
      if (ProneTimer <= 0.f)
        PawnFlags &= ~(bProneRequest | bTimedProne);
    }
  }
}

// Crouching lasts through walking and falling while requested, prone only through walking.
void APawn::EndPosturesAfterMove() {
  const UBOOL bWalkingOrFalling = PhysicsMode == PHYS_Walking || PhysicsMode == PHYS_Falling;
  if ((PawnFlags & bCrouched) && (!bWalkingOrFalling || !(PawnFlags & bCrouchRequest)))
    UnCrouch(0);
  if (IsPendingKill())
    return;
  if ((PawnFlags & bProne) && !(PhysicsMode == PHYS_Walking && (PawnFlags & bProneRequest)))
    GoUnProne(0);
}
