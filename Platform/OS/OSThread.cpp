/*
 * Runs OS threads on pthreads. OSCreateThread only fills the caller's object; OSResumeThread
 * starts the pthread, and RunThread makes the object current and calls its entry. The object must
 * outlive the thread, because the entry, OSGetCurrentThread and the end hook all use that same
 * pointer.
 */
#include "Platform/OS/OS.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// The running thread's object: the one OSCreateThread filled, or one of its own.
thread_local OSThread GOwnThread;
// Null on a thread that RunThread did not start, such as the main one; OSGetCurrentThread then
// gives that thread's GOwnThread.
thread_local OSThread* GCurrentThread = nullptr;

std::atomic<int32_t> GCreatedThreadsAlive{0};
std::atomic<HostOSThreadEndHook> GThreadEndHook{nullptr};
std::atomic<int32_t> GFailThreadStarts{0};

// Runs the thread's end hook and counts it out, also when OSExitThread unwinds it.
struct FThreadEnd {
  OSThread* Thread;
  ~FThreadEnd() {
    if (HostOSThreadEndHook Hook = GThreadEndHook.load()) Hook(Thread);
    GCreatedThreadsAlive.fetch_sub(1);
  }
};

void* RunThread(void* Arg) {
  OSThread* const Thread = static_cast<OSThread*>(Arg);
  GCurrentThread = Thread;
  FThreadEnd End{Thread};
  Thread->Entry(Thread->Param);
  return nullptr;
}

}  // namespace

OSThread* OSGetCurrentThread() { return GCurrentThread ? GCurrentThread : &GOwnThread; }

int OSCreateThread(OSThread* Thread, OSThreadFunc Func, void* Param, void* Stack, uint32_t StackSize,
                   OSPriority Priority, uint16_t Attributes) {
  if (!Thread || !Func || Priority < 0 || Priority > 31) return 0;
  *Thread = OSThread();
  Thread->Entry = Func;
  Thread->Param = Param;
  Thread->StackTop = Stack;
  Thread->StackSize = StackSize;
  Thread->Priority = Priority;
  Thread->Attributes = Attributes;
  // Created suspended: nothing runs until OSResumeThread sees this count above 0.
  Thread->SuspendCount = 1;
  return 1;
}

int32_t OSResumeThread(OSThread* Thread) {
  // A second resume finds the count at 0 and returns 0, so one creation starts at most one
  // pthread.
  if (!Thread || Thread->SuspendCount <= 0) return 0;
  Thread->SuspendCount = 0;
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  // Only the size is used: pthreads allocates the stack itself, and refuses sizes below
  // PTHREAD_STACK_MIN.
  pthread_attr_setstacksize(&Attr, std::max<size_t>(Thread->StackSize, PTHREAD_STACK_MIN));
  if (Thread->Attributes & OS_THREAD_ATTR_DETACH) pthread_attr_setdetachstate(&Attr, PTHREAD_CREATE_DETACHED);
  // Counted before the start, since a short thread may end and count itself out before
  // pthread_create returns.
  GCreatedThreadsAlive.fetch_add(1);
  pthread_t Handle;
  int32_t Had = 1;
  const bool Fail = GFailThreadStarts.load() > 0 && GFailThreadStarts.fetch_sub(1) > 0;
  if (Fail || pthread_create(&Handle, &Attr, RunThread, Thread) != 0) {
    // The thread stays suspended and never runs; the caller learns it from -1.
    GCreatedThreadsAlive.fetch_sub(1);
    Thread->SuspendCount = 1;
    Had = -1;
    OSReport("Warning: OS: cannot start a thread\n");
  }
  pthread_attr_destroy(&Attr);
  return Had;
}

int32_t OSCheckActiveThreads() { return 1 + GCreatedThreadsAlive.load(); }

void OSExitThread(void*) { pthread_exit(nullptr); }

void HostOSSetThreadEndHook(HostOSThreadEndHook Hook) { GThreadEndHook.store(Hook); }

void HostOSFailThreadStarts(int32_t Count) { GFailThreadStarts.store(Count); }
