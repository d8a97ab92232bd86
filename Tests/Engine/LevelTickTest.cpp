// The level tick: the clock and the actors' time step, the order of owners
// and controllers, actors appended during the tick, timers, the pause with
// player input, the local player controller and the unseen skip.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TickTestDoubles.h"

namespace {

// Runs the level tick on actors put into the level by hand and checks the clock, the order of
// ticks, timers, pauses and input. The test doubles write to the globals GTickLog, GTickEvents and
// GInputReads, which the tests read back after Level->Tick, and GTickHook lets a test act in the
// middle of a tick. These globals outlive a test, so SetUp clears them. Actors go in through Add,
// which sets the tick parity; AddLocalPlayer builds on it and links a controller to a viewport
// with input.
class LevelTickTest : public FEngineLevelTest {
public:
  void SetUp() override {
    FEngineLevelTest::SetUp();
    GEngineMem.Init(65536);
    GTickLog.clear();
    GTickEvents.clear();
    GInputReads.clear();
    GTickHook = nullptr;
    Info->TimeScale = 1.f;
    Level->FirstDynamicIndex = 1;
  }
  void TearDown() override {
    // The hooks are lambdas that capture locals of the test body by reference; those locals are
    // gone once the body returns, so the hook is dropped before the fixture's teardown.
    GTickHook = nullptr;
    FEngineLevelTest::TearDown();
  }

  // An authority in the level, appended to its actors with the tick parity
  // of a freshly spawned actor (the opposite of the level's).
  template <class T>
  T* Add(const TCHAR* Name, UClass* Class = T::StaticClass()) {
    T* Actor = (T*)Make(Class, Name);
    Actor->XLevel = Level;
    Actor->LevelInfo = Info;
    Actor->LocalNetRole = 4;
    // Marking gives the flag the value that means ticked under the level's present parity, and the
    // XOR below turns it to the opposite. A fixed value would not do, since the level's parity
    // flips after a tick.
    Actor->MarkTickedThisFrame();
    Actor->RuntimeFlags ^= AActor::bTickedParity;
    Level->Actors.AddItem(Actor);
    return Actor;
  }

  // A player controller whose player is a viewport reading through a
  // recording input object.
  APlayerController* AddLocalPlayer(const TCHAR* Name, UClass* Class = APlayerController::StaticClass()) {
    APlayerController* Controller = Add<APlayerController>(Name, Class);
    UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
    Viewport->Input = (UInput*)Make(UTestRecordingInput::StaticClass());
    // Linked both ways: the controller reaches its input through Player, and the viewport knows
    // whose input it reads. A controller added without this link stands for a remote player in
    // these tests.
    Viewport->PlayerActor = Controller;
    Controller->Player = Viewport;
    return Controller;
  }

  std::vector<AActor*> TickOrder() const {
    std::vector<AActor*> Order;
    for (const FTickRecord& R : GTickLog)
      Order.push_back(R.Actor);
    return Order;
  }
};

// The clock takes DeltaSeconds * TimeScale as it is, while the step given to actors is the same
// product held between 0.0005 and 0.4. A second at double speed moves the clock by 2.0 but the
// actor by 0.4; a zero delta leaves the clock alone and still ticks the actor with 0.0005.
TEST_F(LevelTickTest, TheClockRunsAtTheGameSpeedAndActorsTickWithTheClampedStep) {
  struct FCase {
    FLOAT DeltaSeconds, TimeScale;
    DOUBLE Clock;
    FLOAT ActorStep;
  };
  const FCase Cases[] = {
      {1.f, 2.f, 2.0, 0.4f},
      {0.f, 2.f, 0.0, 0.0005f},
      {0.1f, 1.f, 0.1, 0.1f},
      {0.1f, 0.5f, 0.05, 0.05f},
  };
  ATestTickActor* Actor = Add<ATestTickActor>("Ticker");
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.DeltaSeconds);
    GTickLog.clear();
    Level->ElapsedTime = 0.0;
    Info->RealElapsedTime = 0.f;
    Info->TimeScale = Case.TimeScale;
    Level->Tick(LEVELTICK_All, Case.DeltaSeconds);
    EXPECT_FLOAT_EQ((FLOAT)Level->ElapsedTime, (FLOAT)Case.Clock);
    EXPECT_FLOAT_EQ(Info->ElapsedTime, (FLOAT)Case.Clock);
    EXPECT_FLOAT_EQ(Info->RealElapsedTime, Case.DeltaSeconds);
    ASSERT_EQ(GTickLog.size(), 1u);
    EXPECT_FLOAT_EQ(GTickLog[0].DeltaSeconds, Case.ActorStep);
    EXPECT_TRUE(Actor->IsTickedThisFrame() == 0) << "the parity flipped after the tick";
  }
  EXPECT_EQ(Level->bInsideTick, 0);
  EXPECT_EQ(Level->SpawnedThisTick, nullptr);
}

