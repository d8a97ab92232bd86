// Package linkers. A linker ties one package object to one package file:
// `ULinker` holds the file's summary and its name, import and export maps;
// `ULinkerLoad` reads them, binds the imports to other loaders or to native
// objects, creates export objects on demand and is the archive each object
// loads itself from, turning the file's name and object references back into
// names and live objects.
//
// Package files are checked once, at this boundary: every count, offset and
// size against the file, every name and object reference against its table,
// every read against the data it belongs to. A file that fails is refused: the
// loader sets its error flag, writes one warning naming the file (never a fatal
// error), creates nothing more and is not handed out again.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Object.h"
#include "Core/Object/PackageFile.h"

class FLazyLoader;
class UPackageMap;
struct FExportTableChecks;

// Load flags: passed to the loader and to the load operations of UObject.
enum ELoadFlags : DWORD {
  LOAD_None = 0x0000,
  LOAD_Probe = 0x0010,        // Create answers the marker INVALID_OBJECT instead of creating; LoadPackage creates nothing
  LOAD_MemoryOnly = 0x0040,   // StaticLoadObject opens no loader and only searches memory
  LOAD_NoVerify = 0x0080,     // the loader does not bind its imports at construction
  LOAD_Forgiving = 0x1000,    // imports of non-public exports stay unbound; broken imports mark the package
  // Carried along by callers and loaders; nothing here reads them.
  LOAD_Carried0002 = 0x0002,
  LOAD_Carried0008 = 0x0008,
  LOAD_Carried0020 = 0x0020,
  LOAD_Carried2000 = 0x2000,
};

// The marker a probing Create and StaticLoadObject answer with.
#define INVALID_OBJECT ((UObject*)-1)


class ULinker : public UObject {
  DECLARE_CLASS(ULinker, UObject, CLASS_Transient, "Core")

public:
  UObject* LinkerRoot;  // the object the linker serves, normally a UPackage
  FPackageFileSummary Summary;
  INT Success;          // 123456 while constructing, 1 when done, 0 when the file was refused
  FString Filename;
  DWORD ContextFlags;   // RF_LoadForClient and/or RF_LoadForServer
  TArray<FName> NameMap;
  TArray<FObjectImport> ImportMap;
  TArray<FObjectExport> ExportMap;

  ULinker() {}
  ULinker(UObject* InRoot, const TCHAR* InFilename);

  // The root object's part; then the maps for counters and reference walkers.
  void Serialize(FArchive& Ar) override;

  // Whether the package defines structures, states, classes or functions.
  virtual UBOOL LinksToCode() { return 0; }
  // Rereads the maps when all three are empty (nothing in the base).
  virtual void LoadAllMaps(INT* NameEnd, INT* TableBytes) {}
  // Empties the import, export and name maps, releasing their memory.
  virtual void UnloadAllMaps();

  // "<class> <root path>.<outer exports>.<name>" of export Index; the root's
  // path name unless FakeRoot is given. Empty for an index outside the map.
  FString GetExportFullName(INT Index, const TCHAR* FakeRoot = nullptr);
};

class ULinkerLoad : public ULinker, public FArchive {
  DECLARE_CLASS(ULinkerLoad, ULinker, CLASS_Transient, "Core")

public:
  enum { EXPORT_HASH_COUNT = 256 };

  DWORD LoadFlags = 0;
  UBOOL Verified = 0;
  INT ExportHash[EXPORT_HASH_COUNT];  // heads of chains through FObjectExport::HashNext
  TArray<FLazyLoader*> LazyLoaders;
  FArchive* Loader = nullptr;         // the reader of the package file (owned)
  TArray<UObject*> ExportObjectCache; // slot i: the object made for export i

  // Host checks of the untrusted file.
  INT FileSize = 0;      // length of the file when it was opened
  UBOOL bFromFlash = 0;  // the file lies in flash memory: it may bring no code
  INT ErrorCount = 0;    // damage found so far; any refuses the file
  FString FirstError;    // what the first damage was
  FString PendingError;  // the first damage met by the read under way
  INT MadeCount = 0;     // exports made so far (handed out before any refusal)

  ULinkerLoad();
  // Opens and reads the file: summary, maps, imports (unless LOAD_NoVerify).
  // On damage the linker is left refused (IsRefused) and must be destroyed by
  // its maker; it is then in no list and owns no object.
  ULinkerLoad(UObject* InRoot, const TCHAR* InFilename, DWORD InLoadFlags);
  ~ULinkerLoad() override;

  // Refused files are never handed out again.
  UBOOL IsRefused() const { return ErrorCount > 0 || Success == 0; }

