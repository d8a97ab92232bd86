// Drawing through the software back end: coverage by the fill rule, depth before and
// after texturing, and one fixture quad per TEV set-up of the renderer, each with the
// hash of its image and a few pixels against a float model.
#include "Platform/GX/GXVertexLoader.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <array>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace {

uint32_t Depth(uint32_t X, uint32_t Y) { return GXGetEmbeddedFrameBuffer().GetDepth(X, Y); }

TEST_F(GXSoftTest, RectangleOnPixelCentresCoversTopAndLeftOnly) {
  DrawQuad(10.5f, 10.5f, 12.5f, 12.5f, -0.5f, {255, 255, 255, 255});
  for (uint32_t Y = 8; Y < 15; ++Y)
    for (uint32_t X = 8; X < 15; ++X) {
      const bool Inside = X >= 10 && X <= 11 && Y >= 10 && Y <= 11;
      EXPECT_EQ(EfbPixel(X, Y).r, Inside ? 255 : 0) << X << ", " << Y;
    }
}

// Rectangles whose top and bottom edges lie at every sixteenth of a pixel, drawn in
// both windings: a row is drawn where its pixel centres lie between them, on the top
// edge and not on the bottom one.
TEST_F(GXSoftTest, HorizontalEdgesAtEverySixteenthKeepTheRowsWhoseCentresTheyEnclose) {
  for (uint32_t Top = 0; Top < 16; ++Top)
    for (uint32_t Bottom = 0; Bottom < 16; ++Bottom)
      for (const bool Clockwise : {true, false}) {
        ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
        const float Y0 = 10 + float(Top) / 16, Y1 = 13 + float(Bottom) / 16;
        DrawQuad(Clockwise ? 10.0f : 14.0f, Y0, Clockwise ? 14.0f : 10.0f, Y1, -0.5f, {255, 255, 255, 255});
        for (uint32_t Y = 8; Y < 16; ++Y)
          for (uint32_t X = 8; X < 16; ++X) {
            const bool Inside = X >= 10 && X <= 13 && Y0 <= float(Y) + 0.5f && float(Y) + 0.5f < Y1;
            EXPECT_EQ(EfbPixel(X, Y).r, Inside ? 255 : 0)
                << X << ", " << Y << ": edges at " << Y0 << " and " << Y1 << (Clockwise ? "" : ", counter-clockwise");
          }
      }
}

// Small and thin triangles with vertices at sixteenths of a pixel, some between the
// pixel centres, some through them, in both windings: a pixel is drawn just where
// its centre passes the three edge tests of the top-left rule (each edge's
// function, exact in sixteenths, at least 0 on a top or left edge and above 0 on
// the others), and a triangle that holds no centre draws nothing. Then triangles
// of scattered sixteenths, whose two edges on one side meet at a vertex at and
// near the rows' centres, with the third edge on the left, on the right and
// horizontal.
TEST_F(GXSoftTest, SmallAndThinTrianglesCoverTheCentresTheFillRuleKeeps) {
  using V = std::array<int64_t, 2>;  // sixteenths of a pixel
  const auto Covers = [](V A, V B, V C, int64_t Px, int64_t Py) {
    const auto Edge = [](V P, V Q, int64_t X, int64_t Y) { return (Q[0] - P[0]) * (Y - P[1]) - (Q[1] - P[1]) * (X - P[0]); };
    if (Edge(A, B, C[0], C[1]) < 0) std::swap(B, C);
    const int64_t X = Px * 16 + 8, Y = Py * 16 + 8;
    const V From[3] = {B, C, A}, To[3] = {C, A, B};
    for (int I = 0; I < 3; ++I) {
      const int64_t Dx = To[I][0] - From[I][0], Dy = To[I][1] - From[I][1];
      const bool TopLeft = (Dy == 0 && Dx > 0) || Dy < 0;
      if (Edge(From[I], To[I], X, Y) < (TopLeft ? 0 : 1)) return false;
    }
    return true;
  };
  const V Cases[][3] = {
      {{{160, 160}}, {{200, 161}}, {{163, 190}}},   // holds no centre
      {{{168, 150}}, {{169, 230}}, {{170, 150}}},   // thin, through a column of centres
      {{{150, 168}}, {{230, 169}}, {{150, 170}}},   // thin, along a row of centres
      {{{161, 161}}, {{175, 161}}, {{161, 175}}},   // between the centres of four pixels
      {{{168, 168}}, {{184, 168}}, {{168, 184}}},   // corners on centres
      {{{167, 169}}, {{201, 167}}, {{185, 215}}},   // just off centres
      {{{151, 247}}, {{249, 153}}, {{250, 250}}},   // a corner near the bottom right
      {{{170, 140}}, {{171, 140}}, {{171, 260}}},   // a sliver a sixteenth wide
  };
  std::vector<std::array<V, 3>> All;
  for (const auto& T : Cases) All.push_back({T[0], T[1], T[2]});
  uint32_t Seed = 7;
  const auto Next = [&Seed](int64_t Lo, int64_t Span) {
    Seed = Seed * 1664525u + 1013904223u;
    return Lo + int64_t((Seed >> 8) % uint32_t(Span));
  };
  for (uint32_t K = 0; K < 96; ++K) {
    // A middle vertex at a row's centre or a sixteenth or two either side of it.
    const V Middle = {Next(110, 180), Next(6, 12) * 16 + 8 + Next(-2, 5)};
    const V Top = {Next(110, 180), Next(100, Middle[1] - 100)};
    const V Bottom = {Next(110, 180), Next(Middle[1] + 1, 300 - Middle[1])};
    // The middle vertex on either side, and a triangle with a horizontal edge.
    for (const std::array<V, 3>& T : {std::array<V, 3>{Top, Bottom, Middle},
                                      std::array<V, 3>{V{Top[0], Middle[1]}, V{Next(110, 180), Middle[1]}, Bottom}}) {
      const int64_t Area = (T[1][0] - T[0][0]) * (T[2][1] - T[0][1]) - (T[1][1] - T[0][1]) * (T[2][0] - T[0][0]);
      if (Area != 0) All.push_back(T);
    }
  }
  for (const auto& T : All)
    for (const bool Flip : {false, true}) {
      ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
      const V A = T[0], B = Flip ? T[2] : T[1], C = Flip ? T[1] : T[2];
      const float P[3][2] = {{float(A[0]) / 16, float(A[1]) / 16},
                             {float(B[0]) / 16, float(B[1]) / 16},
                             {float(C[0]) / 16, float(C[1]) / 16}};
      DrawTriangle(P, -0.5f, {255, 255, 255, 255});
      for (int64_t Y = 6; Y < 20; ++Y)
        for (int64_t X = 6; X < 20; ++X)
          EXPECT_EQ(EfbPixel(uint32_t(X), uint32_t(Y)).r, Covers(A, B, C, X, Y) ? 255 : 0)
              << X << ", " << Y << " of (" << A[0] << ", " << A[1] << "), (" << B[0] << ", " << B[1] << "), (" << C[0]
              << ", " << C[1] << ")";
    }
}

