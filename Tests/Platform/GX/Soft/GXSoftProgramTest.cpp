// The compiled pixel programs against the general per-pixel path: for a table of
// draw states (texture formats, filters, wraps and LOD set-ups, TEV forms, swaps,
// konst colours and registers, alpha and depth tests, blends, logic operations,
// pixel formats, fog, perspective), the same scene drawn both ways must give the
// same colour and depth, bit for bit.
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <cmath>
#include <functional>
#include <initializer_list>

namespace {

constexpr uint32_t kX0 = 16, kY0 = 16, kSize = 96;

// A mipmapped texture of Size x Size texels (all levels down to 1x1) in a format.
GXTexObj MipTexture(std::vector<std::vector<uint8_t>>& Keep, uint32_t Size, uint32_t Format, GXTexWrapMode Wrap,
                    uint32_t Seed) {
  uint32_t Levels = 0, Bytes = 0;
  for (uint32_t S = Size; S >= 1; S /= 2, ++Levels) Bytes += GXGetLevelSize(S, S, Format);
  Keep.emplace_back(Bytes);
  uint32_t Offset = 0;
  for (uint32_t L = 0, S = Size; L < Levels; ++L, S /= 2) {
    std::vector<uint8_t> Rgba(size_t(S) * S * 4);
    for (uint32_t Y = 0; Y < S; ++Y)
      for (uint32_t X = 0; X < S; ++X) {
        uint8_t* P = &Rgba[(size_t(Y) * S + X) * 4];
        P[0] = uint8_t(X * (7 + Seed) + L * 50), P[1] = uint8_t(Y * (5 + Seed) + L * 30);
        P[2] = ((X ^ Y ^ Seed) & 2) ? 220 : 35, P[3] = uint8_t(90 + ((X + Y * 3 + Seed) * 11) % 166);
      }
    GXEncodeTexels(Rgba.data(), S, S, Format, Keep.back().data() + Offset);
    Offset += GXGetLevelSize(S, S, Format);
  }
  GXTexObj Obj;
  GXInitTexObj(&Obj, Keep.back().data(), uint16_t(Size), uint16_t(Size), GXTexFmt(Format), Wrap, Wrap, GX_TRUE);
  GXInitTexObjLOD(&Obj, GX_LIN_MIP_LIN, GX_LINEAR, 0, float(Levels - 1), 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  return Obj;
}

struct ProgramCase {
  const char* Name;
  std::function<void(std::vector<std::vector<uint8_t>>&)> State;
  bool Perspective = false;
};

// A frame buffer of varied colour, alpha and depth under the region, then the scene:
// a large quad with wrapping coordinates, a minified triangle reaching the smaller
// levels, and a thin triangle of changing colours.
void FillRegion() {
  GXEmbeddedFrameBuffer& Efb = GXGetEmbeddedFrameBuffer();
  for (uint32_t Y = 0; Y < kY0 + kSize + 8; ++Y)
    for (uint32_t X = 0; X < kX0 + kSize + 8; ++X) {
      Efb.SetColor(X, Y, {uint8_t(X * 3), uint8_t(Y * 5), uint8_t((X ^ Y) * 7), uint8_t(X + Y)});
      Efb.SetDepth(X, Y, 0x400000 + ((X * 7919 + Y * 104729) % 0x800000));
    }
}

// The region's colours and depths, two words a pixel.
std::vector<uint32_t> ReadRegion() {
  const GXEmbeddedFrameBuffer& Efb = GXGetEmbeddedFrameBuffer();
  std::vector<uint32_t> Image;
  for (uint32_t Y = 0; Y < kY0 + kSize + 8; ++Y)
    for (uint32_t X = 0; X < kX0 + kSize + 8; ++X) {
      const GXColor C = Efb.GetColor(X, Y);
      Image.push_back(uint32_t(C.r) << 24 | uint32_t(C.g) << 16 | uint32_t(C.b) << 8 | C.a);
      Image.push_back(Efb.GetDepth(X, Y));
    }
  return Image;
}

// The scene's triangles, drawn over what the region holds.
void SceneTriangles(bool Perspective);

std::vector<uint32_t> DrawScene(bool Perspective, bool Draw = true) {
  FillRegion();
  if (Draw) SceneTriangles(Perspective);
  return ReadRegion();
}

void SceneTriangles(bool Perspective) {
  if (Perspective) {
    // A floor seen at an angle: q and 1/w change across it.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXSoftVertex(-1.2f, -1.0f, -1.5f, {255, 200, 150, 220}, -0.5f, -0.5f);
    GXSoftVertex(1.2f, -1.0f, -1.5f, {150, 255, 200, 160}, 2.5f, -0.5f);
    GXSoftVertex(1.2f, -1.0f, -7.0f, {200, 150, 255, 100}, 2.5f, 6.0f);
    GXSoftVertex(-1.2f, -1.0f, -7.0f, {250, 250, 250, 250}, -0.5f, 6.0f);
    GXEnd();
  } else {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXSoftVertex(kX0 + 2.3f, kY0 + 1.7f, -0.45f, {255, 200, 150, 220}, -1.3f, -0.7f);
    GXSoftVertex(kX0 + 90.1f, kY0 + 4.2f, -0.30f, {150, 255, 200, 160}, 2.7f, -0.9f);
    GXSoftVertex(kX0 + 85.6f, kY0 + 93.4f, -0.55f, {200, 150, 255, 100}, 2.4f, 3.1f);
    GXSoftVertex(kX0 + 5.5f, kY0 + 80.9f, -0.60f, {250, 250, 250, 250}, -1.1f, 2.9f);
    GXEnd();
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
    GXSoftVertex(kX0 + 10.0f, kY0 + 50.0f, -0.2f, {255, 255, 255, 255}, 0.0f, 0.0f);
    GXSoftVertex(kX0 + 60.0f, kY0 + 40.0f, -0.8f, {90, 180, 40, 130}, 9.0f, 1.0f);
    GXSoftVertex(kX0 + 30.0f, kY0 + 95.0f, -0.5f, {30, 60, 250, 200}, 2.0f, 11.0f);
    GXSoftVertex(kX0 + 70.5f, kY0 + 3.0f, -0.1f, {255, 0, 0, 255}, 0.1f, 0.2f);
    GXSoftVertex(kX0 + 74.0f, kY0 + 90.0f, -0.9f, {0, 255, 0, 40}, 0.3f, 0.9f);
    GXSoftVertex(kX0 + 68.0f, kY0 + 91.0f, -0.5f, {0, 0, 255, 140}, 0.2f, 0.8f);
    GXEnd();
  }
}

using Keep = std::vector<std::vector<uint8_t>>;

void Stage(GXTevStageID N, GXTexCoordID Coord, uint32_t Map, GXTevMode Mode) {
  GXSetTevOrder(N, Coord, Map, GX_COLOR0A0);
  GXSetTevOp(N, Mode);
}

// One mipmapped RGBA8 map in map 0, modulated by stage 0.
void OneMap(Keep& K, uint32_t Seed) {
  GXTexObj A = MipTexture(K, 32, GX_TF_RGBA8, GX_REPEAT, Seed);
  GXLoadTexObj(&A, GX_TEXMAP0);
  Stage(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_MODULATE);
}

// OneMap with a second colour channel, its colour the material colour Second.
void TwoChannels(Keep& K, uint32_t Seed, GXColor Second) {
  OneMap(K, Seed);
  GXSetNumChans(2);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanMatColor(GX_COLOR1A1, Second);
}

// Maps A and B in maps 0 and 1, read by stages 0 and 1 at coordinate 0.
void TwoMaps(GXTexObj& A, GXTexObj& B, GXTevMode ModeA, GXTevMode ModeB) {
  GXLoadTexObj(&A, GX_TEXMAP0), GXLoadTexObj(&B, GX_TEXMAP1);
  Stage(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, ModeA);
  Stage(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, ModeB);
  GXSetNumTevStages(2);
}

// A decoded map filtered linearly both ways in map 0 and a mipmapped RGBA8 map
// minified by the nearest texel in map 1 (magnified by MagFilter), both modulated,
// every pixel drawn.
void TwoMapsWithoutLod(Keep& K, GXTexFilter MagFilter) {
  GXTexObj A = MipTexture(K, 32, GX_TF_RGB565, GX_CLAMP, 29), B = MipTexture(K, 16, GX_TF_RGBA8, GX_REPEAT, 30);
  GXInitTexObjLOD(&A, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXInitTexObjLOD(&B, GX_NEAR, MagFilter, 0, 4, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  TwoMaps(A, B, GX_MODULATE, GX_MODULATE);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
}

// Both colour channels and Coords coordinates (2 or 3), each read by a stage: the
// second coordinate generated from the first with its own q, the third scaled. A
// triangle's planes, two colours' eight, each coordinate's three, depth and 1/w, are
// an even count with two coordinates and an odd one with three (set up two at a time
// in the wide form, the odd one alone).
void ManyPlanes(Keep& K, uint32_t Coords) {
  TwoChannels(K, 21, {70, 160, 220, 120});
  GXTexObj B = MipTexture(K, 32, GX_TF_RGBA8, GX_MIRROR, 22), C = MipTexture(K, 16, GX_TF_RGBA8, GX_REPEAT, 23);
  GXLoadTexObj(&B, GX_TEXMAP1), GXLoadTexObj(&C, GX_TEXMAP2);
  Mtx Q = {{1.5f, 0.25f, 0, 0.1f}, {-0.5f, 1.25f, 0, 0}, {0.2f, 0.1f, 1, 0}}, S = {{3, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}};
  GXLoadTexMtxImm(Q, GX_TEXMTX1, GX_MTX3x4);
  GXLoadTexMtxImm(S, GX_TEXMTX2, GX_MTX3x4);
  GXSetNumTexGens(uint8_t(Coords));
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX1);
  GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX2);
  Stage(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_MODULATE);
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR1A1);
  if (Coords == 3) Stage(GX_TEVSTAGE2, GX_TEXCOORD2, GX_TEXMAP2, GX_MODULATE);
  GXSetNumTevStages(uint8_t(Coords));
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
}

// Mipmapped RGBA8 maps of the sizes given, one a stage, modulated, each stage at
// coordinate 0 or 1 as given (coordinate 1 a transform of coordinate 0).
void ShapesAndCoordinates(Keep& K, std::initializer_list<uint32_t> Sizes, std::initializer_list<uint32_t> Coords) {
  uint32_t N = 0;
  for (auto Size = Sizes.begin(), Coord = Coords.begin(); Size != Sizes.end(); ++Size, ++Coord, ++N) {
    GXTexObj T = MipTexture(K, *Size, GX_TF_RGBA8, GX_REPEAT, 50 + N);
    GXLoadTexObj(&T, GXTexMapID(N));
    Stage(GXTevStageID(N), *Coord ? GX_TEXCOORD1 : GX_TEXCOORD0, N, GX_MODULATE);
  }
  Mtx S = {{1.75f, 0.5f, 0, 0.3f}, {-0.25f, 1.5f, 0, 0.1f}, {0, 0, 1, 0}};
  GXLoadTexMtxImm(S, GX_TEXMTX1, GX_MTX3x4);
  GXSetNumTexGens(2);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX1);
  GXSetNumTevStages(uint8_t(N));
}

