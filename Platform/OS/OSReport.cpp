#include "Platform/OS/OS.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>

namespace {
std::atomic<HostFatalHook> GFatalHook{nullptr};
}

void OSReport(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  vfprintf(stdout, Format, Args);
  va_end(Args);
  fflush(stdout);
}

void OSFatal(GXColor, GXColor, const char* Message) {
  if (HostFatalHook Hook = GFatalHook.load()) Hook(Message);
  fflush(stdout);
  fprintf(stderr, "%s\n", Message ? Message : "");
  fflush(stderr);
  // Other threads may be running: end at once, without static destructors.
  _exit(1);
}

HostFatalHook HostSetFatalHook(HostFatalHook Hook) { return GFatalHook.exchange(Hook); }
