// The script-package composer: tables of a native package become script
// classes of a package of their own, declared script-only content joins them,
// and the package is saved.
#include "Tools/ScriptKit/ScriptPackageComposer.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "Core/Object/ClassBuilder.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Core/Script/ScriptTokens.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tools/ScriptKit/ScriptAssemblyText.h"
#include "Tools/ScriptKit/ScriptDeclarationWords.h"

namespace {

UBOOL IsBlank(char C) { return IsScriptBlank(C); }

using FResolveClass = std::function<UClass*(const std::string&)>;

// The struct or enum Name seen from Scope: one of Scope or its parents, or
// "<Class>.<Name>" of any class; structs of a native class's tables are built
// in it the first time.
UField* FindTypeField(UStruct* Scope, const std::string& Name, UClass* Kind, const FResolveClass& Resolve) {
  std::vector<UStruct*> Chain;
  std::string Own = Name;
  const size_t Dot = Name.rfind('.');
  if (Dot != std::string::npos) {
    UClass* Owner = Resolve(Name.substr(0, Dot));
    // "Actor.PointRegion": a class of any package.
    if (!Owner)
      Owner = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, Name.substr(0, Dot).c_str());
    if (!Owner)
      return nullptr;
    Chain.push_back(Owner);
    Own = Name.substr(Dot + 1);
  } else {
    for (UStruct* S = Scope; S; S = S->GetInheritanceSuper()) Chain.push_back(S);
  }
  for (UStruct* S : Chain) {
    for (UStruct* In = S; In; In = In->GetInheritanceSuper()) {
      if (UObject* Found = UObject::StaticFindObject(Kind, In, Own.c_str(), 1))
        return (UField*)Found;
      if (Dot == std::string::npos)
        break;
    }
  }
  if (Kind != UStruct::StaticClass())
    return nullptr;
  for (UStruct* S : Chain) {
    for (UStruct* In = S; In; In = In->GetInheritanceSuper()) {
      if (!In->IsA(UClass::StaticClass()) || !In->GetOuter())
        continue;
      const TArray<const FScriptStructLayout*> Structs = FindScriptStructsAtHome(In->GetOuter()->GetName(), In->GetName());
      for (INT i = 0; i < Structs.Num(); i++)
        if (appStricmp(Structs(i)->Name, Own.c_str()) == 0)
          return BuildScriptStruct(*Structs(i), In);
    }
  }
  return nullptr;
}

// The function a delegate names: one of the class or its parents.
UFunction* FindDelegateFunction(UStruct* Scope, const std::string& Name) {
  for (UStruct* S = Scope; S; S = S->GetInheritanceSuper())
    if (S->IsA(UClass::StaticClass()))
      return FindField<UFunction>(S, Name.c_str());
  return nullptr;
}

UClass* PropertyClassOf(const std::string& Kind) {
  if (Kind == "byte" || Kind == "enum") return UByteProperty::StaticClass();
  if (Kind == "int") return UIntProperty::StaticClass();
  if (Kind == "bool") return UBoolProperty::StaticClass();
  if (Kind == "float") return UFloatProperty::StaticClass();
  if (Kind == "name") return UNameProperty::StaticClass();
  if (Kind == "string") return UStrProperty::StaticClass();
  if (Kind == "object") return UObjectProperty::StaticClass();
  if (Kind == "class") return UClassProperty::StaticClass();
  if (Kind == "struct") return UStructProperty::StaticClass();
  if (Kind == "delegate") return UDelegateProperty::StaticClass();
  return UArrayProperty::StaticClass();
}

// A delegate property whose function is named once the class's functions exist.
struct FPendingDelegate {
  UDelegateProperty* Property;
  std::string Function, Where;
};

// A new property of a declared type in Outer (a struct, or the array property
// holding it). Null with Problem when a class, struct or enum is unknown.
UProperty* NewDeclaredProperty(UObject* Outer, FName Name, const FScriptDeclaredType& Type, DWORD Flags,
                               UStruct* Scope, const FResolveClass& Resolve, std::vector<FPendingDelegate>* Delegates,
                               FString* Problem) {
  UProperty* Property =
      (UProperty*)UObject::StaticConstructObject(PropertyClassOf(Type.Kind), Outer, Name, RF_Public);
  Property->PropertyFlags = (_WORD)Flags;
  Property->ArrayCount = 1;
  if (Type.Kind == "enum") {
    UEnum* Enum = (UEnum*)FindTypeField(Scope, Type.Target, UEnum::StaticClass(), Resolve);
    if (!Enum) {
      *Problem = FString::Printf("no enum %s", Type.Target.c_str());
      return nullptr;
    }
    ((UByteProperty*)Property)->Enum = Enum;
  } else if (Type.Kind == "byte") {
    ((UByteProperty*)Property)->Enum = nullptr;
  } else if (Type.Kind == "object" || Type.Kind == "class") {
    UClass* Target = UObject::StaticClass();
    if (!Type.Target.empty() && !(Target = Resolve(Type.Target))) {
      *Problem = FString::Printf("no class %s", Type.Target.c_str());
      return nullptr;
    }
    if (Type.Kind == "class") {
      ((UClassProperty*)Property)->PropertyClass = UClass::StaticClass();
      ((UClassProperty*)Property)->MetaClass = Target;
    } else {
      ((UObjectProperty*)Property)->PropertyClass = Target;
    }
  } else if (Type.Kind == "struct") {
    UStruct* Struct = (UStruct*)FindTypeField(Scope, Type.Target, UStruct::StaticClass(), Resolve);
    if (!Struct) {
      *Problem = FString::Printf("no struct %s", Type.Target.c_str());
      return nullptr;
    }
    ((UStructProperty*)Property)->Struct = Struct;
  } else if (Type.Kind == "delegate") {
    UFunction* Function = FindDelegateFunction(Scope, Type.Target);
    ((UDelegateProperty*)Property)->Function = Function;
    if (!Function) {
      if (!Delegates) {
        *Problem = FString::Printf("no function %s", Type.Target.c_str());
        return nullptr;
      }
      Delegates->push_back(FPendingDelegate{(UDelegateProperty*)Property, Type.Target, ""});
    }
  } else if (Type.Kind == "array") {
    UProperty* Inner =
        NewDeclaredProperty(Property, NAME_None, Type.Inner[0], Flags & ~(CPF_Parm | CPF_OutParm | CPF_ReturnParm |
                                                                            CPF_OptionalParm),
                            Scope, Resolve, Delegates, Problem);
    if (!Inner)
      return nullptr;
    ((UArrayProperty*)Property)->Inner = Inner;
  }
  if (!Outer->IsA(UStruct::StaticClass()))
    Property->Offset = 0;
  return Property;
}

