// The beam emitter: the beam's shape at spawn (end-point modes, low- and
// high-frequency points, scale tables, branches, the trigger), planes,
// drawing-time noise, the hit list and the draw.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Core/Foundation/Random.h"
#include "Core/Object/Object.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/BeamEmitter.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

// An end-point actor whose Trigger event runs OnTrigger, as a script would.
class ATestBeamTarget : public AActor {
  DECLARE_CLASS(ATestBeamTarget, AActor, 0, "EngineTest")

public:
  static inline std::function<void()> OnTrigger;
  static inline INT Triggers = 0;

  virtual ~ATestBeamTarget() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Function->GetFName() != ENGINE_Trigger)
      return;
    Triggers++;
    if (OnTrigger)
      OnTrigger();
  }
};
IMPLEMENT_CLASS(ATestBeamTarget)
SCRIPT_LAYOUT_EMPTY(ATestBeamTarget)

namespace {

FRangeVector Fixed(const FVector& V) {
  return FRangeVector(FRange(V.X, V.X), FRange(V.Y, V.Y), FRange(V.Z, V.Z));
}

class BeamEmitterTest : public FEngineLevelTest {
public:
  AEmitter* Actor = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    appRandInit(1);
    uOtherRandSeed = 1;
    GCollisionLog.clear();
    Actor = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  }

  // A beam emitter of the actor, its end point an offset of (100, 0, 0).
  UBeamEmitter* MakeBeams(INT Low, INT High, INT Max = 4) {
    UBeamEmitter* E = (UBeamEmitter*)Make(UBeamEmitter::StaticClass());
    E->MaxParticles = Max;
    E->LowFrequencyPoints = Low;
    E->HighFrequencyPoints = High;
    E->LifetimeRange = FRange(1.f, 1.f);
    E->Opacity = 1.f;
    E->BranchEmitter = -1;
    E->DetermineEndPointBy = 2;
    E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
    E->Owner = Actor;
    FParticleBeamEndPoint& End = E->BeamEndPoints(E->BeamEndPoints.AddZeroed());
    End.OffsetRange = Fixed(FVector(100.f, 0.f, 0.f));
    End.Weight = 1.f;
    E->Initialize(Max);
    E->Owner = Actor;
    E->TotalEndPointWeight = 1.f;
    Actor->Emitters.AddItem(E);
    return E;
  }

  static const FParticleBeamData& Point(UBeamEmitter* E, INT Slot, INT J) {
    return E->BeamData(Slot * E->HighFrequencyPoints + J);
  }

  // A beam emitter of the actor ending at a tagged actor of the level whose
  // Trigger event it raises at every spawn (ATestBeamTarget::OnTrigger runs).
  UBeamEmitter* TriggeringBeams(INT Low, INT High, INT Max) {
    ATestBeamTarget* Target =
        (ATestBeamTarget*)Place(ATestBeamTarget::StaticClass(), "Target", FVector(0.f, 300.f, 0.f));
    Target->Tag = FName("BeamTarget");
    Level->Actors.AddItem(Target);
    UBeamEmitter* E = MakeBeams(Low, High, Max);
    E->DetermineEndPointBy = 3;
    E->EndPointFlags |= UBeamEmitter::bTriggerEndPointActor;
    E->BeamEndPoints(0).ActorTag = FName("BeamTarget");
    E->UpdateActorHitList();
    EXPECT_EQ(E->HitActors(0), Target);
    ATestBeamTarget::Triggers = 0;
    return E;
  }
};

