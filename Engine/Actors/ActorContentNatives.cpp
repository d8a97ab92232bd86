// The actor natives that enumerate what is installed: registry entries and
// skins from the localisation files' registry, map files along the package
// paths, the download cache listed in "cache.ini", and the map of the URL the
// level came from. Every file is reached through the file-manager chain.
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Object/DriverRegistry.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/System.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Game/URL.h"

struct AActor_execGetMapName_Parms {
  FString NameEnding;
  FString MapName;
  INT Dir;
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetMapName, 539, 0)
  SCRIPT_PARM(NameEnding, 0)
  SCRIPT_PARM(MapName, 0)
  SCRIPT_PARM(Dir, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetMapName, 539)
struct AActor_execGetNextSkin_Parms {
  FString Prefix;
  FString CurrentSkin;
  INT Dir;
  FString SkinName;
  FString SkinDesc;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetNextSkin, 545, 0)
  SCRIPT_PARM(Prefix, 0)
  SCRIPT_PARM(CurrentSkin, 0)
  SCRIPT_PARM(Dir, 0)
  SCRIPT_OUT_PARM(SkinName, 0)
  SCRIPT_OUT_PARM(SkinDesc, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetNextSkin, 545)
struct AActor_execGetURLMap_Parms {
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetURLMap, 547, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetURLMap, 547)
struct AActor_execGetNextInt_Parms {
  FString ClassName;
  INT Num;
  FString ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetNextInt, -1, 0)
  SCRIPT_PARM(ClassName, 0)
  SCRIPT_PARM(Num, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetNextInt, -1)
struct AActor_execGetNextIntDesc_Parms {
  FString ClassName;
  INT Num;
  FString Entry;
  FString Description;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetNextIntDesc, -1, 0)
  SCRIPT_PARM(ClassName, 0)
  SCRIPT_PARM(Num, 0)
  SCRIPT_OUT_PARM(Entry, 0)
  SCRIPT_OUT_PARM(Description, 0)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetNextIntDesc, -1)
struct AActor_execGetCacheEntry_Parms {
  INT Num;
  FString GUID;
  FString Filename;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, GetCacheEntry, -1, 0)
  SCRIPT_PARM(Num, 0)
  SCRIPT_OUT_PARM(GUID, 0)
  SCRIPT_OUT_PARM(Filename, 0)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, GetCacheEntry, -1)
