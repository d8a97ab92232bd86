// The particle emitter: its registration, its life (initialise, reset, clean
// up), its natives, the rate spawning and the placement of one new particle.
// The per-frame update is in ParticleUpdate.cpp.
#include <climits>
#include <cmath>

#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Material.h"
#include "Engine/World/Emitter.h"
#include "Engine/World/StaticMesh.h"

// Subdivision is shown to script as a BYTE, while SpawnParticle writes it signed, so its -1 for no
// chosen subdivision reads as 255 in script.
BEGIN_SCRIPT_STRUCT(FParticle, "Particle")
  SCRIPT_PROPERTY(Location, 0)
  SCRIPT_PROPERTY(OldLocation, 0)
  SCRIPT_PROPERTY(Velocity, 0)
  SCRIPT_PROPERTY(SpinRate, 0)
  SCRIPT_PROPERTY(RevolutionCenter, 0)
  SCRIPT_PROPERTY(RevolutionsMultiplier, 0)
  SCRIPT_PROPERTY(Size, 0)
  SCRIPT_PROPERTY(StartLocation, 0)
  SCRIPT_PROPERTY(ColorMultiplier, 0)
  SCRIPT_PROPERTY(VelocityMultiplier, 0)
  SCRIPT_PROPERTY(BoneOffset, 0)
  SCRIPT_PROPERTY(Color, 0)
  SCRIPT_PROPERTY(Time, 0)
  SCRIPT_PROPERTY(MaxLifetime, 0)
  SCRIPT_PROPERTY(HitCount, 0)
  SCRIPT_PROPERTY(Flags, 0)
  SCRIPT_PROPERTY_AS(Subdivision, BYTE, 0)
  SCRIPT_PROPERTY(BoneIndex, 0)
  SCRIPT_NATIVE(Seed)
END_SCRIPT_STRUCT(FParticle)

BEGIN_SCRIPT_STRUCT(FParticleColorScale, "ParticleColorScale")
  SCRIPT_PROPERTY(RelativeTime, 0)
  SCRIPT_PROPERTY(Color, 0)
END_SCRIPT_STRUCT(FParticleColorScale)

BEGIN_SCRIPT_STRUCT(FParticleTimeScale, "ParticleTimeScale")
  SCRIPT_PROPERTY(RelativeTime, 0)
  SCRIPT_PROPERTY(RelativeSize, 0)
END_SCRIPT_STRUCT(FParticleTimeScale)

BEGIN_SCRIPT_STRUCT(FParticleRevolutionScale, "ParticleRevolutionScale")
  SCRIPT_PROPERTY(RelativeTime, 0)
  SCRIPT_PROPERTY(RelativeRevolution, 0)
END_SCRIPT_STRUCT(FParticleRevolutionScale)

BEGIN_SCRIPT_STRUCT(FParticleVelocityScale, "ParticleVelocityScale")
  SCRIPT_PROPERTY(RelativeTime, 0)
  SCRIPT_PROPERTY(RelativeVelocity, 0)
END_SCRIPT_STRUCT(FParticleVelocityScale)

BEGIN_SCRIPT_STRUCT(FParticleSound, "ParticleSound")
  SCRIPT_PROPERTY(Sound, 0)
  SCRIPT_PROPERTY(RadiusRange, 0)
  SCRIPT_PROPERTY(PitchRange, 0)
  SCRIPT_PROPERTY(Weight, 0)
  SCRIPT_PROPERTY(VolumeRange, 0)
  SCRIPT_PROPERTY(ProbabilityRange, 0)
END_SCRIPT_STRUCT(FParticleSound)

IMPLEMENT_CLASS(UParticleEmitter)
SCRIPT_STRUCT_HOME(FParticle, UParticleEmitter)
SCRIPT_STRUCT_HOME(FParticleColorScale, UParticleEmitter)
SCRIPT_STRUCT_HOME(FParticleTimeScale, UParticleEmitter)
SCRIPT_STRUCT_HOME(FParticleRevolutionScale, UParticleEmitter)
SCRIPT_STRUCT_HOME(FParticleVelocityScale, UParticleEmitter)
SCRIPT_STRUCT_HOME(FParticleSound, UParticleEmitter)

#define EMITTER_BOOL(Name) SCRIPT_BOOL(EmitterFlags, Name, UParticleEmitter::Name, 0)
#define EMITTER_BOOL2(Name) SCRIPT_BOOL(EmitterFlags2, Name, UParticleEmitter::Name, 0)
#define EMITTER_STATE(Name) SCRIPT_BOOL(StateFlags, Name, UParticleEmitter::Name, CPF_Transient)

