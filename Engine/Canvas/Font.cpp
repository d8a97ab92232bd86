// Fonts: registration, the stored form and character look-up.
#include "Engine/Canvas/Font.h"

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/LazyArray.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Render/Texture.h"

IMPLEMENT_CLASS(UFont)

// Script sees no field of a font: its records, textures and remap table are
// native.
BEGIN_SCRIPT_LAYOUT(UFont)
  SCRIPT_NATIVE(ScaleY)
END_SCRIPT_LAYOUT(UFont)

UFont::UFont() {
  ScaleX = 1.f;
  ScaleY = 1.f;
}

void UFont::Destroy() {
  // The glyph cache must not keep pointing at records about to be freed.
  EvictGlyphs();
  UObject::Destroy();
}

void UFont::EvictGlyphs() {
  for (INT i = 0; i < Characters.Num(); i++)
    FFontCache::EvictCharacter(&Characters(i));
}

void UFont::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  const UBOOL SavedLazyLoad = GLazyLoad;
  GLazyLoad = 1;

  if (Ar.IsLoading()) {
    EvictGlyphs();
    INT Count = 0;
    Ar << AR_INDEX(Count);
    // A record takes 17 bytes at least: a count beyond what is left is damage.
    if (Count < 0 || (Ar.TotalSize() > 0 && Ar.Tell() >= 0 && (SQWORD)Count * 17 > (SQWORD)(Ar.TotalSize() - Ar.Tell()))) {
      Ar.ArIsError = 1;
      Count = 0;
    }
    Characters.Empty(Count);
    Characters.AddZeroed(Count);
  } else {
    INT Count = Characters.Num();
    Ar << AR_INDEX(Count);
  }
  const UBOOL bWide = Ar.LicenseeVer() >= 31;
  for (INT i = 0; i < Characters.Num() && !Ar.ArIsError; i++) {
    FFontCharacter& C = Characters(i);
    Ar << C.GlyphU << C.GlyphV << C.GlyphWidth << C.GlyphHeight << C.TextureIndex;
    if (bWide)
      Ar << C.SourceTextureIndex << C.bUsesCache;
    else if (Ar.IsLoading())
      C.bUsesCache = 0;
  }
  // The texture references: a count, then each reference.
  INT NumTextures = Textures.Num();
  Ar << AR_INDEX(NumTextures);
  if (Ar.IsLoading()) {
    // A reference takes a byte at least.
    if (NumTextures < 0 || NumTextures > 65504 ||
        (Ar.TotalSize() > 0 && Ar.Tell() >= 0 && NumTextures > Ar.TotalSize() - Ar.Tell())) {
      Ar.ArIsError = 1;
      NumTextures = 0;
    }
    Textures.Empty(NumTextures);
    Textures.AddZeroed(NumTextures);
  }
  for (INT i = 0; i < Textures.Num() && !Ar.ArIsError; i++)
    Ar << (UObject*&)Textures(i);
  if (Ar.IsLoading()) {
    for (INT i = 0; i < Characters.Num(); i++) {
      Characters(i).Font = this;
      Characters(i).CacheNode = nullptr;
    }
  }
  Ar << ExtraSpacing;

  // The remap table is stored with 16-bit keys and values: characters 128 to
  // 255 sign-extend to 0xFF80 to 0xFFFF.
  TMap<_WORD, _WORD> Wide;
  if (!Ar.IsLoading())
    for (TMap<TCHAR, TCHAR>::TIterator It(CharRemap); It; ++It)
      Wide.Set((_WORD)(SWORD)(SBYTE)It.Key(), (_WORD)(SWORD)(SBYTE)It.Value());
  GLazyLoad = SavedLazyLoad;
  Ar << Wide;
  Ar << bIsRemapped;
  if (Ar.IsLoading()) {
    CharRemap.Empty();
    for (TMap<_WORD, _WORD>::TIterator It(Wide); It; ++It)
      CharRemap.Set((TCHAR)(BYTE)It.Key(), (TCHAR)(BYTE)It.Value());
  }
  ScaleX = 1.f;
  ScaleY = 1.f;
}

void UFont::PostLoad() {
  UObject::PostLoad();
  // A glyph is drawn from a rectangle of its texture: a size beyond that
  // texture is damage, and near 2^31 it would carry the text pen past the
  // integers. Without its texture a glyph draws nothing; its size is then
  // held to the font's largest texture, as it still moves the pen.
  INT LargestU = 0, LargestV = 0;
  for (INT i = 0; i < Textures.Num(); i++)
    if (const UTexture* T = Textures(i)) {
      LargestU = Max(LargestU, T->USize);
      LargestV = Max(LargestV, T->VSize);
    }
  INT Dropped = 0;
  FString First;
  for (INT i = 0; i < Characters.Num(); i++) {
    FFontCharacter& C = Characters(i);
    const UTexture* T = C.TextureIndex < Textures.Num() ? Textures(C.TextureIndex) : nullptr;
    const INT MaxU = T ? T->USize : LargestU, MaxV = T ? T->VSize : LargestV;
    const bool bWide = C.GlyphWidth < 0 || C.GlyphWidth > MaxU;
    if (!bWide && C.GlyphHeight >= 0 && C.GlyphHeight <= MaxV)
      continue;
    if (!Dropped++)
      First = bWide ? FString::Printf("GlyphWidth %d of record %d is beyond its texture's %d", C.GlyphWidth, i, MaxU)
                    : FString::Printf("GlyphHeight %d of record %d is beyond its texture's %d", C.GlyphHeight, i, MaxV);
    C.GlyphWidth = C.GlyphHeight = 0;
  }
  if (Dropped)
    GWarn->Logf(NAME_Warning, "Font %s: %s; %d glyph%s dropped", *GetFullName(), *First, Dropped,
                Dropped == 1 ? "" : "s");
}

INT UFont::RemapChar(TCHAR Ch) const {
  if (!bIsRemapped)
    return (BYTE)Ch;
  const TCHAR* Mapped = CharRemap.Find(Ch);
  return Mapped ? (INT)(SBYTE)*Mapped : 32;
}

void GetCharSize(UFont* Font, TCHAR Ch, INT& Width, INT& Height) {
  Width = 0;
  Height = 0;
  const INT Index = Font->RemapChar(Ch) & 0xFF;
  if (Index < Font->Characters.Num()) {
    Width = Font->Characters(Index).GlyphWidth;
    Height = Font->Characters(Index).GlyphHeight;
  }
}
