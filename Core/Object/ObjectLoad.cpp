// Loading objects from package files: finding or making a package's loader,
// loading one object, one class or a whole package, the load bracket that
// finishes every object created inside it, and dropping loaders.
#include "Core/Object/Class.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Core/Object/PreloadDatabase.h"

INT GObjBeginLoadCount = 0;

namespace {

// The package name of a file name: after the last "/" or ":", up to the first
// "." (at most 255 characters).
FString PackageNameOfFile(const TCHAR* Filename) {
  const TCHAR* Start = Filename;
  for (const TCHAR* C = Filename; *C; C++)
    if (*C == '/' || *C == ':')
      Start = C + 1;
  FString Name = FString(Start).Left(255);
  const INT Dot = Name.InStr(".");
  return Dot >= 0 ? Name.Left(Dot) : Name;
}

ULinkerLoad* FindLoaderOf(UObject* Root) {
  for (INT i = 0; i < GObjLoaders.Num(); i++) {
    ULinkerLoad* Linker = UObject::GetLoader(i);
    if (Linker && Linker->LinkerRoot == Root)
      return Linker;
  }
  return nullptr;
}

// A loader that was refused as it was made: it is in no list, holds no object
// and goes at once.
void DeleteLoader(ULinkerLoad* Linker) {
  Linker->ConditionalDestroy();
  delete Linker;
}

}  // namespace

ULinkerLoad* UObject::GetPackageLinker(UObject* InOuter, const TCHAR* InFilename, DWORD LoadFlags,
                                       UPackageMap* Sandbox, FGuid* CompatibleGuid) {
  ULinkerLoad* Result = InOuter ? FindLoaderOf(InOuter) : nullptr;
  FString NewFilename;
  if (!Result) {
    if (InFilename && *InFilename) {
      if (!appFindPackageFile(InFilename, CompatibleGuid, NewFilename))
        return nullptr;
      const FString PackageName = PackageNameOfFile(InFilename);
      if (!PackageName.Len())
        return nullptr;
      UPackage* FilePackage = CreatePackage(nullptr, *PackageName);
      if (!FilePackage)
        return nullptr;
      if (!InOuter) {
        InOuter = FilePackage;
        Result = FindLoaderOf(InOuter);
      } else if (InOuter != FilePackage) {
        // The file goes into another existing package: its old loaders go.
        ResetLoaders(InOuter, 0, 1);
      }
    } else {
      if (!InOuter)
        return nullptr;
      if (!appFindPackageFile(InOuter->GetName(), CompatibleGuid, NewFilename))
        return nullptr;
    }
  }
  if (!Result) {
    Result = new (GetTransientOuter()) ULinkerLoad(InOuter, *NewFilename, LoadFlags);
    GLoadProgress++;
    if (!Result)
      return nullptr;
    if (Result->Success != 1) {
      DeleteLoader(Result);
      return nullptr;
    }
  }
  // A refused file is not handed out again (the loader stays, so that it is
  // not opened anew).
  if (Result->IsRefused())
    return nullptr;
  if (CompatibleGuid && Result->Summary.Guid != *CompatibleGuid)
    return nullptr;
  return Result;
}

UObject* UObject::StaticLoadObject(UClass* ObjectClass, UObject* InOuter, const TCHAR* InName, const TCHAR* Filename,
                                   DWORD LoadFlags, UPackageMap* Sandbox) {
  if (!InName)
    return nullptr;
  const FString RequestedName(bCapturePreload ? InName : "");
  // The packages and groups on the path are made as needed; a name that does
  // not resolve is looked up unchanged.
  ResolveName(InOuter, InName, 1, 1);

  BeginLoad();
  UObject* TopOuter = InOuter;
  while (TopOuter && TopOuter->GetOuter())
    TopOuter = TopOuter->GetOuter();
  const INT LoadedBefore = GObjLoaded.Num();

  ULinkerLoad* Linker = nullptr;
  if (!(LoadFlags & LOAD_MemoryOnly))
    Linker = GetPackageLinker(TopOuter, Filename, LoadFlags | LOAD_Carried0008 | LOAD_Carried0020, Sandbox, nullptr);

  // The file is searched by class and name only: groups on the path do not
  // narrow it.
  UObject* Result = Linker ? Linker->Create(ObjectClass, InName, LoadFlags) : nullptr;
  if (!Result)
    Result = StaticFindObject(ObjectClass, InOuter, InName);
  // A load that created objects is reported to the preload dump.
  if (Result && Result != INVALID_OBJECT && GObjLoaded.Num() > LoadedBefore)
    GPreloadDatabase.notifyLoadObject(Result, TopOuter);
  EndLoad();

  // Nothing of a file refused for damage (found while this load finished or
  // before) is handed out.
  if (Result && Result != INVALID_OBJECT && Result->GetLinker() && Result->GetLinker()->IsRefused())
    return nullptr;
  // The capture of a preload list records what was asked for, as asked.
  if (Result && Result != INVALID_OBJECT && bCapturePreload && ShouldRecordPreloadEvent(Result)) {
    FString ClassText = Result->GetClass()->GetFullName();
    const INT Space = ClassText.InStr(" ");
    if (Space >= 0)
      ClassText = ClassText.Left(Space) + "'" + ClassText.Mid(Space + 1);
    RecordPreloadEvent(*RequestedName, *ClassText);
  }
  return Result;
}

