// The glyph cache: the cell tree, caching a glyph, and copying its tiles.
#include "Engine/Canvas/FontCache.h"

#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/TextureLockInfo.h"
#include "Engine/Render/Texture.h"
#include "Platform/Host/ByteOrder.h"

FFontCache GFontCache;
FontCachedNode* FFontCache::gHead = nullptr;

namespace {

FontCachedNode* NewCachedNode(INT X, INT Y, INT W, INT H) {
  FontCachedNode* Node = (FontCachedNode*)GMalloc->Malloc(sizeof(FontCachedNode), "FontCachedNode");
  FFontCache::InitializeCacheNode(Node);
  Node->X = X;
  Node->Y = Y;
  Node->CellWidth = W;
  Node->CellHeight = H;
  return Node;
}

void EvictOwner(FontCachedNode* Node) {
  if (Node->Owner) {
    Node->Owner->CacheNode = nullptr;
    Node->Owner = nullptr;
  }
}

// Whether a glyph of Font draws from Texture: a page, or the font's own
// reference to the cache texture. Such a texture is no glyph's own: copying it
// into the cache would release texels that a glyph still to be drawn reads.
bool DrawnFrom(const UFont* Font, const UTexture* Texture) {
  for (INT i = 0; i < Font->Characters.Num(); i++) {
    const BYTE Index = Font->Characters(i).TextureIndex;
    if (Index < Font->Textures.Num() && Font->Textures(Index) == Texture)
      return true;
  }
  return false;
}

// Whether a render device holds a copy of Texture: its GX object draws
// straight from the texture's loaded mips, so they must stay where they are.
bool HeldByDevice(UTexture* Texture) {
  FBaseTexture* Resource = Texture->GetRenderInterface();
  return Resource && Resource->GetCacheID() != FRenderResource::NotCached;
}

// A GX-native mip 0: the header's 32-bit GX format at 0x18 and image offset at
// 0x1C (big-endian), the image in 4 x 4 tiles.
struct FTiledImage {
  BYTE* Data = nullptr;
  INT Size = 0;
  DWORD GXFormat = 0;
  DWORD ImageOffset = 0;
  INT Width = 0;
  INT Height = 0;
};

bool ReadTiledImage(UTexture* Texture, FTiledImage& Out) {
  if (!Texture || Texture->Mips.Num() < 1)
    return false;
  FMipmap& Mip = Texture->Mips(0);
  Mip.DataArray.Load();
  Out.Data = Mip.DataArray.GetData();
  Out.Size = Mip.DataArray.Num();
  Out.Width = Mip.USize;
  Out.Height = Mip.VSize;
  if (!Out.Data || Out.Size < 0x20)
    return false;
  Out.GXFormat = HostReadBE32(Out.Data + 0x18);
  Out.ImageOffset = HostReadBE32(Out.Data + 0x1C);
  return Out.ImageOffset <= (DWORD)Out.Size;
}

// Bytes of the image from its offset to the end of tile row Rows (exclusive).
SQWORD TileRowsBytes(INT Width, INT Rows, INT BytesPerTexel) {
  return (SQWORD)Width * BytesPerTexel * 4 * Rows;
}

}  // namespace

void FFontCache::Initialize(UTexture* Texture) {
  bInitialized = 1;
  CacheTexture = Texture;
  gHead = Texture ? NewCachedNode(0, 0, Texture->USize, Texture->VSize) : nullptr;
}

void FFontCache::Shutdown() {
  UnlockAllCharacters(true);
  FreeAllCachedNodes(gHead);
  bInitialized = 0;
  gHead = nullptr;
  CacheTexture = nullptr;
}

