// The sine table, rotators, frames, snapping and quaternions.
#include "Core/Foundation/MathTypes.h"
#include "Tests/Core/Foundation/MathTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using namespace MathTest;

namespace {

class MathRotationTest : public testing::Test {
protected:
  void SetUp() override { GMath.InitSinCosTable(); }
};

// The true table entry k: sin(2 pi k / 1024).
double TableRef(int k) { return std::sin(2.0 * Pi * k / 1024.0); }

// The table sine from first principles: index bits 6..15, fraction / 63, the
// last entry held.
double SinTabRef(INT Angle) {
  const uint32_t A = (uint32_t)Angle;
  const int Index = (int)((A >> 6) & 1023);
  const double Frac = (double)(A & 63) / 63.0;
  if (Index == 1023) return TableRef(1023);
  return TableRef(Index) + Frac * (TableRef(Index + 1) - TableRef(Index));
}

// Angles compared on the circle of 65536 units.
int AngleDiff(INT A, INT B) {
  const int D = (int)(int16_t)(uint16_t)((uint32_t)A - (uint32_t)B);
  return D < 0 ? -D : D;
}

}  // namespace

TEST_F(MathRotationTest, TableEntriesAreTheSinesOfTheSinglePrecisionAngles) {
  const FLOAT* Table = GMath.SinCosTable();
  ASSERT_NE(Table, nullptr);
  for (int i = 0; i < 1024; i++) {
    // 6.283185 (a float) times i / 1024 is exact in doubles; rounding it to
    // float gives the single-precision angle.
    const float Angle = (float)((double)6.283185f * (double)i / 1024.0);
    ASSERT_EQ(Table[i], (float)std::sin((double)Angle)) << i;
    ASSERT_NEAR(Table[i], TableRef(i), 1e-6) << i;
  }
  // A second call keeps the table.
  GMath.InitSinCosTable();
  EXPECT_EQ(GMath.SinCosTable(), Table);
}

TEST_F(MathRotationTest, SinTabInterpolatesByOneSixtyThird) {
  const INT Cases[] = {0,     1,     31,     63,     64,     65,      100,    1000,      12345,     16384, 16383,
                       32768, 40000, 49152,  65000,  65471,  65472,   65500,  65535,     65536,     -1,    -64,
                       -16384, 70000, -70000, INT_MAX, INT_MIN, 0x12345678, -0x12345678};
  for (INT A : Cases) {
    EXPECT_NEAR(GMath.SinTab(A), SinTabRef(A), 2e-6) << A;
    EXPECT_EQ(GMath.CosTab(A), GMath.SinTab((INT)((uint32_t)A + 16384u))) << A;
    // Within the table's precision of the true sine (the /63 step and the
    // held last entry cost up to about a hundredth).
    EXPECT_NEAR(GMath.SinTab(A), USin((double)(uint16_t)(uint32_t)A), 7e-3) << A;
    FLOAT S, C;
    GMath.SinCos(A, S, C);
    EXPECT_EQ(S, GMath.SinTab(A));
    EXPECT_EQ(C, GMath.CosTab(A));
  }
  // Away from the held last entry the table is much closer.
  for (INT A = 0; A < 65472; A += 97) EXPECT_NEAR(GMath.SinTab(A), USin(A), 2e-4) << A;
}

TEST_F(MathRotationTest, SinTabEdgeCases) {
  const FLOAT* Table = GMath.SinCosTable();
  EXPECT_EQ(GMath.SinTab(0), 0.f);
  EXPECT_NEAR(GMath.SinTab(16384), 1.0, 1e-6);
  EXPECT_NEAR(GMath.CosTab(0), 1.0, 1e-6);
  EXPECT_EQ(GMath.SinTab(63), Table[1]);
  EXPECT_EQ(GMath.SinTab(64), Table[1]);
  for (INT A = 65472; A <= 65535; A++) EXPECT_EQ(GMath.SinTab(A), Table[1023]) << A;
  EXPECT_EQ(GMath.SinTab(-1), Table[1023]);
  EXPECT_EQ(GMath.SinTab(65536 + 64), Table[1]);
}

TEST_F(MathRotationTest, SinCosOfRadians) {
  const float Cases[] = {0.f, 0.5f, 1.5707963f, -2.f, 3.f};
  for (float R : Cases) {
    FLOAT S, C;
    appSinCos(R, S, C);
    const INT Units = (INT)std::trunc((double)(R * 10430.378f));
    EXPECT_EQ(S, GMath.SinTab(Units));
    EXPECT_EQ(C, GMath.CosTab(Units));
    EXPECT_NEAR(S, std::sin(R), 2e-4);
    EXPECT_NEAR(C, std::cos(R), 2e-4);
  }
}

