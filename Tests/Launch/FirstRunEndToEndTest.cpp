// What a new user meets: every mistake on the command line or in the environment,
// and every output or input asked for that cannot open, stops the program with
// one "vmo: " line on standard error naming what was wrong and nothing on
// standard output; --help and --version answer first; a default run's log is short
// and says where everything goes.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FSplitResult {
  int ExitCode = -1;
  std::string Out, Err;
};

// Runs vmo with Args and Env, standard output and standard error apart.
FSplitResult RunSplit(const FTempDir& Scratch, const std::vector<std::string>& Args,
                      const std::vector<std::string>& Env = {}) {
  const std::string OutFile = Scratch.Path() + "/stdout";
  std::vector<std::string> ShellArgs = {"-c", "exec \"$0\" \"$@\" >\"$VMO_TEST_STDOUT\"", VMO_EXE};
  ShellArgs.insert(ShellArgs.end(), Args.begin(), Args.end());
  std::vector<std::string> AllEnv = Env;
  AllEnv.push_back("VMO_TEST_STDOUT=" + OutFile);
  const FProcessResult R = RunProcess("/bin/sh", ShellArgs, AllEnv);
  FSplitResult S;
  S.ExitCode = R.ExitCode;
  S.Err = R.Output;
  S.Out = Scratch.Exists("stdout") ? Scratch.ReadFile("stdout") : "";
  return S;
}

}  // namespace

