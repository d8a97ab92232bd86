// Navigation: steering and arrival, reachability and jumps, the breadth-first
// route search and the A* search, on small networks in a test level.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/AStarSearch.h"
#include "Engine/Movement/RouteSearch.h"
#include "Engine/Physics/KVehicle.h"
#include "Tools/ScriptKit/ScriptPackageComposer.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

namespace {

class NavigationTest : public FEngineLevelTest {
public:
  AAIController* Controller = nullptr;
  AScout* Pawn = nullptr;
  APhysicsVolume* Volume = nullptr;
  FLOAT SavedDefaultHeight = 0.f;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Controller = (AAIController*)Place(AAIController::StaticClass(), "Router", FVector(0, 0, 0));
    Pawn = (AScout*)Place(AScout::StaticClass(), "Walker", FVector(0, 0, 0), 20.f, 30.f);
    Pawn->Controller = Controller;
    Controller->Pawn = Pawn;
    Pawn->PawnFlags |= APawn::bMayWalk;
    Pawn->GroundSpeed = 400.f;
    Pawn->AccelRate = 1000.f;
    Pawn->TargetSpeedScale = 1.f;
    Pawn->SafeFallSpeed = 1200.f;
    Pawn->LastRouteFailTime = -1.f;
    Volume = (APhysicsVolume*)Make(APhysicsVolume::StaticClass());
    Volume->Gravity = FVector(0, 0, -1000);
    Pawn->CurrentPhysicsVolume = Volume;
    // The world: zone 1 (zone 0 is outside it).
    Model->AddZone(FBox(FVector(-100000, -100000, -100000), FVector(100000, 100000, 100000)), 1, nullptr);
    Pawn->Region.ZoneNumber = 1;
    Pawn->ActorFlags2 |= AActor::bCollidesWithWorld | AActor::bMoveAllowed;
    // The standing height arrival reads is the class default's.
    APawn* Defaults = (APawn*)AScout::StaticClass()->GetDefaultObject();
    SavedDefaultHeight = Defaults->CollisionHeight;
    Defaults->CollisionHeight = 30.f;
  }
  void TearDown() override {
    ((APawn*)AScout::StaticClass()->GetDefaultObject())->CollisionHeight = SavedDefaultHeight;
    FEngineLevelTest::TearDown();
  }
  APathNode* Node(const FVector& Location, FLOAT Radius = 10.f, FLOAT Height = 30.f) {
    APathNode* N = (APathNode*)Place(APathNode::StaticClass(), nullptr, Location, Radius, Height, 0, 0);
    N->VisitedCost = 10000000;
    return N;
  }
  UReachSpec* Link(UActorLite* From, UActorLite* To, SWORD Height = 100) {
    return LinkNodes((UReachSpec*)Make(UReachSpec::StaticClass()), From, To, 100, Height);
  }
};

// Steering and arrival.

TEST_F(NavigationTest, MoveTimerUsesTheSlowestPostureFactorAndHalfASecondWithoutSpeed) {
  struct FCase {
    DWORD Flags;
    FLOAT SpeedScale, GroundSpeed, Expected;
  };
  Pawn->CrouchedPct = 0.4f;
  Pawn->WalkingPct = 0.5f;
  const FCase Cases[] = {
      {0, 1.f, 400.f, 0.5f + 2.f * 240.f / 240.f},
      {APawn::bCrouched | APawn::bWalkSpeed, 1.f, 400.f, 0.5f + 5.f * 240.f / 240.f},
      {APawn::bCrouched, 1.f, 400.f, 0.5f + 2.5f * 240.f / 240.f},
      {0, 0.f, 400.f, 0.5f},  // no speed fraction
      {0, 1.f, 0.f, 0.5f},    // no top speed: not an endless move
  };
  for (const FCase& Case : Cases) {
    Pawn->PawnFlags = (Pawn->PawnFlags & ~(APawn::bCrouched | APawn::bWalkSpeed)) | Case.Flags;
    Pawn->TargetSpeedScale = Case.SpeedScale;
    Pawn->GroundSpeed = Case.GroundSpeed;
    Pawn->setMoveTimer(240.f);
    EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, Case.Expected) << Case.Flags << " " << Case.SpeedScale;
  }
}

TEST_F(NavigationTest, AStandingPawnReachesANodeUpTo37Above) {
  APathNode* Goal = Node(FVector(0, 0, 37));
  EXPECT_TRUE(Pawn->ReachedDestination(FVector(0, 0, 37), Goal));
  EXPECT_FALSE(Pawn->ReachedDestination(FVector(0, 0, 38), Goal));
  // Horizontally the larger radius counts.
  EXPECT_TRUE(Pawn->ReachedDestination(FVector(20, 0, 0), Goal));
  EXPECT_FALSE(Pawn->ReachedDestination(FVector(21, 0, 0), Goal));
}

TEST_F(NavigationTest, MovingTowardAPawnArrivesAtTheRadiusSumPlusPartOfTheReachRange) {
  APawn* Other = (APawn*)Place(AScout::StaticClass(), "Other", FVector(100, 0, 0), 20.f, 30.f);
  Controller->MoveGoal = Other;
  Pawn->PawnReachRange = 10.f;
  EXPECT_TRUE(Pawn->moveToward(FVector(47.9f, 0, 0), nullptr));
  EXPECT_FALSE(Pawn->moveToward(FVector(48.1f, 0, 0), nullptr));
  EXPECT_FLOAT_EQ(Pawn->Acceleration.X, Pawn->AccelRate);
  // Without a controller nothing is steered.
  Pawn->Controller = nullptr;
  Pawn->Acceleration = FVector(0, 0, 0);
  EXPECT_FALSE(Pawn->moveToward(FVector(500, 0, 0), nullptr));
  EXPECT_EQ(Pawn->Acceleration, FVector(0, 0, 0));
}

TEST_F(NavigationTest, ALinkAsWideAsThePawnGivesNoWeave) {
  APathNode* A = Node(FVector(0, 0, 0));
  APathNode* B = Node(FVector(500, 0, 0));
  UReachSpec* Reach = Link(A, B);
  Reach->CollisionRadius = 20;
  Controller->CurrentPathSpec = Reach;
  for (INT i = 0; i < 20; i++) {
    Pawn->StartNewSerpentine(FVector(1, 0, 0), A->Location);
    EXPECT_FLOAT_EQ(Pawn->SerpentineDist, 0.f);
    EXPECT_FLOAT_EQ(Pawn->SerpentineTime, 9999.f);
  }
  // A wider link weaves within its spare width.
  Reach->CollisionRadius = 60;
  for (INT i = 0; i < 20; i++) {
    Pawn->StartNewSerpentine(FVector(1, 0, 0), A->Location);
    EXPECT_GE(Pawn->SerpentineDist, 0.f);
    EXPECT_LT(Pawn->SerpentineDist, 40.f);
  }
}

