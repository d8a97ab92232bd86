// The disc's file manager and readers over a temporary disc.
#include "Core/Foundation/DiscError.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Core/Foundation/ReadCache.h"
#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OS.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Bytes that do not repeat in any short period, so a misplaced block shows.
std::string Noise(size_t N, DWORD Seed = 1) {
  // Equal seeds give equal bytes whatever N is, so a test can rebuild the expected text instead of
  // keeping it.
  std::string S(N, '\0');
  // This is a xorshift generator, and a state of zero would stay zero for ever. The + 1 lets seed
  // 0 start from 1.
  DWORD X = Seed * 2654435761u + 1;
  for (size_t i = 0; i < N; ++i) {
    X ^= X << 13;
    X ^= X >> 17;
    X ^= X << 5;
    S[i] = char(X >> 24);
  }
  return S;
}

// Packs In with a single deflate call. The output buffer has to hold the worst case from the
// start, because nothing here loops to drain a full one.
std::string Gzip(const std::string& In) {
  z_stream S = {};
  // The window value 31 is 15 + 16: a 32 KB window, with zlib told to write a gzip header and
  // trailer instead of its own wrapper.
  EXPECT_EQ(deflateInit2(&S, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string Out(deflateBound(&S, uLong(In.size())) + 64, '\0');
  S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
  S.avail_in = uInt(In.size());
  S.next_out = reinterpret_cast<Bytef*>(Out.data());
  S.avail_out = uInt(Out.size());
  EXPECT_EQ(deflate(&S, Z_FINISH), Z_STREAM_END);
  // The buffer was sized by the upper bound, so it is cut to the bytes really written. Without
  // this, spare zeros would follow the gzip trailer.
  Out.resize(S.total_out);
  deflateEnd(&S);
  return Out;
}

// Reads Count bytes; "<error>" when the archive's error flag comes up.
std::string ReadBytes(FArchive& Ar, INT Count) {
  // The buffer starts as zeros, so bytes the reader leaves unwritten come back as '\0'. Callers
  // test ArIsError themselves when a failure matters.
  std::string Got(size_t(Count), '\0');
  Ar.Serialize(Got.data(), Count);
  return Got;
}

// Picks the data transfers of one disc entry out of the host's request log, leaving out seeks. The
// log's order is kept, since the tests compare offsets by index.
std::vector<FHostDVDRequest> ReadsOf(int32_t Entry) {
  std::vector<FHostDVDRequest> Out;
  for (const FHostDVDRequest& R : HostDVDRequests())
    if (!R.Seek && R.Entry == Entry) Out.push_back(R);
  return Out;
}

}  // namespace

// Gives each test a fresh temporary folder that plays the disc, a second folder beyond its root,
// and a manager to open files with. Tests add files of their own after SetUp and expect the
// manager to find them.
class DiscReaderTest : public testing::Test {
protected:
  FTempDir Disc;
  FTempDir Outside;
  FFileManagerOrbDVD Manager;

  void SetUp() override {
    HostResetSettings();
    HostSettings().Disc = Disc.Path();
    HostDVDReset();
    HostUseTestClock(0);
    // This counter is global, and the streaming test compares its absolute value, so what earlier
    // tests added has to go.
    GLinearBytesSerialized = 0;
    // Each large file has its own seed, so bytes served from the wrong file do not compare equal.
    Disc.WriteFile("System/Engine.u", Noise(100000, 1));
    Disc.WriteFile("System/Default.ini", "[Engine]\nA=1\n");
    Disc.WriteFile("Maps/Town.zulmap", Noise(5000, 2));
    // The upper-case extension, the .bak ending and the directory below are there for the lookup
    // and wildcard tests: the first must match *.zulmap, the other two must not.
    Disc.WriteFile("Maps/Beach.ZULMAP", "beach");
    Disc.WriteFile("Maps/Old.zulmap.bak", "old");
    Disc.WriteFile("Maps/Sub.zulmap/inner", "a directory named like a map");
    Outside.WriteFile("secret.txt", "outside the disc");
  }
  // Held commands are released and the drive status is cleared before the wait, so that a test
  // that ended with either in place does not block it or pass it on to the next test.
  void TearDown() override {
    HostDVDHoldCommands(false);
    HostDVDSetDriveStatus(0);
    EXPECT_TRUE(HostDVDWaitIdle());
  }

  // The caller owns the reader. A null pointer means that the manager refused the name, which
  // several tests expect.
  std::unique_ptr<FArchive> Open(const char* Name) { return std::unique_ptr<FArchive>(Manager.CreateFileReader(Name)); }
};

// A leading "../" or "..\" is replaced by the root, and any other name is put under /System/. Only
// that prefix is looked at: "..Save" has no separator and so stays a System name, later
// backslashes are kept, and a leading slash does not make a name absolute.
TEST_F(DiscReaderTest, EngineNamesBecomeDiscPaths) {
  struct Case {
    const char* Name;
    const char* Path;
  } Cases[] = {
      {"../Maps/Town.zulmap", "/Maps/Town.zulmap"},
      {"Engine.u", "/System/Engine.u"},
      {"..\\Save", "/Save"},
      {"..\\Maps\\Town.zulmap", "/Maps\\Town.zulmap"},
      {"..Save", "/System/..Save"},
      {"../", "/"},
      {"/Maps/Town.zulmap", "/System//Maps/Town.zulmap"},
      {"", "/System/"},
  };
  for (const Case& C : Cases) {
    FString Out;
    FileUtilsOrb::ToDvdFilename(C.Name, Out);
    EXPECT_STREQ(*Out, C.Path) << C.Name;
  }
}

TEST_F(DiscReaderTest, FileSizeFindsFilesOnlyAndNeverLeavesTheDisc) {
  // Climbs far above the disc's root and then down into the Outside folder. The file is really
  // there, so -1 comes from refusing the path and not from a missing file.
  const std::string Escape = "../../../../../../../../.." + Outside.Path() + "/secret.txt";
  // Letter case does not matter in a lookup. A path that steps above the root is refused even if
  // it comes back down: "../System/../../System/Engine.u" names an existing file once the extra
  // step is ignored, and still gives -1.
  struct Case {
    const char* Name;
    INT Size;
  } Cases[] = {
      {"Engine.u", 100000},
      {"engine.U", 100000},
      {"../Maps/Town.zulmap", 5000},
      {"../maps/beach.zulmap", 5},
      {"../Maps/Missing.zulmap", -1},
      {"../Maps", -1},               // a directory is no file
      {"../Maps/Sub.zulmap", -1},    // nor is one named like a file
      {"../../System/Engine.u", -1}, // above the root
      {"../System/../../System/Engine.u", -1},
      {Escape.c_str(), -1},
  };
  // The three ways to ask must agree: a size of -1 goes with Exists giving 0 and with no reader,
  // and a found file reports the same size through its reader.
  for (const Case& C : Cases) {
    EXPECT_EQ(Manager.FileSize(C.Name), C.Size) << C.Name;
    EXPECT_EQ(Manager.Exists(C.Name), C.Size >= 0 ? 1u : 0u) << C.Name;
    std::unique_ptr<FArchive> R = Open(C.Name);
    EXPECT_EQ(R != nullptr, C.Size >= 0) << C.Name;
    if (R) {
      EXPECT_EQ(R->TotalSize(), C.Size) << C.Name;
    }
  }
}

TEST_F(DiscReaderTest, PlainFilesAreReadThroughTheCache) {
  std::unique_ptr<FArchive> R = Open("Engine.u");
  ASSERT_TRUE(R);
  auto* Cached = dynamic_cast<FArchiveCachedReader<FArchiveFileReaderOrbDVD>*>(R.get());
  ASSERT_NE(Cached, nullptr);
  EXPECT_TRUE(R->IsLoading());
  EXPECT_TRUE(R->IsPersistent());
  EXPECT_EQ(R->GetOrbEntryNum(), DVDConvertPathToEntrynum("/System/Engine.u"));
  const std::string Want = Noise(100000, 1);
  // Position 32760 lies in the 32768-byte block at offset 0, and 100 bytes from there end at
  // 32860, 92 past that block. One transfer from 0 has to cover both parts.
  R->Seek(32760);
  EXPECT_EQ(ReadBytes(*R, 100), Want.substr(32760, 100));
  R->Seek(99990);
  EXPECT_EQ(ReadBytes(*R, 10), Want.substr(99990, 10));
  R->Seek(0);
  INT Little = 0;
  *R << Little;  // little-endian on the disc
  // The top byte is widened to DWORD before the shift, because shifting a set high bit into the
  // sign of an int is not portable.
  EXPECT_EQ(Little, INT(BYTE(Want[0]) | BYTE(Want[1]) << 8 | BYTE(Want[2]) << 16 | DWORD(BYTE(Want[3])) << 24));
  EXPECT_FALSE(R->ArIsError);
  // Every transfer met the disc's rules (the disc refuses any other) at priority 2.
  const auto Reads = ReadsOf(R->GetOrbEntryNum());
  // Three seeks give three transfers. The read at the end of the file took over the cache, so
  // going back to 0 has to fetch the first block again.
  ASSERT_EQ(Reads.size(), 3u);
  EXPECT_EQ(Reads[0].Offset, 0);
  EXPECT_EQ(Reads[0].Length, 32864);  // 32768 + 92, raised to a multiple of 32
  // 99990 rounded down to a multiple of 32768 is 98304, and 100000 - 98304 leaves 1696 bytes,
  // already a multiple of 32.
  EXPECT_EQ(Reads[1].Offset, 98304);
  EXPECT_EQ(Reads[1].Length, 1696);
  EXPECT_EQ(Reads[2].Offset, 0);
  EXPECT_EQ(Reads[2].Length, 32768);
  for (const auto& Q : Reads) EXPECT_EQ(Q.Priority, 2);
  // Past the end: refused.
  R->Seek(99995);
  // The request would end at 100005. It is refused as a whole, so even the five bytes that exist
  // are not served; the streaming reader treats this case differently.
  EXPECT_EQ(ReadBytes(*R, 10), std::string(10, '\0'));
  EXPECT_TRUE(R->ArIsError);
  // Close reports the error flag raised earlier, not only a failure of its own.
  EXPECT_FALSE(R->Close());
}

TEST_F(DiscReaderTest, TheOtherManagerOperationsAreReadOnlyAnswers) {
  EXPECT_EQ(Manager.CreateFileWriter("Engine.u"), nullptr);
  EXPECT_EQ(Manager.Delete("Engine.u", 1, 1), 0u);
  EXPECT_EQ(Manager.MakeDirectory("../New", 0), 0u);
  EXPECT_EQ(Manager.MakeDirectory("../New/Deeper", 1), 0u);
  EXPECT_EQ(Manager.DeleteDirectory("../Maps", 0, 1), 0u);
  EXPECT_EQ(Manager.GetGlobalTime("Engine.u"), 0u);
  EXPECT_EQ(Manager.SetGlobalTime("Engine.u"), 0u);
  EXPECT_STREQ(*Manager.GetDefaultDirectory(), "");
  // The return values alone would not show that nothing happened, so the disc folder itself is
  // looked at.
  EXPECT_TRUE(Disc.Exists("System/Engine.u"));
  EXPECT_FALSE(Disc.Exists("New"));
  // The flag is cleared by hand so that the two calls can be told apart: Init(0) must leave the
  // drive alone and Init(1) must start it.
  DVDInitDone = 0;
  Manager.Init(0);
  EXPECT_EQ(DVDInitDone, 0u);
  Manager.Init(1);
  EXPECT_EQ(DVDInitDone, 1u);
}

TEST_F(DiscReaderTest, FindFilesListsMatchingFilesOfTheDirectory) {
  // Both trailing flags are set, yet the directory Sub.zulmap is expected in no result. The names
  // are compared in order, so the order of the listing counts too.
  auto Find = [this](const char* Wildcard) {
    TArray<FString> Found;
    Manager.FindFiles(Wildcard, Found, 1, 1);
    std::vector<std::string> Names;
    for (INT i = 0; i < Found.Num(); ++i) Names.push_back(*Found(i));
    return Names;
  };
  typedef std::vector<std::string> Names;
  EXPECT_EQ(Find("../Maps/*.zulmap"), (Names{"Beach.ZULMAP", "Town.zulmap"}));
  EXPECT_EQ(Find("../maps/t*"), (Names{"Town.zulmap"}));
  EXPECT_EQ(Find("../Maps/*"), (Names{"Beach.ZULMAP", "Old.zulmap.bak", "Town.zulmap"}));
  EXPECT_EQ(Find("*.u"), Names{}) << "no directory part: nothing";
  EXPECT_EQ(Find("../None/*"), Names{});
  EXPECT_EQ(Find("../../*"), Names{}) << "above the root";
  // "./" supplies the directory part that the bare "*.u" lacked, and it stands for the current
  // directory, System at the start.
  EXPECT_EQ(Find("./*.u"), (Names{"Engine.u"}));
  // The call answers 0 but still changes what "./" stands for, as the next search shows.
  EXPECT_EQ(Manager.SetDefaultDirectory("../Maps"), 0u);
  EXPECT_EQ(Find("./*.zulmap"), (Names{"Beach.ZULMAP", "Town.zulmap"}));
  // Found names are appended to what the array holds.
  TArray<FString> Found;
  // Placement new on a TArray adds one element and builds the string in it, so "x" is at index 0
  // and the first found name must be at 1.
  new (Found) FString("x");
  // A wildcard that starts with a slash is taken from the disc's root, whereas ToDvdFilename puts
  // such a name under /System/.
  Manager.FindFiles("/Maps/B*", Found, 1, 0);
  ASSERT_EQ(Found.Num(), 2);
  EXPECT_STREQ(*Found(1), "Beach.ZULMAP");
}

// A name ending in ".lin" is looked for both as it stands and with ".gz" added. Exactly one of the
// two must exist: the first gets the plain streaming reader, the second the inflating one, and
// finding both or neither gives null.
TEST_F(DiscReaderTest, RecordingsPickTheirReaderByWhatIsOnTheDisc) {
  Disc.WriteFile("Both.lin", "plain");
  Disc.WriteFile("Both.lin.gz", Gzip("plain"));
  Disc.WriteFile("Plain.lin", Noise(1000));
  Disc.WriteFile("Packed.lin.gz", Gzip(Noise(1000)));
  // 3145728 bytes is 3 * 1024 * 1024, the largest size that still gets the 102400-byte buffer. One
  // byte more moves the file to the 1048576-byte buffer.
  Disc.WriteFile("Exact.lin", Noise(3145728));
  Disc.WriteFile("Larger.lin", Noise(3145729));
  EXPECT_EQ(Open("../Both.lin"), nullptr);
  EXPECT_EQ(Open("../Neither.lin"), nullptr);
  // The ".gz" is only ever added to a name ending in ".lin", so this one asks for
  // "Packed.lin.gz.lin" and "Packed.lin.gz.lin.gz", and neither exists.
  EXPECT_EQ(Open("../Packed.lin.gz.lin"), nullptr);

  struct Case {
    const char* Name;
    bool Gunzip;
    INT BufferSize;
  } Cases[] = {
      {"../Plain.lin", false, 102400},
      {"../Packed.lin", true, 102400},
      {"../Exact.lin", false, 102400},
      {"../Larger.lin", false, 1048576},
  };
  for (const Case& C : Cases) {
    std::unique_ptr<FArchive> R = Open(C.Name);
    ASSERT_TRUE(R) << C.Name;
    auto* S = dynamic_cast<FArchiveFileReaderOrbDVDStreaming*>(R.get());
    ASSERT_NE(S, nullptr) << C.Name;
    // The first cast succeeds for both kinds of recording, so this second one is what tells the
    // inflating reader from the plain one.
    EXPECT_EQ(dynamic_cast<FArchiveFileReaderOrbDVDStreamingGunzip*>(R.get()) != nullptr, C.Gunzip) << C.Name;
    EXPECT_EQ(S->GetBufferSize(), C.BufferSize) << C.Name;
    EXPECT_TRUE(R->Close());
  }
  // The name test is case-sensitive: ".LIN" is an ordinary file.
  Disc.WriteFile("Upper.LIN", "x");
  std::unique_ptr<FArchive> R = Open("../Upper.LIN");
  EXPECT_NE(dynamic_cast<FArchiveCachedReader<FArchiveFileReaderOrbDVD>*>(R.get()), nullptr);
}

TEST_F(DiscReaderTest, StreamingReadsAcrossBlocksWhicheverBufferHoldsThem) {
  const std::string Want = Noise(350000, 3);
  Disc.WriteFile("Map.lin", Want);
  std::unique_ptr<FArchive> R = Open("../Map.lin");
  ASSERT_TRUE(R);
  auto* S = dynamic_cast<FArchiveFileReaderOrbDVDStreaming*>(R.get());
  ASSERT_NE(S, nullptr);
  // Reads that straddle block boundaries (blocks alternate between the two
  // buffers), small reads, and one read spanning two whole blocks.
  const INT Sizes[] = {1, 7, 102390, 10, 205000, 1000, 41592};
  // The position after each read is 1, 8, 102398, 102408, 307408, 308408 and 350000. The fourth
  // read crosses the boundary at 102400, and the fifth crosses those at 204800 and 307200.
  INT Pos = 0;
  for (INT Size : Sizes) {
    ASSERT_LE(Pos + Size, 350000);
    EXPECT_EQ(ReadBytes(*R, Size), Want.substr(size_t(Pos), size_t(Size))) << "at " << Pos;
    Pos += Size;
    EXPECT_EQ(R->Tell(), Pos);
  }
  EXPECT_EQ(Pos, 350000);
  EXPECT_FALSE(R->ArIsError);
  EXPECT_TRUE(R->Close());

  // Blocks were read forward at priority 1, the last one rounded up to 32 bytes.
  const auto Reads = ReadsOf(DVDConvertPathToEntrynum("/Map.lin"));
  // Seven reads by the caller cost four transfers, so no block was fetched twice.
  ASSERT_EQ(Reads.size(), 4u);
  const INT Offsets[] = {0, 102400, 204800, 307200};
  const INT Lengths[] = {102400, 102400, 102400, 42816};  // 350000 - 307200 = 42800 -> 42816
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Reads[i].Offset, Offsets[i]);
    EXPECT_EQ(Reads[i].Length, Lengths[i]);
    EXPECT_EQ(Reads[i].Priority, 1);
  }
  // The counter grows by a full buffer for each block, the short last one included: 409600 for a
  // file of 350000 bytes.
  EXPECT_EQ(GLinearBytesSerialized.load(), 4 * 102400);
}

