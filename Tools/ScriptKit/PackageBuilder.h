// Writes package files without the package saver: a name table, imports,
// exports with their data, generations and a GUID, laid out as the saver lays
// them out (summary, names, export data, imports, exports) at a chosen licensee
// version. Loader tests use it so they do not have to trust the saver, and it can
// write deliberately damaged files (FPackageDamage).
//
//   FPackageBuilder P(41);
//   FPackageRef Core = P.Import("Core", "Package", FPackageRef(), "Core");
//   FPackageRef ObjClass = P.Import("Core", "Class", Core, "Object");
//   FPackageRef Thing = P.Export(ObjClass, FPackageRef(), FPackageRef(), "Thing", 0x00070004);
//   P.SetData(Thing, P.Data().IntProperty("Count", 3).EndProperties());
//   std::vector<BYTE> File = P.Write();
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/MathTypes.h"
#include "Tools/ScriptKit/PackageData.h"
#include "Tools/ScriptKit/PackageRef.h"

// The tag every package starts with.
enum : DWORD { PACKAGE_FILE_TAG = 0x9E2A83C1 };
// Name flags of the names the saver writes (tagged for export, loaded for
// client, server and editor).
enum : DWORD { PACKAGE_NAME_FLAGS = 0x00070010 };

struct FPackageName {
  std::string Text;
  DWORD Flags = PACKAGE_NAME_FLAGS;
};

// Name fields are indices into the name table.
struct FPackageImport {
  INT ClassPackage = 0;
  INT ClassName = 0;
  INT Outer = 0;  // object reference; 0 = a top-level package
  INT ObjectName = 0;
};

struct FPackageExport {
  INT Class = 0;  // object reference; 0 = the export is a class
  INT Super = 0;
  INT Outer = 0;  // 0 = the package itself
  INT ObjectName = 0;
  DWORD ObjectFlags = 0;  // written as given (the saver would mask them)
  std::vector<BYTE> Data;
};

struct FPackageGeneration {
  INT ExportCount = 0;
  INT NameCount = 0;
};

// Where Write put everything (absolute file offsets).
struct FPackageLayout {
  INT SummarySize = 0;
  INT NameOffset = 0;
  INT ImportOffset = 0;
  INT ExportOffset = 0;
  INT TotalSize = 0;  // before truncation
  std::vector<INT> NameEntryOffsets;
  std::vector<INT> ImportEntryOffsets;
  std::vector<INT> ExportEntryOffsets;
  std::vector<INT> ExportDataOffsets;
};

// Damage to write on purpose. Every field left empty is written correctly.
struct FPackageDamage {
  std::optional<DWORD> Tag;
  std::optional<DWORD> FileVersion;  // the whole word: licensee << 16 | file version
  std::optional<DWORD> PackageFlags;
  std::optional<INT> NameCount, NameOffset;
  std::optional<INT> ExportCount, ExportOffset;
  std::optional<INT> ImportCount, ImportOffset;
  std::optional<INT> GenerationCount;  // the count field; the entries written stay the real ones
  // Per export index: the data size or data offset written in its table entry
  // (the data itself stays where it is). A size of 0 drops the offset field, as
  // the format has it.
  std::map<INT, INT> ExportDataSize, ExportDataOffset;
  // Bytes written over the finished file at the given offsets (growing it if needed).
  std::vector<std::pair<INT, std::vector<BYTE>>> Patches;
  // The file is cut to this many bytes.
  std::optional<INT> TruncateTo;
};

class FPackageBuilder {
public:
  explicit FPackageBuilder(INT InLicenseeVer = PACKAGE_FILE_VERSION_LICENSEE, INT InFileVer = PACKAGE_FILE_VERSION)
      : LicenseeVersion(InLicenseeVer), FileVersion(InFileVer) {}

  INT LicenseeVer() const { return LicenseeVersion; }
  INT FileVer() const { return FileVersion; }

  // Summary fields.
  DWORD Tag = PACKAGE_FILE_TAG;
  DWORD PackageFlags = 0;
  FGuid Guid{0, 0, 0, 0};
  // Empty: one generation {export count, name count}, as the saver writes.
  std::vector<FPackageGeneration> Generations;

  // The tables, open for direct edits (raw indices, odd references).
  std::vector<FPackageName> Names;
  std::vector<FPackageImport> Imports;
  std::vector<FPackageExport> Exports;

  // The index of Text in the name table, compared ignoring case; added at the end
  // when missing.
  INT Name(const char* Text);
  // Appends a name even if an equal one exists.
  INT AddName(const char* Text, DWORD Flags = PACKAGE_NAME_FLAGS);
  // Index of a name already in the table, or -1.
  INT FindName(const char* Text) const;

  FPackageRef Import(const char* ClassPackage, const char* ClassName, FPackageRef Outer, const char* ObjectName);
  FPackageRef Export(FPackageRef Class, FPackageRef Super, FPackageRef Outer, const char* ObjectName,
                     DWORD ObjectFlags, std::vector<BYTE> Data = {});
  FPackageExport& GetExport(FPackageRef Ref);
  void SetData(FPackageRef Export, const FPackageData& Data) { GetExport(Export).Data = Data.GetBytes(); }
  void SetData(FPackageRef Export, std::vector<BYTE> Data) { GetExport(Export).Data = std::move(Data); }

  // A writer for export data in this package's form.
  FPackageData Data() { return FPackageData(*this); }

  // The file. Layout, when given, receives where everything went.
  std::vector<BYTE> Write(FPackageLayout* Layout = nullptr, const FPackageDamage* Damage = nullptr) const;
  // Writes the file to Path; false when it cannot be written.
  bool Save(const std::string& Path, const FPackageDamage* Damage = nullptr) const;

private:
  INT LicenseeVersion;
  INT FileVersion;
};

// An export whose data depends on where it lands in the file (lazy arrays
// store absolute positions): Write makes the data given that place.
struct FPlacedExport {
  FPackageRef Export;
  std::function<void(FPackageData& D, INT FileOffset)> Write;
};
// Writes P's file after giving each placed export the data its writer makes
// at the place the data lands; every other export's data must be set already.
std::vector<BYTE> WritePackageWithPlacedData(FPackageBuilder& P, const std::vector<FPlacedExport>& Placed);
