// Movement physics in a box room: the mode change, turning, falling and
// landing, walking and its ledges, projectiles, trailers, movers, spider
// pawns, swimming out of water, and crouching.
#include <algorithm>
#include <cmath>
#include <string>

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/World/StaticMeshActor.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"
#include "Tests/Support/Engine/PhysicsTestDoubles.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

// GCollisionLog collects events as text, with the object's name before the dot, so the names given
// to Make and Place are part of what a test checks. The whole line has to match, arguments
// included, as in "Waiting.PostTouch(Spinner)". A line that was not logged counts 0.
INT Logged(const std::string& Line) { return (INT)std::count(GCollisionLog.begin(), GCollisionLog.end(), Line); }
// Gives the index of the first match. A line that is absent gives the log's size and so sorts
// after every line that is present. Two positions therefore say something about order only once
// Logged has shown that both lines are there.
INT Position(const std::string& Line) {
  return (INT)(std::find(GCollisionLog.begin(), GCollisionLog.end(), Line) - GCollisionLog.begin());
}

// The base of every test here, the parameterised ones included. It starts as one open zone of air
// without a floor, and each test adds the solids it needs. Most tests build an actor with Mobile
// or Walker, write its mode and velocity straight into the fields, and then call one physics
// method or Run, so nothing else ticks in between.
class ActorPhysicsTest : public FEngineLevelTest {
public:
  // Handed to each actor by Mobile. A test that wants other air has to change this pointer and
  // Info->CurrentPhysicsVolume together, or actors start in one volume and are found in another at
  // their next move.
  APhysicsVolume* Volume = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Info->ActorFlags |= AActor::bLevelGeometry;
    // Far below anything a test can reach: the longest Run is 60 ticks of 0.05 s, and 3 s at the
    // falling limit of 4000 is at most 12000 units.
    Info->KillZ = -100000.f;
    // Everything lies in zone 1, the level's.
    Model->AddZone(FBox(FVector(-100000, -100000, -100000), FVector(100000, 100000, 100000)), 1, nullptr);
    Volume = (APhysicsVolume*)Make(APhysicsVolume::StaticClass(), "Air");
    // Several expected values follow from this number. A tick of 0.05 s adds -950 * 0.05 = -47.5
    // to the falling speed.
    Volume->Gravity = FVector(0, 0, -950);
    Volume->TerminalVelocity = 4000.f;
    Volume->GroundFriction = 8.f;
    // The volume found for a point that lies in no placed volume. The placed ladder test counts on
    // this in front of its ladder, and other tests swap it to change the volume of the whole world
    // at once.
    Info->CurrentPhysicsVolume = Volume;
  }

  // An actor that may move and collides with the world, in the room's air.
  template <class T>
  T* Mobile(UClass* Class, const TCHAR* Name, const FVector& Location, FLOAT Radius = 20.f, FLOAT Height = 40.f) {
    // The cast is not checked, so Class must be T or a class derived from it. Height is half the
    // actor's full height: with the default 40, an actor at Z = 42 has its lower end at 2.
    T* A = (T*)Place(Class, Name, Location, Radius, Height);
    A->ActorFlags2 |= AActor::bMoveAllowed | AActor::bCollidesWithWorld;
    A->CurrentPhysicsVolume = Volume;
    // The 1 is the number of the zone that SetUp added around everything.
    A->Region = FPointRegion{Info, 0, 1};
    A->Mass = 100.f;
    return A;
  }

  // A pawn with a controller, set up to walk at 300 units per second.
  APawn* Walker(const FVector& Location, AController* Controller = nullptr) {
    // The fixed name is what makes the log lines begin with "Walker.". Two walkers alive at once
    // could not be told apart there, and they would also get in each other's way when placed at
    // the same spot.
    APawn* Pawn = Mobile<APawn>(ATestEventPawn::StaticClass(), "Walker", Location);
    // A test passes its own controller when the kind matters, as for a player. Otherwise the
    // controller is named "Mind", and its notifications are logged under that name.
    if (!Controller)
      Controller = (AController*)Make(ATestEventController::StaticClass(), "Mind");
    // The link has to be made on both sides: the physics reaches the controller through the pawn,
    // and the controller refers back to the pawn.
    Controller->Pawn = Pawn;
    Controller->XLevel = Level;
    Controller->LevelInfo = Info;
    Pawn->Controller = Controller;
    Pawn->HitPoints = 100;
    Pawn->GroundSpeed = 300.f;
    Pawn->AirSpeed = 300.f;
    Pawn->WaterSpeed = 200.f;
    Pawn->AccelRate = 2048.f;
    // With all the scales at 1 the speeds above hold as written. A test then changes a single
    // scale and sees its effect alone, as with BackwardSpeedScale at 0.5, which turns 300 into
    // 150.
    Pawn->TargetSpeedScale = 1.f;
    Pawn->SpeedScale = 1.f;
    Pawn->SpeedLimitScale = 1.f;
    Pawn->StrafeSpeedScale = 1.f;
    Pawn->BackwardSpeedScale = 1.f;
    Pawn->WalkingPct = 0.5f;
    Pawn->CrouchedPct = 0.5f;
    Pawn->BrakingFactor = 1.f;
    // The radius equals the standing one, so a crouch changes only the height, from 40 to 25. The
    // tests that expect the centre to drop by 15 depend on this.
    Pawn->CrouchRadius = 20.f;
    Pawn->CrouchHeight = 25.f;
    Pawn->ProneRadius = 20.f;
    Pawn->ProneHeight = 10.f;
    return Pawn;
  }

  // A floor whose top is at Z = Top over X from MinX to MaxX.
  void Floor(FLOAT Top, FLOAT MinX = -2000.f, FLOAT MaxX = 2000.f) {
    // The slab is 100 thick and spans 4000 in Y, so only its ends along X can act as ledges. A
    // standing pawn is usually placed at Top + 42: 40 for its half height and 2 for the gap it
    // keeps above a floor.
    Model->AddSolid(FBox(FVector(MinX, -2000, Top - 100.f), FVector(MaxX, 2000, Top)));
  }

  // Runs the actor's physics for Ticks ticks of DeltaSeconds.
  void Run(AActor* Actor, INT Ticks, FLOAT DeltaSeconds = 0.05f) {
    // The pending kill test comes before each tick because an event raised by the physics may
    // destroy the actor partway through.
    for (INT i = 0; i < Ticks && !Actor->IsPendingKill(); i++)
      Actor->performPhysics(DeltaSeconds);
  }
};

// The mode change and turning.

struct FTurnCase {
  // Angles count 65536 to a full turn, so 16384 is a quarter. Rate is the amount allowed in this
  // one call, not an amount per second, and its sign gives the direction when the direction is
  // fixed.
  INT Current, Desired, Rate;
  UBOOL bFixedDirection;
  INT Expected;
};

class FixedTurnTest : public ActorPhysicsTest, public testing::WithParamInterface<FTurnCase> {};

TEST_P(FixedTurnTest, TurnsTowardsTheDesiredAngleByTheRate) {
  const FTurnCase& Case = GetParam();
  AActor* A = Mobile<AActor>(ATestEventActor::StaticClass(), "Turner", FVector(0, 0, 0));
  // This flag makes the desired angle a goal to stop at. Without it, a fixed direction simply
  // keeps turning, which is the subject of the next test.
  A->ActorFlags3 |= AActor::bTurnToFocus;
  if (Case.bFixedDirection)
    A->ActorFlags3 |= AActor::bFixedRotationDir;
  EXPECT_EQ(A->fixedTurn(Case.Current, Case.Desired, Case.Rate), Case.Expected);
}

