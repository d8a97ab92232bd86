// Registration, script tables and operations of brushes and volumes.
#include "Engine/Actors/Brush.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Script/Frame.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/World/DecorationList.h"

// Publishes the brush and volume classes to script and carries out the brush's own placement work.
// The two coordinate methods derive from Location, Rotation and PivotOffset, the same fields that
// copying and resetting write, so a change there shows in the next conversion. The brush's model
// is optional: the methods that use it check for null first, and its bound is rebuilt after an
// edit or a copied placement.
IMPLEMENT_CLASS(ABrush)
IMPLEMENT_CLASS(AVolume)
BEGIN_SCRIPT_LAYOUT(AVolume)
  SCRIPT_PROPERTY(AssociatedActor, 0)
  SCRIPT_PROPERTY(DecorationList, CPF_Edit)
END_SCRIPT_LAYOUT(AVolume)
IMPLEMENT_CLASS(ABlockingVolume)
SCRIPT_LAYOUT_EMPTY(ABlockingVolume)
IMPLEMENT_CLASS(APhysicsVolume)
BEGIN_SCRIPT_LAYOUT(APhysicsVolume)
  SCRIPT_PROPERTY(Gravity, 0)
  SCRIPT_PROPERTY(VolumePriority, 0)
  SCRIPT_BOOL(PhysicsVolumeFlags, bPhysicsVolumeFlags_80000000, ThisClass::bPhysicsVolumeFlags_80000000, 0)
  SCRIPT_BOOL(PhysicsVolumeFlags, bPhysicsVolumeFlags_40000000, ThisClass::bPhysicsVolumeFlags_40000000, 0)
  SCRIPT_BOOL(PhysicsVolumeFlags, bPhysicsVolumeFlags_20000000, ThisClass::bPhysicsVolumeFlags_20000000, 0)
  SCRIPT_BOOL(PhysicsVolumeFlags, bPhysicsVolumeFlags_10000000, ThisClass::bPhysicsVolumeFlags_10000000, 0)
  SCRIPT_BOOL(PhysicsVolumeFlags, bPhysicsVolumeFlags_08000000, ThisClass::bPhysicsVolumeFlags_08000000, 0)
  SCRIPT_BOOL(PhysicsVolumeFlags, bWaterVolume, ThisClass::bWaterVolume, CPF_Edit)
  SCRIPT_BOOL(PhysicsVolumeFlags, bLaunchOnLanding, ThisClass::bLaunchOnLanding, CPF_Edit)
  SCRIPT_BOOL(PhysicsVolumeFlags, bPainCausing, ThisClass::bPainCausing, CPF_Edit)
  SCRIPT_PROPERTY(KExtraLinearDamping, CPF_Edit)
  SCRIPT_PROPERTY(KExtraAngularDamping, CPF_Edit)
  SCRIPT_PROPERTY(KBuoyancy, CPF_Edit)
  SCRIPT_PROPERTY(ZoneVelocity, CPF_Edit)
  SCRIPT_PROPERTY(GroundFriction, CPF_Edit)
  SCRIPT_PROPERTY(TerminalVelocity, CPF_Edit)
  SCRIPT_PROPERTY(FluidFriction, CPF_Edit)
  SCRIPT_PROPERTY(DamagePerSec, CPF_Edit)
  SCRIPT_PROPERTY(DamageType, CPF_Edit)
  SCRIPT_BOOL(VolumeFogFlags, bDistanceFog, ThisClass::bDistanceFog, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFogColor, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFogStart, CPF_Edit)
  SCRIPT_PROPERTY(DistanceFogEnd, CPF_Edit)
END_SCRIPT_LAYOUT(APhysicsVolume)

IMPLEMENT_CLASS(ADefaultPhysicsVolume)
SCRIPT_LAYOUT_EMPTY(ADefaultPhysicsVolume)
IMPLEMENT_CLASS(ALadderVolume)
BEGIN_SCRIPT_LAYOUT(ALadderVolume)
  SCRIPT_PROPERTY(FacingRotation, CPF_Edit)
  SCRIPT_PROPERTY(FacingDir, CPF_Edit)
  SCRIPT_PROPERTY(ClimbDir, CPF_Edit)
  SCRIPT_BOOL(LadderFlags, bSkipLadderProbes, ThisClass::bSkipLadderProbes, CPF_Edit)
END_SCRIPT_LAYOUT(ALadderVolume)
IMPLEMENT_CLASS(AVisBlockingVolume)
BEGIN_SCRIPT_LAYOUT(AVisBlockingVolume)
  SCRIPT_PROPERTY(VisBlockMinDistance, CPF_Edit)
END_SCRIPT_LAYOUT(AVisBlockingVolume)

BEGIN_SCRIPT_LAYOUT(ABrush)
  SCRIPT_PROPERTY(MainScale, CPF_Edit)
  SCRIPT_PROPERTY(PostScale, CPF_Edit)
  SCRIPT_PROPERTY(TempScale, 0)
  SCRIPT_NATIVE(CsgOper)
  SCRIPT_NATIVE(bColored)
  SCRIPT_NATIVE(PolyFlags)
  SCRIPT_NATIVE(BrushColor)
END_SCRIPT_LAYOUT(ABrush)

// Natives by name; the volume natives fill it.
FNativeEntry GEngineAVolumeNatives[] = {
    MAP_NATIVE(AVolume, execEncompasses)
    {nullptr, nullptr},
};
// Searches the table above, whose name is made up of the package and class given here; the closing
// null pair ends the search.
IMPLEMENT_NATIVE_LOOKUP(Engine, AVolume)

void ABrush::PostEditChange() {
  AActor::PostEditChange();
  if (Brush)
    Brush->BuildBound();
}

// Undoes ToWorld: the same three terms in reverse order, divided instead of multiplied. A term
// added to one method has to be added to the other at the mirrored place. MainScale and PostScale
// take no part in either.
FCoords ABrush::ToLocal() const { return GMath.UnitCoords / -PivotOffset / Rotation / Location; }
FCoords ABrush::ToWorld() const { return GMath.UnitCoords * Location * Rotation * -PivotOffset; }

// The actor's own trace, execTraceThisActor, tests what this returns. The model takes precedence,
// and the base class answers only when there is none.
UPrimitive* ABrush::GetPrimitive() {
  if (Brush)
    return Brush;
  return AActor::GetPrimitive();
}

// Takes over the placement and two of the scales; TempScale, the model and the CSG and colour
// settings stay this brush's own. Other must not be null.
void ABrush::CopyPosRotScaleFrom(ABrush* Other) {
  Location = Other->Location;
  Rotation = Other->Rotation;
  PivotOffset = Other->PivotOffset;
  MainScale = Other->MainScale;
  PostScale = Other->PostScale;
  if (Brush)
    Brush->BuildBound();
}

void ABrush::InitPosRotScale() {
  // A factor of 1 on each axis with no shear, so scaling by it changes nothing.
  const FScale Unit(FVector(1.f, 1.f, 1.f), 0.f, SHEER_None);
  MainScale = Unit;
  PostScale = Unit;
  Location = FVector(0.f, 0.f, 0.f);
  Rotation = FRotator(0, 0, 0);
  PivotOffset = FVector(0.f, 0.f, 0.f);
}
