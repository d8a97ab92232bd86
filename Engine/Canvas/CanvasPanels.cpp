// Framed panels (one small frame image stretched or tiled over a box of any
// size) and text laid out inside a box.
#include <cstring>

#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/SaturatedMath.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"

namespace {

// The panels' generator: reseeded by every fill so each call draws the same
// pattern.
DWORD GTileSeed = 0;
constexpr DWORD TILE_SEED = 2165468;
const FPlane PanelFog(0.f, 0.f, 0.f, 0.f);

}  // namespace

FLOAT UCanvas::GetRandTile(INT) {
  GTileSeed = GTileSeed * 196314165u + 907633515u;
  // The float with 1.0's sign and exponent and the seed's low 23 bits as its
  // mantissa: 1 + mantissa / 2^23.
  const DWORD Bits = 0x3F800000u | (GTileSeed & 0x007FFFFFu);
  FLOAT One;
  std::memcpy(&One, &Bits, sizeof(One));
  return appFractional(One);
}

void UCanvas::DrawTileStretchedClip(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT AWidth, FLOAT AHeight, FLOAT,
                                    FLOAT, FLOAT UL, FLOAT VL) {
  PenX = X;
  PenY = Y;
  if (!Material || DrawStyle == STY_None)
    return;
  const FLOAT W = UL, H = VL;
  const FPlane Color = DrawColor.Plane();
  auto Piece = [&](FLOAT PX, FLOAT PY, FLOAT PW, FLOAT PH, FLOAT TU, FLOAT TV, FLOAT TUL, FLOAT TVL) {
    DrawTile(Material, PX, PY, PW, PH, TU, TV, TUL, TVL, 0.f, Color, PanelFog);
  };
  FLOAT CornerW = FLOAT(appFloor(W * 0.5f)), CornerH = FLOAT(appFloor(H * 0.5f));
  const FLOAT MidW = AWidth - W, MidH = AHeight - H;
  if (W < AWidth) {
    const FLOAT BandH = H > AHeight ? AHeight * 0.5f : CornerH;
    Piece(X + CornerW, Y, MidW, BandH, CornerW, 0.f, 1.f, BandH);
    Piece(X + CornerW, Y + AHeight - BandH, MidW, BandH, CornerW, H - BandH, 1.f, BandH);
  } else {
    CornerW = AWidth * 0.5f;
  }
  if (H < AHeight) {
    Piece(X, Y + CornerH, CornerW, MidH, 0.f, CornerH, CornerW, 1.f);
    Piece(X + AWidth - CornerW, Y + CornerH, CornerW, MidH, W - CornerW, CornerH, CornerW, 1.f);
  } else {
    CornerH = AHeight * 0.5f;
  }
  if (W < AWidth && H < AHeight)
    Piece(X + CornerW, Y + CornerH, MidW, MidH, CornerW, CornerH, 1.f, 1.f);
  Piece(X, Y, CornerW, CornerH, 0.f, 0.f, CornerW, CornerH);
  Piece(X + AWidth - CornerW, Y, CornerW, CornerH, W - CornerW, 0.f, CornerW, CornerH);
  Piece(X, Y + AHeight - CornerH, CornerW, CornerH, 0.f, H - CornerH, CornerW, CornerH);
  Piece(X + AWidth - CornerW, Y + AHeight - CornerH, CornerW, CornerH, W - CornerW, H - CornerH, CornerW, CornerH);
}

namespace {

// One axis of a tiled panel: the two border sizes in pixels, the middle's
// size, half the image in texels and the tile count; Border becomes the
// border's size in texels.
struct FTiledAxis {
  FLOAT Low, High, Mid, Half, Count;
};

FTiledAxis LayOutAxis(FLOAT Size, FLOAT& Border, FLOAT Scale, FLOAT ImageSize) {
  FTiledAxis A;
  if (2.f * Border * Scale >= Size) {
    A = {FLOAT(appFloor(Size * 0.5f)), FLOAT(appCeil(Size * 0.5f)), 0.f, 0.f, 0.f};
  } else {
    A.Low = FLOAT(appFloor(Border));
    A.High = FLOAT(appCeil(Border));
    A.Mid = FLOAT(appRound(Size - A.Low - A.High));
    A.Half = FLOAT(appRound(ImageSize * 0.5f));
    // A middle region under one texel leaves the division undefined; one
    // tile is drawn then.
    const FLOAT Step = Scale * A.Half;
    A.Count = Step != 0.f ? FLOAT(Max(appRound(A.Mid / Step), 1)) : 1.f;
  }
  Border = Max(A.Low, A.High) / Scale;
  return A;
}

}  // namespace

