// Styles and fonts: a state's box image, the text passes with shadow, glow,
// override and pulse, text fitting and measuring, and the font of a screen
// width.
#include "GUI/GUIStyles.h"

#include <algorithm>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Render/Material.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"

// Draws the box image and text of a widget for its menu state, measures text, and picks the font
// for a screen width. Drawing first offers the job to a script delegate, and the native code goes
// on only if that returns zero. Text drawing and measuring get their fonts through script events,
// whose native versions load fonts on first use and keep them in the font object. The passes work
// by setting style, colour and font on the shared canvas, so the order of those settings matters.
// The exec functions at the end read script arguments and call the same methods.
IMPLEMENT_CLASS(UGUIStyles)
IMPLEMENT_CLASS(UGUIFont)

namespace {

// The text's passes change the canvas's style, colour and font; this puts
// them back when the call ends.
struct FCanvasTextState {
  UCanvas* Canvas;
  BYTE Style;
  FColor Color;
  UFont* Font;
  explicit FCanvasTextState(UCanvas* InCanvas)
      : Canvas(InCanvas), Style(InCanvas->DrawStyle), Color(InCanvas->DrawColor), Font(InCanvas->Font) {}
  // Being a destructor, this also covers DrawText's early returns. Only these three canvas fields
  // are put back.
  ~FCanvasTextState() {
    Canvas->DrawStyle = Style;
    Canvas->DrawColor = Color;
    Canvas->Font = Font;
  }
};

// Loads a font object by name; null when it does not load as a font.
UFont* LoadFontNamed(const FString& Name) {
  return Cast<UFont>(UObject::StaticLoadObject(UFont::StaticClass(), nullptr, *Name, nullptr, 2, nullptr));
}

}  // namespace

// UGUIStyles

void UGUIStyles::Draw(UCanvas* Canvas, BYTE State, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height) {
  // State indexes the per-state arrays below, and script can pass a byte of its choosing through
  // execDraw.
  if (State >= GUI_MENU_STATES)
    return;
  // ReturnValue starts at 0, so native drawing goes on unless a handler sets it; a nonzero value
  // means the handler has drawn the box itself.
  UGUIStyles_eventOnDraw_Parms Parms{Canvas, State, Left, Top, Width, Height, 0};
  ProcessDelegate(GUI_OnDraw, &OnDraw, &Parms);
  if (Parms.ReturnValue)
    return;
  const FStateImage& R = StateImages[State];
  if (!R.Image)
    return;
  // A negative U or V counts as 0. A UL or VL of 0 or less stands for the material's full size.
  const FLOAT U = (FLOAT)std::max(R.U, 0), V = (FLOAT)std::max(R.V, 0);
  FLOAT UL = (FLOAT)(R.UL > 0 ? R.UL : R.Image->MaterialUSize());
  FLOAT VL = (FLOAT)(R.VL > 0 ? R.VL : R.Image->MaterialVSize());
  // Unlike DrawText, this method does not put the canvas's style and colour back, so the caller
  // finds the state's values there.
  Canvas->DrawStyle = RenderStyles[State];
  Canvas->DrawColor = R.Color;
  const FPlane Color = Canvas->DrawColor.Plane(), NoFog(0.f, 0.f, 0.f, 0.f);
  switch (ImageStyles[State]) {
    case ISTY_Normal: {
      // Source and target use the same size, so the image is cropped to the box and never scaled:
      // an image 64 wide in a box 40 wide shows its first 40 units.
      UL = std::min(UL, Width);
      VL = std::min(VL, Height);
      FLOAT X = Left, Y = Top;
      if (ImageAligns[State] == 1) {
        X = Left - UL / 2.f;
        Y = Top - VL / 2.f;
      } else if (ImageAligns[State] == 2) {
        // Alignment 2 sets the image against the bottom right corner: Left 100, Width 200 and an
        // image 64 wide give X 236. Values other than 1 and 2 keep the top left corner.
        X = Left + Width - UL;
        Y = Top + Height - VL;
      }
      Canvas->DrawTile(R.Image, X, Y, UL, VL, U, V, UL, VL, 0.f, Color, NoFog);
      break;
    }
    case ISTY_Stretched:
      Canvas->DrawTileStretchedClip(R.Image, Left, Top, Width, Height, U, V, UL, VL);
      break;
    case ISTY_Scaled:
      // The chosen piece of the image is stretched or shrunk to fill the box, without keeping its
      // proportions.
      Canvas->DrawTile(R.Image, Left, Top, Width, Height, U, V, UL, VL, 0.f, Color, NoFog);
      break;
    case ISTY_Justified:
      Canvas->DrawTileJustified(R.Image, Left, Top, Width, Height, ImageAligns[State]);
      break;
    case ISTY_Frame:
      Canvas->DrawTileTiledClip(R.Image, Left, Top, Width, Height, U, V, UL, VL, R.FrameCornerX, R.FrameCornerY,
                                R.FrameScaleX, R.FrameScaleY, 0);
      break;
    case ISTY_FrameAround: {
      // Without a controller the frame grows by the design size.
      const FLOAT EX = R.FrameCornerX * (Controller ? Controller->ResScale : 1.f);
      // The frame lies outside the box, so it grows by one scaled corner on each side. A corner of
      // 8 at a scale of 1.5 gives 12, and a box 100 wide at 50 is drawn 124 wide from 38.
      const FLOAT EY = R.FrameCornerY * (Controller ? Controller->ResScaleY : 1.f);
      Canvas->DrawTileTiledClip(R.Image, Left - EX, Top - EY, Width + 2.f * EX, Height + 2.f * EY, U, V, UL, VL,
                                R.FrameCornerX, R.FrameCornerY, R.FrameScaleX, R.FrameScaleY, 1);
      break;
    }
    // An unlisted image style draws nothing, though the canvas's style and colour have been set by
    // then.
    default:
      break;
  }
}

