/*
 * Manages player profiles and their save packages on disc and answers the LOADSAVE commands. The
 * first command makes GetManifest scan the profile folders, filling Profiles and the manifest in
 * the same order. Each profile has an ini in its own folder and a working copy in the system
 * directory; settings are loaded from and saved to the working copy, then copied back. Save
 * objects live in one in-memory package, "SAVE", so one save must be unloaded before another is
 * loaded. Script events are raised along the way and may change the lists.
 */
#include "Engine/Client/LoadSaveManager.h"

#include <set>
#include <string>

#include "Core/CoreInit.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/System.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/URL.h"
#include "Engine/Render/RenderDevice.h"

namespace {

// Flash files already named in a warning this run.
std::set<std::string>& ToldDamagedFiles() {
  // Keyed by file path and shared by the ini and save checks: insert reports true only the first
  // time a path is added, which limits each file to one warning.
  static std::set<std::string> Told;
  return Told;
}

}  // namespace

IMPLEMENT_CLASS(UManifest)
IMPLEMENT_CLASS(UProfileBase)
IMPLEMENT_CLASS(ULoadSaveManager)

struct UManifest_eventFillSavedGameInfo_Parms {
  INT Index;
};

BEGIN_SCRIPT_STRUCT(FQevSkirmishMapStats, "QevSkirmishMapStats")
  SCRIPT_PROPERTY(MapName, 0)
  SCRIPT_PROPERTY(Stats, 0)
END_SCRIPT_STRUCT(FQevSkirmishMapStats)
SCRIPT_STRUCT_HOME(FQevSkirmishMapStats, UManifest)

BEGIN_SCRIPT_STRUCT(FManifestEntry, "ManifestEntry")
  SCRIPT_PROPERTY(SaveObject, 0)
  SCRIPT_PROPERTY(SaveName, 0)
  SCRIPT_PROPERTY(ScriptText, 0)
  SCRIPT_PROPERTY(ScriptBytes, 0)
  SCRIPT_PROPERTY(ScriptInt, 0)
  SCRIPT_PROPERTY(FileSize, 0)
  SCRIPT_PROPERTY(DateText, 0)
  SCRIPT_PROPERTY(TimeText, 0)
  SCRIPT_PROPERTY(LoadFailed, 0)
  SCRIPT_PROPERTY(ScriptInts, 0)
  SCRIPT_PROPERTY(MapStats, 0)
END_SCRIPT_STRUCT(FManifestEntry)
SCRIPT_STRUCT_HOME(FManifestEntry, UManifest)

BEGIN_SCRIPT_LAYOUT(UProfileBase)
END_SCRIPT_LAYOUT(UProfileBase)

BEGIN_SCRIPT_LAYOUT(UManifest)
  SCRIPT_PROPERTY(ManifestEntries, 0)
END_SCRIPT_LAYOUT(UManifest)

BEGIN_SCRIPT_EVENT(UManifest, FillSavedGameInfo, 0)
  SCRIPT_PARM(Index, 0)
END_SCRIPT_EVENT(UManifest, FillSavedGameInfo)

UBOOL ULoadSaveManager::bManifestBuilt = 0;

namespace {

// Objects of a save package and the manifest.
constexpr DWORD SaveObjectFlags = 0x80004;
// Load flags of a save package.
constexpr DWORD SaveLoadFlags = 0x2002;
// Top-level flags a save package is written with.
constexpr DWORD SaveTopLevelFlags = 0x80000;
// The longest player name.
constexpr INT MaxProfileName = 15;

// Both the in-memory package and the file on disc bear this name, whatever the profile, so a
// package found in memory does not tell whose save it is.
const TCHAR* const SavePackageName = "SAVE";

// A script property of the player controller, found by name; null when the
// game's script has none of that kind.
template <class T>
T* ControllerProperty(APlayerController* PC, const TCHAR* Name) {
  // Callers must expect null, both for a missing controller and for a script class without the
  // property.
  return PC ? FindField<T>(PC->GetClass(), Name) : nullptr;
}

// Reads the byte straight from the object at the property's offset. A missing property reads as 0,
// so a controller without "Brightness" sends "ORBBRIGHTNESS 0".
BYTE ControllerByte(APlayerController* PC, const TCHAR* Name) {
  UByteProperty* P = ControllerProperty<UByteProperty>(PC, Name);
  return P ? *((BYTE*)PC + P->Offset) : 0;
}

// Script packs several bools into one word; the mask clears this one and leaves its neighbours
// alone.
void ClearProfileReset(APlayerController* PC) {
  if (UBoolProperty* P = ControllerProperty<UBoolProperty>(PC, "bProfileReset"))
    *(DWORD*)((BYTE*)PC + P->Offset) &= ~P->BitMask;
}

void RaiseUpdatePlayer(APlayerController* PC, const FString& Name) {
  struct {
    FString Name;
  } Parms{Name};
  RaiseScriptEvent(PC, ENGINE_UpdatePlayer, &Parms);
}

}  // namespace

void UManifest::Destroy() {
  ManifestEntries.Empty();
  SuperClass::Destroy();
}