TEST_F(DiscReaderTest, TheNextBlockIsRequestedBeforeTheCallerAsksForIt) {
  const std::string Want = Noise(300000, 4);
  Disc.WriteFile("Map.lin", Want);
  std::unique_ptr<FArchive> R = Open("../Map.lin");
  ASSERT_TRUE(R);
  const int32_t Entry = DVDConvertPathToEntrynum("/Map.lin");
  EXPECT_EQ(ReadBytes(*R, 16), Want.substr(0, 16));
  auto Reads = ReadsOf(Entry);
  // Sixteen bytes were asked for, but two blocks were requested: the one that holds them and the
  // one after it.
  ASSERT_EQ(Reads.size(), 2u);
  EXPECT_EQ(Reads[1].Offset, 102400);
  // While the caller reads on in block 0 nothing more is asked of the disc.
  EXPECT_EQ(ReadBytes(*R, 102384), Want.substr(16, 102384));
  EXPECT_EQ(ReadsOf(Entry).size(), 2u);
  // Entering block 1 (already read) asks for block 2.
  EXPECT_EQ(ReadBytes(*R, 1), Want.substr(102400, 1));
  Reads = ReadsOf(Entry);
  ASSERT_EQ(Reads.size(), 3u);
  EXPECT_EQ(Reads[2].Offset, 204800);
  EXPECT_TRUE(R->Close());
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END) << "Close waits for the read in flight";
}

