// Scalars, vectors, planes, boxes, spheres, colours, identifiers, ranges and
// the collision result record.
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Foundation/MathTypes.h"
#include "Tests/Core/Foundation/MathTestUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstring>
#include <limits>

using namespace MathTest;

// Both serve as inputs only. NaN compares unequal even to itself, so it could not stand as an
// expected value in EXPECT_EQ.
static const float NaN = std::numeric_limits<float>::quiet_NaN();
static const float Inf = std::numeric_limits<float>::infinity();

// 2147483520 is the largest float below 2^31, so it must convert unchanged. Values past either end
// stick to INT_MAX or INT_MIN, and NaN gives INT_MIN.
TEST(MathScalarTest, FastTruncateGoesTowardZeroAndSaturates) {
  struct Case {
    float In;
    INT Out;
  } Cases[] = {
      {0.f, 0},          {1.9f, 1},           {-1.9f, -1},         {0.5f, 0},          {-0.5f, 0},
      {16383.75f, 16383}, {2147483520.f, 2147483520}, {3e9f, INT_MAX}, {-3e9f, INT_MIN}, {Inf, INT_MAX},
      {-Inf, INT_MIN},    {NaN, INT_MIN},      {-2147483648.f, INT_MIN},
  };
  for (const Case& C : Cases) EXPECT_EQ(appFastTruncate(C.In), C.Out) << C.In;
}

TEST(MathScalarTest, SqrtIsTheRootOfTheMagnitude) {
  EXPECT_EQ(appSqrt(0.f), 0.f);
  // Passes for either sign of zero, since -0 == 0.
  EXPECT_EQ(appSqrt(-0.f), 0.f);
  const float Values[] = {4.f, -4.f, 2.f, 1e-20f, 1e20f, 123.456f, -0.0001f};
  for (float V : Values) {
    // The reference takes the magnitude first, so -4 has root 2. The tolerance scales with the
    // root, which keeps the check for 1e-20 as strict as the one for 1e20.
    const double Expected = std::sqrt(std::fabs((double)V));
    // At least the console estimate's precision (12 bits); the host is exact.
    EXPECT_NEAR(appSqrt(V), Expected, Expected * 1e-6) << V;
  }
}

TEST(MathScalarTest, SinAndCosAreOfRadians) {
  const float Values[] = {0.f, 0.5f, -1.25f, 3.14159265f, 100.f};
  for (float V : Values) {
    EXPECT_FLOAT_EQ(appSin(V), (float)std::sin((double)V));
    EXPECT_FLOAT_EQ(appCos(V), (float)std::cos((double)V));
  }
}

TEST(MathScalarTest, SmallTemplates) {
  EXPECT_EQ(Square(3.f), 9.f);
  EXPECT_EQ(Square(-2.5f), 6.25f);
  EXPECT_EQ(Max3(1.f, 5.f, 3.f), 5.f);
  EXPECT_EQ(Max3(7.f, 5.f, 3.f), 7.f);
  EXPECT_EQ(Max3(1.f, 2.f, 9.f), 9.f);
  EXPECT_EQ(Sgn(2.f), 1.f);
  EXPECT_EQ(Sgn(-0.1f), -1.f);
  EXPECT_EQ(Sgn(0.f), 0.f);
  // NaN is neither above nor below zero and so gets the same answer as zero.
  EXPECT_EQ(Sgn(NaN), 0.f);
  BYTE A = 3, B = 200;
  Exchange<unsigned char>(A, B);
  EXPECT_EQ(A, 200);
  EXPECT_EQ(B, 3);
}

// The result is cut toward zero, not rounded: 200 to 100 at 0.985 is 200 - 98.5 = 101.5, giving
// 101. Alpha is not clamped, so 2.0 runs past B.
TEST(MathScalarTest, ByteLerpTruncatesTowardZero) {
  struct Case {
    BYTE A, B;
    float Alpha;
    BYTE Out;
  } Cases[] = {
      {10, 20, 0.5f, 15},  {20, 10, 0.25f, 17},  // 17.5 -> 17
      {0, 255, 1.f, 255},  {255, 0, 1.f, 0},      {200, 100, 0.985f, 101},
      {0, 3, 0.5f, 1},     {100, 100, 0.7f, 100}, {0, 255, 0.f, 0},
      {0, 255, 2.f, 254},  // extrapolation: 510 keeps its low byte
  };
  for (const Case& C : Cases) {
    // Reference: A + Alpha * (B - A) in doubles, truncated toward zero, low byte.
    const double Ref = std::trunc((double)C.A + (double)C.Alpha * ((int)C.B - (int)C.A));
    // Checks the table itself against the reference before the code is checked against the table.
    // The step through int matters: 510 is 0x1FE and keeps 254 as its low byte, whereas converting
    // 510.0 straight to a byte is undefined.
    EXPECT_EQ((int)C.Out, (int)(BYTE)(int)Ref);
    EXPECT_EQ(Lerp<unsigned char>(C.A, C.B, C.Alpha), C.Out) << (int)C.A << " " << (int)C.B << " " << C.Alpha;
  }
  EXPECT_FLOAT_EQ(Lerp(2.f, 4.f, 0.25f), 2.5f);
  // 10 + 0.55 * 10 = 15.5 is cut to 15. The next two cases end as appFastTruncate does: too large
  // gives INT_MAX, NaN gives INT_MIN.
  EXPECT_EQ(Lerp<INT>(10, 20, 0.55f), 15);
  EXPECT_EQ(Lerp<INT>(0, 1000, 1e10f), INT_MAX);  // saturates
  EXPECT_EQ(Lerp<INT>(0, 1000, NaN), INT_MIN);
}

