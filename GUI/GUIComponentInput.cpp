// Component input and focus: the hit test, the search for the component under
// the pointer, press, release, click and double click, captured moves, keys,
// typed characters and controller codes through the component, the
// multi-component and the page, the focus links of the direction pad, and
// the script events and delegates these raise.
#include "Core/CoreInit.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "GUI/GUIComponent.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"

namespace {

// A true boolean goes to script as the top bit of a DWORD. Answers coming back are only compared
// with zero, so any set bit counts as true.
constexpr DWORD ScriptTrue = 0x80000000u;
constexpr BYTE KeyTab = 9;
constexpr BYTE KeyEscape = 27;
constexpr BYTE ActionPress = 1;
constexpr BYTE ActionHold = 2;
constexpr BYTE ActionRelease = 3;
// The four direction codes must stay consecutive and in the order of the links, because
// XControllerEvent subtracts CodeUp to get an index into Links: 12 gives link 0 and 15 gives link
// 3.
constexpr INT CodeUp = 12;
constexpr INT CodeRight = 15;
constexpr INT CodeCancel = 17;

// A disabled component is not skippable by this test, so a direction link can still land on one.
// IsAvailable, in contrast, does look at the disabled state.
UBOOL IsSkippable(const UGUIComponent* C) {
  return (C->ComponentFlags & (UGUIComponent::bPassive | UGUIComponent::bSkipFocus)) ||
         !(C->ComponentFlags & UGUIComponent::bVisible);
}

// Visible, not passive, not disabled: a multi-component's condition for
// passing input to its children.
UBOOL IsAvailable(const UGUIComponent* C) {
  return (C->ComponentFlags & UGUIComponent::bVisible) && !(C->ComponentFlags & UGUIComponent::bPassive) &&
         C->MenuState != MS_Disabled;
}

UBOOL Seen(const TArray<UGUIComponent*>& Visited, UGUIComponent* C) { return Visited.FindItemIndex(C) != INDEX_NONE; }

// Declared ahead because the two searches call each other: NextLink wraps through LastLink, and
// LastLink steps back through NextLink.
UGUIComponent* LastLink(UGUIComponent* C, INT Dir, TArray<UGUIComponent*>& Visited);

// Finds the neighbour in one direction. Visited is shared by the whole recursion, including the
// wrap, and that is what bounds it when script has linked components in a ring. A null component
// or a direction outside 0 to 3 gives null.
UGUIComponent* NextLink(UGUIComponent* C, INT Dir, UBOOL bWrap, TArray<UGUIComponent*>& Visited) {
  if (!C || Dir < 0 || Dir > 3)
    return nullptr;
  // The component is entered before its link is looked at, so a skippable component linked to
  // itself is recognised at once.
  Visited.AddItem(C);
  UGUIComponent* N = C->Links[Dir];
  // A skippable link is passed over along its own link; one already visited
  // closes a cycle and ends the walk.
  if (N && IsSkippable(N))
    N = Seen(Visited, N) ? nullptr : NextLink(N, Dir, bWrap, Visited);
  // Wrapping is tried only when the walk found nothing, and only for directions 0 and 1. It runs
  // to the far end of the opposite chain: in a column A, B, C where link 1 leads from A to C,
  // direction 1 from C has no link, so LastLink follows link 0 from C to B to A and answers A.
  if (N || !bWrap)
    return N;
  if (Dir == 0)
    return LastLink(C, 1, Visited);
  if (Dir == 1)
    return LastLink(C, 0, Visited);
  return nullptr;
}

// Walks to the end of a chain. It gives null when the first link is empty, and C itself when the
// chain comes back round to it.
UGUIComponent* LastLink(UGUIComponent* C, INT Dir, TArray<UGUIComponent*>& Visited) {
  if (!C || Dir < 0 || Dir > 3)
    return nullptr;
  UGUIComponent* L = C->Links[Dir];
  // The chain is followed to its end, to C when it returns there, or to the
  // first component met twice on a cycle that avoids C.
  TArray<UGUIComponent*> Chain;
  // Chain is kept apart from Visited on purpose. If the components passed here counted as visited,
  // stepping back over skippable ones below would stop at the first of them. The next link is
  // tested before each step, so L can only be null when C has no link at all.
  while (L && L != C && L->Links[Dir] && !Seen(Chain, L)) {
    Chain.AddItem(L);
    L = L->Links[Dir];
  }
  if (!L || L == C)
    return L;
  // An end that cannot take focus is exchanged for the nearest usable component on the way back,
  // without wrapping so that the search ends. If A is skippable in the column A, B, C, the wrap
  // from C gives B; if B is skippable too, it comes back to C.
  return IsSkippable(L) ? NextLink(L, OppositeIndex(Dir), 0, Visited) : L;
}

// A bool delegate's answer: false unless bound and answering true.
template <typename TParms>
UBOOL CallBoolDelegate(UGUIComponent* Self, FName Name, FScriptDelegate& Delegate, TParms& Parms) {
  // An unbound delegate leaves Parms untouched. Callers rely on this when they copy Key and State
  // back unconditionally: they get their own values again.
  if (!UGUIComponent::IsBound(Delegate))
    return 0;
  Self->ProcessDelegate(Name, &Delegate, &Parms);
  return Parms.ReturnValue != 0;
}

}  // namespace