TEST_F(LevelTickTest, TimeOnlyAdvancesTheClockWithoutTickingActors) {
  Add<ATestTickActor>("Ticker");
  Level->Tick(LEVELTICK_TimeOnly, 0.25f);
  EXPECT_DOUBLE_EQ(Level->ElapsedTime, 0.25);
  EXPECT_TRUE(GTickLog.empty());
}

// Pawn and Owned are added ahead of the actors they depend on, so plain list order would give the
// wrong result.
TEST_F(LevelTickTest, OwnersTickBeforeWhatTheyOwnAndPawnsAfterTheirControllers) {
  ATestTickPawn* Pawn = Add<ATestTickPawn>("Pawn");
  ATestTickController* Controller = Add<ATestTickController>("Controller");
  ATestTickActor* Owned = Add<ATestTickActor>("Owned");
  ATestTickActor* Owner = Add<ATestTickActor>("Owner");
  ATestTickActor* Loose = Add<ATestTickActor>("Loose");
  Pawn->Controller = Controller;
  Controller->Pawn = Pawn;
  Owned->Owner = Owner;

  Level->Tick(LEVELTICK_All, 0.1f);

  const std::vector<AActor*> Order = TickOrder();
  // Controller, Owner and Loose tick in list order. Of the two that had to wait, Owned comes
  // before Pawn although Pawn stands first in the list.
  EXPECT_EQ(Order, (std::vector<AActor*>{Controller, Owner, Loose, Owned, Pawn}));
  for (AActor* Actor : Order)
    EXPECT_EQ(TickCount(Actor), 1) << Actor->GetName();
}

// A cycle of owners can never be resolved, so the tick must stop once a pass ticks nobody instead
// of repeating until all are done.
TEST_F(LevelTickTest, AnOwnerThatNeverTicksLeavesWhatItOwnsUntickedForTheFrame) {
  ATestTickActor* A = Add<ATestTickActor>("A");
  ATestTickActor* B = Add<ATestTickActor>("B");
  // Each waits for the other: no pass makes progress.
  A->Owner = B;
  B->Owner = A;
  Level->Tick(LEVELTICK_All, 0.1f);
  EXPECT_TRUE(GTickLog.empty());
  EXPECT_EQ(Level->SpawnedThisTick, nullptr) << "no link outlives the tick's memory";
}

