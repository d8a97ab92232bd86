// Saving a package: which objects become exports (a breadth-first walk of
// references from the package's top-level objects) and imports (a walk of the
// exports' data), tables ordered so that the most used names and objects get
// the smallest indices, and the file written under a temporary name that is
// moved over the target only once it is complete.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/CoreInit.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Object/Linker.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Core/Foundation/Sort.h"

ULinkerSave* GTempSave = nullptr;

namespace {

// Flags that tag objects (and names) for the save under way.
constexpr DWORD RF_LoadForAll = RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;
constexpr DWORD RF_SaveTags = RF_TagImp | RF_TagExp | RF_LoadForAll;

// Sets the load-for flags of an object unless its not-for flags forbid them.
void SetLoadForFlags(UObject* Object) {
  const DWORD Flags = Object->GetFlags();
  DWORD Add = 0;
  if (!(Flags & RF_NotForEdit))
    Add |= RF_LoadForEdit;
  if (!(Flags & RF_NotForClient))
    Add |= RF_LoadForClient;
  if (!(Flags & RF_NotForServer))
    Add |= RF_LoadForServer;
  Object->SetFlags(Add);
}

// The localized progress text with the file name in place of its "%s" (the
// text comes from a localisation file, so it is never used as a format).
FString ProgressText(const TCHAR* Key, const TCHAR* Filename) {
  const FString Text = LocalizeProgress(Key, "Core");
  if (!Filename)
    return Text;
  const INT Slot = Text.InStr("%s");
  if (Slot < 0)
    return Text + " " + Filename;
  return Text.Left(Slot) + Filename + Text.Mid(Slot + 2);
}

// The name at a name table index (a name is its 32-bit index).
FName NameAt(INT Index) {
  FName Name;
  static_assert(sizeof(Name) == sizeof(Index), "a name is its index");
  std::memcpy(static_cast<void*>(&Name), &Index, sizeof(Index));
  return Name;
}

// Slot Index of an index array, grown when objects or names were made after
// the linker sized it.
INT& IndexSlot(TArray<INT, INT, 2147483616>& Array, INT Index) {
  if (Index >= Array.Num())
    Array.AddZeroed(Index + 1 - Array.Num());
  return Array(Index);
}

// Matches the exports to the conform loader's: its exports keep their places
// (an empty entry where this save has no such object), new ones follow.
// Answers the number of conformed entries.
INT ConformExports(TArray<FObjectExport>& Exports, ULinkerLoad* Conform, UObject* Package) {
  TArray<FObjectExport> New = Exports;
  TArray<FString> FullNames;
  TArray<BYTE> Claimed;
  for (INT i = 0; i < New.Num(); i++) {
    FullNames.AddItem(New(i).Object->GetFullName());
    Claimed.AddItem(0);
  }
  Exports.Empty();
  const FString Root = Package->GetPathName();
  Conform->LoadAllMaps(nullptr, nullptr);
  const INT Count = Conform->ExportMap.Num();
  for (INT c = 0; c < Count; c++) {
    const FString Full = Conform->GetExportFullName(c, *Root);
    INT Found = INDEX_NONE;
    for (INT i = 0; i < New.Num() && Found == INDEX_NONE; i++)
      if (!Claimed(i) && FullNames(i) == Full)
        Found = i;
    if (Found != INDEX_NONE) {
      Exports.AddItem(New(Found));
      Claimed(Found) = 1;
    } else {
      Exports.AddItem(FObjectExport());
    }
  }
  for (INT i = 0; i < New.Num(); i++)
    if (!Claimed(i))
      Exports.AddItem(New(i));
  return Count;
}

// Makes the first names match the conform loader's name map. Answers the
// number of conformed entries.
INT ConformNames(TArray<FName>& Names, ULinkerLoad* Conform) {
  Conform->LoadAllMaps(nullptr, nullptr);
  const INT Count = Conform->NameMap.Num();
  for (INT i = 0; i < Count; i++) {
    const FName Wanted = Conform->NameMap(i);
    INT Found = INDEX_NONE;
    if (Wanted != NAME_None)
      for (INT j = i; j < Names.Num() && Found == INDEX_NONE; j++)
        if (Names(j) == Wanted)
          Found = j;
    if (i >= Names.Num()) {
      Names.AddItem(Wanted);
      continue;
    }
    if (Found == INDEX_NONE) {
      const FName Current = Names(i);
      Names.AddItem(Current);
    } else {
      Exchange(Names(i), Names(Found));
    }
    Names(i) = Wanted;
  }
  return Count;
}

// Ends a save that could not be finished: the linker goes, the temporary file
// goes, the target stays as it was.
UBOOL AbandonSave(ULinkerSave* Linker, const FString& TempFilename) {
  if (Linker) {
    Linker->ConditionalDestroy();
    delete Linker;
  }
  GTempSave = nullptr;
  GFileManager->Delete(*TempFilename, 0, 1);
  return 0;
}

}  // namespace

