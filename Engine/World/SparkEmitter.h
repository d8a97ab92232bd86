// The spark emitter ("SparkEmitter"): each live particle a short chain of
// line segments along the path it has flown since it was born.
#pragma once

#include "Core/Foundation/VertexStream.h"
#include "Engine/Render/DefaultStreams.h"
#include "Engine/World/Emitter.h"

// Where a spark started: its path is StartLocation + StartVelocity * t +
// Acceleration * t * t at age t.
struct FParticleSparkData {
  FLOAT ExtraTime;  // drawn at spawn, not used by the drawing
  FLOAT TimeBetweenSegments;
  FVector StartLocation;
  FVector StartVelocity;
};
static_assert(sizeof(FParticleSparkData) == 32, "a spark record is 32 bytes");

// A spark vertex: position, colour, texture coordinates, laid out as a beam
// vertex (24 bytes).
typedef FBeamVertex FSparkVertex;

class USparkEmitter;

// VerticesPerParticle vertices per live particle, generated on request.
class FSparkVertexStream : public FParticleVertexStream<FSparkVertex> {
public:
  USparkEmitter* Emitter = nullptr;
  INT NumParticles = 0;

  INT GetSize() override;
  INT NumVerts() override;
  void GetStreamData(void* Dest) override;
};

class USparkEmitter : public UParticleEmitter {
  DECLARE_CLASS(USparkEmitter, UParticleEmitter, 0, "Engine")

public:
  // A spark's vertices fit one draw's arrays (two a segment).
  static constexpr INT MaxSegments = MaxDrawEntries / 2;

  FRange LineSegmentsRange;  // the larger end (2 to MaxSegments) gives NumSegments
  FRange ExtraTimeRange;
  FRange TimeBetweenSegmentsRange;
  TArrayNoInit<FParticleSparkData> SparkData;  // one record per pool slot
  INT SparkOpaqueValues[2];                    // script's, not interpreted here
  INT NumSegments;
  INT VerticesPerParticle;
  INT IndicesPerParticle;
  INT PrimitivesPerParticle;

  virtual ~USparkEmitter() { ConditionalDestroy(); }

  void PostEditChange() override;
  INT GetMaxParticleMemory() override { return UParticleEmitter::GetMaxParticleMemory() + 32; }
  // The base pool, the segment counts and Max spark records; a segment count
  // past MaxSegments is cut to it with a warning naming the emitter.
  void Initialize(INT Max) override;
  void CleanUp() override;
  // The base spawn; the slot's spark record then keeps the particle's start.
  void SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset) override;
  // The base update; the box then grows by MaxSizeScale.
  INT UpdateParticles(FLOAT DeltaTime) override;
  // One line list of NumSegments segments per live particle, for as many
  // live particles (in slot order) as fit MaxDrawEntries vertices.
  INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI) override;

  // Writes the segment ends of the live particles in slot order, at most
  // MaxVertices of them; the number written.
  INT FillVertices(FSparkVertex* Dest, INT MaxVertices);
  // Live particles below ActiveParticles.
  INT CountLiveParticles() const;
};
