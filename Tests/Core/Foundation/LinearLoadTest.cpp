// Linear-load recordings: recording the reads of a load through the linear
// manager, replaying them without seeks, the run log of the indirect
// recorder, and the checks that keep a recording that does not match from
// being served as data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Support/ArchiveBuilder.h"
#include "Core/Foundation/FileManagerArc.h"
#include "Core/Foundation/FileManagerLinear.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Core/Foundation/OutputDevice.h"
#include "Tests/Support/RecordingBuilder.h"

#include "Platform/DVD/DVD.h"
#include "Core/Foundation/FileManagerOrbDVD.h"
#include "Platform/Host/HostSettings.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/LogCapture.h"
#include <zlib.h>

namespace {

// Both names point one folder up. The disc tests below therefore write Vmo.umd and Town-nc.lin at
// the root of the temporary disc, and the same constants find them there.
const char* const ArcPath = "../Vmo.umd";
const char* const LinPath = "../Town-nc.lin";

// Adding i >> 8 keeps the text from repeating every 256 bytes. With seed 1, offset 0 holds 7 and
// offset 256 holds 8, where i * 31 alone would give the same byte at both. A read served from the
// wrong offset or the wrong item therefore shows up as different text.
std::string Pattern(size_t Size, int Seed) {
  std::string Out(Size, '\0');
  for (size_t i = 0; i < Size; i++) Out[i] = char((i * 31 + size_t(Seed) * 7 + (i >> 8)) & 0xFF);
  return Out;
}

// The buffer starts as zeros, and the tests for refused reads expect exactly Count zero bytes
// back. A count of zero makes no call to the archive at all.
std::string ReadN(FArchive* Ar, INT Count) {
  std::string Out(size_t(Count), '\0');
  if (Count) Ar->Serialize(Out.data(), Count);
  return Out;
}

// A load as the package code makes it: several items open at once, seeks
// back and forth, small and large reads, numbers through the byte order.
std::vector<std::string> RunLoad(FFileManagerArc& Arc) {
  // A good load gives eight strings: seven results and one "error", which comes from the read past
  // the end of Town. Tests that only check for size 8 rely on this count.
  std::vector<std::string> Out;
  FArchive* Core = Arc.CreateFileReader("Core.u");
  FArchive* Town = Arc.CreateFileReader("../Maps/Town.zulmap");
  if (!Core || !Town) return {"no reader"};
  Out.push_back(ReadN(Core, 100));
  Town->Seek(2000);
  Out.push_back(ReadN(Town, 500));
  // Offset 4000 plus 1000 bytes ends exactly at Core's size of 5000, so this read must succeed
  // without an error.
  Core->Seek(4000);
  Out.push_back(ReadN(Core, 1000));
  INT Number = 0;
  Town->Seek(0);
  *Town << Number;
  Out.push_back(std::to_string(Number));
  Core->Seek(10);
  Out.push_back(ReadN(Core, 20));
  FArchive* Engine = Arc.CreateFileReader("Engine.u");
  Out.push_back(Engine ? ReadN(Engine, Engine->TotalSize()) : "no engine");
  // A read that runs past its item gets the item's bytes only.
  Town->Seek(2990);
  // Town has 3000 bytes, so 20 bytes from 2990 reach 10 past its end. This sets the reader's error
  // flag, which the loop below turns into the eighth string.
  Out.push_back(ReadN(Town, 20));
  for (FArchive* Ar : {Core, Town, Engine}) {
    if (Ar && Ar->GetError()) Out.push_back("error");
    delete Ar;
  }
  return Out;
}

class LinearLoadTest : public testing::Test {
protected:
  // The linear flags and the indirect recorder's state are global, so they are cleared for each
  // test. Without the reset, archive and run numbers would carry on from an earlier test and the
  // exact output compared below would not start at 0.
  void SetUp() override {
    SavedLog = GLog;
    GLog = &Log;
    GLinearLoad = GLinearSave = GLinearSaveIndirect = GLinearLoadingComplete = 0;
    FArchiveFileReaderSaveLinearIndirect::ResetIndirectState();
    FPackedArchiveBuilder Builder;
    // Items are stored under backslash paths from the archive's root, while RunLoad asks for them
    // as seen from System: "Core.u" and "../Maps/Town.zulmap". The sizes add up to 15000, which
    // the indirect test uses as the offset of the table.
    Builder.Add("System\\Core.u", Pattern(5000, 1))
        .Add("Maps\\Town.zulmap", Pattern(3000, 2))
        .Add("System\\Engine.u", Pattern(7000, 3));
    Archive = Builder.Build();
    Inner.SetFile(ArcPath, Archive);
  }
  // Log is a member of the fixture, so GLog must stop pointing at it before the fixture is
  // destroyed.
  void TearDown() override { GLog = SavedLog; }

