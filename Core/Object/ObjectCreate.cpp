// Object creation: the one allocator of objects, construction, and the
// initialisation and release of property blocks.
#include "Core/Object/Class.h"
#include "Core/Foundation/Localize.h"
#include "Core/Object/ObjectPool.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"

// A failure of StaticAllocateObject goes to the given device (the engine passes
// GError, which does not return).
static void ReportCreateError(FOutputDevice* Error, const FString& Text) {
  FOutputDevice* Device = Error ? Error : (FOutputDevice*)GError;
  if (Device)
    Device->Log(Text);
}

// An object of a per-object configured class takes its configuration and
// localized values. Out of line: inline, the reads would take the allocators'
// frames and registers on their usual path.
static __attribute__((noinline, cold)) void LoadPerObjectConfig(UObject* Obj) {
  Obj->LoadConfig(0, nullptr, nullptr);
  Obj->LoadLocalized();
}

static FString LocalizedCoreError(const TCHAR* Key) { return LocalizeError(Key, "Core"); }

// Fills %s placeholders of a localized message with the given texts in order.
static FString FormatLocalized(const FString& Format, const TCHAR* A, const TCHAR* B = "", const TCHAR* C = "",
                               const TCHAR* D = "") {
  const TCHAR* Args[4] = {A, B, C, D};
  INT NextArg = 0;
  FString Out;
  for (const TCHAR* P = *Format; *P; P++) {
    if (P[0] == '%' && P[1] == 's') {
      Out += NextArg < 4 ? Args[NextArg++] : "";
      P++;
    } else {
      const TCHAR Ch[2] = {*P, 0};
      Out += Ch;
    }
  }
  return Out;
}

