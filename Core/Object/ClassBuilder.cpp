// The class builder: reflection objects from script layout tables, and the
// check of loaded classes that replace native ones.
#include "Core/Object/ClassBuilder.h"

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/ScriptTokens.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// The property class of a script type.
UClass* PropertyClassOf(EScriptKind Kind) {
  switch (Kind) {
    case SK_Byte:
    case SK_Filler:
      return UByteProperty::StaticClass();
    case SK_Int:
      return UIntProperty::StaticClass();
    case SK_Short:
      return UShortProperty::StaticClass();
    case SK_Bool:
      return UBoolProperty::StaticClass();
    case SK_Float:
      return UFloatProperty::StaticClass();
    case SK_Object:
      return UObjectProperty::StaticClass();
    case SK_Class:
      return UClassProperty::StaticClass();
    case SK_Name:
      return UNameProperty::StaticClass();
    case SK_Str:
      return UStrProperty::StaticClass();
    case SK_Delegate:
      return UDelegateProperty::StaticClass();
    case SK_Array:
      return UArrayProperty::StaticClass();
    case SK_FixedArray:
      return UFixedArrayProperty::StaticClass();
    case SK_Map:
      return UMapProperty::StaticClass();
    case SK_Struct:
      return UStructProperty::StaticClass();
  }
  return nullptr;
}

// The element size a linked property of the type has.
INT ElementSizeOf(const FScriptType& Type) { return Type.Kind == SK_Filler ? 1 : Type.Size; }

// The function a delegate property "__Name__Delegate" stands for, in Scope or
// its parents.
UFunction* DelegateFunction(UStruct* Scope, const FString& PropertyName) {
  const INT Len = PropertyName.Len();
  if (!Scope || Len <= 12 || appStrnicmp(*PropertyName, "__", 2) != 0 ||
      appStricmp(*PropertyName + Len - 10, "__Delegate") != 0)
    return nullptr;
  const FString FunctionName = PropertyName.Mid(2, Len - 12);
  return FindField<UFunction>(Scope, *FunctionName);
}

// A new property of the type; containers get their inner properties, which
// are named as the object system names unnamed objects ("StrProperty0").
UProperty* NewScriptProperty(UObject* Outer, FName Name, const FScriptType& Type, const FScriptMember* Member,
                             DWORD Flags, UStruct* Scope) {
  UProperty* Property =
      (UProperty*)UObject::StaticConstructObject(PropertyClassOf(Type.Kind), Outer, Name, RF_Public);
  Property->PropertyFlags = (_WORD)Flags;
  Property->ArrayCount = 1;
  switch (Type.Kind) {
    case SK_Byte:
      ((UByteProperty*)Property)->Enum = Member && Member->Enum ? BuildScriptEnum(*Member->Enum, Scope) : nullptr;
      break;
    case SK_Object:
      ((UObjectProperty*)Property)->PropertyClass = Type.Class ? Type.Class() : UObject::StaticClass();
      break;
    case SK_Class:
      ((UClassProperty*)Property)->PropertyClass = UClass::StaticClass();
      ((UClassProperty*)Property)->MetaClass =
          Member && Member->MetaClass ? Member->MetaClass() : UObject::StaticClass();
      break;
    case SK_Delegate:
      ((UDelegateProperty*)Property)->Function = DelegateFunction(Scope, FString(*Name));
      break;
    case SK_Array:
      ((UArrayProperty*)Property)->Inner =
          NewScriptProperty(Property, NAME_None, *Type.Inner, nullptr, Flags, Scope);
      break;
    case SK_FixedArray:
      ((UFixedArrayProperty*)Property)->Inner =
          NewScriptProperty(Property, NAME_None, *Type.Inner, nullptr, Flags, Scope);
      ((UFixedArrayProperty*)Property)->Count = Type.Count;
      break;
    case SK_Map:
      ((UMapProperty*)Property)->Key = NewScriptProperty(Property, NAME_None, *Type.Inner, nullptr, Flags, Scope);
      ((UMapProperty*)Property)->Value =
          NewScriptProperty(Property, NAME_None, *Type.Value, nullptr, Flags, Scope);
      break;
    case SK_Struct:
      ((UStructProperty*)Property)->Struct = BuildScriptStruct(*Type.Struct, Scope);
      break;
    default:
      break;
  }
  // Inner properties sit at offset 0 of their container with their own size.
  if (!Outer->IsA(UStruct::StaticClass())) {
    Property->Offset = 0;
    Property->ElementSize = (_WORD)ElementSizeOf(Type);
  }
  return Property;
}

