// The writer of the static mesh's stored form from a plain description, field
// by field, in the form of the writer's licensee version (the legacy vertex
// and tangent streams, stream tails, the old collision records, binormal
// streams, packed and byte normals, 16-bit UV sets, the lazy raw triangles).
// Loader tests use it so that they need not trust the engine's saver; the
// sample-disc builder makes its meshes with it.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "Tools/ScriptKit/PackageData.h"

class FPackageBuilder;

struct FStaticMeshSectionDesc {
  INT IsStrip = 0;
  _WORD FirstIndex = 0, MinVertexIndex = 0, MaxVertexIndex = 0, NumTriangles = 0, NumPrimitives = 0;
};

struct FStaticMeshUVSetDesc {
  std::vector<std::pair<FLOAT, FLOAT>> UVs;
  INT CoordinateIndex = 0;
};

// A 16-bit UV set as stored from licensee version 29.
struct FStaticMeshPackedUVSetDesc {
  std::vector<std::pair<SWORD, SWORD>> UVs;
  INT CoordinateIndex = 0;
  FLOAT UVScale = 1.f, UVOffset = 0.f;
};

struct FKDOPNodeDesc {
  FLOAT Min[3] = {0, 0, 0}, Max[3] = {0, 0, 0};
  INT bIsLeaf = 0;
  _WORD A = 0, B = 0;  // children, or a leaf's count and start
};

struct FKDOPTreeDesc {
  std::vector<FKDOPNodeDesc> Nodes;
  std::vector<std::array<_WORD, 4>> Triangles;  // three vertices, the material
};

struct FStaticMeshRawTriangleDesc {
  FLOAT Vertices[9] = {};
  INT NumUVs = 0;
  std::vector<FLOAT> UVs;  // per set: U, V of corners 0, 1, 2
  BYTE Colors[12] = {};    // red, green, blue, alpha a corner
  INT MaterialIndex = 0, SmoothingMask = 0;
  FLOAT CornerVectors[9] = {};  // from licensee version 28
  INT ExtraValue = 0;
};

using FVec3 = std::array<FLOAT, 3>;

struct FStaticMeshDesc {
  FLOAT Box[6] = {0, 0, 0, 0, 0, 0};  // minimum, maximum
  BYTE BoxValid = 1;
  FLOAT Sphere[4] = {0, 0, 0, 0};
  std::vector<FStaticMeshSectionDesc> Sections;
  std::vector<FVec3> Positions;
  std::vector<FVec3> Normals;  // float normals (the legacy stream's below version 9)
  std::vector<std::array<BYTE, 4>> Colors;  // red, green, blue, alpha
  std::vector<std::array<BYTE, 4>> SecondColors;  // below version 15
  std::vector<FStaticMeshUVSetDesc> UVSets;
  std::vector<_WORD> Indices, AuxIndices;
  FPackageRef CollisionModel;
  INT OldCollisionTriangles = 0, OldCollisionNodes = 0;  // below version 13
  FKDOPTreeDesc Tree, ExtraTree;  // the extra tree from version 37
  INT bGameDiscardCollisionModel = 0;  // from version 32
  std::vector<FVec3> Tangents, Binormals;  // the legacy pair at version 1
  std::vector<DWORD> PackedNormals, PackedTangents, PackedBinormals;  // versions 9 to 39
  std::vector<std::array<SBYTE, 3>> ByteNormals;  // from version 40
  std::vector<FStaticMeshRawTriangleDesc> RawTriangles;
  INT InternalVersion = 12;
  FPackageRef PhysicsProps;
  INT CarriedValue = 0;
  std::vector<FStaticMeshPackedUVSetDesc> PackedUVSets;  // from version 29
  // Tagged properties (Materials, the bools) written before the list's end,
  // by a writer of the same package; empty: none.
  std::vector<BYTE> Properties;
};

// The data of a static mesh export after its property list. FileOffset is
// where D's first byte lies in the file (the raw triangles are a lazy array).
void WriteStaticMeshData(FPackageData& D, const FStaticMeshDesc& Mesh, INT FileOffset);
// Writes P's file after giving each of Meshes' exports its static mesh data
// (its Properties and the list's end first), placed where it
// lands in the file; every other export's data must be set already.
std::vector<BYTE> WritePackageWithStaticMeshes(FPackageBuilder& P,
                                               const std::vector<std::pair<FPackageRef, FStaticMeshDesc>>& Meshes);
