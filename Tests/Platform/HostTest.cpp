/*
 * Exercises the host layer from the outside: path confinement and case-blind lookup, byte order
 * access, options and environment variables, display probing and error reporting. Many of the
 * tests run a table of cases through one function and stream the input into the failure message.
 * Settings, environment variables and the record of unusable input belong to the whole process, so
 * what one test leaves behind is visible to the next. For settings the order matters: set the
 * variable, call HostResetSettings, which takes its defaults from the environment, then parse.
 * ParseAfterReset joins the last two steps, and ListenAt gives the display tests a real socket to
 * find.
 */
#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/ConfinedPath.h"
#include "Platform/Host/HostDisplay.h"
#include "Platform/Host/HostError.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/UnusableInput.h"
#include "Platform/OS/OS.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// A ".." may use up folders of Current but never climb above "/". From "/System",
// "../Maps/A.zulmap" drops System and gives "/Maps/A.zulmap", while "../../etc/passwd" has nothing
// left to drop at its second ".." and is refused rather than clamped to the root. A path that
// starts with "/" ignores Current.
TEST(HostPathTest, NormalizesAndConfines) {
  struct Case {
    const char* Current;
    const char* Path;
    bool Ok;
    const char* Out;
  } Cases[] = {
      {"/System", "Core.u", true, "/System/Core.u"},
      {"/System", "../Maps/A.zulmap", true, "/Maps/A.zulmap"},
      {"/System", "/Mem/x.mem", true, "/Mem/x.mem"},
      {"/System", "./a//b/", true, "/System/a/b"},
      {"/System", "../../etc/passwd", false, ""},
      {"/", "..", false, ""},
      {"/System", "/a/../..", false, ""},
      {"/System", "a/../../..", false, ""},
      {"/", "", true, "/"},
  };
  for (const Case& C : Cases) {
    std::string Out;
    EXPECT_EQ(HostNormalizeConfined(C.Current, C.Path, Out), C.Ok) << C.Path;
    // Out is compared only on success; what it holds after a refusal is not part of the contract
    // checked here.
    if (C.Ok) {
      EXPECT_EQ(Out, C.Out) << C.Path;
    }
  }
  // The seam gets exactly one slash whether or not the root ends in one, and joining "/" gives the
  // root itself without a trailing slash.
  EXPECT_EQ(HostJoinRoot("/disc/", "/System/Core.u"), "/disc/System/Core.u");
  EXPECT_EQ(HostJoinRoot("/disc", "/"), "/disc");
}

// Needs a file system that tells case apart: the names below differ only in case, and elsewhere
// the second write would land on the first file.
TEST(HostPathTest, CaseBlindMatchPrefersTheExactNameThenTheFirstInByteOrder) {
  FTempDir Root;
  Root.WriteFile("System/Core.u", "exact");
  Root.WriteFile("System/CORE.U", "upper");
  Root.WriteFile("Maps/town.zulmap", "");
  Root.WriteFile("Maps/Town.ZulMap", "");
  // Two spellings of one folder, each holding other files.
  Root.WriteFile("Media/Font.gxf", "");
  // "Media" sorts before "media" because 'M' is 0x4D and 'm' is 0x6D, yet "/MEDIA/BANNER.TPL" must
  // end up in "media", the only one that holds the banner. The match therefore can't settle on the
  // first folder that fits; it has to try the other spelling when the rest of the path is missing
  // there.
  Root.WriteFile("media/banner.tpl", "");
  struct {
    const char* Path;
    bool Found;
    const char* Spelled;
  } const Cases[] = {
      {"/System/Core.u", true, "/System/Core.u"},
      {"/system/CORE.U", true, "/System/CORE.U"},
      {"/SYSTEM/core.u", true, "/System/CORE.U"},  // "CORE.U" < "Core.u" in byte order
      {"/maps/TOWN.zulmap", true, "/Maps/Town.ZulMap"},
      {"/maps/Missing/x.u", false, "/Maps/Missing/x.u"},  // the given spelling from the first missing name on
      {"/", true, "/"},
      {"/media/Font.gxf", true, "/Media/Font.gxf"},
      {"/MEDIA/BANNER.TPL", true, "/media/banner.tpl"},
      {"/media/none.tpl", false, "/media/none.tpl"},
      {"/MEDIA/none.tpl", false, "/Media/none.tpl"},  // the first in byte order as far as it goes
  };
  // Spelled is checked for misses as well, so a false result still has to come with a usable path.
  for (const auto& C : Cases) {
    std::string Spelled;
    EXPECT_EQ(HostMatchCase(Root.Path(), C.Path, Spelled), C.Found) << C.Path;
    EXPECT_EQ(Spelled, C.Spelled) << C.Path;
  }
}

