// Collision of a posed skeletal character: traces against the collision
// models of its bone boxes (asked for by the trace or by the owner's flag,
// reporting the box's hit name), point checks, bone spheres that bound the
// mesh but are never hit, the collision box, and a ragdoll's zero-extent
// traces through the physics kit's segment check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Model.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

namespace {

constexpr DWORD TRACE_BoneBoxes = 0x10000;

class SkeletalMeshCollisionTest : public FEngineLevelTest {
public:
  APawn* Pawn = nullptr;
  USkeletalMesh* Mesh = nullptr;
  USkeletalMeshInstance* Inst = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    // Bones B0 at the actor's place, B1 10 and B2 20 above it; the set turns
    // every bone 90 degrees about Z.
    Mesh = MakeTestChainMesh(3, "Boxed");
    UMeshAnimation* Anim = MakeTestChainSet(3);
    AddTestSequence(Anim, "Turned", 10, 90.f);
    Mesh->DefaultAnimation = Anim;
    Pawn = (APawn*)Place(APawn::StaticClass(), "Boxed", FVector(100.f, 0.f, 0.f), 20.f, 40.f);
    Pawn->Mesh = Mesh;
    Pawn->DrawType = 2;
    Pawn->DrawScale = 1.f;
    Pawn->DrawScale3D = FVector(1.f, 1.f, 1.f);
    Inst = Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Pawn));
    ASSERT_NE(Inst, nullptr);
  }

  // A box on Bone reaching Half around the bone along each axis, reported as HitName.
  void AddBox(const char* Bone, const char* HitName, FLOAT Half) {
    FSkelBoneBox& Box = *::new (Mesh->BoneBoxes) FSkelBoneBox();
    Box.BoneName = FName(Bone);
    Box.HitName = FName(HitName);
    UModel* Model = (UModel*)Make(UModel::StaticClass());
    FModelBuilder::SolidBox(FBox(FVector(-Half, -Half, -Half), FVector(Half, Half, Half))).Build(Model);
    Mesh->BoneBoxModels.AddItem(Model);
  }
  void AddSphere(const char* Bone, const FVector& Offset, FLOAT Radius) {
    FSkelBoneSphere& Sphere = *::new (Mesh->BoneSpheres) FSkelBoneSphere();
    Sphere.BoneName = FName(Bone);
    Sphere.Offset = Offset;
    Sphere.Radius = Radius;
  }

  // A horizontal line along X at Height through the pawn.
  UBOOL Trace(FCheckResult& Hit, FLOAT Height, DWORD TraceFlags, const FVector& Extent = FVector(0.f, 0.f, 0.f)) {
    Hit = FCheckResult(1.f);
    return Mesh->LineCheck(Hit, Pawn, FVector(200.f, 0.f, Height), FVector(0.f, 0.f, Height), Extent, 0, TraceFlags);
  }
};

TEST_F(SkeletalMeshCollisionTest, ATraceAskingForBonesHitsTheNearestBoxAndReportsItsHitName) {
  AddBox("B1", "Chest", 3.f);
  AddBox("B2", "Head", 4.f);
  Mesh->Materials.AddItem(nullptr);
  FCheckResult Hit;
  ASSERT_FALSE(Trace(Hit, 20.f, TRACE_BoneBoxes)) << "the head's box at 20";
  EXPECT_EQ(Hit.BoneName, FName("Head"));
  EXPECT_NEAR(Hit.Location.X, 96.f, 1.f) << "the model's walk stops just short of the face";
  EXPECT_NEAR(Hit.Time, 0.48f, 0.01f);
  ASSERT_FALSE(Trace(Hit, 10.f, TRACE_BoneBoxes));
  EXPECT_EQ(Hit.BoneName, FName("Chest"));
  EXPECT_NEAR(Hit.Location.X, 97.f, 1.f);
  EXPECT_TRUE(Trace(Hit, 30.f, TRACE_BoneBoxes)) << "above the head";
  EXPECT_FLOAT_EQ(Hit.Time, 1.f);
  // The owner was put back after each box.
  EXPECT_EQ(Pawn->Location, FVector(100.f, 0.f, 0.f));
  EXPECT_EQ(Pawn->Rotation, FRotator(0, 0, 0));
}

TEST_F(SkeletalMeshCollisionTest, BonesAreTestedForTheOwnersFlagAndOtherwiseItsCylinder) {
  AddBox("B2", "Head", 4.f);
  FCheckResult Hit;
  // Without the flag the cylinder (radius 20) stops the line first.
  ASSERT_FALSE(Trace(Hit, 20.f, 0));
  EXPECT_EQ(Hit.BoneName, NAME_None);
  EXPECT_NEAR(Hit.Location.X, 80.f, 0.5f);
  Pawn->ActorFlags2 |= AActor::bUseBoneCollision;
  ASSERT_FALSE(Trace(Hit, 20.f, 0));
  EXPECT_EQ(Hit.BoneName, FName("Head"));
  EXPECT_FALSE(Mesh->UseCylinderCollision(Pawn));
}

