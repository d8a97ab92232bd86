// A stand-in for the game engine until the engine exists: it counts the frames
// it is ticked (the host's frame clock paces them) and, told by the ini file
// "StandInEngine.ini" in the System folder (read through the configuration
// cache), requests a reboot to a URL or exit at a given frame. Keys under
// "[AllMaps]" apply to every map, keys under "[<map name>]" to that map only and
// before those of "[AllMaps]":
//   RebootAtFrame=N   request a reboot to RebootURL at the end of frame N
//   RebootURL=URL     the URL of that reboot
//   ExitAtFrame=N     request exit at the end of frame N
#pragma once

#include "Core/Foundation/CoreTypes.h"

#include <string>

// The engine as start-up and the frame loop see it (the launcher's interface
// until the game engine exists).
class FLaunchEngine {
public:
  virtual ~FLaunchEngine() = default;
  // Start-up in three steps: before the map's preload list, and after it.
  virtual void PreInit() {}
  virtual void Init() {}
  virtual void PostInit() {}
  virtual void Tick(FLOAT DeltaSeconds) = 0;
  // Frames per second, updated by the frame loop once a second.
  FLOAT CurrentTickRate = 0.f;
};

struct FStandInEngineSettings {
  INT RebootAtFrame = -1;  // -1: never
  std::string RebootURL;
  INT ExitAtFrame = -1;    // -1: never
};

// The settings file, as the configuration cache names it.
constexpr const TCHAR* STAND_IN_ENGINE_INI = "StandInEngine.ini";

// Reads the settings that apply to MapName through GConfig from Filename.
// Frame numbers that are not whole numbers from 0 up are ignored.
FStandInEngineSettings ReadStandInEngineSettings(const TCHAR* MapName, const TCHAR* Filename = STAND_IN_ENGINE_INI);

// The engine of this life; null outside InitEngine to shutdown.
extern FLaunchEngine* GLaunchEngine;

class FStandInEngine : public FLaunchEngine {
public:
  explicit FStandInEngine(const TCHAR* MapName);
  // Binds the native classes to their packages and reads the settings for the
  // map (none when the file is missing).
  void PreInit() override;
  void Init() override;
  void PostInit() override;
  void Tick(FLOAT DeltaSeconds) override;

  FStandInEngineSettings Settings;
  INT FramesTicked = 0;

private:
  std::string MapName;
};
