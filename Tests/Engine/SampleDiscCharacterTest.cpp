// The sample disc's character package as the disc tool writes it, loaded by
// the engine: every drawn batch of the soldier, the car and the figure is a
// triangle strip (the way the engine draws a skinned batch), so it holds two
// indices more than its section's triangles, and every triangle
// of the strip is a real one, wound the same way against the vertex normals
// as all the others.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tools/ScriptPackages/CharacterPackage.h"

namespace {

class SampleDiscCharacterTest : public FEngineTest {};

// Three floats of vertex V of an interleaved buffer at byte offset Offset.
FVector VertexFloats(const FSkelMeshVertexBuffer& B, INT V, INT Offset) {
  FLOAT F[3];
  std::memcpy(F, &B.VertexData(V * B.Stride + Offset), sizeof(F));
  return FVector(F[0], F[1], F[2]);
}

}  // namespace

TEST_F(SampleDiscCharacterTest, EachDrawnBatchIsAStripOfItsSectionsTrianglesAllFacingOneWay) {
  const std::vector<BYTE> File = CharacterPackageBytes();
  Disc.SetFile("../System/DiscCharacter.u", std::string(File.begin(), File.end()));
  INT Facing = 0;  // the sign every triangle's face normal has against its vertex normals
  for (const char* Name : {"DiscCharacter.Soldier", "DiscCharacter.Car", "DiscCharacter.Figure"}) {
    SCOPED_TRACE(Name);
    USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticLoadObject(USkeletalMesh::StaticClass(), nullptr, Name,
                                                                     nullptr, LOAD_None, nullptr);
    ASSERT_NE(Mesh, nullptr) << Warn.All();
    ASSERT_EQ(Mesh->LODModels.Num(), 1);
    FStaticLODModel& Model = Mesh->LODModels(0);
    // The interleaved vertices in the order the loaded indices name.
    FSkelMeshVertexBuffer Vertices;
    ASSERT_TRUE(Model.SkinStreams[DRAWN_VARIANT].Buffer.MakeStoredForm(Vertices));
    const TArray<_WORD>& Indices = Model.IndexBuffers[DRAWN_VARIANT].Indices;
    // Each quad is a section of two triangles (the car has its body's side
    // and four wheels); the figure has a section of eight for each of its
    // ten limbs. Every section is one batch.
    const bool bFigure = std::strcmp(Name, "DiscCharacter.Figure") == 0;
    const bool bCar = std::strcmp(Name, "DiscCharacter.Car") == 0;
    ASSERT_EQ(Model.Sections.Num(), bFigure ? 10 : bCar ? 5 : 1);
    for (INT i = 0; i < Model.Sections.Num(); i++) {
      const FSkelMeshSection& Section = Model.Sections(i);
      EXPECT_EQ(Section.NumTriangles, bFigure ? 8 : 2);
      ASSERT_EQ(Section.BatchLists[DRAWN_VARIANT].Num(), 1);
      const FBoneRemapTable& Batch = Section.BatchLists[DRAWN_VARIANT](0);
      EXPECT_EQ(Batch.NumIndices, DWORD(Section.NumTriangles) + 2);
      ASSERT_LE(Batch.FirstIndex + Batch.NumIndices, DWORD(Indices.Num()));
      for (DWORD t = 0; t + 2 < Batch.NumIndices; t++) {
        // A strip's odd triangles take their first two corners swapped.
        INT Corner[3] = {Indices(INT(Batch.FirstIndex + t)), Indices(INT(Batch.FirstIndex + t + 1)),
                         Indices(INT(Batch.FirstIndex + t + 2))};
        if (t & 1)
          std::swap(Corner[0], Corner[1]);
        FVector P[3], NormalSum(0, 0, 0);
        for (INT c = 0; c < 3; c++) {
          ASSERT_LT(Corner[c], Vertices.NumVertices);
          P[c] = VertexFloats(Vertices, Corner[c], Vertices.PositionOffset);
          NormalSum += VertexFloats(Vertices, Corner[c], Vertices.NormalOffset);
        }
        const FVector Face = (P[1] - P[0]) ^ (P[2] - P[0]);
        ASSERT_GT(Face.Size(), 1.f) << "triangle " << t << " has no area";
        const FLOAT Along = Face | NormalSum;
        ASSERT_NE(Along, 0.f) << "triangle " << t << " stands edge-on to its normals";
        const INT Sign = Along > 0.f ? 1 : -1;
        if (!Facing)
          Facing = Sign;
        EXPECT_EQ(Sign, Facing) << "triangle " << t << " is wound the other way";
      }
    }
  }
  // Every triangle is wound against its normals, as the renderer draws the
  // side the normals light.
  EXPECT_EQ(Facing, -1);
}

// The car's body side follows its body bone, and each wheel is a square
// around its wheel bone skinned wholly to it, so that turning the bone
// turns what is drawn of the wheel.
TEST_F(SampleDiscCharacterTest, TheCarsWheelsAreSkinnedToTheirWheelBones) {
  const std::vector<BYTE> File = CharacterPackageBytes();
  Disc.SetFile("../System/DiscCharacter.u", std::string(File.begin(), File.end()));
  USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticLoadObject(USkeletalMesh::StaticClass(), nullptr,
                                                                   "DiscCharacter.Car", nullptr, LOAD_None, nullptr);
  ASSERT_NE(Mesh, nullptr) << Warn.All();
  FStaticLODModel& Model = Mesh->LODModels(0);
  FSkelMeshVertexBuffer Vertices;
  ASSERT_TRUE(Model.SkinStreams[DRAWN_VARIANT].Buffer.MakeStoredForm(Vertices));
  const TArray<_WORD>& Indices = Model.IndexBuffers[DRAWN_VARIANT].Indices;
  const char* Skinned[] = {"Body", "WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  ASSERT_EQ(Model.Sections.Num(), INT(std::size(Skinned)));
  for (INT i = 0; i < Model.Sections.Num(); i++) {
    SCOPED_TRACE(Skinned[i]);
    const FBoneRemapTable& Batch = Model.Sections(i).BatchLists[DRAWN_VARIANT](0);
    ASSERT_EQ(Batch.Bones.Num(), 1);
    const INT Bone = Mesh->MatchRefBone(FName(Skinned[i]));
    ASSERT_GE(Bone, 0);
    EXPECT_EQ(INT(Batch.Bones(0)), Bone);
    const FVector BonePlace = Mesh->RefSkeleton(Bone).BonePos.Position;
    FVector Sum(0, 0, 0);
    for (DWORD k = 0; k < Batch.NumIndices; k++) {
      const INT V = Indices(INT(Batch.FirstIndex + k));
      EXPECT_EQ(Vertices.VertexData(V * Vertices.Stride + Vertices.WeightOffset), 255) << "wholly its bone";
      EXPECT_EQ(Vertices.VertexData(V * Vertices.Stride + Vertices.IndexOffset), 0) << "the batch's one bone";
      Sum += VertexFloats(Vertices, V, Vertices.PositionOffset);
    }
    if (i > 0) {
      // A wheel's square is centred on its bone.
      const FVector Centre = Sum / FLOAT(Batch.NumIndices);
      EXPECT_NEAR((Centre - BonePlace).Size(), 0.f, 1e-3f);
    }
  }
}
