// The core's start-up and shutdown in the real vmo: the stages in order, the
// system ini made from the disc's Default.ini on the first start, the system
// object's settings, and the log categories it suppresses.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The title's data directory in the flash memory.
const std::string FLASH_HOME = "title/00010000/564d4f45/data";

const std::string DEFAULT_INI =
    "[Core.System]\n"
    "Paths=../System/*.u\n"
    "Paths=../Maps/*.zulmap\n"
    "Suppress=DevLoad\n"
    "CachePath=../Cache\n"
    "CacheExt=.uxx\n";

// The flash folders of a console where the game has run before: the title
// folder of the game (G for the first of the two, S for the second) with its
// System folder.
void MakeFlashSystemFolder(const FTempDir& Nand, const std::string& Title) {
  std::filesystem::create_directories(Nand.Path() + "/" + FLASH_HOME + "/" + Title + "/System");
}

std::string FlashSystemFile(const std::string& Title, const std::string& Name) {
  return FLASH_HOME + "/" + Title + "/System/" + Name;
}

// The discs here hold ini files and no packages: the core starts and stops in
// full, but no map gives a level, so the run stops with this line and status 1.
const std::string NO_LEVEL = "vmo: No level to run: map SomeMap is not on the disc, and map Entry is not on the disc";
constexpr int NO_LEVEL_STATUS = 1;

}  // namespace

TEST(CoreLaunchEndToEndTest, FirstStartMakesTheSystemIniAndLogsEveryStageInOrder) {
  FTempDir Disc, Nand;
  Disc.WriteFile("System/Default.ini", DEFAULT_INI);
  MakeFlashSystemFolder(Nand, "S");
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap", "--frames=2"});
  EXPECT_EQ(R.ExitCode, NO_LEVEL_STATUS) << R.Output;
  const std::vector<std::string> Stages = {
      "Init: Map name SomeMap",
      "Dev: CRC and bit-length tables built",
      "Init: Command line: SomeMap INI=orbgame.ini",
      "Dev: Output devices installed",
      "Dev: Game variant: GIsGWF42 0",
      "Dev: Allocator started",
      "Dev: Name table started",
      "Dev: File manager started",
      "Init: System ini orbgame.ini (created from Default.ini), read from flash at " + Nand.Path() + "/" +
          FlashSystemFile("S", "orbgame.ini"),
      "Dev: User ini User.ini (missing: DefUser.ini in its place)",
      "Dev: Version ini Version.ini",
      "Dev: Configuration cache started",
      "Dev: Language int (none configured)",
      "Dev: Object system started",
      "Dev: Memory stack started",
      "Init: System object: 2 package paths, 1 suppressed log categories",
      "Init: Build label ",
      NO_LEVEL,
      "Exit: Shutting down the memory stack and the object system",
      "Exit: Releasing the configuration cache and the name table",
  };
  const std::vector<int> At = FindInOrder(R.Output, Stages);
  for (size_t i = 0; i < Stages.size(); ++i) EXPECT_GE(At[i], 0) << Stages[i] << "\n" << R.Output;
  // The copy lives in the flash memory, the disc being read-only.
  ASSERT_TRUE(Nand.Exists(FlashSystemFile("S", "orbgame.ini"))) << R.Output;
  EXPECT_EQ(Nand.ReadFile(FlashSystemFile("S", "orbgame.ini")), DEFAULT_INI);

  // The next start reads the copy, whatever Default.ini now says.
  Disc.WriteFile("System/Default.ini", "[Core.System]\nPaths=Only/*.u\n");
  FProcessResult Next = RunVmo(Disc, Nand, {"SomeMap", "--frames=1"});
  EXPECT_EQ(Next.ExitCode, NO_LEVEL_STATUS) << Next.Output;
  EXPECT_EQ(CountLines(Next.Output, "Init: System ini orbgame.ini, read from flash at " + Nand.Path() + "/" +
                                         FlashSystemFile("S", "orbgame.ini")), 1) << Next.Output;
  EXPECT_EQ(CountLines(Next.Output, "Init: System object: 2 package paths, 1 suppressed log categories"), 1)
      << Next.Output;
}

