// Render utilities: convex volumes (sphere and box checks, polygon clipping),
// the line batcher's boxes, cylinders and flush, the solid colour texture,
// built-in render targets, and the level precache's lists and viewport mark.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Game/PrecacheLists.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/LineBatcher.h"
#include "Engine/Render/RenderUtil.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainInfo.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

// The volume x <= 0 (outside where x > 0).
FConvexVolume HalfSpace() {
  // NumPlanes starts at 0 and has to grow with each plane stored, because the checks look only at
  // that many. A point is outside a plane when its dot product with the normal is greater than W.
  FConvexVolume V;
  V.BoundingPlanes[V.NumPlanes++] = FPlane(1.f, 0.f, 0.f, 0.f);
  return V;
}

// For each plane the centre's signed distance is compared with the reach: above +reach is outside,
// below -reach is inside, and anything between is partial.
TEST(ConvexVolume, SpheresAndBoxesAreInsideOutsideOrPartlyInside) {
  const FConvexVolume V = HalfSpace();
  struct Case {
    FLOAT X, Reach;
    BYTE Expected;
  };
  // With the normal along X, the distance is X itself: -5 is below -1 and so inside, 1.5 is above
  // 1 and so outside. A distance of exactly 1 only touches the plane and still counts as partial.
  for (const Case& C : {Case{-5.f, 1.f, CVC_Inside}, Case{-0.5f, 1.f, CVC_Partial}, Case{0.5f, 1.f, CVC_Partial},
                        Case{1.5f, 1.f, CVC_Outside}, Case{1.f, 1.f, CVC_Partial}}) {
    EXPECT_EQ(V.SphereCheck(FSphere(FVector(C.X, 3.f, 7.f), C.Reach)), C.Expected) << C.X;
    // The box gives the same answers as the sphere although it extends 50 along Y and Z, because
    // the normal has no part in those directions.
    EXPECT_EQ(V.BoxCheck(FVector(C.X, 3.f, 7.f), FVector(C.Reach, 50.f, 50.f)), C.Expected) << C.X;
  }
  // A tilted plane measures a box by its extent along the normal.
  FConvexVolume Tilted;
  // The normal has length 1 (0.36 + 0.64), so the dot products are true distances.
  Tilted.BoundingPlanes[Tilted.NumPlanes++] = FPlane(0.6f, 0.8f, 0.f, 0.f);
  // The box reaches 0.6 + 0.8 = 1.4 along the normal. Its centre lies at 0.6 * -1.3 = -0.78,
  // within that reach. In the next check it lies at 0.6 * -2.5 = -1.5, beyond the reach and so
  // wholly inside.
  EXPECT_EQ(Tilted.BoxCheck(FVector(-1.3f, 0.f, 0.f), FVector(1.f, 1.f, 0.f)), CVC_Partial) << "reach 1.4";
  EXPECT_EQ(Tilted.BoxCheck(FVector(-2.5f, 0.f, 0.f), FVector(1.f, 1.f, 0.f)), CVC_Inside);
  // Outside one plane of two is outside; the empty volume holds everything.
  FConvexVolume Slab = HalfSpace();
  Slab.BoundingPlanes[Slab.NumPlanes++] = FPlane(-1.f, 0.f, 0.f, 10.f);  // x >= -10
  // The sphere is well inside the first plane, but its distance from the second is 20 - 10 = 10,
  // more than its radius of 1. One such plane is enough, whatever the others say.
  EXPECT_EQ(Slab.SphereCheck(FSphere(FVector(-20.f, 0.f, 0.f), 1.f)), CVC_Outside);
  EXPECT_EQ(FConvexVolume().SphereCheck(FSphere(FVector(1e6f, 0.f, 0.f), 1.f)), CVC_Inside);
  // Copies take the count and every plane.
  const FConvexVolume Copy = Slab;
  // Checks the second plane as well as the count, since a copy that took only the first plane
  // would still pass for a single half space.
  EXPECT_EQ(Copy.NumPlanes, 2);
  EXPECT_EQ(Copy.BoundingPlanes[1].W, 10.f);
}

