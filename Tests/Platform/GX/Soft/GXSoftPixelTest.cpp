// The integer rules of the software back end, against tables worked by hand.
#include "Platform/GX/Soft/GXSoftPixel.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Alpha counts as much as the other three, so the expected colours in the tables below must give
// it even where a row is about red, green or blue.
bool Same(GXColor A, GXColor B) { return A.r == B.r && A.g == B.g && A.b == B.b && A.a == B.a; }
// Appended piece by piece: a literal + a moved string trips GCC 12's false
// -Wrestrict warning at -O3.
std::string Str(GXColor C) {
  std::string Out("(");
  Out.append(std::to_string(C.r)).append(", ").append(std::to_string(C.g)).append(", ");
  return Out.append(std::to_string(C.b)).append(", ").append(std::to_string(C.a)).append(")");
}

// A plain TEST, since the combiner is called with its arguments alone and no GX state is set up.
// The rows fix this arithmetic: a, b and c are cut to their low eight bits, c is widened to c' = c
// + (c >> 7), the blend is (a (256 - c') + b c' + 128) >> 8, and it is added to or subtracted from
// d. Bias, scale and clamp follow in that order.
TEST(GXSoftTevRule, CombinerRows) {
  struct Row {
    int32_t A, B, C, D;
    bool Sub;
    uint32_t Bias, Scale;
    bool Clamp;
    int32_t Want;
  };
  // d is the one input taken at its full signed value. With Clamp set a result is held to 0 ...
  // 255, without it to -1024 ... 1023. Halving rounds towards minus infinity, so -5 gives -3,
  // where a division would give -2. In the last row the bias joins before the halving: 50 + 150 +
  // 128 = 328, then 164.
  const Row Rows[] = {
      {0, 255, 255, 0, false, GX_TB_ZERO, GX_CS_SCALE_1, true, 255},      // c' = 256: b whole
      {100, 200, 128, 0, false, GX_TB_ZERO, GX_CS_SCALE_1, true, 150},    // (12700 + 25800 + 128) >> 8
      {0, 255, 64, 100, true, GX_TB_ZERO, GX_CS_SCALE_1, true, 36},       // 100 - 64
      {0, 255, 64, 10, true, GX_TB_ZERO, GX_CS_SCALE_1, true, 0},         // clamped at 0
      {0, 255, 64, 10, true, GX_TB_ZERO, GX_CS_SCALE_1, false, -54},      // signed
      {0, 0, 0, 300, false, GX_TB_ADDHALF, GX_CS_SCALE_2, false, 856},    // (300 + 128) x 2
      {0, 0, 0, 300, false, GX_TB_ZERO, GX_CS_SCALE_4, false, 1023},      // 1200 clamped to 11 bits
      {0, 0, 0, -5, false, GX_TB_ZERO, GX_CS_DIVIDE_2, false, -3},        // arithmetic shift
      {0, 0, 0, 0, false, GX_TB_SUBHALF, GX_CS_SCALE_1, false, -128},     //
      {0, 0, 0, -2000, false, GX_TB_ZERO, GX_CS_SCALE_1, false, -1024},   //
      {-1, 0, 0, 0, false, GX_TB_ZERO, GX_CS_SCALE_1, true, 255},         // a = -1 reads 255
      {300, 0, 0, 0, false, GX_TB_ZERO, GX_CS_SCALE_1, true, 44},         // a = 300 reads 44
      {0, 255, 300, 0, false, GX_TB_ZERO, GX_CS_SCALE_1, true, 44},       // c = 300 reads 44
      {10, 20, 0, 0, false, GX_TB_ZERO, GX_CS_SCALE_1, true, 10},         // c = 0: a
      {200, 100, 128, 50, false, GX_TB_ADDHALF, GX_CS_DIVIDE_2, true, 164},  // lerp 150, (50 + 150 + 128) >> 1
  };
  for (const Row& R : Rows)
    EXPECT_EQ(GXSoftTevCombine(R.A, R.B, R.C, R.D, R.Sub, R.Bias, R.Scale, R.Clamp), R.Want)
        << "a " << R.A << " b " << R.B << " c " << R.C << " d " << R.D;
}

