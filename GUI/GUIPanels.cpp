// Panels, tab panels and the tab control: the tabs flowed into rows, the
// active tab and its panel drawn last, the pointer offered to the tabs first.
#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"
#include "GUI/GUIController.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// UGUIPanel

UBOOL UGUIPanel::PerformHitTest(INT MouseX, INT MouseY) { return UGUIComponent::PerformHitTest(MouseX, MouseY); }

// A panel without an owner is not drawn. The background goes first so that the child controls lie
// on top of it.
void UGUIPanel::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !OwnerComponent)
    return;
  if (PanelBackground)
    Canvas->DrawTileScaleBound(PanelBackground, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
  UGUIMultiComponent::Draw(Canvas);
}

// UGUITabPanel

void UGUITabPanel::PreDraw(UCanvas* Canvas) {
  // Stretches the panel from its top down to the canvas's clip height or, with bRelativeSize, to
  // its parent's lower edge. A parent at 50 that is 400 high ends at 450, so a panel whose top is
  // 80 becomes 370 high. This comes before the base PreDraw so that the children are laid out
  // against the new height.
  if (TabPanelFlags & bFillHeight) {
    INT Bottom = appSaturatedTrunc(Canvas->ClipHeight);
    UGUIComponent* Parent = LayoutParent ? LayoutParent : OwnerComponent;
    if ((ComponentFlags & bRelativeSize) && Parent)
      Bottom = appSaturatedTrunc(Parent->ActualTop() + Parent->ActualHeight());
    SetHeight((FLOAT)Bottom - ActualTop());
  }
  UGUIMultiComponent::PreDraw(Canvas);
}

// UGUITabControl

namespace {

// A tab's width: its caption in its style at its state, the style's left and
// right borders and 10 pixels.
FLOAT TabWidth(UCanvas* Canvas, UGUITabButton* Tab) {
  // Without a style the caption cannot be measured, and only the 10 pixels remain.
  if (!Tab->Style)
    return 10.f;
  INT XL = 0, YL = 0;
  UGUIStyles* Style = Tab->Style;  // TextSize runs script, which may clear it
  Style->TextSize(Canvas, Tab->MenuState, Tab->Caption, XL, YL);
  return (FLOAT)XL + (FLOAT)Style->BorderOffsets[0] + (FLOAT)Style->BorderOffsets[2] + 10.f;
}

}  // namespace

