// The launch record, the arguments of the next life and the static-data snapshot.
#include "Core/CoreInit.h"
#include "Launch/LaunchData.h"
#include "Platform/OS/OS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Steps through the capitals 11 at a time (A, L, W, H, ...). As 11 and 26 share no factor, the
// text repeats only after 26 characters, so a cut or shifted copy shows up in a comparison.
std::string Pattern(size_t Length) {
  std::string S;
  for (size_t i = 0; i < Length; ++i) S += char('A' + (i * 11) % 26);
  return S;
}

class RebootToLevelTest : public testing::TestWithParam<size_t> {};

}  // namespace

TEST_P(RebootToLevelTest, KeepsAtMost511CharactersAndRequestsExit) {
  // Leaves no terminator anywhere in the buffer and uses a letter Pattern never yields, so the
  // string read back ends correctly only if RebootToLevel writes its own zero.
  memset(SavedLaunchData.URL, 'x', sizeof(SavedLaunchData.URL));
  const std::string URL = Pattern(GetParam());
  // The flag must be clear on entry, or finding it at 1 afterwards would prove nothing.
  ASSERT_EQ(GIsRequestingExit.load(), 0);
  RebootToLevel(URL.c_str(), true);
  EXPECT_EQ(SavedLaunchData.bRebootPending, 1);
  EXPECT_EQ(GIsRequestingExit.load(), 1);
  // substr clamps to the length: 40 characters come back whole, while 512 lose their last one.
  EXPECT_EQ(std::string(SavedLaunchData.URL), URL.substr(0, 511));
}

INSTANTIATE_TEST_SUITE_P(Lengths, RebootToLevelTest, testing::Values(0u, 1u, 40u, 510u, 511u, 512u, 513u, 600u, 5000u));

TEST(RebootToLevelTest, ANullURLIsEmpty) {
  // A non-zero first byte, so the check below shows that the null URL really cleared the old text.
  strcpy(SavedLaunchData.URL, "Old");
  RebootToLevel(nullptr, false);
  EXPECT_EQ(SavedLaunchData.URL[0], 0);
  EXPECT_EQ(SavedLaunchData.bRebootPending, 1);
}

TEST(RebootArgumentsTest, TheStoredURLTakesThePlaceOfTheFirstEngineArgument) {
  char* Argv[] = {const_cast<char*>("Vmo_Orb.elf"), const_cast<char*>("Old?Game=X"), const_cast<char*>("-NOSOUND"),
                  const_cast<char*>("LANG=det"), nullptr};
  const std::vector<std::string> Options = {"--disc=/d", "--frames=5"};
  EXPECT_EQ(BuildRebootArguments("/bin/vmo", Options, 4, Argv, "New?Menu=Y", false, false),
            (std::vector<std::string>{"/bin/vmo", "--disc=/d", "--frames=5", "--", "New?Menu=Y", "-NOSOUND", "LANG=det"}));
  // The count of 2 hides the switch and the key still present in Argv, so nothing follows the URL.
  EXPECT_EQ(BuildRebootArguments("/bin/vmo", {}, 2, Argv, "New", false, false),
            (std::vector<std::string>{"/bin/vmo", "--", "New"}));
  // A URL that looks like an option stays behind the "--", apart from the real options.
  EXPECT_EQ(BuildRebootArguments("/bin/vmo", {}, 2, Argv, "--disc=/etc", false, false),
            (std::vector<std::string>{"/bin/vmo", "--", "--disc=/etc"}));
}

