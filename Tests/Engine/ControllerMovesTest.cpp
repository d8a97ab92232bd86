// The controller's latent moves as state code runs them (assembled bytecode
// through the state runner), with scripted steering.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tools/ScriptKit/ScriptAssembler.h"

namespace {

// Native numbers as the assembler takes them. While such a native waits, LatentAction holds the
// number after its own: MoveTo 500 waits as 501, MoveToward 502 as 503, WaitForLanding 527 as 528.
constexpr INT NATIVE_MoveTo = 500;
constexpr INT NATIVE_MoveToward = 502;
constexpr INT NATIVE_WaitForLanding = 527;

// Each test sets up controller and pawn, lets Start run a state up to its latent call, then polls
// with ProcessState. Latent() tells whether the wait goes on, and GMoveSteps how far the state
// code has come.
class ControllerMoveTest : public FEngineLevelTest {
public:
  UClass* Class = nullptr;
  ATestMoveController* Controller = nullptr;
  ATestMovePawn* Pawn = nullptr;
  // Gives every state its own name, since a test may call Start several times on the same class.
  INT StateCount = 0;
  // Set by tests that switch on a probe bit before Start; without it the bit would not be carried
  // over into the new state.
  UBOOL StartKeepingProbes = 0;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // The hook and the logs are globals that outlive the fixture, so what an earlier test left
    // must go before anything here can write to them.
    GMoveHook = nullptr;
    GMoveEvents.clear();
    GMoveSteps.clear();
    GReachQueries.clear();
    Class = MakeTestScriptClass("Mover", ATestMoveController::StaticClass());
    Controller = (ATestMoveController*)Make(Class, "Mover");
    Controller->XLevel = Level;
    Controller->LevelInfo = Info;
    Controller->LocalNetRole = ROLE_Authority;
    Pawn = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), "Walker", FVector(0, 0, 0), 20.f, 40.f);
    // Possession is a pair of pointers, one on each side; Unpossess has to undo both.
    Pawn->Controller = Controller;
    Controller->Pawn = Pawn;
    // The speeds feed the move timer: for 300 units it is 600 / (0.6 * 1 * 400) = 2.5, plus 0.5,
    // which gives the 3 seconds expected of MoveTo.
    Pawn->GroundSpeed = 400.f;
    Pawn->MaxSpeedScale = 1.f;
    Pawn->PhysicsMode = PHYS_Walking;
  }

  // State code: step 1, the move, step 2, stop; the controller starts it.
  void Start(const std::function<void(FScriptAssembler&)>& Move) {
    UState* State = AddTestState(Class, *FString::Printf("Moving%d", StateCount++));
    FScriptAssembler A;
    // The two numbered steps bracket the move: a log of 1 alone means the state is still waiting,
    // 1 and 2 that it went on past the move.
    A.Label("Begin").NativeCall(TESTNATIVE_MoveStep).IntConst(1).EndParms();
    Move(A);
    A.NativeCall(TESTNATIVE_MoveStep).IntConst(2).EndParms();
    A.Stop();
    // Taken before LabelTable appends its bytes, because the assembler's offset moves on with
    // them.
    const INT TableOffset = A.Offset() + 1;
    A.LabelTable({{FScriptName("Begin", FName("Begin").GetIndex()), "Begin"}});
    SetScript(State, A.MemoryForm());
    State->LabelTableOffset = (_WORD)TableOffset;
    if (!Controller->GetStateFrame())
      Controller->InitExecution();
    // Read before GotoState, which sets up the mask of the new state; the bits are put back
    // afterwards on request.
    const QWORD Probes = Controller->GetStateFrame() ? Controller->GetStateFrame()->ProbeMask : 0;
    // A failed ASSERT returns from Start alone, so the calling test still continues with its own
    // checks.
    ASSERT_EQ(Controller->GotoState(State->GetFName()), GOTOSTATE_Success);
    if (StartKeepingProbes)
      Controller->GetStateFrame()->ProbeMask |= Probes;
    ASSERT_TRUE(Controller->GotoLabel(FName("Begin")));
    // This first run executes step 1 and the native itself, not yet a poll of it. If the native
    // starts no wait, the same call goes on to step 2.
    Controller->ProcessState(0.1f);
  }
  // The hook goes first, because it may refer to locals of a test body that has ended and must not
  // be called while the level is torn down.
  void TearDown() override {
    GMoveHook = nullptr;
    FEngineLevelTest::TearDown();
  }
  // Zero means that no latent action is pending. The controller needs a state frame, which Start
  // provides.
  INT Latent() const { return Controller->GetStateFrame()->LatentAction; }
  // An edge From -> To, 60 wide and lower than the pawn: not supported.
  UReachSpec* LowEdge(UActorLite* From, UActorLite* To) {
    UReachSpec* Edge = (UReachSpec*)Make(UReachSpec::StaticClass());
    Edge->Start = From;
    Edge->End = To;
    Edge->CollisionRadius = 60;
    Edge->CollisionHeight = 20;
    // From alone lists the edge, so the link runs one way.
    From->PathList.AddItem(Edge);
    return Edge;
  }
  // What script does when it takes the pawn away: the controller lets go of
  // it.
  void Unpossess() {
    if (Controller->Pawn)
      Controller->Pawn->Controller = nullptr;
    // Safe to repeat: with no pawn left the guard above skips the pawn's side, as can happen when
    // a hook fires more than once.
    Controller->Pawn = nullptr;
  }
  // Matches whole entries, written as the object's name, a dot and the event, such as
  // Mover.LongFall.
  INT Count(const std::string& Event) const { return (INT)std::count(GMoveEvents.begin(), GMoveEvents.end(), Event); }
};

