/*
 * Stores a rigid body's description as floats and counted lists in a fixed order. An empty list
 * still writes its zero count, since the data has no tags by which a reader could tell that a list
 * was left out.
 */
#include "Tools/ScriptKit/KMeshPropsData.h"

namespace {

void Matrix(FPackageData& D, const FKMatrixDesc& M) {
  for (FLOAT F : M)
    D.Float(F);
}

void Spheres(FPackageData& D, const std::vector<FKSphereDesc>& List) {
  D.Index(INT(List.size()));
  for (const FKSphereDesc& S : List) {
    Matrix(D, S.TM);
    D.Float(S.Radius);
  }
}

}  // namespace

FKMatrixDesc KTranslationDesc(FLOAT X, FLOAT Y, FLOAT Z) {
  FKMatrixDesc M = KIdentityDesc;
  M[12] = X;
  M[13] = Y;
  M[14] = Z;
  return M;
}

void WriteKMeshPropsData(FPackageData& D, const FKMeshPropsDesc& Props, INT FileVer) {
  for (FLOAT F : Props.InertiaTensor)
    D.Float(F);
  for (FLOAT F : Props.COMOffset)
    D.Float(F);
  Spheres(D, Props.Spheres);
  D.Index(INT(Props.Boxes.size()));
  for (const FKBoxDesc& B : Props.Boxes) {
    Matrix(D, B.TM);
    D.Float(B.X).Float(B.Y).Float(B.Z);
  }
  // This list sits between the boxes and the cylinders, so the version decides where the cylinders
  // start.
  if (FileVer < 113)
    Spheres(D, Props.SecondSpheres);
  D.Index(INT(Props.Cylinders.size()));
  for (const FKCylinderDesc& C : Props.Cylinders) {
    Matrix(D, C.TM);
    D.Float(C.Radius).Float(C.Height);
  }
  // The older layout ends here, without even a zero count for the convex list.
  if (FileVer < 113)
    return;
  D.Index(INT(Props.Convex.size()));
  for (const FKConvexDesc& C : Props.Convex) {
    Matrix(D, C.TM);
    D.Index(INT(C.Vertices.size()));
    for (const std::array<FLOAT, 3>& V : C.Vertices)
      D.Float(V[0]).Float(V[1]).Float(V[2]);
  }
}
