// The kit on ODE's own helpers, for its sources only.
#pragma once

#include <ode/ode.h>

#include "Platform/Physics/KineticCollisionObjects.h"

#include <vector>

// What ODE's convex geometry points at while it lives: the hull's planes,
// points and facets in ODE's layout.
struct FODEConvexArrays {
  std::vector<dReal> Planes;
  std::vector<dReal> Points;
  std::vector<unsigned> Polygons;
};

// An ODE geometry for a sphere, box, cylinder, capsule or convex mesh placed
// by TM (rows: axes, then the origin), in no space; null for every other
// type, and for a convex mesh without Convex, which must outlive it. The
// caller destroys it.
dGeomID MakePrimitiveGeom(const FMcdGeometry* G, const MeMatrix4 TM, FODEConvexArrays* Convex = nullptr);
