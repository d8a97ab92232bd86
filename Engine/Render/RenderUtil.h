// Small building blocks of the scene renderer: convex volumes for culling and
// clipping, a one-texel solid colour texture, and a handle on one of the
// render interface's own render targets. Engine code and the renderers may
// include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/RenderDevice.h"

// What a shape is to a convex volume: wholly inside, wholly outside, or both.
enum EConvexVolumeCheck : BYTE { CVC_Inside = 1, CVC_Outside = 2, CVC_Partial = 3 };

// Up to 32 planes; a plane's positive side is outside the volume.
class FConvexVolume {
public:
  static constexpr INT MaxPlanes = 32;

  INT NumPlanes = 0;
  FPlane BoundingPlanes[MaxPlanes];

  FConvexVolume() = default;

  // CVC_Inside, CVC_Outside or CVC_Partial; a sphere within its radius
  // outside a plane is partly inside, one beyond it outside.
  BYTE SphereCheck(const FSphere& Sphere) const;
  BYTE BoxCheck(const FVector& Origin, const FVector& Extent) const;
  // The part of Polygon inside the volume (no vertices when none is).
  FPoly ClipPolygon(FPoly Polygon) const;

private:
  // The check for a shape at Centre reaching Reach(plane) along each normal.
  template <class TReach>
  BYTE Check(const FVector& Centre, TReach Reach) const;
};

// A 1 x 1 RGBA8 texture of one colour, one mip, wrapping in U and V.
class FSolidColorTexture : public FTexture {
public:
  explicit FSolidColorTexture(FColor InColor) : Color(InColor) {}

  INT GetWidth() override { return 1; }
  INT GetHeight() override { return 1; }
  INT GetFirstMip() override { return 0; }
  INT GetNumMips() override { return 1; }
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
  INT GetUClamp() override { return 0; }
  INT GetVClamp() override { return 0; }
  void* GetRawTextureData(INT MipIndex) override { return &Color; }
  // Writes the colour, whatever the format asked for.
  void GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat DestFormat, INT Flags) override;
  void UnloadAllMips() override {}
  void UnloadRawTextureData(INT MipIndex) override {}
  UTexture* GetUTexture() override { return nullptr; }

  FColor Color;
};

// One of the render interface's own targets (the back buffer, the bloom or
// the shadow target), described by what the interface reports.
class FBuiltInRenderTarget : public FRenderTarget {
public:
  FBuiltInRenderTarget() = default;
  // The interface's target is never flushed from the device through this
  // handle: the cache id is forgotten first.
  ~FBuiltInRenderTarget() override;

  // Binds the handle to the interface's target of Type. Without an
  // interface, or when it refuses, the handle forgets its cache id and every
  // field becomes 0.
  void SetBuiltInRenderTarget(FRenderInterface* RI, EBuiltInRenderTargetType Type);

  INT GetWidth() override { return Width; }
  INT GetHeight() override { return Height; }
  INT GetFirstMip() override { return FirstMip; }
  INT GetNumMips() override { return NumMips; }
  ETextureFormat GetFormat() override { return Format; }
  EBuiltInRenderTargetType GetBuiltInType() const { return TargetType; }

  EBuiltInRenderTargetType TargetType = BRT_None;
  INT Width = 0;
  INT Height = 0;
  INT NumMips = 0;
  INT FirstMip = 0;
  ETextureFormat Format = TEXF_P8;

private:
  void Forget();
};
