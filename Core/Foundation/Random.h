// The engine's pseudo-random generators. Each keeps one process-wide state.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// The ISO C example generator (state starts at 1): state = state * 1103515245
// + 12345; appRand returns bits 16 to 30 of the new state (0 to 32767).
void appRandInit(INT Seed);
INT appRand();
// appRand() / 32767: 0 to 1, both ends included.
FLOAT appFrand();

// The seeded generator (seed starts at 0): seed = seed * 196314165 +
// 907633515; appSRand returns (seed & 0x7FFFFF) / 8388608, in [0, 1).
void appSRandInit(INT Seed);
FLOAT appSRand();
