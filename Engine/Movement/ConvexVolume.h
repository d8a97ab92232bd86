// The convex volume primitive: a convex shape kept as faces and edges with its
// own bounding box. It collides exactly as the base primitive (its owner's
// cylinder) and renders within VolumeBox; its face and edge data are loaded
// and saved unchanged and read by nothing else. Engine code may include it.
#pragma once

#include "Engine/Movement/Primitive.h"

// Four numbers kept as read, then the face's vertices.
struct FConvexVolumeFace {
  FLOAT Values[4] = {0.f, 0.f, 0.f, 0.f};
  TArray<FVector> FaceVertices;

  friend FArchive& operator<<(FArchive& Ar, FConvexVolumeFace& Face) {
    return Ar << Face.Values[0] << Face.Values[1] << Face.Values[2] << Face.Values[3] << Face.FaceVertices;
  }
};

// Four numbers kept as read.
struct FConvexVolumeEdge {
  FLOAT Values[4] = {0.f, 0.f, 0.f, 0.f};

  friend FArchive& operator<<(FArchive& Ar, FConvexVolumeEdge& Edge) {
    return Ar << Edge.Values[0] << Edge.Values[1] << Edge.Values[2] << Edge.Values[3];
  }
};

class UConvexVolume : public UPrimitive {
  DECLARE_CLASS(UConvexVolume, UPrimitive, 0, "Engine")

public:
  TArray<FConvexVolumeFace> Faces;
  TArray<FConvexVolumeEdge> Edges;
  FBox VolumeBox;

  UConvexVolume() : VolumeBox(0) {}
  virtual ~UConvexVolume() { ConditionalDestroy(); }

  // Stored form after the primitive's: faces, edges, then VolumeBox.
  void Serialize(FArchive& Ar) override;
  void Destroy() override;
  // VolumeBox, whatever the owner.
  FBox GetRenderBoundingBox(const AActor* Owner) override { return VolumeBox; }
};
