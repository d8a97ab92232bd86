// The package loader: opening and checking a package file, its maps and
// export hash, creating export and import objects, preloading object data,
// and the archive side that maps the file's references back to names and
// objects.
#include <cstdarg>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Core/Object/Class.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/FileManagerOrbNAND.h"
#include "Core/Foundation/LazyArray.h"
#include "Core/Object/Linker.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Core/Foundation/ReadCache.h"

namespace {

// Smallest stored size of one table entry, for checking a count against the
// bytes the file holds: packed compact indices take at least one byte, plain
// ones four.
INT MinNameEntrySize(INT Licensee) { return (Licensee >= LICENSEE_VER_PLAIN_INDEX ? 4 : 1) + 4; }
INT MinImportEntrySize(INT Licensee) { return 3 * (Licensee >= LICENSEE_VER_PLAIN_INDEX ? 4 : 1) + 4; }
INT MinExportEntrySize(INT Licensee) { return 4 * (Licensee >= LICENSEE_VER_PLAIN_INDEX ? 4 : 1) + 8; }

// The object of a reference to an export already made or an import already
// bound, as CreateExport and CreateImport would answer it; null for any other
// reference (those need the maps read, a creation or a check). Inline: every
// object reference in object data asks it first.
FORCEINLINE UObject* KnownObject(ULinkerLoad& Linker, INT Index) {
  if (Index > 0) {
    if (Index <= Linker.ExportMap.Num()) {
      UObject* Made = Linker.ExportMap(Index - 1).Object;
      if (Made && !Linker.IsRefused())
        return Made;
    }
  } else if (Index < 0 && -(SQWORD)Index <= Linker.ImportMap.Num()) {
    return Linker.ImportMap(-Index - 1).XObject;
  }
  return nullptr;
}

// The next reference of the data being read (an object or name reference)
// when the file holds plain indices and the read window holds it: taken
// whole, the window moving past it. Else false, nothing moves, and the
// caller reads it as any compact index is read (ReadIndexGeneral). A loader
// opens no write window, so the window's read is the one the general read
// would make.
FORCEINLINE bool TakeIndex(ULinkerLoad& Linker, INT& Index) {
  if (Linker.LicenseeVer() >= LICENSEE_VER_PLAIN_INDEX) {
    const BYTE* Bytes = nullptr;
    if (Linker.TakeRecord(4, Bytes)) {
      FRecordBytes(Bytes) >> Index;
      return true;
    }
  }
  return false;
}
INT ReadIndexGeneral(ULinkerLoad& Linker) {
  INT Index = 0;
  Linker << AR_INDEX(Index);
  return Index;
}

// The class's part of an export's hash: its package and name.
DWORD ExportClassHash(FName ClassPackage, FName ClassName) {
  return (DWORD)ClassPackage.GetIndex() * 31 + (DWORD)ClassName.GetIndex() * 7;
}

// The export hash bucket of a class's part of the hash and an object name.
INT ExportHashBucket(DWORD ClassHash, FName ObjectName) {
  return (INT)((ClassHash + (DWORD)ObjectName.GetIndex()) & (ULinkerLoad::EXPORT_HASH_COUNT - 1));
}

// The length of a name's text: its characters up to the first zero, at most
// MaxLen (strnlen's answer). Room is how many bytes from Text may be read:
// with 16 of them and a text of at most 16 characters, one compare of the
// 16 bytes with zero answers.
FORCEINLINE INT NameTextLength(const TCHAR* Text, INT MaxLen, SQWORD Room) {
#if defined(__SSE2__)
  if (Room >= 16 && MaxLen <= 16) {
    const __m128i Bytes = _mm_loadu_si128((const __m128i*)Text);
    const DWORD Zeros = (DWORD)_mm_movemask_epi8(_mm_cmpeq_epi8(Bytes, _mm_setzero_si128())) | (1u << MaxLen);
    return (INT)__builtin_ctz(Zeros);
  }
#endif
  return INT(strnlen(Text, size_t(MaxLen)));
}

// The export hash bucket of a class package, class name and object name.
INT ExportHashBucket(FName ClassPackage, FName ClassName, FName ObjectName) {
  return ExportHashBucket(ExportClassHash(ClassPackage, ClassName), ObjectName);
}

// The export hash's chains, built an export at a time in export order: each
// export goes to the head of its bucket's chain. A class's part of the hash
// is worked out again only when the class reference differs from the export
// before's; the first always differs, as no class reference is the least INT
// (it lies outside any tables, and such a file is refused).
struct FExportHashChains {
  INT* Heads;
  INT LastClass = INT(0x80000000u);
  DWORD ClassHash = 0;
  // ClassHashOf() gives export Index's class part of the hash when asked.
  template <typename FClassHashOf>
  FORCEINLINE void Add(INT Index, FObjectExport& E, FClassHashOf&& ClassHashOf) {
    if (__builtin_expect(E.ClassIndex != LastClass, 0)) {
      LastClass = E.ClassIndex;
      ClassHash = ClassHashOf();
    }
    const INT Bucket = ExportHashBucket(ClassHash, E.ObjectName);
    E.HashNext = Heads[Bucket];
    Heads[Bucket] = Index;
  }
};

// Outer and parent chains are followed by recursion (creating an export
// creates its outer first, an import verifies its outer first): a file whose
// chains are deeper than this is refused rather than risk the stack.
enum { MAX_CHAIN_DEPTH = 256 };

// The length of the longest chain through Next from any node of
// 0..Count-1 (Next answers INDEX_NONE at the end), or INDEX_NONE when a chain
// comes back to a node already on it.
template <class FNext>
INT LongestChain(INT Count, FNext Next) {
  // Usually no node links to another: every chain is the node alone.
  INT Linked = 0;
  while (Linked < Count && Next(Linked) == INDEX_NONE)
    Linked++;
  if (Linked == Count)
    return Count ? 1 : 0;
  TArray<INT> Depth;  // 0 not visited, -1 on the current path, else the chain length from the node
  Depth.AddZeroed(Count);
  TArray<INT> Path;  // keeps its store from one start to the next
  INT Longest = 0;
  for (INT Start = 0; Start < Count; Start++) {
    Path.SetEmptyKeepSlack();
    INT Node = Start;
    while (Node != INDEX_NONE && Depth(Node) == 0) {
      Depth(Node) = -1;
      Path.AddItem(Node);
      Node = Next(Node);
    }
    if (Node != INDEX_NONE && Depth(Node) == -1)
      return INDEX_NONE;
    INT Length = Node == INDEX_NONE ? 0 : Depth(Node);
    for (INT i = Path.Num() - 1; i >= 0; i--)
      Depth(Path(i)) = ++Length;
    if (Length > Longest)
      Longest = Length;
  }
  return Longest;
}

// The localized progress text with the file name in place of its "%s" (the
// text comes from a localisation file, so it is never used as a format).
FString LoadingProgressText(const TCHAR* Filename) {
  const FString Text = LocalizeProgress("Loading", "Core");
  const INT Slot = Text.InStr("%s");
  if (Slot < 0)
    return Text + " " + Filename;
  return Text.Left(Slot) + Filename + Text.Mid(Slot + 2);
}

}  // namespace

// What the export table's read loop works out while each entry is at hand,
// so that neither the checks nor the hash walk the map again: whether every
// entry passed the checks CheckTables makes of one entry, whether any export
// has another as its outer or parent, and the export hash (each entry's
// HashNext set, the heads here). Each part holds only when every entry went
// through that loop and none named a class the file defines later (whose
// entry was not read).
struct FExportTableChecks {
  bool Checked = true;
  bool Hashed = true;
  // Whether some export's outer, or parent, is another export.
  bool OuterLinks = false;
  bool ParentLinks = false;
  INT Heads[ULinkerLoad::EXPORT_HASH_COUNT];
  FExportTableChecks() {
    for (INT& Head : Heads)
      Head = INDEX_NONE;
  }
};

ULinker::ULinker(UObject* InRoot, const TCHAR* InFilename)
    : LinkerRoot(InRoot),
      Summary(),
      Success(123456),
      Filename(InFilename),
      ContextFlags((GIsClient ? (DWORD)RF_LoadForClient : 0) | (GIsServer ? (DWORD)RF_LoadForServer : 0)),
      NameMap(),
      ImportMap(),
      ExportMap() {}