void UCanvas::DrawTileTiledClip(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V,
                                FLOAT UL, FLOAT VL, FLOAT BorderU, FLOAT BorderV, FLOAT ScaleX, FLOAT ScaleY,
                                INT bSkipCenter) {
  X = FLOAT(appRound(X));
  Y = FLOAT(appRound(Y));
  XL = FLOAT(appRound(XL));
  YL = FLOAT(appRound(YL));
  PenX = X;
  PenY = Y;
  if (!Material || DrawStyle == STY_None)
    return;
  // Dark panels stay see-through in a networked level.
  const APlayerController* PC = Viewport ? Viewport->PlayerActor : nullptr;
  if (PC && PC->LevelInfo && PC->LevelInfo->NetworkMode != 0 && DrawColor.R == 0 && DrawColor.G == 0 &&
      DrawColor.B == 0 && DrawColor.A >= 100)
    DrawColor.A = 100;
  if (BorderU == 0.f)
    BorderU = UL * 0.25f;
  if (BorderV == 0.f)
    BorderV = VL * 0.25f;
  const FTiledAxis H = LayOutAxis(XL, BorderU, ScaleX, UL);
  const FTiledAxis Vt = LayOutAxis(YL, BorderV, ScaleY, VL);
  auto T = [](FLOAT F) { return appSaturatedTrunc(F); };
  auto Fill = [&](FLOAT AX, FLOAT AY, FLOAT AW, FLOAT AH, FLOAT CX, FLOAT CY, FLOAT TU, FLOAT TV, FLOAT TUL,
                  FLOAT TVL) {
    DrawFillAreaTiled(Material, T(AX), T(AY), T(AW), T(AH), T(CX), T(CY), T(TU), T(TV), T(TUL), T(TVL));
  };
  Fill(X + H.Low, Y, H.Mid, Vt.Low, H.Count, -1, U + BorderU, V, H.Half, BorderV);
  Fill(X + H.Low, Y + YL - Vt.High, H.Mid, Vt.High, H.Count, -1, U + BorderU, V + VL - BorderV, H.Half, BorderV);
  Fill(X, Y + Vt.Low, H.High, Vt.Mid, -1, Vt.Count, U, V + BorderV, BorderU, Vt.Half);
  Fill(X + XL - H.Low, Y + Vt.Low, H.High, Vt.Mid, -1, Vt.Count, U + UL - BorderU, V + BorderV, BorderU, Vt.Half);
  if (!bSkipCenter)
    Fill(X + H.Low, Y + Vt.Low, H.Mid, Vt.Mid, H.Count, Vt.Count, U + BorderU, V + BorderV, H.Half, Vt.Half);
  Fill(X, Y, H.Low, Vt.Low, -1, -1, U, V, BorderU, BorderV);
  Fill(X + XL - H.High, Y, H.High, Vt.Low, -1, -1, U + UL - BorderU, V, BorderU, BorderV);
  Fill(X, Y + YL - Vt.High, H.Low, Vt.High, -1, -1, U, V + VL - BorderV, BorderU, BorderV);
  Fill(X + XL - H.High, Y + YL - Vt.High, H.High, Vt.High, -1, -1, U + UL - BorderU, V + VL - BorderV, BorderU,
       BorderV);
}

