// The particle effect actor ("Emitter") and its particle emitters: the
// emitter's settings, its pool of particle records, spawning and the
// per-frame update. The effect actor ticks its emitters; drawing belongs to
// the emitter kinds. Engine and game code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class AEmitter;
class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
class UMaterial;
class USound;
class UStaticMesh;
template <class T>
class TList;

// Particle flags (FParticle::Flags).
enum EParticleFlags : BYTE {
  PTCL_Alive = 0x01,
  PTCL_Stopped = 0x02,         // slowed below the threshold by a collision
  PTCL_JustSpawned = 0x04,     // the next update neither ages nor moves it
  PTCL_PredictPending = 0x08,  // its collision still has to be predicted
  PTCL_PredictReached = 0x10,  // its predicted collision time has come
  PTCL_ActorForces = 0x20,     // touching actors push it
};

// One particle of an emitter's pool.
struct FParticle {
  FVector Location;
  FVector OldLocation;
  FVector Velocity;
  FVector SpinRate;  // rotation units a second (65535 a turn)
  FVector RevolutionCenter;
  FVector RevolutionsMultiplier;
  FVector Size;
  FVector StartLocation;
  FVector ColorMultiplier;
  FVector VelocityMultiplier;
  FVector BoneOffset;
  FColor Color;
  FLOAT Time;
  FLOAT MaxLifetime;
  BYTE HitCount;
  BYTE Flags;
  SBYTE Subdivision;  // fixed sub-image, or -1 to follow the age
  BYTE BoneIndex;
  _WORD Seed;  // seeds the start size and spin
};

// Scale tables over a particle's life, sorted by RelativeTime (0 birth, 1 death).
struct FParticleColorScale {
  FLOAT RelativeTime;
  FColor Color;
};

struct FParticleTimeScale {
  FLOAT RelativeTime;
  FLOAT RelativeSize;
};

struct FParticleRevolutionScale {
  FLOAT RelativeTime;
  FVector RelativeRevolution;
};

struct FParticleVelocityScale {
  FLOAT RelativeTime;
  FVector RelativeVelocity;
};

struct FParticleSound {
  USound* Sound;
  FRange RadiusRange;
  FRange PitchRange;
  INT Weight;
  FRange VolumeRange;
  FRange ProbabilityRange;
};

// One particle emitter of an effect: settings, the pool and its life.
class UParticleEmitter : public UObject {
  DECLARE_CLASS(UParticleEmitter, UObject, 0, "Engine")

public:
  // First flag word.
  static constexpr DWORD bUseCollision = 0x80000000u;
  static constexpr DWORD bPredictCollision = 0x40000000u;
  static constexpr DWORD bUseCollisionPlanes = 0x20000000u;
  static constexpr DWORD bUseMaxCollisions = 0x10000000u;
  static constexpr DWORD bUseSpawnedVelocityScale = 0x08000000u;
  static constexpr DWORD bUseColorScale = 0x04000000u;
  static constexpr DWORD bTintByZone = 0x02000000u;
  static constexpr DWORD bFadeOut = 0x01000000u;
  static constexpr DWORD bFadeIn = 0x00800000u;
  static constexpr DWORD bUseActorForces = 0x00400000u;
  static constexpr DWORD bResetAfterChange = 0x00200000u;
  static constexpr DWORD bRespawnDeadParticles = 0x00100000u;
  static constexpr DWORD bDisableWhenFinished = 0x00080000u;
  static constexpr DWORD bAutoReset = 0x00040000u;
  static constexpr DWORD bDisabled = 0x00020000u;
  static constexpr DWORD bDisableFogging = 0x00010000u;
  static constexpr DWORD bSpawningSuspended = 0x00008000u;
  static constexpr DWORD bVelocityFromMesh = 0x00004000u;
  static constexpr DWORD bUniformMeshScale = 0x00002000u;
  static constexpr DWORD bUniformVelocityScale = 0x00001000u;
  static constexpr DWORD bColorFromMesh = 0x00000800u;
  static constexpr DWORD bUseMeshNormalThreshold = 0x00000400u;
  static constexpr DWORD bAlphaTest = 0x00000200u;
  static constexpr DWORD bOpaqueFlag = 0x00000100u;
  static constexpr DWORD bZTest = 0x00000080u;
  static constexpr DWORD bZWrite = 0x00000040u;
  static constexpr DWORD bRestartAgeAfterSpawn = 0x00000020u;
  static constexpr DWORD bUseRevolution = 0x00000010u;
  static constexpr DWORD bUseRevolutionScale = 0x00000008u;
  static constexpr DWORD bSpinParticles = 0x00000004u;
  static constexpr DWORD bDampRotation = 0x00000002u;
  static constexpr DWORD bUseSizeScale = 0x00000001u;
  // Second flag word.
  static constexpr DWORD bShrinkWithAge = 0x80000000u;
  static constexpr DWORD bUniformSize = 0x40000000u;
  static constexpr DWORD bSoundFlag = 0x20000000u;
  static constexpr DWORD bOpaqueFlag2 = 0x10000000u;
  static constexpr DWORD bAutomaticInitialSpawning = 0x08000000u;
  static constexpr DWORD bBlendBetweenSubdivisions = 0x04000000u;
  static constexpr DWORD bUseSubdivisionScale = 0x02000000u;
  static constexpr DWORD bUseRandomSubdivision = 0x01000000u;
  static constexpr DWORD bTriggerDisabled = 0x00800000u;
  static constexpr DWORD bResetOnTrigger = 0x00400000u;
  static constexpr DWORD bUseVelocityScale = 0x00200000u;
  // State flags.
  static constexpr DWORD bKilled = 0x80000000u;
  static constexpr DWORD bInitialized = 0x40000000u;
  static constexpr DWORD bNotDrawnSinceTick = 0x20000000u;
  static constexpr DWORD bAllParticlesDead = 0x10000000u;
  static constexpr DWORD bWarmedUp = 0x08000000u;
  static constexpr DWORD bAgeRestarted = 0x04000000u;