void ULinker::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  ImportMap.CountBytes(Ar);
  ExportMap.CountBytes(Ar);
  if (Ar.IsLoading() || Ar.IsSaving())
    return;
  // Reference walkers see the names and objects the maps hold.
  Ar << NameMap << LinkerRoot;
  for (INT i = 0; i < ExportMap.Num(); i++)
    Ar << ExportMap(i).ObjectName;
  for (INT i = 0; i < ImportMap.Num(); i++) {
    FObjectImport& Import = ImportMap(i);
    Ar << *reinterpret_cast<UObject**>(&Import.SourceLinker);
    Ar << Import.ClassPackage << Import.ClassName;
  }
}

void ULinker::UnloadAllMaps() {
  ImportMap.Empty();
  ExportMap.Empty();
  NameMap.Empty();
}

FString ULinker::GetExportFullName(INT Index, const TCHAR* FakeRoot) {
  LoadAllMaps(nullptr, nullptr);
  if (Index < 0 || Index >= ExportMap.Num())
    return FString();
  // The outer chain through exports (checked to end when the maps were read).
  FString Path;
  for (INT i = Index; i >= 0 && i < ExportMap.Num(); i = ExportMap(i).PackageIndex - 1) {
    const FString Part(*ExportMap(i).ObjectName);
    Path = Path.Len() ? Part + "." + Path : Part;
    if (ExportMap(i).PackageIndex <= 0)
      break;
  }
  const INT ClassIndex = ExportMap(Index).ClassIndex;
  FName ClassName = NAME_Class;
  if (ClassIndex > 0 && ClassIndex <= ExportMap.Num())
    ClassName = ExportMap(ClassIndex - 1).ObjectName;
  else if (ClassIndex < 0 && -(SQWORD)ClassIndex <= ImportMap.Num())
    ClassName = ImportMap(-ClassIndex - 1).ObjectName;
  const FString Root = FakeRoot ? FString(FakeRoot) : (LinkerRoot ? LinkerRoot->GetPathName() : FString("None"));
  return FString(*ClassName) + " " + Root + "." + Path;
}

ULinkerLoad::ULinkerLoad() {
  for (INT i = 0; i < EXPORT_HASH_COUNT; i++)
    ExportHash[i] = INDEX_NONE;
}

ULinkerLoad::ULinkerLoad(UObject* InRoot, const TCHAR* InFilename, DWORD InLoadFlags)
    : ULinker(InRoot, InFilename), LoadFlags(InLoadFlags) {
  for (INT i = 0; i < EXPORT_HASH_COUNT; i++)
    ExportHash[i] = INDEX_NONE;

  Loader = GFileManager->CreateFileReader(InFilename, 0, GNull);
  if (!Loader) {
    LoadError("the file cannot be opened");
    RefuseFile();
    return;
  }
  FileSize = Loader->TotalSize();
  bFromFlash = IsFlashFile(InFilename, Loader);
  GWarn->StatusUpdatef(0, 0, "%s", *LoadingProgressText(InFilename));

  ArVer = PACKAGE_FILE_VERSION;
  ArLicenseeVer = PACKAGE_FILE_VERSION_LICENSEE;
  ArIsLoading = 1;
  ArIsPersistent = 1;
  ArForClient = 1;
  ArForServer = 1;
  ArForEdit = 0;

  if (FileSize < PACKAGE_SUMMARY_FIXED_SIZE) {
    LoadError("the file holds %i bytes, fewer than a summary", FileSize);
    RefuseFile();
    return;
  }
  *this << Summary;
  if (GetError()) {
    LoadError("the summary is damaged");
    RefuseFile();
    return;
  }

  // Every later read of this file (tables and object data) uses its versions.
  ArVer = Summary.GetFileVersion();
  ArLicenseeVer = Summary.GetFileVersionLicensee();
  Loader->ArVer = ArVer;
  Loader->ArLicenseeVer = ArLicenseeVer;

  // The maps are read and checked before the file changes anything.
  if (!ReadMaps(nullptr, nullptr) || (bFromFlash && !CheckFlashExports())) {
    RefuseFile();
    return;
  }
  if (UPackage* Package = Cast<UPackage>(LinkerRoot))
    Package->PackageFlags = Summary.PackageFlags;

  ExportObjectCache.AddZeroed(ExportMap.Num());
  GObjLoaders.AddItem(this);
  if (!(LoadFlags & LOAD_NoVerify))
    Verify();
  Success = 1;
}

ULinkerLoad::~ULinkerLoad() {
  // Deleted without being destroyed first, it destroys itself now, while it
  // is still a loader, so that no object or import keeps pointing at it.
  ConditionalDestroy();
  DetachAllLazyLoaders(0);
  GObjLoaders.RemoveItem(this);
  delete Loader;
  Loader = nullptr;
  DropReadAhead();
}

UBOOL ULinkerLoad::IsFlashFile(const TCHAR* InFilename, FArchive* Reader) {
  // Flash readers come wrapped in the read cache.
  if (FArchiveCachedReaderBase* Cached = dynamic_cast<FArchiveCachedReaderBase*>(Reader))
    Reader = Cached->GetInner();
  if (Reader && dynamic_cast<FArchiveFileReaderOrbNAND*>(Reader))
    return 1;
  return InFilename && FFileManagerOrbNAND::IsReadable(InFilename);
}

void ULinkerLoad::LoadError(const TCHAR* Format, ...) {
  CloseReadWindow();
  ArIsError = 1;
  if (PendingError.Len())
    return;
  va_list Args;
  va_start(Args, Format);
  PendingError = FString::PrintfV(Format, Args);
  va_end(Args);
}

// Kept in C runtime memory: it outlives the engine heaps.
static std::string& RefusedNativePackageLine() {
  static std::string Line;
  return Line;
}

static std::string& FirstRefusedDiscLine() {
  static std::string Line;
  return Line;
}

static std::string& RefusedNativePackageNameText() {
  static std::string Name;
  return Name;
}

void ULinkerLoad::Refuse(const FString& Why) {
  ErrorCount++;
  if (!FirstError.Len())
    FirstError = Why;
  // Every class and import of a refused file asks for it again: the same
  // refusal is reported once.
  // Kept in C runtime memory: it outlives the engine heaps.
  static std::set<std::string> Reported;
  const FString Line = FString::Printf("Package file '%s' refused: %s", *Filename, *Why);
  if (!Reported.insert(*Line).second)
    return;
  GWarn->Logf(NAME_Warning, "%s", *Line);
  // The script half of native classes (Core.u, Engine.u) refused: remembered,
  // so that a class that fails later for want of it names the file. Flash files
  // never count.
  if (bFromFlash)
    return;
  if (FirstRefusedDiscLine().empty())
    FirstRefusedDiscLine() = *Line;
  UBOOL bNativeClasses = 0;
  if (LinkerRoot)
    for (TObjectIterator<UClass> It; It; ++It)
      if ((It->GetFlags() & RF_Native) && It->GetOuter() == LinkerRoot) {
        bNativeClasses = 1;
        break;
      }
  if (bNativeClasses && RefusedNativePackageLine().empty()) {
    RefusedNativePackageLine() = *Line;
    RefusedNativePackageNameText() = LinkerRoot->GetName();
  }
  if (RefusalHook)
    RefusalHook(*this, bNativeClasses);
}

ULinkerLoad::FRefusalHook ULinkerLoad::RefusalHook = nullptr;

const TCHAR* ULinkerLoad::FirstRefusedDiscPackage() { return FirstRefusedDiscLine().c_str(); }

const TCHAR* ULinkerLoad::RefusedNativePackage() { return RefusedNativePackageLine().c_str(); }

const TCHAR* ULinkerLoad::RefusedNativePackageName() { return RefusedNativePackageNameText().c_str(); }

void ULinkerLoad::RefuseFile() {
  ArIsError = 1;
  Success = 0;
  ImportMap.Empty();
  ExportMap.Empty();
  NameMap.Empty();
  Refuse(PendingError.Len() ? PendingError : FString("damaged"));
  PendingError = FString();
}

void ULinkerLoad::UnloadAllMaps() {
  // The bytes read ahead go with the maps: bringing the maps back reads the file.
  DropReadAhead();
  ULinker::UnloadAllMaps();
}

