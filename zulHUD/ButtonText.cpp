// The HUD's button-picture text: measuring and drawing one line, word
// wrapping, justified lines and the bounded-box layout.
#include <cctype>
#include <cstdarg>

#include "Core/Foundation/MathUtils.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "zulHUD/KettrowHUD.h"

namespace {

// Lays out and draws text in which an escape byte plus a code byte stands for a button picture or
// a justification change. DrawTextBoundedWithButtons is the top of the path: it wraps the text
// into lines, measures and places each, and passes it to DrawTextJustifiedWithButtons, which sets
// up the canvas and calls DrawStringWithButtons. Pictures are drawn in pass 1 and letters in pass
// 2, so a full drawing takes both passes, while pass 0 only measures. Measuring, wrapping and
// drawing all size pictures through GetGlyph, which keeps their widths in agreement.
INT Trunc(FLOAT Value) { return appSaturatedTrunc(Value); }

// The font's extra spacing, 0 without a font.
FLOAT ExtraSpacing(const UFont* Font) { return Font ? FLOAT(Font->ExtraSpacing) : 0.f; }

// Draws a line's glyph sequences for DrawString: the picture in pass 1,
// centred vertically in the line, never clipped; its width in every pass.
class FButtonGlyphs : public FTextEscapes {
public:
  FButtonGlyphs(const AKettrowHUD* InHUD, UCanvas* InCanvas, INT InX, INT InY, INT InLineHeight, INT InPass,
                FPlane InColor)
      : HUD(InHUD), Canvas(InCanvas), X(InX), Y(InY), LineHeight(InLineHeight), Pass(InPass), Color(InColor) {}

  // Returns how many bytes were consumed, 0 for an ordinary character. A code without a picture,
  // such as a justification code, is consumed too but adds no width.
  INT Take(const TCHAR* Text, DWORD Index, INT& Advance) override {
    if (Text[Index] != AKettrowHUD::ESC)
      return 0;
    AKettrowHUD::FGlyph Glyph;
    if (HUD->GetGlyph((signed char)Text[Index + 1], Glyph)) {
      // Width is truncated just as ClippedStrLenWithButtons does it, so drawn and measured lines
      // match. A picture 16 high in a line of 24 starts 4 below the line's top.
      const INT W = Trunc(Glyph.Width), H = Trunc(Glyph.Height);
      if (Pass == 1)
        Canvas->DrawTile(Glyph.Atlas, FLOAT(appRound(Canvas->OriginX + FLOAT(X + Advance))),
                         FLOAT(appRound(Canvas->OriginY + FLOAT(Y + (LineHeight - H) / 2))),
                         FLOAT(appRound(Glyph.Width)), FLOAT(appRound(Glyph.Height)), FLOAT(Glyph.Rect->U),
                         FLOAT(Glyph.Rect->V), FLOAT(Glyph.Rect->UL), FLOAT(Glyph.Rect->VL), 0.f, Color,
                         FPlane(0, 0, 0, 0));
      Advance += W;
    }
    // The code byte goes with the escape; an escape at the end takes itself.
    return Text[Index + 1] ? 2 : 1;
  }

private:
  const AKettrowHUD* HUD;
  UCanvas* Canvas;
  INT X, Y, LineHeight, Pass;
  FPlane Color;
};

// The justification an escape code selects (ESC 1 left, ESC 3 centre, ESC 2
// right), or -1.
INT JustificationOf(signed char Code) {
  // The results are the values that the Justification and HJust parameters take below; note that
  // codes 2 and 3 do not map in order.
  switch (Code) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    default: return -1;
  }
}

}  // namespace

void GetCharSizeWithButtons(UCanvas* Canvas, UFont* Font, char C, INT& W, INT& H) {
  // Zeroed first, so without a font a character measures nothing.
  W = 0;
  H = 0;
  if (Font)
    GetCharSize(Font, C, W, H);
}

bool AKettrowHUD::GetGlyph(signed char Code, FGlyph& Out) const {
  const TArray<FTextureStruct>* Rects;
  UMaterial* Atlas;
  FLOAT ScaleX, ScaleY;
  INT Index;
  // The code picks one of three atlases and an index into its rectangles: code 12 reads entry 2 of
  // the first, code 105 entry 5 of the third. Codes below 10, among them the justification codes
  // and the terminator after a trailing escape, yield no picture, as do bytes above 127, which are
  // negative here.
  if (Code >= 10 && Code <= 79) {
    Rects = &GlyphRects1, Atlas = GlyphAtlas1, ScaleX = GlyphScaleX1, ScaleY = GlyphScaleY1, Index = Code - 10;
  } else if (Code >= 81 && Code <= 99) {
    Rects = &GlyphRects2, Atlas = GlyphAtlas2, ScaleX = GlyphScaleX2, ScaleY = GlyphScaleY2, Index = Code - 80;
  } else if (Code >= 100) {
    Rects = &GlyphRects3, Atlas = GlyphAtlas3, ScaleX = GlyphScaleX3, ScaleY = GlyphScaleY3, Index = Code - 100;
  } else {
    return false;
  }
  // A rectangle list shorter than its code range is a plain failure, and Out stays untouched.
  if (Index >= Rects->Num())
    return false;
  Out.Atlas = Atlas;
  Out.Rect = &(*Rects)(Index);
  Out.Width = TextScaleX * (ScaleX * FLOAT(Out.Rect->UL));
  Out.Height = TextScaleY * (ScaleY * FLOAT(Out.Rect->VL));
  return true;
}

