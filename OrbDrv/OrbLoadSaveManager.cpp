/*
 * Keeps player profiles and their saves in a fixed number of slots on the console's flash. One
 * slot number ties together an entry of Profiles, a flash folder such as "Profile1" and a manifest
 * entry, so a slot is emptied in place and never closed up. Each profile has a working
 * configuration under WorkDir, which is edited through GConfig, and a flash copy, which is renewed
 * by flushing the working file and copying it over. GetManifest fills the slots from the folders
 * it finds, and Exec calls it before it answers a command. Player names are turned into folder
 * names before the base class loads, saves or searches.
 */
#include "OrbDrv/OrbLoadSaveManager.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Game/URL.h"
#include "Platform/NAND/NAND.h"
#include "Platform/OS/OS.h"

IMPLEMENT_CLASS(UOrbLoadSaveManager)

namespace {

// The system's temporary folder, where the working configurations live.
const TCHAR* const WorkDir = "/tmp/vmo";

// The flash operations of the banner and the title folder (they keep no state).
FFileManagerOrbNAND& FlashFiles() {
  static FFileManagerOrbNAND Files;
  return Files;
}

// A folder path without its closing '/', as the flash takes it.
FString WithoutSlash(const FString& Folder) {
  return Folder.Len() && Folder[Folder.Len() - 1] == '/' ? Folder.Left(Folder.Len() - 1) : Folder;
}

}  // namespace

void UOrbLoadSaveManager::Init(UClient* InClient) {
  ULoadSaveManager::Init(InClient);
  GFileManager->MakeDirectory(WorkDir, 1);
  // Every slot has an entry from the start, so a slot number can index Profiles before any profile
  // exists. An empty Name marks a free slot.
  for (INT i = 0; i < NUM_SLOTS; i++) new (&Profiles(Profiles.Add())) ProfileInfo();
}

void UOrbLoadSaveManager::QuickInit() {
  ULoadSaveManager::QuickInit();
  GFileManager->MakeDirectory(WorkDir, 1);
  for (INT i = 0; i < NUM_SLOTS; i++) new (&Profiles(Profiles.Add())) ProfileInfo();
}

// The prefix is compared without regard to case and the digit must be the eighth and last
// character. With three slots "profile2" gives 2, while "Profile3" and "Profile10" give -1.
INT UOrbLoadSaveManager::SlotOfFolder(const FString& Folder) {
  if (Folder.Len() != 8 || appStrnicmp(*Folder, "Profile", 7) != 0)
    return -1;
  const TCHAR Digit = Folder[7];
  return Digit >= '0' && Digit < '0' + NUM_SLOTS ? Digit - '0' : -1;
}

// An empty name is refused first, because it would otherwise match the first free slot.
INT UOrbLoadSaveManager::GetSlot(const FString& Name) {
  if (!Name.Len())
    return -1;
  for (INT i = 0; i < Profiles.Num() && i < NUM_SLOTS; i++)
    if (appStricmp(*Profiles(i).Name, *Name) == 0)
      return i;
  return -1;
}

// Turns a player's name into the folder name of its slot; "#TEMP#" and names that already are slot
// folders pass unchanged. Player names are tried before folder names, so a player called
// "Profile2" in slot 0 becomes "Profile0". On a zero return Out holds just the name as given.
UBOOL UOrbLoadSaveManager::ToOrbSaveGameName(const FString& Name, FString& Out) {
  Out = Name;
  if (appStricmp(*Name, "#TEMP#") == 0)
    return 1;
  const INT Slot = GetSlot(Name);
  if (Slot >= 0) {
    Out = FString::Printf("Profile%d", Slot);
    return 1;
  }
  return SlotOfFolder(Name) >= 0;
}