  // The pool never holds more than this.
  static constexpr INT MaxPoolSize = 256;
  // What one draw's vertex and index arrays hold at most (16-bit counts):
  // the kinds that draw several vertices a particle bound their counts by it.
  static constexpr INT MaxDrawEntries = 65504;
  // A warm-up never takes more steps than this (a minute at 60 steps a second).
  static constexpr INT MaxWarmupSteps = 3600;
  // What the records a kind keeps for each slot of its pool (trail points,
  // beam points) hold over the whole pool: the 16-bit arrays' limit.
  static constexpr INT MaxPoolRecords = 65504;

  DWORD EmitterFlags;
  DWORD EmitterFlags2;
  BYTE DrawStyle;               // 0 opaque, 1 alpha, 2 modulate, 3 additive, 4 premultiplied, 5 darken, 6 brighten
  BYTE CoordinateSystem;        // 0 world, 1 relative, else absolute
  BYTE UseRotationFrom;         // 0 none, 1 actor, 2 offset, 3 normal
  BYTE StartVelocityDirection;  // 0 as drawn, 1 inwards, 2 outwards, 3 radial speed added
  BYTE EffectAxis;
  BYTE StartLocationShape;  // 0 box, 1 sphere, 2 polar, 3 all three
  BYTE MeshSpawning;        // 0 none, 1 in sequence, 2+ random
  BYTE SkeletalMeshSpawning;
  BYTE SpawningSound;
  BYTE CollisionSound;
  FVector Acceleration;
  FVector ExtentMultiplier;
  FRangeVector DampingFactorRange;
  TArrayNoInit<FPlane> CollisionPlanes;
  FRange MaxCollisions;
  INT SpawnFromOtherEmitter;
  INT SpawnAmount;
  FRangeVector SpawnedVelocityScaleRange;
  TArrayNoInit<FParticleColorScale> ColorScale;
  FLOAT ColorScaleRepeats;
  FRangeVector ColorMultiplierRange;
  FLOAT Opacity;
  FPlane FadeOutFactor;
  FLOAT FadeOutStartTime;
  FPlane FadeInFactor;
  FLOAT FadeInEndTime;
  INT MaxParticles;
  FRange AutoResetTimeRange;
  FStringNoInit TextTag;
  FVector StartLocationOffset;
  FRangeVector StartLocationRange;
  INT AddLocationFromOtherEmitter;
  FRange SphereRadiusRange;
  FRangeVector StartLocationPolarRange;
  FLOAT SpawnCullDistance;
  FLOAT CollisionCullDistance;
  INT OpaqueValue;
  FRange ActorForceSensitivityRange;
  UStaticMesh* MeshSpawningStaticMesh;
  FRangeVector MeshVelocityScaleRange;
  FRangeVector MeshScaleRange;
  FVector MeshNormal;
  FRange MeshNormalThresholdRange;
  INT AlphaRef;
  FRangeVector RevolutionCenterOffsetRange;
  FRangeVector RevolutionsPerSecondRange;
  TArrayNoInit<FParticleRevolutionScale> RevolutionScale;
  FLOAT RevolutionScaleRepeats;
  FRotator RotationOffset;
  FVector SpinCCWorCW;
  FRangeVector SpinsPerSecondRange;
  FRangeVector StartSpinRange;
  FRangeVector RotationDampingFactorRange;
  FVector RotationNormal;
  TArrayNoInit<FParticleTimeScale> SizeScale;
  FLOAT SizeScaleRepeats;
  FRangeVector StartSizeRange;
  AActor* SkeletalMeshActor;
  FVector SkeletalScale;
  FRange RelativeBoneIndexRange;
  TArrayNoInit<FParticleSound> Sounds;
  FRange SpawningSoundIndex;
  FRange SpawningSoundProbability;
  FRange CollisionSoundIndex;
  FRange CollisionSoundProbability;
  FLOAT ParticlesPerSecond;
  FLOAT InitialParticlesPerSecond;
  UMaterial* Texture;
  INT TextureUSubdivisions;
  INT TextureVSubdivisions;
  TArrayNoInit<FLOAT> SubdivisionScale;
  INT SubdivisionStart;
  INT SubdivisionEnd;
  FLOAT SecondsBeforeInactive;
  FLOAT MinSquaredVelocity;
  FRange InitialTimeRange;
  FRange LifetimeRange;
  FRange InitialDelayRange;
  FRange TriggerSpawnCountRange;
  FLOAT TriggerSpawnRate;
  FRangeVector StartVelocityRange;
  FRange StartVelocityRadialRange;
  FVector MaxAbsVelocity;
  FRangeVector VelocityLossRange;
  INT AddVelocityFromOtherEmitter;
  FRangeVector AddVelocityMultiplierRange;
  TArrayNoInit<FParticleVelocityScale> VelocityScale;
  FLOAT VelocityScaleRepeats;
  FLOAT WarmupTicksPerSecond;
  FLOAT RelativeWarmupTime;
  FLOAT CollisionPredictionDistance;
  AEmitter* Owner;
  FLOAT TimeSinceDrawn;
  TArrayNoInit<FParticle> Particles;
  INT ParticleIndex;
  INT ActiveParticles;
  FLOAT SpawnFraction;
  FBox BoundingBox;
  FVector ActiveExtentMultiplier;
  INT OtherEmitterCounter;
  FLOAT InitialDelay;
  FVector GlobalOffset;
  FLOAT TimeTillReset;
  INT OpaqueNativeValue;
  INT MaxActiveParticles;
  INT CollisionSoundCounter;
  INT SpawningSoundCounter;
  INT MeshSpawningCounter;
  FLOAT MaxSizeScale;
  INT PendingSpawnCount;
  FVector NormalizedMeshNormal;
  TArrayNoInit<FVector> JointPositionsAndNormals;
  INT TriggerSpawnBudget;
  DWORD StateFlags;

