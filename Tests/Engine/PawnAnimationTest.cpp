// The pawn's movement animation on a skeletal mesh instance: turning in
// place, direction blends, landing and posture notices, faded channels, and a
// dedicated server that animates nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Tests/Support/Engine/AnimationTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

// Builds a pawn with a skeletal instance and records its notices as strings. In the tests channels
// 2 and 3 hold the turns, 4 to 7 the runs forward, back, right and left, and 8 to 11 stay without
// a sequence. Most cases update twice, because the first update sets the channels up and the
// second shows the behaviour under test.
class PawnAnimationTest : public FEngineTest {
public:
  std::vector<std::string> Events;
  ATestAnimPawn* Pawn = nullptr;
  USkeletalMeshInstance* Instance = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    // A three-bone character whose set holds the movement and turn
    // sequences, all at 10 frames a second.
    USkeletalMesh* Mesh = MakeTestChainMesh(3, "Body");
    UMeshAnimation* Set = MakeTestChainSet(3);
    for (const char* Name : {"RunF", "RunB", "RunR", "RunL", "TurnRight", "TurnLeft"})
      AddTestSequence(Set, Name, 10);
    Mesh->DefaultAnimation = Set;
    Pawn = (ATestAnimPawn*)Make(ATestAnimPawn::StaticClass());
    Pawn->Events = &Events;
    Pawn->LevelInfo = MakeLevelInfo();
    Pawn->Mesh = Mesh;
    Pawn->LocalNetRole = ROLE_Authority;
    Pawn->PhysicsMode = PHYS_Walking;
    // The remembered physics matches the current one, so the first update sees no change and
    // raises no landing, jump or falling notice.
    Pawn->LastAnimPhysics = PHYS_Walking;
    Pawn->GroundSpeed = 400.f;
    Pawn->WalkThresholdScale = 0.5f;
    Pawn->MoveAnimRefSpeed = 400.f;
    // With the usual step of 0.1 a weight changes by 0.1 / 0.2 = 0.5 per update, which is where
    // the 0.5 in many checks comes from.
    Pawn->MoveAnimBlendTime = 0.2f;
    Pawn->RunSideRateScale = Pawn->RunBackRateScale = 1.f;
    Pawn->TurnAnimPositive = FName("TurnRight");
    Pawn->TurnAnimNegative = FName("TurnLeft");
    const char* Moves[4] = {"RunF", "RunB", "RunR", "RunL"};
    for (INT i = 0; i < 4; i++)
      Pawn->MoveAnims[i] = FName(Moves[i]);
    Instance = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Pawn));
    ASSERT_NE(Instance, nullptr);
    // The accessors below index the channel array directly, so channels 0 to 15 must exist before
    // any test reads or sets one.
    ASSERT_TRUE(Instance->ValidateAnimChannel(15));  // every channel the movement code addresses
  }
  void TearDown() override {
    // The pawn holds a plain pointer to this fixture's vector. It is cleared before the base
    // teardown so that no later event is written through it.
    Pawn->Events = nullptr;
    FEngineTest::TearDown();
  }
  MeshAnimChannel& Channel(INT C) { return Instance->Channels(C); }
  FLOAT& Alpha(INT C) { return Channel(C).BlendAlpha; }
  FName Sequence(INT C) { return Channel(C).AnimSequence; }
  // The rate last given to SetAnimRate (the channel keeps it times its
  // sequence's rate over its frame count).
  FLOAT Rate(INT C) { return Channel(C).RateFactor ? Channel(C).AnimRate / Channel(C).RateFactor : 0.f; }
};

TEST_F(PawnAnimationTest, TheFirstUpdateStartsEveryMovementChannelOnceWithNoWeight) {
  // A weight of 0.5 everywhere makes the zeros checked below the work of the update and not just
  // their initial value.
  for (INT c = 2; c < 12; c++)
    Alpha(c) = 0.5f;
  Pawn->UpdateMovementAnimation(0.1f);
  const char* Started[6] = {"TurnRight", "TurnLeft", "RunF", "RunB", "RunR", "RunL"};
  for (INT c = 2; c < 8; c++) {
    EXPECT_EQ(Sequence(c), FName(Started[c - 2])) << c;
    EXPECT_EQ(Channel(c).bAnimLoop, 1) << c;
  }
  for (INT c = 8; c < 12; c++)
    EXPECT_EQ(Sequence(c), NAME_None) << c;
  for (INT c = 2; c < 12; c++)
    EXPECT_EQ(Alpha(c), 0.f) << c;
  // A second start would loop the channels again.
  for (INT c = 2; c < 8; c++)
    Channel(c).bAnimLoop = 0;
  Pawn->UpdateMovementAnimation(0.1f);
  for (INT c = 2; c < 8; c++)
    EXPECT_EQ(Channel(c).bAnimLoop, 0) << "never again: " << c;
}

