// The static mesh. Stand-in until the world-content subsystem lands: it has no
// skins yet. Engine code may include it.
#pragma once

#include "Engine/Movement/Primitive.h"

class AActor;
class UMaterial;

class UStaticMesh : public UPrimitive {
  DECLARE_CLASS(UStaticMesh, UPrimitive, 0, "Engine")

public:
  virtual ~UStaticMesh() { ConditionalDestroy(); }
  // The material of skin Index for the actor (none yet).
  UMaterial* GetSkin(AActor* Owner, INT Index) { return nullptr; }
};
