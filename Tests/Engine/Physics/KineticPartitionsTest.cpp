// The engine's world step on the kit on ODE, with bodies that have no
// actor (all of the single pass): partitions and their rows, stacks that
// fall asleep and wake as a whole, the solve's accelerations, impulses and
// damping, and the integration.
#include "Engine/Physics/KineticGlue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

FKdtContactParams Friction(int Type) {
  FKdtContactParams P;
  KdtContactParamsReset(&P);
  KdtContactParamsSetType(&P, Type);
  KdtContactParamsSetFrictionModel(&P, 1);
  KdtContactParamsSetFrictionCoeff(&P, 0.5f);
  return P;
}

class KineticWorldStepTest : public ::testing::Test {
protected:
  void SetUp() override {
    World = KdtWorldCreate(0, 0, 0.95f, 0.95f);
    KdtWorldSetAutoDisable(World, 1);
    KdtWorldSetAutoDisableVelocityThreshold(World, 0.01f);
    KdtWorldSetAutoDisableAccelerationThreshold(World, 0.5f);
    KdtWorldSetAutoDisableAngularVelocityThreshold(World, 0.01f);
    KdtWorldSetAutoDisableAngularAccelerationThreshold(World, 0.5f);
    KdtWorldSetMaxMatrixSize(World, 256);
    KdtWorldSetEpsilon(World, 1e-5f);
    KdtWorldSetGamma(World, 0.2f);
  }
  void TearDown() override {
    for (FKdtContactGroup* G : Groups)
      KdtContactGroupDestroy(G);
    KdtWorldDestroy(World);
  }
  FKdtBody* Box(float X, float Y, float Z) {
    FKdtBody* B = KdtBodyCreate(World);
    KdtBodySetPosition(B, X, Y, Z);
    KdtBodyEnable(B);
    return B;
  }
  // A contact group of Upper on Lower (the world when null) with a contact
  // under each of Upper's four bottom corners (Friction3 of them with
  // friction, the rest without).
  FKdtContactGroup* Rest(FKdtBody* Upper, FKdtBody* Lower, int Friction3 = 4, int Count = 4) {
    FKdtContactGroup* G = KdtContactGroupCreate(World);
    KdtConstraintSetBodies(KdtContactGroupGetConstraint(G), Upper, Lower);
    MeVector3 P;
    KdtBodyGetPosition(Upper, P);
    const float Corners[4][2] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < Count; i++) {
      FKdtContact* C = KdtContactGroupCreateContact(G);
      C->Position[0] = P[0] + Corners[i][0];
      C->Position[1] = P[1] + Corners[i][1];
      C->Position[2] = P[2] - 0.5f;
      C->Normal[2] = 1.f;
      C->Params = Friction(i < Friction3 ? 2 : 0);
    }
    KdtConstraintEnable(KdtContactGroupGetConstraint(G));
    Groups.push_back(G);
    return G;
  }
  std::vector<FKdtBody*> Stack(float X) {
    std::vector<FKdtBody*> Boxes;
    for (int i = 0; i < 5; i++) {
      Boxes.push_back(Box(X, 0.f, 0.5f + i));
      Rest(Boxes.back(), i ? Boxes[i - 1] : nullptr);
    }
    return Boxes;
  }
  // Steps Seconds at 60 Hz, with gravity on every awake body.
  void Run(float Seconds) {
    for (int n = 0; n < (int)std::lround(Seconds * 60.f); n++) {
      for (int i = 0; FKdtBody* B = KdtWorldGetBody(World, i); i++)
        if (KdtBodyIsEnabled(B))
          KdtBodyAddForce(B, 0.f, 0.f, -9.81f * KdtBodyGetMass(B));
      KWorldStepSafeTime(World, 1.f / 60.f, nullptr, 0, 1);
    }
  }
  int Awake(const std::vector<FKdtBody*>& Boxes) {
    int N = 0;
    for (FKdtBody* B : Boxes)
      N += KdtBodyIsEnabled(B);
    return N;
  }
  FKdtWorld* World = nullptr;
  std::vector<FKdtContactGroup*> Groups;
};

struct FRowsCase {
  int Friction3, Count, Rows;
};

class KineticPartitionRowsTest : public KineticWorldStepTest, public ::testing::WithParamInterface<FRowsCase> {};

