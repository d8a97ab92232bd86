// The sample disc's font package, saved and loaded back through the package
// loader: page fonts on TPL-native pages, the cached font's glyph textures in
// the cache's format; the canvas takes its preset fonts from it, and text in
// the cached font copies its glyphs into the loaded cache texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/Texture.h"
#include "Platform/GX/GXTypes.h"
#include "Platform/Host/ByteOrder.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tools/ScriptPackages/FontPackage.h"

namespace {

class FontPackageTest : public FEngineTest {
public:
  void SetUp() override {
    FEngineTest::SetUp();
    FString Error;
    UPackage* Package = MakeFontPackage(DEJAVU_SANS_TTF, &Error);
    ASSERT_NE(Package, nullptr) << *Error;
    ASSERT_TRUE(SavePackage(Package, nullptr, RF_Standalone, "../System/t_zulfonts.u")) << Warn.All();
    // Forget the objects made in memory: what follows comes from the file.
    for (FObjectIterator It; It; ++It)
      if (It->IsIn(Package))
        It->ClearFlags(RF_Standalone);
    Package->Rename("t_zulfontsMade");
    UObject::CollectGarbage(RF_Native);
    UObject::ResetLoaders(nullptr, 0, 1);
  }
  void TearDown() override {
    GFontCache.Shutdown();
    FEngineTest::TearDown();
  }
  // A canvas drawing on a 640 x 480 target through RI.
  UCanvas* CanvasOn(FRecordingRenderInterface& RI) {
    UCanvas* Canvas = (UCanvas*)Make(UCanvas::StaticClass());
    Canvas->CanvasUtil = new FCanvasUtil(&Target, &RI);
    Canvas->FinalBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
    Canvas->DrawStyle = STY_Normal;
    return Canvas;
  }
  struct FTarget : public FRenderTarget {
    INT GetWidth() override { return 640; }
    INT GetHeight() override { return 480; }
    ETextureFormat GetFormat() override { return TEXF_RGBA8; }
  } Target;
  static DWORD GXFormatOf(UTexture* T) {
    T->Mips(0).DataArray.Load();
    return HostReadBE32(T->Mips(0).DataArray.GetData() + 0x18);
  }
};

TEST_F(FontPackageTest, PageFontsAndTheCachedFontLoadBack) {
  UFont* Medium = LoadObject<UFont>(nullptr, "t_zulfonts.MediumFont");
  ASSERT_NE(Medium, nullptr) << Warn.All();
  ASSERT_EQ(Medium->Characters.Num(), 256);
  const FFontCharacter& A = Medium->Characters('A');
  EXPECT_GT(A.GlyphWidth, 5);
  EXPECT_GT(A.GlyphHeight, 14);
  EXPECT_EQ(A.bUsesCache, 0);
  ASSERT_LT(A.TextureIndex, Medium->Textures.Num());
  UTexture* Page = Medium->Textures(A.TextureIndex);
  ASSERT_NE(Page, nullptr);
  EXPECT_EQ(Page->Format, TEXF_TPL_NATIVE);
  EXPECT_EQ(Page->USize, 256);
  EXPECT_EQ(GXFormatOf(Page), DWORD(GX_TF_RGBA8));
  EXPECT_GT(Medium->Characters('W').GlyphWidth, Medium->Characters('i').GlyphWidth);
  EXPECT_EQ(Medium->Characters(10).GlyphWidth, 0) << "controls keep an empty record";
  EXPECT_LT(LoadObject<UFont>(nullptr, "t_zulfonts.SmallFont")->Characters('A').GlyphHeight,
            LoadObject<UFont>(nullptr, "t_zulfonts.LargeFont")->Characters('A').GlyphHeight);

  UFont* Cached = LoadObject<UFont>(nullptr, "t_zulfonts.CachedFont");
  ASSERT_NE(Cached, nullptr);
  const FFontCharacter& C = Cached->Characters('A');
  EXPECT_EQ(C.bUsesCache, 1);
  UTexture* Cache = LoadObject<UTexture>(nullptr, "t_zulfonts.cache");
  ASSERT_NE(Cache, nullptr);
  EXPECT_EQ(Cached->Textures(C.TextureIndex), Cache);
  UTexture* Own = Cached->Textures(C.SourceTextureIndex);
  EXPECT_EQ(GXFormatOf(Own), GXFormatOf(Cache));
  EXPECT_EQ(GXFormatOf(Cache), DWORD(GX_TF_RGB5A3));
  EXPECT_EQ(Own->USize % 4, 0);
  EXPECT_EQ(Own->VSize % 4, 0);
  EXPECT_NE(Cache->BitmapFlags & UBitmapMaterial::bKeepMipsResident, 0u);
}

TEST_F(FontPackageTest, TheCanvasTakesItsPresetFontsAndCachedTextFillsTheLoadedCache) {
  UCanvas* Canvas = (UCanvas*)Make(UCanvas::StaticClass());
  Canvas->PresetFontName1 = "t_zulfonts.SmallFont";
  Canvas->PresetFontName2 = "t_zulfonts.NoSuchFont";
  Canvas->PresetFontName3 = "t_zulfonts.LargeFont";
  LoadObject<UFont>(nullptr, "t_zulfonts.DefaultFont");
  Canvas->Init(nullptr);
  ASSERT_NE(Canvas->PresetFont1, nullptr);
  EXPECT_STREQ(Canvas->PresetFont1->GetName(), "SmallFont");
  ASSERT_NE(Canvas->PresetFont2, nullptr);
  EXPECT_STREQ(Canvas->PresetFont2->GetName(), "DefaultFont") << "a font that does not load falls back";
  EXPECT_STREQ(Canvas->PresetFont3->GetName(), "LargeFont");

  // Text in the cached font: the glyph cache loads its texture and copies
  // each glyph under a texture lock.
  FRecordingRenderInterface RI;
  Canvas->CanvasUtil = new FCanvasUtil(&Target, &RI);
  Canvas->FinalBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass());
  Canvas->DrawStyle = STY_Normal;
  UFont* Cached = LoadObject<UFont>(nullptr, "t_zulfonts.CachedFont");
  const INT Advance = DrawString(Canvas, Cached, "AB", DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 0);
  EXPECT_EQ(Advance, Cached->Characters('A').GlyphWidth + Cached->Characters('B').GlyphWidth);
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "LockTextureDirect"), 2);
  ASSERT_NE(GFontCache.CacheTexture, nullptr);
  EXPECT_STREQ(GFontCache.CacheTexture->GetName(), "cache");
  EXPECT_NE(Cached->Characters('A').CacheNode, nullptr);
  EXPECT_EQ(Cached->Characters('B').GlyphU, Cached->Characters('A').GlyphU) << "B below A in A's column";
  // The cache's texels now hold A's ink: some texel has alpha.
  const TLazyArray<BYTE>& Bytes = GFontCache.CacheTexture->Mips(0).DataArray;
  const DWORD Offset = HostReadBE32(Bytes.GetData() + 0x1C);
  bool bInk = false;
  for (INT i = INT(Offset); i + 1 < Bytes.Num() && !bInk; i += 2)
    bInk = HostReadBE16(Bytes.GetData() + i) != 0;
  EXPECT_TRUE(bInk);
  Canvas->CanvasUtil->Flush(1);
}

