// The soldier mind's destination search: candidates from the unit's
// formation cache or the level, the node tests, cover, vantage and retreat
// classes, the class filter and the scores; whether the soldier's cover
// still holds, the farthest point from a danger, and a grenade's points.
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "zulAI/AIMoveMath.h"
#include "zulAI/Mind.h"
#include "zulAI/UnitControllersAI.h"
#include "zulBase/AIUnits.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulPawn.h"

// Never destroyed: their stores come from the engine's allocator, which is
// gone when static destructors run.
TArray<AMind::SNodeScore>& gPreCandidateNodes = *new TArray<AMind::SNodeScore>;
// Both scratch arrays are shared by every AMind, so a search must run to its end before another
// starts; a nested one would empty the entries the outer search still reads.
TArray<AMind::SNodeScore>& gCandidateNodes = *new TArray<AMind::SNodeScore>;

namespace {

constexpr DWORD TRACE_Vantage = 0x286;
// Height of the viewing eye above the floor of a candidate point, used by HasVantage when it
// traces to the target.
constexpr FLOAT VantageEyeHeight = 168.f;
constexpr FLOAT CoverScore = 100.f;
constexpr FLOAT RetreatScore = 100.f;
constexpr FLOAT AdvanceDirectionScore = 50.f;
constexpr FLOAT AdvanceSideScore = 75.f;
constexpr FLOAT FarPointDistance = 10000.f;

using AIMove::IsNavNode;
using AIMove::NodeTeam;
using AIMove::TeamOf;
using AIMove::YawVector;

// Whether any posture byte of Node has the bit of sector S.
UBOOL HasCoverBit(UActorLite* Node, INT S) {
  // The three posture bytes are merged, so cover at one posture is enough. With bytes 0x01, 0x00
  // and 0x08 the merged value is 0x09, and sectors 0 and 3 count as covered. A null node or a node
  // without cover bytes has no cover.
  const BYTE* Bits = Node ? NodeCoverBits(Node) : nullptr;
  return Bits && (((Bits[0] | Bits[1] | Bits[2]) >> (S & 7)) & 1);
}

// Cover of either node kind from Threat at Posture, or double cover.
UBOOL NodeCoverFrom(UActorLite* Node, const FVector& Threat, INT Posture, UBOOL bDouble, APawn* Pawn) {
  // The two node kinds share no cover call here, so each is cast in turn. Only the full navigation
  // point takes Pawn into account; a node of neither kind gives no cover.
  if (ANavigationPoint* Nav = Cast<ANavigationPoint>(Node))
    return bDouble ? Nav->ProvidesDoubleCoverFrom(Threat, Posture, Pawn) : Nav->ProvidesCoverFrom(Threat, Posture, Pawn);
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return bDouble ? Lite->ProvidesDoubleCoverFrom(Threat, Posture) : Lite->ProvidesCoverFrom(Threat, Posture);
  return 0;
}



// The closeness term of a distance with maximum M and scale S (S > 0).
FLOAT Closeness(FLOAT Distance, FLOAT Max, FLOAT Scale) { return Max / Scale - Clamp(Distance, 0.f, Max) / Scale; }


}  // namespace

FVector AMind::GetLocation(UActorLite* Node) { return AIMove::PointLocation(Node); }

// The node tests.

INT AMind::NodeIsNotDestination(UActorLite* Node) {
  // A node without a flag word passes this test, and likewise the one in NodeIsObstructed.
  const DWORD* Flags = NodeNavFlags(Node);
  return Flags && (*Flags & ANavigationPoint::bNotDestination);
}

INT AMind::NodeIsExcluded(UActorLite* Node, TArray<UActorLite*>& ExcludeList) {
  return ExcludeList.FindItemIndex(Node) != INDEX_NONE;
}

INT AMind::NodeIsAlreadyClaimed(UActorLite* Node) {
  // The pawn's own claim does not count, so the point it already holds stays a candidate and the
  // search can answer "stay here".
  APawn* Claimer = NodeClaimedBy(Node);
  return Claimer && Claimer != Pawn;
}

INT AMind::NodeIsObstructed(UActorLite* Node) {
  const DWORD* Flags = NodeNavFlags(Node);
  return Flags && (*Flags & (ANavigationPoint::bAvoided | ANavigationPoint::bObstructed | ANavigationPoint::bClosed));
}

