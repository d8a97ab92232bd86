// What controllers perceive: the controller list, line of sight, seeing pawns
// and places, target picking, noises and hearing, weapon error and fatigue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/SensesTestDoubles.h"

namespace {

// These are indexes into the native function table. `NativeCall` writes one into the assembled
// bytecode, so a test that uses it reaches the native through the script interpreter, with
// operands and return value passed as a script would pass them, not through a direct C++ call.
constexpr INT NATIVE_LineOfSightTo = 514;
constexpr INT NATIVE_AddController = 529;
constexpr INT NATIVE_RemoveController = 530;
constexpr INT NATIVE_PickTarget = 531;
constexpr INT NATIVE_CanSee = 533;

using ControllerSensesTest = FSensesTest;

// PickTarget from the origin along +X with a range of 1000; On's class
// declares the float properties Aim and Dist that take the outs.
APawn* PickTarget(FSensesTest& Test, AController* On, UClass* Class, UProperty* Aim, UProperty* Dist) {
  // `Aim` is read as well as written: callers store a starting value in it, 0.9 in the tests here,
  // and after a successful pick find the target's own value in its place. A caller that loops has
  // to store it again before the next call.
  return Test.Eval<UObjectProperty, APawn*>(
      On, Class,
      [&](FScriptAssembler& S) {
        // The operands have to follow the native's parameter order: aim, distance, direction,
        // start, range. The first two are passed as variables of `On`, not as constants, because
        // the native writes its results back into them.
        S.NativeCall(NATIVE_PickTarget)
            .InstanceVariable(FSensesTest::O(Aim))
            .InstanceVariable(FSensesTest::O(Dist))
            .VectorConst(1, 0, 0)
            .VectorConst(0, 0, 0)
            .FloatConst(1000.f)
            .EndParms();
      },
      APawn::StaticClass());
}

// The controller list.

TEST_F(ControllerSensesTest, TheListNativesLinkAtTheHeadAndUnlinkAnywhere) {
  UClass* Class = MakeTestScriptClass("ListedController", AAIController::StaticClass());
  AController* A = (AController*)Make(Class, "A");
  AController* B = (AController*)Make(Class, "B");
  AController* C = (AController*)Make(Class, "C");
  // The list starts at `Info->FirstController`, and the natives are given nothing but the
  // controller, so it must already point at its level and level info when they run.
  for (AController* X : {A, B, C}) {
    X->XLevel = Level;
    X->LevelInfo = Info;
  }
  // The return value is ignored. `Eval` needs some property type to read a result with, but what
  // counts here is the change to the list.
  auto Call = [&](AController* On, INT Native) {
    Eval<UIntProperty, INT>(On, Class, [&](FScriptAssembler& S) { S.NativeCall(Native).EndParms(); });
  };
  auto List = [&] {
    std::vector<AController*> Out;
    // The bound of ten keeps a list that loops from hanging the test; the comparison with the
    // expected vector then fails instead.
    for (AController* X = Info->FirstController; X && Out.size() < 10; X = X->NextController) Out.push_back(X);
    return Out;
  };
  // Insertion is at the head, so adding A, B, C in that order reads back as C, B, A.
  for (AController* X : {A, B, C}) Call(X, NATIVE_AddController);
  EXPECT_EQ(List(), (std::vector<AController*>{C, B, A}));
  // A controller added again stays where it is: linked a second time it
  // would lead to itself and every walk of the list would loop.
  for (AController* X : {A, C}) Call(X, NATIVE_AddController);
  EXPECT_EQ(List(), (std::vector<AController*>{C, B, A}));
  // B sits in the middle, so C has to be relinked past it to A. The removal of C further down
  // covers the other case, where `FirstController` itself has to move on.
  Call(B, NATIVE_RemoveController);
  EXPECT_EQ(List(), (std::vector<AController*>{C, A}));
  // Because the link survives, a walk that stands on a controller while it is removed can still
  // step on to the rest of the list.
  EXPECT_EQ(B->NextController, A) << "the removed controller keeps its link";
  // B still points at A here, so a link that is not null does not prove membership. The native has
  // to find B in the list before it unlinks anything.
  Call(B, NATIVE_RemoveController);
  EXPECT_EQ(List(), (std::vector<AController*>{C, A})) << "a controller not in the list changes nothing";
  Call(C, NATIVE_RemoveController);
  EXPECT_EQ(List(), (std::vector<AController*>{A}));
}

TEST_F(ControllerSensesTest, ThePlayerListNativesKeepTheirOwnList) {
  UClass* Class = MakeTestScriptClass("ListedPlayer", APlayerController::StaticClass());
  APlayerController* A = (APlayerController*)Make(Class, "A");
  APlayerController* B = (APlayerController*)Make(Class, "B");
  A->LevelInfo = B->LevelInfo = Info;
  auto Call = [&](APlayerController* On, const char* Name) {
    // The player list functions are looked up by name and called as final functions, unlike the
    // two above, which go by native index.
    UFunction* Function = FunctionOf(APlayerController::StaticClass(), Name);
    // A failed `ASSERT_NE` leaves this lambda and not the test, so after a missing function the
    // body runs on and the later expectations fail too.
    ASSERT_NE(Function, nullptr) << Name;
    Eval<UIntProperty, INT>(On, Class, [&](FScriptAssembler& S) { S.FinalFunction(O(Function)).EndParms(); });
  };
  Call(A, "AddPlayerController");
  Call(B, "AddPlayerController");
  // The repeat covers both ends of the list. A is the tail and its `NextPlayerController` is null,
  // so a null link cannot be taken to mean that a controller is not in the list yet.
  Call(A, "AddPlayerController");
  Call(B, "AddPlayerController");
  EXPECT_EQ(Info->FirstPlayerController, B);
  EXPECT_EQ(B->NextPlayerController, A);
  EXPECT_EQ(A->NextPlayerController, nullptr);
  // Adding to the player list leaves the general controller list empty; the two are linked
  // separately, through different heads and different next pointers.
  EXPECT_EQ(Info->FirstController, nullptr);
  // A is the tail, so its removal has to clear B's link and leave the head alone.
  Call(A, "RemovePlayerController");
  EXPECT_EQ(Info->FirstPlayerController, B);
  EXPECT_EQ(B->NextPlayerController, nullptr);
}

// Sight.

TEST_F(ControllerSensesTest, CanSeeSeesNearPawnsThroughWallsAndTracesFartherOnes) {
  UClass* Class = MakeTestScriptClass("Looker", AAIController::StaticClass());
  APawn* Viewer = PlacePawn("Viewer", FVector(0, 0, 0));
  AController* Controller = Possess(Class, Viewer, "Controller");
  APawn* Seen = PlacePawn("Seen", FVector(0, 0, 0));
  // `Traces` is the number of line checks the call may make, counted through the recorded trace
  // ends. It tells a pawn seen by closeness alone from one seen because a trace came back clear.
  struct FCase {
    FLOAT Distance;
    UBOOL bWall;
    FLOAT SightRange;
    UBOOL bExpected;
    INT Traces;
  };
  // The wall stands at X = 500, between viewer and pawn, so the first two rows can succeed only if
  // no trace is consulted; 1000 itself still counts as near. In the last row 1200 exceeds the
  // range of 500, and zero traces show that the range is checked before the wall.
  const FCase Cases[] = {
      {999.f, 1, 10000.f, 1, 0},   // seen without a trace, wall or not
      {1000.f, 1, 10000.f, 1, 0},
      {1200.f, 0, 10000.f, 1, 1},  // traced and clear
      {1200.f, 1, 500.f, 0, 0},    // beyond the sight range
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Distance << " wall " << Case.bWall);
    // Solids and recorded trace ends outlive a pass, so both are emptied before the next case is
    // measured.
    Traces->Solids.Empty();
    if (Case.bWall)
      WallAtX(500.f);
    Seen->Location = FVector(Case.Distance, 0, 0);
    Viewer->SightRange = Case.SightRange;
    GTracedEnds.clear();
    const DWORD Result = Eval<UBoolProperty, DWORD>(Controller, Class, [&](FScriptAssembler& S) {
      S.NativeCall(NATIVE_CanSee).ObjectConst(O(Seen)).EndParms();
    });
    // Script and engine booleans may be any nonzero value, so both sides are reduced to true or
    // false before they are compared.
    EXPECT_EQ(Result != 0, Case.bExpected != 0);
    EXPECT_EQ((INT)GTracedEnds.size(), Case.Traces);
  }
  // Beyond 1000 units a wall hides the pawn.
  Traces->Solids.Empty();
  WallAtX(500.f);
  Seen->Location = FVector(1200, 0, 0);
  Viewer->SightRange = 10000.f;
  EXPECT_FALSE(Controller->SeePawn(Seen, 0));
  // A null pawn is a permitted argument and counts as not seen.
  EXPECT_FALSE(Controller->SeePawn(nullptr, 0));
}

