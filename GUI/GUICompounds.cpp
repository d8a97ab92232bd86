// The layout of the three compound widgets: the combo box with its list
// button and drop-down, the spin list between its step buttons, and the menu
// option's label and control.
#include <climits>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/Canvas.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// UGUIComboBox

void UGUIComboBox::PreDraw(UCanvas* Canvas) {
  UGUIMultiComponent::PreDraw(Canvas);
  if (!(ComponentFlags & bVisible))
    return;
  const FLOAT L = ActualLeft(), T = ActualTop(), W = ActualWidth(), H = ActualHeight();
  // The button is a square as wide as the box is high, and the edit gets the rest: 200 by 20 gives
  // an edit of 180 and a button of 20 at left + 180. Without an edit the button moves to the left
  // edge.
  if (Edit)
    Edit->SetDims(W - H, H, L, T);
  if (ShowListButton)
    ShowListButton->SetDims(H, H, L + (Edit ? Edit->ActualWidth() : 0.f), T);
  if (!ComboList || !ListBox)
    return;
  INT N = ComboList->Entries.Num();
  if (N > MaxVisibleItems)
    N = MaxVisibleItems;
  // A negative MaxVisibleItems always ends up here and means eight rows, even for a shorter or
  // empty list. Zero, or an empty list with a limit of zero or more, leaves below with the
  // drop-down's old position kept.
  if (N < 0)
    N = 8;
  if (N <= 0 || !ComboList->Style)
    return;
  // The slot height, the row count and the borders are script values: the
  // height is summed in 64 bits and the conversions saturate.
  const INT* Borders = ComboList->Style->BorderOffsets;
  // Five slots of 16 with borders of 2 and 2 give 84.
  const INT ListH = (INT)Clamp<SQWORD>(SQWORD(ComboList->SlotHeight) * N + Borders[0] + Borders[2], INT_MIN, INT_MAX);
  // With the box at 400, 20 high, and a list of 84, the bottom would be 504. On a canvas of 480
  // the list moves to 400 - 84 - 1 = 315; a bottom of exactly 480 would still fit.
  INT ListTop = appSaturatedTrunc(ActualTop() + ActualHeight());
  // Without room below, the list opens upwards, its bottom a pixel above.
  if ((FLOAT)(SQWORD(ListTop) + ListH) > Canvas->ClipHeight)
    ListTop = appSaturatedTrunc(ActualTop() - (FLOAT)ListH - 1.f);
  ListBox->SetDims(ActualWidth(), (FLOAT)ListH, ActualLeft(), (FLOAT)ListTop);
}

// UGUISpinListControl

void UGUISpinListControl::PreDraw(UCanvas* Canvas) {
  UGUIMultiComponent::PreDraw(Canvas);
  if (!(ComponentFlags & bVisible))
    return;
  const FLOAT L = ActualLeft(), T = ActualTop(), W = ActualWidth(), H = ActualHeight();
  // Both buttons are squares of the control's height and the list fills the space between: 200 by
  // 20 leaves 160 for the list, starting at left + 20.
  if (LeftButton)
    LeftButton->SetDims(H, H, L, T);
  if (RightButton)
    RightButton->SetDims(H, H, L + W - H, T);
  if (SpinList)
    SpinList->SetDims(W - 2.f * H, H, L + H, T);
  // The base pass runs again because the children's dimensions were changed after the first one.
  UGUIMultiComponent::PreDraw(Canvas);
}

// UGUIMenuOption

void UGUIMenuOption::PreDraw(UCanvas* Canvas) {
  UGUIMultiComponent::PreDraw(Canvas);
  UGUILabel* Label = CaptionLabel;
  UGUIComponent* Control = OptionControl;
  if (!Label || !Control)
    return;
  if (OptionLayoutFlags & bVerticalLayout) {
    // In the vertical layout CaptionWidth is a height. Up to 1 it is a fraction, above that an
    // absolute size: 0.25 of 80 gives 20, while 30 stays 30.
    const FLOAT LH = CaptionWidth <= 1.f ? CaptionWidth * ActualHeight() : CaptionWidth;
    Label->SetDims(ActualWidth(), LH, ActualLeft(), ActualTop());
    // The control takes what the label really occupies, so the height is read back from the label:
    // 80 - 20 leaves 60.
    const FLOAT CH = Label->ActualHeight();
    Control->SetDims(Label->ActualWidth(), ActualHeight() - CH, Label->ActualLeft(), ActualTop() + CH);
  } else {
    Label->SetWidth(CaptionWidth <= 1.f ? CaptionWidth * ActualWidth() : CaptionWidth);
    Label->SetHeight(ActualHeight());
    Label->SetTop(ActualTop());
    Control->SetHeight(ActualHeight());
    // The square shape wins over ComponentWidth, which is always a fraction. A negative value
    // means the rest: in a width of 400 with a label of 100, 0.5 gives 200 and -1 gives 300.
    if (OptionLayoutFlags & bSquare)
      Control->SetWidth(Control->ActualHeight());
    else if (ComponentWidth >= 0.f)
      Control->SetWidth(ComponentWidth * ActualWidth());
    else
      Control->SetWidth(ActualWidth() - Label->ActualWidth());
    Control->SetTop(ActualTop());
    // Both widths must be set by now, since the positions use them. With the label at 100 and the
    // control at 200 of 400, justification 0 puts the control at left + 100, any other value at
    // left + 200.
    const UBOOL bAgainstLabel = ComponentJustification == 0;
    if (!(OptionFlags & bFlipped)) {
      Label->SetLeft(ActualLeft());
      Control->SetLeft(bAgainstLabel ? ActualLeft() + Label->ActualWidth()
                                     : ActualLeft() + ActualWidth() - Control->ActualWidth());
    } else {
      Label->SetLeft(ActualLeft() + Control->ActualWidth());
      Control->SetLeft(bAgainstLabel ? ActualLeft() : Label->ActualLeft() - Control->ActualWidth());
    }
  }
  UGUIMultiComponent::PreDraw(Canvas);
}

// Script tables.

BEGIN_SCRIPT_LAYOUT(UGUIComboBox)
  SCRIPT_PROPERTY(Edit, 0)
  SCRIPT_PROPERTY(ShowListButton, 0)
  SCRIPT_PROPERTY(ListBox, 0)
  SCRIPT_PROPERTY(ComboList, 0)
  SCRIPT_PROPERTY(MaxVisibleItems, 0)
  SCRIPT_PROPERTY(ComboScriptWords, 0)
  SCRIPT_PROPERTY(ComboScriptText, 0)
END_SCRIPT_LAYOUT(UGUIComboBox)

BEGIN_SCRIPT_LAYOUT(UGUIMenuOption)
  SCRIPT_PROPERTY(OptionScriptTexts, 0)
  SCRIPT_PROPERTY(OptionScriptWords, 0)
  SCRIPT_PROPERTY(CaptionWidth, 0)
  SCRIPT_PROPERTY(ComponentWidth, 0)
  SCRIPT_BOOL(OptionFlags, bFlipped, ThisClass::bFlipped, 0)
  SCRIPT_PROPERTY(OptionScriptByte, 0)
  SCRIPT_PROPERTY(ComponentJustification, 0)
  SCRIPT_BOOL(OptionLayoutFlags, bSquare, ThisClass::bSquare, 0)
  SCRIPT_BOOL(OptionLayoutFlags, bVerticalLayout, ThisClass::bVerticalLayout, 0)
  SCRIPT_PROPERTY(CaptionLabel, 0)
  SCRIPT_PROPERTY(OptionControl, 0)
END_SCRIPT_LAYOUT(UGUIMenuOption)