TEST_F(BeamEmitterTest, InitializeRaisesThePointsAndCountsPerPlane) {
  UBeamEmitter* E = MakeBeams(0, 1, 3);
  E->RowOfPlanes = 0;
  EXPECT_EQ(E->NumPlanes, 1);
  EXPECT_EQ(E->LowFrequencyPoints, 2);
  EXPECT_EQ(E->HighFrequencyPoints, 2);
  EXPECT_EQ(E->BeamData.Num(), 6);
  EXPECT_EQ(E->LowFrequencyPointData.Num(), 6);
  E->RowOfPlanes = 3;
  E->HighFrequencyPoints = 10;
  E->ResetMaxParticles(2);
  EXPECT_EQ(E->NumPlanes, 3);
  EXPECT_EQ(E->VerticesPerParticle, 60);
  EXPECT_EQ(E->IndicesPerParticle, 162);
  EXPECT_EQ(E->PrimitivesPerParticle, 54);
  EXPECT_EQ(E->BeamData.Num(), 20);
  EXPECT_EQ(E->GetMaxParticleMemory(), 1300 + 12 * 2 + 16 * 10);
}

// Planes and points past what one beam's draw holds are cut to it: the
// per-beam counts fit the 16-bit vertex and index arrays, the records hold
// every slot's points, and a spawned beam is drawn.
TEST_F(BeamEmitterTest, PlanesAndPointsPastWhatADrawHoldsAreBounded) {
  const struct {
    INT Planes, Low, High, NumPlanes, LowPoints, HighPoints;
  } Cases[] = {
      {1, 2, 1 << 30, 1, 2, UBeamEmitter::MaxPoints(1)},
      {1, 2, 100000, 1, 2, UBeamEmitter::MaxPoints(1)},
      {3, 2, 20000, 3, 2, UBeamEmitter::MaxPoints(3)},
      {1, 1 << 30, 4, 1, UBeamEmitter::MaxPoints(1), 4},
      {1 << 30, 2, 2, UBeamEmitter::MaxPlanes, 2, 2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Planes) + " planes, " + std::to_string(C.Low) + " low, " + std::to_string(C.High) +
                 " high");
    UBeamEmitter* E = MakeBeams(C.Low, C.High, 2);
    E->RowOfPlanes = C.Planes;
    E->PostEditChange();  // empties the end points too
    E->Owner = Actor;
    E->BeamEndPoints.AddZeroed();
    E->BeamEndPoints(0).OffsetRange = Fixed(FVector(100.f, 0.f, 0.f));
    E->BeamEndPoints(0).Weight = 1.f;
    E->TotalEndPointWeight = 1.f;
    EXPECT_EQ(E->NumPlanes, C.NumPlanes);
    EXPECT_EQ(E->LowFrequencyPoints, C.LowPoints);
    EXPECT_EQ(E->HighFrequencyPoints, C.HighPoints);
    EXPECT_LE(E->VerticesPerParticle, UBeamEmitter::MaxDrawEntries);
    EXPECT_LE(E->IndicesPerParticle, UBeamEmitter::MaxDrawEntries);
    EXPECT_GT(E->IndicesPerParticle, 0);
    EXPECT_EQ(E->BeamData.Num(), 2 * C.HighPoints);
    EXPECT_EQ(E->LowFrequencyPointData.Num(), 2 * C.LowPoints);
    EXPECT_GT(E->GetMaxParticleMemory(), 0);
    E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    E->ActiveParticles = 1;
    ASSERT_TRUE(E->Particles(0).Flags & PTCL_Alive);
    EXPECT_FLOAT_EQ(Point(E, 0, C.HighPoints - 1).Location.X, 100.f);
    TArray<FBeamVertex> Vertices;
    TArray<_WORD> Indices;
    EXPECT_EQ(E->FillBeams(Vertices, Indices, FVector(0.f, 0.f, 1000.f)), 1);
    EXPECT_EQ(Vertices.Num(), E->VerticesPerParticle);
    EXPECT_EQ(Indices.Num(), E->IndicesPerParticle);
  }
}