struct AActor_execMoveCacheEntry_Parms {
  FString GUID;
  FString NewFilename;
  DWORD ReturnValue;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(AActor, MoveCacheEntry, -1, 0)
  SCRIPT_PARM(GUID, 0)
  SCRIPT_PARM(NewFilename, CPF_OptionalParm)
  SCRIPT_BOOL_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(AActor, MoveCacheEntry, -1)

namespace {

// The registry entries of class "Class" whose meta class is the class of that
// name; none when no such class is loaded.
TArray<FRegistryObjectInfo> ContentRegistryOfMetaClass(const FString& MetaClassName) {
  TArray<FRegistryObjectInfo> List;
  if (UClass* MetaClass = FindObject<UClass>(ANY_PACKAGE, *MetaClassName))
    UObject::GetRegistryObjects(List, UClass::StaticClass(), MetaClass, 0);
  return List;
}

// The download cache list: "<CachePath>/cache.ini".
FString ContentCacheIni() { return FString::Printf("%s/cache.ini", GSys ? *GSys->CachePath : ""); }

// What follows the last Separator of Name, or all of it.
FString ContentAfterLast(const FString& Name, TCHAR Separator) {
  const INT At = Name.InStr(*FString::Printf("%c", Separator), 1);
  return At >= 0 ? Name.Mid(At + 1) : Name;
}

}  // namespace

// The next map file after MapName in Dir's direction, among the files along
// the package paths whose names start with NameEnding.
void AActor::execGetMapName(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(NameEnding);
  P_GET_STR(MapName);
  P_GET_INT(Dir);
  P_FINISH;
  *(FString*)Result = FString();
  // The name start becomes part of a search path: it may not leave the folder.
  if (!appIsPlainFileName(*NameEnding) || !GSys)
    return;
  const FString Pattern = FString::Printf("*.%s", *FURL::DefaultMapExt);
  TArray<FString> Maps;
  for (INT Pass = 0; Pass < ((GCdPath && *GCdPath) ? 2 : 1); Pass++) {
    for (INT i = 0; i < GSys->Paths.Num(); i++) {
      const FString& Path = GSys->Paths(i);
      const INT At = Path.InStr(*Pattern);
      if (At < 0)
        continue;
      FString Search = Path.Left(At) + NameEnding + Pattern;
      if (Pass == 1)
        Search = FString(GCdPath) + "System/" + Search;
      TArray<FString> Found;
      GFileManager->FindFiles(*Search, Found, 1, 0);
      for (INT j = 0; j < Found.Num(); j++) {
        INT k = 0;
        while (k < Maps.Num() && appStricmp(*Maps(k), *Found(j)) != 0) k++;
        if (k == Maps.Num())
          Maps.AddItem(Found(j));
      }
    }
  }
  for (INT i = 0; i < Maps.Num(); i++) Maps(i) = ContentAfterLast(Maps(i), '\\');
  if (Maps.Num() == 0)
    return;
  for (INT i = 0; i < Maps.Num(); i++) {
    if (appStrcmp(*Maps(i), *MapName) != 0)
      continue;
    INT Next = i + Dir;
    if (Next < 0)
      Next = Maps.Num() - 1;
    else if (Next >= Maps.Num())
      Next = 0;
    *(FString*)Result = Maps(Next);
    return;
  }
  *(FString*)Result = Maps(0);
}

// The skin after (Dir other than 0 and -1), before (-1) or at (0) the current
// one among the registry's textures whose names start with Prefix; the first
// follows the last; an unknown current skin answers the last.
void AActor::execGetNextSkin(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Prefix);
  P_GET_STR(CurrentSkin);
  P_GET_INT(Dir);
  P_GET_STR_REF(SkinName);
  P_GET_STR_REF(SkinDesc);
  P_FINISH;
  UObject::CacheDrivers(0);
  const FRegistryObjectInfo* First = nullptr;
  const FRegistryObjectInfo* Previous = nullptr;
  const FRegistryObjectInfo* Answer = nullptr;
  UBOOL bWantNext = 0;
  UBOOL bDone = 0;
  for (INT i = 0; i < GObjDrivers.Num() && !bDone; i++) {
    const FRegistryObjectInfo& Info = GObjDrivers(i);
    if (Info.Class != "Texture" || appStrnicmp(*Info.Object, *Prefix, Prefix.Len()) != 0)
      continue;
    if (!First)
      First = &Info;
    if (bWantNext) {
      Answer = &Info;
      bDone = 1;
    } else if (appStricmp(*Info.Object, *CurrentSkin) == 0) {
      if (Dir == -1) {
        Answer = Previous;
        bDone = 1;
      } else if (Dir == 0) {
        Answer = &Info;
        bDone = 1;
      } else {
        bWantNext = 1;
      }
    } else {
      Previous = &Info;
    }
  }
  if (!bDone)
    Answer = bWantNext ? First : Previous;
  *SkinName = Answer ? Answer->Object : FString();
  *SkinDesc = Answer ? Answer->Description : FString();
}

void AActor::execGetURLMap(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  UGameEngine* GameEngine = XLevel ? Cast<UGameEngine>((UObject*)XLevel->Engine) : nullptr;
  *(FString*)Result = GameEngine ? GameEngine->LastTravelURL.Map : FString();
}

void AActor::execGetNextInt(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(ClassName);
  P_GET_INT(Num);
  P_FINISH;
  const TArray<FRegistryObjectInfo> List = ContentRegistryOfMetaClass(ClassName);
  *(FString*)Result = Num >= 0 && Num < List.Num() ? List(Num).Object : FString();
}

