// The scene node family: the shared matrices, projection, the camera's
// construction and matrices, the child views of sky and warp zones, and the
// actor node's drawing of one actor.
#include "Engine/Render/SceneNode.h"

#include <cmath>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/RenderResource.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTuning.h"

// Points are row vectors, so each FPlane is the image of one camera axis, and the 1 in the third
// row copies camera depth into W for the later divide. With Near 10 and Far 100 the depth scale is
// 1.111 and the offset -11.11: depth 10 gives 0, and depth 100 gives 100, which becomes 1 after
// dividing by W. Far must differ from Near and FOV must not be 0, or a divisor is 0.
FPerspectiveMatrix::FPerspectiveMatrix(FLOAT FOV, FLOAT Aspect, FLOAT Width, FLOAT Height, FLOAT Near, FLOAT Far)
    : FMatrix(FPlane(Aspect / std::tan(FOV), 0.f, 0.f, 0.f),
              FPlane(0.f, (Width / Height) / std::tan(FOV), 0.f, 0.f),
              FPlane(0.f, 0.f, Far / (Far - Near), 1.f),
              FPlane(0.f, 0.f, Near * Far / (Near - Far), 0.f)) {}

// Each row says where one translated world axis lands in camera space. In the three orthographic
// modes the last row adds back the view point's depth, which the caller's translation took away,
// so depth is an absolute world coordinate and does not change as the view moves along its axis.
// In mode 13 with Origin.Z 100, a point at Z 30 becomes -70, is negated to 70, and ends at 70 -
// 100 = -30.
FMatrix ViewModeAxes(INT ViewMode, FLOAT SX, FLOAT SY, const FVector& Origin) {
  switch (ViewMode) {
    case 13:
      return FMatrix(FPlane(SX, 0, 0, 0), FPlane(0, -SY, 0, 0), FPlane(0, 0, -1, 0), FPlane(0, 0, -Origin.Z, 1));
    case 14:
      return FMatrix(FPlane(SX, 0, 0, 0), FPlane(0, 0, -1, 0), FPlane(0, SY, 0, 0), FPlane(0, 0, -Origin.Y, 1));
    case 15:
      return FMatrix(FPlane(0, 0, 1, 0), FPlane(SX, 0, 0, 0), FPlane(0, SY, 0, 0), FPlane(0, 0, Origin.X, 1));
    default:
      return FMatrix(FPlane(0, 0, 1, 0), FPlane(SX, 0, 0, 0), FPlane(0, SY, 0, 0), FPlane(0, 0, 0, 1));
  }
}

// FSceneNode.

FSceneNode::FSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget)
    : Viewport(InViewport),
      RenderTarget(InRenderTarget),
      Parent(nullptr),
      Recursion(0),
      WorldToCamera(FMatrix::Identity),
      CameraToWorld(FMatrix::Identity),
      CameraToScreen(FMatrix::Identity),
      ScreenToCamera(FMatrix::Identity),
      WorldToScreen(FMatrix::Identity),
      ScreenToWorld(FMatrix::Identity),
      ProjectorCameraToScreen(FMatrix::Identity),
      ViewOrigin(0.f, 0.f, 0.f),
      PixelStepX(0.f, 0.f, 0.f),
      PixelStepY(0.f, 0.f, 0.f),
      Determinant(1.f) {}

// InParent must not be null. Determinant is computed from this node's own WorldToScreen, which
// works because that member is declared earlier in the class and is therefore already initialised.
FSceneNode::FSceneNode(FSceneNode* InParent)
    : Viewport(InParent->Viewport),
      RenderTarget(InParent->RenderTarget),
      Parent(InParent),
      Recursion(InParent->Recursion + 1),
      WorldToCamera(InParent->WorldToCamera),
      CameraToWorld(InParent->CameraToWorld),
      CameraToScreen(InParent->CameraToScreen),
      ScreenToCamera(InParent->ScreenToCamera),
      WorldToScreen(InParent->WorldToScreen),
      ScreenToWorld(InParent->ScreenToWorld),
      ProjectorCameraToScreen(InParent->ProjectorCameraToScreen),
      ViewOrigin(InParent->ViewOrigin),
      PixelStepX(InParent->PixelStepX),
      PixelStepY(InParent->PixelStepY),
      Determinant(WorldToScreen.Determinant()) {}