// Appends declared properties to Owner's children; Where names the owner in
// problems ("property", "parameter").
UBOOL AddDeclaredProperties(UStruct* Owner, UStruct* Scope, const std::vector<const FScriptDeclaredVar*>& Vars,
                            DWORD ExtraFlags, const FResolveClass& Resolve, std::vector<FPendingDelegate>* Delegates,
                            FString* Problem) {
  UField** Tail = &Owner->FirstChild;
  while (*Tail) Tail = &(*Tail)->Next;
  for (const FScriptDeclaredVar* Var : Vars) {
    FString What;
    const size_t Pending = Delegates ? Delegates->size() : 0;
    UProperty* Property = NewDeclaredProperty(Owner, FName(Var->Name.c_str()), Var->Type, Var->Flags | ExtraFlags,
                                              Scope, Resolve, Delegates, &What);
    if (!Property) {
      const UBOOL IsParm = (Var->Flags & CPF_Parm) != 0;
      *Problem = FString::Printf("%s %s: %s",
                                 (Var->Flags & CPF_ReturnParm) ? "return value"
                                 : IsParm                      ? "parameter"
                                 : Owner->IsA(UFunction::StaticClass()) ? "local"
                                                                        : "property",
                                 Var->Name.c_str(), *What);
      return 0;
    }
    if (Delegates)
      for (size_t i = Pending; i < Delegates->size(); i++) (*Delegates)[i].Where = Var->Source;
    Property->ArrayCount = (_WORD)Var->Count;
    Property->Next = nullptr;
    *Tail = Property;
    Tail = &Property->Next;
  }
  return 1;
}

// Checks that a struct or array text names only members the struct has, so
// a literal of the wrong shape is refused rather than partly skipped. At moves
// past the value.
UBOOL CheckLiteralShape(UProperty* Property, const TCHAR*& At, FString* Problem) {
  auto SkipValue = [&]() {
    if (*At == '"') {
      for (At++; *At && *At != '"'; At++)
        if (*At == '\\' && At[1])
          At++;
      if (*At)
        At++;
      return;
    }
    INT Depth = 0;
    for (; *At; At++) {
      if (*At == '(')
        Depth++;
      else if (*At == ')' && Depth-- == 0)
        return;
      else if (*At == ',' && Depth == 0)
        return;
    }
  };
  UStructProperty* StructProperty = Cast<UStructProperty>(Property);
  UArrayProperty* ArrayProperty = Cast<UArrayProperty>(Property);
  if ((!StructProperty && !ArrayProperty) || *At != '(') {
    SkipValue();
    return 1;
  }
  At++;
  while (*At && *At != ')') {
    if (ArrayProperty) {
      if (!CheckLiteralShape(ArrayProperty->Inner, At, Problem))
        return 0;
    } else {
      std::string Name;
      while (*At && *At != '=' && *At != '[' && *At != ')' && *At != ',') Name += *At++;
      UProperty* Member = nullptr;
      for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(StructProperty->Struct); It && !Member; ++It)
        if (appStricmp(It->GetName(), Name.c_str()) == 0)
          Member = *It;
      if (!Member) {
        *Problem = FString::Printf("struct %s has no member \"%s\"", StructProperty->Struct->GetName(), Name.c_str());
        return 0;
      }
      if (*At == '[') {
        INT Index = 0;
        for (At++; *At >= '0' && *At <= '9'; At++) Index = Index * 10 + (*At - '0');
        if (*At == ']')
          At++;
        if (Index >= Member->ArrayCount) {
          *Problem = FString::Printf("%s[%i]: index out of range (count %i)", Member->GetName(), Index,
                                     (INT)Member->ArrayCount);
          return 0;
        }
      }
      if (*At != '=') {
        *Problem = FString::Printf("struct %s: expected %s=<value>", StructProperty->Struct->GetName(), Name.c_str());
        return 0;
      }
      At++;
      if (!CheckLiteralShape(Member, At, Problem))
        return 0;
    }
    if (*At == ',')
      At++;
  }
  if (*At == ')')
    At++;
  return 1;
}

// The text with "<Package>." paths into the package being composed made paths
// into the composed package, which has another name until it is saved.
std::string ToComposedPaths(const std::string& Text, const std::string& Package, const std::string& Composed) {
  std::string Out;
  const std::string Key = ScriptLower(Package) + ".";
  for (size_t i = 0; i < Text.size();) {
    const UBOOL Start = i == 0 || !(isalnum((unsigned char)Text[i - 1]) || Text[i - 1] == '_' || Text[i - 1] == '.');
    if (Start && ScriptLower(Text.substr(i, Key.size())) == Key) {
      Out += Composed + ".";
      i += Key.size();
    } else {
      Out += Text[i++];
    }
  }
  return Out;
}

// Imports a default line's text into a value of Property at Data.
UBOOL ImportValue(UProperty* Property, BYTE* Data, const std::string& Text, FString* Problem) {
  const TCHAR* At = Text.c_str();
  if (!CheckLiteralShape(Property, At, Problem))
    return 0;
  const TCHAR* End = Property->ImportText(Text.c_str(), Data, PPF_Delimited);
  while (End && IsBlank(*End)) End++;
  if (!End || *End) {
    *Problem = FString::Printf("cannot import \"%s\"", Text.c_str());
    return 0;
  }
  return 1;
}

// Imports a default line's text into the class's defaults.
// A default line into the values at Base (an object of Class, or the class's
// defaults when null).
UBOOL ImportDefault(UClass* Class, BYTE* Base, const FScriptDeclaredDefault& Default, const std::string& Package,
                    const std::string& Composed, FString* Problem) {
  UProperty* Property = FindField<UProperty>(Class, Default.Name.c_str());
  if (!Property) {
    *Problem = "no such property";
    return 0;
  }
  // Native and transient values are not saved with the class.
  if (Property->PropertyFlags & (CPF_Native | CPF_Transient)) {
    *Problem = "the property's value is not saved";
    return 0;
  }
  // A native fixed array is one property holding every element: an indexed
  // line sets one element of its inner property.
  UProperty* Element = Property;
  INT Count = Property->ArrayCount;
  UFixedArrayProperty* Fixed = Cast<UFixedArrayProperty>(Property);
  if (Fixed && Default.bIndexed && Fixed->Inner) {
    Element = Fixed->Inner;
    Count = Fixed->Count;
  }
  if (Default.Index >= Count) {
    *Problem = FString::Printf("index out of range (count %i)", Count);
    return 0;
  }
  if (!Base)
    Base = Class->GetDefaults();
  if (!Base) {
    *Problem = "the class has no defaults";
    return 0;
  }
  BYTE* Data = Base + Property->Offset + Default.Index * Element->ElementSize;
  std::string Text = Default.Text;
  if (Element->IsA(UObjectProperty::StaticClass()) || Element->IsA(UArrayProperty::StaticClass()) ||
      Element->IsA(UStructProperty::StaticClass())) {
    Text = ToComposedPaths(Text, Package, Composed);
    if (!ImportValue(Element, Data, Text, Problem)) {
      if (Text != Default.Text && Problem->Len() && appStrstr(**Problem, "cannot import"))
        *Problem = FString::Printf("cannot import \"%s\"", Default.Text.c_str());
      return 0;
    }
    return 1;
  }
  return ImportValue(Element, Data, Text, Problem);
}

