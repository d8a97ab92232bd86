// Player profiles and save games: the platform-neutral load/save manager and
// the manifest that describes every save game to script.
//
// A profile is a named folder below "../Profiles/" holding the player's own
// "User.ini" and the profile's save package "SAVE"; a save package's top
// object is of class "Engine.ProfileBase". The front end drives the manager
// with "LOADSAVE ..." console commands (the client hands it every command it
// does not know) and script reaches save games through the level info's
// save-game natives. The client creates the manager (the class named by
// "ini:Engine.Engine.LoadSaveManager"), calls Init and destroys it with itself;
// the game engine asks it for the current player's profile after an autosave.
// Everything runs on the main thread.
//
// Save packages and profile configuration files live in flash and are not
// trusted: packages load through the loader's flash rules, ini reads never
// abort.
#pragma once

#include "Core/Object/Subsystem.h"

class UClient;
class UPackage;
struct FURL;

// Per-map statistics script keeps in a manifest entry.
struct FQevSkirmishMapStats {
  FString MapName;
  INT Stats[6];
};

// One save game as script sees it; the layout is the script struct's. Fields
// other than SaveObject, SaveName, FileSize, DateText, TimeText and LoadFailed
// belong to script (FillSavedGameInfo fills them).
struct FManifestEntry {
  UObject* SaveObject;   // the save's top object while its package is loaded
  FString SaveName;      // the name its file name is made from
  FString ScriptText;
  BYTE ScriptBytes[8];
  INT ScriptInt;
  INT FileSize;          // bytes of the save file when last read
  FString DateText;      // always "10/2/2002"
  FString TimeText;      // always "10:44 AM"
  INT LoadFailed;        // 1 once loading the package failed; never cleared here
  INT ScriptInts[4];
  TArray<FQevSkirmishMapStats> MapStats;
};

// The class of a save game's top object: the game's profile classes extend it
// in script. No members of its own.
class UProfileBase : public UObject {
  DECLARE_CLASS(UProfileBase, UObject, 0, "Engine")
};

// The save-game manifest; lives in the transient package, kept alive by the
// manager.
class UManifest : public UObject {
  DECLARE_CLASS(UManifest, UObject, 0, "Engine")

public:
  TArrayNoInit<FManifestEntry> ManifestEntries;

  virtual ~UManifest() { ConditionalDestroy(); }
  void Destroy() override;
  // Adds a zeroed entry; its index.
  INT AddEntry();
  // Raises the script event FillSavedGameInfo(Index).
  void eventFillSavedGameInfo(INT Index);
};

class ULoadSaveManager : public ULoadSaveManagerBase {
  DECLARE_CLASS(ULoadSaveManager, ULoadSaveManagerBase, CLASS_Transient, "Engine")

public:
  struct ProfileInfo {
    FString Name;        // as the player typed it
    FString ProfileIni;  // the profile's own configuration
    FString Folder;      // the profile folder
    FString WorkingIni;  // the working copy of the configuration
    FString SaveFile;    // the profile's save package
  };

  UManifest* Manifest;
  UClient* Client;
  UClass* ProfileClass;  // "Engine.ProfileBase"
  TArray<ProfileInfo> Profiles;

  ULoadSaveManager() {}
  virtual ~ULoadSaveManager() { ConditionalDestroy(); }
  // Empties and destroys the manifest, forgets the profiles and clears
  // GLoadSaveMgr.
  void Destroy() override;
  // Keeps the manifest alive in the garbage collector's reference pass.
  void Serialize(FArchive& Ar) override;

