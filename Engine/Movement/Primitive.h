// The collision primitive base: what an actor collides as. The base models an
// actor as its collision cylinder (vertical axis through Location, radius
// CollisionRadius, half-height CollisionHeight); meshes, static meshes, the
// BSP model, terrain and volumes replace the checks they know better. A check
// returns 0 when it finds a hit (an overlap for PointCheck) and has filled the
// record, non-zero otherwise. Engine code may include it.
#pragma once

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"

class AActor;

class UPrimitive : public UObject {
  DECLARE_CLASS(UPrimitive, UObject, 0, "Engine")

public:
  FBox BoundingBox;        // bounds in the primitive's own space
  FSphere BoundingSphere;

  virtual ~UPrimitive() { ConditionalDestroy(); }

  // Stored form after the object's: the bounding box (minimum, maximum, the
  // valid byte) and the bounding sphere.
  void Serialize(FArchive& Ar) override;

  // Operations UPrimitive adds, in slot order.
  virtual UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                           DWORD ExtraNodeFlags);
  virtual UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                          const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags);
  virtual FBox GetRenderBoundingBox(const AActor* Owner);
  virtual FSphere GetRenderBoundingSphere(const AActor* Owner);
  virtual FBox GetCollisionBoundingBox(const AActor* Owner) const;
  virtual UBOOL UseCylinderCollision(const AActor* Owner) { return 1; }
  virtual void Illuminate(AActor* Owner, UBOOL bDynamic) {}
  virtual FVector GetEncroachExtent(AActor* Owner);
  virtual FVector GetEncroachCenter(AActor* Owner);
};

// The cylinder checks of the base, shared with the level's collision hash:
// a box of half-size Extent at Location against Owner's cylinder, and a line
// or box swept from Start to End against it.
UBOOL CylinderPointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent);
UBOOL CylinderLineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                        const FVector& Extent);

// A world-space box against a box of half-size Extent at Location (touching
// boxes overlap), and a line or box swept from Start to End against it. Hits
// carry no actor; the caller names it.
UBOOL BoxPointCheck(FCheckResult& Result, const FBox& Box, const FVector& Location, const FVector& Extent);
UBOOL BoxLineCheck(FCheckResult& Result, const FBox& Box, const FVector& End, const FVector& Start,
                   const FVector& Extent);