void ULinkerLoad::LoadAllMaps(INT* NameEnd, INT* TableBytes) {
  // A refused file is never read again.
  if (Success == 0 || !Loader)
    return;
  if (NameMap.Num() || ImportMap.Num() || ExportMap.Num())
    return;
  if (!Summary.NameCount && !Summary.ImportCount && !Summary.ExportCount)
    return;
  // The file was checked when it was opened; reading it again gives the same
  // tables, and a failure leaves the maps empty.
  if (!ReadMaps(NameEnd, TableBytes)) {
    Refuse(PendingError);
    PendingError = FString();
  }
}

UBOOL ULinkerLoad::ReadMaps(INT* NameEnd, INT* TableBytes) {
  CloseReadWindow();
  const INT SavedPos = Tell();
  // Table reads are bounded by the file alone.
  const INT SavedStart = PreloadStart, SavedEnd = PreloadEnd;
  const UBOOL SavedError = ArIsError;
  PreloadStart = PreloadEnd = INDEX_NONE;
  ArIsError = 0;
  PendingError = FString();

  UBOOL Ok = CheckTables() ? 1 : 0;
  INT AfterNames = 0, AfterExports = 0;
  FExportTableChecks Read;
  if (Ok) {
    NameMap.Empty(Summary.NameCount);
    ImportMap.Empty(Summary.ImportCount);
    ExportMap.Empty(Summary.ExportCount);
    if (Summary.NameCount > 0) {
      Seek(Summary.NameOffset);
      FString Text;  // one store for every name's text
      // The texts to look up, where they lie (in the read window, or in Text
      // for a name read the long way), with their lengths and places in the
      // map: looked up together, in order, before a read could move them, or
      // when the batch is full.
      const size_t Batch = size_t(Min(Summary.NameCount, (INT)READ_AHEAD_SIZE / 8));
      std::vector<const TCHAR*> Starts(Batch);
      std::vector<INT> Lengths(Batch), MapAt(Batch);
      std::vector<FName> Found(Batch);
      // The arrays' stores and the pending count are plain locals that the
      // look-up below does not take by reference: the name loop keeps them in
      // registers.
      const TCHAR** const StartAt = Starts.data();
      INT* const LengthAt = Lengths.data();
      INT* const PlaceAt = MapAt.data();
      FName* const FoundAt = Found.data();
      size_t Pending = 0;
      // Looks up the first Count pending names.
      auto LookUpPending = [this, StartAt, LengthAt, PlaceAt, FoundAt](size_t Count) {
        if (!Count)
          return;
        // Names of consecutive places (the usual batch) are written into the
        // map where they go.
        const UBOOL Consecutive = PlaceAt[Count - 1] - PlaceAt[0] == INT(Count - 1);
        FName* const Out = Consecutive ? &NameMap(PlaceAt[0]) : FoundAt;
        FName::LookupMany(StartAt, LengthAt, INT(Count), NameFindOrAdd, Out);
        if (!Consecutive)
          for (size_t k = 0; k < Count; k++)
            NameMap(PlaceAt[k]) = FoundAt[k];
      };
      DWORD LastStoredFlags = 0;
      DWORD LastKeptFlags = FNameEntry::TranslateFlagsToObjectSpace(FNameEntry::TranslateFlagsToFNameSpace(0));
      // Name i, its text the KeptLen characters at Kept (Room bytes from Kept
      // readable), its stored flags Flags: none, transient, or pending a look-up.
      auto TakeName = [&](INT i, const TCHAR* Kept, INT KeptLen, SQWORD Room, DWORD Flags) __attribute__((always_inline)) {
        // The flags a name keeps, worked out again only when its stored flags
        // differ from the name before's (a file's names mostly share them).
        if (Flags != LastStoredFlags) {
          LastStoredFlags = Flags;
          LastKeptFlags = FNameEntry::TranslateFlagsToObjectSpace(FNameEntry::TranslateFlagsToFNameSpace(Flags));
        }
        if (KeptLen > 9 && Kept[0] == 'R' && appStrncmp(Kept, "ReachSpec", 9) == 0) {
          NameMap(i) = FName(NAME_Transient);
        } else if (LastKeptFlags & ContextFlags) {
          if (Pending == Batch) {
            LookUpPending(Pending);
            Pending = 0;
          }
          // A zero inside the text ends it.
          StartAt[Pending] = Kept;
          LengthAt[Pending] = NameTextLength(Kept, KeptLen, Room);
          PlaceAt[Pending] = i;
          Pending++;
        } else {
          NameMap(i) = FName(NAME_None);
        }
      };
      // A name the read window holds whole (its count a plain 4-byte number,
      // its characters, its flags) is taken from the window in place: the
      // string read would give the same text and flags.
      const UBOOL QuickNames = std::endian::native == std::endian::little && LicenseeVer() >= LICENSEE_VER_PLAIN_INDEX;
      // The counts the string read takes (1 up to the archive's largest
      // read, if it sets one, and the string's limit) are those below this
      // bound less one: one compare, the count read as unsigned. A negative
      // largest read allows none.
      const INT MaxSize = ArMaxSerializeSize;
      const DWORD CountBound =
          MaxSize < 0 ? 0 : (DWORD)(MaxSize ? Min<INT>(MaxSize, FString::FCharArray::Limit) : FString::FCharArray::Limit);
      // The loops test the error flag itself, which is what GetError answers
      // for a loader. The map's store holds every entry already: its count
      // is set once and cut back to the names read when one is damaged.
      NameMap.Add(Summary.NameCount, SLACK_None);
      const INT NameCount = Summary.NameCount;
      INT i = 0;
      while (i < NameCount && !ArIsError) {
        if (QuickNames) {
          // A run of names the window holds, its bounds kept in registers:
          // nothing in the run reads the file or sets the error flag.
          const BYTE* At = ArReadAt;
          const BYTE* const End = ArReadEnd;
          for (; i < NameCount && End - At >= 8; i++) {
            INT Count;
            appMemcpy(&Count, At, 4);
            if ((DWORD)(Count - 1) >= CountBound || End - At < 8 + (SQWORD)Count)
              break;
            DWORD Flags;
            appMemcpy(&Flags, At + 4 + Count, 4);
            // Names keep at most 63 characters, as the name table stores them.
            // The stored text's last character is its terminator, whatever the
            // file holds there.
            TakeName(i, (const TCHAR*)At + 4, Min(Count - 1, 63), End - (At + 4), Flags);
            At += 8 + Count;
          }
          ArReadAt = At;
          if (i >= NameCount)
            break;
        }
        // This read may refill the window and reuses Text.
        LookUpPending(Pending);
        Pending = 0;
        DWORD Flags = 0;
        *this << Text << Flags;
        if (GetError()) {
          LoadError("name %i of %i is damaged", i, Summary.NameCount);
          break;
        }
        TakeName(i, *Text, Min(Text.Len(), 63), 0, Flags);
        i++;
      }
      LookUpPending(Pending);
      if (i < Summary.NameCount)
        NameMap.Remove(i, Summary.NameCount - i, 0);
    }
    AfterNames = Tell();
    if (!GetError() && Summary.ImportCount > 0) {
      Seek(Summary.ImportOffset);
      for (INT i = 0; i < Summary.ImportCount && !GetError(); i++) {
        *this << *::new (ImportMap) FObjectImport;
        if (GetError())
          LoadError("import %i of %i is damaged", i, Summary.ImportCount);
      }
    }
    if (!GetError() && Summary.ExportCount > 0) {
      Seek(Summary.ExportOffset);
      // An entry the read window holds whole, with plain 4-byte numbers and a
      // name reference inside the name table, is taken from the window in
      // place; any other goes through the entry's read (which reports it).
      const UBOOL QuickExports = std::endian::native == std::endian::little && LicenseeVer() >= LICENSEE_VER_PLAIN_INDEX;
      // The map's store holds every entry already, as for the names: each is
      // made in its place, and the count cut back to those made.
      ExportMap.Add(Summary.ExportCount, SLACK_None);
      const INT ExportCount = Summary.ExportCount, NameNum = NameMap.Num();
      // The checks and the hash taken entry by entry (see FExportTableChecks).
      const SQWORD FileEnd = FileSize;
      FExportHashChains Chains{Read.Heads};
      // The checks' and the hash's state in locals (registers), put into Read
      // after the loop. A reference shifted by the imports' count and read
      // as unsigned lies inside the tables when it is at most their size
      // (IsValidReference): the largest of each kind, so shifted, tells
      // whether all lie inside, and whether some export links to another.
      const QWORD RefShift = (QWORD)ImportMap.Num();
      const QWORD RefSpan = RefShift + (QWORD)ExportMap.Num();
      QWORD MaxClass = 0, MaxOuter = 0, MaxParent = 0;
      bool Checked = true, Hashed = true;
      auto TakeEntry = [&](INT i, FObjectExport& E, const FObjectExport* Entries) __attribute__((always_inline)) {
        // CheckTables' checks of this entry: the references by the largest
        // of each (above), the data bounds here; a class defined in this
        // file is looked at apart, and must be an export already read to be
        // checked (and hashed) here.
        const INT ClassIndex = E.ClassIndex;
        // Whether the entry's class is an import or an export already read.
        const bool ClassRead = ClassIndex <= 0 || ClassIndex - 1 < i;
        MaxClass = Max(MaxClass, (QWORD)(SQWORD)ClassIndex + RefShift);
        MaxOuter = Max(MaxOuter, (QWORD)(SQWORD)E.PackageIndex + RefShift);
        MaxParent = Max(MaxParent, (QWORD)(SQWORD)E.SuperIndex + RefShift);
        const bool DataOutside =
            (E.SerialSize != 0) & ((SQWORD)(DWORD)E.SerialOffset + (SQWORD)(DWORD)E.SerialSize > FileEnd);
        if (__builtin_expect(DataOutside | (ClassIndex > 0), 0)) {
          if (DataOutside || !ClassRead || (ClassIndex > 0 && Entries[ClassIndex - 1].ClassIndex != 0))
            Checked = false;
          if (!ClassRead)
            Hashed = false;
        }
        Chains.Add(i, E, [&] {
          return ClassRead ? ExportClassHash(GetExportClassPackage(i), GetExportClassName(i)) : DWORD(0);
        });
      };
      INT i = 0;
      while (i < ExportCount && !ArIsError) {
        if (QuickExports) {
          // A run of entries the window holds, its bounds kept in registers:
          // nothing in the run reads the file or sets the error flag.
          const BYTE* At = ArReadAt;
          const BYTE* const End = ArReadEnd;
          // The stores of both maps through plain pointers: nothing in the
          // run resizes them, and the entries' stores cannot move them.
          FObjectExport* const Entries = &ExportMap(0);
          const FName* const Names = NameNum ? &NameMap(0) : nullptr;
          for (; i < ExportCount && End - At >= 28; i++) {
            // Class, parent, outer, name, flags, size; the offset when there is a size.
            auto Field = [At](INT k) {
              INT Value;
              appMemcpy(&Value, At + 4 * k, 4);
              return Value;
            };
            const INT NameIndex = Field(3);
            if ((DWORD)NameIndex >= (DWORD)NameNum)
              break;
            const INT Size = Field(5);
            FObjectExport& E = *::new ((void*)&Entries[i]) FObjectExport;
            E.ClassIndex = Field(0);
            E.SuperIndex = Field(1);
            E.PackageIndex = Field(2);
            E.ObjectName = Names[NameIndex];
            E.ObjectFlags = (DWORD)Field(4);
            E.SerialSize = Size;
            E.SerialOffset = Size ? Field(6) : 0;
            At += Size ? 28 : 24;
            TakeEntry(i, E, Entries);
          }
          ArReadAt = At;
          if (i >= ExportCount)
            break;
        }
        FObjectExport& E = *::new ((void*)&ExportMap(i)) FObjectExport;
        *this << E;
        i++;
        if (GetError()) {
          LoadError("export %i of %i is damaged", i - 1, Summary.ExportCount);
          break;
        }
        TakeEntry(i - 1, E, &ExportMap(0));
      }
      Read.Checked = Checked && Max(MaxClass, Max(MaxOuter, MaxParent)) <= RefSpan;
      Read.Hashed = Hashed;
      Read.OuterLinks = MaxOuter > RefShift;
      Read.ParentLinks = MaxParent > RefShift;
      if (i < Summary.ExportCount)
        ExportMap.Remove(i, Summary.ExportCount - i, 0);
    }
    AfterExports = Tell();
    Ok = !GetError() && CheckTables(&Read);
  }
  if (!Ok) {
    ImportMap.Empty();
    ExportMap.Empty();
    NameMap.Empty();
  } else {
    // Objects made before the maps were last dropped are theirs again. Every
    // object a loader made is in its cache of made objects, which it fills
    // only once it is open: while it is being opened there is none to find.
    for (INT i = 0; ExportObjectCache.Num() && i < GObjObjects.Num(); i++) {
      UObject* Object = GObjObjects(i);
      if (Object && Object->GetLinker() == this && Object->GetLinkerIndex() >= 0 &&
          Object->GetLinkerIndex() < ExportMap.Num())
        ExportMap(Object->GetLinkerIndex()).Object = Object;
    }
    BuildExportHash(&Read);
    if (NameEnd)
      *NameEnd = AfterNames;
    if (TableBytes)
      *TableBytes = AfterExports - Summary.ImportOffset;
  }

  ArIsError = SavedError || !Ok;
  PreloadStart = SavedStart;
  PreloadEnd = SavedEnd;
  Seek(SavedPos);
  return Ok;
}