TEST(MathVectorTest, Operators) {
  const FVector A(1.f, 2.f, 3.f), B(-4.f, 0.5f, 2.f);
  const DVec a = D(A), b = D(B);
  // A tolerance of 0 is used where the float result is exact for these inputs; division and the
  // cross product get a small allowance.
  ExpectNear(A + B, Add(a, b), 0);
  ExpectNear(A - B, Sub(a, b), 0);
  ExpectNear(-A, Mul(a, -1), 0);
  ExpectNear(A * 2.f, Mul(a, 2), 0);
  ExpectNear(2.f * A, Mul(a, 2), 0);
  ExpectNear(A / 4.f, Mul(a, 0.25), 1e-7);
  ExpectNear(A * B, DVec{a.X * b.X, a.Y * b.Y, a.Z * b.Z}, 0);
  ExpectNear(A ^ B, Cross(a, b), 1e-6);
  // The | operator is the dot product, here -4 + 1 + 6 = 3, and ^ is the cross product. Both bind
  // more loosely than + and ==, so larger expressions need parentheses around them.
  EXPECT_DOUBLE_EQ(A | B, Dot(a, b));
  FVector C = A;
  C += B;
  ExpectNear(C, Add(a, b), 0);
  C -= B;
  ExpectNear(C, a, 0);
  C *= 3.f;
  ExpectNear(C, Mul(a, 3), 0);
  C /= 3.f;
  ExpectNear(C, a, 1e-6);
  C *= B;
  ExpectNear(C, DVec{a.X * b.X, a.Y * b.Y, a.Z * b.Z}, 0);
  C /= B;
  ExpectNear(C, a, 1e-6);
  EXPECT_TRUE(A == FVector(1.f, 2.f, 3.f));
  EXPECT_FALSE(A != FVector(1.f, 2.f, 3.f));
  EXPECT_TRUE(A != FVector(1.f, 2.f, 3.0001f));
  // Any index other than 0 and 1 is Z.
  EXPECT_EQ(A[0], 1.f);
  EXPECT_EQ(A[1], 2.f);
  EXPECT_EQ(A[2], 3.f);
  EXPECT_EQ(A[5], 3.f);
  EXPECT_EQ(A[-1], 3.f);
  FVector E = A;
  // The non-const index follows the same rule, so a write through 7 lands in Z.
  E[7] = 9.f;
  EXPECT_EQ(E.Z, 9.f);
}

TEST(MathVectorTest, Sizes) {
  const FVector Cases[] = {{3.f, 4.f, 12.f}, {-1.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {1e-3f, -2e-3f, 5.f}};
  for (const FVector& V : Cases) {
    const DVec d = D(V);
    EXPECT_NEAR(V.Size(), Len(d), 1e-6 * (1 + Len(d)));
    EXPECT_NEAR(V.SizeSquared(), Dot(d, d), 1e-6 * (1 + Dot(d, d)));
    EXPECT_NEAR(V.Size2D(), std::sqrt(d.X * d.X + d.Y * d.Y), 1e-6);
    EXPECT_NEAR(V.SizeSquared2D(), d.X * d.X + d.Y * d.Y, 1e-6);
    // The largest signed component, not the largest magnitude: (-1, 0, 0) gives 0.
    EXPECT_EQ(V.GetMax(), std::max(d.X, std::max(d.Y, d.Z)));
  }
  EXPECT_NEAR(FDist(FVector(1, 1, 1), FVector(4, 5, 1)), 5.0, 1e-6);
  EXPECT_EQ(FDistSquared(FVector(1, 1, 1), FVector(4, 5, 1)), 25.f);
  EXPECT_NEAR(FTriple(FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)), 1.0, 0);
  // Swapping the first two axes reverses the sign, so the order of arguments matters; the general
  // case below is X | (Y ^ Z).
  EXPECT_NEAR(FTriple(FVector(0, 1, 0), FVector(1, 0, 0), FVector(0, 0, 1)), -1.0, 0);
  const FVector X(1.f, 2.f, 3.f), Y(-1.f, 0.5f, 4.f), Z(2.f, -3.f, 1.f);
  EXPECT_NEAR(FTriple(X, Y, Z), Dot(D(X), Cross(D(Y), D(Z))), 1e-5);
  // Sums each size weighted by the magnitude of the matching normal component: 1 * 2 + 0.5 * 4 + 0
  // * 8 = 4. The negative X must not subtract.
  EXPECT_EQ(FBoxPushOut(FVector(-1, 0.5f, 0), FVector(2, 4, 8)), 4.f);
}

