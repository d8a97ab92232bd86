// Contact groups of the kit on ODE, stepped directly: box friction,
// Coulomb friction, slip and adhesion of a body resting on the world.
#include "Platform/Physics/KineticKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class KineticContactJointTest : public ::testing::Test {
protected:
  void SetUp() override {
    World = KdtWorldCreate(1, 0, 0.95f, 0.95f);
    Body = KdtBodyCreate(World);
    KdtBodyEnable(Body);
    KdtBodySetPosition(Body, 0, 0, 0.5f);
    Group = KdtContactGroupCreate(World);
    KdtConstraintSetBodies(KdtContactGroupGetConstraint(Group), Body, nullptr);
  }
  void TearDown() override {
    KdtContactGroupDestroy(Group);
    KdtWorldDestroy(World);
  }
  // Contacts under the body's corners (or one under its centre), normal +Z
  // from the world towards the body, each with Params.
  void Rest(const FKdtContactParams& Params, int Count = 4) {
    const float Corners[4][2] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < Count; i++) {
      FKdtContact* C = KdtContactGroupCreateContact(Group);
      C->Position[0] = Count == 1 ? 0.f : Corners[i][0];
      C->Position[1] = Count == 1 ? 0.f : Corners[i][1];
      C->Normal[2] = 1.f;
      C->Params = Params;
    }
    KdtConstraintEnable(KdtContactGroupGetConstraint(Group));
  }
  // Steps a second at 60 Hz with a force each step; the distance moved.
  float Push(float Fx, float Fz, float Fy = 0.f) {
    MeVector3 Start, End;
    KdtBodyGetPosition(Body, Start);
    for (int Step = 0; Step < 60; Step++) {
      KdtBodyAddForce(Body, Fx, Fy, Fz);
      KdtWorldStep(World, 1.f / 60.f);
    }
    KdtBodyGetPosition(Body, End);
    float Sum = 0.f;
    for (int i = 0; i < 3; i++)
      Sum += (End[i] - Start[i]) * (End[i] - Start[i]);
    return std::sqrt(Sum);
  }

  FKdtWorld* World = nullptr;
  FKdtBody* Body = nullptr;
  FKdtContactGroup* Group = nullptr;
};

// Box friction: four contacts of 2.5 hold a push of 8; under 12 the net 2
// moves the unit mass 1.0 in a second. A load of 20 keeps the box from
// tipping over the contacts' edge; box friction does not grow with it.
TEST_F(KineticContactJointTest, BoxFrictionHoldsUpToItsLimit) {
  FKdtContactParams P{};
  KdtContactParamsSetType(&P, 2);
  KdtContactParamsSetFrictionModel(&P, 0);
  KdtContactParamsSetFriction(&P, 2.5f);
  Rest(P);
  EXPECT_LT(Push(8.f, -20.f), 0.01f);
  KdtBodySetLinearVelocity(Body, 0, 0, 0);
  EXPECT_NEAR(Push(12.f, -20.f), 1.0f, 0.1f);
  // The contacts' forces came back from the step.
  MeVector3 Force;
  KdtConstraintGetForce(KdtContactGroupGetConstraint(Group), 0, Force);
  EXPECT_NEAR(Force[0], -10.f, 0.5f);
}

// Friction along a set direction (X): type 1 holds only along it, type 2
// also across it (Y) with its second limit; both models.
TEST_F(KineticContactJointTest, OneDirectionFrictionHoldsAlongItsDirectionOnly) {
  struct FCase {
    const char* What;
    int Type, Model;
    bool bHoldsAlong, bHoldsAcross;
  };
  const FCase Cases[] = {
      {"box, one direction", 1, 0, true, false},
      {"box, two directions", 2, 0, true, true},
      {"Coulomb, one direction", 1, 1, true, false},
      {"Coulomb, two directions", 2, 1, true, true},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    KdtContactGroupReset(Group);
    KdtBodySetPosition(Body, 0, 0, 0.5f);
    KdtBodySetLinearVelocity(Body, 0, 0, 0);
    KdtBodySetAngularVelocity(Body, 0, 0, 0);
    FKdtContactParams P{};
    KdtContactParamsSetType(&P, C.Type);
    KdtContactParamsSetFrictionModel(&P, C.Model);
    KdtContactParamsSetFriction(&P, 2.5f);
    KdtContactParamsSetFrictionCoeff(&P, 1.f);
    Rest(P);
    for (FKdtContact* K = KdtContactGroupGetFirstContact(Group); K; K = KdtContactGroupGetNextContact(Group, K))
      KdtContactSetDirection(K, 1.f, 0.f, 0.f);
    EXPECT_EQ(Push(5.f, -20.f) < 0.01f, C.bHoldsAlong);
    KdtBodySetLinearVelocity(Body, 0, 0, 0);
    EXPECT_EQ(Push(0.f, -20.f, 5.f) < 0.01f, C.bHoldsAcross);
  }
}