// In the first case the way up is 65536 - 65000 + 500 = 1036, more than the rate, so the turn ends
// at 66000 - 65536 = 464. In the seventh the same step would pass the goal of 100, so it ends
// there. The last two rates are extremes: -2^31 has no positive counterpart in an INT, so its size
// cannot be had by plain negation, and both must still stop at the goal.
INSTANTIATE_TEST_SUITE_P(
    Angles, FixedTurnTest,
    testing::Values(FTurnCase{65000, 500, 1000, 0, 464},      // across 0, the full rate
                    FTurnCase{100, 200, -50, 1, 50},          // a fixed direction turns the long way
                    FTurnCase{100, 200, 500, 0, 200},         // stops at the desired angle
                    FTurnCase{200, 100, 30, 0, 170},          // the shorter way down
                    FTurnCase{100, 65500, 40, 0, 60},         // the shorter way is across 0
                    FTurnCase{1000, 1000, 0, 0, 1000},        // no rate, no turn
                    FTurnCase{65000, 100, 1000, 1, 100},      // a fixed direction reaching its goal
                    FTurnCase{200, 100, (INT)0x80000000, 0, 100},  // a rate of -2^31 from script
                    FTurnCase{200, 100, 0x7FFFFFFF, 0, 100}));     // ... and of 2^31 - 1

// A fixed direction without a desired angle turns by the whole rate; a rate
// near the integers' end wraps as the angle does.
TEST_F(ActorPhysicsTest, AFixedTurnWithoutADesiredAngleWrapsByTheWholeRate) {
  AActor* A = Mobile<AActor>(ATestEventActor::StaticClass(), "Spinner", FVector(0, 0, 0));
  A->ActorFlags3 |= AActor::bFixedRotationDir;
  // The desired angle passed here is 0, yet it is no goal, since bTurnToFocus is left off.
  EXPECT_EQ(A->fixedTurn(100, 0, 1000), 1100);
  // Only the low 16 bits of the sum count. Those of 0x7FFFFFFF are 65535, and 100 + 65535 - 65536
  // = 99. Those of 0x80000000 are 0, so the next line ends where it began.
  EXPECT_EQ(A->fixedTurn(100, 0, 0x7FFFFFFF), 99);
  EXPECT_EQ(A->fixedTurn(100, 0, (INT)0x80000000), 100);
}

// A computer-controlled pawn turns toward its desired yaw at twice the gap,
// kept between its rate and twice its rate; a rate from script past half
// the integers still gives a turn.
TEST_F(ActorPhysicsTest, AnAIPawnTurnsTowardItsDesiredYawAtItsRate) {
  struct FCase {
    INT RotationRate;
    INT ExpectedYaw;
  };
  // Twice 0x40000001 no longer fits an INT, so the upper limit cannot be worked out by simple
  // doubling. The lower limit is then the huge rate itself, and 0.05 s of it covers far more than
  // the gap, so the pawn stops exactly at 10000.
  for (const FCase& Case : {FCase{1000, 100}, FCase{0x40000001, 10000}}) {
    SCOPED_TRACE(Case.RotationRate);
    APawn* Pawn = Walker(FVector(0, 0, 0));
    Pawn->Controller->ActorFlags3 |= AActor::bTurnToFocus;
    Pawn->Rotation = FRotator(0, 0, 0);
    Pawn->DesiredRotation = FRotator(0, 10000, 0);
    Pawn->RotationRate = FRotator(0, Case.RotationRate, 0);
    Pawn->physicsRotation(0.05f, FVector(0, 0, 0));
    // At 1000: the gap's 20000 clamped to 2000 a second, 100 in 0.05 s.
    EXPECT_EQ(Pawn->Rotation.Yaw, Case.ExpectedYaw);
    // Cleared away so that the next case's pawn, with the same name and place, starts with the
    // spot free.
    Level->DestroyActor(Pawn);
  }
}

TEST_F(ActorPhysicsTest, SettingTheCurrentModeChangesNothingAndLeavingForRestStopsTheActor) {
  AActor* A = Mobile<AActor>(ATestEventActor::StaticClass(), "Thing", FVector(0, 0, 0));
  // The mode is written to the field to set the starting state without running the mode change,
  // which is what the calls below test.
  A->PhysicsMode = PHYS_Flying;
  A->Velocity = FVector(10, 0, 0);
  A->setPhysics(PHYS_Flying);
  EXPECT_EQ(A->Velocity, FVector(10, 0, 0));
  // Changing to PHYS_None also clears the velocity, so the speed of 10 is not left over for a
  // later mode to pick up.
  A->setPhysics(PHYS_None);
  EXPECT_EQ(A->PhysicsMode, PHYS_None);
  EXPECT_EQ(A->Velocity, FVector(0, 0, 0));
}

TEST_F(ActorPhysicsTest, AnUnseenRotatingActorIsFrozenButAMoverStillTurnsUntilTwoSeconds) {
  Info->ElapsedTime = 10.f;
  AActor* A = Mobile<AActor>(ATestEventActor::StaticClass(), "Spinner", FVector(0, 0, 0));
  AActor* Waiting = Mobile<AActor>(ATestEventActor::StaticClass(), "Waiting", FVector(500, 0, 0));
  AMover* M = Mobile<AMover>(ATestPhysicsMover::StaticClass(), "Door", FVector(-500, 0, 0));
  for (AActor* Each : {(AActor*)A, (AActor*)M}) {
    Each->PhysicsMode = PHYS_Rotating;
    Each->ActorFlags3 |= AActor::bFixedRotationDir;
    Each->RotationRate = FRotator(0, 1000, 0);
    // At a time of 10 s this means unseen for 1.5 s: long enough to freeze the plain actor, yet
    // short of the mover's limit of 2 s.
    Each->LastRenderedTime = 8.5f;
    // The pending touch shows how much of a tick is left out. A frozen actor keeps it and sends no
    // PostTouch, so the whole tick was skipped and not just the turn. The mover delivers it and
    // clears the pointer.
    Each->PendingTouch = Waiting;
  }
  A->performPhysics(0.1f);
  EXPECT_EQ(A->Rotation.Yaw, 0);
  EXPECT_EQ(Logged("Waiting.PostTouch(Spinner)"), 0);
  EXPECT_EQ(A->PendingTouch, Waiting);
  M->performPhysics(0.1f);
  // 1000 a second over 0.1 s.
  EXPECT_EQ(M->Rotation.Yaw, 100);
  EXPECT_EQ(Logged("Waiting.PostTouch(Door)"), 1);
  EXPECT_EQ(M->PendingTouch, nullptr);
  // Flagged to skip, it stops once unseen for 2 seconds.
  M->MoverFlags |= AMover::bSkipRotationWhenUnseen;
  M->performPhysics(0.1f);
  EXPECT_EQ(M->Rotation.Yaw, 200);
  // Now unseen for exactly 2 s, and the yaw stays at 200, so the limit itself already counts as
  // too long.
  M->LastRenderedTime = 8.f;
  M->performPhysics(0.1f);
  EXPECT_EQ(M->Rotation.Yaw, 200);
}

TEST_F(ActorPhysicsTest, AutonomousPhysicsQuantisesTheVelocityToTenths) {
  UClass* Class = MakeTestScriptClass("PhysicsScriptActor", AActor::StaticClass());
  AActor* A = Mobile<AActor>(Class, "Autonomous", FVector(0, 0, 0));
  // Chosen to tell cutting off from rounding. Rounded, 1.26 would give 1.3, but 1.2 is expected;
  // -0.34 goes to -0.3, towards zero, and 0.05 vanishes.
  A->Velocity = FVector(1.26f, -0.34f, 0.05f);
  UFunction* Native = AActor::StaticClass()->GetDefaultObject()->FindFunction(FName("AutonomousPhysics"));
  ASSERT_NE(Native, nullptr);
  // The native is called the way script calls it, through assembled code: the call, the float
  // argument and the end of the parameters. This also tests how it reads its arguments. What Eval
  // returns is of no use here and is dropped.
  Eval<UIntProperty, INT>(A, Class, [&](FScriptAssembler& S) { S.FinalFunction(O(Native)).FloatConst(0.1f).EndParms(); });
  EXPECT_NEAR(A->Velocity.X, 1.2f, 1e-6f);
  EXPECT_NEAR(A->Velocity.Y, -0.3f, 1e-6f);
  EXPECT_EQ(A->Velocity.Z, 0.f);
}