// The bit of a probe event's name, or 0 for a name that is not one.
QWORD ProbeBit(const std::string& Name) {
  const FName Found(Name.c_str(), NameFindOnly);
  const INT Index = Found.GetIndex();
  if (Found == NAME_None || Index < NAME_PROBEMIN || Index >= NAME_PROBEMAX)
    return 0;
  return (QWORD)1 << (Index - NAME_PROBEMIN);
}

// The probe events among a struct's own functions.
QWORD OwnProbeMask(UStruct* Struct) {
  QWORD Mask = 0;
  for (UField* Field = Struct->FirstChild; Field; Field = Field->Next)
    if (Field->IsA(UFunction::StaticClass()) && Field->GetOuter() == Struct)
      Mask |= ProbeBit(Field->GetName());
  return Mask;
}

// A new property of Outer like From: its kind, flags, element count and the
// classes, struct, enumeration or inner properties it refers to.
UProperty* CopyProperty(UProperty* From, UObject* Outer) {
  const UBOOL InStruct = Outer->IsA(UStruct::StaticClass());
  UProperty* To = (UProperty*)UObject::StaticConstructObject(From->GetClass(), Outer,
                                                             InStruct ? From->GetFName() : FName(NAME_None), RF_Public);
  To->PropertyFlags = From->PropertyFlags;
  To->ArrayCount = From->ArrayCount;
  if (!InStruct) {
    // Inner properties sit at offset 0 of their container.
    To->Offset = From->Offset;
    To->ElementSize = From->ElementSize;
  }
  if (UByteProperty* Byte = Cast<UByteProperty>(To)) {
    Byte->Enum = ((UByteProperty*)From)->Enum;
  } else if (UClassProperty* ClassRef = Cast<UClassProperty>(To)) {
    ClassRef->PropertyClass = ((UClassProperty*)From)->PropertyClass;
    ClassRef->MetaClass = ((UClassProperty*)From)->MetaClass;
  } else if (UObjectProperty* ObjectRef = Cast<UObjectProperty>(To)) {
    ObjectRef->PropertyClass = ((UObjectProperty*)From)->PropertyClass;
  } else if (UStructProperty* Struct = Cast<UStructProperty>(To)) {
    Struct->Struct = ((UStructProperty*)From)->Struct;
  } else if (UDelegateProperty* Delegate = Cast<UDelegateProperty>(To)) {
    Delegate->Function = ((UDelegateProperty*)From)->Function;
  } else if (UArrayProperty* Array = Cast<UArrayProperty>(To)) {
    Array->Inner = CopyProperty(((UArrayProperty*)From)->Inner, Array);
  } else if (UFixedArrayProperty* Fixed = Cast<UFixedArrayProperty>(To)) {
    Fixed->Inner = CopyProperty(((UFixedArrayProperty*)From)->Inner, Fixed);
    Fixed->Count = ((UFixedArrayProperty*)From)->Count;
  } else if (UMapProperty* Map = Cast<UMapProperty>(To)) {
    Map->Key = CopyProperty(((UMapProperty*)From)->Key, Map);
    Map->Value = CopyProperty(((UMapProperty*)From)->Value, Map);
  }
  return To;
}

// An override's parameters and return value: copies of its super function's.
void CopyParameters(UFunction* Function, UFunction* SuperFunction) {
  UField** Tail = &Function->FirstChild;
  for (UField* Field = SuperFunction->FirstChild; Field; Field = Field->Next) {
    if (!(Field->GetClass()->ClassFlags & CLASS_IsAUProperty) || !(((UProperty*)Field)->PropertyFlags & CPF_Parm))
      break;
    UProperty* Copy = CopyProperty((UProperty*)Field, Function);
    Copy->Next = nullptr;
    *Tail = Copy;
    Tail = &Copy->Next;
  }
}

// "Class.Function" or "Class.State.Function".
FString FunctionPath(UFunction* Function) {
  FString Path = Function->GetName();
  for (UObject* Outer = Function->GetOuter(); Outer && !Outer->IsA(UPackage::StaticClass()); Outer = Outer->GetOuter())
    Path = FString::Printf("%s.%s", Outer->GetName(), *Path);
  return Path;
}

// The function Name of Struct or its parents, which an override of that name
// in a struct derived from it overrides. A native class met on the way that
// has an event of that name in its tables but does not carry its function
// (its script package is not loaded in this process) gets it first, as loading
// that package would give it, so that the override refers to the event by its
// path in the native class's package.
UFunction* FindSuperFunction(UStruct* Struct, const std::string& Name) {
  if (UFunction* Found = FindField<UFunction>(Struct, Name.c_str()))
    return Found;
  for (UStruct* S = Struct; S; S = S->GetInheritanceSuper()) {
    if (S->GetClass() != UClass::StaticClass() || !(S->GetFlags() & RF_Native) || !S->GetOuter())
      continue;
    UClass* Native = (UClass*)S;
    const TArray<const FScriptEventLayout*> Events = FindScriptEventLayouts(Native->GetOuter()->GetName(),
                                                                            Native->GetName());
    for (INT i = 0; i < Events.Num(); i++) {
      if (appStricmp(Events(i)->EventName, Name.c_str()) != 0)
        continue;
      UFunction* Event = BuildScriptEvent(*Events(i), Native);
      Native->Link(GArchiveDummySave, 0);  // its function table
      return Event;
    }
  }
  return nullptr;
}

UPackage* FindPackage(const TCHAR* Name) {
  return (UPackage*)UObject::StaticFindObject(UPackage::StaticClass(), nullptr, Name, 1);
}

