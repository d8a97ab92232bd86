// SDL2 on this host: one start-up for the whole program and the one event pump.
//
// Call from the main thread only. The pump runs at each frame end (the launch
// calls it) and hands every pending event to each handler in the order they
// were added: the input source, the window presenter.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <string>

// Starts SDL once (without its signal handlers: the platform's signal watcher
// owns SIGINT and SIGTERM) and the given subsystems (SDL_INIT_*; each counted,
// as SDL counts them). False with Error set when a subsystem cannot start.
bool HostSDLInit(uint32_t Subsystems, std::string* Error);
// Stops the given subsystems again (one count each).
void HostSDLQuitSubsystems(uint32_t Subsystems);

using FSDLEventHandler = std::function<void(const SDL_Event&)>;
// Adds a handler; returns its id for HostSDLRemoveEventHandler.
int HostSDLAddEventHandler(FSDLEventHandler Handler);
void HostSDLRemoveEventHandler(int Id);

// Takes every pending event and hands it to the handlers. Does nothing before
// HostSDLInit.
void HostSDLPumpEvents();