TEST_F(DiscReaderTest, StreamingSeeksBackAndReadsPastTheEndAreHandled) {
  const std::string Want = Noise(250000, 5);
  Disc.WriteFile("Map.lin", Want);
  std::unique_ptr<FArchive> R = Open("../Map.lin");
  ASSERT_TRUE(R);
  // Position 210000 is in block 2, which took over the buffer of block 0. The seek to 5 therefore
  // needs block 0 from the disc again.
  EXPECT_EQ(ReadBytes(*R, 210000), Want.substr(0, 210000));
  R->Seek(5);
  EXPECT_EQ(ReadBytes(*R, 300), Want.substr(5, 300));
  R->Seek(249990);
  // The last ten bytes end exactly at 250000, which is still inside the file and must not raise
  // the flag.
  EXPECT_EQ(ReadBytes(*R, 10), Want.substr(249990, 10));
  EXPECT_FALSE(R->ArIsError);
  // Past the end the rest is zeros and the error is flagged (the block's padding
  // is never served as file bytes).
  R->Seek(249995);
  EXPECT_EQ(ReadBytes(*R, 10), Want.substr(249995, 5) + std::string(5, '\0'));
  EXPECT_TRUE(R->ArIsError);
  // The flag is cleared by hand before each further case, so that each one has to raise it anew.
  R->ArIsError = 0;
  R->Seek(400000);
  EXPECT_EQ(ReadBytes(*R, 4), std::string(4, '\0'));
  EXPECT_TRUE(R->ArIsError);
  R->ArIsError = 0;
  // A position before the start is handled like one beyond the end: no byte is served and the
  // error shows on the read.
  R->Seek(-8);
  EXPECT_EQ(ReadBytes(*R, 4), std::string(4, '\0'));
  EXPECT_TRUE(R->ArIsError);
  EXPECT_FALSE(R->Close());
}