TEST_F(NavigationTest, ACarSteersAtItsTargetAndSetsGearAndThrottleByDistanceAndSpeed) {
  AKCar* Car = (AKCar*)Place(AKCar::StaticClass(), "Car", FVector(0, 0, 0), 20.f, 30.f);
  Car->Controller = Controller;
  Controller->Pawn = Car;
  Car->PhysicsMode = PHYS_Kinetic;
  Car->AccelRate = 1000.f;
  Car->MaxSteerAngle = 65536.f / (2.f * 3.14159265f) * 2.f;  // full lock at twice a straight line's measure
  Car->TargetLookAheadDist = 300.f;
  Car->ThrottleSpeedRef = 80.f;
  Car->NearBrakeThrottle = -0.3f;
  Car->FarBrakeThrottle = -0.2f;
  APathNode* Target = Node(FVector(2000, 0, 0));
  Car->RouteTarget = Target;
  struct FCase {
    FVector Target;
    FLOAT Speed;
    INT Gear;
    FLOAT Throttle;
  };
  const FCase Cases[] = {
      {FVector(2000, 0, 0), 0.f, 1, 0.5f},     // far and slow: half throttle
      {FVector(2000, 0, 0), 800.f, 1, 0.1f},   // far and fast: held at the reference speed
      {FVector(700, 0, 0), 600.f, -1, -0.2f},  // nearer and too fast: reverse brakes
      {FVector(700, 0, 0), 100.f, 1, 0.4f},
      {FVector(300, 0, 0), 300.f, -1, -0.3f},
      {FVector(300, 0, 0), 100.f, 1, 0.2f},
  };
  for (const FCase& Case : Cases) {
    Target->Location = Case.Target;
    Car->Velocity = FVector(Case.Speed, 0, 0);
    Car->CarFlags |= AKCar::bBraking;
    Car->Steering = 9.f;
    EXPECT_FALSE(Car->moveToward(FVector(2000, 0, 0), nullptr));
    EXPECT_EQ(Car->Gear, Case.Gear) << Case.Target.X << " " << Case.Speed;
    EXPECT_NEAR(Car->Throttle, Case.Throttle, 1e-5f) << Case.Target.X << " " << Case.Speed;
    EXPECT_EQ(Car->CarFlags & AKCar::bBraking, 0u);
    // The car's facing is its rotation's back: a target straight ahead along
    // it measures half the full lock.
    EXPECT_NEAR(Car->Steering, -0.5f, 1e-3f);
  }
  // Within the look-ahead distance the steering is left alone.
  Car->Steering = 9.f;
  Car->moveToward(FVector(200, 0, 0), nullptr);
  EXPECT_FLOAT_EQ(Car->Steering, 9.f);
  // A car arrives within one and a half radii, and stops and brakes there.
  EXPECT_TRUE(Car->moveToward(FVector(29, 0, 0), nullptr));
  EXPECT_EQ(Car->Gear, 0);
  EXPECT_FLOAT_EQ(Car->Throttle, 0.f);
  EXPECT_FLOAT_EQ(Car->Steering, 0.f);
  EXPECT_NE(Car->CarFlags & AKCar::bBraking, 0u);
  EXPECT_TRUE(Car->ReachedDestination(FVector(29, 0, 0), nullptr));
  EXPECT_FALSE(Car->ReachedDestination(FVector(31, 0, 0), nullptr));
  EXPECT_FALSE(Pawn->ReachedDestination(FVector(21, 0, 0), nullptr));
}

// The route cache gives a car its next route target, the second node: once
// within its look-ahead distance of the first, the car steers at that one.
TEST_F(NavigationTest, ACarsRouteCacheGivesItsNextTargetAndItSteersOnAtIt) {
  AKCar* Car = (AKCar*)Place(AKCar::StaticClass(), "Car", FVector(0, 0, 0), 20.f, 30.f);
  Car->Controller = Controller;
  Controller->Pawn = Car;
  Car->PhysicsMode = PHYS_Kinetic;
  Car->MaxSteerAngle = 65536.f / (2.f * 3.14159265f) * 2.f;
  Car->TargetLookAheadDist = 300.f;
  APathNode* A = Node(FVector(100, 0, 0));
  APathNode* B = Node(FVector(100, 600, 0));
  APathNode* C = Node(FVector(700, 600, 0));
  ListNodes(Info, {A, B, C});
  Link(A, B);
  Link(B, C);
  A->RouteParent = nullptr;
  B->RouteParent = A;
  C->RouteParent = B;
  Controller->SetRouteCache(C, 0.f, 0.f, nullptr, 0.f);
  ASSERT_EQ(Controller->RouteCache[0], A);
  EXPECT_EQ(Controller->RouteCache[1], B);
  EXPECT_EQ(Controller->RouteCache[2], C);
  EXPECT_EQ(Car->NextRouteTarget, B);
  // Near the first node the car steers at the second, off to its side.
  Car->RouteTarget = A;
  Car->Steering = 9.f;
  Car->moveToward(A->Location, A);
  EXPECT_NEAR(Car->Steering, 0.0822f, 1e-3f) << "a small turn towards the second node";
  // A route of one node leaves it none.
  A->RouteParent = nullptr;
  Controller->SetRouteCache(A, 0.f, 0.f, nullptr, 0.f);
  EXPECT_EQ(Controller->RouteCache[1], nullptr);
  EXPECT_EQ(Car->NextRouteTarget, nullptr);
}

// Reachability and jumps.

TEST_F(NavigationTest, ANodeLinkedFromAValidAnchorIsAnsweredByTheLinkAloneOutOfSight) {
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* Goal = Node(FVector(600, 0, 0));
  Model->AddSolid(FBox(FVector(200, -500, -500), FVector(300, 500, 500)));  // a wall between
  UReachSpec* Reach = Link(Anchor, Goal);
  Pawn->Anchor = Anchor;
  EXPECT_TRUE(Pawn->actorReachable(Goal, 0, 0));
  // The link needs a jump the pawn lacks.
  Reach->ReachFlags = APawn::MoveFlagJump;
  EXPECT_FALSE(Pawn->actorReachable(Goal, 0, 0));
  // No link: no.
  Anchor->PathList.Empty();
  EXPECT_FALSE(Pawn->actorReachable(Goal, 0, 0));
  // Standing at the goal sets the anchor.
  Pawn->Anchor = nullptr;
  EXPECT_TRUE(Pawn->actorReachable(Node(FVector(0, 0, 10)), 0, 0));
  EXPECT_NE(Pawn->Anchor, nullptr);
}

TEST_F(NavigationTest, AWalkerWithoutJumpOrFlightFailsAtALedgeAndIsPutBack) {
  Model->AddSolid(FBox(FVector(-500, -500, -200), FVector(100, 500, -31)));  // a floor ending at X 100
  Pawn->PhysicsMode = PHYS_Walking;
  Pawn->Location = FVector(0, 0, 0);
  Pawn->Velocity = FVector(5, 6, 7);
  EXPECT_EQ(Pawn->walkReachable(FVector(400, 0, 0), 0, nullptr), 0);
  EXPECT_EQ(Pawn->Location, FVector(0, 0, 0));
  EXPECT_EQ(Pawn->Velocity, FVector(5, 6, 7));
  EXPECT_FLOAT_EQ(Pawn->CollisionHeight, 30.f);
}

TEST_F(NavigationTest, AJumpPastTheSafeFallSpeedReportsNoLandingAndLeavesThePawnAtItsStart) {
  Pawn->Location = FVector(0, 0, 1000);
  Pawn->SafeFallSpeed = 300.f;
  EXPECT_EQ(Pawn->jumpLanding(FVector(100, 0, 0), 1), 0);
  EXPECT_EQ(Pawn->Location, FVector(0, 0, 1000));
  EXPECT_GE(Pawn->MaxLandingVelocity, 300.f);
}