// Runs the TEV stages on chosen inputs without drawing anything: a test sets the stages through
// the GX calls, then Run evaluates one pixel from the state as it then stands.
class GXSoftTevStages : public GXSoftTest {
protected:
  // Every texture input gets the same colour, so a test need not care which map a stage reads.
  // Only rasterised channel 0 is filled; the rest of the inputs stay zero from In{}.
  GXColor Run(GXColor Tex, GXColor Ras, GXSoftTevValue* RegsOut = nullptr) {
    GXSoftTevInputs In{};
    for (GXColor& T : In.Tex) T = Tex;
    In.Ras[0] = Ras;
    GXSoftTevValue Regs[4];
    const GXState& S = GXGetState();
    // The registers start from the state's values, so what a test sets with GXSetTevColorS10
    // reaches the stages signed and wider than eight bits. They are a local copy, and the state
    // itself is not written here.
    for (int R = 0; R < 4; ++R) Regs[R] = {{S.TevReg[R].r, S.TevReg[R].g, S.TevReg[R].b, S.TevReg[R].a}};
    const GXColor Out = GXSoftRunTev(S, In, Regs);
    // Copied after the run, because the stages write their results into Regs in place. A caller
    // thus sees values that an eight-bit output colour could not show.
    if (RegsOut)
      for (int R = 0; R < 4; ++R) RegsOut[R] = Regs[R];
    return Out;
  }
  // Passes the konst colour and alpha straight through: a, b and c are zero, so the blend is 0 and
  // the result is d. Only the inputs are set; the stage's operation and its konst selectors are
  // left to the caller.
  static void Konst(GXTevStageID Stage) {
    GXSetTevColorIn(Stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    GXSetTevAlphaIn(Stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
  }
};

TEST_F(GXSoftTevStages, KonstSelectors) {
  // The eight components all differ, so a selector that takes the wrong register or the wrong
  // component gives a visibly wrong number.
  GXSetTevKColor(GX_KCOLOR1, {10, 20, 30, 40});
  GXSetTevKColor(GX_KCOLOR3, {1, 2, 3, 4});
  Konst(GX_TEVSTAGE0);
  struct Row {
    GXTevKColorSel C;
    GXTevKAlphaSel A;
    GXColor Want;
  };
  // Fractions are parts of 256, not of 255: 3/4 is 192 and 7/8 is 224, while the whole is held at
  // 255. A single-component colour selector spreads its component over red, green and blue, as
  // K1_G gives 20, 20, 20. The alpha selector may take any component, as K1_B gives 30.
  const Row Rows[] = {
      {GX_TEV_KCSEL_1, GX_TEV_KASEL_1, {255, 255, 255, 255}},
      {GX_TEV_KCSEL_3_4, GX_TEV_KASEL_1_2, {192, 192, 192, 128}},
      {GX_TEV_KCSEL_1_8, GX_TEV_KASEL_7_8, {32, 32, 32, 224}},
      {GX_TEV_KCSEL_K1, GX_TEV_KASEL_K1_A, {10, 20, 30, 40}},
      {GX_TEV_KCSEL_K1_G, GX_TEV_KASEL_K1_B, {20, 20, 20, 30}},
      {GX_TEV_KCSEL_K3_A, GX_TEV_KASEL_K3_R, {4, 4, 4, 1}},
  };
  for (const Row& R : Rows) {
    GXSetTevKColorSel(GX_TEVSTAGE0, R.C);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, R.A);
    // Texture and rasterised colour are zero, so whatever comes out was brought by the konst
    // selectors.
    const GXColor Out = Run({}, {});
    EXPECT_TRUE(Same(Out, R.Want)) << Str(Out) << " for selectors " << R.C << ", " << R.A;
  }
}

TEST_F(GXSoftTevStages, SwapTablesForTextureAndRasterisedColour) {
  // SWAP1 exchanges red and blue. SWAP2 copies alpha into the three colours and red into alpha, so
  // {9, 8, 7, 6} becomes {6, 6, 6, 9}.
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_RED);
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  // The first table named is for the rasterised colour and the second for the texture. Each half
  // of the test puts its special table on the input it reads and SWAP0 on the other, so exchanged
  // arguments would fail both.
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP1);
  EXPECT_TRUE(Same(Run({1, 2, 3, 4}, {}), {3, 2, 1, 4}));
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP0);
  EXPECT_TRUE(Same(Run({}, {9, 8, 7, 6}), {6, 6, 6, 9}));
}

TEST_F(GXSoftTevStages, SignedRegistersWithClampOff) {
  // The values are chosen to leave the eight-bit range on both sides, and 1000 + 100 to pass the
  // registers' upper limit of 1023 as well.
  GXSetTevColorS10(GX_TEVREG0, {-300, 500, 1000, -1});
  GXSetNumTevStages(2);
  // Stage 0: R1 = C0 + tex, unclamped; stage 1: prev = R1 as d (full value), a
  // second copy as a (its low 8 bits).
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_TEXA, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
  // Clamp must be off here. With it on, R1 would be stored as (0, 255, 255) and neither the sign
  // nor the cut to eight bits in the next stage could be seen.
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVREG1);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVREG1);
  // Colour takes R1 through a, where only the low eight bits count, while alpha on the next line
  // takes it through d, which keeps the whole value. Clamping this stage's colour changes nothing,
  // as the cut value is already within 0 ... 255.
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_C1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A1);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  GXSoftTevValue Regs[4];
  const GXColor Out = Run({100, 100, 100, 2}, {}, Regs);
  // R1 = (-200, 600, 1023 (1100 clamped), 1); a reads -200 & 255 = 56, 600 & 255 = 88,
  // 1023 & 255 = 255.
  EXPECT_EQ(Regs[2].C[0], -200);
  EXPECT_EQ(Regs[2].C[1], 600);
  EXPECT_EQ(Regs[2].C[2], 1023);
  EXPECT_EQ(Regs[2].C[3], 1);
  EXPECT_TRUE(Same(Out, {56, 88, 255, 1})) << Str(Out);
}