  // Operations in slot order (after Tick and QuickInit).
  void QuickInit() override;
  // Stores the client, makes the manifest and loads the profile class.
  virtual void Init(UClient* InClient);
  // The "LOADSAVE" commands; false for anything else.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  virtual void SetupDefaultProfile(DWORD) {}
  // An object of Class inside the in-memory package "SAVE" (made, with a new
  // manifest entry named Name, when missing).
  virtual UObject* CreateObject(UClass* Class, const FString& Name);
  // The object for a new save in a slot (the save-game natives' form); here
  // the slot is not used. The flash manager writes the slot's entry.
  virtual UObject* CreateObject(UClass* Class, const FString& Name, DWORD Slot) { return CreateObject(Class, Name); }
  // Builds the profile list and the manifest once per engine life.
  virtual UManifest* GetManifest();
  // Reloads entry Index (renamed when Name is not empty) and lets script fill it.
  virtual void UpdateSavedInfo(INT Index, const FString& Name);
  // The save's top object, or null.
  virtual UObject* LoadPackage(const FString& Name);
  // Writes the "SAVE" package for entry Index (a new entry named Name when
  // bSetName and Index is past the end): whole to "Save.tmp" beside the save
  // file, brought to SaveFileSize there, and only then moved over the old
  // file, so a stop at any point leaves the old save or the whole new one.
  virtual UBOOL SavePackage(INT Index, INT bSetName, const FString& Name);
  // The size a save file is brought to with zero bytes (0: as written).
  virtual DWORD SaveFileSize() { return 0; }
  // Unloads and forgets entry Index; deletes its file unless bKeepFile.
  virtual UBOOL DeletePackage(INT Index, INT bKeepFile);
  // The entry named Name (letter case aside), else the entry count.
  virtual INT FindManifestIndex(const FString& Name);
  virtual FString GetFilename(const FString& Name);
  virtual FString GetSavedGamesRoot();
  virtual FString GetDirectory(const FString& Name, INT Index);
  virtual UBOOL NewProfile(const FString& Name);
  virtual UBOOL LoadProfile(INT Index, INT GamepadIndex);
  virtual UBOOL UpdateProfile(INT Index, INT GamepadIndex);
  virtual UBOOL DeleteProfile(INT Index, INT bCurrent, INT bDetach);
  virtual FString GetProfileDirectory(const FString& Name);
  // Copies Src over Dest; true on success.
  virtual UBOOL CopyProfile(const FString& Dest, const FString& Src);
  // Appends a profile (its working copy refreshed from its own ini when
  // bCopy); its index.
  virtual INT AddProfileInfo(const FString& Name, INT bCopy);
  // A profile ini in flash holds text and then the zero bytes that bring it
  // to its fixed size: one holding other bytes is named in one warning a
  // run. It is still used; the configuration reads what lines it can.
  static void WarnOfDamagedProfileIni(const FString& Filename);
  virtual UBOOL VerifyProfile(INT Index);
  virtual void TouchProfile(INT) {}
  // Name when free, else the first free "Name2", "Name3"... (cut to 15
  // characters), else Name.
  virtual FString CheckName(const FString& Name);
  virtual UBOOL NameFree(const FString& Name);

  // Non-virtual operations.
  // Entries outside the manifest are refused (false).
  UBOOL UnloadPackage(INT Index);
  UBOOL IsDirty(INT Index);
  void CheckManifestIndex(INT) { GetManifest(); }
  UPackage* FindSaveGamePackage();
  // The profile named Name (letter case aside); -1 for none or an empty name.
  // (Virtual, like GetCurrentPlayerName and CopySaveGame, so that tests of
  // the game engine's autosave can stand a double in.)
  virtual INT FindProfileIndex(const FString& Name);
  UBOOL ProfileInUse(INT Index);
  FString FindProfiles(INT bUnique);
  FString FormatProfileList(const TArray<FString>& Names);
  UBOOL LoadProfileConfig(INT Index, INT GamepadIndex);
  // The "Name" of the system "User.ini"'s "DefaultPlayer" section.
  virtual FString GetCurrentPlayerName();
  // Loads File's "DefaultPlayer" section into URL, sets its name and writes
  // the name back.
  void UpdateURL(FURL& URL, const FString& File, const FString& Name);
  // Copies numbered save slot Slot between the shared save path and the
  // profile (from the shared path when bSave).
  virtual UBOOL CopySaveGame(INT Profile, INT Slot, INT bSave);
  UBOOL DeleteSaveGame(INT Profile, INT Slot);
  static FString CapStringLen(const FString& Name, INT N);

  // Path rules.
  static FString GetProfilesRoot();
  static FString GetSystemDirectory();
  FString GetProfileFilename(const FString& Name, UBOOL bSystem);

  // Whether a player name may be used: 1 to 15 characters, none of them a
  // path separator, a control character or one of ? # = " and not "." or
  // ".." (the name enters file paths and the URL's "Name=" option).
  static UBOOL IsValidProfileName(const FString& Name);

  // Reset at every soft reboot with the rest of the static data.
  static UBOOL bManifestBuilt;

protected:
  // The base interpreter, after "LOADSAVE".
  UBOOL ExecLoadSave(const TCHAR* Cmd, FOutputDevice& Ar);
  // Reloads the configuration of the controller's objects from File.
  void ReloadPlayerConfig(class UViewport* Viewport, const FString& File);
  // Runs the brightness and volume commands of the first viewport's player.
  void ApplyPlayerSettings(class UViewport* Viewport, class UViewport* VolumeViewport);
  // The viewports' controller profile name (a script string property).
  static FString ControllerProfileName(class UViewport* Viewport);
};
