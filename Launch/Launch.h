// The outermost shell of the program: the launch record that carries a travel URL
// from one engine life into the next, the static-data snapshot, the chapter number
// of the map, the frame loop, the console's button and remote callbacks, and the
// small functions handed to platform libraries.
//
// On this host each life is a process of its own: when a life ends with a reboot
// request, `main` runs the program again with the stored URL in place of the first
// engine argument (static data cannot be copied back under a live C++ runtime).
#pragma once

#include "Core/Foundation/CoreGlobals.h"  // GPixelAspectRatio
#include "Core/Foundation/CoreTypes.h"

#include <atomic>
#include <string>
#include <vector>

class UEngine;

// ---- Launch record ----------------------------------------------------------------

enum { LAUNCH_URL_SIZE = 512 };

// What a life hands to the next: a reboot request and the URL to start with.
struct KettrowLaunchData {
  INT bRebootPending;           // non-zero when a life ended with a reboot request
  TCHAR URL[LAUNCH_URL_SIZE];   // the next life's URL, zero-terminated
};
static_assert(sizeof(KettrowLaunchData) == 516, "two fields: a 32-bit flag and 512 characters");

extern KettrowLaunchData SavedLaunchData;

// Stores URL (at most 511 characters; longer ones are cut) as the next life's URL,
// marks a reboot as pending and requests exit. A null URL counts as empty. The
// second argument is not used.
void RebootToLevel(const TCHAR* URL, bool Unused);

// ---- Static-data snapshot ----------------------------------------------------------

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

// ---- Map ----------------------------------------------------------------------------

// The chapter number of the current map: 1 to 37 for chapters, 39 for the menu
// map, 0 when the map name matched nothing.
extern INT GCurrentMapID;

// Sets GCurrentMapID from the first entry of the chapter table whose text occurs
// in MapName (letter case ignored); leaves it unchanged when none does.
void DetermineCurrentMapID(const TCHAR* MapName);

// ---- Display ------------------------------------------------------------------------

extern FLOAT GSafeAreaWidthPct;   // 1.0 until main sets 0.95
extern FLOAT GSafeAreaHeightPct;
// The video interface's gamma setting; 6 at start. The render device's brightness
// command changes it.
extern INT GCurrentGammaSetting;

// ---- Frame loop ------------------------------------------------------------------------

// Runs frames until exit is requested: each frame ticks the engine with the time
// since the last one, updates the engine's frames-per-second figure once a
// second, checks the disc and holds normal gamma while the console dims the
// screen. Host addition: with the host option --frames=N, exit is requested once
// N frames have run.
void MainLoop(UEngine* Engine);

// The frame's disc-error check on the drive status (FRVLDVDError::TestForError,
// which ends by serving pending reset and power requests); tests may replace it.
// After it the frame serves a pending reset or power request (MaybeShutdownWii)
// in any case.
extern void (*GDiscErrorCheck)();

// ---- Buttons and remotes ---------------------------------------------------------------

// The console's reset and power callbacks: each requests exit and sets its target
// flag to 1. They run with interrupts disabled and do nothing else.
void ResetCallback();
void ShutdownCallback();
// Point the callbacks at other flags (by default GWiiShouldRestart and
// GWiiShouldShutdown). Call with interrupts disabled.
void SetResetCallbackTarget(std::atomic<INT>* Target);
void SetShutdownCallbackTarget(std::atomic<INT>* Target);
extern std::atomic<INT>* ResetCallbackTarget;
extern std::atomic<INT>* ShutdownCallbackTarget;

// Set when a Wii Remote connects; the input manager then disconnects remotes 1 to
// 3, so that only the first stays connected.
extern std::atomic<INT> GKickWiimotes;
// The connect callback of Wii Remote channels 1 to 3: Reason 0 (connected) sets
// GKickWiimotes.
void ConnectCallback(int32_t Channel, int32_t Reason);

// ---- Memory handed to the Wii Remote library ---------------------------------------------

// The resident block: exactly the work memory the Wii Remote library asks for,
// carved from MEM2 before main.
extern BYTE* ResidentHeap;
extern DWORD ResidentHeapSize;

// Hands out the next Size bytes of the resident block (no alignment) and moves
// past them; null when fewer than Size bytes are left.
void* alloc32(DWORD Size);
// Frees nothing; returns 0.
int free32(void* Block);

// ---- Functions other libraries expect -------------------------------------------------------

// Builds no triangle strips: both outputs stay as the caller set them; returns 0.
DWORD Stripify(DWORD NumIndices, const _WORD* Indices, DWORD* OutNumStripIndices, _WORD** OutStripIndices,
               DWORD CacheSize);

struct GXRenderModeObj;
// The demo library's names, forwarded to the video base.
void DEMOBeforeRender();
void DEMODoneRender();
GXRenderModeObj* DEMOGetRenderModeObj();

// ---- Lives ------------------------------------------------------------------------------------

// The start URL when the program is given none.
constexpr const TCHAR* DEFAULT_START_URL = "Menu_map?Menu=GUI.zul_DlgMenuPressStart";

// One whole life of the engine: start-up, frame loop, shutdown. Returns 0; a life
// that ends with a reboot request leaves SavedLaunchData.bRebootPending set.
int original_main(int Argc, char** Argv);

// The arguments that start the next life in a new process: ProgramName, the host
// options, URL in place of the first engine argument (Argv[1]), the other engine
// arguments of the first start (Argv[2] on), and "--pending-reset=1" /
// "--pending-power=1" for the requests that were pending.
std::vector<std::string> BuildRebootArguments(const TCHAR* ProgramName, const std::vector<std::string>& HostOptions,
                                              int Argc, char* const* Argv, const TCHAR* URL, bool bPendingReset,
                                              bool bPendingPower);
