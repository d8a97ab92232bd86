#include "Platform/GX/GXWorkers.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace {

// A short wait in a spin loop: the processor's pause hint where it has one.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// How long a worker that finished a job looks for the next before it sleeps. In a
// frame most jobs come more than 0.3 ms apart (the engine's work between draws) and
// a worker woken from its sleep still finds the caller at work on the job, so a
// longer look gains little and costs its processor time on every job. Large draws
// written vertex by vertex come 60-100 microseconds apart (the caller writing the
// next one's 3,000 vertices): a look of 150 catches them without a wake.
constexpr std::chrono::microseconds kLookForNext(150);
// How long the caller that ended its share of a job waits awake for the workers
// still on their last part, before it sleeps until they end.
constexpr std::chrono::microseconds kMeet(200);

// Polls Ready until it holds or For has passed: a pause between looks (no call into
// the system), a look at the clock every 64 and a yield to any thread waiting for
// this processor every 1024 (a few microseconds). Returns Ready's last answer.
template <class ReadyFn>
bool Spin(std::chrono::steady_clock::duration For, ReadyFn Ready) {
  const auto Until = std::chrono::steady_clock::now() + For;
  for (uint32_t Look = 1;; ++Look) {
    if (Ready()) return true;
    if (Look % 64 == 0) {
      if (std::chrono::steady_clock::now() >= Until) return false;
      if (Look % 1024 == 0) std::this_thread::yield();
    }
    Pause();
  }
}

}  // namespace

bool BandWorkers::AwaitIdle(std::chrono::microseconds For) const {
  return Spin(For, [this] { return Active.load(std::memory_order_acquire) == 0; });
}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard<std::mutex> Guard(Lock);
    bStop = true;
  }
  Wake.notify_all();
  for (std::thread& T : Threads) T.join();
}

void BandWorkers::Run(uint32_t Count, const std::function<void(uint32_t, uint32_t)>& Job) {
  while (Threads.size() + 1 < Count) {
    const uint32_t Index = uint32_t(Threads.size()) + 1;
    Threads.emplace_back([this, Index] { Work(Index); });
  }
  {
    std::lock_guard<std::mutex> Guard(Lock);
    Current = &Job;
    Width = Count;
    Posted.store(++Generation, std::memory_order_release);
  }
  Wake.notify_all();
  Job(0, Count);
  {
    std::lock_guard<std::mutex> Guard(Lock);
    Current = nullptr;  // no worker takes it from now on
  }
  // A worker still at work holds its last part: it ends soon. Waiting for it
  // awake costs less than a sleep and the wake that ends it.
  if (!AwaitIdle(kMeet)) {
    std::unique_lock<std::mutex> Guard(Lock);
    Done.wait(Guard, [this] { return Active.load(std::memory_order_acquire) == 0; });
  }
}

void BandWorkers::Work(uint32_t Index) {
  uint64_t Seen = 0;
  std::unique_lock<std::mutex> Guard(Lock);
  for (;;) {
    // Jobs that come one right after another (a draw's parts, a copy then a clear)
    // are taken without the tens of microseconds a wake takes: look for the next a
    // short while, then sleep until Run posts one.
    Guard.unlock();
    Spin(kLookForNext, [&] { return Posted.load(std::memory_order_acquire) != Seen; });
    Guard.lock();
    Wake.wait(Guard, [&] { return bStop || Generation != Seen; });
    if (bStop) return;
    Seen = Generation;
    if (!Current || Index >= Width) continue;
    const std::function<void(uint32_t, uint32_t)>* Job = Current;
    const uint32_t Count = Width;
    Active.fetch_add(1, std::memory_order_relaxed);
    Guard.unlock();
    (*Job)(Index, Count);
    // The caller may be asleep on Done: the lock keeps the count's last fall from
    // coming between its look at the count and its sleep.
    const bool Last = Active.fetch_sub(1, std::memory_order_acq_rel) == 1;
    Guard.lock();
    if (Last) Done.notify_all();
  }
}

void SharedParts::WaitAllDone() const {
  while (!Spin(std::chrono::milliseconds(1), [this] { return Finished.load(std::memory_order_acquire) >= Count; })) {
  }
}

BandWorkers& GXWorkers() {
  static BandWorkers Pool;
  return Pool;
}

namespace {

uint32_t& ThreadCount() {
  static uint32_t Threads = std::clamp<uint32_t>(GXUsableProcessors(), 1, 8);
  return Threads;
}

}  // namespace

uint32_t GXUsableProcessors() {
  // The affinity mask, not the machine's count: a process held to two processors
  // (taskset, a container's cpuset) gains nothing from eight band threads.
  cpu_set_t Set;
  CPU_ZERO(&Set);
  if (sched_getaffinity(0, sizeof(Set), &Set) == 0) {
    const int Count = CPU_COUNT(&Set);
    if (Count > 0) return uint32_t(Count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

uint32_t GXWorkerThreads() { return ThreadCount(); }

void GXSetWorkerThreads(uint32_t Threads) { ThreadCount() = std::clamp<uint32_t>(Threads, 1, 64); }

void GXRunShared(uint32_t Count, uint32_t RunSize, const std::function<void(uint32_t, uint32_t)>& Part) {
  const uint32_t Runs = (Count + RunSize - 1) / RunSize;
  const uint32_t Threads = std::min(GXWorkerThreads(), Runs);
  if (Threads <= 1) {
    if (Count) Part(0, Count);
    return;
  }
  SharedParts Parts(Runs);
  GXWorkers().Run(Threads, [&](uint32_t, uint32_t) {
    for (int32_t Run; (Run = Parts.Take()) >= 0;) {
      const uint32_t Begin = uint32_t(Run) * RunSize;
      Part(Begin, std::min(Count, Begin + RunSize));
    }
  });
}
