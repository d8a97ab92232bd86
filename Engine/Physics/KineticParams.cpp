// The operations of the rigid-body parameter objects: their defaults,
// pushing edited parameters into a live body, releasing repulsor contacts
// and the summary of a body's contacts with the world.
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticKit.h"

// Fills in the defaults of the rigid-body parameter objects, carries edited values into the live
// body and condenses a body's contacts with the world into a centre, normal, radius and force.
// Editing and the contact summary both reach the body through KModel and stop early when there is
// no model or no body. An edit also creates, updates or removes the upright constraint, so that
// constraint follows the flags. Destruction releases the contact groups of the listed repulsors
// before the base class takes over.
void UKineticParamsCollision::StaticConstructor() {
  KDrawScale = 1.f;
  KDrawScale3D = FVector(1, 1, 1);
  KImpactThreshold = 1000000.f;
}

void UKineticParams::StaticConstructor() {
  KMass = 1.f;
  KLinearDamping = 0.2f;
  KAngularDamping = 0.2f;
  KActorGravScale = 1.f;
  KVelDropBelowThreshold = 1000000.f;
  KSpeedLimit = 2500.f;
  KSpinLimit = 200.f;
  StayUprightStiffness = 50.f;
}

void KScaledInertiaTensor(const FLOAT I[6], FLOAT Mass, const FVector& S, FLOAT Out[4][4]) {
  for (INT r = 0; r < 4; r++)
    for (INT c = 0; c < 4; c++)
      Out[r][c] = 0.f;
  Out[0][0] = I[0] * Mass * S.Y * S.Z;
  Out[0][1] = Out[1][0] = I[1] * Mass * S.X * S.Y;
  Out[0][2] = Out[2][0] = I[2] * Mass * S.X * S.Z;
  Out[1][1] = I[3] * Mass * S.X * S.Z;
  Out[1][2] = Out[2][1] = I[4] * Mass * S.Y * S.Z;
  Out[2][2] = I[5] * Mass * S.X * S.Y;
}

// Contact groups count as constraints too, so a body that is merely touching something also keeps
// its centre of mass.
void KSetCOMUnlessJoined(FKdtBody* Body, const FVector& Offset) {
  if (KdtBodyGetConstraintCount(Body) == 0) {
    const MeVector3 C = {Offset.X, Offset.Y, Offset.Z};
    KdtBodySetCenterOfMassRelativePosition(Body, C);
  }
}

void UKineticParams::PostEditChange() {
  UKineticParamsCollision::PostEditChange();
  FKdtBody* Body = KModel ? McdModelGetBody(KModel) : nullptr;
  if (!Body)
    return;
  if (UKineticParamsRBFull* Full = Cast<UKineticParamsRBFull>(this)) {
    const FVector S = KDrawScale3D * KDrawScale;
    FLOAT Tensor[4][4];
    // KMass is multiplied into the tensor, so a changed mass needs a new tensor as well as the
    // KBodySetMass call below.
    KScaledInertiaTensor(Full->KInertiaTensor, KMass, S, Tensor);
    KSetCOMUnlessJoined(Body, Full->KCOMOffset * S);
    KBodySetInertiaTensor(Body, Tensor);
  }
  KBodySetMass(Body, KMass);
  if (InertiaFlags & bKNonSphericalInertia)
    KdtBodyEnableNonSphericalInertia(Body);
  else
    KdtBodyDisableNonSphericalInertia(Body);
  KdtBodySetAngularVelocityDamping(Body, KAngularDamping);
  KdtBodySetLinearVelocityDamping(Body, KLinearDamping);

  if (!(KineticFlags & bKStayUpright)) {
    if (StayUprightConstraint) {
      KdtConstraintDisable(StayUprightConstraint);
      KdtConstraintDestroy(StayUprightConstraint);
      // Cleared so that a later edit with the flag set builds a new constraint instead of using
      // the destroyed one.
      StayUprightConstraint = nullptr;
    }
    return;
  }
  if (!StayUprightConstraint) {
    FKdtConstraint* Upright = KdtAngular3Create(KdtBodyGetWorld(Body));
    // With no second body the constraint holds the body against the world. Both sides get the same
    // axes, Z first and X second.
    KdtConstraintSetBodies(Upright, Body, nullptr);
    for (INT Which = 0; Which < 2; Which++)
      KdtConstraintBodySetAxesRel(Upright, Which, 0, 0, 1, 1, 0, 0);
    KdtConstraintEnable(Upright);
    StayUprightConstraint = Upright;
  }
  const UBOOL bAllowRotate = (KineticFlags & bKAllowRotate) != 0;
  if (KdtAngular3RotationIsEnabled(StayUprightConstraint) && !bAllowRotate)
    KdtAngular3EnableRotation(StayUprightConstraint, 0);
  else if (!KdtAngular3RotationIsEnabled(StayUprightConstraint) && bAllowRotate)
    KdtAngular3EnableRotation(StayUprightConstraint, 1);
  KdtAngular3SetStiffness(StayUprightConstraint, StayUprightStiffness);
  KdtAngular3SetDamping(StayUprightConstraint, StayUprightDamping);
}