void AActor::execGetNextIntDesc(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(ClassName);
  P_GET_INT(Num);
  P_GET_STR_REF(Entry);
  P_GET_STR_REF(Description);
  P_FINISH;
  const TArray<FRegistryObjectInfo> List = ContentRegistryOfMetaClass(ClassName);
  const UBOOL bFound = Num >= 0 && Num < List.Num();
  *Entry = bFound ? List(Num).Object : FString();
  *Description = bFound ? List(Num).Description : FString();
}

// The Num-th entry of the cache list that still names a file.
void AActor::execGetCacheEntry(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Num);
  P_GET_STR_REF(GUID);
  P_GET_STR_REF(Filename);
  P_FINISH;
  *GUID = FString();
  *Filename = FString();
  *(DWORD*)Result = 0;
  FConfigCacheIni Cache;
  const FString Ini = ContentCacheIni();
  FConfigSection* Section = Cache.GetSectionPrivate("Cache", 0, 1, *Ini);
  if (!Section)
    return;
  INT Count = 0;
  for (FConfigSection::TIterator It(*Section); It; ++It) {
    if (It.Value().Len() == 0)
      continue;
    if (Count++ == Num) {
      *GUID = It.Key();
      *Filename = It.Value();
      *(DWORD*)Result = SCRIPT_TRUE;
      return;
    }
  }
}

// Moves a cached file out under its proper (or a new) name, into the folder
// of the package path with its extension, and empties its entry.
void AActor::execMoveCacheEntry(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(GUID);
  P_GET_STR_OPTX(NewFilename, "");
  P_FINISH;
  *(DWORD*)Result = 0;
  // The key is part of the cached file's name: it may not leave the cache.
  if (!GSys || GUID.Len() == 0 || !appIsPlainFileName(*GUID))
    return;
  FConfigCacheIni Cache;
  const FString Ini = ContentCacheIni();
  FString Stored;
  if (!Cache.GetString("Cache", *GUID, Stored, *Ini))
    return;
  FString Name = NewFilename.Len() ? NewFilename : Stored;
  for (const TCHAR* Separator : {"/", "\\", ":"})
    for (INT At = Name.InStr(Separator); At >= 0; At = Name.InStr(Separator)) Name = Name.Mid(At + 1);
  const INT Dot = Name.InStr(".", 1);
  if (Dot < 0)
    return;
  const FString Extension = Name.Mid(Dot);
  for (INT i = 0; i < GSys->Paths.Num(); i++) {
    const FString& Path = GSys->Paths(i);
    if (Path.Len() < Extension.Len() || appStricmp(*Path + Path.Len() - Extension.Len(), *Extension) != 0)
      continue;
    INT Cut = -1;
    for (INT k = 0; k < Path.Len(); k++)
      if ((*Path)[k] == '/' || (*Path)[k] == '\\' || (*Path)[k] == ':')
        Cut = k;
    const FString Dest = Path.Left(Cut + 1) + Name;
    const FString Source = FString::Printf("%s/%s%s", *GSys->CachePath, *GUID, *GSys->CacheExt);
    if (!GFileManager->Move(*Dest, *Source, 1, 0, 0))
      return;
    Cache.SetString("Cache", *GUID, "", *Ini);
    *(DWORD*)Result = SCRIPT_TRUE;
    return;
  }
}

IMPLEMENT_FUNCTION(AActor, 539, execGetMapName)
IMPLEMENT_FUNCTION(AActor, 545, execGetNextSkin)
IMPLEMENT_FUNCTION(AActor, 547, execGetURLMap)
IMPLEMENT_FUNCTION(AActor, -1, execGetNextInt)
IMPLEMENT_FUNCTION(AActor, -1, execGetNextIntDesc)
IMPLEMENT_FUNCTION(AActor, -1, execGetCacheEntry)
IMPLEMENT_FUNCTION(AActor, -1, execMoveCacheEntry)
