// The drawing passes of the level render pass: child views, terrain, BSP,
// sorted opaque actors, projectors, translucent items back to front, coronas;
// and RenderActor, which lights one actor and hands it to its record.
#include <algorithm>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BspDrawList.h"
#include "Engine/Render/CameraEffect.h"
#include "Engine/Render/CoronaRender.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/LightBloomRender.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/World/TerrainInfo.h"

namespace {

constexpr INT MaxActorLights = 256;

ECullMode LevelCullMode(FLevelSceneNode* Node) { return ECullMode(Node->Determinant < 0.f ? 1 : 0); }

UBOOL SkipsProjectors(FLevelSceneNode* Node) { return Node->Viewport && Node->Viewport->bSkipProjectors; }

// The list is emptied even when projectors are skipped, so no batch carries over into the next
// draw.
void DrawProjectorBatches(FLevelSceneNode* Node, FRenderInterface* RI) {
  if (!SkipsProjectors(Node))
    for (TList<FProjectorRenderBatch*>* It = GProjectorBatchList; It; It = It->Next)
      It->Element->Render(Node, RI);
  GProjectorBatchList = nullptr;
}

void DrawAttachments(FRenderInterface* RI) {
  std::sort(aAttachmentList.GetData(), aAttachmentList.GetData() + aAttachmentList.Num(), AttachmentNameSorter());
  for (INT i = 0; i < aAttachmentList.Num(); i++) {
    FAttachmentRenderInfo& A = aAttachmentList(i);
    A.Record->Render(A.SceneNode, A.Lights, A.Projectors, RI);
  }
  aAttachmentList.Empty(aAttachmentList.Num());
}

// Each terrain of each zone the view may see.
template <class TFunc>
void ForEachVisibleTerrain(FLevelSceneNode* Node, FRenderState& S, TFunc Func) {
  const INT NumZones = S.Model ? Min(S.Model->NumZones, FRenderState::MaxZones) : 0;
  for (INT z = 0; z < NumZones; z++) {
    AZoneInfo* Zone = S.Level->GetZoneActor(z);
    if (!Zone || !(Zone->ZoneFlags & AZoneInfo::bTerrainZone))
      continue;
    // View zone 0 puts no visibility limit on zones. Otherwise a zone needs its bit in the mask,
    // which is read for 32 zones, so zone 32 and up are left out: a mask of 5 lets zones 0 and 2
    // through. The invisible zone is skipped in both cases.
    if ((S.ViewZone() != 0 && (z >= 32 || !((S.VisibleZoneMask >> z) & 1))) || z == Node->InvisibleZone)
      continue;
    FZoneInfo& Visibility = S.ZoneInfos[S.ViewZone() == 0 ? 0 : z];
    for (INT t = 0; t < Zone->ZoneTerrains.Num(); t++)
      if (AActor* Terrain = Zone->ZoneTerrains(t))
        Func(Terrain, Visibility);
  }
}

}  // namespace

// Child views are drawn before this one and are freed here, so nothing may hold on to a child node
// after this pass.
void RenderChildSceneNodes(FLevelSceneNode* Node, FRenderState& S) {
  UBOOL bDrew = 0;
  for (TList<FLevelSceneNode*>* It = S.ChildSceneNodes; It; It = It->Next) {
    It->Element->Render(S.RI);
    delete It->Element;
    It->Element = nullptr;
    bDrew = 1;
  }
  S.ChildSceneNodes = nullptr;
  if (bDrew) {
    // The children's depth is cleared so that it cannot hide this view's own geometry; when no
    // child was drawn, the buffer is left alone.
    S.RI->ClearDepthBuffer(1, 1.f, 1, 0);
    Node->SetupWind();
  }
}

// Each terrain the view may see, drawn by the terrain renderer between its
// own push and pop of the drawing state.
void RenderTerrain(FLevelSceneNode* Node, FRenderState& S, FDynamicLight** Lights, FProjectorRenderInfo** Projectors,
                   INT NumLights, INT NumProjectors) {
  if (!(S.ShowFlags() & SHOW_Terrain))
    return;
  ForEachVisibleTerrain(Node, S, [&](AActor* Actor, FZoneInfo& Visibility) {
    ATerrainInfo* Terrain = Cast<ATerrainInfo>(Actor);
    if (!Terrain)
      return;
    S.RI->PushState();
    // An inverted terrain winds the other way: the level's cull mode reversed.
    if (Terrain->TerrainFlags & ATerrainInfo::bInverted)
      S.RI->SetCullMode(ECullMode(Node->Determinant < 0.f ? 0 : 1));
    Terrain->Render(Node, S.RI, &Visibility, Lights, NumLights, Projectors, NumProjectors);
    S.RI->PopState();
  });
}

