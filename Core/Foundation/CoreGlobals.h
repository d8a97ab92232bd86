// Globals of the core that many parts read.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/RunState.h"

// Width-to-height ratio of one screen pixel: 1.0, or 1.33333 when start-up
// finds the console set to wide screen.
extern FLOAT GPixelAspectRatio;

// The command line of this engine life: the start URL first, then the switches.
// Never null; "" until set. Kept whole (no length limit on this host).
extern const TCHAR* GCmdLine;

// Sets GCmdLine to a copy of CmdLine.
void appSetCmdLine(const TCHAR* CmdLine);
inline const TCHAR* appCmdLine() { return GCmdLine; }

// Frames run so far (written by the game engine).
extern QWORD GTicks;
// The disc path text.
extern const TCHAR* GCdPath;
// The prefix that names a path from the disc's root in the file managers'
// naming: "/" on this host, the DVD file manager's root (the console's "D:\"
// names no host path).
extern const TCHAR* GDVDPathWchar;

// The chapter number of the current map: 1 to 37 for chapters, 39 for the menu
// map, 0 when the map name matched nothing. The launcher sets it at the start
// of each life; loading code reads it.
extern INT GCurrentMapID;
