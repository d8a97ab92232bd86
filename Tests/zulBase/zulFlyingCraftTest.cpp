// The flying crafts: the heading functions and the heading hold, the
// chopper's sinking, rise and turbulence, the hover craft's repulsors and
// what they meet, and the plane's thrust, control input and zero-airspeed
// guard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Tests/Support/Engine/KineticKitDouble.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulChopperCraft.h"
#include "zulBase/zulHoverCraft.h"
#include "zulBase/zulPlaneCraft.h"
#include "zulBase/zulWheeledCraft.h"

namespace {

constexpr FLOAT Pi = 3.14159265359f;

// Runs the crafts against a double of the physics kit that records forces, so a test reads what a
// craft asked for and nothing moves by itself.
class zulFlyingCraftTest : public FzulBaseTest {
public:
  FKineticKitDouble Kit;

  // An awake craft of Class at the origin facing +X, with rigid-body
  // parameters, driven by an AI controller.
  template <class T>
  T* MakeCraft() {
    T* Craft = (T*)Place(T::StaticClass(), nullptr, FVector(0, 0, 0), 10.f, 40.f);
    Craft->DrawScale = 1.f;
    Craft->DrawScale3D = FVector(1, 1, 1);
    Craft->LocalNetRole = ROLE_Authority;
    Craft->RigidBodyParams = Make(UKineticParams::StaticClass());
    // The driver stands 500 above the craft, clear of it.
    Craft->Driver = PlacePawn(nullptr, FVector(0, 0, 500));
    Craft->VehicleFlags |= AzulVehicle::bDriving;
    // The controller is made as a bare object and not placed in the level, so its level and info
    // are filled in by hand.
    AController* C = (AController*)Make(AAIController::StaticClass());
    C->XLevel = Level;
    C->LevelInfo = Info;
    C->Pawn = Craft;
    Craft->Controller = C;
    KdtBodyEnable(Kit.GiveBody(Craft));
    return Craft;
  }
  // The record grows over a craft's whole life, so tests take back() for the latest call. In each
  // entry A is the force and B the torque.
  std::vector<FKineticKitDouble::FForces> Forces(AActor* A) { return Kit.ForcesOn(A); }
};

TEST_F(zulFlyingCraftTest, HeadingFunctionsWrapOnce) {
  EXPECT_NEAR(UnwindHeading(4.f), 4.f - 2.f * Pi, 1e-5f);
  // Here two whole turns are added: -10 plus 4 pi is about 2.57.
  EXPECT_NEAR(UnwindHeading(-10.f), -10.f + 4.f * Pi, 1e-5f);
  // The plain difference is -6; adding a turn gives about 0.28, the short way round.
  EXPECT_NEAR(FindDeltaAngle(3.f, -3.f), 2.f * Pi - 6.f, 1e-5f) << "across the seam the short way";
  EXPECT_NEAR(FindDeltaAngle(-3.f, 3.f), 6.f - 2.f * Pi, 1e-5f);
  EXPECT_NEAR(FindDeltaAngle(0.f, 1.f), 1.f, 1e-6f);
  EXPECT_NEAR(HeadingAngle(FVector(0, -1, 0)), -Pi / 2.f, 1e-5f);
  EXPECT_NEAR(HeadingAngle(FVector(-1, 0, 0)), Pi, 1e-5f);
  EXPECT_NEAR(HeadingAngle(FVector(2, 0, 0)), 0.f, 1e-6f) << "clamped";
}

// Headings a damaged or runaway input can give: each comes back at once
// into -pi..pi; one of no meaning (infinite, not a number) as 0.
TEST_F(zulFlyingCraftTest, EveryHeadingUnwindsAtOnceIntoOneTurn) {
  struct FCase {
    FLOAT In;
    FLOAT Expected;  // NaN: anything within the turn
  };
  const FLOAT Any = std::nanf("");
  // Both ends of the range are kept as they are. For 100 the nearest whole number of turns is 16,
  // about 100.53, which leaves about -0.53.
  const FCase Cases[] = {
      {4.f, 4.f - 2.f * Pi},
      {-10.f, -10.f + 4.f * Pi},
      {Pi, Pi},
      {-Pi, -Pi},
      {100.f, FLOAT(std::remainder(100.0, 2.0 * DOUBLE(Pi)))},
      {1e7f, Any},
      {-3e8f, Any},
      {3.4e38f, Any},
      {std::numeric_limits<FLOAT>::infinity(), 0.f},
      {-std::numeric_limits<FLOAT>::infinity(), 0.f},
      {std::nanf(""), 0.f},
  };
  for (const FCase& C : Cases) {
    const FLOAT Out = UnwindHeading(C.In);
    // Written as two comparisons that must both hold, so a result that is not a number fails as
    // well.
    EXPECT_TRUE(Out >= -Pi && Out <= Pi) << C.In << " gave " << Out;
    if (!std::isnan(C.Expected)) {
      EXPECT_NEAR(Out, C.Expected, 1e-4f) << C.In;
    }
  }
}

TEST_F(zulFlyingCraftTest, AnUndrivenChopperOnlySinks) {
  AzulChopperCraft* C = MakeCraft<AzulChopperCraft>();
  // MakeCraft sets this flag. Throttle, view and turn values are still filled in below, so any use
  // of them would show as an extra force or torque.
  C->VehicleFlags &= ~AzulVehicle::bDriving;
  C->RiseForce = 500.f;
  C->ForwardThrust = 100.f;
  C->OutputThrottle = 1.f;
  C->TurnTorqueFactor = C->MaxTurnTorque = 1000.f;
  C->DriverViewYaw = 16384;
  C->UpdateVehicle(0.1f);
  const auto Calls = Forces(C);
  // The one call left is RiseForce turned downwards, with no torque.
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].A, FVector(0, 0, -500.f));
  EXPECT_EQ(Calls[0].B, FVector(0, 0, 0));
  EXPECT_FALSE(C->CopterFlags & AzulChopperCraft::bHeadingInitialized) << "no heading control";
}

