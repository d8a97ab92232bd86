// The script-package composer: tables of a native package become script
// classes of a package of their own, declared script-only content joins them,
// and the package is saved.
#include "Tools/ScriptKit/ScriptPackageComposer.h"

#include <cctype>
#include <functional>
#include <sstream>

#include "Core/Object/ClassBuilder.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/Package.h"
#include "Core/Object/Property.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/ScriptTokens.h"

namespace {

std::string Lower(std::string Text) {
  for (char& C : Text) C = (char)tolower((unsigned char)C);
  return Text;
}

UBOOL IsIdentifier(const std::string& Text) {
  if (Text.empty() || !(isalpha((unsigned char)Text[0]) || Text[0] == '_'))
    return 0;
  for (char C : Text)
    if (!(isalnum((unsigned char)C) || C == '_'))
      return 0;
  return 1;
}

// "object(Name)" → kind "object", class "Name".
UBOOL ParseVarType(const std::string& Word, FScriptDeclaredVar& Var) {
  const size_t Open = Word.find('(');
  Var.Type = Lower(Word.substr(0, Open));
  if (Open != std::string::npos) {
    if (Word.back() != ')' || (Var.Type != "object" && Var.Type != "class"))
      return 0;
    Var.ClassName = Word.substr(Open + 1, Word.size() - Open - 2);
    if (Var.ClassName.empty())
      return 0;
  }
  static const char* const Kinds[] = {"byte", "int", "bool", "float", "name", "string", "object", "class"};
  for (const char* Kind : Kinds)
    if (Var.Type == Kind)
      return 1;
  return 0;
}

// "Name[4]" → name "Name", count 4.
UBOOL ParseVarName(const std::string& Word, FScriptDeclaredVar& Var) {
  const size_t Open = Word.find('[');
  Var.Name = Word.substr(0, Open);
  Var.Count = 1;
  if (Open != std::string::npos) {
    if (Word.back() != ']' || Word.size() - Open < 3 || Word.size() - Open > 7)
      return 0;
    const std::string Digits = Word.substr(Open + 1, Word.size() - Open - 2);
    Var.Count = 0;
    for (char C : Digits) {
      if (!isdigit((unsigned char)C))
        return 0;
      Var.Count = Var.Count * 10 + (C - '0');
    }
    if (Var.Count < 1 || Var.Count > 255)
      return 0;
  }
  return IsIdentifier(Var.Name);
}

// The line without its comment: '#' outside double quotes starts it.
std::string StripComment(const std::string& Line) {
  bool Quoted = false;
  for (size_t i = 0; i < Line.size(); i++) {
    if (Line[i] == '"')
      Quoted = !Quoted;
    else if (Quoted && Line[i] == '\\')
      i++;
    else if (!Quoted && Line[i] == '#')
      return Line.substr(0, i);
  }
  return Line;
}

UBOOL IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; }

// The text after the first Count words of the line, without the blanks around it.
std::string RestAfterWords(const std::string& Line, INT Count) {
  size_t At = 0;
  for (INT i = 0; i < Count; i++) {
    while (At < Line.size() && IsBlank(Line[At])) At++;
    while (At < Line.size() && !IsBlank(Line[At])) At++;
  }
  while (At < Line.size() && IsBlank(Line[At])) At++;
  size_t End = Line.size();
  while (End > At && IsBlank(Line[End - 1])) End--;
  return Line.substr(At, End - At);
}

// "Name" or "Name[3]" of a default line.
UBOOL ParseDefaultName(const std::string& Word, FScriptDeclaredDefault& Default) {
  const size_t Open = Word.find('[');
  Default.Name = Word.substr(0, Open);
  Default.Index = 0;
  Default.bIndexed = Open != std::string::npos;
  if (Default.bIndexed) {
    if (Word.back() != ']' || Word.size() - Open < 3 || Word.size() - Open > 7)
      return 0;
    for (char C : Word.substr(Open + 1, Word.size() - Open - 2)) {
      if (!isdigit((unsigned char)C))
        return 0;
      Default.Index = Default.Index * 10 + (C - '0');
    }
  }
  return IsIdentifier(Default.Name);
}

