// The collision primitive base. Stand-in until the collision subsystem lands:
// registered, no operations yet. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"

class UPrimitive : public UObject {
  DECLARE_CLASS(UPrimitive, UObject, 0, "Engine")

public:
  virtual ~UPrimitive() { ConditionalDestroy(); }
};
