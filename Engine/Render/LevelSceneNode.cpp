// The level scene node: its construction, the view's fog (blended across
// zones), the wind constants, the view frustum and the filters that decide
// which actors and projectors a view draws.
#include <cmath>

#include "Core/Foundation/Config.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"

namespace {

// Null both without a viewport and with a viewport that has no player, so callers must test the
// result.
APlayerController* NodePlayer(const FSceneNode* Node) {
  return Node->Viewport ? Node->Viewport->PlayerActor : nullptr;
}

}  // namespace

// Leaves the node without a level or a zone. The wind modifiers stay at 1 here, since the
// configuration is not read.
FLevelSceneNode::FLevelSceneNode()
    : FSceneNode(nullptr, nullptr),
      Level(nullptr),
      Model(nullptr),
      ViewActor(nullptr),
      ViewZone(-1),
      InvisibleZone(-1),
      WindSpeedModifier(1.f),
      WindIntensityModifier(1.f),
      WindFlutterModifier(1.f) {}

// Finds the level through the viewport's player. Without a player the level stays null, and
// RenderLevel then does no more than show the frame. ViewZone is left at -1, which means no zone
// fog and no wind until it is set.
FLevelSceneNode::FLevelSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget)
    : FSceneNode(InViewport, InRenderTarget),
      Level(nullptr),
      Model(nullptr),
      ViewActor(nullptr),
      ViewZone(-1),
      InvisibleZone(-1) {
  APlayerController* Player = NodePlayer(this);
  Level = Player ? Player->XLevel : nullptr;
  Model = Level ? Level->Model : nullptr;
  // An empty section list is taken to mean the model's render data has not been built, so the
  // first node made for it pays for the build.
  if (Model && !Model->Sections.Num())
    Model->BuildRenderData();
  if (Level && !Level->bRenderDataBuilt)
    Level->BuildRenderData();
  ReadWindModifiers();
}

// Makes a child view, such as a mirrored one, from a parent that must not be null. Matrices apply
// from left to right: a world point goes through LocalToParent and then through the parent's
// camera. If LocalToParent moves points by 100 along X and the parent's eye is at X = 500, the
// inverse puts the child's eye at 400.
FLevelSceneNode::FLevelSceneNode(FLevelSceneNode* InParent, INT InViewZone, const FMatrix& LocalToParent)
    : FSceneNode(InParent),
      Level(InParent->Level),
      Model(InParent->Model),
      ViewActor(nullptr),
      ViewZone(InViewZone),
      InvisibleZone(-1) {
  WorldToCamera = LocalToParent * InParent->WorldToCamera;
  CameraToWorld = InParent->CameraToWorld * LocalToParent.Inverse();
  WorldToScreen = WorldToCamera * CameraToScreen;
  ScreenToWorld = ScreenToCamera * CameraToWorld;
  // A mirroring LocalToParent flips the sign. RenderLevel picks its cull mode by this sign and
  // GetViewFrustum its corner order, so it must be refreshed after WorldToScreen changes.
  Determinant = WorldToScreen.Determinant();
  ViewOrigin = CameraToWorld.TransformFVector(FVector(0.f, 0.f, 0.f));
  UpdatePixelSteps();
  ReadWindModifiers();
}

void FLevelSceneNode::ReadWindModifiers() {
  // Starting from 1 means the zone's wind values are used unscaled when there is no configuration.
  WindSpeedModifier = WindIntensityModifier = WindFlutterModifier = 1.f;
  if (!GConfig)
    return;
  GConfig->GetFloat("Engine.Wind", "fWindSpeedModifier", WindSpeedModifier);
  GConfig->GetFloat("Engine.Wind", "fWindIntensityModifier", WindIntensityModifier);
  GConfig->GetFloat("Engine.Wind", "fWindFlutterModifier", WindFlutterModifier);
}

// Without a player every flag reads as off, which is why FilterActor checks for a player before it
// treats a missing flag as a wish to hide something.
DWORD FLevelSceneNode::ShowFlags() const {
  APlayerController* Player = NodePlayer(this);
  return Player ? Player->ShowFlags : 0;
}

