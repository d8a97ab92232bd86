// The frame clock of a run: a frame counter advanced once per presented frame,
// and the pace of frames by the host option --clock=real|virtual (environment
// VMO_CLOCK, default real).
//
// Under Real the OS clock is the host's monotonic clock and a frame end waits for
// the next 1/60 s tick. Under Virtual the OS clock is the test clock
// (TestClock.h): nothing waits for real time; every frame end advances it by
// exactly 1/60 s and a sleep advances it by the time slept, so a run with
// --frames=N is reproducible and as fast as the machine allows.
//
// The video interface's retrace wait (VIWaitForRetrace) ends each frame with the
// two halves of HostFrameEnd (HostFramePace, HostFrameCountAdvance).
// Sound and input read the counter and the clock; the sound mixer registers an
// advance listener so it mixes what falls due on the thread that advances the
// virtual clock.
#pragma once

#include "Platform/OS/OS.h"

#include <cstdint>

enum class EHostClock { Real, Virtual };

// The clock mode of the host settings.
EHostClock HostClockMode();

// Puts the OS clock in the mode of the host settings: under Virtual, the test
// clock from 0. Main calls it once, after the host options are parsed.
void HostStartClock();

// OS ticks since HostStartClock (since the first OS time read when it was not called).
OSTime HostClockElapsed();

// One frame: 1/60 s in OS ticks.
constexpr OSTime HOST_FRAME_TICKS = OS_TIMER_CLOCK / 60;

// Frames ended so far.
uint64_t HostFrameCount();

// Ends a frame: HostFramePace, then HostFrameCountAdvance.
void HostFrameEnd();
// Under Real waits for the next 1/60 s tick (a frame later than that by more than
// one frame starts the ticks anew); under Virtual advances the clock by 1/60 s.
void HostFramePace();
// Advances the frame counter by one.
void HostFrameCountAdvance();

// Marks the calling thread as one that draws beside the main loop while the main
// thread is busy (the loading-screen thread): on it, frame ends and OS sleeps pace
// on real time under both clocks and move neither the virtual clock nor the frame
// counter, so what the main loop counts and shows never depends on how long it
// was busy. Its presented frames are kept apart (VIPresenter.h).
// Returns whether the thread did before; turning it on starts the thread's pace anew.
bool HostSetThreadPacesOnRealTime(bool On);
bool HostThreadPacesOnRealTime();
// Sleeps the calling thread for Ticks of real time, whatever the clock mode.
void HostSleepRealTicks(OSTime Ticks);

// Advances the virtual clock by Ticks (a sleep under Virtual comes here); does
// nothing when the test clock is not in use or Ticks is not positive.
void HostClockAdvance(OSTime Ticks);

// Fn(From, To, Ctx) is called on the advancing thread, after the clock moved from
// From to To and before HostClockAdvance returns. Advances are serialised; a
// listener may advance the clock again (the nested call runs its listeners too).
void HostClockAddAdvanceListener(void (*Fn)(OSTime From, OSTime To, void* Ctx), void* Ctx);
// Removes a listener added with the same Fn and Ctx (tests).
void HostClockRemoveAdvanceListener(void (*Fn)(OSTime From, OSTime To, void* Ctx), void* Ctx);

// Forgets the frame count and the pace of frames (tests).
void HostResetFrameClock();
