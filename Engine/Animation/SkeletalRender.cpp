// Skeletal drawing: the skinning palette, the drawing half shared by the
// plain and extended instances (lighting, section materials, batches,
// projectors), and the plain instance's Render and material lookup.
#include "Engine/Animation/SkeletalRender.h"

#include <cmath>

#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/Texture.h"
#include "Platform/GX/GX.h"

// Turns a skeletal instance's pose into bone matrices and draws its mesh section by section.
// Render builds the draw context, opens an FSkeletalRenderScope, poses the instance, fills the
// palette and ends in DrawSkeletalMesh, which sets the lights, picks a material per section, draws
// its batches and then lays the projectors over them. The steps hand data to each other through
// the statics of ExSkelRenderHelp and through renderer globals such as g_BoneTable and
// g_TexCoordScale, so their order matters: the scope and the palette must be in place before
// DrawSkeletalMesh runs.
INT ComputeSkinningBones(USkeletalMesh* Mesh, USkeletalMeshInstance* Inst, USkeletalMeshInstance* Master) {
  if (!Mesh || !Inst)
    return 0;
  if (Master && Master != Inst) {
    // The shorter pose bounds the copy, so bones Inst has beyond Master's keep their own frames.
    // The copy overwrites Inst's SpaceBases for good, and it happens even if the size check below
    // then refuses the mesh.
    const INT Copy = Min(Master->SpaceBases.Num(), Inst->SpaceBases.Num());
    for (INT i = 0; i < Copy; i++)
      Inst->SpaceBases(i) = Master->SpaceBases(i);
  }
  const INT NumBones = Inst->SpaceBases.Num();
  // The loop below indexes both reference arrays with the instance's bone count, so each must be
  // at least that long. On refusal the counts are zeroed so that a previous mesh's palette is not
  // taken for this one's.
  if (NumBones > MAX_SKINNING_BONES || Mesh->RefBasesInverse.Num() < NumBones || Mesh->RefSkeleton.Num() < NumBones) {
    g_BoneTableUsed = 0;
    g_NumMasterBoneNames = 0;
    g_NumBoneNames = 0;
    return 0;
  }
  for (INT i = 0; i < NumBones; i++) {
    const FCoords& S = Inst->SpaceBases(i);
    const FCoords& R = Mesh->RefBasesInverse(i);
    FPlane* Rows = &g_BoneTable[i * 3];
    const FVector* Axes[3] = {&S.XAxis, &S.YAxis, &S.ZAxis};
    const FLOAT Origin[3] = {S.Origin.X, S.Origin.Y, S.Origin.Z};
    for (INT r = 0; r < 3; r++) {
      const FVector& A = *Axes[r];
      // Row r of the product of the two frames: the pose's component r of each axis, weighted over
      // the inverse reference axes.
      const FVector Row = R.XAxis * A.X + R.YAxis * A.Y + R.ZAxis * A.Z;
      // W holds the translation. With unrotated frames, a reference bone at Z 5 has an inverse
      // origin of -5; posed at Z 7, row 2 gets 7 + (-5) = 2, so a vertex at Z 5 lands at 7.
      Rows[r] = FPlane(Row.X, Row.Y, Row.Z, Origin[r] + (A | R.Origin));
    }
    g_MasterBoneNames[i] = Mesh->RefSkeleton(i).Name;
  }
  g_NumMasterBoneNames = NumBones;
  // Cleared here and filled by SetDrawnBoneNames, which therefore has to be called after this
  // function.
  g_NumBoneNames = 0;
  g_BoneTableUsed = 3 * NumBones;
  return NumBones;
}

void SetDrawnBoneNames(USkeletalMesh* Mesh) {
  // Names past the palette's limit are dropped rather than written beyond it. Mesh must not be
  // null.
  const INT Num = Min(Mesh->RefSkeleton.Num(), MAX_SKINNING_BONES);
  for (INT i = 0; i < Num; i++)
    g_BoneNames[i] = Mesh->RefSkeleton(i).Name;
  g_NumBoneNames = Num;
}

