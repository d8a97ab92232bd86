// The AI tank's controller: the driving rule, turning in place, facing a
// target in view, soldiers in the way, destination choice, and the two
// latent actions waited on by assembled state code.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tests/zulAI/zulAITestFixture.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "zulAI/TankControllers.h"
#include "zulBase/zulPawn.h"
#include "zulVehicles/Tank.h"
#include "zulVehicles/zulVehiclesClasses.h"

namespace {

// Native 161 is AddEqual_IntInt.
const char* const kTankDeclarations = R"(
package zulAITankTest
class TankSoldier extends zulAITest.TestSoldier
  var int Approached
  var struct(Vector) ApproachDirection
  var bool bSameTeam
  event Approaching
    code
      native 161
      instance Approached
      intone
      endparms
      let
      instance ApproachDirection
      local Direction
      return
      nothing
    end
  event SameTeamAs
    code
      return
      instance bSameTeam
    end

class TestTankController extends zulAI.TankController
)";

constexpr FLOAT kPi = 3.14159265f;

// Every test starts at time 10 with a new tank and controller at the origin. Tests that need a
// second clean setup call Fresh again. That replaces Tank and C, so anything set on the old pair
// is gone.
class TankControllerTest : public FzulAITest {
public:
  ATank* Tank = nullptr;
  ATankController* C = nullptr;
  // Holds the tank and the soldiers, the actors that keep their collision after being placed.
  // Markers and controllers have theirs turned off at creation and need no entry.
  std::vector<AActor*> Placed;

  void SetUp() override {
    FzulAITest::SetUp();
    RegisterzulVehiclesClasses();
    // SetUp runs before each test, but a static initialiser runs once per process, so the lookups
    // are added a single time however many tests there are.
    static const bool bLookups = [] {
      for (FNativeLookupFunc Find : GzulVehiclesNativeLookups)
        AddNativeLookup(Find);
      return true;
    }();
    (void)bLookups;
    FString Error;
    // The order matters: the vehicle package has to be written before it can be loaded. A failed
    // ASSERT here ends SetUp, and gtest then skips the test body, so no test runs on half-built
    // state.
    ASSERT_TRUE(WriteComposedTablePackage("zulVehicles", &Error)) << *Error;
    ASSERT_NE(UObject::LoadPackage(nullptr, "zulVehicles", 0), nullptr) << Warn.All();
    ASSERT_NE(ComposeScriptPackage("zulAITankTest", kTankDeclarations), nullptr) << Warn.All();
    // The expected times in the tests count from this value, such as 11 for a one-second stop and
    // 10.1 for the next check.
    SetTime(10.f);
    Fresh();
  }
  UClass* Class(const char* Name) {
    return (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, Name);
  }
  // A tank at the origin facing +X, driven by a fresh controller.
  void Fresh() {
    // The last case's actors leave the way.
    for (AActor* Old : Placed)
      Old->SetCollision(0, 0, 0);
    // Only the list is emptied. The old actors are not destroyed here, so a marker made before a
    // second Fresh can still be used after it.
    Placed.clear();
    Tank = (ATank*)Place(ATank::StaticClass(), nullptr, FVector(0, 0, 0), 100.f, 60.f);
    Tank->VehicleRadius = 100.f;
    Tank->VehicleHeight = 60.f;
    // At this speed one second of driving covers 1500 units, which is the reach the soldier cases
    // are laid out around.
    Tank->GroundSpeed = 1500.f;
    Tank->HitPoints = 100;
    Placed.push_back(Tank);
    C = (ATankController*)Place(Class("zulAITankTest.TestTankController"), nullptr, FVector(0, 0, 0), 1.f, 1.f, 0,
                                0);
    C->SetCollision(0, 0, 0);
    // Pawn and Tank are separate links to the same vehicle and must both be set. Later tests clear
    // one or the other to see which operations depend on it.
    C->Pawn = Tank;
    Tank->Controller = C;
    C->Tank = Tank;
  }
  AActor* Marker(const FVector& At) {
    AActor* A = Place(AActor::StaticClass(), nullptr, At, 1.f, 1.f, 0, 0);
    A->SetCollision(0, 0, 0);
    return A;
  }
  AzulPawn* TankSoldier(const FVector& At, UBOOL bFriendly) {
    AzulPawn* S = PlacePawn(nullptr, At, Class("zulAITankTest.TankSoldier"));
    // Sets the script variable that the class's SameTeamAs event returns, so the answer is the
    // same whoever asks.
    SetBool(S, "bSameTeam", bFriendly);
    Placed.push_back(S);
    return S;
  }
  // Positive angles turn from +X toward +Y: 90 degrees gives about (0, 1000, 0).
  static FVector AtDegrees(FLOAT Degrees, FLOAT Distance = 1000.f) {
    const FLOAT R = Degrees * kPi / 180.f;
    return FVector(Distance * std::cos(R), Distance * std::sin(R), 0.f);
  }
};

