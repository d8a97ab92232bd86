// Texture memory: every format decodes from tiles written by the encoder and from a
// tile whose bytes are spelled out here (so a tile-order mistake that encoder and
// decoder share still fails); texels are read from memory at each draw.
#include "Platform/GX/GXTexture.h"
#include "Tests/Platform/GX/GXTestFixture.h"

#include <cstring>
#include <string>

namespace {

bool operator==(const GXColor& A, const GXColor& B) { return A.r == B.r && A.g == B.g && A.b == B.b && A.a == B.a; }
// Appended piece by piece: a literal + a moved string trips GCC 12's false
// -Wrestrict warning at -O3.
std::string Str(const GXColor& C) {
  std::string Out("(");
  Out.append(std::to_string(C.r)).append(",").append(std::to_string(C.g)).append(",");
  return Out.append(std::to_string(C.b)).append(",").append(std::to_string(C.a)).append(")");
}

// Tiles spelled out byte by byte

struct HandTile {
  const char* Name;
  uint32_t Format, Width, Height;
  std::vector<uint8_t> Bytes;
  // Texels to check: (s, t) and the colour expected there.
  std::vector<std::tuple<uint32_t, uint32_t, GXColor>> Texels;
};

std::vector<uint8_t> Seq(size_t N, uint8_t First = 0, uint8_t Step = 1) {
  std::vector<uint8_t> Out(N);
  for (size_t I = 0; I < N; ++I) Out[I] = uint8_t(First + I * Step);
  return Out;
}

std::vector<HandTile> HandTiles() {
  std::vector<HandTile> Tiles;
  // I4: 8x8, two texels a byte, high nibble first, rows of 4 bytes.
  {
    std::vector<uint8_t> B(32, 0);
    B[0] = 0x1F;       // (0,0) = 1, (1,0) = 15
    B[3] = 0x0A;       // (7,0) = 10
    B[4 * 5 + 1] = 0x70;  // (2,5) = 7
    Tiles.push_back({"I4", GX_TF_I4, 8, 8, B,
                     {{0, 0, {17, 17, 17, 17}}, {1, 0, {255, 255, 255, 255}}, {7, 0, {170, 170, 170, 170}},
                      {2, 5, {119, 119, 119, 119}}, {3, 5, {0, 0, 0, 0}}}});
  }
  // I8: 8x4, one byte a texel, row-major.
  Tiles.push_back({"I8", GX_TF_I8, 8, 4, Seq(32, 0, 8),
                   {{0, 0, {0, 0, 0, 0}}, {7, 0, {56, 56, 56, 56}}, {1, 3, {200, 200, 200, 200}}}});
  // IA4: 8x4, alpha in the high nibble, intensity in the low.
  {
    std::vector<uint8_t> B(32, 0);
    B[9] = 0x3C;  // (1,1): alpha 3, intensity 12
    Tiles.push_back({"IA4", GX_TF_IA4, 8, 4, B, {{1, 1, {204, 204, 204, 51}}, {0, 1, {0, 0, 0, 0}}}});
  }
  // IA8: 4x4, alpha byte then intensity byte.
  {
    std::vector<uint8_t> B(32, 0);
    B[2 * 6] = 0x80, B[2 * 6 + 1] = 0x40;  // (2,1)
    Tiles.push_back({"IA8", GX_TF_IA8, 4, 4, B, {{2, 1, {0x40, 0x40, 0x40, 0x80}}, {1, 2, {0, 0, 0, 0}}}});
  }
  // RGB565: 4x4, big-endian words.
  {
    std::vector<uint8_t> B(32, 0);
    B[0] = 0xF8, B[1] = 0x00;            // (0,0) red
    B[2 * 3] = 0x07, B[2 * 3 + 1] = 0xE0;  // (3,0) green
    B[2 * 12] = 0x00, B[2 * 12 + 1] = 0x1F;  // (0,3) blue
    Tiles.push_back({"RGB565", GX_TF_RGB565, 4, 4, B,
                     {{0, 0, {255, 0, 0, 255}}, {3, 0, {0, 255, 0, 255}}, {0, 3, {0, 0, 255, 255}}, {1, 1, {0, 0, 0, 255}}}});
  }
  // RGB5A3: opaque 1RRRRRGGGGGBBBBB, or 0AAARRRRGGGGBBBB.
  {
    std::vector<uint8_t> B(32, 0);
    B[2 * 5] = 0xFC, B[2 * 5 + 1] = 0x00;  // (1,1) opaque red
    B[2 * 10] = 0x4F, B[2 * 10 + 1] = 0x0F;  // (2,2) alpha 4, red 15, blue 15
    Tiles.push_back({"RGB5A3", GX_TF_RGB5A3, 4, 4, B, {{1, 1, {255, 0, 0, 255}}, {2, 2, {255, 0, 255, 146}}}});
  }
  // RGBA8: 4x4 in two halves, alpha-red pairs then green-blue pairs.
  {
    std::vector<uint8_t> B(64, 0);
    B[2 * 7] = 0x11, B[2 * 7 + 1] = 0x22, B[32 + 2 * 7] = 0x33, B[32 + 2 * 7 + 1] = 0x44;  // (3,1)
    Tiles.push_back({"RGBA8", GX_TF_RGBA8, 4, 4, B, {{3, 1, {0x22, 0x33, 0x44, 0x11}}, {0, 0, {0, 0, 0, 0}}}});
  }
  // CMPR: 8x8 tile of four 4x4 blocks (top left, top right, bottom left, bottom right);
  // each block two big-endian RGB565 end points and 2-bit indices, first texel highest.
  {
    std::vector<uint8_t> B(32, 0);
    // Top right block: red and blue, four colours; row 0 = indices 0,1,2,3.
    B[8] = 0xF8, B[9] = 0x00, B[10] = 0x00, B[11] = 0x1F, B[12] = 0x1B;
    // Bottom left block: end points equal (black): three colours, index 3 transparent.
    B[16 + 4 + 2] = 0xC0;  // row 2, texel 0 = index 3
    Tiles.push_back({"CMPR", GX_TF_CMPR, 8, 8, B,
                     {{4, 0, {255, 0, 0, 255}},
                      {5, 0, {0, 0, 255, 255}},
                      {6, 0, {170, 0, 85, 255}},
                      {7, 0, {85, 0, 170, 255}},
                      {0, 6, {0, 0, 0, 0}},
                      {1, 6, {0, 0, 0, 255}}}});
  }
  return Tiles;
}

TEST(GXTextureTest, EachFormatDecodesATileWrittenOutByHand) {
  for (const HandTile& T : HandTiles()) {
    ASSERT_EQ(T.Bytes.size(), GXGetLevelSize(T.Width, T.Height, T.Format)) << T.Name;
    for (const auto& [S, U, Expected] : T.Texels) {
      const GXColor Got = GXDecodeTexel(T.Bytes.data(), T.Width, T.Format, S, U);
      EXPECT_TRUE(Got == Expected) << T.Name << " texel (" << S << "," << U << ") " << Str(Got) << " expected "
                                   << Str(Expected);
    }
  }
}

TEST(GXTextureTest, TilesFollowEachOtherAlongRowsThenDownwards) {
  // A 12x8 RGB565 image is three tiles wide and two high; tile n is solid colour n.
  std::vector<uint8_t> B(6 * 32);
  for (int Tile = 0; Tile < 6; ++Tile)
    for (int I = 0; I < 16; ++I) B[Tile * 32 + 2 * I] = 0, B[Tile * 32 + 2 * I + 1] = uint8_t(Tile);
  for (uint32_t T = 0; T < 8; ++T)
    for (uint32_t S = 0; S < 12; ++S) {
      const uint8_t Blue5 = uint8_t((T / 4) * 3 + S / 4);
      EXPECT_EQ(GXDecodeTexel(B.data(), 12, GX_TF_RGB565, S, T).b, uint8_t((Blue5 << 3) | (Blue5 >> 2)));
    }
}

// Encoder round trips

// Colours each format holds exactly: 5-, 6-, 4- and 3-bit values by bit replication.
struct RoundTripCase {
  const char* Name;
  uint32_t Format;
  std::vector<GXColor> Palette;
};

const RoundTripCase kRoundTrips[] = {
    {"I4", GX_TF_I4, {{0, 0, 0, 0}, {17, 17, 17, 17}, {255, 255, 255, 255}, {136, 136, 136, 136}}},
    {"I8", GX_TF_I8, {{0, 0, 0, 0}, {1, 1, 1, 1}, {254, 254, 254, 254}, {128, 128, 128, 128}}},
    {"IA4", GX_TF_IA4, {{0, 0, 0, 255}, {17, 17, 17, 0}, {255, 255, 255, 136}}},
    {"IA8", GX_TF_IA8, {{0, 0, 0, 1}, {200, 200, 200, 255}, {7, 7, 7, 100}}},
    {"RGB565", GX_TF_RGB565, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0x84, 0x82, 0x08, 255}, {0, 0, 0, 255}}},
    {"RGB5A3", GX_TF_RGB5A3, {{255, 0, 0, 255}, {0x84, 0x42, 0x08, 255}, {17, 34, 51, 0}, {255, 0, 119, 146}}},
    {"RGBA8", GX_TF_RGBA8, {{1, 2, 3, 4}, {255, 254, 253, 252}, {0, 0, 0, 0}}},
    {"CMPR", GX_TF_CMPR, {{255, 0, 0, 255}, {0, 0, 255, 255}}},
};

class GXTextureRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(GXTextureRoundTripTest, EncodedTilesDecodeToTheSameTexels) {
  const RoundTripCase& C = GetParam();
  // 20x12 texels: not a whole number of tiles in either direction for any format.
  const uint32_t W = 20, H = 12;
  std::vector<uint8_t> Rgba(W * H * 4);
  std::vector<GXColor> Expected(W * H);
  for (uint32_t T = 0; T < H; ++T)
    for (uint32_t S = 0; S < W; ++S) {
      // CMPR keeps two colours a 4x4 block exactly; the others any texel.
      const size_t Pick = C.Format == GX_TF_CMPR ? ((S / 4) + (T / 4)) % 2 : (S * 7 + T * 3) % C.Palette.size();
      const GXColor K = C.Palette[Pick];
      Expected[T * W + S] = K;
      memcpy(&Rgba[(T * W + S) * 4], &K, 4);
    }
  std::vector<uint8_t> Tiles(GXGetLevelSize(W, H, C.Format));
  GXEncodeTexels(Rgba.data(), W, H, C.Format, Tiles.data());
  for (uint32_t T = 0; T < H; ++T)
    for (uint32_t S = 0; S < W; ++S) {
      const GXColor Got = GXDecodeTexel(Tiles.data(), W, C.Format, S, T);
      ASSERT_TRUE(Got == Expected[T * W + S]) << "(" << S << "," << T << ") " << Str(Got) << " expected "
                                              << Str(Expected[T * W + S]);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, GXTextureRoundTripTest, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& Info) { return std::string(Info.param.Name); });