// Add only makes room, so the entry is constructed in place before its strings can be assigned.
// Growing may move the array: references to entries taken earlier must not be used afterwards.
INT UManifest::AddEntry() {
  const INT Index = ManifestEntries.Add();
  new (&ManifestEntries(Index)) FManifestEntry();
  return Index;
}

void UManifest::eventFillSavedGameInfo(INT Index) {
  UManifest_eventFillSavedGameInfo_Parms Parms{Index};
  RaiseScriptEvent(this, ENGINE_FillSavedGameInfo, &Parms);
}

// Empties the entries before deleting the manifest, and clears the global pointer only if it names
// this manager, so that destroying a second manager leaves the global one in place.
void ULoadSaveManager::Destroy() {
  if (Manifest) {
    Manifest->ManifestEntries.Empty();
    delete Manifest;
  }
  Manifest = nullptr;
  ProfileClass = nullptr;
  SuperClass::Destroy();
  Profiles.Empty();
  if (GLoadSaveMgr == this)
    GLoadSaveMgr = nullptr;
}

void ULoadSaveManager::Serialize(FArchive& Ar) {
  SuperClass::Serialize(Ar);
  // The manifest is shown only to archives that neither load nor save, such as those that gather
  // references; it is never written with the manager but built anew from the folders.
  if (!Ar.IsLoading() && !Ar.IsSaving())
    Ar << *reinterpret_cast<UObject**>(&Manifest);
}

void ULoadSaveManager::QuickInit() { SetupDefaultProfile(0); }

void ULoadSaveManager::Init(UClient* InClient) {
  Client = InClient;
  Manifest = ConstructObject<UManifest>(UManifest::StaticClass(), GetTransientPackage(), NAME_None, SaveObjectFlags);
  // LoadPackage picks the save object by this class and answers null without it.
  ProfileClass = StaticLoadClass(UObject::StaticClass(), nullptr, "Engine.ProfileBase", nullptr, LOAD_None, nullptr);
}

// Paths ---------------------------------------------------------------------

FString ULoadSaveManager::GetProfilesRoot() { return FString("..") + "/" + "Profiles" + "/"; }
FString ULoadSaveManager::GetSystemDirectory() { return FString("..") + "/" + "System" + "/"; }
FString ULoadSaveManager::GetSavedGamesRoot() { return GetProfilesRoot(); }
FString ULoadSaveManager::GetProfileDirectory(const FString& Name) { return GetProfilesRoot() + Name + "/"; }
// Has the same result as GetProfileDirectory, since both roots are the profiles folder: "Ada"
// gives "../Profiles/Ada/".
FString ULoadSaveManager::GetDirectory(const FString& Name, INT) { return GetSavedGamesRoot() + Name + "/"; }
// The save file has no extension: "Ada" gives "../Profiles/Ada/SAVE".
FString ULoadSaveManager::GetFilename(const FString& Name) { return GetSavedGamesRoot() + Name + "/" + "SAVE"; }

// For "Ada" the working copy is "../System/Ada.ini" and the profile's own is
// "../Profiles/Ada/User.ini". With bSystem, "User" and "DefUser" name the current player's ini and
// the template for new profiles.
FString ULoadSaveManager::GetProfileFilename(const FString& Name, UBOOL bSystem) {
  if (bSystem)
    return GetSystemDirectory() + Name + "." + "ini";
  return GetProfileDirectory(Name) + "User" + "." + "ini";
}

// The name becomes a folder, a file name and a "Name=" URL option, so path separators, wildcards
// and the characters that divide a URL are refused, along with control characters. A name has 1 to
// 15 characters.
UBOOL ULoadSaveManager::IsValidProfileName(const FString& Name) {
  const INT Len = Name.Len();
  if (Len < 1 || Len > MaxProfileName || Name == FString(".") || Name == FString(".."))
    return 0;
  for (INT i = 0; i < Len; i++) {
    // The cast makes bytes from 128 up compare as large values; as negative ones they would fall
    // under 32 and accented names would be refused.
    const BYTE C = (BYTE)Name[i];
    if (C < 32 || C == 127 || C == '/' || C == '\\' || C == ':' || C == '?' || C == '#' || C == '=' || C == '"')
      return 0;
  }
  // Two dots are refused anywhere, so "a..b" fails as ".." does.
  return Name.InStr("..") < 0;
}

// Profiles ------------------------------------------------------------------

void ULoadSaveManager::WarnOfDamagedProfileIni(const FString& Filename) {
  FFileBytes Bytes;
  if (!appLoadFileToArray(Bytes, *Filename))
    return;
  // Zero bytes at the end are treated as padding and left out of the check; zeros before the last
  // text byte still reach it.
  INT Count = Bytes.Num();
  while (Count > 0 && Bytes(Count - 1) == 0)
    Count--;
  const FString Fault = appTextBytesFault(Bytes.GetData(), Count);
  if (Fault.Len() && ToldDamagedFiles().insert(*Filename).second)
    GWarn->Logf(NAME_Warning, "Profile ini %s is damaged: %s; the settings it holds are read as far as they can be",
                *Filename, *Fault);
}