DWORD FLevelSceneNode::ShowFlagsExtra() const {
  APlayerController* Player = NodePlayer(this);
  return Player ? Player->ShowFlagsExtra : 0;
}

namespace {


// Whether the actor's class or one of its bases has the name.
UBOOL IsOfClassNamed(AActor* A, const char* Name) {
  // Compares names without regard to case while climbing the class chain, so a class derived from
  // the named one matches too.
  for (UClass* C = A->GetClass(); C; C = C->GetSuperClass())
    if (appStricmp(C->GetName(), Name) == 0)
      return 1;
  return 0;
}

// Null while the view zone is unset or there is no level. Callers take that as no fog and no wind.
AZoneInfo* ZoneActorOf(const FLevelSceneNode* Node) {
  return Node->Level && Node->ViewZone >= 0 ? Node->Level->GetZoneActor(Node->ViewZone) : nullptr;
}

UBOOL HasDistanceFog(const AZoneInfo* Zone) { return Zone && (Zone->ZoneFlags & AZoneInfo::bDistanceFog); }

// The fogged physics volume the top-level view looks out of: the view
// target's volume, or the head volume of the pawn the controller views.
APhysicsVolume* ViewFogVolume(const FLevelSceneNode* Node, APlayerController* Player) {
  if (Node->Parent || !Player)
    return nullptr;
  AActor* Target = Player->GetViewTarget();
  APhysicsVolume* Volume = Target ? Target->CurrentPhysicsVolume : nullptr;
  // For a pawn the head volume replaces the target's volume even when it is null, so a pawn
  // standing in a fogged volume with its head outside gets the zone's fog.
  if (Player->ViewTarget && Player->ViewTarget->IsA(APawn::StaticClass()))
    Volume = static_cast<APawn*>(Player->ViewTarget)->HeadVolume;
  return Volume && (Volume->VolumeFogFlags & APhysicsVolume::bDistanceFog) ? Volume : nullptr;
}

}  // namespace

