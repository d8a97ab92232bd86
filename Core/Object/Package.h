// UPackage: the outermost object of everything loaded from one package file,
// and the outer of its groups and objects.
#pragma once

#include "Core/Object/Object.h"

enum EPackageFlags : DWORD {
  PKG_AllowDownload = 0x0001,  // set on a package when it is saved
  PKG_BrokenLinks = 0x0008,    // an import was left unbound while loading
};

class UPackage : public UObject {
  DECLARE_CLASS(UPackage, UObject, 0, "Core")

public:
  // Native handle; null until the package is bound.
  void* DllHandle;
  // Set once binding has been tried.
  INT AttemptedBind;
  DWORD PackageFlags;

  // Binds the package (BindPackage); the flags start at 0.
  UPackage();

  // The native export of that name, or null. Every package answers from the
  // one process-wide list of native lookups (FindNative), whatever package is
  // asked and whether a function or a class is wanted; no table holds class
  // exports ("autoclass…"), so those are never found.
  void* GetDllExport(const TCHAR* ExportName, UBOOL IsFunction);
};
