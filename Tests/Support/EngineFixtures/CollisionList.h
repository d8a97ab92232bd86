// A collision hash that keeps its actors in one list and asks each in turn,
// applying the octree's per-actor rules (flags, trace filter, owner rules,
// hash box tests, the primitives' checks) over every actor. Tests compare the
// octree's answers with it; it keeps its own list and never writes the
// actors' OctreeNodes, so both may hold the same actors. Needs no GoogleTest.
#pragma once

#include "Engine/Movement/CollisionHash.h"

// A new list hash; deleting it frees it.
FCollisionHashBase* NewCollisionList();
