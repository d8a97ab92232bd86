// The window presenter (--video=window) on SDL2: each presented frame, through the
// display's gamma, scaled to the window with its aspect kept. Closing the window
// presses the power button once. The launcher installs SDLOpenWindowPresenter
// with VIHostSetWindowPresenterOpener; the window's events come through the SDL
// event pump (Platform/SDL/SDLHost.h).
#pragma once

#include "Platform/VI/VIPresenter.h"

#include <SDL2/SDL.h>

// Starts SDL's video subsystem and opens the window; null (and Error set) when
// there is no display (neither DISPLAY nor WAYLAND_DISPLAY, nor a driver named by
// SDL_VIDEODRIVER) or the window or its renderer cannot be made.
std::unique_ptr<VIPresenter> SDLOpenWindowPresenter(std::string& Error);

// The open window presenter's window (tests); null when none is open.
SDL_Window* HostSDLPresenterWindow();
