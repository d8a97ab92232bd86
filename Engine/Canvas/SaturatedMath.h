// Integer sums held to the 32-bit range, for pixel positions, sizes and
// counts that fonts and scripts give the canvas and the GUI: a sum past the
// integers stops at their end instead of wrapping round. Any code may include
// it.
#pragma once

#include <climits>

#include "Core/Foundation/CoreTypes.h"

// Value + Step held to the 32-bit integers.
inline INT appSaturatedAdd(INT Value, SQWORD Step) {
  const SQWORD Sum = (SQWORD)Value + Step;
  return Sum < INT_MIN ? INT_MIN : Sum > INT_MAX ? INT_MAX : (INT)Sum;
}
