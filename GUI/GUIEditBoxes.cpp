// The edit box's drawing (scrolling, mask, caret and select-all block) and
// the number fields' layout of their edit box and spinner buttons.
#include <climits>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/Canvas.h"
#include "GUI/GUIController.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// UGUIEditBox

void UGUIEditBox::Draw(UCanvas* Canvas) {
  // The drawing raises script, which may clear the style: it is taken once.
  UGUIStyles* const Style = this->Style;
  if (!(ComponentFlags & bVisible) || !Style)
    return;
  UGUIButton::Draw(Canvas);
  UpdateBounds();
  FString T = TextStr;
  if (EditFlags & bMaskText)
    for (INT i = 0; i < T.Len(); i++)
      T[i] = '#';
  const INT Len = T.Len();
  const INT KeptClipX = appSaturatedTrunc(Canvas->ClipWidth), KeptClipY = appSaturatedTrunc(Canvas->ClipHeight);
  if (MenuState < GUI_MENU_STATES)
    Canvas->DrawColor = Style->FontColors[MenuState];
  // The bounds and insets are script values: the width is summed in 64 bits.
  const INT Avail = (INT)Clamp<SQWORD>(SQWORD(ClientBounds[2]) - ClientBounds[0] - TextLeftInset - TextRightInset,
                                       INT_MIN, INT_MAX);
  // FirstVis is script's too: a start outside the text would make the scroll
  // below step through billions of places.
  FirstVis = Clamp(FirstVis, 0, Len);

  // Scrolls so that the characters before the caret fit, keeping one before
  // it in view when the caret moves back.
  if (Len != LastLength || CaretPos != LastCaretPos) {
    if (CaretPos <= FirstVis) {
      FirstVis = Max(CaretPos, 1) - 1;
    } else {
      INT XL = 0, YL = 0;
      Style->TextSize(Canvas, MenuState, T.Mid(FirstVis, CaretPos - FirstVis), XL, YL);
      while (XL > Avail && FirstVis < Len) {
        FirstVis++;
        Style->TextSize(Canvas, MenuState, T.Mid(FirstVis, CaretPos - FirstVis), XL, YL);
      }
    }
  }
  LastLength = Len;
  if (EditStateFlags & bReadOnly)
    FirstVis = 0;
  const FString V = T.Mid(FirstVis);

  const UBOOL bCaret =
      (EditStateFlags & bAlwaysShowCaret) || (!(EditStateFlags & bReadOnly) && (ComponentFlags & bHasFocus));
  // The measures run script, which may clear the box's controller: taken once.
  UGUIController* const C = Controller;
  if (bCaret && C) {
    INT XL = 0, YL = 0;
    if (FirstVis == CaretPos || V.Len() == 0) {
      Style->TextSize(Canvas, MenuState, "W", XL, YL);
      XL = 0;
      SelectFlags &= ~bAllSelected;
    } else {
      const INT Before = INT(Clamp<SQWORD>(SQWORD(CaretPos) - FirstVis, INT_MIN, INT_MAX));
      Style->TextSize(Canvas, MenuState, V.Left(Before), XL, YL);
    }
    const FLOAT CaretTop = ActualTop() + ActualHeight() * 0.5f - (FLOAT)(YL / 2);
    const FLOAT Left = (FLOAT)(SQWORD(ClientBounds[0]) + TextLeftInset);
    const FPlane NoFog(0.f, 0.f, 0.f, 0.f);
    // The block and the bar are white under the first pulse's alpha (the
    // block's halved), whatever the box's PulseMode.
    Canvas->DrawStyle = 5;
    const UBOOL bBlock = (SelectFlags & bAllSelected) != 0;
    Canvas->DrawColor = FColor(255, 255, 255, (BYTE)appSaturatedTrunc((bBlock ? 0.5f : 1.f) * C->PulseAlphaA));
    Canvas->DrawTile(C->WhiteTile, bBlock ? Left : Left + (FLOAT)XL, CaretTop, bBlock ? (FLOAT)XL + 3.f : 3.f,
                     (FLOAT)YL, 0.f, 0.f, 3.f, 1.f, 0.f, Canvas->DrawColor.Plane(), NoFog);
  }

  Canvas->PenX = (FLOAT)ClientBounds[0];
  Canvas->PenY = (FLOAT)Bounds[1];
  Canvas->ClipWidth = (FLOAT)ClientBounds[2];
  Canvas->ClipHeight = (FLOAT)Bounds[3];
  Style->DrawText(Canvas, MenuState, (FLOAT)(SQWORD(ClientBounds[0]) + TextLeftInset), (FLOAT)Bounds[1], (FLOAT)Avail,
                  (FLOAT)(SQWORD(Bounds[3]) - Bounds[1]), 0, V, 0, 0, 0);
  Canvas->ClipWidth = (FLOAT)KeptClipX;
  Canvas->ClipHeight = (FLOAT)KeptClipY;
}

