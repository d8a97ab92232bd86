// Start-up of the real vmo: host options, command line, heaps and arenas.
#include "Platform/Host/ByteOrder.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Unit size → units of the "Dev: Unit heap" lines.
std::map<int, int> UnitHeaps(const std::string& Output) {
  std::map<int, int> Heaps;
  const std::regex Line(R"(^Dev: Unit heap \d+: unit size (\d+), (\d+) units$)");
  for (const std::string& L : Lines(Output)) {
    std::smatch M;
    if (std::regex_match(L, M, Line)) Heaps[std::stoi(M[1])] = std::stoi(M[2]);
  }
  return Heaps;
}

// Each unit heap holds its budget, or one unit more when the heap's alignment leaves room.
void ExpectUnitHeaps(const std::string& Output, const std::map<int, int>& Budgets) {
  const std::map<int, int> Built = UnitHeaps(Output);
  ASSERT_EQ(Built.size(), Budgets.size()) << Output;
  for (const auto& [Size, Units] : Budgets) {
    auto It = Built.find(Size);
    ASSERT_NE(It, Built.end()) << "no unit heap of " << Size << " bytes\n" << Output;
    EXPECT_GE(It->second, Units) << Size;
    EXPECT_LE(It->second, Units + 1) << Size;
  }
}

bool SanitizerBuild() {
#if VMO_SANITIZE
  return true;
#else
  return false;
#endif
}

// One frame of SomeMap on the sample disc with an empty flash: made by the
// first case that reads it and kept for the others in the process (a
// sanitized start costs a few CPU-seconds).
const FProcessResult& SomeMapOneFrame() {
  static FTempDir Nand;
  static const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"SomeMap", "--frames=1"});
  return R;
}

}  // namespace

TEST(LaunchEndToEndTest, RefusesUnknownHostOption) {
  FProcessResult R = RunProcess(VMO_EXE, {"--bogus=1"});
  EXPECT_NE(R.ExitCode, 0);
  EXPECT_NE(R.Output.find("--bogus=1"), std::string::npos) << R.Output;
}

TEST(LaunchEndToEndTest, ADiscOrFlashRootThatCannotBeUsedStopsWithOneMessageNamingIt) {
  FTempDir Dir, Nand;
  Dir.WriteFile("file", "x");
  Dir.WriteFile("disc/System/Engine.u", "package");
  std::filesystem::create_directories(Dir.Path() + "/disc/System/Core.u");
  struct Case {
    std::string Disc, Flash, Message;
    bool bReasonFollows = false;  // the system's reason ends the line
  } Cases[] = {
      {"/nonexistent", Nand.Path(), "vmo: disc root /nonexistent does not exist"},
      {Dir.Path() + "/file", Nand.Path(), "vmo: disc root " + Dir.Path() + "/file is not a directory"},
      {Dir.Path() + "/disc", Nand.Path(), "vmo: " + Dir.Path() + "/disc/System/Core.u cannot be read: not a file"},
      {SampleDisc(), Dir.Path() + "/file", "vmo: flash root " + Dir.Path() + "/file is not a directory"},
      {SampleDisc(), Dir.Path() + "/file/nand", "vmo: flash root " + Dir.Path() + "/file/nand cannot be created: ",
       true},
      // No one can create files there, whatever the permission bits say.
      {SampleDisc(), "/proc", "vmo: flash root /proc cannot be written: ", true},
  };
  for (const Case& C : Cases) {
    FProcessResult R = RunProcess(VMO_EXE, {"--disc=" + C.Disc, "--nand=" + C.Flash, "--video=null", "--audio=null",
                                            "--input=none", "--frames=2"});
    EXPECT_EQ(R.ExitCode, 1) << R.Output;
    if (C.bReasonFollows)
      EXPECT_EQ(CountLinesStartingWith(R.Output, C.Message), 1) << R.Output;
    else
      EXPECT_EQ(CountLines(R.Output, C.Message), 1) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), 1) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: Disc"), 0) << R.Output;
  }
}