// Names the slot and derives its paths from the slot number, not from the player's name. With
// bCopy the flash configuration is also brought into the working folder. Nothing here checks that
// the slot is free, so callers do that first. The unsigned comparison also refuses a negative slot
// number that was converted to DWORD.
INT UOrbLoadSaveManager::AddProfileInfo(const FString& Name, INT bCopy, DWORD Slot) {
  if (Slot >= (DWORD)NUM_SLOTS || (INT)Slot >= Profiles.Num())
    return -1;
  ProfileInfo& P = Profiles(Slot);
  const FString Folder = FString::Printf("Profile%d", Slot);
  P.Name = Name;
  P.ProfileIni = GetProfileFilename(Folder, 0);
  P.Folder = GetProfileDirectory(Folder);
  P.WorkingIni = FString(WorkDir) + "/" + Folder + "." + "ini";
  P.SaveFile = P.Folder + "SAVE";
  if (bCopy)
    WarnOfDamagedProfileIni(P.ProfileIni);
  // A failed copy may leave part of a file behind, so the working file is deleted. The slot stays
  // filled and its number is still returned.
  if (bCopy && !CopyProfile(P.WorkingIni, P.ProfileIni))
    GFileManager->Delete(*Profiles(Slot).WorkingIni);
  return (INT)Slot;
}

// Takes the lowest free slot; -1 when all are taken.
INT UOrbLoadSaveManager::AddProfileInfo(const FString& Name, INT bCopy) {
  for (INT i = 0; i < Profiles.Num() && i < NUM_SLOTS; i++)
    if (!Profiles(i).Name.Len())
      return AddProfileInfo(Name, bCopy, (DWORD)i);
  return -1;
}

// A copy counts as made only when Bloat succeeds too. It is given CONFIG_FILE_SIZE, the size
// VerifySpace reckons with for each configuration.
UBOOL UOrbLoadSaveManager::CopyProfile(const FString& Dest, const FString& Src) {
  if (!ULoadSaveManager::CopyProfile(Dest, Src))
    return 0;
  return GFileManager->Bloat(*Dest, CONFIG_FILE_SIZE);
}

// From here until EnableResetPowerInterrupts, reset and power requests collect in the pending
// flags, so they cannot cut a flash write short. Interrupts are off while the targets change, so
// no request falls between the old target and the new one.
void UOrbLoadSaveManager::DisableResetPowerInterrupts() {
  const int Level = OSDisableInterrupts();
  PendingReset = 0;
  PendingPower = 0;
  if (GSetResetCallbackTarget)
    GSetResetCallbackTarget(&PendingReset);
  if (GSetShutdownCallbackTarget)
    GSetShutdownCallbackTarget(&PendingPower);
  // Requests made before the switch are taken over as well. The OR keeps what is already pending.
  PendingReset |= GOrbShouldRestart.load();
  PendingPower |= GOrbShouldShutdown.load();
  OSRestoreInterrupts(Level);
}

void UOrbLoadSaveManager::EnableResetPowerInterrupts() {
  const int Level = OSDisableInterrupts();
  if (GSetResetCallbackTarget)
    GSetResetCallbackTarget(&GOrbShouldRestart);
  if (GSetShutdownCallbackTarget)
    GSetShutdownCallbackTarget(&GOrbShouldShutdown);
  // Plain assignment loses nothing, since the pending flags took over the earlier requests when
  // the switch was made.
  GOrbShouldRestart = PendingReset.load();
  GOrbShouldShutdown = PendingPower.load();
  OSRestoreInterrupts(Level);
}

