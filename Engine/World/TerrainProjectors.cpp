// Projections on terrain. A static projector leaves a record in each sector
// it touches (the touched quads' triangles over their own lifted points,
// faded by facing and depth), handed to the frame's projector batches while
// it lives; a dynamic one is gathered each frame into per-sector quad lists
// drawn over the terrain's own vertex stream right after the terrain.
#include "Core/Foundation/MemStack.h"
#include "Engine/Render/BspDrawList.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/World/TerrainInfo.h"

namespace {

// The far plane's outcode bit, which projections rising above their height
// limit ignore.
constexpr INT kFarPlaneBit = 32;
// How far a projection with a captured matrix is lifted off the surface.
constexpr FLOAT kCapturedLift = 3.f;

// Appends triangle (A, B, C) unless its corners share an outcode bit; the
// inverted terrain's triangles wind the other way.
void AddTriangle(TArray<_WORD>& Indices, const INT* Codes, INT A, INT B, INT C, UBOOL bInverted) {
  if (Codes[A] & Codes[B] & Codes[C])
    return;
  Indices.AddItem(_WORD(A));
  Indices.AddItem(_WORD(bInverted ? C : B));
  Indices.AddItem(_WORD(bInverted ? B : C));
}

}  // namespace

INT CheckVertexForProjector(const FVector& Position, const FPlane* Planes) {
  INT Code = 0;
  for (INT k = 0; k < 6; k++)
    if (Planes[k].PlaneDot(Position) <= 0.f)
      Code |= 1 << k;
  return Code;
}

void UTerrainSector::AttachProjector(AProjector* Projector, FProjectorRenderInfo* RenderInfo, INT MinX, INT MinY,
                                     INT MaxX, INT MaxY) {
  if (!Info || !Projector || !RenderInfo)
    return;
  Info->CheckComputeDataOnLoad();
  const DOUBLE Time = Info->LevelTime();
  for (INT i = 0; i < Projectors.Num(); i++)
    if (!Projectors(i)->RenderInfo->Render(Time)) {
      delete Projectors(i);
      Projectors.Remove(i--);
    }

  const INT W = MaxX - MinX + 2, H = MaxY - MinY + 2;
  // 16-bit indices reach 65536 points: a larger rectangle (more than a whole
  // 255 x 255 sector) would wrap them onto the wrong points.
  if (MaxX < MinX || MaxY < MinY || W * H > 65536)
    return;
  const FProjectorRenderInfo& R = *RenderInfo;
  const UBOOL bInverted = (Info->TerrainFlags & ATerrainInfo::bInverted) != 0;
  const UBOOL bCaptured = (Projector->ProjectorFlags & AProjector::bOnStaticMeshes) != 0;
  // A range of 0 gives no fade along the projection (not a division by zero).
  const FLOAT A = Projector->ProjectionDepth != 0 ? 1.f / (FLOAT)Projector->ProjectionDepth : 0.f;

  FStaticProjectorInfo* Record = new FStaticProjectorInfo;
  if (bCaptured) {
    Record->MatrixValid = 1;
    Record->Matrix = R.Matrix;
  }
  UBOOL bAbove = 0;
  FMemMark Mark(GMem);
  INT* Codes = NewZeroed<INT>(GMem, W * H);
  for (INT y = MinY; y <= MaxY + 1; y++)
    for (INT x = MinX; x <= MaxX + 1; x++) {
      FStaticProjectorVertex V;
      V.Position = Info->GridPoint(x + OffsetX, y + OffsetY);
      if (bCaptured) {
        if (V.Position.Z > Projector->HeightLimit)
          bAbove = 1;
        V.Position.Z += bInverted ? -kCapturedLift : kCapturedLift;
      } else {
        V.Position.Z += bInverted ? -GProjectorOffset : GProjectorOffset;
      }
      const FLOAT Facing = (R.Flags & PRF_NoBackfaceFade) ? 1.f : Max(0.f, GetVertexNormal(x, y) | -R.Direction);
      FLOAT Depth = 1.f;
      if ((R.Flags & PRF_Gradient) && A != 0.f)
        Depth = Clamp(1.f - A * ((V.Position - Projector->Location) | R.Direction), 0.f, 1.f);
      V.Fade = Facing * Depth;
      Codes[Record->Vertices.Num()] = CheckVertexForProjector(V.Position, R.FrustumPlanes);
      Record->Vertices.AddItem(V);
    }
  if (bAbove)
    for (INT i = 0; i < W * H; i++) Codes[i] &= ~kFarPlaneBit;

  for (INT y = MinY; y <= MaxY; y++)
    for (INT x = MinX; x <= MaxX; x++) {
      if (!Info->GetQuadVisibilityBitmap(x + OffsetX, y + OffsetY))
        continue;
      const INT a = (x - MinX) + (y - MinY) * W, d = a + W + 1;
      if (Info->GetEdgeTurnBitmap(x + OffsetX, y + OffsetY)) {
        AddTriangle(Record->Indices, Codes, a, d - 1, a + 1, bInverted);
        AddTriangle(Record->Indices, Codes, d - 1, d, a + 1, bInverted);
      } else {
        AddTriangle(Record->Indices, Codes, a, d - 1, d, bInverted);
        AddTriangle(Record->Indices, Codes, a, d, a + 1, bInverted);
      }
    }
  Mark.Pop();

  if (Record->Indices.Num() == 0) {
    delete Record;
    return;
  }
  Record->RenderInfo = RenderInfo->AddReference();
  Projectors.AddItem(Record);
}

