// CPU skinning through the locked cache: batches of 336 vertices, weights as
// bytes / 256, a plain reference skinning to compare with, and the reference
// pose of far meshes.
#include "Core/Foundation/MallocOrb.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Animation/SkinStream.h"
#include "Engine/Client/Viewport.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/RenderLimits.h"
#include "Platform/OS/OSLockedCache.h"

#include "Tests/GXRender/LockedDeviceTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GXSkinningTest : public GXLockedDeviceTest {
protected:
  void SetUp() override {
    GXLockedDeviceTest::SetUp();
    FGXDeferredState& D = Device->DeferredState;
    D.Committed.VSConstants = D.Pending.VSConstants;
    // Bones from register 4: bone k translates x by 4 << k and turns nothing.
    D.Pending.VSConstants[0] = FPlane(1.f, 4.f, 0.f, 0.f);
    for (INT k = 0; k < 3; k++) {
      D.Pending.VSConstants[4 + 3 * k + 0] = FPlane(1, 0, 0, FLOAT(4 << k));
      D.Pending.VSConstants[4 + 3 * k + 1] = FPlane(0, 1, 0, 0);
      D.Pending.VSConstants[4 + 3 * k + 2] = FPlane(0, 0, 1, 0);
    }
    for (BYTE k = 0; k < 3; k++) Remap.Bones.AddItem(k);
    Device->DeviceWord4 = 1;
    HostLCResetCounters();
  }

  // Count vertices of group Group (0: one bone) with positions (v, 1, 2) and
  // normals (0, 0, 1), and the given bone data per vertex.
  void MakeGroup(INT Group, INT Count, std::vector<BYTE> PerVertex) {
    Skin.resize(size_t(Count) * 6);
    for (INT v = 0; v < Count; v++) {
      const FLOAT V[6] = {FLOAT(v), 1.f, 2.f, 0.f, 0.f, 1.f};
      memcpy(&Skin[size_t(v) * 6], V, sizeof(V));
    }
    for (INT v = 0; v < Count; v++) Blend.insert(Blend.end(), PerVertex.begin(), PerVertex.end());
    FSkelMeshVertexBuffer& B = Stream.Buffer;
    B.GroupSkinData[Group] = reinterpret_cast<BYTE*>(Skin.data());
    B.GroupBlendData[Group] = Blend.data();
    B.GroupVertexCounts[Group] = Count;
    B.SkinStride = 24;
  }

  const FLOAT* Output() const {
    return reinterpret_cast<const FLOAT*>(Device->DeferredState.Committed.Streams[GX_VA_POS].Base);
  }

  FBoneRemapTable Remap;
  FSkelMeshVertexStream Stream;
  std::vector<FLOAT> Skin;
  std::vector<BYTE> Blend;
};

TEST_F(GXSkinningTest, SevenHundredVerticesSkinInBatchesOf336And336And28MatchingAPlainSkinning) {
  MakeGroup(0, 700, {2});
  RI->CacheSkinnedVertices(FVector(0, 0, 0), FVector(10, 0, 0), &Remap, &Stream);
  const std::vector<uint32_t>& Loads = HostLCLoadSizes();
  // Matrices, bone data, then the three batches.
  ASSERT_EQ(Loads.size(), 5u);
  EXPECT_EQ(Loads[0], 3u * 48);
  EXPECT_EQ(Loads[1], 700u);
  EXPECT_EQ(Loads[2], 336u * 24);
  EXPECT_EQ(Loads[3], 336u * 24);
  EXPECT_EQ(Loads[4], 28u * 24);
  EXPECT_EQ(HostLCStoreCount(), 3u);
  const FLOAT* Out = Output();
  ASSERT_NE(Out, nullptr);
  EXPECT_EQ(Device->DeferredState.Committed.Streams[GX_VA_POS].Stride, 24u);
  for (INT v = 0; v < 700; v += 99) {
    EXPECT_EQ(Out[6 * v + 0], FLOAT(v) + 16.f) << v;
    EXPECT_EQ(Out[6 * v + 1], 1.f);
    EXPECT_EQ(Out[6 * v + 5], 1.f) << "the normal turned by the rotation only";
  }
  EXPECT_EQ(Device->DynamicVertexToken, Device->VertexRing.GetCurrentToken());
}

TEST_F(GXSkinningTest, ThreeBoneWeightsAreBytesOver256) {
  MakeGroup(2, 1, {128, 64, 64, 0, 1, 2});
  RI->CacheSkinnedVertices(FVector(0, 0, 0), FVector(10, 0, 0), &Remap, &Stream);
  // 0.5 x 4 + 0.25 x 8 + 0.25 x 16 of translation on x = 0.
  EXPECT_FLOAT_EQ(Output()[0], 8.f);
  EXPECT_FLOAT_EQ(Output()[2], 2.f);
  EXPECT_EQ(FGXRenderInterface::GetHighestWeightIndex(std::vector<BYTE>{128, 64, 64}.data()), 0);
  EXPECT_EQ(FGXRenderInterface::GetHighestWeightIndex(std::vector<BYTE>{64, 64, 64}.data()), 2);
}