const ProgramCase kCases[] = {
    {"rgba8 trilinear, three maps of one shape modulated, blended",
     [](Keep& K) {
       for (uint32_t N = 0; N < 3; ++N) {
         GXTexObj T = MipTexture(K, 32, GX_TF_RGBA8, GX_REPEAT, N);
         GXLoadTexObj(&T, GXTexMapID(N));
         Stage(GXTevStageID(N), GX_TEXCOORD0, N, GX_MODULATE);
       }
       GXSetNumTevStages(3);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"an rgba8 map too large for a spread copy (read from its tiles), trilinear",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 1024, GX_TF_RGBA8, GX_REPEAT, 40);
       GXLoadTexObj(&A, GX_TEXMAP0);
       Stage(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_MODULATE);
     }},
    {"rgba8 maps of one shape too large for spread copies (read from their tiles), two images at one coordinate",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 1024, GX_TF_RGBA8, GX_REPEAT, 41), B = MipTexture(K, 1024, GX_TF_RGBA8, GX_REPEAT, 42);
       TwoMaps(A, B, GX_MODULATE, GX_MODULATE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"trilinear maps of two shapes at one coordinate, each shape's reads planned again after the other's",
     [](Keep& K) { ShapesAndCoordinates(K, {32, 16, 32, 32}, {0, 0, 0, 0}); }},
    {"trilinear maps of one shape at two coordinates, each coordinate's reads planned again after the other's",
     [](Keep& K) { ShapesAndCoordinates(K, {32, 32, 32, 32}, {0, 1, 1, 0}); }},
    {"perspective, trilinear maps of one shape at two coordinates, then of two shapes at one",
     [](Keep& K) {
       ShapesAndCoordinates(K, {32, 32, 32, 16, 16}, {0, 1, 1, 1, 1});
       GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
     },
     true},
    {"trilinear maps clamped one way or both, rgba8 and decoded, modulated",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGBA8, GX_CLAMP, 31), B = MipTexture(K, 16, GX_TF_RGB565, GX_CLAMP, 32);
       GXTexObj C = MipTexture(K, 32, GX_TF_RGBA8, GX_REPEAT, 33);
       GXInitTexObjWrapMode(&B, GX_REPEAT, GX_CLAMP), GXInitTexObjWrapMode(&C, GX_CLAMP, GX_REPEAT);
       TwoMaps(A, B, GX_MODULATE, GX_MODULATE);
       GXLoadTexObj(&C, GX_TEXMAP2);
       Stage(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP2, GX_MODULATE);
       GXSetNumTevStages(3);
     }},
    {"perspective, clamped maps filtered linearly without a level of detail and trilinear",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGB565, GX_CLAMP, 34), B = MipTexture(K, 16, GX_TF_RGBA8, GX_CLAMP, 35);
       GXInitTexObjLOD(&A, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
       TwoMaps(A, B, GX_MODULATE, GX_MODULATE);
       GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
     },
     true},
    {"decoded maps of one shape, two images, read at one coordinate",
     [](Keep& K) {
       for (uint32_t N = 0; N < 2; ++N) {
         GXTexObj T = MipTexture(K, 32, GX_TF_RGB5A3, GX_REPEAT, 21 + N);
         GXLoadTexObj(&T, GXTexMapID(N));
         Stage(GXTevStageID(N), GX_TEXCOORD0, N, GX_MODULATE);
       }
       GXSetNumTevStages(2);
     }},
    {"modulating chain reading the previous register's start value, colour and alpha from different sources",
     [](Keep& K) {
       for (uint32_t N = 0; N < 2; ++N) {
         GXTexObj T = MipTexture(K, 32, N ? GX_TF_RGB565 : GX_TF_RGBA8, GX_REPEAT, 23 + N);
         GXLoadTexObj(&T, GXTexMapID(N));
         GXSetTevOrder(GXTevStageID(N), GX_TEXCOORD0, N, GX_COLOR0A0);
         GXSetTevColorOp(GXTevStageID(N), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
         GXSetTevAlphaOp(GXTevStageID(N), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       }
       GXSetTevColorS10(GX_TEVPREV, {-20, 300, 128, 511});
       GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
       GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
       GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
       GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
       GXSetNumTevStages(2);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"a texel passed through, then another map times it, doubled, blended",
     [](Keep& K) {
       for (uint32_t N = 0; N < 2; ++N) {
         GXTexObj T = MipTexture(K, 32, N ? GX_TF_RGBA8 : GX_TF_RGB5A3, GX_REPEAT, 25 + N);
         GXLoadTexObj(&T, GXTexMapID(N));
       }
       GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR_NULL);
       GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
       GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
       GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
       GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
       GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
       GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       GXSetNumTevStages(2);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"trilinear, source-alpha blend after an alpha test, depth after texturing with update",
     [](Keep& K) {
       OneMap(K, 36);
       GXSetAlphaCompare(GX_GREATER, 120, GX_AOP_AND, GX_ALWAYS, 0);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"trilinear, source-alpha blend after an alpha test, depth before texturing with update",
     [](Keep& K) {
       OneMap(K, 40);
       GXSetAlphaCompare(GX_LESS, 170, GX_AOP_OR, GX_GREATER, 240);
       GXSetZCompLoc(GX_TRUE);
       GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"trilinear, source-alpha blend, every alpha passing, depth after texturing with update",
     [](Keep& K) {
       OneMap(K, 37);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"trilinear, source-alpha blend, colour update off, depth after texturing with update",
     [](Keep& K) {
       OneMap(K, 38);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
       GXSetColorUpdate(GX_FALSE);
     }},
    {"trilinear, source-alpha blend into RGBA6 (destination alpha) with alpha update",
     [](Keep& K) {
       OneMap(K, 39);
       GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
       GXSetAlphaUpdate(GX_TRUE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"one untextured stage passing the vertex colour, source-alpha blend, depth always",
     [](Keep&) {
       GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
       GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
       GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"one colour from konst, register and a half over two stages, no map or channel read, blended",
     [](Keep&) {
       GXSetTevKColor(GX_KCOLOR1, {30, 220, 129, 180});
       GXSetTevColor(GX_TEVREG1, {250, 10, 77, 90});
       GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
       GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K1);
       GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K1_A);
       GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
       GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
       GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);  // the map is never read
       GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_CPREV, GX_CC_C1, GX_CC_HALF, GX_CC_CPREV);
       GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_APREV, GX_CA_A1, GX_CA_KONST, GX_CA_ZERO);
       GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_TRUE, GX_TEVPREV);
       GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       GXSetNumTevStages(2);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
     }},
    {"one colour written where its alpha passes the test, depth before texturing, no depth update",
     [](Keep&) {
       GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
       GXSetTevColor(GX_TEVREG0, {12, 34, 56, 150});
       GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
       GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
       GXSetAlphaCompare(GX_GREATER, 100, GX_AOP_AND, GX_ALWAYS, 0);
       GXSetZCompLoc(GX_TRUE);
       GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
     }},
    {"depth only: colour and alpha updates off, every alpha passing, depth always, blended",
     [](Keep&) {
       GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
       GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
       GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
       GXSetColorUpdate(GX_FALSE);
       GXSetAlphaUpdate(GX_FALSE);
     }},
    {"unclamped scales, konst and register inputs, a and d from the previous register",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGBA8, GX_REPEAT, 27);
       GXLoadTexObj(&A, GX_TEXMAP0);
       GXSetTevKColor(GX_KCOLOR2, {200, 7, 129, 250});
       GXSetTevColor(GX_TEVREG0, {250, 60, 128, 200});
       GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
       GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K2);
       GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K2_A);
       GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_KONST, GX_CC_TEXC, GX_CC_RASC, GX_CC_C0);
       GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_FALSE, GX_TEVPREV);
       GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_A0, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST);
       GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, GX_FALSE, GX_TEVPREV);
       GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
       GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_CPREV, GX_CC_RASC, GX_CC_HALF, GX_CC_CPREV);
       GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_FALSE, GX_TEVPREV);
       GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_APREV, GX_CA_ZERO, GX_CA_RASA, GX_CA_APREV);
       GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       GXSetNumTevStages(2);
     }},
    {"the previous register's negative start value taken whole as d",
     [](Keep& K) {
       OneMap(K, 28);
       GXSetTevColorS10(GX_TEVPREV, {-200, 40, 700, 90});
       GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_CPREV);
       GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
     }},
    {"maps of two shapes and formats on one coordinate, mirror and clamp",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGBA8, GX_MIRROR, 1), B = MipTexture(K, 16, GX_TF_RGBA8, GX_CLAMP, 2);
       GXTexObj C = MipTexture(K, 32, GX_TF_RGB565, GX_REPEAT, 3);
       GXLoadTexObj(&A, GX_TEXMAP0), GXLoadTexObj(&B, GX_TEXMAP1), GXLoadTexObj(&C, GX_TEXMAP2);
       Stage(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_REPLACE);
       Stage(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_MODULATE);
       Stage(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP2, GX_DECAL);
       GXSetNumTevStages(3);
     }},
    {"i8 and ia8, nearest filters and mip choices",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_I8, GX_REPEAT, 4), B = MipTexture(K, 32, GX_TF_IA8, GX_MIRROR, 5);
       GXInitTexObjLOD(&A, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 5, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
       GXInitTexObjLOD(&B, GX_LIN_MIP_NEAR, GX_NEAR, 0, 5, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
       TwoMaps(A, B, GX_BLEND, GX_MODULATE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVSRCCLR, GX_LO_CLEAR);
     }},
    {"rgb5a3, i4 and cmpr with LOD bias, clamps, edge LOD and near-mip-linear",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGB5A3, GX_REPEAT, 6), B = MipTexture(K, 32, GX_TF_I4, GX_CLAMP, 7);
       GXTexObj C = MipTexture(K, 32, GX_TF_CMPR, GX_MIRROR, 8);
       GXInitTexObjLOD(&A, GX_NEAR_MIP_LIN, GX_LINEAR, 0.5f, 3.5f, 1.25f, GX_FALSE, GX_TRUE, GX_ANISO_1);
       GXInitTexObjLOD(&B, GX_LIN_MIP_LIN, GX_LINEAR, 1, 2, -0.75f, GX_FALSE, GX_FALSE, GX_ANISO_1);
       GXLoadTexObj(&A, GX_TEXMAP0), GXLoadTexObj(&B, GX_TEXMAP1), GXLoadTexObj(&C, GX_TEXMAP2);
       Stage(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_MODULATE);
       Stage(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_DECAL);
       Stage(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP2, GX_MODULATE);
       GXSetNumTevStages(3);
     }},
    {"konst colours, registers, swaps, subtract with bias and scale, unclamped",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGBA8, GX_REPEAT, 9);
       GXLoadTexObj(&A, GX_TEXMAP0);
       GXSetTevKColor(GX_KCOLOR1, {30, 200, 90, 170});
       GXSetTevColor(GX_TEVREG0, {250, 10, 128, 60});
       GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_RED, GX_CH_ALPHA, GX_CH_GREEN);
       GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_RED, GX_CH_BLUE);
       GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
       GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP1);
       GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K1);
       GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K1_A);
       GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_KONST, GX_CC_RASA, GX_CC_C0);
       GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_KONST, GX_CA_TEXA, GX_CA_RASA, GX_CA_A0);
       GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_2, GX_FALSE, GX_TEVREG1);
       GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_DIVIDE_2, GX_FALSE, GX_TEVPREV);
       GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
       GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_C1, GX_CC_RASC, GX_CC_HALF, GX_CC_APREV);
       GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_APREV, GX_CA_A0, GX_CA_RASA, GX_CA_ZERO);
       GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, GX_TRUE, GX_TEVPREV);
       GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       GXSetNumTevStages(2);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCCLR, GX_BL_ONE, GX_LO_CLEAR);
     }},
    {"compare operations",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGBA8, GX_REPEAT, 10);
       GXLoadTexObj(&A, GX_TEXMAP0);
       const GXTevOp Ops[4] = {GX_TEV_COMP_GR16_GT, GX_TEV_COMP_RGB8_EQ, GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_R8_EQ};
       const GXTevOp AlphaOps[4] = {GX_TEV_COMP_A8_GT, GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_A8_EQ, GX_TEV_COMP_R8_GT};
       for (uint32_t N = 0; N < 4; ++N) {
         const GXTevStageID S = GXTevStageID(N);
         GXSetTevOrder(S, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
         GXSetTevColorIn(S, GX_CC_TEXC, N & 1 ? GX_CC_RASC : GX_CC_HALF, GX_CC_CPREV, GX_CC_RASC);
         GXSetTevAlphaIn(S, GX_CA_TEXA, GX_CA_RASA, GX_CA_APREV, GX_CA_TEXA);
         GXSetTevColorOp(S, Ops[N], GX_TB_ZERO, GX_CS_SCALE_1, N < 2 ? GX_TRUE : GX_FALSE, GX_TEVPREV);
         GXSetTevAlphaOp(S, AlphaOps[N], GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       }
       GXSetNumTevStages(4);
     }},
    {"alpha test, depth before texturing, greater without update, logic xor",
     [](Keep& K) {
       OneMap(K, 11);
       GXSetAlphaCompare(GX_GREATER, 100, GX_AOP_OR, GX_LESS, 20);
       GXSetZCompLoc(GX_TRUE);
       GXSetZMode(GX_TRUE, GX_GREATER, GX_FALSE);
       GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR);
     }},
    {"alpha test after texturing with depth update, the source written over the destination",
     [](Keep& K) {
       OneMap(K, 15);
       GXSetAlphaCompare(GX_GEQUAL, 128, GX_AOP_AND, GX_ALWAYS, 0);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
     }},
    {"every alpha passing, depth after texturing with update, the source written over the destination",
     [](Keep& K) {
       OneMap(K, 17);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
     }},
    {"alpha test after texturing with depth update, no blend, colour update off",
     [](Keep& K) {
       OneMap(K, 16);
       GXSetAlphaCompare(GX_LESS, 200, GX_AOP_AND, GX_ALWAYS, 0);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_GEQUAL, GX_TRUE);
       GXSetColorUpdate(GX_FALSE);
     }},
    {"alpha test after texturing with depth update, subtract blend, colour update off",
     [](Keep& K) {
       OneMap(K, 12);
       GXSetAlphaCompare(GX_GEQUAL, 128, GX_AOP_AND, GX_ALWAYS, 0);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
       GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR);
       GXSetColorUpdate(GX_FALSE);
     }},
    {"destination alpha (RGBA6) with alpha update, inverse destination alpha",
     [](Keep& K) {
       OneMap(K, 13);
       GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
       GXSetAlphaUpdate(GX_TRUE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA, GX_LO_CLEAR);
     }},
    {"RGB565 frame buffer, no depth test, passed colour, linear fog",
     [](Keep& K) {
       OneMap(K, 14);
       GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
       GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
       GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
       GXSetFog(GX_FOG_ORTHO_LIN, 0.2f, 0.8f, 0.0f, 1.0f, {200, 100, 50, 255});
     }},
    {"two channels, only the second read (from its material colour)",
     [](Keep& K) {
       TwoChannels(K, 17, {90, 200, 30, 170});
       GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR1A1);
     }},
    {"two channels, the first read by one stage and the second by the next",
     [](Keep& K) {
       TwoChannels(K, 18, {40, 120, 250, 90});
       GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
       GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
       GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO);
       GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       GXSetNumTevStages(2);
     }},
    {"perspective, two channels and two coordinates, one with its own q", [](Keep& K) { ManyPlanes(K, 2); }, true},
    {"perspective, two channels and three coordinates, one with its own q", [](Keep& K) { ManyPlanes(K, 3); }, true},
    {"perspective, trilinear, blended",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGBA8, GX_REPEAT, 15), B = MipTexture(K, 32, GX_TF_RGBA8, GX_MIRROR, 16);
       TwoMaps(A, B, GX_MODULATE, GX_MODULATE);
       GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
       GXSetFog(GX_FOG_PERSP_LIN, 2.0f, 6.0f, 1.0f, 10.0f, {20, 40, 60, 255});
       GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
     },
     true},
    // Minified pixels below level 1 take level 1 alone, those above it blend it with
    // level 2: runs where some pixels blend and others do not.
    {"perspective, trilinear from level 1 up, an alpha test",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 32, GX_TF_RGBA8, GX_REPEAT, 41);
       GXInitTexObjLOD(&A, GX_LIN_MIP_LIN, GX_LINEAR, 1.0f, 5.0f, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
       GXLoadTexObj(&A, GX_TEXMAP0);
       Stage(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_MODULATE);
       GXSetAlphaCompare(GX_GEQUAL, 110, GX_AOP_AND, GX_ALWAYS, 0);
       GXSetZCompLoc(GX_FALSE);
       GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
     },
     true},
    {"perspective, decoded maps that wrap by masks, trilinear and nearest-mip",
     [](Keep& K) {
       GXTexObj A = MipTexture(K, 64, GX_TF_RGB565, GX_REPEAT, 19), B = MipTexture(K, 32, GX_TF_CMPR, GX_REPEAT, 20);
       GXInitTexObjLOD(&B, GX_LIN_MIP_NEAR, GX_NEAR, 0, 5, 0.5f, GX_FALSE, GX_FALSE, GX_ANISO_1);
       TwoMaps(A, B, GX_MODULATE, GX_MODULATE);
       GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
     },
     true},
    // Maps whose filters read alike at every level of detail, none of them a mipmap
    // filter, are planned without one; a map whose filters differ still takes it.
    {"maps without a level of detail: linear both ways (decoded, clamped) and nearest both ways",
     [](Keep& K) { TwoMapsWithoutLod(K, GX_NEAR); }},
    {"perspective, maps without a level of detail: linear both ways and nearest both ways",
     [](Keep& K) { TwoMapsWithoutLod(K, GX_NEAR); },
     true},
    {"perspective, a map without a level of detail beside one that magnifies and minifies differently",
     [](Keep& K) { TwoMapsWithoutLod(K, GX_LINEAR); },
     true},
};

