// The canvas and its text: per-frame set-up, the render-style table, batch
// breaks, tiles at the pen, rotated and justified tiles; the glyph loop with
// hot keys, clipping and the cache's retry, word wrapping, lines split into
// arrays with colour codes, and justified text.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Texture.h"
#include "Tests/Support/Engine/CanvasTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/ShaderTestSupport.h"

namespace {

class CanvasTest : public FCanvasTestBase {};

TEST_F(CanvasTest, UpdateSizesTheCanvasAndSafeAreaAndMakesTheBatcherOnce) {
  Viewport->SafeAreaShiftX = 2;
  Viewport->SafeAreaShiftY = 4;
  struct FCase {
    FLOAT Aspect;
    INT Width, SafeX, SafeWidth;
  };
  for (const FCase& C : {FCase{1.f, 640, 30, 576}, FCase{1.33333f, 853, 39, 767}}) {
    SCOPED_TRACE(C.Aspect);
    GPixelAspectRatio = C.Aspect;
    FCanvasUtil* Batcher = Canvas->CanvasUtil;
    Canvas->Update();
    EXPECT_EQ(Canvas->CanvasUtil, Batcher) << "made once";
    EXPECT_EQ(Canvas->CanvasWidth, C.Width);
    EXPECT_EQ(Canvas->CanvasHeight, 480);
    EXPECT_EQ(Canvas->SafeAreaX, C.SafeX);
    EXPECT_EQ(Canvas->SafeAreaY, 20);
    EXPECT_EQ(Canvas->SafeAreaWidth, C.SafeWidth);
    EXPECT_EQ(Canvas->SafeAreaHeight, 432);
    // The right edge of the canvas is the right edge of the screen.
    const FVector Right = Canvas->CanvasUtil->GetCanvasToScreen().TransformFVector(FVector(FLOAT(C.Width), 480, 0));
    EXPECT_FLOAT_EQ(Right.X, 1.f);
    EXPECT_FLOAT_EQ(Right.Y, -1.f);
    EXPECT_NE(Canvas->FinalBlend, nullptr);
  }
}

TEST_F(CanvasTest, DrawColorWithAlphaZeroIsOpaqueAndSetClipResetsThePen) {
  Canvas->SetDrawColor(255, 255, 255, 0);
  EXPECT_EQ(Canvas->DrawColor, FColor(255, 255, 255, 255));
  Canvas->SetDrawColor(1, 2, 3, 4);
  EXPECT_EQ(Canvas->DrawColor, FColor(1, 2, 3, 4));
  Canvas->SetPos(5, 6);
  Canvas->SetClip(10, 20, 30, 40);
  EXPECT_EQ(Canvas->OriginX, 10.f);
  EXPECT_EQ(Canvas->ClipHeight, 40.f);
  EXPECT_EQ(Canvas->PenX, 0.f);
  EXPECT_EQ(Canvas->PenY, 0.f);
}

TEST_F(CanvasTest, RenderStylesSetTheSharedFinalBlend) {
  UTexture* Plain = NewTexture(8, 8);
  UTexture* Masked = NewTexture(8, 8);
  Masked->TextureFlags = UTexture::bMasked | UTexture::bAlphaTexture;
  struct FCase {
    BYTE Style;
    UTexture* Texture;
    BYTE Blending;
    bool bAlphaTest;
    BYTE AlphaRef;
  };
  const FCase Cases[] = {
      {STY_Normal, Plain, 0, false, 127}, {STY_Normal, Masked, 2, true, 127}, {STY_Masked, Plain, 0, true, 127},
      {STY_Alpha, Plain, 2, true, 0},     {STY_Additive, Plain, 6, true, 0},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(int(C.Style));
    Canvas->DrawStyle = C.Style;
    Canvas->DrawTile(C.Texture, 0, 0, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    UFinalBlend* Blend = Canvas->FinalBlend;
    EXPECT_EQ(Blend->FrameBufferBlending, C.Blending);
    EXPECT_EQ((Blend->FinalBlendFlags & UFinalBlend::bAlphaTest) != 0, C.bAlphaTest);
    EXPECT_EQ(Blend->AlphaRef, C.AlphaRef);
    EXPECT_EQ(Blend->FinalBlendFlags & (UFinalBlend::bTwoSided | UFinalBlend::bZWrite | UFinalBlend::bZTest), 0u);
    EXPECT_EQ(Blend->Material, FBuiltInShaders::GetScreenEffect_BasicMaterial());
  }
  // Translucent, modulated and subtractive leave the alpha test as it was;
  // styles 8 and 9 change nothing (8 after 5 keeps the test on at 0).
  for (auto [Style, Blending] : {std::pair{STY_Translucent, 4}, {STY_Modulated, 1}, {STY_Subtractive, 5}}) {
    Canvas->DrawStyle = STY_Alpha;
    Canvas->DrawTile(Plain, 0, 0, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    Canvas->DrawStyle = Style;
    Canvas->DrawTile(Plain, 0, 0, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
    EXPECT_EQ(Canvas->FinalBlend->FrameBufferBlending, Blending);
    EXPECT_EQ(Canvas->FinalBlend->FinalBlendFlags & UFinalBlend::bAlphaTest, 0u) << int(Style);
    EXPECT_EQ(Canvas->FinalBlend->AlphaRef, 0) << "unchanged";
  }
  Canvas->DrawStyle = STY_Alpha;
  Canvas->DrawTile(Plain, 0, 0, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
  Canvas->DrawStyle = STY_Particle;
  Canvas->DrawTile(Plain, 0, 0, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
  EXPECT_NE(Canvas->FinalBlend->FinalBlendFlags & UFinalBlend::bAlphaTest, 0u);
  EXPECT_EQ(Canvas->FinalBlend->AlphaRef, 0);
  EXPECT_EQ(Canvas->FinalBlend->FrameBufferBlending, 2);
}

// With no temporary-objects root (no engine started) nothing but the canvases
// refers to the shared final blend: a collection after they are gone must not
// free it under the global a next canvas takes it from.
TEST_F(CanvasTest, TheSharedFinalBlendOutlivesACollectionWithoutTheCanvases) {
  ASSERT_EQ(GGlobalTempObjects, nullptr);
  UFinalBlend* const Shared = Canvas->FinalBlend;
  ASSERT_NE(Shared, nullptr);
  Canvas = nullptr;
  UObject::CollectGarbage(RF_Native);
  auto Alive = [](UFinalBlend* Blend) {
    for (TObjectIterator<UFinalBlend> It; It; ++It)
      if (*It == Blend)
        return true;
    return false;
  };
  EXPECT_TRUE(Alive(Shared));
  SetUpCanvas();
  EXPECT_EQ(Canvas->FinalBlend, Shared);
  Canvas->DrawTile(NewTexture(8, 8), 0, 0, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
  EXPECT_EQ(Shared->Material, FBuiltInShaders::GetScreenEffect_BasicMaterial());
}

TEST_F(CanvasTest, AStyleOrMaterialChangeBreaksTheBatch) {
  UTexture* T = NewTexture(8, 8);
  auto Tile = [&](BYTE Style, UMaterial* M) {
    Canvas->DrawStyle = Style;
    Canvas->DrawTile(M, 0, 0, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0));
  };
  Tile(STY_Normal, T);
  Tile(STY_Normal, T);
  Flushed();
  EXPECT_EQ(RI.Batches.size(), 1u) << "same texture and style: one batch";
  RI.Batches.clear();
  Tile(STY_Normal, T);
  Tile(STY_Translucent, T);
  Flushed();
  EXPECT_EQ(RI.Batches.size(), 2u) << "styles 1 and 3: two batches";
  // A tile without a material draws nothing.
  Tile(STY_Normal, nullptr);
  EXPECT_EQ(Canvas->CanvasUtil->NumPrimitives, 0);
}

TEST_F(CanvasTest, PenTilesAdvanceEvenWithStyleZero) {
  UTexture* T = NewTexture(8, 8);
  Canvas->SetClip(100, 50, 200, 200);
  Canvas->SpacingX = 2;
  Canvas->DrawStyle = STY_None;
  Canvas->NativeDrawTile(T, 10, 12, 0, 0, 8, 8);
  EXPECT_EQ(Canvas->CanvasUtil->NumPrimitives, 0) << "style 0 draws nothing";
  EXPECT_EQ(Canvas->PenX, 12.f);
  EXPECT_EQ(Canvas->PenLineHeight, 12.f);
  Canvas->DrawStyle = STY_Normal;
  Canvas->NativeDrawTile(T, 10, 4, 0, 0, 8, 8);
  EXPECT_EQ(Canvas->PenX, 24.f);
  EXPECT_EQ(Canvas->PenLineHeight, 12.f);
  Canvas->NativeDrawTileRotated(T, 10, 4, 0, 0, 8, 8, 0, 0, FRotator(0, 0, 0));
  EXPECT_EQ(Canvas->PenX, 24.f) << "a rotated tile keeps the pen";
  const std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 2u);
  EXPECT_EQ(Tiles[0].X1, 112.f);
  EXPECT_EQ(Tiles[0].Y1, 50.f);
  EXPECT_EQ(Tiles[0].X2, 122.f);
}

TEST_F(CanvasTest, RotatedTilesTurnAboutThePivotOrTheCanvasOrigin) {
  UTexture* T = NewTexture(8, 8);
  const FRotator Turn(0, 16384, 0);
  Canvas->DrawTileRotated(T, 10, 20, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0), 0, 0, Turn);
  Canvas->DrawTileRotated(T, 10, 20, 8, 8, 0, 0, 8, 8, 0, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0), 14, 24, Turn);
  const std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 2u);
  const FMatrix R = FRotationMatrix(Turn);
  const FVector About0 = R.TransformFVector(FVector(10, 20, 0));
  EXPECT_NEAR(Tiles[0].X1, About0.X, 1e-3f);
  EXPECT_NEAR(Tiles[0].Y1, About0.Y, 1e-3f);
  const FVector AboutPivot = R.TransformFVector(FVector(-4, -4, 0)) + FVector(14, 24, 0);
  EXPECT_NEAR(Tiles[1].X1, AboutPivot.X, 1e-3f);
  EXPECT_NEAR(Tiles[1].Y1, AboutPivot.Y, 1e-3f);
  EXPECT_GT(FVector(Tiles[1].X1 - 14, Tiles[1].Y1 - 24, 0).Size(), 5.f);
}

TEST_F(CanvasTest, JustifiedTilesKeepTheirAspect) {
  UTexture* T = NewTexture(64, 32);
  struct FCase {
    BYTE Justification;
    FLOAT Y;
  };
  for (const FCase& C : {FCase{0, 10}, FCase{1, 35}, FCase{2, 60}}) {
    RI.Batches.clear();
    Canvas->DrawTileJustified(T, 5, 10, 100, 100, C.Justification);
    const std::vector<FTile> Tiles = Flushed();
    ASSERT_EQ(Tiles.size(), 1u);
    EXPECT_EQ(Tiles[0].X1, 5.f);
    EXPECT_EQ(Tiles[0].Y1, C.Y) << int(C.Justification);
    EXPECT_EQ(Tiles[0].X2, 105.f);
    EXPECT_EQ(Tiles[0].Y2 - Tiles[0].Y1, 50.f);
  }
}

TEST_F(CanvasTest, HotKeysUnderlineTheNextCharacter) {
  UFont* Font = PageFont();
  struct FCase {
    const char* Text;
    std::vector<INT> Glyphs;
    std::vector<FLOAT> Xs;
    INT Advance;
  };
  const FCase Cases[] = {
      // "&&x": '&', then x without advance, then '_' over it no wider than x.
      {"&&x", {'&', 'x', '_'}, {0, 7, 7}, 16},
      {"ab&", {'a', 'b'}, {0, 6}, 12},  // a trailing "&" ends the text
      {"&F", {'F', '_'}, {0, 0}, 6},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    RI.Batches.clear();
    const INT Advance = DrawString(Canvas, Font, C.Text, DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 1);
    EXPECT_EQ(Advance, C.Advance);
    const std::vector<FTile> Tiles = Flushed();
    ASSERT_EQ(Tiles.size(), C.Glyphs.size());
    for (size_t i = 0; i < Tiles.size(); i++) {
      EXPECT_EQ(GlyphOf(Tiles[i]), C.Glyphs[i]) << i;
      EXPECT_EQ(Tiles[i].X1, C.Xs[i]) << i;
    }
  }
  // The underscore over x is cut to x's width.
  RI.Batches.clear();
  DrawString(Canvas, Font, "&&x", DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 1);
  const std::vector<FTile> Tiles = Flushed();
  EXPECT_EQ(Tiles[2].X2 - Tiles[2].X1, 9.f);
}

TEST_F(CanvasTest, ClippedGlyphsDrawOnlyTheirVisiblePart) {
  UFont* Font = PageFont();
  Canvas->SetClip(100, 50, 14, 200);
  Canvas->SetPos(-3, 0);
  Canvas->ClippedPrint(Font, 1.f, 1.f, 0, "AB");
  const std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 2u);
  // 'A' half left of the clip: from texel 68, 3 wide, at the origin.
  EXPECT_EQ(Tiles[0].X1, 100.f);
  EXPECT_EQ(Tiles[0].X2, 103.f);
  EXPECT_EQ(Tiles[0].U1 * 256.f, 68.f);
  EXPECT_EQ(Tiles[0].U2 * 256.f, 71.f);
  EXPECT_EQ(Tiles[1].X1, 103.f);
  EXPECT_EQ(Canvas->PenX, -3.f) << "the pen does not move";

  // A glyph wholly past the clip width is not drawn.
  RI.Batches.clear();
  Canvas->SetPos(10, 0);
  Canvas->ClippedPrint(Font, 1.f, 1.f, 0, "ABC");
  const std::vector<FTile> Cut = Flushed();
  ASSERT_EQ(Cut.size(), 1u);
  EXPECT_EQ(Cut[0].X2 - Cut[0].X1, 4.f) << "cut at the clip width";
}

TEST_F(CanvasTest, WrappedTextBreaksAtWordsAndDrawsTheSeparator) {
  UFont* Font = PageFont();
  struct FCase {
    const char* Text;
    FLOAT ClipWidth;
    std::vector<INT> Glyphs;  // every tile drawn, in order
    INT XL, YL;
  };
  const FCase Cases[] = {
      // A line that ends on a space draws the space after the word.
      {"ab cd", 20, {'a', 'b', ' ', 'c', 'd'}, 12, 20},
      // A long word breaks after the last character that fits; the next one
      // ends that line and starts the next.
      {"abcdefgh", 20, {'a', 'b', 'c', 'd', 'd', 'e', 'f', 'g', 'g', 'h'}, 18, 30},
      // Narrower than the first character: nothing.
      {"abc", 5, {}, 0, 0},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    RI.Batches.clear();
    Canvas->SetClip(0, 0, INT(C.ClipWidth), 400);
    INT XL = -1, YL = -1;
    Canvas->WrappedPrint(STY_Normal, XL, YL, Font, 1.f, 1.f, 0, C.Text);
    EXPECT_EQ(XL, C.XL);
    EXPECT_EQ(YL, C.YL);
    const std::vector<FTile> Tiles = Flushed();
    std::vector<INT> Glyphs;
    for (const FTile& T : Tiles)
      Glyphs.push_back(GlyphOf(T));
    EXPECT_EQ(Glyphs, C.Glyphs);
  }
  // Measuring draws nothing; NativeStrLen keeps the pen.
  RI.Batches.clear();
  Canvas->Font = Font;
  Canvas->SetClip(0, 0, 20, 400);
  Canvas->SetPos(3, 4);
  FLOAT XL = 0, YL = 0;
  Canvas->NativeStrLen("ab cd", XL, YL, 0.f, 0.f);
  EXPECT_EQ(XL, 12.f);
  EXPECT_EQ(YL, 20.f);
  EXPECT_EQ(Canvas->PenX, 3.f);
  EXPECT_EQ(Canvas->PenY, 4.f);
  EXPECT_TRUE(Flushed().empty());
  // NativeDrawText: a new line moves the pen down one pen line, as tall as
  // the text (two wrapped lines here).
  Canvas->SetPos(0, 0);
  Canvas->PenLineHeight = 0.f;
  Canvas->NativeDrawText("ab", 1, 1.f, 1.f);
  EXPECT_EQ(Canvas->PenX, 0.f);
  EXPECT_EQ(Canvas->PenY, 10.f);
  EXPECT_EQ(Canvas->PenLineHeight, 0.f);
  Canvas->SetPos(0, 0);
  Canvas->NativeDrawText("ab cd", 1, 1.f, 1.f);
  EXPECT_EQ(Canvas->PenY, 20.f);
}

TEST_F(CanvasTest, WrapStringToArrayKeepsEmptyLinesAndCarriesColourCodes) {
  UFont* Font = PageFont();
  Canvas->Font = Font;
  struct FCase {
    std::string Text;
    FLOAT Width;
    std::vector<std::string> Lines;
  };
  const std::string Code = "\x1b\x01\x02\x03";
  const FCase Cases[] = {
      {"\n\nA", 100, {"", "", "A"}},
      {Code + "aaa bbb ccc", 20, {Code + "aaa", Code + "bbb", Code + "ccc"}},
      {"abcdef", 3, {"a", "b", "c", "d", "e", "f"}},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    TArray<FString> Lines;
    Lines.AddItem(FString("kept"));
    Canvas->WrapStringToArray(C.Text.c_str(), &Lines, C.Width, nullptr, '\n');
    ASSERT_EQ(Lines.Num(), INT(C.Lines.size()) + 1);
    EXPECT_STREQ(*Lines(0), "kept") << "appended, not emptied";
    for (size_t i = 0; i < C.Lines.size(); i++)
      EXPECT_EQ(std::string(*Lines(INT(i) + 1)), C.Lines[i]) << i;
  }
}

TEST_F(CanvasTest, JustifiedTextRestoresOriginAndClipAsWholeNumbers) {
  UFont* Font = PageFont();
  Canvas->Font = Font;
  Canvas->OriginX = 10.75f;
  Canvas->OriginY = 3.5f;
  Canvas->ClipWidth = 300.25f;
  Canvas->DrawTextJustified(1, 100, 100, 200, 140, 1.f, 1.f, "%s", "abcd");
  EXPECT_EQ(Canvas->OriginX, 10.f);
  EXPECT_EQ(Canvas->OriginY, 3.f);
  EXPECT_EQ(Canvas->ClipWidth, 300.f);
  // 4 glyphs of 6, the last without spacing: 24 wide, centred in 100.
  EXPECT_EQ(Canvas->PenX, 38.f);
  EXPECT_EQ(Canvas->PenY, 15.f);
  const std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 4u);
  EXPECT_EQ(Tiles[0].X1, 138.f);
  EXPECT_EQ(Tiles[0].Y1, 115.f);
}

