// The lists' drawing loops: the vertical list's measure and column of slots
// (with the pointer's selection and the menu rumble), the horizontal row and
// the circular row whose items wrap around.
#include <cmath>

#include "Core/Foundation/MathUtils.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Canvas/SaturatedMath.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "GUI/GUIController.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

namespace {

// High - Low of two bounds, held to the integers (bounds are script values).
INT Span(INT Low, INT High) { return appSaturatedAdd(High, -SQWORD(Low)); }

// How many slots a drawing loop visits: the list's count, but no more than
// the canvas has pixels along the list (a slot is a pixel at least), nor past
// the last item (the slots after it are empty). The counts are script values.
INT SlotsToVisit(INT Count, INT CanvasExtent, INT FirstVisible, INT NumItems) {
  SQWORD Slots = Count;
  if (CanvasExtent > 0)
    Slots = Min<SQWORD>(Slots, CanvasExtent);
  return (INT)Max<SQWORD>(Min<SQWORD>(Slots, SQWORD(NumItems) - FirstVisible), 0);
}

}  // namespace

// UGUIListBase

void UGUIListBase::DrawSelection(UCanvas* Canvas, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, UBOOL bTintImage) {
  if (!SelectionImage) {
    Canvas->DrawTile(Controller ? Controller->WhiteTile : nullptr, X, Y, W, H, 0.f, 0.f, 32.f, 32.f, 0.f,
                     SelectionColor.Plane(), FPlane(0.f, 0.f, 0.f, 0.f));
    return;
  }
  if (bTintImage)
    Canvas->DrawColor = SelectionColor;
  Canvas->DrawTileStretched(SelectionImage, X, Y, W, H);
}

UBOOL UGUIListBase::ItemAtOffset(FLOAT Offset, INT Slot, INT& Item) const {
  if (Slot <= 0)
    return 0;
  Item = appSaturatedAdd(FirstVisible, appSaturatedTrunc(std::floor(Offset / (FLOAT)Slot)));
  return 1;
}

void UGUIListBase::DrawSlot(UCanvas* Canvas, INT Item, FLOAT X, FLOAT Y, FLOAT W, FLOAT H, UBOOL bSelected,
                            UBOOL bSelectionBehind, UBOOL bTintImage, BYTE ItemState) {
  const BYTE ListState = MenuState;
  if (IsBound(OnDrawItem)) {
    delegateOnDrawItem(Canvas, Item, X, Y, W, H, bSelected);
  } else {
    if (bSelectionBehind)
      DrawSelection(Canvas, X, Y, W, H, bTintImage);
    MenuState = ItemState;
    DrawItem(Canvas, Item, X, Y, W, H);
  }
  if (IsBound(OnPostDrawItem))
    delegateOnPostDrawItem(Canvas, Item, X, Y, W, H, bSelected);
  MenuState = ListState;
}

// UGUIVertList

void UGUIVertList::PreDraw(UCanvas* Canvas) {
  UGUIComponent::PreDraw(Canvas);
  if (!(ComponentFlags & bVisible) || !Style || MenuState >= GUI_MENU_STATES || !Style->Fonts[MenuState] || !Canvas)
    return;
  UGUIFont* Font = Style->Fonts[MenuState];
  Canvas->Font = Font->eventGetFont(Canvas->CanvasWidth);
  if (!Canvas->Font)
    return;
  INT XL = 0, YL = 0;
  Canvas->ClippedStrLen(Canvas->Font, Font->FontScaleX * (Controller ? Controller->ResScale : 1.f),
                        Font->FontScaleY * (Controller ? Controller->ResScaleY : 1.f), XL, YL, "WQ,2");
  SlotHeight = YL;
  // A font without height gives no slots rather than a division by zero.
  VisibleCount = SlotHeight > 0 ? Span(ClientBounds[1], ClientBounds[3]) / SlotHeight : 0;
}

namespace {

// The player controller of the controller's viewport, and the client of its
// interaction master; null where a link is missing.
APlayerController* ViewportPlayer(UGUIController* Controller) {
  return Controller && Controller->ViewportOwner ? Controller->ViewportOwner->PlayerActor : nullptr;
}

UClient* MasterClient(UGUIController* Controller) {
  return Controller && Controller->Master ? Controller->Master->Client : nullptr;
}

}  // namespace