// Sets fog and wind, draws the level with them, then adds debug lines and HUD overlays on top. The
// push and pop of the render state enclose all of it, so the fog set here does not outlast the
// view.
void FLevelSceneNode::Render(FRenderInterface* RI) {
  if (!RI)
    return;
  RI->PushState();
  AZoneInfo* Zone = ZoneActorOf(this);
  APlayerController* Player = NodePlayer(this);
  const UBOOL bFogShown = (ShowFlags() & SHOW_Fog) != 0;
  if (APhysicsVolume* Volume = ViewFogVolume(this, Player)) {
    // A fogged volume's fog stands for the zone's.
    RI->SetDistanceFog(GEdShowFogInViewports != 0, Volume->DistanceFogStart, Volume->DistanceFogEnd,
                       Volume->DistanceFogColor);
  } else if (Zone) {
    // The blend's progress is stored on the player, so just the top-level realtime view may
    // advance it. Other views use the zone's fog as it stands.
    if (!Parent && Player && Viewport && Viewport->IsRealtime()) {
      // Blend from the fog last reached towards the zone's over its blend
      // time; the first frame after zone 0 jumps straight to the target.
      if (ViewZone != Player->LastViewZone) {
        // A start at the far clipping plane means there was no fog before. Taking the new colour
        // at once lets the fog draw in by distance alone, without fading from an old colour.
        if (HasDistanceFog(Zone) && Player->CurrentFogStart == FAR_CLIPPING_PLANE)
          Player->CurrentFogColor = Zone->DistanceFogColor;
        // Zero starts a blend, while the huge value makes B exceed 1 and ends it at once. Going
        // from zone 3 to 5 blends; going from 0 to 5 jumps.
        Player->FogBlendTimer = Player->LastViewZone != 0 ? 0.f : 1000000.f;
        Player->LastViewZone = ViewZone;
      }
      // A blend time of 0 must not be divided by and counts as finished.
      FLOAT B = Zone->DistanceFogBlendTime == 0.f ? 1.f : Player->FogBlendTimer / Zone->DistanceFogBlendTime;
      const UBOOL bZoneFog = HasDistanceFog(Zone);
      // A zone without fog is treated as fog at the far clipping plane in the current colour, so
      // old fog recedes instead of vanishing.
      const FLOAT TargetStart = bZoneFog ? Zone->DistanceFogStart : FAR_CLIPPING_PLANE;
      const FLOAT TargetEnd = bZoneFog ? Zone->DistanceFogEnd : FAR_CLIPPING_PLANE;
      const FColor TargetColor = bZoneFog ? Zone->DistanceFogColor : Player->CurrentFogColor;
      // The stored values change only when the target is reached or in zone 0. Until then they
      // stay at the blend's starting point, because B is measured from there; storing the mixed
      // values would apply the blend again in the next frame.
      if (B > 1.f || ViewZone == 0) {
        Player->CurrentFogStart = TargetStart;
        Player->CurrentFogEnd = TargetEnd;
        Player->CurrentFogColor = TargetColor;
        B = 1.f;
        Player->FogBlendTimer = 1000000.f;
      }
      // With a blend time of 2 and the timer at 0.5, B is 0.25, so a start going from 1000 to 3000
      // is drawn at 1500.
      const FLOAT Start = Player->CurrentFogStart + B * (TargetStart - Player->CurrentFogStart);
      const FLOAT End = Player->CurrentFogEnd + B * (TargetEnd - Player->CurrentFogEnd);
      // Kept for GetViewFrustum, whose far plane must not come nearer than the fog now on screen.
      Player->LastDrawnFogEnd = End;
      const FColor& From = Player->CurrentFogColor;
      const FColor Colour(Lerp(From.R, TargetColor.R, B), Lerp(From.G, TargetColor.G, B),
                          Lerp(From.B, TargetColor.B, B), TargetColor.A);
      // While a blend is running, fog stays on even if the new zone has none, so that it can fade
      // out.
      RI->SetDistanceFog((bZoneFog || B < 1.f) && bFogShown, Start, End, Colour);
    } else {
      RI->SetDistanceFog(HasDistanceFog(Zone) && bFogShown, Zone->DistanceFogStart, Zone->DistanceFogEnd,
                         Zone->DistanceFogColor);
    }
    const FLOAT A = Zone->AlphaFogStart, Bv = Zone->AlphaFogEnd, S = Zone->AlphaFogScale;
    // Enabled whenever the two distances differ, in whichever order they are given. Distances 200
    // and 800 with a scale of 0.5 are passed as 100 and 400.
    RI->SetAlphaFog(Max(A, Bv) - Min(A, Bv) != 0.f, A * S, Bv * S);
  }
  SetupWind();
  RenderLevel(this, RI);
  if (!Parent && KDebugDrawing())
    KLevelDebugDrawConstraints(Level);
  // The HUD draws what it places in the world over the level.
  if (Player && Player->HudObject)
    RaiseScriptEvent(Player->HudObject, FName("WorldSpaceOverlays"), nullptr);
  RI->PopState();
}

// Fills the global wind constants from the view's zone. Render calls it just before RenderLevel so
// that the level is drawn with them.
void FLevelSceneNode::SetupWind() {
  AZoneInfo* Zone = ZoneActorOf(this);
  if (!Zone) {
    // Clearing the globals keeps the wind of a previously drawn view from carrying over.
    g_Wind = g_WindCycles = g_BlastFactor = FPlane(0.f, 0.f, 0.f, 0.f);
    g_BlastEpicenter[0] = g_BlastEpicenter[1] = FPlane(0.f, 0.f, 0.f, 0.f);
    return;
  }
  // Degrees become radians and then table units of 65536 to a turn: 90 degrees comes to about
  // 16384, a quarter turn.
  const INT Angle = appSaturatedTrunc(Zone->WindDirection * 0.017453292 * 10430.378);
  g_Wind = FPlane(GMath.SinTab(Angle), GMath.CosTab(Angle), Zone->WindFlutter * WindFlutterModifier,
                  Zone->WindIntensity * WindIntensityModifier);
  const DOUBLE Time = Level && Level->GetLevelInfo() ? Level->GetLevelInfo()->ElapsedTime : 0.0;
  // Gives how far the time has run into the current period, as a fraction. Time 7.5 at speed 1
  // with period 2 leaves 1.5, which gives 0.75. The remainder is taken in double precision before
  // narrowing, so long running times do not make the motion coarse. A period near zero gives 0 and
  // avoids the division.
  auto Cycle = [&](FLOAT Period) -> FLOAT {
    return Abs(Period) < 0.00001f ? 0.f : FLOAT(std::fmod(WindSpeedModifier * Time, (DOUBLE)Period) / Period);
  };
  g_WindCycles = FPlane(Cycle(Zone->WindPeriod1), Cycle(Zone->WindPeriod2), 0.001f, 0.0001f);
  g_BlastFactor = Zone->BlastFactors;
  g_BlastEpicenter[0] = FPlane(Zone->BlastEpicenter1, Zone->BlastRadius1);
  g_BlastEpicenter[1] = FPlane(Zone->BlastEpicenter2, Zone->BlastRadius2);
}

