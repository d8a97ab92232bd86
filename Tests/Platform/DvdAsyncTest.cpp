// Asynchronous disc commands, entry numbers, directories and the scripted drive.
#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/InterruptLock.h"
#include "Platform/OS/OS.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the callbacks saw; written with interrupts disabled.
struct FSeen {
  // One entry is added for each callback, at the same index as in Files, so the two lists together
  // give the order in which commands ended.
  std::vector<int32_t> Results;
  std::vector<DVDFileInfo*> Files;
  // Starts true and is only ever cleared, so one callback without the lock spoils the whole test.
  // It also stays true when no callback ran, so a test has to check the size of Results as well.
  bool LockHeldInCallback = true;
  bool OnOtherThread = true;
  std::thread::id MainThread;
};
FSeen GSeen;

// The lock is probed from a second thread because a try by the thread that may already hold it
// would not show whether others are kept out.
void RecordCallback(int32_t Result, DVDFileInfo* File) {
  // The interrupt lock is held: another thread cannot take it now.
  bool Taken = true;
  std::thread T([&Taken] {
    Taken = HostInterruptLock().try_lock();
    // A lock that was taken must be given back before the probe thread ends, or it would stay
    // locked for good.
    if (Taken) HostInterruptLock().unlock();
  });
  // Taken is written through a reference by the other thread, so it may be read only after the
  // join.
  T.join();
  if (Taken) GSeen.LockHeldInCallback = false;
  if (std::this_thread::get_id() == GSeen.MainThread) GSeen.OnOtherThread = false;
  GSeen.Results.push_back(Result);
  GSeen.Files.push_back(File);
}

// The drive's status as a command's callback sees it.
int32_t GStatusInCallback = -1;
void StatusCallback(int32_t, DVDFileInfo*) { GStatusInCallback = DVDGetDriveStatus(); }

// Byte i is 'a' + (i * 7) % 26, giving a, h, o, v, c and so on. As 7 and 26 share no factor, the
// run repeats only after 26 bytes, so a read from a wrong offset shows up unless it is off by a
// multiple of 26.
std::string Pattern(size_t N) {
  std::string S(N, '\0');
  for (size_t i = 0; i < N; ++i) S[i] = char('a' + (i * 7) % 26);
  return S;
}

// Asynchronous reads refuse a destination that is not on a 32-byte boundary. Bytes is the first
// member, so it takes the alignment of the struct, also for each element of an array of buffers.
struct alignas(32) FBuffer {
  char Bytes[4096];
};

}  // namespace

class DvdAsyncTest : public testing::Test {
protected:
  FTempDir Disc;

  // The settings are reset before the disc root is set, as the reset would otherwise undo it.
  // GSeen is replaced whole before MainThread is stored, since the assignment clears the thread
  // id.
  void SetUp() override {
    HostResetSettings();
    HostSettings().Disc = Disc.Path();
    HostDVDReset();
    GSeen = FSeen();
    GSeen.MainThread = std::this_thread::get_id();
    Disc.WriteFile("System/Core.u", Pattern(1000));
    Disc.WriteFile("System/Short.u", Pattern(40));
    Disc.WriteFile("Maps/Town.zulmap", "town");
    Disc.WriteFile("Maps/Beach.zulmap", "beach");
    Disc.WriteFile("Maps/Sub/Deep.zulmap", "deep");
  }
  // A test that stops early at an ASSERT may leave the hold or a scripted status behind. Both are
  // lifted before the wait, because HostDVDWaitIdle returns false while either keeps a command
  // queued.
  void TearDown() override {
    HostDVDHoldCommands(false);
    HostDVDSetDriveStatus(0);
    EXPECT_TRUE(HostDVDWaitIdle());
  }
};

TEST_F(DvdAsyncTest, ReadCompletesOnTheWorkerWithInterruptsDisabled) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Core.u", &Info));
  FBuffer Buf;
  ASSERT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes, 256, 64, RecordCallback, 2));
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(DVDGetCommandBlockStatus(&Info.cb), DVD_STATE_END);
  ASSERT_EQ(GSeen.Results.size(), 1u);
  EXPECT_EQ(GSeen.Results[0], 256);
  EXPECT_EQ(GSeen.Files[0], &Info);
  EXPECT_TRUE(GSeen.LockHeldInCallback);
  EXPECT_TRUE(GSeen.OnOtherThread);
  EXPECT_EQ(Info.cb.transferredSize, 256u);
  // Offset 64 starts at 64 * 7 % 26 = 6, the letter 'g', so data taken from the start of the file,
  // which begins with 'a', would not match.
  EXPECT_EQ(std::string(Buf.Bytes, 256), Pattern(1000).substr(64, 256));
  // An ended command no longer keeps the drive busy, in its callback already
  // (nothing else is queued).
  ASSERT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes, 32, 0, StatusCallback, 2));
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(GStatusInCallback, DVD_STATE_END);
  EXPECT_TRUE(DVDClose(&Info));
}