// W is returned undivided so that Deproject can undo the divide: a transformed point (2, 1, 2, 4)
// comes back as (0.5, 0.25, 0.5, 4).
FPlane FSceneNode::Project(FVector P) const {
  const FPlane S = WorldToScreen.TransformFPlane(FPlane(P.X, P.Y, P.Z, 1.f));
  const FLOAT InvW = 1.f / S.W;
  return FPlane(S.X * InvW, S.Y * InvW, S.Z * InvW, S.W);
}

// Multiplying by W first restores the coordinates from before the divide, so (0.5, 0.25, 0.5, 4)
// becomes (2, 1, 2, 4) again before the inverse matrix is applied. S must carry the W that Project
// returned.
FVector FSceneNode::Deproject(FPlane S) const {
  return ScreenToWorld.TransformFPlane(FPlane(S.X * S.W, S.Y * S.W, S.Z * S.W, S.W));
}

// Screen space is 2 units across, from -1 to 1, so one pixel of an 800 wide viewport is 2 / 800 =
// 0.0025. The zero W makes the vector a direction, which keeps the matrix's translation out of the
// step. A missing viewport or a zero size counts as 1, avoiding a division by zero. ScreenToWorld
// must be up to date before the call.
void FSceneNode::UpdatePixelSteps() {
  const FLOAT SizeX = Viewport && Viewport->SizeX ? FLOAT(Viewport->SizeX) : 1.f;
  const FLOAT SizeY = Viewport && Viewport->SizeY ? FLOAT(Viewport->SizeY) : 1.f;
  PixelStepX = ScreenToWorld.TransformFPlane(FPlane(2.f / SizeX, 0.f, 0.f, 0.f));
  PixelStepY = ScreenToWorld.TransformFPlane(FPlane(0.f, 2.f / SizeY, 0.f, 0.f));
}

// The result is a reference into the player or the node, so it must not be kept beyond the life of
// either.
const FMatrix& DrawWorldToCamera(const FSceneNode* Node) {
  const APlayerController* Player = Node->Viewport ? Node->Viewport->PlayerActor : nullptr;
  return Player && (Player->PlayerControllerFlags & APlayerController::bFixedVisibility) ? Player->FixedViewMatrix
                                                                                         : Node->WorldToCamera;
}

// FCameraSceneNode.

namespace {

APlayerController* ViewportPlayer(UViewport* Viewport) { return Viewport ? Viewport->PlayerActor : nullptr; }

// The clip planes in force in a zone: its near clip raises Near, its far clip
// lowers Far; 0 leaves each as it is.
void ZoneClipPlanes(AZoneInfo* Zone, FLOAT& Near, FLOAT& Far) {
  // The zone can only narrow the caller's range: with Near 10 and Far 5000, zone clips of 4 and
  // 3000 give 10 and 3000.
  if (!Zone)
    return;
  if (Zone->ZoneNearClip != 0.f)
    Near = Max(Zone->ZoneNearClip, Near);
  if (Zone->ZoneFarClip != 0.f)
    Far = Min(Zone->ZoneFarClip, Far);
}

// Without a target both sizes are 1, so the Width / Height ratio in the projection stays defined.
FLOAT TargetWidth(FSceneNode* Node) { return Node->RenderTarget ? FLOAT(Node->RenderTarget->GetWidth()) : 1.f; }
FLOAT TargetHeight(FSceneNode* Node) { return Node->RenderTarget ? FLOAT(Node->RenderTarget->GetHeight()) : 1.f; }

// The viewport's field-of-view scale (its aspect scale), 1 without one.
FLOAT FovScale(UViewport* Viewport) { return Viewport && Viewport->AspectScale != 0.f ? Viewport->AspectScale : 1.f; }

// The zone actor of a view zone, or null.
AZoneInfo* ViewZoneActor(FLevelSceneNode* Node) {
  // ViewZone is -1 until known, so the sign is tested before it is used as a zone number.
  return Node->Level && Node->ViewZone >= 0 ? Node->Level->GetZoneActor(Node->ViewZone) : nullptr;
}

}  // namespace