// Builds the volume from four side planes, plus a far plane for a perspective view unless
// NoFarPlane is set. The orthographic case returns early with the sides alone, whatever the
// argument says.
FConvexVolume FLevelSceneNode::GetViewFrustum(INT NoFarPlane) {
  FConvexVolume Frustum;
  APlayerController* Player = NodePlayer(this);
  const UBOOL bOrtho = Viewport && Viewport->IsOrtho();
  const FLOAT W = bOrtho ? 1.f : NEAR_CLIPPING_PLANE;
  FVector Corners[4];
  const FLOAT Xs[4] = {-1.f, 1.f, 1.f, -1.f}, Ys[4] = {-1.f, -1.f, 1.f, 1.f};
  for (INT i = 0; i < 4; i++)
    Corners[i] = Deproject(FPlane(Xs[i], Ys[i], 0.f, W));
  // A mirrored view reverses the corners' winding, which would turn the side planes inwards.
  // Swapping 1 and 3 gives the order 0, 3, 2, 1 and turns them out again.
  if (Determinant < 0.f) {
    std::swap(Corners[1], Corners[3]);
  }
  if (bOrtho) {
    // Each side plane through a near corner pair and the far corner behind.
    for (INT i = 0; i < 4; i++) {
      const FVector A = Deproject(FPlane(Xs[i], Ys[i], -1.f, 1.f));
      const FVector B = Deproject(FPlane(Xs[(i + 1) % 4], Ys[(i + 1) % 4], -1.f, 1.f));
      const FVector C = Deproject(FPlane(Xs[i], Ys[i], 1.f, 1.f));
      // Corners is not used here, so mirroring is handled by swapping the last two points of the
      // plane instead.
      Frustum.BoundingPlanes[Frustum.NumPlanes++] = Determinant < 0.f ? FPlane(A, B, C) : FPlane(A, C, B);
    }
    return Frustum;
  }
  // A convex volume's planes face out of it, as the far plane below does: a
  // point inside the view lies behind every plane.
  for (INT i = 0; i < 4; i++)
    Frustum.BoundingPlanes[Frustum.NumPlanes++] = FPlane(ViewOrigin, Corners[(i + 1) % 4], Corners[i]);
  if (!NoFarPlane) {
    const FVector N = (Deproject(FPlane(0.f, 0.f, 0.f, W)) - ViewOrigin).SafeNormal();
    AZoneInfo* Zone = ZoneActorOf(this);
    FLOAT D = FAR_CLIPPING_PLANE;
    // Fog hides what lies past its end, so the plane can move in to it. During a blend the larger
    // distance wins: with a zone end of 2000 and 5000 last drawn, the plane stays at 5000.
    if (HasDistanceFog(Zone) && (ShowFlags() & SHOW_Fog))
      D = Max(Zone->DistanceFogEnd, Player ? Player->LastDrawnFogEnd : 0.f);
    Frustum.BoundingPlanes[Frustum.NumPlanes++] = FPlane(N, (ViewOrigin + N * D) | N);
  }
  return Frustum;
}