void AKettrowHUD::ClippedStrLenWithButtons(UCanvas* Canvas, UFont* Font, FLOAT ScaleX, FLOAT ScaleY, INT& XL,
                                           INT& YL, const char* Text) {
  XL = 0;
  YL = 0;
  // The canvas font is needed even when Font is given, because the extra spacing is read from it.
  if (!Canvas || !Canvas->Font)
    return;
  if (!Font)
    Font = Canvas->Font;
  INT W, H;
  // An empty text has no width but still takes the height of a letter.
  if (!*Text) {
    GetCharSizeWithButtons(Canvas, Font, 'W', W, H);
    YL = H;
    return;
  }
  INT Skip = 0;
  for (INT i = 0; Text[i]; i++) {
    // Skip counts the bytes still to pass over: 2 for the escape and its code. Testing it for 0
    // keeps a code byte equal to ESC from starting a new sequence.
    if (Text[i] == ESC && Skip == 0) {
      FGlyph Glyph;
      if (GetGlyph((signed char)Text[i + 1], Glyph)) {
        XL += Trunc(Glyph.Width);
        YL = Max(YL, Trunc(Glyph.Height));
      }
      Skip = 2;
    }
    if (Skip) {
      Skip--;
      continue;
    }
    GetCharSizeWithButtons(Canvas, Font, Text[i], W, H);
    // Spacing goes between characters, not after the last: at scale 1, two letters 10 wide with a
    // spacing of 1 measure 11 + 10 = 21.
    XL += Text[i + 1] ? Trunc(ScaleX * (FLOAT(W) + Canvas->SpacingX + ExtraSpacing(Canvas->Font)))
                      : Trunc(FLOAT(W) * ScaleX);
    YL = Max(YL, Trunc(FLOAT(H) * ScaleY));
  }
}

INT AKettrowHUD::DrawStringWithButtons(UCanvas* Canvas, UFont* Font, const char* Text, DWORD LastIndex, FLOAT ScaleX,
                                       FLOAT ScaleY, INT X, INT Y, INT LineHeight, INT Pass, FPlane Color, INT Clip,
                                       INT Mnemonic) {
  if (!Canvas || !Canvas->CanvasUtil)
    return 0;
  INT W, H;
  GetCharSizeWithButtons(Canvas, Canvas->Font, 'W', W, H);
  // Letters are centred in the line by the height of 'W'. The glyph object gets the uncentred Y
  // instead, since it centres each picture by its own height.
  const INT CharY = Y + (LineHeight - Trunc(FLOAT(H) * ScaleY)) / 2;
  // Letters draw in pass 2 only; every pass advances alike.
  FButtonGlyphs Glyphs(this, Canvas, X, Y, LineHeight, Pass, Color);
  Glyphs.bDrawCharacters = Pass == 2;
  return DrawString(Canvas, Font, Text, LastIndex, ScaleX, ScaleY, X, CharY, Color, Clip, Mnemonic, &Glyphs);
}

