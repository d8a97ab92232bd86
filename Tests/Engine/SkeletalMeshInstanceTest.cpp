// The skeletal mesh instance on meshes and sets built in memory: PlayAnim's
// tweens and loops, the channel limit, updates with end events and notifies
// (one a pass, in time order, none on a weightless channel), blending to an
// alpha, pose evaluation (once a tick, skipped far away, blend-in weights,
// subtree channels, owner copies, root-only evaluation, agreement with a
// plain evaluation), bone controllers and joints, and a steady state that
// allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/AnimNotify.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Render/RenderTypes.h"
#include "Tests/Support/CountingMalloc.h"
#include "Tests/Support/Engine/AnimationTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

// Drives one pawn's skeletal mesh instance and checks its channels, events and bone frames against
// numbers worked out from small in-memory sequences. SetUpCharacter builds the mesh, the animation
// set and the pawn, PlayAnim fills a channel, UpdateAnimation moves its frame and raises events,
// and Pose turns the channels into local bone poses and mesh-space frames. AnimFrame is a fraction
// of the sequence, so one frame of the 20-frame Walk is 0.05 and a second of play at rate 1 covers
// 0.5. The pawn's event calls fill Events, and the global GTicks has to change before Pose
// evaluates again.
class SkeletalMeshInstanceTest : public FEngineTest {
public:
  // Filled by the pawn through the pointer set in SetUpCharacter, in firing order. It outlives a
  // second SetUpCharacter in the same test, so such a test has to clear it.
  std::vector<std::string> Events;
  ATestAnimPawn* Pawn = nullptr;
  USkeletalMesh* Mesh = nullptr;
  UMeshAnimation* Anim = nullptr;
  USkeletalMeshInstance* Inst = nullptr;

  // A script notify at Time calling the pawn's event Event.
  void AddNotify(FMeshAnimSeq& S, FLOAT Time, const char* Event) {
    // The notify is appended to S as given, with no sorting by Time. S is a reference into the
    // set's Sequences array, so it must be fetched again once a sequence has been added.
    UAnimNotify_Script* N = (UAnimNotify_Script*)Make(UAnimNotify_Script::StaticClass());
    N->NotifyName = FName(Event);
    FMeshAnimNotify& Notify = *::new (S.Notifies) FMeshAnimNotify();
    Notify.Time = Time;
    Notify.NotifyObject = N;
  }

  // Called by each test rather than from SetUp, so that a test can choose the bone count or build
  // a fresh character for each case. Walk is added first, and tests rely on finding it at
  // Sequences(0).
  void SetUpCharacter(INT NumBones = 4) {
    Mesh = MakeTestChainMesh(NumBones);
    Anim = MakeTestChainSet(NumBones);
    AddTestSequence(Anim, "Walk", 20);
    AddTestSequence(Anim, "Pose", 1);
    Mesh->DefaultAnimation = Anim;
    Pawn = (ATestAnimPawn*)Make(ATestAnimPawn::StaticClass());
    Pawn->Events = &Events;
    Pawn->LevelInfo = MakeLevelInfo();
    Pawn->Mesh = Mesh;
    Pawn->DrawType = 2;
    // Unit scale keeps bone positions in plain mesh units: bone 2 of the chain stands 20 above the
    // pawn.
    Pawn->DrawScale = 1.f;
    Pawn->DrawScale3D = FVector(1.f, 1.f, 1.f);
    Inst = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Pawn));
    // A fatal failure here returns from this helper only; the calling test would go on with a null
    // Inst.
    ASSERT_NE(Inst, nullptr);
  }

  // Matches the whole string, so an event recorded with a suffix, such as
  // "PlayLandingAnimation:0", has to be asked for with it.
  INT Count(const std::string& Event) const { return (INT)std::count(Events.begin(), Events.end(), Event); }

  // Asks for a full evaluation with a last argument of 0, where
  // TheRootOnlyEvaluationLeavesSpaceBases passes 3. A second call under the same GTicks leaves the
  // frames as they are.
  void Pose() {
    INT LOD = 0;
    Inst->GetFrame(Pawn, nullptr, nullptr, 0, LOD, 0);
  }
};

// ---- Playback ---------------------------------------------------------------

TEST_F(SkeletalMeshInstanceTest, ATweenRunsItsTimeThenPlays) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Pose"), 0.f, 0.f, 0, 0));  // something to tween from
  // The tween starts one frame before zero, at -1/20 = -0.05, and has to cover that in 0.5
  // seconds, which gives a TweenRate of 0.1. A quarter second brings it to -0.025 and another to
  // 0.
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.5f, 0, 0));
  const MeshAnimChannel& Ch = Inst->Channels(0);
  EXPECT_FLOAT_EQ(Ch.AnimFrame, -0.05f);
  EXPECT_FLOAT_EQ(Ch.TweenRate, 0.1f);
  Inst->UpdateAnimation(0.25f);
  EXPECT_LT(Inst->Channels(0).AnimFrame, 0.f);
  Inst->UpdateAnimation(0.25f);
  EXPECT_NEAR(Inst->Channels(0).AnimFrame, 0.f, 1e-5f);
  // The rest of a longer frame is spent playing (0.5 per second).
  Inst->UpdateAnimation(0.1f);
  EXPECT_NEAR(Inst->Channels(0).AnimFrame, 0.05f, 1e-5f);
}

