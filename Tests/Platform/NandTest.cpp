/*
 * Exercises the NAND file library on a temporary host directory, checking both the library's
 * answers and what lies on the host's disk below the root. Each test starts with a fresh root,
 * named in the host settings, and a reset library that sets itself up on first use. Small helpers
 * take a file through create, open, transfer and close, so tests built on them depend on that
 * whole chain. Writing goes to a shadow beside the file, which takes the file's place at close;
 * the tests on visibility, interrupted writes and listings rest on that rule.
 */
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/NAND/NAND.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Four levels deep and 29 characters long; the tests on climbing paths and on path length count on
// both numbers.
const std::string Home = "/title/00010000/564d4f45/data";

// The root is a subdirectory of the temporary directory, not the directory itself, so a test can
// look beside it for anything that got out.
class NandTest : public testing::Test {
protected:
  void SetUp() override {
    // The root does not exist yet: the library makes it on first use.
    Root = Dir.Path() + "/nand";
    HostSettings().Nand = Root;
    // Drops the handles and the current directory of the test before, so that the next call starts
    // up under the new root.
    NANDHostReset();
  }
  // Runs before Dir is destroyed, so no open writer outlives the directory it writes to.
  void TearDown() override { NANDHostReset(); }

  // Plain joining without any resolving: Flash must be absolute, beginning with a slash.
  std::string HostOf(const std::string& Flash) const { return Root + Flash; }

  // Writes a whole file through the library (created when missing).
  int32_t Put(const std::string& Path, const std::string& Bytes, uint8_t Mode = NAND_ACCESS_WRITE) {
    int32_t R = NANDCreate(Path.c_str(), NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0);
    // An existing file is fine, which lets the same helper make a file and rewrite it.
    if (R != NAND_RESULT_OK && R != NAND_RESULT_EXISTS) return R;
    NANDFileInfo Info;
    if ((R = NANDOpen(Path.c_str(), &Info, Mode)) != NAND_RESULT_OK) return R;
    R = NANDWrite(&Info, Bytes.data(), uint32_t(Bytes.size()));
    int32_t Closed = NANDClose(&Info);
    // The file is closed even when the write failed, and the write's error is reported ahead of
    // the close's. The result of the close matters, because only then does the new content take
    // effect.
    return R < 0 ? R : Closed;
  }

  // Reads a whole file through the library; "<error N>" on failure.
  std::string Get(const std::string& Path) {
    NANDFileInfo Info;
    int32_t R = NANDOpen(Path.c_str(), &Info, NAND_ACCESS_READ);
    // The error comes back as text, so a failed comparison with the expected contents shows the
    // result code.
    if (R != NAND_RESULT_OK) return "<error " + std::to_string(R) + ">";
    uint32_t Length = 0;
    EXPECT_EQ(NANDGetLength(&Info, &Length), NAND_RESULT_OK);
    std::string Bytes(Length, '\0');
    EXPECT_EQ(NANDRead(&Info, Bytes.data(), Length), int32_t(Length));
    EXPECT_EQ(NANDClose(&Info), NAND_RESULT_OK);
    return Bytes;
  }

  // Asks twice, as NANDReadDir expects: without a block it gives the number of entries, with one
  // it fills in the names.
  std::vector<std::string> List(const std::string& Path) {
    uint32_t Count = 0;
    EXPECT_EQ(NANDReadDir(Path.c_str(), nullptr, &Count), NAND_RESULT_OK);
    // A name has at most 12 characters and a terminator, hence 13 bytes each. The extra byte keeps
    // the vector from being empty for an empty directory, so data() is not null and the second
    // call is not taken for another count.
    std::vector<char> Block(Count * 13 + 1, 'x');
    uint32_t Got = Count;
    EXPECT_EQ(NANDReadDir(Path.c_str(), Block.data(), &Got), NAND_RESULT_OK);
    EXPECT_EQ(Got, Count);
    std::vector<std::string> Names;
    const char* P = Block.data();
    for (uint32_t i = 0; i < Got; ++i) {
      Names.push_back(P);
      // Names are packed without padding, each starting right after the terminator of the one
      // before, not at multiples of 13.
      P += Names.back().size() + 1;
    }
    return Names;
  }

  // Folds the type and the error into one number, so that a test can expect either from a single
  // call.
  int32_t Type(const std::string& Path) {
    uint8_t T = 0;
    int32_t R = NANDGetType(Path.c_str(), &T);
    return R == NAND_RESULT_OK ? T : R;
  }

  FTempDir Dir;
  std::string Root;
};

TEST_F(NandTest, StartsInHomeWithTmp) {
  char Path[NAND_MAX_PATH];
  // The first call into the library; it is what creates the home directory and /tmp on the host.
  ASSERT_EQ(NANDGetHomeDir(Path), NAND_RESULT_OK);
  EXPECT_EQ(std::string(Path), Home);
  ASSERT_EQ(NANDGetCurrentDir(Path), NAND_RESULT_OK);
  EXPECT_EQ(std::string(Path), Home);
  EXPECT_EQ(Type(Home), NAND_TYPE_DIR);
  EXPECT_EQ(Type("/tmp"), NAND_TYPE_DIR);
  EXPECT_EQ(Type("/"), NAND_TYPE_DIR);
  EXPECT_TRUE(fs::is_directory(HostOf(Home)));
  EXPECT_EQ(List("/"), (std::vector<std::string>{"title", "tmp"}));
}

