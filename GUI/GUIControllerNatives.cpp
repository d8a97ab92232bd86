// The controller's services to the menu scripts: the players' devices and
// profiles from the viewports and the command line, the gamer list's sort,
// the disc's maps, the resolution, the engine and its main menu, and the key
// bindings' reset.
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/Sort.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/System.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/URL.h"
#include "GUI/GUIController.h"
#include "GUI/GUIWidgets.h"

namespace {

// Serves the menu scripts' calls on the GUI controller: the exec functions take their arguments
// off the script stack, close the call with P_FINISH and pass them to the plain C++ methods above
// them. Viewports are reached through Master and its client, and a missing link gives null, an
// empty string or no action. PlayerControllers is the shared state: LoadPlayerControllerBindings
// fills it from the viewports, ApplyControllersToViewports writes it back to them, and
// GetUsedProfilesFromCmdLine picks its command line keys by it, so it must be filled before either
// of those is called.
UViewport* ClientViewport(UInteractionMaster* Master, INT Index) {
  UClient* Client = Master ? Master->Client : nullptr;
  // Just the upper end is tested, so Index must not be negative; the callers pass 0 or 1. With a
  // single viewport open, index 1 gives null.
  return Client && Index < Client->Viewports.Num() ? Client->Viewports(Index) : nullptr;
}

// The profile name of the game's player controller, read by its property's
// name (the game's package is above the GUI); empty for any other.
FString ProfileNameOf(APlayerController* Player) {
  if (!Player)
    return FString();
  // The lookup goes by name and type: a class without a string property of this name gives null,
  // and so the empty name below.
  UStrProperty* Property = FindField<UStrProperty>(Player->GetClass(), "ProfileName");
  // Offset counts bytes from the start of the object, hence the BYTE cast before the addition. The
  // caller gets a copy of the string.
  return Property ? *(FString*)((BYTE*)Player + Property->Offset) : FString();
}

}  // namespace

// Higher scores sort first: with A at 10 and B at 30, B's score compares as the greater, the
// result is positive and A goes after B.
INT GamerCompare(const FGamer& A, const FGamer& B) {
  // The order of B's score against A's (the sort reads only the sign): the
  // scores are script values, whose difference may pass the integers.
  if (A.Score != B.Score)
    return Compare(B.Score, A.Score);
  // Equal scores fall back to the names without regard to case, and the minus reverses their
  // order: "Zed" comes before "Amy".
  return -appStricmp(*A.GamerName, *B.GamerName);
}

// Gives width by height, such as "640x480", or an empty string when there is no frame viewport.
FString UGUIController::GetCurrentRes() {
  UViewport* Viewport = FrameViewport();
  return Viewport ? FString::Printf("%ix%i", Viewport->SizeX, Viewport->SizeY) : FString();
}

UEngine* UGUIController::GetEngine() { return Master && Master->Client ? Master->Client->Engine : nullptr; }

APlayerController* UGUIController::GetPlayerControllerForPlayer(INT Player) {
  // Also keeps a negative script value away from ClientViewport, which doesn't test for one.
  if (Player != 0 && Player != 1)
    return nullptr;
  UViewport* Viewport = ClientViewport(Master, Player);
  return Viewport ? Viewport->PlayerActor : nullptr;
}

// An entry of -1 means no device is assigned and leaves its viewport alone: with {2, -1}, viewport
// 0 gets gamepad 2 and viewport 1 keeps the one it has.
void UGUIController::ApplyControllersToViewports() {
  for (INT i = 0; i < 2; i++)
    if (UViewport* Viewport = ClientViewport(Master, i); Viewport && PlayerControllers[i] != -1)
      Viewport->GamepadIndex = PlayerControllers[i];
}

