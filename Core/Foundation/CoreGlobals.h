// Globals of the core that many parts read.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// Width-to-height ratio of one screen pixel: 1.0, or 1.33333 when start-up
// finds the console set to wide screen.
extern FLOAT GPixelAspectRatio;

// The command line of this engine life: the start URL first, then the switches.
// Never null; "" until set. Kept whole (no length limit on this host).
extern const TCHAR* GCmdLine;

// Sets GCmdLine to a copy of CmdLine.
void appSetCmdLine(const TCHAR* CmdLine);
inline const TCHAR* appCmdLine() { return GCmdLine; }

// Set once the engine is up: script events are dropped while it is clear.
extern UBOOL GIsScriptable;
// Run-state switches: the game runs as client and server; benchmarking is off.
extern UBOOL GIsServer;
extern UBOOL GIsBenchmarking;
// Frames run so far (written by the game engine).
extern QWORD GTicks;
// The disc path text.
extern const TCHAR* GCdPath;
