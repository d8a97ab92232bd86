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

TEST(SampleDiscLaunchEndToEndTest, OnAnEmptyFlashMemoryTheFirstStartMakesTheIniFolderAndTheSystemIni) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--frames=30"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: System ini orbgame.ini (created from Default.ini), read from flash at " +
                                     Nand.Path() + "/" + FLASH_SYSTEM + "/orbgame.ini"), 1)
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
      "Dev: Pixel aspect ratio 1.33333",
      "Init: Map name Menu_map",
      "Dev: Map ID 39",
      "Dev: File managers (plain): FileManagerBase",
      "Init: Command line: Menu_map?Menu=GUI.zul_DlgMenuPressStart INI=orbgame.ini",
      "Init: System ini orbgame.ini (created from Default.ini), read from flash at " + Nand.Path() + "/" +
          FLASH_SYSTEM + "/orbgame.ini",
      "Dev: User ini User.ini (missing: DefUser.ini in its place)",
      "Init: System object: 2 package paths, 3 suppressed log categories",
      "Init: Build label Sample disc",
      "Init: Language of this life int",
      "Init: Audio device OrbAudioSubsystem: AX and MIX started, 96 voices",
      "Init: Loading screen started: intro",
      "Init: Game engine pre-initialised: with a client",
      // Object, Subsystem, System and Commandlet from the disc's Core.u, and
      // the 195 engine classes from its Engine.u, the audio device from its
      // OrbAudio.u, the platform driver's four classes from its OrbDrv.u and
      // the render device from its GXDrv.u.
      kBoundClassesLine,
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
      "Exit: Audio device stopped AX and MIX",
      "Exit: Shutting down the memory stack and the object system",
      "Exit: Releasing the configuration cache and the name table",
  };
  const std::vector<int> At = FindInOrder(R.Output, Stages);
  for (size_t i = 0; i < Stages.size(); ++i) EXPECT_GE(At[i], 0) << Stages[i] << "\n" << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Dev: Native classes registered: "), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Exit: Reboot"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("<?"), std::string::npos) << R.Output;
#if !VMO_SANITIZE
  EXPECT_EQ(CountLines(R.Output, "Dev: Heap budget from /Mem/Menu_map.mem"), 1) << R.Output;
#endif
  // The heaps went back to the arenas.
  EXPECT_NE(ArenaLine(R.Output, "Dev: "), "");
  EXPECT_EQ(ArenaLine(R.Output, "Dev: At exit: "), ArenaLine(R.Output, "Dev: ")) << R.Output;
  // The system ini made from the disc's defaults lives in the flash memory.
  EXPECT_EQ(Nand.ReadFile(FLASH_SYSTEM + "/orbgame.ini"), ReadHostFile(SampleDisc() + "/System/Default.ini"));
  EXPECT_FALSE(Nand.Exists(FLASH_SYSTEM + "/Running.ini"));
}

// A Core.u whose System class declares SavePath where the native class has
// CacheExt (the two names swapped in its name table): binding it would read and
// write the system object at the wrong places, so the program stops.
TEST(SampleDiscLaunchEndToEndTest, TheTestMapLoadsItsModelAndRunsOnTheNullDevice) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=12"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 12 frames"), 1) << R.Output;
  // The builder's two rooms and their doorway make 25 nodes. The test map's
  // game logs a player in (its sound maker plays to it), so the game engine's
  // Draw locks the viewport for its view in every frame.
  EXPECT_EQ(CountLines(R.Output, "Exit: Frames drawn 12; the level's model has 25 nodes"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("refused"), std::string::npos) << R.Output;
}

