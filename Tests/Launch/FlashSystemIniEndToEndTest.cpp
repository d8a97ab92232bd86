// The system ini's copy in flash in the real vmo on the sample disc: the log
// says where it is; a copy the engine cannot start from, or one that cannot be
// made, is not used (the disc's Default.ini stands in, the copy is left as it
// is) and the log says why; two first starts at once both find a whole copy.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string COPY = FLASH_SYSTEM + "/orbgame.ini";

// Bytes that are no ini file: a zero byte, binary bytes, a broken header.
const char GARBAGE[] = "\x00\xff\x13garbage\n[Core.System\nPaths=\n";

// The lines of a run that started the engine with its client on the menu map.
void ExpectTheMenuMapRan(const FProcessResult& R) {
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Game engine pre-initialised: with a client"), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: Game engine initialised: map Menu_map, level Menu_map"), 1) << R.Output;
}

}  // namespace

TEST(FlashSystemIniEndToEndTest, TheLogNamesTheCopyInFlash) {
  FTempDir Nand;
  const std::string Where = Nand.Path() + "/" + COPY;
  const FProcessResult First = RunVmoOn(SampleDisc(), Nand, {"--frames=1"});
  ExpectTheMenuMapRan(First);
  EXPECT_EQ(CountLines(First.Output, "Init: System ini orbgame.ini (created from Default.ini), read from flash at " +
                                         Where),
            1)
      << First.Output;
  const FProcessResult Next = RunVmoOn(SampleDisc(), Nand, {"--frames=1"});
  ExpectTheMenuMapRan(Next);
  EXPECT_EQ(CountLines(Next.Output, "Init: System ini orbgame.ini, read from flash at " + Where), 1) << Next.Output;
}

TEST(FlashSystemIniEndToEndTest, ACopyTheEngineCannotStartFromIsNotUsedAndLeftAsItIs) {
  struct Case {
    const char* Name;
    std::string Garbage;  // empty: a folder in the copy's place
    std::string Reason;
  } Cases[] = {
      {"garbage", std::string(GARBAGE, sizeof(GARBAGE) - 1), "it has no [Engine.Engine] section"},
      {"empty", "\n", "it has no [Engine.Engine] section"},
      {"folder", "", "it is a folder, not a file"},
  };
  for (const Case& C : Cases) {
    FTempDir Nand;
    MakeFlashSystemFolder(Nand);
    const std::string Where = Nand.Path() + "/" + COPY;
    if (C.Garbage.empty())
      std::filesystem::create_directories(Where);
    else
      Nand.WriteFile(COPY, C.Garbage);
    const FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"--frames=1"});
    ExpectTheMenuMapRan(R);
    EXPECT_EQ(CountLines(R.Output, "Warning: System ini orbgame.ini in flash at " + Where + " is not used: " +
                                       C.Reason +
                                       "; this run uses the disc's Default.ini in its place, and deleting that file "
                                       "makes the next run take the disc's default"),
              1)
        << C.Name << "\n"
        << R.Output;
    EXPECT_EQ(CountLines(R.Output, "Init: System ini Default.ini in place of orbgame.ini, read from disc"), 1)
        << C.Name << "\n"
        << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: "), 1) << C.Name << "\n" << R.Output;
    // The copy is as it was, and nothing was written beside it.
    if (C.Garbage.empty())
      EXPECT_TRUE(std::filesystem::is_directory(Where)) << C.Name;
    else
      EXPECT_EQ(Nand.ReadFile(COPY), C.Garbage) << C.Name;
    EXPECT_FALSE(Nand.Exists(FLASH_SYSTEM + "/Default.ini")) << C.Name;

    // Deleting the copy takes the disc's default at the next start.
    std::filesystem::remove_all(Where);
    const FProcessResult Again = RunVmoOn(SampleDisc(), Nand, {"--frames=1"});
    ExpectTheMenuMapRan(Again);
    EXPECT_EQ(CountLinesStartingWith(Again.Output, "Warning: "), 0) << C.Name << "\n" << Again.Output;
    EXPECT_EQ(Nand.ReadFile(COPY), ReadHostFile(SampleDisc() + "/System/Default.ini")) << C.Name;
  }
}