INT AMind::NodeIsUnusable(UActorLite* Node) {
  // Team 0 marks a point open to both sides; any other value must equal the soldier's team.
  const BYTE Team = NodeTeam(Node);
  return Team != 0 && Team != TeamOf(SoldierPawn);
}

// Cover, vantage and retreat.

INT AMind::HasPerfectCover(UActorLite* Node, TArray<FVector>& Threats, const FVector& FarPoint, UBOOL& bPartial) {
  const FVector Location = GetLocation(Node);
  // Null for a point that is no corner; such a point is judged by its own sector bits alone.
  ACornerPoint* Corner = Cast<ACornerPoint>(Node);
  // A corner also covers the two sectors beside its covered back sector.
  auto Covers = [&](const FVector& Threat) {
    if (HasCoverBit(Node, CoverSector(Threat - Location)))
      return 1;
    if (!Corner)
      return 0;
    // The neighbour rule holds only while the back sector itself has a cover bit. If the back
    // sector is 2 and covered, a threat in sector 1 or 3 counts as covered too.
    const INT Back = Corner->BackSector();
    return HasCoverBit(Node, Back) && AreNeighbourSectors(CoverSector(Threat - Location), Back) ? 1 : 0;
  };
  bPartial = 0;
  // Without threats FarPoint stands in as the single threat, so perfect and partial cover are the
  // same answer.
  if (Threats.Num() == 0) {
    const INT Result = Covers(FarPoint);
    bPartial = Result;
    return Result;
  }
  // Starts as covered and is cleared by the first open threat. The loop still runs to the end,
  // because a later threat may set bPartial: with three threats of which two are covered the
  // result is 0 and bPartial is 1.
  INT Result = 1;
  for (INT i = 0; i < Threats.Num(); i++) {
    if (Covers(Threats(i)))
      bPartial = 1;
    else
      Result = 0;
  }
  return Result;
}

INT AMind::HasVantage(UActorLite* Node, APawn* Target) {
  if (!Node || !Target)
    return 0;
  ACornerPoint* Corner = Cast<ACornerPoint>(Node);
  // Cover that hides the target at posture 2 also blocks the shot, so such a point has no vantage.
  // Corners are exempt, since a soldier there fires from the peek location.
  if (!Corner && NodeCoverFrom(Node, Target->Location, 2, 0, Target))
    return 0;
  AzulPawn* Soldier = Cast<AzulPawn>(Target);
  // A target that has touched a navigation point is judged by the node-to-node sight test instead
  // of a trace to its exact position.
  if (Soldier && Soldier->RecentlyTouchedNavPoint) {
    if (!HasLineOfSightToNode(Node, Soldier->RecentlyTouchedNavPoint))
      return 0;
  } else {
    // A full navigation point's location lies its collision height above the floor, so that is
    // taken off before the eye height is added. At Z 200 with height 80 the floor is 120 and the
    // eye 288. Other nodes are used as they stand.
    FVector Floor = Corner ? Corner->PeekLocation : GetLocation(Node);
    Floor.Z -= IsNavNode(Node) ? NodeCollisionHeight(Node) : 0.f;
    const FVector Eye = Floor + FVector(0.f, 0.f, VantageEyeHeight);
    FCheckResult Hit(1.f);
    // SingleLineCheck returns 0 when something is hit, so a blocked line means no vantage.
    if (XLevel && !XLevel->SingleLineCheck(Hit, nullptr, Target->Location, Eye, TRACE_Vantage))
      return 0;
  }
  // Keeps teammates out of the line of fire. From the candidate, the direction to each mate's
  // claimed point is compared with the direction to the target; a dot product above
  // TeammateLineDot rejects the point. With a limit of 0.9, a mate at 0.95 rejects it and one at
  // 0.8 does not.
  if (SoldierPawn && Soldier && Soldier->ClaimedNavPoint) {
    const FVector Location = GetLocation(Node);
    const FVector ToTarget = (Target->Location - Location).SafeNormal();
    AzulPawn* Mate = nullptr;
    for (INT Next = SoldierPawn->GetNextTeammate(0, Mate); Next != -1 && Mate;
         Next = SoldierPawn->GetNextTeammate(Next, Mate)) {
      if (!Mate->ClaimedNavPoint)
        continue;
      const FVector ToMate = (GetLocation(Mate->ClaimedNavPoint) - Location).SafeNormal();
      if ((ToTarget | ToMate) > TeammateLineDot)
        return 0;
    }
  }
  return 1;
}