TEST_F(ControllerMoveTest, MoveToWaitsUntilTheSteeringArrives) {
  Pawn->ArriveAfter = 4;  // the native's own step is the first
  Start([](FScriptAssembler& A) {
    A.NativeCall(NATIVE_MoveTo).VectorConst(300, 0, 0).Nothing().Nothing().EndParms();
  });
  EXPECT_EQ(Latent(), 501);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1}));
  EXPECT_EQ(Controller->Destination, FVector(300, 0, 0));
  EXPECT_EQ(Controller->FocusPoint, FVector(300, 0, 0));
  // setMoveTimer: 0.5 + 2 * 300 / (0.6 * 1 * 400).
  EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 3.f);
  // 999 stands for a move without weaving; a node that forbids the weave leads to the same value
  // in a later test.
  EXPECT_FLOAT_EQ(Pawn->SerpentineTime, 999.f);
  Controller->ProcessState(0.1f);
  Controller->ProcessState(0.1f);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1}));
  EXPECT_EQ(Latent(), 501);
  // The third poll makes the fourth steering step, which arrives, and the state code reaches step
  // 2 within the same call.
  Controller->ProcessState(0.1f);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(Pawn->SteerCalls, 4);
}

TEST_F(ControllerMoveTest, MoveToWithATimerRunOutEndsAtItsFirstPollUnlessThePawnFalls) {
  struct FCase {
    BYTE Physics;
    UBOOL bEnds;
  };
  for (const FCase& Case : {FCase{PHYS_Walking, 1}, FCase{PHYS_Falling, 0}}) {
    SCOPED_TRACE(Case.Physics);
    GMoveSteps.clear();
    // The pawn is shared by both cases, so its count must start again for the totals below to
    // hold.
    Pawn->SteerCalls = 0;
    Pawn->PhysicsMode = Case.Physics;
    Start([](FScriptAssembler& A) {
      A.NativeCall(NATIVE_MoveTo).VectorConst(300, 0, 0).Nothing().Nothing().EndParms();
    });
    // Has to follow Start, because the native sets the timer itself when the move begins.
    Controller->MoveTimeLeft = -0.1f;
    Controller->ProcessState(0.1f);
    EXPECT_EQ(Latent(), Case.bEnds ? 0 : 501);
    // One step comes from the native. The walking pawn's poll ends before steering and leaves it
    // at 1, while the falling pawn's poll steers again and makes it 2.
    EXPECT_EQ(GMoveSteps.size(), Case.bEnds ? 2u : 1u);
    // A timed-out move steers no more.
    EXPECT_EQ(Pawn->SteerCalls, Case.bEnds ? 1 : 2);
  }
}