FCameraSceneNode::FCameraSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget, AActor* InViewActor,
                                   FVector InLocation, FRotator InRotation, FLOAT InFovAngle, FLOAT InNearClip,
                                   FLOAT InFarClip)
    : FLevelSceneNode(InViewport, InRenderTarget),
      ViewRotation(InRotation),
      FovAngle(InFovAngle),
      NearClip(InNearClip),
      FarClip(InFarClip) {
  APlayerController* Player = ViewportPlayer(InViewport);
  // ViewOrigin and ViewActor belong to the base classes, so they are assigned here, after the base
  // constructor has run, and replace what it set.
  ViewOrigin = InLocation;
  ViewActor = InViewActor ? InViewActor : Player;

  // The view zone: where the game's oracle camera looks while it is active,
  // else where the view point lies; zone 0 while the viewport bypasses
  // visibility, so every zone is drawn from outside them all.
  if (Viewport && Viewport->bBypassVisibility) {
    ViewZone = 0;
  } else if (Model && Level) {
    FVector Point = ViewOrigin;
    FVector Centroid;
    DWORD CameraState = 0;
    // Centroid is read only when the call reports an active camera; otherwise the zone is looked
    // up at the view point.
    if (Player && Player->GetOracleCamera(CameraState, Centroid))
      Point = Centroid;
    ViewZone = Model->PointRegion(Level->GetLevelInfo(), Point).ZoneNumber;
  }
  // This comes last because it reads ViewOrigin and, for the clip distances, ViewZone. During
  // construction the virtual call reaches this class's version, even when a derived node is being
  // built.
  UpdateMatrices();
}

// Builds the matrices in two stages: first the full set from the node's own clip planes, then
// replacements for the two projections used in drawing. Call it again after changing the view
// point, rotation, field, clip planes or view zone, since nothing here tracks such changes.
void FCameraSceneNode::UpdateMatrices() {
  APlayerController* Player = ViewportPlayer(Viewport);
  const INT ViewMode = Player ? Player->ViewMode : 0;
  const UBOOL bOrtho = ViewMode == 13 || ViewMode == 14 || ViewMode == 15;
  const FLOAT SX = Viewport ? Viewport->ProjectionScaleX : 1.f, SY = Viewport ? Viewport->ProjectionScaleY : 1.f;

  // The leftmost factor applies first: move the view point to the origin, undo the view rotation,
  // then swap axes. Orthographic modes skip the rotation because their axes are fixed.
  WorldToCamera = FTranslationMatrix(-ViewOrigin);
  if (!bOrtho)
    WorldToCamera *= FInverseRotationMatrix(ViewRotation);
  WorldToCamera *= ViewModeAxes(ViewMode, SX, SY, ViewOrigin);
  CameraToWorld = WorldToCamera.Inverse();

  // FovAngle is the full angle in degrees, so dividing by 360 instead of 180 gives half of it in
  // radians: 90 becomes 0.785, which is 45 degrees. The viewport's scale multiplies the angle, not
  // its tangent.
  const FLOAT HalfFov = FLOAT(3.14159265358979323846 * FovAngle / 360.0) * FovScale(Viewport);
  const FLOAT Width = TargetWidth(this), Height = TargetHeight(this);
  if (bOrtho) {
    const FLOAT Zoom = Player ? Player->OrthoZoom : 0.f;
    // Z is world units per pixel. With OrthoZoom 1520 and a viewport 800 wide it is 1520 / 760 =
    // 2, so an 800 wide target gets a half width of 800 * 2 * 0.5 = 800. The view mode is 0
    // without a player, so an orthographic view has one and the zoom fallback is not used here.
    const FLOAT Z = Zoom / (0.95f * (Viewport && Viewport->SizeX ? Viewport->SizeX : 1));
    CameraToScreen = FOrthoMatrix(Width * Z * 0.5f, Height * Z * 0.5f, 1.f / 524288.f, 262144.f);
  } else {
    CameraToScreen = FPerspectiveMatrix(HalfFov, 1.f / GPixelAspectRatio, Width, Height, NearClip, FarClip);
  }
  ScreenToCamera = CameraToScreen.Inverse();
  WorldToScreen = WorldToCamera * CameraToScreen;
  // Inverses multiply in the opposite order: screen to camera first, then camera to world.
  ScreenToWorld = ScreenToCamera * CameraToWorld;
  Determinant = WorldToScreen.Determinant();
  UpdatePixelSteps();

  // The view zone's clip distances shorten the projection that draws, not
  // the combined matrices that cull.
  if (bOrtho) {
    // Orthographic views take neither the zone's clip distances nor the projector biases.
    ProjectorCameraToScreen = CameraToScreen;
    return;
  }
  FLOAT Near = NearClip, Far = FarClip;
  ZoneClipPlanes(ViewZoneActor(this), Near, Far);
  // From here on CameraToScreen may no longer match ScreenToCamera, WorldToScreen or
  // ScreenToWorld, which keep the unshortened range. Moving this above their computation would
  // make the zone's clip distances affect culling too.
  CameraToScreen = FPerspectiveMatrix(HalfFov, 1.f / GPixelAspectRatio, Width, Height, Near, Far);
  ProjectorCameraToScreen = FPerspectiveMatrix(HalfFov, 1.f / GPixelAspectRatio, Width, Height,
                                               Near + GProjectorBiasNear, Far + GProjectorBiasFar);
}

