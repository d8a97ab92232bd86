// Squads of the soldier AI (package "zulBase"): the unit with its members,
// sub-units and formation state, the multiplayer unit, and the unit
// controller base with its formation cache, fear spreading and the
// suppression and berserk questions its AI subclasses answer. Main thread
// only; game code and the AI package may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class AzulPawn;
class AzulSVehicle;
class AUnitController;
class UActorLite;

struct AUnit_eventGetUnitTypeName_Parms {
  FString ReturnValue;
};
struct AUnit_execCalculateDummyThreat_Parms {
  UActorLite* Node;
};

// A squad: up to six member pawns and three sub-units.
class AUnit : public AActor {
  DECLARE_CLASS(AUnit, AActor, 0, "zulBase")

public:
  enum { MAX_MEMBERS = 6, MAX_SUBUNITS = 3 };
  static constexpr DWORD bAdvancing = 0x80000000u;  // the unit advances in formation
  static constexpr DWORD bFixedCompassSlot = 0x40000000u;  // the HUD shows it in its fixed compass slot
  static constexpr DWORD bHiddenOnCompass = 0x20000000u;   // the HUD shows no marker for it
  // How often a network copy refreshes its cached centroid, in seconds.
  static constexpr FLOAT CentroidRefreshInterval = 0.33f;

  AzulPawn* Leader;
  AzulPawn* Members[MAX_MEMBERS];
  INT MemberCount;
  AUnit* SubUnits[MAX_SUBUNITS];
  INT SubUnitCount;
  DWORD UnitFlags;
  AUnit* TargetUnit;  // the enemy unit being engaged
  AUnitController* UnitController;
  UActorLite* FormationNode;
  UActorLite* PreviousFormationNode;
  INT FormationYaw;
  INT PreviousFormationYaw;
  FLOAT FormationRadius;
  TArrayNoInit<UActorLite*> UnitNodes;
  BYTE InitialMemberCount;  // 0: an inactive unit
  FVector Centroid;         // mean standing location of the members
  FVector DummyThreat;      // fake threat location (CalculateDummyThreat)
  BYTE UnitSkill;
  FLOAT CentroidRefreshTime;
  // What the HUD shows of the unit: the unit it is a sub-unit of, the vehicle
  // it rides, its compass slot (0 none, 1 or 2), its tile kind (0, 1, 2; 3 or
  // more none) and the pulse of its tile (seconds left and its length).
  AUnit* ParentUnit;
  AzulSVehicle* Vehicle;
  BYTE CompassSlot;
  BYTE TileKind;
  FLOAT PulseTime;
  FLOAT PulseDuration;

  virtual ~AUnit() { ConditionalDestroy(); }

  // 1 when Pawn is in this unit's target unit.
  INT IsInTargetUnit(AzulPawn* Pawn);
  // Members alive; 0 for an inactive unit.
  INT GetNumActiveMembers();
  // 0 (spent) to 3 (complete and healthy): member health points over the
  // initial member count.
  INT GetUnitEffectiveness();
  // The cached centroid as it stood on entry; refreshed every 0.33 s of level
  // time, so a refresh shows from the next call.
  FVector GetUnitCentroid();
  // Recomputes Centroid from the members and sub-units; returns the members
  // counted (0 leaves Centroid unchanged).
  INT CalculateUnitCentroid();
  // Forwarded to the unit's controller; the defaults without one.
  FLOAT GetSuppressionLevelAnalog();
  BYTE GetSuppressionLevel();
  INT IsBerserk();
  // A believable threat direction from the cover layout around Node.
  void CalculateDummyThreat(UActorLite* Node);
  // The unit kind's name as script gives it; empty without the event.
  FString eventGetUnitTypeName();

  DECLARE_FUNCTION(execCalculateDummyThreat);

private:
  // CalculateUnitCentroid with the units already counted (a cycle of
  // sub-units counts each unit once).
  INT CalculateUnitCentroidVisiting(TArray<AUnit*>& Visited);
};

// The unit class of multiplayer games; script only.
class AMultiplayerUnit : public AUnit {
  DECLARE_CLASS(AMultiplayerUnit, AUnit, 0, "zulBase")

public:
  virtual ~AMultiplayerUnit() { ConditionalDestroy(); }
};

// One point of a unit controller's formation cache.
struct FNavPointCacheEntry {
  static constexpr DWORD bVisible = 0x80000000u;  // the formation point sees it
  UActorLite* Node;
  FLOAT Distance;  // from the formation point when added
  DWORD EntryFlags;
};

struct AUnitController_execSetFearCost_Parms {
  AActor* Source;
  INT Team;
};

// The controller that decides for a unit.
class AUnitController : public AActor {
  DECLARE_CLASS(AUnitController, AActor, 0, "zulBase")

public:
  AUnit* Unit;
  TArrayNoInit<FNavPointCacheEntry> FormationCache;
  INT FearCostAmount;
  FLOAT FearRadius;

  virtual ~AUnitController() { ConditionalDestroy(); }

  // Operations AUnitController adds, in slot order; the AI subclasses answer.
  virtual FLOAT GetSuppressionLevelAnalog() { return 0.f; }
  virtual BYTE GetSuppressionLevel() { return 0; }
  virtual INT IsBerserk() { return 0; }

  // Spreads fear of Source over the formation cache's points that see it,
  // for Team's entry (0 or 1) of their fear costs.
  void SetFearCost(AActor* Source, INT Team);

  DECLARE_FUNCTION(execSetFearCost);
};

extern FNativeEntry GzulBaseAUnitNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AUnit)
extern FNativeEntry GzulBaseAUnitControllerNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AUnitController)