TEST(FlashSystemIniEndToEndTest, AFlashFolderThatCannotBeWrittenIsReportedWithItsReason) {
  // Root writes into any folder: the run is made as an ordinary user.
  const bool bRoot = geteuid() == 0;
  if (bRoot && !std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root without setpriv";
  FTempDir Nand;
  MakeFlashSystemFolder(Nand);
  std::filesystem::create_directories(Nand.Path() + "/tmp");
  namespace fs = std::filesystem;
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(Nand.Path()))
    fs::permissions(E.path(), fs::perms::all);
  fs::permissions(Nand.Path(), fs::perms::all);
  fs::permissions(Nand.Path() + "/" + FLASH_SYSTEM,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec);
  // The ordinary user may not enter the checkout (root's home folder is closed
  // to others): it runs a copy of the program on a copy of the disc, in a
  // folder of its own that everyone may read.
  FTempDir Public;
  std::string Exe = VMO_EXE, Disc = SampleDisc();
  auto AsUser = [&](const std::vector<std::string>& Args) {
    std::vector<std::string> All = {"--reuid=65534", "--regid=65534", "--clear-groups", Exe};
    All.insert(All.end(), Args.begin(), Args.end());
    return RunProcess("/usr/bin/setpriv", All);
  };
  if (bRoot) {
    Exe = Public.Path() + "/vmo";
    Disc = Public.Path() + "/disc";
    fs::copy_file(VMO_EXE, Exe);
    fs::copy(SampleDisc(), Disc, fs::copy_options::recursive);
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(Public.Path()))
      fs::permissions(E.path(), fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(Public.Path()))
      if (E.is_directory()) fs::permissions(E.path(), fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    fs::permissions(Exe, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    fs::permissions(Public.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const FProcessResult Probe = AsUser({"--version"});
    if (Probe.ExitCode != 0)
      GTEST_SKIP() << "user 65534 cannot run a copy of vmo in " << Public.Path() << ": " << Probe.Output;
  }
  std::vector<std::string> Args = VmoArgumentsOn(Disc, Nand, {"--frames=1"});
  const FProcessResult R = bRoot ? AsUser(Args) : RunProcess(VMO_EXE, Args);
  ExpectTheMenuMapRan(R);
  EXPECT_EQ(CountLines(R.Output, "Warning: System ini orbgame.ini cannot be made in flash at " + Nand.Path() + "/" +
                                     COPY + " from the disc's Default.ini: Permission denied; this run uses "
                                            "Default.ini in its place"),
            1)
      << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: System ini Default.ini in place of orbgame.ini, read from disc"), 1)
      << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Init: System ini orbgame.ini, missing"), 0) << R.Output;
  EXPECT_FALSE(Nand.Exists(COPY));
}

TEST(FlashSystemIniEndToEndTest, TwoFirstStartsAtOnceBothFindTheWholeCopy) {
  const std::string Default = ReadHostFile(SampleDisc() + "/System/Default.ini");
  for (int Trial = 0; Trial < 6; ++Trial) {
    FTempDir Nand;
    auto Run = [&] { return RunVmoOn(SampleDisc(), Nand, {"--frames=1"}); };
    std::future<FProcessResult> A = std::async(std::launch::async, Run);
    std::future<FProcessResult> B = std::async(std::launch::async, Run);
    for (const FProcessResult& R : {A.get(), B.get()}) {
      ExpectTheMenuMapRan(R);
      EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: "), 0) << "trial " << Trial << "\n" << R.Output;
    }
    EXPECT_EQ(Nand.ReadFile(COPY), Default) << "trial " << Trial;
    // Neither run left a file of its own behind: beside the move's staging
    // folder only the load/save manager's working folder "vmo".
    std::vector<std::string> Left;
    for (const auto& E : std::filesystem::directory_iterator(Nand.Path() + "/tmp"))
      if (E.path().filename() != "vmo") Left.push_back(E.path().filename().string());
    EXPECT_EQ(Left.size(), 1u) << "trial " << Trial;
  }
}

// A disc Default.ini that holds no ini text is named in one warning on a first
// start and not copied into flash, where it would outlive the damage.
TEST(FlashSystemIniEndToEndTest, AGarbageDefaultIniIsNamedAndNotCopied) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  std::string Garbage(3000, '\0');
  for (size_t i = 0; i < Garbage.size(); ++i) Garbage[i] = char((i * 131 + 7) ^ (i >> 3));
  Disc.WriteFile("System/Default.ini", Garbage);
  const FProcessResult R = RunVmo(Disc, Nand, {"--frames=1"});
  EXPECT_TRUE(R.ExitCode == 0 || R.ExitCode == 1) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), R.ExitCode == 1 ? 1 : 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: System ini Default.ini on the disc is damaged: byte "), 1)
      << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Init: System ini Default.ini in place of orbgame.ini, read from disc"), 1)
      << R.Output;
  EXPECT_FALSE(Nand.Exists(COPY)) << R.Output;
}