void UGUIVertList::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Style || (NumItems == 0 && !(ListFlags & bDrawWhenEmpty)))
    return;
  if (!(ListFlags & bNoBackground))
    Style->Draw(Canvas, MenuState, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
  // The hit test's OnHitTest may clear the list's controller: it is taken once.
  UGUIController* const C = Controller;
  if ((ListFlags & bTrackHover) && C && C->HasMouseMoved() && PointerHitTest()) {
    const INT OldItem = CurrentItem;
    INT Item = 0;
    if (ItemAtOffset(C->MouseY - (FLOAT)ClientBounds[1], SlotHeight, Item)) {
      CurrentItem = Item;
      APlayerController* Player = ViewportPlayer(C);
      UClient* Client = MasterClient(C);
      if (Player && (Player->MenuFlags & APlayerController::bMenuRumble) && CurrentItem != OldItem &&
          CurrentItem < NumItems && Client)
        Client->PlayFeedbackEffect("UIFeedback");
    }
  }
  if (IsBound(OnDrawItem))
    delegateOnDrawItem(Canvas, -1, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight(), 0);
  const FLOAT X = (FLOAT)ClientBounds[0], W = (FLOAT)Span(ClientBounds[0], ClientBounds[2]);
  FLOAT Y = (FLOAT)ClientBounds[1];
  const UBOOL bListActive = MenuState == MS_Focused || MenuState == MS_Pressed;
  const INT Slots = SlotsToVisit(VisibleCount, Canvas->CanvasHeight, FirstVisible, NumItems);
  for (INT i = 0; i < Slots; i++, Y += (FLOAT)SlotHeight) {
    const INT Item = FirstVisible + i;
    const UBOOL bSelected = Item == CurrentItem;
    const BYTE ItemState = bSelected ? (BYTE)MS_Pressed : MenuState == MS_Pressed ? (BYTE)MS_Focused : MenuState;
    DrawSlot(Canvas, Item, X, Y, W, (FLOAT)SlotHeight, bSelected, bSelected && bListActive, 1, ItemState);
  }
}

// UGUIHorzList

void UGUIHorzList::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Style || NumItems == 0)
    return;
  Style->Draw(Canvas, MenuState, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
  VisibleCount = SlotWidth > 0 ? Span(ClientBounds[0], ClientBounds[2]) / SlotWidth : 0;
  INT Highlighted = CurrentItem;
  UGUIController* const C = Controller;  // the hit test's OnHitTest may clear it
  if ((ListFlags & bTrackHover) && C && PointerHitTest() &&
      !ItemAtOffset(C->MouseX - (FLOAT)ClientBounds[0], SlotWidth, Highlighted))
    Highlighted = -1;  // no slots: nothing under the pointer
  FLOAT X = (FLOAT)ClientBounds[0];
  const FLOAT Y = (FLOAT)ClientBounds[1], H = (FLOAT)Span(ClientBounds[1], ClientBounds[3]);
  const INT Slots = SlotsToVisit(VisibleCount, Canvas->CanvasWidth, FirstVisible, NumItems);
  for (INT i = 0; i < Slots; i++, X += (FLOAT)SlotWidth) {
    const INT Item = FirstVisible + i;
    const UBOOL bSelected = Item == Highlighted;
    DrawSlot(Canvas, Item, X, Y, (FLOAT)SlotWidth, H, bSelected, bSelected && MenuState == MS_Focused, 0,
             bSelected ? (BYTE)MS_Hover : MenuState);
  }
}

// UGUICircularList

void UGUICircularList::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Style || NumItems == 0 || !Controller)
    return;
  Style->Draw(Canvas, MenuState, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
  const INT Width = Span(ClientBounds[0], ClientBounds[2]);
  VisibleCount = FixedCount > 0 ? FixedCount : SlotWidth > 0 ? Width / SlotWidth : 0;
  // No slots: nothing to lay out (and no gap to share out among none).
  if (VisibleCount <= 0)
    return;
  // The counts and sizes are script values: the layout sums in 64 bits.
  const SQWORD Used = SQWORD(VisibleCount) * SlotWidth;
  FLOAT X = (FLOAT)ClientBounds[0];
  if ((CircularFlags & bCentreItems) && Used < Width)
    X += (FLOAT)((Width - Used) / 2);
  const FLOAT Gap = (CircularFlags & bSpreadItems) ? (FLOAT)((Width - Used) / VisibleCount) : 0.f;
  INT Highlighted = CurrentItem;
  UGUIController* const C = Controller;  // the hit test's OnHitTest may clear it
  if ((ListFlags & bTrackHover) && C && PointerHitTest() &&
      !ItemAtOffset(C->MouseX - (FLOAT)ClientBounds[0], SlotWidth, Highlighted))
    Highlighted = -1;
  const FLOAT Y = (FLOAT)ClientBounds[1], H = (FLOAT)Span(ClientBounds[1], ClientBounds[3]);
  // Every slot shows an item (they wrap round); no more slots than the canvas
  // has pixels across.
  const INT Slots = Canvas->CanvasWidth > 0 ? Min(VisibleCount, Canvas->CanvasWidth) : VisibleCount;
  for (INT i = 0; i < Slots; i++) {
    const INT Item = INT((SQWORD(FirstVisible) + i) % NumItems);
    const UBOOL bSelected = Item == Highlighted;
    DrawSlot(Canvas, Item, X, Y, (FLOAT)SlotWidth, H, bSelected, bSelected && MenuState == MS_Focused, 0,
             bSelected ? (BYTE)MS_Hover : MenuState);
    if (CircularFlags & bSpreadItems)
      X = (FLOAT)appSaturatedTrunc(X + (FLOAT)SlotWidth + Gap);
    else
      X += (FLOAT)SlotWidth;
  }
}

BEGIN_SCRIPT_LAYOUT(UGUICircularList)
  SCRIPT_BOOL(CircularFlags, bCentreItems, ThisClass::bCentreItems, 0)
  SCRIPT_BOOL(CircularFlags, bSpreadItems, ThisClass::bSpreadItems, 0)
  SCRIPT_PROPERTY(FixedCount, 0)
END_SCRIPT_LAYOUT(UGUICircularList)