// Appends a profile, works out its paths from the name and returns its index. NewProfile passes
// bCopy as 0 because the profile's ini does not exist yet.
INT ULoadSaveManager::AddProfileInfo(const FString& Name, INT bCopy) {
  const INT Index = Profiles.Add();
  new (&Profiles(Index)) ProfileInfo();
  ProfileInfo& P = Profiles(Index);
  P.Name = Name;
  P.ProfileIni = GetProfileFilename(Name, 0);
  P.Folder = GetProfileDirectory(Name);
  P.WorkingIni = GetProfileFilename(Name, 1);
  P.SaveFile = P.Folder + "SAVE";
  if (bCopy)
    WarnOfDamagedProfileIni(P.ProfileIni);
  // When the copy fails the working ini is deleted, so that settings left from an earlier run are
  // not taken for this profile's.
  if (bCopy && !CopyProfile(P.WorkingIni, P.ProfileIni))
    GFileManager->Delete(*Profiles(Index).WorkingIni);
  return Index;
}

// Tests the range of the index and nothing on disc, so a profile with a damaged ini still
// verifies.
UBOOL ULoadSaveManager::VerifyProfile(INT Index) { return Index >= 0 && Index < Profiles.Num(); }

UBOOL ULoadSaveManager::NameFree(const FString& Name) {
  for (INT i = 0; i < Profiles.Num(); i++)
    if (appStricmp(*Profiles(i).Name, *Name) == 0)
      return 0;
  return 1;
}

// Appends N and shortens the name, not the number, to stay within 15 characters: "ABCDEFGHIJKLMNO"
// with 2 becomes "ABCDEFGHIJKLMN2", and with 12 it becomes "ABCDEFGHIJKLM12".
FString ULoadSaveManager::CapStringLen(const FString& Name, INT N) {
  const FString Digits = FString::Printf("%d", N);
  const FString Joined = Name + Digits;
  if (Joined.Len() <= MaxProfileName)
    return Joined;
  return Name.Left(MaxProfileName - Digits.Len()) + Digits;
}

// Returns a free name as it is, otherwise tries the suffixes from 2, one for each profile: with
// "Ada" taken it offers "Ada2", then "Ada3". If none of them is free the taken name comes back.
FString ULoadSaveManager::CheckName(const FString& Name) {
  if (NameFree(Name))
    return Name;
  for (INT i = 0; i < Profiles.Num(); i++) {
    const FString Candidate = CapStringLen(Name, i + 2);
    if (NameFree(Candidate))
      return Candidate;
  }
  return Name;
}

// Ignores case, as NameFree does, so "ada" finds "Ada". An empty name is never found, and callers
// test for a negative result.
INT ULoadSaveManager::FindProfileIndex(const FString& Name) {
  if (!Name.Len())
    return -1;
  for (INT i = 0; i < Profiles.Num(); i++)
    if (appStricmp(*Profiles(i).Name, *Name) == 0)
      return i;
  return -1;
}

// Returns a copy of the script string. A viewport without a controller, or a controller without
// the property, gives an empty name, which the callers treat as no profile.
FString ULoadSaveManager::ControllerProfileName(UViewport* Viewport) {
  APlayerController* PC = Viewport ? Viewport->PlayerActor : nullptr;
  UStrProperty* P = ControllerProperty<UStrProperty>(PC, "ProfileName");
  return P ? *(FString*)((BYTE*)PC + P->Offset) : FString();
}

// A profile is in use while the controller of some viewport carries its name.
UBOOL ULoadSaveManager::ProfileInUse(INT Index) {
  if (!VerifyProfile(Index) || !Client)
    return 0;
  for (INT i = 0; i < Client->Viewports.Num(); i++) {
    const FString Used = ControllerProfileName(Client->Viewports(i));
    if (Used.Len() && appStricmp(*Used, *Profiles(Index).Name) == 0)
      return 1;
  }
  return 0;
}

FString ULoadSaveManager::FormatProfileList(const TArray<FString>& Names) {
  FString Out;
  for (INT i = 0; i < Names.Num(); i++) {
    if (i)
      Out += ",";
    Out += Names(i);
  }
  return Out;
}

// With bUnique the profiles in use are left out: of Ada, Bob and Cy with Bob playing, the list is
// "Ada,Cy".
FString ULoadSaveManager::FindProfiles(INT bUnique) {
  TArray<FString> Names;
  for (INT i = 0; i < Profiles.Num(); i++)
    if (Profiles(i).Name.Len() && !(bUnique && ProfileInUse(i)))
      new (Names) FString(Profiles(i).Name);
  return FormatProfileList(Names);
}

FString ULoadSaveManager::GetCurrentPlayerName() {
  FString Name;
  // Reads the shared "User" ini, which LoadProfile and UpdateProfile overwrite with a profile's
  // working copy, so the name is that of the last profile stored there.
  GConfig->GetString("DefaultPlayer", "Name", Name, *GetProfileFilename("User", 1));
  return Name;
}

// Loads the stored player options first, so that the URL carries them beside the new name; only
// the Name option is saved back.
void ULoadSaveManager::UpdateURL(FURL& URL, const FString& File, const FString& Name) {
  URL.LoadURLConfig("DefaultPlayer", *File);
  URL.AddOption(*FString::Printf("Name=%s", *Name));
  URL.SaveURLConfig("DefaultPlayer", "Name", *File);
}

