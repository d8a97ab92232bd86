// Registration and script tables of the rigid-body actor and parameter
// classes.
#include "Engine/Physics/KineticClasses.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/Material.h"

// Registers the rigid-body actor, the tyre and two parameter classes with the script system, and
// lists the members that script and the editor can reach. A spawned actor is given a parameter
// object if it has none. The tyre sets its grip defaults once for the class, then clears its
// contact outputs before each round of contacts, so what is read afterwards comes from that round.
IMPLEMENT_CLASS(AKActor)
SCRIPT_LAYOUT_EMPTY(AKActor)

void AKActor::Spawned() {
  // AKConstraint derives from AKActor and inherits this method, so the IsA test is what keeps
  // joints without parameters. Parameters that are already set are kept.
  if (!RigidBodyParams && !IsA(AKConstraint::StaticClass()))
    RigidBodyParams = UObject::StaticConstructObject(UKineticParams::StaticClass(), GetOuter(), NAME_None);
}
// The constraint actors register in KineticConstraint.cpp.
IMPLEMENT_CLASS(AKTire)
BEGIN_SCRIPT_LAYOUT(AKTire)
  SCRIPT_PROPERTY(ChassisJoint, 0)
  SCRIPT_PROPERTY(ForwardFriction, CPF_Edit)
  SCRIPT_PROPERTY(SideFriction, CPF_Edit)
  SCRIPT_PROPERTY(ForwardSlipLimit, CPF_Edit)
  SCRIPT_PROPERTY(SideSlipLimit, CPF_Edit)
  SCRIPT_PROPERTY(BaseSlip, CPF_Edit)
  SCRIPT_PROPERTY(SlipPerSpin, CPF_Edit)
  SCRIPT_PROPERTY(TireSoftness, CPF_Edit)
  SCRIPT_PROPERTY(TireAdhesion, CPF_Edit)
  SCRIPT_PROPERTY(TireRestitution, CPF_Edit)
  SCRIPT_BOOL(TireFlags, bTouchingGround, ThisClass::bTouchingGround, CPF_Transient)
  SCRIPT_PROPERTY(ContactSlipSpeed, CPF_Transient)
  SCRIPT_PROPERTY(ContactSlipVelocity, CPF_Transient)
  SCRIPT_PROPERTY(WheelSpinRate, CPF_Transient)
  SCRIPT_PROPERTY(ContactMaterial, CPF_Transient)
END_SCRIPT_LAYOUT(AKTire)

// Full grip both ways, slip from 0.006 up to 1, a slightly soft contact.
void AKTire::StaticConstructor() {
  ForwardFriction = 1.f;
  SideFriction = 1.f;
  ForwardSlipLimit = 1.f;
  SideSlipLimit = 1.f;
  BaseSlip = 0.006f;
  TireSoftness = 0.0002f;
}

// The base update runs first, then the outputs are cleared. WheelSpinRate is the one output left
// alone, so it keeps its last value until it is written again.
void AKTire::preContactUpdate() {
  AActor::preContactUpdate();
  ContactSlipVelocity = FVector(0, 0, 0);
  // Clears the one bit and leaves the rest of TireFlags as it was.
  TireFlags &= ~bTouchingGround;
  ContactMaterial = 0;
  ContactSlipSpeed = 0.f;
}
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
