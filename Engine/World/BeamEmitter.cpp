/*
 * Builds beam particles as two levels of noisy points and turns them into ribbon geometry that
 * faces the viewer. Initialize bounds the plane and point counts and sizes the per-slot records
 * from them, so it comes before any spawn. UpdateParticles sums the end-point weights before the
 * base update, and SpawnParticle uses them to pick an end and then writes the slot's points to
 * LowFrequencyPointData and BeamData. RenderParticles has FillBeams read BeamData back, shake some
 * points in place and emit vertices and indices. Two file globals limit branching across emitters:
 * the spawn depth and the branch budget of the current update.
 */
#include "Engine/World/BeamEmitter.h"

#include <cmath>

#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/IndexBuffer.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/World/ParticleDraw.h"

BEGIN_SCRIPT_STRUCT(FParticleBeamEndPoint, "ParticleBeamEndPoint")
  SCRIPT_PROPERTY(ActorTag, 0)
  SCRIPT_PROPERTY(OffsetRange, 0)
  SCRIPT_PROPERTY(Weight, 0)
END_SCRIPT_STRUCT(FParticleBeamEndPoint)

BEGIN_SCRIPT_STRUCT(FParticleBeamData, "ParticleBeamData")
  SCRIPT_PROPERTY(Location, 0)
  SCRIPT_PROPERTY(Position, 0)
END_SCRIPT_STRUCT(FParticleBeamData)

BEGIN_SCRIPT_STRUCT(FParticleBeamScale, "ParticleBeamScale")
  SCRIPT_PROPERTY(FrequencyScale, 0)
  SCRIPT_PROPERTY(RelativeLength, 0)
END_SCRIPT_STRUCT(FParticleBeamScale)

IMPLEMENT_CLASS(UBeamEmitter)
SCRIPT_STRUCT_HOME(FParticleBeamEndPoint, UBeamEmitter)
SCRIPT_STRUCT_HOME(FParticleBeamData, UBeamEmitter)
SCRIPT_STRUCT_HOME(FParticleBeamScale, UBeamEmitter)
BEGIN_SCRIPT_LAYOUT(UBeamEmitter)
  SCRIPT_PROPERTY(BeamDistanceRange, 0)
  SCRIPT_PROPERTY(BeamEndPoints, 0)
  SCRIPT_PROPERTY(DetermineEndPointBy, 0)
  SCRIPT_PROPERTY(BeamTextureUScale, 0)
  SCRIPT_PROPERTY(BeamTextureVScale, 0)
  SCRIPT_PROPERTY(RowOfPlanes, 0)
  SCRIPT_BOOL(EndPointFlags, bTriggerEndPointActor, UBeamEmitter::bTriggerEndPointActor, 0)
  SCRIPT_PROPERTY(LowFrequencyNoiseRange, 0)
  SCRIPT_PROPERTY(LowFrequencyPoints, 0)
  SCRIPT_PROPERTY(HighFrequencyNoiseRange, 0)
  SCRIPT_PROPERTY(HighFrequencyPoints, 0)
  SCRIPT_PROPERTY(LowFrequencyScale, 0)
  SCRIPT_PROPERTY(HighFrequencyScale, 0)
  SCRIPT_PROPERTY(LowFrequencyScaleRepeats, 0)
  SCRIPT_PROPERTY(HighFrequencyScaleRepeats, 0)
  SCRIPT_BOOL(ScaleFlags, bUseHighFrequencyScale, UBeamEmitter::bUseHighFrequencyScale, 0)
  SCRIPT_BOOL(ScaleFlags, bUseLowFrequencyScale, UBeamEmitter::bUseLowFrequencyScale, 0)
  SCRIPT_BOOL(ScaleFlags, bFreeEndPoint, UBeamEmitter::bFreeEndPoint, 0)
  SCRIPT_PROPERTY(DynamicNoiseRange, 0)
  SCRIPT_PROPERTY(DynamicNoisePointsRange, 0)
  SCRIPT_PROPERTY(DynamicTimeBetweenNoiseRange, 0)
  SCRIPT_BOOL(BranchFlags, bUseBranching, UBeamEmitter::bUseBranching, 0)
  SCRIPT_PROPERTY(BranchProbability, 0)
  SCRIPT_PROPERTY(BranchPointsRange, 0)
  SCRIPT_PROPERTY(BranchEmitter, 0)
  SCRIPT_PROPERTY(BranchSpawnAmountRange, 0)
  SCRIPT_BOOL(LinkFlags, bLinkupLifetime, UBeamEmitter::bLinkupLifetime, 0)
  SCRIPT_PROPERTY(NumPlanes, CPF_Transient)
  SCRIPT_PROPERTY(VerticesPerParticle, CPF_Transient)
  SCRIPT_PROPERTY(IndicesPerParticle, CPF_Transient)
  SCRIPT_PROPERTY(PrimitivesPerParticle, CPF_Transient)
  SCRIPT_PROPERTY(TotalEndPointWeight, CPF_Transient)
  SCRIPT_PROPERTY(BeamData, CPF_Transient)
  SCRIPT_PROPERTY(LowFrequencyPointData, CPF_Transient)
  SCRIPT_PROPERTY(HitActors, CPF_Transient)
  SCRIPT_PROPERTY(NoiseTime, CPF_Transient)
