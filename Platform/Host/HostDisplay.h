// Whether a display server can be reached: the host's test for "a display exists"
// (the defaults of --video and --input, and the window and SDL input before they
// open). A DISPLAY or WAYLAND_DISPLAY that names nothing reachable counts as no
// display, so SDL never falls back on an invisible offscreen window.
#pragma once

#include <string>

// True when SDL_VIDEODRIVER is set (the user chose the driver), or when the X
// server that DISPLAY names or the Wayland socket that WAYLAND_DISPLAY names
// accepts a connection. Otherwise false, with Why saying what was tried ("no
// DISPLAY or WAYLAND_DISPLAY", "DISPLAY=:7 names no reachable X server").
bool HostDisplayReachable(std::string* Why = nullptr);