TEST_F(DiscReaderTest, TheFastPathWindowEndsWithTheFilesBytes) {
  const std::string Want = Noise(150000, 6);
  Disc.WriteFile("Map.lin", Want);
  std::unique_ptr<FArchive> R = Open("../Map.lin");
  auto* S = dynamic_cast<FArchiveFileReaderOrbDVDStreaming*>(R.get());
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->InitFastPath(), 0) << "nothing buffered yet";
  EXPECT_EQ(S->FastPathNext, nullptr);
  EXPECT_EQ(ReadBytes(*R, 100), Want.substr(0, 100));
  ASSERT_EQ(S->InitFastPath(), 1);
  // The counter points at the reader's own position, so whoever takes bytes from the window has to
  // advance it together with FastPathNext.
  EXPECT_EQ(*S->FastPathCounter, 100);
  EXPECT_EQ(S->FastPathEnd - S->FastPathNext, 102400 - 100);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(S->FastPathNext), 50), Want.substr(100, 50));
  // Serve 50 bytes from the window as the archive manager does.
  S->FastPathNext += 50;
  *S->FastPathCounter += 50;
  // The reader must carry on from 150, which it can only know from the counter and pointer moved
  // outside it.
  EXPECT_EQ(ReadBytes(*R, 10), Want.substr(150, 10));
  R->Seek(149000);
  EXPECT_EQ(ReadBytes(*R, 10), Want.substr(149000, 10));
  ASSERT_EQ(S->InitFastPath(), 1);
  // The buffer for block 1 has room up to 204800, but the file ends at 150000. The window stops
  // there, leaving 990 bytes.
  EXPECT_EQ(S->FastPathEnd - S->FastPathNext, 150000 - 149010);
  // Standing exactly at the end leaves nothing to offer, so no window is given.
  R->Seek(150000);
  EXPECT_EQ(S->InitFastPath(), 0);
  EXPECT_TRUE(R->Close());
}

