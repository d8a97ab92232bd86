// Font packages from any bytes through the real loader, with the engine's
// classes started from their tables on an in-memory disc: each font's glyphs
// are asked of the glyph cache in record order, as a line of text asks them,
// with the harness's own cache texture (another object than any texture the
// font names). No glyph may release the texels of a page a glyph of its font
// draws from, nor those of the cache texture. The cache then lets the glyphs
// go, the file's objects are collected and the cache shuts down after them.
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Render/Texture.h"
#include "Fuzz/FuzzEngine.h"
#include "Fuzz/FuzzSupport.h"
#include "Platform/GX/GXTypes.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/EngineFixtures/TplTexture.h"
#include "Tests/Support/MemoryFileManager.h"

namespace {

const char* const FontFuzzFile = "../Maps/Fuzz.zulmap";
FTestMemoryFileManager GFontDisc;
FRecordingRenderInterface GFontRI;
UTexture* GCacheTexture = nullptr;

// Mip 0's bytes of a texture, where they are now.
const BYTE* Texels(UTexture* Texture) {
  return Texture && Texture->Mips.Num() > 0 ? Texture->Mips(0).DataArray.GetData() : nullptr;
}

void DrawGlyphs(UFont* Font) {
  if (!GFontCache.bInitialized)
    GFontCache.Initialize(GCacheTexture);
  const BYTE* const CacheTexels = Texels(GCacheTexture);
  // The pages the font's glyphs draw from, with their texels before any
  // glyph is cached.
  std::vector<std::pair<UTexture*, const BYTE*>> Pages;
  for (INT i = 0; i < Font->Characters.Num(); i++) {
    const BYTE Index = Font->Characters(i).TextureIndex;
    if (Index < Font->Textures.Num() && Font->Textures(Index) && Texels(Font->Textures(Index)))
      Pages.emplace_back(Font->Textures(Index), Texels(Font->Textures(Index)));
  }
  for (INT i = 0; i < Font->Characters.Num(); i++) {
    INT U = 0, V = 0;
    GFontCache.CacheCharacter(&GFontRI, &Font->Characters(i), &U, &V);
    FUZZ_CHECK(Texels(GCacheTexture) == CacheTexels, "a glyph released the cache texture's texels");
    for (const auto& [Page, Before] : Pages)
      FUZZ_CHECK(Texels(Page) == Before, "glyph " + std::to_string(i) + " released the texels of page " +
                                             std::string(*Page->GetFullName()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartEngine(GFontDisc, "FontFuzz");
  GCacheTexture = MakeTplTexture(UObject::GetTransientPackage(), FName("FuzzGlyphCache"), RF_Standalone, 128, 64,
                                 GX_TF_RGB5A3, FColor(0, 0, 0, 0));
  GCacheTexture->BitmapFlags |= UBitmapMaterial::bKeepMipsResident;
  GCacheTexture->AddToRoot();  // outlives every collection
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  GFontRI.Calls.clear();
  FuzzLoadUseAndCollect(
      GFontDisc, FontFuzzFile, Data, Size,
      [](UObject* Object) {
        if (UFont* Font = Cast<UFont>(Object)) {
          DrawGlyphs(Font);
          // The batcher's flush between fonts: every cell is free again.
          GFontCache.UnlockAllCharacters(false);
        }
      },
      nullptr, [] { GFontCache.Shutdown(); });
  return 0;
}