// Moves the alpha halfway towards the controller's pulse value, PulseAlphaA for 1 and PulseAlphaB
// for 2; other values leave it alone. An alpha of 200 with a pulse of 100 becomes 150. The clamp
// keeps at least half the alpha, here 100, and at most 255, so the cast to a byte cannot wrap.
void ApplyPulseAlpha(UCanvas* Canvas, UGUIController* Controller, BYTE Pulse) {
  if (!Controller || (Pulse != 1 && Pulse != 2))
    return;
  const FLOAT A = (FLOAT)Canvas->DrawColor.A;
  const FLOAT P = Pulse == 1 ? Controller->PulseAlphaA : Controller->PulseAlphaB;
  Canvas->DrawColor.A = (BYTE)(INT)Clamp(0.5f * (A + P), 0.5f * A, 255.f);
}

void UGUIStyles::DrawText(UCanvas* Canvas, BYTE State, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, BYTE Just,
                          const FString& InText, UBOOL bMultiLine, BYTE VertAlign, BYTE Pulse) {
  // The passes raise script (OnDrawText, the fonts' events), which may change
  // whatever held the caller's text (a list's entry, a label's caption): the
  // text is kept here.
  const FString Text = InText;
  // Taken before the first return and before script runs, so the canvas's state is put back on
  // each way out.
  FCanvasTextState Kept(Canvas);
  // The box is rounded to whole numbers first, so the delegate and the passes work from the same
  // rounded values.
  X = (FLOAT)appRound(X);
  Y = (FLOAT)appRound(Y);
  W = (FLOAT)appRound(W);
  H = (FLOAT)appRound(H);
  if (State >= GUI_MENU_STATES || !Fonts[State])
    return;
  UGUIStyles_eventOnDrawText_Parms Parms{Canvas, State, X, Y, W, H, Just, Text, VertAlign, 0};
  // As in Draw, a nonzero return means script has drawn the text, and all the passes below are
  // skipped.
  ProcessDelegate(GUI_OnDrawText, &OnDrawText, &Parms);
  if (Parms.ReturnValue)
    return;
  UGUIFont* F = Fonts[State];
  UGUIController* C = Controller;
  // Without a controller text is drawn at the design size.
  const FLOAT SX = TextScaleX * (C ? C->ResScale : 1.f) * F->FontScaleX;
  // The scale is a product of three factors: the style's, the screen's and the font's.
  // DrawTextToFit relies on this, narrowing the text by changing TextScaleX for one call.
  const FLOAT SY = TextScaleY * (C ? C->ResScaleY : 1.f) * F->FontScaleY;
  const INT SW = Canvas->CanvasWidth;
  // Shared by the shadow, main and glow passes, which differ in position, colour, style and font.
  // VertAlign counts only for multi-line text. The single-line call passes the text as an argument
  // of "%s", so percent signs in it are not read as formatting.
  auto Output = [&](FLOAT TX, FLOAT TY) {
    if (bMultiLine) {
      FLOAT BX = TX, BY = TY, BW = W, BH = H;
      Canvas->DrawTextBounded(*Text, Just, VertAlign, BX, BY, BW, BH, SX, SY, 0);
    } else {
      Canvas->DrawTextJustified(Just, TX, TY, TX + W, TY + H, SX, SY, "%s", *Text);
    }
  };
  // The order matters: the override scales the alpha first, and the pulse then works from the
  // result. An alpha of 200 with an override of 0.5 becomes 100, and a pulse value of 200 lifts
  // that to 150.
  auto AlphaRule = [&]() {
    if (StyleFlags & bUseOverrideAlpha)
      Canvas->DrawColor.A = (BYTE)appSaturatedTrunc((FLOAT)Canvas->DrawColor.A * OverrideAlpha);
    ApplyPulseAlpha(Canvas, C, Pulse);
  };
  // Drawn first so that the main text lands on top of it. Without a blur font the shadow is
  // skipped and the text is still drawn.
  if (ShadowRStyle != 0) {
    Canvas->Font = F->eventGetBlurFont(SW);
    if (Canvas->Font) {
      Canvas->DrawStyle = ShadowRStyle;
      Canvas->DrawColor = ShadowColor;
      // The shadow keeps its own colour but takes the override colour's alpha, so it fades along
      // with the text. When an override alpha is in use, AlphaRule does the fading instead.
      if ((StyleFlags & bUseOverrideColor) && !(StyleFlags & bUseOverrideAlpha))
        Canvas->DrawColor.A = OverrideColor.A;
      AlphaRule();
      // The blur offsets are added as they are, without the screen scale.
      Output(X + F->BlurOffsetX, Y + F->BlurOffsetY);
    }
  }
  // Style, colour and alpha are set afresh for each pass, since AlphaRule changes the canvas
  // colour in place and would otherwise act on the shadow's result.
  Canvas->DrawStyle = RenderStyles[State];
  Canvas->DrawColor = (StyleFlags & bUseOverrideColor) ? OverrideColor : FontColors[State];
  AlphaRule();
  Canvas->Font = F->eventGetFont(SW);
  if (Canvas->Font)
    Output(X, Y);
  // The glow goes over the finished text at the same position, without the shadow's offset. A
  // style of 0 turns it off.
  if (GlowRStyles[State] != 0) {
    Canvas->Font = F->eventGetBlurFont(SW);
    if (Canvas->Font) {
      Canvas->DrawStyle = GlowRStyles[State];
      Canvas->DrawColor = (StyleFlags & bUseOverrideColor) ? OverrideColor : GlowColors[State];
      AlphaRule();
      Output(X, Y);
    }
  }
}