TEST_F(GXSoftTevStages, CompareOperations) {
  GXSetTevKColor(GX_KCOLOR0, {1, 2, 3, 40});
  GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
  GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
  // A compare gives d plus c where a compares true against b, and d alone where it does not. With
  // d zero and c the konst colour, {1, 2, 3, 40} means passed and 0 means failed, and the
  // differing konst components show which ones passed.
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO);
  struct Row {
    GXTevOp ColorOp, AlphaOp;
    GXColor Tex, Ras, Want;
  };
  // Colour and alpha are judged separately. In the first GR16 row texture is 1 x 256 + 0 against
  // 200, so the colour passes, while alpha 0 > 0 fails and gives 0. In the RGB8_GT row 10 > 5
  // passes for red only, as green is 0 against 5 and blue is equal.
  const Row Rows[] = {
      // Red only: 10 > 5.
      {GX_TEV_COMP_R8_GT, GX_TEV_COMP_A8_GT, {10, 0, 0, 9}, {5, 9, 9, 8}, {1, 2, 3, 40}},
      {GX_TEV_COMP_R8_EQ, GX_TEV_COMP_A8_EQ, {10, 0, 0, 9}, {5, 9, 9, 8}, {0, 0, 0, 0}},
      // Green then red as 16 bits: (1, 0) > (0, 200); blue is not looked at.
      {GX_TEV_COMP_GR16_GT, GX_TEV_COMP_A8_GT, {0, 1, 0, 0}, {200, 0, 50, 0}, {1, 2, 3, 0}},
      {GX_TEV_COMP_GR16_EQ, GX_TEV_COMP_A8_EQ, {7, 8, 0, 5}, {7, 8, 99, 5}, {1, 2, 3, 40}},
      // Blue, green, red as 24 bits.
      {GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_A8_GT, {0, 0, 2, 0}, {255, 255, 1, 0}, {1, 2, 3, 0}},
      {GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_A8_EQ, {4, 5, 6, 0}, {4, 5, 7, 0}, {0, 0, 0, 40}},
      // Per component.
      {GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_A8_GT, {10, 0, 10, 1}, {5, 5, 10, 0}, {1, 0, 0, 40}},
      {GX_TEV_COMP_RGB8_EQ, GX_TEV_COMP_A8_EQ, {10, 0, 10, 1}, {5, 0, 10, 0}, {0, 2, 3, 0}},
  };
  for (const Row& R : Rows) {
    GXSetTevColorOp(GX_TEVSTAGE0, R.ColorOp, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, R.AlphaOp, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    const GXColor Out = Run(R.Tex, R.Ras);
    EXPECT_TRUE(Same(Out, R.Want)) << Str(Out) << " for op " << R.ColorOp;
  }
}