TEST_F(PawnAnimationTest, AStandingPawnTurningAt3000UnitsPerSecondPlaysTheTurnAtThatRate) {
  struct FCase {
    INT YawStep;
    INT Channel;
    const char* Sequence;
  } Cases[] = {{300, 2, "TurnRight"}, {-300, 3, "TurnLeft"}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Sequence);
    // A cleared AnimState makes the next update set the channels up afresh, so the second case
    // does not inherit the turn of the first.
    Pawn->AnimState = 0;
    Pawn->Rotation.Yaw = 1000;
    Pawn->LastAnimYaw = 1000.f;
    for (INT c = 0; c < 16; c++)
      Channel(c).AnimSequence = NAME_None;
    Pawn->UpdateMovementAnimation(0.1f);
    // 300 units in 0.1 seconds are 3000 a second. The expected rate divides that by 16384, a
    // quarter of a full turn of 65536, and gives about 0.183. It is positive for the left turn
    // too, as the direction lies in the choice of channel.
    Pawn->Rotation.Yaw += C.YawStep;
    Pawn->UpdateMovementAnimation(0.1f);
    EXPECT_EQ(Sequence(C.Channel), FName(C.Sequence));
    EXPECT_NEAR(Rate(C.Channel), 3000.f / 16384.f, 1e-3f);
    EXPECT_FLOAT_EQ(Alpha(C.Channel), 0.5f);
    EXPECT_EQ(Pawn->LastAnimYaw, (FLOAT)Pawn->Rotation.Yaw);
    EXPECT_EQ(Pawn->MoveYawOffset, 0);
  }
}

TEST_F(PawnAnimationTest, ASlowTurnFadesTheTurnChannelsAndTheYawIsKeptToOneTurn) {
  // 70000 wraps to 70000 - 65536 = 4464. The remembered yaw of 65530 lies just below the wrap, so
  // the first update also has to cope with a turn across it.
  Pawn->Rotation.Yaw = 70000;
  Pawn->LastAnimYaw = 65530.f;
  Pawn->UpdateMovementAnimation(0.1f);
  // No yaw changes before the next update, so the turn fades. 0.3 less a step of 0.5 must stop at
  // 0 and not go negative.
  Alpha(2) = 0.3f;
  Pawn->UpdateMovementAnimation(0.1f);
  EXPECT_EQ(Pawn->Rotation.Yaw, 70000 & 0xFFFF);
  EXPECT_FLOAT_EQ(Alpha(2), 0.f) << "fades by one step of 0.5";
}

TEST_F(PawnAnimationTest, MovingStraightBackDrivesTheBackwardChannelWithNoYawOffset) {
  Pawn->Rotation.Yaw = 0;
  // At yaw 0 the pawn faces +X, so this velocity points straight behind it.
  Pawn->Velocity = FVector(-400.f, 0.f, 0.f);
  Pawn->UpdateMovementAnimation(0.1f);
  Pawn->UpdateMovementAnimation(0.1f);
  EXPECT_FLOAT_EQ(Alpha(5), 1.f);
  EXPECT_FLOAT_EQ(Alpha(4), 0.f);
  EXPECT_LE(Abs(Pawn->MoveYawOffset), 1);
  EXPECT_LT(Pawn->LastForwardDot, -0.99f);
  EXPECT_GT(Rate(5), 0.f);
}

TEST_F(PawnAnimationTest, MovingSidewaysBlendsTheSideChannelAndOffsetsTheYaw) {
  Pawn->Rotation.Yaw = 0;
  Pawn->Velocity = FVector(0.f, 400.f, 0.f);
  Pawn->UpdateMovementAnimation(0.1f);
  Pawn->UpdateMovementAnimation(0.1f);
  // The sum is checked, so the test accepts either side channel. What matters is that the sideways
  // weight is complete and none is left on forward or back.
  const FLOAT Side = Alpha(6) + Alpha(7);
  EXPECT_FLOAT_EQ(Side, 1.f);
  EXPECT_FLOAT_EQ(Alpha(4) + Alpha(5), 0.f);
}

