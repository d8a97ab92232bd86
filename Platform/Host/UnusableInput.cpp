#include "Platform/Host/UnusableInput.h"

#include "Platform/Host/HostError.h"
#include "Platform/Host/TextLines.h"
#include "Platform/OS/OS.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

// The first report of this life (C runtime memory: it outlives the heaps).
std::string& FirstReport() {
  static std::string Line;
  return Line;
}

std::mutex& ReportLock() {
  static std::mutex Lock;
  return Lock;
}

}  // namespace

void ReportUnusableInput(const std::string& Message) {
  if (Message.empty())
    return;
  std::lock_guard<std::mutex> Hold(ReportLock());
  if (!FirstReport().empty()) {
    if (Message != FirstReport())
      OSReport("Warning: %s\n", Message.c_str());
    return;
  }
  FirstReport() = Message;
  HostErrorLine(Message);
  // That line names the cause: a fatal error that follows from it stops the
  // run with its message in the log alone, so the user reads one line.
  HostSetFatalHook([](const char* Fatal) {
    OSReport("Exit: %s\n", Fatal);
    fflush(stdout);
    _exit(HOST_EXIT_CANNOT_RUN);
  });
}

void ReportUnusableInputf(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  const std::string Message = HostFormatV(Format, Args);
  va_end(Args);
  ReportUnusableInput(Message);
}

const std::string& FirstUnusableInputReport() { return FirstReport(); }

void ClearUnusableInputReports() {
  std::lock_guard<std::mutex> Hold(ReportLock());
  FirstReport().clear();
}
