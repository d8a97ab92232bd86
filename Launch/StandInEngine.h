// A stand-in for the game engine until the engine exists: it ticks frames at 60
// per second and, told by the disc file "System/StandInEngine.ini", requests a
// reboot to a URL or exit at a given frame. The file holds lines "Key=Value";
// keys before any "[Section]" apply to every map, keys under "[<map name>]" to
// that map only (names and keys without regard to letter case):
//   RebootAtFrame=N   request a reboot to RebootURL at the end of frame N
//   RebootURL=URL     the URL of that reboot
//   ExitAtFrame=N     request exit at the end of frame N
#pragma once

#include "CoreTypes.h"
#include "OS/OS.h"

#include <string>

// The engine as the frame loop sees it.
class UEngine {
public:
  virtual ~UEngine() = default;
  virtual void Tick(FLOAT DeltaSeconds) = 0;
  // Frames per second, updated by the frame loop once a second.
  FLOAT CurrentTickRate = 0.f;
};

struct FStandInEngineSettings {
  INT RebootAtFrame = -1;  // -1: never
  std::string RebootURL;
  INT ExitAtFrame = -1;    // -1: never
};

// Reads the settings that apply to MapName from the text of the settings file.
// Lines that are not "Key=Value" or a section header, unknown keys and frame
// numbers that are not whole numbers are ignored.
FStandInEngineSettings ParseStandInEngineSettings(const std::string& Text, const TCHAR* MapName);

class FStandInEngine : public UEngine {
public:
  // Reads the settings for MapName from the disc (none when the file is missing).
  explicit FStandInEngine(const TCHAR* MapName);
  void Tick(FLOAT DeltaSeconds) override;

  FStandInEngineSettings Settings;
  INT FramesTicked = 0;

private:
  OSTime NextFrameTime = 0;
};
