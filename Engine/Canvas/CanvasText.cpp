// Text on the canvas: the glyph loop, word wrapping, clipped lines, lines
// split into an array, justified text and the natives' wrapped text.
#include <cctype>
#include <cstring>
#include <utility>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Canvas/SaturatedMath.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Texture.h"

namespace {

// Every float that becomes a pixel count in this file goes through here, so a huge scale or clip
// size from script ends at the limit of INT.
INT Trunc(FLOAT Value) { return appSaturatedTrunc(Value); }

// A pixel value moved by Step, held to the 32-bit integers: glyph sizes,
// spacings and scales from fonts and script cannot carry the pen round.
INT AddPixels(INT Value, SQWORD Step) { return appSaturatedAdd(Value, Step); }

}  // namespace

// Draws Text as one line from (X0, Y0), relative to the canvas origin, and returns how many pixels
// the pen moved. It neither reads nor sets PenX and PenY, so callers pass the position in and
// apply the result themselves.
INT DrawString(UCanvas* Canvas, UFont* Font, const TCHAR* Text, DWORD Count, FLOAT ScaleX, FLOAT ScaleY, INT X0,
               INT Y0, FPlane Color, UBOOL bClip, UBOOL bHandleHotKey, FTextEscapes* Escapes) {
  if (!Canvas->CanvasUtil || !Font)
    return 0;
  FRenderInterface* RI = Canvas->CanvasUtil->GetRenderInterface();
  INT Advance = 0;
  bool bUnderline = false;
  INT UnderlineWidth = 0;
  const bool bTrims = Escapes == nullptr;
  // The compare covers 12 characters, so any font whose name begins with this text matches.
  const bool bTrimR = bTrims && std::strncmp(Font->GetName(), "KettrowFont2", 12) == 0;
  for (DWORD i = 0; Text[i] && i <= Count; i++) {
    if (Escapes) {
      if (const INT Taken = Escapes->Take(Text, i, Advance)) {
        // Take gives the number of characters it consumed, and the loop's own i++ accounts for one
        // of them: for 4 taken, i moves by 3 here and by 1 there.
        i += DWORD(Taken - 1);
        continue;
      }
    }
    bool bMarker = false;
    INT Code = Font->RemapChar(Text[i]) & 0xFF;
    // A hot key takes two passes at one pen position. For "&F" the '&' pass draws the F without
    // moving the pen, then the F pass draws '_' over the same spot and moves the pen by the width
    // of F.
    if (bHandleHotKey) {
      if (bUnderline)
        Code = Font->RemapChar('_') & 0xFF;
      if (Text[i] == '&') {
        // An '&' that ends the text has no letter to mark, so it is not drawn.
        if (Text[i + 1] == 0)
          return Advance;
        if (Text[i + 1] != '&') {
          bMarker = true;
          Code = Font->RemapChar(Text[i + 1]) & 0xFF;
        }
      }
    }
    if (Code >= Font->Characters.Num())
      continue;
    FFontCharacter& Char = Font->Characters(Code);
    INT U = 0, V = 0;
    if (!GFontCache.CacheCharacter(RI, &Char, &U, &V)) {
      // A full cache: drawing what is batched releases every glyph; a glyph
      // that still fails is drawn from texel (0, 0) of its page.
      Canvas->CanvasUtil->Flush(1);
      GFontCache.CacheCharacter(RI, &Char, &U, &V);
    }
    if (Char.TextureIndex >= Font->Textures.Num() || !Font->Textures(Char.TextureIndex))
      continue;
    UTexture* Texture = Font->Textures(Char.TextureIndex);
    // The underline is cut to the width of its letter: a '_' of 10 texels under an 'i' of 4 is
    // drawn 4 wide.
    INT CW = bUnderline ? Min(Char.GlyphWidth, UnderlineWidth) : Char.GlyphWidth;
    INT W = CW, H = Char.GlyphHeight, X = AddPixels(X0, Advance), Y = Y0;
    // Three texels go from each side, and the pen step shrinks with them: a glyph 16 wide at U 40
    // is drawn 10 wide from U 43.
    if (bTrims && (BYTE)Text[i] == 255) {
      W = AddPixels(W, -6);
      U = AddPixels(U, 3);
      CW = AddPixels(CW, -6);
    }
    if ((Text[i] == 'R' || Text[i] == 'r') && bTrimR) {
      U = AddPixels(U, 1);
      W = AddPixels(W, -1);
      CW = AddPixels(CW, -1);
    }
    bool bDraw = true;
    if (bClip) {
      // The sums are 64-bit because X may already sit at the INT limit, where adding W would
      // overflow.
      if (SQWORD(X) + W <= 0 || FLOAT(X) > Canvas->ClipWidth || SQWORD(Y) + H <= 0 || FLOAT(Y) > Canvas->ClipHeight) {
        bDraw = false;
      } else {
        // The hidden part is converted from pixels to texels before it is cut. With X -4, ScaleX
        // 2, U 10 and W 8, two texels go: U becomes 12, W 6 and X 0, and the right edge stays at
        // pixel 12.
        if (X < 0) {
          U = Trunc(FLOAT(U) - FLOAT(X) / ScaleX);
          W = Trunc(FLOAT(W) + FLOAT(X) / ScaleX);
          X = 0;
        }
        if (Y < 0) {
          V = Trunc(FLOAT(V) - FLOAT(Y) / ScaleY);
          H = Trunc(FLOAT(H) + FLOAT(Y) / ScaleY);
          Y = 0;
        }
        // Only the size shrinks here, so the glyph is cut and not squeezed. With ClipWidth 100, X
        // 90, W 8 and ScaleX 2 the edge would be at 106, so W becomes 10 / 2 = 5 texels.
        if (FLOAT(AddPixels(X, Trunc(FLOAT(W) * ScaleX))) > Canvas->ClipWidth)
          W = Trunc(FLOAT(Trunc(Canvas->ClipWidth - FLOAT(X))) / ScaleX);
        if (FLOAT(AddPixels(Y, Trunc(FLOAT(H) * ScaleY))) > Canvas->ClipHeight)
          H = Trunc(FLOAT(Trunc(Canvas->ClipHeight - FLOAT(Y))) / ScaleY);
      }
    }
    // A glyph that is clipped away or switched off by the escapes still moves the pen below, so
    // the returned advance does not depend on what was visible.
    if (bDraw && (!Escapes || Escapes->bDrawCharacters)) {
      Canvas->DrawTile(Texture, FLOAT(appRound(Canvas->OriginX + FLOAT(X))), FLOAT(appRound(Canvas->OriginY + FLOAT(Y))),
                       FLOAT(appRound(FLOAT(W) * ScaleX)), FLOAT(appRound(FLOAT(H) * ScaleY)), FLOAT(U), FLOAT(V),
                       FLOAT(W), FLOAT(H), 0.f, Color, FPlane(0, 0, 0, 0));
    }
    // The pen has to pass the marked letter, not the '_' just drawn under it.
    if (bUnderline)
      CW = UnderlineWidth;
    // The fraction is dropped for each glyph, as WrappedPrint does when it measures. Two glyphs of
    // width 7 at scale 1.5 without spacing give 10 + 10 = 20, not 21; rounding only the total
    // would let drawn and measured text drift apart.
    if (!bMarker)
      Advance = AddPixels(Advance, Trunc(ScaleX * (FLOAT(CW) + Canvas->SpacingX + FLOAT(Font->ExtraSpacing))));
    if (bMarker)
      UnderlineWidth = Char.GlyphWidth;
    bUnderline = bMarker;
  }
  return Advance;
}

