/*
 * Turns a caption script into an array of timed records and draws those due at the movie's current
 * time. Init makes the font, has LoadFromString parse the script row by row, and then replaces
 * relative start marks with times on one running clock. Process marks the records that are due,
 * and Draw relies on those marks, so it has to follow Process in a frame. Pauses and font rows
 * stay in the array as records without text: they keep their place in the order but draw nothing.
 */
#include "OrbDrv/OrbVideoCaption.h"

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/MathUtils.h"
#include "OrbDrv/OrbFont.h"
#include "Platform/SC/SC.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The value of Key in Rest (up to the next ";"); false when the key is absent;
// Found true with an empty Value when it has no value.
bool KeyValue(const std::string& Rest, const char* Key, std::string& Value, bool& HasValue) {
  // A value counts only if a ";" closes it: "$SIZE=1.5;" yields 1.5, while "$SIZE=;" or an
  // unclosed "$SIZE=1.5" reports the key as present without a value.
  const size_t At = Rest.find(Key);
  if (At == std::string::npos) return false;
  const size_t From = At + strlen(Key), End = Rest.find(';', From);
  HasValue = End != std::string::npos && End > From;
  Value = HasValue ? Rest.substr(From, End - From) : std::string();
  return true;
}

// Red, green and blue keep the low eight bits of min(n, 255); so does alpha.
BYTE Channel(long N) { return BYTE(std::min<long>(N, 255)); }

// Each colour is the number before a comma, and alpha is what follows the last comma:
// "255,128,0,200" gives red 255, green 128, blue 0 and alpha 200. Without any comma the colours
// are 255 and alpha is 0.
GXColor ParseColour(std::string V) {
  GXColor C{255, 255, 255, 255};
  std::string Last;
  bool Comma = false;
  BYTE* Steps[3] = {&C.r, &C.g, &C.b};
  for (int i = 0; i < 3; ++i) {
    const size_t At = V.find(',');
    if (At == std::string::npos) {
      *Steps[i] = 255;
      if (i < 2) continue;
      break;
    }
    *Steps[i] = Channel(strtol(V.substr(0, At).c_str(), nullptr, 10));
    V = V.substr(At + 1);
    Last = V, Comma = true;
  }
  C.a = Comma ? Channel(strtol(Last.c_str(), nullptr, 10)) : 0;
  return C;
}

// One text line (after its label) into Line; false when it has no quoted text.
bool ParseTextLine(const std::string& Whole, SCaptionLine& Line) {
  const size_t Eq = Whole.find('=');
  const std::string S = Eq == std::string::npos ? Whole : Whole.substr(Eq + 1);
  const size_t Q1 = S.find('"');
  const size_t Q2 = Q1 == std::string::npos ? std::string::npos : S.find('"', Q1 + 1);
  if (Q2 == std::string::npos) return false;
  Line.Text = FString(S.substr(Q1 + 1, Q2 - Q1 - 1).c_str());
  // Keys are looked up after the closing quote, so a "$" inside the caption text is harmless. An
  // absent key leaves the record's default in place.
  const std::string Rest = S.substr(Q2 + 1);
  std::string V;
  bool Has = false;
  if (KeyValue(Rest, "$XPOS=", V, Has)) Line.XPos = Has ? FLOAT(atof(V.c_str())) : 0.f;
  if (KeyValue(Rest, "$YPOS=", V, Has)) Line.YPos = Has ? FLOAT(atof(V.c_str())) : 0.f;
  if (KeyValue(Rest, "$DUR=", V, Has)) Line.Duration = Has ? atoi(V.c_str()) : 0;
  if (KeyValue(Rest, "$START=", V, Has)) Line.Start = Has ? atoi(V.c_str()) : -2;
  if (KeyValue(Rest, "$SIZE=", V, Has)) Line.Size = Has ? FLOAT(atof(V.c_str())) : 1.0f;
  if (KeyValue(Rest, "$LINESPACE=", V, Has)) Line.LineSpace = Has ? FLOAT(atof(V.c_str())) : 0.25f;
  // Wrapping needs a positive width; an empty or zero value leaves it off.
  if (KeyValue(Rest, "$WRAP=", V, Has) && Has) {
    Line.WrapWidth = FLOAT(atof(V.c_str()));
    Line.Wrap = Line.WrapWidth > 0;
  }
  if (KeyValue(Rest, "$COLOR=", V, Has)) Line.Colour = Has ? ParseColour(V) : GXColor{255, 255, 255, 255};
  if (KeyValue(Rest, "$JUST=", V, Has)) {
    if (!Has) {
      Line.JustifyText = FString("LEFT");
      Line.Justify = 0;
    } else {
      // An unknown word is stored as text but leaves Justify unchanged.
      Line.JustifyText = FString(V.c_str());
      if (appStricmp(V.c_str(), "LEFT") == 0) Line.Justify = 0;
      else if (appStricmp(V.c_str(), "RIGHT") == 0) Line.Justify = 1;
      else if (appStricmp(V.c_str(), "CENTER") == 0) Line.Justify = 2;
    }
  }
  if (KeyValue(Rest, "$DELAY=", V, Has)) Line.Delay = Has ? atoi(V.c_str()) : 0;
  return true;
}

