/*
 * Creates the one KGData block on demand and frees it once its bTerminate is set.
 */
#include "Engine/Physics/KineticGlue.h"

void (*GKineticCallHook)(const TCHAR* Call, AActor* Actor, INT Arg) = nullptr;
UBOOL (*GKineticSegmentHook)(AActor* Actor, const FLOAT* Start, const FLOAT* End, FKineticSegmentHit& Hit) = nullptr;

FKineticGlobals* KGData = nullptr;

void KInitGameKinetic() {
  if (!KGData)
    KGData = new FKineticGlobals{1, 0, 0, 0};
  // Also told of repeat calls that allocate nothing.
  if (GKineticCallHook)
    GKineticCallHook("KInitGameKinetic", nullptr, 0);
}

void KTermGameKinetic() {
  if (!KGData || !KGData->bTerminate)
    return;
  delete KGData;
  // Without this, a later KInitGameKinetic would keep the freed block.
  KGData = nullptr;
  if (GKineticCallHook)
    GKineticCallHook("KTermGameKinetic", nullptr, 0);
}