TEST_F(DiscReaderTest, GzipRecordingsInflateAndCountDecompressedBytes) {
  // The noise hardly compresses and so fills several input buffers, while the run of 'z' turns a
  // few input bytes into a great deal of output. Both ways of running out of buffer are met.
  const std::string Want = Noise(400000, 7) + std::string(200000, 'z');
  const std::string Packed = Gzip(Want);
  // If the packed data fitted into a few blocks, the test would pass without refilling the input
  // often enough to mean anything.
  ASSERT_GT(Packed.size(), 102400u * 3);
  Disc.WriteFile("Map.lin.gz", Packed);
  std::unique_ptr<FArchive> R = Open("../Map.lin");
  ASSERT_TRUE(R);
  auto* G = dynamic_cast<FArchiveFileReaderOrbDVDStreamingGunzip*>(R.get());
  ASSERT_NE(G, nullptr);
  // TotalSize is the size of the packed file while Tell counts inflated bytes, so here the
  // position ends well beyond the total size.
  EXPECT_EQ(R->TotalSize(), INT(Packed.size()));
  // The sizes add up to 600000, the whole text. The last read starts at 350008 and runs from the
  // noise into the 'z' part at 400000.
  const INT Sizes[] = {3, 100000, 4, 250000, 1, 249992};
  INT Pos = 0;
  for (INT Size : Sizes) {
    EXPECT_EQ(ReadBytes(*R, Size), Want.substr(size_t(Pos), size_t(Size))) << "at " << Pos;
    Pos += Size;
    EXPECT_EQ(R->Tell(), Pos);
    R->Seek(0);  // does nothing
    EXPECT_EQ(R->Tell(), Pos);
  }
  EXPECT_EQ(Pos, INT(Want.size()));
  EXPECT_FALSE(R->ArIsError);
  // The stream is over: a further read is refused, not a loop.
  EXPECT_EQ(ReadBytes(*R, 1), std::string(1, '\0'));
  EXPECT_TRUE(R->ArIsError);
  EXPECT_FALSE(R->Close());
}

