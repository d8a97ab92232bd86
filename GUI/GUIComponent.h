// The GUI's component framework (package "GUI"): the root class holding the
// owning controller, the component with its layout values, cached bounds,
// canvas state, timers and drawing delegates, the multi-component that holds
// and sorts children, and the page that the controller stacks.
//
// Layout works in a 640 x 480 design space: a layout value of 1.0 or less is a
// fraction (of the owner or of the screen), above 1.0 an absolute size in
// design pixels; the controller's WidthFactor narrows and centres the design
// space's width. Every Actual* needs the controller, its interaction master,
// the master's client and the client's first viewport, and answers 0 without
// them. Main thread only.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"

class UCanvas;
class UFont;
class UGUIController;
class UGUIPage;
class UGUIStyles;
class UMaterial;
class UViewport;
struct FLayoutAxis;

// The state by which a component is drawn.
enum eMenuState : BYTE { MS_Normal = 0, MS_Hover = 1, MS_Focused = 2, MS_Pressed = 3, MS_Disabled = 4 };
inline constexpr INT GUI_MENU_STATES = 5;

// The controller button codes that XControllerEvent hands on; script names
// their values.
enum eXControllerCodes : BYTE {};

class UGUIComponent;

// Script builds the component graph (Controls, FocusedControl, a tab's panel,
// LayoutParent and OwnerComponent), and may close a loop in it. A walk keeps
// the path of components it is inside: a component met again on its own path
// closes a loop and is not entered, nor is any deeper than GUI_MAX_NESTING.
// The walk through children and the walk up the layout parents keep separate
// paths (drawing a child asks its layout while its parent is being drawn).
enum EGUIWalk : INT { GUIWALK_Children = 0, GUIWALK_Layout = 1 };
inline constexpr INT GUI_MAX_NESTING = 64;

class FGUIWalkGuard {
public:
  // Enters Component on Walk's path, unless it is on it already or the path
  // is full. Main thread only.
  FGUIWalkGuard(EGUIWalk InWalk, const UGUIComponent* Component);
  ~FGUIWalkGuard();
  FGUIWalkGuard(const FGUIWalkGuard&) = delete;
  FGUIWalkGuard& operator=(const FGUIWalkGuard&) = delete;
  // False: the caller leaves the component's children (or parent) out.
  bool Entered() const { return bEntered; }

private:
  EGUIWalk Walk;
  bool bEntered;
};

class UGUI : public UObject {
  DECLARE_CLASS(UGUI, UObject, 0, "GUI")

public:
  UGUIController* Controller;  // the controller that owns the object

  UGUI() {}
  virtual ~UGUI() { ConditionalDestroy(); }
};

class UGUIComponent : public UGUI {
  DECLARE_CLASS(UGUIComponent, UGUI, 0, "GUI")

public:
  // ComponentFlags, first declared = most significant bit. Bits 10 to 12 and
  // 14 are script's.
  static constexpr DWORD bRelativePos = 0x80000000u;
  static constexpr DWORD bRelativeSize = 0x40000000u;
  static constexpr DWORD bHasFocus = 0x20000000u;
  static constexpr DWORD bVisible = 0x10000000u;
  static constexpr DWORD bAcceptsInput = 0x08000000u;
  static constexpr DWORD bKeepsTab = 0x04000000u;
  static constexpr DWORD bMouseCapture = 0x02000000u;
  static constexpr DWORD bSkipFocus = 0x01000000u;
  static constexpr DWORD bClickOnPress = 0x00800000u;
  static constexpr DWORD bTabStop = 0x00400000u;
  static constexpr DWORD bFocusOnWatch = 0x00200000u;
  static constexpr DWORD bBoundToParent = 0x00100000u;
  static constexpr DWORD bHoverSound = 0x00080000u;
  static constexpr DWORD bNeverFocus = 0x00040000u;
  static constexpr DWORD bPassive = 0x00020000u;
  // TimerFlags.
  static constexpr DWORD bTimerRepeat = 0x80000000u;