// Unnamed properties (an array's inner) take their names from a count per
// property class. Declaring members in another package's classes leaves the
// counts as they were, so a package's names do not depend on which of those
// declarations earlier packages made.
class FPropertyNumbering {
public:
  FPropertyNumbering() {
    for (TObjectIterator<UClass> It; It; ++It)
      if (It->IsChildOf(UProperty::StaticClass()))
        Saved.emplace_back(*It, It->ClassUnique);
  }
  ~FPropertyNumbering() {
    for (const auto& [Class, Count] : Saved)
      Class->ClassUnique = Count;
  }
  FPropertyNumbering(const FPropertyNumbering&) = delete;
  FPropertyNumbering& operator=(const FPropertyNumbering&) = delete;

private:
  std::vector<std::pair<UClass*, INT>> Saved;
};

// A tabled class of another package that is not bound to its script package
// has no properties yet, so a composed child would not see the members it
// inherits from it. Declares them at their native places, as its script
// package would (binding replaces them); only for a table with script members,
// and never on the root.
void DeclareForeignParentProperties(UClass* Parent, const FScriptClassLayout* Layout) {
  if (!Parent || !Layout || !Parent->GetSuperClass() || Parent->GetLinker())
    return;
  for (UField* Field = Parent->FirstChild; Field; Field = Field->Next)
    if (Field->GetClass()->ClassFlags & CLASS_IsAUProperty)
      return;
  UBOOL HasScriptMembers = 0;
  for (INT i = 0; i < Layout->NumMembers; i++)
    HasScriptMembers |= !Layout->Members[i].IsFiller() && !(Layout->Members[i].PropertyFlags & CPF_Native);
  if (!HasScriptMembers)
    return;
  const FPropertyNumbering KeepNumbers;
  DeclareScriptProperties(Parent);
  FArchive DummyAr;
  Parent->Link(DummyAr, 0);
}

}  // namespace

void DeclareNativeClassChainProperties(UClass* Native) {
  std::vector<UClass*> Chain;
  for (UClass* C = Native; C; C = C->GetSuperClass())
    Chain.push_back(C);
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
    DeclareForeignParentProperties(*It, FindScriptClassLayout((*It)->GetOuter()->GetName(), (*It)->GetName()));
}

namespace {

// The composed class's inherited script values: the native class's defaults
// (its static constructor may have changed them), copied over the parent's,
// whether the parent is of this package or another.
void CopyInheritedNativeDefaults(UClass* Class, UClass* Native) {
  if (!Class->GetDefaults() || !Native->GetDefaults() || Native->GetPropertiesSize() != Class->GetPropertiesSize())
    return;
  for (TFieldIterator<UProperty> It(Class->GetSuperClass()); It; ++It) {
    UProperty* P = *It;
    if (!(P->PropertyFlags & CPF_Native))
      P->CopyCompleteValue(Class->GetDefaults() + P->Offset, Native->GetDefaults() + P->Offset);
  }
}

}  // namespace

UBOOL FScriptPackageComposer::ReadDeclarationFile(const TCHAR* Filename, FString* Error) {
  FString Text;
  if (!appLoadFileToString(Text, Filename)) {
    if (Error)
      *Error = FString::Printf("%s: cannot read", Filename);
    return 0;
  }
  return ParseDeclarations(std::string(*Text), Filename, Error);
}

std::vector<std::string> FScriptPackageComposer::PackageNames() const {
  std::vector<std::string> Names;
  auto Add = [&](const std::string& Name) {
    for (const std::string& Have : Names)
      if (ScriptLower(Have) == ScriptLower(Name))
        return;
    Names.push_back(Name);
  };
  // Core first: every other package builds on it.
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout)
    if (appStricmp(Layout->PackageName, "Core") == 0)
      Add(Layout->PackageName);
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout)
    Add(Layout->PackageName);
  for (const std::string& Name : DeclaredOrder) Add(Name);
  return Names;
}

UClass* FScriptPackageComposer::ComposedClass(UClass* Native) const {
  auto Found = Composed.find(Native);
  return Found == Composed.end() ? nullptr : Found->second;
}