BEGIN_SCRIPT_LAYOUT(UParticleEmitter)
  EMITTER_BOOL(bUseCollision)
  EMITTER_BOOL(bPredictCollision)
  EMITTER_BOOL(bUseCollisionPlanes)
  EMITTER_BOOL(bUseMaxCollisions)
  EMITTER_BOOL(bUseSpawnedVelocityScale)
  EMITTER_BOOL(bUseColorScale)
  EMITTER_BOOL(bTintByZone)
  EMITTER_BOOL(bFadeOut)
  EMITTER_BOOL(bFadeIn)
  EMITTER_BOOL(bUseActorForces)
  EMITTER_BOOL(bResetAfterChange)
  EMITTER_BOOL(bRespawnDeadParticles)
  EMITTER_BOOL(bDisableWhenFinished)
  EMITTER_BOOL(bAutoReset)
  EMITTER_BOOL(bDisabled)
  EMITTER_BOOL(bDisableFogging)
  EMITTER_BOOL(bSpawningSuspended)
  EMITTER_BOOL(bVelocityFromMesh)
  EMITTER_BOOL(bUniformMeshScale)
  EMITTER_BOOL(bUniformVelocityScale)
  EMITTER_BOOL(bColorFromMesh)
  EMITTER_BOOL(bUseMeshNormalThreshold)
  EMITTER_BOOL(bAlphaTest)
  EMITTER_BOOL(bOpaqueFlag)
  EMITTER_BOOL(bZTest)
  EMITTER_BOOL(bZWrite)
  EMITTER_BOOL(bRestartAgeAfterSpawn)
  EMITTER_BOOL(bUseRevolution)
  EMITTER_BOOL(bUseRevolutionScale)
  EMITTER_BOOL(bSpinParticles)
  EMITTER_BOOL(bDampRotation)
  EMITTER_BOOL(bUseSizeScale)
  EMITTER_BOOL2(bShrinkWithAge)
  EMITTER_BOOL2(bUniformSize)
  EMITTER_BOOL2(bSoundFlag)
  EMITTER_BOOL2(bOpaqueFlag2)
  EMITTER_BOOL2(bAutomaticInitialSpawning)
  EMITTER_BOOL2(bBlendBetweenSubdivisions)
  EMITTER_BOOL2(bUseSubdivisionScale)
  EMITTER_BOOL2(bUseRandomSubdivision)
  EMITTER_BOOL2(bTriggerDisabled)
  EMITTER_BOOL2(bResetOnTrigger)
  EMITTER_BOOL2(bUseVelocityScale)
  SCRIPT_PROPERTY(DrawStyle, 0)
  SCRIPT_PROPERTY(CoordinateSystem, 0)
  SCRIPT_PROPERTY(UseRotationFrom, 0)
  SCRIPT_PROPERTY(StartVelocityDirection, 0)
  SCRIPT_PROPERTY(EffectAxis, 0)
  SCRIPT_PROPERTY(StartLocationShape, 0)
  SCRIPT_PROPERTY(MeshSpawning, 0)
  SCRIPT_PROPERTY(SkeletalMeshSpawning, 0)
  SCRIPT_PROPERTY(SpawningSound, 0)
  SCRIPT_PROPERTY(CollisionSound, 0)
  SCRIPT_PROPERTY(Acceleration, 0)
  SCRIPT_PROPERTY(ExtentMultiplier, 0)
  SCRIPT_PROPERTY(DampingFactorRange, 0)
  SCRIPT_PROPERTY(CollisionPlanes, 0)
  SCRIPT_PROPERTY(MaxCollisions, 0)
  SCRIPT_PROPERTY(SpawnFromOtherEmitter, 0)
  SCRIPT_PROPERTY(SpawnAmount, 0)
  SCRIPT_PROPERTY(SpawnedVelocityScaleRange, 0)
  SCRIPT_PROPERTY(ColorScale, 0)
  SCRIPT_PROPERTY(ColorScaleRepeats, 0)
  SCRIPT_PROPERTY(ColorMultiplierRange, 0)
  SCRIPT_PROPERTY(Opacity, 0)
  SCRIPT_PROPERTY(FadeOutFactor, 0)
  SCRIPT_PROPERTY(FadeOutStartTime, 0)
  SCRIPT_PROPERTY(FadeInFactor, 0)
  SCRIPT_PROPERTY(FadeInEndTime, 0)
  SCRIPT_PROPERTY(MaxParticles, 0)
  SCRIPT_PROPERTY(AutoResetTimeRange, 0)
  SCRIPT_PROPERTY(TextTag, 0)
  SCRIPT_PROPERTY(StartLocationOffset, 0)
  SCRIPT_PROPERTY(StartLocationRange, 0)
  SCRIPT_PROPERTY(AddLocationFromOtherEmitter, 0)
  SCRIPT_PROPERTY(SphereRadiusRange, 0)
  SCRIPT_PROPERTY(StartLocationPolarRange, 0)
  SCRIPT_PROPERTY(SpawnCullDistance, 0)
  SCRIPT_PROPERTY(CollisionCullDistance, 0)
  SCRIPT_PROPERTY(OpaqueValue, 0)
  SCRIPT_PROPERTY(ActorForceSensitivityRange, 0)
  SCRIPT_PROPERTY(MeshSpawningStaticMesh, 0)
  SCRIPT_PROPERTY(MeshVelocityScaleRange, 0)
  SCRIPT_PROPERTY(MeshScaleRange, 0)
  SCRIPT_PROPERTY(MeshNormal, 0)
  SCRIPT_PROPERTY(MeshNormalThresholdRange, 0)
  SCRIPT_PROPERTY(AlphaRef, 0)
  SCRIPT_PROPERTY(RevolutionCenterOffsetRange, 0)
  SCRIPT_PROPERTY(RevolutionsPerSecondRange, 0)
  SCRIPT_PROPERTY(RevolutionScale, 0)
  SCRIPT_PROPERTY(RevolutionScaleRepeats, 0)
  SCRIPT_PROPERTY(RotationOffset, 0)
  SCRIPT_PROPERTY(SpinCCWorCW, 0)
  SCRIPT_PROPERTY(SpinsPerSecondRange, 0)
  SCRIPT_PROPERTY(StartSpinRange, 0)
  SCRIPT_PROPERTY(RotationDampingFactorRange, 0)
  SCRIPT_PROPERTY(RotationNormal, 0)
  SCRIPT_PROPERTY(SizeScale, 0)
  SCRIPT_PROPERTY(SizeScaleRepeats, 0)
  SCRIPT_PROPERTY(StartSizeRange, 0)
  SCRIPT_PROPERTY(SkeletalMeshActor, 0)
  SCRIPT_PROPERTY(SkeletalScale, 0)
  SCRIPT_PROPERTY(RelativeBoneIndexRange, 0)
  SCRIPT_PROPERTY(Sounds, 0)
  SCRIPT_PROPERTY(SpawningSoundIndex, 0)
  SCRIPT_PROPERTY(SpawningSoundProbability, 0)
  SCRIPT_PROPERTY(CollisionSoundIndex, 0)
  SCRIPT_PROPERTY(CollisionSoundProbability, 0)
  SCRIPT_PROPERTY(ParticlesPerSecond, 0)
  SCRIPT_PROPERTY(InitialParticlesPerSecond, 0)
  SCRIPT_PROPERTY(Texture, 0)
  SCRIPT_PROPERTY(TextureUSubdivisions, 0)
  SCRIPT_PROPERTY(TextureVSubdivisions, 0)
  SCRIPT_PROPERTY(SubdivisionScale, 0)
  SCRIPT_PROPERTY(SubdivisionStart, 0)
  SCRIPT_PROPERTY(SubdivisionEnd, 0)
  SCRIPT_PROPERTY(SecondsBeforeInactive, 0)
  SCRIPT_PROPERTY(MinSquaredVelocity, 0)
  SCRIPT_PROPERTY(InitialTimeRange, 0)
  SCRIPT_PROPERTY(LifetimeRange, 0)
  SCRIPT_PROPERTY(InitialDelayRange, 0)
  SCRIPT_PROPERTY(TriggerSpawnCountRange, 0)
  SCRIPT_PROPERTY(TriggerSpawnRate, 0)
  SCRIPT_PROPERTY(StartVelocityRange, 0)
  SCRIPT_PROPERTY(StartVelocityRadialRange, 0)
  SCRIPT_PROPERTY(MaxAbsVelocity, 0)
  SCRIPT_PROPERTY(VelocityLossRange, 0)
  SCRIPT_PROPERTY(AddVelocityFromOtherEmitter, 0)
  SCRIPT_PROPERTY(AddVelocityMultiplierRange, 0)
  SCRIPT_PROPERTY(VelocityScale, 0)
  SCRIPT_PROPERTY(VelocityScaleRepeats, 0)
  SCRIPT_PROPERTY(WarmupTicksPerSecond, 0)
  SCRIPT_PROPERTY(RelativeWarmupTime, 0)
  SCRIPT_PROPERTY(CollisionPredictionDistance, 0)
  SCRIPT_PROPERTY(Owner, CPF_Transient)
  SCRIPT_PROPERTY(TimeSinceDrawn, CPF_Transient)
  SCRIPT_PROPERTY(Particles, CPF_Transient)
  SCRIPT_PROPERTY(ParticleIndex, CPF_Transient)
  SCRIPT_PROPERTY(ActiveParticles, CPF_Transient)
  SCRIPT_PROPERTY(SpawnFraction, CPF_Transient)
  SCRIPT_PROPERTY(BoundingBox, CPF_Transient)
  SCRIPT_PROPERTY(ActiveExtentMultiplier, CPF_Transient)
  SCRIPT_PROPERTY(OtherEmitterCounter, CPF_Transient)
  SCRIPT_PROPERTY(InitialDelay, CPF_Transient)
  SCRIPT_PROPERTY(GlobalOffset, CPF_Transient)
  SCRIPT_PROPERTY(TimeTillReset, CPF_Transient)
  SCRIPT_PROPERTY(OpaqueNativeValue, CPF_Transient)
  SCRIPT_PROPERTY(MaxActiveParticles, CPF_Transient)
  SCRIPT_PROPERTY(CollisionSoundCounter, CPF_Transient)
  SCRIPT_PROPERTY(SpawningSoundCounter, CPF_Transient)
  SCRIPT_PROPERTY(MeshSpawningCounter, CPF_Transient)
  SCRIPT_PROPERTY(MaxSizeScale, CPF_Transient)
  SCRIPT_PROPERTY(PendingSpawnCount, CPF_Transient)
  SCRIPT_PROPERTY(NormalizedMeshNormal, CPF_Transient)
  SCRIPT_PROPERTY(JointPositionsAndNormals, CPF_Transient)
  SCRIPT_PROPERTY(TriggerSpawnBudget, CPF_Transient)
  EMITTER_STATE(bKilled)
  EMITTER_STATE(bInitialized)
  EMITTER_STATE(bNotDrawnSinceTick)
  EMITTER_STATE(bAllParticlesDead)
  EMITTER_STATE(bWarmedUp)
  EMITTER_STATE(bAgeRestarted)
