// The animated pawn: its registration and natives, the four-way direction,
// the body twist, look and aim driving the bones of a recording instance,
// the look operations and the floor colour taken at spawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Core/CoreInit.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/AnimPawnTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"

// Declared outside the unnamed namespace, as inside it the name would have internal linkage and
// would not refer to the engine's table.
extern FNativeEntry GEngineAAnimPawnNatives[];

namespace {

// Base of the lip sync and HUD fixtures too. The pawn does the work, the recording instance keeps
// the bone controllers and channels it sets, and Events keeps the script events it raises.
class AnimPawnTest : public FEngineTest {
public:
  std::vector<std::string> Events;
  ATestLookPawn* Pawn = nullptr;
  UTestBoneMeshInstance* Instance = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Instance = (UTestBoneMeshInstance*)Make(UTestBoneMeshInstance::StaticClass());
    USkeletalMesh* Mesh = MakeTestChainMesh(1, "Character");
    Pawn = (ATestLookPawn*)Make(ATestLookPawn::StaticClass());
    Pawn->Events = &Events;
    Pawn->LevelInfo = MakeLevelInfo();
    Pawn->Mesh = Mesh;
    // The mesh keeps the pawn's instance, which stands for its bones.
    Instance->SetMesh(Mesh);
    // Instance and pawn must point at each other: the instance needs its actor, and the pawn
    // reaches its bones through MeshInstance.
    Instance->SetActor(Pawn);
    Pawn->MeshInstance = Instance;
    Pawn->PhysicsMode = PHYS_Walking;
    // Eyes 60 above the feet, the head between them; every bone unturned.
    Instance->AddBone("Root", FVector(0, 0, 0));
    // Bones are numbered in the order they are added. The head is therefore bone 1, and a later
    // test replaces BoneFrames[1] to turn it.
    Instance->AddBone("Head", FVector(0, 0, 60));
    Instance->AddBone("LeftEye", FVector(0, -2, 60));
    Instance->AddBone("RightEye", FVector(0, 2, 60));
    Instance->AddBone("Spine1", FVector(0, 0, 30));
    Instance->AddBone("Spine2", FVector(0, 0, 40));
    Pawn->RootBone = FName("Root");
    Pawn->HeadBone = FName("Head");
    Pawn->LeftEyeBone = FName("LeftEye");
    Pawn->RightEyeBone = FName("RightEye");
    Pawn->SpineBone1 = FName("Spine1");
    Pawn->SpineBone2 = FName("Spine2");
    // No smoothing: every turn reaches its target in one update.
    Pawn->EyeSmoothing = Pawn->HeadSmoothing = Pawn->TorsoSmoothing = 0.f;
    // At this rate an update of 0.1 s is long enough to take a blend weight from 0 to 1 at once.
    Pawn->LookBlendRate = 100.f;
    // A full turn is 65536 units, so 12000 is about 66 degrees. The limits are wide enough that
    // the head turns of 3000 used below are not cut.
    Pawn->HeadPitchMin = Pawn->HeadYawMin = -12000;
    Pawn->HeadPitchMax = Pawn->HeadYawMax = 12000;
    Pawn->EyeYawLimitIn = Pawn->EyeYawLimitOut = Pawn->EyePitchLimitUp = Pawn->EyePitchLimitDown = 16000;
  }
  void TearDown() override {
    // The pawn holds a bare pointer to a member of this fixture, so it is dropped before the base
    // class tears down.
    Pawn->Events = nullptr;
    FEngineTest::TearDown();
  }
  INT Count(const char* Event) const { return (INT)std::count(Events.begin(), Events.end(), std::string(Event)); }
};

TEST_F(AnimPawnTest, TheClassAndItsTwelveNativesAreRegisteredByName) {
  UClass* Class = AAnimPawn::StaticClass();
  EXPECT_STREQ(Class->GetName(), "AnimPawn");
  EXPECT_EQ(Class->GetSuperClass(), APawn::StaticClass());
  const char* Natives[] = {"Get4WayDirection", "Get4WayDirectionVel", "ResetRootRotation", "SetCharacterRank",
                           "ResetLookAt", "ResetLookAtImmediate", "StopLookAt", "SetLookAtTarget",
                           "SetAimAtTarget", "SetLookAtPoint", "SetAimAtPoint", "DrawSelfForZULHudC"};
  for (const char* Name : Natives) {
    // The lookup name joins a fixed prefix and the script name, for example
    // intAAnimPawnexecStopLookAt.
    const std::string Full = std::string("intAAnimPawnexec") + Name;
    EXPECT_NE(FindEngineAAnimPawnNative(Full.c_str()), nullptr) << Full;
  }
  // UpdateLookDir() is a method of the pawn but not a native, so the lookup must answer null and
  // not some near match.
  EXPECT_EQ(FindEngineAAnimPawnNative("intAAnimPawnexecUpdateLookDir"), nullptr);
  INT Entries = 0;
  // An entry with a null name ends the table. Counting the entries catches an extra native, which
  // the loop over known names would miss.
  while (GEngineAAnimPawnNatives[Entries].Name)
    Entries++;
  EXPECT_EQ(Entries, 12);
}

