// Fonts: registration, the stored form and character look-up.
#include "Engine/Canvas/Font.h"

#include "Core/Foundation/LazyArray.h"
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
