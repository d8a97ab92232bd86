// The root object's natives on floats, and the colour blend.
#include "ScriptArithmetic.h"

#include "MathTypes.h"

bool ScriptFloatNearlyEqual(FLOAT A, FLOAT B) { return fabs((DOUBLE)A - (DOUBLE)B) < 0.0001; }

FLOAT ScriptLerp(FLOAT Alpha, FLOAT A, FLOAT B) { return fmaf(Alpha, B - A, A); }

FLOAT ScriptSmerp(FLOAT Alpha, FLOAT A, FLOAT B) {
  return A + (B - A) * (3.f * Alpha * Alpha - 2.f * Alpha * Alpha * Alpha);
}

FLOAT ScriptCeil(FLOAT A) {
  const INT T = appFastTruncate(A);
  if (A < 0.f) return (FLOAT)T;
  // A whole part at the int limit stays there instead of wrapping.
  return (FLOAT)(A - (FLOAT)T > 0.f && T != INT_MAX ? T + 1 : T);
}

FLOAT ScriptRound(FLOAT A) { return (FLOAT)appFastTruncate(A >= 0.f ? A + 0.5f : A - 0.5f); }