// Where Link puts each entry of a table (of a function's parameters: without
// MergeBools).
TArray<FScriptPlacement> PlaceMembers(const FScriptMember* Members, INT Num, INT Start, UBOOL MergeBools = 1) {
  TArray<FScriptPlacement> Places;
  INT Alignment = 1;
  ScriptLayoutWalk(
      Members, Num, Start, 1, Alignment, [&](INT, const FScriptPlacement& P) { Places.AddItem(P); }, MergeBools);
  return Places;
}

UField** ChildListTail(UStruct* Owner) {
  UField** Tail = &Owner->FirstChild;
  while (*Tail)
    Tail = &(*Tail)->Next;
  return Tail;
}

}  // namespace

void AddScriptMembers(UStruct* Owner, UStruct* Scope, const FScriptMember* Members, INT Num, INT Start,
                      UBOOL NativeOffsets) {
  const TArray<FScriptPlacement> Places = PlaceMembers(Members, Num, Start);
  UField** Tail = ChildListTail(Owner);
  for (INT i = 0; i < Num; i++) {
    const FScriptMember& M = Members[i];
    const FScriptPlacement& P = Places(i);
    const FString Name = M.IsFiller() ? ScriptFillerName(P.Offset) : FString(M.Name);
    UProperty* Property = NewScriptProperty(Owner, FName(*Name), *M.Type, &M, M.PropertyFlags, Scope);
    Property->ArrayCount = (_WORD)(M.IsFiller() ? P.Bytes : M.ArrayDim);
    if (NativeOffsets) {
      Property->Offset = (_WORD)P.Offset;
      Property->ElementSize = (_WORD)ElementSizeOf(*M.Type);
      if (M.Type->Kind == SK_Bool)
        ((UBoolProperty*)Property)->BitMask = M.BoolMask;
    }
    Property->Next = nullptr;
    *Tail = Property;
    Tail = &Property->Next;
  }
}

void DeclareScriptProperties(UClass* Class) {
  if (!Class || !Class->GetOuter())
    return;
  const FScriptClassLayout* Layout = FindScriptClassLayout(Class->GetOuter()->GetName(), Class->GetName());
  if (Layout)
    AddScriptMembers(Class, Class, Layout->Members, Layout->NumMembers, Layout->ParentUnpaddedSize, 1);
}

void SetEmptyScriptBody(UStruct* Struct) {
  Struct->Script.Empty();
  Struct->Script.AddItem((BYTE)EX_Return);
  Struct->Script.AddItem((BYTE)EX_Nothing);
}

UFunction* BuildScriptEvent(const FScriptEventLayout& Event, UClass* Class) {
  UFunction* Super = Class->GetSuperClass() ? FindField<UFunction>(Class->GetSuperClass(), Event.EventName) : nullptr;
  UFunction* Function = new (Class, FName(Event.EventName), RF_Public) UFunction(Super);
  Function->FunctionFlags = Event.FunctionFlags;
  if (Event.NativeIndex >= 0)
    Function->NativeIndex = (_WORD)Event.NativeIndex;
  AddScriptMembers(Function, Class, Event.Members, Event.NumMembers, 0, 0);
  if (Function->FunctionFlags & FUNC_Native) {
    // Raised as an event, the native runs in a frame of its own and reads its
    // arguments from this body: a parameter token per parameter, then the end
    // of the parameters (and a byte after it, which the native looks at).
    for (UField* Field = Function->FirstChild; Field; Field = Field->Next) {
      if (((UProperty*)Field)->PropertyFlags & CPF_ReturnParm)
        continue;
      const FObjectHandle Handle = UObject::GetObjectHandle(Field);
      Function->Script.AddItem((BYTE)EX_NativeParm);
      const INT At = Function->Script.Add(sizeof(Handle));
      appMemcpy(&Function->Script(At), &Handle, sizeof(Handle));
    }
    Function->Script.AddItem((BYTE)EX_EndFunctionParms);
    Function->Script.AddItem((BYTE)EX_Nothing);
  } else {
    SetEmptyScriptBody(Function);
  }
  Function->Link(GArchiveDummySave, 1);
  Function->ComputeParms();
  Function->Bind();
  *ChildListTail(Class) = Function;
  return Function;
}

