// Copies out of the embedded frame buffer: texture copies write real tiles that the
// texture path samples, display copies write YUYV, and the clear that follows a copy.
#include "Platform/GX/GXTexture.h"
#include "Platform/GX/GXWorkers.h"
#include "Platform/VI/VI.h"
#include "Tests/Platform/GX/GXTestFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

class GXCopyTest : public GXTest {
protected:
  GXEmbeddedFrameBuffer& Efb() { return GXGetEmbeddedFrameBuffer(); }

  void Fill(uint32_t X0, uint32_t Y0, uint32_t W, uint32_t H, GXColor C) {
    for (uint32_t Y = Y0; Y < Y0 + H; ++Y)
      for (uint32_t X = X0; X < X0 + W; ++X) Efb().SetColor(X, Y, C);
  }

  // A reader over copied texels, as a texture object would read them.
  static GXTexelReader Reader(void* Image, uint16_t W, uint16_t H, uint32_t Format) {
    GXTexObj Obj;
    GXInitTexObj(&Obj, Image, W, H, GXTexFmt(Format), GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXTexObjFields F;
    memcpy(&F, Obj.Opaque, sizeof(F));
    return GXTexelReader(F);
  }
};

TEST_F(GXCopyTest, AFullSizeRGB565CopyIsSampledBackThroughTheTexturePath) {
  // Four 4x4 quadrants in colours RGB565 holds exactly, at (16, 8) in the buffer.
  const GXColor Q[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0x84, 0x82, 0x08, 255}};
  for (int I = 0; I < 4; ++I) Fill(16 + (I % 2) * 4, 8 + (I / 2) * 4, 4, 4, Q[I]);
  GXSetTexCopySrc(16, 8, 8, 8);
  GXSetTexCopyDst(8, 8, GX_TF_RGB565, GX_FALSE);
  std::vector<uint8_t> Tex(GXGetTexBufferSize(8, 8, GX_TF_RGB565, GX_FALSE, 0));
  GXCopyTex(Tex.data(), GX_FALSE);
  const GXTexelReader R = Reader(Tex.data(), 8, 8, GX_TF_RGB565);
  for (uint32_t T = 0; T < 8; ++T)
    for (uint32_t S = 0; S < 8; ++S) {
      const GXColor Want = Q[(T / 4) * 2 + S / 4], Got = R.Fetch(0, int32_t(S), int32_t(T));
      ASSERT_EQ(memcmp(&Want, &Got, 4), 0) << S << "," << T;
    }
  // The bytes are tiles: texel (4,0) is the first of the second tile.
  EXPECT_EQ(Tex[32], 0x07);
  EXPECT_EQ(Tex[33], 0xE0);
}

TEST_F(GXCopyTest, AHalfSizeCopyAveragesEachTwoByTwoBlock) {
  Fill(0, 0, 8, 8, {0, 0, 0, 255});
  Fill(0, 0, 2, 1, {0x84, 0, 0, 255});  // top row of block (0,0): average 0x42
  Fill(2, 0, 2, 2, {0, 0, 255, 255});   // block (1,0) all blue
  GXSetTexCopySrc(0, 0, 8, 8);
  GXSetTexCopyDst(4, 4, GX_TF_RGB565, GX_TRUE);
  std::vector<uint8_t> Tex(GXGetTexBufferSize(4, 4, GX_TF_RGB565, GX_FALSE, 0));
  GXCopyTex(Tex.data(), GX_FALSE);
  const GXTexelReader R = Reader(Tex.data(), 4, 4, GX_TF_RGB565);
  EXPECT_EQ(R.Fetch(0, 0, 0).r, 0x42);
  EXPECT_EQ(R.Fetch(0, 1, 0).b, 255);
  EXPECT_EQ(R.Fetch(0, 2, 2).b, 0);
}

TEST_F(GXCopyTest, TheTwoChannelCopyKeepsRedAndGreenInTheIA8Layout) {
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  Fill(0, 0, 4, 4, {10, 20, 30, 40});
  Fill(1, 2, 1, 1, {200, 100, 0, 255});
  GXSetTexCopySrc(0, 0, 4, 4);
  GXSetTexCopyDst(4, 4, GX_CTF_RG8, GX_FALSE);
  uint8_t Tex[32];
  GXCopyTex(Tex, GX_FALSE);
  EXPECT_EQ(Tex[2 * 9], 200);
  EXPECT_EQ(Tex[2 * 9 + 1], 100);
  // Sampled as IA8 the first byte is alpha, the second intensity.
  const GXColor C = Reader(Tex, 4, 4, GX_TF_IA8).Fetch(0, 0, 0);
  EXPECT_EQ(C.a, 10);
  EXPECT_EQ(C.r, 20);
}

