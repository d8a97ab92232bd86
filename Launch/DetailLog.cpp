/*
 * Sends LogDetail calls and the log device's Dev lines through one function, which writes, holds
 * or drops each by a shared state. DetailLogReady moves that state out of Undecided once, and
 * later calls return at once.
 */
#include "Launch/DetailLog.h"

#include "Core/Foundation/Name.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TextLines.h"
#include "Platform/OS/OS.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace {

enum class EDetail { Undecided, Shown, Dropped };

EDetail GDetail = EDetail::Undecided;
std::vector<std::string> GHeld;

void WriteDetail(const std::string& Text) { OSReport("Dev: %s\n", Text.c_str()); }

void LogDetailText(const std::string& Text) {
  if (GDetail == EDetail::Shown || (GDetail == EDetail::Undecided && HostSettings().Verbose))
    WriteDetail(Text);
  else if (GDetail == EDetail::Undecided)
    GHeld.push_back(Text);
}

}  // namespace

void LogDetail(const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  const std::string Text = HostFormatV(Format, Args);
  va_end(Args);
  LogDetailText(Text);
}

void DetailLogReady() {
  if (GDetail != EDetail::Undecided) return;
  if (HostSettings().Verbose) {
    FName(NAME_Dev).ClearFlags(NAMEFLAG_Suppress);
    GDetail = EDetail::Shown;
    return;
  }
  GDetail = FName::SafeSuppressed(NAME_Dev) ? EDetail::Dropped : EDetail::Shown;
  // Replay writes straight to OSReport, not through LogDetailText, so the list being walked cannot
  // grow.
  if (GDetail == EDetail::Shown)
    for (const std::string& Line : GHeld) WriteDetail(Line);
  GHeld.clear();
  GHeld.shrink_to_fit();
}

void FLaunchLog::Serialize(const TCHAR* Text, EName Event) {
  // A null Text becomes an empty line, since std::string cannot be built from a null pointer.
  if (Event == NAME_Dev)
    LogDetailText(Text ? Text : "");
  else
    FOutputDeviceOrb::Serialize(Text, Event);
}