INT AMind::IsFurtherAwayFromThreats(UActorLite* Node, TArray<FVector>& Threats) {
  // The empty-threat test also guards the divisions at the end.
  if (!Pawn || !SoldierPawn || !SoldierPawn->ClaimedNavPoint || Threats.Num() == 0)
    return 0;
  const FVector Claimed = GetLocation(SoldierPawn->ClaimedNavPoint);
  const FVector Location = GetLocation(Node);
  FLOAT Mine = 0.f;
  FLOAT Theirs = 0.f;
  for (INT i = 0; i < Threats.Num(); i++) {
    Mine += (Threats(i) - Claimed).SizeSquared();
    Theirs += (Threats(i) - Location).SizeSquared();
  }
  // Compares mean squared distances, and a tie counts as farther. With the claimed point 300 and
  // 400 from two threats the mean is 125000; a node at 100 and 500 has 130000 and passes, although
  // it is nearer to one of them.
  return Theirs / Threats.Num() >= Mine / Threats.Num();
}

INT AMind::GetIdealLocation(AUnit* Unit, FVector& Ideal) {
  Ideal = FVector(0.f, 0.f, 0.f);
  if (!Unit || !Unit->FormationNode || !Unit->PreviousFormationNode || !Pawn)
    return 0;
  const FVector Old = GetLocation(Unit->PreviousFormationNode);
  const FVector Offset = Pawn->Location - Old;
  const INT Yaw = Offset.Rotation().Yaw;
  // The mask wraps the difference into one full turn of 65536, and the fold below leaves the
  // smaller angle. From 60000 to 2000 the difference is -58000, which wraps to 7536.
  INT Turn = (Unit->FormationYaw - Unit->PreviousFormationYaw) & 0xFFFF;
  if (Turn > 32768)
    Turn = 65536 - Turn;
  // Turns the soldier's offset from the old formation point by as much as the formation turned.
  // With yaws 60000 to 2000 and an offset yaw of 10000 this gives 17536, that is 10000 plus 7536.
  INT NewYaw = (Unit->FormationYaw + Yaw - Unit->PreviousFormationYaw) & 0xFFFF;
  // A formation turned by more than a quarter turn mirrors the offset.
  if (Turn > 16384)
    NewYaw = (NewYaw + 32768) & 0xFFFF;
  Ideal = GetLocation(Unit->FormationNode) + YawVector(NewYaw) * Offset.Size();
  return 1;
}

// Scores.

FLOAT AMind::ScorePointForAdditionalCover(UActorLite* Node, const FVector& Point) {
  // Counts the threat's sector and its two neighbours, so one threat can earn up to three bonuses.
  // Adding 8 before the mask keeps the index from going negative: sector 0 checks 7, 0 and 1.
  const INT S = CoverSector(Point - GetLocation(Node));
  FLOAT Bonus = 0.f;
  for (INT Offset = -1; Offset <= 1; Offset++)
    if (HasCoverBit(Node, (S + Offset + 8) & 7))
      Bonus += AdditionalCoverBonus;
  return Bonus;
}

FLOAT AMind::ScorePointForAdditionalCover(UActorLite* Node, TArray<FVector>& Threats) {
  FLOAT Bonus = 0.f;
  for (INT i = 0; i < Threats.Num(); i++)
    Bonus += ScorePointForAdditionalCover(Node, Threats(i));
  return Bonus;
}