TEST(LaunchEndToEndTest, TheLogNamesBothRootsAndADiscWithoutPackagesWarnsOnce) {
  FTempDir Disc, Dir;
  const std::string Flash = Dir.Path() + "/new/nand";
  FProcessResult R = RunProcess(VMO_EXE, {"--disc=" + Disc.Path(), "--nand=" + Flash, "--video=null",
                                          "--audio=null", "--input=none", "--frames=1"});
  // Without packages no map gives a level: the run stops, saying so.
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: No level to run: map Menu_map "), 1) << R.Output;
  // One line says where everything is and goes.
  EXPECT_EQ(CountLines(R.Output, "Init: Disc " + Disc.Path() + "; flash memory " + Flash +
                                     "; video to nowhere (null); audio to nowhere (null); input from none"),
            1)
      << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Warning: disc " + Disc.Path() + " has no script packages (System/*.u)"), 1)
      << R.Output;
  EXPECT_TRUE(std::filesystem::is_directory(Flash));
}

TEST(LaunchEndToEndTest, ReportsReadinessForSignalsFirst) {
  const FProcessResult& R = SomeMapOneFrame();
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(R.Output.rfind("Init: Ready for reset (SIGHUP) and power (SIGINT, SIGTERM)\n", 0), 0u) << R.Output;
}

TEST(LaunchEndToEndTest, CommandLineIsTheArgumentsLeftJoinedBySpaces) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap?Game=X", "-NOSOUND", "--frames=3", "LANG=det"});
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  // The system ini is always orbgame.ini.
  EXPECT_NE(R.Output.find("\nInit: Command line: SomeMap?Game=X -NOSOUND LANG=det INI=orbgame.ini\n"),
            std::string::npos)
      << R.Output;
  EXPECT_NE(R.Output.find("\nInit: Map name SomeMap\n"), std::string::npos) << R.Output;
  EXPECT_NE(R.Output.find("\nInit: Disc " + Disc.Path() + "; "), std::string::npos) << R.Output;
}

TEST(LaunchEndToEndTest, BuildsTheUnitHeapsTheBudgetFileAsksFor) {
  if (SanitizerBuild()) GTEST_SKIP() << "the sanitizer build keeps engine memory on the C runtime";
  FTempDir Disc, Nand;
  // Unit size → stored count: 100 rounds down to 96, 63 to 32 (too few for a heap),
  // -7 to 0; 1024-byte units get a heap, too.
  std::string Budget(1024, '\0');
  const std::map<int, int32_t> Stored = {{24, 100}, {32, 640}, {44, 63}, {48, -7}, {1024, 64}};
  for (const auto& [Size, Units] : Stored) HostWriteBE32(&Budget[(Size / 4 - 1) * 4], uint32_t(Units));
  Disc.WriteFile("Mem/SomeMap.mem", Budget);

  // A disc of nothing but the budget: the heaps are built, then no level loads
  // and the run stops (status 1).
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap?Game=X", "--frames=1"});
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_NE(R.Output.find("\nDev: Heap budget from /Mem/SomeMap.mem\n"), std::string::npos) << R.Output;
  ExpectUnitHeaps(R.Output, {{24, 96}, {32, 640}, {1024, 64}});
  EXPECT_NE(R.Output.find("\nDev: Expanded heap MEM1: "), std::string::npos) << R.Output;
  EXPECT_NE(R.Output.find("\nDev: Expanded heap MEM2: "), std::string::npos) << R.Output;

  // Another map on the same disc has no budget file.
  FProcessResult Other = RunVmo(Disc, Nand, {"OtherMap", "--frames=1"});
  EXPECT_NE(Other.Output.find("\nDev: No heap budget file /Mem/OtherMap.mem: built-in budgets\n"),
            std::string::npos)
      << Other.Output;
}

TEST(LaunchEndToEndTest, WithoutABudgetFileBuildsTheBuiltInTable) {
  if (SanitizerBuild()) GTEST_SKIP() << "the sanitizer build keeps engine memory on the C runtime";
  FTempDir Disc, Nand;
  // An empty disc: the heaps are built, then no level loads (status 1).
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap?Game=X", "--frames=1"});
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_NE(R.Output.find("\nDev: No heap budget file /Mem/SomeMap.mem: built-in budgets\n"), std::string::npos)
      << R.Output;
  ExpectUnitHeaps(R.Output, {{24, 3520},
                             {28, 9824},
                             {32, 37440},
                             {40, 13408},
                             {48, 4576},
                             {64, 9024},
                             {68, 14240},
                             {72, 19648},
                             {96, 5568},
                             {128, 4480},
                             {144, 3040}});
}

TEST(LaunchEndToEndTest, SanitizerBuildTracksEngineBlocks) {
  if (!SanitizerBuild()) GTEST_SKIP() << "the release build uses the console allocator";
  const FProcessResult& R = SomeMapOneFrame();
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  // The objects of the life (classes, the system object) are not destroyed one
  // by one: they go with the heaps, after the core has shut down.
  const std::regex Left(R"(^Exit: (\d+) engine memory blocks left at exit, freed$)");
  int Blocks = -1;
  for (const std::string& L : Lines(R.Output)) {
    std::smatch M;
    if (std::regex_match(L, M, Left)) Blocks = std::stoi(M[1]);
  }
  EXPECT_GT(Blocks, 0) << R.Output;
  EXPECT_LT(FindLine(R.Output, "Exit: Releasing the configuration cache and the name table"),
            FindLine(R.Output, "Exit: " + std::to_string(Blocks) + " engine memory blocks left at exit, freed"))
      << R.Output;
}

TEST(LaunchEndToEndTest, ArenasComeFromTheEnvironmentAndExitGivesThemBack) {
  FTempDir Disc, Nand;
  // An empty disc: no level loads and the run stops (status 1), through the same exit.
  FProcessResult R = RunVmo(Disc, Nand, {"SomeMap", "--frames=1"}, {"VMO_MEM1_MB=16", "VMO_MEM2_MB=40"});
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  const std::string Init = ArenaLine(R.Output, "Dev: ");
  std::smatch M;
  const std::regex Arena(R"(^MEM1 arena \[(0x[0-9a-f]+), (0x[0-9a-f]+)\), MEM2 arena \[(0x[0-9a-f]+), (0x[0-9a-f]+)\)$)");
  ASSERT_TRUE(std::regex_match(Init, M, Arena)) << R.Output;
  const uint64_t Lo1 = std::stoull(M[1], nullptr, 16), Hi1 = std::stoull(M[2], nullptr, 16);
  const uint64_t Lo2 = std::stoull(M[3], nullptr, 16), Hi2 = std::stoull(M[4], nullptr, 16);
  // MEM1 less the video base's 1 MB command FIFO and two 640x448 frame buffers
  // of 2 bytes a pixel, carved at start-up.
  EXPECT_EQ(Hi1 - Lo1, (16u << 20) - 0x100000 - 2 * 640 * 448 * 2);
  // MEM2 less the Orb Remote library's resident block (32 KB), carved before main.
  EXPECT_EQ(Hi2 - Lo2, (40u << 20) - 32768);
  EXPECT_EQ(ArenaLine(R.Output, "Dev: At exit: "), Init) << R.Output;
}
