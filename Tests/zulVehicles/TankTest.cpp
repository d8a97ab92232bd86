// The tank: the package's registration and binding, track speeds from the
// repulsors, track-wheel spin, and its path rules (tank-only nodes, edges
// from the anchor without size).
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Tests/Support/Engine/KineticKitDouble.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulVehicles/Tank.h"
#include "zulVehicles/zulVehiclesClasses.h"

namespace {

class TankTest : public FzulBaseTest {
public:
  // As a member it is built before SetUp runs and outlives the test body.
  FKineticKitDouble Kit;
  // Null until MakeTank sets it, so a test must call that before it touches RepulsorList.
  UKineticParams* Params = nullptr;

  void SetUp() override {
    FzulBaseTest::SetUp();
    RegisterzulVehiclesClasses();
    // The static runs its initializer once per process, while SetUp runs for each test.
    static const bool bLookups = [] {
      for (FNativeLookupFunc Find : GzulVehiclesNativeLookups)
        AddNativeLookup(Find);
      return true;
    }();
    (void)bLookups;
    FString Error;
    // The package must be written before LoadPackage below can find it.
    ASSERT_TRUE(WriteComposedTablePackage("zulVehicles", &Error)) << *Error;
    ResetOtherLoaders();
    ASSERT_NE(UObject::LoadPackage(nullptr, "zulVehicles", 0), nullptr) << Warn.All();
  }

