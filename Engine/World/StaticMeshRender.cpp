// Static mesh drawing: lighting, distance fade, streams, sections,
// projectors and static projections of one actor for one view.

#include "Engine/World/StaticMeshRender.h"

#include <cmath>

#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalRender.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BspDrawList.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DefaultStreams.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshActor.h"
#include "Engine/World/StaticMeshInstance.h"
#include "Platform/GX/GX.h"

namespace {

// The instance whose colours may light the mesh: one colour a vertex and a
// visibility array of (vertices + 7) / 8 bytes in every light record, or a
// single colour for all vertices.
UStaticMeshInstance* UsableInstance(AActor* Actor, UStaticMesh* Mesh) {
  UStaticMeshInstance* Instance = Actor->StaticMeshInstance;
  if (!Instance || !Instance->ColorStream)
    return nullptr;
  const INT NumVertices = Mesh->VertexStream.Vertices.Num();
  if (FStaticMeshInstanceColorStream* Colors = Instance->GetVertexColors())
    if (Colors->Vertices.Num() == NumVertices) {
      UBOOL bMatches = 1;
      // A single array of the wrong size rejects the per-vertex colours: 10 vertices need (10 + 7)
      // / 8 = 2 bytes in each record. An instance without light records passes.
      for (INT i = 0; i < Instance->LightInfos.Num() && bMatches; i++)
        bMatches = Instance->LightInfos(i).VisibilityBits.Num() == (NumVertices + 7) / 8;
      if (bMatches)
        return Instance;
    }
  // A stride of 0 means one colour serves every vertex, so no vertex count has to match.
  return Instance->ColorStream->GetStride() == 0 ? Instance : nullptr;
}

// Drops records of lights that are gone and bakes again when a baked light
// turned dynamic or a skipped one static. Returns whether a light counts as
// static (baked) for the vertex shader's choice.
UBOOL IsStaticLight(const FDynamicLight* Light) { return Light && !Light->Dynamic && !Light->Changed; }

// Compares what each record says was baked with what its light is now, and bakes at most once,
// after the whole list has been walked.
void RefreshInstance(FDynamicActor* Record, UStaticMesh* Mesh, UStaticMeshInstance* Instance) {
  UBOOL bRebake = 0;
  for (INT i = 0; i < Instance->LightInfos.Num(); i++) {
    FStaticMeshLightInfo& Info = Instance->LightInfos(i);
    if (!Info.LightActor || Info.LightActor->IsPendingKill()) {
      // The next record slides into place i, so the index steps back to visit it.
      Instance->LightInfos.Remove(i--);
      continue;
    }
    const UBOOL bStatic = IsStaticLight(Info.LightActor->GetLightRenderData());
    // True when the two disagree: Applied 1 with a light no longer static, or Applied 0 with one
    // that now is. A light without render data counts as not static.
    if (Info.Applied == !bStatic)
      bRebake = 1;
  }
  // A collapsed instance can get here as well; the bake then finds no per-vertex stream and
  // returns.
  if (bRebake && !Mesh->bNoVertexColors)
    CalculateStaticMeshLighting(Mesh, Instance, Record);
}

// Step 5 of the draw: the instance's colours emptied when the mesh draws
// none, or collapsed once into one colour when they are all equal (or the
// record asks for flat grey).
void CheckInstanceColors(FDynamicActor* Record, UStaticMesh* Mesh, UStaticMeshInstance* Instance) {
  FStaticMeshInstanceColorStream* Colors = Instance->GetVertexColors();
  if (Mesh->bNoVertexColors) {
    if (Colors)
      Colors->Vertices.Empty();
    return;
  }
  // An empty stream is not marked as checked, and returning here keeps Vertices(0) below within
  // range.
  if (Instance->bColorsChecked || !Colors || !Colors->Vertices.Num())
    return;
  UBOOL bCollapse = (Record->StaticMeshHints & FDynamicActor::HINT_FlatGrey) != 0;
  FColor Common = bCollapse ? FColor(127, 127, 127, 255) : Colors->Vertices(0);
  if (!bCollapse) {
    // Assumes equality until a vertex differs from vertex 0, so a mesh with one vertex collapses
    // too.
    bCollapse = 1;
    for (INT v = 1; v < Colors->Vertices.Num() && bCollapse; v++)
      bCollapse = Colors->Vertices(v) == Common;
  }
  if (bCollapse) {
    FStridelessDiffuseStream* One = new FStridelessDiffuseStream;
    One->Vertices(0) = Common;
    One->IncRevision();
    // Common is a copy and outlives the stream. Colors points to the deleted object from here on
    // and must not be used again.
    delete Instance->ColorStream;
    Instance->ColorStream = One;
  }
  // Set whether or not the colours collapsed, so the scan over the vertices is not repeated at
  // each draw.
  Instance->bColorsChecked = 1;
}

// The ambient light and the vertex-shader lights; returns the instance that
// carries the baked static light, or null.
UStaticMeshInstance* SetUpLighting(FDynamicActor* Record, UStaticMesh* Mesh, FLevelSceneNode* SceneNode,
                                   TList<FDynamicLight*>* Lights, FRenderInterface* RI) {
  AActor* Actor = Record->Actor;
  UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
  // The highlight replaces all lighting. Returning null makes BindStreams bind the shared
  // single-colour stream instead of the baked colours.
  if ((Actor->ActorFlags2 & AActor::bEditorHighlight) && SceneNode && (SceneNode->ShowFlags() & SHOW_Selection)) {
    RI->SetAmbientLight(FColor(102, 255, 102, 255));
    return nullptr;
  }
  AActor* LightingActor = Actor->GetAmbientLightingActor();
  // A missing viewport, and so a missing scene node, is drawn as unlit. The unlit flag is read
  // from the ambient lighting actor, but the unlit colour comes from the drawn actor itself.
  if ((LightingActor && (LightingActor->ActorFlags2 & AActor::bUnlit)) || !Viewport || !Viewport->IsLit()) {
    RI->SetAmbientLight((Actor->ActorFlags2 & AActor::bUnlitColor)
                            ? FColor(ByteHSVColour(Actor->UnlitHue, Actor->UnlitSaturation, Actor->UnlitValue),
                                     Actor->UnlitAlpha)
                            : FColor(127, 127, 127, 255));
    g_SunlightColor[0] = FPlane(0.75f, 0.75f, 0.75f, 1.f);
    g_SunlightVector[0] = FPlane(0.f, 0.f, 1.f, 0.f);
    return nullptr;
  }
  const FLOAT Brightness = Max(FloorLightBrightness(Actor->LightingColor), 1.f / 3.f);
  // When this is null nothing baked can be used, and the loop below passes the static lights to
  // the vertex shader along with the others.
  UStaticMeshInstance* Instance = UsableInstance(Actor, Mesh);
  if (Instance)
    RefreshInstance(Record, Mesh, Instance);
  // Halves the three colour channels of a copy, so 200 becomes 100; the record's colour and the
  // alpha stay as they are.
  FColor Ambient = Record->AmbientColor;
  Ambient.R /= 2;
  Ambient.G /= 2;
  Ambient.B /= 2;
  RI->SetAmbientLight(Ambient);
  // Static lights are already in the instance's colours.
  for (TList<FDynamicLight*>* L = Lights; L; L = L->Next)
    if (!Instance || !IsStaticLight(L->Element))
      SetLightForVertexShader(L->Element, Record->BoundingSphere, Brightness);
  return Instance;
}

// The distance fade: the alpha of the whole mesh, or per vertex through the
// record's fade stream. Returns 0 when the mesh is faded out entirely.
UBOOL SetUpDistanceFade(FDynamicActor* Record, UStaticMesh* Mesh, FLevelSceneNode* SceneNode, FRenderInterface* RI,
                        UBOOL& bPerVertexFade) {
  AActor* Actor = Record->Actor;
  const FVector ViewOrigin = SceneNode ? SceneNode->ViewOrigin : FVector(0, 0, 0);
  FLOAT Distance = (ViewOrigin - Record->BoundingSphere).Size();
  const FLOAT Radius = Record->BoundingSphere.W;
  BYTE Alpha = 255;
  UBOOL bFadeRange = 0;
  FLOAT NearSquared = 0.f, FarSquared = 0.f;
  const UBOOL bInverse = (Actor->ActorFlags & AActor::bInverseDistanceFade) != 0;
  // The fade distances come from the zone the viewer is in, not the actor's. Without the actor's
  // flag, a scene node or a level there is no zone, and Alpha stays 255.
  AZoneInfo* Zone = (Actor->ActorFlags2 & AActor::bDistanceFade) && SceneNode && SceneNode->Level
                        ? SceneNode->Level->GetZoneActor(SceneNode->ViewZone)
                        : nullptr;
  if (Zone) {
    const FLOAT S = Zone->AlphaFogScale;
    FLOAT Near, Far;
    if (bInverse) {
      Near = Zone->NearAlphaFogInner * S;
      Far = Zone->NearAlphaFogOuter * S;
      GXSetClipMode(GX_CLIP_DISABLE);
    } else {
      Near = Zone->AlphaFogStart * S;
      Far = Zone->AlphaFogEnd * S;
      // Shortening the distance makes the mesh fade out later. The clip test below uses the
      // shortened value too.
      if (Record->StaticMeshHints & FDynamicActor::HINT_NearAlphaFog)
        Distance *= 0.95f;
    }
    // An empty pair leaves the fade off (and its alpha, a division by zero,
    // is never taken).
    if (Max(Near, Far) - Min(Near, Far) != 0.f) {
      // With Near 1000, Far 3000 and Distance 2500 the normal fade gives T = 0.25 and alpha 64,
      // the inverse one T = 0.75 and alpha 191. Outside the range T leaves 0 to 1 and the clamp
      // holds alpha at 0 or 255.
      const FLOAT T = bInverse ? (Distance - Near) / (Far - Near) : (Far - Distance) / (Far - Near);
      Alpha = BYTE(Clamp(appSaturatedTrunc(255.f * T + 0.5f), 0, 255));
      bFadeRange = 1;
      NearSquared = Near * Near;
      FarSquared = Far * Far;
      RI->SetOverrideAlpha(Alpha);
    }
  }
  // Clipping is on while the viewer is nearer than three radii to the sphere's centre: a radius of
  // 100 clips below 300. Both exits of the draw that follow this turn it on again.
  GXSetClipMode(Distance - Radius < 2.f * Radius ? GX_CLIP_ENABLE : GX_CLIP_DISABLE);
  const UBOOL bForced = (Record->StaticMeshHints & FDynamicActor::HINT_ForceDistanceFade) != 0;
  // The record can force the per-vertex fade at any size; otherwise it takes a radius of at least
  // 7000 and a valid fade range. A forced fade without a range passes 0 for both distances.
  bPerVertexFade = bForced || (Radius >= 7000.f && (Actor->ActorFlags2 & AActor::bDistanceFade) && bFadeRange);
  if (bPerVertexFade) {
    if (bForced && Radius < 2000.f)
      Mesh->CreateBoundingSphereArray(200.f, 500.f);
    else
      Mesh->CreateBoundingSphereArray(0.f, 0.f);
    // Created at the first per-vertex fade and kept on the record; later draws hand the same
    // stream to UpdateFadeValues.
    if (!Record->DistanceFadeStream)
      Record->DistanceFadeStream = new FStaticMeshDistanceFadeStream();
    // The view point is taken into mesh space before it is handed to the mesh's sphere group.
    const FVector ViewPoint = Record->WorldToLocal.TransformFVector(ViewOrigin);
    const FLOAT Scale = 1.f / Actor->DrawScale3D.GetMax() / Actor->DrawScale;
    if (Mesh->BoundingSphereGroup)
      Mesh->BoundingSphereGroup->UpdateFadeValues(Record->DistanceFadeStream, ViewPoint, NearSquared * Scale,
                                                  FarSquared * Scale, bInverse);
    // The fade now varies over the mesh, so one alpha of 0 must not drop the whole draw as it does
    // below.
    return 1;
  }
  RI->SetAlphaRefScale(Alpha);
  if (!Alpha) {
    // RenderStaticMesh returns at once on 0 and never reaches its own reset of the clip mode, so
    // it is done here.
    GXSetClipMode(GX_CLIP_ENABLE);
    return 0;
  }
  return 1;
}

// The material record of section i, when the mesh has one.
const FStaticMeshMaterial* SectionRecord(UStaticMesh* Mesh, INT i) {
  return i < Mesh->Materials.Num() ? &Mesh->Materials(i) : nullptr;
}
// A section without a material record counts as drawn; only an explicit NODRAW hides it.
UBOOL SectionDrawn(UStaticMesh* Mesh, INT i) {
  const FStaticMeshMaterial* Record = SectionRecord(Mesh, i);
  return !Record || !Record->NODRAW;
}


// Binds the mesh's streams in the renderer's order (step 9 of the draw).
void BindStreams(FDynamicActor* Record, UStaticMesh* Mesh, UStaticMeshInstance* Instance, UBOOL bPerVertexFade,
                 FRenderInterface* RI) {
  // Bit i asks for texture coordinate set i. Sets 0 and 1 are asked for whatever the skins need,
  // and the skin of each drawn section adds its own bits.
  BYTE Mask = 3;
  for (INT i = 0; i < Mesh->Sections.Num(); i++)
    if (SectionDrawn(Mesh, i))
      if (UMaterial* Skin = Mesh->GetSkin(Record->Actor, i))
        Mask |= Skin->RequiredUVStreams();
  FVertexStreamMap Streams;
  // Skips null streams and silently drops those beyond MaxStreams, so the streams added last are
  // the first to be lost.
  auto Add = [&](FVertexStream* Stream) {
    if (Stream && Streams.NumStreams < FVertexStreamMap::MaxStreams)
      Streams.Streams[Streams.NumStreams++] = Stream;
  };
  Add(&Mesh->VertexStream);
  Add(&Mesh->NormalStream_ORB);
  // The two colour streams go in together or not at all. Without an instance the shared
  // single-colour stream takes the second place, which keeps the later streams in the same
  // positions.
  if (!Mesh->bNoVertexColors) {
    Add(&Mesh->ColorStream);
    Add(Instance ? Instance->ColorStream : GStridelessDiffuseStream);
  }
  AddStaticMeshUVStreams(Mesh, Mask, Streams);
  if (bPerVertexFade)
    Add(Record->DistanceFadeStream);
  if (Mesh->TangentStream.Vertices.Num())
    Add(&Mesh->TangentStream);
  RI->SetVertexStreams(Streams);
}

}  // namespace

