// OS: the console operating system's services as the engine calls them: the clock,
// the memory arenas, interrupts, reset and power callbacks, the current thread,
// debug output, the fatal screen and the data-cache calls.
#pragma once

#include <cstdint>

#include "Platform/GX/GXTypes.h"

typedef int64_t OSTime;   // ticks since an arbitrary origin, monotonic
typedef uint32_t OSTick;  // low 32 bits of an OSTime

// The bus clock; the timer runs at a quarter of it (60,750,000 ticks per second).
constexpr uint32_t OS_BUS_CLOCK = 243000000u;
constexpr uint32_t OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;

constexpr OSTime OSSecondsToTicks(int64_t S) { return S * OS_TIMER_CLOCK; }
constexpr OSTime OSMillisecondsToTicks(int64_t Ms) { return Ms * (OS_TIMER_CLOCK / 1000); }
constexpr OSTime OSMicrosecondsToTicks(int64_t Us) { return Us * (OS_TIMER_CLOCK / 125000) / 8; }
constexpr int64_t OSTicksToMilliseconds(OSTime T) { return T / (OS_TIMER_CLOCK / 1000); }
constexpr int64_t OSTicksToMicroseconds(OSTime T) { return T * 8 / (OS_TIMER_CLOCK / 125000); }

// Starts the OS library; nothing is left to do on this host by the time main runs.
void OSInit();

// The current time in ticks: the host's monotonic clock, or the test clock while
// one is in use (Host/TestClock.h).
OSTime OSGetTime();
// The low 32 bits of OSGetTime: differences taken in unsigned 32-bit arithmetic
// stay right across its wrap.
OSTick OSGetTick();

// Sleeps the calling thread for Ticks. Under the test clock it advances the clock
// by Ticks and returns at once.
void OSSleepTicks(OSTime Ticks);

// MEM1 and MEM2 are two ranges of one block reserved on the first call of any of
// these (MEM1 below MEM2). Sizes come from VMO_MEM1_MB (default 64) and VMO_MEM2_MB
// (default 256), whole megabytes from 4 to 4095; other values give the default.
// Each arena is the free range [Lo, Hi); callers take memory by moving Lo.

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void OSSetMEM1ArenaLo(void* Lo);
void OSSetMEM1ArenaHi(void* Hi);
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM2ArenaLo(void* Lo);
void OSSetMEM2ArenaHi(void* Hi);

// "Interrupts disabled" is the process-wide recursive lock of Host/InterruptLock.h.
// Every OSDisableInterrupts must be paired with an OSRestoreInterrupts on the same
// thread.

// Takes the lock; returns 1 when interrupts were enabled for this thread before.
int OSDisableInterrupts();
// Releases the lock once (Level is the value OSDisableInterrupts returned); returns 0.
int OSRestoreInterrupts(int Level);

// The reset button is SIGHUP, the power button SIGINT and SIGTERM
// (Host/SignalWatcher.h). Callbacks run on the signal watcher thread with
// interrupts disabled.

typedef void (*OSResetCallback)();
typedef void (*OSPowerCallback)();

// Install a callback; return the one installed before (null at first).
OSResetCallback OSSetResetCallback(OSResetCallback Callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback Callback);

// The console restarts the game from its disc, switches itself off, or goes back
// to its system menu. Here OSRestart runs the program again as it was first
// started: with its host options (HostSettings().Options) and no engine arguments.
// OSShutdownSystem and OSReturnToMenu end the process with status 0 (there is no
// system menu). Standard output is flushed; no static destructors run, as no code
// of the program runs after these on the console. None returns (OSRestart ends
// the process with status 1 when the program cannot be started again).

[[noreturn]] void OSRestart(uint32_t ResetCode);
[[noreturn]] void OSShutdownSystem();
[[noreturn]] void OSReturnToMenu();

// Which of the three exits ran (tests).
enum class EHostOSExit { Restart, Shutdown, ReturnToMenu };
// A hook that OSRestart, OSShutdownSystem and OSReturnToMenu call before they end
// the process; a test may throw from it (the exit then does not happen) or end the
// process itself. Returns the hook installed before.
typedef void (*HostOSExitHook)(EHostOSExit Exit);
HostOSExitHook HostSetOSExitHook(HostOSExitHook Hook);

