// The vertex loader over every component type and count, with fraction bits, loaded
// directly from the command stream and through 8- and 16-bit array indices.
#include "Platform/GX/GXVertexLoader.h"
#include "Tests/Platform/GX/GXTestFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Big-endian bytes of a float, as the command stream carries it.
std::vector<uint8_t> F32(std::initializer_list<float> Values) {
  std::vector<uint8_t> Out;
  for (float F : Values) {
    uint32_t V;
    memcpy(&V, &F, 4);
    // One byte at a time: inserting the four into an empty vector trips GCC
    // 12's false -Wstringop-overflow warning at -O3.
    for (int Shift : {24, 16, 8, 0}) Out.push_back(uint8_t(V >> Shift));
  }
  return Out;
}

struct LoaderCase {
  const char* Name;
  GXAttr Attr;
  uint32_t Count;  // GXCompCnt
  uint32_t Type;   // GXCompType
  uint8_t Frac;
  std::vector<uint8_t> Bytes;  // the attribute's data, big-endian
  std::vector<float> Expected;  // position, normal(s) or texture coordinate; colours as bytes
};

const LoaderCase kCases[] = {
    {"PosF32", GX_VA_POS, GX_POS_XYZ, GX_F32, 0, F32({1.5f, -2.25f, 1e30f}), {1.5f, -2.25f, 1e30f}},
    {"PosF32Special", GX_VA_POS, GX_POS_XYZ, GX_F32, 5, F32({kNaN, kInf, -kInf}), {kNaN, kInf, -kInf}},
    {"PosF32XY", GX_VA_POS, GX_POS_XY, GX_F32, 0, F32({3.0f, 4.0f}), {3.0f, 4.0f, 0.0f}},
    {"PosS16", GX_VA_POS, GX_POS_XYZ, GX_S16, 0, {0x7F, 0xFF, 0x80, 0x00, 0xFF, 0xFF}, {32767, -32768, -1}},
    {"PosS16Frac8", GX_VA_POS, GX_POS_XYZ, GX_S16, 8, {0x01, 0x00, 0x80, 0x00, 0x7F, 0xFF}, {1.0f, -128.0f, 127.99609375f}},
    {"PosU16Frac4", GX_VA_POS, GX_POS_XYZ, GX_U16, 4, {0xFF, 0xFF, 0x00, 0x10, 0x00, 0x00}, {4095.9375f, 1.0f, 0.0f}},
    {"PosS16XYFrac15", GX_VA_POS, GX_POS_XY, GX_S16, 15, {0x40, 0x00, 0x80, 0x00}, {0.5f, -1.0f, 0.0f}},
    {"PosS8Frac1", GX_VA_POS, GX_POS_XYZ, GX_S8, 1, {0x7F, 0x80, 0xFF}, {63.5f, -64.0f, -0.5f}},
    {"PosU8", GX_VA_POS, GX_POS_XYZ, GX_U8, 0, {0xFF, 0x80, 0x00}, {255, 128, 0}},
    {"PosU8Frac31", GX_VA_POS, GX_POS_XYZ, GX_U8, 31, {0x80, 0x00, 0x01}, {std::ldexp(128.0f, -31), 0, std::ldexp(1.0f, -31)}},
    // Normals: fixed fraction bits (6 for 8-bit, 14 for 16-bit) whatever the format says.
    {"NrmS8", GX_VA_NRM, GX_NRM_XYZ, GX_S8, 3, {0x40, 0xC0, 0x7F}, {1.0f, -1.0f, 127.0f / 64}},
    {"NrmS16", GX_VA_NRM, GX_NRM_XYZ, GX_S16, 0, {0x40, 0x00, 0xC0, 0x00, 0x7F, 0xFF}, {1.0f, -1.0f, 32767.0f / 16384}},
    {"NrmF32", GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0, F32({kNaN, -kInf, -0.0f}), {kNaN, -kInf, -0.0f}},
    {"NbtS16", GX_VA_NBT, GX_NRM_NBT, GX_S16, 0,
     {0x40, 0x00, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0, 0, 0, 0, 0, 0, 0xC0, 0x00},
     {1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {"NbtF32", GX_VA_NBT, GX_NRM_NBT, GX_F32, 0, F32({1, 2, 3, 4, 5, 6, 7, 8, kInf}), {1, 2, 3, 4, 5, 6, 7, 8, kInf}},
    {"TexF32", GX_VA_TEX0, GX_TEX_ST, GX_F32, 0, F32({0.5f, -kInf}), {0.5f, -kInf}},
    {"TexF32S", GX_VA_TEX3, GX_TEX_S, GX_F32, 0, F32({kNaN}), {kNaN, 0.0f}},
    {"TexS16Frac15", GX_VA_TEX1, GX_TEX_S, GX_S16, 15, {0x40, 0x00}, {0.5f, 0.0f}},
    {"TexU8Frac7", GX_VA_TEX0, GX_TEX_ST, GX_U8, 7, {0xFF, 0x80}, {255.0f / 128, 1.0f}},
    {"TexS8", GX_VA_TEX7, GX_TEX_ST, GX_S8, 0, {0x80, 0x7F}, {-128, 127}},
    {"TexU16Frac16", GX_VA_TEX2, GX_TEX_ST, GX_U16, 16, {0xFF, 0xFF, 0x80, 0x00}, {65535.0f / 65536, 0.5f}},
    {"ClrRGBA8", GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"ClrRGB8", GX_VA_CLR1, GX_CLR_RGB, GX_RGB8, 0, {5, 6, 7}, {5, 6, 7, 255}},
    {"ClrRGBX8", GX_VA_CLR0, GX_CLR_RGB, GX_RGBX8, 0, {9, 10, 11, 0}, {9, 10, 11, 255}},
    {"ClrRGB565", GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0, {0xF8, 0x1F}, {255, 0, 255, 255}},
    {"ClrRGBA4", GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA4, 0, {0x12, 0x34}, {17, 34, 51, 68}},
    {"ClrRGBA6", GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA6, 0, {0xFC, 0x0F, 0xC0}, {255, 0, 255, 0}},
};

enum class Mode { Direct, Index8, Index16 };

class GXVertexLoaderTest : public GXTest, public testing::WithParamInterface<std::tuple<LoaderCase, Mode>> {};

// The loaded values of the attribute under test.
std::vector<float> Loaded(const GXVertex& V, const LoaderCase& C) {
  switch (C.Attr) {
    case GX_VA_POS:
      return {V.Position[0], V.Position[1], V.Position[2]};
    case GX_VA_NRM:
      return {V.Normal[0], V.Normal[1], V.Normal[2]};
    case GX_VA_NBT:
      return {V.Normal[0], V.Normal[1], V.Normal[2], V.Binormal[0], V.Binormal[1], V.Binormal[2],
              V.Tangent[0], V.Tangent[1], V.Tangent[2]};
    case GX_VA_CLR0:
    case GX_VA_CLR1: {
      const GXColor& K = V.Color[C.Attr - GX_VA_CLR0];
      return {float(K.r), float(K.g), float(K.b), float(K.a)};
    }
    default: {
      const float* T = V.TexCoord[C.Attr - GX_VA_TEX0];
      return {T[0], T[1]};
    }
  }
}

// Host-order copy of big-endian component bytes (arrays are CPU-written memory).
std::vector<uint8_t> ToHostOrder(const LoaderCase& C) {
  std::vector<uint8_t> Out = C.Bytes;
  uint32_t Size = 1;
  const bool Color = C.Attr == GX_VA_CLR0 || C.Attr == GX_VA_CLR1;
  if (Color)
    Size = (C.Type == GX_RGB565 || C.Type == GX_RGBA4) ? 2 : 1;  // RGBA6 is a packed byte sequence
  else
    Size = C.Type == GX_F32 ? 4 : (C.Type == GX_U16 || C.Type == GX_S16) ? 2 : 1;
  for (size_t I = 0; I + Size <= Out.size(); I += Size) std::reverse(Out.begin() + I, Out.begin() + I + Size);
  return Out;
}

TEST_P(GXVertexLoaderTest, LoadsTheExpectedFloats) {
  const auto& [C, M] = GetParam();
  const bool IsPos = C.Attr == GX_VA_POS;
  GXClearVtxDesc();
  // Every vertex carries a position; a direct float one when it is not under test.
  if (!IsPos) {
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  }
  const GXAttrType Type = M == Mode::Direct ? GX_DIRECT : M == Mode::Index8 ? GX_INDEX8 : GX_INDEX16;
  GXSetVtxDesc(C.Attr, Type);
  GXSetVtxAttrFmt(GX_VTXFMT3, C.Attr, GXCompCnt(C.Count), GXCompType(C.Type), C.Frac);

  // Array entries 0 and 2 hold garbage; entry 1 the data, 3 bytes apart from the next.
  const std::vector<uint8_t> Host = ToHostOrder(C);
  const uint8_t Stride = uint8_t(Host.size() + 3);
  std::vector<uint8_t> Array(size_t(Stride) * 3, 0xAB);
  memcpy(Array.data() + Stride, Host.data(), Host.size());
  GXSetArray(C.Attr, Array.data(), Stride);

  std::vector<uint8_t> Stream;
  if (!IsPos) Stream = F32({7, 8, 9});
  if (M == Mode::Direct) Stream.insert(Stream.end(), C.Bytes.begin(), C.Bytes.end());
  if (M == Mode::Index8) Stream.push_back(1);
  if (M == Mode::Index16) Stream.insert(Stream.end(), {0x00, 0x01});
  ASSERT_EQ(GXVertexSize(GXGetState(), GX_VTXFMT3), Stream.size());

  GXVertex V;
  GXLoadVertices(GXGetState(), GX_VTXFMT3, Stream.data(), 1, &V);
  const std::vector<float> Got = Loaded(V, C);
  ASSERT_EQ(Got.size(), C.Expected.size());
  for (size_t I = 0; I < Got.size(); ++I) {
    if (std::isnan(C.Expected[I])) {
      EXPECT_TRUE(std::isnan(Got[I])) << "component " << I;
    } else {
      EXPECT_EQ(Got[I], C.Expected[I]) << "component " << I;
      EXPECT_EQ(std::signbit(Got[I]), std::signbit(C.Expected[I])) << "component " << I;
    }
  }
  if (!IsPos) {
    EXPECT_EQ(V.Position[2], 9.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, GXVertexLoaderTest,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Mode::Direct, Mode::Index8, Mode::Index16)),
                         [](const testing::TestParamInfo<std::tuple<LoaderCase, Mode>>& Info) {
                           const Mode M = std::get<1>(Info.param);
                           return std::string(std::get<0>(Info.param).Name) +
                                  (M == Mode::Direct ? "Direct" : M == Mode::Index8 ? "Index8" : "Index16");
                         });

using GXVertexLayoutTest = GXTest;

TEST_F(GXVertexLayoutTest, AttributesFollowTheHardwareOrderAndMatrixIndicesDefaultToTheCurrentMatrices) {
  // Written in the order the descriptor dictates: matrix index, position, colour,
  // texture coordinate; texture matrix 1's index is not in the descriptor.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_S16, 2);
  GXSetTexCoordGen2(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX1, GX_TEXMTX3, GX_FALSE, GX_PTIDENTITY);
  GXSetCurrentMtx(GX_PNMTX2);
  GXBegin(GX_POINTS, GX_VTXFMT0, 2);
  GXMatrixIndex1x8(GX_PNMTX4);
  GXPosition3f32(1, 2, 3);
  GXColor4u8(10, 20, 30, 40);
  GXTexCoord2s16(4, -8);
  GXMatrixIndex1x8(GX_PNMTX5);
  GXPosition3f32(4, 5, 6);
  GXColor1u32(0x01020304);
  GXTexCoord2s16(1, 2);
  GXEnd();
  ASSERT_EQ(Recorder.Draws.size(), 1u);
  const auto& D = Recorder.Draws[0];
  EXPECT_EQ(D.Primitive, GX_POINTS);
  ASSERT_EQ(D.Vertices.size(), 2u);
  EXPECT_EQ(D.Vertices[0].PosMtxIndex, GX_PNMTX4);
  EXPECT_EQ(D.Vertices[1].PosMtxIndex, GX_PNMTX5);
  EXPECT_EQ(D.Vertices[0].TexMtxIndex[1], GX_TEXMTX3);
  EXPECT_EQ(D.Vertices[1].Position[2], 6.0f);
  EXPECT_EQ(D.Vertices[0].Color[0].g, 20);
  EXPECT_EQ(D.Vertices[1].Color[0].a, 4);
  EXPECT_EQ(D.Vertices[0].TexCoord[1][0], 1.0f);
  EXPECT_EQ(D.Vertices[0].TexCoord[1][1], -2.0f);

  // Without the matrix index in the descriptor the current matrix holds.
  GXSetVtxDesc(GX_VA_PNMTXIDX, GX_NONE);
  GXBegin(GX_POINTS, GX_VTXFMT0, 1);
  GXPosition3f32(0, 0, 0);
  GXColor4u8(0, 0, 0, 0);
  GXTexCoord2s16(0, 0);
  ASSERT_EQ(Recorder.Draws.size(), 2u);
  EXPECT_EQ(Recorder.Draws[1].Vertices[0].PosMtxIndex, GX_PNMTX2);
}

TEST_F(GXVertexLayoutTest, ThreeNormalIndicesFetchNormalBinormalAndTangentFromTheirOwnEntries) {
  // Nine floats per entry; with GX_NRM_NBT3 each index picks one of the three vectors.
  std::vector<float> Entries(27);
  for (size_t I = 0; I < Entries.size(); ++I) Entries[I] = float(I);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_NBT, GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NBT, GX_NRM_NBT3, GX_F32, 0);
  GXSetArray(GX_VA_NBT, Entries.data(), 36);
  // The normal descriptor switched off after NBT leaves NBT in force.
  GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GXBegin(GX_POINTS, GX_VTXFMT0, 1);
  GXPosition3f32(0, 0, 0);
  GXNormal1x16(2);
  GXNormal1x16(0);
  GXNormal1x16(1);
  ASSERT_EQ(Recorder.Draws.size(), 1u);
  const GXVertex& V = Recorder.Draws[0].Vertices[0];
  EXPECT_EQ(V.Normal[0], 18.0f);    // entry 2, first vector
  EXPECT_EQ(V.Binormal[0], 3.0f);   // entry 0, second vector
  EXPECT_EQ(V.Tangent[2], 17.0f);   // entry 1, third vector
}

TEST_F(GXVertexLayoutTest, ExtraWritesAndShortPrimitivesDrawNothingMore) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  GXPosition3f32(0, 0, 0);
  GXPosition3f32(1, 0, 0);
  GXEnd();  // one vertex short: dropped
  GXPosition3f32(2, 0, 0);  // outside a primitive: ignored
  EXPECT_TRUE(Recorder.Draws.empty());
}