void UGUIStyles::DrawTextToFit(UCanvas* Canvas, BYTE State, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, BYTE Just,
                               const FString& InText, BYTE Pulse) {
  const FString Text = InText;  // kept across the font's script event, as DrawText keeps it
  // The fit works by changing the style's own scale, which must be put back below or the text
  // would shrink further with each call.
  const FLOAT KeptX = TextScaleX, KeptY = TextScaleY;
  INT XL = 0, YL = 0;
  TextSize(Canvas, State, Text, XL, YL);
  // Text is only ever narrowed, never widened, and its height scale stays. With W 200 and a
  // measured width of 400 the factor is 200 / 414, about 0.483, which leaves the text about 193
  // wide: the 1.035 keeps a small margin.
  if ((FLOAT)XL > W && XL > 0 && W > 0.f)
    TextScaleX *= W / (1.035f * (FLOAT)XL);
  DrawText(Canvas, State, X, Y, W, H, Just, Text, 0, 0, Pulse);
  TextScaleX = KeptX;
  TextScaleY = KeptY;
}

void UGUIStyles::TextSize(UCanvas* Canvas, BYTE State, const FString& InText, INT& XL, INT& YL) {
  const FString Text = InText;  // kept across the font's script event
  // Cleared first, so a bad state or a missing font reports a size of 0 by 0.
  XL = YL = 0;
  if (State >= GUI_MENU_STATES || !Fonts[State])
    return;
  UGUIFont* F = Fonts[State];
  // The measured font stays set on the canvas, because nothing here puts the earlier one back.
  Canvas->Font = F->eventGetFont(Canvas->CanvasWidth);
  if (!Canvas->Font)
    return;
  // TextScaleX and TextScaleY are left out, so the result is the size before the style's own text
  // scale. DrawTextToFit multiplies its factor into that scale.
  const FLOAT SX = (Controller ? Controller->ResScale : 1.f) * F->FontScaleX;
  const FLOAT SY = (Controller ? Controller->ResScaleY : 1.f) * F->FontScaleY;
  if (Text.Len() > 0) {
    Canvas->ClippedStrLen(Canvas->Font, SX, SY, XL, YL, *Text);
  } else {
    // Empty text still reports a line's height, measured on a sample letter, with a width of 0.
    // The scroll text's reveal block takes its size from that height, so it shows before the first
    // character does.
    Canvas->ClippedStrLen(Canvas->Font, SX, SY, XL, YL, "W");
    XL = 0;
  }
}