TEST_F(AnimPawnTest, FourWayDirectionIsStrictAtItsThresholdsAndIgnoresHeight) {
  // A velocity whose normal has exactly 0.82 along the facing axis.
  FVector AtThreshold(0.82f, std::sqrt(1.f - 0.82f * 0.82f), 0.f);
  // Checks that normalising gives back exactly 0.82. If rounding moved it, the threshold case
  // below would prove nothing.
  ASSERT_EQ(AtThreshold.SafeNormal().X, 0.82f);
  Pawn->Rotation = FRotator(0, 0, 0);
  // The results are 0 forward, 1 backward, 2 towards negative Y and 3 towards positive Y. A purely
  // vertical velocity has no direction along the ground and counts as forward.
  EXPECT_EQ(Pawn->Get4WayDirectionVel(FVector(0, 0, -500)), 0) << "vertical";
  EXPECT_EQ(Pawn->Get4WayDirectionVel(AtThreshold * 300.f), 3) << "exactly 0.82 is not forward";
  EXPECT_EQ(Pawn->Get4WayDirectionVel(FVector(300, 10, 50)), 0);
  EXPECT_EQ(Pawn->Get4WayDirectionVel(FVector(-300, 10, 0)), 1);
  EXPECT_EQ(Pawn->Get4WayDirectionVel(FVector(10, -300, 0)), 2);
  // Pitched up 60 degrees: straight ahead along the ground has f = 0.5 and
  // nothing along Y, which counts as the negative side.
  Pawn->Rotation = FRotator(10923, 0, 0);
  EXPECT_EQ(Pawn->Get4WayDirectionVel(FVector(300, 0, 0)), 2);
  // The form without a parameter takes the pawn's own velocity and must agree with the other one.
  Pawn->Velocity = FVector(300, 0, 0);
  EXPECT_EQ(Pawn->Get4WayDirection(), 2);
}

TEST_F(AnimPawnTest, AStandingTurnOf6000CatchesUpAt43000PerSecondOnlyWithTurnInPlace) {
  // Both passes use the same pawn, so the flags, the view yaw and the base are put back at the
  // start of each.
  for (UBOOL bTurnInPlace : {1, 0}) {
    SCOPED_TRACE(bTurnInPlace ? "turn in place" : "no turn in place");
    Pawn->AnimPawnFlags = bTurnInPlace ? AAnimPawn::bTurnInPlace : 0;
    Pawn->Rotation.Yaw = 0;
    Pawn->TwistBaseYaw = 0;
    // An update with no twist yet only enters the standing state. The turn has to come after it,
    // or there would be no base to twist against.
    Pawn->UpdateTwistLook(0.05f);
    EXPECT_TRUE(Pawn->AnimPawnFlags & AAnimPawn::bStandingTwist);
    Pawn->Rotation.Yaw = 6000;
    Pawn->UpdateTwistLook(0.05f);
    if (!bTurnInPlace) {
      // Five more updates at 2150 each would cover 10750, more than the 6000 needed, so a catch-up
      // that had wrongly started would show.
      for (INT i = 0; i < 5; i++)
        Pawn->UpdateTwistLook(0.05f);
      EXPECT_FALSE(Pawn->AnimPawnFlags & AAnimPawn::bTwistCatchingUp);
      EXPECT_EQ(Pawn->TwistBaseYaw, 0) << "the body stays";
      continue;
    }
    // The update that notices the twist just picks the direction and raises the flag. The base
    // starts to move at the next one.
    EXPECT_EQ(Pawn->TwistDirection, 1);
    EXPECT_TRUE(Pawn->AnimPawnFlags & AAnimPawn::bTwistCatchingUp);
    // The base is first dragged to 5000 behind the view, then turns 2150
    // (43000 x 0.05) an update until the twist is gone.
    const INT Bases[] = {1000, 3150, 5300, 6000, 6000};
    // 6000 - 5000 = 1000, then 3150, then 5300. Another full step would reach 7450, so it stops at
    // the view's 6000, and the last update stays there.
    for (INT Expected : Bases) {
      Pawn->UpdateTwistLook(0.05f);
      EXPECT_EQ(Pawn->TwistBaseYaw, Expected);
    }
    EXPECT_FALSE(Pawn->AnimPawnFlags & AAnimPawn::bTwistCatchingUp);
  }
}

TEST_F(AnimPawnTest, ACatchUpKeepsTheTwistAt5000AndTheBaseWithin16Bits) {
  // Setting the flags directly starts in the middle of a catch-up, without the updates that would
  // lead to it.
  Pawn->AnimPawnFlags = AAnimPawn::bStandingTwist | AAnimPawn::bTwistCatchingUp;
  Pawn->Rotation.Yaw = 20000;
  Pawn->TwistBaseYaw = 2000;
  Pawn->UpdateTwistLook(0.05f);
  // The twist is 20000 - 2000 = 18000, far over the limit, so the base is pulled to 20000 - 5000.
  // That update does not also turn it by 2150.
  EXPECT_EQ(Pawn->TwistBaseYaw, 15000) << "twist clamped at 5000";
  // Crossing zero downwards: the base wraps to the top of the turn.
  Pawn->Rotation.Yaw = -3000;
  Pawn->TwistBaseYaw = 1000;
  Pawn->UpdateTwistLook(0.05f);
  // The twist of -4000 is within the limit, so the base turns by 2150 downwards: 1000 - 2150 =
  // -1150, stored as 64386.
  EXPECT_EQ(Pawn->TwistBaseYaw, 65536 - 1150);
  // Moving: the body follows the view directly once the catch-up is over.
  Pawn->Velocity = FVector(400, 0, 0);
  Pawn->AnimPawnFlags = 0;
  Pawn->Rotation.Yaw = 70000;
  Pawn->UpdateTwistLook(0.05f);
  // When following directly the base is a plain copy of the view yaw. 70000 stays as it is and is
  // not wrapped to 16 bits.
  EXPECT_EQ(Pawn->TwistBaseYaw, 70000);
}