TEST_F(TankControllerTest, DrivingSteersOutsideCosine0997AndTurnsOnTheSpotAtCosine0866OrLess) {
  struct FCase {
    FLOAT Degrees;
    FLOAT Steering;
    FLOAT Throttle;
  };
  // The angles sit on either side of the cosine limits. 4 degrees has cosine 0.9976 and drives
  // straight, 6 has 0.9945 and steers; 29 has 0.875 and still creeps forward, 31 has 0.857 and
  // turns on the spot. A target on the positive side gives negative steering.
  const FCase Cases[] = {
      {0.f, 0.f, 1.f},    {4.f, 0.f, 1.f},     {-4.f, 0.f, 1.f},   {6.f, -1.f, 1.f}, {-6.f, 1.f, 1.f},
      {12.f, -1.f, 0.5f}, {-12.f, 1.f, 0.5f},  {20.f, -1.f, 0.2f}, {29.f, -1.f, 0.2f},
      {31.f, -1.f, 0.f},  {-90.f, 1.f, 0.f},
  };
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Degrees);
    C->DriveToward(Tank, AtDegrees(K.Degrees) + FVector(0, 0, 500));  // height does not count
    EXPECT_EQ(Tank->Steering, K.Steering);
    EXPECT_EQ(Tank->Throttle, K.Throttle);
  }
}

TEST_F(TankControllerTest, ATurnWithin300YawUnitsIsFinished) {
  struct FCase {
    INT Yaw;
    INT Result;
    FLOAT Steering;
  };
  // A full circle is 65536 units, so -16384 is a quarter turn and 250 is about 1.4 degrees. Past
  // the finished band steering is a gentle 0.3, and by 1100 units it is full.
  const FCase Cases[] = {{0, 1, 0.f},       {250, 1, 0.f},      {-250, 1, 0.f},       {350, 0, -0.3f},
                         {-350, 0, 0.3f},   {900, 0, -0.3f},    {1100, 0, -1.f},      {-16384, 0, 1.f}};
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Yaw);
    // Starts from a value that no case expects, so a result of 0 proves that steering was written
    // and not just left alone.
    Tank->Steering = 0.5f;
    C->FocusActor = nullptr;
    C->FocusPoint = AtDegrees(K.Yaw * 360.f / 65536.f);
    EXPECT_EQ(C->HandleRotating(Tank), K.Result);
    EXPECT_FLOAT_EQ(Tank->Steering, K.Steering);
  }
  // Holding still: finished at once, no steering.
  C->HoldFlags |= ATankController::bHoldStill;
  // A quarter turn away would normally report unfinished with full steering, so the result of 1
  // can come only from the hold flag.
  C->FocusPoint = AtDegrees(90.f);
  Tank->Steering = 1.f;
  EXPECT_EQ(C->HandleRotating(Tank), 1);
  EXPECT_EQ(Tank->Steering, 0.f);
}

