// The HUD the game spawns (package "zulHUD", script name "KettrowHUD"): the
// compass with its needle and objective markers (Compass.cpp), and the text
// engine for help texts with controller-button pictures in the running text
// (ButtonText.cpp). Script lays the screen out; these natives draw. Main
// thread only.
//
// The button markup: ESC (27) and one code byte, read as a signed char. Codes
// 1, 2 and 3 select left, right and centre justification of the bounded
// layout; 10 to 79 the glyph code - 10 of set 1, 81 to 99 the glyph code - 80
// of set 2, 100 to 127 the glyph code - 100 of set 3; every other code (and a
// glyph index beyond its set) selects nothing. A sequence never draws or
// measures its two bytes.
#pragma once

#include "zulBase/zulHUD.h"


// One glyph: its rectangle in its atlas, in texels.
struct FTextureStruct {
  INT U;
  INT V;
  INT UL;
  INT VL;
};

// Script's button tables: only script reads them.
struct FSubstituteStruct {
  FStringNoInit Find;
  FStringNoInit Replace;
};
struct FButtonizedStruct {
  FStringNoInit Action;
  FStringNoInit Button;
};
struct FTrainingIconStruct {
  FStringNoInit Action;
  INT IconIndex;
};
struct FLocalizedActionStruct {
  FStringNoInit Action;
  FStringNoInit LocalizedName;
};

struct AKettrowHUD_execDrawCompass_Parms {
  UCanvas* Canvas;
  INT Skip;
};
struct AKettrowHUD_execDrawTextBoundedWithButtons_Parms {
  UCanvas* Canvas;
  FString Text;
  BYTE HJust;
  BYTE VJust;
  FLOAT X;
  FLOAT Y;
  FLOAT XL;
  FLOAT YL;
  FLOAT ScaleX;
  FLOAT ScaleY;
  INT Pass;
};

class AKettrowHUD : public AzulHUD {
  DECLARE_CLASS(AKettrowHUD, AzulHUD, 0xC, "zulHUD")

public:
  enum { ESC = 27 };
  static constexpr DWORD bNeedleOvershoot = 0x80000000u;

  FLOAT MarkerRefreshTime;
  FLOAT MarkerX[MaxCompassBeacons];
  FLOAT MarkerY[MaxCompassBeacons];
  FLOAT MarkerYaw[MaxCompassBeacons];
  FStringNoInit KettrowHUDString1;
  FStringNoInit KettrowHUDString2;
  DWORD KettrowHUDFlags;  // bNeedleOvershoot
  INT NeedleYaw;          // 0 to 65535
  INT OvershootOffset;
  INT OvershootTarget;
  INT LargestTurn;        // largest needle difference since the last settle
  FLOAT OvershootSpeed;   // +10000 or -10000 by the overshoot's direction
  FStringNoInit KettrowHUDString3;
  FStringNoInit KettrowHUDString4;
  UMaterial* GlyphAtlas1;
  TArrayNoInit<FTextureStruct> GlyphRects1;
  FLOAT GlyphScaleX1;
  FLOAT GlyphScaleY1;
  UMaterial* GlyphAtlas2;
  TArrayNoInit<FTextureStruct> GlyphRects2;
  FLOAT GlyphScaleX2;
  FLOAT GlyphScaleY2;
  UMaterial* GlyphAtlas3;
  TArrayNoInit<FTextureStruct> GlyphRects3;
  FLOAT GlyphScaleX3;
  FLOAT GlyphScaleY3;
  TArrayNoInit<FSubstituteStruct> Substitutes;
  TArrayNoInit<FButtonizedStruct> ButtonizedActions;
  TArrayNoInit<FButtonizedStruct> ButtonizedTrainingActions;
  TArrayNoInit<FButtonizedStruct> ButtonizedMenuActions;
  TArrayNoInit<FTrainingIconStruct> TrainingIcons;
  TArrayNoInit<FLocalizedActionStruct> LocalizedActions;
  TArrayNoInit<FLocalizedActionStruct> LocalizedMenuActions;

