// Decoration lists and the decorations volumes spawn from them.
#include "Engine/World/DecorationList.h"

#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Model.h"
#include "Engine/World/StaticMesh.h"

IMPLEMENT_CLASS(ADecorationList)
IMPLEMENT_CLASS(ADecoVolumeObject)

BEGIN_SCRIPT_STRUCT(FDecorationType, "DecorationType")
  SCRIPT_PROPERTY(DecorationMesh, 0)
  SCRIPT_PROPERTY(CountRange, 0)
  SCRIPT_PROPERTY(ScaleRange, 0)
  SCRIPT_PROPERTY(bAlignToFloor, 0)
  SCRIPT_PROPERTY(bRandomizePitch, 0)
  SCRIPT_PROPERTY(bRandomizeYaw, 0)
  SCRIPT_PROPERTY(bRandomizeRoll, 0)
END_SCRIPT_STRUCT(FDecorationType)
SCRIPT_STRUCT_HOME(FDecorationType, ADecorationList)

BEGIN_SCRIPT_LAYOUT(ADecorationList)
  SCRIPT_PROPERTY(DecorationTypes, CPF_Edit)
END_SCRIPT_LAYOUT(ADecorationList)
SCRIPT_LAYOUT_EMPTY(ADecoVolumeObject)

// A static mesh at its own size that the floor drop may move.
void ADecoVolumeObject::StaticConstructor() {
  DrawType = 8;
  DrawScale = 1.f;
  DrawScale3D = FVector(1.f, 1.f, 1.f);
  ActorFlags2 |= bMoveAllowed;
}

void AVolume::PostBeginPlay() {
  ABrush::PostBeginPlay();
  if (!DecorationList || !XLevel)
    return;
  // The half-extents are measured between the box's corners in the world and
  // applied in the volume's own space, so a turned volume can reach outside
  // its brush.
  const FBox Box = Brush ? Brush->GetRenderBoundingBox(nullptr) : FBox(0);
  const FMatrix ToWorld = LocalToWorld();
  const FVector Half = (ToWorld.TransformFVector(Box.Max) - ToWorld.TransformFVector(Box.Min)) * 0.5f;
  for (INT t = 0; t < DecorationList->DecorationTypes.Num(); t++) {
    const FDecorationType& Type = DecorationList->DecorationTypes(t);
    // The stored range may give any float: truncated with saturation, and
    // no more than the level's actor list has room for (the list would stop
    // the program past it, and each try costs a spawn).
    INT Count = appFastTruncate(Type.CountRange.GetRand());
    const INT Room = TTransArray<AActor*>::Limit - XLevel->Actors.Num();
    if (Count > Room) {
      GWarn->Logf(NAME_Warning,
                  "%s: %s.DecorationTypes[%i].CountRange gives %i, more than the level has room for; %i are spawned",
                  *GetFullName(), DecorationList->GetName(), t, Count, Room);
      Count = Room;
    }
    for (INT i = 0; i < Count; i++) {
      const FLOAT Z = FRange(-Half.Z, Half.Z).GetRand();
      const FLOAT Y = FRange(-Half.Y, Half.Y).GetRand();
      const FLOAT X = FRange(-Half.X, Half.X).GetRand();
      const FVector Spot = ToWorld.TransformFVector(FVector(X, Y, Z));
      AActor* Deco = XLevel->SpawnActor(ADecoVolumeObject::StaticClass(), NAME_None, Spot, FRotator(0, 0, 0));
      if (!Deco)
        continue;
      Deco->StaticMesh = Type.DecorationMesh;
      if (!XLevel->ToFloor(Deco, Type.bAlignToFloor, this)) {
        XLevel->DestroyActor(Deco, 0);
        continue;
      }
      if (Type.bRandomizePitch)
        Deco->Rotation.Pitch += appRand() % 65536;
      if (Type.bRandomizeYaw)
        Deco->Rotation.Yaw += appRand() % 65536;
      if (Type.bRandomizeRoll)
        Deco->Rotation.Roll += appRand() % 65536;
      if (!Type.ScaleRange.IsZero())
        Deco->SetDrawScale(Type.ScaleRange.GetRand());
    }
  }
}
