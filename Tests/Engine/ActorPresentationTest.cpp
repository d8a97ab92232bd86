// The actor's owned sounds, colour operators, profiling natives and class
// lookup.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Core/CoreInit.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/ActorPresentation.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Sound.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/SceneTestDoubles.h"

namespace {

// The channels R, G and B are worked out separately and held to 0 to 255, while A is taken from
// the first operand as it is. With 1.5, R = 200 gives 300 and is held at 255, and G = 100 gives
// 150. Adding alphas 1 and 2 leaves 1, not 3.
TEST(ActorColours, OperatorsTruncateAndKeepToTheByteRange) {
  struct FCase {
    FColor Result, Expected;
    const char* Name;
  } Cases[] = {
      {MultiplyColorFloat(FColor(200, 100, 0, 7), 1.5f), FColor(255, 150, 0, 7), "times 1.5"},
      {MultiplyColorFloat(FColor(200, 100, 0, 7), -1.f), FColor(0, 0, 0, 7), "times -1"},
      {MultiplyColorFloat(FColor(3, 5, 7, 9), 0.5f), FColor(1, 2, 3, 9), "truncated toward zero"},
      {AddColorColor(FColor(200, 10, 0, 1), FColor(100, 10, 255, 2)), FColor(255, 20, 255, 1), "sum at most 255"},
      {SubtractColorColor(FColor(10, 200, 5, 1), FColor(20, 100, 5, 2)), FColor(0, 100, 0, 1), "difference at least 0"},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Result.R, C.Expected.R);
    EXPECT_EQ(C.Result.G, C.Expected.G);
    EXPECT_EQ(C.Result.B, C.Expected.B);
    EXPECT_EQ(C.Result.A, C.Expected.A);
  }
}

TEST(ActorProfiling, SeventeenBeginsLeaveTheLevelAt15AndStopReportsRealMilliseconds) {
  FScriptProfiler& P = GScriptProfiler;
  // The profiler is a global, so it is reset before and after use to keep levels and labels from
  // leaking between tests.
  P.Reset();
  // A label goes into the slot of the current level, then the level rises until it stops at 15. L0
  // to L14 fill slots 0 to 14, and L15 and L16 both land in slot 15, where the later one stays.
  for (INT i = 0; i < 17; i++)
    P.Begin(FString::Printf("L%d", i));
  EXPECT_EQ(P.Level, 15);
  EXPECT_STREQ(*P.Labels[15], "L16") << "the deepest slot is reused";
  FString Message;
  // End first steps down from 15 to 14 and then reports the label of that slot, so the message
  // names L14 and not L16, which was begun last.
  P.End(0, &Message);
  EXPECT_EQ(P.Level, 14);
  EXPECT_STREQ(*Message, (FString(appSpc(42)) + "L14").operator*());
  // The OS clock's rate as appInit sets it.
  const DOUBLE SavedSecondsPerCycle = GSecondsPerCycle;
  // End turns clock cycles into milliseconds through this global, so the measured value means
  // nothing unless the rate is set before Begin.
  GSecondsPerCycle = 1e-6;
  P.Reset();
  P.Begin(FString());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const DOUBLE Milliseconds = P.End(0, nullptr);
  // The bounds are wide because a sleep of 20 ms may be measured slightly short and may overrun by
  // a lot on a busy machine.
  EXPECT_GE(Milliseconds, 15.0);
  EXPECT_LT(Milliseconds, 5000.0);
  EXPECT_EQ(P.Level, 0);
  EXPECT_EQ(P.End(0, nullptr) >= 0.0, true) << "an end without a begin stays at level 0";
  EXPECT_EQ(P.Level, 0);
  P.Reset();
  // The EXPECT checks above don't leave the test when they fail, so this restore is reached even
  // then.
  GSecondsPerCycle = SavedSecondsPerCycle;
}