TEST_F(SkeletalMeshCollisionTest, SpheresAloneAreNeverHitButBoundTheBox) {
  AddSphere("B2", FVector(0.f, 0.f, 0.f), 5.f);
  FCheckResult Hit;
  EXPECT_TRUE(Trace(Hit, 20.f, TRACE_BoneBoxes));
  EXPECT_FLOAT_EQ(Hit.Time, 1.f);
  Pawn->MeshInstance = Inst;
  const FBox Box = Mesh->GetCollisionBoundingBox(Pawn);
  ASSERT_TRUE(Box.IsValid);
  EXPECT_NEAR(Box.Min.X, 95.f, 1e-3f);
  EXPECT_NEAR(Box.Max.X, 105.f, 1e-3f);
  EXPECT_NEAR(Box.Min.Z, 15.f, 1e-3f);
  EXPECT_NEAR(Box.Max.Z, 25.f, 1e-3f);
}

TEST_F(SkeletalMeshCollisionTest, TheCollisionBoxTakesEveryPosedBoxAndSphere) {
  AddBox("B1", "Chest", 3.f);
  AddSphere("B2", FVector(0.f, 0.f, 2.f), 4.f);
  ASSERT_TRUE(Inst->PlayAnim(0, FName("Turned"), 1.f, 0.f, 0, 0));
  Pawn->MeshInstance = Inst;
  const FBox Box = Mesh->GetCollisionBoundingBox(Pawn);
  ASSERT_TRUE(Box.IsValid);
  EXPECT_NEAR(Box.Min.Z, 7.f, 1e-3f) << "the chest box's bottom";
  EXPECT_NEAR(Box.Max.Z, 26.f, 1e-3f) << "the sphere's top: 20 + 2 + 4";
  EXPECT_NEAR(Box.Min.X, 96.f, 1e-3f);
  EXPECT_NEAR(Box.Max.X, 104.f, 1e-3f);
  // Without boxes or spheres, the owner's cylinder (one unit larger).
  Mesh->BoneBoxes.Empty();
  Mesh->BoneBoxModels.Empty();
  Mesh->BoneSpheres.Empty();
  const FBox Cylinder = Mesh->GetCollisionBoundingBox(Pawn);
  EXPECT_EQ(Cylinder.Min, FVector(79.f, -21.f, -41.f));
}

TEST_F(SkeletalMeshCollisionTest, BoxesWithoutTheirModelsAreNeverHit) {
  AddBox("B2", "Head", 4.f);
  Mesh->BoneBoxModels.Empty();
  FCheckResult Hit;
  EXPECT_TRUE(Trace(Hit, 20.f, TRACE_BoneBoxes));
  Hit = FCheckResult(1.f);
  EXPECT_TRUE(Mesh->PointCheck(Hit, Pawn, FVector(100.f, 0.f, 20.f), FVector(1.f, 1.f, 1.f), 0));
}

TEST_F(SkeletalMeshCollisionTest, APointCheckStopsAtTheFirstBoxItOverlaps) {
  AddBox("B1", "Chest", 3.f);
  AddBox("B2", "Head", 4.f);
  FCheckResult Hit(1.f);
  EXPECT_FALSE(Mesh->PointCheck(Hit, Pawn, FVector(100.f, 0.f, 21.f), FVector(1.f, 1.f, 1.f), 0));
  Hit = FCheckResult(1.f);
  EXPECT_TRUE(Mesh->PointCheck(Hit, Pawn, FVector(100.f, 0.f, 40.f), FVector(1.f, 1.f, 1.f), 0));
  EXPECT_EQ(Pawn->Location, FVector(100.f, 0.f, 0.f));
}

// The kit's answer for the ragdoll segment checks of one test.
FKineticSegmentHit GSegmentAnswer;
std::vector<std::string> GSegmentCalls;
UBOOL AnswerSegment(AActor* Actor, const FLOAT* Start, const FLOAT* End, FKineticSegmentHit& Hit) {
  GSegmentCalls.push_back(std::to_string(Start[0]) + ">" + std::to_string(End[0]));
  if (GSegmentAnswer.Body < 0)
    return 0;
  Hit = GSegmentAnswer;
  return 1;
}

TEST_F(SkeletalMeshCollisionTest, ARagdollTakesZeroExtentTracesThroughTheKitsSegmentCheck) {
  Pawn->PhysicsMode = PHYS_KineticRagDoll;
  GKineticSegmentHook = AnswerSegment;
  GSegmentAnswer = {{1.8f, 0.f, 0.2f}, FVector(-1.f, 0.f, 0.f), 1.8f, 3};
  FCheckResult Hit;
  ASSERT_FALSE(Trace(Hit, 10.f, 0));
  EXPECT_EQ(GSegmentCalls, (std::vector<std::string>{"0.000000>4.000000"})) << "in kit units";
  EXPECT_NEAR(Hit.Location.X, 90.f, 1e-3f);
  EXPECT_NEAR(Hit.Time, 0.45f, 1e-5f) << "1.8 of a 4-unit segment";
  EXPECT_EQ(Hit.Item, 3);
  EXPECT_EQ(Hit.Actor, Pawn);
  EXPECT_EQ(Hit.Primitive, Mesh);
  // No body hit; a box trace gets the cylinder.
  GSegmentAnswer.Body = -1;
  EXPECT_TRUE(Trace(Hit, 10.f, 0));
  GSegmentCalls.clear();
  EXPECT_FALSE(Trace(Hit, 10.f, 0, FVector(2.f, 2.f, 2.f)));
  EXPECT_TRUE(GSegmentCalls.empty());
  GKineticSegmentHook = nullptr;
}

}  // namespace