// A non-enemy pawn 2500 units away behind a low wall: an AI gives up after the
// direct trace, a player goes on to the raised point and sees over the wall.
TEST_F(ControllerSensesTest, ADistantNonEnemyPawnIsTracedOnlyForAPlayer) {
  struct FCase {
    UBOOL bIsPlayer;
    UBOOL bExpected;
    INT Traces;
  };
  const FCase Cases[] = {{0, 0, 1}, {1, 1, 2}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.bIsPlayer ? "player" : "AI");
    GTracedEnds.clear();
    APawn* Viewer = PlacePawn(Case.bIsPlayer ? "PlayerPawn" : "AIPawn", FVector(0, 0, 0));
    // With the eye at the pawn's centre both traces start at height 0, which keeps the heights
    // worked out below simple.
    Viewer->EyeHeight = 0.f;
    AController* Controller = Possess(AAIController::StaticClass(), Viewer, nullptr);
    if (Case.bIsPlayer)
      Controller->ControllerFlags |= AController::bIsPlayer;
    APawn* Target = PlacePawn(Case.bIsPlayer ? "PlayerTarget" : "AITarget", FVector(2500, 0, 0));
    // The raised point lies at 0.8 of the collision height: 100 * 0.8 = 80. The line to it rises
    // evenly and passes X = 1250, half way, at height 40, which clears the wall's 30, while the
    // line to the centre stays at 0 and is blocked.
    Target->CollisionHeight = 100.f;
    Traces->Solids.Empty();
    WallAtX(1250.f, 30.f);  // blocks the centre line, not the line to 80 units up
    EXPECT_EQ(Controller->LineOfSightTo(Target, 0) != 0, Case.bExpected != 0);
    EXPECT_EQ((INT)GTracedEnds.size(), Case.Traces);
  }
}

// Four side points of different lengths from the world origin: only the two
// that are neither the longest nor the shortest are traced; with all four
// equally long, three are.
TEST_F(ControllerSensesTest, LineOfSightTracesTheSidePointsLeftByTheCulling) {
  // `SideEnds` holds the side points in the order they are traced; the comparison at the end
  // checks that order too.
  struct FCase {
    FVector Target;
    std::vector<FVector> SideEnds;
  };
  // The corners lie 50 to either side in X and Y. For (1000, 300) their squared lengths are 965000
  // at (950, 250), 1025000 at (950, 350), 1165000 at (1050, 250) and 1225000 at (1050, 350), so
  // the first and the last drop out. Around the origin each is 5000; longest and shortest are then
  // the same corner, (-50, 50), and just that one is left out.
  const FCase Cases[] = {
      {FVector(1000, 300, 0), {FVector(950, 350, 0), FVector(1050, 250, 0)}},
      {FVector(0, 0, 0), {FVector(50, 50, 0), FVector(-50, -50, 0), FVector(50, -50, 0)}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Target.X << "," << Case.Target.Y);
    Traces->Solids.Empty();
    // The viewer stands apart from the target, walled off from it.
    APawn* Viewer = PlacePawn(nullptr, Case.Target - FVector(800, 0, 0));
    Viewer->EyeHeight = 0.f;
    AController* Controller = Possess(AAIController::StaticClass(), Viewer, nullptr);
    // The target is a path node and not a pawn, so none of the rules for pawns and enemies come
    // into play.
    UActorLite* Target = (UActorLite*)Make(UPathNodeLite::StaticClass());
    ((UNavigationPointLite*)Target)->Location = Case.Target;
    ((UNavigationPointLite*)Target)->CollisionRadius = 50.f;
    ((UNavigationPointLite*)Target)->CollisionHeight = 50.f;
    // The viewer is 800 units away in X, so this puts the wall half way. It has to block the
    // raised line as well, because the first clear trace would end the call before the side points
    // are reached.
    WallAtX(Case.Target.X - 400.f);
    GTracedEnds.clear();
    EXPECT_FALSE(Controller->LineOfSightTo(Target, 0));
    // This is an assertion that stops the test, since the lines after it index the first two ends
    // and build a range from the third.
    ASSERT_EQ(GTracedEnds.size(), 2 + Case.SideEnds.size()) << "direct, raised, then the side points";
    EXPECT_EQ(GTracedEnds[0], Case.Target);
    // The raised end is 0.8 of the collision height above the target: 50 * 0.8 = 40.
    EXPECT_EQ(GTracedEnds[1], Case.Target + FVector(0, 0, 40));
    EXPECT_EQ(std::vector<FVector>(GTracedEnds.begin() + 2, GTracedEnds.end()), Case.SideEnds);
  }
}