// The points of a whole pool fit the records: either kind of points whose
// product over the pool passes what the records hold is cut so that it
// fits (where that is less than a beam's draw holds), with one warning
// naming the emitter and the field, and every slot spawns its beam.
TEST_F(BeamEmitterTest, PointsPastWhatThePoolsRecordsHoldAreCutWithOneWarning) {
  const struct {
    INT Max, Low, High, LowPoints, HighPoints;
    const char* Field;
  } Cases[] = {
      {10, 2, 10000, 2, 6550, "HighFrequencyPoints"},        // 100,000 records
      {256, 2, 16777216, 2, 255, "HighFrequencyPoints"},     // 2^32 past the draw's bound too
      {10, 10000, 4, 6550, 4, "LowFrequencyPoints"},
      {256, 0x40000001, 2, 255, 2, "LowFrequencyPoints"},
      {4, 2, 10000, 2, 10000, nullptr},                      // fits
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Max) + " x " + std::to_string(C.Low) + ", " + std::to_string(C.High));
    Warn.Lines.clear();
    UBeamEmitter* E = MakeBeams(C.Low, C.High, C.Max);
    EXPECT_EQ(E->LowFrequencyPoints, C.LowPoints);
    EXPECT_EQ(E->HighFrequencyPoints, C.HighPoints);
    EXPECT_EQ(E->BeamData.Num(), C.Max * C.HighPoints);
    EXPECT_EQ(E->LowFrequencyPointData.Num(), C.Max * C.LowPoints);
    ASSERT_EQ(Warn.Lines.size(), C.Field ? 1u : 0u) << Warn.All();
    if (C.Field) {
      EXPECT_NE(Warn.Lines[0].find(C.Field), std::string::npos) << Warn.All();
      EXPECT_NE(Warn.Lines[0].find(E->GetName()), std::string::npos) << Warn.All();
    }
    for (INT i = 0; i < C.Max; i += Max(1, C.Max / 8)) {
      E->SpawnParticle(i, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
      EXPECT_FLOAT_EQ(Point(E, i, C.HighPoints - 1).Location.X, 100.f) << i;
    }
  }
}