// With nothing on the channel to tween from, a plain play drops the 0.5 second tween and starts
// just above zero, while a loop still takes it, at the same -0.05 and 0.1 as a tween from a real
// pose. An unknown sequence name and a negative rate are both refused.
TEST_F(SkeletalMeshInstanceTest, AnEmptyChannelStartsPlainWithoutLoopingAndTweensWhenLooping) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.5f, 0, 0));
  EXPECT_FLOAT_EQ(Inst->Channels(0).AnimFrame, 0.001f);
  EXPECT_FLOAT_EQ(Inst->Channels(0).TweenRate, 0.f);
  ASSERT_TRUE(Inst->PlayAnim(1, FName("Walk"), 1.f, 0.5f, 1, 0));
  EXPECT_FLOAT_EQ(Inst->Channels(1).AnimFrame, -0.05f);
  EXPECT_FLOAT_EQ(Inst->Channels(1).TweenRate, 0.1f);
  // Channel 2 has played nothing and still answers 30; channel 1 answers with Walk's own 10 frames
  // a second.
  EXPECT_FLOAT_EQ(Inst->GetAnimRateOnChannel(2), 30.f);
  EXPECT_FLOAT_EQ(Inst->GetAnimRateOnChannel(1), 10.f);
  EXPECT_FALSE(Inst->PlayAnim(0, FName("Missing"), 1.f, 0.f, 0, 0));
  EXPECT_FALSE(Inst->PlayAnim(0, FName("Walk"), -1.f, 0.f, 0, 0));
}

// Playing the same loop again must not restart it or tween, or a caller that repeats the request
// each frame would hold it at its start. Rate 2 on Walk gives 2 x 10 / 20 = 1 sequence a second,
// and the 0.3 second tween is ignored.
TEST_F(SkeletalMeshInstanceTest, ReloopingTheRunningLoopChangesOnlyItsRate) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  Inst->UpdateAnimation(0.4f);
  const FLOAT Frame = Inst->Channels(0).AnimFrame;
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 2.f, 0.3f, 1, 0));
  EXPECT_FLOAT_EQ(Inst->Channels(0).AnimFrame, Frame);
  EXPECT_FLOAT_EQ(Inst->Channels(0).AnimRate, 1.f);
  EXPECT_FLOAT_EQ(Inst->Channels(0).OldAnimRate, 1.f);
}

// The highest index is itself valid, so asking for 256 grows the array to 257 entries. A refused
// index leaves the array at its size.
TEST_F(SkeletalMeshInstanceTest, ChannelsRunFromZeroTo256) {
  SetUpCharacter();
  EXPECT_TRUE(Inst->ValidateAnimChannel(256));
  EXPECT_EQ(Inst->Channels.Num(), 257);
  EXPECT_FALSE(Inst->ValidateAnimChannel(257));
  EXPECT_FALSE(Inst->ValidateAnimChannel(-1));
  EXPECT_EQ(Inst->Channels.Num(), 257);
}

// ---- Updates ----------------------------------------------------------------

TEST_F(SkeletalMeshInstanceTest, ANonLoopingChannelStopsOnItsLastFrameWithOneEnd) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 0, 0));
  // Ten updates offer 5 x 0.5 = 2.5 sequence lengths. The channel halts at 1 - 1/20 = 0.95, the
  // start of its last frame, and the updates after that must not raise AnimEnd again.
  for (INT i = 0; i < 10; i++)
    Inst->UpdateAnimation(0.5f);
  EXPECT_FLOAT_EQ(Inst->Channels(0).AnimFrame, 0.95f);
  EXPECT_EQ(Count("AnimEnd"), 1);
  EXPECT_FALSE(Inst->IsAnimating(0));
}

// The end event belongs to crossing the last frame at 0.95, not to the wrap at 1. The second
// update goes from 0.9501 to 1.0001 and wraps to about 0.0001 without a second AnimEnd; the third
// crosses 0.95 again and raises it.
TEST_F(SkeletalMeshInstanceTest, ALoopEndsAtEachCrossingAndWrapsOnlyPastOne) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  Inst->UpdateAnimation(1.9f);  // 0.0001 + 0.95: just past the last frame
  EXPECT_EQ(Count("AnimEnd"), 1);
  EXPECT_GT(Inst->Channels(0).AnimFrame, 0.95f);
  Inst->UpdateAnimation(0.1f);  // past 1: wraps
  EXPECT_LT(Inst->Channels(0).AnimFrame, 0.1f);
  EXPECT_EQ(Count("AnimEnd"), 1);
  Inst->UpdateAnimation(1.9f);
  EXPECT_EQ(Count("AnimEnd"), 2);
}

