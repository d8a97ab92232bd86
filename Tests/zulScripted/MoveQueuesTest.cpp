// The move queues on the level info: queuing pawn walks and vehicle drives,
// the walk's steps with the player in the way, sidesteps around a soldier and
// the bound on nodes passed in one tick, and the one map's rule in Tick.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"
#include "Tests/zulScripted/TriggeredScriptTestFixture.h"
#include "zulBase/AIUnits.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulSVehicle.h"

namespace {

// Exercises the pawn and vehicle move queues kept on the level info, and the map rule that a
// script's Tick runs. The fixture puts a walker, its controller and an anchor node at the origin;
// tests add path nodes, fill a queue through the script's actions or by writing an entry directly,
// and step it with Tick or DoMove. Results are read from the queue entry, the controller's
// destination and flags, and the steering calls counted on the test pawn. The map rule keeps its
// progress in static members of the script class, which all scripts share, so they are reset
// before each test.
class MoveQueuesTest : public FTriggeredScriptTest {
public:
  ATestMovePawn* Walker = nullptr;
  ATestMoveController* Router = nullptr;
  APathNode* Anchor = nullptr;
  std::vector<UActorLite*> Reachable;

  void SetUp() override {
    FTriggeredScriptTest::SetUp();
    ATriggeredScript::fDontTestForHighGroundHack = 0;
    ATriggeredScript::fTestForHighGroundHack = 0;
    // Zero lies before the elapsed time of 1 set below, so the rule is due at the first Tick.
    ATriggeredScript::flNextHighGroundHackTest = 0.f;
    Info->ElapsedTime = 1.f;
    Router =
        (ATestMoveController*)Place(ATestMoveController::StaticClass(), "Router", FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    Walker = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), "Walker", FVector(0, 0, 0), 25.f, 40.f);
    Walker->Controller = Router;
    Router->Pawn = Walker;
    Anchor = Node("Anchor", FVector(0, 0, 0));
    Walker->Anchor = Anchor;
    Walker->bAtAnchor = 1;
    // The pawn gets the address of the fixture's vector, not a copy, so the vector has to stay
    // alive while the pawn uses it.
    Walker->Reachable = &Reachable;
    Walker->bRealArrival = 1;
    Walker->LastRouteFailTime = -1.f;
    Walker->PawnFlags |= APawn::bMayWalk;
  }
  APathNode* Node(const TCHAR* Name, const FVector& Location) {
    APathNode* N = (APathNode*)Place(APathNode::StaticClass(), Name, Location, 1.f, 1.f, 0, 0);
    // The name doubles as the tag because tagged moves and vehicle paths find their points by tag.
    N->Tag = FName(Name);
    return N;
  }
  void Link(UActorLite* From, UActorLite* To) { LinkNodes((UReachSpec*)Make(UReachSpec::StaticClass()), From, To); }
  TArray<FMoveTowardStruct>& Queue() { return Info->MoveTowardQueue; }
  // Walker's entry toward Goal through Next, as a queued move leaves it.
  FMoveTowardStruct& Walk(UActorLite* Goal, UActorLite* Next, UBOOL bAvoid) {
    // The fields not set below stay zero: bDone says the walk is still open and NextAvoidTime lets
    // a sidestep be tried at once. The reference holds until the queue next grows, since adding an
    // entry can move the array.
    FMoveTowardStruct& E = Queue()(Queue().AddZeroed());
    E.Pawn = Walker;
    E.Destination = Goal;
    E.NextNode = Next;
    // 0xFF is the value the native itself stores for a true argument, as the first test checks.
    E.bAvoidPawns = bAvoid ? 0xFF : 0;
    return E;
  }
  void MoveToward(AActor* Pawn, UActorLite* Dest, AActor* Focus = nullptr) {
    Start([&](FScriptAssembler& A) {
      A.FinalFunction(Native("ACTION_MoveToward")).ObjectConst(O(Pawn)).ObjectConst(O(Dest)).True();
      Focus ? A.ObjectConst(O(Focus)) : A.Nothing();
      A.EndParms();
    });
  }
  UBOOL AtDestination(AActor* Pawn, UActorLite* Dest) {
    return Eval<UBoolProperty, DWORD>(Script, ScriptClass, [&](FScriptAssembler& A) {
      A.FinalFunction(Native("PawnIsAtDestination")).ObjectConst(O(Pawn)).ObjectConst(O(Dest)).EndParms();
    });
  }
  void Tick(ATriggeredScript* Which = nullptr) { (Which ? Which : Script)->Tick(0.1f, LEVELTICK_All); }
  // A blocking pawn that counts as standing on any goal.
  ATestMovePawn* Blocker(const FVector& Location, FLOAT Radius = 25.f) {
    ATestMovePawn* B = (ATestMovePawn*)Place(ATestMovePawn::StaticClass(), nullptr, Location, Radius, 40.f);
    B->bAtAnchor = 1;
    return B;
  }
};

