// Configuration and localized text of objects. Configuration properties
// (CPF_Config) live in ini sections named after the class (the declaring class
// for CPF_GlobalConfig), or after the object for per-object configuration;
// keys are property names ("Name[i]" for elements of a fixed array), and a
// dynamic array is one key repeated, one line per element in element order.
// Localized properties (CPF_Localized) are read from the package's
// localisation file (Package.<language>, falling back to "int").
#include "Core/Object/Class.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/Localize.h"

namespace {

// Per-object configuration: a class with CLASS_PerObjectConfig, and an object
// that holds a table slot (not a class default object).
UBOOL IsPerObjectConfig(const UObject* Object) {
  return (Object->GetClass()->ClassFlags & CLASS_PerObjectConfig) && Object->GetIndex() != INDEX_NONE;
}

// A name taken from an object that would become a file name must not lead out
// of the configuration folder (object names come from packages, and save games
// are packages from flash memory).
UBOOL IsSafeFileName(const TCHAR* Name) {
  return !appStrchr(Name, '/') && !appStrchr(Name, '\\') && !appStrstr(Name, "..");
}

// The configuration file of an object: the one given, else the outer's name
// for per-object configuration outside the transient package, else the
// class's ConfigName. False when the outer's name is refused as a file name.
UBOOL GetConfigFilename(const UObject* Object, UBOOL PerObject, const TCHAR* Given, FString& Out) {
  if (Given) {
    Out = Given;
    return 1;
  }
  UObject* Outer = Object->GetOuter();
  if (PerObject && Outer && Outer != UObject::GetTransientOuter()) {
    if (!IsSafeFileName(Outer->GetName()))
      return 0;
    Out = Outer->GetName();
    return 1;
  }
  Out = *Object->GetClass()->ConfigName;
  return 1;
}

UBOOL IsDynamicArray(const UProperty* Property) { return Property->IsA(UArrayProperty::StaticClass()); }
UBOOL IsMap(const UProperty* Property) { return Property->IsA(UMapProperty::StaticClass()); }

// The key of element Index: the bare name for a single element, else "Name[i]".
FString ConfigKey(const UProperty* Property, INT Index) {
  return Property->ArrayCount == 1 ? FString(Property->GetName())
                                   : FString::Printf("%s[%i]", Property->GetName(), Index);
}

// The value of every dynamic array property, whatever its element type.
typedef FArrayBase<_WORD, 65504> FConfigArray;

// A dynamic array from the lines of its key, in the order of the lines. Only
// when the section exists: the current value is released and each line
// becomes one element. Lines past the array's capacity are left out.
void LoadConfigArray(UArrayProperty* Property, BYTE* Value, const TCHAR* Section, const TCHAR* Filename) {
  UProperty* Inner = Property->Inner;
  if (!Inner)
    return;
  FConfigSection* Lines = GConfig->GetSectionPrivate(Section, 0, 1, Filename);
  if (!Lines)
    return;
  const FString Key(Property->GetName());
  TArray<FString> List;
  for (FConfigSection::TIterator Pair(*Lines); Pair; ++Pair)
    if (Pair.Key() == Key && List.Num() < FConfigArray::Limit)
      List.AddItem(Pair.Value());
  Property->DestroyValue(Value);
  FConfigArray* Array = (FConfigArray*)Value;
  const INT Size = Inner->ElementSize;
  Array->AddZeroed(Size, List.Num());
  for (INT i = 0; i < List.Num(); i++)
    Inner->ImportText(*List(i), (BYTE*)Array->GetData() + i * Size, 0);
}

// A dynamic array as its key repeated, one line per element in element order,
// replacing every line the key had.
void SaveConfigArray(UArrayProperty* Property, BYTE* Value, const TCHAR* Section, const TCHAR* Filename) {
  UProperty* Inner = Property->Inner;
  if (!Inner)
    return;
  FConfigSection* Lines = GConfig->GetSectionPrivate(Section, 1, 0, Filename);
  const FString Key(Property->GetName());
  Lines->Remove(Key);
  FConfigArray* Array = (FConfigArray*)Value;
  const INT Size = Inner->ElementSize;
  for (INT i = 0; i < Array->Num() && Lines->Num() < CONFIG_MAX_ENTRIES; i++) {
    FString Text;
    Inner->ExportTextItem(Text, (BYTE*)Array->GetData() + i * Size, nullptr, 0);
    Lines->Add(Key, Text);
  }
}

}  // namespace