UStruct* BuildScriptStruct(const FScriptStructLayout& Layout, UStruct* Scope) {
  // A struct with a home class is built in it: in the scope's class of that
  // name (the home class itself or the script class standing for it), else in
  // the native home class, so every package refers to the one struct there.
  const FScriptStructHome* Home = FindScriptStructHome(&Layout);
  UStruct* HomeInScope = nullptr;
  for (UStruct* S = Scope; S; S = S->GetInheritanceSuper()) {
    if (UStruct* Found = (UStruct*)UObject::StaticFindObject(UStruct::StaticClass(), S, Layout.Name, 1))
      return Found;
    if (Home && !HomeInScope && S->IsA(UClass::StaticClass()) && appStricmp(S->GetName(), Home->ClassName) == 0)
      HomeInScope = S;
  }
  if (HomeInScope && HomeInScope != Scope)
    return BuildScriptStruct(Layout, HomeInScope);
  if (Home && !HomeInScope) {
    UPackage* HomePackage = FindObject<UPackage>(nullptr, Home->PackageName);
    UClass* HomeClass = HomePackage ? FindObject<UClass>(HomePackage, Home->ClassName, 1) : nullptr;
    if (HomeClass)
      return BuildScriptStruct(Layout, HomeClass);
  }
  // A struct of a native class is native too: packages find it in memory.
  const DWORD Flags = (Scope->GetFlags() & RF_Native) ? RF_Public | RF_Native | RF_Transient : RF_Public;
  UStruct* Struct = new (Scope, FName(Layout.Name), Flags) UStruct((UStruct*)nullptr);
  AddScriptMembers(Struct, Scope, Layout.Members, Layout.NumMembers, 0, 0);
  Struct->Link(GArchiveDummySave, 1);
  return Struct;
}

UEnum* BuildScriptEnum(const FScriptEnumLayout& Layout, UStruct* Scope) {
  for (UStruct* S = Scope; S; S = S->GetInheritanceSuper())
    if (UEnum* Found = (UEnum*)UObject::StaticFindObject(UEnum::StaticClass(), S, Layout.Name, 1))
      return Found;
  UEnum* Enum = new (Scope, FName(Layout.Name), RF_Public) UEnum((UEnum*)nullptr);
  for (INT i = 0; i < Layout.Num; i++)
    Enum->Names.AddItem(FName(Layout.Names[i]));
  return Enum;
}

UClass* BuildScriptClass(const FScriptClassLayout& Layout, UObject* Package, UClass* SuperClass) {
  UClass* Native = Layout.StaticClass();
  UClass* Class = new (Package, FName(Layout.ClassName), RF_Public | RF_Standalone) UClass(SuperClass);
  Class->ClassFlags = Native->ClassFlags;
  Class->ConfigName = Native->ConfigName;
  Class->WithinClass = Native->WithinClass;
  Class->ClassConstructor = Native->ClassConstructor;
  Class->ClassStaticConstructor = Native->ClassStaticConstructor;
  // The structs whose home this class is, once, before any member uses them.
  const TArray<const FScriptStructLayout*> Structs = FindScriptStructsAtHome(Layout.PackageName, Layout.ClassName);
  for (INT i = 0; i < Structs.Num(); i++)
    BuildScriptStruct(*Structs(i), Class);
  AddScriptMembers(Class, Class, Layout.Members, Layout.NumMembers, Layout.ParentUnpaddedSize, 0);
  const TArray<const FScriptEventLayout*> Events = FindScriptEventLayouts(Layout.PackageName, Layout.ClassName);
  for (INT i = 0; i < Events.Num(); i++)
    BuildScriptEvent(*Events(i), Class);
  Class->Link(GArchiveDummySave, 1);
  Class->BuildDefaults();
  // The defaults are the native class's: each script value copied over.
  if (Class->GetDefaults() && Native->GetDefaults() && Native->GetPropertiesSize() == Class->GetPropertiesSize())
    for (UField* Field = Class->FirstChild; Field; Field = Field->Next) {
      if (!(Field->GetClass()->ClassFlags & CLASS_IsAUProperty))
        continue;
      UProperty* P = (UProperty*)Field;
      if (P->PropertyFlags & CPF_Native)
        continue;
      P->CopyCompleteValue(Class->GetDefaults() + P->Offset, Native->GetDefaults() + P->Offset);
    }
  // The home structs are fields of the class, after its properties and
  // functions, so the package carries them.
  for (INT i = 0; i < Structs.Num(); i++) {
    UStruct* Struct = (UStruct*)UObject::StaticFindObject(UStruct::StaticClass(), Class, Structs(i)->Name, 1);
    UField** Tail = &Class->FirstChild;
    while (Struct && *Tail && *Tail != Struct)
      Tail = &(*Tail)->Next;
    if (Struct && !*Tail) {
      Struct->Next = nullptr;
      *Tail = Struct;
    }
  }
  return Class;
}

// Loaded classes that replace native ones