TEST_F(SkeletalMeshInstanceTest, NotifiesFireOneAPassInTimeOrderAndAFifthWaits) {
  SetUpCharacter();
  // The reference stays good because no sequence is added to the set after this line.
  FMeshAnimSeq& Walk = Anim->Sequences(0);
  // Stored out of order; fired by time.
  AddNotify(Walk, 0.3f, "VelocitySetToRunning");
  AddNotify(Walk, 0.1f, "VelocitySetToWalking");
  AddNotify(Walk, 0.2f, "PlayLandingAnimation");
  AddNotify(Walk, 0.25f, "VelocitySetToRunning");
  AddNotify(Walk, 0.35f, "VelocitySetToWalking");
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 0, 0));
  Inst->UpdateAnimation(0.8f);  // to 0.4001: five notifies crossed
  const std::vector<std::string> Expected = {"VelocitySetToWalking:0", "PlayLandingAnimation:0",
                                             "VelocitySetToRunning:0", "VelocitySetToRunning:0"};
  EXPECT_EQ(Events, Expected);
  // After four notifies the update stops at the fourth one's time, 0.3, and drops the rest of its
  // way to 0.4001. The next update moves on by 0.1 to 0.4 and so crosses the fifth at 0.35;
  // without the stop that notify would be skipped.
  EXPECT_FLOAT_EQ(Inst->Channels(0).AnimFrame, 0.3f);
  Inst->UpdateAnimation(0.2f);
  EXPECT_EQ(Events.size(), 5u);
  EXPECT_EQ(Events.back(), "VelocitySetToWalking:0");
}

// Channel 1 has no blend weight until SetBlendAlpha gives it one. Its frame still advances past
// 0.1 in the meantime, so only the event is held back, not the playback.
TEST_F(SkeletalMeshInstanceTest, AWeightlessUpperChannelFiresNoNotifies) {
  SetUpCharacter();
  AddNotify(Anim->Sequences(0), 0.1f, "VelocitySetToWalking");
  ASSERT_TRUE(Inst->PlayAnim(1, FName("Walk"), 1.f, 0.f, 0, 0));
  Inst->UpdateAnimation(0.5f);
  EXPECT_TRUE(Events.empty());
  EXPECT_GT(Inst->Channels(1).AnimFrame, 0.1f);
  Inst->SetBlendAlpha(1, 0.5f);
  // Played again from the start so that the notify at 0.1, already behind the channel, is crossed
  // a second time, now with weight.
  ASSERT_TRUE(Inst->PlayAnim(1, FName("Walk"), 1.f, 0.f, 0, 0));
  Inst->UpdateAnimation(0.5f);
  EXPECT_EQ(Events.size(), 1u);
}

TEST_F(SkeletalMeshInstanceTest, BlendToAlphaMovesHalfWayThenTheRest) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(1, FName("Walk"), 1.f, 0.f, 1, 0));
  // The alpha rises from 0 to 1 over half a second, so 0.25 seconds gives 0.5. Reaching the target
  // also clears bBlending.
  Inst->BlendToAlpha(1, 1.f, 0.5f);
  Inst->UpdateAnimation(0.25f);
  EXPECT_FLOAT_EQ(Inst->Channels(1).BlendAlpha, 0.5f);
  EXPECT_TRUE(Inst->Channels(1).bBlending);
  Inst->UpdateAnimation(0.25f);
  EXPECT_FLOAT_EQ(Inst->Channels(1).BlendAlpha, 1.f);
  EXPECT_FALSE(Inst->Channels(1).bBlending);
  // Channel 0 is the base the others blend onto, so it takes no blend parameters.
  EXPECT_FALSE(Inst->SetBlendParams(0, 1.f, 0.f, 0.f, NAME_None, 0));
}

TEST_F(SkeletalMeshInstanceTest, AMeshChangedByANotifyLeavesTheOldInstanceToDeleteItself) {
  SetUpCharacter();
  AddNotify(Anim->Sequences(0), 0.1f, "VelocitySetToWalking");
  // The notify's event gives the pawn another mesh from inside the update.
  USkeletalMesh* Other = MakeTestChainMesh(4);
  UMeshInstance* Fresh = nullptr;
  // Runs inside the old instance's own update, with that instance still on the call stack. Freeing
  // it at this point would leave the update running on a dead object, so its deletion has to wait
  // until the update is done.
  std::function<void(const std::string&)> Swap = [&](const std::string&) {
    Pawn->Mesh = Other;
    Fresh = Other->MeshGetInstance(Pawn);
  };
  Pawn->OnEvent = &Swap;
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 0, 0));
  // Taken before the update because Inst dangles afterwards; the object table is then asked by
  // index instead of through the pointer.
  const INT Index = Inst->GetIndex();
  // The update goes through the pawn here, not through Inst as in the other tests. Half a second
  // carries Walk to about 0.25, past the notify at 0.1.
  Pawn->UpdateAnimation(0.5f);
  // Swap is a local, so the pawn must not keep a pointer to it beyond the test.
  Pawn->OnEvent = nullptr;
  ASSERT_EQ(Events.size(), 1u);
  EXPECT_NE(Fresh, nullptr);
  EXPECT_EQ(Pawn->MeshInstance, Fresh);
  EXPECT_EQ(UObject::GetIndexedObject(Index), nullptr);  // the old instance deleted itself
}

