// 4x4 matrices with row vectors, the derived matrices, and the transforms of
// planes, boxes and spheres.
#include "Core/Foundation/MathTypes.h"
#include "Tests/Core/Foundation/MathTestUtil.h"

#include <gtest/gtest.h>

using namespace MathTest;

namespace {

// Rotation matrices and rotated frames take their sines from the GMath table, so it has to be
// filled before a test body runs. Repeating the call for each test keeps the existing table.
class MathMatrixTest : public testing::Test {
protected:
  void SetUp() override { GMath.InitSinCosTable(); }
};

// Reference matrix in doubles, indexed [row][column] like FMatrix::M. It stays a plain aggregate
// so that expected values can be written as nested braces.
struct DMat {
  double M[4][4];
};

// Widening float to double is exact, so the reference arithmetic starts from the very values the
// tested code uses.
DMat DM(const FMatrix& F) {
  DMat R;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) R.M[i][j] = F.M[i][j];
  return R;
}

// Row of A times column of B, so with row vectors A applies first. The braces on R matter: the
// sums accumulate with += and need a zeroed start.
DMat DMul(const DMat& A, const DMat& B) {
  DMat R{};
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      for (int k = 0; k < 4; k++) R.M[i][j] += A.M[i][k] * B.M[k][j];
  return R;
}

// Determinant by Gaussian elimination with partial pivoting.
double DDet(DMat A) {
  double Det = 1;
  for (int c = 0; c < 4; c++) {
    int Pivot = c;
    for (int r = c + 1; r < 4; r++)
      if (std::fabs(A.M[r][c]) > std::fabs(A.M[Pivot][c])) Pivot = r;
    // The pivot is the largest remaining entry of the column, so a zero here means the rest of the
    // column is zero and the matrix is singular. Returning now also avoids the division below.
    if (A.M[Pivot][c] == 0) return 0;
    if (Pivot != c) {
      for (int j = 0; j < 4; j++) std::swap(A.M[c][j], A.M[Pivot][j]);
      // Each row swap flips the determinant's sign. For GSample column 0 holds 2, 0.25, -1, 4, so
      // row 3 is swapped up and Det becomes -1, then -4 after the pivot is multiplied in.
      Det = -Det;
    }
    Det *= A.M[c][c];
    for (int r = c + 1; r < 4; r++) {
      // F must be read before the inner loop clears A.M[r][c]. The elimination works on the
      // by-value parameter, so the caller's matrix keeps its contents.
      const double F = A.M[r][c] / A.M[c][c];
      for (int j = c; j < 4; j++) A.M[r][j] -= F * A.M[c][j];
    }
  }
  return Det;
}

// A Tol of 0 demands exact equality, which suits cases whose entries need no rounding; What labels
// the failing matrix.
void ExpectMatNear(const FMatrix& F, const DMat& E, double Tol, const char* What = "") {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(F.M[i][j], E.M[i][j], Tol) << What << " [" << i << "][" << j << "]";
}

DMat DIdentity() {
  DMat R{};
  for (int i = 0; i < 4; i++) R.M[i][i] = 1;
  return R;
}

// Affine: the fourth column is 0, 0, 0, 1 and row 3 holds the translation.
const FMatrix GSample(FPlane(2, 0.5f, -1, 0), FPlane(0.25f, 3, 1, 0), FPlane(-1, 2, 1.5f, 0), FPlane(4, -5, 6, 1));
// The fourth column is not 0, 0, 0, 1, so code that assumes an affine matrix fails on this one.
const FMatrix GProjective(FPlane(1, 2, 3, 0.5f), FPlane(0, 1, 4, -1), FPlane(5, 6, 0, 2), FPlane(1, 0, 1, 3));

}  // namespace