TEST_F(MathRotationTest, RotatorArithmetic) {
  EXPECT_EQ(FRotator(70000, -1, 32768).Normalize(), FRotator(4464, -1, -32768));
  EXPECT_EQ(FRotator(65535, -65536, 70000).Clamp(), FRotator(0, -1, 4465));
  EXPECT_EQ(FRotator(32767, -32768, 65536).Normalize(), FRotator(32767, -32768, 0));
  EXPECT_EQ(FRotator(INT_MIN, INT_MAX, -32769).Normalize(), FRotator(0, -1, 32767));
  EXPECT_EQ(FRotator(65536, -131071, 1).Clamp(), FRotator(1, -1, 1));

  EXPECT_EQ(FRotator(1, 2, 3) + FRotator(10, 20, 30), FRotator(11, 22, 33));
  EXPECT_EQ(FRotator(1, 2, 3) - FRotator(10, 20, 30), FRotator(-9, -18, -27));
  EXPECT_EQ(FRotator(INT_MAX, 0, 0) + FRotator(1, 0, 0), FRotator(INT_MIN, 0, 0));  // wraps
  FRotator R(100, -100, 7);
  R += FRotator(1, 1, 1);
  EXPECT_EQ(R, FRotator(101, -99, 8));
  R -= FRotator(1, 1, 1);
  EXPECT_EQ(R, FRotator(100, -100, 7));

  struct Case {
    FRotator In;
    float Scale;
    FRotator Out;
  } Cases[] = {
      {{100, -100, 7}, 0.5f, {50, -50, 3}},
      {{-7, 7, 0}, 0.5f, {-3, 3, 0}},
      {{16384, 0, 1}, 2.5f, {40960, 0, 2}},
      {{1 << 30, -(1 << 30), 5}, 8.f, {INT_MAX, INT_MIN, 40}},
      {{1, -1, 0}, std::numeric_limits<float>::quiet_NaN(), {INT_MIN, INT_MIN, INT_MIN}},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(C.In * C.Scale, C.Out);
    EXPECT_EQ(C.Scale * C.In, C.Out);
    FRotator M = C.In;
    M *= C.Scale;
    EXPECT_EQ(M, C.Out);
  }
  EXPECT_TRUE(FRotator(0, 0, 0).IsZero());
  EXPECT_FALSE(FRotator(0, 65536, 0).IsZero());
  EXPECT_TRUE(FRotator(0, 65536, 0) != FRotator(0, 0, 0));
}

TEST_F(MathRotationTest, VectorRotationUsesSixtyFiveThousandFiveHundredThirtyFive) {
  EXPECT_EQ(FVector(1, 0, 0).Rotation(), FRotator(0, 0, 0));
  EXPECT_EQ(FVector(0, 1, 0).Rotation(), FRotator(0, 16383, 0));
  EXPECT_EQ(FVector(0, 0, 1).Rotation(), FRotator(16383, 0, 0));
  EXPECT_EQ(FVector(0, 0, 0).Rotation(), FRotator(0, 0, 0));
  const FVector Cases[] = {{-1, 0, 0},   {0, -1, 0},  {1, 1, 0},   {-3, 2, 1},  {0.2f, -0.7f, -0.5f},
                           {5, 5, 50},   {-2, -2, -1}, {1000, 1, 0}, {0, 0, -4}, {123, -456, 789}};
  for (const FVector& V : Cases) {
    const FRotator R = V.Rotation();
    const double Yaw = 65535.0 * std::atan2((double)V.Y, (double)V.X) / (2 * Pi);
    const double Pitch = 65535.0 * std::atan2((double)V.Z, std::sqrt((double)V.X * V.X + (double)V.Y * V.Y)) / (2 * Pi);
    // The single-precision steps may move a value by one unit at most.
    EXPECT_NEAR(R.Yaw, std::trunc(Yaw), 1) << V.X << "," << V.Y << "," << V.Z;
    EXPECT_NEAR(R.Pitch, std::trunc(Pitch), 1) << V.X << "," << V.Y << "," << V.Z;
    EXPECT_EQ(R.Roll, 0);
  }
}

