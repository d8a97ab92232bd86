/*
 * Keeps native lookup functions in a fixed table whose first empty slot is filled first; slot
 * order decides which function answers when two of them know the same name.
 */
#include "NativeLookup.h"

#include "CharUtils.h"

FNativeLookupFunc GNativeLookupFuncs[MAX_NATIVE_LOOKUPS];

void ClearNativeLookups() {
  for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
    GNativeLookupFuncs[i] = nullptr;
}

INT AddNativeLookup(FNativeLookupFunc Func) {
  for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
    if (!GNativeLookupFuncs[i]) {
      GNativeLookupFuncs[i] = Func;
      return i;
    }
  return INDEX_NONE;
}

Native* FindNative(const TCHAR* Name) {
  for (INT i = 0; i < MAX_NATIVE_LOOKUPS; i++)
    if (GNativeLookupFuncs[i])
      if (Native* Found = GNativeLookupFuncs[i](Name))
        return Found;
  return nullptr;
}