void UCanvas::DrawFillAreaTiled(UMaterial* Material, INT X, INT Y, INT W, INT H, INT CountX, INT CountY, INT U,
                                INT V, INT UL, INT VL) {
  if (CountX == 0 || CountY == 0)
    return;
  GTileSeed = TILE_SEED;
  const INT SubX = CountX > 0 ? 4 : 1, SubY = CountY > 0 ? 4 : 1;
  // No more columns (rows) than the area has pixels, nor than the canvas
  // has: a tiny scale saturates the tile count, and a script's panel may be
  // as large as a float goes; the product would overflow and the loop all but
  // never end. A piece narrower than a pixel would draw nothing anyway.
  auto Pieces = [](INT Sub, INT Count, INT Size, INT CanvasSize) {
    const INT Pixels = CanvasSize > 0 ? Min(Size, CanvasSize) : Size;
    return INT(Min<SQWORD>(SQWORD(Sub) * Abs(SQWORD(Count)), Max<SQWORD>(Pixels, 1)));
  };
  const INT Columns = Pieces(SubX, CountX, W, CanvasWidth), Rows = Pieces(SubY, CountY, H, CanvasHeight);
  const FLOAT StepX = FLOAT(W) / FLOAT(Columns), StepY = FLOAT(H) / FLOAT(Rows);
  const INT PieceU = appSaturatedTrunc(FLOAT(UL) / FLOAT(SubX)), RangeU = UL - PieceU;
  const INT PieceV = appSaturatedTrunc(FLOAT(VL) / FLOAT(SubY)), RangeV = VL - PieceV;
  // The area's far edges, held to the integers.
  const INT Right = appSaturatedAdd(X, W), Bottom = appSaturatedAdd(Y, H);
  // Cells wholly off the canvas (not even touching its edges) are not drawn;
  // they still take their random numbers, so the cells on it show the same
  // pieces wherever the panel lies.
  const bool bCanvasSized = CanvasWidth > 0 && CanvasHeight > 0;
  const FPlane Color = DrawColor.Plane();
  FLOAT RowEdge = FLOAT(Y) + StepY;
  INT Top = Y;
  for (INT Row = 0; Row < Rows; Row++, RowEdge += StepY) {
    // The rows below the canvas are the last ones: nothing follows them.
    if (bCanvasSized && Top > CanvasHeight)
      break;
    const INT RowBottom = Min(appCeil(RowEdge), Bottom);
    FLOAT ColumnEdge = FLOAT(X) + StepX;
    INT Left = X;
    for (INT Column = 0; Column < Columns; Column++, ColumnEdge += StepX) {
      const INT CellRight = Min(appCeil(ColumnEdge), Right);
      const FLOAT TV = FLOAT(V) + GetRandTile() * FLOAT(RangeV);
      const FLOAT TU = FLOAT(U) + GetRandTile() * FLOAT(RangeU);
      if (!bCanvasSized || (CellRight >= 0 && Left <= CanvasWidth && RowBottom >= 0))
        DrawTile(Material, FLOAT(Left), FLOAT(Top), FLOAT(SQWORD(CellRight) - Left), FLOAT(SQWORD(RowBottom) - Top),
                 TU, TV, FLOAT(PieceU), FLOAT(PieceV), 0.f, Color, PanelFog);
      Left = CellRight;
    }
    Top = RowBottom;
  }
}

void UCanvas::DrawTextBounded(const TCHAR* Text, BYTE HAlign, BYTE VAlign, FLOAT& X, FLOAT& Y, FLOAT& Width,
                              FLOAT& Height, FLOAT ScaleX, FLOAT ScaleY, INT bMeasureOnly) {
  INT WW = 0, LineHeight = 0;
  ClippedStrLen(Font, ScaleX, ScaleY, WW, LineHeight, "W");
  const FLOAT LH = FLOAT(LineHeight);
  TArray<FString> Lines;
  if (Width > 0.f)
    WrapStringToArray(Text, &Lines, Width / ScaleX, Font, '|');
  else
    Lines.AddItem(FString(Text));
  const FLOAT Total = LH * FLOAT(Lines.Num());
  const FLOAT Y0 = VAlign == 0 ? Y : VAlign == 1 ? Y + (Height - Total) * 0.5f : Y + Height - Total - 1.f;
  // FirstY and MinX of 0.0 count as not yet set.
  FLOAT CurrentY = Y0, FirstY = 0.f, MinX = 0.f, MaxW = 0.f, UsedH = 0.f;
  for (INT i = 0; i < Lines.Num(); i++) {
    if (Height > 0.f && CurrentY < Y) {
      CurrentY += LH;
      continue;
    }
    if (FirstY == 0.f)
      FirstY = CurrentY;
    INT IW = 0, IH = 0;
    ClippedStrLen(Font, ScaleX, ScaleY, IW, IH, *Lines(i));
    const FLOAT LineW = FLOAT(IW), LineH = FLOAT(IH);
    const FLOAT LineX = HAlign == 0 ? X : HAlign == 1 ? X + (Width - LineW) * 0.5f : X + Width - LineW;
    MaxW = Max(MaxW, LineW);
    if (MinX == 0.f || LineX < MinX)
      MinX = LineX;
    if (!bMeasureOnly)
      DrawTextJustified(0, FLOAT(appRound(LineX)), FLOAT(appRound(CurrentY)), FLOAT(appRound(LineX + LineW)),
                        FLOAT(appRound(CurrentY + LineH)), ScaleX, ScaleY, "%s", *Lines(i));
    CurrentY += LineH;
    if (Height > 0.f && CurrentY + LineH > Y + Height) {
      UsedH = CurrentY - FirstY;
      break;
    }
  }
  if (UsedH == 0.f)
    UsedH = CurrentY - FirstY;
  X = MinX;
  Y = FirstY;
  Width = MaxW;
  Height = UsedH;
}
