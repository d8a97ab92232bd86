// Configuration and localized text of objects: stand-ins until the
// configuration of objects lands. Nothing is read yet.
#include "Object.h"

void UObject::LoadConfig(UBOOL Propagate, UClass* InClass, const TCHAR* Filename) {}

void UObject::LoadLocalized() {}

void UObject::SaveConfig(DWORD Mask, const TCHAR* Filename) {}

void UObject::ResetConfig(UClass* Class) {}
