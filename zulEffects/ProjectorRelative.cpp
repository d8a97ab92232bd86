// The relative projector: registration, natives, attaching and following.
#include "zulEffects/ProjectorRelative.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"

// Keeps a projector at a fixed pose in another actor's frame. SetRelativeProjector converts a
// world pose into an offset and a direction in that actor's frame and stores them;
// UpdateRelativeProjector converts the stored pair back, using the actor's location and rotation
// at that moment. Nothing here moves the projector between such calls. The exec functions only
// unpack the script's arguments and hand them on.
IMPLEMENT_CLASS(AProjectorRelative)

BEGIN_SCRIPT_LAYOUT(AProjectorRelative)
  SCRIPT_PROPERTY(RelativeActor, 0)
  SCRIPT_PROPERTY(RelativeLocation, 0)
  SCRIPT_PROPERTY(RelativeRotation, 0)
  SCRIPT_PROPERTY(AttachTime, 0)
END_SCRIPT_LAYOUT(AProjectorRelative)

BEGIN_SCRIPT_NATIVE_FUNCTION(AProjectorRelative, SetRelativeProjector, -1, 0)
  SCRIPT_PARM(Other, CPF_OptionalParm)
  SCRIPT_PARM(WorldLocation, CPF_OptionalParm)
  SCRIPT_PARM(WorldRotation, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(AProjectorRelative, SetRelativeProjector, -1)
SCRIPT_NATIVE_FUNCTION_NO_PARMS(AProjectorRelative, UpdateRelativeProjector, -1, 0)

FNativeEntry GzulEffectsAProjectorRelativeNatives[] = {
    MAP_NATIVE(AProjectorRelative, execSetRelativeProjector)
    MAP_NATIVE(AProjectorRelative, execUpdateRelativeProjector)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulEffects, AProjectorRelative)

void AProjectorRelative::execSetRelativeProjector(FFrame& Stack, RESULT_DECL) {
  // An omitted Other becomes null, so a script call without arguments detaches the projector.
  P_GET_OBJECT_OPTX(AActor, Other, nullptr);
  P_GET_STRUCT_OPTX(FVector, WorldLocation, FVector(0, 0, 0));
  P_GET_STRUCT_OPTX(FRotator, WorldRotation, FRotator(0, 0, 0));
  P_FINISH;
  SetRelativeProjector(Other, WorldLocation, WorldRotation);
}
IMPLEMENT_FUNCTION(AProjectorRelative, -1, execSetRelativeProjector)

void AProjectorRelative::execUpdateRelativeProjector(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  UpdateRelativeProjector();
}
IMPLEMENT_FUNCTION(AProjectorRelative, -1, execUpdateRelativeProjector)

void AProjectorRelative::SetRelativeProjector(AActor* Other, const FVector& WorldLocation,
                                              const FRotator& WorldRotation) {
  if (!Other) {
    RelativeActor = nullptr;
    RelativeLocation = FVector(0, 0, 0);
    RelativeRotation = FRotator(0, 0, 0);
    return;
  }
  // At most three on one actor: the earliest attached gives way.
  if (XLevel) {
    INT Count = 0;
    AProjectorRelative* Oldest = nullptr;
    for (INT i = 0; i < XLevel->Actors.Num(); i++) {
      AProjectorRelative* P = Cast<AProjectorRelative>(XLevel->Actors(i));
      // This projector is not counted: re-attaching it to the actor it
      // follows must not destroy it (and it still counts as one after).
      if (!P || P == this || P->RelativeActor != Other || (P->ActorFlags & bDestroyed))
        continue;
      Count++;
      // The comparison is strict, so among equal attach times the projector found first in the
      // actor list is the one to go.
      if (!Oldest || P->AttachTime < Oldest->AttachTime)
        Oldest = P;
    }
    // With three others attached at 5, 9 and 12 seconds, Count is 3 and the one from 5 is
    // destroyed; this projector then brings the total back to three.
    if (Count >= MaxPerActor && Oldest)
      XLevel->DestroyActor(Oldest);
  }
  SetOwner(Other);
  RelativeActor = Other;
  AttachTime = LevelInfo ? LevelInfo->ElapsedTime : 0.f;
  const FInverseRotationMatrix ToActor(Other->Rotation);
  // The matrix only rotates, so the actor's location has to be subtracted first.
  RelativeLocation = ToActor.TransformNormal(WorldLocation - Other->Location);
  // The rotation travels as its direction vector, so the facing is kept but a roll about it is
  // not.
  RelativeRotation = ToActor.TransformNormal(WorldRotation.Vector()).Rotation();
}

void AProjectorRelative::UpdateRelativeProjector() {
  if (!RelativeActor || !XLevel)
    return;
  const FRotationMatrix FromActor(RelativeActor->Rotation);
  const FVector NewLocation = RelativeActor->Location + FromActor.TransformNormal(RelativeLocation);
  const FRotator NewRotation = FromActor.TransformNormal(RelativeRotation.Vector()).Rotation();
  // Location first, then the turn as a move of zero length that carries only the new rotation.
  XLevel->FarMoveActor(this, NewLocation, 0, 1);
  FCheckResult Hit;
  XLevel->MoveActor(this, FVector(0, 0, 0), NewRotation, Hit);
}