TEST(ConvexVolume, PolygonsAreClippedToTheInsideAndVanishWhenWhollyOutside) {
  FPoly Square;
  const FVector Corners[4] = {FVector(-4, -4, 0), FVector(4, -4, 0), FVector(4, 4, 0), FVector(-4, 4, 0)};
  for (const FVector& C : Corners) Square.Vertex[Square.NumVertices++] = C;
  Square.Normal = FVector(0, 0, 1);
  Square.Base = Corners[0];
  FConvexVolume V = HalfSpace();
  // The clipped polygon comes back as a new one. Square is used again below and has to keep its
  // four corners and its area of 64.
  const FPoly Half = V.ClipPolygon(Square);
  ASSERT_GE(Half.NumVertices, 3);
  // Cut corners are computed by interpolation, so they may miss the plane by a rounding error; the
  // tolerance allows for that.
  for (INT i = 0; i < Half.NumVertices; i++) EXPECT_LE(Half.Vertex[i].X, 0.001f) << i;
  EXPECT_NEAR(Half.Area(), Square.Area() / 2.f, 0.01f);

  // Overwrites the only plane in place, so NumPlanes stays 1. Even the leftmost corners, at x =
  // -4, lie 6 units outside it.
  V.BoundingPlanes[0] = FPlane(1.f, 0.f, 0.f, -10.f);  // x <= -10: the square lies outside
  EXPECT_EQ(V.ClipPolygon(Square).NumVertices, 0);
  // With no planes there is nothing to cut, and all four corners come back.
  EXPECT_EQ(FConvexVolume().ClipPolygon(Square).NumVertices, 4);
}

class RenderUtilTest : public FEngineTest {};

TEST_F(RenderUtilTest, ABoxIsTwelveAxisAlignedEdgesAndAFourSidedCylinderTwelveLines) {
  FRecordingRenderInterface RI;
  FLineBatcher Batcher(&RI);
  // The six coordinates are all different, so a mix-up between axes, or between minimum and
  // maximum, cannot pass unnoticed.
  const FBox Box(FVector(1, 2, 3), FVector(4, 6, 8));
  Batcher.DrawBox(Box, FColor(9, 9, 9, 9));
  ASSERT_EQ(Batcher.NumVerts(), 24);
  std::set<std::tuple<FLOAT, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT>> Edges;
  // Vertices come in pairs, two to a line, so the loop steps by 2 and covers 12 edges.
  for (INT i = 0; i < 24; i += 2) {
    const FVector A = Batcher.Vertices(i).Position, B = Batcher.Vertices(i + 1).Position;
    // Counts the coordinates that differ between the two ends; exactly one means the edge runs
    // along an axis. Exact comparison works because the corners are taken unchanged from the box.
    const INT Changed = (A.X != B.X) + (A.Y != B.Y) + (A.Z != B.Z);
    EXPECT_EQ(Changed, 1) << "edge " << i / 2;
    for (const FVector& P : {A, B}) {
      EXPECT_TRUE(P.X == 1 || P.X == 4);
      EXPECT_TRUE(P.Y == 2 || P.Y == 6);
      EXPECT_TRUE(P.Z == 3 || P.Z == 8);
    }
    // The set drops repeats, so 12 entries mean that no edge was added twice with the same start
    // and end.
    Edges.insert({A.X, A.Y, A.Z, B.X, B.Y, B.Z});
  }
  EXPECT_EQ(Edges.size(), 12u);

  // Emptied by hand, not flushed, so the vertex count starts again from zero while the interface
  // still sees no call.
  Batcher.Vertices.Empty();
  // The radius is 10 and the half height 5 around z = 100, so the rims lie at 95 and 105. Each of
  // the 4 sides adds three lines, or six vertices, 24 in all.
  Batcher.DrawCylinder(&RI, FVector(0, 0, 100), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1),
                       FColor(1, 1, 1, 1), 10.f, 5.f, 4);
  ASSERT_EQ(Batcher.NumVerts(), 24);
  // Side 0: bottom rim from (10, 0) to the quarter turn (0, 10), top rim, upright.
  const FVector Quarter = Batcher.Vertices(1).Position;
  // The rim point comes from a sine and cosine, so X and Y get a tolerance, while the height is
  // exact.
  EXPECT_NEAR(Quarter.X, 0.f, 0.05f);
  EXPECT_NEAR(Quarter.Y, 10.f, 0.05f);
  EXPECT_EQ(Quarter.Z, 95.f);
  EXPECT_EQ(Batcher.Vertices(0).Position, FVector(10, 0, 95));
  EXPECT_EQ(Batcher.Vertices(2).Position, FVector(10, 0, 105));
  // Vertices 4 and 5 are the side's upright. It stands at the far corner and ends a full height of
  // 10 above the bottom rim.
  EXPECT_EQ(Batcher.Vertices(5).Position, Batcher.Vertices(1).Position + FVector(0, 0, 10));
  // The last side closes the rim at its start.
  EXPECT_NEAR(Batcher.Vertices(19).Position.X, 10.f, 0.05f);
  // The last side starts at vertex 3 * 6 = 18, so 19 is the end of its bottom line and must be
  // back at (10, 0).
  EXPECT_NEAR(Batcher.Vertices(19).Position.Y, 0.f, 0.05f);
  Batcher.Vertices.Empty();
  EXPECT_TRUE(RI.Calls.empty());
}