TEST_F(GXSoftTest, SharedEdgesAreDrawnOnce) {
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  struct Case {
    float A[3][2], B[3][2];
  };
  // Diagonals through pixel centres and between them, a vertical edge on centres, a
  // slanted edge, and both windings.
  const Case Cases[] = {
      {{{10.5f, 10.5f}, {30.5f, 10.5f}, {30.5f, 30.5f}}, {{10.5f, 10.5f}, {30.5f, 30.5f}, {10.5f, 30.5f}}},
      {{{10, 10}, {30, 10}, {10, 30}}, {{30, 10}, {30, 30}, {10, 30}}},
      {{{10, 10}, {15.5f, 10}, {15.5f, 30}}, {{10, 10}, {15.5f, 30}, {10, 30}}},
      {{{10.25f, 10}, {30, 17.3f}, {12, 30}}, {{30, 17.3f}, {31, 31}, {12, 30}}},
      {{{10, 10}, {10, 30}, {30, 10}}, {{30, 10}, {10, 30}, {30, 30}}},
  };
  for (const Case& C : Cases) {
    ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
    DrawTriangle(C.A, -0.5f, {50, 0, 0, 255});
    DrawTriangle(C.B, -0.5f, {0, 50, 0, 255});
    for (uint32_t Y = 0; Y < 40; ++Y)
      for (uint32_t X = 0; X < 40; ++X) {
        const GXColor P = EfbPixel(X, Y);
        EXPECT_TRUE(P.r + P.g == 0 || P.r + P.g == 50) << X << ", " << Y << ": drawn twice";
      }
    // Inside the union of the two, every pixel drawn once (the union is a quad).
    EXPECT_EQ(EfbPixel(12, 20).r + EfbPixel(12, 20).g, 50);
  }
  // The first case's union is the square of pixel centres 10.5 ... 30.5: 20 x 20 pixels.
  ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
  DrawTriangle(Cases[0].A, -0.5f, {50, 0, 0, 255});
  DrawTriangle(Cases[0].B, -0.5f, {0, 50, 0, 255});
  uint32_t Drawn = 0;
  for (uint32_t Y = 0; Y < 40; ++Y)
    for (uint32_t X = 0; X < 40; ++X) Drawn += EfbPixel(X, Y).r + EfbPixel(X, Y).g == 50;
  EXPECT_EQ(Drawn, 400u);
}

TEST_F(GXSoftTest, DepthBeforeTexturingIsWrittenWhereTheAlphaTestFails) {
  // Left texel transparent, right texel opaque red.
  GXTexObj Tex = MakeTexture(2, 1, GX_TF_RGBA8, GX_CLAMP,
                             [](uint32_t X, uint32_t) { return X == 0 ? GXColor{0, 0, 255, 0} : GXColor{200, 0, 0, 255}; });
  GXLoadTexObj(&Tex, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_OR, GX_NEVER, 0);
  const uint32_t Near = 8388608;  // (1 - 0.5) x 0xFFFFFF, rounded
  struct Row {
    GXBool BeforeTex;
    uint32_t LeftDepth;
  };
  for (const Row& R : {Row{GX_TRUE, Near}, Row{GX_FALSE, 0xFFFFFF}}) {
    ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
    GXSetZCompLoc(R.BeforeTex);
    DrawQuad(100, 100, 140, 120, -0.5f, {255, 255, 255, 255});
    EXPECT_EQ(Depth(110, 110), R.LeftDepth) << "before texturing " << int(R.BeforeTex);
    EXPECT_EQ(EfbPixel(110, 110).b, 0);
    EXPECT_EQ(Depth(130, 110), Near);
    EXPECT_EQ(EfbPixel(130, 110).r, 200);
  }
  // A second quad behind the first fails the depth test only where depth was written.
  GXSetZCompLoc(GX_TRUE);
  ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
  DrawQuad(100, 100, 140, 120, -0.5f, {255, 255, 255, 255});
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  DrawQuad(100, 100, 140, 120, -0.25f, {0, 99, 0, 255});
  EXPECT_EQ(EfbPixel(110, 110).g, 0);
}

TEST_F(GXSoftTest, ClippingAndCulling) {
  // Half the quad lies beyond the far plane (z above 0): only the near half is drawn.
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (auto [X, Z] : {std::pair{10.0f, -0.5f}, {50.0f, 0.5f}, {50.0f, 0.5f}, {10.0f, -0.5f}}) {
    static int N = 0;
    GXPosition3f32(X, N < 2 ? 10.0f : 20.0f, Z);
    GXColor4u8(255, 255, 255, 255);
    GXTexCoord2f32(0, 0);
    ++N;
  }
  GXEnd();
  EXPECT_EQ(EfbPixel(20, 15).r, 255);
  EXPECT_EQ(EfbPixel(40, 15).r, 0);
  // Back faces (counter-clockwise on the screen) are culled by GX_CULL_BACK.
  GXSetCullMode(GX_CULL_BACK);
  const float Ccw[3][2] = {{100, 100}, {100, 120}, {120, 100}};
  const float Cw[3][2] = {{200, 100}, {220, 100}, {200, 120}};
  DrawTriangle(Ccw, -0.5f, {255, 0, 0, 255});
  DrawTriangle(Cw, -0.5f, {255, 0, 0, 255});
  EXPECT_EQ(EfbPixel(103, 103).r, 0);
  EXPECT_EQ(EfbPixel(203, 103).r, 255);
}

// A generated coordinate that reads what the vertex does not have: an emboss
// coordinate from one generated after it, or one from colour channels the state does
// not have. Either is zero at every vertex, so the quad is the texture's corner
// texel throughout.
TEST_F(GXSoftTest, CoordinatesFromWhatIsNotThereAreZero) {
  const GXColor Corner = {10, 200, 30, 255}, Inner = {250, 20, 90, 255};
  GXTexObj T = MakeTexture(16, 16, GX_TF_RGBA8, GX_REPEAT, [&](uint32_t X, uint32_t Y) {
    return (X == 0 || X == 15) && (Y == 0 || Y == 15) ? Corner : Inner;
  });
  GXLoadTexObj(&T, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  struct Case {
    const char* Name;
    uint32_t Chans;
    GXTexGenType Type;
    uint32_t Src;
  };
  const Case Cases[] = {
      {"emboss from a later coordinate", 1, GX_TG_BUMP0, GX_TG_TEXCOORD0 + 1},
      {"colour with no channels", 0, GX_TG_SRTG, GX_TG_COLOR0},
      {"second colour with one channel", 1, GX_TG_SRTG, GX_TG_COLOR1},
  };
  for (const Case& C : Cases) {
    ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
    GXSetNumChans(uint8_t(C.Chans));
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, C.Type, GXTexGenSrc(C.Src), GX_IDENTITY);
    // The coordinate an emboss would read if it were there: one that varies.
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {120, 140, 160, 255});
    for (uint32_t Y = kQ0; Y < kQ0 + kQSize; Y += 7)
      for (uint32_t X = kQ0; X < kQ0 + kQSize; X += 7) {
        const GXColor P = EfbPixel(X, Y);
        ASSERT_TRUE(P.r == Corner.r && P.g == Corner.g && P.b == Corner.b)
            << C.Name << " at " << X << ", " << Y << ": " << int(P.r) << " " << int(P.g) << " " << int(P.b);
      }
  }
}