void KDestroyRepulsorContacts(UKineticParams* Params) {
  for (INT i = 0; i < Params->RepulsorList.Num(); i++)
    if (AKRepulsor* Repulsor = Params->RepulsorList(i))
      KDestroyOwnContactGroup(Repulsor->RepelContact);
}

void UKineticParams::Destroy() {
  KDestroyRepulsorContacts(this);
  UKineticParamsCollision::Destroy();
}

void UKineticParamsCollision::CalcContactRegion() {
  FKdtBody* Body = KModel ? McdModelGetBody(KModel) : nullptr;
  if (!(CollisionFlags & bContactingWorld) || !Body)
    return;
  ContactRegionNormalForce = 0.f;
  TArray<FVector> Points;
  FVector NormalSum(0, 0, 0);
  for (INT c = 0; c < KdtBodyGetConstraintCount(Body); c++) {
    FKdtConstraint* Constraint = KdtBodyGetConstraint(Body, c);
    FKdtContactGroup* Group = KdtConstraintDCastContactGroup(Constraint);
    // A second body means a contact between two bodies; only groups against the world count here,
    // and joints fail the cast.
    if (!Group || KdtConstraintGetBody(Constraint, 1))
      continue;
    for (INT i = 0; i < KdtContactGroupGetCount(Group); i++) {
      MeVector3 Position, Normal, Force;
      KdtContactGroupGetContact(Group, i, Position, Normal, Force);
      FVector Point;
      KME2UPosition(&Point, Position);
      Points.AddItem(Point);
      const FVector N(Normal[0], Normal[1], Normal[2]);
      NormalSum += N;
      // The dot product keeps only the force along the normal: normal (0, 0, 1) and force (3, 0,
      // 10) add 10.
      ContactRegionNormalForce += N | FVector(Force[0], Force[1], Force[2]);
    }
  }
  // Zeroed before the point test, so a body without world contacts reports an empty region instead
  // of the last one.
  ContactRegionCenter = ContactRegionNormal = FVector(0, 0, 0);
  ContactRegionRadius = 0.f;
  if (!Points.Num())
    return;
  for (INT i = 0; i < Points.Num(); i++)
    ContactRegionCenter += Points(i);
  ContactRegionCenter /= (FLOAT)Points.Num();
  // This is a plain average, not renormalised: (1, 0, 0) and (0, 0, 1) give (0.5, 0, 0.5).
  ContactRegionNormal = NormalSum / (FLOAT)Points.Num();
  const FVector& N = ContactRegionNormal;
  for (INT i = 0; i < Points.Num(); i++) {
    const FVector D = Points(i) - ContactRegionCenter;
    // Distance is measured across the normal. For N = (0, 0, 1), an offset of (3, 0, 4) counts as
    // 3.
    ContactRegionRadius = Max(ContactRegionRadius, (D - N * (D | N)).Size());
  }
}

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UKineticParamsCollision, CalcContactRegion, -1, 0)

// Natives by name.
FNativeEntry GEngineUKineticParamsCollisionNatives[] = {
    MAP_NATIVE(UKineticParamsCollision, execCalcContactRegion)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(Engine, UKineticParamsCollision)

void UKineticParamsCollision::execCalcContactRegion(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  CalcContactRegion();
}
IMPLEMENT_FUNCTION(UKineticParamsCollision, -1, execCalcContactRegion)