TEST_F(ControllerMoveTest, MoveToWithoutAPawnStartsNoWait) {
  Controller->Pawn = nullptr;
  Start([](FScriptAssembler& A) {
    A.NativeCall(NATIVE_MoveTo).VectorConst(300, 0, 0).Nothing().Nothing().EndParms();
  });
  EXPECT_EQ(Latent(), 0);
  // Both steps are logged by the one ProcessState call inside Start.
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));
}

TEST_F(ControllerMoveTest, MoveTowardAPawnSetsAOnePointTwoSecondTimerWhateverTheDistance) {
  for (FLOAT Distance : {50.f, 5000.f}) {
    // Placed without a name, so the two rounds do not ask for the same one.
    APawn* Target = (APawn*)Place(ATestMovePawn::StaticClass(), nullptr, FVector(Distance, 0, 0));
    Start([&](FScriptAssembler& A) {
      // Each Nothing leaves out an optional argument so that the native uses its default. There
      // must be one for every omitted parameter, or the native would read past the end of its
      // arguments.
      A.NativeCall(NATIVE_MoveToward).ObjectConst(O(Target)).Nothing().Nothing().Nothing().Nothing().EndParms();
    });
    EXPECT_EQ(Latent(), 503);
    // The distance formula of MoveTo would give about 0.92 seconds for 50 units and 42.2 for 5000.
    EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 1.2f);
    EXPECT_EQ(Controller->MoveGoal, Target);
    EXPECT_EQ(Controller->FocusActor, Target);  // the focus defaults to the target
  }
}

TEST_F(ControllerMoveTest, WhileAwaitingMovePrepTheMoveTowardPollDoesNothingNotEvenTheTimerTest) {
  APathNode* Node = (APathNode*)Place(APathNode::StaticClass(), "Node", FVector(400, 0, 0));
  // The pawn would arrive on its very first steering step, so a wait that lasts shows that no step
  // was taken.
  Pawn->ArriveAfter = 1;
  Controller->ControllerFlags |= AController::bAwaitingMovePrep;
  Start([&](FScriptAssembler& A) {
    A.NativeCall(NATIVE_MoveToward).ObjectConst(O(Node)).Nothing().Nothing().Nothing().Nothing().EndParms();
  });
  // The native takes no steering step while a preparation is awaited.
  EXPECT_EQ(Pawn->SteerCalls, 0);
  // A timer already below zero would end an ordinary poll at once; here it must have no effect
  // until the flag is cleared.
  Controller->MoveTimeLeft = -1.f;
  for (INT i = 0; i < 3; i++)
    Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(), 503);
  EXPECT_EQ(Pawn->SteerCalls, 0);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1}));
  // Once it is cleared the timed-out move ends.
  Controller->ControllerFlags &= ~AController::bAwaitingMovePrep;
  Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));
}