// Script that an end point's Trigger runs may destroy the emitter, rebuild
// or shrink its pool or change its point counts: the spawn that raised it
// writes nothing past what is left (the sanitizer build shows any write
// into freed or shrunk records), and the emitter is as the script left it.
TEST_F(BeamEmitterTest, AnEndPointTriggerThatChangesTheEmitterEndsTheSpawnWithinItsRecords) {
  const struct {
    const char* Name;
    std::function<void(BeamEmitterTest&, UBeamEmitter*)> Script;
    INT Slots, High;  // the records the script leaves
  } Cases[] = {
      {"ResetMaxParticles(1)", [](auto&, UBeamEmitter* E) { E->ResetMaxParticles(1); }, 1, 6},
      {"ResetMaxParticles(4)", [](auto&, UBeamEmitter* E) { E->ResetMaxParticles(4); }, 4, 6},
      {"more points, then ResetMaxParticles(4)",
       [](auto&, UBeamEmitter* E) {
         E->HighFrequencyPoints = 40;
         E->LowFrequencyPoints = 9;
         E->ResetMaxParticles(4);
       },
       4, 40},
      {"the emitter destroyed", [](auto&, UBeamEmitter* E) { E->ConditionalDestroy(); }, 0, 6},
      {"the effect destroyed", [](BeamEmitterTest& T, UBeamEmitter*) { T.Level->DestroyActor(T.Actor); }, 0, 6},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Actor = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
    Level->Actors.AddItem(Actor);
    UBeamEmitter* E = TriggeringBeams(3, 6, 4);
    ATestBeamTarget::OnTrigger = [&] { C.Script(*this, E); };
    E->SpawnParticle(3, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    ATestBeamTarget::OnTrigger = nullptr;
    EXPECT_EQ(ATestBeamTarget::Triggers, 1);
    EXPECT_EQ(E->BeamData.Num(), C.Slots * C.High);
    EXPECT_EQ(E->Particles.Num(), C.Slots);
  }
}

// The same when the events come from a branch: a beam branching into a beam
// whose end-point trigger shrinks the first beam's pool.
TEST_F(BeamEmitterTest, ABranchBeamsTriggerThatShrinksTheFirstBeamEndsItsSpawn) {
  UBeamEmitter* A = MakeBeams(2, 8, 4);
  UBeamEmitter* B = TriggeringBeams(2, 3, 4);
  A->BranchFlags |= UBeamEmitter::bUseBranching;
  A->BranchEmitter = 1;
  A->BranchProbability = FRange(1.f, 1.f);
  A->BranchPointsRange = FRange(1.f, 7.f);
  A->BranchSpawnAmountRange = FRange(1.f, 1.f);
  ATestBeamTarget::OnTrigger = [A] { A->ResetMaxParticles(1); };
  A->SpawnParticle(3, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  ATestBeamTarget::OnTrigger = nullptr;
  EXPECT_EQ(ATestBeamTarget::Triggers, 1) << "the spawn ends at the first branch";
  EXPECT_EQ(A->BeamData.Num(), 8);
  EXPECT_EQ(B->ActiveParticles, 1);
}

// The update's respawn of a beam particle raises the same trigger: a pool
// the script shrinks under it is not written past.
TEST_F(BeamEmitterTest, ARespawnWhoseTriggerShrinksThePoolEndsThatParticlesUpdate) {
  UBeamEmitter* E = TriggeringBeams(3, 6, 4);
  E->EmitterFlags |= UParticleEmitter::bRespawnDeadParticles;
  for (INT i = 0; i < 4; i++) {
    E->Particles(i).Flags = PTCL_Alive;
    E->Particles(i).MaxLifetime = 1.f;
    E->Particles(i).Time = i == 3 ? 5.f : 0.f;
  }
  E->ActiveParticles = E->MaxActiveParticles = 4;
  ATestBeamTarget::OnTrigger = [E] { E->ResetMaxParticles(1); };
  E->UpdateParticles(0.1f);
  ATestBeamTarget::OnTrigger = nullptr;
  EXPECT_EQ(E->Particles.Num(), 1);
  EXPECT_EQ(E->BeamData.Num(), 6);
}

// Beams naming each other as branch emitters (in a pair or a ring of three)
// end: a beam spawned as a branch branches no further.
TEST_F(BeamEmitterTest, BeamsNamingEachOtherAsBranchEmittersEnd) {
  for (INT Ring : {1, 2, 3}) {
    SCOPED_TRACE(Ring);
    Actor->Emitters.Empty();
    std::vector<UBeamEmitter*> Beams;
    for (INT i = 0; i < Ring; i++) {
      UBeamEmitter* E = MakeBeams(2, 4, 8);
      E->BranchFlags |= UBeamEmitter::bUseBranching;
      E->BranchEmitter = (i + 1) % Ring;
      E->BranchProbability = FRange(1.f, 1.f);
      E->BranchPointsRange = FRange(0.f, 3.f);
      E->BranchSpawnAmountRange = FRange(2.f, 2.f);
      Beams.push_back(E);
    }
    Beams[0]->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    EXPECT_FLOAT_EQ(Point(Beams[0], 0, 3).Location.X, 100.f);
    EXPECT_EQ(Beams[0]->ActiveParticles, 0) << "nothing spawned into the first beam";
    // The next beam of the ring: 2 particles at each of 3 branch points; the
    // one after it nothing.
    for (INT i = 1; i < Ring; i++) EXPECT_EQ(Beams[i]->ActiveParticles, i == 1 ? 6 : 0) << i;
  }
}

// A huge number of particles a branch point spawns the branch emitter's
// pool at most, and a beam four pools in all (more would only overwrite the
// ones spawned before); within an update the four pools are the update's.
TEST_F(BeamEmitterTest, BranchesSpawnAtMostAPoolAPointAndFourPoolsASpawnOrUpdate) {
  UParticleEmitter* Sparks = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  Sparks->MaxParticles = 8;
  Sparks->LifetimeRange = FRange(9.f, 9.f);
  Sparks->AddLocationFromOtherEmitter = Sparks->AddVelocityFromOtherEmitter = Sparks->SpawnFromOtherEmitter = -1;
  Sparks->Initialize(8);
  UBeamEmitter* E = MakeBeams(2, 12);
  Actor->Emitters.AddItem(Sparks);
  E->BranchFlags |= UBeamEmitter::bUseBranching;
  E->BranchEmitter = 1;
  E->BranchProbability = FRange(1.f, 1.f);
  const struct {
    FLOAT Amount;
    FLOAT LastPoint;
    INT Spawns;
  } Cases[] = {{1e9f, 3.f, 3 * 8}, {3e38f, 3.f, 3 * 8}, {1e9f, 11.f, 4 * 8}, {2.f, 11.f, 11 * 2}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Amount);
    Sparks->OtherEmitterCounter = 0;
    E->BranchSpawnAmountRange = FRange(C.Amount, C.Amount);
    E->BranchPointsRange = FRange(1.f, C.LastPoint);
    E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(Sparks->OtherEmitterCounter, C.Spawns) << "a spawn each counts once";
    EXPECT_EQ(Sparks->ActiveParticles, 8);
  }
  // An update that spawns the beam's four particles: four pools in all.
  Sparks->OtherEmitterCounter = 0;
  E->BranchSpawnAmountRange = FRange(1e9f, 1e9f);
  E->BranchPointsRange = FRange(1.f, 3.f);
  E->PendingSpawnCount = 4;
  E->UpdateParticles(0.f);
  EXPECT_EQ(E->ActiveParticles, 4);
  EXPECT_EQ(Sparks->OtherEmitterCounter, 4 * 8);
}

TEST_F(BeamEmitterTest, TwoLowAndTenHighPointsAreTheLinePlusInnerNoiseAndTheLastWhenFree) {
  for (UBOOL bFree : {0, 1}) {
    SCOPED_TRACE(bFree);
    UBeamEmitter* E = MakeBeams(2, 10);
    E->LowFrequencyNoiseRange = Fixed(FVector(0.f, 0.f, 0.f));
    E->HighFrequencyNoiseRange = Fixed(FVector(0.f, 0.f, 5.f));
    if (bFree)
      E->ScaleFlags |= UBeamEmitter::bFreeEndPoint;
    E->SpawnParticle(1, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    const FVector Start = E->Particles(1).Location;
    EXPECT_EQ(Point(E, 1, 0).Location, Start);
    EXPECT_FLOAT_EQ(Point(E, 1, 0).Position, 0.f);
    for (INT j = 1; j < 10; j++) {
      SCOPED_TRACE(j);
      const FVector& L = Point(E, 1, j).Location;
      EXPECT_NEAR(L.X, Start.X + 100.f * (FLOAT)j / 9.f, 1e-3f);
      const FLOAT Noise = (j < 9 || bFree) ? 5.f : 0.f;
      EXPECT_NEAR(L.Z, Start.Z + Noise, 1e-4f);
      EXPECT_NEAR(Point(E, 1, j).Position, (FLOAT)j / 9.f, 1e-6f);
    }
  }
}

TEST_F(BeamEmitterTest, DistanceModeLeavesTheParticleAtSpeedOne) {
  UBeamEmitter* E = MakeBeams(2, 4);
  E->DetermineEndPointBy = 1;
  E->StartVelocityRange = Fixed(FVector(30.f, 40.f, 0.f));
  E->BeamDistanceRange = FRange(200.f, 200.f);
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_NEAR(E->Particles(0).Velocity.Size(), 1.f, 1e-5f);
  const FVector Start = E->Particles(0).Location;
  EXPECT_NEAR(Point(E, 0, 3).Location.X - Start.X, 120.f, 1e-3f);
  EXPECT_NEAR(Point(E, 0, 3).Location.Y - Start.Y, 160.f, 1e-3f);
}

TEST_F(BeamEmitterTest, ATaggedActorEndsTheBeamAndIsTriggeredOnceASpawnAMissingOnePinsTheOrigin) {
  ATestToucher* Target = (ATestToucher*)Place(ATestToucher::StaticClass(), "Target", FVector(0.f, 300.f, 50.f));
  Target->Tag = FName("BeamTarget");
  Level->Actors.AddItem(Target);
  UBeamEmitter* E = MakeBeams(3, 5);
  E->DetermineEndPointBy = 3;
  E->EndPointFlags |= UBeamEmitter::bTriggerEndPointActor;
  E->StartLocationOffset = FVector(10.f, 20.f, 30.f);
  E->BeamEndPoints(0).ActorTag = FName("BeamTarget");
  E->UpdateActorHitList();
  ASSERT_EQ(E->HitActors.Num(), 1);
  EXPECT_EQ(E->HitActors(0), Target);
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Point(E, 0, 4).Location, Target->Location);
  EXPECT_EQ(E->LowFrequencyPointData(2), Target->Location);
  const std::string Triggered = LogNameOf(Target) + ".Trigger(" + LogNameOf(Actor) + ")";
  auto Triggers = [&] {
    INT N = 0;
    for (const std::string& Line : GCollisionLog)
      if (Line.find(".Trigger(") != std::string::npos) {
        EXPECT_EQ(Line, Triggered);
        N++;
      }
    return N;
  };
  EXPECT_EQ(Triggers(), 1);
  E->SpawnParticle(1, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Triggers(), 2);

  // A tag no actor carries: the end is pinned at the origin.
  E->BeamEndPoints(0).ActorTag = FName("Nobody");
  E->UpdateActorHitList();
  EXPECT_EQ(E->HitActors(0), nullptr);
  E->SpawnParticle(2, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Point(E, 2, 4).Location, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Triggers(), 2);
}

TEST_F(BeamEmitterTest, ADestroyedEndPointActorReadsNoneOnceTheLevelFreesIt) {
  ATestToucher* Target = (ATestToucher*)Place(ATestToucher::StaticClass(), "Target", FVector(0.f, 300.f, 50.f));
  Target->Tag = FName("BeamTarget");
  Level->Actors.AddItem(Target);
  Level->Actors.AddItem(Actor);
  UBeamEmitter* E = MakeBeams(2, 3);
  E->DetermineEndPointBy = 3;
  E->BeamEndPoints(0).ActorTag = FName("BeamTarget");
  E->UpdateActorHitList();
  ASSERT_EQ(E->HitActors(0), Target);
  Level->DestroyActor(Target);
  Level->CleanupDestroyed(1);
  EXPECT_EQ(E->HitActors(0), nullptr);
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Point(E, 0, 2).Location, FVector(0.f, 0.f, 0.f));
}

