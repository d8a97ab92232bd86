// Typed entry points of the object system: casts, construction, lookup by name
// and the iterators over objects. Each supplies T::StaticClass().
#pragma once

#include "Core/Object/Class.h"
#include "Core/Foundation/OutputDevice.h"

// The object when it IsA T, else null.
template <class T>
inline T* Cast(UObject* Src) {
  return Src && Src->IsA(T::StaticClass()) ? (T*)Src : nullptr;
}
template <class T>
inline const T* Cast(const UObject* Src) {
  return Src && Src->IsA(T::StaticClass()) ? (const T*)Src : nullptr;
}
// The fast form for kinds with a class-flag tag: one test of the class flags.
template <class T>
inline T* Cast(UObject* Src, EClassFlags Tag) {
  return Src && (Src->GetClass()->ClassFlags & Tag) ? (T*)Src : nullptr;
}
// The object unchanged, without a test: for callers that know its type.
// (Every object class has the root object first, at offset 0.)
template <class T, class U>
inline T* CastChecked(U* Src) {
  return reinterpret_cast<T*>(Src);
}

// An outer of ANY_PACKAGE means the transient package.
template <class T>
inline T* ConstructObject(UClass* Class, UObject* Outer = ANY_PACKAGE, FName Name = NAME_None, DWORD SetFlags = 0) {
  if (Outer == ANY_PACKAGE)
    Outer = UObject::GetTransientOuter();
  return (T*)UObject::StaticConstructObject(Class, Outer, Name, SetFlags, nullptr, GError, nullptr);
}

// Loads through StaticLoadObject / StaticLoadClass with T's class.
template <class T>
inline T* LoadObject(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, DWORD LoadFlags = 0,
                     UPackageMap* Sandbox = nullptr) {
  return (T*)UObject::StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox);
}
template <class T>
inline UClass* LoadClass(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, DWORD LoadFlags = 0,
                         UPackageMap* Sandbox = nullptr) {
  return UObject::StaticLoadClass(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox);
}

template <class T>
inline T* FindObject(UObject* Outer, const TCHAR* Name, UBOOL ExactClass = 0) {
  return (T*)UObject::StaticFindObject(T::StaticClass(), Outer, Name, ExactClass);
}
template <class T>
inline T* FindObjectChecked(UObject* Outer, const TCHAR* Name, UBOOL ExactClass = 0) {
  return (T*)UObject::StaticFindObjectChecked(T::StaticClass(), Outer, Name, ExactClass);
}

// The first field of kind T of Owner or its parents named Name (any case).
template <class T>
inline T* FindField(UStruct* Owner, const TCHAR* FieldName) {
  for (TFieldIterator<T> It(Owner); It; ++It)
    if (appStricmp(It->GetName(), FieldName) == 0)
      return *It;
  return nullptr;
}

// Reads "Match<path>" from Stream and finds that object of class Type in
// memory (nothing is loaded). "None" gives null and succeeds.
UBOOL ParseObject(const TCHAR* Stream, const TCHAR* Match, UClass* Type, UObject*& DestRes, UObject* InParent);
template <class T>
inline UBOOL ParseObject(const TCHAR* Stream, const TCHAR* Match, T*& Obj, UObject* Outer) {
  return ParseObject(Stream, Match, T::StaticClass(), *(UObject**)&Obj, Outer);
}

// Every object of the table whose class IsA Class, in slot order. Objects
// entered behind the current slot are visited; freed slots are skipped.
class FObjectIterator {
public:
  explicit FObjectIterator(UClass* InClass = UObject::StaticClass())
      : Class(InClass == UObject::StaticClass() ? nullptr : InClass), Index(-1) {
    ++*this;
  }
  void operator++() {
    while (++Index < GObjObjects.Num()) {
      UObject* Object = GObjObjects(Index);
      if (Object && (!Class || Object->IsA(Class)))
        break;
    }
  }
  explicit operator bool() const { return Index < GObjObjects.Num(); }
  UObject* operator*() const { return GObjObjects(Index); }
  UObject* operator->() const { return GObjObjects(Index); }

protected:
  UClass* Class;
  INT Index;
};

template <class T>
class TObjectIterator : public FObjectIterator {
public:
  TObjectIterator() : FObjectIterator(T::StaticClass()) {}
  T* operator*() const { return (T*)FObjectIterator::operator*(); }
  T* operator->() const { return (T*)FObjectIterator::operator*(); }
};
