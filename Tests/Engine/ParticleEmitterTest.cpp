// The particle emitter: its pool, rate and triggered spawning, the placement
// of a new particle, the per-frame update (ageing, colour, collisions, forces)
// and the natives. Emitters are built natively in a test level and the three
// random generators are seeded, so every case is reproducible.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>

#include "Core/Foundation/Random.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/World/Emitter.h"
#include "Engine/World/SpriteEmitter.h"
#include "Engine/Client/Sound.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

// Shared setup for the emitter tests. They drive an emitter either through Actor->Tick or by
// direct calls. SpawnParticles counts its particles in ActiveParticles, while after a direct
// SpawnParticle the tests set ActiveParticles themselves before calling UpdateParticles. Keep that
// pairing in new cases.
class ParticleEmitterTest : public FEngineLevelTest {
public:
  AEmitter* Actor = nullptr;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    appRandInit(1);
    appSRandInit(1);
    uOtherRandSeed = 1;
    // The actor stands at x = 100, away from the origin, so that a start relative to the actor
    // differs from an absolute one. The cases with a collision plane at x = 150 also rely on this
    // position.
    Actor = (AEmitter*)Place(AEmitter::StaticClass(), "Effect", FVector(100.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  }

  // An emitter of the actor with a pool of Max, particles living 1 second,
  // spawning nothing by rate.
  UParticleEmitter* MakeEmitter(INT Max = 16) {
    // MaxParticles and the Max given to Initialize agree here. Initialize builds the pool, so
    // tests that change MaxParticles later must have the pool rebuilt, as PostLoad does.
    UParticleEmitter* E = (UParticleEmitter*)Make(UParticleEmitter::StaticClass());
    E->MaxParticles = Max;
    E->LifetimeRange = FRange(1.f, 1.f);
    E->Opacity = 1.f;
    // A multiplier of 1 on each channel leaves the colours of the table as they are, so colour
    // tests see the blend alone.
    E->ColorMultiplierRange = FRangeVector(FRange(1.f, 1.f), FRange(1.f, 1.f), FRange(1.f, 1.f));
    E->Initialize(Max);
    E->Owner = Actor;
    // These fields are indices into the actor's Emitters, where 0 already names the first emitter.
    // They need -1 to mean that no other emitter takes part.
    E->AddLocationFromOtherEmitter = E->AddVelocityFromOtherEmitter = E->SpawnFromOtherEmitter = -1;
    // The order of MakeEmitter calls fixes each emitter's index in this list. Tests that link
    // emitters count on the first one made being index 0.
    Actor->Emitters.AddItem(E);
    return E;
  }

  // Counts by the alive flag over the whole pool, not just the first ActiveParticles slots, so the
  // result is independent of the emitter's own count.
  static INT Live(const UParticleEmitter* E) {
    INT N = 0;
    for (INT i = 0; i < E->Particles.Num(); i++)
      N += (E->Particles(i).Flags & PTCL_Alive) ? 1 : 0;
    return N;
  }
};

TEST_F(ParticleEmitterTest, TheLayoutsMatchTheirScriptTablesAndThePoolIsClampedOnLoad) {
  // The sum is 11 x 12 + 4 + 2 x 4 + 4 + 4 = 152 bytes, which leaves no room for padding. A new or
  // widened field breaks the build here.
  static_assert(sizeof(FParticle) == 152, "eleven vectors, a colour, two floats, four bytes and the seed");
  UParticleEmitter* E = MakeEmitter();
  // 300 is above the limit and the pool still has 16 slots. PostLoad therefore has to lower the
  // setting and also rebuild the pool to match it.
  E->MaxParticles = 300;
  E->PostLoad();
  EXPECT_EQ(E->MaxParticles, 256);
  EXPECT_EQ(E->Particles.Num(), 256);
  EXPECT_EQ(E->MaxActiveParticles, 256);
  EXPECT_TRUE(E->StateFlags & UParticleEmitter::bInitialized);
  EXPECT_EQ(E->GetMaxParticleMemory(), 1300);
}

// The warm-up's step count: rate times relative time times the mean
// lifetime, bounded; none when that or the step's length is not a finite
// positive number.
TEST_F(ParticleEmitterTest, TheWarmUpsStepsAreBoundedAndNoneWhenNotFinite) {
  const FLOAT Inf = std::numeric_limits<FLOAT>::infinity(), NaN = std::numeric_limits<FLOAT>::quiet_NaN();
  // 30 x 2 x 1.5 gives 90 steps and 10 x 0.05 x 1 = 0.5 truncates to 0. The last two rows have a
  // positive, finite product and still give none: -10 x -1 is 10, but the step's length is
  // negative, and a rate of 1e-40 gives a length of 1e40, which a float can't hold.
  const struct {
    FLOAT Rate, Relative, Lifetime;
    INT Steps;
  } Cases[] = {
      {10.f, 1.f, 1.f, 10},
      {30.f, 2.f, 1.5f, 90},
      {10.f, 0.05f, 1.f, 0},
      {1e6f, 1e6f, 1.f, UParticleEmitter::MaxWarmupSteps},
      {60.f, 100.f, 1.f, UParticleEmitter::MaxWarmupSteps},
      {Inf, 1.f, 1.f, 0},
      {10.f, Inf, 1.f, 0},
      {10.f, 1.f, Inf, 0},
      {NaN, 1.f, 1.f, 0},
      {10.f, NaN, 1.f, 0},
      {-10.f, -1.f, 1.f, 0},
      {1e-40f, 1e38f, 1e38f, 0},
  };
  UParticleEmitter* E = MakeEmitter();
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Rate) + " " + std::to_string(C.Relative) + " " + std::to_string(C.Lifetime));
    E->WarmupTicksPerSecond = C.Rate;
    E->RelativeWarmupTime = C.Relative;
    // With both ends equal the mean lifetime is the case's own value, so an infinite lifetime
    // reaches the calculation unchanged.
    E->LifetimeRange = FRange(C.Lifetime, C.Lifetime);
    EXPECT_EQ(E->WarmupSteps(), C.Steps);
  }
}

