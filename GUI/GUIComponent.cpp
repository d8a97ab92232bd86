// The component framework: layout, bounds, pre-draw and draw passes, canvas
// state, child collection, timers and the component, multi-component and
// page natives.
#include "GUI/GUIComponent.h"

#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/SaturatedMath.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"

// Turns script-set layout values into pixel rectangles and draws a tree of components through the
// canvas. A page pre-draws its tree, refreshing the cached bounds, and then draws it; each
// multi-component passes both calls on to its children, the focused child being drawn last.
// Positions and sizes are worked out afresh on each query by climbing the layout parents, and
// static path stacks stop loops in either direction. Timers start on a component but live in a
// list on its root page, which counts them down and raises their events. The tables in the second
// half expose the fields and functions to script.
IMPLEMENT_CLASS(UGUI)
IMPLEMENT_CLASS(UGUIComponent)
IMPLEMENT_CLASS(UGUIMultiComponent)
IMPLEMENT_CLASS(UGUIPage)

// Walks

namespace {
// One stack of entered components per walk. Entries at or above GWalkDepth are stale and must not
// be read. The stacks are static and unlocked, which is why walks belong to one thread.
const UGUIComponent* GWalkPath[2][GUI_MAX_NESTING];
INT GWalkDepth[2] = {0, 0};
}  // namespace

// Refuses entry by leaving bEntered false, and then pushes nothing. The full-path test comes
// first, so the write below stays within GUI_MAX_NESTING entries.
FGUIWalkGuard::FGUIWalkGuard(EGUIWalk InWalk, const UGUIComponent* Component) : Walk(InWalk), bEntered(false) {
  INT& Depth = GWalkDepth[Walk];
  if (Depth >= GUI_MAX_NESTING)
    return;
  // Only the current path is searched, so a component reached twice by separate branches is still
  // walked twice. With A and B as each other's layout parent, A enters at depth 0, B at depth 1,
  // and A is then refused.
  for (INT i = 0; i < Depth; i++)
    if (GWalkPath[Walk][i] == Component)
      return;
  GWalkPath[Walk][Depth++] = Component;
  bEntered = true;
}

// Pops only what this guard pushed. Guards must be scoped locals, so that they end in reverse
// order of entry and the entry dropped is their own.
FGUIWalkGuard::~FGUIWalkGuard() {
  if (bEntered)
    GWalkDepth[Walk]--;
}

// UGUIComponent

UViewport* UGUIComponent::LayoutViewport() const { return Controller ? Controller->FrameViewport() : nullptr; }

// With a pixel aspect ratio of 1, a viewport 640 wide and a factor of 0.75, SW is 480 and SO is
// 80, leaving equal margins on both sides. On failure no output is written, so callers must test
// the result before using any of them.
UBOOL UGUIComponent::ScreenSpace(INT& SW, INT& SO, INT& SizeY, FLOAT& WF) const {
  UViewport* Viewport = LayoutViewport();
  if (!Viewport)
    return 0;
  // Controller needs no test here: LayoutViewport answers null without one.
  WF = Controller->WidthFactor;
  // The width factor is a script value: the conversions saturate.
  SW = appSaturatedTrunc(GPixelAspectRatio * (FLOAT)Viewport->SizeX * WF);
  SO = appSaturatedTrunc((1.f - WF) * 0.5f * GPixelAspectRatio * (FLOAT)Viewport->SizeX);
  SizeY = Viewport->SizeY;
  return 1;
}

// One axis of the layout: a size (of the screen extent Screen, or of the
// parent's with bRelativeSize) or a position (offset by Offset, or placed in
// the parent with bRelativePos). Absolute values above 1.0 are design pixels
// scaled by Absolute.
struct FLayoutAxis {
  FLOAT Screen;    // SW or SizeY
  FLOAT Offset;    // SO or 0
  FLOAT Absolute;  // WF or 1
  // The parent is asked through these pointers. Its Actual* methods are virtual, so a subclass's
  // override is what answers.
  FLOAT (UGUIComponent::*ParentSize)();
  FLOAT (UGUIComponent::*ParentPosition)();
};

// Converts a stored size to whole pixels. With a width factor of 0.75 and SW 480, a width of 200
// gives 150 and a width of 0.5 gives 240. With bRelativeSize and a parent 300 wide, 0.5 gives 150.
// Exactly 1.0 still counts as a fraction and means the full extent.
FLOAT UGUIComponent::LayoutSize(FLOAT Value, const FLayoutAxis& Axis) {
  // A layout parent met again up the chain closes a loop: the layout then
  // stands on the screen, as without a parent.
  const FGUIWalkGuard Guard(GUIWALK_Layout, this);
  // LayoutParent takes precedence over OwnerComponent. A refused guard leaves P null, which sends
  // a relative size to the screen branch at the end and so stops the climb.
  UGUIComponent* P = !Guard.Entered() ? nullptr : LayoutParent ? LayoutParent : OwnerComponent;
  if (Value > 1.f)
    return (FLOAT)appRound(Value * Axis.Absolute);
  if ((ComponentFlags & bRelativeSize) && P)
    return (FLOAT)appRound(Value * (P->*Axis.ParentSize)());
  return (FLOAT)appRound(Axis.Screen * Value);
}