  // Records one load by copying; returns what the load read.
  std::vector<std::string> Record() {
    // The managers are stacked: Arc reads through Linear, which reads from Inner. Linear is
    // declared first so that it outlives Arc, which holds a pointer to it. The mode is set
    // directly, so the global flags play no part here.
    FFileManagerLinear Linear(&Inner, ArcPath);
    Linear.Mode = LINEAR_SaveCopy;
    Linear.LinearFilename = LinPath;
    FFileManagerArc Arc(&Linear, ArcPath);
    Arc.Init(0);
    std::vector<std::string> Reads = RunLoad(Arc);
    Arc.CloseAr();
    return Reads;
  }

  FOutputDevice* SavedLog = nullptr;
  FLogCapture Log;
  FTestMemoryFileManager Inner;
  std::string Archive;
};

TEST_F(LinearLoadTest, ReplayReturnsTheRecordedBytesWithoutSeeks) {
  const std::vector<std::string> Recorded = Record();
  ASSERT_TRUE(Inner.HasFile(LinPath));
  const std::string Recording = Inner.GetFile(LinPath);
  // Header: the archive's size and the empty URL; the end mark last.
  std::string Header;
  AppendLE32(Header, uint32_t(Archive.size()));
  AppendArchiveString(Header, "");
  // Eight bytes are four for the archive's size, lowest byte first, and four for the length of the
  // empty URL.
  EXPECT_EQ(Recording.substr(0, 8), Header);
  EXPECT_EQ((unsigned char)Recording.back(), 0xB3);
  // The data is every byte the load read (trailer, table, then the reads).
  EXPECT_NE(Recording.find(Recorded[2]), std::string::npos);

  // Recording has already opened the archive, so the count is taken now and compared after the
  // replay instead of being expected to be zero.
  const int ArchiveReaders = Inner.Stats(ArcPath).Readers;
  FFileManagerLinear Linear(&Inner, ArcPath);
  GLinearLoad = 1;
  Linear.LinearFilename = LinPath;
  FFileManagerArc Arc(&Linear, ArcPath);
  Arc.Init(0);
  EXPECT_EQ(Linear.Mode, LINEAR_Load);
  ASSERT_NE(Arc.ArchiveReader, nullptr);
  // The reader reports the size of the recorded archive, taken from the header, and not the length
  // of the recording. The archive manager needs that size to find the trailer at the archive's
  // end.
  EXPECT_EQ(Arc.ArchiveReader->TotalSize(), INT(Archive.size()));
  const std::vector<std::string> Replayed = RunLoad(Arc);
  EXPECT_EQ(Replayed, Recorded);
  Arc.CloseAr();

  EXPECT_EQ(Inner.Stats(LinPath).Seeks, 0);
  // Equality means that header, data and end mark were all consumed, with nothing read twice and
  // nothing left over.
  EXPECT_EQ(Inner.Stats(LinPath).Bytes, (long long)Recording.size());
  EXPECT_EQ(Inner.Stats(ArcPath).Readers, ArchiveReaders);  // the archive itself was not opened
  EXPECT_TRUE(Log.Lines.empty()) << Log.First();
}

TEST_F(LinearLoadTest, ReplayReaderAnswersFromTheHeader) {
  std::vector<BYTE> Bytes;
  const std::string Rec = BuildRecording(12345, {"abc", "defg"}, "Town?Game=x");
  Bytes.assign(Rec.begin(), Rec.end());
  FArchiveFileReaderLoadLinear Replay(new FTestMemoryReader(Bytes), INT(Rec.size()), "t.lin");
  EXPECT_TRUE(Replay.IsLoading() && Replay.IsPersistent());
  EXPECT_EQ(Replay.TotalSize(), 12345);
  // Seek only changes the position the reader reports. The data still comes in recorded order:
  // after Seek(999) the first three bytes "abc" are served and Tell gives 1002, and after Seek(5)
  // the next four, "defg", follow.
  Replay.Seek(999);
  EXPECT_EQ(Replay.Tell(), 999);
  EXPECT_EQ(ReadN(&Replay, 3), "abc");
  EXPECT_EQ(Replay.Tell(), 1002);
  Replay.Seek(5);
  EXPECT_EQ(ReadN(&Replay, 4), "defg");
  // Close succeeds because the two reads used up all seven data bytes and the end mark comes next.
  EXPECT_TRUE(Replay.Close());
  EXPECT_FALSE(Replay.GetError());
}

TEST_F(LinearLoadTest, ReadsPastTheRecordingAreNotServed) {
  const std::string Rec = BuildRecording(100, {"abcd"});
  std::vector<BYTE> Bytes(Rec.begin(), Rec.end());
  // The end mark is never handed out as data, nor what lies beyond it.
  struct FCase {
    // The recording holds four data bytes. Reads of 4 and 1 fail on the second read with nothing
    // left. Reads of 3 and 2 fail with one byte left, and a single read of 6 fails at once.
    std::vector<INT> Reads;
    // What the final read must return. It is all zeros even when part of the request was still
    // there: in the case of 3 and 2 the remaining "d" is not handed out.
    std::string Last;
  } Cases[] = {
      {{4, 1}, std::string(1, '\0')},
      {{3, 2}, std::string(2, '\0')},
      {{6}, std::string(6, '\0')},
  };
  for (const FCase& C : Cases) {
    Log.Lines.clear();
    FArchiveFileReaderLoadLinear Replay(new FTestMemoryReader(Bytes), INT(Rec.size()), "t.lin");
    std::string Got;
    // Got is overwritten by each read, so only the last one, which runs past the end, is compared.
    for (INT N : C.Reads) Got = ReadN(&Replay, N);
    EXPECT_EQ(Got, C.Last);
    EXPECT_TRUE(Replay.GetError());
    EXPECT_TRUE(Log.Contains("runs past the recording t.lin"));
    EXPECT_FALSE(Replay.Close());
  }
}

TEST_F(LinearLoadTest, ALoadThatGoesOnPastTheRecordingIsReported) {
  Record();
  FFileManagerLinear Linear(&Inner, ArcPath);
  Linear.Mode = LINEAR_Load;
  Linear.LinearFilename = LinPath;
  FFileManagerArc Arc(&Linear, ArcPath);
  Arc.Init(0);
  // This uses up all the recorded data, so the next read has nothing left to be served from.
  RunLoad(Arc);
  // One more read than the recorded load made.
  FArchive* Core = Arc.CreateFileReader("Core.u");
  EXPECT_EQ(ReadN(Core, 8), std::string(8, '\0'));
  // The replay reader's failure must also show on the item reader, since that is the object a
  // caller checks.
  EXPECT_TRUE(Core->GetError());
  delete Core;
  EXPECT_TRUE(Log.Contains("runs past the recording ../Town-nc.lin"));
  Arc.CloseAr();
}

TEST_F(LinearLoadTest, EndMarkProblemsAreReported) {
  Record();
  const std::string Good = Inner.GetFile(LinPath);
  // Each case damages the tail of a good recording or stops the load early. The message depends on
  // where it is noticed: a missing last byte already makes the final read fail, while the others
  // are found when the reader is closed and the next byte is not the end mark.
  struct FCase {
    const char* What;
    std::string Recording;
    bool Complete;  // the load reads everything recorded
    const char* Message;
  } Cases[] = {
      {"wrong end mark", Good.substr(0, Good.size() - 1) + std::string(1, '\x00'), true, "without reaching the end mark"},
      // Without its end mark the last recorded byte is taken for it.
      {"no end mark", Good.substr(0, Good.size() - 1), true, "runs past the recording"},
      {"load ends early", Good, false, "without reaching the end mark"},
      {"extra bytes after the data", Good.substr(0, Good.size() - 1) + "\x01\xB3", true,
       "without reaching the end mark"},
  };
  for (const FCase& C : Cases) {
    Log.Lines.clear();
    Inner.SetFile(LinPath, C.Recording);
    FFileManagerLinear Linear(&Inner, ArcPath);
    Linear.Mode = LINEAR_Load;
    Linear.LinearFilename = LinPath;
    FFileManagerArc Arc(&Linear, ArcPath);
    Arc.Init(0);
    if (C.Complete) {
      RunLoad(Arc);
    } else {
      FArchive* Core = Arc.CreateFileReader("Core.u");
      ReadN(Core, 100);
      delete Core;
    }
    ASSERT_NE(Arc.ArchiveReader, nullptr) << C.What;
    // The reader is closed directly because its return value is under test; it has to happen
    // before Arc goes out of scope.
    EXPECT_FALSE(Arc.ArchiveReader->Close()) << C.What;
    EXPECT_TRUE(Log.Contains(C.Message)) << C.What;
  }
}

TEST_F(LinearLoadTest, ARecordingThatDoesNotMatchTheArchiveIsNotUsed) {
  const std::vector<std::string> Expected = Record();
  const std::string Good = Inner.GetFile(LinPath);
  std::string OtherSize = Good;
  // The size is stored lowest byte first, so this changes it by one, or by 255 if the byte wraps
  // from 0xFF to 0. In both cases it no longer equals the archive's size.
  OtherSize[0] = char(OtherSize[0] + 1);
  // The first case has a readable header with the wrong size. The others have no usable header:
  // two bytes are too short for the size, -2 is not a size, and a URL length of 0xFFFF cannot fit
  // in an eight-byte file.
  struct FCase {
    const char* What;
    std::string Recording;
    const char* Message;
  } Cases[] = {
      {"another source size", OtherSize, "is now"},
      {"no header", std::string("ab"), "no readable header"},
      {"negative source size", BuildRecording(-2, {"x"}), "no readable header"},
      {"URL beyond the file", std::string("\x10\0\0\0\xff\xff\0\0", 8), "no readable header"},
  };
  for (const FCase& C : Cases) {
    Log.Lines.clear();
    Inner.SetFile(LinPath, C.Recording);
    // Taken anew in each pass, because every refused recording makes the manager open the archive
    // itself once more.
    const int ArchiveReaders = Inner.Stats(ArcPath).Readers;
    FFileManagerLinear Linear(&Inner, ArcPath);
    Linear.Mode = LINEAR_Load;
    Linear.LinearFilename = LinPath;
    FFileManagerArc Arc(&Linear, ArcPath);
    Arc.Init(0);
    EXPECT_TRUE(Log.Contains(C.Message)) << C.What;
    // The archive is read as it is, and the load gets the right bytes.
    EXPECT_EQ(Inner.Stats(ArcPath).Readers, ArchiveReaders + 1) << C.What;
    EXPECT_EQ(RunLoad(Arc), Expected) << C.What;
    Arc.CloseAr();
  }
}

TEST_F(LinearLoadTest, AMissingRecordingLeavesTheArchiveManagerWithoutATable) {
  // The loose file has 5 bytes and the archived Core.u has 5000, so the size returned below tells
  // which of the two answered.
  Inner.SetFile("Core.u", "loose");
  FFileManagerLinear Linear(&Inner, ArcPath);
  Linear.Mode = LINEAR_Load;
  Linear.LinearFilename = LinPath;
  FFileManagerArc Arc(&Linear, ArcPath);
  Arc.Init(0);
  EXPECT_EQ(Arc.ArchiveReader, nullptr);
  EXPECT_EQ(Arc.FileSize("Core.u"), 5);
}

TEST_F(LinearLoadTest, LoadModeWithoutARecordingNameReadsTheArchive) {
  FFileManagerLinear Linear(&Inner, ArcPath);
  Linear.Mode = LINEAR_Load;
  FFileManagerArc Arc(&Linear, ArcPath);
  Arc.Init(0);
  ASSERT_NE(Arc.ArchiveReader, nullptr);
  EXPECT_EQ(Arc.FileSize("Core.u"), 5000);
  EXPECT_EQ(RunLoad(Arc).size(), 8u);
  // With no name to load from, the archive is opened directly, and only once for the whole load.
  EXPECT_EQ(Inner.Stats(ArcPath).Readers, 1);
}

TEST_F(LinearLoadTest, ModeComesFromTheGlobalFlagsOnce) {
  // The load flag wins over both save flags, and the indirect flag wins over plain copying and
  // needs no GLinearSave beside it. With no flag set the mode stays undecided.
  struct FCase {
    INT Load, Save, Indirect;
    INT Mode;
  } Cases[] = {
      {1, 1, 1, LINEAR_Load},         {0, 1, 1, LINEAR_SaveIndirect}, {0, 1, 0, LINEAR_SaveCopy},
      {0, 0, 1, LINEAR_SaveIndirect}, {0, 0, 0, LINEAR_Undecided},
  };
  Inner.SetFile("Other.u", "o");
  for (const FCase& C : Cases) {
    GLinearLoad = C.Load;
    GLinearSave = C.Save;
    GLinearSaveIndirect = C.Indirect;
    FFileManagerLinear Linear(&Inner, ArcPath);
    // Opening a reader is what settles the mode, even for a file that is not the archive.
    delete Linear.CreateFileReader("Other.u");
    EXPECT_EQ(Linear.Mode, C.Mode);
    // Once decided the mode stays.
    GLinearLoad = C.Mode == LINEAR_Load ? 0 : 1;
    GLinearSave = 0;
    GLinearSaveIndirect = C.Mode == LINEAR_Load ? 1 : 0;
    delete Linear.CreateFileReader("Other.u");
    EXPECT_EQ(Linear.Mode, C.Mode == LINEAR_Undecided ? INT(LINEAR_Load) : C.Mode);
  }
  // A preset mode is never replaced.
  GLinearLoad = 1;
  FFileManagerLinear Preset(&Inner, ArcPath);
  Preset.Mode = LINEAR_SaveIndirect;
  delete Preset.CreateFileReader("Other.u");
  EXPECT_EQ(Preset.Mode, LINEAR_SaveIndirect);
}

TEST_F(LinearLoadTest, OnlyTheArchiveNameIsWrapped) {
  Record();
  Inner.SetFile("Other.u", "other");
  FFileManagerLinear Linear(&Inner, ArcPath);
  Linear.Mode = LINEAR_Load;
  Linear.LinearFilename = LinPath;
  // Another name passes through unchanged.
  FArchive* Other = Linear.CreateFileReader("Other.u");
  ASSERT_NE(Other, nullptr);
  EXPECT_EQ(ReadN(Other, 5), "other");
  EXPECT_EQ(dynamic_cast<FArchiveFileReaderLoadLinear*>(Other), nullptr);
  delete Other;
  // The archive's name in other letter case is still the target.
  FArchive* Replay = Linear.CreateFileReader("../VMO.UMD");
  EXPECT_NE(dynamic_cast<FArchiveFileReaderLoadLinear*>(Replay), nullptr);
  static_cast<FArchiveFileReaderLoadLinear*>(Replay)->Discard();
  delete Replay;
  // Everything else reaches the inner manager.
  EXPECT_EQ(Linear.FileSize("Other.u"), 5);
  EXPECT_TRUE(Linear.Exists("Other.u"));
  EXPECT_FALSE(Linear.Exists("Missing.u"));
  EXPECT_EQ(Linear.Bloat("Other.u", 100), 0);
  TArray<FString> Found;
  Linear.FindFiles("*.u", Found, 1, 0);
  // Only Other.u matches "*.u"; the archive and the recording in the same manager end in .umd and
  // .lin.
  EXPECT_EQ(Found.Num(), 1);
  EXPECT_TRUE(Linear.Delete("Other.u", 1));
  EXPECT_FALSE(Inner.HasFile("Other.u"));
}

TEST_F(LinearLoadTest, RecordingWithoutAWriterStillReads) {
  Inner.bRefuseWriters = true;
  FFileManagerLinear Linear(&Inner, ArcPath);
  Linear.Mode = LINEAR_SaveCopy;
  Linear.LinearFilename = LinPath;
  FFileManagerArc Arc(&Linear, ArcPath);
  Arc.Init(0);
  // The load must still deliver all eight results when the recording cannot be created; the
  // failure only shows in the log.
  EXPECT_EQ(RunLoad(Arc).size(), 8u);
  Arc.CloseAr();
  EXPECT_FALSE(Inner.HasFile(LinPath));
  EXPECT_TRUE(Log.Contains("cannot be written"));
}

// A run is a stretch of adjacent reads from one archive, and the open run is shared by all
// recorders. It is printed when a read does not continue it or when its recorder closes. Each line
// gives the run number, archive number, offset and length, and appears twice.
TEST_F(LinearLoadTest, IndirectRecorderLogsRunsOfReads) {
  std::vector<BYTE> A(200, 'a'), B(50, 'b');
  testing::internal::CaptureStdout();
  {
    FArchiveFileReaderSaveLinearIndirect RecA(new FTestMemoryReader(A), "../a.lin");
    FArchiveFileReaderSaveLinearIndirect RecB(new FTestMemoryReader(B), "../b.lin");
    BYTE Buf[16];
    RecA.Serialize(Buf, 10);
    RecA.Serialize(Buf, 5);  // adjacent: the same run
    RecA.Seek(100);
    RecA.Serialize(Buf, 4);  // elsewhere: a new run
    RecB.Serialize(Buf, 3);  // another archive: a new run
    // A stands at 104 after its read of 4 bytes at 100. The read from B has closed that run, so
    // these 2 bytes start run 3 at 104 instead of extending run 1 to 6 bytes.
    RecA.Serialize(Buf, 2);  // adjacent to A's run, but B read in between
    EXPECT_TRUE(RecA.Close());  // prints the open run
    EXPECT_TRUE(RecB.Close());  // nothing open
  }
  const std::string Out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Out,
            "new 0:../a.lin\n"
            "new 1:../b.lin\n"
            "R;000000;0 0000000000(0000015)\n"
            "R;000000;0 0000000000(0000015)\n"
            "R;000001;0 0000000100(0000004)\n"
            "R;000001;0 0000000100(0000004)\n"
            "R;000002;1 0000000000(0000003)\n"
            "R;000002;1 0000000000(0000003)\n"
            "R;000003;0 0000000104(0000002)\n"
            "R;000003;0 0000000104(0000002)\n");
}