TEST_F(MathMatrixTest, ProductsAndTransforms) {
  // Both orders are listed because the product does not commute.
  const FMatrix Pairs[][2] = {{GSample, GProjective}, {GProjective, GSample}, {FMatrix::Identity, GSample}};
  for (const auto& P : Pairs) {
    const FMatrix AB = P[0] * P[1];
    ExpectMatNear(AB, DMul(DM(P[0]), DM(P[1])), 1e-4, "product");
    FMatrix InPlace = P[0];
    // The left operand is also the destination here, so overwriting elements that are still to be
    // read would show up as a difference from AB.
    InPlace *= P[1];
    EXPECT_EQ(InPlace, AB);
    // A point through A * B goes through A first, then B.
    const FVector V(1.5f, -2, 0.25f);
    // The intermediate result stays an FPlane to carry its W. Through GProjective this V gets W =
    // 0.75 + 2 + 0.5 + 3 = 6.25, and dropping it would break the chain.
    const FPlane Through = P[1].TransformFPlane(P[0].TransformFPlane(FPlane(V, 1)));
    const FPlane Direct = AB.TransformFPlane(FPlane(V, 1));
    EXPECT_NEAR(Through.X, Direct.X, 1e-3);
    EXPECT_NEAR(Through.Y, Direct.Y, 1e-3);
    EXPECT_NEAR(Through.Z, Direct.Z, 1e-3);
    EXPECT_NEAR(Through.W, Direct.W, 1e-3);
  }
  // Row vector on the left: component j = sum over i of P[i] * M[i][j].
  const FPlane P(1, -2, 3, 0.5f);
  const FPlane R = GProjective.TransformFPlane(P);
  const double p[4] = {1, -2, 3, 0.5};
  // For j = 0 the sum is 1 + 0 + 15 + 0.5 = 16.5; a column-vector convention would give 6.25, so
  // the two cannot be confused.
  double e[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 4; i++) e[j] += p[i] * GProjective.M[i][j];
  EXPECT_NEAR(R.X, e[0], 1e-5);
  EXPECT_NEAR(R.Y, e[1], 1e-5);
  EXPECT_NEAR(R.Z, e[2], 1e-5);
  EXPECT_NEAR(R.W, e[3], 1e-5);
  // Points take the translation row, normals do not.
  ExpectNear(GSample.TransformFVector(FVector(0, 0, 0)), DVec{4, -5, 6}, 0);
  ExpectNear(GSample.TransformNormal(FVector(1, 0, 0)), DVec{2, 0.5, -1}, 0);
  // Row 0 plus the translation row: (2 + 4, 0.5 - 5, -1 + 6). These values are exact in float,
  // hence the zero tolerance.
  ExpectNear(GSample.TransformFVector(FVector(1, 0, 0)), DVec{6, -4.5, 5}, 0);

  EXPECT_TRUE(GSample == GSample);
  FMatrix Other = GSample;
  // The last element is the one changed, so a comparison that stops early would miss it.
  Other.M[3][3] = 2;
  EXPECT_FALSE(GSample == Other);
  EXPECT_TRUE(GSample != Other);
  FMatrix Id = GSample;
  Id.SetIdentity();
  EXPECT_EQ(Id, FMatrix::Identity);
  ExpectMatNear(FMatrix::Identity, DIdentity(), 0);

  const FMatrix T = GProjective.Transpose();
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(T.M[i][j], GProjective.M[j][i]);
}

TEST_F(MathMatrixTest, DeterminantAndInverse) {
  // The last case mirrors X, giving the determinant -1 * 0.5 * 2 = -1, so a lost sign is noticed.
  const FMatrix Cases[] = {GSample, GProjective, FRotationMatrix(FRotator(1000, 2000, 3000)), FScaleMatrix(FVector(2, 3, 4)),
                           FTranslationMatrix(FVector(1, 2, 3)) * FScaleMatrix(FVector(-1, 0.5f, 2))};
  for (const FMatrix& M : Cases) {
    const double Det = DDet(DM(M));
    // The tolerance grows with the result: the scale matrix has determinant 24 and may be off by
    // 0.0025, while values near zero keep 1e-4.
    EXPECT_NEAR(M.Determinant(), Det, 1e-4 * (1 + std::fabs(Det)));
    const FMatrix Inv = M.Inverse();
    ExpectMatNear(M * Inv, DIdentity(), 1e-4, "M * Inverse");
    ExpectMatNear(Inv * M, DIdentity(), 1e-4, "Inverse * M");
  }
  // Singular matrices give the identity.
  const FMatrix Singular[] = {
      FMatrix(FPlane(1, 2, 3, 4), FPlane(2, 4, 6, 8), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1)),
      FMatrix(FPlane(1, 0, 0, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 1)),
      FScaleMatrix(FVector(1, 0, 1)),
  };
  for (const FMatrix& M : Singular) {
    EXPECT_EQ(M.Determinant(), 0.f);
    // The fallback looks like a genuine result, so a caller that must tell a singular matrix from
    // the identity has to look at Determinant.
    EXPECT_EQ(M.Inverse(), FMatrix::Identity);
  }
}