TEST_F(zulFlyingCraftTest, TheTargetHeadingFollowsAViewTurnedAroundAtMaxYawRateTheShortWay) {
  struct FCase {
    const char* What;
    INT ViewYaw;
    FLOAT Step;  // expected TargetHeading change per 0.1 s
  };
  // At 1 radian per second a step of 0.1 s allows 0.1. A yaw of 33268 reads as -32268, so the
  // short way is to the right. A yaw of 100 is only about 0.0096 radians, below the limit, and is
  // reached in one step.
  const FCase Cases[] = {
      {"just short of half a turn to the left", 32768 - 500, 0.1f},
      {"just past it, to the right", 32768 + 500, -0.1f},
      {"a small turn is taken whole", 100, 100.f * 2.f * Pi / 65536.f},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // A new craft for each case, since the heading is set up on the first update and then kept.
    AzulChopperCraft* C = MakeCraft<AzulChopperCraft>();
    C->MaxYawRate = 1.f;
    C->TurnTorqueFactor = 1000.f;
    C->MaxTurnTorque = 50.f;
    C->DriverViewYaw = Case.ViewYaw;
    C->UpdateVehicle(0.1f);
    EXPECT_TRUE(C->CopterFlags & AzulChopperCraft::bHeadingInitialized);
    EXPECT_NEAR(C->TargetHeading, Case.Step, 1e-4f);
    C->UpdateVehicle(0.1f);
    // Only a turn held back by the rate goes on growing; the small one has already arrived.
    if (Abs(Case.Step) >= 0.1f) {
      EXPECT_NEAR(C->TargetHeading, 2.f * Case.Step, 1e-4f);
    }
    // The yaw torque pushes the same way, clamped.
    const auto Calls = Forces(C);
    // The craft itself stays at heading 0, so the torque follows the target alone: 0.2 / pi * 1000
    // is about 63.7 and is held to 50, while the small turn gives about 3.05.
    EXPECT_NEAR(Calls.back().B.Z, Clamp(C->TargetHeading / Pi * 1000.f, -50.f, 50.f), 1e-2f);
  }
}

