/*
 * Loads and saves skeletal mesh vertices and regroups them by bone count for skinning. The stream
 * operators read either the buffer record or, below licensee version 16, raw legacy records; both
 * fill one buffer described by byte offsets. CanBreakup must accept that buffer before
 * BreakupSkinningData runs, which packs the weights, splits each vertex into skin, blend and
 * static bytes, rewrites the index buffer and empties the interleaved data. From then on the float
 * stream hands out the static part. Saving such a buffer goes through MakeStoredForm, which
 * reverses the split.
 */
#include "Engine/Animation/SkinStream.h"

#include <bit>
#include <initializer_list>

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/MemUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Engine/Animation/MeshArchive.h"
#include "Engine/Render/IndexBuffer.h"

// One bone stores just its index, its weight being implied; two bones store 2 weights + 2 indices
// = 4 bytes, three store 3 + 3 = 6. CopyBlendData writes these sizes and BreakupSkinningData
// repeats them as literals when sizing BlendData, so they change together.
const INT kPostBlendDataSize[4] = {0, 1, 4, 6};

namespace {

// The fourth weight byte of a packed vertex: its bone count.
constexpr INT BONE_COUNT_BYTE = 3;

// Bytes of one texture coordinate pair: two floats, or two 16-bit values in
// the packed layout.
constexpr INT TEXCOORD_FLOATS = 8;
constexpr INT TEXCOORD_PACKED = 4;

// An offset of -1 marks an absent field and fits any stride; other negative offsets are refused.
// In a stride of 40, 8 bytes at offset 32 fit, at 36 they do not.
UBOOL FitsIn(INT Offset, INT Size, INT Stride) { return Offset == -1 || (Offset >= 0 && Offset + Size <= Stride); }

UBOOL ValidLayout(const FSkelMeshVertexBuffer& B, INT TexCoordBytes) {
  if (B.NumVertices < 0 || B.Stride < 0)
    return 0;
  // The product is taken in 64 bits so that it cannot wrap round to the data size. Empty data
  // passes, so callers still test VertexData before reading it.
  if (B.VertexData.Num() && (SQWORD)B.NumVertices * B.Stride != B.VertexData.Num())
    return 0;
  UBOOL Fits = FitsIn(B.PositionOffset, 12, B.Stride) && FitsIn(B.NormalOffset, 12, B.Stride) &&
               FitsIn(B.ColorOffset, 4, B.Stride) && FitsIn(B.WeightOffset, 4, B.Stride) &&
               FitsIn(B.IndexOffset, 4, B.Stride);
  // The pair size depends on the variant: in a 26-byte packed record, a pair at 22 fits with 4
  // bytes (26) but would fail with 8 (30).
  for (INT k = 0; k < 4; k++)
    Fits = Fits && FitsIn(B.TexCoordOffsets[k], TexCoordBytes, B.Stride);
  return Fits;
}

void SwapFloats(BYTE* At, INT Count) {
  for (INT i = 0; i < Count; i++) {
    DWORD V;
    appMemcpy(&V, At + 4 * i, 4);
    // Bytes go through memcpy because a field may lie at an unaligned address. The stored bytes of
    // 1.0f read as 0x0000803F on a big-endian host and become 0x3F800000 here.
    V = ((V & 0xFF) << 24) | ((V & 0xFF00) << 8) | ((V >> 8) & 0xFF00) | (V >> 24);
    appMemcpy(At + 4 * i, &V, 4);
  }
}

// The buffer record; texture coordinates of TexCoordBytes each.
void SerializeBuffer(FArchive& Ar, FSkelMeshVertexBuffer& B, INT TexCoordBytes) {
  Ar << B.NumVertices << B.Stride << B.PositionOffset << B.NormalOffset;
  // Older records hold no colour offset, so a load sets it to -1 rather than keep what B held
  // before.
  if (Ar.LicenseeVer() >= 22)
    Ar << B.ColorOffset;
  else if (Ar.IsLoading())
    B.ColorOffset = -1;
  Ar << B.WeightOffset << B.IndexOffset;
  for (INT k = 0; k < 4; k++)
    Ar << B.TexCoordOffsets[k];
  Ar << B.VertexData;
  // The layout check comes before the swap, as EndianSwapData relies on each offset staying inside
  // its record.
  if (Ar.IsLoading() && !Ar.GetError()) {
    if (RefuseIf(Ar, !ValidLayout(B, TexCoordBytes))) {
      B.VertexData.Empty();
      return;
    }
    // Packed coordinates are no floats; their stream is released unread.
    if (TexCoordBytes == TEXCOORD_FLOATS)
      B.EndianSwapData();
  }
}

// A legacy array of Size-byte records taken over raw, with the layout given.
void LoadLegacyRecords(FArchive& Ar, FSkelMeshVertexBuffer& B, INT Size, bool bFloatRecord,
                       std::initializer_list<INT> Offsets) {
  INT Count = 0;
  Ar << AR_INDEX(Count);
  const SQWORD Left = appArchiveBytesLeft(Ar);
  // The count is tested against the bytes left before it sizes an allocation: 1000 records of 40
  // bytes need 40000. A negative Left skips that bound.
  if (RefuseIf(Ar, Ar.GetError() || Count < 0 || (Left >= 0 && (SQWORD)Count * Size > Left)))
    return;
  B.ResetOffsets();
  B.NumVertices = Count;
  B.Stride = Size;
  // Offsets must hold five entries: position, normal, weights, indices, first coordinates.
  const INT* O = Offsets.begin();
  B.PositionOffset = O[0];
  B.NormalOffset = O[1];
  B.ColorOffset = -1;
  B.WeightOffset = O[2];
  B.IndexOffset = O[3];
  B.TexCoordOffsets[0] = O[4];
  B.VertexData.Empty(Count * Size);
  // Zeroed, so that records not reached after a read error hold zeros.
  B.VertexData.AddZeroed(Count * Size);
  for (INT v = 0; v < Count && !Ar.GetError(); v++) {
    BYTE* Rec = &B.VertexData(v * Size);
    if (!bFloatRecord) {
      Ar.Serialize(Rec, Size);
      continue;
    }
    // Stored: position, normal, coordinates, then the weight and index
    // colours; in memory the colours lie before the coordinates.
    FLOAT F[8];
    for (INT i = 0; i < 8; i++)
      Ar << F[i];
    FColor Weights, Indices;
    Ar << Weights << Indices;
    // F holds position and normal in its first 24 bytes and the coordinate pair in F[6] and F[7].
    // The record comes to 24 + 4 + 4 + 8 = 40 bytes; these positions must agree with the offsets
    // 0, 12, 24, 28, 32 the caller passes.
    appMemcpy(Rec, F, 24);
    appMemcpy(Rec + 24, &Weights, 4);
    appMemcpy(Rec + 28, &Indices, 4);
    appMemcpy(Rec + 32, F + 6, 8);
  }
  if (Ar.LicenseeVer() < 9)
    DropWords(Ar, 1);
}

}  // namespace