TEST_F(DiscReaderTest, GzipFastPathWindowIsTheInflatedOutput) {
  const std::string Want = Noise(5000, 8);
  Disc.WriteFile("Map.lin.gz", Gzip(Want));
  std::unique_ptr<FArchive> R = Open("../Map.lin");
  auto* G = dynamic_cast<FArchiveFileReaderOrbDVDStreamingGunzip*>(R.get());
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->InitFastPath(), 0);
  EXPECT_EQ(ReadBytes(*R, 1000), Want.substr(0, 1000));
  ASSERT_EQ(G->InitFastPath(), 1);
  EXPECT_EQ(*G->FastPathCounter, 1000);
  // All 5000 bytes were inflated for the first read, so the window holds the 4000 not yet served,
  // counted in inflated bytes.
  EXPECT_EQ(G->FastPathEnd - G->FastPathNext, 4000);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(G->FastPathNext), 4000), Want.substr(1000));
  EXPECT_TRUE(R->Close());
}

TEST_F(DiscReaderTest, BrokenGzipEndsInAnErrorNotALoop) {
  const std::string Want = Noise(300000, 9);
  const std::string Packed = Gzip(Want);
  std::string Corrupt = Packed;
  for (size_t i = 150000; i < 150064; ++i) Corrupt[i] = char(~Corrupt[i]);
  std::string BadTrailer = Packed;
  // A gzip stream ends with four CRC bytes and four length bytes, so the sixth byte from the end
  // is the third one of the CRC.
  BadTrailer[BadTrailer.size() - 6] ^= 0x55;  // the CRC
  // Where neither flag is set, only the error is checked, since flipped bits may inflate to wrong
  // bytes before they are noticed. Cutting four bytes removes only the length field, so all the
  // data still arrives.
  struct Case {
    const char* Name;
    std::string Bytes;
    bool Prefix;    // a truncated stream serves exactly the bytes it holds
    bool AllData;   // every data byte is there: the fault shows on the next read
  } Cases[] = {
      {"Truncated", Packed.substr(0, Packed.size() / 2), true, false},
      {"TruncatedHeader", Packed.substr(0, 5), true, false},
      {"TruncatedTrailer", Packed.substr(0, Packed.size() - 4), false, true},
      {"Corrupt", Corrupt, false, false},
      {"BadCrc", BadTrailer, false, false},
      {"NotGzip", Want, true, false},
      {"Empty", "", true, false},
  };
  for (const Case& C : Cases) {
    const std::string Name = std::string("../") + C.Name + ".lin";
    Disc.WriteFile(std::string(C.Name) + ".lin.gz", C.Bytes);
    std::unique_ptr<FArchive> R = Open(Name.c_str());
    ASSERT_TRUE(R) << C.Name;
    // The whole original text is asked for in one read, so a short or broken stream has to show
    // its error in this very call unless AllData is set.
    const std::string Got = ReadBytes(*R, INT(Want.size()));
    if (C.AllData) {
      EXPECT_EQ(Got, Want) << C.Name;
      EXPECT_FALSE(R->ArIsError) << C.Name;
      EXPECT_EQ(ReadBytes(*R, 1), std::string(1, '\0')) << C.Name;
    }
    EXPECT_TRUE(R->ArIsError) << C.Name;
    EXPECT_FALSE(R->Close()) << C.Name;
    if (C.Prefix) {
      // What was served is the start of the stream's data; the rest is zeros.
      size_t Good = 0;
      while (Good < Got.size() && Got[Good] == Want[Good]) ++Good;
      EXPECT_LT(Good, Want.size()) << C.Name;
      EXPECT_EQ(Got.substr(Good), std::string(Got.size() - Good, '\0')) << C.Name;
    }
  }
}