END_SCRIPT_LAYOUT(UParticleEmitter)

#undef EMITTER_BOOL
#undef EMITTER_BOOL2
#undef EMITTER_STATE

// ---- Life ---------------------------------------------------------------------

void UParticleEmitter::Initialize(INT Max) {
  // A Max of 1 or more builds a fresh pool and resets the emitter. A smaller one just records the
  // size: Reset is not run, and ActiveParticles may become negative, so loops over it must accept
  // that.
  if (Max >= 1) {
    Particles.Empty(Max);
    // Zeroed slots lack PTCL_Alive, so nothing is treated as a particle until SpawnParticle fills
    // it.
    Particles.AddZeroedNoSlack(Max);
    Reset();
    ActiveExtentMultiplier = ExtentMultiplier;
    // SpawnParticle compares mesh normals with this copy, so a new MeshNormal takes effect at the
    // next Initialize.
    NormalizedMeshNormal = MeshNormal.SafeNormal();
    MaxActiveParticles = Max;
  } else {
    MaxActiveParticles = Max;
    ActiveParticles = Max;
    SpawnFraction = 0.f;
  }
  StateFlags |= bInitialized;
}

INT UParticleEmitter::WarmupSteps() const {
  const FLOAT MeanLifetime = (LifetimeRange.Max + LifetimeRange.Min) * 0.5f;
  // The warm-up time is given in mean lifetimes. Lifetimes from 2 to 4 seconds, a relative time of
  // 1.5 and 20 ticks a second give 20 * 1.5 * 3 = 90 steps.
  const DOUBLE Steps = (DOUBLE)(WarmupTicksPerSecond * RelativeWarmupTime * MeanLifetime);
  const DOUBLE Step = 1.0 / (DOUBLE)WarmupTicksPerSecond;
  // The comparisons are negated so that NaN fails them too. Zero ticks give Steps of 0, and the
  // Step test turns away a negative tick rate whose product with a negative relative time would be
  // positive.
  if (!(Steps >= 1.0) || !std::isfinite(Steps) || !(Step > 0.0) || !std::isfinite((FLOAT)Step))
    return 0;
  return Min(appSaturatedTrunc(Steps), MaxWarmupSteps);
}

void UParticleEmitter::CleanUp() {
  Particles.Empty();
  CollisionPlanes.Empty();
  ColorScale.Empty();
  RevolutionScale.Empty();
  SizeScale.Empty();
  Sounds.Empty();
  SubdivisionScale.Empty();
  VelocityScale.Empty();
  JointPositionsAndNormals.Empty();
  // The counts go to zero with the pool, so a loop over the active slots finds nothing.
  // MaxActiveParticles is left alone, so Initialize has to run before spawning can fill slots
  // again.
  ActiveParticles = 0;
  ParticleIndex = 0;
  StateFlags &= ~bInitialized;
}