// The first test that applies settles the answer, so the order of the tests is part of the rule.
// Several of the early ones accept an actor before its hidden and owner flags are looked at.
UBOOL FLevelSceneNode::FilterActor(AActor* A) {
  if (!A)
    return 0;
  const DWORD Show = ShowFlags();
  const UBOOL bHasPlayer = NodePlayer(this) != nullptr;
  if (bHasPlayer && !(Show & SHOW_Actors))
    return A->IsBrush();
  if (bHasPlayer && !(Show & SHOW_StaticMeshes) && A->StaticMesh)
    return 0;
  if (bHasPlayer && !(Show & SHOW_Fluid) && A->IsA(AZulFluidSurface::StaticClass()))
    return 0;
  // Showing collision accepts blocking volumes ahead of the volume rules below, whatever the
  // viewport's own switches say.
  if ((Show & SHOW_Collision) && IsOfClassNamed(A, "BlockingVolume"))
    return 1;
  // This filter also changes the actor: the cleared DrawType stays cleared after the call. The
  // actor is still accepted, so it gets a render record like the others.
  if ((A->ActorFlags & AActor::bCorona) || (A->ActorFlags2 & AActor::bLightBloom)) {
    // Drawn only by the corona and bloom renderers from now on.
    A->DrawType = 0;
    return 1;
  }
  // Volumes are settled entirely in this block and appear only on request: through the anti-portal
  // flag, or through the viewport's switch for their kind.
  if (A->Brush && A->IsAVolume()) {
    if (Show & SHOW_AntiPortals)
      return 1;
    if (IsOfClassNamed(A, "BlockingVolume"))
      return Viewport && Viewport->bShowBlockingVolumes;
    if (A->IsA(APhysicsVolume::StaticClass()))
      return Viewport && Viewport->bShowPhysicsVolumes;
    return 0;
  }
  // Placed before the hidden test, so hidden navigation points appear when either flag asks for
  // them.
  if ((ShowFlagsExtra() & (SHOWEXTRA_PathNodes | SHOWEXTRA_CoverLines)) && A->IsA(ANavigationPoint::StaticClass()))
    return 1;
  if (A->ActorFlags & AActor::bHidden)
    return 0;
  if ((A->ActorFlags & AActor::bMustHaveOwner) && !A->Owner)
    return 0;
  if (!ShownToViewer(A) || !ShownInNetMode(A))
    return 0;
  // The owner draws what sits on a bone of its skeletal mesh.
  if (A->Owner && A->AttachBoneName != NAME_None && A->Owner->Mesh &&
      A->Owner->Mesh->IsA(USkeletalMesh::StaticClass()))
    return 0;
  return 1;
}

// A null projector passes, so GatherLevel keeps drawing a projector record that no longer has an
// actor.
UBOOL FLevelSceneNode::FilterProjector(AProjector* Projector) {
  if (!Projector)
    return 1;
  return !(Projector->ActorFlags & AActor::bHidden) && ShownToViewer(Projector) && ShownInNetMode(Projector);
}

UBOOL FLevelSceneNode::ShownToViewer(AActor* A) const {
  // Only the direct owner counts. The null test matters because ViewActor may be null too, and an
  // unowned actor would then match it.
  if (A->Owner && A->Owner == ViewActor) {
    // The behind view shows the viewer's own things.
    APlayerController* Player = NodePlayer(this);
    // Something its owner should not see is hidden from the viewer's own eyes and returns once the
    // camera is behind. Other owned actors are shown, including those reserved for the owner.
    if (A->ActorFlags & AActor::bOwnerNoSee)
      return Player && (Player->PlayerControllerFlags & APlayerController::bBehindView);
    return 1;
  }
  return !(A->ActorFlags & AActor::bOnlyOwnerSee);
}

UBOOL FLevelSceneNode::ShownInNetMode(AActor* A) const {
  const ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
  // Without level information the game is taken as standalone, so actors barred from standalone
  // play are hidden and those meant for a listen server are as well.
  const BYTE NetMode = Info ? Info->NetworkMode : BYTE(NM_Standalone);
  if ((A->ActorFlags3 & AActor::bNotInStandalone) && NetMode == NM_Standalone)
    return 0;
  if ((A->ActorFlags3 & AActor::bListenServerOnly) && NetMode != NM_ListenServer)
    return 0;
  return 1;
}