  // Whether a package file of that name counts as lying in flash memory: a
  // name the flash file manager serves (profile folders, "/tmp"), or a file
  // whose reader is a flash reader. Such files are save games and profiles;
  // they may bring no code.
  static UBOOL IsFlashFile(const TCHAR* InFilename, FArchive* Reader);
  // The refusal ("Package file '...' refused: why") of the first disc file of a
  // package that holds native classes (Core.u, Engine.u), or "" when none was
  // refused in this process. A native class that fails for want of its parents
  // names this first: it is what is wrong with the disc.
  static const TCHAR* RefusedNativePackage();
  // That package's name ("Core"), or "" when none was refused.
  static const TCHAR* RefusedNativePackageName();
  // The refusal of the first disc file refused in this process, or "".
  static const TCHAR* FirstRefusedDiscPackage();

  // Called once for each new refusal of a disc file (never a flash file),
  // after its warning: bNativeClasses when the file's package holds native
  // classes (their script half is then lost), the linker's MadeCount telling
  // whether objects of it were already made. The program sets it to stop the
  // run where what is left could reach a half-made object; nullptr (the
  // default) lets every load that needs the file fail on its own.
  typedef void (*FRefusalHook)(ULinkerLoad& Linker, UBOOL bNativeClasses);
  static FRefusalHook RefusalHook;

  // ULinker.
  UBOOL LinksToCode() override;
  void LoadAllMaps(INT* NameEnd, INT* TableBytes) override;
  // LoadAllMaps(nullptr, nullptr) without a call once a map is read (it then
  // does nothing).
  void NeedMaps() {
    if (!NameMap.Num() && !ImportMap.Num() && !ExportMap.Num())
      ULinkerLoad::LoadAllMaps(nullptr, nullptr);
  }
  void UnloadAllMaps() override;
  void Destroy() override;
  void Serialize(FArchive& Ar) override;

  // Import resolution: every import once / one import.
  void Verify();
  void VerifyImport(INT ImportIndex);

  // The export of that class (by name and package) and object name, in outer
  // OuterIndex (an object reference) or any outer (INDEX_NONE); INDEX_NONE when none.
  INT FindExportIndex(FName ClassName, FName ClassPackage, FName ObjectName, INT OuterIndex);
  // The object for a named export, created if need be; null when absent;
  // INVALID_OBJECT with LOAD_Probe.
  UObject* Create(UClass* ObjectClass, const TCHAR* ObjectName, DWORD InLoadFlags);
  UObject* CreateExport(INT Index);
  UObject* CreateImport(INT Index);
  // The object of an object reference (0 gives null).
  UObject* IndexToObject(INT Index);
  FName GetExportClassName(INT Index);
  FName GetExportClassPackage(INT Index);
  // CreateExport for every export, from the first.
  void LoadAllObjects();
  // Cuts export Index's object loose from this linker.
  void DetachExport(INT Index);
  // The object at export Index leaves this loader: its export entry and its
  // cached object are cleared. Indices outside the tables are ignored.
  void ForgetExport(INT Index);
  void DetachAllLazyLoaders(UBOOL bLoadFirst);

  // FArchive: reads go to the file reader, each checked against the data it
  // belongs to (while an object's data is read, TotalSize is the end of that
  // data); names and objects come back from their references. Small reads are
  // served from a read-ahead of the file's bytes, filled a stretch at a time.
  using FArchive::operator<<;
  // Final, so that a call through a loader's pointer is direct (EndLoad's
  // walk, PreloadEach, takes its work inline).
  void Preload(UObject* Object) final;
  // EndLoad's first walk over a batch of loaded objects: each object that
  // still needs its data and has a loader is preloaded by that loader, in order.
  static void PreloadEach(UObject* const* Objects, INT Count);
  void AttachLazyLoader(FLazyLoader* LazyLoader) override;
  void DetachLazyLoader(FLazyLoader* LazyLoader) override;
  void Seek(INT InPos) override;
  INT Tell() override;
  INT TotalSize() override;
  void Serialize(void* V, INT Length) override;
  INT Precache(INT HintCount) override;
  INT GetOrbEntryNum() override;
  INT OrbAsyncTell() override;
  FArchive& operator<<(UObject*& Object) override;
  FArchive& operator<<(FName& Name) override;

