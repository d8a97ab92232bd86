// Writers of the mesh records' stored forms (level-of-detail mesh, skeletal
// mesh with its skeleton, LOD models, skin vertex buffers, tags and bone
// collision) from plain descriptions, field by field, in the form of the
// writer's licensee version, old layouts included; loader tests use them so
// that they need not trust the engine's saver, and the sample-disc builder
// makes its meshes with them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Tools/ScriptKit/PackageData.h"

// A skin vertex buffer: header and raw records (little-endian floats).
struct FSkinBufferDesc {
  INT NumVertices = 0;
  INT Stride = 0;
  INT PositionOffset = -1, NormalOffset = -1, ColorOffset = -1, WeightOffset = -1, IndexOffset = -1;
  INT TexCoordOffsets[4] = {-1, -1, -1, -1};
  std::vector<BYTE> Data;
};

struct FBatchDesc {
  DWORD FirstIndex = 0, NumIndices = 0, MinVertex = 0, MaxVertex = 0;
  std::vector<BYTE> Bones;
};

struct FSectionDesc {
  _WORD MaterialIndex = 0, SectionExtra = 0, NumTriangles = 0;
  std::vector<FBatchDesc> Batches[4];
};

struct FLODModelDesc {
  std::vector<FSectionDesc> Sections;
  INT NumWedges = 0;  // wedges of marker values (wedge w's values are w)
  std::vector<std::vector<_WORD>> Faces;  // four words each
  FSkinBufferDesc Streams[3];
  FSkinBufferDesc AltStream;  // 26-byte records
  std::vector<_WORD> Indices[4];
};

struct FBoneDesc {
  std::string Name;
  DWORD Flags = 0;
  FLOAT Orientation[4] = {0.f, 0.f, 0.f, 1.f};
  FLOAT Position[3] = {0.f, 0.f, 0.f};
  FLOAT Sizes[4] = {0.f, 0.f, 0.f, 0.f};  // length, then x, y, z size
  INT ParentIndex = 0;
  INT ChildExtra = 0;
};

struct FTagDesc {
  std::string Name, BoneName;
  FLOAT Coords[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};  // origin, X, Y, Z
};

struct FBoneSphereDesc {
  std::string BoneName, HitName;
  FLOAT Offset[3] = {0.f, 0.f, 0.f};
  FLOAT Radius = 0.f;
};

struct FBoneBoxDesc {
  std::string BoneName, HitName;
  FLOAT BoxData[6] = {0, 0, 0, 0, 0, 0};
};

struct FLodMeshDesc {
  INT MeshVersion = 5;  // below 5: the legacy layout
  FLOAT MeshScale[3] = {1.f, 1.f, 1.f};
  FLOAT MeshOrigin[3] = {0.f, 0.f, 0.f};
  INT MeshRotation[3] = {0, 0, 0};
  std::vector<FPackageRef> Materials;
  std::vector<std::pair<DWORD, INT>> MeshMaterials;  // flags, texture index
};

struct FSkeletalMeshDesc {
  FLodMeshDesc Lod;
  std::vector<FBoneDesc> Bones;
  FPackageRef DefaultAnimation;
  INT SkeletonExtra = 0;
  std::vector<FTagDesc> Tags;
  std::vector<FLODModelDesc> LODModels;
  INT PropsExtra = 0;
  FPackageRef MeshProps;
  std::vector<FBoneSphereDesc> Spheres;
  std::vector<FBoneBoxDesc> Boxes;
  INT CollisionExtra = 0;
  std::vector<FPackageRef> BoxModels;
};

// The primitive's bounds (an invalid box, a zero sphere), then the LOD mesh.
void WriteLodMeshData(FPackageData& D, const FLodMeshDesc& Mesh);
// A skin buffer record (the colour offset from licensee version 22).
void WriteSkinBuffer(FPackageData& D, const FSkinBufferDesc& B);
// The data of a skeletal mesh export after its property list. FileOffset is
// where D's first byte lies in the file (lazy arrays store absolute positions).
void WriteSkeletalMeshData(FPackageData& D, const FSkeletalMeshDesc& Mesh, INT FileOffset);
// Writes P's file after giving each of Meshes' exports its skeletal mesh data
// (an empty property list first), placed where it lands in the file; every
// other export's data must be set already.
std::vector<BYTE> WritePackageWithSkeletalMeshes(FPackageBuilder& P,
                                                 const std::vector<std::pair<FPackageRef, FSkeletalMeshDesc>>& Meshes);