namespace {

// The closeness and fear terms both scorings share.
struct FCommonTerms {
  AMind* Mind;
  FVector Location;
  FLOAT UnitPoint(const FVector* UnitNodeLocation) const {
    // Closeness falls linearly from Max / Scale at distance 0 to 0 at Max and beyond. With Max
    // 1000 and Scale 10, a point 400 away scores 60. The Scale test here and in the two terms
    // below prevents a division by zero.
    return UnitNodeLocation && Mind->UnitNodeDistanceScale > 0.f
               ? Closeness((*UnitNodeLocation - Location).Size(), Mind->UnitNodeDistanceMax, Mind->UnitNodeDistanceScale)
               : 0.f;
  }
  FLOAT Self() const {
    return Mind->Pawn && Mind->SelfDistanceScale > 0.f
               ? Closeness((Location - Mind->Pawn->Location).Size(), Mind->SelfDistanceMax, Mind->SelfDistanceScale)
               : 0.f;
  }
  FLOAT Ideal(INT bIdeal, const FVector& IdealLocation) const {
    return bIdeal && Mind->IdealDistanceScale > 0.f
               ? Closeness((Location - IdealLocation).Size(), Mind->IdealDistanceMax, Mind->IdealDistanceScale)
               : 0.f;
  }
  FLOAT Fear(UActorLite* Node) const {
    // Fear costs are stored per team from team 1 on, hence the index Team - 1; team 0 has no entry
    // and gets no term. The result is a penalty: weight 0.5 and cost 40 give -20.
    const INT Team = TeamOf(Mind->SoldierPawn);
    const INT* Costs = Node ? NodeFearCosts(Node) : nullptr;
    return Mind->FearWeight > 0.f && Team > 0 && Costs ? -Mind->FearWeight * Costs[Team - 1] : 0.f;
  }
};

}  // namespace

FLOAT AMind::ScorePointHasThreats(SNodeScore& Entry, UBOOL bIgnoreCover, UBOOL bNotFallBack, TArray<FVector>& Threats,
                                  INT bIdeal, const FVector& IdealLocation, const FVector* UnitNodeLocation) {
  const FCommonTerms Terms{this, GetLocation(Entry.Node)};
  FLOAT Score = Terms.UnitPoint(UnitNodeLocation) + Terms.Self() + Terms.Ideal(bIdeal, IdealLocation);
  // Cover terms count in a normal search, or in a fall-back that found perfect cover. A fall-back
  // without it takes the flat retreat score instead; the class filter then keeps only retreat
  // points, so every candidate gets the same amount.
  if (!bIgnoreCover && ((MindFlags & bFoundPerfectCover) || bNotFallBack)) {
    Score += (Entry.bPerfectCover ? CoverScore : 0.f) + ScorePointForAdditionalCover(Entry.Node, Threats);
    // With threats a corner earns its bonus only if it also has vantage; ScorePointNoThreats,
    // where no vantage is scored, gives it to any corner.
    if (Entry.bVantage && Cast<ACornerPoint>(Entry.Node))
      Score += CornerBonus;
  } else if (MindFlags & bFoundRetreatNode) {
    Score += RetreatScore;
  }
  // Scales with the number of visible members of the target unit: a bonus of 20 and three members
  // add 60.
  if (Entry.bVantage)
    Score += VantageBonus * Entry.VantageCount;
  Score += Terms.Fear(Entry.Node);
  Entry.Score = Score;
  return Score;
}

FLOAT AMind::ScorePointNoThreats(SNodeScore& Entry, UBOOL bIgnoreCover, UBOOL bNotFallBack, INT bIdeal,
                                 const FVector& IdealLocation, const FVector& FarPoint,
                                 const FVector* UnitNodeLocation) {
  AUnit* Unit = SoldierUnit();
  const UBOOL bAdvancing = Unit && (Unit->UnitFlags & AUnit::bAdvancing);
  const FCommonTerms Terms{this, GetLocation(Entry.Node)};
  // The closeness to the soldier is left out while the unit advances, as it would reward staying
  // behind.
  FLOAT Score = Terms.UnitPoint(UnitNodeLocation) + (bAdvancing ? 0.f : Terms.Self()) + Terms.Ideal(bIdeal, IdealLocation);
  if (bAdvancing && Unit->PreviousFormationNode && Unit->FormationNode &&
      Unit->PreviousFormationNode != Unit->FormationNode && Pawn) {
    const FVector A = GetLocation(Unit->PreviousFormationNode);
    const FVector Advance = (GetLocation(Unit->FormationNode) - A).SafeNormal();
    const FVector Move = (Terms.Location - Pawn->Location).SafeNormal();
    // Rewards moving along the unit's advance. A move 60 degrees off it has a dot product of 0.5
    // and earns 25; sideways or backward moves earn 0, not a penalty.
    Score += AdvanceDirectionScore * Clamp(Advance | Move, 0.f, 1.f);
    const FVector Side = FVector(0.f, 0.f, 1.f) ^ Advance;
    // Side is perpendicular to the advance, so the two dot products have equal signs when the
    // soldier and the point lie on the same side of the line through the old formation point. This
    // keeps soldiers from crossing over; a point or soldier exactly on the line gets nothing.
    if (((Pawn->Location - A) | Side) * ((Terms.Location - A) | Side) > 0.f)
      Score += AdvanceSideScore;
  }
  // FindBestDestination sets bIgnoreCover for an advancing unit without threats, so from there
  // only units that are not advancing reach these terms.
  if (!bIgnoreCover && ((MindFlags & bFoundPerfectCover) || bNotFallBack)) {
    Score += (Entry.bPerfectCover ? CoverScore : 0.f) + ScorePointForAdditionalCover(Entry.Node, FarPoint);
    if (Cast<ACornerPoint>(Entry.Node))
      Score += CornerBonus;
  }
  Score += Terms.Fear(Entry.Node);
  Entry.Score = Score;
  return Score;
}