INT SkinVariantForCaps(INT Caps) {
  // Tested from the largest down, so the first threshold met wins: 200 fails 256, passes 192 and
  // gives 1.
  if (Caps >= 256)
    return 2;
  if (Caps >= 192)
    return 1;
  return Caps >= 96 ? 0 : -1;
}

UMaterial* FinalBlendForTexture(UTexture* Texture, UZulShaderMaterial* Default) {
  UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
  if (!Blend)
    return nullptr;
  // The built-in blend is one shared object that each call reconfigures, so the previous texture's
  // settings are cleared first. The returned material describes this texture just until the next
  // call.
  Blend->FinalBlendFlags &= ~(UFinalBlend::bAlphaTest | UFinalBlend::bTwoSided);
  Blend->AlphaRef = 0;
  Blend->FrameBufferBlending = 0;
  if (Texture) {
    if (Texture->TextureFlags & UTexture::bMasked) {
      Blend->FinalBlendFlags |= UFinalBlend::bAlphaTest;
      Blend->AlphaRef = 127;
    }
    if (Texture->TextureFlags & UTexture::bAlphaTexture)
      Blend->FrameBufferBlending = 2;
    // The texture's two-sided bit, which the final blend follows.
    if (Texture->TextureFlags & UTexture::bTextureFlag3)
      Blend->FinalBlendFlags |= UFinalBlend::bTwoSided;
    // Without a texture this is skipped, and Default keeps the texture set by an earlier call.
    if (Default)
      Default->SetTexture(0, 0, Texture);
  }
  return Blend;
}

FLOAT FloorLightBrightness(const FColor& FloorColor) {
  // The fourth root lifts dark floors strongly: a brightness of 16 gives about 0.5, where a linear
  // scale would give 0.06.
  const FLOAT B = std::pow(FloorColor.FBrightness() / 255.f, 0.25f);
  return Clamp(B, 0.f, 1.f);
}

FDynamicActor* ExSkelRenderHelp::Owner = nullptr;
FLevelSceneNode* ExSkelRenderHelp::SceneNode = nullptr;
TList<FDynamicLight*>* ExSkelRenderHelp::Lights = nullptr;
TList<FProjectorRenderInfo*>* ExSkelRenderHelp::Projectors = nullptr;
FRenderInterface* ExSkelRenderHelp::RI = nullptr;
INT ExSkelRenderHelp::bDrawWireframe = 0;

// The initialisers save the old state before the body overwrites it, which lets one draw run
// inside another. Scopes must end in the reverse of the order they began.
FSkeletalRenderScope::FSkeletalRenderScope(FDynamicActor* Owner, FLevelSceneNode* SceneNode,
                                           TList<FDynamicLight*>* Lights, TList<FProjectorRenderInfo*>* Projectors,
                                           FRenderInterface* RI)
    : SavedOwner(ExSkelRenderHelp::Owner),
      SavedSceneNode(ExSkelRenderHelp::SceneNode),
      SavedLights(ExSkelRenderHelp::Lights),
      SavedProjectors(ExSkelRenderHelp::Projectors),
      SavedRI(ExSkelRenderHelp::RI),
      SavedWireframe(ExSkelRenderHelp::bDrawWireframe) {
  ExSkelRenderHelp::Owner = Owner;
  ExSkelRenderHelp::SceneNode = SceneNode;
  ExSkelRenderHelp::Lights = Lights;
  ExSkelRenderHelp::Projectors = Projectors;
  ExSkelRenderHelp::RI = RI;
  // Starts at 0 so that a nested draw does not inherit the outer one's wireframe; a caller that
  // wants wireframe sets it after constructing the scope.
  ExSkelRenderHelp::bDrawWireframe = 0;
}

FSkeletalRenderScope::~FSkeletalRenderScope() {
  ExSkelRenderHelp::Owner = SavedOwner;
  ExSkelRenderHelp::SceneNode = SavedSceneNode;
  ExSkelRenderHelp::Lights = SavedLights;
  ExSkelRenderHelp::Projectors = SavedProjectors;
  ExSkelRenderHelp::RI = SavedRI;
  ExSkelRenderHelp::bDrawWireframe = SavedWireframe;
}