TEST(HostPathTest, ByteOrderHelpers) {
  // The bytes all differ, so a reader with the wrong order or width can't give the expected value
  // by chance. HostReadLE64, for instance, must put the last byte, 0xf0, at the top.
  const unsigned char B[] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
  EXPECT_EQ(HostReadBE32(B), 0x12345678u);
  EXPECT_EQ(HostReadLE32(B), 0x78563412u);
  EXPECT_EQ(HostReadBE16(B), 0x1234u);
  EXPECT_EQ(HostReadLE64(B), 0xf0debc9a78563412ull);
  unsigned char W[4];
  // Little-endian puts the low byte 0x78 first and the high byte 0x12 last; checking both ends
  // tells the two orders apart.
  HostWriteLE32(W, 0x12345678);
  EXPECT_EQ(W[0], 0x78);
  EXPECT_EQ(W[3], 0x12);
}

// HostParseOptions edits the argument list in place: the options it takes are removed, the rest
// move down in their old order, and Argc shrinks to match. Here 5 becomes 3, with "-NOSOUND"
// passed over because it isn't a host option. The strings taken are also kept in Options, hence
// its size of 2.
TEST(HostSettingsTest, TakesHostOptionsOut) {
  HostResetSettings();
  char A0[] = "vmo", A1[] = "--disc=/tmp/d", A2[] = "Map?Game=X", A3[] = "--frames=5", A4[] = "-NOSOUND";
  char* Argv[] = {A0, A1, A2, A3, A4, nullptr};
  int Argc = 5;
  ASSERT_TRUE(HostParseOptions(Argc, Argv));
  ASSERT_EQ(Argc, 3);
  EXPECT_STREQ(Argv[1], "Map?Game=X");
  EXPECT_STREQ(Argv[2], "-NOSOUND");
  EXPECT_EQ(HostSettings().Disc, "/tmp/d");
  EXPECT_EQ(HostSettings().Frames, 5);
  EXPECT_EQ(HostSettings().Options.size(), 2u);

  // "--" ends the host options and is itself removed, so 4 arguments become 2 and "--disc=/etc"
  // stays for the program. There is no reset in between, which is why Disc must still hold the
  // value from the first parse.
  char C1[] = "--frames=7", C2[] = "--", C3[] = "--disc=/etc";
  char* Ended[] = {A0, C1, C2, C3, nullptr};
  int EndedArgc = 4;
  ASSERT_TRUE(HostParseOptions(EndedArgc, Ended));
  ASSERT_EQ(EndedArgc, 2);
  EXPECT_STREQ(Ended[1], "--disc=/etc");
  EXPECT_EQ(HostSettings().Disc, "/tmp/d");

  // A refused value makes the parse return false, and the message quotes the whole option as it
  // was given.
  char B1[] = "--video=bogus";
  char* Bad[] = {A0, B1, nullptr};
  int BadArgc = 2;
  std::string Error;
  EXPECT_FALSE(HostParseOptions(BadArgc, Bad, &Error));
  EXPECT_NE(Error.find("--video=bogus"), std::string::npos);
}