// Links are paired 0 with 1 and 2 with 3. Any other index yields 0, so callers that need a real
// opposite must check the range first, as LastLink does.
INT OppositeIndex(INT Index) {
  switch (Index) {
    case 0:
      return 1;
    case 1:
      return 0;
    case 2:
      return 3;
    case 3:
      return 2;
    default:
      return 0;
  }
}

// Each query starts with an empty visited list, so nothing carries over from an earlier search.
UGUIComponent* GetNextLink(UGUIComponent* C, INT Dir, UBOOL bWrap) {
  TArray<UGUIComponent*> Visited;
  return NextLink(C, Dir, bWrap, Visited);
}

UGUIComponent* GetLastLink(UGUIComponent* C, INT Dir) {
  TArray<UGUIComponent*> Visited;
  return LastLink(C, Dir, Visited);
}

// Events.

UBOOL UGUIComponent::IsBound(const FScriptDelegate& Delegate) {
  // An object already marked for destruction counts as unbound, so its script is not run through
  // CallBoolDelegate or the other callers of this test.
  return Delegate.Object && !Delegate.Object->IsPendingKill();
}

void UGUIComponent::eventSetFocus(UGUIComponent* Who) {
  UGUIComponent_eventSetFocus_Parms Parms{Who};
  CallScriptEvent(this, GUI_SetFocus, &Parms);
}

void UGUIComponent::eventMenuStateChange(BYTE NewState) {
  UGUIComponent_eventMenuStateChange_Parms Parms{NewState};
  CallScriptEvent(this, GUI_MenuStateChange, &Parms);
}

void UGUIComponent::eventSetVisibility(UBOOL bIsVisible) {
  // Any nonzero UBOOL is turned into the single bit that script reads as true; passing 1 through
  // would set a different bit.
  UGUIComponent_eventSetVisibility_Parms Parms{bIsVisible ? 0x80000000u : 0u};
  CallScriptEvent(this, GUI_SetVisibility, &Parms);
}