FString TempFilenameOf(const TCHAR* Filename) {
  const FString Name(Filename);
  INT Cut = 0;
  for (INT i = 0; i < Name.Len(); i++)
    if (Name[i] == '/' || Name[i] == ':')
      Cut = i + 1;
  return Name.Left(Cut) + "Save.tmp";
}

CircularQueue::~CircularQueue() { appFree(Elements); }

void CircularQueue::Add(UObject* Object) {
  if (IsFull()) {
    const INT NewCapacity = Capacity + 100;
    UObject** NewElements = (UObject**)appMalloc(sizeof(UObject*) * NewCapacity, "CircularQueue");
    INT Count = 0;
    while (!IsEmpty())
      NewElements[Count++] = Remove();
    for (INT i = Count; i < NewCapacity; i++)
      NewElements[i] = nullptr;
    appFree(Elements);
    Elements = NewElements;
    Capacity = NewCapacity;
    ReadIndex = 0;
    WriteIndex = Count;
  }
  Elements[WriteIndex] = Object;
  WriteIndex = (WriteIndex + 1) % Capacity;
}

UObject* CircularQueue::Remove() {
  if (IsEmpty())
    return nullptr;
  UObject* Result = Elements[ReadIndex];
  Elements[ReadIndex] = nullptr;
  ReadIndex = (ReadIndex + 1) % Capacity;
  return Result;
}

FArchiveSaveTagExports::FArchiveSaveTagExports(UObject* InPackage) : Package(InPackage) {
  ArIsSaving = 1;
  ArIsPersistent = 1;
}

FArchive& FArchiveSaveTagExports::operator<<(UObject*& Object) {
  if (++CurrentDepth > MaxDepth)
    MaxDepth = CurrentDepth;
  UObject* Tagging = Object;
  if (Tagging && Tagging->IsIn(Package) && !(Tagging->GetFlags() & (RF_Transient | RF_TagExp))) {
    Tagging->SetFlags(RF_TagExp);
    SetLoadForFlags(Tagging);
    Queue.Add(Tagging);
    Tagged.AddItem(Tagging);
    TaggedCount++;
  }
  // Only the outermost call walks: what the walked objects refer to waits in
  // the queue, so the walk is breadth-first and never recurses.
  if (CurrentDepth == 1) {
    while (UObject* Walking = Queue.Remove()) {
      UObject* Class = Walking->GetClass();
      *this << Class;
      UObject* Outer = Walking->GetOuter();
      *this << Outer;
      Walking->Serialize(*this);
    }
  }
  CurrentDepth--;
  return *this;
}

FArchiveSaveTagImports::FArchiveSaveTagImports(ULinkerSave* InLinker, DWORD InContextFlags)
    : ContextFlags(InContextFlags), Linker(InLinker) {
  ArIsSaving = 1;
  ArIsPersistent = 1;
}

FArchive& FArchiveSaveTagImports::operator<<(FName& Name) {
  FNameEntry* Entry = FName::GetEntry(Name.GetIndex());
  if (!Entry)
    return *this;
  Entry->Flags |= FNameEntry::TranslateFlagsToFNameSpace(ContextFlags | RF_TagExp);
  IndexSlot(Linker->NameIndices, Name.GetIndex())++;
  return *this;
}

