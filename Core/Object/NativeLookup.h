// Natives found by name. A script function declared native without a fixed
// number is bound by the name "int" + class name with its prefix letter +
// "exec" + function name (for example "intUCommandletexecMain"). Each class
// with such natives has a table of (name, native) entries ended by a null name,
// named G<Package><Class>Natives, and a lookup function over it named
// Find<Package><Class>Native. Start-up installs the lookup functions into the
// one process-wide list GNativeLookupFuncs; every package answers a lookup from
// that list (UPackage::GetDllExport).
#pragma once

#include "CoreTypes.h"
#include "ScriptStandIns.h"

// One named native. The native is stored as the root object's native type
// (a class's exec function converts to it).
struct FNativeEntry {
  const TCHAR* Name;
  Native Func;
};

// A lookup function: the address of the native of the entry named Name
// (case-sensitive), or null.
typedef Native* (*FNativeLookupFunc)(const TCHAR* Name);

enum { MAX_NATIVE_LOOKUPS = 128 };
extern FNativeLookupFunc GNativeLookupFuncs[MAX_NATIVE_LOOKUPS];

// Empties every slot of the lookup list.
void ClearNativeLookups();
// Puts Func into the first empty slot; returns the slot, or -1 when the list
// is full (nothing is stored then).
INT AddNativeLookup(FNativeLookupFunc Func);
// The first non-null answer of the installed lookup functions, in slot order;
// null when none knows the name.
Native* FindNative(const TCHAR* Name);
// Walks Table up to its entry with a null name; the address of the native of
// the first entry whose name equals Name exactly, or null.
Native* FindNativeInTable(FNativeEntry* Table, const TCHAR* Name);

// An entry of a by-name table: MAP_NATIVE(UCommandlet, Main) is
// {"intUCommandletexecMain", &UCommandlet::execMain}.
#define MAP_NATIVE(TClass, TFunc) {"int" #TClass "exec" #TFunc, static_cast<Native>(&TClass::exec##TFunc)}
// The entry that ends a table.
#define END_NATIVES {nullptr, nullptr}

// Declares and defines the lookup function of a class's table.
#define DECLARE_NATIVE_LOOKUP(TPackage, TClass) Native* Find##TPackage##TClass##Native(const TCHAR* Name);
#define IMPLEMENT_NATIVE_LOOKUP(TPackage, TClass)                     \
  Native* Find##TPackage##TClass##Native(const TCHAR* Name) {         \
    return FindNativeInTable(G##TPackage##TClass##Natives, Name);     \
  }