TEST_F(AnimPawnTest, WithTheEyesSetTheHeadTakesTwoThirdsOfItsYaw) {
  Pawn->AnimPawnFlags = AAnimPawn::bHeadLookAt | AAnimPawn::bHeadFollowsLook;
  // Full weight from the start, so the rotation checked is not a blend.
  Pawn->HeadLookAlpha = 1.f;
  const FVector EyePoint(0, 0, 60);
  const FVector Look = EyePoint + FRotator(0, 3000, 0).Vector() * 1000.f;
  // Worked out from the point again, because going from rotator to vector and back need not return
  // exactly 3000.
  const INT DesiredYaw = (Look - EyePoint).Rotation().Yaw;
  Pawn->HeadLookLocation = Look;
  // The face looks along the head bone's negative Y axis: here along X.
  Instance->BoneFrames[1] = FCoords(FVector(0, 0, 60), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
  Pawn->UpdateLookDir(0.1f);
  // The head is turned in the space of its bone and not of the world, and with this head frame the
  // yaw comes out with its sign reversed.
  EXPECT_EQ(Pawn->HeadRotation.Yaw, -DesiredYaw);
  // The eye position lies midway between the two eye bones, at Y -2 and 2.
  EXPECT_EQ(Pawn->EyePosition, EyePoint);
  EXPECT_TRUE(Pawn->AnimPawnFlags & AAnimPawn::bHeadOnTarget);
  const MeshBoneDirector* Head = Instance->Director("Head");
  ASSERT_NE(Head, nullptr);
  EXPECT_EQ(Head->Rotation, Pawn->HeadRotation);
  EXPECT_EQ(Head->bWorldSpace, 0);

  Pawn->SetLookAtPoint(Look, 1, 1);
  Pawn->UpdateLookDir(0.1f);
  // With the eyes sharing the look, the head's yaw is divided by 1.5, so about 3000 becomes 2000.
  // The cast cuts the fraction off as the pawn's integer angle does.
  EXPECT_EQ(Pawn->HeadRotation.Yaw, (INT)(-DesiredYaw / 1.5f));
  EXPECT_EQ(Pawn->EyeLookAlpha, 1.f);
  const MeshBoneDirector* Eye = Instance->Director("LeftEye");
  ASSERT_NE(Eye, nullptr);
  // The eyes are set in world space, so they get the whole yaw with its sign kept, whatever part
  // of it the head has taken.
  EXPECT_EQ(Eye->bWorldSpace, 1);
  EXPECT_EQ(Eye->Rotation.Yaw, (Look - EyePoint).Rotation().Yaw);
  // With the pitch applied as roll the pitch goes to the roll, also cut.
  Pawn->AnimPawnFlags3 |= AAnimPawn::bHeadPitchAsRoll;
  Pawn->HeadLookLocation = EyePoint + FRotator(3000, 0, 0).Vector() * 1000.f;
  Pawn->UpdateLookDir(0.1f);
  EXPECT_EQ(Pawn->HeadRotation.Pitch, 0);
  // 3000 / 1.5 = 2000. The margin of 2 allows for rounding on the way through the vector.
  EXPECT_NEAR(Pawn->HeadRotation.Roll, 2000, 2);
}

TEST_F(AnimPawnTest, TorsoPitchIsHeldToItsLimitsAndHalvedPerSpineBone) {
  Pawn->AnimPawnFlags = AAnimPawn::bAimAt | AAnimPawn::bHeadFollowsAim;
  Pawn->AimAlpha = 1.f;
  // The pitch ends up in the roll with its sign reversed, and each of the two spine bones takes
  // half: -8192 gives 4096 and 14336 gives -7168. The last point is level with the eyes and needs
  // no turn.
  struct FCase {
    FVector Aim;
    INT Roll;
  } Cases[] = {
      {FVector(10, 0, 10000), 4096},    // far above: pitch held to -8192
      {FVector(10, 0, -10000), -7168},  // far below: held to 14336
      {FVector(1000, 0, 60), 0},
  };
  for (const FCase& C : Cases) {
    // Cleared for each case, so that the count at the end covers a single update.
    Events.clear();
    Pawn->SetAimAtPoint(C.Aim, 1);
    Pawn->UpdateLookDir(0.1f);
    EXPECT_EQ(Pawn->TorsoRotation.Roll, C.Roll);
    EXPECT_EQ(Pawn->TorsoRotation.Pitch, 0);
    for (const TCHAR* Bone : {"Spine1", "Spine2"}) {
      const MeshBoneDirector* D = Instance->Director(Bone);
      // Here the controllers set by the cases before must be gone, so this case has to come after
      // them.
      if (C.Roll == 0) {
        EXPECT_EQ(D, nullptr) << "a zero turn removes the controller";
        continue;
      }
      ASSERT_NE(D, nullptr);
      EXPECT_EQ(D->Rotation, Pawn->TorsoRotation);
    }
    // The event is raised once for the update and not once for each spine bone.
    EXPECT_EQ(Count("UpdateTorsoRotation"), 1);
  }
  // Off target sideways by more than 10000: the torso stops at half of its
  // yaw limit and is not on target.
  Pawn->SetAimAtPoint(FVector(-1000, 10, 60), 1);
  Pawn->UpdateLookDir(0.1f);
  // The point is almost straight behind, about 32660 units of yaw away. That is held to 10000 and
  // halved for the two bones. Abs() leaves open to which side the torso turns.
  EXPECT_EQ(Abs(Pawn->TorsoRotation.Yaw), 5000);
  EXPECT_FALSE(Pawn->AnimPawnFlags2 & AAnimPawn::bTorsoOnTarget);
}

TEST_F(AnimPawnTest, LookOperationsKeepOrClearTheirFlags) {
  AActor* Target = (AActor*)Make(AActor::StaticClass());
  // The two switches are for the eyes and the head, in that order.
  Pawn->SetLookAtTarget(Target, 1, 1);
  EXPECT_EQ(Pawn->LookAtTarget, Target);
  // Raised by hand as a marker: if the repeated call started the look afresh, it would clear the
  // flag.
  Pawn->AnimPawnFlags |= AAnimPawn::bHeadOnTarget;
  Pawn->SetLookAtTarget(Target, 1, 1);
  EXPECT_TRUE(Pawn->AnimPawnFlags & AAnimPawn::bHeadOnTarget) << "the same look changes nothing";
  Pawn->SetLookAtTarget(Target, 1, 0);
  EXPECT_FALSE(Pawn->AnimPawnFlags & AAnimPawn::bHeadOnTarget);
  EXPECT_FALSE(Pawn->AnimPawnFlags & AAnimPawn::bHeadLookAt);

  // The switches are eyes, head and aim. The head was already released by the call above, so
  // stopping the eyes leaves no user of the target and it is dropped.
  Pawn->StopLookAt(1, 0, 0);
  EXPECT_EQ(Pawn->LookAtTarget, nullptr) << "neither eyes nor head left";
  EXPECT_FALSE(Pawn->AnimPawnFlags & AAnimPawn::bLookTargetSet);

  Pawn->SetAimAtTarget(Target, 1);
  // The aim has a target of its own, and stopping it needs just the third switch.
  Pawn->StopLookAt(0, 0, 1);
  EXPECT_EQ(Pawn->AimAtTarget, nullptr);
  EXPECT_FALSE(Pawn->AnimPawnFlags & (AAnimPawn::bAimAt | AAnimPawn::bAimTargetSet));

  // ResetLookAt() aims everything 100 ahead at eye height.
  Pawn->Location = FVector(10, 20, 30);
  // A quarter turn, so the pawn faces along Y. The expected point is (10, 20 + 100, 30 + 50) =
  // (10, 120, 80).
  Pawn->Rotation = FRotator(0, 16384, 0);
  Pawn->LiveEyeHeight = 50.f;
  // Gives the reset a target and flags to clear.
  Pawn->SetLookAtTarget(Target, 1, 1);
  Pawn->ResetLookAt(1, 1, 1);
  for (const FVector& P : {Pawn->EyeLookLocation, Pawn->HeadLookLocation, Pawn->AimLocation}) {
    EXPECT_NEAR(P.X, 10.f, 0.01f);
    EXPECT_NEAR(P.Y, 120.f, 0.01f);
    EXPECT_NEAR(P.Z, 80.f, 0.01f);
  }
  EXPECT_EQ(Pawn->LookAtTarget, nullptr);
  EXPECT_FALSE(Pawn->AnimPawnFlags & (AAnimPawn::bEyesLookAt | AAnimPawn::bHeadLookAt | AAnimPawn::bAimAt));

  // A destroyed target ends the look at the next update.
  Pawn->SetLookAtTarget(Target, 1, 1);
  Target->ActorFlags |= AActor::bDestroyed;
  // Marking the target destroyed tells the pawn nothing. The pawn finds out when it next updates,
  // and so must not use the target before that check.
  Pawn->UpdateTwistLook(0.1f);
  EXPECT_EQ(Pawn->LookAtTarget, nullptr);
  EXPECT_FALSE(Pawn->AnimPawnFlags & (AAnimPawn::bEyesLookAt | AAnimPawn::bHeadLookAt));
}

TEST_F(AnimPawnTest, AnEnemyReleasesEyesAndHeadOnceAndTheTorsoKeepsAiming) {
  Pawn->SetLookAtPoint(FVector(1000, 500, 60), 1, 1);
  Pawn->HeadLookAlpha = 1.f;
  // The aim is on as well, so there is a torso turn that must go on after the eyes and head are
  // let go.
  Pawn->AnimPawnFlags |= AAnimPawn::bHeadFollowsLook | AAnimPawn::bAimAt;
  Pawn->AimAlpha = 0.5f;
  Pawn->UpdateLookDir(0.1f);
  ASSERT_NE(Instance->Director("LeftEye"), nullptr);
  ASSERT_NE(Instance->Director("Head"), nullptr);
  // Put back because the update above may have moved the weight. Whatever fade the next update
  // made would now show as a change from 0.5.
  Pawn->AimAlpha = 0.5f;
  AController* Controller = (AController*)Make(AController::StaticClass());
  Controller->Enemy = (APawn*)Make(APawn::StaticClass());
  // The enemy is reached through the pawn's controller. Until this line the pawn has none and
  // looks around freely.
  Pawn->Controller = Controller;
  Pawn->UpdateLookDir(0.1f);
  EXPECT_EQ(Instance->Director("LeftEye"), nullptr);
  EXPECT_EQ(Instance->Director("RightEye"), nullptr);
  EXPECT_EQ(Instance->Director("Head"), nullptr);
  EXPECT_EQ(Pawn->HeadRotation, FRotator(0, 0, 0));
  EXPECT_FALSE(Pawn->AnimPawnFlags3 & AAnimPawn::bLookBonesSet);
  EXPECT_EQ(Pawn->AimAlpha, 0.5f) << "no fade while frozen";
  // One event for each of the two updates, so the torso was still handled in the frozen one.
  EXPECT_EQ(Count("UpdateTorsoRotation"), 2);
  // Released once: a controller set since stays.
  Instance->SetBoneDirection(FName("Head"), FRotator(0, 100, 0), FVector(0, 0, 0), 1.f, 0);
  Pawn->UpdateLookDir(0.1f);
  EXPECT_NE(Instance->Director("Head"), nullptr);
  // The enemy gone, the look resumes.
  Controller->Enemy = nullptr;
  Pawn->UpdateLookDir(0.1f);
  EXPECT_TRUE(Pawn->AnimPawnFlags3 & AAnimPawn::bLookBonesSet);
  EXPECT_NE(Instance->Director("LeftEye"), nullptr);
}

TEST_F(AnimPawnTest, TheMovementUpdateTurnsTheRootAndReleasesItOnlyAtRest) {
  // A smoothing of 0.5 leaves half of the turn after one second, so 4000 gives 2000. With the
  // fixture's 0 the root would arrive at once.
  Pawn->TorsoSmoothing = 0.5f;
  Pawn->DesiredRootYaw = 4000;
  Pawn->Velocity = FVector(100, 0, 0);
  Pawn->UpdateMovementAnimation(1.f);
  EXPECT_EQ(Pawn->RootTurnRotation.Yaw, 2000) << "half of the turn left after one second";
  ASSERT_NE(Instance->Director("Root"), nullptr);
  EXPECT_EQ(Pawn->OldPhysics, PHYS_Walking);
  EXPECT_EQ(Pawn->LastVelocity, Pawn->Velocity);
  // Very slow but not zero, and so not at rest.
  Pawn->Velocity = FVector(0.001f, 0, 0);
  // No time passes in this update and the next, so a change comes from the test for rest and not
  // from smoothing.
  Pawn->UpdateMovementAnimation(0.f);
  EXPECT_EQ(Pawn->DesiredRootYaw, 4000) << "sliding keeps the root turn";
  Pawn->Velocity = FVector(0, 0, 0);
  Pawn->UpdateMovementAnimation(0.f);
  EXPECT_EQ(Pawn->DesiredRootYaw, 0);
  EXPECT_EQ(Pawn->RootTurnRotation, FRotator(0, 0, 0));
  EXPECT_EQ(Instance->Director("Root"), nullptr);
  // A disabled update does nothing.
  Pawn->PawnAnimFlags |= APawn::bAnimUpdateDisabled;
  // The same request that turned the root to 2000 above, so a yaw of 0 shows that the whole update
  // was skipped.
  Pawn->DesiredRootYaw = 4000;
  Pawn->UpdateMovementAnimation(1.f);
  EXPECT_EQ(Pawn->RootTurnRotation.Yaw, 0);
}

TEST_F(AnimPawnTest, AnimEndReleasesTheSuppressedAnimationAndTheWait) {
  Pawn->AnimPawnFlags = AAnimPawn::bMovementAnimSuppressed | AAnimPawn::bReleaseOnPhysicsChange;
  Pawn->OverrideAnimName = FName("Salute");
  // The end of the awaited channel clears the count at once. It does not count down by one.
  Pawn->AnimWaitCount = 2;
  Pawn->AnimWaitChannel = 0;
  // The channel must be the awaited one, 0, for the wait to end.
  Pawn->NotifyAnimEnd(0);
  EXPECT_FALSE(Pawn->AnimPawnFlags & AAnimPawn::bMovementAnimSuppressed);
  EXPECT_TRUE(Pawn->AnimPawnFlags & AAnimPawn::bSuppressedAnimEnded);
  EXPECT_EQ(Pawn->OverrideAnimName, NAME_None);
  EXPECT_EQ(Pawn->AnimWaitCount, 0);
  // The pawn's own handling does not replace the script event, which is still raised once.
  EXPECT_EQ(Count("AnimEnd"), 1);
}

TEST_F(AnimPawnTest, ShaderColoursFollowRankAndHeadHands) {
  Pawn->CharacterRank = 0.25f;
  Pawn->PreRenderActor();
  EXPECT_EQ(g_CharacterRankColor.X, 0.25f);
  EXPECT_EQ(g_CharacterRankColor.W, 0.25f);
  // A second render with another rank shows that the global colour is written anew and does not
  // keep the last pawn's value.
  Pawn->CharacterRank = 0.f;
  Pawn->PreRenderActor();
  EXPECT_EQ(g_CharacterRankColor.X, 0.f);
  // A static call that writes a global, so it applies to no particular pawn.
  AAnimPawn::SetCharacterHeadHands(FColor(9, 0, 1, 0));  // R 9, G 0, B 1
  EXPECT_EQ(g_CharacterHeadHands.X, 1.f) << "blue, the first stored byte";
  EXPECT_EQ(g_CharacterHeadHands.Y, 0.f);
  // Red is 9 and blue is 1, yet both come out as 1.0, so the bytes work as switches and not as
  // amounts. W is 1 although the alpha passed is 0.
  EXPECT_EQ(g_CharacterHeadHands.Z, 1.f);
  EXPECT_EQ(g_CharacterHeadHands.W, 1.f);
}

// Uses the level fixture, since the floor colour needs a model with zones in it.
class AnimPawnLevelTest : public FEngineLevelTest {};

TEST_F(AnimPawnLevelTest, APawnSpawnedOverALitFloorTakesItsColour) {
  AZoneInfo* Zone = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  // The zone ends at X 0. Over and High at negative X are inside it, and Beside at X 50 is not.
  Model->AddZone(FBox(FVector(-1000, -1000, -1000), FVector(0, 1000, 1000)), 1, Zone);
  ATestFlatTerrain* Terrain = (ATestFlatTerrain*)Make(ATestFlatTerrain::StaticClass());
  // The terrain is offered to the pawn through its zone, by this flag together with the zone's
  // terrain list.
  Zone->ZoneFlags |= AZoneInfo::bTerrainZone;
  Zone->ZoneTerrains.AddItem(Terrain);
  AAnimPawn* Over = (AAnimPawn*)Place(AAnimPawn::StaticClass(), "Over", FVector(-50, 0, 100));
  AAnimPawn* Beside = (AAnimPawn*)Place(AAnimPawn::StaticClass(), "Beside", FVector(50, 0, 100));
  AAnimPawn* High = (AAnimPawn*)Place(AAnimPawn::StaticClass(), "High", FVector(-60, 0, 700));
  for (AAnimPawn* P : {Over, Beside, High}) {
    // Black with zero alpha, so a pawn that takes no colour can be told from one that does.
    P->LightingColor = FColor(0, 0, 0, 0);
    P->Spawned();
  }
  EXPECT_EQ(Over->LightingColor, FColor(1, 2, 3, 255));
  EXPECT_EQ(Beside->LightingColor, FColor(0, 0, 0, 0)) << "the floor there reports no colour";
  EXPECT_EQ(High->LightingColor, FColor(0, 0, 0, 0)) << "more than 512 above";
}

}  // namespace