// Before the maps are read: the summary's counts and offsets against the
// file. After: every reference of the tables against the tables, and the
// outer, class and parent chains of the exports and imports.
UBOOL ULinkerLoad::CheckTables(const FExportTableChecks* Read) {
  const INT Licensee = ArLicenseeVer;
  struct FTable {
    const TCHAR* What;
    INT Count, Offset, Limit, MinEntry;
  } Tables[3] = {
      {"name", Summary.NameCount, Summary.NameOffset, TArray<FName>::Limit, MinNameEntrySize(Licensee)},
      {"import", Summary.ImportCount, Summary.ImportOffset, TArray<FObjectImport>::Limit, MinImportEntrySize(Licensee)},
      {"export", Summary.ExportCount, Summary.ExportOffset, TArray<FObjectExport>::Limit, MinExportEntrySize(Licensee)},
  };
  for (const FTable& T : Tables) {
    if (T.Count < 0 || T.Count > T.Limit) {
      LoadError("the %s count %i is out of range", T.What, T.Count);
      return 0;
    }
    if (T.Count == 0)
      continue;
    if (T.Offset < 0 || T.Offset >= FileSize) {
      LoadError("the %s table offset %i lies outside the file (%i bytes)", T.What, T.Offset, FileSize);
      return 0;
    }
    if ((SQWORD)T.Count * T.MinEntry > (SQWORD)FileSize - T.Offset) {
      LoadError("%i %s entries cannot fit in the %i bytes after offset %i", T.Count, T.What, FileSize - T.Offset,
                T.Offset);
      return 0;
    }
  }
  if (NameMap.Num() != Summary.NameCount || ImportMap.Num() != Summary.ImportCount ||
      ExportMap.Num() != Summary.ExportCount)
    return 1;  // the maps are not read yet

  const INT NumImports = ImportMap.Num(), NumExports = ExportMap.Num();
  for (INT i = 0; i < NumImports; i++) {
    const INT Outer = ImportMap(i).PackageIndex;
    if (Outer > 0 || -(SQWORD)Outer > NumImports) {
      LoadError("import %i has the outer reference %i", i, Outer);
      return 0;
    }
  }
  auto CheckChains = [this](const TCHAR* What, INT Longest) {
    if (Longest == INDEX_NONE)
      LoadError("the %s form a cycle", What);
    else if (Longest > MAX_CHAIN_DEPTH)
      LoadError("the %s form a chain of %i, deeper than %i", What, Longest, (INT)MAX_CHAIN_DEPTH);
    return Longest != INDEX_NONE && Longest <= MAX_CHAIN_DEPTH;
  };
  if (!CheckChains("outer references of the imports", LongestChain(NumImports, [this](INT i) {
        return ImportMap(i).PackageIndex < 0 ? -ImportMap(i).PackageIndex - 1 : (INT)INDEX_NONE;
      })))
    return 0;
  // The export chains are walked only when some export links to another (the
  // same pass tells): otherwise each chain is the export alone.
  // The largest outer and parent references: above 0 when some export links.
  INT MaxOuter = 0, MaxParent = 0;
  // The file's size in a register for the data bounds of every entry.
  const SQWORD FileEnd = FileSize;
  // Entries the read has checked one by one are not walked again.
  const INT Walked = Read && Read->Checked ? 0 : NumExports;
  if (!Walked && Read) {
    MaxOuter = Read->OuterLinks ? 1 : 0;
    MaxParent = Read->ParentLinks ? 1 : 0;
  }
  for (INT i = 0; i < Walked; i++) {
    const FObjectExport& E = ExportMap(i);
    MaxOuter = Max(MaxOuter, E.PackageIndex);
    MaxParent = Max(MaxParent, E.SuperIndex);
    if (!IsValidReference(E.ClassIndex) || !IsValidReference(E.SuperIndex) || !IsValidReference(E.PackageIndex)) {
      LoadError("export %i has an object reference outside the tables (class %i, parent %i, outer %i)", i,
                E.ClassIndex, E.SuperIndex, E.PackageIndex);
      return 0;
    }
    // A class defined in this file is an export that is itself a class.
    if (E.ClassIndex > 0 && ExportMap(E.ClassIndex - 1).ClassIndex != 0) {
      LoadError("export %i has export %i as its class, which is not a class", i, E.ClassIndex - 1);
      return 0;
    }
    // A negative size or offset read as unsigned lies past any file: one
    // compare covers both and the end (a size of 0 has no data to place).
    if (E.SerialSize != 0 && (SQWORD)(DWORD)E.SerialOffset + (SQWORD)(DWORD)E.SerialSize > FileEnd) {
      LoadError("the data of export %i (%i bytes at %i) lies outside the file (%i bytes)", i, E.SerialSize,
                E.SerialOffset, FileSize);
      return 0;
    }
  }
  if (MaxOuter > 0 && !CheckChains("outer references of the exports", LongestChain(NumExports, [this](INT i) {
        return ExportMap(i).PackageIndex > 0 ? ExportMap(i).PackageIndex - 1 : (INT)INDEX_NONE;
      })))
    return 0;
  if (MaxParent > 0 && !CheckChains("parent references of the exports", LongestChain(NumExports, [this](INT i) {
        return ExportMap(i).SuperIndex > 0 ? ExportMap(i).SuperIndex - 1 : (INT)INDEX_NONE;
      })))
    return 0;
  return 1;
}