  virtual ~UParticleEmitter() { ConditionalDestroy(); }

  // UObject.
  void PostLoad() override;
  void Destroy() override;
  void PostEditChange() override;

  // Operations the emitter adds, in slot order.
  // Memory estimate per particle in bytes.
  virtual INT GetMaxParticleMemory() { return 1300; }
  // Builds a pool of Max zeroed particles (none for Max below 1) and resets.
  virtual void Initialize(INT Max);
  // Empties every array of the emitter and clears bInitialized.
  virtual void CleanUp();
  // Restarts the effect; the particle records are left as they are.
  virtual void Reset();
  // Scales the start box, polar radius, size, velocity and speed limit.
  virtual void Scale(FLOAT F);
  // Pushes particles near a moving actor out of its way.
  virtual void HandleActorForce(AActor* Actor, FLOAT DeltaTime);
  // Spawns by rate; the new leftover fraction, or -1 when culled by distance.
  virtual FLOAT SpawnParticles(FLOAT Leftover, FLOAT Rate, FLOAT DeltaTime);
  // Places one particle in slot Index. SpawnFlags 0x01 leaves out
  // GlobalOffset, 0x02 the actor's location and movement.
  virtual void SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset);
  // Spawns what is due, then ages, moves and colours every live particle;
  // the number of live particles (negative after a distance cull).
  virtual INT UpdateParticles(FLOAT DeltaTime);
  // Per-particle hook at the end of a particle's update.
  virtual void UpdateParticle(FLOAT DeltaTime, INT Index) {}
  // Draws the particles; the base draws nothing.
  virtual INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                              FRenderInterface* RI);

  // The warm-up's step count: WarmupTicksPerSecond * RelativeWarmupTime times
  // the mean lifetime, at most MaxWarmupSteps; 0 when that or the step's
  // length (1 / WarmupTicksPerSecond) is not a finite positive number.
  INT WarmupSteps() const;

  // The per-particle generator's start size and start spin of a seed.
  void GetStartSize(DWORD Seed, FVector& Out);
  void GetStartSpin(DWORD Seed, FVector& Out);
  // A random unit vector.
  static FVector RandomNormal();

  // After a spawn at ParticleIndex: ActiveParticles grows to cover it and
  // ParticleIndex moves on around the ring.
  void AdvanceRing();
  // The pool's real size: what every write into it is bounded by.
  INT PoolSize() const { return Particles.Num(); }

  // Script natives.
  DECLARE_FUNCTION(execSpawnParticle);
  DECLARE_FUNCTION(execTrigger);
  DECLARE_FUNCTION(execResetMaxParticles);
  DECLARE_FUNCTION(execSuspendSpawning);
  DECLARE_FUNCTION(execUnSuspendSpawning);

  // The bodies of the natives. QueueSpawns is SpawnParticle's: Amount more
  // particles for the next update, unless spawning is suspended.
  void QueueSpawns(INT Amount);
  void Trigger();
  void ResetMaxParticles(INT Max);

