// The glyph cache: glyphs that live each in a small texture of their own are
// copied on demand into one shared cache texture ("t_zulfonts.cache") and drawn
// from there. Cells of the cache texture form a tree: a leaf is split to fit a
// glyph exactly (width first) and free subtrees merge again. Cells whose glyphs
// the canvas batcher has still to draw are marked in use and never evicted;
// the batcher's flush releases them. Main thread only. Engine code may include
// it; text drawing asks it for glyph positions, the batcher unlocks it, and the
// engine, the client and the render device shut it down.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FRenderInterface;
class UTexture;
struct FFontCharacter;

enum CACHED_NODE_AXIS : INT {
  CNA_X = 0,  // cut across X: the children sit side by side
  CNA_Y = 1,  // cut across Y: one above the other
};

// One cell of the cache texture. A cell has both children or none; only
// leaves own glyphs; a glyph's CacheNode and its cell's Owner point at each
// other or both are null.
struct FontCachedNode {
  INT X;
  INT Y;
  INT CellWidth;
  INT CellHeight;
  FontCachedNode* Child0;
  FontCachedNode* Child1;
  BYTE bInUse;              // referenced by primitives not yet drawn
  FFontCharacter* Owner;
};

class FFontCache {
public:
  BYTE bInitialized = 0;
  UTexture* CacheTexture = nullptr;
  // The root cell, covering the whole cache texture; null before the first
  // initialisation and after every shutdown.
  static FontCachedNode* gHead;

  FFontCache() = default;
  // The tree is freed by Shutdown, not here.
  ~FFontCache() = default;

  // Takes Texture as the cache texture with one empty cell over all of it
  // (no cell without a texture).
  void Initialize(UTexture* Texture);
  // Evicts every glyph and frees the tree; the next CacheCharacter loads the
  // cache texture again.
  void Shutdown();
  // Makes sure Char's glyph is in the cache and gives its texel position in
  // the texture Char draws from: 1, or 0 (position 0, 0, Char unchanged) when
  // no cell could be had or the glyph texture cannot be copied. A glyph that
  // does not use the cache answers its own position. A glyph's own texture is
  // never one a glyph of its font draws from (a page, or the font's cache
  // texture): such a glyph gets no cell and its texture is left whole.
  INT CacheCharacter(FRenderInterface* RI, FFontCharacter* Char, INT* OutU, INT* OutV);
  // Breaks the link between Char and its cell, if it has one: the cell keeps
  // its place (and its in-use mark) but no owner. A font calls it for each of
  // its records before they are freed or read again.
  static void EvictCharacter(FFontCharacter* Char);
  // Clears every cell's in-use mark (only once initialised); with bCoalesce
  // also merges the free subtrees.
  void UnlockAllCharacters(bool bCoalesce);
  // Copies mip 0 of Glyph into the cache texture at (X, Y) under the render
  // interface's texture lock, then releases the glyph's own pixels unless a
  // render device holds a copy of the texture (another font's page, a
  // material's texture: its GX object reads them where they lie). Copies
  // nothing, releases nothing, and answers 0, unless the glyph has the cache
  // texture's GX format and the cell and glyph lie, in whole 4 x 4 tiles,
  // inside both images. A glyph that is the cache texture itself, or any
  // texture that keeps its mips resident (its GX object draws straight from
  // them), is never copied nor released.
  INT WriteGlyph(FRenderInterface* RI, UTexture* Glyph, INT X, INT Y);
  // Copies Height / 4 rows of 4 x 4 tiles, Width texels wide, between two
  // tiled images of the given widths and bytes per texel. The caller checks
  // the rectangles.
  static void CopyRGBA8MipmapRectangle(INT SrcX, INT SrcY, INT Width, INT SrcWidth, INT Height, const BYTE* Src,
                                       INT SrcBytesPerTexel, INT DstX, INT DstY, INT DstWidth, INT DstHeight,
                                       BYTE* Dst, INT DstBytesPerTexel);

  // Cell operations.
  static void InitializeCacheNode(FontCachedNode* Node);
  static void SplitNode(FontCachedNode* Node, CACHED_NODE_AXIS Axis, INT Size);
  static void UnlockAllNodes(FontCachedNode* Node);
  static FontCachedNode* AllocateCachedNode(FontCachedNode* Node, INT W, INT H, bool bOnlyEmpty);
  static INT CoalesceFreeNodes(FontCachedNode* Node);
};

// Evicts the glyphs of the subtree and frees its cells.
void FreeAllCachedNodes(FontCachedNode* Node);

extern FFontCache GFontCache;
