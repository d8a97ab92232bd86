// Scalar helpers: rounding, logarithms and the generic Abs, Min, Max, Clamp.
//
// Float-to-int conversions saturate as the console's processor does: values at
// or above 2^31 give 0x7FFFFFFF, values below -2^31 and NaN give 0x80000000.
#pragma once

#include <climits>
#include <limits>
#include <cmath>
#include <type_traits>

#include "Core/Foundation/CoreTypes.h"

// GLogs[i] = number of significant bits of i (0 for 0, 9 for 256). Constant
// from the start of the program.
extern BYTE GLogs[257];

// Truncates toward zero, saturating (see above).
inline INT appSaturatedTrunc(DOUBLE Value) {
  if (!(Value > -2147483649.0))
    return INT_MIN; // NaN too
  if (Value >= 2147483648.0)
    return INT_MAX;
  return (INT)Value;
}

// A colour channel from a float: truncated toward zero into 0 ... 255 (NaN gives 0).
inline BYTE appSaturatedByte(FLOAT Value) {
  const INT I = appSaturatedTrunc(Value);
  return BYTE(I < 0 ? 0 : I > 255 ? 255 : I);
}

inline bool appIsNan(DOUBLE Value) { return std::isnan(Value); }
// Largest integer not above the value.
inline INT appFloor(FLOAT Value) { return appSaturatedTrunc(std::floor((DOUBLE)Value)); }
// Smallest integer not below the value.
inline INT appCeil(FLOAT Value) { return appSaturatedTrunc(std::ceil((DOUBLE)Value)); }
// Nearest integer, halves away from zero.
inline INT appRound(FLOAT Value) {
  const DOUBLE V = Value;
  return appSaturatedTrunc(V >= 0.0 ? V + 0.5 : V - 0.5);
}
inline FLOAT appFractional(FLOAT Value) { return Value - (FLOAT)appFloor(Value); }
inline FLOAT appLoge(FLOAT Value) { return (FLOAT)std::log((DOUBLE)Value); }
inline FLOAT appAcos(FLOAT Value) { return (FLOAT)std::acos((DOUBLE)Value); }

// Number of significant bits of N - 1 (the smallest n with 2^n >= N); 0 for 0.
inline DWORD appCeilLogTwo(DWORD N) {
  if (!N)
    return 0;
  const DWORD M = N - 1;
  const DWORD Shift = M > 0x1000000 ? 24 : M > 0x10000 ? 16 : M > 0x100 ? 8 : 0;
  return (Shift + GLogs[M >> Shift]) & 0xFF;
}

template <class T>
constexpr T Abs(const T A) {
  if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    if (A == std::numeric_limits<T>::min())
      return A; // wraps to itself, as on the console
  }
  return A >= (T)0 ? A : -A;
}
template <class T>
constexpr T Min(const T A, const T B) {
  return A <= B ? A : B;
}
template <class T>
constexpr T Max(const T A, const T B) {
  return A >= B ? A : B;
}
// Lo when X < Lo, else X when X < Hi, else Hi.
template <class T>
constexpr T Clamp(const T X, const T Lo, const T Hi) {
  return X < Lo ? Lo : X < Hi ? X : Hi;
}
template <class T>
inline void Exchange(T& A, T& B) {
  const T Temp = A;
  A = B;
  B = Temp;
}
