// The render-side types the actor holds: materials, the BSP model, the actor's
// render record and its projections. Stand-ins until the rendering subsystem
// lands: the calls the actor makes do nothing yet. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"
#include "Engine/Movement/Primitive.h"

class AActor;
class AZoneInfo;

// One zone of a BSP model.
struct FZoneProperties {
  AZoneInfo* ZoneActor;  // the zone's actor, or null
};

// One BSP leaf: the zone it lies in.
struct FLeaf {
  INT iZone;
};

class UMaterial : public UObject {
  DECLARE_CLASS(UMaterial, UObject, 0, "Engine")

public:
  virtual ~UMaterial() { ConditionalDestroy(); }
  // The surface kind of impacts on this material.
  BYTE GetSurfaceType() const { return 0; }
};

class UModel : public UPrimitive {
  DECLARE_CLASS(UModel, UPrimitive, 0, "Engine")

public:
  static constexpr INT MaxZones = 64;

  TArray<FLeaf> Leaves;
  INT NumZones;
  FZoneProperties Zones[MaxZones];

  virtual ~UModel() { ConditionalDestroy(); }
  // Reference walkers (collection) see the zone actors; the stored form of
  // the model comes with the geometry.
  void Serialize(FArchive& Ar) override;
  using UObject::Modify;
  // Records the model for undo (nothing is recorded in this system).
  void Modify(INT DoTransArrays) { UObject::Modify(); }
  // Releases the spare capacity of the model's arrays.
  void ShrinkModel() { Leaves.Shrink(); }
  // The model's polygon list object (none yet).
  UObject* GetPolys() const { return nullptr; }
  // Recomputes the bounds from the polygons (nothing to do yet).
  void BuildBound() {}
};

// The actor's render record.
class FDynamicActor {
public:
  explicit FDynamicActor(AActor* InActor) : Actor(InActor) {}
  virtual ~FDynamicActor() = default;
  AActor* Actor;
};

// The render-side record of a light, owned by its actor.
class FDynamicLight {
public:
  explicit FDynamicLight(AActor* InActor) : Actor(InActor) {}
  virtual ~FDynamicLight() = default;
  AActor* Actor;
};

// Reference-counted projection data.
struct FProjectorRenderInfo {
  UMaterial* Material = nullptr;
  UMaterial* Texture = nullptr;
  // Drops one reference (no record is shared yet).
  void RemoveReference() {}
};

// A precomputed projection, owned by its actor.
struct FStaticProjectorInfo {
  FProjectorRenderInfo* RenderInfo = nullptr;
  UMaterial* BitmapMaterial = nullptr;
};