// "<Name> [<type> <Param>]... [returns <type>] [body <Body>]" from word First on.
UBOOL ParseFunction(const std::vector<std::string>& W, size_t First, FScriptDeclaredFunction& Function) {
  if (W.size() <= First || !IsIdentifier(W[First]))
    return 0;
  Function.Name = W[First];
  size_t i = First + 1;
  while (i < W.size() && Lower(W[i]) != "returns" && Lower(W[i]) != "body") {
    FScriptDeclaredVar Param;
    if (i + 1 >= W.size() || !ParseVarType(W[i], Param) || !IsIdentifier(W[i + 1]) ||
        Lower(W[i + 1]) == "returns" || Lower(W[i + 1]) == "body")
      return 0;
    Param.Name = W[i + 1];
    for (const FScriptDeclaredVar& Other : Function.Params)
      if (Lower(Other.Name) == Lower(Param.Name))
        return 0;
    Function.Params.push_back(Param);
    i += 2;
  }
  if (i < W.size() && Lower(W[i]) == "returns") {
    if (i + 1 >= W.size() || !ParseVarType(W[i + 1], Function.Return))
      return 0;
    Function.Return.Name = "ReturnValue";
    for (const FScriptDeclaredVar& Param : Function.Params)
      if (Lower(Param.Name) == "returnvalue")
        return 0;
    i += 2;
  }
  if (i < W.size() && Lower(W[i]) == "body") {
    if (i + 1 >= W.size() || !IsIdentifier(W[i + 1]))
      return 0;
    Function.Body = W[i + 1];
    i += 2;
  }
  return i == W.size();
}

// Whether a property, function or state of the class has that name.
UBOOL HasMember(const FScriptDeclaredClass& Class, const std::string& Name) {
  const std::string Key = Lower(Name);
  for (const FScriptDeclaredVar& Var : Class.Vars)
    if (Lower(Var.Name) == Key)
      return 1;
  for (const FScriptDeclaredFunction& Function : Class.Functions)
    if (Lower(Function.Name) == Key)
      return 1;
  for (const FScriptDeclaredState& State : Class.States)
    if (Lower(State.Name) == Key)
      return 1;
  return 0;
}

const FScriptType* ScriptTypeOf(const std::string& Kind) {
  if (Kind == "byte") return &TScriptType<BYTE>::Value;
  if (Kind == "int") return &TScriptType<INT>::Value;
  if (Kind == "bool") return &GScriptBoolType;
  if (Kind == "float") return &TScriptType<FLOAT>::Value;
  if (Kind == "name") return &TScriptType<FName>::Value;
  if (Kind == "string") return &TScriptType<FString>::Value;
  if (Kind == "object") return &TScriptType<UObject*>::Value;
  return &TScriptType<UClass*>::Value;
}

using FResolveClass = std::function<UClass*(const std::string&)>;

// The class of an object or class property declared as object(<Class>) or
// class(<Class>).
UBOOL SetPropertyClass(UProperty* Property, const FScriptDeclaredVar& Var, const FResolveClass& Resolve,
                       FString* Problem) {
  if (Var.ClassName.empty())
    return 1;
  UClass* Target = Resolve(Var.ClassName);
  if (!Target) {
    *Problem = FString::Printf("no class %s", Var.ClassName.c_str());
    return 0;
  }
  if (UClassProperty* P = Cast<UClassProperty>(Property))
    P->MetaClass = Target;
  else
    ((UObjectProperty*)Property)->PropertyClass = Target;
  return 1;
}