// The server's copy of a remote player's actor (its peer an autonomous
// proxy, its top owner a player controller without a viewport) is moved on
// over the time since the player's last move once half the timeout passed.
TEST_F(ActorPhysicsTest, ARemotePlayersActorCatchesUpWhenItsMovesStopArriving) {
  struct FCase {
    // With a timeout of 1 s the limit is 0.5 s. In the first case the last move is 10 - 9 = 1 s
    // old, so the actor goes 1 s * 100 = 100 units and the clock is set to 10. At 9.8 only 0.2 s
    // have passed, and nothing moves, not even by the tick's own 0.1 s. A last move time of 0
    // means that none has come yet. A local player's actor just moves 0.1 s * 100 = 10.
    const char* What;
    FLOAT LastMoveTime, MoveTimeout, Speed;
    bool Local;
    FLOAT MovedTo, LastMoveAfter;
  };
  const FCase Cases[] = {
      {"a second behind", 9.f, 1.f, 100.f, false, 100.f, 10.f},
      {"within half the timeout", 9.8f, 1.f, 100.f, false, 0.f, 9.8f},
      {"no move yet", 0.f, 1.f, 100.f, false, 0.f, 0.f},
      {"standing still: only the clock", 9.f, 1.f, 0.f, false, 0.f, 10.f},
      {"a local player: the plain tick", 9.f, 1.f, 100.f, true, 10.f, 9.f},
  };
  Info->ElapsedTime = 10.f;
  INT N = 0;
  for (const FCase& C : Cases) {
    APlayerController* Player = (APlayerController*)Make(APlayerController::StaticClass(), *FString::Printf("P%d", N));
    Player->XLevel = Level;
    Player->LevelInfo = Info;
    Player->LastMoveTime = C.LastMoveTime;
    Player->MoveTimeout = C.MoveTimeout;
    // A viewport as the player's Player is what makes it local, and this alone separates the last
    // case from the first.
    if (C.Local) {
      UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
      Viewport->PlayerActor = Player;
      Player->Player = Viewport;
    }
    Player->MarkTickedThisFrame();
    // N goes up only here, after the player's name was built from it, so each case has a matching
    // pair such as P0 and Remote0.
    AActor* A = Mobile<AActor>(AActor::StaticClass(), *FString::Printf("Remote%d", N++), FVector(0, 0, 0), 5.f, 5.f);
    A->Owner = Player;
    A->PhysicsMode = PHYS_Projectile;
    A->PeerNetRole = ROLE_AutonomousProxy;
    A->LocalNetRole = ROLE_Authority;
    A->Velocity = FVector(C.Speed, 0, 0);
    EXPECT_EQ(A->Tick(0.1f, LEVELTICK_All), 1) << C.What;
    EXPECT_NEAR(A->Location.X, C.MovedTo, 0.01f) << C.What;
    EXPECT_FLOAT_EQ(Player->LastMoveTime, C.LastMoveAfter) << C.What;
    A->Location = FVector(0, 0, 0);
  }
}

// Script reaches MoveSmooth, SetPhysics and AutonomousPhysics by number
// (3969 to 3971) as well as by name.
TEST_F(ActorPhysicsTest, ThePhysicsNativesAnswerAtTheirNumbers) {
  // The cast brings the AActor member pointer to the table's own type, which the comparison needs.
  EXPECT_TRUE(GNatives[3969] == static_cast<Native>(&AActor::execMoveSmooth));
  EXPECT_TRUE(GNatives[3970] == static_cast<Native>(&AActor::execSetPhysics));
  EXPECT_TRUE(GNatives[3971] == static_cast<Native>(&AActor::execAutonomousPhysics));
  for (const char* Name : {"MoveSmooth", "SetPhysics", "AutonomousPhysics"}) {
    UFunction* Function = AActor::StaticClass()->GetDefaultObject()->FindFunction(FName(Name));
    ASSERT_NE(Function, nullptr) << Name;
    // The three names begin with different letters, so the first one is enough to pick the
    // expected number.
    EXPECT_EQ(Function->NativeIndex, Name[0] == 'M' ? 3969 : Name[0] == 'S' ? 3970 : 3971) << Name;
  }
  UClass* Class = MakeTestScriptClass("NumberedPhysicsActor", AActor::StaticClass());
  AActor* A = Mobile<AActor>(Class, "Numbered", FVector(0, 0, 0));
  // 3970: SetPhysics(PHYS_Flying).
  Eval<UIntProperty, INT>(A, Class, [&](FScriptAssembler& S) { S.NativeCall(3970).ByteConst(PHYS_Flying).EndParms(); });
  EXPECT_EQ(A->PhysicsMode, PHYS_Flying);
  // 3971: AutonomousPhysics(0.1) quantises the velocity.
  A->PhysicsMode = PHYS_None;
  // Cut to 10.2 by the call, where rounding would give 10.3.
  A->Velocity = FVector(10.26f, 0.f, 0.f);
  Eval<UIntProperty, INT>(A, Class, [&](FScriptAssembler& S) { S.NativeCall(3971).FloatConst(0.1f).EndParms(); });
  EXPECT_NEAR(A->Velocity.X, 10.2f, 1e-5f);
  // 3969: MoveSmooth((5, 0, 0)) moves the actor and answers true.
  const FVector Before = A->Location;
  // The answer is read back as a script bool, which may be any nonzero DWORD for true, so it is
  // compared with 0 and not with 1.
  const DWORD Moved = Eval<UBoolProperty, DWORD>(
      A, Class, [&](FScriptAssembler& S) { S.NativeCall(3969).VectorConst(5.f, 0.f, 0.f).EndParms(); });
  EXPECT_NE(Moved, 0u);
  EXPECT_GT(A->Location.X, Before.X + 4.f);
}

// Falling and landing.

class FallTest : public ActorPhysicsTest, public testing::WithParamInterface<FLOAT> {};

TEST_P(FallTest, TheFirstSubStepFromRestUsesTheMidStepVelocity) {
  AActor* A = Mobile<AActor>(ATestEventActor::StaticClass(), "Rock", FVector(0, 0, 1000), 10.f, 10.f);
  A->Mass = GetParam();
  A->PhysicsMode = PHYS_Falling;
  // From rest the speed reaches -950 * 0.05 = -47.5, and its middle over the step is -23.75. The
  // drop is therefore 23.75 * 0.05 = 1.1875; using the speed at the end would give 2.375.
  A->physFalling(0.05f, 0);
  EXPECT_NEAR(A->Location.Z, 1000.f - 1.1875f, 1e-3f);
  EXPECT_NEAR(A->Velocity.Z, -47.5f, 1e-3f);
}

// A mass of 0 leaves buoyancy out rather than dividing by it.
INSTANTIATE_TEST_SUITE_P(Masses, FallTest, testing::Values(100.f, 0.f));

