// The post effects through the frame interface: each post-render call copies the
// software back end's frame into the post-effect texture and blends its filtered
// image over the frame.
#include "GXRender/PostEffect.h"

#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/GXResourceKinds.h"
#include "Platform/GX/GXState.h"

#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Both sizes are multiples of four, so the 4 by 4 texel tiles of an RGB565 texture cover the
// copied area with no remainder.
constexpr uint32_t kWidth = 64, kHeight = 48;

// A channel value that the RGB565 copy keeps exactly (Bits wide).
uint8_t Exact(uint32_t V, int Bits) {
  // The mask wraps V, so callers may pass sums beyond the channel's range: with 5 bits, 35 becomes
  // 3.
  V &= (1u << Bits) - 1;
  // The top bits are repeated in the low ones, as the expansion from RGB565 does. Exact(12, 5) is
  // 96 | 3 = 99 and Exact(40, 6) is 160 | 2 = 162.
  return uint8_t((V << (8 - Bits)) | (V >> (2 * Bits - 8)));
}

class GXPostEffectTest : public GXSoftTest {
protected:
  // The device is constructed without its own Init, so the deferred state has to be given its
  // device here before an effect draws through RI.
  void SetUp() override {
    GXSoftTest::SetUp();
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
    Device->DeferredState.Init(Device);
    RI = &Device->RenderInterface;
    // The effects registered so far are kept, because the registration outlives the test and
    // TearDown has to put it back.
    Before = RegisterPostEffects(&OrbPostEffect::GetOrbPostEffectSingleton());
    // The post-effect texture takes its size from the viewport current when it is first requested,
    // so this has to match the area that Paint fills.
    GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
  }
  void TearDown() override {
    RegisterPostEffects(Before);
    GXSoftTest::TearDown();
  }
  // Fills the viewport with Color(x, y).
  static void Paint(const std::function<GXColor(uint32_t, uint32_t)>& Color) {
    // The pixels are written straight into the embedded frame buffer, so no draw state can affect
    // the starting picture.
    for (uint32_t Y = 0; Y < kHeight; Y++)
      for (uint32_t X = 0; X < kWidth; X++) GXGetEmbeddedFrameBuffer().SetColor(X, Y, Color(X, Y));
  }
  // A frame of colours the copy keeps exactly, different at every pixel.
  static GXColor Frame(uint32_t X, uint32_t Y) {
    // Blue stays clear of unsigned wrap because X / 2 is at most 31. At (10, 2) the sums 32, 20
    // and 40 become 0, 20 and 8 after masking, which gives the colour (0, 81, 66).
    return {Exact(X * 3 + Y, 5), Exact(X + Y * 5, 6), Exact(31 - X / 2 + Y * 7, 5), 255};
  }
  // Pixels are stored row by row, the order that CountChanged relies on when it indexes with Y *
  // kWidth + X.
  static std::vector<GXColor> Snapshot() {
    std::vector<GXColor> Out;
    for (uint32_t Y = 0; Y < kHeight; Y++)
      for (uint32_t X = 0; X < kWidth; X++) Out.push_back(EfbPixel(X, Y));
    return Out;
  }
  // Alpha is left out, so a pass that alters nothing but alpha counts as no change.
  static bool SameRgb(GXColor A, GXColor B) { return A.r == B.r && A.g == B.g && A.b == B.b; }
  static INT CountChanged(const std::vector<GXColor>& Was) {
    INT Changed = 0;
    for (uint32_t Y = 0; Y < kHeight; Y++)
      for (uint32_t X = 0; X < kWidth; X++) Changed += !SameRgb(EfbPixel(X, Y), Was[Y * kWidth + X]);
    return Changed;
  }

  UGXRenderDevice* Device = nullptr;
  FRenderInterface* RI = nullptr;
  FPostEffects* Before = nullptr;
};