TEST(GXTextureTest, BufferSizesCountWholeTilesAndEveryMipLevel) {
  struct Case {
    uint16_t W, H;
    uint32_t Format;
    GXBool Mip;
    uint8_t MaxLod;
    uint32_t Bytes;
  } Cases[] = {
      {640, 480, GX_TF_RGB565, GX_FALSE, 0, 614400},
      {5, 5, GX_TF_I4, GX_FALSE, 0, 32},
      {9, 4, GX_TF_I8, GX_FALSE, 0, 64},
      {4, 4, GX_TF_RGBA8, GX_TRUE, 0, 192},    // 4x4, 2x2, 1x1: one 64-byte tile each
      {16, 16, GX_TF_CMPR, GX_TRUE, 2, 128 + 32},
      {320, 240, GX_TF_RGB565, GX_FALSE, 0, 153600},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(GXGetTexBufferSize(C.W, C.H, C.Format, C.Mip, C.MaxLod), C.Bytes) << C.W << "x" << C.H << " " << C.Format;
}

TEST(GXTextureTest, WrapModesClampRepeatAndMirror) {
  std::vector<uint8_t> Tile = Seq(32, 0, 8);  // I8, 8x4
  GXTexObj Obj;
  GXInitTexObj(&Obj, Tile.data(), 8, 4, GX_TF_I8, GX_CLAMP, GX_REPEAT, GX_FALSE);
  GXTexObjFields F;
  memcpy(&F, Obj.Opaque, sizeof(F));
  GXTexelReader Clamp(F);
  EXPECT_EQ(Clamp.Fetch(0, -3, 0).r, 0);
  EXPECT_EQ(Clamp.Fetch(0, 11, 0).r, 56);
  EXPECT_EQ(Clamp.Fetch(0, 0, 5).r, 8 * 8);  // T repeats: row 1
  GXInitTexObjWrapMode(&Obj, GX_MIRROR, GX_MIRROR);
  memcpy(&F, Obj.Opaque, sizeof(F));
  GXTexelReader Mirror(F);
  EXPECT_EQ(Mirror.Fetch(0, 8, 0).r, 56);   // first texel past the edge reflects the last
  EXPECT_EQ(Mirror.Fetch(0, -1, 0).r, 0);
  EXPECT_EQ(Mirror.Fetch(0, 0, 4).r, 24 * 8);  // row 3
}

TEST(GXTextureTest, MipLevelsFollowTheFirstInMemory) {
  // RGB565 8x8 with mipmaps: level 0 is four tiles, level 1 one, level 2 one.
  const uint32_t Level0 = GXGetLevelSize(8, 8, GX_TF_RGB565), Level1 = GXGetLevelSize(4, 4, GX_TF_RGB565);
  std::vector<uint8_t> Image(Level0 + Level1 + 32, 0);
  Image[Level0] = 0xF8;           // level 1 texel (0,0) red
  Image[Level0 + Level1 + 1] = 0x1F;  // level 2 texel (0,0) blue
  GXTexObj Obj;
  GXInitTexObj(&Obj, Image.data(), 8, 8, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_TRUE);
  GXInitTexObjLOD(&Obj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, 2.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXTexObjFields F;
  memcpy(&F, Obj.Opaque, sizeof(F));
  GXTexelReader Reader(F);
  EXPECT_EQ(Reader.NumLevels(), 3u);
  EXPECT_EQ(Reader.LevelWidth(2), 2u);
  EXPECT_EQ(Reader.Fetch(1, 0, 0).r, 255);
  EXPECT_EQ(Reader.Fetch(2, 0, 0).b, 255);
  EXPECT_EQ(Reader.Fetch(0, 0, 0).r, 0);
}

// Live texture memory

using GXLiveTextureTest = GXTest;

TEST_F(GXLiveTextureTest, ATexelChangedAfterLoadingIsSeenByTheNextDraw) {
  alignas(32) uint8_t Texels[32] = {};
  Texels[0] = 0xF8;  // RGB565 (0,0) red
  GXTexObj Obj;
  GXInitTexObj(&Obj, Texels, 4, 4, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXLoadTexObj(&Obj, GX_TEXMAP2);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  auto Draw = [] {
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(0, 0, 0);
  };
  Draw();
  ASSERT_EQ(Recorder.Draws.size(), 1u);
  ASSERT_TRUE(Recorder.Draws[0].Maps[2].has_value());
  EXPECT_FALSE(Recorder.Draws[0].Maps[0].has_value());
  EXPECT_EQ(Recorder.Draws[0].Maps[2]->Fetch(0, 0, 0).r, 255);

  // The CPU writes green over the texel; no reload, no invalidation.
  Texels[0] = 0x07, Texels[1] = 0xE0;
  Draw();
  ASSERT_EQ(Recorder.Draws.size(), 2u);
  const GXColor C = Recorder.Draws[1].Maps[2]->Fetch(0, 0, 0);
  EXPECT_EQ(C.r, 0);
  EXPECT_EQ(C.g, 255);
}

}  // namespace