TEST_F(MathRotationTest, RotatorVectorIsTheForwardAxis) {
  ExpectNear(FRotator(0, 16384, 0).Vector(), DVec{0, 1, 0}, 1e-6);
  ExpectNear(FRotator(16384, 0, 0).Vector(), DVec{0, 0, 1}, 1e-6);
  ExpectNear(FRotator(0, 0, 16384).Vector(), DVec{1, 0, 0}, 1e-6);
  const FRotator Cases[] = {{0, 0, 0}, {1000, 2000, 3000}, {-5000, 40000, 100}, {8192, -8192, 0}, {12000, 33333, -9999}};
  for (const FRotator& R : Cases) {
    const DFrame F = RotationAxes(R.Pitch, R.Yaw, R.Roll);
    ExpectNear(R.Vector(), F.X, 3e-4);
    // The X axis of the unit frame divided by the rotator.
    ExpectNear(R.Vector(), D((GMath.UnitCoords / R).XAxis), 1e-6);
  }
}

static const FRotator GRotatorCases[] = {
    {0, 0, 0},     {0, 16384, 0},      {16384, 0, 0},        {0, 0, 16384},       {1000, 2000, 3000},
    {-5000, 40000, 100}, {8192, -8192, 4096}, {12000, 33333, -9999}, {-16000, 65000, 32768}, {640, 6400, 64000},
};

TEST_F(MathRotationTest, UnitFrameTurnedByRotatorHasTheRotationAxes) {
  // Yaw of a quarter turn: X to +Y; pitch: X to +Z; roll: Y to -Z, Z to +Y.
  const FCoords Yaw = GMath.UnitCoords / FRotator(0, 16384, 0);
  ExpectNear(Yaw.XAxis, DVec{0, 1, 0}, 1e-6);
  ExpectNear(Yaw.YAxis, DVec{-1, 0, 0}, 1e-6);
  ExpectNear(Yaw.ZAxis, DVec{0, 0, 1}, 1e-6);
  const FCoords Roll = GMath.UnitCoords / FRotator(0, 0, 16384);
  ExpectNear(Roll.YAxis, DVec{0, 0, -1}, 1e-6);
  ExpectNear(Roll.ZAxis, DVec{0, 1, 0}, 1e-6);

  for (const FRotator& R : GRotatorCases) {
    const DFrame F = RotationAxes(R.Pitch, R.Yaw, R.Roll);
    const FCoords Un = GMath.UnitCoords / R;
    ExpectNear(Un.XAxis, F.X, 3e-4, "X");
    ExpectNear(Un.YAxis, F.Y, 3e-4, "Y");
    ExpectNear(Un.ZAxis, F.Z, 3e-4, "Z");
    EXPECT_TRUE(Un.Origin.IsZero());
    // Right-handed.
    ExpectNear(Un.XAxis ^ Un.YAxis, D(Un.ZAxis), 1e-4, "handedness");
    // Multiplying by the rotator gives the transpose.
    const FCoords Mul = GMath.UnitCoords * R;
    ExpectNear(Mul.XAxis, DVec{F.X.X, F.Y.X, F.Z.X}, 3e-4, "mul X");
    ExpectNear(Mul.YAxis, DVec{F.X.Y, F.Y.Y, F.Z.Y}, 3e-4, "mul Y");
    ExpectNear(Mul.ZAxis, DVec{F.X.Z, F.Y.Z, F.Z.Z}, 3e-4, "mul Z");
    // And one undoes the other.
    const FCoords Back = (GMath.UnitCoords * R) / R;
    ExpectNear(Back.XAxis, DVec{1, 0, 0}, 2e-5, "back X");
    ExpectNear(Back.YAxis, DVec{0, 1, 0}, 2e-5, "back Y");
    ExpectNear(Back.ZAxis, DVec{0, 0, 1}, 2e-5, "back Z");
    FCoords InPlace = GMath.UnitCoords;
    InPlace *= R;
    InPlace /= R;
    ExpectNear(InPlace.XAxis, D(Back.XAxis), 0);
  }
}

