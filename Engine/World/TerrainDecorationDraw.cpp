// Terrain decoration drawing, per copy: the layer's display list, a copy's
// draw values and its wind deformation.
#include "Engine/World/TerrainDecorationDraw.h"

#include <cmath>
#include <memory>
#include <vector>

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Sort.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/WorldContentDevice.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/GX/GX.h"
#include "Platform/MTX/MTX.h"
#include "Platform/OS/OS.h"

// The list of the layer being drawn, set by RenderDecorationLayer before any copy is drawn.
GDLObj* gpCurrDisplayList = nullptr;
// The layer's ShaderType; values 1 and 2 let RenderDecorationSector bend the copies in the wind.
INT gCurrDecoShader = 0;
FLOAT gViewMtx[4][4] = {};
// Written only when the view has a player, and otherwise keeps its last value. While it is zero,
// the facing test in RenderDecorationSector rejects each copy.
FVector gCamDir(0.f, 0.f, 0.f);
// The squared fade start and the inverse of the squared fade span, set for each layer before its
// copies are drawn.
FLOAT gDecoFadeOffset = 0.f;
FLOAT gDecoFadeScale = 0.f;
// The wind's share for the current copy. This and the wind values below are set anew for each bent
// copy and read by AddDecorationToVertexBuffer.
FLOAT gBlendFactor = 1.f;
FLOAT gWindScale = 1.f;
FVector gWindVector(0.f, 0.f, 0.f);
FVector gBlast0DirN(0.f, 0.f, 0.f), gBlast1DirN(0.f, 0.f, 0.f);
FVector gBlast0Perp(0.f, 0.f, 0.f), gBlast1Perp(0.f, 0.f, 0.f);
FLOAT gBlast0Flutter = 0.f, gBlast1Flutter = 0.f;
FLOAT gBlast0Knockdown = 0.f, gBlast1Knockdown = 0.f;
// 1 or -1, the factor on the key comparison; SortDecoSectorKeys reads it, so it has to be set
// first.
INT IntSortOrder = 1;

namespace {

constexpr FLOAT kWindTwoPi = 2.f * 3.14159265358979f;
// Squared distances: wind reaches 1200 units (1440000), and its fade takes up the last 40000 of
// the square, from about 1183 units on.
constexpr FLOAT kWindDistSq = 1200.f * 1200.f;
constexpr FLOAT kWindFadeDistSq = 200.f * 200.f;
constexpr FLOAT kWindFadeStartDistSq = kWindDistSq - kWindFadeDistSq;

// A recorded layer list and the memory it lives in, kept for the rest of the
// run as the layers keep their lists.
struct FDecoDisplayList {
  // Layers hold the address of List, so this object must not move once recorded.
  GDLObj List{};
  std::unique_ptr<BYTE[]> Memory;
};
// Holding pointers lets the vector grow without moving the lists that layers point to.
std::vector<std::unique_ptr<FDecoDisplayList>>& DecoDisplayLists() {
  static std::vector<std::unique_ptr<FDecoDisplayList>> Lists;
  return Lists;
}

}  // namespace

// SetupLayerDisplayList sizes the buffer from the index count beforehand, so there is nothing to
// do here.
void DisplayListOverflow() {}