TEST_F(GXVertexLayoutTest, AWriteLongerThanTheRestOfThePrimitiveCompletesItWithWhatFits) {
  // An attribute call sends its components one by one: those that fit finish the
  // primitive, which draws; the rest are dropped.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXBegin(GX_POINTS, GX_VTXFMT0, 1);
  GXPosition3f32(5, 6, 7);  // two of three floats fit
  ASSERT_EQ(Recorder.Draws.size(), 1u);
  EXPECT_EQ(Recorder.Draws[0].Vertices[0].Position[0], 5.0f);
  EXPECT_EQ(Recorder.Draws[0].Vertices[0].Position[1], 6.0f);

  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0);
  GXBegin(GX_POINTS, GX_VTXFMT0, 1);
  GXPosition2f32(0, 0);
  GXColor4u8(10, 20, 30, 40);  // three of four bytes fit
  ASSERT_EQ(Recorder.Draws.size(), 2u);
  const GXColor C = Recorder.Draws[1].Vertices[0].Color[0];
  EXPECT_EQ(C.r, 10);
  EXPECT_EQ(C.g, 20);
  EXPECT_EQ(C.b, 30);
  EXPECT_EQ(C.a, 255);
}

// Float attributes read through array indices: with 16-bit indices, two or three
// components each, the loader takes them in a loop of its own; with 8-bit indices,
// or a component count of another size beside them, in the general one. The same
// entries give the same vertex bytes either way, with a matrix index or without.
TEST_F(GXVertexLayoutTest, IndexedFloatsLoadAlikeThroughEveryLoop) {
  std::vector<float> Positions(4 * 16), Normals(3 * 16), Coords(5 * 16), Singles(16);
  for (size_t I = 0; I < Positions.size(); ++I) Positions[I] = float(I) * 1.5f - 20.0f;
  for (size_t I = 0; I < Normals.size(); ++I) Normals[I] = float(I) * -0.125f + 1.0f;
  for (size_t I = 0; I < Coords.size(); ++I) Coords[I] = float(I) / 7.0f;
  for (size_t I = 0; I < Singles.size(); ++I) Singles[I] = float(I) * 3.0f;
  struct Case {
    const char* Name;
    bool Matrix, Single;  // a direct matrix index; a coordinate of one component besides
  };
  const Case Cases[] = {{"floats", false, false}, {"matrix and floats", true, false}, {"with a single", false, true}};
  for (const Case& C : Cases) {
    std::vector<GXVertex> Loaded[2];
    for (uint32_t Wide = 0; Wide < 2; ++Wide) {
      const GXAttrType Index = Wide ? GX_INDEX16 : GX_INDEX8;
      GXClearVtxDesc();
      if (C.Matrix) GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
      GXSetVtxDesc(GX_VA_POS, Index);
      GXSetVtxDesc(GX_VA_NRM, Index);
      GXSetVtxDesc(GX_VA_TEX0, Index);
      GXSetVtxDesc(GX_VA_TEX2, Index);
      if (C.Single) GXSetVtxDesc(GX_VA_TEX4, Index);
      GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
      GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
      GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
      GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX2, GX_TEX_ST, GX_F32, 0);
      GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX4, GX_TEX_S, GX_F32, 0);
      GXSetArray(GX_VA_POS, Positions.data(), 16);  // a float of padding after each
      GXSetArray(GX_VA_NRM, Normals.data(), 12);
      GXSetArray(GX_VA_TEX0, Coords.data(), 20);
      GXSetArray(GX_VA_TEX2, Coords.data() + 2, 12);
      GXSetArray(GX_VA_TEX4, Singles.data(), 4);
      constexpr uint32_t Count = 21;
      std::vector<uint8_t> Stream;
      for (uint32_t V = 0; V < Count; ++V) {
        if (C.Matrix) Stream.push_back(uint8_t(V % 10 * 3));
        for (uint32_t A = 0; A < (C.Single ? 5u : 4u); ++A) {
          const uint8_t Entry = uint8_t((V * 7 + A * 3) % 16);
          if (Wide) Stream.push_back(0);
          Stream.push_back(Entry);
        }
      }
      const GXVertexLoader Loader(GXGetState(), GX_VTXFMT1);
      ASSERT_EQ(size_t(Loader.VertexSize()) * Count, Stream.size()) << C.Name;
      Loaded[Wide].resize(Count);
      Loader.Load(Stream.data(), Count, Loaded[Wide].data());
    }
    const GXVertex& V = Loaded[1][20];  // entries 12, 15, 2 and 5
    EXPECT_EQ(V.Position[2], Positions[12 * 4 + 2]) << C.Name;
    EXPECT_EQ(V.Normal[1], Normals[15 * 3 + 1]) << C.Name;
    EXPECT_EQ(V.TexCoord[0][1], Coords[2 * 5 + 1]) << C.Name;
    EXPECT_EQ(V.TexCoord[2][0], Coords[2 + 5 * 3]) << C.Name;
    EXPECT_EQ(memcmp(Loaded[0].data(), Loaded[1].data(), sizeof(GXVertex) * Loaded[0].size()), 0) << C.Name;
  }
}