void UParticleEmitter::Reset() {
  // The slots themselves are not cleared; they just fall outside the active count and are
  // overwritten as the ring comes round. PendingSpawnCount, SpawnFraction and TriggerSpawnBudget
  // survive a reset.
  ActiveParticles = 0;
  ParticleIndex = 0;
  OtherEmitterCounter = 0;
  StateFlags &= ~(bAllParticlesDead | bWarmedUp);
  // With no owner SpawnParticles returns 0 and SpawnParticle does nothing, so Owner has to be
  // assigned again after a reset before particles appear.
  Owner = nullptr;
  // Both times are drawn anew, so successive resets of one emitter can differ in delay and length.
  InitialDelay = InitialDelayRange.GetRand();
  TimeTillReset = AutoResetTimeRange.GetRand();
}

void UParticleEmitter::Scale(FLOAT F) {
  StartLocationRange *= F;
  // Z is the radius of the polar range, while X and Y are angles and must not grow with the size.
  // The factors multiply up: scaling by 2 twice gives 4.
  StartLocationPolarRange.Z *= F;
  StartSizeRange *= F;
  StartVelocityRange *= F;
  MaxAbsVelocity *= F;
}

void UParticleEmitter::PostLoad() {
  // The cap comes before Initialize, which allocates as many particles as it is told to. A
  // negative count passes through and takes the branch without a pool.
  MaxParticles = Min(MaxParticles, MaxPoolSize);
  UObject::PostLoad();
  Initialize(MaxParticles);
}

void UParticleEmitter::PostEditChange() {
  UObject::PostEditChange();
  // Rebuilding throws away the live particles, so an edit that keeps the pool's size leaves them
  // running unless bResetAfterChange asks otherwise.
  if (MaxParticles != Particles.Num() || (EmitterFlags & bResetAfterChange)) {
    CleanUp();
    Initialize(MaxParticles);
  }
  if (EmitterFlags & bUseCollisionPlanes)
    for (INT i = 0; i < CollisionPlanes.Num(); i++) {
      FPlane& P = CollisionPlanes(i);
      // The normal is brought to unit length and W is kept as entered: (0, 0, 4, 100) becomes (0,
      // 0, 1, 100).
      const FVector N = FVector(P.X, P.Y, P.Z).SafeNormal();
      P.X = N.X;
      P.Y = N.Y;
      P.Z = N.Z;
    }
}

void UParticleEmitter::Destroy() {
  CleanUp();
  // The slot is nulled and not removed, because emitters refer to one another by index in this
  // list. Code that goes through the list must therefore expect null entries.
  if (Owner && Owner->InitState < 2)
    for (INT i = 0; i < Owner->Emitters.Num(); i++)
      if (Owner->Emitters(i) == this)
        Owner->Emitters(i) = nullptr;
  UObject::Destroy();
}

INT UParticleEmitter::RenderParticles(FDynamicActor*, FLevelSceneNode*, TList<FDynamicLight*>*, FRenderInterface*) {
  // The base draws nothing and just notes that a draw took place. Overrides call it to keep that
  // note up to date.
  StateFlags &= ~bNotDrawnSinceTick;
  return 0;
}

INT UParticleEmitter::BoundCount(const char* Field, INT Count, INT Least, INT Most, const char* Holder) const {
  // Exceeding Most is logged, while a count below Least is raised silently. With limits 1 and 64,
  // a count of 70 warns and gives 64, and 0 gives 1.
  if (Count > Most) {
    GWarn->Logf(NAME_Warning, "%s: %s %i is more than %s holds; %i are used", *GetFullName(), Field, Count, Holder,
                Most);
    return Most;
  }
  return ::Max(Count, Least);
}

UParticleEmitter* UParticleEmitter::OwnerEmitter(INT Index) const {
  // An index of -1 thus means no emitter. The result can also be null for a valid index, since
  // Destroy nulls slots.
  if (!Owner || Index < 0 || Index >= Owner->Emitters.Num())
    return nullptr;
  return Owner->Emitters(Index);
}

// ---- The per-particle generator -------------------------------------------------

void UParticleEmitter::GetStartSize(DWORD Seed, FVector& Out) {
  // Seeding first makes the draw repeatable: the same seed and range give the same size, so the
  // start size can be found again from the particle's seed. The seed variable is shared, so it
  // must be set right before the draw.
  uOtherRandSeed = Seed;
  if (EmitterFlags2 & bUniformSize) {
    const FLOAT S = StartSizeRange.X.GetOtherRand();
    Out = FVector(S, S, S);
  } else {
    Out = StartSizeRange.GetOtherRand();
  }
}

void UParticleEmitter::GetStartSpin(DWORD Seed, FVector& Out) {
  // The seed is mixed so that the spin does not repeat the number sequence used for the size; 5
  // becomes 2 ^ 10 = 8. The range is in turns, so 0.5 gives about 32767 rotation units.
  uOtherRandSeed = (Seed >> 1) ^ (Seed << 1);
  Out = StartSpinRange.GetOtherRand() * 65535.f;
}

FVector UParticleEmitter::RandomNormal() {
  for (;;) {
    const FLOAT X = 1.f - 2.f * appFrand();
    const FLOAT Y = 1.f - 2.f * appFrand();
    const FLOAT Z = 1.f - 2.f * appFrand();
    FVector V(X, Y, Z);
    // A vector too short to normalise is drawn again, so the result has unit length. The points
    // come from a cube, so directions towards its corners turn up somewhat more often than those
    // along the axes.
    if (V.Normalize())
      return V;
  }
}

// ---- Natives ----------------------------------------------------------------------