TEST_F(DvdAsyncTest, BytesPastTheEndOfTheFileReadAsZerosUpToThe32ByteRoundUp) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Short.u", &Info));
  FBuffer Buf;
  // The filler tells zeros written by the read from bytes it never touched: 40 bytes of file, then
  // 24 zeros up to 64, and 'x' from there on.
  memset(Buf.Bytes, 'x', sizeof(Buf.Bytes));
  ASSERT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes, 64, 0, nullptr, 1));
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(DVDGetFileInfoStatus(&Info), DVD_STATE_END);
  EXPECT_EQ(std::string(Buf.Bytes, 40), Pattern(40));
  EXPECT_EQ(std::string(Buf.Bytes + 40, 24), std::string(24, '\0'));
  EXPECT_EQ(Buf.Bytes[64], 'x');
  DVDClose(&Info);
}

TEST_F(DvdAsyncTest, RequestsOutsideTheTransferRulesAreRefused) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Core.u", &Info));  // 1000 bytes: reads may reach 1024
  FBuffer Buf;
  struct Case {
    const char* What;
    int Misalign;
    int32_t Length, Offset, Priority;
    bool Accepted;
  } Cases[] = {
      {"aligned", 0, 32, 0, 2, true},
      {"whole rounded file", 0, 1024, 0, 2, true},
      {"last padded block", 0, 32, 992, 2, true},
      {"buffer off by 16", 16, 32, 0, 2, false},
      {"buffer off by 4", 4, 32, 0, 2, false},
      {"length 0", 0, 0, 0, 2, false},
      {"length 33", 0, 33, 0, 2, false},
      {"length -32", 0, -32, 0, 2, false},
      {"offset 2", 0, 32, 2, 2, false},
      {"offset 4", 0, 32, 4, 2, true},
      {"offset -4", 0, 32, -4, 2, false},
      {"past the rounded end", 0, 64, 992, 2, false},
      {"offset past the end", 0, 32, 1004, 2, false},
      {"priority 4", 0, 32, 0, 4, false},
      {"priority -1", 0, 32, 0, -1, false},
  };
  // The end of a read is checked against the length rounded up to 32: 992 + 32 = 1024 passes,
  // while 992 + 64 = 1056 and 1004 + 32 = 1036 do not. Offsets need a multiple of 4 only, lengths
  // a multiple of 32 above zero, and priorities run from 0 to 3.
  for (const Case& C : Cases) {
    const bool Accepted = DVDReadAsyncPrio(&Info, Buf.Bytes + C.Misalign, C.Length, C.Offset, nullptr, C.Priority);
    EXPECT_EQ(Accepted, C.Accepted) << C.What;
    if (Accepted) {
      // The same block serves all cases, so an accepted read must end before the next case, which
      // would otherwise be refused because the block is busy.
      ASSERT_TRUE(HostDVDWaitIdle());
      EXPECT_EQ(DVDGetFileInfoStatus(&Info), DVD_STATE_END) << C.What;
    }
  }
  EXPECT_TRUE(DVDClose(&Info));
  EXPECT_FALSE(DVDReadAsyncPrio(&Info, Buf.Bytes, 32, 0, nullptr, 2)) << "closed file";
  EXPECT_FALSE(DVDSeekAsyncPrio(&Info, 0, nullptr, 2)) << "closed file";
}