TEST_F(BeamEmitterTest, ScaleTablesBlendFromOneAndGiveZeroPastTheirEnd) {
  TArray<FParticleBeamScale> Table;
  Table.AddItem({FVector(3.f, 3.f, 3.f), 0.5f});
  // t = i / n: 0.25 is halfway from (1, 1, 1) at 0 to (3, 3, 3) at 0.5.
  EXPECT_EQ(UBeamEmitter::ScaleAt(Table, 0.f, 1, 4), FVector(2.f, 2.f, 2.f));
  EXPECT_EQ(UBeamEmitter::ScaleAt(Table, 0.f, 3, 4), FVector(0.f, 0.f, 0.f));
  // One repeat: t = frac(2 * 3 / 4) = 0.5.
  EXPECT_EQ(UBeamEmitter::ScaleAt(Table, 1.f, 3, 4), FVector(3.f, 3.f, 3.f));
  Table(0).RelativeLength = 0.f;
  EXPECT_EQ(UBeamEmitter::ScaleAt(Table, 0.f, 0, 4), FVector(3.f, 3.f, 3.f));
}

TEST_F(BeamEmitterTest, PlanesTurnAboutTheBeamByEqualShares) {
  struct FCase {
    INT Planes;
    std::vector<FLOAT> Cosines;  // of each plane's side against the first's
  };
  const FCase Cases[] = {{2, {0.f}}, {3, {std::cos(10922.f / 65536.f * 6.2831853f), std::cos(21844.f / 65536.f * 6.2831853f)}}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Planes);
    UBeamEmitter* E = MakeBeams(2, 2, 1);
    E->RowOfPlanes = C.Planes;
    E->PostEditChange();
    E->Owner = Actor;
    E->TotalEndPointWeight = 1.f;
    E->BeamEndPoints.AddZeroed();
    E->BeamEndPoints(0).OffsetRange = Fixed(FVector(100.f, 0.f, 0.f));
    E->BeamEndPoints(0).Weight = 1.f;
    E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    FParticle& P = E->Particles(0);
    P.Flags = PTCL_Alive;
    P.Size = FVector(1.f, 1.f, 1.f);
    E->ActiveParticles = 1;
    TArray<FBeamVertex> V;
    TArray<_WORD> I;
    ASSERT_EQ(E->FillBeams(V, I, FVector(50.f, 0.f, 1000.f)), 1);
    ASSERT_EQ(V.Num(), 4 * C.Planes);
    ASSERT_EQ(I.Num(), 6 * C.Planes);
    const FVector Side0 = V(0).Position - P.Location;
    EXPECT_NEAR(Side0.Size(), 1.f, 1e-4f);
    for (INT p = 1; p < C.Planes; p++) {
      const FVector Side = V(4 * p).Position - P.Location;
      EXPECT_NEAR(Side | Side0, C.Cosines[p - 1], 2e-3f) << p;
      EXPECT_EQ(I(6 * p), 2 * 2 * p) << "plane p's quads start at its own vertices";
    }
  }
}

