// Screen text drawn straight through GX, for the screens that run without the
// renderer and canvas: the disc-error screens, movie captions and the text the
// launcher draws on its way out. Two fonts: the console's ROM font (through the
// OS font functions) and the caption font file "../media/CaptionFont.gxf"
// (through the FNT library), which gets a one-unit black outline.
//
// Callers call Begin (or SetupTextCamera and SetupTextGX), then DrawString any
// number of times, inside a frame they begin and end themselves, on the thread
// that owns GX. Construct fonts on the main thread (they allocate).
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Platform/GX/GXTypes.h"
#include "Platform/Media/FNT.h"
#include "Platform/OS/OSFont.h"

class OrbFont : public FEngineAllocated {
public:
  enum JustifyType { JUSTIFY_Left = 0, JUSTIFY_Right = 1, JUSTIFY_Centre = 2 };

  // Rom: the ROM font (base scale 1.0); else the caption font (base scale 0.6),
  // falling back to the ROM font when its file is missing or unreadable.
  explicit OrbFont(bool Rom);
  ~OrbFont();
  OrbFont(const OrbFont&) = delete;
  OrbFont& operator=(const OrbFont&) = delete;

  // The text camera, then the GX state of this font's kind.
  void Begin();
  void End() {}
  void SetScaling(FLOAT Sx, FLOAT Sy) { ScaleX = Sx, ScaleY = Sy; }
  // One line of Latin-1 text at (X, Y) (top of the line), justified about X.
  // Nothing for a null text. Returns the width covered.
  FLOAT DrawString(FLOAT X, FLOAT Y, const char* Text, GXColor Colour, JustifyType Justify = JUSTIFY_Left);
  // The text's width and the line's height at base scale (SetScaling not applied).
  void GetStringExtent(const char* Text, FLOAT& Width, FLOAT& Height) const;

  bool IsROM;
  OSFontHeader* ROMFont;  // inside ROMFontBuffer, 32-byte aligned; null when the ROM font failed
  FNTHeader* Font;        // the constructed caption font (owned), or null
  uint8_t ROMFontBuffer[OS_FONT_SIZE_ANSI + 32];
  FLOAT BaseScale;
  FLOAT ScaleX, ScaleY;
  FLOAT CharWidth;
  FLOAT LineHeight;
};

// Orthographic projection over the current render mode's VI size (near 0, far
// 1); identity position matrix 0, made current.
void SetupTextCamera();
// The GX state for text in the ROM font (Rom) or the caption font.
void SetupTextGX(bool Rom);
// Loads a caption font file and constructs it; 1 on success, else 0 with *Out null.
INT InitFont(FNTHeader** Out, const char* File);
// Sums of advances times Scale.
FLOAT GetStringWidth(const FNTHeader* Font, const char* Text, FLOAT Scale);
FLOAT GetROMStringWidth(const char* Text, FLOAT Scale);
// Where a line of width Width drawn at X starts under the justification.
FLOAT JustifiedStart(FLOAT X, FLOAT Width, OrbFont::JustifyType Justify);
