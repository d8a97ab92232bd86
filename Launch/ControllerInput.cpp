#include "Launch/ControllerInput.h"

#include "Launch/DetailLog.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TextLines.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/InputScript.h"
#include "Platform/PAD/WPAD.h"
#include "Platform/SDL/InputMap.h"
#include "Platform/SDL/SDLHost.h"
#include "Platform/SDL/SDLInput.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* SCRIPT_PREFIX = "script:";

// One event of the input script as its line reads, without the frame number.
struct FScriptLine {
  uint32_t Frame;
  std::string Event;
};

// The running script's events, logged as their frames come.
std::vector<FScriptLine> GScriptLines;
size_t GScriptLinesLogged = 0;

// The events of a script that parsed without fault: "FRAME COMMAND ARGUMENTS".
std::vector<FScriptLine> ScriptLines(const std::string& Text) {
  std::vector<FScriptLine> Out;
  for (const FTextLine& L : HostSplitTextLines(Text)) {
    const size_t Space = L.Text.find_first_of(" \t");
    if (Space == std::string::npos) continue;
    const size_t Start = L.Text.find_first_not_of(" \t", Space);
    Out.push_back(FScriptLine{uint32_t(strtoul(L.Text.c_str(), nullptr, 10)), L.Text.substr(Start)});
  }
  return Out;
}

// The channels that have held a remote in this run.
bool GChannelSeen[WPAD_MAX_CONTROLLERS] = {};

// What the game did with the controllers. A rumble switches its motor every
// frame, and the engine disconnects channels that never held a remote (at
// start-up, after the home menu): those are detail for --verbose.
void LogCalls() {
  for (int32_t Channel = 0; Channel < WPAD_MAX_CONTROLLERS; ++Channel)
    GChannelSeen[Channel] |= HostWPADConnected(Channel);
  for (const FPadCall& Call : HostPADTakeNewCalls()) {
    const bool bKnownChannel = Call.Channel >= 0 && Call.Channel < WPAD_MAX_CONTROLLERS;
    if (Call.Kind == EPadCall::Motor || (Call.Kind == EPadCall::Disconnect && bKnownChannel && !GChannelSeen[Call.Channel]))
      LogDetail("Input: Frame %u: %s, channel %d", Call.Frame, HostPADCallName(Call), Call.Channel);
    else
      OSReport("Input: Frame %u: %s, channel %d\n", Call.Frame, HostPADCallName(Call), Call.Channel);
  }
}

}  // namespace

namespace {

// The files ReadControllerInputFiles read, until StartControllerInput takes them.
struct FInputFiles {
  bool bRead = false;
  FInputMap Map;
  std::unique_ptr<FInputScript> Script;
  std::vector<FScriptLine> Lines;  // the script's events as written, for the log
};

FInputFiles& InputFiles() {
  static FInputFiles Files;
  return Files;
}

}  // namespace

bool ReadControllerInputFiles(std::string* Error) {
  const FHostSettings& S = HostSettings();
  FInputFiles& Files = InputFiles();
  Files = FInputFiles();
  // A map the user named is read whatever the source: a missing or bad one is
  // their mistake even when no display lets it act.
  if (!S.InputMap.empty() && !Files.Map.Load(S.InputMap, Error)) {
    if (Error) *Error = "input map " + *Error;
    return false;
  }
  if (S.Input.rfind(SCRIPT_PREFIX, 0) == 0) {
    const std::string Path = S.Input.substr(strlen(SCRIPT_PREFIX));
    std::string Text;
    if (HostReadTextFile(Path, Text, Error)) Files.Script = FInputScript::Parse(Text, Path, Error);
    if (!Files.Script) {
      if (Error) *Error = "input script " + *Error;
      return false;
    }
    Files.Lines = ScriptLines(Text);
  }
  Files.bRead = true;
  return true;
}

bool StartControllerInput(EHostClock Clock, std::string* Error) {
  const FHostSettings& S = HostSettings();
  if (!InputFiles().bRead && !ReadControllerInputFiles(Error)) return false;
  FInputFiles Files = std::move(InputFiles());
  InputFiles() = FInputFiles();
  if (S.Input.rfind(SCRIPT_PREFIX, 0) == 0) {
    HostPADStart(Clock, std::move(Files.Script));
    GScriptLines = std::move(Files.Lines);
    GScriptLinesLogged = 0;
    OSReport("Input: Script %s\n", S.Input.c_str() + strlen(SCRIPT_PREFIX));
    return true;
  }
  if (S.Input == "sdl") {
    if (!S.InputMap.empty()) OSReport("Input: Map %s\n", S.InputMap.c_str());
    if (HostSDLStartInput(Clock, Files.Map)) OSReport("Input: SDL keyboard, mouse and game controllers\n");
    return true;
  }
  HostPADStart(Clock, nullptr);
  LogDetail("Input: none");
  return true;
}

void ControllerFrameEnd(uint32_t Frame) {
  HostSDLPumpEvents();
  HostPADFrameEnd(Frame);
  // The script's events of this frame, on every channel, then what the game did.
  for (; GScriptLinesLogged < GScriptLines.size() && GScriptLines[GScriptLinesLogged].Frame <= Frame;
       ++GScriptLinesLogged)
    OSReport("Input: Frame %u: script %s\n", GScriptLines[GScriptLinesLogged].Frame,
             GScriptLines[GScriptLinesLogged].Event.c_str());
  LogCalls();
}