TEST(MathVectorTest, NormalsAndTests) {
  // Below the 1e-8 threshold of the squared size.
  const FVector Tiny(0.00005f, 0.f, 0.f);
  EXPECT_TRUE(Tiny.SafeNormal().IsZero());
  FVector T = Tiny;
  // A vector too short to normalize is reported by the return value and left as it was, while
  // SafeNormal returns zero for it.
  EXPECT_FALSE(T.Normalize());
  EXPECT_EQ(T, Tiny);

  // The length is 13, as 9 + 16 + 144 = 169, so the expected normal is simply V / 13.
  const FVector V(3.f, -4.f, 12.f);
  const DVec n = Mul(D(V), 1.0 / 13.0);
  ExpectNear(V.SafeNormal(), n, 1e-6);
  ExpectNear(V.UnsafeNormal(), n, 1e-6);
  FVector W = V;
  EXPECT_TRUE(W.Normalize());
  ExpectNear(W, n, 1e-6);
  // Just above the threshold: 0.0002^2 = 4e-8.
  EXPECT_FALSE(FVector(0.0002f, 0.f, 0.f).SafeNormal().IsZero());

  // The test goes axis by axis: this vector is about 0.000127 long, yet passes because each
  // component stays under the limit. A single component of 0.00011 fails.
  EXPECT_TRUE(FVector(0.00009f, -0.00009f, 0.f).IsNearlyZero());
  EXPECT_FALSE(FVector(0.f, 0.f, 0.00011f).IsNearlyZero());
  EXPECT_TRUE(FVector(0.f, 0.f, 0.f).IsZero());
  // IsZero allows no tolerance; even 1e-30 counts as non-zero.
  EXPECT_FALSE(FVector(0.f, 1e-30f, 0.f).IsZero());
  EXPECT_TRUE(FVector(2.f, 2.00005f, 2.f).IsUniform());
  EXPECT_FALSE(FVector(2.f, 2.f, 2.001f).IsUniform());

  // X is looked at first: 0.6 in magnitude selects the Y axis even when Y is 0.9. Otherwise a
  // large Y selects Z, with the cut between 0.57 and 0.58. If neither is large the answer is X,
  // whatever Z holds, as the 0.7 row shows.
  struct Case {
    FVector In, Out;
  } Cases[] = {
      {{0.6f, 0.f, 0.f}, {0.f, 1.f, 0.f}},
      {{-0.6f, 0.9f, 0.f}, {0.f, 1.f, 0.f}},
      {{0.5f, 0.6f, 0.f}, {0.f, 0.f, 1.f}},
      {{0.5f, -0.58f, 0.f}, {0.f, 0.f, 1.f}},
      {{0.5f, 0.5f, 0.7f}, {1.f, 0.f, 0.f}},
      {{0.57f, 0.57f, 0.f}, {1.f, 0.f, 0.f}},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.In.GetNonParallel(), C.Out) << C.In.X << "," << C.In.Y;
}

