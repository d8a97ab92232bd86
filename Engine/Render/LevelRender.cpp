// RenderLevel: the order of one view's work, the gathering of lights,
// projectors and actor lists, and the zone visibility start.
#include "Engine/Render/LevelRender.h"

#include "Core/Foundation/MemStack.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BspDrawList.h"
#include "Engine/Render/CameraEffect.h"
#include "Engine/Render/CoronaRender.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/FrameFlip.h"
#include "Engine/Render/LightBloomRender.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"

// Draws one view of a level and holds the globals that nested views share. The outermost call
// gathers actor lists, lights and projectors and publishes them through the Root pointers; a call
// made while those are set takes them over instead of scanning the level again. Each call then
// works out zone visibility, walks the BSP, and runs the drawing passes over what the walk left in
// its FRenderState. Lists live on GSceneMem between the mark and its pop, so nothing may keep a
// pointer to them after RenderLevel returns.
DWORD CurrentVisibilityTag = 0;
// Non-null from the end of the outermost gathering until that call's cleanup. RenderLevel tells a
// nested call from an outermost one by this pointer alone.
FRenderState* RootRenderState = nullptr;
FDynamicLight** RootDynamicLights = nullptr;
INT RootNumDynamicLights = 0;
FProjectorRenderInfo** RootDynamicProjectors = nullptr;
INT RootNumDynamicProjectors = 0;
// Raised after the visibility walk and lowered at the end. Child views are drawn after the raise,
// so the outermost call takes it from 0 to 1 and flips, while a child takes it from 1 to 2 and
// does not.
INT iRenderLevelCount = 0;

