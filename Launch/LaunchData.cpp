/*
 * Carries a run's arguments and start URL into the next process, and copies static data to and
 * from the MEM2 arena. RebootToLevel fills the saved record, and BuildRebootArguments puts a URL
 * where BuildStartArguments placed the first one. The snapshot pair shares the extent table, which
 * must stay the same between save and load.
 */
#include "Launch/LaunchData.h"

#include "Core/CoreInit.h"
#include "Core/Foundation/MemUtils.h"
#include "Platform/OS/OS.h"

#include <cstring>
#include <strings.h>

KettrowLaunchData SavedLaunchData;

namespace {

// The first engine argument is a switch or a key, not a URL.
bool IsSwitchOrKey(const TCHAR* Arg) {
  if (Arg[0] == '-') return true;
  if (Arg[0] == '/' && Arg[1] != '/') return true;
  // Only the prefix is compared, ignoring case, so "lang=det" counts as a key.
  for (const TCHAR* Key : {"LANG=", "INI=", "USERINI=", "VERSIONINI=", "lsloc="})
    if (strncasecmp(Arg, Key, strlen(Key)) == 0) return true;
  return false;
}

}  // namespace

std::vector<std::string> BuildStartArguments(int Argc, char* const* Argv) {
  std::vector<std::string> Args;
  // Argc is tested first, so Argv[1] is not read when there is no argument.
  if (Argc <= 1 || IsSwitchOrKey(Argv[1])) Args.push_back(DEFAULT_START_URL);
  for (int i = 1; i < Argc; ++i) Args.push_back(Argv[i]);
  return Args;
}

std::string StartURLFault(const std::string& URL) {
  if (URL.empty() || URL[0] != '?') return "";
  return "start URL '" + URL + "' names no map: a URL begins with its map (\"Menu_map?Option=Value\"), and " +
         "without one the game starts at the menu";
}

FElfExtent ElfStaticExtents[MAX_ELF_EXTENTS] = {{ELF_EXTENTS_UNFILLED_BEGIN, ELF_EXTENTS_UNFILLED_END}};

void RebootToLevel(const TCHAR* URL, bool) {
  // The limit leaves room for the terminator: a 600-character URL gives Len 511, and the zero goes
  // into URL[511], the last element.
  const size_t Len = URL ? strnlen(URL, LAUNCH_URL_SIZE - 1) : 0;
  if (Len) memcpy(SavedLaunchData.URL, URL, Len);
  SavedLaunchData.URL[Len] = 0;
  SavedLaunchData.bRebootPending = 1;
  GIsRequestingExit = 1;
}

namespace {

bool ExtentsFilled() {
  return !(ElfStaticExtents[0].Begin == ELF_EXTENTS_UNFILLED_BEGIN &&
           ElfStaticExtents[0].End == ELF_EXTENTS_UNFILLED_END);
}

// The pairs up to the first with begin 0.
INT NumExtents() {
  INT N = 0;
  while (N < MAX_ELF_EXTENTS && ElfStaticExtents[N].Begin != 0) ++N;
  return N;
}

}  // namespace

void* SaveElfExtents() {
  // This test must come before the sizes are summed: NumExtents would count the marker pair, whose
  // End lies below its Begin, and the unsigned subtraction would wrap to a huge size.
  if (!ExtentsFilled()) return nullptr;
  const INT N = NumExtents();
  uintptr_t Total = 0;
  for (INT i = 0; i < N; ++i) Total += ElfStaticExtents[i].End - ElfStaticExtents[i].Begin;
  BYTE* const Snapshot = static_cast<BYTE*>(OSGetMEM2ArenaLo());
  // When the total does not fit, the arena is left as it was.
  if (Total > uintptr_t(static_cast<BYTE*>(OSGetMEM2ArenaHi()) - Snapshot)) return nullptr;
  OSSetMEM2ArenaLo(Snapshot + Total);
  BYTE* Out = Snapshot;
  for (INT i = 0; i < N; ++i) {
    const uintptr_t Size = ElfStaticExtents[i].End - ElfStaticExtents[i].Begin;
    memcpy(Out, reinterpret_cast<const void*>(ElfStaticExtents[i].Begin), Size);
    Out += Size;
  }
  return Snapshot;
}

void LoadElfExtents(void* Snapshot) {
  if (!Snapshot) return;
  const BYTE* In = static_cast<const BYTE*>(Snapshot);
  const INT N = NumExtents();
  // Walks the pairs in the order SaveElfExtents used, because the snapshot stores no addresses or
  // sizes of its own.
  for (INT i = 0; i < N; ++i) {
    const uintptr_t Size = ElfStaticExtents[i].End - ElfStaticExtents[i].Begin;
    memcpy(reinterpret_cast<void*>(ElfStaticExtents[i].Begin), In, Size);
    In += Size;
  }
}

std::vector<std::string> BuildRebootArguments(const TCHAR* ProgramName, const std::vector<std::string>& HostOptions,
                                              int Argc, char* const* Argv, const TCHAR* URL, bool bPendingReset,
                                              bool bPendingPower) {
  std::vector<std::string> Args;
  Args.push_back(ProgramName ? ProgramName : "vmo");
  Args.insert(Args.end(), HostOptions.begin(), HostOptions.end());
  if (bPendingReset) Args.push_back("--pending-reset=1");
  if (bPendingPower) Args.push_back("--pending-power=1");
  // "--" ends the host options: a stored URL that begins with "--" stays the URL.
  Args.push_back("--");
  Args.push_back(URL ? URL : "");
  // Starts at 2 because URL replaces Argv[1]: "vmo MapA -NOSOUND" with URL "MapB" and nothing else
  // set gives "vmo -- MapB -NOSOUND".
  for (int i = 2; i < Argc; ++i) Args.push_back(Argv[i]);
  return Args;
}