void RenderBSP(FLevelSceneNode* Node, FRenderState& S) {
  for (TList<INT>* It = S.UsedSections; It; It = It->Next)
    if (FBspDrawList* List = S.DrawLists[It->Element])
      List->Render(Node, S.RI);
}

bool BucketDistanceSorter::operator()(TList<FDynamicActor*>* const& A, TList<FDynamicActor*>* const& B) const {
  const FDynamicActor* X = A->Element;
  const FDynamicActor* Y = B->Element;
  if (X->SpecialSort != Y->SpecialSort)
    return X->SpecialSort < Y->SpecialSort;
  return X->DistanceSquared < Y->DistanceSquared;
}

void SortNormalActors(FLevelSceneNode* Node, FRenderState& S) {
  INT Count = 0;
  // The names and distances are stored on the records first, because the grouping and the bucket
  // sort below read them from there.
  for (TList<FDynamicActor*>* It = S.NormalActors; It; It = It->Next, Count++) {
    FDynamicActor* R = It->Element;
    R->SortName = R->Actor->GetSortName();
    R->DistanceSquared = (Node->ViewOrigin - FVector(R->BoundingSphere)).SizeSquared();
  }
  if (!Count)
    return;
  S.SortedActors.Empty(Count);
  for (TList<FDynamicActor*>* It = S.NormalActors; It; It = It->Next)
    S.SortedActors.AddItem(It->Element);
  std::stable_sort(S.SortedActors.GetData(), S.SortedActors.GetData() + Count, DynamicActorDistanceSorter());
  // Buckets of one sort name and class, each running near to far.
  std::vector<TList<FDynamicActor*>*> Buckets;
  for (INT i = 0; i < Count; i++) {
    FDynamicActor* R = S.SortedActors(i);
    TList<FDynamicActor*>** Found = nullptr;
    for (TList<FDynamicActor*>*& Bucket : Buckets)
      if (Bucket->Element->SortName == R->SortName && Bucket->Element->SpecialSort == R->SpecialSort) {
        Found = &Bucket;
        break;
      }
    if (Found)
      *Found = new (GSceneMem) TList<FDynamicActor*>(R, *Found);
    else
      Buckets.push_back(new (GSceneMem) TList<FDynamicActor*>(R, nullptr));
  }
  // Adding at the head reverses the sorted order within a bucket. If the sort yields A (tree,
  // 900), B (rock, 400), C (tree, 100) with equal SpecialSort, the buckets are C, A and B, and
  // comparing the heads 100 and 400 gives the final order C, A, B.
  std::stable_sort(Buckets.begin(), Buckets.end(), BucketDistanceSorter());
  INT Out = 0;
  for (TList<FDynamicActor*>* Bucket : Buckets)
    for (TList<FDynamicActor*>* It = Bucket; It; It = It->Next)
      S.SortedActors(Out++) = It->Element;
}

void RenderNormalActors(FLevelSceneNode* Node, FRenderState& S, INT Pass) {
  for (INT i = 0; i < S.SortedActors.Num(); i++) {
    FDynamicActor* R = S.SortedActors(i);
    const UBOOL bEarly = (R->Actor->ActorFlags & AActor::bDrawBeforePostOpaqueEffects) != 0;
    // Pass 1 draws only the actors marked for early drawing and pass 2 only the others; any other
    // value draws them all.
    if ((Pass == 1 && !bEarly) || (Pass == 2 && bEarly))
      continue;
    R->Actor->PreRenderActor();
    RenderActor(S, R);
  }
  if (S.SortedActors.Num())
    DrawAttachments(S.RI);
}

void RenderOpaqueProjectors(FLevelSceneNode* Node, FRenderState& S) { DrawProjectorBatches(Node, S.RI); }