TEST_F(DvdAsyncTest, ABlockCarriesOneCommandAtATime) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Core.u", &Info));
  FBuffer Buf;
  // With commands held, the first read is sure to be still waiting when the second is tried;
  // otherwise the worker could finish it in between.
  HostDVDHoldCommands(true);
  ASSERT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes, 32, 0, nullptr, 2));
  EXPECT_EQ(DVDGetCommandBlockStatus(&Info.cb), DVD_STATE_WAITING);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
  // This request keeps all the transfer rules and is accepted further down, so the busy block is
  // the only reason for the refusal here.
  EXPECT_FALSE(DVDReadAsyncPrio(&Info, Buf.Bytes + 32, 32, 32, nullptr, 2));
  EXPECT_FALSE(DVDSeekAsyncPrio(&Info, 0, nullptr, 2));
  // While commands are held the wait gives up and returns false instead of blocking the test.
  EXPECT_FALSE(HostDVDWaitIdle());
  HostDVDHoldCommands(false);
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  EXPECT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes + 32, 32, 32, nullptr, 2));
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(std::string(Buf.Bytes, 64), Pattern(64));
  DVDClose(&Info);
}

TEST_F(DvdAsyncTest, QueuedCommandsRunByPriorityThenInOrder) {
  // Each command needs its own DVDFileInfo, since a block takes no second command while one is
  // queued.
  DVDFileInfo Infos[5];
  FBuffer Bufs[5];
  const int32_t Priorities[5] = {3, 2, 1, 0, 1};
  HostDVDHoldCommands(true);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(DVDOpen("Core.u", &Infos[i]));
    ASSERT_TRUE(DVDReadAsyncPrio(&Infos[i], Bufs[i].Bytes, 32, 0, RecordCallback, Priorities[i]));
  }
  HostDVDHoldCommands(false);
  ASSERT_TRUE(HostDVDWaitIdle());
  // A lower number goes first: index 3 has priority 0, indices 2 and 4 share priority 1 and keep
  // their queue order, then come index 1 with 2 and index 0 with 3.
  const std::vector<DVDFileInfo*> Expected = {&Infos[3], &Infos[2], &Infos[4], &Infos[1], &Infos[0]};
  EXPECT_EQ(GSeen.Files, Expected);
  for (auto& I : Infos) DVDClose(&I);
}

TEST_F(DvdAsyncTest, AFailedReadEndsInErrorAndTheNextOneIsGood) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Core.u", &Info));
  FBuffer Buf;
  // The failure is used up by a single read, so it has to be armed again before the synchronous
  // read below.
  HostDVDFailNextRead();
  ASSERT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes, 32, 0, RecordCallback, 2));
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(DVDGetCommandBlockStatus(&Info.cb), DVD_STATE_FATAL_ERROR);
  ASSERT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes, 32, 0, RecordCallback, 2));
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(GSeen.Results, (std::vector<int32_t>{DVD_RESULT_FATAL_ERROR, 32}));
  EXPECT_EQ(DVDGetCommandBlockStatus(&Info.cb), DVD_STATE_END);
  // The synchronous read fails the same way.
  HostDVDFailNextRead();
  // The synchronous read takes a length of 10, which the asynchronous one would refuse, and
  // reports a failure as -1.
  EXPECT_EQ(DVDRead(&Info, Buf.Bytes, 10, 0), -1);
  EXPECT_EQ(DVDRead(&Info, Buf.Bytes, 10, 0), 10);
  DVDClose(&Info);
}

TEST_F(DvdAsyncTest, AScriptedDiscProblemHoldsCommandsUntilItsPollsRunOut) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Core.u", &Info));
  FBuffer Buf;
  // The 3 counts calls of DVDGetDriveStatus. Neither HostDVDWaitIdle nor DVDGetCommandBlockStatus
  // uses one up, so the command is still held after two polls and runs after the third.
  HostDVDSetDriveStatus(DVD_STATE_NO_DISK, 3);
  ASSERT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes, 32, 0, nullptr, 2));
  EXPECT_FALSE(HostDVDWaitIdle());
  EXPECT_EQ(DVDGetCommandBlockStatus(&Info.cb), DVD_STATE_WAITING);
  const int64_t Before = HostDVDDriveStatusPolls();
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  EXPECT_FALSE(HostDVDWaitIdle());
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  EXPECT_EQ(HostDVDDriveStatusPolls(), Before + 3);
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  EXPECT_EQ(std::string(Buf.Bytes, 32), Pattern(32));

  // Without a poll count the problem stays until changed.
  HostDVDSetDriveStatus(DVD_STATE_RETRY);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
  HostDVDSetDriveStatus(0);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  DVDClose(&Info);
}