// Resets the description only: the four byte arrays keep their contents.
void FSkelMeshVertexBuffer::ResetOffsets() {
  NumVertices = Stride = 0;
  PositionOffset = NormalOffset = ColorOffset = WeightOffset = IndexOffset = -1;
  for (INT k = 0; k < 4; k++)
    TexCoordOffsets[k] = -1;
  StaticStride = SkinStride = 0;
  for (INT g = 0; g < 3; g++) {
    GroupSkinData[g] = GroupBlendData[g] = nullptr;
    GroupVertexCounts[g] = 0;
  }
}

// Swaps in place, so a second call would undo the first. Colours, weights and indices are single
// bytes and need no swap.
void FSkelMeshVertexBuffer::EndianSwapData() {
  if constexpr (std::endian::native == std::endian::little)
    return;
  if (!VertexData.Num())
    return;
  for (INT v = 0; v < NumVertices; v++) {
    BYTE* Rec = &VertexData(v * Stride);
    if (PositionOffset >= 0)
      SwapFloats(Rec + PositionOffset, 3);
    if (NormalOffset >= 0)
      SwapFloats(Rec + NormalOffset, 3);
    for (INT k = 0; k < 4; k++)
      if (TexCoordOffsets[k] >= 0)
        SwapFloats(Rec + TexCoordOffsets[k], 2);
  }
}

UBOOL FSkelMeshVertexBuffer::IsValidLayout() const { return ValidLayout(*this, TEXCOORD_FLOATS); }