TEST_F(NavigationTest, JumpSuggestions) {
  Pawn->JumpSpeed = 420.f;
  EXPECT_EQ(Pawn->SuggestJumpVelocity(FVector(0, 0, 300), 400.f, 100.f), FVector(0, 0, 420));
  EXPECT_EQ(Pawn->SuggestJumpVelocity(FVector(0, 0, 300), 400.f, 500.f), FVector(0, 0, 500));
  // Zero or upward gravity: flat at the ground speed.
  Volume->Gravity = FVector(0, 0, 0);
  EXPECT_EQ(Pawn->SuggestJumpVelocity(FVector(300, 0, 0), 100.f, 0.f), FVector(400, 0, 0));
  EXPECT_EQ(Pawn->SuggestFallVelocity(FVector(300, 0, 0), FVector(0, 0, 0), 0.f, 20.f, 10.f, 500.f),
            FVector(0, 0, 20));
}

TEST_F(NavigationTest, AnObstacleJumpWithDoubleHeightTestsTwiceTheHeadroomThenFallsBack) {
  Model->AddSolid(FBox(FVector(-2000, -2000, -300), FVector(40000, 2000, -31)));  // the floor under the pawn
  Pawn->EyeHeight = 150.f;
  Pawn->JumpSpeed = 420.f;
  struct FCase {
    FLOAT WallTop, LintelBottom;
    DWORD Flags;
    UBOOL bJumps;
  };
  const FCase Cases[] = {
      {100.f, 0.f, APawn::bDoubleJumpHeight, 1},    // only 192 up clears the wall
      {100.f, 0.f, 0, 0},                           // 96 up does not
      {40.f, 0.f, 0, 1},                            // 96 up clears a low wall
      {40.f, 170.f, APawn::bDoubleJumpHeight, 1},   // 192 up meets a lintel: 96 up does it
      {100.f, 170.f, APawn::bDoubleJumpHeight, 0},  // neither
  };
  FLOAT X = 0.f;
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.WallTop << " " << Case.LintelBottom << " " << Case.Flags);
    X += 5000.f;  // each case has a stretch of floor of its own
    Model->AddSolid(FBox(FVector(X + 30, -200, -31), FVector(X + 60, 200, Case.WallTop)));
    if (Case.LintelBottom > 0.f)
      Model->AddSolid(FBox(FVector(X + 30, -200, Case.LintelBottom), FVector(X + 60, 200, 400)));
    Pawn->Location = FVector(X, 0, 0);
    Pawn->Velocity = FVector(0, 0, 0);
    Pawn->PhysicsMode = PHYS_Walking;
    Pawn->NavigationFlags = (Pawn->NavigationFlags & ~(APawn::bDoubleJumpHeight | APawn::bObstacleJump)) |
                            APawn::bCanJumpObstacles | Case.Flags;
    Controller->Destination = FVector(X + 500, 0, 0);
    Pawn->PickWallAdjust(FVector(-1, 0, 0));
    EXPECT_EQ((Pawn->NavigationFlags & APawn::bObstacleJump) != 0, Case.bJumps);
    if (Case.bJumps) {
      EXPECT_EQ(Pawn->PhysicsMode, PHYS_Falling);
      EXPECT_FLOAT_EQ(Pawn->Velocity.Z, 420.f);
      EXPECT_FLOAT_EQ(Pawn->Velocity.X, Pawn->GroundSpeed);
    }
  }
}

// A physics volume over the box Min..Max (in the level's collision hash, so
// the pawn's test moves find it).
APhysicsVolume* MakeBoxVolume(FEngineLevelTest& Test, UClass* Class, const FVector& Min, const FVector& Max,
                              DWORD Flags) {
  APhysicsVolume* V = (APhysicsVolume*)Test.Make(Class);
  V->XLevel = Test.Level;
  V->LevelInfo = Test.Info;
  V->Brush = (UModel*)Test.Make(UModel::StaticClass());
  FModelBuilder::SolidBox(FBox(Min, Max)).Build(V->Brush);
  V->DrawScale = 1.f;
  V->DrawScale3D = FVector(1, 1, 1);
  V->PhysicsVolumeFlags |= Flags;
  V->Gravity = FVector(0, 0, -1000);
  V->SetCollision(1, 0, 0);
  return V;
}