TEST_F(MathMatrixTest, TransposeAdjointAndPlaneTransform) {
  const FMatrix M = GSample;
  const FMatrix TA = M.TransposeAdjoint();
  // The cofactors of the upper 3x3: det * inverse transposed.
  double A[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) A[i][j] = M.M[i][j];
  const double Det3 = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) - A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                      A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
  // A * TA^T = det * I is the defining property of the cofactor matrix.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double Sum = 0;
      // TA is indexed [j][k], which multiplies by its transpose. Swapping the indices would test
      // for the adjugate, the transpose of the cofactor matrix.
      for (int k = 0; k < 3; k++) Sum += A[i][k] * TA.M[j][k];
      EXPECT_NEAR(Sum, i == j ? Det3 : 0.0, 1e-4) << i << j;
    }
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(TA.M[i][3], 0.f);
    // GSample has a translation in row 3, and it must not carry over into the adjoint.
    EXPECT_EQ(TA.M[3][i], 0.f);
  }
  EXPECT_EQ(TA.M[3][3], 1.f);

  // A plane moved by a matrix still holds the moved points.
  const FMatrix Movers[] = {GSample, FScaleMatrix(FVector(-1, 2, 3)) * FTranslationMatrix(FVector(5, 0, -2)),
                            FRotationMatrix(FRotator(3000, -7000, 12000)) * FTranslationMatrix(FVector(1, 2, 3))};
  const FPlane Planes[] = {{0, 0, 1, 4}, {0.6f, 0.8f, 0, -2}, {0.48f, -0.6f, 0.64f, 10}};
  for (const FMatrix& Mv : Movers) {
    const FLOAT Det = Mv.Determinant();
    const FMatrix Adj = Mv.TransposeAdjoint();
    for (const FPlane& P : Planes) {
      const FPlane Moved = P.TransformByUsingAdjointT(Mv, Det, Adj);
      EXPECT_NEAR(Len(D(Moved)), 1.0, 1e-5);
      FVector U, W;
      P.FindBestAxisVectors(U, W);
      // The sample normals have unit length, so normal times W is a point on the plane, the one
      // nearest the origin.
      const FVector Base = FVector(P.X, P.Y, P.Z) * P.W;
      // Three points that are not in line fix the plane, so a wrong tilt cannot pass as it could
      // with Base alone.
      const FVector OnPlane[] = {Base, Base + U * 3.f, Base + W * -2.f + U};
      for (const FVector& Q : OnPlane) EXPECT_NEAR(Moved.PlaneDot(Mv.TransformFVector(Q)), 0, 1e-3);
      // The front side stays the front side.
      const FVector Front = Base + FVector(P.X, P.Y, P.Z);
      // The mirroring mover has determinant -6, which turns the cofactor normal round. The
      // on-plane checks would still pass then; only this one shows that the sign of Det was used.
      EXPECT_GT(Moved.PlaneDot(Mv.TransformFVector(Front)), 0);
    }
  }
}