UBOOL SkeletalSkinVisible(FLevelSceneNode* SceneNode) {
  // A scene node without a viewport still counts as visible; a null scene node does not.
  return SceneNode && (!SceneNode->Viewport || !SceneNode->Viewport->bShowSkins);
}

void SetSmallObjectClipping(FDynamicActor* Owner) {
  // The comparison is strict, so a radius of exactly 500 turns the flag off. The flag stays on the
  // device, where Render and DrawSkeletalMesh read it to decide on the clipping set-up.
  if (GRenderDevice)
    GRenderDevice->SmallObjectClipping =
        Owner->BoundingSphere.W < 500.f && !(Owner->Actor->ActorFlags2 & AActor::bNoClipOptimization);
}

namespace {

APlayerController* ViewingPlayer(FLevelSceneNode* SceneNode) {
  return SceneNode && SceneNode->Viewport ? SceneNode->Viewport->PlayerActor : nullptr;
}

// The material slot a section draws with: its mesh material's texture index.
INT SectionSlot(USkeletalMesh* Mesh, const FSkelMeshSection& Section) {
  const INT Index = Section.MaterialIndex;
  // An index past the end of MeshMaterials serves as the slot itself: with two entries, index 1
  // goes through entry 1, but index 3 gives slot 3.
  return Index < Mesh->MeshMaterials.Num() ? Mesh->MeshMaterials(Index).TextureIndex : Index;
}


// The material a section of slot Slot draws with.
UMaterial* SectionMaterial(ExSkelRenderContext& Context, INT Slot, AActor* Owner, INT RenderMode) {
  // Wireframe comes before the shadow mode, and both replace the section's own material whatever
  // its slot holds.
  if (ExSkelRenderHelp::bDrawWireframe)
    return FBuiltInShaders::GetWireframe_SkeletalMeshMaterial();
  if (RenderMode == 36)
    return FBuiltInShaders::GetSkeletal_ShadowMaterial();
  UMaterial* Material = Context.Instance->GetMaterial(Slot, Owner);
  if (Material && Material->IsA(UZulShaderMaterial::StaticClass()))
    return Material;
  UTexture* Texture = Cast<UTexture>(Material);
  // A modifier is unwrapped one level only; if what it wraps is not a texture, the final blend is
  // set up without one.
  if (!Texture)
    if (UModifier* Modifier = Cast<UModifier>(Material))
      Texture = Cast<UTexture>(Modifier->Material);
  return FinalBlendForTexture(Texture, FBuiltInShaders::GetSkeletal_DefaultMaterial());
}

// Skins and draws every batch of Section in Variant.
void DrawBatches(FStaticLODModel& Model, FSkelMeshSection& Section, INT Variant) {
  FRenderInterface* RI = ExSkelRenderHelp::RI;
  const FVector ViewOrigin = ExSkelRenderHelp::SceneNode ? ExSkelRenderHelp::SceneNode->ViewOrigin : FVector(0, 0, 0);
  const FVector Centre = ExSkelRenderHelp::Owner->BoundingSphere;
  TArray<FBoneRemapTable>& Batches = Section.BatchLists[Variant];
  for (INT b = 0; b < Batches.Num(); b++) {
    FBoneRemapTable& Batch = Batches(b);
    // The bone constants differ from batch to batch, so they are set and committed before that
    // batch's vertices are skinned and drawn.
    RI->SetShaderConstants(&Batch.Bones);
    RI->CommitState(0xa0);
    RI->CacheSkinnedVertices(ViewOrigin, Centre, &Batch, &Model.SkinStreams[DRAWN_VARIANT]);
    RI->SetDisplayList(&Section.DisplayList);
    // A strip of n indices makes n - 2 triangles, so 10 indices give 8. The cast to a signed type
    // and the clamp turn a batch of 0 or 1 indices into 0 triangles instead of a negative count.
    RI->DrawIndexedPrimitive(1, PT_TriangleStrip, Max<INT>(INT(Batch.NumIndices) - 2, 0), Batch.FirstIndex,
                             Batch.MinVertex, Batch.MaxVertex);
  }
}

UBOOL SectionDrawn(const FSkeletalDrawSetup& Setup, INT Slot) {
  // A section is hidden only by a zero entry for its slot. Slots outside the array are drawn, so a
  // short array leaves the remaining sections visible.
  return !Setup.MaterialEnabled || Slot < 0 || Slot >= Setup.MaterialEnabled->Num() || (*Setup.MaterialEnabled)(Slot);
}

// The ambient colour, sunlight and point lights of the mesh.
void SetUpLighting(ExSkelRenderContext& Context) {
  FDynamicActor* Owner = ExSkelRenderHelp::Owner;
  FLevelSceneNode* SceneNode = ExSkelRenderHelp::SceneNode;
  UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
  AActor* Actor = Context.Actor;
  // Cleared up front because the wireframe and highlight branches add no lights and would
  // otherwise draw with those of the previous mesh.
  g_NumLights = 0;
  g_SunlightColor[0] = FPlane(0.f, 0.f, 0.f, 0.f);
  // Needs both the actor's flag and the view's selection bit, so a view that does not show
  // selections draws the actor normally.
  const UBOOL bHighlighted =
      (Actor->ActorFlags2 & AActor::bEditorHighlight) && SceneNode && (SceneNode->ShowFlags() & SHOW_Selection);
  FColor Ambient;
  if (ExSkelRenderHelp::bDrawWireframe) {
    Ambient = Viewport ? (bHighlighted ? Viewport->WireHighlightColor : Viewport->WireColor) : FColor(0, 0, 0, 0);
  } else if (bHighlighted) {
    Ambient = FColor(127, 255, 127, 255);
  } else if (!(Actor->GetAmbientLightingActor()->ActorFlags2 & AActor::bUnlit) && Viewport && Viewport->IsLit()) {
    // The floor colour comes from LightingActor, which Render may set to the actor's owner, while
    // the ambient colour below comes from the drawn record.
    const FLOAT Brightness = FloorLightBrightness(Context.LightingActor->LightingColor);
    Ambient = Owner->AmbientColor;
    // Integer halving, so 255 becomes 127. Alpha is left as it was.
    Ambient.R /= 2;
    Ambient.G /= 2;
    Ambient.B /= 2;
    // The lights are chosen for the bounding sphere moved with the root bone.
    FVector Root = Actor->Location;
    if (Context.Instance->SpaceBases.Num())
      Root = Context.MeshToWorld.TransformFVector(Context.Instance->SpaceBases(0).Origin);
    // Only the centre moves; the radius stays. With the actor at (100, 0, 0) and its root bone at
    // (100, 0, 40) in the world, the centre shifts by (0, 0, 40).
    const FSphere Sphere(FVector(Owner->BoundingSphere) + (Root - Actor->Location), Owner->BoundingSphere.W);
    for (TList<FDynamicLight*>* L = ExSkelRenderHelp::Lights; L; L = L->Next)
      SetLightForVertexShader(L->Element, Sphere, Brightness);
  } else {
    // Reached for unlit actors, unlit views and draws without a viewport. The scene's lights are
    // ignored in favour of a flat ambient colour and one fixed sunlight along Z.
    Ambient = (Actor->ActorFlags2 & AActor::bUnlitColor)
                  ? FColor(ByteHSVColour(Actor->UnlitHue, Actor->UnlitSaturation, Actor->UnlitValue), Actor->UnlitAlpha)
                  : FColor(127, 127, 127, 255);
    g_SunlightColor[0] = FPlane(0.75f, 0.75f, 0.75f, 1.f);
    g_SunlightVector[0] = FPlane(0.f, 0.f, 1.f, 0.f);
  }
  ExSkelRenderHelp::RI->SetAmbientLight(Ambient);
}

// Texture-coordinate scales of the projector pass: entries 0 to 3 are the
// plain scale, the rest stay zero.
FPlane GProjectorTexCoordScales[8];

// Points the projector stream's coordinate set 0 at the surface's alpha-mask
// set Index (the two exchanged) and g_TexCoordScale at the pass's scales with
// entries 0 and Index exchanged; without a mask both stay plain.
void RemapProjectorCoordinates(FRemappedSkelMeshVertexStream& Stream, UBitmapMaterial* Mask, INT Index) {
  // The stream is shared by all sections of the model, so an exchange made for an earlier section
  // has to be undone first.
  for (INT i = 0; i < 4; i++)
    Stream.TexCoordMap[i] = i;
  if (!Mask || Index < 0 || Index >= 4)
    return;
  // With Index 2 the map becomes 2, 1, 0, 3. Index 0 exchanges the entry with itself and changes
  // nothing.
  Stream.TexCoordMap[0] = Index;
  Stream.TexCoordMap[Index] = 0;
  for (INT i = 0; i < 8; i++)
    g_TexCoordScale[i] = GProjectorTexCoordScales[i];
  g_TexCoordScale[0] = GProjectorTexCoordScales[Index];
  g_TexCoordScale[Index] = GProjectorTexCoordScales[0];
}

// The projectors of the actor's projector base (a dead one leaves its list)
// and of the draw, each over every batch of every section, with the built-in
// skeletal projector material that respects the section's alpha mask.
void DrawProjectors(ExSkelRenderContext& Context, const FSkeletalDrawSetup& Setup, FStaticLODModel& Model,
                    INT Variant, INT RenderMode) {
  AActor* Base = Context.Actor->GetProjectorBase();
  TArray<FProjectorRenderInfo*>* BaseList = Base ? &Base->DynamicProjectors : nullptr;
  FLevelSceneNode* SceneNode = ExSkelRenderHelp::SceneNode;
  // An empty base list counts as none, so the pass is skipped unless the draw brings projectors of
  // its own.
  if ((!BaseList || !BaseList->Num()) && !ExSkelRenderHelp::Projectors)
    return;
  if (!SceneNode || !(SceneNode->ShowFlags() & SHOW_Projectors))
    return;
  FRenderInterface* RI = ExSkelRenderHelp::RI;
  const DOUBLE Time = Context.Actor->LevelInfo ? Context.Actor->LevelInfo->ElapsedTime : 0.0;
  for (INT i = 0; i < 4; i++)
    GProjectorTexCoordScales[i] = FPlane(1.f, 0.f, 0.f, 1.f);
  FRemappedSkelMeshVertexStream& Stream = Model.ProjectorStreams[Variant];
  for (INT s = 0; s < Model.Sections.Num(); s++) {
    FSkelMeshSection& Section = Model.Sections(s);
    if (!Section.NumTriangles)
      continue;
    UMaterial* Surface = SectionMaterial(Context, SectionSlot(Context.Mesh, Section), Setup.MaterialOwner, RenderMode);
    UBitmapMaterial* Mask = nullptr;
    INT CoordinateIndex = 0, Switch11 = 0;
    BYTE AlphaFunction = 0, AlphaRef = 0;
    GetAlphaMaterialForProjector(Mask, CoordinateIndex, Switch11, AlphaFunction, AlphaRef, Surface);
    // The remap changes Stream, so it comes before the stream is handed to the render interface
    // below.
    RemapProjectorCoordinates(Stream, Mask, CoordinateIndex);
    FVertexStreamMap Streams;
    Streams.Streams[Streams.NumStreams++] = &Stream;
    RI->SetVertexStreams(Streams);
    RI->SetIndexBuffer(&Model.IndexBuffers[Variant], 0);
    auto Draw = [&](FProjectorRenderInfo* Projector) {
      // The material depends on the section's mask and alpha test as well as on the projector, so
      // it is fetched anew for each pair; a null result skips that pair.
      UMaterial* Material =
          Projector->GetProjectorMaterial(SceneNode, PC_SkeletalMesh, Mask, Switch11, AlphaFunction, AlphaRef);
      if (!Material)
        return;
      Projector->SetShaderVariables();
      RI->SetMaterial(0, Material);
      DrawBatches(Model, Section, Variant);
    };
    if (BaseList)
      for (INT i = 0; i < BaseList->Num(); i++) {
        FProjectorRenderInfo* Projector = (*BaseList)(i);
        if (!Projector->Render(Time)) {
          // Removal moves the next entry into this place, so the index steps back. If entry 1 of
          // three is dead, the old entry 2 becomes entry 1 and is visited next.
          BaseList->Remove(i--);
          continue;
        }
        Draw(Projector);
      }
    // The draw's own list is left intact: a projector whose Render returns zero is passed over,
    // not removed.
    for (TList<FProjectorRenderInfo*>* P = ExSkelRenderHelp::Projectors; P; P = P->Next)
      if (P->Element->Render(Time))
        Draw(P->Element);
  }
}

}  // namespace

