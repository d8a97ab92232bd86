// Packed archives: the table of contents, the slice readers and the chain
// behaviour of the archive manager over an in-memory inner manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Support/ArchiveBuilder.h"
#include "Core/Foundation/FileManagerArc.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Core/Foundation/OutputDevice.h"
#include "Tests/Support/LogCapture.h"

namespace {

// Count sizes the string before the read, so it must not be negative. With a Count of 0 Serialize
// is not called at all. Errors are not reported here; a caller that cares asks the reader's
// GetError afterwards.
std::string ReadAll(FArchive* Ar, INT Count) {
  std::string Out(size_t(Count), '\0');
  if (Count) Ar->Serialize(Out.data(), Count);
  return Out;
}

const char* const PackedArcPath = "../Vmo.umd";

// Each test gets a fresh inner manager that already holds a five-item archive. A test that wants
// another archive must put it in place before it calls Init, because Init is what reads the table.
class PackedArchiveTest : public testing::Test {
protected:
  // Town is added directly before Field on purpose: the tests for reads past an item and for the
  // listing order both depend on that order. Empty.u covers an item of zero bytes.
  void SetUp() override {
    SavedLog = GLog;
    GLog = &Log;
    Builder.Lead("LEAD")
        .Add("System\\Core.u", "core-package-bytes")
        .Add("Maps\\Town.zulmap", "town-map")
        .Add("Maps\\Field.zulmap", "field")
        .Add("Media\\x.tpl", "texture!")
        .Add("System\\Empty.u", "");
    Inner.SetFile(PackedArcPath, Builder.Build());
  }
  void TearDown() override { GLog = SavedLog; }