// A warm-up asking for a million million steps ends at the first tick.
TEST_F(ParticleEmitterTest, AHugeWarmUpEndsAtTheFirstTick) {
  UParticleEmitter* E = MakeEmitter(4);
  E->WarmupTicksPerSecond = 1e6f;
  E->RelativeWarmupTime = 1e6f;
  // The product here is 1e6 x 1e6 x 1 = 1e12 steps. Without the bound this single call would run
  // for an impractically long time, so returning at all is part of what is tested.
  Actor->Tick(0.1f, 0);
  EXPECT_TRUE(E->StateFlags & UParticleEmitter::bWarmedUp);
}

TEST_F(ParticleEmitterTest, ARateBeyondThePoolSpawnsThePoolAndKeepsTheUnclampedLeftover) {
  UParticleEmitter* E = MakeEmitter(8);
  // The arguments are the leftover carried in, the rate and the time step: 0.25 + 100.5 x 0.1 =
  // 10.3. The whole part 10 is cut to the pool's 8 spawns, but the leftover is still taken from
  // 10.3. The two particles that found no slot are dropped rather than carried over as 2.3.
  const FLOAT Leftover = E->SpawnParticles(0.25f, 100.5f, 0.1f);  // 10.3 due
  EXPECT_NEAR(Leftover, 0.3f, 1e-4f);
  EXPECT_EQ(Live(E), 8);
  EXPECT_EQ(E->ActiveParticles, 8);
  // Eight spawns bring the ring index back to 0. Ten would have left it at 2, so this also shows
  // that the count was cut before spawning.
  EXPECT_EQ(E->ParticleIndex, 0) << "the ring wrapped";
  for (INT i = 0; i < 8; i++)
    EXPECT_EQ(E->Particles(i).Flags & PTCL_JustSpawned, PTCL_JustSpawned);
}

TEST_F(ParticleEmitterTest, ATriggerBudgetLimitsTheNextSpawnsThenLifts) {
  // The pool of 64 is far above the 18 particles spawned in all, so only the trigger budget can
  // hold a spawn back.
  UParticleEmitter* E = MakeEmitter(64);
  E->SpawnParticles(0.f, 10.f, 1.f);
  EXPECT_EQ(E->ActiveParticles, 10) << "budget 0 never limits";
  E->TriggerSpawnCountRange = FRange(3.f, 3.f);
  // Trigger turns the range into a budget that each spawn lowers by one. Two spawns leave 1, then
  // five due give a single particle and leave 0. As 0 also stands for no limit, the next five all
  // appear: 10 + 2 + 1 + 5 = 18.
  E->Trigger();
  EXPECT_EQ(E->TriggerSpawnBudget, 3);
  E->SpawnParticles(0.f, 2.f, 1.f);
  EXPECT_EQ(E->ActiveParticles, 12);
  EXPECT_EQ(E->TriggerSpawnBudget, 1);
  E->SpawnParticles(0.f, 5.f, 1.f);
  EXPECT_EQ(E->ActiveParticles, 13) << "only the one granted particle left";
  EXPECT_EQ(E->TriggerSpawnBudget, 0);
  E->SpawnParticles(0.f, 5.f, 1.f);
  EXPECT_EQ(E->ActiveParticles, 18) << "the limit is lifted";
}

