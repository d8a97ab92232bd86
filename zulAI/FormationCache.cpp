// The AI squad controller's formation cache: the flood of the navigation
// network around the unit's formation point, its widening, the tank corner
// points, the use counts, and the formation's facing at a point.
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "zulAI/AIMoveMath.h"
#include "zulAI/Mind.h"
#include "zulAI/UnitControllersAI.h"
#include "zulBase/CornerPoint.h"
#include "zulBase/zulPawn.h"

namespace {

// Links flagged so are never part of a formation.
constexpr INT REACH_NoFormation = 0x80;
constexpr DWORD TRACE_FormationSight = 0x286;

using AIMove::PointLocation;

// A null node, or one without a flags word, counts as not having the flag.
UBOOL HasNavFlag(UActorLite* Node, DWORD Flag) {
  const DWORD* Flags = Node ? NodeNavFlags(Node) : nullptr;
  return Flags && (*Flags & Flag);
}

// Whether the covered sector S of a point with these cover bytes counts:
// the crouched or the standing byte.
UBOOL SectorCovered(const BYTE* CoverBits, INT S) { return ((CoverBits[1] | CoverBits[2]) >> (S & 7)) & 1; }

}  // namespace

FVector AUnitControllerAI::FormationOrigin() { return PointLocation(Unit ? Unit->FormationNode : nullptr); }

// Appends without looking for duplicates; callers that want a point once must test first. The
// entry is visible if the line from the formation origin is clear, and also when there is no
// level, because Hit.Time then keeps its starting value of 1.
void AUnitControllerAI::AddCacheEntry(UActorLite* Node, FLOAT Distance) {
  const FVector Origin = FormationOrigin();
  FCheckResult Hit(1.f);
  if (XLevel)
    XLevel->SingleLineCheck(Hit, nullptr, PointLocation(Node), Origin, TRACE_FormationSight);
  FNavPointCacheEntry& Entry = FormationCache(FormationCache.Add());
  Entry.Node = Node;
  Entry.Distance = Distance;
  Entry.EntryFlags = Hit.Time == 1.f ? FNavPointCacheEntry::bVisible : 0;
}

// A linear search, run for each link that gets past the other filters, so the cost of a flood
// grows with the cache size.
INT AUnitControllerAI::IsAlreadyInCache(UActorLite* Node) {
  for (INT i = 0; i < FormationCache.Num(); i++)
    if (FormationCache(i).Node == Node)
      return 1;
  return 0;
}

// The common filter of both floods: gives the link's end point, or null if the link or the point
// is barred from formations or the point is already cached.
UActorLite* AUnitControllerAI::FloodCandidate(UReachSpec* Leg) {
  if (!Leg || !Leg->End || (Leg->ReachFlags & REACH_NoFormation))
    return nullptr;
  UActorLite* End = Leg->End;
  return HasNavFlag(End, ANavigationPoint::bNoFormation) || IsAlreadyInCache(End) ? nullptr : End;
}

template <class TVisit>
void AUnitControllerAI::WalkSpecs(UActorLite* Node, TVisit&& Visit) {
  if (!Node)
    return;
  // The filter runs again for each link, so a point that Visit has just cached is not visited a
  // second time through a parallel link.
  for (INT i = 0; i < Node->PathList.Num(); i++)
    if (UActorLite* End = FloodCandidate(Node->PathList(i)))
      Visit(End);
}