// A file from flash memory holds plain objects of classes the disc defines,
// inside its own package: no class, state, function or structure, no parent
// reference and no object placed into another package.
UBOOL ULinkerLoad::CheckFlashExports() {
  for (INT i = 0; i < ExportMap.Num(); i++) {
    const FObjectExport& E = ExportMap(i);
    const FName ClassName = GetExportClassName(i);
    const UBOOL CodeClass = E.ClassIndex == 0 ||
                            (GetExportClassPackage(i) == NAME_Core &&
                             (ClassName == NAME_Class || ClassName == NAME_State || ClassName == NAME_Function ||
                              ClassName == NAME_Struct));
    if (CodeClass || E.SuperIndex != 0) {
      LoadError("a file from flash memory may not bring code (export %i, %s, is a %s)", i, *E.ObjectName,
                *ClassName);
      return 0;
    }
    if (E.PackageIndex < 0) {
      LoadError("a file from flash memory may not place export %i (%s) inside another package", i, *E.ObjectName);
      return 0;
    }
  }
  return 1;
}

void ULinkerLoad::BuildExportHash(const FExportTableChecks* Read) {
  // The chains the read made as it went: their heads are all that is left.
  if (Read && Read->Hashed) {
    for (INT i = 0; i < EXPORT_HASH_COUNT; i++)
      ExportHash[i] = Read->Heads[i];
    return;
  }
  for (INT i = 0; i < EXPORT_HASH_COUNT; i++)
    ExportHash[i] = INDEX_NONE;
  // A class's name and package, and so the class's part of the hash, depend
  // on the class reference alone.
  FExportHashChains Chains{ExportHash};
  for (INT i = 0; i < ExportMap.Num(); i++)
    Chains.Add(i, ExportMap(i), [&] { return ExportClassHash(GetExportClassPackage(i), GetExportClassName(i)); });
}

FName ULinkerLoad::GetExportClassName(INT Index) {
  LoadAllMaps(nullptr, nullptr);
  if (Index < 0 || Index >= ExportMap.Num())
    return NAME_None;
  const INT ClassIndex = ExportMap(Index).ClassIndex;
  if (ClassIndex > 0 && ClassIndex <= ExportMap.Num())
    return ExportMap(ClassIndex - 1).ObjectName;
  if (ClassIndex < 0 && -(SQWORD)ClassIndex <= ImportMap.Num())
    return ImportMap(-ClassIndex - 1).ObjectName;
  return ClassIndex == 0 ? FName(NAME_Class) : FName(NAME_None);
}

FName ULinkerLoad::GetExportClassPackage(INT Index) {
  LoadAllMaps(nullptr, nullptr);
  if (Index < 0 || Index >= ExportMap.Num())
    return NAME_None;
  const INT ClassIndex = ExportMap(Index).ClassIndex;
  if (ClassIndex == 0)
    return NAME_Core;
  if (ClassIndex > 0)
    return LinkerRoot ? LinkerRoot->GetFName() : FName(NAME_None);
  if (-(SQWORD)ClassIndex > ImportMap.Num())
    return NAME_None;
  const INT Outer = ImportMap(-ClassIndex - 1).PackageIndex;
  if (Outer < 0 && -(SQWORD)Outer <= ImportMap.Num())
    return ImportMap(-Outer - 1).ObjectName;
  return NAME_None;
}

UBOOL ULinkerLoad::LinksToCode() {
  LoadAllMaps(nullptr, nullptr);
  for (INT i = 0; i < ExportMap.Num(); i++)
    if (ExportMap(i).SuperIndex != 0)
      return 1;
  return 0;
}

INT ULinkerLoad::FindExportIndex(FName ClassName, FName ClassPackage, FName ObjectName, INT OuterIndex) {
  LoadAllMaps(nullptr, nullptr);
  for (;;) {
    // The exact class, through the hash.
    for (INT i = ExportHash[ExportHashBucket(ClassPackage, ClassName, ObjectName)]; i >= 0 && i < ExportMap.Num();
         i = ExportMap(i).HashNext) {
      const FObjectExport& E = ExportMap(i);
      if (E.ObjectName == ObjectName && (OuterIndex == INDEX_NONE || E.PackageIndex == OuterIndex) &&
          GetExportClassPackage(i) == ClassPackage && GetExportClassName(i) == ClassName)
        return i;
    }
    // A class derived from it: load each candidate's class and walk its parents.
    for (INT i = 0; i < ExportMap.Num(); i++) {
      if (ExportMap(i).ObjectName != ObjectName || (OuterIndex != INDEX_NONE && ExportMap(i).PackageIndex != OuterIndex))
        continue;
      UObject* ClassObject = IndexToObject(ExportMap(i).ClassIndex);
      if (!ClassObject || !ClassObject->IsA(UClass::StaticClass()) || i >= ExportMap.Num())
        continue;
      INT Steps = GObjObjects.Num();
      for (UClass* It = (UClass*)ClassObject; It && Steps-- > 0; It = It->GetSuperClass())
        if (It->GetFName() == ClassName)
          return i;
    }
    if (appStricmp(*ClassName, "Mesh") != 0)
      return INDEX_NONE;
    ClassName = FName("LodMesh", NameFindOrAdd);
  }
}

UObject* ULinkerLoad::Create(UClass* ObjectClass, const TCHAR* ObjectName, DWORD InLoadFlags) {
  if (!ObjectClass || !ObjectName || IsRefused())
    return nullptr;
  const FName Name(ObjectName, NameFindOnly);
  if (!ExportMap.Num()) {
    // Maps dropped: objects already made are found without the file.
    for (INT i = 0; i < ExportObjectCache.Num(); i++) {
      UObject* Object = ExportObjectCache(i);
      if (Object && Object->GetFName() == Name && Name != NAME_None && Object->IsA(ObjectClass))
        return Object;
    }
  }
  if (Name == NAME_None)
    return nullptr;
  const FName ClassPackage = ObjectClass->GetOuter() ? ObjectClass->GetOuter()->GetFName() : FName(NAME_None);
  const INT Index = FindExportIndex(ObjectClass->GetFName(), ClassPackage, Name, INDEX_NONE);
  if (Index == INDEX_NONE)
    return nullptr;
  if (InLoadFlags & LOAD_Probe)
    return INVALID_OBJECT;
  return CreateExport(Index);
}

