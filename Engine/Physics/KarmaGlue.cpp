/*
 * Creates the rigid-body globals once, frees them only when bTerminate is set, and reports start
 * and end to an optional hook.
 */
#include "Engine/Physics/KarmaGlue.h"

void (*GKarmaCallHook)(const TCHAR* Call, AActor* Actor, INT Arg) = nullptr;

FKarmaGlobals* KGData = nullptr;

void KInitGameKarma() {
  if (!KGData)
    KGData = new FKarmaGlobals{1, 0, 0};
  if (GKarmaCallHook)
    GKarmaCallHook("KInitGameKarma", nullptr, 0);
}

void KTermGameKarma() {
  if (!KGData || !KGData->bTerminate)
    return;
  delete KGData;
  KGData = nullptr;
  if (GKarmaCallHook)
    GKarmaCallHook("KTermGameKarma", nullptr, 0);
}