// Calls the blend on a source and a destination colour directly, so no frame buffer format takes
// part and alpha is seen at its full eight bits.
TEST_F(GXSoftTest, BlendFactors) {
  struct Row {
    GXBlendMode Mode;
    GXBlendFactor Src, Dst;
    GXLogicOp Op;
    GXColor S, D, Want;
  };
  // A factor f weighs as f + (f >> 7) out of 256, so 255 passes a colour whole and 128 counts as
  // 129. Both products are summed before the rounding and held at 255: 200 + 100 gives 255.
  // Subtract takes the source from the destination and stops at 0, so 100 - 150 gives 0. In the
  // last row the factors would yield the destination; the source coming out shows that GX_BM_NONE
  // ignores them.
  const Row Rows[] = {
      // Source alpha 128 (129/256), inverse 127: r (200 x 129 + 128) >> 8 = 101 ...
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR, {200, 100, 0, 128}, {0, 100, 200, 255}, {101, 100, 99, 191}},
      {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR, {200, 10, 0, 0}, {100, 20, 0, 255}, {255, 30, 0, 255}},
      {GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR, {7, 8, 9, 10}, {100, 20, 0, 255}, {7, 8, 9, 10}},
      // Factor 2 is the destination colour for the source, the source colour for the destination.
      {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, GX_LO_CLEAR, {200, 200, 200, 255}, {128, 0, 255, 255}, {101, 0, 200, 255}},
      {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCCLR, GX_LO_CLEAR, {128, 0, 255, 255}, {200, 200, 200, 255}, {101, 0, 200, 255}},
      {GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_LO_CLEAR, {50, 60, 70, 80}, {1, 2, 3, 255}, {50, 60, 70, 80}},
      {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR, {30, 150, 0, 0}, {100, 100, 100, 255}, {70, 0, 100, 255}},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ONE, GX_LO_CLEAR, {30, 150, 0, 0}, {100, 100, 100, 255}, {0, 0, 0, 0}},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ONE, GX_LO_SET, {30, 150, 0, 0}, {100, 100, 100, 255}, {255, 255, 255, 255}},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ONE, GX_LO_NOOP, {30, 150, 0, 0}, {100, 100, 100, 255}, {100, 100, 100, 255}},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ONE, GX_LO_XOR, {0x0F, 0xF0, 0, 0}, {0xFF, 0xFF, 0, 255}, {0xF0, 0x0F, 0, 255}},
      {GX_BM_NONE, GX_BL_ZERO, GX_BL_ONE, GX_LO_CLEAR, {30, 150, 0, 0}, {100, 100, 100, 255}, {30, 150, 0, 0}},
  };
  for (const Row& R : Rows) {
    GXSetBlendMode(R.Mode, R.Src, R.Dst, R.Op);
    const GXColor Out = GXSoftBlend(GXGetState(), R.S, R.D);
    EXPECT_TRUE(Same(Out, R.Want)) << Str(Out) << " mode " << R.Mode << " factors " << R.Src << ", " << R.Dst;
  }
}

TEST_F(GXSoftTest, AlphaCompares) {
  struct Row {
    GXCompare C0;
    uint8_t R0;
    GXAlphaOp Op;
    GXCompare C1;
    uint8_t R1;
    uint8_t Alpha;
    bool Pass;
  };
  // Alpha stands on the left of each compare and the reference on the right, so GREATER 128 passes
  // 129 and fails 128. For XOR, alpha 5 satisfies both compares and fails, while 7 satisfies only
  // the second and passes. XNOR wants the two to agree: at alpha 5 NEQUAL is false and ALWAYS
  // true, so it fails.
  const Row Rows[] = {
      {GX_GREATER, 128, GX_AOP_OR, GX_NEVER, 0, 129, true},   {GX_GREATER, 128, GX_AOP_OR, GX_NEVER, 0, 128, false},
      {GX_GEQUAL, 128, GX_AOP_AND, GX_LESS, 200, 150, true},  {GX_GEQUAL, 128, GX_AOP_AND, GX_LESS, 200, 200, false},
      {GX_EQUAL, 5, GX_AOP_XOR, GX_LEQUAL, 10, 5, false},     {GX_EQUAL, 5, GX_AOP_XOR, GX_LEQUAL, 10, 7, true},
      {GX_NEQUAL, 5, GX_AOP_XNOR, GX_ALWAYS, 0, 5, false},    {GX_LESS, 5, GX_AOP_OR, GX_GREATER, 250, 251, true},
  };
  for (const Row& R : Rows) {
    GXSetAlphaCompare(R.C0, R.R0, R.Op, R.C1, R.R1);
    EXPECT_EQ(GXSoftAlphaTest(GXGetState(), R.Alpha), R.Pass) << int(R.Alpha) << " op " << R.Op;
  }
}

TEST_F(GXSoftTest, LinearFogInStepsOf256) {
  // White fog over a black pixel makes the output's red show the fog's share directly.
  GXSetFog(GX_FOG_PERSP_LIN, 10, 20, 1, 1000, {255, 255, 255, 255});
  struct Row {
    double EyeZ;
    uint8_t Want;
  };
  // The share is (EyeZ - 10) / (20 - 10) in 256ths: 12.5 gives 1/4, or 64, and 15 gives 128.
  // Before the start it stays 0, and from the end on it gives 255.
  const Row Rows[] = {{5, 0}, {10, 0}, {12.5, 64}, {15, 128}, {20, 255}, {25, 255}};
  for (const Row& R : Rows) {
    const GXColor Out = GXSoftFog(GXGetState(), {0, 0, 0, 77}, R.EyeZ, 0.0);
    EXPECT_EQ(Out.r, R.Want) << R.EyeZ;
    // Fog changes the colour only; the pixel's alpha must come through untouched.
    EXPECT_EQ(Out.a, 77);
  }
  // The same range with fog off: at distance 15 linear fog would have given 128, so 0 shows that
  // the type is what switches it off.
  GXSetFog(GX_FOG_NONE, 10, 20, 1, 1000, {255, 255, 255, 255});
  EXPECT_EQ(GXSoftFog(GXGetState(), {0, 0, 0, 77}, 15, 0).r, 0);
}

