// Actors' render records: per-map hints, updates from the actor, sorting
// needs and drawing by draw type.
#include "Engine/Render/DynamicActor.h"

#include <cmath>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Animation/Mesh.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/ConvexVolume.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Render/HitProxies.h"
#include "Engine/Render/LineBatcher.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/Emitter.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshRender.h"
#include "Engine/World/WireManager.h"
#include "Platform/GX/GX.h"

TArray<FAttachmentRenderInfo> aAttachmentList;
TArray<FTranslucentDrawItem> aTranslucentAttachmentList;

INT AddTranslucentActor(FDynamicActor* Record) {
  // Value initialisation leaves IsBsp 0 and the light and projector lists empty, which marks the
  // item as an actor. Only the record's pointer is stored, so the record must live until the list
  // is drawn.
  FTranslucentDrawItem Item{};
  Item.Actor = Record;
  aTranslucentAttachmentList.AddItem(Item);
  return 1;
}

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

// Remaps the byte through a table to a class from 0 to 6: byte 1 gives 0, byte 4 gives 6, byte 7
// gives 3. Bytes 0 and 3 share class 4 with everything from 8 up, and a new record starts with
// that class too.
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
  // A record without an actor keeps the neutral values above; Update and Render return at once for
  // it.
  if (!Actor)
    return;
  const char* Name = Actor->GetName();
  for (const FMapHint& Hint : MapHints) {
    // The map and the name are compared only here, so a record keeps the hints of the map that was
    // current when it was made. The scan goes on after a match, so several rows for one actor
    // would combine their bits.
    if (Hint.MapID != GCurrentMapID || appStrcmp(Name, Hint.ActorName) != 0)
      continue;
    if (Hint.Hint)
      StaticMeshHints |= Hint.Hint;
    else
      QueueAsTranslucent = 1;
  }
}

FDynamicActor::~FDynamicActor() { delete DistanceFadeStream; }

// The order of the steps matters: the bounds are transformed by the matrix found first, and the
// distance-fade choice reads the radius of the finished sphere. Without an actor nothing changes,
// the revision included.
void FDynamicActor::Update() {
  if (!Actor)
    return;
  // A mesh with an instance supplies its own mesh-to-world matrix, which may differ from the
  // actor's; every other case uses the actor's matrix.
  if (Actor->DrawType == 2 && Actor->Mesh && Actor->Mesh->MeshGetInstance(Actor))
    Actor->Mesh->MeshGetInstance(Actor)->MeshToWorld(LocalToWorld);
  else
    LocalToWorld = Actor->LocalToWorld();
  WorldToLocal = LocalToWorld.Inverse();
  Determinant = LocalToWorld.Determinant();

  UPrimitive* Primitive = Actor->GetPrimitive();
  if (Actor->DrawType == 10 && Actor->IsA(AEmitter::StaticClass())) {
    // An effect's bounds are its particles' box, rebuilt by every tick; before
    // its first tick the box is empty and the effect stands at its location, as
    // that tick would leave it.
    BoundingBox = ((AEmitter*)Actor)->BoundingBox;
    if (!BoundingBox.IsValid)
      BoundingBox += Actor->Location;
    BoundingSphere = FSphere(BoundingBox);
  } else if (Primitive) {
    BoundingBox = Primitive->GetRenderBoundingBox(Actor).TransformBy(LocalToWorld);
    BoundingSphere = Primitive->GetRenderBoundingSphere(Actor).TransformBy(LocalToWorld);
  } else {
    // With no primitive, the box shrinks to the actor's location and the sphere gets radius 1, so
    // later tests still have valid bounds to work with.
    BoundingBox = FBox(0);
    BoundingBox += Actor->Location;
    BoundingSphere = FSphere(Actor->Location, 1.f);
  }

  AmbientColor = FColor(0, 0, 0, 0);
  // The answer is cached until the next Update. RenderAttachments reads it to decide whether
  // attachments are queued, so a changed skin or attachment counts only after a refresh.
  Translucent = RequiresSorting(Actor);
  SpecialSort = SpecialSortClass(Actor->SpecialSort);

  // Large static meshes fade with distance (and the named ones of this map,
  // close up when small); the sphere array is computed here, once an update.
  if (Actor->StaticMesh) {
    const UBOOL bForced = (StaticMeshHints & HINT_ForceDistanceFade) != 0;
    // The radius is in world units, so the actor's scale counts. A flagged mesh of radius 7500
    // gets the (0, 0) array, and one of 6999 gets none unless it is forced. A forced mesh of
    // radius 1500 gets (200, 500), and a forced one of exactly 2000 gets (0, 0).
    if ((BoundingSphere.W >= 7000.f && (Actor->ActorFlags2 & AActor::bDistanceFade)) || bForced) {
      if (bForced && BoundingSphere.W < 2000.f)
        Actor->StaticMesh->CreateBoundingSphereArray(200.f, 500.f);
      else
        Actor->StaticMesh->CreateBoundingSphereArray(0.f, 0.f);
      // The stream is made once and kept over later updates, even if the actor stops fading; the
      // destructor frees it.
      if (!DistanceFadeStream)
        DistanceFadeStream = new FStaticMeshDistanceFadeStream();
    }
  }
  // Stored last, this is the number a later change of the actor's render revision is compared
  // with.
  Revision = Actor->RenderRevision;
}