TEST_F(GXPostEffectTest, BlackAndWhiteAtNoneLeavesTheFrameAndAtFullMakesItGrey) {
  FPostEffects& Effects = GetPostEffects();
  Paint(Frame);
  const std::vector<GXColor> Was = Snapshot();
  // Each post-render call is paired with its pre-render call, in this order, as in a frame. An
  // amount of 0 must leave even the pixels that the copy's filter would soften.
  Effects.BlackAndWhitePreRender(nullptr, RI);
  Effects.BlackAndWhitePostRender(nullptr, RI, 0);
  EXPECT_EQ(CountChanged(Was), 0);

  Effects.BlackAndWhitePreRender(nullptr, RI);
  Effects.BlackAndWhitePostRender(nullptr, RI, 255);
  // Grey in every channel, within two steps of (R + G + B) x 85/255 (the three
  // products are rounded one by one, and the copy is filtered).
  INT Wrong = 0;
  for (uint32_t Y = 0; Y < kHeight; Y++)
    for (uint32_t X = 0; X < kWidth; X++) {
      const GXColor F = Frame(X, Y), P = EfbPixel(X, Y);
      // Both sides are scaled by 255 to keep the comparison in whole numbers. The colour (0, 81,
      // 66) sums to 147, and 147 x 85 = 12495 = 49 x 255, so greys from 47 to 51 pass.
      const bool bRight = P.r == P.g && P.g == P.b && std::abs(P.r * 255 - (F.r + F.g + F.b) * 85) <= 2 * 255;
      // The increment runs for each wrong pixel, but only the first five are printed, so a broken
      // effect does not flood the log.
      if (!bRight && Wrong++ < 5)
        ADD_FAILURE() << X << ", " << Y << ": " << int(P.r) << " " << int(P.g) << " " << int(P.b);
    }
  EXPECT_EQ(Wrong, 0);
  // Flat frames: exactly the grey.
  for (const GXColor Flat : {GXColor{255, 255, 255, 255}, GXColor{0, 0, 0, 255}, GXColor{255, 0, 0, 255},
                             GXColor{Exact(12, 5), Exact(40, 6), Exact(30, 5), 255},
                             GXColor{Exact(3, 5), Exact(7, 6), Exact(9, 5), 255}}) {
    // With one colour everywhere the filter has nothing to mix, so the tolerance used above is not
    // needed.
    Paint([&](uint32_t, uint32_t) { return Flat; });
    Effects.BlackAndWhitePreRender(nullptr, RI);
    Effects.BlackAndWhitePostRender(nullptr, RI, 255);
    // The division truncates: (99, 162, 247) sums to 508, and 508 x 85 / 255 gives 169. Pure red
    // gives 85.
    const uint8_t Grey = uint8_t((Flat.r + Flat.g + Flat.b) * 85 / 255);
    EXPECT_TRUE(SameRgb(EfbPixel(30, 20), GXColor{Grey, Grey, Grey, 255}))
        << int(Flat.r) << " " << int(Flat.g) << " " << int(Flat.b) << " gives " << int(EfbPixel(30, 20).r);
  }
  // The swaps of the grey stages are plain again.
  for (int Stage = 0; Stage < 3; Stage++) EXPECT_EQ(GXGetState().Tev[Stage].TexSwap, GX_TEV_SWAP0);
}

TEST_F(GXPostEffectTest, SepiaAtFullTurnsWhiteIntoTheSaturatedTone) {
  Paint([](uint32_t, uint32_t) { return GXColor{255, 255, 255, 255}; });
  GetPostEffects().SepiaPreRender(nullptr, RI);
  GetPostEffects().SepiaPostRender(nullptr, RI, 255);
  // Opposite corners and a point near the middle show that the effect covers the viewport up to
  // its edges.
  for (auto [X, Y] : {std::pair{0u, 0u}, {31u, 20u}, {63u, 47u}})
    EXPECT_TRUE(SameRgb(EfbPixel(X, Y), GXColor{255, 255, 80, 255}))
        << X << ", " << Y << ": " << int(EfbPixel(X, Y).r) << " " << int(EfbPixel(X, Y).g) << " "
        << int(EfbPixel(X, Y).b);
}

TEST_F(GXPostEffectTest, BloomAddsOnlyWhatIsAboveTheKnee) {
  // Red climbs in steps up to Exact(13, 5) = 107. The next step would be 115, above the knee, and
  // is replaced by 0.
  Paint([](uint32_t X, uint32_t Y) { return GXColor{uint8_t(Exact(X / 4 + Y / 4, 5) <= 110 ? Exact(X / 4 + Y / 4, 5) : 0), 100, 8, 255}; });
  const std::vector<GXColor> Was = Snapshot();
  GetPostEffects().BloomPreRender(nullptr, RI);
  GetPostEffects().BloomPostRender(nullptr, RI);
  EXPECT_EQ(CountChanged(Was), 0) << "every channel at or below 110";

  // Red alone is above the knee, so a change in green or blue would mean that the threshold is not
  // applied per channel.
  Paint([](uint32_t, uint32_t) { return GXColor{255, 100, 8, 255}; });
  GetPostEffects().BloomPreRender(nullptr, RI);
  GetPostEffects().BloomPostRender(nullptr, RI);
  const GXColor P = EfbPixel(20, 20);
  EXPECT_NEAR(P.r, 255, 0) << "bright red saturates";
  EXPECT_EQ(P.g, 100);
  EXPECT_EQ(P.b, 8);
  // The texture object is back at the full size.
  FGXTexture* const Texture = OrbPostEffect::GetOrbPostEffectSingleton().GetCachedGXTexture(Device);
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(GXGetTexObjWidth(Texture->TexObj), kWidth);
}