// Builds a profile in a fixed order: folder, working configuration from "DefUser", the player's
// name, flash copy and, if there is none yet, the banner. NumProfiles rises only after the last
// step.
UBOOL UOrbLoadSaveManager::NewProfile(const FString& Name, DWORD Slot) {
  // The name enters file paths and the URL; a slot holds one profile.
  if (!IsValidProfileName(Name) || Slot >= (DWORD)NUM_SLOTS || (INT)Slot >= Profiles.Num() ||
      Profiles(Slot).Name.Len())
    return 0;
  DisableResetPowerInterrupts();
  // The destructor runs on every return below, so no failure leaves the reset and power requests
  // parked in the pending flags.
  struct FGuardEnd {
    UOrbLoadSaveManager* Manager;
    ~FGuardEnd() { Manager->EnableResetPowerInterrupts(); }
  } GuardEnd{this};
  FFileManagerOrbNAND& Flash = FlashFiles();
  if (!Flash.TestGameDir() && (!Flash.MakeGameDir() || !GFileManager->MakeDirectory(*WithoutSlash(GetSystemDirectory()), 0)))
    return 0;
  AddProfileInfo(Name, 0, Slot);
  // Frees the slot and returns 0, so that a failing step can return its result directly.
  auto EmptySlot = [this, Slot]() {
    Profiles(Slot) = ProfileInfo();
    return 0;
  };
  const ProfileInfo P = Profiles(Slot);
  if (!GFileManager->MakeDirectory(*WithoutSlash(P.Folder), 1))
    return EmptySlot();
  if (!CopyProfile(P.WorkingIni, GetProfileFilename("DefUser", 1)))
    return EmptySlot();
  // GConfig may still hold this path from an earlier profile of the same slot. Dropping it makes
  // the update start from the file just copied.
  GConfig->UnloadFile(*P.WorkingIni);
  FURL URL(nullptr);
  UpdateURL(URL, P.WorkingIni, Name);
  // CopyProfile works on files, so the changes held in GConfig must be written out before the
  // flash copy is made.
  GConfig->Flush(0, *P.WorkingIni);
  if (!CopyProfile(P.ProfileIni, P.WorkingIni))
    return EmptySlot();
  if (!Flash.NandBannerExists() && !Flash.MakeBanner())
    return 0;
  NumProfiles++;
  return 1;
}

// Deletes a profile and leaves an empty slot in its place, with the manifest entry emptied to
// match.
UBOOL UOrbLoadSaveManager::DeleteProfile(INT Index, INT bCurrent, INT bDetach) {
  if (Index < 0 || Index >= NUM_SLOTS || Index >= Profiles.Num() || !Profiles(Index).Name.Len())
    return 0;
  // The paths are copied now because the slot's entry is replaced before the files are deleted.
  const FString Folder = Profiles(Index).Folder;
  const FString SaveFile = Profiles(Index).SaveFile;
  const UBOOL Deleted = ULoadSaveManager::DeleteProfile(Index, bCurrent, bDetach);
  NumProfiles--;
  // A fresh entry goes in at Index so that later profiles keep their numbers: after slot 0 is
  // deleted, the profile of slot 1 is still Profiles(1) and still matches its folder "Profile1".
  Profiles.Insert(Index);
  new (&Profiles(Index)) ProfileInfo();
  // The slot's manifest entry is emptied in place: both lists keep one entry
  // per slot.
  if (Manifest && Index < Manifest->ManifestEntries.Num()) {
    UnloadPackage(Index);
    Manifest->ManifestEntries(Index) = FManifestEntry();
  }
  if (!Deleted)
    return 0;
  // The save goes with the folder, so no orphaned file keeps its blocks.
  GFileManager->Delete(*SaveFile);
  return GFileManager->DeleteDirectory(*WithoutSlash(Folder), 1, 0);
}

// Saves the settings of the first viewport's player, player input and input into the working
// configuration, then copies that file to the flash. A missing player or input is passed over, but
// without a first viewport nothing is saved.
UBOOL UOrbLoadSaveManager::UpdateProfile(INT Index, INT GamepadIndex) {
  if (!VerifyProfile(Index) || !Profiles(Index).Name.Len() || !Client || !Client->Viewports.Num() ||
      !Client->Viewports(0))
    return 0;
  const ProfileInfo P = Profiles(Index);
  UViewport* V = Client->Viewports(0);
  if (APlayerController* PC = V->PlayerActor) {
    PC->SaveConfig(CPF_Config, *P.WorkingIni);
    if (PC->PlayerInput)
      ((UObject*)PC->PlayerInput)->SaveConfig(CPF_Config, *P.WorkingIni);
  }
  if (V->Input)
    ((UObject*)V->Input)->SaveConfig(CPF_Config, *P.WorkingIni);
  GConfig->Flush(0, *P.WorkingIni);
  if (!CopyProfile(P.ProfileIni, P.WorkingIni))
    return 0;
  // The general "User" configuration is brought level with the profile's, after the profile's own
  // copy has succeeded.
  return CopyProfile(GetProfileFilename("User", 1), P.WorkingIni);
}

