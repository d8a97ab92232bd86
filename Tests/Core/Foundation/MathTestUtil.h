// Shared helpers of the math tests: double-precision references computed from
// first principles, independent of the code under test.
#pragma once

#include "Core/Foundation/MathTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MathTest {

constexpr double Pi = 3.14159265358979323846;

struct DVec {
  double X, Y, Z;
};

inline DVec D(const FVector& V) { return {V.X, V.Y, V.Z}; }
inline double Dot(const DVec& A, const DVec& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
inline DVec Cross(const DVec& A, const DVec& B) { return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X}; }
inline DVec Sub(const DVec& A, const DVec& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
inline DVec Add(const DVec& A, const DVec& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline DVec Mul(const DVec& A, double S) { return {A.X * S, A.Y * S, A.Z * S}; }
inline double Len(const DVec& A) { return std::sqrt(Dot(A, A)); }

// True sine and cosine of an angle in units of 65536 to the turn.
inline double USin(double Units) { return std::sin(Units * 2.0 * Pi / 65536.0); }
inline double UCos(double Units) { return std::cos(Units * 2.0 * Pi / 65536.0); }

inline void ExpectNear(const FVector& V, const DVec& E, double Tol, const char* What = "") {
  EXPECT_NEAR(V.X, E.X, Tol) << What << " X";
  EXPECT_NEAR(V.Y, E.Y, Tol) << What << " Y";
  EXPECT_NEAR(V.Z, E.Z, Tol) << What << " Z";
}

// The rows of the rotation of a rotator (forward, right, up) in doubles, from
// the true sine and cosine: yaw about Z from +X to +Y, pitch towards +Z, roll
// about the forward axis.
struct DFrame {
  DVec X, Y, Z;
};

inline DFrame RotationAxes(double Pitch, double Yaw, double Roll) {
  const double SP = USin(Pitch), CP = UCos(Pitch);
  const double SY = USin(Yaw), CY = UCos(Yaw);
  const double SR = USin(Roll), CR = UCos(Roll);
  // Forward: yaw then pitch applied to +X.
  const DVec Fwd = {CP * CY, CP * SY, SP};
  // Unrolled right and up before roll: right = yaw applied to +Y (horizontal),
  // up = forward x right... built from the two elementary rotations.
  const DVec Right0 = {-SY, CY, 0.0};
  const DVec Up0 = {-SP * CY, -SP * SY, CP};
  // Roll turns right and up about the forward axis.
  DFrame F;
  F.X = Fwd;
  F.Y = Sub(Mul(Right0, CR), Mul(Up0, SR));
  F.Z = Add(Mul(Right0, SR), Mul(Up0, CR));
  return F;
}

}  // namespace MathTest