// A soft reboot hands the next life the frames the run has left, in place of the
// limit given (on the command line or by VMO_FRAMES), and every other option.
TEST(HostSettingsTest, TheNextLifeGetsTheFramesTheRunHasLeft) {
  HostResetSettings();
  char A0[] = "vmo", A1[] = "--frames=60", A2[] = "--video=null", A3[] = "Map";
  char* Argv[] = {A0, A1, A2, A3, nullptr};
  int Argc = 4;
  ASSERT_TRUE(HostParseOptions(Argc, Argv));
  HostSettings().Frames = 45;  // as the main loop leaves it after 15 frames
  // The old "--frames=60" is gone and the new count comes after the options that were kept. "Map"
  // is absent because only host options are carried over.
  EXPECT_EQ(HostOptionsForNextLife(), (std::vector<std::string>{"--video=null", "--frames=45", "--later-life=1"}));

  // The limit now comes from the environment, so the options hold no "--frames" to replace and one
  // must be added. A remainder of 0 is still written out, which keeps it distinct from a run
  // without a limit.
  setenv("VMO_FRAMES", "30", 1);
  HostResetSettings();
  char* Plain[] = {A0, A2, nullptr};
  int PlainArgc = 2;
  ASSERT_TRUE(HostParseOptions(PlainArgc, Plain));
  HostSettings().Frames = 0;
  EXPECT_EQ(HostOptionsForNextLife(), (std::vector<std::string>{"--video=null", "--frames=0", "--later-life=1"}));
  unsetenv("VMO_FRAMES");

  HostResetSettings();
  // The previous parse took "--video=null" out and left PlainArgc at 1, so the count is set again
  // and a new array built. With no limit given anywhere, no "--frames" may appear.
  PlainArgc = 2;
  char* NoLimit[] = {A0, A2, nullptr};
  ASSERT_TRUE(HostParseOptions(PlainArgc, NoLimit));
  EXPECT_EQ(HostOptionsForNextLife(), (std::vector<std::string>{"--video=null", "--later-life=1"}));
  HostResetSettings();
}

TEST(HostSettingsTest, HelpAndBadEnvironmentValues) {
  HostResetSettings();
  char A0[] = "vmo", H[] = "--help";
  char* Argv[] = {A0, H, nullptr};
  int Argc = 2;
  // Asking for help is a successful parse that sets a flag; acting on it is left to the caller.
  ASSERT_TRUE(HostParseOptions(Argc, Argv));
  EXPECT_TRUE(HostSettings().Help);
  EXPECT_EQ(Argc, 1);
  EXPECT_NE(std::string(HostUsage()).find("VMO_FRAMES"), std::string::npos);

  struct Case {
    const char* Variable;
    const char* Value;
    const char* Option;  // a command-line value that replaces it
  } Cases[] = {
      {"VMO_FRAMES", "-3", "--frames=2"}, {"VMO_CLOCK", "slow", "--clock=real"},
      {"VMO_AUDIO", "wav:", "--audio=null"}, {"VMO_INPUT", "keys", "--input=none"},
  };
  for (const Case& C : Cases) {
    // The variable must be set before the reset, which is where the environment's defaults are
    // taken. HostResetSettings returns nothing, so a bad value shows up as the failure of the next
    // parse, even with no options on the command line.
    setenv(C.Variable, C.Value, 1);
    HostResetSettings();
    char* Plain[] = {A0, nullptr};
    int PlainArgc = 1;
    std::string Error;
    EXPECT_FALSE(HostParseOptions(PlainArgc, Plain, &Error)) << C.Variable;
    // rfind with position 0 finding index 0 is a starts-with test. For the first case the prefix
    // is "bad environment value: VMO_FRAMES=-3 (VMO_FRAMES takes "; the wording after it is left
    // open here.
    EXPECT_EQ(Error.rfind(std::string("bad environment value: ") + C.Variable + "=" + C.Value + " (" + C.Variable +
                              " takes ",
                          0),
              0u)
        << Error;
    EXPECT_NE(Error.find("see vmo --help"), std::string::npos) << Error;
    // The bad variable is still set for this second parse: an option for the same setting replaces
    // the value, so it no longer counts as an error.
    HostResetSettings();
    char Opt[32];
    // The parser takes char*, so the literal is copied into a writable buffer; the longest option
    // in the table is 12 characters.
    snprintf(Opt, sizeof(Opt), "%s", C.Option);
    char* Replaced[] = {A0, Opt, nullptr};
    int ReplacedArgc = 2;
    EXPECT_TRUE(HostParseOptions(ReplacedArgc, Replaced)) << C.Option;
    unsetenv(C.Variable);
  }
  HostResetSettings();
}

