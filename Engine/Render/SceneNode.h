// Scene nodes: one view to draw, with the viewport and render target it
// draws into, its transforms between world, camera and screen, and the view
// point. The game engine draws a player node each frame; the level render
// pass builds sky and warp-zone children of it; the canvas builds actor nodes
// to draw one actor. Nodes live for one draw and own nothing they point to;
// all per-frame scratch memory comes from GSceneMem (marked and released by
// each user). Engine code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MemStack.h"
#include "Engine/Render/RenderUtil.h"

class AActor;
class AProjector;
class AWarpZoneInfo;
class FActorSceneNode;
class FCameraSceneNode;
class FLevelSceneNode;
class FMirrorSceneNode;
class FRenderInterface;
class FRenderTarget;
class FSceneNode;
class FSkySceneNode;
class FWarpZoneSceneNode;
class ULevel;
class UModel;
class UViewport;

// Flushes the 2D batch of the viewport's canvas, when it has one.
void FlushCanvasBatch(UViewport* Viewport);

// Bits of the player controller's show flags that views read: ShowFlags
// (SHOW_) and ShowFlagsExtra (SHOWEXTRA_).
inline constexpr DWORD SHOW_Actors = 0x8;
inline constexpr DWORD SHOW_StaticMeshes = 0x8000;
inline constexpr DWORD SHOW_ActorInfo = 0x4000000;
inline constexpr DWORD SHOW_Fog = 0x80000;
inline constexpr DWORD SHOW_AntiPortals = 0x800000;
inline constexpr DWORD SHOW_Particles = 0x01000000;
inline constexpr DWORD SHOW_Fluid = 0x10000000;
inline constexpr DWORD SHOW_Collision = 0x80000000u;
inline constexpr DWORD SHOWEXTRA_PathNodes = 0x4;
inline constexpr DWORD SHOWEXTRA_CoverLines = 0x8;
inline constexpr DWORD SHOWEXTRA_DepthComplexity = 0x20;

// The perspective projection of a half horizontal field FOV (radians):
// Aspect widens the horizontal field (0.75 on a 16:9 screen), the vertical
// scale follows the target's shape (Width / Height), and depth maps Near..Far
// to 0..1.
struct FPerspectiveMatrix : public FMatrix {
  FPerspectiveMatrix(FLOAT FOV, FLOAT Aspect, FLOAT Width, FLOAT Height, FLOAT Near, FLOAT Far);
};

// The axes from the view's rotated space to camera space for a render mode:
// world X becomes depth, Y the screen's horizontal and Z its vertical in
// normal views; modes 13, 14 and 15 are the orthographic top, front and side
// views. SX and SY are the viewport's view scales, Origin the view point.
FMatrix ViewModeAxes(INT ViewMode, FLOAT SX, FLOAT SY, const FVector& Origin);
// The world-to-camera transform a node draws with: the player's stored view
// while its fixed visibility is on ("FIXEDVISIBILITY"), else the node's own.
const FMatrix& DrawWorldToCamera(const FSceneNode* Node);

// The base of every view. Never built alone.
class FSceneNode {
public:
  // A top-level node: no parent, recursion 0; the subclass fills the matrices.
  FSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget);
  // A child: the parent's viewport, target, matrices and view point, one
  // level deeper, with its determinant taken again.
  explicit FSceneNode(FSceneNode* InParent);
  virtual ~FSceneNode() = default;

  // The node whose view picks levels of detail: this one.
  virtual FSceneNode* GetLodSceneNode() { return this; }
  virtual void Render(FRenderInterface* RI) = 0;
  virtual FLevelSceneNode* GetLevelSceneNode() { return nullptr; }
  virtual FCameraSceneNode* GetCameraSceneNode() { return nullptr; }
  virtual FActorSceneNode* GetActorSceneNode() { return nullptr; }
  virtual FSkySceneNode* GetSkySceneNode() { return nullptr; }
  virtual FMirrorSceneNode* GetMirrorSceneNode() { return nullptr; }
  virtual FWarpZoneSceneNode* GetWarpZoneSceneNode() { return nullptr; }
  // Publishes the view's wind constants; nothing here.
  virtual void SetupWind() {}

  // WorldToScreen of (P, 1) as (X/W, Y/W, Z/W, W): W is negative behind the
  // camera, where X and Y come out mirrored.
  FPlane Project(FVector P) const;
  // The world point of a projected one (the inverse of Project).
  FVector Deproject(FPlane S) const;
  // PixelStepX and PixelStepY from ScreenToWorld and the viewport's size.
  void UpdatePixelSteps();

  UViewport* Viewport;
  FRenderTarget* RenderTarget;
  FSceneNode* Parent;
  INT Recursion;
  FMatrix WorldToCamera;
  FMatrix CameraToWorld;
  FMatrix CameraToScreen;
  FMatrix ScreenToCamera;
  FMatrix WorldToScreen;
  FMatrix ScreenToWorld;
  FMatrix ProjectorCameraToScreen;  // CameraToScreen with the projector depth biases
  FVector ViewOrigin;
  FVector PixelStepX;  // world step of one pixel to the right
  FVector PixelStepY;  // world step of one pixel down
  FLOAT Determinant;   // of WorldToScreen; negative for a mirroring view
};