TEST_F(SkeletalMeshInstanceTest, AForcedPoseFindsItsSequenceAgainAfterEachNotify) {
  // The first of two notifies passed over changes the set from its event:
  // growing it moves its sequences, emptying it leaves no sequence to place.
  const struct {
    const char* What;
    bool bEmpty;
    INT Result;
    INT Fired;
  } Cases[] = {{"the set grows", false, 1, 2}, {"the set is emptied", true, 0, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // Each case needs a new set, since the one before it was grown or emptied by its event.
    SetUpCharacter();
    Events.clear();
    AddNotify(Anim->Sequences(0), 0.1f, "VelocitySetToWalking");
    AddNotify(Anim->Sequences(0), 0.2f, "VelocitySetToRunning");
    std::function<void(const std::string&)> Change = [&](const std::string&) {
      // Only the first event changes the set. The second notify of the growing case comes through
      // here too and must find the set left alone.
      if (Events.size() != 1)
        return;
      if (C.bEmpty) {
        Anim->Sequences.Empty();
      } else {
        // Adding 64 sequences makes the array reallocate, so a sequence pointer held across the
        // notify would point at freed memory. The pose has to look Walk up by name again, and then
        // both notifies fire.
        for (INT i = 0; i < 64; i++) AddTestSequence(Anim, *FString::Printf("Extra%d", i), 2);
      }
    };
    Pawn->OnEvent = &Change;
    EXPECT_EQ(Inst->AnimForcePose(FName("Walk"), 0.5f, 0.5f, 0), C.Result);
    Pawn->OnEvent = nullptr;
    EXPECT_EQ((INT)Events.size(), C.Fired);
    // The emptied set has no sequence left to place, so there the call returns 0 after one event
    // and the channel isn't checked.
    if (C.Result) {
      EXPECT_EQ(Inst->Channels(0).AnimSequence, FName("Walk"));
    }
  }
}

// ---- Pose -------------------------------------------------------------------

TEST_F(SkeletalMeshInstanceTest, APoseIsEvaluatedOnceATick) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  GTicks = 100;
  Pose();
  // An evaluation puts bone 1 back at (0, 0, 10), so the marker survives only while the pose is
  // left alone.
  Inst->SpaceBases(1).Origin = FVector(7.f, 7.f, 7.f);  // a marker a re-evaluation would replace
  Pose();
  EXPECT_EQ(Inst->SpaceBases(1).Origin, FVector(7.f, 7.f, 7.f));
  GTicks = 101;
  Pose();
  EXPECT_EQ(Inst->SpaceBases(1).Origin, FVector(0.f, 0.f, 10.f));
}

TEST_F(SkeletalMeshInstanceTest, FarFromTheViewerThePoseIsEvaluatedEveryThirdTick) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  Pawn->ActorFlags2 |= AActor::bDistanceAnimUpdate;
  AActor* Viewer = (AActor*)Make(ATestAnimPawn::StaticClass());
  // At 3000 units the pawn's AnimUpdateSkip becomes 2: two ticks are passed over between
  // evaluations, so tick 1 is followed by 4 and 7.
  Viewer->Location = FVector(3000.f, 0.f, 0.f);
  FLevelSceneNode Node;
  Node.ViewActor = Viewer;
  std::vector<INT> Evaluated;
  for (INT Tick = 1; Tick <= 7; Tick++) {
    GTicks = 200 + Tick;
    // SpaceBases is empty until the first GetFrame sizes it, so tick 1 has no place for the
    // marker. It counts as evaluated because the new frame differs from the marker value.
    if (Inst->SpaceBases.Num())
      Inst->SpaceBases(1).Origin = FVector(7.f, 7.f, 7.f);
    INT LOD = 0;
    Inst->GetFrame(Pawn, &Node, nullptr, 0, LOD, 0);
    if (Inst->SpaceBases(1).Origin != FVector(7.f, 7.f, 7.f))
      Evaluated.push_back(Tick);
  }
  EXPECT_EQ(Pawn->AnimUpdateSkip, 2);
  EXPECT_EQ(Evaluated, (std::vector<INT>{1, 4, 7}));
}

TEST_F(SkeletalMeshInstanceTest, AnUpperChannelFromTheSpineReplacesTheBaseOnItsSubtreeOnly) {
  SetUpCharacter();
  AddTestSequence(Anim, "Turned", 10, 90.f);
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  ASSERT_TRUE(Inst->PlayAnim(1, FName("Turned"), 1.f, 0.f, 1, 0));
  // Alpha 1 from B2 replaces the base outright on bones 2 and 3, while bones 0 and 1 keep Walk's
  // unturned pose.
  ASSERT_TRUE(Inst->SetBlendParams(1, 1.f, 0.f, 0.f, FName("B2"), 0));
  GTicks = 300;
  Pose();
  for (INT b = 0; b < 2; b++)
    EXPECT_NEAR(Inst->LocalRotations(b).Z, 0.f, 1e-5f) << b;
  for (INT b = 2; b < 4; b++)
    EXPECT_NEAR(Inst->LocalRotations(b).Z, TestTurnZ(90.f).Z, 1e-5f) << b;
}