TEST_F(MathMatrixTest, CoordsAndRemoveScaling) {
  const FCoords C = GSample.Coords();
  // The axes are the columns of the upper 3x3, whereas the origin is row 3 taken unchanged.
  EXPECT_EQ(C.XAxis, FVector(2, 0.25f, -1));
  EXPECT_EQ(C.YAxis, FVector(0.5f, 3, 2));
  EXPECT_EQ(C.ZAxis, FVector(-1, 1, 1.5f));
  EXPECT_EQ(C.Origin, FVector(4, -5, 6));

  FMatrix M(FPlane(2, 0, 0, 7), FPlane(0, 0, 0, 8), FPlane(3, 4, 0, 9), FPlane(10, 11, 12, 13));
  // RemoveScaling works in place and returns the result too, so Copy and M must match.
  const FMatrix Copy = M.RemoveScaling();
  EXPECT_EQ(Copy, M);
  // Row 2 has length 5, so (3, 4, 0) becomes (0.6, 0.8, 0). The zero row, the fourth column and
  // row 3 stay as they were.
  ExpectMatNear(M, DMat{{{1, 0, 0, 7}, {0, 0, 0, 8}, {0.6, 0.8, 0, 9}, {10, 11, 12, 13}}}, 1e-7);
  // Tiny rows (squared length not above 1e-8) stay.
  FMatrix Tiny(FPlane(1e-5f, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 1));
  Tiny.RemoveScaling();
  // The squared length is 1e-10, below the limit, so the value must survive exactly.
  EXPECT_EQ(Tiny.M[0][0], 1e-5f);
}

TEST_F(MathMatrixTest, RotationMatrices) {
  // 16384 is a quarter of the 65536 units in a turn, so X goes to +Y and Y to -X.
  const FRotationMatrix Yaw(FRotator(0, 16384, 0));
  ExpectMatNear(Yaw, DMat{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, 1e-6, "yaw");
  EXPECT_EQ(Yaw.M[2][0], 0.f);
  EXPECT_EQ(Yaw.M[2][1], 0.f);
  EXPECT_EQ(Yaw.M[2][2], 1.f);

  const FRotator Cases[] = {{0, 0, 0},         {1000, 2000, 3000}, {-5000, 40000, 100}, {8192, -8192, 4096},
                            {12000, 33333, -9999}, {640, 6400, 64000}, {16384, 0, 0},       {0, 0, 16384}};
  for (const FRotator& R : Cases) {
    const DFrame F = RotationAxes(R.Pitch, R.Yaw, R.Roll);
    const FRotationMatrix M(R);
    // The reference axes do not come from the table, so the tolerance allows for its error. The
    // comparisons below at 1e-6 are between results that share the table.
    ExpectMatNear(M, DMat{{{F.X.X, F.X.Y, F.X.Z, 0}, {F.Y.X, F.Y.Y, F.Y.Z, 0}, {F.Z.X, F.Z.Y, F.Z.Z, 0}, {0, 0, 0, 1}}}, 3e-4, "rot");
    // Row 0 is the forward direction; the rows are the axes of UnitCoords / R,
    // the columns those of UnitCoords * R.
    ExpectNear(M.TransformNormal(FVector(1, 0, 0)), D(R.Vector()), 1e-6);
    const FCoords Un = GMath.UnitCoords / R, Mul = GMath.UnitCoords * R;
    ExpectNear(Un.XAxis, DVec{M.M[0][0], M.M[0][1], M.M[0][2]}, 1e-6, "row 0");
    ExpectNear(Un.YAxis, DVec{M.M[1][0], M.M[1][1], M.M[1][2]}, 1e-6, "row 1");
    ExpectNear(Un.ZAxis, DVec{M.M[2][0], M.M[2][1], M.M[2][2]}, 1e-6, "row 2");
    ExpectNear(Mul.XAxis, DVec{M.M[0][0], M.M[1][0], M.M[2][0]}, 1e-6, "column 0");
    ExpectNear(Mul.YAxis, DVec{M.M[0][1], M.M[1][1], M.M[2][1]}, 1e-6, "column 1");
    ExpectNear(Mul.ZAxis, DVec{M.M[0][2], M.M[1][2], M.M[2][2]}, 1e-6, "column 2");
    // The inverse rotation undoes it, up to the table's precision.
    const FInverseRotationMatrix Inv(R);
    ExpectMatNear(M * Inv, DIdentity(), 1e-3, "M * Inv");
    ExpectMatNear(Inv, DMat{{{F.X.X, F.Y.X, F.Z.X, 0}, {F.X.Y, F.Y.Y, F.Z.Y, 0}, {F.X.Z, F.Y.Z, F.Z.Z, 0}, {0, 0, 0, 1}}}, 1e-3, "inv");
  }
  // On multiples of 64 units the table is symmetric and the product is exact
  // to rounding.
  const FRotator Aligned[] = {{64, 128, 192}, {6400, -12800, 25600}, {-640, 32768, 16384}};
  for (const FRotator& R : Aligned) ExpectMatNear(FRotationMatrix(R) * FInverseRotationMatrix(R), DIdentity(), 5e-6, "aligned");
}

TEST_F(MathMatrixTest, SimpleMatrices) {
  ExpectMatNear(FTranslationMatrix(FVector(1, 2, 3)), DMat{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}, 0);
  ExpectMatNear(FScaleMatrix(FVector(2, 3, 4)), DMat{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}}, 0);
  // Z becomes (z + 10) * 0.5, which puts 10 * 0.5 = 5 in the translation row.
  ExpectMatNear(FOrthoMatrix(4, 8, 0.5f, 10), DMat{{{0.25, 0, 0, 0}, {0, 0.125, 0, 0}, {0, 0, 0.5, 0}, {0, 0, 5, 1}}}, 0);
  // Translation then scale, left to right.
  const FMatrix TS = FTranslationMatrix(FVector(1, 2, 3)) * FScaleMatrix(FVector(2, 2, 2));
  // (1 + 1) * 2 = 4, (1 + 2) * 2 = 6, (1 + 3) * 2 = 8. Scaling first would give 3, 4, 5.
  ExpectNear(TS.TransformFVector(FVector(1, 1, 1)), DVec{4, 6, 8}, 0);
}