  UGUIComponent* OwnerComponent;  // the multi-component holding this one; null for a page
  BYTE MenuState;                 // eMenuState
  DWORD ComponentFlags;
  UGUIComponent* StateSource;     // widgets draw with its state instead of their own
  FStringNoInit Hint;
  FLOAT LayoutTop;
  FLOAT LayoutLeft;
  FLOAT LayoutWidth;
  FLOAT LayoutHeight;
  INT CursorIndex;    // pointer shape over the component
  FLOAT OrderWeight;  // sort key of the owner's Controls
  BYTE ClickSound;    // 0 none, 1 to 7 the controller's click sounds
  UGUIComponent* LayoutParent;  // relative layout's reference; null: OwnerComponent
  UGUIStyles* Style;
  BYTE PulseMode;               // 0 none, 1 pulse A, 2 pulse B
  INT Bounds[4];                // left, top, right, bottom in canvas pixels
  INT ClientBounds[4];          // Bounds moved in by the style's border offsets
  INT TimerIndex;               // entry in the page's TimerComponents; -1 none
  DWORD TimerFlags;
  FLOAT TimerCountdown;
  FLOAT TimerInterval;
  // The canvas state SaveCanvasState keeps.
  FLOAT SavedCurX;
  FLOAT SavedCurY;
  FColor SavedDrawColor;
  UFont* SavedFont;
  BYTE SavedRenderStyle;
  UGUIComponent* Links[4];  // focus neighbours up, down, left, right
  FScriptDelegate OnPreDraw;
  FScriptDelegate OnDrawPre;
  FScriptDelegate OnDraw;
  FScriptDelegate OnActivate;
  FScriptDelegate OnHitTest;
  FScriptDelegate OnInvalidate;
  FScriptDelegate OnClick;
  FScriptDelegate OnDblClick;
  FScriptDelegate OnMousePressed;
  FScriptDelegate OnKeyType;
  FScriptDelegate OnKeyEvent;
  FScriptDelegate OnCapturedMouseMove;
  FScriptDelegate OnRawXController;
  FScriptDelegate OnXControllerEvent;

  UGUIComponent() {}
  virtual ~UGUIComponent() { ConditionalDestroy(); }

  // The component's operations, in slot order.
  // UpdateBounds, then the OnPreDraw delegate when it is bound to a live object.
  virtual void PreDraw(UCanvas* Canvas);
  // The design box; when visible, OnDrawPre, the pen at the component's
  // corner and the style's colour, render style and font for the state.
  virtual void Draw(UCanvas* Canvas);
  virtual UBOOL PerformHitTest(INT MouseX, INT MouseY);
  // PerformHitTest at the controller's pointer, each coordinate truncated
  // (saturating: the pointer is a script value); false without a controller.
  UBOOL PointerHitTest();
  // Bounds from the Actual* values (truncated), ClientBounds inset by the
  // style's border offsets.
  virtual void UpdateBounds();
  virtual FLOAT ActualWidth();
  virtual FLOAT ActualHeight();
  virtual FLOAT ActualLeft();
  virtual FLOAT ActualTop();
  virtual void SaveCanvasState(UCanvas* Canvas);
  virtual void RestoreCanvasState(UCanvas* Canvas);
  virtual UGUIComponent* UnderCursor(FLOAT MouseX, FLOAT MouseY);
  virtual UBOOL MouseMove(INT XDelta, INT YDelta);
  virtual UBOOL MousePressed(UBOOL IsRepeat);
  virtual UBOOL MouseReleased();
  virtual UBOOL MouseHover() { return 0; }
  virtual UBOOL NativeKeyType(BYTE& Key, char Unicode);
  virtual UBOOL NativeKeyEvent(BYTE& Key, BYTE& State, FLOAT Delta);
  // SetWidth, SetHeight, SetLeft, SetTop, in this order.
  virtual void SetDims(FLOAT Width, FLOAT Height, FLOAT Left, FLOAT Top);
  // Takes Other's pixel rectangle (nothing for null).
  virtual void CloneDims(UGUIComponent* Other);
  // The inverse conversions: they store, UpdateBounds recomputes.
  virtual void SetWidth(FLOAT Width);
  virtual void SetHeight(FLOAT Height);
  virtual void SetLeft(FLOAT Left);
  virtual void SetTop(FLOAT Top);
  virtual UBOOL SpecialHit();
  virtual void NativeInvalidate(UGUIComponent* Who);
  virtual UBOOL XControllerEvent(INT Id, eXControllerCodes Code);
  virtual UBOOL RawXController(INT Id, BYTE& Key, BYTE& State, FLOAT Delta);

