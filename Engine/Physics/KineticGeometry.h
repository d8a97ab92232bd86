// Collision geometry building for the rigid-body integration: aggregate
// records instanced as kit geometry, hull records from a BSP, and the
// destruction of kit geometries. Counted in KGData's GeometryCount. Main
// thread only; engine code may include it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/MathTypes.h"
#include "Platform/Physics/KineticKit.h"

struct FKAggregateGeom;
class UModel;

// Multiplies the translation row of a kit transform by Scale, componentwise.
void MatrixScalePosition(FLOAT TM[4][4], const FVector& Scale);
// One kit aggregate of Geom's elements at Scale3D: at a uniform scale every
// element, else only the convex ones scaled per axis; a convex element that
// gives no hull is left out. Null when nothing was built (Name is unused).
FMcdGeometry* KAggregateGeomInstance(FKAggregateGeom* Geom, FVector Scale3D, FMcdGeomMan* Manager,
                                     const char* Name);
// Replaces Geom's convex elements by the solid regions of the BSP, each
// bounded by the planes on its path (solid behind each), its vertices in
// kit units from Prepivot.
void KModelToHulls(FKAggregateGeom* Geom, UModel* Model, FVector Prepivot);
void ModelToHullsWorker(FKAggregateGeom* Geom, UModel* Model, INT iNode, UBOOL bOutside, TArray<FPlane>& Planes,
                        FVector Prepivot);
// One convex element from its bounding planes; removed again when it spans
// no volume.
void AddConvexPrim(FKAggregateGeom* Geom, TArray<FPlane>& Planes, UModel* Model, FVector& Prepivot);
// Appends Vertex unless one lies within squared distance 0.0001.
void AddVertexIfNotPresent(TArray<FVector>& Vertices, const FVector& Vertex);
// Destroys Geometry once no reference remains: an aggregate's elements
// first, never the null geometry; one the manager made leaves its tables.
void KGMDestroyGeometry(FMcdGeomMan* Manager, FMcdGeometry* Geometry);

// The spheres that bound a model's body for safe-time stepping, kept in its
// user data: those of each non-convex element of an aggregate geometry,
// placed by the element's transform. Nothing for other geometries or a
// model without user data.
void KCalcModelSafeTimeSpheres(FMcdModel* Model);
// Appends the spheres covering one primitive geometry (kit units, its own
// frame); none for convex meshes and other types.
void FindGeometrySafeSpheres(FMcdGeometry* Geometry, TArray<FSphere>& Out);
// Up to three spheres of diameter Width along Axis spanning Length, centred
// on the origin; none when Length is shorter than Width or Width is not
// positive.
void FitSpheres(const FVector& Axis, FLOAT Length, FLOAT Width, TArray<FSphere>& Out);