FArchive& FArchiveSaveTagImports::operator<<(UObject*& Object) {
  UObject* Tagging = Object;
  if (!Tagging || Tagging->IsPendingKill())
    return *this;
  if ((Tagging->GetFlags() & RF_Transient) && !(Tagging->GetFlags() & RF_Public))
    return *this;
  IndexSlot(Linker->ObjectIndices, Tagging->GetIndex())++;
  if (Tagging->GetFlags() & RF_TagExp)
    return *this;
  if (Imported && !(Tagging->GetFlags() & RF_TagImp))
    Imported->AddItem(Tagging);
  Tagging->SetFlags(RF_TagImp);
  SetLoadForFlags(Tagging);
  // Every outer of an import is an import too.
  if (UObject* Outer = Tagging->GetOuter())
    *this << Outer;
  return *this;
}

INT LinkerNameSort(const FName& A, const FName& B) {
  return GTempSave->MapName(const_cast<FName*>(&B)) - GTempSave->MapName(const_cast<FName*>(&A));
}

// Objects referenced equally often are ordered by path name. Falling back to
// their place in the object table would make the file depend on the order in
// which objects happened to be made, which differs between builds and runs.
static INT CompareByPathName(const UObject* A, const UObject* B) {
  if (A == B)
    return 0;
  if (!A || !B)
    return A ? 1 : -1;
  return Compare(appStrcmp(*A->GetPathName(), *B->GetPathName()), 0);
}

INT LinkerImportSort(const FObjectImport& A, const FObjectImport& B) {
  const INT ByCount = GTempSave->MapObject(B.XObject) - GTempSave->MapObject(A.XObject);
  return ByCount ? ByCount : CompareByPathName(A.XObject, B.XObject);
}

INT LinkerExportSort(const FObjectExport& A, const FObjectExport& B) {
  const INT ByCount = GTempSave->MapObject(B.Object) - GTempSave->MapObject(A.Object);
  return ByCount ? ByCount : CompareByPathName(A.Object, B.Object);
}

// Appends an object's own name.
static void AppendName(const UObject* Object, std::vector<TCHAR>& Text) {
  const TCHAR* Name = Object->GetName();
  Text.insert(Text.end(), Name, Name + appStrlen(Name));
}

// Appends an object's path name, the text of UObject::GetPathName.
static void AppendPathName(const UObject* Object, std::vector<TCHAR>& Text) {
  if (const UObject* Outer = Object->GetOuter()) {
    AppendPathName(Outer, Text);
    Text.push_back('.');
  }
  AppendName(Object, Text);
}

// Path names of many objects, most of them sharing their outer with the one
// before: the outer's path (and its dot) is worked out once per run of objects
// with the same outer and copied.
struct FPathWriter {
  const UObject* Outer = nullptr;
  std::vector<TCHAR> OuterText;
  void Append(const UObject* Object, std::vector<TCHAR>& Text) {
    if (const UObject* ObjectOuter = Object->GetOuter()) {
      if (ObjectOuter != Outer) {
        OuterText.clear();
        AppendPathName(ObjectOuter, OuterText);
        OuterText.push_back('.');
        Outer = ObjectOuter;
      }
      Text.insert(Text.end(), OuterText.begin(), OuterText.end());
    }
    AppendName(Object, Text);
  }
};