// Scans the profile folders once; later calls return the same manifest. The first pass fills
// Profiles, the second has the saves' information read. With no Manifest it returns null and
// leaves the scan to a later call.
UManifest* UOrbLoadSaveManager::GetManifest() {
  if (bManifestBuilt || !Manifest)
    return Manifest;
  bManifestBuilt = 1;
  TArray<FString> Folders;
  GFileManager->FindFiles(*(GetProfilesRoot() + "*"), Folders, 0, 1);
  for (INT i = 0; i < Folders.Num(); i++) {
    // Only "Profile0" to "Profile2" give slots; any other folder (the
    // "#TEMP#" save's among them) would land on a slot it does not own.
    const INT Slot = SlotOfFolder(Folders(i));
    // A slot that is already filled, for instance by NewProfile before the first scan, keeps its
    // profile and is not counted twice.
    if (Slot < 0 || Profiles(Slot).Name.Len())
      continue;
    FString PlayerName;
    // The folder gives only the slot; the player's name is read from the configuration on the
    // flash. Without a valid name there the slot stays free.
    GConfig->GetString("DefaultPlayer", "Name", PlayerName, *GetProfileFilename(Folders(i), 0));
    if (!IsValidProfileName(PlayerName))
      continue;
    AddProfileInfo(PlayerName, 1, Slot);
    NumProfiles++;
  }
  // The entries are added before the second pass, which works by slot number, so that entry i
  // belongs to slot i even when a lower slot is empty.
  for (INT i = 0; i < NUM_SLOTS; i++) Manifest->AddEntry();
  for (INT i = 0; i < Folders.Num(); i++) {
    const INT Slot = SlotOfFolder(Folders(i));
    if (Slot >= 0)
      UpdateSavedInfo(Slot, Folders(i));
  }
  return Manifest;
}

UObject* UOrbLoadSaveManager::LoadPackage(const FString& Name) {
  FileUtilsOrb::NandChDir("");
  FString Flash;
  if (!ToOrbSaveGameName(Name, Flash))
    return nullptr;
  return ULoadSaveManager::LoadPackage(Flash);
}

// Index is checked here only when bSetName is set. A name that is neither "#TEMP#", a known player
// nor a slot folder saves nothing.
UBOOL UOrbLoadSaveManager::SavePackage(INT Index, INT bSetName, const FString& Name) {
  // A save into a new slot names one of the three; any other slot would add a
  // fourth manifest entry that no profile fills.
  if (bSetName && (Index < 0 || Index >= NUM_SLOTS))
    return 0;
  FileUtilsOrb::NandChDir("");
  FString Flash;
  if (!ToOrbSaveGameName(Name, Flash))
    return 0;
  return ULoadSaveManager::SavePackage(Index, bSetName, Flash);
}

INT UOrbLoadSaveManager::FindManifestIndex(const FString& Name) {
  FString Flash;
  if (!ToOrbSaveGameName(Name, Flash))
    return -1;
  return ULoadSaveManager::FindManifestIndex(Flash);
}