TEST_F(GXSoftTest, LevelOfDetailSelection) {
  std::vector<uint8_t> Image(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_TRUE, 0));
  GXTexObj Obj;
  GXInitTexObj(&Obj, Image.data(), 8, 8, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_TRUE);
  struct Row {
    float MinLod, MaxLod, Bias;
    double Rho;
    int32_t Lod16;
    bool Minify;
  };
  // Lod16 is the level in sixteenths. The bias counts before the choice of filter: Rho 1 with bias
  // 0.5 gives 8 and minifies. The minimum counts after it: Rho 1 with a minimum of 1 gives 16, yet
  // still magnifies. A negative level, as from Rho 0.5, is raised to 0.
  const Row Rows[] = {
      {0, 10, 0, 1.0, 0, false},    {0, 10, 0, 2.0, 16, true},  {0, 10, 0, 3.0, 25, true},  // floor(16 log2 3) = 25
      {0, 10, 0, 0.5, 0, false},    {0, 10, 0.5, 1.0, 8, true}, {0, 1, 0, 4.0, 16, true},   // max LOD
      {0, 10, 0, 64.0, 48, true},   // the 1x1 level of an 8x8 texture is level 3
      {1, 10, 0, 1.0, 16, false},   // min LOD raises it; the magnifying filter stays
  };
  for (const Row& R : Rows) {
    GXInitTexObjLOD(&Obj, GX_LIN_MIP_LIN, GX_LINEAR, R.MinLod, R.MaxLod, R.Bias, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXTexObjFields F;
    // F is a snapshot of the object's packed words, so it must be taken after GXInitTexObjLOD has
    // written this row's limits and bias.
    memcpy(&F, Obj.Opaque, sizeof(F));
    const GXSoftLod L = GXSoftComputeLod(GXTexelReader(F), R.Rho);
    EXPECT_EQ(L.Lod16, R.Lod16) << R.Rho;
    EXPECT_EQ(L.Minify, R.Minify) << R.Rho;
  }
}

// The log of the level of detail is floor(16 log2 Rho) as the library's log gives it,
// at every sixteenth step of every octave (the step's double and its neighbours), at
// every power of two, across subnormals and at the ends; from Rho's square, that of its
// square root.
TEST(GXSoftLodRule, LogIsTheFloorOfSixteenTimesTheLibraryLog) {
  // The floor of -1024 is reached at 2^-64, so zero, negative values and all subnormals share it.
  // Infinity and not-a-number give 1024, which is not an upper limit: a finite Rho of 2^1023 gives
  // 16368.
  auto Want = [](double Rho) {
    if (Rho > 0 && std::isfinite(Rho)) return int32_t(std::max(-1024.0, std::floor(std::log2(Rho) * 16.0)));
    return Rho <= 0 ? -1024 : 1024;
  };
  std::vector<double> Values = {0.0, -1.0, 5e-324, 1e-310, 2.2250738585072014e-308, 1e-300, 1e300, 1.7976931348623157e308,
                                INFINITY, -INFINITY, NAN};
  // The octaves run past 2^-64 on the low side, so the floor of -1024 is crossed within the loop.
  // J = 16 is the next octave's first step, reached by another computation.
  for (int32_t Octave = -80; Octave <= 80; ++Octave)
    for (int32_t J = 0; J <= 16; ++J) {
      const double Step = std::ldexp(std::exp2(J / 16.0), Octave);
      double Near = Step;
      // Goes four doubles below the step; the next loop then lists nine in a row, from four below
      // to four above, since the log changes value somewhere among them.
      for (int32_t K = 0; K < 4; ++K) Near = std::nextafter(Near, 0.0);
      for (int32_t K = 0; K < 9; ++K, Near = std::nextafter(Near, INFINITY)) Values.push_back(Near);
      Values.push_back(Step * (1 + 2e-12)), Values.push_back(Step * (1 - 2e-12));
    }
  // From the smallest subnormal, 2^-1074, to the largest power of two a double holds.
  for (int32_t Exp = -1074; Exp <= 1023; ++Exp) Values.push_back(std::ldexp(1.0, Exp));
  uint32_t Seed = 7;
  for (int32_t I = 0; I < 200000; ++I) {
    // The seed is fixed and wraps at 32 bits, so each run tests the same values. The upper 24 bits
    // over 2^24 give a mantissa in [1, 2), and the remainder an exponent from -20 to 20.
    Seed = Seed * 1664525u + 1013904223u;
    Values.push_back(std::ldexp(1.0 + (Seed >> 8) / 16777216.0, int32_t(Seed % 41) - 20));
  }
  for (double Rho : Values) ASSERT_EQ(GXSoftLodLog16(Rho), Want(Rho)) << Rho;
  // Taken from the square of Rho: the same as from its root.
  for (double Squared : Values) ASSERT_EQ(GXSoftLodLog16OfSquare(Squared), Want(std::sqrt(Squared))) << Squared;
}