TEST_F(ControllerMoveTest, WaitForLandingRaisesLongFallOnEveryPollAfterFourSeconds) {
  // A pawn that is not falling does not wait.
  Start([](FScriptAssembler& A) { A.NativeCall(NATIVE_WaitForLanding).EndParms(); });
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));

  GMoveSteps.clear();
  Pawn->PhysicsMode = PHYS_Falling;
  Start([](FScriptAssembler& A) { A.NativeCall(NATIVE_WaitForLanding).EndParms(); });
  EXPECT_EQ(Latent(), 528);
  EXPECT_FLOAT_EQ(Controller->LatentSeconds, 4.f);
  // Eight polls of 0.5 use up the 4 seconds exactly, and reaching zero is not enough. The ninth
  // poll raises the first event and the next two one each, three in all.
  for (INT i = 0; i < 8; i++)
    Controller->ProcessState(0.5f);
  EXPECT_EQ(Count("Mover.LongFall"), 0);
  Controller->ProcessState(0.5f);
  EXPECT_EQ(Count("Mover.LongFall"), 1);
  Controller->ProcessState(0.5f);
  Controller->ProcessState(0.5f);
  EXPECT_EQ(Count("Mover.LongFall"), 3);
  EXPECT_EQ(Latent(), 528);
  Pawn->PhysicsMode = PHYS_Walking;
  // The poll that finds the pawn no longer falling ends the wait without raising another event.
  Controller->ProcessState(0.5f);
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(Count("Mover.LongFall"), 3);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));
}

TEST_F(ControllerMoveTest, StopWaitingEndsOnlyASleep) {
  // The native is called directly, outside the state runner, so it gets a frame of its own whose
  // code holds nothing but the end of an empty argument list.
  FFrame Stack(Controller);
  BYTE Code[] = {EX_EndFunctionParms, EX_EndFunctionParms};
  // Outside Sleep nothing changes.
  Pawn->ArriveAfter = 0;
  Start([](FScriptAssembler& A) {
    A.NativeCall(NATIVE_MoveTo).VectorConst(300, 0, 0).Nothing().Nothing().EndParms();
  });
  // An arbitrary value that differs from the -1 StopWaiting writes, so that any change would show.
  Controller->LatentSeconds = 2.f;
  Stack.Code = Code;
  Controller->execStopWaiting(Stack, nullptr);
  EXPECT_FLOAT_EQ(Controller->LatentSeconds, 2.f);
  EXPECT_EQ(Latent(), 501);
  // In Sleep the sleep ends at its next poll.
  GMoveSteps.clear();
  Start([](FScriptAssembler& A) { A.NativeCall(NATIVE_Sleep).FloatConst(10.f).EndParms(); });
  EXPECT_EQ(Latent(), 384);
  // Reading the arguments advanced the pointer in the first call, so it is set back to the start.
  Stack.Code = Code;
  Controller->execStopWaiting(Stack, nullptr);
  // StopWaiting only makes the remaining time negative; the state stays in the sleep until the
  // next poll, which ends it although 10 seconds were asked for.
  EXPECT_FLOAT_EQ(Controller->LatentSeconds, -1.f);
  Controller->ProcessState(0.1f);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));
}

TEST_F(ControllerMoveTest, AFearSpotStraightAheadDeflectsThePawnToTheSameSideEveryTime) {
  AActor* Spot = Place(ATestMovePawn::StaticClass(), "Danger", FVector(10, 0, 0), 30.f, 40.f);
  for (INT i = 0; i < 2; i++) {
    // Slot and acceleration are set afresh in each round, so both start from the same input and
    // must give the same side.
    Controller->DangerSpots[0] = Spot;
    Pawn->Acceleration = FVector(100, 0, 0);
    Controller->CheckFears();
    // Ahead (1, 0, 0) plus twice the side (0, -1, 0), at the same size.
    EXPECT_NEAR(Pawn->Acceleration.X, 44.7214f, 0.01f);
    // (1, 0) plus (0, -2) is (1, -2), of length 2.236; scaled to the original size of 100 this
    // gives 44.72 and -89.44.
    EXPECT_NEAR(Pawn->Acceleration.Y, -89.4427f, 0.01f);
  }
  // A spot without a radius is kept but adds no fear instead of dividing by
  // nothing.
  Spot->CollisionRadius = 0.f;
  Pawn->Acceleration = FVector(100, 0, 0);
  Controller->CheckFears();
  EXPECT_EQ(Controller->DangerSpots[0], Spot);
  EXPECT_EQ(Pawn->Acceleration, FVector(100, 0, 0));
  // A spot out of reach is forgotten and changes nothing.
  Spot->CollisionRadius = 30.f;
  // At 500 units the spot is far outside its radius of 30, and CheckFears empties the slot, which
  // it did not do for the spot with no radius.
  Spot->Location = FVector(500, 0, 0);
  Pawn->Acceleration = FVector(100, 0, 0);
  Controller->CheckFears();
  EXPECT_EQ(Controller->DangerSpots[0], nullptr);
  EXPECT_EQ(Pawn->Acceleration, FVector(100, 0, 0));
}

}  // namespace

