// Helpers shared by the object tests: a script class made at run time, and the test
// package's property object class with its fields and new objects of it.
#pragma once

#include "Core/Object/Class.h"
#include "Tests/Support/TestNativePackageProperties.h"

// A script class (no native code) under Parent, linked, with its defaults built and
// bound, as the loader leaves one.
inline UClass* MakeScriptClass(UObject* Package, const TCHAR* Name, UClass* Parent, DWORD Flags = 0) {
  UClass* Class = new (Package, FName(Name), RF_Public) UClass(Parent);
  Class->ClassFlags |= Flags;
  FArchive Ar;
  Class->Link(Ar, 1);
  Class->BuildDefaults();
  Class->Bind();
  return Class;
}

inline UClass* TestClass() { return UTestPropertyObject::StaticClass(); }

// The property Name of Class (the test property object's class when none is given).
inline UProperty* Prop(const TCHAR* Name, UClass* Class = nullptr) {
  return FindField<UProperty>(Class ? Class : TestClass(), Name);
}

// The value of element Index of P in Object.
inline BYTE* ValueOf(UObject* Object, UProperty* P, INT Index = 0) { return (BYTE*)Object + P->Offset + Index * P->ElementSize; }

// A new object of Class (the test property object's class when none is given).
inline UTestPropertyObject* NewObject(const TCHAR* Name, UClass* Class = nullptr) {
  return (UTestPropertyObject*)UObject::StaticConstructObject(Class ? Class : TestClass(), UObject::GetTransientOuter(),
                                                              FName(Name), 0, nullptr, nullptr, nullptr);
}