// The search.

void AMind::PreQualifyPoint(UActorLite* Node, UBOOL bIgnoreCover, UBOOL bFallBack, UBOOL bRadiusTest, FLOAT Radius,
                            const FVector& Center, UBOOL bVantageOnTargetUnit, AUnit* TargetUnit,
                            APawn* VantageTarget, TArray<SNodeScore>& Output, TArray<UActorLite*>& ExcludeList,
                            TArray<FVector>& Threats, const FVector& FarPoint) {
  if (!Node)
    return;
  // Written as a negated comparison so that a distance that is not a number is rejected too. A
  // point exactly at Radius passes.
  if (bRadiusTest && !((GetLocation(Node) - Center).Size() <= Radius))
    return;
  if (NodeIsNotDestination(Node) || NodeIsExcluded(Node, ExcludeList) || NodeIsAlreadyClaimed(Node) ||
      NodeIsObstructed(Node) || NodeIsUnusable(Node))
    return;
  SNodeScore Entry = {};
  Entry.Node = Node;
  // When cover is ignored neither cover flag is raised, so the class filter later lets every point
  // through unless the search is a fall-back.
  if (!bIgnoreCover) {
    UBOOL bPartial = 0;
    Entry.bPerfectCover = (BYTE)HasPerfectCover(Node, Threats, FarPoint, bPartial);
    Entry.bPartialCover = (BYTE)(bPartial ? 1 : 0);
    // These flags describe the whole search so far, not this entry. Once perfect cover has been
    // found, the filter drops each entry without it, whatever the order of visits, which is why
    // later imperfect points can skip the tests below.
    if (Entry.bPerfectCover)
      MindFlags |= bFoundPerfectCover;
    if (Entry.bPartialCover)
      MindFlags |= bFoundPartialCover;
  }
  // Entries that can no longer win skip the expensive tests.
  if (bIgnoreCover || !(MindFlags & bFoundPerfectCover) || Entry.bPerfectCover) {
    if (bVantageOnTargetUnit && TargetUnit) {
      // Empty member slots count nothing, because HasVantage answers 0 for a null target.
      const INT Count = Min<INT>(TargetUnit->MemberCount, AUnit::MAX_MEMBERS);
      for (INT i = 0; i < Count; i++) {
        if (HasVantage(Node, (APawn*)TargetUnit->Members[i])) {
          Entry.bVantage = 1;
          Entry.VantageCount++;
        }
      }
    } else {
      // Also taken when vantage on the target unit was asked for but the unit has none;
      // VantageCount is then 0 or 1.
      Entry.bVantage = (BYTE)(HasVantage(Node, VantageTarget) ? 1 : 0);
      Entry.VantageCount = Entry.bVantage;
    }
    if (bFallBack && !(MindFlags & bFoundPerfectCover)) {
      Entry.bRetreat = (BYTE)IsFurtherAwayFromThreats(Node, Threats);
      if (Entry.bRetreat)
        MindFlags |= bFoundRetreatNode;
    }
  }
  // Entries of a weaker class are added as well, since the best class is not known until all
  // points have been visited.
  Output.AddItem(Entry);
}

