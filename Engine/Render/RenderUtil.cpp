/*
 * Tests shapes against a convex volume, clips polygons to it, and fills or resets the records of
 * the interface's own render targets. The volume's planes face outwards, so a positive PlaneDot
 * lies outside.
 */
#include "Engine/Render/RenderUtil.h"

// ---------------------------------------------------------------------------
// Convex volumes.

template <class TReach>
BYTE FConvexVolume::Check(const FVector& Centre, TReach Reach) const {
  // Without planes the answer stays CVC_Inside. With a reach of 5, a distance of -8 keeps it, -3
  // makes it partial and 7 returns outside. A partial result goes on looping, since a later plane
  // may still exclude the shape.
  BYTE Result = CVC_Inside;
  for (INT i = 0; i < NumPlanes && i < MaxPlanes; i++) {
    const FPlane& P = BoundingPlanes[i];
    const FLOAT Distance = P.PlaneDot(Centre);
    const FLOAT R = Reach(P);
    if (Distance > -R) {
      Result = CVC_Partial;
      if (Distance > R)
        return CVC_Outside;
    }
  }
  return Result;
}

BYTE FConvexVolume::SphereCheck(const FSphere& Sphere) const {
  return Check(FVector(Sphere.X, Sphere.Y, Sphere.Z), [&](const FPlane&) { return Sphere.W; });
}

BYTE FConvexVolume::BoxCheck(const FVector& Origin, const FVector& Extent) const {
  return Check(Origin, [&](const FPlane& P) {
    // The box's half-size along the normal: extent (1, 2, 3) and normal (0, 0.6, 0.8) give 1.2 +
    // 2.4 = 3.6.
    return Abs(Extent.X * P.X) + Abs(Extent.Y * P.Y) + Abs(Extent.Z * P.Z);
  });
}

FPoly FConvexVolume::ClipPolygon(FPoly Polygon) const {
  for (INT i = 0; i < NumPlanes && i < MaxPlanes; i++) {
    const FPlane& P = BoundingPlanes[i];
    // Normal * P.W is a point on the plane only while the normal has unit length.
    const FVector Normal(P.X, P.Y, P.Z);
    // Keeps what lies on the plane's inner side.
    if (!Polygon.Split(-Normal, Normal * P.W, 1)) {
      FPoly Empty;
      Empty.NumVertices = 0;
      return Empty;
    }
  }
  return Polygon;
}

// ---------------------------------------------------------------------------
// Solid colour textures.

void FSolidColorTexture::GetTextureData(INT MipIndex, void* Dest, INT DestStride, ETextureFormat DestFormat,
                                        INT Flags) {
  if (Dest)
    appMemcpy(Dest, &Color, sizeof(Color));
}

// ---------------------------------------------------------------------------
// Built-in render targets.

FBuiltInRenderTarget::~FBuiltInRenderTarget() {
  // The target belongs to the interface: nothing is flushed for it.
  CacheId = NotCached;
  Device = nullptr;
}

void FBuiltInRenderTarget::Forget() {
  CacheId = NotCached;
  Device = nullptr;
  Revision = 0;
  TargetType = BRT_None;
  Width = Height = NumMips = FirstMip = 0;
  Format = TEXF_P8;
}

void FBuiltInRenderTarget::SetBuiltInRenderTarget(FRenderInterface* RI, EBuiltInRenderTargetType Type) {
  // The call writes straight into the members, so a failure resets them all through Forget.
  if (RI && RI->GetBuiltInRenderTarget(this, Type, &Revision, &Format, &Width, &Height, &NumMips, &FirstMip))
    TargetType = Type;
  else
    Forget();
}
