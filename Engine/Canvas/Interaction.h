// Interactions: script objects that see the player's key events, typed
// characters, ticks, drawing passes and messages before the game does (the
// GUI controller and the console, globally; each viewport's own, locally),
// and the interaction master that routes that traffic to them in fixed
// orders. Most of their logic is script; this is the native side: the
// classes, the routing with its stop rules, the event records and the natives.
//
// Callers: UEngine::Key and InputEvent call the key routing, the level tick
// MasterProcessTick, the player's scene node the pre- and post-render
// routing, a viewport's text output MasterProcessMessage. Main thread only.
#pragma once

#include "Core/Object/Object.h"

class FOutputDevice;
class UCanvas;
class UClient;
class UInteractionMaster;
class UMaterial;
class UPlayer;
class UViewport;
enum EInputKey : BYTE;
enum EInputAction : BYTE;

// The common base; its script class declares the key enumeration EInputKey
// (GetInputKeyEnum).
class UInteractions : public UObject {
  DECLARE_CLASS(UInteractions, UObject, 0, "Engine")

public:
  virtual ~UInteractions() { ConditionalDestroy(); }

  // The enumeration "EInputKey" of this class: found there, else built from
  // the native table (every code 0 to 254; unnamed codes hold the empty name).
  static class UEnum* GetInputKeyEnum();
};

class UInteraction : public UInteractions {
  DECLARE_CLASS(UInteraction, UInteractions, 0, "Engine")

public:
  static constexpr DWORD bActive = 0x80000000u;             // receives key events and typed characters
  static constexpr DWORD bVisible = 0x40000000u;            // draws
  static constexpr DWORD bRequiresTick = 0x20000000u;       // wants the native tick
  static constexpr DWORD bNativeEvents = 0x10000000u;       // the native handlers are called at all
  static constexpr DWORD bInitialized = 0x08000000u;        // set by initialisation
  static constexpr DWORD bPendingInitialize = 0x04000000u;  // cleared by initialisation

  DWORD InteractionFlags;
  UViewport* ViewportOwner;  // the viewport of a local interaction; none for a global one
  UInteractionMaster* Master;

  virtual ~UInteraction() { ConditionalDestroy(); }

  // Native handlers, in this slot order. Only global interactions with
  // bNativeEvents get them. The key handlers return non-zero to consume the
  // event and may change Key (and Action) for the handlers after them.
  virtual void NativeMessage(const FString& Msg, FLOAT MsgLife) {}
  virtual UBOOL NativeKeyType(BYTE& Key, char Unicode) { return 0; }
  virtual UBOOL NativeKeyEvent(BYTE& Key, BYTE& Action, FLOAT Delta) { return 0; }
  virtual void NativeTick(FLOAT DeltaTime) {}
  virtual void NativePreRender(UCanvas* Canvas) {}
  virtual void NativePostRender(UCanvas* Canvas) {}

  // The viewport a global interaction speaks through: its own, else the
  // master's client's first; none without one.
  UViewport* GetOutputViewport();

  DECLARE_FUNCTION(execInitialize);
  DECLARE_FUNCTION(execConsoleCommand);
  DECLARE_FUNCTION(execWorldToScreen);
  DECLARE_FUNCTION(execScreenToWorld);
};

class UInteractionMaster : public UInteractions {
  DECLARE_CLASS(UInteractionMaster, UInteractions, CLASS_Transient, "Engine")

public:
  static constexpr DWORD bTrackConsumedKeys = 0x80000000u;  // the engine pre-processes every consumed key

  UClient* Client;              // whose viewports the routing serves; set by the game engine
  UObject* ScriptReference;     // declared by script
  UInteraction* Console;        // the console interaction, stored by the game engine
  TArrayNoInit<UInteraction*> GlobalInteractions;  // in order of addition
  DWORD MasterFlags;

  virtual ~UInteractionMaster() { ConditionalDestroy(); }

  // The routings. Key and Action are one pair of variables for the whole
  // call: a handler's change is seen by the handlers after it, never by the
  // caller. The key routings return non-zero when an interaction consumed the
  // event; Extra is not used. Virtual so that tests may stand in for them.
  virtual INT MasterProcessKeyType(UViewport* Viewport, EInputKey Key, char Unicode);
  virtual INT MasterProcessKeyEvent(UViewport* Viewport, EInputKey Key, EInputAction Action, FLOAT Delta,
                                    BYTE Extra);
  virtual void MasterProcessTick(FLOAT DeltaTime);
  void MasterProcessPreRender(UCanvas* Canvas);
  void MasterProcessPostRender(UCanvas* Canvas);
  void MasterProcessMessage(const FString& Msg, FLOAT MsgLife);