// The engine's own classes move by the defaults Engine.u gives them: a plain
// physics volume pulls at -950 with a falling limit, a plain pawn walks at its
// ground speed, and a zone lets nothing fall out above the world's floor.
TEST_F(ActorPhysicsTest, PlainEngineClassesMoveByTheirEngineUDefaults) {
  // Gravity, falling limit and friction are not set after this, so the checks below read what the
  // class itself provides.
  APhysicsVolume* Plain = (APhysicsVolume*)Make(APhysicsVolume::StaticClass(), "Plain");
  EXPECT_EQ(Plain->Gravity, FVector(0, 0, -950));
  EXPECT_EQ(Plain->TerminalVelocity, 4000.f);
  EXPECT_EQ(Plain->GroundFriction, 8.f);
  EXPECT_EQ(((AZoneInfo*)AZoneInfo::StaticClass()->GetDefaultObject())->KillZ, -262144.f);
  EXPECT_EQ(((ALevelInfo*)ALevelInfo::StaticClass()->GetDefaultObject())->KillZ, -262144.f);
  // The level runs at its own speed.
  EXPECT_EQ(((ALevelInfo*)ALevelInfo::StaticClass()->GetDefaultObject())->TimeScale, 1.f);
  // Latent moves start at the pawn's full speed (at 0 no AI pawn moved).
  EXPECT_EQ(((APawn*)APawn::StaticClass()->GetDefaultObject())->MaxSpeedScale, 1.f);
  // Both pointers change, so Mobile and the volume lookup agree on the plain volume and SetUp's
  // values no longer play a part.
  Info->CurrentPhysicsVolume = Plain;
  Volume = Plain;

  AActor* Rock = Mobile<AActor>(ATestEventActor::StaticClass(), "Rock", FVector(0, 0, 1000), 10.f, 10.f);
  EXPECT_EQ(((AActor*)AActor::StaticClass()->GetDefaultObject())->Mass, 100.f);
  Rock->PhysicsMode = PHYS_Falling;
  Rock->physFalling(0.05f, 0);
  EXPECT_NEAR(Rock->Location.Z, 1000.f - 1.1875f, 1e-3f);

  Floor(0.f);
  // Placed by hand and not through Walker, which would overwrite the ground speed, acceleration
  // and scales whose defaults are being tested.
  APawn* Pawn = (APawn*)Place(ATestEventPawn::StaticClass(), "Plain pawn", FVector(0, 0, 42.f), 20.f, 40.f);
  Pawn->ActorFlags2 |= AActor::bMoveAllowed | AActor::bCollidesWithWorld;
  Pawn->CurrentPhysicsVolume = Plain;
  Pawn->Region = FPointRegion{Info, 0, 1};
  AController* Controller = (AController*)Make(ATestEventController::StaticClass(), "Mind");
  Controller->Pawn = Pawn;
  Controller->XLevel = Level;
  Controller->LevelInfo = Info;
  Pawn->Controller = Controller;
  Pawn->HitPoints = 100;
  Pawn->PhysicsMode = PHYS_Walking;
  Pawn->Acceleration = FVector(Pawn->AccelRate, 0, 0);
  FLOAT Fastest = 0.f;
  for (INT i = 0; i < 40; i++) {
    Pawn->performPhysics(0.05f);
    // The highest speed over 2 s is kept, so the check covers both that the pawn gets to its
    // default ground speed of 600 and that it does not pass it.
    Fastest = Max(Fastest, Pawn->Velocity.Size2D());
  }
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
  EXPECT_NEAR(Fastest, 600.f, 1.f);
  EXPECT_NEAR(Pawn->Location.Z, 42.f, 0.5f);
}

TEST_F(ActorPhysicsTest, APawnWalkingOffALedgeFallsAndLandsWalking) {
  // The two floors meet at X = 100 with a drop of 200 between them. The pawn starts 50 units
  // before the edge.
  Floor(0.f, -2000.f, 100.f);
  Floor(-200.f, 100.f, 2000.f);
  APawn* Pawn = Walker(FVector(50, 0, 42.f));
  Pawn->PhysicsMode = PHYS_Walking;
  // Needed for the fall: without this flag the pawn would be held at the edge, as LedgeTest shows.
  Pawn->PawnFlags |= APawn::bCanWalkOffLedges;
  Pawn->Acceleration = FVector(2048, 0, 0);
  // 3 s leave room for the walk to the edge, the fall and some walking on the lower floor, so a
  // second Falling or Landed would be noticed too.
  Run(Pawn, 60);
  EXPECT_EQ(Logged("Walker.Falling"), 1);
  EXPECT_EQ(Logged("Walker.Landed"), 1);
  EXPECT_LT(Position("Walker.Falling"), Position("Walker.Landed"));
  EXPECT_EQ(Logged("Mind.NotifyLanded"), 1);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
  // At rest 1.9 to 2.4 above the lower floor.
  const FLOAT Above = Pawn->Location.Z - Pawn->CollisionHeight - -200.f;
  EXPECT_GE(Above, 1.9f);
  EXPECT_LE(Above, 2.4f);
}

class LandingTest : public ActorPhysicsTest, public testing::WithParamInterface<INT> {};

TEST_P(LandingTest, ADeadPawnLandsAtRestAndALiveOneWalks) {
  Floor(0.f);
  // The feet are 60 above the floor, a fall of about 0.36 s, and the run lasts 2 s. Both cases
  // land well before its end.
  APawn* Pawn = Walker(FVector(0, 0, 100.f));
  Pawn->HitPoints = GetParam();
  Pawn->PhysicsMode = PHYS_Falling;
  Run(Pawn, 40);
  EXPECT_EQ(Logged("Walker.Landed"), 1);
  EXPECT_EQ(Pawn->PhysicsMode, GetParam() > 0 ? PHYS_Walking : PHYS_None);
}

INSTANTIATE_TEST_SUITE_P(HitPoints, LandingTest, testing::Values(0, 100));

TEST_F(ActorPhysicsTest, APawnLandingOnAnEdgeIsPutToAFreeSpotAndKeepsFalling) {
  // A pillar under only the outer tenth of the pawn.
  Model->AddSolid(FBox(FVector(19, -100, -100), FVector(200, 100, 0)));
  // With a radius of 20 the pawn reaches X = 20, so the pillar, which begins at 19, holds it by a
  // single unit.
  APawn* Pawn = Walker(FVector(0, 0, 42.f));
  Pawn->PhysicsMode = PHYS_Falling;
  Pawn->Velocity = FVector(0, 0, -200);
  // Called directly with a point on the pillar's edge and the upward direction, so the outcome
  // does not depend on how a fall would have met it. No landing is reported: the pawn is moved
  // aside, and its sideways speed stays within 30 on each axis.
  Pawn->processLanded(FVector(19, 0, 0), FVector(0, 0, 1), Info, 0.f, 0);
  EXPECT_EQ(Logged("Walker.Landed"), 0);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Falling);
  EXPECT_NE(Pawn->Location, FVector(0, 0, 42.f));
  EXPECT_LE(std::fabs(Pawn->Velocity.X), 30.f);
  EXPECT_LE(std::fabs(Pawn->Velocity.Y), 30.f);
}

TEST_F(ActorPhysicsTest, NotifyJumpApexComesOnceAtTheTopOfTheJump) {
  APawn* Pawn = Walker(FVector(0, 0, 0));
  Pawn->PhysicsMode = PHYS_Falling;
  // Rising at 200 against 950 takes about 0.21 s, so the top comes in the fifth of the ten ticks.
  // The rest of the run shows that the notice does not come again.
  Pawn->Velocity = FVector(0, 0, 200);
  Pawn->Controller->ControllerFlags |= AController::bNotifyApex;
  Run(Pawn, 10);
  EXPECT_EQ(Logged("Mind.NotifyJumpApex"), 1);
  // The flag is used up by the notice. A controller that wants to hear of the next jump has to set
  // it again.
  EXPECT_FALSE(Pawn->Controller->ControllerFlags & AController::bNotifyApex);
}

// Walking.

TEST_F(ActorPhysicsTest, BrakingEndsAtExactlyZeroAndHoldsTheCrouch) {
  APawn* Pawn = Walker(FVector(0, 0, 0));
  Pawn->BrakingFactor = 100.f;  // 40 units per second less each step
  Pawn->Velocity = FVector(50, 0, 0);
  // The acceleration is zero, so the pawn brakes, from 50 to 10. The second call would take
  // another 40 from 10, and the speed has to end at zero without turning backwards. Only that full
  // stop sets bHoldCrouch.
  Pawn->calcVelocity(FVector(1, 0, 0), 0.05f, 300.f, 8.f, 0, 1, 0);
  EXPECT_NEAR(Pawn->Velocity.X, 10.f, 1e-4f);
  EXPECT_FALSE(Pawn->PawnFlags & APawn::bHoldCrouch);
  Pawn->calcVelocity(FVector(1, 0, 0), 0.05f, 300.f, 8.f, 0, 1, 0);
  EXPECT_EQ(Pawn->Velocity, FVector(0, 0, 0));
  EXPECT_TRUE(Pawn->PawnFlags & APawn::bHoldCrouch);
}

