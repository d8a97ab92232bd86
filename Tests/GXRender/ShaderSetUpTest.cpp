// Shader ids as GX set-ups: the pixel shader commit's common part (channels, pass
// states, fog, TEV reset and swap tables), the flat red fallback, and the first
// steps of the vertex shader's texture-coordinate set-up; read back from the GX
// front end's state and, for the fallback, from the software back end's image.
#include "GXRender/GXRenderDevice.h"

#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Render/RenderTuning.h"
#include "GXRender/VertexData.h"
#include "Platform/GX/GXState.h"

#include "Tests/GXRender/ComponentStream.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <gtest/gtest.h>

namespace {

bool SameColor(GXColor A, GXColor B) { return A.r == B.r && A.g == B.g && A.b == B.b && A.a == B.a; }
bool SameRgb(GXColor A, GXColor B) { return A.r == B.r && A.g == B.g && A.b == B.b; }

class GXShaderSetUpTest : public GXSoftTest {
protected:
  void SetUp() override {
    GXSoftTest::SetUp();
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
    State = &Device->DeferredState;
    State->Init(Device);
    Saved = Device->RenderInterface.CurrentSavedState;
    ASSERT_NE(Saved, nullptr);
  }
  UGXRenderDevice* Device = nullptr;
  FGXDeferredState* State = nullptr;
  FGXRenderInterface::FGXSavedState* Saved = nullptr;
};

TEST_F(GXShaderSetUpTest, TheCommonPartSetsChannelsPassStatesAndResetsTheTextureEnvironment) {
  FGXDeferredState::FGXInternalState& P = State->Pending;
  P.ZCompareEnable = 1, P.ZCompareFunc = GX_LEQUAL, P.ZUpdateEnable = 0;
  P.AlphaTestEnable = 1, P.AlphaCompareFunc = GX_GREATER, P.AlphaRef = 100;
  P.BlendType = GX_BM_BLEND, P.SrcFactor = GX_BL_SRCALPHA, P.DstFactor = GX_BL_INVSRCALPHA, P.LogicOp = GX_LO_NOOP;
  P.CullMode = GX_CULL_BACK;
  State->Committed.HasColor1 = 1;
  Saved->AmbientLight = FColor(10, 20, 30, 40);
  // What an earlier draw may have left.
  GXSetZCompLoc(GX_FALSE);
  GXSetTevSwapMode(GX_TEVSTAGE5, GX_TEV_SWAP2, GX_TEV_SWAP3);
  GXSetTevIndirect(GX_TEVSTAGE3, GX_INDTEXSTAGE1, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                   GX_FALSE, GX_ITBA_OFF);
  GXSetNumIndStages(2);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevColor(GX_TEVREG1, Black);

  State->CommitPixelShader();
  const GXState& S = GXGetState();
  // Channel 1 carries the specular vertex colour under the saved ambient colour
  // (alpha 255); channel 0's set-up is the fallback's, checked below.
  EXPECT_EQ(S.Chan[1].Enable, 0);
  EXPECT_EQ(S.Chan[1].AmbSrc, GX_SRC_REG);
  EXPECT_EQ(S.Chan[1].MatSrc, GX_SRC_VTX);
  EXPECT_TRUE(SameColor(S.AmbColor[1], GXColor{10, 20, 30, 255}));
  EXPECT_TRUE(SameColor(S.MatColor[1], White));
  for (DWORD Reg = GX_TEVREG0; Reg <= GX_TEVREG2; Reg++)
    EXPECT_TRUE(S.TevReg[Reg].r == 255 && S.TevReg[Reg].g == 255 && S.TevReg[Reg].b == 255 && S.TevReg[Reg].a == 255)
        << "register " << Reg;
  EXPECT_EQ(S.ZCompareBeforeTex, 1);
  EXPECT_EQ(S.ZCompareEnable, 1);
  EXPECT_EQ(S.ZCompareFunc, GX_LEQUAL);
  EXPECT_EQ(S.ZUpdateEnable, 0);
  EXPECT_EQ(S.AlphaComp0, GX_GREATER);
  EXPECT_EQ(S.AlphaRef0, 100);
  EXPECT_EQ(S.AlphaOp, GX_AOP_OR);
  EXPECT_EQ(S.AlphaComp1, GX_NEVER);
  EXPECT_EQ(S.BlendMode, GX_BM_BLEND);
  EXPECT_EQ(S.BlendSrc, GX_BL_SRCALPHA);
  EXPECT_EQ(S.BlendDst, GX_BL_INVSRCALPHA);
  EXPECT_EQ(S.LogicOp, GX_LO_NOOP);
  EXPECT_EQ(S.CullMode, GX_CULL_BACK);
  EXPECT_EQ(S.Tev[5].RasSwap, GX_TEV_SWAP0);
  EXPECT_EQ(S.Tev[5].TexSwap, GX_TEV_SWAP0);
  EXPECT_EQ(S.Tev[3].IndMtx, 0) << "every stage is direct again";
  EXPECT_EQ(S.NumIndStages, 0);
  const uint8_t Swaps[4][4] = {{GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA},
                               {GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA},
                               {GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA},
                               {GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA}};
  for (INT T = 0; T < 4; T++)
    for (INT C = 0; C < 4; C++) EXPECT_EQ(S.SwapTable[T][C], Swaps[T][C]) << "table " << T << ", channel " << C;

  // Without the alpha test every pixel passes.
  P.AlphaTestEnable = 0;
  State->CommitPixelShader();
  EXPECT_EQ(GXGetState().AlphaComp0, GX_ALWAYS);
  EXPECT_EQ(GXGetState().AlphaRef0, 0);
  EXPECT_EQ(GXGetState().AlphaComp1, GX_ALWAYS);
}

TEST_F(GXShaderSetUpTest, DistanceFogTakesThePassColourWhenItOverridesAndIsOtherwiseLeftAlone) {
  struct FCase {
    const char* Name;
    bool bFogOn;
    bool bLastPass;
    bool bOverride;
    uint8_t WantType;
    GXColor WantColor;
  };
  const GXColor Before{1, 2, 3, 4}, SavedColor{50, 60, 70, 80}, PassColor{90, 100, 110, 120};
  const FCase Cases[] = {
      {"fog off: as the render interface set it", false, true, true, GX_FOG_NONE, Before},
      {"fog on, no pass applied: the saved colour", true, false, false, GX_FOG_PERSP_LIN, SavedColor},
      {"fog on, a pass that keeps the scene's fog", true, true, false, GX_FOG_PERSP_LIN, SavedColor},
      {"fog on, a pass that overrides the fog colour", true, true, true, GX_FOG_PERSP_LIN, PassColor},
  };
  FGXMaterialState Pass;
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, Before);
    Saved->FogFlags = C.bFogOn ? FGXRenderInterface::FGXSavedState::DistanceFogOn : 0;
    Saved->DistanceFogColor = FColor(SavedColor.r, SavedColor.g, SavedColor.b, SavedColor.a);
    Saved->DistanceFogStart = 100.f;
    Saved->DistanceFogEnd = 900.f;
    Pass.OverrideFogColor = C.bOverride;
    Pass.FogColor = FColor(PassColor.r, PassColor.g, PassColor.b, PassColor.a);
    Device->RenderInterface.LastAppliedPass = C.bLastPass ? &Pass : nullptr;
    State->CommitPixelShader();
    const GXState& S = GXGetState();
    EXPECT_EQ(S.FogType, C.WantType);
    EXPECT_TRUE(SameColor(S.FogColor, C.WantColor));
    if (C.bFogOn) {
      EXPECT_FLOAT_EQ(S.FogStart, 100.f);
      EXPECT_FLOAT_EQ(S.FogEnd, 900.f);
      EXPECT_FLOAT_EQ(S.FogNear, NEAR_CLIPPING_PLANE);
      EXPECT_FLOAT_EQ(S.FogFar, FAR_CLIPPING_PLANE);
    }
  }
}

