// Drawing a terrain: sector culling, the per-point distance fade, batches of
// sector passes sharing one layer combination, drawn with the built-in
// terrain shaders whose texture coordinates are the layer weights.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/TerrainInfo.h"
#include "Platform/OS/OS.h"
#include "Platform/OS/OSLockedCache.h"

// Draws one terrain for one view and keeps the data that draw needs current. Render culls the
// sectors, refreshes the fade bytes, queues each visible sector's passes, groups neighbouring
// passes of one layer combination, and then draws every sector of a group under the state set once
// for it, with projectors last. Its working lists live on GMem between one mark and its pop, so
// none may be kept past the call. The static batch buffer is shared by all terrains and holds bare
// pointers into those lists, so it has to be emptied before Render returns.
UBOOL HTerrain::IsA(const char* Name) const { return appStricmp(Name, GetName()) == 0 || HHitProxy::IsA(Name); }

// MinIndex starts high and MaxIndex at zero so that the first sector added sets both. A batch with
// nothing in it therefore has a minimum above its maximum and must not be drawn.
void FTerrainIndexBuffer::Init() {
  Things.Empty();
  MinIndex = 0x7FFFFFFF;
  MaxIndex = 0;
  NumQuads = 0;
}

// Keeps only the pointer, so Thing has to stay alive until the next Init.
void FTerrainIndexBuffer::AddThing(FTerrainRenderThing* Thing) {
  Things.AddItem(Thing);
  const FTerrainSectorIndexBuffer& B = Thing->Sector->IndexBuffer;
  MinIndex = Min(MinIndex, B.MinIndex);
  MaxIndex = Max(MaxIndex, B.MaxIndex);
  NumQuads += B.NumQuads;
}

// Indices are two bytes each, with one spare index counted per join between sectors. A single
// sector of 96 indices has no join and needs 192 bytes.
INT FTerrainIndexBuffer::GetSize() {
  INT Count = 0;
  for (INT i = 0; i < Things.Num(); i++) Count += Things(i)->Sector->IndexBuffer.NumIndices;
  return 2 * (Count + (Things.Num() ? Things.Num() - 1 : 0));
}

// Sector indices are copied end to end without rebasing. That holds only while the sectors of a
// batch index the same vertex stream, which Render checks before it joins them.
void FTerrainIndexBuffer::GetContents(void* Dest) {
  BYTE* At = (BYTE*)Dest;
  for (INT i = 0; i < Things.Num(); i++) {
    FTerrainSectorIndexBuffer& B = Things(i)->Sector->IndexBuffer;
    B.GetContents(At);
    At += 2 * B.NumIndices;
  }
}

namespace {
// The view's show flag for projections.
constexpr DWORD kShowProjectors = 0x20000000u;

// The batch buffer all terrains share, built on first use.
FTerrainIndexBuffer& SharedIndexBuffer() {
  static FTerrainIndexBuffer Buffer;
  return Buffer;
}
}  // namespace

void GetTerDistanceFadeAlpha(const FTerrainVertex& Vertex, const FVector& ViewOrigin, FLOAT NearSq, FLOAT FarSq,
                             BYTE* Out) {
  // The fade is linear in squared distance and ignores height. With near 10 and far 20, a vertex
  // 15 away gives 1 - (225 - 100) / (400 - 100) = 0.583, stored as 149. The caller must keep
  // NearSq and FarSq apart, as their difference is the divisor.
  const FLOAT DX = ViewOrigin.X - (FLOAT)(SWORD)Vertex.X, DY = ViewOrigin.Y - (FLOAT)(SWORD)Vertex.Y;
  const FLOAT Value = 1.f - (DX * DX + DY * DY - NearSq) / (FarSq - NearSq);
  // The quantised store: times 2^8, saturated to an unsigned byte.
  const FLOAT Scaled = Value * 256.f;
  *Out = Scaled >= 255.f ? 255 : Scaled <= 0.f ? 0 : (BYTE)Scaled;
}

