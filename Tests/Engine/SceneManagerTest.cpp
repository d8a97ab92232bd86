// Scripted camera scenes: the lay-out of actions on the scene fraction, the
// scene's start and end by ticks, the sub-actions' effects, the easing and the
// path sampling between interpolation points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Scene/SceneManager.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/SceneTestDoubles.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

// Exercises camera scenes on a scene manager double that reports its events as strings into the
// fixture's Events vector. Most tests build an action list with AddAction, lay it out with
// SetSceneStartTime or let the first playing tick start it, then compare fractions, events and
// viewer values with worked-out numbers. Sub-actions made by MakeSub carry a ready window and are
// mostly updated by hand, without a running scene. Where path samples are needed, PreparePath runs
// before the lay-out, since it can change an action's duration.
class SceneManagerTest : public FEngineTest {
public:
  std::vector<std::string> Events;
  ATestRecordingSceneManager* Scene = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Scene = (ATestRecordingSceneManager*)Make(ATestRecordingSceneManager::StaticClass());
    Scene->Events = &Events;
    Scene->LevelInfo = MakeLevelInfo();
  }
  void TearDown() override {
    // The scene holds a raw pointer to a member of this fixture, so it is detached before the base
    // class takes the engine down; an event after that has no vector to write to.
    Scene->Events = nullptr;
    FEngineTest::TearDown();
  }

  template <class T>
  T* MakeAs() {
    return (T*)Make(T::StaticClass());
  }
  // An action of Duration seconds appended to the scene, ending at a path
  // point at Where when given.
  UMatAction* AddAction(FLOAT Duration, const FVector* Where = nullptr) {
    // Without Where the action has only a duration, which is enough for tests of timing; tests
    // that sample the path must give a point to every action.
    UActionMoveCamera* Action = MakeAs<UActionMoveCamera>();
    Action->Duration = Duration;
    if (Where) {
      Action->PathPoint = MakeAs<AInterpolationPoint>();
      Action->PathPoint->Location = *Where;
    }
    Scene->ActionList.AddItem(Action);
    return Action;
  }
  // A sub-action with its window [Start, End] on the scene fraction.
  template <class T>
  T* MakeSub(FLOAT Start, FLOAT End) {
    // Writes the fractions that SetSceneStartTime would otherwise derive from Delay and Duration.
    // SpanFraction has to stay End - Start, because progress is measured over it: a window of 0.2
    // to 0.6 has a span of 0.4. The sub-action is in no action's list, so the test calls Update
    // itself or adds it.
    T* Sub = MakeAs<T>();
    Sub->StartFraction = Start;
    Sub->EndFraction = End;
    Sub->SpanFraction = End - Start;
    Sub->Status = SASTATUS_Waiting;
    return Sub;
  }
  // Compares whole strings, so a triggered event must be asked for with its prefix, as in
  // "TriggerEvent:Fired".
  INT CountEvents(const std::string& Name) const {
    INT N = 0;
    for (const std::string& E : Events)
      N += E == Name;
    return N;
  }
};

TEST_F(SceneManagerTest, ActionsLayOutOnTheSceneFraction) {
  UMatAction* First = AddAction(2.f);
  UMatAction* Second = AddAction(3.f);
  USubActionTrigger* Sub = MakeAs<USubActionTrigger>();
  // The delay counts from the start of the owning action: the second action begins at 2 s, so the
  // trigger stands at 3 s of 10, fraction 0.3. With no duration its end is the same fraction.
  Sub->Delay = 1.f;
  Sub->Duration = 0.f;
  Second->SubActionList.AddItem(Sub);
  // Five more seconds make a 10-second scene.
  AddAction(5.f);
  // Has to follow the last AddAction, as every fraction is divided by the whole length: the first
  // action's end is 2 / 10 here, but would be 2 / 5 without the third.
  Scene->SetSceneStartTime();
  EXPECT_FLOAT_EQ(Scene->SceneLength, 10.f);
  EXPECT_FLOAT_EQ(First->EndFraction, 0.2f);
  EXPECT_FLOAT_EQ(Sub->StartFraction, 0.3f);
  EXPECT_FLOAT_EQ(Sub->EndFraction, 0.3f);
  ASSERT_EQ(Scene->ActiveSubActions.Num(), 1);
}

