// The arenas are created on the first arena call of a process, so each case that
// depends on the environment runs in a child process of its own.
#include "Platform/OS/OS.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs in the child process of a death test. A null argument unsets its variable, so a value
// inherited from the parent's environment can't stand in for the default. The result goes to
// stderr because that is the stream EXPECT_EXIT matches, and exit(0) ends the child before control
// returns to the test body.
[[noreturn]] void ReportArenaSizes(const char* Mem1, const char* Mem2) {
  if (Mem1)
    setenv("VMO_MEM1_MB", Mem1, 1);
  else
    unsetenv("VMO_MEM1_MB");
  if (Mem2)
    setenv("VMO_MEM2_MB", Mem2, 1);
  else
    unsetenv("VMO_MEM2_MB");
  // Both variables must be set by now, since this first arena call fixes the sizes.
  const uintptr_t Lo1 = uintptr_t(OSGetMEM1ArenaLo()), Hi1 = uintptr_t(OSGetMEM1ArenaHi());
  const uintptr_t Lo2 = uintptr_t(OSGetMEM2ArenaLo()), Hi2 = uintptr_t(OSGetMEM2ArenaHi());
  fprintf(stderr, "MEM1=%zu MEM2=%zu adjacent=%d\n", size_t(Hi1 - Lo1), size_t(Hi2 - Lo2), int(Hi1 == Lo2));
  exit(0);
}

}  // namespace

// Sizes are given in units of 1048576 bytes: "8" gives 8388608, and "4095" gives 4293918720, which
// still fits in 32 bits.
TEST(OSArenaTest, SizesComeFromTheEnvironment) {
  struct Case {
    const char* Mem1;
    const char* Mem2;
    const char* Expected;
  } Cases[] = {
      {nullptr, nullptr, "MEM1=67108864 MEM2=268435456 adjacent=1"},
      {"8", "16", "MEM1=8388608 MEM2=16777216 adjacent=1"},
      {"4", "4095", "MEM1=4194304 MEM2=4293918720 adjacent=1"},
      // Malformed or out of range: the defaults.
      {"abc", "", "MEM1=67108864 MEM2=268435456 adjacent=1"},
      {"3", "4096", "MEM1=67108864 MEM2=268435456 adjacent=1"},
      {"-8", "16x", "MEM1=67108864 MEM2=268435456 adjacent=1"},
  };
  for (const Case& C : Cases) {
    EXPECT_EXIT(ReportArenaSizes(C.Mem1, C.Mem2), testing::ExitedWithCode(0), C.Expected)
        << (C.Mem1 ? C.Mem1 : "unset") << " / " << (C.Mem2 ? C.Mem2 : "unset");
  }
}

TEST(OSArenaTest, BoundsMoveAndTheMemoryIsUsable) {
  char* Lo1 = static_cast<char*>(OSGetMEM1ArenaLo());
  char* Lo2 = static_cast<char*>(OSGetMEM2ArenaLo());
  EXPECT_LT(Lo1, Lo2);
  EXPECT_EQ(uintptr_t(Lo1) % 4096, 0u);
  // Writes the first page of MEM1 and the last page of MEM2, so both outer ends must be writable.
  memset(Lo1, 0x5A, 4096);
  memset(static_cast<char*>(OSGetMEM2ArenaHi()) - 4096, 0x5A, 4096);
  OSSetMEM1ArenaLo(Lo1 + 4096);
  OSSetMEM2ArenaLo(Lo2 + 64);
  EXPECT_EQ(OSGetMEM1ArenaLo(), Lo1 + 4096);
  EXPECT_EQ(OSGetMEM2ArenaLo(), Lo2 + 64);
  char* Hi2 = static_cast<char*>(OSGetMEM2ArenaHi());
  OSSetMEM2ArenaHi(Hi2 - 32);
  EXPECT_EQ(OSGetMEM2ArenaHi(), Hi2 - 32);
  // The bounds are process-wide, so they are put back for later tests.
  OSSetMEM1ArenaLo(Lo1);
  OSSetMEM2ArenaLo(Lo2);
  OSSetMEM2ArenaHi(Hi2);
}
