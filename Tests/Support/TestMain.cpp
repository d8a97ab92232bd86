// The main of every test binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Platform/Host/HostSettings.h"
#include "Tests/Support/TempDir.h"

int main(int Argc, char** Argv) {
  testing::InitGoogleTest(&Argc, Argv);
  // The platform runs threads in every process: death tests must re-execute.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process's default flash memory (and that of every program it starts) is a
  // fresh folder of its own, not the one `vmo` keeps for this machine's user: what
  // a run left there would change what the tests see. A death test's process,
  // started again from here, takes its parent's folder.
  std::unique_ptr<FTempDir> Data;
  if (!getenv("VMO_TEST_DATA_HOME")) {
    Data = std::make_unique<FTempDir>();
    setenv("VMO_TEST_DATA_HOME", Data->Path().c_str(), 1);
  }
  setenv("XDG_DATA_HOME", getenv("VMO_TEST_DATA_HOME"), 1);
  HostResetSettings();
  return RUN_ALL_TESTS();
}