// Lays out Text in lines no wider than ClipWidth and draws them unless Style is STY_None. The pen
// moves either way: PenX ends at 0 and PenY below the last line. XL is the widest line measured
// from canvas X 0, so a first line includes the PenX it started at.
void UCanvas::WrappedPrint(ERenderStyle Style, INT& XL, INT& YL, UFont* InFont, FLOAT ScaleX, FLOAT ScaleY,
                           UBOOL bCenter, const TCHAR* Text, UBOOL bHandleHotKey) {
  // This returns before XL and YL are written, so a caller that reads them must set them first, as
  // NativeStrLen and NativeDrawText do.
  if (ClipWidth < 0.f || ClipHeight < 0.f)
    return;
  const FPlane Color = DrawColor.Plane();
  XL = 0;
  YL = 0;
  if (!InFont)
    return;
  const FLOAT ViewHeight = Viewport ? FLOAT(Viewport->SizeY) : FLOAT(CanvasHeight);
  const TCHAR* Line = Text;
  while (*Line) {
    INT TestX = Trunc(PenX);
    INT Count = 0, LineWidth = 0, LineHeight = 0, MaxHeight = 0, n = 0;
    bool bHaveWordEnd = false;
    for (const TCHAR* C = Line; *C;) {
      INT W, H;
      GetCharSize(InFont, *C, W, H);
      TestX = AddPixels(TestX, Trunc(ScaleX * (FLOAT(InFont->ExtraSpacing) + (FLOAT(W) + SpacingX))));
      MaxHeight = Max(MaxHeight, Trunc(ScaleY * (FLOAT(H) + SpacingY)));
      // The character that does not fit has already raised MaxHeight, which is why LineHeight is
      // copied only when a break point is accepted.
      if (FLOAT(TestX) > ClipWidth)
        break;
      C++;
      n++;
      const TCHAR D = *C;
      // The test looks at the character after the one just counted. If nine characters of "one two
      // three" fit, the last accepted Count is 7, "one two", and "three" starts the next line.
      const bool bWordEnd = D == ' ' || D == '\n' || D == 0;
      // Before a word end is seen the line may break after any character;
      // after one, only at word ends.
      if (bWordEnd || !bHaveWordEnd) {
        Count = n;
        LineWidth = TestX;
        LineHeight = MaxHeight;
        bHaveWordEnd = bHaveWordEnd || bWordEnd;
      }
      if (D == '\n')
        break;
    }
    // Not even one character fits. Line could not move on, so the rest of the text is given up
    // instead of looping forever.
    if (Count == 0)
      break;
    // Lines wholly above or below the view are not drawn, but still count in the pen and the
    // measured size.
    if (Style != STY_None && OriginY + PenY < ViewHeight && OriginY + PenY + FLOAT(LineHeight) > 0.f) {
      const INT StartX = bCenter ? Trunc(PenX + (ClipWidth - FLOAT(LineWidth)) * 0.5f) : Trunc(PenX);
      const INT Advance =
          DrawString(this, InFont, Line, DWORD(Count), ScaleX, ScaleY, StartX, Trunc(PenY), Color, 0, bHandleHotKey);
      PenX = FLOAT(AddPixels(StartX, Advance));
    }
    PenX = 0.f;
    PenY += FLOAT(LineHeight);
    XL = Max(XL, LineWidth);
    YL = AddPixels(YL, LineHeight);
    Line += Count;
    // The whole run between two lines is skipped, so blank lines take no height.
    while (*Line == ' ' || *Line == '\n')
      Line++;
  }
}

