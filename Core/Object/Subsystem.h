// Subsystems and the load/save manager base. The system object (USystem) is in
// System.h.
#pragma once

#include "Core/Foundation/Exec.h"
#include "Core/Object/Object.h"

// An object that takes commands and is ticked: the base of the engine's
// subsystems (engine, devices, the system object).
class USubsystem : public UObject, public FExec {
  DECLARE_CLASS(USubsystem, UObject, CLASS_Abstract | CLASS_Transient, "Core")

public:
  USubsystem() {}
  // A subsystem that knows no command.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override { return 0; }
  virtual void Tick(FLOAT DeltaTime) {}
};

// Profiles and save games in the console's flash memory; the platform's
// manager derives from it. This base knows no profile.
class ULoadSaveManagerBase : public UObject {
  DECLARE_CLASS(ULoadSaveManagerBase, UObject, CLASS_Abstract | CLASS_Transient, "Core")

public:
  // The name of the player whose profile is in use.
  virtual FString GetCurrentPlayerName() { return FString(); }
  // The index of the profile of that name, or -1.
  virtual INT FindProfileIndex(const FString& PlayerName) { return -1; }
  // Copies the save game of Slot between the save folder and the profile
  // (into the profile when bIntoProfile is 1).
  virtual void CopySaveGame(INT ProfileIndex, INT Slot, INT bIntoProfile) {}
  // Set up by the client that owns it (a UClient).
  virtual void Init(UObject* InClient) {}
  // The manager's console commands; non-zero when handled.
  virtual UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) { return 0; }
};
