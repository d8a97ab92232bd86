// The memory handed to the Orb Remote library.
#include "Launch/SDKHooks.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/WPAD.h"

#include <gtest/gtest.h>

TEST(ResidentHeapTest, IsTheLibrarysWorkMemoryCarvedFromMEM2BeforeMain) {
  ASSERT_NE(ResidentHeap, nullptr);
  EXPECT_EQ(ResidentHeapSize, WPADGetWorkMemorySize());
  // The arena's low end lies at or past the block's end, so later arena allocations cannot overlap
  // it.
  EXPECT_LE(ResidentHeap + ResidentHeapSize, static_cast<BYTE*>(OSGetMEM2ArenaLo()));
}

// Uses up the shared block for the rest of the process, so it must run after the test above, which
// expects the full size.
TEST(ResidentHeapTest, Alloc32HandsOutTheBlockInOrderAndRefusesPastItsEnd) {
  BYTE* const Start = ResidentHeap;
  const DWORD Size = ResidentHeapSize;
  ASSERT_GT(Size, 200u);
  EXPECT_EQ(alloc32(100), Start);
  EXPECT_EQ(alloc32(3), Start + 100);  // no alignment
  // A zero-byte request returns the current position without moving it: 100 + 3 + 0 leaves Size -
  // 103.
  EXPECT_EQ(alloc32(0), Start + 103);
  EXPECT_EQ(ResidentHeapSize, Size - 103);

  EXPECT_EQ(alloc32(Size - 103 + 1), nullptr);
  EXPECT_EQ(ResidentHeap, Start + 103) << "a refused request takes nothing";
  EXPECT_EQ(alloc32(Size - 103), Start + 103);
  EXPECT_EQ(ResidentHeapSize, 0u);
  EXPECT_EQ(alloc32(1), nullptr);
  // The largest DWORD would wrap a check that adds it to an offset.
  EXPECT_EQ(alloc32(0xFFFFFFFFu), nullptr);

  EXPECT_EQ(free32(Start), 0);
  EXPECT_EQ(ResidentHeapSize, 0u) << "free32 gives nothing back";
}