UPackage* FScriptPackageComposer::Compose(const TCHAR* PackageName, FString* Error) {
  auto Fail = [&](const FString& What) {
    if (Error)
      *Error = What;
    return (UPackage*)nullptr;
  };
  // The native package keeps its name: the composed one gets a free one (the
  // file's name gives the package its name when it loads).
  FString ComposedName = FString::Printf("ScriptPackageComposer_%s", PackageName);
  for (INT i = 1; FindPackage(*ComposedName); i++)
    ComposedName = FString::Printf("ScriptPackageComposer_%s_%i", PackageName, i);
  UPackage* Package = UObject::CreatePackage(nullptr, *ComposedName);

  // The native classes with tables, composed parents first: a class whose
  // parent is of this package and tabled waits for it.
  std::vector<const FScriptClassLayout*> Layouts;
  for (const FScriptClassLayout* Layout = GetFirstScriptClassLayout(); Layout; Layout = Layout->NextLayout)
    if (appStricmp(Layout->PackageName, PackageName) == 0)
      Layouts.push_back(Layout);
  std::vector<UClass*> Built;
  std::map<UClass*, UClass*> Here;  // this package's native classes and their composed ones
  for (size_t Done = 0; Done < Layouts.size();) {
    const size_t Before = Done;
    for (const FScriptClassLayout* Layout : Layouts) {
      UClass* Native = Layout->StaticClass();
      if (Here.count(Native))
        continue;
      UClass* Super = Native->GetSuperClass();
      const FScriptClassLayout* SuperLayout =
          Super ? FindScriptClassLayout(Super->GetOuter()->GetName(), Super->GetName()) : nullptr;
      const UBOOL SuperHere = SuperLayout && appStricmp(SuperLayout->PackageName, PackageName) == 0;
      if (SuperHere && !Here.count(Super))
        continue;
      // Every class sees each member it inherits from the foreign parent's
      // whole chain: its defaults then carry what its native constructor set
      // whatever was composed before it.
      if (!SuperHere)
        DeclareNativeClassChainProperties(Super);
      UClass* Class = BuildScriptClass(*Layout, Package, SuperHere ? Here[Super] : Super);
      CopyInheritedNativeDefaults(Class, Native);
      Here[Native] = Class;
      Composed[Native] = Class;
      Built.push_back(Class);
      Done++;
    }
    if (Done == Before)
      return Fail(FString::Printf("package %s: the tabled classes' parents form a loop", PackageName));
  }

  // Names of this package's classes: composed and declared.
  std::map<std::string, UClass*> Local;
  for (UClass* Class : Built) Local[ScriptLower(Class->GetName())] = Class;
  auto Resolve = [&](const std::string& Name) -> UClass* {
    auto Found = Local.find(ScriptLower(Name));
    if (Found != Local.end())
      return Found->second;
    std::string PackagePart = "Core", ClassPart = Name;
    const size_t Dot = Name.find('.');
    if (Dot != std::string::npos) {
      PackagePart = Name.substr(0, Dot);
      ClassPart = Name.substr(Dot + 1);
    }
    UPackage* Native = FindPackage(PackagePart.c_str());
    UClass* Class = Native ? (UClass*)UObject::StaticFindObject(UClass::StaticClass(), Native, ClassPart.c_str(), 1)
                           : nullptr;
    auto Mine = Here.find(Class);
    return Mine != Here.end() ? Mine->second : Class;
  };

  // A native within class or property class of this package becomes its
  // composed class, so the package refers to its own export.
  auto ComposedHere = [&](UClass* Native) -> UClass* {
    auto Found = Here.find(Native);
    return Found == Here.end() ? nullptr : Found->second;
  };
  // An array's element property too.
  std::function<void(UField*)> ComposeTarget = [&](UField* Field) {
    if (UClassProperty* P = Cast<UClassProperty>(Field)) {
      if (UClass* Meta = ComposedHere(P->MetaClass))
        P->MetaClass = Meta;
    } else if (UObjectProperty* P = Cast<UObjectProperty>(Field)) {
      if (UClass* Target = ComposedHere(P->PropertyClass))
        P->PropertyClass = Target;
    } else if (UArrayProperty* P = Cast<UArrayProperty>(Field)) {
      ComposeTarget(P->Inner);
    }
  };
  for (UClass* Class : Built) {
    if (UClass* Within = ComposedHere(Class->WithinClass))
      Class->WithinClass = Within;
    for (UField* Field = Class->FirstChild; Field; Field = Field->Next)
      ComposeTarget(Field);
  }

  // The package's objects: every one made, then their values set, so that
  // values may name any of them.
  const std::string PackageText = PackageName, ComposedText = *ComposedName;
  auto Objects = DeclaredObjects.find(ScriptLower(PackageName));
  if (Objects != DeclaredObjects.end()) {
    std::vector<UObject*> Made;
    for (const FScriptDeclaredObject& O : Objects->second) {
      UClass* Class = Resolve(O.Class);
      if (!Class)
        return Fail(FString::Printf("%s: object %s: no class %s", O.Source.c_str(), O.Name.c_str(), O.Class.c_str()));
      Made.push_back(UObject::StaticConstructObject(Class, Package, FName(O.Name.c_str()), RF_Public | RF_Standalone,
                                                    nullptr, GError, nullptr));
    }
    for (size_t i = 0; i < Made.size(); i++)
      for (const FScriptDeclaredDefault& Default : Objects->second[i].Defaults) {
        FString Problem;
        if (!ImportDefault(Made[i]->GetClass(), (BYTE*)Made[i], Default, PackageText, ComposedText, &Problem))
          return Fail(FString::Printf("%s: object %s: default %s: %s", Default.Source.c_str(),
                                      Objects->second[i].Name.c_str(), Default.Name.c_str(), *Problem));
      }
  }

  // Script-only classes: first every class (a parent before its children),
  // so that within classes, properties and parameters may name any class of
  // the package; then their contents in declaration order; code last, so a
  // body may name any function of the package.
  auto Declarations = Declared.find(ScriptLower(PackageName));
  if (Declarations == Declared.end())
    return Package;
  const std::vector<FScriptDeclaredClass>& Classes = Declarations->second;
  std::vector<UClass*> Made;
  std::vector<UBOOL> Extends;  // per declaration: it adds code to a tabled class
  for (const FScriptDeclaredClass& D : Classes) {
    const std::string Where = D.Source + ": class " + D.Name;
    if (auto Found = Local.find(ScriptLower(D.Name)); Found != Local.end()) {
      UClass* Tabled = Found->second;
      const UBOOL IsTabled = std::find(Built.begin(), Built.end(), Tabled) != Built.end() &&
                             std::find(Made.begin(), Made.end(), Tabled) == Made.end();
      if (!IsTabled)
        return Fail(FString::Printf("%s: a class of that name is declared already", Where.c_str()));
      // A tabled class keeps its native layout: a declaration adds functions,
      // bodies of its events, states and default values only.
      if (Resolve(D.Parent) != Tabled->GetSuperClass())
        return Fail(FString::Printf("%s: composed from its table, it extends %s", Where.c_str(),
                                    Tabled->GetSuperClass()->GetName()));
      if (!D.Vars.empty() || !D.Structs.empty() || !D.Enums.empty() || !D.Within.empty())
        return Fail(FString::Printf("%s: composed from its table, its layout is native: it declares no properties, "
                                    "structs, enumerations or within class",
                                    Where.c_str()));
      Made.push_back(Tabled);
      Extends.push_back(1);
      continue;
    }
    UClass* Parent = Resolve(D.Parent);
    if (!Parent)
      return Fail(FString::Printf("%s: no parent class %s", Where.c_str(), D.Parent.c_str()));
    // A registered parent not bound to its script package shows its members
    // too (a body may name them).
    DeclareNativeClassChainProperties(Parent);
    UClass* Class = new (Package, FName(D.Name.c_str()), RF_Public | RF_Standalone) UClass(Parent);
    Class->ClassFlags = Parent->ClassFlags & CLASS_Inherit & ~CLASS_Abstract;
    Class->ConfigName = Parent->ConfigName;
    Class->ClassConstructor = Parent->ClassConstructor;
    Class->ClassStaticConstructor = Parent->ClassStaticConstructor;
    // Every probe event is permitted outside states; the parent's handled ones
    // stay handled.
    Class->IgnoreMask = ~(QWORD)0;
    Class->ProbeMask = Parent->ProbeMask;
    Local[ScriptLower(D.Name)] = Class;
    Made.push_back(Class);
    Extends.push_back(0);
  }

  // Code is made once every class is linked.
  struct FPendingCode {
    UStruct* Owner;  // a function or state
    UClass* Class;
    const FScriptDeclaredCode* Code;
    const std::string* Maker;  // a registered body's name
    std::string Where;
  };
  std::vector<FPendingCode> Pending;
  std::vector<FPendingDelegate> Delegates;

  for (size_t ClassIndex = 0; ClassIndex < Classes.size(); ClassIndex++) {
    const FScriptDeclaredClass& D = Classes[ClassIndex];
    UClass* Class = Made[ClassIndex];
    UClass* Parent = Class->GetSuperClass();
    const std::string Where = D.Source + ": class " + D.Name;
    const UBOOL bTabled = Extends[ClassIndex];
    UClass* Within = bTabled ? Class->WithinClass : D.Within.empty() ? Parent->WithinClass : Resolve(D.Within);
    if (!Within)
      return Fail(FString::Printf("%s: no within class %s", Where.c_str(), D.Within.c_str()));
    Class->WithinClass = Within;
    if (D.bCheckpoint)
      Class->ClassFlags |= CLASS_Checkpoint;
    UField** Tail = &Class->FirstChild;
    while (*Tail) Tail = &(*Tail)->Next;
    auto Append = [&](UField* Field) {
      Field->Next = nullptr;
      *Tail = Field;
      Tail = &Field->Next;
    };

    // Enumerations and structs first: properties refer to them.
    for (const FScriptDeclaredEnum& E : D.Enums) {
      UEnum* Enum = new (Class, FName(E.Name.c_str()), RF_Public) UEnum(nullptr);
      for (const std::string& Value : E.Values) Enum->Names.AddItem(FName(Value.c_str()));
      Append(Enum);
    }
    std::map<UStruct*, const FScriptDeclaredStruct*> StructDefaults;
    for (const FScriptDeclaredStruct& S : D.Structs) {
      const std::string StructWhere = S.Source + ": class " + D.Name + ": struct " + S.Name;
      UStruct* Super = nullptr;
      if (!S.Parent.empty() &&
          !(Super = (UStruct*)FindTypeField(Class, S.Parent, UStruct::StaticClass(), Resolve)))
        return Fail(FString::Printf("%s: no struct %s", StructWhere.c_str(), S.Parent.c_str()));
      UStruct* Struct = new (Class, FName(S.Name.c_str()), RF_Public) UStruct(Super);
      std::vector<const FScriptDeclaredVar*> Members;
      for (const FScriptDeclaredVar& Var : S.Vars) Members.push_back(&Var);
      FString Problem;
      if (!AddDeclaredProperties(Struct, Class, Members, CPF_Edit, Resolve, nullptr, &Problem))
        return Fail(FString::Printf("%s: %s", StructWhere.c_str(), *Problem));
      Struct->Link(GArchiveDummySave, 1);
      for (const FScriptDeclaredDefault& Default : S.Defaults) {
        UProperty* Member = FindField<UProperty>(Struct, Default.Name.c_str());
        if (!Member || Default.Index >= Member->ArrayCount)
          return Fail(FString::Printf("%s: struct %s: default %s: %s", Default.Source.c_str(), S.Name.c_str(),
                                      Default.Name.c_str(), Member ? "index out of range" : "no such member"));
      }
      StructDefaults[Struct] = &S;
      Append(Struct);
    }

    // Properties, placed by Link after the parent's.
    {
      std::vector<const FScriptDeclaredVar*> Vars;
      for (const FScriptDeclaredVar& Var : D.Vars) Vars.push_back(&Var);
      FString Problem;
      if (!AddDeclaredProperties(Class, Class, Vars, CPF_Edit, Resolve, &Delegates, &Problem))
        return Fail(FString::Printf("%s: %s", Where.c_str(), *Problem));
      while (*Tail) Tail = &(*Tail)->Next;
      // A class with configuration properties reads its configuration.
      for (UField* Field = Class->FirstChild; Field; Field = Field->Next)
        if ((Field->GetClass()->ClassFlags & CLASS_IsAUProperty) && (((UProperty*)Field)->PropertyFlags & CPF_Config))
          Class->ClassFlags |= CLASS_Config;
    }

    // Functions, then states with theirs, after the properties.
    auto AddFunction = [&](UStruct* Owner, UField**& At, const FScriptDeclaredFunction& F,
                           UFunction* SuperFunction) -> FString {
      const std::string FunctionWhere = F.Source + ": class " + D.Name +
                                        (Owner != Class ? std::string(": state ") + Owner->GetName() : "") +
                                        ": function " + F.Name;
      if (!F.Body.empty() && !Bodies.count(ScriptLower(F.Body)))
        return FString::Printf("%s: no body %s", FunctionWhere.c_str(), F.Body.c_str());
      if (SuperFunction && (!F.Params.empty() || !F.Return.Type.Kind.empty()))
        return FString::Printf("%s: overrides %s and takes its parameters: it declares none", FunctionWhere.c_str(),
                               *FunctionPath(SuperFunction));
      UFunction* Function = new (Owner, FName(F.Name.c_str()), RF_Public) UFunction(SuperFunction);
      FString Problem;
      if (SuperFunction) {
        CopyParameters(Function, SuperFunction);
        Function->FunctionFlags |= SuperFunction->FunctionFlags & FUNC_Event;
      } else {
        std::vector<const FScriptDeclaredVar*> Vars;
        for (const FScriptDeclaredVar& Param : F.Params) Vars.push_back(&Param);
        if (!F.Return.Type.Kind.empty())
          Vars.push_back(&F.Return);
        if (!AddDeclaredProperties(Function, Class, Vars, 0, Resolve, nullptr, &Problem))
          return FString::Printf("%s: %s", FunctionWhere.c_str(), *Problem);
      }
      std::vector<const FScriptDeclaredVar*> Locals;
      for (const FScriptDeclaredVar& Var : F.Locals) Locals.push_back(&Var);
      if (!AddDeclaredProperties(Function, Class, Locals, 0, Resolve, nullptr, &Problem))
        return FString::Printf("%s: %s", FunctionWhere.c_str(), *Problem);
      Function->FunctionFlags |= F.Flags;
      if (F.bEvent)
        Function->FunctionFlags |= FUNC_Event;
      if (F.bNative) {
        Function->FunctionFlags |= FUNC_Native;
        INT Number = F.NativeIndex;
        if (!F.NativeName.empty() && (Number = FindNativeNumber(Class, F.NativeName.c_str())) < 0)
          return FString::Printf("%s: no registered native %s", FunctionWhere.c_str(), F.NativeName.c_str());
        if (Number && GNatives[Number] == &UObject::execUndefined)
          return FString::Printf("%s: no registered native %i", FunctionWhere.c_str(), Number);
        Function->NativeIndex = (_WORD)Number;
        // Raised as an event, a native reads its arguments from this body.
        Function->Script.Empty();
        for (UField* Field = Function->FirstChild; Field; Field = Field->Next) {
          UProperty* Parm = (UProperty*)Field;
          if (!(Parm->PropertyFlags & CPF_Parm) || (Parm->PropertyFlags & CPF_ReturnParm))
            continue;
          const FObjectHandle Handle = UObject::GetObjectHandle(Parm);
          Function->Script.AddItem((BYTE)EX_NativeParm);
          const INT Where = Function->Script.Add(sizeof(Handle));
          appMemcpy(&Function->Script(Where), &Handle, sizeof(Handle));
        }
        Function->Script.AddItem((BYTE)EX_EndFunctionParms);
        Function->Script.AddItem((BYTE)EX_Nothing);
      } else {
        SetEmptyScriptBody(Function);
      }
      Function->Link(GArchiveDummySave, 1);
      Function->ComputeParms();
      Function->NativeEntry = nullptr;
      Function->Bind();
      if (F.bNative && !Function->NativeEntry)
        return FString::Printf("%s: no registered native int%sexec%s", FunctionWhere.c_str(), *Class->GetNameCPP(),
                               F.Name.c_str());
      *At = Function;
      At = &Function->Next;
      if (!F.Body.empty())
        Pending.push_back({Function, Class, nullptr, &F.Body, FunctionWhere});
      else if (F.Code.bGiven)
        Pending.push_back({Function, Class, &F.Code, nullptr, FunctionWhere});
      // A delegate function gives the class the property holding its value.
      if ((F.Flags & 0x00100000) && Owner == Class) {
        const FString PropertyName = FString::Printf("__%s__Delegate", F.Name.c_str());
        UDelegateProperty* Property = (UDelegateProperty*)UObject::StaticConstructObject(
            UDelegateProperty::StaticClass(), Class, FName(*PropertyName), RF_Public);
        Property->ArrayCount = 1;
        Property->Function = Function;
        Property->Next = nullptr;
        *At = Property;
        At = &Property->Next;
      }
      return FString();
    };
    // An event or function of a tabled class's own table gets the declared
    // body (and locals) in place: its parameters are the table's.
    auto GiveBody = [&](UFunction* Function, const FScriptDeclaredFunction& F) -> FString {
      const std::string FunctionWhere = F.Source + ": class " + D.Name + ": function " + F.Name;
      if ((Function->FunctionFlags & FUNC_Native) || F.bNative)
        return FString::Printf("%s: the table's function is native: it takes no body", FunctionWhere.c_str());
      if (!F.Params.empty() || !F.Return.Type.Kind.empty())
        return FString::Printf("%s: the table gives its parameters: it declares none", FunctionWhere.c_str());
      if (!F.Body.empty() && !Bodies.count(ScriptLower(F.Body)))
        return FString::Printf("%s: no body %s", FunctionWhere.c_str(), F.Body.c_str());
      std::vector<const FScriptDeclaredVar*> Locals;
      for (const FScriptDeclaredVar& Var : F.Locals) Locals.push_back(&Var);
      FString Problem;
      if (!AddDeclaredProperties(Function, Class, Locals, 0, Resolve, nullptr, &Problem))
        return FString::Printf("%s: %s", FunctionWhere.c_str(), *Problem);
      Function->FunctionFlags |= F.Flags;
      Function->Link(GArchiveDummySave, 1);
      Function->ComputeParms();
      if (!F.Body.empty())
        Pending.push_back({Function, Class, nullptr, &F.Body, FunctionWhere});
      else if (F.Code.bGiven)
        Pending.push_back({Function, Class, &F.Code, nullptr, FunctionWhere});
      return FString();
    };
    for (const FScriptDeclaredFunction& F : D.Functions) {
      UFunction* Own = bTabled ? FindField<UFunction>(Class, F.Name.c_str()) : nullptr;
      const FString Problem = Own && Own->GetOuter() == Class
                                  ? GiveBody(Own, F)
                                  : AddFunction(Class, Tail, F, FindSuperFunction(Parent, F.Name));
      if (Problem.Len())
        return Fail(Problem);
    }
    for (const FScriptDeclaredState& S : D.States) {
      const std::string StateWhere = S.Source + ": class " + D.Name + ": state " + S.Name;
      // A state of the parent class of the same name is extended, or the one
      // named.
      UState* ParentState = nullptr;
      if (!S.Parent.empty()) {
        ParentState = FindField<UState>(Class, S.Parent.c_str());
        if (!ParentState || ParentState->IsA(UClass::StaticClass()))
          return Fail(FString::Printf("%s: no state %s", StateWhere.c_str(), S.Parent.c_str()));
      } else {
        ParentState = FindField<UState>(Parent, S.Name.c_str());
        if (ParentState && ParentState->IsA(UClass::StaticClass()))
          ParentState = nullptr;
      }
      UState* State = new (Class, FName(S.Name.c_str()), RF_Public) UState(ParentState);
      State->StateFlags = (_WORD)S.Flags;
      // Every probe event is permitted but the ignored ones.
      State->IgnoreMask = ParentState ? ParentState->IgnoreMask : ~(QWORD)0;
      for (const auto& Ignore : S.Ignores) {
        const QWORD Bit = ProbeBit(Ignore.first);
        if (!Bit)
          return Fail(FString::Printf("%s: class %s: state %s: ignores %s: not a probe event", Ignore.second.c_str(),
                                      D.Name.c_str(), S.Name.c_str(), Ignore.first.c_str()));
        State->IgnoreMask &= ~Bit;
      }
      UField** StateTail = &State->FirstChild;
      for (const FScriptDeclaredFunction& F : S.Functions) {
        UFunction* SuperFunction = ParentState ? FindField<UFunction>(ParentState, F.Name.c_str()) : nullptr;
        if (!SuperFunction)
          SuperFunction = FindSuperFunction(Class, F.Name);
        const FString Problem = AddFunction(State, StateTail, F, SuperFunction);
        if (Problem.Len())
          return Fail(Problem);
      }
      State->ProbeMask = (ParentState ? ParentState->ProbeMask : 0) | OwnProbeMask(State);
      SetEmptyScriptBody(State);
      State->LabelTableOffset = 0xFFFF;
      State->Link(GArchiveDummySave, 1);
      if (S.Code.bGiven)
        Pending.push_back({State, Class, &S.Code, nullptr, StateWhere});
      *Tail = State;
      Tail = &State->Next;
    }
    Class->ProbeMask |= OwnProbeMask(Class);
    for (FPendingDelegate& Delegate : Delegates) {
      if (Delegate.Property->GetOuter() != Class)
        continue;
      Delegate.Property->Function = FindDelegateFunction(Class, Delegate.Function);
      if (!Delegate.Property->Function)
        return Fail(FString::Printf("%s: property %s: no function %s", Where.c_str(), Delegate.Property->GetName(),
                                    Delegate.Function.c_str()));
    }
    // The declared default lines, over the class's defaults.
    auto ImportDeclaredDefaults = [&]() -> FString {
      for (const FScriptDeclaredDefault& Default : D.Defaults) {
        // The index appended piece by piece: "[" + a moved string trips GCC 12's
        // false -Wrestrict warning on the string's insert at -O3.
        std::string Index;
        if (Default.bIndexed)
          Index.append("[").append(std::to_string(Default.Index)).append("]");
        const std::string DefaultWhere = Default.Source + ": class " + D.Name + ": default " + Default.Name + Index;
        FString Problem;
        if (!ImportDefault(Class, nullptr, Default, PackageText, ComposedText, &Problem))
          return FString::Printf("%s: %s", DefaultWhere.c_str(), *Problem);
      }
      return FString();
    };
    if (bTabled) {
      // The native layout and the table's defaults stay: a relink keeps every
      // offset and takes the new functions into the class's function table.
      Class->Link(GArchiveDummySave, 0);
      const FString Problem = ImportDeclaredDefaults();
      if (Problem.Len())
        return Fail(Problem);
      continue;
    }
    Class->Link(GArchiveDummySave, 1);
    Class->BuildDefaults();
    // The inherited part of the defaults is the parent's.
    if (Class->GetDefaults() && Parent->GetDefaults())
      for (TFieldIterator<UProperty> P(Class); P; ++P)
        if (P->GetOuter() != Class && !(P->PropertyFlags & CPF_Native) &&
            P->Offset + P->ArrayCount * P->ElementSize <= Parent->GetPropertiesSize())
          P->CopyCompleteValue(Class->GetDefaults() + P->Offset, Parent->GetDefaults() + P->Offset);
    // A declared struct's defaults seed the class's own properties of its
    // type (the struct's parents' defaults first).
    for (UField* Field = Class->FirstChild; Field && Class->GetDefaults(); Field = Field->Next) {
      UStructProperty* Property = Cast<UStructProperty>(Field);
      if (!Property || Property->GetOuter() != Class)
        continue;
      std::vector<const FScriptDeclaredStruct*> Chain;
      for (UStruct* S = Property->Struct; S; S = S->GetInheritanceSuper()) {
        auto Found = StructDefaults.find(S);
        if (Found != StructDefaults.end())
          Chain.insert(Chain.begin(), Found->second);
      }
      for (const FScriptDeclaredStruct* S : Chain)
        for (const FScriptDeclaredDefault& Default : S->Defaults)
          for (INT i = 0; i < Property->ArrayCount; i++) {
            UProperty* Member = FindField<UProperty>(Property->Struct, Default.Name.c_str());
            BYTE* Data = Class->GetDefaults() + Property->Offset + i * Property->ElementSize + Member->Offset +
                         Default.Index * Member->ElementSize;
            FString Problem;
            if (!ImportValue(Member, Data, ToComposedPaths(Default.Text, PackageText, ComposedText), &Problem))
              return Fail(FString::Printf("%s: struct %s: default %s: %s", Default.Source.c_str(), S->Name.c_str(),
                                          Default.Name.c_str(), *Problem));
          }
    }
    if (const FString Problem = ImportDeclaredDefaults(); Problem.Len())
      return Fail(Problem);
  }

  // Bodies: registered makers and assembler text; a state's labels become its
  // label table.
  auto FindByPath = [&](const std::string& Path) -> UObject* {
    // A whole path ("Package.Outer.Name"), or a class by name.
    const std::string Text = ToComposedPaths(Path, PackageText, ComposedText);
    if (Text.find('.') == std::string::npos)
      return Resolve(Text);
    if (UObject* Found = UObject::StaticFindObject(UObject::StaticClass(), nullptr, Text.c_str()))
      return Found;
    // A function of a registered native class whose script package is not
    // loaded here ("Core.Object.DynamicLoadObject"): made from its table, as
    // loading that package would give it.
    const size_t Dot = Text.rfind('.');
    UClass* Owner = (UClass*)UObject::StaticFindObject(UClass::StaticClass(), nullptr, Text.substr(0, Dot).c_str());
    return Owner ? FindSuperFunction(Owner, Text.substr(Dot + 1)) : nullptr;
  };
  for (const FPendingCode& P : Pending) {
    std::vector<BYTE> Code;
    if (P.Maker) {
      Code = Bodies[ScriptLower(*P.Maker)]((UFunction*)P.Owner);
      if (Code.empty())
        return Fail(FString::Printf("%s: body %s gave no code", P.Where.c_str(), P.Maker->c_str()));
    } else {
      std::vector<FScriptTextLine> Lines;
      for (const auto& Line : P.Code->Lines) Lines.push_back(FScriptTextLine{Line.first, Line.second});
      FScriptTextContext Context;
      Context.Scope = P.Owner;
      Context.Class = P.Class;
      Context.FindObjectByPath = FindByPath;
      Context.DeclareClassMembers = [](UClass* Native) { DeclareNativeClassChainProperties(Native); };
      FScriptAssembler A;
      std::vector<std::string> Labels;
      FString Problem;
      if (!AssembleScriptText(Lines, Context, A, &Labels, &Problem))
        return Fail(Problem);
      UState* State = P.Owner->IsA(UFunction::StaticClass()) ? nullptr : (UState*)P.Owner;
      if (State) {
        State->LabelTableOffset = (_WORD)(A.Offset() + 1);
        A.Token(EX_LabelTable);
        for (const std::string& Label : Labels)
          A.Name(FScriptName(Label.c_str(), FName(Label.c_str()).GetIndex())).LabelInt(Label.c_str());
        A.Name(FScriptName("None", NAME_None)).Int(0xFFFF);
      }
      Code = A.MemoryForm();
      if (Code.empty()) {
        Code = {(BYTE)EX_Return, (BYTE)EX_Nothing};
      }
    }
    P.Owner->Script.Empty();
    for (BYTE Byte : Code) P.Owner->Script.AddItem(Byte);
  }
  return Package;
}

void FScriptPackageComposer::AddBody(const std::string& Name, FBodyMaker Make) {
  Bodies[ScriptLower(Name)] = std::move(Make);
}

UBOOL FScriptPackageComposer::ComposeAndSave(const TCHAR* PackageName, const TCHAR* Filename, FString* Error) {
  UPackage* Package = Compose(PackageName, Error);
  if (!Package)
    return 0;
  if (!SavePackage(Package, nullptr, RF_Standalone, Filename)) {
    if (Error)
      *Error = FString::Printf("%s: cannot save %s", PackageName, Filename);
    return 0;
  }
  return 1;
}
