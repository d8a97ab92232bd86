// The physics kit's bridge (the Mst family) between collision and dynamics:
// the contact parameters of each pair of materials, the per-pair and
// per-contact callbacks and the sizes of its buffers. Main thread only. Any
// layer may include it.
#pragma once

#include "Platform/Physics/KineticCollision.h"

struct FMstBridge;
struct FKdtContact;

// Told of each pair's contact group and of each contact once it has become
// a dynamics contact; a nonzero answer keeps it.
typedef int (*MstPerPairCB)(FMcdIntersectResult* Result, FKdtContactGroup* Group);
typedef int (*MstPerContactCB)(FMcdIntersectResult* Result, FMcdContact* Collision, FKdtContact* Contact);

// A bridge for MaxMaterials materials (at least 1), every pair's contact
// parameters zero.
FMstBridge* MstBridgeCreate(FMcdFramework* Framework, int MaxMaterials);
void MstBridgeDestroy(FMstBridge* Bridge);
int MstBridgeGetMaxMaterials(const FMstBridge* Bridge);
void MstBridgeSetModelPairBufferSize(FMstBridge* Bridge, int Size);
void MstBridgeSetContactBufferSize(FMstBridge* Bridge, int Size);
int MstBridgeGetModelPairBufferSize(const FMstBridge* Bridge);
int MstBridgeGetContactBufferSize(const FMstBridge* Bridge);
// The callbacks of material pair (M1, M2); either order names the pair.
void MstBridgeSetPerPairCB(FMstBridge* Bridge, int M1, int M2, MstPerPairCB Callback);
void MstBridgeSetPerContactCB(FMstBridge* Bridge, int M1, int M2, MstPerContactCB Callback);
MstPerPairCB MstBridgeGetPerPairCB(const FMstBridge* Bridge, int M1, int M2);
MstPerContactCB MstBridgeGetPerContactCB(const FMstBridge* Bridge, int M1, int M2);
// The contact parameters of material pair (M1, M2); null for a material out
// of range.
FKdtContactParams* MstBridgeGetContactParams(FMstBridge* Bridge, int M1, int M2);
