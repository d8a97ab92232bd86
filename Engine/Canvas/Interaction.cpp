// The interactions: registration, the key enumeration, the master's routing
// and the natives.
#include "Engine/Canvas/Interaction.h"

#include <array>

#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"

// Routes key input, typed characters, ticks, drawing passes and messages to script and native
// interactions, and binds their classes, properties, events and natives to the script system. A
// routing raises one script event per interaction list, passing a copy of that list, and calls the
// native handlers of flagged global interactions directly. Key input stops at the first consumer,
// while the other traffic runs through the global list and the lists of all viewports. Natives and
// routings alike reach the viewports through the master's Client, so without one only the global
// interactions are served.
IMPLEMENT_CLASS(UInteractions)
IMPLEMENT_CLASS(UInteraction)
IMPLEMENT_CLASS(UInteractionMaster)
IMPLEMENT_CLASS(UConsole)
IMPLEMENT_CLASS(UBaseGUIController)

namespace {

// The names of the key codes 0 to 254; codes without a key (0 among them)
// hold the empty name, so no binding property is made for them.
constexpr std::array<const TCHAR*, 255> InputKeyNames() {
  // Value initialisation leaves null pointers, so the loop below gives every slot a valid empty
  // string before the named codes are filled in. A code left out of the assignments therefore
  // still has a readable name.
  std::array<const TCHAR*, 255> Names{};
  for (const TCHAR*& Name : Names)
    Name = "";
  // Classic pad buttons.
  Names[IK_PadL] = "IK_PadL";
  Names[IK_PadR] = "IK_PadR";
  Names[IK_PadZ] = "IK_PadZ";
  Names[IK_PadStart] = "IK_PadStart";
  Names[IK_PadY] = "IK_PadY";
  Names[IK_PadX] = "IK_PadX";
  Names[IK_PadA] = "IK_PadA";
  Names[IK_PadB] = "IK_PadB";
  Names[IK_PadLeft] = "IK_PadLeft";
  Names[IK_PadRight] = "IK_PadRight";
  Names[IK_PadUp] = "IK_PadUp";
  Names[IK_PadDown] = "IK_PadDown";
  // Motion gestures.
  Names[IK_Thrust] = "IK_Thrust";
  Names[IK_Grenade] = "IK_Grenade";
  Names[IK_ShakeShort] = "IK_ShakeShort";
  Names[IK_ShakeLong] = "IK_ShakeLong";
  // Remote and SideStick buttons.
  Names[IK_OrbA] = "IK_OrbA";
  Names[IK_OrbB] = "IK_OrbB";
  Names[IK_OrbMinus] = "IK_OrbMinus";
  Names[IK_OrbPlus] = "IK_OrbPlus";
  Names[IK_Orb1] = "IK_Orb1";
  Names[IK_Orb2] = "IK_Orb2";
  Names[IK_OrbC] = "IK_OrbC";
  Names[IK_OrbZ] = "IK_OrbZ";
  Names[IK_OrbUp] = "IK_OrbUp";
  Names[IK_OrbDown] = "IK_OrbDown";
  Names[IK_OrbLeft] = "IK_OrbLeft";
  Names[IK_OrbRight] = "IK_OrbRight";
  Names[IK_OrbHome] = "IK_OrbHome";
  // Analog axes and the pointer.
  Names[IK_JoyU] = "IK_JoyU";
  Names[IK_JoyV] = "IK_JoyV";
  Names[IK_JoyX] = "IK_JoyX";
  Names[IK_JoyY] = "IK_JoyY";
  Names[IK_Pointer] = "IK_Pointer";
  return Names;
}
// Evaluated at compile time, so a key code of 255 or more used as an index above would fail to
// compile. The array has static storage, which lets the enum layout below keep a pointer to its
// data.
constexpr std::array<const TCHAR*, 255> GInputKeyNameTable = InputKeyNames();
// The count here must equal the table's size, as the layout holds only a bare pointer and a
// length.
constexpr FScriptEnumLayout GInputKeyEnumLayout{"EInputKey", GInputKeyNameTable.data(), 255};

// A copy of an interaction list: script may add or remove interactions while
// it is being served.
TArray<UInteraction*> CopyOf(const TArray<UInteraction*>& List) { return List; }

}  // namespace