// Appends to a map the caller has begun and sets g_TexCoordScale for the sets it adds. The scale
// is indexed by set number, not by the stream's position in the map.
void AddStaticMeshUVStreams(UStaticMesh* Mesh, BYTE Mask, FVertexStreamMap& Streams) {
  auto Add = [&](FVertexStream* Stream) {
    if (Stream && Streams.NumStreams < FVertexStreamMap::MaxStreams)
      Streams.Streams[Streams.NumStreams++] = Stream;
  };
  // Mask is a byte, so it cannot ask for more than eight sets.
  const INT NumSets = Min(Mesh->UVStreams_LUMEN.Num(), 8);
  for (INT i = 0; i < NumSets; i++)
    if (Mask & (1 << i)) {
      FStaticMeshUVStream_LUMEN& UVs = Mesh->UVStreams_LUMEN(i);
      Add(&UVs);
      g_TexCoordScale[i] = FPlane(UVs.UVScale, UVs.UVOffset, 0.f, 1.f);
    }
  // Fills in sets that were asked for but that the mesh lacks. A mesh with one set and Mask 3 gets
  // set 0 from its own stream and set 1 from GStridelessTexcoordStreams[1]. This covers sets 0 to
  // 3 only; a missing higher set adds nothing.
  for (INT i = NumSets; i < 4; i++)
    if (Mask & (1 << i)) {
      Add(GStridelessTexcoordStreams[i]);
      g_TexCoordScale[i] = FPlane(0.f, 0.f, 0.f, 1.f);
    }
}