// Fixture with three recording controllers in the level's list, First, Computer and Second, and
// one actor to play sounds from. What the controllers are offered ends up in Heard, in the order
// of the list.
class ActorSoundTest : public FEngineLevelTest {
public:
  std::vector<FHeardSound> Heard;
  ATestHearingController* First = nullptr;
  ATestHearingController* Second = nullptr;
  AController* Computer = nullptr;
  AActor* Source = nullptr;
  USound* Sound = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    First = (ATestHearingController*)Make(ATestHearingController::StaticClass());
    Second = (ATestHearingController*)Make(ATestHearingController::StaticClass());
    // The computer's controller is of the recording class too, so a sound offered to it by mistake
    // would show up as an extra entry in Heard.
    Computer = (AController*)Make(ATestHearingController::StaticClass());
    for (ATestHearingController* C : {First, Second, (ATestHearingController*)Computer})
      C->Heard = &Heard;
    First->ControllerFlags = AController::bIsPlayer;
    Second->ControllerFlags = AController::bIsPlayer;
    // The one without bIsPlayer stands between the two players. A walk that stopped at it instead
    // of passing over it would miss Second.
    Info->FirstController = First;
    First->NextController = Computer;
    Computer->NextController = Second;
    Source = (AActor*)Make(AActor::StaticClass());
    // Playing needs both links: the level holds the handle counter and the level info holds the
    // controller list.
    Source->XLevel = Level;
    Source->LevelInfo = Info;
    Sound = (USound*)Make(USound::StaticClass());
  }
  void TearDown() override {
    // The controllers point at a vector that belongs to the fixture, so the pointers and the list
    // head are cleared before the base class takes the level down.
    for (ATestHearingController* C : {First, Second, (ATestHearingController*)Computer})
      C->Heard = nullptr;
    Info->FirstController = nullptr;
    FEngineLevelTest::TearDown();
  }
};

TEST_F(ActorSoundTest, EveryPlayerHearsOneSoundWithOneHandleFromTheLevelsCounter) {
  Level->NextSoundHandle = 41;
  EXPECT_EQ(Source->PlayOwnedSound(Sound, 3, 0.5f, 1, 200.f, 1.f, 0, 0, NAME_None), 41);
  ASSERT_EQ(Heard.size(), 2u) << "the computer's controller is not a player";
  EXPECT_EQ(Heard[0].Handle, 41);
  EXPECT_EQ(Heard[1].Handle, 41);
  // The identity packs the actor's index, the slot and the no-override switch: index * 16 + slot *
  // 2 + switch. Slot 3 with the switch on adds 7 to the index part, and with it off adds 6.
  EXPECT_EQ(Heard[0].Id, Source->GetIndex() * 16 + 3 * 2 + 1);
  EXPECT_EQ(Heard[0].Parameters, FVector(0.5f, 200.f, 1.f));
  // The counter moves once for a play, not once for a listener: two controllers heard handle 41,
  // and the next one is 42.
  EXPECT_EQ(Level->NextSoundHandle, 42);
  Heard.clear();
  Source->PlayOwnedSound(Sound, 3, 0.5f, 0, 200.f, 1.f, 0, 0, NAME_None);
  ASSERT_EQ(Heard.size(), 2u);
  EXPECT_EQ(Heard[0].Handle, 42);
  EXPECT_EQ(Heard[0].Id + 1, Source->GetIndex() * 16 + 3 * 2 + 1) << "identities differ by the no-override switch";
  // A null sound returns 0 before a handle is taken. The counter stands at 43 because the play
  // before this one used 42.
  EXPECT_EQ(Source->PlayOwnedSound(nullptr, 3, 0.5f, 0, 200.f, 1.f, 0, 0, NAME_None), 0);
  EXPECT_EQ(Level->NextSoundHandle, 43) << "no sound, no handle";
}

