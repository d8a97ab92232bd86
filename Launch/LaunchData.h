// The launch record that carries a travel URL from one engine life into the next,
// and the static-data snapshot. Main and the reboot request use them.
//
// On this host each life is a process of its own: when a life ends with a reboot
// request, `main` runs the program again with the stored URL in place of the first
// engine argument (static data cannot be copied back under a live C++ runtime).
#pragma once

#include "Core/Foundation/CoreTypes.h"

#include <string>
#include <vector>

enum { LAUNCH_URL_SIZE = 512 };

// What a life hands to the next: a reboot request and the URL to start with.
struct KettrowLaunchData {
  INT bRebootPending;           // non-zero when a life ended with a reboot request
  TCHAR URL[LAUNCH_URL_SIZE];   // the next life's URL, zero-terminated
};
static_assert(sizeof(KettrowLaunchData) == 516, "two fields: a 32-bit flag and 512 characters");

extern KettrowLaunchData SavedLaunchData;

// The start URL when the program is given none.
constexpr const TCHAR* DEFAULT_START_URL = "Menu_map?Menu=GUI.zul_DlgMenuPressStart";

// The engine arguments of the first life: Argv[1] on, with DEFAULT_START_URL put
// before them when there are none or the first is no URL: a switch ("-NOSOUND"),
// a path-like switch ("/x", though "//host:7777/Map" is a URL), or a key the
// engine reads ("LANG=", "INI=", "USERINI=", "VERSIONINI=", "lsloc="). So the
// arguments are always the URL, then the switches, and a reboot replaces the URL
// alone.
std::vector<std::string> BuildStartArguments(int Argc, char* const* Argv);

// Why the start URL cannot start a run ("" when it can): a URL that names no
// map before its options ("?failed", "?") would load a map named after its
// options. The message names the URL and the form that would be valid.
std::string StartURLFault(const std::string& URL);

// Stores URL (at most 511 characters; longer ones are cut) as the next life's URL,
// marks a reboot as pending and requests exit. A null URL counts as empty. The
// second argument is not used.
void RebootToLevel(const TCHAR* URL, bool Unused);

// The arguments that start the next life in a new process: ProgramName, the host
// options, URL in place of the first engine argument (Argv[1]), the other engine
// arguments of the first start (Argv[2] on), and "--pending-reset=1" /
// "--pending-power=1" for the requests that were pending.
std::vector<std::string> BuildRebootArguments(const TCHAR* ProgramName, const std::vector<std::string>& HostOptions,
                                              int Argc, char* const* Argv, const TCHAR* URL, bool bPendingReset,
                                              bool bPendingPower);

enum { MAX_ELF_EXTENTS = 20 };

// {begin, end} address pairs of writable static data, ended early by a pair whose
// begin is 0. A table whose first pair is {ELF_EXTENTS_UNFILLED_BEGIN,
// ELF_EXTENTS_UNFILLED_END} is not filled; nothing fills it on this host, where the
// next life is a new process instead.
struct FElfExtent {
  uintptr_t Begin;
  uintptr_t End;
};
constexpr uintptr_t ELF_EXTENTS_UNFILLED_BEGIN = 0xD00D1E;
constexpr uintptr_t ELF_EXTENTS_UNFILLED_END = 0xD00B1E;
extern FElfExtent ElfStaticExtents[MAX_ELF_EXTENTS];

// Copies the extents back to back into memory taken (for good) from the bottom of
// the MEM2 arena and returns it; null when the table is not filled or MEM2 has no
// room.
void* SaveElfExtents();
// Copies a snapshot back over the extents; does nothing for a null snapshot.
void LoadElfExtents(void* Snapshot);