// Gathers tabs into a row until the next one no longer fits, places that row with LayOutRow and
// opens another below it. Once the sizes are set, the active panel is docked and the tabs get
// their own PreDraw.
void UGUITabControl::PreDraw(UCanvas* Canvas) {
  UGUIMultiComponent::PreDraw(Canvas);
  UViewport* Viewport = LayoutViewport();
  // A TabHeight below 1 is a share of the viewport's height: 0.05 of 720 is 36 pixels. Without a
  // viewport such a height comes to 0.
  const FLOAT TH = TabHeight < 1.f ? TabHeight * (FLOAT)(Viewport ? Viewport->SizeY : 0) : TabHeight;
  const INT* Borders = BackgroundStyle ? BackgroundStyle->BorderOffsets : nullptr;
  FLOAT AW = ActualWidth();
  if (Borders)
    AW -= (FLOAT)Borders[0] + (FLOAT)Borders[2];

  LayoutHeight = 0.f;
  // RowX is the width the open row has used so far, and Bottom becomes the lower edge of the last
  // row placed.
  FLOAT RowX = 0.f, Bottom = 0.f;
  INT RowY = Borders ? Borders[1] : 0;
  INT RowStart = 0, Count = 0;
  // Places the open row's tabs left to right, sharing out the spare width
  // with bFillRows.
  auto LayOutRow = [&](INT RowEnd) {
    // Both callers make sure that Count is above zero, which this division needs. Three tabs using
    // 250 of 300 pixels get 16 more each. For a lone tab wider than the row the value is negative
    // and narrows it to fit.
    const FLOAT Extra = (TabRowFlags & bFillRows) ? std::floor((AW - RowX) / (FLOAT)Count) : 0.f;
    INT X = Borders ? Borders[0] : 0;
    // Measuring a tab runs script, which may shrink the stack meanwhile.
    for (INT i = RowStart; i < RowEnd && i < TabStack.Num(); i++) {
      UGUITabButton* Tab = TabStack(i);
      if (!Tab)
        continue;
      const FLOAT TW = TabWidth(Canvas, Tab) + Extra;
      Tab->SetDims(TW, TH, (FLOAT)X, (FLOAT)RowY);
      X = appSaturatedTrunc((FLOAT)X + TW);
      // Bottom includes ActualTop, which the offsets given to the tab leave out.
      Bottom = ActualTop() + (FLOAT)RowY + TH;
    }
    Count = 0;
  };
  for (INT i = 0; i < TabStack.Num(); i++) {
    if (!TabStack(i))
      continue;
    const FLOAT TW = TabWidth(Canvas, TabStack(i));
    // A tab that opens a row is accepted whatever its width, otherwise one that is too wide would
    // never be placed. With 300 pixels and tabs of 100, 120 and 150, the third would reach 370 and
    // starts the second row.
    if (RowX + TW > AW && Count > 0) {
      LayOutRow(i);
      RowX = 0.f;
      LayoutHeight += TH - 3.f;
      // Rows overlap by 3 pixels: with tabs 24 high, the next row starts 21 lower.
      RowY = appSaturatedTrunc((FLOAT)RowY + TH - 3.f);
    }
    if (Count == 0)
      RowStart = i;
    RowX += TW;
    Count++;
  }
  // The loop places a row when the next tab overflows it, so the last row is still open here.
  if (Count > 0) {
    LayOutRow(TabStack.Num());
    LayoutHeight += TH - 3.f;
  }
  if ((TabControlFlags & bDockPanels) && ActiveTab && ActiveTab->TabPanel)
    ActiveTab->TabPanel->SetTop(Bottom);
  // If the guard is not entered, the tabs and the focused control are skipped, but the layout
  // above has already been done.
  const FGUIWalkGuard Guard(GUIWALK_Children, this);
  for (INT i = 0; Guard.Entered() && i < TabStack.Num(); i++)
    if (TabStack(i))
      TabStack(i)->PreDraw(Canvas);
  // The side borders, as the rows are framed by them.
  if (Borders)
    LayoutHeight += (FLOAT)Borders[0] + (FLOAT)Borders[2];
  if (Guard.Entered() && FocusedControl)
    FocusedControl->PreDraw(Canvas);
}

// Later drawing covers earlier drawing, so the order matters: backgrounds, the inactive tabs, then
// the active tab and its panel.
void UGUITabControl::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible))
    return;
  const FLOAT L = ActualLeft(), T = ActualTop(), W = ActualWidth(), H = ActualHeight();
  // The background looks focused when the control itself has the focus and none of its children
  // does.
  if (BackgroundStyle)
    BackgroundStyle->Draw(Canvas, MenuState == MS_Focused && !FocusedControl ? MS_Focused : MS_Normal, L, T, W, H);
  if (BackgroundImage)
    Canvas->DrawTileScaleBound(BackgroundImage, L, T, W, H);
  // Saving and restoring the canvas around a tab keeps its drawing settings from reaching the next
  // one.
  auto DrawTab = [Canvas](UGUITabButton* Tab) {
    Tab->SaveCanvasState(Canvas);
    Tab->Draw(Canvas);
    Tab->RestoreCanvasState(Canvas);
  };
  const FGUIWalkGuard Guard(GUIWALK_Children, this);
  if (!Guard.Entered())
    return;
  for (INT i = 0; i < TabStack.Num(); i++) {
    UGUITabButton* Tab = TabStack(i);
    if (!Tab || Tab == ActiveTab)
      continue;
    // An inactive tab's state is worked out anew at each draw from the control under the pointer,
    // so a state set elsewhere does not last.
    Tab->MenuState = Controller && Controller->HoverControl == Tab ? MS_Hover : MS_Normal;
    DrawTab(Tab);
  }
  // The tab's drawing runs script, which may change ActiveTab: the tab taken
  // here is the one drawn, its panel drawn and its state set back.
  UGUITabButton* Active = ActiveTab;
  if (!Active)
    return;
  // The active tab looks pressed in, except when the tab control itself takes the input and no
  // child has the focus.
  Active->MenuState = Controller && Controller->RawInputControl == this && !FocusedControl ? MS_Focused : MS_Pressed;
  DrawTab(Active);
  if (Active->TabPanel)
    Active->TabPanel->Draw(Canvas);
  Active->MenuState = MenuState;
}

