// Movie captions: a caption script (one text file per movie and language, named
// after the movie with "_CAPT." and the language code) says which lines of text
// appear where, when, for how long, at which size and colour, how justified and
// whether they wrap. The movie player owns one CVideoCaption per captioned movie:
// Init once (main thread: it makes the caption font), then Process with the
// movie's time and Draw once per frame on the thread that owns GX.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/String.h"
#include "Platform/GX/GXTypes.h"

class OrbFont;

// One record of a caption script: a text line, a pause ("$DELAY=", Duration -1)
// or a font line (all defaults).
struct SCaptionLine : public FEngineAllocated {
  FString Text;  // "<B>" inside it starts a new row
  FLOAT XPos = 0;
  FLOAT YPos = 0;
  INT Duration = 0;  // milliseconds shown; -1 for a pause
  FLOAT Size = 1.0f;
  GXColor Colour = {255, 255, 255, 255};
  FString JustifyText;
  FLOAT LineSpace = 0.25f;  // extra space between rows, fraction of the row height
  INT Justify = 0;          // OrbFont::JustifyType
  INT Delay = 0;            // milliseconds of a pause
  INT Start = -2;           // ms; -2 follows the previous timed line, -1 starts with the previous line
  INT Wrap = 0;
  FLOAT WrapWidth = 0;
  INT Visible = 0;
};

class CVideoCaption : public FEngineAllocated {
public:
  CVideoCaption() = default;
  ~CVideoCaption();
  CVideoCaption(const CVideoCaption&) = delete;
  CVideoCaption& operator=(const CVideoCaption&) = delete;

  // Makes the caption font, parses Script and resolves the start times (and the
  // 16:9 shift). Non-zero on success.
  INT Init(FString& Script);
  // The parse alone: fills Lines. 0 only when no record array can be had.
  INT LoadFromString(FString& Script);
  // Sets every record's Visible for the movie time Ms (ms); the first non-zero
  // time is the base.
  void Process(INT Ms);
  // Draws the visible records with text (GX owner, inside a frame).
  void Draw();

  INT BaseTime = 0;
  INT LineCount = 0;
  SCaptionLine* Lines = nullptr;
  FString FontName;
  OrbFont* Font = nullptr;
};

// Breaks Text into rows no wider than Width (measured at the font's base scale)
// appended to Rows; white space outside "<...>" breaks rows. Returns the sum of the
// rows' heights plus one row height, or -1 for a null text.
FLOAT WrapToArray(const OrbFont* Font, const char* Text, TArray<FString>* Rows, FLOAT Width);
