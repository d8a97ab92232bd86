#include "Launch/ControllerInput.h"

#include "Platform/Host/HostSettings.h"
#include "Platform/OS/OS.h"
#include "Platform/PAD/InputScript.h"
#include "Platform/SDL/InputMap.h"
#include "Platform/SDL/SDLHost.h"
#include "Platform/SDL/SDLInput.h"

#include <cstring>

namespace {

constexpr const char* SCRIPT_PREFIX = "script:";

void LogCalls() {
  for (const FPadCall& Call : HostPADTakeNewCalls())
    OSReport("Input: Frame %u: %s, channel %d\n", Call.Frame, HostPADCallName(Call), Call.Channel);
}

}  // namespace

bool StartControllerInput(EHostClock Clock, std::string* Error) {
  const FHostSettings& S = HostSettings();
  if (S.Input.rfind(SCRIPT_PREFIX, 0) == 0) {
    const std::string Path = S.Input.substr(strlen(SCRIPT_PREFIX));
    std::unique_ptr<FInputScript> Script = FInputScript::Load(Path, Error);
    if (!Script) return false;
    HostPADStart(Clock, std::move(Script));
    OSReport("Input: Script %s\n", Path.c_str());
    return true;
  }
  if (S.Input == "sdl") {
    FInputMap Map;
    if (!S.InputMap.empty()) {
      if (!Map.Load(S.InputMap, Error)) return false;
      OSReport("Input: Map %s\n", S.InputMap.c_str());
    }
    if (HostSDLStartInput(Clock, Map)) OSReport("Input: SDL keyboard, mouse and game controllers\n");
    return true;
  }
  HostPADStart(Clock, nullptr);
  OSReport("Input: None\n");
  return true;
}

void ControllerFrameEnd(uint32_t Frame) {
  HostSDLPumpEvents();
  HostPADFrameEnd(Frame);
  LogCalls();
}