// The number fields

namespace {

// Two half-height square buttons stacked at one end of the field and the
// edit box beside them; a missing part is left out.
void LayOutNumberField(UGUIMultiComponent* Field, UGUIEditBox* Edit, UGUIComponent* Top, UGUIComponent* Bottom,
                       UBOOL bButtonsOnLeft) {
  const FLOAT L = Field->ActualLeft(), T = Field->ActualTop(), W = Field->ActualWidth(), H = Field->ActualHeight();
  const FLOAT Half = H / 2.f;
  const FLOAT ButtonLeft = bButtonsOnLeft ? L : L + W - Half;
  if (Edit)
    Edit->SetDims(W - Half, H, bButtonsOnLeft ? L + Half : L, T);
  for (UGUIComponent* Button : {Top, Bottom}) {
    if (!Button)
      continue;
    Button->SetWidth(Half);
    Button->SetHeight(Half);
    Button->SetLeft(ButtonLeft);
    Button->SetTop(Button == Top ? T : T + Half);
  }
}

}  // namespace

void UGUINumericEdit::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible))
    return;
  LayOutNumberField(this, EditBox, TopButton, BottomButton, (FieldFlags & bButtonsOnLeft) != 0);
  UGUIMultiComponent::Draw(Canvas);
}

void UGUIFloatEdit::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible))
    return;
  LayOutNumberField(this, EditBox, TopButton, BottomButton, (FieldFlags & bButtonsOnLeft) != 0);
  UGUIMultiComponent::Draw(Canvas);
}

// Script tables.

BEGIN_SCRIPT_LAYOUT(UGUIEditBox)
  SCRIPT_PROPERTY(TextStr, 0)
  SCRIPT_PROPERTY(AllowedCharSet, 0)
  SCRIPT_BOOL(EditFlags, bMaskText, ThisClass::bMaskText, 0)
  SCRIPT_PROPERTY(MaxWidth, 0)
  SCRIPT_PROPERTY(EditScriptWord, 0)
  SCRIPT_PROPERTY(TextLeftInset, 0)
  SCRIPT_PROPERTY(EditScriptWord2, 0)
  SCRIPT_PROPERTY(TextRightInset, 0)
  SCRIPT_PROPERTY(EditScriptWord3, 0)
  SCRIPT_BOOL(EditStateFlags, bReadOnly, ThisClass::bReadOnly, 0)
  SCRIPT_BOOL(EditStateFlags, bAlwaysShowCaret, ThisClass::bAlwaysShowCaret, 0)
  SCRIPT_PROPERTY(CaretPos, 0)
  SCRIPT_PROPERTY(FirstVis, 0)
  SCRIPT_PROPERTY(EditScriptWord4, 0)
  SCRIPT_PROPERTY(LastCaretPos, 0)
  SCRIPT_PROPERTY(LastLength, 0)
  SCRIPT_BOOL(SelectFlags, bAllSelected, ThisClass::bAllSelected, 0)
  SCRIPT_PROPERTY(EditScriptData, 0)
END_SCRIPT_LAYOUT(UGUIEditBox)

BEGIN_SCRIPT_LAYOUT(UGUINumericEdit)
  SCRIPT_PROPERTY(EditBox, 0)
  SCRIPT_PROPERTY(TopButton, 0)
  SCRIPT_PROPERTY(BottomButton, 0)
  SCRIPT_PROPERTY(FieldScriptText, 0)
  SCRIPT_BOOL(FieldFlags, bButtonsOnLeft, ThisClass::bButtonsOnLeft, 0)
  SCRIPT_PROPERTY(FieldScriptWords, 0)
END_SCRIPT_LAYOUT(UGUINumericEdit)

BEGIN_SCRIPT_LAYOUT(UGUIFloatEdit)
  SCRIPT_PROPERTY(EditBox, 0)
  SCRIPT_PROPERTY(TopButton, 0)
  SCRIPT_PROPERTY(BottomButton, 0)
  SCRIPT_PROPERTY(FieldScriptText, 0)
  SCRIPT_BOOL(FieldFlags, bButtonsOnLeft, ThisClass::bButtonsOnLeft, 0)
  SCRIPT_PROPERTY(FieldScriptWords, 0)
END_SCRIPT_LAYOUT(UGUIFloatEdit)