// Converts a stored position to whole pixels. With a factor of 0.75 and SO 80, a left of 100 gives
// 155; placed relative to a parent whose left is 155, it gives 75 + 155 = 230.
FLOAT UGUIComponent::LayoutPosition(FLOAT Value, const FLayoutAxis& Axis) {
  const FGUIWalkGuard Guard(GUIWALK_Layout, this);
  UGUIComponent* P = !Guard.Entered() ? nullptr : LayoutParent ? LayoutParent : OwnerComponent;
  const UBOOL bRelative = (ComponentFlags & bRelativePos) && P;
  // The parent's position replaces Offset and is not added to it: a parent laid out on the screen
  // already has the offset in its own position, and adding it again would shift the child twice.
  if (Value > 1.f)
    return (FLOAT)appRound(Value * Axis.Absolute + (bRelative ? (P->*Axis.ParentPosition)() : Axis.Offset));
  if (!bRelative)
    return (FLOAT)appRound(Axis.Screen * Value + Axis.Offset);
  // bRelativeSize also decides what a relative fraction is taken of. With a parent 300 wide at 155
  // and SW 480, 0.5 gives 150 + 155 = 305 with the flag, and 240 + 155 = 395 without it.
  if (ComponentFlags & bRelativeSize)
    return (FLOAT)appRound(Value * (P->*Axis.ParentSize)() + (P->*Axis.ParentPosition)());
  return (FLOAT)appRound(Axis.Screen * Value + (P->*Axis.ParentPosition)());
}

// Nothing is kept between calls, so a changed width factor or viewport size takes effect at the
// next Actual* query.
UBOOL UGUIComponent::LayoutAxes(FLayoutAxis& Horizontal, FLayoutAxis& Vertical) const {
  INT SW, SO, SizeY;
  FLOAT WF;
  if (!ScreenSpace(SW, SO, SizeY, WF))
    return 0;
  Horizontal = {(FLOAT)SW, (FLOAT)SO, WF, &UGUIComponent::ActualWidth, &UGUIComponent::ActualLeft};
  // Heights are not narrowed and tops not offset.
  Vertical = {(FLOAT)SizeY, 0.f, 1.f, &UGUIComponent::ActualHeight, &UGUIComponent::ActualTop};
  return 1;
}

// A 0 may mean a zero width or a missing viewport; the caller cannot tell which from the result.
FLOAT UGUIComponent::ActualWidth() {
  FLayoutAxis H, V;
  return LayoutAxes(H, V) ? LayoutSize(LayoutWidth, H) : 0.f;
}

FLOAT UGUIComponent::ActualHeight() {
  FLayoutAxis H, V;
  return LayoutAxes(H, V) ? LayoutSize(LayoutHeight, V) : 0.f;
}

FLOAT UGUIComponent::ActualLeft() {
  FLayoutAxis H, V;
  return LayoutAxes(H, V) ? LayoutPosition(LayoutLeft, H) : 0.f;
}

FLOAT UGUIComponent::ActualTop() {
  FLayoutAxis H, V;
  return LayoutAxes(H, V) ? LayoutPosition(LayoutTop, V) : 0.f;
}

// Undoes the scaling that LayoutSize applies to design pixels: with a factor of 0.75, 150 is
// stored as 200 and reads back as 150. Fractions are stored unchanged because they are not scaled
// by the factor, and a zero factor is never divided by.
void UGUIComponent::SetWidth(FLOAT Width) {
  // Without a controller there is no width factor to undo.
  const FLOAT WF = Controller ? Controller->WidthFactor : 1.f;
  LayoutWidth = Width > 1.f && WF != 0.f ? Width / WF : Width;
}

void UGUIComponent::SetHeight(FLOAT Height) { LayoutHeight = Height; }
void UGUIComponent::SetTop(FLOAT Top) { LayoutTop = Top; }

// Undoes the offset and the factor for a component placed on the screen: with SO 80 and a factor
// of 0.75, 155 is stored as (155 - 80) / 0.75 = 100, which LayoutPosition turns back into 155.
void UGUIComponent::SetLeft(FLOAT Left) {
  INT SW, SO, SizeY;
  FLOAT WF;
  // Without the viewport the offset is unknown: the value is stored as given.
  if (!ScreenSpace(SW, SO, SizeY, WF) || WF == 0.f) {
    LayoutLeft = Left;
    return;
  }
  LayoutLeft = Left >= (FLOAT)SO ? (Left - (FLOAT)SO) / WF : Left;
}

void UGUIComponent::SetDims(FLOAT Width, FLOAT Height, FLOAT Left, FLOAT Top) {
  SetWidth(Width);
  SetHeight(Height);
  SetLeft(Left);
  SetTop(Top);
}

