// Collision of a posed skeletal character: traces against the collision
// models of its bone boxes (asked for by the trace or by the owner's flag,
// reporting the box's hit name), point checks, bone spheres that bound the
// mesh but are never hit, the collision box, and a ragdoll's zero-extent
// traces tested against its bone models.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticCollision.h"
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

// A ragdoll's zero-extent traces test its bone models (kit units, 50 world
// units to one): the nearest hit wins whatever the bone order, and records
// its bone; a miss forgets the last bone; a box trace gets the cylinder.
TEST_F(SkeletalMeshCollisionTest, ARagdollsLineTraceHitsItsNearestBoneModel) {
  Pawn->PhysicsMode = PHYS_KineticRagDoll;
  // Balls of radius 10 on bone 1 at x = 150 and on bone 2 at x = 100, on
  // the trace's line at height 10; bone 0 has no model.
  MeMatrix4 Far = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3.f, 0, 0.2f, 1}};
  MeMatrix4 Near = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2.f, 0, 0.2f, 1}};
  FKineticRagdoll& R = Inst->KRagdoll;
  R.Bones.BoneModels.AddZeroed(3);
  for (auto [Bone, TM] : {std::pair{1, &Far}, std::pair{2, &Near}}) {
    R.Bones.BoneModels(Bone) = McdModelCreate(McdSphereCreate(nullptr, 0.2f));
    McdModelSetTransformPtr(R.Bones.BoneModels(Bone), TM);
  }
  FCheckResult Hit;
  ASSERT_FALSE(Trace(Hit, 10.f, 0));
  EXPECT_NEAR(Hit.Location.X, 90.f, 1e-3f);
  EXPECT_NEAR(Hit.Normal.X, -1.f, 1e-5f);
  EXPECT_NEAR(Hit.Time, 0.45f, 1e-5f) << "1.8 of a 4-unit segment";
  EXPECT_EQ(Hit.Item, 2);
  EXPECT_EQ(R.LastHitBone, 2);
  EXPECT_EQ(Hit.Actor, Pawn);
  EXPECT_EQ(Hit.Primitive, Mesh);
  // The far ball alone, once the near one has moved off the line.
  Near[3][1] = 1.f;
  ASSERT_FALSE(Trace(Hit, 10.f, 0));
  EXPECT_EQ(Hit.Item, 1);
  EXPECT_NEAR(Hit.Time, 0.7f, 1e-5f);
  EXPECT_TRUE(Trace(Hit, 40.f, 0)) << "above both";
  EXPECT_EQ(R.LastHitBone, -1);
  // A box trace gets the cylinder (radius 20 about x = 100).
  ASSERT_FALSE(Trace(Hit, 10.f, 0, FVector(2.f, 2.f, 2.f)));
  EXPECT_NEAR(Hit.Location.X, 78.f, 0.5f);
  for (INT Bone : {1, 2}) {
    FMcdGeometry* Ball = McdModelGetGeometry(R.Bones.BoneModels(Bone));
    McdModelDestroy(R.Bones.BoneModels(Bone));
    McdGeometryDestroy(Ball);
  }
  R.Bones.BoneModels.Empty();
}

}  // namespace
