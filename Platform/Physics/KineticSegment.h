// The kit's segment query: where a segment first meets a collision model's
// geometry at the model's transform. Spheres, boxes, cylinders, capsules and
// convex meshes answer it; every other geometry (null, plane, triangle
// list, aggregate) offers no segment test.
// Units are the kit's. Main thread only. Any layer may include it.
#pragma once

#include "Platform/Physics/KineticCollision.h"

// The first point of a segment on a model: the point and the outward unit
// normal there (world frame), and the distance from the segment's start.
struct FMcdSegmentHit {
  MeVector3 Point;
  MeVector3 Normal;
  float Distance;
};

// Whether the geometry answers segment queries.
int McdGeometryHasSegmentTest(const FMcdGeometry* Geometry);
// Tests the segment Start to End (world frame) against the model's geometry
// at its transform (the identity without one). Surfaces are closed: a
// segment that only touches a surface hits it there. A segment that starts
// inside the shape hits at its start (distance 0) with the normal against
// its direction. A segment of no length, or a geometry without a segment
// test, never hits. Returns 1 with the hit in *Hit, else 0 and leaves *Hit.
int McdModelSegmentIntersect(const FMcdModel* Model, const MeVector3 Start, const MeVector3 End,
                             FMcdSegmentHit* Hit);