// Takes a snapshot: later changes to Other are not followed. Bounds keep their old values until
// the next UpdateBounds.
void UGUIComponent::CloneDims(UGUIComponent* Other) {
  if (!Other)
    return;
  SetWidth(Other->ActualWidth());
  SetHeight(Other->ActualHeight());
  SetLeft(Other->ActualLeft());
  SetTop(Other->ActualTop());
}

// Right and bottom are edges, not sizes: a left of 155 and a width of 150 give a right of 305.
// With border offsets of 4 on each side, the client area then runs from 159 to 301.
void UGUIComponent::UpdateBounds() {
  // Layout values and border offsets are script values: the conversions and
  // sums saturate.
  const FLOAT Left = ActualLeft(), Top = ActualTop();
  Bounds[0] = appSaturatedTrunc(Left);
  Bounds[1] = appSaturatedTrunc(Top);
  Bounds[2] = appSaturatedTrunc(Left + ActualWidth());
  Bounds[3] = appSaturatedTrunc(Top + ActualHeight());
  for (INT i = 0; i < 4; i++)
    ClientBounds[i] = Bounds[i];
  if (Style) {
    ClientBounds[0] = appSaturatedAdd(ClientBounds[0], Style->BorderOffsets[0]);
    ClientBounds[1] = appSaturatedAdd(ClientBounds[1], Style->BorderOffsets[1]);
    // The offset is widened before it is negated, because the smallest 32-bit value has no
    // positive counterpart in 32 bits.
    ClientBounds[2] = appSaturatedAdd(ClientBounds[2], -SQWORD(Style->BorderOffsets[2]));
    ClientBounds[3] = appSaturatedAdd(ClientBounds[3], -SQWORD(Style->BorderOffsets[3]));
  }
}

// Bounds are refreshed first, so the delegate sees this frame's values. Layout changes it makes
// itself reach this component's Bounds only at the next UpdateBounds. Its result is ignored.
void UGUIComponent::PreDraw(UCanvas* Canvas) {
  UpdateBounds();
  if (OnPreDraw.Object && !OnPreDraw.Object->IsPendingKill()) {
    UGUIComponent_eventOnPreDraw_Parms Parms{Canvas, 0};
    ProcessDelegate(GUI_OnPreDraw, &OnPreDraw, &Parms);
  }
}

