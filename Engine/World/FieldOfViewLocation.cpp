// AInventoryAttachment's GetFOVLocation: a point seen with one field of view
// moved to where the holder's own field of view shows it.
#include <cmath>

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Engine/World/ParallaxSkyZoneInfo.h"

struct AInventoryAttachment_execGetFOVLocation_Parms {
  FVector InLocation;
  FLOAT BaseFOV;
  FVector ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AInventoryAttachment, GetFOVLocation, -1, 0)
  SCRIPT_PARM(InLocation, 0)
  SCRIPT_PARM(BaseFOV, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AInventoryAttachment, GetFOVLocation, -1)

FVector AInventoryAttachment::GetFOVLocation(const FVector& InLocation, FLOAT BaseFOV) {
  APawn* Holder = ResponsiblePawn;
  APlayerController* Player = Holder ? Cast<APlayerController>(Holder->Controller) : nullptr;
  // A BaseFOV of 0 would scale the angle to infinity: the location stays.
  if (!Player || !Cast<UViewport>(Player->Player) || BaseFOV == 0.f)
    return InLocation;
  const FVector Eye = Holder->Location + FVector(0.f, 0.f, Holder->LiveEyeHeight);
  const FVector Dir = Player->Rotation.Vector();
  FVector ToLoc = InLocation - Eye;
  const FLOAT Dist = ToLoc.Size();
  ToLoc = ToLoc.SafeNormal();
  // Rounding can carry the cosine of two unit vectors past 1, where acos has
  // no value.
  FLOAT Cos = Dir | ToLoc;
  Cos = Cos > 1.f ? 1.f : (Cos < -1.f ? -1.f : Cos);
  const FLOAT Angle = std::acos(Cos) * (Player->FieldOfView / BaseFOV);
  return ArbitraryRotateVector(Angle, Dir ^ ToLoc, Dir) * Dist + Eye;
}

void AInventoryAttachment::execGetFOVLocation(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, InLocation);
  P_GET_FLOAT_OPTX(BaseFOV, 0.f);
  P_FINISH;
  *(FVector*)Result = GetFOVLocation(InLocation, BaseFOV);
}
IMPLEMENT_FUNCTION(AInventoryAttachment, -1, execGetFOVLocation)
