// The skeletal joint and hinge on a plain ODE world that the test steps
// itself: a one-unit limb hangs from the joint under its weight.
#include "Platform/Physics/ODE/KineticJointsODE.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr dReal Step = 1.0 / 60.0;
constexpr dReal Gravity = 9.81;

// How the limb hangs: joined to the world as the first or second body, or
// to a parent body held in place.
enum class EOrder { WorldFirst, LimbFirst, ParentFirst };

class KineticJointsODETest : public ::testing::Test {
protected:
  void SetUp() override {
    dInitODE2(0);
    World = dWorldCreate();
    dWorldSetGravity(World, 0, 0, -Gravity);
    dWorldSetQuickStepNumIterations(World, 40);
    Limb = MakeBox(0.5, 0, 0);
  }
  void TearDown() override {
    if (Joint)
      KJointDestroy(Joint);
    dWorldDestroy(World);
    dCloseODE();
  }

  // A box of mass 1, one unit along X, centred at X, Y, Z.
  dBodyID MakeBox(dReal X, dReal Y, dReal Z) {
    dBodyID B = dBodyCreate(World);
    dMass M;
    dMassSetBoxTotal(&M, 1, 1, 0.2, 0.2);
    dBodySetMass(B, &M);
    dBodySetPosition(B, X, Y, Z);
    return B;
  }

  // The joint at the world origin: the limb's frame at its inner end.
  FKJointODE* Join(EOrder Order, bool bSkeletal) {
    // The skeletal joint twists about the limb, the hinge turns about Y.
    const dReal Primary[3] = {bSkeletal ? 1.0 : 0.0, bSkeletal ? 0.0 : 1.0, 0};
    const dReal Ortho[3] = {bSkeletal ? 0.0 : 1.0, bSkeletal ? 1.0 : 0.0, 0};
    FKJointFrame Outer = {{0, 0, 0}, {Primary[0], Primary[1], 0}, {Ortho[0], Ortho[1], 0}};
    const FKJointFrame Inner = {{-0.5, 0, 0}, {Primary[0], Primary[1], 0}, {Ortho[0], Ortho[1], 0}};
    dBodyID Parent = nullptr;
    if (Order == EOrder::ParentFirst) {
      Parent = MakeBox(-0.5, 0, 0);
      dJointID Fixed = dJointCreateFixed(World, nullptr);
      dJointAttach(Fixed, Parent, nullptr);
      dJointSetFixed(Fixed);
      Outer.Position[0] = 0.5;
    }
    dBodyID First = Order == EOrder::LimbFirst ? Limb : Parent;
    dBodyID Second = Order == EOrder::LimbFirst ? nullptr : Limb;
    const FKJointFrame& FirstFrame = Order == EOrder::LimbFirst ? Inner : Outer;
    const FKJointFrame& SecondFrame = Order == EOrder::LimbFirst ? Outer : Inner;
    if (bSkeletal) {
      FKSkeletalLimits L;
      L.ConePrimary = 0.35;
      L.ConeSecondary = 0.87;
      L.TwistLow = -0.3;
      L.TwistHigh = 0.3;
      return KJointCreateSkeletal(World, First, Second, FirstFrame, SecondFrame, L);
    }
    FKHingeLimits L;
    L.bLimited = 1;
    L.Low = -0.4;
    L.High = 0.6;
    return KJointCreateHinge(World, First, Second, FirstFrame, SecondFrame, L);
  }

  void Solve() {
    KJointsBeforeSolve(World, Step);
    dWorldQuickStep(World, Step);
  }

  // The limb's axis: its swing towards Y and Z from the world's X (the
  // cone's angles), measured from the body alone.
  void LimbSwing(dReal& U, dReal& V) {
    dVector3 D;
    dBodyVectorToWorld(Limb, 1, 0, 0, D);
    const dReal Theta = std::acos(std::clamp(D[0], dReal(-1), dReal(1)));
    const dReal R = std::max(std::sqrt(D[1] * D[1] + D[2] * D[2]), dReal(1e-12));
    U = Theta * D[1] / R;
    V = Theta * D[2] / R;
  }

  dWorldID World = nullptr;
  dBodyID Limb = nullptr;
  FKJointODE* Joint = nullptr;
};

class KineticJointsODEOrderTest : public KineticJointsODETest, public ::testing::WithParamInterface<EOrder> {};
using KineticJointsODESweepTest = KineticJointsODEOrderTest;

