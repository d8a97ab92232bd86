// Materials: how a surface is drawn. The abstract root, the rendered and
// bitmap bases, the proxy bitmap over a render-side texture, the
// texture-coordinate material, and the modifiers that wrap another material
// (the generic modifier, the colour modifier, the final blend). Textures,
// texture modifiers and shader materials derive from these in their own
// headers. Engine code and the renderers may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/RenderResource.h"
#include "Core/Object/Object.h"

class UViewport;

// Frame-buffer blending codes of a final blend.
enum EFrameBufferBlending : BYTE {
  FB_Overwrite = 0,
  FB_Modulate = 1,
  FB_AlphaBlend = 2,
  FB_AlphaModulate_MightNotFogCorrectly = 3,
  FB_Translucent = 4,
  FB_Darken = 5,
  FB_Brighten = 6,
  FB_Invisible = 7,
  FB_Unchanged = 8,
  FB_Custom = 9,
};

// The text naming a texture format ("?" for unknown codes).
const TCHAR* GetTextureFormatDesc(INT Format);

class UMaterial : public UObject {
  DECLARE_ABSTRACT_CLASS(UMaterial, UObject, CLASS_Abstract, "Engine")

public:
  static constexpr DWORD bUseFallback = 0x80000000u;
  static constexpr DWORD bValidated = 0x40000000u;

  UMaterial* FallbackMaterial;
  INT MaterialTag;
  DWORD MaterialFlags;
  INT MaterialSortKey;
  // The kind of surface impacts on this material meet (footsteps, decals).
  BYTE SurfaceType;

  virtual ~UMaterial() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override { UObject::Serialize(Ar); }

  virtual void PrepareForProjectorUse(UViewport* Viewport) {}
  // 1 when no material reached from this one leads back to one in History.
  virtual INT CheckCircularReferences(TArray<UMaterial*>& History);
  virtual INT MaterialUSize() { return 0; }
  virtual INT MaterialVSize() { return 0; }
  virtual INT RequiresSorting() { return 0; }
  // Bit n: the material reads vertex UV stream n.
  virtual BYTE RequiredUVStreams() { return 1; }
  virtual INT RequiresNormal() { return 0; }
  // The material to draw in place of this one.
  virtual UMaterial* CheckFallback();
  virtual INT HasFallback() { return FallbackMaterial != nullptr; }

  BYTE GetSurfaceType() const { return SurfaceType; }
  // Clears UseFallback and Validated on every material in memory (the render
  // device does so when it is flushed).
  static void ClearFallbacks();
  // What a surface or mesh section without a material of its own draws with:
  // the built-in static-mesh material (a shared, temporary object; see
  // BuiltInShaders.h).
  static UMaterial* DefaultMaterial();
};

class URenderedMaterial : public UMaterial {
  DECLARE_ABSTRACT_CLASS(URenderedMaterial, UMaterial, CLASS_Abstract, "Engine")

public:
  virtual ~URenderedMaterial() { ConditionalDestroy(); }
};

class UBitmapMaterial : public URenderedMaterial {
  DECLARE_ABSTRACT_CLASS(UBitmapMaterial, URenderedMaterial, CLASS_Abstract, "Engine")

public:
  // Bitmap flags: the first is copied by texture mirroring; KeepMipsResident
  // keeps mips in memory when the render device unloads a texture's mips.
  static constexpr DWORD bBitmapFlag1 = 0x80000000u;
  static constexpr DWORD bBitmapFlag2 = 0x40000000u;
  static constexpr DWORD bKeepMipsResident = 0x20000000u;

  BYTE Format;  // ETextureFormat
  BYTE UClampMode;
  BYTE VClampMode;
  BYTE BitmapByte1;
  BYTE BitmapByte2;
  BYTE BitmapByte3;
  BYTE UBits;
  BYTE VBits;
  INT USize;
  INT VSize;
  INT UClamp;
  INT VClamp;
  // First mip drawn when the renderer runs in its lower-detail mode.
  BYTE LowDetailStartingMip;
  DWORD BitmapFlags;