// Coordinates generated from the position or from a coordinate, through a 3x4 or 2x4
// matrix, normalised or not, through a post-transform matrix or not: the quad looks
// as it does drawn with the coordinates worked out here the same way (in doubles
// from the floats, the post matrix's last row making q one) and sent as they are.
TEST_F(GXSoftTest, GeneratedCoordinatesAreThoseWorkedOutFromTheirSources) {
  GXTexObj T = MakeTexture(16, 16, GX_TF_RGBA8, GX_REPEAT, Pattern);
  GXLoadTexObj(&T, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  const Mtx M = {{1.0f / 16, 0.01f, 0.5f, 0.1f}, {0.02f, 1.0f / 24, 0.25f, 0.2f}, {0.01f, 0.02f, 0.0f, 1.0f}};
  const Mtx Post = {{8.0f, 0.5f, 0.0f, 0.5f}, {0.25f, 6.0f, 0.0f, 0.25f}, {0.0f, 0.0f, 0.0f, 1.0f}};
  GXLoadTexMtxImm(M, GX_TEXMTX0, GX_MTX3x4);
  GXLoadTexMtxImm(Post, GX_PTTEXMTX0, GX_MTX3x4);
  struct Case {
    const char* Name;
    GXTexGenType Type;
    GXTexGenSrc Src;
    bool Normalize, Posted;
  };
  const Case Cases[] = {
      {"position, 3x4, normalised, post", GX_TG_MTX3x4, GX_TG_POS, true, true},
      {"position, 2x4", GX_TG_MTX2x4, GX_TG_POS, false, false},
      {"position, 2x4, post", GX_TG_MTX2x4, GX_TG_POS, false, true},
      {"coordinate, 3x4, post", GX_TG_MTX3x4, GX_TG_TEX0, false, true},
      {"coordinate, 2x4, normalised, post", GX_TG_MTX2x4, GX_TG_TEX0, true, true},
  };
  const float X0 = kQ0, Y0 = kQ0, X1 = kQ0 + kQSize, Y1 = kQ0 + kQSize, Z = -0.5f;
  const float Corners[4][4] = {{X0, Y0, 0.1f, 0.2f}, {X1, Y0, 0.9f, 0.3f}, {X1, Y1, 0.8f, 0.7f}, {X0, Y1, 0.2f, 0.9f}};
  const GXColor White = {255, 255, 255, 255};
  for (const Case& C : Cases) {
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, C.Type, C.Src, GX_TEXMTX0, C.Normalize ? GX_TRUE : GX_FALSE,
                      C.Posted ? GX_PTTEXMTX0 : GX_PTIDENTITY);
    ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const float* V : Corners) GXSoftVertex(V[0], V[1], Z, White, V[2], V[3]);
    GXEnd();
    const uint64_t Generated = HashRegion(kQ0, kQ0, kQSize, kQSize);

    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (const float* V : Corners) {
      double Src[4] = {V[2], V[3], 1, 1};
      if (C.Src == GX_TG_POS) Src[0] = V[0], Src[1] = V[1], Src[2] = Z;
      double R[3] = {0, 0, 1};
      for (uint32_t Row = 0; Row < (C.Type == GX_TG_MTX3x4 ? 3u : 2u); ++Row)
        R[Row] = M[Row][0] * Src[0] + M[Row][1] * Src[1] + M[Row][2] * Src[2] + M[Row][3] * Src[3];
      if (C.Normalize) {
        const double L = std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
        R[0] /= L, R[1] /= L, R[2] /= L;
      }
      if (C.Posted) {
        const double In[4] = {R[0], R[1], R[2], 1.0};
        for (uint32_t Row = 0; Row < 3; ++Row)
          R[Row] = Post[Row][0] * In[0] + Post[Row][1] * In[1] + Post[Row][2] * In[2] + Post[Row][3] * In[3];
      }
      ASSERT_EQ(R[2], 1.0) << C.Name;
      GXSoftVertex(V[0], V[1], Z, White, float(R[0]), float(R[1]));
    }
    GXEnd();
    EXPECT_EQ(Generated, HashRegion(kQ0, kQ0, kQSize, kQSize)) << C.Name;
  }
}

// Fixture quads

TEST_F(GXSoftFixtureQuad, ModulatedTexture) {
  GXTexObj T = PatternTexture();
  GXLoadTexObj(&T, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  const GXColor V = {200, 150, 100, 255};
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, V);
  Check("modulate", 0x5653780eb7129423ull);
  for (auto [X, Y] : {std::pair{9u, 9u}, {30u, 41u}, {70u, 20u}, {50u, 50u}}) {
    const double U = TexelAt(X, 16), W = TexelAt(Y, 16);
    EXPECT_NEAR(EfbPixel(X, Y).r, PatternBilinear(U, W, 0) * V.r / 255, 1.0) << X << ", " << Y;
    EXPECT_NEAR(EfbPixel(X, Y).g, PatternBilinear(U, W, 1) * V.g / 255, 1.0) << X << ", " << Y;
    EXPECT_NEAR(EfbPixel(X, Y).b, PatternBilinear(U, W, 2) * V.b / 255, 1.0) << X << ", " << Y;
  }
}

