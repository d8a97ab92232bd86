/*
 * Checks an allocator that counts its live blocks, reports and frees the leftovers on Exit, and
 * can be used again afterwards. Output is captured around Exit because the report goes to stdout.
 */
#include "Core/Foundation/MallocAnsiTracked.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MallocAnsiTrackedTest, ExitReportsAndFreesTheBlocksLeft) {
  FMallocAnsiTracked M;
  M.Init();
  void* A = M.Malloc(10);
  // A request for zero bytes must still give a block of its own, which counts as live until freed.
  void* B = M.Malloc(0);
  void* C = M.Malloc(1000);
  ASSERT_TRUE(A && B && C);
  EXPECT_NE(A, B);
  for (void* P : {A, B, C}) EXPECT_EQ(reinterpret_cast<PTRINT>(P) % 16, 0u);
  EXPECT_EQ(M.GetLiveBlockCount(), 3);
  M.Free(B);
  M.Free(nullptr);
  EXPECT_EQ(M.GetLiveBlockCount(), 2);
  testing::internal::CaptureStdout();
  M.Exit();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Exit: 2 engine memory blocks left at exit, freed\n");
  EXPECT_EQ(M.BlocksLeftAtExit, 2);
  EXPECT_EQ(M.GetLiveBlockCount(), 0);
  // Usable again afterwards.
  M.Free(M.Malloc(8));
  testing::internal::CaptureStdout();
  M.Exit();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(M.BlocksLeftAtExit, 0);
}

TEST(MallocAnsiTrackedTest, ReallocKeepsTheContents) {
  FMallocAnsiTracked M;
  EXPECT_EQ(M.Realloc(nullptr, 0), nullptr);
  char* P = static_cast<char*>(M.Realloc(nullptr, 5));
  memcpy(P, "abcde", 5);
  P = static_cast<char*>(M.Realloc(P, 3000));
  EXPECT_EQ(memcmp(P, "abcde", 5), 0);
  P = static_cast<char*>(M.Realloc(P, 2));
  EXPECT_EQ(memcmp(P, "ab", 2), 0);
  EXPECT_EQ(M.GetLiveBlockCount(), 1);
  // Resizing to zero frees the block and returns null, so the live count drops to 0.
  EXPECT_EQ(M.Realloc(P, 0), nullptr);
  EXPECT_EQ(M.GetLiveBlockCount(), 0);
}