TEST_F(GXShaderSetUpTest, IdsWithoutASetUpTakeTheFlatRedFallback) {
  for (DWORD Id : {0u, 1u, 38u, 57u, 122u, 237u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(Id);
    GXSetNumTevStages(4);
    GXSetNumChans(2);
    State->Pending.PixelShaderId = Id;
    State->CommitPixelShader();
    const GXState& S = GXGetState();
    EXPECT_EQ(State->Committed.PixelShaderId, Id);
    EXPECT_EQ(S.NumChans, 1);
    EXPECT_EQ(S.Chan[0].Enable, 0);
    EXPECT_EQ(S.Chan[0].MatSrc, GX_SRC_REG);
    EXPECT_TRUE(SameColor(S.AmbColor[0], Black));
    EXPECT_TRUE(SameColor(S.MatColor[0], GXColor{255, 0, 0, 255}));
    EXPECT_EQ(S.NumTevStages, 1);
    EXPECT_EQ(S.Tev[0].TexCoord, GX_TEXCOORD0);
    EXPECT_EQ(S.Tev[0].TexMap, GX_TEXMAP0);
    EXPECT_EQ(S.Tev[0].Channel, GX_COLOR0A0);
    EXPECT_EQ(S.Tev[0].Color.In[3], GX_CC_RASC) << "the rasterised colour passes";
    EXPECT_EQ(S.Tev[0].Alpha.In[3], GX_CA_RASA);
  }
}

// The image of the quad the fallback draws: 64 x 64 pixels of (255, 0, 0).
constexpr uint64_t kFlatRedQuadHash = 0x59542de3f3db3325;

TEST_F(GXShaderSetUpTest, AQuadDrawnAfterACommitUnderAFallbackIdIsFlatRed) {
  FGXDeferredState::FGXInternalState& P = State->Pending;
  P.ZCompareEnable = 1, P.ZCompareFunc = GX_LEQUAL, P.ZUpdateEnable = 1;
  P.BlendType = GX_BM_NONE, P.SrcFactor = GX_BL_ONE, P.DstFactor = GX_BL_ZERO, P.LogicOp = GX_LO_CLEAR;
  P.CullMode = GX_CULL_NONE;
  P.PixelShaderId = 1;
  P.VertexShaderId = 1;
  // The fixture's vertices as the dynamic stream: position, diffuse colour, one
  // texture coordinate, written directly.
  FComponentStream Stream({{CT_Float3, FVF_Position}, {CT_Color, FVF_Diffuse}, {CT_Float2, FVF_TexCoord0}});
  FVertexStream* Streams[] = {&Stream};
  FGXVertexDeclaration Declaration;
  Declaration.Set(Streams, 1);
  P.Declaration = &Declaration;
  P.DirectVertices = 1;
  State->Commit();
  ASSERT_EQ(GXGetState().VtxDesc[GX_VA_CLR0], GX_DIRECT);
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, GXColor{0, 255, 0, 255});

  INT NotRed = 0;
  for (uint32_t Y = kQ0; Y < kQ0 + kQSize; Y++)
    for (uint32_t X = kQ0; X < kQ0 + kQSize; X++) NotRed += !SameRgb(EfbPixel(X, Y), GXColor{255, 0, 0, 255});
  EXPECT_EQ(NotRed, 0) << "the vertex colour and the unloaded texture map are not read";
  EXPECT_TRUE(SameRgb(EfbPixel(kQ0 - 1, kQ0), GXColor{0, 0, 0, 0})) << "nothing outside the quad";
  const uint64_t Hash = HashRegion(kQ0, kQ0, kQSize, kQSize);
  if (Hash != kFlatRedQuadHash)
    ADD_FAILURE() << "image hash 0x" << std::hex << Hash << " (table 0x" << kFlatRedQuadHash << "), written to "
                  << DumpRegion("FlatRedQuad", kQ0, kQ0, kQSize, kQSize);
}

TEST_F(GXShaderSetUpTest, TheVertexShaderStepResetsDepthAndGivesUnknownIdsOneGenerator) {
  struct FCase {
    DWORD Id;
    uint8_t WantGenerators;
  };
  // Id 0 leaves the previous draw's generators; an id past the known ones uses one.
  const FCase Cases[] = {{0, 5}, {237, 1}, {0xFFFFu, 1}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Id);
    GXSetNumTexGens(5);
    GXSetZScaleOffset(2.f, 0.5f);
    State->Pending.VertexShaderId = C.Id;
    State->CommitVertexShaderConstants();
    EXPECT_EQ(GXGetState().NumTexGens, C.WantGenerators);
    EXPECT_FLOAT_EQ(GXGetState().ZScale, 1.f);
    EXPECT_FLOAT_EQ(GXGetState().ZOffset, 0.f);
  }
}

}  // namespace
