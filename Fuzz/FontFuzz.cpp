// Font packages from any bytes through the real loader, with the engine's
// classes started from their tables on an in-memory disc.
//
// Every glyph the loader keeps lies within the texture it draws from (or, for
// a glyph without one, within the font's largest texture).
//
// A render device holds a copy of every texture of the file that a font draws
// as its page, or that no font names (a material's, as far as the harness can
// tell): its GX object reads the texels where they lie. Each font's glyphs are
// then asked of the glyph cache in record order, as a line of text asks them,
// with the harness's own cache texture (another object than any texture the
// font names), and every character of the font is drawn as a line of text
// through a canvas, plain, clipped and with hot keys, and measured. No glyph
// may release the texels of a texture a device holds, of a page of its own
// font, nor of the cache texture, and the pen and the measures may not pass
// the integers. The device lets its copies go, the cache lets the glyphs go,
// the file's objects are collected and the cache shuts down after them.
#include <set>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/RenderResource.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/ShaderMaterial.h"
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
UCanvas* GFontCanvas = nullptr;

struct FFuzzTarget : public FRenderTarget {
  INT GetWidth() override { return 640; }
  INT GetHeight() override { return 480; }
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
} GFontTarget;

// The file's fonts and textures, as the loader left them.
std::vector<UFont*> GFonts;
std::vector<UTexture*> GTextures;

// A texture a device holds, with its texels where the device read them.
struct FHeld {
  UTexture* Texture;
  const BYTE* Texels;
  INT Bytes;
};
std::vector<FHeld> GHeld;

// Mip 0's bytes of a texture, where they are now.
const BYTE* Texels(UTexture* Texture) {
  return Texture && Texture->Mips.Num() > 0 ? Texture->Mips(0).DataArray.GetData() : nullptr;
}

UTexture* PageOf(UFont* Font, const FFontCharacter& C) {
  return C.TextureIndex < Font->Textures.Num() ? Font->Textures(C.TextureIndex) : nullptr;
}

// The loader's promise: a glyph's size lies within its texture.
void CheckGlyphSizes(UFont* Font) {
  INT LargestU = 0, LargestV = 0;
  for (INT i = 0; i < Font->Textures.Num(); i++)
    if (const UTexture* T = Font->Textures(i)) {
      LargestU = Max(LargestU, T->USize);
      LargestV = Max(LargestV, T->VSize);
    }
  for (INT i = 0; i < Font->Characters.Num(); i++) {
    const FFontCharacter& C = Font->Characters(i);
    const UTexture* T = PageOf(Font, C);
    FUZZ_CHECK(C.GlyphWidth >= 0 && C.GlyphWidth <= (T ? T->USize : LargestU),
               "glyph " + std::to_string(i) + " is " + std::to_string(C.GlyphWidth) + " wide");
    FUZZ_CHECK(C.GlyphHeight >= 0 && C.GlyphHeight <= (T ? T->VSize : LargestV),
               "glyph " + std::to_string(i) + " is " + std::to_string(C.GlyphHeight) + " high");
  }
}

// The device takes its copies: the pages every font draws and the textures
// no font names. Textures only copied into the cache are left to the cache.
void HoldTextures() {
  std::set<UTexture*> Named, Pages;
  for (UFont* Font : GFonts)
    for (INT i = 0; i < Font->Characters.Num(); i++) {
      const FFontCharacter& C = Font->Characters(i);
      if (UTexture* Page = PageOf(Font, C))
        Pages.insert(Page);
      if (C.SourceTextureIndex < Font->Textures.Num() && Font->Textures(C.SourceTextureIndex))
        Named.insert(Font->Textures(C.SourceTextureIndex));
    }
  for (UFont* Font : GFonts)
    for (INT i = 0; i < Font->Textures.Num(); i++)
      if (Font->Textures(i))
        Named.insert(Font->Textures(i));
  std::set<UTexture*> Held(Pages);
  for (UTexture* Texture : GTextures)
    if (!Named.count(Texture))
      Held.insert(Texture);
  DWORD Id = 1;
  for (UTexture* Texture : Held) {
    if (Texture == GCacheTexture || Texture->Mips.Num() < 1 || !Texture->GetRenderInterface())
      continue;
    Texture->Mips(0).DataArray.Load();
    if (!Texels(Texture))
      continue;
    Texture->GetRenderInterface()->SetCacheID(Id++, nullptr);
    GHeld.push_back({Texture, Texels(Texture), Texture->Mips(0).DataArray.Num()});
  }
}

void CheckHeld(const std::string& After) {
  FUZZ_CHECK(Texels(GCacheTexture) != nullptr, After + " released the cache texture's texels");
  for (const FHeld& Held : GHeld)
    FUZZ_CHECK(Texels(Held.Texture) == Held.Texels && Held.Texture->Mips(0).DataArray.Num() == Held.Bytes,
               After + " released the texels of " + std::string(*Held.Texture->GetFullName()) +
                   ", which a device holds");
}