UBOOL FSkelMeshVertexBuffer::CanBreakup(const FStaticIndexBuffer& Indices) const {
  if (!IsValidLayout())
    return 0;
  if (!NumVertices || !Stride || !VertexData.Num())
    return 1;  // nothing to break up
  const INT ColorBytes = ColorOffset >= 0 ? 4 : 0;
  // What remains after the skin part and the colour is coordinates: a 44-byte record with colour
  // leaves 44 - 32 - 4 = 8, one float pair.
  const INT TexBytes = Stride - SKIN_PART_SIZE - ColorBytes;
  // The breakup copies 24 bytes from PositionOffset in one piece, so the normal has to follow the
  // position directly.
  if (TexBytes < 0 || PositionOffset < 0 || PositionOffset + 24 > Stride || WeightOffset < 0 || IndexOffset < 0)
    return 0;
  // All coordinate sets are copied as one block starting at the first set.
  if (TexBytes > 0 && (TexCoordOffsets[0] < 0 || TexCoordOffsets[0] + TexBytes > Stride))
    return 0;
  // Each index is later looked up in a table of NumVertices entries.
  for (INT i = 0; i < Indices.Indices.Num(); i++)
    if (Indices.Indices(i) >= NumVertices)
      return 0;
  // The first vertex decides for the whole buffer, as in PackBlendWeights. Stored counts are then
  // used as they are, and count - 1 selects one of three groups, so 0 or 4 would index outside
  // them. With a first count of 0, PackBlendWeights writes every count itself.
  if (VertexData(WeightOffset + BONE_COUNT_BYTE) != 0)
    for (INT v = 0; v < NumVertices; v++) {
      const BYTE Count = VertexData(v * Stride + WeightOffset + BONE_COUNT_BYTE);
      if (Count < 1 || Count > 3)
        return 0;
    }
  return 1;
}

void PackBlendWeights(FSkelMeshVertexBuffer* B, INT& NumOne, INT& NumTwo, INT& NumThree) {
  // The counters are left as passed in this case, so the caller sets them beforehand.
  if (!B->NumVertices || !B->VertexData.Num())
    return;
  const UBOOL bPacked = B->VertexData(B->WeightOffset + BONE_COUNT_BYTE) != 0;
  NumOne = NumTwo = NumThree = 0;
  for (INT v = 0; v < B->NumVertices; v++) {
    BYTE* W = &B->VertexData(v * B->Stride + B->WeightOffset);
    BYTE* I = &B->VertexData(v * B->Stride + B->IndexOffset);
    // Already packed data keeps its weights; the counts come from the stored
    // bone counts.
    if (!bPacked) {
      BYTE& N = W[BONE_COUNT_BYTE];
      if (W[0] == 255) {
        // A weight of 255 means a single bone. The branches below move it to slot 0 with its
        // index, the only slot CopyBlendData reads for one bone.
        N = 1;
      } else if (W[1] == 255) {
        W[0] = W[1]; I[0] = I[1]; W[1] = I[1] = 0; N = 1;
      } else if (W[2] == 255) {
        W[0] = W[2]; I[0] = I[2]; W[2] = I[2] = 0; N = 1;
      } else if (W[0] == 0) {
        // With one weight zero, the two others are gathered in slots 0 and 1. Raising one of them
        // by 1 turns a sum of 255 into 256: (0, 100, 155) becomes (155, 101, 0) with N = 2. No
        // weight is 255 by now, so the increment cannot wrap.
        W[0] = W[2]; I[0] = I[2]; W[2] = I[2] = 0; N = 2; W[1]++;
      } else if (W[1] == 0) {
        W[1] = W[2]; I[1] = I[2]; W[2] = I[2] = 0; N = 2; W[0]++;
      } else if (W[2] == 0) {
        N = 2; W[0]++;
      } else {
        N = 3; W[0]++;
      }
    }
    switch (W[BONE_COUNT_BYTE]) {
      case 1: NumOne++; break;
      case 2: NumTwo++; break;
      default: NumThree++; break;
    }
  }
}

// Weights come first, then indices, without padding. The count is not written, as the record's
// group implies it. Weights 155 and 101 on bones 7 and 9 give the bytes 155, 101, 7, 9.
void CopyBlendData(BYTE* Dest, INT Count, const BYTE* Weights, const BYTE* Indices) {
  if (Count == 1) {
    Dest[0] = Indices[0];
  } else if (Count == 2) {
    Dest[0] = Weights[0];
    Dest[1] = Weights[1];
    Dest[2] = Indices[0];
    Dest[3] = Indices[1];
  } else {
    appMemcpy(Dest, Weights, 3);
    appMemcpy(Dest + 3, Indices, 3);
  }
}

