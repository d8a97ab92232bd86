// Camera effects: full-screen treatments of the player's view that script
// sets up (blur, motion blur, desaturation, old film, bloom, an overlay, a
// capture into a render target, the situational-awareness view), the
// per-view manager that holds the current one, and the scene sub-action that
// drives one. The player's view calls the current effect before and after the
// level; the level render pass calls one that asks for it between its opaque
// passes. The image work is the registered post effects' (PostEffects.h).
// Engine code may include it.
#pragma once

#include "Core/Object/Object.h"
#include "Engine/Scene/SceneManager.h"

class FBuiltInRenderTarget;
class FRenderInterface;
class FRenderResource;
class UMaterial;
class UProxyBitmapMaterial;
class UViewport;

class UCameraEffect : public UObject {
  DECLARE_CLASS(UCameraEffect, UObject, 0, "Engine")

public:
  static constexpr DWORD bRenderLightBlooms = 0x80000000u;

  INT CameraEffectWord;  // declared by script, not read natively
  FLOAT Alpha;           // strength, written by the sub-action
  DWORD CameraEffectFlags;

  virtual ~UCameraEffect() { ConditionalDestroy(); }

  // Operations UCameraEffect adds, in slot order; the base does nothing.
  virtual void PreRender(UViewport* Viewport, FRenderInterface* RI) {}
  virtual void PostOpaqueRender(UViewport* Viewport, FRenderInterface* RI) {}
  virtual void PostRender(UViewport* Viewport, FRenderInterface* RI) {}
  virtual INT NeedsPostOpaqueRender() { return 0; }

protected:
  // Deletes an owned render resource and clears the pointer.
  static void DeleteResource(FRenderResource*& Resource);
};

class UCamMotionBlur : public UCameraEffect {
  DECLARE_CLASS(UCamMotionBlur, UCameraEffect, 0, "Engine")

public:
  FRenderResource* Resources[2];
  FColor BlurColor;
  FColor MotionBlurColors[2];  // declared by script, not read natively
  BYTE BlurAmount;

  virtual ~UCamMotionBlur() { ConditionalDestroy(); }
  void Destroy() override;
  void PreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void PostRender(UViewport* Viewport, FRenderInterface* RI) override;
};

// A coloured, textured layer over the view.
class UCamOverlay : public UCameraEffect {
  DECLARE_CLASS(UCamOverlay, UCameraEffect, 0, "Engine")

public:
  FColor OverlayColor;
  UMaterial* OverlayMaterial;

  virtual ~UCamOverlay() { ConditionalDestroy(); }
  // One tile of OverlayMaterial over the viewport, its colour's alpha scaled
  // by Alpha; nothing without a material.
  void PostRender(UViewport* Viewport, FRenderInterface* RI) override;
};

class UCameraOverlay : public UCamOverlay {
  DECLARE_CLASS(UCameraOverlay, UCamOverlay, 0, "Engine")

public:
  virtual ~UCameraOverlay() { ConditionalDestroy(); }
};

class UCamDesaturation : public UCameraEffect {
  DECLARE_CLASS(UCamDesaturation, UCameraEffect, 0, "Engine")

public:
  FRenderResource* Resource;
  FColor DesaturationColor;  // its alpha is the amount

  virtual ~UCamDesaturation() { ConditionalDestroy(); }
  void Destroy() override;
  void PreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void PostRender(UViewport* Viewport, FRenderInterface* RI) override;
};

class UCamOldMovie : public UCameraEffect {
  DECLARE_CLASS(UCamOldMovie, UCameraEffect, 0, "Engine")

public:
  FRenderResource* Resource;

  virtual ~UCamOldMovie() { ConditionalDestroy(); }
  void Destroy() override;
  void PreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void PostRender(UViewport* Viewport, FRenderInterface* RI) override;
};

class UCamHighDynamicRange : public UCameraEffect {
  DECLARE_CLASS(UCamHighDynamicRange, UCameraEffect, 0, "Engine")

public:
  FRenderResource* Resources[2];

  virtual ~UCamHighDynamicRange() { ConditionalDestroy(); }
  void Destroy() override;
  void PreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void PostRender(UViewport* Viewport, FRenderInterface* RI) override;
};

class UCamBlur : public UCameraEffect {
  DECLARE_CLASS(UCamBlur, UCameraEffect, 0, "Engine")

public:
  FRenderResource* Resources[2];

  virtual ~UCamBlur() { ConditionalDestroy(); }
  void Destroy() override;
  void PreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void PostRender(UViewport* Viewport, FRenderInterface* RI) override;
};

// Captures the view into the interface's back-buffer target, which script
// then draws through CaptureMaterial.
class UCamRenderTarget : public UCameraEffect {
  DECLARE_CLASS(UCamRenderTarget, UCameraEffect, 0, "Engine")

public:
  FBuiltInRenderTarget* Target;  // owned; made on first use

  virtual ~UCamRenderTarget() { ConditionalDestroy(); }
  void Destroy() override;
  void PreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void PostRender(UViewport* Viewport, FRenderInterface* RI) override;

  // The material the capture is drawn through. The temporary-objects root
  // clears it at each collection, so it is made again whenever it is null
  // (a once-made pointer would dangle after the first collection).
  static UProxyBitmapMaterial* CaptureMaterial;
};

class UCamSituationalAwareness : public UCameraEffect {
  DECLARE_CLASS(UCamSituationalAwareness, UCameraEffect, 0, "Engine")

public:
  FRenderResource* Resource;
  FColor AwarenessColor;  // its alpha is the desaturation amount
  UMaterial* HighlightMaterial;
  BYTE TintAlpha;

  virtual ~UCamSituationalAwareness() { ConditionalDestroy(); }
  void Destroy() override;
  void PreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void PostOpaqueRender(UViewport* Viewport, FRenderInterface* RI) override;
  void PostRender(UViewport* Viewport, FRenderInterface* RI) override;
  INT NeedsPostOpaqueRender() override { return 1; }
};

struct UCameraEffectManager_eventSetCustomCameraEffect_Parms {
  UCameraEffect* NewEffect;
};

// The camera effect of one player view; script holds the rest.
class UCameraEffectManager : public UObject {
  DECLARE_CLASS(UCameraEffectManager, UObject, 0, "Engine")

public:
  UCameraEffect* CurrentCameraEffect;

  virtual ~UCameraEffectManager() { ConditionalDestroy(); }
  void eventSetCustomCameraEffect(UCameraEffect* NewEffect);
  void eventRestoreDefaultEffect();
};

// A scene's camera effect: its Alpha runs from StartAlpha to EndAlpha over
// the sub-action's window, and the viewer's manager takes it (or restores its
// default when the effect fades out or, with bDisableAfterDuration, ends).
class USubActionCameraEffect : public UMatSubAction {
  DECLARE_CLASS(USubActionCameraEffect, UMatSubAction, 0, "Engine")

public:
  static constexpr DWORD bDisableAfterDuration = 0x80000000u;

  UCameraEffect* CameraEffect;
  FLOAT StartAlpha;
  FLOAT EndAlpha;
  DWORD CameraEffectFlags;

  virtual ~USubActionCameraEffect() { ConditionalDestroy(); }
  UBOOL Update(FLOAT Fraction, ASceneManager* Scene) override;
  FString GetStatString() override { return FString(); }
};

// The level info's camera-effect manager of the viewport's view (index 0 or
// 1 by the viewport's place), or null.
UCameraEffectManager* CameraEffectManagerOf(ALevelInfo* Info, INT ViewportIndex);
// The active manager's current effect, or null.
UCameraEffect* ActiveCameraEffect(ALevelInfo* Info);
