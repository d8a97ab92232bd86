// A canvas frame drawn through the GX render device into the software back
// end, checked by image hash: the sample disc's font package (DejaVu Sans
// rasterised by the font tool) saved to a memory disc and loaded back by the
// package loader with the built-in shaders' package, a canvas made on a 640x480 viewport with its preset fonts,
// then a text line, wrapped text, text in the cached font (its glyphs copied
// into the cache texture under the device's texture locks), one tile in each
// of the ten render styles and a rotated tile, flushed once at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Texture.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/GXRender/GXDiscFrameFixture.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/EngineFixtures/ShaderSet.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tools/ScriptKit/TextureData.h"
#include "Tools/ScriptPackages/FontPackage.h"

namespace {

class GXCanvasFrameImageTest : public GXDiscFrameTest {
protected:
  void SetUp() override {
    GXDiscFrameTest::SetUp();
    if (!HasFatalFailure())
      Viewport->SafeAreaWidth = 640, Viewport->SafeAreaHeight = 480;
  }
  void AddToDisc() override {
    FString Error;
    UPackage* Made = MakeFontPackage(DEJAVU_SANS_TTF, &Error);
    ASSERT_NE(Made, nullptr) << *Error;
    SaveToDisc(Made, "../System/t_zulfonts.u", "t_zulfontsMade");
  }
  void TearDown() override {
    GFontCache.Shutdown();
    GXDiscFrameTest::TearDown();
  }

  // A 16x16 TPL-native RGBA8 texture: a colour ramp across, alpha falling from
  // opaque at the top to clear at the bottom, so the blending styles differ.
  static UTexture* NewRampTexture() {
    FRgbaImage Rgba;
    for (INT y = 0; y < 16; y++)
      for (INT x = 0; x < 16; x++)
        Rgba.insert(Rgba.end(), {BYTE(x * 16), BYTE(255 - x * 16), BYTE(128), BYTE(255 - y * 17)});
    const std::vector<BYTE> File = WriteTplFile({TplImage(16, 16, GX_TF_RGBA8, Rgba)});
    UTexture* T = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::GetTransientPackage());
    T->Format = TEXF_TPL_NATIVE, T->USize = 16, T->VSize = 16;
    FMipmap* Mip = ::new (T->Mips) FMipmap(0, 0, INT(File.size()));
    memcpy(Mip->DataArray.GetData(), File.data(), File.size());
    return T;
  }
};

TEST_F(GXCanvasFrameImageTest, TheSampleDiscsFontsDrawACanvasFrameWithItsImageHash) {
  UCanvas* Canvas = ConstructObject<UCanvas>(UCanvas::StaticClass(), UObject::GetTransientPackage());
  Canvas->PresetFontName1 = "t_zulfonts.SmallFont";
  Canvas->PresetFontName2 = "t_zulfonts.MediumFont";
  Canvas->PresetFontName3 = "t_zulfonts.LargeFont";
  ASSERT_NE(LoadObject<UFont>(nullptr, "t_zulfonts.DefaultFont"), nullptr);
  UFont* Cached = LoadObject<UFont>(nullptr, "t_zulfonts.CachedFont");
  ASSERT_NE(Cached, nullptr);
  Canvas->Init(Viewport);
  ASSERT_NE(Canvas->PresetFont1, nullptr);
  EXPECT_STREQ(Canvas->PresetFont2->GetName(), "MediumFont");
  UTexture* Ramp = NewRampTexture();

  Viewport->RenderInterface = Device->Lock(Viewport, nullptr, nullptr);
  ASSERT_NE(Viewport->RenderInterface, nullptr);
  Canvas->Update();
  ASSERT_NE(Canvas->CanvasUtil, nullptr);
  const FPlane White(1, 1, 1, 1), NoFog(0, 0, 0, 0);

  // A text line in the large font.
  Canvas->DrawStyle = STY_Alpha;
  Canvas->SetDrawColor(255, 240, 200);
  Canvas->SetPos(20, 16);
  Canvas->ClippedPrint(Canvas->PresetFont3, 1.f, 1.f, 0, "The canvas draws text.");
  // Wrapped text in the small font inside a box on the left.
  Canvas->SetClip(20, 64, 260, 200);
  Canvas->SetPos(0, 0);
  Canvas->SetDrawColor(160, 220, 255);
  Canvas->WrappedPrintf(Canvas->PresetFont1, 0, "Wrapped text runs on from line to line within the clip width, "
                                                "breaking between words.");
  Canvas->SetClip(0, 0, 640, 480);
  // Text in the cached font: each glyph is copied into the cache texture.
  Canvas->SetDrawColor(255, 255, 255);
  DrawString(Canvas, Cached, "Cached glyphs AB", DWORD(-1), 1.f, 1.f, 300, 72, White, 0, 0);
  ASSERT_NE(GFontCache.CacheTexture, nullptr);
  EXPECT_NE(Cached->Characters('A').CacheNode, nullptr);

  // One tile per render style along the bottom, 0 (draws as normal) to 9: 4
  // and 7 leave the black frame black, 8 and 9 keep 7's blending.
  for (INT Style = 0; Style < 10; Style++) {
    Canvas->DrawStyle = BYTE(Style);
    Canvas->DrawTile(Ramp, 20.f + 60.f * FLOAT(Style), 380.f, 48.f, 48.f, 0.f, 0.f, 16.f, 16.f, 0.f,
                     FPlane(0.9f, 0.8f, 0.7f, 0.6f), NoFog);
  }
  // A rotated tile: 45 degrees about its own centre.
  Canvas->DrawStyle = STY_Normal;
  Canvas->DrawTileRotated(Ramp, 460.f, 180.f, 96.f, 64.f, 0.f, 0.f, 16.f, 16.f, 0.f, White, NoFog, 508.f, 212.f,
                          FRotator(0, 8192, 0));
  Canvas->CanvasUtil->Flush(1);
  Device->Unlock(Viewport->RenderInterface);

  // Something was drawn where each item stands.
  auto Inked = [](uint32_t X0, uint32_t Y0, uint32_t W, uint32_t H) {
    for (uint32_t y = Y0; y < Y0 + H; y++)
      for (uint32_t x = X0; x < X0 + W; x++) {
        const GXColor C = EfbPixel(x, y);
        if (C.r || C.g || C.b)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(Inked(20, 16, 200, 30)) << "the text line";
  EXPECT_TRUE(Inked(20, 64, 260, 40)) << "the wrapped text";
  EXPECT_TRUE(Inked(300, 72, 200, 24)) << "the cached glyphs";
  EXPECT_TRUE(Inked(500, 204, 16, 16)) << "the rotated tile";
  EXPECT_FALSE(Inked(460, 120, 8, 8)) << "outside the rotated tile's corners";
  EXPECT_EQ(HashRegion(0, 0, 640, 480), 0x3f100983fe4e9c9full) << std::hex << HashRegion(0, 0, 640, 480) << " "
                                                << DumpRegion("CanvasFrame", 0, 0, 640, 480);
}

}  // namespace
