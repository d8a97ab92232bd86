// Classes: native registration, binding of constructors, serialization and
// the class default object.
#include "Core/Foundation/Archive.h"
#include "Core/Object/Class.h"
#include "Core/Object/ClassBuilder.h"
#include "Core/Object/Linker.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Core/Object/PackageFile.h"
#include "Core/Object/Property.h"

#include <cstring>

IMPLEMENT_CLASS(UClass)

// A dependency record of compiled classes; read and dropped.
struct FDependency {
  UObject* Class = nullptr;
  INT Deep = 0;
  DWORD ScriptTextCRC = 0;
  friend FArchive& operator<<(FArchive& Ar, FDependency& D) { return Ar << D.Class << D.Deep << D.ScriptTextCRC; }
};

// Loading: every other field is already zero (or was handed over from a
// replaced class object by the allocator) and stays as it is.
UClass::UClass() { WithinClass = UObject::StaticClass(); }

UClass::UClass(EStaticConstructor, const FNativeClassLayout& Layout, DWORD InClassFlags, const TCHAR* InClassName,
               const TCHAR* InPackageName, const TCHAR* InConfigName, DWORD InFlags,
               FClassConstructor InClassConstructor, FClassStaticConstructor InClassStaticConstructor)
    : UState(EC_StaticConstructor, Layout, InClassName, InPackageName, InFlags),
      ClassFlags(InClassFlags | CLASS_Compiled | CLASS_Parsed),
      ClassUnique(0),
      WithinClass(nullptr),
      ConfigName(NAME_None),
      Defaults(),
      ClassConstructor(InClassConstructor),
      ClassStaticConstructor(InClassStaticConstructor),
      PoolKeep(0),
      PoolLimit(0),
      ConstructorWalkMark(0),
      NativeConfigName(InConfigName) {}

UClass::UClass(UClass* InSuperClass)
    : UState(InSuperClass),
      ClassFlags(0),
      ClassUnique(0),
      WithinClass(InSuperClass ? InSuperClass->WithinClass : UObject::StaticClass()),
      ConfigName(InSuperClass ? InSuperClass->ConfigName : FName(NAME_None)),
      Defaults(),
      ClassConstructor(InSuperClass ? InSuperClass->ClassConstructor : nullptr),
      ClassStaticConstructor(InSuperClass ? InSuperClass->ClassStaticConstructor : nullptr),
      PoolKeep(0),
      PoolLimit(0),
      ConstructorWalkMark(0),
      NativeConfigName(nullptr) {}

bool UClass::UpdateConstructorWalkMark() {
  const bool Found = (bool)ConstructorLinkIterator(this);
  ConstructorWalkMark = (GStructLinkGeneration << 1) | (Found ? 1u : 0u);
  return Found;
}

void UClass::BuildDefaults() {
  // A default object built before (at registration, or by an earlier load)
  // releases what its properties hold first, as Destroy does.
  if (Defaults.Num() >= (INT)sizeof(UObject))
    ExitProperties(Defaults.GetData(), this);
  Defaults.Empty();
  // A block that does not fit the defaults array (or holds no header) has no
  // default object.
  const INT Size = GetPropertiesSize();
  if (Size < (INT)sizeof(UObject) || Size > TArray<BYTE>::Limit)
    return;
  Defaults.AddZeroed(Size);
  InitClassDefaultObject(this);
}

void UClass::Register() {
  UField::Register();
  ConfigName = NativeConfigName ? FName(NativeConfigName, NameFindOrAdd) : FName(NAME_None);
  BuildDefaults();
  UClass* SuperClass = GetSuperClass();
  if ((!SuperClass || SuperClass->ClassStaticConstructor != ClassStaticConstructor) && ClassStaticConstructor &&
      GetDefaultObject())
    (GetDefaultObject()->*ClassStaticConstructor)();
  if (SuperClass)
    ClassFlags |= SuperClass->ClassFlags & CLASS_Inherit;
  FArchive DummyAr;
  Link(DummyAr, 0);
  if (UObject* Default = GetDefaultObject()) {
    Default->LoadConfig(0, this, nullptr);
    Default->LoadLocalized();
  }
}

void UClass::Bind() {
  UStruct::Bind();
  if (!ClassConstructor && (GetFlags() & RF_Native)) {
    UPackage* Package = Cast<UPackage>(GetOuter());
    if (Package) {
      const FString ExportName = FString::Printf("autoclass%s", *GetNameCPP());
      if (UClass** NativeClass = (UClass**)Package->GetDllExport(*ExportName, 0))
        if (*NativeClass)
          ClassConstructor = (*NativeClass)->ClassConstructor;
    }
  }
  if (!ClassConstructor && GetSuperClass()) {
    GetSuperClass()->Bind();
    ClassConstructor = GetSuperClass()->ClassConstructor;
  }
}

FString UClass::GetNameCPP() {
  const TCHAR* Prefix = "U";
  for (UClass* It = this; It; It = It->GetSuperClass())
    if (appStricmp(It->GetName(), "Actor") == 0) {
      Prefix = "A";
      break;
    }
  return FString::Printf("%s%s", Prefix, GetName());
}

void UClass::Destroy() {
  if (Defaults.Num() >= (INT)sizeof(UObject))
    ExitProperties(Defaults.GetData(), this);
  Defaults.Empty();
  UState::Destroy();
}