TEST_F(GXPostEffectTest, MotionBlurTintByItsRedAndNothingAtAmountZero) {
  Paint(Frame);
  const std::vector<GXColor> Was = Snapshot();
  GetPostEffects().MotionBlurPreRender(nullptr, RI);
  // Green and blue are far from neutral here, which shows that the tint is decided by red alone.
  GetPostEffects().MotionBlurPostRender(nullptr, RI, FColor(128, 40, 200, 0), 0);
  EXPECT_EQ(CountChanged(Was), 0) << "a red of 128 or more adds no tint";

  GetPostEffects().MotionBlurPreRender(nullptr, RI);
  GetPostEffects().MotionBlurPostRender(nullptr, RI, FColor(0, 0, 0, 0), 0);
  INT NotBlack = 0;
  for (uint32_t Y = 0; Y < kHeight; Y++)
    for (uint32_t X = 0; X < kWidth; X++) NotBlack += !SameRgb(EfbPixel(X, Y), GXColor{0, 0, 0, 255});
  EXPECT_EQ(NotBlack, 0) << "a black tint paints the frame black";
}

TEST_F(GXPostEffectTest, TheTextureKeepsTheViewportSizeItWasMadeAt) {
  OrbPostEffect& Effect = OrbPostEffect::GetOrbPostEffectSingleton();
  // The size is fixed by the first request for the texture, so the small viewport has to be set
  // before it.
  GXSetViewport(0, 0, 32, 24, 0, 1);
  FGXTexture* const Texture = Effect.GetCachedGXTexture(Device);
  ASSERT_NE(Texture, nullptr);
  EXPECT_EQ(Texture->CachedWidth, 32);
  EXPECT_EQ(Texture->CachedHeight, 24);
  EXPECT_EQ(Texture->CachedFormat, GX_TF_RGB565);
  EXPECT_EQ(Texture->Name, FString("PostEffectRenderTargetTexture"));
  EXPECT_EQ(Effect.GetCachedGXTexture(Device), Texture) << "cached in the device";

  GXSetViewport(0, 0, kWidth, kHeight, 0, 1);
  Paint(Frame);
  Effect.BlackAndWhitePreRender(nullptr, RI);
  Effect.BlackAndWhitePostRender(nullptr, RI, 255);
  // Entries 2 and 3 are the width and height of the copied area. They follow the 32 by 24 texture,
  // although the viewport is now 64 by 48.
  EXPECT_EQ(GXGetState().TexCopySrc[2], 32);
  EXPECT_EQ(GXGetState().TexCopySrc[3], 24);
  EXPECT_EQ(Effect.GetCachedGXTexture(Device)->CachedWidth, 32);
}

TEST_F(GXPostEffectTest, TheAwarenessCopyFeedsTheBlackAndWhiteBlendMaterial) {
  Paint(Frame);
  const std::vector<GXColor> Was = Snapshot();
  GetPostEffects().SituationalAwarenessPreRender(nullptr, RI);
  GetPostEffects().SituationalAwarenessPostOpaqueRender(nullptr, RI);
  EXPECT_EQ(CountChanged(Was), 0) << "only a copy";
  // Committing pixel shader 41 must bind the copied image to texture map 1, in the format the copy
  // was made in.
  Device->DeferredState.Pending.PixelShaderId = 41;
  Device->DeferredState.CommitPixelShader();
  EXPECT_EQ(GXGetState().TexMap[1].Image, OrbPostEffect::GetOrbPostEffectSingleton().TextureMemory);
  EXPECT_EQ(GXGetState().TexMap[1].Format, GX_TF_RGB565);
}

TEST_F(GXPostEffectTest, WithoutRegisteredEffectsTheCallsDoNothing) {
  // GetPostEffects still returns an object that can be called after a null registration, so
  // callers need no check of their own.
  RegisterPostEffects(nullptr);
  Paint(Frame);
  const std::vector<GXColor> Was = Snapshot();
  GetPostEffects().BlackAndWhitePreRender(nullptr, RI);
  GetPostEffects().BlackAndWhitePostRender(nullptr, RI, 255);
  GetPostEffects().BlurPostRender(nullptr, RI);
  EXPECT_EQ(CountChanged(Was), 0);
}

TEST_F(GXPostEffectTest, TheBlurKeepsAFlatFrameFlat) {
  // The colour comes to (165, 162, 74), which survives the RGB565 copy, so any difference would
  // come from the blur's weights not adding up to one.
  Paint([](uint32_t, uint32_t) { return GXColor{Exact(20, 5), Exact(40, 6), Exact(9, 5), 255}; });
  const std::vector<GXColor> Was = Snapshot();
  GetPostEffects().BlurPreRender(nullptr, RI);
  GetPostEffects().BlurPostRender(nullptr, RI);
  EXPECT_LE(CountChanged(Was), 0);
}

}  // namespace
