/*
 * Tests of package and script writers, in which the output is compared byte for byte with
 * expectations computed by hand. Package tests build a small table set, write it, and check both
 * the bytes and the reported layout; damage tests write the same builder twice, once with a damage
 * record, and compare the two files. Script tests assemble one fixture into its in-memory and
 * package forms, then walk the package form with an independent loader that has to reproduce the
 * in-memory bytes. Name indices follow the order in which names are first added to a builder, so
 * the setup order in a test determines its expected numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Core/Foundation/CompactIndex.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tools/ScriptKit/PackageBuilder.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Core/Script/ScriptTokens.h"

namespace {

// Hand-built expected bytes.
struct FExpect {
  // Bytes collected so far. The append helpers return the object itself, so an expectation can be
  // chained in file order and compared through B at the end.
  std::vector<BYTE> B;
  FExpect& U8(BYTE V) {
    B.push_back(V);
    return *this;
  }
  // Splitting by shifts puts the low byte first whatever the host's byte order: 0x1234 becomes 34
  // 12. The wider helpers build on this one and keep the same order.
  FExpect& U16(_WORD V) { return U8(BYTE(V)).U8(BYTE(V >> 8)); }
  FExpect& U32(DWORD V) { return U16(_WORD(V)).U16(_WORD(V >> 16)); }
  FExpect& U64(QWORD V) { return U32(DWORD(V)).U32(DWORD(V >> 32)); }
  FExpect& Raw(std::initializer_list<BYTE> V) {
    B.insert(B.end(), V);
    return *this;
  }
  // A compact index: plain at licensee 33 and later, else the packed form of a
  // magnitude below 64.
  FExpect& Idx(INT Licensee, INT V) {
    // A plain index is a full 32-bit word, with negative references in two's complement, so -2 is
    // stored as FE FF FF FF.
    if (Licensee >= 33) return U32(DWORD(V));
    EXPECT_LT(V < 0 ? -V : V, 64) << "hand-packed only below 64";
    // Bit 0x80 holds the sign and the low six bits the magnitude, so -2 becomes 0x82. Bit 0x40
    // would announce a further byte, which is why this helper stops at 63.
    return U8(BYTE((V < 0 ? 0x80 : 0) | (V < 0 ? -V : V)));
  }
  // A stored name: count with terminator, characters, zero, flags.
  FExpect& NameEntry(INT Licensee, const char* Text, DWORD Flags) {
    // The count includes the terminator: "Core" is stored with count 5, which takes four bytes at
    // licensee 41 and one at 32.
    Idx(Licensee, INT(strlen(Text)) + 1);
    for (const char* C = Text; *C; ++C) U8(BYTE(*C));
    return U8(0).U32(Flags);
  }
};

// Reads a little-endian word without regard to alignment. There is no range check, so Off + 3 has
// to lie inside B.
DWORD U32At(const std::vector<BYTE>& B, size_t Off) {
  return DWORD(B[Off]) | DWORD(B[Off + 1]) << 8 | DWORD(B[Off + 2]) << 16 | DWORD(B[Off + 3]) << 24;
}

// A small package: two imports (a package and a class in it) and two exports,
// one with three bytes of data, one without data.
FPackageBuilder SmallPackage(INT Licensee) {
  // The calls below also fix the name table: Core, Package, Engine, Class, Texture, Tex and Empty
  // get indices 0 to 6, with the second "Core" reusing index 0. Reordering them changes the
  // expected bytes of both layout tests and the offsets in the damage cases.
  FPackageBuilder P(Licensee);
  P.PackageFlags = 0x11;
  P.Guid = FGuid(0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10);
  const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
  // Engine is passed as the outer object, which makes this entry refer back to the first import as
  // -1.
  const FPackageRef Texture = P.Import("Core", "Class", Engine, "Texture");
  P.Export(Texture, FPackageRef(), FPackageRef(), "Tex", 0x00070004, {0xAA, 0xBB, 0xCC});
  // With no data, this export exercises the shorter entry form that has no offset field.
  P.Export(FPackageRef(), FPackageRef(), FPackageRef(), "Empty", 0);
  return P;
}

TEST(PackageBuilderTest, WritesTheHandComputedLayoutAtLicensee41) {
  const INT L = 41;
  FPackageLayout Layout;
  const std::vector<BYTE> File = SmallPackage(L).Write(&Layout);

  // Summary 56 + one generation; seven names of 4 + (length + 1) + 4 bytes;
  // 3 bytes of data; imports of 16 bytes; exports of 28 and 24 bytes.
  FExpect E;
  // The version word holds the licensee version in its upper half and the file version in its
  // lower half: 41 is 0x29 and 127 is 0x7F.
  E.U32(0x9E2A83C1).U32(0x0029007F).U32(0x11);
  // Three pairs of count and offset, in the order names, exports, imports. The tables lie in a
  // different order in the file: names at 64, export data at 164, imports at 167 and exports at
  // 199.
  E.U32(7).U32(64).U32(2).U32(199).U32(2).U32(167);
  E.U32(0x01020304).U32(0x05060708).U32(0x090A0B0C).U32(0x0D0E0F10);
  // The fixture sets no generations, yet one is expected, holding 2 and 7.
  E.U32(1).U32(2).U32(7);
  const DWORD F = PACKAGE_NAME_FLAGS;
  E.NameEntry(L, "Core", F).NameEntry(L, "Package", F).NameEntry(L, "Engine", F).NameEntry(L, "Class", F);
  E.NameEntry(L, "Texture", F).NameEntry(L, "Tex", F).NameEntry(L, "Empty", F);
  // Stops here if the summary or names were added up wrongly, since the offsets 164, 167 and 199
  // all rest on this sum: 64 + 37 characters + 7 * 9 bytes.
  ASSERT_EQ(E.B.size(), 164u);
  E.Raw({0xAA, 0xBB, 0xCC});
  E.U32(0).U32(1).U32(0).U32(2);                   // Core.Package Engine
  E.U32(0).U32(3).U32(DWORD(-1)).U32(4);           // Core.Class Texture in Engine
  // References are 0 for none, index + 1 for an export and -index - 1 for an import, so class -2
  // is the second import, Texture. Name 5 is Tex, and the three data bytes start at 164.
  E.U32(DWORD(-2)).U32(0).U32(0).U32(5).U32(0x00070004).U32(3).U32(164);
  E.U32(0).U32(0).U32(0).U32(6).U32(0).U32(0);     // no data: no offset field
  EXPECT_EQ(File, E.B);

  EXPECT_EQ(Layout.SummarySize, 64);
  EXPECT_EQ(Layout.NameOffset, 64);
  EXPECT_EQ(Layout.ImportOffset, 167);
  EXPECT_EQ(Layout.ExportOffset, 199);
  EXPECT_EQ(Layout.TotalSize, 251);
  // The empty export still gets a data position in the layout, 167, the end of the data before it,
  // although its entry in the file stores no offset.
  EXPECT_EQ(Layout.ExportDataOffsets, (std::vector<INT>{164, 167}));
  // The first entry has seven words, so the second starts at 199 + 28 = 227.
  EXPECT_EQ(Layout.ExportEntryOffsets, (std::vector<INT>{199, 227}));
}

TEST(PackageBuilderTest, WritesPackedCompactIndicesBelowLicensee33) {
  const INT L = 32;
  FPackageLayout Layout;
  const std::vector<BYTE> File = SmallPackage(L).Write(&Layout);

  // Names take 1 + (length + 1) + 4 bytes; imports 7; the data offset 143 packs
  // into two bytes (0x40 | 143 & 63, 143 >> 6).
  FExpect E;
  E.U32(0x9E2A83C1).U32(0x0020007F).U32(0x11);
  // The summary keeps full words for counts and offsets even at licensee 32. The names end at 64 +
  // 37 + 7 * 6 = 143, the data at 146 and the two 7-byte imports at 160.
  E.U32(7).U32(64).U32(2).U32(160).U32(2).U32(146);
  E.U32(0x01020304).U32(0x05060708).U32(0x090A0B0C).U32(0x0D0E0F10);
  E.U32(1).U32(2).U32(7);
  const DWORD F = PACKAGE_NAME_FLAGS;
  E.NameEntry(L, "Core", F).NameEntry(L, "Package", F).NameEntry(L, "Engine", F).NameEntry(L, "Class", F);
  E.NameEntry(L, "Texture", F).NameEntry(L, "Tex", F).NameEntry(L, "Empty", F);
  ASSERT_EQ(E.B.size(), 143u);
  E.Raw({0xAA, 0xBB, 0xCC});
  // The outer reference remains a full word here, while the names on both sides of it are packed
  // to one byte.
  E.Raw({0x00, 0x01}).U32(0).Raw({0x02});
  E.Raw({0x00, 0x03}).U32(DWORD(-1)).Raw({0x04});
  // Class -2 packs to 0x82. Super, name, size and data offset are packed too, but outer and object
  // flags keep four bytes each, which gives 14 bytes in all.
  E.Raw({0x82, 0x00}).U32(0).Raw({0x05}).U32(0x00070004).Raw({0x03, 0x4F, 0x02});
  E.Raw({0x00, 0x00}).U32(0).Raw({0x06}).U32(0).Raw({0x00});
  EXPECT_EQ(File, E.B);
  EXPECT_EQ(Layout.TotalSize, 186);  // exports of 14 and 12 bytes after 160
}

TEST(PackageBuilderTest, GenerationsGuidAndFileVersionAreWrittenAsSet) {
  // The second argument is the file version, which ends up as 0x7F in the low half of the version
  // word at offset 4.
  FPackageBuilder P(33, 127);
  P.Generations = {{5, 9}, {6, 11}};
  P.AddName("None");
  const std::vector<BYTE> File = P.Write();
  EXPECT_EQ(U32At(File, 4), 0x0021007Fu);
  // The generation count sits at 52, after 12 bytes of tag, version and flags, 24 of counts and
  // offsets, and the 16-byte identifier. The pairs follow from 56, eight bytes each.
  EXPECT_EQ(U32At(File, 52), 2u);
  EXPECT_EQ(U32At(File, 56), 5u);
  EXPECT_EQ(U32At(File, 60), 9u);
  EXPECT_EQ(U32At(File, 64), 6u);
  EXPECT_EQ(U32At(File, 68), 11u);
  EXPECT_EQ(U32At(File, 16), 72u);  // names after a 56 + 16 byte summary
}

TEST(PackageBuilderTest, NamesAreFoundIgnoringCaseAndCanBeDuplicatedOnPurpose) {
  FPackageBuilder P;
  EXPECT_EQ(P.Name("Actor"), 0);
  // A lookup that differs just in case returns the existing entry, and the spelling added first is
  // kept.
  EXPECT_EQ(P.Name("ACTOR"), 0);
  EXPECT_EQ(P.Names[0].Text, "Actor");
  EXPECT_EQ(P.FindName("pawn"), -1);
  // AddName appends without looking for an existing entry, so index 1 repeats the text of index 0.
  // Later lookups by Name still find the first of the two.
  EXPECT_EQ(P.AddName("actor", 0x400), 1);
  EXPECT_EQ(P.Names[1].Flags, 0x400u);
  EXPECT_EQ(P.Name("Actor"), 0);
}

TEST(PackageBuilderTest, ExportDataAndRefsRoundTheTable) {
  FPackageBuilder P;
  const FPackageRef A = P.Export(FPackageRef(), FPackageRef(), FPackageRef(), "A", 0);
  // The first three arguments are class, super and outer. Export 0 is stored as 1 and import 3 as
  // -4, as the fields below confirm.
  const FPackageRef B = P.Export(A, FPackageRef::Import(3), A, "B", 0);
  EXPECT_EQ(A, FPackageRef::Export(0));
  EXPECT_EQ(B.Value, 2);
  EXPECT_EQ(P.Exports[1].Class, 1);
  EXPECT_EQ(P.Exports[1].Super, -4);
  EXPECT_EQ(P.Exports[1].Outer, 1);
  // Data is set after the export exists, which lets a body mention references to entries that were
  // created earlier or to the export itself.
  P.SetData(B, P.Data().Int(7));
  EXPECT_EQ(P.Exports[1].Data, (std::vector<BYTE>{7, 0, 0, 0}));
}

// Each damage option changes exactly what it names.
struct FDamageCase {
  // Becomes the last part of the generated test name, so it has to be unique in the list and made
  // of characters that are valid in an identifier.
  const char* Name;
  // Edits an otherwise default damage record; fields left alone must leave the file as it is.
  std::function<void(FPackageDamage&)> Apply;
  // Receives the undamaged bytes, the damaged bytes and the layout of the undamaged file.
  std::function<void(const std::vector<BYTE>& Good, const std::vector<BYTE>& Bad, const FPackageLayout&)> Check;
};

class PackageDamageTest : public testing::TestWithParam<FDamageCase> {};

TEST_P(PackageDamageTest, ProducesTheDamageAskedFor) {
  const FPackageBuilder P = SmallPackage(41);
  FPackageLayout Layout;
  // The layout is taken from this write alone. The damaged write below passes null, so offsets
  // used by the checks describe the good file.
  const std::vector<BYTE> Good = P.Write(&Layout);
  FPackageDamage D;
  GetParam().Apply(D);
  const std::vector<BYTE> Bad = P.Write(nullptr, &D);
  GetParam().Check(Good, Bad, Layout);
}

// The bytes equal the good file's except the 4 at Offset, which hold Value.
auto WordChanged(size_t Offset, DWORD Value) {
  // Captures by value, because the returned function runs long after the parameters of WordChanged
  // are gone.
  return [=](const std::vector<BYTE>& Good, const std::vector<BYTE>& Bad, const FPackageLayout&) {
    // The sizes have to match before the loop indexes both vectors with the same i.
    ASSERT_EQ(Bad.size(), Good.size());
    EXPECT_EQ(U32At(Bad, Offset), Value);
    for (size_t i = 0; i < Good.size(); ++i) {
      // The word itself is left out of the comparison, since one of its bytes may well be equal in
      // both files.
      if (i < Offset || i >= Offset + 4) {
        EXPECT_EQ(Bad[i], Good[i]) << "byte " << i;
      }
    }
  };
}

// The fixed offsets are those of the licensee 41 layout. Summary fields are counted from 0, and
// the first export entry starts at 199 with its data size at +20 and its data offset at +24. A
// change to SmallPackage or to the entry form means working these numbers out again.
INSTANTIATE_TEST_SUITE_P(
    Damage, PackageDamageTest,
    testing::Values(
        FDamageCase{"Tag", [](FPackageDamage& D) { D.Tag = 0x12345678; }, WordChanged(0, 0x12345678)},
        FDamageCase{"FileVersion", [](FPackageDamage& D) { D.FileVersion = 0x7F; }, WordChanged(4, 0x7F)},
        FDamageCase{"PackageFlags", [](FPackageDamage& D) { D.PackageFlags = 0; }, WordChanged(8, 0)},
        FDamageCase{"NameCount", [](FPackageDamage& D) { D.NameCount = 70000; }, WordChanged(12, 70000)},
        FDamageCase{"NameOffset", [](FPackageDamage& D) { D.NameOffset = 9999; }, WordChanged(16, 9999)},
        FDamageCase{"ExportCount", [](FPackageDamage& D) { D.ExportCount = -1; }, WordChanged(20, DWORD(-1))},
        FDamageCase{"ExportOffset", [](FPackageDamage& D) { D.ExportOffset = 251; }, WordChanged(24, 251)},
        FDamageCase{"ImportCount", [](FPackageDamage& D) { D.ImportCount = 3; }, WordChanged(28, 3)},
        FDamageCase{"ImportOffset", [](FPackageDamage& D) { D.ImportOffset = 1; }, WordChanged(32, 1)},
        FDamageCase{"GenerationCount", [](FPackageDamage& D) { D.GenerationCount = 100000; },
                    WordChanged(52, 100000)},
        FDamageCase{"ExportDataOffset", [](FPackageDamage& D) { D.ExportDataOffset[0] = 5000; },
                    WordChanged(199 + 24, 5000)},
        FDamageCase{"ExportDataSizeBeyondFile", [](FPackageDamage& D) { D.ExportDataSize[0] = 1000; },
                    WordChanged(199 + 20, 1000)},
        FDamageCase{"ExportDataSizeZeroDropsOffset", [](FPackageDamage& D) { D.ExportDataSize[0] = 0; },
                    [](const std::vector<BYTE>& Good, const std::vector<BYTE>& Bad, const FPackageLayout&) {
                      // An entry of size 0 has no offset field, so the file loses exactly those
                      // four bytes.
                      ASSERT_EQ(Bad.size(), Good.size() - 4);
                      EXPECT_EQ(U32At(Bad, 199 + 20), 0u);
                      // The second entry follows at once.
                      EXPECT_TRUE(std::equal(Bad.begin() + 199 + 24, Bad.end(), Good.begin() + 199 + 28));
                    }},
        FDamageCase{"Truncate", [](FPackageDamage& D) { D.TruncateTo = 100; },
                    [](const std::vector<BYTE>& Good, const std::vector<BYTE>& Bad, const FPackageLayout&) {
                      ASSERT_EQ(Bad.size(), 100u);
                      // Truncation keeps the leading 100 bytes as they were, including summary
                      // offsets that now point past the end.
                      EXPECT_TRUE(std::equal(Bad.begin(), Bad.end(), Good.begin()));
                    }},
        FDamageCase{"TruncateBeyondEndKeepsFile", [](FPackageDamage& D) { D.TruncateTo = 100000; },
                    [](const std::vector<BYTE>& Good, const std::vector<BYTE>& Bad, const FPackageLayout&) {
                      EXPECT_EQ(Bad, Good);
                    }},
        FDamageCase{"PatchAndGrow",
                    [](FPackageDamage& D) {
                      // A patch is a file offset and the bytes to put there. Offset 164 is the
                      // first byte of Tex's data, so 0xAA becomes 0x11.
                      D.Patches.push_back({164, {0x11}});
                      // 251 is the size of the good file, so this patch starts right at its end
                      // and makes the file two bytes longer.
                      D.Patches.push_back({251, {0x01, 0x02}});
                    },
                    [](const std::vector<BYTE>& Good, const std::vector<BYTE>& Bad, const FPackageLayout& L) {
                      ASSERT_EQ(Bad.size(), Good.size() + 2);
                      EXPECT_EQ(Bad[size_t(L.ExportDataOffsets[0])], 0x11);
                      EXPECT_EQ(Bad[251], 0x01);
                      EXPECT_EQ(Bad[252], 0x02);
                    }}),
    [](const testing::TestParamInfo<FDamageCase>& Info) { return std::string(Info.param.Name); });

// Stored strings and the tagged property forms.
TEST(PackageDataTest, StringsInTheirStoredForms) {
  FPackageData D(41);
  D.String("").String("ab").UnicodeString(u"hi");
  FExpect E;
  // An empty string is a count of 0 with no terminator, whereas "ab" counts its terminator and
  // gives 3. A negative count marks 16-bit characters: -3 stands for h, i and the zero word.
  E.U32(0).U32(3).Raw({'a', 'b', 0}).U32(DWORD(-3)).U16('h').U16('i').U16(0);
  EXPECT_EQ(D.GetBytes(), E.B);

  FPackageData P(32);
  P.String("ab").UnicodeString(u"h");
  // At licensee 32 the counts are packed, so -2 is the single byte 0x82; the characters keep their
  // width.
  EXPECT_EQ(P.GetBytes(), (std::vector<BYTE>{0x03, 'a', 'b', 0, 0x82, 'h', 0, 0, 0}));
}

TEST(PackageDataTest, PropertyTagsFollowTheStoredForm) {
  FPackageBuilder P(41);
  // The indices noted here appear as literal numbers in the expected bytes, so a new name belongs
  // at the end.
  P.Name("None");          // 0
  P.Name("bFlag");         // 1
  P.Name("Count");         // 2
  P.Name("Small");         // 3
  P.Name("Where");         // 4
  P.Name("Vector");        // 5

  struct FCase {
    const char* What;
    std::function<void(FPackageData&)> Write;
    std::vector<BYTE> Expected;
  };
  // After the name index comes an info byte: type in the low four bits, size code in the next
  // three, and a top bit for a nonzero array index or a true bool. Codes 0 to 4 mean 1, 2, 4, 12
  // and 16 bytes; 5, 6 and 7 say that the size follows in a byte, word or double word. For
  // example, 0x22 is type 2 with size code 2. Array indices grow from one byte to two at 128 and
  // to four at 16384, high byte first.
  const FCase Cases[] = {
      {"bool true", [](FPackageData& D) { D.BoolProperty("bFlag", true); }, FExpect().U32(1).Raw({0xD3, 0x00}).B},
      {"bool false", [](FPackageData& D) { D.BoolProperty("bFlag", false); }, FExpect().U32(1).Raw({0x53, 0x00}).B},
      {"int", [](FPackageData& D) { D.IntProperty("Count", 7); }, FExpect().U32(2).U8(0x22).U32(7).B},
      {"short", [](FPackageData& D) { D.ShortProperty("Small", 0x1234); }, FExpect().U32(3).U8(0x10).U16(0x1234).B},
      {"index 127", [](FPackageData& D) { D.ByteProperty("Count", 9, 127); },
       FExpect().U32(2).U8(0x81).U8(127).U8(9).B},
      {"index 128", [](FPackageData& D) { D.ByteProperty("Count", 9, 128); },
       FExpect().U32(2).U8(0x81).Raw({0x80, 0x80}).U8(9).B},
      {"index 16383", [](FPackageData& D) { D.ByteProperty("Count", 9, 16383); },
       FExpect().U32(2).U8(0x81).Raw({0xBF, 0xFF}).U8(9).B},
      {"index 16384", [](FPackageData& D) { D.ByteProperty("Count", 9, 16384); },
       FExpect().U32(2).U8(0x81).Raw({0xC0, 0x00, 0x40, 0x00}).U8(9).B},
      {"size 300", [](FPackageData& D) { D.PropertyTag("Count", PTT_Array, 300); },
       FExpect().U32(2).U8(0x69).U16(300).B},
      {"size 255", [](FPackageData& D) { D.PropertyTag("Count", PTT_Array, 255); },
       FExpect().U32(2).U8(0x59).U8(255).B},
      {"size 70000", [](FPackageData& D) { D.PropertyTag("Count", PTT_Str, 70000); },
       FExpect().U32(2).U8(0x7D).U32(70000).B},
      {"size 16", [](FPackageData& D) { D.PropertyTag("Count", PTT_Struct, 16, 0, "Vector"); },
       FExpect().U32(2).U8(0x4A).U32(5).B},
      {"struct", [](FPackageData& D) { D.StructProperty("Where", "Vector", D.Sub().Float(0).Float(0).Float(1)); },
       FExpect().U32(4).U8(0x3A).U32(5).U32(0).U32(0).U32(0x3F800000).B},
      {"name", [](FPackageData& D) { D.NameProperty("Count", "Where"); }, FExpect().U32(2).U8(0x26).U32(4).B},
      {"object", [](FPackageData& D) { D.ObjectProperty("Count", FPackageRef::Import(0), 2); },
       FExpect().U32(2).U8(0xA5).U8(2).U32(DWORD(-1)).B},
      {"string", [](FPackageData& D) { D.StrProperty("Count", "x"); },
       FExpect().U32(2).U8(0x5D).U8(6).U32(2).Raw({'x', 0}).B},
      {"size override", [](FPackageData& D) { D.Property("Count", PTT_Int, D.Sub().Int(1), 0, nullptr, 8); },
       FExpect().U32(2).U8(0x52).U8(8).U32(1).B},
      {"end", [](FPackageData& D) { D.EndProperties(); }, FExpect().U32(0).B},
  };
  for (const FCase& C : Cases) {
    // A fresh buffer for each case keeps its bytes apart from the previous ones, while the name
    // table in P stays shared.
    FPackageData D = P.Data();
    C.Write(D);
    EXPECT_EQ(D.GetBytes(), C.Expected) << C.What;
  }
}

TEST(PackageDataTest, PackedObjectValueSizesItsTag) {
  // At licensee 32 an object reference of -100 packs into two bytes, so its tag
  // says size 2 (code 1).
  FPackageBuilder P(32);
  P.Name("Owner");
  FPackageData D = P.Data();
  D.ObjectProperty("Owner", FPackageRef::Import(99));
  // 100 is split into 100 & 63 = 36 and 100 >> 6 = 1. The first byte combines sign 0x80,
  // continuation 0x40 and 36 to give 0xE4. In 0x15, the 1 is the size code and the 5 the object
  // type.
  EXPECT_EQ(D.GetBytes(), (std::vector<BYTE>{0x00, 0x15, 0xE4, 0x01}));
}

TEST(PackageDataTest, StateFrameStoresTheCodeOffsetOnlyWithANode) {
  FPackageData D(41);
  // The node is null, so the code offset 12 is dropped and the frame ends after the fourth field.
  D.StateFrame(FPackageRef(), FPackageRef(), ~0ull, 0, 12);
  EXPECT_EQ(D.GetBytes(), FExpect().U32(0).U32(0).U64(~0ull).U32(0).B);
  FPackageData E(41);
  E.StateFrame(FPackageRef::Export(1), FPackageRef::Export(0), 5, 384, -1);
  // With a node present the offset is written even when it is -1.
  EXPECT_EQ(E.GetBytes(), FExpect().U32(2).U32(1).U64(5).U32(384).U32(DWORD(-1)).B);
}

// A class body without script, by licensee version: the spelling text from 14,
// the four dropped words below 24, the pool limits from 25, packed indices
// below 33.
TEST(PackageDataTest, ClassBodyFieldsFollowTheLicenseeVersion) {
  // The sizes step with the format: one byte more at 14 for an empty text, 16 fewer at 24, and
  // four more at 25 for two 16-bit pool values. At 33, thirteen index fields grow from one byte to
  // four, so 55 + 39 = 94.
  const std::pair<INT, size_t> Cases[] = {{13, 66}, {14, 67}, {23, 67}, {24, 51}, {25, 55}, {32, 55}, {33, 94}, {41, 94}};
  for (const auto& C : Cases) {
    FPackageBuilder P(C.first);
    FPackageData D = P.Data();
    FClassData Class;
    Class.ClassFlags = 0x12;
    Class.PoolKeep = 3;
    Class.PoolLimit = 4;
    D.ClassBody(Class);
    EXPECT_EQ(D.GetBytes().size(), C.second) << "licensee " << C.first;
  }
}

TEST(PackageDataTest, ClassBodyBytesAtLicensee41) {
  FPackageBuilder P(41);
  // Both names are added up front so that None is index 0 and System index 1 in the expected
  // bytes.
  P.Name("None");    // 0
  P.Name("System");  // 1
  FClassData C;
  C.Super = FPackageRef::Import(2);
  C.Next = FPackageRef();
  C.FirstChild = FPackageRef::Export(4);
  C.ProbeMask = 0x0102030405060708ull;
  C.IgnoreMask = ~0ull;
  C.LabelTableOffset = 0x20;
  C.StateFlags = 0x6;
  C.ClassFlags = 0x4;
  C.Within = FPackageRef::Import(0);
  C.PoolKeep = 2;
  C.PoolLimit = 9;
  FPackageData D = P.Data();
  D.ClassBody(C);
  FExpect E;
  E.U32(DWORD(-3)).U32(0).U32(0).U32(5);   // super, next, dropped, first child
  E.U32(0).U32(0).U32(0).U32(0);           // None, null, two zeros
  E.U32(0).U32(0);                         // script size, spelling text
  // The two masks take eight bytes each, but the label table offset is a 16-bit word, which puts
  // the state flags directly after it without padding.
  E.U64(0x0102030405060708ull).U64(~0ull).U16(0x20).U32(0x6);
  E.U32(0x4).U32(0).U32(0).U32(DWORD(-1)).U32(1).U32(0);
  E.U32(0);                                // defaults: None
  E.U16(2).U16(9);
  EXPECT_EQ(D.GetBytes(), E.B);
}

TEST(PackageDataTest, FunctionBodyAndDroppedWord) {
  FPackageBuilder P(41);
  FFunctionData F;
  F.NativeIndex = 261;
  F.SpareByte = 7;
  F.FunctionFlags = 0x400;
  FPackageData D = P.Data();
  D.FunctionBody(F);
  // The common part takes 40 bytes at this licensee version, followed by two for the native index,
  // one spare byte and four of flags.
  ASSERT_EQ(D.GetBytes().size(), 47u);
  EXPECT_EQ(std::vector<BYTE>(D.GetBytes().end() - 7, D.GetBytes().end()),
            FExpect().U16(261).U8(7).U32(0x400).B);

  // Adding bit 0x40 to the flags is what brings in the extra word; with 0x400 alone the body ended
  // after the flags.
  F.FunctionFlags = 0x440;
  F.DroppedWord = 0xBEEF;
  FPackageData G = P.Data();
  G.FunctionBody(F);
  ASSERT_EQ(G.GetBytes().size(), 49u);
  EXPECT_EQ(G.GetBytes()[47], 0xEF);
  EXPECT_EQ(G.GetBytes()[48], 0xBE);
}

TEST(PackageDataTest, ConstAndEnumBodies) {
  FPackageBuilder P(41);
  FPackageData D = P.Data();
  D.ConstBody(FPackageRef(), FPackageRef::Export(1), "42");
  EXPECT_EQ(D.GetBytes(), FExpect().U32(0).U32(2).U32(3).Raw({'4', '2', 0}).B);
  FPackageData E = P.Data();
  E.EnumBody(FPackageRef(), FPackageRef(), {"A", "B"});
  // The count 2 is followed by name indices. Writing the body added A and B to P's table, which is
  // why they are 0 and 1 here.
  EXPECT_EQ(E.GetBytes(), FExpect().U32(0).U32(0).U32(2).U32(0).U32(1).B);
  EXPECT_EQ(P.Names[1].Text, "B");
}

// Converts package-form code into the in-memory form by walking the token
// table, as a loader does: every operand advances the code position by its
// in-memory size whatever its size in the package.
class FCodeLoader {
public:
  // MemorySize has to be the size of the in-memory form, because it tells the loader when to stop.
  // The callbacks turn package references and name indices into in-memory values.
  FCodeLoader(const std::vector<BYTE>& Package, INT MemorySize, INT Licensee, std::function<DWORD(INT)> Handle,
              std::function<INT(INT)> NameIndex, std::function<bool(INT)> IsNone)
      : Reader(Package), Mem(size_t(MemorySize)), HandleOf(std::move(Handle)), NameOf(std::move(NameIndex)),
        IsNoneName(std::move(IsNone)) {
    // Index reads depend on the licensee version, packed below 33 and plain from there on, so it
    // has to be set before the first read.
    Reader.ArLicenseeVer = Licensee;
  }

  std::vector<BYTE> Load() {
    while (Pos < INT(Mem.size())) Expr();
    // Filling the memory is not enough: bytes left over in the package would mean the two forms
    // disagree about some operand.
    EXPECT_EQ(Reader.Tell(), Reader.TotalSize()) << "package form not consumed exactly";
    EXPECT_FALSE(Reader.GetError());
    return Mem;
  }

private:
  void Put(const void* V, INT N) {
    // A write past the declared size fails the test before anything is copied outside Mem.
    ASSERT_LE(size_t(Pos + N), Mem.size());
    memcpy(&Mem[size_t(Pos)], V, size_t(N));
    Pos += N;
  }
  BYTE Byte() {
    BYTE B = 0;
    Reader << B;
    Put(&B, 1);
    return B;
  }
  void Word() {
    _WORD W = 0;
    Reader << W;
    Put(&W, 2);
  }
  void Int() {
    DWORD D = 0;
    Reader << D;
    Put(&D, 4);
  }
  void Object() {
    INT Ref = 0;
    Reader << AR_INDEX(Ref);
    // A zero reference becomes handle 0 without a lookup, since the callback has no entry for it.
    DWORD H = Ref ? HandleOf(Ref) : 0;
    Put(&H, 4);
  }
  INT Name() {
    INT Index = 0;
    Reader << AR_INDEX(Index);
    INT Mapped = NameOf(Index);
    Put(&Mapped, 4);
    // Returns the package index and not the mapped one, because the label table tests for None by
    // its package index.
    return Index;
  }
  void Text() {
    // The terminator is copied as well, before the loop sees it and stops.
    while (Byte() != 0) {
    }
  }
  void WideText() {
    for (;;) {
      _WORD W = 0;
      Reader << W;
      Put(&W, 2);
      if (!W) break;
    }
  }
  void Params() {
    while (Expr() != EX_EndFunctionParms) {
    }
    // A debug-information record of version 100 belongs to the call.
    if (Pos >= INT(Mem.size())) return;
    // Looks ahead by reading the token and its version, then goes back to the saved position. Only
    // the package cursor moves, so Mem and Pos are untouched if the record turns out not to belong
    // to the call.
    const INT Saved = Reader.Tell();
    BYTE Token = 0;
    // Starts at -1 so that a token other than debug information does not match the version
    // compared below.
    INT Version = -1;
    Reader << Token;
    if (Token == EX_DebugInfo) Reader << Version;
    Reader.Seek(Saved);
    // Reading the record here keeps an enclosing expression from taking it for its own next
    // operand.
    if (Version == SCRIPT_DEBUG_INFO_VERSION) Expr();
  }
  // Reads one token with all its operands, calling itself for nested expressions, and returns the
  // token so that Params can spot the end marker. The ranges are tested from the top down:
  // one-byte native calls, then two-byte ones, then the table.
  BYTE Expr() {
    const BYTE T = Byte();
    if (T >= EX_FirstNative) {
      Params();
      return T;
    }
    if (T >= EX_ExtendedNative) {
      // The second byte completes the native number and is copied unchanged; parameters follow as
      // in the short form.
      Byte();
      Params();
      return T;
    }
    // Indexed by token, each string lists the operands in stored order, with e for a nested
    // expression and an empty string for none. Context, for instance, is "ewbe": the object
    // expression, a skip word, a size byte and the member expression.
    static const char* const Table[0x49] = {
        "o",  "o",   "o",   "",    "e",  "be", "w",    "we",   "",   "we",  "C",  "",    "L",   "e",  "e",   "ee",
        "ee", "eeee", "ewbe", "oe", "ee", "",   "",     "",     "we", "ewbe", "ee", "nP",  "oP",  "i",  "i",   "t",
        "o",  "n",   "iii", "iii", "b",  "",   "",     "",     "",   "o",   "",   "",    "b",   "",   "oe",  "ew",
        "",   "",    "oee", "oee", "u",  "",   "oe",   "e",    "nP", "be",  "",   "",    "",    "",   "",    "",
        "eee", "eee", "iiit", "on", "n", "ee", "eee",  "o",    "o"};
    // Tokens past the table and below the native range are copied as a single byte.
    if (T >= 0x49) return T;
    for (const char* K = Table[T]; *K; ++K) {
      switch (*K) {
        case 'o': Object(); break;
        case 'n': Name(); break;
        case 'b': Byte(); break;
        case 'w': Word(); break;
        case 'i': Int(); break;
        case 't': Text(); break;
        case 'u': WideText(); break;
        case 'e': Expr(); break;
        case 'P': Params(); break;
        case 'C': {
          _WORD W = 0;
          Reader << W;
          Put(&W, 2);
          // The default case has no value to compare with, so reading an expression here would
          // swallow the first statement of its body.
          if (W != SCRIPT_DEFAULT_CASE) Expr();
          break;
        }
        case 'L':
          for (;;) {
            // Each entry is a name and an offset. The None entry carries an offset too, so the
            // integer is read before the loop may end.
            const INT N = Name();
            Int();
            if (IsNoneName(N)) break;
          }
          break;
      }
    }
    return T;
  }

  FTestMemoryReader Reader;
  std::vector<BYTE> Mem;
  // Position in the in-memory form. It moves separately from the reader, since a two-byte packed
  // reference still takes four bytes here.
  INT Pos = 0;
  std::function<DWORD(INT)> HandleOf;
  std::function<INT(INT)> NameOf;
  std::function<bool(INT)> IsNoneName;
};

// Names of the fixture and their global name indices (the in-memory form).
const std::map<std::string, INT> GlobalNames = {{"None", 0},     {"Begin", 100}, {"Loop", 1200},    {"GetCount", 1300},
                                                {"Reset", 1301}, {"OnDone", 1302}, {"Handler", 1303}, {"Tag", 70000}};

// Objects of the fixture: (handle, package reference); one is given only by
// reference and gets its handle from the resolver.
const FScriptObject Prop(7u, FPackageRef::Import(99));  // -100: two packed bytes
// Export 2 is stored as reference 3, the key used for handle 8 in the table below.
const FScriptObject Func(8u, FPackageRef::Export(2));
const FScriptObject Cls(9u, FPackageRef::Import(0));
const FScriptObject RefOnly{FPackageRef::Export(70)};  // 71: two packed bytes
// Keyed by package reference, so 71 is export 70 and -100 is import 99. The value 1071 belongs to
// the object that has no handle of its own.
const std::map<INT, DWORD> Handles = {{-100, 7}, {3, 8}, {-1, 9}, {71, 1071}};

// A script that uses every token and every operand kind.
FScriptAssembler Fixture() {
  // Calls append tokens in bytecode order, and an operand is simply the next call. Labels may be
  // used before they are defined, as "End" is, or after, as "Loop" is at the bottom. Names given
  // as plain text need a resolver for the in-memory form, while those with a number bring their
  // own index. The record with version 99 stands right after a call's end yet must not be taken as
  // part of that call.
  FScriptAssembler A;
  A.Label("Begin")
      .Let().LocalVariable(Prop).IntConst(-5)
      .Let().InstanceVariable(Prop).FloatConst(1.5f)
      .Let().DefaultVariable(Prop).StringConst("hello")
      .LetBool().BoolVariable().InstanceVariable(Prop).True()
      .Label("Loop")
      .JumpIfNot("End").NativeCall(150).LocalVariable(Prop).IntConstByte(10).EndParms()
      .Switch(4).LocalVariable(Prop)
      .Case("Case2").IntZero()
      .Assert(12).False()
      .Jump("SwitchEnd")
      .Label("Case2").Case("Default").IntOne()
      .EatString().UnicodeStringConst(u"wide")
      .Label("Default").DefaultCase()
      .Nothing()
      .Label("SwitchEnd")
      .Let().ArrayElement().IntZero().InstanceVariable(Prop).ByteConst(3)
      .Let().DynArrayElement().IntOne().InstanceVariable(Prop).NameConst("Tag")
      .Let().DynArrayLength().InstanceVariable(Prop).IntConst(4)
      .DynArrayInsert().InstanceVariable(Prop).IntZero().IntOne()
      .DynArrayRemove().InstanceVariable(Prop).IntZero().IntOne()
      .DynArrayRemoveKeepSlack().InstanceVariable(Prop).IntZero().IntOne()
      .Let().LocalVariable(Prop).New().NoObject().StringConst("").IntZero().ObjectConst(Cls)
      .Context().Self().ContextSkip("CtxEnd", 4).VirtualFunction(FScriptName("GetCount", 1300)).EndParms()
      .DebugInfo(40, 3, "CALL")
      .Label("CtxEnd")
      .ClassContext().ObjectConst(Cls).ContextSkip("ClassCtxEnd", 0).FinalFunction(Func).IntConst(1).EndParms()
      .Label("ClassCtxEnd")
      .DebugInfo(41, 0, "LINE", 99)
      .Let().LocalVariable(Prop).MetaCast(Cls).ObjectConst(Cls)
      .Let().LocalVariable(Prop).DynamicCast(Cls).Self()
      .EatString().PrimitiveCast(CST_IntToString).IntConst(7)
      .Let().LocalVariable(Prop).StructCmpEq(RefOnly).VectorConst(1, 2, 3).VectorConst(1, 2, 3)
      .Let().LocalVariable(Prop).StructCmpNe(RefOnly).RotationConst(1, -2, 3).RotationConst(4, 5, 6)
      .Let().StructMember(Prop).InstanceVariable(Prop).FloatConst(0)
      .GlobalFunction("Reset").EndParms().DebugInfo(50, 0, "G")
      .DelegateFunction(Prop, "OnDone").IntOne().EndParms()
      .LetDelegate().InstanceVariable(Prop).DelegateProperty("Handler")
      .Let().LocalVariable(Prop).NativeCall(130).True().Skip("AndEnd").False().EndParms().Label("AndEnd")
      .NativeCall(261).EndParms()
      .ExtendedNativeCall(0x80).IntConst(1).EndParms()
      .Iterator().NativeCall(304).ObjectConst(Cls).LocalVariable(Prop).EndParms().IteratorEnd("IterEnd")
      .Nothing().IteratorNext()
      .Label("IterEnd").IteratorExit()
      .NativeParm(Prop)
      .NotForConsoleInstanceVariable(Prop).NotForConsoleDefaultVariable(RefOnly)
      .GotoLabel().NameConst("Begin")
      .Jump("Loop")
      .Label("End")
      .Stop()
      .Return().Nothing()
      .Label("Labels")
      .LabelTable({{"Begin", "Begin"}, {FScriptName("Loop", 1200), "Loop"}});
  return A;
}

// Supplies the two lookups that the in-memory form needs. The reverse ones stay unset, because the
// fixture's objects all have a package reference and its names all have text.
FScriptResolver FixtureResolver() {
  FScriptResolver R;
  // A reference missing from the map throws, which exposes an incomplete fixture instead of
  // quietly producing handle 0.
  R.Handle = [](INT Ref) { return Handles.at(Ref); };
  R.NameIndex = [](const char* Text) { return GlobalNames.at(Text); };
  return R;
}

class ScriptFormsTest : public testing::TestWithParam<INT> {};

TEST_P(ScriptFormsTest, PackageFormLoadsIntoTheMemoryFormWithTheSameOffsets) {
  const INT Licensee = GetParam();
  FPackageBuilder P(Licensee);
  for (INT i = 0; i < 70; ++i) P.Name(("Filler" + std::to_string(i)).c_str());  // later names pack into two bytes
  const FScriptAssembler A = Fixture();
  const FScriptResolver R = FixtureResolver();

  const std::vector<BYTE> Memory = A.MemoryForm(&R);
  // Assembling adds the script's names to P, so the FindName check and the loader's name lookups
  // have to come after it.
  const std::vector<BYTE> Package = A.PackageForm(P, &R);
  ASSERT_EQ(INT(Memory.size()), A.Size());
  // Confirms that the filler names did their job: index 63 is the last that fits one packed byte.
  EXPECT_GT(P.FindName("Tag"), 63);
  // From 33 on an index takes four bytes in both forms, so the sizes agree; below that, packing
  // makes the package form shorter.
  if (Licensee >= 33)
    EXPECT_EQ(Package.size(), Memory.size());
  else
    EXPECT_LT(Package.size(), Memory.size());

  FCodeLoader Loader(
      Package, A.Size(), Licensee, [](INT Ref) { return Handles.at(Ref); },
      [&P](INT Index) { return GlobalNames.at(P.Names.at(size_t(Index)).Text); },
      [&P](INT Index) { return P.Names.at(size_t(Index)).Text == "None"; });
  // Equality here also proves the jump targets: they are copied unchanged from the package form,
  // so they must already count in-memory offsets.
  EXPECT_EQ(Loader.Load(), Memory);
}

// One licensee version on each side of the change from packed to plain indices at 33.
INSTANTIATE_TEST_SUITE_P(Licensees, ScriptFormsTest, testing::Values(32, 41));

_WORD WordAt(const std::vector<BYTE>& B, INT Off) {
  _WORD W;
  // Code operands follow one-byte tokens and are often misaligned, so the value is copied out
  // instead of being read through a cast pointer.
  memcpy(&W, &B[size_t(Off)], 2);
  return W;
}

INT IntAt(const std::vector<BYTE>& B, INT Off) {
  INT V;
  memcpy(&V, &B[size_t(Off)], 4);
  return V;
}

TEST(ScriptAssemblerTest, LabelsResolveToInMemoryOffsets) {
  const FScriptAssembler A = Fixture();
  const FScriptResolver R = FixtureResolver();
  const std::vector<BYTE> M = A.MemoryForm(&R);

  // Begin: Let, LocalVariable + handle, IntConst + int.
  EXPECT_EQ(A.LabelOffset("Begin"), 0);
  EXPECT_EQ(M[0], EX_Let);
  EXPECT_EQ(M[1], EX_LocalVariable);
  EXPECT_EQ(IntAt(M, 2), 7);
  EXPECT_EQ(M[6], EX_IntConst);
  EXPECT_EQ(IntAt(M, 7), -5);
  const INT Loop = A.LabelOffset("Loop");
  ASSERT_GT(Loop, 0);
  EXPECT_EQ(M[size_t(Loop)], EX_JumpIfNot);
  // A jump stores the target's absolute offset in the code, not a distance.
  EXPECT_EQ(WordAt(M, Loop + 1), A.LabelOffset("End"));
  EXPECT_EQ(M[size_t(A.LabelOffset("End"))], EX_Stop);

  // The first case links to the next case token; the default case says 0xFFFF.
  // Loop + JumpIfNot and word, native, variable, byte constant, end, switch and size, variable.
  const INT Case1 = Loop + 3 + 1 + 5 + 2 + 1 + 2 + 5;
  // The parts add up to 19, so the first case token is expected at Loop + 19.
  EXPECT_EQ(M[size_t(Case1)], EX_Case);
  EXPECT_EQ(WordAt(M, Case1 + 1), A.LabelOffset("Case2"));
  EXPECT_EQ(M[size_t(A.LabelOffset("Case2"))], EX_Case);
  EXPECT_EQ(WordAt(M, A.LabelOffset("Case2") + 1), A.LabelOffset("Default"));
  EXPECT_EQ(WordAt(M, A.LabelOffset("Default") + 1), 0xFFFF);

  // The label table: name index and offset per entry, then None.
  const INT Table = A.LabelOffset("Labels");
  EXPECT_EQ(M[size_t(Table)], EX_LabelTable);
  // Index 100 comes from the resolver, since this label was named by text alone, while 1200 below
  // was given with the name.
  EXPECT_EQ(IntAt(M, Table + 1), 100);
  EXPECT_EQ(IntAt(M, Table + 5), 0);
  EXPECT_EQ(IntAt(M, Table + 9), 1200);
  EXPECT_EQ(IntAt(M, Table + 13), Loop);
  EXPECT_EQ(IntAt(M, Table + 17), 0);
  // The closing None entry has 0xFFFF as its offset, held in a full 32-bit field.
  EXPECT_EQ(IntAt(M, Table + 21), 0xFFFF);
  // One token and three entries of eight bytes make 25, and the table is the last thing in the
  // fixture.
  EXPECT_EQ(Table + 25, A.Size());
}

TEST(ScriptAssemblerTest, SkipsAndIteratorEnds) {
  FScriptAssembler A;
  A.Context().Self().ContextSkip("End", 4).IntConst(1).Label("End");
  A.NativeCall(130).True().Skip("AndEnd").False().EndParms().Label("AndEnd");
  A.Iterator().NativeCall(304).EndParms().IteratorEnd("IterEnd").Nothing().IteratorNext().Label("IterEnd").IteratorExit();
  const std::vector<BYTE> M = A.MemoryForm();
  FExpect E;
  // A skip counts from the end of its operands: the word and size byte are passed first, leaving
  // the five bytes of the integer constant.
  E.Raw({EX_Context, EX_Self}).U16(5).U8(4).U8(EX_IntConst).U32(1);                    // 10 bytes
  // The 2 covers the false token and the end of the parameters, counted from after the skip word.
  E.Raw({130, EX_True, EX_Skip}).U16(2).Raw({EX_False, EX_EndFunctionParms});          // 17
  // The iterator's end is an absolute offset instead: 17 bytes before it plus eight here give 25.
  // Native 304 is 0x130, split into 0x60 + 1 and 0x30.
  E.Raw({EX_Iterator, 0x61, 0x30, EX_EndFunctionParms}).U16(25).Raw({EX_Nothing, EX_IteratorNext});
  E.U8(EX_IteratorExit);
  EXPECT_EQ(M, E.B);
  EXPECT_EQ(A.LabelOffset("IterEnd"), 25);
}

TEST(ScriptAssemblerTest, NativeCallForms) {
  // Numbers from 0x70 to 0xFF are their own token. Others take two bytes, 0x60 plus the high four
  // bits and then the low byte, so 261 gives 61 05. 0x6F needs the long form because that byte
  // alone is a prefix, and 4095 is the largest number that fits.
  const std::pair<INT, std::vector<BYTE>> Cases[] = {
      {0x70, {0x70}}, {0x80, {0x80}}, {0xFF, {0xFF}}, {0x100, {0x61, 0x00}}, {261, {0x61, 0x05}},
      {4095, {0x6F, 0xFF}}, {0x6F, {0x60, 0x6F}}, {5, {0x60, 0x05}}};
  for (const auto& C : Cases) {
    FScriptAssembler A;
    A.NativeCall(C.first);
    EXPECT_EQ(A.MemoryForm(), C.second) << C.first;
  }
  FScriptAssembler X;
  // Forces the two-byte form for a number that NativeCall would write as one byte.
  X.ExtendedNativeCall(0x80);
  EXPECT_EQ(X.MemoryForm(), (std::vector<BYTE>{0x60, 0x80}));

  // A call with two int constants and its end: 1 + 5 + 5 + 1 bytes.
  FScriptAssembler Call;
  Call.NativeCall(0x80).IntConst(1).IntConst(2).EndParms();
  EXPECT_EQ(Call.Size(), 12);
}

TEST(ScriptAssemblerTest, ConstantsInMemoryForm) {
  // No resolver is passed, so the names used here have to carry their own indices.
  FScriptAssembler A;
  A.FloatConst(1.0f).VectorConst(0, 0, -2.0f).RotationConst(1, -1, 65536).ByteConst(0xAB).IntConstByte(7)
      .StringConst("ab").UnicodeStringConst(u"\u00e9z").ObjectConst(0u).NoObject()
      .NameConst(FScriptName::FromIndex(919)).DelegateProperty(FScriptName("Fire", 920));
  FExpect E;
  E.U8(EX_FloatConst).U32(0x3F800000);
  E.U8(EX_VectorConst).U32(0).U32(0).U32(0xC0000000);
  E.U8(EX_RotationConst).U32(1).U32(DWORD(-1)).U32(65536);
  E.Raw({EX_ByteConst, 0xAB, EX_IntConstByte, 7});
  // Inside code a string has no count; the zero at its end is what delimits it.
  E.Raw({EX_StringConst, 'a', 'b', 0});
  E.U8(EX_UnicodeStringConst).U16(0xE9).U16('z').U16(0);
  // A null object constant keeps its four-byte operand, whereas the no-object token has none.
  E.U8(EX_ObjectConst).U32(0).U8(EX_NoObject);
  E.U8(EX_NameConst).U32(919).U8(EX_DelegateProperty).U32(920);
  EXPECT_EQ(A.MemoryForm(), E.B);
}

TEST(ScriptAssemblerTest, PackageFormMapsOperandsThroughTheResolver) {
  FPackageBuilder P(41);
  FScriptResolver R;
  // The opposite direction to the fixture's resolver: handles and name indices are turned into
  // package references and text. Handle 5 becomes -5.
  R.PackageRef = [](DWORD Handle) { return INT(Handle) * -1; };
  R.NameText = [](INT Index) { return Index == 919 ? std::string("Fire") : std::string("?"); };
  FScriptAssembler A;
  A.ObjectConst(5u).ObjectConst(0u).NameConst(FScriptName::FromIndex(919)).NameConst("Other");
  const std::vector<BYTE> Package = A.PackageForm(P, &R);
  // The text found for index 919 is added to P's table, so the code stores its new index 0 and not
  // 919; "Other" follows as 1.
  EXPECT_EQ(Package, FExpect().U8(EX_ObjectConst).U32(DWORD(-5)).U8(EX_ObjectConst).U32(0)
                         .U8(EX_NameConst).U32(0).U8(EX_NameConst).U32(1).B);
  EXPECT_EQ(P.Names[0].Text, "Fire");
  EXPECT_EQ(P.Names[1].Text, "Other");
}

TEST(ScriptAssemblerTest, FunctionStoresInMemorySizeAndPackageFormCode) {
  FPackageBuilder P(32);
  FScriptAssembler A;
  A.LocalVariable(FScriptObject(FPackageRef::Import(99))).Return().Nothing();
  FFunctionData F;
  // F holds a pointer, so the assembler has to stay alive until the body has been written.
  F.Script = &A;
  F.FunctionFlags = 0x1;
  FPackageData D = P.Data();
  D.FunctionBody(F);
  FExpect E;
  E.Raw({0, 0, 0, 0, 0, 0}).U32(0).U32(0);  // super, next, dropped, first child, None, null, zeros
  // A loader needs the in-memory size to allocate the code. Only five bytes follow in the package,
  // because the four-byte object operand packs into E4 01.
  E.U32(7);                                   // size in memory: 1 + 4 + 1 + 1
  E.Raw({EX_LocalVariable, 0xE4, 0x01, EX_Return, EX_Nothing});
  E.U8(0);                                    // spelling text
  E.U16(0).U8(0).U32(0x1);
  EXPECT_EQ(D.GetBytes(), E.B);
}

using ScriptAssemblerDeathTest = testing::Test;

TEST_F(ScriptAssemblerDeathTest, MisuseAborts) {
  // Each statement runs in a child process, and its error output has to match the pattern. An
  // undefined label is reported when the form is produced, since until then it could still be
  // defined.
  EXPECT_DEATH(FScriptAssembler().Jump("Nowhere").MemoryForm(), "label 'Nowhere' is used but never defined");
  EXPECT_DEATH(FScriptAssembler().Label("A").Label("A"), "label 'A' defined twice");
  // The label is at 0 and the skip operand ends at 3, so the distance would be -3, which an
  // unsigned word cannot hold.
  EXPECT_DEATH(FScriptAssembler().Label("Back").Skip("Back").MemoryForm(), "does not fit a code word");
  EXPECT_DEATH(FScriptAssembler().NativeCall(4096), "native number 4096 out of range");
  // The object has a package reference alone, and no resolver is given to find its handle.
  EXPECT_DEATH(FScriptAssembler().ObjectConst(FPackageRef::Export(0)).MemoryForm(), "has no handle");
  // The token is at 0, so the operand that cannot be resolved is at offset 1.
  EXPECT_DEATH(FScriptAssembler().NameConst("Foo").MemoryForm(), "name 'Foo' at offset 1 has no name index");
  EXPECT_DEATH(
      {
        FPackageBuilder P;
        FScriptAssembler().ObjectConst(3u).PackageForm(P);
      },
      "has no package reference");
  // Data created without a builder can write numbers and strings, but a name needs the table that
  // P.Data() would have supplied.
  EXPECT_DEATH(FPackageData(41).Name("X"), "without a package name table");
}

}  // namespace