TEST_F(SceneManagerTest, AtHalfTheSecondOfTwoActionsIsActiveAtAboutOneSixth) {
  UMatAction* First = AddAction(2.f);
  UMatAction* Second = AddAction(3.f);
  Scene->SetSceneStartTime();
  EXPECT_FLOAT_EQ(First->EndFraction, 0.4f);
  EXPECT_EQ(Scene->GetActionFromPct(0.5f), Second);
  // Cleared so that the check two lines down shows that GetActionPctFromScenePct itself sets the
  // active action.
  Scene->ActiveAction = nullptr;
  // The second action covers 0.4 to 1, so scene fraction 0.5 is 0.1 into a span of 0.6, about
  // 0.167 of that action.
  EXPECT_NEAR(Scene->GetActionPctFromScenePct(0.5f), 0.1f / 0.6f, 1e-5f);
  EXPECT_EQ(Scene->ActiveAction, Second);
  EXPECT_FLOAT_EQ(Scene->GetTotalSceneTime(), 5.f);
}

// Ticks of one second on a 5-second scene: the start tick, then the clock
// runs at PlaybackRate until the fraction passes 1.
TEST_F(SceneManagerTest, TheSceneEndsOnTheFirstTickPastTheEndWithTheFollowUpEvent) {
  // The start tick leaves the clock at 0. At rate 1 the fifth tick reaches exactly 5 s, fraction
  // 1, which is not yet past the end, so the sixth ends the scene. At rate 2 the clock reads 2, 4,
  // 6 and the third tick ends it.
  struct FCase {
    FLOAT Rate;
    INT TicksAfterStart;
    const char* Name;
  } Cases[] = {{1.f, 6, "rate 1"}, {2.f, 3, "rate 2 halves it"}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Events.clear();
    Scene->ActionList.Empty();
    AddAction(2.f);
    AddAction(3.f);
    Scene->FollowUpEvent = FName("AfterScene");
    Scene->SceneFlags = ASceneManager::bPlaying;
    Scene->SceneClock = 0.f;
    EXPECT_TRUE(Scene->Tick(1.f, 0));
    ASSERT_EQ(Events, std::vector<std::string>{"SceneStarted"});
    // Set after the start tick, which is expected to leave the rate at 1 (see
    // TheStartAppliesTheDefaultOrientationAtOnce).
    Scene->PlaybackRate = C.Rate;
    INT Ticks = 0;
    // The cap of 20 turns a scene that never ends into a failed count instead of a hang.
    while ((Scene->SceneFlags & ASceneManager::bPlaying) && Ticks < 20) {
      Scene->Tick(1.f, 0);
      Ticks++;
    }
    EXPECT_EQ(Ticks, C.TicksAfterStart);
    EXPECT_EQ(Events, (std::vector<std::string>{"SceneStarted", "SceneEnded", "TriggerEvent:AfterScene"}));
    EXPECT_EQ(Scene->SceneFlags & (ASceneManager::bPlaying | ASceneManager::bStartHandled), 0u);
  }
}

TEST_F(SceneManagerTest, WithoutFollowUpTheSceneTriggersItsOwnTagWhenAsked) {
  AddAction(1.f);
  Scene->Tag = FName("OwnTag");
  Scene->SceneOptions = ASceneManager::bTriggerOwnEventAtEnd;
  Scene->SceneFlags = ASceneManager::bPlaying;
  // This tick only starts the scene, and its 0.5 s are not counted. The clock then reads 0.6 and
  // 1.2 on a scene of 1 s, so the end falls on the third tick; had the start counted, the second
  // would already stand at 1.1.
  Scene->Tick(0.5f, 0);
  Scene->Tick(0.6f, 0);
  // The test for an empty vector comes first because back() on one is undefined.
  EXPECT_TRUE(Events.empty() || Events.back() != "SceneEnded");
  Scene->Tick(0.6f, 0);
  EXPECT_EQ(Events, (std::vector<std::string>{"SceneStarted", "SceneEnded", "TriggerEvent:OwnTag"}));
}

TEST_F(SceneManagerTest, ASceneOfNoLengthEndsOnItsFirstPlayingTick) {
  AddAction(0.f);
  // Start and end both happen within one tick here, unlike a scene with a length, whose first tick
  // only starts it. With no follow-up event and no option set, nothing is triggered after
  // SceneEnded.
  Scene->SceneFlags = ASceneManager::bPlaying;
  EXPECT_TRUE(Scene->Tick(0.1f, 0));
  EXPECT_EQ(Events, (std::vector<std::string>{"SceneStarted", "SceneEnded"}));
  EXPECT_EQ(Scene->SceneFlags & ASceneManager::bPlaying, 0u);
  Events.clear();
  Scene->ActionList.Empty();
  Scene->SceneFlags = ASceneManager::bPlaying;
  Scene->Tick(0.1f, 0);
  EXPECT_EQ(Events, (std::vector<std::string>{"SceneStarted", "SceneEnded"})) << "an empty list too";
}