void UParticleEmitter::Trigger() {
  // This toggles, so a second trigger undoes the first.
  if (EmitterFlags2 & bTriggerDisabled)
    EmitterFlags ^= bDisabled;
  if (EmitterFlags2 & bResetOnTrigger)
    Reset();
  // The count is added to what earlier triggers left over, and a reset just above does not clear
  // it. A remainder of 3 and a draw of 10.6 make 13.
  TriggerSpawnBudget = appFastTruncate((FLOAT)TriggerSpawnBudget + TriggerSpawnCountRange.GetRand());
  // New work is pending, so the marks that call the emitter undrawn or finished are taken off.
  if (TriggerSpawnBudget != 0)
    StateFlags &= ~(bNotDrawnSinceTick | bAllParticlesDead);
}

void UParticleEmitter::ResetMaxParticles(INT Max) {
  // MaxParticles keeps its value, so pool and setting may now differ. In a pool larger than
  // MaxParticles, SpawnParticle refuses the slots past the setting.
  CleanUp();
  Initialize(Min(Max, MaxPoolSize));
}

struct UParticleEmitter_execSpawnParticle_Parms {
  INT Amount;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UParticleEmitter, SpawnParticle, -1, 0)
  SCRIPT_PARM(Amount, 0)
END_SCRIPT_NATIVE_FUNCTION(UParticleEmitter, SpawnParticle, -1)

void UParticleEmitter::QueueSpawns(INT Amount) {
  // Script may ask any number any number of times: the sum saturates (the
  // update spawns at most the pool of it).
  if (!(EmitterFlags & bSpawningSuspended))
    PendingSpawnCount = (INT)Clamp<SQWORD>((SQWORD)PendingSpawnCount + Amount, INT_MIN, INT_MAX);
}

void UParticleEmitter::execSpawnParticle(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Amount);
  P_FINISH;
  // A request made while spawning is suspended is dropped and not kept for later.
  QueueSpawns(Amount);
}
IMPLEMENT_FUNCTION(UParticleEmitter, -1, execSpawnParticle)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UParticleEmitter, Trigger, -1, 0)

void UParticleEmitter::execTrigger(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  Trigger();
}
IMPLEMENT_FUNCTION(UParticleEmitter, -1, execTrigger)

struct UParticleEmitter_execResetMaxParticles_Parms {
  INT Max;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UParticleEmitter, ResetMaxParticles, -1, 0)
  SCRIPT_PARM(Max, 0)
END_SCRIPT_NATIVE_FUNCTION(UParticleEmitter, ResetMaxParticles, -1)

void UParticleEmitter::execResetMaxParticles(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(Max);
  P_FINISH;
  // The script's number reaches ResetMaxParticles unchecked and is capped there. The particles
  // alive at the time are lost with the old pool.
  ResetMaxParticles(Max);
}
IMPLEMENT_FUNCTION(UParticleEmitter, -1, execResetMaxParticles)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UParticleEmitter, SuspendSpawning, -1, 0)

void UParticleEmitter::execSuspendSpawning(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // The flag stops the rate spawning, direct calls of SpawnParticle and the queueing of new
  // requests. Particles already alive are not touched here.
  EmitterFlags |= bSpawningSuspended;
}
IMPLEMENT_FUNCTION(UParticleEmitter, -1, execSuspendSpawning)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UParticleEmitter, UnSuspendSpawning, -1, 0)

void UParticleEmitter::execUnSuspendSpawning(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  // Requests queued before the suspension are discarded, so that they do not burst out when
  // spawning resumes.
  PendingSpawnCount = 0;
  EmitterFlags &= ~bSpawningSuspended;
}
IMPLEMENT_FUNCTION(UParticleEmitter, -1, execUnSuspendSpawning)

// Natives by name.
FNativeEntry GEngineUParticleEmitterNatives[] = {
    MAP_NATIVE(UParticleEmitter, execSpawnParticle)
    MAP_NATIVE(UParticleEmitter, execTrigger)
    MAP_NATIVE(UParticleEmitter, execResetMaxParticles)
    MAP_NATIVE(UParticleEmitter, execSuspendSpawning)
    MAP_NATIVE(UParticleEmitter, execUnSuspendSpawning)
    {nullptr, nullptr},
};
// An exec function needs its row in the table to be found by name, and the null pair marks the
// end.
IMPLEMENT_NATIVE_LOOKUP(Engine, UParticleEmitter)

// ---- Spawning ---------------------------------------------------------------------

void UParticleEmitter::AdvanceRing() {
  // ActiveParticles is the highest slot used so far plus one, not the number alive. In a pool of
  // 4, leaving slot 3 makes it 4 and wraps the index to 0; it then stays 4 while the ring
  // overwrites the oldest slots.
  ActiveParticles = Max(ActiveParticles, ParticleIndex + 1);
  // A pool of 0 or less never wraps (no modulo by 0).
  ParticleIndex = MaxActiveParticles > 0 ? (ParticleIndex + 1) % MaxActiveParticles : 0;
}

// The smallest distance from Location to a viewer of the level: a
// controller's pawn, else a player's view actor; 1 for a controller with
// neither.
static FLOAT NearestViewerDistance(ALevelInfo* Info, const FVector& Location) {
  FLOAT Best = 999999.f;
  for (AController* C = Info->FirstController; C; C = C->NextController) {
    // The 1 counts as a viewer close by, so a single controller without a view keeps cull
    // distances of 1 or more from taking effect.
    FLOAT D = 1.f;
    if (C->Pawn) {
      D = (C->Pawn->Location - Location).Size();
    } else if (C->IsAPlayerController()) {
      UPlayer* Player = ((APlayerController*)C)->Player;
      // The type test limits this to players with a viewport; another kind of player leaves the
      // distance at 1.
      if (Player && Player->IsA(UViewport::StaticClass()) && Player->PlayerActor)
        D = (Player->PlayerActor->Location - Location).Size();
    }
    Best = Min(Best, D);
  }
  return Best;
}