// Expects ExSkelRenderHelp to be set by a live FSkeletalRenderScope and the palette to hold this
// mesh's pose. The render interface and the owner are used without null checks.
void DrawSkeletalMesh(ExSkelRenderContext& Context, const FSkeletalDrawSetup& Setup) {
  FRenderInterface* RI = ExSkelRenderHelp::RI;
  FLevelSceneNode* SceneNode = ExSkelRenderHelp::SceneNode;
  FDynamicActor* Owner = ExSkelRenderHelp::Owner;
  if (!Context.Mesh->LODModels.Num())
    return;
  FStaticLODModel& Model = Context.Mesh->LODModels(0);
  const UBOOL bDrawSkin = SkeletalSkinVisible(SceneNode) && Model.Sections.Num();
  APlayerController* Player = ViewingPlayer(SceneNode);
  const INT RenderMode = Player ? Player->ViewMode : 0;

  if (Setup.bTransformAndLighting) {
    if (Setup.bSetTransform)
      RI->SetTransform(TT_LocalToWorld, Context.MeshToWorld);
    if (bDrawSkin)
      SetUpLighting(Context);
  }
  // FinalBlendForTexture puts the texture into the default material but does not attach that
  // material to the blend, so the link is made here before any section asks for its material.
  if (UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend())
    Blend->Material = FBuiltInShaders::GetSkeletal_DefaultMaterial();
  g_VertexScale[0] = FPlane(1.f, 0.f, 0.f, 0.f);
  if (Setup.bClipAfterSetup && GRenderDevice && GRenderDevice->SmallObjectClipping && SceneNode)
    Owner->SetupOrbClipping(SceneNode->ViewOrigin);

  if (bDrawSkin) {
    for (INT i = 0; i < 4; i++)
      g_TexCoordScale[i] = FPlane(1.f, 0.f, 0.f, 1.f);
    const INT Variant = SkinVariantForCaps(RI->GetRenderCaps()->SkinningBatchSize());
    if (Variant < 0)
      return;
    FVertexStreamMap Streams;
    Streams.Streams[Streams.NumStreams++] = &Model.SkinStreams[Variant];
    RI->SetVertexStreams(Streams);
    RI->SetIndexBuffer(&Model.IndexBuffers[Variant], 0);
    for (INT s = 0; s < Model.Sections.Num(); s++) {
      FSkelMeshSection& Section = Model.Sections(s);
      const INT Slot = SectionSlot(Context.Mesh, Section);
      if (!Section.NumTriangles || !SectionDrawn(Setup, Slot))
        continue;
      RI->SetMaterial(0, SectionMaterial(Context, Slot, Setup.MaterialOwner, RenderMode));
      // Follows SetMaterial so that these settings override the material's own blending, and
      // precedes CommitState so that they take effect for this section.
      if (Owner->SectionBlendFlags) {
        RI->SetBlendMode(1, 5, 6);
        RI->SetAlphaTest(5, 0);
      }
      // Commits everything except the 0xa0 bits, which DrawBatches commits for each batch once its
      // bone constants are set.
      RI->CommitState(~0xa0);
      DrawBatches(Model, Section, Variant);
    }
    // Runs after all sections because it replaces the vertex streams and materials, and because
    // projectors are laid over the finished skin.
    DrawProjectors(Context, Setup, Model, Variant, RenderMode);
  }
  // Also reached when the skin is hidden, since the clipping set-up does not depend on the skin
  // being drawn.
  GXSetClipMode(GX_CLIP_ENABLE);
}