TEST_F(SkeletalMeshInstanceTest, ABlendInTimeFadesTheChannelByItsFrame) {
  SetUpCharacter();
  AddTestSequence(Anim, "Turned", 10, 90.f);
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  ASSERT_TRUE(Inst->PlayAnim(1, FName("Turned"), 1.f, 0.f, 1, 0));
  ASSERT_TRUE(Inst->SetBlendParams(1, 0.5f, 0.25f, 0.f, NAME_None, 0));
  // The fade follows the channel's frame, not elapsed seconds, so setting the frame is enough: 0.1
  // of a blend-in of 0.25 gives the factor 0.4, applied on top of the alpha 0.5.
  Inst->Channels(1).AnimFrame = 0.1f;
  GTicks = 400;
  Pose();
  // Weight 0.4 x 0.5 of a 90 degree turn: 18 degrees.
  EXPECT_NEAR(Inst->LocalRotations(0).Z, TestTurnZ(18.f).Z, 1e-4f);
}

TEST_F(SkeletalMeshInstanceTest, AMeshItsOwnerAnimatesCopiesTheOwnersFramesByName) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  USkeletalMesh* Cloak = MakeTestChainMesh(0);
  // The order differs from the owner's skeleton and Hood isn't in it, so copying by index would
  // give wrong frames. B3 and B1 take the owner's frames 3 and 1, and Hood gets the unit frame.
  for (const char* Name : {"B3", "Hood", "B1"}) {
    FMeshBone& Bone = *::new (Cloak->RefSkeleton) FMeshBone();
    Bone.Name = FName(Name);
    Bone.BonePos.Orientation = FQuat(0.f, 0.f, 0.f, 1.f);
  }
  ATestAnimPawn* Wearer = (ATestAnimPawn*)Make(ATestAnimPawn::StaticClass());
  Wearer->Owner = Pawn;
  Wearer->Mesh = Cloak;
  Wearer->DrawScale = 1.f;
  Wearer->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Wearer->ActorFlags2 |= AActor::bAnimateByOwner;
  USkeletalMeshInstance* Copy = Cast<USkeletalMeshInstance>(Cloak->MeshGetInstance(Wearer));
  GTicks = 500;
  INT LOD = 0;
  // Inst isn't posed by the test itself; the copy's GetFrame has to bring the owner's pose up to
  // date first, or there would be no owner frames to compare with below.
  Copy->GetFrame(Wearer, nullptr, nullptr, 0, LOD, 0);
  ASSERT_EQ(Copy->SpaceBases.Num(), 3);
  EXPECT_EQ(Copy->SpaceBases(0).Origin, Inst->SpaceBases(3).Origin);
  EXPECT_EQ(Copy->SpaceBases(1).Origin, GMath.UnitCoords.Origin);
  EXPECT_EQ(Copy->SpaceBases(2).Origin, Inst->SpaceBases(1).Origin);
}

TEST_F(SkeletalMeshInstanceTest, TheRootOnlyEvaluationLeavesSpaceBases) {
  SetUpCharacter();
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  GTicks = 600;
  Pose();
  Inst->SpaceBases(2).Origin = FVector(7.f, 7.f, 7.f);
  // A new tick, so that the marker's survival is owed to the root-only request and not to the
  // once-a-tick rule.
  GTicks = 601;
  INT LOD = 0;
  Inst->GetFrame(Pawn, nullptr, nullptr, 0, LOD, 3);
  EXPECT_EQ(Inst->SpaceBases(2).Origin, FVector(7.f, 7.f, 7.f));
  EXPECT_FALSE(Inst->bRootDirty);
}

// ---- Bones ------------------------------------------------------------------

TEST_F(SkeletalMeshInstanceTest, ControllerListsAndScalerSlotsKeepTheirLimits) {
  SetUpCharacter();
  // No bone name means the root for a rotation, which lands on bone 0, but a location without a
  // name is refused.
  EXPECT_TRUE(Inst->SetBoneRotation(NAME_None, FRotator(0, 100, 0), 0, 1.f));
  EXPECT_EQ(Inst->BoneDirectors(0).Bone, 0);
  EXPECT_FALSE(Inst->SetBoneLocation(NAME_None, FVector(1.f, 0.f, 0.f), 1.f));
  EXPECT_TRUE(Inst->SetBoneLocation(FName("B1"), FVector(1.f, 0.f, 0.f), 1.f));
  while (Inst->BoneDirectors.Num() < 256)
    Inst->BoneDirectors.AddZeroed();
  EXPECT_FALSE(Inst->SetBoneRotation(FName("B1"), FRotator(0, 1, 0), 0, 1.f));  // even an update

  EXPECT_TRUE(Inst->SetBoneDirection(FName("B2"), FRotator(0, 100, 0), FVector(0.f, 0.f, 0.f), 1.f, 0));
  ASSERT_EQ(Inst->DirectionDirectors.Num(), 1);
  EXPECT_EQ(Inst->DirectionDirectors(0).OffsetAlpha, 0.f);
  // With neither a turn nor an offset left, the entry is removed rather than kept as one that does
  // nothing.
  EXPECT_TRUE(Inst->SetBoneDirection(FName("B2"), FRotator(0, 0, 0), FVector(0.f, 0.f, 0.f), 1.f, 0));
  EXPECT_EQ(Inst->DirectionDirectors.Num(), 0);

  // Using slot 3 grows the list to four. A unit scale leaves even slot 3 unused, and unused slots
  // hold -1 because 0 is a real bone, the root.
  EXPECT_TRUE(Inst->SetBoneScale(3, FVector(1.f, 1.f, 1.f), FName("B1")));
  ASSERT_EQ(Inst->BoneScalers.Num(), 4);
  for (INT s = 0; s < 4; s++)
    EXPECT_EQ(Inst->BoneScalers(s).Bone, -1) << s;
  EXPECT_FALSE(Inst->SetBoneScale(257, FVector(2.f, 2.f, 2.f), FName("B1")));
}