// Measuring runs the same layout as printing and therefore moves the pen; a caller that needs its
// position must save it, as NativeStrLen does.
void UCanvas::WrappedStrLenf(UFont* InFont, INT& XL, INT& YL, const TCHAR* Fmt, ...) {
  va_list Args;
  va_start(Args, Fmt);
  const FString Text = FString::PrintfV(Fmt, Args);
  va_end(Args);
  if (InFont)
    WrappedPrint(STY_None, XL, YL, InFont, InFont->ScaleX, InFont->ScaleY, 0, *Text);
  else
    XL = YL = 0;
}

void UCanvas::WrappedPrintf(UFont* InFont, UBOOL bCenter, const TCHAR* Fmt, ...) {
  va_list Args;
  va_start(Args, Fmt);
  const FString Text = FString::PrintfV(Fmt, Args);
  va_end(Args);
  INT XL, YL;
  if (InFont)
    WrappedPrint(STY_Normal, XL, YL, InFont, InFont->ScaleX, InFont->ScaleY, bCenter, *Text);
}

void UCanvas::WrappedStrLenf(UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, INT& XL, INT& YL, const TCHAR* Fmt, ...) {
  va_list Args;
  va_start(Args, Fmt);
  const FString Text = FString::PrintfV(Fmt, Args);
  va_end(Args);
  WrappedPrint(STY_None, XL, YL, InFont, ScaleX, ScaleY, 0, *Text);
}

void UCanvas::WrappedPrintf(UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, UBOOL bCenter, const TCHAR* Fmt, ...) {
  va_list Args;
  va_start(Args, Fmt);
  const FString Text = FString::PrintfV(Fmt, Args);
  va_end(Args);
  INT XL, YL;
  WrappedPrint(STY_Normal, XL, YL, InFont, ScaleX, ScaleY, bCenter, *Text);
}

