// The band threads' default count follows the processors this process may use.
#include "Platform/GX/GXWorkers.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

TEST(GXWorkersTest, UsableProcessorsFollowTheAffinityMask) {
  cpu_set_t Saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(Saved), &Saved), 0);
  EXPECT_EQ(GXUsableProcessors(), uint32_t(CPU_COUNT(&Saved)));

  // Held to one of the processors it had (as taskset would hold it), it counts one.
  int First = 0;
  while (!CPU_ISSET(First, &Saved)) ++First;
  cpu_set_t One;
  CPU_ZERO(&One);
  CPU_SET(First, &One);
  ASSERT_EQ(sched_setaffinity(0, sizeof(One), &One), 0);
  const uint32_t Held = GXUsableProcessors();
  ASSERT_EQ(sched_setaffinity(0, sizeof(Saved), &Saved), 0);
  EXPECT_EQ(Held, 1u);
}

}  // namespace
