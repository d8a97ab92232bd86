// Registration and script tables of the rigid-body actor and parameter
// classes.
#include "Engine/Physics/KineticClasses.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(AKActor)
SCRIPT_LAYOUT_EMPTY(AKActor)

void AKActor::Spawned() {
  if (!RigidBodyParams && !IsA(AKConstraint::StaticClass()))
    RigidBodyParams = UObject::StaticConstructObject(UKineticParams::StaticClass(), GetOuter(), NAME_None);
}
IMPLEMENT_CLASS(AKConstraint)
SCRIPT_LAYOUT_EMPTY(AKConstraint)
IMPLEMENT_CLASS(AKBSJoint)
SCRIPT_LAYOUT_EMPTY(AKBSJoint)
IMPLEMENT_CLASS(AKHinge)
SCRIPT_LAYOUT_EMPTY(AKHinge)
IMPLEMENT_CLASS(AKConeLimit)
SCRIPT_LAYOUT_EMPTY(AKConeLimit)
IMPLEMENT_CLASS(AKCarWheelJoint)
SCRIPT_LAYOUT_EMPTY(AKCarWheelJoint)
IMPLEMENT_CLASS(AKTire)
SCRIPT_LAYOUT_EMPTY(AKTire)
IMPLEMENT_CLASS(ASVehicle)
SCRIPT_LAYOUT_EMPTY(ASVehicle)
IMPLEMENT_CLASS(UKineticParamsRBFull)
BEGIN_SCRIPT_LAYOUT(UKineticParamsRBFull)
  SCRIPT_FIXED_ARRAY(KInertiaTensor, CPF_Edit)
  SCRIPT_PROPERTY(KCOMOffset, CPF_Edit)
END_SCRIPT_LAYOUT(UKineticParamsRBFull)
IMPLEMENT_CLASS(UKineticParamsSkel)
BEGIN_SCRIPT_LAYOUT(UKineticParamsSkel)
  SCRIPT_PROPERTY(KSkeletonAsset, CPF_Edit)
  SCRIPT_BOOL(SkelFlags, bKConvulse, ThisClass::bKConvulse, CPF_Edit)
  SCRIPT_BOOL(SkelFlags, bKLooseLimitsAtStart, ThisClass::bKLooseLimitsAtStart, CPF_Edit)
  SCRIPT_PROPERTY(KConvulseInterval, CPF_Edit)
  SCRIPT_PROPERTY(KHitStart, CPF_Transient)
  SCRIPT_PROPERTY(KHitEnd, CPF_Transient)
  SCRIPT_PROPERTY(KHitStrength, CPF_Transient)
  SCRIPT_BOOL(KeepFlags, bKKeepRagdoll, ThisClass::bKKeepRagdoll, CPF_Edit)
END_SCRIPT_LAYOUT(UKineticParamsSkel)