  // Records damage met while reading: sets the error flag and keeps the
  // first description of the read under way. Objects reading themselves from
  // the linker call it for damage only they can see.
  void LoadError(const TCHAR* Format, ...) __attribute__((format(printf, 2, 3)));

private:
  // Refuses the file: counts the damage and writes one warning naming the file.
  void Refuse(const FString& Why);
  // Refuses the file at construction: nothing of it stays.
  void RefuseFile();
  UBOOL ReadMaps(INT* NameEnd, INT* TableBytes);
  // Read: what the export table's read worked out entry by entry, which
  // the checks and the hash then take instead of walking the map again.
  UBOOL CheckTables(const FExportTableChecks* Read = nullptr);
  UBOOL CheckFlashExports();
  void BuildExportHash(const FExportTableChecks* Read = nullptr);
  // Preload's work for an object this loader holds.
  inline void PreloadOwn(UObject* Object);
  // Preload's read of an export's data (Offset, Size): with no error text
  // pending, and with the pending text set aside (out of line, rare).
  inline void ReadExport(UObject* Object, INT Offset, INT Size);
  void ReadExportSettingErrorAside(UObject* Object, INT Offset, INT Size);
  // CreateExport's whole work (the re-entrancy guard and the making), inline
  // in it and in LoadAllObjects' loop (defined beside them).
  inline UObject* MakeExport(INT Index);
  // The reference reads' cases beyond their usual one, out of line so that
  // the usual one is a leaf function (no frame, no saved registers): the
  // object or name of a reference already read (checked against the tables),
  // and a reference the read window does not hold.
  FArchive& ReadObjectAt(UObject*& Object, INT Index);
  FArchive& ReadNameAt(FName& Name, INT Index);
  FArchive& ReadObjectGeneral(UObject*& Object);
  FArchive& ReadNameGeneral(FName& Name);
  // Whether a reference lies inside the import or export map: -ImportMap.Num()
  // to ExportMap.Num(), one compare once shifted by the imports' count.
  UBOOL IsValidReference(INT Index) const {
    return (QWORD)((SQWORD)Index + ImportMap.Num()) <= (QWORD)((SQWORD)ImportMap.Num() + ExportMap.Num());
  }

  // The data range of the export being preloaded: reads starting inside it
  // must end inside it (INDEX_NONE: none).
  INT PreloadStart = INDEX_NONE;
  INT PreloadEnd = INDEX_NONE;

  // The read-ahead: the file's bytes [AheadStart, AheadEnd) as the reader gave
  // them (host memory, made at the first small read). While ReadPos is not
  // INDEX_NONE it is the position and the reader stands elsewhere; anything
  // that uses the reader's position puts the reader there first (SyncReader).
  enum { READ_AHEAD_SIZE = 4096 };
  BYTE* ReadAhead = nullptr;
  INT AheadStart = 0;
  INT AheadEnd = 0;
  INT ReadPos = INDEX_NONE;
  // Where the reader stands, when known without asking it (INDEX_NONE: not
  // known). Learnt by an object's data read; every call that may move the
  // reader (a seek, a read, a fill of the read-ahead, a precache) forgets it.
  INT ReaderAt = INDEX_NONE;
  void SyncReader();
  void DropReadAhead();
  // The read window over the read-ahead: opened after a read, from ReadPos as
  // far as Serialize's own quick path would read; closed (its reads counted
  // into ReadPos) first thing by every call that uses the position, the bounds
  // or the reader.
  void OpenReadWindow();
  void CloseReadWindow() {
    if (ArReadAt) {
      ReadPos = AheadStart + INT(ArReadAt - ReadAhead);
      ArReadAt = ArReadEnd = nullptr;
    }
  }
  // Serialize outside the read-ahead: the bounds checks, the reads of the
  // reader and their errors.
  void SerializeChecked(void* V, INT Length);
};

// Seek and Tell are inline: an object's data read (Preload) saves and restores
// the position with them, and their usual case is a step in the read-ahead.
FORCEINLINE void ULinkerLoad::Seek(INT InPos) {
  CloseReadWindow();
  if (!Loader)
    return;
  if (InPos >= AheadStart && InPos <= AheadEnd && AheadEnd > AheadStart) {
    ReadPos = InPos;
    return;
  }
  ReadPos = INDEX_NONE;
  ReaderAt = INDEX_NONE;
  Loader->Seek(InPos);
}

FORCEINLINE INT ULinkerLoad::Tell() {
  // An open window stays open: the position is where its reads have come to.
  if (ArReadAt && Loader)
    return AheadStart + INT(ArReadAt - ReadAhead);
  if (!Loader)
    return INDEX_NONE;
  if (ReadPos != INDEX_NONE)
    return ReadPos;
  return ReaderAt != INDEX_NONE ? ReaderAt : Loader->Tell();
}

// The package writer: a linker that is also the archive objects save
// themselves into. While a save tags objects and names, the index arrays count
// references; once the tables are ordered they map each object to its object
// reference and each name to its place in the file's name table.
class ULinkerSave : public ULinker, public FArchive {
  DECLARE_CLASS(ULinkerSave, ULinker, CLASS_Transient, "Core")

public:
  FArchive* Saver;  // the writer of the file (owned); null when it could not be made
  TArray<INT, INT, 2147483616> ObjectIndices;  // by object table index
  TArray<INT, INT, 2147483616> NameIndices;    // by name table index
  // Bytes not yet passed to the writer: the file's bytes from its position on.
  // Objects write a few bytes at a time, so they gather here first.
  enum { SAVE_BUFFER_SIZE = 65536 };
  BYTE* SaveBuffer = nullptr;
  INT SaveBuffered = 0;