TEST_F(TankControllerTest, AFaceTargetInViewStopsTheTankForAtLeastASecondWhileItTurns) {
  // About 707 units away and 45 degrees off the nose: inside the range of 1000, yet far enough
  // round to need full steering.
  AActor* Target = Marker(FVector(500, 500, 0));
  C->NavigateFlags |= ATankController::bNavigating;
  C->FacingFlags |= ATankController::bFaceTarget;
  C->FaceTarget = Target;
  C->FaceTargetRange = 1000.f;
  C->Goal = Marker(FVector(3000, 0, 0));
  Tank->Throttle = 1.f;
  C->HandleNavigating();
  EXPECT_EQ(Tank->Throttle, 0.f);
  EXPECT_EQ(C->FocusActor, Target);
  EXPECT_FLOAT_EQ(C->FaceUntil, 11.f);
  EXPECT_EQ(Tank->Steering, -1.f) << "turning toward it";
  // Just short of the 11 seconds stored in FaceUntil, so the stop must still hold even though the
  // throttle was put back to 1.
  SetTime(10.95f);
  Tank->Throttle = 1.f;
  C->HandleNavigating();
  EXPECT_EQ(Tank->Throttle, 0.f) << "still facing";
  // Out of view (a wall between) the tank does not stop for it.
  Fresh();
  SetTime(20.f);
  // The box straddles the diagonal from the tank at the origin to the target at (500, 500), so the
  // line between them is blocked.
  Model->AddSolid(FBox(FVector(240, 240, -500), FVector(260, 260, 500)));
  C->FacingFlags |= ATankController::bFaceTarget;
  C->FaceTarget = Target;
  C->FaceTargetRange = 1000.f;
  C->NavigateFlags |= ATankController::bNavigating;
  C->HandleNavigating();
  EXPECT_EQ(C->FaceUntil, 0.f);
  EXPECT_FLOAT_EQ(C->FaceTraceTime, 20.1f) << "looked once";
}

TEST_F(TankControllerTest, SoldiersInTheWayHearApproachingAndOnlyFriendlyOnesStopTheTank) {
  struct FCase {
    const char* Name;
    FVector At;
    UBOOL bFriendly;
    INT HitPoints;
    INT Approached;
    FLOAT Throttle;
  };
  // The route runs 1000 units along +X, then turns toward +Y. A soldier at (1000, 300) is 1300
  // units along it, within the 1500 driven in a second; one at (1000, 800) is 1800 along and out
  // of reach.
  const FCase Cases[] = {
      {"an enemy ahead is warned and run at", FVector(500, 0, 0), 0, 100, 1, 1.f},
      {"a friend ahead is warned and stops the tank", FVector(500, 0, 0), 1, 100, 1, 0.f},
      {"a friend along the second leg stops it too", FVector(1000, 300, 0), 1, 100, 1, 0.f},
      {"a friend beyond a second of driving is not seen", FVector(1000, 800, 0), 1, 100, 0, 1.f},
      {"a friend off the route is not seen", FVector(500, 400, 0), 1, 100, 0, 1.f},
      {"a dead friend is not seen", FVector(500, 0, 0), 1, 0, 0, 1.f},
  };
  for (const FCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    // The clock stays at 10 through all cases, so each needs a new controller: a PawnCheckTime of
    // 10.1 left by the case before would still lie ahead.
    Fresh();
    C->PawnCheckFlags |= ATankController::bCheckForPawnsInTheWay;
    C->RouteCache[0] = Marker(FVector(1000, 0, 0));
    C->RouteCache[1] = Marker(FVector(1000, 1000, 0));
    AzulPawn* S = TankSoldier(K.At, K.bFriendly);
    S->HitPoints = K.HitPoints;
    C->DriveToward(Tank, FVector(1000, 0, 0));
    EXPECT_EQ(Field<INT>(S, "Approached"), K.Approached);
    EXPECT_EQ(Tank->Throttle, K.Throttle);
    if (K.Approached) {
      // The direction passed is that of the route leg the soldier stands on, not the line from the
      // tank to him. On the second leg it is +Y.
      EXPECT_EQ(Field<FVector>(S, "ApproachDirection"), K.At.Y > 100 ? FVector(0, 1, 0) : FVector(1, 0, 0));
    }
    if (K.Throttle == 0.f) {
      EXPECT_EQ(Tank->Steering, 0.f);
      EXPECT_EQ(C->PawnCheckTime, 0.f) << "looks again at once";
    } else {
      EXPECT_FLOAT_EQ(C->PawnCheckTime, 10.1f);
    }
  }
}