// The compiled programs are drawn by both forms of the pixel loops: SSE2, and AVX2
// (GXSoftUseWideVectors) where the processor has it, which is the default again after.
class GXSoftProgramTest : public GXSoftTest {
protected:
  void TearDown() override {
    GXSoftUseWideVectors(true);
    GXSoftTest::TearDown();
  }
  void ExpectSceneAsTheGeneralPathDrawsIt(bool Perspective, const std::function<void()>& Scene);
};

// A case's state, and its projection where it is seen in perspective.
void SetCase(const ProgramCase& C, Keep& Textures) {
  C.State(Textures);
  if (C.Perspective) {
    // Clip x = eye x, y = eye y, w = -eye z; depth from -1 at z = -1 to 0 at z = -10.
    Mtx44 P = {};
    P[0][0] = 1, P[1][1] = 1, P[2][2] = -1.0f / 9, P[2][3] = -10.0f / 9, P[3][2] = -1;
    GXSetProjection(P, GX_PERSPECTIVE);
    GXSetViewport(float(kX0), float(kY0), float(kSize), float(kSize), 0, 1);
  }
}

TEST_F(GXSoftProgramTest, CompiledProgramsGiveTheGeneralPathsImage) {
  for (const ProgramCase& C : kCases) {
    SetUp();
    Keep Textures;
    SetCase(C, Textures);
    GXSoftUsePixelPrograms(false);
    const std::vector<uint32_t> General = DrawScene(C.Perspective);
    GXSoftUsePixelPrograms(true);
    for (const bool Wide : {false, true}) {
      GXSoftUseWideVectors(Wide);
      const std::vector<uint32_t> Compiled = DrawScene(C.Perspective);
      const std::vector<uint32_t> Background = DrawScene(C.Perspective, false);
      size_t Differ = 0, Drawn = 0;
      for (size_t I = 0; I < General.size(); ++I)
        Differ += General[I] != Compiled[I], Drawn += General[I] != Background[I];
      EXPECT_EQ(Differ, 0u) << C.Name << (Wide ? ", wide" : "");
      EXPECT_GT(Drawn, 1000u) << C.Name << ": the scene should draw";
    }
  }
}

