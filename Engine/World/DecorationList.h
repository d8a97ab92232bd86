// Decoration lists and the actors a volume scatters from them. A volume whose
// DecorationList is set spawns, when play begins, copies of each listed mesh
// at random points of its box, dropped onto the floor below them. Engine and
// game code may include it.
#pragma once

#include "Engine/Actors/EngineActors.h"

class UStaticMesh;

// One kind of decoration a list spawns.
struct FDecorationType {
  UStaticMesh* DecorationMesh;
  FRange CountRange;  // drawn once per type and truncated: the number of copies
  FRange ScaleRange;  // each copy's draw scale; (0, 0) keeps the default
  INT bAlignToFloor;
  INT bRandomizePitch;
  INT bRandomizeYaw;
  INT bRandomizeRoll;
};

// The level actor that holds the decoration types ("DecorationList").
class ADecorationList : public AKeypoint {
  DECLARE_CLASS(ADecorationList, AKeypoint, 0, "Engine")

public:
  TArrayNoInit<FDecorationType> DecorationTypes;

  virtual ~ADecorationList() { ConditionalDestroy(); }
};

// A decoration a volume spawned ("DecoVolumeObject"): it draws its StaticMesh.
class ADecoVolumeObject : public AActor {
  DECLARE_CLASS(ADecoVolumeObject, AActor, 0, "Engine")

public:
  virtual ~ADecoVolumeObject() { ConditionalDestroy(); }
  // Drawn as a static mesh, movable by the floor drop.
  void StaticConstructor();
};
