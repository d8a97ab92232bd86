// The interactions' stand-ins: registration, events and the master's routing.
#include "Engine/Canvas/Interaction.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Client/Client.h"

IMPLEMENT_CLASS(UInteraction)
IMPLEMENT_CLASS(UInteractionMaster)
IMPLEMENT_CLASS(UBaseGUIController)

BEGIN_SCRIPT_LAYOUT(UInteraction)
  SCRIPT_PROPERTY(ViewportOwner, 0)
  SCRIPT_PROPERTY(Master, 0)
END_SCRIPT_LAYOUT(UInteraction)

BEGIN_SCRIPT_LAYOUT(UInteractionMaster)
  SCRIPT_PROPERTY(OwnerClient, 0)
  SCRIPT_PROPERTY(ConsoleInteraction, 0)
  SCRIPT_PROPERTY(GlobalInteractions, 0)
  SCRIPT_BOOL(MasterFlags, bPreProcessConsumedKeys, UInteractionMaster::bPreProcessConsumedKeys, 0)
END_SCRIPT_LAYOUT(UInteractionMaster)

SCRIPT_LAYOUT_EMPTY(UBaseGUIController)

BEGIN_SCRIPT_EVENT(UInteractionMaster, AddInteraction, 0)
  SCRIPT_PARM(InteractionName, 0)
  SCRIPT_PARM(AttachTo, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(UInteractionMaster, AddInteraction)

BEGIN_SCRIPT_EVENT(UBaseGUIController, OpenMenu, 0)
  SCRIPT_PARM(NewMenuName, 0)
  SCRIPT_PARM(Param1, 0)
  SCRIPT_PARM(Param2, 0)
  SCRIPT_BOOL_PARM(bFlag, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UBaseGUIController, OpenMenu)

SCRIPT_EVENT_NO_PARMS(UBaseGUIController, InitializeController, 0)

INT UInteractionMaster::MasterProcessKeyType(UViewport* Viewport, EInputKey Key, char Unicode) { return 0; }

INT UInteractionMaster::MasterProcessKeyEvent(UViewport* Viewport, EInputKey Key, EInputAction Action, FLOAT Delta,
                                              BYTE Extra) {
  return 0;
}

void UInteractionMaster::MasterProcessTick(FLOAT DeltaSeconds) {}

UInteraction* UInteractionMaster::eventAddInteraction(const FString& InteractionName, UPlayer* AttachTo) {
  UInteractionMaster_eventAddInteraction_Parms Parms{InteractionName, AttachTo, nullptr};
  RaiseScriptEvent(this, ENGINE_AddInteraction, &Parms);
  return Parms.ReturnValue;
}

void UBaseGUIController::InitializeController() { RaiseScriptEvent(this, ENGINE_InitializeController, nullptr); }

INT UBaseGUIController::eventOpenMenu(const FString& Menu, const FString& Arg1, const FString& Arg2, DWORD Flag) {
  UBaseGUIController_eventOpenMenu_Parms Parms{Menu, Arg1, Arg2, Flag ? 0x80000000u : 0u, 0};
  RaiseScriptEvent(this, ENGINE_OpenMenu, &Parms);
  return Parms.ReturnValue != 0;
}