  // Put back in TearDown, which runs after the test body's locals are gone, so whatever a manager
  // logs while it is destroyed still lands in Log.
  FOutputDevice* SavedLog = nullptr;
  FLogCapture Log;
  FPackedArchiveBuilder Builder;
  FTestMemoryFileManager Inner;
};

// The stored bytes come from a separate builder, so the serializer is checked against an
// independent form and not just against itself.
TEST(PackedArchiveFormat, TableSerializerMatchesTheStoredForm) {
  // The values differ from field to field, so two swapped fields would show: 100 is the offset, 20
  // the size, 7 the reserved word. The second entry has the lower offset, so the table's own order
  // must survive and not be sorted.
  std::vector<FArchiveTableEntry> Entries = {{"System\\Core.u", 100, 20, 7}, {"Maps\\Town.zulmap", 4, 96, 0}};
  const std::string Stored = BuildArchiveTable(Entries);

  std::vector<BYTE> Bytes(Stored.begin(), Stored.end());
  FTestMemoryReader Reader(Bytes);
  TArray<FArchiveItem> Items;
  Reader << Items;
  // These two are ASSERTs because the lines below index Items, which needs both entries to be
  // there.
  ASSERT_FALSE(Reader.GetError());
  ASSERT_EQ(Items.Num(), 2);
  EXPECT_STREQ(*Items(0).Name, "System\\Core.u");
  EXPECT_EQ(Items(0).Offset, 100);
  EXPECT_EQ(Items(0).Size, 20);
  EXPECT_EQ(Items(0).Reserved, 7);
  EXPECT_STREQ(*Items(1).Name, "Maps\\Town.zulmap");

  // Writes the loaded items back and compares every byte. The reserved 7 has to come out again, so
  // the serializer may not drop or zero that field.
  std::vector<BYTE> Saved;
  FTestMemoryWriter Writer(Saved);
  Writer << Items;
  EXPECT_EQ(std::string(Saved.begin(), Saved.end()), Stored);
}

// A bare name belongs to System, a leading slash or "../" is dropped, and forward slashes become
// backslashes. In "..x/y.u" the two dots have no separator after them, so they are part of a
// folder name and System is put in front.
TEST(PackedArchiveFormat, NameForms) {
  struct FCase {
    const char* Engine;
    const char* Archive;
  } Cases[] = {
      {"Core.u", "System\\Core.u"},
      {"../Maps/Town.zulmap", "Maps\\Town.zulmap"},
      {"..\\Maps\\Town.zulmap", "Maps\\Town.zulmap"},
      {"/Media/x.tpl", "Media\\x.tpl"},
      {"\\Media\\x.tpl", "Media\\x.tpl"},
      {"..x/y.u", "System\\..x\\y.u"},
  };
  for (const FCase& C : Cases) EXPECT_STREQ(*ToArcFilename(C.Engine), C.Archive) << C.Engine;

  // Only a "System/" prefix with a forward slash is stripped, in any letter case. Every stored
  // name uses backslashes here, so it takes the other path and gets "../" in front:
  // "System\Core.u" becomes "../System\Core.u", not "Core.u".
  EXPECT_STREQ(*FromArcFilename("System/Core.u"), "Core.u");
  EXPECT_STREQ(*FromArcFilename("system/Core.u"), "Core.u");
  EXPECT_STREQ(*FromArcFilename("System\\Core.u"), "../System\\Core.u");
  EXPECT_STREQ(*FromArcFilename("Maps\\Town.zulmap"), "../Maps\\Town.zulmap");
}

// Lookups ignore letter case and accept either slash, so several spellings must lead to the same
// item. The flag given to Init is passed on to the inner manager exactly once.
TEST_F(PackedArchiveTest, ServesItemsByName) {
  FFileManagerArc Arc(&Inner, PackedArcPath);
  Arc.Init(1);
  EXPECT_EQ(Inner.InitCalls, 1);
  EXPECT_EQ(Inner.LastInitFlag, 1);

  struct FCase {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"Core.u", "core-package-bytes"},
      {"CORE.U", "core-package-bytes"},
      {"../Maps/Town.zulmap", "town-map"},
      {"..\\maps\\town.ZULMAP", "town-map"},
      {"../Maps/Field.zulmap", "field"},
      {"/Media/x.tpl", "texture!"},
      {"Empty.u", ""},
  };
  // TotalSize and Tell count from the item's start, not the archive's, so both end at the item's
  // own length. Empty.u must still give a reader and a size of 0, which keeps it apart from a
  // missing file's -1.
  for (const FCase& C : Cases) {
    EXPECT_EQ(Arc.FileSize(C.Name), INT(C.Bytes.size())) << C.Name;
    FArchive* Reader = Arc.CreateFileReader(C.Name);
    ASSERT_NE(Reader, nullptr) << C.Name;
    EXPECT_TRUE(Reader->IsLoading() && Reader->IsPersistent());
    EXPECT_EQ(Reader->TotalSize(), INT(C.Bytes.size()));
    EXPECT_EQ(ReadAll(Reader, Reader->TotalSize()), C.Bytes) << C.Name;
    EXPECT_EQ(Reader->Tell(), INT(C.Bytes.size()));
    // Close reports success but does not free the reader, so the delete is still needed.
    EXPECT_TRUE(Reader->Close()) << C.Name;
    delete Reader;
  }
}

// SetFile replaces the fixture's archive before Init. Reading the second item shows that its
// offset is still right when the table comes ahead of the data.
TEST_F(PackedArchiveTest, TableBeforeTheDataIsReadToo) {
  FPackedArchiveBuilder First;
  First.TableFirst().Add("System\\A.u", "alpha").Add("System\\B.u", "beta");
  Inner.SetFile(PackedArcPath, First.Build());
  FFileManagerArc Arc(&Inner, PackedArcPath);
  Arc.Init(0);
  FArchive* Reader = Arc.CreateFileReader("B.u");
  ASSERT_NE(Reader, nullptr);
  EXPECT_EQ(ReadAll(Reader, 4), "beta");
  delete Reader;
}