  // A tank at the origin facing +X with Count repulsors 100 units apart
  // along Y, even ones on the left track.
  ATank* MakeTank(INT Count) {
    ATank* T = (ATank*)Place(ATank::StaticClass(), nullptr, FVector(0, 0, 0), 10.f, 40.f);
    T->DrawScale = 1.f;
    T->DrawScale3D = FVector(1, 1, 1);
    Params = (UKineticParams*)Make(UKineticParams::StaticClass());
    T->RigidBodyParams = Params;
    // Repulsor i and track wheel i belong together, and the tank pairs them by index.
    for (INT i = 0; i < Count; i++) {
      AKRepulsor* R = (AKRepulsor*)Place(AKRepulsor::StaticClass(), nullptr, FVector(0, 100.f * i, 0), 1.f, 1.f, 0, 0);
      Params->RepulsorList.AddItem(R);
      const INT k = T->TrackWheels.AddZeroed();
      T->TrackWheels(k).Side = i & 1;
      // Starting from the repulsor's own place makes the first tick measure only the shift that a
      // test adds.
      T->TrackWheels(k).OldLocation = R->Location;
    }
    // These counts must agree with the Side values above, since each track's speed is averaged
    // over them. With 3 wheels, 0 and 2 are left and 1 is right, giving 2 and 1.
    T->LeftWheelCount = (Count + 1) / 2;
    T->RightWheelCount = Count / 2;
    return T;
  }
};

TEST_F(TankTest, TheTankIsTheVehiclesPackagesOneClassAndBinds) {
  UClass* Class = ATank::StaticClass();
  EXPECT_STREQ(Class->GetOuter()->GetName(), "zulVehicles");
  EXPECT_STREQ(Class->GetName(), "Tank");
  EXPECT_EQ(Class->ClassFlags & 0xC, 0x4u);
  EXPECT_EQ(Class->GetSuperClass(), AzulTreadCraft::StaticClass());
  EXPECT_EQ(AzulTreadCraft::StaticClass()->GetSuperClass(), AzulSVehicle::StaticClass());
  EXPECT_STREQ(AzulTreadCraft::StaticClass()->GetOuter()->GetName(), "zulBase");
  // SetUp has already registered the class, so this also shows that a repeated call still answers
  // 1.
  EXPECT_EQ(RegisterzulVehiclesClasses(), 1);
  EXPECT_NE(Class->GetLinker(), nullptr) << "bound to zulVehicles.u";
  EXPECT_NE(FindField<UProperty>(Class, "TrackSpeed"), nullptr);
  EXPECT_NE(FindField<UProperty>(Class, "ReverseSteerThreshold"), nullptr);
}

// A track's speed is the mean forward move of its repulsors divided by the tick time, and a wheel
// spins at its track's speed divided by its radius.
TEST_F(TankTest, TrackSpeedsComeFromTheRepulsorsAndSpinTheWheels) {
  ATank* T = MakeTank(4);
  for (INT i = 0; i < 4; i++) {
    USVehicleWheel* W = (USVehicleWheel*)Make(USVehicleWheel::StaticClass());
    W->TyreRadius = 20.f;
    T->Wheels.AddItem(W);
  }
  // The left repulsors move 10 and 20 forward, the right ones 4 back, in 0.1 s.
  const FLOAT Moves[] = {10.f, -4.f, 20.f, -4.f};
  for (INT i = 0; i < 4; i++)
    Params->RepulsorList(i)->Location += FVector(Moves[i], 0, 0);
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  // Left: (10 + 20) / 2 / 0.1 = 150. Right: (-4 - 4) / 2 / 0.1 = -40.
  EXPECT_NEAR(T->TrackSpeed[0], 150.f, 1e-3f);
  EXPECT_NEAR(T->TrackSpeed[1], -40.f, 1e-3f);
  // 150 / 20 = 7.5 for the left wheels, and -40 / 20 = -2 for the right one.
  EXPECT_NEAR(T->Wheels(0)->SpinRate, 7.5f, 1e-4f);
  EXPECT_NEAR(T->Wheels(1)->SpinRate, -2.f, 1e-4f);
  EXPECT_NEAR(T->Wheels(2)->SpinRate, 7.5f, 1e-4f);
  // The tick stores the new place as the old one; without that, the next tick would count the same
  // move again.
  EXPECT_EQ(T->TrackWheels(2).OldLocation, Params->RepulsorList(2)->Location);
  // Nothing moved since: both tracks stand.
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  EXPECT_EQ(T->TrackSpeed[0], 0.f);
  EXPECT_EQ(T->TrackSpeed[1], 0.f);
}

TEST_F(TankTest, ASideWithoutWheelsOrParametersKeepsSpeedZero) {
  ATank* T = MakeTank(2);
  // Track wheel 1 still has its side set to right and its repulsor moves, so only the zero count
  // can keep that track at 0.
  T->RightWheelCount = 0;
  Params->RepulsorList(0)->Location += FVector(10, 0, 0);
  Params->RepulsorList(1)->Location += FVector(10, 0, 0);
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  EXPECT_NEAR(T->TrackSpeed[0], 100.f, 1e-3f);
  EXPECT_EQ(T->TrackSpeed[1], 0.f) << "no division by a zero wheel count";

  // More track wheels than repulsors: the extra ones are skipped.
  T->TrackWheels.Add(3);
  // There are now 5 track wheels for 2 repulsors. LeftWheelCount is still 1, so the same move of
  // 10 gives 100 again.
  Params->RepulsorList(0)->Location += FVector(10, 0, 0);
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  EXPECT_NEAR(T->TrackSpeed[0], 100.f, 1e-3f);

  // Parameters of another class: no track pass at all.
  T->RigidBodyParams = Make(USVehicleWheel::StaticClass());
  // The last tick left TrackSpeed[0] at 100, so a tick that skips the track pass must still clear
  // it.
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  EXPECT_EQ(T->TrackSpeed[0], 0.f);
}

// RejectPathEarly answers true for a point the tank may not use. Actor points and light points
// each have their own bTankNode bit, so the test has to be made by kind.
TEST_F(TankTest, OnlyTankNodesSurviveThePathSearch) {
  ATank* T = MakeTank(0);
  ANavigationPoint* Plain = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(500, 0, 0));
  ANavigationPoint* TankNode = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(900, 0, 0));
  TankNode->NavFlags |= ANavigationPoint::bTankNode;
  UNavigationPointLite* LitePlain = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
  UNavigationPointLite* LiteTank = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
  LiteTank->NavFlags |= UNavigationPointLite::bTankNode;
  LitePlain->NavFlags |= ANavigationPoint::bTankNode;  // the actor point's bit means nothing on a light point
  EXPECT_TRUE(T->RejectPathEarly(Plain));
  EXPECT_FALSE(T->RejectPathEarly(TankNode));
  EXPECT_TRUE(T->RejectPathEarly(LitePlain));
  EXPECT_FALSE(T->RejectPathEarly(LiteTank));
  // A null point is not rejected.
  EXPECT_FALSE(T->RejectPathEarly(nullptr));
}

