// Lives of the real vmo: the default start URL, the soft reboot into the next
// life, and the reset and power buttons (SIGHUP, SIGINT, SIGTERM).
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

const std::string MENU_URL = "Menu_map?Menu=GUI.zul_DlgMenuPressStart";
// Every life's command line ends with the system ini.
const std::string INI_SWITCH = " INI=orbgame.ini";

// A URL of Length characters for map Map whose characters tell their position.
std::string LongURL(const std::string& Map, size_t Length) {
  std::string URL = Map + "?Opt=";
  for (size_t i = URL.size(); i < Length; ++i) URL += char('a' + (i * 7) % 26);
  return URL;
}

}  // namespace

TEST(LaunchEndToEndTest, AChapterMapGetsItsIdAndA4To3ConsoleSquarePixels) {
  FTempDir Nand;
  // The sample disc has no such map: its life runs in "Entry".
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"D5_bookends4_x?Game=Y", "--frames=1"}, {"VMO_ASPECT=4:3"});
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Dev: Map ID 37"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Dev: Pixel aspect ratio 1"), 1) << R.Output;
}

TEST(LaunchEndToEndTest, ARebootStartsTheNextLifeWithTheURLCutTo511AndTheFirstStartsSwitches) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  const std::string URL = LongURL("D3_Bookends3", 600);
  const std::string Cut = URL.substr(0, 511);
  // The test map's game asks for URL at its second tick.
  SetTraveller(Disc, 2, URL, "DiscTestMapGame");
  FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "-NOSOUND", "--frames=5"});
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  EXPECT_EQ(R.ExitCode, 1) << R.Output;

  // First life: the URL and switches it was given, a reboot requested at frame 2.
  const int First = FindLine(R.Output, "Init: Map name DiscTestMap");
  ASSERT_GE(First, 0) << R.Output;
  EXPECT_EQ(FindLine(R.Output, "Dev: Map ID 0", First), First + 1) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: Command line: DiscTestMap -NOSOUND" + INI_SWITCH, First), First) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: No audio device (NOSOUND)", First), First) << R.Output;
  const int Reboot = FindLine(R.Output, "Exit: Reboot to " + Cut, First);
  ASSERT_GT(Reboot, First) << R.Output;
  const int Ended = FindLine(R.Output, "Exit: Main loop ended after 2 frames", First);
  EXPECT_GT(Ended, First) << R.Output;
  EXPECT_LT(Ended, Reboot) << R.Output;

  // Next life: the first 511 characters of the URL, then the switches of the first start.
  EXPECT_EQ(FindLine(R.Output, READY_LINE, Reboot), Reboot + 1) << R.Output;
  const int Next = FindLine(R.Output, "Init: Map name D3_Bookends3", Reboot);
  ASSERT_GT(Next, Reboot) << R.Output;
  EXPECT_EQ(FindLine(R.Output, "Dev: Map ID 36", Next), Next + 1) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: Command line: " + Cut + " -NOSOUND" + INI_SWITCH, Next), Next) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: No audio device (NOSOUND)", Next), Next) << R.Output;
  // The frame limit is the run's: the next life runs what the first left.
  EXPECT_GT(FindLine(R.Output, "Exit: Main loop ended after 3 frames", Next), Next) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: No audio device (NOSOUND)"), 2) << R.Output;
  EXPECT_EQ(CountLines(R.Output, READY_LINE), 2) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Reboot to "), 1) << R.Output;
}

TEST(LaunchEndToEndTest, SwitchesWithoutAURLStartTheDefaultURLAndAreKeptAtAReboot) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  // The menu map's game asks for MapB at its first tick; the menu option does
  // not travel.
  SetTraveller(Disc, 1, "MapB", "DiscGame");
  FProcessResult R = RunVmo(Disc, Nand, {"-NOSOUND", "--frames=1"});
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  const int First = FindLine(R.Output, "Init: Command line: " + MENU_URL + " -NOSOUND" + INI_SWITCH);
  ASSERT_GE(First, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Map name Menu_map"), 1) << R.Output;
  const int Next = FindLine(R.Output, "Init: Command line: MapB -NOSOUND" + INI_SWITCH, First);
  EXPECT_GT(Next, First) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: No audio device (NOSOUND)"), 2) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Map name -NOSOUND"), 0) << R.Output;
}