void FSkelMeshVertexBuffer::BreakupSkinningData(FStaticIndexBuffer* Indices) {
  // This also makes a second call do nothing, since the first one empties VertexData.
  if (!NumVertices || !Stride || !VertexData.Num())
    return;
  INT Counts[3] = {0, 0, 0};
  // Has to run first: it yields the counts that size the arrays and fills the bone count byte the
  // vertex loop reads.
  PackBlendWeights(this, Counts[0], Counts[1], Counts[2]);
  const INT NewStatic = Stride - SKIN_PART_SIZE;
  const INT ColorBytes = ColorOffset >= 0 ? 4 : 0;
  SkinData.Empty(NumVertices * 24);
  SkinData.AddZeroed(NumVertices * 24);
  BlendData.Empty();
  BlendData.AddZeroed(Counts[0] + 4 * Counts[1] + 6 * Counts[2]);
  StaticData.Empty(NewStatic * NumVertices);
  StaticData.AddZeroed(NewStatic * NumVertices);
  // Group starts, in vertices and blend bytes.
  INT FirstVertex[3], FirstBlend[3];
  // With counts 10, 5 and 2 the groups start at vertices 0, 10 and 15 and at blend bytes 0, 10 and
  // 30, for 42 blend bytes in all.
  for (INT g = 0, Vertex = 0, Blend = 0; g < 3; g++) {
    FirstVertex[g] = Vertex;
    FirstBlend[g] = Blend;
    // Raw pointers into arrays that already have their final size; resizing SkinData or BlendData
    // later would leave them dangling.
    GroupSkinData[g] = SkinData.GetData() + 24 * Vertex;
    GroupBlendData[g] = BlendData.GetData() + Blend;
    GroupVertexCounts[g] = Counts[g];
    Vertex += Counts[g];
    Blend += kPostBlendDataSize[g + 1] * Counts[g];
  }
  TArray<INT> NewIndex;
  NewIndex.Add(NumVertices, SLACK_None);
  INT Next[3] = {0, 0, 0};
  for (INT v = 0; v < NumVertices; v++) {
    const BYTE* Rec = &VertexData(v * Stride);
    const INT N = Rec[WeightOffset + BONE_COUNT_BYTE];
    const INT g = N - 1;
    // Vertices keep their relative order within a group, so data already in group order maps onto
    // itself.
    const INT Out = FirstVertex[g] + Next[g];
    appMemcpy(&SkinData(24 * Out), Rec + PositionOffset, 24);
    CopyBlendData(&BlendData(FirstBlend[g] + kPostBlendDataSize[N] * Next[g]), N, Rec + WeightOffset,
                  Rec + IndexOffset);
    BYTE* Static = StaticData.GetData() + NewStatic * Out;
    if (ColorOffset >= 0)
      appMemcpy(Static, Rec + ColorOffset, 4);
    if (TexCoordOffsets[0] >= 0 && NewStatic - ColorBytes > 0)
      appMemcpy(Static + ColorBytes, Rec + TexCoordOffsets[0], size_t(NewStatic - ColorBytes));
    NewIndex(v) = Out;
    Next[g]++;
  }
  if (Indices) {
    // Each index follows its vertex to the new place, so the triangles stay the same.
    for (INT i = 0; i < Indices->Indices.Num(); i++)
      Indices->Indices(i) = _WORD(NewIndex(Indices->Indices(i)));
    Indices->IncRevision();
  }
  StaticStride = NewStatic;
  SkinStride = 24;
  PositionOffset = NormalOffset = -1;
  // The offsets now describe the static record. With colour, a 44-byte record shrinks to 12: the
  // colour moves from 24 to 0 and the coordinates from 36 to 4. Weight and index offsets stay, as
  // MakeStoredForm needs them.
  if (ColorOffset >= 0)
    ColorOffset -= 24;
  for (INT k = 0; k < 4; k++)
    if (TexCoordOffsets[k] >= 0)
      TexCoordOffsets[k] -= SKIN_PART_SIZE;
  Stride = StaticStride;
  VertexData.Empty();
}

