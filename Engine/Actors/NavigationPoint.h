// Navigation points, full and light-weight, and the route edge UReachSpec.
// Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class AInventorySpot;

class ANavigationPoint : public AActor {
  DECLARE_CLASS(ANavigationPoint, AActor, 0, "Engine")

public:
  virtual ~ANavigationPoint() { ConditionalDestroy(); }
  // Operations ANavigationPoint adds, in slot order (path building comes
  // with navigation).
  virtual void InitForPathFinding() {}
  virtual void FindBase() {}
  virtual UBOOL CheckForCover(FVector A, FVector B, FLOAT Radius, FVector* Out) { return 0; }
  virtual void EditDetermineCover() {}
  virtual void ClearForPathFinding(INT bFull) {}
  virtual AInventorySpot* GetAInventorySpot() { return nullptr; }
  virtual UBOOL ProvidesCoverFrom(const FVector& From, INT Flags, APawn* Pawn) { return 0; }
  virtual UBOOL ProvidesDoubleCoverFrom(const FVector& From, INT Flags, APawn* Pawn) { return 0; }
};

ENGINE_PLAIN_CLASS(ADoor, ANavigationPoint, 0)
ENGINE_PLAIN_CLASS(AAutoDoor, ADoor, 0)
ENGINE_PLAIN_CLASS(AJumpDest, ANavigationPoint, 0)
ENGINE_PLAIN_CLASS(AJumpPad, ANavigationPoint, 0)
ENGINE_PLAIN_CLASS(ALiftCenter, ANavigationPoint, 0)
ENGINE_PLAIN_CLASS(ALiftExit, ANavigationPoint, 0)
ENGINE_PLAIN_CLASS(APathNode, ANavigationPoint, 0)
ENGINE_PLAIN_CLASS(ASmallNavigationPoint, ANavigationPoint, 0)
ENGINE_PLAIN_CLASS(AAIMarker, ASmallNavigationPoint, 0)

class AInventorySpot : public ASmallNavigationPoint {
  DECLARE_CLASS(AInventorySpot, ASmallNavigationPoint, 0, "Engine")

public:
  virtual ~AInventorySpot() { ConditionalDestroy(); }
  AInventorySpot* GetAInventorySpot() override { return this; }
};

ENGINE_PLAIN_CLASS(ALadder, ASmallNavigationPoint, 0)
ENGINE_PLAIN_CLASS(AAutoLadder, ALadder, 0)
ENGINE_PLAIN_CLASS(APlayerStart, ASmallNavigationPoint, 0)
ENGINE_PLAIN_CLASS(ATeleporter, ASmallNavigationPoint, 0)
ENGINE_PLAIN_CLASS(AWarpZoneMarker, ASmallNavigationPoint, 0)

// A light-weight navigation point: a plain object, not an actor.
class UNavigationPointLite : public UActorLite {
  DECLARE_CLASS(UNavigationPointLite, UActorLite, 0, "Engine")

public:
  virtual ~UNavigationPointLite() { ConditionalDestroy(); }
  // Operations UNavigationPointLite adds after UObject's.
  virtual void ClearForPathFinding(INT bFull) {}
  virtual AInventorySpot* GetAInventorySpot() { return nullptr; }
};

ENGINE_PLAIN_CLASS(UPathNodeLite, UNavigationPointLite, 0)
ENGINE_PLAIN_CLASS(UReachSpec, UObject, 0)