UEnum* UInteractions::GetInputKeyEnum() { return BuildScriptEnum(GInputKeyEnumLayout, StaticClass()); }

SCRIPT_LAYOUT_EMPTY(UInteractions)

BEGIN_SCRIPT_LAYOUT(UInteraction)
  SCRIPT_BOOL(InteractionFlags, bActive, ThisClass::bActive, 0)
  SCRIPT_BOOL(InteractionFlags, bVisible, ThisClass::bVisible, 0)
  SCRIPT_BOOL(InteractionFlags, bRequiresTick, ThisClass::bRequiresTick, 0)
  SCRIPT_BOOL(InteractionFlags, bNativeEvents, ThisClass::bNativeEvents, 0)
  SCRIPT_BOOL(InteractionFlags, bInitialized, ThisClass::bInitialized, 0)
  SCRIPT_BOOL(InteractionFlags, bPendingInitialize, ThisClass::bPendingInitialize, 0)
  SCRIPT_PROPERTY(ViewportOwner, 0)
  SCRIPT_PROPERTY(Master, 0)
END_SCRIPT_LAYOUT(UInteraction)

BEGIN_SCRIPT_LAYOUT(UInteractionMaster)
  SCRIPT_PROPERTY(Client, 0)
  SCRIPT_PROPERTY(ScriptReference, 0)
  SCRIPT_PROPERTY(Console, 0)
  SCRIPT_PROPERTY(GlobalInteractions, 0)
  SCRIPT_BOOL(MasterFlags, bTrackConsumedKeys, UInteractionMaster::bTrackConsumedKeys, 0)
END_SCRIPT_LAYOUT(UInteractionMaster)

BEGIN_SCRIPT_LAYOUT(UConsole)
  SCRIPT_PROPERTY(TypedStr, 0)
  SCRIPT_PROPERTY(History, 0)
END_SCRIPT_LAYOUT(UConsole)

BEGIN_SCRIPT_LAYOUT(UBaseGUIController)
  SCRIPT_PROPERTY(WhiteTile, 0)
END_SCRIPT_LAYOUT(UBaseGUIController)