void RenderTerrainDecorations(FLevelSceneNode* Node, FRenderState& S) {
  if (!S.Client || !(S.Client->DisplayFlags & UClient::DecoLayers) || !(S.ShowFlags() & SHOW_Terrain))
    return;
  S.RI->PushState();
  ForEachVisibleTerrain(Node, S, [&](AActor* Actor, FZoneInfo& Visibility) {
    ATerrainInfo* Terrain = Cast<ATerrainInfo>(Actor);
    if (!Terrain)
      return;
    const UBOOL bInverted = (Terrain->TerrainFlags & ATerrainInfo::bInverted) != 0;
    if (bInverted)
      S.RI->SetCullMode(ECullMode(Node->Determinant < 0.f ? 0 : 1));
    Terrain->RenderDecorations(Node, S.RI, &Visibility);
    // One push covers all the terrains here, so an inverted terrain has to put the level's cull
    // mode back before the next is drawn; RenderTerrain instead pushes and pops around each.
    if (bInverted)
      S.RI->SetCullMode(LevelCullMode(Node));
  });
  S.RI->PopState();
}

bool TranslucentDrawItemSorter::operator()(FTranslucentDrawItem* A, FTranslucentDrawItem* B) const {
  if (A->IsBsp && B->IsBsp)
    return false;
  const FVector& View = SceneNode->ViewOrigin;
  if (!A->IsBsp && !B->IsBsp) {
    const FDynamicActor* X = A->Actor;
    const FDynamicActor* Y = B->Actor;
    if (X->SpecialSort != Y->SpecialSort)
      return X->SpecialSort < Y->SpecialSort;
    // This group is ordered by height difference alone, the greatest first, ignoring horizontal
    // distance.
    if (X->SpecialSort == 5)
      return Abs(X->Actor->Location.Z - View.Z) > Abs(Y->Actor->Location.Z - View.Z);
    return (FVector(X->BoundingSphere) - View).SizeSquared() > (FVector(Y->BoundingSphere) - View).SizeSquared();
  }
  const FTranslucentDrawItem* Bsp = A->IsBsp ? A : B;
  const FTranslucentDrawItem* Actor = A->IsBsp ? B : A;
  const FPlane& Plane = SceneNode->Model->Nodes(Bsp->iNode).Plane;
  // A positive product means the viewer and the actor's centre are on the same side of the
  // surface, which puts the surface behind the actor: plane distances 100 and 20 multiply to 2000
  // and the BSP item goes first. With -20, or an actor centred on the plane, the actor goes first.
  const UBOOL bSameSide = Plane.PlaneDot(View) * Plane.PlaneDot(Actor->Actor->BoundingSphere) > 0.f;
  // The item farther from the viewer goes first.
  return A->IsBsp ? bSameSide : !bSameSide;
}

void RenderTranslucentActors(FLevelSceneNode* Node, FRenderState& S) {
  INT Count = 0;
  for (TList<FTranslucentDrawItem*>* It = S.TranslucentItems; It; It = It->Next)
    Count++;
  FTranslucentDrawItem** Items = NewZeroed<FTranslucentDrawItem*>(GSceneMem, Max(Count, 1));
  INT n = 0;
  for (TList<FTranslucentDrawItem*>* It = S.TranslucentItems; It; It = It->Next)
    Items[n++] = It->Element;
  std::stable_sort(Items, Items + Count, TranslucentDrawItemSorter{Node});
  std::vector<FDynamicActor*> Emitters;
  for (INT i = 0; i < Count; i++) {
    FTranslucentDrawItem* Item = Items[i];
    if (Item->IsBsp) {
      S.RI->PushState();
      // Each translucent surface gets a draw list of its own holding one node, so that it is drawn
      // at its place in the sorted order instead of together with others of its section.
      FBspDrawList List(S.Model);
      List.iSection = S.Model->Nodes(Item->iNode).iSection;
      List.AddNode(Item->iNode, Item->Lights, Item->NumLights, Item->Projectors, Item->NumProjectors, Node);
      List.Render(Node, S.RI);
      S.RI->PopState();
    } else if (Item->Actor->Actor->DrawType == 10) {
      // These actors wait until the other items and the attachments are drawn, and keep their
      // sorted order among themselves.
      Emitters.push_back(Item->Actor);
    } else {
      Item->Actor->Actor->PreRenderActor();
      RenderActor(S, Item->Actor);
    }
    // Waiting projector batches are drawn before the next item, so the back-to-front order holds
    // for projections as well.
    if (GProjectorBatchList)
      DrawProjectorBatches(Node, S.RI);
  }
  DrawAttachments(S.RI);
  for (FDynamicActor* R : Emitters)
    RenderActor(S, R);
}

