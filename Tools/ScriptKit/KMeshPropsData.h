// The writer of a mesh's rigid-body properties (a KMeshProps export after its
// property list) from a plain description, in the layout of a given package
// version: from version 113 sphere, box, cylinder and convex lists; before it
// sphere, box, a second sphere and cylinder lists. Loader tests use it so
// that they need not trust the engine's saver; the sample-disc builder gives
// its meshes collision shapes with it.
#pragma once

#include <array>
#include <vector>

#include "Tools/ScriptKit/PackageData.h"

// Rows X, Y, Z, W of an element's placement; W holds the position.
using FKMatrixDesc = std::array<FLOAT, 16>;
constexpr FKMatrixDesc KIdentityDesc = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The identity placed at (X, Y, Z).
FKMatrixDesc KTranslationDesc(FLOAT X, FLOAT Y, FLOAT Z);

struct FKSphereDesc {
  FKMatrixDesc TM = KIdentityDesc;
  FLOAT Radius = 0;
};
struct FKBoxDesc {
  FKMatrixDesc TM = KIdentityDesc;
  FLOAT X = 0, Y = 0, Z = 0;
};
struct FKCylinderDesc {
  FKMatrixDesc TM = KIdentityDesc;
  FLOAT Radius = 0, Height = 0;
};
struct FKConvexDesc {
  FKMatrixDesc TM = KIdentityDesc;
  std::vector<std::array<FLOAT, 3>> Vertices;
};

struct FKMeshPropsDesc {
  FLOAT InertiaTensor[6] = {0, 0, 0, 0, 0, 0};  // xx, xy, xz, yy, yz, zz
  FLOAT COMOffset[3] = {0, 0, 0};
  std::vector<FKSphereDesc> Spheres;
  std::vector<FKBoxDesc> Boxes;
  std::vector<FKSphereDesc> SecondSpheres;  // written only before version 113
  std::vector<FKCylinderDesc> Cylinders;
  std::vector<FKConvexDesc> Convex;  // written only from version 113
};

// The data after the property list, in the layout of package version FileVer.
void WriteKMeshPropsData(FPackageData& D, const FKMeshPropsDesc& Props, INT FileVer);
