// Start-up and shutdown of the core in one engine life, and the platform's small
// services (clock, cycle counter, exit request, identifiers, clipboard).
//
// appInit installs what the program hands it (allocator, file manager, log,
// error and warning devices), builds the core tables, reads the core's switches,
// sets up the ini files and the configuration cache, starts the name table and
// the object system and makes the system object (GSys). appPreExit and appExit
// take it down again in the reverse order. Each stage is logged (category Init
// or Exit).
#pragma once

#include <atomic>

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/RunState.h"
#include "Core/Foundation/String.h"

class FConfigCache;
class FFeedbackContext;
class FFileManager;
class FMalloc;
class FOutputDevice;
class FOutputDeviceError;
struct FGuid;

typedef FConfigCache* (*FConfigCacheFactory)();

// Starts the core. InPackage names the default system ini (InPackage + ".ini",
// used without "INI=" on the command line). With RequireConfig, missing ini
// files are made or replaced: the system ini is copied from "Default.ini", the
// version ini from "Version.ini", and "DefUser.ini" stands in for a missing
// user ini. Command-line values that name ini files ("INI=", "USERINI=",
// "VERSIONINI=") must be plain names in the System folder: a value with a path
// separator, a drive colon, or that is "." or "..", is ignored (with a warning)
// as if it were absent.
void appInit(const TCHAR* InPackage, const TCHAR* InCmdLine, FMalloc* InMalloc, FOutputDevice* InLog,
             FOutputDeviceError* InError, FFeedbackContext* InWarn, FFileManager* InFileManager,
             FConfigCacheFactory ConfigFactory, UBOOL RequireConfig);
// Makes the system object GSys (root set), reads its settings, points the
// package search at its paths, marks its suppressed log categories, and sets
// GSecondsPerCycle. Called by appInit.
void appPlatformInit();
// Releases the memory stack GMem and shuts the object system down.
void appPreExit();
// Writes and releases the configuration cache and releases the name table. The
// system object is forgotten (GSys null, no package search paths): its memory
// goes with the allocator's heaps at the end of the life.
void appExit();
// GIsGWF42 = whether the disc holds "/Mem/D0_0130_EAGLES.mem" (asked of the
// disc library directly).
void InitIsGWF42();

enum { INI_NAME_SIZE = 128 };
// The names of the system, user and version ini files of this life.
extern TCHAR GIni[INI_NAME_SIZE];
extern TCHAR GUserIni[INI_NAME_SIZE];
extern TCHAR GVerIni[INI_NAME_SIZE];
// "No Label" until appInit reads the version ini's build label (empty when it
// has none).
extern TCHAR GBuildLabel[INI_NAME_SIZE];
// The STRICT and UTRACE switches.
extern UBOOL GIsStrict;
extern UBOOL GIsUTracing;
// 1.0 until appPlatformInit; then 1e-6, so that differences of appCycles times
// it are seconds.
extern DOUBLE GSecondsPerCycle;
// Seconds to subtract from the clock: the home menu adds the time it was open.
extern DOUBLE GHomeMenuOffset;
// The module name; nothing sets it on this console, so it stays empty.
extern TCHAR GModule[32];

// Requests that the video base's MaybeShutdownOrb carries out between frames: set
// by the reset and power callbacks (any thread, interrupts disabled) and by the
// command that returns to the system menu. 0 at start.
extern std::atomic<INT> GOrbShouldRestart;
extern std::atomic<INT> GOrbShouldShutdown;
extern std::atomic<INT> GOrbShouldReturnToMenu;
// The load/save manager the client takes when one exists (null here: the
// client makes its own).
class ULoadSaveManagerBase;
extern ULoadSaveManagerBase* GLoadSaveMgr;
// Point the console's reset and power callbacks at other flags (null until the
// launcher registers its own; call with interrupts disabled). The flash
// load/save manager holds a reset back while it writes a new profile.
extern void (*GSetResetCallbackTarget)(std::atomic<INT>* Target);
extern void (*GSetShutdownCallbackTarget)(std::atomic<INT>* Target);
// Installs the game's own reset and power callbacks again after a screen that
// replaced them (the home menu); null until the launcher registers its own.
extern void (*GInstallOrbCallbacks)();
// Flags the launcher sets and the platform driver reads. The title-safe
// fractions of the screen (1.0 until main sets 0.95).
extern FLOAT GSafeAreaWidthPct;
extern FLOAT GSafeAreaHeightPct;
// Set when an Orb Remote connects; the input manager then disconnects remotes 1 to
// 3, so that only the first stays connected.
extern std::atomic<INT> GKickOrbRemotes;
// Whether controller warnings are shown; 0 with NOCONTROLWARN.
extern UBOOL GDoControllerWarnings;
// The video interface's gamma setting; 6 at start. The render device's brightness
// command changes it and the main loop reads it.
extern INT GCurrentGammaSetting;
// The display-copy gamma (a GX gamma value, 0 = 1.0) that whoever takes GX over
// sets.
extern INT GDefaultGXGammaSetting;
// Set by the start-up code once the remote library is started.
extern UBOOL KPADInitDone;

// Seconds of the OS clock (the test clock while one is in use) minus
// GHomeMenuOffset. appSeconds is the same.
DOUBLE appSecondsReal();
DOUBLE appSeconds();
// A 32-bit microsecond count of the OS clock; it wraps.
DWORD appCycles();
// Returns once the OS clock has advanced by Seconds (the home-menu offset plays
// no part). Sleeps rather than spinning on this host.
void appSleep(FLOAT Seconds);
// Requests exit (GIsRequestingExit = 1); the argument is not used.
void appRequestExit(INT Unused);
// The soft reboot into the level of URL: the launcher registers the function
// that keeps the URL for the next life and requests exit. Without one, exit
// alone is requested.
extern void (*GRebootToLevel)(const TCHAR* URL);
void appRebootToLevel(const TCHAR* URL);
// Why the disc's own system ini holds no ini text, as its log warning says
// ("System ini Default.ini on the disc is damaged: ..."), or "" when the
// last start-up found it sound. The run then lacks the disc's settings
// (package paths, classes), and the launcher names this as the cause.
const TCHAR* appDiscSystemIniFault();
// The next identifier of a 128-bit counter (A lowest): the first of a life is
// (1, 0, 0, 0).
FGuid appCreateGuid();
// The in-memory clipboard. A copy also writes each non-empty line of its
// text to the log as "Clipboard: <line>".
void appClipboardCopy(const TCHAR* Text);
FString appClipboardPaste();
// "/System".
const TCHAR* appBaseDir();
// "Computer".
const TCHAR* appComputerName();
// An empty text.
const TCHAR* appTimestamp();
// The module name GModule (empty).
const TCHAR* appPackage();
// The non-null dummy handle -1: every package counts as bound to native code.
void* appGetDllHandle(const TCHAR* Filename);
// Does nothing: the outputs keep their values.
void appSystemTime(INT& Year, INT& Month, INT& DayOfWeek, INT& Day, INT& Hour, INT& Min, INT& Sec, INT& MSec);
// These do nothing on this console.
void appDebugBreak();
void appLaunchURL(const TCHAR* URL, const TCHAR* Parms = nullptr, FString* Error = nullptr);
void appCleanFileCache();