TEST(FirstRunEndToEndTest, EveryMistakeStopsWithOneLineOnStandardErrorAndItsStatus) {
  FTempDir Scratch, Nand, Files;
  Files.WriteFile("plain", "not a folder");
  const std::string Plain = Files.Path() + "/plain";
  const std::vector<std::string> Base = {"--disc=" + SampleDisc(), "--nand=" + Nand.Path(), "--frames=1"};
  // No display in any case unless it names one.
  const std::vector<std::string> NoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
  struct Case {
    std::vector<std::string> Args;
    std::vector<std::string> Env;
    int Status;
    std::string Line;  // the start of the one error line
  } Cases[] = {
      {{"--video=tv"}, {}, 2,
       "vmo: bad host option: --video=tv (--video takes null, draw, png:DIR or window; see vmo --help)"},
      {{"--frames=-1"}, {}, 2,
       "vmo: bad host option: --frames=-1 (--frames takes a whole number from 0 to 2147483647; see vmo --help)"},
      {{"--clock=fast"}, {}, 2, "vmo: bad host option: --clock=fast (--clock takes real or virtual; see vmo --help)"},
      {{"--disc"}, {}, 2, "vmo: bad host option: --disc (--disc takes a folder; see vmo --help)"},
      {{"--colour=red"}, {}, 2, "vmo: unknown host option: --colour=red (see vmo --help)"},
      {{}, {"VMO_FRAMES=two"}, 2,
       "vmo: bad environment value: VMO_FRAMES=two (VMO_FRAMES takes a whole number from 0 to 2147483647"},
      {{}, {"VMO_AUDIO=speakers"}, 2,
       "vmo: bad environment value: VMO_AUDIO=speakers (VMO_AUDIO takes null, wav:FILE or sdl; see vmo --help)"},
      {{}, {"VMO_MEM1_MB=2"}, 2,
       "vmo: bad environment value: VMO_MEM1_MB=2 (VMO_MEM1_MB takes a whole number of MB from 4 to 4095"},
      {{}, {"VMO_MEM2_MB=lots"}, 2,
       "vmo: bad environment value: VMO_MEM2_MB=lots (VMO_MEM2_MB takes a whole number of MB from 4 to 4095"},
      {{}, {"VMO_LANGUAGE=klingon"}, 2,
       "vmo: bad environment value: VMO_LANGUAGE=klingon (VMO_LANGUAGE takes one of japanese, english, german"},
      {{}, {"VMO_ASPECT=21:9"}, 2, "vmo: bad environment value: VMO_ASPECT=21:9 (VMO_ASPECT takes 4:3 or 16:9"},
      {{}, {"VMO_VERBOSE=maybe"}, 2, "vmo: bad environment value: VMO_VERBOSE=maybe (VMO_VERBOSE takes 1 or 0"},
      {{"--video=png:" + Plain + "/frames"}, {}, 1,
       "vmo: --video=png:" + Plain + "/frames: the folder " + Plain + "/frames cannot be written ("},
      {{"--audio=wav:" + Plain + "/run.wav"}, {}, 1,
       "vmo: --audio=wav:" + Plain + "/run.wav: the file " + Plain + "/run.wav cannot be written ("},
      {{"--video=window"}, {"DISPLAY=:97", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, 1,
       "vmo: --video=window: no display to open a window on (DISPLAY=:97 names no reachable X server)"},
      {{"--video=window"}, NoDisplay, 1,
       "vmo: --video=window: no display to open a window on (no DISPLAY or WAYLAND_DISPLAY)"},
      {{"--input=sdl"}, NoDisplay, 1, "vmo: --input=sdl: no display to read the keyboard and mouse from ("},
      {{"--input-map=" + Files.Path() + "/missing.map"}, NoDisplay, 1,
       "vmo: input map " + Files.Path() + "/missing.map: cannot be read ("},
      {{"--input=script:" + Files.Path() + "/missing.script"}, {}, 1,
       "vmo: input script " + Files.Path() + "/missing.script: cannot be read ("},
      // A folder opens as a stream, and would read as an empty script.
      {{"--input=script:" + Files.Path()}, {}, 1,
       "vmo: input script " + Files.Path() + ": cannot be read (a folder, not a file)"},
      {{"--input-map=" + Files.Path()}, NoDisplay, 1,
       "vmo: input map " + Files.Path() + ": cannot be read (a folder, not a file)"},
  };
  for (const Case& C : Cases) {
    // A variable's option on the command line would stand in its place.
    std::vector<std::string> Args;
    for (const std::string& A : Base) {
      bool bReplaces = false;
      for (const std::string& E : C.Env)
        bReplaces |= E.rfind("VMO_FRAMES=", 0) == 0 && A.rfind("--frames=", 0) == 0;
      if (!bReplaces) Args.push_back(A);
    }
    // Outputs the case does not name are null, so only the case's own can fail.
    bool bVideo = false, bAudio = false, bInput = false;
    for (const std::string& A : C.Args) {
      bVideo |= A.rfind("--video=", 0) == 0;
      bAudio |= A.rfind("--audio=", 0) == 0;
      bInput |= A.rfind("--input=", 0) == 0;
    }
    for (const std::string& E : C.Env) {
      bVideo |= E.rfind("VMO_VIDEO=", 0) == 0;
      bAudio |= E.rfind("VMO_AUDIO=", 0) == 0;
      bInput |= E.rfind("VMO_INPUT=", 0) == 0;
    }
    if (!bVideo) Args.push_back("--video=null");
    if (!bAudio) Args.push_back("--audio=null");
    if (!bInput) Args.push_back("--input=none");
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    const std::string Name = C.Args.empty() ? C.Env.front() : C.Args.front();
    const FSplitResult R = RunSplit(Scratch, Args, C.Env);
    EXPECT_EQ(R.ExitCode, C.Status) << Name << "\n" << R.Err << R.Out;
    EXPECT_EQ(Lines(R.Err).size(), 1u) << Name << "\n" << R.Err;
    EXPECT_EQ(R.Err.rfind(C.Line, 0), 0u) << Name << "\nwanted: " << C.Line << "\ngot:    " << R.Err;
    EXPECT_EQ(R.Out, "") << Name;
  }
}

TEST(FirstRunEndToEndTest, HelpAndVersionAnswerFirstAndExitZero) {
  FTempDir Scratch;
  for (const char* Flag : {"--help", "-h", "help"}) {
    const FSplitResult R = RunSplit(Scratch, {Flag});
    EXPECT_EQ(R.ExitCode, 0) << Flag << "\n" << R.Err;
    EXPECT_EQ(R.Err, "") << Flag;
    EXPECT_EQ(R.Out.rfind("Usage: vmo [host options] [--] [URL] [engine switches]\n", 0), 0u) << R.Out;
    // Every host option with its variable, the environment-only ones with their
    // range, the start URL and switches, examples, and the input-script format.
    for (const char* Needed : {"--disc=DIR", "VMO_NAND", "--frames=N", "--video=null|draw|png:DIR|window",
                               "--audio=null|wav:FILE|sdl", "--input=none|script:FILE|sdl", "--input-map=FILE",
                               "--clock=real|virtual", "--verbose", "--version", "VMO_MEM1_MB", "4 to 4095",
                               "VMO_LANGUAGE", "Menu_map?Menu=GUI.zul_DlgMenuPressStart", "-NOSOUND", "LANG=det",
                               "INI=FILE", "Examples:", "vmo --video=png:", "FRAME COMMAND ARGUMENTS", "30 press 0 A",
                               "Exit status"})
      EXPECT_NE(R.Out.find(Needed), std::string::npos) << Needed << "\n" << R.Out;
  }
  const FSplitResult V = RunSplit(Scratch, {"--version"});
  EXPECT_EQ(V.ExitCode, 0) << V.Err;
  EXPECT_EQ(V.Err, "");
  ASSERT_EQ(Lines(V.Out).size(), 1u) << V.Out;
  EXPECT_EQ(V.Out.rfind("vmo ", 0), 0u) << V.Out;
  EXPECT_GT(V.Out.size(), std::string("vmo \n").size()) << V.Out;
}

TEST(FirstRunEndToEndTest, ADefaultRunsLogIsShortAndSaysWhereEverythingGoes) {
  FTempDir Scratch, Nand;
  // No --verbose: the sample disc's system ini suppresses the start-up detail.
  const std::vector<std::string> Args = {"--disc=" + SampleDisc(), "--nand=" + Nand.Path(), "--frames=1",
                                         "--audio=null"};
  const FSplitResult R = RunSplit(Scratch, Args, {"DISPLAY=:97", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
  ASSERT_EQ(R.ExitCode, 0) << R.Err << R.Out;
  EXPECT_EQ(R.Err, "");
  const std::vector<std::string> Log = Lines(R.Out);
  const int FirstFrameEnd = FindLine(R.Out, "Exit: Main loop ended after 1 frames");
  ASSERT_GT(FirstFrameEnd, 0) << R.Out;
  // 29: the menu map's test HUD logs its first two drawing events, start-up
  // the brightness it sent the render device and the GUI the title page it
  // opens.
  EXPECT_LE(FirstFrameEnd, 29) << R.Out;
  EXPECT_EQ(CountLines(R.Out, "Init: Brightness 5 sent to the render device: gamma 6"), 1) << R.Out;
  // A display that answers nowhere counts as none: the defaults fall back and say why.
  EXPECT_EQ(CountLines(R.Out, "Init: Disc " + SampleDisc() + "; flash memory " + Nand.Path() +
                                  "; video to nowhere (null) since DISPLAY=:97 names no reachable X server; "
                                  "audio to nowhere (null); input from none"),
            1)
      << R.Out;
  EXPECT_EQ(CountLinesStartingWith(R.Out, "Dev: "), 0) << R.Out;

  // --verbose (or VMO_VERBOSE=1) keeps the detail, arenas and heaps among it.
  for (const std::vector<std::string>& Extra :
       std::vector<std::vector<std::string>>{{"--verbose"}, {}}) {
    std::vector<std::string> VerboseArgs = Args;
    VerboseArgs.insert(VerboseArgs.end(), Extra.begin(), Extra.end());
    const FSplitResult V = RunSplit(Scratch, VerboseArgs, {"VMO_VERBOSE=" + std::string(Extra.empty() ? "1" : "0")});
    ASSERT_EQ(V.ExitCode, 0) << V.Err << V.Out;
    EXPECT_NE(ArenaLine(V.Out, "Dev: "), "") << V.Out;
    EXPECT_EQ(ArenaLine(V.Out, "Dev: At exit: "), ArenaLine(V.Out, "Dev: ")) << V.Out;
    EXPECT_EQ(CountLines(V.Out, "Dev: Allocator started"), 1) << V.Out;
#if VMO_SANITIZE
    EXPECT_EQ(CountLines(V.Out, "Dev: Engine memory from the C runtime, live blocks tracked (sanitizer build)"), 1);
#else
    EXPECT_EQ(CountLines(V.Out, "Dev: Heap budget from /Mem/Menu_map.mem"), 1) << V.Out;
    EXPECT_GT(CountLinesStartingWith(V.Out, "Dev: Unit heap "), 0) << V.Out;
#endif
  }
}

// A switch nothing reads is named once in the log; the run goes on.
TEST(FirstRunEndToEndTest, AnUnknownSwitchGetsOneWarning) {
  FTempDir Nand;
  FProcessResult R = RunProcess(VMO_EXE, VmoArgumentsOn(SampleDisc(), Nand, {"--frames=1", "-v", "-v"}), {},
                                kVmoTimeLimitSeconds);
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Warning: Ignoring -v: not a switch the engine knows (host options take \"--\"; "
                                 "see vmo --help)"),
            1)
      << R.Output;
}