TEST_F(TankControllerTest, TheBestDestinationHasAClearLineAndMaxDistanceOfOneOrLessSetsNoLimit) {
  // With these weights the scores noted below equal distance from Target over 10000: 1000 gives
  // 0.1 and 3000 gives 0.3. The higher score wins.
  C->DestScoreScale = 10000.f;
  C->DestRangeWeight = 1.f;
  C->DestTravelWeight = 0.f;
  auto Point = [&](const FVector& At, DWORD Flags) {
    APathNode* N = (APathNode*)Place(APathNode::StaticClass(), nullptr, At, 1.f, 1.f, 0, 0);
    N->SetCollision(0, 0, 0);
    N->NavFlags |= Flags;
    // Each new point goes to the head of the level's linked list, so the list runs from the last
    // point made to the first.
    N->NextNavigationPoint = Info->FirstNavigationPoint;
    Info->FirstNavigationPoint = N;
    return N;
  };
  const FVector Target(3000, 0, 0);
  APathNode* Near = Point(FVector(2000, 0, 0), ANavigationPoint::bTankNode);  // score 0.1
  APathNode* Far = Point(FVector(6000, 0, 0), ANavigationPoint::bTankNode);   // score 0.3
  // Slightly farther from Target than Far, about 3001.7 units, so it would win on score if the
  // missing flag did not rule it out.
  Point(FVector(6000, 100, 0), 0);                                           // no tank point
  Point(FVector(5900, 0, 0), ANavigationPoint::bTankNode | ANavigationPoint::bNotDestination);
  Point(FVector(5800, 0, 0), ANavigationPoint::bTankNode)->ClaimedBy = TankSoldier(FVector(0, 900, 0), 0);
  for (FLOAT Max : {0.f, 1.f})
    EXPECT_EQ(C->GetBestTankDestination(Target, 3000.f, Max), Far) << Max;
  // Far lies more than 2000 units from both the tank and Target, so the limit leaves Near.
  EXPECT_EQ(C->GetBestTankDestination(Target, 3000.f, 2000.f), Near);
  // A wall hides the far point's line: the near one wins.
  Model->AddSolid(FBox(FVector(4000, -500, -500), FVector(4100, 500, 500)));
  EXPECT_EQ(C->GetBestTankDestination(Target, 3000.f, 0.f), Near);
  // Without its tank the controller finds nothing.
  C->Tank = nullptr;
  EXPECT_EQ(C->GetBestTankDestination(Target, 3000.f, 0.f), nullptr);
  EXPECT_EQ(C->GetNearestTankFriendlyNavpoint(Tank), nullptr);
}

