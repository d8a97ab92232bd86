// The video base as far as the launch shell needs it, until the renderer's video
// base exists: start-up sets up GX and VI in our default mode (640x480
// progressive), and each frame's end clears the frame buffer through the display
// copy and shows it; the shutdown routine acts on reset, power-off and
// return-to-menu requests. Stand-ins: they go when the video base lands.
#pragma once

#include "Core/Foundation/CoreTypes.h"

#include <atomic>

struct GXRenderModeObj;

class OrbBase {
public:
  // VI and GX start-up: render mode, two external frame buffers, the copy clear
  // colour (R 32, G 32, B 48) and a first copy that clears the frame buffer.
  static void Init();
  static void BeforeRender();
  static void ClearFrameBuffer() {}
  // Copies the frame buffer to the external frame buffer not on screen (clearing
  // it), puts that buffer on screen and waits for the retrace.
  static void DoneRender(bool Wait);
  static GXRenderModeObj* GetRenderModeObj();
};

// Requests that MaybeShutdownOrb carries out (set by the reset and power
// callbacks and by the command that returns to the system menu).
extern std::atomic<INT> GOrbShouldRestart;
extern std::atomic<INT> GOrbShouldShutdown;
extern std::atomic<INT> GOrbShouldReturnToMenu;

// Returns at once when nothing is requested. Otherwise logs the request and
// restarts the program (OSRestart), powers off (OSShutdownSystem) or returns to
// the menu (OSReturnToMenu), in that priority; none of these returns.
void MaybeShutdownOrb();
