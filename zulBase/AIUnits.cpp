// Units and unit controllers: membership, effectiveness, the centroid, the
// fake threat, suppression forwarding and fear spreading, with their natives,
// event and registration.
#include "zulBase/AIUnits.h"

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "zulBase/zulBaseNames.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulSVehicle.h"

// A unit answers questions about its members and sub-units, and its controller spreads fear over
// the nodes in its formation cache. Strength and centroid are computed from the member slots, with
// the centroid also descending through sub-units and kept for a while between refreshes.
// Suppression and berserk questions are passed to the controller. The fake threat is a far point
// chosen from the cover around a node, while fear costs are written into the nodes themselves and
// reported to the game info.
IMPLEMENT_CLASS(AUnit)
BEGIN_SCRIPT_LAYOUT(AUnit)
  SCRIPT_PROPERTY(Leader, 0)
  SCRIPT_FIXED_ARRAY(Members, 0)
  SCRIPT_PROPERTY(MemberCount, 0)
  SCRIPT_FIXED_ARRAY(SubUnits, 0)
  SCRIPT_PROPERTY(SubUnitCount, 0)
  SCRIPT_BOOL(UnitFlags, bAdvancing, ThisClass::bAdvancing, 0)
  SCRIPT_BOOL(UnitFlags, bFixedCompassSlot, ThisClass::bFixedCompassSlot, 0)
  SCRIPT_BOOL(UnitFlags, bHiddenOnCompass, ThisClass::bHiddenOnCompass, 0)
  SCRIPT_PROPERTY(TargetUnit, 0)
  SCRIPT_PROPERTY(UnitController, 0)
  SCRIPT_PROPERTY(FormationNode, 0)
  SCRIPT_PROPERTY(PreviousFormationNode, 0)
  SCRIPT_PROPERTY(FormationYaw, 0)
  SCRIPT_PROPERTY(PreviousFormationYaw, 0)
  SCRIPT_PROPERTY(FormationRadius, 0)
  SCRIPT_PROPERTY(UnitNodes, 0)
  SCRIPT_PROPERTY(InitialMemberCount, 0)
  SCRIPT_PROPERTY(Centroid, 0)
  SCRIPT_PROPERTY(DummyThreat, 0)
  SCRIPT_PROPERTY(UnitSkill, 0)
  SCRIPT_PROPERTY(CentroidRefreshTime, 0)
  SCRIPT_PROPERTY(ParentUnit, 0)
  SCRIPT_PROPERTY(Vehicle, 0)
  SCRIPT_PROPERTY(CompassSlot, 0)
  SCRIPT_PROPERTY(TileKind, 0)
  SCRIPT_PROPERTY(PulseTime, 0)
  SCRIPT_PROPERTY(PulseDuration, 0)
END_SCRIPT_LAYOUT(AUnit)
IMPLEMENT_CLASS(AMultiplayerUnit)
SCRIPT_LAYOUT_EMPTY(AMultiplayerUnit)

BEGIN_SCRIPT_STRUCT(FNavPointCacheEntry, "NavPointCacheEntry")
  SCRIPT_PROPERTY(Node, 0)
  SCRIPT_PROPERTY(Distance, 0)
  SCRIPT_BOOL(EntryFlags, bVisible, FNavPointCacheEntry::bVisible, 0)
END_SCRIPT_STRUCT(FNavPointCacheEntry)
SCRIPT_STRUCT_HOME(FNavPointCacheEntry, AUnitController)

IMPLEMENT_CLASS(AUnitController)
BEGIN_SCRIPT_LAYOUT(AUnitController)
  SCRIPT_PROPERTY(Unit, 0)
  SCRIPT_PROPERTY(FormationCache, 0)
  SCRIPT_PROPERTY(FearCostAmount, 0)
  SCRIPT_PROPERTY(FearRadius, 0)
END_SCRIPT_LAYOUT(AUnitController)

