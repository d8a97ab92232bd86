// The scroll zones' backgrounds, the scroll bars' layout of zone, arrow
// buttons and grip, and the list boxes that keep a list and its bar side by
// side.
#include <cmath>

#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/Canvas.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// Scroll zones

void UGUIVertScrollZone::Draw(UCanvas* Canvas) {
  // The extent test matters for short bars: PreDraw asks for a zone height of the bar's height
  // less twice its width, so a bar 16 wide and 30 high asks for -2.
  if (!(ComponentFlags & bVisible) || !Style || ActualWidth() <= 1.f || ActualHeight() <= 1.f)
    return;
  UGUIComponent::Draw(Canvas);
  Style->Draw(Canvas, MenuState, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
}

void UGUIHorzScrollZone::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Style)
    return;
  UGUIComponent::Draw(Canvas);
  Style->Draw(Canvas, MenuState, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
}

// Scroll bars

namespace {

// The grip's length: the zone's share in view, never below the minimum.
FLOAT GripLength(FLOAT Zone, const UGUIListBase* List) {
  // NumItems must not be 0 here; BarLaysOut turns an empty list away before either bar calls this.
  // With a zone of 168 and 10 of 40 items in view the grip is 42 long.
  const FLOAT Size = Zone * (FLOAT)List->VisibleCount / (FLOAT)List->NumItems;
  return Size < UGUIVertScrollBar::GripMinimum ? UGUIVertScrollBar::GripMinimum : Size;
}

// Whether the bar lays its parts out this frame: visible, with a list of
// items and its four parts.
UBOOL BarLaysOut(UGUIScrollBarBase* Bar, std::initializer_list<UGUIComponent*> Parts) {
  if (!(Bar->ComponentFlags & UGUIComponent::bVisible) || !Bar->List || Bar->List->NumItems == 0)
    return 0;
  // The parts are object references that may be null, and both PreDraw methods use all four
  // without further tests.
  for (UGUIComponent* Part : Parts)
    if (!Part)
      return 0;
  return 1;
}

}  // namespace

void UGUIVertScrollBar::PreDraw(UCanvas* Canvas) {
  // The base pass runs even when the bar then skips its own layout.
  UGUIMultiComponent::PreDraw(Canvas);
  if (!BarLaysOut(this, {ScrollZone, UpButton, DownButton, GripButton}))
    return;
  const FLOAT W = ActualWidth(), H = ActualHeight(), L = ActualLeft(), T = ActualTop();
  // The buttons are squares with the bar's width as their side, and the zone fills what is left
  // between them. A bar 16 wide and 200 high at top 10 gets its zone from 26 to 194, where the
  // down button starts.
  ScrollZone->SetDims(W, H - 2.f * W, L, T + W);
  UpButton->SetDims(W, W, L, T);
  DownButton->SetDims(W, W, L, T + H - W);
  // Read back from the zone after SetDims, so the grip is sized by the length the zone reports.
  const FLOAT Zone = ScrollZone->ActualHeight();
  GripSize = GripLength(Zone, List);
  // GripPos is the fraction of the free travel, not of the whole zone, so 1 puts the grip's end at
  // the zone's end. With a zone of 168, a grip of 42 and GripPos 0.25 the travel is 126 and the
  // offset 31.5, floored to 31.
  const FLOAT Offset = std::floor((Zone - GripSize) * GripPos);
  GripButton->SetDims(W, GripSize, L, ScrollZone->ActualTop() + Offset);
  // Comes last, once the four parts have this frame's dimensions.
  PreDrawControls(Canvas);
}

void UGUIHorzScrollBar::PreDraw(UCanvas* Canvas) {
  UGUIMultiComponent::PreDraw(Canvas);
  if (!BarLaysOut(this, {ScrollZone, LeftButton, RightButton, GripButton}))
    return;
  const FLOAT W = ActualWidth(), H = ActualHeight(), L = ActualLeft(), T = ActualTop();
  // The vertical layout with its axes swapped: the buttons' side is now the bar's height, and the
  // grip moves along the width.
  ScrollZone->SetDims(W - 2.f * H, H, L + H, T);
  LeftButton->SetDims(H, H, L, T);
  RightButton->SetDims(H, H, L + W - H, T);
  const FLOAT Zone = ScrollZone->ActualWidth();
  GripSize = GripLength(Zone, List);
  const FLOAT Offset = std::floor((Zone - GripSize) * GripPos);
  GripButton->SetDims(GripSize, H, ScrollZone->ActualLeft() + Offset, T);
  PreDrawControls(Canvas);
}

