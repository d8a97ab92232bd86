// Piecewise-linear interpolation curves.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"

#include <cstring>

struct FInterpCurvePoint {
  FLOAT InVal;
  FLOAT OutVal;

  FInterpCurvePoint() = default;
  constexpr FInterpCurvePoint(FLOAT In, FLOAT Out) : InVal(In), OutVal(Out) {}
  bool operator==(const FInterpCurvePoint& Other) const { return InVal == Other.InVal && OutVal == Other.OutVal; }
};

// Points in ascending InVal. As a member of a script-visible object the array
// starts from the object's zero-filled memory; a curve made anywhere else
// starts as an FInterpCurveInit.
struct FInterpCurve {
  TArrayNoInit<FInterpCurvePoint> Points;

  FInterpCurve() = default;
  // A copy starts from an empty array, then takes the points.
  FInterpCurve(const FInterpCurve& Other) {
    memset((void*)&Points, 0, sizeof(Points));
    Points = Other.Points;
  }
  FInterpCurve& operator=(const FInterpCurve& Other) = default;

  // 0 with fewer than two points or outside the first-to-last InVal range;
  // otherwise linear between the first point from the second on whose InVal is
  // at least In and its predecessor. Where that predecessor shares the InVal,
  // the predecessor's value.
  FLOAT Eval(FLOAT In) const {
    const INT Num = Points.Num();
    if (Num < 2 || In < Points(0).InVal || In > Points(Num - 1).InVal) return 0.f;
    for (INT i = 1; i < Num; i++) {
      const FInterpCurvePoint& A = Points(i - 1);
      const FInterpCurvePoint& B = Points(i);
      if (B.InVal >= In) {
        const FLOAT Span = B.InVal - A.InVal;
        if (Span == 0.f) return A.OutVal;
        return A.OutVal + (In - A.InVal) / Span * (B.OutVal - A.OutVal);
      }
    }
    return 0.f;  // a NaN input matches no point
  }
};

// A curve whose array is zeroed by its constructor: an empty curve.
struct FInterpCurveInit : public FInterpCurve {
  FInterpCurveInit() { memset((void*)&Points, 0, sizeof(Points)); }
};