TEST_F(MathRotationTest, FrameTransforms) {
  const FCoords C(FVector(1, 2, 3), FVector(0.5f, 1, 0), FVector(-1, 2, 0.25f), FVector(0, 0.5f, 3));
  const FVector V(4, -5, 6);
  const DVec o = D(C.Origin), x = D(C.XAxis), y = D(C.YAxis), z = D(C.ZAxis), v = D(V);
  const DVec Rel = Sub(v, o);
  ExpectNear(V.TransformPointBy(C), DVec{Dot(Rel, x), Dot(Rel, y), Dot(Rel, z)}, 1e-5);
  ExpectNear(V.TransformVectorBy(C), DVec{Dot(v, x), Dot(v, y), Dot(v, z)}, 1e-5);
  ExpectNear(V.TransformVectorByTranspose(C), Add(Add(Mul(x, v.X), Mul(y, v.Y)), Mul(z, v.Z)), 1e-5);

  // A *= B: origin as a point, axes as directions, in B.
  const FCoords B = GMath.UnitCoords / FRotator(1000, 2000, 3000) * FVector(-7, 8, 2);
  const FCoords AB = C * B;
  ExpectNear(AB.Origin, D(C.Origin.TransformPointBy(B)), 0);
  ExpectNear(AB.XAxis, D(C.XAxis.TransformVectorBy(B)), 0);
  ExpectNear(AB.YAxis, D(C.YAxis.TransformVectorBy(B)), 0);
  ExpectNear(AB.ZAxis, D(C.ZAxis.TransformVectorBy(B)), 0);
  // A frame times itself.
  FCoords Self = C;
  Self *= Self;
  const FCoords CC = C * FCoords(C);
  ExpectNear(Self.ZAxis, D(CC.ZAxis), 0);
  ExpectNear(Self.Origin, D(CC.Origin), 0);

  // Translation by a vector.
  EXPECT_EQ((C * FVector(1, 1, 1)).Origin, FVector(0, 1, 2));
  EXPECT_EQ((C / FVector(1, 1, 1)).Origin, FVector(2, 3, 4));
  FCoords T = C;
  T *= FVector(1, 2, 3);
  EXPECT_TRUE(T.Origin.IsZero());
  T /= FVector(1, 2, 3);
  EXPECT_EQ(T.Origin, C.Origin);

  // Frames from an origin.
  const FCoords O(FVector(5, 6, 7));
  EXPECT_EQ(O.XAxis, FVector(1, 0, 0));
  EXPECT_EQ(O.ZAxis, FVector(0, 0, 1));
  EXPECT_EQ(O.Origin, FVector(5, 6, 7));
}

TEST_F(MathRotationTest, FrameInverses) {
  const FCoords Frames[] = {
      FCoords(FVector(1, 2, 3), FVector(0.5f, 1, 0), FVector(-1, 2, 0.25f), FVector(0, 0.5f, 3)),
      GMath.UnitCoords / FRotator(1000, 2000, 3000) * FVector(-7, 8, 2),
      FCoords(FVector(-3, 0, 9), FVector(2, 0, 0), FVector(0, 3, 0), FVector(0, 0, 0.5f)),
  };
  const FVector Points[] = {{0, 0, 0}, {1, -2, 3}, {100, 50, -25}};
  for (const FCoords& F : Frames) {
    const FCoords Inv = F.Inverse();
    for (const FVector& P : Points) {
      const FVector There = P.TransformPointBy(F);
      ExpectNear(There.TransformPointBy(Inv), D(P), 1e-3, "point round trip");
      ExpectNear(P.TransformVectorBy(F).TransformVectorBy(Inv), D(P), 1e-3, "vector round trip");
    }
    // Axes: rows of the inverse of the matrix whose rows are the axes.
    const DVec x = D(F.XAxis), y = D(F.YAxis), z = D(F.ZAxis);
    const double Det = Dot(x, Cross(y, z));
    const DVec C0 = Mul(Cross(y, z), 1 / Det), C1 = Mul(Cross(z, x), 1 / Det), C2 = Mul(Cross(x, y), 1 / Det);
    ExpectNear(Inv.XAxis, DVec{C0.X, C1.X, C2.X}, 1e-5, "inv X");
    ExpectNear(Inv.YAxis, DVec{C0.Y, C1.Y, C2.Y}, 1e-5, "inv Y");
    ExpectNear(Inv.ZAxis, DVec{C0.Z, C1.Z, C2.Z}, 1e-5, "inv Z");
    const DVec o = D(F.Origin);
    ExpectNear(Inv.Origin, DVec{-Dot(o, x), -Dot(o, y), -Dot(o, z)}, 1e-4, "inv origin");

    // The pivot inverse: same axes, origin taken against the new axes.
    const FCoords Piv = F.PivotInverse();
    EXPECT_EQ(Piv.XAxis, Inv.XAxis);
    EXPECT_EQ(Piv.YAxis, Inv.YAxis);
    EXPECT_EQ(Piv.ZAxis, Inv.ZAxis);
    const DVec ix = D(Inv.XAxis), iy = D(Inv.YAxis), iz = D(Inv.ZAxis);
    ExpectNear(Piv.Origin, DVec{-Dot(o, ix), -Dot(o, iy), -Dot(o, iz)}, 1e-4, "pivot origin");
  }
  // With scale the two origins differ.
  const FCoords Scaled = Frames[2];
  EXPECT_NE(Scaled.Inverse().Origin, Scaled.PivotInverse().Origin);

  // A degenerate frame: Inverse stays finite, PivotInverse divides by zero.
  const FCoords Flat(FVector(1, 1, 1), FVector(1, 0, 0), FVector(0, 1, 0), FVector(1, 1, 0));
  const FCoords FI = Flat.Inverse();
  for (const FVector* A : {&FI.Origin, &FI.XAxis, &FI.YAxis, &FI.ZAxis}) {
    EXPECT_TRUE(std::isfinite(A->X) && std::isfinite(A->Y) && std::isfinite(A->Z));
  }
  const FCoords FP = Flat.PivotInverse();
  bool AnyNonFinite = false;
  for (const FVector* A : {&FP.XAxis, &FP.YAxis, &FP.ZAxis})
    AnyNonFinite |= !std::isfinite(A->X) || !std::isfinite(A->Y) || !std::isfinite(A->Z);
  EXPECT_TRUE(AnyNonFinite);
}