TEST_F(ControllerSensesTest, SeeingTheEnemyRecordsWhereAndWhen) {
  // The clock gets a value that cannot be mistaken for a default, so `EnemySeenTime` proves that
  // the time was copied when the enemy was seen.
  Info->ElapsedTime = 12.5f;
  APawn* Viewer = PlacePawn("Viewer", FVector(0, 0, 0));
  AController* Controller = Possess(AAIController::StaticClass(), Viewer, "Controller");
  APawn* Enemy = PlacePawn("Enemy", FVector(3000, 0, 0));
  // The sight record is kept for the controller's current `Enemy`, so this has to be set before
  // the first look. It also lifts the distance limit that other pawns are subject to.
  Controller->Enemy = Enemy;
  EXPECT_TRUE(Controller->LineOfSightTo(Enemy, 0)) << "an enemy is seen at any distance";
  EXPECT_FLOAT_EQ(Controller->EnemySeenTime, 12.5f);
  EXPECT_EQ(Controller->EnemySeenSpot, Enemy->Location);
  EXPECT_EQ(Controller->EnemySeenFrom, Viewer->Location);
  EXPECT_TRUE(Controller->ControllerFlags & AController::bEnemyInSight);

  // Behind a wall the enemy is out of sight, which the tick's check reports.
  WallAtX(1500.f);
  Enemy->CollisionRadius = 1.f;  // too small to earn the side points
  EXPECT_FALSE(Controller->LineOfSightTo(Enemy, 0));
  // A second controller on the same viewer, of the class that logs its events. An entry in
  // `GSensesEvents` is the controller's name, a dot and the event's name.
  AController* Recorder = Possess(ATestSeeingController::StaticClass(), Viewer, "Recorder");
  Recorder->Enemy = Enemy;
  Recorder->CheckEnemyVisible();
  EXPECT_EQ(GSensesEvents, std::vector<std::string>{"Recorder.EnemyNotVisible"});
}

TEST_F(ControllerSensesTest, CanSeeLocationLooksAlongAFlattenedCone) {
  UClass* Class = MakeTestScriptClass("Watcher", AAIController::StaticClass());
  APawn* Viewer = PlacePawn("Viewer", FVector(0, 0, 0));
  // A cosine of 0.7 makes the cone about 45.6 degrees wide to each side of the view direction.
  Viewer->SightConeCosine = 0.7f;
  Viewer->SightRange = 2000.f;
  AController* Controller = Possess(Class, Viewer, "Controller");
  UFunction* CanSeeLocation = FunctionOf(AController::StaticClass(), "CanSeeLocation");
  ASSERT_NE(CanSeeLocation, nullptr);
  struct FCase {
    FVector Spot;
    UBOOL bExpected;
  };
  // Height counts double in the cone test. For (1000, 600, 0) the cosine is 1000 / 1166 = 0.86,
  // above 0.7. For (1000, 0, 600) the height becomes 1200 and the cosine 1000 / 1562 = 0.64, below
  // it. Both spots are well inside the range of 2000, so the cone alone decides; the last spot is
  // dead ahead and fails on distance.
  const FCase Cases[] = {
      {FVector(1000, 0, 0), 1},
      {FVector(1000, 600, 0), 1},  // 31 degrees aside
      {FVector(1000, 0, 600), 0},  // 31 degrees up counts as 50
      {FVector(-1000, 0, 0), 0},
      {FVector(2500, 0, 0), 0},    // beyond the sight range
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Spot.X << "," << Case.Spot.Y << "," << Case.Spot.Z);
    const DWORD Result = Eval<UBoolProperty, DWORD>(Controller, Class, [&](FScriptAssembler& S) {
      S.FinalFunction(O(CanSeeLocation)).VectorConst(Case.Spot.X, Case.Spot.Y, Case.Spot.Z).EndParms();
    });
    EXPECT_EQ(Result != 0, Case.bExpected != 0);
  }
  WallAtX(500.f);
  // The spot lies dead ahead and in range, so the refusal comes from the wall. `LastViewDot` is
  // set all the same: the cosine is stored even when the answer turns out to be no.
  EXPECT_FALSE(Controller->CanSeeLocation(FVector(1000, 0, 0)));
  EXPECT_FLOAT_EQ(Controller->LastViewDot, 1.f);
}

TEST_F(ControllerSensesTest, IsFacingFocusComparesTheDesiredYawWithinItsTolerance) {
  UClass* Class = MakeTestScriptClass("Turner", AAIController::StaticClass());
  UFunction* IsFacingFocus = FunctionOf(AController::StaticClass(), "IsFacingFocus");
  ASSERT_NE(IsFacingFocus, nullptr);
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  AController* Controller = Possess(Class, Pawn, "Controller");
  // The lambda runs the function on the controller and reads the pawn's rotation afresh at each
  // call, so it still works at the end, when the controller has lost its pawn.
  auto Facing = [&] {
    return Eval<UBoolProperty, DWORD>(Controller, Class, [&](FScriptAssembler& S) {
             S.FinalFunction(O(IsFacingFocus)).EndParms();
           }) != 0;
  };
  struct FCase {
    INT Yaw, DesiredYaw;
    UBOOL bExpected;
  };
  // The turn has 65536 units. A desired yaw of 64000 is 65536 - 64000 = 1536 away from 0, within
  // the 2000. A current yaw of 65636 is first reduced to 100; taken as it stands it would be far
  // outside the tolerance.
  const FCase Cases[] = {
      {0, 1999, 1},
      {0, 2000, 0},       // exactly 2000 is not facing
      {0, 64000, 1},      // wraps: 1536 units the other way
      {65536 + 100, 0, 1},  // the current yaw is taken within one turn
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Yaw << " " << Case.DesiredYaw);
    Pawn->Rotation.Yaw = Case.Yaw;
    Pawn->DesiredRotation.Yaw = Case.DesiredYaw;
    EXPECT_EQ(Facing(), Case.bExpected != 0);
  }
  Controller->Pawn = nullptr;
  EXPECT_FALSE(Facing()) << "without a pawn nothing is faced";
}