TEST_F(LinearLoadTest, IndirectModeThroughTheManager) {
  Inner.SetFile("Other.u", "o");
  testing::internal::CaptureStdout();
  {
    FFileManagerLinear Linear(&Inner, ArcPath);
    // Both save flags are set, so indirect recording is chosen over copying.
    GLinearSave = GLinearSaveIndirect = 1;
    Linear.LinearFilename = LinPath;
    FFileManagerArc Arc(&Linear, ArcPath);
    Arc.Init(0);
    FArchive* Core = Arc.CreateFileReader("Core.u");
    // Two reads of 64 bytes side by side must appear as a single run of 128 at Core's offset.
    ReadN(Core, 64);
    ReadN(Core, 64);
    delete Core;
    Arc.CloseAr();
  }
  const std::string Out = testing::internal::GetCapturedStdout();
  const INT CoreOffset = 0;  // the first item starts the file
  // The three items take 5000 + 3000 + 7000 bytes and the table follows them. It runs up to the
  // trailer, the last 20 bytes, which is read first; hence the order trailer, table, Core.
  const INT TableOffset = 15000;
  const INT ArchiveSize = INT(Archive.size());
  // The text is 21 characters for the first line and six lines of 31, 207 in all, so it fits
  // without being cut.
  char Expected[512];
  snprintf(Expected, sizeof(Expected),
           "new 0:../Town-nc.lin\n"
           "R;000000;0 %010d(0000020)\nR;000000;0 %010d(0000020)\n"
           "R;000001;0 %010d(%07d)\nR;000001;0 %010d(%07d)\n"
           "R;000002;0 %010d(0000128)\nR;000002;0 %010d(0000128)\n",
           ArchiveSize - 20, ArchiveSize - 20, TableOffset, ArchiveSize - 20 - TableOffset, TableOffset,
           ArchiveSize - 20 - TableOffset, CoreOffset, CoreOffset);
  EXPECT_EQ(Out, Expected);
  // Indirect recording only prints its log; it creates no file under LinearFilename.
  EXPECT_FALSE(Inner.HasFile(LinPath));
}


