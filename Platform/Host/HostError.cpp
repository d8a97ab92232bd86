#include "Platform/Host/HostError.h"

#include "Platform/Host/TextLines.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

void HostErrorLine(const std::string& Message) {
  fflush(stdout);
  // One write, so lines of two threads do not interleave.
  const std::string Line = "vmo: " + (Message.empty() ? std::string("error") : Message) + "\n";
  fputs(Line.c_str(), stderr);
  fflush(stderr);
}

void HostErrorLinef(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  const std::string Message = HostFormatV(Format, Args);
  va_end(Args);
  HostErrorLine(Message);
}

void HostStop(int Status, const std::string& Message) {
  HostErrorLine(Message);
  _exit(Status);
}
