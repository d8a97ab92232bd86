// The launch objects: static objects built before main that every life hands to
// the core (allocator, log, error and warning devices, the chain of file
// managers), and the display settings main sets. Only the launch shell and its
// tests use them.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/CoreInit.h"  // GSafeAreaWidthPct, GSafeAreaHeightPct

class FMallocOrb;
class FMallocAnsiTracked;
class FLaunchLog;
class FOutputDeviceOrbError;
class FFeedbackContextAnsi;
class FFileManagerOrbDVD;
class FFileManagerOrbNAND;
class FFileManagerCombined;
class FFileManagerLinear;
class FFileManagerArc;

// The console allocator, built at each life's start and given back at its end.
extern FMallocOrb GLaunchMalloc;
#if VMO_SANITIZE
// The sanitizer build keeps engine memory on the C runtime so the sanitizers see it.
extern FMallocAnsiTracked GLaunchMallocTracked;
#endif
// The devices handed to the core at each life's start (the log: Launch/DetailLog.h).
extern FLaunchLog GLaunchLog;
extern FOutputDeviceOrbError GLaunchError;
extern FFeedbackContextAnsi& GLaunchWarn;

// The disc and the flash memory, and the combined manager over them that heads
// the chain of file managers (its list is filled at each life's start).
extern FFileManagerOrbDVD FileManagerDVD;
extern FFileManagerOrbNAND FileManagerNAND;
extern FFileManagerCombined FileManagerBase;
// The packed archives and their recordings: the disc's own ("../Vmo.umd") and
// the localised one ("../Local.umd"). Start-up links them into a chain by mode.
extern FFileManagerLinear& FileManagerLocalLinear;
extern FFileManagerArc& FileManagerLocalArc;
extern FFileManagerArc& FileManagerArc;
extern FFileManagerLinear& FileManagerLinear;