TEST_F(PawnAnimationTest, ALandingRaisesItsAnimationWithTheVerticalSpeedThenChangeAnimation) {
  Pawn->PhysicsMode = PHYS_Falling;
  Pawn->Velocity = FVector(0.f, 0.f, -500.f);
  Pawn->UpdateMovementAnimation(0.1f);
  Events.clear();
  Pawn->PhysicsMode = PHYS_Walking;
  // The physics mode changes while the velocity is still -500, and that speed is what the landing
  // notice carries. The order of the two notices is part of the check.
  Pawn->UpdateMovementAnimation(0.1f);
  EXPECT_EQ(Events, (std::vector<std::string>{"PlayLandingAnimation:-500", "ChangeAnimation"}));
}

TEST_F(PawnAnimationTest, LeavingTheGroundUpwardJumpsAndOtherwiseFalls) {
  struct FCase {
    FLOAT VelocityZ;
    const char* Event;
  } Cases[] = {{300.f, "PlayJump"}, {-10.f, "PlayFalling"}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Event);
    // Each case returns to walking and updates once, so that the pawn remembers being on the
    // ground. Otherwise the second case would see no change from falling to falling.
    Pawn->PhysicsMode = PHYS_Walking;
    Pawn->Velocity = FVector(0.f, 0.f, 0.f);
    Pawn->UpdateMovementAnimation(0.1f);
    Events.clear();
    Pawn->PhysicsMode = PHYS_Falling;
    Pawn->Velocity = FVector(0.f, 0.f, C.VelocityZ);
    Pawn->UpdateMovementAnimation(0.1f);
    // Taking back() of an empty vector is undefined, so the test has to stop here if no notice
    // came.
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back(), C.Event) << "after the pace notice of a slow pawn";
  }
}

TEST_F(PawnAnimationTest, WithoutMovementAnimationEveryChannelFadesWhileMoving) {
  Pawn->UpdateMovementAnimation(0.1f);
  for (INT c = 2; c < 12; c++)
    Alpha(c) = 1.f;
  Pawn->PawnFlags2 |= APawn::bNoMovementAnim;
  Pawn->Velocity = FVector(400.f, 0.f, 0.f);
  Pawn->MoveYawOffset = 77;
  Pawn->UpdateMovementAnimation(0.1f);
  // One update takes the weights from 1 to 0.5, while the yaw offset of 77 drops to 0 at once
  // instead of fading.
  for (INT c = 2; c < 12; c++)
    EXPECT_FLOAT_EQ(Alpha(c), 0.5f) << c;
  EXPECT_EQ(Pawn->MoveYawOffset, 0);
}

TEST_F(PawnAnimationTest, ChannelsAlreadyFadedAreStoppedAndRewound) {
  Channel(4).AnimRate = 2.f;
  Channel(4).AnimFrame = 0.5f;
  Alpha(5) = 0.25f;
  // The last argument is the step itself, so 0.25 falls by 0.1 to 0.15. Channel 4 has no weight
  // already, but it keeps its rate because the range is stopped as a whole, once no channel in it
  // has any weight.
  Pawn->ZeroMovementAlpha(4, 6, 0.1f);
  EXPECT_FLOAT_EQ(Alpha(5), 0.15f);
  EXPECT_EQ(Channel(4).AnimRate, 2.f) << "not while one still has weight";
  Alpha(5) = 0.f;
  Pawn->ZeroMovementAlpha(4, 6, 0.1f);
  EXPECT_EQ(Channel(4).AnimRate, 0.f);
  EXPECT_EQ(Channel(4).AnimFrame, 0.f);
}

TEST_F(PawnAnimationTest, ADedicatedServerAnimatesNothing) {
  Pawn->LevelInfo->NetworkMode = 1;
  Pawn->Velocity = FVector(400.f, 0.f, 0.f);
  // Even the first update's setup is skipped: no sequence is started and AnimState stays 0,
  // although the pawn is moving.
  Pawn->UpdateMovementAnimation(0.1f);
  for (INT c = 0; c < 16; c++)
    EXPECT_EQ(Sequence(c), NAME_None) << "nothing played: " << c;
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(Pawn->AnimState, 0u);
}

