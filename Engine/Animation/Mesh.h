// Mesh and mesh-instance bases. Stand-ins until the animation subsystem lands:
// a mesh makes no instance and an instance never animates. Engine code may
// include it.
#pragma once

#include "Engine/Movement/Primitive.h"

class AActor;
class UMeshInstance;

class UMesh : public UPrimitive {
  DECLARE_CLASS(UMesh, UPrimitive, 0, "Engine")

public:
  virtual ~UMesh() { ConditionalDestroy(); }
  // The actor's instance, made on first request (none yet).
  virtual UMeshInstance* MeshGetInstance(const AActor* Owner) { return nullptr; }
};

class UMeshInstance : public UPrimitive {
  DECLARE_CLASS(UMeshInstance, UPrimitive, 0, "Engine")

public:
  virtual ~UMeshInstance() { ConditionalDestroy(); }
  virtual UBOOL IsAnimating(INT Channel) { return 0; }
  virtual void UpdateAnimation(FLOAT DeltaSeconds) {}
  // Resets the animation state (a respawned actor starts afresh).
  virtual void ResetMesh() {}
  // Starts a sequence on a channel; 0 when it cannot.
  virtual UBOOL PlayAnim(INT Channel, FName Sequence, FLOAT Rate, FLOAT TweenTime, INT bLoop, INT bRootMotion) {
    return 0;
  }
  // The mesh-to-world transform (identity until meshes draw).
  virtual FMatrix MeshToWorld() { return FMatrix::Identity; }
};