INT FDynamicActor::SetupOrbClipping(const FVector& ViewOrigin) const {
  // The distance runs to the sphere's surface and is negative inside it, which also enables
  // clipping. For radius 100, a view 250 from the centre is 150 from the surface, under 200, so
  // clipping goes on; at 300 it is exactly 200 and clipping goes off.
  const FLOAT Distance = (ViewOrigin - BoundingSphere).Size() - BoundingSphere.W;
  const GXClipMode Mode = Distance < 2.f * BoundingSphere.W ? GX_CLIP_ENABLE : GX_CLIP_DISABLE;
  GXSetClipMode(Mode);
  return Mode;
}

// Works down from the actor's own draw type to its skins and then, recursively, its attachments,
// stopping at the first yes. A hidden or never-sorted actor answers 0 for its whole branch. The
// attachments must form a tree, as nothing else ends the recursion.
UBOOL RequiresSorting(AActor* A) {
  if (!A || (A->ActorFlags & AActor::bHidden) || (A->ActorFlags3 & AActor::bNeverSort))
    return 0;
  const BYTE Type = A->DrawType;
  if (Type == 8 && A->StaticMesh) {
    for (INT i = 0; i < A->StaticMesh->Materials.Num(); i++) {
      // GetSkin is given the actor as well as the index, while the mesh branch below reads only
      // the mesh's own materials. That is why the actor's Skins get a separate loop for type 2.
      UMaterial* Skin = A->StaticMesh->GetSkin(A, i);
      if (Skin && Skin->RequiresSorting())
        return 1;
    }
  } else if (Type == 2 && A->Mesh && A->Mesh->IsA(ULodMesh::StaticClass())) {
    ULodMesh* Mesh = (ULodMesh*)A->Mesh;
    for (INT i = 0; i < Mesh->Materials.Num(); i++)
      if (Mesh->Materials(i) && Mesh->Materials(i)->RequiresSorting())
        return 1;
  } else if (Type == 3 || Type == 11 || Type == 10 || Type == 14 || Type == 13) {
    // These draw types sort whatever their materials are.
    return 1;
  } else if (Type == 1 && A->SpriteTexture) {
    // A sprite's texture settles the answer alone; its attachments are not looked at.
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

namespace {

// The editor's cover lines of a navigation point: per posture, a line each
// way its cover byte marks, up to what it hits.
void DrawCoverLines(ANavigationPoint* Point, FRenderInterface* RI) {
  static const FColor Colours[3] = {FColor(120, 245, 100), FColor(130, 240, 240), FColor(225, 120, 235)};
  FLineBatcher Lines(RI);
  for (INT Posture = 0; Posture < 3; Posture++) {
    const ANavigationPoint::FCoverLevel& Level = ANavigationPoint::CoverLevels[Posture];
    const FVector Start = Point->Location + FVector(0.f, 0.f, Level.EyeHeight);
    for (INT i = 0; i < 8; i++) {
      if (!(Point->CoverBits[Posture] & (1 << i)))
        continue;
      // A full turn is 65536 rotation units, so the eight bits stand 45 degrees apart: bit 2 gives
      // yaw 16384, a quarter turn. The length is the cover check distance scaled for the posture.
      FVector End = Start + FRotator(0, i * 8192, 0).Vector() * (Level.LengthScale * Point->CoverCheckDistance);
      FCheckResult Hit(1.f);
      // The check returns 0 when something is hit, and the line then stops at that point. Without
      // a hit or a level it keeps its full length.
      if (Point->XLevel && !Point->XLevel->SingleLineCheck(Hit, Point, End, Start, TB_Movers | TB_WorldBsp | TB_WorldActors))
        End = Hit.Location;
      Lines.DrawLine(Start, End, Colours[Posture]);
    }
  }
}

// The bounds view: the record's bounding box red and its leaf box green,
// dimly in the scene, then brightly over it.
void DrawBounds(const FDynamicActor& Record, FRenderInterface* RI) {
  // Both boxes are already in world space, so the actor's own matrix must not be applied to them.
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  {
    FLineBatcher Lines(RI);
    Lines.DrawBox(Record.BoundingBox, FColor(127, 0, 0));
    Lines.DrawBox(Record.LeafBox, FColor(0, 127, 0));
  }
  FLineBatcher Over(RI, 0, 0);
  Over.DrawBox(Record.BoundingBox, FColor(255, 0, 0));
  Over.DrawBox(Record.LeafBox, FColor(0, 255, 0));
}

}  // namespace

void FDynamicActor::RenderAttachments(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                      TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI) {
  // Only skeletal meshes have bones to place attachments on, so Render may call this for any mesh
  // of draw type 2.
  USkeletalMesh* Mesh = Cast<USkeletalMesh>(Actor->Mesh);
  if (!Mesh)
    return;
  for (INT i = 0; i < Actor->AttachedActors.Num(); i++) {
    AActor* X = Actor->AttachedActors(i);
    // Attachments without a bone name are left alone here, as are empty slots and destroyed
    // actors.
    if (!X || (X->ActorFlags & AActor::bDestroyed) || X->AttachBoneName == NAME_None)
      continue;
    // The view's own filter would leave a bone attachment to its owner: this.
    const FName Bone = X->AttachBoneName;
    // The name is blanked for this one call and put back before anything can skip to the next
    // attachment. SetAttachmentLocation below therefore sees the real bone name.
    X->AttachBoneName = NAME_None;
    const UBOOL bFiltered = SceneNode ? SceneNode->FilterActor(X) : 1;
    X->AttachBoneName = Bone;
    // The attachment takes its parent's tint (the render colour).
    X->RenderColor = Actor->RenderColor;
    // The tests run from left to right, so an attachment that is filtered out is never moved onto
    // its bone.
    if (!bFiltered || (SceneNode && !SceneNode->FilterAttachment(X)) || !Mesh->SetAttachmentLocation(Actor, X))
      continue;
    // The placement has just moved the attachment, so its old render data is dropped before a
    // record is fetched; otherwise the record could still describe the former place.
    X->ClearRenderData();
    FDynamicActor* Record = X->GetActorRenderData();
    Record->VisibilityMarker = VisibilityMarker;
    // Only static and type 2 meshes of an opaque parent wait in the queue. Under a translucent
    // parent they are drawn at once, within the parent's own turn. Under a parent that draws
    // attachments first they must also go now, because Render draws the parent's mesh right after
    // this loop.
    const UBOOL bQueued = !Translucent && (X->DrawType == 8 || X->DrawType == 2) &&
                          !(Actor->ActorFlags3 & AActor::bDrawAttachmentsFirst);
    if (bQueued) {
      // The entry holds pointers to the parent's light and projector lists, not copies, so both
      // lists must stay alive until the queue has been drawn.
      aAttachmentList.AddItem(FAttachmentRenderInfo{Record, SceneNode, Lights, Projectors});
    } else if (Record->QueueAsTranslucent) {
      AddTranslucentActor(Record);
    } else {
      Record->Render(SceneNode, Lights, Projectors, RI);
    }
  }
}

void FDynamicActor::Render(FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                           TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI) {
  if (!Actor || !RI)
    return;
  UViewport* Viewport = SceneNode ? SceneNode->Viewport : nullptr;
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  const UBOOL bHit = Viewport && Viewport->HitTestActive;
  // This push is matched by the PopHit near the end, so no return may be added between the two or
  // the hit stack would stay one entry too deep.
  if (bHit) {
    HActor Proxy(Actor);
    Viewport->PushHit((const BYTE*)&Proxy, sizeof(Proxy));
  }
  if (Viewport && Viewport->bShowBounds)
    DrawBounds(*this, RI);
  if (Actor->LevelInfo)
    Actor->LastRenderedTime = Actor->LevelInfo->ElapsedTime;
  // A negative determinant mirrors the winding of the triangles. A mirrored actor in a plain view
  // gives -1 x 1, so mode 1; in a mirrored view the signs cancel and the mode is 0. Sprites and
  // emitters draw with mode 2 and then set this one back.
  const ECullMode Restore = ECullMode(Determinant * (SceneNode ? SceneNode->Determinant : 1.f) < 0.f ? 1 : 0);
  switch (Actor->DrawType) {
    case 2:
      if (Actor->Mesh) {
        // Drawing attachments first, the mesh is only posed (so that its
        // bones place them) before them and drawn after them.
        UMeshInstance* Instance = Actor->Mesh->MeshGetInstance(Actor);
        const UBOOL bAttachmentsFirst = (Actor->ActorFlags3 & AActor::bDrawAttachmentsFirst) != 0;
        if (Instance && !bAttachmentsFirst) {
          Instance->Render(this, SceneNode, Lights, Projectors, RI);
        } else if (Instance && Actor->AttachedActors.Num() > 0) {
          // GetFrame is called with no output buffers, for the pose alone. Without attachments
          // even that is skipped, as the mesh is drawn below in any case.
          INT LODRequest = 0;
          Instance->GetFrame(Actor, nullptr, nullptr, 0, LODRequest, 2);
        }
        RenderAttachments(SceneNode, Lights, Projectors, RI);
        if (Instance && bAttachmentsFirst)
          Instance->Render(this, SceneNode, Lights, Projectors, RI);
      }
      break;
    case 3:
      if (Actor->IsA(ABrush::StaticClass()) && Actor->Brush)
        Actor->Brush->Render(this, SceneNode, RI);
      break;
    case 1:
      // Sprites are left out when the viewing player is in view mode 30; with no viewport or
      // player they are drawn.
      if (Actor->SpriteTexture && !(Player && Player->ViewMode == 30)) {
        RI->SetCullMode(ECullMode(2));
        Actor->DrawSprite(SceneNode, RI);
        if (Actor->IsA(ANavigationPoint::StaticClass()) && SceneNode &&
            (SceneNode->ShowFlagsExtra() & SHOWEXTRA_CoverLines))
          DrawCoverLines((ANavigationPoint*)Actor, RI);
        RI->SetCullMode(Restore);
      }
      break;
    case 10:
      if (Actor->IsA(AEmitter::StaticClass())) {
        RI->SetCullMode(ECullMode(2));
        ((AEmitter*)Actor)->Render(this, SceneNode, Lights, RI);
        RI->SetCullMode(Restore);
      }
      break;
    case 8:
      if (Actor->StaticMesh)
        RenderStaticMesh(this, SceneNode, Lights, Projectors, RI);
      break;
    case 15:
      if (Actor->StaticMesh)
        RenderStaticMeshSorted(this, SceneNode, Lights, Projectors, RI);
      break;
    case 14:
      // The cast gives null for an actor of another class, so a draw type that does not fit its
      // actor draws nothing.
      if (AWireManager* Wires = Cast<AWireManager>(Actor))
        Wires->Render(this, SceneNode, Lights, RI);
      break;
    case 13:
      if (AZulFluidSurface* Water = Cast<AZulFluidSurface>(Actor))
        Water->Render(this, SceneNode, Lights, RI);
      break;
    default:
      break;
  }
  // Anti-portals outlined, orange or (hidden ones) brown.
  if (Actor->DrawType == 11 && Actor->ConvexVolume && SceneNode && (SceneNode->ShowFlags() & SHOW_AntiPortals)) {
    RI->SetTransform(TT_LocalToWorld, LocalToWorld);
    const FColor Colour = (Actor->ActorFlags & AActor::bHidden) ? FColor(128, 64, 0) : FColor(255, 128, 0);
    FLineBatcher Lines(RI);
    for (INT f = 0; f < Actor->ConvexVolume->Faces.Num(); f++) {
      const TArray<FVector>& Face = Actor->ConvexVolume->Faces(f).FaceVertices;
      // The remainder closes the outline: with four vertices the last edge runs from vertex 3 back
      // to vertex 0.
      for (INT v = 0; v < Face.Num(); v++)
        Lines.DrawLine(Face(v), Face((v + 1) % Face.Num()), Colour);
    }
  }
  if (SceneNode && (SceneNode->ShowFlags() & SHOW_ActorInfo))
    Actor->RenderTextInfo(SceneNode, RI);
  // Text drawn just above still counts as part of the actor for hit testing, while the collision
  // cylinder below falls outside it.
  if (bHit)
    Viewport->PopHit(0);
  // The collision view: the cylinders of colliding actors outside the
  // rigid-body modes.
  const BYTE Type = Actor->DrawType;
  // Any one of the three collision flags is enough to show the cylinder.
  if (Viewport && Viewport->bShowCollision && (Type == 1 || Type == 8 || Type == 2) &&
      (Actor->ActorFlags2 & (AActor::bCollidesWithActors | AActor::bBlocksActors | AActor::bBlocksPlayers)) &&
      Actor->PhysicsMode != 13 && Actor->PhysicsMode != 14) {
    // The cylinder is built from the actor's world location and the world axes, so it stays
    // upright however the actor is turned.
    RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
    FLineBatcher Lines(RI);
    Lines.DrawCylinder(RI, Actor->Location, FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, 1.f),
                       FColor(64, 128, 128), Actor->CollisionRadius, Actor->CollisionHeight, 16);
  }
}
