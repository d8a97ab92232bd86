// 4x4 matrices (row vectors) and the transforms of planes, boxes and spheres.
#include "Core/Foundation/MathTypes.h"

// Besides serving SetIdentity, this is what Inverse returns for a singular matrix.
const FMatrix FMatrix::Identity(FPlane(1.f, 0.f, 0.f, 0.f), FPlane(0.f, 1.f, 0.f, 0.f), FPlane(0.f, 0.f, 1.f, 0.f),
                                FPlane(0.f, 0.f, 0.f, 1.f));

void FMatrix::SetIdentity() { *this = Identity; }

// With row vectors the product applies this matrix first and Other second. The sum is built in a
// local, so either operand may also be the destination of the assignment.
FMatrix FMatrix::operator*(const FMatrix& Other) const {
  FMatrix Result;
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      Result.M[i][j] = M[i][0] * Other.M[0][j] + M[i][1] * Other.M[1][j] + M[i][2] * Other.M[2][j] + M[i][3] * Other.M[3][j];
  return Result;
}

// Compares exactly, with no tolerance: matrices that differ only by rounding are unequal, and one
// holding a NaN is unequal even to itself.
bool FMatrix::operator==(const FMatrix& Other) const {
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      if (M[i][j] != Other.M[i][j]) return false;
  return true;
}

FMatrix FMatrix::Transpose() const {
  FMatrix Result;
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++) Result.M[i][j] = M[j][i];
  return Result;
}

// The determinant of the 3x3 left when row Row and column Col are struck out.
static FLOAT Minor3(const FMatrix& Mat, INT Row, INT Col) {
  // R and C collect the three surviving indices in ascending order; Row = 1 gives R = {0, 2, 3}.
  // The cofactor sign is left to the callers.
  INT R[3], C[3];
  for (INT i = 0, n = 0; i < 4; i++)
    if (i != Row) R[n++] = i;
  for (INT j = 0, n = 0; j < 4; j++)
    if (j != Col) C[n++] = j;
  const FLOAT(&M)[4][4] = Mat.M;
  return M[R[0]][C[0]] * (M[R[1]][C[1]] * M[R[2]][C[2]] - M[R[1]][C[2]] * M[R[2]][C[1]]) -
         M[R[0]][C[1]] * (M[R[1]][C[0]] * M[R[2]][C[2]] - M[R[1]][C[2]] * M[R[2]][C[0]]) +
         M[R[0]][C[2]] * (M[R[1]][C[0]] * M[R[2]][C[1]] - M[R[1]][C[1]] * M[R[2]][C[0]]);
}

// Expands along row 0, with the alternating cofactor signs written out.
FLOAT FMatrix::Determinant() const {
  return M[0][0] * Minor3(*this, 0, 0) - M[0][1] * Minor3(*this, 0, 1) + M[0][2] * Minor3(*this, 0, 2) -
         M[0][3] * Minor3(*this, 0, 3);
}

// Divides the transposed cofactor matrix by the determinant. Only a determinant of exactly zero
// takes the Identity fallback, so a caller that must tell a singular matrix apart has to test
// Determinant itself; a tiny nonzero determinant still gives very large elements.
FMatrix FMatrix::Inverse() const {
  const FLOAT Det = Determinant();
  if (Det == 0.f) return Identity;
  const FLOAT RDet = 1.f / Det;
  FMatrix Result;
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++) {
      const FLOAT Cofactor = ((i + j) & 1) ? -Minor3(*this, i, j) : Minor3(*this, i, j);
      // The swapped indices do the transposing: the cofactor of row i, column j lands in row j,
      // column i.
      Result.M[j][i] = Cofactor * RDet;
    }
  return Result;
}

// Builds the cofactors of the upper 3x3, which equal the determinant times the inverse transpose.
// That is the matrix that keeps normals perpendicular to their surface under uneven scaling, and
// TransformByUsingAdjointT takes it as TA. There is no division, so a singular matrix is accepted.
FMatrix FMatrix::TransposeAdjoint() const {
  FMatrix Result;
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 3; j++) {
      // Taking the next two indices cyclically puts the cofactor sign into the order of the terms.
      // For i = 0, j = 1 the result is M[1][2] * M[2][0] - M[1][0] * M[2][2], already negated.
      const INT i1 = (i + 1) % 3, i2 = (i + 2) % 3;
      const INT j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      Result.M[i][j] = M[i1][j1] * M[i2][j2] - M[i1][j2] * M[i2][j1];
    }
  for (INT i = 0; i < 3; i++) {
    Result.M[i][3] = 0.f;
    Result.M[3][i] = 0.f;
  }
  Result.M[3][3] = 1.f;
  return Result;
}

