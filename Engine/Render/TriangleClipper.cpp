/*
 * Projects a mesh's vertices once, then walks its sections and keeps the triangles the projector's
 * volume may touch, cutting those that cross a side when the projector asks for it. The
 * constructor runs the whole pass. Triangles travel as signed references, negative for mesh
 * vertices and zero or above for vertices made by clipping, and AddIndex turns these into
 * positions in Used. Used belongs to one section and is emptied before the next, while Clipped
 * grows over all sections.
 */
#include "Engine/Render/TriangleClipper.h"

#include <cmath>

#include "Engine/Actors/Actor.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderTuning.h"

FProjectorClipMeshSource GProjectorClipMeshSource = nullptr;

// Margin of the clip tests.
static constexpr FLOAT ClipMargin = 0.001f;

// Inside means u and v between 0 and w, and w between NearW and FarW, each widened by ClipMargin.
// With NearW 1 and FarW 10, the point (5, 2, 4) has u above w and gets PCB_UHigh alone. Both
// limits must be set before the first call.
void FTriangleClipper::CalculateClipCode(FUnclippedVertex& V) const {
  const FVector& P = V.Projected;
  V.ClipCode = (P.X < -ClipMargin ? PCB_ULow : 0) | (P.X > P.Z + ClipMargin ? PCB_UHigh : 0) |
               (P.Y < -ClipMargin ? PCB_VLow : 0) | (P.Y > P.Z + ClipMargin ? PCB_VHigh : 0) |
               (P.Z < NearW - ClipMargin ? PCB_Near : 0) | (P.Z > FarW + ClipMargin ? PCB_Far : 0);
}