FLOAT UParticleEmitter::SpawnParticles(FLOAT Leftover, FLOAT Rate, FLOAT DeltaTime) {
  // Returning 0 drops the fraction carried from earlier frames.
  if (Rate <= 0.f || !Owner || (EmitterFlags & bSpawningSuspended))
    return 0.f;
  ALevelInfo* Info = Owner->LevelInfo;
  if (Info && Info->FirstController && (SpawnCullDistance > 0.f || CollisionCullDistance > 0.f)) {
    const FLOAT Nearest = NearestViewerDistance(Info, Owner->Location);
    // The flag is not set again here when a viewer comes back, so the emitter goes on without
    // collision.
    if (CollisionCullDistance > 0.f && Nearest > CollisionCullDistance)
      EmitterFlags &= ~bUseCollision;
    if (SpawnCullDistance > 0.f && Nearest > SpawnCullDistance)
      return -1.f;
  }
  const FLOAT Total = DeltaTime * Rate + Leftover;
  // The fraction is carried over so that low rates still spawn. At 30 a second, a frame of 0.05 s
  // and a leftover of 0.4 make 1.9: one particle now and 0.9 for the next frame.
  INT Count = appFloor(Total);
  const FLOAT NewLeftover = Total - (FLOAT)Count;
  // The leftover is already fixed, so particles beyond the pool's size are dropped and not owed to
  // later frames.
  Count = Clamp(Count, 0, Max(MaxActiveParticles, 0));
  // A budget of 0 sets no limit here; otherwise the batch is cut to what the triggers still allow.
  if (TriggerSpawnBudget != 0) {
    Count = Clamp(Count, 0, TriggerSpawnBudget);
    TriggerSpawnBudget -= Count;
  }
  for (INT i = 0; i < Count; i++) {
    // The second argument is the age at the end of the frame. In the example above the particle
    // falls due after 0.6 / 30 = 0.02 s, so it starts 0.05 - 0.02 = 0.03 s old. This spreads a
    // batch along its path instead of spawning it in one clump.
    SpawnParticle(ParticleIndex, DeltaTime + (Leftover - 1.f - (FLOAT)i) / Rate, PTCL_JustSpawned, 0,
                  FVector(0.f, 0.f, 0.f));
    // The ring moves on even when SpawnParticle turned the slot down, so a refused spawn still
    // uses up its place.
    AdvanceRing();
  }
  return NewLeftover;
}

UBOOL UParticleEmitter::StartRotation(FCoords& Out, UBOOL bForLocation) const {
  // Cases 1 to 3 fill Out and return 1. Other values return 0 with Out untouched, so the caller
  // has to test the result. Case 1 reads Owner, which SpawnParticle has checked by then.
  switch (UseRotationFrom) {
    case 1:
      Out = GMath.UnitCoords * RotationOffset * Owner->Rotation;
      return 1;
    case 2:
      Out = GMath.UnitCoords * RotationOffset;
      return 1;
    case 3: {
      FRotator R = RotationNormal.Rotation();
      // The start shape is tipped a quarter turn, 16384 of 65536 units, for this axis. The
      // velocity is turned without that tip.
      if (bForLocation && EffectAxis == 1)
        R.Pitch -= 16384;
      Out = GMath.UnitCoords * R;
      return 1;
    }
    default:
      return 0;
  }
}

