// The viewport's input object: the key and axis bindings that turn a
// viewport's input into the player's input variables. Stand-in until the
// input bindings land: it reads nothing. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"

class FOutputDevice;

class UInput : public UObject {
  DECLARE_CLASS(UInput, UObject, CLASS_Transient | CLASS_Config, "Engine")

public:
  virtual ~UInput() { ConditionalDestroy(); }

  // Reads the input of one frame of DeltaSeconds; reports go to Ar.
  virtual void ReadInput(FLOAT DeltaSeconds, FOutputDevice& Ar) {}
};