TEST_F(NandTest, RefusesPathsThatLeaveTheRoot) {
  // The host directory beside the root must stay untouched whatever is asked.
  struct Case {
    const char* Path;
    int32_t Create;  // answer of NANDCreate
  } Cases[] = {
      {"../../../../../escape", NAND_RESULT_INVALID},
      {"/../escape", NAND_RESULT_INVALID},
      {"/tmp/../../escape", NAND_RESULT_INVALID},
      {"a/../../../../../../escape", NAND_RESULT_INVALID},
      {"../../../../escape", NAND_RESULT_ACCESS},  // "/escape": inside, not writable
      {"/tmp/x/../y", NAND_RESULT_OK},              // "/tmp/y"
      {"sub/../f", NAND_RESULT_OK},                  // home + "/f"
      {"./g", NAND_RESULT_OK},
  };
  // Relative paths start in the home directory, four levels down: four ".." reach the root and a
  // fifth leaves it. So "../../../../escape" means "/escape" and is merely not writable, while one
  // more ".." is invalid. Resolving works on the text alone: "/tmp/x/../y" is accepted although
  // /tmp/x does not exist.
  for (const Case& C : Cases) {
    EXPECT_EQ(NANDCreate(C.Path, 0x30, 0), C.Create) << C.Path;
    // Where the file was just created the same path is now taken, so the directory call finds it
    // existing; a refused path is refused in the same way by both calls.
    EXPECT_EQ(NANDCreateDir(C.Path, 0x30, 0), C.Create == NAND_RESULT_OK ? NAND_RESULT_EXISTS : C.Create)
        << C.Path;
  }
  EXPECT_EQ(Type("/tmp/y"), NAND_TYPE_FILE);
  EXPECT_EQ(Type(Home + "/f"), NAND_TYPE_FILE);
  EXPECT_EQ(Type(Home + "/g"), NAND_TYPE_FILE);
  EXPECT_FALSE(fs::exists(Dir.Path() + "/escape"));

  // Every kind of call refuses a path that leaves the root.
  const char* Out = "/../../x";
  NANDFileInfo Info;
  uint8_t T;
  uint32_t N;
  EXPECT_EQ(NANDOpen(Out, &Info, NAND_ACCESS_READ), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDGetType(Out, &T), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDDelete(Out), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDReadDir(Out, nullptr, &N), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDChangeDir(Out), NAND_RESULT_INVALID);
  // The source exists from the cases above, so the refusal can only come from the destination. The
  // next call tests the source.
  EXPECT_EQ(NANDMove("/tmp/y", Out), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDMove(Out, "/tmp"), NAND_RESULT_INVALID);
}

TEST_F(NandTest, NameAndPathLimits) {
  const std::string Name12 = "abcdefghijkl";
  const std::string Name13 = "abcdefghijklm";
  // "/tmp/" + 4 x (12 + "/") + 6 = 63 characters.
  const std::string Path63 = "/tmp/" + Name12 + "/" + Name12 + "/" + Name12 + "/" + Name12 + "/abcdef";
  ASSERT_EQ(Path63.size(), 63u);
  struct Case {
    std::string Path;
    int32_t Answer;  // of NANDGetType on a missing entry
  } Cases[] = {
      {"/tmp/" + Name12, NAND_RESULT_NOEXISTS},
      {"/tmp/" + Name13, NAND_RESULT_INVALID},
      {Name13, NAND_RESULT_INVALID},
      {Path63, NAND_RESULT_NOEXISTS},
      {Path63 + "g", NAND_RESULT_INVALID},
      {"", NAND_RESULT_INVALID},
      // Resolved against the home directory (29 characters) the path is too long.
      {Name12 + "/" + Name12 + "/" + Name12, NAND_RESULT_INVALID},
      {Name12 + "/" + Name12, NAND_RESULT_NOEXISTS},
  };
  // An answer of "no such entry" proves that the path passed the limits. In the home directory two
  // names of 12 give 29 + 2 x 13 = 55 characters, which fits in 63; three give 68, which does not.
  for (const Case& C : Cases) EXPECT_EQ(Type(C.Path), C.Answer) << C.Path;
  EXPECT_EQ(NANDCreate(("/tmp/" + Name13).c_str(), 0x30, 0), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDCreate(("/tmp/" + Name12).c_str(), 0x30, 0), NAND_RESULT_OK);
  uint8_t T;
  EXPECT_EQ(NANDGetType(nullptr, &T), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDGetType("/tmp", nullptr), NAND_RESULT_INVALID);
}