TEST_F(BeamEmitterTest, DrawingTimeNoiseAddsOneDrawPerPeriodPerPlaneAndIsKept) {
  UBeamEmitter* E = MakeBeams(2, 5, 1);
  E->RowOfPlanes = 2;
  E->PostEditChange();
  E->Owner = Actor;
  E->BeamEndPoints.AddZeroed();
  E->BeamEndPoints(0).OffsetRange = Fixed(FVector(100.f, 0.f, 0.f));
  E->BeamEndPoints(0).Weight = 1.f;
  E->TotalEndPointWeight = 1.f;
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  E->Particles(0).Flags = PTCL_Alive;
  E->ActiveParticles = 1;
  E->DynamicNoiseRange = Fixed(FVector(0.f, 0.f, 1.f));
  E->DynamicNoisePointsRange = FRange(0.f, 4.f);  // points 1, 2 and 3
  E->DynamicTimeBetweenNoiseRange = FRange(0.5f, 0.5f);
  E->NoiseTime = 1.25f;  // two periods
  TArray<FBeamVertex> V;
  TArray<_WORD> I;
  ASSERT_EQ(E->FillBeams(V, I, FVector(0.f, 0.f, 1000.f)), 1);
  EXPECT_FLOAT_EQ(E->NoiseTime, 0.25f);
  for (INT j = 0; j < 5; j++)
    EXPECT_FLOAT_EQ(Point(E, 0, j).Location.Z, (j >= 1 && j <= 3) ? 4.f : 0.f) << j;
  // Below one period nothing more is added.
  V.Empty();
  I.Empty();
  E->FillBeams(V, I, FVector(0.f, 0.f, 1000.f));
  EXPECT_FLOAT_EQ(Point(E, 0, 2).Location.Z, 4.f);
}

