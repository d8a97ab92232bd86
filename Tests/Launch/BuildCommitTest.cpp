// The commit vmo --version names: a source tree that is no git checkout (or a
// machine without git) gives "built without git".
#include "Tests/Support/ProcessRunner.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

TEST(BuildCommitTest, ATreeWithoutGitIsBuiltWithoutGit) {
  FTempDir Tree, Out;
  const FProcessResult R = RunProcess(
      CMAKE_EXE, {"-DSOURCE_DIR=" + Tree.Path(), "-DOUT=" + Out.Path() + "/BuildCommit.cpp", "-P", BUILD_COMMIT_SCRIPT});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_NE(Out.ReadFile("BuildCommit.cpp").find("return \"built without git\";"), std::string::npos)
      << Out.ReadFile("BuildCommit.cpp");
}