// Must take effect before the scene is drawn, because RenderDepthComplexity reads the counts the
// drawing leaves in the stencil. The flag changes just the middle operation, making it the same as
// the last.
void FLevelSceneNode::SetupDepthComplexity(FRenderInterface* RI) {
  if (!RI)
    return;
  const UBOOL bDepth = (ShowFlagsExtra() & SHOWEXTRA_DepthComplexity) != 0;
  RI->SetStencilOp(ECompareFunction(8), 0, 0, EStencilOp(1), EStencilOp(bDepth ? 4 : 1), EStencilOp(4), ~0u);
}

// Turns stencil counts into colours by drawing a full-screen tile for each count, with the stencil
// test choosing the pixels it reaches. A legend and a title follow.
void FLevelSceneNode::RenderDepthComplexity(FRenderInterface* RI) {
  if (!RI)
    return;
  // Black for one layer up to magenta for seventeen or more.
  static const FColor Colours[17] = {
      FColor(0, 0, 0),       FColor(0, 0, 128),     FColor(0, 0, 192),     FColor(0, 0, 224),
      FColor(64, 64, 224),   FColor(144, 144, 224), FColor(192, 192, 224), FColor(255, 255, 255),
      FColor(255, 128, 128), FColor(255, 0, 0),     FColor(255, 128, 0),   FColor(255, 192, 0),
      FColor(255, 255, 0),   FColor(192, 255, 0),   FColor(128, 255, 0),   FColor(0, 255, 0),
      FColor(255, 0, 255)};
  UFinalBlend* Blend = FBuiltInShaders::GetFinalBlend();
  Blend->Material = FBuiltInShaders::GetOpaqueWhiteTexture();
  // The depth test is turned off so that the depth left by the scene cannot reject the tiles.
  Blend->FinalBlendFlags &= ~UFinalBlend::bZTest;
  const FLOAT Width = Viewport ? FLOAT(Viewport->SizeX) : 640.f;
  const FLOAT Height = Viewport ? FLOAT(Viewport->SizeY) : 480.f;
  // The loop starts at 1, so pixels nothing was drawn on match no tile and keep this cyan.
  RI->ClearColorBuffer(FColor(0, 255, 255));
  {
    FCanvasUtil Canvas(RenderTarget, RI);
    for (INT i = 1; i <= 17; i++) {
      // Each count where the stencil equals it; the last where it is at least 17.
      RI->SetStencilOp(ECompareFunction(i < 17 ? 3 : 4), DWORD(i), ~0u, EStencilOp(1), EStencilOp(1), EStencilOp(1),
                       0);
      Canvas.DrawTile(0.f, 0.f, Width, Height, 0.f, 0.f, 1.f, 1.f, 0.f, Blend, Colours[i - 1]);
      // Tiles are batched, so each must be sent out before the next stencil test is set; otherwise
      // they would be drawn under a later one.
      Canvas.Flush(0);
    }
    // The counting test has to go before the legend, whose boxes must show whatever the stencil
    // holds beneath them.
    RI->SetStencilOp(ECompareFunction(8), 0, 0, EStencilOp(1), EStencilOp(1), EStencilOp(1), 0);
    // The legend along the bottom.
    const FLOAT Box = Width / 17.f;
    // Box i shows the colour of count i + 1. A width of 1360 gives 17 boxes 80 wide.
    for (INT i = 0; i < 17; i++)
      Canvas.DrawTile(Box * i, Height - 32.f, Box * (i + 1), Height, 0.f, 0.f, 1.f, 1.f, 0.f, Blend, Colours[i]);
    Canvas.Flush(0);
  }
  UCanvas* Canvas = Viewport ? Cast<UCanvas>(Viewport->Canvas) : nullptr;
  if (Canvas && Canvas->Font) {
    const char* Title = (ShowFlagsExtra() & SHOWEXTRA_DepthComplexity) ? "Depth Buffer Complexity"
                                                                      : "Color Buffer Complexity";
    // The black copy goes first and slightly offset, so that the white one drawn over it gets a
    // shadow.
    DrawString(Canvas, Canvas->Font, Title, DWORD(-1), 1.f, 1.f, 1, 1, FPlane(0.f, 0.f, 0.f, 1.f), 1, 0);
    DrawString(Canvas, Canvas->Font, Title, DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1.f, 1.f, 1.f, 1.f), 0, 0);
    if (Canvas->CanvasUtil)
      Canvas->CanvasUtil->Flush(0);
  }
}