END_SCRIPT_LAYOUT(UBeamEmitter)

namespace {

// Beam spawns under way: a beam spawned as another's branch branches no
// further, so that beams naming each other end and chains of beams do not
// multiply their spawns.
INT GBeamSpawnDepth = 0;

// How many pools' worth a beam's spawn, or one update of a beam emitter
// (its rate and requested spawns), gives the branch emitter at most: more
// would only overwrite what it spawned there before.
constexpr INT MaxBranchPools = 4;

// The branch spawns left to the beam emitter whose update is under way
// (negative until its first branch sets them).
struct FBranchBudget {
  // Null outside a beam emitter's update, so a spawn made then matches no emitter here and counts
  // against its own local budget.
  const UBeamEmitter* Beam = nullptr;
  INT Left = -1;
};
FBranchBudget GUpdateBranchBudget;

}  // namespace

// Solves both draw limits for the point count: 2 * P * points vertices and 6 * P * (points - 1)
// indices. With a MaxDrawEntries of 1200 and 2 planes, vertices allow 300 points and indices 101,
// so the result is 101. As P is at most MaxDrawEntries / 12, the result is at least 3, which keeps
// the lower bound of 2 points in Initialize reachable.
INT UBeamEmitter::MaxPoints(INT Planes) {
  const INT P = Clamp(Planes, 1, MaxPlanes);
  return ::Min(MaxDrawEntries / (2 * P), MaxDrawEntries / (6 * P) + 1);
}

INT UBeamEmitter::GetMaxParticleMemory() {
  // Counts not yet bounded by Initialize are taken at their bound.
  const INT Most = MaxPoints(1);
  // 12 is the size in bytes of a low point (one FVector), 16 that of a high point (an FVector and
  // a FLOAT).
  return UParticleEmitter::GetMaxParticleMemory() + 12 * Clamp(LowFrequencyPoints, 2, Most) +
         16 * Clamp(HighFrequencyPoints, 2, Most);
}

