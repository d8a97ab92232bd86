// Broken discs: a run that cannot give the player a level stops with a line
// naming the map and why, status 1, and no frame; a damaged script package of
// native classes stops naming its file. A missing or broken start map on a disc
// whose "Entry" loads runs on in "Entry".
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

struct FBrokenDisc {
  const char* What;
  std::function<void(const FTempDir&)> Break;
  // The line (or its start) the run stops with.
  std::string Stop;
};

void PrintTo(const FBrokenDisc& C, std::ostream* Os) { *Os << C.What; }

std::string Cut(const FTempDir& Disc, const std::string& File, size_t Keep) {
  const std::string Bytes = Disc.ReadFile(File);
  return Bytes.substr(0, Keep < Bytes.size() ? Keep : Bytes.size());
}

// Bytes that tell their position, for a file of noise.
std::string Noise(size_t Length) {
  std::string Out(Length, '\0');
  for (size_t i = 0; i < Length; ++i) Out[i] = char((i * 131 + 7) ^ (i >> 3));
  return Out;
}

const std::string NoMenuLevel = "vmo: No level to run: map Menu_map ";

const FBrokenDisc BrokenDiscs[] = {
    {"an empty folder", [](const FTempDir&) {},
     NoMenuLevel + "is not on the disc, and map Entry is not on the disc"},
    {"a folder of other files",
     [](const FTempDir& Disc) { Disc.WriteFile("System/Readme.txt", "not a disc"); },
     NoMenuLevel + "is not on the disc, and map Entry is not on the disc"},
    // The packages whose classes need the engine's would be left half made: the
    // run stops at once, naming the cause, not the packages refused after it.
    {"no Engine.u", [](const FTempDir& Disc) { std::filesystem::remove(Disc.Path() + "/System/Engine.u"); },
     "vmo: Package Engine is not on the disc: the program cannot run without it"},
    {"an empty Engine.u", [](const FTempDir& Disc) { Disc.WriteFile("System/Engine.u", ""); },
     "vmo: Package file '../System/Engine.u' refused: the file holds 0 bytes, fewer than a summary: the program "
     "cannot run without it"},
    {"a truncated Engine.u",
     [](const FTempDir& Disc) { Disc.WriteFile("System/Engine.u", Cut(Disc, "System/Engine.u", 3000)); },
     "vmo: Package file '../System/Engine.u' refused: "},
    // The engine's classes fail for want of their parents: the file is named.
    {"a truncated Core.u",
     [](const FTempDir& Disc) { Disc.WriteFile("System/Core.u", Cut(Disc, "System/Core.u", 2000)); },
     "vmo: Package file '../System/Core.u' refused: "},
    {"a damaged Core.u",
     [](const FTempDir& Disc) {
       std::string Core = Disc.ReadFile("System/Core.u");
       for (size_t i = Core.size() / 2; i < Core.size() / 2 + 64; ++i) Core[i] = char(Core[i] ^ 0x5a);
       Disc.WriteFile("System/Core.u", Core);
     },
     "vmo: Package file '../System/Core.u' refused: "},
    {"start map and Entry of noise",
     [](const FTempDir& Disc) {
       Disc.WriteFile("Maps/Menu_map.zulmap", Noise(5000));
       Disc.WriteFile("Maps/Entry.zulmap", Noise(300));
     },
     NoMenuLevel + "does not load from ../Maps/Menu_map.zulmap, and map Entry does not load from "
                   "../Maps/Entry.zulmap"},
    {"start map and Entry truncated",
     [](const FTempDir& Disc) {
       Disc.WriteFile("Maps/Menu_map.zulmap", Cut(Disc, "Maps/Menu_map.zulmap", 400));
       Disc.WriteFile("Maps/Entry.zulmap", Cut(Disc, "Maps/Entry.zulmap", 200));
     },
     NoMenuLevel + "does not load from ../Maps/Menu_map.zulmap, and map Entry does not load from "
                   "../Maps/Entry.zulmap"},
};

class BrokenDiscEndToEndTest : public testing::TestWithParam<FBrokenDisc> {};