// Every depth compare, before and after texturing, keeps the same pixels as the
// general path (the stored depths vary, so each compare passes some pixels and
// fails others); also for a depth-only draw (no colour written, its spans in lanes),
// with and without the depth update.
TEST_F(GXSoftProgramTest, EveryDepthCompareGivesTheGeneralPathsImage) {
  for (uint32_t Func = GX_NEVER; Func <= GX_ALWAYS; ++Func)
    for (const GXBool Early : {GX_FALSE, GX_TRUE})
      for (const bool DepthOnly : {false, true})
        for (const GXBool Update : {GX_TRUE, GX_FALSE}) {
          if (!DepthOnly && !Update) continue;
          SetUp();
          Keep Textures;
          OneMap(Textures, 20);
          GXSetZCompLoc(Early);
          GXSetZMode(GX_TRUE, GXCompare(Func), Update);
          if (DepthOnly) GXSetColorUpdate(GX_FALSE), GXSetAlphaUpdate(GX_FALSE);
          GXSoftUsePixelPrograms(false);
          const std::vector<uint32_t> General = DrawScene(false);
          GXSoftUsePixelPrograms(true);
          for (const bool Wide : {false, true}) {
            GXSoftUseWideVectors(Wide);
            EXPECT_EQ(DrawScene(false), General) << "compare " << Func << (Early ? ", before texturing" : "")
                                                 << (DepthOnly ? ", depth only" : "") << (Update ? "" : ", no update")
                                                 << (Wide ? ", wide" : "");
          }
        }
}