// The size of an edge is ignored when it leaves the tank's anchor, so a tank standing in a narrow
// spot can still get out. The edge's move flags are checked all the same.
TEST_F(TankTest, AnEdgeFromTheAnchorTooNarrowForTheTankIsStillTaken) {
  ATank* T = MakeTank(0);
  T->VehicleRadius = 300.f;
  T->VehicleHeight = 100.f;
  T->PawnFlags |= APawn::bMayWalk;
  ANavigationPoint* Anchor = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(0, 0, 0));
  ANavigationPoint* Goal = (ANavigationPoint*)Place(APathNode::StaticClass(), nullptr, FVector(2000, 0, 0));
  UReachSpec* Leg = (UReachSpec*)Make(UReachSpec::StaticClass());
  Leg->Start = Anchor;
  Leg->End = Goal;
  // The edge admits a radius and height of 40, far less than the tank's 300 and 100.
  Leg->CollisionRadius = 40;
  Leg->CollisionHeight = 40;
  Leg->ReachFlags = APawn::MoveFlagWalk;
  Anchor->PathList.AddItem(Leg);
  // Being the tank's anchor is what exempts this point's edges from the size check.
  T->Anchor = Anchor;
  EXPECT_TRUE(T->actorReachable(Goal));
  // Only the flag changes here, so the refusal cannot come from the size.
  Leg->ReachFlags = APawn::MoveFlagFly;
  EXPECT_FALSE(T->actorReachable(Goal)) << "reach flags still count";
}

// Time moves between ticks only where the test adds to ElapsedTime, so each splash can be tied to
// a known moment.
TEST_F(TankTest, ThrustersInWaterSplashAtMostEveryOneAndAHalfToOneAndThreeQuarterSeconds) {
  // A level some time into play: a fresh thruster (its next splash time 0)
  // may splash at once.
  Info->ElapsedTime = 10.f;
  ATank* T = MakeTank(3);
  // Plain AActor serves as the splash class so that splashes can be told from the other actors
  // placed here, whose classes derive from it.
  T->SplashClass = AActor::StaticClass();
  for (INT i = 0; i < 3; i++) {
    const INT k = T->Thrusters.AddZeroed();
    // The middle thruster is left without the flag to show that its timer is pushed back even
    // though it never splashes.
    T->Thrusters(k).ThrusterFlags = i == 1 ? 0 : FThruster::bSplash;
  }
  // Water under the tank, its surface 30 units below the repulsors.
  APhysicsVolume* Water =
      (APhysicsVolume*)Place(APhysicsVolume::StaticClass(), nullptr, FVector(0, 0, -530.f), 2000.f, 500.f, 0, 0);
  Water->PhysicsVolumeFlags |= APhysicsVolume::bWaterVolume;
  // The class is compared exactly, so the tank, its repulsors and the water volume are not
  // counted. Empty slots and destroyed actors are passed over.
  auto Splashes = [&] {
    INT Count = 0;
    for (INT i = 0; i < Level->Actors.Num(); i++)
      Count += Level->Actors(i) && Level->Actors(i)->GetClass() == AActor::StaticClass() &&
               !(Level->Actors(i)->ActorFlags & AActor::bDestroyed);
    return Count;
  };
  // Counting from here keeps any plain actors already in the level out of the result.
  const INT Before = Splashes();
  T->Velocity = FVector(50, 0, 0);
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  EXPECT_EQ(Splashes(), Before) << "too slow to splash";
  EXPECT_EQ(T->LastWaterTime, Info->ElapsedTime) << "but it is in water";
  T->Velocity = FVector(300, 0, 0);
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  // Thrusters 0 and 2 are both flagged and due, yet one tick makes one splash, because the first
  // to splash also delays those after it.
  EXPECT_EQ(Splashes(), Before + 1) << "the first flagged thruster splashes; the next waits with it";
  const FLOAT First = T->Thrusters(0).NextSplashTime - Info->ElapsedTime;
  EXPECT_GE(First, 1.575f);
  EXPECT_LE(First, 1.775f);
  // The delay passed on to a later thruster has a lower upper bound than the splashing thruster's
  // own, 1.675 against 1.775.
  const FLOAT Third = T->Thrusters(2).NextSplashTime - Info->ElapsedTime;
  EXPECT_GE(Third, 1.575f);
  EXPECT_LE(Third, 1.675f);
  EXPECT_GE(T->Thrusters(1).NextSplashTime - Info->ElapsedTime, 1.575f) << "every later thruster waits";
  // One second on is short of the smallest delay, 1.575.
  Info->ElapsedTime += 1.f;
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  EXPECT_EQ(Splashes(), Before + 1) << "not before its time";
  // Two seconds on is past the largest delay, 1.775, so both flagged thrusters are due and again
  // only one splashes.
  Info->ElapsedTime += 1.f;
  ASSERT_TRUE(T->Tick(0.1f, LEVELTICK_All));
  EXPECT_EQ(Splashes(), Before + 2);
}

}  // namespace