void ReleaseHeld() {
  for (const FHeld& Held : GHeld)
    if (FBaseTexture* Resource = Held.Texture->GetRenderInterface())
      Resource->SetCacheID(FRenderResource::NotCached, nullptr);
  GHeld.clear();
}

void CacheGlyphs(UFont* Font) {
  const BYTE* const CacheTexels = Texels(GCacheTexture);
  // The pages the font's glyphs draw from, with their texels before any
  // glyph is cached.
  std::vector<std::pair<UTexture*, const BYTE*>> Pages;
  for (INT i = 0; i < Font->Characters.Num(); i++)
    if (UTexture* Page = PageOf(Font, Font->Characters(i)))
      if (Texels(Page))
        Pages.emplace_back(Page, Texels(Page));
  for (INT i = 0; i < Font->Characters.Num(); i++) {
    INT U = 0, V = 0;
    GFontCache.CacheCharacter(&GFontRI, &Font->Characters(i), &U, &V);
    FUZZ_CHECK(Texels(GCacheTexture) == CacheTexels, "a glyph released the cache texture's texels");
    for (const auto& [Page, Before] : Pages)
      FUZZ_CHECK(Texels(Page) == Before, "glyph " + std::to_string(i) + " released the texels of page " +
                                             std::string(*Page->GetFullName()));
    CheckHeld("glyph " + std::to_string(i));
  }
}

// Every character, 1 to 255, in one line.
void DrawLines(UFont* Font) {
  TCHAR Line[256];
  for (INT i = 1; i < 256; i++)
    Line[i - 1] = TCHAR(i);
  Line[255] = 0;
  const FPlane White(1.f, 1.f, 1.f, 1.f);
  DrawString(GFontCanvas, Font, Line, DWORD(-1), 1.f, 1.f, 0, 0, White, 0, 0);
  DrawString(GFontCanvas, Font, Line, DWORD(-1), 2.f, 0.5f, -100, 300, White, 1, 1);
  INT XL = 0, YL = 0;
  GFontCanvas->ClippedStrLen(Font, 1.f, 1.f, XL, YL, Line);
  GFontCanvas->WrappedStrLenf(Font, XL, YL, "%s", Line);
  GFontCanvas->CanvasUtil->Flush(1);
  CheckHeld("a line of text");
}

// The canvas, its final blend and the screen material forget the file's last
// texture, so nothing rooted keeps the file's objects from collection.
void ForgetTheLastTile() {
  GFontCanvas->LastMaterial = nullptr;
  GFontCanvas->FinalBlend->Material = nullptr;
  if (UZulShaderMaterial* Basic = FBuiltInShaders::GetScreenEffect_BasicMaterial())
    Basic->SetTextureAll(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartEngine(GFontDisc, "FontFuzz");
  GCacheTexture = MakeTplTexture(UObject::GetTransientPackage(), FName("FuzzGlyphCache"), RF_Standalone, 128, 64,
                                 GX_TF_RGB5A3, FColor(0, 0, 0, 0));
  GCacheTexture->BitmapFlags |= UBitmapMaterial::bKeepMipsResident;
  GCacheTexture->AddToRoot();  // outlives every collection
  GFontCanvas = ConstructObject<UCanvas>(UCanvas::StaticClass());
  GFontCanvas->CanvasUtil = new FCanvasUtil(&GFontTarget, &GFontRI);
  GFontCanvas->FinalBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
  GFontCanvas->DrawStyle = STY_Normal;
  GFontCanvas->CanvasWidth = GFontTarget.GetWidth();
  GFontCanvas->CanvasHeight = GFontTarget.GetHeight();
  GFontCanvas->ClipWidth = (FLOAT)GFontCanvas->CanvasWidth;
  GFontCanvas->ClipHeight = (FLOAT)GFontCanvas->CanvasHeight;
  GFontCanvas->AddToRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  GFontRI.Calls.clear();
  GFonts.clear();
  GTextures.clear();
  FuzzLoadUseAndCollect(
      GFontDisc, FontFuzzFile, Data, Size,
      [](UObject* Object) {
        if (UFont* Font = Cast<UFont>(Object))
          GFonts.push_back(Font);
        else if (UTexture* Texture = Cast<UTexture>(Object))
          GTextures.push_back(Texture);
      },
      [] {
        if (!GFontCache.bInitialized)
          GFontCache.Initialize(GCacheTexture);
        HoldTextures();
        for (UFont* Font : GFonts) {
          CheckGlyphSizes(Font);
          CacheGlyphs(Font);
          // The batcher's flush between fonts: every cell is free again.
          GFontCache.UnlockAllCharacters(false);
          DrawLines(Font);
        }
        ReleaseHeld();
        ForgetTheLastTile();
        GFonts.clear();
        GTextures.clear();
      },
      [] { GFontCache.Shutdown(); });
  return 0;
}
