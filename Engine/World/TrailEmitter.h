// The trail emitter ("TrailEmitter"): a ribbon behind every particle through
// the last positions it has passed, each point keeping the colour and size the
// particle had there; optionally two crossed sheets.
#pragma once

#include "Core/Foundation/RenderResource.h"
#include "Core/Foundation/VertexStream.h"
#include "Engine/Render/DefaultStreams.h"
#include "Engine/World/Emitter.h"

// One point of a trail's ring.
struct FParticleTrailData {
  FVector Location;
  FColor Color;
  FLOAT Size;   // the particle's Size.X
  DOUBLE Time;  // stamped when written; nothing reads it
};
static_assert(sizeof(FParticleTrailData) == 32, "a trail point is 32 bytes");

// A particle's ring: the newest point's position, the points in use and
// where the newest ring position was started.
struct FParticleTrailInfo {
  INT TrailIndex;
  INT NumPoints;
  FVector LastLocation;
};

// A trail vertex: position, colour, texture coordinates, laid out as a beam
// vertex (24 bytes).
typedef FBeamVertex FTrailVertex;

class UTrailEmitter;

// Two vertices per point of every drawn trail and sheet, generated on request.
class FTrailVertexStream : public FParticleVertexStream<FTrailVertex> {
public:
  UTrailEmitter* Emitter = nullptr;
  INT NumVertices = 0;

  INT GetSize() override { return NumVertices * 24; }
  INT NumVerts() override { return NumVertices; }
  void GetStreamData(void* Dest) override;
};

// Two triangles per segment of every drawn trail and sheet.
class FTrailIndexBuffer : public FIndexBuffer {
public:
  UTrailEmitter* Emitter = nullptr;
  INT NumIndices = 0;

  INT GetSize() override { return NumIndices * 2; }
  void GetContents(void* Dest) override;
  INT GetIndexSize() override { return 2; }
};

class UTrailEmitter : public UParticleEmitter {
  DECLARE_CLASS(UTrailEmitter, UParticleEmitter, 0, "Engine")

public:
  // Trail flag word.
  static constexpr DWORD bCrossedSheets = 0x80000000u;

  // Vertices a 16-bit index reaches: a trail that would pass them is left out
  // of the frame's draw.
  static constexpr INT MaxDrawVertices = 65536;

  INT MaxPointsPerTrail;  // ring size per particle; at least 3 after an edit
  FLOAT DistanceThreshold;
  DWORD TrailFlags;
  INT SheetTwist;  // single sheet: rotation units per unit of the cosine to the view
  TArrayNoInit<FParticleTrailData> TrailData;  // the rings, RingSize() points per pool slot
  TArrayNoInit<FParticleTrailInfo> TrailInfo;  // one per pool slot
  INT TrailOpaqueValues[5];                    // script's, not interpreted here

  virtual ~UTrailEmitter() { ConditionalDestroy(); }

  void PostEditChange() override;
  INT GetMaxParticleMemory() override;
  // The base pool with a ring and a ring record per slot. MaxPointsPerTrail
  // is cut (one warning) so that the pool's rings fit MaxPoolRecords.
  void Initialize(INT Max) override;
  void CleanUp() override;
  // The base spawn; the slot's trail restarts as two points on the particle.
  void SpawnParticle(INT Index, FLOAT SpawnTime, INT Flags, INT SpawnFlags, const FVector& LocalOffset) override;
  // The base update; the box then grows by MaxSizeScale.
  INT UpdateParticles(FLOAT DeltaTime) override;
  // Starts a new point when the particle has moved DistanceThreshold from
  // where the newest began, and moves the newest point onto the particle.
  void UpdateParticle(FLOAT DeltaTime, INT Index) override;
  // The trails of more than one point as one triangle list in world space;
  // the number of trails drawn.
  INT RenderParticles(FDynamicActor* DynActor, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      FRenderInterface* RI) override;

  // Points per ring: a package value below 2 is used as 2 (a spawn writes
  // two points).
  INT RingSize() const { return ::Max(2, MaxPointsPerTrail); }
  // The slot's ring and record, or null when the arrays do not hold them.
  FParticleTrailData* Ring(INT Index);
  FParticleTrailInfo* Info(INT Index);

  // What one frame draws: the trails of more than one point in slot order,
  // up to the first that would pass MaxDrawVertices.
  struct FDrawCounts {
    INT Trails = 0, Vertices = 0, Triangles = 0, Indices = 0;
  };
  FDrawCounts CountDraw();
  // Writes the vertices of the drawn trails, at most MaxVertices; the
  // number written. Viewer turns single sheets by SheetTwist.
  INT FillVertices(FTrailVertex* Dest, INT MaxVertices, const FVector& Viewer);
  // Writes the indices of the drawn trails, at most MaxIndices; the number written.
  INT FillIndices(_WORD* Dest, INT MaxIndices);
};
