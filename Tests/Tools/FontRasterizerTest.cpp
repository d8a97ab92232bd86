// The font tool's rasteriser on DejaVu Sans: cells, advances, offsets and failures.
#include "Tools/FontKit/FontRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

const FRasterGlyph& GlyphOf(const FRasterFont& Font, uint32_t Code) {
  return Font.Glyphs.at(Code - Font.Glyphs.front().Code);
}

TEST(FontRasterizerTest, RasterisesPrintableLatinWithMetricsAndCoverage) {
  FRasterFont Font;
  std::string Error;
  ASSERT_TRUE(RasterizeFontRange(DEJAVU_SANS_TTF, 16, 32, 126, Font, Error)) << Error;
  ASSERT_EQ(Font.Glyphs.size(), 95u);
  EXPECT_EQ(Font.PixelSize, 16);
  EXPECT_GT(Font.Ascent, 10);
  EXPECT_GT(Font.Descent, 0);
  EXPECT_GE(Font.LineHeight, Font.Ascent + Font.Descent);
  for (size_t I = 0; I < Font.Glyphs.size(); ++I) {
    const FRasterGlyph& G = Font.Glyphs[I];
    SCOPED_TRACE(G.Code);
    EXPECT_EQ(G.Code, 32 + I);
    EXPECT_TRUE(G.bPresent);
    EXPECT_GT(G.Advance, 0);
    ASSERT_EQ(G.Coverage.size(), size_t(G.Width) * G.Height);
    // Every cell lies inside the line, and no printable glyph but the space is blank.
    EXPECT_GE(G.OffsetY, 0);
    EXPECT_LE(G.OffsetY + G.Height, Font.Ascent + Font.Descent + 1);
    if (G.Code != ' ') {
      EXPECT_GT(std::accumulate(G.Coverage.begin(), G.Coverage.end(), 0), 0);
    }
  }
  const FRasterGlyph& Space = GlyphOf(Font, ' ');
  EXPECT_EQ(Space.Width, 0);
  EXPECT_TRUE(Space.Coverage.empty());
  EXPECT_GT(GlyphOf(Font, 'W').Advance, GlyphOf(Font, 'i').Advance);
  // 'g' reaches below the baseline, '-' sits above it, '_' below the x-height.
  EXPECT_GT(GlyphOf(Font, 'g').OffsetY + GlyphOf(Font, 'g').Height, Font.Ascent);
  EXPECT_LT(GlyphOf(Font, '-').OffsetY + GlyphOf(Font, '-').Height, Font.Ascent);
  // A vertical bar's middle row is nearly solid ink; an anti-aliased 'O' has grey edges.
  const FRasterGlyph& Bar = GlyphOf(Font, '|');
  const uint8_t* Mid = &Bar.Coverage[size_t(Bar.Height / 2) * Bar.Width];
  EXPECT_GT(*std::max_element(Mid, Mid + Bar.Width), 200);
  const FRasterGlyph& O = GlyphOf(Font, 'O');
  EXPECT_TRUE(std::any_of(O.Coverage.begin(), O.Coverage.end(), [](uint8_t C) { return C > 0 && C < 255; }));
}

TEST(FontRasterizerTest, LargerSizesGiveLargerGlyphsAndCodesWithoutGlyphsAreEmpty) {
  FRasterFont Small, Large;
  std::string Error;
  ASSERT_TRUE(RasterizeFontRange(DEJAVU_SANS_TTF, 12, 'A', 'A', Small, Error)) << Error;
  ASSERT_TRUE(RasterizeFontRange(DEJAVU_SANS_TTF, 32, 'A', 'A', Large, Error)) << Error;
  EXPECT_GT(Large.Glyphs[0].Height, Small.Glyphs[0].Height);
  EXPECT_GT(Large.Glyphs[0].Advance, Small.Glyphs[0].Advance);

  // Latin-1's C1 controls have no glyphs; its letters do.
  FRasterFont Latin1;
  ASSERT_TRUE(RasterizeFontRange(DEJAVU_SANS_TTF, 16, 0x80, 0xFF, Latin1, Error)) << Error;
  const FRasterGlyph& Control = GlyphOf(Latin1, 0x85);
  EXPECT_FALSE(Control.bPresent);
  EXPECT_EQ(Control.Advance, 0);
  EXPECT_TRUE(Control.Coverage.empty());
  EXPECT_TRUE(GlyphOf(Latin1, 0xE9).bPresent);  // é
  EXPECT_GT(GlyphOf(Latin1, 0xE9).Width, 0);
}

TEST(FontRasterizerTest, RefusesMissingFilesNonFontsAndBadArguments) {
  struct FCase {
    const char* Path;
    int32_t Size;
    uint32_t First, Last;
  };
  const FCase Cases[] = {
      {"/nonexistent/NoSuchFont.ttf", 16, 32, 126},
      {"/proc/self/status", 16, 32, 126},  // readable, not a font
      {DEJAVU_SANS_TTF, 0, 32, 126},
      {DEJAVU_SANS_TTF, -4, 32, 126},
      {DEJAVU_SANS_TTF, 16, 126, 32},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Path);
    FRasterFont Font;
    Font.Glyphs.resize(3);
    std::string Error;
    EXPECT_FALSE(RasterizeFontRange(C.Path, C.Size, C.First, C.Last, Font, Error));
    EXPECT_NE(Error.find(C.Path), std::string::npos) << Error;
    EXPECT_TRUE(Font.Glyphs.empty());
  }
}

}  // namespace