TEST_F(ControllerSensesTest, ShowSelfTellsOnlyTheControllersThatMaySeeThePawn) {
  APawn* Shown = PlacePawn("Shown", FVector(0, 0, 0));
  // The shown pawn's own controller is of the recording class too, so if it were told about itself
  // the event list would show it.
  AController* Self = Possess(ATestSeeingController::StaticClass(), Shown, "Self");
  auto Watcher = [&](const TCHAR* Name, FLOAT X) {
    AController* C = Possess(ATestSeeingController::StaticClass(), PlacePawn(Name, FVector(X, 0, 0)), Name);
    // A timer below zero means the controller is due for a look. Zero is not enough, which is why
    // "Waiting" hears nothing although it stands as near as "Near".
    C->SightCheckTimer = -1.f;
    return C;
  };
  Watcher("Near", 500.f);
  Watcher("Ignores", 500.f)->ControllerFlags |= AController::bIgnoresSight;
  Watcher("Waiting", 500.f)->SightCheckTimer = 0.f;
  // At 1500 units the pawn is past the 1000 within which no trace is made, so the wall at 1000
  // counts. The other watchers stand at 500, on the near side of the wall and within that
  // distance.
  Watcher("Walled", 1500.f);
  WallAtX(1000.f);
  Self->ShowSelf();
  EXPECT_EQ(GSensesEvents, std::vector<std::string>{"Near.SeePlayer"});
}

// Targets.

TEST_F(ControllerSensesTest, PickTargetIgnoresPawnsOutOfRangeUnlessZoomedIn) {
  // The class is composed just to own two float properties. Their offsets give the test raw access
  // to the values that the native reads and writes.
  UObject* Package = ComposeScriptPackage("SensesAim",
                                          "package SensesAim\nclass AimingPlayer extends Engine.PlayerController\n"
                                          "var float Aim\n"
                                          "var float Dist\n");
  ASSERT_NE(Package, nullptr);
  UClass* Class = FindObject<UClass>(Package, "AimingPlayer");
  ASSERT_NE(Class, nullptr);
  UProperty* Aim = FindField<UProperty>(Class, "Aim");
  UProperty* Dist = FindField<UProperty>(Class, "Dist");
  APawn* Shooter = PlacePawn("Shooter", FVector(0, 0, 0));
  APlayerController* Player = (APlayerController*)Possess(Class, Shooter, "Player");
  APawn* Target = PlacePawn("Target", FVector(1200, 0, 0));
  Possess(AAIController::StaticClass(), Target, "TargetMind");
  struct FCase {
    FLOAT FieldOfView;
    APawn* Expected;
  };
  // The pawn stands at 1200, outside the range of 1000 that the helper passes. At the default
  // field of view of 90 it is therefore refused; narrowed to 30 the player is zoomed in and
  // reaches it.
  const FCase Cases[] = {{90.f, nullptr}, {30.f, Target}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.FieldOfView);
    Player->DefaultFieldOfView = 90.f;
    Player->FieldOfView = Case.FieldOfView;
    *(FLOAT*)((BYTE*)Player + Aim->Offset) = 0.9f;
    APawn* Picked = PickTarget(*this, Player, Class, Aim, Dist);
    EXPECT_EQ(Picked, Case.Expected);
    if (Case.Expected) {
      // The target lies exactly along the aim direction, so its cosine is 1, and the distance
      // returned is the plain 1200 units from the start point.
      EXPECT_FLOAT_EQ(*(FLOAT*)((BYTE*)Player + Aim->Offset), 1.f);
      EXPECT_FLOAT_EQ(*(FLOAT*)((BYTE*)Player + Dist->Offset), 1200.f);
    }
  }
}

// In team play a pawn whose player information names the same team is no
// target; the team is the game's "Team" property, read by name.
TEST_F(ControllerSensesTest, PickTargetSparesTeammatesInTeamPlay) {
  UObject* Package = ComposeScriptPackage("SensesTeams",
                                          "package SensesTeams\nclass TeamAimer extends Engine.AIController\n"
                                          "var float Aim\n"
                                          "var float Dist\n"
                                          "class TeamCard extends Engine.Info\n"
                                          "var byte Team\n");
  ASSERT_NE(Package, nullptr);
  UClass* Class = FindObject<UClass>(Package, "TeamAimer");
  UClass* CardClass = FindObject<UClass>(Package, "TeamCard");
  ASSERT_TRUE(Class && CardClass);
  UProperty* Aim = FindField<UProperty>(Class, "Aim");
  UProperty* Dist = FindField<UProperty>(Class, "Dist");
  UProperty* Team = FindField<UProperty>(CardClass, "Team");
  ASSERT_TRUE(Aim && Dist && Team);
  auto Card = [&](const TCHAR* Name, BYTE Number) {
    // This local `Info` is the new card and hides the fixture's level info of the same name inside
    // the lambda.
    AActor* Info = (AActor*)Make(CardClass, Name);
    *((BYTE*)Info + Team->Offset) = Number;
    return Info;
  };
  AController* Mind = Possess(Class, PlacePawn("Shooter", FVector(0, 0, 0)), "Mind");
  APawn* Target = PlacePawn("Target", FVector(500, 0, 0));
  AController* TargetMind = Possess(AAIController::StaticClass(), Target, "TargetMind");
  // Team play is a flag of the game info, which is reached through the level info, so one has to
  // exist before the cases can switch the flag.
  Info->GameInfo = (AGameInfo*)Make(AGameInfo::StaticClass(), "Game");
  struct FCase {
    UBOOL bTeamPlay;
    BYTE ShooterTeam, TargetTeam;
    APawn* Expected;
  };
  // The last row gives both sides the same team with team play off, and the target is picked:
  // equal team numbers alone spare nobody.
  const FCase Cases[] = {{1, 1, 1, nullptr}, {1, 1, 2, Target}, {0, 1, 1, Target}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.bTeamPlay << (INT)Case.ShooterTeam << (INT)Case.TargetTeam);
    Info->GameInfo->GameInfoFlags = Case.bTeamPlay ? AGameInfo::bTeamPlay : 0;
    Mind->PlayerInfo = Card(nullptr, Case.ShooterTeam);
    TargetMind->PlayerInfo = Card(nullptr, Case.TargetTeam);
    *(FLOAT*)((BYTE*)Mind + Aim->Offset) = 0.9f;
    // `Aim` is set back to 0.9 in each pass because a successful pick overwrites it; otherwise the
    // second case would leave its result as the starting value of the third.
    APawn* Picked = PickTarget(*this, Mind, Class, Aim, Dist);
    EXPECT_EQ(Picked, Case.Expected);
  }
}