void AUnitControllerAI::RecursiveBuildFormationNavPointCache(UActorLite* Node, FLOAT Radius,
                                                              TArray<REJECT_STRUCT>& Rejected) {
  if (!Node)
    return;
  const FVector Origin = FormationOrigin();
  // Each frame holds a node and the next of its links to look at; a point
  // admitted is flooded at once, before its parent's next link (depth first).
  struct FFrame {
    UActorLite* Node;
    INT NextSpec;
  };
  TArray<FFrame> Stack;
  Stack.AddItem({Node, 0});
  while (Stack.Num()) {
    // This reference is good only until the next AddItem, which may move the array. That is why
    // Current is copied and NextSpec advanced before anything is pushed.
    FFrame& Top = Stack(Stack.Num() - 1);
    UActorLite* Current = Top.Node;
    if (Top.NextSpec >= Current->PathList.Num()) {
      Stack.Remove(Stack.Num() - 1);
      continue;
    }
    UActorLite* End = FloodCandidate(Current->PathList(Top.NextSpec++));
    if (!End)
      continue;
    // Straight-line distance from the formation origin, not path length. A point at exactly Radius
    // is rejected here, whereas the widening step admits it.
    const FLOAT Distance = (PointLocation(End) - Origin).Size();
    if (Distance < Radius) {
      AddCacheEntry(End, Distance);
      Stack.AddItem({End, 0});
    } else {
      Rejected.AddItem({End, 0});
    }
  }
}

void AUnitControllerAI::ProcessRejectedNodes(FLOAT Radius, TArray<REJECT_STRUCT>& Rejected) {
  const FVector Origin = FormationOrigin();
  // Fixed before the loop, so points rejected during this step wait for the next, larger radius.
  const INT Count = Rejected.Num();
  for (INT i = 0; i < Count; i++) {
    if (Rejected(i).bProcessed)
      continue;
    UActorLite* Node = Rejected(i).Node;
    const FLOAT Distance = (PointLocation(Node) - Origin).Size();
    if (Distance > Radius)
      continue;
    // A point rejected from several neighbours enters once per rejection.
    AddCacheEntry(Node, Distance);
    Rejected(i).bProcessed = 1;
    // Looks one link beyond the admitted point. Neighbours inside the radius are cached, and those
    // outside join the ring for later steps.
    WalkSpecs(Node, [&](UActorLite* End) {
      const FLOAT EndDistance = (PointLocation(End) - Origin).Size();
      if (EndDistance <= Radius)
        AddCacheEntry(End, EndDistance);
      else
        Rejected.AddItem({End, 0});
    });
  }
}

void AUnitControllerAI::BuildFormationNavPointCache(INT MinEntries) {
  if (!Unit)
    return;
  // The counts of the old cache must be given back before it is emptied, as the entries are the
  // only record of which points were counted. The zero test keeps a count from dropping below 0.
  for (INT i = 0; i < FormationCache.Num(); i++) {
    INT* UseCount = FormationCache(i).Node ? NodeFormationUseCount(FormationCache(i).Node) : nullptr;
    if (UseCount && *UseCount)
      (*UseCount)--;
  }
  FormationCache.Empty();
  // The formation point goes in first, at distance 0 and without the filter, which also stops the
  // flood from entering it again.
  AddCacheEntry(Unit->FormationNode, 0.f);
  FLOAT Radius = Unit->FormationRadius;
  TArray<REJECT_STRUCT> Rejected;
  RecursiveBuildFormationNavPointCache(Unit->FormationNode, Radius, Rejected);

  // Widening: about the mean distance of the rejected ring admits its
  // nearer half each step.
  const FVector Origin = FormationOrigin();
  while (FormationCache.Num() < MinEntries) {
    INT Count = 0;
    FLOAT Sum = 0.f;
    for (INT i = 0; i < Rejected.Num(); i++) {
      if (Rejected(i).bProcessed)
        continue;
      Count++;
      Sum += (PointLocation(Rejected(i).Node) - Origin).Size();
    }
    // With nothing left to admit, the cache stays smaller than MinEntries.
    if (Count == 0)
      break;
    // With points left at 600 and 1000 the radius becomes 1601 / 2 = 800.5, which admits the first
    // only. The added 1 lifts the radius just above the mean, so a lone point at 600 gets 601 and
    // passes.
    Radius = (1.f + Sum) / Count;
    ProcessRejectedNodes(Radius, Rejected);
  }

  // Corner points are taken straight from the level's actors, whether or not links lead to them,
  // and are measured against the radius as widened above.
  if (XLevel) {
    for (INT i = 0; i < XLevel->Actors.Num(); i++) {
      ATankCornerPoint* Corner = Cast<ATankCornerPoint>(XLevel->Actors(i));
      if (!Corner || (Corner->NavFlags & (ANavigationPoint::bAvoided | ANavigationPoint::bObstructed)))
        continue;
      const FLOAT Distance = (Corner->Location - Origin).Size();
      if (Distance < Radius)
        AddCacheEntry(Corner, Distance);
    }
  }

  // Counts per entry, so a point cached twice is counted twice, matching the release at the next
  // build.
  for (INT i = 0; i < FormationCache.Num(); i++)
    if (INT* UseCount = FormationCache(i).Node ? NodeFormationUseCount(FormationCache(i).Node) : nullptr)
      (*UseCount)++;
}