// ---- Lip sync under the test clock ----

constexpr int64_t TicksPerSecond = OS_TIMER_CLOCK;

// Runs the lip sync on a clock that moves just when a test says so, which makes step times and
// weights exact. Channels 30 and 31 carry the base viseme for top lip and jaw, and 32 and 33 the
// one fading in.
class AnimPawnLipSyncTest : public AnimPawnTest {
public:
  std::vector<BYTE> Track;
  DOUBLE Start = 0.0;

  void SetUp() override {
    AnimPawnTest::SetUp();
    // The clock starts at 10 s and not at 0, so code that mixed up clock time and track time would
    // fail.
    HostUseTestClock(10 * TicksPerSecond);
    Pawn->TopLipMaxWeight = 1.f;
    // Half of the top lip's maximum, so the lip and jaw channels can be told apart by their
    // weights.
    Pawn->JawMaxWeight = 0.5f;
    for (INT i = 0; i < AAnimPawn::NUM_VISEMES; i++)
      Pawn->VisemeAnims[i] = FName(*FString::Printf("Viseme%d", i));
  }
  void TearDown() override {
    // The test clock is shared by the process. Left in place, it would stand still for the tests
    // that follow.
    HostUseRealClock();
    AnimPawnTest::TearDown();
  }
  // A track of (end in ms, phoneme code) entries in its stored form.
  void MakeTrack(std::initializer_list<std::pair<INT, INT>> Entries) {
    // Each entry takes eight bytes, two little-endian 32-bit numbers: {200, 24} is stored as C8 00
    // 00 00 18 00 00 00.
    Track.clear();
    for (const auto& E : Entries) {
      BYTE Bytes[8];
      HostWriteLE32(Bytes, (uint32_t)E.first);
      HostWriteLE32(Bytes + 4, (uint32_t)E.second);
      Track.insert(Track.end(), Bytes, Bytes + 8);
    }
  }
  void StartTrack() {
    Pawn->InitLipSync((INT)Track.size(), Track.data(), 0.0);
    // The test clock stands still between calls, so this is exactly the time at which
    // StartLipSync() begins.
    Start = appSeconds();
    Pawn->StartLipSync();
  }
  // Seconds count from the 10 s start of the clock, not from the last call, so the clock can also
  // be set back. Adding 0.5 rounds to the nearest tick.
  void At(DOUBLE Seconds) { HostSetTestClock(10 * TicksPerSecond + (int64_t)(Seconds * TicksPerSecond + 0.5)); }
  // Returns -1 for a channel that does not exist, which cannot be mistaken for a weight.
  FLOAT Alpha(INT Channel) { return Instance->Channels.Num() > Channel ? Instance->Channels(Channel).BlendAlpha : -1.f; }
  FName Viseme(INT V) { return Pawn->VisemeAnims[V]; }
};

