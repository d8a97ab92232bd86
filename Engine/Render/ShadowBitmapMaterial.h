// Dynamic shadows: a bitmap material whose image is its shadow actor drawn
// alone, from far along the light direction, into a small built-in render
// target cleared to mid grey. A projector projects that image; it asks the
// material to render itself (PrepareForProjectorUse) each time it draws.
// Engine code and the renderers may include it.
#pragma once

#include "Engine/Render/Material.h"
#include "Engine/Render/SceneNode.h"

class FBuiltInRenderTarget;

class UShadowBitmapMaterial : public UBitmapMaterial {
  DECLARE_CLASS(UShadowBitmapMaterial, UBitmapMaterial, 0, "Engine")

public:
  static constexpr DWORD bShadowFlag1 = 0x80000000u;  // not read natively
  // Either turns the shadow off.
  static constexpr DWORD bShadowOff = 0x40000000u;
  static constexpr DWORD bShadowDisabled = 0x20000000u;

  FBuiltInRenderTarget* RenderTarget;  // made by the first render; owned
  INT ShadowState;                     // cleared when the material goes
  AActor* ShadowActor;
  FVector LightDirection;  // unit vector from the actor towards the light
  FLOAT LightDistance;     // how far along it the shadow camera stands
  FLOAT LightFOV;          // the shadow camera's field of view, degrees
  DWORD ShadowFlags;
  UMaterial* ShadowFallback;  // drawn while there is no image

  virtual ~UShadowBitmapMaterial() { ConditionalDestroy(); }
  // Deletes the render target, then the object's destroy.
  void Destroy() override;
  // Renders the shadow image through Viewport's render interface, restoring
  // every view setting it changes.
  void PrepareForProjectorUse(UViewport* Viewport) override;
  FBaseTexture* GetRenderInterface() override;
  // The fallback (as a bitmap) while off or before the first render; else this.
  UBitmapMaterial* Get(DOUBLE Time, UViewport* Viewport) override;

  UBOOL IsOff() const { return (ShadowFlags & (bShadowOff | bShadowDisabled)) != 0; }
};

// The scene node of a shadow render: the one actor, without attachments,
// with level of detail chosen by the player's view.
class FShadowSceneNode : public FActorSceneNode {
public:
  FShadowSceneNode(UViewport* InViewport, FRenderTarget* InRenderTarget, AActor* InShownActor, AActor* InViewActor,
                   FVector InLocation, FRotator InRotation, FLOAT InFovAngle);

  FSceneNode* GetLodSceneNode() override;
  UBOOL FilterAttachment(AActor* Actor) override { return 0; }
};
