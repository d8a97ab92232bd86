// The collision objects of the physics kit, for the kit's own sources (the
// kit on ODE and the tests' fake share the collision half); callers see them
// opaque through KineticCollision.h.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Platform/Physics/KineticCollision.h"
#include "Platform/Physics/KineticSupport.h"

struct FMcdFramework {
  float LengthScale;
  unsigned int RegisteredTypes = 0;  // bit per type id
  int DefaultRequest[2] = {0, 0};
  FMcdGeometry* NullGeometry = nullptr;
  // Scratch models kept between uses, in the order given back (see
  // McdScratchModelTake): an aggregate against an aggregate takes two at once.
  // A ring: the first kept at FirstScratchModel, the rest after it, wrapping.
  static constexpr int MaxScratchModels = 4;
  FMcdModel* ScratchModels[MaxScratchModels] = {};
  int FirstScratchModel = 0;
  int NumScratchModels = 0;
  FMcdModel*& ScratchModel(int i) { return ScratchModels[(FirstScratchModel + i) % MaxScratchModels]; }
};

// An element of an aggregate: its geometry (one reference held) and its
// placement in the aggregate's frame.
struct FMcdAggregateElement {
  FMcdGeometry* Geometry;
  MeMatrix4 TM;
};

struct FMcdGeometry {
  int Type;
  int References = 0;
  void* UserData = nullptr;
  // Sphere: radius; box: side lengths; cylinder and capsule: radius, height.
  float Size[3] = {0, 0, 0};
  // Aggregates: up to MaxElements elements; an empty slot holds no geometry.
  // Revision counts the changes of the elements (models keep what they
  // placed of them for one revision).
  std::vector<FMcdAggregateElement, FMeAllocator<FMcdAggregateElement>> Elements;
  int MaxElements = 0;
  unsigned int Revision = 0;
  // Convex meshes: the hull's vertices and its facets' planes (outward
  // normal, offset: N . p + offset = 0 on the facet).
  std::vector<std::array<float, 3>, FMeAllocator<std::array<float, 3>>> HullVertices;
  std::vector<std::array<float, 4>, FMeAllocator<std::array<float, 4>>> HullPlanes;
  // Each facet's triangle, indices into HullVertices, counter-clockwise seen
  // from outside; one per plane, in the same order.
  std::vector<std::array<unsigned, 3>, FMeAllocator<std::array<unsigned, 3>>> HullTriangles;
  // Triangle lists.
  MeVector3 Min = {0, 0, 0};
  MeVector3 Max = {0, 0, 0};
  int MaxTriangles = 0;
  McdTriangleListGenerator Generator = nullptr;
  FMcdUserTriangle* Triangles = nullptr;
  int TriangleCount = 0;
};

struct FMcdModel {
  unsigned int Id;
  FMcdGeometry* Geometry;
  FKdtBody* Body = nullptr;
  void* UserData = nullptr;
  MeMatrix4* TM = nullptr;
  float ContactTolerance = 0.005f;
  MeVector3 BoundsMin = {0, 0, 0};
  MeVector3 BoundsMax = {0, 0, 0};
  // An aggregate model's elements placed in the world (element x model) and
  // its world box, as found for the transform TM and the geometry's
  // revision; found again when either changes. bBox: the box is kept too
  // (not when an element is itself an aggregate, whose own elements may
  // change unseen). Each element keeps its own world box as well (bBox: not
  // for an empty slot or an aggregate element).
  using FPlacedTM = FMcdPlacedElement;
  struct FPlaced {
    bool bValid = false;
    bool bBox = false;
    unsigned int Revision = 0;
    MeMatrix4 TM;
    MeVector3 Min, Max;
    std::vector<FPlacedTM, FMeAllocator<FPlacedTM>> Elements;
  } Placed;
};

struct FMcdGeomMan {
  struct FDescription {
    int Type;
    float Size[3];
    std::vector<float> Points;  // convex hulls: X, Y, Z and a spare word each
  };
  FMcdFramework* Framework;
  std::map<std::string, FDescription> Descriptions;
  std::map<std::string, FMcdGeometry*> Geometries;
};

struct FMcdModelPairContainer {
  int Capacity;
  // Hello pairs, then staying pairs.
  std::vector<FMcdModelPair*, FMeAllocator<FMcdModelPair*>> Hello;
  std::vector<FMcdModelPair*, FMeAllocator<FMcdModelPair*>> Staying;
};