// The range the fast log gives with a value: every value inside it, its ends' next
// values and points between them, has the same fast log; the ends themselves are
// outside (the fast log does not answer them, or answers another step).
TEST(GXSoftLodRule, FastLogsRangeHoldsTheValuesOnItsStep) {
  std::vector<double> Values;
  uint32_t Seed = 11;
  for (int32_t I = 0; I < 20000; ++I) {
    Seed = Seed * 1664525u + 1013904223u;
    Values.push_back(std::ldexp(1.0 + (Seed >> 8) / 16777216.0, int32_t(Seed % 801) - 400));
  }
  // Values 2e-9 above a step, twice the larger margin tried below, lie close to the lower end of a
  // range, where random values seldom fall.
  for (int32_t J = 0; J <= 16; ++J) Values.push_back(std::exp2(J / 16.0) * (1 + 2e-9));
  for (uint32_t Stride = 1; Stride <= 2; ++Stride)
    for (double Margin : {1e-11, 1e-9})
      for (double X : Values) {
        int32_t Log, Other;
        double Range[2];
        // The fast log may decline a value, and then there is no range to check. Log and Range are
        // used only after it has answered.
        if (!GXSoftLodSteps::Fast(X, Stride, Log, Margin, Range)) continue;
        ASSERT_LT(Range[0], X);
        ASSERT_GT(Range[1], X);
        // The first double inside each end, and a point a third of the way along. The range is
        // thus tested as exact to the last bit, not merely as roughly right.
        for (double Inside : {std::nextafter(Range[0], INFINITY), std::nextafter(Range[1], 0.0),
                              Range[0] + (Range[1] - Range[0]) / 3}) {
          ASSERT_TRUE(GXSoftLodSteps::Fast(Inside, Stride, Other, Margin)) << X << " " << Inside;
          ASSERT_EQ(Other, Log) << X << " " << Inside;
        }
        // Other is looked at only when the fast log answers for the end. Answering with a
        // different step is allowed; answering with the same one would mean the range was given
        // too narrow.
        for (double End : {Range[0], Range[1]})
          ASSERT_FALSE(GXSoftLodSteps::Fast(End, Stride, Other, Margin) && Other == Log) << X << " " << End;
      }
}

// The step found by compares against the bands (what lanes do side by side) is the
// table's: the same log, bounds and answer, for mantissas all over [1, 2), each
// step and its neighbours, and the bounds themselves.
template <uint32_t Stride>
void ExpectBandsAreFastIn(double Margin) {
  const GXSoftLodSteps::Table& T = GXSoftLodSteps::Steps();
  // The bands are built for one margin, so FastIn below must be given the same one for the two to
  // agree.
  const GXSoftLodSteps::Bands<Stride> B(T, Margin);
  std::vector<double> Values;
  uint32_t Seed = 7;
  for (int32_t I = 0; I < 50000; ++I) {
    Seed = Seed * 1664525u + 1013904223u;
    Values.push_back(std::ldexp(1.0 + (Seed >> 8) / 16777216.0, int32_t(Seed % 801) - 400));
  }
  // Multiplying by 8 and dividing by 1024 change only the exponent, so the mantissa stays exactly
  // on the step or bound while the log moves by whole octaves.
  for (uint32_t J = 0; J < B.kCount; ++J)
    for (double V : {B.Step[J], B.Lo[J], B.Hi[J]})
      for (double X : {V, std::nextafter(V, 0.0), std::nextafter(V, 4.0), V * 8, V / 1024})
        Values.push_back(X);
  for (double X : Values) {
    uint64_t Bits;
    std::memcpy(&Bits, &X, sizeof Bits);
    int32_t Want, Got;
    double WantLo, WantHi, GotLo, GotHi;
    // The log and bounds are compared below even where both forms decline, so the two must also
    // fill in the same values then.
    const bool Fast = GXSoftLodSteps::FastIn(T, Bits, Stride, Margin, Want, WantLo, WantHi);
    ASSERT_EQ(GXSoftLodSteps::FastBands(B, Bits, Got, GotLo, GotHi), Fast) << X;
    ASSERT_EQ(Got, Want) << X;
    ASSERT_EQ(GotLo, WantLo) << X;
    ASSERT_EQ(GotHi, WantHi) << X;
  }
}
TEST(GXSoftLodRule, BandsFindTheTablesStep) {
  // An ASSERT that fails inside the helper leaves only the helper, so the other stride and margin
  // are still run.
  for (double Margin : {1e-11, 1e-9}) ExpectBandsAreFastIn<1>(Margin), ExpectBandsAreFastIn<2>(Margin);
}