// Inline in LoadAllObjects' loop too, so that a load of many exports pays one
// frame, not one per export.
UObject* ULinkerLoad::CreateExport(INT Index) { return MakeExport(Index); }

FORCEINLINE UObject* ULinkerLoad::MakeExport(INT Index) {
  // The making of the object, under the re-entrancy guard below.
  auto Make = [&]() __attribute__((always_inline)) -> UObject* {
    // The class: the class of classes, or an object that must be a class.
    UClass* LoadClass;
    // Whether a load ran since CreateExport checked the maps and the refusal:
    // only a load can drop the maps or refuse the file.
    bool Loaded = false;
    if (ExportMap(Index).ClassIndex != 0) {
      // Usually a class bound already (an import) or made (an export).
      const INT ClassIndex = ExportMap(Index).ClassIndex;
      UObject* ClassObject = KnownObject(*this, ClassIndex);
      if (!ClassObject) {
        ClassObject = IndexToObject(ClassIndex);
        Loaded = true;
      }
      if (!ClassObject)
        return nullptr;
      // IsA's walk, inline (a class's class is the class of classes at its first step).
      if (!ClassObject->GetClass()->IsChildOf(UClass::StaticClass())) {
        Refuse(FString::Printf("the class of export %i is %s, not a class", Index, *ClassObject->GetFullName()));
        return nullptr;
      }
      LoadClass = (UClass*)ClassObject;
    } else {
      LoadClass = UClass::StaticClass();
    }
    if (Loaded && Index >= ExportMap.Num())
      return nullptr;
    if (LoadClass->GetFName() == NAME_Camera || LoadClass->GetFName() == NAME_PlayerInput)
      return nullptr;
    // A class no loader holds has nothing to preload (Preload would return at once).
    if (LoadClass->GetLinker()) {
      Preload(LoadClass);
      Loaded = true;
    }
    if (Loaded) {
      if (Index >= ExportMap.Num())
        return nullptr;
      // A class whose file was refused while it was read makes nothing (that
      // file has warned).
      if (IsRefused() || (LoadClass->GetLinker() && LoadClass->GetLinker()->IsRefused()))
        return nullptr;
    }

    // The entry's fields are read in place where they are used, not copied: the
    // index is checked again after every step that could load. The refusal
    // captures nothing: a capture would keep the index in memory for every export.
    auto RefuseExport = [this](INT At, const FObjectExport& Refused, const FString& Why) -> UObject* {
      Refuse(FString::Printf("export %i (%s) %s", At, *Refused.ObjectName, *Why));
      return nullptr;
    };
    if (LoadClass->GetPropertiesSize() < (INT)sizeof(UObject))
      return RefuseExport(Index, ExportMap(Index),
                          FString::Printf("has the class %s, whose objects would be smaller than an object's header",
                                          LoadClass->GetName()));
    if (bFromFlash && LoadClass->IsChildOf(UStruct::StaticClass()))
      return RefuseExport(Index, ExportMap(Index),
                          FString::Printf("is a %s: a file from flash memory may not bring code", LoadClass->GetName()));

    // Making the outer, or the class's load above, may have made this export
    // (or dropped the maps): checked again only when either ran.
    UObject* Outer = LinkerRoot;
    const INT PackageIndex = ExportMap(Index).PackageIndex;
    if (PackageIndex || Loaded) {
      if (PackageIndex)
        Outer = IndexToObject(PackageIndex);
      if (Index >= ExportMap.Num())
        return nullptr;
      if (ExportMap(Index).Object)
        return ExportMap(Index).Object;
    }
    if (!Outer)
      return nullptr;

    // What the allocator would report as fatal is refused here: a damaged file
    // never stops the program.
    if (LoadClass->ClassFlags & CLASS_Abstract)
      return RefuseExport(Index, ExportMap(Index), FString::Printf("has the abstract class %s", LoadClass->GetName()));
    if (LoadClass->WithinClass && !Outer->GetClass()->IsChildOf(LoadClass->WithinClass))
      return RefuseExport(Index, ExportMap(Index),
                          FString::Printf("of class %s cannot live in %s", LoadClass->GetName(), *Outer->GetFullName()));
    // An export replaces an object of its name only when no loader holds that
    // object: two live exports never share one object. When there is none, the
    // allocator is told so and does not look again.
    const FName ObjectName = ExportMap(Index).ObjectName;
    UBOOL Unfound = 0;
    if (ObjectName != NAME_None && ObjectName != NAME_Transient) {
      // A name no object has been hashed under (as a rule one this load added)
      // finds nothing: answered here without the look-up's call.
      UObject* Existing = FName::NamesNoObject(ObjectName.GetIndex())
                              ? nullptr
                              : StaticFindObject(LoadClass, Outer, ObjectName);
      if (Existing && Existing->GetLinker())
        return RefuseExport(Index, ExportMap(Index),
                            FString::Printf("would replace %s, which %s holds", *Existing->GetFullName(),
                                            Existing->GetLinker() == this ? "another export" : "another package"));
      Unfound = !Existing;
    }

    const DWORD Flags = (ExportMap(Index).ObjectFlags & RF_LoadFileFlags) | RF_NeedLoad | RF_NeedPostLoad;
    UObject* Object = Unfound ? StaticConstructUnfoundObject(LoadClass, Outer, ObjectName, Flags, GWarn)
                              : StaticConstructObject(LoadClass, Outer, ObjectName, Flags, nullptr, GWarn, nullptr);
    if (!Object || Index >= ExportMap.Num())
      return nullptr;
    GLoadProgress++;
    MadeCount++;
    ExportMap(Index).Object = Object;
    if (Index < ExportObjectCache.Num())
      ExportObjectCache(Index) = Object;
    Object->SetLinker(this, Index);
    GObjLoaded(GObjLoaded.Add(1, SLACK_Geometric)) = Object;  // one store growth per many objects, not per four

    const INT SuperIndex = ExportMap(Index).SuperIndex;
    if (SuperIndex != 0 && Object->IsA(UStruct::StaticClass())) {
      UObject* Super = IndexToObject(SuperIndex);
      if (Super && Super != Object && Super->IsA(UStruct::StaticClass()))
        ((UStruct*)Object)->Super = (UStruct*)Super;
    }
    if (Object->GetClass() == UClass::StaticClass())
      ((UClass*)Object)->Bind();
    return Object;
  };

  NeedMaps();
  // Nothing of a refused file is handed out, not even what it made before.
  if (IsRefused() || Index < 0 || Index >= ExportMap.Num())
    return nullptr;
  // The entry stays where it is until something loads (Make below): its
  // fields are read and set through one reference up to there.
  FObjectExport& Export = ExportMap(Index);
  if (Export.Object)
    return Export.Object;
  if (!(Export.ObjectFlags & ContextFlags))
    return nullptr;
  // Loading is re-entrant: making the class or the outer may come back here,
  // and the inner call makes the object, which the outer one then returns.
  // Coming back with nothing loaded in between is a cycle in the file.
  const UBOOL WasCreating = Export.bCreating;
  const DWORD WasCreatingAt = Export.CreatingAt;
  if (WasCreating && WasCreatingAt == GLoadProgress) {
    Refuse(FString::Printf("export %i (%s) depends on itself", Index, *Export.ObjectName));
    return nullptr;
  }
  Export.bCreating = 1;
  Export.CreatingAt = GLoadProgress;
  UObject* Result = Make();
  // The time of a creation is read only while one is under way: an outermost
  // creation clears the mark alone.
  if (Index < ExportMap.Num()) {
    ExportMap(Index).bCreating = WasCreating;
    if (WasCreating)
      ExportMap(Index).CreatingAt = WasCreatingAt;
  }
  return Result;
}

UObject* ULinkerLoad::IndexToObject(INT Index) {
  if (UObject* Known = KnownObject(*this, Index))
    return Known;
  if (Index > 0) {
    NeedMaps();
    if (Index > ExportMap.Num())
      return nullptr;
    return CreateExport(Index - 1);
  }
  if (Index < 0) {
    NeedMaps();
    if (-(SQWORD)Index > ImportMap.Num())
      return nullptr;
    UObject* Bound = ImportMap(-Index - 1).XObject;
    return Bound ? Bound : CreateImport(-Index - 1);
  }
  return nullptr;
}

