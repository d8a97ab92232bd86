// Writers of the mesh records' stored forms (level-of-detail mesh, skeletal
// mesh with its skeleton, LOD models, skin vertex buffers, tags and bone
// collision; animation sets with their chunks of analog and compressed key
// tracks and their sequences) from plain descriptions, field by field, in the form of the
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

// ---- Animation sets ----------------------------------------------------------

// An uncompressed track: quaternions (x, y, z, w), positions, float times.
struct FAnalogTrackDesc {
  DWORD Flags = 0;
  std::vector<std::vector<FLOAT>> Rot;  // four each
  std::vector<std::vector<FLOAT>> Pos;  // three each
  std::vector<FLOAT> Times;
};

// Kind codes of compressed tracks as stored.
enum : INT { FLEXDESC_None = 0, FLEXDESC_Static = 1, FLEXDESC_Raw = 2, FLEXDESC_48 = 3, FLEXDESC_48RotOnly = 4 };

// A compressed track of kind Kind from plain quaternions and positions, which
// the writer encodes (packed for static and raw keys, 16-bit for 48-bit keys).
// Static and rot-only tracks take Pos[0] as their one position; static ones
// Rot[0] as their rotation. Any other kind code is written alone.
struct FFlexTrackDesc {
  INT Kind = FLEXDESC_None;
  std::vector<std::vector<FLOAT>> Rot;
  std::vector<std::vector<FLOAT>> Pos;
  std::vector<_WORD> Times;
};

struct FMotionChunkDesc {
  FLOAT TrackTime = 0.f;
  INT StartBone = 0;
  INT ChunkVersion = 4;  // below 3: no compressed tracks are written
  std::vector<INT> BoneIndices;
  std::vector<FAnalogTrackDesc> AnimTracks;
  std::vector<FFlexTrackDesc> FlexTracks;
};

struct FAnimNotifyDesc {
  FLOAT Time = 0.f;
  std::string FunctionName = "None";
  FPackageRef Object;
};

struct FAnimSeqDesc {
  std::string Name;
  std::vector<std::string> Groups;
  INT StartFrame = 0, FrameCount = 0;
  FLOAT Rate = 30.f;
  std::vector<FAnimNotifyDesc> Notifies;
  FLOAT SeqExtra = 0.f;
  FLOAT UpdateSkipDistance = 1500.f;
  BYTE MaxUpdateSkip = 4;
};

struct FNamedBoneDesc {
  std::string Name;
  DWORD Flags = 0;
  INT BoneExtra = 0;
};

struct FMeshAnimationDesc {
  INT AnimVersion = 4;
  std::vector<FNamedBoneDesc> Bones;
  std::vector<FMotionChunkDesc> Chunks;
  std::vector<FAnimSeqDesc> Sequences;
};

// A 16-bit quaternion component: round(c * 32767) + 32767.
_WORD EncodeQuat16Component(FLOAT C);
// The three components a compressed key stores of (x, y, z, w): the
// quaternion is negated when w is negative, then normalised.
void PackQuat(const std::vector<FLOAT>& Q, FLOAT Out[3]);
// The data of an animation set export after its property list.
void WriteMeshAnimationData(FPackageData& D, const FMeshAnimationDesc& Anim);