void UGUIComponent::Draw(UCanvas* Canvas) {
  // Comes before the visibility test so that design mode can also show a hidden plain component,
  // with its alpha lowered to 128.
  if (Controller && (Controller->DesignFlags & UGUIController::bDesignMode)) {
    Canvas->DrawColor = (ComponentFlags & bHasFocus) ? FColor(0, 0, 192, 255) : FColor(192, 192, 0, 255);
    if (!(ComponentFlags & bVisible))
      Canvas->DrawColor.A = 128;
    Canvas->DrawTileStretched(Controller->DesignMaterial, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
  }
  if (!(ComponentFlags & bVisible))
    return;
  UGUIComponent_eventOnDrawPre_Parms Parms{Canvas, 0};
  ProcessDelegate(GUI_OnDrawPre, &OnDrawPre, &Parms);
  // The pen and the style's values are set after OnDrawPre, so they override what the delegate
  // left there. The position is queried again, so a layout change made in the delegate counts at
  // once.
  Canvas->PenX = ActualLeft();
  Canvas->PenY = ActualTop();
  // MenuState is a byte that script can write, so it is checked before it indexes the per-state
  // arrays. Without a style, or with a state of 5 or more, colour, render style and font stay as
  // they are.
  if (Style && MenuState < GUI_MENU_STATES) {
    Canvas->DrawColor = Style->FontColors[MenuState];
    Canvas->DrawStyle = Style->RenderStyles[MenuState];
    // A state without a font keeps the canvas's current one. The font is chosen by viewport width,
    // with 0 passed when there is no viewport.
    if (UGUIFont* Font = Style->Fonts[MenuState]) {
      UViewport* Viewport = LayoutViewport();
      Canvas->Font = Font->eventGetFont(Viewport ? Viewport->SizeX : 0);
    }
  }
}

// There is one slot per component, not a stack: a second save before the restore overwrites the
// first. Nested drawing works because each component saves into its own fields. The clip size is
// not among the saved values.
void UGUIComponent::SaveCanvasState(UCanvas* Canvas) {
  SavedCurX = Canvas->PenX;
  SavedCurY = Canvas->PenY;
  SavedDrawColor = Canvas->DrawColor;
  SavedRenderStyle = Canvas->DrawStyle;
  SavedFont = Canvas->Font;
}

void UGUIComponent::RestoreCanvasState(UCanvas* Canvas) {
  Canvas->PenX = SavedCurX;
  Canvas->PenY = SavedCurY;
  Canvas->DrawColor = SavedDrawColor;
  Canvas->DrawStyle = SavedRenderStyle;
  Canvas->Font = SavedFont;
}

// Starts, restarts or stops the timer. The component must already be linked to its page through
// OwnerComponent; otherwise the call leaves everything unchanged, even when it is meant to stop
// the timer.
void UGUIComponent::SetTimer(FLOAT Interval, UBOOL bRepeat) {
  // The owner chain is script's: one that loops, or runs deeper than any
  // page nests, has no root page, and the component no timer.
  UGUIComponent* Root = this;
  // At most 64 steps are taken up the chain. Two components owning each other use them all up,
  // Root becomes null, and the cast below then finds no page.
  for (INT Depth = 0; Root && Root->OwnerComponent; Depth++)
    Root = Depth < GUI_MAX_NESTING ? Root->OwnerComponent : nullptr;
  UGUIPage* Page = Cast<UGUIPage>(Root);
  if (!Page)
    return;
  // A non-negative TimerIndex means the component is already listed, so a restart reuses that
  // entry and the timer is not counted down twice per update.
  if (TimerIndex < 0 && Interval > 0.f) {
    // The list is bounded like every array; a component past it runs no timer.
    if (Page->TimerComponents.Num() >= TArray<UGUIComponent*>::Limit) {
      GWarn->Logf(NAME_Warning, "%s: SetTimer: the page's TimerComponents is full", *GetFullName());
      return;
    }
    TimerIndex = Page->TimerComponents.AddItem(this);
  }
  if (Interval > 0.f) {
    // A restart begins a full interval again, whatever was left of the old one.
    TimerInterval = TimerCountdown = Interval;
    TimerFlags = bRepeat ? (TimerFlags | bTimerRepeat) : (TimerFlags & ~bTimerRepeat);
  } else {
    KillTimer();
  }
}

// Leaves the entry and TimerIndex in place; UpdateTimers drops the entry once it sees the zero
// interval. The list therefore does not shift when a Timer event calls this, and a SetTimer before
// that revives the same entry.
void UGUIComponent::KillTimer() {
  TimerInterval = TimerCountdown = 0.f;
  TimerFlags &= ~bTimerRepeat;
}

// UGUIMultiComponent

void UGUIMultiComponent::PreDrawControls(UCanvas* Canvas) {
  // A component nested inside itself is left out here, which keeps a loop in Controls from
  // recursing without end.
  const FGUIWalkGuard Guard(GUIWALK_Children, this);
  if (!Guard.Entered())
    return;
  for (INT i = 0; i < Controls.Num(); i++)
    if (Controls(i))
      Controls(i)->PreDraw(Canvas);
}

void UGUIMultiComponent::PreDraw(UCanvas* Canvas) {
  // The owner goes first, so layout changes made in its OnPreDraw already count when children
  // placed relative to it compute their bounds.
  UGUIComponent::PreDraw(Canvas);
  PreDrawControls(Canvas);
}

void UGUIMultiComponent::Draw(UCanvas* Canvas) {
  // Hiding a multi-component hides its whole subtree, whatever the children's own flags say. It
  // also skips OnDrawPre, OnDraw and the design box.
  if (!(ComponentFlags & bVisible))
    return;
  UGUIComponent::Draw(Canvas);
  if (Style)
    Style->Draw(Canvas, MenuState, ActualLeft(), ActualTop(), ActualWidth(), ActualHeight());
  // Restoring after each child makes every sibling start from the same pen, colour, render style
  // and font.
  auto DrawChild = [Canvas](UGUIComponent* Child) {
    Child->SaveCanvasState(Canvas);
    Child->Draw(Canvas);
    Child->RestoreCanvasState(Canvas);
  };
  // The guard lives only as long as this block, so the component is off the path again when OnDraw
  // runs below.
  if (const FGUIWalkGuard Guard(GUIWALK_Children, this); Guard.Entered()) {
    for (INT i = 0; i < Controls.Num(); i++)
      if (Controls(i) && Controls(i) != FocusedControl)
        DrawChild(Controls(i));
    // Drawn last so that it lies over any sibling it overlaps; the loop above skips it to avoid
    // drawing it twice. It is drawn even when it is not in Controls.
    if (FocusedControl)
      DrawChild(FocusedControl);
  }
  // Raised after the children, so what the delegate draws lands on top of them.
  UGUIComponent_eventOnDraw_Parms Parms{Canvas, 0};
  ProcessDelegate(GUI_OnDraw, &OnDraw, &Parms);
}

void UGUIMultiComponent::InitializeControl(UGUIComponent* Child) {
  if (!Child)
    return;
  // Script's properties may name more components than an array holds: the
  // controls past the limit are left out, with one warning.
  if (Controls.Num() >= TArray<UGUIComponent*>::Limit) {
    // Remembers only the last component warned about, and only compares the pointer, never
    // following it. Repeated calls for one component warn once; alternating between two full ones
    // warns each time.
    static const UGUIMultiComponent* Warned = nullptr;
    if (Warned != this)
      GWarn->Logf(NAME_Warning, "%s: Controls is full; further controls are left out", *GetFullName());
    Warned = this;
    return;
  }
  INT At = 0;
  // Null entries are stepped over. With weights 0.1 and 0.5 present, a new 0.5 stops at index 1
  // and goes in before the old one.
  while (At < Controls.Num() && !(Controls(At) && Controls(At)->OrderWeight >= Child->OrderWeight))
    At++;
  Controls.Insert(At);
  Controls(At) = Child;
}

void UGUIMultiComponent::InitializeControls() {
  // Controls that are already filled, by script or an earlier call, are kept as they are; scanning
  // again would insert each child a second time.
  if (Controls.Num() != 0)
    return;
  UClass* Component = UGUIComponent::StaticClass();
  // Judges by the property's declared class, not by the object it holds: a component held in a
  // property declared as a plain object reference is not collected.
  auto IsComponentReference = [Component](UProperty* P) {
    UObjectProperty* Reference = Cast<UObjectProperty>(P);
    return Reference && Reference->PropertyClass && Reference->PropertyClass->IsChildOf(Component);
  };
  for (TFieldIterator<UProperty> It(GetClass()); It; ++It) {
    UProperty* Property = *It;
    if (!(Property->PropertyFlags & CPF_EditInlineUse))
      continue;
    // Covers fixed-size arrays as well: element 2 of a property at offset 100 with 4-byte elements
    // lies at 108. A plain property has an ArrayCount of 1.
    for (INT Element = 0; Element < Property->ArrayCount; Element++) {
      BYTE* Value = (BYTE*)this + Property->Offset + Element * Property->ElementSize;
      if (IsComponentReference(Property)) {
        InitializeControl(*(UGUIComponent**)Value);
      } else if (UArrayProperty* Array = Cast<UArrayProperty>(Property); Array && IsComponentReference(Array->Inner)) {
        const TArray<UGUIComponent*>& Children = *(TArray<UGUIComponent*>*)Value;
        for (INT i = 0; i < Children.Num(); i++)
          InitializeControl(Children(i));
      }
    }
  }
}

// UGUIPage

void UGUIPage::PreDraw(UCanvas* Canvas) {
  // Neither this method nor Draw clears the flag, so the fallback in Draw serves a page that is
  // drawn before its first pre-draw.
  PageFlags |= bPreDrawn;
  UGUIMultiComponent::PreDraw(Canvas);
}

void UGUIPage::Draw(UCanvas* Canvas) {
  if (!(PageFlags & bPreDrawn))
    PreDraw(Canvas);
  if (!(ComponentFlags & bVisible))
    return;
  // The background changes the canvas colour and render style before the shared draw starts, so
  // the page saves its state here and restores it at the end for whatever is drawn next.
  SaveCanvasState(Canvas);
  if (Background) {
    Canvas->DrawColor = BackgroundColor;
    Canvas->DrawStyle = BackgroundRStyle;
    Canvas->DrawTileScaleBound(Background, 0.f, 0.f, Canvas->ClipWidth, Canvas->ClipHeight);
  }
  UGUIMultiComponent::Draw(Canvas);
  RestoreCanvasState(Canvas);
}

// The index advances only past entries that stay. After a removal the next entry has slid into the
// same place and is handled there.
void UGUIPage::UpdateTimers(FLOAT Delta) {
  INT i = 0;
  while (i < TimerComponents.Num()) {
    UGUIComponent* C = TimerComponents(i);
    if (!C) {
      TimerComponents.Remove(i);
      continue;
    }
    C->TimerCountdown -= Delta;
    // Removals shift later entries, so each index is corrected on the visit. It is also set before
    // the event, so a SetTimer made in the event finds the component listed.
    C->TimerIndex = i;
    // The interval test keeps a killed timer, whose countdown is also zero or below, from firing
    // before its entry is dropped.
    if (C->TimerCountdown <= 0.f && C->TimerInterval > 0.f) {
      CallScriptEvent(C, GUI_Timer, nullptr);
      // The event may have killed or restarted the timer; the countdown is
      // moved on only for a timer still running.
      if (C->TimerInterval > 0.f) {
        if (C->TimerFlags & UGUIComponent::bTimerRepeat) {
          // Carrying the overshoot keeps the rhythm: with an interval of 1, a countdown of 0.25
          // and a Delta of 0.5, the next countdown is 0.75. With a Delta of 3 the sum is still
          // -1.75, so it restarts at 1; the missed beats are dropped and the event is raised once
          // per update.
          C->TimerCountdown += C->TimerInterval;
          if (C->TimerCountdown <= 0.f)
            C->TimerCountdown = C->TimerInterval;
        } else {
          // A zero interval marks a finished one-shot timer for removal by the test further down.
          C->TimerCountdown = C->TimerInterval = 0.f;
        }
      }
      // It may also have changed the list (script adds, removes, empties
      // it): the walk goes on from where the component stands now. Without
      // it in the list the walk's place is lost, and this update ends; the
      // timers left run at the next.
      if (i >= TimerComponents.Num() || TimerComponents(i) != C) {
        i = TimerComponents.FindItemIndex(C);
        if (i == INDEX_NONE) {
          // Marks the component as unlisted, so that a later SetTimer adds it again.
          C->TimerIndex = -1;
          return;
        }
        C->TimerIndex = i;
      }
    }
    if (C->TimerInterval <= 0.f) {
      // Must be reset along with the removal: with an old index left behind, SetTimer would take
      // the component for listed and its timer would never run.
      C->TimerIndex = -1;
      TimerComponents.Remove(i);
      continue;
    }
    i++;
  }
}

// Script tables.

BEGIN_SCRIPT_LAYOUT(UGUI)
  SCRIPT_PROPERTY(Controller, 0)
END_SCRIPT_LAYOUT(UGUI)

BEGIN_SCRIPT_LAYOUT(UGUIComponent)
  SCRIPT_PROPERTY(OwnerComponent, 0)
  SCRIPT_PROPERTY(MenuState, 0)
  SCRIPT_BOOL(ComponentFlags, bRelativePos, ThisClass::bRelativePos, 0)
  SCRIPT_BOOL(ComponentFlags, bRelativeSize, ThisClass::bRelativeSize, 0)
  SCRIPT_BOOL(ComponentFlags, bHasFocus, ThisClass::bHasFocus, 0)
  SCRIPT_BOOL(ComponentFlags, bVisible, ThisClass::bVisible, 0)
  SCRIPT_BOOL(ComponentFlags, bAcceptsInput, ThisClass::bAcceptsInput, 0)
  SCRIPT_BOOL(ComponentFlags, bKeepsTab, ThisClass::bKeepsTab, 0)
  SCRIPT_BOOL(ComponentFlags, bMouseCapture, ThisClass::bMouseCapture, 0)
  SCRIPT_BOOL(ComponentFlags, bSkipFocus, ThisClass::bSkipFocus, 0)
  SCRIPT_BOOL(ComponentFlags, bClickOnPress, ThisClass::bClickOnPress, 0)
  SCRIPT_BOOL(ComponentFlags, bTabStop, ThisClass::bTabStop, 0)
  SCRIPT_BOOL(ComponentFlags, bFocusOnWatch, ThisClass::bFocusOnWatch, 0)
  SCRIPT_BOOL(ComponentFlags, bBoundToParent, ThisClass::bBoundToParent, 0)
  SCRIPT_BOOL(ComponentFlags, bHoverSound, ThisClass::bHoverSound, 0)
  SCRIPT_BOOL(ComponentFlags, bNeverFocus, ThisClass::bNeverFocus, 0)
  SCRIPT_BOOL(ComponentFlags, bPassive, ThisClass::bPassive, 0)
  SCRIPT_PROPERTY(StateSource, 0)
  SCRIPT_PROPERTY(Hint, 0)
  SCRIPT_PROPERTY(LayoutTop, 0)
  SCRIPT_PROPERTY(LayoutLeft, 0)
  SCRIPT_PROPERTY(LayoutWidth, 0)
  SCRIPT_PROPERTY(LayoutHeight, 0)
  SCRIPT_PROPERTY(CursorIndex, 0)
  SCRIPT_PROPERTY(OrderWeight, 0)
  SCRIPT_PROPERTY(ClickSound, 0)
  SCRIPT_PROPERTY(LayoutParent, 0)
  SCRIPT_PROPERTY(Style, 0)
  SCRIPT_PROPERTY(PulseMode, 0)
  SCRIPT_PROPERTY(Bounds, 0)
  SCRIPT_PROPERTY(ClientBounds, 0)
  SCRIPT_PROPERTY(TimerIndex, 0)
  SCRIPT_BOOL(TimerFlags, bTimerRepeat, ThisClass::bTimerRepeat, 0)
  SCRIPT_PROPERTY(TimerCountdown, 0)
  SCRIPT_PROPERTY(TimerInterval, 0)
  SCRIPT_PROPERTY(SavedCurX, 0)
  SCRIPT_PROPERTY(SavedCurY, 0)
  SCRIPT_PROPERTY(SavedDrawColor, 0)
  SCRIPT_PROPERTY(SavedFont, 0)
  SCRIPT_PROPERTY(SavedRenderStyle, 0)
  SCRIPT_PROPERTY(Links, 0)
  SCRIPT_PROPERTY_NAMED(OnPreDraw, "__OnPreDraw__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnDrawPre, "__OnDrawPre__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnDraw, "__OnDraw__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnActivate, "__OnActivate__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnHitTest, "__OnHitTest__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnInvalidate, "__OnInvalidate__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnClick, "__OnClick__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnDblClick, "__OnDblClick__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnMousePressed, "__OnMousePressed__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnKeyType, "__OnKeyType__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnKeyEvent, "__OnKeyEvent__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnCapturedMouseMove, "__OnCapturedMouseMove__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnRawXController, "__OnRawXController__Delegate", 0)
  SCRIPT_PROPERTY_NAMED(OnXControllerEvent, "__OnXControllerEvent__Delegate", 0)
END_SCRIPT_LAYOUT(UGUIComponent)

BEGIN_SCRIPT_LAYOUT(UGUIMultiComponent)
  SCRIPT_PROPERTY(Controls, 0)
  SCRIPT_PROPERTY(FocusedControl, 0)
END_SCRIPT_LAYOUT(UGUIMultiComponent)

BEGIN_SCRIPT_LAYOUT(UGUIPage)
  SCRIPT_PROPERTY(Background, 0)
  SCRIPT_PROPERTY(BackgroundColor, 0)
  SCRIPT_PROPERTY(InactiveFadeColor, 0)
  SCRIPT_PROPERTY(BackgroundRStyle, 0)
  SCRIPT_BOOL(PageFlags, bRenderWorld, ThisClass::bRenderWorld, 0)
  SCRIPT_BOOL(PageFlags, bPauseIfPossible, ThisClass::bPauseIfPossible, 0)
  SCRIPT_BOOL(PageFlags, bCheckResolution, ThisClass::bCheckResolution, 0)
  SCRIPT_BOOL(PageFlags, bPreDrawn, ThisClass::bPreDrawn, 0)
  SCRIPT_BOOL(PageFlags, bCoversBelow, ThisClass::bCoversBelow, 0)
  SCRIPT_PROPERTY(BelowPage, 0)
  SCRIPT_PROPERTY(TimerComponents, 0)
  SCRIPT_PROPERTY(OpenSound, 0)
  SCRIPT_PROPERTY(StackPriority, 0)
  SCRIPT_BOOL(PageInputFlags, bCaptureInput, ThisClass::bCaptureInput, 0)
  SCRIPT_BOOL(PageInputFlags, bDisconnectOnOpen, ThisClass::bDisconnectOnOpen, 0)
  SCRIPT_BOOL(PageInputFlags, bMapAccept, ThisClass::bMapAccept, 0)
  SCRIPT_BOOL(PageInputFlags, bMapCancel, ThisClass::bMapCancel, 0)
  SCRIPT_BOOL(PageInputFlags, bStickAsDPad, ThisClass::bStickAsDPad, 0)
  SCRIPT_BOOL(PageInputFlags, bIgnoreEscape, ThisClass::bIgnoreEscape, 0)
  SCRIPT_BOOL(PageInputFlags, bNoCursor, ThisClass::bNoCursor, 0)
  SCRIPT_PROPERTY_NAMED(OnCanClose, "__OnCanClose__Delegate", 0)
END_SCRIPT_LAYOUT(UGUIPage)

// Events and delegates native code raises.
BEGIN_SCRIPT_EVENT(UGUIComponent, OnPreDraw, FUNC_Delegate)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnPreDraw)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnDrawPre, FUNC_Delegate)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnDrawPre)
BEGIN_SCRIPT_EVENT(UGUIComponent, OnDraw, FUNC_Delegate)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUIComponent, OnDraw)
SCRIPT_EVENT_NO_PARMS(UGUIComponent, OnActivate, FUNC_Delegate)
SCRIPT_EVENT_NO_PARMS(UGUIComponent, Timer, 0)
BEGIN_SCRIPT_EVENT(UGUIPage, Opened, 0)
  SCRIPT_PARM(Sender, 0)