// The order matters: the plane count is settled first because MaxPoints depends on it, and the
// per-beam totals and record sizes are then taken from the bounded point counts.
void UBeamEmitter::Initialize(INT Max) {
  UParticleEmitter::Initialize(Max);
  if (Max >= 1) {
    // At least one plane: a negative row count would make every count negative.
    NumPlanes = BoundCount("RowOfPlanes", RowOfPlanes, 1, MaxPlanes, "a beam's draw");
    // Either kind of points: what one beam's draw holds and what the pool's
    // records hold, whichever is less.
    auto Points = [&](const char* Field, INT Count, INT DrawMost) {
      const INT PoolMost = MostPerSlot(Max);
      return PoolMost < DrawMost ? BoundCount(Field, Count, 2, PoolMost, *FString::Printf("a pool of %i beams", Max))
                                 : BoundCount(Field, Count, 2, DrawMost, "a beam's draw");
    };
    HighFrequencyPoints = Points("HighFrequencyPoints", HighFrequencyPoints, MaxPoints(NumPlanes));
    // Low points only guide the high ones and are not drawn, so their bound does not shrink with
    // the number of planes.
    LowFrequencyPoints = Points("LowFrequencyPoints", LowFrequencyPoints, MaxPoints(1));
    // Two vertices a point and two triangles a segment, for each plane. With 2 planes and 5 points
    // that is 20 vertices, 48 indices and 16 primitives.
    VerticesPerParticle = NumPlanes * 2 * HighFrequencyPoints;
    IndicesPerParticle = NumPlanes * 6 * (HighFrequencyPoints - 1);
    PrimitivesPerParticle = NumPlanes * 2 * (HighFrequencyPoints - 1);
    // AddZeroed appends, so slot i starts at i * HighFrequencyPoints and the array ends with the
    // pool only if it was empty before.
    BeamData.AddZeroed(HighFrequencyPoints * Max);
    LowFrequencyPointData.AddZeroed(LowFrequencyPoints * Max);
    UpdateActorHitList();
  }
}

void UBeamEmitter::CleanUp() {
  BeamEndPoints.Empty();
  LowFrequencyScale.Empty();
  HighFrequencyScale.Empty();
  HitActors.Empty();
  BeamData.Empty();
  LowFrequencyPointData.Empty();
  UParticleEmitter::CleanUp();
}

void UBeamEmitter::PostEditChange() {
  UParticleEmitter::PostEditChange();
  CleanUp();
  Initialize(MaxParticles);
}

// Scales lengths only. The frequency scale tables are multipliers on the noise, so they stay as
// they are.
void UBeamEmitter::Scale(FLOAT F) {
  UParticleEmitter::Scale(F);
  for (INT i = 0; i < BeamEndPoints.Num(); i++)
    BeamEndPoints(i).OffsetRange *= F;
  BeamDistanceRange *= F;
  LowFrequencyNoiseRange *= F;
  HighFrequencyNoiseRange *= F;
}

// Keeps HitActors parallel to BeamEndPoints: entry i is the first actor in the level's list with
// that tag, or null if none has it. Without a level the entries are still added as nulls, so the
// count check in UpdateParticles does not ask for the list again.
void UBeamEmitter::UpdateActorHitList() {
  if (!Owner)
    return;
  HitActors.Empty(BeamEndPoints.Num());
  HitActors.AddZeroed(BeamEndPoints.Num());
  ULevel* Level = Owner->XLevel;
  if (!Level)
    return;
  for (INT i = 0; i < BeamEndPoints.Num(); i++)
    for (INT a = 0; a < Level->Actors.Num(); a++) {
      AActor* Actor = Level->Actors(a);
      if (Actor && Actor->Tag == BeamEndPoints(i).ActorTag) {
        HitActors(i) = Actor;
        break;
      }
    }
}

