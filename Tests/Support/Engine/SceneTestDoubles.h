// Doubles of the scene tests: a scene manager that records the events it
// raises, and a skeletal mesh whose instance has bones for the bone camera.
#pragma once

#include <string>
#include <vector>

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