// Under its weight and a pull of twice its weight at its tip swept twice
// round the cone, with a twisting torque that changes side every second,
// the limb stays inside the ellipse by 10% and the twist stops by 0.05.
TEST_P(KineticJointsODESweepTest, SweptPullStaysInsideConeAndTwist) {
  Joint = Join(GetParam(), true);
  ASSERT_NE(Joint, nullptr);
  dReal WorstCone = 0, WorstTwist = 0;
  const int Steps = 600;
  for (int i = 0; i < Steps; i++) {
    const dReal A = 4 * M_PI * i / Steps;
    dVector3 Tip;
    dBodyGetRelPointPos(Limb, 0.5, 0, 0, Tip);
    dBodyAddForceAtPos(Limb, 0, 2 * Gravity * std::cos(A), 2 * Gravity * std::sin(A), Tip[0], Tip[1], Tip[2]);
    dVector3 Axis;
    dBodyVectorToWorld(Limb, 1, 0, 0, Axis);
    const dReal T = (i / 60) % 2 ? -0.1 : 0.1;
    dBodyAddTorque(Limb, T * Axis[0], T * Axis[1], T * Axis[2]);
    Solve();
    dReal U, V, Twist;
    KJointGetSwingTwist(Joint, U, V, Twist);
    WorstCone = std::max(WorstCone, std::sqrt((U / 0.35) * (U / 0.35) + (V / 0.87) * (V / 0.87)));
    WorstTwist = std::max({WorstTwist, Twist - 0.3, -0.3 - Twist});
    dReal P0[3], P1[3];
    KJointGetPosition(Joint, 0, P0);
    KJointGetPosition(Joint, 1, P1);
    ASSERT_LT(std::hypot(P0[0] - P1[0], P0[1] - P1[1], P0[2] - P1[2]), 0.02) << "step " << i;
  }
  EXPECT_LE(WorstCone, 1.1);
  EXPECT_LE(WorstTwist, 0.05);
  // The sweep reached the rim and the stops.
  EXPECT_GT(WorstCone, 0.9);
  EXPECT_GT(WorstTwist, -0.05);
}

// The swept limb is the second body: its cone and twist are measured in the
// world's or the parent's frame.
INSTANTIATE_TEST_SUITE_P(ParentFirst, KineticJointsODESweepTest,
                         ::testing::Values(EOrder::WorldFirst, EOrder::ParentFirst));

// A constant pull across either cone axis, without weight, rests on the rim
// at that axis's angle.
TEST_F(KineticJointsODETest, ConstantPullRestsOnRimAtEachAxisAngle) {
  struct FCase {
    EOrder Order;
    dReal Fy, Fz, WantU, WantV;
  } Cases[] = {{EOrder::WorldFirst, 10, 0, 0.35, 0}, {EOrder::WorldFirst, -10, 0, -0.35, 0},
               {EOrder::WorldFirst, 0, 10, 0, 0.87},  {EOrder::WorldFirst, 0, -10, 0, -0.87},
               {EOrder::LimbFirst, 10, 0, 0.35, 0},   {EOrder::LimbFirst, 0, -10, 0, -0.87},
               {EOrder::ParentFirst, 0, 10, 0, 0.87}, {EOrder::ParentFirst, -10, 0, -0.35, 0}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "order " << int(C.Order) << ", pull " << C.Fy << ", " << C.Fz);
    TearDown();
    Joint = nullptr;
    SetUp();
    dWorldSetGravity(World, 0, 0, 0);
    dBodySetAngularDamping(Limb, 0.05);
    Joint = Join(C.Order, true);
    for (int i = 0; i < 600; i++) {
      dVector3 Tip;
      dBodyGetRelPointPos(Limb, 0.5, 0, 0, Tip);
      dBodyAddForceAtPos(Limb, 0, C.Fy, C.Fz, Tip[0], Tip[1], Tip[2]);
      Solve();
    }
    dReal U, V;
    LimbSwing(U, V);
    EXPECT_NEAR(U, C.WantU, 0.03);
    EXPECT_NEAR(V, C.WantV, 0.03);
  }
}