// Noises and hearing.

// The first noise is heard; a second one at once from the same spot is
// dropped at 95 % of the first's loudness and heard at 120 %.
TEST_F(ControllerSensesTest, ARepeatedNoiseIsHeardOnlyWhenLouder) {
  // Nothing advances the clock afterwards, so both noises of a pass carry the same time and their
  // loudness alone decides whether the second one is heard.
  Level->ElapsedTime = 10.0;
  APawn* Maker = PlacePawn("Maker", FVector(0, 0, 0));
  Possess(AAIController::StaticClass(), Maker, "MakerMind");
  Maker->ResponsiblePawn = Maker;
  APawn* Listener = PlacePawn("Listener", FVector(100, 0, 0));
  // The large scale lets a loudness of about 1 carry the 100 units to the listener, so a noise
  // that goes unheard was dropped as a repeat and not for its distance.
  Listener->HearingScale = 1000.f;
  Listener->PawnFlags2 |= APawn::bHearsByTrace;
  // Noises of the AI reach controllers of their own tag.
  Possess(ATestSeeingController::StaticClass(), Listener, "Ear")->Tag = FName("Squad");
  Maker->Tag = FName("Squad");
  struct FCase {
    FLOAT Second;
    INT Heard;
  };
  const FCase Cases[] = {{0.95f, 1}, {1.2f, 2}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Second);
    GSensesEvents.clear();
    // The maker remembers its last noises in two slots. Both are cleared so that the first noise
    // of this pass is not weighed against those of the previous one.
    Maker->NoiseTimeA = Maker->NoiseTimeB = 0.f;
    Maker->NoiseLoudnessA = Maker->NoiseLoudnessB = 0.f;
    Maker->CheckNoiseHearing(1.f);
    Maker->CheckNoiseHearing(Case.Second);
    EXPECT_EQ((INT)GSensesEvents.size(), Case.Heard);
  }
  // These are the values left by the last pass, 1.0 followed by 1.2.
  EXPECT_FLOAT_EQ(Maker->NoiseLoudnessA, 1.f);
  EXPECT_FLOAT_EQ(Maker->NoiseLoudnessB, 1.2f) << "the louder repeat takes the second slot";
}

TEST_F(ControllerSensesTest, CanHearWeighsLoudnessBySensitivityAndWalls) {
  APawn* Maker = PlacePawn("Maker", FVector(0, 0, 0));
  Possess(AAIController::StaticClass(), Maker, "MakerMind");
  Maker->ResponsiblePawn = Maker;
  APawn* Listener = PlacePawn("Listener", FVector(0, 0, 0));
  AController* Ear = Possess(AAIController::StaticClass(), Listener, "Ear");
  struct FCase {
    const char* What;
    FLOAT Distance, Loudness, HearingScale, AlertnessBias;
    DWORD Hears;
    UBOOL bWall, bDeaf, bExpected;
  };
  const DWORD ByTrace = APawn::bHearsByTrace;
  // Loudness is weighed against the squared distance. At a scale of 1, 20000 covers 100 units
  // (10000) but not 200 (40000), unless an `AlertnessBias` of 1 raises it. The bias of -2 is tried
  // at distance 0 as well, because there even a loudness cut to nothing would not be less than the
  // distance; the noise must be refused outright.
  const FCase Cases[] = {
      {"clear line", 100.f, 20000.f, 1.f, 0.f, ByTrace, 0, 0, 1},
      {"too far", 200.f, 20000.f, 1.f, 0.f, ByTrace, 0, 0, 0},
      {"alert", 200.f, 20000.f, 1.f, 1.f, ByTrace, 0, 0, 1},
      {"bias -2 hears nothing", 100.f, 20000.f, 1.f, -2.f, ByTrace, 0, 0, 0},
      {"bias -2 at the ear", 0.f, 20000.f, 1.f, -2.f, ByTrace, 0, 0, 0},
      {"deaf", 100.f, 20000.f, 1.f, 0.f, ByTrace, 0, 1, 0},
      {"no trace hearing", 100.f, 20000.f, 1.f, 0.f, 0, 0, 0, 0},
      {"same zone", 100.f, 20000.f, 1.f, 0.f, APawn::bHearsSameZone, 1, 0, 1},
      {"walled", 100.f, 20000.f, 1.f, 0.f, ByTrace, 1, 0, 0},
      {"through a thin wall", 100.f, 1000000.f, 1.f, 0.f, ByTrace | APawn::bHearsThroughWalls, 1, 0, 1},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Traces->Solids.Empty();
    // Half way between the two for the walled cases. A listener with `bHearsSameZone` hears
    // regardless, while one that hears by trace also needs `bHearsThroughWalls` and enough
    // loudness.
    if (Case.bWall)
      WallAtX(50.f);
    Listener->Location = FVector(Case.Distance, 0, 0);
    Listener->HearingScale = Case.HearingScale;
    Listener->AlertnessBias = Case.AlertnessBias;
    Listener->PawnFlags2 = Case.Hears;
    // The whole flag word is replaced, so nothing carries over from the case before.
    Ear->ControllerFlags = Case.bDeaf ? AController::bDeaf : 0;
    EXPECT_EQ(Ear->CanHear(Maker->Location, Case.Loudness, Maker) != 0, Case.bExpected != 0);
  }
}

