#include "Platform/Host/ByteOrder.h"
#include "Platform/Host/ConfinedPath.h"
#include "Platform/Host/HostSettings.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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
    if (C.Ok) {
      EXPECT_EQ(Out, C.Out) << C.Path;
    }
  }
  EXPECT_EQ(HostJoinRoot("/disc/", "/System/Core.u"), "/disc/System/Core.u");
  EXPECT_EQ(HostJoinRoot("/disc", "/"), "/disc");
}

TEST(HostPathTest, CaseBlindMatchPrefersTheExactNameThenTheFirstInByteOrder) {
  FTempDir Root;
  Root.WriteFile("System/Core.u", "exact");
  Root.WriteFile("System/CORE.U", "upper");
  Root.WriteFile("Maps/town.zulmap", "");
  Root.WriteFile("Maps/Town.ZulMap", "");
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
  };
  for (const auto& C : Cases) {
    std::string Spelled;
    EXPECT_EQ(HostMatchCase(Root.Path(), C.Path, Spelled), C.Found) << C.Path;
    EXPECT_EQ(Spelled, C.Spelled) << C.Path;
  }
}

TEST(HostPathTest, ByteOrderHelpers) {
  const unsigned char B[] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
  EXPECT_EQ(HostReadBE32(B), 0x12345678u);
  EXPECT_EQ(HostReadLE32(B), 0x78563412u);
  EXPECT_EQ(HostReadBE16(B), 0x1234u);
  EXPECT_EQ(HostReadLE64(B), 0xf0debc9a78563412ull);
  unsigned char W[4];
  HostWriteLE32(W, 0x12345678);
  EXPECT_EQ(W[0], 0x78);
  EXPECT_EQ(W[3], 0x12);
}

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

  char C1[] = "--frames=7", C2[] = "--", C3[] = "--disc=/etc";
  char* Ended[] = {A0, C1, C2, C3, nullptr};
  int EndedArgc = 4;
  ASSERT_TRUE(HostParseOptions(EndedArgc, Ended));
  ASSERT_EQ(EndedArgc, 2);
  EXPECT_STREQ(Ended[1], "--disc=/etc");
  EXPECT_EQ(HostSettings().Disc, "/tmp/d");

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
  EXPECT_EQ(HostOptionsForNextLife(), (std::vector<std::string>{"--video=null", "--frames=45"}));

  setenv("VMO_FRAMES", "30", 1);
  HostResetSettings();
  char* Plain[] = {A0, A2, nullptr};
  int PlainArgc = 2;
  ASSERT_TRUE(HostParseOptions(PlainArgc, Plain));
  HostSettings().Frames = 0;
  EXPECT_EQ(HostOptionsForNextLife(), (std::vector<std::string>{"--video=null", "--frames=0"}));
  unsetenv("VMO_FRAMES");

  HostResetSettings();
  PlainArgc = 2;
  char* NoLimit[] = {A0, A2, nullptr};
  ASSERT_TRUE(HostParseOptions(PlainArgc, NoLimit));
  EXPECT_EQ(HostOptionsForNextLife(), (std::vector<std::string>{"--video=null"}));
  HostResetSettings();
}

TEST(HostSettingsTest, HelpAndBadEnvironmentValues) {
  HostResetSettings();
  char A0[] = "vmo", H[] = "--help";
  char* Argv[] = {A0, H, nullptr};
  int Argc = 2;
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
    setenv(C.Variable, C.Value, 1);
    HostResetSettings();
    char* Plain[] = {A0, nullptr};
    int PlainArgc = 1;
    std::string Error;
    EXPECT_FALSE(HostParseOptions(PlainArgc, Plain, &Error)) << C.Variable;
    EXPECT_EQ(Error, std::string("bad environment value: ") + C.Variable + "=" + C.Value);
    HostResetSettings();
    char Opt[32];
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
  EXPECT_EQ(HostSettings().InputMap, "/tmp/env.map");
  char A0[] = "vmo", A1[] = "--input-map=/tmp/my.map", A2[] = "--input=script:/tmp/in.script";
  char* Argv[] = {A0, A1, A2, nullptr};
  int Argc = 3;
  ASSERT_TRUE(HostParseOptions(Argc, Argv));
  EXPECT_EQ(HostSettings().InputMap, "/tmp/my.map");
  EXPECT_EQ(HostSettings().Input, "script:/tmp/in.script");
  char B1[] = "--input-map=";
  char* Bad[] = {A0, B1, nullptr};
  int BadArgc = 2;
  EXPECT_FALSE(HostParseOptions(BadArgc, Bad));
  unsetenv("VMO_INPUT_MAP");
}
