// The log's start-up detail: lines about the program's internals (arenas, heaps,
// file managers, optional files that are absent) that a user does not need but a
// developer does. They go out in the category "Dev" ("Dev: Unit heap 0: ..."),
// which the sample disc's system ini suppresses through its "Suppress" list, as
// any category can be; --verbose (VMO_VERBOSE) lifts that suppression.
//
// Main thread only.
#pragma once

#include "Core/Foundation/OutputDevice.h"

// Logs one line of detail. Before the core has read which categories the system
// ini suppresses, a line is held (or, under --verbose, written at once); after it,
// a line is written unless "Dev" is suppressed. That answer holds to the end of
// the process, also after the core has shut down.
void LogDetail(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// Called once the core has set the suppressed categories (after appInit):
// under --verbose lifts the suppression of "Dev"; then writes the held lines
// unless "Dev" is suppressed, and drops them otherwise.
void DetailLogReady();

// The launch's log device: the debug output, with lines of the category "Dev"
// passed through LogDetail (held, written or dropped as above).
class FLaunchLog : public FOutputDeviceOrb {
public:
  void Serialize(const TCHAR* Text, EName Event) override;
};