TEST_F(GXCopyTest, TheClearAfterACopyCoversTheSourceAndHonoursTheUpdateMasks) {
  Fill(0, 0, 16, 16, {1, 2, 3, 4});
  GXSetCopyClear({50, 60, 70, 80}, 0x123456);
  GXSetTexCopySrc(4, 4, 4, 4);
  GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_FALSE);
  uint8_t Tex[64];
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXCopyTex(Tex, GX_TRUE);
  EXPECT_EQ(Efb().GetColor(4, 4).r, 48);  // 50 at 6 bits
  EXPECT_EQ(Efb().GetDepth(7, 7), 0x123456u);
  EXPECT_EQ(Efb().GetColor(8, 4).r, 1);   // outside the source
  EXPECT_EQ(Efb().GetDepth(3, 4), 0u);

  GXSetColorUpdate(GX_FALSE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
  Fill(4, 4, 4, 4, {1, 2, 3, 4});
  GXSetCopyClear({0, 0, 0, 0}, 0);
  GXCopyTex(Tex, GX_TRUE);
  EXPECT_EQ(Efb().GetColor(5, 5).r, 1);
  EXPECT_EQ(Efb().GetColor(5, 5).a, 0);  // alpha updates stay on
  EXPECT_EQ(Efb().GetDepth(5, 5), 0x123456u);
}

TEST_F(GXCopyTest, TheDisplayCopyWritesYUYVOfTheClearedBuffer) {
  // As a frame ends: the copy of a cleared buffer is the clear colour.
  GXSetCopyClear({32, 32, 48, 255}, 0xFFFFFF);
  GXSetDispCopySrc(0, 0, 640, 480);
  GXSetDispCopyDst(640, uint16_t(GXSetDispCopyYScale(GXGetYScaleFactor(480, 480))));
  std::vector<uint8_t> Xfb(640 * 480 * 2);
  GXCopyDisp(Xfb.data(), GX_TRUE);  // clears
  GXCopyDisp(Xfb.data(), GX_TRUE);
  EXPECT_EQ(Xfb[0], 45);   // Y
  EXPECT_EQ(Xfb[1], 135);  // U
  EXPECT_EQ(Xfb[3], 127);  // V
  std::vector<uint8_t> Rgb(640 * 480 * 3);
  VIConvertYUYVToRGB(Xfb.data(), 640, 480, 640, Rgb.data());
  for (size_t I = 0; I < Rgb.size(); I += 3) {
    ASSERT_EQ(Rgb[I], 32) << I;
    ASSERT_EQ(Rgb[I + 1], 32) << I;
    ASSERT_EQ(Rgb[I + 2], 48) << I;
  }
}

TEST_F(GXCopyTest, DisplayCopiesStayInsideTheBufferAndTheDestination) {
  // A source reaching past the buffer's edge is cut at the edge; a scale that would
  // write more lines than the destination holds writes only those.
  GXSetDispCopySrc(600, 500, 100, 100);
  GXSetDispCopyDst(40, 10);
  GXSetDispCopyYScale(2.0f);
  std::unique_ptr<uint8_t[]> Xfb(new uint8_t[40 * 10 * 2]);
  GXCopyDisp(Xfb.get(), GX_TRUE);
  GXSetTexCopySrc(630, 520, 64, 64);
  GXSetTexCopyDst(8, 8, GX_TF_I8, GX_FALSE);
  std::unique_ptr<uint8_t[]> Tex(new uint8_t[64]);
  GXCopyTex(Tex.get(), GX_TRUE);
}

// A display copy with its clear, as a frame ends, over a buffer whose lines differ,
// repeat in runs (the copy reuses a line that reads like the last one) and hold
// stray pixels; shared between threads it writes the same bytes as on one.
struct SharedCopyCase {
  const char* Name;
  bool Filter;
  float YScale;
  bool ColorUpdate, AlphaUpdate, ZUpdate;
};

class GXSharedCopyTest : public GXCopyTest, public testing::WithParamInterface<SharedCopyCase> {
protected:
  void TearDown() override {
    GXSetWorkerThreads(Threads);
    GXCopyTest::TearDown();
  }
  const uint32_t Threads = GXWorkerThreads();
};

