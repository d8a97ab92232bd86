// Files replaced through shadows, as the flash and the host file manager do.
#include "Platform/Host/ShadowFile.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include <unistd.h>

TEST(ShadowFileTest, TheTargetChangesOnlyOnCommit) {
  FTempDir Root;
  Root.WriteFile("a.bin", "old");
  const std::string Target = Root.Path() + "/a.bin";

  std::string Shadow;
  // The descriptor comes back open for writing and Shadow receives the path, and both are needed
  // again by the commit or abandon that ends the shadow's life.
  int Fd = HostCreateShadow(Target, Shadow);
  ASSERT_GE(Fd, 0);
  const std::string Name = std::filesystem::path(Shadow).filename().string();
  EXPECT_TRUE(HostIsShadowName(Name.c_str())) << Name;
  EXPECT_GT(Name.size(), 12u) << "longer than any flash name";
  ASSERT_EQ(write(Fd, "new!", 4), 4);
  EXPECT_EQ(Root.ReadFile("a.bin"), "old");
  ASSERT_TRUE(HostCommitShadow(Fd, Shadow, Target));
  EXPECT_EQ(Root.ReadFile("a.bin"), "new!");
  EXPECT_FALSE(std::filesystem::exists(Shadow));

  // The second round starts from a target that already holds "new!", so an abandoned "x" that
  // leaked through would show up in the read below.
  Fd = HostCreateShadow(Target, Shadow);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(write(Fd, "x", 1), 1);
  HostAbandonShadow(Fd, Shadow);
  EXPECT_EQ(Root.ReadFile("a.bin"), "new!");
  EXPECT_FALSE(std::filesystem::exists(Shadow));
}

TEST(ShadowFileTest, AFailedCommitLeavesTheTargetAndNoShadow) {
  FTempDir Root;
  Root.WriteFile("Dir/keep.txt", "kept");
  // A directory with contents cannot be replaced by a file.
  const std::string Target = Root.Path() + "/Dir";
  std::string Shadow;
  const int Fd = HostCreateShadow(Target, Shadow);
  ASSERT_GE(Fd, 0);
  EXPECT_FALSE(HostCommitShadow(Fd, Shadow, Target));
  // Read before any other library call, since a later one may overwrite errno.
  EXPECT_NE(errno, 0);
  EXPECT_EQ(Root.ReadFile("Dir/keep.txt"), "kept");
  EXPECT_FALSE(std::filesystem::exists(Shadow));
}

TEST(ShadowFileTest, StaleShadowsAreRemovedAndNothingElse) {
  FTempDir Root;
  Root.WriteFile("a/b/file", "1");
  std::string Shadow;
  const int Fd = HostCreateShadow(Root.Path() + "/a/b/file", Shadow);
  ASSERT_GE(Fd, 0);
  // Closing only the descriptor leaves the file on disk, as a run that ended in mid-write would.
  // The sweep then gets just the root, two levels above the target, and must take this shadow
  // although the process that made it is still running.
  close(Fd);
  HostRemoveStaleShadows(Root.Path());
  EXPECT_FALSE(std::filesystem::exists(Shadow));
  EXPECT_EQ(Root.ReadFile("a/b/file"), "1");
}

// Another run's shadow is being written: it stays until its process has ended.
TEST(ShadowFileTest, TheShadowOfARunningProcessIsNotStale) {
  FTempDir Root;
  // A process id that is known to be dead: the child leaves through _exit, so it runs none of the
  // test program's exit handlers. Waiting for it matters, because an ended child that nobody has
  // collected keeps its id and can still look alive.
  const pid_t Ended = fork();
  if (Ended == 0) _exit(0);
  ASSERT_GT(Ended, 0);
  ASSERT_EQ(waitpid(Ended, nullptr, 0), Ended);
  // Process 1 runs as long as the machine does.
  Root.WriteFile(".vmo-shadow-live.ini.1.1", "being written");
  // The number before the last one names the owner: ".vmo-shadow-x.4242.1" would belong to process
  // 4242. The live file above names process 1, and the odd one below has no owner to spare it.
  Root.WriteFile(".vmo-shadow-dead.ini." + std::to_string(Ended) + ".1", "left behind");
  Root.WriteFile(".vmo-shadow-odd.ini", "no process named");
  HostRemoveStaleShadows(Root.Path());
  EXPECT_TRUE(Root.Exists(".vmo-shadow-live.ini.1.1"));
  EXPECT_FALSE(Root.Exists(".vmo-shadow-dead.ini." + std::to_string(Ended) + ".1"));
  EXPECT_FALSE(Root.Exists(".vmo-shadow-odd.ini"));
}