void AMind::FindBestDestination(UActorLite*& BestNode, UBOOL bIgnoreCover, UBOOL bRequireVantage, UBOOL bFallBack,
                                TArray<FVector>& Threats, UBOOL bVantageOnTargetUnit, APawn* VantageTarget,
                                UBOOL bUseFormationCache, FVector SearchCenter, FLOAT SearchRadius,
                                TArray<UActorLite*>& ExcludeList, BYTE& bOutPerfectCover, BYTE& bOutPartialCover,
                                FVector& FarPoint) {
  gPreCandidateNodes.Remove(0, gPreCandidateNodes.Num(), 0);
  gCandidateNodes.Remove(0, gCandidateNodes.Num(), 0);
  // Must be cleared before the first PreQualifyPoint call, which only ever sets these flags; a
  // leftover bit would make the filter drop good points.
  MindFlags &= ~(bFoundPerfectCover | bFoundPartialCover | bFoundRetreatNode);
  bOutPerfectCover = bOutPartialCover = 0;

  AUnit* Unit = SoldierUnit();
  // Leaves with both cover outputs at 0 and with BestNode and FarPoint untouched.
  if (!Pawn || !SoldierPawn || !Unit || !Cast<AUnitControllerAI>(Unit->UnitController))
    return;
  AUnitControllerAI* UnitController = (AUnitControllerAI*)Unit->UnitController;
  AUnit* TargetUnit = bVantageOnTargetUnit ? Unit->TargetUnit : nullptr;
  if (Threats.Num() == 0 && (Unit->UnitFlags & AUnit::bAdvancing))
    bIgnoreCover = 1;

  // Both branches must set FarPoint before their loop, as PreQualifyPoint measures cover against
  // it when there are no threats. In the level search, a soldier at the origin and a centre at
  // (500, 0, 0) put it at (10500, 0, 0). Formation cache points are taken without a radius test.
  if (bUseFormationCache) {
    if (Threats.Num() == 0)
      FarPoint = Unit->DummyThreat;
    for (INT i = 0; i < UnitController->FormationCache.Num(); i++)
      PreQualifyPoint(UnitController->FormationCache(i).Node, bIgnoreCover, bFallBack, 0, 0.f, SearchCenter,
                      bVantageOnTargetUnit, TargetUnit, VantageTarget, gPreCandidateNodes, ExcludeList, Threats,
                      FarPoint);
  } else {
    // Without threats: a point far beyond the search centre, away from the soldier.
    if (Threats.Num() == 0)
      FarPoint = SearchCenter + (SearchCenter - SoldierPawn->Location).SafeNormal() * FarPointDistance;
    for (UActorLite* Node = LevelInfo ? LevelInfo->FirstNavigationPoint : nullptr; Node;
         Node = Node->NextNavigationPoint)
      PreQualifyPoint(Node, bIgnoreCover, bFallBack, 1, SearchRadius, SearchCenter, bVantageOnTargetUnit,
                      TargetUnit, VantageTarget, gPreCandidateNodes, ExcludeList, Threats, FarPoint);
  }

  // The class filter: the best class present wins.
  const UBOOL bPerfectFound = (MindFlags & bFoundPerfectCover) != 0;
  const UBOOL bPartialFound = (MindFlags & bFoundPartialCover) != 0;
  const UBOOL bRetreatFound = (MindFlags & bFoundRetreatNode) != 0;
  // Walking backward reverses the visiting order, so among equal scores the point visited last
  // wins.
  for (INT i = gPreCandidateNodes.Num() - 1; i >= 0; i--) {
    const SNodeScore& Entry = gPreCandidateNodes(i);
    // A normal search keeps perfect points if there are any, else partial ones, else all. A
    // fall-back keeps perfect points, else retreat points, else none.
    UBOOL bClassOk;
    if (bPerfectFound && Entry.bPerfectCover)
      bClassOk = 1;
    else if (bFallBack)
      bClassOk = !bPerfectFound && bRetreatFound && Entry.bRetreat;
    else if (!bPerfectFound && Entry.bPartialCover)
      bClassOk = 1;
    else
      bClassOk = !bPerfectFound && !bPartialFound;
    // Vantage is tested after the class is settled. If the only perfect point lacks a required
    // vantage, no partial point takes its place and BestNode stays as it was.
    if (bClassOk && (!bRequireVantage || Entry.bVantage))
      gCandidateNodes.AddItem(Entry);
  }

  FVector IdealLocation;
  const INT bIdeal = GetIdealLocation(Unit, IdealLocation);
  // A unit without a formation point skips the unit-point terms.
  const FVector UnitNodeLocation = GetLocation(Unit->FormationNode);
  const FVector* UnitNode = Unit->FormationNode ? &UnitNodeLocation : nullptr;
  INT Best = -1;
  FLOAT BestScore = -1.f;
  for (INT i = 0; i < gCandidateNodes.Num(); i++) {
    SNodeScore& Entry = gCandidateNodes(i);
    if (Threats.Num())
      ScorePointHasThreats(Entry, bIgnoreCover, !bFallBack, Threats, bIdeal, IdealLocation, UnitNode);
    else
      ScorePointNoThreats(Entry, bIgnoreCover, !bFallBack, bIdeal, IdealLocation, FarPoint, UnitNode);
    // The test for -1 lets the first candidate in whatever its score; fear can push every score
    // below the starting value of -1.
    if (Best == -1 || Entry.Score > BestScore) {
      Best = i;
      BestScore = Entry.Score;
    }
  }
  if (Best != -1) {
    BestNode = gCandidateNodes(Best).Node;
    // Reports the classes met during the search, not those of the chosen point: a fall-back may
    // pick a retreat point without cover while partial cover was seen elsewhere.
    bOutPerfectCover = (MindFlags & bFoundPerfectCover) ? 1 : 0;
    bOutPartialCover = (MindFlags & bFoundPartialCover) ? 1 : 0;
  }
}