TEST(HostSettingsTest, InputMapFromOptionOrEnvironment) {
  setenv("VMO_INPUT_MAP", "/tmp/env.map", 1);
  HostResetSettings();
  // Read before any parse, which shows that the reset alone brings in the environment's value. The
  // option given next must win over it.
  EXPECT_EQ(HostSettings().InputMap, "/tmp/env.map");
  char A0[] = "vmo", A1[] = "--input-map=/tmp/my.map", A2[] = "--input=script:/tmp/in.script";
  char* Argv[] = {A0, A1, A2, nullptr};
  int Argc = 3;
  ASSERT_TRUE(HostParseOptions(Argc, Argv));
  EXPECT_EQ(HostSettings().InputMap, "/tmp/my.map");
  EXPECT_EQ(HostSettings().Input, "script:/tmp/in.script");
  // An empty path is refused. The error argument is left out here, since it is optional.
  char B1[] = "--input-map=";
  char* Bad[] = {A0, B1, nullptr};
  int BadArgc = 2;
  EXPECT_FALSE(HostParseOptions(BadArgc, Bad));
  unsetenv("VMO_INPUT_MAP");
}

// Parses Args (without the program name) after resetting to the environment's
// defaults; the error, empty when the options were taken.
std::string ParseAfterReset(std::vector<std::string> Args) {
  HostResetSettings();
  std::vector<char*> Argv;
  static char Program[] = "vmo";
  Argv.push_back(Program);
  // Args is a copy taken by value, so the parser gets writable strings that stay in place until it
  // returns.
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  // The closing null pointer is not counted: with no Args the array has 2 entries and Argc is 1.
  int Argc = int(Argv.size()) - 1;
  std::string Error;
  return HostParseOptions(Argc, Argv.data(), &Error) ? std::string() : Error;
}

TEST(HostSettingsTest, FlagsAndWhetherTheUserChoseEachOutput) {
  // Values inherited from the shell would set the chosen flags and Verbose, so they are cleared
  // before the defaults are checked.
  for (const char* Name : {"VMO_VIDEO", "VMO_AUDIO", "VMO_INPUT", "VMO_VERBOSE"}) unsetenv(Name);
  EXPECT_EQ(ParseAfterReset({"-h"}), "");
  EXPECT_TRUE(HostSettings().Help);
  EXPECT_EQ(ParseAfterReset({"help"}), "");
  EXPECT_TRUE(HostSettings().Help);
  EXPECT_EQ(ParseAfterReset({"--", "help"}), "");  // a map called "help"
  EXPECT_FALSE(HostSettings().Help);
  EXPECT_EQ(ParseAfterReset({"Map", "help"}), "");  // not where the URL stands
  EXPECT_FALSE(HostSettings().Help);
  EXPECT_EQ(ParseAfterReset({"--version"}), "");
  EXPECT_TRUE(HostSettings().Version);
  EXPECT_EQ(ParseAfterReset({}), "");
  EXPECT_FALSE(HostSettings().Verbose);
  EXPECT_FALSE(HostSettings().bVideoChosen || HostSettings().bAudioChosen || HostSettings().bInputChosen);
  EXPECT_EQ(ParseAfterReset({"--verbose", "--video=null"}), "");
  EXPECT_TRUE(HostSettings().Verbose);
  EXPECT_TRUE(HostSettings().bVideoChosen);
  EXPECT_FALSE(HostSettings().bAudioChosen);
  EXPECT_EQ(ParseAfterReset({"--verbose=0"}), "");
  EXPECT_FALSE(HostSettings().Verbose);
  // A value from the environment is the user's choice as much as the command line's.
  setenv("VMO_AUDIO", "null", 1);
  setenv("VMO_VERBOSE", "1", 1);
  EXPECT_EQ(ParseAfterReset({}), "");
  EXPECT_TRUE(HostSettings().bAudioChosen);
  EXPECT_TRUE(HostSettings().Verbose);
  unsetenv("VMO_AUDIO");
  unsetenv("VMO_VERBOSE");
  HostResetSettings();
}

