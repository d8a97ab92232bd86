#include "Launch/ControllerInput.h"

#include "Launch/DetailLog.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/InputScript.h"
#include "Platform/SDL/InputMap.h"
#include "Platform/SDL/SDLHost.h"
#include "Platform/SDL/SDLInput.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char* SCRIPT_PREFIX = "script:";

void LogCalls() {
  for (const FPadCall& Call : HostPADTakeNewCalls())
    OSReport("Input: Frame %u: %s, channel %d\n", Call.Frame, HostPADCallName(Call), Call.Channel);
}

}  // namespace

namespace {

// The files ReadControllerInputFiles read, until StartControllerInput takes them.
struct FInputFiles {
  bool bRead = false;
  FInputMap Map;
  std::unique_ptr<FInputScript> Script;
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
    Files.Script = FInputScript::Load(S.Input.substr(strlen(SCRIPT_PREFIX)), Error);
    if (!Files.Script) {
      if (Error) *Error = "input script " + *Error;
      return false;
    }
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
  LogCalls();
}