INT UBeamEmitter::UpdateParticles(FLOAT DeltaTime) {
  // Has to be summed before the base update, whose spawns draw against this total in
  // ChooseEndPoint.
  TotalEndPointWeight = 0.f;
  for (INT i = 0; i < BeamEndPoints.Num(); i++)
    TotalEndPointWeight += BeamEndPoints(i).Weight;
  if (HitActors.Num() != BeamEndPoints.Num())
    UpdateActorHitList();
  if (!Owner)
    return 0;
  if (BranchEmitter >= 0)
    BranchEmitter = Min(BranchEmitter, Owner->Emitters.Num() - 1);
  // The outer budget is put back afterwards, so a beam update that runs inside another one neither
  // spends nor resets the other's branches.
  const FBranchBudget Outer = GUpdateBranchBudget;
  GUpdateBranchBudget = FBranchBudget{this, -1};
  const INT Result = UParticleEmitter::UpdateParticles(DeltaTime);
  GUpdateBranchBudget = Outer;
  NoiseTime += DeltaTime;
  // Starts the box afresh after the base update, so that it holds beam points only.
  BoundingBox.Init();
  const INT H = HighFrequencyPoints;
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()); i++)
    if ((Particles(i).Flags & PTCL_Alive) && H >= 1 && (i + 1) * H <= BeamData.Num()) {
      // Only the two ends of a beam are added; the points between them are covered by the growth
      // below.
      BoundingBox += BeamData(i * H).Location;
      BoundingBox += BeamData(i * H + H - 1).Location;
    }
  if (BoundingBox.IsValid) {
    auto Extent = [](const FRangeVector& R) { return Max3(R.X.Size(), R.Y.Size(), R.Z.Size()); };
    const FLOAT S = Extent(HighFrequencyNoiseRange) + Extent(LowFrequencyNoiseRange);
    // The widest axis of each noise is summed, then multiplied by the largest particle size. The
    // floor of 1 leaves room for the ribbon's width when there is no noise: a sum of 0 and a size
    // of 5 at scale 1 still grow the box by 5.
    const FLOAT Grow = Max(1.f, S) * MaxSizeScale * StartSizeRange.X.GetMax();
    BoundingBox.Min -= FVector(Grow, Grow, Grow);
    BoundingBox.Max += FVector(Grow, Grow, Grow);
  }
  return Result;
}

// Each end point owns the interval (Before, Before + W] of the total. With weights 1 and 3 and a
// random 0.5, X is 2, which misses (0, 1] and falls in (1, 4], so index 1 is chosen. A weight of 0
// gives an empty interval. The first end point is the fallback when X is exactly 0, when rounding
// leaves X past the last interval, or when the total is 0.
INT UBeamEmitter::ChooseEndPoint() const {
  INT Chosen = -1;
  if (TotalEndPointWeight != 0.f) {
    const FLOAT X = appFrand() * TotalEndPointWeight;
    FLOAT Before = 0.f;
    for (INT i = 0; i < BeamEndPoints.Num() && Chosen < 0; i++) {
      const FLOAT W = BeamEndPoints(i).Weight;
      if (Before < X && X <= Before + W)
        Chosen = i;
      Before += W;
    }
  }
  if (Chosen < 0 && BeamEndPoints.Num() > 0)
    Chosen = 0;
  return Chosen;
}

// Takes the first entry whose RelativeLength reaches T, so entries must be in rising order. With
// one repeat, point 3 of 4 gives 2 * 3 / 4 = 1.5, so T is 0.5; a single entry of scale 3 at length
// 1 then blends from the implied scale 1 at length 0 to 2.
FVector UBeamEmitter::ScaleAt(const TArray<FParticleBeamScale>& Table, FLOAT Repeats, INT I, INT N) {
  const FLOAT T = appFractional((1.f + Repeats) * (FLOAT)I / (FLOAT)N);
  for (INT k = 0; k < Table.Num(); k++) {
    const FParticleBeamScale& Entry = Table(k);
    if (Entry.RelativeLength < T)
      continue;
    const FVector PrevScale = k > 0 ? Table(k - 1).FrequencyScale : FVector(1.f, 1.f, 1.f);
    const FLOAT PrevLength = k > 0 ? Table(k - 1).RelativeLength : 0.f;
    // The previous entry was passed over for lying below T and this one is not below it, so the
    // divisor is positive. Only a first entry at length 0 could make it zero, and that takes its
    // own scale outright.
    const FLOAT Blend = Entry.RelativeLength == 0.f ? 1.f : (T - PrevLength) / (Entry.RelativeLength - PrevLength);
    return PrevScale + (Entry.FrequencyScale - PrevScale) * Blend;
  }
  return FVector(0.f, 0.f, 0.f);
}