void FCameraSceneNode::Render(FRenderInterface* RI) {
  if (!RI)
    return;
  RI->PushState();
  FLevelSceneNode::Render(RI);
  // The batch is flushed before PopState, so it is drawn inside the state saved for this view.
  FlushCanvasBatch(Viewport);
  RI->PopState();
}

// FPlayerSceneNode.

FPlayerSceneNode::FPlayerSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget, AActor* InViewActor,
                                   FVector InLocation, FRotator InRotation, FLOAT InFovAngle)
    : FCameraSceneNode(InViewport, InRenderTarget, InViewActor, InLocation, InRotation, InFovAngle,
                       NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE) {}

// FActorSceneNode.

FActorSceneNode::FActorSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget, AActor* InShownActor,
                                 AActor* InViewActor, FVector InLocation, FRotator InRotation, FLOAT InFovAngle,
                                 FLOAT InNearClip, FLOAT InFarClip)
    : FCameraSceneNode(InViewport, InRenderTarget, InViewActor, InLocation, InRotation, InFovAngle, InNearClip,
                       InFarClip),
      ShownActor(InShownActor) {}

namespace {

// The static lights of the leaves Actor touches that may light it, at most
// 256, each once.
INT GatherLeafLights(UModel* Model, AActor* Actor, FDynamicActor* Record, FDynamicLight** Lights) {
  // This limit must not exceed the size of the array that FActorSceneNode::Render passes in as
  // Lights.
  constexpr INT MaxGathered = 256;
  INT Count = 0;
  const FSphere& Sphere = Record->BoundingSphere;
  // An actor that meets all three conditions takes only lights marked Dynamic or Changed; the
  // others are skipped below.
  const UBOOL bStillMesh = Actor->DrawType == 8 && (Actor->ActorFlags & AActor::bNotMovable) &&
                           !(Actor->ActorFlags2 & AActor::bLightChanged);
  for (INT l = 0; l < Actor->RenderLeaves.Num() && Count < MaxGathered; l++) {
    const INT iLeaf = Actor->RenderLeaves(l);
    if (iLeaf < 0 || iLeaf >= Model->Leaves.Num() || Model->Leaves(iLeaf).iPermeating < 0)
      continue;
    // A leaf's lights are a run in Model->Lights that starts at iPermeating and ends at a null
    // entry or at the end of the array.
    for (INT i = Model->Leaves(iLeaf).iPermeating; i < Model->Lights.Num() && Model->Lights(i) && Count < MaxGathered;
         i++) {
      AActor* LightActor = Model->Lights(i);
      FDynamicLight* Light = LightActor->GetLightRenderData();
      if (!Light)
        continue;
      if (bStillMesh && !Light->Dynamic && !Light->Changed)
        continue;
      if ((LightActor->ActorFlags & AActor::bLightGroup) != (Actor->ActorFlags & AActor::bLightGroup))
        continue;
      // Comparing squares avoids a square root. With a light radius of 100 and a sphere radius of
      // 20 the limit is 120 squared, 14400: a distance of 119 (14161) passes and 121 (14641) is
      // skipped. Sunlight has no range test.
      if (LightActor->LightEffect != LE_Sunlight &&
          (Light->Position - Sphere).SizeSquared() > Square(Light->Radius + Sphere.W))
        continue;
      UBOOL bKnown = 0;
      // Neighbouring leaves can list the same light, and a repeat would use up one of the limited
      // slots.
      for (INT k = 0; k < Count && !bKnown; k++)
        bKnown = Lights[k] == Light;
      if (!bKnown)
        Lights[Count++] = Light;
    }
  }
  return Count;
}

// Whether the box lies wholly outside one of the projector frustum's planes
// once pushed out along it.
UBOOL OutsideFrustum(const FBox& Box, const FPlane* Frustum) {
  // Frustum must hold six planes whose positive side is outside. The test errs towards keeping: a
  // box near a corner can miss the frustum without being wholly beyond one plane, and then the
  // result is 0.
  FVector Centre, Extent;
  Box.GetCenterAndExtents(Centre, Extent);
  for (INT i = 0; i < 6; i++) {
    const FPlane& P = Frustum[i];
    // Push is the box's half size measured along the plane normal. For normal (1, 0, 0) and extent
    // (2, 3, 4) it is 2, so a centre 3 units out is outside, while one exactly 2 units out still
    // counts as touching.
    const FLOAT Push = Abs(P.X * Extent.X) + Abs(P.Y * Extent.Y) + Abs(P.Z * Extent.Z);
    if (P.PlaneDot(Centre) > Push)
      return 1;
  }
  return 0;
}

}  // namespace

