// The main of every test binary.
#include <gtest/gtest.h>

int main(int Argc, char** Argv) {
  testing::InitGoogleTest(&Argc, Argv);
  // The platform runs threads in every process: death tests must re-execute.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
