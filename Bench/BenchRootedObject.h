// Objects made in the transient package and rooted, so a benchmark's scene
// outlives every collection the cases may run, and a rooted level with its
// level info. For the benchmark sources only.
#pragma once

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"

inline UObject* MakeRootedObject(UClass* Class) {
  UObject* Object = UObject::StaticConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr,
                                                   GError, nullptr);
  Object->AddToRoot();
  return Object;
}

// A rooted level whose actor 0 is its rooted level info; returns the info.
inline ALevelInfo* MakeRootedLevel(ULevel*& Level) {
  Level = (ULevel*)MakeRootedObject(ULevel::StaticClass());
  ALevelInfo* Info = (ALevelInfo*)MakeRootedObject(ALevelInfo::StaticClass());
  Info->XLevel = Level;
  Level->Actors.AddItem(Info);
  return Info;
}