void ATerrainInfo::UpdateDistanceFadeStream(const FVector& ViewOrigin, AZoneInfo* Zone) {
  if (!Zone || !DistanceFadeStream || VertexStreams.Num() == 0)
    return;
  const FLOAT N0 = Zone->DistanceFadeStart, F0 = Zone->DistanceFadeEnd;
  // Equal distances would make the fade divide by zero. This return, like the one above, leaves
  // the bytes and the revision as they were.
  if (Max(N0, F0) - Min(N0, F0) == 0.f)
    return;
  TArray<BYTE>& Bytes = DistanceFadeStream->Vertices;
  const FTerrainVertexStream& Stream = VertexStreams(0);
  if (Bytes.Num() == 0) {
    // A byte for each vertex and four more, within what the 16-bit array
    // holds (generation leaves larger grids without vertices, but a grid of
    // 65501 to 65504 points has no room for the four).
    Bytes.AddZeroed(Min(Stream.Vertices.Num() + 4, TArray<BYTE>::Limit));
  }
  // Vertices are stored in grid coordinates, so the viewer and both distances are brought into
  // that space. With both scales at 1/128, a fade end of 12800 becomes 100 grid points.
  const FMatrix M = ToHeightmap.Matrix();
  FVector V = M.TransformFVector(ViewOrigin);
  V.Z = 0.f;
  const FLOAT Scale = (M.M[0][0] + M.M[1][1]) * 0.5f;
  const FLOAT N = N0 * Scale, F = F0 * Scale;
  // Saturating: the view and the stored transform may put these past the
  // int range.
  const INT X0 = Clamp(appFastTruncate(V.X - F), 0, HeightmapX), X1 = Clamp(appRound(V.X + F), 0, HeightmapX);
  // Only the square reaching F around the viewer is visited. A viewer at 100 with F at 30 covers
  // points 70 to 129; points farther out would come to 0, which the clear below already gives
  // them.
  const INT Y0 = Clamp(appFastTruncate(V.Y - F), 0, HeightmapY), Y1 = Clamp(appRound(V.Y + F), 0, HeightmapY);
  DCMemZero(Bytes.GetData(), (uint32_t)Bytes.Num());
  GQRSetup7(8, 4, 8, 4);
  for (INT y = Y0; y < Y1; y++)
    for (INT x = X0; x < X1; x++) {
      const INT i = x + y * HeightmapX;
      if (i < Stream.Vertices.Num() && i < Bytes.Num())
        GetTerDistanceFadeAlpha(Stream.Vertices(i), V, N * N, F * F, &Bytes(i));
    }
  // The revision goes up only after the bytes are complete and written back from the data cache.
  DCStoreRange(Bytes.GetData(), (uint32_t)Bytes.Num());
  DistanceFadeStream->IncRevision();
}

// Loads the streams the draw uses and flags textures that Render does not bind. The flag sits on
// the texture itself, so it holds for other users of that texture too. A layer's own Texture stays
// unflagged because Render does bind it.
void ATerrainInfo::Precache(FRenderInterface* RI) {
  for (INT i = 0; i < VertexStreams.Num(); i++) RI->LoadResource(&VertexStreams(i));
  for (INT i = 0; i < WeightStreams.Num(); i++) RI->LoadResource(&WeightStreams(i));
  auto Exclude = [](UTexture* Texture) {
    if (Texture)
      Texture->TextureFlags |= UTexture::bNoPrecache;
  };
  Exclude(HeightmapTexture);
  for (INT i = 0; i < DecoLayers.Num(); i++) {
    Exclude(DecoLayers(i).ExtraTexture0);
    Exclude(DecoLayers(i).DensityTexture);
    Exclude(DecoLayers(i).ExtraTexture1);
    Exclude(DecoLayers(i).ExtraTexture2);
  }
  for (FTerrainLayer& Layer : Layers) Exclude(Layer.AlphaMap);
}