TEST_F(BeamEmitterTest, ABranchSpawnsIntoTheNamedEmitterWithLinkedLifetimes) {
  UParticleEmitter* Sparks = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
  Sparks->MaxParticles = 8;
  Sparks->LifetimeRange = FRange(9.f, 9.f);
  Sparks->AddLocationFromOtherEmitter = Sparks->AddVelocityFromOtherEmitter = Sparks->SpawnFromOtherEmitter = -1;
  Sparks->Initialize(8);
  UBeamEmitter* E = MakeBeams(2, 4);
  Actor->Emitters.Empty();
  Actor->Emitters.AddItem(E);
  Actor->Emitters.AddItem(Sparks);
  E->BranchFlags |= UBeamEmitter::bUseBranching;
  E->LinkFlags |= UBeamEmitter::bLinkupLifetime;
  E->BranchEmitter = 1;
  E->BranchProbability = FRange(1.f, 1.f);
  E->BranchPointsRange = FRange(2.f, 2.f);
  E->BranchSpawnAmountRange = FRange(3.f, 3.f);
  E->LifetimeRange = FRange(0.7f, 0.7f);
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Sparks->Owner, Actor);
  EXPECT_EQ(Sparks->ActiveParticles, 3);
  EXPECT_EQ(Sparks->ParticleIndex, 3);
  for (INT i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(Sparks->Particles(i).MaxLifetime, E->Particles(0).MaxLifetime) << i;
    EXPECT_FLOAT_EQ(Sparks->Particles(i).Time, E->Particles(0).Time) << i;
    EXPECT_EQ(Sparks->Particles(i).Location, Point(E, 0, 2).Location) << i;
  }
  // A beam named as its own branch spawns nothing.
  E->BranchEmitter = 0;
  E->SpawnParticle(1, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Sparks->ActiveParticles, 3);
}