// The axes are read from the columns of the 3x3, the same layout FCoords::Matrix writes.
FCoords FMatrix::Coords() const {
  FCoords Result;
  Result.XAxis = FVector(M[0][0], M[1][0], M[2][0]);
  Result.YAxis = FVector(M[0][1], M[1][1], M[2][1]);
  Result.ZAxis = FVector(M[0][2], M[1][2], M[2][2]);
  Result.Origin = FVector(M[3][0], M[3][1], M[3][2]);
  return Result;
}

// Scales each of the first three rows to unit length in place; the translation row and the last
// column stay as they are. A row (0, 3, 4) has square sum 25 and becomes (0, 0.6, 0.8).
FMatrix FMatrix::RemoveScaling() {
  for (INT i = 0; i < 3; i++) {
    const FLOAT SquareSum = M[i][0] * M[i][0] + M[i][1] * M[i][1] + M[i][2] * M[i][2];
    // A row no longer than about 0.0001 is left alone, which also avoids dividing by zero.
    if (SquareSum > 1e-8f) {
      const FLOAT Scale = 1.f / appSqrt(SquareSum);
      M[i][0] *= Scale;
      M[i][1] *= Scale;
      M[i][2] *= Scale;
    }
  }
  return *this;
}

// The product roll x pitch x yaw multiplied out, so a row vector is rolled first and yawed last.
// Row 0 is the direction FRotator::Vector returns.
FRotationMatrix::FRotationMatrix(const FRotator& Rot) {
  const FLOAT SR = GMath.SinTab(Rot.Roll), CR = GMath.CosTab(Rot.Roll);
  const FLOAT SP = GMath.SinTab(Rot.Pitch), CP = GMath.CosTab(Rot.Pitch);
  const FLOAT SY = GMath.SinTab(Rot.Yaw), CY = GMath.CosTab(Rot.Yaw);

  M[0][0] = CP * CY;
  M[0][1] = CP * SY;
  M[0][2] = SP;
  M[0][3] = 0.f;

  M[1][0] = SR * SP * CY - CR * SY;
  M[1][1] = SR * SP * SY + CR * CY;
  M[1][2] = -SR * CP;
  M[1][3] = 0.f;

  M[2][0] = -(CR * SP * CY + SR * SY);
  M[2][1] = CY * SR - CR * SP * SY;
  M[2][2] = CR * CP;
  M[2][3] = 0.f;

  M[3][0] = 0.f;
  M[3][1] = 0.f;
  M[3][2] = 0.f;
  M[3][3] = 1.f;
}

// Yaw x Pitch x Roll, each built from the negated angle.
FInverseRotationMatrix::FInverseRotationMatrix(const FRotator& Rot) {
  // Negating through unsigned arithmetic wraps, whereas negating the smallest INT directly would
  // overflow.
  const INT NegYaw = (INT)(0u - (DWORD)Rot.Yaw);
  const INT NegPitch = (INT)(0u - (DWORD)Rot.Pitch);
  const INT NegRoll = (INT)(0u - (DWORD)Rot.Roll);
  const FLOAT CY = GMath.CosTab(NegYaw), SY = GMath.SinTab(NegYaw);
  const FLOAT CP = GMath.CosTab(NegPitch), SP = GMath.SinTab(NegPitch);
  const FLOAT CR = GMath.CosTab(NegRoll), SR = GMath.SinTab(NegRoll);
  const FMatrix Yaw(FPlane(CY, SY, 0.f, 0.f), FPlane(-SY, CY, 0.f, 0.f), FPlane(0.f, 0.f, 1.f, 0.f), FPlane(0.f, 0.f, 0.f, 1.f));
  const FMatrix Pitch(FPlane(CP, 0.f, SP, 0.f), FPlane(0.f, 1.f, 0.f, 0.f), FPlane(-SP, 0.f, CP, 0.f), FPlane(0.f, 0.f, 0.f, 1.f));
  const FMatrix Roll(FPlane(1.f, 0.f, 0.f, 0.f), FPlane(0.f, CR, -SR, 0.f), FPlane(0.f, SR, CR, 0.f), FPlane(0.f, 0.f, 0.f, 1.f));
  // The factors stand in the opposite order to FRotationMatrix, because undoing a chain of
  // rotations starts with the last one applied.
  static_cast<FMatrix&>(*this) = Yaw * Pitch * Roll;
}