TEST_F(AnimPawnLipSyncTest, AOneEntryTrackFadesItsVisemeInWithNoAdvance) {
  MakeTrack({{200, 24}});  // viseme 4
  StartTrack();
  EXPECT_TRUE(Pawn->AnimPawnFlags & AAnimPawn::bVisemesActive);
  EXPECT_EQ(Pawn->CurrentViseme, 4);
  EXPECT_EQ(Instance->Played[30], Viseme(0));
  EXPECT_EQ(Instance->Looped[30], 1);
  EXPECT_EQ(Instance->Played[31], Viseme(0));
  EXPECT_FLOAT_EQ(Alpha(30), 1.f);
  EXPECT_FLOAT_EQ(Alpha(31), 0.5f) << "held to the jaw's maximum";
  // The next step is due in the middle of the entry, 0.2 / 2 = 0.1 s after the start.
  EXPECT_NEAR(Pawn->NextVisemeTime - Pawn->LipSyncBaseTime, 0.1, 1e-9);

  At(0.05);
  Pawn->UpdateLipSyncAnimation();
  EXPECT_EQ(Instance->Played[32], Viseme(4));
  EXPECT_EQ(Instance->Looped[32], 0);
  // The fade runs a sixtieth of a second ahead of the clock: (0.05 + 0.0167) / 0.2 is about 0.33.
  EXPECT_NEAR(Alpha(32), (0.05 + 0.0166667) / 0.2, 1e-4);
  EXPECT_EQ(Instance->PlayCount[30], 1) << "no step yet";

  // Past the step at 0.1 s, but the track has no second entry to go to.
  At(0.15);
  Pawn->UpdateLipSyncAnimation();
  EXPECT_EQ(Instance->Played[30], Viseme(4)) << "the fading viseme becomes the base";
  EXPECT_FLOAT_EQ(Alpha(30), 0.5f);
  EXPECT_FLOAT_EQ(Alpha(31), 0.25f);
  // The index stays at the last entry and the same viseme goes on fading in, now at about 0.83.
  EXPECT_EQ(Pawn->PhonemeIndex, 0);
  EXPECT_EQ(Instance->Played[32], Viseme(4));
  EXPECT_NEAR(Alpha(32), (0.15 + 0.0166667) / 0.2, 1e-4);
  // The jaw would also be at 0.83 but is held to its maximum of 0.5.
  EXPECT_FLOAT_EQ(Alpha(33), 0.5f);
}