// A view of a level (its operations are in LevelSceneNode.cpp).
class FLevelSceneNode : public FSceneNode {
public:
  // A blank view for tools and tests: no viewport or level, identity
  // matrices, the view point at the origin.
  FLevelSceneNode();
  // The view of the viewport's player's level; builds the model's and the
  // level's render data when they are missing.
  FLevelSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget);
  // A sky or warp view: Parent's level seen through LocalToParent (the
  // child's world into the parent's), from zone InViewZone.
  FLevelSceneNode(FLevelSceneNode* InParent, INT InViewZone, const FMatrix& LocalToParent);

  void Render(FRenderInterface* RI) override;
  FLevelSceneNode* GetLevelSceneNode() override { return this; }
  void SetupWind() override;
  // The view's side planes (inward), and unless NoFarPlane a far plane at the
  // fog end or FAR_CLIPPING_PLANE.
  virtual FConvexVolume GetViewFrustum(INT NoFarPlane);
  // 1 when the view draws the actor (or projector), 0 to skip it.
  virtual UBOOL FilterActor(AActor* Actor);
  virtual UBOOL FilterAttachment(AActor* Actor) { return 1; }
  virtual UBOOL FilterProjector(AProjector* Projector);
  virtual void SetupDepthComplexity(FRenderInterface* RI);
  virtual void RenderDepthComplexity(FRenderInterface* RI);

  // The view's player controller's show flags (0 without one).
  DWORD ShowFlags() const;
  DWORD ShowFlagsExtra() const;

  ULevel* Level;
  UModel* Model;
  AActor* ViewActor;     // null in a child node
  INT ViewZone;          // -1 until known
  INT InvisibleZone;     // zone not to draw, -1 for none
  FLOAT WindSpeedModifier;
  FLOAT WindIntensityModifier;
  FLOAT WindFlutterModifier;

private:
  void ReadWindModifiers();
  // Whether the viewer sees the actor by its owner-visibility flags, and
  // whether the level's network mode lets it be drawn.
  UBOOL ShownToViewer(AActor* A) const;
  UBOOL ShownInNetMode(AActor* A) const;
};

// A view from a camera: location, rotation, full horizontal field of view in
// degrees and the clip planes.
class FCameraSceneNode : public FLevelSceneNode {
public:
  // Without InViewActor the viewport's player controller is the view actor.
  FCameraSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget, AActor* InViewActor, FVector InLocation,
                   FRotator InRotation, FLOAT InFovAngle, FLOAT InNearClip, FLOAT InFarClip);

  // Push state, the level's view, the canvas's pending batch, pop state.
  void Render(FRenderInterface* RI) override;
  FCameraSceneNode* GetCameraSceneNode() override { return this; }
  // Every matrix from the view point, rotation, field and the view zone's
  // clip distances.
  virtual void UpdateMatrices();

  FRotator ViewRotation;
  FLOAT FovAngle;
  FLOAT NearClip;
  FLOAT FarClip;
};

// The view of a player, drawn once per frame by the game engine, with the
// default clip planes.
class FPlayerSceneNode : public FCameraSceneNode {
public:
  FPlayerSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget, AActor* InViewActor, FVector InLocation,
                   FRotator InRotation, FLOAT InFovAngle);
  // One frame's view: the interaction master's hooks around it, the
  // letterbox, the active camera effect, the level view (which flips the
  // previous frame), the HUD's "ViewRender" and "PostRender" events and the
  // screen flash (PlayerSceneNode.cpp).
  void Render(FRenderInterface* RI) override;
};

// A view of one actor (the canvas's actor drawing).
class FActorSceneNode : public FCameraSceneNode {
public:
  FActorSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget, AActor* InShownActor, AActor* InViewActor,
                  FVector InLocation, FRotator InRotation, FLOAT InFovAngle, FLOAT InNearClip, FLOAT InFarClip);

  // Draws the shown actor with the static lights of its leaves and the
  // level's dynamic projectors that reach it.
  void Render(FRenderInterface* RI) override;
  FActorSceneNode* GetActorSceneNode() override { return this; }

  AActor* ShownActor;
};

// A sky zone drawn as if its origin sat at the viewer.
class FSkySceneNode : public FLevelSceneNode {
public:
  FSkySceneNode(FLevelSceneNode* InParent, INT SkyZone);
  FSkySceneNode* GetSkySceneNode() override { return this; }
};

// The far side of a warp zone.
class FWarpZoneSceneNode : public FLevelSceneNode {
public:
  FWarpZoneSceneNode(FLevelSceneNode* InParent, AWarpZoneInfo* WarpZone);
  FWarpZoneSceneNode* GetWarpZoneSceneNode() override { return this; }
};

// Nothing builds one; only its type test exists.
class FMirrorSceneNode : public FLevelSceneNode {
public:
  using FLevelSceneNode::FLevelSceneNode;
  FMirrorSceneNode* GetMirrorSceneNode() override { return this; }
};
