// The sound object. Stand-in until the sound subsystem lands. Engine code may
// include it.
#pragma once

#include "Core/Object/Object.h"

class USound : public UObject {
  DECLARE_CLASS(USound, UObject, 0, "Engine")

public:
  virtual ~USound() { ConditionalDestroy(); }
  // The sound's own radius (none until sounds load).
  virtual FLOAT GetRadius() { return 0.f; }
  // The sound's own play flags (none until sounds load).
  virtual INT GetFlags() { return 0; }
};

// A sound cue: sounds played as one. Stand-in like USound.
class UCue : public UObject {
  DECLARE_CLASS(UCue, UObject, 0, "Engine")

public:
  virtual ~UCue() { ConditionalDestroy(); }
};
