// Scene nodes: a view of the level to draw. Stand-ins until the scene
// renderer lands: a player's scene node keeps its camera, flips the frame and
// draws nothing.
// Engine code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"

class AActor;
class FRenderInterface;
class UViewport;
struct FViewportRenderTarget;

class FSceneNode {
public:
  FSceneNode(UViewport* InViewport, FViewportRenderTarget* InRenderTarget)
      : Viewport(InViewport), RenderTarget(InRenderTarget) {}
  virtual ~FSceneNode() = default;
  // Draws the node's view through the render interface.
  virtual void Render(FRenderInterface* RI) {}

  UViewport* Viewport;
  FViewportRenderTarget* RenderTarget;
};

// A view from a camera: location, rotation and field of view.
class FCameraSceneNode : public FSceneNode {
public:
  FCameraSceneNode(UViewport* InViewport, FViewportRenderTarget* InRenderTarget, AActor* InViewActor,
                   FVector InLocation, FRotator InRotation, FLOAT InFOV)
      : FSceneNode(InViewport, InRenderTarget),
        ViewActor(InViewActor),
        ViewOrigin(InLocation),
        ViewRotation(InRotation),
        FieldOfView(InFOV) {}

  AActor* ViewActor;
  FVector ViewOrigin;
  FRotator ViewRotation;
  FLOAT FieldOfView;
};

// The view of a player: the camera node the game engine's Draw renders.
class FPlayerSceneNode : public FCameraSceneNode {
public:
  using FCameraSceneNode::FCameraSceneNode;
  // Only the camera node it derives from is destroyed.
  ~FPlayerSceneNode() override = default;
  // The outermost render of a frame: flips the frame (FlipFrame), as the level
  // render pass will once it draws the level.
  void Render(FRenderInterface* RI) override;
};