// Fills one slot. The position is built around the emitter's origin, rotated, and then moved to
// the actor for coordinate system 0, so offsets added before the rotation turn with it while
// LocalOffset does not. Bit 0x02 of SpawnFlags leaves out the actor's location and velocity, and
// bit 0x01 leaves out GlobalOffset. A refused call returns silently with the slot unchanged.
void UParticleEmitter::SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags,
                                     const FVector& LocalOffset) {
  // The pool's real size bounds the slot too: after ResetMaxParticles below
  // MaxParticles, the setting is larger than the pool.
  if (Index < 0 || Index >= MaxParticles || Index >= Particles.Num() || MaxParticles == 0 || !Owner ||
      (StateFlags & bKilled) || LifetimeRange.Max <= 0.f || (EmitterFlags & bSpawningSuspended))
    return;
  FParticle& P = Particles(Index);
  // This is a copy because a respawn below clears it, and LocalOffset is the caller's.
  FVector Offset = LocalOffset;
  // A start age past the lifetime respawns the particle with the remainder
  // and without the caller's flags. This loops where a respawn would call
  // itself, and gives up after a bound when every draw starts past its
  // lifetime (an initial age longer than any lifetime), keeping the last age
  // modulo the lifetime.
  for (INT Respawns = 0;; Respawns++) {
    // Steps 2 and 3: velocity and start shape.
    P.Location = StartLocationOffset;
    P.Velocity = StartVelocityRange.GetRand();
    // Shape 3 adds the box, the sphere and the polar offset together; 0, 1 and 2 use one of them.
    if (StartLocationShape == 0 || StartLocationShape == 3)
      P.Location += StartLocationRange.GetRand();
    if (StartLocationShape == 1 || StartLocationShape == 3)
      P.Location += RandomNormal() * SphereRadiusRange.GetRand();
    if (StartLocationShape == 2 || StartLocationShape == 3) {
      const FVector V = StartLocationPolarRange.GetRand();
      // X is the angle around the vertical axis, Y the angle down from it and Z the radius. Angles
      // 0 and 16384 with radius 100 give (100, 0, 0).
      const INT AX = appFastTruncate(V.X), AY = appFastTruncate(V.Y);
      P.Location += FVector(V.Z * GMath.CosTab(AX) * GMath.SinTab(AY), V.Z * GMath.SinTab(AX) * GMath.SinTab(AY),
                            V.Z * GMath.CosTab(AY));
    }
    P.ColorMultiplier = FVector(1.f, 1.f, 1.f);
    // Step 5: mesh vertices; the last vertex is never chosen.
    UStaticMesh* Mesh = MeshSpawningStaticMesh;
    const INT N = Mesh ? Mesh->VertexStream.Vertices.Num() : 0;
    // Two vertices are the least that work, since N - 1 is the divisor below.
    if (MeshSpawning != 0 && Mesh && N >= 2) {
      const INT Value = MeshSpawning == 1 ? MeshSpawningCounter++ : appFastTruncate(appSRand() * (FLOAT)(N - 1));
      // With 5 vertices the counter runs through 0 to 3 and starts over. The clamp catches the
      // negative remainder of a negative value.
      const INT V = Clamp(Value % (N - 1), 0, N - 1);
      FVector Normal(0.f, 0.f, 0.f);
      // The normal is looked up just when a flag needs it and the stream reaches that far;
      // otherwise it stays zero, which adds no velocity.
      if ((EmitterFlags & (bVelocityFromMesh | bUseMeshNormalThreshold)) && V < Mesh->NormalStream_ORB.Vertices.Num())
        Normal = Mesh->GetNormal(V);
      if (EmitterFlags & bUseMeshNormalThreshold) {
        const FLOAT T = MeshNormalThresholdRange.GetRand();
        // T from 0 to 1 moves the limit from 1 down to -1. At 0.25 the limit is 0.5, which accepts
        // normals within 60 degrees of the wanted one.
        if ((Normal | NormalizedMeshNormal) < 1.f - 2.f * T) {
          // The slot may hold an older particle whose position has just been overwritten, so it
          // must be marked dead before leaving.
          P.Flags &= ~PTCL_Alive;
          return;
        }
      }
      const FVector S = MeshScaleRange.GetRand();
      const FVector& Position = Mesh->VertexStream.Vertices(V);
      P.Location += (EmitterFlags & bUniformMeshScale) ? Position * S.X : Position * S;
      if (EmitterFlags & bVelocityFromMesh) {
        const FVector W = MeshVelocityScaleRange.GetRand();
        P.Velocity += (EmitterFlags & bUniformVelocityScale) ? Normal * W.X : Normal * W;
      }
      if ((EmitterFlags & bColorFromMesh) && V < Mesh->ColorStream.Vertices.Num()) {
        const FColor& C = Mesh->ColorStream.Vertices(V);
        // Dividing by 255 turns the vertex colour into a multiplier from 0 to 1, which the
        // emitter's own colour range scales further down.
        P.ColorMultiplier = FVector(C.R / 255.f, C.G / 255.f, C.B / 255.f);
      }
    }
    // Step 6: joints, pairs of position and normal.
    const INT J = JointPositionsAndNormals.Num() / 2;
    const INT Bone = appFastTruncate(RelativeBoneIndexRange.GetRand() * (FLOAT)J);
    // The draw is a share of the joint list: 0.35 of 10 joints gives joint 3, whose position is at
    // entry 6. A draw of 1 would give 10, one past the end, hence the clamp.
    P.BoneIndex = (BYTE)(J > 0 ? Clamp(Bone, 0, J - 1) : 0);
    if (SkeletalMeshSpawning != 0 && J != 0) {
      // The offset is also kept in the particle, apart from the position it is added to.
      P.BoneOffset = JointPositionsAndNormals(P.BoneIndex * 2) * SkeletalScale;
      P.Location += P.BoneOffset;
    }
    // Step 7: a donor emitter's particle position.
    OtherEmitterCounter++;
    if (AddLocationFromOtherEmitter >= 0)
      if (UParticleEmitter* Donor = OwnerEmitter(AddLocationFromOtherEmitter))
        if (Donor->ActiveParticles > 0) {
          // The counter steps through the donor's slots from one spawn to the next. Its value also
          // picks the donor for the velocity below, so the same donor gives position and velocity
          // from the same slot.
          const INT K = OtherEmitterCounter % Donor->ActiveParticles;
          // The donor's location has the owner's location taken off, because coordinate system 0
          // adds it back below.
          if (K >= 0 && K < Donor->Particles.Num() && (Donor->Particles(K).Flags & PTCL_Alive))
            P.Location += Donor->Particles(K).Location - Owner->Location;
        }
    // Step 8: the start position's rotation.
    FCoords Coords;
    // This comes before the actor's location is added, so the shape turns about the emitter's own
    // origin.
    if (StartRotation(Coords, 1))
      P.Location = P.Location.TransformVectorBy(Coords);
    P.RevolutionCenter = RevolutionCenterOffsetRange.GetRand();
    if (CoordinateSystem == 0) {
      if (!(SpawnFlags & 0x02))
        P.Location += Owner->Location + Owner->Velocity * SpawnTime;
      P.RevolutionCenter += Owner->Location;
    }
    if (!(SpawnFlags & 0x01))
      P.Location += GlobalOffset;
    P.Location += Offset;
    // Both copies are taken before the movement for the particle's age is added to Location, so
    // they hold the place where it was born.
    P.OldLocation = P.StartLocation = P.Location;
    P.ColorMultiplier *= ColorMultiplierRange.GetRand();
    P.MaxLifetime = LifetimeRange.GetRand();
    // The initial time can carry the age past the lifetime, which the test at the end of the loop
    // deals with.
    P.Time = SpawnTime + InitialTimeRange.GetRand();
    P.HitCount = 0;
    // Assigning the byte whole drops bits left by the slot's earlier particle, so further flags
    // have to be added after this line.
    P.Flags = (BYTE)(Flags | PTCL_Alive);
    // Just whether the draw is zero matters here; its value is not kept.
    if (ActorForceSensitivityRange.GetRand() != 0.f)
      P.Flags |= PTCL_ActorForces;
    // Size and start spin are both derived from these 16 bits, so ParticleTransform can ask for
    // the spin again later.
    P.Seed = (_WORD)(appRand() & 0xFFFF);
    GetStartSize(P.Seed, P.Size);
    P.Velocity += Acceleration * SpawnTime;
    P.VelocityMultiplier = P.RevolutionsMultiplier = FVector(1.f, 1.f, 1.f);
    if (StartRotation(Coords, 0))
      P.Velocity = P.Velocity.TransformVectorBy(Coords);
    if (StartVelocityDirection != 0) {
      // This points from the emitter's origin to the particle. In the relative system the location
      // is already measured from there. It is zero for a particle at the origin, which then gets
      // no velocity under direction 1 or 2.
      const FVector D = (CoordinateSystem == 1 ? P.Location : P.Location - Owner->Location).SafeNormal();
      // The product goes component by component. A velocity of (100, 100, 100) and a direction of
      // (0, 0, 1) give (0, 0, -100) for 1 and (0, 0, 100) for 2, while 3 adds a drawn speed along
      // the direction.
      if (StartVelocityDirection == 1)
        P.Velocity = (-P.Velocity) * D;
      else if (StartVelocityDirection == 2)
        P.Velocity = P.Velocity * D;
      else if (StartVelocityDirection == 3)
        P.Velocity += D * StartVelocityRadialRange.GetRand();
    }
    // Step 20: a donor particle's velocity (the donor may be dead).
    if (AddVelocityFromOtherEmitter >= 0)
      if (UParticleEmitter* Donor = OwnerEmitter(AddVelocityFromOtherEmitter))
        if (Donor->ActiveParticles > 0) {
          const INT K = OtherEmitterCounter % Donor->ActiveParticles;
          if (K >= 0 && K < Donor->Particles.Num())
            P.Velocity += Donor->Particles(K).Velocity * AddVelocityMultiplierRange.GetRand();
        }
    // Moves the particle along by the time it has already lived: at 100 units a second and an age
    // of 0.03 s, 3 units.
    P.Location += P.Velocity * SpawnTime;
    P.SpinRate = SpinsPerSecondRange.GetRand();
    // The setting is the chance of a reversed spin on that axis: 0 keeps the sign and 0.5 flips
    // about half of the particles.
    if (SpinCCWorCW.X > appFrand())
      P.SpinRate.X = -P.SpinRate.X;
    if (SpinCCWorCW.Y > appFrand())
      P.SpinRate.Y = -P.SpinRate.Y;
    if (SpinCCWorCW.Z > appFrand())
      P.SpinRate.Z = -P.SpinRate.Z;
    // Rates are set in turns per second and stored in rotation units, ready to be multiplied by
    // the particle's time.
    P.SpinRate *= 65535.f;
    if (EmitterFlags2 & bUseRandomSubdivision) {
      // A nonzero end picks from the given range: start 4, end 8 and a draw of 0.6 give 4 + 2.4,
      // cut to 6. Otherwise the whole grid is used, so 4 by 4 with the same draw gives 9. The
      // difference is taken in 64 bits so that extreme settings do not overflow.
      if (SubdivisionEnd != 0)
        P.Subdivision = (SBYTE)appFastTruncate((FLOAT)SubdivisionStart +
                                               (FLOAT)((SQWORD)SubdivisionEnd - SubdivisionStart) * appFrand());
      else
        P.Subdivision = (SBYTE)appFastTruncate((FLOAT)TextureUSubdivisions *
                                               ((FLOAT)TextureVSubdivisions * appFrand()));
    } else {
      P.Subdivision = -1;
    }
    if (EmitterFlags & bPredictCollision)
      P.Flags |= PTCL_PredictPending;
    // A lifetime of 0 leaves the loop here, which also keeps it out of the fmod below, where it
    // would give NaN.
    if (!(P.Time > P.MaxLifetime && P.MaxLifetime != 0.f))
      break;
    // An age of 2.5 with a lifetime of 2 starts the next pass at 0.5.
    SpawnTime = std::fmod(P.Time, P.MaxLifetime);
    if (Respawns >= MaxStartRespawns) {
      P.Time = SpawnTime;
      break;
    }
    // The next pass stands for a later particle, so it is placed by the emitter's ordinary rules
    // and does not carry PTCL_JustSpawned.
    Flags = 0;
    SpawnFlags = 0;
    Offset = FVector(0.f, 0.f, 0.f);
  }
  // Step 26: the spawn sound.
  if (SpawningSound != 0 && Sounds.Num() > 0) {
    INT Number = 0;
    // Modes 1 and 2 step through the sounds in order, mode 3 picks at random, and other nonzero
    // modes stay at 0.
    if (SpawningSound == 1 || SpawningSound == 2)
      Number = SpawningSoundCounter++;
    else if (SpawningSound == 3)
      Number = appFastTruncate(appSRand() * 1000.f);
    PlayParticleSound(Number, SpawningSoundIndex, appFastTruncate(SpawningSoundIndex.GetMin()),
                      SpawningSoundProbability, P.Location, (EmitterFlags2 & bSoundFlag) ? 1 : 0);
  }
  // Reached just when a particle was really placed; the early returns leave these marks standing.
  StateFlags &= ~(bAllParticlesDead | bAgeRestarted);
}