TEST_F(DvdAsyncTest, ADiscRootMovedAwayReadsAsNoDiscAndHoldsCommandsUntilItIsBack) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Core.u", &Info));
  FBuffer Buf;
  const std::string Away = Disc.Path() + ".away";
  // The file was opened before the move, so it is the read, not the open, that meets the absent
  // root.
  ASSERT_EQ(rename(Disc.Path().c_str(), Away.c_str()), 0);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  ASSERT_TRUE(DVDReadAsyncPrio(&Info, Buf.Bytes, 32, 0, nullptr, 2));
  EXPECT_FALSE(HostDVDWaitIdle());
  EXPECT_EQ(DVDGetCommandBlockStatus(&Info.cb), DVD_STATE_WAITING);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  // No call tells the drive that the root is back. The loop below only watches the block until the
  // held read has ended.
  ASSERT_EQ(rename(Away.c_str(), Disc.Path().c_str()), 0);
  while (DVDGetCommandBlockStatus(&Info.cb) != DVD_STATE_END) std::this_thread::yield();
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  EXPECT_EQ(std::string(Buf.Bytes, 32), Pattern(32));
  DVDClose(&Info);
}

TEST_F(DvdAsyncTest, CancelEndsQueuedCommandsAndCloseCancelsTheFilesCommand) {
  DVDFileInfo A, B, C;
  ASSERT_TRUE(DVDOpen("Core.u", &A));
  ASSERT_TRUE(DVDOpen("Core.u", &B));
  ASSERT_TRUE(DVDOpen("Core.u", &C));
  FBuffer Buf;
  // The hold keeps all three commands queued, so each cancel meets one that has not started.
  HostDVDHoldCommands(true);
  ASSERT_TRUE(DVDReadAsyncPrio(&A, Buf.Bytes, 32, 0, RecordCallback, 2));
  ASSERT_TRUE(DVDSeekAsyncPrio(&B, 100, RecordCallback, 2));
  ASSERT_TRUE(DVDReadAsyncPrio(&C, Buf.Bytes + 64, 32, 0, RecordCallback, 2));
  EXPECT_EQ(DVDCancel(&A.cb), 0);
  EXPECT_EQ(DVDGetCommandBlockStatus(&A.cb), DVD_STATE_CANCELED);
  EXPECT_TRUE(DVDClose(&B));
  EXPECT_EQ(DVDGetCommandBlockStatus(&B.cb), DVD_STATE_CANCELED);
  // There is no wait before this check: the callbacks of A and B have run by the time DVDCancel
  // and DVDClose return.
  EXPECT_EQ(GSeen.Results, (std::vector<int32_t>{DVD_RESULT_CANCELED, DVD_RESULT_CANCELED}));
  EXPECT_EQ(DVDCancelAll(), 0);
  EXPECT_EQ(DVDGetCommandBlockStatus(&C.cb), DVD_STATE_CANCELED);
  HostDVDHoldCommands(false);
  EXPECT_TRUE(HostDVDWaitIdle());
  // Releasing the hold adds no further result, so each cancelled command called back exactly once.
  EXPECT_EQ(GSeen.Results.size(), 3u);
  // A cancelled block takes a new command.
  ASSERT_TRUE(DVDReadAsyncPrio(&A, Buf.Bytes, 32, 32, RecordCallback, 2));
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(GSeen.Results.back(), 32);
  DVDClose(&A);
  DVDClose(&C);
}

TEST_F(DvdAsyncTest, SeeksCompleteWithZeroInsideTheFile) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Core.u", &Info));
  ASSERT_TRUE(DVDSeekAsyncPrio(&Info, 1000, RecordCallback, 2));
  ASSERT_TRUE(HostDVDWaitIdle());
  EXPECT_EQ(GSeen.Results, std::vector<int32_t>{0});
  // Seeks are limited by the true length, not the rounded one: 1000 is accepted, but 1004 is
  // refused although it lies below 1024.
  EXPECT_FALSE(DVDSeekAsyncPrio(&Info, 1004, RecordCallback, 2));
  EXPECT_FALSE(DVDSeekAsyncPrio(&Info, -4, RecordCallback, 2));
  const auto Requests = HostDVDRequests();
  // The refused seeks leave no entry in the request list.
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_TRUE(Requests[0].Seek);
  EXPECT_EQ(Requests[0].Offset, 1000);
  DVDClose(&Info);
}