TEST_F(GXSoftFixtureQuad, TwoStagesWithKonstAndRegister) {
  // A decal-like lerp to a konst colour by texture alpha, then a register added at x2
  // with a half subtracted (a specular-style brightening).
  GXTexObj T = PatternTexture();
  GXLoadTexObj(&T, GX_TEXMAP0);
  GXSetNumTevStages(2);
  GXSetTevKColor(GX_KCOLOR0, {10, 200, 90, 255});
  GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_KONST, GX_CC_TEXA, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevColor(GX_TEVREG1, {40, 40, 40, 0});
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_C1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
  Check("konst-register", 0xb9094cafa352a926ull);
  const double K[3] = {10, 200, 90};
  for (auto [X, Y] : {std::pair{12u, 60u}, {40u, 40u}, {66u, 15u}}) {
    const double U = TexelAt(X, 16), W = TexelAt(Y, 16);
    const double A = PatternBilinear(U, W, 3) / 255;
    for (int C = 0; C < 3; ++C) {
      const double Stage0 = PatternBilinear(U, W, C) * (1 - A) + K[C] * A;
      const double Want = std::clamp((Stage0 + 40 - 128) * 2, 0.0, 255.0);
      const uint8_t Got[3] = {EfbPixel(X, Y).r, EfbPixel(X, Y).g, EfbPixel(X, Y).b};
      // Two roundings, doubled: within two steps of the float model.
      EXPECT_NEAR(Got[C], Want, 2.0) << X << ", " << Y << " channel " << C;
    }
  }
}

TEST_F(GXSoftFixtureQuad, BumpedWaterIndirectST) {
  // Map 0: the bump offsets (alpha S, blue T); map 3: the pattern, bumped.
  GXTexObj Bump = MakeTexture(8, 8, GX_TF_RGBA8, GX_REPEAT, [](uint32_t X, uint32_t Y) {
    return GXColor{0, 0, uint8_t(128 + int(Y % 3) * 8 - 8), uint8_t(128 + int(X % 4) * 8 - 12)};
  });
  GXTexObj Env = PatternTexture();
  GXLoadTexObj(&Bump, GX_TEXMAP0);
  GXLoadTexObj(&Env, GX_TEXMAP3);
  GXSetNumTexGens(4);
  // Constant coordinates (0, 1) and (1, 0) from 3x4 generators with an empty last row.
  Mtx S1 = {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}, S2 = {{0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  GXLoadTexMtxImm(S1, GX_TEXMTX1, GX_MTX3x4);
  GXLoadTexMtxImm(S2, GX_TEXMTX2, GX_MTX3x4);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX1);
  GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX2);
  GXSetTexCoordGen(GX_TEXCOORD3, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumIndStages(1);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  const float M[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
  GXSetIndTexMtx(GX_ITM_0, M, 0);
  GXSetTevIndBumpST(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITM_0);
  GXSetNumTevStages(3);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP_NULL, GX_COLOR_NULL);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD2, GX_TEXMAP_NULL, GX_COLOR_NULL);
  GXSetTevOp(GX_TEVSTAGE1, GX_PASSCLR);
  GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD3, GX_TEXMAP3, GX_COLOR_NULL);
  GXSetTevOp(GX_TEVSTAGE2, GX_REPLACE);
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
  Check("water", 0xe68dc25a789d1b59ull);
  // The float model: the pattern at the coordinate moved by (T offset, S offset) / 16.
  for (auto [X, Y] : {std::pair{20u, 20u}, {45u, 33u}, {61u, 70u}}) {
    const uint32_t Bx = uint32_t(TexelAt(X, 8)), By = uint32_t(TexelAt(Y, 8));
    const double OffS = int(Bx % 4) * 8 - 12, OffT = int(By % 3) * 8 - 8;
    const double U = TexelAt(X, 16) + OffT / 16, W = TexelAt(Y, 16) + OffS / 16;
    EXPECT_NEAR(EfbPixel(X, Y).r, PatternBilinear(U, W, 0), 1.0) << X << ", " << Y;
    EXPECT_NEAR(EfbPixel(X, Y).g, PatternBilinear(U, W, 1), 1.0) << X << ", " << Y;
  }
}

TEST_F(GXSoftFixtureQuad, MovieTwoIndirectStages) {
  // Planes of 16 x 16: Y, cR, cB ramps; offset tables of 129 (one step: S 8 texels,
  // T 1 texel).
  auto Plane = [this](auto F) {
    GXTexObj T = MakeTexture(16, 16, GX_TF_RGBA8, GX_CLAMP, [F](uint32_t X, uint32_t Y) {
      const uint8_t V = F(X, Y);
      return GXColor{V, V, V, V};
    });
    GXInitTexObjLOD(&T, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    return T;
  };
  GXTexObj Yp = Plane([](uint32_t X, uint32_t Y) { return uint8_t(16 + X * 12 + Y); });
  GXTexObj YOff = Plane([](uint32_t, uint32_t) { return uint8_t(129); });
  GXTexObj COff = Plane([](uint32_t, uint32_t) { return uint8_t(128); });
  GXTexObj Cr = Plane([](uint32_t, uint32_t Y) { return uint8_t(60 + Y * 8); });
  GXTexObj Cb = Plane([](uint32_t X, uint32_t) { return uint8_t(200 - X * 8); });
  GXLoadTexObj(&Yp, GX_TEXMAP0);
  GXLoadTexObj(&YOff, GX_TEXMAP1);
  GXLoadTexObj(&COff, GX_TEXMAP2);
  GXLoadTexObj(&Cr, GX_TEXMAP3);
  GXLoadTexObj(&Cb, GX_TEXMAP4);
  GXSetNumTexGens(4);
  for (GXTexCoordID C : {GX_TEXCOORD0, GX_TEXCOORD1, GX_TEXCOORD2, GX_TEXCOORD3})
    GXSetTexCoordGen(C, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumIndStages(2);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
  GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD2, GX_TEXMAP2);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE1, GX_ITS_1, GX_ITS_1);
  const float M[2][3] = {{0.5f, 0, 0}, {0, 0.0625f, 0}};
  GXSetIndTexMtx(GX_ITM_0, M, 4);
  GXSetTevColorS10(GX_TEVREG0, {-102, 0, -128, 154});
  GXSetTevKColor(GX_KCOLOR0, {0, 0, 255, 100});
  GXSetTevKColor(GX_KCOLOR1, {204, 0, 0, 208});
  GXSetTevKColor(GX_KCOLOR2, {255, 0, 255, 128});
  GXSetNumTevStages(4);
  const GXIndTexStageID Ind[4] = {GX_INDTEXSTAGE1, GX_INDTEXSTAGE1, GX_INDTEXSTAGE0, GX_INDTEXSTAGE0};
  for (uint32_t S = 0; S < 4; ++S)
    GXSetTevIndirect(GXTevStageID(S), Ind[S], GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP4, GX_COLOR_NULL);
  GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
  GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, GX_CC_C0);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_A0);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP3, GX_COLOR_NULL);
  GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K1);
  GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_K1_A);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, GX_CC_CPREV);
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, GX_CA_APREV);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_FALSE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD3, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_TEXA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD3, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K2);
  GXSetTevKAlphaSel(GX_TEVSTAGE3, GX_TEV_KASEL_1);
  GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE3, GX_CA_ZERO, GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 255, 255, 255});
  Check("movie", 0x1f5d964326638835ull);
  // The float model of the colour conversion, with Y read 8 texels right and 1 down.
  for (auto [X, Y] : {std::pair{10u, 10u}, {20u, 50u}, {33u, 27u}}) {
    const int Tx = int(TexelAt(X, 16)), Ty = int(TexelAt(Y, 16));
    const double Yv = (16 + std::min(Tx + 8, 15) * 12 + std::min(Ty + 1, 15)) / 255.0;
    const double CrV = (60 + Ty * 8) / 255.0, CbV = (200 - Tx * 8) / 255.0;
    const double R = std::clamp(Yv + 1.6 * CrV - 0.8, 0.0, 1.0) * 255;
    const double G = std::clamp(Yv + 0.604 - 0.392 * CbV - 0.816 * CrV, 0.0, 1.0) * 255;
    const double B = std::clamp(Yv + 2 * CbV - 1.004, 0.0, 1.0) * 255;
    EXPECT_NEAR(EfbPixel(X, Y).r, R, 2.0) << X << ", " << Y;
    EXPECT_NEAR(EfbPixel(X, Y).g, G, 2.0) << X << ", " << Y;
    EXPECT_NEAR(EfbPixel(X, Y).b, B, 2.0) << X << ", " << Y;
  }
}