namespace {

// A name as appStricmp compares it: letters folded to lower case.
std::string LowerKey(const TCHAR* Name) {
  std::string Key(Name ? Name : "");
  for (char& C : Key)
    C = appToLower(C);
  return Key;
}

// How a loaded property differs from the table entry placed at P (kind,
// offset, element size, array count, bool mask); empty when it does not.
FString LayoutDifference(UProperty* Loaded, const FScriptMember& M, const FScriptPlacement& P) {
  const INT ArrayCount = M.IsFiller() ? P.Bytes : M.ArrayDim;
  const INT ElementSize = ElementSizeOf(*M.Type);
  if (Loaded->GetClass() != PropertyClassOf(M.Type->Kind))
    return FString::Printf("kind %s, native kind %s", Loaded->GetClass()->GetName(),
                           PropertyClassOf(M.Type->Kind)->GetName());
  if (Loaded->Offset != P.Offset)
    return FString::Printf("offset %i, native offset %i", Loaded->Offset, P.Offset);
  if (Loaded->ElementSize != ElementSize)
    return FString::Printf("element size %i, native element size %i", Loaded->ElementSize, ElementSize);
  if (Loaded->ArrayCount != ArrayCount)
    return FString::Printf("array count %i, native array count %i", Loaded->ArrayCount, ArrayCount);
  if (M.Type->Kind == SK_Bool && ((UBoolProperty*)Loaded)->BitMask != P.BoolMask)
    return FString::Printf("bool mask 0x%08X, native bool mask 0x%08X", ((UBoolProperty*)Loaded)->BitMask, P.BoolMask);
  return FString();
}

}  // namespace

UBOOL MatchesNativeLayout(UClass* Class, FString* Property, FString* Error) {
  if (!Class || !(Class->GetFlags() & RF_Native) || !Class->GetOuter())
    return 1;
  const FScriptClassLayout* Layout = FindScriptClassLayout(Class->GetOuter()->GetName(), Class->GetName());
  if (!Layout)
    return 1;
  auto Fail = [&](const FString& Name, const FString& What) {
    if (Property)
      *Property = Name;
    if (Error)
      *Error = What;
    return (UBOOL)0;
  };
  const TArray<FScriptPlacement> Places = PlaceMembers(Layout->Members, Layout->NumMembers, Layout->ParentUnpaddedSize);
  // The class's own properties by name ignoring letter case, the first in chain
  // order for a name: every member is looked up once (a class of hundreds of
  // members is checked each time its package loads).
  std::unordered_map<std::string, UProperty*> Own;
  for (UField* Field = Class->FirstChild; Field && Field->GetOuter() == Class; Field = Field->Next)
    if (Field->GetClass()->ClassFlags & CLASS_IsAUProperty)
      Own.emplace(LowerKey(Field->GetName()), (UProperty*)Field);
  std::unordered_set<std::string> Names;
  for (INT i = 0; i < Layout->NumMembers; i++) {
    const FScriptMember& M = Layout->Members[i];
    const FScriptPlacement& P = Places(i);
    const FString Name = M.IsFiller() ? ScriptFillerName(P.Offset) : FString(M.Name);
    std::string Key = LowerKey(*Name);
    const auto Found = Own.find(Key);
    if (Found == Own.end())
      return Fail(Name, FString("missing"));
    Names.insert(std::move(Key));
    const FString Difference = LayoutDifference(Found->second, M, P);
    if (Difference.Len())
      return Fail(Name, Difference);
  }
  for (UField* Field = Class->FirstChild; Field && Field->GetOuter() == Class; Field = Field->Next)
    if ((Field->GetClass()->ClassFlags & CLASS_IsAUProperty) && !Names.count(LowerKey(Field->GetName())))
      return Fail(FString(Field->GetName()), FString("not in the native class"));
  if (Class->GetPropertiesSize() != Layout->Size)
    return Fail(FString("(size)"), FString::Printf("size %i, native size %i", Class->GetPropertiesSize(), Layout->Size));

  // Events: native code fills the record and ProcessEvent copies the
  // function's parameter block from it, so the block must be the record's.
  const TArray<const FScriptEventLayout*> Events = FindScriptEventLayouts(Layout->PackageName, Layout->ClassName);
  for (INT e = 0; e < Events.Num(); e++) {
    const FScriptEventLayout& Event = *Events(e);
    UFunction* Function = nullptr;
    for (UField* Field = Class->FirstChild; Field && !Function; Field = Field->Next)
      if (Field->GetOuter() == Class && (Field->GetClass()->ClassFlags & CLASS_IsAUFunction) &&
          appStricmp(Field->GetName(), Event.EventName) == 0)
        Function = (UFunction*)Field;
    if (!Function)
      continue;  // an event the script half lacks is never raised
    const FString Where = FString::Printf("%s (event)", Event.EventName);
    const TArray<FScriptPlacement> Parms = PlaceMembers(Event.Members, Event.NumMembers, 0, 0);
    UField* Field = Function->FirstChild;
    for (INT i = 0; i < Event.NumMembers; i++, Field = Field->Next) {
      const FScriptMember& M = Event.Members[i];
      const FScriptPlacement& P = Parms(i);
      if (!Field || !(Field->GetClass()->ClassFlags & CLASS_IsAUProperty) ||
          !(((UProperty*)Field)->PropertyFlags & CPF_Parm))
        return Fail(Where, FString::Printf("parameter %s missing", M.Name));
      UProperty* Loaded = (UProperty*)Field;
      const DWORD Kinds = CPF_Parm | CPF_OutParm | CPF_ReturnParm;
      FString Difference = LayoutDifference(Loaded, M, P);
      if (!Difference.Len() && (Loaded->PropertyFlags & Kinds) != (M.PropertyFlags & Kinds))
        Difference = FString::Printf("parameter flags 0x%X, native parameter flags 0x%X", Loaded->PropertyFlags & Kinds,
                                     M.PropertyFlags & Kinds);
      if (Difference.Len())
        return Fail(Where, FString::Printf("parameter %s: %s", Loaded->GetName(), *Difference));
    }
    if (Field && (Field->GetClass()->ClassFlags & CLASS_IsAUProperty) && (((UProperty*)Field)->PropertyFlags & CPF_Parm))
      return Fail(Where, FString::Printf("parameter %s not in the native record", Field->GetName()));
  }
  return 1;
}