  // The client's first viewport's Exec of the command; 0 without one.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar);

  // Raises "AddInteraction" with the class name and the player (none: a
  // global interaction); the interaction it made, or none.
  UInteraction* eventAddInteraction(const FString& InteractionName, UPlayer* AttachTo);

  DECLARE_FUNCTION(execTravel);

private:
  // Each viewport of the client in list order (none without a client).
  template <class TFunc>
  void ForEachViewport(TFunc&& Func);
  // The key routings' steps: the global script event, the global natives
  // (bNativeEvents and bActive), then the viewport's locals (every
  // viewport's, in order, without one); true at the first that consumes.
  template <class TRaise, class TNative>
  INT RouteKey(UViewport* Viewport, TRaise&& Raise, TNative&& Native);
  // Pre- and post-render: every viewport's locals, the global native
  // handlers, then the global script event (global interactions draw on top).
  void ProcessRender(UCanvas* Canvas, FName Event, void (UInteraction::*Native)(UCanvas*));
};

class UConsole : public UInteraction {
  DECLARE_CLASS(UConsole, UInteraction, CLASS_Config, "Engine")

public:
  FStringNoInit TypedStr;         // the line being typed
  FStringNoInit History[16];      // the lines typed before

  virtual ~UConsole() { ConditionalDestroy(); }
};

// The GUI controller's engine-side base: the menu stack lives in script.
class UBaseGUIController : public UInteraction {
  DECLARE_CLASS(UBaseGUIController, UInteraction, 0, "Engine")

public:
  UMaterial* WhiteTile;  // a plain white material the menus draw boxes and fades with

  virtual ~UBaseGUIController() { ConditionalDestroy(); }

  // Sets bInitialized, clears bPendingInitialize and raises
  // "InitializeController". The game engine calls it right after adding the
  // controller.
  virtual void InitializeController();
  // Raises "OpenMenu" with the menu class name, two arguments and a flag (any
  // non-zero value passes as true); the event's result.
  INT eventOpenMenu(const FString& Menu, const FString& Arg1, const FString& Arg2, DWORD Flag);
  // Raises "CloseMenu" (the top page closes; bCanceled when it was cancelled);
  // the event's result, which callers may ignore.
  UBOOL eventCloseMenu(UBOOL bCanceled);
};

// The event records of the interactions. Script bools are words holding
// 0x80000000 for true.
struct UInteractionMaster_eventAddInteraction_Parms {
  FString InteractionName;
  UPlayer* AttachTo;
  UInteraction* ReturnValue;
};
struct UInteractionMaster_eventProcess_KeyType_Parms {
  TArray<UInteraction*> InteractionArray;
  BYTE Key;
  FString Unicode;
  DWORD ReturnValue;
};
struct UInteractionMaster_eventProcess_KeyEvent_Parms {
  TArray<UInteraction*> InteractionArray;
  BYTE Key;
  BYTE Action;
  FLOAT Delta;
  DWORD ReturnValue;
};
struct UInteractionMaster_eventProcess_Tick_Parms {
  TArray<UInteraction*> InteractionArray;
  FLOAT DeltaTime;
};
struct UInteractionMaster_eventProcess_PreRender_Parms {
  TArray<UInteraction*> InteractionArray;
  UCanvas* Canvas;
};
typedef UInteractionMaster_eventProcess_PreRender_Parms UInteractionMaster_eventProcess_PostRender_Parms;
struct UInteractionMaster_eventProcess_Message_Parms {
  FString Msg;
  FLOAT MsgLife;
  TArray<UInteraction*> InteractionArray;
};
struct UBaseGUIController_eventCloseMenu_Parms {
  DWORD bCanceled;
  DWORD ReturnValue;
};
struct UBaseGUIController_eventOpenMenu_Parms {
  FString NewMenuName;
  FString Param1;
  FString Param2;
  DWORD bFlag;
  DWORD ReturnValue;
};