TEST_F(SceneManagerTest, AWaitingSceneDoesNothingBeyondTheActorTick) {
  AddAction(1.f);
  // The tick is as long as the whole scene, so a clock that ran without bPlaying would show at
  // once.
  Scene->Tick(1.f, 0);
  EXPECT_TRUE(Events.empty());
  EXPECT_FLOAT_EQ(Scene->SceneClock, 0.f);
}

TEST_F(SceneManagerTest, AZeroDurationTriggerFiresOnceAndAWindowFiresOnEveryUpdate) {
  // With both ends at 0.3 the first update past it, 0.35, is the only one to fire. The window 0.15
  // to 0.3 fires at 0.2 and 0.25, and once more at 0.35 as it ends; the update at 0.5 then only
  // expires it.
  struct FCase {
    FLOAT Start, End;
    INT Fires;
    const char* Name;
  } Cases[] = {{0.3f, 0.3f, 1, "zero duration"}, {0.15f, 0.3f, 3, "two updates in the window and the ending"}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Events.clear();
    USubActionTrigger* Trigger = MakeSub<USubActionTrigger>(C.Start, C.End);
    Trigger->Event = FName("Fired");
    for (FLOAT F : {0.1f, 0.2f, 0.25f, 0.35f, 0.5f, 0.6f})
      if (Trigger->Status != SASTATUS_Expired)
        Trigger->Update(F, Scene);
    EXPECT_EQ(CountEvents("TriggerEvent:Fired"), C.Fires);
    EXPECT_EQ(Trigger->Status, SASTATUS_Expired);
  }
}

TEST_F(SceneManagerTest, AFieldOfViewFromZeroStartsAtTheControllersAndEndsExactly) {
  APlayerController* PC = MakeAs<APlayerController>();
  PC->FieldOfView = 90.f;
  Scene->ViewActor = PC;
  USubActionFOV* Fov = MakeSub<USubActionFOV>(0.2f, 0.6f);
  // A start value of 0 means "from the current view": the first update replaces it with the
  // controller's 90. At 0.4 the window is half done, so the view is 90 + 0.5 * (60 - 90) = 75.
  Fov->StartValue = 0.f;
  Fov->EndValue = 60.f;
  Fov->Update(0.4f, Scene);
  EXPECT_FLOAT_EQ(Fov->StartValue, 90.f);
  EXPECT_FLOAT_EQ(PC->FieldOfView, 75.f);
  // The first update past the window still does work: it writes the end value itself, hence the
  // exact comparison below, and leaves the status at Ending. Only the update after that returns
  // false and expires the sub-action.
  EXPECT_TRUE(Fov->Update(0.9f, Scene));
  EXPECT_EQ(Fov->Status, SASTATUS_Ending);
  EXPECT_EQ(PC->FieldOfView, 60.f);
  EXPECT_FALSE(Fov->Update(0.95f, Scene));
  EXPECT_EQ(Fov->Status, SASTATUS_Expired);
}

TEST_F(SceneManagerTest, AFadeOutStartsAtNearlyFullAndWritesTheColour) {
  APlayerController* PC = MakeAs<APlayerController>();
  Scene->ViewActor = PC;
  USubActionFade* Fade = MakeSub<USubActionFade>(0.2f, 0.6f);
  Fade->FadeFlags = USubActionFade::bFadingOut;
  Fade->ScreenColor = FColor(255, 0, 51);
  // Progress is 0.00001 / 0.4 = 0.000025, which would leave a fade of 0.999975; the expected
  // 0.9999 shows that the amount is held just below full. Colour bytes become fractions of 255, so
  // 51 gives 0.2.
  EXPECT_FALSE(Fade->Update(0.20001f, Scene));
  EXPECT_FLOAT_EQ(PC->ScreenFadeAmount, 0.9999f);
  EXPECT_FLOAT_EQ(PC->ScreenFadeColor.X, 1.f);
  EXPECT_FLOAT_EQ(PC->ScreenFadeColor.Z, 0.2f);
  Fade->FadeFlags = 0;
  Fade->Update(0.4f, Scene);
  EXPECT_FLOAT_EQ(PC->ScreenFadeAmount, 0.5f);
}