TEST_F(ActorPhysicsTest, APlayerPawnNeverOutrunsItsControllersAcceleration) {
  AController* Player = (AController*)Make(ATestRecordingPlayer::StaticClass(), "Player");
  APawn* Pawn = Walker(FVector(0, 0, 0), Player);
  // Raised well above the acceleration's length of 200, so that the ground speed cannot be what
  // limits the pawn.
  Pawn->GroundSpeed = 600.f;
  for (INT i = 0; i < 40; i++) {
    Pawn->Acceleration = FVector(120, 160, 0);  // length 200
    Pawn->calcVelocity(FVector(0.6f, 0.8f, 0), 0.05f, Pawn->GroundSpeed, 8.f, 0, 1, 0);
    EXPECT_LE(Pawn->Velocity.Size2D(), 200.f + 1e-3f);
  }
  // The loop shows the limit is kept; this shows it is reached after 2 s, so a pawn that hardly
  // moved would not pass.
  EXPECT_NEAR(Pawn->Velocity.Size2D(), 200.f, 1e-2f);
}

TEST_F(ActorPhysicsTest, WalkingBackwardsIsLimitedByTheBackwardScale) {
  APawn* Pawn = Walker(FVector(0, 0, 0));
  Pawn->BackwardSpeedScale = 0.5f;
  for (INT i = 0; i < 40; i++) {
    Pawn->Acceleration = FVector(-2048, 0, 0);
    Pawn->calcVelocity(FVector(-1, 0, 0), 0.05f, 300.f, 8.f, 0, 1, 0);
  }
  // The limit of 300 times the scale of 0.5.
  EXPECT_NEAR(Pawn->Velocity.X, -150.f, 1e-2f);
}

// Both cases expect the same result. The second one shows that crouching outweighs
// bCanWalkOffLedges.
struct FLedgeCase {
  UBOOL bCanWalkOffLedges;
  UBOOL bCrouched;
};

class LedgeTest : public ActorPhysicsTest, public testing::WithParamInterface<FLedgeCase> {};

TEST_P(LedgeTest, APawnThatMayNotFallStaysAtTheStartOfTheTick) {
  Floor(0.f, -2000.f, 30.f);
  APawn* Pawn = Walker(FVector(25, 0, 42.f));
  Pawn->PhysicsMode = PHYS_Walking;
  if (GetParam().bCanWalkOffLedges)
    Pawn->PawnFlags |= APawn::bCanWalkOffLedges;
  if (GetParam().bCrouched)
    Pawn->PawnFlags |= APawn::bCrouched;
  // At this speed 0.2 s cover 60 units, from 25 to 85, well past the floor's end at 30 even with
  // the pawn's radius of 20.
  Pawn->Velocity = FVector(300, 0, 0);
  Pawn->Acceleration = FVector(2048, 0, 0);
  const FVector Start = Pawn->Location;
  Pawn->physWalking(0.2f, 0);
  // The refused step undoes the whole tick instead of stopping at the edge: the place is exactly
  // the starting one, the velocity is zero, and MoveTimeLeft becomes -1, while the pawn stays in
  // walking mode.
  EXPECT_EQ(Pawn->Location, Start);
  EXPECT_EQ(Pawn->Velocity, FVector(0, 0, 0));
  EXPECT_EQ(Pawn->Controller->MoveTimeLeft, -1.f);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
}

INSTANTIATE_TEST_SUITE_P(Cases, LedgeTest, testing::Values(FLedgeCase{0, 0}, FLedgeCase{1, 1}));

TEST_F(ActorPhysicsTest, APawnSwimmingOutOfWaterLeavesWithAJumpAndFalls) {
  APhysicsVolume* Water = (APhysicsVolume*)Make(APhysicsVolume::StaticClass(), "Water");
  Water->PhysicsVolumeFlags |= APhysicsVolume::bWaterVolume;
  Water->Gravity = FVector(0, 0, -950);
  APawn* Pawn = Walker(FVector(0, 0, 0));
  Pawn->PhysicsMode = PHYS_Swimming;
  Pawn->CurrentPhysicsVolume = Water;  // the next move finds the air
  Pawn->Velocity = FVector(200, 0, 120);
  // The velocity is about 233 long, above the walker's usual 200, so the limit is raised to keep
  // it from being cut before the pawn leaves the water.
  Pawn->WaterSpeed = 1000.f;
  Pawn->physSwimming(0.01f, 0);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Falling);
  // The upward speed on leaving is 40 plus 0.4 of the speed across, here 40 + 80 = 120.
  EXPECT_NEAR(Pawn->Velocity.Z, 40.f + 0.4f * 200.f, 0.5f);
}

// Projectiles, trailers, movers and spiders.

TEST_F(ActorPhysicsTest, ABouncingProjectileGetsTimeBackForTwoBouncesATick) {
  // With its radius of 5 the shell meets this wall at X = 25, after 0.025 s of the 0.1 s tick, so
  // most of the tick is left at the first hit.
  Model->AddSolid(FBox(FVector(30, -100, -100), FVector(60, 100, 100)));
  AProjectile* P = Mobile<AProjectile>(ATestPhysicsProjectile::StaticClass(), "Shell", FVector(0, 0, 0), 5.f, 5.f);
  P->PhysicsMode = PHYS_Projectile;
  P->ActorFlags3 |= AActor::bBounce;
  P->Velocity = FVector(1000, 0, 0);  // HitWall leaves it heading into the wall
  P->physProjectile(0.1f, 0);
  // The first hit and the two after it that still had time to move. The count must stop there,
  // because the shell keeps heading into the wall and could otherwise go on hitting it within one
  // tick.
  EXPECT_EQ(Logged("Shell.HitWall"), 3);
}

TEST_F(ActorPhysicsTest, AZeroCollisionProjectileShrinksForAnActorAndRegainsItsSizeOnceClearOfIt) {
  // The post stops boxes, not lines; the wall (every actor's default) both.
  AActor* Post = Place(ATestEventActor::StaticClass(), "Post", FVector(100, 0, 0), 10.f, 50.f);
  Post->ActorFlags3 &= ~AActor::bStopsLineTraces;
  AActor* Wall = Place(ATestEventActor::StaticClass(), "Wall", FVector(-100, 0, 0), 10.f, 50.f);
  Wall->ActorFlags3 &= ~AActor::bTraceBlocking;  // not what decides
  AProjectile* P = Mobile<AProjectile>(ATestPhysicsProjectile::StaticClass(), "Bolt", FVector(0, 0, 0), 5.f, 5.f);
  AActor* Defaults = (AActor*)P->GetClass()->GetDefaultObject();
  // The size to go back to comes from the class's default object, so it is set there to match the
  // shell's own 5.
  Defaults->CollisionRadius = 5.f;
  Defaults->CollisionHeight = 5.f;
  P->PhysicsMode = PHYS_Projectile;
  // The refusals come before the success on purpose: once the size is zero, a call answers false
  // for that reason alone and would prove nothing about the flag or the wall.
  EXPECT_FALSE(P->ShrinkCollision(Post)) << "not flagged to switch";
  P->ProjectileFlags |= AProjectile::bSwitchToZeroCollision;
  EXPECT_FALSE(P->ShrinkCollision(Wall)) << "what stops line traces is never passed";
  EXPECT_TRUE(P->ShrinkCollision(Post));
  EXPECT_EQ(P->ZeroCollider, Post);
  EXPECT_EQ(P->CollisionRadius, 0.f);
  EXPECT_EQ(P->CollisionHeight, 0.f);
  EXPECT_FALSE(P->ShrinkCollision(Post)) << "already at zero size";
  // Not touching it, the next tick starts at full size again.
  P->Velocity = FVector(0, 0, 0);
  // The bolt stands at 0 and the post begins at 90, so a box of radius 5 is clear of it. The check
  // made at the start of the tick restores the size and forgets the post.
  P->physProjectile(0.05f, 0);
  EXPECT_EQ(P->ZeroCollider, nullptr);
  EXPECT_EQ(P->CollisionRadius, 5.f);
  EXPECT_EQ(P->CollisionHeight, 5.f);
  // A static mesh stops line traces; only its own opt-in lets the projectile through.
  AStaticMeshActor* Crate =
      (AStaticMeshActor*)Place(AStaticMeshActor::StaticClass(), "Crate", FVector(0, 100, 0), 10.f, 50.f);
  EXPECT_FALSE(P->ShrinkCollision(Crate)) << "no opt-in";
  Crate->StaticMeshActorFlags |= AStaticMeshActor::bZeroCollisionPassThrough;
  EXPECT_TRUE(P->ShrinkCollision(Crate));
  EXPECT_EQ(P->ZeroCollider, Crate);
}

