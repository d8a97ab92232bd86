// The beam emitter ("BeamEmitter"): each particle a noisy ribbon from where it
// spawned to an end point, shaped once at spawn from low- and high-frequency
// points; beams may branch into another emitter, draw as several planes
// turned about the beam and shake some points while they are drawn.
#pragma once

#include "Engine/Render/DefaultStreams.h"
#include "Engine/World/Emitter.h"

// A candidate end point for the end-point modes 2 to 5.
struct FParticleBeamEndPoint {
  FName ActorTag;
  FRangeVector OffsetRange;
  FLOAT Weight;
};

// A high-frequency point: where it is and how far along the beam (0 .. 1).
struct FParticleBeamData {
  FVector Location;
  FLOAT Position;
};

// A noise scale at a relative length along the beam.
struct FParticleBeamScale {
  FVector FrequencyScale;
  FLOAT RelativeLength;
};

class UBeamEmitter : public UParticleEmitter {
  DECLARE_CLASS(UBeamEmitter, UParticleEmitter, 0, "Engine")

public:
  // End-point flag word.
  static constexpr DWORD bTriggerEndPointActor = 0x80000000u;
  // Scale flag word.
  static constexpr DWORD bUseHighFrequencyScale = 0x80000000u;
  static constexpr DWORD bUseLowFrequencyScale = 0x40000000u;
  static constexpr DWORD bFreeEndPoint = 0x20000000u;
  // Branch flag word.
  static constexpr DWORD bUseBranching = 0x80000000u;
  // Link flag word.
  static constexpr DWORD bLinkupLifetime = 0x80000000u;

  // A beam that would pass MaxDrawEntries is left out of that frame's draw;
  // one beam always fits: Initialize bounds the planes and points so.
  // Planes of a beam: six indices a plane of two points.
  static constexpr INT MaxPlanes = MaxDrawEntries / 12;

  FRange BeamDistanceRange;
  TArrayNoInit<FParticleBeamEndPoint> BeamEndPoints;
  BYTE DetermineEndPointBy;  // 0 velocity, 1 distance, 2 offset, 3 actor, 4 traced offset, 5 absolute
  FLOAT BeamTextureUScale;
  FLOAT BeamTextureVScale;
  INT RowOfPlanes;
  DWORD EndPointFlags;
  FRangeVector LowFrequencyNoiseRange;
  INT LowFrequencyPoints;
  FRangeVector HighFrequencyNoiseRange;
  INT HighFrequencyPoints;
  TArrayNoInit<FParticleBeamScale> LowFrequencyScale;
  TArrayNoInit<FParticleBeamScale> HighFrequencyScale;
  FLOAT LowFrequencyScaleRepeats;
  FLOAT HighFrequencyScaleRepeats;
  DWORD ScaleFlags;
  FRangeVector DynamicNoiseRange;
  FRange DynamicNoisePointsRange;
  FRange DynamicTimeBetweenNoiseRange;
  DWORD BranchFlags;
  FRange BranchProbability;
  FRange BranchPointsRange;
  INT BranchEmitter;  // index in the owner's emitter list; negative for none
  FRange BranchSpawnAmountRange;
  DWORD LinkFlags;
  INT NumPlanes;
  INT VerticesPerParticle;
  INT IndicesPerParticle;
  INT PrimitivesPerParticle;
  FLOAT TotalEndPointWeight;
  TArrayNoInit<FParticleBeamData> BeamData;       // HighFrequencyPoints per pool slot
  TArrayNoInit<FVector> LowFrequencyPointData;    // LowFrequencyPoints per pool slot
  TArrayNoInit<AActor*> HitActors;                // per end point, its tagged actor; cleared by the collector
  FLOAT NoiseTime;

  virtual ~UBeamEmitter() { ConditionalDestroy(); }

  void PostEditChange() override;
  INT GetMaxParticleMemory() override;
  // The base pool, the plane and point counts, the beam records and the hit
  // list. The planes and either kind of points are bounded so that one beam
  // fits a draw's arrays and the pool's points fit MaxPoolRecords (a warning
  // names a count cut to its bound).
  void Initialize(INT Max) override;
  void CleanUp() override;
  void Scale(FLOAT F) override;
  // The base spawn, then the beam's shape: end point, low- and high-frequency
  // points, branches. Events it raises (an end point's trigger, a branch
  // beam's) may change the emitter: the spawn goes on only while its
  // records still hold the slot. A beam spawned as a branch branches no
  // further; branches give the branch emitter at most its pool a point, and
  // four pools in all a spawn (an update's spawns, within one update).
  void SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset) override;
  // The base update (nothing without an owner); the box then spans the beams.
  INT UpdateParticles(FLOAT DeltaTime) override;
  // The beams as ribbons of NumPlanes planes; the number of beams drawn.
  INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI) override;
  // Operation the beam adds: finds each end point's tagged actor.
  virtual void UpdateActorHitList();

  // The most points of either kind a beam of Planes planes holds: its
  // vertices (2 a point and plane) and indices (6 a segment and plane) fit
  // MaxDrawEntries.
  static INT MaxPoints(INT Planes);
  // The noise scale of a table at point I of N (the table repeated Repeats
  // more times along the beam); zero where no entry reaches.
  static FVector ScaleAt(const TArray<FParticleBeamScale>& Table, FLOAT Repeats, INT I, INT N);
  // The end point a spawn takes (-1 for none), by weight.
  INT ChooseEndPoint() const;
  // Slot Index is in the pool and its low- and high-frequency points lie in
  // the records, at the current point counts.
  UBOOL HoldsBeam(INT Index) const;
  // Fills the vertex and index arrays of the live beams seen from Viewer
  // (in the particles' space), applying the drawing-time noise; the number
  // of beams written.
  INT FillBeams(TArray<FBeamVertex>& Vertices, TArray<_WORD>& Indices, const FVector& Viewer);
};