// A load recorded in memory, replayed from the disc through its streaming
// reader, plain or gzip-compressed; the archive manager's fast path serves
// the small reads straight from the streaming buffer.
class DiscReplayTest : public LinearLoadTest {
protected:
  // The base SetUp must run first, since it builds Archive and clears the flags. The recording is
  // still made in memory through Inner, and each test then puts it on the disc in its own form.
  void SetUp() override {
    LinearLoadTest::SetUp();
    HostResetSettings();
    HostSettings().Disc = Disc.Path();
    HostDVDReset();
    Disc.WriteFile("Vmo.umd", Archive);
    Expected = Record();
    Recording = Inner.GetFile(LinPath);
  }
  void TearDown() override {
    // Outstanding disc reads must finish before the temporary directory is removed along with the
    // fixture.
    EXPECT_TRUE(HostDVDWaitIdle());
    LinearLoadTest::TearDown();
  }

  // Replays from the disc; the reads of the load, then one more read.
  void Replay(const char* What) {
    FFileManagerOrbDVD DiscManager;
    FFileManagerLinear Linear(&DiscManager, ArcPath);
    GLinearLoad = 1;
    Linear.LinearFilename = LinPath;
    FFileManagerArc Arc(&Linear, ArcPath);
    // Drops the requests logged so far, so the checks below see only those of this replay.
    HostDVDClearRequests();
    Arc.Init(0);
    ASSERT_NE(dynamic_cast<FArchiveFileReaderLoadLinear*>(Arc.ArchiveReader), nullptr) << What;
    EXPECT_EQ(RunLoad(Arc), Expected) << What;
    // Must be checked before the extra read further down, which is expected to log a message.
    EXPECT_TRUE(Log.Lines.empty()) << What;

    // No seeks at all, and the archive itself is never read.
    const int32_t ArchiveEntry = DVDConvertPathToEntrynum("/Vmo.umd");
    for (const FHostDVDRequest& R : HostDVDRequests()) {
      EXPECT_FALSE(R.Seek) << What;
      EXPECT_NE(R.Entry, ArchiveEntry) << What;
    }

    // A read the recorded load did not make is not served.
    FArchive* Core = Arc.CreateFileReader("Core.u");
    EXPECT_EQ(ReadN(Core, 3), std::string(3, '\0')) << What;
    EXPECT_TRUE(Core->GetError()) << What;
    delete Core;
    EXPECT_TRUE(Log.Contains("runs past the recording")) << What;
    Arc.CloseAr();
  }

