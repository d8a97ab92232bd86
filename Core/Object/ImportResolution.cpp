// Import resolution: binding each import of a loader to an export of another
// package's loader, or to a native object that exists only in memory, and
// creating the imported object when it is first used.
#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"

namespace {

// The broken-links mark of a loader's root package.
void MarkBrokenLinks(UObject* Root) {
  if (UPackage* Package = Cast<UPackage>(Root))
    Package->PackageFlags |= PKG_BrokenLinks;
}

}  // namespace

void ULinkerLoad::Verify() {
  if (Verified)
    return;
  if (UPackage* Package = Cast<UPackage>(LinkerRoot))
    Package->PackageFlags &= ~PKG_BrokenLinks;
  for (INT i = 0; i < Summary.ImportCount; i++)
    VerifyImport(i);
  Verified = 1;
}

void ULinkerLoad::VerifyImport(INT ImportIndex) {
  LoadAllMaps(nullptr, nullptr);
  if (ImportIndex < 0 || ImportIndex >= ImportMap.Num())
    return;
  {
    const FObjectImport& Import = ImportMap(ImportIndex);
    if ((Import.SourceLinker && Import.SourceIndex != INDEX_NONE) || Import.ClassPackage == NAME_None ||
        Import.ClassName == NAME_None || Import.ObjectName == NAME_None)
      return;
  }

  // The loader of the package holding the import, and the top-level package
  // to search in memory.
  UObject* SearchPackage = nullptr;
  if (ImportMap(ImportIndex).PackageIndex == 0) {
    UPackage* TopPackage = CreatePackage(nullptr, *ImportMap(ImportIndex).ObjectName);
    ULinkerLoad* Source =
        TopPackage ? GetPackageLinker(TopPackage, nullptr, LOAD_Carried0008, nullptr, nullptr) : nullptr;
    if (ImportIndex >= ImportMap.Num())
      return;
    ImportMap(ImportIndex).SourceLinker = Source;
  } else {
    // Outer chains were checked to end when the maps were read.
    const INT OuterImport = -ImportMap(ImportIndex).PackageIndex - 1;
    VerifyImport(OuterImport);
    if (ImportIndex >= ImportMap.Num())
      return;
    ImportMap(ImportIndex).SourceLinker = ImportMap(OuterImport).SourceLinker;
    if (ImportMap(ImportIndex).SourceLinker) {
      INT Top = ImportIndex;
      while (ImportMap(Top).PackageIndex < 0)
        Top = -ImportMap(Top).PackageIndex - 1;
      SearchPackage = CreatePackage(nullptr, *ImportMap(Top).ObjectName);
    }
  }

  // An export of the source loader with the import's names, inside the
  // export that matches the import's outer.
  UBOOL Bound = 0;
  for (ULinkerLoad* Source = ImportMap(ImportIndex).SourceLinker; Source;) {
    Source->LoadAllMaps(nullptr, nullptr);
    if (ImportIndex >= ImportMap.Num())
      return;
    const FObjectImport& Import = ImportMap(ImportIndex);
    const ULinkerLoad* OuterSource = nullptr;
    INT OuterSourceIndex = INDEX_NONE;
    if (Import.PackageIndex < 0) {
      const FObjectImport& Outer = ImportMap(-Import.PackageIndex - 1);
      OuterSource = Outer.SourceLinker;
      OuterSourceIndex = Outer.SourceIndex;
    }
    const INT Bucket = (INT)(((DWORD)Import.ClassPackage.GetIndex() * 31 + (DWORD)Import.ClassName.GetIndex() * 7 +
                              (DWORD)Import.ObjectName.GetIndex()) &
                             (EXPORT_HASH_COUNT - 1));
    INT Match = INDEX_NONE;
    for (INT j = Source->ExportHash[Bucket]; j >= 0 && j < Source->ExportMap.Num(); j = Source->ExportMap(j).HashNext) {
      const FObjectExport& Export = Source->ExportMap(j);
      if (Export.ObjectName != Import.ObjectName || Source->GetExportClassName(j) != Import.ClassName ||
          Source->GetExportClassPackage(j) != Import.ClassPackage)
        continue;
      if (OuterSource) {
        if (OuterSourceIndex == INDEX_NONE ? Export.PackageIndex != 0
                                           : (Export.PackageIndex != OuterSourceIndex + 1 && Export.PackageIndex != 0))
          continue;
      }
      Match = j;
      break;
    }
    if (Match != INDEX_NONE) {
      if (!(Source->ExportMap(Match).ObjectFlags & RF_Public) && (LoadFlags & LOAD_Forgiving)) {
        MarkBrokenLinks(LinkerRoot);
        return;
      }
      ImportMap(ImportIndex).SourceIndex = Match;
      GLoadProgress++;
      Bound = 1;
      break;
    }
    if (appStricmp(*Import.ClassName, "Mesh") != 0)
      break;
    ImportMap(ImportIndex).ClassName = FName("LodMesh", NameFindOrAdd);
  }
  if (Bound || !SearchPackage)
    return;

  // A native object that exists only in memory.
  FObjectImport& Import = ImportMap(ImportIndex);
  UPackage* ClassPackage = FindObject<UPackage>(nullptr, *Import.ClassPackage);
  UClass* FindClass = ClassPackage ? FindObject<UClass>(ClassPackage, *Import.ClassName) : nullptr;
  if (!FindClass) {
    if (LoadFlags & LOAD_Forgiving)
      MarkBrokenLinks(LinkerRoot);
    return;
  }
  // Inside an outer found in memory (a struct of a native class), in that outer.
  UObject* SearchOuter = SearchPackage;
  if (Import.PackageIndex < 0 && ImportMap(-Import.PackageIndex - 1).XObject)
    SearchOuter = ImportMap(-Import.PackageIndex - 1).XObject;
  UObject* Object = StaticFindObject(FindClass, SearchOuter, *Import.ObjectName);
  const DWORD Required = RF_Public | RF_Native | RF_Transient;
  if (Object && (Object->GetFlags() & Required) == Required) {
    Import.XObject = Object;
    GLoadProgress++;
    GImportCount++;
  }
}

UObject* ULinkerLoad::CreateImport(INT Index) {
  NeedMaps();
  if (Index < 0 || Index >= ImportMap.Num())
    return nullptr;
  if (ImportMap(Index).XObject)
    return ImportMap(Index).XObject;
  if (!ImportMap(Index).SourceLinker) {
    BeginLoad();
    VerifyImport(Index);
    EndLoad();
    if (Index >= ImportMap.Num())
      return nullptr;
  }
  FObjectImport& Import = ImportMap(Index);
  if (Import.SourceIndex == INDEX_NONE || !Import.SourceLinker)
    return Import.XObject;
  UObject* Object = Import.SourceLinker->CreateExport(Import.SourceIndex);
  if (Index >= ImportMap.Num())
    return nullptr;
  ImportMap(Index).XObject = Object;
  if (Object)
    GLoadProgress++;
  GImportCount++;
  return Object;
}
