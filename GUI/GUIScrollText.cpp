// The scroll text: a text word-wrapped into the lines of a vertical text list,
// appended to at the bottom, trimmed to a line limit, revealed line by line
// and character by character behind a blinking block, and the word under the
// pointer.
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemUtils.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Canvas/SaturatedMath.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// The width in pixels of the first viewport of the controller's client; 0
// where a link is missing.
FLOAT GetViewportX(UGUIController* Controller) {
  if (!Controller || !Controller->Master || !Controller->Master->Client ||
      Controller->Master->Client->Viewports.Num() == 0 || !Controller->Master->Client->Viewports(0))
    return 0.f;
  return (FLOAT)Controller->Master->Client->Viewports(0)->SizeX;
}

namespace {

// The wrap: the normal state's font for the canvas width, the client width
// in that font's units. False without a font.
struct FTextWrap {
  UCanvas* Canvas = nullptr;
  UFont* Font = nullptr;
  FLOAT Width = 0.f;
  TCHAR Break = 0;

  // Appends Text's lines to Lines.
  void Wrap(const FString& Text, TArray<FString>& Lines) const {
    if (Text.Len() > 0)
      Canvas->WrapStringToArray(*Text, &Lines, Width, Font, Break);
  }
};

UBOOL MakeWrap(UGUIScrollText* Text, UCanvas* Canvas, INT ClientWidth, FTextWrap& Out) {
  UGUIFont* Font = Text->Style ? Text->Style->Fonts[MS_Normal] : nullptr;
  if (!Font || !Canvas)
    return 0;
  Out.Canvas = Canvas;
  Out.Font = Font->eventGetFont(Canvas->CanvasWidth);
  if (!Out.Font)
    return 0;
  const FLOAT Scale = Font->FontScaleX * (Text->Controller ? Text->Controller->ResScale : 1.f);
  Out.Width = (FLOAT)ClientWidth / Scale;
  Out.Break = Text->LineBreak.Len() > 0 ? (*Text->LineBreak)[0] : 0;
  return 1;
}

// Appends the lines as entries; a text longer than the list holds keeps its
// first lines, with one warning, instead of stopping the program at the
// array's limit (script may append without a line limit).
void AddLines(UGUIScrollText* Text, const TArray<FString>& Lines) {
  for (INT i = 0; i < Lines.Num(); i++) {
    if (Text->Entries.Num() >= TArray<FGUIListElem>::Limit) {
      GWarn->Logf(NAME_Warning, "%s: the text holds more than %d lines; the rest is dropped", *Text->GetFullName(),
                  TArray<FGUIListElem>::Limit);
      return;
    }
    // Past a few lines the list grows geometrically (a long text would
    // otherwise copy it over and over); a zeroed entry is an empty one.
    const INT Entry = Text->Entries.Add(1, Text->Entries.Num() < 64 ? SLACK_Rounded : SLACK_Geometric);
    appMemzero(&Text->Entries(Entry), sizeof(FGUIListElem));
    Text->Entries(Entry).Text = Lines(i);
  }
}

void AlignThumb(UGUIScrollText* Text) {
  if (Text->ListScrollBar && Text->Entries.Num() > 0)
    CallScriptEvent(Text->ListScrollBar, GUI_AlignThumb, nullptr);
}

}  // namespace

void UGUIScrollText::PreDraw(UCanvas* Canvas) {
  UGUIVertList::PreDraw(Canvas);
  if (!(ComponentFlags & bVisible) || !Style)
    return;
  NumItems = Entries.Num();
  const INT Width = appSaturatedAdd(ClientBounds[2], -SQWORD(ClientBounds[0]));
  FTextWrap Wrap;
  if (!MakeWrap(this, Canvas, Width, Wrap))
    return;
  if ((ScrollTextFlags & bRewrap) || Width != WrapWidth) {
    TArray<FString> Lines;
    Wrap.Wrap(FullText, Lines);
    Entries.Empty();
    AddLines(this, Lines);
    NumItems = Entries.Num();
    RevealLine = NumItems > 0 ? 0 : -1;
    RevealChars = 0;
    WrapWidth = Width;
    ScrollTextFlags &= ~bRewrap;
  }
  // FirstVisible and VisibleCount are script values: the sums are 64-bit.
  const UBOOL bAtEnd = SQWORD(NumItems) - 1 < SQWORD(FirstVisible) + VisibleCount;
  if (PendingText.Len() == 0 || VisibleCount < 1)
    return;
  FullText += LineBreak;
  FullText += PendingText;
  TArray<FString> Lines;
  Wrap.Wrap(PendingText, Lines);
  AddLines(this, Lines);
  if (LineLimit > 0 && Entries.Num() > LineLimit) {
    const INT Extra = Entries.Num() - LineLimit;
    SQWORD Dropped = 0;
    for (INT i = 0; i < Extra; i++)
      Dropped += Entries(i).Text.Len() + 1;
    Entries.Remove(0, Extra);
    FullText = FullText.Mid(INT(Min<SQWORD>(Dropped, INT_MAX)));
  }
  NumItems = Entries.Num();
  if (bAtEnd) {
    // One past the last full view, as the stored pages expect: the bottom
    // slot stays empty.
    FirstVisible = INT(Clamp<SQWORD>(SQWORD(NumItems) - VisibleCount + 1, 0, INT_MAX));
    AlignThumb(this);
  }
  PendingText = FString();
}

