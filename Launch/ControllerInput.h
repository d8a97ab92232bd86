// The launch's side of the controllers: the input source that --input names,
// the frame end that pumps host events and makes the next frame's controller
// samples, and the log of the game's controller calls.
//
// Main thread only.
#pragma once

#include "Platform/PAD/PadHost.h"

#include <cstdint>
#include <string>

// Reads the input script ("script:FILE") and the map of --input-map that the
// host settings name, before anything starts: a script or map with a bad line,
// or one that cannot be read, refuses start-up: false, with Error naming the
// file and line ("input script FILE:3: ...", "input map FILE: cannot be read
// (...)"). A map given is read whatever the source.
bool ReadControllerInputFiles(std::string* Error);

// Starts the controller libraries on the source of the host settings: "none", the
// input script or SDL ("sdl", with the map), reading the files first when
// ReadControllerInputFiles has not. SDL without a display falls back to no input
// (one log line).
bool StartControllerInput(EHostClock Clock, std::string* Error);

// The frame end: the SDL event pump, then the controller samples of Frame (the
// number of the frame about to run; the source's events of that frame apply
// now), then one log line per input-script event of that frame, on any channel
// ("Input: Frame N: script press 0 A"), and one per controller call of the game
// since the last frame end: "Input: Frame N: <call>, channel C".
void ControllerFrameEnd(uint32_t Frame);