void SetupLayerDisplayList(FDecorationLayer& Layer, UStaticMesh* Mesh) {
  // A mesh the strip cannot be recorded from gets no list (and is not drawn).
  if (!Mesh || !Mesh->Sections.Num() || !Mesh->UVStreams_LUMEN.Num() || !Mesh->IndexBuffer.Indices.Num())
    return;
  const TArray<_WORD>& Indices = Mesh->IndexBuffer.Indices;
  const uint32_t Count = (uint32_t)Indices.Num();
  // One byte, a 16-bit count and two 16-bit values per index make 4 * Count + 3 bytes, rounded up
  // to 32. Ten indices need 43 bytes and get 64.
  const uint32_t Size = (4 * Count + 34) & ~31u;
  auto Owned = std::make_unique<FDecoDisplayList>();
  // 32 bytes more than the list, so the list from the first 32-byte boundary
  // stays inside the allocation.
  Owned->Memory = std::make_unique<BYTE[]>(Size + 32);
  BYTE* Start = (BYTE*)(((PTRINT)Owned->Memory.get() + 31) & ~(PTRINT)31);
  GDSetOverflowCallback(DisplayListOverflow);
  GDInitGDLObj(&Owned->List, Start, Size);
  GDSetCurrent(&Owned->List);
  GDWrite_u8(0x98);
  // The count is written in 16 bits, so the index buffer may hold at most 65535 indices.
  GDWrite_u16((uint16_t)Count);
  // Each index is written twice, for the position and the texture coordinate, in the order
  // SetupDecoVertexFormat declares them.
  for (uint32_t i = 0; i < Count; i++) {
    GDWrite_u16(Indices(i));
    GDWrite_u16(Indices(i));
  }
  // The padding fills the last 32-byte block, and the flush brings the list from the CPU cache to
  // main memory, where the graphics chip reads it.
  GDPadCurr32();
  GDFlushCurrToMem();
  GDSetCurrent(nullptr);
  // The address stays good after the move below, which hands over the pointer and leaves the
  // object where it is.
  Layer.DisplayList = &Owned->List;
  DecoDisplayLists().push_back(std::move(Owned));
}

FDecoRenderData DecoRenderData(const FDecoInfo& Deco, const FVector& ViewOrigin, const FPlane& Ambient) {
  FDecoRenderData R;
  PSMTXConcat(gViewMtx, Deco.Matrix, R.Matrix);
  const FPlane C = Deco.Color.Plane();
  // The ambient share is added to the copy's own colour. The alpha of this sum is not used; the
  // distance fade supplies it.
  const FColor Lit(FPlane(C.X + Ambient.X, C.Y + Ambient.Y, C.Z + Ambient.Z, C.W + Ambient.W));
  R.R = Lit.R;
  R.G = Lit.G;
  R.B = Lit.B;
  const FVector P(Deco.Matrix[0][3], Deco.Matrix[1][3], Deco.Matrix[2][3]);
  // Saturating: with a zero fade span (DecoDistanceScale 0.8 puts the end on
  // the start) the scale is infinite and the alpha is 0 or 255.
  const DOUBLE Fade = 255.0 * (1.0 - (DOUBLE)gDecoFadeScale * ((DOUBLE)(P - ViewOrigin).SizeSquared() - gDecoFadeOffset));
  // With a fade from 1000 to 2000 units, a copy 1500 units away gives 255 * (1 - 1250000 /
  // 3000000) = 148.75, so alpha 148. Nearer than the start the value exceeds 255, past the end it
  // is negative, and both are clamped.
  const INT A = appSaturatedTrunc(Fade);
  R.A = (BYTE)(A < 0 ? 0 : A > 255 ? 255 : A);
  return R;
}

FLOAT DecoWindBlend(FLOAT DistSq) {
  // -1 means no wind at all, which the caller tells from a blend of 0 or more. Written as a
  // negation so that NaN ends here too.
  if (!(DistSq < kWindDistSq))
    return -1.f;
  // At a squared distance of 1420000, halfway through the fade, the result is 0.5.
  return DistSq > kWindFadeStartDistSq ? 1.f - (DistSq - kWindFadeStartDistSq) / kWindFadeDistSq : 1.f;
}