BEGIN_SCRIPT_EVENT(AUnit, GetUnitTypeName, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(AUnit, GetUnitTypeName)
BEGIN_SCRIPT_NATIVE_FUNCTION(AUnit, CalculateDummyThreat, -1, 0)
  SCRIPT_PARM(Node, 0)
END_SCRIPT_NATIVE_FUNCTION(AUnit, CalculateDummyThreat, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AUnitController, SetFearCost, -1, 0)
  SCRIPT_PARM(Source, 0)
  SCRIPT_PARM(Team, 0)
END_SCRIPT_NATIVE_FUNCTION(AUnitController, SetFearCost, -1)

FNativeEntry GzulBaseAUnitNatives[] = {
    MAP_NATIVE(AUnit, execCalculateDummyThreat)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AUnit)
FNativeEntry GzulBaseAUnitControllerNatives[] = {
    MAP_NATIVE(AUnitController, execSetFearCost)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AUnitController)

namespace {

// The member slots and sub-unit slots read: never more than the arrays hold,
// whatever the counts say.
INT MemberSlots(const AUnit* Unit) { return Clamp(Unit->MemberCount, 0, (INT)AUnit::MAX_MEMBERS); }
// A negative count reads as 0, which leaves the loops empty.
INT SubUnitSlots(const AUnit* Unit) { return Clamp(Unit->SubUnitCount, 0, (INT)AUnit::MAX_SUBUNITS); }

}  // namespace

// The names are registered first because the event is raised by one of them.
FString AUnit::eventGetUnitTypeName() {
  zulBase_RegisterNames();
  AUnit_eventGetUnitTypeName_Parms Parms;
  RaiseScriptEvent(this, ZULBASE_GetUnitTypeName, &Parms);
  return Parms.ReturnValue;
}

// The test of TargetUnit matters: without it a pawn with no unit would match a unit with no
// target.
INT AUnit::IsInTargetUnit(AzulPawn* Pawn) { return Pawn && TargetUnit && Pawn->Unit == TargetUnit; }

// Empty slots and members without HitPoints are left out, so this can be lower than MemberCount.
INT AUnit::GetNumActiveMembers() {
  if (MemberCount < 1 || InitialMemberCount == 0)
    return 0;
  INT Active = 0;
  for (INT i = 0; i < MemberSlots(this); i++)
    Active += Members[i] && Members[i]->HitPoints > 0;
  return Active;
}

// Averages a 0 to 3 health score over the initial member count, so losses lower it. With four at
// the start, two healthy members (3 each), one at 60 percent (2) and one gone give 8 / 4 = 2; the
// division rounds down. The zero test on InitialMemberCount also guards that division.
INT AUnit::GetUnitEffectiveness() {
  if (MemberCount < 1 || InitialMemberCount == 0)
    return 0;
  INT Points = 0;
  for (INT i = 0; i < MemberSlots(this); i++) {
    AzulPawn* Member = Members[i];
    if (!Member)
      continue;
    // The class default's HitPoints serve as full health, so members of different classes are
    // measured by their own scale: 45 of 60 is 75 percent and scores 2.
    const AzulPawn* Default = (const AzulPawn*)Member->GetClass()->GetDefaultObject();
    const INT DefaultHealth = Default ? Default->HitPoints : 0;
    if (DefaultHealth <= 0)
      continue;  // no measure of health: no points
    // The ratio in single precision, then scaled: 30 of 100 is 30 points.
    const FLOAT Ratio = (FLOAT)Member->HitPoints / (FLOAT)DefaultHealth;
    const INT Percent = (INT)(100.0f * Ratio);
    Points += Percent >= 80 ? 3 : Percent >= 50 ? 2 : Percent >= 30 ? 1 : 0;
  }
  return Points / (INT)InitialMemberCount;
}

// The position is copied before the refresh, so the call that triggers a recalculation still
// returns the earlier centroid and the next call gets the new one.
FVector AUnit::GetUnitCentroid() {
  const FVector Result = Centroid;
  // Every role refreshes: no other code keeps the authority's centroid.
  const FLOAT Now = LevelTime();
  if (CentroidRefreshTime < Now) {
    CalculateUnitCentroid();
    CentroidRefreshTime = Now + CentroidRefreshInterval;
  }
  return Result;
}

// Each calculation starts with an empty list, since a unit left in it would be skipped.
INT AUnit::CalculateUnitCentroid() {
  TArray<AUnit*> Visited;
  return CalculateUnitCentroidVisiting(Visited);
}

// Returns how many members went into the result. Visited keeps a unit reached by two paths from
// being counted twice and ends the recursion if units contain one another, which is why this unit
// is added before its sub-units are walked.
INT AUnit::CalculateUnitCentroidVisiting(TArray<AUnit*>& Visited) {
  Visited.AddItem(this);
  FVector Sum(0.f, 0.f, 0.f);
  INT Count = 0;
  for (INT i = 0; i < SubUnitSlots(this); i++) {
    AUnit* Sub = SubUnits[i];
    if (!Sub || Visited.FindItemIndex(Sub) != INDEX_NONE)
      continue;
    // The call also updates the sub-unit's own Centroid, which the next step reads. Three members
    // averaging x = 100 and one own member at x = 500 give (300 + 500) / 4 = 200.
    const INT SubCount = Sub->CalculateUnitCentroidVisiting(Visited);
    // A sub-unit weighs by its members, so the result is the mean of all.
    Sum += Sub->Centroid * (FLOAT)SubCount;
    Count += SubCount;
  }
  // Members count here whatever their health, unlike in GetNumActiveMembers.
  for (INT i = 0; i < MemberSlots(this); i++) {
    if (!Members[i])
      continue;
    Sum += Members[i]->GetLocationAsIfStanding();
    Count++;
  }
  // With nobody to count, the last centroid stays, and the division by zero is avoided.
  if (Count >= 1)
    Centroid = Sum / (FLOAT)Count;
  return Count;
}

// Without a controller, this and the next two answers are 0.
FLOAT AUnit::GetSuppressionLevelAnalog() { return UnitController ? UnitController->GetSuppressionLevelAnalog() : 0.f; }
BYTE AUnit::GetSuppressionLevel() { return UnitController ? UnitController->GetSuppressionLevel() : 0; }
INT AUnit::IsBerserk() { return UnitController ? UnitController->IsBerserk() : 0; }

// Picks the sector in which the node has cover and the most directly reachable nodes have it too,
// then puts the threat far out in that direction. Bit n of the cover bytes stands for sector n.
void AUnit::CalculateDummyThreat(UActorLite* Node) {
  const BYTE* Cover = Node ? NodeCoverBits(Node) : nullptr;
  INT BestSector = -1;
  INT BestCount = 0;
  if (Cover) {
    const BYTE Upright = Cover[1] | Cover[2];
    for (INT Sector = 0; Sector < 8; Sector++) {
      if (!(Upright & (1 << Sector)))
        continue;
      INT Count = 0;
      for (INT i = 0; i < Node->PathList.Num(); i++) {
        UReachSpec* Reach = Node->PathList(i);
        const BYTE* EndCover = Reach && Reach->End ? NodeCoverBits(Reach->End) : nullptr;
        Count += EndCover && ((EndCover[1] | EndCover[2]) & (1 << Sector));
      }
      // The strict comparison lets the lowest sector win a tie and rejects a sector no neighbour
      // shares.
      if (Count > BestCount) {
        BestCount = Count;
        BestSector = Sector;
      }
    }
  }
  if (BestSector < 0) {
    DummyThreat = FVector(0.f, 0.f, 0.f);
    return;
  }
  // A full turn is 65536 units, so 8192 is 45 degrees. Sector 2 gives yaw 16384, or 90 degrees,
  // and a point 10000 along +Y from the node.
  DummyThreat = NodeLocation(Node) + FRotator(0, BestSector * 8192, 0).Vector() * 10000.f;
}

void AUnit::execCalculateDummyThreat(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UActorLite, Node);
  P_FINISH;
  CalculateDummyThreat(Node);
}
IMPLEMENT_FUNCTION(AUnit, -1, execCalculateDummyThreat)