// List boxes

void UGUIListBoxBase::PreDraw(UCanvas* Canvas) {
  // SetVisibility runs script, which may clear the box's references: the two
  // parts are taken once.
  UGUIListBase* List = BoxList;
  UGUIComponent* Bar = BoxScrollBar;
  if ((ComponentFlags & bVisible) && List && Bar) {
    // The bar shows just when there is something to scroll to: with 10 slots, 10 items hide it and
    // 11 show it. A VisibleCount of 0 hides it too.
    const UBOOL bShow = !(BoxFlags & bHideScrollBar) && List->VisibleCount > 0 && List->NumItems > List->VisibleCount;
    Bar->eventSetVisibility(bShow);
    // The flag is read back after the event instead of trusting bShow, since script handles the
    // event and has the last word. A hidden bar takes no width, so the list gets the whole box.
    const FLOAT BarWidth = (Bar->ComponentFlags & bVisible) ? Bar->ActualWidth() : 0.f;
    List->SetDims(ActualWidth() - BarWidth, ActualHeight(), ActualLeft(), ActualTop());
    Bar->SetHeight(ActualHeight());
    // Needs the list's new width, so it must follow List->SetDims. The bar keeps its own width and
    // ends at the box's right edge.
    Bar->SetLeft(ActualLeft() + List->ActualWidth());
    Bar->SetTop(ActualTop());
  }
  // The base pass comes after the placement here, unlike in the scroll bars, and also runs when
  // the box is hidden or lacks a part.
  UGUIMultiComponent::PreDraw(Canvas);
}

BEGIN_SCRIPT_LAYOUT(UGUIVertScrollZone)
  SCRIPT_PROPERTY(ZoneScriptData, 0)
END_SCRIPT_LAYOUT(UGUIVertScrollZone)
BEGIN_SCRIPT_LAYOUT(UGUIHorzScrollZone)
  SCRIPT_PROPERTY(ZoneScriptData, 0)
END_SCRIPT_LAYOUT(UGUIHorzScrollZone)
BEGIN_SCRIPT_LAYOUT(UGUIScrollBarBase)
  SCRIPT_PROPERTY(List, 0)
END_SCRIPT_LAYOUT(UGUIScrollBarBase)
BEGIN_SCRIPT_LAYOUT(UGUIVertScrollBar)
  SCRIPT_PROPERTY(ScrollZone, 0)
  SCRIPT_PROPERTY(UpButton, 0)
  SCRIPT_PROPERTY(DownButton, 0)
  SCRIPT_PROPERTY(GripButton, 0)
  SCRIPT_PROPERTY(GripPos, 0)
  SCRIPT_PROPERTY(GripSize, 0)
  SCRIPT_PROPERTY(BarScriptWord, 0)
END_SCRIPT_LAYOUT(UGUIVertScrollBar)
BEGIN_SCRIPT_LAYOUT(UGUIHorzScrollBar)
  SCRIPT_PROPERTY(ScrollZone, 0)
  SCRIPT_PROPERTY(LeftButton, 0)
  SCRIPT_PROPERTY(RightButton, 0)
  SCRIPT_PROPERTY(GripButton, 0)
  SCRIPT_PROPERTY(GripPos, 0)
  SCRIPT_PROPERTY(GripSize, 0)
END_SCRIPT_LAYOUT(UGUIHorzScrollBar)
BEGIN_SCRIPT_LAYOUT(UGUIListBoxBase)
  SCRIPT_PROPERTY(BoxScrollBar, 0)
  SCRIPT_PROPERTY(BoxList, 0)
  SCRIPT_BOOL(BoxFlags, bBoxScriptFlag, ThisClass::bBoxScriptFlag, 0)
  SCRIPT_BOOL(BoxFlags, bHideScrollBar, ThisClass::bHideScrollBar, 0)
END_SCRIPT_LAYOUT(UGUIListBoxBase)
