// The sorted static mesh actor: back-to-front index buffers per view slot.

#include <algorithm>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/IndexBuffer.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshActor.h"

IMPLEMENT_CLASS(AStaticMeshActorSorted)
BEGIN_SCRIPT_LAYOUT(AStaticMeshActorSorted)
  SCRIPT_PROPERTY(ResortDistance, CPF_Edit)
  SCRIPT_NATIVE(LastSortOrigins)
END_SCRIPT_LAYOUT(AStaticMeshActorSorted)

namespace {

// A triangle of a list section and its centroid's squared distance to the
// view point.
struct FIndexedCentroid {
  // Squared distance is enough to order by, so no square root is taken.
  FLOAT Key;
  // Number of the triangle within its section, not an index into the index buffer; its three
  // indices start at FirstIndex + 3 * Index.
  INT Index;
};

}  // namespace

void AStaticMeshActorSorted::Destroy() {
  for (INT View = 0; View < NumViews; View++)
    FreeIndexBuffer(View);
  AStaticMeshActor::Destroy();
}

FStaticIndexBuffer* AStaticMeshActorSorted::GetIndexBuffer(INT View) const {
  return View >= 0 && View < NumViews ? SortedIndexBuffers[View] : nullptr;
}

// Does not test View or StaticMesh itself: SortGeometry has ruled out a bad slot and a null mesh
// before calling. A freed slot has a null SortedMeshes entry, which cannot equal the mesh, so it
// is filled anew.
INT AStaticMeshActorSorted::CheckIndexBuffer(INT View) {
  if (SortedMeshes[View] == StaticMesh && SortedIndexBuffers[View] &&
      SortedIndexBuffers[View]->Indices.Num() == StaticMesh->IndexBuffer.Indices.Num())
    return 0;
  FreeIndexBuffer(View);
  AllocateIndexBuffer(View);
  return 1;
}

// Overwrites the slot's pointer without deleting it, so FreeIndexBuffer must run first.
// SortedMeshes stays null until SortGeometry has filled the buffer.
void AStaticMeshActorSorted::AllocateIndexBuffer(INT View) {
  FStaticIndexBuffer* Buffer = new FStaticIndexBuffer;
  Buffer->Indices.AddZeroed(StaticMesh ? StaticMesh->IndexBuffer.Indices.Num() : 0);
  SortedIndexBuffers[View] = Buffer;
}

void AStaticMeshActorSorted::FreeIndexBuffer(INT View) {
  delete SortedIndexBuffers[View];
  SortedIndexBuffers[View] = nullptr;
  SortedMeshes[View] = nullptr;
}

void AStaticMeshActorSorted::SortGeometry(INT View, const FVector& ViewOrigin) {
  if (!StaticMesh || View < 0 || View >= NumViews)
    return;
  // A replaced buffer holds only zeros, so it is filled even when the viewer has not moved.
  const UBOOL bReplaced = CheckIndexBuffer(View);
  FStaticIndexBuffer* Buffer = SortedIndexBuffers[View];
  if (!Buffer || (!bReplaced && (ViewOrigin - LastSortOrigins[View]).Size() <= ResortDistance))
    return;
  const FVector ViewPoint = WorldToLocal().TransformFVector(ViewOrigin);
  const TArray<_WORD>& Source = StaticMesh->IndexBuffer.Indices;
  const TArray<FVector>& Positions = StaticMesh->VertexStream.Vertices;
  TArray<_WORD>& Dest = Buffer->Indices;
  // The stored form was checked on load: sections lie within the indices and
  // the indices within the vertices; a mesh built in memory is checked here.
  auto Position = [&](INT Index) { return Source(Index) < Positions.Num() ? Positions(Source(Index)) : FVector(0, 0, 0); };
  for (INT s = 0; s < StaticMesh->Sections.Num(); s++) {
    const FStaticMeshSection& Section = StaticMesh->Sections(s);
    const INT First = Section.FirstIndex;
    if (Section.IsStrip) {
      // A strip of n triangles uses n + 2 indices: 10 triangles copy 12. Its triangles share
      // indices, so they cannot be reordered one by one.
      const INT Count = Min<INT>(Section.NumPrimitives + 2, Source.Num() - First);
      for (INT i = 0; i < Count; i++)
        Dest(First + i) = Source(First + i);
      continue;
    }
    const INT NumTriangles = Min<INT>(Section.NumTriangles, (Source.Num() - First) / 3);
    if (NumTriangles <= 0)
      continue;
    FMemMark Mark(GMem);
    FIndexedCentroid* Centroids = NewZeroed<FIndexedCentroid>(GMem, NumTriangles);
    for (INT t = 0; t < NumTriangles; t++) {
      const INT Base = First + 3 * t;
      const FVector Centroid = (Position(Base) + Position(Base + 1) + Position(Base + 2)) / 3.f;
      Centroids[t].Key = (Centroid - ViewPoint).SizeSquared();
      Centroids[t].Index = t;
    }
    // The comparison must stay strict: std::sort requires that equal keys compare false both ways.
    // Triangles at equal distance may come out in either order.
    std::sort(Centroids, Centroids + NumTriangles,
              [](const FIndexedCentroid& A, const FIndexedCentroid& B) { return A.Key > B.Key; });
    // Whole triangles move and each keeps its corner order, so its winding survives. If triangle 2
    // is farthest, k = 0 copies the source indices First + 6 to First + 8 into First to First + 2.
    // Sections keep their ranges, so the mesh's section records fit this buffer too.
    for (INT k = 0; k < NumTriangles; k++)
      for (INT c = 0; c < 3; c++)
        Dest(First + 3 * k + c) = Source(First + 3 * Centroids[k].Index + c);
    Mark.Pop();
  }
  SortedMeshes[View] = StaticMesh;
  Buffer->IncRevision();
  // Kept in world space, because the next call compares it with a world-space origin.
  LastSortOrigins[View] = ViewOrigin;
}