TEST_F(MoveQueuesTest, TheSameMoveTwiceKeepsOneEntryAndANewDestinationOverwritesThePawnsEntry) {
  APathNode* A = Node("A", FVector(300, 0, 0));
  APathNode* Goal = Node("Goal", FVector(600, 0, 0));
  Link(Anchor, A);
  Link(A, Goal);
  ListNodes(Info, {Anchor, A, Goal});
  AActor* Look = Place(APathNode::StaticClass(), "Look", FVector(0, 500, 0), 1.f, 1.f, 0, 0);
  // The pawn starts out falling, so the walking mode checked below must have been set by the move
  // request.
  Walker->PhysicsMode = PHYS_Falling;

  MoveToward(Walker, Goal, Look);
  ASSERT_EQ(Queue().Num(), 1);
  EXPECT_EQ(Queue()(0).Pawn, Walker);
  EXPECT_EQ(Queue()(0).Destination, Goal);
  EXPECT_EQ(Queue()(0).Focus, Look);
  // NextNode is the first hop of the route from the anchor, A, and not the goal behind it.
  EXPECT_EQ(Queue()(0).NextNode, A);
  EXPECT_EQ(Queue()(0).bAvoidPawns, 0xFF);
  EXPECT_EQ(Walker->PhysicsMode, PHYS_Walking);
  EXPECT_TRUE(Router->ActorFlags3 & AActor::bTurnToFocus);

  Queue()(0).NextAvoidTime = 7.f;  // a mark the same request leaves alone
  MoveToward(Walker, Goal, Look);
  ASSERT_EQ(Queue().Num(), 1);
  EXPECT_FLOAT_EQ(Queue()(0).NextAvoidTime, 7.f);

  // By tags: the pawn among the level's actors, the destination among the
  // navigation points.
  Walker->Tag = FName("Walker");
  Level->Actors.AddItem(A);
  Level->Actors.AddItem(Walker);
  Start([&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_MoveTowardTag")).NameConst(N("Walker")).NameConst(N("A")).False().Nothing()
        .EndParms();
  });
  ASSERT_EQ(Queue().Num(), 1);
  EXPECT_EQ(Queue()(0).Destination, A);
  EXPECT_EQ(Queue()(0).Focus, nullptr);
  EXPECT_EQ(Queue()(0).bAvoidPawns, 0);
  // The 7 written above is gone: a new destination resets the whole entry, including the sidestep
  // delay, while a repeated request left it alone.
  EXPECT_FLOAT_EQ(Queue()(0).NextAvoidTime, 0.f);
}

// Standing on the goal queues nothing; a pawn without an entry is answered
// by its own arrival test, a queued pawn by its entry.
TEST_F(MoveQueuesTest, APawnOnItsDestinationIsNotQueuedAndTheArrivalTestAsksThePawn) {
  APathNode* Goal = Node("Goal", FVector(600, 0, 0));
  Link(Anchor, Goal);
  ListNodes(Info, {Anchor, Goal});
  MoveToward(Walker, Anchor);
  EXPECT_EQ(Queue().Num(), 0);
  EXPECT_TRUE(AtDestination(Walker, Anchor));
  Walker->bAtAnchor = 0;
  EXPECT_FALSE(AtDestination(Walker, Anchor));

  // With the flag set again the pawn's own test would answer yes, so the false below shows that a
  // queued entry is asked in its place.
  Walker->bAtAnchor = 1;
  MoveToward(Walker, Goal);
  ASSERT_EQ(Queue().Num(), 1);
  EXPECT_FALSE(AtDestination(Walker, Anchor)) << "the entry answers";
  // The walker has not left the origin; marking the entry done is enough for the arrival test to
  // answer true.
  Queue()(0).bDone = 1;
  EXPECT_TRUE(AtDestination(Walker, Goal));
}