// The responsible pawn is the same in both cases and the owner alone changes. When the pawn owns
// the source, its scale applies, 0.5 * 0.5 = 0.25; with no owner the volume stays 0.5.
TEST_F(ActorSoundTest, OnlyTheOwnersOrOwnResponsiblePawnScalesTheVolume) {
  APawn* Pawn = (APawn*)Make(APawn::StaticClass());
  Pawn->SoundVolumeScale = 0.5f;
  struct FCase {
    AActor* Owner;
    FLOAT Volume;
    const char* Name;
  } Cases[] = {{Pawn, 0.25f, "the owner"}, {nullptr, 0.5f, "a third actor"}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Heard.clear();
    Source->Owner = C.Owner;
    Source->ResponsiblePawn = Pawn;
    Source->PlayOwnedSound(Sound, 0, 0.5f, 0, 100.f, 1.f, 0, 0, NAME_None);
    ASSERT_FALSE(Heard.empty());
    EXPECT_FLOAT_EQ(Heard[0].Parameters.X, C.Volume);
  }
  Source->Owner = nullptr;
}

TEST_F(ActorSoundTest, AServerLeavesOutTheOwningPawnThatIsNotLocallyControlled) {
  APawn* Pawn = (APawn*)Make(APawn::StaticClass());
  Pawn->XLevel = Level;
  Pawn->LevelInfo = Info;
  // Pawn and controller are linked both ways, so the pawn's own controller can be recognised from
  // either side while the list is walked.
  Second->Pawn = Pawn;
  Pawn->Controller = Second;
  Info->NetworkMode = 1;
  Pawn->PlayOwnedSound(Sound, 0, 1.f, 0, 100.f, 1.f, 0, 0, NAME_None);
  // With the network mode at 1 Second is passed over because the sound comes from its own pawn,
  // which leaves First as the one listener.
  ASSERT_EQ(Heard.size(), 1u);
  Info->NetworkMode = 0;
  Second->Pawn = nullptr;
}

TEST(ActorLookups, FindClassFromStringFindsLoadedClassesAndLoadsNothing) {
  // The classes must be registered first, because the lookup finds what is loaded already and
  // brings nothing in.
  RegisterEngineClasses();
  EXPECT_EQ(FindLoadedClass("Pawn"), APawn::StaticClass());
  // A missing class gives null both with a package in front of the name and without one.
  EXPECT_EQ(FindLoadedClass("zulMP.NoSuchClassLoaded"), nullptr);
  EXPECT_EQ(FindLoadedClass("NoSuchClassLoaded"), nullptr);
  // Natives are found by a text built from the return type, the class and the exec function, so
  // these strings must match the registered names exactly.
  EXPECT_NE(FindEngineAActorNative("intAActorexecFindClassFromString"), nullptr);
  EXPECT_NE(FindEngineAVolumeNative("intAVolumeexecEncompasses"), nullptr);
}

TEST_F(ActorSoundTest, TheProjectorBaseFollowsTheBaseOfNonCollidingAcceptingActors) {
  AActor* Base = (AActor*)Make(AActor::StaticClass());
  AActor* Child = (AActor*)Make(AActor::StaticClass());
  Child->Base = Base;
  // Climbing to the base takes two conditions: the actor accepts projectors and does not collide
  // with actors. Setting the collision flag below makes the child its own answer again.
  Child->ActorFlags |= AActor::bAcceptsProjectors;
  EXPECT_EQ(Child->GetProjectorBase(), Base);
  Child->ActorFlags2 |= AActor::bCollidesWithActors;
  EXPECT_EQ(Child->GetProjectorBase(), Child);
  // A base chain that loops (a damaged map or save) still gives an answer.
  Child->ActorFlags2 &= ~AActor::bCollidesWithActors;
  Base->ActorFlags |= AActor::bAcceptsProjectors;
  // Child and Base now point at each other. The point is that the call returns at all; which of
  // the two it gives is left open.
  Base->Base = Child;
  const AActor* Found = Child->GetProjectorBase();
  EXPECT_TRUE(Found == Child || Found == Base);
  // The loop is undone before teardown, so later walks along the base chain come to an end.
  Base->Base = nullptr;
  Child->Base = nullptr;
}

}  // namespace
