/*
 * Prints formatted text to stdout, flushing after each report, and ends the program on a fatal
 * error. OSFatal first gives the message, as the caller passed it, to the hook if one is set.
 */
#include "Platform/OS/OS.h"

#include "Platform/Host/HostError.h"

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
  // Other threads may be running: end at once, without static destructors.
  HostStop(HOST_EXIT_CANNOT_RUN, Message && *Message ? Message : "fatal error");
}

HostFatalHook HostSetFatalHook(HostFatalHook Hook) { return GFatalHook.exchange(Hook); }
