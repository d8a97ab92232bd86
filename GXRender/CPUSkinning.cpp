// CPU skinning of skeletal meshes through the locked cache: the blend matrices
// (from the committed vertex constants) and a group's bone data are loaded into
// the cache, the source vertices follow in batches of at most 336, are
// transformed in place and written to a block of the vertex ring, which is then
// bound as the position and normal arrays. Far meshes draw their reference
// pose; at middle distance blended vertices follow only their strongest bone.
#include "GXRender/RenderInterface.h"

#include "Core/Foundation/MathUtils.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Animation/SkinStream.h"
#include "Engine/Client/Viewport.h"
#include "GXRender/GXRenderDevice.h"
#include "Platform/GX/GX.h"
#include "Platform/MTX/MTX.h"
#include "Platform/OS/OS.h"
#include "Platform/OS/OSLockedCache.h"

#include <cstring>

namespace {

constexpr FLOAT kSkinningDistanceThreshold = 7000.f;
constexpr FLOAT kNearFactor = 85.f;
constexpr FLOAT kMiddleLimit = 170000.f;
// The field of view the distance tests take without a player to draw for.
constexpr FLOAT kDefaultFieldOfView = 85.f;

constexpr INT kVertexBytes = 24;        // position and normal, 32-bit floats
constexpr INT kBatchOffset = 8192;      // where a batch of source vertices lands
constexpr INT kBatchVertices = 336;     // 8064 bytes
constexpr INT kAccumulatorBytes = 128;  // before the three-bone group's bone data
const INT kBoneDataBytes[3] = {1, 4, 6};

struct FSkinnedVertex {
  FLOAT P[3];
  FLOAT N[3];
};

// v x M: the position with translation, the normal with the rotation only.
void Transform(const ROMtx M, const FSkinnedVertex& V, FLOAT Weight, FSkinnedVertex& Acc) {
  for (INT c = 0; c < 3; c++) {
    Acc.P[c] += Weight * (V.P[0] * M[0][c] + V.P[1] * M[1][c] + V.P[2] * M[2][c] + M[3][c]);
    Acc.N[c] += Weight * (V.N[0] * M[0][c] + V.N[1] * M[1][c] + V.N[2] * M[2][c]);
  }
}

}  // namespace

INT FGXRenderInterface::GetHighestWeightIndex(const BYTE* Weights) {
  if (Weights[0] > Weights[1] && Weights[0] > Weights[2]) return 0;
  if (Weights[1] > Weights[0] && Weights[1] > Weights[2]) return 1;
  return 2;
}