TEST_F(LevelTickTest, AnActorAppendedDuringTheTickTicksOnceInTheSameFrame) {
  ATestTickActor* Spawner = Add<ATestTickActor>("Spawner");
  ATestTickActor* Spawned = nullptr;
  GTickHook = [&](AActor* Ticking) {
    if (Ticking != Spawner || Spawned)
      return;
    // As spawning does: appended with the opposite parity and queued.
    Spawned = Add<ATestTickActor>("Spawned");
    // The new link goes to the head of the list. The actor can now be reached both through
    // Level->Actors and through this list, and must still tick only once.
    Level->SpawnedThisTick = new (GEngineMem) FActorLink{Spawned, Level->SpawnedThisTick};
  };
  Level->Tick(LEVELTICK_All, 0.1f);
  ASSERT_NE(Spawned, nullptr);
  EXPECT_EQ(TickOrder(), (std::vector<AActor*>{Spawner, Spawned}));

  // Owned by a later actor, it waits for its owner and still ticks once.
  ATestTickActor* Later = Add<ATestTickActor>("Later");
  Spawned = nullptr;
  GTickLog.clear();
  GTickHook = [&](AActor* Ticking) {
    if (Ticking != Spawner || Spawned)
      return;
    Spawned = Add<ATestTickActor>("Spawned2");
    Spawned->Owner = Later;
    Level->SpawnedThisTick = new (GEngineMem) FActorLink{Spawned, Level->SpawnedThisTick};
  };
  Level->Tick(LEVELTICK_All, 0.1f);
  ASSERT_NE(Spawned, nullptr);
  EXPECT_EQ(TickCount(Spawned), 1);
  const std::vector<AActor*> Order = TickOrder();
  // std::find gives end() for an actor that is not in the log, so this comparison relies on the
  // count above to prove that Spawned is there.
  EXPECT_LT(std::find(Order.begin(), Order.end(), Later), std::find(Order.begin(), Order.end(), Spawned));
}

// UpdateTimers is called directly, so the level's clamp to 0.4 does not apply. With an interval of
// 1, a step of 2.5 holds two full periods, yet the timer fires once and keeps 0.5. Without
// bTimerRepeats the interval drops to 0, which means off: in the fifth case nothing fires and no
// time gathers. Reaching the interval exactly counts, as 0.5 + 0.5 does.
TEST_F(LevelTickTest, ATimerFiresOncePerUpdateAndKeepsTheRemainder) {
  struct FCase {
    FLOAT Interval, Elapsed, DeltaSeconds;
    UBOOL bRepeats;
    INT Fired;
    FLOAT ElapsedAfter, IntervalAfter;
  };
  const FCase Cases[] = {
      {1.f, 0.f, 2.5f, 1, 1, 0.5f, 1.f},
      {1.f, 0.f, 2.5f, 0, 1, 0.5f, 0.f},
      {1.f, 0.25f, 0.5f, 1, 0, 0.75f, 1.f},
      {1.f, 0.5f, 0.5f, 1, 1, 0.f, 1.f},
      {0.f, 0.f, 5.f, 1, 0, 0.f, 0.f},
      // An interval from script so small that the count of periods passes
      // the integers: it saturates (fired once, the remainder as good as kept).
      {1e-30f, 0.f, 1.f, 1, 1, 1.f, 1e-30f},
  };
  ATestTickActor* Actor = Add<ATestTickActor>("Timed");
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Interval << " " << Case.Elapsed << " " << Case.DeltaSeconds);
    GTickEvents.clear();
    Actor->TimerInterval = Case.Interval;
    Actor->TimerElapsed = Case.Elapsed;
    Actor->ActorFlags = Case.bRepeats ? AActor::bTimerRepeats : 0;
    Actor->UpdateTimers(Case.DeltaSeconds);
    EXPECT_EQ((INT)std::count(GTickEvents.begin(), GTickEvents.end(), "Timed.Timer"), Case.Fired);
    EXPECT_FLOAT_EQ(Actor->TimerElapsed, Case.ElapsedAfter);
    EXPECT_FLOAT_EQ(Actor->TimerInterval, Case.IntervalAfter);
  }
}

TEST_F(LevelTickTest, TheAuthoritativeTickRaisesTickThenTimer) {
  ATestTickActor* Actor = Add<ATestTickActor>("Actor");
  Actor->TimerInterval = 0.1f;
  Level->Tick(LEVELTICK_All, 0.2f);
  EXPECT_EQ(GTickEvents, (std::vector<std::string>{"Actor.Tick", "Actor.Timer"}));
}