// The destination comes first, as in the file manager's Copy, and an existing file there is
// replaced.
UBOOL ULoadSaveManager::CopyProfile(const FString& Dest, const FString& Src) {
  return GFileManager->Copy(*Dest, *Src, 1) == COPYRES_Ok;
}

UBOOL ULoadSaveManager::NewProfile(const FString& Name) {
  if (!IsValidProfileName(Name))
    return 0;
  // The entry is added first because its paths are needed for the files; each failure below takes
  // it out again, so the list holds no half-made profile.
  const INT Index = AddProfileInfo(Name, 0);
  ProfileInfo& P = Profiles(Index);
  if (!GFileManager->MakeDirectory(*P.Folder, 1) ||
      !CopyProfile(P.WorkingIni, GetProfileFilename("DefUser", 1))) {
    Profiles.Remove(Index);
    return 0;
  }
  // The configuration may still hold an older file of this name in memory; unloading it makes the
  // template just copied the one that is read.
  GConfig->UnloadFile(*P.WorkingIni);
  FURL URL(nullptr);
  UpdateURL(URL, P.WorkingIni, Name);
  // Writes the new name to disc before the file copy below, which would otherwise store the
  // template without it.
  GConfig->Flush(0, *P.WorkingIni);
  if (!CopyProfile(Profiles(Index).ProfileIni, Profiles(Index).WorkingIni)) {
    Profiles.Remove(Index);
    return 0;
  }
  return 1;
}

UBOOL ULoadSaveManager::LoadProfile(INT Index, INT GamepadIndex) {
  if (!VerifyProfile(Index) || !Profiles(Index).Name.Len())
    return 0;
  // Pending settings go to disc first, so that the copy below takes the current contents of the
  // working ini.
  GConfig->Flush(1);
  // A gamepad index of -1 means the whole game takes the profile, so it also becomes the shared
  // "User" ini; a single gamepad's player leaves that file alone.
  if (GamepadIndex == -1 && !CopyProfile(GetProfileFilename("User", 1), Profiles(Index).WorkingIni))
    return 0;
  return LoadProfileConfig(Index, GamepadIndex);
}

void ULoadSaveManager::ReloadPlayerConfig(UViewport* Viewport, const FString& File) {
  APlayerController* PC = Viewport->PlayerActor;
  if (PC) {
    PC->LoadConfig(0, nullptr, *File);
    if (PC->PlayerInput)
      ((UObject*)PC->PlayerInput)->LoadConfig(0, nullptr, *File);
  }
  if (Viewport->Input)
    ((UObject*)Viewport->Input)->LoadConfig(0, nullptr, *File);
}

// Brightness goes to the viewport's own render device, while the volume is one for the whole
// engine and so is taken from a chosen viewport's player. The commands' replies are discarded.
void ULoadSaveManager::ApplyPlayerSettings(UViewport* Viewport, UViewport* VolumeViewport) {
  FStringOutputDevice Discard;
  if (Viewport->RenderDevice)
    Viewport->RenderDevice->Exec(
        *FString::Printf("ORBBRIGHTNESS %d", ControllerByte(Viewport->PlayerActor, "Brightness")), Discard);
  if (Client && Client->Engine)
    Client->Engine->Exec(
        *FString::Printf("SetMasterVolume %d", ControllerByte(VolumeViewport->PlayerActor, "MasterVolume")),
        Discard);
}

UBOOL ULoadSaveManager::LoadProfileConfig(INT Index, INT GamepadIndex) {
  if (!VerifyProfile(Index))
    return 1;
  const ProfileInfo& P = Profiles(Index);
  if (GamepadIndex == -1) {
    // Dropping the cached file makes the loads below read the ini from disc.
    GConfig->UnloadFile(*P.WorkingIni);
    FURL::StaticInitUser(*P.WorkingIni);
    if (Client && Client->Engine && Client->Engine->IsA(UGameEngine::StaticClass()))
      UpdateURL(((UGameEngine*)Client->Engine)->LastTravelURL, P.WorkingIni, P.Name);
    // Every object of a configurable class is reloaded, not only the player's, because this branch
    // switches the whole game to the profile.
    for (FObjectIterator It; It; ++It)
      if (It->GetClass()->ClassFlags & CLASS_Config)
        It->LoadConfig(0, nullptr, *P.WorkingIni);
    UViewport* First = Client && Client->Viewports.Num() ? Client->Viewports(0) : nullptr;
    if (First && First->PlayerActor) {
      // The events come after the reload, so that script sees the profile's values; the key
      // bindings are set up once the reset flag is cleared.
      RaiseUpdatePlayer(First->PlayerActor, P.Name);
      ClearProfileReset(First->PlayerActor);
      First->PlayerActor->eventInitKeyBindings();
      ApplyPlayerSettings(First, First);
    }
    return 1;
  }
  if (!Client)
    return 1;
  for (INT i = 0; i < Client->Viewports.Num(); i++) {
    UViewport* V = Client->Viewports(i);
    if (!V || V->GamepadIndex != GamepadIndex)
      continue;
    if (V->PlayerActor && V->Input) {
      GConfig->UnloadFile(*P.WorkingIni);
      ReloadPlayerConfig(V, P.WorkingIni);
      // The events run script, which can close this viewport (CLEARSPLIT
      // deletes the last one): only its player, an actor, is used after them,
      // and the first viewport, which stays.
      APlayerController* PC = V->PlayerActor;
      // Copied because P refers into Profiles, which the script run by the event could change.
      const FString Name = P.Name;
      RaiseUpdatePlayer(PC, Name);
      ClearProfileReset(PC);
      PC->eventInitKeyBindings();
      // Brightness and master volume follow the first viewport's player alone; a second player's
      // profile does not alter them.
      if (i == 0 && Client->Viewports.Num() > 0)
        ApplyPlayerSettings(Client->Viewports(0), Client->Viewports(0));
    }
    // At most one viewport is served, the first with this gamepad, even if it has no player or
    // input yet.
    break;
  }
  return 1;
}

