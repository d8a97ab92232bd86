// Navigation points, full and light-weight, and the route edge UReachSpec.
// Engine code may include it.
#pragma once

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"

class AInventorySpot;
class AMover;
class APickup;
class ALadderVolume;

class ANavigationPoint : public AActor {
  DECLARE_CLASS(ANavigationPoint, AActor, 0, "Engine")

public:
  // Node data: the route search's bookkeeping, the claim, cover and team.
  // NavFlags.
  static constexpr DWORD bNotDestination = 0x40000000u;  // never chosen as a destination
  static constexpr DWORD bNoFormation = 0x20000000u;     // kept out of formations and nearest-point searches
  static constexpr DWORD bVehicleOccupied = 0x10000000u; // a vehicle stands on it (the light point's bit too)
  static constexpr DWORD bAvoided = 0x08000000u;
  static constexpr DWORD bObstructed = 0x04000000u;
  static constexpr DWORD bClosed = 0x02000000u;
  static constexpr DWORD bSpecialPath = 0x00002000u;
  static constexpr DWORD bTankNode = 0x00000800u;
  // RouteFlags.
  static constexpr DWORD bRouteGoal = 0x80000000u;
  static constexpr DWORD bNextRouteGoal = 0x40000000u;

  INT VisitedCost;  // 10000000: not visited by the running search
  UActorLite* NextQueued;
  UActorLite* PrevQueued;
  UActorLite* RouteParent;
  INT NodeCost;
  INT BaseCost;
  INT TempCost;
  INT FearCost[2];
  DWORD NavFlags;
  INT FormationUseCount;
  FLOAT CoverCheckDistance;
  DWORD RouteFlags;
  APawn* ClaimedBy;
  BYTE CoverBits[3];
  BYTE Team;
  // What the controller's moves and routes read, after the rest; the light
  // point has the same fields.
  static constexpr DWORD bPrepareOnArrival = 0x80000000u;      // SuggestMovePreparation before a move to it
  static constexpr DWORD bPrepareOnSpecialPath = 0x40000000u;  // the same along a special edge
  static constexpr DWORD bNoSerpentine = 0x20000000u;          // moves to it do not weave
  static constexpr DWORD bNoSerpentineAlt = 0x10000000u;       // the same, set by other means
  static constexpr DWORD bCarriesSound = 0x08000000u;
  DWORD MoveHintFlags;
  APickup* InventoryCache;   // the pickup registered at the node
  FLOAT InventoryDistance;   // node to that pickup

  // Per posture (prone, crouched, standing) of CoverBits: the eye height
  // above the floor and the share of CoverCheckDistance its rays reach.
  struct FCoverLevel {
    FLOAT EyeHeight;
    FLOAT LengthScale;
  };
  static const FCoverLevel CoverLevels[3];

  virtual ~ANavigationPoint() { ConditionalDestroy(); }
  // UObject. The actor's form; points saved before the kind bits existed
  // (licensee version below 11) get the full-actor bit.
  void Serialize(FArchive& Ar) override;

  // Operations ANavigationPoint adds, in slot order.
  virtual void InitForPathFinding() {}
  virtual void FindBase() {}
  // Five parallel rays of Length from Start along Direction (centre, then
  // the corners of a 16-unit square around it); true at the first that hits,
  // with its hit location in HitLocation.
  virtual UBOOL CheckForCover(FVector Start, FVector Direction, FLOAT Length, FVector* HitLocation);
  // Measures CoverBits from the level: eight directions at the prone, crouched
  // and standing eye heights above the floor within 400 units below.
  virtual void EditDetermineCover();
  // Resets the node for one route search (Engine/Movement/RouteSearch.cpp).
  virtual void ClearForPathFinding(INT TeamIndex);
  virtual AInventorySpot* GetAInventorySpot() { return nullptr; }
  // Whether the cover byte of Posture (0 prone, 1 crouched, 2 standing)
  // covers the threat's sector; the double form needs the neighbouring
  // sector nearer the threat as well. The pawn is not read.
  virtual UBOOL ProvidesCoverFrom(const FVector& ThreatLocation, INT Posture, APawn* Pawn);
  virtual UBOOL ProvidesDoubleCoverFrom(const FVector& ThreatLocation, INT Posture, APawn* Pawn);