namespace {

// Draws the mesh's sections again for each projector, first those listed on the actor's projector
// base, then those the caller passes in. Only the base's list is pruned on the way.
void DrawProjectors(FDynamicActor* Record, UStaticMesh* Mesh, FLevelSceneNode* SceneNode,
                    TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI, FIndexBuffer* Indices) {
  AActor* Actor = Record->Actor;
  AActor* Base = Actor->GetProjectorBase();
  TArray<FProjectorRenderInfo*>* BaseList = Base ? &Base->DynamicProjectors : nullptr;
  if (!Projectors && (!BaseList || !BaseList->Num()))
    return;
  const DOUBLE Time = Actor->LevelInfo ? Actor->LevelInfo->ElapsedTime : 0.0;
  auto Draw = [&](FProjectorRenderInfo* Projector) {
    // Must be the buffer the sections were drawn with, sorted or not, since the section ranges
    // index into it.
    RI->SetIndexBuffer(Indices, 0);
    for (INT i = 0; i < Mesh->Sections.Num(); i++) {
      if (!SectionDrawn(Mesh, i) || !Mesh->Sections(i).NumPrimitives)
        continue;
      // Declared inside the loop so that the values found for one section's skin cannot carry over
      // to the next.
      UBitmapMaterial* Mask = nullptr;
      INT CoordinateIndex = 0, Switch11 = 0;
      BYTE AlphaFunction = 0, AlphaRef = 0;
      GetAlphaMaterialForProjector(Mask, CoordinateIndex, Switch11, AlphaFunction, AlphaRef,
                                   Mesh->GetSkin(Actor, i));
      UMaterial* Material =
          Projector->GetProjectorMaterial(SceneNode, PC_StaticMesh, Mask, Switch11, AlphaFunction, AlphaRef);
      // No material from the projector skips this section only; the others are still tried.
      if (!Material)
        continue;
      Projector->SetShaderVariables();
      DrawSectionProjector(Record, Mesh, i, Material, RI);
    }
  };
  if (BaseList)
    for (INT p = 0; p < BaseList->Num(); p++) {
      FProjectorRenderInfo* Projector = (*BaseList)(p);
      // A projector whose Render returns 0 leaves the base's list for good, and the index steps
      // back because the next one moves into its place. The list belongs to the base, so the
      // removal holds for whatever else reads it.
      if (!Projector->Render(Time)) {
        BaseList->Remove(p--);
        continue;
      }
      Draw(Projector);
    }
  for (TList<FProjectorRenderInfo*>* P = Projectors; P; P = P->Next)
    Draw(P->Element);
}

}  // namespace