TEST_P(BrokenDiscEndToEndTest, StopsWithStatusOneAndALineSayingWhy) {
  FTempDir Disc, Nand;
  if (std::string(GetParam().What) != "an empty folder" && std::string(GetParam().What) != "a folder of other files")
    CopySampleDisc(Disc);
  GetParam().Break(Disc);
  FProcessResult R = RunVmo(Disc, Nand, {"--frames=2"});
  EXPECT_EQ(R.ExitCode, 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, GetParam().Stop), 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), 1) << R.Output;
  // The error handler's own trace is detail ("Dev: appError called!"), not a line of the output.
  EXPECT_EQ(CountLines(R.Output, "appError called!"), 0) << R.Output;
  EXPECT_EQ(R.Output.find("Init: Main loop"), std::string::npos) << R.Output;
  // Not a class that failed for want of the file.
  EXPECT_EQ(R.Output.find("does not match its native class"), std::string::npos) << R.Output;
}

INSTANTIATE_TEST_SUITE_P(Discs, BrokenDiscEndToEndTest, testing::ValuesIn(BrokenDiscs));

// With "Entry" on the disc, a start map that is missing or broken is replaced by
// it, as a failed travel is: the run goes on, and ends with status 1 and one
// line on standard error naming the map's file and why.
TEST(BrokenDiscEndToEndTest, AMissingOrBrokenStartMapRunsOnInEntry) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  Disc.WriteFile("Maps/DiscTestMap.zulmap", Noise(3000));
  for (const char* Map : {"MyMissing", "DiscTestMap"}) {
    FProcessResult R = RunVmo(Disc, Nand, {Map, "--frames=2"});
    EXPECT_EQ(R.ExitCode, 1) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), 1) << R.Output;
    const std::string Stop = std::string(Map) == "MyMissing"
                                 ? "vmo: Map MyMissing is not on the disc: map Entry runs in its place"
                                 : "vmo: Package file '../Maps/DiscTestMap.zulmap' refused: ";
    EXPECT_EQ(CountLinesStartingWith(R.Output, Stop), 1) << R.Output;
    EXPECT_EQ(CountLines(R.Output, std::string("Init: Game engine initialised: map ") + Map + ", level Entry"), 1)
        << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 2 frames"), 1) << R.Output;
    // The log says why, naming the file looked for, and what runs instead.
    const std::string Why = std::string(Map) == "MyMissing"
                                ? "Warning: Map MyMissing is not on the disc: no file MyMissing.zulmap in the package paths"
                                : "Warning: Map DiscTestMap: no level \"MyLevel\" loads";
    EXPECT_EQ(CountLines(R.Output, Why), 1) << R.Output;
    EXPECT_EQ(CountLines(R.Output, std::string("Warning: Start map ") + Map +
                                       " gave no level: the Entry level runs instead"),
              1)
        << R.Output;
  }
}

// A disc without the GUI's texts shows the English exit text, never the
// lookup's raw key; so does a disc without any level.
TEST(BrokenDiscEndToEndTest, NoRawTextKeyIsShown) {
  FTempDir Disc, Empty, Nand;
  CopySampleDisc(Disc);
  std::filesystem::remove(Disc.Path() + "/System/GUI.int");
  for (const FTempDir* D : {&Disc, &Empty}) {
    FProcessResult R = RunVmo(*D, Nand, {"--frames=2"});
    EXPECT_EQ(R.ExitCode, D == &Disc ? 0 : 1) << R.Output;
    EXPECT_EQ(R.Output.find("<?"), std::string::npos) << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Exit: Loading text: Loading..."), 1) << R.Output;
  }
}

// A damaged test map that names a game class the disc does not have: the
// level gets the disc's default game, a smaller class than the one the map's
// script expects, and the script reaches the game's members through a cast
// (it once read past the end of the game). The run goes on.
TEST(BrokenDiscEndToEndTest, AMapNamingAGameTheDiscLacksRunsOnTheDefaultGame) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  std::string Map = Disc.ReadFile("Maps/DiscTestMap.zulmap");
  const std::string Named = "DiscTest.DiscTestMapGame", Missing = "DiscTest.DiscLostMapGame";
  ASSERT_EQ(Named.size(), Missing.size());
  const size_t At = Map.find(Named);
  ASSERT_NE(At, std::string::npos);
  Map.replace(At, Named.size(), Missing);
  Disc.WriteFile("Maps/DiscTestMap.zulmap", Map);
  FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=40"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 40 frames"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("DiscTestMapGame"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("AddressSanitizer"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("runtime error"), std::string::npos) << R.Output;
}

}  // namespace
