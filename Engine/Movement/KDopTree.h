// The static mesh's collision tree: a two-way tree of axis-aligned boxes
// whose leaves hold runs of collision triangles, and its four queries (a
// line, a swept box, a box overlap, the triangles a box meets). Queries run in
// the mesh's own space through a check record that the static mesh builds;
// they return 1 when they find something. Links, runs and vertex indices
// outside their arrays are never followed; a loaded tree whose links leave
// its arrays or loop sets the archive's error flag. Engine code may include
// it.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/String.h"

class AActor;
class UStaticMesh;
struct FkDOPLineCollisionCheck;
struct FkDOPBoxCollisionCheck;
struct FkDOPPointCollisionCheck;
struct FkDOPSphereQuery;

// The three unit axes.
extern const FVector PlaneNormals[3];

// An axis-aligned bounding volume in mesh space.
struct FkDOP {
  FLOAT Min[3] = {0.f, 0.f, 0.f};
  FLOAT Max[3] = {0.f, 0.f, 0.f};

  FkDOP() = default;
  // A copy grown by Extent on every side.
  FkDOP(const FkDOP& Other, const FVector& Extent);
  FkDOP(const FVector& InMin, const FVector& InMax);

  // Slab test of the check's segment: entry time in HitTime (0 when the
  // start lies inside).
  UBOOL LineCheck(const FkDOPLineCollisionCheck& Check, FLOAT& HitTime) const;
  // Whether Point lies within the bounds (inclusive).
  UBOOL Contains(const FVector& Point) const;
  // Whether Box meets the bounds (touching counts).
  UBOOL Intersects(const FBox& Box) const;
};

struct FkDOPNode {
  INT bIsLeaf = 0;
  FkDOP BoundingVolume;
  // Inner nodes: LeftNode and RightNode; leaves: NumTriangles and StartIndex.
  union {
    struct {
      _WORD LeftNode, RightNode;
    };
    struct {
      _WORD NumTriangles, StartIndex;
    };
  };

  FkDOPNode() : LeftNode(0), RightNode(0) {}

  UBOOL LineCheck(FkDOPLineCollisionCheck& Check, INT Depth) const;
  UBOOL BoxCheck(FkDOPBoxCollisionCheck& Check, INT Depth) const;
  UBOOL PointCheck(FkDOPPointCollisionCheck& Check, INT Depth) const;
  void SphereQuery(FkDOPSphereQuery& Query, INT Depth) const;

  // 32 bytes: bounds (minimum, maximum), the leaf flag, the two words.
  friend FArchive& operator<<(FArchive& Ar, FkDOPNode& Node);
};

struct FkDOPCollisionTriangle {
  _WORD Vertex1 = 0, Vertex2 = 0, Vertex3 = 0;
  _WORD MaterialIndex = 0;

  friend FArchive& operator<<(FArchive& Ar, FkDOPCollisionTriangle& Tri) {
    return Ar << Tri.Vertex1 << Tri.Vertex2 << Tri.Vertex3 << Tri.MaterialIndex;
  }
};

class FkDOPTree {
public:
  TArray<FkDOPNode> Nodes;  // node 0 is the root
  TArray<FkDOPCollisionTriangle> Triangles;

  // Nearest crossing of the segment with a triangle: Result.Time, its
  // material and LocalHitNormal.
  UBOOL LineCheck(FkDOPLineCollisionCheck& Check) const;
  // The same for the swept box; a box that starts touching a triangle sets
  // bStartsPenetrating instead.
  UBOOL BoxCheck(FkDOPBoxCollisionCheck& Check) const;
  // Whether the box at the location overlaps a triangle.
  UBOOL PointCheck(FkDOPPointCollisionCheck& Check) const;
  // Appends every triangle of every leaf whose bounds meet the query's box.
  void SphereQuery(FkDOPSphereQuery& Query) const;

  // True when every link and run lies within the arrays, every node is
  // reached once from the root and no link loops; Why names the first fault.
  UBOOL CheckIndices(FString* Why = nullptr) const;

  // Nodes then triangles, each array after its count. A loaded tree that
  // fails CheckIndices sets the archive's error flag and is left empty.
  friend FArchive& operator<<(FArchive& Ar, FkDOPTree& Tree);
};