TEST_F(MathRotationTest, PivotTransposeAndMatrix) {
  const FCoords A = GMath.UnitCoords / FRotator(500, 7000, -300) * FVector(1, 2, 3);
  const FCoords B(FVector(10, -20, 5), FVector(0.5f, 1, 0), FVector(-1, 2, 0.25f), FVector(0, 0.5f, 3));
  const FCoords P = A.ApplyPivot(B);
  const DVec ao = D(A.Origin);
  ExpectNear(P.Origin, Add(D(B.Origin), DVec{Dot(ao, D(B.XAxis)), Dot(ao, D(B.YAxis)), Dot(ao, D(B.ZAxis))}), 1e-4);
  ExpectNear(P.XAxis, D(B.XAxis.TransformVectorBy(A)), 0);
  ExpectNear(P.YAxis, D(B.YAxis.TransformVectorBy(A)), 0);
  ExpectNear(P.ZAxis, D(B.ZAxis.TransformVectorBy(A)), 0);

  const FCoords T = B.Transpose();
  EXPECT_EQ(T.XAxis, FVector(B.XAxis.X, B.YAxis.X, B.ZAxis.X));
  EXPECT_EQ(T.YAxis, FVector(B.XAxis.Y, B.YAxis.Y, B.ZAxis.Y));
  EXPECT_EQ(T.ZAxis, FVector(B.XAxis.Z, B.YAxis.Z, B.ZAxis.Z));
  const DVec bo = D(B.Origin);
  ExpectNear(T.Origin, DVec{-Dot(bo, D(B.XAxis)), -Dot(bo, D(B.YAxis)), -Dot(bo, D(B.ZAxis))}, 1e-4);

  // The matrix maps a point as TransformPointBy does.
  const FMatrix M = B.Matrix();
  const FVector Pts[] = {{0, 0, 0}, {1, 2, 3}, {-40, 7, 0.5f}};
  for (const FVector& V : Pts) ExpectNear(M.TransformFVector(V), D(V.TransformPointBy(B)), 1e-4);
  EXPECT_EQ(M.M[0][3], 0.f);
  EXPECT_EQ(M.M[3][3], 1.f);
  // FMatrix::Coords is not its inverse: row 3 becomes the origin as it is.
  const FCoords Back = M.Coords();
  EXPECT_EQ(Back.XAxis, B.XAxis);
  EXPECT_EQ(Back.ZAxis, B.ZAxis);
  EXPECT_EQ(Back.Origin, FVector(M.M[3][0], M.M[3][1], M.M[3][2]));
  EXPECT_NE(Back.Origin, B.Origin);
}