// The scene drawn again over itself by every depth compare: where the last of its
// triangles lies, the second draw's depths equal the stored ones, elsewhere they
// lie above or below them, so each compare's equal case is taken as well.
TEST_F(GXSoftProgramTest, EveryDepthCompareOfARedrawGivesTheGeneralPathsImage) {
  for (uint32_t Func = GX_NEVER; Func <= GX_ALWAYS; ++Func)
    for (const GXBool Early : {GX_FALSE, GX_TRUE})
      for (const bool DepthOnly : {false, true}) {
        SetUp();
        Keep Textures;
        OneMap(Textures, 20);
        GXSetZCompLoc(Early);
        auto Redraw = [&] {
          FillRegion();
          GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
          GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
          GXSetColorUpdate(GX_TRUE), GXSetAlphaUpdate(GX_TRUE);
          SceneTriangles(false);
          GXSetZMode(GX_TRUE, GXCompare(Func), GX_TRUE);
          GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
          if (DepthOnly) GXSetColorUpdate(GX_FALSE), GXSetAlphaUpdate(GX_FALSE);
          SceneTriangles(false);
          return ReadRegion();
        };
        GXSoftUsePixelPrograms(false);
        const std::vector<uint32_t> General = Redraw();
        GXSoftUsePixelPrograms(true);
        for (const bool Wide : {false, true}) {
          GXSoftUseWideVectors(Wide);
          EXPECT_EQ(Redraw(), General) << "compare " << Func << (Early ? ", before texturing" : "")
                                       << (DepthOnly ? ", depth only" : "") << (Wide ? ", wide" : "");
        }
      }
}