TEST_F(MoveQueuesTest, APlayerStandingCloseAheadStopsTheWalkUntilItMoves) {
  APathNode* Next = Node("Next", FVector(300, 0, 0));
  Walk(Next, Next, 0);
  UViewport* Viewport = MakePlayerViewport();
  APlayerController* PC = Viewport->PlayerActor;
  // The player stands 40 units ahead, on the straight line from the walker to Next.
  AzulPawn* Player = PlacePawn("PlayerPawn", FVector(40, 0, 0));
  PC->Pawn = Player;
  Info->FirstController = PC;
  // The walker is given motion first, so the zeros below show that the step stopped it.
  Walker->Velocity = FVector(200, 0, 0);
  Walker->Acceleration = FVector(500, 0, 0);

  Tick();
  EXPECT_EQ(Walker->Velocity, FVector(0, 0, 0));
  EXPECT_EQ(Walker->Acceleration, FVector(0, 0, 0));
  EXPECT_EQ(Walker->SteerCalls, 0);
  // Waiting for the player does not finish the move. The entry stays open, which is what lets the
  // walk resume once he is out of the way.
  EXPECT_EQ(Queue()(0).bDone, 0);

  Player->Location = FVector(40, 200, 0);
  Tick();
  EXPECT_EQ(Walker->SteerCalls, 1);
  EXPECT_EQ(Router->Destination, Next->Location);
}

