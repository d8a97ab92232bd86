// The root object's natives on bools, bytes and ints.
#include "ScriptArithmetic.h"

#include "MathTypes.h"

#include <climits>

INT ScriptDivide(INT A, INT B) {
  if (B == 0) return 0;
  // The one quotient that does not fit wraps instead of trapping.
  if (A == INT_MIN && B == -1) return INT_MIN;
  return A / B;
}

INT ScriptShiftLeft(INT A, INT Count) {
  const INT N = Count & 63;
  return N >= 32 ? 0 : (INT)((DWORD)A << N);
}

INT ScriptShiftRight(INT A, INT Count) {
  const INT N = Count & 63;
  if (N >= 32) return A < 0 ? -1 : 0;
  return A >> N;
}

INT ScriptShiftRightLogical(INT A, INT Count) {
  const INT N = Count & 63;
  return N >= 32 ? 0 : (INT)((DWORD)A >> N);
}

INT ScriptIntTimesFloat(INT A, FLOAT F) { return appFastTruncate((FLOAT)A * F); }

INT ScriptIntOverFloat(INT A, FLOAT F) { return F == 0.f ? 0 : appFastTruncate((FLOAT)A / F); }

INT ScriptRand(INT Max) { return Max > 0 ? appRand() % Max : 0; }

INT ScriptAngleDiff(INT A, INT B) {
  const INT Diff = (INT)(((DWORD)B - (DWORD)A) & 0xFFFF);
  return Diff > 32767 ? Diff - 65536 : Diff;
}

bool ScriptClockwiseFrom(INT A, INT B) {
  const INT AA = A & 0xFFFF, BB = B & 0xFFFF;
  const INT Diff = AA - BB;
  return (Diff < 0 ? -Diff : Diff) > 32768 ? AA < BB : AA > BB;
}
