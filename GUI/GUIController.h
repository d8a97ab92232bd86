// The GUI controller (package "GUI", script class "GUIController"): the GUI's
// manager and its only contact with the frame. The engine adds it to the
// interaction master; the master calls NativeTick once per level tick,
// NativePreRender and NativePostRender once per drawn frame and the key
// handlers for every input event. It keeps the menu stack in priority order,
// activates a new top page, scales the 640 x 480 design space to the canvas,
// pre-draws and draws the visible pages and the pointer, runs the key repeat,
// the two alpha pulses, the delayed music start, the active page's timers and
// the deferred deletion of components. Main thread only.
#pragma once

#include "Engine/Canvas/Interaction.h"
#include "GUI/GUIComponent.h"

class APlayerController;
class UEngine;
class UGUIFont;
class UGUIStyles;
class USound;

// One gamer of script's gamer list: four strings (the second the name),
// twenty values, then the score.
struct FGamer {
  FString GamerID;
  FString GamerName;
  FString GamerInfoA;
  FString GamerInfoB;
  INT GamerValues[20];
  INT Score;
};
// The gamer order: the higher score first; equal scores by name in reverse
// alphabetical order, case ignored.
INT GamerCompare(const FGamer& A, const FGamer& B);

class UGUIController : public UBaseGUIController {
  DECLARE_CLASS(UGUIController, UBaseGUIController, CLASS_Config, "GUI")

public:
  // ModifierFlags.
  static constexpr DWORD bShiftDown = 0x80000000u;
  static constexpr DWORD bAltDown = 0x40000000u;
  static constexpr DWORD bCtrlDown = 0x20000000u;
  // DesignFlags.
  static constexpr DWORD bSwallowClick = 0x80000000u;
  static constexpr DWORD bDesignAllowed = 0x40000000u;
  static constexpr DWORD bDesignMode = 0x20000000u;
  // InputStateFlags: the first is script's.
  static constexpr DWORD bCurMenuInitialized = 0x80000000u;
  static constexpr DWORD bRecheckCursor = 0x40000000u;
  static constexpr DWORD bIgnoreRelease = 0x20000000u;
  static constexpr DWORD bEscapePressed = 0x10000000u;
  // FrameFlags.
  static constexpr DWORD bTickSeen = 0x80000000u;
  static constexpr DWORD bKeyboardButtons = 0x40000000u;
  static constexpr DWORD bMouseEmulation = 0x20000000u;
  static constexpr DWORD bHideCursor = 0x10000000u;

  enum { NUM_DEVICES = 4, NUM_CLICK_SOUNDS = 7, NUM_BUTTON_STATES = 28 };

