// The band threads' default count follows the processors this process may use; a
// job ends, every part of it done, before the call that ran it returns.
#include "Platform/GX/GXWorkers.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

// Jobs one after another whose parts take from nothing to longer than the caller
// waits awake for a worker (so it also sleeps until the worker ends): every part
// runs once, and its work is all there when Run returns.
TEST(GXWorkersTest, RunReturnsOnceEveryTakenPartIsDone) {
  struct Case {
    uint32_t Threads, Parts;
    std::chrono::microseconds Slow;  // what each part after the first takes
  };
  const Case Cases[] = {
      {2, 2, std::chrono::microseconds(0)},   {2, 3, std::chrono::microseconds(50)},
      {2, 2, std::chrono::microseconds(2000)}, {3, 5, std::chrono::microseconds(500)},
      {4, 16, std::chrono::microseconds(0)},
  };
  for (const Case& C : Cases) {
    for (uint32_t Round = 0; Round < 20; ++Round) {
      SharedParts Parts(C.Parts);
      std::vector<std::atomic<uint32_t>> Runs(C.Parts);
      std::atomic<uint32_t> Ended{0};
      GXWorkers().Run(C.Threads, [&](uint32_t, uint32_t) {
        for (int32_t Part; (Part = Parts.Take()) >= 0; Parts.Finish()) {
          if (Part > 0) std::this_thread::sleep_for(C.Slow);
          Runs[size_t(Part)].fetch_add(1);
          Ended.fetch_add(1);
        }
      });
      ASSERT_EQ(Ended.load(), C.Parts) << C.Threads << " threads, " << C.Parts << " parts, round " << Round;
      for (uint32_t P = 0; P < C.Parts; ++P) ASSERT_EQ(Runs[P].load(), 1u);
      Parts.WaitAllDone();  // every part finished: returns at once
    }
  }
}

}  // namespace