TEST_P(KineticPartitionRowsTest, RowsRoundUpToFour) {
  FKdtBody* B = Box(0.f, 0.f, 0.5f);
  if (GetParam().Count)
    Rest(B, nullptr, GetParam().Friction3, GetParam().Count);
  FKdtPartitionOutput Out;
  KBuildPartitions(World, &Out, nullptr, nullptr, 0);
  ASSERT_EQ(Out.PartitionCount, 1);
  EXPECT_EQ(Out.Partitions[0].Info.Rows, GetParam().Rows);
  EXPECT_EQ(Out.Totals.Rows, GetParam().Rows);
  EXPECT_EQ(KdtBodyGetFlags(B) & KDT_Added, 0);
}

// 3 + 1 + 1 rows, 3 + 3 + 1 + 1, and a body alone.
INSTANTIATE_TEST_SUITE_P(Rows, KineticPartitionRowsTest,
                         ::testing::Values(FRowsCase{1, 3, 8}, FRowsCase{2, 4, 8}, FRowsCase{0, 0, 0}));

TEST_F(KineticWorldStepTest, RestingStacksFallAsleepAndLeaveTheSolve) {
  const std::vector<FKdtBody*> A = Stack(0.f), B = Stack(5.f);
  FKdtPartitionOutput Out;
  KBuildPartitions(World, &Out, nullptr, nullptr, 0);
  EXPECT_EQ(Out.PartitionCount, 2);
  EXPECT_EQ(Out.Partitions[0].BodyCount, 5);
  EXPECT_EQ(Out.Partitions[0].ConstraintCount, 5);
  Run(3.f);
  EXPECT_EQ(Awake(A), 0);
  EXPECT_EQ(Awake(B), 0);
  KBuildPartitions(World, &Out, nullptr, nullptr, 0);
  EXPECT_EQ(Out.PartitionCount, 0);
  // They came to rest where they stood.
  MeVector3 P;
  KdtBodyGetPosition(A[4], P);
  EXPECT_NEAR(P[2], 4.5f, 0.05f);
}

TEST_F(KineticWorldStepTest, WakingOneBoxWakesItsStackAndLeavesTheOtherStill) {
  const std::vector<FKdtBody*> A = Stack(0.f), B = Stack(5.f);
  Run(3.f);
  ASSERT_EQ(Awake(A) + Awake(B), 0);
  std::vector<std::vector<float>> Before;
  for (FKdtBody* Box : B) {
    MeMatrix4 TM;
    KdtBodyGetTransform(Box, TM);
    Before.emplace_back(&TM[0][0], &TM[0][0] + 16);
  }
  KdtBodyEnable(A[2]);
  FKdtPartitionOutput Out;
  FKdtPartitionParams Params;
  KdtWorldGetPartitionParams(World, &Params);
  KBuildPartitions(World, &Out, KAutoDisableLastPartition, &Params, 0);
  ASSERT_EQ(Out.PartitionCount, 1);
  EXPECT_EQ(Out.Partitions[0].BodyCount, 5);
  EXPECT_EQ(Awake(A), 5);
  EXPECT_EQ(KdtBodyGetFlags(A[2]) & KDT_WokenByPartition, 0);
  EXPECT_EQ(KdtBodyGetFlags(A[0]) & KDT_WokenByPartition, KDT_WokenByPartition);
  KdtBodySetAngularVelocity(A[4], 0.f, 0.f, 2.f);
  Run(2.f);
  EXPECT_EQ(Awake(B), 0);
  for (size_t i = 0; i < B.size(); i++) {
    MeMatrix4 TM;
    KdtBodyGetTransform(B[i], TM);
    EXPECT_EQ(std::memcmp(&TM[0][0], Before[i].data(), sizeof(TM)), 0) << i;
  }
}

TEST_F(KineticWorldStepTest, WithAutoDisableOffNothingSleeps) {
  KdtWorldSetAutoDisable(World, 0);
  const std::vector<FKdtBody*> A = Stack(0.f);
  Run(3.f);
  EXPECT_EQ(Awake(A), 5);
}