  TArrayNoInit<UGUIPage*> MenuStack;  // bottom first
  UGUIPage* ActivePage;               // gets input first
  TArrayNoInit<UGUIFont*> FontStack;
  TArrayNoInit<UGUIStyles*> StyleStack;
  TArrayNoInit<FString> StyleNames;    // script's
  TArrayNoInit<UMaterial*> CursorMaterials;
  TArrayNoInit<FVector> CursorHotSpots;  // X, Y: fractions of the drawn size
  TArrayNoInit<UGUIPage*> PersistentStack;  // script's
  TArrayNoInit<UGUIComponent*> DeferredDeletes;  // deleted at the end of the next tick
  BYTE EventController;
  BYTE ControllerUsed[NUM_DEVICES];
  INT LastController;
  FLOAT MouseX;  // pointer position in canvas pixels
  FLOAT MouseY;
  FLOAT LastMouseX;
  FLOAT LastMouseY;
  DWORD ModifierFlags;
  FLOAT DblClickTime;
  FLOAT LastClickTime;
  INT LastClickX;
  INT LastClickY;
  FLOAT KeyRepeatDelay;
  BYTE RepeatKey[NUM_DEVICES];
  FLOAT RepeatDelta[NUM_DEVICES];
  FLOAT RepeatTime[NUM_DEVICES];
  FLOAT PulseAlphaA;
  FLOAT PulseRateA;
  INT PulseDirA;
  FLOAT PulseAlphaB;
  FLOAT PulseRateB;
  INT PulseDirB;
  UGUIComponent* RawInputControl;
  UGUIComponent* HoverControl;
  UGUIComponent* MoveControl;  // script's
  UGUIComponent* SpecialHitControl;
  DWORD DesignFlags;
  FStringNoInit GameResolution;  // script's
  FLOAT MouseSpeed;
  USound* HoverSound;
  USound* ClickSounds[NUM_CLICK_SOUNDS];
  FLOAT MusicStartTime;  // level real time at which StartMusic is raised; 0 none
  DWORD InputStateFlags;
  TArrayNoInit<FString> MenuHistory;  // script's
  FLOAT ResScaleX;  // the design-to-canvas scales of the current frame
  FLOAT ResScaleY;
  FLOAT ResScale;
  FLOAT SafeFrameX;  // safe-frame margins, fractions of the canvas
  FLOAT SafeFrameY;
  FLOAT WidthFactor;  // share of the canvas width the design space takes
  FStringNoInit PlayerProfiles[2];
  INT PlayerControllers[2];
  DWORD FrameFlags;
  FLOAT AxisDeadZone;
  FStringNoInit MainMenuName;  // script's
  FLOAT AxisJoyX[NUM_DEVICES];
  FLOAT AxisJoyY[NUM_DEVICES];
  FLOAT AxisJoyU[NUM_DEVICES];
  FLOAT AxisJoyV[NUM_DEVICES];
  // Indexed by device x 4 + button - 200, so one device's sixteen buttons
  // overlap the next device's; only script reads it.
  BYTE ButtonStates[NUM_BUTTON_STATES];
  UMaterial* DesignMaterial;  // drawn stretched for the design view
  FScriptDelegate OnNeedRawKeyPress;

  UGUIController() {}
  virtual ~UGUIController() { ConditionalDestroy(); }

  // Does nothing.
  void NativeMessage(const FString& Msg, FLOAT MsgLife) override {}
  // The active page, then the other pages from the top down; always consumed.
  UBOOL NativeKeyType(BYTE& Key, char Unicode) override;
  // The input routing: system keys, modifiers, device state, the pointer,
  // axes as keys, repeats, controller codes, pointer buttons, then the pages.
  // Consumes everything once a viewport exists.
  UBOOL NativeKeyEvent(BYTE& Key, BYTE& Action, FLOAT Delta) override;
  // Key repeat, pulses, music start, the active page's timers and the
  // deferred deletes, in GUI time (undilated).
  void NativeTick(FLOAT DeltaTime) override;
  // Pointer sync, scales, stack order, activation, pre-draw.
  void NativePreRender(UCanvas* Canvas) override;
  // The drawn pages, the pointer and, in the design view, the safe frame.
  void NativePostRender(UCanvas* Canvas) override;
  // The controller's own operations after InitializeController.
  // Tracks the component under the pointer: hover states, the hover sound,
  // the active page's hint; a captured drag moves its component instead.
  virtual void LookUnderCursor(FLOAT DeltaX, FLOAT DeltaY);
  // The hovered capturing component, else the top page.
  virtual UBOOL MousePressed(UBOOL IsRepeat);
  // Nothing while bIgnoreRelease; the pressed capturing component, else the
  // pages from the top down.
  virtual UBOOL MouseReleased();

  // Delivers a controller code, remapped by the active page's flags, to the
  // active page; a device 0 to 3 becomes the last one used.
  void DoXControllerEvent(INT Device, eXControllerCodes Code);
  // Once initialised: the pointer emulated (centred, shown) or not (hidden).
  void MouseEmulation(UBOOL bOn);
  UBOOL HasMouseMoved() const;
  // Raises ChangeHint on the active page (nothing without one).
  void eventChangeHint(const FString& Hint);

  // Index 1 to 7 plays ClickSounds[Index - 1] when set; any other nothing.
  void PlayClickSound(BYTE Index);
  // A non-positional interface sound through the engine's audio subsystem
  // (reached through the viewport's player, its level and the level's
  // engine); nothing when a link is missing or Sound is null.
  void PlayInterfaceSound(USound* Sound);