// Compares whole messages, so a change of wording in the parser has to be made here too. The
// memory cases sit on the edges of the range: 3 and 4096 are refused, 4095 is accepted.
TEST(HostSettingsTest, ErrorsNameTheValueWhatIsValidAndTheHelp) {
  struct Case {
    std::vector<std::string> Args;
    const char* Variable;  // set to Value for the case, or null
    const char* Value;
    std::string Error;     // empty: accepted
  } Cases[] = {
      {{"--video=tv"}, nullptr, nullptr,
       "bad host option: --video=tv (--video takes null, draw, png:DIR or window; see vmo --help)"},
      {{"--video=png:"}, nullptr, nullptr,
       "bad host option: --video=png: (--video takes null, draw, png:DIR or window; see vmo --help)"},
      {{"--frames=1x"}, nullptr, nullptr,
       "bad host option: --frames=1x (--frames takes a whole number from 0 to 2147483647; see vmo --help)"},
      {{"--verbose=sometimes"}, nullptr, nullptr, "bad host option: --verbose=sometimes (--verbose takes 1 or 0; see vmo --help)"},
      {{"--nosuch=1"}, nullptr, nullptr, "unknown host option: --nosuch=1 (see vmo --help)"},
      {{"--nosuch"}, nullptr, nullptr, "unknown host option: --nosuch (see vmo --help)"},
      {{}, "VMO_MEM1_MB", "3",
       "bad environment value: VMO_MEM1_MB=3 (VMO_MEM1_MB takes a whole number of MB from 4 to 4095; see vmo --help)"},
      {{}, "VMO_MEM2_MB", "4096",
       "bad environment value: VMO_MEM2_MB=4096 (VMO_MEM2_MB takes a whole number of MB from 4 to 4095; see vmo --help)"},
      {{}, "VMO_MEM2_MB", "4095", ""},
      {{}, "VMO_LANGUAGE", "German", ""},
      {{}, "VMO_LANGUAGE", "nl", ""},
      {{}, "VMO_LANGUAGE", "latin",
       "bad environment value: VMO_LANGUAGE=latin (VMO_LANGUAGE takes one of japanese, english, german, french, "
       "spanish, italian, dutch (or ja, en, de, fr, es, it, nl); see vmo --help)"},
      {{}, "VMO_ASPECT", "16:10", "bad environment value: VMO_ASPECT=16:10 (VMO_ASPECT takes 4:3 or 16:9; see vmo --help)"},
      // An environment-only value has no option to stand in its place.
      {{"--frames=1"}, "VMO_MEM1_MB", "0",
       "bad environment value: VMO_MEM1_MB=0 (VMO_MEM1_MB takes a whole number of MB from 4 to 4095; see vmo --help)"},
  };
  for (const Case& C : Cases) {
    // Set before ParseAfterReset, because that call does the reset, and removed straight
    // afterwards so that the next case doesn't inherit it. Cases without arguments name the
    // variable in the failure message, since front() needs a non-empty list.
    if (C.Variable) setenv(C.Variable, C.Value, 1);
    EXPECT_EQ(ParseAfterReset(C.Args), C.Error) << (C.Args.empty() ? C.Variable : C.Args.front());
    if (C.Variable) unsetenv(C.Variable);
  }
  HostResetSettings();
}