void SetupDecoWind(const FDecoInfo& Deco) {
  // Turns a cycle position into a swing between 0 and 1: position 0 gives 1, a half gives 0, and a
  // whole cycle returns to 1.
  const FLOAT WindPhase = 0.5f + 0.5f * std::cos(kWindTwoPi * g_WindCycles.X);
  const FLOAT BlastPhase = 0.5f + 0.5f * std::cos(kWindTwoPi * g_WindCycles.Y);
  const FVector Up = FVector(Deco.Matrix[2][0], Deco.Matrix[2][1], Deco.Matrix[2][2]).SafeNormal();
  // The wind's part along Up; the larger it is, the smaller gWindScale becomes below.
  const FLOAT WindDot = g_Wind.X * Up.X + g_Wind.Y * Up.Y;
  const FVector P(Deco.Matrix[0][3], Deco.Matrix[1][3], Deco.Matrix[2][3]);
  FVector* DirN[2] = {&gBlast0DirN, &gBlast1DirN};
  FVector* Perp[2] = {&gBlast0Perp, &gBlast1Perp};
  FLOAT In[2], Ratio[2];
  for (INT k = 0; k < 2; k++) {
    const FPlane& Blast = g_BlastEpicenter[k];
    const FVector V = P - FVector(Blast.X, Blast.Y, Blast.Z);
    const FLOAT Dist = V.Size();
    // A copy at the centre has no direction from it: no push, not NaN.
    *DirN[k] = Dist > 0.f ? V / Dist : FVector(0.f, 0.f, 0.f);
    *Perp[k] = *DirN[k] ^ Up;
    // W is the blast's radius. A copy 300 units from a blast of radius 400 gets In 1 and Ratio
    // 0.75; outside the radius In is 0 and cancels both effects. A zero radius gives Ratio 0
    // without dividing.
    In[k] = Dist < Blast.W ? 1.f : 0.f;
    Ratio[k] = Blast.W > 0.f ? Dist / Blast.W : 0.f;
  }
  // Knockdown pushes along the direction from the centre with equal strength throughout the
  // radius, while flutter goes sideways, grows towards the edge and swings with BlastPhase.
  gBlast0Knockdown = In[0] * g_BlastFactor.Z;
  gBlast1Knockdown = In[1] * g_BlastFactor.W;
  gBlast0Flutter = Ratio[0] * In[0] * g_BlastFactor.X * BlastPhase;
  gBlast1Flutter = Ratio[1] * In[1] * g_BlastFactor.Y * BlastPhase;
  gWindScale = (1.f - std::fabs(WindDot)) * WindPhase;
  gWindVector = FVector(g_Wind.X * g_Wind.W, g_Wind.Y * g_Wind.W, 0.f);
}

// Buffer must hold three floats for each position. SetupDecoWind and gBlendFactor have to be set
// for this copy first. The mesh's own positions are only read, so the next copy starts from the
// unbent shape.
void AddDecorationToVertexBuffer(const FDecoInfo&, UStaticMesh* Mesh, FLOAT* Buffer) {
  const FStaticMeshUVStream_LUMEN* UV = Mesh->UVStreams_LUMEN.Num() ? &Mesh->UVStreams_LUMEN(0) : nullptr;
  const TArray<FVector>& Positions = Mesh->VertexStream.Vertices;
  for (INT i = 0; i < Positions.Num(); i++) {
    // Without a texture coordinate V is 1, so the weight is 0 and the vertex stays in place.
    const FLOAT V = UV && i < UV->Vertices.Num() ? UV->DecodeV(i) : 1.f;
    const FLOAT W = 1.f - V;  // the top of the texture moves most
    FVector O = gBlast0Perp * (gBlast0Flutter * W) + gBlast1Perp * (gBlast1Flutter * W) +
                gBlast0DirN * (gBlast0Knockdown * W) + gBlast1DirN * (gBlast1Knockdown * W);
    O.X += gWindVector.X * gWindScale * W;
    O.Y += gWindVector.Y * gWindScale * W;
    // The offset is added before the copy's matrix is applied, and gBlendFactor lets it die away
    // towards the wind's limit.
    const FVector Out = Positions(i) + O * gBlendFactor;
    Buffer[i * 3 + 0] = Out.X;
    Buffer[i * 3 + 1] = Out.Y;
    Buffer[i * 3 + 2] = Out.Z;
  }
}