TEST(StartArgumentsTest, TheDefaultURLGoesBeforeSwitchesAndKeys) {
  const std::string D = DEFAULT_START_URL;
  // A first argument that is a switch or a known key with "=" gets the default URL put before it.
  // "//host" is not a switch, "Map?Game=X" is not a key despite its "=", and "LANGUAGE" without
  // "=" counts as a URL.
  struct Case {
    std::vector<const char*> Args;
    std::vector<std::string> Out;
  } Cases[] = {
      {{}, {D}},
      {{"Map?Game=X", "-NOSOUND"}, {"Map?Game=X", "-NOSOUND"}},
      {{"-NOSOUND"}, {D, "-NOSOUND"}},
      {{"/SERVER", "x"}, {D, "/SERVER", "x"}},
      {{"//host:7777/Map"}, {"//host:7777/Map"}},
      {{"LANG=det"}, {D, "LANG=det"}},
      {{"lang=det"}, {D, "lang=det"}},
      {{"INI=a.ini"}, {D, "INI=a.ini"}},
      {{"USERINI=u.ini"}, {D, "USERINI=u.ini"}},
      {{"VERSIONINI=v.ini"}, {D, "VERSIONINI=v.ini"}},
      {{"lsloc=frt"}, {D, "lsloc=frt"}},
      {{"LANGUAGE"}, {"LANGUAGE"}},
  };
  for (const Case& C : Cases) {
    std::vector<char*> Argv = {const_cast<char*>("vmo")};
    for (const char* A : C.Args) Argv.push_back(const_cast<char*>(A));
    Argv.push_back(nullptr);
    // The closing null is not counted: one argument makes three entries and a count of 2.
    EXPECT_EQ(BuildStartArguments(int(Argv.size()) - 1, Argv.data()), C.Out) << (C.Args.empty() ? "" : C.Args[0]);
  }
}

TEST(RebootArgumentsTest, PendingRequestsAreCarriedAlong) {
  char* Argv[] = {const_cast<char*>("vmo"), const_cast<char*>("Old"), nullptr};
  EXPECT_EQ(BuildRebootArguments("vmo", {"--video=null"}, 2, Argv, "New", true, false),
            (std::vector<std::string>{"vmo", "--video=null", "--pending-reset=1", "--", "New"}));
  EXPECT_EQ(BuildRebootArguments("vmo", {}, 2, Argv, "New", false, true),
            (std::vector<std::string>{"vmo", "--pending-power=1", "--", "New"}));
  EXPECT_EQ(BuildRebootArguments("vmo", {}, 2, Argv, "New", true, true),
            (std::vector<std::string>{"vmo", "--pending-reset=1", "--pending-power=1", "--", "New"}));
}

// Needs the table still empty, so within one process it must run before the next test, which
// leaves its entries behind.
TEST(ElfExtentsTest, AnUnfilledTableGivesNoSnapshot) {
  void* const Lo = OSGetMEM2ArenaLo();
  EXPECT_EQ(SaveElfExtents(), nullptr);
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo);
  LoadElfExtents(nullptr);  // nothing to restore
}

TEST(ElfExtentsTest, ASnapshotRestoresEveryExtentUpToTheEndPair) {
  // Static, because the table keeps these addresses after the test returns.
  static BYTE A[48], B[16], C[8];
  for (size_t i = 0; i < sizeof(A); ++i) A[i] = BYTE(i);
  memset(B, 0x5A, sizeof(B));
  memset(C, 0x11, sizeof(C));
  ElfStaticExtents[0] = {uintptr_t(A), uintptr_t(A + 40)};
  ElfStaticExtents[1] = {uintptr_t(B), uintptr_t(B + 16)};
  ElfStaticExtents[2] = {0, 0};
  ElfStaticExtents[3] = {uintptr_t(C), uintptr_t(C + 8)};  // past the end pair: not saved

  BYTE* const Lo = static_cast<BYTE*>(OSGetMEM2ArenaLo());
  void* const Snapshot = SaveElfExtents();
  ASSERT_EQ(Snapshot, Lo);
  // The extents are packed without gaps or a header: 40 + 16 = 56 bytes. The snapshot holds no
  // addresses, so loading depends on the table being unchanged since the save.
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo + 56);
  EXPECT_EQ(memcmp(Lo, A, 40), 0);
  EXPECT_EQ(memcmp(Lo + 40, B, 16), 0);

  // Wipes all three arrays, so any old value seen after the load came from the snapshot.
  memset(A, 0xEE, sizeof(A));
  memset(B, 0xEE, sizeof(B));
  memset(C, 0xEE, sizeof(C));
  LoadElfExtents(Snapshot);
  for (size_t i = 0; i < 40; ++i) EXPECT_EQ(A[i], BYTE(i)) << i;
  for (size_t i = 40; i < sizeof(A); ++i) EXPECT_EQ(A[i], 0xEE) << "outside the extent: " << i;
  for (BYTE V : B) EXPECT_EQ(V, 0x5A);
  for (BYTE V : C) EXPECT_EQ(V, 0xEE);
}