TEST_F(CanvasTest, RemappedFontsDrawTheSpaceRecordAndAFailedCacheDrawsFromTexelZero) {
  UFont* Font = PageFont();
  Font->bIsRemapped = 1;
  Font->CharRemap.Set('a', 'a');
  DrawString(Canvas, Font, "ab", DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 0);
  std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 2u);
  EXPECT_EQ(GlyphOf(Tiles[1]), ' ') << "unmapped: the space record";

  // A glyph that uses the cache, with no cache to hold it: one flush and
  // retry, then it is drawn from texel (0, 0).
  Font->bIsRemapped = 0;
  FFontCharacter& C = Font->Characters('c');
  C.bUsesCache = 1;
  C.SourceTextureIndex = 0;
  RI.Batches.clear();
  RI.Calls.clear();
  DrawString(Canvas, Font, "ac", DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 0);
  EXPECT_EQ(std::count(RI.Calls.begin(), RI.Calls.end(), "DrawPrimitive 0 2"), 1) << "'a' flushed by the retry";
  Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 2u);
  EXPECT_EQ(Tiles[1].U1, 0.f);
  EXPECT_EQ(Tiles[1].V1, 0.f);
}

TEST_F(CanvasTest, KettrowFontTrimsRAndCharacter255IsTrimmedOnBothSides) {
  UFont* Font = PageFont("KettrowFont2Big");
  const char Text[] = {'R', char(255), 0};
  const INT Advance = DrawString(Canvas, Font, Text, DWORD(-1), 1.f, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 0);
  EXPECT_EQ(Advance, 5 + 0);
  const std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 2u);
  EXPECT_EQ(Tiles[0].U1 * 256.f, 'R' + 1.f);
  EXPECT_EQ(Tiles[0].X2 - Tiles[0].X1, 5.f);
  EXPECT_EQ(Tiles[1].U1 * 256.f, 255.f + 3.f);
  EXPECT_EQ(Tiles[1].X2 - Tiles[1].X1, 0.f);
}