TEST_F(DiscReaderTest, ADiscProblemDuringAReadIsHandedToTheDiscErrorCheck) {
  std::unique_ptr<FArchive> R = Open("Engine.u");
  ASSERT_TRUE(R);
  const int64_t Before = HostDVDDriveStatusPolls();
  // The drive reports the missing disc for five polls and is then well again, so the read can
  // finish by itself.
  HostDVDSetDriveStatus(DVD_STATE_NO_DISK, 5);
  testing::internal::CaptureStdout();
  // The problem delays the read but does not spoil it: the bytes are right and the error flag
  // stays down.
  EXPECT_EQ(ReadBytes(*R, 64), Noise(100000, 1).substr(0, 64));
  const std::string Out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(R->ArIsError);
  EXPECT_NE(Out.find("Disc error 4: Please insert the Game Disc."), std::string::npos) << Out;
  EXPECT_NE(Out.find("Disc error 4 cleared"), std::string::npos) << Out;
  EXPECT_GE(HostDVDDriveStatusPolls() - Before, 5);
  // The check waited in 50 ms steps of the (test) clock.
  EXPECT_GE(OSGetTime(), OSMillisecondsToTicks(50) * 4);
}

TEST_F(DiscReaderTest, ADiscProblemDuringStreamingIsHandedToTheDiscErrorCheck) {
  const std::string Want = Noise(250000, 10);
  Disc.WriteFile("Map.lin", Want);
  std::unique_ptr<FArchive> R = Open("../Map.lin");
  ASSERT_TRUE(R);
  HostDVDSetDriveStatus(DVD_STATE_RETRY, 3);
  testing::internal::CaptureStdout();
  // The read goes on from block 0 into block 1 while the drive recovers, and the data must still
  // join up.
  EXPECT_EQ(ReadBytes(*R, 200000), Want.substr(0, 200000));
  const std::string Out = testing::internal::GetCapturedStdout();
  EXPECT_NE(Out.find("Disc error 11: The Game Disc could not be read."), std::string::npos) << Out;
  EXPECT_FALSE(R->ArIsError);
  EXPECT_TRUE(R->Close());
}

TEST_F(DiscReaderTest, FailedDeviceReadsReachTheCaller) {
  Disc.WriteFile("Map.lin", Noise(250000, 11));
  Disc.WriteFile("Packed.lin.gz", Gzip(Noise(250000, 12)));
  // One name for each kind of reader: cached, streaming and inflating.
  const char* Names[] = {"Engine.u", "../Map.lin", "../Packed.lin"};
  for (const char* Name : Names) {
    std::unique_ptr<FArchive> R = Open(Name);
    ASSERT_TRUE(R) << Name;
    // Set after Open, so that the failure meets the reader's own transfer of data.
    HostDVDFailNextRead();
    const std::string Got = ReadBytes(*R, 1000);
    EXPECT_TRUE(R->ArIsError) << Name;
    EXPECT_EQ(Got, std::string(1000, '\0')) << Name;
    EXPECT_FALSE(R->Close()) << Name;
  }
  // A failed streaming block is read again when asked for again.
  std::unique_ptr<FArchive> R = Open("../Map.lin");
  HostDVDFailNextRead();
  ReadBytes(*R, 10);
  EXPECT_TRUE(R->ArIsError);
  R->Seek(0);
  EXPECT_EQ(ReadBytes(*R, 10), Noise(250000, 11).substr(0, 10));
}

