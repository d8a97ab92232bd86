// The package file format: the summary at the start of every package file and
// the entries of its import and export tables, as stored and as the linkers
// keep them in memory.
//
// File layout (absolute offsets): the summary at 0, then the name table, the
// export data, the import table and the export table, each found through the
// summary's offsets (readers never rely on the order). Every number is
// little-endian (persistent archives); names in the tables and in object data
// are compact indices into the name table; object references are
//   0 = no object, n > 0 = export n - 1, n < 0 = import -n - 1.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CompactIndex.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"

class FArchive;
class UObject;
class ULinkerLoad;

// Flags an object keeps when it is saved (and that a loader passes on).
enum : DWORD { RF_LoadContextFlags = 0x067F01A5 };
// Flags an export takes from its file: the saved flags without native
// (0x04000000), which only native registration may give, since native objects
// are roots of every collection and would outlive the file.
enum : DWORD { RF_LoadFileFlags = RF_LoadContextFlags & ~0x04000000u };

// Stored sizes: the fixed part of a summary and each generation after it.
enum { PACKAGE_SUMMARY_FIXED_SIZE = 56, PACKAGE_GENERATION_SIZE = 8 };

struct FGenerationInfo {
  INT ExportCount = 0;
  INT NameCount = 0;

  FGenerationInfo() = default;
  FGenerationInfo(INT InExportCount, INT InNameCount) : ExportCount(InExportCount), NameCount(InNameCount) {}
  friend FArchive& operator<<(FArchive& Ar, FGenerationInfo& Info);
};

// 56 bytes plus 8 per generation. The count/offset pairs are stored in the
// order names, exports, imports.
struct FPackageFileSummary {
  DWORD Tag = 0x9E2A83C1;  // written by savers; never tested on load
  // Low 16 bits: file version; high 16 bits: licensee version.
  INT FileVersion = 0;
  DWORD PackageFlags = 0;
  INT NameCount = 0, NameOffset = 0;
  INT ExportCount = 0, ExportOffset = 0;
  INT ImportCount = 0, ImportOffset = 0;
  FGuid Guid{0, 0, 0, 0};
  TArray<FGenerationInfo> Generations;

  INT GetFileVersion() const { return FileVersion & 0xFFFF; }
  INT GetFileVersionLicensee() const { return (FileVersion >> 16) & 0xFFFF; }
  void SetFileVersions(INT Epic, INT Licensee) { FileVersion = (INT)(((DWORD)Licensee << 16) | ((DWORD)Epic & 0xFFFF)); }

  // Loading sizes the generations from the stored count; a count that is
  // negative, beyond the array's limit or beyond the bytes left sets the
  // archive's error flag and reads no generation.
  friend FArchive& operator<<(FArchive& Ar, FPackageFileSummary& Sum);
};

// An object of another package that this package refers to.
struct FObjectImport {
  FName ClassPackage = NAME_None;
  FName ClassName = NAME_None;
  INT PackageIndex = 0;  // object reference to the outer: 0 = a top-level package
  FName ObjectName = NAME_None;

  // Run time, never stored.
  UObject* XObject = nullptr;          // the resolved object
  ULinkerLoad* SourceLinker = nullptr; // the loader of the package holding it
  INT SourceIndex = INDEX_NONE;        // its export index there

  FObjectImport() = default;
  // The entry of a live object (for saving): its class's package and name,
  // outer 0, resolved to the object. Raises the import counter.
  explicit FObjectImport(UObject* InObject);

  // Loading resets the run-time fields.
  friend FArchive& operator<<(FArchive& Ar, FObjectImport& I);
};

// An object stored in this package.
struct FObjectExport {
  INT ClassIndex = 0;    // object reference to the class; 0 = the class of classes
  INT SuperIndex = 0;    // object reference to the parent struct; 0 = none
  INT PackageIndex = 0;  // object reference to the outer; 0 = the package
  FName ObjectName = NAME_None;
  DWORD ObjectFlags = 0;
  INT SerialSize = 0;
  INT SerialOffset = 0;  // stored only when SerialSize is not 0

  // Run time, never stored. The hash link fills the stored fields' last four
  // bytes, so that an entry is 48 bytes, not 56 with padding: a load walks
  // the export map several times over.
  INT HashNext = INDEX_NONE;     // next export of the same hash bucket
  UObject* Object = nullptr;     // the created object
  UBOOL bCreating = 0;           // set while the loader creates it
  DWORD CreatingAt = 0;          // GLoadProgress when that creation began

  FObjectExport() = default;
  // The entry of a live object (for saving): references 0, the object's name,
  // its flags masked to the saved ones, size and offset 0.
  explicit FObjectExport(UObject* InObject);

  friend FArchive& operator<<(FArchive& Ar, FObjectExport& E);
};

// Imports resolved since the end of the last outermost load.
extern INT GImportCount;
// Counts each object a loader makes or reads and each import it binds. A load
// that comes back to an export being made after some of these happened is
// re-entry (the export is made by the inner call); one that comes back with
// none in between would loop forever: a cycle in the file.
extern DWORD GLoadProgress;