TEST(GXSoftSamplingRule, NextLevelsCoordinateIsTheLevelsShiftedWhereThatIsExact) {
  using GXSoftSampling::Fixed256;
  // Besides the ends of the double range, the list has one and a half of a 256th of a texel, on
  // both signs, where rounding towards zero and rounding down part, and values around 2^22, which
  // is 2^30 in 256ths.
  std::vector<double> Values = {0.0, -0.0, 5e-324, -5e-324, 1e-310, -1e-310, 1e-300, -1e-300, 0.5, -0.5,
                                1.0 / 256, -1.0 / 256, 1.0 / 512, -1.0 / 512, 4194303.9, 4194304.0, -4194304.0,
                                -4194304.1, 1e30, -1e30, INFINITY, -INFINITY, NAN};
  uint32_t Seed = 11;
  for (int32_t I = 0; I < 100000; ++I) {
    Seed = Seed * 1664525u + 1013904223u;
    const double V = std::ldexp(1.0 + (Seed >> 8) / 16777216.0, int32_t(Seed % 64) - 40);
    Values.push_back(Seed & 1 ? -V : V);
  }
  // Each level is stepped from the directly computed value of the level before, so an error cannot
  // carry from one level to the next. The last step reaches level 15.
  for (double U : Values)
    for (uint32_t Level = 0; Level < 15; ++Level)
      ASSERT_EQ(GXSoftSampling::Fixed256Next(Fixed256(U, Level), U, Level), Fixed256(U, Level + 1))
          << U << " at level " << Level;
}

TEST(GXSoftSamplingRule, CoordinatePairIsEachCoordinatesOwnFixedValue) {
  using GXSoftSampling::Fixed256;
  // The order of the list matters, as neighbours are paired: 4194303.9 stands beside 4194304.0,
  // and the last entry wraps round to the first. One half of a pair may then need other treatment
  // than its partner without disturbing it.
  std::vector<double> Values = {0.0, -0.0, 5e-324, -5e-324, 0.5, -0.5, -1.0 / 512, 1.0 / 256, 4194303.9,
                                4194304.0, -4194304.0, -4194304.1, 1073741823.5, -1073741824.5, 1e30, -1e30,
                                INFINITY, -INFINITY, NAN};
  uint32_t Seed = 5;
  for (int32_t I = 0; I < 20000; ++I) {
    Seed = Seed * 1664525u + 1013904223u;
    const double V = std::ldexp(1.0 + (Seed >> 8) / 16777216.0, int32_t(Seed % 48) - 24);
    Values.push_back(Seed & 1 ? -V : V);
  }
  // Each value beside its neighbour in the list and beside not-a-number, at every level.
  for (size_t I = 0; I < Values.size(); ++I)
    for (const double V : {Values[(I + 1) % Values.size()], double(NAN)})
      for (uint32_t Level = 0; Level < 12; ++Level) {
        int64_t Fu = 0, Fv = 0;
        GXSoftSampling::Fixed256Pair(Values[I], V, Level, Fu, Fv);
        ASSERT_EQ(Fu, Fixed256(Values[I], Level)) << Values[I] << " at level " << Level;
        ASSERT_EQ(Fv, Fixed256(V, Level)) << V << " at level " << Level;
      }
}

TEST(GXSoftLodRule, EdgeLodTakesTheLongerAxisElseTheLongerDiagonal) {
  struct Row {
    bool EdgeLod;
    double Ux, Vx, Uy, Vy;
    double Want;
  };
  // With edge LOD the result is the longer of the two derivative vectors. Without it, it is the
  // longer of their sum and difference over root 2: (2, 0) and (0, 1) give root 5 over root 2,
  // which is root 2.5. Vectors at right angles and of equal length, as (1, 1) and (1, -1), give
  // the same either way.
  const Row Rows[] = {
      {true, 2, 0, 0, 1, 2.0},   {false, 2, 0, 0, 1, std::sqrt(2.5)},  // diagonals (2, 1), (2, -1)
      {true, 3, 0, 3, 0, 3.0},   {false, 3, 0, 3, 0, std::sqrt(18.0)}, // diagonal (6, 0) over root 2
      {true, 1, 1, 1, -1, std::sqrt(2.0)}, {false, 1, 1, 1, -1, std::sqrt(2.0)},
      {true, 0, 0, 0, 0, 0.0},   {false, 0, 0, 0, 0, 0.0},
  };
  for (const Row& R : Rows) {
    GXTexObjFields F{};
    F.EdgeLod = R.EdgeLod;
    EXPECT_NEAR(GXSoftLodRho(F, R.Ux, R.Vx, R.Uy, R.Vy), R.Want, 1e-12)
        << "edge " << R.EdgeLod << " (" << R.Ux << ", " << R.Vx << ") (" << R.Uy << ", " << R.Vy << ")";
  }
}