void FGXRenderInterface::CacheSkinnedVertices(const FVector& A, const FVector& B, FBoneRemapTable* Remap,
                                              FSkelMeshVertexStream* Stream) {
  if (!Stream) return;
  VerticesRefused = false;
  FSkelMeshVertexBuffer& Buffer = Stream->Buffer;
  FGXDeferredState& Deferred = Device->DeferredState;
  FGXDeferredState::FGXInternalState& C = Deferred.Committed;
  const FLOAT DistanceSquared = (A - B).SizeSquared();
  // The distances scale with the field of view of the player the viewport
  // draws for: a zoomed view skins farther meshes fully.
  APlayerController* const Player = Viewport ? Viewport->PlayerActor : nullptr;
  const FLOAT Fov = Player && Player->FieldOfView > 0.f ? Player->FieldOfView : kDefaultFieldOfView;

  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  C.HasNormal = 1;

  auto BindArrays = [&C](BYTE* Base, INT Stride) {
    GXSetArray(GX_VA_POS, Base, uint8_t(Stride));
    GXSetArray(GX_VA_NRM, Base ? Base + 12 : nullptr, uint8_t(Stride));
    C.Streams[GX_VA_POS] = {Base, DWORD(Stride)};
    C.Streams[GX_VA_NRM] = {Base ? Base + 12 : nullptr, DWORD(Stride)};
  };

  const bool DistanceSwitch = Device->DeviceWord4 != 0;
  const INT Bones = Remap ? Remap->Bones.Num() : 0;
  const FPlane* const Registers = C.VSConstants;
  const INT FirstRegister = Registers ? INT(Registers[0].Y) : 0;
  // The reference pose: far away, or nothing to skin with (no bones, or bone
  // registers outside the vertex file).
  if ((DistanceSwitch && DistanceSquared > Square(kNearFactor * kSkinningDistanceThreshold / Fov)) || Bones == 0 ||
      !Registers || FirstRegister < 0 || FirstRegister + 3 * Bones > FGXDeferredState::NumVSConstantPlanes) {
    BindArrays(Buffer.SkinData.GetData(), Buffer.SkinStride);
    return;
  }
  const bool Middle = DistanceSwitch && DistanceSquared > Square(kMiddleLimit / Fov);
  // The bone registers hold 128 bones: a remapped bone past them would take
  // another bone's matrix. A group with vertices but without its bone data or
  // source vertices would leave its slice of the ring unwritten (stale
  // vertices drawn). Either way the section is not drawn.
  bool Sound = true;
  for (INT k = 0; Remap && k < Remap->Bones.Num(); k++)
    Sound &= INT(Remap->Bones(k)) < 128;
  for (INT Group = 0; Group < 3; Group++)
    Sound &= Buffer.GroupVertexCounts[Group] <= 0 || (Buffer.GroupBlendData[Group] && Buffer.GroupSkinData[Group]);
  if (!Sound) {
    GXRenderLimitExceeded(EGXRenderLimit::SkinnedSection);
    VerticesRefused = true;
    return;
  }

  LCEnable();
  BYTE* const Cache = static_cast<BYTE*>(LCGetBase());
  // The matrices keep their place within a 32-byte block; only their own bytes
  // are moved.
  const BYTE* const MatrixSource = reinterpret_cast<const BYTE*>(Registers + FirstRegister);
  const INT MatrixLead = INT(reinterpret_cast<uintptr_t>(MatrixSource) % 32);
  const INT MatrixBytes = Bones * 48;
  BYTE* const Matrices = Cache + MatrixLead;
  DCFlushRange(const_cast<BYTE*>(MatrixSource), DWORD(MatrixBytes));
  LCLoadData(Matrices, MatrixSource, DWORD(MatrixBytes));
  const INT MatrixEnd = (MatrixLead + MatrixBytes + 31) & ~31;

  const INT Total = Buffer.GroupVertexCounts[0] + Buffer.GroupVertexCounts[1] + Buffer.GroupVertexCounts[2];
  BYTE* const Output = Device->VertexRing.RequestBlock(((Total * kVertexBytes + 63) & ~31));
  if (!Output) {
    VerticesRefused = true;
    return;
  }
  DCInvalidateRange(Output, DWORD(Total * kVertexBytes));
  GQRSetup6(8, 4, 8, 4);
  GQRSetup7(0, 0, 0, 0);

  // Row order in place: each 3x4 matrix becomes the 4x3 the kernels read.
  LCQueueWait(0);
  ROMtx* const Rows = reinterpret_cast<ROMtx*>(Matrices);
  for (INT k = 0; k < Bones; k++) {
    Mtx Source;
    memcpy(Source, Matrices + 48 * k, sizeof(Source));
    PSMTXReorder(Source, Rows[k]);
  }
  auto Bone = [Bones](BYTE Index) { return INT(Index) < Bones ? INT(Index) : Bones - 1; };

  INT OutputVertex = 0;
  for (INT Group = 0; Group < 3; Group++) {
    const INT Count = Buffer.GroupVertexCounts[Group];
    if (Count <= 0) continue;
    const BYTE* BoneData = Buffer.GroupBlendData[Group];
    const BYTE* const SourceVertices = Buffer.GroupSkinData[Group];

    // The group's bone data behind the matrices when it fits before the batch
    // area; otherwise it is read where it lies.
    const INT BoneBytes = Count * kBoneDataBytes[Group];
    const INT BoneStart = MatrixEnd + (Group == 2 ? kAccumulatorBytes : 0);
    if (BoneStart + BoneBytes <= kBatchOffset) {
      LCLoadData(Cache + BoneStart, BoneData, DWORD(BoneBytes));
      BoneData = Cache + BoneStart;
    }
    FSkinnedVertex* const Batch = reinterpret_cast<FSkinnedVertex*>(Cache + kBatchOffset);
    for (INT First = 0; First < Count; First += kBatchVertices) {
      const INT N = Min(kBatchVertices, Count - First);
      LCLoadData(Batch, SourceVertices + size_t(First) * kVertexBytes, DWORD(N * kVertexBytes));
      LCQueueWait(0);
      for (INT v = 0; v < N; v++) {
        const BYTE* const Data = BoneData + size_t(First + v) * kBoneDataBytes[Group];
        const FSkinnedVertex Source = Batch[v];
        FSkinnedVertex Out = {};
        if (Group == 0) {
          Transform(Rows[Bone(Data[0])], Source, 1.f, Out);
        } else if (Group == 1) {
          if (Middle)
            Transform(Rows[Bone(Data[Data[0] > Data[1] ? 2 : 3])], Source, 1.f, Out);
          else
            for (INT k = 0; k < 2; k++) Transform(Rows[Bone(Data[2 + k])], Source, Data[k] / 256.f, Out);
        } else {
          if (Middle)
            Transform(Rows[Bone(Data[3 + GetHighestWeightIndex(Data)])], Source, 1.f, Out);
          else
            for (INT k = 0; k < 3; k++) Transform(Rows[Bone(Data[3 + k])], Source, Data[k] / 256.f, Out);
        }
        Batch[v] = Out;
      }
      LCStoreData(Output + size_t(OutputVertex + First) * kVertexBytes, Batch, DWORD(N * kVertexBytes));
    }
    OutputVertex += Count;
  }

  GXInvalidateVtxCache();
  LCQueueWait(0);
  DCStoreRange(Output, DWORD(Total * kVertexBytes));
  BindArrays(Output, kVertexBytes);
  Device->DynamicVertexToken = Device->VertexRing.GetCurrentToken();
}