TEST_F(FontPackageTest, AGlyphWhoseOwnTextureIsTheCacheIsNeverCachedAndTheCacheKeepsItsTexels) {
  FRecordingRenderInterface RI;
  UCanvas* Canvas = CanvasOn(RI);
  UFont* Cached = LoadObject<UFont>(nullptr, "t_zulfonts.CachedFont");
  ASSERT_NE(Cached, nullptr);
  UTexture* Cache = LoadObject<UTexture>(nullptr, "t_zulfonts.cache");
  ASSERT_NE(Cache, nullptr);
  // A damaged record: the glyph's own texture is the cache texture.
  FFontCharacter& A = Cached->Characters('A');
  A.SourceTextureIndex = A.TextureIndex;
  ASSERT_EQ(Cached->Textures(A.SourceTextureIndex), Cache);
  for (INT Pass = 0; Pass < 2; Pass++) {
    SCOPED_TRACE(Pass);
    DrawString(Canvas, Cached, "AB", DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 0);
    EXPECT_EQ(A.CacheNode, nullptr) << "never cached";
    EXPECT_NE(Cached->Characters('B').CacheNode, nullptr) << "its neighbour is";
    const TLazyArray<BYTE>& Bytes = Cache->Mips(0).DataArray;
    ASSERT_NE(Bytes.GetData(), nullptr) << "the cache's texels stay in memory";
    EXPECT_GT(Bytes.Num(), 0x20);
    EXPECT_EQ(HostReadBE32(Bytes.GetData() + 0x18), DWORD(GX_TF_RGB5A3));
    Canvas->CanvasUtil->Flush(1);
  }
}