UBOOL FSkelMeshVertexBuffer::MakeStoredForm(FSkelMeshVertexBuffer& Out) const {
  const INT Count = GroupVertexCounts[0] + GroupVertexCounts[1] + GroupVertexCounts[2];
  const INT ColorBytes = ColorOffset >= 0 ? 4 : 0;
  const INT NewStride = StaticStride + SKIN_PART_SIZE;
  INT BlendBytes = 0;
  for (INT g = 0; g < 3; g++)
    BlendBytes += kPostBlendDataSize[g + 1] * GroupVertexCounts[g];
  // The loops below index by these counts and sizes, so a mismatch is refused first.
  if (NumVertices <= 0 || Count != NumVertices || StaticStride < ColorBytes || SkinStride != 24 ||
      SkinData.Num() != 24 * NumVertices || StaticData.Num() != StaticStride * NumVertices ||
      BlendData.Num() != BlendBytes || WeightOffset < 0 || IndexOffset < 0 || WeightOffset + 4 > NewStride ||
      IndexOffset + 4 > NewStride)
    return 0;
  // The breakup's offsets undone: the skin part (position, normal) first,
  // the colour after it, the coordinates 32 bytes on; weights and indices
  // never moved.
  FSkelMeshVertexBuffer B;
  B.NumVertices = NumVertices;
  B.Stride = NewStride;
  B.PositionOffset = 0;
  B.NormalOffset = 12;
  B.ColorOffset = ColorOffset >= 0 ? ColorOffset + 24 : -1;
  B.WeightOffset = WeightOffset;
  B.IndexOffset = IndexOffset;
  for (INT k = 0; k < 4; k++)
    B.TexCoordOffsets[k] = TexCoordOffsets[k] >= 0 ? TexCoordOffsets[k] + SKIN_PART_SIZE : -1;
  const INT TexBytes = StaticStride - ColorBytes;
  if ((B.ColorOffset >= 0 && B.ColorOffset + 4 > NewStride) ||
      (TexBytes > 0 && (B.TexCoordOffsets[0] < 0 || B.TexCoordOffsets[0] + TexBytes > NewStride)))
    return 0;
  B.VertexData.AddZeroed(NumVertices * NewStride);
  // v runs on across the groups because SkinData and StaticData hold the vertices in group order,
  // while Blend advances by the group's own record size.
  for (INT g = 0, v = 0, Blend = 0; g < 3; g++) {
    const INT Bones = g + 1;
    for (INT i = 0; i < GroupVertexCounts[g]; i++, v++, Blend += kPostBlendDataSize[Bones]) {
      BYTE* Rec = &B.VertexData(v * NewStride);
      const BYTE* Static = &StaticData(v * StaticStride);
      const BYTE* Record = &BlendData(Blend);
      // The nonzero bone count makes the next PackBlendWeights take the weights as packed, so none
      // is raised by 1 again. A single bone gets back its implied 255.
      BYTE W[4] = {255, 0, 0, BYTE(Bones)}, I[4] = {Record[0], 0, 0, 0};
      if (Bones == 2) {
        W[0] = Record[0], W[1] = Record[1], I[0] = Record[2], I[1] = Record[3];
      } else if (Bones == 3) {
        appMemcpy(W, Record, 3);
        appMemcpy(I, Record + 3, 3);
      }
      appMemcpy(Rec, &SkinData(24 * v), 24);
      if (B.ColorOffset >= 0)
        appMemcpy(Rec + B.ColorOffset, Static, 4);
      if (TexBytes > 0)
        appMemcpy(Rec + B.TexCoordOffsets[0], Static + ColorBytes, size_t(TexBytes));
      appMemcpy(Rec + B.WeightOffset, W, 4);
      appMemcpy(Rec + B.IndexOffset, I, 4);
    }
  }
  // B's group pointers are still null, so Out does not point into this buffer's arrays.
  Out = B;
  return 1;
}

FArchive& operator<<(FArchive& Ar, FSkelMeshVertexBuffer& B) {
  SerializeBuffer(Ar, B, TEXCOORD_FLOATS);
  return Ar;
}

namespace {

// Fills C and returns the number of entries, at most 5 + 4 = 9, for which the caller provides
// room. Entries get no byte offset; their order is that of the legacy layouts above.
INT SkinComponents(const FSkelMeshVertexBuffer& B, FVertexComponent* C, EComponentType NormalType,
                   EComponentType BlendType, EComponentType TexType) {
  INT Num = 0;
  auto Add = [&](EComponentType T, INT F) { C[Num++] = FVertexComponent{T, EFixedVertexFunction(F)}; };
  if (B.PositionOffset >= 0) Add(CT_Float3, FVF_Position);
  if (B.NormalOffset >= 0) Add(NormalType, FVF_Normal);
  if (B.ColorOffset >= 0) Add(CT_Color, FVF_Diffuse);
  if (B.WeightOffset >= 0) Add(BlendType, FVF_BlendWeights);
  if (B.IndexOffset >= 0) Add(BlendType, FVF_BlendIndices);
  for (INT k = 0; k < 4; k++)
    if (B.TexCoordOffsets[k] >= 0) Add(TexType, FVF_TexCoord0 + k);
  return Num;
}

}  // namespace

