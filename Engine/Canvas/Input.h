// The viewport's input object: the key and axis bindings that turn a
// viewport's input into the player's input variables. Stand-in until the
// input bindings land: it keeps the held-key table and runs no binding.
// Engine code may include it.
#pragma once

#include "Core/Object/Object.h"

class FOutputDevice;
class UViewport;

// Key and action codes of input events.
enum EInputKey : BYTE {
  IK_None = 0,
  IK_JoyU = 0xE0,  // the four analog axes the engine never binds through events
  IK_JoyV = 0xE1,
  IK_JoyX = 0xE8,
  IK_JoyY = 0xE9,
};
enum EInputAction : BYTE {
  IST_None = 0,
  IST_Press = 1,
  IST_Hold = 2,
  IST_Release = 3,
  IST_Axis = 4,
};

class UInput : public UObject {
  DECLARE_CLASS(UInput, UObject, CLASS_Transient | CLASS_Config, "Engine")

public:
  UViewport* Viewport;
  BYTE KeyDownTable[256];  // non-zero while the key is held

  virtual ~UInput() { ConditionalDestroy(); }

  // Sets up the input configuration (aliases and bindings) once at start-up.
  static void StaticInitInput();
  // Binds the input to its viewport and resets its state.
  virtual void Init(UViewport* InViewport);
  // Keeps the held-key table: a press only of a key not held, a release only
  // of a held key, every other action; non-zero when accepted.
  virtual UBOOL PreProcess(EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra);
  // Runs the key's binding; non-zero when one ran (none exists yet).
  virtual UBOOL Process(FOutputDevice& Ar, EInputKey Key, EInputAction Action, FLOAT Delta, BYTE Extra);
  // Releases every held key.
  virtual void ResetInput();
  // Reads the input of one frame of DeltaSeconds; reports go to Ar.
  virtual void ReadInput(FLOAT DeltaSeconds, FOutputDevice& Ar) {}
};