// Flattened: the defaults' copy (InitProperties, this file's) is inline here.
__attribute__((flatten)) NO_SANITIZE_VPTR UObject* UObject::StaticAllocateObject(UClass* InClass, UObject* InOuter,
                                                                                  FName InName, DWORD SetFlags,
                                                                                  UObject* Template, FOutputDevice* Error,
                                                                                  UObject* Ptr, UObject* SubobjectRoot,
                                                                                  UBOOL Unfound) {
  // An unfound object's caller has checked the class, the outer and the name
  // (see Unfound); the checks below that it made are not made again.
  if (!Unfound && !InClass) {
    ReportCreateError(Error, FString::Printf("Empty class for object %s", *InName));
    return nullptr;
  }
  if (InClass->GetIndex() == INDEX_NONE && GObjRegisterCount == 0) {
    ReportCreateError(Error, FString::Printf("Unregistered class for %s", *InName));
    return nullptr;
  }
  if (!Unfound && (InClass->ClassFlags & CLASS_Abstract)) {
    ReportCreateError(Error, FormatLocalized(LocalizedCoreError("Abstract"), *InName, InClass->GetName()));
    return nullptr;
  }
  if (!Unfound && !InOuter && InClass != UPackage::StaticClass()) {
    ReportCreateError(Error, FormatLocalized(LocalizedCoreError("NotPackaged"), InClass->GetName(), *InName));
    return nullptr;
  }
  if (!Unfound && InOuter && InClass->WithinClass && !InOuter->GetClass()->IsChildOf(InClass->WithinClass)) {
    ReportCreateError(Error, FormatLocalized(LocalizedCoreError("NotWithin"), InClass->GetName(), *InName,
                                             InOuter->GetClass()->GetName(), InClass->WithinClass->GetName()));
    return nullptr;
  }

  // Reach specifications with a number are always transient: names whose text
  // starts with "ReachSpec" and goes on. A number suffix holds only digits, so
  // the base text decides the start and the text is never composed.
  const FNameEntry* Entry = FName::GetEntry(InName.GetIndex());
  if (Entry && (Entry->BaseText[0] == 'R' || Entry->BaseText[0] == 'r')) {
    const INT BaseLength = appStrlen(Entry->BaseText);
    if (BaseLength >= 9 && appStrnicmp(Entry->BaseText, "ReachSpec", 9) == 0 && (BaseLength > 9 || Entry->Number != -1))
      SetFlags |= RF_Transient;
  }

  const UBOOL Pooled = (InClass->ClassFlags & CLASS_Poolable) != 0;
  if (!Unfound && !GTransientNaming && InName == NAME_None) {
    const UBOOL Transient = (SetFlags & RF_Transient) || (InClass->ClassFlags & (CLASS_Transient | CLASS_Poolable)) ||
                            (InOuter && (InOuter->GetClass()->ClassFlags & CLASS_Transient)) ||
                            (InOuter && GObjTransientPkg &&
                             (InOuter == (UObject*)GObjTransientPkg || InOuter->IsIn(GObjTransientPkg))) ||
                            (SubobjectRoot && (SubobjectRoot->GetFlags() & RF_Transient));
    if (Transient)
      InName = NAME_Transient;
  }
  if (!Unfound && InName == NAME_None)
    InName = MakeUniqueObjectName(InOuter, InClass);

  // Replacement of an existing object of the same name, class and outer.
  UObject* Obj = nullptr;
  INT KeptIndex = INDEX_NONE;
  UClass* ClassWithin = nullptr;
  FClassConstructor ClassConstructor = nullptr;
  DWORD ClassAbstract = 0;
  UBOOL ReplacedClass = 0;
  if (InName != NAME_Transient && !Pooled && !Unfound) {
    Obj = StaticFindObject(InClass, InOuter, InName);
    if (Obj) {
      KeptIndex = Obj->Index;
      SetFlags |= Obj->ObjectFlags & RF_KeptOnReplace;
      if (Obj->GetClass() == UClass::StaticClass()) {
        UClass* OldClass = (UClass*)Obj;
        ReplacedClass = 1;
        ClassWithin = OldClass->WithinClass;
        ClassConstructor = OldClass->ClassConstructor;
        ClassAbstract = OldClass->ClassFlags & CLASS_Abstract;
      }
      // Destroyed in place: the memory is reused and the slot goes to the new
      // object. Destroy runs first, while the object's own class still
      // answers it (inside the destructor only the root version would run,
      // and a state's function hash would be lost).
      Obj->ConditionalDestroy();
      Obj->~UObject();
      if (GObjAvailable.Num() && GObjAvailable.Last() == KeptIndex)
        GObjAvailable.Pop();
    }
  }

  const INT Size = InClass->GetPropertiesSize();
  if (!Obj) {
    if (Ptr) {
      Obj = Ptr;
    } else {
      // A pooled class at its limit gets no memory; nothing is reported.
      Obj = Pooled ? (UObject*)GObjPool.GetNextInstance(InClass) : (UObject*)appMalloc((DWORD)(Size > 0 ? Size : 1));
      if (!Obj)
        return nullptr;
    }
  }

  if (InClass->ClassFlags & CLASS_Transient)
    SetFlags |= RF_Transient;

  // Until its constructor runs, the object carries the virtual table of its
  // class's default object when there is one.
  if (InClass->Defaults.Num() >= (INT)sizeof(UObject))
    appMemcpy((void*)Obj, InClass->Defaults.GetData(), sizeof(void*));
  Obj->Index = INDEX_NONE;
  Obj->ObjectHashNext = nullptr;
  Obj->StateFrame = nullptr;
  Obj->Linker = nullptr;
  Obj->LinkerIndex = INDEX_NONE;
  Obj->Outer = InOuter;
  Obj->ObjectFlags = SetFlags;
  Obj->Name = !Unfound && InName == NAME_Transient ? InClass->GetFName() : InName;
  Obj->Class = InClass;

  InitProperties((BYTE*)Obj, Size, InClass, (BYTE*)Template, Size, (SetFlags & RF_NeedLoad) ? nullptr : Obj,
                 SubobjectRoot);
  Obj->AddObject(KeptIndex);

  if (InClass->ClassFlags & CLASS_PerObjectConfig) [[unlikely]]
    LoadPerObjectConfig(Obj);

  if (ReplacedClass) {
    UClass* NewClass = (UClass*)Obj;
    NewClass->WithinClass = ClassWithin;
    NewClass->ClassConstructor = ClassConstructor;
    NewClass->ClassFlags |= ClassAbstract;
  }
  return Obj;
}

// Flattened as well: the allocation inline here drops the steps its fixed
// arguments rule out (the search for an object to replace, a template, a
// given block, a subobject root). The loader makes each new export here.
__attribute__((flatten)) UObject* UObject::StaticConstructUnfoundObject(UClass* InClass, UObject* InOuter, FName InName,
                                                                      DWORD SetFlags, FOutputDevice* Error) {
  UObject* Result = StaticAllocateObject(InClass, InOuter, InName, SetFlags, nullptr, Error, nullptr, nullptr, 1);
  if (Result && InClass->ClassConstructor)
    InClass->ClassConstructor(Result);
  return Result;
}

