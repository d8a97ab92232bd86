// Package objects and their binding to native code.
#include "Core/Object/Package.h"

#include "Core/CoreInit.h"
#include "Core/Script/Frame.h"

UPackage::UPackage() {
  BindPackage(this);
  PackageFlags = 0;
}

void UObject::BindPackage(UPackage* Package) {
  // Class default objects (outside the table) are never bound.
  if (Package->GetIndex() == INDEX_NONE || Package->DllHandle || Package->GetOuter() || Package->AttemptedBind)
    return;
  Package->AttemptedBind = 1;
  // The platform answers with a non-null marker for every package.
  Package->DllHandle = appGetDllHandle(Package->GetName());
  if (Package->DllHandle)
    ProcessRegistrants();
}

void* UPackage::GetDllExport(const TCHAR* ExportName, UBOOL IsFunction) { return FindNative(ExportName); }