// Stores a player's live settings in the profile. The source is the first viewport that has the
// wanted gamepad (any for -1) and whose controller carries the profile's name; with none the
// result is 0 and nothing is written.
UBOOL ULoadSaveManager::UpdateProfile(INT Index, INT GamepadIndex) {
  if (!VerifyProfile(Index) || !Client)
    return 0;
  // A copy, since the key binding events below run script that could change Profiles.
  const ProfileInfo P = Profiles(Index);
  INT Found = -1;
  for (INT i = 0; i < Client->Viewports.Num() && Found < 0; i++) {
    UViewport* V = Client->Viewports(i);
    if (V && (GamepadIndex == -1 || V->GamepadIndex == GamepadIndex) && V->PlayerActor &&
        ControllerProfileName(V) == P.Name)
      Found = i;
  }
  if (Found < 0)
    return 0;
  UViewport* V = Client->Viewports(Found);
  V->PlayerActor->SaveConfig(CPF_Config, *P.WorkingIni);
  if (V->Input)
    ((UObject*)V->Input)->SaveConfig(CPF_Config, *P.WorkingIni);
  if (V->PlayerActor->PlayerInput)
    ((UObject*)V->PlayerActor->PlayerInput)->SaveConfig(CPF_Config, *P.WorkingIni);
  // The settings saved above must be on disc before the file copies at the end, which read the
  // file and not the configuration in memory.
  GConfig->Flush(0, *P.WorkingIni);
  for (INT i = 0; i < Client->Viewports.Num(); i++) {
    UViewport* Other = Client->Viewports(i);
    // Other players on the same profile reload it, so that their older settings do not stay live
    // beside the new ones.
    if (i == Found || !Other || !Other->PlayerActor || ControllerProfileName(Other) != P.Name)
      continue;
    ReloadPlayerConfig(Other, P.WorkingIni);
    ClearProfileReset(Other->PlayerActor);
    Other->PlayerActor->eventInitKeyBindings();
  }
  if (!CopyProfile(P.ProfileIni, P.WorkingIni))
    return 0;
  // The shared "User" ini follows the first viewport, so a second player's update leaves it as it
  // was.
  if (Found == 0 && !CopyProfile(GetProfileFilename("User", 1), P.WorkingIni))
    return 0;
  return 1;
}

UBOOL ULoadSaveManager::DeleteProfile(INT Index, INT bCurrent, INT bDetach) {
  if (Index < 0)
    return 0;
  // An index past the end counts as already deleted and succeeds, while a negative one fails.
  if (Index >= Profiles.Num())
    return 1;
  // Copied because Remove destroys the entry. The profiles after it move down by one, so indexes
  // found earlier no longer hold.
  const ProfileInfo P = Profiles(Index);
  if (bDetach)
    GConfig->Detach(*P.WorkingIni);
  GFileManager->Delete(*P.WorkingIni);
  // The result is that of the profile's own ini; failing to delete the working copy does not
  // count.
  const UBOOL Result = GFileManager->Delete(*P.ProfileIni);
  Profiles.Remove(Index);
  return Result;
}

// Numbered save slots -------------------------------------------------------

UBOOL ULoadSaveManager::CopySaveGame(INT Profile, INT Slot, INT bSave) {
  // One index addresses both Profiles and the manifest, so the two lists must stay in step;
  // GetManifest fills both in folder order.
  if (Profile < 0 || Profile >= Profiles.Num() || !Manifest || Profile >= Manifest->ManifestEntries.Num())
    return 0;
  // For slot 2 of "Ada" this is "../Profiles/Ada/Save2.usa"; the shared side is "Save2.usa" under
  // the system's save path. bSave copies from shared to profile, otherwise the copy goes the other
  // way.
  const FString ProfileSide =
      FString::Printf("%sSave%i.usa", *GetDirectory(Manifest->ManifestEntries(Profile).SaveName, 0), Slot);
  const FString Shared = FString::Printf("%s/Save%i.usa", GSys ? *GSys->SavePath : "", Slot);
  const FString& Source = bSave ? Shared : ProfileSide;
  const FString& Dest = bSave ? ProfileSide : Shared;
  if (GFileManager->FileSize(*Source) >= 0)
    return GFileManager->Copy(*Dest, *Source, 1) == COPYRES_Ok;
  // No source: the destination goes too, so that both sides agree.
  GFileManager->Delete(*Dest);
  return 1;
}