// Related decisions.

UBOOL AMind::CoverNoLongerValid() {
  if (!SoldierPawn)
    return 0;
  UActorLite* Claimed = SoldierPawn->ClaimedNavPoint;
  if (!Claimed)
    return 1;
  // ThreatQueue only decides whether there is anything to judge; the enemies themselves are read
  // from TargetQueue below.
  if (ThreatQueue.Num() == 0)
    return 0;
  const UBOOL bDouble = (SoldierPawn->zulPawnAIFlags & AzulPawn::bNeedsDoubleCover) != 0;
  for (INT i = 0; i < TargetQueue.Num(); i++) {
    const FTargetInfo& T = TargetQueue(i);
    if (T.bOutOfContact == 1)
      continue;
    APawn* Enemy = (APawn*)T.Pawn;
    if (!Enemy)
      return 1;
    // A human player who sees the soldier completely makes the cover worthless, whatever the
    // node's cover bits say.
    if (T.ExposureToTarget >= 1.f && Enemy->IsHumanControlled())
      return 1;
    // An enemy who sees practically nothing of the soldier cannot invalidate the cover, so its
    // direction is not checked.
    if (T.ExposureToTarget <= 0.0000001f)
      continue;
    // A soldier who needs double cover is tested at posture 2 only; for others cover at posture 0
    // or at posture 1 is enough.
    UBOOL bCovered = bDouble ? NodeCoverFrom(Claimed, Enemy->Location, 2, 1, SoldierPawn)
                             : NodeCoverFrom(Claimed, Enemy->Location, 0, 0, SoldierPawn) ||
                                   NodeCoverFrom(Claimed, Enemy->Location, 1, 0, SoldierPawn);
    // Cover does not count against a near enemy: with CloseTargetDistance 500, an enemy at 300 who
    // sees part of the soldier makes him leave.
    if (bCovered && T.Distance < CloseTargetDistance)
      bCovered = 0;
    if (!bCovered)
      return 1;
  }
  return 0;
}