TEST_F(ActorPhysicsTest, AZeroCollisionProjectilePassesAnActorThatDoesNotStopLinesAndRegainsItsSizeTheTickAfter) {
  AActor* Post = Place(ATestEventActor::StaticClass(), "Post", FVector(100, 0, 0), 10.f, 50.f);
  Post->ActorFlags3 &= ~AActor::bStopsLineTraces;
  AProjectile* P = Mobile<AProjectile>(ATestPhysicsProjectile::StaticClass(), "Bolt", FVector(0, 0, 0), 5.f, 5.f);
  AActor* Defaults = (AActor*)P->GetClass()->GetDefaultObject();
  Defaults->CollisionRadius = 5.f;
  Defaults->CollisionHeight = 5.f;
  P->PhysicsMode = PHYS_Projectile;
  P->ProjectileFlags |= AProjectile::bSwitchToZeroCollision;
  P->Velocity = FVector(1000, 0, 0);
  // The box meets the post at 85, the rest of the tick goes on at zero size.
  P->physProjectile(0.2f, 0);
  // The full 1000 * 0.2, so meeting the post costs neither time nor distance.
  EXPECT_NEAR(P->Location.X, 200.f, 0.1f);
  // The bolt is already past the post but still small, because its size is looked at only when the
  // next tick begins.
  EXPECT_EQ(P->ZeroCollider, Post);
  EXPECT_EQ(P->CollisionRadius, 0.f);
  EXPECT_EQ(Logged("Bolt.HitWall"), 0);
  P->physProjectile(0.05f, 0);
  EXPECT_NEAR(P->Location.X, 250.f, 0.1f);
  EXPECT_EQ(P->ZeroCollider, nullptr);
  EXPECT_EQ(P->CollisionRadius, 5.f);
  // A post that stops lines is hit.
  AActor* Stop = Place(ATestEventActor::StaticClass(), "Stop", FVector(400, 0, 0), 10.f, 50.f);
  // From 250 the tick would reach 450. This post keeps its default of stopping lines, so the bolt
  // is held at about 400 - 10 - 5 = 385 and does not shrink.
  P->physProjectile(0.2f, 0);
  EXPECT_EQ(Logged("Bolt.HitWall"), 1);
  EXPECT_LT(P->Location.X, 400.f - 10.f - 5.f + 0.1f);
  EXPECT_EQ(P->ZeroCollider, nullptr);
  (void)Stop;
}

TEST_F(ActorPhysicsTest, ATrailerOfDrawTypeOneSitsMassUnitsBehindItsOwner) {
  AActor* Owner = Mobile<AActor>(ATestEventActor::StaticClass(), "Leader", FVector(100, 50, 0));
  Owner->Rotation = FRotator(0, 16384, 0);  // facing +Y
  AActor* T = Mobile<AActor>(ATestEventActor::StaticClass(), "Tail", FVector(0, 0, 0));
  T->SetCollision(0, 0, 0);
  T->Owner = Owner;
  T->DrawType = 1;
  // For this kind of trailer the mass is read as a distance. The leader faces +Y, so 10 units
  // behind it is Y = 50 - 10 = 40, with X unchanged.
  T->Mass = 10.f;
  T->ActorFlags |= AActor::bTrailerUsesOwnerRotation;
  T->PhysicsMode = PHYS_Trailer;
  T->performPhysics(0.05f);
  EXPECT_NEAR(T->Location.X, 100.f, 1e-3f);
  EXPECT_NEAR(T->Location.Y, 40.f, 1e-3f);
}

TEST_F(ActorPhysicsTest, AMoverReachesItsKeyRaisesKeyFrameReachedAndRests) {
  AMover* M = Mobile<AMover>(ATestPhysicsMover::StaticClass(), "Lift", FVector(0, 0, 0));
  M->SetCollision(0, 0, 0);
  M->PhysicsMode = PHYS_MovingBrush;
  M->CurrentKey = 1;
  M->KeyOffsets[1] = FVector(0, 0, 100);
  M->BaseLocation = FVector(0, 0, 0);
  M->PrevLocation = FVector(0, 0, 0);
  // The tick adds 2 * 0.4 = 0.8 to this, and the 1.3 is cut to exactly 1, which puts the lift on
  // its key without overshoot and counts as having arrived.
  M->MoveAlpha = 0.5f;
  M->MoveRate = 2.f;
  M->ActorFlags3 |= AActor::bInterpolating;
  M->physMovingBrush(0.4f);
  EXPECT_EQ(M->MoveAlpha, 1.f);
  EXPECT_FALSE(M->ActorFlags3 & AActor::bInterpolating);
  EXPECT_EQ(Logged("Lift.KeyFrameReached"), 1);
  EXPECT_NEAR(M->Location.Z, 100.f, 1e-3f);
  // Key 30 is key 23.
  M->CurrentKey = 30;
  // The highest key the mover accepts: a greater number is brought down to it before the offset is
  // read.
  M->KeyOffsets[23] = FVector(50, 0, 0);
  // Each move runs from PrevLocation to BaseLocation plus the key's offset. The new start has to
  // be stored, the alpha put back to 0 and the flag set again, since arriving cleared it. Offsets
  // count from the base, so the lift ends at Z = 0 and does not keep the first key's 100.
  M->PrevLocation = M->Location;
  M->MoveAlpha = 0.f;
  M->ActorFlags3 |= AActor::bInterpolating;
  M->physMovingBrush(1.f);
  EXPECT_NEAR(M->Location.X, 50.f, 1e-3f);
  EXPECT_NEAR(M->Location.Z, 0.f, 1e-3f);
}

TEST_F(ActorPhysicsTest, ASpiderPawnWithNoSurfaceNearbyFalls) {
  APawn* Pawn = Walker(FVector(0, 0, 500));
  Pawn->PhysicsMode = PHYS_Spider;
  // A zero normal means that no surface is held yet. The world has no solids either, so the search
  // finds none and the pawn changes to falling, with its event raised once.
  Pawn->GroundNormal = FVector(0, 0, 0);
  Pawn->physSpider(0.05f, 0);
  EXPECT_EQ(Logged("Walker.Falling"), 1);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Falling);
}

TEST_F(ActorPhysicsTest, APawnInALadderVolumeClimbsItAndHangsStillWithoutAcceleration) {
  ALadderVolume* Ladder = (ALadderVolume*)Make(ALadderVolume::StaticClass(), "Ladder");
  Ladder->Gravity = Volume->Gravity;
  Info->CurrentPhysicsVolume = Ladder;  // every point lies in the ladder
  APawn* Pawn = Walker(FVector(0, 0, 0));
  // SetZone looks up the volume at the pawn's place and, when it is a ladder, records it in
  // ClimbedLadder.
  Pawn->SetZone(0, 0);
  EXPECT_EQ(Pawn->ClimbedLadder, Ladder);
  Pawn->PhysicsMode = PHYS_Ladder;
  // Some leftover speed, to show that without acceleration it is cleared before it can move the
  // pawn, and that gravity does not pull on a climber.
  Pawn->Velocity = FVector(10, 0, 0);
  Pawn->physLadder(0.1f, 0);
  EXPECT_EQ(Pawn->Velocity, FVector(0, 0, 0));
  EXPECT_EQ(Pawn->Location, FVector(0, 0, 0));
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Ladder);
}