UBOOL UGUIComponent::eventNextPage() {
  // The return slot starts at zero, so an answer that script never writes reads as false. The
  // three events below do the same.
  UGUIComponent_eventNextPage_Parms Parms{0};
  CallScriptEvent(this, GUI_NextPage, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL UGUIComponent::eventPrevPage() {
  UGUIComponent_eventPrevPage_Parms Parms{0};
  CallScriptEvent(this, GUI_PrevPage, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL UGUIComponent::eventNextControl(UGUIComponent* Sender) {
  UGUIComponent_eventNextControl_Parms Parms{Sender, 0};
  CallScriptEvent(this, GUI_NextControl, &Parms);
  return Parms.ReturnValue != 0;
}

UBOOL UGUIComponent::eventPrevControl(UGUIComponent* Sender) {
  UGUIComponent_eventPrevControl_Parms Parms{Sender, 0};
  CallScriptEvent(this, GUI_PrevControl, &Parms);
  return Parms.ReturnValue != 0;
}

void UGUIComponent::PlayClickSound() {
  if (Controller)
    Controller->PlayClickSound(ClickSound);
}

// UGUIComponent

UBOOL UGUIComponent::PerformHitTest(INT X, INT Y) {
  // These conditions come before the delegate, so a component that cannot take input does not
  // raise OnHitTest.
  if (!(ComponentFlags & bVisible) || (ComponentFlags & bPassive) || MenuState == MS_Disabled ||
      !(ComponentFlags & bAcceptsInput))
    return 0;
  // The delegate is a notification: it has no answer and cannot change the result directly. It is
  // raised for points outside the rectangle too, and since Bounds is read afterwards, a rectangle
  // that script alters here already counts for this test.
  if (IsBound(OnHitTest)) {
    UGUIComponent_eventOnHitTest_Parms Parms{(FLOAT)X, (FLOAT)Y};
    ProcessDelegate(GUI_OnHitTest, &OnHitTest, &Parms);
  }
  // Bounds holds left, top, right, bottom, and all four edges are inside. With 10, 20, 30, 40 the
  // point 30, 40 hits and 31, 40 misses, so two components sharing an edge both hit on it.
  return X >= Bounds[0] && X <= Bounds[2] && Y >= Bounds[1] && Y <= Bounds[3];
}

UBOOL UGUIComponent::PointerHitTest() {
  // The pointer is tested in whole pixels: a mouse at 10.9 counts as 10, and values too large for
  // an INT saturate.
  return Controller && PerformHitTest(appSaturatedTrunc(Controller->MouseX), appSaturatedTrunc(Controller->MouseY));
}

UGUIComponent* UGUIComponent::UnderCursor(FLOAT X, FLOAT Y) {
  if (!(ComponentFlags & bVisible) || (ComponentFlags & bPassive) || MenuState == MS_Disabled)
    return nullptr;
  return PerformHitTest(appSaturatedTrunc(X), appSaturatedTrunc(Y)) ? this : nullptr;
}

UBOOL UGUIComponent::MousePressed(UBOOL IsRepeat) {
  if (!PointerHitTest())
    return 0;
  // Focus and the pressed state are set before the press handler runs, so script sees the
  // component already pressed. The pressed state is also what MouseMove and MouseReleased later
  // depend on.
  eventSetFocus(nullptr);
  eventMenuStateChange(MS_Pressed);
  DelegateOnMousePressed(IsRepeat);
  // A component that clicks on press makes its sound and click here, and MouseReleased leaves both
  // out, so one press and release gives one click. IsRepeat is not looked at, so repeated presses
  // click again. The handler's answer is ignored: the press is consumed.
  if (ComponentFlags & bClickOnPress) {
    PlayClickSound();
    DelegateOnClick();
  }
  return 1;
}

void UGUIComponent::DelegateOnMousePressed(UBOOL IsRepeat) {
  if (!IsBound(OnMousePressed))
    return;
  UGUIComponent_eventOnMousePressed_Parms Parms{this, IsRepeat ? ScriptTrue : 0u};
  ProcessDelegate(GUI_OnMousePressed, &OnMousePressed, &Parms);
}

UBOOL UGUIComponent::DelegateOnClick() {
  UGUIComponent_eventOnClick_Parms Parms{this, 0};
  return CallBoolDelegate(this, GUI_OnClick, OnClick, Parms);
}

UBOOL UGUIComponent::MouseReleased() {
  // The handlers below run script, which may clear the component's
  // controller (a page closing lets go of its components): it is taken once.
  UGUIController* const C = Controller;
  // The pressed state is undone before the hit test, so a component whose pointer was dragged off
  // it does not stay pressed. It returns to focused only if its owner still names it as the
  // focused control, otherwise to normal.
  if (MenuState == MS_Pressed && (ComponentFlags & bVisible)) {
    UGUIMultiComponent* Owner = Cast<UGUIMultiComponent>(OwnerComponent);
    eventMenuStateChange(Owner && Owner->FocusedControl == this ? MS_Focused : MS_Normal);
  }
  // Releasing away from the component makes no click and is left for others to handle.
  if (!C || !PointerHitTest())
    return 0;
  if (ComponentFlags & bClickOnPress)
    return 1;
  C->PlayClickSound(ClickSound);
  const FLOAT Now = (FLOAT)appSeconds();
  // The recorded click was truncated to whole pixels; the pointer is compared
  // truncated the same way.
  const INT X = appSaturatedTrunc(C->MouseX), Y = appSaturatedTrunc(C->MouseY);
  UGUIComponent_eventOnClick_Parms Parms{this, 0};
  // The last click lives in the controller, not in the component. A double click needs the same
  // pixel and strictly less than DblClickTime: with 0.3 seconds and a click at 10.0, a release at
  // 10.2 qualifies and one at 10.4 does not. Without a bound OnDblClick, each release is an
  // ordinary click.
  if (IsBound(OnDblClick) && Now < C->LastClickTime + C->DblClickTime && C->LastClickX == X && C->LastClickY == Y) {
    CallBoolDelegate(this, GUI_OnDblClick, OnDblClick, Parms);
    // The record is cleared so that a third quick click starts a new pair instead of making a
    // second double click.
    C->LastClickX = C->LastClickY = -1;
    C->LastClickTime = 0.f;
    return 1;
  }
  CallBoolDelegate(this, GUI_OnClick, OnClick, Parms);
  // The position and time were taken before the handler ran, so a slow handler or a pointer moved
  // by script does not distort the next comparison.
  C->LastClickX = X;
  C->LastClickY = Y;
  C->LastClickTime = Now;
  return 1;
}

// There is no hit test here: a captured drag goes on outside the rectangle until the release ends
// the pressed state.
UBOOL UGUIComponent::MouseMove(INT XDelta, INT YDelta) {
  if (MenuState != MS_Pressed || !(ComponentFlags & bMouseCapture))
    return 0;
  UGUIComponent_eventOnCapturedMouseMove_Parms Parms{(FLOAT)XDelta, (FLOAT)YDelta, 0};
  return CallBoolDelegate(this, GUI_OnCapturedMouseMove, OnCapturedMouseMove, Parms);
}

UBOOL UGUIComponent::NativeKeyEvent(BYTE& Key, BYTE& State, FLOAT Delta) {
  // Ctrl+Tab changes page before OnKeyEvent sees the key, backwards with Shift, and also while
  // held. If no page change was made, or on the release, the key goes on to the delegate like any
  // other.
  if (Key == KeyTab && Controller && (Controller->ModifierFlags & UGUIController::bCtrlDown) &&
      (State == ActionPress || State == ActionHold)) {
    const UBOOL bConsumed =
        (Controller->ModifierFlags & UGUIController::bShiftDown) ? eventPrevPage() : eventNextPage();
    if (bConsumed)
      return 1;
  }
  UGUIComponent_eventOnKeyEvent_Parms Parms{Key, State, Delta, 0};
  const UBOOL bConsumed = CallBoolDelegate(this, GUI_OnKeyEvent, OnKeyEvent, Parms);
  // Script may rewrite the key and its state. The values go back by reference, so a container that
  // handles the key next works with the changed ones.
  Key = Parms.Key;
  State = Parms.State;
  return bConsumed;
}

UBOOL UGUIComponent::NativeKeyType(BYTE& Key, char Unicode) {
  // A typed Tab moves to the next or previous control and is consumed whatever the event answers.
  // With bKeepsTab it reaches OnKeyType as a normal character instead.
  if (Key == KeyTab && !(ComponentFlags & bKeepsTab)) {
    if (Controller && (Controller->ModifierFlags & UGUIController::bShiftDown))
      eventPrevControl(nullptr);
    else
      eventNextControl(nullptr);
    return 1;
  }
  const TCHAR Text[2] = {Unicode, 0};
  UGUIComponent_eventOnKeyType_Parms Parms{Key, FString(Text), 0};
  const UBOOL bConsumed = CallBoolDelegate(this, GUI_OnKeyType, OnKeyType, Parms);
  Key = Parms.Key;
  return bConsumed;
}

UBOOL UGUIComponent::XControllerEvent(INT Id, eXControllerCodes Code) {
  // Only the focused component answers. This lets a multi-component offer the code to all its
  // children without finding the right one first.
  if (MenuState != MS_Focused)
    return 0;
  UGUIComponent_eventOnXControllerEvent_Parms Parms{(BYTE)Id, (BYTE)Code, 0};
  return CallBoolDelegate(this, GUI_OnXControllerEvent, OnXControllerEvent, Parms);
}

// The delta is handed by value here, so script's change to it stays in the
// record.
UBOOL UGUIComponent::RawXController(INT Id, BYTE& Key, BYTE& State, FLOAT Delta) {
  UGUIComponent_eventOnRawXController_Parms Parms{(BYTE)Id, Key, State, Delta, 0};
  const UBOOL bConsumed = CallBoolDelegate(this, GUI_OnRawXController, OnRawXController, Parms);
  Key = Parms.Key;
  State = Parms.State;
  return bConsumed;
}

void UGUIComponent::NativeInvalidate(UGUIComponent* Who) {
  UGUIComponent_eventOnInvalidate_Parms Parms{Who};
  ProcessDelegate(GUI_OnInvalidate, &OnInvalidate, &Parms);
}

UBOOL UGUIComponent::SpecialHit() {
  // The active page never claims the hit, as its rectangle would otherwise catch the pointer
  // before its children.
  if (!(ComponentFlags & bVisible) || !Controller || Controller->ActivePage == this)
    return 0;
  const FLOAT X = Controller->MouseX, Y = Controller->MouseY;
  if (X < Bounds[0] || X > Bounds[2] || Y < Bounds[1] || Y > Bounds[3])
    return 0;
  // Asking the holder again releases the claim and answers false, so repeated calls on one
  // component alternate between claiming and letting go. While another component holds the claim,
  // nothing changes.
  if (Controller->SpecialHitControl == this) {
    Controller->SpecialHitControl = nullptr;
    return 0;
  }
  if (!Controller->SpecialHitControl) {
    Controller->SpecialHitControl = this;
    return 1;
  }
  return 0;
}

// UGUIMultiComponent

UBOOL UGUIMultiComponent::PerformHitTest(INT X, INT Y) {
  // A multi-component is also hit through any child, even where the child lies outside its own
  // rectangle. Its own test comes last and still needs bAcceptsInput.
  if (!IsAvailable(this))
    return 0;
  if (const FGUIWalkGuard Guard(GUIWALK_Children, this); Guard.Entered())
    for (INT i = 0; i < Controls.Num(); i++)
      if (Controls(i) && Controls(i)->PerformHitTest(X, Y))
        return 1;
  return UGUIComponent::PerformHitTest(X, Y);
}

UGUIComponent* UGUIMultiComponent::UnderCursor(FLOAT X, FLOAT Y) {
  const FGUIWalkGuard Guard(GUIWALK_Children, this);
  // If this component's children are already being walked, only the component itself is tested,
  // which keeps a cyclic tree from recursing without end.
  if (!Guard.Entered())
    return UGUIComponent::UnderCursor(X, Y);
  // The focused child is asked first, so it wins over a later sibling that overlaps it, such as an
  // open drop-down over its neighbours.
  if (FocusedControl)
    if (UGUIComponent* Under = FocusedControl->UnderCursor(X, Y))
      return Under;
  // A child's hit test raises OnHitTest: script may shrink the list meanwhile.
  for (INT i = Controls.Num() - 1; i >= 0; i--) {
    // The index keeps falling until it is inside the shortened list again, so the remaining
    // children are still tried.
    if (i >= Controls.Num())
      continue;
    UGUIComponent* Child = Controls(i);
    // Passive children are not filtered out here: a passive container cannot be hit itself, but
    // its own children are still searched.
    if (!Child || !(Child->ComponentFlags & bVisible) || Child->MenuState == MS_Disabled)
      continue;
    if (UGUIComponent* Under = Child->UnderCursor(X, Y))
      return Under;
  }
  return UGUIComponent::UnderCursor(X, Y);
}

// The focused child first, then the others from the last to the first.
// Script handlers may shrink the list meanwhile.
template <typename TFunc>
static UBOOL FocusedThenLastToFirst(UGUIMultiComponent* Self, TFunc Handle) {
  const FGUIWalkGuard Guard(GUIWALK_Children, Self);
  if (!Guard.Entered())
    return 0;
  // The first handler to answer true ends the walk, and the loop leaves the focused child out so
  // that it is not asked twice.
  if (Self->FocusedControl && Handle(Self->FocusedControl))
    return 1;
  for (INT i = Self->Controls.Num() - 1; i >= 0; i--) {
    if (i >= Self->Controls.Num())
      continue;
    UGUIComponent* Child = Self->Controls(i);
    if (Child && Child != Self->FocusedControl && Handle(Child))
      return 1;
  }
  return 0;
}

UBOOL UGUIMultiComponent::MousePressed(UBOOL IsRepeat) {
  if (!IsAvailable(this))
    return 0;
  // The container does not press itself. When no child takes the press the answer is false, which
  // is how UGUIPage learns that its background was pressed.
  return FocusedThenLastToFirst(this, [IsRepeat](UGUIComponent* C) { return C->MousePressed(IsRepeat); });
}

UBOOL UGUIMultiComponent::MouseReleased() {
  if (!IsAvailable(this))
    return 0;
  // A pressed child with the pointer elsewhere resets its state but answers false, so the walk
  // continues to its siblings.
  return FocusedThenLastToFirst(this, [](UGUIComponent* C) { return C->MouseReleased(); });
}

UBOOL UGUIMultiComponent::NativeKeyEvent(BYTE& Key, BYTE& State, FLOAT Delta) {
  // Keys travel from the innermost focused child outwards. The container handles a key itself only
  // when no child consumed it and the container is in the focused state.
  if (const FGUIWalkGuard Guard(GUIWALK_Children, this);
      Guard.Entered() && FocusedControl && FocusedControl->NativeKeyEvent(Key, State, Delta))
    return 1;
  return MenuState == MS_Focused ? UGUIComponent::NativeKeyEvent(Key, State, Delta) : 0;
}

UBOOL UGUIMultiComponent::NativeKeyType(BYTE& Key, char Unicode) {
  if (const FGUIWalkGuard Guard(GUIWALK_Children, this);
      Guard.Entered() && FocusedControl && FocusedControl->NativeKeyType(Key, Unicode))
    return 1;
  return MenuState == MS_Focused ? UGUIComponent::NativeKeyType(Key, Unicode) : 0;
}

UBOOL UGUIMultiComponent::XControllerEvent(INT Id, eXControllerCodes Code) {
  // Here the container's own delegate comes first, unlike for keys, and then every child is
  // offered the code. Focus moves only when none of them consumed it.
  if (UGUIComponent::XControllerEvent(Id, Code))
    return 1;
  const FGUIWalkGuard Guard(GUIWALK_Children, this);
  if (!Guard.Entered())
    return 0;
  for (INT i = 0; i < Controls.Num(); i++)
    if (Controls(i) && Controls(i)->XControllerEvent(Id, Code))
      return 1;
  // Direction codes become link indices: 13 gives 13 - 12 = 1. Wrapping is asked for, but NextLink
  // does it only for links 0 and 1, so the other two directions stop at the edge.
  if (Code >= CodeUp && Code <= CodeRight && FocusedControl) {
    if (UGUIComponent* Next = GetNextLink(FocusedControl, Code - CodeUp, 1)) {
      Next->eventSetFocus(nullptr);
      return 1;
    }
  }
  return 0;
}

UBOOL UGUIMultiComponent::SpecialHit() {
  // The container is asked before its children. On a second walk it gives up its claim, and a
  // child under the pointer can take it in that same walk.
  if (UGUIComponent::SpecialHit())
    return 1;
  const FGUIWalkGuard Guard(GUIWALK_Children, this);
  for (INT i = 0; Guard.Entered() && i < Controls.Num(); i++)
    if (Controls(i) && Controls(i)->SpecialHit())
      return 1;
  return 0;
}

void UGUIMultiComponent::NativeInvalidate(UGUIComponent* Who) {
  // The notice goes to this component first and then down the chain of focused children.
  UGUIComponent::NativeInvalidate(Who);
  if (const FGUIWalkGuard Guard(GUIWALK_Children, this); Guard.Entered() && FocusedControl)
    FocusedControl->NativeInvalidate(Who);
}

// UGUIPage

UBOOL UGUIPage::PerformHitTest(INT X, INT Y) { return UGUIComponent::PerformHitTest(X, Y); }

UBOOL UGUIPage::MousePressed(UBOOL IsRepeat) {
  if (UGUIMultiComponent::MousePressed(IsRepeat))
    return 1;
  UGUIController* const C = Controller;  // the hit test's OnHitTest may clear it
  // No child took the press, so this asks whether it fell on the page's own rectangle. The page's
  // hit test ignores children, which may lie outside it.
  if (!C || !PointerHitTest())
    return 0;
  // A press on the background tells the control holding raw input about it, with the page as the
  // cause.
  if (C->RawInputControl)
    C->RawInputControl->NativeInvalidate(this);
  return 1;
}

UBOOL UGUIPage::MouseReleased() {
  if (UGUIMultiComponent::MouseReleased())
    return 1;
  return PointerHitTest();
}

UBOOL UGUIPage::CanClose(UBOOL bCanceled) {
  // The answer starts as false, so the page closes only when true has been written into it.
  UGUIPage_eventOnCanClose_Parms Parms{bCanceled ? ScriptTrue : 0u, 0};
  ProcessDelegate(GUI_OnCanClose, &OnCanClose, &Parms);
  return Parms.ReturnValue != 0;
}

void UGUIPage::CloseOnCancel() {
  // CanClose runs script that may clear the controller, so the controller must be tested after it
  // and not before.
  if (CanClose(1) && Controller)
    Controller->eventCloseMenu(1);
}

UBOOL UGUIPage::NativeKeyEvent(BYTE& Key, BYTE& State, FLOAT Delta) {
  // Escape cancels on release only, so holding it does not ask repeatedly. Key and State are read
  // after the children had their turn, so a key that script rewrote is judged by its new value.
  // The page consumes every key, handled or not.
  if (!UGUIMultiComponent::NativeKeyEvent(Key, State, Delta) && Key == KeyEscape && State == ActionRelease)
    CloseOnCancel();
  return 1;
}

UBOOL UGUIPage::XControllerEvent(INT Id, eXControllerCodes Code) {
  // Cancel closes the page only if no component consumed the code. Here too the page reports
  // everything as handled.
  if (!UGUIMultiComponent::XControllerEvent(Id, Code) && Code == CodeCancel)
    CloseOnCancel();
  return 1;
}

// Script tables of the input delegates and events.

BEGIN_SCRIPT_EVENT(UGUIComponent, OnHitTest, FUNC_Delegate)
  SCRIPT_PARM(MouseX, 0)
  SCRIPT_PARM(MouseY, 0)
END_SCRIPT_EVENT(UGUIComponent, OnHitTest)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnInvalidate, FUNC_Delegate)
  SCRIPT_PARM(Who, 0)
END_SCRIPT_EVENT(UGUIComponent, OnInvalidate)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnClick, FUNC_Delegate)
  SCRIPT_PARM(Sender, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnClick)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnDblClick, FUNC_Delegate)
  SCRIPT_PARM(Sender, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnDblClick)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnMousePressed, FUNC_Delegate)
  SCRIPT_PARM(Sender, 0)
  SCRIPT_BOOL_PARM(bRepeat, 0)