protected:
  // How often one SpawnParticle respawns a particle whose start age is past
  // its lifetime before it keeps the age modulo the lifetime.
  static constexpr INT MaxStartRespawns = 16;

  // The rotation that UseRotationFrom gives start positions (bForLocation)
  // or velocities; false when it leaves them.
  UBOOL StartRotation(FCoords& Out, UBOOL bForLocation) const;
  // Plays the sound that Number picks within Index's range (from Base) at
  // Location when a draw against Probability allows; spawn and collision
  // sounds share it. LastInt is the play request's last integer.
  void PlayParticleSound(INT Number, const FRange& Index, INT Base, const FRange& Probability,
                         const FVector& Location, INT LastInt);
  // The update of one live particle in slot Index; false when it died.
  UBOOL UpdateLiveParticle(INT Index, FLOAT DeltaTime, INT Joints);
  // A live particle's colour at relative age R: the colour table, the
  // multiplier, the fades and the opacity.
  FColor ParticleColor(const FParticle& P, FLOAT R) const;
  // A collision's spawn of SpawnAmount particles into the target emitter.
  void SpawnIntoOtherEmitter(FLOAT DeltaTime, const FVector& HitLocation, const FVector& HitNormal);
  // An entry of the owner's emitter list, or null.
  UParticleEmitter* OwnerEmitter(INT Index) const;
  // Count raised to at least Least and cut to Most. A cut is one warning
  // naming the emitter and Field, with what the bound is (Holder, e.g. "a
  // beam's draw").
  INT BoundCount(const char* Field, INT Count, INT Least, INT Most, const char* Holder) const;
  // The most records a slot may keep so that Max slots' records fit
  // MaxPoolRecords.
  static INT MostPerSlot(INT Max) { return MaxPoolRecords / ::Max(Max, 1); }
};

class AEmitter : public AActor {
  DECLARE_CLASS(AEmitter, AActor, 0, "Engine")

public:
  // Flag word.
  static constexpr DWORD bDestroyWhenFinished = 0x80000000u;
  static constexpr DWORD bResetWhenFinished = 0x40000000u;
  static constexpr DWORD bDisableAllFogging = 0x20000000u;
  // Force flag word.
  static constexpr DWORD bForceCollisionOn = 0x80000000u;

  TArrayNoInit<UParticleEmitter*> Emitters;  // the effect's particle emitters, owned by it
  DWORD EmitterActorFlags;
  FRangeVector GlobalOffsetRange;
  FRange TimeTillResetRange;
  INT InitState;  // 0 before Initialize, 1 after; 2+ (script) keeps destroyed emitters listed
  FBox BoundingBox;
  FLOAT ForceCollisionRadius;
  FLOAT ForceCollisionHeight;
  DWORD ForceFlags;
  FVector GlobalOffset;
  FLOAT TimeTillReset;
  INT OpaqueValue;
  INT KillRequests;  // native: how often Kill was called

  virtual ~AEmitter() { ConditionalDestroy(); }

  // AActor.
  // Ticks the emitters, grows the bounds and the force cylinder, and resets
  // or destroys the effect when every emitter has finished; 0 only when the
  // actor tick refuses.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  // Emitters of a spawned effect never stop updating while unseen.
  void Spawned() override;
  // Destroys the emitters through the object system and empties the list.
  void PostScriptDestroyed() override;

  // Draws the emitters for the level render pass; an uninitialised effect
  // initialises and draws nothing this frame.
  void Render(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
              FRenderInterface* RI);

  // Operations AEmitter adds, in slot order.
  // Draws the global offset and reset delay once; empties the bounds.
  virtual void Initialize();
  // Switches off every way the emitters could go on, so that the effect
  // runs out and destroys itself.
  virtual void Kill();

  DECLARE_FUNCTION(execKill);
};