void AKettrowHUD::WrapStringToArrayWithButtons(UCanvas* Canvas, const char* Text, TArray<FString>* Lines,
                                               FLOAT ScaleX, FLOAT ScaleY, FLOAT Width, TArray<INT>* Heights,
                                               char Delimiter) {
  INT MaxHeight = 0, LineHeight = 0;
  if (!Canvas || !Text || !*Text || !Lines || !Heights)
    return;
  UFont* Font = Canvas->Font;
  const char* P = Text;
  while (*P) {
    // A delimiter at the start of a line means an empty line. LineHeight is 0 here, which marks
    // the entry for the final loop. In "A||B" the first bar ends the line "A" and the second lands
    // here, giving three lines.
    if (*P == Delimiter) {
      Lines->AddItem(FString());
      Heights->AddItem(LineHeight);
      P++;
      continue;
    }
    // Until the line's first break opportunity Break follows every byte, so
    // a first word wider than the box is cut where it overflows; after it,
    // Break stays on the last opportunity.
    INT i = 0, Break = 0, Used = 0, Skip = 0;
    bool bSeenBreak = false;
    while (P[i] && P[i] != Delimiter) {
      if (P[i] == ESC && Skip == 0) {
        FGlyph Glyph;
        if (GetGlyph((signed char)P[i + 1], Glyph)) {
          Used += Trunc(Glyph.Width);
          // Leaving before the height is updated keeps a picture that moves to the next line from
          // raising this one.
          if (FLOAT(Used) > Width)
            break;
          LineHeight = Max(LineHeight, Trunc(Glyph.Height));
        }
        Skip = 2;
      }
      if (Skip) {
        Skip--;
      } else {
        INT CW, CH;
        GetCharSizeWithButtons(Canvas, Font, P[i], CW, CH);
        LineHeight = Max(LineHeight, Trunc(FLOAT(CH) * ScaleY));
        // The fit test uses the bare character width, so the spacing that would follow a line's
        // last character cannot push it out.
        if (FLOAT(Used + Trunc(FLOAT(CW) * ScaleX)) > Width)
          break;
        Used += Trunc(ScaleX * (FLOAT(CW) + Canvas->SpacingX + ExtraSpacing(Font)));
      }
      i++;
      // Between an escape and its code no break may be recorded, or the pair would be split over
      // two lines.
      if (Skip)
        continue;
      const char Next = P[i];
      const bool bOpportunity = Next == ' ' || Next == Delimiter || Next == 0;
      if (!bOpportunity && bSeenBreak)
        continue;
      // For "go home" with room for five equal letters, Break goes 1, 2 and then stays at the
      // space; the overflow at 'm' gives the line "go", and "home" starts the next.
      Break = i;
      if (bOpportunity)
        bSeenBreak = true;
    }
    // Not even the first item fitted. One byte is taken regardless, since P would otherwise never
    // advance and the loop would not end.
    if (Break == 0) {
      Lines->AddItem(FString::Printf("%c", *P));
      P++;
    } else {
      Lines->AddItem(FString::Printf("%.*s", Break, P));
      P += Break;
    }
    MaxHeight = Max(MaxHeight, LineHeight);
    Heights->AddItem(LineHeight);
    LineHeight = 0;
    // Whitespace at the break is dropped, then one delimiter, so that a line ending right before a
    // delimiter does not produce an extra empty line. Spaces after the delimiter are kept.
    while (*P && std::isspace((unsigned char)*P))
      P++;
    if (*P == Delimiter)
      P++;
  }
  // Empty lines take the height of the tallest line; a text of delimiters alone keeps heights of
  // 0. The loop covers the whole array, so the caller should pass it in empty.
  for (INT i = 0; i < Heights->Num(); i++)
    if ((*Heights)(i) == 0)
      (*Heights)(i) = MaxHeight;
}

void AKettrowHUD::DrawTextJustifiedWithButtons(UCanvas* Canvas, BYTE Justification, FLOAT X1, FLOAT Y1, FLOAT X2,
                                               FLOAT Y2, FLOAT ScaleX, FLOAT ScaleY, INT LineHeight, INT Pass,
                                               const char* Format, ...) {
  if (!Canvas)
    return;
  va_list Args;
  va_start(Args, Format);
  const FString Text = FString::PrintfV(Format, Args);
  va_end(Args);
  const FPlane Color = Canvas->DrawColor.Plane();
  Canvas->SetPos(0.f, 0.f);
  INT XL, YL;
  ClippedStrLenWithButtons(Canvas, Canvas->Font, ScaleX, ScaleY, XL, YL, *Text);
  const FLOAT BoxWidth = X2 - X1;
  // The pen is relative to the box: 30 high with a line height of 21 gives 15 - 10 = 5.
  Canvas->PenY = (Y2 - Y1) * 0.5f - FLOAT(LineHeight / 2);
  switch (Justification) {
    // Centred text wider than the box starts at the left edge instead of at a negative position.
    case 1: Canvas->PenX = FLOAT(XL) > BoxWidth ? 0.f : BoxWidth * 0.5f - FLOAT(XL / 2); break;
    case 2: Canvas->PenX = BoxWidth - FLOAT(XL); break;
    default: Canvas->PenX = 0.f; break;
  }
  const INT OldOriginX = Trunc(Canvas->OriginX), OldOriginY = Trunc(Canvas->OriginY);
  const INT OldClipWidth = Trunc(Canvas->ClipWidth), OldClipHeight = Trunc(Canvas->ClipHeight);
  // The box becomes the canvas's origin and clip area for this one draw, which is what makes the
  // box-relative pen position valid.
  Canvas->OriginX = X1;
  Canvas->OriginY = Y1;
  Canvas->ClipWidth = BoxWidth;
  Canvas->ClipHeight = Y2 - Y1;
  DrawStringWithButtons(Canvas, Canvas->Font, *Text, 9999, ScaleX, ScaleY, Trunc(Canvas->PenX), Trunc(Canvas->PenY),
                        LineHeight, Pass, Color, 1, 0);
  Canvas->OriginX = FLOAT(OldOriginX);
  Canvas->OriginY = FLOAT(OldOriginY);
  Canvas->ClipWidth = FLOAT(OldClipWidth);
  Canvas->ClipHeight = FLOAT(OldClipHeight);
}