// Sorts a table's entries as LinkerImportSort and LinkerExportSort order them
// (most referenced first, equal counts by path name), with the same comparisons
// and exchanges, so the same order; each entry's count and path name are worked
// out once instead of at every comparison. Path names are compared as strcmp
// does, from past the start that all of them share: the next eight bytes as one
// big-endian number (a string's end and what follows it as zeros), then the rest.
template <class TEntry, class TObjectOf>
static void SortByUseAndPath(ULinkerSave* Linker, TEntry* Entries, INT Num, TObjectOf ObjectOf) {
  struct FKey {
    INT Count;
    const UObject* Object;
    const TCHAR* Rest;  // the path past the shared start and the eight bytes of Head
    uint64_t Head;
    UBOOL Ended;  // the path ends within Head
    INT Entry;
  };
  // The path names (GetPathName's text) one after another in one store.
  std::vector<TCHAR> Text;
  std::vector<size_t> Start(static_cast<size_t>(Num));
  Text.reserve(size_t(Num) * 24);
  FPathWriter Paths;
  for (INT i = 0; i < Num; i++) {
    Start[size_t(i)] = Text.size();
    if (const UObject* Object = ObjectOf(Entries[i]))
      Paths.Append(Object, Text);
    Text.push_back(0);
  }
  // Zeros after the last path, as many as the longest read past a path's
  // end below: the shared start's length, and the eight bytes of a head.
  const size_t FirstLength = Num ? std::strlen(&Text[Start[0]]) : 0;
  Text.insert(Text.end(), std::max<size_t>(FirstLength, 8), 0);
  const TCHAR* First = Num ? &Text[Start[0]] : "";
  size_t Shared = FirstLength;
  for (INT i = 1; i < Num && Shared; i++) {
    // First's first Shared characters hold no zero, so a path that matches
    // them all does not end within them.
    const TCHAR* Path = &Text[Start[size_t(i)]];
    if (std::memcmp(Path, First, Shared) == 0)
      continue;
    size_t Same = 0;
    while (Path[Same] == First[Same]) Same++;
    Shared = Same;
  }
  std::vector<FKey> Keys(static_cast<size_t>(Num));
  for (INT i = 0; i < Num; i++) {
    UObject* Object = ObjectOf(Entries[i]);
    const TCHAR* Path = &Text[Start[size_t(i)]] + (Object ? Shared : 0);
    // The eight bytes as one load; those from the path's end on become zeros.
    uint64_t Word;
    std::memcpy(&Word, Path, sizeof(Word));
    if constexpr (std::endian::native == std::endian::little)
      Word = __builtin_bswap64(Word);
    UBOOL Ended = 0;
    for (INT b = 0; b < 8; b++)
      if (!(Word >> (56 - 8 * b) & 0xFF)) {
        Word &= b ? ~uint64_t(0) << (64 - 8 * b) : 0;
        Ended = 1;
        break;
      }
    const uint64_t Head = Word;
    Keys[size_t(i)] = {Linker->MapObject(Object), Object, Ended ? Path : Path + 8, Head, Ended, i};
  }
  Sort(Keys.data(), Num, DefaultExchange<FKey>(), [](const FKey& A, const FKey& B) {
    if (const INT ByCount = B.Count - A.Count)
      return ByCount;
    if (A.Object == B.Object)
      return 0;
    if (!A.Object || !B.Object)
      return A.Object ? 1 : -1;
    if (A.Head != B.Head)
      return A.Head < B.Head ? -1 : 1;
    return A.Ended ? 0 : Compare(appStrcmp(A.Rest, B.Rest), 0);
  });
  std::vector<TEntry> Sorted;
  Sorted.reserve(size_t(Num));
  for (const FKey& Key : Keys)
    Sorted.push_back(Entries[Key.Entry]);
  for (INT i = 0; i < Num; i++)
    Entries[i] = Sorted[size_t(i)];
}

