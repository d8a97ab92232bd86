// Cubemaps: six face textures drawn as one environment texture. The object
// takes its format and size from face 0; its render-side interface answers
// from face 0's and hands out each face's. Engine code and the renderers may
// include it.
#pragma once

#include "Engine/Render/Texture.h"

class UCubemap;

class FStaticCubemap : public FCubemap {
public:
  explicit FStaticCubemap(UCubemap* InCubemap) : Cubemap(InCubemap) {}

  // Raised once for the cubemap and once per face whose texels changed.
  INT GetRevision() override;
  INT GetWidth() override;
  INT GetHeight() override;
  INT GetFirstMip() override;
  INT GetNumMips() override;
  ETextureFormat GetFormat() override;
  INT GetUClamp() override;
  INT GetVClamp() override;
  // The render interface of face Face, null when it is missing.
  FTexture* GetFace(INT Face) override;
  UCubemap* GetUCubemap() override { return Cubemap; }

  UCubemap* Cubemap;

private:
  // Face 0's interface, or null.
  FStaticTexture* Reference();
};

class UCubemap : public UTexture {
  DECLARE_CLASS(UCubemap, UTexture, 0x40, "Engine")

public:
  UTexture* Faces[6];
  FStaticCubemap* CubemapInterface;

  UCubemap();
  virtual ~UCubemap() { ConditionalDestroy(); }

  void PostLoad() override;
  void Destroy() override;
  void PostEditChange() override;
  FBaseTexture* GetRenderInterface() override { return CubemapInterface; }
  void RemoveMips() override;
  // Format, bits, sizes and clamps from face 0 (all 0 without it).
  void UpdateFormatAndSize();
};