// Measures Text as a single line without wrapping. Spacing goes between characters but not after
// the last: two glyphs of width 8 with SpacingX 2 at scale 1 give 10 + 8 = 18. The pen is not
// touched.
void UCanvas::ClippedStrLen(UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, INT& XL, INT& YL, const TCHAR* Text) {
  XL = 0;
  YL = 0;
  UFont* Used = InFont ? InFont : Font;
  if (!Used)
    return;
  for (const TCHAR* C = Text; *C; C++) {
    INT W, H;
    GetCharSize(Used, *C, W, H);
    XL = AddPixels(XL, C[1] ? Trunc(ScaleX * (FLOAT(Used->ExtraSpacing) + (FLOAT(W) + SpacingX)))
                            : Trunc(FLOAT(W) * ScaleX));
    YL = Max(YL, Trunc(FLOAT(H) * ScaleY));
  }
}

// DWORD(-1) is the largest count, so only the terminator ends the text. The pen stays where it
// was.
void UCanvas::ClippedPrint(UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, UBOOL bCenter, const TCHAR* Text) {
  DrawString(this, InFont ? InFont : Font, Text, DWORD(-1), ScaleX, ScaleY, Trunc(PenX), Trunc(PenY),
             DrawColor.Plane(), 1, 0);
}

// Splits Text at EndOfLine and at word ends into lines of at most Width, measured at scale 1.
// Lines are added after whatever the array already holds.
void UCanvas::WrapStringToArray(const TCHAR* Text, TArray<FString>* Lines, FLOAT Width, UFont* InFont,
                                TCHAR EndOfLine) {
  if (!Text || !*Text || !Lines)
    return;
  UFont* Used = InFont ? InFont : Font;
  if (!Used)
    return;
  // The lines go into an array of at most TArray<FString>::Limit entries: a
  // text that wraps into more (a long text in a narrow box, or a run of
  // EndOfLine characters) keeps its first lines and drops the rest.
  auto Append = [&](FString&& Line) {
    if (Lines->Num() < TArray<FString>::Limit) {
      // Past a few lines the array grows geometrically: a long text of short
      // lines would otherwise copy the array over and over.
      const INT Index = Lines->Add(1, Lines->Num() < 64 ? SLACK_Rounded : SLACK_Geometric);
      new (&(*Lines)(Index)) FString(std::move(Line));
      return true;
    }
    GWarn->Logf(NAME_Warning, "%s: WrapStringToArray: the text wraps into more than %d lines; the rest is dropped",
                *GetFullName(), TArray<FString>::Limit);
    return false;
  };
  // The last colour code seen (escape and three bytes) starts every later line.
  TCHAR Colour[5] = {0, 0, 0, 0, 0};
  bool bHaveColour = false;
  INT CodeLeft = 0;
  const TCHAR* P = Text;
  while (*P) {
    while (*P == EndOfLine) {
      if (!Append(FString()))
        return;
      P++;
      if (!*P)
        return;
    }
    const FString Prefix = bHaveColour ? FString(4, Colour) : FString();
    INT Taken = 0, Count = 0, n = 0;
    bool bHaveWordEnd = false;
    for (const TCHAR* C = P; *C && *C != EndOfLine;) {
      if (*C == 27 || CodeLeft > 0) {
        // The escape goes to Colour[0] and the next three characters to Colour[1] to Colour[3] as
        // CodeLeft falls from 4 to 0. None of the four adds width.
        if (*C == 27)
          CodeLeft = 4;
        Colour[4 - CodeLeft] = *C;
        CodeLeft--;
        bHaveColour = true;
      } else {
        INT W, H;
        GetCharSize(Used, *C, W, H);
        Taken = AddPixels(Taken, Trunc(FLOAT(W) + SpacingX + FLOAT(Used->ExtraSpacing)));
        if (FLOAT(Taken) > Width)
          break;
      }
      C++;
      n++;
      const TCHAR D = *C;
      const bool bWordEnd = D == ' ' || D == EndOfLine || D == 0;
      if (bWordEnd || !bHaveWordEnd) {
        Count = n;
        bHaveWordEnd = bHaveWordEnd || bWordEnd;
      }
    }
    if (Count == 0) {
      // A character wider than Width gets a line of its own, so P always advances and no text is
      // lost, unlike WrappedPrint, which stops there.
      const TCHAR One[2] = {*P, 0};
      if (!Append(Prefix + One))
        return;
      P++;
    } else {
      if (!Append(Prefix + FString(Count, P)))
        return;
      P += Count;
    }
    // The cast matters: isspace is undefined for negative values, which characters above 127 can
    // have.
    while (*P && std::isspace((unsigned char)*P))
      P++;
    // This takes the EndOfLine that closed the line just added; further ones become empty lines at
    // the top of the loop. With '|' as EndOfLine, "a||b" gives "a", "" and "b".
    if (*P && *P == EndOfLine)
      P++;
  }
}