// Swimming: through water the way takes the swim flag; out of it a walker
// climbs onto the bank and the way counts as walking, a flier flies on.
TEST_F(NavigationTest, ASwimmerReachesThroughWaterAndLeavesItByClimbingOrFlying) {
  APhysicsVolume* Water = MakeBoxVolume(*this, APhysicsVolume::StaticClass(), FVector(-1000, -1000, -1000),
                                        FVector(1000, 1000, 0), APhysicsVolume::bWaterVolume);
  struct FCase {
    const char* What;
    FVector Start, Dest;
    DWORD Abilities;
    INT Expected;
  };
  const FCase Cases[] = {
      {"through the water", FVector(0, 0, -300), FVector(600, 0, -300), APawn::bMaySwim, APawn::MoveFlagSwim},
      {"out onto the bank", FVector(900, 0, -10), FVector(1300, 0, 0), APawn::bMaySwim | APawn::bMayWalk,
       APawn::MoveFlagWalk},
      {"out into the air, flying on", FVector(900, 0, -10), FVector(1300, 0, 300), APawn::bMaySwim | APawn::bMayFly,
       APawn::MoveFlagSwim | APawn::MoveFlagFly},
      {"out, neither walking nor flying", FVector(900, 0, -10), FVector(1300, 0, 0), APawn::bMaySwim, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Pawn->PawnFlags = (Pawn->PawnFlags & ~(APawn::bMayWalk | APawn::bMaySwim | APawn::bMayFly)) | Case.Abilities;
    Pawn->PhysicsMode = PHYS_Swimming;
    ASSERT_TRUE(Level->FarMoveActor(Pawn, Case.Start, 1, 1, 0));
    ASSERT_EQ(Pawn->CurrentPhysicsVolume, Water);
    EXPECT_EQ(Pawn->Reachable(Case.Dest, nullptr), Case.Expected);
    EXPECT_EQ(Pawn->Location, Case.Start) << "put back";
  }
}

// Climbing: a goal on the ladder the pawn climbs is reached by the ladder; any
// other goal is walked to.
TEST_F(NavigationTest, ALadderGoalOnTheClimbedLadderIsReachedByTheLadder) {
  ALadderVolume* Climbed = (ALadderVolume*)MakeBoxVolume(*this, ALadderVolume::StaticClass(), FVector(-50, -50, -50),
                                                         FVector(50, 50, 1000), 0);
  ALadderVolume* Other = (ALadderVolume*)Make(ALadderVolume::StaticClass());
  ASSERT_TRUE(Level->FarMoveActor(Pawn, FVector(0, 0, 10), 1, 1, 0));  // the move finds the volume
  ASSERT_EQ(Pawn->CurrentPhysicsVolume, Climbed);
  ASSERT_EQ(Pawn->ClimbedLadder, Climbed);
  Pawn->PhysicsMode = PHYS_Ladder;
  Climbed->ClimbDir = Other->ClimbDir = FVector(0, 0, 1);
  // Both off to the side and up: a walk there (without a floor) fails.
  ALadder* Rung = (ALadder*)Place(ALadder::StaticClass(), "Rung", FVector(400, 0, 500), 10.f, 30.f, 0, 0);
  APawn* Climber = (APawn*)Place(AScout::StaticClass(), "Climber", FVector(400, 200, 500), 20.f, 30.f, 0, 0);
  Climber->PhysicsMode = PHYS_Ladder;
  struct FCase {
    const char* What;
    UActorLite* Goal;
    ALadderVolume* GoalLadder;
    INT Expected;
  };
  const FCase Cases[] = {
      {"a ladder node of the climbed ladder", Rung, Climbed, APawn::MoveFlagLadder},
      {"a pawn on the climbed ladder", Climber, Climbed, APawn::MoveFlagLadder},
      {"a ladder node of another ladder: walked, and no floor", Rung, Other, 0},
      {"a pawn on another ladder: walked, and no floor", Climber, Other, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Rung->MyLadder = Case.Goal == Rung ? Case.GoalLadder : nullptr;
    Climber->ClimbedLadder = Case.Goal == Climber ? Case.GoalLadder : nullptr;
    EXPECT_EQ(Pawn->Reachable(NodeLocation(Case.Goal), Case.Goal), Case.Expected);
  }
}

// A rigid-body pawn reaches what it sees: a clear line is a walk.
TEST_F(NavigationTest, ARigidBodyPawnReachesAGoalInClearSight) {
  Pawn->PhysicsMode = PHYS_Kinetic;
  APathNode* Goal = Node(FVector(500, 0, 0));
  EXPECT_EQ(Pawn->Reachable(Goal->Location, Goal), APawn::MoveFlagWalk);
  EXPECT_EQ(Pawn->Reachable(Goal->Location, nullptr), 0) << "a point without a goal";
  Model->AddSolid(FBox(FVector(200, -500, -500), FVector(300, 500, 500)));
  EXPECT_EQ(Pawn->Reachable(Goal->Location, Goal), 0);
}

// Pain volumes: a goal in one, or a walk that ends in one, is not reached;
// a pawn immune to its damage kind goes on.
TEST_F(NavigationTest, PainVolumesStopReachabilityUnlessThePawnIsImmune) {
  Info->ActorFlags |= AActor::bLevelGeometry;  // the level's model stops moves
  Model->AddSolid(FBox(FVector(-2000, -2000, -300), FVector(2000, 2000, -31)));  // a floor
  Pawn->PhysicsMode = PHYS_Walking;
  APhysicsVolume* Pain = (APhysicsVolume*)Make(APhysicsVolume::StaticClass(), "Pain");
  Pain->PhysicsVolumeFlags |= APhysicsVolume::bPainCausing;
  Pain->DamagePerSec = 10.f;
  UClass* Fire = AInfo::StaticClass();  // a damage kind
  Pain->DamageType = Fire;
  APathNode* Goal = Node(FVector(300, 0, 0));
  struct FCase {
    const char* What;
    AActor* InPain;  // the actor touching the pain volume
    UBOOL bImmune;
    FLOAT DamagePerSec;
    UBOOL bReached;
  };
  const FCase Cases[] = {
      {"no pain", nullptr, 0, 10.f, 1},
      {"the goal in pain", Goal, 0, 10.f, 0},
      {"the goal in pain, the pawn immune", Goal, 1, 10.f, 1},
      {"the goal in a volume that does no damage", Goal, 0, 0.f, 1},
      {"the walker in pain after its first step", Pawn, 0, 10.f, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Goal->TouchList.Empty();
    Pawn->TouchList.Empty();
    if (Case.InPain)
      Case.InPain->TouchList.AddItem(Pain);
    Pawn->HurtImmunity = Case.bImmune ? Fire : nullptr;
    Pain->DamagePerSec = Case.DamagePerSec;
    EXPECT_EQ(Pawn->actorReachable(Goal, 1, 1) != 0, Case.bReached != 0);
  }
  UNavigationPointLite* Light = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
  EXPECT_FALSE(Pawn->HurtByVolume(Light)) << "a light point touches nothing";
  Pawn->TouchList.Empty();
}

// A pickup with a marker node is answered through the node's link from the
// anchor; without an anchor or a marker it is walked to.
TEST_F(NavigationTest, APickupWithAMarkerNodeIsReachedThroughTheNodesLink) {
  Info->ActorFlags |= AActor::bLevelGeometry;  // the level's model stops moves
  Model->AddSolid(FBox(FVector(-2000, -2000, -300), FVector(2000, 2000, -31)));  // a floor
  Pawn->PhysicsMode = PHYS_Walking;
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* Marker = Node(FVector(600, 0, 0));
  APickup* Pickup = (APickup*)Place(APickup::StaticClass(), "Pickup", FVector(620, 0, 0), 10.f, 10.f, 0, 0);
  AActor* Wall = nullptr;
  struct FCase {
    const char* What;
    UBOOL bMarker, bLink, bAnchor, bWall;
    UBOOL bReached;
  };
  const FCase Cases[] = {
      {"linked marker, out of sight", 1, 1, 1, 1, 1},
      {"unlinked marker", 1, 0, 1, 0, 0},
      {"no anchor: walked to the pickup", 1, 0, 0, 0, 1},
      {"no marker: walked to the pickup", 0, 1, 1, 0, 1},
      {"no marker, out of sight", 0, 1, 1, 1, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Anchor->PathList.Empty();
    if (Case.bLink)
      Link(Anchor, Marker);
    Pickup->NavMarker = Case.bMarker ? Marker : nullptr;
    Pawn->Anchor = Case.bAnchor ? Anchor : nullptr;
    if (Case.bWall && !Wall)
      Wall = Place(AActor::StaticClass(), "Wall", FVector(300, 0, 0), 40.f, 200.f);
    else if (!Case.bWall && Wall) {
      Level->DestroyActor(Wall);
      Wall = nullptr;
    }
    EXPECT_EQ(Pawn->actorReachable(Pickup, 0, 0) != 0, Case.bReached != 0);
  }
}

// A warp-zone marker counts as reached once the pawn is in the zone it
// marks, however the walk went.
TEST_F(NavigationTest, AWarpZoneMarkerIsReachedInItsZone) {
  Pawn->PhysicsMode = PHYS_Walking;  // no floor: every walk fails at once
  AWarpZoneMarker* Marker =
      (AWarpZoneMarker*)Place(AWarpZoneMarker::StaticClass(), "Warp", FVector(500, 0, 0), 10.f, 30.f, 0, 0);
  AZoneInfo* Zone = (AZoneInfo*)Make(AZoneInfo::StaticClass(), "Marked");
  Model->AddZone(FBox(FVector(-1000, -1000, -1000), FVector(1000, 1000, 1000)), 1, Zone);  // zone 1's actor
  ASSERT_TRUE(Level->FarMoveActor(Pawn, FVector(0, 0, 10), 1, 1, 0));  // the move finds the zone
  ASSERT_EQ(Pawn->Region.Zone, Zone);
  AZoneInfo* Elsewhere = (AZoneInfo*)Make(AZoneInfo::StaticClass(), "Elsewhere");
  Marker->MarkedZone = Elsewhere;
  EXPECT_EQ(Pawn->walkReachable(Marker->Location, 0, Marker), 0);
  Marker->MarkedZone = Zone;
  EXPECT_EQ(Pawn->walkReachable(Marker->Location, 0, Marker), APawn::MoveFlagWalk);
  EXPECT_EQ(Pawn->walkReachable(Marker->Location, 0, nullptr), 0) << "a point is not a marker";
  Pawn->PhysicsMode = PHYS_Flying;
  EXPECT_EQ(Pawn->flyReachable(FVector(500, 0, 0), 0, Marker) & APawn::MoveFlagFly, APawn::MoveFlagFly);
}

// Side-steps around a wall in the way: the right side first, then the left,
// as far as a sweep of the pawn finds room; a flier or swimmer that finds no
// side rises over (or dives under) instead.
TEST_F(NavigationTest, AWallInTheWayIsSteppedAroundOnTheFirstFreeSide) {
  Pawn->EyeHeight = 20.f;
  const FBox NarrowWall(FVector(100, -15, -100), FVector(120, 15, 100));
  const FBox RightPost(FVector(-30, -120, -100), FVector(30, -40, 100));
  const FBox LeftPost(FVector(-30, 40, -100), FVector(30, 120, 100));
  struct FCase {
    const char* What;
    BYTE Physics;
    std::vector<FBox> Solids;
    UBOOL bAdjusts;
    FVector AdjustLocation;
  };
  // The pawn at the origin (radius 20, height 30) heads for (500, 0, 0); a
  // wall blocks its straight way, so the side step is 1.5 * 20 + 16 + 20 = 66.
  const FCase Cases[] = {
      {"the right side free", PHYS_Walking, {FBox(FVector(100, -10, -100), FVector(120, 500, 100))}, 1,
       FVector(0, -66, 0)},
      {"only the left side in view", PHYS_Walking, {FBox(FVector(100, -500, -100), FVector(120, 10, 100))}, 1,
       FVector(0, 66, 0)},
      {"both sides free: the right", PHYS_Walking, {NarrowWall}, 1, FVector(0, -66, 0)},
      {"the right step blocked: the left", PHYS_Walking, {NarrowWall, RightPost}, 1, FVector(0, 66, 0)},
      {"both steps blocked", PHYS_Walking, {NarrowWall, RightPost, LeftPost}, 0, FVector(0, 0, 0)},
      // A flier's step does not widen for the blocked view: 46.
      {"flying, the right side free", PHYS_Flying, {FBox(FVector(100, -10, -100), FVector(120, 500, 100))}, 1,
       FVector(0, -46, 0)},
      {"flying, both steps blocked: up", PHYS_Flying, {NarrowWall, RightPost, LeftPost}, 1, FVector(0, 0, 30)},
  };
  FLOAT X = 0.f;
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    X += 5000.f;  // each case has a place of its own
    for (const FBox& Solid : Case.Solids)
      Model->AddSolid(FBox(Solid.Min + FVector(X, 0, 0), Solid.Max + FVector(X, 0, 0)));
    Pawn->PhysicsMode = Case.Physics;
    Pawn->Location = FVector(X, 0, 0);
    Controller->Destination = FVector(X + 500, 0, 0);
    Controller->ControllerFlags &= ~AController::bAdjusting;
    Controller->AdjustLocation = FVector(0, 0, 0);
    EXPECT_EQ(Pawn->PickWallAdjust(FVector(-1, 0, 0)) != 0, Case.bAdjusts != 0);
    EXPECT_EQ((Controller->ControllerFlags & AController::bAdjusting) != 0, Case.bAdjusts != 0);
    if (Case.bAdjusts) {
      EXPECT_NEAR(Controller->AdjustLocation.X, X + Case.AdjustLocation.X, 0.01f);
      EXPECT_NEAR(Controller->AdjustLocation.Y, Case.AdjustLocation.Y, 0.01f);
      EXPECT_NEAR(Controller->AdjustLocation.Z, Case.AdjustLocation.Z, 0.01f);
    }
  }
}

// Routes.

TEST_F(NavigationTest, SortedPathListPutsTheLaterOfEqualFirstAndDropsTheFarthestWhenFull) {
  FSortedPathList List;
  std::vector<APathNode*> Nodes;
  for (INT i = 0; i < 33; i++)
    Nodes.push_back(Node(FVector(i, 0, 0)));
  List.addPath(Nodes[0], 50);
  List.addPath(Nodes[1], 50);
  EXPECT_EQ(List.Nodes[0], Nodes[1]);
  for (INT i = 2; i < 32; i++)
    List.addPath(Nodes[i], 100 + i);
  ASSERT_EQ(List.Count, 32);
  List.addPath(Nodes[32], 1);
  EXPECT_EQ(List.Count, 32);
  EXPECT_EQ(List.Nodes[0], Nodes[32]);
  EXPECT_EQ(List.Nodes[31], Nodes[30]);  // the farthest (131) fell off
  for (INT i = 1; i < 32; i++)
    EXPECT_LE(List.Dists[i - 1], List.Dists[i]);
}

TEST_F(NavigationTest, CoverCostsAndThreatSectors) {
  APathNode* A = Node(FVector(0, 0, 0));
  APathNode* B = Node(FVector(100, 0, 0));
  UReachSpec* Reach = Link(A, B);
  const FVector East(1000, 0, 0);  // sector 0
  struct FCase {
    BYTE Stand, Crouch, Prone;
    INT Cost;
  };
  const FCase Cases[] = {{1, 1, 1, 1}, {0, 1, 1, 20}, {0, 0, 1, 50}, {0, 0, 0, 100}, {2, 2, 2, 100}};
  for (const FCase& Case : Cases) {
    Reach->CoverStand = Case.Stand;
    Reach->CoverCrouch = Case.Crouch;
    Reach->CoverProne = Case.Prone;
    EXPECT_EQ(CalcCoverCost(A, Reach, East), Case.Cost);
  }
  // Sector 0 spans yaw -4096 up to 4095; straight above counts as yaw 0.
  auto AtYaw = [](INT Yaw) {
    for (DOUBLE Angle = (Yaw - 3) * 2.0 * M_PI / 65535.0;; Angle += 1e-7) {
      const FVector V(1000.f * (FLOAT)std::cos(Angle), 1000.f * (FLOAT)std::sin(Angle), 0.f);
      if (V.Rotation().Yaw == Yaw)
        return V;
    }
  };
  EXPECT_EQ(ThreatSectorBit(FVector(0, 0, 0), AtYaw(4095)), 1);
  EXPECT_EQ(ThreatSectorBit(FVector(0, 0, 0), AtYaw(4096)), 2);
  EXPECT_EQ(ThreatSectorBit(FVector(0, 0, 0), FVector(0, 0, 500)), 1);
}

TEST_F(NavigationTest, ABreadthSearchCachesTheRouteAndCostsLowLinksByTheLowLinkSpeed) {
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* A = Node(FVector(300, 0, 0));
  APathNode* Goal = Node(FVector(900, 0, 0));
  APathNode* Outside = Node(FVector(300, 600, 0));
  Link(Anchor, A, 20);  // lower than the pawn's standing 30
  Pawn->CollisionHeight = 20.f;  // crouched
  Link(A, Goal);
  Link(Anchor, Outside);
  ListNodes(Info, {Anchor, A, Goal, Outside});
  Pawn->Anchor = Anchor;
  Pawn->LowLinkSpeed = 0.55f;
  Pawn->LastRouteFailTime = -1.f;
  TArrayNoInit<UActorLite*> Corridor;
  appMemzero(&Corridor, sizeof(Corridor));
  Corridor.AddItem(Anchor);
  Corridor.AddItem(A);
  Corridor.AddItem(Goal);
  EXPECT_FLOAT_EQ(Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 0.f, 0, &Corridor, 0.f, 0,
                                       FVector(0, 0, 0)),
                  1.f);
  EXPECT_EQ(A->VisitedCost, 600);          // twice its length
  EXPECT_EQ(Goal->VisitedCost, 600 + 600);
  EXPECT_EQ(Controller->RouteCache[0], A);
  EXPECT_EQ(Controller->RouteCache[1], Goal);
  EXPECT_EQ(Controller->RouteCache[2], nullptr);
  EXPECT_EQ(Controller->RouteTarget, Goal);
  EXPECT_FLOAT_EQ(Controller->RouteDist, 900.f);
  // Outside the corridor a node keeps 10000 more for the next A* search.
  EXPECT_EQ(Outside->NodeCost, 10000);
  EXPECT_EQ(A->NodeCost, 0);
  // With cover costs every link costs 1, 20, 50 or 100.
  EXPECT_FLOAT_EQ(Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 0.f, 0, nullptr, 0.f, 1,
                                       FVector(5000, 0, 0)),
                  1.f);
  EXPECT_EQ(A->VisitedCost, 100);
  EXPECT_EQ(Goal->VisitedCost, 200);
  Corridor.Empty();
}

// Node costs from the map or script (base and fear costs) at the integers'
// end saturate: such a node reads as unaffordable and the search goes round.
TEST_F(NavigationTest, ANodeOfTheGreatestCostIsGoneRound) {
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* Dear = Node(FVector(300, 0, 0));
  APathNode* Cheap = Node(FVector(300, 300, 0));
  APathNode* Goal = Node(FVector(600, 0, 0));
  Link(Anchor, Dear);
  Link(Dear, Goal);
  Link(Anchor, Cheap);
  Link(Cheap, Goal);
  ListNodes(Info, {Anchor, Dear, Cheap, Goal});
  Pawn->Anchor = Anchor;
  Pawn->TeamIndex = 1;
  Dear->BaseCost = 0x7FFFFFFF;
  Dear->FearCost[0] = 10;
  EXPECT_GT(Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 0.f, 0, nullptr, 0.f, 0, FVector(0, 0, 0)), 0.f);
  EXPECT_EQ(Dear->NodeCost, 0x7FFFFFFF);
  EXPECT_EQ(Controller->RouteCache[0], Cheap);
  EXPECT_EQ(Controller->RouteCache[1], Goal);
}

