// The console's load/save manager: three profile slots in flash memory, each
// with one save game.
//
// Slot n keeps its files in "../Profiles/Profile<n>/" ("User.ini" and "SAVE")
// and its working configuration in "/tmp/vmo/Profile<n>.ini". Every file it
// writes is brought to a fixed size (16360 bytes for a configuration, 65512
// for a save) so that the space a profile needs is known in advance; the first
// profile also makes the title folder and the save banner. A reset or power
// press while a profile is being written takes effect only once the files are
// written. The client creates it (configuration "LoadSaveManager"); the
// save-game natives reach CreateObject with a slot directly.
#pragma once

#include <atomic>

#include "Engine/Client/LoadSaveManager.h"

class UOrbLoadSaveManager : public ULoadSaveManager {
  DECLARE_CLASS(UOrbLoadSaveManager, ULoadSaveManager, CLASS_Transient, "OrbDrv")

public:
  enum { NUM_SLOTS = 3, CONFIG_FILE_SIZE = 16360, SAVE_FILE_SIZE = 65512 };

  INT NumProfiles;                  // occupied slots
  std::atomic<INT> PendingReset;    // presses caught while the guard is on
  std::atomic<INT> PendingPower;

  UOrbLoadSaveManager() {}
  virtual ~UOrbLoadSaveManager() { ConditionalDestroy(); }

  void QuickInit() override;
  void Init(UClient* InClient) override;
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  UManifest* GetManifest() override;
  UObject* LoadPackage(const FString& Name) override;
  UBOOL SavePackage(INT Index, INT bSetName, const FString& Name) override;
  // Saves are 65512 bytes.
  DWORD SaveFileSize() override { return SAVE_FILE_SIZE; }
  INT FindManifestIndex(const FString& Name) override;
  UBOOL UpdateProfile(INT Index, INT GamepadIndex) override;
  UBOOL DeleteProfile(INT Index, INT bCurrent, INT bDetach) override;
  // The base copy, then the destination lengthened to 16360 bytes.
  UBOOL CopyProfile(const FString& Dest, const FString& Src) override;

  // A profile needs a slot here: refused.
  UBOOL NewProfile(const FString& Name) override { return 0; }
  // The slot form on the first free slot (-1 when none is free).
  INT AddProfileInfo(const FString& Name, INT bCopy) override;
  using ULoadSaveManager::CreateObject;

  // Creates the profile of a slot (0 to 2); the name must be a valid player
  // name. True on success.
  UBOOL NewProfile(const FString& Name, DWORD Slot);
  // Fills the slot's entry (no entry is added); Slot, or -1 for a slot
  // outside 0 to 2.
  INT AddProfileInfo(const FString& Name, INT bCopy, DWORD Slot);
  // An object for a new save in a slot; its manifest entry is the slot's.
  // Null for a slot outside 0 to 2.
  UObject* CreateObject(UClass* Class, const FString& Name, DWORD Slot) override;
  // The slot whose player has that name (letter case aside), else -1.
  INT GetSlot(const FString& Name);
  // The flash name of a save name: "#TEMP#", "Profile<n>" for a player's name
  // or one of "profile0" to "profile2" as given. False for any other name.
  UBOOL ToOrbSaveGameName(const FString& Name, FString& Out);
  // Installs a testing configuration into a profile and restarts the map.
  UBOOL LoadTestingConfig(INT Profile, const FString& File);
  void DisableResetPowerInterrupts();
  void EnableResetPowerInterrupts();

  // The slot of a profiles folder named "Profile0" to "Profile2" (letter case
  // aside), else -1.
  static INT SlotOfFolder(const FString& Folder);
  // The space check of "VERIFY_SPACE": 0 when the check fails, 2 short of
  // blocks, 3 short of entries, 1 enough room.
  DWORD VerifySpace();
};