// Copies each viewport's gamepad and profile name into the controller's two slots. Without bForce,
// a level that reports itself as a menu map stops the load, and the slots keep what they held.
void UGUIController::LoadPlayerControllerBindings(UBOOL bForce) {
  if (!bForce) {
    // A missing owner, player or level can't answer the menu question, and the load then goes
    // ahead as if forced.
    APlayerController* Player = ViewportOwner ? ViewportOwner->PlayerActor : nullptr;
    // The event's parameter block, holding just its return value. It starts at zero, so an event
    // that writes nothing counts as "not a menu map".
    struct {
      DWORD ReturnValue;
    } Parms = {0};
    if (Player && Player->LevelInfo) {
      RaiseScriptEvent(Player->LevelInfo, ENGINE_IsMenuMap, &Parms);
      if (Parms.ReturnValue)
        return;
    }
  }
  for (INT i = 0; i < 2; i++) {
    // Set before the viewport is looked up, so that a slot without one reads as unassigned. The
    // slot's profile name is not touched in that case.
    PlayerControllers[i] = -1;
    if (UViewport* Viewport = ClientViewport(Master, i)) {
      PlayerControllers[i] = Viewport->GamepadIndex;
      PlayerProfiles[i] = ProfileNameOf(Viewport->PlayerActor);
    }
  }
}

// Reads keys of the form VP0=, VP1= and so on. "VP0=2 VP1=0" gives First 2 and Second 0 and marks
// devices 2 and 0 as used; keys from VP2= up only mark their device. Marks from earlier calls are
// not cleared.
void UGUIController::GetUsedControllersFromCmdLine(INT& First, INT& Second) {
  First = Second = -1;
  for (INT i = 0; i < NUM_DEVICES; i++) {
    INT Device = -1;
    // The range test must come before the value is used, since Device indexes ControllerUsed next.
    if (!Parse(appCmdLine(), *FString::Printf("VP%d=", i), Device) || Device < 0 || Device >= NUM_DEVICES)
      continue;
    ControllerUsed[Device] = 1;
    if (i == 0)
      First = Device;
    else if (i == 1)
      Second = Device;
  }
}

// The key carries the device's number, not the player's: if PlayerControllers[0] is 2, First comes
// from PROF2=. A player without a device gets an empty name.
void UGUIController::GetUsedProfilesFromCmdLine(FString& First, FString& Second) {
  FString* Out[2] = {&First, &Second};
  for (INT i = 0; i < 2; i++) {
    *Out[i] = FString();
    if (PlayerControllers[i] != -1)
      Parse(appCmdLine(), *FString::Printf("PROF%d=", PlayerControllers[i]), *Out[i]);
  }
}

void UGUIController::GetMapList(const FString& Prefix, UGUIList* List) {
  if (!List)
    return;
  const FString Wild = FString::Printf("*.%s", *FURL::DefaultMapExt);
  // The extension's length plus its dot: a three-letter extension gives 4, which cuts "Foo.abc" to
  // "Foo".
  const INT Cut = FURL::DefaultMapExt.Len() + 1;
  // Emptied before the search, so a list without matches ends up empty instead of keeping its old
  // entries.
  List->Entries.Empty();
  const INT NumPaths = GSys ? GSys->Paths.Num() : 0;
  // The first pass searches the paths as they read, the second from the disc's root. Nothing
  // compares the results, so a map found by both is listed twice.
  for (INT Pass = 0; Pass < 2; Pass++)
    for (INT i = 0; i < NumPaths; i++) {
      const FString& Path = GSys->Paths(i);
      if (Path.InStr(*Wild) < 0)
        continue;
      // Each pattern is built whole (no fixed buffer): the directory of the
      // path, as it reads or from the disc's root, then Prefix and Wild.
      FString Pattern = Path;
      if (Pass == 1)
        Pattern = FString(GDVDPathWchar) + (Path.Left(2) == ".." ? Path.Mid(3) : FString("System/") + Path);
      Pattern = Pattern.Left(Pattern.InStr(*Wild)) + Prefix + Wild;
      TArray<FString> Found;
      GFileManager->FindFiles(*Pattern, Found, 1, 0);
      for (INT f = 0; f < Found.Num(); f++) {
        // A disc with more maps than a list holds lists the first ones.
        if (List->Entries.Num() >= TArray<FGUIListElem>::Limit) {
          GWarn->Logf(NAME_Warning, "%s: GetMapList: more maps than %s holds; the rest are not listed",
                      *GetFullName(), *List->GetFullName());
          // This early exit must set the count too, or NumItems would disagree with Entries.
          List->NumItems = List->Entries.Num();
          return;
        }
        // AddZeroed only supplies zeroed memory; the placement new runs the element's constructor
        // in it before Text is assigned.
        FGUIListElem* Elem = new (&List->Entries(List->Entries.AddZeroed())) FGUIListElem();
        // Max keeps the length from going negative for a name shorter than the cut.
        Elem->Text = Found(f).Left(Max(Found(f).Len() - Cut, 0));
      }
    }
  List->NumItems = List->Entries.Num();
}