UBOOL UBeamEmitter::HoldsBeam(INT Index) const {
  const INT L = LowFrequencyPoints, H = HighFrequencyPoints;
  // Two points of each kind are required because the shaping divides by L - 1 and H - 1. The
  // products are taken in 64 bits so that a large index or count cannot wrap and pass the test.
  return Index >= 0 && Index < MaxParticles && Index < Particles.Num() && L >= 2 && H >= 2 &&
         (SQWORD)(Index + 1) * L <= LowFrequencyPointData.Num() && (SQWORD)(Index + 1) * H <= BeamData.Num();
}

void UBeamEmitter::SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset) {
  // The beam records bound the slot as well as the setting: after
  // ResetMaxParticles below MaxParticles they hold fewer slots.
  if (!HoldsBeam(Index))
    return;
  // Read before Depth raises the counter, so it is true only for the outermost beam spawn.
  const UBOOL bMayBranch = GBeamSpawnDepth == 0;
  // A destructor lowers the counter because the spawn has several early returns; one missed
  // decrement would stop all later beams from branching.
  struct FDepth {
    FDepth() { GBeamSpawnDepth++; }
    ~FDepth() { GBeamSpawnDepth--; }
  } Depth;
  UParticleEmitter::SpawnParticle(Index, SpawnTime, Flags, SpawnFlags, LocalOffset);
  // Script run by an event below (the end-point actor's trigger, or a branch
  // beam's) may destroy this emitter, rebuild its pool or change its point
  // counts: the records are looked up again after each, and the spawn ends
  // when they no longer hold the slot.
  INT L = LowFrequencyPoints, H = HighFrequencyPoints;
  FParticle* P = &Particles(Index);

  // Direction and end point.
  const BYTE Mode = DetermineEndPointBy;
  // Drawn once here, so the offset, the actor and the trigger below all belong to the same end
  // point.
  const INT Chosen = Mode >= 2 && Mode <= 5 ? ChooseEndPoint() : -1;
  FVector D(0.f, 0.f, 0.f), E(0.f, 0.f, 0.f);
  UBOOL bPinned = Mode >= 2 && Mode <= 5;
  switch (Mode) {
    case 0:
      // The beam spans what the particle would travel in its lifetime at its spawn velocity: a
      // speed of 100 over 2 seconds gives a length of 200.
      D = P->Velocity * P->MaxLifetime;
      break;
    case 1:
      // Normalizes the particle's own velocity, not a copy, so it keeps unit length after the
      // spawn.
      P->Velocity.Normalize();
      D = P->Velocity * BeamDistanceRange.GetRand();
      break;
    case 2:
      if (Chosen >= 0) {
        D = BeamEndPoints(Chosen).OffsetRange.GetRand();
        E = P->Location + D;
      }
      break;
    case 3:
      if (Chosen >= 0 && Chosen < HitActors.Num() && HitActors(Chosen)) {
        AActor* Actor = HitActors(Chosen);
        D = Actor->Location - P->Location;
        E = Actor->Location;
        if (EndPointFlags & bTriggerEndPointActor) {
          Actor->eventTrigger(Owner, nullptr);
          if (!HoldsBeam(Index))
            return;
          // No points have been written yet, so the spawn can simply adopt new counts here. D and
          // E are values and survive the event.
          L = LowFrequencyPoints, H = HighFrequencyPoints;
          P = &Particles(Index);
        }
      }
      break;
    case 4:
      if (Chosen >= 0) {
        D = BeamEndPoints(Chosen).OffsetRange.GetRand();
        E = P->Location + D;
        FCheckResult Hit;
        // SingleLineCheck returns zero on a hit. D is then recomputed, so the intermediate points
        // run to the hit and not to the untraced end.
        if (Owner && Owner->XLevel && !Owner->XLevel->SingleLineCheck(Hit, Owner, E, P->Location, 0xDF)) {
          E = Hit.Location;
          D = E - P->Location;
        }
      }
      break;
    case 5:
      if (Chosen >= 0) {
        // Here the range gives a position, not an offset from the particle.
        E = BeamEndPoints(Chosen).OffsetRange.GetRand();
        D = E - P->Location;
      }
      break;
    default:
      break;
  }
  if (ScaleFlags & bFreeEndPoint)
    bPinned = 0;

  // Low-frequency points along the straight line, each with its noise.
  FVector* Low = &LowFrequencyPointData(Index * L);
  const FVector Start = P->Location;
  Low[0] = Start;
  for (INT i = 1; i < L; i++) {
    FVector N = LowFrequencyNoiseRange.GetRand();
    if (ScaleFlags & bUseLowFrequencyScale)
      N *= ScaleAt(LowFrequencyScale, LowFrequencyScaleRepeats, i, L);
    // With 3 points and a D of 100 along X, the points lie at 0, 50 and 100 before noise. The
    // first point takes none, so the beam starts exactly at the particle.
    Low[i] = Start + D * ((FLOAT)i / (FLOAT)(L - 1)) + N;
  }
  if (bPinned)
    Low[L - 1] = E;

  // High-frequency points between them, with finer noise, and branches.
  FParticleBeamData* High = &BeamData(Index * H);
  High[0].Location = Low[0];
  High[0].Position = 0.f;
  // Low segments covered per high point. With 3 low and 5 high points the step is 0.5: j = 3 gives
  // Along 1.5, halfway between low points 1 and 2. At j = 4 Along is 2, the clamp holds S at 1,
  // and A becomes 1, which is low point 2.
  const FLOAT Step = (FLOAT)(L - 1) / (FLOAT)(H - 1);
  FLOAT Along = 0.f;
  INT SpawnBudget = -1;  // this spawn's, set at its first branch
  INT& BranchBudget = GUpdateBranchBudget.Beam == this ? GUpdateBranchBudget.Left : SpawnBudget;
  for (INT j = 1; j < H; j++) {
    Along += Step;
    // The accumulated position may round up to the last low point: keep the
    // segment within the particle's low points.
    const INT S = Clamp(appFloor(Along), 0, L - 2);
    const FLOAT A = Along - (FLOAT)S;
    FVector N = HighFrequencyNoiseRange.GetRand();
    if (ScaleFlags & bUseHighFrequencyScale)
      N *= ScaleAt(HighFrequencyScale, HighFrequencyScaleRepeats, j, H);
    High[j].Location = Low[S] * (1.f - A) + Low[S + 1] * A + N;
    High[j].Position = (FLOAT)j / (FLOAT)(H - 1);
    // The range is in point numbers and includes both ends: 2 to 4 gives three chances. Point 0
    // has none because the loop starts at 1.
    if ((BranchFlags & bUseBranching) && (FLOAT)j >= BranchPointsRange.Min && (FLOAT)j <= BranchPointsRange.Max) {
      const FLOAT Chance = appFrand();
      if (BranchProbability.GetRand() >= Chance) {
        UParticleEmitter* Branch = BranchEmitter >= 0 ? OwnerEmitter(BranchEmitter) : nullptr;
        // A beam never branches into itself (the spawn would recurse and
        // overwrite the beam being built), nor while it is itself a branch.
        if (Branch && Branch != this && bMayBranch && (Branch->StateFlags & bInitialized)) {
          Branch->Owner = Owner;
          // A point gives at most the branch emitter's pool, a beam
          // MaxBranchPools of them: more would only overwrite the
          // particles spawned before.
          const INT Pool = Max(Branch->MaxActiveParticles, 0);
          if (BranchBudget < 0)
            BranchBudget = MaxBranchPools * Pool;
          // Takes the smallest of the three: an amount of 80 with a pool of 50 and 30 left gives
          // 30. As Count never exceeds what is left, the budget stops at 0 and cannot go negative,
          // which would have it set afresh.
          const INT Count = Min(Min(appFastTruncate(BranchSpawnAmountRange.GetRand()), Pool), BranchBudget);
          // A negative amount spawns nothing and must not add to the budget either.
          BranchBudget -= Max(Count, 0);
          // Position and times are copied because the spawns below may move the records that High
          // and P point into.
          const FVector At = High[j].Location;
          const FLOAT Time = P->Time, Lifetime = P->MaxLifetime;
          for (INT c = 0; c < Count; c++) {
            const INT Slot = Branch->ParticleIndex;
            Branch->SpawnParticle(Slot, SpawnTime, 0, 0x03, At);
            // The slot is tested after the spawn, as an event in it may have changed the branch
            // emitter's pool.
            if ((LinkFlags & bLinkupLifetime) && Slot >= 0 && Slot < Branch->Particles.Num()) {
              Branch->Particles(Slot).Time = Time;
              Branch->Particles(Slot).MaxLifetime = Lifetime;
            }
            Branch->AdvanceRing();
          }
          // A branch beam's spawn raises events of its own.
          if (L != LowFrequencyPoints || H != HighFrequencyPoints || !HoldsBeam(Index))
            return;
          // The counts are unchanged at this point, so Step, Along and j still fit; only the
          // addresses may have changed. Different counts would leave a half-built beam, hence the
          // return above.
          Low = &LowFrequencyPointData(Index * L);
          High = &BeamData(Index * H);
          P = &Particles(Index);
        }
      }
    }
  }
  // The last high point received noise of its own in the loop, so pinning the low point alone
  // would not put the beam's end on E.
  if (bPinned)
    High[H - 1].Location = E;
}

