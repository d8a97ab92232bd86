// Bitmap fonts: each 8-bit character maps, through an optional remap table,
// to a glyph record naming a rectangle on one of the font's textures. Glyphs
// lie on shared font pages, or each in a small texture of its own that the
// glyph cache (FontCache.h) copies into the shared cache texture on demand.
// Engine code may include it.
#pragma once

#include "Core/Foundation/Map.h"
#include "Core/Object/Object.h"

class UFont;
class UTexture;
struct FontCachedNode;

// One glyph record. Stored as 17 bytes (U, V, width, height, texture index)
// below licensee version 31, 22 from it (then the source texture index and
// bUsesCache).
struct FFontCharacter {
  INT GlyphU = 0;             // left texel; for a cached glyph its cache position once cached
  INT GlyphV = 0;             // top texel
  INT GlyphWidth = 0;
  INT GlyphHeight = 0;
  BYTE TextureIndex = 0;      // the texture drawn from (for a cached glyph: the cache texture)
  UFont* Font = nullptr;      // owning font; set on load, not stored
  FontCachedNode* CacheNode = nullptr;  // the cache cell holding the glyph; cleared on load, not stored
  BYTE SourceTextureIndex = 0;          // the glyph's own texture, copied into the cache
  INT bUsesCache = 0;                   // nonzero: drawn through the glyph cache
};

class UFont : public UObject {
  DECLARE_CLASS(UFont, UObject, 0, "Engine")

public:
  TArrayNoInit<FFontCharacter> Characters;  // indexed by remapped code, 0 to 255
  TArrayNoInit<UTexture*> Textures;         // pages, glyph textures and the cache texture
  TMap<TCHAR, TCHAR> CharRemap;
  INT bIsRemapped;
  INT ExtraSpacing;  // texels added after every character
  FLOAT ScaleX;      // 1.0 after every load or save
  FLOAT ScaleY;

  UFont();
  virtual ~UFont() { ConditionalDestroy(); }
  // Evicts the font's glyphs from the glyph cache first.
  void Destroy() override;
  void Serialize(FArchive& Ar) override;
  // Drops (to 0 by 0, with one warning naming the font) every glyph whose
  // width or height is negative or beyond the texture it draws from.
  void PostLoad() override;
  // Clears the glyph cache's links to every record of the font.
  void EvictGlyphs();

  // The record index of Ch (use its low 8 bits): Ch as 0 to 255 without a
  // remap; with one, the mapped character sign-extended, or 32 (space) when
  // Ch is not mapped.
  INT RemapChar(TCHAR Ch) const;
};

// Width and height of Ch's glyph in texels; 0 by 0 when its record index is
// not below the number of records.
void GetCharSize(UFont* Font, TCHAR Ch, INT& Width, INT& Height);
