// The constraint actors' joints on the kit on ODE, stepped by the test: the
// hinge's stops holding a target, its motor and angle controller, the cone
// limit, and a four-wheel car on car-wheel joints (steering toward a target
// with the engine's steering law, locked wheels, the suspension at rest,
// dropped and lifted).
#include "Engine/Physics/KineticClasses.h"
#include "Platform/Physics/KineticConstraints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float Step = 1.f / 60.f;
constexpr float Gravity = 9.81f;

class KineticConstraintsODETest : public ::testing::Test {
protected:
  void SetUp() override {
    World = KdtWorldCreate(0, 0, 1.f, 1.f);
    KdtWorldSetEpsilon(World, 1e-5f);
    KdtWorldSetGamma(World, 0.2f);
  }
  void TearDown() override {
    for (FKdtConstraint* C : Joints)
      KdtConstraintDestroy(C);
    KdtWorldDestroy(World);
  }
  FKdtBody* Body(float X, float Y, float Z, float Mass) {
    FKdtBody* B = KdtBodyCreate(World);
    KdtBodySetMass(B, Mass);
    const float I[3][3] = {{0.4f * Mass, 0, 0}, {0, 0.4f * Mass, 0}, {0, 0, 0.4f * Mass}};
    KdtBodySetInertiaTensor(B, I);
    KdtBodySetPosition(B, X, Y, Z);
    KdtBodyEnable(B);
    return B;
  }
  // A joint of Body1 and Body2 at the world point At, both frames with the
  // same primary and orthogonal axes.
  FKdtConstraint* Join(FKdtConstraint* C, FKdtBody* Body1, FKdtBody* Body2, const MeVector3 At,
                       const MeVector3 Primary, const MeVector3 Orthogonal) {
    KdtConstraintSetBodies(C, Body1, Body2);
    FKdtBody* Bodies[2] = {Body1, Body2};
    for (int Which = 0; Which < 2; Which++) {
      MeVector3 P;
      KdtConvertPositionVector(nullptr, At, Bodies[Which], P);
      KdtConstraintBodySetPositionRel(C, Which, P[0], P[1], P[2]);
      KdtConstraintBodySetAxesRel(C, Which, Primary[0], Primary[1], Primary[2], Orthogonal[0], Orthogonal[1],
                                  Orthogonal[2]);
    }
    Joints.push_back(C);
    return C;
  }
  void Run(float Seconds, const std::vector<FKdtBody*>& Weighted, void (*EachStep)(void*) = nullptr,
           void* Data = nullptr) {
    for (int n = 0; n < (int)std::lround(Seconds / Step); n++) {
      for (FKdtBody* B : Weighted)
        KdtBodyAddForce(B, 0.f, 0.f, -Gravity * KdtBodyGetMass(B));
      if (EachStep)
        EachStep(Data);
      KdtWorldStep(World, Step);
    }
  }
  FKdtWorld* World = nullptr;
  std::vector<FKdtConstraint*> Joints;
};

const MeVector3 Origin = {0, 0, 0}, Ex = {1, 0, 0}, Ey = {0, 1, 0}, Ez = {0, 0, 1};

// Both stops at a quarter turn hold the hinge there; stops moved to the
// second target move the hold.
TEST_F(KineticConstraintsODETest, HingeStopsHoldTheTarget) {
  FKdtBody* Door = Body(0.f, 0.f, 0.f, 1.f);
  FKdtConstraint* Hinge = Join(KdtHingeCreate(World), Door, nullptr, Origin, Ez, Ex);
  FKdtLimit* Limit = KdtHingeGetLimit(Hinge);
  ASSERT_NE(Limit, nullptr);
  for (float Target : {1.5707963f, -0.7853982f}) {
    KdtLimitSetLowerLimit(Limit, Target, 0.f, 0.f);
    KdtLimitSetUpperLimit(Limit, Target, 0.f, 0.f);
    KdtLimitActivateLimits(Limit, 1);
    KdtConstraintEnable(Hinge);
    Run(2.f, {});
    EXPECT_NEAR(KdtLimitGetPosition(Limit), Target, 0.01f);
  }
  // Only the hinge's own turn: the door stays where it was hinged.
  MeVector3 P;
  KdtBodyGetPosition(Door, P);
  EXPECT_NEAR(std::hypot(P[0], P[1]), 0.f, 1e-3f);
}