void FDynamicTerrainProjector::GetContents(void* Dest) {
  _WORD* Out = (_WORD*)Dest;
  NumQuads = 0;
  MinIndex = 65535;
  MaxIndex = 0;
  ATerrainInfo* Info = Sector->Info;
  for (INT y = MinY; y <= MaxY; y++)
    for (INT x = MinX; x <= MaxX; x++) {
      const INT GX = x + Sector->OffsetX, GY = y + Sector->OffsetY;
      if (!Info->GetQuadVisibilityBitmap(GX, GY))
        continue;
      const INT a = Sector->GetGlobalVertex(x, y), d = Sector->GetGlobalVertex(x + 1, y + 1);
      const INT Corners[4] = {a, a + 1, d - 1, d};
      INT Shared = ~0;
      for (INT c = 0; c < 4; c++)
        Shared &= CheckVertexForProjector(Info->Vertices(Corners[c]), RenderInfo->FrustumPlanes);
      if (Shared)
        continue;
      if (Info->GetEdgeTurnBitmap(GX, GY)) {
        *Out++ = _WORD(d - 1), *Out++ = _WORD(d), *Out++ = _WORD(a + 1), *Out++ = _WORD(a);
      } else {
        *Out++ = _WORD(a), *Out++ = _WORD(d - 1), *Out++ = _WORD(d), *Out++ = _WORD(a + 1);
      }
      NumQuads++;
      MinIndex = Min(MinIndex, a);
      MaxIndex = Max(MaxIndex, d);
    }
}

void ATerrainInfo::GatherDynamicProjectors(FProjectorRenderInfo** Projectors, INT NumProjectors,
                                           FDynamicTerrainProjector** Heads) {
  for (INT p = 0; p < NumProjectors; p++) {
    FProjectorRenderInfo* R = Projectors[p];
    if (!R)
      continue;
    const FBox Box(R->BoxCenter - R->BoxExtent, R->BoxCenter + R->BoxExtent);
    ForEachSectorUnder(Box, [&](UTerrainSector* Sector, INT Index, INT MinX, INT MinY, INT MaxX, INT MaxY) {
      FDynamicTerrainProjector* D = ::new (GMem) FDynamicTerrainProjector;
      D->Sector = Sector;
      D->RenderInfo = R;
      D->MinX = MinX;
      D->MinY = MinY;
      D->MaxX = MaxX;
      D->MaxY = MaxY;
      D->Next = Heads[Index];
      Heads[Index] = D;
    });
  }
}

void ATerrainInfo::RenderStaticProjectors(UTerrainSector** Visible, INT NumVisible, DOUBLE Time) {
  for (INT v = 0; v < NumVisible; v++)
    BatchStaticProjectors(Visible[v]->Projectors, Time);
}

void ATerrainInfo::RenderDynamicProjectors(FLevelSceneNode* SceneNode, FRenderInterface* RI, UTerrainSector** Visible,
                                           INT NumVisible, FDynamicTerrainProjector** Heads) {
  if (!VertexStreams.Num())
    return;
  const INT Size = Clamp(SectorSize, 2, 256);
  for (INT v = 0; v < NumVisible; v++) {
    UTerrainSector* S = Visible[v];
    // The head of the sector's column and row, which the gathering used; a
    // stored sector whose offsets put it elsewhere (or past the list) has
    // none.
    const SQWORD Index = S->OffsetX / Size + (SQWORD)(S->OffsetY / Size) * SectorsX;
    if (Index < 0 || Index >= Sectors.Num() || Sectors((INT)Index) != S)
      continue;
    FDynamicTerrainProjector* D = Heads[Index];
    if (!D)
      continue;
    RI->PushState();
    for (; D; D = D->Next) {
      FProjectorRenderInfo* R = D->RenderInfo;
      UMaterial* Material = R->GetProjectorMaterial(SceneNode, PC_Terrain, nullptr, 0, 0, 0);
      if (!Material)
        continue;
      R->SetShaderVariables();
      FVertexStreamMap Streams;
      Streams.Streams[Streams.NumStreams++] = &VertexStreams(0);
      RI->SetVertexStreams(Streams);
      const INT Base = RI->SetDynamicIndexBuffer(D, 0);
      RI->SetMaterial(4, Material, nullptr, nullptr, nullptr);
      if (D->NumQuads)
        RI->DrawIndexedPrimitive(0, PT_QuadList, D->NumQuads, Base, D->MinIndex, D->MaxIndex);
    }
    RI->PopState();
  }
}