TEST(LaunchEndToEndTest, HelpPrintsTheHostOptionsAndABadEnvironmentValueStops) {
  FTempDir Disc, Nand;
  FProcessResult Help = RunProcess(VMO_EXE, {"--help"});
  EXPECT_EQ(Help.ExitCode, 0) << Help.Output;
  EXPECT_NE(Help.Output.find("--disc=DIR"), std::string::npos) << Help.Output;
  EXPECT_EQ(CountLinesStartingWith(Help.Output, "Init: Disc"), 0) << Help.Output;

  for (const std::string Env : {"VMO_FRAMES=two", "VMO_CLOCK=fast"}) {
    FProcessResult R = RunVmo(Disc, Nand, {}, {Env});
    EXPECT_EQ(R.ExitCode, 2) << Env << "\n" << R.Output;
    EXPECT_NE(R.Output.find("bad environment value: " + Env), std::string::npos) << R.Output;
  }
  // The command line's own value stands in place of the environment's.
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--frames=1"}, {"VMO_FRAMES=two"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
}

TEST(LaunchEndToEndTest, HostOptionsStayForTheNextLife) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetTraveller(Disc, 1, "MapB", "DiscTestMapGame");
  // --frames=4 counts over the run: the next life, which has no travelling
  // actor, runs the 3 frames the first left.
  FProcessResult R = RunVmo(Disc, Nand, {"--frames=4", "DiscTestMap"});
  // Status 1: the map the run asked for is not on the disc (Entry runs).
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Reboot to MapB"), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: Disc " + Disc.Path() + ";"), 2) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Exit: Main loop ended after 3 frames", FindLine(R.Output, "Init: Command line: MapB" + INI_SWITCH)),
            0)
      << R.Output;
}

TEST(LaunchEndToEndTest, ResetRestartsTheProgramAsTheConsoleBoots) {
  FTempDir Nand;
  FRunningProcess P(VMO_EXE, VmoArgumentsOn(SampleDisc(), Nand, {"--frames=60", "MapA?Game=X", "-NOSOUND"}));
  ASSERT_TRUE(P.WaitForLine(READY_LINE)) << P.Output();
  ASSERT_TRUE(P.WaitForLine("Init: Main loop")) << P.Output();
  P.Signal(SIGHUP);
  ASSERT_TRUE(P.WaitForLine("Exit: Reset: restarting")) << P.Output();
  // The restarted program has its host options and no engine arguments: the
  // default start URL, whose life the frame limit ends.
  FProcessResult R = P.Finish();
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const int Restart = FindLine(R.Output, "Exit: Reset: restarting");
  EXPECT_EQ(FindLine(R.Output, READY_LINE, Restart), Restart + 1) << R.Output;
  EXPECT_GT(FindLine(R.Output,
                     "Init: Disc " + SampleDisc() + "; flash memory " + Nand.Path() +
                         "; video to nowhere (null); audio to nowhere (null); input from none",
                     Restart),
            Restart)
      << R.Output;
  EXPECT_GT(FindLine(R.Output, "Dev: Map ID 39", Restart), Restart) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: Command line: " + MENU_URL + INI_SWITCH, Restart), Restart) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Exit: Main loop ended after 60 frames", Restart), Restart) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Command line: MapA?Game=X -NOSOUND" + INI_SWITCH), 1) << R.Output;
}

class LaunchEndToEndPowerTest : public testing::TestWithParam<int> {};

TEST_P(LaunchEndToEndPowerTest, PowerEndsTheProgramCleanlyInTheLoop) {
  FTempDir Nand;
  FRunningProcess P(VMO_EXE, VmoArgumentsOn(SampleDisc(), Nand, {"MapA"}));
  ASSERT_TRUE(P.WaitForLine(READY_LINE)) << P.Output();
  ASSERT_TRUE(P.WaitForLine("Init: Main loop")) << P.Output();
  P.Signal(GetParam());
  FProcessResult R = P.Finish();
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Power off"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, READY_LINE), 1) << R.Output;
}

TEST_P(LaunchEndToEndPowerTest, PowerDuringStartUpEndsTheProgramCleanly) {
  // The sample disc's start-up takes a good part of a second, so the signal
  // lands in it, and the program never ends by itself: an empty disc's
  // start-up ends on its own (no level, exit 1) within a tenth of a second,
  // sooner than a loaded machine may deliver the signal.
  FTempDir Nand;
  FRunningProcess P(VMO_EXE, VmoArgumentsOn(SampleDisc(), Nand, {"--frames=100000", "MapA"}));
  ASSERT_TRUE(P.WaitForLine(READY_LINE)) << P.Output();
  P.Signal(GetParam());
  FProcessResult R = P.Finish();
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Power off"), 1) << R.Output;
}

