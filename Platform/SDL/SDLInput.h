// The input source behind --input=sdl: the keyboard and the mouse of the
// program's window are the remote on channel 0 (with its SideStick); game
// controllers are remotes with SideSticks too, the first on channel 0 beside the
// keyboard, the next ones on channels 1 to 3 (each connects there as it is
// plugged in). What each key and button does comes from an FInputMap. The
// pointer follows the mouse inside the window (invalid outside it) or a
// controller's right stick; rumble goes to the channel's controller; the battery
// level is SDL's when it knows it.
//
// Main thread only: the events arrive through the SDL event pump
// (Platform/SDL/SDLHost.h), and are handed to the controller libraries at the
// frame end with the times SDL gave them.
#pragma once

#include "Platform/PAD/PadHost.h"
#include "Platform/SDL/InputMap.h"

#include <memory>
#include <string>

// Starts SDL's video and game-controller subsystems and the controller libraries
// on the sdl source with this mapping (HostPADStart with Clock). Without a
// display it logs one line, starts the libraries with no input and returns false.
bool HostSDLStartInput(EHostClock Clock, const FInputMap& Map);

// The source itself (tests make their own).
std::unique_ptr<FPadSource> HostSDLMakeInputSource(const FInputMap& Map);

// The SideStick's acceleration while "Shake" is held, in g.
constexpr KPADVec3 HOST_SDL_SHAKE_ACC = {0.0f, 0.0f, 2.6f};
