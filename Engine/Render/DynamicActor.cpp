// Actors' render records: per-map hints, updates from the actor, sorting
// needs and drawing by draw type.
#include "Engine/Render/DynamicActor.h"

#include <cmath>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Platform/GX/GX.h"

namespace {

// Maps whose named static meshes draw with hints (or an emitter queued as
// translucent), compared whole and case-sensitively.
struct FMapHint {
  INT MapID;
  const char* ActorName;
  BYTE Hint;  // 0: queue as translucent
};
constexpr FMapHint MapHints[] = {
    {25, "StaticMeshActor485", FDynamicActor::HINT_NearAlphaFog},
    {25, "StaticMeshActor111", FDynamicActor::HINT_NearAlphaFog},
    {2, "StaticMeshActor189", FDynamicActor::HINT_ForceDistanceFade},
    {3, "StaticMeshActor189", FDynamicActor::HINT_ForceDistanceFade},
    {24, "StaticMeshActor443", FDynamicActor::HINT_NearAlphaFog},
    {27, "StaticMeshActor22", FDynamicActor::HINT_FlatGrey},
    {27, "StaticMeshActorSorted0", FDynamicActor::HINT_ForceDistanceFade},
    {27, "StaticMeshActorSorted1", FDynamicActor::HINT_ForceDistanceFade},
    {27, "StaticMeshActorSorted3", FDynamicActor::HINT_ForceDistanceFade},
    {28, "StaticMeshActor335", FDynamicActor::HINT_FlatGrey},
    {28, "StaticMeshActor15", FDynamicActor::HINT_ForceDistanceFade},
    {28, "StaticMeshActor143", FDynamicActor::HINT_ForceDistanceFade},
    {28, "StaticMeshActor153", FDynamicActor::HINT_ForceDistanceFade},
    {28, "StaticMeshActor64", FDynamicActor::HINT_ForceDistanceFade},
    {17, "StaticMeshActor84", FDynamicActor::HINT_ForceDistanceFade},
    {17, "StaticMeshActor27", FDynamicActor::HINT_ForceDistanceFade},
    {17, "StaticMeshActor112", FDynamicActor::HINT_ForceDistanceFade},
    {17, "StaticMeshActor73", FDynamicActor::HINT_ForceDistanceFade},
    {35, "Emitter5", 0},
};

}  // namespace

INT SpecialSortClass(BYTE SpecialSort) {
  static constexpr INT Classes[8] = {4, 0, 1, 4, 6, 5, 2, 3};
  return SpecialSort < 8 ? Classes[SpecialSort] : 4;
}

FDynamicActor::FDynamicActor(AActor* InActor)
    : Actor(InActor),
      Revision(-1),
      LocalToWorld(FMatrix::Identity),
      WorldToLocal(FMatrix::Identity),
      Determinant(1.f),
      BoundingBox(0),
      BoundingSphere(FVector(0.f, 0.f, 0.f), 0.f),
      AmbientColor(0, 0, 0, 0),
      DistanceSquared(0.f),
      SortName(NAME_None),
      SpecialSort(4),
      Translucent(0),
      VisibilityMarker(0),
      VisibilityTag(0),
      LeafBox(0),
      ZoneAmbientColor(0.f, 0.f, 0.f),
      QueueAsTranslucent(0),
      DistanceFadeStream(nullptr),
      StaticMeshHints(0),
      SectionBlendFlags(0) {
  if (!Actor)
    return;
  const char* Name = Actor->GetName();
  for (const FMapHint& Hint : MapHints) {
    if (Hint.MapID != GCurrentMapID || appStrcmp(Name, Hint.ActorName) != 0)
      continue;
    if (Hint.Hint)
      StaticMeshHints |= Hint.Hint;
    else
      QueueAsTranslucent = 1;
  }
}

void FDynamicActor::Update() {
  if (!Actor)
    return;
  if (Actor->DrawType == 2 && Actor->Mesh && Actor->Mesh->MeshGetInstance(Actor))
    Actor->Mesh->MeshGetInstance(Actor)->MeshToWorld(LocalToWorld);
  else
    LocalToWorld = Actor->LocalToWorld();
  WorldToLocal = LocalToWorld.Inverse();
  Determinant = LocalToWorld.Determinant();

  UPrimitive* Primitive = Actor->GetPrimitive();
  if (Primitive) {
    BoundingBox = Primitive->GetRenderBoundingBox(Actor).TransformBy(LocalToWorld);
    BoundingSphere = Primitive->GetRenderBoundingSphere(Actor).TransformBy(LocalToWorld);
  } else {
    BoundingBox = FBox(0);
    BoundingBox += Actor->Location;
    BoundingSphere = FSphere(Actor->Location, 1.f);
  }

  AmbientColor = FColor(0, 0, 0, 0);
  Translucent = RequiresSorting(Actor);
  SpecialSort = SpecialSortClass(Actor->SpecialSort);
  Revision = Actor->RenderRevision;
}

INT FDynamicActor::SetupOrbClipping(const FVector& ViewOrigin) const {
  const FLOAT Distance = (ViewOrigin - BoundingSphere).Size() - BoundingSphere.W;
  const GXClipMode Mode = Distance < 2.f * BoundingSphere.W ? GX_CLIP_ENABLE : GX_CLIP_DISABLE;
  GXSetClipMode(Mode);
  return Mode;
}

UBOOL RequiresSorting(AActor* A) {
  if (!A || (A->ActorFlags & AActor::bHidden))
    return 0;
  const BYTE Type = A->DrawType;
  if (Type == 8 && A->StaticMesh) {
    // The static mesh's own skins come with its renderer.
  } else if (Type == 2 && A->Mesh && A->Mesh->IsA(ULodMesh::StaticClass())) {
    ULodMesh* Mesh = (ULodMesh*)A->Mesh;
    for (INT i = 0; i < Mesh->Materials.Num(); i++)
      if (Mesh->Materials(i) && Mesh->Materials(i)->RequiresSorting())
        return 1;
  } else if (Type == 3 || Type == 11 || Type == 10 || Type == 14 || Type == 13) {
    return 1;
  } else if (Type == 1 && A->SpriteTexture) {
    return A->SpriteTexture->RequiresSorting();
  }
  if (Type == 2)
    for (INT i = 0; i < A->Skins.Num(); i++)
      if (A->Skins(i) && A->Skins(i)->RequiresSorting())
        return 1;
  for (INT i = 0; i < A->AttachedActors.Num(); i++)
    if (RequiresSorting(A->AttachedActors(i)))
      return 1;
  return 0;
}

void FDynamicActor::Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                           TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI) {
  if (!Actor || !RI)
    return;
  if (Actor->LevelInfo)
    Actor->LastRenderedTime = Actor->LevelInfo->ElapsedTime;
  const ECullMode Restore = ECullMode(Determinant * (SceneNode ? SceneNode->Determinant : 1.f) < 0.f ? 1 : 0);
  switch (Actor->DrawType) {
    case 2:
      if (Actor->Mesh)
        if (UMeshInstance* Instance = Actor->Mesh->MeshGetInstance(Actor))
          Instance->Render(this, SceneNode, Lights, Projectors, RI);
      break;
    case 1:
      if (Actor->SpriteTexture) {
        RI->SetCullMode(ECullMode(2));
        Actor->DrawSprite(SceneNode, RI);
        RI->SetCullMode(Restore);
      }
      break;
    default:
      // Static meshes, brushes, emitters, fluid surfaces and wires draw
      // through their own renderers once those exist.
      break;
  }
}
