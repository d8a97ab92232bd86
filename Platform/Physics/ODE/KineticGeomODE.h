// The kit on ODE's own helpers, for its sources only.
#pragma once

#include <ode/ode.h>

#include "Platform/Physics/KineticCollisionObjects.h"

// An ODE geometry for a sphere, box, cylinder or capsule placed by TM (rows:
// axes, then the origin), in no space; null for every other type. The caller
// destroys it.
dGeomID MakePrimitiveGeom(const FMcdGeometry* G, const MeMatrix4 TM);