TEST_F(RenderUtilTest, AFlushDrawsOneLineListThroughTheFinalBlendWithTheBatchersDepthSwitches) {
  struct Case {
    UBOOL DepthTest, DepthWrite;
    bool ZTest, ZWrite;
  };
  // The third case passes 2 for both switches to show that any nonzero value sets the flag, not
  // only 1.
  for (const Case& C : {Case{0, 1, false, true}, Case{1, 0, true, false}, Case{2, 2, true, true}}) {
    FRecordingRenderInterface RI;
    {
      // The inner braces destroy this batcher before the check, so a call made by its destructor
      // would be caught as well.
      FLineBatcher Empty(&RI, C.DepthTest, C.DepthWrite);
      Empty.Flush();
    }
    EXPECT_TRUE(RI.Calls.empty()) << "an empty batch makes no call";
    FLineBatcher Batcher(&RI, C.DepthTest, C.DepthWrite);
    Batcher.DrawLine(FVector(0, 0, 0), FVector(1, 0, 0), FColor(1, 2, 3, 4));
    Batcher.Flush();
    ASSERT_EQ(RI.Calls.size(), 4u);
    EXPECT_EQ(RI.Calls[0], "SetDynamicStream");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the call text free.
    EXPECT_EQ(RI.Calls[2].rfind("SetMaterial 5 ", 0), 0u) << RI.Calls[2];
    EXPECT_EQ(RI.Calls[3], "DrawPrimitive 4 1");
    UFinalBlend* Blend = Cast<UFinalBlend>((UObject*)RI.Material);
    ASSERT_NE(Blend, nullptr);
    // The comparison with 0 turns the masked bit into a bool; without it the bit's own value would
    // be compared with true.
    EXPECT_EQ((Blend->FinalBlendFlags & UFinalBlend::bZTest) != 0, C.ZTest) << C.DepthTest;
    EXPECT_EQ((Blend->FinalBlendFlags & UFinalBlend::bZWrite) != 0, C.ZWrite) << C.DepthWrite;
    EXPECT_NE(Blend->FinalBlendFlags & UFinalBlend::bFinalBlendFlag5, 0u);
    EXPECT_EQ(Blend->Material, FBuiltInShaders::GetScreenEffect_LineMaterial()) << "lines draw with the line material";
    // The flush has to empty the batch, or the next one would draw the same line again.
    EXPECT_EQ(Batcher.NumVerts(), 0);
  }
}

