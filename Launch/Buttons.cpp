#include "Launch/Buttons.h"

#include "Core/CoreInit.h"
#include "Core/CoreInit.h"

std::atomic<INT>* ResetCallbackTarget = &GOrbShouldRestart;
std::atomic<INT>* ShutdownCallbackTarget = &GOrbShouldShutdown;

// The callbacks run on the signal watcher thread, beside the main thread rather
// than between its instructions: the flag is set before the exit request, so the
// loop that sees the request also sees what was pressed.
void ResetCallback() {
  *ResetCallbackTarget = 1;
  GIsRequestingExit = 1;
}

void ShutdownCallback() {
  *ShutdownCallbackTarget = 1;
  GIsRequestingExit = 1;
}

void SetResetCallbackTarget(std::atomic<INT>* Target) { ResetCallbackTarget = Target; }

void SetShutdownCallbackTarget(std::atomic<INT>* Target) { ShutdownCallbackTarget = Target; }

void ConnectCallback(int32_t, int32_t Reason) {
  if (Reason == 0) GKickOrbRemotes = 1;
}