FString NativeBaseProblem(UClass* Class) {
  // The root's properties are its own header.
  if (!Class || Class == UObject::StaticClass())
    return FString();
  UClass* Native = nullptr;
  INT Steps = GObjObjects.Num();
  for (UStruct* S = Class->GetInheritanceSuper(); S && !Native; S = S->GetInheritanceSuper()) {
    if (Steps-- <= 0 || S == Class)
      return FString("its parent chain comes back to it");
    if (!S->IsA(UClass::StaticClass()))
      return FString::Printf("its parent chain passes %s, which is no class", *S->GetFullName());
    if (S->GetFlags() & RF_Native)
      Native = (UClass*)S;
  }
  if (!Native)
    return FString("its parent chain reaches no native class");
  const FScriptClassLayout* Layout =
      Native->GetOuter() ? FindScriptClassLayout(Native->GetOuter()->GetName(), Native->GetName()) : nullptr;
  const INT NativeEnd = Layout ? Layout->UnpaddedSize : Native->UnpaddedSize;
  const INT Start = Class->GetOwnPropertiesStart();
  if (Start < NativeEnd)
    return FString::Printf("its properties would start at %i, inside the %i bytes of native class %s", Start, NativeEnd,
                           Native->GetName());
  return FString();
}

void VerifyLoadedNativeClass(UClass* Class) {
  FString Property, Error;
  if (!MatchesNativeLayout(Class, &Property, &Error))
    GError->Logf("Package %s: class %s does not match its native class: property %s: %s", Class->GetOuter()->GetName(),
                 Class->GetName(), *Property, *Error);
}

namespace {
// A loader serves Package: its file was opened and accepted.
bool HasLoaderFor(UObject* Package) {
  for (INT i = 0; i < GObjLoaders.Num(); ++i)
    if (UObject::GetLoader(i)->LinkerRoot == Package) return true;
  return false;
}
}  // namespace

INT BindNativeClassesToPackages() {
  // The iterator re-reads the object count on every step, so classes the loads
  // add are visited too; they come with a linker and are passed over.
  // A package whose file could not be opened or was refused is tried once: its
  // other classes are passed over, so its refusal is reported once.
  TArray<UObject*> Unreadable;
  for (FObjectIterator It(UClass::StaticClass()); It; ++It) {
    UClass* Class = (UClass*)*It;
    UObject* const Package = Class->GetOuter();
    if (Class->GetLinker() || !Package || Unreadable.FindItemIndex(Package) != INDEX_NONE) continue;
    UObject::StaticLoadObject(UClass::StaticClass(), Package, Class->GetName(), nullptr,
                              LOAD_Carried2000 | LOAD_Carried0002, nullptr);
    if (!Class->GetLinker() && !HasLoaderFor(Package)) Unreadable.AddItem(Package);
  }
  // A load binds the parents of its class too.
  INT Bound = 0;
  for (FObjectIterator It(UClass::StaticClass()); It; ++It)
    Bound += (It->GetFlags() & RF_Native) && It->GetLinker();
  return Bound;
}