// Coulomb friction 0.5 under a weight of 20: holds 8, slides under 12.
TEST_F(KineticContactJointTest, CoulombFrictionScalesWithTheNormalForce) {
  KdtBodySetMass(Body, 2.f);
  FKdtContactParams P{};
  KdtContactParamsSetType(&P, 2);
  KdtContactParamsSetFrictionModel(&P, 1);
  KdtContactParamsSetFrictionCoeff(&P, 0.5f);
  Rest(P);
  EXPECT_LT(Push(8.f, -20.f), 0.01f);
  EXPECT_GT(Push(12.f, -20.f), 0.2f);
}

// Slip lets the body creep at slip x force per contact: 0.01 x 5 / 4.
TEST_F(KineticContactJointTest, SlipCreepsInProportionToTheForce) {
  FKdtContactParams P{};
  KdtContactParamsSetType(&P, 2);
  KdtContactParamsSetFrictionModel(&P, 0);
  KdtContactParamsSetFriction(&P, 3.4028235e+38f);
  KdtContactParamsSetSlip(&P, 0.01f);
  Rest(P);
  Push(5.f, -20.f);
  MeVector3 V;
  KdtBodyGetLinearVelocity(Body, V);
  EXPECT_NEAR(V[0], 0.0125f, 0.0125f * 0.15f);
}

// In a world with an epsilon, the epsilon is the least slip: a slip up to it
// holds as rigidly as no slip (the world's CFM, epsilon x step), and slip
// beyond it creeps at the excess x force per contact.
TEST_F(KineticContactJointTest, SlipBeyondTheWorldEpsilonCreeps) {
  KdtWorldSetEpsilon(World, 0.01f);
  struct FCase {
    float Slip;
    float Creep;  // units a second
  };
  const FCase Cases[] = {{0.f, 0.f}, {0.005f, 0.f}, {0.01f, 0.f}, {0.02f, 0.0125f}, {0.05f, 0.05f}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Slip);
    KdtContactGroupReset(Group);
    KdtBodySetPosition(Body, 0, 0, 0.5f);
    KdtBodySetLinearVelocity(Body, 0, 0, 0);
    FKdtContactParams P{};
    KdtContactParamsSetType(&P, 2);
    KdtContactParamsSetFrictionModel(&P, 0);
    KdtContactParamsSetFriction(&P, 3.4028235e+38f);
    KdtContactParamsSetSlip(&P, C.Slip);
    Rest(P);
    Push(5.f, -20.f);
    MeVector3 V;
    KdtBodyGetLinearVelocity(Body, V);
    // The world's own give, 0.01 / 60 x 5 / 4, is 0.0002.
    EXPECT_NEAR(V[0], C.Creep, std::max(0.001f, C.Creep * 0.15f));
  }
}

// The adhesion of a soft contact is as soft: a surface rising at 0.5 a
// second under a contact of softness 3 (ODE's CFM 3 / 60 at 60 Hz, pushing
// along the normal and pulling through the adhesion alike) lags by the
// unit mass's weight of 10 x 0.05 / 2.
TEST_F(KineticContactJointTest, AdhesionGivesWithTheContactsSoftness) {
  FKdtContactParams P{};
  KdtContactParamsSetMaxAdhesiveForce(&P, 3.4028235e+38f);
  KdtContactParamsSetSoftness(&P, 3.f);
  Rest(P, 1);
  KdtContactGroupGetFirstContact(Group)->WorldVelocity[2] = 0.5f;
  Push(0.f, -10.f);
  MeVector3 V;
  KdtBodyGetLinearVelocity(Body, V);
  EXPECT_NEAR(V[2], 0.25f, 0.03f);
}

// Adhesion 30 holds the unit mass down under its weight of 10 against a
// pull of 16 (net 6); a pull of 41 tears it off.
TEST_F(KineticContactJointTest, AdhesionHoldsUpToItsForce) {
  FKdtContactParams P{};
  KdtContactParamsSetMaxAdhesiveForce(&P, 30.f);
  Rest(P, 1);
  EXPECT_LT(Push(0.f, 16.f - 10.f), 0.01f);
  EXPECT_GT(Push(0.f, 41.f - 10.f), 0.1f);
}

// A surface rising at 0.5 a second under an adhesive contact carries the
// unit mass up with it against its weight, as far in a second.
TEST_F(KineticContactJointTest, AdhesionFollowsASurfaceMovingAlongTheNormal) {
  FKdtContactParams P{};
  KdtContactParamsSetMaxAdhesiveForce(&P, 3.4028235e+38f);
  Rest(P, 1);
  KdtContactGroupGetFirstContact(Group)->WorldVelocity[2] = 0.5f;
  EXPECT_NEAR(Push(0.f, -10.f), 0.5f, 0.05f);
  MeVector3 V;
  KdtBodyGetLinearVelocity(Body, V);
  EXPECT_NEAR(V[2], 0.5f, 0.02f);
}

// A disabled group acts not at all.
TEST_F(KineticContactJointTest, DisabledGroupLetsTheBodyGo) {
  FKdtContactParams P{};
  Rest(P);
  KdtConstraintDisable(KdtContactGroupGetConstraint(Group));
  EXPECT_GT(Push(0.f, -10.f), 1.f);
  EXPECT_EQ(KdtContactGroupGetCount(Group), 4);
  KdtContactGroupReset(Group);
  EXPECT_EQ(KdtContactGroupGetCount(Group), 0);
}

}  // namespace