void DrawRow(OrbFont* Font, const SCaptionLine& L, FLOAT Y, const std::string& Row) {
  Font->DrawString(L.XPos, Y, Row.substr(0, 1023).c_str(), L.Colour, OrbFont::JustifyType(L.Justify));
}

}  // namespace

CVideoCaption::~CVideoCaption() {
  delete[] Lines;
  delete Font;
}

INT CVideoCaption::Init(FString& Script) {
  if (!Font) Font = new OrbFont(false);
  // Zero makes the next Process call take a new base time.
  BaseTime = 0;
  if (!LoadFromString(Script)) return 0;
  // T is the clock for records without their own start. Durations of 2000, a pause of 500 and 1500
  // give starts of 0, 2000 and 2500. Records with an explicit start or -1 do not move it.
  FLOAT T = 0;
  for (INT i = 0; i < LineCount; ++i) {
    SCaptionLine& L = Lines[i];
    if (L.Start == -2) {
      // The durations are the script's: a clock past the largest integer
      // saturates.
      L.Start = appSaturatedTrunc(T);
      T += L.Duration == -1 ? FLOAT(L.Delay) : FLOAT(L.Duration);
    } else if (L.Start == -1) {
      // The loop runs forward, so the previous record's start is already resolved here.
      L.Start = i > 0 ? Lines[i - 1].Start : 0;
    }
  }
  if (SCGetAspectRatio() == 1)
    for (INT i = 0; i < LineCount; ++i) Lines[i].XPos += 22;
  return 1;
}

INT CVideoCaption::LoadFromString(FString& Script) {
  const std::string Text = *Script ? std::string(*Script) : std::string();
  std::vector<std::string> Rows;
  for (size_t From = 0; From <= Text.size();) {
    const size_t End = std::min(Text.find('\n', From), Text.size());
    // Skips rows of up to two characters, which covers blank ones with or without a carriage
    // return. The last row needs no newline.
    if (End - From > 2) Rows.push_back(Text.substr(From, End - From));
    From = End + 1;
  }
  delete[] Lines;
  Lines = nullptr;
  LineCount = 0;
  // One slot per row is the upper limit, as a row fills at most one record; the minimum of 1
  // avoids an empty array.
  Lines = new SCaptionLine[std::max<size_t>(Rows.size(), 1)];
  if (!Lines) return 0;
  for (const std::string& Row : Rows) {
    SCaptionLine& L = Lines[LineCount];
    const size_t Delay = Row.find("$DELAY=");
    // The key has to stand at the very start of the row to make a pause; further in, it is a text
    // line's own $DELAY= value.
    if (Delay != std::string::npos && Delay < 3) {
      const size_t From = Delay + 7, End = Row.find(';', From);
      if (End == std::string::npos) continue;
      L.Duration = -1;
      L.Delay = atoi(Row.substr(From, End - From).c_str());
      ++LineCount;
    } else if (const size_t Name = Row.find("$FONTNAME="); Name != std::string::npos) {
      const size_t From = Name + 10, End = Row.find(';', From);
      if (End == std::string::npos) continue;
      const std::string Value = Row.substr(From, End - From);
      // The extension is replaced from the first dot on: "Sub.ttf" becomes "Sub.xpr".
      FontName = FString((Value.substr(0, Value.find('.')) + ".xpr").c_str());
      ++LineCount;
    } else if (ParseTextLine(Row, L)) {
      ++LineCount;
    } else {
      L = SCaptionLine();
    }
  }
  return 1;
}