TEST_F(GXVertexLayoutTest, RunsLoadedApartGiveWhatOneLoadGives) {
  // Every kind of attribute at once: a matrix index, 8-bit indexed integer positions,
  // three 16-bit normal indices, a direct and an indexed colour, a direct float and
  // an indexed fixed-point texture coordinate. Loaded in runs of any length, from
  // where each vertex starts, the vertices are the same bytes.
  std::vector<int16_t> Positions(3 * 64);
  std::vector<float> Normals(9 * 16);
  std::vector<uint8_t> Colors(4 * 16), Coords(2 * 32);
  for (size_t I = 0; I < Positions.size(); ++I) Positions[I] = int16_t(I * 977 - 30000);
  for (size_t I = 0; I < Normals.size(); ++I) Normals[I] = float(I) * 0.25f - 7.0f;
  for (size_t I = 0; I < Colors.size(); ++I) Colors[I] = uint8_t(I * 37);
  for (size_t I = 0; I < Coords.size(); ++I) Coords[I] = uint8_t(I * 53);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
  GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
  GXSetVtxDesc(GX_VA_NBT, GX_INDEX16);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR1, GX_INDEX8);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX5, GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_S16, 5);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_NBT, GX_NRM_NBT3, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX5, GX_TEX_ST, GX_U8, 3);
  GXSetArray(GX_VA_POS, Positions.data(), 6);
  GXSetArray(GX_VA_NBT, Normals.data(), 36);
  GXSetArray(GX_VA_CLR1, Colors.data(), 4);
  GXSetArray(GX_VA_TEX5, Coords.data(), 2);
  GXSetCurrentMtx(GX_PNMTX3);

  constexpr uint32_t Count = 37;
  std::vector<uint8_t> Stream;
  for (uint32_t V = 0; V < Count; ++V) {
    Stream.push_back(uint8_t(V % 10 * 3));                                        // matrix
    Stream.push_back(uint8_t(V * 7 % 64));                                        // position
    for (uint32_t K = 0; K < 3; ++K) Stream.insert(Stream.end(), {0, uint8_t((V + K * 5) % 16)});  // normals
    Stream.insert(Stream.end(), {uint8_t(V * 19), uint8_t(V * 41)});              // colour 0
    Stream.push_back(uint8_t(V % 16));                                            // colour 1
    const std::vector<uint8_t> Coord = F32({float(V) / 3.0f, -float(V)});
    Stream.insert(Stream.end(), Coord.begin(), Coord.end());                      // coordinate 0
    Stream.insert(Stream.end(), {0, uint8_t(V * 3 % 32)});                        // coordinate 5
  }
  const GXVertexLoader Loader(GXGetState(), GX_VTXFMT2);
  ASSERT_EQ(size_t(Loader.VertexSize()) * Count, Stream.size());
  ASSERT_EQ(Loader.VertexSize(), GXVertexSize(GXGetState(), GX_VTXFMT2));
  std::vector<GXVertex> Whole(Count);
  GXLoadVertices(GXGetState(), GX_VTXFMT2, Stream.data(), Count, Whole.data());
  EXPECT_EQ(Whole[36].PosMtxIndex, 18);
  EXPECT_EQ(Whole[1].Position[0], float(int16_t(21 * 977 - 30000)) / 32);
  EXPECT_EQ(Whole[2].Tangent[1], Normals[12 * 9 + 7]);
  EXPECT_EQ(Whole[5].TexCoord[5][1], float(uint8_t(31 * 53)) / 8);
  for (uint32_t Run : {1u, 4u, 16u, Count}) {
    std::vector<GXVertex> Runs(Count);
    for (uint32_t Begin = Count; Begin-- > 0;) {  // last run first: no run leans on another
      if (Begin % Run) continue;
      const uint32_t End = std::min(Count, Begin + Run);
      Loader.Load(Stream.data() + size_t(Begin) * Loader.VertexSize(), End - Begin, Runs.data() + Begin);
    }
    EXPECT_EQ(memcmp(Runs.data(), Whole.data(), sizeof(GXVertex) * Count), 0) << "runs of " << Run;
  }
}

}  // namespace