TEST_F(PackedArchiveTest, OtherNamesGoToTheInnerManager) {
  Inner.SetFile("Loose.ini", "loose");
  FFileManagerArc Arc(&Inner, PackedArcPath);
  Arc.Init(0);

  EXPECT_EQ(Arc.FileSize("Loose.ini"), 5);
  // Neither the archive nor the inner manager has this name, so the inner manager's own answers
  // for a missing file come through: -1 and null.
  EXPECT_EQ(Arc.FileSize("Missing.u"), -1);
  EXPECT_EQ(Arc.CreateFileReader("Missing.u"), nullptr);
  FArchive* Reader = Arc.CreateFileReader("Loose.ini");
  ASSERT_NE(Reader, nullptr);
  EXPECT_EQ(ReadAll(Reader, 5), "loose");
  delete Reader;

  // Exists asks the inner manager only, even for a packed file.
  EXPECT_FALSE(Arc.Exists("Core.u"));
  EXPECT_TRUE(Arc.Exists("Loose.ini"));
  EXPECT_EQ(Arc.FileSize("Core.u"), 18);
  // A packed file is served by the archive, the others by the inner manager.
  EXPECT_STREQ(Arc.FileOrigin("Core.u"), "packed archive");
  EXPECT_STREQ(Arc.FileOrigin("Loose.ini"), "files");
  EXPECT_EQ(Arc.FileOrigin("Missing.u"), nullptr);

  // Writes and the other operations reach the inner manager.
  FArchive* Writer = Arc.CreateFileWriter("Saved.ini");
  ASSERT_NE(Writer, nullptr);
  // Serialize takes a non-const pointer because the same call also loads, hence the cast on a
  // literal that is only written out.
  Writer->Serialize(const_cast<char*>("abc"), 3);
  EXPECT_TRUE(Writer->Close());
  delete Writer;
  EXPECT_EQ(Inner.GetFile("Saved.ini"), "abc");
  EXPECT_TRUE(Arc.Delete("Saved.ini", 1));
  EXPECT_FALSE(Inner.HasFile("Saved.ini"));
  // The destination comes first: Loose.ini is copied to Copied.ini.
  EXPECT_EQ(Arc.Copy("Copied.ini", "Loose.ini"), DWORD(COPYRES_Ok));
  EXPECT_EQ(Inner.GetFile("Copied.ini"), "loose");
}