// The four override methods only raise script events. They write no field here, so what happens to
// the flags and values is up to the script.
void UGUIStyles::eventSetOverrideColor(FColor NewColor) {
  UGUIStyles_eventSetOverrideColor_Parms Parms{NewColor};
  CallScriptEvent(this, GUI_SetOverrideColor, &Parms);
}

void UGUIStyles::eventSetOverrideAlpha(FLOAT NewAlpha) {
  UGUIStyles_eventSetOverrideAlpha_Parms Parms{NewAlpha};
  CallScriptEvent(this, GUI_SetOverrideAlpha, &Parms);
}

void UGUIStyles::eventClearOverrideColor() { CallScriptEvent(this, GUI_ClearOverrideColor, nullptr); }
void UGUIStyles::eventClearOverrideAlpha() { CallScriptEvent(this, GUI_ClearOverrideAlpha, nullptr); }

// UGUIFont

UFont* UGUIFont::GetFont(INT ScreenWidth) {
  // Band 0 serves widths below 800 and fixed-size fonts. 800 starts band 1, 1024 band 2, 1280 band
  // 3 and 1600 band 4, so a width of exactly 1280 already uses band 3.
  INT Band = 0;
  if (ScreenWidth >= 800 && !(FontFlags & bFixedSize))
    Band = ScreenWidth < 1024 ? 1 : ScreenWidth < 1280 ? 2 : ScreenWidth < 1600 ? 3 : 4;
  if (FontArrayNames.Num() == 0)
    return nullptr;
  // A font with fewer names than bands uses its last name for the wider screens: with three names,
  // a width of 1600 gives index 2.
  const INT Index = std::min(Band, FontArrayNames.Num() - 1);
  // The loaded fonts are kept at the same index as their names. New slots are zeroed because null
  // marks a font not loaded yet.
  if (FontArrayFonts.Num() < Index + 1)
    FontArrayFonts.AddZeroed(Index + 1 - FontArrayFonts.Num());
  // A load that fails leaves the slot null, so it is tried again at the next call.
  if (!FontArrayFonts(Index))
    FontArrayFonts(Index) = LoadFontNamed(FontArrayNames(Index));
  return FontArrayFonts(Index);
}

UFont* UGUIFont::GetBlurFont(INT) {
  // Loaded at first need and then kept. The width plays no part, since there is a single blur font
  // for all screens.
  if (!BlurFont && appStricmp(*BlurFontName, "") != 0)
    BlurFont = LoadFontNamed(BlurFontName);
  return BlurFont;
}

// Native drawing asks through the event and not through GetFont, so a script override gets to
// choose the font. The result may be null, and DrawText and TextSize test for that.
UFont* UGUIFont::eventGetFont(INT ScreenWidth) {
  UGUIFont_eventGetFont_Parms Parms{ScreenWidth, nullptr};
  CallScriptEvent(this, GUI_GetFont, &Parms);
  return Parms.ReturnValue;
}

UFont* UGUIFont::eventGetBlurFont(INT ScreenWidth) {
  UGUIFont_eventGetBlurFont_Parms Parms{ScreenWidth, nullptr};
  CallScriptEvent(this, GUI_GetBlurFont, &Parms);
  return Parms.ReturnValue;
}