INT DecoSectorKey(INT SectorIndex, FLOAT Distance) {
  // Distance in the high half and index in the low half: sector 5 at 1000.7 units gives 1000 *
  // 65536 + 5 = 65536005. Comparing keys thus compares distances first, and the index settles
  // ties.
  return (INT)((DWORD)SectorIndex + ((DWORD)appSaturatedTrunc(Distance) << 16));
}

void SortDecoSectorKeys(INT* Keys, INT Count) {
  const INT Order = IntSortOrder;
  Sort(Keys, Count, DefaultExchange<INT>(), [Order](INT A, INT B) { return Order * Compare(A, B); });
}

// Needs a first texture coordinate stream; SetupLayerDisplayList records no list for a mesh
// without one.
void SetupDecoVertexFormat(UStaticMesh* Mesh) {
  const FStaticMeshUVStream_LUMEN& UV = Mesh->UVStreams_LUMEN(0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  // GX reads positions and coordinates from the mesh's own arrays, 12 and 4 bytes a vertex, so
  // these must stay in place while the draws are pending.
  GXSetArray(GX_VA_POS, Mesh->VertexStream.Vertices.GetData(), 12);
  GXSetNumTexGens(1);
  // GX feeds texture coordinates in as (s, t, 1, 1), so the third column adds the offset. The
  // stream holds raw 16-bit integers without fraction bits, and this matrix scales them to real
  // coordinates.
  Mtx TexMtx = {{UV.UVScale, 0.f, UV.UVOffset, 0.f}, {0.f, UV.UVScale, UV.UVOffset, 0.f}, {0.f, 0.f, 1.f, 0.f}};
  GXLoadTexMtxImm(TexMtx, GX_TEXMTX0, GX_MTX2x4);
  GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
  GXSetArray(GX_VA_TEX0, UV.Vertices.GetData(), 4);
}

void RenderBasicDeco(UStaticMesh*, const FDecoRenderData& Data) {
  // Colour and fade alpha go into a TEV register, so one recorded list serves differently lit
  // copies.
  GXSetTevColor(GX_TEVREG0, GXColor{Data.R, Data.G, Data.B, Data.A});
  GXLoadPosMtxImm(Data.Matrix, GX_PNMTX2);
  GXSetCurrentMtx(GX_PNMTX2);
  if (gpCurrDisplayList)
    GXCallDisplayList(gpCurrDisplayList->start, gpCurrDisplayList->length);
}

void RenderGrassDeco(UStaticMesh* Mesh, const FDecoRenderData& Data, const FLOAT* Vertices) {
  GXSetArray(GX_VA_POS, Vertices, 12);
  RenderBasicDeco(Mesh, Data);
  // The token marks the point where the chip has finished with this copy's vertex block. The
  // mesh's positions are then set again for a following copy that is drawn unbent.
  GXSetDrawSync(GetWorldContentDevice().GetDrawSyncToken());
  GXSetArray(GX_VA_POS, Mesh->VertexStream.Vertices.GetData(), 12);
}

void RenderDecorationSector(ATerrainInfo* Terrain, const FDecoSectorInfo& Sector, UStaticMesh* Mesh) {
  if (!Sector.DecoInfos.Num())
    return;
  const FPlane Ambient = Terrain->AmbientColor * 0.5f;
  const FVector& View = Terrain->DecoViewOrigin;
  FWorldContentDevice& Device = GetWorldContentDevice();
  for (INT i = 0; i < Sector.DecoInfos.Num(); i++) {
    const FDecoInfo& D = Sector.DecoInfos(i);
    const FVector P(D.Matrix[0][3], D.Matrix[1][3], D.Matrix[2][3]);
    // Skips copies whose origin lies behind or level with the view origin along the viewing
    // direction.
    if ((gCamDir | (P - View)) <= 0.f)
      continue;
    const FLOAT DistSq = (P - View).SizeSquared();
    if (DistSq < Terrain->DecoMinDistSq || DistSq > Terrain->DecoMaxDistSq)
      continue;
    // Clipping is left on only within 1000 units of the view.
    GXSetClipMode(DistSq < 1000.f * 1000.f ? GX_CLIP_ENABLE : GX_CLIP_DISABLE);
    const FDecoRenderData R = DecoRenderData(D, View, Ambient);
    const FLOAT Blend = DecoWindBlend(DistSq);
    const INT Bytes = 12 * Mesh->VertexStream.Vertices.Num();
    // A block is asked for only for a bending shader within the wind's reach. If the device has
    // none to give, the copy is drawn unbent.
    BYTE* Block = (gCurrDecoShader == 1 || gCurrDecoShader == 2) && Blend >= 0.f ? Device.RequestVertexBlock(Bytes)
                                                                                 : nullptr;
    if (Block) {
      gBlendFactor = Blend;
      SetupDecoWind(D);
      AddDecorationToVertexBuffer(D, Mesh, (FLOAT*)Block);
      // The positions were written through the CPU cache, so they are stored to memory first; the
      // vertex cache is then emptied, as the same indices now stand for other data. Both must
      // precede the draw.
      DCStoreRange(Block, (uint32_t)Bytes);
      GXInvalidateVtxCache();
      Device.SetDrawSyncToken(Device.GetCurrentVertexToken());
      RenderGrassDeco(Mesh, R, (const FLOAT*)Block);
    } else {
      RenderBasicDeco(Mesh, R);
    }
  }
}

namespace {

// The largest half-extent of Mesh's box times the largest bound of Scale: how
// far a copy may reach past its sector.
FLOAT DecoLayerExtent(UStaticMesh* Mesh, const FRangeVector& Scale) {
  // A box of 100 by 60 by 200 with scales up to 1.5 gives 100 * 1.5 = 150.
  const FVector Half = (Mesh->BoundingBox.Max - Mesh->BoundingBox.Min) * 0.5f;
  const FLOAT Reach = Max(Max(Half.X, Half.Y), Half.Z);
  const FLOAT Bound = Max(Max(Max(Scale.X.Min, Scale.X.Max), Max(Scale.Y.Min, Scale.Y.Max)),
                          Max(Scale.Z.Min, Scale.Z.Max));
  return Reach * Bound;
}

}  // namespace

void ATerrainInfo::RenderDecorations(FLevelSceneNode* SceneNode, FRenderInterface* RI, FVisibilityInterface* Visibility) {
  if (!HeightmapTexture || !DecoLayers.Num() || DecoDistanceScale == 0.f)
    return;
  DecoDistanceScale = Clamp(DecoDistanceScale, 0.f, 2.f);
  DecoViewOrigin = SceneNode->ViewOrigin;
  CheckComputeDataOnLoad();
  // MaxDecoExtent starts from its earlier value, so it grows and does not shrink when a layer
  // changes. One extent serves all layers' culling.
  for (INT l = 0; l < DecoLayers.Num(); l++)
    if (DecoLayers(l).DecoMesh)
      MaxDecoExtent = Max(MaxDecoExtent, DecoLayerExtent(DecoLayers(l).DecoMesh, DecoLayers(l).CullScaleRange));

  UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
  DecoMaterial = Blend;
  // The blend is shared by the built-in shaders, so its flags and alpha reference are set here on
  // each draw.
  if (Blend) {
    Blend->FinalBlendFlags |= UFinalBlend::bAlphaTest | UFinalBlend::bTwoSided;
    Blend->FinalBlendFlags &= ~UFinalBlend::bFinalBlendFlag5;
    Blend->AlphaRef = 127;
  }

  g_SunlightColor[0] = FPlane(0.5f * SunlightColor.X, 0.5f * SunlightColor.Y, 0.5f * SunlightColor.Z, 1.f);
  RI->SetAmbientLight(FColor(AmbientColor * 0.5f));
  UViewport* Viewport = SceneNode->Viewport;
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  if (Player && Player->ViewMode == 6)
    RI->SetAmbientLight(FColor(128, 128, 128, 255));

  // The sector order: the truncated distance above the index, sorted when
  // layer 0 asks for it. The array follows the sector count, which editing
  // may change after the first draw.
  const INT NumSectors = Sectors.Num();
  // At least one entry is asked for even without sectors, so that a null pointer after the
  // player's event means the order was taken away.
  DecoSectorOrder = (INT*)GMalloc->Realloc(DecoSectorOrder, Max(NumSectors, 1) * sizeof(INT));
  const TArray<FDecoSectorInfo>* Layer0 = DecoLayerData.Num() ? &DecoLayerData(0).SectorInfos : nullptr;
  // A sector reference the load dropped (null) keeps its place in the order
  // and is never drawn.
  for (INT i = 0; i < NumSectors; i++) {
    // Layer 0's sector centre is preferred, then the terrain sector's own location, then the
    // origin.
    const FVector At = Layer0 && i < Layer0->Num() ? (*Layer0)(i).Location
                       : Sectors(i)                ? Sectors(i)->Location
                                                   : FVector(0.f, 0.f, 0.f);
    DecoSectorOrder[i] = DecoSectorKey(i, FDist(DecoViewOrigin, At));
  }
  if (DecoLayers(0).SectorOrder) {
    // A SectorOrder of 2 reverses the comparison; zero leaves the sectors in index order.
    IntSortOrder = DecoLayers(0).SectorOrder == 2 ? -1 : 1;
    SortDecoSectorKeys(DecoSectorOrder, NumSectors);
  }
  for (INT i = 0; i < NumSectors; i++) {
    // Strips the distance and leaves the index, needed for unsorted keys too. The index must fit
    // in 16 bits.
    DecoSectorOrder[i] &= 0xFFFF;
    // The box is widened by the largest extent, as a copy rooted in one sector may reach out of
    // it.
    if (UTerrainSector* Sector = Sectors(i))
      Sector->DecoVisible = Visibility->Visible(Sector->BoundingBox.ExpandBy(MaxDecoExtent));
  }

  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  RI->SetTransform(TT_WorldToCamera, SceneNode->WorldToCamera);

  // The player's own viewing direction, from its view as it computes it.
  if (Player) {
    AActor* ViewActor = nullptr;
    FVector Location = Player->Location;
    FRotator Rotation = Player->Rotation;
    Player->eventPlayerCalcView(ViewActor, Location, Rotation);
    gCamDir = Rotation.Vector();
    // Script the event ran may have destroyed the terrain or set its sectors
    // up again (an edit): the order made above no longer fits; nothing more
    // is drawn this frame.
    if (IsPendingKill() || !DecoSectorOrder || Sectors.Num() != NumSectors) {
      GXSetClipMode(GX_CLIP_ENABLE);
      return;
    }
  }

  for (INT l = 0; l < DecoLayers.Num(); l++) {
    FDecorationLayer& Layer = DecoLayers(l);
    if (!Layer.bEnabled || !Layer.DecoMesh || !Layer.DensityTexture)
      continue;
    // The distance scale moves the fade's end but not its start.
    const FLOAT End = Layer.FadeEndDistance * DecoDistanceScale;
    gDecoFadeOffset = Layer.FadeStartDistance * Layer.FadeStartDistance;
    gDecoFadeScale = 1.f / (End * End - gDecoFadeOffset);
    RenderDecorationLayer(Layer, l);
  }
  // Distant copies switch clipping off, so it is turned on again for what is drawn next.
  GXSetClipMode(GX_CLIP_ENABLE);
}

void ATerrainInfo::RenderDecorationLayer(FDecorationLayer& Layer, INT LayerIndex) {
  UStaticMesh* Mesh = Layer.DecoMesh;
  // The recorded list draws a strip, so a mesh whose first section is a triangle list is left out.
  if (!Mesh->Sections.Num() || !Mesh->Sections(0).IsStrip)
    return;
  // Recorded at the layer's first draw and kept. A failed recording leaves the pointer null and is
  // tried again next time.
  if (!Layer.DisplayList)
    SetupLayerDisplayList(Layer, Mesh);
  gpCurrDisplayList = (GDLObj*)Layer.DisplayList;
  // A mesh the strip could not be recorded from is not drawn.
  if (!gpCurrDisplayList)
    return;

  UZulShaderMaterial* Shader = Layer.ShaderType == 1   ? FBuiltInShaders::GetDeco_GrassMaterial()
                               : Layer.ShaderType == 2 ? FBuiltInShaders::GetDeco_TallGrassMaterial()
                                                       : FBuiltInShaders::GetDeco_BasicMaterial();
  // The shared blend now wraps this layer's shader; it has to be in place before SetMaterial
  // below.
  if (UFinalBlend* Blend = Cast<UFinalBlend>(DecoMaterial))
    Blend->Material = Shader;
  gCurrDecoShader = Layer.ShaderType;
  FWorldContentDevice& Device = GetWorldContentDevice();
  Device.SetBaselineRenderStates();

  UMaterial* Skin = Mesh->Materials.Num() ? Mesh->Materials(0).Material : nullptr;
  if (!Skin)
    return;
  if (Shader)
    Shader->SetTexture(0, 0, Cast<UBitmapMaterial>(Skin));
  if (FRenderInterface* DeviceRI = Device.GetDeviceInterface()) {
    DeviceRI->SetMaterial(7, DecoMaterial, nullptr, nullptr, nullptr);
    DeviceRI->SetShaderConstants(nullptr);
    DeviceRI->CommitState(~0x400);
  }
  // The device's view matrix in GX layout (transposed), its third row negated
  // as GX looks down negative Z; the identity without a device.
  FMatrix View = FMatrix::Identity;
  Device.GetViewMatrix(View);
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      gViewMtx[i][j] = (i == 2 ? -1.f : 1.f) * View.M[j][i];
  // Follows CommitState, so the display list meets this vertex layout whatever state the commit
  // left.
  SetupDecoVertexFormat(Mesh);

  // The scale multiplies the square here, so 0.5 draws out to about 0.71 of FadeEndDistance.
  DecoMaxDistSq = DecoDistanceScale * Layer.FadeEndDistance * Layer.FadeEndDistance;
  DecoMinDistSq = Layer.MinDrawDistance * Layer.MinDrawDistance;
  const TArray<FDecoSectorInfo>* Infos =
      LayerIndex < DecoLayerData.Num() ? &DecoLayerData(LayerIndex).SectorInfos : nullptr;
  // Walks the order from its end to its start. RenderDecorations must have filled DecoSectorOrder
  // for the current sector count.
  for (INT k = Sectors.Num() - 1; Infos && k >= 0; k--) {
    const INT s = DecoSectorOrder[k];
    if (s >= Infos->Num() || s >= Sectors.Num() || !Sectors(s))
      continue;
    const FDecoSectorInfo& Info = (*Infos)(s);
    // Measured to the sector's centre, so its radius and the largest copy extent are added to keep
    // a sector whose near edge is still in range.
    const FLOAT Reach = Layer.FadeEndDistance + MaxDecoExtent + Info.Radius;
    if (FDistSquared(DecoViewOrigin, Info.Location) < DecoDistanceScale * Reach * Reach && Sectors(s)->DecoVisible)
      RenderDecorationSector(this, Info, Mesh);
  }
  GXSetDrawSync(Device.GetDrawSyncToken());
  // The copies were drawn with matrix slot 2; slot 0 is made current again for later drawing.
  GXSetCurrentMtx(GX_PNMTX0);
}
