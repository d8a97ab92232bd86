// The wheeled craft: input to pedals and gears, the gearbox, the drive
// model's guards and wheel rules, jumps, stunts and the steering wheel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Tests/Support/Engine/KineticKitDouble.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulWheeledCraft.h"

namespace {

// Cars are built by hand with only a few fields filled in, so a test sets the rest itself.
// SetController swaps the AI for a player, which matters because braking and other input rules
// differ between the two.
class zulWheeledCraftTest : public FzulBaseTest {
public:
  // Suffix for object names. MakeCar and SetController both raise it, so the first car is Car0
  // with Ctrl0 and the next is Car2 with Ctrl2, and no name repeats within a test.
  INT Made = 0;

  void SetUp() override {
    FzulBaseTest::SetUp();
    Info->ElapsedTime = 30.f;
  }

  // A car at the origin with a driver, an AI controller, four gears and a
  // stop threshold of 100.
  AzulWheeledCraft* MakeCar() {
    AzulWheeledCraft* Car = (AzulWheeledCraft*)Place(AzulWheeledCraft::StaticClass(),
                                                     *FString::Printf("Car%d", Made), FVector(0, 0, 0), 10.f, 40.f);
    Car->DrawScale = 1.f;
    Car->DrawScale3D = FVector(1, 1, 1);
    Car->PhysicsMode = PHYS_Kinetic;
    Car->LocalNetRole = ROLE_Authority;
    Car->Driver = PlacePawn(*FString::Printf("Driver%d", Made), FVector(0, 0, 500));
    SetController(Car, AAIController::StaticClass());
    Car->StopThreshold = 100.f;
    Car->NumForwardGears = 4;
    Car->TransRatio = 1.f;
    // Index 0 is reverse and has a negative ratio, -2; the forward gears get 4, 2, 1.33 and 1,
    // falling as the gear rises.
    for (INT g = 0; g < AzulWheeledCraft::NumGearRatios; g++)
      Car->GearRatios[g] = g == 0 ? -2.f : 4.f / g;
    Made++;
    return Car;
  }
  void SetController(AzulWheeledCraft* Car, UClass* Class) {
    AController* C = (AController*)Make(Class, *FString::Printf("Ctrl%d", Made++));
    C->XLevel = Level;
    C->LevelInfo = Info;
    C->Pawn = Car;
    Car->Controller = C;
  }
  // With an inertia of 1, the change in SpinRate over a step is simply torque times time, so a
  // torque of 50 for 0.1 s gives a spin of 5.
  USVehicleWheel* AddWheel(AzulWheeledCraft* Car) {
    USVehicleWheel* W = (USVehicleWheel*)Make(USVehicleWheel::StaticClass());
    W->TyreRadius = 10.f;
    W->WheelInertia = 1.f;
    Car->Wheels.AddItem(W);
    return W;
  }
};

// Each case gets a new car, because gear, flags and brake carry over from one ProcessCarInput to
// the next and would leak into the following case.
TEST_F(zulWheeledCraftTest, InputBecomesGasBrakeAndGear) {
  struct FCase {
    const char* What;
    std::function<void(AzulWheeledCraft*, zulWheeledCraftTest&)> Setup;
    FLOAT Throttle, Rise, ForwardVel;
    FLOAT Brake, Gas;
    INT Gear;
    bool bThrottleForward;
  };
  auto Forward = [](AzulWheeledCraft* C, auto&) {
    C->Gear = 1;
    C->CarStateFlags |= AzulWheeledCraft::bThrottleForward;
  };
  const FCase Cases[] = {
      {"full throttle in gear 0 engages gear 1", nullptr, 1.f, 0.f, 0.f, 0.f, 1.f, 1, true},
      {"backward input rolling forward brakes", Forward, -0.6f, 0.f, 500.f, 0.6f, 0.f, 1, false},
      {"backward input below the threshold reverses",
       [](AzulWheeledCraft* C, auto&) { C->Gear = 1; }, -0.6f, 0.f, 50.f, 0.f, 0.6f, 0, false},
      {"an AI car below the threshold keeps its previous brake for a frame",
       [](AzulWheeledCraft* C, auto&) {
         // What matters against the case above is the flag still set from forward throttle: it
         // holds gear 1 and the old brake of 0.3 for this call, where a clear flag goes straight
         // to reverse.
         C->Gear = 1;
         C->CarStateFlags |= AzulWheeledCraft::bThrottleForward;
         C->OutputBrake = 0.3f;
       },
       -1.f, 0.f, 50.f, 0.3f, 0.f, 1, false},
      {"a human driver brakes at once",
       [](AzulWheeledCraft* C, zulWheeledCraftTest& T) {
         // The fixture comes in as T because these lambdas capture nothing. From the same state as
         // the AI car, a player's brake follows the throttle to 1 instead of staying at 0.3.
         T.SetController(C, APlayerController::StaticClass());
         C->Gear = 1;
         C->CarStateFlags |= AzulWheeledCraft::bThrottleForward;
         C->OutputBrake = 0.3f;
       },
       -1.f, 0.f, 50.f, 1.f, 0.f, 1, false},
      {"throttle while rolling backward brakes in reverse",
       [](AzulWheeledCraft* C, auto&) { C->Gear = 1; }, 0.5f, 0.f, -300.f, 0.5f, 0.f, 0, false},
      {"no input at a standstill holds", nullptr, 0.f, 0.f, 20.f, 1.f, 0.f, 1, false},
      {"no input rolling backward stays in reverse", nullptr, 0.f, 0.f, -300.f, 0.f, 0.f, 0, false},
      {"the hand brake brakes with the throttle", Forward, 0.8f, 1.f, 500.f, 0.8f, 0.f, 1, true},
      {"no driver: full brake",
       [](AzulWheeledCraft* C, auto&) {
         C->Driver = nullptr;
         C->Gear = 1;
       },
       1.f, 0.f, 500.f, 1.f, 0.f, 1, false},
      {"upside down, backward input brakes",
       [](AzulWheeledCraft* C, auto&) {
         // At a standstill, backward input puts an upright car in reverse; an inverted one stays
         // in gear 1 and brakes.
         C->Gear = 1;
         C->CarStateFlags |= AzulWheeledCraft::bIsInverted;
       },
       -1.f, 0.f, 0.f, 1.f, 0.f, 1, false},
  };
  for (const FCase& C : Cases) {
    AzulWheeledCraft* Car = MakeCar();
    // Calling an empty std::function throws, so the nullptr cases skip this and run the car as
    // MakeCar left it.
    if (C.Setup)
      C.Setup(Car, *this);
    Car->Throttle = C.Throttle;
    Car->Rise = C.Rise;
    Car->ForwardVel = C.ForwardVel;
    Car->ProcessCarInput();
    EXPECT_FLOAT_EQ(Car->OutputBrake, C.Brake) << C.What;
    EXPECT_FLOAT_EQ(Car->OutputGas, C.Gas) << C.What;
    EXPECT_EQ(Car->Gear, C.Gear) << C.What;
    EXPECT_EQ((Car->CarStateFlags & AzulWheeledCraft::bThrottleForward) != 0, C.bThrottleForward) << C.What;
  }
}

// The first call keeps gear 1 but clears the forward flag. With the input unchanged, the second
// call finds the flag clear and, at a speed of 50 against a StopThreshold of 100, goes to reverse
// and lets go of the brake.
TEST_F(zulWheeledCraftTest, AnAICarReversesTheFrameAfterItsHeldBrake) {
  AzulWheeledCraft* Car = MakeCar();
  Car->Gear = 1;
  Car->CarStateFlags |= AzulWheeledCraft::bThrottleForward;
  Car->Throttle = -1.f;
  Car->ForwardVel = 50.f;
  Car->ProcessCarInput();
  EXPECT_EQ(Car->Gear, 1);
  Car->ProcessCarInput();
  EXPECT_EQ(Car->Gear, 0);
  EXPECT_FLOAT_EQ(Car->OutputBrake, 0.f);
}

TEST_F(zulWheeledCraftTest, TheGearboxShiftsOneGearAFrameUpToTheFourthAtMost) {
  AzulWheeledCraft* Car = MakeCar();
  Car->NumForwardGears = 7;  // the ratio table has four forward gears
  Car->ChangeUpPoint = 3000.f;
  Car->ChangeDownPoint = 1000.f;
  Car->Gear = 1;
  Car->EngineRPM = 5000.f;
  // 5000 is above ChangeUpPoint, so a call goes up a single gear; the second 4 shows that a
  // NumForwardGears of 7 does not lead past the end of the ratio table.
  for (INT Expected : {2, 3, 4, 4}) {
    Car->ChangeGear(0);
    EXPECT_EQ(Car->Gear, Expected);
  }
  Car->EngineRPM = 500.f;
  Car->ChangeGear(0);
  EXPECT_EQ(Car->Gear, 3);
  Car->Gear = 1;
  Car->ChangeGear(0);
  EXPECT_EQ(Car->Gear, 1) << "never below first";
}

// The car has one real wheel in every case, while WheelCount and TotalWheelSpin are set by hand,
// so the guards also meet counts that differ from the wheel list. With full gas and a ratio of 2
// the torque is 100 / 2 = 50, and the whole share of it for 0.1 s gives a spin of 5.
TEST_F(zulWheeledCraftTest, TheDriveModelStopsWheelsSpinningAgainstTheGearAndGuardsItsDivisions) {
  FKineticKitDouble Kit;
  struct FCase {
    const char* What;
    FLOAT WheelCount, TotalWheelSpin;
    INT Gear;
    FLOAT GearRatio;
    FLOAT Gas;
    FLOAT Spin;          // before
    FLOAT ExpectedSpin;  // after one step of 0.1 s
  };
  // TorqueCurve gives 100 everywhere it is defined; no friction, no brake.
  const FCase Cases[] = {
      {"backward spin in a forward gear stops", 2.f, 0.f, 1, 2.f, 0.f, -5.f, 0.f},
      {"forward spin in reverse stops", 2.f, 0.f, 0, -2.f, 0.f, 5.f, 0.f},
      {"one wheel takes the whole torque, no division by 0", 1.f, 10.f, 1, 2.f, 1.f, 0.f,
       100.f / 2.f / (1.f + 0.f) * 0.1f},
      {"no wheels counted: the even share of one", 0.f, 10.f, 1, 2.f, 1.f, 0.f, 100.f / 2.f * 0.1f},
      {"a gear ratio of 0 gives no engine torque", 2.f, 0.f, 1, 0.f, 1.f, 3.f, 3.f},
  };
  for (const FCase& C : Cases) {
    AzulWheeledCraft* Car = MakeCar();
    Car->TorqueCurve.Points.AddItem(FInterpCurvePoint{0.f, 100.f});
    Car->TorqueCurve.Points.AddItem(FInterpCurvePoint{100000.f, 100.f});
    Car->LSDFactor = 1.f;
    Car->WheelCount = C.WheelCount;
    Car->TotalWheelSpin = C.TotalWheelSpin;
    Car->Gear = C.Gear;
    Car->GearRatios[C.Gear] = C.GearRatio;
    Car->OutputGas = C.Gas;
    Car->EngineRPM = 100.f;
    USVehicleWheel* W = AddWheel(Car);
    W->SpinRate = C.Spin;
    Car->UpdateVehicle(0.1f);
    EXPECT_NEAR(W->SpinRate, C.ExpectedSpin, 1e-4f) << C.What;
    // A division by 0 would show here as infinity or NaN even if the spin came out right. The
    // engine speed also has a floor of 0.01, so a standing wheel does not bring it to 0.
    EXPECT_TRUE(std::isfinite(Car->EngineRPM)) << C.What;
    EXPECT_GE(Car->EngineRPM, 0.01f) << C.What;
  }
}

TEST_F(zulWheeledCraftTest, AJumpHeldForItsChargeTimeReleasesExactlyTheMaximumAlongUp) {
  FKineticKitDouble Kit;
  AzulWheeledCraft* Car = MakeCar();
  SetController(Car, APlayerController::StaticClass());
  Car->CarFlags |= AzulWheeledCraft::bAllowJump;
  Car->SVehicleFlags |= AzulSVehicle::bVehicleOnGround;
  Car->MaxJumpForce = 1000.f;
  Car->JumpChargeTime = 1.f;
  Car->MaxJumpSpin = 50.f;
  Car->Rise = -1.f;
  Car->PhysicsMode = PHYS_Kinetic;
  FKdtBody* Body = Kit.GiveBody(Car);
  // Six ticks of 0.25 s hold the jump for 1.5 s, longer than the charge time of 1 s, so the charge
  // has to stop at 1000 and wait there; no impulse goes out until Rise returns to 0.
  for (int i = 0; i < 6; i++)
    Car->Tick(0.25f, LEVELTICK_All);
  EXPECT_TRUE(Car->CarFlags & AzulWheeledCraft::bJumpCharging);
  EXPECT_FLOAT_EQ(Car->JumpCharge, 1000.f);
  EXPECT_TRUE(Kit.CallsOn(Body, "KdtBodyAddImpulse").empty());
  Car->Rise = 0.f;
  Car->Tick(0.25f, LEVELTICK_All);
  const auto Impulses = Kit.CallsOn(Body, "KdtBodyAddImpulse");
  ASSERT_EQ(Impulses.size(), 1u);
  // 1000 engine units of impulse are 0.2 of the kit's.
  EXPECT_NEAR(Impulses[0].Args[2], 0.2f, 1e-6f);
  EXPECT_EQ(Impulses[0].Args[0], 0.f);
  EXPECT_EQ(Kit.CallsOn(Body, "KdtBodyAddAngularImpulse").size(), 1u);
  EXPECT_FLOAT_EQ(Car->JumpCharge, 0.f);

  // Leaving the ground while charging cancels without an impulse.
  Car->Rise = -1.f;
  Car->Tick(0.25f, LEVELTICK_All);
  EXPECT_GT(Car->JumpCharge, 0.f);
  Car->SVehicleFlags &= ~AzulSVehicle::bVehicleOnGround;
  Car->Tick(0.25f, LEVELTICK_All);
  EXPECT_FLOAT_EQ(Car->JumpCharge, 0.f);
  EXPECT_FALSE(Car->CarFlags & AzulWheeledCraft::bJumpCharging);
  Car->Rise = 0.f;
  // On the ground with Rise at 0, a charged car would jump. The count stays at 1, from the first
  // jump, because the cancel left no charge to spend.
  Car->SVehicleFlags |= AzulSVehicle::bVehicleOnGround;
  Car->Tick(0.25f, LEVELTICK_All);
  EXPECT_EQ(Kit.CallsOn(Body, "KdtBodyAddImpulse").size(), 1u);
}

TEST_F(zulWheeledCraftTest, AFullSpinInTheAirScoresOnLanding) {
  AzulWheeledCraft* Car = MakeCar();
  SetController(Car, APlayerController::StaticClass());
  Car->RigidBodyParams = Make(UKineticParams::StaticClass());
  Car->CarFlags |= AzulWheeledCraft::bTrackStunts;
  Car->SpinStep = 180.f;
  Car->SVehicleFlags |= AzulSVehicle::bVehicleOnGround;
  Car->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Car->StuntScore, 0);
  Car->SVehicleFlags &= ~AzulSVehicle::bVehicleOnGround;
  // Five turns of 80 degrees: 400 degrees, one full spin and more.
  for (int i = 0; i < 5; i++) {
    // A full turn is 65536 units, so 14563 is 79.997 degrees, hence the tolerance on the total.
    // The five steps add 72815 units, more than one turn, and TotalSpin has to keep the full 400
    // instead of wrapping to 40.
    Car->Rotation.Yaw += 14563;
    Car->Tick(0.1f, LEVELTICK_All);
  }
  EXPECT_NEAR(Car->TotalSpin, 400.f, 0.5f);
  Car->SVehicleFlags |= AzulSVehicle::bVehicleOnGround;
  Car->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Car->StuntScore, 30) << "10 x (floor(400 / 90) - 1)";
  // The score must be read in the landing tick, since the next tick on the ground sets it back to
  // 0.
  Car->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Car->StuntScore, 0) << "seen for one frame";
}