TEST_F(SceneManagerTest, SceneSpeedAndGameSpeedPickUpTheirStartWhenFirstRunning) {
  USubActionSceneSpeed* Speed = MakeSub<USubActionSceneSpeed>(0.f, 1.f);
  Speed->EndValue = 3.f;
  Scene->PlaybackRate = 1.f;
  // The unset start is taken from the scene's rate of 1, giving 1 + 0.5 * (3 - 1) = 2 halfway. The
  // game speed below likewise starts from the level's 2 and reaches 2 + 0.5 * (0.5 - 2) = 1.25.
  Speed->Update(0.5f, Scene);
  EXPECT_FLOAT_EQ(Scene->PlaybackRate, 2.f);
  USubActionGameSpeed* Game = MakeSub<USubActionGameSpeed>(0.f, 1.f);
  Game->EndValue = 0.5f;
  Scene->LevelInfo->TimeScale = 2.f;
  Game->Update(0.5f, Scene);
  EXPECT_FLOAT_EQ(Game->StartValue, 2.f);
  EXPECT_FLOAT_EQ(Scene->LevelInfo->TimeScale, 1.25f);
}

TEST_F(SceneManagerTest, AnOrientationActsOnceOverAWindowOfManyUpdates) {
  const FVector A(0, 0, 0), B(300, 0, 0);
  UMatAction* First = AddAction(2.f, &A);
  AddAction(2.f, &B);
  USubActionOrientation* Orient = MakeAs<USubActionOrientation>();
  // Two seconds of a four-second scene give the window 0 to 0.5, so all the updates below, 0.1 to
  // 0.4, fall inside it and could each start the easing again.
  Orient->Duration = 2.f;
  Orient->NewOrientation.OrientationMode = CAMORIENT_Dolly;
  Orient->NewOrientation.EaseInTime = 1.f;
  First->SubActionList.AddItem(Orient);
  Scene->PreparePath();
  Scene->SetSceneStartTime();
  Scene->UpdateViewerFromPct(0.1f);
  EXPECT_EQ(Orient->Status, SASTATUS_Expired);
  EXPECT_EQ(Scene->ViewOrientation.OrientationMode, CAMORIENT_Dolly);
  EXPECT_EQ(Scene->ViewOrientation.OwnerSubAction, Orient);
  // The easing has to be under way before the later updates; at progress 0 a restart would look
  // the same as no restart.
  Scene->OrientationBlend.Tick(0.25f);
  const FLOAT Progress = Scene->OrientationBlend.Progress;
  EXPECT_GT(Progress, 0.f);
  for (FLOAT F : {0.2f, 0.3f, 0.4f})
    Scene->UpdateViewerFromPct(F);
  EXPECT_EQ(Scene->OrientationBlend.Progress, Progress) << "the easing was not started again";
}

TEST_F(SceneManagerTest, ShakeOffsetsGrowTheViewRotationUntilTheNextUpdate) {
  // Each range has equal ends, so the random draw can give only one value.
  USubActionCameraShake* Shake = MakeSub<USubActionCameraShake>(0.f, 1.f);
  Shake->ShakeRange.X = FRange(100.f, 100.f);
  Shake->ShakeRange.Y = FRange(-50.f, -50.f);
  Shake->ShakeRange.Z = FRange(0.f, 0.f);
  Scene->SceneFlags |= ASceneManager::bHoldShakeOffset;
  Shake->Update(0.5f, Scene);
  EXPECT_EQ(Scene->ShakeOffset, FVector(100.f, -50.f, 0.f));
  EXPECT_EQ(Scene->SceneFlags & ASceneManager::bHoldShakeOffset, 0u);
  // With no orientation mode and the blend complete, GetRotation returns the rotation passed in
  // plus the shake: X goes to pitch (10 + 100), Y to yaw (20 - 50) and Z to roll (30 + 0).
  Scene->ViewOrientation.OrientationMode = CAMORIENT_None;
  Scene->OrientationBlend.Progress = 1.f;
  Scene->ViewOrientation.BlendFromRotation = FRotator(0, 0, 0);
  EXPECT_EQ(Scene->GetRotation(&Scene->PathSamples, 0.5f, FVector(0, 0, 0), FRotator(10, 20, 30), nullptr, 1),
            FRotator(110, -30, 30));
  EXPECT_EQ(Shake->GetStatString(), FString());
}