namespace {

constexpr INT NATIVE_FinishRotation = 508;
constexpr INT NATIVE_WaitToSeeEnemy = 510;

TEST_F(ControllerMoveTest, MoveTowardANodeAlongAnUnsupportedEdgeAsksScriptToPrepareAndWeaves) {
  APathNode* Anchor = (APathNode*)Place(APathNode::StaticClass(), "Anchor", FVector(0, 0, 0));
  APathNode* Next = (APathNode*)Place(APathNode::StaticClass(), "Next", FVector(400, 0, 0));
  APathNode* After = (APathNode*)Place(APathNode::StaticClass(), "After", FVector(800, 0, 0));
  // The edge is 20 high and the pawn 40, so the edge does not support it and the move has to ask
  // script to prepare.
  UReachSpec* Edge = LowEdge(Anchor, Next);
  UReachSpec* Onward = (UReachSpec*)Make(UReachSpec::StaticClass());
  Onward->Start = Next;
  Onward->End = After;
  Next->PathList.AddItem(Onward);
  // The move looks for its edge in the anchor's list, so the pawn must count as standing at the
  // anchor for Edge to be found.
  Pawn->Anchor = Anchor;
  Pawn->bAtAnchor = 1;
  Pawn->Velocity = FVector(0, 100, 0);  // across the edge
  Pawn->NextLegRadius = 50.f;
  // Next is then a stop on the way and not the goal, which is what lets the pawn aim short of it.
  Controller->RouteTarget = After;
  Controller->RouteCache[0] = Next;
  Controller->RouteCache[1] = After;
  // The state handles PrepareForMove (a controller that does not is not asked).
  Controller->InitExecution();
  // The bit's place is the event's name number less the first probe name's. QWORD keeps the shift
  // 64 bits wide, since the mask is longer than an INT.
  Controller->GetStateFrame()->ProbeMask |= QWORD(1) << (362 - NAME_PROBEMIN);
  StartKeepingProbes = 1;
  Start([&](FScriptAssembler& A) {
    A.NativeCall(NATIVE_MoveToward).ObjectConst(O(Next)).Nothing().Nothing().Nothing().Nothing().EndParms();
  });
  EXPECT_EQ(Controller->CurrentPathSpec, Edge);
  EXPECT_EQ(Controller->NextPathSpec, Onward);
  EXPECT_EQ(Count("Mover.PrepareForMove"), 1);
  EXPECT_EQ(Controller->CurrentPathDirection, FVector(1, 0, 0));
  // Across the edge the weave keeps its full width: (60 - 20) * (0.5 .. 1.5).
  EXPECT_FLOAT_EQ(Pawn->SerpentineTime, 0.f);
  // The weave is drawn at random, so the test checks the ends of its range: 40 * 0.5 = 20 and 40 *
  // 1.5 = 60.
  EXPECT_GE(Pawn->SerpentineDist, 20.f);
  EXPECT_LE(Pawn->SerpentineDist, 60.f);
  // Not the route's goal: it aims short by (0.7 .. 1.0) * (50 - 20).
  EXPECT_GE(Pawn->ArrivalOffset, 21.f - 1e-3f);
  // The small slack allows for float rounding at the ends of the range.
  EXPECT_LE(Pawn->ArrivalOffset, 30.f + 1e-3f);
  // The move uses the radius up, so the same leg does not shorten a later move.
  EXPECT_FLOAT_EQ(Pawn->NextLegRadius, 0.f);

  // A node that forbids the weave gets none, and an offset replaces the arrival.
  Next->MoveHintFlags |= ANavigationPoint::bNoSerpentine;
  Start([&](FScriptAssembler& A) {
    // The second optional argument is the offset, given here as 5 in place of the one drawn from
    // the radius.
    A.NativeCall(NATIVE_MoveToward).ObjectConst(O(Next)).Nothing().FloatConst(5.f).Nothing().Nothing().EndParms();
  });
  EXPECT_FLOAT_EQ(Pawn->SerpentineTime, 999.f);
  EXPECT_FLOAT_EQ(Pawn->ArrivalOffset, 5.f);
}

TEST_F(ControllerMoveTest, AWalkingPawnAboveItsGoalRunsOutItsTimerAndStopsWhenAFloorLiesBetween) {
  APathNode* Below = (APathNode*)Place(APathNode::StaticClass(), "Below", FVector(0, 0, -100));
  // The timer loses this amount on each poll and not the 0.1 passed to ProcessState: 1 becomes
  // 0.95, then 0.9.
  Pawn->AveragePhysicsTime = 0.05f;
  Start([&](FScriptAssembler& A) {
    A.NativeCall(NATIVE_MoveToward).ObjectConst(O(Below)).Nothing().Nothing().Nothing().Nothing().EndParms();
  });
  Controller->MoveTimeLeft = 1.f;
  Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(), 503);
  EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 0.95f);
  // The slab from -60 to -50 lies between the pawn at 0 and the node at -100. It is added after
  // the first poll, so the two polls differ in nothing else.
  Model->AddSolid(FBox(FVector(-50, -50, -60), FVector(50, 50, -50)));
  Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(), 0);
  EXPECT_FLOAT_EQ(Controller->MoveTimeLeft, 0.9f);
}

