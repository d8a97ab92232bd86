// Panels, tab panels and the tab control: the tabs flowed into rows, the
// active tab and its panel drawn last, the pointer offered to the tabs first.
#include <cmath>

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

void UGUIPanel::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !OwnerComponent)
    return;
  if (PanelBackground)
    Canvas->DrawTileScaleBound(PanelBackground, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
  UGUIMultiComponent::Draw(Canvas);
}

// UGUITabPanel

void UGUITabPanel::PreDraw(UCanvas* Canvas) {
  if (TabPanelFlags & bFillHeight) {
    INT Bottom = (INT)Canvas->ClipHeight;
    UGUIComponent* Parent = LayoutParent ? LayoutParent : OwnerComponent;
    if ((ComponentFlags & bRelativeSize) && Parent)
      Bottom = (INT)(Parent->ActualTop() + Parent->ActualHeight());
    SetHeight((FLOAT)Bottom - ActualTop());
  }
  UGUIMultiComponent::PreDraw(Canvas);
}

// UGUITabControl

namespace {

// A tab's width: its caption in its style at its state, the style's left and
// right borders and 10 pixels.
FLOAT TabWidth(UCanvas* Canvas, UGUITabButton* Tab) {
  if (!Tab->Style)
    return 10.f;
  INT XL = 0, YL = 0;
  Tab->Style->TextSize(Canvas, Tab->MenuState, Tab->Caption, XL, YL);
  return (FLOAT)(XL + Tab->Style->BorderOffsets[0] + Tab->Style->BorderOffsets[2] + 10);
}

}  // namespace

void UGUITabControl::PreDraw(UCanvas* Canvas) {
  UGUIMultiComponent::PreDraw(Canvas);
  UViewport* Viewport = LayoutViewport();
  const FLOAT TH = TabHeight < 1.f ? TabHeight * (FLOAT)(Viewport ? Viewport->SizeY : 0) : TabHeight;
  const INT* Borders = BackgroundStyle ? BackgroundStyle->BorderOffsets : nullptr;
  FLOAT AW = ActualWidth();
  if (Borders)
    AW -= (FLOAT)(Borders[0] + Borders[2]);

  LayoutHeight = 0.f;
  FLOAT RowX = 0.f, Bottom = 0.f;
  INT RowY = Borders ? Borders[1] : 0;
  INT RowStart = 0, Count = 0;
  // Places the open row's tabs left to right, sharing out the spare width
  // with bFillRows.
  auto LayOutRow = [&](INT RowEnd) {
    const FLOAT Extra = (TabRowFlags & bFillRows) ? std::floor((AW - RowX) / (FLOAT)Count) : 0.f;
    INT X = Borders ? Borders[0] : 0;
    for (INT i = RowStart; i < RowEnd; i++) {
      UGUITabButton* Tab = TabStack(i);
      if (!Tab)
        continue;
      const FLOAT TW = TabWidth(Canvas, Tab) + Extra;
      Tab->SetDims(TW, TH, (FLOAT)X, (FLOAT)RowY);
      X = (INT)((FLOAT)X + TW);
      Bottom = ActualTop() + (FLOAT)RowY + TH;
    }
    Count = 0;
  };
  for (INT i = 0; i < TabStack.Num(); i++) {
    if (!TabStack(i))
      continue;
    const FLOAT TW = TabWidth(Canvas, TabStack(i));
    if (RowX + TW > AW && Count > 0) {
      LayOutRow(i);
      RowX = 0.f;
      LayoutHeight += TH - 3.f;
      RowY = (INT)((FLOAT)RowY + TH - 3.f);
    }
    if (Count == 0)
      RowStart = i;
    RowX += TW;
    Count++;
  }
  if (Count > 0) {
    LayOutRow(TabStack.Num());
    LayoutHeight += TH - 3.f;
  }
  if ((TabControlFlags & bDockPanels) && ActiveTab && ActiveTab->TabPanel)
    ActiveTab->TabPanel->SetTop(Bottom);
  for (INT i = 0; i < TabStack.Num(); i++)
    if (TabStack(i))
      TabStack(i)->PreDraw(Canvas);
  // The side borders, as the rows are framed by them.
  if (Borders)
    LayoutHeight += (FLOAT)(Borders[0] + Borders[2]);
  if (FocusedControl)
    FocusedControl->PreDraw(Canvas);
}

void UGUITabControl::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible))
    return;
  const FLOAT L = ActualLeft(), T = ActualTop(), W = ActualWidth(), H = ActualHeight();
  if (BackgroundStyle)
    BackgroundStyle->Draw(Canvas, MenuState == MS_Focused && !FocusedControl ? MS_Focused : MS_Normal, L, T, W, H);
  if (BackgroundImage)
    Canvas->DrawTileScaleBound(BackgroundImage, L, T, W, H);
  auto DrawTab = [Canvas](UGUITabButton* Tab) {
    Tab->SaveCanvasState(Canvas);
    Tab->Draw(Canvas);
    Tab->RestoreCanvasState(Canvas);
  };
  for (INT i = 0; i < TabStack.Num(); i++) {
    UGUITabButton* Tab = TabStack(i);
    if (!Tab || Tab == ActiveTab)
      continue;
    Tab->MenuState = Controller && Controller->HoverControl == Tab ? MS_Hover : MS_Normal;
    DrawTab(Tab);
  }
  if (!ActiveTab)
    return;
  ActiveTab->MenuState = Controller && Controller->RawInputControl == this && !FocusedControl ? MS_Focused : MS_Pressed;
  DrawTab(ActiveTab);
  if (ActiveTab->TabPanel)
    ActiveTab->TabPanel->Draw(Canvas);
  ActiveTab->MenuState = MenuState;
}

UGUIComponent* UGUITabControl::UnderCursor(FLOAT MouseX, FLOAT MouseY) {
  if (ActiveTab) {
    if (UGUIComponent* Found = ActiveTab->UnderCursor(MouseX, MouseY))
      return Found;
    if (ActiveTab->TabPanel)
      if (UGUIComponent* Found = ActiveTab->TabPanel->UnderCursor(MouseX, MouseY))
        return Found;
  }
  for (INT i = TabStack.Num() - 1; i >= 0; i--)
    if (TabStack(i))
      if (UGUIComponent* Found = TabStack(i)->UnderCursor(MouseX, MouseY))
        return Found;
  return UGUIMultiComponent::UnderCursor(MouseX, MouseY);
}

UBOOL UGUITabControl::SpecialHit() {
  if (UGUIComponent::SpecialHit())
    return 1;
  return ActiveTab && ActiveTab->TabPanel && ActiveTab->TabPanel->SpecialHit();
}

UBOOL UGUITabControl::MousePressed(UBOOL IsRepeat) {
  for (INT i = 0; i < TabStack.Num(); i++)
    if (TabStack(i) && TabStack(i)->MousePressed(IsRepeat))
      return 1;
  return UGUIMultiComponent::MousePressed(IsRepeat);
}

UBOOL UGUITabControl::MouseReleased() {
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
