#include "Platform/OS/OS.h"

#include <pthread.h>
#include <thread>

// The host keeps one thread object per thread; only its identity is used so far.
struct OSThread {
  std::thread::id HostId = std::this_thread::get_id();
};

OSThread* OSGetCurrentThread() {
  thread_local OSThread Current;
  return &Current;
}

void OSExitThread(void*) { pthread_exit(nullptr); }
