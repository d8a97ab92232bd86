// The frame's post effects as the camera effects call them: a pre-render call
// before the scene is drawn and a post-render call after it. The render device
// that can draw them registers its implementation while it is in use; with none
// registered every call does nothing.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/MathTypes.h"

class UViewport;
class FRenderInterface;

class FPostEffects {
public:
  virtual ~FPostEffects() = default;
  // Each pre-render call saves the render state that the matching post-render
  // call restores.
  virtual void BlurPreRender(UViewport*, FRenderInterface*) {}
  virtual void BlackAndWhitePreRender(UViewport*, FRenderInterface*) {}
  virtual void SepiaPreRender(UViewport*, FRenderInterface*) {}
  virtual void BloomPreRender(UViewport*, FRenderInterface*) {}
  virtual void MotionBlurPreRender(UViewport*, FRenderInterface*) {}
  virtual void SituationalAwarenessPreRender(UViewport*, FRenderInterface*) {}
  virtual void BlurPostRender(UViewport*, FRenderInterface*) {}
  // Amount 0 ... 255: how much of the effect is blended over the frame.
  virtual void BlackAndWhitePostRender(UViewport*, FRenderInterface*, BYTE /*Amount*/) {}
  virtual void SepiaPostRender(UViewport*, FRenderInterface*, BYTE /*Amount*/) {}
  virtual void BloomPostRender(UViewport*, FRenderInterface*) {}
  virtual void MotionBlurPostRender(UViewport*, FRenderInterface*, const FColor& /*Tint*/, const BYTE& /*Amount*/) {}
  // After the opaque scene: keeps a copy of the frame for the black-and-white
  // blend material; restores nothing.
  virtual void SituationalAwarenessPostOpaqueRender(UViewport*, FRenderInterface*) {}
};

// The registered post effects, or one that does nothing.
FPostEffects& GetPostEffects();
// Registers Effects (null: none) and returns the one registered before.
FPostEffects* RegisterPostEffects(FPostEffects* Effects);