FTriangleClipper::FTriangleClipper(AActor* InActor, FProjectorRenderInfo* InRenderInfo)
    : Actor(InActor), RenderInfo(InRenderInfo), NearW(0.f), FarW(0.f), bMirrored(0) {
  AProjector* Projector = RenderInfo ? RenderInfo->Projector : nullptr;
  FProjectorClipMesh Mesh;
  if (!Actor || !Projector || !Projector->ProjectedMaterial || !GProjectorClipMeshSource ||
      !GProjectorClipMeshSource(Actor, Mesh))
    return;

  const FMatrix LocalToWorld = Actor->LocalToWorld();
  const FMatrix WorldToLocal = Actor->WorldToLocal();
  // A negative determinant means the transform mirrors the mesh and turns its winding round;
  // AddTriangle swaps it back.
  bMirrored = LocalToWorld.Determinant() < 0.f;
  // Points back toward the projector in local space, so it can be compared with the mesh's
  // untransformed normals.
  const FVector Reversed = WorldToLocal.TransformNormal(-RenderInfo->Direction).SafeNormal();

  // A parallel projector's depth runs from its plane (tan 0 would put the
  // near limit at infinity and clip everything away).
  if (Projector->FieldOfView == 0) {
    NearW = 0.f;
    FarW = (FLOAT)Projector->ProjectionDepth;
  } else {
    const FLOAT T = std::tan(Projector->HalfFieldOfView());
    // The distance at which half the scaled texture width fills the half angle: scale 1, width 256
    // and 45 degrees give 128, and a depth of 1000 then puts FarW at 1128.
    NearW = 0.5f * Projector->DrawScale * (FLOAT)Projector->ProjectedMaterial->MaterialUSize() / T;
    FarW = NearW + (FLOAT)Projector->ProjectionDepth;
  }

  const INT NumVerts = Mesh.Positions.Num();
  Unclipped.AddZeroed(NumVerts);
  for (INT i = 0; i < NumVerts; i++) {
    // A missing normal counts as zero: no offset, and a facing term of 0 unless PRF_NoBackfaceFade
    // is set.
    const FVector Normal = i < Mesh.Normals.Num() ? Mesh.Normals(i) : FVector(0, 0, 0);
    const FVector Offset = LocalToWorld.TransformNormal(Normal) * GProjectorOffset;
    FUnclippedVertex& V = Unclipped(i);
    V.Position = LocalToWorld.TransformFVector(Mesh.Positions(i)) + Offset;
    V.Projected = RenderInfo->Matrix.TransformFVector(V.Position);
    CalculateClipCode(V);
    const FLOAT Facing = (RenderInfo->Flags & PRF_NoBackfaceFade) ? 1.f : Max(0.f, Normal | Reversed);
    FLOAT Along = 1.f;
    // The gradient falls from 1 at Origin to 0 at ProjectionDepth: 250 of 1000 gives 0.75, and
    // with a facing term of 0.5 the Fade is 0.375.
    if ((RenderInfo->Flags & PRF_Gradient) && RenderInfo->ProjectionDepth != 0.f)
      Along = Clamp(1.f - ((V.Position - RenderInfo->Origin) | RenderInfo->Direction) / RenderInfo->ProjectionDepth,
                    0.f, 1.f);
    V.Fade = Facing * Along;
  }

  const UBOOL bClip = (Projector->ProjectorFlags & AProjector::bClipTriangles) != 0;
  for (INT s = 0; s < Mesh.Sections.Num(); s++) {
    const FProjectorClipSection& Section = Mesh.Sections(s);
    if (Section.bSkip)
      continue;
    FStaticProjectorInfo* Record = new FStaticProjectorInfo;
    const TArray<_WORD>& I = Section.Indices;
    const INT NumTris = Section.bStrip ? I.Num() - 2 : I.Num() / 3;
    for (INT t = 0; t < NumTris; t++) {
      INT A, B, C;
      if (!Section.bStrip) {
        A = I(t * 3), B = I(t * 3 + 1), C = I(t * 3 + 2);
      } else if (t & 1) {
        // Odd strip triangles swap their first two indices to keep one winding: for t = 1,
        // positions 2, 1, 3 are read.
        A = I(t + 1), B = I(t), C = I(t + 2);
      } else {
        A = I(t), B = I(t + 1), C = I(t + 2);
      }
      // Repeated indices, as strips use for joins, cover no area, and an index past the vertex
      // list would read outside Unclipped.
      if (A == B || B == C || A == C || A >= NumVerts || B >= NumVerts || C >= NumVerts)
        continue;
      const FUnclippedVertex &VA = Unclipped(A), &VB = Unclipped(B), &VC = Unclipped(C);
      // Three vertices outside the same side leave nothing inside. Fade is never negative, so a
      // zero sum means all three are zero.
      if ((VA.ClipCode & VB.ClipCode & VC.ClipCode) || VA.Fade + VB.Fade + VC.Fade == 0.f)
        continue;
      const UBOOL bCrosses = (VA.ClipCode | VB.ClipCode | VC.ClipCode) != 0;
      // Mesh index 0 becomes reference -1 and 1 becomes -2. A crossing triangle goes in whole when
      // the projector does not clip.
      AddTriangle(Record->Indices, -1 - A, -1 - B, -1 - C, bClip && bCrosses);
    }
    if (!Record->Indices.Num()) {
      delete Record;
      Used.Empty();
      continue;
    }
    for (INT u = 0; u < Used.Num(); u++) {
      const FUnclippedVertex& V = GetVertex(Used(u));
      Record->Vertices.AddItem(FStaticProjectorVertex{V.Position, V.Fade});
    }
    INT CoordinateIndex = 0;
    GetAlphaMaterialForProjector(Record->BitmapMaterial, CoordinateIndex, Record->Switch11, Record->AlphaFunction,
                                 Record->AlphaRef, Section.Skin);
    if (Record->BitmapMaterial) {
      // Each used vertex gets a coordinate, zero if the stream is absent or short, so TexCoords
      // stays parallel to Vertices.
      const UBOOL bHasStream = CoordinateIndex >= 0 && CoordinateIndex < Mesh.UVStreams.Num();
      for (INT u = 0; u < Used.Num(); u++) {
        FStaticProjectorUV UV{0.f, 0.f};
        const INT Ref = Used(u);
        if (bHasStream && Ref < 0 && -1 - Ref < Mesh.UVStreams(CoordinateIndex).Num())
          UV = Mesh.UVStreams(CoordinateIndex)(-1 - Ref);
        Record->TexCoords.AddItem(UV);
      }
    }
    Record->RenderInfo = RenderInfo->AddReference();
    Actor->StaticProjectors.AddItem(Record);
    Used.Empty();
  }
}

