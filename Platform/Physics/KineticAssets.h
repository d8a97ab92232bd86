// The physics kit's assets: named geometries, parts (a body, a geometry or
// both) and the joints between parts, read from the line-based asset files
// ("../KineticData/*.ka"). Records own their names and numbers: nothing
// points into a file's text once it has been read.
//
// The format, one record a line ('#' starts a comment; words are separated
// by blanks; names are 1 to 63 of A-Z a-z 0-9 _ . -; numbers are finite):
//   asset NAME                         starts an asset; "end" closes it
//   geometry NAME sphere R | box X Y Z | cylinder R H | capsule R H
//                                      (kit units; box sides full lengths)
//   geometry NAME convex N X1 Y1 Z1 ... XN YN ZN   (4 <= N <= 256)
//   part NAME TYPE GEOMETRY            TYPE 0 body and geometry, 1 body,
//                                      2 geometry; GEOMETRY "-" for none
//   transform 16 numbers (rows; the upper 3 x 3 a rotation)   mass M
//   massoffset X Y Z   inertia XX YY ZZ XY XZ YZ (positive definite)
//   damping LINEAR ANGULAR   fastspin X Y Z   (of the part above)
//   joint NAME ball|hinge|skeletal PART1 PART2   (two different parts)
//   frame1 | frame2 PX PY PZ AX AY AZ OX OY OZ  (position, primary and
//                                      orthogonal unit axes)
//   hinge LIMITED LOW HIGH STIFFNESS DAMPING
//   cone PRIMARY SECONDARY STIFFNESS DAMPING
//   twist LOW HIGH STIFFNESS DAMPING   (of the joint above; radians)
//   disable PART1 PART2                the two parts never collide
#pragma once

#include "Platform/Physics/KineticSupport.h"

#include <string>
#include <vector>

struct FMcdGeomMan;

enum EMeFGeometryKind { MEF_Sphere, MEF_Box, MEF_Cylinder, MEF_Capsule, MEF_Convex };

struct FMeFGeometry {
  std::string Name;
  int Kind = MEF_Sphere;
  float Dims[3] = {0, 0, 0};
  std::vector<float> Points;  // convex: X, Y, Z of each point
};

// Model types of a part.
enum EMeFModelType { MEF_BodyAndGeometry = 0, MEF_BodyOnly = 1, MEF_GeometryOnly = 2 };

struct FMeFAssetPart {
  std::string Name;
  int ModelType = MEF_BodyAndGeometry;
  std::string Geometry;  // empty: none
  MeMatrix4 TM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float Mass = 1;
  MeVector3 MassOffset = {0, 0, 0};
  float Inertia[6] = {1, 1, 1, 0, 0, 0};  // XX YY ZZ XY XZ YZ
  float LinearDamping = 0;
  float AngularDamping = 0;
  int bFastSpin = 0;
  MeVector3 FastSpinAxis = {0, 0, 0};
};

enum EMeFJointKind { MEF_Ball, MEF_Hinge, MEF_Skeletal };

struct FMeFJointFrame {
  MeVector3 Position = {0, 0, 0};
  MeVector3 Primary = {1, 0, 0};
  MeVector3 Orthogonal = {0, 1, 0};
};

struct FMeFJoint {
  std::string Name;
  int Kind = MEF_Ball;
  std::string Parts[2];
  FMeFJointFrame Frames[2];
  int bHingeLimited = 0;
  float HingeLow = 0, HingeHigh = 0, HingeStiffness = 0, HingeDamping = 0;
  float ConePrimary = 0.5f, ConeSecondary = 0.5f, ConeStiffness = 0, ConeDamping = 0;
  float TwistLow = -0.5f, TwistHigh = 0.5f, TwistStiffness = 0, TwistDamping = 0;
};

struct FMeFAsset {
  std::string Name;
  std::vector<FMeFGeometry> Geometries;
  std::vector<FMeFAssetPart> Parts;
  std::vector<FMeFJoint> Joints;
  std::vector<std::pair<std::string, std::string>> DisabledPairs;
};

// Reads every asset of an asset file's text into Assets. A file that cannot
// be used whole adds nothing: false, with Error saying which line and why.
bool MeFAssetsParse(const char* Text, size_t Size, std::vector<FMeFAsset>& Assets, std::string& Error);

// The record of the part or geometry of that name; null when it has none.
const FMeFAssetPart* MeFAssetLookupPart(const FMeFAsset* Asset, const char* Name);
const FMeFGeometry* MeFAssetLookupGeometry(const FMeFAsset* Asset, const char* Name);
// Whether the asset lets the two parts collide.
int MeFAssetPartIsCollisionEnabled(const FMeFAsset* Asset, const char* Part1, const char* Part2);

// The database's asset of that name; null when it has none.
const FMeFAsset* MeAssetDBLookupAssetByName(const FMeAssetDB* DB, const char* Name);
// The database's asset Index, in reading order; null past the last.
const FMeFAsset* MeAssetDBGetAsset(const FMeAssetDB* DB, int Index);
// The geometry manager's name of an asset's geometry, "ASSET/GEOMETRY"
// (two assets may name their geometries alike).
std::string MeFAssetGeometryKey(const FMeFAsset& Asset, const FMeFGeometry& Geometry);
// Describes every geometry of the asset to the geometry manager under its
// key, so that instances of the asset share its geometries.
void MeFAssetDescribeGeometries(const FMeFAsset& Asset, FMcdGeomMan* Manager);
// Why the reader refused the last file it was given ("" when it read it).
const char* MeAssetDBXMLInputGetError(const FMeAssetDBXMLInput* Input);