TEST_F(BeamEmitterTest, AfterResetMaxParticlesNoSpawnWritesPastTheRecords) {
  UBeamEmitter* E = MakeBeams(3, 6, 8);
  E->ResetMaxParticles(2);
  E->Owner = Actor;
  E->BeamEndPoints.AddZeroed();
  E->BeamEndPoints(0).OffsetRange = Fixed(FVector(100.f, 0.f, 0.f));
  ASSERT_EQ(E->BeamData.Num(), 12);
  for (INT i = 0; i < 8; i++)
    E->SpawnParticle(i, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(E->BeamData.Num(), 12);
  EXPECT_EQ(E->LowFrequencyPointData.Num(), 6);
}

TEST_F(BeamEmitterTest, DrawingCommitsAroundTheShaderConstantsAndDrawsEachPlane) {
  UBeamEmitter* E = MakeBeams(2, 3, 4);
  E->RowOfPlanes = 2;
  E->PostEditChange();
  E->Owner = Actor;
  for (INT i = 0; i < 2; i++) {
    E->Particles(i).Flags = PTCL_Alive;
    E->BeamData(i * 3 + 2).Location = FVector(100.f, 0.f, 0.f);
  }
  E->ActiveParticles = 2;
  FRecordingRenderInterface RI;
  EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI), 0) << "no texture";
  E->Texture = (UMaterial*)Make(UTexture::StaticClass());
  EXPECT_EQ(E->RenderParticles(nullptr, nullptr, nullptr, &RI), 2);
  std::vector<std::string> Tail;
  bool bAfterMaterial = false;
  for (const std::string& C : RI.Calls) {
    bAfterMaterial |= C.rfind("SetMaterial 5", 0) == 0;
    if (bAfterMaterial && C.rfind("SetMaterial", 0) != 0)
      Tail.push_back(C);
  }
  // Two beams of 2 planes x 2 segments of 2 triangles: 16 triangles, 48 indices, 24 vertices.
  const std::vector<std::string> Expected = {"CommitState " + std::to_string(0x751), "SetShaderConstants",
                                             "CommitState " + std::to_string(0xA0), "DrawIndexedPrimitive 0 8 0",
                                             "DrawIndexedPrimitive 0 8 24"};
  EXPECT_EQ(Tail, Expected);
  EXPECT_EQ(RI.StreamVertexCounts.back(), 24);
}

}  // namespace
