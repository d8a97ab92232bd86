// The registry of objects that packages advertise without being loaded
// (drivers, game types, skins…), read from the "Public" sections of the
// localisation files, plus the languages for which a Core localisation file
// exists. UObject::CacheDrivers builds it, UObject::GetRegistryObjects reads it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/Name.h"
#include "Core/Foundation/String.h"

// A line "Object=(Name=…,Class=…,MetaClass=…,Description=…,Autodetect=…)".
struct FRegistryObjectInfo {
  FString Object;
  FString Class;
  FString MetaClass;
  FString Description;
  FString Autodetect;
};

// A line "Preferences=(Caption=…,Parent=…,Class=…,Category=…,Immediate=…)".
struct FPreferencesInfo {
  FString Caption;
  FString ParentCaption;
  FString Class;
  FName Category = NAME_None;
  INT Immediate = 0;
};

extern TArray<FRegistryObjectInfo> GObjDrivers;
extern TArray<FPreferencesInfo> GObjPreferences;
// The language the two arrays were built for ("" until the first build).
extern FString GObjCachedLanguage;
