// UPackage: the outermost object of everything loaded from one package file,
// and the outer of its groups and objects.
#pragma once

#include "Object.h"

enum EPackageFlags : DWORD {
  PKG_AllowDownload = 0x0001,  // set on a package when it is saved
  PKG_BrokenLinks = 0x0008,    // an import was left unbound while loading
};

class UPackage : public UObject {
  DECLARE_CLASS(UPackage, UObject, 0, "Core")

public:
  void* DllHandle;
  INT AttemptedBind;
  DWORD PackageFlags;

  // Binds the package (BindPackage).
  UPackage();

  // The native export of that name ("autoclass…" for a class, "int…exec…" for
  // a function), or null. Every package answers from the one process-wide
  // table of native lookups.
  void* GetDllExport(const TCHAR* ExportName, UBOOL IsFunction);
};

// Binds a top-level package once: it gets its native handle and the native
// classes waiting for registration register now.
void BindPackage(UPackage* Package);

// The process-wide table of native lookups: each entry takes an export name
// ("int<Class>exec<Function>") and answers the matching native's entry, or
// null. Start-up clears it and fills it before any package is created.
struct FFrame;
typedef void (UObject::*Native)(FFrame& TheStack, void* const Result);
typedef Native* (*FNativeLookupFunc)(const TCHAR* Name);
enum { MAX_NATIVE_LOOKUP_FUNCS = 128 };
extern FNativeLookupFunc GNativeLookupFuncs[MAX_NATIVE_LOOKUP_FUNCS];
// The first non-null answer of the entries in index order; null when none
// answers.
Native* FindNative(const TCHAR* Name);
