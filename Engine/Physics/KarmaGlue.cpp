#include "Engine/Physics/KarmaGlue.h"

void (*GKarmaCallHook)(const TCHAR* Call, AActor* Actor, INT Arg) = nullptr;