TEST(HostSettingsTest, TheStartUpLineSaysWhereEachOutputGoes) {
  EXPECT_EQ(ParseAfterReset({"--video=png:/tmp/f", "--audio=wav:/tmp/a.wav", "--input=script:/tmp/s"}), "");
  // The description is built from the settings of the latest parse, so each check must directly
  // follow its own ParseAfterReset.
  EXPECT_EQ(HostDescribeOutputs(),
            "video to PNG files in /tmp/f; audio to WAV file /tmp/a.wav; input from script /tmp/s");
  EXPECT_EQ(ParseAfterReset({"--video=window", "--audio=sdl", "--input=sdl", "--input-map=/tmp/m"}), "");
  EXPECT_EQ(HostDescribeOutputs(),
            "video to a window; audio to the sound device; input from the window's keyboard and mouse, and game "
            "controllers mapped by /tmp/m");
  HostResetSettings();
}

TEST(HostDisplayTest, ADisplayThatDoesNotAnswerCountsAsNone) {
  struct Case {
    const char* Display;
    const char* Wayland;
    const char* Driver;
    bool Reachable;
    const char* Why;
  } Cases[] = {
      {"", "", "", false, "no DISPLAY or WAYLAND_DISPLAY"},
      {":93", "", "", false, "DISPLAY=:93 names no reachable X server"},
      {"nonsense", "", "", false, "DISPLAY=nonsense names no reachable X server"},
      {"", "no-such-wayland-socket", "", false, "WAYLAND_DISPLAY=no-such-wayland-socket names no reachable Wayland socket"},
      {"", "", "dummy", true, ""},
  };
  for (const Case& C : Cases) {
    // All three variables are set for every case, so neither the developer's own session nor the
    // previous case decides the result. The "dummy" driver of SDL needs no display, which is why
    // it counts as reachable by itself.
    setenv("DISPLAY", C.Display, 1);
    setenv("WAYLAND_DISPLAY", C.Wayland, 1);
    setenv("SDL_VIDEODRIVER", C.Driver, 1);
    std::string Why;
    EXPECT_EQ(HostDisplayReachable(&Why), C.Reachable) << C.Display << C.Wayland << C.Driver;
    // The reason is compared only for a failure.
    if (!C.Reachable) {
      EXPECT_EQ(Why, C.Why);
    }
  }
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(Name);
}

// A listening socket at Path; its descriptor.
int ListenAt(const std::string& Path) {
  const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  // sun_path is a fixed array that must also hold the terminating NUL, so a path exactly as long
  // as the array is already too long. The copy below takes size() + 1 bytes to include that NUL.
  if (Fd < 0 || Path.size() >= sizeof(A.sun_path)) return -1;
  memcpy(A.sun_path, Path.c_str(), Path.size() + 1);
  // bind creates the socket file and listen makes it answer. The kernel queues a connection to a
  // listening Unix socket without waiting for accept, so a probe succeeds with no thread serving
  // it. The caller closes the descriptor.
  if (bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0 || listen(Fd, 1) != 0) return -1;
  return Fd;
}

TEST(HostDisplayTest, AListeningUnixSocketIsADisplay) {
  FTempDir Dir;
  // With these two unset, only WAYLAND_DISPLAY can account for a reachable display. It is given as
  // a full path, so the runtime directory plays no part.
  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  const int Wayland = ListenAt(Dir.Path() + "/wayland-test");
  ASSERT_GE(Wayland, 0);
  setenv("WAYLAND_DISPLAY", (Dir.Path() + "/wayland-test").c_str(), 1);
  EXPECT_TRUE(HostDisplayReachable());
  unsetenv("WAYLAND_DISPLAY");
  // A DISPLAY whose host part is a path names the socket itself, number and all.
  const int X = ListenAt(Dir.Path() + "/xsocket:0");
  ASSERT_GE(X, 0);
  setenv("DISPLAY", (Dir.Path() + "/xsocket:0").c_str(), 1);
  EXPECT_TRUE(HostDisplayReachable());
  // Closing the descriptor leaves the socket file on disk, but a connection to it is now refused.
  // The same DISPLAY must then count as unreachable, so finding the file is not enough.
  close(X);
  close(Wayland);
  setenv("DISPLAY", (Dir.Path() + "/xsocket:0").c_str(), 1);
  EXPECT_FALSE(HostDisplayReachable());
  unsetenv("DISPLAY");
}