// The level's navigation list comes from the map: a list that loops is
// walked to where its loop closes, and the search still finds its route.
TEST_F(NavigationTest, ANavigationListThatLoopsStillGivesARoute) {
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* A = Node(FVector(300, 0, 0));
  APathNode* Goal = Node(FVector(600, 0, 0));
  Link(Anchor, A);
  Link(A, Goal);
  ListNodes(Info, {Anchor, A, Goal});
  Goal->NextNavigationPoint = A;  // ... A, Goal, A, Goal ...
  Pawn->Anchor = Anchor;
  EXPECT_GT(Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 0.f, 0, nullptr, 0.f, 0, FVector(0, 0, 0)), 0.f);
  EXPECT_EQ(Controller->RouteCache[0], A);
  EXPECT_EQ(Controller->RouteCache[1], Goal);
  // Without an anchor the candidate pass walks the list too.
  Pawn->Anchor = nullptr;
  Pawn->LastRouteFailTime = -1.f;
  Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 0.f, 0, nullptr, 0.f, 0, FVector(0, 0, 0));
  Goal->NextNavigationPoint = nullptr;
}

// A goal pickup under the pawn is touched by the steering; its script may
// take the pawn from its controller, and the steering step ends there.
TEST_F(NavigationTest, ASteeringStepWhosePickupTouchUnpossessesThePawnEnds) {
  APickup* Pickup =
      (APickup*)Place(ATestRecordingPickup::StaticClass(), "Bait", FVector(0, 0, 0), 10.f, 10.f, 0, 0);
  Pawn->PhysicsMode = PHYS_Walking;
  Controller->MoveGoal = Pickup;
  GMoveHook = [&](UObject*, const std::string& What) {
    if (What == "Touch") {
      Pawn->Controller = nullptr;
      Controller->Pawn = nullptr;
    }
  };
  EXPECT_FALSE(Pawn->moveToward(FVector(500, 0, 0), nullptr));
  GMoveHook = nullptr;
  EXPECT_EQ(Pawn->Controller, nullptr);
}