TEST_F(GXSoftTest, IndirectFormatsOffsetByTheirBitsAndGiveTheRestAsBumpAlpha) {
  // The stage reads a ramp (red = x) at u = 0 moved by the S offset of a constant
  // indirect texel (S = 219), times one; stage 1 puts the stage's rasterised bump
  // alpha into green.
  GXTexObj Ramp = MakeTexture(256, 4, GX_TF_RGBA8, GX_CLAMP, [](uint32_t X, uint32_t) { return GXColor{uint8_t(X), 0, 0, 255}; });
  GXTexObj Ind = MakeTexture(4, 4, GX_TF_RGBA8, GX_REPEAT, [](uint32_t, uint32_t) { return GXColor{0, 0, 0, 219}; });
  GXLoadTexObj(&Ind, GX_TEXMAP0);
  GXLoadTexObj(&Ramp, GX_TEXMAP1);
  GXSetNumTexGens(2);
  const Mtx Zero = {};
  GXLoadTexMtxImm(Zero, GX_TEXMTX1, GX_MTX3x4);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX1);
  GXSetNumIndStages(1);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  const float M[2][3] = {{0.5f, 0, 0}, {0, 0, 0}};
  GXSetIndTexMtx(GX_ITM_0, M, 1);
  GXSetNumTevStages(2);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevKColor(GX_KCOLOR0, {0, 255, 0, 255});
  GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_APREV, GX_CC_KONST, GX_CC_CPREV);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  struct Row {
    GXIndTexFormat Format;
    GXIndTexBiasSel Bias;
    GXChannelID Channel;
    uint8_t Offset, Bump;
  };
  const Row Rows[] = {
      {GX_ITF_8, GX_ITB_NONE, GX_ALPHA_BUMP, 219, 216}, {GX_ITF_8, GX_ITB_S, GX_ALPHA_BUMPN, 91, 222},
      {GX_ITF_5, GX_ITB_NONE, GX_ALPHA_BUMP, 27, 192},  {GX_ITF_5, GX_ITB_S, GX_ALPHA_BUMPN, 28, 219},
      {GX_ITF_4, GX_ITB_NONE, GX_ALPHA_BUMP, 11, 208},  {GX_ITF_4, GX_ITB_S, GX_ALPHA_BUMPN, 12, 221},
      {GX_ITF_3, GX_ITB_NONE, GX_ALPHA_BUMP, 3, 216},   {GX_ITF_3, GX_ITB_S, GX_ALPHA_BUMPN, 4, 222},
  };
  for (const Row& R : Rows) {
    ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1, R.Channel);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, R.Format, R.Bias, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_S);
    DrawQuad(8, 8, 16, 16, -0.5f, {255, 255, 255, 255});
    EXPECT_EQ(EfbPixel(11, 11).r, R.Offset) << "format " << R.Format << " bias " << R.Bias;
    EXPECT_EQ(EfbPixel(11, 11).g, R.Bump) << "format " << R.Format << " bias " << R.Bias;
  }
}

// The frame buffer's colour (RGB) and depth, pixel by pixel, over 640 x 480.
std::vector<uint32_t> FrameImage() {
  const GXEmbeddedFrameBuffer& Efb = GXGetEmbeddedFrameBuffer();
  std::vector<uint32_t> Image;
  for (uint32_t Y = 0; Y < 480; ++Y)
    for (uint32_t X = 0; X < 640; ++X) {
      const GXColor C = Efb.GetColor(X, Y);
      Image.push_back(uint32_t(C.r) << 16 | uint32_t(C.g) << 8 | C.b);
      Image.push_back(Efb.GetDepth(X, Y));
    }
  return Image;
}

// Draws a scene (from a cleared frame buffer of depth 0xFFFFFF) at 1 thread and again
// at 2, 3 and 8 (every draw split), expecting the same image each time; returns the
// pixels it drew over.
size_t ExpectSameImageAtEveryThreadCount(void (*Draw)()) {
  auto Scene = [Draw] {
    Draw();
    return FrameImage();
  };
  GXSoftSetThreads(1, 0);
  const std::vector<uint32_t> One = Scene();
  for (uint32_t Threads : {2u, 3u, 8u}) {
    GXSoftSetThreads(Threads, 0);
    EXPECT_TRUE(Scene() == One) << Threads << " threads";
  }
  GXSoftSetThreads(GXSoftTestThreads(), 0);
  size_t Drawn = 0;
  for (size_t I = 1; I < One.size(); I += 2) Drawn += One[I] != 0xFFFFFF;
  return Drawn;
}