TEST_F(SceneManagerTest, EasingOverTwoSecondsEndsCloseToButNotExactlyOne) {
  FInterpolator Blend;
  // A time of zero is no easing at all: Start returns false and the blend is finished at once with
  // a progress of exactly 1.
  EXPECT_FALSE(Blend.Start(0.f));
  EXPECT_TRUE(Blend.bFinished);
  EXPECT_EQ(Blend.Progress, 1.f);
  EXPECT_TRUE(Blend.Start(2.f));
  INT Steps = 0;
  // Two seconds take about 120 of these steps; the cap only stops a blend that never finishes.
  // Code that waits for the end has to test bFinished, as Progress need not reach 1.
  while (!Blend.bFinished && Steps < 1000) {
    Blend.Tick(1.f / 60.f);
    Steps++;
  }
  EXPECT_NEAR(Blend.Progress, 1.f, 0.05f);
  EXPECT_NE(Blend.Progress, 1.f);
}

TEST_F(SceneManagerTest, InvertedYawBlendRunsTheOtherWayRound) {
  Scene->ViewOrientation.OrientationMode = CAMORIENT_None;
  Scene->ViewOrientation.bInvertYawBlend = 1;
  Scene->ViewOrientation.BlendFromRotation = FRotator(0, 0, 0);
  Scene->OrientationBlend.Progress = 0.5f;
  // The inverted blend goes from 0 to 1000 - 65535 = -64535 instead of to 1000. Half of that is
  // -32267.5, cut to -32267.
  const FRotator R = Scene->GetRotation(&Scene->PathSamples, 0.5f, FVector(0, 0, 0), FRotator(0, 1000, 0), nullptr, 1);
  EXPECT_EQ(R.Yaw, -32267) << "(1000 - 65535) / 2";
}

TEST_F(SceneManagerTest, AStraightSegmentOf300UnitsGivesEvenSamplesAndItsLength) {
  const FVector A(0, 0, 0), B(300, 0, 0);
  UMatAction* First = AddAction(1.f, &A);
  UMatAction* Second = AddAction(1.f, &B);
  TArray<FVector> Out;
  // Samples the segment from the given action to the next one, and stores its length on that next
  // action. The 100 samples include both ends, so there are 99 gaps of 300 / 99, about 3.03 units.
  GSceneTools.GetSamples(Scene, First, &Out);
  ASSERT_EQ(Out.Num(), 100);
  EXPECT_NEAR(Second->SegmentLength, 300.f, 0.5f);
  EXPECT_NEAR(Out(1).X, 300.f / 99.f, 0.01f);
  EXPECT_NEAR(Out(50).X - Out(49).X, 300.f / 99.f, 0.01f);
  EXPECT_NEAR(Out(99).X, 300.f, 0.01f);
  // Curved with zero handles: the same line, bunched at both ends.
  TArray<FVector> Curved;
  // The style is set on the action where the segment ends, although the call names the one where
  // it starts.
  static_cast<UActionMoveCamera*>(Second)->PathStyle = 1;
  GSceneTools.GetSamples(Scene, First, &Curved);
  ASSERT_EQ(Curved.Num(), 100);
  EXPECT_LT(Curved(1).X, Out(1).X);
  EXPECT_NEAR(Curved(99).X, 300.f, 0.01f);
}

TEST_F(SceneManagerTest, PreparedPathsRunFromThePreviousPointAndFixedSpeedSetsTheDuration) {
  const FVector A(0, 0, 0), B(250, 0, 0), C(250, 100, 0);
  UMatAction* First = AddAction(1.f, &A);
  UMatAction* Second = AddAction(7.f, &B);
  UMatAction* Third = AddAction(1.f, &C);
  // The duration follows from the path: 250 units at 100 a second take 2.5 s, replacing the 7 s
  // given above.
  Second->MatActionFlags = UMatAction::bFixedSpeed;
  Second->FixedSpeed = 100.f;
  Scene->PreparePath();
  EXPECT_EQ(Scene->PathSamples.Num(), 300);
  ASSERT_EQ(Second->SegmentSamples.Num(), 100);
  EXPECT_EQ(Second->SegmentSamples(0), A);
  EXPECT_NEAR(Third->SegmentSamples(99).Y, 100.f, 0.01f);
  EXPECT_NEAR(First->SegmentSamples(0).Y, 100.f, 0.01f) << "the first runs from the last";
  EXPECT_NEAR(Second->Duration, 2.5f, 0.01f);
  // A single action has no segment.
  Scene->ActionList.Empty();
  // This action still holds its 100 samples from the first call, so the second PreparePath has to
  // empty them, not just skip the segment.
  Scene->ActionList.AddItem(First);
  Scene->PreparePath();
  EXPECT_EQ(Scene->PathSamples.Num(), 0);
  EXPECT_EQ(First->SegmentSamples.Num(), 0);
}