  // The first outgoing link whose end is Dest; null when none.
  UReachSpec* GetReachSpecTo(UActorLite* Dest);

  DECLARE_FUNCTION(execProvidesCoverFrom);
  DECLARE_FUNCTION(execProvidesDoubleCoverFrom);
  DECLARE_FUNCTION(execFindNearestUnclaimedNeighbor);
};

// A node at a door made of the movers tagged DoorTag.
class ADoor : public ANavigationPoint {
  DECLARE_CLASS(ADoor, ANavigationPoint, 0, "Engine")

public:
  FName DoorTag;   // tag of the door's movers
  AMover* MyDoor;  // first mover of the door's chain

  virtual ~ADoor() { ConditionalDestroy(); }
  // The door's geometry is its first mover.
  AActor* AssociatedLevelGeometry() override;
  // Whether Other is one of the door's movers.
  UBOOL HasAssociatedLevelGeometry(AActor* Other) override;
  // Chains the movers tagged DoorTag (and those of the first one's group)
  // behind MyDoor; reports a door without movers and movers shared by two
  // doors on the map-check channel.
  void InitForPathFinding() override;
};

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
  APickup* MarkedItem;  // the pickup the spot stands for

  virtual ~AInventorySpot() { ConditionalDestroy(); }
  AInventorySpot* GetAInventorySpot() override { return this; }
};

// A node at a ladder.
class ALadder : public ASmallNavigationPoint {
  DECLARE_CLASS(ALadder, ASmallNavigationPoint, 0, "Engine")

public:
  ALadderVolume* MyLadder;  // the ladder volume it stands in

  virtual ~ALadder() { ConditionalDestroy(); }
};

ENGINE_PLAIN_CLASS(AAutoLadder, ALadder, 0)
ENGINE_PLAIN_CLASS(APlayerStart, ASmallNavigationPoint, 0)
ENGINE_PLAIN_CLASS(ATeleporter, ASmallNavigationPoint, 0)
// A node that stands for a warp zone: reaching the zone reaches the node.
class AWarpZoneMarker : public ASmallNavigationPoint {
  DECLARE_CLASS(AWarpZoneMarker, ASmallNavigationPoint, 0, "Engine")

public:
  AZoneInfo* MarkedZone;

  virtual ~AWarpZoneMarker() { ConditionalDestroy(); }
};

// A light-weight navigation point: a plain object, not an actor.
class UNavigationPointLite : public UActorLite {
  DECLARE_CLASS(UNavigationPointLite, UActorLite, 0, "Engine")

public:
  // Node data, as on ANavigationPoint; NavFlags and RouteFlags have the same
  // bits except these two.
  static constexpr DWORD bSpecialPath = 0x00040000u;
  static constexpr DWORD bTankNode = 0x00020000u;

  FLOAT CollisionRadius;
  FLOAT CollisionHeight;
  FVector Location;
  FRotator Rotation;
  FName NodeName;
  APhysicsVolume* PhysicsVolume;
  BYTE Physics;
  UActorLite* NextQueued;
  UActorLite* PrevQueued;
  UActorLite* RouteParent;
  APawn* ClaimedBy;
  INT VisitedCost;
  INT NodeCost;
  INT BaseCost;
  INT TempCost;
  INT FearCost[2];
  DWORD NavFlags;
  BYTE CoverBits[3];
  BYTE Team;
  DWORD RouteFlags;
  APickup* InventoryCache;
  FLOAT InventoryDistance;
  DWORD MoveHintFlags;  // ANavigationPoint's bits
  INT FormationUseCount;  // the formation caches holding the point

  virtual ~UNavigationPointLite() { ConditionalDestroy(); }
  // Operations UNavigationPointLite adds after UObject's.
  // Resets the node for one route search (Engine/Movement/RouteSearch.cpp).
  virtual void ClearForPathFinding(INT TeamIndex);
  virtual AInventorySpot* GetAInventorySpot() { return nullptr; }