TEST_F(KineticWorldStepTest, TheSolveLeavesAccelerationsAndTurnsImpulsesIntoVelocity) {
  FKdtBody* B = Box(0.f, 0.f, 0.f);
  KdtBodySetMass(B, 2.f);
  KdtBodyAddForce(B, 0.f, 0.f, -10.f);
  KdtBodyAddImpulse(B, 1.f, 0.f, 0.f);
  KdtWorldSolve(World, &B, 1, nullptr, 0, 0.01f);
  MeVector3 A, V, P, F;
  KdtBodyGetLinearAcceleration(B, A);
  KdtBodyGetLinearVelocity(B, V);
  KdtBodyGetPosition(B, P);
  KdtBodyGetForce(B, F);
  EXPECT_NEAR(A[2], -5.f, 1e-4f);
  EXPECT_NEAR(V[0], 0.5f, 1e-6f);
  EXPECT_EQ(V[2], 0.f);
  EXPECT_EQ(P[0], 0.f);
  EXPECT_EQ(P[2], 0.f);
  EXPECT_EQ(F[2], -10.f);  // kept for the check until reset
}

TEST_F(KineticWorldStepTest, DampingRemovesTheSameShareEachSecondAtAnyStep) {
  float Speeds[2];
  const float Steps[2] = {0.01f, 0.04f};
  for (int s = 0; s < 2; s++) {
    FKdtBody* B = Box(10.f * s, 0.f, 0.f);
    KdtBodySetLinearVelocity(B, 4.f, 0.f, 0.f);
    KdtBodySetLinearVelocityDamping(B, 0.5f);
    for (int n = 0; n < (int)std::lround(1.f / Steps[s]); n++)
      KWorldStepSafeTime(World, Steps[s], nullptr, 0, 1);
    MeVector3 V;
    KdtBodyGetLinearVelocity(B, V);
    Speeds[s] = V[0];
    KdtBodyDisable(B);
  }
  EXPECT_NEAR(Speeds[0], 4.f * std::exp(-0.5f), 0.05f);
  EXPECT_NEAR(Speeds[1], Speeds[0], 0.05f);
}

// A body given the upright joint as KSetStayUpright pushes it (Z held to
// world Z, rotation about Z held, stiffness 50) keeps Z up while a tipping
// torque about X pushes it for two seconds; without the joint it tips over.
TEST_F(KineticWorldStepTest, TheUprightJointKeepsZUpAgainstATippingTorque) {
  for (int bUpright = 0; bUpright < 2; bUpright++) {
    SCOPED_TRACE(bUpright ? "upright" : "free");
    FKdtBody* B = Box(10.f * bUpright, 0.f, 0.f);
    FKdtConstraint* Upright = nullptr;
    if (bUpright) {
      Upright = KdtAngular3Create(World);
      KdtConstraintSetBodies(Upright, B, nullptr);
      for (int Which = 0; Which < 2; Which++)
        KdtConstraintBodySetAxesRel(Upright, Which, 0, 0, 1, 1, 0, 0);
      KdtConstraintEnable(Upright);
      KdtAngular3EnableRotation(Upright, 0);
      KdtAngular3SetStiffness(Upright, 50.f);
    }
    float LeastUp = 1.f;
    for (int n = 0; n < 120; n++) {
      KdtBodyAddTorque(B, 2.f, 0.f, 0.f);
      KWorldStepSafeTime(World, 1.f / 60.f, nullptr, 0, 1);
      MeMatrix4 TM;
      KdtBodyGetTransform(B, TM);
      LeastUp = std::min(LeastUp, TM[2][2]);
    }
    if (bUpright) {
      EXPECT_GT(LeastUp, 0.99f) << "body Z along world Z";
      KdtConstraintDisable(Upright);
      KdtConstraintDestroy(Upright);
    } else {
      EXPECT_LT(LeastUp, 0.5f) << "tipped";
    }
    KdtBodyDisable(B);
  }
}

TEST(KineticIntegrateTest, AFastSpinTurnsExactlyAboutItsAxis) {
  // 100 radians a second about Z for 0.01 s is one radian, exactly; a
  // small-angle step would fall short.
  FKdtKeaBody K{};
  K.Quat[0] = 1.f;
  K.AngVel[2] = 100.f;
  K.LinVel[0] = 2.f;
  K.bFastSpin = 1;
  K.FastSpinAxis[2] = 1.f;
  FLOAT TM[1][4][4] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  KIntegrateSystem(&K, TM, 1, 0.01f);
  EXPECT_NEAR(2.f * std::atan2(K.Quat[3], K.Quat[0]), 1.f, 1e-5f);
  EXPECT_NEAR(TM[0][0][0], std::cos(1.f), 1e-5f);
  EXPECT_NEAR(TM[0][3][0], 0.02f, 1e-7f);
  FKdtKeaBody Slow = K;
  Slow.Quat[0] = 1.f;
  Slow.Quat[3] = 0.f;
  Slow.bFastSpin = 0;
  FLOAT TM2[1][4][4] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  KIntegrateSystem(&Slow, TM2, 1, 0.01f);
  EXPECT_LT(2.f * std::atan2(Slow.Quat[3], Slow.Quat[0]), 0.95f);
}

