// Doubles of the scene and actor-presentation tests: a scene manager that
// records the events it raises, and a player controller that records the
// owned sounds offered to it.
#pragma once

#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Scene/SceneManager.h"

// A scene manager that records "<Event>" for SceneStarted and SceneEnded and
// "TriggerEvent:<Name>" for each triggered event.
class ATestRecordingSceneManager : public ASceneManager {
  DECLARE_CLASS(ATestRecordingSceneManager, ASceneManager, 0, "EngineTest")

public:
  std::vector<std::string>* Events;  // set by the test before use

  virtual ~ATestRecordingSceneManager() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

// A player controller that records every sound offered to it.
struct FHeardSound {
  AActor* Actor;
  INT Id;
  FVector Parameters;
  INT Handle;
};
class ATestHearingController : public APlayerController {
  DECLARE_CLASS(ATestHearingController, APlayerController, 0, "EngineTest")

public:
  std::vector<FHeardSound>* Heard;  // set by the test before use

  virtual ~ATestHearingController() { ConditionalDestroy(); }
  UBOOL CheckHearSound(AActor* Actor, INT Id, USound* Sound, FVector Parameters, FLOAT Radius, INT A, INT B,
                       INT Handle, FName SoundName) override;
};
