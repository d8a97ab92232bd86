// Starts the core in a test process as the program would (allocator, names,
// object system) and shuts it down at the end. A test binary registers it once:
//   static testing::Environment* const Env = testing::AddGlobalTestEnvironment(new FCoreTestEnvironment);
#pragma once

#include <gtest/gtest.h>

class FMalloc;

class FCoreTestEnvironment : public testing::Environment {
public:
  void SetUp() override;
  void TearDown() override;

private:
  FMalloc* PreviousMalloc = nullptr;
};
