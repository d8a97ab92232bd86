// A stand-in for the game engine until the engine exists: it ticks frames at 60
// per second and, told by the disc file "System/StandInEngine.ini", requests a
// reboot to a URL or exit at a given frame. The file holds lines "Key=Value";
// keys before any "[Section]" apply to every map, keys under "[<map name>]" to
// that map only (names and keys without regard to letter case):
//   RebootAtFrame=N   request a reboot to RebootURL at the end of frame N
//   RebootURL=URL     the URL of that reboot
//   ExitAtFrame=N     request exit at the end of frame N
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Platform/OS/OS.h"

#include <string>

// The engine as start-up and the frame loop see it.
class UEngine {
public:
  virtual ~UEngine() = default;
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

// Reads the settings that apply to MapName from the text of the settings file.
// Lines that are not "Key=Value" or a section header, unknown keys and frame
// numbers that are not whole numbers are ignored.
FStandInEngineSettings ParseStandInEngineSettings(const std::string& Text, const TCHAR* MapName);

// Gives every native class without a loader its script half: the class of the
// same name loaded from its package (properties, defaults, functions), as the
// engine's start-up does. A class its package lacks stays as it is, silently.
// Returns how many native classes have a loader afterwards.
INT BindNativeClassesToPackages();

// The engine of this life; null outside InitEngine to shutdown.
extern UEngine* GEngine;

class FStandInEngine : public UEngine {
public:
  explicit FStandInEngine(const TCHAR* MapName);
  // Binds the native classes to their packages and reads the settings for the
  // map from the disc (none when the file is missing).
  void PreInit() override;
  void Init() override;
  void PostInit() override;
  void Tick(FLOAT DeltaSeconds) override;

  FStandInEngineSettings Settings;
  INT FramesTicked = 0;

private:
  std::string MapName;
  OSTime NextFrameTime = 0;
};
