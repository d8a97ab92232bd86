/*
 * Loads the mip bytes of listed textures on request and keeps current and peak totals of textures
 * and bytes. A load first undoes stale bookkeeping, then purges other entries if a limit would be
 * passed, then reads the mips and adds to the totals; an unload reverses that. An entry's loaded
 * flag says whether it is counted, so flag and totals have to change together. Mirroring does not
 * touch the pool's state and rewrites one texture from another. The exec functions fetch script's
 * parameters and pass them on.
 */
#include "Engine/Render/TexturePool.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Render/RenderDevice.h"
#include "Platform/GX/GX.h"

IMPLEMENT_CLASS(UTexturePool)

BEGIN_SCRIPT_STRUCT(FTexturePoolItem_s, "TexturePoolItem_s")
  SCRIPT_PROPERTY(Texture, 0)
  SCRIPT_BOOL(ItemFlags, Loaded, FTexturePoolItem_s::bLoaded, 0)
  SCRIPT_BOOL(ItemFlags, Pinned, FTexturePoolItem_s::bPinned, 0)
  SCRIPT_PROPERTY(LastUsed, 0)
END_SCRIPT_STRUCT(FTexturePoolItem_s)
SCRIPT_STRUCT_HOME(FTexturePoolItem_s, UTexturePool)

BEGIN_SCRIPT_LAYOUT(UTexturePool)
  SCRIPT_PROPERTY(PoolTag, 0)
  SCRIPT_PROPERTY(Textures, 0)
  SCRIPT_PROPERTY(MaxTextures, 0)
  SCRIPT_PROPERTY(MaxBytes, 0)
  SCRIPT_PROPERTY(CurrentBytes, 0)
  SCRIPT_PROPERTY(PeakBytes, 0)
  SCRIPT_PROPERTY(CurrentTextures, 0)
  SCRIPT_PROPERTY(PeakTextures, 0)
  SCRIPT_PROPERTY(PoolTag2, 0)
  SCRIPT_BOOL(PoolFlags, FailWhenFull, UTexturePool::bFailWhenFull, 0)
END_SCRIPT_LAYOUT(UTexturePool)

struct UTexturePool_execLoadTexture_Parms {
  INT Index;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UTexturePool, LoadTexture, -1, 0)
  SCRIPT_PARM(Index, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UTexturePool, LoadTexture, -1)
struct UTexturePool_execUnloadTexture_Parms {
  INT Index;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UTexturePool, UnloadTexture, -1, 0)
  SCRIPT_PARM(Index, 0)
END_SCRIPT_NATIVE_FUNCTION(UTexturePool, UnloadTexture, -1)
struct UTexturePool_execMirrorTexture_Parms {
  // Dest comes before Src, the order in which execMirrorTexture reads them.
  UTexture* Dest;
  UTexture* Src;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UTexturePool, MirrorTexture, -1, 0)
  SCRIPT_PARM(Dest, 0)
  SCRIPT_PARM(Src, 0)
END_SCRIPT_NATIVE_FUNCTION(UTexturePool, MirrorTexture, -1)