  // Whether a delegate is bound: its object set and not pending kill.
  static UBOOL IsBound(const FScriptDelegate& Delegate);
  // The input events script implements; a bool result is false when script
  // does not answer.
  void eventSetFocus(UGUIComponent* Who);
  void eventMenuStateChange(BYTE NewState);
  // Script decides what showing or hiding means for the component.
  void eventSetVisibility(UBOOL bIsVisible);
  UBOOL eventNextPage();
  UBOOL eventPrevPage();
  UBOOL eventNextControl(UGUIComponent* Sender);
  UBOOL eventPrevControl(UGUIComponent* Sender);
  // Plays ClickSound through the controller (nothing without one).
  void PlayClickSound();
  // Raises OnClick with this component; false unless bound and answering true.
  UBOOL DelegateOnClick();
  // Raises OnMousePressed with this component when bound.
  void DelegateOnMousePressed(UBOOL IsRepeat);

  // The viewport layout measures against: the controller's master's client's
  // first viewport; null when any link is missing.
  UViewport* LayoutViewport() const;
  // The component's timer: registered with its root page when Interval > 0
  // (nothing without a page root), cleared otherwise.
  void SetTimer(FLOAT Interval, UBOOL bRepeat);
  void KillTimer();

  DECLARE_FUNCTION(execSetTop);
  DECLARE_FUNCTION(execSetLeft);
  DECLARE_FUNCTION(execSetHeight);
  DECLARE_FUNCTION(execSetWidth);
  DECLARE_FUNCTION(execActualTop);
  DECLARE_FUNCTION(execActualLeft);
  DECLARE_FUNCTION(execActualHeight);
  DECLARE_FUNCTION(execActualWidth);
  DECLARE_FUNCTION(execGetConfigString);
  DECLARE_FUNCTION(execKillTimer);
  DECLARE_FUNCTION(execSetTimer);

private:
  // The screen width and offset of the narrowed design space, and the
  // viewport height; false without a viewport.
  UBOOL ScreenSpace(INT& SW, INT& SO, INT& SizeY, FLOAT& WF) const;
  // The two axes of this frame's layout; false without a viewport.
  UBOOL LayoutAxes(FLayoutAxis& Horizontal, FLayoutAxis& Vertical) const;
  FLOAT LayoutSize(FLOAT Value, const FLayoutAxis& Axis);
  FLOAT LayoutPosition(FLOAT Value, const FLayoutAxis& Axis);
};

class UGUIMultiComponent : public UGUIComponent {
  DECLARE_CLASS(UGUIMultiComponent, UGUIComponent, 0, "GUI")

public:
  TArrayNoInit<UGUIComponent*> Controls;  // sorted by OrderWeight
  UGUIComponent* FocusedControl;

  UGUIMultiComponent() {}
  virtual ~UGUIMultiComponent() { ConditionalDestroy(); }