TEST_F(ActorPhysicsTest, ClimbingOffALadderTopEndsThreeUnitsIntoItAndWalks) {
  ALadderVolume* Ladder = (ALadderVolume*)Make(ALadderVolume::StaticClass(), "Ladder");
  Ladder->FacingDir = FVector(1, 0, 0);
  Ladder->ClimbDir = FVector(0, 0, 1);
  Ladder->LadderFlags |= ALadderVolume::bSkipLadderProbes;
  APawn* Pawn = Walker(FVector(0, 0, 0));
  Pawn->LadderSpeed = 200.f;
  Pawn->PhysicsMode = PHYS_Ladder;
  Pawn->ClimbedLadder = Ladder;  // the climb move finds the air and leaves it
  Pawn->Acceleration = FVector(0, 0, 2048);
  Pawn->physLadder(0.1f, 0);
  EXPECT_EQ(Pawn->ClimbedLadder, nullptr);
  // The pawn ends 3 units along FacingDir at its starting height, though 200 a second for 0.1 s
  // would allow a climb of up to 20. It has let go of the ladder and walks.
  EXPECT_NEAR(Pawn->Location.X, 3.f, 1e-3f);
  EXPECT_NEAR(Pawn->Location.Y, 0.f, 1e-3f);
  EXPECT_NEAR(Pawn->Location.Z, 0.f, 1e-3f);
  EXPECT_EQ(Pawn->PhysicsMode, PHYS_Walking);
}

// Root motion: the animation's root bone moves the pawn, across only.

struct FRootMotionCase {
  UBOOL bRootMotion;
  // An end at 30 leaves the stride's goal of X = 60 without floor, even with the pawn's radius of
  // 20; 2000 puts the ledge out of reach.
  FLOAT FloorEnd;  // the floor's end along X
  UBOOL bCanWalkOffLedges;
  FVector Expected;
  BYTE ExpectedPhysics;
};

class RootMotionTest : public ActorPhysicsTest, public testing::WithParamInterface<FRootMotionCase> {};

TEST_P(RootMotionTest, TheRootBonesMoveCarriesThePawnAcrossAndKeepsTheLedgeRule) {
  const FRootMotionCase& Case = GetParam();
  Floor(0.f, -2000.f, Case.FloorEnd);
  APawn* Pawn = Walker(FVector(0, 0, 42.f));
  if (Case.bCanWalkOffLedges)
    Pawn->PawnFlags |= APawn::bCanWalkOffLedges;
  // A stride whose root moves (60, -20, 50) a frame at 10 frames a second,
  // played for one frame, with or without root motion.
  USkeletalMesh* Mesh = MakeTestChainMesh(2, "Mesh");
  UMeshAnimation* Set = MakeTestChainSet(2);
  AddTestRootMotionSequence(Set, "Stride", 10, FVector(0, 0, 0), FVector(600, -200, 500));
  Mesh->DefaultAnimation = Set;
  Pawn->Mesh = Mesh;
  Pawn->DrawType = 2;
  Pawn->DrawScale = 1.f;
  Pawn->DrawScale3D = FVector(1, 1, 1);
  USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Pawn));
  ASSERT_NE(Instance, nullptr);
  ASSERT_TRUE(Instance->PlayAnim(0, FName("Stride"), 1.f, 0.f, 1, Case.bRootMotion));
  INT LODRequest = 0;
  // Root motion is the difference between two poses, so a first pose is taken before the animation
  // advances. Without it, the second one would have nothing to be measured from.
  Instance->GetFrame(Pawn, nullptr, nullptr, 0, LODRequest, 0);  // posed where it starts
  Instance->UpdateAnimation(0.1f);  // the height of the move is masked out
  Instance->GetFrame(Pawn, nullptr, nullptr, 0, LODRequest, 0);
  Pawn->PhysicsMode = PHYS_RootMotion;
  Pawn->performPhysics(0.1f);
  EXPECT_NEAR(Pawn->Location.X, Case.Expected.X, 1e-3f);
  EXPECT_NEAR(Pawn->Location.Y, Case.Expected.Y, 1e-3f);
  // Only an upper bound, because the falling case ends below 42. The cases that stay on the floor
  // get an exact check further down.
  EXPECT_LE(Pawn->Location.Z, Case.Expected.Z + 1e-3f);
  EXPECT_EQ(Pawn->PhysicsMode, Case.ExpectedPhysics);
  // Splits the cases that keep their mode into those that moved and those that did not. A stride
  // that was carried out leaves its own speed behind, 60 units in 0.1 s being 600; one that was
  // switched off or refused leaves none.
  if (Case.ExpectedPhysics == PHYS_RootMotion && Case.Expected != FVector(0, 0, 42.f)) {
    EXPECT_NEAR(Pawn->Location.Z, 42.f, 1e-3f);
    EXPECT_NEAR(Pawn->Velocity.X, 600.f, 1e-2f);
    EXPECT_NEAR(Pawn->Velocity.Y, -200.f, 1e-2f);
    EXPECT_NEAR(Pawn->Velocity.Z, 0.f, 1e-2f);
  } else if (Case.ExpectedPhysics == PHYS_RootMotion) {
    EXPECT_EQ(Pawn->Velocity, FVector(0, 0, 0));
  }
}

// In the last case the stride itself covers (60, -20). Falling then runs for the full 0.1 s at the
// speed it left, 600 and -200 a second, and covers the same again, which gives (120, -40).
INSTANTIATE_TEST_SUITE_P(
    Cases, RootMotionTest,
    testing::Values(FRootMotionCase{1, 2000.f, 0, FVector(60, -20, 42), PHYS_RootMotion},  // on the floor
                    FRootMotionCase{0, 2000.f, 0, FVector(0, 0, 42), PHYS_RootMotion},     // switch off: no move
                    FRootMotionCase{1, 30.f, 0, FVector(0, 0, 42), PHYS_RootMotion},       // ledge: back to the start
                    FRootMotionCase{1, 30.f, 1, FVector(120, -40, 42), PHYS_Falling}));    // ledge: falls the whole tick again

TEST_F(ActorPhysicsTest, APawnWithoutASkeletalMeshStopsUnderRootMotion) {
  Floor(0.f);
  APawn* Pawn = Walker(FVector(0, 0, 42.f));
  Pawn->PhysicsMode = PHYS_RootMotion;
  Pawn->Velocity = FVector(100, 0, 0);
  // Speed and acceleration are both set so that the test can see both cleared; an acceleration
  // left in place could start the pawn again in its next mode.
  Pawn->Acceleration = FVector(2048, 0, 0);
  Pawn->performPhysics(0.1f);
  EXPECT_EQ(Pawn->Location, FVector(0, 0, 42.f));
  EXPECT_EQ(Pawn->Velocity, FVector(0, 0, 0));
  EXPECT_EQ(Pawn->Acceleration, FVector(0, 0, 0));
}