INT FFontCache::CacheCharacter(FRenderInterface* RI, FFontCharacter* Char, INT* OutU, INT* OutV) {
  if (!bInitialized)
    Initialize(LoadObject<UTexture>(nullptr, "t_zulfonts.cache", nullptr, 0));
  if (!Char->bUsesCache) {
    *OutU = Char->GlyphU;
    *OutV = Char->GlyphV;
    return 1;
  }
  *OutU = 0;
  *OutV = 0;
  FontCachedNode* Node = Char->CacheNode;
  if (Node) {
    Node->bInUse = 1;
  } else {
    UFont* Font = Char->Font;
    UTexture* Source = Font && Char->SourceTextureIndex < Font->Textures.Num()
                           ? Font->Textures(Char->SourceTextureIndex)
                           : nullptr;
    if (!Source || DrawnFrom(Font, Source))
      return 0;
    const INT W = Source->USize, H = Source->VSize;
    Node = AllocateCachedNode(gHead, W, H, true);
    if (!Node)
      Node = AllocateCachedNode(gHead, W, H, false);
    if (!Node) {
      CoalesceFreeNodes(gHead);
      Node = AllocateCachedNode(gHead, W, H, false);
    }
    if (!Node)
      return 0;
    EvictOwner(Node);
    if (!WriteGlyph(RI, Source, Node->X, Node->Y))
      return 0;  // the cell stays empty and free
    Node->Owner = Char;
    Char->CacheNode = Node;
    Node->bInUse = 1;
  }
  *OutU = Char->GlyphU = Node->X;
  *OutV = Char->GlyphV = Node->Y;
  return 1;
}

void FFontCache::UnlockAllCharacters(bool bCoalesce) {
  if (!bInitialized)
    return;
  UnlockAllNodes(gHead);
  if (bCoalesce)
    CoalesceFreeNodes(gHead);
}

void FFontCache::EvictCharacter(FFontCharacter* Char) {
  if (Char && Char->CacheNode) {
    Char->CacheNode->Owner = nullptr;
    Char->CacheNode = nullptr;
  }
}

INT FFontCache::WriteGlyph(FRenderInterface* RI, UTexture* Glyph, INT X, INT Y) {
  if (!CacheTexture || !Glyph || Glyph == CacheTexture || (Glyph->BitmapFlags & UBitmapMaterial::bKeepMipsResident))
    return 0;
  FTextureLockInfo Lock;
  FBaseTexture* Base = CacheTexture->GetRenderInterface();
  Lock.Texture = Base ? Base->GetTextureInterface() : nullptr;
  RI->LockTextureDirect(&Lock);

  FTiledImage Cache, Source;
  INT Copied = 0;
  // The copy is checked whole before it runs: the same GX format, whole tiles,
  // and both rectangles inside their images' bytes.
  if (ReadTiledImage(CacheTexture, Cache) && ReadTiledImage(Glyph, Source) && Cache.GXFormat == Source.GXFormat) {
    const INT B = Cache.GXFormat == 5 ? 2 : 4;
    const INT W = Source.Width, H = Source.Height;
    const bool bTiles = X >= 0 && Y >= 0 && W > 0 && H > 0 && X % 4 == 0 && Y % 4 == 0 && W % 4 == 0 &&
                        H % 4 == 0 && Cache.Width % 4 == 0;
    const bool bInside = bTiles && X + W <= Cache.Width && Y + H <= Cache.Height &&
                         TileRowsBytes(Cache.Width, (Y + H) / 4, B) <= Cache.Size - (SQWORD)Cache.ImageOffset &&
                         TileRowsBytes(W, H / 4, B) <= Source.Size - (SQWORD)Source.ImageOffset;
    if (bInside) {
      CopyRGBA8MipmapRectangle(0, 0, W, W, H, Source.Data + Source.ImageOffset, B, X, Y, Cache.Width, Cache.Height,
                               Cache.Data + Cache.ImageOffset, B);
      Copied = 1;
    }
  }
  // Once copied, the glyph's own pixels are released, unless another user
  // still reads them where they lie: a device copy of the texture (a page
  // another font draws, a material's texture) points straight at them. Pixels
  // nothing holds are read again from the package when next wanted.
  if (Copied && Glyph->Mips.Num() > 0 && !HeldByDevice(Glyph))
    Glyph->Mips(0).DataArray.Unload();
  RI->UnlockTextureDirect(&Lock);
  return Copied;
}