// Rows that end at the frame buffer's right edge, down to its last pixel, in spans
// of every length: the wide depth test's last octet of a row is masked there (its
// lanes past the span neither read nor written) and gives the narrow form's and the
// general path's image, for a compare that passes some pixels and for one that
// passes all, drawing colours or depth alone.
TEST_F(GXSoftProgramTest, SpansEndingAtTheFrameBuffersLastPixelGiveTheGeneralPathsImage) {
  constexpr uint32_t W = GXEmbeddedFrameBuffer::MaxWidth, H = GXEmbeddedFrameBuffer::MaxHeight, Edge = 48;
  const auto Draw = [&] {
    GXEmbeddedFrameBuffer& Efb = GXGetEmbeddedFrameBuffer();
    for (uint32_t Y = H - Edge; Y < H; ++Y)
      for (uint32_t X = W - Edge; X < W; ++X) {
        Efb.SetColor(X, Y, {uint8_t(X * 3), uint8_t(Y * 5), uint8_t((X ^ Y) * 7), uint8_t(X + Y)});
        Efb.SetDepth(X, Y, 0x400000 + ((X * 7919 + Y * 104729) % 0x800000));
      }
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 9);
    GXSoftVertex(W - 40.3f, H - 44.6f, -0.4f, {255, 200, 150, 220}, 0.0f, 0.0f);
    GXSoftVertex(W + 6.0f, H - 46.0f, -0.2f, {150, 255, 200, 160}, 3.1f, 0.2f);
    GXSoftVertex(W + 4.0f, H - 20.0f, -0.7f, {200, 150, 255, 100}, 2.3f, 2.9f);
    // Narrowing to a point past the corner: its rows' spans shrink one by one.
    GXSoftVertex(W - 17.5f, H - 18.0f, -0.3f, {90, 180, 40, 130}, 0.3f, 0.1f);
    GXSoftVertex(W + 0.5f, H - 18.0f, -0.6f, {30, 60, 250, 200}, 1.9f, 0.4f);
    GXSoftVertex(W + 0.5f, H + 0.5f, -0.5f, {255, 0, 0, 255}, 1.2f, 2.2f);
    GXSoftVertex(W - 30.0f, H - 16.0f, -0.8f, {0, 255, 0, 40}, 0.6f, 0.9f);
    GXSoftVertex(W - 19.0f, H - 16.0f, -0.1f, {0, 0, 255, 140}, 2.0f, 1.0f);
    GXSoftVertex(W - 24.0f, H + 3.0f, -0.5f, {20, 40, 60, 80}, 1.1f, 2.5f);
    GXEnd();
    std::vector<uint32_t> Image;
    for (uint32_t Y = H - Edge; Y < H; ++Y)
      for (uint32_t X = W - Edge; X < W; ++X) {
        const GXColor C = Efb.GetColor(X, Y);
        Image.push_back(uint32_t(C.r) << 24 | uint32_t(C.g) << 16 | uint32_t(C.b) << 8 | C.a);
        Image.push_back(Efb.GetDepth(X, Y));
      }
    return Image;
  };
  for (const GXCompare Func : {GX_LEQUAL, GX_ALWAYS})
    for (const bool DepthOnly : {false, true}) {
      SetUp();
      Keep Textures;
      OneMap(Textures, 21);
      GXSetZMode(GX_TRUE, Func, GX_TRUE);
      if (DepthOnly) GXSetColorUpdate(GX_FALSE), GXSetAlphaUpdate(GX_FALSE);
      Mtx44 P = {};
      P[0][0] = 2.0f / W, P[0][3] = -1, P[1][1] = -2.0f / H, P[1][3] = 1, P[2][2] = 1, P[3][3] = 1;
      GXSetProjection(P, GX_ORTHOGRAPHIC);
      GXSetViewport(0, 0, float(W), float(H), 0, 1);
      GXSetScissor(0, 0, W, H);
      GXSoftUsePixelPrograms(false);
      const std::vector<uint32_t> General = Draw();
      GXSoftUsePixelPrograms(true);
      for (const bool Wide : {false, true}) {
        GXSoftUseWideVectors(Wide);
        const std::vector<uint32_t> Image = Draw();
        // Drawn: colours, or depths, that the background does not have.
        size_t Drawn = 0;
        for (size_t I = 0; I < Image.size(); I += 2) {
          const uint32_t X = W - Edge + uint32_t(I / 2 % Edge), Y = H - Edge + uint32_t(I / 2 / Edge);
          Drawn += DepthOnly ? Image[I + 1] != 0x400000 + ((X * 7919 + Y * 104729) % 0x800000)
                             : Image[I] >> 24 != uint8_t(X * 3);
        }
        EXPECT_EQ(Image, General) << "compare " << Func << (DepthOnly ? ", depth only" : "") << (Wide ? ", wide" : "");
        EXPECT_GT(Drawn, 200u) << "compare " << Func << (DepthOnly ? ", depth only" : "")
                               << ": the triangles should draw";
      }
    }
}

