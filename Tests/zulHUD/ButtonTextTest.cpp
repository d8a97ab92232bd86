// The HUD's button-picture text, arcs and clock pies on a recording canvas:
// the markup's glyphs, measuring against drawing, word wrapping, the
// justified line and the bounded layout, and the fans' triangles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Tests/Support/Engine/CanvasTestFixture.h"
#include "zulHUD/KettrowHUD.h"

namespace {

class KettrowHUDTextTest : public FCanvasTestBase {
public:
  void SetUp() override {
    FCanvasTestBase::SetUp();
    Canvas->Font = PageFont();
    HUD = (AKettrowHUD*)Make(AKettrowHUD::StaticClass());
    HUD->TextScaleX = HUD->TextScaleY = 1.f;
    HUD->IconScaleX = HUD->IconScaleY = HUD->IconScale = 1.f;
    Atlas1 = NewTexture(64, 64, "Atlas1");
    Atlas2 = NewTexture(64, 64, "Atlas2");
    HUD->GlyphAtlas1 = Atlas1;
    HUD->GlyphAtlas2 = Atlas2;
    HUD->GlyphScaleX1 = HUD->GlyphScaleY1 = HUD->GlyphScaleX2 = HUD->GlyphScaleY2 = 1.f;
    HUD->GlyphScaleX3 = HUD->GlyphScaleY3 = 1.f;
    // Set 1: entry 0 is 32 x 16, entries 1 to 3 small, entry 4 32 wide.
    for (FTextureStruct R : {FTextureStruct{0, 0, 32, 16}, FTextureStruct{0, 16, 4, 4}, FTextureStruct{0, 16, 4, 4},
                             FTextureStruct{0, 16, 4, 4}, FTextureStruct{32, 0, 32, 8}})
      HUD->GlyphRects1.AddItem(R);
    HUD->GlyphRects2.AddItem(FTextureStruct{0, 0, 8, 8});
    HUD->GlyphRects2.AddItem(FTextureStruct{8, 0, 20, 12});
  }
  void Measure(const std::string& Text, INT& XL, INT& YL, FLOAT Scale = 1.f) {
    HUD->ClippedStrLenWithButtons(Canvas, Canvas->Font, Scale, Scale, XL, YL, Text.c_str());
  }
  INT Draw(const std::string& Text, INT Pass) {
    return HUD->DrawStringWithButtons(Canvas, Canvas->Font, Text.c_str(), 9999, 1.f, 1.f, 0, 0, 16, Pass,
                                      FPlane(1, 1, 1, 1), 0, 0);
  }
  std::vector<std::string> Wrap(const std::string& Text, FLOAT Width, std::vector<INT>* OutHeights = nullptr) {
    TArray<FString> Lines;
    TArray<INT> Heights;
    HUD->WrapStringToArrayWithButtons(Canvas, Text.c_str(), &Lines, 1.f, 1.f, Width, &Heights, '|');
    std::vector<std::string> Out;
    for (INT i = 0; i < Lines.Num(); i++)
      Out.push_back(*Lines(i));
    if (OutHeights)
      for (INT i = 0; i < Heights.Num(); i++)
        OutHeights->push_back(Heights(i));
    EXPECT_EQ(Lines.Num(), Heights.Num());
    return Out;
  }

  AKettrowHUD* HUD = nullptr;
  UTexture* Atlas1 = nullptr;
  UTexture* Atlas2 = nullptr;
};

const std::string Esc = "\x1b";

TEST_F(KettrowHUDTextTest, GlyphsMeasureAndDrawInPassOneOnly) {
  INT XL, YL;
  Measure(Esc + "\x0a", XL, YL);
  EXPECT_EQ(XL, 32);
  EXPECT_EQ(YL, 16);
  EXPECT_EQ(Draw(Esc + "\x0a", 1), 32);
  std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 1u);
  EXPECT_FLOAT_EQ(Tiles[0].X1, 0.f);
  EXPECT_FLOAT_EQ(Tiles[0].Y1, 0.f);
  EXPECT_FLOAT_EQ(Tiles[0].X2, 32.f);
  EXPECT_FLOAT_EQ(Tiles[0].Y2, 16.f);
  EXPECT_FLOAT_EQ(Tiles[0].U1, 0.f);
  EXPECT_FLOAT_EQ(Tiles[0].U2, 0.5f);
  EXPECT_FLOAT_EQ(Tiles[0].V2, 0.25f);
  // Pass 2 draws the letters, not the glyph; the advance is the same.
  RI.Batches.clear();
  EXPECT_EQ(Draw(Esc + "\x0a" + "a", 2), Draw(Esc + "\x0a" + "a", 1));
}