TEST_F(TankControllerTest, StateCodeWaitsInTankMoveTowardUntilArrivalAndInTankFinishRotationUntilFacing) {
  UClass* WaiterClass = MakeTestScriptClass("TankWaiter", Class("zulAITankTest.TestTankController"));
  UState* State = AddTestState(WaiterClass, "Driving");
  AActor* Target = Marker(FVector(1000, 0, 0));
  UFunction* MoveToward = FindField<UFunction>(ATankController::StaticClass(), "TankMoveToward");
  UFunction* FinishRotation = FindField<UFunction>(ATankController::StaticClass(), "TankFinishRotation");
  ASSERT_NE(MoveToward, nullptr);
  ASSERT_NE(FinishRotation, nullptr);
  FScriptAssembler A;
  A.Label("Begin").FinalFunction(O(MoveToward)).ObjectConst(O(Target)).FloatConst(0.f).EndParms();
  A.FinalFunction(O(FinishRotation)).EndParms();
  A.Stop();
  // The added one skips the byte that opens the label table, so the state's offset points at the
  // first entry, where GotoLabel looks up Begin.
  const INT TableOffset = A.Offset() + 1;
  A.LabelTable({{FScriptName("Begin", FName("Begin").GetIndex()), "Begin"}});
  SetScript(State, A.MemoryForm());
  State->LabelTableOffset = (_WORD)TableOffset;
  ATankController* Waiter = (ATankController*)Place(WaiterClass, nullptr, FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Waiter->SetCollision(0, 0, 0);
  Waiter->Pawn = Tank;
  Waiter->Tank = Tank;
  Tank->Controller = Waiter;
  // Unreal runs ordinary state code only on an actor that has authority.
  Waiter->LocalNetRole = ROLE_Authority;
  // Seen from (1000, 0, 0), where the move ends, this point lies straight along +Y. The tank still
  // faces +X on arrival, so the second action has a quarter turn to wait for.
  Waiter->FocusPoint = FVector(1000, 1000, 0);
  // Creates the state frame that GotoState, GotoLabel and the Latent helper work on, so it has to
  // come first.
  Waiter->InitExecution();
  ASSERT_EQ(Waiter->GotoState(State->GetFName()), GOTOSTATE_Success);
  ASSERT_TRUE(Waiter->GotoLabel(FName("Begin")));
  auto Latent = [&] { return Waiter->GetStateFrame()->LatentAction; };
  // Runs the script up to the first latent call, which leaves its poll number in the frame. Later
  // calls run that poll until it clears the number.
  Waiter->ProcessState(0.05f);
  EXPECT_EQ(Latent(), ATankController::NATIVE_PollTankMoveToward);
  EXPECT_EQ(Waiter->MoveGoal, Target);
  for (INT i = 0; i < 3; i++) {
    Waiter->ProcessState(0.05f);
    EXPECT_EQ(Latent(), ATankController::NATIVE_PollTankMoveToward) << "still on its way";
    EXPECT_EQ(Tank->Throttle, 1.f);
  }
  // Nothing in this test moves the tank, so arrival is staged by placing it on the target.
  Tank->Location = FVector(1000, 0, 0);
  Waiter->ProcessState(0.05f);
  EXPECT_EQ(Tank->Throttle, 0.f) << "arrived";
  // The call that ends the move may or may not go on to the next instruction. One more call is
  // made only if no new latent action has started, so both are accepted.
  if (Latent() == 0)
    Waiter->ProcessState(0.05f);
  EXPECT_EQ(Latent(), ATankController::NATIVE_PollTankFinishRotation);
  EXPECT_TRUE(Waiter->FacingFlags & ATankController::bRotating);
  for (INT i = 0; i < 3; i++) {
    Waiter->ProcessState(0.05f);
    EXPECT_EQ(Latent(), ATankController::NATIVE_PollTankFinishRotation) << "still turning";
    EXPECT_EQ(Tank->Steering, -1.f);
  }
  // Yaw 16384 is +Y, exactly toward FocusPoint, so the next poll finishes the turn and the script
  // runs on to its stop.
  Tank->Rotation = FRotator(0, 16384, 0);
  Waiter->ProcessState(0.05f);
  EXPECT_EQ(Latent(), 0);
  EXPECT_FALSE(Waiter->FacingFlags & ATankController::bRotating);
  EXPECT_EQ(Tank->Steering, 0.f);
}

TEST_F(TankControllerTest, WithoutAVehicleEveryOperationIsANoOp) {
  // Only Pawn is cleared; C->Tank still points at the vehicle.
  C->Pawn = nullptr;
  EXPECT_EQ(C->CheckForPawnsInTheWay(), 0);
  EXPECT_EQ(C->TankFindPath(FVector(0, 0, 0), Tank, 0, nullptr, 0.f), nullptr);
  C->NavigateFlags |= ATankController::bNavigating;
  C->HandleNavigating();
  EXPECT_TRUE(C->NavigateFlags & ATankController::bNavigating);
  EXPECT_EQ(C->GetTargetExposure(Tank), 0.f) << "script does not answer";
}

}  // namespace