  virtual ~AKettrowHUD() { ConditionalDestroy(); }

  // A glyph an escape code selects: its atlas, rectangle and on-screen size
  // (set scale times the HUD's text scale, in that order); false when the
  // code selects none.
  struct FGlyph {
    UMaterial* Atlas;
    const FTextureStruct* Rect;
    FLOAT Width;
    FLOAT Height;
  };
  bool GetGlyph(signed char Code, FGlyph& Out) const;

  // Appends Text's lines, wrapped to Width and broken at Delimiter, and
  // their heights (every height of 0 in Heights, old ones too, becomes the
  // tallest line's).
  virtual void WrapStringToArrayWithButtons(UCanvas* Canvas, const char* Text, TArray<FString>* Lines, FLOAT ScaleX,
                                            FLOAT ScaleY, FLOAT Width, TArray<INT>* Heights, char Delimiter);
  // One line's width and height; 0 x 0 without a canvas font, the unscaled
  // height of "W" for an empty text. The last character counts no spacing.
  virtual void ClippedStrLenWithButtons(UCanvas* Canvas, UFont* Font, FLOAT ScaleX, FLOAT ScaleY, INT& XL, INT& YL,
                                        const char* Text);
  // Draws up to LastIndex + 1 bytes of one line at (X, Y) from the canvas
  // origin, centred in LineHeight: glyphs in pass 1, letters in pass 2
  // (clipped to the canvas clip with Clip; "&" underlines with Mnemonic);
  // returns the advance, the same in every pass.
  virtual INT DrawStringWithButtons(UCanvas* Canvas, UFont* Font, const char* Text, DWORD LastIndex, FLOAT ScaleX,
                                    FLOAT ScaleY, INT X, INT Y, INT LineHeight, INT Pass, FPlane Color, INT Clip,
                                    INT Mnemonic);
  // The formatted line justified (0 left, 1 centre, 2 right) in the
  // rectangle, vertically centred on LineHeight; the canvas origin and clip
  // come back as whole numbers, the pen keeps the line's position.
  virtual void DrawTextJustifiedWithButtons(UCanvas* Canvas, BYTE Justification, FLOAT X1, FLOAT Y1, FLOAT X2,
                                            FLOAT Y2, FLOAT ScaleX, FLOAT ScaleY, INT LineHeight, INT Pass,
                                            const char* Format, ...) __attribute__((format(printf, 12, 13)));
  // Text laid out in the box X, Y, XL, YL: wrapped to XL (XL <= 0: one line
  // of its measured height) and at "|", aligned horizontally (0 left, 1
  // centre, else right; ESC 1/3/2 switch it) and vertically (0 top, 1
  // centre, else bottom); drawn in Pass unless it is 0. Returns the area
  // used; a text without lines gives back X and Y and 0 x 0.
  void DrawTextBoundedWithButtons(UCanvas* Canvas, const char* Text, BYTE HJust, BYTE VJust, FLOAT& X, FLOAT& Y,
                                  FLOAT& XL, FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY, INT Pass);

  // The compass for this frame: needle, background, rose and up to 20
  // beacon markers and distance arcs; nothing, and the needle keeps its
  // state, without a viewer pawn or with Skip.
  void DrawCompass(UCanvas* Canvas, INT Skip);

  DECLARE_FUNCTION(execDrawCompass);
  DECLARE_FUNCTION(execDrawTextBoundedWithButtons);
};

// A character's glyph size in the font (through its remap); 0 x 0 outside it.
void GetCharSizeWithButtons(UCanvas* Canvas, UFont* Font, char C, INT& W, INT& H);

extern FNativeEntry GzulHUDAKettrowHUDNatives[];
DECLARE_NATIVE_LOOKUP(zulHUD, AKettrowHUD)
