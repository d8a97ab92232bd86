/*
 * Builds small packages in memory with the package builder and returns their bytes as strings.
 * Imports and exports yield references that later exports take as class, outer or object value, so
 * whatever is referred to has to be added first. The record package is laid out twice because one
 * of its values is a file position.
 */
#include "Fuzz/FuzzPackages.h"

#include <vector>

#include "Core/Object/ObjectFlags.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/PackageData.h"

namespace {
constexpr DWORD LoadEverywhere = RF_Public | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;
std::string AsString(const std::vector<BYTE>& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }
}  // namespace

std::string FuzzRecordPackage(INT Licensee) {
  FPackageBuilder P(Licensee);
  FPackageRef TestPkg = P.Import("Core", "Package", FPackageRef(), "TestPkg");
  FPackageRef Record = P.Import("Core", "Class", TestPkg, "TestLoadRecord");
  FPackageRef Lazy = P.Import("Core", "Class", TestPkg, "TestLoadLazy");
  FPackageRef PackageClass = P.Import("Core", "Class", P.Import("Core", "Package", FPackageRef(), "Core"), "Package");
  // Group comes first as the outer of B, and B comes before A, which stores a reference to it.
  FPackageRef Group = P.Export(PackageClass, FPackageRef(), FPackageRef(), "Group", LoadEverywhere,
                               P.Data().EndProperties().GetBytes());
  FPackageRef B = P.Export(Record, FPackageRef(), Group, "B", LoadEverywhere,
                           P.Data().Int(2).Object(FPackageRef()).Name("Bee").Index(3).Int(7).Int(8).Int(9).GetBytes());
  P.Export(Record, FPackageRef(), FPackageRef(), "A", LoadEverywhere,
           P.Data().Int(1).Object(B).Name("Ay").Index(0).GetBytes());
  // A lazy array: the file position past it, then the array.
  auto Bulk = [&](INT SkipPos) { return P.Data().Int(SkipPos).Index(2).Int(11).Int(12).GetBytes(); };
  // Exported with 0 as a placeholder, since the real position is known only once the package has
  // been laid out.
  FPackageRef BulkExport = P.Export(Lazy, FPackageRef(), FPackageRef(), "Bulk", LoadEverywhere, Bulk(0));
  FPackageLayout Layout;
  P.Write(&Layout);
  // Export references count from 1, so the first export's value 1 selects offset 0 in the list.
  const INT Start = Layout.ExportDataOffsets[size_t(BulkExport.Value - 1)];
  // The position is the start of the data plus its length: data of 13 bytes at 1000 gets 1013. The
  // new bytes must be as long as the placeholder's, or the offsets from the first layout would no
  // longer hold.
  P.SetData(BulkExport, Bulk(Start + INT(Bulk(0).size())));
  return AsString(P.Write());
}


std::string FuzzEmptyPackage() { return AsString(FPackageBuilder().Write()); }

std::string FuzzManyRecordsPackage(INT Count, INT Licensee) {
  FPackageBuilder P(Licensee);
  FPackageRef TestPkg = P.Import("Core", "Package", FPackageRef(), "TestPkg");
  FPackageRef Record = P.Import("Core", "Class", TestPkg, "TestLoadRecord");
  // Starts as the null reference, so R0 refers to nothing, R1 to R0 and so on. A Count of 0 gives
  // a package with no exports.
  FPackageRef Previous;
  for (INT i = 0; i < Count; i++) {
    const std::string Name = "R" + std::to_string(i);
    Previous = P.Export(Record, FPackageRef(), FPackageRef(), Name.c_str(), LoadEverywhere,
                        P.Data().Int(i).Object(Previous).Name("None").Index(0).GetBytes());
  }
  return AsString(P.Write());
}

std::string FuzzNestedGroupsPackage(INT Count) {
  FPackageBuilder P;
  FPackageRef PackageClass = P.Import("Core", "Class", P.Import("Core", "Package", FPackageRef(), "Core"), "Package");
  // Null at first, so the first group is at the top. A Count of 3 gives G, G.G and G.G.G: the
  // names can repeat because each has a different outer.
  FPackageRef Outer;
  for (INT i = 0; i < Count; i++)
    Outer = P.Export(PackageClass, FPackageRef(), Outer, "G", LoadEverywhere, P.Data().EndProperties().GetBytes());
  return AsString(P.Write());
}