FString UGUIController::GetMainMenuClass() {
  // The cast gives null for a missing engine and for one that is not a UGameEngine, and both yield
  // an empty name.
  UGameEngine* Engine = Cast<UGameEngine>(GetEngine());
  return Engine ? FString(Engine->MainMenuClass) : FString();
}

// Empties the caller's array and returns 0, so no old entries are left in it.
UBOOL UGUIController::GetGamers(TArray<FGamer>& Gamers) {
  Gamers.Empty();
  return 0;
}

void UGUIController::SortGamers(TArray<FGamer>& Gamers) {
  // The test also keeps Gamers(0) from being taken on an empty array.
  if (Gamers.Num() > 1)
    Sort(&Gamers(0), Gamers.Num(), DefaultExchange<FGamer>(),
         [](const FGamer& A, const FGamer& B) { return GamerCompare(A, B); });
}

void UGUIController::ResetKeyboard() {
  if (ViewportOwner && ViewportOwner->Input)
    ResetConfig(ViewportOwner->Input->GetClass());
}

// Script tables and natives.

BEGIN_SCRIPT_STRUCT(FGamer, "Gamer")
  SCRIPT_PROPERTY(GamerID, 0)
  SCRIPT_PROPERTY(GamerName, 0)
  SCRIPT_PROPERTY(GamerInfoA, 0)
  SCRIPT_PROPERTY(GamerInfoB, 0)
  SCRIPT_PROPERTY(GamerValues, 0)
  SCRIPT_PROPERTY(Score, 0)
END_SCRIPT_STRUCT(FGamer)
SCRIPT_STRUCT_HOME(FGamer, UGUIController)

struct UGUIController_execSortGamers_Parms {
  // The Parms structs name the script parameters in call order for the tables that follow them,
  // with a return value last.
  TArray<FGamer> Gamers;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, SortGamers, -1, 0)
  SCRIPT_PARM(Gamers, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, SortGamers, -1)
// Sorts the caller's array where it lies (a value that is no variable is
// sorted in a copy and dropped).
void UGUIController::execSortGamers(FFrame& Stack, RESULT_DECL) {
  P_GET_SIMPLE_REF(TArray<FGamer>, Gamers, TArray<FGamer>());
  P_FINISH;
  SortGamers(*Gamers);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execSortGamers)

struct UGUIController_execGetGamers_Parms {
  TArray<FGamer> Gamers;
  DWORD bFirst;
  DWORD bSecond;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetGamers, -1, 0)
  SCRIPT_OUT_PARM(Gamers, 0)
  SCRIPT_BOOL_PARM(bFirst, 0)
  SCRIPT_BOOL_PARM(bSecond, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetGamers, -1)
void UGUIController::execGetGamers(FFrame& Stack, RESULT_DECL) {
  P_GET_SIMPLE_REF(TArray<FGamer>, Gamers, TArray<FGamer>());
  // Both flags have to be read even so: each P_GET macro moves the script code past one argument,
  // and P_FINISH expects to stand at the end of the list.
  P_GET_UBOOL(bFirst);
  P_GET_UBOOL(bSecond);
  P_FINISH;
  (void)bFirst, (void)bSecond;  // read and not used: there is no online list
  *(DWORD*)Result = GetGamers(*Gamers);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetGamers)

struct UGUIController_execGetMapList_Parms {
  FString Prefix;
  UGUIList* List;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetMapList, -1, 0)
  SCRIPT_PARM(Prefix, 0)
  SCRIPT_PARM(List, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetMapList, -1)
void UGUIController::execGetMapList(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Prefix);
  P_GET_OBJECT(UGUIList, List);
  P_FINISH;
  // A null List from script is handled inside GetMapList, which returns at once.
  GetMapList(Prefix, List);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetMapList)

struct UGUIController_execGetMainMenuClass_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetMainMenuClass, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetMainMenuClass, -1)
void UGUIController::execGetMainMenuClass(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FString*)Result = GetMainMenuClass();
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetMainMenuClass)

