// The console's reset, power and Orb Remote connect callbacks. Main installs
// them; they only set flags, which the frame loop and start-up act on.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/CoreInit.h"  // GKickOrbRemotes

#include <atomic>

// The console's reset and power callbacks: each requests exit and sets its target
// flag to 1. They run with interrupts disabled and do nothing else.
void ResetCallback();
void ShutdownCallback();
// Point the callbacks at other flags (by default GOrbShouldRestart and
// GOrbShouldShutdown). Call with interrupts disabled.
void SetResetCallbackTarget(std::atomic<INT>* Target);
void SetShutdownCallbackTarget(std::atomic<INT>* Target);
extern std::atomic<INT>* ResetCallbackTarget;
extern std::atomic<INT>* ShutdownCallbackTarget;

// The connect callback of Orb Remote channels 1 to 3: Reason 0 (connected) sets
// GKickOrbRemotes.
void ConnectCallback(int32_t Channel, int32_t Reason);
