// The driver registry and setting properties from parameter strings.
#include "Core/Object/DriverRegistry.h"

#include "Core/Object/Class.h"
#include "Core/Foundation/Config.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/Parse.h"
#include "Core/Object/TextBuffer.h"

// Keeps a process-wide list of what packages advertise in their localisation files, so it can be
// searched without loading them. CacheDrivers fills both arrays: it walks the package search
// paths, reads the "Public" section that belongs to each "*.int" file there and turns its entries
// into records. GetRegistryObjects runs CacheDrivers first and then filters the records, so
// callers need no separate set-up call. ParseParms stands apart and touches none of these globals.
TArray<FRegistryObjectInfo> GObjDrivers;
TArray<FPreferencesInfo> GObjPreferences;
FString GObjCachedLanguage;

namespace {

// A value wrapped in parentheses loses them: the opening one when it comes
// first, the closing one when it comes last.
FString StripParentheses(const FString& Value) {
  // "(Name=X)" gives Start 1 and End 7, so Mid returns the six characters "Name=X". For a lone "("
  // both end up as 1, and testing End against Start stops the length from going negative.
  INT Start = 0;
  INT End = Value.Len();
  if (End > 0 && Value[0] == '(')
    Start = 1;
  if (End > Start && Value[End - 1] == ')')
    End--;
  return Value.Mid(Start, End - Start);
}

void AddPublicEntry(const FString& Key, const FString& RawValue) {
  const FString Value = StripParentheses(RawValue);
  if (appStricmp(*Key, "Object") == 0) {
    // The record joins the array before its fields are parsed, so an entry counts even when some
    // of its keys are missing.
    FRegistryObjectInfo* Info = new (GObjDrivers) FRegistryObjectInfo;
    Parse(*Value, "Name=", Info->Object);
    Parse(*Value, "Class=", Info->Class);
    Parse(*Value, "MetaClass=", Info->MetaClass);
    Parse(*Value, "Description=", Info->Description);
    Parse(*Value, "Autodetect=", Info->Autodetect);
  } else if (appStricmp(*Key, "Preferences") == 0) {
    FPreferencesInfo* Info = new (GObjPreferences) FPreferencesInfo;
    Parse(*Value, "Caption=", Info->Caption);
    Parse(*Value, "Parent=", Info->ParentCaption);
    Parse(*Value, "Class=", Info->Class);
    Parse(*Value, "Category=", Info->Category);
    ParseUBOOL(*Value, "Immediate=", Info->Immediate);
    // Category names live as long as native names do.
    Info->Category.SetFlags(RF_Native);
  }
}

// The "Public" section of a localisation file, or null.
FConfigSection* FindPublicSection(const FString& Filename) {
  return GConfig ? GConfig->GetSectionPrivate("Public", 0, 1, *Filename) : nullptr;
}

// Entries of the localisation files found beside the packages of one search
// path (for example "../System/*.u": every "*.int" in ../System).
void CachePathEntries(const FString& SearchPath) {
  // A relative search path lies under the base directory.
  const FString Pattern = SearchPath.Len() && SearchPath[0] == '/' ? SearchPath : FString(appBaseDir()) * SearchPath;
  const INT Wild = Pattern.InStr("*.");
  if (Wild == INDEX_NONE)
    return;
  const FString Directory = Pattern.Left(Wild);
  TArray<FString> Files;
  GFileManager->FindFiles(*(Directory + "*.int"), Files, 1, 0);
  for (INT i = 0; i < Files.Num(); i++) {
    const FString IntName = Directory + Files(i);
    // "Core.int" loses its last four characters and gains the current language, for example
    // "Core.fra". The "int" file is used only when that one has no "Public" section; the two are
    // never merged.
    const FString LangName = IntName.LeftChop(4) + "." + UObject::GetLanguage();
    FConfigSection* Section = FindPublicSection(LangName);
    if (!Section)
      Section = FindPublicSection(IntName);
    if (!Section)
      continue;
    for (FConfigSection::TIterator It(*Section); It; ++It)
      AddPublicEntry(It.Key(), It.Value());
  }
}

}  // namespace

void UObject::CacheDrivers(UBOOL Force) {
  // Without Force the arrays are rebuilt only when the language has changed since the last build,
  // so localisation files edited meanwhile go unnoticed.
  if (!Force && appStricmp(*GObjCachedLanguage, GetLanguage()) == 0)
    return;
  GObjCachedLanguage = GetLanguage();
  GObjDrivers.Empty();
  GObjPreferences.Empty();

  if (GPackageSearch.Paths)
    for (INT i = 0; i < GPackageSearch.Paths->Num(); i++)
      CachePathEntries((*GPackageSearch.Paths)(i));

  // One language entry per Core localisation file.
  TArray<FString> CoreFiles;
  GFileManager->FindFiles("Core.*", CoreFiles, 1, 0);
  const FString LanguageClass = ULanguage::StaticClass()->GetPathName();
  for (INT i = 0; i < CoreFiles.Num(); i++) {
    const FString& File = CoreFiles(i);
    const FString Ext = File.Mid(File.InStr(".", 1) + 1);
    if (Ext == "so" || Ext == "u" || Ext == "ilk")
      continue;
    FRegistryObjectInfo* Info = new (GObjDrivers) FRegistryObjectInfo;
    Info->Object = File.Mid(File.InStr(".") + 1);
    Info->Class = "Class";
    Info->MetaClass = LanguageClass;
  }
}

void UObject::GetRegistryObjects(TArray<FRegistryObjectInfo>& Results, UClass* InClass, UClass* MetaClass,
                                 UBOOL ForceRefresh) {
  CacheDrivers(ForceRefresh);
  // The class is matched by its bare name but the metaclass by its full path, the form
  // CacheDrivers stores for languages. Matches are appended, so whatever Results already held
  // stays.
  const FString ClassName = InClass ? InClass->GetName() : "";
  const FString MetaClassName = MetaClass ? MetaClass->GetPathName() : FString();
  for (INT i = 0; i < GObjDrivers.Num(); i++) {
    const FRegistryObjectInfo& Info = GObjDrivers(i);
    if (Info.Class == ClassName && Info.MetaClass == MetaClassName)
      new (Results) FRegistryObjectInfo(Info);
  }
}

void UObject::ParseParms(const TCHAR* Parms) {
  if (!Parms)
    return;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Class); It; ++It) {
    // Properties declared by UObject itself are passed over, so a parameter string can set only
    // what subclasses add.
    if (It.GetStruct() == UObject::StaticClass())
      continue;
    FString Value;
    if (Parse(Parms, *FString::Printf("%s=", It->GetName()), Value))
      It->ImportText(*Value, (BYTE*)this + It->Offset, PPF_Localized);
  }
}