TEST_F(SkeletalMeshInstanceTest, BonesAreFoundByTagAndPlacedInTheWorld) {
  SetUpCharacter(30);
  ::new (Mesh->LODModels) FStaticLODModel();  // joints need a level-of-detail model
  Mesh->TagNames.AddItem(FName("Grip"));
  Mesh->TagBoneNames.AddItem(FName("B5"));
  Mesh->TagCoords.AddItem(GMath.UnitCoords);
  EXPECT_EQ(Inst->MatchRefBone(FName("Grip")), 5);
  EXPECT_EQ(Inst->MatchRefBone(FName("B7")), 7);
  EXPECT_EQ(Inst->MatchRefBone(FName("Nothing")), -1);
  Pawn->Location = FVector(100.f, 0.f, 0.f);
  GTicks = 700;
  const FCoords B = Inst->GetBoneCoords(2);
  EXPECT_NEAR(B.Origin.X, 100.f, 1e-4f);
  EXPECT_NEAR(B.Origin.Z, 20.f, 1e-4f);
  // A bone index out of range gives the unit frame at the origin, without the pawn's location
  // added.
  EXPECT_EQ(Inst->GetBoneCoords(99).Origin, GMath.UnitCoords.Origin);
  EXPECT_NEAR(Inst->GetTagCoords(FName("Grip")).Origin.Z, 50.f, 1e-4f);
  TArray<FVector> Joints;
  // Of 30 bones 29 have a parent, and each of those makes a joint. Joints receives two vectors for
  // each, hence 58.
  EXPECT_EQ(Inst->GetMeshJointsAndNormals(Pawn, &Joints, 0), 29);
  EXPECT_EQ(Joints.Num(), 58);
  Mesh->LODModels.Empty();
}

TEST_F(SkeletalMeshInstanceTest, AScaledBoneScalesItsSubtreeAndAnOffsetMovesIt) {
  SetUpCharacter();
  // B1 stays at 10 itself, but the bones below it get twice the spacing: B2 at 10 + 20 = 30 and B3
  // at 30 + 20 = 50. B3's offset of 5 lies inside the scaled subtree too, so it moves the bone by
  // 10.
  ASSERT_TRUE(Inst->SetBoneScale(0, FVector(2.f, 2.f, 2.f), FName("B1")));
  ASSERT_TRUE(Inst->SetBoneLocation(FName("B3"), FVector(0.f, 5.f, 0.f), 1.f));
  GTicks = 800;
  Pose();
  EXPECT_NEAR(Inst->SpaceBases(2).Origin.Z, 30.f, 1e-4f);
  EXPECT_NEAR(Inst->SpaceBases(3).Origin.Z, 50.f, 1e-4f);
  EXPECT_NEAR(std::fabs(Inst->SpaceBases(3).Origin.Y), 10.f, 1e-4f);
}

// ---- Pose against a plain evaluation ---------------------------------------

// A sequence of Frames frames at 10 a second with a key a frame for every
// bone, each swinging about an axis of its own and bobbing along its length.
FMeshAnimSeq& AddSwingSequence(UMeshAnimation* Set, const char* Name, INT Frames, INT Phase) {
  MotionChunk& C = *::new (Set->MotionChunks) MotionChunk();
  // The track lasts one unit longer than its last key, which sits at Frames - 1. That last span is
  // where a loop blends from the final key back to the first.
  C.TrackTime = (FLOAT)Frames;
  for (INT b = 0; b < Set->RefBones.Num(); b++) {
    AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
    for (INT k = 0; k < Frames; k++) {
      // The swing reaches 0.6 radians either way and has a period of Frames keys, so the rotation
      // carries on smoothly where the loop closes. The bone and phase terms keep neighbouring
      // bones and channels out of step.
      const FLOAT Angle = 0.6f * std::sin(6.2831853f * k / Frames + 0.7f * b + Phase);
      const FLOAT S = std::sin(Angle * 0.5f), Co = std::cos(Angle * 0.5f);
      // Phase shifts the axis, so the three channels turn the same bone about different axes. Such
      // turns don't commute, and a blend in the wrong order would show.
      const INT Axis = (b + Phase) % 3;
      T.RotKeys.AddItem(FQuat(Axis == 0 ? S : 0.f, Axis == 1 ? S : 0.f, Axis == 2 ? S : 0.f, Co));
      // The root stays at height 0 and other bones bob between 9 and 11 above their parent. The X
      // shift of half a unit per phase makes position blending visible as well.
      T.PosKeys.AddItem(FVector(0.5f * Phase, 0.f, b ? 10.f + std::sin(0.9f * k + b) : 0.f));
      T.KeyTimes.AddItem((FLOAT)k);
    }
  }
  FMeshAnimSeq& S = *::new (Set->Sequences) FMeshAnimSeq();
  S.SeqName = FName(Name);
  S.FrameCount = Frames;
  S.Rate = 10.f;
  return S;
}