void RenderCoronas(FLevelSceneNode* Node, FRenderState& S) {
  // Only the outermost view draws coronas and blooms; a child view returns at once. The blooms do
  // not depend on the corona show flag.
  if (Node->Parent)
    return;
  if (S.ShowFlags() & SHOW_Coronas) {
    S.RI->PushState();
    GCoronaRender.RenderCoronas(Node, S.RI);
    S.RI->PopState();
  }
  UCameraEffect* Effect = ActiveCameraEffect(S.LevelInfo);
  if (Effect && (Effect->CameraEffectFlags & UCameraEffect::bRenderLightBlooms))
    GLightBloomRender.RenderBlooms(Node, S.RI);
}

bool AttachmentNameSorter::operator()(FAttachmentRenderInfo& A, FAttachmentRenderInfo& B) const {
  return A.Record->Actor->GetSortName().GetIndex() < B.Record->Actor->GetSortName().GetIndex();
}

// Lighting comes first: the leaves the actor lies in supply candidate lights and projectors,
// GetRelevantLights picks from the lights, and the record draws with both lists between a push and
// a pop. The lists and arrays built here lie on GSceneMem and are not freed one by one.
void RenderActor(FRenderState& S, FDynamicActor* R) {
  AActor* Actor = R->Actor;
  FLevelSceneNode* Node = S.SceneNode;
  FSphere Sphere = R->BoundingSphere;
  // Only lighting sees the shifted sphere; the record's own bounding sphere is left as it was.
  Sphere = FSphere(FVector(Sphere) + Actor->LightingOffset, Sphere.W);
  TList<FDynamicLight*>* LightList = nullptr;
  TList<FProjectorRenderInfo*>* ProjectorList = nullptr;
  AActor* Ambient = Actor->GetAmbientLightingActor();
  // An unlit ambient actor skips the projectors too, since they are gathered in the same walk over
  // the leaves.
  if (!(Ambient && (Ambient->ActorFlags2 & AActor::bUnlit))) {
    FDynamicLight** Candidates = NewZeroed<FDynamicLight*>(GSceneMem, MaxActorLights);
    INT NumCandidates = 0;
    UBOOL bSkipStatic = 0;
    // DrawType 8 actors may go without their leaves' permeating lights: a mover unless its flag
    // 0x08000000 is set, any other when it is immovable and its lighting is not marked changed.
    // Lights from LeafLights are not affected.
    if (Actor->DrawType == 8) {
      if (Actor->IsA(AMover::StaticClass()))
        bSkipStatic = !(((AMover*)Actor)->MoverFlags & 0x08000000u);
      else
        bSkipStatic = (Actor->ActorFlags & AActor::bNotMovable) && !(Actor->ActorFlags2 & AActor::bLightChanged);
    }
    auto Consider = [&](FDynamicLight* Light) {
      if (!Light || !Light->Actor || NumCandidates >= MaxActorLights)
        return;
      if ((Light->Actor->ActorFlags & AActor::bLightGroup) != (Actor->ActorFlags & AActor::bLightGroup))
        return;
      if (Light->Actor->LightEffect != LE_Sunlight) {
        const FLOAT Reach = Light->Radius * Light->Radius + Sphere.W;
        if ((Light->Position - FVector(Sphere)).SizeSquared() > Reach * Reach)
          return;
      }
      // An actor that spans several leaves can meet the same light in each, so repeats are
      // filtered out here.
      for (INT i = 0; i < NumCandidates; i++)
        if (Candidates[i] == Light)
          return;
      Candidates[NumCandidates++] = Light;
    };
    UModel* Model = S.Model;
    const INT NumLeaves = Model ? Model->Leaves.Num() : 0;
    for (INT l = 0; l < Actor->RenderLeaves.Num(); l++) {
      const INT iLeaf = Actor->RenderLeaves(l);
      // Without a model the leaf count is 0, so every index is rejected here and Model is never
      // dereferenced below.
      if (iLeaf < 0 || iLeaf >= NumLeaves)
        continue;
      // A leaf's lights run from iPermeating to the first null entry or the end of the array; a
      // negative start means none.
      if (!bSkipStatic && Model->Leaves(iLeaf).iPermeating >= 0)
        for (INT i = Model->Leaves(iLeaf).iPermeating; i < Model->Lights.Num() && Model->Lights(i); i++)
          Consider(Model->Lights(i)->GetLightRenderData());
      if ((Actor->ActorFlags2 & AActor::bAcceptsDynamicLights) && S.LeafLights[iLeaf])
        for (FDynamicLight** L = S.LeafLights[iLeaf]; *L; L++)
          Consider(*L);
      if ((Actor->ActorFlags & AActor::bAcceptsProjectors) && S.LeafProjectors[iLeaf])
        for (FProjectorRenderInfo** P = S.LeafProjectors[iLeaf]; *P; P++) {
          FProjectorRenderInfo* Info = *P;
          AProjector* Projector = Info->Projector;
          // A missing projector counts as having all flags set, so neither the mesh nor the
          // static-mesh test can reject it.
          const DWORD PF = Projector ? Projector->ProjectorFlags : ~0u;
          if ((!(PF & AProjector::bOnActors) && Actor->Mesh) ||
              (!(PF & AProjector::bOnStaticMeshes) && Actor->StaticMesh))
            continue;
          if (Info->GroupMask && !(Info->GroupMask & INT(Actor->ProjectorMask)))
            continue;
          UBOOL bHave = 0;
          for (TList<FProjectorRenderInfo*>* It = ProjectorList; It && !bHave; It = It->Next)
            bHave = It->Element == Info;
          if (bHave)
            continue;
          FVector Centre, Extent;
          R->BoundingBox.GetCenterAndExtents(Centre, Extent);
          UBOOL bBehind = 0;
          // The box is outside when its centre lies farther behind one plane than the box reaches
          // towards it: with a push-out of 30, a centre at -50 is dropped and one at -20 is kept.
          for (INT f = 0; f < 6 && !bBehind; f++)
            bBehind = Info->FrustumPlanes[f].PlaneDot(Centre) < -FBoxPushOut(Info->FrustumPlanes[f], Extent);
          if (!bBehind)
            ProjectorList = new (GSceneMem) TList<FProjectorRenderInfo*>(Info, ProjectorList);
        }
    }
    if (NumCandidates)
      LightList = GetRelevantLights(Node, R, Sphere, Candidates, NumCandidates);
  }
  FRenderInterface* RI = S.RI;
  RI->PushState();
  // A mirrored actor in a mirrored view has two negative determinants, whose product is positive,
  // so the winding is back to normal.
  RI->SetCullMode(ECullMode(R->Determinant * Node->Determinant < 0.f ? 1 : 0));
  // An actor fading in with distance takes the view zone's near alpha fog;
  // one without distance fading draws without alpha fog.
  AZoneInfo* Zone = S.Level ? S.Level->GetZoneActor(S.ViewZone()) : nullptr;
  const UBOOL bInverse = (Actor->ActorFlags & AActor::bInverseDistanceFade) != 0;
  const UBOOL bFade = (Actor->ActorFlags2 & AActor::bDistanceFade) != 0;
  if (bInverse && Zone) {
    const FLOAT Inner = Zone->NearAlphaFogInner, Outer = Zone->NearAlphaFogOuter, Scale = Zone->AlphaFogScale;
    // Equal inner and outer distances have no width to fade over, so they turn the fog off.
    RI->SetAlphaFog(Max(Inner, Outer) - Min(Inner, Outer) != 0.f, Outer * Scale, Inner * Scale);
  }
  // Coming second, this overrides the fog set above for an actor that has the inverse flag but not
  // the fade flag.
  if (!bFade)
    RI->SetAlphaFog(0, 0.f, 0.f);
  // The zone's depth clip planes: for a near-fading actor allowed to fade,
  // and for one that does not fade but asks for them (the third word's 0x80,
  // the bit that also marks a forced-static actor).
  const UBOOL bAllowFade = (Actor->ActorFlags & AActor::bAllowDistanceFade) != 0;
  if (Zone && ((bFade && bAllowFade && bInverse) ||
               (!bFade && !bAllowFade && (Actor->ActorFlags3 & AActor::bForcedStatic)))) {
    const FLOAT Near = Zone->DepthClipNear * Zone->AlphaFogScale, Far = Zone->DepthClipFar * Zone->AlphaFogScale;
    RI->SetDepthClipPlanes(Zone->DepthClipNear != 0.f ? &Near : nullptr, Zone->DepthClipFar != 0.f ? &Far : nullptr);
  }
  R->Render(Node, LightList, ProjectorList, RI);
  RI->PopState();
}