// An absent archive is a normal state: no reader, no table and no log line. A damaged one differs,
// as it leaves a reader with its error flag set and a message in the log.
TEST_F(PackedArchiveTest, WithoutTheArchiveEverythingGoesInward) {
  FTestMemoryFileManager Empty;
  Empty.SetFile("Core.u", "loose-core");
  FFileManagerArc Arc(&Empty, PackedArcPath);
  Arc.Init(0);
  EXPECT_EQ(Arc.ArchiveReader, nullptr);
  EXPECT_EQ(Arc.Lookup("Core.u"), nullptr);
  EXPECT_EQ(Arc.FileSize("Core.u"), 10);
  EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(PackedArchiveTest, SliceReadsStopAtTheItemsEnd) {
  FFileManagerArc Arc(&Inner, PackedArcPath);
  Arc.Init(0);

  // A read that runs past the item: only the item's bytes, zeros after them,
  // and the error flag (never the next item's bytes).
  FArchive* Town = Arc.CreateFileReader("../Maps/Town.zulmap");
  ASSERT_NE(Town, nullptr);
  // The item holds 8 bytes, so a read of 12 gives those 8 and 4 zeros.
  EXPECT_EQ(ReadAll(Town, 12), std::string("town-map") + std::string(4, '\0'));
  EXPECT_TRUE(Town->GetError());
  // Close returns false once the reader has its error flag set.
  EXPECT_FALSE(Town->Close());
  delete Town;

  // Reading exactly to the end is no error.
  Town = Arc.CreateFileReader("../Maps/Town.zulmap");
  EXPECT_EQ(ReadAll(Town, 8), "town-map");
  EXPECT_FALSE(Town->GetError());

  // A seek past the end, or before the start, reads nothing of the archive.
  struct FCase {
    INT Seek, Count;
    std::string Expect;
    bool Error;
  } Cases[] = {
      {8, 1, std::string(1, '\0'), true},
      {100, 4, std::string(4, '\0'), true},
      {-3, 5, std::string(5, '\0'), true},
      {5, 3, "map", false},
      {0, 4, "town", false},
  };
  // A new reader for each case keeps one case's error flag out of the next. Seeking to 5 and
  // reading 3 ends exactly at byte 8, so it is no error. Seeking to -3 and reading 5 would overlap
  // the item's first two bytes, yet the whole result must be zeros.
  for (const FCase& C : Cases) {
    FArchive* R = Arc.CreateFileReader("../Maps/Town.zulmap");
    R->Seek(C.Seek);
    EXPECT_EQ(ReadAll(R, C.Count), C.Expect) << C.Seek;
    EXPECT_EQ(bool(R->GetError()), C.Error) << C.Seek;
    delete R;
  }
  // After a read past the end, a seek back inside reads the right bytes again.
  FArchive* R = Arc.CreateFileReader("../Maps/Town.zulmap");
  // Two bytes remain from position 6 of 8, so a read of 4 gives "ap" and two zeros.
  R->Seek(6);
  EXPECT_EQ(ReadAll(R, 4), std::string("ap") + std::string(2, '\0'));
  R->Seek(0);
  EXPECT_EQ(ReadAll(R, 4), "town");
  delete R;
  delete Town;
}

// Slices share the manager's single archive reader, so each must restore its own position when
// another slice has moved it.
TEST_F(PackedArchiveTest, InterleavedSlicesReadAsAlone) {
  FFileManagerArc Arc(&Inner, PackedArcPath);
  Arc.Init(0);
  FArchive* A = Arc.CreateFileReader("Core.u");
  FArchive* B = Arc.CreateFileReader("../Maps/Field.zulmap");
  std::string FromA, FromB;
  // Five rounds take 10 bytes from Core.u and all 5 of Field, and the shared reader changes hands
  // on every read.
  for (int i = 0; i < 5; i++) {
    FromA += ReadAll(A, 2);
    FromB += ReadAll(B, 1);
  }
  EXPECT_EQ(FromA, "core-packa");
  EXPECT_EQ(FromB, "field");
  FromA += ReadAll(A, 8);
  EXPECT_EQ(FromA, "core-package-bytes");
  EXPECT_FALSE(A->GetError() || B->GetError());

  // A seek on a slice that did not move the archive reader last costs
  // nothing until its next read.
  FTestMemoryFileManager::FStats& Stats = Inner.Stats(PackedArcPath);
  // Taken right after A's read, so A is the slice that last moved the reader and B's next seek has
  // to wait.
  const int Seeks = Stats.Seeks;
  B->Seek(1);
  EXPECT_EQ(Stats.Seeks, Seeks);
  EXPECT_EQ(ReadAll(B, 2), "ie");
  EXPECT_EQ(Stats.Seeks, Seeks + 1);
  // Consecutive reads of one slice do not seek.
  EXPECT_EQ(ReadAll(B, 2), "ld");
  EXPECT_EQ(Stats.Seeks, Seeks + 1);
  // A seek on the slice that moved the reader last moves it at once.
  B->Seek(0);
  EXPECT_EQ(Stats.Seeks, Seeks + 2);

  // The position is reported within the whole archive: after the seek to 0 it equals the item's
  // offset there.
  EXPECT_EQ(B->OrbAsyncTell(), Arc.Lookup("../Maps/Field.zulmap")->Offset);
  EXPECT_EQ(B->GetOrbEntryNum(), INDEX_NONE);
  delete A;
  delete B;
  // B moved the reader last, so its destruction must clear this pointer. Otherwise it would
  // dangle, and a later slice at the same address could pass for the one that owns the position.
  EXPECT_EQ(Arc.LastSlice, nullptr);
}

TEST_F(PackedArchiveTest, FindFilesReportsInnerMatchesThenItems) {
  Inner.SetFile("Engine.u", "e");
  // Spelled like a reported item name but in other letter case, to act as a duplicate of the
  // packed Core.u.
  Inner.SetFile("../System\\core.U", "c");
  FFileManagerArc Arc(&Inner, PackedArcPath);
  Arc.Init(0);

  TArray<FString> Found;
  Arc.FindFiles("*.u", Found, 1, 0);
  // The inner manager's two names, then the items: System\Core.u was already
  // reported by the inner manager (letter case aside), System\Empty.u was not.
  ASSERT_EQ(Found.Num(), 3);
  EXPECT_STREQ(*Found(0), "../System\\core.U");
  EXPECT_STREQ(*Found(1), "Engine.u");
  EXPECT_STREQ(*Found(2), "../System\\Empty.u");

  TArray<FString> Maps;
  Arc.FindFiles("../Maps/*", Maps, 1, 0);
  // Items come in table order: Town was added before Field, so it is listed first although it
  // sorts after it.
  ASSERT_EQ(Maps.Num(), 2);
  EXPECT_STREQ(*Maps(0), "../Maps\\Town.zulmap");
  EXPECT_STREQ(*Maps(1), "../Maps\\Field.zulmap");
  // The name reported leads back to the same item.
  EXPECT_EQ(Arc.FileSize(*Maps(0)), 8);
}

TEST_F(PackedArchiveTest, DamagedArchivesAreRefused) {
  const std::string Good = Builder.Build();
  // The data is 14 bytes long, so an Offset of 14 points exactly at the table. Cases built this
  // way have a sound trailer and fail only because of their entry.
  auto WithTable = [&](const std::vector<FArchiveTableEntry>& Entries, INT Offset) {
    std::string Out = "some-data-here";
    Out += BuildArchiveTable(Entries);
    Out += BuildArchiveTrailer(Offset);
    return Out;
  };
  // The table starts at byte 2 and claims 50000 entries, but the bytes end after one name.
  std::string CountTooLarge = "xx";
  AppendLE32(CountTooLarge, 50000);
  AppendArchiveString(CountTooLarge, "System\\A.u");
  CountTooLarge += BuildArchiveTrailer(2);
  // One entry whose name claims 100000 characters with only three bytes before the trailer.
  std::string NameTooLong = "x";
  AppendLE32(NameTooLong, 1);
  AppendLE32(NameTooLong, 100000);
  NameTooLong += "abc";
  NameTooLong += BuildArchiveTrailer(1);

  // The trailer is 20 bytes, so cutting 20 from Good and adding another trailer changes just the
  // table offset. In the overflow case 0x7ffffff0 + 0x7ffffff0 wraps to -32 in 32 bits, which a
  // plain comparison of offset plus size with the file length would let through.
  struct FCase {
    const char* What;
    std::string Bytes;
  } Cases[] = {
      {"shorter than a trailer", std::string("0123456789")},
      {"empty", std::string()},
      {"table offset negative", Good.substr(0, Good.size() - 20) + BuildArchiveTrailer(-5)},
      {"table offset past the file", Good.substr(0, Good.size() - 20) + BuildArchiveTrailer(1 << 30)},
      {"table offset inside the trailer", Good.substr(0, Good.size() - 20) + BuildArchiveTrailer(INT(Good.size()) - 10)},
      {"item past the end", WithTable({{"System\\A.u", 0, 1000, 0}}, 14)},
      {"item offset negative", WithTable({{"System\\A.u", -4, 2, 0}}, 14)},
      {"item size negative", WithTable({{"System\\A.u", 0, -1, 0}}, 14)},
      {"item overflowing", WithTable({{"System\\A.u", 0x7ffffff0, 0x7ffffff0, 0}}, 14)},
      {"count beyond the bytes", CountTooLarge},
      {"name beyond the bytes", NameTooLong},
  };
  for (const FCase& C : Cases) {
    // Declared before Arc, so it is destroyed after it and outlives the reader Arc took from it.
    FTestMemoryFileManager Damaged;
    Damaged.SetFile(PackedArcPath, C.Bytes);
    Damaged.SetFile("Core.u", "loose");
    // Cleared so that each case has to log its own message.
    Log.Lines.clear();
    FFileManagerArc Arc(&Damaged, PackedArcPath);
    Arc.Init(0);
    // One bad entry refuses the whole table; no part of it may stay usable.
    EXPECT_EQ(Arc.Header.Items.Num(), 0) << C.What;
    EXPECT_EQ(Arc.Lookup("System\\A.u"), nullptr) << C.What;
    ASSERT_NE(Arc.ArchiveReader, nullptr) << C.What;
    EXPECT_TRUE(Arc.ArchiveReader->GetError()) << C.What;
    EXPECT_TRUE(Log.Contains("../Vmo.umd")) << C.What;
    // Every name goes to the inner manager.
    EXPECT_EQ(Arc.FileSize("Core.u"), 5) << C.What;
  }
}

TEST_F(PackedArchiveTest, ArchiveReadFailuresReachTheSlice) {
  FFileManagerArc Arc(&Inner, PackedArcPath);
  Arc.Init(0);
  const INT Offset = Arc.Lookup("Core.u")->Offset;
  // The range starts four bytes into the item, so the first read of 4 succeeds and the second one
  // fails.
  Inner.FailReadsIn(PackedArcPath, Offset + 4, Offset + 8);
  // The manager's reader was made before; a fresh one fails.
  Arc.CloseAr();
  Arc.Init(0);
  FArchive* Reader = Arc.CreateFileReader("Core.u");
  ASSERT_NE(Reader, nullptr);
  EXPECT_EQ(ReadAll(Reader, 4), "core");
  EXPECT_FALSE(Reader->GetError());
  // Only the flag matters here: an error of the shared archive reader has to show up on the slice.
  ReadAll(Reader, 4);
  EXPECT_TRUE(Reader->GetError());
  delete Reader;
}

TEST_F(PackedArchiveTest, ReopenedOnAnotherInnerManagerReadsTheNewTable) {
  FFileManagerArc Arc(&Inner, PackedArcPath);
  Arc.Init(0);
  ASSERT_NE(Arc.Lookup("Core.u"), nullptr);

  // Made before CloseAr and deleted after it, so both its reads and its destructor must cope with
  // the archive reader being gone.
  FArchive* Old = Arc.CreateFileReader("Core.u");
  Arc.CloseAr();
  EXPECT_EQ(Arc.ArchiveReader, nullptr);
  // The table stays while the archive is closed; a slice made earlier reads
  // nothing then (zeros and its error flag), without touching freed memory.
  EXPECT_NE(Arc.Lookup("Core.u"), nullptr);
  EXPECT_EQ(ReadAll(Old, 3), std::string(3, '\0'));
  EXPECT_TRUE(Old->GetError());
  delete Old;

  FTestMemoryFileManager Other;
  FPackedArchiveBuilder Next;
  Next.Add("System\\Other.u", "other");
  Other.SetFile(PackedArcPath, Next.Build());
  // Swapped while the archive is closed; the next Init opens the archive through the new manager
  // and replaces the old table instead of adding to it.
  Arc.Inner = &Other;
  Arc.Init(0);
  EXPECT_EQ(Arc.Lookup("Core.u"), nullptr);
  FArchive* Reader = Arc.CreateFileReader("Other.u");
  ASSERT_NE(Reader, nullptr);
  EXPECT_EQ(ReadAll(Reader, 5), "other");
  delete Reader;
}

}  // namespace