// Two fonts sharing a page: one draws from the texture as its page, the other
// caches a glyph copied from it. Once copied, the glyph's pixels are released
// only while no render device holds a copy of the texture: a device's GX
// object reads the page's texels where they lie, and the other font's next
// line would read freed memory. A texture nothing holds is released as
// before.
TEST_F(FontPackageTest, TheGlyphCacheReleasesNoPageThatADeviceHolds) {
  FRecordingRenderInterface RI;
  UCanvas* Canvas = CanvasOn(RI);
  UNullRenderDevice* Device = (UNullRenderDevice*)Make(UNullRenderDevice::StaticClass());
  for (const bool bHeld : {true, false}) {
    SCOPED_TRACE(bHeld ? "a device holds the page" : "nothing holds it");
    GFontCache.Shutdown();
    UFont* Cached = LoadObject<UFont>(nullptr, "t_zulfonts.CachedFont");
    ASSERT_NE(Cached, nullptr);
    const FFontCharacter& B = Cached->Characters('B');
    ASSERT_EQ(B.bUsesCache, 1);
    UTexture* Page = Cached->Textures(B.SourceTextureIndex);
    // The second font draws its one glyph from B's texture as a page.
    UFont* Sharing = (UFont*)Make(UFont::StaticClass());
    Sharing->Textures.AddItem(Page);
    Sharing->Characters.AddZeroed(256);
    FFontCharacter& X = Sharing->Characters('x');
    X.GlyphWidth = Page->USize;
    X.GlyphHeight = Page->VSize;
    X.TextureIndex = 0;
    X.Font = Sharing;
    DrawString(Canvas, Sharing, "x", DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 0);
    Canvas->CanvasUtil->Flush(1);
    // The device loads the page's texels to draw it, and keeps its copy when
    // it holds one.
    Page->Mips(0).DataArray.Load();
    if (bHeld)
      Page->GetRenderInterface()->SetCacheID(7, Device);
    const INT PageBytes = Page->Mips(0).DataArray.Num();
    ASSERT_GT(PageBytes, 0x20);
    DrawString(Canvas, Cached, "B", DWORD(-1), 1.f, 1.f, 0, 20, FPlane(1, 1, 1, 1), 0, 0);
    EXPECT_NE(Cached->Characters('B').CacheNode, nullptr) << "the glyph was copied";
    if (bHeld) {
      EXPECT_EQ(Page->Mips(0).DataArray.Num(), PageBytes) << "the held page keeps its texels";
      Page->GetRenderInterface()->SetCacheID(FRenderResource::NotCached, nullptr);
    } else {
      EXPECT_EQ(Page->Mips(0).DataArray.Num(), 0) << "the glyph's pixels are released after the copy";
    }
    Canvas->CanvasUtil->Flush(1);
  }
}

// A font whose stored glyph sizes lie beyond its pages: the loader drops those
// glyphs (0 by 0, drawing nothing and taking no room) with one warning naming
// the font and the field, and keeps the rest. A width near 2^31 would carry
// the text pen past the integers.
TEST_F(FontPackageTest, GlyphSizesBeyondTheirPageAreDroppedByTheLoader) {
  FString Error;
  UPackage* Made = MakeFontPackage(DEJAVU_SANS_TTF, &Error);
  ASSERT_NE(Made, nullptr) << *Error;
  UFont* Font = FindObject<UFont>(Made, "MediumFont");
  ASSERT_NE(Font, nullptr);
  const INT PageWidth = Font->Textures(Font->Characters('A').TextureIndex)->USize;
  Font->Characters('A').GlyphWidth = 0x7FFFFFF0;
  Font->Characters('B').GlyphHeight = -1;
  Font->Characters('C').GlyphWidth = PageWidth + 1;
  const INT WidthD = Font->Characters('D').GlyphWidth;
  ASSERT_TRUE(SavePackage(Made, nullptr, RF_Standalone, "../System/t_zulfontsDamaged.u")) << Warn.All();
  for (FObjectIterator It; It; ++It)
    if (It->IsIn(Made))
      It->ClearFlags(RF_Standalone);
  Made->Rename("t_zulfontsDamagedMade");
  UObject::CollectGarbage(RF_Native);
  UObject::ResetLoaders(nullptr, 0, 1);
  Warn.Lines.clear();

  UFont* Loaded = LoadObject<UFont>(nullptr, "t_zulfontsDamaged.MediumFont");
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  for (const char C : {'A', 'B', 'C'}) {
    SCOPED_TRACE(C);
    EXPECT_EQ(Loaded->Characters(C).GlyphWidth, 0);
    EXPECT_EQ(Loaded->Characters(C).GlyphHeight, 0);
  }
  EXPECT_EQ(Loaded->Characters('D').GlyphWidth, WidthD) << "the sound glyphs are kept";
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("MediumFont"), std::string::npos) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("GlyphWidth 2147483632 of record 65"), std::string::npos) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("3 glyphs dropped"), std::string::npos) << Warn.All();
  // The text runs on as the dropped glyphs take no room.
  FRecordingRenderInterface RI;
  UCanvas* Canvas = CanvasOn(RI);
  EXPECT_EQ(DrawString(Canvas, Loaded, "AD", DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 0), WidthD);
  Canvas->CanvasUtil->Flush(1);
}

}  // namespace