TEST(MathVectorTest, FindBestAxisVectorsArePerpendicular) {
  // The exact rows pin down which start axis is chosen: Z for normals along X or Y, and X for a
  // normal along Z. The other rows leave the axes empty and rely on the general checks below.
  struct Case {
    FVector N;
    FVector Axis1, Axis2;  // exact where the start axis is already perpendicular
    bool Exact;
  } Cases[] = {
      {{0.f, 0.f, 1.f}, {1.f, 0.f, 0.f}, {0.f, -1.f, 0.f}, true},
      {{1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, true},
      {{0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, {-1.f, 0.f, 0.f}, true},
      {{0.f, 0.6f, 0.8f}, {}, {}, false},
      {{0.48f, -0.6f, 0.64f}, {}, {}, false},
  };
  for (const Case& C : Cases) {
    FVector A1, A2;
    C.N.FindBestAxisVectors(A1, A2);
    if (C.Exact) {
      ExpectNear(A1, D(C.Axis1), 1e-7, "Axis1");
      ExpectNear(A2, D(C.Axis2), 1e-7, "Axis2");
    }
    // Any valid result must form three mutually perpendicular unit axes. For N = (0, 0, 1), Axis1
    // = (1, 0, 0) and Axis1 ^ N = (0, -1, 0), so swapping the operands would flip Axis2.
    const DVec n = D(C.N), a1 = D(A1), a2 = D(A2);
    EXPECT_NEAR(Dot(a1, n), 0, 1e-6);
    EXPECT_NEAR(Dot(a2, n), 0, 1e-6);
    EXPECT_NEAR(Dot(a1, a2), 0, 1e-6);
    EXPECT_NEAR(Len(a1), 1, 1e-6);
    EXPECT_NEAR(Len(a2), 1, 1e-6);
    // Axis2 = Axis1 ^ N.
    ExpectNear(A2, Cross(a1, n), 1e-6, "cross");
  }
}

TEST(MathPlaneTest, ConstructorsAndOperations) {
  const FPlane P(1.f, 2.f, 3.f, 4.f);
  EXPECT_EQ(P.W, 4.f);
  EXPECT_EQ(FPlane(FVector(1, 2, 3)).W, 0.f);
  EXPECT_EQ(FPlane(FVector(1, 2, 3), 7.f).W, 7.f);
  // Base and normal.
  const FPlane BN(FVector(1.f, 2.f, 3.f), FVector(0.f, 0.f, 1.f));
  // W is the base point dotted with the normal, here 3 * 1 = 3, which makes PlaneDot zero at the
  // base.
  EXPECT_EQ(BN, FPlane(0.f, 0.f, 1.f, 3.f));
  // Three points: counter-clockwise seen from +Z gives +Z.
  const FPlane Tri(FVector(0.f, 0.f, 5.f), FVector(1.f, 0.f, 5.f), FVector(0.f, 1.f, 5.f));
  ExpectNear(Tri, DVec{0, 0, 1}, 0);
  EXPECT_EQ(Tri.W, 5.f);
  const FVector A(1.f, 2.f, 3.f), B(4.f, -1.f, 0.5f), C(-2.f, 3.f, 7.f);
  const FPlane G(A, B, C);
  // The normal is (B - A) ^ (C - A) scaled to unit length, so reversing the winding of the points
  // turns the plane around. PlaneDot must then vanish at all three points.
  const DVec N = Cross(Sub(D(B), D(A)), Sub(D(C), D(A)));
  ExpectNear(G, Mul(N, 1.0 / Len(N)), 1e-6);
  EXPECT_NEAR(G.PlaneDot(A), 0, 1e-5);
  EXPECT_NEAR(G.PlaneDot(B), 0, 1e-5);
  EXPECT_NEAR(G.PlaneDot(C), 0, 1e-5);
  // Degenerate points give a zero normal.
  const FPlane Z(A, A, B);
  EXPECT_TRUE(Z.IsZero());

  // PlaneDot subtracts W: 6 - 4 = 2. A positive result lies on the side the normal points to.
  EXPECT_EQ(P.PlaneDot(FVector(1.f, 1.f, 1.f)), 1.f + 2.f + 3.f - 4.f);
  // W changes sign along with the normal, so the flipped plane holds the same points and only
  // faces the other way.
  EXPECT_EQ(P.Flip(), FPlane(-1.f, -2.f, -3.f, -4.f));
  EXPECT_EQ(P + P, FPlane(2.f, 4.f, 6.f, 8.f));
  EXPECT_EQ(P - P, FPlane(0.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(P * 0.5f, FPlane(0.5f, 1.f, 1.5f, 2.f));
  FPlane Q = P;
  Q += P;
  EXPECT_EQ(Q, FPlane(2.f, 4.f, 6.f, 8.f));
}

TEST(MathPlaneTest, LinePlaneIntersection) {
  ExpectNear(FLinePlaneIntersection(FVector(0, 0, 0), FVector(0, 0, 10), FPlane(0, 0, 1, 4)), DVec{0, 0, 4}, 1e-6);
  // Beyond the segment: the line, not the segment.
  ExpectNear(FLinePlaneIntersection(FVector(1, 1, 0), FVector(1, 1, 1), FPlane(0, 0, 1, -3)), DVec{1, 1, -3}, 1e-6);
  const FPlane Plane(FVector(1.f, 2.f, 3.f), FVector(0.f, 0.6f, 0.8f));
  const FVector P1(-5.f, 7.f, 1.f), P2(3.f, -2.f, 9.f);
  const FVector Hit = FLinePlaneIntersection(P1, P2, Plane);
  // Two separate conditions fix the hit point: it satisfies the plane equation, and its offset
  // from P1 has no component across the line.
  EXPECT_NEAR(Plane.PlaneDot(Hit), 0, 1e-5);
  // On the line: (Hit - P1) is parallel to (P2 - P1).
  const DVec Off = Cross(Sub(D(Hit), D(P1)), Sub(D(P2), D(P1)));
  EXPECT_NEAR(Len(Off), 0, 1e-4);
}

TEST(MathBoxTest, BuildingAndMerging) {
  // A null pointer with a count of 0 is allowed and gives zero corners marked invalid.
  const FBox None((const FVector*)nullptr, 0);
  EXPECT_EQ(None.IsValid, 0);
  EXPECT_TRUE(None.Min.IsZero() && None.Max.IsZero());

  const FVector One(3.f, -2.f, 5.f);
  const FBox Single(&One, 1);
  EXPECT_EQ(Single.IsValid, 1);
  EXPECT_EQ(Single.Min, One);
  EXPECT_EQ(Single.Max, One);

  // A point below zero on every axis must become Min even though an empty box
  // holds zeros.
  FBox B;
  B.Init();
  B += FVector(-1.f, -2.f, -3.f);
  EXPECT_EQ(B.Min, FVector(-1.f, -2.f, -3.f));
  EXPECT_EQ(B.Max, FVector(-1.f, -2.f, -3.f));
  // Each axis grows on its own: X raises Max, Y lowers Min, and Z raises Max to 0.
  B += FVector(4.f, -5.f, 0.f);
  EXPECT_EQ(B.Min, FVector(-1.f, -5.f, -3.f));
  EXPECT_EQ(B.Max, FVector(4.f, -2.f, 0.f));

  const FVector Pts[] = {{1, 2, 3}, {-1, 5, 0}, {0, 0, 9}};
  const FBox P(Pts, 3);
  EXPECT_EQ(P.Min, FVector(-1, 0, 0));
  EXPECT_EQ(P.Max, FVector(1, 5, 9));

  FBox Merge(FVector(0, 0, 0), FVector(1, 1, 1));
  Merge += FBox(FVector(-1, 0.5f, 0.5f), FVector(0.5f, 2, 0.5f));
  EXPECT_EQ(Merge.Min, FVector(-1, 0, 0));
  EXPECT_EQ(Merge.Max, FVector(1, 2, 1));
  EXPECT_EQ(Merge.IsValid, 1);

  // An empty box takes the other box.
  FBox Empty(0);
  // The zeros held by an empty box must not take part in the merge, or Min would stay at 0 instead
  // of becoming 2.
  Empty += FBox(FVector(2, 2, 2), FVector(3, 3, 3));
  EXPECT_EQ(Empty.IsValid, 1);
  EXPECT_EQ(Empty.Min, FVector(2, 2, 2));

  // Adding an empty box keeps the valid one.
  FBox Keep(FVector(0, 0, 0), FVector(1, 1, 1));
  Keep += FBox(0);
  EXPECT_EQ(Keep.IsValid, 1);
  EXPECT_EQ(Keep.Max, FVector(1, 1, 1));
}

TEST(MathBoxTest, ExtentsAndIntersection) {
  const FBox B(FVector(-1, 2, 0), FVector(3, 4, 10));
  const FBox E = B.ExpandBy(0.5f);
  EXPECT_EQ(E.Min, FVector(-1.5f, 1.5f, -0.5f));
  EXPECT_EQ(E.Max, FVector(3.5f, 4.5f, 10.5f));
  FVector Center, Extents;
  // Extents are half sizes: X runs from -1 to 3, giving centre 1 and extent 2.
  B.GetCenterAndExtents(Center, Extents);
  EXPECT_EQ(Center, FVector(1, 3, 5));
  EXPECT_EQ(Extents, FVector(2, 1, 5));

  struct Case {
    FBox Other;
    bool Hit;
  } Cases[] = {
      {FBox(FVector(3, 4, 10), FVector(5, 5, 11)), true},    // touching at a corner
      {FBox(FVector(3.01f, 2, 0), FVector(5, 4, 1)), false},  // apart on X
      {FBox(FVector(0, 4.5f, 0), FVector(1, 5, 1)), false},   // apart on Y
      {FBox(FVector(0, 2, -3), FVector(1, 3, -0.1f)), false}, // apart on Z
      {FBox(FVector(0, 3, 1), FVector(1, 3.5f, 2)), true},    // inside
      {FBox(FVector(-10, -10, -10), FVector(10, 10, 20)), true},
  };
  for (const Case& C : Cases) {
    // Each pair is tested both ways, since the answer may not depend on which box asks. Sharing a
    // single corner counts as a hit, so the comparisons include equality; a gap on one axis is
    // enough for a miss.
    EXPECT_EQ(B.Intersect(C.Other), C.Hit);
    EXPECT_EQ(C.Other.Intersect(B), C.Hit);
  }
  // Validity is not looked at.
  FBox Invalid(FVector(0, 2, 0), FVector(1, 3, 1));
  Invalid.IsValid = 0;
  // A caller that may hold an empty box has to check IsValid itself before trusting this answer.
  EXPECT_TRUE(B.Intersect(Invalid));
}

TEST(MathSphereTest, FromBoxAndPoints) {
  const FBox B(FVector(-1, 2, 0), FVector(3, 4, 10));
  const FSphere S(B);
  ExpectNear(S, DVec{1, 3, 5}, 0);
  // The radius is half the box diagonal, sqrt(30), about 5.477, enlarged by a factor of 1.001 so
  // that the corners fall inside despite rounding.
  EXPECT_NEAR(S.W, 1.001 * std::sqrt(4.0 + 1.0 + 25.0), 1e-5);

  const FSphere Zero((const FVector*)nullptr, 0);
  EXPECT_TRUE(Zero.IsZero());
  EXPECT_EQ(Zero.W, 0.f);
  const FVector Pts[] = {{-1, 2, 0}, {3, 4, 10}, {0, 3, 5}};
  const FSphere P(Pts, 3);
  // The bounds of these points are exactly B, the third being its centre, so the sphere built from
  // points must equal the one built from the box.
  EXPECT_EQ(P, S);

  // The point (1, 1, 0) has squared distance 2 and is inside, but (1, 1, 0.4) with 2.16 is
  // outside, though it is closer than the real radius. For the small sphere 0.81 drops to 0, which
  // leaves only the centre.
  const FSphere C(FVector(0, 0, 0), 1.5f);  // squared radius 2.25 counts as 2
  EXPECT_TRUE(C.Contains(FVector(1, 1, 0)));
  EXPECT_FALSE(C.Contains(FVector(1, 1, 0.4f)));
  EXPECT_FALSE(C.Contains(FVector(1.5f, 0, 0)));
  const FSphere Small(FVector(5, 5, 5), 0.9f);  // counts as radius 0
  EXPECT_TRUE(Small.Contains(FVector(5, 5, 5)));
  EXPECT_FALSE(Small.Contains(FVector(5, 5, 5.1f)));
}

TEST(MathColorTest, LayoutAndConversions) {
  const FColor C(FPlane(1.2f, 0.5f, -0.1f, 1.f));
  EXPECT_EQ(C.R, 255);
  EXPECT_EQ(C.G, 127);
  EXPECT_EQ(C.B, 0);
  EXPECT_EQ(C.A, 255);
  BYTE Bytes[4];
  // In memory the channels lie as B, G, R, A, while the constructors take R, G, B, A. Code that
  // copies raw pixels depends on this layout.
  memcpy(Bytes, &C, 4);
  EXPECT_EQ(Bytes[0], 0);    // blue
  EXPECT_EQ(Bytes[1], 127);  // green
  EXPECT_EQ(Bytes[2], 255);  // red
  EXPECT_EQ(Bytes[3], 255);  // alpha
  EXPECT_EQ(offsetof(FColor, B), 0u);
  EXPECT_EQ(offsetof(FColor, A), 3u);

  const FColor RGBA(10, 20, 30, 40);
  EXPECT_EQ(RGBA.R, 10);
  EXPECT_EQ(RGBA.G, 20);
  EXPECT_EQ(RGBA.B, 30);
  EXPECT_EQ(RGBA.A, 40);

  // Channels are scaled by 255, clamped and cut: 0.999 gives 254.7 and so 254. The last two rows
  // straddle 1/255, as 0.00392 * 255 is just under 1 and 0.003922 * 255 just over. NaN becomes 0.
  struct Case {
    float In;
    BYTE Out;
  } Channel[] = {{0.f, 0},       {1.f, 255},       {0.999f, 254}, {0.5f, 127}, {-0.001f, 0},
                 {1e9f, 255},    {-1e9f, 0},       {NaN, 0},      {Inf, 255},  {-Inf, 0},
                 {0.00392f, 0},  {0.003922f, 1}};
  for (const Case& K : Channel) {
    // Alpha given as a byte is kept as it is. In the plane form below, W passes through the same
    // conversion as the colours.
    const FColor V(FVector(K.In, 0.f, 0.f), 9);
    EXPECT_EQ(V.R, K.Out) << K.In;
    EXPECT_EQ(V.A, 9);
    const FColor P(FPlane(0.f, 0.f, 0.f, K.In));
    EXPECT_EQ(P.A, K.Out) << K.In;
  }

  // These values divide evenly: 51 / 255 = 0.2 and 102 / 255 = 0.4. Alpha 0 becomes W = 0 in the
  // plane.
  const FColor X(51, 102, 255, 0);
  const FVector AsVector = X;
  ExpectNear(AsVector, DVec{0.2, 0.4, 1.0}, 1e-7);
  const FPlane AsPlane = X.Plane();
  ExpectNear(AsPlane, DVec{0.2, 0.4, 1.0}, 1e-7);
  EXPECT_EQ(AsPlane.W, 0.f);
  const FPlane Implicit = X;
  EXPECT_EQ(Implicit, AsPlane);
  // Brightness stays on the 0 to 255 scale: 15.249 + 59.874 + 29.07 = 104.193.
  EXPECT_NEAR(X.FBrightness(), 0.299 * 51 + 0.587 * 102 + 0.114 * 255, 1e-4);
  // Each channel keeps its top five bits, red highest: 6, 12 and 31 pack to 6144 + 384 + 31 =
  // 6559. Alpha is dropped.
  EXPECT_EQ(X.HiColor555(), ((51 >> 3) << 10) | ((102 >> 3) << 5) | (255 >> 3));
  EXPECT_EQ(FColor(255, 255, 255, 0).HiColor555(), 0x7FFF);

  FColor Sum(200, 10, 255, 100);
  // Addition saturates per channel instead of wrapping: 200 + 100 stops at 255, and blue 255 + 1
  // stays 255.
  Sum += FColor(100, 20, 1, 155);
  EXPECT_EQ(Sum, FColor(255, 30, 255, 255));
}

TEST(MathColorTest, HSVToRGB) {
  // Reference: the textbook conversion in doubles.
  auto Ref = [](double H, double S, double V) -> DVec {
    if (S == 0) return {V, V, V};
    // Hues outside 0 to 360 are clamped, not wrapped: -30 acts as 0 and 400 as 360.
    H = H < 0 ? 0 : (H > 360 ? 360 : H);
    const double C = V * S;
    // The hue is split into six sectors of 60 degrees, and fmod brings 360 back to sector 0. For
    // (200, 0.3, 0.6): C = 0.18, Hp = 3.33, X = 0.12 and m = 0.42, giving (0.42, 0.54, 0.6).
    const double Hp = std::fmod(H / 60.0, 6.0);
    const double X = C * (1 - std::fabs(std::fmod(Hp, 2.0) - 1));
    const double m = V - C;
    DVec R;
    if (Hp < 1) R = {C, X, 0};
    else if (Hp < 2) R = {X, C, 0};
    else if (Hp < 3) R = {0, C, X};
    else if (Hp < 4) R = {0, X, C};
    else if (Hp < 5) R = {X, 0, C};
    else R = {C, 0, X};
    return {R.X + m, R.Y + m, R.Z + m};
  };
  const FVector Cases[] = {{0, 1, 1},     {120, 1, 1},   {240, 1, 1},    {360, 1, 1},   {-30, 1, 1},
                           {400, 0.5f, 1}, {60, 0.5f, 0.8f}, {200, 0.3f, 0.6f}, {330, 1, 0.5f}, {90, 0, 0.4f},
                           {359.9f, 1, 1}, {300, 0.25f, 1}};
  for (const FVector& C : Cases) {
    FVector Out;
    HSV_to_RGB(Out, C);
    ExpectNear(Out, Ref(C.X, C.Y, C.Z), 1e-5, "hsv");
    FVector InPlace = C;
    // Output and input may be the same vector, so the conversion must not overwrite a component it
    // still has to read. The result must match the separate call bit for bit.
    HSV_to_RGB(InPlace, InPlace);
    EXPECT_EQ(InPlace, Out);
  }
  FVector Red;
  HSV_to_RGB(Red, FVector(360.f, 1.f, 1.f));  // h = 6 falls into sector 0
  EXPECT_EQ(Red, FVector(1.f, 0.f, 0.f));
}

// All three inputs run from 0 to 255: hue is stretched to 360 degrees, so 85 gives 120, while
// saturation and value are divided by 255.
TEST(MathColorTest, ByteHSVToHSV) {
  struct Case {
    FVector In;
    DVec Out;
  } Cases[] = {
      {{255, 255, 255}, {360, 1, 1}},
      {{0, 0, 0}, {0, 0, 0}},
      {{127.5f, 51, 102}, {180, 0.2, 0.4}},
      {{85, 128, 64}, {120, 128 / 255.0, 64 / 255.0}},
  };
  for (const Case& C : Cases) {
    FVector Out;
    QuorinHSV_to_HSV(Out, C.In);
    ExpectNear(Out, C.Out, 1e-5);
    // Passing one vector as both input and output must work here too.
    FVector InPlace = C.In;
    QuorinHSV_to_HSV(InPlace, InPlace);
    EXPECT_EQ(InPlace, Out);
  }
}

TEST(MathGuidTest, PrintsThirtyTwoHexDigits) {
  // Each of the four fields prints as eight upper-case digits padded with zeros, so the text
  // always has 32 characters plus the terminator.
  const FGuid G(1, 2, 0xABCDEF, 0);
  char Buffer[64];
  EXPECT_EQ(G.String(Buffer, sizeof(Buffer)), Buffer);
  EXPECT_STREQ(Buffer, "000000010000000200ABCDEF00000000");
  // Nine bytes hold eight digits and the terminator: a short buffer cuts the text but still ends
  // it. With a size of 0 nothing is written, not even the terminator.
  char Small[9];
  G.String(Small, sizeof(Small));
  EXPECT_STREQ(Small, "00000001");
  char Untouched[2] = {'x', 0};
  G.String(Untouched, 0);
  EXPECT_EQ(Untouched[0], 'x');
  EXPECT_TRUE(G == FGuid(1, 2, 0xABCDEF, 0));
  EXPECT_TRUE(G != FGuid(1, 2, 0xABCDEF, 1));
}

TEST(MathRandomTest, OtherRandFollowsItsOwnSequence) {
  // The ISO C example generator from seed 1: 16838, 5758, 10113.
  EXPECT_EQ(uOtherRandSeed, 1u);
  // From seed 1 the state becomes 1103515245 + 12345 = 1103527590; shifting right by 16 and
  // keeping 15 bits leaves 16838.
  EXPECT_EQ(appOtherRand(), 16838);
  EXPECT_EQ(appOtherRand(), 5758);
  EXPECT_EQ(appOtherRand(), 10113);
  // Reference generator with wrap-around.
  uOtherRandSeed = 0xDEADBEEF;
  uint64_t Seed = 0xDEADBEEF;
  for (int i = 0; i < 1000; i++) {
    // The product of a 32-bit seed and the multiplier fits in 64 bits, so the mask alone
    // reproduces 32-bit wrap-around.
    Seed = (Seed * 1103515245ull + 12345ull) & 0xFFFFFFFFull;
    const INT R = appOtherRand();
    ASSERT_EQ(R, (INT)((Seed >> 16) & 0x7FFF));
    ASSERT_GE(R, 0);
    ASSERT_LE(R, 32767);
  }
}

// A range as a package stores it: its ends in the stored order.
static FRange StoredRange(FLOAT Min, FLOAT Max) {
  // The fields are set directly because the constructor with two ends would sort them, and the
  // tests need ranges whose Min is the larger end.
  FRange R;
  R.Min = Min;
  R.Max = Max;
  return R;
}

TEST(MathRandomTest, TheTwoEndConstructorPutsTheSmallerFirst) {
  const struct {
    FLOAT A, B, Min, Max;
  } Cases[] = {{2.f, -3.f, -3.f, 2.f}, {-3.f, 2.f, -3.f, 2.f}, {1.5f, 1.5f, 1.5f, 1.5f}, {0.5f, 0.2f, 0.2f, 0.5f}};
  for (const auto& C : Cases) {
    const FRange R(C.A, C.B);
    EXPECT_EQ(R.Min, C.Min) << C.A << " " << C.B;
    EXPECT_EQ(R.Max, C.Max) << C.A << " " << C.B;
  }
}

TEST(MathRandomTest, RangesDrawFromOtherRand) {
  // GetMin, GetMax and Size give the ordered view, 2, 10 and 8, although the fields hold 10 and 2.
  const FRange R = StoredRange(10.f, 2.f);
  EXPECT_EQ(R.GetMin(), 2.f);
  EXPECT_EQ(R.GetMax(), 10.f);
  EXPECT_EQ(R.Size(), 8.f);
  EXPECT_FALSE(R.IsZero());
  EXPECT_TRUE(FRange(0.f, 0.f).IsZero());
  FRange S = R;
  // Scaling acts on the stored ends and keeps their order, so Min remains the larger one.
  S *= 0.5f;
  EXPECT_EQ(S.Min, 5.f);
  EXPECT_EQ(S.Max, 1.f);

  // Every draw advances the global seed, so it is reset before each expected value to start again
  // from 16838.
  uOtherRandSeed = 1;
  // Max + (Min - Max) * r / 32767 with r = 16838.
  EXPECT_NEAR(R.GetOtherRand(), 2.0 + 8.0 * 16838.0 / 32767.0, 1e-5);

  // The vector draws Z first, then Y, then X.
  uOtherRandSeed = 1;
  // With stored ends 32767 and 0 each component equals the raw draw, 0 + 32767 * r / 32767 = r,
  // which shows directly which axis drew first.
  const FRangeVector V(StoredRange(32767.f, 0.f), StoredRange(32767.f, 0.f), StoredRange(32767.f, 0.f));
  const FVector Draw = V.GetOtherRand();
  EXPECT_NEAR(Draw.Z, 16838.0, 1e-2);
  EXPECT_NEAR(Draw.Y, 5758.0, 1e-2);
  EXPECT_NEAR(Draw.X, 10113.0, 1e-2);

  // The other generators: appFrand and appSRand, in the same order.
  appRandInit(1);
  EXPECT_NEAR(R.GetRand(), 2.0 + 8.0 * 16838.0 / 32767.0, 1e-5);
  appRandInit(1);
  const FVector RandDraw = V.GetRand();
  EXPECT_NEAR(RandDraw.Z, 16838.0, 1e-2);
  EXPECT_NEAR(RandDraw.Y, 5758.0, 1e-2);
  EXPECT_NEAR(RandDraw.X, 10113.0, 1e-2);
  appSRandInit(0);
  // The fraction is the low 23 bits divided by 2^23, so it stays below 1: 1663851 / 8388608 is
  // about 0.198, which puts the draw near 3.587.
  const double FirstS = (double)(907633515u & 0x7FFFFF) / 8388608.0;
  EXPECT_NEAR(R.GetSRand(), 2.0 + 8.0 * FirstS, 1e-5);

  FRangeVector W = V;
  EXPECT_FALSE(W.IsZero());
  W *= 0.f;
  EXPECT_TRUE(W.IsZero());
}

TEST(MathGlobalsTest, StaticValues) {
  EXPECT_TRUE(GVecZero.IsZero());
  EXPECT_TRUE(GRotZero.IsZero());
  EXPECT_EQ(XVector, FVector(1, 0, 0));
  EXPECT_EQ(YVector, FVector(0, 1, 0));
  EXPECT_EQ(ZVector, FVector(0, 0, 1));
  EXPECT_EQ(GColorBlack, FColor(0, 0, 0, 255));
  EXPECT_EQ(GColorBlackAlphaZero, FColor(0, 0, 0, 0));
  EXPECT_EQ(GColorWhite, FColor(255, 255, 255, 255));
  EXPECT_EQ(GColorWhiteAlpha255, FColor(255, 255, 255, 255));

  EXPECT_EQ(GMath.WorldMin, FVector(-32700, -32700, -32700));
  EXPECT_EQ(GMath.WorldMax, FVector(32700, 32700, 32700));
  EXPECT_TRUE(GMath.UnitCoords.Origin.IsZero());
  EXPECT_EQ(GMath.UnitCoords.XAxis, FVector(1, 0, 0));
  EXPECT_EQ(GMath.UnitCoords.YAxis, FVector(0, 1, 0));
  EXPECT_EQ(GMath.UnitCoords.ZAxis, FVector(0, 0, 1));
  EXPECT_EQ(GMath.UnitScale.Scale, FVector(1, 1, 1));
  EXPECT_EQ(GMath.UnitScale.SheerRate, 0.f);
  EXPECT_EQ(GMath.UnitScale.SheerAxis, 5);
  EXPECT_TRUE(GMath.ViewCoords.Origin.IsZero());
  // The view axes X, Y and Z lie along world +Y, -Z and +X. Here XAxis ^ YAxis is the opposite of
  // ZAxis, so the handedness differs from that of UnitCoords.
  EXPECT_EQ(GMath.ViewCoords.XAxis, FVector(0, 1, 0));
  EXPECT_EQ(GMath.ViewCoords.YAxis, FVector(0, 0, -1));
  EXPECT_EQ(GMath.ViewCoords.ZAxis, FVector(1, 0, 0));
  EXPECT_EQ(GMath.SinCosTable(), nullptr);
}

TEST(MathCheckResultTest, Constructors) {
  // Building the object over a junk pattern shows that the default constructor itself clears these
  // three fields; on fresh memory they might be zero by luck.
  alignas(16) unsigned char Raw[sizeof(FCheckResult)];
  memset(Raw, 0xCD, sizeof(Raw));
  FCheckResult* Empty = new (Raw) FCheckResult();
  EXPECT_EQ(Empty->Primitive, nullptr);
  EXPECT_EQ(Empty->Material, nullptr);
  EXPECT_EQ(Empty->ResultFlags, 0u);

  FCheckResult Tail(0.25f);
  // The second argument becomes the next link, so Hit leads to Tail, and Tail, built without one,
  // ends the list.
  FCheckResult Hit(1.f, &Tail);
  EXPECT_EQ(Hit.GetNext(), &Tail);
  EXPECT_EQ(Tail.GetNext(), nullptr);
  EXPECT_EQ(Hit.Actor, nullptr);
  EXPECT_TRUE(Hit.Location.IsZero());
  EXPECT_TRUE(Hit.Normal.IsZero());
  EXPECT_EQ(Hit.Primitive, nullptr);
  EXPECT_EQ(Hit.Time, 1.f);
  EXPECT_EQ(Tail.Time, 0.25f);
  // Item starts at -1, unlike the other fields, which start at zero or null apart from Time.
  EXPECT_EQ(Hit.Item, -1);
  EXPECT_EQ(Hit.Material, nullptr);
  EXPECT_EQ(Hit.ResultFlags, 0u);
  EXPECT_EQ(Hit.HitColor, FColor(0, 0, 0, 0));
  EXPECT_EQ(Hit.BoneName, NAME_None);

  FCheckResult Copy(0.f);
  Hit.Location = FVector(1, 2, 3);
  Hit.Item = 42;
  Hit.HitColor = FColor(1, 2, 3, 4);
  Copy = Hit;
  // Assignment copies the link as well, so Copy and Hit both point to the same Tail; the rest of
  // the list is not duplicated.
  EXPECT_EQ(Copy.GetNext(), &Tail);
  EXPECT_EQ(Copy.Location, FVector(1, 2, 3));
  EXPECT_EQ(Copy.Item, 42);
  EXPECT_EQ(Copy.HitColor, FColor(1, 2, 3, 4));
}