// The declared parameters and return value of a new function, in order.
UBOOL AddParameters(UFunction* Function, const FScriptDeclaredFunction& F, const FResolveClass& Resolve,
                    FString* Problem) {
  std::vector<const FScriptDeclaredVar*> Vars;
  for (const FScriptDeclaredVar& Param : F.Params) Vars.push_back(&Param);
  if (!F.Return.Type.empty())
    Vars.push_back(&F.Return);
  std::vector<FScriptMember> Members;
  for (const FScriptDeclaredVar* Var : Vars) {
    const FScriptType* Type = ScriptTypeOf(Var->Type);
    const DWORD Flags = Var == &F.Return ? (CPF_Parm | CPF_OutParm | CPF_ReturnParm) : CPF_Parm;
    Members.push_back(FScriptMember{Var->Name.c_str(), Flags, 0, 1, 0, Type, Type->Size});
  }
  AddScriptMembers(Function, Function, Members.data(), (INT)Members.size(), 0, 0);
  size_t Index = 0;
  for (UField* Field = Function->FirstChild; Field; Field = Field->Next, Index++) {
    FString What;
    if (!SetPropertyClass((UProperty*)Field, *Vars[Index], Resolve, &What)) {
      *Problem = FString::Printf("%s %s: %s", Vars[Index] == &F.Return ? "return value" : "parameter",
                                 Vars[Index]->Name.c_str(), *What);
      return 0;
    }
  }
  return 1;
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

// Imports a default line's text into the class's defaults.
UBOOL ImportDefault(UClass* Class, const FScriptDeclaredDefault& Default, FString* Problem) {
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
  if (Default.Index >= Property->ArrayCount) {
    *Problem = FString::Printf("index out of range (count %i)", (INT)Property->ArrayCount);
    return 0;
  }
  if (!Class->GetDefaults()) {
    *Problem = "the class has no defaults";
    return 0;
  }
  BYTE* Data = Class->GetDefaults() + Property->Offset + Default.Index * Property->ElementSize;
  const TCHAR* End = Property->ImportText(Default.Text.c_str(), Data, PPF_Delimited);
  while (End && IsBlank(*End)) End++;
  if (!End || *End) {
    *Problem = FString::Printf("cannot import \"%s\"", Default.Text.c_str());
    return 0;
  }
  return 1;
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
  DeclareScriptProperties(Parent);
  FArchive DummyAr;
  Parent->Link(DummyAr, 0);
}

// The composed class's inherited script values from a parent of another
// package: the native class's defaults (a static constructor may have changed
// them), copied over the parent's.
void CopyForeignInheritedDefaults(UClass* Class, UClass* Native) {
  if (!Class->GetDefaults() || !Native->GetDefaults() || Native->GetPropertiesSize() != Class->GetPropertiesSize())
    return;
  for (TFieldIterator<UProperty> It(Class->GetSuperClass()); It; ++It) {
    UProperty* P = *It;
    if (!(P->PropertyFlags & CPF_Native))
      P->CopyCompleteValue(Class->GetDefaults() + P->Offset, Native->GetDefaults() + P->Offset);
  }
}

}  // namespace