TEST_F(KettrowHUDTextTest, CodesSelectTheirSetOrNothing) {
  struct FCodeCase {
    std::string Text;
    INT XL, YL;
  } const Cases[] = {
      {Esc + "\x50", 0, 0},               // 80: nothing
      {Esc + "\x51", 20, 12},             // 81: entry 1 of set 2
      {Esc + "\x5b", 0, 0},               // 91: entry 11 of set 2, beyond it
      {"a" + Esc + "\x64" + "b", 12, 10}, // 100: set 3 is empty, the letters alone
      {Esc + "\x80" + "a", 6, 10},        // negative as a signed char
      {Esc + Esc + "a", 6, 10},           // an escape as the code byte starts nothing
  };
  for (const FCodeCase& C : Cases) {
    INT XL, YL;
    Measure(C.Text, XL, YL);
    EXPECT_EQ(XL, C.XL) << C.Text.size();
    EXPECT_EQ(YL, C.YL) << C.Text.size();
  }
}

TEST_F(KettrowHUDTextTest, DrawingAdvancesByTheLastSpacingMeasuringDoesNot) {
  Canvas->SpacingX = 2.f;
  INT XL, YL;
  Measure("ab", XL, YL);
  EXPECT_EQ(XL, 8 + 6);
  EXPECT_EQ(Draw("ab", 2), 16);
  EXPECT_EQ(Draw("ab", 1), 16);
  EXPECT_EQ(Draw("ab", 0), 16);
  // Empty text: no width and the unscaled height of "W".
  Measure("", XL, YL, 2.f);
  EXPECT_EQ(XL, 0);
  EXPECT_EQ(YL, 10);
  Canvas->Font = nullptr;
  Measure("ab", XL, YL);
  EXPECT_EQ(XL, 0);
  EXPECT_EQ(YL, 0);
}

