// The threads that share the graphics library's large jobs: the software back end's
// draws and the front end's copies out of the embedded frame buffer. A job is split
// into parts that the calling thread and the workers take one at a time; every job
// ends before the call that ran it returns, so its results do not depend on how many
// threads came or which part each took.
//
// Only the thread that owns GX runs jobs (one at a time); the thread count is set
// while no GX call runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The caller and the workers that wake in time take a job's parts from shared
// counters (SharedParts), so a worker the system is slow to run holds nothing up:
// the caller does what is left. A worker that finished a job looks for the next one
// for a short while (150 microseconds) before it sleeps on a condition variable.
class BandWorkers {
public:
  ~BandWorkers();

  // Runs Job(Index, Count) here (index 0) and on the workers 1 ... Count - 1 that take
  // it before it ends here; returns when this one and every worker that took it have
  // finished. The job must leave nothing to a worker that never comes.
  void Run(uint32_t Count, const std::function<void(uint32_t, uint32_t)>& Job);

private:
  void Work(uint32_t Index);
  // Waits, awake, at most For for every worker that took the job to finish it; true
  // when they have.
  bool AwaitIdle(std::chrono::microseconds For) const;

  std::mutex Lock;
  std::condition_variable Wake, Done;
  std::vector<std::thread> Threads;
  const std::function<void(uint32_t, uint32_t)>* Current = nullptr;
  uint32_t Width = 0;
  std::atomic<uint32_t> Active{0};  // workers in the job; joins under the lock
  uint64_t Generation = 0;
  std::atomic<uint64_t> Posted{0};  // Generation, read without the lock
  bool bStop = false;
};

// Parts of a job taken one at a time by whichever thread asks: Take gives the next
// part or -1 when none is left; Finish marks a taken part done, and WaitAllDone waits
// until every part is.
class SharedParts {
public:
  explicit SharedParts(uint32_t Count) : Count(Count) {}
  int32_t Take() {
    const uint32_t Part = Next.fetch_add(1, std::memory_order_relaxed);
    return Part < Count ? int32_t(Part) : -1;
  }
  void Finish() { Finished.fetch_add(1, std::memory_order_acq_rel); }
  // Waits for the parts other threads took; they are running them.
  void WaitAllDone() const;

private:
  const uint32_t Count;
  std::atomic<uint32_t> Next{0}, Finished{0};
};

// The process's pool.
BandWorkers& GXWorkers();

// The processors the calling thread may run on (its affinity mask), at least 1.
uint32_t GXUsableProcessors();

// The threads a job may use, the calling thread one of them (1 ... 64). At start:
// the processors this process may run on, at most 8.
uint32_t GXWorkerThreads();
void GXSetWorkerThreads(uint32_t Threads);

// Runs Part(Begin, End) over [0, Count) in runs of RunSize, shared between the
// threads (all of it here, in one call, when there is one thread or one run). The
// runs may run at once: each must touch only its own part of the output.
void GXRunShared(uint32_t Count, uint32_t RunSize, const std::function<void(uint32_t, uint32_t)>& Part);
