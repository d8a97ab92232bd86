// Doubles of the presentation tests: a canvas that records the actors drawn
// on it and a weapon fire mode that records its events.
#pragma once

#include <string>
#include <vector>

#include "Engine/Actors/Inventory.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Render/LineBatcher.h"
#include "Engine/Render/RenderTypes.h"

// One DrawActor call: the actor, the field of view and whether the actor was
// an inventory item marked as drawing its overlay at the time.
struct FDrawnActor {
  AActor* Actor;
  FLOAT FOV;
  UBOOL bDrawingOverlay;
};

class UTestRecordingCanvas : public UCanvas {
  DECLARE_CLASS(UTestRecordingCanvas, UCanvas, CLASS_Transient, "EngineTest")

public:
  std::vector<FDrawnActor>* Drawn;  // set by the test before use

  virtual ~UTestRecordingCanvas() { ConditionalDestroy(); }
  void DrawActor(AActor* Actor, FLOAT FOV) override;
};

// Records every event raised: "DrawMuzzleFlash <canvas>", other events by name.
class ATestRecordingWeaponFire : public AWeaponFire {
  DECLARE_CLASS(ATestRecordingWeaponFire, AWeaponFire, 0, "EngineTest")

public:
  std::vector<std::string>* Events;  // set by the test before use

  virtual ~ATestRecordingWeaponFire() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};
