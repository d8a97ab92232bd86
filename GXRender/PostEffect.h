// The post effects on GX: each post-render call copies the embedded frame buffer
// into one RGB565 texture of the viewport's size (kept in the device's texture
// cache) and draws full-screen quads that filter it through a TEV set-up and
// blend the result over the frame. One object for the whole run, used on the
// thread that owns GX; the GX device registers it as the frame's post effects
// while it draws.
#pragma once

#include "Engine/Render/PostEffects.h"
#include "GXRender/TevStageRows.h"
#include "Platform/GX/GXTypes.h"

#include <initializer_list>

class FBuiltInRenderTarget;
class FGXTexture;
class UGXRenderDevice;

class OrbPostEffect : public FPostEffects {
public:
  OrbPostEffect();
  // Frees the texel memory and the render target.
  ~OrbPostEffect() override;
  OrbPostEffect(const OrbPostEffect&) = delete;
  OrbPostEffect& operator=(const OrbPostEffect&) = delete;

  static OrbPostEffect& GetOrbPostEffectSingleton();

  // Makes the render target (the texture's cache key) when there is none.
  void InitRenderTarget();
  // The post-effect texture, made at the viewport's current size on first use
  // and cached in the device's texture cache; null without a device.
  FGXTexture* GetCachedGXTexture(UGXRenderDevice* Device);
  // Loads the texture into Map; 0 when there is none (no GX render interface).
  INT LoadCachedGXTexture(FRenderInterface* RI, GXTexMapID Map);

  void BlurPreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void BlackAndWhitePreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void SepiaPreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void BloomPreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void MotionBlurPreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void SituationalAwarenessPreRender(UViewport* Viewport, FRenderInterface* RI) override;
  void BlurPostRender(UViewport* Viewport, FRenderInterface* RI) override;
  void BlackAndWhitePostRender(UViewport* Viewport, FRenderInterface* RI, BYTE Amount) override;
  void SepiaPostRender(UViewport* Viewport, FRenderInterface* RI, BYTE Amount) override;
  void BloomPostRender(UViewport* Viewport, FRenderInterface* RI) override;
  void MotionBlurPostRender(UViewport* Viewport, FRenderInterface* RI, const FColor& Tint,
                            const BYTE& Amount) override;
  void SituationalAwarenessPostOpaqueRender(UViewport* Viewport, FRenderInterface* RI) override;

  void* TextureMemory;
  FBuiltInRenderTarget* RenderTarget;

private:
  // Copies the frame into the texture (halved with a box filter when bHalf) and
  // loads it into map 0.
  void CopyFrame(FGXTexture* Texture, bool bHalf);
  // Points the texture object at the texel memory at Width x Height.
  void InitTexObj(FGXTexture* Texture, INT Width, INT Height);
  // Copies the frame and blends Stages over it: stages 0 to 2 read red, green and
  // blue of the copy; then restores the render state.
  void MixChannels(FRenderInterface* RI, uint8_t Coords, std::initializer_list<GXTevRows::FRow> Stages);
  // The texture of RI's device, or null.
  FGXTexture* TextureFor(FRenderInterface* RI);
};
