// The level info's save-game natives: script creates, saves, loads, lists,
// unloads and deletes save games through the load/save manager of the calling
// level's engine's client. Registered by name only.
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/LoadSaveManager.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"

// The fields mirror the script function's arguments in order, with the return value last. The
// SCRIPT_PARM lines below must name them in the same order.
struct ALevelInfo_execSaveGameCreateObject_Parms {
  UClass* ObjClass;
  FString Name;
  INT Slot;
  UObject* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameCreateObject, -1, 0)
  SCRIPT_PARM(ObjClass, 0)
  SCRIPT_PARM(Name, 0)
  SCRIPT_PARM(Slot, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameCreateObject, -1)
struct ALevelInfo_execSaveGameGetManifest_Parms {
  UManifest* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameGetManifest, -1, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameGetManifest, -1)
struct ALevelInfo_execSaveGameLoadPackage_Parms {
  FString Name;
  UObject* ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameLoadPackage, -1, 0)
  SCRIPT_PARM(Name, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameLoadPackage, -1)
struct ALevelInfo_execSaveGameSavePackage_Parms {
  FString Name;
  DWORD bNewSlot;
  INT Slot;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameSavePackage, -1, 0)
  SCRIPT_PARM(Name, 0)
  SCRIPT_BOOL_PARM(bNewSlot, 0)
  SCRIPT_PARM(Slot, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameSavePackage, -1)
struct ALevelInfo_execSaveGameUnloadPackage_Parms {
  FString Name;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameUnloadPackage, -1, 0)
  SCRIPT_PARM(Name, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameUnloadPackage, -1)
struct ALevelInfo_execSaveGameDeletePackage_Parms {
  FString Name;
  DWORD bKeepFile;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameDeletePackage, -1, 0)
  SCRIPT_PARM(Name, 0)
  SCRIPT_BOOL_PARM(bKeepFile, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameDeletePackage, -1)
typedef ALevelInfo_execSaveGameUnloadPackage_Parms ALevelInfo_execSaveGameIsDirty_Parms;
// The parameter block is shared with SaveGameUnloadPackage, as both take a name and return a bool.
// A change to that struct changes this native too.
BEGIN_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameIsDirty, -1, 0)
  SCRIPT_PARM(Name, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(ALevelInfo, SaveGameIsDirty, -1)

namespace {

// The calling level's engine's client's manager, or null.
ULoadSaveManager* SaveManager(ALevelInfo* Info) {
  // Each link is tested before the next is followed, so one missing anywhere ends in null. The
  // natives below turn that null into a null object or a 0 for script.
  ULevel* Level = Info ? Info->XLevel : nullptr;
  UEngine* Engine = Level ? Level->Engine : nullptr;
  return Engine && Engine->Client ? Engine->Client->LoadSaveManager : nullptr;
}

}  // namespace

void ALevelInfo::execSaveGameCreateObject(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, ObjClass);
  P_GET_STR(Name);
  P_GET_INT(Slot);
  P_FINISH;
  // Both the manager and a class are needed before CreateObject is called. Slot is passed on
  // unsigned, so a slot of -1 arrives as 4294967295.
  ULoadSaveManager* Manager = SaveManager(this);
  *(UObject**)Result = Manager && ObjClass ? Manager->CreateObject(ObjClass, Name, (DWORD)Slot) : nullptr;
}

void ALevelInfo::execSaveGameGetManifest(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ULoadSaveManager* Manager = SaveManager(this);
  *(UManifest**)Result = Manager ? Manager->GetManifest() : nullptr;
}

void ALevelInfo::execSaveGameLoadPackage(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  ULoadSaveManager* Manager = SaveManager(this);
  UObject* Object = nullptr;
  if (Manager) {
    // The returned manifest is dropped; the call is made so that the manager has been asked for
    // its manifest before it loads a package by name.
    Manager->GetManifest();
    Object = Manager->LoadPackage(Name);
  }
  *(UObject**)Result = Object;
}

void ALevelInfo::execSaveGameSavePackage(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_GET_UBOOL(bNewSlot);
  P_GET_INT(Slot);
  P_FINISH;
  ULoadSaveManager* Manager = SaveManager(this);
  DWORD Saved = 0;
  if (Manager) {
    // For a new slot the caller's number is the index, so Slot 3 gives 3. Otherwise Slot is
    // ignored and the index comes from looking up the name.
    const INT Index = bNewSlot ? Slot : Manager->FindManifestIndex(Name);
    // A name without an entry has nothing to save into.
    const UBOOL bKnown = Manager->IsDirty(Index);
    // A new slot goes ahead whatever IsDirty answered. For an existing save that answer decides,
    // and a refusal reaches script as the 0 Saved started with.
    if (bNewSlot || bKnown) {
      Saved = Manager->SavePackage(Index, bNewSlot, Name) ? 1 : 0;
      Manager->UpdateSavedInfo(Index, FString());
    }
  }
  *(DWORD*)Result = Saved;
}

void ALevelInfo::execSaveGameUnloadPackage(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  // The manager works by index, so the name is looked up first, and the result is passed on
  // without a check here. Script gets 0 both when there is no manager and when the unload reports
  // failure.
  ULoadSaveManager* Manager = SaveManager(this);
  *(DWORD*)Result = Manager && Manager->UnloadPackage(Manager->FindManifestIndex(Name)) ? 1 : 0;
}

void ALevelInfo::execSaveGameDeletePackage(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_GET_UBOOL(bKeepFile);
  P_FINISH;
  // Looks the name up as the unload does. bKeepFile goes to the manager unchanged, which alone
  // acts on it.
  ULoadSaveManager* Manager = SaveManager(this);
  *(DWORD*)Result = Manager && Manager->DeletePackage(Manager->FindManifestIndex(Name), bKeepFile) ? 1 : 0;
}

void ALevelInfo::execSaveGameIsDirty(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Name);
  P_FINISH;
  // This is the same question execSaveGameSavePackage asks before it writes to an existing save,
  // so a 1 here means that a save under this name without bNewSlot would be attempted.
  ULoadSaveManager* Manager = SaveManager(this);
  *(DWORD*)Result = Manager && Manager->IsDirty(Manager->FindManifestIndex(Name)) ? 1 : 0;
}