// The class is composed from script because the test needs an input variable next to a plain one:
// after the paused read aForward must be back at 0 while Kept holds its 4.
TEST_F(LevelTickTest, UnderAPlayersPauseOnlyPlayerControllersReadInput) {
  const UObject* Package = ComposeScriptPackage("EngineTestTick",
                                                "package EngineTestTick\n"
                                                "class InputController extends Engine.PlayerController\n"
                                                "  var input float aForward\n"
                                                "  var float Kept\n");
  ASSERT_NE(Package, nullptr) << Warn.All();
  UClass* InputController = LoadClass<APlayerController>(nullptr, "EngineTestTick.InputController");
  ASSERT_NE(InputController, nullptr);
  UFloatProperty* Forward = FindField<UFloatProperty>(InputController, "aForward");
  UFloatProperty* Kept = FindField<UFloatProperty>(InputController, "Kept");
  ASSERT_TRUE(Forward && Kept);

  ATestTickActor* Actor = Add<ATestTickActor>("Actor");
  Actor->ActorFlags2 |= AActor::bTickWhilePaused;  // not even these tick under a player's pause
  APlayerController* Player = AddLocalPlayer("Player", InputController);
  APlayerController* Remote = Add<APlayerController>("Remote");
  *(FLOAT*)((BYTE*)Player + Forward->Offset) = 3.f;
  *(FLOAT*)((BYTE*)Player + Kept->Offset) = 4.f;
  Info->PausingPlayer = (APlayerReplicationInfo*)Make(APlayerReplicationInfo::StaticClass());
  Info->PauseStartTime = 0.f;

  Level->Tick(LEVELTICK_All, 0.25f);

  EXPECT_TRUE(GTickLog.empty());
  EXPECT_EQ(GInputReads, (std::vector<FLOAT>{0.25f}));
  EXPECT_FLOAT_EQ(*(FLOAT*)((BYTE*)Player + Forward->Offset), 0.f);
  EXPECT_FLOAT_EQ(*(FLOAT*)((BYTE*)Player + Kept->Offset), 4.f);
  EXPECT_DOUBLE_EQ(Level->ElapsedTime, 0.0) << "the clock stands still";
  // The parity flipped after the tick: only the player was marked done.
  EXPECT_FALSE(Player->IsTickedThisFrame());
  // These two were neither ticked nor marked. Their flag kept the opposite parity, and the level's
  // flip made it match, so they read as ticked although they never ran.
  EXPECT_TRUE(Actor->IsTickedThisFrame());
  EXPECT_TRUE(Remote->IsTickedThisFrame());

  // A forced pause ticks the actors that tick while paused, and reads no input.
  Info->PausingPlayer = nullptr;
  Info->LevelFlags |= ALevelInfo::bForcePaused;
  GInputReads.clear();
  Level->Tick(LEVELTICK_All, 0.25f);
  EXPECT_EQ(TickOrder(), (std::vector<AActor*>{Actor}));
  EXPECT_TRUE(GInputReads.empty());
}

TEST_F(LevelTickTest, APlayersPauseStartsWhenTheClockReachesItsStartTime) {
  Info->PausingPlayer = (APlayerReplicationInfo*)Make(APlayerReplicationInfo::StaticClass());
  Info->PauseStartTime = 1.f;
  EXPECT_FALSE(Level->IsPaused());
  Level->ElapsedTime = 1.0;
  EXPECT_TRUE(Level->IsLowLevelPaused());
  Info->PausingPlayer = nullptr;
  EXPECT_FALSE(Level->IsPaused());
  // This pause is a count, separate from the player's: IsPaused covers both, IsLowLevelPaused
  // leaves this one out.
  Info->VeviraPauseCount = 1;
  EXPECT_TRUE(Level->IsVeviraPaused());
  EXPECT_TRUE(Level->IsPaused());
  EXPECT_FALSE(Level->IsLowLevelPaused());
}