// Script tables.

// The canvas, state and box every style event and native starts with.
#define GUI_STYLE_BOX_PARMS \
  SCRIPT_PARM(Canvas, 0)    \
  SCRIPT_PARM(MenuState, 0) \
  SCRIPT_PARM(Left, 0)      \
  SCRIPT_PARM(Top, 0)       \
  SCRIPT_PARM(Width, 0)     \
  SCRIPT_PARM(Height, 0)

BEGIN_SCRIPT_STRUCT(FStateImage, "StateImage")
  SCRIPT_PROPERTY(Image, 0)
  SCRIPT_PROPERTY(U, 0)
  SCRIPT_PROPERTY(V, 0)
  SCRIPT_PROPERTY(UL, 0)
  SCRIPT_PROPERTY(VL, 0)
  SCRIPT_PROPERTY(Color, 0)
  SCRIPT_PROPERTY(FrameScaleX, 0)
  SCRIPT_PROPERTY(FrameScaleY, 0)
  SCRIPT_PROPERTY(FrameCornerX, 0)
  SCRIPT_PROPERTY(FrameCornerY, 0)
END_SCRIPT_STRUCT(FStateImage)
SCRIPT_STRUCT_HOME(FStateImage, UGUIStyles)

BEGIN_SCRIPT_LAYOUT(UGUIStyles)
  SCRIPT_PROPERTY(KeyName, 0)
  SCRIPT_PROPERTY(StateImages, 0)
  SCRIPT_PROPERTY(RenderStyles, 0)
  SCRIPT_PROPERTY(ImageStyles, 0)
  SCRIPT_PROPERTY(ImageAligns, 0)
  SCRIPT_PROPERTY(FontColors, 0)
  SCRIPT_PROPERTY(Fonts, 0)
  SCRIPT_PROPERTY(BorderOffsets, 0)
  SCRIPT_PROPERTY(FontNames, 0)
  SCRIPT_PROPERTY(ShadowColor, 0)
  SCRIPT_PROPERTY(ShadowRStyle, 0)
  SCRIPT_PROPERTY(GlowColors, 0)
  SCRIPT_PROPERTY(GlowRStyles, 0)
  SCRIPT_BOOL(StyleFlags, bTemporary, ThisClass::bTemporary, 0)
  SCRIPT_BOOL(StyleFlags, bUseOverrideColor, ThisClass::bUseOverrideColor, 0)
  SCRIPT_BOOL(StyleFlags, bUseOverrideAlpha, ThisClass::bUseOverrideAlpha, 0)
  SCRIPT_PROPERTY(OverrideColor, 0)
  SCRIPT_PROPERTY(OverrideAlpha, 0)
  SCRIPT_PROPERTY(TextScaleX, 0)
  SCRIPT_PROPERTY(TextScaleY, 0)
  SCRIPT_PROPERTY_NAMED(OnDraw, "__OnDraw__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnDrawText, "__OnDrawText__Delegate", 0)
END_SCRIPT_LAYOUT(UGUIStyles)

BEGIN_SCRIPT_LAYOUT(UGUIFont)
  SCRIPT_PROPERTY(KeyName, 0)
  SCRIPT_BOOL(FontFlags, bFixedSize, ThisClass::bFixedSize, 0)
  SCRIPT_PROPERTY(FontArrayNames, 0)
  SCRIPT_PROPERTY(FontArrayFonts, 0)
  SCRIPT_PROPERTY(FontScaleX, 0)
  SCRIPT_PROPERTY(FontScaleY, 0)
  SCRIPT_PROPERTY(BlurFontName, 0)
  SCRIPT_PROPERTY(BlurFont, 0)
  SCRIPT_PROPERTY(BlurOffsetX, 0)
  SCRIPT_PROPERTY(BlurOffsetY, 0)
END_SCRIPT_LAYOUT(UGUIFont)

BEGIN_SCRIPT_EVENT(UGUIStyles, OnDraw, FUNC_Delegate)
  GUI_STYLE_BOX_PARMS
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIStyles, OnDraw)
BEGIN_SCRIPT_EVENT(UGUIStyles, OnDrawText, FUNC_Delegate)
  GUI_STYLE_BOX_PARMS
  SCRIPT_PARM(Just, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_PARM(VertAlign, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIStyles, OnDrawText)

BEGIN_SCRIPT_EVENT(UGUIStyles, SetOverrideColor, 0)
  SCRIPT_PARM(NewColor, 0)
END_SCRIPT_EVENT(UGUIStyles, SetOverrideColor)
BEGIN_SCRIPT_EVENT(UGUIStyles, SetOverrideAlpha, 0)
  SCRIPT_PARM(NewAlpha, 0)
END_SCRIPT_EVENT(UGUIStyles, SetOverrideAlpha)
SCRIPT_EVENT_NO_PARMS(UGUIStyles, ClearOverrideColor, 0)
SCRIPT_EVENT_NO_PARMS(UGUIStyles, ClearOverrideAlpha, 0)

// The font natives are also the events native drawing raises (script may
// override them).
BEGIN_SCRIPT_FUNCTION_TABLE(Native, UGUIFont, GetFont, UGUIFont_eventGetFont_Parms, FUNC_Native | FUNC_Event)
  SCRIPT_PARM(XRes, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_FUNCTION_TABLE(Native, UGUIFont, GetFont, UGUIFont_eventGetFont_Parms, -1)
BEGIN_SCRIPT_FUNCTION_TABLE(Native, UGUIFont, GetBlurFont, UGUIFont_eventGetBlurFont_Parms,
                            FUNC_Native | FUNC_Event)
  SCRIPT_PARM(XRes, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_FUNCTION_TABLE(Native, UGUIFont, GetBlurFont, UGUIFont_eventGetBlurFont_Parms, -1)

void UGUIFont::execGetFont(FFrame& Stack, RESULT_DECL) {
  // Arguments come off the script stack in the order they were passed, so these reads must follow
  // the order of the parameter table.
  P_GET_INT(XRes);
  P_FINISH;
  *(UFont**)Result = GetFont(XRes);
}
IMPLEMENT_FUNCTION(UGUIFont, -1, execGetFont)
void UGUIFont::execGetBlurFont(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(XRes);
  P_FINISH;
  *(UFont**)Result = GetBlurFont(XRes);
}
IMPLEMENT_FUNCTION(UGUIFont, -1, execGetBlurFont)

// The same as the natives' code reads them.
struct FStyleBoxArgs {
  UCanvas* Canvas;
  BYTE MenuState;
  FLOAT Left;
  FLOAT Top;
  FLOAT Width;
  FLOAT Height;
};
namespace {
// Reads the six leading arguments that the drawing natives share, in the order of
// GUI_STYLE_BOX_PARMS. The caller must read its remaining arguments next and then call P_FINISH.
FStyleBoxArgs ReadStyleBox(FFrame& Stack) {
  FStyleBoxArgs B;
  P_GET_OBJECT(UCanvas, Canvas);
  P_GET_BYTE(MenuState);
  P_GET_FLOAT(Left);
  P_GET_FLOAT(Top);
  P_GET_FLOAT(Width);
  P_GET_FLOAT(Height);
  B.Canvas = Canvas;
  B.MenuState = MenuState;
  B.Left = Left;
  B.Top = Top;
  B.Width = Width;
  B.Height = Height;
  return B;
}
}  // namespace
// Draw takes nothing beyond the shared box, so the box struct doubles as its parameter struct.
typedef FStyleBoxArgs UGUIStyles_execDraw_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIStyles, Draw, -1, 0)
  GUI_STYLE_BOX_PARMS
END_SCRIPT_NATIVE_FUNCTION(UGUIStyles, Draw, -1)
void UGUIStyles::execDraw(FFrame& Stack, RESULT_DECL) {
  const FStyleBoxArgs B = ReadStyleBox(Stack);
  P_FINISH;
  // Script may pass no canvas, and Draw uses it untested. The check comes after P_FINISH so that
  // the arguments are consumed either way.
  if (B.Canvas)
    Draw(B.Canvas, B.MenuState, B.Left, B.Top, B.Width, B.Height);
}
IMPLEMENT_FUNCTION(UGUIStyles, -1, execDraw)

struct UGUIStyles_execDrawText_Parms {
  // The first six fields carry the names that GUI_STYLE_BOX_PARMS refers to; renaming one breaks
  // the table below.
  UCanvas* Canvas;
  BYTE MenuState;
  FLOAT Left;
  FLOAT Top;
  FLOAT Width;
  FLOAT Height;
  BYTE Just;
  FString Text;
  DWORD bMultiLine;
  BYTE VertAlign;
  BYTE Pulse;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIStyles, DrawText, -1, 0)
  GUI_STYLE_BOX_PARMS
  SCRIPT_PARM(Just, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_BOOL_PARM(bMultiLine, CPF_OptionalParm)
  SCRIPT_PARM(VertAlign, CPF_OptionalParm)
  SCRIPT_PARM(Pulse, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UGUIStyles, DrawText, -1)
void UGUIStyles::execDrawText(FFrame& Stack, RESULT_DECL) {
  const FStyleBoxArgs B = ReadStyleBox(Stack);
  P_GET_BYTE(Just);
  P_GET_STR(Text);
  // Arguments left out by script become 0: single-line text, vertical alignment 0 and no pulse.
  P_GET_UBOOL_OPTX(bMultiLine, 0);
  P_GET_BYTE_OPTX(VertAlign, 0);
  P_GET_BYTE_OPTX(Pulse, 0);
  P_FINISH;
  if (B.Canvas)
    DrawText(B.Canvas, B.MenuState, B.Left, B.Top, B.Width, B.Height, Just, Text, bMultiLine, VertAlign, Pulse);
}
IMPLEMENT_FUNCTION(UGUIStyles, -1, execDrawText)

struct UGUIStyles_execDrawTextToFit_Parms {
  UCanvas* Canvas;
  BYTE MenuState;
  FLOAT Left;
  FLOAT Top;
  FLOAT Width;
  FLOAT Height;
  BYTE Just;
  FString Text;
  BYTE Pulse;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIStyles, DrawTextToFit, -1, 0)
  GUI_STYLE_BOX_PARMS
  SCRIPT_PARM(Just, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_PARM(Pulse, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UGUIStyles, DrawTextToFit, -1)
void UGUIStyles::execDrawTextToFit(FFrame& Stack, RESULT_DECL) {
  // The same reading order as in execDrawText, without the multi-line and vertical alignment
  // arguments: DrawTextToFit passes 0 for both.
  const FStyleBoxArgs B = ReadStyleBox(Stack);
  P_GET_BYTE(Just);
  P_GET_STR(Text);
  P_GET_BYTE_OPTX(Pulse, 0);
  P_FINISH;
  if (B.Canvas)
    DrawTextToFit(B.Canvas, B.MenuState, B.Left, B.Top, B.Width, B.Height, Just, Text, Pulse);
}
IMPLEMENT_FUNCTION(UGUIStyles, -1, execDrawTextToFit)

struct UGUIStyles_execTextSize_Parms {
  UCanvas* Canvas;
  BYTE MenuState;
  FString Text;
  INT XL;
  INT YL;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIStyles, TextSize, -1, 0)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_PARM(MenuState, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_OUT_PARM(XL, 0)
  SCRIPT_OUT_PARM(YL, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIStyles, TextSize, -1)
void UGUIStyles::execTextSize(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  P_GET_BYTE(MenuState);
  P_GET_STR(Text);
  // The two sizes are references to the caller's variables, so TextSize writes its results
  // straight into them.
  P_GET_INT_REF(XL);
  P_GET_INT_REF(YL);
  P_FINISH;
  // Without a canvas the sizes are set to 0, so script does not go on with old values in its
  // variables.
  if (Canvas) {
    TextSize(Canvas, MenuState, Text, *XL, *YL);
  } else {
    *XL = *YL = 0;
  }
}
IMPLEMENT_FUNCTION(UGUIStyles, -1, execTextSize)

FNativeEntry GGUIUGUIFontNatives[] = {
    MAP_NATIVE(UGUIFont, execGetBlurFont)
    MAP_NATIVE(UGUIFont, execGetFont)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIFont)
FNativeEntry GGUIUGUIStylesNatives[] = {
    MAP_NATIVE(UGUIStyles, execTextSize)
    MAP_NATIVE(UGUIStyles, execDrawTextToFit)
    MAP_NATIVE(UGUIStyles, execDrawText)
    MAP_NATIVE(UGUIStyles, execDraw)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIStyles)
