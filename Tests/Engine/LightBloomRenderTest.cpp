// Light bloom: the first bloom light of a frame, its layer quads and alpha,
// and the draws of one bloom.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/LightBloomRender.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/TestClient.h"

namespace {

// A render interface whose bloom and back-buffer targets are 256 x 256.
class FTargetRenderInterface : public FRecordingRenderInterface {
public:
  // The base call comes first so that the request is recorded; the sizes it gives are then
  // overwritten. Width, Height, NumMips and FirstMip are written in every call, so a caller has to
  // pass all four.
  INT GetBuiltInRenderTarget(FRenderResource* Target, EBuiltInRenderTargetType Type, INT* Revision,
                             ETextureFormat* Format, INT* Width, INT* Height, INT* NumMips, INT* FirstMip) override {
    FRecordingRenderInterface::GetBuiltInRenderTarget(Target, Type, Revision, Format, Width, Height, NumMips,
                                                      FirstMip);
    *Width = *Height = 256;
    *NumMips = 1;
    *FirstMip = 0;
    return 1;
  }
};

// A test passes a view and a light to AddBloom, which fills Blooms and the quads of VertexStream;
// RenderBlooms then draws them through RI, whose Calls are read back. One bloom per frame is kept,
// so a test that needs a second starts a new FLightBloomRender.
class LightBloomRenderTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  FLightBloomRender Bloom;
  FTargetRenderInterface RI;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Viewport = MakePlayerViewport();
  }
  AZulLightBloom* Light(const FVector& Location, INT Layers) {
    AZulLightBloom* L = (AZulLightBloom*)Place(AZulLightBloom::StaticClass(), nullptr, Location);
    L->NumLayers = Layers;
    L->DrawScale = 1.f;
    L->LightSaturation = 255;
    return L;
  }
  // A view from the origin along X.
  FCameraSceneNode Node() {
    return FCameraSceneNode(Viewport, &Viewport->RenderTarget, nullptr, FVector(0, 0, 0), FRotator(0, 0, 0), 90.f,
                            NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  }
};

TEST_F(LightBloomRenderTest, OnlyTheFirstBloomOfAFrameIsRecorded) {
  FCameraSceneNode View = Node();
  AZulLightBloom* First = Light(FVector(500, 0, 0), 4);
  // Stands where the bloom light stands, so only its class can be the reason it is left out; it
  // must not use up the single place either.
  Bloom.AddBloom(&View, &RI, Place(AActor::StaticClass(), nullptr, FVector(500, 0, 0)));
  EXPECT_EQ(Bloom.NumBlooms, 0) << "not a bloom light";
  Bloom.AddBloom(&View, &RI, First);
  Bloom.AddBloom(&View, &RI, Light(FVector(500, 50, 0), 4));
  ASSERT_EQ(Bloom.NumBlooms, 1);
  EXPECT_EQ(Bloom.Blooms[0].Actor, First);
  EXPECT_EQ(Bloom.Blooms[0].NumLayers, 4);
}

TEST_F(LightBloomRenderTest, LayersOnTheAxisHaveAlphaSixtyThreeAndGrowByTwenty) {
  FCameraSceneNode View = Node();
  Bloom.AddBloom(&View, &RI, Light(FVector(500, 0, 0), 4));
  ASSERT_EQ(Bloom.NumBlooms, 1);
  // Half widths of layers 1 to 3, each 20 above the one before. Quad i owns vertices 4 * i to 4 *
  // i + 3, with opposite corners at + 0 and + 2; the loop starts at 1 because quad 0 is no layer.
  const FLOAT Halves[3] = {144.f, 164.f, 184.f};
  for (INT i = 1; i <= 3; i++) {
    const FSpriteVertex& TopLeft = Bloom.VertexStream.Vertices[4 * i];
    const FSpriteVertex& BottomRight = Bloom.VertexStream.Vertices[4 * i + 2];
    EXPECT_NEAR((BottomRight.Position.X - TopLeft.Position.X) / 2.f, Halves[i - 1], 1e-3f) << i;
    // Centred on the screen's middle pixel: (639 / 2 + 0.5, 479 / 2 + 0.5) rounded down.
    EXPECT_NEAR((TopLeft.Position.X + BottomRight.Position.X) / 2.f, 320.f, 1e-3f) << i;
    EXPECT_NEAR((TopLeft.Position.Y + BottomRight.Position.Y) / 2.f, 240.f, 1e-3f) << i;
    EXPECT_EQ(TopLeft.Color.A, 63) << i;
  }
  // Quad 0 covers the clip space, a texel off.
  EXPECT_NEAR(Bloom.VertexStream.Vertices[0].Position.X, -1.f - 1.f / 256.f, 1e-6f);
  EXPECT_NEAR(Bloom.VertexStream.Vertices[2].Position.Y, 1.f + 1.f / 256.f, 1e-6f);
}

TEST_F(LightBloomRenderTest, ALightThirtyFiveDegreesOffTheAxisIsRecordedWithAlphaZero) {
  FCameraSceneNode View = Node();
  // 35 degrees in radians plus 0.01, so just past the limit but still within the view's half angle
  // of 45 degrees. The distance stays 500; only the angle differs from the tests on the axis.
  const FLOAT Angle = 0.61086524f + 0.01f;
  Bloom.AddBloom(&View, &RI, Light(FVector(500 * std::cos(Angle), 500 * std::sin(Angle), 0), 4));
  ASSERT_EQ(Bloom.NumBlooms, 1);
  EXPECT_EQ(Bloom.VertexStream.Vertices[4].Color.A, 0);
}

TEST_F(LightBloomRenderTest, FortyLayersDrawThirtyOneQuadsAndOneLayerDrawsNothing) {
  FCameraSceneNode View = Node();
  Bloom.AddBloom(&View, &RI, Light(FVector(500, 0, 0), 40));
  // Forty layers are cut to 32. Quad 0 is not a layer, which leaves 31 quads of two triangles: the
  // 62 in the third draw.
  EXPECT_EQ(Bloom.Blooms[0].NumLayers, 32);
  RI.Calls.clear();
  Bloom.RenderBlooms(&View, &RI);
  std::vector<std::string> Draws;
  for (const std::string& Call : RI.Calls)
    if (Call.rfind("DrawIndexedPrimitive", 0) == 0)
      Draws.push_back(Call);
  ASSERT_EQ(Draws.size(), 3u) << "mask, copy, layers";
  EXPECT_EQ(Draws[0], "DrawIndexedPrimitive 0 2 6");
  EXPECT_EQ(Draws[1], "DrawIndexedPrimitive 0 2 0");
  EXPECT_EQ(Draws[2], "DrawIndexedPrimitive 0 62 6");
  EXPECT_TRUE(RI.Balanced());

  FLightBloomRender Single;
  // One layer leaves 1 - 1 = 0 layer quads, and the mask and the copy are then left out as well.
  Single.AddBloom(&View, &RI, Light(FVector(500, 0, 0), 1));
  EXPECT_EQ(Single.NumBlooms, 1) << "recorded";
  RI.Calls.clear();
  Single.RenderBlooms(&View, &RI);
  for (const std::string& Call : RI.Calls) EXPECT_NE(Call.rfind("DrawIndexedPrimitive", 0), 0u) << Call;
}

}  // namespace