TEST_F(ControllerMoveTest, FinishRotationWaitsUntilThePawnFacesWhereItWants) {
  // A quarter turn, as 65536 units make a full one.
  Pawn->DesiredRotation = FRotator(0, 16384, 0);
  Pawn->Rotation = FRotator(0, 0, 0);
  Start([](FScriptAssembler& A) { A.NativeCall(NATIVE_FinishRotation).EndParms(); });
  EXPECT_EQ(Latent(), 509);
  Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(), 509);
  // Within 2000 units, counting the yaw modulo a turn.
  Pawn->Rotation = FRotator(0, 65536 + 15000, 0);
  // Taken modulo a turn the yaw is 15000, which is 1384 short of 16384 and so within 2000; the
  // plain difference would be 64152.
  Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));
}

TEST_F(ControllerMoveTest, WaitToSeeEnemyEndsOnceTheEnemyWasJustSeenAndThePawnFacesIt) {
  APawn* Enemy = (APawn*)Place(ATestMovePawn::StaticClass(), "Enemy", FVector(500, 0, 0));
  Controller->Enemy = Enemy;
  Info->ElapsedTime = 10.f;
  // The enemy was last seen 5 seconds before the level's time of 10, too long ago to end the wait.
  Controller->EnemySeenTime = 5.f;
  Start([](FScriptAssembler& A) {
    A.NativeCall(NATIVE_WaitToSeeEnemy).Nothing().Nothing().Nothing().EndParms();
  });
  EXPECT_EQ(Latent(), 511);
  EXPECT_EQ(Controller->FocusActor, Enemy);
  Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(), 511);
  // Now 0.05 seconds ago. The enemy lies along X, so a yaw of 0 faces it and both conditions hold.
  Controller->EnemySeenTime = 9.95f;
  Pawn->DesiredRotation = FRotator(0, 0, 0);
  Controller->ProcessState(0.1f);
  EXPECT_EQ(Latent(), 0);
  // Without an enemy there is no wait.
  Controller->Enemy = nullptr;
  GMoveSteps.clear();
  Start([](FScriptAssembler& A) {
    A.NativeCall(NATIVE_WaitToSeeEnemy).Nothing().Nothing().Nothing().EndParms();
  });
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));
}