// A map's action list may hold more segments, or more sub-actions, than one
// array of the scene takes: the rest is left out with a warning instead of
// stopping the program.
TEST_F(SceneManagerTest, AScenePastTheArrayLimitLeavesTheRestOut) {
  const INT Actions = 656;  // 656 segments of 100 samples: 65600, past 65504
  for (INT i = 0; i < Actions; i++) {
    const FVector Where((FLOAT)i * 10.f, 0, 0);
    AddAction(1.f, &Where);
  }
  Scene->PreparePath();
  // A segment goes in whole or not at all: 655 segments make 65500 samples, and the last is
  // refused although 4 more samples would fit.
  EXPECT_EQ(Scene->PathSamples.Num(), 65500);
  EXPECT_EQ(Scene->ActionList(Actions - 1)->SegmentSamples.Num(), 100) << "each action keeps its own";
  EXPECT_NE(Warn.All().find("PathSamples refused"), std::string::npos) << Warn.All();

  // Sub-actions: two actions listing 40000 each.
  Scene->ActionList.Empty();
  UMatSubAction* Sub = MakeSub<USubActionFOV>(0.f, 1.f);
  for (INT a = 0; a < 2; a++) {
    UMatAction* Action = AddAction(1.f);
    // The same sub-action fills every slot, since only the count matters. Unlike the path samples,
    // these are taken one by one up to the limit: 40000 from the first action and 25504 from the
    // second.
    Action->SubActionList.Add(40000);
    for (INT i = 0; i < 40000; i++)
      Action->SubActionList(i) = Sub;
  }
  Scene->SetSceneStartTime();
  EXPECT_EQ(Scene->ActiveSubActions.Num(), 65504);
  EXPECT_NE(Warn.All().find("ActiveSubActions refused"), std::string::npos);
  // First and last find at the same place means a single warning, however many entries were left
  // out.
  EXPECT_EQ(Warn.All().find("ActiveSubActions refused"), Warn.All().rfind("ActiveSubActions refused")) << "once";
  EXPECT_EQ(Warn.All().find("PathSamples refused"), Warn.All().rfind("PathSamples refused")) << "once";
}

TEST_F(SceneManagerTest, PathIndicesCarryIntoTheNextActionButNeverAcrossTheWrap) {
  UMatAction* A = AddAction(1.f);
  UMatAction* B = AddAction(1.f);
  UMatAction* C = AddAction(1.f);
  // An index of 99 or more loses 99, not 100, when it passes to the next action, because sample 99
  // of one segment and sample 0 of the next are the same point: 100 in B becomes 1 in C. C is
  // last, so its index stops at 99. In A, the first action, whose segment comes from the last,
  // even 5 becomes 99.
  struct FCase {
    INT I;
    UMatAction* Action;
    INT Idx;
    UMatAction* Expected;
  } Cases[] = {{100, B, 1, C}, {100, C, 99, C}, {5, A, 99, A}, {40, B, 40, B}, {99, B, 0, C}};
  for (const FCase& Case : Cases) {
    const FPathIdx P(Scene, Case.I, Case.Action);
    EXPECT_EQ(P.Idx, Case.Idx) << Case.I;
    EXPECT_EQ(P.Action, Case.Expected) << Case.I;
  }
  EXPECT_EQ(GSceneTools.GetActionIdx(Scene, C), 2);
  EXPECT_EQ(GSceneTools.GetActionIdx(nullptr, C), -1);
  // Next and previous do wrap, unlike the indices above. A null action gives the first action as
  // the next and the last as the previous.
  EXPECT_EQ(GSceneTools.GetNextAction(Scene, C), A);
  EXPECT_EQ(GSceneTools.GetNextAction(Scene, nullptr), A);
  EXPECT_EQ(GSceneTools.GetPrevAction(Scene, A), C);
  EXPECT_EQ(GSceneTools.GetPrevAction(Scene, nullptr), C);
  EXPECT_EQ(GSceneTools.GetPathStyle(MakeAs<UActionPause>()), 0);
}