void ULinkerLoad::LoadAllObjects() {
  // The object table's store grows once for the exports still to be made
  // beyond its free slots, not four slots at a time as each is added (when
  // the free slots are as many as the exports, there is nothing to count).
  if (GObjAvailable.Num() < ExportMap.Num()) {
    INT ToMake = 0;
    for (INT i = 0; i < ExportMap.Num(); i++)
      ToMake += ExportMap(i).Object == nullptr;
    if (ToMake > GObjAvailable.Num())
      GObjObjects.Resize(GObjObjects.Num() + (ToMake - GObjAvailable.Num()));
  }
  // The list of loaded objects (emptied, store and all, by every outermost
  // EndLoad) is sized once for every export, instead of growing step by step
  // to the package's size at each load.
  GObjLoaded.Resize(GObjLoaded.Num() + ExportMap.Num());
  for (INT i = 0; i < ExportMap.Num(); i++)
    MakeExport(i);
}

void ULinkerLoad::DetachExport(INT Index) {
  if (Index < 0 || Index >= ExportMap.Num())
    return;
  if (UObject* Object = ExportMap(Index).Object)
    Object->SetLinker(nullptr, INDEX_NONE);
}

void ULinkerLoad::ForgetExport(INT Index) {
  if (Index >= 0 && Index < ExportMap.Num())
    ExportMap(Index).Object = nullptr;
  if (Index >= 0 && Index < ExportObjectCache.Num())
    ExportObjectCache(Index) = nullptr;
}

void ULinkerLoad::Preload(UObject* Object) {
  if (!Object)
    return;
  ULinkerLoad* Owner = Object->GetLinker();
  if (Owner != this) {
    if (Owner)
      Owner->Preload(Object);
    return;
  }
  PreloadOwn(Object);
}

// One frame for the whole walk, not a call per object.
void ULinkerLoad::PreloadEach(UObject* const* Objects, INT Count) {
  for (INT i = 0; i < Count; i++) {
    UObject* Object = Objects[i];
    ULinkerLoad* Linker = Object->GetLinker();
    if ((Object->GetFlags() & RF_NeedLoad) && Linker)
      Linker->PreloadOwn(Object);
  }
}

FORCEINLINE void ULinkerLoad::PreloadOwn(UObject* Object) {
  if (!(Object->GetFlags() & RF_NeedLoad))
    return;

  // The parent structure first, unless its chain comes back to this object.
  if (Object->GetClass()->IsChildOf(UStruct::StaticClass())) {
    UStruct* Parent = (UStruct*)((UStruct*)Object)->Super;
    if (Parent) {
      UBOOL Cycle = 0;
      INT Steps = GObjObjects.Num();
      for (UField* It = Parent; It; It = It->Super) {
        if (It == Object || Steps-- <= 0) {
          Cycle = 1;
          break;
        }
      }
      if (!Cycle)
        Preload(Parent);
    }
    if (!(Object->GetFlags() & RF_NeedLoad))
      return;
  }

  // An index inside the export map means the maps are read (NeedMaps would
  // do nothing): they are asked for only when it lies outside.
  const INT Index = Object->GetLinkerIndex();
  if ((DWORD)Index >= (DWORD)ExportMap.Num()) {
    NeedMaps();
    if (Index < 0 || Index >= ExportMap.Num())
      return;
  }
  if (!Loader || ExportMap(Index).Object != Object)
    return;
  const FObjectExport& Export = ExportMap(Index);
  // The read under way's error text is set aside for this object's read; the
  // usual case, no text, takes no copy and no step to restore it.
  if (PendingError.Len())
    ReadExportSettingErrorAside(Object, Export.SerialOffset, Export.SerialSize);
  else
    ReadExport(Object, Export.SerialOffset, Export.SerialSize);
}

// An export's data read with the error text of the read under way set aside
// and given back after it.
__attribute__((noinline)) void ULinkerLoad::ReadExportSettingErrorAside(UObject* Object, INT Offset, INT Size) {
  const FString SavedPendingError = PendingError;
  PendingError = FString();
  ReadExport(Object, Offset, Size);
  PendingError = SavedPendingError;
}

// The object's data read from the file, its position, bounds and error flag
// those of the read under way again after it. Called with no error text
// pending; leaves none.
FORCEINLINE void ULinkerLoad::ReadExport(UObject* Object, INT Offset, INT Size) {
  CloseReadWindow();
  const INT SavedPos = ULinkerLoad::Tell();
  // With no read-ahead position set the reader stands at SavedPos.
  if (ReadPos == INDEX_NONE)
    ReaderAt = SavedPos;
  const INT SavedStart = PreloadStart, SavedEnd = PreloadEnd;
  const UBOOL SavedError = ArIsError;
  const UBOOL InReadAhead = Offset >= AheadStart && (SQWORD)Offset + Size <= AheadEnd;
  if (InReadAhead) {
    ReadPos = Offset;  // the data is in the read-ahead already
  } else {
    ReadPos = INDEX_NONE;
    ReaderAt = INDEX_NONE;
    Loader->Seek(Offset);
    Loader->Precache(Size);
  }
  PreloadStart = Offset;
  PreloadEnd = Offset + Size;
  ArIsError = 0;

  // The object's first reads take their bytes from the window, as the reads
  // after them would: the window OpenReadWindow opens here is the object's
  // data (which the read-ahead holds whole), when there is any.
  if (InReadAhead && Size > 0 && ReadAhead) {
    ArReadAt = ReadAhead + (Offset - AheadStart);
    ArReadEnd = ReadAhead + (Offset + Size - AheadStart);
  }

  GLoadProgress++;
  Object->ClearFlags(RF_NeedLoad);
  Object->SetFlags(RF_Preloading);
  Object->Serialize(*this);
  CloseReadWindow();
  Object->ClearFlags(RF_Preloading);

  if (ArIsError)
    Refuse(FString::Printf("the data of %s is damaged: %s", *Object->GetFullName(),
                           PendingError.Len() ? *PendingError : "a count or size in it is out of range"));
  ArIsError = SavedError;
  if (PendingError.Len())
    PendingError = FString();
  PreloadStart = SavedStart;
  PreloadEnd = SavedEnd;
  // When the reader still stands at SavedPos (the data came whole from the
  // read-ahead) the position goes back to it with no seek to where it is.
  if (ReaderAt == SavedPos && SavedPos != INDEX_NONE && Loader) {
    CloseReadWindow();
    ReadPos = INDEX_NONE;
  } else {
    ULinkerLoad::Seek(SavedPos);
  }
}

void ULinkerLoad::Serialize(void* V, INT Length) {
  CloseReadWindow();
  // The usual read: a few bytes that the read-ahead holds, inside the data
  // they belong to. Everything else takes the checked way.
  const INT Pos = ReadPos;
  if (Length > 0 && Pos >= AheadStart && (SQWORD)Pos + Length <= AheadEnd && !ArIsError && Loader &&
      !(PreloadEnd >= 0 && Pos >= PreloadStart && Pos <= PreloadEnd && Pos + Length > PreloadEnd)) {
    const BYTE* From = ReadAhead + (Pos - AheadStart);
    switch (Length) {
      case 1: *(BYTE*)V = *From; break;
      case 2: appMemcpy(V, From, 2); break;
      case 4: appMemcpy(V, From, 4); break;
      case 8: appMemcpy(V, From, 8); break;
      default: appMemcpy(V, From, Length); break;
    }
    ReadPos = Pos + Length;
    OpenReadWindow();
    return;
  }
  SerializeChecked(V, Length);
}

// Opened after each quick read, so that the small reads after it take their
// bytes without a call.
void ULinkerLoad::OpenReadWindow() {
  if (ReadPos == INDEX_NONE || ArIsError || !Loader || !ReadAhead || ReadPos < AheadStart || ReadPos >= AheadEnd)
    return;
  // A read starting inside the data being preloaded must end inside it; one
  // starting before that data is left to Serialize once it reaches the data.
  INT Limit = AheadEnd;
  if (PreloadEnd >= 0 && ReadPos >= PreloadStart && ReadPos <= PreloadEnd)
    Limit = Min(Limit, PreloadEnd);
  else if (PreloadEnd >= 0 && ReadPos < PreloadStart)
    Limit = Min(Limit, PreloadStart);
  if (Limit <= ReadPos)
    return;
  ArReadAt = ReadAhead + (ReadPos - AheadStart);
  ArReadEnd = ReadAhead + (Limit - AheadStart);
}