  // The component's pre-draw, then every non-null child's in order.
  void PreDraw(UCanvas* Canvas) override;
  // When visible: the component's draw, the style's box, every child (the
  // focused one last) between saved and restored canvas states, OnDraw.
  void Draw(UCanvas* Canvas) override;
  UBOOL PerformHitTest(INT MouseX, INT MouseY) override;
  UGUIComponent* UnderCursor(FLOAT MouseX, FLOAT MouseY) override;
  UBOOL MousePressed(UBOOL IsRepeat) override;
  UBOOL MouseReleased() override;
  UBOOL NativeKeyType(BYTE& Key, char Unicode) override;
  UBOOL NativeKeyEvent(BYTE& Key, BYTE& State, FLOAT Delta) override;
  UBOOL SpecialHit() override;
  void NativeInvalidate(UGUIComponent* Who) override;
  UBOOL XControllerEvent(INT Id, eXControllerCodes Code) override;
  // With Controls empty: every component that a property flagged 0x8000
  // (editinlineuse) references, single references and dynamic arrays, in
  // field order, each inserted by its OrderWeight.
  virtual void InitializeControls();

  // The children's pre-draw alone (the owner's own pre-draw aside).
  void PreDrawControls(UCanvas* Canvas);
  // Inserts Child before the first control whose OrderWeight is not below
  // its own (a later equal weight comes first); null is ignored.
  void InitializeControl(UGUIComponent* Child);

  DECLARE_FUNCTION(execInitializeControls);
};

class UGUIPage : public UGUIMultiComponent {
  DECLARE_CLASS(UGUIPage, UGUIMultiComponent, 0, "GUI")

public:
  // PageFlags: bits 1 to 3 are script's.
  static constexpr DWORD bRenderWorld = 0x80000000u;
  static constexpr DWORD bPauseIfPossible = 0x40000000u;
  static constexpr DWORD bCheckResolution = 0x20000000u;
  static constexpr DWORD bPreDrawn = 0x10000000u;
  static constexpr DWORD bCoversBelow = 0x08000000u;
  // PageInputFlags: bits 1, 2 and 6 are script's.
  static constexpr DWORD bCaptureInput = 0x80000000u;
  static constexpr DWORD bDisconnectOnOpen = 0x40000000u;
  static constexpr DWORD bMapAccept = 0x20000000u;
  static constexpr DWORD bMapCancel = 0x10000000u;
  static constexpr DWORD bStickAsDPad = 0x08000000u;
  static constexpr DWORD bIgnoreEscape = 0x04000000u;
  static constexpr DWORD bNoCursor = 0x02000000u;

  UMaterial* Background;
  FColor BackgroundColor;
  FColor InactiveFadeColor;  // script's
  BYTE BackgroundRStyle;
  DWORD PageFlags;
  UGUIPage* BelowPage;  // directly below in the menu stack, kept by the stack sort
  TArrayNoInit<UGUIComponent*> TimerComponents;
  UObject* OpenSound;   // script's
  BYTE StackPriority;
  DWORD PageInputFlags;
  FScriptDelegate OnCanClose;

  UGUIPage() {}
  virtual ~UGUIPage() { ConditionalDestroy(); }

  // Sets bPreDrawn, then the multi-component's pre-draw.
  void PreDraw(UCanvas* Canvas) override;
  // Pre-draws first when not yet pre-drawn; when visible, the background over
  // the whole clip, then the multi-component's draw, the canvas state kept.
  void Draw(UCanvas* Canvas) override;
  UBOOL PerformHitTest(INT MouseX, INT MouseY) override;
  UBOOL MousePressed(UBOOL IsRepeat) override;
  UBOOL MouseReleased() override;
  UBOOL NativeKeyEvent(BYTE& Key, BYTE& State, FLOAT Delta) override;
  UBOOL XControllerEvent(INT Id, eXControllerCodes Code) override;

  // OnCanClose(bCanceled): unbound, the page's own OnCanClose answers.
  UBOOL CanClose(UBOOL bCanceled);
  // Asks OnCanClose and, when the page may close, raises the controller's
  // CloseMenu(true).
  void CloseOnCancel();

  // Runs the page's timers by Delta seconds: raises Timer on each component
  // whose countdown ran out, drops null and stopped entries.
  void UpdateTimers(FLOAT Delta);

  DECLARE_FUNCTION(execGetBackgroundAlpha);
  DECLARE_FUNCTION(execInitExecution);
};