typedef int32_t OSPriority;  // 0 most urgent to 31; the main thread has 16
typedef void* (*OSThreadFunc)(void* Param);

// OSThreadAttr: the thread's resources are released when it ends (no join).
constexpr uint16_t OS_THREAD_ATTR_DETACH = 1;

// A thread object. The caller owns it (OSCreateThread fills it); threads not made
// by OSCreateThread (the main thread, host threads) get one of their own.
struct OSThread {
  OSThreadFunc Entry = nullptr;
  void* Param = nullptr;
  void* StackTop = nullptr;  // as the caller gave them
  uint32_t StackSize = 0;
  OSPriority Priority = 16;
  uint16_t Attributes = 0;
  int32_t SuspendCount = 0;  // 1 from creation until OSResumeThread starts it
};

// The calling thread's thread object; stable for the thread's life, distinct
// between live threads.
OSThread* OSGetCurrentThread();
// Fills Thread for a suspended thread that will run Func(Param). Stack and
// StackSize are the caller's stack (top and size) and Priority its priority;
// both are kept in the object. Host: the thread runs on a host stack of StackSize
// bytes (a caller that frees its block once the thread says it is done would
// otherwise free the stack the thread still returns on), and the priority is not
// enforced. Returns 1, or 0 when an argument is invalid.
int OSCreateThread(OSThread* Thread, OSThreadFunc Func, void* Param, void* Stack, uint32_t StackSize,
                   OSPriority Priority, uint16_t Attributes);
// Starts a thread made by OSCreateThread; returns the suspend count it had
// (1 for a thread not yet started, 0 when it already runs). Host: -1 when the
// host cannot start the thread; it stays suspended and its function never runs.
int32_t OSResumeThread(OSThread* Thread);
// The number of live threads: the main thread plus those OSCreateThread made that
// have not ended.
int32_t OSCheckActiveThreads();
// Ends the calling thread (its stack is unwound, as pthread_exit does); Value is
// not kept. Never call it on the main thread: the process would go on without it.
[[noreturn]] void OSExitThread(void* Value);

// Called on every thread OSCreateThread made, with its object, as its last act
// (after its function returned or OSExitThread); at most one, set at start-up by
// the graphics library (Platform/GX hands GX back from a thread that ends owning it).
typedef void (*HostOSThreadEndHook)(OSThread* Thread);
void HostOSSetThreadEndHook(HostOSThreadEndHook Hook);
// Tests: the next Count thread starts fail as if the host had no resources.
void HostOSFailThreadStarts(int32_t Count);

// Writes formatted text to standard output (and flushes it).
void OSReport(const char* Format, ...) __attribute__((format(printf, 1, 2)));

// Shows Message on the "fatal screen" (standard error) and ends the process with
// status 1. The colours are not used here.
[[noreturn]] void OSFatal(GXColor Foreground, GXColor Background, const char* Message);

// Zeroes the range (the console zeroes whole 32-byte cache blocks; here exactly
// the bytes given).
void DCZeroRange(void* Start, uint32_t Bytes);
// Zeroes exactly Count bytes: whole 32-byte cache blocks inside the range
// through DCZeroRange, the bytes before and after them one by one.
void DCMemZero(void* Bytes, uint32_t Count);
// Cache maintenance; nothing to do on this host.
void DCInvalidateRange(void* Start, uint32_t Bytes);
void DCFlushRange(void* Start, uint32_t Bytes);
void DCStoreRange(void* Start, uint32_t Bytes);

// Presses the reset or power button: runs the installed callback with interrupts
// disabled. Without a callback the process ends as the signal would (status 128 +
// Signal); Signal is the one that pressed the button.
void HostPressReset(int Signal);
void HostPressPower(int Signal);

// Replaces the process with a new run of this program (/proc/self/exe) given
// Argv (null-terminated; Argv[0] is the program's name). Standard output is
// flushed first. Returns only when the program cannot be started; the signals
// blocked for the watcher stay blocked and pending ones stay pending, so a button
// pressed meanwhile reaches the new run.
void HostExecSelf(char* const* Argv);

// A hook that OSFatal calls with the message before it ends the process; a test
// may throw from it or end the process itself. Returns the hook installed before.
typedef void (*HostFatalHook)(const char* Message);
HostFatalHook HostSetFatalHook(HostFatalHook Hook);