FNativeEntry GEngineUTexturePoolNatives[] = {
    MAP_NATIVE(UTexturePool, execLoadTexture)
    MAP_NATIVE(UTexturePool, execUnloadTexture)
    MAP_NATIVE(UTexturePool, execMirrorTexture)
    {nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, UTexturePool)

INT UTexturePool::CanLoadTexture(UTexture* T) {
  // A null texture adds no bytes, so it fits whatever the limits are.
  if (!T)
    return 1;
  if (MaxTextures && CurrentTextures >= MaxTextures)
    return 0;
  if (!MaxBytes)
    return 1;
  // The sum is taken in 64 bits because two large INT sizes could wrap negative and pass. With
  // MaxBytes 1000 and CurrentBytes 700, a texture of 300 bytes fits and one of 301 does not.
  return (SQWORD)CurrentBytes + T->MaterialSizeBytes() <= MaxBytes;
}

// A loaded entry whose stamp is still 0 is passed over, so it cannot be chosen until script stamps
// it. Pinned entries are not excluded, and on a tie the lower index wins.
INT UTexturePool::FindOldestTexture() {
  INT Oldest = -1;
  for (INT i = 0; i < Textures.Num(); i++) {
    const FTexturePoolItem_s& Item = Textures(i);
    if ((Item.ItemFlags & FTexturePoolItem_s::bLoaded) && Item.LastUsed &&
        (Oldest < 0 || Item.LastUsed < Textures(Oldest).LastUsed))
      Oldest = i;
  }
  return Oldest;
}

void UTexturePool::UnloadTexture(INT Index) {
  if (Index < 0 || Index >= Textures.Num())
    return;
  FTexturePoolItem_s& Item = Textures(Index);
  // Totals drop only for an entry flagged as loaded, so a second unload leaves them as they are.
  // The size is asked again, not remembered, so the byte total balances only if the texture still
  // reports the size it had when loaded.
  if ((Item.ItemFlags & FTexturePoolItem_s::bLoaded) && Item.Texture) {
    for (INT i = 0; i < Item.Texture->Mips.Num(); i++)
      Item.Texture->Mips(i).DataArray.Unload();
    CurrentTextures--;
    CurrentBytes -= Item.Texture->MaterialSizeBytes();
  } else if (Item.ItemFlags & FTexturePoolItem_s::bLoaded) {
    // A loaded entry without a texture was counted with no bytes, so just the count is undone.
    CurrentTextures--;
  }
  Item.ItemFlags &= ~FTexturePoolItem_s::bLoaded;
  Item.LastUsed = 0;
}

void UTexturePool::PurgeTextures(UTexture* T) {
  // Null empties the pool, pinned entries included.
  if (!T) {
    for (INT i = 0; i < Textures.Num(); i++)
      if (Textures(i).ItemFlags & FTexturePoolItem_s::bLoaded)
        UnloadTexture(i);
    return;
  }
  // Every loaded entry that is not pinned goes at once, however little room T needs.
  for (INT i = 0; i < Textures.Num(); i++)
    if ((Textures(i).ItemFlags & (FTexturePoolItem_s::bLoaded | FTexturePoolItem_s::bPinned)) ==
        FTexturePoolItem_s::bLoaded)
      UnloadTexture(i);
  // Just pinned entries can still be loaded here, and they go oldest first until T fits. Each
  // unload clears a loaded flag, so the search ends with -1 once no stamped entry is left.
  while (!CanLoadTexture(T)) {
    const INT Oldest = FindOldestTexture();
    if (Oldest < 0)
      break;
    UnloadTexture(Oldest);
  }
}

UBOOL UTexturePool::LoadTexture(INT Index) {
  if (Index < 0 || Index >= Textures.Num())
    return 0;
  UTexture* T = Textures(Index).Texture;
  // Unloaded by someone else: only the bookkeeping is left to undo. Mip 0 is
  // looked at without being loaded (asking the texture for its bytes would
  // load mip 0 alone and leave the rest absent), so the entry is then loaded
  // whole below.
  if ((Textures(Index).ItemFlags & FTexturePoolItem_s::bLoaded) && T && T->Mips.Num() &&
      !T->Mips(0).DataArray.Num())
    UnloadTexture(Index);
  // Going on would count the entry twice.
  if (Textures(Index).ItemFlags & FTexturePoolItem_s::bLoaded)
    return 1;
  if ((MaxTextures || MaxBytes) && !CanLoadTexture(T)) {
    // Index is not flagged as loaded at this point, so the purge cannot pick it. The purged
    // entries stay unloaded even if the load is then refused.
    PurgeTextures(T);
    // Still too large: refused when the pool fails when full, else loaded
    // over the limit.
    if ((PoolFlags & bFailWhenFull) && !CanLoadTexture(T))
      return 0;
  }
  if (T)
    for (INT i = 0; i < T->Mips.Num(); i++)
      T->Mips(i).DataArray.Load();
  FTexturePoolItem_s& Item = Textures(Index);
  // LastUsed is left alone, so an entry with stamp 0 stays out of FindOldestTexture until script
  // writes one.
  Item.ItemFlags |= FTexturePoolItem_s::bLoaded;
  CurrentTextures++;
  CurrentBytes += T ? T->MaterialSizeBytes() : 0;
  PeakTextures = Max(PeakTextures, CurrentTextures);
  PeakBytes = Max(PeakBytes, CurrentBytes);
  return 1;
}

void UTexturePool::MirrorTexture(UTexture* Dest, UTexture* Src) {
  if (!Dest)
    return;
  if (Src) {
    // Dest's bytes may be in use by the frame being drawn.
    GXDrawDone();
    Dest->Format = Src->Format;
    Dest->UClampMode = Src->UClampMode;
    Dest->VClampMode = Src->VClampMode;
    Dest->BitmapByte1 = Src->BitmapByte1;
    Dest->BitmapByte2 = Src->BitmapByte2;
    Dest->BitmapByte3 = Src->BitmapByte3;
    Dest->UBits = Src->UBits;
    Dest->VBits = Src->VBits;
    Dest->USize = Src->USize;
    Dest->VSize = Src->VSize;
    Dest->UClamp = Src->UClamp;
    Dest->VClamp = Src->VClamp;
    Dest->BitmapFlags = (Dest->BitmapFlags & ~UBitmapMaterial::bBitmapFlag1) |
                        (Src->BitmapFlags & UBitmapMaterial::bBitmapFlag1);
    // Just these bits come from Src; Dest keeps its other texture flags.
    constexpr DWORD Copied = UTexture::bMasked | UTexture::bAlphaTexture | UTexture::bTextureFlag3;
    Dest->TextureFlags = (Dest->TextureFlags & ~Copied) | (Src->TextureFlags & Copied);
    Dest->Mips.Empty();
    for (INT i = 0; i < Src->Mips.Num(); i++) {
      FMipmap& From = Src->Mips(i);
      // Bytes not in memory are not read: such a mip is copied empty.
      const INT Bytes = From.DataArray.Num();
      // Placement new on the array appends a mip and constructs it in place.
      FMipmap* To = ::new (Dest->Mips) FMipmap(From.UBits, From.VBits, Bytes);
      if (Bytes)
        appMemcpy(To->DataArray.GetData(), From.DataArray.GetData(), (size_t)Bytes);
    }
    FStaticTexture* RI = Dest->RenderInterface;
    // The device's cached copy was made from the old mips. It is flushed and the id cleared, so
    // that the id no longer leads to the old texels.
    if (RI && RI->Device && RI->CacheId != FRenderResource::NotCached) {
      RI->Device->FlushResource(RI->CacheId, CH_Texture);
      RI->SetCacheID(FRenderResource::NotCached, nullptr);
    }
  } else {
    Dest->Mips.Empty();
    Dest->AddInitialMip();
  }
  // Set on both paths, since the mips were replaced either way.
  Dest->TextureFlags |= UTexture::bRenderDataChanged;
}

void UTexturePool::execLoadTexture(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Index);
  P_FINISH;
  *(DWORD*)Result = LoadTexture(Index) ? 1 : 0;
}

void UTexturePool::execUnloadTexture(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Index);
  P_FINISH;
  UnloadTexture(Index);
}

void UTexturePool::execMirrorTexture(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UTexture, Dest);
  P_GET_OBJECT(UTexture, Src);
  P_FINISH;
  MirrorTexture(Dest, Src);
}
