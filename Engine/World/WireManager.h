// Wires between utility poles: each pole names the next pole and up to four
// attachment points; one wire manager per level draws every wire of every
// pole as one triangle strip, which the renderer turns into camera-facing
// ribbons. Engine code may include it.
#pragma once

#include "Core/Foundation/VertexStream.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/World/StaticMeshActor.h"

class FDynamicActor;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
template <class T>
class TList;

// A pole whose wires run to NextPole ("UtilityPole").
class AUtilityPole : public AStaticMeshActor {
  DECLARE_CLASS(AUtilityPole, AStaticMeshActor, 0, "Engine")

public:
  static constexpr INT NumWires = 4;
  AUtilityPole* NextPole;            // none: the pole carries no wires
  FVector AttachOffsets[NumWires];   // in the pole's space, before scale and rotation
  BYTE WireSegments[NumWires];       // below 1 counts (and is stored) as 1
  FLOAT WireSag[NumWires];           // how far the middle hangs below the straight line
  FLOAT WireWidth[NumWires];         // before the factor 7 the wire is built with
  BYTE WireTarget[NumWires];         // the attachment point (1 to 4) on NextPole, 0 none
  BYTE WireEnabled[NumWires];        // nonzero: the attachment point is in use

  virtual ~AUtilityPole() { ConditionalDestroy(); }
  // Whether wire W runs: enabled here, with a target that NextPole enables.
  UBOOL HasWire(INT W) const;
};

// A wire vertex, 40 bytes: the renderer pushes it sideways by Offset along
// the unit vector perpendicular to Tangent and to the direction to the eye.
struct FWireVertex {
  FVector Position;
  FColor Color;
  FLOAT U, V;
  FVector Tangent;
  FLOAT Offset;

  static INT GetComponents(FVertexComponent* Components);
};
static_assert(sizeof(FWireVertex) == 40, "a wire vertex is 40 bytes");

class AWireManager;

// The one stream of all wires; its data comes from the manager it serves,
// and nothing while it has no scene node with a viewport or no manager.
class FWireVertexStream : public FParticleVertexStream<FWireVertex> {
public:
  AWireManager* Manager = nullptr;
  INT NumVertices = 0;

  INT GetSize() override { return NumVertices * INT(sizeof(FWireVertex)); }
  INT NumVerts() override { return NumVertices; }
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override;
};
// Never destroyed: its vertices are engine memory, which goes with the
// engine's heaps before static objects are destroyed.
extern FWireVertexStream& WireVertexStream;
extern INT gNumWireVerts;  // the last counted number of wire vertices

class UWirePrimitive;

// Draws every wire of the level's poles ("WireManager").
class AWireManager : public AActor {
  DECLARE_CLASS(AWireManager, AActor, 0, "Engine")

public:
  static constexpr DWORD bBoundsValid = 0x80000000u;
  static constexpr DWORD bRebuildWires = 0x40000000u;
  // The wire vertices a draw holds (the cache's 16-bit array): the wires that
  // would pass it, in pole and attachment order, are left out.
  static constexpr INT MaxWireVertices = 65504;
  TArrayNoInit<AUtilityPole*> Poles;
  FBox WireBounds;
  UWirePrimitive* WirePrimitive;  // made on first request
  DWORD WireFlags;

  virtual ~AWireManager() { ConditionalDestroy(); }
  UPrimitive* GetPrimitive() override;
  // After a saved game: the poles are gathered again.
  void PostLoadGame() override;

  void Render(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
              FRenderInterface* RI);
  // (WireSegments + 2) * 2 per wire drawn, raising segment counts below 1
  // to 1.
  INT GetNumVertices();
  // Every pole of the level with a NextPole, in the level's order.
  void UpdatePoleList();
  void UpdateBounds();
  // Regenerates the stream's cache when the vertex count changed or
  // bRebuildWires is set; a changed count drops the device's copy first.
  void UpdateCacheWireVertexStream(FLevelSceneNode* SceneNode);
  // The cache's vertices, or null when it is empty.
  void* GetCachedWireVertices(FLevelSceneNode* SceneNode);
  // Writes every wire's vertices to Dest without touching the cache.
  void EmitVertices(FLevelSceneNode* SceneNode, void* Dest);

private:
  // Calls Func(Pole, wire) for each wire drawn: every pole's wires in order
  // while their vertices fit MaxWireVertices (the first that would not, and
  // every one after it, is left out); the vertices drawn. All, when given,
  // gets the vertices of every wire, drawn or not.
  template <class TFunc>
  INT ForEachWire(TFunc Func, INT* All = nullptr);
  // Generates every wire drawn through Out (appending or writing).
  template <class TOut>
  void GenerateAllWires(FLevelSceneNode* SceneNode, TOut& Out);
};

// The manager's primitive ("WirePrimitive"): checks never hit, the bounds are
// the manager's.
class UWirePrimitive : public UPrimitive {
  DECLARE_CLASS(UWirePrimitive, UPrimitive, 0, "Engine")

public:
  AWireManager* WireManager;

  virtual ~UWirePrimitive() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override { UPrimitive::Serialize(Ar); }
  UBOOL PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                   DWORD ExtraNodeFlags) override {
    return 1;
  }
  UBOOL LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                  const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) override {
    return 1;
  }
  FBox GetRenderBoundingBox(const AActor* Owner) override;
  FSphere GetRenderBoundingSphere(const AActor* Owner) override;
  FBox GetCollisionBoundingBox(const AActor* Owner) const override;
  UBOOL UseCylinderCollision(const AActor* Owner) override { return 0; }
};

// One wire from A to B sagging by Sag: 2 * (Segments + 2) vertices, the first
// and last repeated so consecutive wires join in one strip. The view origin
// is not used. The appending form adds to Out; the pointer form writes at
// Out and advances it.
void GenerateWireVertices(TArray<FWireVertex>& Out, const FPlane& A, const FPlane& B, const FVector& ViewOrigin,
                          INT Segments, FLOAT Width, FLOAT Sag);
void GenerateWireVertices(FWireVertex*& Out, const FPlane& A, const FPlane& B, const FVector& ViewOrigin,
                          INT Segments, FLOAT Width, FLOAT Sag);
