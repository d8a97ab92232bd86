// The rigid-body properties of a skeletal mesh (its aggregate collision
// geometry for the ragdoll and rigid-body code). Registered with no data of
// its own yet. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"

class UKMeshProps : public UObject {
  DECLARE_CLASS(UKMeshProps, UObject, 0, "Engine")

public:
  virtual ~UKMeshProps() { ConditionalDestroy(); }
};
