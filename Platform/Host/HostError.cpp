#include "Platform/Host/HostError.h"

#include "Platform/Host/TextLines.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

void HostErrorLine(const std::string& Message) {
  fflush(stdout);
  // One write, so lines of two threads do not interleave.
  // Control bytes a message quotes from a file (a NUL in an input script) are
  // shown as escapes, so the line is whole and stays one line of text; the
  // line breaks a message holds are kept.
  std::string Line = "vmo: ";
  for (const char C : Message.empty() ? std::string("error") : Message) {
    const unsigned char B = (unsigned char)C;
    if (B == 0) {
      Line += "\\0";
    } else if ((B < 0x20 && C != '\n' && C != '\t') || B == 0x7F) {
      char Escape[8];
      snprintf(Escape, sizeof(Escape), "\\x%02x", B);
      Line += Escape;
    } else {
      Line += C;
    }
  }
  Line += "\n";
  fwrite(Line.data(), 1, Line.size(), stderr);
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