// Draws one line in the box (X1, Y1)-(X2, Y2), centred vertically. Justification 1 centres it, 2
// puts it at the right and other values at the left.
void UCanvas::DrawTextJustified(BYTE Justification, FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT ScaleX,
                                FLOAT ScaleY, const TCHAR* Fmt, ...) {
  va_list Args;
  va_start(Args, Fmt);
  const FString Text = FString::PrintfV(Fmt, Args);
  va_end(Args);
  PenX = 0.f;
  PenY = 0.f;
  INT XL, YL;
  ClippedStrLen(Font, ScaleX, ScaleY, XL, YL, *Text);
  PenY = (Y2 - Y1) * 0.5f - FLOAT(YL / 2);
  // In a box 100 wide, text 40 wide starts at 50 - 20 = 30 when centred and at 60 when
  // right-aligned. Centred text too wide for the box starts at its left edge, while right-aligned
  // text gets a negative PenX and loses its beginning.
  if (Justification == 1)
    PenX = FLOAT(XL) > X2 - X1 ? 0.f : (X2 - X1) * 0.5f - FLOAT(XL / 2);
  else if (Justification == 2)
    PenX = (X2 - X1) - FLOAT(XL);
  const INT SavedClipWidth = Trunc(ClipWidth), SavedClipHeight = Trunc(ClipHeight);
  const INT SavedOriginX = Trunc(OriginX), SavedOriginY = Trunc(OriginY);
  // With the origin at the box corner and the clip size set to the box, the pen is relative to the
  // box and ClippedPrint cuts glyphs at its edges.
  OriginX = X1;
  OriginY = Y1;
  ClipWidth = X2 - X1;
  ClipHeight = Y2 - Y1;
  ClippedPrint(Font, ScaleX, ScaleY, 0, *Text);
  ClipWidth = FLOAT(SavedClipWidth);
  ClipHeight = FLOAT(SavedClipHeight);
  OriginX = FLOAT(SavedOriginX);
  OriginY = FLOAT(SavedOriginY);
}

void UCanvas::NativeStrLen(const FString& Text, FLOAT& XL, FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY) {
  INT X = 0, Y = 0;
  if (Font) {
    // A scale of 0 stands for the font's own scale.
    if (ScaleX == 0.f)
      ScaleX = Font->ScaleX;
    if (ScaleY == 0.f)
      ScaleY = Font->ScaleY;
  }
  const INT SavedX = Trunc(PenX), SavedY = Trunc(PenY);
  // Measuring starts at X 0, as a pen further right would narrow the first line and be counted in
  // its width.
  PenX = 0.f;
  PenY = 0.f;
  // The text goes in as an argument, so a percent sign in it is not read as a format.
  WrappedStrLenf(Font, ScaleX, ScaleY, X, Y, "%s", *Text);
  PenX = FLOAT(SavedX);
  PenY = FLOAT(SavedY);
  XL = FLOAT(X);
  YL = FLOAT(Y);
}

void UCanvas::NativeDrawText(const FString& Text, UBOOL bNewLine, FLOAT ScaleX, FLOAT ScaleY, UBOOL bHotKeys) {
  if (DrawStyle == STY_None || !Font)
    return;
  INT XL = 0, YL = 0;
  // The wrapped print ends each line it draws (pen at X 0 below it). The
  // text is one item on the pen's line instead: the pen goes back to that
  // line, right of the text, and the text's height joins the line's, so a
  // new line moves down once, past the whole text.
  const FLOAT LineY = PenY;
  WrappedPrint((ERenderStyle)DrawStyle, XL, YL, Font, ScaleX, ScaleY, (CanvasFlags & bCentered) != 0, *Text, bHotKeys);
  PenY = LineY;
  // XL already includes the starting pen, and WrappedPrint left PenX at 0: from PenX 30, text 50
  // wide gives XL 80 and a pen at 80. When no line was laid out, XL is 0 and PenX keeps its value.
  PenX += FLOAT(XL);
  PenLineHeight = Max(PenLineHeight, FLOAT(YL));
  if (bNewLine) {
    PenX = 0.f;
    PenY += PenLineHeight;
    PenLineHeight = 0.f;
  }
}