// The pitch is (RPM + Offset) / Range x 255, held within 0 to 255: 500 + 500 over 1000 gives 255,
// and -800 + 300 is negative and gives 0. With a range of 0, 100 / 0 is infinite and ends at the
// top, while 0 / 0 is NaN and has to end at 0.
TEST_F(zulWheeledCraftTest, TheEngineSoundPitchFollowsTheEngineSpeedExceptOnADedicatedServer) {
  struct FCase {
    FLOAT RPM, Offset, Range;
    BYTE Pitch;
  };
  const FCase Cases[] = {
      {1000.f, 0.f, 2000.f, 127},  // 127.5, truncated
      {500.f, 500.f, 1000.f, 255},
      {3000.f, 0.f, 2000.f, 255},  // clamped
      {-800.f, 300.f, 1000.f, 0},
      {100.f, 0.f, 0.f, 255},      // no range: the top
      {0.f, 0.f, 0.f, 0},          // no range and no speed: no number, the bottom
  };
  AzulWheeledCraft* Car = MakeCar();
  EXPECT_EQ(Car->SoundPitch, 64) << "the actor's default plays as recorded";
  for (const FCase& C : Cases) {
    Car->EngineRPM = C.RPM;
    Car->EngineSoundOffset = C.Offset;
    Car->EngineSoundRange = C.Range;
    // No case expects 64, so a tick that failed to write the pitch would show.
    Car->SoundPitch = 64;
    Car->Tick(0.1f, LEVELTICK_All);
    EXPECT_EQ(Car->SoundPitch, C.Pitch) << C.RPM << " " << C.Offset << " " << C.Range;
  }
  // The last case left the offset at 0, so these values would give 127 as in the first case; a
  // pitch still at 64 shows that the tick did not write it.
  Info->NetworkMode = NM_DedicatedServer;
  Car->EngineRPM = 1000.f;
  Car->EngineSoundRange = 2000.f;
  Car->SoundPitch = 64;
  Car->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Car->SoundPitch, 64);
}