INT UBeamEmitter::FillBeams(TArray<FBeamVertex>& Vertices, TArray<_WORD>& Indices, const FVector& Viewer) {
  const INT H = HighFrequencyPoints;
  if (NumPlanes < 1 || H < 2)
    return 0;
  const FParticleZoneTint ZoneTint(this);
  INT Written = 0;
  for (INT i = 0; i < Min(ActiveParticles, Particles.Num()); i++) {
    const FParticle& P = Particles(i);
    if (!(P.Flags & PTCL_Alive) || (i + 1) * H > BeamData.Num())
      continue;
    // Counts beams written, not slots, since dead slots leave no gap in the arrays.
    if ((Written + 1) * VerticesPerParticle > MaxDrawEntries || (Written + 1) * IndicesPerParticle > MaxDrawEntries)
      break;
    const FColor Color = ZoneTint.Apply(P.Color);
    // Without a period the points are shaken once on each fill. Otherwise K is the number of whole
    // periods elapsed and the remainder is carried on: 0.25 seconds at a period of 0.1 gives K = 2
    // and leaves 0.05.
    INT K = 1;
    const FLOAT Period = DynamicTimeBetweenNoiseRange.GetRand();
    if (Period != 0.f) {
      K = appFastTruncate(NoiseTime / Period);
      NoiseTime = std::fmod(NoiseTime, Period);
    }
    FParticleBeamData* Points = &BeamData(i * H);
    for (INT Plane = 0; Plane < NumPlanes; Plane++) {
      // The first point has no predecessor, so one is mirrored from the second. With points at 0
      // and 10 it lies at -10, which gives the first point the direction of the first segment.
      FVector Prev = Points[0].Location * 2.f - Points[1].Location;
      for (INT j = 0; j < H; j++) {
        // Both bounds are exclusive: 0 to 4 moves points 1, 2 and 3. The offset is added to the
        // stored point, so it stays for later frames.
        if (K != 0 && (FLOAT)j > DynamicNoisePointsRange.Min && (FLOAT)j < DynamicNoisePointsRange.Max)
          Points[j].Location += DynamicNoiseRange.GetRand() * (FLOAT)K;
        FVector T = Points[j].Location - Prev;
        // Perpendicular to both the segment and the line of sight, which turns the ribbon's flat
        // side to the viewer.
        FVector S = (T ^ (Prev - Viewer)).SafeNormal();
        if (Plane > 0) {
          T = T.SafeNormal();
          // 32768 is half a turn in rotator units, enough because a ribbon extends to both sides
          // of the beam. Two planes stand 16384 (90 degrees) apart, four 8192.
          S = S.RotateAngleAxis(Plane * (32768 / NumPlanes), T);
        }
        // Size.X is the half width, as the two vertices go to either side of the point.
        S *= P.Size.X;
        const FLOAT U = Points[j].Position * BeamTextureUScale;
        FBeamVertex& A = Vertices(Vertices.Add());
        // Filled before the next Add, which may move the array and leave this reference dangling.
        A = {Points[j].Location + S, Color, U, 0.f};
        FBeamVertex& B = Vertices(Vertices.Add());
        B = {Points[j].Location - S, Color, U, BeamTextureVScale};
        Prev = Points[j].Location;
      }
      for (INT j = 0; j < H - 1; j++) {
        // Vertices run by beam, then plane, then point, two for each point. For the first beam
        // with 3 points, plane 1 starts at 2 * (0 + 3) = 6, and its first quad is 6, 7, 8 and 7,
        // 9, 8.
        const INT Base = Written * VerticesPerParticle + 2 * (j + Plane * H);
        const INT Quad[6] = {Base, Base + 1, Base + 2, Base + 1, Base + 3, Base + 2};
        for (INT q = 0; q < 6; q++)
          Indices.AddItem((_WORD)Quad[q]);
      }
    }
    Written++;
  }
  return Written;
}