TEST_F(NavigationTest, WithoutAStartAnchorASearchFailsOncePerLevelTime) {
  APathNode* Far = Node(FVector(5000, 0, 0));
  ListNodes(Info, {Far});
  Info->ElapsedTime = 3.f;
  EXPECT_FLOAT_EQ(Pawn->findPathToward(Far, FVector(0, 0, 0), nullptr, 0.f, 0, nullptr, 0.f, 0, FVector(0, 0, 0)), 0.f);
  EXPECT_FLOAT_EQ(Pawn->LastRouteFailTime, 3.f);
}

TEST_F(NavigationTest, ARecentlyDrawnPawnNearTheSecondNodeStartsItsCacheThere) {
  Pawn->PawnFlags |= APawn::bMayFly;  // a flier: the way to the second node is open air
  Pawn->PhysicsMode = PHYS_Flying;
  APathNode* First = Node(FVector(-300, 0, 0));
  APathNode* Second = Node(FVector(600, 0, 0));
  ListNodes(Info, {First, Second});
  Info->ElapsedTime = 20.f;
  struct FCase {
    FLOAT LastRendered, StartDist;
    APathNode* CacheStart;
  };
  const FCase Cases[] = {
      {16.f, 0.f, Second},   // drawn 4 s ago: straight to the second node
      {14.f, 0.f, First},    // 6 s ago: by the first node
      {14.f, 300.f, Second}, // unless the pawn starts far from its anchor
  };
  ASSERT_TRUE(Pawn->actorReachable(Second, 1, 1));
  for (const FCase& Case : Cases) {
    First->RouteParent = nullptr;
    Second->RouteParent = First;
    Pawn->LastRenderedTime = Case.LastRendered;
    Controller->SetRouteCache(Second, Case.StartDist, 0.f, nullptr, 0.f);
    EXPECT_EQ(Controller->RouteCache[0], Case.CacheStart) << Case.LastRendered << " " << Case.StartDist;
    EXPECT_EQ(Pawn->Location, FVector(0, 0, 0));
  }
  // A wall in the way keeps the first node.
  Model->AddSolid(FBox(FVector(300, -500, -31), FVector(350, 500, 500)));
  Second->RouteParent = First;
  Pawn->LastRenderedTime = 16.f;
  Controller->SetRouteCache(Second, 0.f, 0.f, nullptr, 0.f);
  EXPECT_EQ(Controller->RouteCache[0], First);
}

// A node whose SpecialCost answers -5000: a special link into it costs its
// length less 5000.
constexpr const char* CheapNodeDeclarations = R"(package EngineTestCheapNodes
class CheapNode extends Engine.PathNode
  event SpecialCost body VeryCheap
)";

// A negative special cost never relinks the start node or a node to itself:
// the search ends, the start keeps no parent and the route is cached.
TEST_F(NavigationTest, ANegativeSpecialCostRelinksNeitherTheStartNorANodeToItself) {
  ASSERT_NE(ComposeScriptPackage("EngineTestCheapNodes", CheapNodeDeclarations,
                                 [](FScriptPackageComposer& Composer) {
                                   Composer.AddBody("VeryCheap", [](UFunction*) {
                                     FScriptAssembler A;
                                     A.Return().IntConst(-5000);
                                     return A.MemoryForm();
                                   });
                                 }),
            nullptr)
      << Warn.All();
  UClass* CheapNode = LoadClass<APathNode>(nullptr, "EngineTestCheapNodes.CheapNode");
  ASSERT_NE(CheapNode, nullptr) << Warn.All();
  auto Cheap = [&](const TCHAR* Name, const FVector& Location) {
    APathNode* N = (APathNode*)Place(CheapNode, Name, Location, 10.f, 30.f, 0, 0);
    N->VisitedCost = 10000000;
    N->NavFlags |= ANavigationPoint::bSpecialPath;
    return N;
  };
  auto SpecialLink = [&](UActorLite* From, UActorLite* To) { Link(From, To)->bSpecialPath = 1; };
  APathNode* Anchor = Cheap("Start", FVector(0, 0, 0));
  APathNode* A = Cheap("Cheap", FVector(300, 0, 0));
  APathNode* B = Cheap("Other", FVector(300, 300, 0));
  APathNode* Goal = Node(FVector(900, 0, 0));
  SpecialLink(Anchor, A);
  SpecialLink(A, A);       // into itself, cheaper every time
  SpecialLink(A, Anchor);  // back into the start, below its cost 0
  SpecialLink(A, B);
  SpecialLink(B, A);       // a loop of two cheap links
  Link(A, Goal);
  ListNodes(Info, {Anchor, A, B, Goal});
  Pawn->Anchor = Anchor;
  EXPECT_FLOAT_EQ(Pawn->findPathToward(Goal, FVector(0, 0, 0), nullptr, 0.f, 0, nullptr, 0.f, 0, FVector(0, 0, 0)),
                  1.f);
  EXPECT_EQ(Anchor->RouteParent, nullptr);
  EXPECT_EQ(A->RouteParent, Anchor);
  EXPECT_EQ(B->RouteParent, A);
  EXPECT_EQ(Goal->RouteParent, A);
  EXPECT_EQ(A->VisitedCost, 300 - 5000);
  EXPECT_EQ(Controller->RouteCache[0], A);
  EXPECT_EQ(Controller->RouteCache[1], Goal);
  EXPECT_EQ(Controller->RouteCache[2], nullptr);
}