void ATerrainInfo::Render(FLevelSceneNode* SceneNode, FRenderInterface* RI, FVisibilityInterface* Visibility,
                          FDynamicLight** Lights, INT NumLights, FProjectorRenderInfo** Projectors,
                          INT NumProjectors) {
  if (!HeightmapTexture || (TerrainFlags & bDisabled) || !RI)
    return;
  // This has to run before the sectors and streams are read below. The return above comes before
  // PushState, so it leaves no state to pop.
  CheckComputeDataOnLoad();
  RI->PushState();
  g_SunlightColor[0] = FPlane(0.5f * SunlightColor.X, 0.5f * SunlightColor.Y, 0.5f * SunlightColor.Z, 1.f);
  RI->SetAmbientLight(FColor(AmbientColor * 0.5f));

  // The stored heights are less 32768: the matrix puts that back.
  FMatrix LocalToWorld = ToWorld.Matrix();
  // Only the Z translation changes. With a Z scale of 0.25 it rises by 8192, so a stored height of
  // -32768 lands on the terrain's own origin.
  LocalToWorld.M[3][2] += 32768.f * LocalToWorld.M[2][2];
  RI->SetTransform(TT_LocalToWorld, LocalToWorld);

  UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
  const UBOOL bHit = Viewport && Viewport->HitTestActive;
  if (bHit) {
    HTerrain Proxy(this);
    Viewport->PushHit((const BYTE*)&Proxy, sizeof(Proxy));
  }
  // Mode 1 can only come from a viewport with a player, which is why the wireframe branch uses
  // Viewport without a test.
  const INT ViewMode = Viewport && Viewport->PlayerActor ? Viewport->PlayerActor->ViewMode : 0;
  FTerrainIndexBuffer& Batch = SharedIndexBuffer();
  // A missing visibility interface accepts every sector that has quads.
  auto Accepts = [&](UTerrainSector* S) {
    return S && S->IndexBuffer.NumQuads > 0 && (!Visibility || Visibility->Visible(S->BoundingBox));
  };

  if (ViewMode == 1) {
    // Wireframe: each sector alone, in the client's wire colour.
    for (INT i = 0; i < Sectors.Num() && VertexStreams.Num(); i++) {
      UTerrainSector* S = Sectors(i);
      if (!Accepts(S))
        continue;
      FVertexStreamMap Streams;
      Streams.Streams[Streams.NumStreams++] = &VertexStreams(0);
      RI->SetVertexStreams(Streams);
      FTerrainRenderThing Thing;
      Thing.Set(S, 0, nullptr, 0, 0.f, 1);
      Batch.Init();
      Batch.AddThing(&Thing);
      // The upload returns where the indices were placed, and the draw starts from there.
      const INT Base = RI->SetDynamicIndexBuffer(&Batch, 0);
      RI->SetAmbientLight(Viewport->WireColor);
      RI->SetMaterial(3, FBuiltInShaders::GetWireframe_TerrainMaterial(), nullptr, nullptr, nullptr);
      RI->DrawIndexedPrimitive(0, PT_QuadList, Batch.NumQuads, Base, Batch.MinIndex, Batch.MaxIndex);
    }
  } else if (VertexStreams.Num()) {
    const FVector ViewOrigin = SceneNode ? SceneNode->ViewOrigin : FVector(0.f, 0.f, 0.f);
    AZoneInfo* ViewZone = nullptr;
    if (SceneNode && SceneNode->Level && SceneNode->ViewZone >= 0)
      ViewZone = SceneNode->Level->GetZoneActor(SceneNode->ViewZone);
    // A zone that fades farther out than the usual limit extends it, so sectors are not cut while
    // still partly visible.
    FLOAT CullDist = kTerrainSectorCullDist;
    if (ViewZone && ViewZone->DistanceFadeEnd > CullDist)
      CullDist = ViewZone->DistanceFadeEnd;

    FMemMark Mark(GMem);
    INT NumVisible = 0, NumThings = 0;
    UTerrainSector** Visible = NewZeroed<UTerrainSector*>(GMem, Sectors.Num() + 1);
    for (INT i = 0; i < Sectors.Num(); i++) {
      UTerrainSector* S = Sectors(i);
      if (!Accepts(S))
        continue;
      const FVector Centre = (S->BoundingBox.Min + S->BoundingBox.Max) * 0.5f;
      // The whole box diagonal is taken off the distance to the centre, which errs towards
      // drawing. A flat 300 by 400 sector has a diagonal of 500 and is kept until its centre is
      // CullDist + 500 away.
      if ((ViewOrigin - Centre).Size() - (S->BoundingBox.Max - S->BoundingBox.Min).Size() >= CullDist)
        continue;
      Visible[NumVisible++] = S;
      // This sum sizes the Things array, so the loop that fills it must walk the same sectors and
      // passes.
      NumThings += S->RenderPasses.Num();
    }
    UpdateDistanceFadeStream(ViewOrigin, ViewZone);
    // One list head per entry of Sectors, not per visible sector. The cleanup below walks the same
    // range.
    FDynamicTerrainProjector** Heads = NewZeroed<FDynamicTerrainProjector*>(GMem, Sectors.Num() + 1);
    GatherDynamicProjectors(Projectors, NumProjectors, Heads);

    FTerrainRenderThing* Things = NewZeroed<FTerrainRenderThing>(GMem, NumThings + 1);
    INT n = 0;
    for (INT v = 0; v < NumVisible; v++) {
      UTerrainSector* S = Visible[v];
      for (INT k = 0; k < S->RenderPasses.Num(); k++)
        Things[n++].Set(S, k, &S->RenderPasses(k), 0, (ViewOrigin - S->Location).Size(), S->RenderPasses.Num());
    }
    FRenderCaps* Caps = GetRenderCaps();
    const INT MaxQuads = Caps ? Caps->Caps[3] : 65535;
    // t moves on as passes are taken, so each continue below drops the whole batch and still makes
    // progress.
    for (INT t = 0; t < NumThings;) {
      Batch.Init();
      Batch.AddThing(&Things[t]);
      FTerrainRenderThing* Last = &Things[t++];
      // Only neighbours in the queue are joined. Sectors with passes of combinations 1 and 2 queue
      // as 1, 2, 1, 2 and give four batches. The quad test is strict: with a limit of 65535, a
      // batch of 65000 refuses a sector of 535.
      while (t < NumThings && Things[t].FirstPass == Last->FirstPass &&
             Things[t].VertexStreamIndex == Last->VertexStreamIndex &&
             Things[t].RenderPass->RenderCombinationNum == Last->RenderPass->RenderCombinationNum &&
             Batch.NumQuads + Things[t].Sector->IndexBuffer.NumQuads < MaxQuads) {
        Batch.AddThing(&Things[t]);
        Last = &Things[t++];
      }
      const INT Combination = Batch.Things(0)->RenderPass->RenderCombinationNum;
      if (Combination < 0 || Combination >= RenderCombinations.Num())
        continue;
      const TArray<INT>& Combo = RenderCombinations(Combination).Layers;
      UZulShaderMaterial* Material = nullptr;
      switch (Combo.Num()) {
        case 1: Material = FBuiltInShaders::GetTerrain1LayerMaterial(); break;
        case 2: Material = FBuiltInShaders::GetTerrain2LayerMaterial(); break;
        case 3: Material = FBuiltInShaders::GetTerrain3LayerMaterial(); break;
        case 4: Material = FBuiltInShaders::GetTerrain4LayerMaterial(); break;
        default: continue;  // none, or more layers than a shader takes
      }
      FVertexStreamMap Streams;
      Streams.Streams[Streams.NumStreams++] = &VertexStreams(Batch.Things(0)->VertexStreamIndex);
      for (INT j = 0; j < Combo.Num(); j++) {
        const INT Layer = Combo(j);
        if (Layer < 0 || Layer >= WeightStreams.Num())
          continue;
        // A weight stream is shared by all combinations, so its slot is set again for each batch.
        // Layer 2 takes slot 1 in {0, 2} but slot 0 in {2}.
        WeightStreams(Layer).Slot = j;
        Streams.Streams[Streams.NumStreams++] = &WeightStreams(Layer);
      }
      if (DistanceFadeStream && DistanceFadeStream->Vertices.Num())
        Streams.Streams[Streams.NumStreams++] = DistanceFadeStream;
      RI->SetVertexStreams(Streams);
      if (!Material)
        continue;
      // Texture j, weight slot j and transform 3 + j must all belong to the same layer. The
      // materials are shared, so the previous batch's textures have to be replaced.
      for (INT j = 0; j < Combo.Num(); j++) Material->SetTexture(0, j, Layers[Combo(j)].Texture);
      if (ViewMode == 6)
        RI->SetAmbientLight(FColor(128, 128, 128, 255));
      RI->SetMaterial(3, Material, nullptr, nullptr, nullptr);
      for (INT j = 0; j < Combo.Num(); j++)
        RI->SetTransform(ETransformType(3 + j), Layers[Combo(j)].TextureMatrix);
      // The state common to the batch is committed once here. The remaining 0x400 part is
      // committed per sector, after its index buffer is set.
      RI->CommitState(~0x400);
      for (INT i = 0; i < Batch.Things.Num(); i++) {
        UTerrainSector* S = Batch.Things(i)->Sector;
        // Here the batch only groups sectors; each one draws from its own index buffer, and the
        // first argument of the draw tells the first sector from those that follow.
        RI->SetIndexBuffer(&S->IndexBuffer, 0);
        RI->CommitState(0x400);
        RI->SetDisplayList(&S->DisplayList);
        RI->DrawIndexedPrimitive(i != 0, PT_QuadList, S->IndexBuffer.NumQuads, 0, S->IndexBuffer.MinIndex,
                                 S->IndexBuffer.MaxIndex);
      }
    }
    if (SceneNode && (SceneNode->ShowFlags() & kShowProjectors))
      RenderStaticProjectors(Visible, NumVisible, SceneNode->Level ? SceneNode->Level->ElapsedTime : 0.0);
    RenderDynamicProjectors(SceneNode, RI, Visible, NumVisible, Heads);
    // The gathered lists live on GMem: end them before it is released.
    for (INT i = 0; i < Sectors.Num(); i++)
      for (FDynamicTerrainProjector* D = Heads[i]; D;) {
        // Next is read before the destructor ends the object that holds it.
        FDynamicTerrainProjector* Next = D->Next;
        D->~FDynamicTerrainProjector();
        D = Next;
      }
    Mark.Pop();
  }
  // Drops the pointers to passes that no longer exist, before another terrain uses the shared
  // buffer.
  Batch.Init();
  // Tests the same bHit as the push, so the two stay paired.
  if (bHit)
    Viewport->PopHit(0);
  RI->PopState();
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
}
