// Loading objects from package files: a stand-in until the package loader
// lands. Only objects already in memory are found; nothing is read.
#include "Object.h"

UObject* UObject::StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename,
                                   DWORD LoadFlags, UPackageMap* Sandbox) {
  return StaticFindObject(ObjectClass, InOuter, Name);
}