TEST_F(NandTest, CreateDeleteAndTypes) {
  EXPECT_EQ(NANDCreate("f.ini", 0x30, 0), NAND_RESULT_OK);
  EXPECT_EQ(NANDCreate("f.ini", 0x30, 0), NAND_RESULT_EXISTS);
  // Files and directories share one set of names, so either call is refused by an entry of the
  // other kind.
  EXPECT_EQ(NANDCreateDir("f.ini", 0x30, 0), NAND_RESULT_EXISTS);
  EXPECT_EQ(Get("f.ini"), "");
  EXPECT_EQ(NANDCreateDir("G", 0x30, 0), NAND_RESULT_OK);
  EXPECT_EQ(NANDCreateDir("G", 0x30, 0), NAND_RESULT_EXISTS);
  EXPECT_EQ(NANDCreate("G", 0x30, 0), NAND_RESULT_EXISTS);
  // Missing parent directories are reported, not created along the way.
  EXPECT_EQ(NANDCreate("Missing/f", 0x30, 0), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(NANDCreateDir("Missing/d", 0x30, 0), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(NANDCreate("f.ini/x", 0x30, 0), NAND_RESULT_NOEXISTS);  // parent is a file
  EXPECT_EQ(Type("f.ini"), NAND_TYPE_FILE);
  EXPECT_EQ(Type("G"), NAND_TYPE_DIR);
  EXPECT_EQ(Type("nothing"), NAND_RESULT_NOEXISTS);

  EXPECT_EQ(NANDDelete("f.ini"), NAND_RESULT_OK);
  EXPECT_EQ(NANDDelete("f.ini"), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(Type("f.ini"), NAND_RESULT_NOEXISTS);

  // Deleting a directory deletes what it holds.
  ASSERT_EQ(NANDCreateDir("G/Profiles", 0x30, 0), NAND_RESULT_OK);
  ASSERT_EQ(Put("G/Profiles/User.ini", "Name=A"), NAND_RESULT_OK);
  ASSERT_EQ(Put("G/SAVE", "save"), NAND_RESULT_OK);
  EXPECT_EQ(NANDDelete("G"), NAND_RESULT_OK);
  EXPECT_EQ(Type("G"), NAND_RESULT_NOEXISTS);
  EXPECT_FALSE(fs::exists(HostOf(Home + "/G")));
}

TEST_F(NandTest, WritesOnlyInHomeAndTmp) {
  // A file the console's system put outside the title's area may be read only.
  fs::create_directories(HostOf("/shared2"));
  // Goes straight to the host, since the library would refuse to create this file. The path is
  // relative to the temporary directory and therefore begins with the root's own name, "nand".
  Dir.WriteFile("nand/shared2/sys.dat", "system");
  EXPECT_EQ(Get("/shared2/sys.dat"), "system");
  NANDFileInfo Info;
  EXPECT_EQ(NANDOpen("/shared2/sys.dat", &Info, NAND_ACCESS_RW), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDOpen("/shared2/sys.dat", &Info, NAND_ACCESS_WRITE), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDDelete("/shared2/sys.dat"), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDCreate("/shared2/new", 0x30, 0), NAND_RESULT_ACCESS);
  // Being an ancestor of the home directory does not make /title writable.
  EXPECT_EQ(NANDCreateDir("/title/other", 0x30, 0), NAND_RESULT_ACCESS);
  // A move takes the entry out of its old directory, so the source has to be writable as well as
  // the destination.
  EXPECT_EQ(NANDMove("/shared2/sys.dat", "/tmp"), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDMove(Home.c_str(), "/tmp"), NAND_RESULT_ACCESS);
  // The areas themselves exist and cannot be removed.
  EXPECT_EQ(NANDCreateDir("/tmp", 0x30, 0), NAND_RESULT_EXISTS);
  EXPECT_EQ(NANDCreateDir(Home.c_str(), 0x30, 0), NAND_RESULT_EXISTS);
  EXPECT_EQ(NANDDelete("/tmp"), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDDelete(Home.c_str()), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDDelete("/"), NAND_RESULT_ACCESS);
  EXPECT_EQ(Get("/shared2/sys.dat"), "system");
}

TEST_F(NandTest, ListsDirectories) {
  ASSERT_EQ(NANDCreateDir("G", 0x30, 0), NAND_RESULT_OK);
  for (const char* Name : {"b.ini", "A.ini", "SAVE", "#TEMP#"}) ASSERT_EQ(Put(std::string("G/") + Name, "x"), 0);
  ASSERT_EQ(NANDCreateDir("G/Profiles", 0x30, 0), NAND_RESULT_OK);
  // Host entries the flash cannot hold are not listed: long names, links, shadows.
  Dir.WriteFile("nand" + Home + "/G/averyveryverylongname", "x");
  fs::create_symlink("/etc", HostOf(Home + "/G/link"));
  NANDFileInfo Open;
  ASSERT_EQ(NANDOpen("G/SAVE", &Open, NAND_ACCESS_WRITE), NAND_RESULT_OK);  // makes a shadow

  // The order is by byte value, files and directories mixed: "#" comes before the capitals and
  // those before small letters, which puts "b.ini" last.
  const std::vector<std::string> Expected = {"#TEMP#", "A.ini", "Profiles", "SAVE", "b.ini"};
  EXPECT_EQ(List("G"), Expected);
  EXPECT_EQ(List(Home + "/G/"), Expected);
  // The link is hidden from lookups by name too, not just from the listing.
  EXPECT_EQ(Type("G/link"), NAND_RESULT_NOEXISTS);

  // A list shorter than the directory gets the first names only.
  char Block[3 * 13];
  // Num is the room for names on the way in and the number of names written on the way out.
  uint32_t Num = 2;
  ASSERT_EQ(NANDReadDir("G", Block, &Num), NAND_RESULT_OK);
  EXPECT_EQ(Num, 2u);
  EXPECT_STREQ(Block, "#TEMP#");
  // "#TEMP#" takes 6 characters and a terminator, so the second name starts at byte 7.
  EXPECT_STREQ(Block + 7, "A.ini");

  // Starts at a wrong value, so the 0 expected for the empty directory must have been written by
  // the call.
  uint32_t Count = 99;
  EXPECT_EQ(NANDReadDir("G/Profiles", nullptr, &Count), NAND_RESULT_OK);
  EXPECT_EQ(Count, 0u);
  EXPECT_EQ(NANDReadDir("Nothing", nullptr, &Count), NAND_RESULT_NOEXISTS);
  // A path that exists but is a file gets a different answer from one that is missing.
  EXPECT_EQ(NANDReadDir("G/A.ini", nullptr, &Count), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDReadDir("G", nullptr, nullptr), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDClose(&Open), NAND_RESULT_OK);
}

TEST_F(NandTest, RewriteTruncatesAndReadWriteKeepsContents) {
  ASSERT_EQ(Put("User.ini", "0123456789abcdef"), NAND_RESULT_OK);
  // A shorter rewrite leaves no old tail.
  ASSERT_EQ(Put("User.ini", "xyz"), NAND_RESULT_OK);
  EXPECT_EQ(Get("User.ini"), "xyz");
  // Measured on the host as well, where a leftover tail would show even if the library reported a
  // shorter length.
  EXPECT_EQ(fs::file_size(HostOf(Home + "/User.ini")), 3u);

  // Read and write keeps what it does not overwrite.
  ASSERT_EQ(Put("User.ini", "0123456789"), NAND_RESULT_OK);
  // Opening for read and write starts at position 0 and keeps the file, so "AB" replaces just
  // "01".
  ASSERT_EQ(Put("User.ini", "AB", NAND_ACCESS_RW), NAND_RESULT_OK);
  EXPECT_EQ(Get("User.ini"), "AB23456789");

  // Appending: read and write, then seek to the end.
  NANDFileInfo Info;
  ASSERT_EQ(NANDOpen("User.ini", &Info, NAND_ACCESS_RW), NAND_RESULT_OK);
  uint32_t Length = 0;
  ASSERT_EQ(NANDGetLength(&Info, &Length), NAND_RESULT_OK);
  EXPECT_EQ(Length, 10u);
  // A successful seek returns the new position counted from the start, here the length of 10.
  EXPECT_EQ(NANDSeek(&Info, 0, NAND_SEEK_END), 10);
  EXPECT_EQ(NANDWrite(&Info, "++", 2), 2);
  ASSERT_EQ(NANDGetLength(&Info, &Length), NAND_RESULT_OK);
  EXPECT_EQ(Length, 12u);
  // Reading back through the same handle sees what was written.
  char Back[4] = {};
  EXPECT_EQ(NANDSeek(&Info, 8, NAND_SEEK_SET), 8);
  // Spans old and new bytes: 8 and 9 were in the file before, the two plus signs were appended
  // through this handle.
  EXPECT_EQ(NANDRead(&Info, Back, 4), 4);
  EXPECT_EQ(std::string(Back, 4), "89++");
  ASSERT_EQ(NANDClose(&Info), NAND_RESULT_OK);
  EXPECT_EQ(Get("User.ini"), "AB23456789++");

  // A file rewritten with nothing becomes empty.
  ASSERT_EQ(Put("User.ini", ""), NAND_RESULT_OK);
  EXPECT_EQ(Get("User.ini"), "");
}

TEST_F(NandTest, WriteBecomesVisibleOnlyAtClose) {
  ASSERT_EQ(Put("SAVE", "old contents"), NAND_RESULT_OK);
  NANDFileInfo Writer;
  ASSERT_EQ(NANDOpen("SAVE", &Writer, NAND_ACCESS_WRITE), NAND_RESULT_OK);
  ASSERT_EQ(NANDWrite(&Writer, "new", 3), 3);
  // Reads through a second handle while the writer is still open, and gets the old file because
  // the new bytes are in the shadow.
  EXPECT_EQ(Get("SAVE"), "old contents");
  EXPECT_EQ(List(Home), (std::vector<std::string>{"SAVE"}));
  ASSERT_EQ(NANDClose(&Writer), NAND_RESULT_OK);
  EXPECT_EQ(Get("SAVE"), "new");
  // No shadow is left beside the file.
  size_t HostEntries = 0;
  // Counts on the host, because the library's own listing leaves shadows out and could not show
  // one left behind.
  for (const auto& E : fs::directory_iterator(HostOf(Home))) HostEntries += E.exists() ? 1 : 0;
  EXPECT_EQ(HostEntries, 1u);
}

TEST_F(NandTest, UnclosedWriteLeavesTheFileIntact) {
  ASSERT_EQ(Put("SAVE", "the saved game"), NAND_RESULT_OK);
  // A child process rewrites the file and stops before closing it.
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    NANDFileInfo Info;
    // The child leaves with _exit at each step, so no destructor runs that could close the file or
    // remove the temporary directory it shares with the parent. The codes 2 and 3 tell a failed
    // open from a failed write.
    if (NANDOpen("SAVE", &Info, NAND_ACCESS_WRITE) != NAND_RESULT_OK) _exit(2);
    if (NANDWrite(&Info, "half", 4) != 4) _exit(3);
    _exit(0);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  ASSERT_EQ(WEXITSTATUS(Status), 0);
  EXPECT_EQ(Get("SAVE"), "the saved game");
  EXPECT_EQ(List(Home), (std::vector<std::string>{"SAVE"}));

  // The next start clears the abandoned shadow away.
  size_t Before = std::distance(fs::directory_iterator(HostOf(Home)), fs::directory_iterator());
  // The file and the abandoned shadow. The parent's library was already running before the fork,
  // so its start has not cleaned up since.
  EXPECT_EQ(Before, 2u);
  NANDHostReset();
  // Starts the library explicitly; after the reset and this start just the saved file remains.
  ASSERT_EQ(NANDInit(), NAND_RESULT_OK);
  size_t After = std::distance(fs::directory_iterator(HostOf(Home)), fs::directory_iterator());
  EXPECT_EQ(After, 1u);
  EXPECT_EQ(Get("SAVE"), "the saved game");

  // Dropping an open writer (as a stop does) also keeps the old file.
  NANDFileInfo Info;
  ASSERT_EQ(NANDOpen("SAVE", &Info, NAND_ACCESS_RW), NAND_RESULT_OK);
  ASSERT_EQ(NANDWrite(&Info, "XXXX", 4), 4);
  NANDHostReset();
  EXPECT_EQ(Get("SAVE"), "the saved game");
  // The reset made the handle invalid, so a late close is refused and cannot put the dropped
  // content in place.
  EXPECT_EQ(NANDClose(&Info), NAND_RESULT_INVALID);
}

TEST_F(NandTest, OpenModesAndHandles) {
  ASSERT_EQ(Put("f", "data"), NAND_RESULT_OK);
  NANDFileInfo Info;
  char Buffer[4];
  EXPECT_EQ(NANDOpen("missing", &Info, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
  // Opening for read and write does not create the file; NANDCreate has to come first.
  EXPECT_EQ(NANDOpen("missing", &Info, NAND_ACCESS_RW), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(NANDOpen("/tmp", &Info, NAND_ACCESS_READ), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDOpen("f", &Info, 0), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDOpen("f", &Info, 4), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDOpen("f", nullptr, NAND_ACCESS_READ), NAND_RESULT_INVALID);

  ASSERT_EQ(NANDOpen("f", &Info, NAND_ACCESS_READ), NAND_RESULT_OK);
  // Each mode allows its own direction only: a handle opened for reading refuses writes, and the
  // one below opened for writing refuses reads.
  EXPECT_EQ(NANDWrite(&Info, "x", 1), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDClose(&Info), NAND_RESULT_OK);
  ASSERT_EQ(NANDOpen("f", &Info, NAND_ACCESS_WRITE), NAND_RESULT_OK);
  EXPECT_EQ(NANDRead(&Info, Buffer, 4), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDClose(&Info), NAND_RESULT_OK);

  // A closed record is refused everywhere.
  uint32_t Length;
  // Info still is the same record that was just closed; the library has to recognise that and
  // refuse a second close as well as other calls.
  EXPECT_EQ(NANDClose(&Info), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDRead(&Info, Buffer, 4), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDWrite(&Info, Buffer, 4), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDSeek(&Info, 0, NAND_SEEK_SET), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDGetLength(&Info, &Length), NAND_RESULT_INVALID);
}

TEST_F(NandTest, SeekAndLength) {
  ASSERT_EQ(Put("f", "0123456789"), NAND_RESULT_OK);
  NANDFileInfo Info;
  ASSERT_EQ(NANDOpen("f", &Info, NAND_ACCESS_READ), NAND_RESULT_OK);
  uint32_t Length = 0;
  ASSERT_EQ(NANDGetLength(&Info, &Length), NAND_RESULT_OK);
  EXPECT_EQ(Length, 10u);
  EXPECT_EQ(NANDGetLength(&Info, nullptr), NAND_RESULT_INVALID);

  struct Case {
    int32_t Offset, Whence, Answer;
  } Cases[] = {
      {4, NAND_SEEK_SET, 4},   {2, NAND_SEEK_CUR, 6},   {-1, NAND_SEEK_CUR, 5},
      {-3, NAND_SEEK_END, 7},  {0, NAND_SEEK_END, 10},  {0, NAND_SEEK_SET, 0},
      {11, NAND_SEEK_SET, NAND_RESULT_INVALID},  {-1, NAND_SEEK_SET, NAND_RESULT_INVALID},
      {1, NAND_SEEK_END, NAND_RESULT_INVALID},   {0, 3, NAND_RESULT_INVALID},
  };
  // The cases share one handle and build on each other: 4, then 4 + 2 = 6, then 6 - 1 = 5. From
  // the end, 10 - 3 = 7. Position 10, just behind the last byte, is allowed, but 11 is not.
  for (const Case& C : Cases) EXPECT_EQ(NANDSeek(&Info, C.Offset, C.Whence), C.Answer) << C.Offset << "/" << C.Whence;

  // A refused seek leaves the position alone; reads stop at the end.
  char Buffer[8] = {};
  EXPECT_EQ(NANDSeek(&Info, 7, NAND_SEEK_SET), 7);
  EXPECT_EQ(NANDSeek(&Info, 50, NAND_SEEK_SET), NAND_RESULT_INVALID);
  // Only 3 bytes lie between position 7 and the end at 10, so the read is short. The next one
  // returns 0, which is not an error.
  EXPECT_EQ(NANDRead(&Info, Buffer, 8), 3);
  EXPECT_EQ(std::string(Buffer, 3), "789");
  EXPECT_EQ(NANDRead(&Info, Buffer, 8), 0);
  // Two reads after a seek give the bytes there and the ones after them.
  EXPECT_EQ(NANDSeek(&Info, 2, NAND_SEEK_SET), 2);
  EXPECT_EQ(NANDRead(&Info, Buffer, 2), 2);
  EXPECT_EQ(NANDRead(&Info, Buffer + 2, 2), 2);
  EXPECT_EQ(std::string(Buffer, 4), "2345");
  EXPECT_EQ(NANDClose(&Info), NAND_RESULT_OK);
}

TEST_F(NandTest, MoveRenamesIntoADirectory) {
  ASSERT_EQ(NANDCreateDir("/tmp/vmo", 0x30, 0), NAND_RESULT_OK);
  ASSERT_EQ(Put("/tmp/vmo/banner.bin", "banner"), NAND_RESULT_OK);
  struct stat Before;
  // The inode number stays with a file that is renamed, whereas a copy would get another one.
  ASSERT_EQ(stat(HostOf("/tmp/vmo/banner.bin").c_str(), &Before), 0);

  // The destination is a directory, and the file keeps its own name inside it.
  EXPECT_EQ(NANDMove("/tmp/vmo/banner.bin", Home.c_str()), NAND_RESULT_OK);
  EXPECT_EQ(Get("banner.bin"), "banner");
  EXPECT_EQ(Type("/tmp/vmo/banner.bin"), NAND_RESULT_NOEXISTS);
  struct stat After;
  ASSERT_EQ(stat(HostOf(Home + "/banner.bin").c_str(), &After), 0);
  EXPECT_EQ(After.st_ino, Before.st_ino);  // renamed, not copied

  EXPECT_EQ(NANDMove("/tmp/vmo/banner.bin", Home.c_str()), NAND_RESULT_NOEXISTS);
  ASSERT_EQ(Put("/tmp/vmo/banner.bin", "second"), NAND_RESULT_OK);
  // NANDMove does not overwrite: both files stay as they were, which the next check and the last
  // one in this test confirm.
  EXPECT_EQ(NANDMove("/tmp/vmo/banner.bin", Home.c_str()), NAND_RESULT_EXISTS);
  EXPECT_EQ(Get("banner.bin"), "banner");
  EXPECT_EQ(NANDMove("/tmp/vmo/banner.bin", "/tmp/none"), NAND_RESULT_NOEXISTS);
  // The destination exists but is a file, so nothing can be moved into it.
  EXPECT_EQ(NANDMove("/tmp/vmo/banner.bin", "banner.bin"), NAND_RESULT_INVALID);
  // Directories move with their contents, but never into themselves.
  EXPECT_EQ(NANDMove("/tmp/vmo", "/tmp/vmo"), NAND_RESULT_INVALID);
  ASSERT_EQ(NANDCreateDir("G", 0x30, 0), NAND_RESULT_OK);
  EXPECT_EQ(NANDMove("/tmp/vmo", "G"), NAND_RESULT_OK);
  // "second" is the content whose move was refused above; it has travelled along with its
  // directory.
  EXPECT_EQ(Get("G/vmo/banner.bin"), "second");
}

// The host's replacing move: the new file takes the old one's place in one
// rename; only an existing file in a writable area is replaced.
TEST_F(NandTest, HostReplaceRenamesOverAnExistingFile) {
  ASSERT_EQ(Put("SAVE", "old save"), NAND_RESULT_OK);
  ASSERT_EQ(NANDCreateDir("/tmp/vmo", 0x30, 0), NAND_RESULT_OK);
  ASSERT_EQ(Put("/tmp/vmo/SAVE", "new save"), NAND_RESULT_OK);
  struct stat Before;
  ASSERT_EQ(stat(HostOf("/tmp/vmo/SAVE").c_str(), &Before), 0);
  // Unlike NANDMove, the second argument names the file to be replaced, not a directory to move
  // into.
  EXPECT_EQ(NANDHostReplace("/tmp/vmo/SAVE", "SAVE"), NAND_RESULT_OK);
  EXPECT_EQ(Get("SAVE"), "new save");
  EXPECT_EQ(Type("/tmp/vmo/SAVE"), NAND_RESULT_NOEXISTS);
  struct stat After;
  ASSERT_EQ(stat(HostOf(Home + "/SAVE").c_str(), &After), 0);
  EXPECT_EQ(After.st_ino, Before.st_ino);  // renamed, not copied

  EXPECT_EQ(NANDHostReplace("/tmp/vmo/SAVE", "SAVE"), NAND_RESULT_NOEXISTS);
  ASSERT_EQ(Put("/tmp/vmo/SAVE", "third"), NAND_RESULT_OK);
  // There must be something to replace: a missing target is an error, and the source stays for the
  // calls that follow.
  EXPECT_EQ(NANDHostReplace("/tmp/vmo/SAVE", "NONE"), NAND_RESULT_NOEXISTS);
  // Directories are refused on either side, here as the target and next as the source.
  EXPECT_EQ(NANDHostReplace("/tmp/vmo/SAVE", "/tmp/vmo"), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDHostReplace("/tmp/vmo", "SAVE"), NAND_RESULT_INVALID);
  // A file outside the writable areas is neither replaced nor taken.
  fs::create_directories(HostOf("/shared2"));
  {
    FILE* F = fopen(HostOf("/shared2/sys.dat").c_str(), "w");
    ASSERT_NE(F, nullptr);
    fputs("system", F);
    // Closing flushes the text to the host file before the library reads it back.
    fclose(F);
  }
  EXPECT_EQ(NANDHostReplace("/tmp/vmo/SAVE", "/shared2/sys.dat"), NAND_RESULT_ACCESS);
  EXPECT_EQ(NANDHostReplace("/shared2/sys.dat", "SAVE"), NAND_RESULT_ACCESS);
  EXPECT_EQ(Get("/shared2/sys.dat"), "system");
  EXPECT_EQ(Get("SAVE"), "new save");
  // After the refusals all three files still hold their own contents.
  EXPECT_EQ(Get("/tmp/vmo/SAVE"), "third");
}

TEST_F(NandTest, ChangeDirectory) {
  ASSERT_EQ(NANDCreateDir("G", 0x30, 0), NAND_RESULT_OK);
  ASSERT_EQ(Put("G/Default.ini", "ini"), NAND_RESULT_OK);
  char Path[NAND_MAX_PATH];

  ASSERT_EQ(NANDChangeDir((Home + "/G").c_str()), NAND_RESULT_OK);
  ASSERT_EQ(NANDGetCurrentDir(Path), NAND_RESULT_OK);
  EXPECT_EQ(std::string(Path), Home + "/G");
  // A relative name now resolves in G, not in the home directory; creating a file below follows
  // the same rule.
  EXPECT_EQ(Get("Default.ini"), "ini");
  ASSERT_EQ(NANDCreate("new.ini", 0x30, 0), NAND_RESULT_OK);
  EXPECT_EQ(Type(Home + "/G/new.ini"), NAND_TYPE_FILE);

  ASSERT_EQ(NANDChangeDir(".."), NAND_RESULT_OK);
  ASSERT_EQ(NANDGetCurrentDir(Path), NAND_RESULT_OK);
  EXPECT_EQ(std::string(Path), Home);
  // The home directory with a trailing slash is the home directory.
  ASSERT_EQ(NANDChangeDir("/tmp"), NAND_RESULT_OK);
  ASSERT_EQ(NANDChangeDir((Home + "/").c_str()), NAND_RESULT_OK);
  ASSERT_EQ(NANDGetCurrentDir(Path), NAND_RESULT_OK);
  EXPECT_EQ(std::string(Path), Home);

  EXPECT_EQ(NANDChangeDir("Nothing"), NAND_RESULT_NOEXISTS);
  EXPECT_EQ(NANDChangeDir("G/Default.ini"), NAND_RESULT_INVALID);
  // Neither refused change moved the current directory.
  ASSERT_EQ(NANDGetCurrentDir(Path), NAND_RESULT_OK);
  EXPECT_EQ(std::string(Path), Home);
  ASSERT_EQ(NANDChangeDir("/"), NAND_RESULT_OK);
  EXPECT_EQ(Type("tmp"), NAND_TYPE_DIR);
}

TEST_F(NandTest, CheckCountsTheHomeQuota) {
  uint32_t Answer = 99;
  // The call itself succeeds whether or not the request fits; what is lacking comes back as bits
  // in Answer, with 0 meaning that there is room.
  ASSERT_EQ(NANDCheck(8, 8, &Answer), NAND_RESULT_OK);
  EXPECT_EQ(Answer, 0u);
  // Files count in whole 16 KB blocks; folders and files count as entries.
  ASSERT_EQ(NANDCreateDir("G", 0x30, 0), NAND_RESULT_OK);
  // 16385 is one byte over a block of 16384, so the file takes two. Together with the folder G
  // that makes 2 blocks and 2 entries in use.
  ASSERT_EQ(Put("G/SAVE", std::string(16385, 'z')), NAND_RESULT_OK);  // 2 blocks
  ASSERT_EQ(Put("/tmp/big", std::string(65536, 'z')), NAND_RESULT_OK);  // not in the home area
  // Fills the quota exactly, 2 in use plus the maximum less 2. One more block or entry, as asked
  // for below, is too many. Counting /tmp/big, another 4 blocks, would already make this call
  // fail.
  ASSERT_EQ(NANDCheck(NAND_HOME_MAX_BLOCKS - 2, NAND_HOME_MAX_INODES - 2, &Answer), NAND_RESULT_OK);
  EXPECT_EQ(Answer, 0u);
  ASSERT_EQ(NANDCheck(NAND_HOME_MAX_BLOCKS - 1, 0, &Answer), NAND_RESULT_OK);
  EXPECT_EQ(Answer, uint32_t(NAND_CHECK_HOME_NOSPACE));
  ASSERT_EQ(NANDCheck(0, NAND_HOME_MAX_INODES - 1, &Answer), NAND_RESULT_OK);
  EXPECT_EQ(Answer, uint32_t(NAND_CHECK_HOME_NOINODE));
  // No host has 64 TB free.
  ASSERT_EQ(NANDCheck(0xFFFFFFFFu, 0, &Answer), NAND_RESULT_OK);
  EXPECT_EQ(Answer, uint32_t(NAND_CHECK_HOME_NOSPACE | NAND_CHECK_SYS_NOSPACE));
  EXPECT_EQ(NANDCheck(0, 0, nullptr), NAND_RESULT_INVALID);
}

TEST_F(NandTest, BannerHeader) {
  EXPECT_EQ(NAND_BANNER_SIZE(1), 29344u);
  // Static storage keeps this large structure off the stack.
  static NANDBanner Banner;
  // Fills the structure with nonzero bytes, so that each zero found below was written by
  // NANDInitBanner.
  memset(&Banner, 0xEE, sizeof(Banner));
  const uint16_t Title[] = {'I', 'r', 'o', 'n', 0};
  uint16_t Long[40];
  // Consecutive values make a character that is lost or shifted visible. At 39 characters the text
  // is longer than the field.
  for (int i = 0; i < 39; ++i) Long[i] = uint16_t(0x3040 + i);
  Long[39] = 0;
  NANDInitBanner(&Banner, 0x10, Title, Long);
  // The header is checked byte by byte at fixed offsets, because its numbers are big-endian
  // whatever the host's own order is.
  const uint8_t* B = reinterpret_cast<const uint8_t*>(&Banner);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(B), 4), "WIBN");
  EXPECT_EQ(HostReadBE32(B + 4), 0x10u);
  EXPECT_EQ(HostReadBE16(B + 8), 0u);
  EXPECT_EQ(HostReadBE16(B + 32), uint16_t('I'));
  EXPECT_EQ(HostReadBE16(B + 38), uint16_t('n'));
  EXPECT_EQ(HostReadBE16(B + 40), 0u);
  // The subtitle keeps 31 characters and its terminator.
  EXPECT_EQ(HostReadBE16(B + 96), 0x3040u);
  EXPECT_EQ(HostReadBE16(B + 96 + 30 * 2), 0x3040u + 30);
  EXPECT_EQ(HostReadBE16(B + 96 + 31 * 2), 0u);
  // The title starts at 32 and the subtitle at 96, each with 32 characters of 2 bytes, so the
  // subtitle ends at 96 + 64 = 160. From there on the structure has to be cleared.
  for (size_t i = 160; i < sizeof(Banner); ++i) ASSERT_EQ(B[i], 0) << i;
}

TEST_F(NandTest, RootComesFromTheHostSettings) {
  ASSERT_EQ(Put("f", "first"), NAND_RESULT_OK);
  FTempDir Other;
  HostSettings().Nand = Other.Path();
  NANDHostReset();
  // After the reset the same relative name is looked up in the home directory of the new root,
  // which has just been made and is empty.
  EXPECT_EQ(Type("f"), NAND_RESULT_NOEXISTS);
  ASSERT_EQ(Put("f", "second"), NAND_RESULT_OK);
  // This time the root is the temporary directory itself, so the path has no "nand" in front;
  // substr drops the leading slash to make it relative.
  EXPECT_EQ(Other.ReadFile(Home.substr(1) + "/f"), "second");
  EXPECT_EQ(Dir.ReadFile("nand" + Home + "/f"), "first");

  HostSettings().Nand = "";
  NANDHostReset();
  EXPECT_EQ(NANDInit(), NAND_RESULT_FATAL_ERROR);
  // When the library cannot start, other calls report that failure instead of their usual answer
  // for a missing file.
  EXPECT_EQ(Type("f"), NAND_RESULT_FATAL_ERROR);
}

}  // namespace
