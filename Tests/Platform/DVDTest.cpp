/*
 * Builds a small disc folder for each test and reads it back through the DVD calls. The shared
 * state is the Disc setting, which tells DVDOpen and HostDVDResolvePath where the root lies, so it
 * must be set before any path is opened. Most contents checks go through one helper that opens,
 * measures, reads and closes. The tests cover path lookup, reads at the limits of a file and a
 * root that does not exist.
 */
#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

class DVDTest : public testing::Test {
protected:
  FTempDir Disc;
  FTempDir Outside;

  void SetUp() override {
    // Settings outlive a single test, so this clears what an earlier one left, such as a Disc that
    // points nowhere.
    HostResetSettings();
    HostSettings().Disc = Disc.Path();
    Disc.WriteFile("System/Core.u", "core package");
    Disc.WriteFile("Mem/SomeMap.mem", "budget");
    Disc.WriteFile("Maps/MixedCase.ZulMap", "map");
    Disc.WriteFile("Vmo.umd", "archive");
    Outside.WriteFile("secret.txt", "outside the disc");
  }

  // The file's contents through DVDOpen/DVDRead, or "<none>" when it does not open.
  static std::string ReadWhole(const char* Path) {
    DVDFileInfo Info;
    if (!DVDOpen(Path, &Info)) return "<none>";
    std::string Bytes(DVDGetLength(&Info), '\0');
    const int32_t Read = DVDRead(&Info, Bytes.data(), int32_t(Bytes.size()), 0);
    EXPECT_TRUE(DVDClose(&Info));
    return Read == int32_t(Bytes.size()) ? Bytes : "<short read>";
  }
};

TEST_F(DVDTest, PathsResolveFromSystemInsideTheRootIgnoringCase) {
  // The path climbs above the root and then names a file that does exist. Only the root rule can
  // refuse it.
  const std::string Escape = "../../../../../../../../.." + Outside.Path() + "/secret.txt";
  struct Case {
    const char* Path;
    const char* Contents;
  } Cases[] = {
      {"Core.u", "core package"},
      {"core.U", "core package"},
      {"/SYSTEM/core.u", "core package"},
      {"./Core.u", "core package"},
      {"../Mem/SomeMap.mem", "budget"},
      {"/mem/SOMEMAP.MEM", "budget"},
      {"../maps/mixedcase.zulmap", "map"},
      {"../Vmo.umd", "archive"},
      {"/System/../Vmo.umd", "archive"},
      {"Missing.u", "<none>"},
      {"/System", "<none>"},  // a directory is not a file
      {"..", "<none>"},
      {"../..", "<none>"},  // above the root
      {"/../Vmo.umd", "<none>"},
      {"../../Vmo.umd", "<none>"},
      {Escape.c_str(), "<none>"},
      {"", "<none>"},
  };
  for (const Case& C : Cases) EXPECT_EQ(ReadWhole(C.Path), C.Contents) << C.Path;
}

// Needs a host file system that tells case apart, as both names must exist side by side. "A" sorts
// before "a" in bytes, so "a.MEM" finds A.mem.
TEST_F(DVDTest, ResolvesToTheExactNameFirst) {
  Disc.WriteFile("Mem/a.mem", "lower");
  Disc.WriteFile("Mem/A.mem", "upper");
  EXPECT_EQ(ReadWhole("/Mem/a.mem"), "lower");
  EXPECT_EQ(ReadWhole("/Mem/A.mem"), "upper");
  // No exact match: the first name in byte order.
  EXPECT_EQ(ReadWhole("/Mem/a.MEM"), "upper");
  std::string HostPath;
  // Resolving accepts a directory, though DVDOpen does not, and returns the name as spelled on the
  // host.
  ASSERT_TRUE(HostDVDResolvePath("/mem", HostPath));
  EXPECT_EQ(HostPath, Disc.Path() + "/Mem");
  EXPECT_FALSE(HostDVDResolvePath("/Mem/none", HostPath));
}

TEST_F(DVDTest, ReadsAtOffsetsAndStopsAtTheEnd) {
  DVDFileInfo Info;
  ASSERT_TRUE(DVDOpen("Core.u", &Info));
  EXPECT_EQ(DVDGetLength(&Info), 12u);
  char Buf[32] = {};
  EXPECT_EQ(DVDReadPrio(&Info, Buf, 7, 5, 0), 7);
  EXPECT_EQ(std::string(Buf, 7), "package");
  // Only 4 of the 12 bytes lie past offset 8, so the read is cut short. At or past the end it
  // gives 0, while a negative length or offset gives -1.
  EXPECT_EQ(DVDRead(&Info, Buf, 32, 8), 4);
  EXPECT_EQ(std::string(Buf, 4), "kage");
  EXPECT_EQ(DVDRead(&Info, Buf, 4, 12), 0);
  EXPECT_EQ(DVDRead(&Info, Buf, 4, 100), 0);
  EXPECT_EQ(DVDRead(&Info, Buf, -1, 0), -1);
  EXPECT_EQ(DVDRead(&Info, Buf, 4, -1), -1);
  EXPECT_TRUE(DVDClose(&Info));
  EXPECT_FALSE(DVDClose(&Info));
  EXPECT_EQ(DVDRead(&Info, Buf, 4, 0), -1);
}

TEST_F(DVDTest, MissingDiscOpensNothing) {
  HostSettings().Disc = Disc.Path() + "/no-such-dir";
  DVDFileInfo Info;
  EXPECT_FALSE(DVDOpen("Core.u", &Info));
  EXPECT_EQ(Info.HostFd, -1);
}