// The text pen and every measure hold to the 32-bit integers, whatever a
// font, the canvas or a script gives: a glyph width near 2^31, a spacing or
// scale past it. The pen stops at the largest integer instead of wrapping
// round (a wrap moved the next glyph to the far left, and is undefined).
TEST_F(CanvasTest, ThePenAndTheMeasuresHoldToTheIntegers) {
  struct FCase {
    const char* What;
    INT GlyphWidth, ExtraSpacing;
    FLOAT SpacingX, ScaleX;
  };
  const FCase Cases[] = {
      {"a glyph width near 2^31", 0x7FFFFFF0, 0, 0.f, 1.f},
      {"extra spacing of 2^31 - 1", 6, 0x7FFFFFFF, 0.f, 1.f},
      {"a canvas spacing of 3e9", 6, 0, 3e9f, 1.f},
      {"a scale of 1e30", 6, 0, 0.f, 1e30f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    UFont* Font = PageFont();
    Font->Characters('A').GlyphWidth = C.GlyphWidth;
    Font->ExtraSpacing = C.ExtraSpacing;
    Canvas->SpacingX = C.SpacingX;
    Canvas->SetClip(0, 0, 640, 480);
    EXPECT_EQ(DrawString(Canvas, Font, "AAA", DWORD(-1), C.ScaleX, 1.f, 0, 0, FPlane(1, 1, 1, 1), 0, 0), INT_MAX);
    EXPECT_EQ(DrawString(Canvas, Font, "AAA", DWORD(-1), C.ScaleX, 1.f, 100, 0, FPlane(1, 1, 1, 1), 1, 0), INT_MAX);
    INT XL = 0, YL = 0;
    Canvas->ClippedStrLen(Font, C.ScaleX, 1.f, XL, YL, "AAAB");
    EXPECT_EQ(XL, INT_MAX);
    // A clip as wide as a float goes: the line never breaks.
    Canvas->ClipWidth = 3e38f;
    Canvas->SetPos(0, 0);
    Canvas->WrappedPrint(STY_None, XL, YL, Font, C.ScaleX, 1.f, 0, "AAA AAA");
    EXPECT_EQ(XL, INT_MAX);
    TArray<FString> Lines;
    Canvas->WrapStringToArray("AAA AAA", &Lines, 3e38f, Font, '|');
    EXPECT_EQ(Lines.Num(), 1);
    Canvas->SpacingX = 0.f;
    Canvas->CanvasUtil->Flush(1);
  }
}

// A text that wraps into more lines than an array holds keeps its first
// lines and drops the rest with one warning, instead of stopping the program
// at the array's limit (a run of line breaks, or long text in a narrow box).
TEST_F(CanvasTest, WrapStringToArrayStopsAtTheArraysLimit) {
  Canvas->Font = PageFont();
  const std::string Breaks(TArray<FString>::Limit + 10, '|'), Letters(TArray<FString>::Limit + 10, 'a');
  for (const std::string* Text : {&Breaks, &Letters}) {
    SCOPED_TRACE(Text == &Breaks ? "line breaks" : "one letter a line");
    Warn.Lines.clear();
    TArray<FString> Lines;
    Lines.AddItem(FString("kept"));
    Canvas->WrapStringToArray(Text->c_str(), &Lines, 3.f, nullptr, '|');
    EXPECT_EQ(Lines.Num(), TArray<FString>::Limit);
    EXPECT_STREQ(*Lines(0), "kept");
    ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
    EXPECT_NE(Warn.Lines[0].find("more than 65504 lines"), std::string::npos) << Warn.All();
  }
}

}  // namespace