TEST_F(ControllerMoveTest, EndClimbLadderEndsAMoveTowardALadderAndAnchorsAnOverlappingPawn) {
  // The centres are 10 apart and the radii 30 and 20, so pawn and ladder overlap, which the
  // anchoring requires.
  ALadder* Ladder = (ALadder*)Place(ALadder::StaticClass(), "Ladder", FVector(10, 0, 0), 30.f, 60.f);
  Start([&](FScriptAssembler& A) {
    A.NativeCall(NATIVE_MoveToward).ObjectConst(O(Ladder)).Nothing().Nothing().Nothing().Nothing().EndParms();
  });
  ASSERT_EQ(Latent(), 503);
  FFrame Stack(Controller);
  BYTE Code[] = {EX_EndFunctionParms, EX_EndFunctionParms};
  DWORD InLatent = 0;
  // The argument list for execInLatentExecution: one integer naming the latent action to ask
  // about. The same list is used before and after the climb ends, so the answer changes because of
  // the controller's state.
  const BYTE ArgCode[] = {EX_IntConst, 0xF7, 0x01, 0x00, 0x00, EX_EndFunctionParms, EX_EndFunctionParms};
  BYTE Args[sizeof(ArgCode)];
  appMemcpy(Args, ArgCode, sizeof(Args));
  Stack.Code = Args;
  Controller->execInLatentExecution(Stack, &InLatent);
  EXPECT_EQ(InLatent, SCRIPT_TRUE);
  Stack.Code = Code;
  Controller->execEndClimbLadder(Stack, nullptr);
  EXPECT_EQ(Latent(), 0);
  EXPECT_EQ(Pawn->Anchor, Ladder);
  EXPECT_EQ(Pawn->LastGoodAnchor, Ladder);
  // The pointer goes back to the start of the arguments, which the earlier call had read through.
  Stack.Code = Args;
  Controller->execInLatentExecution(Stack, &InLatent);
  EXPECT_EQ(InLatent, 0u);
}

}  // namespace