// Nodes whose DetourWeight is 1 and a controller that allows every detour.
constexpr const char* DetourDeclarations = R"(package EngineTestDetours
class DetourNode extends Engine.PathNode
  event DetourWeight body DetourWanted
class DetourRouter extends Engine.AIController
  event AllowDetourTo body DetourAllowed
)";

TEST_F(NavigationTest, OfTwoDetoursFromTheAnchorTheLaterLinkWins) {
  ASSERT_NE(ComposeScriptPackage("EngineTestDetours", DetourDeclarations,
                                 [](FScriptPackageComposer& Composer) {
                                   Composer.AddBody("DetourWanted", [](UFunction*) {
                                     FScriptAssembler A;
                                     A.Return().FloatConst(1.f);
                                     return A.MemoryForm();
                                   });
                                   Composer.AddBody("DetourAllowed", [](UFunction*) {
                                     FScriptAssembler A;
                                     A.Return().True();
                                     return A.MemoryForm();
                                   });
                                 }),
            nullptr)
      << Warn.All();
  UClass* DetourNode = LoadClass<APathNode>(nullptr, "EngineTestDetours.DetourNode");
  UClass* Router = LoadClass<AAIController>(nullptr, "EngineTestDetours.DetourRouter");
  ASSERT_NE(DetourNode, nullptr) << Warn.All();
  ASSERT_NE(Router, nullptr) << Warn.All();
  AAIController* Detouring = (AAIController*)Place(Router, "Detouring", FVector(0, 0, 0));
  Detouring->Pawn = Pawn;
  Pawn->Controller = Detouring;
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* Goal = Node(FVector(800, 0, 0));
  APathNode* D1 = (APathNode*)Place(DetourNode, "D1", FVector(0, 200, 0), 10.f, 30.f, 0, 0);
  APathNode* D2 = (APathNode*)Place(DetourNode, "D2", FVector(0, -200, 0), 10.f, 30.f, 0, 0);
  Link(Anchor, Goal);
  for (APathNode* D : {D1, D2}) {
    Link(Anchor, D);
    Link(D, Anchor);
  }
  Pawn->Anchor = Anchor;
  auto Route = [&]() {
    Anchor->RouteParent = D1->RouteParent = D2->RouteParent = nullptr;
    Goal->RouteParent = Anchor;
    D1->VisitedCost = D2->VisitedCost = 200;
  };
  // No detours asked for: the route stands.
  Route();
  EXPECT_EQ(Pawn->CheckDetour(Goal, Anchor, 0), Goal);
  EXPECT_EQ(Goal->RouteParent, Anchor);
  // The later link's end goes between the anchor and the route.
  EXPECT_EQ(Pawn->CheckDetour(Goal, Anchor, 1), Goal);
  EXPECT_EQ(Goal->RouteParent, D2);
  EXPECT_EQ(D2->RouteParent, Anchor);
  EXPECT_EQ(D1->RouteParent, nullptr);
  EXPECT_EQ(Detouring->RouteTarget, Goal);
  // A neighbour 2000 or more away by the search is no detour.
  Route();
  D2->VisitedCost = 2000;
  Pawn->CheckDetour(Goal, Anchor, 1);
  EXPECT_EQ(Goal->RouteParent, D1);
  // A detour already on the route is not taken again.
  Route();
  Goal->RouteParent = D2;
  D2->RouteParent = Anchor;
  Pawn->CheckDetour(Goal, Anchor, 1);
  EXPECT_EQ(Goal->RouteParent, D2);
  EXPECT_EQ(D2->RouteParent, Anchor);
  // Plain nodes answer no weight: no detour.
  Route();
  D1->VisitedCost = D2->VisitedCost = 2000;
  APathNode* Plain = Node(FVector(200, 0, 0));
  Link(Anchor, Plain);
  Link(Plain, Anchor);
  Plain->VisitedCost = 100;
  Pawn->CheckDetour(Goal, Anchor, 1);
  EXPECT_EQ(Goal->RouteParent, Anchor);
}

// A*.

TEST_F(NavigationTest, AStarExpandsEqualCostsInPushOrder) {
  APathNode* A = Node(FVector(0, 0, 0));
  APathNode* B = Node(FVector(1, 0, 0));
  APathNode* Goal = Node(FVector(100, 0, 0));
  Link(A, B);
  ASSERT_TRUE(AStarSearch(Pawn, A, B, 0, LinearDistance, TraverseCost));  // sets the pool up
  PATHNODE First{A, 5.f, 5.f, nullptr, nullptr}, Second{B, 4.f, 6.f, nullptr, nullptr};
  PATHNODE* Open = PushNodeOnOpen(nullptr, First);
  Open = PushNodeOnOpen(Open, Second);
  ASSERT_NE(Open, nullptr);
  EXPECT_EQ(Open->Node, A);
  EXPECT_EQ(Open->Next->Node, B);
  PATHNODE Cheaper{Goal, 1.f, 1.f, nullptr, nullptr};
  Open = PushNodeOnOpen(Open, Cheaper);
  EXPECT_EQ(Open->Node, Goal);
  EXPECT_EQ(IsNodeInList(Open, Second), Open->Next->Next);
  Open = RemoveNodeFromList(Open, First);
  EXPECT_EQ(IsNodeInList(Open, First), nullptr);
}

std::map<std::pair<UActorLite*, UActorLite*>, FLOAT> GTestCosts;
std::map<UActorLite*, FLOAT> GTestEstimates;
FLOAT TableCost(PATHNODE& From, PATHNODE& To) { return GTestCosts[{From.Node, To.Node}]; }
FLOAT TableEstimate(UActorLite* A, UActorLite* B) { return GTestEstimates[A]; }