void UObject::LoadConfig(UBOOL Propagate, UClass* InClass, const TCHAR* InFilename) {
  if (!InClass)
    InClass = Class;
  // Without a configuration cache nothing can be read.
  if (!GConfig || !InClass || !(InClass->ClassFlags & CLASS_Config))
    return;
  // Topmost configuration ancestor first, so each child's section overrides.
  if (Propagate && InClass->GetSuperClass())
    LoadConfig(Propagate, InClass->GetSuperClass(), InFilename);

  const UBOOL PerObject = IsPerObjectConfig(this);
  FString Filename;
  if (!GetConfigFilename(this, PerObject, InFilename, Filename))
    return;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(InClass); It; ++It) {
    UProperty* Property = *It;
    if (!(Property->PropertyFlags & CPF_Config))
      continue;
    UClass* BaseClass = (Property->PropertyFlags & CPF_GlobalConfig) ? Property->GetOwnerClass() : InClass;
    const FString Section = PerObject ? FString(GetName()) : BaseClass->GetPathName();
    BYTE* Value = (BYTE*)this + Property->Offset;

    if (IsDynamicArray(Property)) {
      LoadConfigArray((UArrayProperty*)Property, Value, *Section, *Filename);
      continue;
    }
    // Maps have no text form in configuration: never read.
    if (IsMap(Property))
      continue;
    for (INT i = 0; i < Property->ArrayCount; i++) {
      FString Text;
      if (GConfig->GetString(*Section, *ConfigKey(Property, i), Text, *Filename))
        Property->ImportText(*Text, Value + i * Property->ElementSize, 0);
    }
  }
}

void UObject::SaveConfig(DWORD Flags, const TCHAR* InFilename) {
  if (!GConfig || !Class)
    return;
  const UBOOL PerObject = IsPerObjectConfig(this);
  FString Filename;
  if (!GetConfigFilename(this, PerObject, InFilename, Filename))
    return;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Class); It; ++It) {
    UProperty* Property = *It;
    if ((Property->PropertyFlags & Flags) != Flags)
      continue;
    const FString Section = PerObject ? FString(GetName())
                            : (Property->PropertyFlags & CPF_GlobalConfig) ? Property->GetOwnerClass()->GetPathName()
                                                                          : Class->GetPathName();
    BYTE* Value = (BYTE*)this + Property->Offset;

    if (IsDynamicArray(Property)) {
      SaveConfigArray((UArrayProperty*)Property, Value, *Section, *Filename);
      continue;
    }
    // Maps are not written, and the lines already in the file stay.
    if (IsMap(Property))
      continue;
    for (INT i = 0; i < Property->ArrayCount; i++) {
      FString Text;
      Property->ExportText(i, Text, (BYTE*)this, (BYTE*)this, 0);
      GConfig->SetString(*Section, *ConfigKey(Property, i), *Text, *Filename);
    }
  }
  GConfig->Flush(0, nullptr);

  // Reload the defaults of every class of the configuration family.
  UClass* Top = Class;
  while (Top->GetSuperClass() && (Top->GetSuperClass()->ClassFlags & CLASS_Config))
    Top = Top->GetSuperClass();
  for (TObjectIterator<UClass> It; It; ++It)
    if (It->IsChildOf(Top))
      if (UObject* Default = It->GetDefaultObject())
        Default->LoadConfig(1, nullptr, nullptr);
}