UBOOL ULoadSaveManager::DeleteSaveGame(INT Profile, INT Slot) {
  // A profile that does not exist has no slot to delete, which counts as success, unlike in
  // CopySaveGame.
  if (Profile < 0 || Profile >= Profiles.Num() || !Manifest || Profile >= Manifest->ManifestEntries.Num())
    return 1;
  return GFileManager->Delete(
      *FString::Printf("%sSave%i.usa", *GetDirectory(Manifest->ManifestEntries(Profile).SaveName, 0), Slot));
}

// Save packages -------------------------------------------------------------

UPackage* ULoadSaveManager::FindSaveGamePackage() {
  return FindObject<UPackage>(nullptr, SavePackageName, 1);
}

UManifest* ULoadSaveManager::GetManifest() {
  if (bManifestBuilt || !Manifest)
    return Manifest;
  // Set before the scan: the events raised by UpdateSavedInfo run script, and a LOADSAVE command
  // from there would otherwise start the scan again.
  bManifestBuilt = 1;
  TArray<FString> Folders;
  GFileManager->FindFiles(*(GetProfilesRoot() + "*"), Folders, 0, 1);
  // The first loop finishes before the second begins, so script called for the first save already
  // sees every profile.
  for (INT i = 0; i < Folders.Num(); i++) AddProfileInfo(Folders(i), 1);
  for (INT i = 0; i < Folders.Num(); i++) UpdateSavedInfo(Manifest->AddEntry(), Folders(i));
  return Manifest;
}

// Loads the save just long enough for script to read a summary out of it into the entry. An empty
// Name keeps the one the entry has.
void ULoadSaveManager::UpdateSavedInfo(INT Index, const FString& Name) {
  if (!Manifest || Index < 0 || Index >= Manifest->ManifestEntries.Num())
    return;
  if (Name.Len())
    Manifest->ManifestEntries(Index).SaveName = Name;
  const FString SaveName = Manifest->ManifestEntries(Index).SaveName;
  UObject* Object = LoadPackage(SaveName);
  FManifestEntry& E = Manifest->ManifestEntries(Index);
  E.SaveObject = Object;
  E.FileSize = GFileManager->FileSize(*GetFilename(SaveName));
  E.DateText = "10/2/2002";
  E.TimeText = "10:44 AM";
  if (!Object)
    E.LoadFailed = 1;
  Manifest->eventFillSavedGameInfo(Index);
  // The package must go before the next folder's turn: LoadPackage prefers one in memory and would
  // give this save's object for the next name as well.
  UnloadPackage(Index);
}

UObject* ULoadSaveManager::LoadPackage(const FString& Name) {
  if (!ProfileClass)
    return nullptr;
  auto FirstProfileObject = [this](UObject* Package) -> UObject* {
    if (!Package)
      return nullptr;
    for (FObjectIterator It; It; ++It)
      if (It->GetOuter() == Package && It->IsA(ProfileClass))
        return *It;
    return nullptr;
  };
  // A package already in memory answers for any name, including one that CreateObject made and
  // that has no file yet.
  UObject* Package = FindSaveGamePackage();
  if (UObject* Found = FirstProfileObject(Package))
    return Found;
  // Saves are written at their fixed size: a file of another size was cut
  // or added to, and is refused whole rather than read in part.
  const FString Filename = GetFilename(Name);
  const INT Size = GFileManager->FileSize(*Filename);
  // A size of 0 from SaveFileSize switches the check off. A missing file has a negative size and
  // goes on to the loader without a damage warning.
  if (SaveFileSize() && Size >= 0 && DWORD(Size) != SaveFileSize()) {
    if (ToldDamagedFiles().insert(*Filename).second)
      GWarn->Logf(NAME_Warning, "Save file %s is damaged: %d bytes where a save has %u; it is not loaded", *Filename,
                  Size, SaveFileSize());
    return nullptr;
  }
  return FirstProfileObject(UObject::LoadPackage(nullptr, *Filename, SaveLoadFlags));
}