// Draws Scene over the varied frame buffer for each case of the table with the same
// projection, with and without edge LOD, and expects the general path's image from
// both forms of the pixel loops.
void GXSoftProgramTest::ExpectSceneAsTheGeneralPathDrawsIt(bool Perspective, const std::function<void()>& Scene) {
  const auto Draw = [&] {
    FillRegion();
    Scene();
    return ReadRegion();
  };
  for (const ProgramCase& C : kCases)
    for (const GXBool EdgeLod : {GX_FALSE, GX_TRUE}) {
      if (C.Perspective != Perspective) continue;
      SetUp();
      Keep Textures;
      SetCase(C, Textures);
      if (EdgeLod) {
        // Map 0 again, its level of detail taken from the longer edge.
        GXTexObj A = MipTexture(Textures, 32, GX_TF_RGBA8, GX_REPEAT, 7);
        GXInitTexObjLOD(&A, GX_LIN_MIP_LIN, GX_LINEAR, 0, 5, 0, GX_FALSE, GX_TRUE, GX_ANISO_1);
        GXLoadTexObj(&A, GX_TEXMAP0);
      }
      GXSoftUsePixelPrograms(false);
      const std::vector<uint32_t> General = Draw();
      GXSoftUsePixelPrograms(true);
      for (const bool Wide : {false, true}) {
        GXSoftUseWideVectors(Wide);
        EXPECT_TRUE(Draw() == General) << C.Name << (EdgeLod ? ", edge LOD" : "") << (Wide ? ", wide" : "");
      }
    }
}

// Small triangles without perspective whose texels per pixel (on a 32-texel map) are
// powers of two, 1/2 to 8, along x and y alike or not: their squared derivatives lie
// on level-of-detail steps, or just off them where one side's step differs, and
// overlap so that runs mix them. Each draws as the general path draws it, with and
// without edge LOD, in both forms of the pixel loops.
TEST_F(GXSoftProgramTest, TexelsPerPixelOnLevelOfDetailStepsGiveTheGeneralPathsImage) {
  ExpectSceneAsTheGeneralPathDrawsIt(false, [] {
    const float Steps[] = {0.5f, 1, 2, 4, 8};
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 25 * 2 * 3);
    uint32_t N = 0;
    for (const float Along : Steps)
      for (const float Down : Steps) {
        // Triangles of 8 and 12 pixels a side, some off the pixel grid, each half
        // over the next.
        const float Side = N % 2 ? 12.0f : 8.0f, X = kX0 + float(N % 5) * 17.0f + (N % 3) * 0.25f;
        const float Y = kY0 + float(N / 5) * 17.0f + (N % 4 == 1 ? 0.5f : 0.0f);
        const float S = float(N % 7) / 8, T = float(N % 3) / 4;
        const float Ds = Along * Side / 32, Dt = Down * Side / 32;
        const GXColor C = {uint8_t(120 + N * 5), uint8_t(250 - N * 6), uint8_t(60 + N * 7), uint8_t(140 + N * 4)};
        GXSoftVertex(X, Y, -0.3f, C, S, T);
        GXSoftVertex(X + Side, Y, -0.3f, C, S + Ds, T);
        GXSoftVertex(X, Y + Side, -0.3f, C, S, T + Dt);
        GXSoftVertex(X + Side + 6, Y + Side + 6, -0.6f, C, S + Ds, T + Dt);
        GXSoftVertex(X + 6, Y + Side + 6, -0.6f, C, S, T + Dt);
        GXSoftVertex(X + Side + 6, Y + 6, -0.6f, C, S + Ds, T);
        ++N;
      }
    GXEnd();
  });
}