  // The component under (X, Y): the active page's answer; null without one.
  UGUIComponent* UnderCursor(FLOAT X, FLOAT Y);
  // The client's first viewport; null when the master, client or viewport is
  // missing.
  UViewport* FrameViewport() const;
  // The controller's services to the menu scripts.
  // "<width>x<height>" of the first viewport; empty without one.
  FString GetCurrentRes();
  UEngine* GetEngine();
  // Player 0 or 1: that viewport's player actor; null otherwise.
  APlayerController* GetPlayerControllerForPlayer(INT Player);
  // PlayerControllers 0 and 1 (when not -1) become the first and second
  // viewports' input devices.
  void ApplyControllersToViewports();
  // Rereads both players' devices and profile names from the viewports;
  // without bForce nothing on the menu map.
  void LoadPlayerControllerBindings(UBOOL bForce);
  // The devices that "VP0=" and "VP1=" name (-1 none); every device 0 to 3
  // that a "VP<n>=" names is marked used.
  void GetUsedControllersFromCmdLine(INT& First, INT& Second);
  // The "PROF<device>=" names of the two players' devices; empty for none.
  void GetUsedProfilesFromCmdLine(FString& First, FString& Second);
  // Fills List's entries with the names (no extension) of the maps whose
  // names start with Prefix, from every package path of maps: first as the
  // path reads, then from the disc's root, so a map is listed twice. Unsorted.
  void GetMapList(const FString& Prefix, class UGUIList* List);
  // The game engine's main-menu class name; empty for another engine.
  FString GetMainMenuClass();
  // No online gamer list here: empties Gamers, false.
  UBOOL GetGamers(TArray<FGamer>& Gamers);
  static void SortGamers(TArray<FGamer>& Gamers);
  // The viewport owner's input bindings back to their defaults.
  void ResetKeyboard();

  // The first entry whose KeyName equals Name ignoring case; null for none.
  UGUIStyles* GetStyle(const FString& Name);
  UGUIFont* GetMenuFont(const FString& Name);
  // The script event GetMenuFont (script normally answers with the native);
  // null when script finds no such font.
  UGUIFont* eventGetMenuFont(const FString& FontName);

  DECLARE_FUNCTION(execSortGamers);
  DECLARE_FUNCTION(execGetGamers);
  DECLARE_FUNCTION(execGetMapList);
  DECLARE_FUNCTION(execGetMainMenuClass);
  DECLARE_FUNCTION(execGetUsedControllersFromCmdLine);
  DECLARE_FUNCTION(execGetUsedProfilesFromCmdLine);
  DECLARE_FUNCTION(execGetPlayerControllerForPlayer);
  DECLARE_FUNCTION(execApplyControllersToViewports);
  DECLARE_FUNCTION(execLoadPlayerControllerBindings);
  DECLARE_FUNCTION(execEnableCopyThread);
  DECLARE_FUNCTION(execPlayClickSound);
  DECLARE_FUNCTION(execGetEngine);
  DECLARE_FUNCTION(execMouseEmulation);
  DECLARE_FUNCTION(execResetKeyboard);
  DECLARE_FUNCTION(execGetCurrentRes);
  DECLARE_FUNCTION(execGetStyle);
  DECLARE_FUNCTION(execGetMenuFont);

private:
  // The index of the first page drawn: from the top, the first with
  // bCoversBelow; the bottom page when none above it has the flag. -1 for an
  // empty stack.
  INT FirstDrawnPage() const;
  // One pass of the stack sort; true when it moved a page.
  UBOOL SortStackOnce();
};

struct UGUIController_eventOnNeedRawKeyPress_Parms {
  BYTE Key;
};
struct UGUIPage_eventChangeHint_Parms {
  FString NewHint;
};
struct UGUIController_execMouseEmulation_Parms {
  DWORD bOn;
};
struct UGUIController_execPlayClickSound_Parms {
  BYTE Index;
};
struct UGUIController_execGetStyle_Parms {
  FString Name;
  UGUIStyles* ReturnValue;
};
struct UGUIController_execGetMenuFont_Parms {
  FString Name;
  UGUIFont* ReturnValue;
};

extern FNativeEntry GGUIUGUIControllerNatives[];
DECLARE_NATIVE_LOOKUP(GUI, UGUIController)
