// The script-package composer: tables of a native package become script
// classes of a package of their own, declared script-only content joins them,
// and the package is saved.
#include "ScriptKit/ScriptPackageComposer.h"

#include <cctype>
#include <sstream>

#include "ClassBuilder.h"
#include "FileLoad.h"
#include "Linker.h"
#include "Object.h"
#include "Package.h"
#include "Property.h"
#include "ScriptLayout.h"
#include "ScriptTokens.h"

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

UPackage* FindPackage(const TCHAR* Name) {
  return (UPackage*)UObject::StaticFindObject(UPackage::StaticClass(), nullptr, Name, 1);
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
    const size_t Hash = Line.find('#');
    if (Hash != std::string::npos)
      Line.resize(Hash);
    std::istringstream Words(Line);
    std::vector<std::string> W;
    for (std::string Word; Words >> Word;) W.push_back(Word);
    if (W.empty())
      continue;
    const std::string Key = Lower(W[0]);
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
      Class->Source = SourceName + ":" + std::to_string(LineNumber);
    } else if (Key == "var") {
      if (!Class || State)
        return Fail("var outside a class");
      FScriptDeclaredVar Var;
      if (W.size() != 3 || !ParseVarType(W[1], Var) || !ParseVarName(W[2], Var))
        return Fail("expected: var <type> <Name>[<Count>]");
      Class->Vars.push_back(Var);
    } else if (Key == "function") {
      if (!Class)
        return Fail("function outside a class");
      if (W.size() != 2 || !IsIdentifier(W[1]))
        return Fail("expected: function <Name>");
      (State ? State->Functions : Class->Functions).push_back(W[1]);
    } else if (Key == "state") {
      if (!Class || State)
        return Fail("state outside a class");
      if (W.size() != 2 || !IsIdentifier(W[1]))
        return Fail("expected: state <Name>");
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
      UClass* Class = BuildScriptClass(*Layout, Package, SuperHere ? Here[Super] : Super);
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

  // Script-only classes.
  auto Declarations = Declared.find(Lower(PackageName));
  if (Declarations != Declared.end()) {
    for (const FScriptDeclaredClass& D : Declarations->second) {
      const std::string Where = D.Source + ": class " + D.Name;
      if (Local.count(Lower(D.Name)))
        return Fail(FString::Printf("%s: a class of that name is composed from its table", Where.c_str()));
      UClass* Parent = Resolve(D.Parent);
      if (!Parent)
        return Fail(FString::Printf("%s: no parent class %s", Where.c_str(), D.Parent.c_str()));
      UClass* Within = D.Within.empty() ? Parent->WithinClass : Resolve(D.Within);
      if (!Within)
        return Fail(FString::Printf("%s: no within class %s", Where.c_str(), D.Within.c_str()));
      UClass* Class = new (Package, FName(D.Name.c_str()), RF_Public | RF_Standalone) UClass(Parent);
      Class->ClassFlags = Parent->ClassFlags & CLASS_Inherit & ~CLASS_Abstract;
      Class->ConfigName = Parent->ConfigName;
      Class->WithinClass = Within;
      Class->ClassConstructor = Parent->ClassConstructor;
      Class->ClassStaticConstructor = Parent->ClassStaticConstructor;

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
        if (Var.ClassName.empty())
          continue;
        UClass* Target = Resolve(Var.ClassName);
        if (!Target)
          return Fail(FString::Printf("%s: property %s: no class %s", Where.c_str(), Var.Name.c_str(),
                                      Var.ClassName.c_str()));
        if (UClassProperty* P = Cast<UClassProperty>(Field))
          P->MetaClass = Target;
        else
          ((UObjectProperty*)Field)->PropertyClass = Target;
      }

      // Functions and states with empty bodies, after the properties.
      UField** Tail = &Class->FirstChild;
      while (*Tail) Tail = &(*Tail)->Next;
      auto AddFunction = [&](UStruct* Owner, UField**& At, const std::string& Name) {
        UFunction* Function = new (Owner, FName(Name.c_str()), RF_Public) UFunction((UFunction*)nullptr);
        SetEmptyScriptBody(Function);
        Function->Link(GArchiveDummySave, 1);
        Function->ComputeParms();
        Function->Bind();
        *At = Function;
        At = &Function->Next;
      };
      for (const std::string& Name : D.Functions) AddFunction(Class, Tail, Name);
      for (const FScriptDeclaredState& S : D.States) {
        UState* State = new (Class, FName(S.Name.c_str()), RF_Public) UState((UState*)nullptr);
        UField** StateTail = &State->FirstChild;
        for (const std::string& Name : S.Functions) AddFunction(State, StateTail, Name);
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
      Local[Lower(D.Name)] = Class;
    }
  }
  return Package;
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