// Makes an object for saving. If a save package already exists the object joins it and the
// manifest is left alone; otherwise a package "SAVE" is created and the slot's manifest entry is
// set up afresh.
UObject* UOrbLoadSaveManager::CreateObject(UClass* Class, const FString& Name, DWORD Slot) {
  if (!Class || Slot >= (DWORD)NUM_SLOTS)
    return nullptr;
  if (UPackage* Package = FindSaveGamePackage())
    return StaticConstructObject(Class, Package, NAME_None, 0x80004);
  UPackage* Package = CreatePackage(nullptr, "SAVE");
  ResetLoaders(Package, 0, 1);
  UObject* Object = StaticConstructObject(Class, Package, NAME_None, 0x80004);
  if (Manifest) {
    while (Manifest->ManifestEntries.Num() <= (INT)Slot) Manifest->AddEntry();
    FManifestEntry& E = Manifest->ManifestEntries(Slot);
    // Clearing the whole entry first keeps details of the slot's former save from showing beside
    // the new object.
    E = FManifestEntry();
    E.SaveObject = Object;
    // The entry carries the save's flash name, as a save under a new name
    // would, so that the name finds it again.
    FString Flash;
    E.SaveName = ToOrbSaveGameName(Name, Flash) ? Flash : Name;
    // Called last, when the entry already holds its object and name.
    Manifest->eventFillSavedGameInfo(Slot);
  }
  return Object;
}

// Asks the flash whether a new profile or save would fit. The answer is 1 when it fits, 2 when
// blocks are short, 3 when file entries are short and 0 when the check itself fails.
DWORD UOrbLoadSaveManager::VerifySpace() {
  const DWORD Config = FFileManagerOrbNAND::CalcBlocks(CONFIG_FILE_SIZE);
  const DWORD Save = FFileManagerOrbNAND::CalcBlocks(SAVE_FILE_SIZE);
  const DWORD Banner = FFileManagerOrbNAND::CalcBlocks(NAND_BANNER_SIZE(1));
  const UBOOL bBanner = FlashFiles().NandBannerExists();
  // Without a banner the title's first files are still to come, so a second configuration and the
  // banner are added. If a configuration took 2 blocks, a save 10 and the banner 3, this asks for
  // 12 blocks with a banner and 17 without.
  const uint32_t Blocks = bBanner ? Save + Config : 2 * Config + Banner + Save;
  const uint32_t Entries = bBanner ? 3 : 8;
  uint32_t Answer = 0;
  if (NANDCheck(Blocks, Entries, &Answer) != NAND_RESULT_OK)
    return 0;
  // Blocks are tested before entries, so a flash short of both answers 2.
  if (Answer & (NAND_CHECK_HOME_NOSPACE | NAND_CHECK_SYS_NOSPACE))
    return 2;
  if (Answer & (NAND_CHECK_HOME_NOINODE | NAND_CHECK_SYS_NOINODE))
    return 3;
  return 1;
}

// Replaces a profile's configuration with File in the working folder, on the flash and in "User",
// then reopens the current map unless it is the menu. Once the copies are made it returns 1,
// whether or not a map is reopened.
UBOOL UOrbLoadSaveManager::LoadTestingConfig(INT Profile, const FString& File) {
  if (!VerifyProfile(Profile) || !Profiles(Profile).Name.Len())
    return 0;
  const ProfileInfo P = Profiles(Profile);
  if (!CopyProfile(P.WorkingIni, File))
    return 0;
  GConfig->UnloadFile(*P.WorkingIni);
  FURL URL(nullptr);
  // The profile's own name goes in again, since File replaced the whole working configuration.
  UpdateURL(URL, P.WorkingIni, P.Name);
  GConfig->Flush(0, *P.WorkingIni);
  if (!CopyProfile(P.ProfileIni, P.WorkingIni) || !CopyProfile(GetProfileFilename("User", 1), P.WorkingIni))
    return 0;
  UViewport* First = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
  APlayerController* PC = First ? First->PlayerActor : nullptr;
  ALevelInfo* Info = PC ? PC->LevelInfo : nullptr;
  if (Info && Client->Engine) {
    // The map is the package that holds the level.
    UObject* Map = Info->XLevel ? Info->XLevel->GetOuter() : nullptr;
    const FString MapName = Map ? FString(Map->GetName()) : FString();
    if (MapName.Len() && appStricmp(*MapName, "menu_map") != 0) {
      // The game's difficulty is a script property of its game info.
      FLOAT Difficulty = 0.f;
      // Without a game info or a "Difficulty" property the value stays 0. A difficulty of 2.7 is
      // passed in the URL as 2.
      if (UObject* Game = (UObject*)Info->GameInfo)
        if (UFloatProperty* P = FindField<UFloatProperty>(Game->GetClass(), "Difficulty"))
          Difficulty = *(FLOAT*)((BYTE*)Game + P->Offset);
      // The reply of a map change is only logged: it is no fatal error. The
      // difficulty (a URL sets it) is cut as the console's conversion does.
      Client->Engine->Exec(*FString::Printf("OPEN %s?Difficulty=%d", *MapName, appSaturatedTrunc(Difficulty)), *GLog);
    }
  }
  return 1;
}