// Mine is led by a controller with a viewport, Theirs by one without. The actors passed over are
// marked as done, unlike under a player's pause, where they are left unmarked.
TEST_F(LevelTickTest, ViewportsOnlyTicksLocallyControlledPawnsAndMarksTheRest) {
  APlayerController* Player = AddLocalPlayer("Player");
  ATestTickPawn* Mine = Add<ATestTickPawn>("Mine");
  ATestTickPawn* Theirs = Add<ATestTickPawn>("Theirs");
  ATestTickController* AI = Add<ATestTickController>("AI");
  Mine->Controller = Player;
  Theirs->Controller = AI;
  Level->Tick(LEVELTICK_ViewportsOnly, 0.1f);
  EXPECT_EQ(TickOrder(), (std::vector<AActor*>{Mine}));
  EXPECT_TRUE(Theirs->IsTickedThisFrame() == 0 && AI->IsTickedThisFrame() == 0) << "marked, then the parity flipped";
}

// Remote has no viewport, so the walk along NextPlayerController passes it and stops at First. The
// cache must not hide a destroyed controller: First stays linked in the chain, yet the next call
// skips it, returns Second and caches that.
TEST_F(LevelTickTest, TheLocalPlayerControllerIsCachedAndADestroyedOneIsDropped) {
  APlayerController* Remote = Add<APlayerController>("Remote");
  APlayerController* First = AddLocalPlayer("First");
  APlayerController* Second = AddLocalPlayer("Second");
  Info->FirstPlayerController = Remote;
  Remote->NextPlayerController = First;
  First->NextPlayerController = Second;

  EXPECT_EQ(Info->GetLocalPlayerController(), First);
  EXPECT_EQ(Info->CachedLocalPlayerController, First);
  First->ActorFlags |= AActor::bDestroyed;
  EXPECT_EQ(Info->GetLocalPlayerController(), Second);
  EXPECT_EQ(Info->CachedLocalPlayerController, Second);
  Second->ActorFlags |= AActor::bDestroyed;
  EXPECT_EQ(Info->GetLocalPlayerController(), nullptr);
  EXPECT_EQ(Info->CachedLocalPlayerController, nullptr);
  Second->ActorFlags &= ~AActor::bDestroyed;
  Info->NetworkMode = 1;
  EXPECT_EQ(Info->GetLocalPlayerController(), nullptr) << "a dedicated server has no local player";
}

TEST_F(LevelTickTest, ALongUnseenStillActorSkipsItsTickInStandalonePlayOnly) {
  ATestTickActor* Actor = Add<ATestTickActor>("Unseen");
  Actor->ActorFlags |= AActor::bSkipTickWhenUnseen;
  Level->ElapsedTime = 10.0;
  Level->Tick(LEVELTICK_All, 0.1f);
  EXPECT_EQ(TickCount(Actor), 0);
  // From here each step changes one condition, first the network mode and then, back in
  // standalone, the physics mode. The counts add up over the ticks.
  Info->NetworkMode = 2;
  Level->Tick(LEVELTICK_All, 0.1f);
  EXPECT_EQ(TickCount(Actor), 1);
  Info->NetworkMode = 0;
  Actor->PhysicsMode = 2;  // falling: it moves, so it ticks
  Level->Tick(LEVELTICK_All, 0.1f);
  EXPECT_EQ(TickCount(Actor), 2);
}

// The recorder must hold exactly two values: the read without an input object adds none, and -1
// arrives there unchanged like the 0.5.
TEST_F(LevelTickTest, TheViewportHandsTheStepToItsInputUnlessItIsMinusOne) {
  UViewport* Viewport = (UViewport*)Make(UViewport::StaticClass());
  EXPECT_EQ(Viewport->BytesPerPixel, 4);
  EXPECT_FLOAT_EQ(Viewport->CinematicsRatio, 1.66f);
  EXPECT_EQ(Viewport->SharingScreenMarker, 0);
  EXPECT_EQ(Viewport->RenderTarget.Viewport, Viewport);
  Viewport->ReadInput(0.5f);  // no input object: nothing to read
  Viewport->Input = (UInput*)Make(UTestRecordingInput::StaticClass());
  Viewport->ReadInput(0.5f);
  Viewport->ReadInput(-1.f);
  EXPECT_EQ(GInputReads, (std::vector<FLOAT>{0.5f, -1.f}));
}

}  // namespace