// Asks in the reverse of the drawing order, so what lies on top is found first: the active tab,
// its panel, then the stack from last to first. The base class answers when none of them does or
// the guard is not entered.
UGUIComponent* UGUITabControl::UnderCursor(FLOAT MouseX, FLOAT MouseY) {
  // Hit tests raise OnHitTest: script may change the active tab or shrink the
  // stack meanwhile.
  if (const FGUIWalkGuard Guard(GUIWALK_Children, this); Guard.Entered()) {
    if (UGUITabButton* Active = ActiveTab) {
      if (UGUIComponent* Found = Active->UnderCursor(MouseX, MouseY))
        return Found;
      if (Active->TabPanel)
        if (UGUIComponent* Found = Active->TabPanel->UnderCursor(MouseX, MouseY))
          return Found;
    }
    for (INT i = TabStack.Num() - 1; i >= 0; i--)
      if (i < TabStack.Num() && TabStack(i))
        if (UGUIComponent* Found = TabStack(i)->UnderCursor(MouseX, MouseY))
          return Found;
  }
  return UGUIMultiComponent::UnderCursor(MouseX, MouseY);
}

// The control's own answer comes first; after that the active tab's panel is asked, and the panels
// of other tabs are not.
UBOOL UGUITabControl::SpecialHit() {
  if (UGUIComponent::SpecialHit())
    return 1;
  const FGUIWalkGuard Guard(GUIWALK_Children, this);
  return Guard.Entered() && ActiveTab && ActiveTab->TabPanel && ActiveTab->TabPanel->SpecialHit();
}

// Offers the press to the tabs in stack order and stops at the first that takes it, so the base
// class sees a press that no tab wanted.
UBOOL UGUITabControl::MousePressed(UBOOL IsRepeat) {
  if (const FGUIWalkGuard Guard(GUIWALK_Children, this); Guard.Entered())
    for (INT i = 0; i < TabStack.Num(); i++)
      if (TabStack(i) && TabStack(i)->MousePressed(IsRepeat))
        return 1;
  return UGUIMultiComponent::MousePressed(IsRepeat);
}

// Follows the same order as MousePressed; a tab that takes the release keeps it from the tabs
// after it and from the base class.
UBOOL UGUITabControl::MouseReleased() {
  if (const FGUIWalkGuard Guard(GUIWALK_Children, this); Guard.Entered())
    for (INT i = 0; i < TabStack.Num(); i++)
      if (TabStack(i) && TabStack(i)->MouseReleased())
        return 1;
  return UGUIMultiComponent::MouseReleased();
}

// Script tables.

BEGIN_SCRIPT_LAYOUT(UGUIPanel)
  SCRIPT_PROPERTY(PanelBackground, 0)
  SCRIPT_PROPERTY(PanelScriptWord, 0)
END_SCRIPT_LAYOUT(UGUIPanel)

BEGIN_SCRIPT_LAYOUT(UGUITabPanel)
  SCRIPT_BOOL(TabPanelFlags, bFillHeight, ThisClass::bFillHeight, 0)
  SCRIPT_PROPERTY(TabPanelScriptWord, 0)
END_SCRIPT_LAYOUT(UGUITabPanel)

BEGIN_SCRIPT_LAYOUT(UGUITabControl)
  SCRIPT_BOOL(TabControlFlags, bDockPanels, ThisClass::bDockPanels, 0)
  SCRIPT_PROPERTY(TabStack, 0)
  SCRIPT_PROPERTY(ActiveTab, 0)
  SCRIPT_PROPERTY(TabScriptText, 0)
  SCRIPT_PROPERTY(BackgroundStyle, 0)
  SCRIPT_PROPERTY(BackgroundImage, 0)
  SCRIPT_PROPERTY(TabHeight, 0)
  SCRIPT_BOOL(TabRowFlags, bFillRows, ThisClass::bFillRows, 0)
END_SCRIPT_LAYOUT(UGUITabControl)
