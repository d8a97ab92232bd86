// The physics kit as the engine's glue calls it: dynamics (Kdt), collision
// (Mcd), the bridge between them (Mst) and the support services (Me). Two
// implementations exist: the kit on ODE (library PlatformPhysics) and the
// tests' recording fake; a program links exactly one. Any layer may include
// it.
#pragma once

#include "Platform/Physics/KineticBridge.h"
#include "Platform/Physics/KineticCollision.h"
#include "Platform/Physics/KineticDynamics.h"
#include "Platform/Physics/KineticSupport.h"