FTranslationMatrix::FTranslationMatrix(const FVector& Delta)
    : FMatrix(FPlane(1.f, 0.f, 0.f, 0.f), FPlane(0.f, 1.f, 0.f, 0.f), FPlane(0.f, 0.f, 1.f, 0.f), FPlane(Delta.X, Delta.Y, Delta.Z, 1.f)) {}

FScaleMatrix::FScaleMatrix(const FVector& Scale)
    : FMatrix(FPlane(Scale.X, 0.f, 0.f, 0.f), FPlane(0.f, Scale.Y, 0.f, 0.f), FPlane(0.f, 0.f, Scale.Z, 0.f), FPlane(0.f, 0.f, 0.f, 1.f)) {}

// Depth becomes (z + ZOffset) * ZScale: with ZScale 0.5 and ZOffset 10, z = 2 gives 1 + 5 = 6.
// Width and Height must not be zero.
FOrthoMatrix::FOrthoMatrix(FLOAT Width, FLOAT Height, FLOAT ZScale, FLOAT ZOffset)
    : FMatrix(FPlane(1.f / Width, 0.f, 0.f, 0.f), FPlane(0.f, 1.f / Height, 0.f, 0.f), FPlane(0.f, 0.f, ZScale, 0.f),
              FPlane(0.f, 0.f, ZOffset * ZScale, 1.f)) {}

// Expects TA to be M's TransposeAdjoint and DetM its determinant, of which only the sign matters.
// The plane's normal must have unit length, since normal * W is taken as a point on the plane.
FPlane FPlane::TransformByUsingAdjointT(const FMatrix& M, FLOAT DetM, const FMatrix& TA) const {
  FVector NewNormal = TA.TransformNormal(*this).SafeNormal();
  // TA carries the determinant as a factor, so a mirroring matrix reverses the normal; this turns
  // it back.
  if (DetM < 0.f) NewNormal *= -1.f;
  const FVector NewBase = M.TransformFVector(FVector(X, Y, Z) * W);
  return FPlane(NewBase, NewNormal);
}

// Transforms all eight corners and encloses them in a new axis-aligned box, so a rotated box
// usually grows. IsValid of the source is not consulted.
FBox FBox::TransformBy(const FCoords& Coords) const {
  FBox NewBox(0);
  for (INT i = 0; i < 2; i++)
    for (INT j = 0; j < 2; j++)
      for (INT k = 0; k < 2; k++) {
        const FVector Corner(i ? Max.X : Min.X, j ? Max.Y : Min.Y, k ? Max.Z : Min.Z);
        NewBox += Corner.TransformPointBy(Coords);
      }
  return NewBox;
}

FBox FBox::TransformBy(const FMatrix& Mat) const {
  FBox NewBox(0);
  for (INT i = 0; i < 2; i++)
    for (INT j = 0; j < 2; j++)
      for (INT k = 0; k < 2; k++) {
        // Each loop index selects one side: i = 1, j = 0, k = 1 is the corner (Max.X, Min.Y,
        // Max.Z).
        const FVector Corner(i ? Max.X : Min.X, j ? Max.Y : Min.Y, k ? Max.Z : Min.Z);
        NewBox += Mat.TransformFVector(Corner);
      }
  return NewBox;
}

// The radius grows by the longest of the three axis rows, so the sphere still encloses its
// contents when the rows are perpendicular but unevenly scaled. Row lengths 1, 2 and 3 turn radius
// 5 into 15.
FSphere FSphere::TransformBy(const FMatrix& Mat) const {
  FSphere Result;
  static_cast<FVector&>(Result) = Mat.TransformFVector(*this);
  const FLOAT Row0 = Mat.M[0][0] * Mat.M[0][0] + Mat.M[0][1] * Mat.M[0][1] + Mat.M[0][2] * Mat.M[0][2];
  const FLOAT Row1 = Mat.M[1][0] * Mat.M[1][0] + Mat.M[1][1] * Mat.M[1][1] + Mat.M[1][2] * Mat.M[1][2];
  const FLOAT Row2 = Mat.M[2][0] * Mat.M[2][0] + Mat.M[2][1] * Mat.M[2][1] + Mat.M[2][2] * Mat.M[2][2];
  Result.W = appSqrt(Max3(Row0, Row1, Row2)) * W;
  return Result;
}