void AUnitControllerAI::ExpandFormationNavPointCache() {
  if (!Unit)
    return;
  // Only entries present at the start are flooded from; those added on the way are not starting
  // points themselves. Each flood uses the unit's original radius, and its rejected points are
  // dropped.
  const INT Count = FormationCache.Num();
  for (INT i = 0; i < Count; i++) {
    TArray<REJECT_STRUCT> Rejected;
    RecursiveBuildFormationNavPointCache(FormationCache(i).Node, Unit->FormationRadius, Rejected);
  }
}

INT AUnitControllerAI::FormationDirection(UActorLite* Node) {
  if (!Unit)
    return 0;
  const FVector Location = PointLocation(Node);
  AMind* LeaderMind = Unit->Leader ? Cast<AMind>(Unit->Leader->Controller) : nullptr;
  // A known threat wins over cover, and its exact yaw is used without rounding to a sector.
  if (LeaderMind && LeaderMind->ThreatLocations.Num())
    return (LeaderMind->ThreatLocations(0) - Location).Rotation().Yaw & 0xFFFF;
  const BYTE* CoverBits = Node ? NodeCoverBits(Node) : nullptr;
  if (!CoverBits)
    return Unit->FormationYaw;
  // A full turn of 65536 is split into eight sectors of 8192, so a yaw of 20000 lies in sector 2.
  const INT Base = Unit->FormationYaw / 8192;
  // The demands loosen with each pass: first the sector and both its neighbours must be covered,
  // then the sector and the next one, finally the sector alone.
  for (INT Pass = 1; Pass <= 3; Pass++) {
    for (INT k = 0; k <= 4; k++) {
      for (INT Side = 0; Side < 2; Side++) {
        // Tries sectors outwards from the formation's facing: from base 2 the order is 2, 3, 1, 4,
        // 0, 5, 7, 6. The double modulo brings negatives into range, so -1 becomes 7.
        const INT S = (((Side ? Base - k : Base + k) % 8) + 8) % 8;
        UBOOL bPasses = SectorCovered(CoverBits, S);
        if (Pass <= 2)
          bPasses = bPasses && SectorCovered(CoverBits, S + 1);
        // Adding 7 is one sector back, since SectorCovered wraps its index at 8.
        if (Pass == 1)
          bPasses = bPasses && SectorCovered(CoverBits, S + 7);
        // The answer is the sector's starting yaw: sector 3 gives 24576.
        if (bPasses)
          return S * 8192;
      }
    }
  }
  return Unit->FormationYaw;
}

void AUnitControllerAI::execBuildFormationNavPointCache(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(MinEntries);
  P_FINISH;
  BuildFormationNavPointCache(MinEntries);
}
IMPLEMENT_FUNCTION(AUnitControllerAI, -1, execBuildFormationNavPointCache)

void AUnitControllerAI::execExpandFormationNavPointCache(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  ExpandFormationNavPointCache();
}
IMPLEMENT_FUNCTION(AUnitControllerAI, -1, execExpandFormationNavPointCache)

void AUnitControllerAI::execFormationDirection(FFrame& Stack, RESULT_DECL) {
  // A null node is accepted: the threat direction is then taken from the world origin, and without
  // a threat the unit's own yaw is the answer.
  P_GET_OBJECT(UActorLite, Node);
  P_FINISH;
  *(INT*)Result = FormationDirection(Node);
}
IMPLEMENT_FUNCTION(AUnitControllerAI, -1, execFormationDirection)
