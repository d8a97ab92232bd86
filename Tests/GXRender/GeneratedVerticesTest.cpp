// The CPU vertex generators: foliage sway by distance and wind, wire ribbons'
// fade, and the view-angle alpha of normal-binormal-tangent vertices.
#include "Core/Foundation/MallocOrb.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Client/Viewport.h"
#include "GXRender/GXRenderDevice.h"

#include "Tests/GXRender/LockedDeviceTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class GXGeneratedVerticesTest : public GXLockedDeviceTest {
protected:
  void SetUp() override {
    GXLockedDeviceTest::SetUp();
    // Four vertices of three floats at the origin, stride 12. The stream keeps a raw pointer into
    // the vector, so resizing it would leave the stream dangling.
    Positions.assign(3 * 4, 0.f);
    C().Streams[GX_VA_POS] = {reinterpret_cast<BYTE*>(Positions.data()), 12};
    g_Wind = FPlane(1, 1, 1, 1);
    g_WindCycles = FPlane(0, 0, 0, 0);
  }
  void TearDown() override {
    // The wind is a global that outlives the fixture, so it goes back to calm for whatever runs
    // next.
    g_Wind = FPlane(0, 0, 0, 0);
    GXLockedDeviceTest::TearDown();
  }
  FGXDeferredState::FGXInternalState& C() { return Committed(); }
  // The object placed Distance units ahead of the camera.
  void PlaceAt(FLOAT Distance) {
    // Row 3 holds the translation. With an identity camera, the object's view depth is Distance
    // itself.
    FMatrix L = FMatrix::Identity;
    L.M[3][2] = Distance;
    RI->SetTransform(TT_LocalToWorld, L);
    RI->SetTransform(TT_WorldToCamera, FMatrix::Identity);
  }
  // The x sway of vertex 0, or none when no block was taken.
  bool Sway(FLOAT Distance, FLOAT& X) {
    // A successful call leaves this stream pointing at generated vertices, so each call starts
    // again from the unswayed source.
    C().Streams[GX_VA_POS] = {reinterpret_cast<BYTE*>(Positions.data()), 12};
    PlaceAt(Distance);
    // Taking a ring block moves Head, so an unchanged Head means the generator left the stream
    // alone.
    const SWORD Head = Device->VertexRing.Head;
    RI->CacheFoliageVertices(0, 3);
    if (Device->VertexRing.Head == Head) return false;
    // The source x is 0, so the first float of the block is the sway alone.
    memcpy(&X, C().Streams[GX_VA_POS].Base, 4);
    return true;
  }

  std::vector<FLOAT> Positions;
};

TEST_F(GXGeneratedVerticesTest, FoliageSwayFadesFrom4000To5000AndCalmFoliageTakesNoBlock) {
  FLOAT Near = 0, Half = 0, Far = 0;
  ASSERT_TRUE(Sway(4000.f, Near));
  // Halfway through the fade: (5000 - 4500) / 1000 leaves half the sway.
  ASSERT_TRUE(Sway(4500.f, Half));
  EXPECT_FLOAT_EQ(Half, Near / 2);
  EXPECT_FALSE(Sway(5001.f, Far)) << "no sway, no ring block";
  // Only X and Y are zeroed. At 100 units distance cannot be what stops the sway.
  g_Wind = FPlane(0, 0, 1, 1);
  EXPECT_FALSE(Sway(100.f, Far)) << "no wind";
}

TEST_F(GXGeneratedVerticesTest, WireAlphaFadesFrom3000To9800) {
  std::vector<FLOAT> Directions = {1, 0, 0, 1, 0, 0};
  C().Streams[GX_VA_NBT] = {reinterpret_cast<BYTE*>(Directions.data()), 12};
  // The last distance lies beyond the fade's end, where alpha must stay 0 and not wrap round.
  const FLOAT Views[] = {3000.f, 9800.f, 20000.f};
  const BYTE Alphas[] = {255, 0, 0};
  for (INT i = 0; i < 3; i++) {
    const FVector View(0, 0, Views[i]);
    RI->CacheWireVertices(0, 1, &View);
    // Byte 15 is the colour's fourth byte, after 12 bytes of position.
    EXPECT_EQ(C().Streams[GX_VA_POS].Base[15], Alphas[i]) << Views[i];
    EXPECT_EQ(C().DirectVertices, 1u);
    EXPECT_EQ(C().Streams[GX_VA_CLR0].Base, C().Streams[GX_VA_POS].Base + 12);
  }
}

TEST_F(GXGeneratedVerticesTest, TripleAlphaIsLowestHeadOnAndFullEdgeOnOrFacingAway) {
  std::vector<FLOAT> Normals = {0, 0, 1};
  C().Streams[GX_VA_NRM] = {reinterpret_cast<BYTE*>(Normals.data()), 12};
  const struct {
    FVector View;
    BYTE Alpha;
  } Cases[] = {{FVector(0, 0, 10), 38}, {FVector(10, 0, 0), 255}, {FVector(0, 0, -10), 255}};
  for (const auto& Case : Cases) {
    RI->CacheNBT(0, 0, &Case.View, 1);
    EXPECT_EQ(C().Streams[GX_VA_NBT].Stride, 40u);
    // Three 12-byte vectors fill 36 bytes; the colour's alpha is byte 39.
    EXPECT_EQ(C().Streams[GX_VA_NBT].Base[39], Case.Alpha);
  }
  RI->CacheNBT(0, 0, nullptr, 0);
  EXPECT_EQ(C().Streams[GX_VA_NBT].Stride, 36u);
}

}  // namespace