// Around corners the noise carries at an eighth of its loudness through the
// nearest sound-carrying node that sees both ends.
TEST_F(ControllerSensesTest, AroundCornersANoiseTravelsThroughASoundCarryingNode) {
  APawn* Maker = PlacePawn("Maker", FVector(0, 0, 0));
  Possess(AAIController::StaticClass(), Maker, "MakerMind");
  Maker->ResponsiblePawn = Maker;
  APawn* Listener = PlacePawn("Listener", FVector(400, 0, 0));
  Listener->HearingScale = 1.f;
  Listener->PawnFlags2 = APawn::bHearsByTrace | APawn::bHearsAroundCorners;
  AController* Ear = Possess(AAIController::StaticClass(), Listener, "Ear");
  // A wall between them that ends at Y = 300; the node stands past its end.
  Traces->AddSolid(FBox(FVector(190, -1000, -1000), FVector(210, 300, 1000)));
  ANavigationPoint* Corner = (ANavigationPoint*)Make(APathNode::StaticClass(), "Corner");
  // The lines from both ends to this node cross the wall's faces at Y = 380, above its edge at
  // 300, so the node sees maker and listener while they do not see each other.
  Corner->Location = FVector(200, 400, 0);
  // The node is made by hand, so it also has to be linked by hand as the head of the navigation
  // list for the search to find it.
  Info->FirstNavigationPoint = Corner;
  struct FCase {
    const char* What;
    FLOAT Loudness;
    UBOOL bCarries, bExpected;
  };
  // Each end is 200² + 400² = 200000 (squared) from the node.
  const FCase Cases[] = {
      {"loud enough", 8.f * 250000.f, 1, 1},
      {"too quiet for the detour", 8.f * 150000.f, 1, 0},
      {"the node carries no sound", 8.f * 250000.f, 0, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Corner->MoveHintFlags = Case.bCarries ? ANavigationPoint::bCarriesSound : 0;
    EXPECT_EQ(Ear->CanHear(Maker->Location, Case.Loudness, Maker) != 0, Case.bExpected != 0);
  }
}

TEST_F(ControllerSensesTest, TheAlternateTestSkipsTheRaisedTraceOnlyForControllersThatAskForIt) {
  APawn* Viewer = PlacePawn("Viewer", FVector(0, 0, 0));
  Viewer->EyeHeight = 0.f;
  AController* Controller = Possess(AAIController::StaticClass(), Viewer, "Controller");
  APawn* Target = PlacePawn("Target", FVector(1000, 0, 0));
  Target->CollisionHeight = 100.f;
  // The line to the raised point, 0.8 * 100 = 80, passes the wall at height 40 and clears its 30.
  WallAtX(500.f, 30.f);  // hides the centre, not the point 80 units up
  struct FCase {
    INT bAltTest;
    UBOOL bAltFlag, bExpected;
    INT Traces;
  };
  // The raised trace is skipped only if the caller passes `bAltTest` and the controller has
  // `bAltLineOfSight`. The last row then falls back on the side points, which lie at the height of
  // the target's centre and are hidden by the wall too.
  const FCase Cases[] = {
      {0, 0, 1, 2},  // direct, raised
      {0, 1, 1, 2},
      {1, 0, 1, 2},  // raised, then no side points
      {1, 1, 0, 3},  // no raised trace: direct and two side points
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.bAltTest << Case.bAltFlag);
    Controller->ControllerFlags = Case.bAltFlag ? AController::bAltLineOfSight : 0;
    GTracedEnds.clear();
    EXPECT_EQ(Controller->LineOfSightTo(Target, Case.bAltTest) != 0, Case.bExpected != 0);
    EXPECT_EQ((INT)GTracedEnds.size(), Case.Traces);
  }
}

TEST_F(ControllerSensesTest, PickAnyTargetTakesTheBestAimedVisibleNonPawn) {
  UObject* Package = ComposeScriptPackage("SensesAny",
                                          "package SensesAny\nclass AnyAimer extends Engine.AIController\n"
                                          "var float Aim\n"
                                          "var float Dist\n");
  ASSERT_NE(Package, nullptr);
  UClass* Class = FindObject<UClass>(Package, "AnyAimer");
  ASSERT_NE(Class, nullptr);
  UProperty* Aim = FindField<UProperty>(Class, "Aim");
  UProperty* Dist = FindField<UProperty>(Class, "Dist");
  APawn* Shooter = PlacePawn("Shooter", FVector(0, 0, 0));
  AController* Mind = Possess(Class, Shooter, "Mind");
  // The helper does what the native needs to consider an actor: it marks it as blocking traces and
  // adds it to the level's actor list.
  auto Blocking = [&](const TCHAR* Name, const FVector& Location) {
    AActor* Actor = Place(AInventory::StaticClass(), Name, Location);
    Actor->ActorFlags3 |= AActor::bTraceBlocking;
    Level->Actors.AddItem(Actor);
    return Actor;
  };
  // The decoys each fail for a different reason. "Aside" passes the starting aim of 0.5 with 500 /
  // 640 = 0.78 but loses to "Ahead" at nearly 1; "Behind" has a negative cosine. "TooFar" and the
  // pawn lie dead ahead and would win on aim, so distance and type have to rule them out.
  Blocking("Aside", FVector(500, 400, 0));
  AActor* Ahead = Blocking("Ahead", FVector(600, 10, 0));
  Blocking("Behind", FVector(-300, 0, 0));
  Blocking("TooFar", FVector(2100, 0, 0));
  Level->Actors.AddItem(PlacePawn("APawn", FVector(300, 0, 0)));
  *(FLOAT*)((BYTE*)Mind + Aim->Offset) = 0.5f;
  AActor* Picked = Eval<UObjectProperty, AActor*>(
      Mind, Class,
      [&](FScriptAssembler& S) {
        // Unlike `PickTarget`, this native takes no range operand.
        S.NativeCall(534).InstanceVariable(O(Aim)).InstanceVariable(O(Dist)).VectorConst(1, 0, 0).VectorConst(0, 0, 0)
            .EndParms();
      },
      AActor::StaticClass());
  EXPECT_EQ(Picked, Ahead);
  // The distance is measured straight to the actor and not along the aim: the square root of 600²
  // + 10² is 600.08.
  EXPECT_NEAR(*(FLOAT*)((BYTE*)Mind + Dist->Offset), 600.08f, 0.01f);
}

// Aim error and fatigue.

class AimErrorTest : public FSensesTest {
public:
  ATestAccurateWeapon* Weapon = nullptr;
  AController* Mind = nullptr;
  APawn* Soldier = nullptr;