  // As ANavigationPoint's.
  UBOOL ProvidesCoverFrom(const FVector& ThreatLocation, INT Posture);
  UBOOL ProvidesDoubleCoverFrom(const FVector& ThreatLocation, INT Posture);
  UReachSpec* GetReachSpecTo(UActorLite* Dest);

  DECLARE_FUNCTION(execProvidesCoverFrom);
  DECLARE_FUNCTION(execProvidesDoubleCoverFrom);
  DECLARE_FUNCTION(execFindNearestUnclaimedNeighbor);
  DECLARE_FUNCTION(execSetLocation);
};

ENGINE_PLAIN_CLASS(UPathNodeLite, UNavigationPointLite, 0)
// A route edge: how a pawn gets from Start to End.
class UReachSpec : public UObject {
  DECLARE_CLASS(UReachSpec, UObject, 0, "Engine")

public:
  SWORD Distance;
  SWORD CollisionRadius;
  SWORD CollisionHeight;
  SWORD MaxLandingSpeed;
  UActorLite* Start;
  UActorLite* End;
  INT ReachFlags;
  BYTE bSpecialPath;
  BYTE CoverProne;
  BYTE CoverCrouch;
  BYTE CoverStand;

  virtual ~UReachSpec() { ConditionalDestroy(); }
  // Whether a pawn of that size, move flags and safe fall speed may take the
  // edge (ControllerRoutes.cpp).
  UBOOL supports(INT iRadius, INT iHeight, INT MoveFlags, INT iMaxFallVelocity);
  // The same without the size test (vehicles and searches that ignore size).
  UBOOL supports_NoSize(INT MoveFlags, INT iMaxFallVelocity);
};

// Reading a route node of either kind (anything else reads as an actor):
// where it stands, its cylinder, its move hints and its pickup.
inline FVector NodeLocation(UActorLite* Node) {
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->Location;
  return ((AActor*)Node)->Location;
}
inline FLOAT NodeCollisionRadius(UActorLite* Node) {
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->CollisionRadius;
  return ((AActor*)Node)->CollisionRadius;
}
inline FLOAT NodeCollisionHeight(UActorLite* Node) {
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->CollisionHeight;
  return ((AActor*)Node)->CollisionHeight;
}
// The node's two fear costs (team 1, team 2) and its three cover bytes
// (prone, crouched, standing); null for what is no navigation point.
inline INT* NodeFearCosts(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return Nav->FearCost;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->FearCost;
  return nullptr;
}
inline BYTE* NodeCoverBits(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return Nav->CoverBits;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return Lite->CoverBits;
  return nullptr;
}
// The node's count of formation caches holding it; null for what is no
// navigation point.
inline INT* NodeFormationUseCount(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return &Nav->FormationUseCount;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return &Lite->FormationUseCount;
  return nullptr;
}
// The node's word of move hints; 0 for what is no navigation point.
inline DWORD* NodeMoveHints(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return &Nav->MoveHintFlags;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return &Lite->MoveHintFlags;
  return nullptr;
}
inline UBOOL NodeHasHint(UActorLite* Node, DWORD Hint) {
  const DWORD* Hints = Node ? NodeMoveHints(Node) : nullptr;
  return Hints && (*Hints & Hint);
}
// The node's NavFlags and claimer, whichever kind it is; null for what is no
// node.
inline DWORD* NodeNavFlags(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return &Nav->NavFlags;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return &Lite->NavFlags;
  return nullptr;
}
inline APawn** NodeClaimer(UActorLite* Node) {
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return &Nav->ClaimedBy;
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return &Lite->ClaimedBy;
  return nullptr;
}
// The node's edge to Dest, whichever kind it is; null for what is no node.
UReachSpec* NodeReachSpecTo(UActorLite* Node, UActorLite* Dest);
// The pawn that claimed the node; null when free or for what is no node.
APawn* NodeClaimedBy(UActorLite* Node);
// Raises SuggestMovePreparation on a node of either kind; true when it
// arranged a preparation (ControllerLatentMoves.cpp).
UBOOL NodeSuggestMovePreparation(UActorLite* Node, APawn* Other);