void ULinkerLoad::SerializeChecked(void* V, INT Length) {
  CloseReadWindow();
  if (Length <= 0) {
    if (Length < 0)
      LoadError("a read of %i bytes", Length);
    return;
  }
  // After damage every read gives zeros: serializers then end their loops.
  if (ArIsError || !Loader) {
    appMemzero(V, Length);
    ArIsError = 1;
    return;
  }
  const INT Pos = ULinkerLoad::Tell();
  SQWORD End = FileSize;
  if (PreloadEnd >= 0 && Pos >= PreloadStart && Pos <= PreloadEnd)
    End = PreloadEnd;
  if (Pos < 0 || (SQWORD)Pos + Length > End) {
    appMemzero(V, Length);
    LoadError("a read of %i bytes at %i passes the end of the %s at %lld", Length, Pos,
              End == FileSize ? "file" : "object's data", (long long)End);
    return;
  }
  if (Pos >= AheadStart && (SQWORD)Pos + Length <= AheadEnd) {
    appMemcpy(V, ReadAhead + (Pos - AheadStart), Length);
    ReadPos = Pos + Length;
    return;
  }
  SyncReader();
  ReaderAt = INDEX_NONE;
  if (Length < READ_AHEAD_SIZE) {
    // The stretch from here on, as far as the file goes: the bounds above
    // still decide what a read may take.
    if (!ReadAhead)
      ReadAhead = new BYTE[READ_AHEAD_SIZE];
    const INT Fill = (INT)Min<SQWORD>(READ_AHEAD_SIZE, (SQWORD)FileSize - Pos);
    const UBOOL ReaderFailedBefore = Loader->ArIsError;
    AheadStart = AheadEnd = 0;
    Loader->Serialize(ReadAhead, Fill);
    if (!Loader->GetError()) {
      AheadStart = Pos;
      AheadEnd = Pos + Fill;
      appMemcpy(V, ReadAhead, Length);
      ReadPos = Pos + Length;
      return;
    }
    // Bytes beyond this read may be what failed: the reader's flag goes back
    // and the read is made as asked, so only a failure of its own bytes counts.
    Loader->ArIsError = ReaderFailedBefore;
    Loader->Seek(Pos);
  }
  Loader->Serialize(V, Length);
  if (Loader->GetError())
    LoadError("the file cannot be read at %i", Pos);
}

void ULinkerLoad::SyncReader() {
  CloseReadWindow();
  if (ReadPos != INDEX_NONE && Loader) {
    ReaderAt = INDEX_NONE;
    Loader->Seek(ReadPos);
  }
  ReadPos = INDEX_NONE;
}

void ULinkerLoad::DropReadAhead() {
  CloseReadWindow();
  SyncReader();
  delete[] ReadAhead;
  ReadAhead = nullptr;
  AheadStart = AheadEnd = 0;
  ReadPos = INDEX_NONE;
}

// Each reference read answers its usual case (a plain index in the read
// window, naming an object made or bound, or a name of the table) without a
// call; everything else goes to the out-of-line read of the same reference.
FArchive& ULinkerLoad::operator<<(UObject*& Object) {
  INT Index;
  if (TakeIndex(*this, Index)) {
    if ((Object = KnownObject(*this, Index)) != nullptr)
      return *this;
    return ReadObjectAt(Object, Index);
  }
  return ReadObjectGeneral(Object);
}

// A reference not in the read window, read as any compact index is.
__attribute__((noinline)) FArchive& ULinkerLoad::ReadObjectGeneral(UObject*& Object) {
  return ReadObjectAt(Object, ReadIndexGeneral(*this));
}

__attribute__((noinline)) FArchive& ULinkerLoad::ReadObjectAt(UObject*& Object, INT Index) {
  // The usual reference: an object already made or bound (inside the tables).
  Object = KnownObject(*this, Index);
  if (Object)
    return *this;
  if (!IsValidReference(Index)) {
    LoadError("the object reference %i lies outside the tables (%i imports, %i exports)", Index, ImportMap.Num(),
              ExportMap.Num());
    return *this;
  }
  Object = IndexToObject(Index);
  return *this;
}

FArchive& ULinkerLoad::operator<<(FName& Name) {
  INT Index;
  if (TakeIndex(*this, Index)) {
    if ((DWORD)Index < (DWORD)NameMap.Num()) {
      Name = NameMap(Index);
      return *this;
    }
    return ReadNameAt(Name, Index);
  }
  return ReadNameGeneral(Name);
}

// A reference not in the read window, read as any compact index is.
__attribute__((noinline)) FArchive& ULinkerLoad::ReadNameGeneral(FName& Name) {
  return ReadNameAt(Name, ReadIndexGeneral(*this));
}

__attribute__((noinline)) FArchive& ULinkerLoad::ReadNameAt(FName& Name, INT Index) {
  if (Index < 0 || Index >= NameMap.Num()) {
    LoadError("the name reference %i lies outside the name table (%i names)", Index, NameMap.Num());
    Name = NAME_None;
    return *this;
  }
  Name = NameMap(Index);
  return *this;
}

INT ULinkerLoad::TotalSize() {
  if (!Loader)
    return INDEX_NONE;
  // While an object's data is read, the archive ends where that data ends, so
  // that counts and sizes in it are checked against the data itself.
  const INT Pos = ULinkerLoad::Tell();
  if (PreloadEnd >= 0 && Pos >= PreloadStart && Pos <= PreloadEnd)
    return PreloadEnd;
  return Loader->TotalSize();
}

INT ULinkerLoad::Precache(INT HintCount) {
  SyncReader();
  ReaderAt = INDEX_NONE;
  return Loader ? Loader->Precache(HintCount) : 0;
}

INT ULinkerLoad::GetOrbEntryNum() { return Loader ? Loader->GetOrbEntryNum() : INDEX_NONE; }

INT ULinkerLoad::OrbAsyncTell() {
  SyncReader();
  return Loader ? Loader->OrbAsyncTell() : INDEX_NONE;
}

void ULinkerLoad::AttachLazyLoader(FLazyLoader* LazyLoader) {
  LazyLoaders.AddItem(LazyLoader);
  LazyLoader->SavedAr = this;
  LazyLoader->SavedPos = Tell();
}

void ULinkerLoad::DetachLazyLoader(FLazyLoader* LazyLoader) {
  LazyLoaders.RemoveItem(LazyLoader);
  LazyLoader->SavedAr = nullptr;
  LazyLoader->SavedPos = 0;
}

void ULinkerLoad::DetachAllLazyLoaders(UBOOL bLoadFirst) {
  for (INT i = 0; i < LazyLoaders.Num(); i++) {
    FLazyLoader* LazyLoader = LazyLoaders(i);
    if (bLoadFirst)
      LazyLoader->Load();
    LazyLoader->SavedAr = nullptr;
    LazyLoader->SavedPos = 0;
  }
  LazyLoaders.Empty();
}

void ULinkerLoad::Serialize(FArchive& Ar) {
  ULinker::Serialize(Ar);
  LazyLoaders.CountBytes(Ar);
  ExportObjectCache.CountBytes(Ar);
}

void ULinkerLoad::Destroy() {
  DetachAllLazyLoaders(0);
  for (INT i = 0; i < ExportMap.Num(); i++)
    DetachExport(i);
  // Objects made while the maps were dropped are cut loose as well.
  for (INT i = 0; i < ExportObjectCache.Num(); i++) {
    UObject* Object = ExportObjectCache(i);
    if (Object && Object->GetLinker() == this)
      Object->SetLinker(nullptr, INDEX_NONE);
  }
  GObjLoaders.RemoveItem(this);
  // No import of another loader may keep pointing here.
  for (INT i = 0; i < GObjLoaders.Num(); i++) {
    ULinkerLoad* Other = (ULinkerLoad*)GObjLoaders(i);
    for (INT j = 0; Other && j < Other->ImportMap.Num(); j++) {
      if (Other->ImportMap(j).SourceLinker == this) {
        Other->ImportMap(j).SourceLinker = nullptr;
        Other->ImportMap(j).SourceIndex = INDEX_NONE;
      }
    }
  }
  delete Loader;
  Loader = nullptr;
  DropReadAhead();
  ULinker::Destroy();
}
