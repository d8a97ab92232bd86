// A whole life of the real vmo on the sample disc: every stage from the
// command line to the arenas given back, in order.
#include "Tests/Support/ArchiveBuilder.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadHostFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

}  // namespace

TEST(SampleDiscLaunchEndToEndTest, OnAnEmptyFlashMemoryTheFirstStartMakesTheIniFolderAndTheSystemIni) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--frames=30"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: System ini orbgame.ini (created from Default.ini), read from flash"), 1)
      << R.Output;
  EXPECT_EQ(Nand.ReadFile(FLASH_SYSTEM + "/orbgame.ini"), ReadHostFile(SampleDisc() + "/System/Default.ini"));
}

TEST(SampleDiscLaunchEndToEndTest, WithoutAURLAWholeLifeRunsTheMenuMapForTheFramesAskedFor) {
  FTempDir Nand;
  MakeFlashSystemFolder(Nand);
  Nand.WriteFile(FLASH_SYSTEM + "/Running.ini", "[Running]\n");
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--frames=30"}, {"VMO_ASPECT=16:9"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<std::string> Stages = {
      "Init: Pixel aspect ratio 1.33333",
      "Init: Map name Menu_map",
      "Init: Map ID 39",
      "Init: File managers (plain): FileManagerBase",
      "Init: Command line: Menu_map?Menu=GUI.zul_DlgMenuPressStart INI=orbgame.ini",
      "Init: System ini orbgame.ini (created from Default.ini), read from flash",
      "Init: User ini User.ini (missing: DefUser.ini in its place)",
      "Init: System object: 2 package paths, 2 suppressed log categories",
      "Init: Build label Sample disc",
      "Init: Language of this life int",
      "Init: Audio device (none configured): stand-in, AX and MIX started without voices",
      "Init: Loading screen started: intro",
      "Init: Game engine pre-initialised: with a client",
      // Object, Subsystem, System and Commandlet from the disc's Core.u, and
      // the 144 engine classes from its Engine.u.
      "Init: Native classes bound to their script packages: 148",
      // The start map loads at once: its game starts before its actors do.
      "Log: DiscGame: InitGame",
      "Log: DiscTraveller: PreBeginPlay",
      "Init: Game engine initialised: map Menu_map, level Menu_map",
      "Init: Preload list ../Maps/Menu_map.prl: 5 resources, 3 in memory",
      "Init: Game engine post-initialised",
      "Init: Loading screen ended",
      "Init: Main loop",
      "Log: DiscTraveller: Tick",
      "Exit: Main loop ended after 30 frames",
      "Exit: Loading text: Loading...",
      "Exit: Running.ini deleted",
      "Exit: Shutting down the memory stack and the object system",
      "Exit: Releasing the configuration cache and the name table",
  };
  const std::vector<int> At = FindInOrder(R.Output, Stages);
  for (size_t i = 0; i < Stages.size(); ++i) EXPECT_GE(At[i], 0) << Stages[i] << "\n" << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: Native classes registered: "), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Exit: Reboot"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("<?"), std::string::npos) << R.Output;
#if !VMO_SANITIZE
  EXPECT_EQ(CountLines(R.Output, "Init: Heap budget from /Mem/Menu_map.mem"), 1) << R.Output;
#endif
  // The heaps went back to the arenas.
  EXPECT_NE(ArenaLine(R.Output, "Init"), "");
  EXPECT_EQ(ArenaLine(R.Output, "Exit"), ArenaLine(R.Output, "Init")) << R.Output;
  // The system ini made from the disc's defaults lives in the flash memory.
  EXPECT_EQ(Nand.ReadFile(FLASH_SYSTEM + "/orbgame.ini"), ReadHostFile(SampleDisc() + "/System/Default.ini"));
  EXPECT_FALSE(Nand.Exists(FLASH_SYSTEM + "/Running.ini"));
}