END_SCRIPT_EVENT(UGUIPage, Opened)

// Natives, bound by name.
// The four measures share one record, and so do the four setters.
struct FGUIMeasureParms {
  FLOAT ReturnValue;
};
// Generates the script declaration, the exec body and the binding for one measure. P_FINISH must
// run even without parameters, as it steps the script stream past the end of the argument list.
// The plain call is virtual, so script gets a subclass's answer.
#define GUI_ACTUAL_NATIVE(Name)                                              \
  typedef FGUIMeasureParms UGUIComponent_exec##Name##_Parms;                 \
  BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIComponent, Name, -1, 0)          \
    SCRIPT_RETURN(ReturnValue)                                               \
  END_SCRIPT_NATIVE_FUNCTION(UGUIComponent, Name, -1)                        \
  void UGUIComponent::exec##Name(FFrame& Stack, RESULT_DECL) {               \
    P_FINISH;                                                                \
    *(FLOAT*)Result = Name();                                                \
  }                                                                          \
  IMPLEMENT_FUNCTION(UGUIComponent, -1, exec##Name)
GUI_ACTUAL_NATIVE(ActualWidth)
GUI_ACTUAL_NATIVE(ActualHeight)
GUI_ACTUAL_NATIVE(ActualLeft)
GUI_ACTUAL_NATIVE(ActualTop)
#undef GUI_ACTUAL_NATIVE

struct FGUISetterParms {
  FLOAT NewValue;
};
// The argument has to be read from the script stream before P_FINISH, and both come before the
// call. Parameter name, record field and SCRIPT_PARM must stay in step.
#define GUI_SET_NATIVE(Name)                                                 \
  typedef FGUISetterParms UGUIComponent_exec##Name##_Parms;                  \
  BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIComponent, Name, -1, 0)          \
    SCRIPT_PARM(NewValue, 0)                                                 \
  END_SCRIPT_NATIVE_FUNCTION(UGUIComponent, Name, -1)                        \
  void UGUIComponent::exec##Name(FFrame& Stack, RESULT_DECL) {               \
    P_GET_FLOAT(NewValue);                                                   \
    P_FINISH;                                                                \
    Name(NewValue);                                                          \
  }                                                                          \
  IMPLEMENT_FUNCTION(UGUIComponent, -1, exec##Name)
GUI_SET_NATIVE(SetWidth)
GUI_SET_NATIVE(SetHeight)
GUI_SET_NATIVE(SetLeft)
GUI_SET_NATIVE(SetTop)
#undef GUI_SET_NATIVE

struct UGUIComponent_execSetTimer_Parms {
  FLOAT Interval;
  DWORD bRepeat;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIComponent, SetTimer, -1, 0)
  SCRIPT_PARM(Interval, 0)
  SCRIPT_BOOL_PARM(bRepeat, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UGUIComponent, SetTimer, -1)
void UGUIComponent::execSetTimer(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Interval);
  // When script omits bRepeat it becomes 0, which makes a one-shot timer.
  P_GET_UBOOL_OPTX(bRepeat, 0);
  P_FINISH;
  SetTimer(Interval, bRepeat);
}
IMPLEMENT_FUNCTION(UGUIComponent, -1, execSetTimer)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIComponent, KillTimer, -1, 0)
void UGUIComponent::execKillTimer(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  KillTimer();
}
IMPLEMENT_FUNCTION(UGUIComponent, -1, execKillTimer)