void FActorSceneNode::Render(FRenderInterface* RI) {
  if (!RI || !ShownActor)
    return;
  // The mark precedes the list allocations from GSceneMem, and Mark.Pop at the end releases them
  // together, so no list may be kept after this method.
  FMemMark Mark(GSceneMem);
  RI->PushState();
  APlayerController* Player = ViewportPlayer(Viewport);
  RI->SetTransform(TT_WorldToCamera, DrawWorldToCamera(this));
  RI->SetTransform(TT_CameraToScreen, CameraToScreen);

  FDynamicActor* Record = ShownActor->GetActorRenderData();
  // Lights are gathered only for a view that draws lighting.
  TList<FDynamicLight*>* LightList = nullptr;
  if (Model && Viewport && Viewport->IsLit()) {
    FDynamicLight* Gathered[256];
    const INT Count = GatherLeafLights(Model, ShownActor, Record, Gathered);
    LightList = GetRelevantLights(this, Record, Record->BoundingSphere, Gathered, Count);
  }

  TList<FProjectorRenderInfo*>* ProjectorList = nullptr;
  if ((ShownActor->ActorFlags & AActor::bAcceptsProjectors) && Level && (!Player || Player->ViewMode != 36)) {
    const DOUBLE Time = Level->GetLevelInfo() ? Level->GetLevelInfo()->ElapsedTime : 0.0;
    TArray<FProjectorRenderInfo*>& Projectors = Level->ProjectorRenderData;
    for (INT i = 0; i < Projectors.Num(); i++) {
      FProjectorRenderInfo* Info = Projectors(i);
      // A projector that returns 0 is dropped from the level's array by moving the last entry into
      // its slot, so array order is not kept. With five entries and i = 1, entry 4 moves to slot 1
      // and i steps back so that it is visited too. This runs before the filters, so such entries
      // go even if this actor would not have received them.
      if (!Info->Render(Time)) {
        Projectors(i) = Projectors(Projectors.Num() - 1);
        Projectors.Remove(Projectors.Num() - 1);
        i--;
        continue;
      }
      // A GroupMask of 0 accepts every actor; otherwise one shared bit is enough. Mask 6 accepts
      // an actor mask of 2 but not 1.
      if (Info->GroupMask && !(Info->GroupMask & ShownActor->ProjectorMask))
        continue;
      if (!FilterProjector(Info->Projector))
        continue;
      // A record without a projector has no flags, so it reaches neither static meshes nor meshes.
      const DWORD ProjectorFlags = Info->Projector ? Info->Projector->ProjectorFlags : 0;
      if (!(ProjectorFlags & AProjector::bOnStaticMeshes) && ShownActor->StaticMesh)
        continue;
      if (!(ProjectorFlags & AProjector::bOnActors) && ShownActor->Mesh)
        continue;
      if (OutsideFrustum(Record->BoundingBox, Info->FrustumPlanes))
        continue;
      // Each entry is put in front, so the list runs in reverse array order.
      ProjectorList = new (GSceneMem) TList<FProjectorRenderInfo*>(Info, ProjectorList);
    }
  }

  Record->Render(this, LightList, ProjectorList, RI);
  RI->PopState();
  Mark.Pop();
}