TEST(KineticIntegrateTest, IntegrateTMMovesByTheVelocities) {
  const FLOAT TM[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
  const FLOAT Q[4] = {1, 0, 0, 0}, V[3] = {1, 0, -2}, W[3] = {0, 0, 0};
  FLOAT Out[4][4];
  KIntegrateTM(TM, Q, V, W, 0.5f, Out);
  EXPECT_FLOAT_EQ(Out[3][0], 1.5f);
  EXPECT_FLOAT_EQ(Out[3][2], 2.f);
  EXPECT_FLOAT_EQ(Out[3][3], 1.f);
  EXPECT_FLOAT_EQ(Out[0][0], 1.f);
}

}  // namespace

// Five boxes of 2 kit units and mass 1 stacked on the floor under the
// engine's gravity (-950 units/s², 19 kit units), with the contacts the
// engine's contact pass makes between frictionless boxes: the level's
// default softness 0.01, the remaining penetration at half depth, world
// epsilon 0.01 and the single pass's gamma at 1/60 s. Contacts are made
// anew each step from where the boxes are, as the contact pass does; the
// stack stands where it was built for two seconds.
TEST_F(KineticWorldStepTest, AStackOfFiveWithTheEnginesContactParametersStandsStill) {
  KdtWorldSetAutoDisable(World, 0);
  KdtWorldSetEpsilon(World, 0.01f);
  KdtWorldSetGamma(World, 6.f / 60.f);
  constexpr float SIDE = 2.f, GRAVITY = 19.f, SOFTNESS = 0.01f, PENETRATION_SCALE = 0.5f;
  std::vector<FKdtBody*> Boxes;
  for (int i = 0; i < 5; i++) {
    Boxes.push_back(Box(0.f, 0.f, SIDE * (0.5f + i)));
    KdtBodySetMass(Boxes.back(), 1.f);
  }
  float Worst = 0.f;
  for (int n = 0; n < 120; n++) {
    std::vector<FKdtContactGroup*> Step;
    for (int i = 0; i < 5; i++) {
      MeVector3 Upper, Lower = {0.f, 0.f, -SIDE * 0.5f};
      KdtBodyGetPosition(Boxes[i], Upper);
      if (i)
        KdtBodyGetPosition(Boxes[i - 1], Lower);
      const float Depth = std::max(SIDE - (Upper[2] - Lower[2]), 0.f);
      FKdtContactGroup* G = KdtContactGroupCreate(World);
      KdtConstraintSetBodies(KdtContactGroupGetConstraint(G), Boxes[i], i ? Boxes[i - 1] : nullptr);
      const float Corners[4][2] = {{1.f, 1.f}, {1.f, -1.f}, {-1.f, -1.f}, {-1.f, 1.f}};
      for (const auto& Corner : Corners) {
        FKdtContact* C = KdtContactGroupCreateContact(G);
        C->Position[0] = Upper[0] + Corner[0];
        C->Position[1] = Upper[1] + Corner[1];
        C->Position[2] = Upper[2] - SIDE * 0.5f;
        C->Normal[2] = 1.f;
        C->Penetration = Depth * PENETRATION_SCALE;
        KdtContactParamsReset(&C->Params);
        KdtContactParamsSetType(&C->Params, 0);
        KdtContactParamsSetSoftness(&C->Params, SOFTNESS);
      }
      KdtConstraintEnable(KdtContactGroupGetConstraint(G));
      Step.push_back(G);
    }
    for (FKdtBody* B : Boxes)
      KdtBodyAddForce(B, 0.f, 0.f, -GRAVITY);
    KWorldStepSafeTime(World, 1.f / 60.f, nullptr, 0, 1);
    for (FKdtContactGroup* G : Step)
      KdtContactGroupDestroy(G);
    for (int i = 0; i < 5; i++) {
      MeVector3 P;
      KdtBodyGetPosition(Boxes[i], P);
      Worst = std::max(Worst, std::fabs(P[2] - SIDE * (0.5f + i)));
    }
  }
  // Within a fifth of an engine unit per box in the stack.
  EXPECT_LT(Worst, 0.02f) << "kit units";
}