// Answers the "LOADSAVE" commands. A number goes to Ar as text, while the return value tells
// whether the command was handled.
UBOOL UOrbLoadSaveManager::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  if (!ParseCommand(&Str, "LOADSAVE"))
    return 0;
  GetManifest();
  FString Device, Name;
  // Returns 1 whatever the number is, so an answer of 0 still counts as handled.
  auto Reply = [&Ar](INT Value) {
    Ar.Logf("%d", Value);
    return 1;
  };
  if (ParseCommand(&Str, "USING_DEFAULT_PROFILE"))
    return 1;
  // "DEVICE=" has to be present, but its value does not change the answer: all slots lie on the
  // one flash.
  if (ParseCommand(&Str, "REACHED_PROFILE_LIMIT") || ParseCommand(&Str, "REACHED_SAVEGAME_LIMIT"))
    return Parse(Str, "DEVICE=", Device) ? Reply(NumProfiles >= NUM_SLOTS) : 0;
  if (ParseCommand(&Str, "NUM_SAVES"))
    return Parse(Str, "DEVICE=", Device) ? Reply(NumProfiles) : 0;
  if (ParseCommand(&Str, "MAX_SAVED_GAMES"))
    return Parse(Str, "DEVICE=", Device) ? Reply(NUM_SLOTS) : 0;
  if (ParseCommand(&Str, "VERIFY_SPACE"))
    return Reply(VerifySpace());
  if (ParseCommand(&Str, "LOADTEST")) {
    FString Config;
    if (!Parse(Str, "CONFIG=", Config))
      return 0;
    static const TCHAR* const Choices[][2] = {
        {"A", "usera.ini"}, {"B", "userb.ini"}, {"C", "userc.ini"}, {"D", "userd.ini"}, {"DEFAULT", "DefUser.ini"}};
    for (const auto& Choice : Choices)
      if (appStricmp(*Config, Choice[0]) == 0) {
        // A testing configuration needs a current player with a profile.
        const INT Profile = GetSlot(GetCurrentPlayerName());
        if (Profile < 0)
          return 0;
        // The extension is cut off because GetProfileFilename is given bare names, as with "User":
        // "usera.ini" becomes "usera".
        LoadTestingConfig(Profile, GetProfileFilename(FString(Choice[1]).LeftChop(4), 1));
        return 1;
      }
    return 0;
  }
  // ParseCommand moves Str past a word it matches. Rest keeps the position before "PROFILE", so
  // that a subcommand not handled here reaches ExecLoadSave with that word still in front.
  const TCHAR* Rest = Str;
  if (ParseCommand(&Str, "PROFILE")) {
    if (ParseCommand(&Str, "COUNT"))
      return Reply(NumProfiles);
    if (ParseCommand(&Str, "NEW")) {
      DWORD Slot = 0;
      // All three values must be given. A missing one returns 0 without a reply, whereas a refused
      // profile replies 0 and returns 1.
      if (!Parse(Str, "DEVICE=", Device) || !Parse(Str, "NAME=", Name) || !Parse(Str, "SLOT=", Slot))
        return 0;
      return Reply(NewProfile(Name, Slot));
    }
  }
  return ExecLoadSave(Rest, Ar);
}
