// Native class registration. Each native class C declares itself with
// DECLARE_CLASS (or DECLARE_ABSTRACT_CLASS) in its body and IMPLEMENT_CLASS in
// one source file. That gives it:
//   - `C::StaticClass()`: the class object, made on first use by
//     `GetPrivateStaticClassC(Package)` (allocates the class object and runs the
//     class's static-registration constructor) and then
//     `InitializePrivateStaticClassC()` (sets the parent, within class and class,
//     and registers the class at once when the object system is up);
//   - `C::InternalConstructor(void*)`: runs C's default constructor in place;
//   - the class-level operator new of objects (through StaticAllocateObject).
// Package names are the texts given to the macro; the class name is the native
// type name without its prefix letter.
#pragma once

#include <type_traits>

#include "Core/Foundation/CoreTypes.h"

class UObject;
class UClass;

typedef void (*FClassConstructor)(void*);
typedef void (UObject::*FClassStaticConstructor)();

// The size of T without its tail padding: where the compiler puts the first
// member of a class derived from T. Class layouts start a class's own
// properties there.
template <class T>
struct TNativeUnpaddedSizeProbe : T {
  char ProbeByte;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
template <class T>
constexpr INT NativeUnpaddedSize() {
  return (INT)__builtin_offsetof(TNativeUnpaddedSizeProbe<T>, ProbeByte);
}
#pragma GCC diagnostic pop

// Host layout facts of a native class given to its class object.
struct FNativeClassLayout {
  INT Size;           // sizeof: the property block and the allocation
  INT UnpaddedSize;   // where a derived class's own members begin
  INT Alignment;      // alignof
};

// A class's script layout table (ScriptLayout.h) may name its protected members.
template <class TClass>
struct TScriptLayout;

#define DECLARE_BASE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                    \
private:                                                                                                   \
  template <class>                                                                                         \
  friend struct TScriptLayout;                                                                             \
  static UClass* PrivateStaticClass;                                                                       \
  static UClass* StaticClassSlow();                                                                        \
  friend UClass* GetPrivateStaticClass##TClass(const TCHAR* Package);                                      \
  friend void InitializePrivateStaticClass##TClass();                                                      \
                                                                                                           \
public:                                                                                                    \
  typedef TSuperClass SuperClass;                                                                          \
  typedef TClass ThisClass;                                                                                \
  enum : DWORD { StaticClassFlags = (TStaticFlags) };                                                      \
  static const TCHAR* StaticPackage() { return TPackage; }                                                 \
  static UClass* StaticClass() { return PrivateStaticClass ? PrivateStaticClass : StaticClassSlow(); }      \
  static void* operator new(size_t, EInternal* Mem) { return (void*)Mem; }                                \
  static void* operator new(size_t, UObject* InOuter, FName InName = NAME_None, DWORD SetFlags = 0) {      \
    return StaticAllocateObject(StaticClass(), InOuter, InName, SetFlags);                                 \
  }                                                                                                        \
  static void operator delete(void* Mem, EInternal*) {}                                                    \
  static void operator delete(void* Mem, UObject*, FName, DWORD) {}                                        \
  static void operator delete(void* Object, size_t) { UObject::FreeObjectMemory(Object); }                \
                                                                                                           \
private:

// A class whose objects can be made: its in-place constructor runs its default
// constructor.
#define DECLARE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                         \
  DECLARE_BASE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                          \
public:                                                                                                    \
  static void InternalConstructor(void* X) { new ((EInternal*)X) TClass; }                                 \
                                                                                                           \
private:

// A class that is abstract in C++: its in-place constructor is the root
// object's. Its class flags are the ones given (CLASS_Abstract when objects of
// it must never be made).
#define DECLARE_ABSTRACT_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                \
  DECLARE_BASE_CLASS(TClass, TSuperClass, TStaticFlags, TPackage)                                          \
public:                                                                                                    \
  static void InternalConstructor(void* X) { UObject::InternalConstructor(X); }                           \
                                                                                                           \
private:

// The class that an instance's outer must be; the parent's when not declared.
#define DECLARE_WITHIN(TWithinClass) \
public:                              \
  typedef TWithinClass WithinClassType;

// Parent class object of a native class (none for the root).
template <class TClass>
inline UClass* NativeParentClass() {
  if constexpr (std::is_same_v<TClass, typename TClass::SuperClass>)
    return nullptr;
  else
    return TClass::SuperClass::StaticClass();
}

UClass* ConstructNativeClass(const FNativeClassLayout& Layout, DWORD ClassFlags, const TCHAR* ClassName,
                             const TCHAR* PackageName, const TCHAR* ConfigName, FClassConstructor Constructor,
                             FClassStaticConstructor StaticConstructor);
void InitializeNativeClass(UClass* Class, UClass* SuperClass, UClass* WithinClass);

#define IMPLEMENT_CLASS(TClass)                                                                               \
  UClass* TClass::PrivateStaticClass = nullptr;                                                               \
  UClass* GetPrivateStaticClass##TClass(const TCHAR* Package) {                                               \
    return ConstructNativeClass(FNativeClassLayout{(INT)sizeof(TClass), NativeUnpaddedSize<TClass>(),         \
                                                   (INT)alignof(TClass)},                                     \
                                TClass::StaticClassFlags, #TClass + 1, Package, TClass::StaticConfigName(),   \
                                &TClass::InternalConstructor,                                                 \
                                static_cast<FClassStaticConstructor>(&TClass::StaticConstructor));            \
  }                                                                                                           \
  void InitializePrivateStaticClass##TClass() {                                                               \
    InitializeNativeClass(TClass::PrivateStaticClass, NativeParentClass<TClass>(),                            \
                          TClass::WithinClassType::StaticClass());                                            \
  }                                                                                                           \
  UClass* TClass::StaticClassSlow() {                                                                         \
    PrivateStaticClass = GetPrivateStaticClass##TClass(StaticPackage());                                      \
    InitializePrivateStaticClass##TClass();                                                                   \
    return PrivateStaticClass;                                                                                \
  }

// The offset of a member in a native property declaration, for use inside the
// class's StaticConstructor (which runs on the class's default object).
#define CPP_PROPERTY(Member) EC_CppProperty, (INT)((BYTE*)&this->Member - (BYTE*)this)
