// The skinning palette: a full palette of 128 bones, identity rows for the
// reference pose, a moved bone's row, a master pose copied first and a mesh
// too large for the palette refused.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Animation/SkeletalRender.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

class SkeletalRenderTest : public FEngineTest {
public:
  USkeletalMesh* Mesh = nullptr;
  USkeletalMeshInstance* Instance = nullptr;

  // A mesh of NumBones bones whose reference frames are turned and moved
  // bone by bone; the instance holds the reference pose.
  void MakeMesh(INT NumBones) {
    Mesh = (USkeletalMesh*)Make(USkeletalMesh::StaticClass());
    Instance = (USkeletalMeshInstance*)Make(USkeletalMeshInstance::StaticClass());
    Mesh->RefSkeleton.AddZeroed(NumBones);
    Mesh->RefBasesInverse.AddZeroed(NumBones);
    Instance->SpaceBases.AddZeroed(NumBones);
    for (INT i = 0; i < NumBones; i++) {
      Mesh->RefSkeleton(i).Name = FName(*FString::Printf("Bone%d", i));
      const FCoords Ref = FCoords(FVector((FLOAT)i, 2.f * i, -3.f), FVector(1, 0, 0), FVector(0, 1, 0),
                                  FVector(0, 0, 1)) / FRotator(i * 300, i * 500, i * 100);
      Instance->SpaceBases(i) = Ref;
      Mesh->RefBasesInverse(i) = Ref.PivotInverse();
    }
  }
};

void ExpectRow(const FPlane& Row, FLOAT X, FLOAT Y, FLOAT Z, FLOAT W) {
  EXPECT_NEAR(Row.X, X, 1e-4f);
  EXPECT_NEAR(Row.Y, Y, 1e-4f);
  EXPECT_NEAR(Row.Z, Z, 1e-4f);
  EXPECT_NEAR(Row.W, W, 1e-3f);
}

TEST_F(SkeletalRenderTest, OneHundredTwentyEightBonesInTheReferencePoseFillThePaletteWithIdentityRows) {
  MakeMesh(128);
  EXPECT_EQ(ComputeSkinningBones(Mesh, Instance, nullptr), 128);
  EXPECT_EQ(g_BoneTableUsed, 384);
  EXPECT_EQ(g_NumMasterBoneNames, 128);
  EXPECT_EQ(g_NumBoneNames, 0);
  EXPECT_EQ(g_MasterBoneNames[127], FName("Bone127"));
  for (INT i = 0; i < 128; i += 9) {
    SCOPED_TRACE(i);
    ExpectRow(g_BoneTable[i * 3 + 0], 1, 0, 0, 0);
    ExpectRow(g_BoneTable[i * 3 + 1], 0, 1, 0, 0);
    ExpectRow(g_BoneTable[i * 3 + 2], 0, 0, 1, 0);
  }
}

TEST_F(SkeletalRenderTest, AMovedBoneMapsItsReferenceVerticesToItsPoseAndAMasterPoseIsCopiedFirst) {
  MakeMesh(3);
  USkeletalMeshInstance* Master = (USkeletalMeshInstance*)Make(USkeletalMeshInstance::StaticClass());
  Master->SpaceBases.AddZeroed(2);
  Master->SpaceBases(0) = Instance->SpaceBases(0);
  // Bone 1 moved by (10, 0, 0) in mesh space.
  Master->SpaceBases(1) = Instance->SpaceBases(1);
  Master->SpaceBases(1).Origin += FVector(10, 0, 0);
  EXPECT_EQ(ComputeSkinningBones(Mesh, Instance, Master), 3);
  EXPECT_EQ(Instance->SpaceBases(1).Origin, Master->SpaceBases(1).Origin);
  ExpectRow(g_BoneTable[3], 1, 0, 0, 10);
  ExpectRow(g_BoneTable[4], 0, 1, 0, 0);
  ExpectRow(g_BoneTable[8], 0, 0, 1, 0);
}

TEST_F(SkeletalRenderTest, AMeshLargerThanThePaletteIsRefused) {
  MakeMesh(129);
  g_BoneTableUsed = 12;
  EXPECT_EQ(ComputeSkinningBones(Mesh, Instance, nullptr), 0);
  EXPECT_EQ(g_BoneTableUsed, 0);
}

}  // namespace