TEST_F(zulFlyingCraftTest, AChopperRisesOrHoldsAltitudeWithTurbulence) {
  AzulChopperCraft* C = MakeCraft<AzulChopperCraft>();
  C->RiseForce = 500.f;
  C->RiseDamping = 2.f;
  C->TurbulenceStrength = 10.f;
  C->TurbulenceInterval = 0.5f;
  C->Velocity = FVector(0, 0, 30.f);
  C->OutputRise = 1.f;
  C->UpdateVehicle(0.1f);
  // Full rise gives RiseForce alone, without the damping of the climb.
  EXPECT_NEAR(Forces(C).back().A.Z, 500.f, 1e-3f);
  C->OutputRise = 0.f;
  C->UpdateVehicle(0.5f);  // the timer passes the interval: new turbulence
  const FVector Turbulence = C->TurbulenceForce;
  EXPECT_EQ(C->TurbulenceTimer, 0.f);
  EXPECT_LE(Abs(Turbulence.X), 10.f);
  // Holding altitude works against the climb: a speed of 30 times a damping of 2 gives -60, and
  // the turbulence is added to that.
  EXPECT_NEAR(Forces(C).back().A.Z, -60.f + Turbulence.Z, 1e-3f);
  C->UpdateVehicle(0.1f);
  EXPECT_EQ(C->TurbulenceForce, Turbulence) << "kept for the interval";
}

TEST_F(zulFlyingCraftTest, AHoverCraftWithoutControllerGetsNoForceAndItsRepulsorsFollowDriving) {
  AzulHoverCraft* H = MakeCraft<AzulHoverCraft>();
  UKineticParams* Params = (UKineticParams*)H->RigidBodyParams;
  for (int i = 0; i < 2; i++)
    Params->RepulsorList.AddItem((AKRepulsor*)Place(AKRepulsor::StaticClass(), nullptr, FVector(0, 0, 0), 1, 1, 0, 0));
  H->ThrustForce = 100.f;
  H->OutputThrust = 1.f;
  H->UpdateVehicle(0.1f);
  EXPECT_EQ(Forces(H).size(), 1u);
  EXPECT_NEAR(Forces(H).back().A.X, 100.f, 1e-3f);
  H->Controller = nullptr;
  // The record still holds the one call from before, so an unchanged size means this update added
  // none.
  H->UpdateVehicle(0.1f);
  EXPECT_EQ(Forces(H).size(), 1u) << "no controller, no forces";

  // Tick switches the repulsors, and it goes by bDriving: they come on although the controller is
  // already gone.
  H->Tick(0.1f, LEVELTICK_All);
  EXPECT_TRUE(Params->RepulsorList(0)->RepelFlags & AKRepulsor::bRepelActive);
  H->VehicleFlags &= ~AzulVehicle::bDriving;
  H->Tick(0.1f, LEVELTICK_All);
  EXPECT_FALSE(Params->RepulsorList(0)->RepelFlags & AKRepulsor::bRepelActive);
  EXPECT_FALSE(Params->RepulsorList(1)->RepelFlags & AKRepulsor::bRepelActive);
}

TEST_F(zulFlyingCraftTest, HoverRepulsorsMeetTheirOwnTeamPassOthersAndNeverAChopper) {
  AzulHoverCraft* H = MakeCraft<AzulHoverCraft>();
  // The hover craft's side is in Team, while the pawns it meets are judged by their TeamIndex.
  H->Team = 1;
  auto PawnOfTeam = [&](BYTE TeamIndex) {
    AzulPawn* P = PlacePawn(nullptr, FVector(0, 300, 0));
    P->TeamIndex = TeamIndex;
    return P;
  };
  AActor* Rock = Place(AActor::StaticClass(), nullptr, FVector(0, 600, 0));
  AzulChopperCraft* Chopper = MakeCraft<AzulChopperCraft>();
  // On the hover craft's own team, so the team rule would let it be hit; the refusal below comes
  // from its being a chopper.
  Chopper->TeamIndex = 1;
  AzulWheeledCraft* Car = (AzulWheeledCraft*)Place(AzulWheeledCraft::StaticClass(), nullptr, FVector(0, 900, 0));
  Car->TeamIndex = 2;
  AVehicle* EngineVehicle = (AVehicle*)Place(AVehicle::StaticClass(), nullptr, FVector(0, 1200, 0));
  // The same team as the car above, so the different answers come from the class and not from the
  // team.
  EngineVehicle->TeamIndex = 2;
  EXPECT_TRUE(H->KRepulsorsShouldHit(Rock)) << "not a pawn";
  EXPECT_TRUE(H->KRepulsorsShouldHit(PawnOfTeam(1))) << "own team";
  EXPECT_FALSE(H->KRepulsorsShouldHit(PawnOfTeam(2))) << "other team";
  EXPECT_TRUE(H->KRepulsorsShouldHit(PawnOfTeam(0))) << "no team";
  EXPECT_FALSE(H->KRepulsorsShouldHit(Chopper)) << "never a chopper";
  EXPECT_FALSE(H->KRepulsorsShouldHit(Car)) << "a game vehicle of the other team";
  EXPECT_TRUE(H->KRepulsorsShouldHit(EngineVehicle)) << "an engine vehicle always";
}