UBOOL SavePackage(UObject* Package, UObject* Base, DWORD TopLevelFlags, const TCHAR* Filename,
                  FOutputDevice* Error, ULinkerLoad* Conform, UBOOL KeepIdentity) {
  if (!Package || !Filename || !*Filename)
    return 0;
  if (UPackage* AsPackage = Cast<UPackage>(Package))
    AsPackage->PackageFlags |= PKG_AllowDownload;

  const FString TempFilename = TempFilenameOf(Filename);
  // A target that is itself named like the temporary file is written directly.
  const UBOOL bDirect = appStricmp(*TempFilename, Filename) == 0;
  GWarn->StatusUpdatef(0, 0, "%s", *ProgressText("Saving", Filename));

  // The package's own loader lets go of the file (after loading lazy data).
  UObject::ResetLoaders(Package, 0, 1);

  // Tags of an earlier save go. The same walk notes the top-level objects
  // inside the package, in table order. Tagging gives an object tag bits only
  // as it tags the object itself, so a top-level flag among the tag bits adds
  // no object that the walk below would not have tagged already; and tagging
  // makes no objects.
  std::vector<UObject*> TopLevel;  // host memory
  for (INT i = 0; i < GObjObjects.Num(); i++)
    if (UObject* Object = GObjObjects(i)) {
      Object->ClearFlags(RF_SaveTags);
      if ((Object->GetFlags() & TopLevelFlags) && Object->IsIn(Package))
        TopLevel.push_back(Object);
    }
  {
    const BYTE SaveTagBits = FNameEntry::TranslateFlagsToFNameSpace(RF_SaveTags);
    const INT NameCount = FName::Names.Num();
    for (INT i = 0; i < NameCount; i++) {
      FNameEntry& Entry = FName::Names(i);
      if (Entry.BaseText)
        Entry.Flags &= (BYTE)~SaveTagBits;
    }
  }

  // Exports: everything inside the package that the top-level objects reach.
  // They are kept in table order (objects keep their slots during a save), so
  // the walks below that take the exports, or every tagged object, in table
  // order need not read the whole table again.
  const auto ByIndex = [](const UObject* A, const UObject* B) { return A->GetIndex() < B->GetIndex(); };
  std::vector<UObject*> Exported;  // host memory
  {
    FArchiveSaveTagExports TagExports(Package);
    // Every top-level object is an export: the list holds them without
    // growing step by step.
    TagExports.Tagged.Resize(INT(TopLevel.size()) + 1);
    if (Base) {
      UObject* Walk = Base;
      TagExports << Walk;
    }
    for (UObject* Object : TopLevel)
      TagExports << Object;
    Exported.assign(TagExports.Tagged.GetData(), TagExports.Tagged.GetData() + TagExports.Tagged.Num());
    std::sort(Exported.begin(), Exported.end(), ByIndex);
  }

  ULinkerSave* Linker = new (UObject::GetTransientOuter()) ULinkerSave(Package, *TempFilename);
  if (!Linker || Linker->Success != 1)
    return AbandonSave(Linker, TempFilename);
  GTempSave = Linker;
  FArchive& Ar = *Linker;

  // Imports and reference counts: a walk of each export's data, in table order.
  TArray<UObject*, INT, 2147483616> Imported;
  for (UObject* Object : Exported) {
    FArchiveSaveTagImports TagImports(Linker, Object->GetFlags() & RF_LoadForAll);
    TagImports.Imported = &Imported;
    Object->Serialize(TagImports);
    UObject* Class = Object->GetClass();
    TagImports << Class;
  }

  // Names of the tagged objects (and of the classes of imports): what
  // SetFlags(RF_LoadForAll | RF_TagExp) does, with the name bits worked out once.
  // The tagged objects (the exports and the imports, each noted as tagged) are
  // kept, in table order, for the import and export tables (no object's tags
  // change from here on).
  std::vector<UObject*> Tagged;
  {
    const BYTE NameTagBits = FNameEntry::TranslateFlagsToFNameSpace(RF_LoadForAll | RF_TagExp);
    auto TagName = [NameTagBits](FName Name) {
      if (FNameEntry* Entry = FName::GetEntry(Name.GetIndex()))
        Entry->Flags |= NameTagBits;
    };
    Tagged.reserve(Exported.size() + size_t(Imported.Num()));
    Tagged.insert(Tagged.end(), Exported.begin(), Exported.end());
    Tagged.insert(Tagged.end(), Imported.GetData(), Imported.GetData() + Imported.Num());
    const auto FirstImport = Tagged.begin() + std::ptrdiff_t(Exported.size());
    std::sort(FirstImport, Tagged.end(), ByIndex);
    std::inplace_merge(Tagged.begin(), FirstImport, Tagged.end(), ByIndex);
    for (UObject* Object : Tagged) {
      TagName(Object->GetFName());
      if (Object->GetOuter())
        TagName(Object->GetOuter()->GetFName());
      if (Object->GetFlags() & RF_TagImp) {
        UClass* Class = Object->GetClass();
        TagName(Class->GetFName());
        if (Class->GetOuter())
          TagName(Class->GetOuter()->GetFName());
      }
    }
  }

  // Identity.
  if (!KeepIdentity) {
    if (Conform) {
      Linker->Summary.Guid = Conform->Summary.Guid;
      Linker->Summary.Generations = Conform->Summary.Generations;
    } else {
      Linker->Summary.Guid = appCreateGuid();
      Linker->Summary.Generations.Empty();
    }
  }
  Linker->Summary.Generations.AddItem(FGenerationInfo(0, 0));

  // The summary with provisional values; it is written again at the end.
  Ar << Linker->Summary;
  Linker->Summary.NameOffset = Linker->Tell();

  // Name table: the tagged names, most used first. Conforming can leave empty
  // export entries, whose name is "None".
  if (Conform)
    FName(NAME_None).SetFlags(RF_LoadForAll | RF_TagExp);
  {
    const BYTE TagExpBits = FNameEntry::TranslateFlagsToFNameSpace(RF_TagExp);
    const INT NameCount = FName::Names.Num();
    for (INT i = 0; i < NameCount; i++) {
      const FNameEntry& Entry = FName::Names(i);
      if (Entry.BaseText && (Entry.Flags & TagExpBits))
        Linker->NameMap.AddItem(NameAt(i));
    }
  }
  const INT NamesConformed = Conform ? ConformNames(Linker->NameMap, Conform) : 0;
  if (Linker->NameMap.Num() > NamesConformed) {
    // The use counts are sorted in an array of their own, each exchange
    // exchanging the names alongside: the same comparisons as LinkerNameSort
    // and the same exchanges give the same order, without looking the counts
    // up again at every comparison. A save's names are mostly unused ones
    // (export names), so the partitioning crosses long runs of equal counts
    // (host memory).
    FName* const Names = &Linker->NameMap(NamesConformed);
    const INT Num = Linker->NameMap.Num() - NamesConformed;
    std::vector<INT> Counts(static_cast<size_t>(Num));
    for (INT i = 0; i < Num; i++)
      Counts[size_t(i)] = Linker->MapName(&Names[i]);
    INT* const CountsBase = Counts.data();
    Sort(
        CountsBase, Num,
        [CountsBase, Names](INT& A, INT& B) {
          Exchange(Names[&A - CountsBase], Names[&B - CountsBase]);
          Exchange(A, B);
        },
        [](INT A, INT B) { return B - A; }, FDescendingIntScans());
  }
  Linker->Summary.NameCount = Linker->NameMap.Num();
  for (INT i = 0; i < Linker->NameMap.Num(); i++) {
    const INT NameIndex = Linker->NameMap(i).GetIndex();
    Ar << *FName::GetEntry(NameIndex);
    IndexSlot(Linker->NameIndices, NameIndex) = i;
  }

  // Import table: most referenced first.
  INT ImportTotal = 0, ExportTotal = 0;
  for (UObject* Object : Tagged) {
    if (Object->GetFlags() & RF_TagImp)
      ImportTotal++;
    else
      ExportTotal++;
  }
  // A table the file cannot hold fails the save before anything else is written.
  if (ImportTotal > TArray<FObjectImport>::Limit ||
      ExportTotal + (Conform ? Conform->ExportMap.Num() : 0) > TArray<FObjectExport>::Limit ||
      Linker->NameMap.Num() > TArray<FName>::Limit) {
    GWarn->Logf(NAME_Warning, "Cannot save '%s': too many names, imports or exports", Filename);
    return AbandonSave(Linker, TempFilename);
  }
  // The tables' stores are sized once for the entries counted above.
  Linker->ImportMap.Empty(ImportTotal);
  for (UObject* Object : Tagged)
    if (Object->GetFlags() & RF_TagImp)
      Linker->ImportMap.AddItem(FObjectImport(Object));
  Linker->Summary.ImportCount = Linker->ImportMap.Num();
  if (Linker->ImportMap.Num())
    SortByUseAndPath(Linker, &Linker->ImportMap(0), Linker->ImportMap.Num(),
                     [](const FObjectImport& I) { return I.XObject; });

  // Export table: the conform loader's order first, then most referenced first.
  Linker->ExportMap.Empty(ExportTotal);
  for (UObject* Object : Tagged)
    if (!(Object->GetFlags() & RF_TagImp))
      Linker->ExportMap.AddItem(FObjectExport(Object));
  const INT ExportsConformed = Conform ? ConformExports(Linker->ExportMap, Conform, Package) : 0;
  if (Linker->ExportMap.Num() > ExportsConformed)
    SortByUseAndPath(Linker, &Linker->ExportMap(ExportsConformed),
                     Linker->ExportMap.Num() - ExportsConformed,
                     [](const FObjectExport& E) { return E.Object; });
  Linker->Summary.ExportCount = Linker->ExportMap.Num();

  // From here on the index arrays hold object references.
  for (INT i = 0; i < Linker->ExportMap.Num(); i++)
    if (UObject* Object = Linker->ExportMap(i).Object)
      IndexSlot(Linker->ObjectIndices, Object->GetIndex()) = i + 1;
  for (INT i = 0; i < Linker->ImportMap.Num(); i++)
    IndexSlot(Linker->ObjectIndices, Linker->ImportMap(i).XObject->GetIndex()) = -i - 1;

  // Export data.
  for (INT i = 0; i < Linker->ExportMap.Num(); i++) {
    FObjectExport& Export = Linker->ExportMap(i);
    UObject* Object = Export.Object;
    if (!Object)
      continue;
    if (Object->GetClass() != UClass::StaticClass())
      Export.ClassIndex = Linker->MapObject(Object->GetClass());
    if (Object->IsA(UStruct::StaticClass()) && ((UStruct*)Object)->Super)
      Export.SuperIndex = Linker->MapObject(((UStruct*)Object)->Super);
    if (Object->GetOuter() != Package)
      Export.PackageIndex = Linker->MapObject(Object->GetOuter());
    Export.SerialOffset = Linker->Tell();
    Object->Serialize(Ar);
    Linker->ExportMap(i).SerialSize = Linker->Tell() - Linker->ExportMap(i).SerialOffset;
  }

  // Import table, then export table.
  Linker->Summary.ImportOffset = Linker->Tell();
  for (INT i = 0; i < Linker->ImportMap.Num(); i++) {
    FObjectImport& Import = Linker->ImportMap(i);
    if (Import.XObject->GetOuter())
      Import.PackageIndex = Linker->MapObject(Import.XObject->GetOuter());
    Ar << Import;
  }
  Linker->Summary.ExportOffset = Linker->Tell();
  for (INT i = 0; i < Linker->ExportMap.Num(); i++)
    Ar << Linker->ExportMap(i);

  GWarn->StatusUpdatef(0, 0, "%s", *ProgressText("Closing", nullptr));

  // The summary again, with the final values.
  FGenerationInfo& Last = Linker->Summary.Generations(Linker->Summary.Generations.Num() - 1);
  Last = FGenerationInfo(Linker->Summary.ExportCount, Linker->Summary.NameCount);
  Linker->Seek(0);
  Ar << Linker->Summary;

  // Every write and the close must have succeeded before the target changes.
  if (!Linker->CloseFile())
    return AbandonSave(Linker, TempFilename);
  Linker->ConditionalDestroy();
  delete Linker;
  GTempSave = nullptr;

  if (bDirect)
    return 1;
  if (!GFileManager->Move(Filename, *TempFilename, 1, 1, 0)) {
    GFileManager->Delete(*TempFilename, 0, 1);
    return 0;
  }
  return 1;
}