namespace {

// Lights found beyond this many are left out. For projectors, the scan itself stops, so later
// entries are not tested for expiry in that call either.
constexpr INT MaxLevelGathered = 256;

// Puts the record on the outside list (view zone 0) or on the list of every
// leaf the actor touches.
void Distribute(FRenderState& S, AActor* Actor, FDynamicActor* Record) {
  if (S.SceneNode->ViewZone == 0) {
    PushSceneList(S.OutsideActors, Record);
    return;
  }
  const INT NumLeaves = S.Model ? S.Model->Leaves.Num() : 0;
  // One record is shared by the leaf lists: an actor touching three leaves is pushed three times
  // with the same pointer. The outside list gets it once.
  for (INT i = 0; i < Actor->RenderLeaves.Num(); i++) {
    const INT iLeaf = Actor->RenderLeaves(i);
    // LeafActors has one slot per leaf of the model, so an index outside that range must be
    // dropped before it is used. Without a model NumLeaves is 0 and nothing is pushed.
    if (iLeaf >= 0 && iLeaf < NumLeaves)
      PushSceneList(S.LeafActors[iLeaf], Record);
  }
}

// Steps 7.1 to 7.6 of the outermost call: actor lists, lights, volumes,
// projectors and the dynamic light maps.
void GatherLevel(FRenderState& S, FDynamicLight** Lights, INT& NumLights, FProjectorRenderInfo** Projectors,
            INT& NumProjectors) {
  FLevelSceneNode* Node = S.SceneNode;
  UViewport* Viewport = Node->Viewport;
  const INT NumLeaves = S.Model ? S.Model->Leaves.Num() : 0;
  S.LeafActors = NewZeroed<TList<FDynamicActor*>*>(GSceneMem, Max(NumLeaves, 1));
  const UBOOL bLit = Viewport && Viewport->IsLit();
  const UBOOL bNoDynamicLights = S.Client && (S.Client->DisplayFlags & UClient::NoDynamicLights);
  for (INT i = Max(S.Level->FirstDynamicIndex, 0); i < S.Level->Actors.Num(); i++) {
    AActor* Actor = S.Level->Actors(i);
    if (!Actor || (Actor->ActorFlags & AActor::bNotMovable))
      continue;
    // The filter decides only whether the actor is drawn. A rejected actor, such as a hidden one,
    // still goes on to the light test below and can light the level.
    if (Node->FilterActor(Actor))
      Distribute(S, Actor, Actor->GetActorRenderData());
    if (!bLit || !Actor->LightType)
      continue;
    FDynamicLight* Light = Actor->GetLightRenderData();
    if (!Light)
      continue;
    // Lights are refreshed from a view without a parent. This comes before the next test so that
    // whatever Update changes in Dynamic or Changed counts in this same call.
    if (!Node->Parent &&
        ((Actor->ActorFlags & (AActor::bDynamicLight | AActor::bDestroyed)) ||
         (Actor->ActorFlags2 & AActor::bLightChanged) || Light->Dynamic || Light->Changed))
      Light->Update();
    if ((Light->Dynamic || Light->Changed) && !bNoDynamicLights && NumLights < MaxLevelGathered)
      Lights[NumLights++] = Light;
  }
  // Volumes below FirstDynamicIndex are out of the main loop's reach. Ending this loop at that
  // index keeps the two ranges apart, so no actor is listed twice.
  if (Viewport && (Viewport->bShowBlockingVolumes || Viewport->bShowPhysicsVolumes))
    for (INT i = 2; i < S.Level->FirstDynamicIndex && i < S.Level->Actors.Num(); i++) {
      AActor* Actor = S.Level->Actors(i);
      if (Actor && Actor->Brush && Actor->IsAVolume() && Node->FilterActor(Actor))
        Distribute(S, Actor, Actor->GetActorRenderData());
    }
  const DOUBLE Time = S.Level->ElapsedTime;
  TArray<FProjectorRenderInfo*>& Infos = S.Level->ProjectorRenderData;
  // The index moves on only past an entry that is kept. With A, B, C and A expired, C takes slot
  // 0, the count drops to 2, and C is examined next, then B. The array is the level's own, so
  // removals last, and the order of entries is not preserved.
  for (INT i = 0; i < Infos.Num() && NumProjectors < MaxLevelGathered;) {
    FProjectorRenderInfo* Info = Infos(i);
    if (!Info->Render(Time)) {
      // Expired: the last entry moves into its place and is examined next.
      Infos(i) = Infos.Last();
      Infos.Remove(Infos.Num() - 1);
      continue;
    }
    // A projector the view filters out stays in the level's array; it is just not gathered here.
    if (Node->FilterProjector(Info->Projector))
      Projectors[NumProjectors++] = Info;
    i++;
  }
  // An unlit view leaves the dirty list as it is, so the work waits for the next lit top-level
  // view.
  if (!Node->Parent && bLit && S.Model) {
    for (INT i = 0; i < S.Model->DirtyLightMaps.Num(); i++) {
      const INT Index = S.Model->DirtyLightMaps(i);
      if (Index < 0 || Index >= S.Model->LightMaps.Num())
        continue;
      // Rebuilt with static light only: the dynamic lights that touched it go,
      // and its page is lit again from its maps.
      FLightMap& LightMap = S.Model->LightMaps(Index);
      LightMap.DynamicLights.Empty();
      LightMap.IncRevision();
      if (LightMap.iTexture >= 0 && LightMap.iTexture < S.Model->LightMapTextures.Num())
        S.Model->LightMapTextures(LightMap.iTexture).IncRevision();
    }
    S.Model->DirtyLightMaps.Empty();
  }
}

}  // namespace

UViewport* FRenderState::Viewport() const { return SceneNode ? SceneNode->Viewport : nullptr; }
DWORD FRenderState::ShowFlags() const { return SceneNode ? SceneNode->ShowFlags() : 0; }
// A node's unset zone of -1 becomes 0, which keeps the result usable as an index into ZoneInfos.
INT FRenderState::ViewZone() const { return SceneNode ? Max(SceneNode->ViewZone, 0) : 0; }
UBOOL FRenderState::Bypass() const { return Viewport() && Viewport()->bBypassVisibility; }