TEST_F(ParticleEmitterTest, MeshSpawningInSequenceNeverUsesTheLastVertex) {
  UParticleEmitter* E = MakeEmitter(8);
  UStaticMesh* Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
  for (INT i = 0; i < 5; i++)
    Mesh->VertexStream.Vertices.AddItem(FVector(1000.f * i, 0.f, 0.f));
  E->MeshSpawningStaticMesh = Mesh;
  E->MeshSpawning = 1;
  // A scale of 1 keeps the vertex positions as stored, so a particle's X divided by 1000 tells
  // which vertex it was given.
  E->MeshScaleRange = FRangeVector(FRange(1.f, 1.f), FRange(1.f, 1.f), FRange(1.f, 1.f));
  E->CoordinateSystem = 2;  // absolute: nothing added
  // The five vertices lie at 0 to 4000, but the sequence runs over four of them. Particle 3 gets
  // 3000 and particle 4 starts again at 0, so 4000 does not occur.
  const FLOAT Expected[] = {0.f, 1000.f, 2000.f, 3000.f, 0.f, 1000.f};
  for (INT i = 0; i < 6; i++) {
    E->SpawnParticle(i, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    EXPECT_EQ(E->Particles(i).Location.X, Expected[i]) << "particle " << i;
  }
}

TEST_F(ParticleEmitterTest, StartShapeThreeAddsBoxSphereAndPolar) {
  UParticleEmitter* E = MakeEmitter(4);
  E->CoordinateSystem = 2;
  E->StartLocationRange = FRangeVector(FRange(5.f, 5.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  // The radius is 0, so the sphere part of shape 3 adds nothing and its result is exactly the box
  // offset plus the polar one.
  E->SphereRadiusRange = FRange(0.f, 0.f);
  // With both angles 0 the polar offset points along Z, and the third component is its length. Box
  // and polar results thus fall on different axes and can be told apart in the sum (5, 0, 7).
  E->StartLocationPolarRange = FRangeVector(FRange(0.f, 0.f), FRange(0.f, 0.f), FRange(7.f, 7.f));
  const BYTE Shapes[] = {0, 2, 3};
  const FVector Expected[] = {FVector(5.f, 0.f, 0.f), FVector(0.f, 0.f, 7.f), FVector(5.f, 0.f, 7.f)};
  for (INT i = 0; i < 3; i++) {
    E->StartLocationShape = Shapes[i];
    E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    EXPECT_NEAR(E->Particles(0).Location.X, Expected[i].X, 1e-3f) << "shape " << (INT)Shapes[i];
    EXPECT_NEAR(E->Particles(0).Location.Z, Expected[i].Z, 1e-3f) << "shape " << (INT)Shapes[i];
  }
  // A sphere of radius 3 puts the particle 3 from the start.
  E->StartLocationShape = 1;
  // The direction on the sphere is random, so only the distance can be checked. The box range
  // still holds 5 and the polar range 7, so a distance of 3 also shows that shape 1 leaves both
  // out.
  E->SphereRadiusRange = FRange(3.f, 3.f);
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_NEAR(E->Particles(0).Location.Size(), 3.f, 1e-3f);
}

TEST_F(ParticleEmitterTest, AStartAgePastTheLifetimeRespawnsOnceLosingTheCallersFlags) {
  UParticleEmitter* E = MakeEmitter(4);
  E->LifetimeRange = FRange(2.f, 2.f);
  // The requested age of 5 is past the lifetime of 2, so the slot is spawned again with the
  // remainder as its age. That second spawn does not get the caller's PTCL_JustSpawned, which
  // leaves only the alive flag.
  E->SpawnParticle(0, 5.f, PTCL_JustSpawned, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_FLOAT_EQ(E->Particles(0).Time, 1.f) << "5 modulo 2";
  EXPECT_EQ(E->Particles(0).Flags, PTCL_Alive);
  // An initial age longer than every lifetime ends instead of respawning forever.
  E->InitialTimeRange = FRange(10.f, 10.f);
  // Each respawn would meet the initial age of 10 again, which is always past the lifetime of 2.
  // The respawning therefore needs an end of its own, and the particle must still come out alive
  // with an age inside its lifetime.
  E->SpawnParticle(1, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_LE(E->Particles(1).Time, 2.f);
  EXPECT_TRUE(E->Particles(1).Flags & PTCL_Alive);
}

TEST_F(ParticleEmitterTest, ResetMaxParticlesEmptiesEveryTableAndBoundsEverySpawn) {
  UParticleEmitter* E = MakeEmitter(64);
  // Each table gets at least one entry, so a reset that forgets one of them shows up in the sum
  // below. Counts can't be negative, so a sum of 0 means that all are empty.
  E->ColorScale.AddZeroed(2);
  E->SizeScale.AddZeroed(1);
  E->CollisionPlanes.AddZeroed(1);
  E->Sounds.AddZeroed(1);
  E->SubdivisionScale.AddZeroed(1);
  E->VelocityScale.AddZeroed(1);
  E->RevolutionScale.AddZeroed(1);
  E->SpawnParticles(0.f, 64.f, 1.f);
  EXPECT_EQ(E->ActiveParticles, 64);
  E->ResetMaxParticles(8);
  EXPECT_EQ(E->ColorScale.Num() + E->SizeScale.Num() + E->CollisionPlanes.Num() + E->Sounds.Num() +
                E->SubdivisionScale.Num() + E->VelocityScale.Num() + E->RevolutionScale.Num(),
            0);
  EXPECT_EQ(E->Particles.Num(), 8);
  EXPECT_EQ(E->MaxParticles, 64) << "the setting stays; the pool is what bounds";
  // Direct spawns past the pool, rate spawns and collision spawns into it stay inside it.
  E->Owner = Actor;
  // Slot 20 lies beyond the pool of 8 but below MaxParticles, which is still 64. A bound taken
  // from the setting would let this write run past the array.
  E->SpawnParticle(20, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  E->SpawnParticles(0.f, 100.f, 1.f);
  UParticleEmitter* Source = MakeEmitter(4);
  // Index 0 is E, the first emitter made, so a collision in Source spawns into the reduced pool of
  // E. The 20 particles asked for are more than its 8 slots.
  Source->SpawnFromOtherEmitter = 0;
  Source->SpawnAmount = 20;
  Source->EmitterFlags |= UParticleEmitter::bUseCollisionPlanes;
  Source->CollisionPlanes.AddItem(FPlane(1.f, 0.f, 0.f, 150.f));  // x = 150, beyond the actor at 100
  Source->StartVelocityRange = FRangeVector(FRange(1000.f, 1000.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  Source->LifetimeRange = FRange(5.f, 5.f);
  // The particle starts at the actor's x = 100 and moves 1000 x 0.1 = 100 in the update below,
  // which takes it through the plane at 150. The lifetime of 5 keeps it alive through that step.
  Source->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  Source->ActiveParticles = 1;
  Source->UpdateParticles(0.1f);
  // Confirms that the collision took place. Without a hit nothing would be spawned into E, and the
  // bounds checked next would hold trivially.
  EXPECT_EQ(Source->Particles(0).HitCount, 1);
  EXPECT_EQ(E->Particles.Num(), 8);
  EXPECT_LT(E->ParticleIndex, 8);
  EXPECT_LE(E->ActiveParticles, 8);
  // A pool of 0 never spawns and takes no modulo by 0.
  E->ResetMaxParticles(0);
  // The owner is set again after each pool reset, just as MakeEmitter sets it after Initialize, so
  // these spawns do not depend on what the reset does to it.
  E->Owner = Actor;
  // Ten particles are due, yet the call returns 0 and carries nothing over.
  EXPECT_EQ(E->SpawnParticles(0.f, 10.f, 1.f), 0.f);
}

// A sound index range is a stored float pair, any size: its integer start
// plus the spawn's or collision's number is taken in 64 bits and clamped to
// the sounds, never an int that overflows.
TEST_F(ParticleEmitterTest, HugeSoundIndexRangesPickTheLastOrFirstSound) {
  UTestGameEngine* Engine = (UTestGameEngine*)Make(UTestGameEngine::StaticClass());
  UTestRecordingAudio* Audio = (UTestRecordingAudio*)Make(UTestRecordingAudio::StaticClass());
  Engine->AudioDevice = Audio;
  // The level's own engine is kept and put back at the end, so the teardown does not run with the
  // test engine in its place.
  UEngine* const OwnEngine = Level->Engine;
  Level->Engine = Engine;
  // The values of 1e30 and more exceed even 64 bits, so the float itself has to be bounded before
  // the number is added. A start of 1 picks the last of the two sounds at once, and 1 + 1 and 1 +
  // 2 are clamped back to it.
  const struct {
    FLOAT Index;
    const char* Sound;
  } Cases[] = {{1e30f, "Last"}, {3e38f, "Last"}, {-1e30f, "First"}, {1.f, "Last"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Index);
    for (BYTE Mode : {1, 2}) {  // spawn sounds in sequence, collision sounds by hit count
      UParticleEmitter* E = MakeEmitter(4);
      E->Sounds.AddZeroed(2);
      E->Sounds(0).Sound = (USound*)Make(USound::StaticClass(), "First");
      E->Sounds(1).Sound = (USound*)Make(USound::StaticClass(), "Last");
      // Every probability is 1, so no random draw can leave a sound out and the number of logged
      // lines is exact.
      for (INT i = 0; i < 2; i++) E->Sounds(i).ProbabilityRange = FRange(1.f, 1.f);
      E->SpawningSoundProbability = E->CollisionSoundProbability = FRange(1.f, 1.f);
      // The log is global and shared by all the cases, so it is emptied before each one to make
      // the count below its own.
      GGameEngineLog.clear();
      if (Mode == 1) {
        E->SpawningSound = 1;
        E->SpawningSoundIndex = FRange(C.Index, C.Index);
        for (INT i = 0; i < 3; i++) E->SpawnParticle(i, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
      } else {
        E->CollisionSound = 2;
        E->CollisionSoundIndex = FRange(C.Index, C.Index);
        E->EmitterFlags |= UParticleEmitter::bUseCollisionPlanes;
        E->CollisionPlanes.AddItem(FPlane(1.f, 0.f, 0.f, 150.f));
        E->StartVelocityRange = FRangeVector(FRange(1000.f, 1000.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
        E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
        // Starting at five hits gives the collision a number above 0 to add to the range's start,
        // so the sum is exercised as well as the conversion.
        E->Particles(0).HitCount = 5;
        E->ActiveParticles = 1;
        E->UpdateParticles(0.1f);
      }
      // Three spawns log three sounds and one collision logs one. Asserting the count first
      // matters, because the loop below would pass on an empty log.
      ASSERT_EQ(GGameEngineLog.size(), Mode == 1 ? 3u : 1u);
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // prefix test. What follows the sound's name is not checked.
      for (const std::string& Line : GGameEngineLog)
        EXPECT_EQ(Line.rfind(std::string("PlaySound Effect 0 ") + C.Sound + " ", 0), 0u) << Line;
    }
  }
  Level->Engine = OwnEngine;
}

TEST_F(ParticleEmitterTest, OneSeedGivesOneStartSizeAndSpin) {
  UParticleEmitter* E = MakeEmitter();
  E->StartSizeRange = FRangeVector(FRange(1.f, 9.f), FRange(2.f, 8.f), FRange(3.f, 7.f));
  E->StartSpinRange = FRangeVector(FRange(0.f, 1.f), FRange(0.f, 1.f), FRange(0.f, 1.f));
  FVector A, B, SA, SB;
  E->GetStartSize(1234, A);
  // Moves the shared generator on between the two calls. Equal sizes then show that the result
  // depends on the seed passed in and not on the generator's current state.
  appOtherRand();
  E->GetStartSize(1234, B);
  E->GetStartSpin(1234, SA);
  E->GetStartSpin(1234, SB);
  EXPECT_EQ(A, B);
  EXPECT_EQ(SA, SB);
  // The three size ranges differ, so equal components mean that one drawn value is used for all of
  // them.
  E->EmitterFlags2 |= UParticleEmitter::bUniformSize;
  E->GetStartSize(99, A);
  EXPECT_EQ(A.X, A.Y);
  EXPECT_EQ(A.X, A.Z);
}

TEST_F(ParticleEmitterTest, ARateSpawnedParticleIsNotAgedInItsFrameButOneRespawnedInPlaceIs) {
  UParticleEmitter* E = MakeEmitter(4);
  // 10 per second over a step of 0.1 makes exactly one particle due.
  E->InitialParticlesPerSecond = 10.f;
  E->StartVelocityRange = FRangeVector(FRange(10.f, 10.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  E->CoordinateSystem = 2;
  E->UpdateParticles(0.1f);  // one particle, spawn time 0.1 + (0 - 1) / 10 = 0
  ASSERT_EQ(E->ActiveParticles, 1);
  EXPECT_FLOAT_EQ(E->Particles(0).Time, 0.f);
  EXPECT_FLOAT_EQ(E->Particles(0).Location.X, 0.f);
  EXPECT_FALSE(E->Particles(0).Flags & PTCL_JustSpawned) << "cleared by the update";
  // The rate is set to 0 so that the next updates deal only with the particle in slot 0.
  E->InitialParticlesPerSecond = 0.f;
  E->UpdateParticles(0.5f);
  EXPECT_FLOAT_EQ(E->Particles(0).Time, 0.5f);
  EXPECT_FLOAT_EQ(E->Particles(0).Location.X, 5.f);
  // Past its lifetime it respawns in place, with the excess as its age and moved by it.
  E->EmitterFlags |= UParticleEmitter::bRespawnDeadParticles;
  // The age becomes 0.5 + 0.75 = 1.25 against a lifetime of 1, so the new particle begins at 0.25.
  // It has then moved 10 x 0.25 = 2.5 from the start, not on from the old position of 5.
  E->UpdateParticles(0.75f);
  EXPECT_NEAR(E->Particles(0).Time, 0.25f, 1e-5f);
  EXPECT_NEAR(E->Particles(0).Location.X, 2.5f, 1e-4f);
}

TEST_F(ParticleEmitterTest, ColoursFollowTheTableMultiplierAndStyle) {
  struct FCase {
    const char* What;
    BYTE DrawStyle;
    FLOAT Multiplier;
    FColor Expected;
  };
  // Halfway through its life the particle is halfway between 100 and 200, at 150. Doubled, that is
  // 300, which does not saturate at 255 but wraps to 300 - 256 = 44. Alpha is not multiplied.
  const FCase Cases[] = {
      {"alpha blends for style 1", 1, 1.f, FColor(150, 150, 150, 150)},
      {"alpha stays 255 for others", 3, 1.f, FColor(150, 150, 150, 255)},
      {"multiplier 2 keeps the low eight bits", 3, 2.f, FColor(44, 44, 44, 255)},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    UParticleEmitter* E = MakeEmitter(2);
    E->DrawStyle = C.DrawStyle;
    E->EmitterFlags |= UParticleEmitter::bUseColorScale;
    E->ColorScale.AddZeroed(2);
    E->ColorScale(0).RelativeTime = 0.f;
    E->ColorScale(0).Color = FColor(100, 100, 100, 100);
    E->ColorScale(1).RelativeTime = 1.f;
    E->ColorScale(1).Color = FColor(200, 200, 200, 200);
    E->ColorMultiplierRange = FRangeVector(FRange(C.Multiplier, C.Multiplier), FRange(C.Multiplier, C.Multiplier),
                                           FRange(C.Multiplier, C.Multiplier));
    E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    E->ActiveParticles = 1;
    E->UpdateParticles(0.5f);
    EXPECT_EQ(E->Particles(0).Color, C.Expected);
  }
  // Multiplier 2 on 200 gives 144.
  UParticleEmitter* E = MakeEmitter(2);
  E->ColorMultiplierRange = FRangeVector(FRange(2.f, 2.f), FRange(1.f, 1.f), FRange(1.f, 1.f));
  E->EmitterFlags |= UParticleEmitter::bUseColorScale;
  E->ColorScale.AddZeroed(2);
  E->ColorScale(0).RelativeTime = 0.f;
  E->ColorScale(0).Color = FColor(200, 200, 200, 255);
  // Both entries hold the same colour, so the blend gives 200 at any age and only the red
  // multiplier matters: 400 - 256 = 144.
  E->ColorScale(1).RelativeTime = 1.f;
  E->ColorScale(1).Color = FColor(200, 200, 200, 255);
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  E->ActiveParticles = 1;
  E->UpdateParticles(0.1f);
  EXPECT_EQ(E->Particles(0).Color.R, 144);
}

// The colour table's blend, channel by channel as the general truncation
// gives it, for colours far apart and near, rising and falling, at several
// ages; alpha blends for style 1 only.
TEST_F(ParticleEmitterTest, TheColourBlendGivesEachChannelTheTruncatedBlend) {
  const FColor Pairs[][2] = {
      {FColor(0, 0, 0, 0), FColor(255, 255, 255, 255)},
      {FColor(255, 0, 128, 7), FColor(0, 255, 129, 250)},
      {FColor(10, 20, 30, 40), FColor(10, 20, 30, 40)},
      {FColor(200, 100, 50, 255), FColor(100, 200, 150, 0)},
  };
  // The difference is taken as a signed number so that falling channels blend downwards. From 200
  // to 100 at 0.5 it gives 200 - 50 = 150. The cast to BYTE comes after the truncation, and the
  // result stays within the two end values.
  auto Blend = [](BYTE From, BYTE To, FLOAT Factor) {
    return (BYTE)appFastTruncate((FLOAT)From + Factor * (FLOAT)((INT)To - (INT)From));
  };
  for (const auto& Pair : Pairs)
    for (INT Style : {1, 3})
      for (FLOAT Step : {0.1f, 0.37f, 0.5f, 0.9f}) {
        SCOPED_TRACE(testing::Message() << "style " << Style << ", step " << Step);
        UParticleEmitter* E = MakeEmitter(2);
        E->DrawStyle = Style;
        E->EmitterFlags |= UParticleEmitter::bUseColorScale;
        E->ColorScale.AddZeroed(2);
        E->ColorScale(0).RelativeTime = 0.f;
        E->ColorScale(0).Color = Pair[0];
        E->ColorScale(1).RelativeTime = 1.f;
        E->ColorScale(1).Color = Pair[1];
        E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
        E->ActiveParticles = 1;
        E->UpdateParticles(Step);
        const FParticle& P = E->Particles(0);
        // These two assertions guard the expected value below: the division needs a lifetime other
        // than 0, and the formula leaves out the colour multiplier, so it holds only while that is
        // 1.
        ASSERT_NE(P.MaxLifetime, 0.f);
        ASSERT_EQ(P.ColorMultiplier, FVector(1.f, 1.f, 1.f));
        // The age is read back from the particle instead of using Step, so the expected blend
        // starts from the same rounded float as the emitter's.
        const FLOAT R = Clamp(P.Time / P.MaxLifetime, 0.f, 1.f);
        // Only the fraction counts. The steps used here give a T between 0 and 1, while a particle
        // exactly at its lifetime has R = 1 and T = 0 and would take the white branch.
        const FLOAT T = R - (FLOAT)(INT)R;
        // At the start of a repeat the first entry is reached from white.
        const FColor From = T == 0.f ? FColor(255, 255, 255, 255) : Pair[0];
        const FColor To = T == 0.f ? Pair[0] : Pair[1];
        const FLOAT Factor = T == 0.f ? 1.f : T;
        EXPECT_EQ(P.Color, FColor(Blend(From.R, To.R, Factor), Blend(From.G, To.G, Factor),
                                  Blend(From.B, To.B, Factor), Style == 1 ? Blend(From.A, To.A, Factor) : 255));
      }
}

TEST_F(ParticleEmitterTest, PredictionWithoutAHitKeepsTheLifetimeAndAPlaneThroughTheOldLocationCounts) {
  UParticleEmitter* E = MakeEmitter(2);
  E->EmitterFlags |= UParticleEmitter::bPredictCollision;
  E->CollisionPredictionDistance = 1.f;  // far too short to reach a wall
  E->LifetimeRange = FRange(3.f, 3.f);
  E->StartVelocityRange = FRangeVector(FRange(0.f, 0.f), FRange(0.f, 0.f), FRange(10.f, 10.f));
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  E->ActiveParticles = 1;
  // The spawn only marks the particle for prediction. The first update does the work and clears
  // the mark, whether or not anything was hit.
  EXPECT_TRUE(E->Particles(0).Flags & PTCL_PredictPending);
  E->UpdateParticles(0.1f);
  EXPECT_FLOAT_EQ(E->Particles(0).MaxLifetime, 3.f);
  EXPECT_FALSE(E->Particles(0).Flags & (PTCL_PredictPending | PTCL_PredictReached));

  // A plane through OldLocation: distance 0 before, nonzero after, counts as crossed.
  UParticleEmitter* P = MakeEmitter(2);
  P->EmitterFlags |= UParticleEmitter::bUseCollisionPlanes;
  P->CoordinateSystem = 2;
  P->StartVelocityRange = FRangeVector(FRange(0.f, 0.f), FRange(0.f, 0.f), FRange(-10.f, -10.f));
  P->DampingFactorRange = FRangeVector(FRange(0.5f, 0.5f), FRange(0.5f, 0.5f), FRange(0.5f, 0.5f));
  P->CollisionPlanes.AddItem(FPlane(0.f, 0.f, 1.f, 0.f));
  P->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  P->ActiveParticles = 1;
  // The step takes the particle from z = 0 to -1. The velocity of -10 is reflected to 10 and
  // damped by 0.5 to 5. The particle is then set 0.01 in front of the plane, since one left
  // exactly on it would count as crossing again at the next update.
  P->UpdateParticles(0.1f);
  const FParticle& Q = P->Particles(0);
  EXPECT_EQ(Q.HitCount, 1);
  EXPECT_FLOAT_EQ(Q.Velocity.Z, 5.f) << "reflected and damped";
  EXPECT_NEAR(Q.Location.Z, 0.01f, 1e-5f) << "just off the plane";
}

TEST_F(ParticleEmitterTest, ACulledEmitterFinishesAtOnceUnlessItRespawns) {
  for (UBOOL bRespawn : {0, 1}) {
    UParticleEmitter* E = MakeEmitter(4);
    E->SpawnCullDistance = 10.f;
    E->InitialParticlesPerSecond = 10.f;
    if (bRespawn)
      E->EmitterFlags |= UParticleEmitter::bRespawnDeadParticles;
    E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
    E->ActiveParticles = 1;
    AController* Viewer = (AController*)Place(AController::StaticClass(), nullptr, FVector(0.f, 0.f, 0.f));
    // The viewer's pawn is 4900 units from the actor, far past the cull distance of 10.
    Viewer->Pawn = (APawn*)Place(APawn::StaticClass(), nullptr, FVector(5000.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
    Info->FirstController = Viewer;
    E->UpdateParticles(0.1f);
    // The flag reports the emitter as finished even though one of its particles is still alive. A
    // respawning emitter would never finish, so it is not reported.
    EXPECT_EQ((E->StateFlags & UParticleEmitter::bAllParticlesDead) != 0, !bRespawn);
    EXPECT_EQ(Live(E), 1) << "its particle lives on";
    // The list of controllers is emptied again so that the next pass starts without a viewer.
    Info->FirstController = nullptr;
  }
}

TEST_F(ParticleEmitterTest, ForceTypeOnePushesByTheSquaredDistanceAndWakesStoppedParticles) {
  UParticleEmitter* E = MakeEmitter(4);
  E->CoordinateSystem = 2;
  E->ActorForceSensitivityRange = FRange(1.f, 1.f);
  for (INT i = 0; i < 2; i++)
    E->SpawnParticle(i, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  E->ActiveParticles = 2;
  E->Particles(0).Location = FVector(10.f, 0.f, 0.f);
  E->Particles(1).Location = FVector(20.f, 0.f, 0.f);
  E->Particles(0).Flags |= PTCL_Stopped;
  AActor* Pusher = Place(AActor::StaticClass(), "Pusher", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  Pusher->Velocity = FVector(100.f, 0.f, 0.f);
  Pusher->ForceType = 0;
  Pusher->ForceRadius = 40.f;
  Pusher->ForceScale = 1.f;
  E->HandleActorForce(Pusher, 0.1f);
  EXPECT_EQ(E->Particles(0).Velocity.X, 0.f) << "type 0 does not push";
  Pusher->ForceType = 1;
  E->HandleActorForce(Pusher, 0.1f);
  // The push is velocity x time x distance squared over radius squared. At distance 10 that is 10
  // x 100 / 1600 = 0.625 and at 20 it is 10 x 400 / 1600 = 2.5, so it grows towards the edge of
  // the radius.
  EXPECT_NEAR(E->Particles(0).Velocity.X, 10.f * 100.f / 1600.f, 1e-4f);
  EXPECT_NEAR(E->Particles(1).Velocity.X, 10.f * 400.f / 1600.f, 1e-4f);
  EXPECT_FALSE(E->Particles(0).Flags & PTCL_Stopped);
}

TEST_F(ParticleEmitterTest, NativesQueueSuspendAndTrigger) {
  UParticleEmitter* E = MakeEmitter(8);
  E->EmitterFlags2 |= UParticleEmitter::bTriggerDisabled;
  // With bTriggerDisabled set, a trigger flips bDisabled. The second call is needed to enable the
  // emitter again for the spawns that follow.
  E->Trigger();
  EXPECT_TRUE(E->EmitterFlags & UParticleEmitter::bDisabled);
  E->Trigger();
  EXPECT_FALSE(E->EmitterFlags & UParticleEmitter::bDisabled);
  E->PendingSpawnCount = 3;
  // A step of 0 lets the queued spawns through without any from the rate and without ageing the
  // particles.
  E->UpdateParticles(0.f);
  EXPECT_EQ(E->ActiveParticles, 3);
  EXPECT_EQ(E->PendingSpawnCount, 0);
  // Requests past the int range saturate; the update spawns the pool of them.
  for (INT Amount : {INT_MAX, INT_MAX, 5}) E->QueueSpawns(Amount);
  EXPECT_EQ(E->PendingSpawnCount, INT_MAX);
  // The first INT_MIN added to INT_MAX gives only -1, so a second is needed to reach the lower
  // limit.
  for (INT Amount : {INT_MIN, INT_MIN}) E->QueueSpawns(Amount);
  EXPECT_EQ(E->PendingSpawnCount, INT_MIN);
  // From INT_MIN these two requests give -1 and then 19, which is more than the pool of 8.
  E->QueueSpawns(INT_MAX);
  E->QueueSpawns(20);
  E->UpdateParticles(0.f);
  EXPECT_EQ(E->ActiveParticles, 8);
  E->EmitterFlags |= UParticleEmitter::bSpawningSuspended;
  // While spawning is suspended a request is dropped, not kept for later.
  E->QueueSpawns(4);
  EXPECT_EQ(E->PendingSpawnCount, 0);
}

TEST_F(ParticleEmitterTest, ADestroyedDonorOrTargetIsSkipped) {
  UParticleEmitter* Donor = MakeEmitter(4);
  UParticleEmitter* E = MakeEmitter(4);
  E->AddLocationFromOtherEmitter = 0;
  E->AddVelocityFromOtherEmitter = 0;
  // The slot in the list becomes null but is not removed, so the indices of the emitters after it
  // stay valid. The spawn below must cope with index 0 leading to nothing.
  Donor->ConditionalDestroy();
  EXPECT_EQ(Actor->Emitters(0), nullptr) << "Destroy takes the emitter out of its owner's list";
  E->SpawnParticle(0, 0.f, 0, 0, FVector(0.f, 0.f, 0.f));
  EXPECT_TRUE(E->Particles(0).Flags & PTCL_Alive);
}

TEST_F(ParticleEmitterTest, KillEndsAnEffectThatRespawnsForeverAtTheFirstTickAllHaveFinished) {
  UParticleEmitter* E = MakeEmitter(4);
  E->EmitterFlags |= UParticleEmitter::bRespawnDeadParticles | UParticleEmitter::bAutoReset;
  // 40 per second over the first tick of 0.1 makes four particles due, which fills the pool at
  // once.
  E->ParticlesPerSecond = E->InitialParticlesPerSecond = 40.f;
  Actor->Tick(0.1f, 0);
  EXPECT_EQ(Actor->InitState, 1);
  EXPECT_EQ(E->ActiveParticles, 4);
  Actor->Tick(0.5f, 0);
  EXPECT_FALSE(Actor->IsPendingKill()) << "respawning forever";
  // Kill has to clear the respawn flag as well as mark the actor, because particles that keep
  // respawning would leave the effect unfinished.
  Actor->Kill();
  EXPECT_TRUE(E->StateFlags & UParticleEmitter::bKilled);
  EXPECT_FALSE(E->EmitterFlags & UParticleEmitter::bRespawnDeadParticles);
  EXPECT_TRUE(Actor->EmitterActorFlags & AEmitter::bDestroyWhenFinished);
  INT Ticks = 0;
  // The limit of 20 makes an effect that does not finish fail the test instead of hanging it.
  // Lives of one second need about four ticks of 0.25, so the bound of 6 below leaves some slack.
  while (!Actor->IsPendingKill() && Ticks < 20) {
    Actor->Tick(0.25f, 0);
    Ticks++;
  }
  EXPECT_TRUE(Actor->IsPendingKill());
  EXPECT_EQ(Live(E), 0);
  EXPECT_LE(Ticks, 6) << "destroyed once the one-second lives are over";
}

TEST_F(ParticleEmitterTest, AnEmitterDrawnEveryFrameNeverAgesUnseenOneFreezes) {
  UParticleEmitter* E = MakeEmitter(4);
  E->SecondsBeforeInactive = 0.5f;
  E->LifetimeRange = FRange(100.f, 100.f);
  E->StartVelocityRange = FRangeVector(FRange(10.f, 10.f), FRange(0.f, 0.f), FRange(0.f, 0.f));
  E->InitialParticlesPerSecond = 10.f;
  // The five ticks add up to one second, twice SecondsBeforeInactive. The emitter stays active
  // only because each RenderParticles call sets TimeSinceDrawn back to 0.
  for (INT i = 0; i < 5; i++) {
    Actor->Tick(0.2f, 0);
    E->RenderParticles(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(E->TimeSinceDrawn, 0.f);
  }
  // Four ticks of 0.2 without drawing make 0.8 seconds, past the limit of 0.5, so the position
  // taken next is that of a frozen particle.
  for (INT i = 0; i < 4; i++)
    Actor->Tick(0.2f, 0);
  const FVector Frozen = E->Particles(0).Location;
  Actor->Tick(0.2f, 0);
  EXPECT_EQ(E->Particles(0).Location, Frozen) << "unseen past SecondsBeforeInactive";
  // An effect waiting to be destroyed must keep running unseen, as frozen particles would never
  // reach the end of their lives and the actor would stay.
  Actor->EmitterActorFlags |= AEmitter::bDestroyWhenFinished;
  Actor->Tick(0.2f, 0);
  EXPECT_NE(E->Particles(0).Location, Frozen) << "a dying effect goes on";
}

TEST_F(ParticleEmitterTest, TheForceCylinderGrowsToATimesTwelveTenthsAndNeverShrinks) {
  UParticleEmitter* E = MakeEmitter(4);
  E->EmitterFlags |= UParticleEmitter::bUseActorForces;
  E->CoordinateSystem = 2;
  E->LifetimeRange = FRange(100.f, 100.f);
  E->StartLocationOffset = FVector(130.f, 0.f, 20.f);  // 30 and 20 from the actor at (100, 0, 0)
  // One queued spawn and a tick of 0 put a single particle exactly at the offset. The cylinder
  // then follows from 30 x 1.2 = 36 and 20 x 1.2 = 24.
  E->PendingSpawnCount = 1;
  Actor->Tick(0.f, 0);
  EXPECT_TRUE(Actor->ForceFlags & AEmitter::bForceCollisionOn);
  EXPECT_NEAR(Actor->ForceCollisionRadius, 36.f, 1e-3f);
  EXPECT_NEAR(Actor->ForceCollisionHeight, 24.f, 1e-3f);
  // Now the particle is only 10 and 5 from the actor, which would need 12 and 6. The larger
  // cylinder has to stay.
  E->Particles(0).Location = FVector(110.f, 0.f, 5.f);
  Actor->Tick(0.f, 0);
  EXPECT_NEAR(Actor->ForceCollisionRadius, 36.f, 1e-3f);
  EXPECT_NEAR(Actor->ForceCollisionHeight, 24.f, 1e-3f);
}

TEST_F(ParticleEmitterTest, DestroyingTheActorDestroysItsEmittersThroughTheObjectSystem) {
  UParticleEmitter* E = MakeEmitter(4);
  // The emitter is still read after this call, so destroying it must empty its pool but leave the
  // object's memory in place.
  Actor->PostScriptDestroyed();
  EXPECT_EQ(Actor->Emitters.Num(), 0);
  EXPECT_EQ(E->Particles.Num(), 0) << "cleaned up by its Destroy";
}

TEST_F(ParticleEmitterTest, AScriptReferenceToADestroyedEffectsEmitterReadsNoneAfterACollection) {
  UParticleEmitter* E = MakeEmitter(8);
  // Another effect's list stands for a script reference to the emitter.
  AEmitter* Holder = (AEmitter*)Place(AEmitter::StaticClass(), "Holder", FVector(0.f, 0.f, 0.f), 10.f, 10.f, 0, 0);
  Holder->Emitters.AddItem(E);
  // The collection below keeps objects carrying these flags. The holder and the level need them to
  // survive it, while the emitter has been destroyed with its actor.
  Holder->SetFlags(RF_Standalone);
  Level->SetFlags(RF_Standalone);
  Level->DestroyActor(Actor);
  EXPECT_EQ(Actor->Emitters.Num(), 0);
  ASSERT_EQ(Holder->Emitters(0), E) << "still referenced before the collection";
  // A reference alone would keep an object alive, and the holder still has one. The collection
  // must therefore set references to destroyed objects to null, or the holder would be left with a
  // dangling pointer.
  UObject::CollectGarbage(RF_Native | RF_Standalone);
  EXPECT_EQ(Holder->Emitters(0), nullptr);
}

TEST_F(ParticleEmitterTest, AComposedPackagesEffectLoadsWithItsSpritesAndThePoolClampedTo256) {
  UPackage* Map = UObject::CreatePackage(nullptr, "SmokeMap");
  AEmitter* Effect = (AEmitter*)UObject::StaticConstructObject(AEmitter::StaticClass(), Map, FName("Smoke"),
                                                                RF_Public | RF_Standalone, nullptr, GError, nullptr);
  USpriteEmitter* S = (USpriteEmitter*)UObject::StaticConstructObject(
      USpriteEmitter::StaticClass(), Effect, FName("SmokeSprites"), RF_Public, nullptr, GError, nullptr);
  // Assigning the field directly does not clamp it, so 300 goes into the saved file and the limit
  // has to be applied on loading.
  S->MaxParticles = 300;
  S->DrawStyle = 1;
  S->TextureUSubdivisions = 2;
  S->TextureVSubdivisions = 2;
  S->LifetimeRange = FRange(2.f, 3.f);
  S->EmitterFlags |= UParticleEmitter::bRespawnDeadParticles;
  Effect->Emitters.AddItem(S);
  Effect->EmitterActorFlags = AEmitter::bDestroyWhenFinished;
  ASSERT_TRUE(SavePackage(Map, nullptr, RF_Standalone, "../Maps/SmokeMap.zulmap")) << Warn.All();
  // The original leaves the name SmokeMap and its loader is reset, so the load below has to read
  // the file and can't simply find the object in memory. The check that L differs from Effect
  // confirms this.
  Effect->ClearFlags(RF_Standalone);
  Map->Rename("SmokeMapSaved");
  UObject::ResetLoaders(nullptr, 0, 1);

  AEmitter* L = (AEmitter*)UObject::StaticLoadObject(AEmitter::StaticClass(), nullptr, "SmokeMap.Smoke", nullptr,
                                                     LOAD_None, nullptr);
  ASSERT_NE(L, nullptr) << Warn.All();
  EXPECT_NE(L, Effect);
  EXPECT_EQ(L->EmitterActorFlags, AEmitter::bDestroyWhenFinished);
  ASSERT_EQ(L->Emitters.Num(), 1);
  // The cast shows that the loaded object has kept its sprite class and did not come back as a
  // plain particle emitter.
  USpriteEmitter* LS = Cast<USpriteEmitter>(L->Emitters(0));
  ASSERT_NE(LS, nullptr);
  EXPECT_EQ(LS->MaxParticles, 256);
  EXPECT_EQ(LS->Particles.Num(), 256);
  EXPECT_TRUE(LS->StateFlags & UParticleEmitter::bInitialized);
  EXPECT_EQ(LS->DrawStyle, 1);
  EXPECT_EQ(LS->TextureUSubdivisions, 2);
  EXPECT_EQ(LS->LifetimeRange.Max, 3.f);
  EXPECT_TRUE(LS->EmitterFlags & UParticleEmitter::bRespawnDeadParticles);
}

}  // namespace