UActorLite* AMind::FindFarthestDestinationFromVector(FVector Origin, FLOAT MaxRadius, UBOOL bRequireLineOfSight,
                                                     FLOAT MinDot) {
  if (!Pawn)
    return nullptr;
  // The direction matters only for a positive MinDot. If the soldier then stands exactly on
  // Origin, AwayDir is zero, each dot product is 0 and no point qualifies.
  const FVector Away = MinDot > 0.f ? (SoldierPawn ? SoldierPawn->Location : Pawn->Location) - Origin
                                    : FVector(0.f, 0.f, 0.f);
  const FVector AwayDir = Away.SafeNormal();
  UActorLite* Best = nullptr;
  FLOAT BestDistSq = 0.f;
  for (UActorLite* Node = LevelInfo ? LevelInfo->FirstNavigationPoint : nullptr; Node;
       Node = Node->NextNavigationPoint) {
    const FVector Location = GetLocation(Node);
    if ((Location - Origin).Size() > MaxRadius)
      continue;
    APawn* Claimer = NodeClaimedBy(Node);
    if (Claimer && Claimer != Pawn)
      continue;
    // Keeps points on the soldier's side of the danger, so he need not run past it. A MinDot of
    // 0.5 allows 60 degrees to either side.
    if (MinDot > 0.f && ((Location - Origin).SafeNormal() | AwayDir) < MinDot)
      continue;
    const FLOAT DistSq = (Location - Origin).SizeSquared();
    FCheckResult Hit(1.f);
    if (bRequireLineOfSight && XLevel && !XLevel->SingleLineCheck(Hit, Pawn, Location, Pawn->Location, TRACE_Vantage))
      continue;
    // The first point that passes is taken even at distance 0; after that only a strictly greater
    // distance replaces it.
    if (!Best || DistSq > BestDistSq) {
      Best = Node;
      BestDistSq = DistSq;
    }
  }
  return Best;
}

void AMind::BuildGrenadeExcludeList(TArray<UActorLite*>& List, FVector Center, FLOAT Radius) {
  // Claimed, obstructed or other-team points are listed too, since only the distance to the blast
  // matters.
  for (UActorLite* Node = LevelInfo ? LevelInfo->FirstNavigationPoint : nullptr; Node;
       Node = Node->NextNavigationPoint)
    if ((GetLocation(Node) - Center).SizeSquared() <= Radius * Radius)
      List.AddItem(Node);
}

// Natives.

void AMind::execFindBestDestination(FFrame& Stack, RESULT_DECL) {
  // Each macro reads the next script argument, so their order must match the script declaration
  // and P_FINISH must come last. The reference arguments point at the caller's own variables,
  // which the search writes directly.
  P_GET_OBJECT_REF(UActorLite, BestNode);
  P_GET_UBOOL(bIgnoreCover);
  P_GET_UBOOL(bRequireVantage);
  P_GET_UBOOL(bFallBack);
  P_GET_STRUCT_REF(TArray<FVector>, Threats);
  P_GET_UBOOL(bVantageOnTargetUnit);
  P_GET_OBJECT(APawn, VantageTarget);
  P_GET_UBOOL(bUseFormationCache);
  P_GET_STRUCT(FVector, SearchCenter);
  P_GET_FLOAT(SearchRadius);
  P_GET_STRUCT_REF(TArray<UActorLite*>, ExcludeList);
  P_GET_BYTE_REF(bOutPerfectCover);
  P_GET_BYTE_REF(bOutPartialCover);
  P_GET_STRUCT_REF(FVector, FarPoint);
  P_FINISH;
  FindBestDestination(*BestNode, bIgnoreCover, bRequireVantage, bFallBack, *Threats, bVantageOnTargetUnit,
                      VantageTarget, bUseFormationCache, SearchCenter, SearchRadius, *ExcludeList, *bOutPerfectCover,
                      *bOutPartialCover, *FarPoint);
}
IMPLEMENT_FUNCTION(AMind, -1, execFindBestDestination)

void AMind::execCoverNoLongerValid(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(DWORD*)Result = CoverNoLongerValid() ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(AMind, -1, execCoverNoLongerValid)

void AMind::execFindFarthestDestinationFromVector(FFrame& Stack, RESULT_DECL) {
  P_GET_STRUCT(FVector, Origin);
  P_GET_FLOAT(MaxRadius);
  P_GET_UBOOL(bRequireLineOfSight);
  P_GET_FLOAT(MinDot);
  P_FINISH;
  *(UActorLite**)Result = FindFarthestDestinationFromVector(Origin, MaxRadius, bRequireLineOfSight, MinDot);
}
IMPLEMENT_FUNCTION(AMind, -1, execFindFarthestDestinationFromVector)

void AMind::execBuildGrenadeExcludeList(FFrame& Stack, RESULT_DECL) {
  // List refers to the caller's array, so points already in it are kept and may appear twice.
  P_GET_STRUCT_REF(TArray<UActorLite*>, List);
  P_GET_STRUCT(FVector, Center);
  P_GET_FLOAT(Radius);
  P_FINISH;
  BuildGrenadeExcludeList(*List, Center, Radius);
}
IMPLEMENT_FUNCTION(AMind, -1, execBuildGrenadeExcludeList)