  virtual ~UBitmapMaterial() { ConditionalDestroy(); }
  INT MaterialUSize() override { return USize; }
  INT MaterialVSize() override { return VSize; }

  virtual FBaseTexture* GetRenderInterface() = 0;
  // The bitmap to draw at Time.
  virtual UBitmapMaterial* Get(DOUBLE Time, UViewport* Viewport) { return this; }
  virtual INT NumberOfMipMaps() const { return 0; }
  virtual INT MaterialSizeBytes() const { return 0; }
  virtual const TCHAR* GetFormatDesc() const { return GetTextureFormatDesc(Format); }
};

// A bitmap material over a render-side texture it does not own.
class UProxyBitmapMaterial : public UBitmapMaterial {
  DECLARE_CLASS(UProxyBitmapMaterial, UBitmapMaterial, 0, "Engine")

public:
  FBaseTexture* TextureInterface;

  virtual ~UProxyBitmapMaterial() { ConditionalDestroy(); }
  FBaseTexture* GetRenderInterface() override { return TextureInterface; }
  // Takes T and copies its format, clamp modes and sizes.
  void SetTextureInterface(FBaseTexture* T);
};

// A material that reports the size of another.
class UTexCoordMaterial : public URenderedMaterial {
  DECLARE_CLASS(UTexCoordMaterial, URenderedMaterial, 0, "Engine")

public:
  UMaterial* Texture;
  INT CoordinateGeneration;

  virtual ~UTexCoordMaterial() { ConditionalDestroy(); }
  INT MaterialUSize() override { return Texture ? Texture->MaterialUSize() : 0; }
  INT MaterialVSize() override { return Texture ? Texture->MaterialVSize() : 0; }
};

// A material wrapping another (which may be null) and changing how it is drawn.
class UModifier : public UMaterial {
  DECLARE_CLASS(UModifier, UMaterial, 0, "Engine")

public:
  UMaterial* Material;

  virtual ~UModifier() { ConditionalDestroy(); }
  INT CheckCircularReferences(TArray<UMaterial*>& History) override;
  INT MaterialUSize() override { return Material ? Material->MaterialUSize() : 0; }
  INT MaterialVSize() override { return Material ? Material->MaterialVSize() : 0; }
  INT RequiresSorting() override { return Material ? Material->RequiresSorting() : 0; }
  BYTE RequiredUVStreams() override { return Material ? Material->RequiredUVStreams() : 1; }
  // Marks the outermost package modified (editing tools).
  void PostEditChange() override;

protected:
  void MarkPackageModified();
};

class UColorModifier : public UModifier {
  DECLARE_CLASS(UColorModifier, UModifier, 0, "Engine")

public:
  static constexpr DWORD bRenderTwoSided = 0x80000000u;
  static constexpr DWORD bAlphaBlend = 0x40000000u;

  FColor Color;
  DWORD ColorFlags;

  virtual ~UColorModifier() { ConditionalDestroy(); }
};

// The last stage of a material: how it meets the frame buffer and depth.
class UFinalBlend : public UModifier {
  DECLARE_CLASS(UFinalBlend, UModifier, 0, "Engine")

public:
  static constexpr DWORD bZWrite = 0x80000000u;
  static constexpr DWORD bZTest = 0x40000000u;
  static constexpr DWORD bAlphaTest = 0x20000000u;
  static constexpr DWORD bTwoSided = 0x10000000u;
  static constexpr DWORD bFinalBlendFlag5 = 0x08000000u;

  DWORD FinalBlendFlags;
  INT FinalBlendTag;
  BYTE AlphaRef;
  BYTE FrameBufferBlending;  // EFrameBufferBlending
  BYTE BlendEquation;        // EZulBlendEquation
  BYTE SrcBlend;             // EZulBlendFunction
  BYTE DstBlend;

  virtual ~UFinalBlend() { ConditionalDestroy(); }
  // Sorted exactly for the blending codes that draw through the frame buffer.
  INT RequiresSorting() override;
  void PostEditChange() override;
};