END_SCRIPT_EVENT(UGUIComponent, OnMousePressed)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnKeyType, FUNC_Delegate)
  SCRIPT_OUT_PARM(Key, 0)
  SCRIPT_PARM(Unicode, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnKeyType)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnKeyEvent, FUNC_Delegate)
  SCRIPT_OUT_PARM(Key, 0)
  SCRIPT_OUT_PARM(State, 0)
  SCRIPT_PARM(Delta, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnKeyEvent)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnCapturedMouseMove, FUNC_Delegate)
  SCRIPT_PARM(DeltaX, 0)
  SCRIPT_PARM(DeltaY, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnCapturedMouseMove)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnRawXController, FUNC_Delegate)
  SCRIPT_PARM(Id, 0)
  SCRIPT_OUT_PARM(Key, 0)
  SCRIPT_OUT_PARM(State, 0)
  SCRIPT_OUT_PARM(Delta, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnRawXController)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnXControllerEvent, FUNC_Delegate)
  SCRIPT_PARM(Id, 0)
  SCRIPT_PARM(Code, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnXControllerEvent)
BEGIN_SCRIPT_EVENT(UGUIComponent, SetFocus, 0)
  SCRIPT_PARM(Who, 0)
END_SCRIPT_EVENT(UGUIComponent, SetFocus)
BEGIN_SCRIPT_EVENT(UGUIComponent, MenuStateChange, 0)
  SCRIPT_PARM(NewState, 0)
END_SCRIPT_EVENT(UGUIComponent, MenuStateChange)
BEGIN_SCRIPT_EVENT(UGUIComponent, SetVisibility, 0)
  SCRIPT_BOOL_PARM(bIsVisible, 0)
END_SCRIPT_EVENT(UGUIComponent, SetVisibility)
BEGIN_SCRIPT_EVENT(UGUIComponent, NextPage, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, NextPage)
BEGIN_SCRIPT_EVENT(UGUIComponent, PrevPage, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, PrevPage)
BEGIN_SCRIPT_EVENT(UGUIComponent, NextControl, 0)
  SCRIPT_PARM(Sender, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, NextControl)
BEGIN_SCRIPT_EVENT(UGUIComponent, PrevControl, 0)
  SCRIPT_PARM(Sender, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, PrevControl)
BEGIN_SCRIPT_EVENT(UGUIPage, OnCanClose, FUNC_Delegate)
  SCRIPT_BOOL_PARM(bCanceled, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIPage, OnCanClose)