void CVideoCaption::Process(INT Ms) {
  if (BaseTime == 0) BaseTime = Ms;
  // Modulo 2^32 throughout, as the unsigned comparison reads the differences.
  const DWORD E = DWORD(Ms) - DWORD(BaseTime);
  // Before its start the difference wraps to a huge number, so one test covers both ends: start
  // 2000 with duration 1500 shows from 2000 to 3499. A pause's -1 reads as the largest duration,
  // but its empty text keeps it off the screen.
  for (INT i = 0; i < LineCount; ++i)
    Lines[i].Visible = E - DWORD(Lines[i].Start) < DWORD(Lines[i].Duration);
}

void CVideoCaption::Draw() {
  if (!Font) return;
  for (INT i = 0; i < LineCount; ++i) {
    const SCaptionLine& L = Lines[i];
    if (!L.Visible || L.Text.Len() == 0) continue;
    SetupTextCamera();
    SetupTextGX(Font->IsROM);
    Font->SetScaling(L.Size, L.Size);
    // A row height of 20 with a LineSpace of 0.25 moves each row down by 25.
    const FLOAT H = Font->LineHeight * Font->BaseScale, Step = H * (1.0f + L.LineSpace);
    FLOAT Y = L.YPos;
    if (!L.Wrap) {
      const std::string Text(*L.Text);
      for (size_t From = 0;;) {
        const size_t At = Text.find("<B>", From);
        DrawRow(Font, L, Y, Text.substr(From, At == std::string::npos ? std::string::npos : At - From));
        Y += Step;
        if (At == std::string::npos) break;
        From = At + 3;
      }
    } else {
      TArray<FString> Rows;
      if (WrapToArray(Font, *L.Text, &Rows, L.WrapWidth) > 0)
        for (INT r = 0; r < Rows.Num(); ++r) {
          DrawRow(Font, L, Y, std::string(*Rows(r)));
          Y += Step;
        }
    }
  }
}

// Adds characters until the row reaches Width, then goes back to the last white space. At 10 units
// a character and width 80, "Hello big world" gives "Hello", "big" and "world".
FLOAT WrapToArray(const OrbFont* Font, const char* Text, TArray<FString>* Rows, FLOAT Width) {
  if (!Text) return -1;
  const std::string S(Text);
  const size_t N = S.size();
  FLOAT Sum = 0, W = 0, H = 0;
  Font->GetStringExtent("", W, H);
  FLOAT RowHeight = H;
  size_t P = 0;
  // The row array holds at most its limit of rows: a text wrapped into more
  // (one character a row on a narrow width) keeps the rows that fit.
  while (P < N && Rows->Num() < TArray<FString>::Limit) {
    size_t K = 0, Break = std::string::npos;
    bool InTag = false;
    while (P + K < N) {
      const char C = S[P + K];
      // The first character is taken unmeasured, so a row always advances even if Width is
      // narrower than one character. Tags are not measured inside, which keeps them whole.
      if (!InTag && K > 0) {
        Font->GetStringExtent(S.substr(P, K + 1).c_str(), W, H);
        if (W >= Width && C != '<') break;
      }
      if (C == '<') InTag = true;
      if (!InTag && isspace(uint8_t(C)) && (K == 0 || !isspace(uint8_t(S[P + K - 1])))) Break = P + K;
      if (C == '>') InTag = false;
      ++K;
    }
    // When the remaining text fits, it stays in one piece; a row without usable white space is cut
    // at the character that no longer fits.
    const size_t End = (Break != std::string::npos && Break > P && P + K < N) ? Break : P + K;
    const std::string Row = S.substr(P, End - P);
    Rows->AddItem(FString(Row.c_str()));
    Font->GetStringExtent(Row.c_str(), W, H);
    Sum += H;
    RowHeight = H;
    P = End;
    while (P < N && isspace(uint8_t(S[P]))) ++P;
  }
  return Sum + RowHeight;
}
