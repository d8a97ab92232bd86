// The level object. Stand-in until the level subsystem lands: registered, with
// no actor list yet. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"

class ULevel : public UObject {
  DECLARE_CLASS(ULevel, UObject, 0, "Engine")

public:
  virtual ~ULevel() { ConditionalDestroy(); }
};