TEST_P(GXSharedCopyTest, SameBytesAtEveryThreadCount) {
  const SharedCopyCase& C = GetParam();
  constexpr uint32_t W = GXEmbeddedFrameBuffer::MaxWidth, H = GXEmbeddedFrameBuffer::MaxHeight;
  auto Frame = [&] {
    for (uint32_t Y = 0; Y < H; ++Y) {
      // Bands of 1 to 37 equal lines, then a pixel off in some lines of a band.
      const uint32_t Band = Y % 37 < 11 ? Y : 1000 + (Y / 37) * 3 + (Y % 37) / 9;
      for (uint32_t X = 0; X < W; ++X) {
        const uint32_t V = (X / 3 + 1) * (Band * 2654435761u >> 7);
        GXColor P = {uint8_t(V), uint8_t(V >> 8), uint8_t(X + Band), uint8_t(V >> 16)};
        if (X == (Y * 7) % W && Y % 5 == 0) P.g ^= 0x55;
        Efb().SetColor(X, Y, P);
        Efb().SetDepth(X, Y, V);
      }
    }
  };
  static const uint8_t Coeffs[7] = {3, 7, 12, 20, 12, 7, 3};
  GXSetCopyFilter(GX_FALSE, nullptr, C.Filter ? GX_TRUE : GX_FALSE, Coeffs);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetCopyClear({50, 60, 70, 80}, 0x123456);
  GXSetColorUpdate(C.ColorUpdate ? GX_TRUE : GX_FALSE);
  GXSetAlphaUpdate(C.AlphaUpdate ? GX_TRUE : GX_FALSE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, C.ZUpdate ? GX_TRUE : GX_FALSE);
  GXSetDispCopySrc(2, 1, W - 2, H - 1);
  const uint32_t Lines = GXSetDispCopyYScale(C.YScale);
  GXSetDispCopyDst(uint16_t(W), uint16_t(Lines));
  auto Copy = [&](uint32_t Threads) {
    GXSetWorkerThreads(Threads);
    Frame();
    std::vector<uint8_t> Out(size_t(W) * Lines * 2);
    GXCopyDisp(Out.data(), GX_TRUE);
    for (uint32_t Y = 0; Y < H; ++Y) {
      Out.insert(Out.end(), Efb().ColorRow(Y), Efb().ColorRow(Y) + W * 4);
      const uint32_t* Z = Efb().DepthRow(Y);
      Out.insert(Out.end(), reinterpret_cast<const uint8_t*>(Z), reinterpret_cast<const uint8_t*>(Z + W));
    }
    return Out;
  };
  const std::vector<uint8_t> One = Copy(1);
  for (uint32_t Threads : {2u, 3u, 8u}) EXPECT_TRUE(Copy(Threads) == One) << Threads << " threads";
  // The copy wrote every line, and the clear what its masks let it.
  EXPECT_NE(One[size_t(W) * 2 * (Lines - 1) + 6], 0);
  const uint8_t* Cleared = One.data() + size_t(W) * Lines * 2 + size_t(W) * 8 * 5 + 4 * 3;  // pixel (3, 5)
  EXPECT_EQ(Cleared[0] == 48, C.ColorUpdate);  // 50 at 6 bits
  EXPECT_EQ(Cleared[3] == 81, C.AlphaUpdate);  // 80 at 6 bits
}

INSTANTIATE_TEST_SUITE_P(Cases, GXSharedCopyTest,
                         testing::Values(SharedCopyCase{"Filtered", true, 1.0f, true, true, true},
                                         SharedCopyCase{"Unfiltered", false, 1.0f, true, true, false},
                                         SharedCopyCase{"FilteredStretched", true, 1.37f, false, true, true},
                                         SharedCopyCase{"Halved", false, 0.5f, true, false, true}),
                         [](const testing::TestParamInfo<SharedCopyCase>& Info) { return std::string(Info.param.Name); });

// A display copy with gamma 1.7 or 2.2 writes what the 1.0 copy writes of each
// channel raised to 1 / gamma, filtered (over lines that repeat, so the filter
// keeps them) or not.
struct GammaCopyCase {
  const char* Name;
  GXGamma Gamma;
  double Exponent;
  bool Filter;
};

class GXGammaCopyTest : public GXCopyTest, public testing::WithParamInterface<GammaCopyCase> {};

