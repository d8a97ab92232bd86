// The loading-screen thread: while the main thread creates the engine and loads a
// map, a second thread owns GX and draws a loading sequence (OrbLoadingSequence.h)
// every retrace, reads the first remote for Home and skip presses, and honours
// reset and power requests between its frames. The main thread's end call stops
// it, waits for its closing fade and takes GX back.
//
// Start-up calls, on the main thread, for each life:
//   StartLoadTimeEntertainment(map, music), falling back to "default" with the
//   same music; the engine is created and the map loaded; then
//   EndLoadTimeEntertainment(15) whether or not a thread was started.
//
// Host: the thread's frames pace on real time and are kept apart from the main
// loop's (Platform/Host/FrameClock.h's HostSetThreadPacesOnRealTime), and each
// frame ends with the controller frame end Launch registers
// (GOrbSystemScreenFrameEnd, OrbDVDError.h).
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Platform/OS/OS.h"

class FVmoLoadingSequence;

// The one loading-screen thread object.
extern OSThread LTEThread;
// The thread's stack block (0x100020 bytes from GMalloc); null when no thread runs.
extern BYTE* ThreadStack;
// 1 from a successful start until the end call has finished. Main thread only.
extern INT GIsLTERunning;

// Starts GLoadTimeEntertainment on the sequence Map with Music and, when it
// loaded, the thread. Non-zero when a thread runs.
INT StartLoadTimeEntertainment(const char* Map, const char* Music);
// Stops the level's loading screen with a closing fade of FadeFrames frames (music
// fades over FadeFrames / 60 s), waits for the thread, frees its stack and takes
// GX back. Does nothing when no start succeeded.
void EndLoadTimeEntertainment(INT FadeFrames);

// Marks the loading screen running and starts the loading-screen thread on
// Entry(Arg) with its stack; false when the thread cannot start (the caller
// undoes its start with EndLoadTimeEntertainment).
bool StartLoadTimeThread(OSThreadFunc Entry, void* Arg);

// The thread entry of a level load: takes GX, then draws Sequence (an
// FVmoLoadingSequence) until its Running flag falls, then its closing fade.
void* StartLTEThread(void* Sequence);
// The thread's GX take-over: ownership, no culling, black copy clear, depth test
// and update, the system's display-copy gamma.
void TakeGXForLoadingScreen();
// Draws one sequence on the calling thread (which owns GX) until it stops,
// with its closing fade; returns the number of frames drawn.
DWORD PlayLoadingSequence(FVmoLoadingSequence& Sequence);

// Tests: called with each frame's number and fade just before it is drawn.
extern void (*GLoadingScreenFrameHook)(DWORD Frame, FLOAT Fade);
