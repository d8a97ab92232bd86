// The process-wide list of native lookup functions. A script function declared
// native without a fixed number is bound by the name "int" + class name with
// its prefix letter + "exec" + function name (for example
// "intUCommandletexecMain"). Each class with such natives has a by-name table
// G<Package><Class>Natives and a lookup function Find<Package><Class>Native
// over it; start-up installs the lookup functions into GNativeLookupFuncs, and
// every package answers a lookup from that list (UPackage::GetDllExport).
#pragma once

#include "Object.h"

// A lookup function: the address of the native of the entry named Name
// (case-sensitive), or null.
typedef Native* (*FNativeLookupFunc)(const TCHAR* Name);

enum { MAX_NATIVE_LOOKUPS = 128 };
extern FNativeLookupFunc GNativeLookupFuncs[MAX_NATIVE_LOOKUPS];

// Empties every slot of the list.
void ClearNativeLookups();
// Puts Func into the first empty slot; returns the slot, or -1 when the list
// is full (nothing is stored then).
INT AddNativeLookup(FNativeLookupFunc Func);
// The first non-null answer of the installed lookup functions, in slot order;
// null when none knows the name.
Native* FindNative(const TCHAR* Name);

// Declares and defines the lookup function of a class's by-name table.
#define DECLARE_NATIVE_LOOKUP(TPackage, TClass) Native* Find##TPackage##TClass##Native(const TCHAR* Name);
#define IMPLEMENT_NATIVE_LOOKUP(TPackage, TClass)                 \
  Native* Find##TPackage##TClass##Native(const TCHAR* Name) {     \
    return FindNativeEntry(G##TPackage##TClass##Natives, Name);   \
  }
