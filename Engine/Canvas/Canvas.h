// The 2D drawing surface of a viewport, as far as the engine's actors draw on
// it: the first-person weapon draws itself over the scene through DrawActor.
// Tiles, text and the canvas natives come with the canvas. Engine code may
// include it.
#pragma once

#include "Core/Object/Object.h"

class AActor;

class UCanvas : public UObject {
  DECLARE_CLASS(UCanvas, UObject, CLASS_Transient, "Engine")

public:
  virtual ~UCanvas() { ConditionalDestroy(); }
  // Draws one actor over the scene with the given field of view (degrees).
  // Nothing is drawn until the canvas lands.
  virtual void DrawActor(AActor* Actor, FLOAT FOV) {}
};