void UGUIScrollText::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Style)
    return;
  if (ScrollTextFlags & bRewrap)
    PreDraw(Canvas);
  if (ScrollTextFlags & bRevealAll) {
    CurrentItem = -1;
    NumItems = Entries.Num();
    UGUIVertList::Draw(Canvas);
    return;
  }
  const INT Top = INT(Clamp<SQWORD>(SQWORD(RevealLine) - VisibleCount + 1, 0, INT_MAX));
  if (FirstVisible != Top) {
    FirstVisible = Top;
    AlignThumb(this);
  }
  CurrentItem = -1;
  const INT Kept = NumItems;
  NumItems = appSaturatedAdd(RevealLine, 1);
  UGUIVertList::Draw(Canvas);
  NumItems = Kept;
}

void UGUIScrollText::DrawItem(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H) {
  if ((ScrollTextFlags & bRevealAll) || Item != RevealLine) {
    UGUIList::DrawItem(Canvas, Item, X, Y, W, H);
    return;
  }
  if (!Style || Item < 0 || Item >= Entries.Num())
    return;
  const FString Shown = Entries(Item).Text.Left(RevealChars);
  Style->DrawText(Canvas, MenuState, X, Y, W, H, TextJustify, Shown, 0, 0, 0);
  if (RevealFlags & bNoRevealCursor)
    return;
  INT XL = 0, YL = 0;
  Style->TextSize(Canvas, MenuState, Shown, XL, YL);
  const FLOAT Left = TextJustify == 0   ? X + (FLOAT)XL
                     : TextJustify == 1 ? X + (W + (FLOAT)XL) / 2.f
                     : TextJustify == 2 ? X + W
                                        : X;
  Canvas->DrawStyle = 5;
  const BYTE Alpha = (BYTE)appSaturatedTrunc(Controller ? Controller->PulseAlphaB : 0.f);
  Canvas->DrawTile(Controller ? Controller->WhiteTile : nullptr, Left, Y, (FLOAT)(YL / 2), (FLOAT)YL, 0.f, 0.f, 1.f,
                   1.f, 0.f, FColor(255, 255, 255, Alpha).Plane(), FPlane(0.f, 0.f, 0.f, 0.f));
}

FString UGUIScrollText::GetWordUnderCursor() {
  if (!Controller || VisibleCount == 0 || SlotHeight <= 0)
    return FString();
  const FLOAT MX = Controller->MouseX, MY = Controller->MouseY;
  if (MX < (FLOAT)ClientBounds[0] || MX > (FLOAT)ClientBounds[2] || MY < (FLOAT)ClientBounds[1] ||
      MY > (FLOAT)ClientBounds[3])
    return FString();
  const INT Line = appSaturatedAdd(FirstVisible, appSaturatedTrunc(MY - (FLOAT)ClientBounds[1]) / SlotHeight);
  if (Line < 0 || Line >= Entries.Num())
    return FString();
  UGUIFont* GUIFont = Style ? Style->Fonts[MS_Normal] : nullptr;
  UFont* Font = GUIFont ? GUIFont->eventGetFont((INT)GetViewportX(Controller)) : nullptr;
  if (!Font)
    return FString();
  const FString& Text = Entries(Line).Text;
  const INT Len = Text.Len();
  INT X = ClientBounds[0];
  for (INT i = 0; i < Len; i++) {
    if (Text[i] == 27) {
      i += 3;  // a colour code: the escape and its three bytes take no width
      continue;
    }
    INT W = 0, H = 0;
    GetCharSize(Font, Text[i], W, H);
    X = appSaturatedAdd(X, SQWORD(W) + Font->ExtraSpacing);
    if ((FLOAT)X > MX) {
      if (Text[i] == ' ')
        return FString();
      INT Start = i, End = i + 1;
      while (Start > 0 && Text[Start - 1] != ' ')
        Start--;
      while (End < Len && Text[End] != ' ')
        End++;
      return Text.Mid(Start, End - Start);
    }
  }
  return FString();
}

// Script tables and natives.

BEGIN_SCRIPT_LAYOUT(UGUIScrollText)
  SCRIPT_PROPERTY(FullText, 0)
  SCRIPT_PROPERTY(LineBreak, 0)
  SCRIPT_PROPERTY(RevealLine, 0)
  SCRIPT_PROPERTY(RevealChars, 0)
  SCRIPT_PROPERTY(WrapWidth, 0)
  SCRIPT_PROPERTY(TextScriptWord, 0)
  SCRIPT_BOOL(ScrollTextFlags, bRewrap, ThisClass::bRewrap, 0)
  SCRIPT_BOOL(ScrollTextFlags, bRevealAll, ThisClass::bRevealAll, 0)
  SCRIPT_PROPERTY(LineLimit, 0)
  SCRIPT_PROPERTY(PendingText, 0)
  SCRIPT_PROPERTY(TextScriptString, 0)
  SCRIPT_BOOL(RevealFlags, bRevealScript1, ThisClass::bRevealScript1, 0)
  SCRIPT_BOOL(RevealFlags, bRevealScript2, ThisClass::bRevealScript2, 0)
  SCRIPT_BOOL(RevealFlags, bRevealScript3, ThisClass::bRevealScript3, 0)
  SCRIPT_BOOL(RevealFlags, bNoRevealCursor, ThisClass::bNoRevealCursor, 0)
END_SCRIPT_LAYOUT(UGUIScrollText)

struct UGUIScrollText_execGetWordUnderCursor_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIScrollText, GetWordUnderCursor, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIScrollText, GetWordUnderCursor, -1)
void UGUIScrollText::execGetWordUnderCursor(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = GetWordUnderCursor();
}
IMPLEMENT_FUNCTION(UGUIScrollText, -1, execGetWordUnderCursor)

FNativeEntry GGUIUGUIScrollTextNatives[] = {
    MAP_NATIVE(UGUIScrollText, execGetWordUnderCursor)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIScrollText)