void UClass::PostLoad() {
  UStruct::PostLoad();
  if (GetSuperClass())
    GetSuperClass()->ConditionalPostLoad();
}

void UClass::Serialize(FArchive& Ar) {
  UState::Serialize(Ar);
  Ar << ClassFlags;
  if (Ar.LicenseeVer() < 24) {
    INT Dropped[4] = {0, 0, 0, 0};
    for (INT i = 0; i < 4; i++)
      Ar << Dropped[i];
  }
  {
    TArray<FDependency> Dependencies;
    TArray<FName> PackageImports;
    Ar << Dependencies << PackageImports;
  }
  Ar << *reinterpret_cast<UObject**>(&WithinClass);
  Ar << ConfigName;
  {
    TArray<FName> HideCategories;
    Ar << HideCategories;
  }
  if (Ar.IsLoading()) {
    // Host rule: a class whose properties would lie over the C++ members of
    // its objects (its parent chain reaches no native class, or its own
    // properties start inside its nearest native ancestor) is damage: its file
    // is refused and the class gets no default object. Replacing a native
    // class, it is the layout mismatch that stops the program.
    const FString Problem = NativeBaseProblem(this);
    if (Problem.Len()) {
      // A parent chain that ends before any native class lacks a parent that
      // another package should have given (a missing or refused Engine.u
      // under OrbAudio.u, say): that package's own loss, so this file is
      // refused like any other that misses an import, not taken for a layout
      // that differs from the native class (a class that names no parent at all
      // does). Without Core.u nothing can run.
      INT Steps = GObjObjects.Num();
      UStruct* Top = this;
      while (Top->GetInheritanceSuper() && Steps-- > 0)
        Top = Top->GetInheritanceSuper();
      UBOOL bParentNotFound = 0;
      if (ULinkerLoad* Linker = GetLinker())
        for (INT i = 0; i < Linker->ImportMap.Num(); i++)
          bParentNotFound |= Linker->ImportMap(i).ClassName == NAME_Class && !Linker->ImportMap(i).XObject;
      // The same loss when a native parent did not bind to its script package
      // (a missing Engine.u under GUI.u): it has not even the root object's
      // members, so no layout could match.
      UBOOL bNativeParentUnbound = 0;
      for (UStruct* S = GetInheritanceSuper(); S && S != UObject::StaticClass(); S = S->GetInheritanceSuper())
        bNativeParentUnbound |=
            (S->GetFlags() & RF_Native) && (!S->GetLinker() || S->GetPropertiesSize() < (INT)sizeof(UObject));
      const UBOOL bChainEndsEarly = ((Steps > 0 && Top != UObject::StaticClass() && bParentNotFound) ||
                                     bNativeParentUnbound) &&
                                    strcmp(ULinkerLoad::RefusedNativePackageName(), "Core") != 0;
      if ((GetFlags() & RF_Native) && GetOuter() && !bChainEndsEarly) {
        // A refused script package of native classes (a damaged Core.u) is
        // what is wrong, not this class, whose parents it would have given.
        if (*ULinkerLoad::RefusedNativePackage())
          GError->Logf("%s: the program cannot run without it", ULinkerLoad::RefusedNativePackage());
        GError->Logf("Package %s: class %s does not match its native class: %s", GetOuter()->GetName(), GetName(),
                     *Problem);
      }
      if (ULinkerLoad* Linker = GetLinker(); Linker && static_cast<FArchive*>(Linker) == &Ar)
        Linker->LoadError("class %s: %s", GetName(), *Problem);
      Ar.ArIsError = 1;
      Defaults.Empty();
      return;
    }
    // Host rule: a class that replaced a native class in place must lay out
    // exactly as the native class's table says before anything reads or writes
    // objects of it; otherwise the program stops. A native class that its
    // package lacks is never replaced and stays without a linker.
    VerifyLoadedNativeClass(this);
    // A script class's objects are made by the nearest native class above the
    // parent its data names. The constructor bound when the class object was
    // made came from the export table's parent, which may be missing or
    // another class; either would construct past the end of its objects.
    if (!(GetFlags() & RF_Native)) {
      UClass* Native = GetSuperClass();
      while (Native && !(Native->GetFlags() & RF_Native))
        Native = Native->GetSuperClass();
      ClassConstructor = Native ? Native->ClassConstructor : nullptr;
    }
    // A within reference that is not a class is dropped.
    if (WithinClass && WithinClass->GetClass() != UClass::StaticClass()) {
      WithinClass = UObject::StaticClass();
      Ar.ArIsError = 1;
    }
    BuildDefaults();
    if (Defaults.Num())
      SerializeTaggedProperties(Ar, Defaults.GetData(), GetSuperClass());
    if (UObject* Default = GetDefaultObject()) {
      Default->LoadConfig(0, this, nullptr);
      Default->LoadLocalized();
    }
    ClassUnique = 0;
  } else if (Ar.IsSaving()) {
    if (Defaults.Num())
      SerializeTaggedProperties(Ar, Defaults.GetData(), GetSuperClass());
  } else {
    Defaults.CountBytes(Ar);
    if (Defaults.Num())
      SerializeBin(Ar, Defaults.GetData(), 0);
  }
  if (Ar.LicenseeVer() >= 25)
    Ar << PoolKeep << PoolLimit;
}
