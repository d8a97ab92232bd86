// Host settings: `--name=value` options taken from the command line before anything
// else reads it, each with an environment variable as its default.
#pragma once

#include "Platform/Host/FrameClock.h"

#include <string>
#include <vector>

struct FHostSettings {
  std::string Disc;   // --disc / VMO_DISC: the disc's root
  std::string Nand;   // --nand / VMO_NAND: the flash memory's root
  int Frames = -1;    // --frames / VMO_FRAMES: exit after N frames of the run (every life); -1 = none
  std::string Video;  // --video / VMO_VIDEO: null | png:DIR | window
  std::string Audio;  // --audio / VMO_AUDIO: null | wav:FILE | sdl
  std::string Input;  // --input / VMO_INPUT: none | script:FILE | sdl
  EHostClock Clock = EHostClock::Real;  // --clock / VMO_CLOCK: real | virtual (FrameClock.h)
  std::string InputMap;  // --input-map / VMO_INPUT_MAP: the sdl input's map file; empty = the default mapping
  bool Verbose = false;  // --verbose / VMO_VERBOSE: the log keeps the start-up detail
  // Set when the user chose the value (command line or environment) rather than
  // the default: such an output or input that cannot open stops the run, where a
  // default falls back with one log line.
  bool bVideoChosen = false, bAudioChosen = false, bInputChosen = false;
  // Why the defaults found no display (empty when one was found).
  std::string NoDisplayReason;
  bool PendingReset = false;  // --pending-reset=1: carried across a soft reboot
  bool PendingPower = false;  // --pending-power=1: carried across a soft reboot
  bool Help = false;          // --help, -h, or "help" as the URL: print HostUsage() and exit
  bool Version = false;       // --version: print the name and the commit built from, and exit
  std::vector<std::string> Options;  // the host options as given, to pass on at a reboot
};

// The help text: usage, every host option with its values and default, the start
// URL and engine switches with examples, the input-script format, where frames,
// sound and input go.
std::string HostUsage();

// The process-wide settings (defaults from the environment until parsed).
FHostSettings& HostSettings();

// Takes the host options out of argv (argc is updated; argv stays null-terminated)
// and fills HostSettings(). A "--" argument ends the host options and is taken out
// too. Returns false and sets Error for an unknown or malformed host option, or
// for a VMO_* environment value its option cannot take (unless the command line
// sets that option itself), or for an environment-only value out of its range
// (VMO_MEM1_MB, VMO_MEM2_MB, VMO_LANGUAGE, VMO_ASPECT, VMO_VERBOSE). The error
// names the option or variable, the value and what is valid, and points to
// --help; the caller prints it through HostErrorLine and exits HOST_EXIT_USAGE.
bool HostParseOptions(int& Argc, char** Argv, std::string* Error = nullptr);

// The host options for the next life of this run (a soft reboot): those given,
// with the frame limit replaced by what Frames holds now, the frames the run has
// left (the main loop counts them down), so the limit counts over every life.
std::vector<std::string> HostOptionsForNextLife();

// Resets the settings to their environment defaults (tests).
void HostResetSettings();

// Where the settings send frames, sound and input, in words, for the one
// start-up line ("video PNG files in /tmp/f", "audio nowhere", ...).
std::string HostDescribeOutputs();