INT FSkelMeshVertexStream::GetComponents(FVertexComponent* Components) {
  return SkinComponents(Buffer, Components, CT_Float3, CT_SkinData, CT_Float2);
}

void FSkelMeshVertexStream::GetStreamData(void* Dest) {
  // Before the breakup StaticStride is 0, so nothing is copied.
  const SQWORD Bytes = (SQWORD)Buffer.NumVertices * Buffer.StaticStride;
  appMemcpy(Dest, Buffer.StaticData.GetData(), size_t(Min<SQWORD>(Bytes, Buffer.StaticData.Num())));
}

void* FSkelMeshVertexStream::GetStaticData() {
  appMemFlush(Buffer.StaticData.GetData(), size_t(Buffer.StaticData.Num()));
  return Buffer.StaticData.GetData();
}

FArchive& operator<<(FArchive& Ar, FSkelMeshVertexStream& S) {
  if (Ar.IsLoading() && Ar.LicenseeVer() < 16) {
    LoadLegacyRecords(Ar, S.Buffer, 40, true, {0, 12, 24, 28, 32});
  } else if (Ar.IsSaving() && S.Buffer.IsBrokenUp()) {
    // The drawn form is not what a load reads: the stored form is written in
    // its place, or nothing, so that no file is written that cannot load.
    FSkelMeshVertexBuffer Stored;
    if (S.Buffer.MakeStoredForm(Stored)) {
      SerializeBuffer(Ar, Stored, TEXCOORD_FLOATS);
    } else {
      GWarn->Logf(NAME_Warning, "A skin stream of %i vertices has no stored form: not saved", S.Buffer.NumVertices);
      Ar.ArIsError = 1;
    }
  } else {
    SerializeBuffer(Ar, S.Buffer, TEXCOORD_FLOATS);
  }
  return Ar;
}

INT FSkelMeshVertexStream_LUMEN::GetComponents(FVertexComponent* Components) {
  return SkinComponents(Buffer, Components, CT_PackedNormal4, CT_PackedSkin, CT_PackedUV);
}

void FSkelMeshVertexStream_LUMEN::GetStreamData(void* Dest) {
  appMemcpy(Dest, Buffer.VertexData.GetData(), size_t(Buffer.VertexData.Num()));
}

FArchive& operator<<(FArchive& Ar, FSkelMeshVertexStream_LUMEN& S) {
  if (Ar.IsLoading() && Ar.LicenseeVer() < 16) {
    // Position takes 12 bytes, the packed normal 4, weights and indices 3 each and the coordinates
    // 4, 26 in all. The scales keep their present values on this path.
    LoadLegacyRecords(Ar, S.Buffer, 26, false, {0, 12, 16, 19, 22});
    return Ar;
  }
  SerializeBuffer(Ar, S.Buffer, TEXCOORD_PACKED);
  // The scales follow the buffer from version 17. For older data, 1/65535 maps the 16-bit value
  // 65535 to 1.0.
  if (Ar.LicenseeVer() >= 17) {
    for (INT k = 0; k < 4; k++)
      Ar << S.TexCoordScales[k];
  } else if (Ar.IsLoading()) {
    for (INT k = 0; k < 4; k++)
      S.TexCoordScales[k] = 1.f / 65535.f;
  }
  return Ar;
}

void DropAnimMeshVertexStream(FArchive& Ar) {
  DropRecords(Ar, 32);
  if (Ar.LicenseeVer() < 9)
    DropWords(Ar, 1);
}

// Nothing is kept; the reads must follow the stored order so that the archive ends up just past
// the stream.
void DropSkinVertexStreamLegacy(FArchive& Ar) {
  if (!Ar.IsPersistent()) {
    UObject* Refs[2] = {nullptr, nullptr};
    Ar << Refs[0] << Refs[1];
  }
  if (Ar.LicenseeVer() < 9)
    DropWords(Ar, 1);
  DropWords(Ar, 2);
  DropRecords(Ar, 32);
}
