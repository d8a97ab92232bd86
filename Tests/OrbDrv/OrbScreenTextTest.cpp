// Screen text: justification, the caption font's extent and encoding, the
// outline, and the ROM and caption fonts drawn.
#include "OrbDrv/OrbFont.h"

#include "GXRender/VideoBase.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/Media/FNT.h"
#include "Tests/OrbDrv/OrbScreenFixture.h"
#include "Tools/ScreenMedia/FontFiles.h"
#include "Tools/ScreenMedia/SampleMedia.h"

namespace {

// A caption font of one glyph, 'X': a single fully covered texel, advance 3.
std::vector<uint8_t> DotFont() {
  FRasterFont Font;
  Font.PixelSize = 1, Font.Ascent = 1, Font.LineHeight = 1;
  FRasterGlyph G;
  G.Code = 'X', G.bPresent = true, G.Width = 1, G.Height = 1, G.Advance = 3;
  G.Coverage = {255};
  Font.Glyphs.push_back(G);
  return BuildGxfFontFile(Font);
}

std::vector<uint8_t> CaptionFont() {
  std::vector<uint8_t> Out;
  std::string Error;
  // EXPECT, since a function that returns a value can't use ASSERT; on failure the caller goes on
  // with whatever Out holds.
  EXPECT_TRUE(SampleCaptionFontFile(Out, Error)) << Error;
  return Out;
}

}  // namespace

using OrbScreenTextTest = OrbScreenTest;

TEST_F(OrbScreenTextTest, JustificationPlacesTheLineAboutX) {
  // With width 100 at x 320: centred starts at 320 - 100 / 2 = 270, right at 320 - 100 = 220, left
  // at x itself.
  EXPECT_EQ(JustifiedStart(320, 100, OrbFont::JUSTIFY_Centre), 270);
  EXPECT_EQ(JustifiedStart(320, 100, OrbFont::JUSTIFY_Right), 220);
  EXPECT_EQ(JustifiedStart(320, 100, OrbFont::JUSTIFY_Left), 320);

  // A right-justified ROM-font line ends at x; a centred one is centred on it.
  OrbFont* Font = new OrbFont(true);
  ASSERT_NE(Font->ROMFont, nullptr);
  FLOAT W, H;
  Font->GetStringExtent("Hello", W, H);
  EXPECT_GT(W, 20);
  EXPECT_EQ(H, 24);
  OrbBase::BeforeRender();
  Font->Begin();
  // DrawString returns the width it drew, which is held equal to what GetStringExtent measured for
  // the same text.
  EXPECT_FLOAT_EQ(Font->DrawString(400, 100, "Hello", GXColor{255, 255, 255, 255}, OrbFont::JUSTIFY_Right), W);
  delete Font;
}

TEST_F(OrbScreenTextTest, TheCaptionFontsExtentIsPointSixOfItsWidthWhateverTheScaling) {
  WriteDiscFile("media/CaptionFont.gxf", CaptionFont());
  OrbFont* Font = new OrbFont(false);
  ASSERT_FALSE(Font->IsROM);
  ASSERT_NE(Font->Font, nullptr);
  Font->SetScaling(2, 3);
  FLOAT W, H;
  Font->GetStringExtent("Greywater", W, H);
  // GetStringWidth measures at scale 1, so the scalings of 2 and 3 would show here if the extent
  // took them in.
  EXPECT_FLOAT_EQ(W, 0.6f * GetStringWidth(Font->Font, "Greywater", 1));
  EXPECT_FLOAT_EQ(H, 0.6f * Font->LineHeight);
  EXPECT_GT(Font->LineHeight, 20);
  delete Font;
}