struct UGUIComponent_execGetConfigString_Parms {
  FString Key;
  FString Section;
  FString File;
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIComponent, GetConfigString, -1, 0)
  SCRIPT_PARM(Key, 0)
  SCRIPT_PARM(Section, 0)
  SCRIPT_PARM(File, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIComponent, GetConfigString, -1)
void UGUIComponent::execGetConfigString(FFrame& Stack, RESULT_DECL) {
  // Arguments are read in the declared order: key, section, file. The config lookup takes the
  // section first. All are strings, so a mix-up would compile without complaint.
  P_GET_STR(Key);
  P_GET_STR(Section);
  P_GET_STR(File);
  P_FINISH;
  // Stays empty when there is no config object, and script then receives an empty string.
  FString Value;
  if (GConfig)
    GConfig->GetString(*Section, *Key, Value, *File);
  *(FString*)Result = Value;
}
IMPLEMENT_FUNCTION(UGUIComponent, -1, execGetConfigString)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIMultiComponent, InitializeControls, -1, 0)
void UGUIMultiComponent::execInitializeControls(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  InitializeControls();
}
IMPLEMENT_FUNCTION(UGUIMultiComponent, -1, execInitializeControls)

struct UGUIPage_execGetBackgroundAlpha_Parms {
  INT ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIPage, GetBackgroundAlpha, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIPage, GetBackgroundAlpha, -1)