// Map 0 bilinear without mipmaps, modulating the colour, blended by source alpha.
void ModulateBlended(GXTexObj T) {
  GXInitTexObjLOD(&T, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXLoadTexObj(&T, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
}

TEST_F(GXSoftTest, SameImageAtEveryThreadCount) {
  // Overlapping blended, depth-tested, textured triangles over most of the frame,
  // each draw split into bands; frame buffer colour and depth compared whole.
  ModulateBlended(MakeTexture(16, 16, GX_TF_RGBA8, GX_REPEAT, Pattern));
  ExpectSameImageAtEveryThreadCount([] {
    ClearEfb({10, 20, 30, 255}, 0xFFFFFF);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 16);
    for (uint32_t I = 0; I < 16; ++I) {
      const float X = float((I * 97) % 560), Y = float((I * 53) % 400), Z = -float(I % 7) / 8.0f;
      const GXColor C = {uint8_t(I * 40), uint8_t(255 - I * 5), uint8_t(I * 13), uint8_t(120 + I * 3)};
      const float P[3][3] = {{X, Y, 0}, {X + 150.5f, Y + 30.25f, 1}, {X + 20.75f, Y + 170, 2}};
      for (const auto& V : P) {
        GXPosition3f32(V[0], V[1], Z);
        GXColor4u8(C.r, C.g, C.b, C.a);
        GXTexCoord2f32(V[2] * 1.3f, V[2] * 0.7f + float(I) / 9);
      }
    }
    GXEnd();
  });
}

TEST_F(GXSoftTest, LinesAndPointsSameImageAtEveryThreadCount) {
  // A draw of lines or points is drawn as two triangles a line or point and never
  // split, however many: its bands are shared, the last ones in quarters. Lines and
  // points over the whole frame, blended over each other across the parts' rows.
  ModulateBlended(MakeTexture(16, 16, GX_TF_RGBA8, GX_REPEAT, Pattern));
  const size_t Drawn = ExpectSameImageAtEveryThreadCount([] {
    ClearEfb({10, 20, 30, 255}, 0xFFFFFF);
    for (const uint32_t Count : {400u, 40u, 24u}) {
      GXBegin(Count == 400 ? GX_LINESTRIP : Count == 40 ? GX_LINES : GX_POINTS, GX_VTXFMT0, uint16_t(Count));
      for (uint32_t I = 0; I < Count; ++I) {
        const float X = float((I * 131) % 640) - 0.3f, Y = float((I * 71 + Count) % 480) + 0.4f;
        GXPosition3f32(X, Y, -float(I % 5) / 6.0f);
        GXColor4u8(uint8_t(I * 9), uint8_t(255 - I * 2), uint8_t(I * 5 + Count), uint8_t(100 + I % 120));
        GXTexCoord2f32(X / 31.0f, Y / 29.0f);
      }
      GXEnd();
    }
  });
  EXPECT_GT(Drawn, 2000u);
}

TEST_F(GXSoftTest, LargeDrawsOfEveryKindSameImageAtEveryThreadCount) {
  // Draws large enough to be transformed and set up on the band threads as well:
  // each kind of triangle primitive, its triangles overlapping in depth and blended,
  // so an order or vertex mix-up between the threads' parts changes the image.
  GXTexObj T = MakeTexture(16, 16, GX_TF_RGBA8, GX_MIRROR, Pattern);
  GXInitTexObjLOD(&T, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXLoadTexObj(&T, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  const size_t Drawn = ExpectSameImageAtEveryThreadCount([] {
    ClearEfb({10, 20, 30, 255}, 0xFFFFFF);
    for (GXPrimitive Kind : {GX_TRIANGLES, GX_QUADS, GX_TRIANGLESTRIP, GX_TRIANGLEFAN}) {
      const uint32_t Count = 600;
      GXBegin(Kind, GX_VTXFMT0, uint16_t(Count));
      for (uint32_t I = 0; I < Count; ++I) {
        const float A = float(I) * 0.37f, R = 40.0f + float((I * 29) % 200);
        const float X = Kind == GX_TRIANGLEFAN && I == 0 ? 320.0f : 320.0f + R * std::cos(A) * 1.3f;
        const float Y = Kind == GX_TRIANGLEFAN && I == 0 ? 240.0f : 240.0f + R * std::sin(A);
        GXPosition3f32(X, Y, -float((I * 13) % 17) / 17.0f);
        GXColor4u8(uint8_t(I * 7), uint8_t(255 - I * 3), uint8_t(I * 11 + Kind), uint8_t(90 + I % 150));
        GXTexCoord2f32(X / 40.0f - 3.0f, Y / 33.0f - 2.0f);
      }
      GXEnd();
    }
  });
  EXPECT_GT(Drawn, 100000u);
}

TEST_F(GXSoftTest, AStreamDrawsAsItsVerticesExpandedByTheLoader) {
  // An indexed draw as the render device sends it (16-bit indices into float arrays,
  // corners shared between triangles), as a display list's stream: the back end
  // expands it itself, on the threads that transform it. The image is the one the
  // same vertices give expanded beforehand by GXLoadVertices, at every thread count.
  std::vector<float> Positions, Coords;
  std::vector<uint8_t> Colors;
  for (uint32_t I = 0; I < 300; ++I) {
    const float A = float(I) * 0.61f, R = 30.0f + float((I * 37) % 220);
    Positions.insert(Positions.end(), {320.0f + R * std::cos(A) * 1.2f, 240.0f + R * std::sin(A),
                                       -float((I * 11) % 19) / 19.0f});
    Coords.insert(Coords.end(), {float(I % 17) / 5.0f, float(I % 13) / 4.0f});
    Colors.insert(Colors.end(), {uint8_t(I * 7), uint8_t(255 - I * 3), uint8_t(I * 11), uint8_t(80 + I % 170)});
  }
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
  GXSetArray(GX_VA_POS, Positions.data(), 12);
  GXSetArray(GX_VA_CLR0, Colors.data(), 4);
  GXSetArray(GX_VA_TEX0, Coords.data(), 8);
  ModulateBlended(MakeTexture(16, 16, GX_TF_RGBA8, GX_REPEAT, Pattern));
  // Triangles over a strip of vertices: each index sent again by the next triangle.
  constexpr uint32_t Count = 3 * 280;
  std::vector<uint8_t> List = {uint8_t(uint32_t(GX_TRIANGLES) | GX_VTXFMT0), uint8_t(Count >> 8), uint8_t(Count)};
  for (uint32_t V = 0; V < Count; ++V) {
    const uint16_t I = uint16_t(V / 3 + V % 3);
    for (int A = 0; A < 3; ++A) List.insert(List.end(), {uint8_t(I >> 8), uint8_t(I)});
  }
  const uint8_t* Stream = List.data() + 3;
  auto Image = [&](bool Expanded) {
    ClearEfb({10, 20, 30, 255}, 0xFFFFFF);
    if (!Expanded) {
      GXCallDisplayList(List.data(), uint32_t(List.size()));
      return FrameImage();
    }
    const GXState& State = GXGetState();
    std::vector<GXVertex> Vertices(Count);
    GXLoadVertices(State, GX_VTXFMT0, Stream, Count, Vertices.data());
    std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP> Maps;
    for (uint32_t M = 0; M < GX_MAX_TEXMAP; ++M)
      if (State.TexMap[M].Valid) Maps[M].emplace(State.TexMap[M]);
    GXGetSoftBackEnd().DrawPrimitive(State, GX_TRIANGLES, Vertices.data(), Count, Maps, GXGetEmbeddedFrameBuffer());
    return FrameImage();
  };
  for (uint32_t Threads : {1u, 2u, 5u}) {
    GXSoftSetThreads(Threads, 0);
    const std::vector<uint32_t> Want = Image(true);
    EXPECT_TRUE(Image(false) == Want) << Threads << " threads";
    size_t Drawn = 0;
    for (size_t I = 1; I < Want.size(); I += 2) Drawn += Want[I] != 0xFFFFFF;
    EXPECT_GT(Drawn, 50000u);
  }
  GXSoftSetThreads(GXSoftTestThreads(), 0);
}

TEST_F(GXSoftTest, DrawsReadMapsRewrittenBetweenThemAsTheyAreAtTheDraw) {
  // Draws large enough to be shared between the threads and draws of a few
  // triangles, reading an RGBA8 map (from its spread copy), an RGB565 and an I8 map
  // (decoded) that are several compare parts long; between draws a few bytes of one
  // map or another change, in its first part or its last. Each draw shows the maps
  // as they are then, as the general path draws them, at every thread count.
  auto Texel = [](uint32_t X, uint32_t Y) {
    return GXColor{uint8_t(X * 5 + Y), uint8_t(Y * 3), uint8_t((X ^ Y) & 8 ? 230 : 30), uint8_t(100 + (X * Y) % 150)};
  };
  GXTexObj Maps[3] = {MakeTexture(128, 256, GX_TF_RGBA8, GX_REPEAT, Texel),
                      MakeTexture(256, 128, GX_TF_RGB565, GX_REPEAT, Texel),
                      MakeTexture(128, 128, GX_TF_I8, GX_REPEAT, Texel)};
  for (uint32_t M = 0; M < 3; ++M) {
    GXInitTexObjLOD(&Maps[M], GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&Maps[M], GXTexMapID(M));
    GXSetTevOrder(GXTevStageID(M), GX_TEXCOORD0, GXTexMapID(M), GX_COLOR0A0);
    GXSetTevOp(GXTevStageID(M), GX_MODULATE);
  }
  GXSetNumTevStages(3);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  std::vector<uint8_t>* Bytes[3] = {&Images[0], &Images[1], &Images[2]};
  const std::vector<uint8_t> Original[3] = {*Bytes[0], *Bytes[1], *Bytes[2]};
  // Triangles over the frame's top-left 320 x 240 pixels, two a cell of a grid of
  // Size-pixel cells (20: 384 triangles, 80: 24), every texel of each map magnified;
  // the region's colour and depth.
  auto Draw = [](uint32_t Size) {
    constexpr uint32_t W = 320, H = 240;
    GXEmbeddedFrameBuffer& Efb = GXGetEmbeddedFrameBuffer();
    for (uint32_t Y = 0; Y < H; ++Y)
      for (uint32_t X = 0; X < W; ++X) Efb.SetColor(X, Y, {10, 20, 30, 255}), Efb.SetDepth(X, Y, 0xFFFFFF);
    const uint32_t Across = W / Size, Cells = Across * (H / Size);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, uint16_t(Cells * 6));
    for (uint32_t Cell = 0; Cell < Cells; ++Cell) {
      const float X = float(Cell % Across * Size), Y = float(Cell / Across * Size), S = float(Size);
      const GXColor C = {uint8_t(200 + Cell % 50), uint8_t(255 - Cell % 40), uint8_t(180 + Cell % 70), 255};
      const float Corner[6][2] = {{0, 0}, {S, 0}, {0, S}, {S, 0}, {S, S}, {0, S}};
      for (const auto& P : Corner)
        GXSoftVertex(X + P[0], Y + P[1], -float(Cell % 5) / 8.0f, C, (X + P[0]) / W, (Y + P[1]) / H);
    }
    GXEnd();
    std::vector<uint32_t> Image;
    for (uint32_t Y = 0; Y < H; ++Y)
      for (uint32_t X = 0; X < W; ++X) {
        const GXColor C = Efb.GetColor(X, Y);
        Image.push_back(uint32_t(C.r) << 16 | uint32_t(C.g) << 8 | C.b);
        Image.push_back(Efb.GetDepth(X, Y));
      }
    return Image;
  };
  // Which map changes before each draw, and where: bytes from At (from the end where
  // negative) on, 16 of them.
  struct Change {
    int32_t Map;
    int64_t At;
  };
  const Change Changes[] = {{-1, 0}, {0, -16}, {-1, 0}, {1, 0}, {2, 4000}, {0, 40000}, {1, -16}, {-1, 0}};
  auto Frames = [&] {
    for (uint32_t M = 0; M < 3; ++M) *Bytes[M] = Original[M];
    std::vector<std::vector<uint32_t>> All;
    for (size_t K = 0; K < std::size(Changes); ++K) {
      const Change& C = Changes[K];
      if (C.Map >= 0) {
        std::vector<uint8_t>& B = *Bytes[C.Map];
        const size_t At = C.At < 0 ? size_t(int64_t(B.size()) + C.At) : size_t(C.At);
        for (size_t I = At; I < At + 16; ++I) B[I] = uint8_t(~B[I]);
      }
      // The large draw and the small one take turns to meet a change first.
      std::vector<uint32_t> Large, Small;
      if (K % 2) Large = Draw(20), Small = Draw(80);
      else Small = Draw(80), Large = Draw(20);
      All.push_back(Large), All.push_back(Small);
    }
    return All;
  };
  GXSoftSetThreads(1, 0);
  GXSoftUsePixelPrograms(false);
  const std::vector<std::vector<uint32_t>> General = Frames();
  GXSoftUsePixelPrograms(true);
  for (size_t I = 2; I < General.size(); ++I)
    EXPECT_EQ(General[I] == General[I - 2], Changes[I / 2].Map < 0) << "draw " << I;
  for (uint32_t Threads : {1u, 2u, 3u}) {
    GXSoftSetThreads(Threads, 0);
    const std::vector<std::vector<uint32_t>> Compiled = Frames();
    for (size_t I = 0; I < General.size(); ++I)
      EXPECT_TRUE(Compiled[I] == General[I]) << Threads << " threads, draw " << I;
  }
  GXSoftSetThreads(GXSoftTestThreads(), 0);
}

TEST_F(GXSoftFixtureQuad, SameSceneSameImage) {
  GXTexObj T = PatternTexture();
  GXLoadTexObj(&T, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  uint64_t First = 0;
  for (int Run = 0; Run < 3; ++Run) {
    ClearEfb({10, 20, 30, 255}, 0xFFFFFF);
    DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, {255, 128, 64, 200});
    const float Tri[3][2] = {{kQ0 + 3.3f, kQ0 + 60.1f}, {kQ0 + 20.7f, kQ0 + 2.2f}, {kQ0 + 63.9f, kQ0 + 41.5f}};
    DrawTriangle(Tri, -0.75f, {0, 255, 0, 100});
    const uint64_t Hash = HashRegion(kQ0, kQ0, kQSize, kQSize);
    if (Run == 0) First = Hash;
    EXPECT_EQ(Hash, First) << "run " << Run;
  }
}

}  // namespace

namespace {

// Lighting: one quad facing +z, a light far along +z, the material from the register.
class GXSoftLighting : public GXSoftTest {
protected:
  void DrawLitQuad() {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetNumTexGens(0);
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    for (auto [X, Y] : {std::pair{10.0f, 10.0f}, {30.0f, 10.0f}, {30.0f, 30.0f}, {10.0f, 30.0f}}) {
      GXPosition3f32(X, Y, -0.5f);
      GXNormal3f32(0, 0, 1);
    }
    GXEnd();
  }
};

TEST_F(GXSoftLighting, AngleAndDistanceAttenuation) {
  GXSetChanMatColor(GX_COLOR0A0, {200, 100, 40, 255});
  GXSetChanAmbColor(GX_COLOR0A0, {51, 51, 51, 255});  // 0.2
  GXLightObj Light;
  GXInitLightPos(&Light, 20, 20, 1.0e6f);
  GXInitLightDir(&Light, 0, 0, -1);
  GXInitLightColor(&Light, {255, 255, 255, 255});
  struct Row {
    GXDiffuseFn Diffuse;
    GXAttnFn Attn;
    float A0, K0;
    GXColor Want;
  };
  // Ambient 0.2 plus the light x attenuation, times the material.
  const Row Rows[] = {
      {GX_DF_CLAMP, GX_AF_NONE, 1, 1, {200, 100, 40, 255}},     // 0.2 + 1, clamped to 1
      {GX_DF_CLAMP, GX_AF_SPOT, 0.3f, 1, {100, 50, 20, 255}},   // 0.2 + 0.3 (angle)
      {GX_DF_CLAMP, GX_AF_SPOT, 1, 4, {90, 45, 18, 255}},       // 0.2 + 1 / 4 (distance)
      {GX_DF_NONE, GX_AF_SPOT, 0, 1, {40, 20, 8, 255}},         // ambient only
  };
  GXLoadLightObjImm(&Light, GX_LIGHT0);
  for (const Row& R : Rows) {
    GXInitLightAttn(&Light, R.A0, 0, 0, R.K0, 0, 0);
    GXLoadLightObjImm(&Light, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, R.Diffuse, R.Attn);
    DrawLitQuad();
    const GXColor P = EfbPixel(20, 20);
    EXPECT_EQ(P.r, R.Want.r) << "attenuation " << R.A0 << " / " << R.K0;
    EXPECT_EQ(P.g, R.Want.g);
    EXPECT_EQ(P.b, R.Want.b);
  }
}

TEST_F(GXSoftTest, PerspectiveCorrectTextureCoordinates) {
  // A floor receding from z = -1 to z = -8 under a 90-degree perspective, s along depth
  // (corners land on whole pixels, so no snapping moves them).
  Mtx44 P = {};
  P[0][0] = 1, P[1][1] = 1;
  const float Near = 1, Far = 10;
  P[2][2] = -Near / (Far - Near), P[2][3] = -Near * Far / (Far - Near);
  P[3][2] = -1;
  GXSetProjection(P, GX_PERSPECTIVE);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  GXTexObj T = MakeTexture(16, 16, GX_TF_RGBA8, GX_CLAMP, [](uint32_t X, uint32_t) { return GXColor{uint8_t(X * 16), 0, 0, 255}; });
  GXLoadTexObj(&T, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  const float Corners[4][4] = {{-1, -1, -1, 0}, {-1, -1, -8, 1}, {1, -1, -8, 1}, {1, -1, -1, 0}};
  for (const auto& C : Corners) {
    GXPosition3f32(C[0], C[1], C[2]);
    GXColor4u8(255, 255, 255, 255);
    GXTexCoord2f32(C[3], 0.5f);
  }
  GXEnd();
  // Screen row y sees the floor at depth d = 1 / ((y + 0.5 - 240) / 240); s = (d - 1) / 7.
  for (uint32_t Y : {300u, 360u, 420u}) {
    const double D = 240.0 / (Y + 0.5 - 240.0);
    const double S = (D - 1) / 7;
    const int Texel = std::clamp(int(S * 16), 0, 15);
    EXPECT_EQ(EfbPixel(320, Y).r, Texel * 16) << "row " << Y << " depth " << D;
    // Depth: (1 + z/w) x 0xFFFFFF with z/w from -1 (near) to 0 (far).
    const double Zn = (-Near / (Far - Near) * -D - Near * Far / (Far - Near)) / D;
    EXPECT_NEAR(double(Depth(320, Y)), (1 + Zn) * 16777215.0, 2.0) << "row " << Y;
  }
}

TEST_F(GXSoftTest, LinesAndPoints) {
  GXBegin(GX_LINES, GX_VTXFMT0, 2);
  for (float X : {10.0f, 20.0f}) {
    GXPosition3f32(X, 50.5f, -0.5f);
    GXColor4u8(255, 0, 0, 255);
    GXTexCoord2f32(0, 0);
  }
  GXEnd();
  GXBegin(GX_POINTS, GX_VTXFMT0, 1);
  GXPosition3f32(100.5f, 100.5f, -0.5f);
  GXColor4u8(0, 255, 0, 255);
  GXTexCoord2f32(0, 0);
  GXEnd();
  for (uint32_t X = 8; X < 22; ++X) EXPECT_EQ(EfbPixel(X, 50).r, X >= 10 && X < 20 ? 255 : 0) << X;
  EXPECT_EQ(EfbPixel(10, 49).r, 0);
  EXPECT_EQ(EfbPixel(10, 51).r, 0);
  EXPECT_EQ(EfbPixel(100, 100).g, 255);
  EXPECT_EQ(EfbPixel(101, 100).g + EfbPixel(100, 101).g + EfbPixel(99, 100).g + EfbPixel(100, 99).g, 0);
}

}  // namespace

namespace {

TEST_F(GXSoftTest, VerticesThatAreNotNumbersDrawNothing) {
  const float Nan = std::nanf(""), Inf = INFINITY;
  for (float Bad : {Nan, Inf}) {
    const float Tri[3][2] = {{10, 10}, {Bad, 10}, {10, 30}};
    DrawTriangle(Tri, -0.5f, {255, 255, 255, 255});
    GXBegin(GX_LINES, GX_VTXFMT0, 2);
    for (float X : {10.0f, Bad}) {
      GXPosition3f32(X, 12.5f, -0.5f);
      GXColor4u8(255, 255, 255, 255);
      GXTexCoord2f32(0, 0);
    }
    GXEnd();
  }
  for (uint32_t Y = 0; Y < 40; ++Y)
    for (uint32_t X = 0; X < 40; ++X) EXPECT_EQ(EfbPixel(X, Y).r, 0) << X << ", " << Y;
}

}  // namespace