void UObject::ResetConfig(UClass* InClass) {
  if (!GConfig || !InClass)
    return;
  const TCHAR* DefaultFile = nullptr;
  if (InClass->ConfigName == FName(NAME_System))
    DefaultFile = "Default.ini";
  else if (InClass->ConfigName == FName(NAME_User))
    DefaultFile = "DefUser.ini";
  else
    return;
  const FString Section = InClass->GetPathName();
  const FString ConfigFile = *InClass->ConfigName;

  // Copied out first: adding a file or section to the cache may move sections.
  TArray<FString> Keys;
  TArray<FString> Values;
  if (FConfigSection* Defaults = GConfig->GetSectionPrivate(*Section, 0, 1, DefaultFile)) {
    for (FConfigSection::TIterator Pair(*Defaults); Pair; ++Pair) {
      Keys.AddItem(Pair.Key());
      Values.AddItem(Pair.Value());
    }
  }
  // A key that occurs more than once (a configuration array) on either side is
  // replaced as a whole, in the default's order; setting each line would only
  // overwrite the last occurrence and lose the other elements.
  TArray<FString> Replaced;
  for (INT i = 0; i < Keys.Num(); i++) {
    INT DefaultCount = 0;
    for (INT j = 0; j < Keys.Num(); j++)
      DefaultCount += Keys(j) == Keys(i);
    FConfigSection* Target = GConfig->GetSectionPrivate(*Section, 0, 1, *ConfigFile);
    TArray<FString> Current;
    if (Target)
      Target->MultiFind(Keys(i), Current);
    if (DefaultCount < 2 && Current.Num() < 2) {
      GConfig->SetString(*Section, *Keys(i), *Values(i), *ConfigFile);
      continue;
    }
    if (Replaced.FindItemIndex(Keys(i)) != INDEX_NONE)
      continue;
    Replaced.AddItem(Keys(i));
    Target = GConfig->GetSectionPrivate(*Section, 1, 0, *ConfigFile);
    Target->Remove(Keys(i));
    for (INT j = 0; j < Keys.Num(); j++)
      if (Keys(j) == Keys(i))
        Target->Add(Keys(i), Values(j));
  }

  for (TObjectIterator<UClass> It; It; ++It)
    if (It->IsChildOf(InClass))
      if (UObject* Default = It->GetDefaultObject())
        Default->LoadConfig(1, nullptr, nullptr);
  for (FObjectIterator It(InClass); It; ++It) {
    It->LoadConfig(1, nullptr, nullptr);
    It->PostEditChange();
  }
}

void UObject::LoadLocalized() {
  if (!Class || !(Class->ClassFlags & CLASS_Localized))
    return;
  // Before the engine has started the lookup would give each key itself.
  if (!GIsStarted || !GConfig)
    return;
  if (Index != INDEX_NONE && (ObjectFlags & RF_PerObjectLocalized) && Outer && Outer->GetOuter()) {
    LoadLocalizedStruct(Class, Outer->GetOuter()->GetName(), Outer->GetName(), GetName(), (BYTE*)this);
    return;
  }
  UObject* Package = Index != INDEX_NONE ? Outer : Class->GetOuter();
  if (!Package)
    return;
  LoadLocalizedStruct(Class, Package->GetName(), Index != INDEX_NONE ? GetName() : Class->GetName(), nullptr,
                      (BYTE*)this);
}

void LoadLocalizedStruct(UStruct* Struct, const TCHAR* IntName, const TCHAR* SectionName, const TCHAR* KeyPrefix,
                         BYTE* Data) {
  for (PropertyLinkIterator It(Struct); It; ++It) {
    UProperty* Property = *It;
    if (!(Property->PropertyFlags & CPF_Localized) && Property->GetClass() != UStructProperty::StaticClass())
      continue;
    for (INT i = 0; i < Property->ArrayCount; i++) {
      const FString Key =
          KeyPrefix ? (Property->ArrayCount > 1 ? FString::Printf("%s.%s[%d]", KeyPrefix, Property->GetName(), i)
                                                : FString::Printf("%s.%s", KeyPrefix, Property->GetName()))
                    : (Property->ArrayCount > 1 ? FString::Printf("%s[%d]", Property->GetName(), i)
                                                : FString(Property->GetName()));
      LoadLocalizedProp(Property, IntName, SectionName, *Key, Data + Property->Offset + i * Property->ElementSize);
    }
  }
}

void LoadLocalizedProp(UProperty* Prop, const TCHAR* IntName, const TCHAR* SectionName, const TCHAR* KeyPrefix,
                       BYTE* Data) {
  if (Prop->GetClass() == UStructProperty::StaticClass()) {
    LoadLocalizedStruct(((UStructProperty*)Prop)->Struct, IntName, SectionName, KeyPrefix, Data);
    return;
  }
  if (!(Prop->PropertyFlags & CPF_Localized))
    return;
  FString Text;
  Localize(Text, SectionName, KeyPrefix, IntName, nullptr, 1);
  if (Text.Len())
    Prop->ImportText(*Text, Data, 0);
}
