// Styles and fonts of the GUI (package "GUI"). A style is a named look that
// components share: per menu state an image with its placement, a render
// style, a text colour and a font, plus border offsets, text shadow and glow,
// an override colour and alpha and text scales. A GUI font is a named family
// of fonts, one per band of screen widths, loaded on demand, plus a blurred
// font for shadows and glows. Script loads and configures both; the
// controller finds them by KeyName. Main thread only.
#pragma once

#include "GUI/GUIComponent.h"

class UGUIController;

// One menu state's image: the source rectangle in texels (U, V of 0 or less
// mean 0; UL, VL of 0 or less the material's full size), its draw colour and
// the frame parameters of image styles 5 and 6.
struct FStateImage {
  UMaterial* Image;
  INT U;
  INT V;
  INT UL;
  INT VL;
  FColor Color;
  FLOAT FrameScaleX;
  FLOAT FrameScaleY;
  FLOAT FrameCornerX;
  FLOAT FrameCornerY;
};

class UGUIStyles : public UGUI {
  DECLARE_CLASS(UGUIStyles, UGUI, 0, "GUI")

public:
  // How a state's image fills the box (ImageStyles).
  enum { ISTY_Normal = 0, ISTY_Stretched = 1, ISTY_Scaled = 2, ISTY_None = 3, ISTY_Justified = 4,
         ISTY_Frame = 5, ISTY_FrameAround = 6 };
  // StyleFlags: the first is script's.
  static constexpr DWORD bTemporary = 0x80000000u;
  static constexpr DWORD bUseOverrideColor = 0x40000000u;
  static constexpr DWORD bUseOverrideAlpha = 0x20000000u;

  FStringNoInit KeyName;
  FStateImage StateImages[GUI_MENU_STATES];
  BYTE RenderStyles[GUI_MENU_STATES];
  BYTE ImageStyles[GUI_MENU_STATES];
  BYTE ImageAligns[GUI_MENU_STATES];
  FColor FontColors[GUI_MENU_STATES];
  class UGUIFont* Fonts[GUI_MENU_STATES];
  INT BorderOffsets[4];  // left, top, right, bottom
  FStringNoInit FontNames[GUI_MENU_STATES];
  FColor ShadowColor;
  BYTE ShadowRStyle;  // 0: no shadow
  FColor GlowColors[GUI_MENU_STATES];
  BYTE GlowRStyles[GUI_MENU_STATES];  // 0: no glow
  DWORD StyleFlags;
  FColor OverrideColor;
  FLOAT OverrideAlpha;  // a multiplier
  FLOAT TextScaleX;
  FLOAT TextScaleY;
  FScriptDelegate OnDraw;
  FScriptDelegate OnDrawText;

  UGUIStyles() {}
  virtual ~UGUIStyles() { ConditionalDestroy(); }

  // The state's image in the box, placed by its image style; nothing for a
  // state above 4, without an image or when OnDraw answers true.
  void Draw(UCanvas* Canvas, BYTE State, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height);
  // The text in the state's font: shadow, main and glow passes, each in its
  // render style and colour under the override alpha and the pulse; the
  // canvas's style, colour and font are restored. Nothing without a font for
  // the state or when OnDrawText answers true.
  void DrawText(UCanvas* Canvas, BYTE State, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, BYTE Just, const FString& Text,
                UBOOL bMultiLine, BYTE VertAlign, BYTE Pulse);
  // One line squeezed horizontally to a little less than W when wider.
  void DrawTextToFit(UCanvas* Canvas, BYTE State, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, BYTE Just,
                     const FString& Text, BYTE Pulse);
  // The text's size in the state's font at the controller's scales (not the
  // style's text scales); an empty text has the height of "W" and no width.
  // Leaves the measured font on the canvas.
  void TextSize(UCanvas* Canvas, BYTE State, const FString& Text, INT& XL, INT& YL);

  // The override events script implements (they set and clear the override
  // flags and values); nothing when the script class lacks them.
  void eventSetOverrideColor(FColor NewColor);
  void eventSetOverrideAlpha(FLOAT NewAlpha);
  void eventClearOverrideColor();
  void eventClearOverrideAlpha();

  DECLARE_FUNCTION(execTextSize);
  DECLARE_FUNCTION(execDrawTextToFit);
  DECLARE_FUNCTION(execDrawText);
  DECLARE_FUNCTION(execDraw);
};

class UGUIFont : public UGUI {
  DECLARE_CLASS(UGUIFont, UGUI, 0, "GUI")

public:
  static constexpr DWORD bFixedSize = 0x80000000u;  // always the first font

  FStringNoInit KeyName;
  DWORD FontFlags;
  TArrayNoInit<FString> FontArrayNames;  // one per width band, smallest first
  TArrayNoInit<UFont*> FontArrayFonts;   // loaded so far, parallel to the names
  FLOAT FontScaleX;
  FLOAT FontScaleY;
  FStringNoInit BlurFontName;
  UFont* BlurFont;  // loaded on first use
  FLOAT BlurOffsetX;
  FLOAT BlurOffsetY;

  UGUIFont() {}
  virtual ~UGUIFont() { ConditionalDestroy(); }

  // The font of ScreenWidth's band (band 0 below 800 or with bFixedSize, then
  // 1024, 1280, 1600), loaded on first use; a failed load is tried again.
  UFont* GetFont(INT ScreenWidth);
  // The blur font, loaded on first use; the width is not used.
  UFont* GetBlurFont(INT ScreenWidth);
  // The script events native drawing asks (script normally answers with the
  // natives); null when the script class lacks them.
  UFont* eventGetFont(INT ScreenWidth);
  UFont* eventGetBlurFont(INT ScreenWidth);

  DECLARE_FUNCTION(execGetBlurFont);
  DECLARE_FUNCTION(execGetFont);
};

// Moves the canvas draw colour's alpha towards the controller's pulse A (1) or
// B (2): (int)Clamp(0.5 x (A + pulse), 0.5 x A, 255); any other Pulse leaves
// it.
void ApplyPulseAlpha(UCanvas* Canvas, UGUIController* Controller, BYTE Pulse);

struct UGUIFont_eventGetFont_Parms {
  INT XRes;
  UFont* ReturnValue;
};
typedef UGUIFont_eventGetFont_Parms UGUIFont_eventGetBlurFont_Parms;
struct UGUIStyles_eventSetOverrideColor_Parms {
  FColor NewColor;
};
struct UGUIStyles_eventSetOverrideAlpha_Parms {
  FLOAT NewAlpha;
};
struct UGUIStyles_eventOnDraw_Parms {
  UCanvas* Canvas;
  BYTE MenuState;
  FLOAT Left;
  FLOAT Top;
  FLOAT Width;
  FLOAT Height;
  DWORD ReturnValue;
};
struct UGUIStyles_eventOnDrawText_Parms {
  UCanvas* Canvas;
  BYTE MenuState;
  FLOAT Left;
  FLOAT Top;
  FLOAT Width;
  FLOAT Height;
  BYTE Just;
  FString Text;
  BYTE VertAlign;
  DWORD ReturnValue;
};

extern FNativeEntry GGUIUGUIFontNatives[];
extern FNativeEntry GGUIUGUIStylesNatives[];
DECLARE_NATIVE_LOOKUP(GUI, UGUIFont)
DECLARE_NATIVE_LOOKUP(GUI, UGUIStyles)
