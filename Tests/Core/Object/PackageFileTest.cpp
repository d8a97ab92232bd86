// The stored forms of the package summary and of import and export entries,
// read back from bytes the package builder writes.
#include <gtest/gtest.h>

#include <vector>

#include "Tests/Support/MemoryArchive.h"
#include "Core/Object/PackageFile.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tests/Support/TestNativePackageLoad.h"

namespace {

// Reads names as compact indices into a fixed name list, as a loader reads
// them from its name map.
class FNameListReader : public FTestMemoryReader {
public:
  // InNames must be in the order of the file's name table, as a stored index is used directly as a
  // place in it. Licensee must be the version the bytes were written with: it decides whether
  // AR_INDEX reads a packed or a plain index, and a mismatch shifts every field after the first
  // index.
  FNameListReader(const std::vector<BYTE>& Bytes, std::vector<FName> InNames, INT Licensee)
      : FTestMemoryReader(Bytes), Names(std::move(InNames)) {
    ArLicenseeVer = Licensee;
  }
  using FArchive::operator<<;
  FArchive& operator<<(FName& Name) override {
    INT Index = 0;
    *this << AR_INDEX(Index);
    // An index outside the list gives None and leaves the error flag alone, so a misread name
    // shows up in a name comparison, not in GetError.
    Name = Index >= 0 && size_t(Index) < Names.size() ? Names[size_t(Index)] : FName(NAME_None);
    return *this;
  }
  std::vector<FName> Names;
};

// The names in builder order, so that place i here is index i in the file. This is a copy: names
// the builder gains later are not in it, which is why the tests call it after Write.
std::vector<FName> NamesOf(const FPackageBuilder& P) {
  std::vector<FName> Out;
  for (const FPackageName& N : P.Names) Out.push_back(FName(N.Text.c_str()));
  return Out;
}

TEST(PackageFile, TheSummaryIs56BytesAndEightPerGeneration) {
  // Expected sizes: 64 for none (one is written anyway), 64 for one, 56 + 3 * 8 = 80 for three.
  for (size_t Generations : {0u, 1u, 3u}) {
    FPackageBuilder P;
    P.Generations.resize(Generations, {1, 2});
    if (!Generations) P.Generations.clear();
    FPackageLayout Layout;
    const std::vector<BYTE> Bytes = P.Write(&Layout);
    // The builder writes one generation when it is given none.
    const INT Expected = 56 + 8 * INT(Generations ? Generations : 1);
    EXPECT_EQ(Layout.SummarySize, Expected);

    FTestMemoryReader Reader(Bytes);
    FPackageFileSummary S;
    Reader << S;
    EXPECT_FALSE(Reader.GetError());
    // The reader has the whole package before it, so stopping here shows that the summary takes
    // neither too few nor too many bytes.
    EXPECT_EQ(Reader.Tell(), Expected);
    EXPECT_EQ(S.Generations.Num(), INT(Generations ? Generations : 1));
  }
}

TEST(PackageFile, TheSummaryStoresItsPairsAsNamesExportsImports) {
  FPackageBuilder P(33);
  P.PackageFlags = 0xA5;
  P.Guid = FGuid(1, 2, 3, 4);
  P.Name("One");
  P.Export(FPackageRef(), FPackageRef(), FPackageRef(), "Two", 0);
  P.Import("Core", "Package", FPackageRef(), "Core");
  FPackageLayout Layout;
  const std::vector<BYTE> Bytes = P.Write(&Layout);
  FTestMemoryReader Reader(Bytes);
  FPackageFileSummary S;
  Reader << S;
  EXPECT_EQ(S.Tag, 0x9E2A83C1u);
  // Both versions share one DWORD: licensee 33 (0x21) in the high word, file version 127 (0x7F) in
  // the low word.
  EXPECT_EQ(DWORD(S.FileVersion), 0x0021007Fu);
  EXPECT_EQ(S.GetFileVersion(), 127);
  EXPECT_EQ(S.GetFileVersionLicensee(), 33);
  EXPECT_EQ(S.PackageFlags, 0xA5u);
  EXPECT_EQ(S.NameCount, INT(P.Names.size()));
  EXPECT_EQ(S.NameOffset, Layout.NameOffset);
  EXPECT_EQ(S.ExportCount, 1);
  EXPECT_EQ(S.ExportOffset, Layout.ExportOffset);
  EXPECT_EQ(S.ImportCount, 1);
  EXPECT_EQ(S.ImportOffset, Layout.ImportOffset);
  EXPECT_EQ(S.Guid, FGuid(1, 2, 3, 4));
  // The count/offset pairs at bytes 12..35 are names, exports, imports.
  EXPECT_EQ(Bytes[20], BYTE(S.ExportCount));
  // Each pair is two four-byte numbers, so the counts start at 12, 20 and 28. Comparing a single
  // byte is enough because these counts are below 256 and the low byte is stored first.
  EXPECT_EQ(Bytes[28], BYTE(S.ImportCount));

  // Written back, the same bytes.
  std::vector<BYTE> Out;
  FTestMemoryWriter Writer(Out);
  Writer << S;
  EXPECT_EQ(Out, std::vector<BYTE>(Bytes.begin(), Bytes.begin() + Layout.SummarySize));
}

TEST(PackageFile, SetFileVersionsPutsTheLicenseeVersionHigh) {
  FPackageFileSummary S;
  S.SetFileVersions(127, 41);
  EXPECT_EQ(DWORD(S.FileVersion), 0x0029007Fu);
  EXPECT_EQ(S.GetFileVersion(), 127);
  EXPECT_EQ(S.GetFileVersionLicensee(), 41);
}

TEST(PackageFile, AGenerationCountTheBytesCannotHoldReadsNoGeneration) {
  // A negative count, one just beyond the bytes left, and one whose size in bytes (8 * 0x7fffffff)
  // overflows 32 bits.
  for (INT Count : {-1, 2, 0x7fffffff}) {
    FPackageBuilder P;
    FPackageDamage D;
    D.GenerationCount = Count;
    const std::vector<BYTE> Bytes = P.Write(nullptr, &D);
    // Cut after 56 + 8 bytes, room for exactly one generation. With the rest of the package still
    // there, a count of 2 could be filled from the bytes that follow the summary.
    const std::vector<BYTE> Summary(Bytes.begin(), Bytes.begin() + 64);
    FTestMemoryReader Reader(Summary);
    FPackageFileSummary S;
    Reader << S;
    EXPECT_TRUE(Reader.GetError()) << Count;
    // Even for a count of 2, where the first generation is present in full, no partial list may
    // remain.
    EXPECT_EQ(S.Generations.Num(), 0) << Count;
  }
}

// Export entries: the data offset is stored only with a data size; compact
// indices are packed below licensee version 33.
struct FExportCase {
  INT Licensee;
  INT DataSize;
  // Stored size of the first entry, measured as the distance to the start of the second.
  INT EntryBytes;
};

class PackageFileExportTest : public testing::TestWithParam<FExportCase> {};

TEST_P(PackageFileExportTest, ExportEntriesHaveTheirStoredSize) {
  const FExportCase C = GetParam();
  FPackageBuilder P(C.Licensee);
  // References are places, not handles, so Import(0) can be used before the import is added below.
  // In the file import i is stored as -(i + 1), export i as i + 1, and an empty reference as 0.
  P.Export(FPackageRef::Import(0), FPackageRef(), FPackageRef(), "First", 0x00070004, std::vector<BYTE>(C.DataSize, 7));
  P.Export(FPackageRef::Import(0), FPackageRef(), FPackageRef::Export(0), "Second", 0x4, {1, 2});
  P.Import("Core", "Class", FPackageRef(), "Object");
  FPackageLayout Layout;
  const std::vector<BYTE> Bytes = P.Write(&Layout);
  // Packed without data this is 12 bytes. With data it is 14, as the offset lies past the 64-byte
  // summary and so no longer fits the 63 that a one-byte index can hold.
  EXPECT_EQ(Layout.ExportEntryOffsets[1] - Layout.ExportEntryOffsets[0], C.EntryBytes);

  FNameListReader Reader(Bytes, NamesOf(P), C.Licensee);
  Reader.Seek(Layout.ExportOffset);
  FObjectExport First, Second;
  Reader << First << Second;
  EXPECT_FALSE(Reader.GetError());
  // The export table is the last thing in the file, so two entries read correctly end at its last
  // byte.
  EXPECT_EQ(Reader.Tell(), INT(Bytes.size()));
  EXPECT_EQ(First.ClassIndex, -1);
  EXPECT_EQ(First.ObjectName, FName("First"));
  EXPECT_EQ(First.ObjectFlags, 0x00070004u);
  EXPECT_EQ(First.SerialSize, C.DataSize);
  // Without data no offset is stored, and the field must read as 0 instead of keeping an old
  // value.
  EXPECT_EQ(First.SerialOffset, C.DataSize ? Layout.ExportDataOffsets[0] : 0);
  EXPECT_EQ(First.Object, nullptr);
  EXPECT_EQ(First.HashNext, INDEX_NONE);
  EXPECT_EQ(Second.PackageIndex, 1);
  EXPECT_EQ(Second.SerialSize, 2);
  EXPECT_EQ(Second.SerialOffset, Layout.ExportDataOffsets[1]);
}

// Packed: class, parent, name, size and offset one byte each (the offset
// fits below 64 only when small, so it takes two); plain: four bytes each.
INSTANTIATE_TEST_SUITE_P(Versions, PackageFileExportTest,
                         testing::Values(FExportCase{32, 0, 1 + 1 + 4 + 1 + 4 + 1},
                                         FExportCase{32, 5, 1 + 1 + 4 + 1 + 4 + 1 + 2},
                                         FExportCase{33, 0, 4 + 4 + 4 + 4 + 4 + 4},
                                         FExportCase{41, 5, 4 + 4 + 4 + 4 + 4 + 4 + 4}));

TEST(PackageFile, ReadingAnImportResetsItsRunTimeFields) {
  FPackageBuilder P;
  P.Import("Core", "Package", FPackageRef(), "Engine");
  P.Import("Core", "Class", FPackageRef::Import(0), "Actor");
  FPackageLayout Layout;
  const std::vector<BYTE> Bytes = P.Write(&Layout);
  FNameListReader Reader(Bytes, NamesOf(P), 41);
  // The second entry is read because its outer is another import, which gives a PackageIndex other
  // than 0.
  Reader.Seek(Layout.ImportEntryOffsets[1]);
  FObjectImport I;
  // Values that differ from the expected ones, so that the checks below can tell a reset from
  // fields left untouched.
  I.XObject = UObject::GetTransientOuter();
  I.SourceIndex = 5;
  Reader << I;
  EXPECT_EQ(I.ClassPackage, NAME_Core);
  EXPECT_EQ(I.ClassName, NAME_Class);
  EXPECT_EQ(I.PackageIndex, -1);
  EXPECT_EQ(I.ObjectName, FName("Actor"));
  EXPECT_EQ(I.XObject, nullptr);
  EXPECT_EQ(I.SourceLinker, nullptr);
  EXPECT_EQ(I.SourceIndex, INDEX_NONE);
  // The export table follows the import table directly, so the last import ends where the exports
  // begin.
  EXPECT_EQ(Reader.Tell(), Layout.ExportOffset);
}

TEST(PackageFile, EntriesOfLiveObjects) {
  RegisterTestLoadClasses();
  // The flags mix ones that are saved with ones that are not, for the mask check on the export
  // entry below.
  UObject* Object = UObject::StaticConstructObject(UTestLoadRecord::StaticClass(), UObject::GetTransientOuter(), "Live",
                                                   RF_Public | RF_Transient | RF_TagImp | RF_Native | RF_NeedLoad);
  ASSERT_NE(Object, nullptr);
  // The counter is global and may already have been raised, so only its change is checked.
  const INT Imports = GImportCount;
  FObjectImport I(Object);
  EXPECT_EQ(GImportCount, Imports + 1);
  // The package of the object's class, not the transient package that the object itself lies in.
  EXPECT_EQ(I.ClassPackage, FName("TestPkg"));
  EXPECT_EQ(I.ClassName, FName("TestLoadRecord"));
  EXPECT_EQ(I.PackageIndex, 0);
  EXPECT_EQ(I.ObjectName, FName("Live"));
  EXPECT_EQ(I.XObject, Object);
  EXPECT_EQ(I.SourceIndex, INDEX_NONE);

  FObjectExport E(Object);
  EXPECT_EQ(E.ClassIndex, 0);
  EXPECT_EQ(E.ObjectName, FName("Live"));
  // Saved flags only (0x067F01A5).
  EXPECT_EQ(E.ObjectFlags, DWORD(RF_Public | RF_Native));
  // The entry is made from the object alone; nothing has been written for it, so it has no size
  // yet.
  EXPECT_EQ(E.SerialSize, 0);
  EXPECT_EQ(E.Object, Object);
}

}  // namespace