// Quads facing the viewer in perspective, at depths 3 2^k (1/w inexact, q and 1/w
// flat across each), whose texels per pixel (on a 32-texel map) are powers of two,
// 1/2 to 4, along x and y alike or not: their squared derivatives, taken through
// 1/w and 1 / q^2, lie a few units in the last place off a level-of-detail step, on
// either side, where the quotients decide. Each draws as the general path draws it,
// with and without edge LOD, in both forms of the pixel loops.
TEST_F(GXSoftProgramTest, TexelsPerPixelNearLevelOfDetailStepsInPerspectiveGiveTheGeneralPathsImage) {
  ExpectSceneAsTheGeneralPathDrawsIt(true, [] {
    const float Steps[] = {0.5f, 1, 2, 4}, Depths[] = {1.5f, 3, 6, 12}, Qs[] = {3, 5, 7, 11};
    uint32_t N = 0;
    for (const float Along : Steps)
      for (const float Down : Steps) {
        // 16 pixels a side at (P, Q) pixels from the view's corner (its centre 48
        // pixels in): eye x = w (P / 48 - 1), every value exact.
        const float W = Depths[(N + N / 4) % 4], Side = W / 3;
        const float X = W * (float(4 + 22 * int32_t(N % 4)) - 48) / 48, Y = W * (48 - float(4 + 22 * int32_t(N / 4))) / 48;
        const float S = float(N % 7) / 8, T = float(N % 3) / 4, Ds = Along / 2, Dt = Down / 2;
        const GXColor C = {uint8_t(120 + N * 5), uint8_t(250 - N * 6), uint8_t(60 + N * 7), uint8_t(140 + N * 4)};
        // Coordinate 0 as (q s, q t, q): the same s/q and t/q, through q/w.
        const float Q = Qs[N / 4];
        const Mtx M = {{Q, 0, 0, 0}, {0, Q, 0, 0}, {0, 0, Q, 0}};
        GXLoadTexMtxImm(M, GX_TEXMTX3, GX_MTX3x4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX3);
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        GXSoftVertex(X, Y, -W, C, S, T);
        GXSoftVertex(X + Side, Y, -W, C, S + Ds, T);
        GXSoftVertex(X + Side, Y - Side, -W, C, S + Ds, T + Dt);
        GXSoftVertex(X, Y - Side, -W, C, S, T + Dt);
        GXEnd();
        ++N;
      }
  });
}

// A map of another format read in place is decoded at each draw from its
// texels as they are then: a change between draws shows in the next.
TEST_F(GXSoftProgramTest, AMapRewrittenBetweenDrawsIsReadAsItIsAtTheNextDraw) {
  Keep Textures;
  GXTexObj A = MipTexture(Textures, 32, GX_TF_RGB565, GX_REPEAT, 3);
  GXLoadTexObj(&A, GX_TEXMAP0);
  Stage(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_MODULATE);
  GXSetNumTevStages(1);
  const std::vector<uint32_t> Before = DrawScene(false);
  for (uint8_t& Byte : Textures.back()) Byte = uint8_t(~Byte);
  const std::vector<uint32_t> After = DrawScene(false);
  GXSoftUsePixelPrograms(false);
  const std::vector<uint32_t> General = DrawScene(false);
  GXSoftUsePixelPrograms(true);
  EXPECT_NE(Before, After);
  EXPECT_EQ(After, General);
}

// Draws taking turns with their textures in the same map, a map read in two formats
// by one draw, a map's texels clamped by one draw and repeated by the next, and maps
// rewritten between their draws: each draw reads every map as it is at the draw, as
// the general path does, in both forms of the pixel loops.
TEST_F(GXSoftProgramTest, MapsTakingTurnsAreEachReadAsTheyAreAtTheDraw) {
  Keep Textures;
  GXTexObj A = MipTexture(Textures, 32, GX_TF_RGB565, GX_REPEAT, 3);
  uint8_t* const AImage = Textures.back().data();
  const std::vector<uint8_t> ABytes = Textures.back();
  // An RGBA8 map (read from its spread copy) repeated, then clamped.
  GXTexObj D = MipTexture(Textures, 32, GX_TF_RGBA8, GX_REPEAT, 6);
  uint8_t* const DImage = Textures.back().data();
  const std::vector<uint8_t> DBytes = Textures.back();
  GXTexObj DClamped;
  GXInitTexObj(&DClamped, DImage, 32, 32, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_TRUE);
  GXInitTexObjLOD(&DClamped, GX_LIN_MIP_LIN, GX_LINEAR, 0, 5, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXTexObj B = MipTexture(Textures, 32, GX_TF_IA8, GX_REPEAT, 4);
  GXTexObj C = MipTexture(Textures, 16, GX_TF_I8, GX_CLAMP, 5);
  // A's texels clamped (read from its tiles), then repeated (by masks) by the next draw.
  GXTexObj AClamped;
  GXInitTexObj(&AClamped, AImage, 32, 32, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_TRUE);
  GXInitTexObjLOD(&AClamped, GX_LIN_MIP_LIN, GX_LINEAR, 0, 5, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  // A's texels read as IA8, the same size a level.
  GXTexObj AsIA8;
  GXInitTexObj(&AsIA8, AImage, 32, 32, GX_TF_IA8, GX_REPEAT, GX_REPEAT, GX_TRUE);
  GXInitTexObjLOD(&AsIA8, GX_LIN_MIP_LIN, GX_LINEAR, 0, 5, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  auto Frames = [&] {
    std::copy(ABytes.begin(), ABytes.end(), AImage);
    std::copy(DBytes.begin(), DBytes.end(), DImage);
    std::vector<uint32_t> All;
    auto Draw = [&](std::initializer_list<GXTexObj*> Maps) {
      uint32_t M = 0;
      for (GXTexObj* Map : Maps) {
        GXLoadTexObj(Map, GXTexMapID(M));
        Stage(GXTevStageID(M), GX_TEXCOORD0, M, M == 0 ? GX_MODULATE : GX_BLEND);
        ++M;
      }
      GXSetNumTevStages(uint8_t(M));
      const std::vector<uint32_t> Image = DrawScene(false);
      All.insert(All.end(), Image.begin(), Image.end());
    };
    for (int Frame = 0; Frame < 2; ++Frame) {
      Draw({&AClamped});
      Draw({&A});
      Draw({&B});
      Draw({&C, &B});
      Draw({&A, &AsIA8});
      Draw({&AsIA8, &C, &A});
      Draw({&D});
      Draw({&DClamped, &A});
      for (size_t I = 0; I < ABytes.size(); I += 3) AImage[I] = uint8_t(~AImage[I]);
      for (size_t I = 0; I < DBytes.size(); I += 5) DImage[I] = uint8_t(~DImage[I]);
    }
    Draw({&A});
    Draw({&D});
    return All;
  };
  GXSoftUsePixelPrograms(false);
  const std::vector<uint32_t> General = Frames();
  GXSoftUsePixelPrograms(true);
  for (const bool Wide : {false, true}) {
    GXSoftUseWideVectors(Wide);
    EXPECT_TRUE(Frames() == General) << (Wide ? "wide" : "");
  }
}

}  // namespace
