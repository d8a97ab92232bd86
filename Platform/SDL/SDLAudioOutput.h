// The sound device as an AX output (Platform/AX/AXOutput.h): 32 kHz stereo 16-bit
// frames queued to SDL2's default audio device. The launcher installs
// SDLOpenAudioOutput with AXHostSetDeviceOutputOpener.
#pragma once

#include "Platform/AX/AXOutput.h"

// Starts SDL's audio subsystem and opens the default device; null (and Error
// set) when there is none.
std::unique_ptr<FAXOutput> SDLOpenAudioOutput(std::string& Error);