TEST_F(AnimPawnLipSyncTest, TheLastDurationDoublesOnlyOnARegularStep) {
  MakeTrack({{100, 10}, {350, 14}});
  StartTrack();
  // Just past the middle of the first entry at 0.05, so a single regular step is due.
  At(0.06);
  Pawn->UpdateLipSyncAnimation();
  EXPECT_EQ(Pawn->PhonemeIndex, 1);
  EXPECT_EQ(Pawn->CurrentViseme, 6);
  // The last entry lasts from 0.1 to 0.35, and its 0.25 s is doubled to 0.5. It therefore ends at
  // 0.6, its middle is 0.35, and 10 / 30 is the last grid time before that.
  EXPECT_NEAR(Pawn->PhonemeDuration, 0.5, 1e-9);
  EXPECT_NEAR(Pawn->NextVisemeTime - Start, 10.0 / 30.0, 1e-9) << "the middle 0.35 on the 1/30 s grid";
  EXPECT_NEAR(Pawn->PhonemeEndTime - Start, 0.6, 1e-9);

  // Reached in a catch-up the last entry keeps its own length.
  MakeTrack({{100, 10}, {200, 11}, {300, 14}});
  StartTrack();
  // The second track was started at 0.06, so 0.44 s of it have passed here, which is beyond its
  // end at 0.3.
  At(0.5);
  Pawn->UpdateLipSyncAnimation();
  EXPECT_EQ(Pawn->PhonemeIndex, 2);
  // From 0.2 to 0.3, not doubled to 0.2 as on a regular step.
  EXPECT_NEAR(Pawn->PhonemeDuration, 0.1, 1e-9);
}