// The motor turns the hinge at its speed; the controller brings it to the
// target and keeps it within the gap's proportional drive.
TEST_F(KineticConstraintsODETest, HingeMotorAndController) {
  FKdtBody* Wheel = Body(0.f, 0.f, 0.f, 1.f);
  FKdtBody* Base = Body(0.f, 0.f, -1.f, 1000.f);
  FKdtConstraint* Hinge = Join(KdtHingeCreate(World), Base, Wheel, Origin, Ez, Ex);
  KdtConstraintEnable(Hinge);
  FKdtLimit* Limit = KdtHingeGetLimit(Hinge);
  KdtLimitSetLimitedForceMotor(Limit, 1.f, 100.f);
  Run(0.5f, {});
  EXPECT_NEAR(KdtLimitGetPosition(Limit), 0.5f, 0.02f);
  auto Control = [](void* L) { KdtLimitController((FKdtLimit*)L, -0.4f, 0.2f, 2.f, 100.f); };
  Run(2.f, {}, Control, Limit);
  EXPECT_NEAR(KdtLimitGetPosition(Limit), -0.4f, 0.01f);
  MeVector3 Force;
  KdtConstraintGetForce(Hinge, 0, Force);
  EXPECT_TRUE(std::isfinite(Force[0]));
}

// A pendulum on a ball joint swings only as far as its cone lets it.
TEST_F(KineticConstraintsODETest, ConeLimitKeepsThePrimaryAxisInside) {
  FKdtBody* Bob = Body(0.f, 0.f, -1.f, 1.f);
  const MeVector3 Top = {0, 0, 0}, Down = {0, 0, -1};
  KdtConstraintEnable(Join(KdtBSJointCreate(World), Bob, nullptr, Top, Down, Ex));
  FKdtConstraint* Cone = Join(KdtConeLimitCreate(World), Bob, nullptr, Top, Down, Ex);
  KdtConeLimitSetConeHalfAngle(Cone, 0.3f);
  KdtConeLimitSetStiffnessAndDamping(Cone, 0.f, 0.f);
  KdtConstraintEnable(Cone);
  KdtBodySetLinearVelocity(Bob, 3.f, 0.f, 0.f);
  float Widest = 0.f;
  for (int n = 0; n < 120; n++) {
    Run(Step, {Bob});
    MeVector3 P;
    KdtBodyGetPosition(Bob, P);
    Widest = std::max(Widest, std::atan2(std::hypot(P[0], P[1]), -P[2]));
  }
  EXPECT_GT(Widest, 0.25f);
  EXPECT_LT(Widest, 0.32f);
  MeVector3 P;
  KdtBodyGetPosition(Bob, P);
  EXPECT_NEAR(std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]), 1.f, 0.01f);
}

// A chassis on four car wheels at (+-1, +-0.8), the joints 0.5 under the
// chassis centre; gain 1500, rest -0.05, travel -0.15 to 0.10.
struct FCar {
  FKdtBody* Chassis;
  FKdtBody* Wheels[4];
  FKdtConstraint* Joints[4];
  FKdtCarWheel* Views[4];
};

class KineticCarTest : public KineticConstraintsODETest {
protected:
  static constexpr float Rest = -0.05f, Upper = 0.10f, Lower = -0.15f, Gain = 1500.f, Damping = 150.f;

  // The wheels stand at the rest point below their joints; wheels held by
  // the world keep still (their chassis hangs on them).
  FCar Car(float ChassisMass, float WheelMass, bool bHeldWheels) {
    FCar C;
    C.Chassis = Body(0.f, 0.f, 1.f, ChassisMass);
    const float Corners[4][2] = {{1, 0.8f}, {1, -0.8f}, {-1, 0.8f}, {-1, -0.8f}};
    for (int i = 0; i < 4; i++) {
      const MeVector3 Joint = {Corners[i][0], Corners[i][1], 0.5f};
      C.Wheels[i] = Body(Corners[i][0], Corners[i][1], 0.5f + Rest, WheelMass);
      FKdtConstraint* J = Join(KdtCarWheelCreate(World), C.Chassis, C.Wheels[i], Joint, Ez, Ey);
      MeVector3 Centre = {0, 0, 0};
      KdtConstraintBodySetPositionRel(J, 1, Centre[0], Centre[1], Centre[2]);
      C.Joints[i] = J;
      C.Views[i] = KdtConstraintDCastCarWheel(J);
      KdtCarWheelSetSuspension(C.Views[i], Upper, Lower, 0.f, Gain, Damping, Rest);
      KdtConstraintEnable(J);
      if (bHeldWheels) {
        const MeVector3 At = {Corners[i][0], Corners[i][1], 0.5f + Rest};
        KdtConstraintEnable(Join(KdtBSJointCreate(World), C.Wheels[i], nullptr, At, Ez, Ex));
      }
    }
    return C;
  }
  // The wheel's offset from its joint along the steering axis.
  static float Offset(const FCar& C, int i) {
    MeVector3 Joint, Centre, AxisRel, Axis;
    KdtConstraintGetPosition(C.Joints[i], Joint);
    KdtBodyGetPosition(C.Wheels[i], Centre);
    KdtCarWheelGetSteeringAxis(C.Views[i], AxisRel);
    KdtConvertVector(C.Chassis, AxisRel, nullptr, Axis);
    return (Centre[0] - Joint[0]) * Axis[0] + (Centre[1] - Joint[1]) * Axis[1] + (Centre[2] - Joint[2]) * Axis[2];
  }
};