TEST_F(zulWheeledCraftTest, TheSteeringWheelStaysStraightWhereTheCurveGivesNoLock) {
  AzulWheeledCraft* Car = MakeCar();
  USkeletalMesh* M = (USkeletalMesh*)Make(USkeletalMesh::StaticClass());
  M->MeshScale = FVector(1, 1, 1);
  // This placement new appends a bone to the skeleton array and returns it. Its name has to equal
  // SteerBoneName below, or the car has no bone to turn.
  FMeshBone& Bone = *::new (M->RefSkeleton) FMeshBone();
  Bone.Name = FName("SteerWheel");
  Bone.BonePos.Orientation = FQuat(0, 0, 0, 1);
  Car->Mesh = M;
  Car->SteerBoneName = FName("SteerWheel");
  Car->SteerBoneAxis = 0;
  Car->SteerBoneMaxAngle = 90.f;
  Car->ActualSteering = 15.f;  // MaxSteerAngleCurve is empty: 0 at every speed
  Car->Tick(0.1f, LEVELTICK_All);
  USkeletalMeshInstance* Inst = Cast<USkeletalMeshInstance>(M->MeshGetInstance(Car));
  ASSERT_NE(Inst, nullptr);
  EXPECT_EQ(Inst->DirectionDirectors.Num(), 0) << "a straight wheel needs no controller";
  // With a lock of 30 degrees, half lock turns the wheel by half its angle.
  Car->MaxSteerAngleCurve.Points.AddItem(FInterpCurvePoint{0.f, 30.f});
  // Both ends of the curve are 30, so the lock is 30 at the car's speed. ActualSteering is still
  // 15, and 15 / 30 gives the 0.5 expected below.
  Car->MaxSteerAngleCurve.Points.AddItem(FInterpCurvePoint{10000.f, 30.f});
  Car->Tick(0.1f, LEVELTICK_All);
  ASSERT_EQ(Inst->DirectionDirectors.Num(), 1);
  // 182.0417 is rotation units per degree, slightly under 65536 / 360. The product is 8191.88 and
  // truncates to 8191, while the exact ratio would give 8192, so a tidier constant here would
  // change the expected value.
  EXPECT_EQ(Inst->DirectionDirectors(0).Rotation.Roll, appFastTruncate(182.0417f * 90.f * 0.5f));
}

}  // namespace
