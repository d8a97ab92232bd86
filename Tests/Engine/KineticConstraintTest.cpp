// The constraint actors on the fake kit: when a joint is made (and when the
// constraint goes to mode none instead), its frames, the tick after the
// joined actors, the force event, the hinge's modes pushed into its limit
// and the car wheel's drive, brake and steering before a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KVehicle.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticAssets.h"
#include "Platform/Physics/KineticConstraints.h"
#include "Tests/Support/Engine/KineticActorFixture.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

// A ball joint whose KForceExceed events the test logs.
class ATestListeningJoint : public AKBSJoint {
  DECLARE_CLASS(ATestListeningJoint, AKBSJoint, 0, "EngineTest")

public:
  static inline std::vector<float> Forces;

  virtual ~ATestListeningJoint() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() == ENGINE_KForceExceed)
      Forces.push_back(*(FLOAT*)Parms);
  }
};
IMPLEMENT_CLASS(ATestListeningJoint)
SCRIPT_LAYOUT_EMPTY(ATestListeningJoint)

namespace {

constexpr FLOAT RotToRad = 9.5875264e-05f;

class KineticConstraintTest : public FKineticActorTest {
public:
  std::vector<AKConstraint*> Constraints;

  void TearDown() override {
    for (AKConstraint* C : Constraints)
      KTermConstraintKinetic(C);
    FKineticActorTest::TearDown();
  }
  // A rigid-body actor with a body at Position (kit units), awake.
  AActor* Body(const FVector& Position, DWORD KineticFlags = 0, UClass* Class = nullptr) {
    AActor* A = Place(Class ? Class : AKActor::StaticClass(), nullptr, Position * 50.f);
    A->PhysicsMode = PHYS_Kinetic;
    auto* Params = (UKineticParams*)Make(UKineticParams::StaticClass());
    Params->KineticFlags = KineticFlags;
    A->RigidBodyParams = Params;
    FKdtBody* B = Kit.GiveBody(A);
    KdtBodySetPosition(B, Position.X, Position.Y, Position.Z);
    KdtBodyEnable(B);
    return A;
  }
  template <typename T>
  T* Constraint(AActor* A1, AActor* A2, const FVector& Location = FVector(0, 0, 0), UClass* Class = nullptr) {
    T* C = (T*)Place(Class ? Class : T::StaticClass(), nullptr, Location);
    C->JoinedActor1 = A1;
    C->JoinedActor2 = A2;
    C->FrameFlags |= AKConstraint::bRecomputeFrames;
    C->PhysicsMode = PHYS_Kinetic;
    Constraints.push_back(C);
    return C;
  }
  // "Chain": three balls named as the test chain's bones, each joined to
  // the one before.
  void ReadChainAsset() {
    const char* const Chain = "asset Chain\ngeometry ball sphere 0.1\npart b0 0 ball\npart b1 0 ball\n"
                              "part b2 0 ball\njoint b1 ball b0 b1\njoint b2 ball b1 b2\nend\n";
    FMeAssetDBXMLInput* Input = MeAssetDBXMLInputCreate(KGData->AssetDB, nullptr);
    ASSERT_TRUE(MeAssetDBXMLInputReadText(Input, Chain, std::strlen(Chain))) << MeAssetDBXMLInputGetError(Input);
    MeAssetDBXMLInputDestroy(Input);
    MeFAssetDescribeGeometries(*MeAssetDBGetAsset(KGData->AssetDB, 0), KGData->GeomManager);
  }
  // An actor drawn with the three-bone test chain standing 100 units up,
  // its parameters naming "Chain", in Mode; no ragdoll made yet.
  AActor* ChainFigure(BYTE Mode) {
    AActor* Figure = Place(AActor::StaticClass(), nullptr, FVector(0.f, 0.f, 100.f), 20.f, 40.f);
    Figure->Mesh = MakeTestChainMesh(3);
    Figure->DrawType = 2;
    Figure->DrawScale = 1.f;
    Figure->DrawScale3D = FVector(1.f, 1.f, 1.f);
    Figure->PhysicsMode = Mode;
    auto* Skel = (UKineticParamsSkel*)Make(UKineticParamsSkel::StaticClass());
    Skel->KSkeletonAsset = FString("Chain");
    Skel->KSpeedLimit = 10000.f;
    Figure->RigidBodyParams = Skel;
    return Figure;
  }
  static std::vector<float> Args(const char* Name, size_t Index = 0) {
    const std::vector<FFakeKineticCall> Calls = FFakeKinetic::Get().CallsNamed(Name);
    return Index < Calls.size() ? Calls[Index].Args : std::vector<float>{};
  }
};

// Without a first actor, or with a dying one, or with actors stepped in
// different passes, the constraint goes to mode none; two actors of one
// body get no joint.
TEST_F(KineticConstraintTest, NoJointForMissingDyingSelfJoinedOrSplitActors) {
  struct FCase {
    const char* Name;
    bool bFirst, bSecond, bSame, bDying, bOtherPass;
    BYTE Mode;
  };
  const FCase Cases[] = {
      {"second without first", false, true, false, false, false, PHYS_None},
      {"neither", false, false, false, false, false, PHYS_None},
      {"first dying", true, false, false, true, false, PHYS_None},
      {"different passes", true, true, false, false, true, PHYS_None},
      {"joined to itself", true, true, true, false, false, PHYS_Kinetic},
  };
  for (const FCase& C : Cases) {
    AActor* A = Body(FVector(0, 0, 0));
    AActor* B = C.bSame ? A : Body(FVector(1, 0, 0), C.bOtherPass ? UKineticParams::bKSubStepped : 0);
    AKHinge* Hinge = Constraint<AKHinge>(C.bFirst ? A : nullptr, C.bSecond ? B : nullptr);
    if (C.bDying)
      A->ActorFlags2 |= AActor::bBeingDestroyed;
    KInitActorKinetic(Hinge);
    EXPECT_EQ(Hinge->JointHandle, nullptr) << C.Name;
    EXPECT_EQ(Hinge->PhysicsMode, C.Mode) << C.Name;
    A->ActorFlags2 &= ~AActor::bBeingDestroyed;
  }
  EXPECT_TRUE(FFakeKinetic::Get().CallsNamed("KdtHingeCreate").empty());
}

// The placement gives the frames: the joint position (x 0.02) and the
// rotation's first two rows, in each body's frame (the world's without a
// second body); the joint joins the two bodies, knows its actor and is on.
TEST_F(KineticConstraintTest, AJointJoinsTheBodiesWithFramesFromThePlacement) {
  AActor* A = Body(FVector(1, 0, 0));
  AKBSJoint* Joint = Constraint<AKBSJoint>(A, nullptr, FVector(100, 50, 0));
  Joint->Rotation = FRotator(0, 16384, 0);
  KInitActorKinetic(Joint);
  ASSERT_NE(Joint->JointHandle, nullptr);
  EXPECT_EQ(Joint->PhysicsMode, PHYS_Kinetic);
  EXPECT_EQ(KdtConstraintGetBody(Joint->JointHandle, 0), FKineticKitDouble::BodyOfActor(A));
  EXPECT_EQ(KdtConstraintGetBody(Joint->JointHandle, 1), nullptr);
  EXPECT_EQ(KdtConstraintGetUserData(Joint->JointHandle), Joint);
  EXPECT_TRUE(KdtConstraintIsEnabled(Joint->JointHandle));
  EXPECT_FALSE(Joint->FrameFlags & AKConstraint::bRecomputeFrames);
  const FFakeKineticJoint& J = FakeKineticJoint(Joint->JointHandle);
  const float Expected[2][3] = {{1, 1, 0}, {2, 1, 0}};
  for (int Which = 0; Which < 2; Which++)
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR(J.Positions[Which][i], Expected[Which][i], 1e-5f) << Which << " " << i;
  // A quarter turn of yaw: the primary axis (XAxis.X, YAxis.X, ZAxis.X) is
  // (0, 1, 0) and the secondary (-1, 0, 0).
  EXPECT_NEAR(Joint->Frame1PrimaryAxis.Y, 1.f, 1e-4f);
  EXPECT_NEAR(Joint->Frame1SecondaryAxis.X, -1.f, 1e-4f);
  EXPECT_NEAR(J.Axes[1][1], 1.f, 1e-4f);
  EXPECT_NEAR(J.Axes[1][3], -1.f, 1e-4f);
  // The editor's move computes the same frames from the actors' placement.
  const FVector Position = Joint->Frame1Position;
  Joint->Frame1Position = FVector(0, 0, 0);
  Joint->PostEditMove();
  EXPECT_NEAR((Joint->Frame1Position - Position).Size(), 0.f, 1e-5f);
  // Ending it destroys the joint and stops the constraint.
  KTermConstraintKinetic(Joint);
  EXPECT_EQ(Joint->JointHandle, nullptr);
  EXPECT_EQ(Joint->PhysicsMode, PHYS_None);
}

// A hinge in mode 1 holds both stops at the target (a quarter turn at
// 16384), then at the second target once it is chosen; mode 2 drives a
// motor with the limits off, mode 3 runs the controller before each step.
TEST_F(KineticConstraintTest, HingeModesSetTheLimit) {
  AKHinge* Hinge = Constraint<AKHinge>(Body(FVector(0, 0, 0)), nullptr);
  Hinge->HingeMode = AKHinge::HINGE_Fixed;
  Hinge->TargetAngle = 16384.f;
  Hinge->SecondTargetAngle = -8192.f;
  Hinge->LimitStiffness = 50.f;
  KInitActorKinetic(Hinge);
  ASSERT_NE(Hinge->JointHandle, nullptr);
  EXPECT_NEAR(Args("KdtLimitSetLowerLimit")[0], 16384.f * RotToRad, 1e-6f);
  EXPECT_NEAR(Args("KdtLimitSetUpperLimit")[0], 16384.f * RotToRad, 1e-6f);
  EXPECT_EQ(Args("KdtLimitSetUpperLimit")[1], 50.f);
  EXPECT_EQ(Args("KdtLimitActivateLimits"), std::vector<float>{1.f});
  Hinge->HingeFlags |= AKHinge::bUseSecondTarget;
  Hinge->KUpdateConstraintParams();
  EXPECT_NEAR(Args("KdtLimitSetLowerLimit", 1)[0], -8192.f * RotToRad, 1e-6f);
  EXPECT_EQ(Args("KdtLimitActivateLimits", 1), std::vector<float>{1.f});

  Hinge->HingeMode = AKHinge::HINGE_Motor;
  Hinge->MotorSpeed = 16384.f;
  Hinge->MotorTorque = 7.f;
  Hinge->KUpdateConstraintParams();
  EXPECT_EQ(Args("KdtLimitActivateLimits", 2), std::vector<float>{0.f});
  EXPECT_NEAR(Args("KdtLimitSetLimitedForceMotor")[0], 16384.f * RotToRad, 1e-6f);
  EXPECT_EQ(Args("KdtLimitSetLimitedForceMotor")[1], 7.f);

  Hinge->HingeMode = AKHinge::HINGE_Controlled;
  Hinge->ControlGap = 1024.f;
  FFakeKinetic::Get().LimitPositions[Hinge->JointHandle] = 0.5f;
  Hinge->preKineticStep(0.01f);
  const std::vector<float> Control = Args("KdtLimitController");
  ASSERT_EQ(Control.size(), 4u);
  EXPECT_NEAR(Control[0], -8192.f * RotToRad, 1e-6f);
  EXPECT_NEAR(Control[1], 1024.f * RotToRad, 1e-6f);
  EXPECT_NEAR(Hinge->MeasuredAngle, 0.5f * 10430.219f, 0.01f);
}

// A constraint waits for its owner and both joined actors to tick first.
TEST_F(KineticConstraintTest, AConstraintTicksAfterItsJoinedActors) {
  GEngineMem.Init(65536);
  {
    FMemMark Mark(GEngineMem);
    AActor* A = Body(FVector(0, 0, 0));
    AActor* B = Body(FVector(1, 0, 0));
    AKBSJoint* Joint = Constraint<AKBSJoint>(A, B);
    const auto Tick = [this](AActor* Actor) {
      if (Level->TickParity)
        Actor->RuntimeFlags |= AActor::bTickedParity;
      else
        Actor->RuntimeFlags &= ~AActor::bTickedParity;
    };
    Level->TickParity = !Level->TickParity;
    EXPECT_FALSE(Joint->CheckOwnerUpdated());
    ASSERT_NE(Level->SpawnedThisTick, nullptr);
    EXPECT_EQ(Level->SpawnedThisTick->Actor, Joint);
    Tick(A);
    EXPECT_FALSE(Joint->CheckOwnerUpdated()) << "the second is still to tick";
    Tick(B);
    EXPECT_TRUE(Joint->CheckOwnerUpdated());
    Level->SpawnedThisTick = nullptr;
    Mark.Pop();
  }
  GEngineMem.Exit();
}

// KForceExceed carries the force's length when it passes the threshold; the
// constraint follows its joint and hides without the joint drawing.
TEST_F(KineticConstraintTest, ForceExceedFiresAboveTheThreshold) {
  ATestListeningJoint::Forces.clear();
  auto* Joint = Constraint<AKBSJoint>(Body(FVector(1, 0, 0)), nullptr, FVector(50, 0, 0),
                                      ATestListeningJoint::StaticClass());
  Level->Actors.AddItem(Joint);
  Joint->ActorFlags2 |= AActor::bMoveAllowed;
  Joint->ForceEventThreshold = 4.f;
  KInitActorKinetic(Joint);
  ASSERT_NE(Joint->JointHandle, nullptr);
  for (float F : {3.f, 5.f}) {
    FFakeKinetic::Get().JointForces[Joint->JointHandle] = {0.f, F * 0.6f, F * 0.8f};
    Joint->physKinetic(0.01f);
  }
  ASSERT_EQ(ATestListeningJoint::Forces.size(), 1u);
  EXPECT_NEAR(ATestListeningJoint::Forces[0], 5.f, 1e-5f);
  EXPECT_TRUE(Joint->ActorFlags & AActor::bHidden);
}

// The brake wins over the motor; the motor runs either way at its speed;
// without either the wheel runs free. Each step gives the wheel its spin
// axis and measures the suspension.
TEST_F(KineticConstraintTest, CarWheelDriveAndBrake) {
  struct FCase {
    float Brake, Motor, Speed;
    float Expected[2];
  };
  const FCase Cases[] = {
      {0.02f, 100.f, 16384.f, {0.f, 0.02f}},
      {0.f, 100.f, 16384.f, {16384.f * RotToRad, 100.f}},
      {0.f, -100.f, 16384.f, {-16384.f * RotToRad, 100.f}},
      {0.f, 0.005f, 16384.f, {0.f, 0.f}},
  };
  AActor* Chassis = Body(FVector(0, 0, 1));
  AActor* Tyre = Body(FVector(1, 0, 0.8f));
  auto* Wheel = Constraint<AKCarWheelJoint>(Chassis, Tyre, FVector(50, 0, 50));
  Wheel->SteerFlags |= AKCarWheelJoint::bSteeringFixed;
  KInitActorKinetic(Wheel);
  ASSERT_NE(Wheel->JointHandle, nullptr);
  ASSERT_NE(KdtConstraintDCastCarWheel(Wheel->JointHandle), nullptr);
  for (size_t i = 0; i < std::size(Cases); i++) {
    Wheel->WheelBrakeForce = Cases[i].Brake;
    Wheel->WheelMotorForce = Cases[i].Motor;
    Wheel->WheelMotorSpeed = Cases[i].Speed;
    Wheel->preKineticStep(0.01f);
    const std::vector<float> Drive = Args("KdtCarWheelSetHingeLimitedForceMotor", i);
    ASSERT_EQ(Drive.size(), 2u);
    EXPECT_NEAR(Drive[0], Cases[i].Expected[0], 1e-5f) << i;
    EXPECT_NEAR(Drive[1], Cases[i].Expected[1], 1e-5f) << i;
  }
  EXPECT_TRUE(FFakeKinetic::Get().CallsNamed("KdtCarWheelSetSteeringLimitedForceMotor").empty());
  // The frame's primary axis is the world's X here (no rotation): the wheel
  // sits 1 kit unit along it from the joint at (1, 0, 1).
  EXPECT_NEAR(Wheel->SpringOffset, 0.f, 1e-3f);
  // Both bodies asleep: nothing.
  KdtBodyDisable(FKineticKitDouble::BodyOfActor(Chassis));
  KdtBodyDisable(FKineticKitDouble::BodyOfActor(Tyre));
  const size_t Before = FFakeKinetic::Get().CallsNamed("KdtCarWheelSetHingeLimitedForceMotor").size();
  Wheel->preKineticStep(0.01f);
  EXPECT_EQ(FFakeKinetic::Get().CallsNamed("KdtCarWheelSetHingeLimitedForceMotor").size(), Before);
}

// A car's joints to its front wheels become its steering joints (either
// way round); a rear wheel's joint does not; a joint torn down is forgotten.
TEST_F(KineticConstraintTest, ACarKeepsItsFrontWheelJoints) {
  auto* Car = (AKCar*)Body(FVector(0, 0, 1), 0, AKCar::StaticClass());
  AActor* Left = Body(FVector(1, 1, 0.8f));
  AActor* Right = Body(FVector(1, -1, 0.8f));
  AActor* Rear = Body(FVector(-1, 1, 0.8f));
  Car->FrontLeftWheel = Left;
  Car->FrontRightWheel = Right;
  auto* LeftJoint = Constraint<AKCarWheelJoint>(Car, Left, FVector(50, 50, 50));
  auto* RightJoint = Constraint<AKCarWheelJoint>(Right, Car, FVector(50, -50, 50));
  auto* RearJoint = Constraint<AKCarWheelJoint>(Car, Rear, FVector(-50, 50, 50));
  KInitActorKinetic(RearJoint);
  ASSERT_NE(RearJoint->JointHandle, nullptr);
  EXPECT_EQ(Car->FrontLeftJoint, nullptr);
  EXPECT_EQ(Car->FrontRightJoint, nullptr);
  KInitActorKinetic(LeftJoint);
  KInitActorKinetic(RightJoint);
  ASSERT_NE(LeftJoint->JointHandle, nullptr);
  ASSERT_NE(RightJoint->JointHandle, nullptr);
  EXPECT_EQ(Car->FrontLeftJoint, LeftJoint->JointHandle);
  EXPECT_EQ(Car->FrontRightJoint, RightJoint->JointHandle);
  // The steering reads the angle through the joint the car keeps.
  EXPECT_NE(KdtConstraintDCastCarWheel(Car->FrontLeftJoint), nullptr);
  KTermConstraintKinetic(RearJoint);
  EXPECT_EQ(Car->FrontLeftJoint, LeftJoint->JointHandle);
  KTermConstraintKinetic(LeftJoint);
  EXPECT_EQ(Car->FrontLeftJoint, nullptr);
  EXPECT_EQ(Car->FrontRightJoint, RightJoint->JointHandle);
}

// A constraint on a ragdoll (a three-bone chain standing 100 units up, its
// bones 10 apart) joins the body of JoinedBone1, or without one the body
// nearest the joint; a ragdoll's frames are computed anew from the joint's
// placement in that body's frame, without bRecomputeFrames.
TEST_F(KineticConstraintTest, AConstraintOnARagdollJoinsItsBonesBody) {
  ReadChainAsset();
  AActor* Figure = ChainFigure(PHYS_KineticRagDoll);
  USkeletalMeshInstance* Inst = KSkeletalInstance(Figure);
  ASSERT_NE(Inst, nullptr);
  KInitSkeletonKinetic(Inst);
  ASSERT_TRUE(Inst->KRagdoll.bLive);
  struct FCase {
    const char* What;
    const char* Bone;
    INT Joined;  // the bone whose body the joint takes
  };
  const FCase Cases[] = {{"the named bone, not the nearest", "B2", 2}, {"no bone: the nearest", nullptr, 0}};
  AActor* Anchor = Body(FVector(0, 0, 0));
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    AKBSJoint* Joint = Constraint<AKBSJoint>(Figure, Anchor, FVector(0.f, 0.f, 100.f));
    Joint->FrameFlags &= ~AKConstraint::bRecomputeFrames;
    Joint->JoinedBone1 = C.Bone ? FName(C.Bone) : FName(NAME_None);
    KInitActorKinetic(Joint);
    ASSERT_NE(Joint->JointHandle, nullptr);
    FKdtBody* Bone = McdModelGetBody(Inst->KRagdoll.Bones.BoneModels(C.Joined));
    EXPECT_EQ(KdtConstraintGetBody(Joint->JointHandle, 0), Bone);
    EXPECT_EQ(KdtConstraintGetBody(Joint->JointHandle, 1), FKineticKitDouble::BodyOfActor(Anchor));
    // The joint (kit units 0, 0, 2) in the unturned bone's frame; the second
    // body is no ragdoll, so its frame stays as placed (none here).
    MeVector3 At;
    KdtBodyGetPosition(Bone, At);
    EXPECT_NEAR(Joint->Frame1Position.X, -At[0], 1e-4f);
    EXPECT_NEAR(Joint->Frame1Position.Y, -At[1], 1e-4f);
    EXPECT_NEAR(Joint->Frame1Position.Z, 2.f - At[2], 1e-4f);
    EXPECT_NEAR(Joint->Frame1PrimaryAxis.X, 1.f, 1e-4f);
    EXPECT_NEAR(Joint->Frame1SecondaryAxis.Y, 1.f, 1e-4f);
    EXPECT_EQ(Joint->Frame2Position, FVector(0, 0, 0));
    KTermConstraintKinetic(Joint);
  }
  KTermSkeletonKinetic(Inst);
}