struct UGUIController_execGetUsedProfilesFromCmdLine_Parms {
  FString First;
  FString Second;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetUsedProfilesFromCmdLine, -1, 0)
  SCRIPT_OUT_PARM(First, 0)
  SCRIPT_OUT_PARM(Second, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetUsedProfilesFromCmdLine, -1)
void UGUIController::execGetUsedProfilesFromCmdLine(FFrame& Stack, RESULT_DECL) {
  P_GET_STR_REF(First);
  P_GET_STR_REF(Second);
  P_FINISH;
  // The macros yield pointers to the script's own variables, so the method writes its results
  // straight into them.
  GetUsedProfilesFromCmdLine(*First, *Second);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetUsedProfilesFromCmdLine)

struct UGUIController_execGetUsedControllersFromCmdLine_Parms {
  INT First;
  INT Second;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetUsedControllersFromCmdLine, -1, 0)
  SCRIPT_OUT_PARM(First, 0)
  SCRIPT_OUT_PARM(Second, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetUsedControllersFromCmdLine, -1)
void UGUIController::execGetUsedControllersFromCmdLine(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_REF(First);
  P_GET_INT_REF(Second);
  P_FINISH;
  // Both variables become -1 first, so the script never sees its old values for a key that is
  // missing or out of range.
  GetUsedControllersFromCmdLine(*First, *Second);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetUsedControllersFromCmdLine)

struct UGUIController_execGetPlayerControllerForPlayer_Parms {
  INT Player;
  APlayerController* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetPlayerControllerForPlayer, -1, 0)
  SCRIPT_PARM(Player, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetPlayerControllerForPlayer, -1)
void UGUIController::execGetPlayerControllerForPlayer(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Player);
  P_FINISH;
  *(APlayerController**)Result = GetPlayerControllerForPlayer(Player);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetPlayerControllerForPlayer)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIController, ApplyControllersToViewports, -1, 0)
void UGUIController::execApplyControllersToViewports(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ApplyControllersToViewports();
}
IMPLEMENT_FUNCTION(UGUIController, -1, execApplyControllersToViewports)

struct UGUIController_execLoadPlayerControllerBindings_Parms {
  DWORD bForce;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, LoadPlayerControllerBindings, -1, 0)
  SCRIPT_BOOL_PARM(bForce, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, LoadPlayerControllerBindings, -1)
void UGUIController::execLoadPlayerControllerBindings(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(bForce);
  P_FINISH;
  LoadPlayerControllerBindings(bForce);
}
IMPLEMENT_FUNCTION(UGUIController, -1, execLoadPlayerControllerBindings)

struct UGUIController_execEnableCopyThread_Parms {
  DWORD bEnable;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, EnableCopyThread, -1, 0)
  SCRIPT_BOOL_PARM(bEnable, 0)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, EnableCopyThread, -1)
void UGUIController::execEnableCopyThread(FFrame& Stack, RESULT_DECL) {
  P_GET_UBOOL(bEnable);
  P_FINISH;
}
IMPLEMENT_FUNCTION(UGUIController, -1, execEnableCopyThread)

struct UGUIController_execGetEngine_Parms {
  UEngine* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetEngine, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetEngine, -1)
void UGUIController::execGetEngine(FFrame& Stack, RESULT_DECL) {
  // A native without parameters still needs P_FINISH, to step over the end of its empty argument
  // list.
  P_FINISH;
  *(UEngine**)Result = GetEngine();
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetEngine)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUIController, ResetKeyboard, -1, 0)
void UGUIController::execResetKeyboard(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ResetKeyboard();
}
IMPLEMENT_FUNCTION(UGUIController, -1, execResetKeyboard)

struct UGUIController_execGetCurrentRes_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UGUIController, GetCurrentRes, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UGUIController, GetCurrentRes, -1)
void UGUIController::execGetCurrentRes(FFrame& Stack, RESULT_DECL) {
  // The assignment below needs a live FString at Result, as it replaces a string and doesn't
  // construct one.
  P_FINISH;
  *(FString*)Result = GetCurrentRes();
}
IMPLEMENT_FUNCTION(UGUIController, -1, execGetCurrentRes)