BEGIN_SCRIPT_EVENT(UInteractionMaster, AddInteraction, 0)
  SCRIPT_PARM(InteractionName, 0)
  SCRIPT_PARM(AttachTo, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(UInteractionMaster, AddInteraction)

BEGIN_SCRIPT_EVENT(UInteractionMaster, Process_KeyType, 0)
  SCRIPT_PARM(InteractionArray, 0)
  SCRIPT_OUT_PARM(Key, 0)
  SCRIPT_PARM(Unicode, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UInteractionMaster, Process_KeyType)

BEGIN_SCRIPT_EVENT(UInteractionMaster, Process_KeyEvent, 0)
  SCRIPT_PARM(InteractionArray, 0)
  SCRIPT_OUT_PARM(Key, 0)
  SCRIPT_OUT_PARM(Action, 0)
  SCRIPT_PARM(Delta, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UInteractionMaster, Process_KeyEvent)

BEGIN_SCRIPT_EVENT(UInteractionMaster, Process_Tick, 0)
  SCRIPT_PARM(InteractionArray, 0)
  SCRIPT_PARM(DeltaTime, 0)
END_SCRIPT_EVENT(UInteractionMaster, Process_Tick)

BEGIN_SCRIPT_EVENT(UInteractionMaster, Process_PreRender, 0)
  SCRIPT_PARM(InteractionArray, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_EVENT(UInteractionMaster, Process_PreRender)

BEGIN_SCRIPT_EVENT(UInteractionMaster, Process_PostRender, 0)
  SCRIPT_PARM(InteractionArray, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_EVENT(UInteractionMaster, Process_PostRender)

BEGIN_SCRIPT_EVENT(UInteractionMaster, Process_Message, 0)
  SCRIPT_PARM(Msg, 0)
  SCRIPT_PARM(MsgLife, 0)
  SCRIPT_PARM(InteractionArray, 0)
END_SCRIPT_EVENT(UInteractionMaster, Process_Message)

BEGIN_SCRIPT_EVENT(UBaseGUIController, OpenMenu, 0)
  SCRIPT_PARM(NewMenuName, 0)
  SCRIPT_PARM(Param1, 0)
  SCRIPT_PARM(Param2, 0)
  SCRIPT_BOOL_PARM(bFlag, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UBaseGUIController, OpenMenu)

BEGIN_SCRIPT_EVENT(UBaseGUIController, CloseMenu, 0)
  SCRIPT_BOOL_PARM(bCanceled, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_EVENT(UBaseGUIController, CloseMenu)

SCRIPT_EVENT_NO_PARMS(UBaseGUIController, InitializeController, 0)
SCRIPT_EVENT_NO_PARMS(UInteraction, Initialized, 0)

// The natives script calls, by name.
SCRIPT_NATIVE_FUNCTION_NO_PARMS(UInteraction, Initialize, -1, 0)
struct UInteraction_execConsoleCommand_Parms {
  // The parameter record of the native: its fields stand in the order of the parameters listed in
  // the layout block below, the return value last. A change to the script signature has to be made
  // in the record, in that block and in the exec function's reads together.
  FString S;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UInteraction, ConsoleCommand, -1, 0)
  SCRIPT_PARM(S, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UInteraction, ConsoleCommand, -1)
struct UInteraction_execWorldToScreen_Parms {
  FVector Location;
  FVector CameraLocation;
  FRotator CameraRotation;
  FVector ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UInteraction, WorldToScreen, -1, 0)
  SCRIPT_PARM(Location, 0)
  SCRIPT_PARM(CameraLocation, CPF_OptionalParm)
  SCRIPT_PARM(CameraRotation, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UInteraction, WorldToScreen, -1)
typedef UInteraction_execWorldToScreen_Parms UInteraction_execScreenToWorld_Parms;
// Both projections take the same parameters and return a vector, so they share one record through
// the typedef. A field added for one of them changes the other as well.
BEGIN_SCRIPT_NATIVE_FUNCTION(UInteraction, ScreenToWorld, -1, 0)
  SCRIPT_PARM(Location, 0)
  SCRIPT_PARM(CameraLocation, CPF_OptionalParm)
  SCRIPT_PARM(CameraRotation, CPF_OptionalParm)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UInteraction, ScreenToWorld, -1)
struct UInteractionMaster_execTravel_Parms {
  FString URL;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UInteractionMaster, Travel, -1, 0)
  SCRIPT_PARM(URL, 0)
END_SCRIPT_NATIVE_FUNCTION(UInteractionMaster, Travel, -1)

FNativeEntry GEngineUInteractionNatives[] = {
    MAP_NATIVE(UInteraction, execInitialize)
    MAP_NATIVE(UInteraction, execConsoleCommand)
    MAP_NATIVE(UInteraction, execWorldToScreen)
    MAP_NATIVE(UInteraction, execScreenToWorld)
    {nullptr, nullptr}};
// The entry of two nulls ends the table, so a new native goes above it. It also needs its own
// function layout and an IMPLEMENT_FUNCTION line.
IMPLEMENT_NATIVE_LOOKUP(Engine, UInteraction)
FNativeEntry GEngineUInteractionMasterNatives[] = {
    MAP_NATIVE(UInteractionMaster, execTravel)
    {nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(Engine, UInteractionMaster)

// UInteraction

UViewport* UInteraction::GetOutputViewport() {
  // The interaction's own viewport wins even when the client has others. The fallback looks at the
  // first slot only, so the result can be null and callers have to test it.
  if (ViewportOwner)
    return ViewportOwner;
  UClient* Client = Master ? Master->Client : nullptr;
  return Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
}

void UInteraction::execInitialize(FFrame& Stack, RESULT_DECL) {
  // Steps the script stack past the end of the argument list, which a native has to do even when
  // it takes no parameters.
  P_FINISH;
  // Both flags change before the event is raised, so script code running in it already sees the
  // interaction as initialised. For example, 0x84000000 (active, pending) becomes 0x88000000
  // (active, initialised).
  InteractionFlags = (InteractionFlags | bInitialized) & ~bPendingInitialize;
  InitExecution();
  RaiseScriptEvent(this, ENGINE_Initialized, nullptr);
}
IMPLEMENT_FUNCTION(UInteraction, -1, execInitialize)

void UInteraction::execConsoleCommand(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(S);
  P_FINISH;
  if (!Master)
    return;
  // Only the output goes to this interaction's viewport; the command itself runs on the client's
  // first viewport through the master's Exec, and the two can differ. Without a viewport the text
  // is discarded through GNull.
  UViewport* Out = GetOutputViewport();
  *(DWORD*)Result = Master->Exec(*S, Out ? *(FOutputDevice*)Out : *GNull) ? 1 : 0;
}
IMPLEMENT_FUNCTION(UInteraction, -1, execConsoleCommand)

void UInteraction::execWorldToScreen(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Location);
  UViewport* Viewport = GetOutputViewport();
  *(FVector*)Result = Viewport ? Viewport->WorldToScreen(Location) : FVector(0.f, 0.f, 0.f);
  // The camera arguments are read after the projection and not used.
  P_GET_STRUCT_OPTX(FVector, CameraLocation, FVector(0.f, 0.f, 0.f));
  // Unused arguments still have to be read: each read moves the script stack past one argument,
  // and P_FINISH expects to stand at the end of the list.
  P_GET_STRUCT_OPTX(FRotator, CameraRotation, FRotator(0, 0, 0));
  P_FINISH;
}
IMPLEMENT_FUNCTION(UInteraction, -1, execWorldToScreen)

void UInteraction::execScreenToWorld(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Location);
  UViewport* Viewport = GetOutputViewport();
  *(FVector*)Result = Viewport ? Viewport->ScreenToWorld(Location) : FVector(0.f, 0.f, 0.f);
  // Read only to move the stack along, as in execWorldToScreen; the projection above depends on
  // the viewport and Location alone.
  P_GET_STRUCT_OPTX(FVector, CameraLocation, FVector(0.f, 0.f, 0.f));
  P_GET_STRUCT_OPTX(FRotator, CameraRotation, FRotator(0, 0, 0));
  P_FINISH;
}
IMPLEMENT_FUNCTION(UInteraction, -1, execScreenToWorld)

// UInteractionMaster

template <class TFunc>
void UInteractionMaster::ForEachViewport(TFunc&& Func) {
  // Func returns true to end the walk and false to go on. Null slots are skipped without calling
  // it, and the count is read again at each step, so a list that changes during a call is not
  // overrun.
  if (!Client)
    return;
  for (INT i = 0; i < Client->Viewports.Num(); i++)
    if (UViewport* Viewport = Client->Viewports(i))
      if (Func(Viewport))
        return;
}

// Raise offers a whole list to script in one event, while Native asks one interaction at a time.
// Both report consumption as non-zero, which ends the routing at once: if the global script event
// consumes a key, neither the native handlers nor the viewport lists see it.
template <class TRaise, class TNative>
INT UInteractionMaster::RouteKey(UViewport* Viewport, TRaise&& Raise, TNative&& Native) {
  if (Raise(GlobalInteractions))
    return 1;
  // This walks the live list, not a copy, because a native handler may change it; the bound is
  // therefore tested afresh for each index, and null entries are passed over.
  for (INT i = 0; i < GlobalInteractions.Num(); i++) {
    UInteraction* I = GlobalInteractions(i);
    if (I && (I->InteractionFlags & UInteraction::bNativeEvents) && (I->InteractionFlags & UInteraction::bActive) &&
        Native(I))
      return 1;
  }
  // A given viewport confines the local step to its own list, so the others are not asked even
  // when nothing there consumes the event.
  if (Viewport)
    return Raise(Viewport->LocalInteractions) ? 1 : 0;
  UBOOL Consumed = 0;
  // The assignment is also the lambda's result, so the first list that consumes the event both
  // sets Consumed and stops the walk.
  ForEachViewport([&](UViewport* Each) { return Consumed = Raise(Each->LocalInteractions); });
  return Consumed ? 1 : 0;
}

// Supplies RouteKey with the two ways of delivering a key event. Both lambdas capture the same
// local Key and Action by reference, which is how a change made by one handler reaches the next.
// Extra takes no part.
INT UInteractionMaster::MasterProcessKeyEvent(UViewport* Viewport, EInputKey InKey, EInputAction InAction,
                                              FLOAT Delta, BYTE Extra) {
  BYTE Key = InKey, Action = InAction;
  return RouteKey(
      Viewport,
      [&](const TArray<UInteraction*>& List) {
        // The values are matched to the record's fields by position, so this list must follow the
        // order of the struct. The closing 0 starts ReturnValue as false, meaning not consumed
        // unless the event says otherwise.
        UInteractionMaster_eventProcess_KeyEvent_Parms Parms{CopyOf(List), Key, Action, Delta, 0};
        RaiseScriptEvent(this, ENGINE_Process_KeyEvent, &Parms);
        // Copied back whether or not the event was consumed. If script replaces the key in the
        // global event and returns false, the native handlers and the local lists get the
        // replacement.
        Key = Parms.Key;
        Action = Parms.Action;
        return Parms.ReturnValue != 0;
      },
      [&](UInteraction* I) { return I->NativeKeyEvent(Key, Action, Delta); });
}

// Works like the key event routing, except that only Key carries over between handlers. The
// character is passed by value, and a change script makes to its string is not read back, so later
// handlers get the original character.
INT UInteractionMaster::MasterProcessKeyType(UViewport* Viewport, EInputKey InKey, char Unicode) {
  BYTE Key = InKey;
  return RouteKey(
      Viewport,
      [&](const TArray<UInteraction*>& List) {
        // A new one-character string for each raise.
        UInteractionMaster_eventProcess_KeyType_Parms Parms{CopyOf(List), Key, FString::Printf("%c", Unicode), 0};
        RaiseScriptEvent(this, ENGINE_Process_KeyType, &Parms);
        Key = Parms.Key;
        return Parms.ReturnValue != 0;
      },
      [&](UInteraction* I) { return I->NativeKeyType(Key, Unicode); });
}

// Nothing can consume a tick. The order is global script, global native handlers, then the local
// lists of the viewports.
void UInteractionMaster::MasterProcessTick(FLOAT DeltaTime) {
  auto Raise = [&](const TArray<UInteraction*>& List) {
    UInteractionMaster_eventProcess_Tick_Parms Parms{CopyOf(List), DeltaTime};
    RaiseScriptEvent(this, ENGINE_Process_Tick, &Parms);
  };
  Raise(GlobalInteractions);
  for (INT i = 0; i < GlobalInteractions.Num(); i++) {
    UInteraction* I = GlobalInteractions(i);
    // bActive is not tested, so an inactive interaction still gets its native tick while
    // bRequiresTick is set. These flags gate the native call only; the script event above receives
    // the unfiltered list.
    if (I && (I->InteractionFlags & UInteraction::bNativeEvents) && (I->InteractionFlags & UInteraction::bRequiresTick))
      I->NativeTick(DeltaTime);
  }
  // Returning false keeps the walk going, so every viewport's list is served.
  ForEachViewport([&](UViewport* Each) {
    Raise(Each->LocalInteractions);
    return false;
  });
}

// Event and Native must name the same pass, since nothing here checks that they match. The order
// is the reverse of the tick's: what is drawn later covers what was drawn before, so the global
// script event comes last.
void UInteractionMaster::ProcessRender(UCanvas* Canvas, FName Event, void (UInteraction::*Native)(UCanvas*)) {
  auto Raise = [&](const TArray<UInteraction*>& List) {
    // The pre-render record serves both passes, as the post-render record is a typedef of it.
    // Giving the two events different parameters would mean splitting this function.
    UInteractionMaster_eventProcess_PreRender_Parms Parms{CopyOf(List), Canvas};
    RaiseScriptEvent(this, Event, &Parms);
  };
  ForEachViewport([&](UViewport* Each) {
    Raise(Each->LocalInteractions);
    return false;
  });
  for (INT i = 0; i < GlobalInteractions.Num(); i++) {
    UInteraction* I = GlobalInteractions(i);
    // bVisible gates the native drawing only. Hidden interactions are still in the list handed to
    // script.
    if (I && (I->InteractionFlags & UInteraction::bNativeEvents) && (I->InteractionFlags & UInteraction::bVisible))
      (I->*Native)(Canvas);
  }
  Raise(GlobalInteractions);
}

void UInteractionMaster::MasterProcessPreRender(UCanvas* Canvas) {
  ProcessRender(Canvas, ENGINE_Process_PreRender, &UInteraction::NativePreRender);
}

void UInteractionMaster::MasterProcessPostRender(UCanvas* Canvas) {
  ProcessRender(Canvas, ENGINE_Process_PostRender, &UInteraction::NativePostRender);
}

// All script events, global and local, are raised before any native handler runs, unlike the tick,
// where the global native handlers come ahead of the local lists. No handler can stop a message.
void UInteractionMaster::MasterProcessMessage(const FString& Msg, FLOAT MsgLife) {
  auto Raise = [&](const TArray<UInteraction*>& List) {
    // The list is the last field of this record, whereas in the other routing records it is the
    // first.
    UInteractionMaster_eventProcess_Message_Parms Parms{Msg, MsgLife, CopyOf(List)};
    RaiseScriptEvent(this, ENGINE_Process_Message, &Parms);
  };
  Raise(GlobalInteractions);
  ForEachViewport([&](UViewport* Each) {
    Raise(Each->LocalInteractions);
    return false;
  });
  for (INT i = 0; i < GlobalInteractions.Num(); i++) {
    UInteraction* I = GlobalInteractions(i);
    // Neither bActive nor bVisible is needed here, so inactive and hidden interactions receive
    // messages too.
    if (I && (I->InteractionFlags & UInteraction::bNativeEvents))
      I->NativeMessage(FString(Msg), MsgLife);
  }
}

UBOOL UInteractionMaster::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  // Only the first slot counts: if it is null, the command is refused even when later viewports
  // exist. A 0 can thus mean that there was no viewport or that the viewport's own Exec returned
  // 0.
  if (!Client || Client->Viewports.Num() == 0 || !Client->Viewports(0))
    return 0;
  return Client->Viewports(0)->Exec(Cmd, Ar);
}

UInteraction* UInteractionMaster::eventAddInteraction(const FString& InteractionName, UPlayer* AttachTo) {
  // The result starts as null and stays so unless the event writes it, so callers must be ready
  // for no interaction.
  UInteractionMaster_eventAddInteraction_Parms Parms{InteractionName, AttachTo, nullptr};
  RaiseScriptEvent(this, ENGINE_AddInteraction, &Parms);
  return Parms.ReturnValue;
}

void UInteractionMaster::execTravel(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(URL);
  // The argument is read and the stack finished before the early return below, so script execution
  // goes on correctly even when there is no viewport to travel.
  P_FINISH;
  if (!Client || Client->Viewports.Num() == 0 || !Client->Viewports(0))
    return;
  // What the game engine's SetClientTravel sets; the engine travels on its
  // next tick.
  UViewport* Viewport = Client->Viewports(0);
  // Only stores the request on the first viewport, so the current level is still in place when
  // this native returns. A second call before the request is taken up overwrites the first URL.
  Viewport->PendingTravelURL = URL;
  Viewport->PendingTravelType = 0;
  Viewport->bPendingTravelItems = 0;
}
IMPLEMENT_FUNCTION(UInteractionMaster, -1, execTravel)

// UBaseGUIController

void UBaseGUIController::InitializeController() {
  // The same flag change as in execInitialize, again made before the event so that its script sees
  // the final state. This path raises InitializeController instead of Initialized and does not
  // call InitExecution.
  InteractionFlags = (InteractionFlags | bInitialized) & ~bPendingInitialize;
  RaiseScriptEvent(this, ENGINE_InitializeController, nullptr);
}

INT UBaseGUIController::eventOpenMenu(const FString& Menu, const FString& Arg1, const FString& Arg2, DWORD Flag) {
  // Script bools are held in the top bit, so a C++ flag cannot be passed as it is: a Flag of 1 is
  // turned into 0x80000000, and 0 stays 0.
  UBaseGUIController_eventOpenMenu_Parms Parms{Menu, Arg1, Arg2, Flag ? 0x80000000u : 0u, 0};
  RaiseScriptEvent(this, ENGINE_OpenMenu, &Parms);
  // The comparison turns script's true, 0x80000000, into a plain 1 for the caller.
  return Parms.ReturnValue != 0;
}

UBOOL UBaseGUIController::eventCloseMenu(UBOOL bCanceled) {
  // bCanceled is widened to the script form in the same way as the flag of eventOpenMenu, and the
  // result starts as false.
  UBaseGUIController_eventCloseMenu_Parms Parms{bCanceled ? 0x80000000u : 0u, 0};
  RaiseScriptEvent(this, ENGINE_CloseMenu, &Parms);
  return Parms.ReturnValue != 0;
}