// Focus links. OppositeIndex: 0 and 1, 2 and 3 swap; any other value gives 0.
// A component is skippable with bPassive set, bVisible clear or bSkipFocus
// set. GetNextLink: C's link in Dir, skippable ones passed over along their
// own links; with bWrap an end of a column (up, down) wraps to its far end,
// left and right stop (null). GetLastLink: the far end of C's chain in Dir.
// Both stop at a component already visited, so a cycle of links ends.
INT OppositeIndex(INT Index);
UGUIComponent* GetNextLink(UGUIComponent* C, INT Dir, UBOOL bWrap);
UGUIComponent* GetLastLink(UGUIComponent* C, INT Dir);

// The records of the input delegates and events. Script bools are words
// holding 0x80000000 for true.
struct UGUIComponent_eventOnHitTest_Parms {
  FLOAT MouseX;
  FLOAT MouseY;
};
struct UGUIComponent_eventOnInvalidate_Parms {
  UGUIComponent* Who;
};
struct UGUIComponent_eventOnClick_Parms {
  UGUIComponent* Sender;
  DWORD ReturnValue;
};
typedef UGUIComponent_eventOnClick_Parms UGUIComponent_eventOnDblClick_Parms;
struct UGUIComponent_eventOnMousePressed_Parms {
  UGUIComponent* Sender;
  DWORD bRepeat;
};
struct UGUIComponent_eventOnKeyType_Parms {
  BYTE Key;
  FString Unicode;
  DWORD ReturnValue;
};
struct UGUIComponent_eventOnKeyEvent_Parms {
  BYTE Key;
  BYTE State;
  FLOAT Delta;
  DWORD ReturnValue;
};
struct UGUIComponent_eventOnCapturedMouseMove_Parms {
  FLOAT DeltaX;
  FLOAT DeltaY;
  DWORD ReturnValue;
};
struct UGUIComponent_eventOnRawXController_Parms {
  BYTE Id;
  BYTE Key;
  BYTE State;
  FLOAT Delta;
  DWORD ReturnValue;
};
struct UGUIComponent_eventOnXControllerEvent_Parms {
  BYTE Id;
  BYTE Code;
  DWORD ReturnValue;
};
struct UGUIComponent_eventSetFocus_Parms {
  UGUIComponent* Who;
};
struct UGUIComponent_eventMenuStateChange_Parms {
  BYTE NewState;
};
struct UGUIComponent_eventSetVisibility_Parms {
  DWORD bIsVisible;
};
struct UGUIComponent_eventNextPage_Parms {
  DWORD ReturnValue;
};
typedef UGUIComponent_eventNextPage_Parms UGUIComponent_eventPrevPage_Parms;
struct UGUIComponent_eventNextControl_Parms {
  UGUIComponent* Sender;
  DWORD ReturnValue;
};
typedef UGUIComponent_eventNextControl_Parms UGUIComponent_eventPrevControl_Parms;
struct UGUIPage_eventOnCanClose_Parms {
  DWORD bCanceled;
  DWORD ReturnValue;
};

// The drawing delegates' record: the canvas, and a bool result nobody reads.
struct UGUIComponent_eventOnPreDraw_Parms {
  UCanvas* Canvas;
  DWORD ReturnValue;
};
typedef UGUIComponent_eventOnPreDraw_Parms UGUIComponent_eventOnDrawPre_Parms;
typedef UGUIComponent_eventOnPreDraw_Parms UGUIComponent_eventOnDraw_Parms;
struct UGUIPage_eventOpened_Parms {
  UGUIComponent* Sender;
};

extern FNativeEntry GGUIUGUIComponentNatives[];
extern FNativeEntry GGUIUGUIMultiComponentNatives[];
extern FNativeEntry GGUIUGUIPageNatives[];
DECLARE_NATIVE_LOOKUP(GUI, UGUIComponent)
DECLARE_NATIVE_LOOKUP(GUI, UGUIMultiComponent)
DECLARE_NATIVE_LOOKUP(GUI, UGUIPage)
