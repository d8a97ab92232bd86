// The tracked vehicle: the drive's forces and torques (reverse steering,
// turning with speed or in place, damping, sleeping bodies), the wheels'
// steering and the frame's input copies and repulsor contact counts.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Tests/Support/Engine/KineticKitDouble.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulTreadCraft.h"

namespace {

// Runs the tracked vehicle's update against a kinetic-kit double that records the forces handed to
// it, so a test compares numbers instead of simulating motion. A test places a vehicle, gives it a
// body through Kit, sets coefficients and inputs, calls UpdateVehicle or Tick, then reads the
// recorded force A and torque B or the vehicle's own fields. The body must be awake before the
// update, or no forces are recorded. UpdateVehicle works from OutputThrottle and OutputSteering,
// which Tick fills from Throttle and Steering.
class zulTreadCraftTest : public FzulBaseTest {
public:
  FKineticKitDouble Kit;
  // Numbers the vehicles and their drivers, so that several made in one test get different names.
  INT Made = 0;

  // An awake tracked vehicle at the origin facing +X, with a driver; every
  // coefficient 0 but those a case sets.
  AzulTreadCraft* MakeTread() {
    AzulTreadCraft* T = (AzulTreadCraft*)Place(AzulTreadCraft::StaticClass(), *FString::Printf("Tread%d", Made),
                                               FVector(0, 0, 0), 10.f, 40.f);
    T->DrawScale = 1.f;
    T->DrawScale3D = FVector(1, 1, 1);
    T->LocalNetRole = ROLE_Authority;
    T->Driver = PlacePawn(*FString::Printf("TreadDriver%d", Made), FVector(0, 0, 500));
    Made++;
    // GiveBody leaves the body asleep and a sleeping body gets no forces, so without this call
    // LastForces would find nothing.
    KdtBodyEnable(Kit.GiveBody(T));
    return T;
  }
  // The force and torque of the last KAddForces on T.
  FKineticKitDouble::FForces LastForces(AzulTreadCraft* T) {
    const auto Calls = Kit.ForcesOn(T);
    // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that returns a
    // value; the next line handles the empty list.
    EXPECT_FALSE(Calls.empty());
    return Calls.empty() ? FKineticKitDouble::FForces{} : Calls.back();
  }
};

// Positive steering gives a negative torque. Without turn-in-place its strength is speed over
// MaxThrust, held at 1: 200 / 400 x 1000 = 500, while 800 / 400 is cut to 1 and gives 1000.
TEST_F(zulTreadCraftTest, TurningFollowsSteeringSpeedAndDirection) {
  struct FCase {
    const char* What;
    FLOAT Throttle, Steering, Speed;
    bool bTurnInPlace;
    FLOAT YawTorque;  // expected torque along Up
  };
  // TurnTorque 1000, MaxThrust 400, ReverseSteerThreshold -0.1.
  const FCase Cases[] = {
      {"standing without turn-in-place cannot turn", 0.f, 1.f, 0.f, false, 0.f},
      {"at half speed turning is half strength", 0.5f, 1.f, 200.f, false, -500.f},
      {"at MaxThrust and above turning is full", 0.5f, 1.f, 800.f, false, -1000.f},
      {"turn-in-place pivots standing", 0.f, 1.f, 0.f, true, -1000.f},
      {"below the reverse threshold the turn inverts", -0.5f, 1.f, 800.f, false, 1000.f},
      {"at the threshold it does not", -0.1f, 1.f, 800.f, false, -1000.f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // A new vehicle for each case keeps an earlier case's turn-in-place flag from carrying over.
    AzulTreadCraft* T = MakeTread();
    T->TurnTorque = 1000.f;
    T->MaxThrust = 400.f;
    T->ReverseSteerThreshold = -0.1f;
    if (C.bTurnInPlace)
      T->VehicleFlags |= AzulVehicle::bVehicleTurnInPlace;
    T->Velocity = FVector(C.Speed, 0, 0);
    // The outputs are set directly because UpdateVehicle is called here without Tick, which would
    // copy them from the inputs.
    T->OutputThrottle = C.Throttle;
    T->OutputSteering = C.Steering;
    T->UpdateVehicle(0.1f);
    const auto Call = LastForces(T);
    EXPECT_NEAR(Call.B.Z, C.YawTorque, 1e-2f);
  }
}

TEST_F(zulTreadCraftTest, ForcesThrustAndDampTheHull) {
  AzulTreadCraft* T = MakeTread();
  T->MaxThrust = 400.f;
  T->LongDamping = 2.f;
  T->IdleDamping = 3.f;
  T->ParkedDamping = 5.f;
  T->LatDamping = 7.f;
  T->ThrustPitchTorque = 11.f;
  T->Velocity = FVector(100, 10, 0);
  T->OutputThrottle = 0.5f;
  T->UpdateVehicle(0.1f);
  auto Call = LastForces(T);
  // 200 of thrust less 200 of drag is 0, so a stray idle term (-300) or parked term (-500) would
  // show.
  EXPECT_NEAR(Call.A.X, 0.5f * 400.f - 100.f * 2.f, 1e-3f);
  EXPECT_NEAR(Call.A.Y, -10.f * 7.f, 1e-3f);
  EXPECT_NEAR(Call.B.Y, 11.f * 0.5f, 1e-3f);  // the hull rears along Right
  EXPECT_NEAR(T->TreadMPH, 100.f * 3600.f / 140800.f, 1e-4f);

  // Idle and parked: both extra dampings.
  T->Driver = nullptr;
  T->OutputThrottle = 0.f;
  T->UpdateVehicle(0.1f);
  Call = LastForces(T);
  // With no thrust the three dampings add up: -100 x 10 = -1000.
  EXPECT_NEAR(Call.A.X, -100.f * (2.f + 3.f + 5.f), 1e-3f);
  // Parked damping acts sideways too, idle damping does not: -10 x 12 = -120.
  EXPECT_NEAR(Call.A.Y, -10.f * (7.f + 5.f), 1e-3f);
}

TEST_F(zulTreadCraftTest, ASleepingBodyGetsNoForcesAndReadsZeroSpeed) {
  // Placed directly, because MakeTread would wake the body.
  AzulTreadCraft* T = (AzulTreadCraft*)Place(AzulTreadCraft::StaticClass(), nullptr, FVector(0, 0, 0));
  Kit.GiveBody(T);  // asleep
  T->Velocity = FVector(300, 0, 0);
  // A non-zero start shows that the update really writes the 0.
  T->TreadMPH = 9.f;
  T->MaxThrust = 400.f;
  T->OutputThrottle = 1.f;
  T->UpdateVehicle(0.1f);
  EXPECT_EQ(T->TreadMPH, 0.f);
  EXPECT_TRUE(Kit.ForcesOn(T).empty());
}

TEST_F(zulTreadCraftTest, SteerableWheelsFollowAtTheirSpeed) {
  AzulTreadCraft* T = MakeTread();
  // 100 degrees per second over a 0.1 s update gives the 10 degree limit on one step.
  T->WheelSteerSpeed = 100.f;
  T->MaxWheelSteerAngle = 30.f;
  BYTE Types[] = {0, 1, 2};
  for (BYTE Type : Types) {
    USVehicleWheel* W = (USVehicleWheel*)Make(USVehicleWheel::StaticClass());
    W->SteerType = Type;
    // A value no step would give, so the 0 expected of type 0 must have been written. Type 1
    // follows the steering angle and type 2 takes its opposite.
    W->SteerDegrees = 99.f;
    T->Wheels.AddItem(W);
  }
  T->OutputSteering = 1.f;
  T->UpdateVehicle(0.1f);  // at most 10 degrees toward -30
  EXPECT_NEAR(T->WheelSteerAngle, -10.f, 1e-4f);
  EXPECT_EQ(T->Wheels(0)->SteerDegrees, 0.f);
  EXPECT_NEAR(T->Wheels(1)->SteerDegrees, -10.f, 1e-4f);
  EXPECT_NEAR(T->Wheels(2)->SteerDegrees, 10.f, 1e-4f);
  // Five more steps of 10 would reach -60; the angle stops at -30 after two of them.
  for (int i = 0; i < 5; i++)
    T->UpdateVehicle(0.1f);
  EXPECT_NEAR(T->WheelSteerAngle, -30.f, 1e-4f);
}

TEST_F(zulTreadCraftTest, TheFrameCopiesInputsWakesTheBodyAndCountsContacts) {
  AzulTreadCraft* T = (AzulTreadCraft*)Place(AzulTreadCraft::StaticClass(), nullptr, FVector(0, 0, 0));
  T->LocalNetRole = ROLE_Authority;
  UKineticParams* Params = (UKineticParams*)Make(UKineticParams::StaticClass());
  T->RigidBodyParams = Params;
  FKdtBody* Body = Kit.GiveBody(T);
  // Only the addresses matter: they serve as distinct keys into Kit.ContactCounts.
  static int Groups[3];
  for (int i = 0; i < 3; i++) {
    AKRepulsor* R = (AKRepulsor*)Place(AKRepulsor::StaticClass(), nullptr, FVector(0, 0, 0));
    R->RepelContact = i == 1 ? nullptr : reinterpret_cast<FKdtContactGroup*>(&Groups[i]);
    Params->RepulsorList.AddItem(R);
    // The counts are 4, 5 and 6. The 5 is filed under the null group, so looking up the middle
    // repulsor's missing group would turn its 7 into 5.
    Kit.ContactCounts[R->RepelContact] = 4 + i;
  }
  T->RepulsorContacts.Add(2);  // fewer entries than repulsors
  T->RepulsorContacts(1) = 7;
  T->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(T->RepulsorContacts(0), 4);
  EXPECT_EQ(T->RepulsorContacts(1), 7) << "a repulsor without a contact group keeps its count";
  EXPECT_TRUE(Kit.CallsOn(Body, "KdtBodyEnable").empty()) << "no input, no wake-up";

  T->Throttle = -0.5f;
  T->Steering = 0.25f;
  T->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(T->OutputThrottle, -0.5f);
  EXPECT_EQ(T->OutputSteering, 0.25f);
  EXPECT_FALSE(Kit.CallsOn(Body, "KdtBodyEnable").empty());
}

}  // namespace
