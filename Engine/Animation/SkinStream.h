// Skin vertex data of skeletal meshes: the interleaved vertex buffer described
// by byte offsets, the vertex streams that hand it to the render interface,
// and the preparation for skinning on the CPU done once after loading (blend
// weights packed to at most three bones with the count in the fourth weight
// byte; vertices regrouped by bone count into position-and-normal data,
// compact blend records and the static rest the hardware reads). The
// skeletal mesh and its drawing use it.
#pragma once

#include "Core/Foundation/Array.h"
#include "Core/Foundation/VertexStream.h"

class FStaticIndexBuffer;

// Blend record sizes for 1, 2 and 3 bones (index 0 unused).
extern const INT kPostBlendDataSize[4];

// Bytes of the skinned part of a vertex the breakup expects first: position
// and normal (24), then four weight and four index bytes.
constexpr INT SKIN_PART_SIZE = 32;

struct FSkelMeshVertexBuffer {
  INT NumVertices = 0;
  INT Stride = 0;
  INT PositionOffset = -1;
  INT NormalOffset = -1;
  INT ColorOffset = -1;
  INT WeightOffset = -1;
  INT IndexOffset = -1;
  INT TexCoordOffsets[4] = {-1, -1, -1, -1};
  TArray<BYTE> VertexData;  // NumVertices x Stride; emptied by the breakup
  INT StaticStride = 0;
  TArray<BYTE> StaticData;
  INT SkinStride = 0;
  TArray<BYTE> SkinData;    // position and normal per vertex
  TArray<BYTE> BlendData;   // packed blend records
  // Starts of the 1-, 2- and 3-bone groups in SkinData and BlendData. They
  // point into this buffer's own arrays and are set by the breakup.
  BYTE* GroupSkinData[3] = {nullptr, nullptr, nullptr};
  BYTE* GroupBlendData[3] = {nullptr, nullptr, nullptr};
  INT GroupVertexCounts[3] = {0, 0, 0};

  // Every offset -1 and the counts 0.
  void ResetOffsets();
  // Converts the stored little-endian floats (positions, normals, texture
  // coordinates) of every vertex to the host's order.
  void EndianSwapData();
  // True when the record layout fits its stride and the data is NumVertices
  // x Stride bytes (or empty, as a released variant stores it).
  UBOOL IsValidLayout() const;
  // True when the breakup can run on this data with Indices: the layout
  // holds the 32-byte skin part, every index names a vertex, and packed
  // bone counts lie in 1..3.
  UBOOL CanBreakup(const FStaticIndexBuffer& Indices) const;
  // Regroups the vertices by bone count and rewrites Indices to the new
  // order; nothing when there is no data. The caller has checked CanBreakup.
  void BreakupSkinningData(FStaticIndexBuffer* Indices);
  // True once the breakup has run: the interleaved data is gone and the
  // groups hold the vertices.
  UBOOL IsBrokenUp() const { return !VertexData.Num() && (SkinData.Num() || StaticData.Num()); }
  // The interleaved form the breakup read, rebuilt from the groups in their
  // order (the order the rewritten indices name) with packed weights, so
  // that a buffer saved after the breakup loads and breaks up again to the
  // same data. False, Out untouched, when the groups do not hold NumVertices
  // vertices.
  UBOOL MakeStoredForm(FSkelMeshVertexBuffer& Out) const;
  INT MemFootprint() const { return VertexData.Num() + 44; }

  // The stored header and data (the colour offset from licensee version 22);
  // on load the floats are brought to host order. A layout that does not fit
  // sets the archive's error flag.
  friend FArchive& operator<<(FArchive& Ar, FSkelMeshVertexBuffer& B);
};

// Packs the blend weights (see the .cpp) and counts the vertices by bone
// count; a buffer whose first vertex already has a bone count is taken as
// packed and the counts come from its stored bone counts.
void PackBlendWeights(FSkelMeshVertexBuffer* Buffer, INT& NumOne, INT& NumTwo, INT& NumThree);
// Writes the blend record of Count (1..3) bones.
void CopyBlendData(BYTE* Dest, INT Count, const BYTE* Weights, const BYTE* Indices);

// The drawn skin stream of a variant.
class FSkelMeshVertexStream : public FVertexStream {
public:
  FSkelMeshVertexBuffer Buffer;

  INT GetStride() override { return Buffer.Stride; }
  INT GetSize() override { return Buffer.NumVertices * Buffer.Stride; }
  INT GetComponents(FVertexComponent* Components) override;
  // Copies the static data (NumVertices x StaticStride bytes).
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override;
  INT MemFootprint() const { return Buffer.MemFootprint(); }

  // From licensee version 16 the buffer; before, an array of 40-byte legacy
  // vertices taken over raw (and before 9 a dropped word). A broken-up buffer
  // saves its stored form (MakeStoredForm); one that has none refuses the
  // save through the archive's error flag.
  friend FArchive& operator<<(FArchive& Ar, FSkelMeshVertexStream& S);
};

// The skin stream of the variant this platform never draws: 26-byte records
// with packed normal and coordinates. Its data is released after loading.
class FSkelMeshVertexStream_LUMEN : public FVertexStream {
public:
  INT Words[2] = {0, 0};
  FLOAT TexCoordScales[4] = {1.f / 65535.f, 1.f / 65535.f, 1.f / 65535.f, 1.f / 65535.f};
  FSkelMeshVertexBuffer Buffer;

  INT GetStride() override { return Buffer.Stride; }
  INT GetSize() override { return Buffer.NumVertices * Buffer.Stride; }
  INT GetComponents(FVertexComponent* Components) override;
  void GetStreamData(void* Dest) override;
  void* GetStaticData() override { return Buffer.VertexData.GetData(); }
  INT MemFootprint() const { return Buffer.MemFootprint() + 28; }

  friend FArchive& operator<<(FArchive& Ar, FSkelMeshVertexStream_LUMEN& S);
};

// A skin stream as projectors see it: the source's data with the texture
// coordinate sets renumbered through TexCoordMap.
template <class TSource>
class TRemappedSkelMeshVertexStream : public FVertexStream {
public:
  TSource* SourceStream = nullptr;
  INT TexCoordMap[4] = {0, 1, 2, 3};

  DWORD GetCacheID() override { return SourceStream->GetCacheID(); }
  INT GetRevision() override { return SourceStream->GetRevision(); }
  INT GetSize() override { return SourceStream->GetSize(); }
  INT GetStride() override { return SourceStream->GetStride(); }
  void GetStreamData(void* Dest) override { SourceStream->GetStreamData(Dest); }
  void* GetStaticData() override { return SourceStream->GetStaticData(); }
  INT GetComponents(FVertexComponent* Components) override {
    const INT Num = SourceStream->GetComponents(Components);
    for (INT i = 0; i < Num; i++) {
      const INT Set = Components[i].Function - FVF_TexCoord0;
      if (Set >= 0 && Set < 4)
        Components[i].Function = EFixedVertexFunction(FVF_TexCoord0 + TexCoordMap[Set]);
    }
    return Num;
  }
};
using FRemappedSkelMeshVertexStream = TRemappedSkelMeshVertexStream<FSkelMeshVertexStream>;
using FRemappedSkelMeshVertexStream_LUMEN = TRemappedSkelMeshVertexStream<FSkelMeshVertexStream_LUMEN>;

// Legacy streams of old packages, read and dropped by the loader: vertices of
// 32 bytes (position, normal, one coordinate pair, blend data).
void DropAnimMeshVertexStream(FArchive& Ar);
void DropSkinVertexStreamLegacy(FArchive& Ar);