void FFontCache::CopyRGBA8MipmapRectangle(INT SrcX, INT SrcY, INT Width, INT SrcWidth, INT Height, const BYTE* Src,
                                          INT SrcBytesPerTexel, INT DstX, INT DstY, INT DstWidth, INT DstHeight,
                                          BYTE* Dst, INT DstBytesPerTexel) {
  const BYTE* From = Src + (SQWORD)(SrcX + (SrcY / 4) * SrcWidth) * SrcBytesPerTexel * 4;
  BYTE* To = Dst + (SQWORD)(DstX + (DstY / 4) * DstWidth) * DstBytesPerTexel * 4;
  const INT RowBytes = Width * SrcBytesPerTexel * 4;
  for (INT Row = 0; Row < Height / 4; Row++) {
    appMemcpy(To, From, (size_t)RowBytes);
    From += RowBytes;
    To += (SQWORD)DstWidth * DstBytesPerTexel * 4;
  }
}

void FFontCache::InitializeCacheNode(FontCachedNode* Node) {
  Node->X = Node->Y = Node->CellWidth = Node->CellHeight = 0;
  Node->Child0 = Node->Child1 = nullptr;
  Node->bInUse = 0;
  Node->Owner = nullptr;
}

void FFontCache::SplitNode(FontCachedNode* Node, CACHED_NODE_AXIS Axis, INT Size) {
  const INT X = Node->X, Y = Node->Y, W = Node->CellWidth, H = Node->CellHeight;
  EvictOwner(Node);
  if (Axis == CNA_X) {
    Node->Child0 = NewCachedNode(X, Y, Size, H);
    Node->Child1 = NewCachedNode(X + Size, Y, W - Size, H);
  } else {
    Node->Child0 = NewCachedNode(X, Y, W, Size);
    Node->Child1 = NewCachedNode(X, Y + Size, W, H - Size);
  }
}

void FFontCache::UnlockAllNodes(FontCachedNode* Node) {
  if (!Node)
    return;
  UnlockAllNodes(Node->Child0);
  UnlockAllNodes(Node->Child1);
  Node->bInUse = 0;
}

FontCachedNode* FFontCache::AllocateCachedNode(FontCachedNode* Node, INT W, INT H, bool bOnlyEmpty) {
  if (!Node || Node->bInUse || (bOnlyEmpty && Node->Owner) || Node->CellWidth < W || Node->CellHeight < H)
    return nullptr;
  if (FontCachedNode* Found = AllocateCachedNode(Node->Child0, W, H, bOnlyEmpty))
    return Found;
  if (FontCachedNode* Found = AllocateCachedNode(Node->Child1, W, H, bOnlyEmpty))
    return Found;
  if (Node->Child0 || Node->Child1)
    return nullptr;
  if (Node->CellWidth > W) {
    SplitNode(Node, CNA_X, W);
    return AllocateCachedNode(Node, W, H, bOnlyEmpty);
  }
  if (Node->CellHeight > H) {
    SplitNode(Node, CNA_Y, H);
    return AllocateCachedNode(Node, W, H, bOnlyEmpty);
  }
  return Node;
}

INT FFontCache::CoalesceFreeNodes(FontCachedNode* Node) {
  if (!Node)
    return 1;
  if (Node->bInUse)
    return 0;
  const INT bFree = CoalesceFreeNodes(Node->Child0) && CoalesceFreeNodes(Node->Child1);
  if (bFree && Node->Child0 && Node->Child1) {
    FontCachedNode* A = Node->Child0;
    FontCachedNode* B = Node->Child1;
    const INT Right = Max(A->X + A->CellWidth, B->X + B->CellWidth);
    const INT Bottom = Max(A->Y + A->CellHeight, B->Y + B->CellHeight);
    Node->X = Min(A->X, B->X);
    Node->Y = Min(A->Y, B->Y);
    Node->CellWidth = Right - Node->X;
    Node->CellHeight = Bottom - Node->Y;
    FreeAllCachedNodes(A);
    FreeAllCachedNodes(B);
    Node->Child0 = Node->Child1 = nullptr;
  }
  return bFree;
}

void FreeAllCachedNodes(FontCachedNode* Node) {
  if (!Node)
    return;
  FreeAllCachedNodes(Node->Child0);
  FreeAllCachedNodes(Node->Child1);
  EvictOwner(Node);
  GMalloc->Free(Node);
}