  void SetUp() override {
    FSensesTest::SetUp();
    ASSERT_NE(ComposeScriptPackage("SensesTest", ""), nullptr);
    Weapon = (ATestAccurateWeapon*)Make(ATestAccurateWeapon::StaticClass(), "Rifle");
    // In order, the record holds the error when rested, then the errors at full fatigue when
    // crouched, standing still and moving, and last the weapon's scale.
    Weapon->Accuracy.SinglePlay = {100, 300, 500, 900, 0.5f};
    // The errors are a tenth of those for single play, so a result tells which of the two tables
    // was read.
    Weapon->Accuracy.NetworkPlay = {10, 30, 50, 90, 2.f};
    Soldier = PlacePawn("Soldier", FVector(0, 0, 0));
    Mind = Possess(AAIController::StaticClass(), Soldier, "Mind");
    // Neutral scales keep the stance out of the result, except where a case sets one itself.
    for (FLOAT& Scale : Mind->StanceErrorScale) Scale = 1.f;
  }
};

TEST_F(AimErrorTest, TheErrorRunsFromTheMinimumToTheStanceMaximumByFatigue) {
  struct FCase {
    const char* What;
    FLOAT Fatigue;
    FVector Velocity;
    UBOOL bCrouched, bScale;
    BYTE Stance;
    FLOAT StanceScale;
    BYTE NetworkMode;
    UBOOL bNetAccuracy;
    INT MaxError;
  };
  // Fatigue blends between the rested error and that of the posture: half tired gives 100 + 0.5 *
  // (500 - 100) = 300. Movement outweighs crouching, so the moving soldier gets 900 although he is
  // crouched. The weapon's scale turns 500 into 250, and a stance scale of 0.1 turns it into 50. A
  // network game without `bUseNetworkAccuracy` keeps the single table and its 500.
  const FCase Cases[] = {
      {"rested", 0.f, FVector(0, 0, 0), 0, 0, 9, 1.f, 0, 0, 100},
      {"tired, still", 1.f, FVector(0, 0, 0), 0, 0, 9, 1.f, 0, 0, 500},
      {"tired, crouched", 1.f, FVector(0, 0, 0), 1, 0, 9, 1.f, 0, 0, 300},
      {"tired, moving", 1.f, FVector(100, 0, 0), 1, 0, 9, 1.f, 0, 0, 900},
      {"half tired", 0.5f, FVector(0, 0, 0), 0, 0, 9, 1.f, 0, 0, 300},
      {"scaled by the weapon", 1.f, FVector(0, 0, 0), 0, 1, 9, 1.f, 0, 0, 250},
      {"stance 2 at 0.1", 1.f, FVector(0, 0, 0), 0, 0, 2, 0.1f, 0, 0, 50},
      {"network table", 1.f, FVector(0, 0, 0), 0, 0, 2, 0.1f, 2, 1, 50},
      {"network game, single table", 1.f, FVector(0, 0, 0), 0, 0, 9, 1.f, 2, 0, 500},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Mind->Fatigue = Case.Fatigue;
    Soldier->Velocity = Case.Velocity;
    Soldier->PawnFlags = Case.bCrouched ? APawn::bCrouched : 0;
    // Written in each pass, so a case with a scale of 1 also undoes the 0.1 of an earlier one.
    Mind->StanceErrorScale[2] = Case.StanceScale;
    Info->NetworkMode = Case.NetworkMode;
    Info->LevelFlags = (Info->LevelFlags & ~ALevelInfo::bUseNetworkAccuracy) |
                       (Case.bNetAccuracy ? ALevelInfo::bUseNetworkAccuracy : 0);
    // Starts at a value no case expects, so a maximum that was not written shows up.
    INT MaxError = -1;
    const INT Error = Mind->CalculateNPCWeaponError(Case.bScale, Weapon, MaxError, Case.Stance);
    EXPECT_EQ(MaxError, Case.MaxError);
    // The error itself is drawn at random, so only its limits can be checked: zero included, the
    // maximum excluded.
    EXPECT_GE(Error, 0);
    EXPECT_LT(Error, MaxError);
  }
}

// The generator's top value 1.0 still draws an error below the maximum.
TEST_F(AimErrorTest, TheDrawnErrorStaysBelowAPositiveMaximumAtTheTopOfTheRandomRange) {
  INT Seed = 0;
  // Looks for a seed whose first draw is exactly 1.0. The loop has no upper limit and relies on
  // the generator being able to return that value.
  for (;; Seed++) {
    appRandInit(Seed);
    if (appFrand() == 1.f)
      break;
  }
  // The search has used up the draw, so the generator is seeded again here and before the later
  // calls; otherwise they would get the next number and not 1.0.
  appRandInit(Seed);
  INT MaxError = 0;
  // The soldier is rested, so the maximum is the record's first value, 100. A draw of 1.0 would
  // give 100 itself and has to be held at 99.
  EXPECT_EQ(Mind->CalculateNPCWeaponError(0, Weapon, MaxError, 9), 99);
  EXPECT_EQ(MaxError, 100);
  Weapon->Accuracy.SinglePlay = {0, 0, 0, 0, 1.f};
  appRandInit(Seed);
  EXPECT_EQ(Mind->CalculateNPCWeaponError(0, Weapon, MaxError, 9), 0) << "no error stays none";
  EXPECT_EQ(MaxError, 0);
  // A record whose scale turns its minimum and maximum into opposite ends of
  // the integers: the span between them is not an int.
  Weapon->Accuracy.SinglePlay = {1, -1, -1, -1, -1e30f};
  // With the scale applied, 1 * -1e30 is held at -2^31 and -1 * -1e30 at 2^31 - 1. Half way
  // between them is -0.5, which becomes 0. The fatigue of 0.5 is what brings both ends into the
  // sum.
  Mind->Fatigue = 0.5f;
  appRandInit(Seed);
  Mind->CalculateNPCWeaponError(1, Weapon, MaxError, 9);
  EXPECT_EQ(MaxError, 0);  // halfway from -2^31 to 2^31 - 1, truncated
}

TEST_F(AimErrorTest, AWeaponWithoutARecordOrNoPawnGivesNoError) {
  AWeapon* Plain = (AWeapon*)Make(AWeapon::StaticClass(), "Plain");
  INT MaxError = -1;
  EXPECT_EQ(Mind->CalculateNPCWeaponError(0, Plain, MaxError, 0), 0);
  // The out parameter is cleared as well, so a caller is not left with the -1 it passed in.
  EXPECT_EQ(MaxError, 0);
  Mind->Pawn = nullptr;
  EXPECT_EQ(Mind->CalculateNPCWeaponError(0, Weapon, MaxError, 0), 0);
}

