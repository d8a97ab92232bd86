// An object made in the transient package and rooted, so a benchmark's scene
// outlives every collection the cases may run. For the benchmark sources only.
#pragma once

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"

inline UObject* MakeRootedObject(UClass* Class) {
  UObject* Object = UObject::StaticConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr,
                                                   GError, nullptr);
  Object->AddToRoot();
  return Object;
}