void UParticleEmitter::PlayParticleSound(INT Number, const FRange& Index, INT Base, const FRange& Probability,
                                         const FVector& Location, INT LastInt) {
  UEngine* Engine = Owner && Owner->XLevel ? Owner->XLevel->Engine : nullptr;
  UAudioSubsystem* Audio = Engine ? Engine->AudioDevice : nullptr;
  // An emitter without an owner, level, engine or audio device stays silent, and an empty list
  // must stop here because the index below is clamped to its last entry.
  if (!Audio || Sounds.Num() == 0)
    return;
  const FLOAT Lo = Index.GetMin(), Hi = Index.GetMax();
  // A range from 2 to 4 allows 3 sounds, so number 7 with base 2 picks 7 % 3 + 2 = 3. Equal bounds
  // stand for the whole list, counted from the base.
  INT Count = Lo != Hi ? appFastTruncate(Hi - Lo + 1.f) : Sounds.Num();
  if (Count <= 0)
    Count = 1;
  // In 64 bits: the base is a stored float's integer part, any number.
  const INT Which = (INT)Clamp<SQWORD>((SQWORD)(Number % Count) + Base, 0, Sounds.Num() - 1);
  if (Owner->ActorFlags & AActor::bDestroyed)
    return;
  const FParticleSound& S = Sounds(Which);
  const FLOAT Roll = appSRand();
  const FLOAT Chance = Probability.GetRand();
  // The two probabilities multiply: 0.5 for the emitter and 0.5 for the sound let about a quarter
  // of the requests through.
  if (Roll > Chance * S.ProbabilityRange.GetRand())
    return;
  // Drawn though the device ignores them: pitch, radius, volume.
  const FLOAT Pitch = S.PitchRange.GetRand();
  const FLOAT Radius = S.RadiusRange.GetRand();
  const FLOAT Volume = S.VolumeRange.GetRand();
  Audio->PlaySound(Owner, 0, S.Sound, Location, Volume, Radius, Pitch, 0x40, 0.f, 0.f, 0, 0, 0, LastInt, NAME_None);
}
