// Interactions: objects that see the player's key events before the input
// bindings do (the GUI controller and the console), and the interaction
// master that offers each event to them. Stand-ins until the canvas and
// interaction code lands: the master offers events to nothing and consumes
// none, and adding an interaction makes none unless the master's script class
// handles "AddInteraction". Engine code may include it.
#pragma once

#include "Core/Object/Object.h"

class UClient;
class UPlayer;
class UViewport;
enum EInputKey : BYTE;
enum EInputAction : BYTE;

class UInteraction : public UObject {
  DECLARE_CLASS(UInteraction, UObject, 0, "Engine")

public:
  UPlayer* ViewportOwner;  // the viewport the interaction belongs to, or none
  UObject* Master;         // the interaction master

  virtual ~UInteraction() { ConditionalDestroy(); }
};

class UInteractionMaster : public UInteraction {
  DECLARE_CLASS(UInteractionMaster, UInteraction, 0, "Engine")

public:
  static constexpr DWORD bPreProcessConsumedKeys = 0x80000000u;  // set by script

  UClient* OwnerClient;
  UInteraction* ConsoleInteraction;
  TArrayNoInit<UInteraction*> GlobalInteractions;  // see every event first
  DWORD MasterFlags;

  virtual ~UInteractionMaster() { ConditionalDestroy(); }

  // A typed character, offered to the global and then the viewport's
  // interactions; non-zero when one consumed it.
  virtual INT MasterProcessKeyType(UViewport* Viewport, EInputKey Key, char Unicode);
  // A key or axis event, offered likewise; non-zero when one consumed it.
  virtual INT MasterProcessKeyEvent(UViewport* Viewport, EInputKey Key, EInputAction Action, FLOAT Delta,
                                    BYTE Extra);
  // Ticks the interactions once per level tick.
  virtual void MasterProcessTick(FLOAT DeltaSeconds);
  // Raises "AddInteraction" with the class name and the player (none: not
  // attached to one); the interaction it made, or none.
  UInteraction* eventAddInteraction(const FString& InteractionName, UPlayer* AttachTo);
};

// The GUI controller's engine-side base: the menu stack lives in script.
class UBaseGUIController : public UInteraction {
  DECLARE_CLASS(UBaseGUIController, UInteraction, 0, "Engine")

public:
  virtual ~UBaseGUIController() { ConditionalDestroy(); }

  // Raises "InitializeController".
  virtual void InitializeController();
  // Raises "OpenMenu" with the menu class name, two arguments and a flag (any
  // non-zero value passes as true); the event's result.
  INT eventOpenMenu(const FString& Menu, const FString& Arg1, const FString& Arg2, DWORD Flag);
};

// The event records of the interactions.
struct UInteractionMaster_eventAddInteraction_Parms {
  FString InteractionName;
  UPlayer* AttachTo;
  UInteraction* ReturnValue;
};
struct UBaseGUIController_eventOpenMenu_Parms {
  FString NewMenuName;
  FString Param1;
  FString Param2;
  DWORD bFlag;
  DWORD ReturnValue;
};