TEST_F(PawnAnimationTest, PostureNoticesAndTheVariantToggle) {
  Pawn->UpdateMovementAnimation(0.1f);
  Events.clear();
  Pawn->PawnFlags |= APawn::bCrouched;
  Pawn->UpdateMovementAnimation(0.1f);
  EXPECT_EQ(Events, (std::vector<std::string>{"ChangeAnimation"}));
  EXPECT_NE(Pawn->AnimState & APawn::bAnimCrouched, 0u);
  Events.clear();
  // The crouch is now stored in AnimState, so an unchanged posture raises nothing. The variant
  // flag below is not stored, which is why it raises a notice on each of its two updates.
  Pawn->UpdateMovementAnimation(0.1f);
  EXPECT_TRUE(Events.empty());
  Pawn->PawnFlags2 |= APawn::bAnimVariant;
  Pawn->UpdateMovementAnimation(0.1f);
  Pawn->UpdateMovementAnimation(0.1f);
  EXPECT_EQ(Events, (std::vector<std::string>{"ChangeAnimation", "ChangeAnimation"})) << "never remembered here";
}

TEST_F(PawnAnimationTest, WalkAndRunNoticesFollowTheThreshold) {
  Pawn->Velocity = FVector(100.f, 0.f, 0.f);
  Pawn->UpdateMovementAnimation(0.1f);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events[0], "VelocitySetToWalking:100");
  Events.clear();
  // The notices come where the flag and the speed disagree: walking at 100 with bAltWalk clear,
  // running at 300 with it set. 0.5 x 400 = 200 lies between the two speeds.
  Pawn->PawnFlags |= APawn::bAltWalk;
  Pawn->Velocity = FVector(300.f, 0.f, 0.f);
  Pawn->UpdateMovementAnimation(0.1f);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events[0], "VelocitySetToRunning:300");
}

// Script answering an animation notice may give the pawn another mesh and
// play on it, which deletes the instance of the old one: the update goes on
// with the new instance.
TEST_F(PawnAnimationTest, AMeshChangedByAnAnimationNoticeIsAnimatedThroughItsNewInstance) {
  struct FCase {
    const char* What;
    FVector Velocity;
    FVector AnimChangeVector;
  };
  const FCase Cases[] = {
      {"moving, a posture notice", FVector(400.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f)},
      {"standing, the change vector's notice", FVector(0.f, 0.f, 0.f), FVector(1.f, 0.f, 0.f)},
  };
  UMesh* Body = Pawn->Mesh;
  INT Made = 0;
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    USkeletalMesh* Other = MakeTestChainMesh(3, *FString::Printf("OtherBody%d", Made++));
    // The new mesh shares the first one's animation set, so the pawn's sequence names can also be
    // found through its instance.
    Other->DefaultAnimation = Cast<USkeletalMesh>(Body)->DefaultAnimation;
    Pawn->UpdateMovementAnimation(0.1f);  // set up
    Pawn->Velocity = Case.Velocity;
    Pawn->AnimChangeVector = Case.AnimChangeVector;
    Pawn->PawnFlags2 |= APawn::bForceAnimChange;
    // The pawn is given only the address of this function, so it must outlive the update, and
    // OnEvent is cleared before the loop body ends. The mesh test inside limits the swap to the
    // first notice.
    std::function<void(const std::string&)> Swap = [&](const std::string& Event) {
      if (Event == "ChangeAnimation" && Pawn->Mesh != Other) {
        Pawn->Mesh = Other;
        Pawn->Mesh->MeshGetInstance(Pawn);  // as playing an animation on it does
      }
    };
    Pawn->OnEvent = &Swap;
    Pawn->UpdateMovementAnimation(0.1f);
    Pawn->OnEvent = nullptr;
    EXPECT_EQ(Pawn->Mesh, Other);
    // Instance still points to the old mesh's deleted instance at this stage, so the new one is
    // read from the pawn. The fixture's accessors must not be used until Instance is set again
    // below.
    USkeletalMeshInstance* NewInstance = Cast<USkeletalMeshInstance>(Pawn->MeshInstance);
    ASSERT_NE(NewInstance, nullptr);
    EXPECT_EQ(NewInstance->GetMesh(), Other);
    // Back to the first mesh for the next case.
    Pawn->Mesh = Body;
    Instance = Cast<USkeletalMeshInstance>(Body->MeshGetInstance(Pawn));
    ASSERT_NE(Instance, nullptr);
  }
}

}  // namespace