// Looks first for the owner's skin for this exact slot, then falls back between the mesh's
// materials and the owner's first skin. Null is returned when neither side has anything to offer.
UMaterial* USkeletalMeshInstance::GetMaterial(INT Index, AActor* Owner) {
  ULodMesh* LodMesh = Cast<ULodMesh>(Mesh);
  const INT NumMaterials = LodMesh ? LodMesh->Materials.Num() : 0;
  if (Owner)
    if (UMaterial* Skin = Owner->GetSkin(Index))
      return Skin;
  // Slot 0 is left out so that the owner's first skin can replace the mesh's first material. If
  // GetSkin finds nothing, a mesh of three materials on an actor with one skin gives Materials(1)
  // for slot 1, but Skins(0) for slots 0 and 5.
  if (Index > 0 && Index < NumMaterials)
    return LodMesh->Materials(Index);
  if (Owner && Owner->Skins.Num())
    return Owner->Skins(0);
  if (Index >= 0 && Index < NumMaterials)
    return LodMesh->Materials(Index);
  // Without any skins, a slot past the end shares the mesh's first material; a negative slot falls
  // through to null.
  if (Index >= NumMaterials && NumMaterials)
    return LodMesh->Materials(0);
  return nullptr;
}

void USkeletalMeshInstance::Render(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                   TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI) {
  USkeletalMesh* SkelMesh = Cast<USkeletalMesh>(Mesh);
  if (!DynActor || !DynActor->Actor || !SkelMesh || !RI)
    return;
  AActor* Actor = DynActor->Actor;
  SetSmallObjectClipping(DynActor);
  ExSkelRenderContext Context;
  Context.Actor = Actor;
  Context.LightingActor = (Actor->ActorFlags2 & AActor::bAnimateByOwner) && Actor->Owner ? Actor->Owner : Actor;
  Context.Mesh = SkelMesh;
  Context.Instance = this;
  // Leaves before the clipping set-up, because DrawSkeletalMesh, which switches normal clipping
  // back on, would return early for such a mesh.
  if (!SkelMesh->LODModels.Num())
    return;
  if (GRenderDevice && GRenderDevice->SmallObjectClipping && SceneNode)
    DynActor->SetupOrbClipping(SceneNode->ViewOrigin);

  // Must stay alive until DrawSkeletalMesh returns, as the drawing steps read its state.
  FSkeletalRenderScope Scope(DynActor, SceneNode, Lights, Projectors, RI);
  MeshToWorld(Context.MeshToWorld);
  Context.ActorLocation = Actor->Location;
  // The draw uses LODModels(0), so the instance is held at the first level of detail to match.
  LODIndex = 0;
  LODLevel = 0.f;
  // Set after the scope is built, whose constructor clears it.
  ExSkelRenderHelp::bDrawWireframe = bWireframe;
  INT LODRequest = 0;
  // Comes before the palette and the lighting, which both read SpaceBases.
  GetFrame(Actor, SceneNode, nullptr, 0, LODRequest, 0);

  RI->SetTransform(TT_LocalToWorld, Context.MeshToWorld);
  ComputeSkinningBones(SkelMesh, this, nullptr);
  // Has to follow ComputeSkinningBones, which resets the name count to zero.
  SetDrawnBoneNames(SkelMesh);

  // The defaults suit a base mesh: lighting is set up, the transform and clipping done above are
  // not repeated, and every slot is drawn.
  FSkeletalDrawSetup Setup;
  Setup.MaterialOwner = Actor;
  DrawSkeletalMesh(Context, Setup);
}
