// The AI squads' controllers (package "zulAI"): the suppression the AI
// controller keeps, the infantry controller's berserk state, and the
// formation cache: the navigation points around the unit's formation point
// that its members may take up (FormationCache.cpp). Main thread only.
#pragma once

#include "zulBase/AIUnits.h"

struct AUnitControllerAI_execBuildFormationNavPointCache_Parms {
  INT MinEntries;
};
struct AUnitControllerAI_execFormationDirection_Parms {
  UActorLite* Node;
  INT ReturnValue;
};

class AUnitControllerAI : public AUnitController {
  DECLARE_CLASS(AUnitControllerAI, AUnitController, 0, "zulAI")

public:
  FLOAT SuppressionLevel;  // 1.0 or more: the squad is suppressed (script keeps it)

  virtual ~AUnitControllerAI() { ConditionalDestroy(); }
  FLOAT GetSuppressionLevelAnalog() override { return SuppressionLevel; }
  BYTE GetSuppressionLevel() override { return SuppressionLevel >= 1.0f ? 1 : 0; }

  // A point turned away by the flood, kept for the widening.
  struct REJECT_STRUCT {
    UActorLite* Node;
    BYTE bProcessed;
  };
  // Rebuilds FormationCache around the unit's formation point: releases the
  // old points' use counts, floods the network within FormationRadius,
  // widens the radius while fewer than MinEntries points were found, adds
  // the usable tank corner points and claims the new points.
  void BuildFormationNavPointCache(INT MinEntries);
  // Floods from every present entry with the unit's radius; nothing without
  // a unit.
  void ExpandFormationNavPointCache();
  // The yaw a formation at Node faces: toward the leader's first threat,
  // else the covered sector nearest FormationYaw, else FormationYaw.
  INT FormationDirection(UActorLite* Node);
  INT IsAlreadyInCache(UActorLite* Node);
  // Depth first from Node: points nearer than Radius enter the cache, the
  // others go to Rejected. Iterative, so a large network cannot overflow
  // the stack.
  void RecursiveBuildFormationNavPointCache(UActorLite* Node, FLOAT Radius, TArray<REJECT_STRUCT>& Rejected);
  // Admits the unprocessed rejected points within Radius (inclusive) and
  // their neighbours one level deep.
  void ProcessRejectedNodes(FLOAT Radius, TArray<REJECT_STRUCT>& Rejected);

  DECLARE_FUNCTION(execBuildFormationNavPointCache);
  DECLARE_FUNCTION(execExpandFormationNavPointCache);
  DECLARE_FUNCTION(execFormationDirection);

private:
  // The formation point's location (zero without one).
  FVector FormationOrigin();
  // Appends {Node, Distance, visibility from the formation point}.
  void AddCacheEntry(UActorLite* Node, FLOAT Distance);
  // The far end of Leg when the flood may consider it: not a link kept out of
  // formations, not a point kept out of them, not yet in the cache.
  UActorLite* FloodCandidate(UReachSpec* Leg);
  // The ends of Node's links that the flood may consider, in link order.
  template <class TVisit>
  void WalkSpecs(UActorLite* Node, TVisit&& Visit);
};

class AUnitControllerAIInfantry : public AUnitControllerAI {
  DECLARE_CLASS(AUnitControllerAIInfantry, AUnitControllerAI, 0, "zulAI")

public:
  FLOAT BerserkStartTime;  // level time; 0 or less: never
  FLOAT BerserkDuration;

  virtual ~AUnitControllerAIInfantry() { ConditionalDestroy(); }
  // Berserk from the start through exactly BerserkDuration seconds.
  INT IsBerserk() override;
};

extern FNativeEntry GzulAIAUnitControllerAINatives[];
DECLARE_NATIVE_LOOKUP(zulAI, AUnitControllerAI)