TEST_F(KettrowHUDTextTest, WrappingBreaksAtSpacesAndCutsOverlongWords) {
  std::vector<INT> Heights;
  EXPECT_EQ(Wrap("|ab", 100.f, &Heights), (std::vector<std::string>{"", "ab"}));
  EXPECT_EQ(Heights, (std::vector<INT>{10, 10}));
  Heights.clear();
  EXPECT_EQ(Wrap("ab||cd", 100.f, &Heights), (std::vector<std::string>{"ab", "", "cd"}));
  EXPECT_EQ(Heights, (std::vector<INT>{10, 10, 10}));
  EXPECT_EQ(Wrap("abcdef", 20.f), (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(Wrap("ab", 4.f), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Wrap("  ab cd", 30.f), (std::vector<std::string>{"  ab", "cd"}));
  // A glyph wider than the box: its escape alone, its code byte next.
  EXPECT_EQ(Wrap(Esc + "\x0e", 20.f), (std::vector<std::string>{Esc, "\x0e"}));
}

TEST_F(KettrowHUDTextTest, JustifiedLinesWiderThanTheirBoxStartAtOrLeftOfIt) {
  HUD->DrawTextJustifiedWithButtons(Canvas, 1, 50.f, 0.f, 60.f, 10.f, 1.f, 1.f, 10, 2, "%s", "abcd");
  EXPECT_FLOAT_EQ(Canvas->PenX, 0.f);
  HUD->DrawTextJustifiedWithButtons(Canvas, 2, 50.f, 0.f, 60.f, 10.f, 1.f, 1.f, 10, 2, "%s", "abcd");
  EXPECT_FLOAT_EQ(Canvas->PenX, -14.f);
  EXPECT_FLOAT_EQ(Canvas->OriginX, 0.f);
}

TEST_F(KettrowHUDTextTest, BoundedLayoutAlignsSkipsAndReportsItsArea) {
  // ESC 2 right-aligns its line and the ones after it.
  FLOAT X = 100.f, Y = 0.f, XL = 200.f, YL = 100.f;
  HUD->DrawTextBoundedWithButtons(Canvas, (Esc + "\x02" + "ab|cd").c_str(), 0, 0, X, Y, XL, YL, 1.f, 1.f, 2);
  EXPECT_FLOAT_EQ(X, 288.f);
  EXPECT_FLOAT_EQ(XL, 12.f);
  EXPECT_FLOAT_EQ(YL, 20.f);
  std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 4u);
  EXPECT_FLOAT_EQ(Tiles[0].X1, 288.f);
  EXPECT_FLOAT_EQ(Tiles[2].X1, 288.f);

  // Centred vertically, a text taller than its box skips the lines above it.
  RI.Batches.clear();
  X = 0.f, Y = 100.f, XL = 200.f, YL = 10.f;
  HUD->DrawTextBoundedWithButtons(Canvas, "a|b|c", 0, 1, X, Y, XL, YL, 1.f, 1.f, 2);
  EXPECT_FLOAT_EQ(Y, 100.f);
  for (const FTile& T : Flushed())
    EXPECT_NE(GlyphOf(T), INT('a'));

  // Unwrapped (XL 0), the one line keeps its delimiter and its measured height.
  X = 0.f, Y = 0.f, XL = 0.f, YL = 0.f;
  HUD->DrawTextBoundedWithButtons(Canvas, "ab|cd", 0, 0, X, Y, XL, YL, 1.f, 1.f, 0);
  EXPECT_FLOAT_EQ(XL, 30.f);
  EXPECT_FLOAT_EQ(YL, 10.f);

  // No line: the corner as given, nothing used.
  X = 5.f, Y = 7.f, XL = 50.f, YL = 50.f;
  HUD->DrawTextBoundedWithButtons(Canvas, "", 0, 0, X, Y, XL, YL, 1.f, 1.f, 2);
  EXPECT_FLOAT_EQ(X, 5.f);
  EXPECT_FLOAT_EQ(Y, 7.f);
  EXPECT_FLOAT_EQ(XL, 0.f);
  EXPECT_FLOAT_EQ(YL, 0.f);
}

// The triangles of the recorded batches.
std::vector<FCanvasVertex> Vertices(FTileRecorder& RI) {
  std::vector<FCanvasVertex> Out;
  for (const auto& B : RI.Batches)
    Out.insert(Out.end(), B.begin(), B.end());
  return Out;
}

// The angle of a rim point around Centre: 0 up, growing clockwise.
DOUBLE AngleOf(const FCanvasVertex& V, FLOAT CX, FLOAT CY) {
  return std::atan2(DOUBLE(V.Position.X - CX), -DOUBLE(V.Position.Y - CY));
}

TEST_F(KettrowHUDTextTest, ArcsCoverTheirFractionCentredOnTheirYaw) {
  UTexture* Arc = NewTexture(128, 64, "Arc");
  const FVector Centre(200.f, 200.f, 0.f);
  HUD->RenderArc(Arc, 94.f, 0.f, 49.f, 49.f, Centre, 40.f, 64, 16384, 0.25f, FColor(1, 2, 3, 255), HUD, Canvas);
  Canvas->CanvasUtil->Flush(1);
  std::vector<FCanvasVertex> V = Vertices(RI);
  ASSERT_GE(V.size(), 3u);
  ASSERT_EQ(V.size() % 3, 0u);
  const DOUBLE Degree = 3.14159265358979 / 180.0;
  EXPECT_NEAR(AngleOf(V[1], 200.f, 200.f), 45.0 * Degree, 0.01 * Degree);
  EXPECT_NEAR(AngleOf(V.back(), 200.f, 200.f), 135.0 * Degree, 0.01 * Degree);
  EXPECT_EQ(V[0].Color, FColor(1, 2, 3, 255));

  // A half ring in 4 segments a turn: two triangles; 0.3 of one: the second
  // shortened to end on the arc's end.
  RI.Batches.clear();
  HUD->RenderArc(Arc, 0.f, 0.f, 49.f, 49.f, Centre, 40.f, 4, 0, 0.3f, FColor(255, 255, 255, 255), HUD, Canvas);
  Canvas->CanvasUtil->Flush(1);
  V = Vertices(RI);
  ASSERT_EQ(V.size(), 6u);
  EXPECT_NEAR(AngleOf(V[5], 200.f, 200.f), 0.3 * 3.14159265358979, 1e-4);

  // No segments and no fraction draw nothing.
  RI.Batches.clear();
  HUD->RenderArc(Arc, 0.f, 0.f, 49.f, 49.f, Centre, 40.f, 0, 0, 0.5f, FColor(255, 255, 255, 255), HUD, Canvas);
  HUD->RenderArc(Arc, 0.f, 0.f, 49.f, 49.f, Centre, 40.f, 16, 0, 0.f, FColor(255, 255, 255, 255), HUD, Canvas);
  Canvas->CanvasUtil->Flush(1);
  EXPECT_TRUE(Vertices(RI).empty());
}

TEST_F(KettrowHUDTextTest, ClockPiesRunCounterClockwiseFromTheTop) {
  UTexture* Pie = NewTexture(64, 64, "Pie");
  AHUDClockIcon* Clock = (AHUDClockIcon*)Make(AHUDClockIcon::StaticClass());
  Clock->ClockColor = FColor(9, 8, 7, 255);
  const FVector Offset(-100.f, -100.f, 0.f);
  Clock->RenderClock(Pie, 0.f, 0.f, 32.f, 32.f, Offset, 40.f, 8, 0.f, HUD, Canvas);
  Canvas->CanvasUtil->Flush(1);
  EXPECT_TRUE(Vertices(RI).empty());
  Clock->RenderClock(Pie, 0.f, 0.f, 32.f, 32.f, Offset, 40.f, 8, 1.f, HUD, Canvas);
  Canvas->CanvasUtil->Flush(1);
  const std::vector<FCanvasVertex> V = Vertices(RI);
  // Eight segments; single-precision steps may leave a sliver at the end.
  ASSERT_GE(V.size(), 24u);
  ASSERT_LE(V.size(), 27u);
  EXPECT_NEAR(V[23].Position.X, 540.f, 1e-3);
  EXPECT_NEAR(V[23].Position.Y, 358.f, 1e-3);
  const FLOAT CX = 540.f, CY = 380.f;  // the 640 x 480 canvas's corner plus the offset
  EXPECT_FLOAT_EQ(V[0].Position.X, CX);
  EXPECT_FLOAT_EQ(V[0].Position.Y, CY);
  // The first rim point is straight up (0.55 of the radius per axis), the
  // next one a segment counter-clockwise.
  EXPECT_NEAR(V[1].Position.X, CX, 1e-3);
  EXPECT_NEAR(V[1].Position.Y, CY - 22.f, 1e-3);
  EXPECT_LT(V[2].Position.X, CX);
  EXPECT_EQ(V[2].Color, FColor(9, 8, 7, 255));
  Clock->RenderClock(Pie, 0.f, 0.f, 32.f, 32.f, Offset, 40.f, 0, 1.f, HUD, Canvas);

  // A unit icon needs the viewport player's view: without one, nothing.
  RI.Batches.clear();
  AInWorldUnitIcon* Unit = (AInWorldUnitIcon*)Make(AInWorldUnitIcon::StaticClass());
  Unit->UnitClockColor = FColor(4, 5, 6, 255);
  Unit->RenderClock(Pie, 0.f, 0.f, 32.f, 32.f, FVector(1000.f, 0.f, 0.f), 20.f, 25.f, Canvas);
  Canvas->CanvasUtil->Flush(1);
  EXPECT_TRUE(Vertices(RI).empty());
}

// Fractions and segment counts a script may pass: a pie covers one turn at
// most (a fraction of infinity or millions of turns is the whole disc) in at
// most 1024 steps; a fraction that is no number or minus infinity draws
// nothing. Each call ends.
TEST_F(KettrowHUDTextTest, ClockPiesEndForAnyFractionAndSegmentCount) {
  UTexture* Pie = NewTexture(64, 64, "Pie");
  AHUDClockIcon* Clock = (AHUDClockIcon*)Make(AHUDClockIcon::StaticClass());
  const FLOAT Inf = std::numeric_limits<FLOAT>::infinity();
  struct FCase {
    FLOAT Fraction;
    INT Segments;
    size_t MinVertices, MaxVertices;
  };
  const FCase Cases[] = {
      {Inf, 8, 24, 27},          {1e7f, 8, 24, 27},     {3e38f, 8, 24, 27},
      {-Inf, 8, 0, 0},           {std::nanf(""), 8, 0, 0},
      {1.f, 0x7fffffff, 3 * 1024, 3 * 1025}, {Inf, 0x7fffffff, 3 * 1024, 3 * 1025},
      {0.5f, 8, 12, 15},
  };
  for (const FCase& C : Cases) {
    RI.Batches.clear();
    Clock->RenderClock(Pie, 0.f, 0.f, 32.f, 32.f, FVector(-100.f, -100.f, 0.f), 40.f, C.Segments, C.Fraction, HUD,
                       Canvas);
    Canvas->CanvasUtil->Flush(1);
    const size_t N = Vertices(RI).size();
    EXPECT_GE(N, C.MinVertices) << C.Fraction << " in " << C.Segments;
    EXPECT_LE(N, C.MaxVertices) << C.Fraction << " in " << C.Segments;
  }
  // The unit icon's pie: a percentage of minus infinity or far below 0.
  MakeViewingPlayer();
  AInWorldUnitIcon* Unit = (AInWorldUnitIcon*)Make(AInWorldUnitIcon::StaticClass());
  for (FLOAT Percent : {-Inf, -1e9f, Inf, std::nanf("")}) {
    RI.Batches.clear();
    Unit->RenderClock(Pie, 0.f, 0.f, 32.f, 32.f, FVector(1000.f, 0.f, 0.f), 20.f, Percent, Canvas);
    Canvas->CanvasUtil->Flush(1);
    EXPECT_LE(Vertices(RI).size(), 3u * 17u) << Percent;
  }
}

TEST_F(KettrowHUDTextTest, UnitIconsShowThePartNotDoneAtTheirWorldPoint) {
  MakeViewingPlayer();
  UTexture* Pie = NewTexture(64, 64, "Pie");
  AInWorldUnitIcon* Unit = (AInWorldUnitIcon*)Make(AInWorldUnitIcon::StaticClass());
  Unit->UnitClockColor = FColor(4, 5, 6, 255);
  auto Draw = [&](const FVector& Where, FLOAT Percent) {
    RI.Batches.clear();
    Unit->RenderClock(Pie, 0.f, 0.f, 32.f, 32.f, Where, 20.f, Percent, Canvas);
    Canvas->CanvasUtil->Flush(1);
    return Vertices(RI);
  };
  EXPECT_TRUE(Draw(FVector(1000.f, 0.f, 0.f), 100.f).empty());
  EXPECT_TRUE(Draw(FVector(-1000.f, 0.f, 0.f), 75.f).empty()) << "behind the camera";
  // 75 %: a quarter from the top, counter-clockwise, in eighths of a half turn.
  const std::vector<FCanvasVertex> V = Draw(FVector(1000.f, 0.f, 0.f), 75.f);
  ASSERT_GE(V.size(), 12u);
  ASSERT_LE(V.size(), 15u);
  EXPECT_NEAR(V[0].Position.X, 320.f, 0.01f);
  EXPECT_NEAR(V[0].Position.Y, 240.f, 0.01f);
  EXPECT_NEAR(V[1].Position.Y, 220.f, 0.01f);   // the top
  EXPECT_NEAR(V[11].Position.X, 300.f, 0.01f);  // the left, a quarter on
  EXPECT_NEAR(V[11].Position.Y, 240.f, 0.01f);
  EXPECT_EQ(V[0].Color, FColor(4, 5, 6, 255));
}

}  // namespace