// Three swinging channels at these weights: a base, an upper body from bone
// 4 and a whole-body channel.
const FLOAT SwingAlphas[3] = {1.f, 0.5f, 0.3f};

void PlaySwings(UMeshAnimation* Anim, USkeletalMeshInstance* Inst) {
  const char* Names[3] = {"SwingA", "SwingB", "SwingC"};
  for (INT c = 0; c < 3; c++) {
    // Lengths of 16, 19 and 22 frames give the channels different speeds, so each step samples
    // them at unrelated places between keys.
    AddSwingSequence(Anim, Names[c], 16 + 3 * c, c);
    // A failure returns from this helper only, and the calling test carries on.
    ASSERT_TRUE(Inst->PlayAnim(c, FName(Names[c]), 1.f, 0.f, 1, 0));
  }
  Inst->SetBlendParams(1, SwingAlphas[1], 0.f, 0.f, FName("B4"), 0);
  Inst->SetBlendParams(2, SwingAlphas[2], 0.f, 0.f, NAME_None, 0);
}

// The pose of three channels (a base, an upper body from bone 4 at 0.5 and
// a whole-body channel at 0.3) over several updates agrees with a plain
// evaluation: each track's keys interpolated (FastSlerpNormQuat), channels
// blended by the normalised slerp and a position lerp in channel order, the
// frames composed parent first.
TEST_F(SkeletalMeshInstanceTest, ABlendedPoseAgreesWithAPlainEvaluationToFloatAccuracy) {
  constexpr INT NumBones = 13;  // not a multiple of four: blends go four at a time
  SetUpCharacter(NumBones);
  const FLOAT* const Alphas = SwingAlphas;
  // The first bone each channel touches. A plain start index is enough because the skeleton is one
  // chain, where the bones from 4 up are exactly B4 and its descendants.
  const INT Starts[3] = {0, 4, 0};
  PlaySwings(Anim, Inst);
  for (INT Step = 0; Step < 6; Step++) {
    SCOPED_TRACE(Step);
    GTicks = 1000 + Step;
    Inst->UpdateAnimation(0.37f);
    Pose();
    std::vector<FQuat> Rot(NumBones);
    std::vector<FVector> Pos(NumBones);
    for (INT c = 0; c < 3; c++) {
      const MeshAnimChannel& Ch = Inst->Channels(c);
      const MotionChunk& Chunk = *Anim->GetMovement(Ch.AnimSequence);
      // Turns the frame fraction into key time. After the first 0.37 seconds the 16-frame base is
      // at about 0.231, which is time 3.7: between keys 3 and 4, with A about 0.7.
      const FLOAT Time = Chunk.TrackTime * Clamp(Ch.AnimFrame, 0.f, 1.f);
      for (INT b = Starts[c]; b < NumBones; b++) {
        const AnalogTrack& T = Chunk.AnimTracks(b);
        const INT N = T.KeyTimes.Num();
        // Stays on the last key when no later key lies ahead of Time, which is the span that wraps
        // round.
        INT Key = N - 1;
        for (INT k = 1; k < N; k++)
          if (Time < T.KeyTimes(k)) {
            Key = k - 1;
            break;
          }
        // Past the last key the partner is key 0, and the span ends at TrackTime: for the base it
        // runs from 15 to 16.
        const INT Next = Key + 1 < N ? Key + 1 : 0;
        const FLOAT Span = (Key + 1 < N ? T.KeyTimes(Next) : Chunk.TrackTime) - T.KeyTimes(Key);
        const FLOAT A = (Time - T.KeyTimes(Key)) / Span;
        FQuat Q = T.RotKeys(Key);
        if (A != 0.f)
          FastSlerpNormQuat(&T.RotKeys(Key), &T.RotKeys(Next), A, &Q);
        const FVector P = T.PosKeys(Key) + (T.PosKeys(Next) - T.PosKeys(Key)) * A;
        if (c == 0) {
          Rot[b] = Q;
          Pos[b] = P;
          continue;
        }
        // A quaternion and its negative are the same turn, so the sign is matched first; otherwise
        // the slerp could go the long way round.
        AlignFQuatWith(Q, Rot[b]);
        FQuat Blended;
        SlerpQuat(Blended, Rot[b], Q, Alphas[c]);
        Blended.Normalize();
        Rot[b] = Blended;
        // Each channel blends onto the result of those before it, so the order sets the final
        // weights. On bone 5 the alphas 0.5 and 0.3 leave the base 0.5 x 0.7 = 0.35, the second
        // channel 0.35 and the third 0.3.
        Pos[b] = Pos[b] + (P - Pos[b]) * Alphas[c];
      }
    }
    std::vector<FCoords> Frames(NumBones);
    for (INT b = 0; b < NumBones; b++) {
      // A parent's index is below its child's, so the parent's frame is already in mesh space when
      // the child is composed onto it. The root has no parent to apply.
      FCoordsFromQuaternion_SetOrigin(Frames[b], Rot[b], Pos[b]);
      if (b)
        Frames[b] = Frames[b].ApplyPivot(Frames[Mesh->RefSkeleton(b).ParentIndex]);
    }
    for (INT b = 0; b < NumBones; b++) {
      const FCoords& Got = Inst->SpaceBases(b);
      const FVector GotV[4] = {Got.Origin, Got.XAxis, Got.YAxis, Got.ZAxis};
      const FVector WantV[4] = {Frames[b].Origin, Frames[b].XAxis, Frames[b].YAxis, Frames[b].ZAxis};
      for (INT v = 0; v < 4; v++) {
        const FLOAT Tolerance = v ? 2e-5f : 1e-3f;  // axes are unit; origins reach 120
        EXPECT_NEAR(GotV[v].X, WantV[v].X, Tolerance) << b << " " << v;
        EXPECT_NEAR(GotV[v].Y, WantV[v].Y, Tolerance) << b << " " << v;
        EXPECT_NEAR(GotV[v].Z, WantV[v].Z, Tolerance) << b << " " << v;
      }
    }
  }
}