  FTempDir Disc;
  std::vector<std::string> Expected;
  std::string Recording;
};

TEST_F(DiscReplayTest, PlainRecordingReplays) {
  Disc.WriteFile("Town-nc.lin", Recording);
  Replay("plain");
}

TEST_F(DiscReplayTest, GzipRecordingReplays) {
  // The file on the disc has .gz added, while Replay still asks for the plain name.
  Disc.WriteFile("Town-nc.lin.gz", GzipStored(Recording, 1000));
  Replay("gzip");
}

// A recording compressed by zlib's deflate (as the gzip tool makes them).
TEST_F(DiscReplayTest, DeflatedRecordingReplays) {
  z_stream S = {};
  // Window bits of 31 are 15 for the largest window plus 16, which tells zlib to write a gzip
  // header and trailer.
  ASSERT_EQ(deflateInit2(&S, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string Out(deflateBound(&S, uLong(Recording.size())) + 64, '\0');
  S.next_in = reinterpret_cast<Bytef*>(Recording.data());
  S.avail_in = uInt(Recording.size());
  S.next_out = reinterpret_cast<Bytef*>(Out.data());
  S.avail_out = uInt(Out.size());
  // The output buffer is sized from deflateBound, so a single call with Z_FINISH must complete the
  // stream.
  ASSERT_EQ(deflate(&S, Z_FINISH), Z_STREAM_END);
  Out.resize(S.total_out);
  deflateEnd(&S);
  Disc.WriteFile("Town-nc.lin.gz", Out);
  Replay("deflate");
}

TEST_F(DiscReplayTest, CompleteReplayEndsAtTheEndMark) {
  for (int Compressed = 0; Compressed < 2; Compressed++) {
    // A new disc for each pass keeps the plain and the compressed recording from lying side by
    // side, so it is certain which one was replayed.
    FTempDir Fresh;
    HostSettings().Disc = Fresh.Path();
    HostDVDReset();
    Fresh.WriteFile("Vmo.umd", Archive);
    if (Compressed)
      Fresh.WriteFile("Town-nc.lin.gz", GzipStored(Recording, 777));
    else
      Fresh.WriteFile("Town-nc.lin", Recording);
    FFileManagerOrbDVD DiscManager;
    FFileManagerLinear Linear(&DiscManager, ArcPath);
    GLinearLoad = 1;
    Linear.LinearFilename = LinPath;
    FFileManagerArc Arc(&Linear, ArcPath);
    Arc.Init(0);
    EXPECT_EQ(RunLoad(Arc), Expected);
    ASSERT_NE(Arc.ArchiveReader, nullptr);
    EXPECT_TRUE(Arc.ArchiveReader->Close()) << Compressed;
    EXPECT_TRUE(Log.Lines.empty()) << Compressed;
    Arc.CloseAr();
    // Fresh is deleted at the end of the pass, so no read from it may still be running.
    EXPECT_TRUE(HostDVDWaitIdle());
  }
}



TEST(RecordingBuilder, GzipCrcOfAKnownText) {
  // The CRC-32 check value of the gzip polynomial.
  EXPECT_EQ(GzipCrc32("123456789"), 0xCBF43926u);
  const std::string Gz = GzipStored("hello", 2);
  EXPECT_EQ(Gz.substr(0, 3), std::string("\x1f\x8b\x08", 3));
  // Three stored blocks of 2, 2 and 1 bytes, each with a 5-byte head.
  EXPECT_EQ(Gz.size(), 10u + 3 * 5 + 5 + 8);
}

}  // namespace
