// The render-side types the actor holds: materials, the BSP model, the actor's
// render record and its projections. Stand-ins until the rendering subsystem
// lands: the calls the actor makes do nothing yet. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/RenderDevice.h"

class AActor;
class AZoneInfo;

class UMaterial : public UObject {
  DECLARE_CLASS(UMaterial, UObject, 0, "Engine")

public:
  virtual ~UMaterial() { ConditionalDestroy(); }
  // The surface kind of impacts on this material.
  BYTE GetSurfaceType() const { return 0; }
  // Width in texels (0 for materials without a size).
  virtual INT MaterialUSize() { return 0; }
};

// A material drawn from one bitmap.
class UBitmapMaterial : public UMaterial {
  DECLARE_CLASS(UBitmapMaterial, UMaterial, 0, "Engine")

public:
  INT USize;
  INT VSize;

  virtual ~UBitmapMaterial() { ConditionalDestroy(); }
  INT MaterialUSize() override { return USize; }
};

class UTexture : public UBitmapMaterial {
  DECLARE_CLASS(UTexture, UBitmapMaterial, 0, "Engine")

public:
  static constexpr DWORD bMasked = 0x80000000u;
  static constexpr DWORD bAlphaTexture = 0x40000000u;

  DWORD TextureFlags;

  virtual ~UTexture() { ConditionalDestroy(); }
};

// The last blending stage of a material: how it meets the frame buffer.
class UFinalBlend : public UMaterial {
  DECLARE_CLASS(UFinalBlend, UMaterial, 0, "Engine")

public:
  // The four final-blend switches of FinalBlendFlags, first bit first.
  static constexpr DWORD bSwitch1 = 0x80000000u;
  static constexpr DWORD bSwitch2 = 0x40000000u;
  static constexpr DWORD bSwitch3 = 0x20000000u;
  static constexpr DWORD bSwitch4 = 0x10000000u;

  UMaterial* Material;
  DWORD FinalBlendFlags;
  BYTE FrameBufferBlending;
  BYTE AlphaRef;

  virtual ~UFinalBlend() { ConditionalDestroy(); }
};

// A shader material; the built-in screen effect takes any texture.
class UZulShaderMaterial : public UMaterial {
  DECLARE_CLASS(UZulShaderMaterial, UMaterial, 0, "Engine")

public:
  UMaterial* Texture;

  virtual ~UZulShaderMaterial() { ConditionalDestroy(); }
  void SetTextureAll(UMaterial* NewTexture) { Texture = NewTexture; }
};

// The renderer's built-in materials, made on first request and kept.
struct FBuiltInShaders {
  static UZulShaderMaterial* GetScreenEffect_BasicMaterial();
  static UFinalBlend* GetFinalBlend();
};

// A view of the level: the camera's axes in world space.
class FLevelSceneNode {
public:
  virtual ~FLevelSceneNode() = default;
  FVector CameraX;  // the camera's right
  FVector CameraY;  // the camera's down
};

// The actor's render record: its bounds, the box its BSP leaves were found
// for, and its ambient colours.
class FDynamicActor {
public:
  explicit FDynamicActor(AActor* InActor);
  virtual ~FDynamicActor() = default;
  // Refreshes the bounding box from the actor.
  void Update();

  AActor* Actor;
  INT Revision;            // the actor's RenderRevision this record was made for
  FBox BoundingBox;
  FBox LeafBox;            // valid once leaves were found for it
  FColor AmbientColor;
  FVector ZoneAmbientColor;
};

// The render-side record of a light, owned by its actor.
class FDynamicLight {
public:
  explicit FDynamicLight(AActor* InActor) : Actor(InActor) {}
  virtual ~FDynamicLight() = default;
  AActor* Actor;
};

// Reference-counted projection data: its projector holds the first
// reference, every surface it is attached to one more. Stand-in until the
// renderer lands: whoever makes a record keeps its memory, and every
// projection lives.
struct FProjectorRenderInfo {
  INT ReferenceCount = 1;
  UMaterial* Material = nullptr;
  UMaterial* Texture = nullptr;

  virtual ~FProjectorRenderInfo() = default;
  FProjectorRenderInfo* AddReference() {
    ReferenceCount++;
    return this;
  }
  // Drops one reference; the record is released when none remain.
  void RemoveReference() {
    if (--ReferenceCount == 0)
      Release();
  }
  // Whether the projection still lives at Time (seconds of level time); a
  // projection that has expired drops one reference itself and answers 0.
  virtual UBOOL Render(DOUBLE Time) { return 1; }
  virtual void Release() {}
};

// A precomputed projection, owned by its actor.
struct FStaticProjectorInfo {
  FProjectorRenderInfo* RenderInfo = nullptr;
  UMaterial* BitmapMaterial = nullptr;
};