// Uses whichever vertex streams and index buffer are bound, so BindStreams and SetIndexBuffer must
// come first. The section's ranges come from the mesh, which a replacement index buffer has to
// match.
void DrawSection(FDynamicActor* Record, UStaticMesh* Mesh, INT SectionIndex, UMaterial* Material,
                 FRenderInterface* RI) {
  FStaticMeshSection& Section = Mesh->Sections(SectionIndex);
  if (!Section.NumPrimitives)
    return;
  RI->SetMaterial(1, Material);
  // Comes after SetMaterial so that the record's blending overrides what the material set up.
  if (Record->SectionBlendFlags) {
    RI->SetBlendMode(1, 5, 6);
    RI->SetAlphaTest(5, 0);
  }
  RI->SetDisplayList(&Section.DisplayList);
  RI->DrawIndexedPrimitive(0, Section.IsStrip ? PT_TriangleStrip : PT_TriangleList, Section.NumPrimitives,
                           Section.FirstIndex, Section.MinVertexIndex, Section.MaxVertexIndex);
}

// Issues the same primitives as DrawSection, but with another first argument to SetMaterial and
// without the record's blend override.
void DrawSectionProjector(FDynamicActor* Record, UStaticMesh* Mesh, INT SectionIndex, UMaterial* Material,
                          FRenderInterface* RI) {
  FStaticMeshSection& Section = Mesh->Sections(SectionIndex);
  if (!Section.NumPrimitives)
    return;
  RI->SetMaterial(4, Material);
  RI->SetDisplayList(&Section.DisplayList);
  RI->DrawIndexedPrimitive(0, Section.IsStrip ? PT_TriangleStrip : PT_TriangleList, Section.NumPrimitives,
                           Section.FirstIndex, Section.MinVertexIndex, Section.MaxVertexIndex);
}

