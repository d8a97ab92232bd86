// Packages from dotted names: finding and creating the packages on a path.
#include "Core/Object/Class.h"
#include "Core/Foundation/Config.h"
#include "Core/Object/Package.h"

UPackage* UObject::CreatePackage(UObject* InOuter, const TCHAR* PkgName) {
  if (!PkgName)
    return nullptr;
  if (!ResolveName(InOuter, PkgName, 1, 0))
    return nullptr;
  UPackage* Result = FindObject<UPackage>(InOuter, PkgName);
  if (!Result)
    Result = (UPackage*)StaticConstructObject(UPackage::StaticClass(), InOuter, FName(PkgName, NameFindOrAdd),
                                              RF_Public, nullptr, GError, nullptr);
  return Result;
}

UBOOL UObject::ResolveName(UObject*& InPackage, const TCHAR*& InName, UBOOL Create, UBOOL Throw) {
  // "ini:" and "usr:" names are replaced by a value from the configuration.
  static TCHAR Replaced[1024];
  const TCHAR First = appToLower(InName[0]);
  if ((First == 'i' || First == 'u') &&
      (appStrnicmp(InName, "ini:", 4) == 0 || appStrnicmp(InName, "usr:", 4) == 0) && appStrlen(InName) < 1024 &&
      appStrchr(InName, '.')) {
    FString Text = FString(InName + 4).Left(255);
    const INT Dot = Text.InStr(".", 1);
    if (Dot < 0)
      return 0;
    const FString Section = Text.Left(Dot);
    const FString Key = Text.Mid(Dot + 1);
    FString Value;
    const TCHAR* File = appStrnicmp(InName, "ini:", 4) == 0 ? "System" : "User";
    if (!GConfig || !GConfig->GetString(*Section, *Key, Value, File))
      return 0;
    appStrcpy(Replaced, *Value);
    InName = Replaced;
  }
  // Every part before the last names a package (or any object) in the outer.
  while (const TCHAR* Dot = appStrchr(InName, '.')) {
    const FString Part = FString(InName).Left((INT)(Dot - InName)).Left(255);
    if (Create) {
      InPackage = CreatePackage(InPackage, *Part);
    } else {
      UObject* NewPackage = FindObject<UPackage>(InPackage, *Part);
      if (!NewPackage) {
        NewPackage = FindObject<UObject>(InPackage, *Part);
        if (!NewPackage)
          return 0;
      }
      InPackage = NewPackage;
    }
    InName = Dot + 1;
  }
  return 1;
}