TEST_F(DvdAsyncTest, EntryNumbersNameFilesAndDirectoriesWhateverTheSpelling) {
  const int32_t Town = DVDConvertPathToEntrynum("/Maps/Town.zulmap");
  // Entry 0 is the root and -1 means not found, so a file must have a number above zero.
  ASSERT_GT(Town, 0);
  EXPECT_EQ(DVDConvertPathToEntrynum("/MAPS/town.ZULMAP"), Town);
  // Relative paths start from /System, the current directory after a reset, so ".." leads to the
  // root.
  EXPECT_EQ(DVDConvertPathToEntrynum("../Maps/./Town.zulmap"), Town);
  EXPECT_EQ(DVDConvertPathToEntrynum("/"), 0);
  EXPECT_EQ(DVDConvertPathToEntrynum("/Maps/None.zulmap"), -1);
  EXPECT_EQ(DVDConvertPathToEntrynum("/../Maps/Town.zulmap"), -1);
  // From /System the first ".." reaches the root and the second would leave it. Such a path fails
  // instead of stopping at the root.
  EXPECT_EQ(DVDConvertPathToEntrynum("../../System/Core.u"), -1);
  EXPECT_EQ(DVDConvertPathToEntrynum("/Maps\\Town.zulmap"), -1);  // '\' is no separator
  const int32_t Maps = DVDConvertPathToEntrynum("/maps");
  ASSERT_GT(Maps, 0);
  DVDFileInfo Info;
  EXPECT_FALSE(DVDFastOpen(Maps, &Info));
  EXPECT_FALSE(DVDFastOpen(12345, &Info));
  EXPECT_FALSE(DVDFastOpen(-1, &Info));
  ASSERT_TRUE(DVDFastOpen(Town, &Info));
  EXPECT_EQ(DVDGetLength(&Info), 4u);
  char Bytes[4];
  EXPECT_EQ(DVDRead(&Info, Bytes, 4, 0), 4);
  EXPECT_EQ(std::string(Bytes, 4), "town");
  DVDClose(&Info);
}

TEST_F(DvdAsyncTest, DirectoriesListTheirEntriesAndTheCurrentDirectoryMoves) {
  DVDDir Dir;
  ASSERT_TRUE(DVDOpenDir("../maps", &Dir));
  std::vector<std::string> Names;
  std::vector<int32_t> IsDir;
  DVDDirEntry E;
  while (DVDReadDir(&Dir, &E)) {
    Names.push_back(E.name);
    IsDir.push_back(E.isDir);
    EXPECT_EQ(E.entryNum, DVDConvertPathToEntrynum(("/Maps/" + Names.back()).c_str()));
  }
  EXPECT_TRUE(DVDCloseDir(&Dir));
  // The names come sorted, not in the order of creation: SetUp writes Town before Beach.
  EXPECT_EQ(Names, (std::vector<std::string>{"Beach.zulmap", "Sub", "Town.zulmap"}));
  EXPECT_EQ(IsDir, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_FALSE(DVDOpenDir("/Maps/Town.zulmap", &Dir));
  EXPECT_FALSE(DVDOpenDir("/..", &Dir));

  char Current[64];
  ASSERT_TRUE(DVDGetCurrentDir(Current, sizeof(Current)));
  EXPECT_STREQ(Current, "/System");
  ASSERT_TRUE(DVDChangeDir("/MAPS"));
  ASSERT_TRUE(DVDGetCurrentDir(Current, sizeof(Current)));
  // The path is reported in the spelling on the disc, not in the one passed to DVDChangeDir.
  EXPECT_STREQ(Current, "/Maps");
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Sub/deep.zulmap", &Info));
  DVDClose(&Info);
  EXPECT_FALSE(DVDChangeDir("Town.zulmap"));
  EXPECT_FALSE(DVDChangeDir("../.."));
  // An empty path opens the current directory. Finding Beach there shows that the two failed
  // changes left it at /Maps.
  ASSERT_TRUE(DVDOpenDir("", &Dir));
  ASSERT_TRUE(DVDReadDir(&Dir, &E));
  EXPECT_STREQ(E.name, "Beach.zulmap");
  ASSERT_TRUE(DVDChangeDir(".."));
  ASSERT_TRUE(DVDGetCurrentDir(Current, sizeof(Current)));
  EXPECT_STREQ(Current, "/");
}