// The zone is pushed without a check for an earlier entry, so adding it twice lists it twice. Zone
// 5 also sets bit 0x20 in the mask; zone 40 can be found through the list alone.
void FRenderState::AddVisibleZone(INT Zone) {
  PushSceneList(VisibleZones, Zone);
  // Zones from 32 on never enter the 32-bit mask.
  if (Zone < 32)
    VisibleZoneMask |= 1u << Zone;
}

void RenderLevel(FLevelSceneNode* SceneNode, FRenderInterface* RI) {
  if (!SceneNode || !RI)
    return;
  if (!SceneNode->Level) {
    // Nothing to draw, but the frame is still shown once.
    if (iRenderLevelCount == 0)
      FlipFrame();
    return;
  }
  // 1. The state.
  FRenderState* StatePtr = new FRenderState;
  FRenderState& S = *StatePtr;
  S.SceneNode = SceneNode;
  S.RI = RI;
  S.Level = SceneNode->Level;
  S.Model = SceneNode->Model;
  S.LevelInfo = S.Level->GetLevelInfo();
  S.Client = SceneNode->Viewport ? SceneNode->Viewport->Client : nullptr;
  const INT ViewZone = Max(SceneNode->ViewZone, 0);
  // Nested calls take a new tag too, so records marked during an earlier view count as not yet
  // handled in this one.
  CurrentVisibilityTag++;
  // 2. A camera effect that draws between the opaque passes.
  if (UCameraEffect* Effect = ActiveCameraEffect(S.LevelInfo))
    if (Effect->NeedsPostOpaqueRender()) {
      S.PostOpaqueEffect = Effect;
      S.PostOpaqueEffectOn = 1;
    }
  // 3. A wrapped tag restarts at 1 with every record's tag cleared.
  if (CurrentVisibilityTag == 0) {
    // Cleared records hold 0, so 0 cannot serve as a live tag. Without the clearing, a record
    // still marked 1 from before the wrap would look already handled.
    CurrentVisibilityTag = 1;
    for (INT i = 0; i < S.Level->Actors.Num(); i++)
      if (AActor* Actor = S.Level->Actors(i))
        if (Actor->ActorRenderData)
          Actor->ActorRenderData->VisibilityTag = 0;
  }
  // 4. Per-frame lists of the top-level view.
  if (!SceneNode->Parent) {
    // A child view runs after its parent's walk, so clearing these there would throw away what was
    // collected for the parent.
    GCoronaRender.ClearVisibleLights();
    GLightBloomRender.NumBlooms = 0;
  }
  // 5.
  FMemMark Mark(GSceneMem);
  // 6. Transforms.
  RI->SetTransform(TT_WorldToCamera, DrawWorldToCamera(SceneNode));
  RI->SetTransform(TT_CameraToScreen, SceneNode->CameraToScreen);
  // A negative determinant means the view mirrors space. That reverses triangle winding, so the
  // opposite cull mode is needed.
  RI->SetCullMode(ECullMode(SceneNode->Determinant < 0.f ? 1 : 0));
  // 7. Lights, projectors and actor lists.
  FDynamicLight** Lights;
  FProjectorRenderInfo** Projectors;
  INT NumLights = 0, NumProjectors = 0;
  if (RootRenderState) {
    // The actor lists are shared by pointer, as the outermost view filtered them, while the lights
    // and projectors below are copied into arrays of this call's own.
    S.LeafActors = RootRenderState->LeafActors;
    S.OutsideActors = RootRenderState->OutsideActors;
    NumLights = RootNumDynamicLights;
    NumProjectors = RootNumDynamicProjectors;
    // The extra entry stays null and keeps the request above zero bytes when there are no lights.
    Lights = NewZeroed<FDynamicLight*>(GSceneMem, NumLights + 1);
    Projectors = NewZeroed<FProjectorRenderInfo*>(GSceneMem, NumProjectors + 1);
    appMemcpy(Lights, RootDynamicLights, NumLights * sizeof(FDynamicLight*));
    appMemcpy(Projectors, RootDynamicProjectors, NumProjectors * sizeof(FProjectorRenderInfo*));
  } else {
    Lights = NewZeroed<FDynamicLight*>(GSceneMem, MaxLevelGathered + 1);
    Projectors = NewZeroed<FProjectorRenderInfo*>(GSceneMem, MaxLevelGathered + 1);
    GatherLevel(S, Lights, NumLights, Projectors, NumProjectors);
    RootRenderState = &S;
    RootDynamicLights = Lights;
    RootNumDynamicLights = NumLights;
    RootDynamicProjectors = Projectors;
    RootNumDynamicProjectors = NumProjectors;
  }
  // 8. Per-call arrays.
  const INT NumLeaves = S.Model ? S.Model->Leaves.Num() : 0;
  const INT NumSurfs = S.Model ? S.Model->Surfs.Num() : 0;
  const INT NumSections = S.Model ? S.Model->Sections.Num() : 0;
  S.LeafLights = NewZeroed<FDynamicLight**>(GSceneMem, Max(NumLeaves, 1));
  S.LeafProjectors = NewZeroed<FProjectorRenderInfo**>(GSceneMem, Max(NumLeaves, 1));
  // One bit for each surface, rounded up, plus a spare byte: 17 surfaces give 24 / 8 + 1 = 4
  // bytes.
  S.VisitedPortals = NewZeroed<BYTE>(GSceneMem, (NumSurfs + 7) / 8 + 1);
  S.DrawLists = NewZeroed<FBspDrawList*>(GSceneMem, Max(NumSections, 1));
  // The batch list is global. Setting it aside keeps a child view's batches apart from its
  // parent's; it is put back once the translucent items are drawn.
  TList<FProjectorRenderBatch*>* SavedBatches = GProjectorBatchList;
  GProjectorBatchList = nullptr;
  // 9. Zone visibility start.
  const INT NumZones = S.Model ? Clamp(S.Model->NumZones, 0, FRenderState::MaxZones) : 0;
  if (S.Bypass()) {
    for (INT z = 1; z < NumZones; z++)
      PushSceneList(S.VisibleZones, z);
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. With 5 zones the mask
    // is 31, while the list holds zones 1 to 4.
    S.VisibleZoneMask = NumZones >= 32 ? ~0u : (1u << NumZones) - 1;
    for (INT z = 0; z < Max(NumZones, 1); z++)
      PushSceneList(S.ZoneInfos[z].Frustums, new (GSceneMem) FConvexVolume);
  } else {
    // The walk starts from the view's own zone with a frustum that has no far plane. The bypass
    // above uses volumes without planes instead, which cut nothing away.
    PushSceneList(S.ZoneInfos[ViewZone].Frustums, new (GSceneMem) FConvexVolume(SceneNode->GetViewFrustum(1)));
    PushSceneList(S.VisibleZones, ViewZone);
    S.VisibleZoneMask = ViewZone < 32 ? 1u << ViewZone : 0u;
  }
  BuildAntiPortals(S, ViewZone);
  // 10. Clearing.
  if (!SceneNode->Parent) {
    // If both clears apply, the fog colour comes second and replaces the black.
    if (ViewZone == 0)
      RI->ClearColorBuffer(GColorBlack);
    AZoneInfo* Zone = S.Level->GetZoneActor(ViewZone);
    if (Zone && (Zone->ZoneFlags & AZoneInfo::bDistanceFog) && (Zone->ZoneFlags & AZoneInfo::bClearToFogColor))
      RI->ClearColorBuffer(Zone->DistanceFogColor);
  }
  // 11. The visibility walk.
  FVector View = SceneNode->ViewOrigin;
  UViewport* Viewport = SceneNode->Viewport;
  const UBOOL bOccluders = (S.ShowFlags() & SHOW_OccludeAntiPortals) != 0;
  // With the show flag off this is false for every record, so the same actors fall through to the
  // normal list below instead of hiding others.
  auto IsOccluder = [&](FDynamicActor* R) { return bOccluders && R->Actor->DrawType == 11; };
  // Occluders are handled before the other outside actors, because the later loop tests boxes
  // against the anti-portals this one adds to zone 0.
  for (TList<FDynamicActor*>* It = S.OutsideActors; It; It = It->Next) {
    FDynamicActor* R = It->Element;
    if (IsOccluder(R) && R->Actor->ConvexVolume && S.ZoneInfos[0].Visible(R->BoundingBox) &&
        CheckCullDistance(View, R, Viewport))
      PushSceneList(S.ZoneInfos[0].AntiPortals, ExtrudeAntiPortal(View, R));
  }
  if (S.Model && S.Model->Nodes.Num() > 0)
    WalkBsp(S, Lights, NumLights, Projectors, NumProjectors);
  for (TList<FDynamicActor*>* It = S.OutsideActors; It; It = It->Next) {
    FDynamicActor* R = It->Element;
    if (!IsOccluder(R) && S.ZoneInfos[0].Visible(R->BoundingBox) && CheckCullDistance(View, R, Viewport))
      PushSceneList(S.NormalActors, R);
  }
  // 12. Show the previous frame, once a frame, from the outermost call.
  if (++iRenderLevelCount == 1)
    FlipFrame();
  // 13. Each water surface among the translucent items makes the frame's
  // water texture before the scene covers its corner.
  for (TList<FTranslucentDrawItem*>* It = S.TranslucentItems; It; It = It->Next) {
    FTranslucentDrawItem* Item = It->Element;
    if (!Item->IsBsp && Item->Actor && Item->Actor->Actor && Item->Actor->Actor->IsA(AZulFluidSurface::StaticClass()))
      ((AZulFluidSurface*)Item->Actor->Actor)->GenerateProceduralTex(RI);
  }
  // 14.
  aTranslucentAttachmentList.Empty(aTranslucentAttachmentList.Num());
  // 15 to 21.
  RenderChildSceneNodes(SceneNode, S);
  RenderTerrain(SceneNode, S, Lights, Projectors, NumLights, NumProjectors);
  RI->PushState();
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  RenderBSP(SceneNode, S);
  SortNormalActors(SceneNode, S);
  // With an effect, the opaque actors are drawn in two parts, pass 1 before it and pass 2 after
  // it. Pass 0 is used when nothing splits them.
  if (S.PostOpaqueEffectOn && S.PostOpaqueEffect) {
    RenderNormalActors(SceneNode, S, 1);
    S.PostOpaqueEffect->PostOpaqueRender(SceneNode->Viewport, RI);
    RenderNormalActors(SceneNode, S, 2);
  } else {
    RenderNormalActors(SceneNode, S, 0);
  }
  RenderOpaqueProjectors(SceneNode, S);
  RI->PopState();
  RenderTerrainDecorations(SceneNode, S);
  // 22. Translucent actors met while the opaque ones were drawn.
  for (INT i = 0; i < aTranslucentAttachmentList.Num(); i++) {
    // The items must join the list before RenderTranslucentActors runs. Being on GSceneMem, they
    // last until the pop at the end of this call.
    FTranslucentDrawItem* Item = new (GSceneMem) FTranslucentDrawItem(aTranslucentAttachmentList(i));
    PushSceneList(S.TranslucentItems, Item);
  }
  RenderTranslucentActors(SceneNode, S);
  // 24 to 27.
  GProjectorBatchList = SavedBatches;
  RenderCoronas(SceneNode, S);
  // A child view empties the list on its way out, so its leftovers do not reach the parent's step
  // 22.
  aTranslucentAttachmentList.Empty(aTranslucentAttachmentList.Num());
  // Only the call that published the pointers withdraws them, and it does so before the pop, since
  // the arrays they name are on GSceneMem.
  if (RootRenderState == &S) {
    RootRenderState = nullptr;
    RootDynamicLights = nullptr;
    RootDynamicProjectors = nullptr;
    RootNumDynamicLights = RootNumDynamicProjectors = 0;
  }
  iRenderLevelCount--;
  Mark.Pop();
  // The state itself is on the heap, and deleting it also releases the storage of SortedActors,
  // which the pop does not cover.
  delete StatePtr;
}