TEST_F(DiscReaderTest, AFatalDriveErrorEndsTheProgram) {
  // The statement runs in a child process, so the exit does not end the test program. The text is
  // matched against the child's error output, not the standard output that the tests above
  // capture.
  EXPECT_EXIT(
      {
        std::unique_ptr<FArchive> R = Open("Engine.u");
        HostDVDSetDriveStatus(DVD_STATE_FATAL_ERROR);
        ReadBytes(*R, 16);
      },
      testing::ExitedWithCode(1), "An error has occurred");
}

namespace {
// Kept outside the test because the lambda that counts has no captures and can only reach a
// variable of static lifetime.
INT GServed = 0;
}

TEST_F(DiscReaderTest, TheDiscErrorCheckWaitsOnlyForDiscProblemsAndAlwaysServesTheButtons) {
  GDiscErrorServeRequests = [] { ++GServed; };
  FOrbDVDError Check;
  const int64_t Before = HostDVDDriveStatusPolls();
  // The list leaves out 4, 6 and 11, the statuses that make the check wait. For these ten it must
  // neither poll the drive nor let time pass, yet still serve the buttons once for each call.
  const INT NoProblem[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 12};
  for (INT Status : NoProblem) Check.TestForError(Status);
  EXPECT_EQ(HostDVDDriveStatusPolls(), Before);
  EXPECT_EQ(OSGetTime(), 0);
  EXPECT_EQ(GServed, INT(ARRAY_COUNT(NoProblem)));
  for (INT Status : {DVD_STATE_NO_DISK, DVD_STATE_WRONG_DISK, DVD_STATE_RETRY}) {
    HostDVDSetDriveStatus(Status, 3);
    const int64_t At = HostDVDDriveStatusPolls();
    GServed = 0;
    Check.TestForError(Status);
    EXPECT_EQ(HostDVDDriveStatusPolls() - At, 4) << Status;  // three with the problem, one without
    EXPECT_EQ(GServed, 5) << Status;  // once per poll while waiting, once at the end
  }
  // The hook is taken out again so that disc checks in later tests do not go on counting.
  GDiscErrorServeRequests = nullptr;
}

// Uses the reader without the cache in front of it, so the caller has to meet the disc's rules on
// alignment and length itself.
TEST_F(DiscReaderTest, PlainReaderRequestsOutsideTheDiscsRulesFail) {
  FArchiveFileReaderOrbDVD R("Engine.u", nullptr);
  ASSERT_EQ(R.TotalSize(), 100000);
  alignas(32) char Buf[128];
  R.Serialize(Buf, 64);
  EXPECT_FALSE(R.ArIsError);
  EXPECT_EQ(std::string(Buf, 64), Noise(100000, 1).substr(0, 64));
  R.Seek(0);
  R.Serialize(Buf, 10);  // not a multiple of 32
  EXPECT_TRUE(R.ArIsError);
  // Buf still held bytes of the first read, so the zeros show that the reader clears the caller's
  // memory when a request fails.
  EXPECT_EQ(std::string(Buf, 10), std::string(10, '\0'));
  EXPECT_FALSE(R.Close());
  // The constructor cannot return a failure, so a missing file shows as -1 for both size and entry
  // number.
  FArchiveFileReaderOrbDVD Missing("Missing.u", nullptr);
  EXPECT_EQ(Missing.TotalSize(), -1);
  EXPECT_EQ(Missing.GetOrbEntryNum(), -1);
}

TEST_F(DiscReaderTest, SeeksGoOneAtATimeAndRefusalsDoNotHang) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Engine.u", &Info));
  EXPECT_EQ(appDVDSeek(&Info, 4096), 0);
  // The file has 100000 bytes. A target beyond it must come back at once with an error, not wait
  // for a seek that never starts, and the next seek must work again.
  EXPECT_EQ(appDVDSeek(&Info, 200000), DVD_RESULT_FATAL_ERROR);
  EXPECT_EQ(appDVDSeek(&Info, 0), 0);
  alignas(32) char Buf[64];
  // Buf + 1 breaks the 32-byte alignment, so the request is refused. The next line asks for 32
  // bytes at offset 32 and gets the byte count back.
  EXPECT_EQ(appDVDReadSync(&Info, Buf + 1, 32, 0), -1);
  EXPECT_EQ(appDVDReadSync(&Info, Buf, 32, 32), 32);
  EXPECT_EQ(std::string(Buf, 32), Noise(100000, 1).substr(32, 32));
  DVDClose(&Info);
  // A closed file is refused like a bad offset, with a result and without waiting.
  EXPECT_EQ(appDVDSeek(&Info, 0), DVD_RESULT_FATAL_ERROR);
}