TEST_F(OrbScreenTextTest, JapaneseSelectsEncodingTwoAndOtherLanguagesThree) {
  WriteDiscFile("media/CaptionFont.gxf", CaptionFont());
  const struct {
    const char* Language;
    uint32_t Encoding;
  } Cases[] = {{"japanese", 2}, {"english", 3}, {"german", 3}, {"dutch", 3}};
  for (const auto& C : Cases) {
    // Set before the font is made, as each pass builds a new OrbFont and reads the encoding its
    // construction chose.
    SetLanguage(C.Language);
    OrbFont* Font = new OrbFont(false);
    ASSERT_NE(Font->Font, nullptr);
    EXPECT_EQ(Font->Font->Encoding, C.Encoding) << C.Language;
    delete Font;
  }
}

TEST_F(OrbScreenTextTest, AMissingOrDamagedCaptionFontFallsBackToTheROMFont) {
  OrbFont* Missing = new OrbFont(false);
  EXPECT_TRUE(Missing->IsROM);
  EXPECT_EQ(Missing->Font, nullptr);
  EXPECT_NE(Missing->ROMFont, nullptr);
  EXPECT_EQ(Missing->LineHeight, 24);
  delete Missing;
  std::vector<uint8_t> Damaged = CaptionFont();
  // Cutting the file in half leaves one that exists but is incomplete, a different way to the ROM
  // font from the absent file above.
  Damaged.resize(Damaged.size() / 2);
  WriteDiscFile("media/CaptionFont.gxf", Damaged);
  OrbFont* Cut = new OrbFont(false);
  EXPECT_TRUE(Cut->IsROM);
  delete Cut;
}

TEST_F(OrbScreenTextTest, AnOutlinedGlyphPaintsFourBlackCopiesUnderIt) {
  WriteDiscFile("media/CaptionFont.gxf", DotFont());
  OrbFont* Font = new OrbFont(false);
  ASSERT_FALSE(Font->IsROM);
  Font->BaseScale = 1;  // one texel a pixel
  // A grey frame (the display copy's clear), then the glyph.
  OrbBase::BeforeRender();
  // Grey 90 is neither the outline's 0 nor the glyph's 255, so each pixel read below tells which
  // of the three painted it. The GX_TRUE on the copy clears the frame buffer to this colour after
  // copying.
  GXSetCopyClear(GXColor{90, 90, 90, 255}, 0xFFFFFF);
  GXCopyDisp(gpCurrentBuffer, GX_TRUE);
  Font->Begin();
  Font->DrawString(100, 50, "X", GXColor{255, 255, 255, 255});
  auto At = [](uint32_t X, uint32_t Y) { return GXGetEmbeddedFrameBuffer().GetColor(X, Y); };
  EXPECT_EQ(At(100, 50).r, 255);
  // The four copies sit one pixel off diagonally: for a glyph at 100, 50 they fall on x 99 and
  // 101, y 49 and 51.
  for (auto [X, Y] : {std::pair{99, 49}, {99, 51}, {101, 49}, {101, 51}}) EXPECT_EQ(At(X, Y).r, 0) << X << "," << Y;
  for (auto [X, Y] : {std::pair{100, 49}, {99, 50}, {102, 50}}) EXPECT_NE(At(X, Y).r, 255) << X << "," << Y;
  delete Font;
}

TEST_F(OrbScreenTextTest, FntRefusesAFileWhoseGlyphsLeaveTheirPage) {
  std::vector<uint8_t> File = DotFont();
  EXPECT_GT(FNTGetDataSize(File.data(), uint32_t(File.size())), 0u);
  // Cell x of the one glyph far outside the page.
  File[FNT_HEADER_SIZE + 4] = 0xFF, File[FNT_HEADER_SIZE + 5] = 0xF0;
  EXPECT_EQ(FNTGetDataSize(File.data(), uint32_t(File.size())), 0u);
  std::vector<uint8_t> Short = DotFont();
  // Four bytes after the header end the file just before the glyph's cell x, so its record is cut
  // short.
  Short.resize(FNT_HEADER_SIZE + 4);
  EXPECT_EQ(FNTGetDataSize(Short.data(), uint32_t(Short.size())), 0u);
}