TEST_F(MathMatrixTest, BoxesAndSpheresThroughTransforms) {
  const FBox Unit(FVector(-1, -1, -1), FVector(1, 1, 1));
  // A turn of an eighth about Z widens X and Y to sqrt(2).
  const FMatrix Turn = FRotationMatrix(FRotator(0, 8192, 0)) * FTranslationMatrix(FVector(10, 0, 0));
  const FBox B = Unit.TransformBy(Turn);
  EXPECT_EQ(B.IsValid, 1);
  const double R2 = std::sqrt(2.0);
  ExpectNear(B.Min, DVec{10 - R2, -R2, -1}, 1e-4);
  ExpectNear(B.Max, DVec{10 + R2, R2, 1}, 1e-4);
  // Through a frame the corners go in as points.
  const FCoords F = GMath.UnitCoords / FRotator(0, 8192, 0) * FVector(10, 0, 0);
  const FBox C = Unit.TransformBy(F);
  EXPECT_EQ(C.IsValid, 1);
  const FVector Corners[] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
  // The bounds start inverted and far out, so the first corner replaces all of them.
  FVector Lo(1e9f, 1e9f, 1e9f), Hi(-1e9f, -1e9f, -1e9f);
  for (const FVector& K : Corners) {
    const FVector T = K.TransformPointBy(F);
    Lo = FVector(std::min(Lo.X, T.X), std::min(Lo.Y, T.Y), std::min(Lo.Z, T.Z));
    Hi = FVector(std::max(Hi.X, T.X), std::max(Hi.Y, T.Y), std::max(Hi.Z, T.Z));
  }
  EXPECT_EQ(C.Min, Lo);
  EXPECT_EQ(C.Max, Hi);
  // The cube moved to x in 9..11, then seen along the turned axes.
  const double H = std::sqrt(0.5);
  // The turned X axis is (H, H, 0), so x + y from 8 to 12 gives 8H to 12H; Y is (-H, H, 0), and y
  // - x gives -12H to -8H.
  ExpectNear(C.Min, DVec{8 * H, -12 * H, -1}, 1e-3);
  ExpectNear(C.Max, DVec{12 * H, -8 * H, 1}, 1e-3);

  const FSphere S(FVector(1, 2, 3), 2.f);
  // The scale comes first so that the rows keep lengths 1, 3 and 2: the rotation after it does not
  // change them.
  const FMatrix M = FScaleMatrix(FVector(1, 3, 2)) * FRotationMatrix(FRotator(1000, 2000, 3000)) * FTranslationMatrix(FVector(5, 5, 5));
  const FSphere T = S.TransformBy(M);
  ExpectNear(T, D(M.TransformFVector(FVector(1, 2, 3))), 1e-5);
  EXPECT_NEAR(T.W, 2.0 * 3.0, 1e-3);  // the largest row scale
}