// A reference already in Used yields its old position, so triangles share mesh vertices. Positions
// are stored in 16 bits, which limits a section to 65536 used vertices.
void FTriangleClipper::AddIndex(TArray<_WORD>& OutIndices, INT Reference) {
  INT Index = Used.FindItemIndex(Reference);
  if (Index == INDEX_NONE)
    Index = Used.AddItem(Reference);
  OutIndices.AddItem((_WORD)Index);
}

void FTriangleClipper::AddTriangle(TArray<_WORD>& OutIndices, INT A, INT B, INT C, UBOOL bClip) {
  // Swapped before clipping, so the fan cut from the triangle keeps the corrected winding.
  if (bMirrored)
    Exchange(A, C);
  if (bClip) {
    ClipTriangle(OutIndices, A, B, C);
    return;
  }
  AddIndex(OutIndices, A);
  AddIndex(OutIndices, B);
  AddIndex(OutIndices, C);
}

INT FTriangleClipper::AddClippedVertex(INT A, INT B, BYTE ClipBit) {
  static const FLOAT InvSqrt2 = 1.f / appSqrt(2.f);
  FPlane Side;
  switch (ClipBit) {
    case PCB_ULow: Side = FPlane(-1, 0, 0, 0); break;
    case PCB_UHigh: Side = FPlane(InvSqrt2, 0, -InvSqrt2, 0); break;
    case PCB_VLow: Side = FPlane(0, -1, 0, 0); break;
    case PCB_VHigh: Side = FPlane(0, InvSqrt2, -InvSqrt2, 0); break;
    case PCB_Near: Side = FPlane(0, 0, -1, -NearW); break;
    default: Side = FPlane(0, 0, 1, FarW); break;
  }
  const FUnclippedVertex VA = GetVertex(A), VB = GetVertex(B);
  const FLOAT DA = Side.PlaneDot(VA.Projected), DB = Side.PlaneDot(VB.Projected);
  const FLOAT S = DB != DA ? -DA / (DB - DA) : 0.f;
  FClippedVertex V;
  V.Position = VA.Position + (VB.Position - VA.Position) * S;
  V.Projected = VA.Projected + (VB.Projected - VA.Projected) * S;
  V.Fade = VA.Fade + (VB.Fade - VA.Fade) * S;
  // Sides still to come are tested on this code, so it has to be computed for the new point.
  CalculateClipCode(V);
  V.ParentA = A;
  V.ParentB = B;
  V.ClipBit = ClipBit;
  return Clipped.AddItem(V);
}

// Cuts the polygon by one side per pass, reading one buffer and writing the other.
void FTriangleClipper::ClipTriangle(TArray<_WORD>& OutIndices, INT A, INT B, INT C) {
  if (GetVertex(A).ClipCode & GetVertex(B).ClipCode & GetVertex(C).ClipCode)
    return;
  // Each side adds at most one vertex: three plus six fit in 16.
  INT Buffers[2][16] = {{A, B, C}};
  INT Count = 3, From = 0;
  for (BYTE Bit = PCB_ULow; Bit <= PCB_Far && Count; Bit <<= 1) {
    const INT* In = Buffers[From];
    INT* Out = Buffers[From ^ 1];
    INT OutCount = 0;
    // One step can write two entries, so it may start with at most 14 to stay within the 16.
    for (INT i = 0; i < Count && OutCount < 15; i++) {
      const INT Prev = In[(i + Count - 1) % Count], Cur = In[i];
      const UBOOL bPrevIn = !(GetVertex(Prev).ClipCode & Bit), bCurIn = !(GetVertex(Cur).ClipCode & Bit);
      if (bPrevIn && !bCurIn) {
        Out[OutCount++] = AddClippedVertex(Prev, Cur, Bit);
      } else if (!bPrevIn && bCurIn) {
        Out[OutCount++] = AddClippedVertex(Prev, Cur, Bit);
        Out[OutCount++] = Cur;
      } else if (bPrevIn && bCurIn) {
        Out[OutCount++] = Cur;
      }
    }
    Count = OutCount;
    From ^= 1;
  }
  const INT* Poly = Buffers[From];
  // A fan round the first corner: five corners give 0 1 2, 0 2 3 and 0 3 4, and fewer than three
  // give nothing.
  for (INT k = 2; k < Count; k++) {
    AddIndex(OutIndices, Poly[0]);
    AddIndex(OutIndices, Poly[k - 1]);
    AddIndex(OutIndices, Poly[k]);
  }
}