TEST_P(GXGammaCopyTest, WritesTheLinearCopyOfTheCurvedChannels) {
  const GammaCopyCase& C = GetParam();
  constexpr uint32_t W = 256, H = 8;
  static const uint8_t Coeffs[7] = {8, 8, 10, 12, 10, 8, 8};
  GXSetCopyFilter(GX_FALSE, nullptr, C.Filter ? GX_TRUE : GX_FALSE, Coeffs);
  GXSetDispCopySrc(0, 0, W, H);
  GXSetDispCopyDst(W, H);
  GXSetDispCopyYScale(1.0f);
  auto Copy = [&](GXGamma Gamma, auto&& Channel) {
    for (uint32_t Y = 0; Y < H; ++Y)
      for (uint32_t X = 0; X < W; ++X)
        Efb().SetColor(X, Y, {Channel(X), Channel(255 - X), Channel((X * 7) & 255), 255});
    GXSetDispCopyGamma(Gamma);
    std::vector<uint8_t> Out(size_t(W) * H * 2);
    GXCopyDisp(Out.data(), GX_FALSE);
    return Out;
  };
  const std::vector<uint8_t> Curved = Copy(C.Gamma, [](uint32_t V) { return uint8_t(V); });
  const std::vector<uint8_t> Linear = Copy(GX_GM_1_0, [&](uint32_t V) {
    return uint8_t(std::lround(255.0 * std::pow(V / 255.0, 1.0 / C.Exponent)));
  });
  EXPECT_TRUE(Curved == Linear);
  EXPECT_NE(Curved, Copy(GX_GM_1_0, [](uint32_t V) { return uint8_t(V); }));
}

INSTANTIATE_TEST_SUITE_P(Cases, GXGammaCopyTest,
                         testing::Values(GammaCopyCase{"Gamma17", GX_GM_1_7, 1.7, false},
                                         GammaCopyCase{"Gamma17Filtered", GX_GM_1_7, 1.7, true},
                                         GammaCopyCase{"Gamma22Filtered", GX_GM_2_2, 2.2, true}),
                         [](const testing::TestParamInfo<GammaCopyCase>& Info) { return std::string(Info.param.Name); });

// A display copy of noise writes, byte for byte, each pair of pixels' YUYV (studio
// range, the pair's chroma from the sums of its two pixels) of the vertically
// filtered channels, clamped at 255: with and without the filter, with weights that
// sum past 255 (the clamp at work), and widths that are not a multiple of eight or
// sixteen; on SSE2 lanes and on AVX2's where the processor has them.
struct NoiseCopyCase {
  const char* Name;
  bool Filter;
  uint8_t Coeffs[7];
  uint16_t Left, Width;
};

class GXNoiseCopyTest : public GXCopyTest, public testing::WithParamInterface<NoiseCopyCase> {
protected:
  void ExpectFormulas(const NoiseCopyCase& C, uint32_t H, const std::vector<uint8_t>& Out);
};

TEST_P(GXNoiseCopyTest, WritesTheFormulasYUYV) {
  const NoiseCopyCase& C = GetParam();
  constexpr uint32_t H = 12;
  uint32_t Seed = 12345;
  for (uint32_t Y = 0; Y < H; ++Y)
    for (uint32_t X = 0; X < GXEmbeddedFrameBuffer::MaxWidth; ++X) {
      Seed = Seed * 1103515245u + 12345u;
      Efb().SetColor(X, Y, {uint8_t(Seed >> 8), uint8_t(Seed >> 16), uint8_t(Seed >> 24), uint8_t(Seed)});
    }
  GXSetCopyFilter(GX_FALSE, nullptr, C.Filter ? GX_TRUE : GX_FALSE, C.Coeffs);
  GXSetDispCopySrc(C.Left, 0, C.Width, H);
  GXSetDispCopyDst(C.Width, H);
  GXSetDispCopyYScale(1.0f);
  for (const bool Wide : {false, true}) {
    SCOPED_TRACE(Wide ? "wide" : "narrow");
    GXCopyUseWideVectors(Wide);
    std::vector<uint8_t> Out(size_t(C.Width) * H * 2);
    GXCopyDisp(Out.data(), GX_FALSE);
    GXCopyUseWideVectors(true);
    ExpectFormulas(C, H, Out);
  }
}

