// Package objects and their binding to native code.
#include "Package.h"

#include "NativeLookup.h"

// What stands for a library handle: every package binds to the one program.
static BYTE GNativeModuleMarker;

UPackage::UPackage() {
  BindPackage(this);
  PackageFlags = 0;
}

void BindPackage(UPackage* Package) {
  // Class default objects (outside the table) are never bound.
  if (Package->GetIndex() == INDEX_NONE || Package->DllHandle || Package->GetOuter() || Package->AttemptedBind)
    return;
  Package->AttemptedBind = 1;
  Package->DllHandle = &GNativeModuleMarker;
  UObject::ProcessRegistrants();
}

void* UPackage::GetDllExport(const TCHAR* ExportName, UBOOL IsFunction) { return FindNative(ExportName); }