TEST_F(RenderUtilTest, ASolidColourTextureIsOneWrappingTexelOfItsColour) {
  FSolidColorTexture T(FColor(127, 127, 127, 255));
  EXPECT_EQ(T.GetWidth(), 1);
  EXPECT_EQ(T.GetHeight(), 1);
  EXPECT_EQ(T.GetNumMips(), 1);
  EXPECT_EQ(T.GetFirstMip(), 0);
  EXPECT_EQ(T.GetFormat(), TEXF_RGBA8);
  EXPECT_EQ(T.GetUClamp(), 0);
  EXPECT_EQ(T.GetVClamp(), 0);
  EXPECT_EQ(T.GetUTexture(), nullptr);
  EXPECT_EQ(T.GetTextureInterface(), &T);
  EXPECT_EQ(*(FColor*)T.GetRawTextureData(0), FColor(127, 127, 127, 255));
  // There are two colours although the texture has one texel: the second must keep its value,
  // which shows that no more than four bytes were written.
  FColor Out[2] = {FColor(0, 0, 0, 0), FColor(5, 5, 5, 5)};
  T.GetTextureData(0, Out, 4, TEXF_RGBA8, 0);
  EXPECT_EQ(Out[0], FColor(127, 127, 127, 255));
  EXPECT_EQ(Out[1], FColor(5, 5, 5, 5));
  // The texel has to survive the unloading of the mips, since the colour is the texture's entire
  // content.
  T.UnloadAllMips();
  EXPECT_EQ(*(FColor*)T.GetRawTextureData(0), FColor(127, 127, 127, 255));
}

// An interface whose built-in targets answer Result and fill nothing, or
// fill the sizes when asked to.
class FTargetInterface : public FRecordingRenderInterface {
public:
  INT Result = 1;
  bool bFill = false;
  INT GetBuiltInRenderTarget(FRenderResource* Target, EBuiltInRenderTargetType Type, INT* Revision,
                             ETextureFormat* Format, INT* Width, INT* Height, INT* NumMips, INT* FirstMip) override {
    // The base class is called for its record in Calls. Its return value is dropped, because
    // Result decides the answer.
    FRecordingRenderInterface::GetBuiltInRenderTarget(Target, Type, Revision, Format, Width, Height, NumMips,
                                                      FirstMip);
    if (bFill) {
      Target->SetCacheID(77, nullptr);
      *Revision = 5, *Format = TEXF_RGBA8, *Width = 640, *Height = 448, *NumMips = 1, *FirstMip = 0;
    }
    // The answer does not depend on bFill, so a test can have the interface fill every value and
    // still refuse.
    return Result;
  }
};

TEST_F(RenderUtilTest, ABuiltInTargetKeepsWhatTheInterfaceReportsAndForgetsAllOnRefusal) {
  FBuiltInRenderTarget Target;
  EXPECT_EQ(Target.GetWidth(), 0);
  EXPECT_EQ(Target.GetBuiltInType(), BRT_None);
  EXPECT_EQ(Target.GetRenderTargetInterface(), &Target);

  FTargetInterface RI;
  // Success with no value filled in: the type comes from the request itself, and the sizes must
  // stay at zero instead of picking up uninitialised values.
  Target.SetBuiltInRenderTarget(&RI, BRT_Bloom);
  ASSERT_EQ(RI.Calls.size(), 1u);
  EXPECT_EQ(RI.Calls[0], "GetBuiltInRenderTarget 4");
  EXPECT_EQ(Target.GetBuiltInType(), BRT_Bloom) << "success without sizes keeps its type";
  EXPECT_EQ(Target.GetWidth(), 0);
  EXPECT_EQ(Target.GetHeight(), 0);
  EXPECT_EQ(Target.GetNumMips(), 0);

  RI.bFill = true;
  Target.SetBuiltInRenderTarget(&RI, BRT_BackBuffer);
  EXPECT_EQ(Target.GetWidth(), 640);
  EXPECT_EQ(Target.GetHeight(), 448);
  EXPECT_EQ(Target.GetFormat(), TEXF_RGBA8);
  EXPECT_EQ(Target.GetRevision(), 5);
  EXPECT_EQ(Target.GetCacheID(), 77u);

  // bFill is still on, so the interface writes 640 by 448 and id 77 before it refuses. The target
  // must throw these away, along with what it kept from the back buffer.
  RI.Result = 0;
  Target.SetBuiltInRenderTarget(&RI, BRT_Shadow);
  EXPECT_EQ(Target.GetBuiltInType(), BRT_None);
  EXPECT_EQ(Target.GetWidth(), 0);
  EXPECT_EQ(Target.GetHeight(), 0);
  EXPECT_EQ(Target.GetRevision(), 0);
  EXPECT_EQ(Target.GetFormat(), TEXF_P8);
  EXPECT_EQ(Target.GetCacheID(), FRenderResource::NotCached);

  RI.Result = 1;
  // Fills the target again first. After the refusal it was already empty, so the null interface
  // below would otherwise have nothing to clear.
  Target.SetBuiltInRenderTarget(&RI, BRT_Shadow);
  Target.SetBuiltInRenderTarget(nullptr, BRT_Shadow);
  EXPECT_EQ(Target.GetBuiltInType(), BRT_None);
  EXPECT_EQ(Target.GetCacheID(), FRenderResource::NotCached);
}