UBOOL FScriptPackageComposer::ParseDeclarations(const std::string& Text, const std::string& SourceName,
                                                FString* Error) {
  std::istringstream Lines(Text);
  std::string Line, Package;
  FScriptDeclaredClass* Class = nullptr;
  FScriptDeclaredState* State = nullptr;
  INT LineNumber = 0;
  auto Fail = [&](const char* What) {
    if (Error)
      *Error = FString::Printf("%s:%i: %s", SourceName.c_str(), LineNumber, What);
    return (UBOOL)0;
  };
  while (std::getline(Lines, Line)) {
    LineNumber++;
    Line = StripComment(Line);
    std::istringstream Words(Line);
    std::vector<std::string> W;
    for (std::string Word; Words >> Word;) W.push_back(Word);
    if (W.empty())
      continue;
    const std::string Key = Lower(W[0]);
    const std::string Here = SourceName + ":" + std::to_string(LineNumber);
    if (Key == "package") {
      if (W.size() != 2 || !IsIdentifier(W[1]))
        return Fail("expected: package <Name>");
      if (State)
        return Fail("state without end");
      Package = W[1];
      Class = nullptr;
      if (!Declared.count(Lower(Package)))
        DeclaredOrder.push_back(Package);
      Declared[Lower(Package)];
    } else if (Key == "class") {
      if (Package.empty())
        return Fail("class outside a package");
      if (State)
        return Fail("state without end");
      if ((W.size() != 4 && W.size() != 6) || Lower(W[2]) != "extends" || !IsIdentifier(W[1]) ||
          (W.size() == 6 && Lower(W[4]) != "within"))
        return Fail("expected: class <Name> extends <Parent> [within <Class>]");
      std::vector<FScriptDeclaredClass>& Classes = Declared[Lower(Package)];
      for (const FScriptDeclaredClass& Other : Classes)
        if (Lower(Other.Name) == Lower(W[1]))
          return Fail("class declared twice");
      Classes.emplace_back();
      Class = &Classes.back();
      Class->Name = W[1];
      Class->Parent = W[3];
      Class->Within = W.size() == 6 ? W[5] : std::string();
      Class->Source = Here;
    } else if (Key == "var") {
      if (!Class || State)
        return Fail("var outside a class");
      FScriptDeclaredVar Var;
      if (W.size() != 3 || !ParseVarType(W[1], Var) || !ParseVarName(W[2], Var))
        return Fail("expected: var <type> <Name>[<Count>]");
      if (HasMember(*Class, Var.Name))
        return Fail("member declared twice");
      Class->Vars.push_back(Var);
    } else if (Key == "default") {
      if (!Class || State)
        return Fail("default outside a class");
      FScriptDeclaredDefault Default;
      Default.Source = Here;
      if (W.size() < 3 || !ParseDefaultName(W[1], Default))
        return Fail("expected: default <Name>[<Index>] <text>");
      Default.Text = RestAfterWords(Line, 2);
      Class->Defaults.push_back(Default);
    } else if (Key == "function" || Key == "event") {
      if (!Class)
        return Fail(Key == "event" ? "event outside a class" : "function outside a class");
      FScriptDeclaredFunction Function;
      Function.Source = Here;
      Function.bEvent = Key == "event";
      if (!ParseFunction(W, 1, Function))
        return Fail(Key == "event" ? "expected: event <Name> [<type> <Param>]... [returns <type>] [body <Body>]"
                                   : "expected: function <Name> [<type> <Param>]... [returns <type>] [body <Body>]");
      std::vector<FScriptDeclaredFunction>& Functions = State ? State->Functions : Class->Functions;
      for (const FScriptDeclaredFunction& Other : Functions)
        if (Lower(Other.Name) == Lower(Function.Name))
          return Fail("function declared twice");
      if (!State && HasMember(*Class, Function.Name))
        return Fail("member declared twice");
      Functions.push_back(Function);
    } else if (Key == "state") {
      if (!Class || State)
        return Fail("state outside a class");
      if (W.size() != 2 || !IsIdentifier(W[1]))
        return Fail("expected: state <Name>");
      if (HasMember(*Class, W[1]))
        return Fail("member declared twice");
      Class->States.push_back(FScriptDeclaredState{W[1], {}});
      State = &Class->States.back();
    } else if (Key == "end") {
      if (!State || W.size() != 1)
        return Fail("end without state");
      State = nullptr;
    } else {
      return Fail("unknown declaration");
    }
  }
  if (State)
    return Fail("state without end");
  return 1;
}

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
      if (Lower(Have) == Lower(Name))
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
      if (!SuperHere)
        DeclareForeignParentProperties(Super, SuperLayout);
      UClass* Class = BuildScriptClass(*Layout, Package, SuperHere ? Here[Super] : Super);
      if (!SuperHere)
        CopyForeignInheritedDefaults(Class, Native);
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
  for (UClass* Class : Built) Local[Lower(Class->GetName())] = Class;
  auto Resolve = [&](const std::string& Name) -> UClass* {
    auto Found = Local.find(Lower(Name));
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
  for (UClass* Class : Built) {
    if (UClass* Within = ComposedHere(Class->WithinClass))
      Class->WithinClass = Within;
    for (UField* Field = Class->FirstChild; Field; Field = Field->Next) {
      if (UClassProperty* P = Cast<UClassProperty>(Field)) {
        if (UClass* Meta = ComposedHere(P->MetaClass))
          P->MetaClass = Meta;
      } else if (UObjectProperty* P = Cast<UObjectProperty>(Field)) {
        if (UClass* Target = ComposedHere(P->PropertyClass))
          P->PropertyClass = Target;
      }
    }
  }

  // Script-only classes: first every class (a parent before its children),
  // so that within classes, properties and parameters may name any class of
  // the package; then their contents in declaration order.
  auto Declarations = Declared.find(Lower(PackageName));
  if (Declarations == Declared.end())
    return Package;
  const std::vector<FScriptDeclaredClass>& Classes = Declarations->second;
  std::vector<UClass*> Made;
  for (const FScriptDeclaredClass& D : Classes) {
    const std::string Where = D.Source + ": class " + D.Name;
    if (Local.count(Lower(D.Name)))
      return Fail(FString::Printf("%s: a class of that name is composed from its table", Where.c_str()));
    UClass* Parent = Resolve(D.Parent);
    if (!Parent)
      return Fail(FString::Printf("%s: no parent class %s", Where.c_str(), D.Parent.c_str()));
    UClass* Class = new (Package, FName(D.Name.c_str()), RF_Public | RF_Standalone) UClass(Parent);
    Class->ClassFlags = Parent->ClassFlags & CLASS_Inherit & ~CLASS_Abstract;
    Class->ConfigName = Parent->ConfigName;
    Class->ClassConstructor = Parent->ClassConstructor;
    Class->ClassStaticConstructor = Parent->ClassStaticConstructor;
    Local[Lower(D.Name)] = Class;
    Made.push_back(Class);
  }

  for (size_t ClassIndex = 0; ClassIndex < Classes.size(); ClassIndex++) {
    const FScriptDeclaredClass& D = Classes[ClassIndex];
    UClass* Class = Made[ClassIndex];
    UClass* Parent = Class->GetSuperClass();
    const std::string Where = D.Source + ": class " + D.Name;
    UClass* Within = D.Within.empty() ? Parent->WithinClass : Resolve(D.Within);
    if (!Within)
      return Fail(FString::Printf("%s: no within class %s", Where.c_str(), D.Within.c_str()));
    Class->WithinClass = Within;

    // Properties, placed by Link after the parent's.
    std::vector<FScriptMember> Members;
    for (const FScriptDeclaredVar& Var : D.Vars) {
      const FScriptType* Type = ScriptTypeOf(Var.Type);
      Members.push_back(FScriptMember{Var.Name.c_str(), CPF_Edit, 0, Var.Count, 0, Type, Type->Size * Var.Count});
    }
    AddScriptMembers(Class, Class, Members.data(), (INT)Members.size(), 0, 0);
    size_t VarIndex = 0;
    for (UField* Field = Class->FirstChild; Field; Field = Field->Next, VarIndex++) {
      const FScriptDeclaredVar& Var = D.Vars[VarIndex];
      FString Problem;
      if (!SetPropertyClass((UProperty*)Field, Var, Resolve, &Problem))
        return Fail(FString::Printf("%s: property %s: %s", Where.c_str(), Var.Name.c_str(), *Problem));
    }

    // Functions, then states with theirs, after the properties. Bodies are
    // made once the class is linked.
    struct FWithBody {
      UFunction* Function;
      const FScriptDeclaredFunction* Declared;
      std::string Where;
    };
    std::vector<FWithBody> WithBodies;
    UField** Tail = &Class->FirstChild;
    while (*Tail) Tail = &(*Tail)->Next;
    auto AddFunction = [&](UStruct* Owner, UField**& At, const FScriptDeclaredFunction& F,
                           UFunction* SuperFunction) -> FString {
      const std::string FunctionWhere = F.Source + ": class " + D.Name +
                                        (Owner != Class ? std::string(": state ") + Owner->GetName() : "") +
                                        ": function " + F.Name;
      if (!F.Body.empty() && !Bodies.count(Lower(F.Body)))
        return FString::Printf("%s: no body %s", FunctionWhere.c_str(), F.Body.c_str());
      if (SuperFunction && (!F.Params.empty() || !F.Return.Type.empty()))
        return FString::Printf("%s: overrides %s and takes its parameters: it declares none", FunctionWhere.c_str(),
                               *FunctionPath(SuperFunction));
      UFunction* Function = new (Owner, FName(F.Name.c_str()), RF_Public) UFunction(SuperFunction);
      FString Problem;
      if (SuperFunction) {
        CopyParameters(Function, SuperFunction);
        Function->FunctionFlags |= SuperFunction->FunctionFlags & FUNC_Event;
      } else if (!AddParameters(Function, F, Resolve, &Problem)) {
        return FString::Printf("%s: %s", FunctionWhere.c_str(), *Problem);
      }
      if (F.bEvent)
        Function->FunctionFlags |= FUNC_Event;
      SetEmptyScriptBody(Function);
      Function->Link(GArchiveDummySave, 1);
      Function->ComputeParms();
      Function->Bind();
      *At = Function;
      At = &Function->Next;
      if (!F.Body.empty())
        WithBodies.push_back({Function, &F, FunctionWhere});
      return FString();
    };
    for (const FScriptDeclaredFunction& F : D.Functions) {
      const FString Problem = AddFunction(Class, Tail, F, FindSuperFunction(Parent, F.Name));
      if (Problem.Len())
        return Fail(Problem);
    }
    for (const FScriptDeclaredState& S : D.States) {
      // A state of the parent class of the same name is extended.
      UState* ParentState = FindField<UState>(Parent, S.Name.c_str());
      UState* State = new (Class, FName(S.Name.c_str()), RF_Public) UState(ParentState);
      UField** StateTail = &State->FirstChild;
      for (const FScriptDeclaredFunction& F : S.Functions) {
        UFunction* SuperFunction = ParentState ? FindField<UFunction>(ParentState, F.Name.c_str()) : nullptr;
        if (!SuperFunction)
          SuperFunction = FindSuperFunction(Class, F.Name);
        const FString Problem = AddFunction(State, StateTail, F, SuperFunction);
        if (Problem.Len())
          return Fail(Problem);
      }
      SetEmptyScriptBody(State);
      State->Link(GArchiveDummySave, 1);
      *Tail = State;
      Tail = &State->Next;
    }
    Class->Link(GArchiveDummySave, 1);
    Class->BuildDefaults();
    // The inherited part of the defaults is the parent's.
    if (Class->GetDefaults() && Parent->GetDefaults())
      for (TFieldIterator<UProperty> P(Class); P; ++P)
        if (P->GetOuter() != Class && !(P->PropertyFlags & CPF_Native) &&
            P->Offset + P->ArrayCount * P->ElementSize <= Parent->GetPropertiesSize())
          P->CopyCompleteValue(Class->GetDefaults() + P->Offset, Parent->GetDefaults() + P->Offset);
    for (const FScriptDeclaredDefault& Default : D.Defaults) {
      const std::string DefaultWhere = Default.Source + ": class " + D.Name + ": default " + Default.Name +
                                       (Default.bIndexed ? "[" + std::to_string(Default.Index) + "]" : "");
      FString Problem;
      if (!ImportDefault(Class, Default, &Problem))
        return Fail(FString::Printf("%s: %s", DefaultWhere.c_str(), *Problem));
    }

    for (const FWithBody& With : WithBodies) {
      const std::vector<BYTE> Code = Bodies[Lower(With.Declared->Body)](With.Function);
      if (Code.empty())
        return Fail(FString::Printf("%s: body %s gave no code", With.Where.c_str(), With.Declared->Body.c_str()));
      With.Function->Script.Empty();
      for (BYTE Byte : Code) With.Function->Script.AddItem(Byte);
    }
  }
  return Package;
}

void FScriptPackageComposer::AddBody(const std::string& Name, FBodyMaker Make) {
  Bodies[Lower(Name)] = std::move(Make);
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