namespace {

// Script run by the events of a move (a node's preparation, the controller's
// PrepareForMove, a steering step's missed jump or pickup touch) may
// unpossess the pawn: the move sets up nothing more and its poll ends it.
TEST_F(ControllerMoveTest, AMoveWhosePawnScriptTakesAwayInAnEventEndsAtItsNextPoll) {
  struct FCase {
    const char* Name;
    const char* Event;  // the event (or steering step) whose script unpossesses
    INT Native;
    // A negative value is no count: it selects the case where the edge is special and its node
    // prepares for that.
    INT StepsBeforeTaking;  // steering steps before the one that unpossesses
  };
  const FCase Cases[] = {
      {"a node prepared on arrival", "SuggestMovePreparation", NATIVE_MoveToward, 0},
      {"a special edge's node", "SuggestMovePreparation", NATIVE_MoveToward, -1},
      {"PrepareForMove on an edge the pawn does not fit", "PrepareForMove", NATIVE_MoveToward, 0},
      {"a MoveToward poll's steering step", "moveToward", NATIVE_MoveToward, 1},
      {"a MoveTo poll's step toward the adjust point", "moveToward", NATIVE_MoveTo, 1},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each case gets a new level, controller and pawn. The framework's own TearDown then matches
    // the SetUp of the last round.
    TearDown();
    SetUp();
    ATestSpecialNode* Anchor = (ATestSpecialNode*)Place(ATestSpecialNode::StaticClass(), "Anchor", FVector(0, 0, 0));
    ATestSpecialNode* Next = (ATestSpecialNode*)Place(ATestSpecialNode::StaticClass(), "Next", FVector(400, 0, 0));
    UReachSpec* Edge = LowEdge(Anchor, Next);
    Pawn->Anchor = Anchor;
    Pawn->bAtAnchor = 1;
    // Without this flag the node would not ask for preparation on arrival and the hook would wait
    // for an event that never comes.
    if (Case.StepsBeforeTaking == 0 && std::string(Case.Event) == "SuggestMovePreparation")
      Next->MoveHintFlags |= ANavigationPoint::bPrepareOnArrival;
    if (Case.StepsBeforeTaking < 0) {
      Edge->bSpecialPath = 1;
      Next->MoveHintFlags |= ANavigationPoint::bPrepareOnSpecialPath;
    }
    Controller->InitExecution();
    Controller->GetStateFrame()->ProbeMask |= QWORD(1) << (362 - NAME_PROBEMIN);  // PrepareForMove
    StartKeepingProbes = 1;
    // The hook holds this by reference. The variable ends with the round while the hook is still
    // set, so the TearDown that opens the next round has to clear it.
    INT Steps = 0;
    GMoveHook = [&](UObject* Object, const std::string& What) {
      if (What != Case.Event)
        return;
      // Steps is counted for steering alone. With a value of 1 the native's own step passes (0 <
      // 1) and the first poll's step takes the pawn away.
      if (What == "moveToward" && Steps++ < Case.StepsBeforeTaking)
        return;
      Unpossess();
    };
    if (Case.Native == NATIVE_MoveTo) {
      Start([](FScriptAssembler& A) {
        A.NativeCall(NATIVE_MoveTo).VectorConst(300, 0, 0).Nothing().Nothing().EndParms();
      });
      // Set once the move has begun, so that the next poll steers toward the adjust point.
      Controller->ControllerFlags |= AController::bAdjusting;
    } else {
      Start([&](FScriptAssembler& A) {
        A.NativeCall(NATIVE_MoveToward).ObjectConst(O(Next)).Nothing().Nothing().Nothing().Nothing().EndParms();
      });
    }
    // The polls run until the move ends; the pawn taken away ends it.
    for (INT i = 0; i < 3 && Latent(); i++)
      Controller->ProcessState(0.1f);
    EXPECT_EQ(Controller->Pawn, nullptr);
    EXPECT_EQ(Latent(), 0);
    // Step 2 is logged once, so the state code went on normally after losing its pawn.
    EXPECT_EQ(GMoveSteps, (std::vector<INT>{1, 2}));
  }
}

// The edge test takes the pawn's size and safe fall speed as integers: a
// speed from script past the integers saturates.
TEST_F(ControllerMoveTest, MoveTowardTestsTheEdgeWithASaturatedFallSpeed) {
  APathNode* Anchor = (APathNode*)Place(APathNode::StaticClass(), "Anchor", FVector(0, 0, 0));
  APathNode* Next = (APathNode*)Place(APathNode::StaticClass(), "Next", FVector(400, 0, 0));
  UReachSpec* Edge = LowEdge(Anchor, Next);
  Edge->CollisionHeight = 100;  // high enough: only the landing speed decides
  Edge->MaxLandingSpeed = 500;
  Pawn->Anchor = Anchor;
  Pawn->bAtAnchor = 1;
  // Far beyond the range of an INT, where a plain C++ conversion is undefined. Saturated, it is
  // the largest integer and so above the edge's landing speed of 500.
  Pawn->SafeFallSpeed = 1e30f;
  Controller->InitExecution();
  // The probe is switched on so that a count of zero means the edge was found fit, and not that
  // the event was disabled.
  Controller->GetStateFrame()->ProbeMask |= QWORD(1) << (362 - NAME_PROBEMIN);  // PrepareForMove
  StartKeepingProbes = 1;
  Start([&](FScriptAssembler& A) {
    A.NativeCall(NATIVE_MoveToward).ObjectConst(O(Next)).Nothing().Nothing().Nothing().Nothing().EndParms();
  });
  EXPECT_EQ(Controller->CurrentPathSpec, Edge);
  EXPECT_EQ(Count("Mover.PrepareForMove"), 0) << "the edge supports a pawn that survives any landing";
}

}  // namespace