void RenderStaticMesh(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI, FIndexBuffer* Override) {
  AActor* Actor = Record ? Record->Actor : nullptr;
  UStaticMesh* Mesh = Actor ? Actor->StaticMesh : nullptr;
  // Tested before any global or device state is touched, so a draw that is refused here leaves
  // nothing to restore.
  if (!Mesh || !RI || !Mesh->VertexStream.Vertices.Num())
    return;
  if (UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend())
    Blend->Material = FBuiltInShaders::GetStaticMesh_DefaultMaterial();
  // Reset before SetUpLighting, so that the lights and sunlight of the mesh drawn before do not
  // carry over to this one.
  g_NumLights = 0;
  g_SunlightColor[0] = FPlane(0.f, 0.f, 0.f, 0.f);

  UStaticMeshInstance* Instance = SetUpLighting(Record, Mesh, SceneNode, Lights, RI);
  // Has to precede BindStreams, which binds the mesh's streams.
  if (Mesh->bUpdateStreams)
    Mesh->UpdateStreams(Actor);
  // Follows SetUpLighting on purpose: a bake there needs the per-vertex colours, which a collapse
  // here deletes. It also precedes BindStreams, which would otherwise be left with the deleted
  // stream.
  if (Instance)
    CheckInstanceColors(Record, Mesh, Instance);
  UBOOL bPerVertexFade = 0;
  if (!SetUpDistanceFade(Record, Mesh, SceneNode, RI, bPerVertexFade))
    return;

  RI->SetTransform(TT_LocalToWorld, Record->LocalToWorld);
  BindStreams(Record, Mesh, Instance, bPerVertexFade, RI);
  // A replacement buffer must keep each section at the mesh's FirstIndex, as the sorted actor's
  // buffers do.
  FIndexBuffer* Indices = Override ? Override : &Mesh->IndexBuffer;
  RI->SetIndexBuffer(Indices, 0);
  for (INT i = 0; i < Mesh->Sections.Num(); i++) {
    if (!SectionDrawn(Mesh, i))
      continue;
    // A null material, as for a skin that resolves to no texture, leaves the section out.
    if (UMaterial* Material = StaticMeshSectionMaterial(Mesh, Actor, i))
      DrawSection(Record, Mesh, i, Material, RI);
  }

  const UBOOL bShowProjectors = SceneNode && (SceneNode->ShowFlags() & SHOW_Projectors);
  if (bShowProjectors) {
    // Projectors come after all sections, so they are laid over the finished mesh.
    DrawProjectors(Record, Mesh, SceneNode, Projectors, RI, Indices);
    BatchStaticProjectors(Actor->StaticProjectors, Actor->LevelInfo ? Actor->LevelInfo->ElapsedTime : 0.0);
  }
  GXSetClipMode(GX_CLIP_ENABLE);
}

