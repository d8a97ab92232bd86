// The texture pool: script lists large textures (menu and loading pictures),
// asks for one by index, and the pool loads its mip bytes, counting textures
// and bytes against optional limits and unloading the least recently used
// entries to make room. Script writes the use stamps. Engine code may include
// it; the natives are bound by name.
#pragma once

#include "Core/Script/Frame.h"
#include "Engine/Render/Texture.h"

struct FTexturePoolItem_s {
  static constexpr DWORD bLoaded = 0x80000000u;
  static constexpr DWORD bPinned = 0x40000000u;

  UTexture* Texture;  // a pointer at the host's size
  DWORD ItemFlags;
  INT LastUsed;  // script's use stamp; 0 none, the smallest the oldest
};

class UTexturePool : public UObject {
  DECLARE_CLASS(UTexturePool, UObject, 0, "Engine")

public:
  static constexpr DWORD bFailWhenFull = 0x80000000u;

  INT PoolTag;
  TArrayNoInit<FTexturePoolItem_s> Textures;
  INT MaxTextures;  // 0: no limit
  INT MaxBytes;     // 0: no limit
  INT CurrentBytes;
  INT PeakBytes;
  INT CurrentTextures;
  INT PeakTextures;
  INT PoolTag2;
  DWORD PoolFlags;

  virtual ~UTexturePool() { ConditionalDestroy(); }

  // Loads entry Index's mips (making room first when limits are set); false
  // for an index outside the list, or when full and FailWhenFull is set.
  UBOOL LoadTexture(INT Index);
  // Unloads entry Index's mips when loaded; its use stamp becomes 0.
  void UnloadTexture(INT Index);
  // The loaded entry with the smallest non-zero stamp, or -1.
  INT FindOldestTexture();
  // Whether T fits within the limits now.
  INT CanLoadTexture(UTexture* T);
  // Makes room for T (every unpinned entry, then the oldest), or unloads all.
  void PurgeTextures(UTexture* T);
  // Copies Src's sizes, flags and mips into Dest (zero texels without Src),
  // once the graphics processor has finished drawing.
  static void MirrorTexture(UTexture* Dest, UTexture* Src);

  DECLARE_FUNCTION(execLoadTexture);
  DECLARE_FUNCTION(execUnloadTexture);
  DECLARE_FUNCTION(execMirrorTexture);
};