// A convulsion's halved cones with stiffness 1000 hold a pulled limb just
// past the half angle (a torque of about 10 over a stiffness of 1000);
// doubled back with the rigid stiffness it rests on
// the first rim again.
TEST_F(KineticJointsODETest, ScaledConeHoldsPulledLimbAtNewRim) {
  dWorldSetGravity(World, 0, 0, 0);
  dBodySetAngularDamping(Limb, 0.05);
  Joint = Join(EOrder::WorldFirst, true);
  const struct {
    dReal Scale, Stiffness, Want;
  } Steps[] = {{0.5, 1000, 0.175 + 10.0 / 1000}, {2, 3.402823e+38, 0.35}};
  for (const auto& S : Steps) {
    KJointScaleLimits(Joint, S.Scale, S.Stiffness);
    for (int i = 0; i < 600; i++) {
      dVector3 Tip;
      dBodyGetRelPointPos(Limb, 0.5, 0, 0, Tip);
      dBodyAddForceAtPos(Limb, 0, 10, 0, Tip[0], Tip[1], Tip[2]);
      Solve();
    }
    dReal U, V;
    LimbSwing(U, V);
    EXPECT_NEAR(U, S.Want, 0.01) << "scale " << S.Scale;
  }
}

// Scaling halves both cone angles and sets their stiffness; the twist
// stops stay. The hinge's stops scale the same way.
TEST_F(KineticJointsODETest, ScaleLimitsScalesConesAndHingeStopsNeverTwist) {
  Joint = Join(EOrder::WorldFirst, true);
  KJointScaleLimits(Joint, 0.5, 1000);
  const FKSkeletalLimits& L = KJointSkeletalLimits(Joint);
  EXPECT_DOUBLE_EQ(L.ConePrimary, 0.175);
  EXPECT_DOUBLE_EQ(L.ConeSecondary, 0.435);
  EXPECT_DOUBLE_EQ(L.ConeStiffness, 1000);
  EXPECT_DOUBLE_EQ(L.TwistLow, -0.3);
  EXPECT_DOUBLE_EQ(L.TwistHigh, 0.3);
  FKJointODE* Hinge = KJointCreateHinge(World, nullptr, MakeBox(0, 2, 0), {{0, 2, 0}, {0, 0, 1}, {1, 0, 0}},
                                        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, FKHingeLimits{1, -0.4, 0.6, 0, 0});
  KJointScaleLimits(Hinge, 2, 5e8);
  EXPECT_DOUBLE_EQ(KJointHingeLimits(Hinge).Low, -0.8);
  EXPECT_DOUBLE_EQ(KJointHingeLimits(Hinge).High, 1.2);
  EXPECT_DOUBLE_EQ(KJointHingeLimits(Hinge).Stiffness, 5e8);
  KJointDestroy(Hinge);
}

// A hinge about Y with stops -0.4 and 0.6: the limb's weight turns it
// about Y (its tip down) onto a stop, the high one while the limb is the
// second body and the low one (the world turning against the limb) while it
// is the first.
TEST_P(KineticJointsODEOrderTest, HingeRestsOnItsStop) {
  Joint = Join(GetParam(), false);
  ASSERT_NE(Joint, nullptr);
  dBodySetAngularDamping(Limb, 0.05);
  for (int i = 0; i < 600; i++)
    Solve();
  dReal U, V;
  LimbSwing(U, V);
  const dReal Want = GetParam() == EOrder::LimbFirst ? 0.4 : 0.6;
  EXPECT_NEAR(U, 0, 0.01);
  EXPECT_NEAR(V, -Want, 0.03);
  dReal Su, Sv, Angle;
  KJointGetSwingTwist(Joint, Su, Sv, Angle);
  EXPECT_NEAR(Angle, GetParam() == EOrder::LimbFirst ? -0.4 : 0.6, 0.03);
}

// Without its limit the hinge lets the limb hang straight down.
TEST_F(KineticJointsODETest, HingeWithoutLimitHangsDown) {
  Joint = Join(EOrder::WorldFirst, false);
  KJointHingeLimits(Joint).bLimited = 0;
  dBodySetAngularDamping(Limb, 0.5);
  for (int i = 0; i < 1200; i++)
    Solve();
  dReal U, V;
  LimbSwing(U, V);
  EXPECT_NEAR(V, -M_PI / 2, 0.05);
}

INSTANTIATE_TEST_SUITE_P(BodyOrders, KineticJointsODEOrderTest,
                         ::testing::Values(EOrder::WorldFirst, EOrder::LimbFirst, EOrder::ParentFirst));

// The mend: one body at both ends makes no joint.
TEST_F(KineticJointsODETest, OneBodyAtBothEndsMakesNoJoint) {
  const FKJointFrame F = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_EQ(KJointCreateSkeletal(World, Limb, Limb, F, F, FKSkeletalLimits{}), nullptr);
  EXPECT_EQ(KJointCreateHinge(World, Limb, Limb, F, F, FKHingeLimits{}), nullptr);
  EXPECT_EQ(KJointCreateSkeletal(World, nullptr, nullptr, F, F, FKSkeletalLimits{}), nullptr);
}

}  // namespace