// Writes the package in memory to the save file of entry Index. With bSetName an index out of
// range adds an entry, so the result of FindManifestIndex can be passed even when the name was not
// found; without it such an index fails.
UBOOL ULoadSaveManager::SavePackage(INT Index, INT bSetName, const FString& Name) {
  UPackage* Package = FindSaveGamePackage();
  if (!Package || !Manifest)
    return 0;
  if (bSetName) {
    if (Index < 0 || Index >= Manifest->ManifestEntries.Num())
      Index = Manifest->AddEntry();
    Manifest->ManifestEntries(Index).SaveName = Name;
  } else if (Index < 0 || Index >= Manifest->ManifestEntries.Num()) {
    return 0;
  }
  const FString SaveName = Manifest->ManifestEntries(Index).SaveName;
  FString Folder = GetDirectory(SaveName, Index);
  // The folder is made without its closing slash: "../Profiles/Ada/" becomes "../Profiles/Ada".
  if (Folder.Len() && Folder[Folder.Len() - 1] == '/')
    Folder = Folder.LeftChop(1);
  if (!GFileManager->MakeDirectory(*Folder, 0))
    return 0;
  const FString Filename = GetFilename(SaveName);
  const FString Temp = TempFilenameOf(*Filename);
  const DWORD Size = SaveFileSize();
  // The steps run in order and stop at the first failure: write a temporary file, pad it to the
  // fixed size that LoadPackage demands, then move it over the old save. The old save is untouched
  // until the new one is complete.
  if (!::SavePackage(Package, nullptr, SaveTopLevelFlags, *Temp, GWarn) ||
      (Size && !GFileManager->Bloat(*Temp, Size)) || !GFileManager->Move(*Filename, *Temp, 1, 1, 0)) {
    GFileManager->Delete(*Temp, 0, 1);
    return 0;
  }
  return 1;
}

UObject* ULoadSaveManager::CreateObject(UClass* Class, const FString& Name) {
  // While a save package exists the object simply joins it; a manifest entry is added only
  // together with a new package.
  if (UPackage* Package = FindSaveGamePackage())
    return StaticConstructObject(Class, Package, NAME_None, SaveObjectFlags);
  UPackage* Package = CreatePackage(nullptr, SavePackageName);
  // Releases any loader still tied to this package name, so that the new package does not draw on
  // an old file.
  ResetLoaders(Package, 0, 1);
  UObject* Object = StaticConstructObject(Class, Package, NAME_None, SaveObjectFlags);
  if (Manifest) {
    const INT Index = Manifest->AddEntry();
    Manifest->ManifestEntries(Index).SaveObject = Object;
    Manifest->ManifestEntries(Index).SaveName = Name;
    Manifest->eventFillSavedGameInfo(Index);
  }
  return Object;
}

// Deletes the save package and everything in it. Whichever entry is named, the package is the
// single one in memory, so pointers to its objects held elsewhere are invalid afterwards.
UBOOL ULoadSaveManager::UnloadPackage(INT Index) {
  if (!Manifest || Index < 0 || Index >= Manifest->ManifestEntries.Num())
    return 0;
  // Cleared first, and even when no package is found, so that the entry never points to a deleted
  // object.
  Manifest->ManifestEntries(Index).SaveObject = nullptr;
  UPackage* Package = FindSaveGamePackage();
  if (!Package)
    return 0;
  // The objects are gathered before any is deleted, because deleting would change the object table
  // under the iterator.
  TArray<UObject*> Inside;
  for (FObjectIterator It; It; ++It)
    if (It->IsIn(Package))
      Inside.AddItem(*It);
  for (INT i = 0; i < Inside.Num(); i++) delete Inside(i);
  ResetLoaders(Package, 0, 1);
  delete Package;
  return 1;
}

UBOOL ULoadSaveManager::DeletePackage(INT Index, INT bKeepFile) {
  if (!Manifest || Index < 0 || Index >= Manifest->ManifestEntries.Num())
    return 0;
  // Unloading comes before the file is deleted, since a loader may still have it open.
  UnloadPackage(Index);
  if (!bKeepFile)
    GFileManager->Delete(*GetFilename(Manifest->ManifestEntries(Index).SaveName));
  // The name was needed for the file above, so the entry goes last. Later entries move down by
  // one, and indexes held by callers must be looked up again.
  Manifest->ManifestEntries.Remove(Index);
  return 1;
}

// No changes are tracked: every entry that exists counts as dirty.
UBOOL ULoadSaveManager::IsDirty(INT Index) {
  return Manifest && Index >= 0 && Index < Manifest->ManifestEntries.Num();
}

// A name that is not found gives the number of entries, not -1, so callers must compare the result
// with the count. Without a manifest the result is 0.
INT ULoadSaveManager::FindManifestIndex(const FString& Name) {
  if (!Manifest)
    return 0;
  for (INT i = 0; i < Manifest->ManifestEntries.Num(); i++)
    if (appStricmp(*Manifest->ManifestEntries(i).SaveName, *Name) == 0)
      return i;
  return Manifest->ManifestEntries.Num();
}

// Commands ------------------------------------------------------------------

UBOOL ULoadSaveManager::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  const TCHAR* Str = Cmd;
  if (!ParseCommand(&Str, "LOADSAVE"))
    return 0;
  // The folders are scanned on the first LOADSAVE command, so every handler below can rely on the
  // lists being filled.
  GetManifest();
  return ExecLoadSave(Str, Ar);
}