TEST_F(SceneManagerTest, TheLocationAtHalfAnActionLiesBetweenSamples49And50) {
  UMatAction* Action = AddAction(1.f);
  Scene->SetSceneStartTime();
  TArray<FVector> Samples;
  for (INT i = 0; i < 100; i++)
    Samples.AddItem(FVector((FLOAT)i * 10.f, 0.f, 0.f));
  Scene->ActiveAction = Action;
  // The only action fills the scene, so scene and action fractions agree. 0.5 * 99 = 49.5 lies
  // midway between sample 49 at 490 and sample 50 at 500.
  EXPECT_NEAR(Scene->GetLocation(&Samples, 0.5f).X, 495.f, 0.01f);
  EXPECT_EQ(Scene->GetLocation(&Samples, 5.f).X, 990.f) << "past the action: the last sample";
}

TEST_F(SceneManagerTest, TheCameraFollowsTheSamplesAndFacesThePath) {
  AActor* Camera = MakeAs<AActor>();
  Scene->ViewActor = Camera;
  const FVector A(0, 0, 0), B(0, 300, 0);
  AddAction(1.f, &A);
  AddAction(1.f, &B);
  Scene->PreparePath();
  Scene->SetSceneStartTime();
  Scene->ChangeOrientation(FOrientation::Default());
  // Fraction 0.75 is the middle of the second action, whose segment runs from A to B along +Y. The
  // expected yaw is one unit short of 16384, a quarter of a 65536-unit turn.
  const FRotator R = Scene->GetRotation(&Scene->PathSamples, 0.75f, Camera->Location, Camera->Rotation,
                                        Scene->GetActionFromPct(0.75f), 1);
  EXPECT_EQ(R.Yaw, 16383) << "facing +Y";
}

TEST_F(SceneManagerTest, StatusLinesNameTheirStatusAndValues) {
  USubActionTrigger* Trigger = MakeAs<USubActionTrigger>();
  Trigger->TypeName = "Trigger";
  Trigger->Delay = 1.f;
  Trigger->Duration = 2.f;
  Trigger->Event = FName("Boom");
  EXPECT_STREQ(*Trigger->GetStatString(),
               "TYPE : Trigger, Status : SASTATUS_Waiting, Delay : 1.0, Duration : 2.0, Event : Boom\n");
  USubActionFade* Fade = MakeAs<USubActionFade>();
  Fade->ScreenColor = FColor(1, 2, 3);
  // No status has this value, so the line must fall back to "Unknown". The orientation modes below
  // are likewise tried one past the last, which reads "None".
  Fade->Status = 7;
  EXPECT_STREQ(*Fade->GetStatString(),
               "TYPE : , Status : Unknown, Delay : 0.0, Duration : 0.0Fade [In], Color : 1,2,3\n");
  USubActionOrientation* Orient = MakeAs<USubActionOrientation>();
  Orient->NewOrientation.OrientationMode = CAMORIENT_LookAtActor;
  EXPECT_STREQ(*Orient->GetStatString(), "TYPE : , Status : SASTATUS_Waiting, Delay : 0.0, Duration : 0.0, "
                                         "Orientation : Look at Actor, Actor : NULL, EaseInTime : 0.0\n");
  const char* Descs[] = {"None", "Look at Actor", "Face Path", "Interpolation", "Dolly", "None"};
  for (INT Mode = 0; Mode < 6; Mode++)
    EXPECT_STREQ(GSceneTools.GetOrientationDesc(Mode), Descs[Mode]);
}

TEST_F(SceneManagerTest, LoadingDropsDestroyedPathPointsAndLookAtActors) {
  const FVector A(0, 0, 0);
  UMatAction* Action = AddAction(1.f, &A);
  Action->PathPoint->ActorFlags |= AActor::bDestroyed;
  Action->PostLoad();
  EXPECT_EQ(Action->PathPoint, nullptr);
  USubActionOrientation* Orient = MakeAs<USubActionOrientation>();
  Orient->NewOrientation.LookAtActor = MakeAs<ALookTarget>();
  // The first call shows that a live target is kept; only the destroyed flag set below makes the
  // second call clear it.
  Orient->PostLoad();
  EXPECT_NE(Orient->NewOrientation.LookAtActor, nullptr);
  Orient->NewOrientation.LookAtActor->ActorFlags |= AActor::bDestroyed;
  Orient->PostLoad();
  EXPECT_EQ(Orient->NewOrientation.LookAtActor, nullptr);
}

TEST_F(SceneManagerTest, TheSceneNativesAreFoundByName) {
  // The lookup key is the return type, the class name, "exec" and the function name run together,
  // so a change to any of them breaks the lookup.
  EXPECT_NE(FindEngineASceneManagerNative("intASceneManagerexecGetTotalSceneTime"), nullptr);
  EXPECT_NE(FindEngineASceneManagerNative("intASceneManagerexecSceneCalcView"), nullptr);
  FVector L(1, 2, 3);
  FRotator R(4, 5, 6);
  AActor* V = nullptr;
  EXPECT_FALSE(Scene->SceneCalcView(&V, &L, &R)) << "no bone actor";
  EXPECT_EQ(L, FVector(1, 2, 3));
}