UObject* UObject::StaticConstructObject(UClass* InClass, UObject* InOuter, FName InName, DWORD SetFlags,
                                        UObject* Template, FOutputDevice* Error, UObject* SubobjectRoot) {
  UObject* Result = StaticAllocateObject(InClass, InOuter, InName, SetFlags, Template, Error, nullptr, SubobjectRoot);
  if (Result && InClass->ClassConstructor)
    InClass->ClassConstructor(Result);
  return Result;
}

NO_SANITIZE_VPTR void UObject::InitProperties(BYTE* Data, INT DataCount, UClass* DefaultsClass, BYTE* Defaults, INT DefaultsCount,
                             UObject* DestObject, UObject* SubobjectRoot) {
  if (!Defaults && DefaultsClass && DefaultsClass->Defaults.Num()) {
    Defaults = DefaultsClass->Defaults.GetData();
    DefaultsCount = DefaultsClass->Defaults.Num();
  }
  // The header is never copied. A defaults block larger than the data never
  // writes past it.
  const INT Header = (INT)sizeof(UObject);
  INT Initialized = Header;
  if (Defaults) {
    const INT CopyEnd = DefaultsCount < DataCount ? DefaultsCount : DataCount;
    if (CopyEnd > Header)
      appMemcpy(Data + Header, Defaults + Header, CopyEnd - Header);
    Initialized = CopyEnd > Header ? CopyEnd : Header;
  }
  if (Initialized < DataCount)
    appMemzero(Data + Initialized, DataCount - Initialized);

  if (SubobjectRoot && DestObject && DefaultsClass && DefaultsClass->Defaults.Num()) {
    BYTE* ClassDefaults = DefaultsClass->Defaults.GetData();
    const INT ClassDefaultsCount = DefaultsClass->Defaults.Num();
    for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(DestObject->GetClass()); It; ++It) {
      // Native properties (the header's, native-only ranges) are never copied.
      if (!(It->PropertyFlags & CPF_Transient) || (It->PropertyFlags & CPF_Native))
        continue;
      const INT Bytes = It->ArrayCount * It->ElementSize;
      if (It->Offset + Bytes <= ClassDefaultsCount && It->Offset + Bytes <= DataCount)
        appMemcpy(Data + It->Offset, ClassDefaults + It->Offset, Bytes);
    }
  }

  if (DefaultsClass && Defaults && DefaultsClass->HasConstructorLinks()) {
    for (ConstructorLinkIterator It(DefaultsClass); It; ++It) {
      if (It->Offset < DefaultsCount) {
        appMemzero(Data + It->Offset, It->ArrayCount * It->ElementSize);
        It->CopyCompleteValue(Data + It->Offset, Defaults + It->Offset, SubobjectRoot ? SubobjectRoot : DestObject);
      }
    }
  }
}

void UObject::ExitProperties(BYTE* Data, UClass* InClass) {
  for (ConstructorLinkIterator It(InClass); It; ++It)
    It->DestroyValue(Data + It->Offset);
}

NO_SANITIZE_VPTR void UObject::InitClassDefaultObject(UClass* InClass, UBOOL SetOuter, BYTE* Block) {
  if (!Block) {
    // The class's own default block must hold the whole property block.
    if (InClass->Defaults.Num() < InClass->GetPropertiesSize())
      return;
    Block = InClass->Defaults.GetData();
  }
  if (!Block)
    return;
  UObject* Default = (UObject*)Block;
  appMemzero(Block, InClass->GetPropertiesSize() > (INT)sizeof(UObject) ? InClass->GetPropertiesSize() : sizeof(UObject));
  Default->Index = INDEX_NONE;
  Default->LinkerIndex = INDEX_NONE;
  Default->Outer = SetOuter ? InClass->GetOuter() : nullptr;
  Default->Name = NAME_None;
  Default->Class = InClass;
  // The default object gets a virtual table: the native class's when the class
  // has its in-place constructor (so the class's own member functions, such as
  // its static constructor, may run on it), else the class object's own.
  if (InClass->ClassConstructor)
    InClass->ClassConstructor(Block);
  else
    appMemcpy(Block, (void*)InClass, sizeof(void*));
  InitProperties(Block, InClass->GetPropertiesSize(), InClass->GetSuperClass(), nullptr, 0,
                 SetOuter ? Default : nullptr, nullptr);
}