void AUnitController::SetFearCost(AActor* Source, INT Team) {
  // Team indexes the node's cost array below, so only 0 and 1 may pass.
  if (!Source || !XLevel || Team < 0 || Team > 1)
    return;
  AGameInfo* Game = LevelInfo ? LevelInfo->GameInfo : nullptr;
  // Without a game info the cap is 0, and the clamp below then sets the costs of the nodes reached
  // to 0.
  const INT MaxCost = Game ? Game->MaxFearCost : 0;
  for (INT i = 0; i < FormationCache.Num(); i++) {
    UActorLite* Node = FormationCache(i).Node;
    INT* Costs = Node ? NodeFearCosts(Node) : nullptr;
    if (!Costs)
      continue;
    const FVector Where = NodeLocation(Node);
    const FLOAT Distance = (Where - Source->Location).Size();
    // Passing this test means FearRadius is above 0, which the division below relies on.
    if (!(Distance < FearRadius))
      continue;
    FCheckResult Hit(1.f);
    // Only whether something blocks the line matters, so TB_AnyHit lets the trace end at any hit.
    if (!XLevel->SingleLineCheck(Hit, this, Where, Source->Location, TB_Movers | TB_WorldBsp | TB_WorldActors | TB_AnyHit))
      continue;  // hidden from the source
    const FLOAT FallOff = Clamp((FearRadius - Distance) / FearRadius, 0.f, 1.f);
    const FLOAT Amount = (FLOAT)FearCostAmount * FallOff;
    // The old cost is doubled before the new amount is added, so repeated scares climb fast. With
    // FearCostAmount 100, radius 1000 and distance 250 the amount is 75, and successive calls give
    // 75, 225 and 525 until MaxCost stops them.
    Costs[Team] = Clamp((INT)(Amount + 2.f * (FLOAT)Costs[Team]), 0, MaxCost);
    if (Costs[Team] > 0 && Game)
      Game->AddFearedNode(Node);
  }
}

void AUnitController::execSetFearCost(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, Source);
  P_GET_INT(Team);
  P_FINISH;
  SetFearCost(Source, Team);
}
IMPLEMENT_FUNCTION(AUnitController, -1, execSetFearCost)