INSTANTIATE_TEST_SUITE_P(Signals, LaunchEndToEndPowerTest, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& I) { return I.param == SIGINT ? "SIGINT" : "SIGTERM"; });

TEST(LaunchEndToEndTest, AResetPendingFromTheLastLifeRestartsBeforeTheNextLife) {
  FTempDir Nand;
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--frames=1", "MapA?Game=X", "--pending-reset=1"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const int Pending = FindLine(R.Output, "Init: Reset pending");
  ASSERT_GE(Pending, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Reset pending"), 1) << R.Output;
  const int Restart = FindLine(R.Output, "Exit: Reset: restarting");
  EXPECT_GT(Restart, Pending) << R.Output;
  // No life ran with the URL the program was given.
  EXPECT_EQ(R.Output.find("MapA"), std::string::npos) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: Command line: " + MENU_URL + INI_SWITCH), Restart) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 1 frames"), 1) << R.Output;
}

TEST(LaunchEndToEndTest, APowerOffPendingFromTheLastLifeEndsTheProgramBeforeTheNextLife) {
  FTempDir Disc, Nand;
  FProcessResult R = RunVmo(Disc, Nand, {"--frames=1", "MapA", "--pending-power=1"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Power-off pending"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Power off"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("Init: Command line"), std::string::npos) << R.Output;
}

TEST(LaunchEndToEndTest, AnActorsNextTravelURLRebootsIntoThePrintedURLAndTheNextLifeLoadsThatMap) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetTraveller(Disc, 3, "Menu_map?Team=2#Gate", "DiscTestMapGame");
  FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap?Name=Ann", "--frames=8"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const int First = FindLine(R.Output, "Init: Game engine initialised: map DiscTestMap, level DiscTestMap");
  ASSERT_GE(First, 0) << R.Output;
  // Relative travel: the player's options come along, the portal is the new one.
  const int Reboot = FindLine(R.Output, "Exit: Reboot to Menu_map?Name=Ann?Team=2#Gate", First);
  ASSERT_GT(Reboot, First) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Exit: Main loop ended after 3 frames", First), First) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: Game engine initialised: map Menu_map, level Menu_map", Reboot), Reboot)
      << R.Output;
  EXPECT_GT(FindLine(R.Output, "Exit: Main loop ended after 5 frames", Reboot), Reboot) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Reboot to "), 1) << R.Output;
}

TEST(LaunchEndToEndTest, AFailedTravelWithoutStoredMenusRebootsIntoTheMenuMapsMainMenu) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetTraveller(Disc, 1, "?failed", "DiscTestMapGame");
  FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=2"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const int Reboot = FindLine(R.Output, "Exit: Reboot to Menu_map?SKIPLOGOS?Menu=GUI.zul_MenuMain");
  ASSERT_GE(Reboot, 0) << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: Command line: Menu_map?SKIPLOGOS?Menu=GUI.zul_MenuMain" + INI_SWITCH, Reboot),
            Reboot)
      << R.Output;
  EXPECT_GT(FindLine(R.Output, "Init: Game engine initialised: map Menu_map, level Menu_map", Reboot), Reboot)
      << R.Output;
}

// A game that travels to its own map at its first tick reboots once a frame; the
// frame limit counts over the lives of the run, so the run ends after it.
TEST(LaunchEndToEndTest, TheFrameLimitCountsFramesOverEveryLifeOfTheRun) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetTraveller(Disc, 1, "DiscTestMap", "DiscTestMapGame");
  FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=4"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  // Four lives of one frame each, then one with none left.
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Reboot to DiscTestMap"), 4) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 1 frames"), 4) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 0 frames"), 1) << R.Output;
}

// The test map's game has travel settings of its own on the sample disc: the menu
// map's travel to the test map is not inherited, and the test map's life stays.
TEST(LaunchEndToEndTest, TheTestMapsGameDoesNotInheritTheMenuGamesTravel) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  SetTraveller(Disc, 1, "DiscTestMap", "DiscGame");
  FProcessResult R = RunVmo(Disc, Nand, {"--frames=10"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Reboot to "), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Reboot to DiscTestMap"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 9 frames"), 1) << R.Output;
}
