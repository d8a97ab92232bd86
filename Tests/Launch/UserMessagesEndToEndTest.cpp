// What the program tells a user whose command line or disc it cannot follow
// as given: a start URL without a map is refused in one line; a file the run
// needed and could not use is named in one "vmo: " line and the run ends with
// status 1; switches it ignores or replaces are named in the log; the help
// lists the disc's maps and the exit statuses.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The "vmo: " lines of a run.
std::vector<std::string> ErrorLines(const std::string& Output) {
  std::vector<std::string> Out;
  for (const std::string& Line : Lines(Output))
    if (Line.rfind("vmo: ", 0) == 0) Out.push_back(Line);
  return Out;
}

}  // namespace

// A URL that names no map before its options is refused before anything
// starts, in one line naming it, with the usage status.
TEST(UserMessagesEndToEndTest, AStartURLWithoutAMapIsRefusedInOneLine) {
  FTempDir Nand;
  for (const char* URL : {"?failed", "?SKIPLOGOS?Menu=GUI.zul_DlgMenuPressStart"}) {
    const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {URL, "--frames=2"});
    EXPECT_EQ(R.ExitCode, 2) << R.Output;
    const std::vector<std::string> Errors = ErrorLines(R.Output);
    ASSERT_EQ(Errors.size(), 1u) << R.Output;
    EXPECT_EQ(Errors[0].rfind(std::string("vmo: start URL '") + URL + "' names no map", 0), 0u) << Errors[0];
    EXPECT_EQ(R.Output.find("Init: Map name"), std::string::npos) << R.Output;
  }
}

// A disc package refused when it is opened (an empty file) lets the run go on
// without it; the user reads one line naming it, however many loads asked for
// it, and the run ends with status 1. So does a damaged system ini on the
// disc: the line names the ini, not the maps that could not be found for want
// of its paths.
TEST(UserMessagesEndToEndTest, AFileTheRunCouldNotUseIsNamedOnceAndEndsTheRunWithStatusOne) {
  const struct {
    const char* File;
    std::string Bytes;
    const char* Map;
    const char* Line;
  } Cases[] = {
      {"System/t_zulshader.u", "", "DiscTestMap", "vmo: Package file '../System/t_zulshader.u' refused: "},
      {"System/Default.ini", std::string("[Core.System]\nPaths=../System/*.u\n\0\xff\n", 37), "Menu_map",
       "vmo: System ini Default.ini on the disc is damaged: "},
  };
  for (const auto& C : Cases) {
    FTempDir Disc, Nand;
    CopySampleDisc(Disc);
    Disc.WriteFile(C.File, C.Bytes);
    const FProcessResult R = RunVmo(Disc, Nand, {C.Map, "--frames=10", "--clock=virtual"});
    EXPECT_EQ(R.ExitCode, 1) << C.File << "\n" << R.Output;
    const std::vector<std::string> Errors = ErrorLines(R.Output);
    ASSERT_EQ(Errors.size(), 1u) << C.File << "\n" << R.Output;
    EXPECT_EQ(Errors[0].rfind(C.Line, 0), 0u) << Errors[0];
  }
}

// Switches the run does not follow as given are named in the log, each with
// what is used instead; the run itself goes on with status 0.
TEST(UserMessagesEndToEndTest, IgnoredOrReplacedArgumentsAreNamed) {
  const struct {
    std::vector<std::string> Args;
    const char* Warning;
  } Cases[] = {
      {{"Entry", "DiscTestMap"}, "Warning: Ignoring DiscTestMap: a second start URL; the run starts at Entry"},
      {{"Entry", "LANG=xyz"}, "Warning: Ignoring LANG=xyz: not a language of the console"},
      {{"Entry", "INI=nothere.ini"}, "Warning: INI=nothere.ini is on neither the disc nor the flash memory"},
  };
  for (const auto& C : Cases) {
    FTempDir Nand;
    std::vector<std::string> Args = C.Args;
    Args.push_back("--frames=2");
    const FProcessResult R = RunVmoOn(SampleDisc(), Nand, Args);
    EXPECT_EQ(R.ExitCode, 0) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, C.Warning), 1) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), 0) << R.Output;
  }
}

// The help lists the maps of the disc it would run and says what each exit
// status means; its option column stays one column.
TEST(UserMessagesEndToEndTest, TheHelpListsTheDiscsMapsAndTheExitStatuses) {
  FTempDir Nand;
  const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--help"});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  const size_t Maps = R.Output.find("Maps on the disc ");
  ASSERT_NE(Maps, std::string::npos) << R.Output;
  for (const char* Map : {"DiscOutdoorMap", "DiscTestMap", "Entry", "Menu_map"})
    EXPECT_NE(R.Output.find(Map, Maps), std::string::npos) << Map << "\n" << R.Output;
  EXPECT_NE(R.Output.find("was refused or missing"), std::string::npos) << R.Output;
  // An option too wide for its column stands on a line of its own, its
  // meaning below it in the column.
  for (const std::string& Line : Lines(R.Output)) {
    const size_t Gap = Line.find(' ', 2);
    if (Line.rfind("  --", 0) == 0 && Gap != std::string::npos) {
      EXPECT_EQ(Line.find_first_not_of(' ', Gap), 32u) << Line;
    }
  }
}

// An input script line holding a NUL byte is named whole in the error line.
TEST(UserMessagesEndToEndTest, AnInputScriptErrorLineIsWholePastANulByte) {
  FTempDir Nand, Scripts;
  const char Script[] = "0 connect 0\n5 pre\0ss 0 A after\n";
  Scripts.WriteFile("in.script", std::string(Script, sizeof(Script) - 1));
  const FProcessResult R =
      RunVmoOn(SampleDisc(), Nand, {"Entry", "--frames=2", "--input=script:" + Scripts.Path() + "/in.script"});
  EXPECT_NE(R.ExitCode, 0) << R.Output;
  const std::vector<std::string> Errors = ErrorLines(R.Output);
  ASSERT_EQ(Errors.size(), 1u) << R.Output;
  EXPECT_NE(Errors[0].find("in.script:2"), std::string::npos) << Errors[0];
  EXPECT_NE(Errors[0].find("pre\\0ss"), std::string::npos) << Errors[0];
}