// A line query. Vertices are the static mesh's vertex positions.
struct FkDOPLineCollisionCheck {
  FCheckResult* Result;
  AActor* Owner;
  UStaticMesh* StaticMesh;
  const FVector& Start;
  const FVector& End;
  FMatrix LocalToWorld;
  FMatrix LocalToWorldTA;
  FMatrix WorldToLocal;
  FLOAT Determinant;
  FVector LocalStart, LocalEnd, LocalDir, LocalOneOverDir;
  FVector LocalHitNormal;
  const TArray<FkDOPNode>& Nodes;
  const TArray<FkDOPCollisionTriangle>& Triangles;
  const TArray<FVector>& Vertices;

  // Sets Result->Time to the largest float.
  FkDOPLineCollisionCheck(FCheckResult* InResult, AActor* InOwner, UStaticMesh* InStaticMesh, const FkDOPTree& Tree,
                          const TArray<FVector>& InVertices, const FVector& InStart, const FVector& InEnd);

  // The world-space normal of the best hit.
  FVector GetHitNormal() const;
  // Triangle Index's three vertices; false when it names none.
  UBOOL GetVertices(INT Index, FVector& V1, FVector& V2, FVector& V3) const;
  // The material the owner shows for the triangle's section.
  void SetMaterial(INT Index);
};

// A box of half-size Extent (world space) swept along the line.
struct FkDOPBoxCollisionCheck : public FkDOPLineCollisionCheck {
  const FVector& Extent;
  FVector LocalExtent;  // half-size of the mesh-space box around the world box
  FVector LocalBoxX, LocalBoxY, LocalBoxZ;
  INT bStartsPenetrating = 0;

  FkDOPBoxCollisionCheck(FCheckResult* InResult, AActor* InOwner, UStaticMesh* InStaticMesh, const FkDOPTree& Tree,
                         const TArray<FVector>& InVertices, const FVector& InStart, const FVector& InEnd,
                         const FVector& InExtent);
};

// A box of half-size Extent at Location.
struct FkDOPPointCollisionCheck : public FkDOPBoxCollisionCheck {
  FLOAT BestDistance = 100000.f;

  FkDOPPointCollisionCheck(FCheckResult* InResult, AActor* InOwner, UStaticMesh* InStaticMesh,
                           const FkDOPTree& Tree, const TArray<FVector>& InVertices, const FVector& InLocation,
                           const FVector& InExtent)
      : FkDOPBoxCollisionCheck(InResult, InOwner, InStaticMesh, Tree, InVertices, InLocation, InLocation,
                               InExtent) {}

  // The world-space point the best overlap pushes out to: the mesh-space
  // start moved along the hit normal by the best distance.
  FVector GetHitLocation() const;
};

// The triangles of the leaves a box (or a sphere's cube) meets.
struct FkDOPSphereQuery {
  FBox LocalBox;
  TArray<INT>& ReturnTriangles;
  const TArray<FkDOPNode>& Nodes;
  const TArray<FkDOPCollisionTriangle>& Triangles;  // bounds the leaves' runs

  // Box (world space) carried into the owner's space.
  FkDOPSphereQuery(AActor* Owner, const FkDOPTree& Tree, TArray<INT>& InReturn, const FBox& Box);
  // The cube around a sphere (centre and radius in W).
  FkDOPSphereQuery(AActor* Owner, const FkDOPTree& Tree, TArray<INT>& InReturn, const FSphere& Sphere);
};

// A box (centre LocalStart, the check's extent) against one triangle on the
// thirteen separating axes, each tested statically; keeps the shallowest
// way out.
struct FSeparatingAxisPointCheck {
  FVector HitNormal;
  FLOAT BestDist;
  INT bHit;
  const FVector &V1, &V2, &V3;

  FSeparatingAxisPointCheck(const FkDOPPointCollisionCheck& Check, const FVector& InV1, const FVector& InV2,
                            const FVector& InV3, FLOAT InBestDist);

private:
  UBOOL TestSeparatingAxis(const FVector& Axis, FLOAT ProjectedExtent, const FVector& Point);
};

// The line against a triangle; 1 when it crosses nearer than Result.Time.
UBOOL LineCheckTriangle(FkDOPLineCollisionCheck& Check, INT Triangle);
// The swept box against a triangle; 1 when it first touches nearer than
// Result.Time (a start touching it sets bStartsPenetrating and gives 0).
UBOOL BoxCheckTriangle(FkDOPBoxCollisionCheck& Check, INT Triangle);