TEST_F(AnimPawnLipSyncTest, ALongFrameSkipsEveryEntryWhoseMiddleLiesWithinTheWindowAndFadesInTheLast) {
  MakeTrack({{100, 10}, {200, 11}, {300, 14}, {400, 17}});
  StartTrack();
  At(0.16);
  Pawn->UpdateLipSyncAnimation();
  // Entry 1's middle (0.15, on the grid 0.133) lies within 0.05 s of now;
  // entry 2's (0.25, on the grid 0.233) does not.
  EXPECT_EQ(Pawn->PhonemeIndex, 2);
  EXPECT_EQ(Pawn->CurrentViseme, 6);
  // The entry passed over was never played. Just the one that the frame ends on starts its
  // animation.
  EXPECT_EQ(Instance->PlayCount[32], 1);
  EXPECT_EQ(Instance->Played[32], Viseme(6));
  // The fade of the new entry has only its head start of a sixtieth of a second, out of a length
  // of 0.1.
  EXPECT_NEAR(Alpha(32), 0.0166667 / 0.1, 1e-4);
}

TEST_F(AnimPawnLipSyncTest, APauseOfTwoSecondsResumesAsIfNone) {
  MakeTrack({{100, 10}, {300, 14}});
  StartTrack();
  At(0.03);
  Pawn->PauseLipSyncAnimation();
  At(2.03);
  Pawn->ResumeLipSyncAnimation();
  // Resuming moves the base time on by the length of the pause, 2.03 - 0.03 = 2.0, and the rest of
  // the code needs to know nothing of it.
  EXPECT_NEAR(Pawn->LipSyncBaseTime - Start, 2.0, 1e-6);
  At(2.04);
  Pawn->UpdateLipSyncAnimation();
  // The first entry's middle is at 0.05, so 0.04 is just short of the step and the 0.06 below is
  // past it.
  EXPECT_EQ(Pawn->PhonemeIndex, 0) << "0.04 s of speech so far";
  EXPECT_NEAR(Alpha(32), (0.04 + 0.0166667) / 0.1, 1e-4);
  At(2.06);
  Pawn->UpdateLipSyncAnimation();
  EXPECT_EQ(Pawn->PhonemeIndex, 1);
}

TEST_F(AnimPawnLipSyncTest, ResetPlaysTheRestVisemeAndFreezesTheStagesWithoutSequences) {
  MakeTrack({{100, 10}, {300, 14}});
  StartTrack();
  At(0.06);
  Pawn->UpdateLipSyncAnimation();
  // The reset comes in the middle of a fade, with all four channels in use.
  Pawn->ResetLipSync();
  EXPECT_EQ(Instance->Played[30], Viseme(0));
  EXPECT_EQ(Instance->Played[32], Viseme(0));
  EXPECT_FALSE(Pawn->AnimPawnFlags & AAnimPawn::bVisemesActive);
  for (INT Channel = 30; Channel <= 33; Channel++) {
    SCOPED_TRACE(Channel);
    const MeshAnimChannel& Ch = Instance->Channels(Channel);
    EXPECT_EQ(Ch.bBlending, 1);
    // The four channels fade to nothing over 0.1 s. Each is frozen in its pose and its sequence
    // name removed, so the fade does not depend on an animation that still runs.
    EXPECT_EQ(Ch.BlendTarget, 0.f);
    EXPECT_FLOAT_EQ(Ch.BlendTimeLeft, 0.1f);
    EXPECT_EQ(Instance->FreezeCount[Channel], 1);
    EXPECT_EQ(Ch.AnimSequence, NAME_None);
  }
  EXPECT_FLOAT_EQ(Alpha(30), 1.f) << "viseme 0 at full weight until the fade";
  EXPECT_FLOAT_EQ(Alpha(32), 0.f);
  // Nothing is read from the dropped track afterwards.
  At(1.0);
  // Well past both entries, so an update that still followed the track would play something.
  Pawn->UpdateLipSyncAnimation();
  EXPECT_EQ(Instance->PlayCount[32], 2) << "the update before and the reset";
}

TEST_F(AnimPawnLipSyncTest, AShortTrackPlaysNothingAndUnknownCodesShowTheRestViseme) {
  MakeTrack({{100, 10}});
  // Seven bytes are less than one entry of eight, so the track counts as empty although its
  // pointer is valid.
  Pawn->InitLipSync(7, Track.data(), 0.0);
  Pawn->StartLipSync();
  At(0.06);
  Pawn->UpdateLipSyncAnimation();
  EXPECT_FALSE(Pawn->AnimPawnFlags & AAnimPawn::bVisemesActive);
  for (INT Channel = 30; Channel <= 33; Channel++)
    EXPECT_EQ(Instance->PlayCount[Channel], 0);
  // A negative size must give a count of 0. Divided by the entry size alone it would give -1.
  Pawn->InitLipSync(-8, Track.data(), 0.0);
  EXPECT_EQ(Pawn->PhonemeCount, 0);

  // One past the highest code checked below, a negative one and the largest integer. An unchecked
  // lookup would read outside the table.
  for (INT Code : {50, -3, 0x7fffffff}) {
    MakeTrack({{100, Code}, {200, Code}});
    StartTrack();
    EXPECT_EQ(Pawn->CurrentViseme, 0) << Code;
    At(0.06);
    Pawn->UpdateLipSyncAnimation();
    EXPECT_EQ(Pawn->CurrentViseme, 0) << Code;
    Pawn->ResetLipSync();
    // Sets the clock back so that the next pass starts its track at 0 and At(0.06) is again 0.06 s
    // into it.
    At(0.0);
  }
  EXPECT_EQ(phoneme_to_viseme[7], 0);
  EXPECT_EQ(phoneme_to_viseme[49], 9);
  EXPECT_EQ(phoneme_to_viseme[22], 10);
}

