/*
 * Fills a mesh by hand from the bottom up: skeleton, vertex stream, strip indices, then the
 * section and batch that draw them. PostLoad runs last because it works on the finished data.
 */
#include "Tests/Support/EngineFixtures/DrawnSkeletalMesh.h"

#include <cstring>
#include <initializer_list>

#include "Core/Object/Object.h"
#include "Engine/Animation/SkeletalMesh.h"

USkeletalMesh* MakeDrawnSkeletalMesh(UObject* Package) {
  USkeletalMesh* Mesh = (USkeletalMesh*)UObject::StaticConstructObject(USkeletalMesh::StaticClass(), Package,
                                                                      FName("Mesh0"), RF_Public);
  for (INT b = 0; b < 2; b++) {
    FMeshBone Bone{};
    Bone.Name = FName(b ? "Spine" : "Root");
    // The root names itself as parent, and the child's parent is bone 0 too.
    Bone.ParentIndex = 0;
    Mesh->RefSkeleton.AddItem(Bone);
  }
  FStaticLODModel* Model = ::new (Mesh->LODModels) FStaticLODModel();
  FSkelMeshVertexBuffer& B = Model->SkinStreams[DRAWN_VARIANT].Buffer;
  B.NumVertices = 4;
  B.Stride = 44;
  B.PositionOffset = 0;
  B.NormalOffset = 12;
  B.ColorOffset = 24;
  B.WeightOffset = 28;
  B.IndexOffset = 32;
  B.TexCoordOffsets[0] = 36;
  // Zeroed because the loop writes three of the four bytes at the weights and at the indices.
  B.VertexData.AddZeroed(4 * 44);
  // Each row adds up to 255, the full weight: 100 + 155 for the second vertex, 3 * 85 for the
  // third.
  const BYTE Weights[4][3] = {{255, 0, 0}, {100, 155, 0}, {85, 85, 85}, {0, 255, 0}};
  const BYTE Bones[4][3] = {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}};
  for (INT v = 0; v < 4; v++) {
    BYTE* R = &B.VertexData(v * 44);
    // Position, then normal, in one 24-byte copy: vertex 2 lies at (12, 2, 0) and faces +Z.
    const FLOAT P[6] = {10.f + v, FLOAT(v), 0.f, 0.f, 0.f, 1.f};
    std::memcpy(R, P, 24);
    const BYTE Color[4] = {BYTE(v), 1, 2, 3};
    std::memcpy(R + 24, Color, 4);
    std::memcpy(R + 28, Weights[v], 3);
    std::memcpy(R + 32, Bones[v], 3);
    const FLOAT UV[2] = {FLOAT(v), -FLOAT(v)};
    std::memcpy(R + 36, UV, 8);
  }
  // One strip of four indices, as the engine draws a skinned batch.
  for (_WORD I : {0, 1, 2, 3})
    Model->IndexBuffers[DRAWN_VARIANT].Indices.AddItem(I);
  FSkelMeshSection* Section = ::new (Model->Sections) FSkelMeshSection();
  // A strip of four indices makes 4 - 2 = 2 triangles.
  Section->NumTriangles = 2;
  FBoneRemapTable* Batch = ::new (Section->BatchLists[DRAWN_VARIANT]) FBoneRemapTable();
  Batch->NumIndices = 4;
  // Batch slots 0 and 1 map to the skeleton bones of the same numbers.
  Batch->Bones.AddItem(0);
  Batch->Bones.AddItem(1);
  Mesh->PostLoad();
  return Mesh;
}
