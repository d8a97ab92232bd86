// The sample disc's character package as the disc tool writes it, loaded by
// the engine: every drawn batch of the soldier, the car and the figure is a
// triangle strip (the way the engine draws a skinned batch), so it holds two
// indices more than its section's triangles, and every triangle
// of the strip is a real one, wound the same way against the vertex normals
// as all the others.
#include <gtest/gtest.h>

#include <cstring>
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
    // Each quad is a section of two triangles; the figure has a section of
    // eight for each of its ten limbs. Every section is one batch.
    const bool bFigure = std::strcmp(Name, "DiscCharacter.Figure") == 0;
    ASSERT_EQ(Model.Sections.Num(), bFigure ? 10 : 1);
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