TEST_F(SceneManagerTest, TheStartAppliesTheDefaultOrientationAtOnce) {
  AddAction(1.f);
  // Both values are set to differ from what the start should leave, so the checks pass only if the
  // start writes them. The default orientation comes without easing: the blend is already finished
  // at 1.
  Scene->ViewOrientation.OrientationMode = CAMORIENT_Dolly;
  Scene->OrientationBlend.Progress = 0.f;
  Scene->SceneFlags = ASceneManager::bPlaying;
  Scene->Tick(0.1f, 0);
  EXPECT_EQ(Scene->ViewOrientation.OrientationMode, CAMORIENT_FacePath);
  EXPECT_NE(Scene->OrientationBlend.bFinished, 0u);
  EXPECT_EQ(Scene->OrientationBlend.Progress, 1.f);
  EXPECT_EQ(Scene->PlaybackRate, 1.f);
}

TEST_F(SceneManagerTest, TheBoneCameraTakesTheBonesPlaceAndRotationWithTheOffsets) {
  // A one-bone body whose "Head" stands at the body's place and turn.
  USkeletalMesh* Mesh = MakeTestChainMesh(1, "HeadOnly");
  Mesh->RefSkeleton(0).Name = FName("Head");
  AActor* Body = MakeAs<AActor>();
  Body->Mesh = Mesh;
  Body->DrawType = 2;
  Body->DrawScale = 1.f;
  Body->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Body->Location = FVector(1.f, 2.f, 3.f);
  Body->Rotation = FRotator(100, 200, 300);
  USkeletalMeshInstance* Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Body));
  ASSERT_NE(Instance, nullptr);
  // Posed this tick, then spoiled: only a forced refresh puts it right.
  INT LOD = 0;
  // Poses the body once, so that a later request without force could take the pose as current and
  // return the spoiled bone.
  Instance->GetFrame(Body, nullptr, nullptr, 0, LOD, 0);
  ASSERT_EQ(Instance->SpaceBases.Num(), 1);
  const FVector Spoiled(777.f, 0.f, 0.f);
  Instance->SpaceBases(0).Origin = Spoiled;
  AActor* Camera = MakeAs<AActor>();
  Scene->ViewActor = Camera;
  Scene->BoneActor = Body;
  // The mesh has no such bone. The call has to fail before it refreshes the pose or writes any
  // output, which the values of 9 and the spoiled origin reveal.
  Scene->BoneName = FName("Neck");
  AActor* OutActor = nullptr;
  FVector OutLocation(9.f, 9.f, 9.f);
  FRotator OutRotation(9, 9, 9);
  EXPECT_FALSE(Scene->SceneCalcView(&OutActor, &OutLocation, &OutRotation)) << "no such bone";
  EXPECT_EQ(OutActor, nullptr);
  EXPECT_EQ(OutLocation, FVector(9.f, 9.f, 9.f));
  EXPECT_EQ(Instance->SpaceBases(0).Origin, Spoiled) << "not refreshed";
  Scene->BoneName = FName("Head");
  Scene->bUseBoneRotationOffset = 1;
  Scene->BoneRotationOffset = FRotator(10, 20, 30);
  Scene->ShakeOffset = FVector(1.5f, -2.5f, 0.f);
  EXPECT_TRUE(Scene->SceneCalcView(&OutActor, &OutLocation, &OutRotation));
  // The view belongs to the scene's ViewActor; the body with the bone supplies only place and
  // rotation.
  EXPECT_EQ(OutActor, Camera);
  EXPECT_NEAR(OutLocation.X, 1.f, 1e-4f) << "refreshed";
  EXPECT_NEAR(OutLocation.Y, 2.f, 1e-4f);
  EXPECT_NEAR(OutLocation.Z, 3.f, 1e-4f);
  // Bone, rotation offset and shake are summed before the cut to integers: pitch 100 + 10 + 1.5 =
  // 111.5 gives 111, yaw 200 + 20 - 2.5 = 217.5 gives 217, and roll is 300 + 30.
  EXPECT_EQ(OutRotation, FRotator(111, 217, 330)) << "offsets added through floats, truncated";
}

}  // namespace