TEST(GXSoftIndirectRule, FormatsKeepTheirBitsAndBumpAlphaTheRest) {
  struct Row {
    GXIndTexFormat Format;
    uint8_t Component;
    uint32_t Bits;
    uint8_t Bump, BumpN;
  };
  // 219 = 1101 1011.
  const Row Rows[] = {
      {GX_ITF_8, 219, 8, 216, 222},  // top five bits 11011: 216, spread 216 | 216 >> 5
      {GX_ITF_5, 219, 5, 192, 219},  // above five bits 110: 192 | 24 | 3
      {GX_ITF_4, 219, 4, 208, 221},  // 1101: 208 | 13
      {GX_ITF_3, 219, 3, 216, 222},  // 11011
      {GX_ITF_5, 31, 5, 0, 0},       {GX_ITF_8, 255, 8, 248, 255},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(GXSoftIndirectBits(R.Format), R.Bits) << "format " << R.Format;
    EXPECT_EQ(GXSoftBumpAlpha(R.Format, R.Component), R.Bump) << "format " << R.Format << " " << int(R.Component);
    EXPECT_EQ(GXSoftBumpAlphaNormalised(R.Format, R.Component), R.BumpN) << "format " << R.Format << " "
                                                                          << int(R.Component);
  }
}

TEST_F(GXSoftTest, WrapsAndFilters) {
  // Texel x of a row is x x 30 (red); rows alike.
  auto Ramp = [](uint32_t X, uint32_t) { return GXColor{uint8_t(X * 30), 0, 0, 255}; };
  struct Row {
    uint32_t Width;
    GXTexWrapMode Wrap;
    GXTexFilter Filter;
    double U;
    uint8_t Want;
  };
  // U counts level-0 texels, with centres at the halves. At -0.5 the texel is -1: repeat takes
  // texel 7, mirror and clamp texel 0. At 9.5 mirror folds texel 9 back to 6, giving 180. Linear
  // at 1.25 lies 3/4 of the way from texel 0 to texel 1, and 22.5 rounds up to 23. Width 6 clamps
  // at its own last texel, 5.
  const Row Rows[] = {
      {8, GX_REPEAT, GX_NEAR, -0.5, 210}, {8, GX_MIRROR, GX_NEAR, -0.5, 0},   {8, GX_CLAMP, GX_NEAR, -0.5, 0},
      {8, GX_REPEAT, GX_NEAR, 8.5, 0},    {8, GX_MIRROR, GX_NEAR, 8.5, 210},  {8, GX_CLAMP, GX_NEAR, 8.5, 210},
      {8, GX_MIRROR, GX_NEAR, 9.5, 180},  {6, GX_CLAMP, GX_NEAR, 7.0, 150},   {6, GX_CLAMP, GX_NEAR, 5.99, 150},
      // Bilinear: between texel 0 (0) and 1 (30) at 1/2: (30 x 128 x 256 + 32768) >> 16 = 15.
      {8, GX_CLAMP, GX_LINEAR, 1.0, 15},  {8, GX_CLAMP, GX_LINEAR, 0.5, 0},   {8, GX_CLAMP, GX_LINEAR, 1.25, 23},
      // Repeat across the edge: texel 7 (210) and texel 0 (0) at 1/2.
      {8, GX_REPEAT, GX_LINEAR, 0.0, 105},
  };
  for (const Row& R : Rows) {
    GXTexObj Obj = MakeTexture(R.Width, 4, GX_TF_RGBA8, R.Wrap, Ramp);
    // MakeTexture leaves both filters at nearest. The row's filter is set for minifying and
    // magnifying alike, so the result does not hang on which of them is chosen.
    GXInitTexObjLOD(&Obj, R.Filter, R.Filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXTexObjFields F;
    memcpy(&F, Obj.Opaque, sizeof(F));
    const GXTexelReader Reader(F);
    // V = 0.5 is the centre of the first row, so only the filtering along U shows. Rho 1 with no
    // bias gives level 0.
    const GXColor C = GXSoftSample(Reader, R.U, 0.5, GXSoftComputeLod(Reader, 1.0));
    EXPECT_EQ(C.r, R.Want) << "width " << R.Width << " wrap " << R.Wrap << " filter " << R.Filter << " u " << R.U;
  }
}

}  // namespace