TEST_F(MathRotationTest, OrthoRotationRecoversTheRotator) {
  for (const FRotator& R : GRotatorCases) {
    if (AngleDiff(R.Pitch, 16384) < 200 || AngleDiff(R.Pitch, -16384) < 200) continue;  // gimbal
    const FRotator Out = (GMath.UnitCoords / R).OrthoRotation();
    // Pitch beyond a quarter turn comes back as the equivalent rotator.
    const int16_t P = (int16_t)(uint16_t)R.Pitch;
    FRotator Expected = R;
    if (P > 16384 || P < -16384) Expected = FRotator(32768 - R.Pitch, R.Yaw + 32768, R.Roll + 32768);
    EXPECT_LE(AngleDiff(Out.Pitch, Expected.Pitch), 3) << R.Pitch << " " << R.Yaw << " " << R.Roll;
    EXPECT_LE(AngleDiff(Out.Yaw, Expected.Yaw), 3) << R.Pitch << " " << R.Yaw << " " << R.Roll;
    EXPECT_LE(AngleDiff(Out.Roll, Expected.Roll), 3) << R.Pitch << " " << R.Yaw << " " << R.Roll;
  }
  // 65536 units per turn here: a quarter-turn yaw comes back as 16384.
  const FCoords Quarter(FVector(0, 0, 0), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
  EXPECT_EQ(Quarter.OrthoRotation(), FRotator(0, 16384, 0));
}

TEST_F(MathRotationTest, SheerSnap) {
  struct Case {
    float In;
    double Out;
  } Cases[] = {{0.6f, 0.5},    {0.3f, 0.25},   {0.04f, 0.0},  {-0.8f, -0.65}, {0.7f, 0.55},  {-0.6f, -0.5},
               {-0.3f, -0.25}, {0.05f, 0.0},   {-0.05f, 0.0}, {0.f, 0.0},     {1.f, 0.85},   {-0.56f, -0.5},
               {0.55f, 0.5},   {0.65f, 0.5},   {-0.65f, -0.5}};
  for (const Case& C : Cases) EXPECT_NEAR(FSheerSnap(C.In), C.Out, 1e-6) << C.In;
}

TEST_F(MathRotationTest, FrameTimesScale) {
  const FCoords Base(FVector(8, 9, 12), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1));
  const FCoords S = Base * FScale(FVector(2, 3, 4), 0.f, SHEER_None);
  EXPECT_EQ(S.XAxis, FVector(2, 0, 0));
  EXPECT_EQ(S.YAxis, FVector(0, 3, 0));
  EXPECT_EQ(S.ZAxis, FVector(0, 0, 4));
  ExpectNear(S.Origin, DVec{4, 3, 3}, 1e-6);

  // Each sheer axis code sets one element of the sheer frame to the snapped rate.
  struct Case {
    ESheerAxis Axis;
    int Row, Col;  // element of the sheer frame: axis row, component column
  } Cases[] = {{SHEER_XY, 0, 1}, {SHEER_XZ, 0, 2}, {SHEER_YX, 1, 0}, {SHEER_YZ, 1, 2}, {SHEER_ZX, 2, 0}, {SHEER_ZY, 2, 1}};
  const FCoords A = GMath.UnitCoords / FRotator(1000, 2000, 3000) * FVector(1, 2, 3);
  const DVec Scale = {2, 0.5, 3};
  for (const Case& C : Cases) {
    double Sh[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Sh[C.Row][C.Col] = 0.25;  // 0.3 snaps to 0.25
    const FCoords R = A * FScale(FVector(2, 0.5f, 3), 0.3f, C.Axis);
    // A *= Sheer: each vector's components are its dots with the sheer axes.
    auto ThroughSheer = [&](const DVec& V) {
      return DVec{V.X * Sh[0][0] + V.Y * Sh[0][1] + V.Z * Sh[0][2], V.X * Sh[1][0] + V.Y * Sh[1][1] + V.Z * Sh[1][2],
                  V.X * Sh[2][0] + V.Y * Sh[2][1] + V.Z * Sh[2][2]};
    };
    auto Scaled = [&](const DVec& V) { return DVec{V.X * Scale.X, V.Y * Scale.Y, V.Z * Scale.Z}; };
    ExpectNear(R.XAxis, Scaled(ThroughSheer(D(A.XAxis))), 1e-5, "X");
    ExpectNear(R.YAxis, Scaled(ThroughSheer(D(A.YAxis))), 1e-5, "Y");
    ExpectNear(R.ZAxis, Scaled(ThroughSheer(D(A.ZAxis))), 1e-5, "Z");
    const DVec O = ThroughSheer(D(A.Origin));
    ExpectNear(R.Origin, DVec{O.X / Scale.X, O.Y / Scale.Y, O.Z / Scale.Z}, 1e-5, "origin");
  }
}

TEST_F(MathRotationTest, RotateAngleAxis) {
  FVector Out;
  FVector(1, 0, 0).RotateAngleAxis(16384, FVector(0, 0, 1), Out);
  ExpectNear(Out, DVec{0, 1, 0}, 1e-6);
  struct Case {
    FVector V, Axis;
    INT Angle;
  } Cases[] = {
      {{0, 1, 0}, {1, 0, 0}, 16384},     {{0, 0, 1}, {0, 1, 0}, 16384},       {{1, 2, 3}, {0, 0, 1}, 8192},
      {{1, 2, 3}, {0.6f, 0.8f, 0}, 5000}, {{-4, 0.5f, 2}, {0, 0.6f, -0.8f}, -12000}, {{1, 1, 1}, {0.48f, -0.6f, 0.64f}, 40000},
      {{3, 0, 0}, {1, 0, 0}, 1234},
  };
  for (const Case& C : Cases) {
    // Rodrigues' formula with the true sine and cosine.
    const DVec v = D(C.V), k = D(C.Axis);
    const double s = USin(C.Angle), c = UCos(C.Angle);
    const DVec Expected = Add(Add(Mul(v, c), Mul(Cross(k, v), s)), Mul(k, Dot(k, v) * (1 - c)));
    C.V.RotateAngleAxis(C.Angle, C.Axis, Out);
    ExpectNear(Out, Expected, 1e-3 * (1 + Len(v)));
    ExpectNear(C.V.RotateAngleAxis(C.Angle, C.Axis), D(Out), 0);
    FVector Same = C.V;
    Same.RotateAngleAxis(C.Angle, C.Axis, Same);
    ExpectNear(Same, D(Out), 0);
  }
}

namespace {

struct DQuat {
  double X, Y, Z, W;
};

DQuat QMul(const DQuat& A, const DQuat& B) {
  // Hamilton product from the basis rules i^2 = j^2 = k^2 = ijk = -1.
  return {A.W * B.X + A.X * B.W + A.Y * B.Z - A.Z * B.Y, A.W * B.Y + A.Y * B.W + A.Z * B.X - A.X * B.Z,
          A.W * B.Z + A.Z * B.W + A.X * B.Y - A.Y * B.X, A.W * B.W - A.X * B.X - A.Y * B.Y - A.Z * B.Z};
}

DQuat DQ(const FQuat& Q) { return {Q.X, Q.Y, Q.Z, Q.W}; }

void ExpectQuatNear(const FQuat& Q, const DQuat& E, double Tol) {
  EXPECT_NEAR(Q.X, E.X, Tol);
  EXPECT_NEAR(Q.Y, E.Y, Tol);
  EXPECT_NEAR(Q.Z, E.Z, Tol);
  EXPECT_NEAR(Q.W, E.W, Tol);
}

// Either sign of a quaternion is the same rotation.
void ExpectSameRotation(const FQuat& Q, const DQuat& E, double Tol) {
  const double Dot = Q.X * E.X + Q.Y * E.Y + Q.Z * E.Z + Q.W * E.W;
  const double S = Dot < 0 ? -1 : 1;
  ExpectQuatNear(Q, {E.X * S, E.Y * S, E.Z * S, E.W * S}, Tol);
}

}  // namespace

TEST_F(MathRotationTest, QuaternionProductAndRotation) {
  const FQuat Id(0, 0, 0, 1);
  const FQuat Qs[] = {{0.1f, 0.2f, 0.3f, 0.927f}, {-0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.70710677f, 0.70710677f}, {1, 2, 3, 4}};
  for (const FQuat& A : Qs) {
    EXPECT_EQ(A * Id, A);
    EXPECT_EQ(Id * A, A);
    for (const FQuat& B : Qs) ExpectQuatNear(A * B, QMul(DQ(A), DQ(B)), 1e-5);
  }
  ExpectNear(FQuat(0, 0, 0.70710677f, 0.70710677f).RotateVector(FVector(1, 0, 0)), DVec{0, 1, 0}, 1e-6);
  // q v q* for unit quaternions.
  const FVector Vs[] = {{1, 0, 0}, {1, -2, 3}, {0.5f, 0.5f, -4}};
  for (FQuat Q : Qs) {
    Q.Normalize();
    const DQuat q = DQ(Q), qc = {-q.X, -q.Y, -q.Z, q.W};
    for (const FVector& V : Vs) {
      const DQuat R = QMul(QMul(q, {V.X, V.Y, V.Z, 0}), qc);
      ExpectNear(Q.RotateVector(V), DVec{R.X, R.Y, R.Z}, 1e-5);
    }
  }
}

TEST_F(MathRotationTest, QuaternionNormalize) {
  FQuat A(0, 0, 3, 4);
  A.Normalize();
  ExpectQuatNear(A, {0, 0, 0.6, 0.8}, 1e-7);
  FQuat Small(0.001f, 0.001f, 0.001f, 0.001f);  // squared length 4e-6
  Small.Normalize();
  EXPECT_EQ(Small, FQuat(0, 0, 0, 1));
  FQuat Edge(0, 0, 0, 0.0032f);  // squared length 1.024e-5
  Edge.Normalize();
  ExpectQuatNear(Edge, {0, 0, 0, 1}, 1e-6);
  FQuat Neg(0, 0, 0, -2);
  Neg.Normalize();
  EXPECT_EQ(Neg, FQuat(0, 0, 0, -1));
}

TEST_F(MathRotationTest, FramesAndQuaternions) {
  for (const FRotator& R : GRotatorCases) {
    const FCoords F = GMath.UnitCoords / R;
    // Near a half turn (a trace near -1) the first branch divides by a small
    // root and magnifies the table's rounding; those frames are checked below.
    if (1.f + F.XAxis.X + F.YAxis.Y + F.ZAxis.Z < 0.1f) continue;
    const FCoordsQuaternion Q(F);
    // Unit length.
    EXPECT_NEAR(std::sqrt(Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W), 1.0, 1e-4);
    // Back to the same frame.
    FCoords Back;
    FCoordsFromQuaternion_NullOrigin(Back, Q);
    EXPECT_TRUE(Back.Origin.IsZero());
    ExpectNear(Back.XAxis, D(F.XAxis), 2e-4, "X");
    ExpectNear(Back.YAxis, D(F.YAxis), 2e-4, "Y");
    ExpectNear(Back.ZAxis, D(F.ZAxis), 2e-4, "Z");
    FQuat Copy = Q;
    FVector Origin(1, 2, 3);
    FCoords Fast;
    FQuatToFCoordsFast(Copy, Origin, Fast);
    EXPECT_EQ(Fast.Origin, Origin);
    ExpectNear(Fast.XAxis, D(Back.XAxis), 1e-6);
    ExpectNear(Fast.YAxis, D(Back.YAxis), 1e-6);
    ExpectNear(Fast.ZAxis, D(Back.ZAxis), 1e-6);
    // The frame's axes are the unit axes turned by the conjugate quaternion.
    const DQuat q = DQ(Q), qc = {-q.X, -q.Y, -q.Z, q.W};
    const DQuat AxisX = QMul(QMul(qc, {1, 0, 0, 0}), q);
    ExpectNear(F.XAxis, DVec{AxisX.X, AxisX.Y, AxisX.Z}, 2e-4);
  }
  // A half turn of yaw goes through the branches for a trace of -1.
  const FCoordsQuaternion Half(GMath.UnitCoords / FRotator(0, 32768, 0));
  ExpectSameRotation(Half, {0, 0, 1, 0}, 1e-4);
  const FCoordsQuaternion HalfPitch(GMath.UnitCoords / FRotator(32768, 0, 0));
  ExpectSameRotation(HalfPitch, {0, 1, 0, 0}, 1e-4);
  const FCoordsQuaternion HalfRoll(GMath.UnitCoords / FRotator(0, 0, 32768));
  ExpectSameRotation(HalfRoll, {1, 0, 0, 0}, 1e-4);
  // The origin is ignored.
  const FCoordsQuaternion Moved(GMath.UnitCoords / FRotator(1000, 2000, 3000) * FVector(9, 9, 9));
  const FCoordsQuaternion Still(GMath.UnitCoords / FRotator(1000, 2000, 3000));
  EXPECT_EQ(Moved, Still);
}

TEST_F(MathRotationTest, Slerp) {
  const FQuat A(0.1f, 0.2f, 0.3f, 0.92736185f);  // unit
  FQuat Out;
  SlerpQuat(Out, A, A, 0.3f);
  ExpectQuatNear(Out, DQ(A), 1e-6);
  SlerpQuat(Out, A, FQuat(-A.X, -A.Y, -A.Z, -A.W), 0.5f);
  ExpectQuatNear(Out, DQ(A), 1e-6);

  // From the identity to a quarter turn about Z: Alpha of the way is Alpha of
  // the angle.
  const double H = Pi / 4;  // half of the quarter turn
  const FQuat Id(0, 0, 0, 1), Quarter(0, 0, (float)std::sin(H), (float)std::cos(H));
  const float Alphas[] = {0.f, 0.25f, 0.5f, 0.9f, 1.f};
  for (float Alpha : Alphas) {
    SlerpQuat(Out, Id, Quarter, Alpha);
    ExpectQuatNear(Out, {0, 0, std::sin(H * Alpha), std::cos(H * Alpha)}, 1e-5);
    // The shorter way round: the negated target gives the same rotation.
    FQuat Neg;
    SlerpQuat(Neg, Id, FQuat(-Quarter.X, -Quarter.Y, -Quarter.Z, -Quarter.W), Alpha);
    ExpectQuatNear(Neg, DQ(Out), 1e-6);
  }
  // Nearly equal rotations blend linearly (and are not normalised).
  const FQuat B(0.f, 0.f, 0.01f, 0.99995f);
  SlerpQuat(Out, Id, B, 0.5f);
  ExpectQuatNear(Out, {0, 0, 0.005, (1 + 0.99995) / 2}, 1e-7);
  // Out may be one of the operands.
  FQuat Self = Id;
  SlerpQuat(Self, Self, Quarter, 0.5f);
  ExpectQuatNear(Self, {0, 0, std::sin(H / 2), std::cos(H / 2)}, 1e-5);
}