void GXNoiseCopyTest::ExpectFormulas(const NoiseCopyCase& C, uint32_t H, const std::vector<uint8_t>& Out) {
  const int W[3] = {C.Coeffs[0] + C.Coeffs[1], C.Coeffs[2] + C.Coeffs[3] + C.Coeffs[4], C.Coeffs[5] + C.Coeffs[6]};
  auto Channel = [&](uint32_t X, uint32_t Y, int Ch) {
    auto At = [&](int Row) {
      const GXColor P = Efb().GetColor(C.Left + X, uint32_t(std::clamp<int>(Row, 0, H - 1)));
      return Ch == 0 ? P.r : Ch == 1 ? P.g : P.b;
    };
    if (!C.Filter) return int(At(int(Y)));
    return std::min((At(int(Y) - 1) * W[0] + At(int(Y)) * W[1] + At(int(Y) + 1) * W[2] + 32) >> 6, 255);
  };
  auto Clamp = [](int V) { return std::clamp(V, 0, 255); };
  for (uint32_t Y = 0; Y < H; ++Y)
    for (uint32_t X = 0; X < C.Width; X += 2) {
      int Rgb[2][3], Sum[3];
      for (int Ch = 0; Ch < 3; ++Ch) {
        Rgb[0][Ch] = Channel(X, Y, Ch), Rgb[1][Ch] = Channel(X + 1, Y, Ch);
        Sum[Ch] = Rgb[0][Ch] + Rgb[1][Ch];
      }
      const int Want[4] = {Clamp(((66 * Rgb[0][0] + 129 * Rgb[0][1] + 25 * Rgb[0][2] + 128) >> 8) + 16),
                           Clamp(((-38 * Sum[0] - 74 * Sum[1] + 112 * Sum[2] + 256) >> 9) + 128),
                           Clamp(((66 * Rgb[1][0] + 129 * Rgb[1][1] + 25 * Rgb[1][2] + 128) >> 8) + 16),
                           Clamp(((112 * Sum[0] - 94 * Sum[1] - 18 * Sum[2] + 256) >> 9) + 128)};
      for (int I = 0; I < 4; ++I) ASSERT_EQ(Out[(size_t(Y) * C.Width + X) * 2 + I], Want[I]) << X << "," << Y << " byte " << I;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GXNoiseCopyTest,
    testing::Values(NoiseCopyCase{"Filtered", true, {8, 8, 10, 12, 10, 8, 8}, 0, 640},
                    NoiseCopyCase{"FilteredWithATail", true, {3, 7, 12, 20, 12, 7, 3}, 3, 630},
                    NoiseCopyCase{"Unfiltered", false, {}, 1, 38},
                    NoiseCopyCase{"SharpFilterWithATail", true, {0, 0, 21, 22, 21, 0, 0}, 2, 630},
                    NoiseCopyCase{"FilterPastTheClamp", true, {40, 40, 40, 40, 40, 40, 40}, 0, 200},
                    NoiseCopyCase{"FilterAtTheVectorLimit", true, {0, 32, 20, 24, 20, 32, 0}, 5, 100},
                    NoiseCopyCase{"FilteredThroughEachStep", true, {8, 8, 10, 12, 10, 8, 8}, 7, 30},
                    NoiseCopyCase{"UnfilteredThroughEachStep", false, {}, 9, 62}),
    [](const testing::TestParamInfo<NoiseCopyCase>& Info) { return std::string(Info.param.Name); });

TEST(GXRenderModeTest, OverscanAndVerticalScale) {
  GXRenderModeObj Mode;
  GXAdjustForOverscan(&GXNtsc480IntDf, &Mode, 0, 16);
  EXPECT_EQ(Mode.efbHeight, 448);
  EXPECT_EQ(Mode.xfbHeight, 448);
  EXPECT_EQ(Mode.viHeight, 448);
  EXPECT_EQ(Mode.viYOrigin, 16);
  EXPECT_EQ(Mode.fbWidth, 640);
  GXRenderModeObj Pal = GXPal528IntDf;
  GXAdjustForOverscan(&Pal, &Pal, 0, 0);
  EXPECT_EQ(Pal.efbHeight, 528);
  EXPECT_EQ(Pal.xfbHeight, 574);
  GXSetDispCopySrc(0, 0, 640, 528);
  EXPECT_EQ(GXSetDispCopyYScale(GXGetYScaleFactor(528, 574)), 574u);
  GXSetDispCopySrc(0, 0, 640, 480);
  EXPECT_EQ(GXSetDispCopyYScale(GXGetYScaleFactor(480, 480)), 480u);
  EXPECT_EQ(GXNtsc480Prog.viTVmode & 3, uint32_t(VI_PROGRESSIVE));
  EXPECT_EQ(GXNtsc480IntDf.viTVmode & 3, uint32_t(VI_INTERLACE));
  EXPECT_EQ(GXPal528IntDf.viTVmode >> 2, uint32_t(VI_PAL));
}

}  // namespace