// Every ticking triggered script steps the level's one queue.
TEST_F(MoveQueuesTest, EveryTickingScriptStepsTheSharedQueue) {
  APathNode* Next = Node("Next", FVector(300, 0, 0));
  Walk(Next, Next, 0);
  ATriggeredScript* Other = (ATriggeredScript*)Place(ScriptClass, "Other", FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Other->LocalNetRole = ROLE_Authority;
  // Two scripts ticking once each step the same entry twice, so the walker is steered once per
  // script and not once per frame.
  Tick();
  Tick(Other);
  EXPECT_EQ(Walker->SteerCalls, 2);
}

TEST_F(MoveQueuesTest, ABlockerStandingOnTheFinalDestinationEndsTheMoveDone) {
  APathNode* Goal = Node("Goal", FVector(150, 0, 0));
  Walk(Goal, Goal, 1);
  // The goal is 150 units away and occupied. The walker stops where it is and the entry ends done,
  // since waiting for the spot to clear could last for ever.
  Blocker(Goal->Location);
  Walker->Velocity = FVector(200, 0, 0);
  // Calling DoMove directly runs the walk's step without the rest of Tick.
  Script->DoMove(0);
  EXPECT_EQ(Queue()(0).bDone, 1);
  EXPECT_EQ(Walker->Velocity, FVector(0, 0, 0));
  EXPECT_EQ(Walker->SteerCalls, 0);
}

// A soldier in the path: with both sides clear the side nearer the node,
// with both obstructed the side whose probe went further.
TEST_F(MoveQueuesTest, TheSidestepTakesTheSideNearerTheNodeOrTheOneThatWentFurther) {
  // The node lies 60 units toward positive Y, which makes that side the nearer one while both are
  // clear.
  APathNode* Far = Node("Far", FVector(1000, 60, 0));
  Walk(Far, Far, 1);
  // Both pawns have a radius of 25, so at a distance of 70 there are 20 units between them and the
  // blocker is directly in the path.
  Blocker(FVector(70, 0, 0));
  Script->DoMove(0);
  ASSERT_TRUE(Router->ControllerFlags & AController::bAdjusting);
  EXPECT_GT(Router->AdjustLocation.Y, 90.f) << "the left side, nearer the node";
  EXPECT_EQ(Router->Destination, Router->AdjustLocation);
  EXPECT_GT(Router->MoveTimeLeft, 2.f);

  // These two small pawns obstruct both sides. The one at Y 45 is met well before the one at Y
  // -85, so the probe toward negative Y gets further and wins, although the node lies on the other
  // side.
  PlacePawn(nullptr, FVector(70, -85, 0))->CollisionRadius = 10.f;
  PlacePawn(nullptr, FVector(70, 45, 0))->CollisionRadius = 10.f;
  // The flag is cleared so that finding it set after the step proves a second sidestep was chosen.
  Router->ControllerFlags &= ~AController::bAdjusting;
  Script->DoMove(0);
  ASSERT_TRUE(Router->ControllerFlags & AController::bAdjusting);
  EXPECT_LT(Router->AdjustLocation.Y, -90.f) << "the right side went further";
}

TEST_F(MoveQueuesTest, ASidestepThatRunsOutOfTimeWaitsHalfASecondBeforeTheNext) {
  APathNode* Far = Node("Far", FVector(1000, 0, 0));
  Walk(Far, Far, 1);
  // Together with the negative time below, this puts the walker in a sidestep that has just run
  // out.
  Router->ControllerFlags |= AController::bAdjusting;
  Router->MoveTimeLeft = -0.1f;
  Blocker(FVector(70, 0, 0));
  Script->DoMove(0);
  EXPECT_FALSE(Router->ControllerFlags & AController::bAdjusting) << "no new sidestep at once";
  // The elapsed time of 1 plus the half second gives 1.5.
  EXPECT_FLOAT_EQ(Queue()(0).NextAvoidTime, 1.5f);
  // After giving up the sidestep the walker heads for the node again, and is steered in that same
  // step.
  EXPECT_EQ(Router->Destination, Far->Location);
  EXPECT_EQ(Walker->SteerCalls, 1);
  Script->DoMove(0);
  EXPECT_FALSE(Router->ControllerFlags & AController::bAdjusting) << "still within the half second";
  // 1.6 is past the 1.5 stored in the entry, so the blocker, which is still there, may be avoided
  // again.
  Info->ElapsedTime = 1.6f;
  Script->DoMove(0);
  EXPECT_TRUE(Router->ControllerFlags & AController::bAdjusting) << "tried again";
}

// A walker that reaches a node at every step passes at most a route cache's
// worth of nodes in one step.
TEST_F(MoveQueuesTest, OneStepPassesAtMostTheRouteCachesCountOfNodes) {
  APathNode* A = Node("A", FVector(300, 0, 0));
  APathNode* Goal = Node("Goal", FVector(600, 0, 0));
  Link(Anchor, A);
  Link(A, Goal);
  ListNodes(Info, {Anchor, A, Goal});
  Walk(Goal, A, 0);
  Walker->ArriveAfter = 1;
  Script->DoMove(0);
  // The bound is taken from the controller's array itself, so the expected count follows if the
  // size of the route cache changes.
  EXPECT_EQ(Walker->SteerCalls, (INT)ARRAY_COUNT(Router->RouteCache));
  EXPECT_EQ(Queue()(0).bDone, 0);
  // The walker still stands at the anchor, so the route to Goal begins with A again each time. The
  // step ends because of the bound and leaves the entry open for the next one.
  EXPECT_EQ(Queue()(0).NextNode, A);
}

TEST_F(MoveQueuesTest, AVehiclePathWhoseFirstTagNamesNoPointEndsDoneWithZeroInputs) {
  APathNode* P1 = Node("P1", FVector(3000, 0, 0));
  APathNode* P2 = Node("P2", FVector(6000, 0, 0));
  ListNodes(Info, {Anchor, P1, P2});
  AzulSVehicle* Tank = (AzulSVehicle*)Place(AzulSVehicle::StaticClass(), "Tank", FVector(0, 0, 0), 100.f, 60.f);
  Tank->Controller = Router;
  // Both inputs start nonzero, so the zeros below show that the request reset them.
  Tank->Throttle = Tank->Steering = 0.7f;
  {
    TArray<FName> Path;
    Path.AddItem(FName("Nowhere"));
    // A valid last tag does not rescue the path: the first one already fails to name a point.
    Path.AddItem(FName("P2"));
    Script->ACTION_VehicleFollowPath(Tank, Path);
  }
  ASSERT_EQ(Info->VehicleMoveQueue.Num(), 1);
  // The entry is queued all the same, already marked done, so the request leaves a finished move
  // and not an empty queue.
  EXPECT_EQ(Info->VehicleMoveQueue(0).bDone, 1);
  EXPECT_EQ(Tank->Throttle, 0.f);
  EXPECT_EQ(Tank->Steering, 0.f);
}

// The entry holds its own copy of the names: the argument may be gone.
TEST_F(MoveQueuesTest, AVehiclePathEntryKeepsItsOwnCopyOfTheNames) {
  APathNode* P1 = Node("P1", FVector(3000, 0, 0));
  APathNode* P2 = Node("P2", FVector(6000, 0, 0));
  ListNodes(Info, {Anchor, P1, P2});
  AzulSVehicle* Tank = (AzulSVehicle*)Place(AzulSVehicle::StaticClass(), "Tank", FVector(0, 0, 0), 100.f, 60.f);
  Tank->Controller = Router;
  {
    TArray<FName> Path;
    Path.AddItem(FName("P1"));
    Path.AddItem(FName("P2"));
    Script->ACTION_VehicleFollowPath(Tank, Path);
    // The name is overwritten after the call; an entry that shared the array's storage would show
    // Changed in the checks below.
    Path(0) = FName("Changed");
  }
  ASSERT_EQ(Info->VehicleMoveQueue.Num(), 1);
  const FVehicleMoveTowardStruct& E = Info->VehicleMoveQueue(0);
  EXPECT_EQ(E.bDone, 0);
  // The tags are resolved to points when the path is queued: the first becomes the current point,
  // the last the final one, before any Tick.
  EXPECT_EQ(E.CurrentPoint, P1);
  EXPECT_EQ(E.FinalPoint, P2);
  ASSERT_EQ(E.Path.Num(), 2);
  EXPECT_EQ(E.Path(0), FName("P1"));
  EXPECT_EQ(E.Path(1), FName("P2"));
}

// Arriving at a point of the path sends the vehicle on to the next; at the
// last it stops, done.
TEST_F(MoveQueuesTest, AQueuedVehicleDrivesThroughItsPointsAndStopsAtTheLast) {
  // P1 lies where the tank already stands, so the first Tick counts as an arrival and moves the
  // path index from 0 to 1.
  APathNode* P1 = Node("P1", FVector(0, 0, 0));
  APathNode* P2 = Node("P2", FVector(6000, 0, 0));
  ListNodes(Info, {Anchor, P1, P2});
  AzulSVehicle* Tank = (AzulSVehicle*)Place(AzulSVehicle::StaticClass(), "Tank", FVector(0, 0, 0), 100.f, 60.f);
  Tank->Controller = Router;
  Tank->Driver = PlacePawn("Crew", FVector(0, 0, 0));
  Tank->VehicleRadius = 100.f;
  Tank->VehicleHeight = 60.f;
  TArray<FName> Path;
  Path.AddItem(FName("P1"));
  Path.AddItem(FName("P2"));
  Script->ACTION_VehicleFollowPath(Tank, Path);
  ASSERT_EQ(Info->VehicleMoveQueue.Num(), 1);
  Tick();
  const FVehicleMoveTowardStruct& E = Info->VehicleMoveQueue(0);
  EXPECT_EQ(E.PathIndex, 1);
  EXPECT_EQ(E.CurrentPoint, P2);
  EXPECT_EQ(E.bDone, 0);
  EXPECT_GT(Tank->Throttle, 0.f) << "driving on toward the last point";

  // The tank is put on the last point by hand, since the test does not simulate the 6000 unit
  // drive.
  Tank->Location = P2->Location;
  Tick();
  EXPECT_EQ(Info->VehicleMoveQueue(0).bDone, 1);
  EXPECT_EQ(Tank->Throttle, 0.f);
  EXPECT_EQ(Tank->Steering, 0.f);

  // A vehicle whose controller is gone leaves the queue stopped.
  Info->VehicleMoveQueue(0).bDone = 0;
  // The entry has just been reopened, so it is a live move that loses its controller. It must be
  // removed, and the throttle set below must be zeroed, or the tank would keep its last input.
  Tank->Controller = nullptr;
  Tank->Throttle = 1.f;
  Tick();
  EXPECT_EQ(Info->VehicleMoveQueue.Num(), 0);
  EXPECT_EQ(Tank->Throttle, 0.f);
}

// The native reads the script's array by reference and copies it.
TEST_F(MoveQueuesTest, TheFollowPathNativeCopiesTheScriptsArray) {
  APathNode* P1 = Node("P1", FVector(3000, 0, 0));
  APathNode* P2 = Node("P2", FVector(6000, 0, 0));
  ListNodes(Info, {Anchor, P1, P2});
  AzulSVehicle* Tank = (AzulSVehicle*)Place(AzulSVehicle::StaticClass(), "Tank", FVector(0, 0, 0), 100.f, 60.f);
  Tank->Controller = Router;
  // The native takes its array by reference, so the call needs a real instance variable. This
  // composes a script class whose Route variable can be named in the call's bytecode.
  ASSERT_NE(ComposeScriptPackage("ScriptedPathTest", "package ScriptedPathTest\n"
                                                     "class PathScript extends zulScripted.TriggeredScript\n"
                                                     "  var array(name) Route\n"),
            nullptr);
  UClass* PathClass = FindObject<UClass>(nullptr, "ScriptedPathTest.PathScript");
  ASSERT_NE(PathClass, nullptr);
  AActor* Driver = Place(PathClass, "Driver", FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  TArray<FName>& Route = Field<TArray<FName>>(Driver, "Route");
  Route.AddItem(FName("P1"));
  Route.AddItem(FName("P2"));
  Eval<UBoolProperty, DWORD>(Driver, PathClass, [&](FScriptAssembler& A) {
    A.FinalFunction(Native("ACTION_VehicleFollowPath")).ObjectConst(O(Tank))
        .InstanceVariable(O(FindField<UProperty>(PathClass, "Route"))).EndParms();
  });
  // The script's array is emptied before the checks, so the two names found below can only be the
  // entry's own.
  Route.Empty();
  ASSERT_EQ(Info->VehicleMoveQueue.Num(), 1);
  const FVehicleMoveTowardStruct& E = Info->VehicleMoveQueue(0);
  EXPECT_EQ(E.CurrentPoint, P1);
  EXPECT_EQ(E.FinalPoint, P2);
  ASSERT_EQ(E.Path.Num(), 2);
  EXPECT_EQ(E.Path(1), FName("P2"));
  // The vehicle has been queued but not stepped, so its entry is not done and the answer is false.
  EXPECT_FALSE((Eval<UBoolProperty, DWORD>(Driver, PathClass, [&](FScriptAssembler& A) {
    A.FinalFunction(Native("VehicleIsAtDestination")).ObjectConst(O(Tank)).EndParms();
  })));
}

// Once the counted squads of the map had living members and lost them all,
// the fallback script is triggered and this script starts over; once.
TEST_F(MoveQueuesTest, TheMapsRuleFiresOnce) {
  // The rule sends the fallback script to Triggered; Idle gives it a different state to rest in,
  // so that the change can be seen.
  AddTestState(ScriptClass, "Triggered");
  AddTestState(ScriptClass, "Idle");
  // Lower case and a suffix still match, whereas the next test's SKR_US_BUNKE, one letter short,
  // does not.
  Info->MapIdentifier = "skr_us_bunker_night";
  Script->Tag = FName("TSMP_C2_Start");
  ATriggeredScript* Fallback = (ATriggeredScript*)Place(ScriptClass, "Fallback", FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Fallback->Tag = FName("ts_timedsi_1");
  Fallback->ScriptFlags |= ATriggeredScript::bEnabled;
  // InitExecution comes before GotoState because it creates the state frame that the state change
  // works on.
  Fallback->InitExecution();
  ASSERT_EQ(Fallback->GotoState(FName("Idle")), GOTOSTATE_Success);
  AUnit* Unit = (AUnit*)Place(AUnit::StaticClass(), "Squad", FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  Unit->Tag = FName("Unit_DE_C2Mid_2");
  // The pawn goes into slot 1 and slot 0 stays empty, so the rule has to pass over empty slots
  // when it looks for living members.
  Unit->Members[1] = PlacePawn(nullptr, FVector(500, 500, 0));
  for (AActor* Actor : {(AActor*)Script, (AActor*)Unit, (AActor*)Fallback}) Level->Actors.AddItem(Actor);
  auto FallbackState = [&] { return Fallback->GetStateFrame()->StateNode->GetFName(); };
  // The script waits; a restart from its label runs the wait again.
  Start([&](FScriptAssembler& A) { A.FinalFunction(Native("WaitForAbsoluteTime")).FloatConst(100.f).EndParms(); });
  ASSERT_EQ(Latent(), NATIVE_PollWaitForAbsoluteTime);
  // 555 is a marker. Starting over runs the wait for time 100 again and writes 100 over it, so
  // this field tells whether the script was restarted.
  Script->WaitUntilTime = 555.f;

  Tick();
  EXPECT_EQ(ATriggeredScript::fTestForHighGroundHack, 1) << "armed by a living member";
  // The test ran at time 1 and the next is due 2 seconds later, at 3.
  EXPECT_FLOAT_EQ(ATriggeredScript::flNextHighGroundHackTest, 3.f);
  Unit->Members[1]->HitPoints = 0;
  // The squad is dead by now, but time 2 is still before 3, so this Tick must change nothing.
  Info->ElapsedTime = 2.f;
  Tick();
  EXPECT_EQ(FallbackState(), FName("Idle")) << "not tested again before its time";
  EXPECT_FLOAT_EQ(Script->WaitUntilTime, 555.f);

  // 3.5 is past the due time. The rule is armed and finds no living member, so it fires.
  Info->ElapsedTime = 3.5f;
  Tick();
  EXPECT_EQ(FallbackState(), FName("Triggered"));
  EXPECT_FLOAT_EQ(Script->WaitUntilTime, 100.f) << "started over from its label";
  // This flag is what keeps the rule from running again; the armed flag is cleared along with it.
  EXPECT_EQ(ATriggeredScript::fDontTestForHighGroundHack, 1);
  EXPECT_EQ(ATriggeredScript::fTestForHighGroundHack, 0);

  ASSERT_EQ(Fallback->GotoState(FName("Idle")), GOTOSTATE_Success);
  // The whole sequence is played again, a living member at time 10 and none at time 20, each well
  // past the last due time. The fallback stays in Idle because the rule has already fired.
  Unit->Members[1]->HitPoints = 100;
  Info->ElapsedTime = 10.f;
  Tick();
  Unit->Members[1]->HitPoints = 0;
  Info->ElapsedTime = 20.f;
  Tick();
  EXPECT_EQ(FallbackState(), FName("Idle"));
}

TEST_F(MoveQueuesTest, TheMapsRuleLooksOnlyAtItsMapAndScripts) {
  AddTestState(ScriptClass, "Triggered");
  Info->MapIdentifier = "SKR_US_BUNKE";
  // The script's tag is already right here, so the first Tick is refused because of the map alone.
  Script->Tag = FName("TSMP_C2");
  AUnit* Unit = (AUnit*)Place(AUnit::StaticClass(), "Squad", FVector(0, 0, 0), 1.f, 1.f, 0, 0);
  // This tag differs from the squad's in the previous test, and its living member arms the rule as
  // well.
  Unit->Tag = FName("Unit_DE_C2Left");
  Unit->Members[0] = PlacePawn(nullptr, FVector(500, 500, 0));
  Level->Actors.AddItem(Unit);
  Tick();
  EXPECT_EQ(ATriggeredScript::fTestForHighGroundHack, 0) << "another map";
  Info->MapIdentifier = "SKR_US_BUNKER";
  Script->Tag = FName("TSMP_C");
  Tick();
  EXPECT_EQ(ATriggeredScript::fTestForHighGroundHack, 0) << "another script";
  Script->Tag = FName("TSMP_C2");
  // The clock has stood at 1 for all three Ticks. Had a refused one moved the next test time
  // ahead, this Tick would come too early to arm the rule.
  Tick();
  EXPECT_EQ(ATriggeredScript::fTestForHighGroundHack, 1);
}

}  // namespace