// Child views.

FSkySceneNode::FSkySceneNode(FLevelSceneNode* InParent, INT SkyZone)
    : FLevelSceneNode(InParent, SkyZone, [&] {
        // This runs before the base class is built, so it may read InParent but none of this
        // node's members.
        AZoneInfo* Zone = InParent->Level ? InParent->Level->GetZoneActor(SkyZone) : nullptr;
        if (!Zone)
          return FMatrix(FTranslationMatrix(InParent->ViewOrigin));
        // A sky point is taken relative to the zone actor, unrotated, then placed around the
        // viewer. With an unrotated zone actor at X 1000 and the viewer at X 50, a point at 1010
        // lands at 60, always 10 from the viewer however the viewer moves.
        return FTranslationMatrix(-Zone->Location) * FInverseRotationMatrix(Zone->Rotation) *
               FTranslationMatrix(InParent->ViewOrigin);
      }()) {
  FCameraSceneNode* Camera = InParent->GetCameraSceneNode();
  AZoneInfo* Zone = ViewZoneActor(this);
  // Only a parent that is itself a camera node returns one here. Under a warp zone view, for
  // instance, the sky keeps the projection the base constructor gave it.
  if (!Camera || !Zone || (Viewport && Viewport->IsOrtho()))
    return;
  // The range starts from the default planes, not the camera's, so clip distances of the viewer's
  // own zone do not cut the sky.
  FLOAT Near = NEAR_CLIPPING_PLANE, Far = FAR_CLIPPING_PLANE;
  ZoneClipPlanes(Zone, Near, Far);
  const FLOAT HalfFov = FLOAT(3.14159265358979323846 * Camera->FovAngle / 360.0) * FovScale(Viewport);
  const FLOAT Width = TargetWidth(this), Height = TargetHeight(this);
  CameraToScreen = FPerspectiveMatrix(HalfFov, 1.f / GPixelAspectRatio, Width, Height, Near, Far);
  ProjectorCameraToScreen = FPerspectiveMatrix(HalfFov, 1.f / GPixelAspectRatio, Width, Height,
                                               Near + GProjectorBiasNear, Far + GProjectorBiasFar);
}

namespace {

// The other side of a warp zone: its zone and the matrix from there to here.
FMatrix WarpToParent(AWarpZoneInfo* WarpZone) {
  AWarpZoneInfo* Other = WarpZone ? WarpZone->OtherSideActor : nullptr;
  if (!Other)
    return FMatrix::Identity;
  // A point goes through the far side's coordinates first and then through the transpose of this
  // side's, so the order of the factors matters.
  return Other->WarpCoords.Matrix() * WarpZone->WarpCoords.Transpose().Matrix();
}

// An unlinked warp zone gives zone 0 here and the identity matrix in WarpToParent, so both helpers
// must treat a missing other side alike.
INT WarpDestinationZone(AWarpZoneInfo* WarpZone) {
  AWarpZoneInfo* Other = WarpZone ? WarpZone->OtherSideActor : nullptr;
  return Other ? Other->Region.ZoneNumber : 0;
}

}  // namespace

FWarpZoneSceneNode::FWarpZoneSceneNode(FLevelSceneNode* InParent, AWarpZoneInfo* WarpZone)
    : FLevelSceneNode(InParent, WarpDestinationZone(WarpZone), WarpToParent(WarpZone)) {
  // ViewZone is the destination zone passed to the base constructor, so this must wait until that
  // has run.
  InvisibleZone = ViewZone;
}