// In the level's own order (the ragdoll's actor set up as it is loaded or
// spawned, or switched into the ragdoll mode, then a constraint naming one
// of its bones) the ragdoll is made at once, so the joint takes the named
// bone's body and still holds it after a tick.
TEST_F(KineticConstraintTest, ARagdollSetUpBeforeItsConstraintGivesTheJointItsBone) {
  ReadChainAsset();
  struct FCase {
    const char* What;
    bool bSwitched;  // set up by setPhysics rather than at load or spawn
  };
  const FCase Cases[] = {{"loaded in the ragdoll mode", false}, {"switched into it", true}};
  AActor* Anchor = Body(FVector(0, 0, 0));
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    AActor* Figure = ChainFigure(C.bSwitched ? PHYS_None : PHYS_KineticRagDoll);
    USkeletalMeshInstance* Inst = KSkeletalInstance(Figure);
    ASSERT_NE(Inst, nullptr);
    if (C.bSwitched)
      Figure->setPhysics(PHYS_KineticRagDoll, nullptr, FVector(0.f, 0.f, 1.f));
    else
      KInitActorKinetic(Figure);
    ASSERT_TRUE(Inst->KRagdoll.bLive);
    AKBSJoint* Joint = Constraint<AKBSJoint>(Figure, Anchor, FVector(0.f, 0.f, 100.f));
    Joint->JoinedBone1 = FName("B2");
    KInitActorKinetic(Joint);
    Level->Tick(LEVELTICK_All, 0.05f);
    ASSERT_NE(Joint->JointHandle, nullptr);
    EXPECT_EQ(KdtConstraintGetBody(Joint->JointHandle, 0), McdModelGetBody(Inst->KRagdoll.Bones.BoneModels(2)));
    KTermConstraintKinetic(Joint);
    KTermSkeletonKinetic(Inst);
  }
}

// The steering motor's speed: full outside the deadband (at exactly -tol
// too), in proportion within it, full without a deadband.
TEST(KineticCarWheelSteering, SpeedByTheSteeringError) {
  struct FCase {
    float Target, Current, Deadband, Expected;
  };
  const FCase Cases[] = {
      {0.f, 0.5f, 0.1f, 2.f},   {0.5f, 0.f, 0.1f, -2.f},   {0.f, 0.1f, 0.1f, 2.f},
      {0.05f, 0.f, 0.1f, -1.f}, {0.f, 0.025f, 0.1f, 0.5f}, {0.f, 0.f, 0.1f, 0.f},
      {0.f, 0.f, 0.f, 0.f},     {0.f, 0.3f, 0.f, 2.f},
  };
  for (const FCase& C : Cases)
    EXPECT_NEAR(KCarWheelSteeringSpeed(C.Target, C.Current, C.Deadband, 2.f), C.Expected, 1e-5f)
        << C.Target << " " << C.Current << " " << C.Deadband;
}

}  // namespace
