// The rigid-body properties of a mesh: its inertia per unit mass, centre of
// mass and aggregate collision geometry (spheres, boxes, cylinders, convex
// hulls), stored in packages beside the mesh. Engine code may include it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"

// Every element starts with TM, its placement in the mesh's frame (rows X,
// Y, Z, W; W holds the position, engine units).
struct FKSphereElem {
  FMatrix TM;
  FLOAT Radius;

  FKSphereElem() : TM(FMatrix::Identity), Radius(0) {}
};

// A box of side lengths X, Y, Z along the element's axes.
struct FKBoxElem {
  FMatrix TM;
  FLOAT X, Y, Z;

  FKBoxElem() : TM(FMatrix::Identity), X(0), Y(0), Z(0) {}
};

struct FKCylinderElem {
  FMatrix TM;
  FLOAT Radius, Height;

  FKCylinderElem() : TM(FMatrix::Identity), Radius(0), Height(0) {}
};

// A convex hull of Vertices. Planes is never stored; only hulls built from
// level geometry fill it.
struct FKConvexElem {
  FMatrix TM;
  TArray<FVector> Vertices;
  TArray<FPlane> Planes;

  FKConvexElem() : TM(FMatrix::Identity) {}
};

FArchive& operator<<(FArchive& Ar, FKSphereElem& Elem);
FArchive& operator<<(FArchive& Ar, FKBoxElem& Elem);
FArchive& operator<<(FArchive& Ar, FKCylinderElem& Elem);
FArchive& operator<<(FArchive& Ar, FKConvexElem& Elem);

// The collision shapes of a mesh. The arrays destroy their elements one by
// one.
struct FKAggregateGeom {
  TArray<FKSphereElem> SphereElems;
  TArray<FKBoxElem> BoxElems;
  TArray<FKCylinderElem> CylinderElems;
  TArray<FKConvexElem> ConvexElems;

  INT GetElementCount() const {
    return SphereElems.Num() + BoxElems.Num() + CylinderElems.Num() + ConvexElems.Num();
  }
  void EmptyElements() {
    SphereElems.Empty();
    BoxElems.Empty();
    CylinderElems.Empty();
    ConvexElems.Empty();
  }
};

// Package version from which the geometry holds four lists (the convex list
// last); older files hold sphere, box, a second sphere and cylinder lists.
enum { VER_KMESHPROPS_CONVEX = 113 };

// Reads or writes the lists in the archive's version. A list whose count
// exceeds what the bytes left can hold sets the archive's error flag and
// loads empty.
FArchive& operator<<(FArchive& Ar, FKAggregateGeom& Geom);

class UKMeshProps : public UObject {
  DECLARE_CLASS(UKMeshProps, UObject, 0, "Engine")

public:
  FLOAT MeshInertiaTensor[6];  // per unit mass: xx, xy, xz, yy, yz, zz
  FVector MeshCOMOffset;
  FKAggregateGeom AggregateGeom;

  UKMeshProps();
  virtual ~UKMeshProps() { ConditionalDestroy(); }
  // The base object, then the tensor, the offset and the geometry.
  virtual void Serialize(FArchive& Ar) override;
};
