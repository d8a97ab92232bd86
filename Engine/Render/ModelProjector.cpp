// Projections fixed to BSP polygons.
#include "Engine/Render/Model.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderTuning.h"

// Builds a record of one BSP node's polygon as a projector covers it and hangs it on the node.
// Expired records are dropped first, then the polygon's vertices get a fade and, where the surface
// has a bitmap, texture coordinates. The optional six planes cut both arrays in step, and the
// result is pushed off the surface. Info gains a reference only if some vertices survive.
void UModel::AttachProjector(INT iNode, FProjectorRenderInfo* Info, const FPlane* Frustum) {
  if (!Info || iNode < 0 || iNode >= Nodes.Num())
    return;
  FBspNode& Node = Nodes(iNode);
  if (Node.iSurf < 0 || Node.iSurf >= Surfs.Num())
    return;
  const FBspSurf& Surf = Surfs(Node.iSurf);
  const FVector Offset = (Surf.vNormal >= 0 && Surf.vNormal < Vectors.Num() ? Vectors(Surf.vNormal) : FVector(Node.Plane)) *
                         GProjectorOffset;
  // A zero depth gives 0 here, so the gradient below stays at 1 instead of dividing by zero.
  const FLOAT InvMax = Info->ProjectionDepth != 0.f ? 1.f / Info->ProjectionDepth : 0.f;

  // Records whose projection expired go first.
  const DOUBLE Time = Info->Projector ? (DOUBLE)Info->Projector->LevelTime() : 0.0;
  // Runs from the end so that Remove(i) shifts only entries already visited.
  for (INT i = Node.Projectors.Num() - 1; i >= 0; i--) {
    FStaticProjectorInfo* Old = Node.Projectors(i);
    if (Old->RenderInfo && !Old->RenderInfo->Render(Time)) {
      Old->RenderInfo = nullptr;  // Render dropped its reference
      delete Old;
      Node.Projectors.Remove(i);
    }
  }

  FStaticProjectorInfo* Record = new FStaticProjectorInfo;
  // With unit vectors this is 1 for a polygon met head on and 0 for one edge-on or facing away;
  // such a polygon still gets a record, with zero fade.
  const FLOAT Facing = (Info->Flags & PRF_NoBackfaceFade) ? 1.f : Max(0.f, FVector(Node.Plane) | -Info->Direction);
  // Taken last to first, so the record winds opposite to the node's own vertex order.
  for (INT k = Node.NumVertices - 1; k >= 0; k--) {
    const INT iVert = Node.iVertPool + k;
    if (iVert < 0 || iVert >= Verts.Num() || Verts(iVert).pVertex < 0 || Verts(iVert).pVertex >= Points.Num())
      continue;
    const FVector P = Points(Verts(iVert).pVertex);
    FLOAT Along = 1.f;
    // Fades along the projection: at depth 200, a point 50 units from the origin gets 1 - 50/200 =
    // 0.75.
    if (Info->Flags & PRF_Gradient)
      Along = Clamp(1.f - ((P - Info->Origin) | Info->Direction) * InvMax, 0.f, 1.f);
    Record->Vertices.AddItem(FStaticProjectorVertex{P, Facing * Along});
  }

  INT CoordinateIndex = 0, Switch11 = 0;
  BYTE AlphaFunction = 0, AlphaRef = 0;
  GetAlphaMaterialForProjector(Record->BitmapMaterial, CoordinateIndex, Switch11, AlphaFunction, AlphaRef,
                               Surf.Material);
  if (UBitmapMaterial* Base = Record->BitmapMaterial) {
    const INT USize = Base->MaterialUSize(), VSize = Base->MaterialVSize();
    const UBOOL bAxes = USize > 0 && VSize > 0 && Surf.vTextureU >= 0 && Surf.vTextureU < Vectors.Num() &&
                        Surf.vTextureV >= 0 && Surf.vTextureV < Vectors.Num() && Surf.pBase >= 0 &&
                        Surf.pBase < Points.Num();
    const FVector UAxis = bAxes ? Vectors(Surf.vTextureU) / (FLOAT)USize : FVector(0, 0, 0);
    const FVector VAxis = bAxes ? Vectors(Surf.vTextureV) / (FLOAT)VSize : FVector(0, 0, 0);
    const FVector BasePoint = bAxes ? Points(Surf.pBase) : FVector(0, 0, 0);
    // Every vertex gets an entry, zero when the axes are unusable, so the two arrays stay
    // index-aligned for clipping.
    for (INT i = 0; i < Record->Vertices.Num(); i++) {
      const FVector Rel = Record->Vertices(i).Position - BasePoint;
      Record->TexCoords.AddItem(FStaticProjectorUV{Rel | UAxis, Rel | VAxis});
    }
  }

  if (Frustum) {
    const UBOOL bUV = Record->TexCoords.Num() == Record->Vertices.Num();
    for (INT p = 0; p < 6 && Record->Vertices.Num(); p++) {
      TArray<FStaticProjectorVertex> Verts2;
      TArray<FStaticProjectorUV> UVs2;
      const INT Count = Record->Vertices.Num();
      for (INT i = 0; i < Count; i++) {
        const INT Prev = (i + Count - 1) % Count;
        const FStaticProjectorVertex &A = Record->Vertices(Prev), &B = Record->Vertices(i);
        const FLOAT DA = Frustum[p].PlaneDot(A.Position), DB = Frustum[p].PlaneDot(B.Position);
        // Strict signs keep a vertex lying on the plane from also yielding a crossing, and keep
        // the divisor nonzero. With DA = -1 and DB = 3, T is 0.25, a quarter of the way from A to
        // B.
        if (DA * DB < 0.f) {
          const FLOAT T = -DA / (DB - DA);
          Verts2.AddItem(FStaticProjectorVertex{A.Position + (B.Position - A.Position) * T, A.Fade + (B.Fade - A.Fade) * T});
          if (bUV) {
            const FStaticProjectorUV &UA = Record->TexCoords(Prev), &UB = Record->TexCoords(i);
            UVs2.AddItem(FStaticProjectorUV{UA.U + (UB.U - UA.U) * T, UA.V + (UB.V - UA.V) * T});
          }
        }
        // Added after the crossing, which preserves the order around the polygon.
        if (DB >= 0.f) {
          Verts2.AddItem(B);
          if (bUV)
            UVs2.AddItem(Record->TexCoords(i));
        }
      }
      // Swapped in only after the whole pass, since A and B refer into the old array.
      Record->Vertices = Verts2;
      Record->TexCoords = UVs2;
    }
  }

  if (!Record->Vertices.Num()) {
    delete Record;
    return;
  }
  // Moved last, so clipping and texture coordinates use the polygon's true position.
  for (INT i = 0; i < Record->Vertices.Num(); i++) Record->Vertices(i).Position += Offset;
  Record->RenderInfo = Info->AddReference();
  Node.Projectors.AddItem(Record);
}