TEST_F(RenderUtilTest, APrecacheListsEachLoadedStaticMeshTextureAndTerrainOnce) {
  UObject* Mesh = Make(UStaticMesh::StaticClass());
  UObject* Skeletal = Make(USkeletalMesh::StaticClass());
  UObject* Terrain = Make(ATerrainInfo::StaticClass());
  UTexture* Texture = (UTexture*)Make(UTexture::StaticClass());
  FPrecacheLists Lists;
  // Called after all four objects have been made, because the lists are built from what is loaded
  // at that moment.
  Lists.Gather();
  // Counts one particular object instead of checking the list's length, as other objects may be
  // loaded too. The cast to UObject allows any of the typed lists to be compared with any object.
  auto Count = [](const auto& List, UObject* Object) {
    INT N = 0;
    for (INT i = 0; i < List.Num(); i++) N += (UObject*)List(i) == Object;
    return N;
  };
  EXPECT_EQ(Count(Lists.StaticMeshes, Mesh), 1);
  EXPECT_EQ(Count(Lists.SkeletalMeshes, Skeletal), 1);
  EXPECT_EQ(Count(Lists.Terrains, Terrain), 1);
  EXPECT_EQ(Count(Lists.Textures, Texture), 1);
  // No count can be negative, so a sum of 0 means that each of the three objects is missing from
  // the wrong list.
  EXPECT_EQ(Count(Lists.Textures, Mesh) + Count(Lists.StaticMeshes, Texture) + Count(Lists.Terrains, Mesh), 0);
}

// A canvas batcher destroyed through its base drops the copy a device holds,
// as every vertex stream does.
struct FTwoDimensionalTarget : public FRenderTarget {
  INT GetWidth() override { return 64; }
  INT GetHeight() override { return 32; }
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
};

TEST(CanvasUtilBase, DestroyingABatcherDropsTheDevicesCopyAndABuiltInTargetDropsNone) {
  // Static because the hook is a plain function pointer: a lambda converts to one only if it
  // captures nothing, and a static can be used without capture. It outlives the test, so it is
  // cleared first for repeated runs.
  static std::vector<std::pair<DWORD, ECacheHint>> Flushed;
  Flushed.clear();
  auto* const SavedHook = GFlushRenderResource;
  GFlushRenderResource = [](URenderDevice*, DWORD CacheId, ECacheHint Hint) { Flushed.push_back({CacheId, Hint}); };
  FTwoDimensionalTarget BatcherTarget;
  // Held through the base type, so the delete below reaches the derived destructor only if the
  // base declares its own virtual.
  FCanvasUtilBase* Batcher = new FCanvasUtil(&BatcherTarget, nullptr);
  Batcher->SetCacheID(42, (URenderDevice*)Batcher);  // any device: the hook is called with it
  delete Batcher;
  // Restored before the checks, since a failing ASSERT returns at once and would leave the test's
  // hook installed for later tests.
  GFlushRenderResource = SavedHook;
  ASSERT_EQ(Flushed.size(), 1u);
  EXPECT_EQ(Flushed[0].first, 42u);
  EXPECT_EQ(Flushed[0].second, CH_VertexStream);

  // A built-in target is the interface's own: never flushed through its handle.
  GFlushRenderResource = [](URenderDevice*, DWORD CacheId, ECacheHint Hint) { Flushed.push_back({CacheId, Hint}); };
  FBuiltInRenderTarget* Target = new FBuiltInRenderTarget;
  // Both an id and a non-null device are set, so that a flush on destruction would have everything
  // it needs and be recorded.
  Target->SetCacheID(43, (URenderDevice*)Target);
  delete Target;
  GFlushRenderResource = SavedHook;
  // The single entry is still the batcher's, so the built-in target added none.
  EXPECT_EQ(Flushed.size(), 1u);
}

}  // namespace