// The engine adds the console its system ini names through the disc's
// interaction master, whose script loads the class by that name, makes the
// interaction and initialises it; without the key it adds none and warns of
// nothing.
TEST(SampleDiscLaunchEndToEndTest, TheInteractionMasterAddsTheConsoleTheSystemIniNames) {
  FTempDir Disc, Nand, PlainNand;
  CopySampleDisc(Disc);
  std::string Ini = Disc.ReadFile("System/Default.ini");
  const std::string Header = "[Engine.Engine]\n";
  const size_t At = Ini.find(Header);
  ASSERT_NE(At, std::string::npos) << Ini;
  // The disc names the engine's console; the copy names the test's instead.
  const size_t Key = Ini.find("\nConsole=", At);
  if (Key == std::string::npos)
    Ini.insert(At + Header.size(), "Console=DiscTest.DiscInteraction\n");
  else
    Ini.replace(Key + 1, Ini.find('\n', Key + 1) - Key - 1, "Console=DiscTest.DiscInteraction");
  Disc.WriteFile("System/Default.ini", Ini);
  const FProcessResult R = RunVmo(Disc, Nand, {"--frames=3"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscInteraction: Initialized"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: "), 0) << R.Output;

  const FProcessResult Plain = RunVmoOn(SampleDisc(), PlainNand, {"--frames=3"});
  ASSERT_EQ(Plain.ExitCode, 0) << Plain.Output;
  EXPECT_EQ(Plain.Output.find("DiscInteraction"), std::string::npos) << Plain.Output;
  EXPECT_EQ(CountLinesStartingWith(Plain.Output, "Warning: "), 0) << Plain.Output;
}

// Each viewport, the first and one ADDSPLIT opens, asks the interaction master
// for the default player menu the system ini names, as its own interaction.
TEST(SampleDiscLaunchEndToEndTest, EachViewportAddsTheDefaultPlayerMenuTheSystemIniNames) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  std::string Ini = Disc.ReadFile("System/Default.ini");
  const std::string Header = "[Engine.Engine]\n";
  const size_t At = Ini.find(Header);
  ASSERT_NE(At, std::string::npos) << Ini;
  Ini.insert(At + Header.size(), "DefaultPlayerMenu=DiscTest.DiscInteraction\n");
  Disc.WriteFile("System/Default.ini", Ini);
  SetGameSection(Disc, "DiscTestMapGame", "Command[0]=ADDSPLIT\nCommandAt[0]=2\n");
  const FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=4"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  const std::vector<int> Order =
      FindInOrder(R.Output, {"Log: DiscInteraction: Initialized", "Init: Opened viewport 0 (port 0): 640x480",
                             "Log: DiscInteraction: Initialized", "Init: Opened viewport 1 (port 1): 640x480"});
  for (int I : Order) EXPECT_GE(I, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Log: DiscInteraction: Initialized"), 2) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: "), 0) << R.Output;
}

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
                                   "vmo: Package Core: class System does not match its native class: property SavePath: "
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
    if (!bEngine) {
      std::filesystem::remove(Disc.Path() + "/System/Engine.u");
      std::filesystem::remove(Disc.Path() + "/System/OrbAudio.u");
    }
    FProcessResult R = RunVmo(Disc, Nand, {"--frames=1"});
    // Without Core's script half the engine's classes cannot be bound (the
    // program stops naming Core.u), and without Engine.u no map loads (the run
    // stops for want of a level): status 1 either way.
    EXPECT_EQ(R.ExitCode, 1) << R.Output;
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
  // The packages are gone from the loose files.
  std::filesystem::remove(Disc.Path() + "/System/Core.u");
  std::filesystem::remove(Disc.Path() + "/System/Engine.u");
  std::filesystem::remove(Disc.Path() + "/System/OrbAudio.u");
  // Without the map's recording the archive is not opened during the load: the
  // loose files serve it.
  FPackedArchiveBuilder Archive;
  Archive.Add("Maps\\Other.prl", "RESOURCE:  [Class Core.Object] [Class Core.Class] [CACHED]\n");
  Disc.WriteFile("Vmo.umd", Archive.Build());
  FProcessResult R = RunVmo(Disc, Nand, {"Menu_map?SKIPLOGOS", "LANG=det", "--frames=30"});
  // Neither the loose files nor the archive hold Core.u and Engine.u: the life
  // loads linearly until the first package whose classes need Core's is
  // refused, then stops naming the missing package (status 1).
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), 1) << R.Output;
  const std::vector<std::string> Stages = {
      "Dev: File managers (linear load): FileManagerArc -> FileManagerLinear -> FileManagerLocalArc -> "
      "FileManagerLocalLinear -> FileManagerBase",
      "Init: Recordings ../Menu_map-loc-det.lin and ../Menu_map-nc.lin, 0 bytes",
      "Init: Language of this life det",
      "Init: Loading screen started: Menu_map",
      "vmo: Package Core is not on the disc: the program cannot run without it",
  };
  const std::vector<int> At = FindInOrder(R.Output, Stages);
  for (size_t i = 0; i < Stages.size(); ++i) EXPECT_GE(At[i], 0) << Stages[i] << "\n" << R.Output;
}
