// Framed panels (stretched and tiled frames, the tiled fill and its
// generator) and text laid out in a box.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Tests/Support/Engine/CanvasTestFixture.h"

namespace {

// A tile in texels of a Size x Size image.
struct FPanelPiece {
  FLOAT X, Y, W, H, U, V, UL, VL;
};

class CanvasPanelsTest : public FCanvasTestBase {
public:
  std::vector<FPanelPiece> Pieces(FLOAT Size) {
    std::vector<FPanelPiece> Out;
    for (const FTile& T : Flushed())
      Out.push_back({T.X1, T.Y1, T.X2 - T.X1, T.Y2 - T.Y1, T.U1 * Size, T.V1 * Size, (T.U2 - T.U1) * Size,
                     (T.V2 - T.V1) * Size});
    return Out;
  }
  static void ExpectPiece(const FPanelPiece& P, const FPanelPiece& Want, const char* What) {
    EXPECT_FLOAT_EQ(P.X, Want.X) << What;
    EXPECT_FLOAT_EQ(P.Y, Want.Y) << What;
    EXPECT_FLOAT_EQ(P.W, Want.W) << What;
    EXPECT_FLOAT_EQ(P.H, Want.H) << What;
    EXPECT_NEAR(P.U, Want.U, 1e-4f) << What;
    EXPECT_NEAR(P.V, Want.V, 1e-4f) << What;
    EXPECT_NEAR(P.UL, Want.UL, 1e-4f) << What;
    EXPECT_NEAR(P.VL, Want.VL, 1e-4f) << What;
  }
};

TEST_F(CanvasPanelsTest, StretchedFramesKeepTheCornersAndStretchOneTexelStrips) {
  UTexture* Frame = NewTexture(16, 16);
  Canvas->DrawTileStretchedClip(Frame, 0.f, 0.f, 100.f, 40.f, 0.f, 0.f, 16.f, 16.f);
  std::vector<FPanelPiece> P = Pieces(16.f);
  ASSERT_EQ(P.size(), 9u);
  ExpectPiece(P[0], {8, 0, 84, 8, 8, 0, 1, 8}, "top band");
  ExpectPiece(P[1], {8, 32, 84, 8, 8, 8, 1, 8}, "bottom band");
  ExpectPiece(P[2], {0, 8, 8, 24, 0, 8, 8, 1}, "left band");
  ExpectPiece(P[3], {92, 8, 8, 24, 8, 8, 8, 1}, "right band");
  ExpectPiece(P[4], {8, 8, 84, 24, 8, 8, 1, 1}, "centre");
  ExpectPiece(P[5], {0, 0, 8, 8, 0, 0, 8, 8}, "top left");
  ExpectPiece(P[8], {92, 32, 8, 8, 8, 8, 8, 8}, "bottom right");
  EXPECT_FLOAT_EQ(Canvas->PenX, 0.f);

  // A box smaller than the image: only four half corners.
  RI.Batches.clear();
  Canvas->DrawTileStretchedClip(Frame, 20.f, 30.f, 10.f, 10.f, 0.f, 0.f, 16.f, 16.f);
  P = Pieces(16.f);
  ASSERT_EQ(P.size(), 4u);
  ExpectPiece(P[0], {20, 30, 5, 5, 0, 0, 5, 5}, "top left");
  ExpectPiece(P[3], {25, 35, 5, 5, 11, 11, 5, 5}, "bottom right");
  EXPECT_FLOAT_EQ(Canvas->PenX, 20.f) << "the pen moves to the box";
  EXPECT_FLOAT_EQ(Canvas->PenY, 30.f);
}

TEST_F(CanvasPanelsTest, TiledFramesUseAQuarterBorderAndTheImagesMiddleInRandomPieces) {
  UTexture* Frame = NewTexture(64, 64);
  Canvas->DrawTileTiledClip(Frame, 0.f, 0.f, 200.f, 100.f, 0.f, 0.f, 64.f, 64.f, 0.f, 0.f, 1.f, 1.f, 1);
  const std::vector<FPanelPiece> P = Pieces(64.f);
  // Middle 168 wide at 32 texels per tile: 5 tiles of 4 pieces per edge row;
  // middle 68 high: 2 tiles of 4 pieces per edge column; four corners.
  ASSERT_EQ(P.size(), 20u + 20u + 8u + 8u + 4u);
  for (size_t i = 0; i < 20; i++) {
    EXPECT_FLOAT_EQ(P[i].Y, 0.f);
    EXPECT_FLOAT_EQ(P[i].H, 16.f);
    EXPECT_NEAR(P[i].UL, 8.f, 1e-4f) << "a quarter of the 32-texel middle";
    EXPECT_GE(P[i].U, 16.f - 1e-4f);
    EXPECT_LE(P[i].U, 16.f + 24.f);
  }
  EXPECT_FLOAT_EQ(P[0].X, 16.f);
  EXPECT_FLOAT_EQ(P[19].X + P[19].W, 184.f) << "cells meet without gaps";
  ExpectPiece(P[56], {0, 0, 16, 16, 0, 0, 16, 16}, "top-left corner");
  ExpectPiece(P[59], {184, 84, 16, 16, 48, 48, 16, 16}, "bottom-right corner");
}

TEST_F(CanvasPanelsTest, FillsRepeatTheirPatternAndNegativeCountsDrawWholeCopies) {
  UTexture* Image = NewTexture(64, 64);
  Canvas->DrawFillAreaTiled(Image, 0, 0, 100, 50, 2, 1, 0, 0, 64, 64);
  const std::vector<FPanelPiece> First = Pieces(64.f);
  RI.Batches.clear();
  Canvas->DrawFillAreaTiled(Image, 0, 0, 100, 50, 2, 1, 0, 0, 64, 64);
  const std::vector<FPanelPiece> Second = Pieces(64.f);
  ASSERT_EQ(First.size(), 32u);
  ASSERT_EQ(Second.size(), First.size());
  bool bVaried = false;
  for (size_t i = 0; i < First.size(); i++) {
    ExpectPiece(Second[i], First[i], "same pattern");
    bVaried = bVaried || First[i].U != First[0].U;
  }
  EXPECT_TRUE(bVaried);

  RI.Batches.clear();
  Canvas->DrawFillAreaTiled(Image, 0, 0, 30, 10, -3, -1, 4, 8, 16, 16);
  const std::vector<FPanelPiece> Copies = Pieces(64.f);
  ASSERT_EQ(Copies.size(), 3u);
  for (INT i = 0; i < 3; i++)
    ExpectPiece(Copies[size_t(i)], {FLOAT(10 * i), 0, 10, 10, 4, 8, 16, 16}, "whole copy");

  // The generator: 1 + the seed's low 23 bits / 2^23, minus 1.
  Canvas->DrawFillAreaTiled(Image, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1);  // a count of 0 draws and reseeds nothing
  Canvas->DrawFillAreaTiled(Image, 0, 0, 1, 1, -1, -1, 0, 0, 1, 1);
  const DWORD Seed = 2165468u * 196314165u + 907633515u;
  const DWORD Next = Seed * 196314165u + 907633515u;
  const DWORD Third = Next * 196314165u + 907633515u;
  EXPECT_FLOAT_EQ(UCanvas::GetRandTile(), FLOAT(Third & 0x7FFFFF) / 8388608.f);
}

// Counts a tiny scale or a script can give: never more pieces on an axis
// than the area has pixels, each at least a pixel, and every call ends.
TEST_F(CanvasPanelsTest, AFillHasNoMorePiecesThanItsAreaHasPixels) {
  UTexture* Image = NewTexture(64, 64);
  struct FCase {
    INT W, H, CountX, CountY;
    size_t Pieces;
  };
  const FCase Cases[] = {
      {100, 50, 2, 1, 32},
      {100, 50, 0x7fffffff, 1, 100 * 4},
      {100, 50, -0x7fffffff - 1, -1, 100},
      {100, 50, 1000, 1000, 100 * 50},
      {3, 2, -0x7fffffff, 0x7fffffff, 3 * 2},
  };
  for (const FCase& C : Cases) {
    RI.Batches.clear();
    Canvas->DrawFillAreaTiled(Image, 0, 0, C.W, C.H, C.CountX, C.CountY, 0, 0, 64, 64);
    const std::vector<FPanelPiece> P = Pieces(64.f);
    EXPECT_EQ(P.size(), C.Pieces) << C.CountX << " x " << C.CountY;
    for (const FPanelPiece& Piece : P) {
      EXPECT_GE(Piece.W, 1.f) << C.CountX;
    }
  }
  // A tiled frame at a scale that saturates its tile counts.
  for (FLOAT Scale : {1e-30f, 1e-9f}) {
    RI.Batches.clear();
    Canvas->DrawTileTiledClip(Image, 0.f, 0.f, 100.f, 80.f, 0.f, 0.f, 64.f, 64.f, 0.f, 0.f, Scale, Scale, 0);
    EXPECT_LE(Flushed().size(), size_t(100 * 80 + 4 * 100 + 4)) << Scale;
  }
}

// A script's panel may be as large, and lie as far out, as a float goes: the
// fill has no more cells than the canvas has pixels, draws only the cells on
// or touching the canvas, and its edges hold to the integers (an area
// reaching past 2^31 wrapped round). Cells on the canvas show the pieces they
// show when the whole panel is on it.
TEST_F(CanvasPanelsTest, AFillIsCappedByTheCanvasAndItsEdgesHoldToTheIntegers) {
  UTexture* Image = NewTexture(64, 64);
  struct FCase {
    const char* What;
    FLOAT X, Y, W, H;
  };
  const FCase Cases[] = {
      {"a panel of 1e8 x 1e8", 0.f, 0.f, 1e8f, 1e8f},
      {"a panel reaching past 2^31", 600.f, 400.f, 3e9f, 3e9f},
      {"a panel from far left and above", -2e9f, -2e9f, 2e9f + 100.f, 2e9f + 100.f},
      {"a panel of 3e38", -3e38f, -3e38f, 3e38f, 3e38f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    RI.Batches.clear();
    Canvas->DrawTileTiledClip(Image, C.X, C.Y, C.W, C.H, 0.f, 0.f, 64.f, 64.f, 0.f, 0.f, 1.f, 1.f, 0);
    const std::vector<FTile> Tiles = Flushed();
    EXPECT_LE(Tiles.size(), size_t(640 * 480)) << "no more cells than the canvas has pixels";
    for (const FTile& T : Tiles) {
      EXPECT_TRUE(T.X2 >= 0.f && T.X1 <= 640.f && T.Y2 >= 0.f && T.Y1 <= 480.f)
          << T.X1 << "," << T.Y1 << " " << T.X2 << "," << T.Y2;
      EXPECT_GE(T.X2, T.X1);
      EXPECT_GE(T.Y2, T.Y1);
    }
  }
  // An area whose right edge passes 2^31, and the same cells when the area
  // lies on the canvas: the pieces on the canvas are the same.
  RI.Batches.clear();
  Canvas->DrawFillAreaTiled(Image, 0x7FFFFF00, 0, 0x1000, 10, -1, 1, 0, 0, 64, 64);
  EXPECT_TRUE(Flushed().empty()) << "wholly right of the canvas";
  Canvas->DrawFillAreaTiled(Image, -20, 0, 100, 50, 2, 1, 0, 0, 64, 64);
  const std::vector<FPanelPiece> Shifted = Pieces(64.f);
  RI.Batches.clear();
  Canvas->DrawFillAreaTiled(Image, 0, 0, 100, 50, 2, 1, 0, 0, 64, 64);
  const std::vector<FPanelPiece> Whole = Pieces(64.f);
  ASSERT_EQ(Whole.size(), 32u);
  ASSERT_EQ(Shifted.size(), 32u - 4u) << "the four cells left of the canvas are not drawn";
  for (size_t i = 0; i < Shifted.size(); i++) {
    const size_t j = i + 1 + i / 7;  // the first cell of each row lies off the canvas
    EXPECT_NEAR(Shifted[i].U, Whole[j].U, 1e-4f) << i;
    EXPECT_NEAR(Shifted[i].V, Whole[j].V, 1e-4f) << i;
  }
}

TEST_F(CanvasPanelsTest, DarkTiledPanelsInANetworkedLevelAreDrawnAtAlpha100) {
  APlayerController* PC = (APlayerController*)Make(APlayerController::StaticClass());
  PC->LevelInfo = MakeLevelInfo();
  PC->LevelInfo->NetworkMode = 2;
  Viewport->PlayerActor = PC;
  UTexture* Frame = NewTexture(64, 64);
  Canvas->DrawColor = FColor(0, 0, 0, 200);
  Canvas->DrawTileTiledClip(Frame, 0.f, 0.f, 100.f, 100.f, 0.f, 0.f, 64.f, 64.f, 0.f, 0.f, 1.f, 1.f, 0);
  EXPECT_EQ(Canvas->DrawColor.A, 100);
  Canvas->CanvasUtil->Flush(1);
  ASSERT_FALSE(RI.Batches.empty());
  EXPECT_EQ(RI.Batches[0][0].Color.A, 100);
  // A lighter panel or a standalone level keeps its alpha.
  Canvas->DrawColor = FColor(0, 0, 1, 200);
  Canvas->DrawTileTiledClip(Frame, 0.f, 0.f, 100.f, 100.f, 0.f, 0.f, 64.f, 64.f, 0.f, 0.f, 1.f, 1.f, 0);
  EXPECT_EQ(Canvas->DrawColor.A, 200);
  PC->LevelInfo->NetworkMode = 0;
  Canvas->DrawColor = FColor(0, 0, 0, 200);
  Canvas->DrawTileTiledClip(Frame, 0.f, 0.f, 100.f, 100.f, 0.f, 0.f, 64.f, 64.f, 0.f, 0.f, 1.f, 1.f, 0);
  EXPECT_EQ(Canvas->DrawColor.A, 200);
  Viewport->PlayerActor = nullptr;
}

// An image under one texel leaves the tile count undefined; one tile is used.
TEST_F(CanvasPanelsTest, AMiddleRegionOfNoTexelsUsesOneTile) {
  UTexture* Frame = NewTexture(1, 1);
  Canvas->DrawTileTiledClip(Frame, 0.f, 0.f, 100.f, 100.f, 0.f, 0.f, 0.8f, 0.8f, 0.f, 0.f, 1.f, 1.f, 0);
  const std::vector<FTile> Tiles = Flushed();
  // Edges 4 pieces each, the centre 4 x 4, four corners.
  EXPECT_EQ(Tiles.size(), 4u * 4u + 16u + 4u);
  for (const FTile& T : Tiles)
    EXPECT_FALSE(std::isnan(T.X1) || std::isnan(T.X2) || std::isnan(T.U1) || std::isnan(T.U2));
}

class CanvasBoundedTextTest : public FCanvasTestBase {
public:
  void SetUp() override {
    FCanvasTestBase::SetUp();
    Canvas->Font = PageFont();
  }
  struct FBox {
    FLOAT X, Y, W, H;
  };
  FBox Bounded(const char* Text, BYTE HAlign, BYTE VAlign, FBox Box, INT bMeasureOnly = 0) {
    Canvas->DrawTextBounded(Text, HAlign, VAlign, Box.X, Box.Y, Box.W, Box.H, 1.f, 1.f, bMeasureOnly);
    return Box;
  }
};

TEST_F(CanvasBoundedTextTest, TextIsWrappedAlignedAndTheCoveredBoxReturned) {
  // Width 0: one line however long.
  FBox B = Bounded("AAAA AAAA AAAA", 0, 0, {10, 20, 0, 0});
  EXPECT_FLOAT_EQ(B.X, 10.f);
  EXPECT_FLOAT_EQ(B.Y, 20.f);
  EXPECT_FLOAT_EQ(B.W, 84.f);
  EXPECT_FLOAT_EQ(B.H, 10.f);
  EXPECT_EQ(Flushed().size(), 14u);

  // Three lines centred in a box one line high: the first starts above the
  // box, the second is drawn, the third stops the loop.
  RI.Batches.clear();
  B = Bounded("A|B|C", 1, 1, {0, 100, 100, 10});
  EXPECT_FLOAT_EQ(B.X, 47.f);
  EXPECT_FLOAT_EQ(B.Y, 100.f);
  EXPECT_FLOAT_EQ(B.W, 6.f);
  EXPECT_FLOAT_EQ(B.H, 10.f);
  std::vector<FTile> Tiles = Flushed();
  ASSERT_EQ(Tiles.size(), 1u);
  EXPECT_EQ(GlyphOf(Tiles[0]), 'B');
  EXPECT_FLOAT_EQ(Tiles[0].X1, 47.f);
  EXPECT_FLOAT_EQ(Tiles[0].Y1, 100.f);

  // Measuring only: the same box, nothing drawn.
  RI.Batches.clear();
  const FBox M = Bounded("A|B|C", 1, 1, {0, 100, 100, 10}, 1);
  EXPECT_FLOAT_EQ(M.X, B.X);
  EXPECT_FLOAT_EQ(M.Y, B.Y);
  EXPECT_FLOAT_EQ(M.W, B.W);
  EXPECT_FLOAT_EQ(M.H, B.H);
  EXPECT_TRUE(Flushed().empty());

  // Right and bottom alignment.
  B = Bounded("AB", 2, 2, {0, 0, 100, 50}, 1);
  EXPECT_FLOAT_EQ(B.X, 88.f);
  EXPECT_FLOAT_EQ(B.Y, 39.f) << "one pixel above the bottom";
}

TEST_F(CanvasBoundedTextTest, ALineAtYZeroCountsAsUnsetAndEmptyTextReturnsTheStart) {
  FBox B = Bounded("A|B", 0, 0, {5, 0, 100, 0}, 1);
  EXPECT_FLOAT_EQ(B.Y, 10.f) << "the first line's Y of 0 reads as not yet set";
  EXPECT_FLOAT_EQ(B.H, 10.f);
  B = Bounded("", 0, 0, {5, 30, 100, 0}, 1);
  EXPECT_FLOAT_EQ(B.X, 0.f);
  EXPECT_FLOAT_EQ(B.Y, 0.f);
  EXPECT_FLOAT_EQ(B.W, 0.f);
  EXPECT_FLOAT_EQ(B.H, 30.f) << "the start Y";
  Canvas->Font = nullptr;
  B = Bounded("AB", 0, 0, {5, 30, 0, 0});
  EXPECT_FLOAT_EQ(B.W, 0.f);
  EXPECT_FLOAT_EQ(B.H, 0.f);
}

}  // namespace