TEST(HostErrorTest, OneLineOnStandardErrorInTheProgramsForm) {
  testing::internal::CaptureStderr();
  HostErrorLine("disc root /x does not exist");
  HostErrorLinef("bad %s: %d", "thing", 7);
  // An empty message still gives a line, with "error" standing in for the text.
  HostErrorLine("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vmo: disc root /x does not exist\nvmo: bad thing: 7\nvmo: error\n");
  // EXPECT_EXIT runs the statement in a child process, so HostStop doesn't end the test program.
  // The literal 2 pins the number behind HOST_EXIT_USAGE.
  EXPECT_EXIT(HostStop(HOST_EXIT_USAGE, "stopping"), testing::ExitedWithCode(2), "^vmo: stopping\n$");
}

// A message that quotes a file's bytes is written whole: a NUL or another
// control byte is shown as an escape, not an end of the line.
TEST(HostErrorTest, ControlBytesOfAMessageAreShownAsEscapes) {
  testing::internal::CaptureStderr();
  const char Quoted[] = "in.script:2: unknown command 'pr\0ess' after\r here";
  // The length is passed explicitly, less the closing NUL; built from the pointer alone, the
  // string would end at the NUL inside 'pr\0ess'.
  HostErrorLine(std::string(Quoted, sizeof(Quoted) - 1));
  // Newline and tab are the exceptions and pass through as they are.
  HostErrorLine("two\nlines\tkept");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vmo: in.script:2: unknown command 'pr\\0ess' after\\x0d here\nvmo: two\nlines\tkept\n");
}

// A file the run could not use: the first report is the run's one error line,
// later ones are log warnings (the same one again is not repeated), and a fatal
// error after it ends the run with status 1 and its message in the log only.
TEST(HostErrorTest, TheFirstUnusableInputIsTheOneErrorLineOfTheRun) {
  ClearUnusableInputReports();
  // Setting a hook returns the one it replaces, so these two calls read the current hook without
  // changing it. It is put back at the end.
  const HostFatalHook Before = HostSetFatalHook(nullptr);
  HostSetFatalHook(Before);
  // An empty report is ignored and doesn't take the place of the first one.
  ReportUnusableInput("");
  EXPECT_EQ(FirstUnusableInputReport(), "");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ReportUnusableInputf("Physics asset %s refused: %s", "'../KineticData/A.ka'", "line 3: bad inertia");
  ReportUnusableInput("Movie '../Movies/B.flk' is not on the disc: nothing plays");
  // Repeats are recognised by the finished text: this plain message equals the formatted one
  // above, so it appears on neither stream.
  ReportUnusableInput("Physics asset '../KineticData/A.ka' refused: line 3: bad inertia");
  const std::string Log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vmo: Physics asset '../KineticData/A.ka' refused: line 3: bad inertia\n");
  EXPECT_EQ(Log, "Warning: Movie '../Movies/B.flk' is not on the disc: nothing plays\n");
  EXPECT_EQ(FirstUnusableInputReport(), "Physics asset '../KineticData/A.ka' refused: line 3: bad inertia");
  // The fatal error ends a child process that already has the first report on record, and this
  // process goes on to clear its own.
  EXPECT_EXIT(OSFatal(GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, "out of memory"),
              testing::ExitedWithCode(HOST_EXIT_CANNOT_RUN), "");
  HostSetFatalHook(Before);
  ClearUnusableInputReports();
  EXPECT_EQ(FirstUnusableInputReport(), "");
}