TEST_F(AimErrorTest, ApplyAccuracyTurnsTheAimByTheErrorAroundItself) {
  // Besides the level aim there are two that are pitched and turned, because the error has to open
  // the same angle around whichever direction the weapon points.
  const FRotator Aims[] = {FRotator(0, 0, 0), FRotator(2000, 16384, 0), FRotator(-4000, 40000, 0)};
  for (const FRotator& Start : Aims) {
    for (INT Error : {0, 1000, 4000}) {
      SCOPED_TRACE(testing::Message() << Start.Pitch << "," << Start.Yaw << " error " << Error);
      FRotator Aim = Start;
      Mind->ApplyAccuracy(Aim, Error);
      // Rounding can push the product of two unit vectors slightly past 1, where `acos` would
      // return NaN, hence the clamp.
      const FLOAT Angle = std::acos(std::clamp((FLOAT)(Aim.Vector() | Start.Vector()), -1.f, 1.f));
      // The error is in rotation units, 65536 to a turn, so 1000 should open 0.096 radians and
      // 4000 should open 0.383. The tolerance absorbs the rounding to whole rotation units and the
      // coarseness of `acos` near zero.
      EXPECT_NEAR(Angle, Error * 2.f * 3.14159265f / 65536.f, 0.01f);
      EXPECT_EQ(Aim.Roll, 0);
    }
  }
}

TEST_F(AimErrorTest, JogFatigueClampsAndTellsTheHeldWeapon) {
  Soldier->Weapon = Weapon;
  // The changes add up: 0 + 0.4 = 0.4, then 1.3 is cut to 1, then 1 - 2 = -1 is raised to 0. The
  // weapon is told the clamped fatigue and not the change.
  const FLOAT Changes[] = {0.4f, 0.9f, -2.f};
  const FLOAT Expected[] = {0.4f, 1.f, 0.f};
  Mind->Fatigue = 0.f;
  for (INT i = 0; i < 3; i++) {
    Mind->JogFatigue(Changes[i]);
    EXPECT_FLOAT_EQ(Mind->Fatigue, Expected[i]);
    EXPECT_FLOAT_EQ(Weapon->LastFatigue, Expected[i]);
  }
}

// The player controller's view target and ledges.

TEST_F(ControllerSensesTest, SetViewTargetFollowsControllersAndFallsBackToItself) {
  APlayerController* Player = (APlayerController*)Possess(APlayerController::StaticClass(), nullptr, "Player");
  Player->SetViewTarget(Player);
  EXPECT_EQ(Player->ViewTarget, Player);
  // A player that views itself has no separate real target; `RealViewTarget` is for another
  // controller whose pawn is being viewed.
  EXPECT_EQ(Player->RealViewTarget, nullptr);

  APawn* Followed = PlacePawn("Followed", FVector(0, 0, 0));
  AController* Other = Possess(AAIController::StaticClass(), Followed, "Other");
  Player->SetViewTarget(Other);
  EXPECT_EQ(Player->RealViewTarget, Other);
  EXPECT_EQ(Player->ViewTarget, Followed);
  // Only the flag is set, so `ViewTarget` still points at the pawn and `GetViewTarget` has to
  // notice its state when asked.
  Followed->ActorFlags |= AActor::bDestroyed;
  EXPECT_EQ(Player->GetViewTarget(), Other) << "a destroyed pawn yields the real target itself";

  AActor* Camera = Place(AInventory::StaticClass(), "Camera", FVector(0, 0, 0));
  Player->SetViewTarget(Camera);
  // A target that is not a controller is viewed directly. The controller followed before must be
  // cleared, or the player would keep following it.
  EXPECT_EQ(Player->RealViewTarget, nullptr);
  EXPECT_EQ(Player->GetViewTarget(), Camera);
}

// With no view target, a player views its own pawn unless that pawn is destroyed or
// being destroyed (a flag of the second word); a pawn's first-word flags say nothing
// of that.
TEST_F(ControllerSensesTest, APlayerWithoutAViewTargetViewsItsPawnUnlessItIsGoing) {
  struct FCase {
    DWORD Flags, Flags2;
    bool ViewsThePawn;
  };
  // The second row sets a flag of the first word that has nothing to do with destruction, which
  // catches a check that reads the wrong word.
  const FCase Cases[] = {
      {0, 0, true},
      {AActor::bDrawBeforePostOpaqueEffects, 0, true},
      {0, AActor::bBeingDestroyed, false},
      {AActor::bDestroyed, 0, false},
  };
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  APlayerController* Player = (APlayerController*)Possess(APlayerController::StaticClass(), Pawn, "Player");
  // The cases add their flags to the pawn's own, so these are kept to start each pass from and to
  // restore at the end.
  const DWORD Flags = Pawn->ActorFlags, Flags2 = Pawn->ActorFlags2;
  for (const FCase& C : Cases) {
    Pawn->ActorFlags = Flags | C.Flags;
    Pawn->ActorFlags2 = Flags2 | C.Flags2;
    // With both targets cleared, the answer has to come from the fallback to the pawn and not from
    // a target left by an earlier pass.
    Player->ViewTarget = nullptr;
    Player->RealViewTarget = nullptr;
    EXPECT_EQ(Player->GetViewTarget(), C.ViewsThePawn ? (AActor*)Pawn : (AActor*)Player) << C.Flags << " " << C.Flags2;
  }
  Pawn->ActorFlags = Flags;
  Pawn->ActorFlags2 = Flags2;
}

TEST_F(ControllerSensesTest, APlayerChecksLedgesOnlyWhenCrouchedOrCareful) {
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  APlayerController* Player = (APlayerController*)Possess(APlayerController::StaticClass(), Pawn, "Player");
  // Walking speed alone does not ask for the ledge check; crouching or a careful walk does.
  const DWORD Flags[] = {0, APawn::bCrouched, APawn::bCarefulWalk, APawn::bWalkSpeed};
  const UBOOL Expected[] = {0, 1, 1, 0};
  for (INT i = 0; i < 4; i++) {
    Pawn->PawnFlags = Flags[i];
    EXPECT_EQ(Player->WantsLedgeCheck() != 0, Expected[i] != 0) << i;
    // `StopAtLedge` stays false in the cases where the check is wanted, too: the two questions are
    // answered independently.
    EXPECT_FALSE(Player->StopAtLedge());
  }
  // Without a pawn there are no flags to read, and the answer is no.
  Player->Pawn = nullptr;
  EXPECT_FALSE(Player->WantsLedgeCheck());
}

}  // namespace
