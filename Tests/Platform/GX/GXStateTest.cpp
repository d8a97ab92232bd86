// State calls whose meaning callers rely on beyond storing their arguments.
#include "Platform/OS/OS.h"
#include "Tests/Platform/GX/GXTestFixture.h"

#include <thread>

namespace {

using GXStateTest = GXTest;

// Calls GX state setters and reads the result back through GXGetState or the matching getter,
// covering presets, clamping, partial updates, defaults and thread ownership. Each test starts
// from the state GXTest's SetUp leaves, and some expectations rest on those defaults. In this
// first test stage 0 is given unusual colour settings before each mode, so the preset has to
// overwrite them, and CPREV or APREV in the table stands for RASC or RASA there because no stage
// comes before it.
TEST_F(GXStateTest, TevOpPresetsReadTheRasterisedColourInStageZeroAndThePreviousStageAfter) {
  struct Case {
    GXTevMode Mode;
    uint8_t Color[4], Alpha[4];  // a, b, c, d in stage 1; stage 0 reads RASC/RASA for CPREV/APREV
  } Cases[] = {
      {GX_REPLACE, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA}},
      {GX_MODULATE, {GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO}, {GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO}},
      {GX_PASSCLR, {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV}, {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV}},
  };
  for (const Case& C : Cases) {
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_4, GX_FALSE, GX_TEVREG2);
    GXSetTevOp(GX_TEVSTAGE0, C.Mode);
    GXSetTevOp(GXTevStageID(1), C.Mode);
    for (int Stage = 0; Stage < 2; ++Stage) {
      const GXTevStageState& T = GXGetState().Tev[Stage];
      for (int I = 0; I < 4; ++I) {
        uint8_t WantC = C.Color[I], WantA = C.Alpha[I];
        if (Stage == 0 && WantC == GX_CC_CPREV) WantC = GX_CC_RASC;
        if (Stage == 0 && WantA == GX_CA_APREV) WantA = GX_CA_RASA;
        EXPECT_EQ(T.Color.In[I], WantC) << "mode " << C.Mode << " stage " << Stage << " input " << I;
        EXPECT_EQ(T.Alpha.In[I], WantA) << "mode " << C.Mode << " stage " << Stage << " input " << I;
      }
      EXPECT_EQ(T.Color.Op, GX_TEV_ADD);
      EXPECT_EQ(T.Color.Scale, GX_CS_SCALE_1);
      EXPECT_EQ(T.Color.Clamp, GX_TRUE);
      EXPECT_EQ(T.Color.Out, GX_TEVPREV);
    }
  }
}

TEST_F(GXStateTest, SignedRegistersKeepElevenBitsAndChannelPairsSetBothHalves) {
  // Eleven signed bits hold -1024 to 1023. Values outside are clamped, not wrapped: wrapping would
  // turn -2000 into 48.
  GXSetTevColorS10(GX_TEVREG1, {-2000, 2000, -5, 300});
  const GXColorS10 R = GXGetState().TevReg[GX_TEVREG1];
  EXPECT_EQ(R.r, -1024);
  EXPECT_EQ(R.g, 1023);
  EXPECT_EQ(R.b, -5);
  EXPECT_EQ(R.a, 300);
  GXSetChanAmbColor(GX_COLOR1A1, {1, 2, 3, 4});
  // The alpha call changes only a, to 8, and the colour call after it only r, g and b, so its
  // alpha of 9 is ignored and the result is 5, 6, 7, 8.
  GXSetChanAmbColor(GX_ALPHA1, {9, 9, 9, 8});
  GXSetChanAmbColor(GX_COLOR1, {5, 6, 7, 9});
  const GXColor A = GXGetState().AmbColor[1];
  EXPECT_EQ(A.r, 5);
  EXPECT_EQ(A.b, 7);
  EXPECT_EQ(A.a, 8);
  // The combined channel must reach the ALPHA0 entry as well, while COLOR1, not named here, stays
  // disabled.
  GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT0 | GX_LIGHT7, GX_DF_CLAMP, GX_AF_SPOT);
  EXPECT_EQ(GXGetState().Chan[GX_ALPHA0].LightMask, GX_LIGHT0 | GX_LIGHT7);
  EXPECT_EQ(GXGetState().Chan[GX_COLOR1].Enable, GX_FALSE);
}

TEST_F(GXStateTest, DefaultSwapTablesSpreadOneChannel) {
  // The first index picks the table, the second the output component in r, g, b, a order; the
  // value is the channel read for it.
  const uint8_t(*T)[4] = GXGetState().SwapTable;
  EXPECT_EQ(T[GX_TEV_SWAP0][1], GX_CH_GREEN);
  EXPECT_EQ(T[GX_TEV_SWAP1][2], GX_CH_RED);
  EXPECT_EQ(T[GX_TEV_SWAP2][0], GX_CH_GREEN);
  EXPECT_EQ(T[GX_TEV_SWAP3][1], GX_CH_BLUE);
  EXPECT_EQ(T[GX_TEV_SWAP3][3], GX_CH_ALPHA);
}

TEST_F(GXStateTest, TextureAndPostMatricesLoadTheirRowsOnly) {
  const Mtx M = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  // Matrix memory is addressed by row, so GX_TEXMTX1 + 1 is the second row, ending in 8. A 2x4
  // load stops there.
  GXLoadTexMtxImm(M, GX_TEXMTX1, GX_MTX2x4);
  EXPECT_EQ(GXGetState().MatrixMemory[GX_TEXMTX1 + 1][3], 8.0f);
  EXPECT_EQ(GXGetState().MatrixMemory[GX_TEXMTX1 + 2][2], 1.0f);  // third row untouched (identity)
  GXLoadTexMtxImm(M, GX_PTTEXMTX1, GX_MTX3x4);
  // Post matrix ids start at GX_PTTEXMTX0, which is subtracted to get a row index into their own
  // memory.
  EXPECT_EQ(GXGetState().PostMatrixMemory[GX_PTTEXMTX1 - GX_PTTEXMTX0 + 2][0], 9.0f);
  GXLoadNrmMtxImm(M, GX_PNMTX2);
  EXPECT_EQ(GXGetState().NormalMemory[GX_PNMTX2 + 1][2], 7.0f);
  float V[6];
  GXSetViewportJitter(0, 0, 640, 448, 0, 1, 0);
  GXGetViewportv(V);
  EXPECT_EQ(V[3], 448.0f);
  EXPECT_EQ(GXGetState().ViewportJitterField, 1);
}

TEST_F(GXStateTest, DrawSyncTokensArePassedAtOnceAndGXChangesOwner) {
  GXSetDrawSync(0x4445);
  EXPECT_EQ(GXReadDrawSync(), 0x4445);
  // The thread that ran GXInit in SetUp is the owner at this point.
  OSThread* Main = GXGetCurrentGXThread();
  EXPECT_EQ(Main, OSGetCurrentThread());
  OSThread* Previous = nullptr;
  OSThread* Other = nullptr;
  // Setting the owner returns the previous one. The join makes both captured pointers ready to
  // read; afterwards they are only compared, as that thread has ended.
  std::thread([&] {
    Previous = GXSetCurrentGXThread();
    Other = OSGetCurrentThread();
  }).join();
  EXPECT_EQ(Previous, Main);
  EXPECT_EQ(GXGetCurrentGXThread(), Other);
  // This call also hands GX back to the test's own thread.
  EXPECT_EQ(GXSetCurrentGXThread(), Other);
}

}  // namespace