TEST(CoreLaunchEndToEndTest, ASystemIniOnTheDiscIsUsedAsItIs) {
  FTempDir Disc, Nand;
  Disc.WriteFile("System/Default.ini", DEFAULT_INI);
  Disc.WriteFile("System/orbgame.ini", "[Core.System]\nPaths=*.u\n");
  Disc.WriteFile("System/Version.ini", "[Version]\nBuildLabel=Disc 12\n");
  Disc.WriteFile("System/DefUser.ini", "[Engine.Input]\nA=1\n");
  Disc.WriteFile("System/User.ini", "[Engine.Input]\nA=2\n");
  MakeFlashSystemFolder(Nand, "S");
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap", "--frames=1"});
  EXPECT_EQ(R.ExitCode, NO_LEVEL_STATUS) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: System ini orbgame.ini, read from disc"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Dev: User ini User.ini"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: System object: 1 package paths, 0 suppressed log categories"), 1)
      << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Build label Disc 12"), 1) << R.Output;
  EXPECT_FALSE(Nand.Exists(FlashSystemFile("S", "orbgame.ini")));
}

TEST(CoreLaunchEndToEndTest, ASuppressedCategorysLinesDisappearOnceTheSystemObjectExists) {
  FTempDir Disc, Nand;
  Disc.WriteFile("System/orbgame.ini", "[Core.System]\nSuppress=Init\nSuppress=Exit\n");
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap", "--frames=1"});
  EXPECT_EQ(R.ExitCode, NO_LEVEL_STATUS) << R.Output;
  // Logged before the system object read its settings.
  EXPECT_EQ(CountLines(R.Output, "Init: Command line: SomeMap INI=orbgame.ini"), 1) << R.Output;
  // Logged after: dropped, in both suppressed categories.
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: System object:"), 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: Build label"), 0) << R.Output;
  // The start-up detail, which this ini does not suppress, stays.
  EXPECT_EQ(CountLines(R.Output, "Dev: Memory stack started"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Shutting down the memory stack and the object system"), 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Releasing the configuration cache and the name table"), 0) << R.Output;
  // The launcher's own lines go to the debug output, not through the log.
  EXPECT_EQ(CountLines(R.Output, NO_LEVEL), 1) << R.Output;
}

TEST(CoreLaunchEndToEndTest, TheFirstGameKeepsItsSystemIniInItsOwnFlashFolder) {
  FTempDir Disc, Nand;
  Disc.WriteFile("System/Default.ini", DEFAULT_INI);
  Disc.WriteFile("Mem/D0_0130_EAGLES.mem", std::string(1024, '\0'));
  MakeFlashSystemFolder(Nand, "G");
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap", "--frames=1"});
  EXPECT_EQ(R.ExitCode, NO_LEVEL_STATUS) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Dev: Game variant: GIsGWF42 1"), 1) << R.Output;
  EXPECT_EQ(Nand.ReadFile(FlashSystemFile("G", "orbgame.ini")), DEFAULT_INI);
}

TEST(CoreLaunchEndToEndTest, IniNamesOnTheCommandLineCannotLeaveTheSystemFolder) {
  FTempDir Disc, Nand;
  Disc.WriteFile("Maps/Evil.ini", "[Core.System]\nPaths=Evil/*.u\n");
  Disc.WriteFile("System/Mine.ini", "[Engine.Input]\nA=1\n");
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap", "USERINI=../Maps/Evil.ini", "VERSIONINI=Mine.ini", "--frames=1"});
  EXPECT_EQ(R.ExitCode, NO_LEVEL_STATUS) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Warning: Ignoring USERINI=../Maps/Evil.ini: not a file name in the System folder"), 1)
      << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Dev: User ini User.ini (missing: DefUser.ini in its place)"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Dev: Version ini Mine.ini"), 1) << R.Output;
  // Neither the disc nor the flash has a system ini, nor a default to make it from.
  EXPECT_EQ(CountLines(R.Output, "Init: System ini orbgame.ini, missing"), 1) << R.Output;
}

TEST(CoreLaunchEndToEndTest, TheConfiguredLanguageIsSet) {
  FTempDir Disc, Nand;
  Disc.WriteFile("System/orbgame.ini", "[Engine.Engine]\nLanguage=frt\n");
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap", "--frames=1"});
  EXPECT_EQ(R.ExitCode, NO_LEVEL_STATUS) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Language frt"), 1) << R.Output;
}