// A Core.u whose System class declares SavePath where the native class has
// CacheExt (the two names swapped in its name table): binding it would read and
// write the system object at the wrong places, so the program stops.
TEST(SampleDiscLaunchEndToEndTest, AScriptPackageThatDisagreesWithItsNativeClassStopsTheProgram) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  std::string Core = Disc.ReadFile("System/Core.u");
  const size_t Save = Core.find(std::string("SavePath\0", 9));
  const size_t Ext = Core.find(std::string("CacheExt\0", 9));
  ASSERT_NE(Save, std::string::npos);
  ASSERT_NE(Ext, std::string::npos);
  Core.replace(Save, 8, "CacheExt");
  Core.replace(Ext, 8, "SavePath");
  Disc.WriteFile("System/Core.u", Core);
  FProcessResult R = RunVmo(Disc, Nand, {"--frames=1"});
  EXPECT_NE(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output,
                                   "Package Core: class System does not match its native class: property SavePath: "
                                   "offset "),
            1)
      << R.Output;
  EXPECT_EQ(R.Output.find("Init: Main loop"), std::string::npos) << R.Output;
}

// Every native class of a refused package tries its file; the refusal is
// reported once, with its category once.
TEST(SampleDiscLaunchEndToEndTest, ARefusedPackageWarnsOnce) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  const std::string Core = ReadHostFile(SampleDisc() + "/System/Core.u");
  Disc.WriteFile("System/Core.u", Core.substr(0, Core.size() / 2));
  // With the packages that import from it, and without them.
  for (bool bEngine : {true, false}) {
    if (!bEngine) std::filesystem::remove(Disc.Path() + "/System/Engine.u");
    FProcessResult R = RunVmo(Disc, Nand, {"--frames=1"});
    if (!bEngine) {
      EXPECT_EQ(R.ExitCode, 0) << R.Output;
    }
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: Package file '../System/Core.u' refused: "), 1) << R.Output;
    EXPECT_EQ(R.Output.find("Warning: Warning:"), std::string::npos) << R.Output;
  }
}

TEST(SampleDiscLaunchEndToEndTest, CommandLineValuesThatAreNotNamesStayOutOfFileNames) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"../Maps/Menu_map?x", "LANG=../../x", "--frames=1"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Warning: Map name '../Maps/Menu_map' is not a file name: no recordings and no "
                                 "preload list"),
            1)
      << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Warning: Ignoring LANG=../../x: not a language code"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: No preload list: the map name is not a file name"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Language of this life int"), 1) << R.Output;
}

TEST(SampleDiscLaunchEndToEndTest, WithThePackedArchiveAndNoCoreUTheLifeLoadsLinearly) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  // The packages live in the archive.
  std::filesystem::remove(Disc.Path() + "/System/Core.u");
  std::filesystem::remove(Disc.Path() + "/System/Engine.u");
  // Without the map's recording the archive is not opened during the load: the
  // loose files serve it.
  FPackedArchiveBuilder Archive;
  Archive.Add("Maps\\Other.prl", "RESOURCE:  [Class Core.Object] [Class Core.Class] [CACHED]\n");
  Disc.WriteFile("Vmo.umd", Archive.Build());
  FProcessResult R = RunVmo(Disc, Nand, {"Menu_map?SKIPLOGOS", "LANG=det", "--frames=30"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<std::string> Stages = {
      "Init: File managers (linear load): FileManagerArc -> FileManagerLinear -> FileManagerLocalArc -> "
      "FileManagerLocalLinear -> FileManagerBase",
      "Init: Recordings ../Menu_map-loc-det.lin and ../Menu_map-nc.lin, 0 bytes",
      "Init: Language of this life det",
      "Init: Loading screen started: default",
      "Init: Preload list ../Maps/Menu_map.prl: 5 resources, 3 in memory",
      "Map linearization complete",
      "Init: File managers after the load: FileManagerArc -> FileManagerLocalArc -> FileManagerBase",
      "Exit: Main loop ended after 30 frames",
  };
  const std::vector<int> At = FindInOrder(R.Output, Stages);
  for (size_t i = 0; i < Stages.size(); ++i) EXPECT_GE(At[i], 0) << Stages[i] << "\n" << R.Output;
}