void AKettrowHUD::DrawTextBoundedWithButtons(UCanvas* Canvas, const char* Text, BYTE HJust, BYTE VJust, FLOAT& X,
                                             FLOAT& Y, FLOAT& XL, FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY, INT Pass) {
  if (!Canvas || !Text)
    return;
  TArray<FString> Lines;
  TArray<INT> Heights;
  // A positive XL is the wrap width and '|' forces a new line; otherwise the whole text is one
  // line.
  if (XL > 0.f) {
    WrapStringToArrayWithButtons(Canvas, Text, &Lines, ScaleX, ScaleY, XL, &Heights, '|');
  } else {
    // Unwrapped, the one line is as tall as it measures.
    INT W, H;
    ClippedStrLenWithButtons(Canvas, Canvas->Font, ScaleX, ScaleY, W, H, Text);
    Lines.AddItem(FString(Text));
    Heights.AddItem(H);
  }
  FLOAT Current = Y;
  // With Y 100, YL 60 and lines totalling 40, centring starts at 110 and bottom alignment at 119,
  // one unit short of the lower edge.
  if (VJust != 0) {
    INT Total = 0;
    for (INT i = 0; i < Heights.Num(); i++)
      Total += Heights(i);
    Current = VJust == 1 ? Y + 0.5f * (YL - FLOAT(Total)) : (Y + YL) - FLOAT(Total) - 1.f;
  }
  // Whether a line was placed is kept apart from the values, which may be
  // negative for a box reaching above or left of the screen.
  FLOAT MinX = 0.f, Top = 0.f, MaxWidth = 0.f, UsedHeight = 0.f;
  bool bPlaced = false;
  for (INT i = 0; i < Lines.Num(); i++) {
    const FLOAT Height = FLOAT(Heights(i));
    // In a box with a height, lines starting above it are passed over but still take up space.
    // Three lines of 20 centred in a box of 40 at Y 100 start at 90: the first is skipped and the
    // second is drawn at 110.
    if (YL > 0.f && Current < Y) {
      Current += Height;
      continue;
    }
    if (!bPlaced)
      Top = Current;
    const char* Line = *Lines(i);
    INT W, H;
    ClippedStrLenWithButtons(Canvas, Canvas->Font, ScaleX, ScaleY, W, H, Line);
    // A code at the very start of a line already applies to that line; codes further in only
    // affect later ones.
    if (Line[0] == ESC && JustificationOf((signed char)Line[1]) >= 0)
      HJust = BYTE(JustificationOf((signed char)Line[1]));
    const FLOAT LineX = HJust == 0 ? X : HJust == 1 ? X + 0.5f * (XL - FLOAT(W)) : (X + XL) - FLOAT(W);
    MaxWidth = Max(MaxWidth, FLOAT(W));
    if (!bPlaced || LineX < MinX)
      MinX = LineX;
    bPlaced = true;
    // The text goes in as an argument to "%s", so a percent sign in it is not taken as a format.
    if (Pass > 0)
      DrawTextJustifiedWithButtons(Canvas, HJust, FLOAT(appRound(LineX)), FLOAT(appRound(Current)),
                                   FLOAT(appRound(LineX + FLOAT(W))), FLOAT(appRound(Current + Height)), ScaleX,
                                   ScaleY, Heights(i), Pass, "%s", Line);
    // The line's last justification code holds for the lines after it.
    for (INT j = 0; Line[j]; j++) {
      if (Line[j] != ESC)
        continue;
      if (!Line[j + 1])
        break;
      if (JustificationOf((signed char)Line[j + 1]) >= 0)
        HJust = BYTE(JustificationOf((signed char)Line[j + 1]));
      // Steps over the code byte, so a code equal to ESC is not read as another escape.
      j++;
    }
    Current += Height;
    // This line's height stands in for the next one's: when another as tall would cross the lower
    // edge, layout stops.
    if (YL > 0.f && Current + Height > Y + YL) {
      UsedHeight = Current - Top;
      break;
    }
  }
  // No line at all (an empty text, or every line above the box): the box's
  // corner and nothing used.
  if (!bPlaced) {
    XL = 0.f;
    YL = 0.f;
    return;
  }
  // Still 0 when the loop ran through all the lines without stopping early.
  if (UsedHeight == 0.f)
    UsedHeight = Current - Top;
  // The four reference parameters came in as the box and go out as the area the placed lines
  // occupy.
  X = MinX;
  Y = Top;
  XL = MaxWidth;
  YL = UsedHeight;
}