UBOOL ULoadSaveManager::ExecLoadSave(const TCHAR* Str, FOutputDevice& Ar) {
  FString Name, Device;
  // The outcome goes to Ar as a number, and the return value 1 only says the command was
  // understood. A return of 0 means an unknown command or a missing argument.
  auto Reply = [&Ar](INT Value) {
    Ar.Logf("%d", Value);
    return 1;
  };
  if (ParseCommand(&Str, "VERIFY_PROFILE")) {
    if (!Parse(Str, "NAME=", Name))
      return 0;
    const INT Index = FindProfileIndex(Name);
    return Reply(Index >= 0 && VerifyProfile(Index));
  }
  if (ParseCommand(&Str, "CHECK_NAME")) {
    if (!Parse(Str, "NAME=", Name))
      return 0;
    Ar.Logf("%s", *CheckName(Name));
    return 1;
  }
  if (!ParseCommand(&Str, "PROFILE"))
    return 0;
  if (ParseCommand(&Str, "LIST")) {
    INT Unique = 0;
    // DEVICE= must be present for the command to be accepted, but its value does not affect the
    // answer; the same holds for the commands below that ask for it.
    if (!Parse(Str, "DEVICE=", Device) || !Parse(Str, "UNIQUE=", Unique))
      return 0;
    Ar.Logf("%s", *FindProfiles(Unique));
    return 1;
  }
  if (ParseCommand(&Str, "COUNT"))
    return Reply(Profiles.Num());
  if (ParseCommand(&Str, "VALID_COUNT")) {
    INT Count = 0;
    for (INT i = 0; i < Profiles.Num(); i++) Count += VerifyProfile(i) ? 1 : 0;
    return Reply(Count);
  }
  if (ParseCommand(&Str, "INLIST")) {
    if (!Parse(Str, "NAME=", Name))
      return 0;
    return Reply(FindProfileIndex(Name) >= 0);
  }
  if (ParseCommand(&Str, "INUSE")) {
    if (!Parse(Str, "DEVICE=", Device) || !Parse(Str, "NAME=", Name))
      return 0;
    const INT Index = FindProfileIndex(Name);
    return Reply(Index >= 0 && ProfileInUse(Index));
  }
  if (ParseCommand(&Str, "NEW")) {
    if (!Parse(Str, "DEVICE=", Device) || !Parse(Str, "NAME=", Name))
      return 0;
    return Reply(NewProfile(Name));
  }
  if (ParseCommand(&Str, "LOAD")) {
    if (!Parse(Str, "DEVICE=", Device) || !Parse(Str, "NAME=", Name))
      return 0;
    // Stays -1, the whole game, when the command gives no GAMEPADINDEX.
    INT Gamepad = -1;
    Parse(Str, "GAMEPADINDEX=", Gamepad);
    const INT Index = FindProfileIndex(Name);
    if (Index < 0 || !LoadProfile(Index, Gamepad))
      return Reply(0);
    // Loading a profile also brings its slot 1 to the shared save path. If the profile has no such
    // file, the shared one is deleted and the reply is still 1, so the previous player's save does
    // not remain.
    return Reply(CopySaveGame(Index, 1, 0));
  }
  if (ParseCommand(&Str, "UPDATENAMED")) {
    if (!Parse(Str, "NAME=", Name))
      return 0;
    INT Gamepad = -1;
    Parse(Str, "GAMEPADINDEX=", Gamepad);
    const INT Index = FindProfileIndex(Name);
    return Reply(Index >= 0 && UpdateProfile(Index, Gamepad));
  }
  if (ParseCommand(&Str, "DELETE")) {
    INT Current = 0;
    if (!Parse(Str, "DEVICE=", Device) || !Parse(Str, "NAME=", Name) || !Parse(Str, "CURRENT=", Current))
      return 0;
    const INT Index = FindProfileIndex(Name);
    return Reply(Index >= 0 && DeleteProfile(Index, Current, 1));
  }
  if (ParseCommand(&Str, "GETCURRENTPLAYER")) {
    if (!Parse(Str, "DEVICE=", Device))
      return 0;
    Ar.Logf("%s", *GetCurrentPlayerName());
    return 1;
  }
  if (ParseCommand(&Str, "SETLASTUSED")) {
    if (!Parse(Str, "NAME=", Name))
      return 0;
    const INT Index = FindProfileIndex(Name);
    // An unknown name is passed over silently; the command still counts as handled.
    if (Index >= 0)
      TouchProfile(Index);
    return 1;
  }
  if (ParseCommand(&Str, "CHECKPOINT")) {
    INT Num = 0;
    FString Cmd;
    if (!Parse(Str, "NUM=", Num) || !Parse(Str, "NAME=", Name))
      return 0;
    const INT Index = FindProfileIndex(Name);
    // The name is checked before CMD=, so an unknown profile replies 0 even when the operation is
    // missing.
    if (Index < 0)
      return Reply(0);
    if (!Parse(Str, "CMD=", Cmd))
      return 0;
    // "NUM=2 NAME=Ada CMD=SAVE" copies the shared Save2.usa into Ada's folder, LOAD copies it
    // back, and DELETE removes the profile's copy only.
    if (appStricmp(*Cmd, "SAVE") == 0)
      return Reply(CopySaveGame(Index, Num, 1));
    if (appStricmp(*Cmd, "LOAD") == 0)
      return Reply(CopySaveGame(Index, Num, 0));
    if (appStricmp(*Cmd, "DELETE") == 0)
      return Reply(DeleteSaveGame(Index, Num));
    return Reply(0);
  }
  return 0;
}