TEST_F(NavigationTest, AClosedRecordACheaperWayReopensKeepsItsChildrensParents) {
  APathNode* S = Node(FVector(0, 0, 0));
  APathNode* A = Node(FVector(100, 0, 0));
  APathNode* B = Node(FVector(0, 100, 0));
  APathNode* G = Node(FVector(500, 0, 0));
  APathNode* C = Node(FVector(200, 0, 0));
  Link(S, A);
  Link(S, B);
  Link(B, A);
  Link(A, C);
  Link(C, G);
  GTestCosts = {{{S, A}, 10.f}, {{S, B}, 1.f}, {{B, A}, 1.f}, {{A, C}, 50.f}, {{C, G}, 50.f}};
  GTestEstimates = {{S, 0.f}, {A, 0.f}, {B, 50.f}, {C, 0.f}, {G, 0.f}};
  ASSERT_TRUE(AStarSearch(Pawn, S, G, 0, TableEstimate, TableCost));
  ASSERT_EQ(path_length, 5);
  EXPECT_EQ(astar_path[0], S);
  EXPECT_EQ(astar_path[1], B);
  EXPECT_EQ(astar_path[2], A);
  EXPECT_EQ(astar_path[3], C);
  EXPECT_EQ(astar_path[4], G);
}

// The search reads each point's team, flags, place and cost once; a route
// goes through a point exactly when NodeUsableBy lets the pawn enter it, for
// points of either kind.
TEST_F(NavigationTest, AStarEntersAPointExactlyWhenNodeUsableByAllowsIt) {
  struct FCase {
    BYTE Team;
    DWORD Flags;
    bool bPawnAtPoint;
    bool bLite;
    bool bUsable;
  };
  const DWORD Avoided = ANavigationPoint::bAvoided, Obstructed = ANavigationPoint::bObstructed;
  const FCase Cases[] = {
      {0, 0, false, false, true},           {1, 0, false, false, true},
      {2, 0, false, false, false},          {0, ANavigationPoint::bClosed, true, false, false},
      {0, Avoided, false, false, false},    {0, Avoided, true, false, true},
      {0, Obstructed, false, false, false}, {0, Obstructed, true, false, true},
      {2, Avoided, true, false, false},     {0, 0, false, true, true},
      {2, 0, false, true, false},           {0, Avoided, false, true, false},
      {0, Avoided, true, true, true},       {0, ANavigationPoint::bClosed, false, true, false},
  };
  Pawn->TeamIndex = 1;
  INT Row = 0;
  for (const FCase& Case : Cases) {
    // Each case has a network of its own, far from the others: a way through
    // the point and a longer one around it.
    const FVector Base(0, 10000.f * ++Row, 0);
    APathNode* Start = Node(Base);
    APathNode* Goal = Node(Base + FVector(400, 0, 0));
    APathNode* Around = Node(Base + FVector(200, 300, 0));
    UActorLite* Point;
    if (Case.bLite) {
      UNavigationPointLite* Lite = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
      Lite->Location = Base + FVector(200, 0, 0);
      Lite->CollisionRadius = 10.f;
      Lite->CollisionHeight = 30.f;
      Lite->Team = Case.Team;
      Lite->NavFlags = Case.Flags;
      Point = Lite;
    } else {
      APathNode* Nav = Node(Base + FVector(200, 0, 0));
      Nav->Team = Case.Team;
      Nav->NavFlags = Case.Flags;
      Point = Nav;
    }
    Link(Start, Point);
    Link(Point, Goal);
    Link(Start, Around);
    Link(Around, Goal);
    Pawn->Location = Case.bPawnAtPoint ? NodeLocation(Point) : Base + FVector(0, -3000, 0);
    EXPECT_EQ(NodeUsableBy(Point, Pawn) != 0, Case.bUsable) << "case " << Row;
    ASSERT_TRUE(AStarSearch(Pawn, Start, Goal, 0, LinearDistance, TraverseCost)) << "case " << Row;
    ASSERT_EQ(path_length, 3) << "case " << Row;
    EXPECT_EQ(astar_path[1], Case.bUsable ? Point : (UActorLite*)Around) << "case " << Row;
  }
}

TEST_F(NavigationTest, AStarFailsPast200NodesAndStoresSixteenOfAPath) {
  std::vector<APathNode*> Chain;
  for (INT i = 0; i < 201; i++) {
    Chain.push_back(Node(FVector(0, 0, 0) + FVector(1000.f + 100.f * i, 0, 0)));
    if (i)
      Link(Chain[i - 1], Chain[i]);
  }
  EXPECT_FALSE(AStarSearch(Pawn, Chain[0], Chain[200], 0, LinearDistance, TraverseCost));
  ASSERT_TRUE(AStarSearch(Pawn, Chain[0], Chain[199], 0, LinearDistance, TraverseCost));
  EXPECT_EQ(path_length, 200);
  Controller->StoreAStarPath(Chain[199]);
  EXPECT_EQ(Controller->RouteTarget, Chain[199]);
  for (INT k = 0; k < 16; k++)
    EXPECT_EQ(Controller->RouteCache[k], Chain[k]);
  EXPECT_FLOAT_EQ(Controller->RouteDist, 199 * 100.f);
  // Standing at the third cached node drops the first three.
  Pawn->Location = Chain[2]->Location;
  EXPECT_TRUE(Controller->CheckRouteCache(Chain[199]));
  EXPECT_EQ(Controller->RouteCache[0], Chain[3]);
  EXPECT_EQ(Controller->RouteCache[12], Chain[15]);
  EXPECT_EQ(Controller->RouteCache[13], nullptr);
}

TEST_F(NavigationTest, CoverWeightsClampAndCoverCostsPreferCoveredLinks) {
  APathNode* A = Node(FVector(0, 0, 0));
  APathNode* B = Node(FVector(1000, 0, 0));
  UReachSpec* Reach = Link(A, B);
  vThreatLocation = FVector(-1000000, 0, 0);  // far: the threat term is w * 5
  gfCoverWeight = 1.f;
  PATHNODE From{A, 0, 0, nullptr, nullptr}, To{B, 0, 0, nullptr, nullptr};
  Reach->CoverStand = 1 << 4;  // sector 4: the threat lies at yaw 32768
  EXPECT_FLOAT_EQ(CoverTraverseCost(From, To), 1.f * 11.f + 5.f + 5.f);
  Reach->CoverStand = 0;
  EXPECT_FLOAT_EQ(CoverTraverseCost(From, To), 20.f * 11.f + 5.f + 5.f);
  gfCoverWeight = 0.f;
  EXPECT_FLOAT_EQ(CoverTraverseCost(From, To), 5.f);
  EXPECT_EQ(CoverDistanceCost(99.f), 1);
  EXPECT_EQ(CoverDistanceCost(1e6f), 50);
}

TEST_F(NavigationTest, TheCoverWeightOfAnAStarSearchIsClampedToZeroToOne) {
  APathNode* Anchor = Node(FVector(0, 0, 0));
  APathNode* Goal = Node(FVector(500, 0, 0));
  Link(Anchor, Goal);
  ListNodes(Info, {Anchor, Goal});
  const FLOAT Cases[][2] = {{1.5f, 1.f}, {-0.2f, 0.f}, {0.25f, 0.25f}};
  for (const auto& Case : Cases) {
    gfCoverWeight = 0.7f;
    Pawn->Anchor = Anchor;
    Pawn->LastRouteFailTime = -1.f;
    Controller->RouteTarget = nullptr;
    EXPECT_TRUE(Pawn->findAStarPathToward(Goal->Location, nullptr, 0.f, 1, FVector(0, 5000, 0), Case[0]));
    EXPECT_FLOAT_EQ(gfCoverWeight, Case[1]) << Case[0];
    EXPECT_EQ(Controller->RouteCache[0], Goal);
  }
  // Without cover the weight keeps its old value.
  gfCoverWeight = 0.7f;
  Controller->RouteTarget = nullptr;
  Pawn->findAStarPathToward(Goal->Location, nullptr, 0.f, 0, FVector(0, 5000, 0), 1.5f);
  EXPECT_FLOAT_EQ(gfCoverWeight, 0.7f);
}

}  // namespace