// Front wheels steered to 0.3 by the engine's steering law settle there;
// locked rear wheels stay straight; the car steering's query reads it.
TEST_F(KineticCarTest, FrontWheelsSteerAndRearWheelsStayLocked) {
  FCar C = Car(20.f, 1.f, false);
  for (int i = 0; i < 4; i++)
    KdtCarWheelSetSteeringLock(C.Views[i], i >= 2);
  auto Steer = [](void* Data) {
    FCar& Car = *(FCar*)Data;
    for (int i = 0; i < 2; i++) {
      const float Speed = KCarWheelSteeringSpeed(0.3f, KdtCarWheelGetSteeringAngle(Car.Views[i]), 0.1f, 2.f);
      KdtCarWheelSetSteeringLimitedForceMotor(Car.Views[i], Speed, 50.f);
    }
  };
  Run(2.f, {}, Steer, &C);
  for (int i = 0; i < 4; i++)
    EXPECT_NEAR(KdtCarWheelGetSteeringAngle(C.Views[i]), i < 2 ? 0.3f : 0.f, 0.01f) << i;
  // The wheel's spin axis turned with the steering.
  float Axis[3];
  KdtCarWheelGetHingeAxis(C.Views[0], Axis);
  EXPECT_NEAR(std::atan2(-Axis[0], Axis[1]), 0.3f, 0.02f);
}

// Standing, the chassis rests at rest + load / gain on each wheel; dropped
// 1.5 units it never passes the upper limit by 0.02; lifted, heavy wheels
// hang at the lower limit.
TEST_F(KineticCarTest, SuspensionRestsDropsAndHangs) {
  {
    FCar C = Car(20.f, 1.f, true);
    Run(3.f, {C.Chassis});
    const float Expected = Rest + 20.f * Gravity / 4.f / Gain;
    for (int i = 0; i < 4; i++)
      EXPECT_NEAR(Offset(C, i), Expected, 0.05f * std::fabs(Expected) + 1e-3f) << i;
  }
  {
    // Lightly damped, so that the drop reaches the limit.
    FCar C = Car(20.f, 1.f, true);
    for (FKdtCarWheel* View : C.Views)
      KdtCarWheelSetSuspension(View, Upper, Lower, 0.f, Gain, 10.f, Rest);
    KdtBodySetLinearVelocity(C.Chassis, 0.f, 0.f, -std::sqrt(2.f * Gravity * 1.5f));
    float Highest = -1.f;
    for (int n = 0; n < 90; n++) {
      Run(Step, {C.Chassis});
      for (int i = 0; i < 4; i++)
        Highest = std::max(Highest, Offset(C, i));
    }
    EXPECT_GT(Highest, Upper - 0.01f);
    EXPECT_LT(Highest, Upper + 0.02f);
  }
  {
    FCar C = Car(1.0e5f, 20.f, false);
    Run(2.f, {C.Wheels[0], C.Wheels[1], C.Wheels[2], C.Wheels[3]});
    for (int i = 0; i < 4; i++)
      EXPECT_NEAR(Offset(C, i), Lower, 0.01f) << i;
  }
}

// The brake (motor speed 0) stops a spinning wheel; the motor spins it up.
TEST_F(KineticCarTest, WheelMotorSpinsAndBrakes) {
  FCar C = Car(20.f, 1.f, false);
  KdtCarWheelSetSteeringLock(C.Views[0], 1);
  KdtCarWheelSetHingeLimitedForceMotor(C.Views[0], 5.f, 10.f);
  Run(1.f, {});
  float Axis[3];
  KdtCarWheelGetHingeAxis(C.Views[0], Axis);
  auto Spin = [&] {
    MeVector3 W, V;
    KdtBodyGetAngularVelocity(C.Wheels[0], W);
    KdtBodyGetAngularVelocity(C.Chassis, V);
    return (W[0] - V[0]) * Axis[0] + (W[1] - V[1]) * Axis[1] + (W[2] - V[2]) * Axis[2];
  };
  EXPECT_NEAR(std::fabs(Spin()), 5.f, 0.05f);
  KdtCarWheelSetHingeLimitedForceMotor(C.Views[0], 0.f, 10.f);
  Run(0.5f, {});
  EXPECT_NEAR(Spin(), 0.f, 0.01f);
}

}  // namespace
