// The video base as far as the launch shell needs it, until the renderer's video
// base exists: start-up and frame calls that draw nothing, and the shutdown routine
// that acts on reset, power-off and return-to-menu requests. Stand-ins: they go
// when the video base lands.
#pragma once

#include "Core/Foundation/CoreTypes.h"

#include <atomic>

struct GXRenderModeObj;

class RVLBase {
public:
  static void Init() {}
  static void BeforeRender() {}
  static void ClearFrameBuffer() {}
  static void DoneRender(bool) {}
  // No render mode until the video base exists.
  static GXRenderModeObj* GetRenderModeObj() { return nullptr; }
};

// Requests that MaybeShutdownWii carries out (set by the reset and power
// callbacks and by the command that returns to the system menu).
extern std::atomic<INT> GWiiShouldRestart;
extern std::atomic<INT> GWiiShouldShutdown;
extern std::atomic<INT> GWiiShouldReturnToMenu;

// Returns at once when nothing is requested. Otherwise logs the request and
// restarts the program (OSRestart), powers off (OSShutdownSystem) or returns to
// the menu (OSReturnToMenu), in that priority; none of these returns.
void MaybeShutdownWii();