// ---- The HUD marker ----

class AnimPawnHudTest : public AnimPawnTest {
public:
  std::vector<std::string> Calls;
  UTestMarkerCanvas* Canvas = nullptr;
  AHUD* HUD = nullptr;
  APlayerController* PC = nullptr;
  APawn* Viewer = nullptr;

  void SetUp() override {
    AnimPawnTest::SetUp();
    Canvas = (UTestMarkerCanvas*)Make(UTestMarkerCanvas::StaticClass());
    Canvas->Calls = &Calls;
    // The test canvas places what is projected here, so the expected coordinates are all measured
    // from (300, 200).
    Canvas->ProjectTo = FVector(300, 200, 0);
    HUD = (AHUD*)Make(AHUD::StaticClass());
    HUD->LevelInfo = Pawn->LevelInfo;
    HUD->TextScaleX = HUD->TextScaleY = 1.f;
    // The three icon scales differ, so the sizes drawn show which of them was used.
    HUD->IconScaleX = 0.5f;
    HUD->IconScaleY = 0.25f;
    HUD->IconScale = 2.f;
    PC = (APlayerController*)Make(APlayerController::StaticClass());
    PC->HudObject = HUD;
    // The chain from level info to controller to pawn has to be complete, as it gives the viewer
    // whose position and facing matter.
    Pawn->LevelInfo->FirstController = PC;
    Viewer = (APawn*)Make(APawn::StaticClass());
    PC->Pawn = Viewer;
    // The viewer at the origin looking along X; the pawn 500 ahead.
    Pawn->Location = FVector(500, 0, 0);
    // Level time, last render, name and icon all share one time: the pawn is on screen and neither
    // marker has begun to fade.
    Pawn->LevelInfo->ElapsedTime = 10.f;
    Pawn->LastRenderedTime = 10.f;
    Pawn->HudNameTime = 10.f;
    Pawn->HudIconTime = 10.f;
    Pawn->HudNameBone = FName("Head");
    Pawn->RankName = "Sergeant";
  }
  void TearDown() override {
    // Calls belongs to this fixture, so the canvas lets go of it before the base teardown.
    Canvas->Calls = nullptr;
    AnimPawnTest::TearDown();
  }
  // Returns what a single draw put on the canvas. Mode 1 draws the name and mode 0 the icon.
  std::vector<std::string> Draw(INT Mode) {
    Calls.clear();
    Pawn->DrawSelfForZULHud(Canvas, HUD, nullptr, Mode);
    return Calls;
  }
};

using FCalls = std::vector<std::string>;

TEST_F(AnimPawnHudTest, TheNameCentresOverItsBoneAndFadesAfterHalfASecond) {
  EXPECT_EQ(Draw(1), FCalls({"Text Sergeant 280 195 255"}));
  EXPECT_EQ(Count("GetCharacterRankName"), 1);
  // Opaque for 0.5 s, then gone at 0.75. At 0.625 half of the fade is over, and 255 / 2 is cut to
  // 127.
  Pawn->HudNameTime = 10.f - 0.625f;
  EXPECT_EQ(Draw(1), FCalls({"Text Sergeant 280 195 127"}));
  Pawn->HudNameTime = 10.f - 0.75f;
  EXPECT_EQ(Draw(1), FCalls({})) << "gone at 0.75";
  // The icon is drawn over the chest, 32 up and left, in the HUD's scales.
  EXPECT_EQ(Draw(0), FCalls({"Tile 268 168 32 16 255"}));
  HUD->HUDFlags |= AHUD::bUniformIconScale;
  Pawn->HudIconTime = 10.f - 0.625f;
  // The flag swaps the two axis scales for the single one: 64 x 2 = 128 both ways. The icon fades
  // by its own time, in the same way as the name.
  EXPECT_EQ(Draw(0), FCalls({"Tile 268 168 128 128 127"}));
}

TEST_F(AnimPawnHudTest, NothingIsDrawnUnrenderedOnTheHardestDifficultyOrWithoutANameTime) {
  // Last rendered 0.1 s before the level's time, which already counts as not on screen.
  Pawn->LastRenderedTime = 9.9f;
  EXPECT_EQ(Draw(1), FCalls({}));
  EXPECT_EQ(Draw(0), FCalls({}));
  Pawn->LastRenderedTime = 10.f;
  AGameInfo* Game = (AGameInfo*)Make(AGameInfo::StaticClass());
  Pawn->LevelInfo->GameInfo = Game;
  // 3 hides the icon and 2 does not. The second check also shows that the difficulty, and not the
  // mere presence of a game info, made the difference.
  Game->Difficulty = 3.f;
  EXPECT_EQ(Draw(0), FCalls({}));
  Game->Difficulty = 2.f;
  EXPECT_EQ(Draw(0).size(), 1u);
  Pawn->HudNameTime = -1.f;
  EXPECT_EQ(Draw(0), FCalls({})) << "a negative name time hides the icon too";
}

TEST_F(AnimPawnHudTest, APawnBehindTheViewerDrawsItsIconButNoName) {
  // Half a turn, so the pawn at X 500 is now behind the viewer. The canvas still projects to the
  // same point, so leaving out the name is the pawn's decision.
  Viewer->Rotation = FRotator(0, 32768, 0);
  EXPECT_EQ(Draw(1), FCalls({}));
  EXPECT_EQ(Draw(0), FCalls({"Tile 268 168 32 16 255"}));
}