// A remapped bone past the 128 the registers hold, or a vertex group without
// its bone data or source vertices, refuses the section: no ring block, the
// vertices marked refused (its draw is skipped), and the warning counted.
TEST_F(GXSkinningTest, ABonePast127OrAGroupWithoutDataRefusesTheSection) {
  struct FCase {
    BYTE LastBone;
    bool bDropBlend, bDropSkin;
    bool bRefused;
  };
  const FCase Cases[] = {
      {2, false, false, false}, {127, false, false, false}, {128, false, false, true},
      {200, false, false, true}, {2, true, false, true},     {2, false, true, true},
  };
  for (const FCase& C : Cases) {
    Skin.clear();
    Blend.clear();
    Stream.Buffer.GroupVertexCounts[0] = 0;
    MakeGroup(1, 4, {128, 128, 0, 1});
    if (C.bDropBlend) Stream.Buffer.GroupBlendData[1] = nullptr;
    if (C.bDropSkin) Stream.Buffer.GroupSkinData[1] = nullptr;
    Remap.Bones(2) = C.LastBone;
    const SWORD Head = Device->VertexRing.Head;
    const INT Before = GXRenderLimitExceededCount(EGXRenderLimit::SkinnedSection);
    RI->CacheSkinnedVertices(FVector(0, 0, 0), FVector(10, 0, 0), &Remap, &Stream);
    EXPECT_EQ(RI->VerticesRefused, C.bRefused) << int(C.LastBone) << C.bDropBlend << C.bDropSkin;
    EXPECT_EQ(Device->VertexRing.Head == Head, C.bRefused) << int(C.LastBone);
    EXPECT_EQ(GXRenderLimitExceededCount(EGXRenderLimit::SkinnedSection) - Before, C.bRefused ? 1 : 0);
  }
}

TEST_F(GXSkinningTest, AFarMeshDrawsItsReferencePoseWithoutARingBlock) {
  MakeGroup(0, 4, {1});
  Stream.Buffer.SkinData.AddZeroed(96);
  const SWORD Head = Device->VertexRing.Head;
  RI->CacheSkinnedVertices(FVector(0, 0, 0), FVector(8000, 0, 0), &Remap, &Stream);
  EXPECT_EQ(Device->VertexRing.Head, Head) << "no ring block";
  EXPECT_EQ(Device->DeferredState.Committed.Streams[GX_VA_POS].Base, Stream.Buffer.SkinData.GetData());
  EXPECT_EQ(Device->DeferredState.Committed.Streams[GX_VA_NRM].Base, Stream.Buffer.SkinData.GetData() + 12);
  EXPECT_TRUE(HostLCLoadSizes().empty());

  // With the distance switch off it is skinned at any distance.
  Device->DeviceWord4 = 0;
  RI->CacheSkinnedVertices(FVector(0, 0, 0), FVector(8000, 0, 0), &Remap, &Stream);
  EXPECT_NE(Device->VertexRing.Head, Head);
  EXPECT_EQ(Output()[0], 0.f + 8.f) << "vertex 0 by bone 1";
}

TEST_F(GXSkinningTest, TwoBoneWeightsAreBytesOver256AndTheLargerWinsAtMiddleDistance) {
  // Weights 192 and 64 of bones 0 and 2, then equal weights of bones 1 and 2.
  MakeGroup(1, 2, {});
  Blend = {192, 64, 0, 2, 128, 128, 1, 2};
  Stream.Buffer.GroupBlendData[1] = Blend.data();
  RI->CacheSkinnedVertices(FVector(0, 0, 0), FVector(10, 0, 0), &Remap, &Stream);
  EXPECT_FLOAT_EQ(Output()[0], 0.75f * 4.f + 0.25f * 16.f);
  EXPECT_FLOAT_EQ(Output()[6], 1.f + 0.5f * 8.f + 0.5f * 16.f);
  // At middle distance (beyond 170000 / 85 = 2000) each follows its
  // stronger bone, the second of two equal ones.
  RI->CacheSkinnedVertices(FVector(0, 0, 0), FVector(2500, 0, 0), &Remap, &Stream);
  EXPECT_FLOAT_EQ(Output()[0], 4.f);
  EXPECT_FLOAT_EQ(Output()[6], 1.f + 16.f);
}

// The distances scale with the field of view of the player the viewport
// draws for: near (full skinning) below 170000 / F, the strongest bone only
// from there to 595000 / F, the reference pose beyond.
TEST_F(GXSkinningTest, TheSkinningDistancesTakeThePlayersFieldOfView) {
  MakeGroup(2, 1, {128, 64, 64, 0, 1, 2});
  Stream.Buffer.SkinData.AddZeroed(24);
  APlayerController* Player =
      ConstructObject<APlayerController>(APlayerController::StaticClass(), UObject::GetTransientPackage());
  Viewport->PlayerActor = Player;
  enum EWay { Full, Strongest, Pose };
  const struct {
    FLOAT FieldOfView;
    FLOAT Distance;
    EWay Way;
  } Cases[] = {
      {85.f, 1500.f, Full},     {170.f, 1500.f, Strongest}, {42.5f, 3000.f, Full},   {85.f, 3000.f, Strongest},
      {85.f, 7500.f, Pose},     {42.5f, 7500.f, Strongest},  {170.f, 3600.f, Pose}, {0.f, 1500.f, Full},
  };
  for (const auto& C : Cases) {
    Player->FieldOfView = C.FieldOfView;
    RI->CacheSkinnedVertices(FVector(0, 0, 0), FVector(C.Distance, 0, 0), &Remap, &Stream);
    const FLOAT* Out = Output();
    if (C.Way == Pose)
      EXPECT_EQ(Out, reinterpret_cast<const FLOAT*>(Stream.Buffer.SkinData.GetData()))
          << C.FieldOfView << " " << C.Distance;
    else
      EXPECT_FLOAT_EQ(Out[0], C.Way == Full ? 8.f : 4.f) << C.FieldOfView << " " << C.Distance;
  }
  Viewport->PlayerActor = nullptr;
}

}  // namespace