TEST_F(zulFlyingCraftTest, PlaneThrustDecaysToZeroNeverBelow) {
  AzulPlaneCraft* P = MakeCraft<AzulPlaneCraft>();
  P->MaxThrust = 100.f;
  P->ThrustRate = 40.f;
  P->Throttle = 1.f;
  // The thrust climbs by 40 a second: 40, 80, then held at 100.
  for (int i = 0; i < 5; i++)
    P->UpdateVehicle(1.f);
  EXPECT_EQ(P->CurrentThrust, 100.f);
  P->Throttle = 0.f;
  P->UpdateVehicle(1.f);
  EXPECT_EQ(P->CurrentThrust, 60.f);
  // From 60 it falls to 20, and the next step would reach -20 but stops at 0.
  for (int i = 0; i < 3; i++)
    P->UpdateVehicle(1.f);
  EXPECT_EQ(P->CurrentThrust, 0.f);
  EXPECT_EQ(Forces(P).back().A, FVector(0, 0, 0)) << "at rest: no lift, no drag, no NaN";
}

TEST_F(zulFlyingCraftTest, PlaneControlInputIsTheControllersTurningUsedUp) {
  AzulPlaneCraft* P = MakeCraft<AzulPlaneCraft>();
  P->PitchTorque = 4096.f;
  P->RollTorque = 2048.f;
  P->Velocity = FVector(3000.f, 0, 0);  // full authority
  // Both angles lie outside half a turn: pitch 40000 reads as 40000 - 65536 = -25536, and yaw
  // 65536 + 4096 as 4096.
  P->Controller->Rotation = FRotator(40000, 65536 + 4096, 0);
  P->UpdateVehicle(0.1f);
  // The turning is taken out of the controller, or the next update would apply it again.
  EXPECT_EQ(P->Controller->Rotation, FRotator(0, 0, 0));
  const FVector Torque = Forces(P).back().B;
  // The figures fit an input of 1 for 4096 units: -25536 / 4096 * 4096 is -25536 for the pitch,
  // and 4096 / 4096 * 2048 is 2048 for the roll.
  EXPECT_NEAR(Torque.Y, -25536.f, 0.5f) << "pitch 40000 reads -25536: along -Right";
  EXPECT_NEAR(Torque.X, -2048.f, 1e-2f) << "yaw 4096: roll along -Forward";
  // At half the full-authority airspeed the torques halve.
  P->Velocity = FVector(1500.f, 0, 0);
  P->Controller->Rotation = FRotator(4096, 0, 0);
  P->UpdateVehicle(0.1f);
  // 4096 / 4096 * 4096 is 4096, halved by the airspeed to 2048.
  EXPECT_NEAR(Forces(P).back().B.Y, 2048.f, 1e-2f);
}

TEST_F(zulFlyingCraftTest, TheFramesCopyTheInputsOnlyWhileDriven) {
  AzulChopperCraft* C = MakeCraft<AzulChopperCraft>();
  C->Throttle = 0.5f;
  // Steering arrives as OutputStrafe, not as a turn; the chopper's heading follows the driver's
  // view.
  C->Steering = -0.25f;
  C->Rise = 1.f;
  C->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(C->OutputThrottle, 0.5f);
  EXPECT_EQ(C->OutputStrafe, -0.25f);
  EXPECT_EQ(C->OutputRise, 1.f);
  // Only the driver is taken away and bDriving stays set, so it is the missing driver that stops
  // the copying.
  C->Driver = nullptr;
  C->Throttle = 0.f;
  C->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(C->OutputThrottle, 0.5f) << "kept without a driver";
  AzulPlaneCraft* P = MakeCraft<AzulPlaneCraft>();
  // The plane copies its rise input in the same way, negative values included.
  P->Rise = -1.f;
  P->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(P->OutputRise, -1.f);
}

}  // namespace