// A ladder volume placed in the level: its brush bounds it, the collision
// hash finds it, and a pawn walking into it takes it as the ladder it climbs.
TEST_F(ActorPhysicsTest, APawnWalkingIntoALadderVolumeClimbsItAndLosesItOnLeaving) {
  Floor(0.f);
  ALadderVolume* Ladder =
      (ALadderVolume*)Place(ALadderVolume::StaticClass(), "Ladder", FVector(0, 0, 0), 0.f, 0.f, 0, 0);
  Ladder->Brush = (UModel*)Make(UModel::StaticClass(), "LadderBrush");
  // The box is given in the brush's own space. The ladder stands at the origin at scale 1, so
  // these are also world coordinates: the ladder begins at X = 100.
  FModelBuilder::SolidBox(FBox(FVector(100, -100, 0), FVector(200, 100, 400))).Build(Ladder->Brush);
  Ladder->DrawScale = 1.f;  // the brush is tested in its actor's space
  Ladder->DrawScale3D = FVector(1, 1, 1);
  Ladder->Gravity = Volume->Gravity;
  Ladder->VolumePriority = 1;
  Ladder->FacingDir = FVector(1, 0, 0);
  Ladder->ClimbDir = FVector(0, 0, 1);
  Level->Actors.AddItem(Ladder);
  // Placed before it had its brush: hashed again with the brush's bounds.
  Level->CollisionHash->RemoveActor(Ladder);
  Level->CollisionHash->AddActor(Ladder);
  // Checks the setup itself before any walking: one point inside the ladder, and one in front of
  // it that must still be air.
  ASSERT_EQ(Info->GetPhysicsVolume(FVector(150, 0, 42), nullptr, 0), Ladder);
  ASSERT_EQ(Info->GetPhysicsVolume(FVector(50, 0, 42), nullptr, 0), Volume);

  APawn* Pawn = Walker(FVector(50, 0, 42.f));
  Pawn->SetZone(0, 0);
  EXPECT_EQ(Pawn->ClimbedLadder, nullptr);
  Pawn->PhysicsMode = PHYS_Walking;
  Pawn->Velocity = FVector(300, 0, 0);
  Pawn->Acceleration = FVector(2048, 0, 0);
  // At 300 units a second a tick covers at most 15, so stopping at the first X of 120 or more
  // leaves the pawn well inside the ladder, which ends at 200.
  for (INT i = 0; i < 40 && Pawn->Location.X < 120.f; i++)
    Pawn->performPhysics(0.05f);
  ASSERT_GE(Pawn->Location.X, 120.f);
  ASSERT_LT(Pawn->Location.X, 200.f);
  EXPECT_EQ(Pawn->CurrentPhysicsVolume, Ladder);
  EXPECT_EQ(Pawn->ClimbedLadder, Ladder);

  Pawn->Location = FVector(-50, 0, 42.f);
  // Writing Location moves the pawn without any lookup, so the volume and the ladder would stay as
  // they were until this call.
  Pawn->SetZone(0, 0);
  EXPECT_EQ(Pawn->CurrentPhysicsVolume, Volume);
  EXPECT_EQ(Pawn->ClimbedLadder, nullptr);
  Level->SetActorCollision(0, 0);
}

// Crouching.

TEST_F(ActorPhysicsTest, CrouchingAtTheCrouchSizeDoesNothing) {
  APawn* Pawn = Walker(FVector(0, 0, 0));
  // At this size there is nothing to shrink, so Crouch has to leave without the flag, the event or
  // a shift of the centre.
  Pawn->SetCollisionSize(Pawn->CrouchRadius, Pawn->CrouchHeight);
  Pawn->Crouch(0);
  EXPECT_FALSE(Pawn->PawnFlags & APawn::bCrouched);
  EXPECT_EQ(Logged("Walker.StartCrouch"), 0);
  EXPECT_EQ(Pawn->Location, FVector(0, 0, 0));
}

TEST_F(ActorPhysicsTest, CrouchingKeepsTheFeetAndOffsetsTheMesh) {
  APawn* Pawn = Walker(FVector(0, 0, 0));
  Pawn->Crouch(0);
  EXPECT_TRUE(Pawn->PawnFlags & APawn::bCrouched);
  EXPECT_EQ(Logged("Walker.StartCrouch"), 1);
  EXPECT_EQ(Pawn->CollisionHeight, 25.f);
  // The centre drops by 40 - 25 = 15, which keeps the feet at -15 - 25 = -40, where they were at 0
  // - 40. The pivot moves up by the same 15, so the mesh is drawn in its old place.
  EXPECT_NEAR(Pawn->Location.Z, -15.f, 1e-3f);
  EXPECT_EQ(Pawn->PivotOffset, FVector(0, 0, 15.f));
}

TEST_F(ActorPhysicsTest, AWiderCrouchBesideABlockingActorIsRefused) {
  APawn* Pawn = Walker(FVector(0, 0, 0));
  Place(ATestEventActor::StaticClass(), "Wall", FVector(55, 0, 0), 30.f, 40.f);
  // The wall's near side is at 55 - 30 = 25, so the pawn fits with its radius of 20 but not with
  // 30.
  Pawn->CrouchRadius = 30.f;
  // A value other than zero beforehand shows that a refused crouch still resets the pivot, besides
  // giving back the old size.
  Pawn->PivotOffset = FVector(0, 0, 5);
  Pawn->Crouch(0);
  EXPECT_FALSE(Pawn->PawnFlags & APawn::bCrouched);
  EXPECT_EQ(Pawn->CollisionRadius, 20.f);
  EXPECT_EQ(Pawn->CollisionHeight, 40.f);
  EXPECT_EQ(Pawn->PivotOffset, FVector(0, 0, 0));
  EXPECT_EQ(Logged("Walker.StartCrouch"), 0);
}

TEST_F(ActorPhysicsTest, StandingUpUnderALowCeilingStaysCrouched) {
  APawn* Pawn = Walker(FVector(0, 0, 0));
  AActor* Defaults = (AActor*)Pawn->GetClass()->GetDefaultObject();
  // Standing up goes back to the size in the class's default object, so that has to be the size
  // the walker had.
  Defaults->CollisionRadius = 20.f;
  Defaults->CollisionHeight = 40.f;
  Pawn->Crouch(0);
  // Placed only after the crouch, since it fills Z from 30 to 50, where the standing pawn reaches
  // 40. The crouched one ends at -15 + 25 = 10 and fits beneath it.
  Place(ATestEventActor::StaticClass(), "Ceiling", FVector(0, 0, 40), 50.f, 10.f);
  Pawn->UnCrouch(0);
  EXPECT_TRUE(Pawn->PawnFlags & APawn::bCrouched);
  EXPECT_EQ(Pawn->CollisionHeight, 25.f);
  EXPECT_EQ(Logged("Walker.EndCrouch"), 0);
}

TEST_F(ActorPhysicsTest, ATimedCrouchStandsUpInTheTickThatUsesItUp) {
  Floor(-25.f);
  // The floor's -25, the half height of 40 and the gap of 2.
  APawn* Pawn = Walker(FVector(0, 0, 17.f));
  AActor* Defaults = (AActor*)Pawn->GetClass()->GetDefaultObject();
  Defaults->CollisionRadius = 20.f;
  Defaults->CollisionHeight = 40.f;
  Pawn->PhysicsMode = PHYS_Walking;
  Pawn->PawnFlags |= APawn::bCrouchRequest | APawn::bHoldCrouch | APawn::bTimedCrouch;
  // Worth two ticks of 0.25 s, and three are run. The first crouches without using any of it, the
  // second leaves 0.25, and the third brings it to zero, drops the request and stands the pawn up
  // in that same tick. The bHoldCrouch flag set above does not prevent this.
  Pawn->CrouchTimer = 0.5f;
  Pawn->performPhysics(0.25f);
  ASSERT_TRUE(Pawn->PawnFlags & APawn::bCrouched);
  // The timer runs once the pawn is crouched.
  Pawn->performPhysics(0.25f);
  EXPECT_TRUE(Pawn->PawnFlags & APawn::bCrouched);
  Pawn->performPhysics(0.25f);
  EXPECT_FALSE(Pawn->PawnFlags & APawn::bCrouchRequest);
  EXPECT_FALSE(Pawn->PawnFlags & APawn::bCrouched);
  EXPECT_EQ(Logged("Walker.EndCrouch"), 1);
}

}  // namespace