// The mesh-space frames are the local poses' frames composed parent first,
// bit for bit as FCoordsFromQuaternion_SetOrigin and ApplyPivot make them, on
// a branching skeleton posed by a base, an upper-body channel and a partial
// whole-body channel.
TEST_F(SkeletalMeshInstanceTest, TheFramesAreTheLocalPosesComposedBitForBit) {
  constexpr INT NumBones = 23;
  SetUpCharacter(NumBones);
  // Bones 5, 9, 13, 17 and 21 get parents 1, 3, 4, 5 and 7, still lower than themselves, so
  // parent-first order holds. B4's descendants are now bones 13 to 16, no longer everything above
  // it.
  for (INT b = 5; b < NumBones; b += 4)
    Mesh->RefSkeleton(b).ParentIndex = b / 3;  // branches off the chain
  PlaySwings(Anim, Inst);
  for (INT Step = 0; Step < 8; Step++) {
    SCOPED_TRACE(Step);
    GTicks = 2000 + Step;
    Inst->UpdateAnimation(0.29f);
    Pose();
    std::vector<FCoords> Frames(NumBones);
    for (INT b = 0; b < NumBones; b++) {
      // Starts from the instance's own local poses, so only the composition is under test and
      // blending error can't enter. That is what allows an exact comparison.
      FCoordsFromQuaternion_SetOrigin(Frames[b], Inst->LocalRotations(b), Inst->LocalPositions(b));
      if (b)
        Frames[b] = Frames[b].ApplyPivot(Frames[Mesh->RefSkeleton(b).ParentIndex]);
      // Compares bytes, so even 0 against -0 counts as a difference. The operations and their
      // order therefore have to match, not just the values to some tolerance.
      EXPECT_EQ(std::memcmp(&Inst->SpaceBases(b), &Frames[b], sizeof(FCoords)), 0) << "bone " << b;
    }
  }
}

// ---- Steady state -----------------------------------------------------------

TEST_F(SkeletalMeshInstanceTest, ASixtyBoneCharacterUpdatesAndPosesWithoutAllocating) {
  SetUpCharacter(60);
  AddTestSequence(Anim, "Turned", 10, 90.f);
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Walk"), 1.f, 0.f, 1, 0));
  ASSERT_TRUE(Inst->PlayAnim(1, FName("Turned"), 1.f, 0.f, 1, 0));
  ASSERT_TRUE(Inst->PlayAnim(2, FName("Walk"), 1.f, 0.f, 1, 0));
  Inst->SetBlendParams(1, 0.5f, 0.f, 0.f, FName("B10"), 0);
  Inst->SetBlendParams(2, 0.3f, 0.f, 0.f, FName("B30"), 1);
  GTicks = 900;
  // One update and pose before counting starts, so that arrays sized on first use are already at
  // their full length.
  Inst->UpdateAnimation(0.03f);
  Pose();
  FCountingMalloc Counting(GMalloc);
  FMalloc* Saved = GMalloc;
  // From here allocations through GMalloc are counted. Only the loop may run under it, and
  // Counting is a local, so the saved allocator has to be back before the test ends.
  GMalloc = &Counting;
  for (INT i = 0; i < 20; i++) {
    // Without a new tick Pose would return the frames it has, and the loop would measure no
    // evaluation at all.
    GTicks++;
    Inst->UpdateAnimation(0.03f);
    Pose();
  }
  // Restored before the check, so that nothing the test framework allocates is added to the count.
  GMalloc = Saved;
  EXPECT_EQ(Counting.Mallocs + Counting.Reallocs, 0);
}

}  // namespace