// Falls back to the plain draw for an actor of another class, and for a null record, which
// RenderStaticMesh turns away itself.
void RenderStaticMeshSorted(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                            TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI) {
  AStaticMeshActorSorted* Sorted = Record ? Cast<AStaticMeshActorSorted>(Record->Actor) : nullptr;
  if (!Sorted) {
    RenderStaticMesh(Record, SceneNode, Lights, Projectors, RI);
    return;
  }
  // Sorting has to come first because it creates and fills the buffer fetched below. When the
  // viewer has moved no more than ResortDistance, the earlier order is drawn again.
  Sorted->SortGeometry(0, SceneNode ? SceneNode->ViewOrigin : FVector(0, 0, 0));
  RenderStaticMesh(Record, SceneNode, Lights, Projectors, RI, Sorted->GetIndexBuffer(0));
}

// Returns a shader material as it is and wraps a texture in the static mesh default material;
// other kinds give null. The wrapped result is shared, so it has to be drawn before the next call
// changes it, which is why RenderStaticMesh draws each section as soon as it has its material.
UMaterial* StaticMeshSectionMaterial(UStaticMesh* Mesh, AActor* Actor, INT i) {
  UMaterial* Material = Mesh->GetSkin(Actor, i);
  if (!Material || Material->IsA(UZulShaderMaterial::StaticClass()))
    return Material;
  // Looks through one modifier only. A modifier with nothing inside stays as it is, fails the
  // texture cast below and gives null.
  if (UModifier* Modifier = Cast<UModifier>(Material))
    if (Modifier->Material)
      Material = Modifier->Material;
  UTexture* Texture = Cast<UTexture>(Material);
  if (!Texture)
    return nullptr;
  UZulShaderMaterial* Default = FBuiltInShaders::GetStaticMesh_DefaultMaterial();
  UMaterial* Blend = FinalBlendForTexture(Texture, Default);
  // The shared final blend may last have wrapped another default (a skeletal
  // mesh's): point it at the static mesh's, which now holds the texture. A
  // mesh also tests an alpha texture's alpha (reference 0 unless masked), so
  // its clear texels are not drawn.
  if (UFinalBlend* Final = Cast<UFinalBlend>(Blend)) {
    Final->Material = Default;
    if (Texture->TextureFlags & UTexture::bAlphaTexture)
      Final->FinalBlendFlags |= UFinalBlend::bAlphaTest;
  }
  return Blend;
}