void UGUIPage::execGetBackgroundAlpha(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(INT*)Result = GCurrentMapID == 39 ? 0 : 128;
}
IMPLEMENT_FUNCTION(UGUIPage, -1, execGetBackgroundAlpha)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIPage, InitExecution, -1, 0)
void UGUIPage::execInitExecution(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  InitExecution();
}
IMPLEMENT_FUNCTION(UGUIPage, -1, execInitExecution)

FNativeEntry GGUIUGUIComponentNatives[] = {
    MAP_NATIVE(UGUIComponent, execSetTop)
    MAP_NATIVE(UGUIComponent, execSetLeft)
    MAP_NATIVE(UGUIComponent, execSetHeight)
    MAP_NATIVE(UGUIComponent, execSetWidth)
    MAP_NATIVE(UGUIComponent, execActualTop)
    MAP_NATIVE(UGUIComponent, execActualLeft)
    MAP_NATIVE(UGUIComponent, execActualHeight)
    MAP_NATIVE(UGUIComponent, execActualWidth)
    MAP_NATIVE(UGUIComponent, execGetConfigString)
    MAP_NATIVE(UGUIComponent, execKillTimer)
    MAP_NATIVE(UGUIComponent, execSetTimer)
    {nullptr, nullptr},
};
// The natives above are declared with index -1 and found by name through this table, which ends
// with a null pair. A new exec function needs an entry here as well as its IMPLEMENT_FUNCTION.
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIComponent)
FNativeEntry GGUIUGUIMultiComponentNatives[] = {
    MAP_NATIVE(UGUIMultiComponent, execInitializeControls)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIMultiComponent)
FNativeEntry GGUIUGUIPageNatives[] = {
    MAP_NATIVE(UGUIPage, execGetBackgroundAlpha)
    MAP_NATIVE(UGUIPage, execInitExecution)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUIPage)
