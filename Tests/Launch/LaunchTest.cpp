/*
 * Starts the built program with an unknown double-dash option, which must fail and be named.
 */
#include "ProcessRunner.h"
#include "TempDir.h"

#include <gtest/gtest.h>

TEST(LaunchTest, RefusesUnknownHostOption) {
  FProcessResult R = RunProcess(VMO_EXE, {"--bogus=1"});
  EXPECT_NE(R.ExitCode, 0);
  EXPECT_NE(R.Output.find("--bogus=1"), std::string::npos) << R.Output;
}