  ULinkerSave() : Saver(nullptr) {}
  // Opens the writer (Success 0 when it cannot be made) and prepares the
  // summary and the index arrays.
  ULinkerSave(UObject* InRoot, const TCHAR* InFilename);
  ~ULinkerSave() override;
  void Destroy() override;

  // Closes and deletes the writer; true when every write and the close
  // succeeded.
  UBOOL CloseFile();
  // Passes the gathered bytes to the writer.
  void FlushSaveBuffer();
  // Brings SaveBuffered up to date with the writes made through the write
  // window (which holds the buffer's free room once the buffer exists).
  void SyncSaveBuffer();

  // FArchive: names and objects are written as their mapped indices; bytes go
  // to the writer. Objects and names outside the arrays map to 0.
  using FArchive::operator<<;
  INT MapName(FName* Name) override;
  INT MapObject(UObject* Object) override;
  FArchive& operator<<(FName& Name) override;
  FArchive& operator<<(UObject*& Object) override;
  void Flush() override;
  void Seek(INT InPos) override;
  INT Tell() override;
  void Serialize(void* V, INT Length) override;
  UBOOL GetError() override;
};

// Objects waiting to be walked by the export tagging, in arrival order. Grows
// by 100 slots when full; a fresh queue has none.
class CircularQueue {
public:
  CircularQueue() = default;
  ~CircularQueue();
  CircularQueue(const CircularQueue&) = delete;
  CircularQueue& operator=(const CircularQueue&) = delete;

  UBOOL IsEmpty() const { return ReadIndex == WriteIndex; }
  UBOOL IsFull() const { return Capacity == 0 || (WriteIndex + 1) % Capacity == ReadIndex; }
  INT GetCapacity() const { return Capacity; }
  void Add(UObject* Object);
  // The oldest object, or null when empty.
  UObject* Remove();

private:
  INT WriteIndex = 0;
  INT ReadIndex = 0;
  INT Capacity = 0;
  UObject** Elements = nullptr;
};

// Tags as exports the objects inside Package that a walk of references from
// the objects passed in reaches (breadth-first), with their load-for flags.
class FArchiveSaveTagExports : public FArchive {
public:
  explicit FArchiveSaveTagExports(UObject* InPackage);
  using FArchive::operator<<;
  FArchive& operator<<(UObject*& Object) override;

  INT CurrentDepth = 0;
  CircularQueue Queue;
  INT MaxDepth = 0;
  INT TaggedCount = 0;
  UObject* Package;
  // The objects tagged, in the order they were tagged.
  TArray<UObject*, INT, 2147483616> Tagged;
};

// Walks one export's data: counts every name and object it references and
// tags as imports the objects outside the export set, with their outers.
class FArchiveSaveTagImports : public FArchive {
public:
  FArchiveSaveTagImports(ULinkerSave* InLinker, DWORD InContextFlags);
  using FArchive::operator<<;
  FArchive& operator<<(FName& Name) override;
  FArchive& operator<<(UObject*& Object) override;

  DWORD ContextFlags;
  ULinkerSave* Linker;
  // When set, receives each object this archive tags as an import first.
  TArray<UObject*, INT, 2147483616>* Imported = nullptr;
};

// The linker being filled by SavePackage, read by the sort comparisons.
extern ULinkerSave* GTempSave;

// Orders by reference count in GTempSave, highest first.
INT LinkerNameSort(const FName& A, const FName& B);
INT LinkerImportSort(const FObjectImport& A, const FObjectImport& B);
INT LinkerExportSort(const FObjectExport& A, const FObjectExport& B);

// Writes Package and the objects inside it worth keeping to Filename: Base
// (when given) and the objects carrying one of TopLevelFlags start the walk.
// The file is written under "Save.tmp" in the target's folder and moved over
// the target only once it is complete: any failure leaves the target as it
// was and answers false. Error is not used. Conform (or null) gives the order
// of the first names and exports and the identity; KeepIdentity keeps the
// summary's GUID and generations as they are.
UBOOL SavePackage(UObject* Package, UObject* Base, DWORD TopLevelFlags, const TCHAR* Filename,
                  FOutputDevice* Error = nullptr, ULinkerLoad* Conform = nullptr, UBOOL KeepIdentity = 0);
// "Save.tmp" in the folder of Filename (the current folder when it has none):
// the temporary file SavePackage writes first. A target of that name is
// written directly, so a caller may write there itself and move the file.
FString TempFilenameOf(const TCHAR* Filename);
