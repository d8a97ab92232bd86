// The one form of the program's error lines: "vmo: " and the message, on standard
// error, one line each. Anything that tells the user why the program stops, or
// what it could not do for them, goes through here (the launcher, the fatal
// screen, the arena reservation, and any later check of outside input), so every
// such line looks the same and standard output stays the log.
//
// A message names the file, option or value and, where it helps, what would be
// valid ("bad host option: --clock=fast (--clock takes real or virtual; see vmo --help)").
// Safe from any thread; allocates nothing beyond the formatting of the line.
#pragma once

#include <string>

// Exit statuses of a run that stops before or instead of running.
enum : int {
  HOST_EXIT_CANNOT_RUN = 1,  // a run that cannot start, or an output or input that cannot be opened
  HOST_EXIT_USAGE = 2,       // a bad command line, host option or environment value
};

// Writes "vmo: <message>\n" to standard error (standard output is flushed first,
// so the line comes after the log lines before it). A message that holds line
// breaks keeps them; an empty one reads "vmo: error".
void HostErrorLine(const std::string& Message);
void HostErrorLinef(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// HostErrorLine, then ends the process at once with Status (no static
// destructors: other threads may be running). For paths that cannot return to
// `main`.
[[noreturn]] void HostStop(int Status, const std::string& Message);

// The pointer to the help that follows an option or environment error.
inline constexpr const char* HOST_SEE_HELP = "see vmo --help";