UClass* UObject::StaticLoadClass(UClass* BaseClass, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename,
                                 DWORD LoadFlags, UPackageMap* Sandbox) {
  UObject* Result =
      StaticLoadObject(UClass::StaticClass(), InOuter, Name, Filename, LoadFlags | LOAD_Carried0008, Sandbox);
  return (UClass*)Result;
}

UObject* UObject::LoadPackage(UObject* InOuter, const TCHAR* Filename, DWORD LoadFlags) {
  if (!Filename || !*Filename)
    return nullptr;
  BeginLoad();
  UObject* Result = nullptr;
  ULinkerLoad* Linker = GetPackageLinker(InOuter, Filename, LoadFlags | LOAD_Carried0008, nullptr, nullptr);
  if (Linker) {
    if (!(LoadFlags & LOAD_Probe))
      Linker->LoadAllObjects();
    Result = Linker->LinkerRoot;
  }
  EndLoad();
  if (Linker && GObjLoaders.FindItemIndex(Linker) != INDEX_NONE && Linker->IsRefused())
    return nullptr;
  return Result;
}

void UObject::BeginLoad() { GObjBeginLoadCount++; }

void UObject::EndLoad() {
  if (--GObjBeginLoadCount != 0)
    return;
  TArray<UObject*, INT, 2147483616> Loaded;
  while (GObjLoaded.Num()) {
    // The first batch moves over with its store; a later one in one copy,
    // the store grown once for them all.
    if (!Loaded.GetData()) {
      Loaded.TakeElements(GObjLoaded);
    } else {
      const INT First = Loaded.Add(GObjLoaded.Num(), SLACK_Geometric);
      appMemcpy(&Loaded(First), &GObjLoaded(0), sizeof(UObject*) * (size_t)GObjLoaded.Num());
      GObjLoaded.Empty();
    }
    ULinkerLoad::PreloadEach(Loaded.GetData(), Loaded.Num());
    if (GObjLoaded.Num())
      continue;
    for (INT i = 0; i < Loaded.Num(); i++)
      Loaded(i)->ConditionalPostLoad();
  }
  if (GImportCount) {
    for (INT i = 0; i < GObjLoaders.Num(); i++) {
      ULinkerLoad* Linker = GetLoader(i);
      for (INT j = 0; Linker && j < Linker->ImportMap.Num(); j++) {
        FObjectImport& Import = Linker->ImportMap(j);
        if (Import.XObject && !(Import.XObject->GetFlags() & RF_Native))
          Import.XObject = nullptr;
      }
    }
  }
  GImportCount = 0;
}

void UObject::ResetLoaders(UObject* Package, UBOOL DynamicOnly, UBOOL ForceLazyLoad) {
  for (INT i = GObjLoaders.Num() - 1; i >= 0; i--) {
    ULinkerLoad* Linker = GetLoader(i);
    if (Package && Linker->LinkerRoot != Package) {
      for (INT j = 0; j < Linker->ImportMap.Num(); j++) {
        FObjectImport& Import = Linker->ImportMap(j);
        if (Import.SourceLinker && Import.SourceLinker->LinkerRoot == Package) {
          Import.SourceLinker = nullptr;
          Import.SourceIndex = INDEX_NONE;
        }
      }
    } else if (DynamicOnly) {
      for (INT j = 0; j < Linker->ExportMap.Num(); j++) {
        UObject* Object = Linker->ExportMap(j).Object;
        if (Object && !(Object->GetClass()->ClassFlags & CLASS_RuntimeStatic))
          Linker->DetachExport(j);
      }
    } else if (ForceLazyLoad) {
      Linker->DetachAllLazyLoaders(1);
    }
  }
  for (INT i = GObjLoaders.Num() - 1; i >= 0; i--) {
    if (DynamicOnly || i >= GObjLoaders.Num())
      continue;
    ULinkerLoad* Linker = GetLoader(i);
    if (!Package || Linker->LinkerRoot == Package) {
      Linker->ConditionalDestroy();
      delete Linker;
    }
  }
}

void UObject::DestroyLinkers() {
  for (INT i = GObjLoaders.Num() - 1; i >= 0; i--) {
    if (i >= GObjLoaders.Num())
      continue;
    ULinkerLoad* Linker = GetLoader(i);
    if (!Linker->Create(UClass::StaticClass(), "Engine", 0))
      Linker->UnloadAllMaps();
  }
}