INT UBeamEmitter::RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                                  FRenderInterface* RI) {
  UParticleEmitter::RenderParticles(DynActor, SceneNode, Lights, RI);
  if (!Texture)
    return 0;
  FVector Viewer = SceneNode ? SceneNode->ViewOrigin : FVector(0.f, 0.f, 0.f);
  // In this mode the particles are stored relative to the owner, so the viewer is moved into the
  // owner's space before the side vectors are computed.
  if (CoordinateSystem == 1 && Owner)
    Viewer = (Viewer - Owner->Location).TransformVectorBy(GMath.UnitCoords / Owner->Rotation);
  FParticleVertexStream<FBeamVertex> Stream;
  Stream.SceneNode = SceneNode;
  FRawIndexBuffer Indices;
  const INT Room = Max(MaxParticles, ActiveParticles);
  // Only reserves room. The clamp matches the limit FillBeams keeps, so a large pool does not
  // reserve more than one draw can use.
  Stream.Vertices.Empty(Clamp(VerticesPerParticle * Room, 0, MaxDrawEntries));
  Indices.Indices.Empty(Clamp(IndicesPerParticle * Room, 0, MaxDrawEntries));
  const INT N = FillBeams(Stream.Vertices, Indices.Indices, Viewer);
  if (N == 0)
    return 0;
  CalcAlphaFog(Stream, 0, DynActor, RI);
  UZulShaderMaterial* Material = SetUpParticleDraw(this, SceneNode, RI, 0, 0);
  if (!Material)
    return 0;
  const INT Base = RI->SetDynamicStream(&Stream);
  // The vertex stream goes first, because the index buffer is set with the base it returns.
  const INT First = RI->SetDynamicIndexBuffer(&Indices, Base);
  RI->SetMaterial(5, Material);
  // Everything but the shader constants, which are cleared first.
  RI->CommitState(ParticleCommitAllButShaderConstants);
  RI->SetShaderConstants(nullptr);
  RI->CommitState(0xA0);
  // The indices are cut into NumPlanes equal runs that together cover them once. With 2 beams, 2
  // planes and 3 points there are 48 indices: two draws of 8 triangles, starting at First and
  // First + 24. Indices are ordered by beam first, so a run need not be a single plane, and each
  // draw names the whole vertex range.
  for (INT Plane = 0; Plane < NumPlanes; Plane++)
    RI->DrawIndexedPrimitive(1, PT_TriangleList, N * PrimitivesPerParticle / NumPlanes,
                             First + Plane * (N * IndicesPerParticle / NumPlanes), 0, N * VerticesPerParticle - 1);
  return N;
}
