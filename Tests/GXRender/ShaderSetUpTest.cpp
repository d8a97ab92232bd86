// Shader ids as GX set-ups: the pixel shader commit's common part (channels, pass
// states, fog, TEV reset and swap tables), the flat red fallback, and the first
// steps of the vertex shader's texture-coordinate set-up; read back from the GX
// front end's state and, for the fallback, from the software back end's image.
#include "GXRender/GXRenderDevice.h"

#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Render/RenderTuning.h"
#include "GXRender/RenderLimits.h"
#include "GXRender/VertexData.h"
#include "Platform/GX/GXState.h"

#include "Tests/GXRender/ComponentStream.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Drives the device's deferred state with chosen pass states, shader ids and saved render state,
// then reads the GX registers back to check what a commit left in them. A test fills the Pending,
// Committed or Saved fields first and commits afterwards, because the commit is what turns them
// into GX calls. Several tests first put GX into a state that differs from the expected one, so
// that a value which merely survived cannot pass for one that was written. Two tests go on to draw
// a quad and check pixels of the frame buffer.
bool SameColor(GXColor A, GXColor B) { return A.r == B.r && A.g == B.g && A.b == B.b && A.a == B.a; }
bool SameRgb(GXColor A, GXColor B) { return A.r == B.r && A.g == B.g && A.b == B.b; }

// State and Saved point into Device or at what it refers to; the fixture owns neither, and they
// are fetched afresh for each test. The assertions in SetUp are fatal, so a failed construction
// keeps the test body from running on null pointers.
class GXShaderSetUpTest : public GXSoftTest {
protected:
  void SetUp() override {
    GXSoftTest::SetUp();
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
    State = &Device->DeferredState;
    State->Init(Device);
    // The pointer is taken once, so what a test writes through Saved reaches the commit only as
    // long as the render interface stays on this saved state.
    Saved = Device->RenderInterface.CurrentSavedState;
    ASSERT_NE(Saved, nullptr);
  }
  UGXRenderDevice* Device = nullptr;
  FGXDeferredState* State = nullptr;
  FGXRenderInterface::FGXSavedState* Saved = nullptr;
};

TEST_F(GXShaderSetUpTest, TheCommonPartSetsChannelsPassStatesAndResetsTheTextureEnvironment) {
  // A reference into Pending: later writes through P change what the next commit reads, which the
  // second commit at the end of this test relies on.
  FGXDeferredState::FGXInternalState& P = State->Pending;
  P.ZCompareEnable = 1, P.ZCompareFunc = GX_LEQUAL, P.ZUpdateEnable = 0;
  P.AlphaTestEnable = 1, P.AlphaCompareFunc = GX_GREATER, P.AlphaRef = 100;
  P.BlendType = GX_BM_BLEND, P.SrcFactor = GX_BL_SRCALPHA, P.DstFactor = GX_BL_INVSRCALPHA, P.LogicOp = GX_LO_NOOP;
  P.CullMode = GX_CULL_BACK;
  // Written straight into Committed, because this test commits no vertex declaration that could
  // say whether a second vertex colour is present. The check for GX_SRC_VTX on channel 1 depends
  // on it.
  State->Committed.HasColor1 = 1;
  Saved->AmbientLight = FColor(10, 20, 30, 40);
  // What an earlier draw may have left.
  GXSetZCompLoc(GX_FALSE);
  // Each leftover differs from what the commit must restore: stage 5 selects tables 2 and 3
  // instead of 0, stage 3 is indirect, two indirect stages are counted, table 1 starts with blue,
  // and register 1 is black instead of white. A reset that goes missing therefore fails one of the
  // checks below.
  GXSetTevSwapMode(GX_TEVSTAGE5, GX_TEV_SWAP2, GX_TEV_SWAP3);
  GXSetTevIndirect(GX_TEVSTAGE3, GX_INDTEXSTAGE1, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                   GX_FALSE, GX_ITBA_OFF);
  GXSetNumIndStages(2);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevColor(GX_TEVREG1, Black);

  State->CommitPixelShader();
  // S refers to the GX front end's live state and is no copy, so it shows the result of the latest
  // call. All the checks through S have to come before the next commit.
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
  // GX joins two alpha comparisons with an operator. Only the first one carries the pass's test;
  // the second is GX_NEVER under OR and so changes nothing. With reference 100, an alpha of 101
  // passes and an alpha of 100 is dropped.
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
  // Table 0 is the identity; tables 1 to 3 spread one colour channel over all three and keep
  // alpha. A texel (10, 20, 30, 40) read through table 2 gives (20, 20, 20, 40).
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
  // Pending.AlphaRef was last set to 100 above, so a reference of 0 shows that the pass's value is
  // not passed on while the test is off.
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
  // The first case also has an overriding pass applied, which shows that a pass colour cannot
  // switch fog on by itself. The second has no pass at all, so the commit has to cope with a null
  // LastAppliedPass.
  const FCase Cases[] = {
      {"fog off: as the render interface set it", false, true, true, GX_FOG_NONE, Before},
      {"fog on, no pass applied: the saved colour", true, false, false, GX_FOG_PERSP_LIN, SavedColor},
      {"fog on, a pass that keeps the scene's fog", true, true, false, GX_FOG_PERSP_LIN, SavedColor},
      {"fog on, a pass that overrides the fog colour", true, true, true, GX_FOG_PERSP_LIN, PassColor},
  };
  FGXMaterialState Pass;
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Reset for every case: the fog set by one case would otherwise still be there in the next,
    // and "left alone" could not be told from "set again".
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
    // The range counts only when fog was programmed. Start and end come from the saved state,
    // while near and far are the fixed clipping planes and not per-scene values.
    if (C.bFogOn) {
      EXPECT_FLOAT_EQ(S.FogStart, 100.f);
      EXPECT_FLOAT_EQ(S.FogEnd, 900.f);
      EXPECT_FLOAT_EQ(S.FogNear, NEAR_CLIPPING_PLANE);
      EXPECT_FLOAT_EQ(S.FogFar, FAR_CLIPPING_PLANE);
    }
  }
}

TEST_F(GXShaderSetUpTest, IdsWithoutASetUpTakeTheFlatRedFallback) {
  // The largest DWORD is in the list because an id of any size must end in the fallback, which
  // means that a lookup by id has to be bounded.
  for (DWORD Id : {0u, 1u, 38u, 57u, 122u, 237u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(Id);
    // Four stages and two channels are more than the fallback uses, so the counts of 1 checked
    // below have to be written by the commit.
    GXSetNumTevStages(4);
    GXSetNumChans(2);
    State->Pending.PixelShaderId = Id;
    State->CommitPixelShader();
    const GXState& S = GXGetState();
    // The id that was asked for is recorded, not some id that stands for the fallback.
    EXPECT_EQ(State->Committed.PixelShaderId, Id);
    EXPECT_EQ(S.NumChans, 1);
    // With lighting off, a GX channel outputs its material colour unchanged. Since the material
    // comes from the register, vertex colours have no effect and the stage receives pure red.
    EXPECT_EQ(S.Chan[0].Enable, 0);
    EXPECT_EQ(S.Chan[0].MatSrc, GX_SRC_REG);
    EXPECT_TRUE(SameColor(S.AmbColor[0], Black));
    EXPECT_TRUE(SameColor(S.MatColor[0], GXColor{255, 0, 0, 255}));
    EXPECT_EQ(S.NumTevStages, 1);
    EXPECT_EQ(S.Tev[0].TexCoord, GX_TEXCOORD0);
    EXPECT_EQ(S.Tev[0].TexMap, GX_TEXMAP0);
    EXPECT_EQ(S.Tev[0].Channel, GX_COLOR0A0);
    // Input 3 is the term a TEV stage adds to the blend of its other three inputs, so the
    // rasterised colour placed there is handed on.
    EXPECT_EQ(S.Tev[0].Color.In[3], GX_CC_RASC) << "the rasterised colour passes";
    EXPECT_EQ(S.Tev[0].Alpha.In[3], GX_CA_RASA);
  }
}

// Each id that takes the fallback is named once in a warning (ids past 1023
// share one); an id with a set-up logs nothing.
TEST_F(GXShaderSetUpTest, AnIdTakingTheFallbackIsNamedInOneWarningTheFirstTime) {
  FLogCapture Log;
  FOutputDevice* const PreviousLog = GLog;
  GLog = &Log;
  // The counter is a running total that earlier tests have already raised, so only the difference
  // is compared.
  const INT Before = GXShaderFallbackCount();
  // Id 3 has a set-up and counts nothing in its two commits. Id 239 falls back three times and
  // 1000 once, which makes four fallbacks but only two warnings.
  for (DWORD Id : {3u, 239u, 239u, 3u, 1000u, 239u}) {
    State->Pending.PixelShaderId = Id;
    State->CommitPixelShader();
  }
  // The old log is put back before the checks, so the global does not point at Log any more when
  // this test ends and Log is destroyed.
  GLog = PreviousLog;
  EXPECT_EQ(GXShaderFallbackCount(), Before + 4);
  EXPECT_EQ(Log.Count(NAME_Warning), 2) << Log.First();
  EXPECT_TRUE(Log.Has("GX: shader id 239 has no set-up")) << Log.First();
  EXPECT_TRUE(Log.Has("GX: shader id 1000 has no set-up")) << Log.First();
  // The space after the 3 keeps the search from matching a longer id that starts with the same
  // digit, such as 38.
  EXPECT_FALSE(Log.Contains("shader id 3 ")) << Log.First();
}

// The image of the quad the fallback draws: 64 x 64 pixels of (255, 0, 0).
constexpr uint64_t kFlatRedQuadHash = 0x59542de3f3db3325;

TEST_F(GXShaderSetUpTest, AQuadDrawnAfterACommitUnderAFallbackIdIsFlatRed) {
  FGXDeferredState::FGXInternalState& P = State->Pending;
  P.ZCompareEnable = 1, P.ZCompareFunc = GX_LEQUAL, P.ZUpdateEnable = 1;
  // GX applies the logic operation only in GX_BM_LOGIC mode. GX_LO_CLEAR would turn every pixel
  // black if it took effect under GX_BM_NONE, so a red quad also shows that it is ignored.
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
  // DrawQuad sends its vertices inline. If the colour were not a direct attribute, GX would read
  // that data in another layout, so the test stops before drawing.
  ASSERT_EQ(GXGetState().VtxDesc[GX_VA_CLR0], GX_DIRECT);
  // The vertices are green, so red pixels can only come from the material register.
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, GXColor{0, 255, 0, 255});

  // Mismatches are counted and reported once; a wrong colour would otherwise print up to 4096
  // failures for the 64 x 64 quad.
  INT NotRed = 0;
  for (uint32_t Y = kQ0; Y < kQ0 + kQSize; Y++)
    for (uint32_t X = kQ0; X < kQ0 + kQSize; X++) NotRed += !SameRgb(EfbPixel(X, Y), GXColor{255, 0, 0, 255});
  EXPECT_EQ(NotRed, 0) << "the vertex colour and the unloaded texture map are not read";
  EXPECT_TRUE(SameRgb(EfbPixel(kQ0 - 1, kQ0), GXColor{0, 0, 0, 0})) << "nothing outside the quad";
  // The hash pins the whole region to one known image. On a mismatch the region is dumped to a
  // file, so that the new image can be looked at.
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
    // Five generators and a depth transform that is not neutral are set before each id. A count of
    // 5 afterwards means the step left it alone, while scale and offset must return to 1 and 0
    // even for id 0, or one draw's depth bias would carry over into the next.
    GXSetNumTexGens(5);
    GXSetZScaleOffset(2.f, 0.5f);
    State->Pending.VertexShaderId = C.Id;
    State->CommitVertexShaderConstants();
    EXPECT_EQ(GXGetState().NumTexGens, C.WantGenerators);
    EXPECT_FLOAT_EQ(GXGetState().ZScale, 1.f);
    EXPECT_FLOAT_EQ(GXGetState().ZOffset, 0.f);
  }
}

// Commits Id's pixel set-up and returns what GX then holds.
const GXState& CommitPixel(FGXDeferredState* State, DWORD Id) {
  // Only the id changes; all other pending, committed and saved fields keep what the test gave
  // them. The result is a reference to GX's state, so a caller that needs it after another commit
  // has to copy it.
  State->Pending.PixelShaderId = Id;
  State->CommitPixelShader();
  return GXGetState();
}

// Stages past NumTevStages are left out, since they may hold remains of an earlier id and take no
// part in drawing. The used ones are compared byte for byte, so a difference in any field counts.
bool SameStages(const GXState& A, const GXState& B) {
  if (A.NumTevStages != B.NumTevStages) return false;
  for (uint32_t S = 0; S < A.NumTevStages; S++)
    if (std::memcmp(&A.Tev[S], &B.Tev[S], sizeof(GXTevStageState)) != 0) return false;
  return true;
}

TEST_F(GXShaderSetUpTest, EveryListedFallbackIdDrawsThroughOnePassThroughStage) {
  // Some base ids of the light-count variants, such as 123 and 149, fall back themselves and are
  // listed here. Others, such as 72 and 144, have set-ups of their own, and only their variants
  // Base + 1 to Base + 4 are added: 72 gives 73 to 76.
  std::vector<DWORD> Ids = {0, 1, 38, 122, 123, 149, 156, 157, 173, 178, 183, 203, 204, 219, 222, 224, 225, 237, 1000};
  for (DWORD Id = 42; Id <= 46; Id++) Ids.push_back(Id);
  for (DWORD Id = 52; Id <= 55; Id++) Ids.push_back(Id);
  for (DWORD Id = 57; Id <= 71; Id++) Ids.push_back(Id);
  for (DWORD Id = 97; Id <= 106; Id++) Ids.push_back(Id);
  // The light-count variants follow their base shader's id.
  for (DWORD Base : {72u, 77u, 82u, 87u, 92u, 107u, 112u, 117u, 123u, 128u, 133u, 138u, 144u, 149u, 158u, 163u, 168u,
                     173u, 178u, 183u, 188u, 193u, 198u, 206u, 211u, 226u})
    for (DWORD Light = 1; Light <= 4; Light++) Ids.push_back(Base + Light);
  for (DWORD Id : Ids) {
    SCOPED_TRACE(Id);
    GXSetNumTevStages(4);
    const GXState& S = CommitPixel(State, Id);
    EXPECT_EQ(S.NumChans, 1);
    EXPECT_TRUE(SameColor(S.MatColor[0], GXColor{255, 0, 0, 255}));
    EXPECT_EQ(S.NumTevStages, 1);
    EXPECT_EQ(S.Tev[0].Color.In[3], GX_CC_RASC);
  }
}

// When GX compares depth before texturing, it also writes depth before the alpha test has seen the
// texel. A pixel that is then dropped would still hide what is drawn behind it later, so ids whose
// alpha comes from a texture need the late compare, at the cost of texturing hidden pixels.
TEST_F(GXShaderSetUpTest, SetUpsThatNeedTexelsFirstCompareDepthAfterTexturing) {
  struct FCase {
    DWORD Id;
    uint8_t WantBeforeTex;
  };
  const FCase Cases[] = {{144, 0}, {168, 0}, {193, 0}, {198, 1}, {188, 1}, {206, 1}, {72, 1}, {117, 0},
                         {6, 0},   {40, 0},  {10, 0},  {9, 1},   {17, 1},  {2, 1},   {235, 1}};
  for (const FCase& C : Cases) EXPECT_EQ(CommitPixel(State, C.Id).ZCompareBeforeTex, C.WantBeforeTex) << C.Id;
}

TEST_F(GXShaderSetUpTest, MaskedMeshTakesItsFadeFromTheRampUnderDistanceFade) {
  // Alpha fog and the override alpha of 77 stay set for the whole test. Only HasDistanceFade
  // changes between the commits, so the differences come from the fade alone.
  Saved->FogFlags = FGXRenderInterface::FGXSavedState::AlphaFogOn;
  Saved->OverrideAlpha = 77;
  // Plain and Faded refer to the same live GX state, so Plain has to be checked before id 198 is
  // committed again.
  const GXState& Plain = CommitPixel(State, 198);
  EXPECT_EQ(Plain.TevReg[GX_TEVREG0].a, 77) << "R0 carries the override alpha";
  EXPECT_EQ(Plain.Tev[1].Alpha.In[0], GX_CA_KONST);
  EXPECT_EQ(Plain.Tev[1].Alpha.Out, GX_TEVPREV);

  State->Committed.HasDistanceFade = 1;
  const GXState& Faded = CommitPixel(State, 198);
  EXPECT_EQ(Faded.TevReg[GX_TEVREG0].a, 255) << "the override alpha gives way to the ramp";
  EXPECT_EQ(Faded.Tev[1].TexMap, GX_TEXMAP1);
  EXPECT_EQ(Faded.Tev[1].TexCoord, GX_TEXCOORD1);
  EXPECT_EQ(Faded.Tev[1].Alpha.In[3], GX_CA_TEXA);
  // Stage 1 now writes the ramp's alpha into R0, the register that held the constant 77 before, so
  // the fade varies per pixel instead of per draw.
  EXPECT_EQ(Faded.Tev[1].Alpha.Out, GX_TEVREG0);
  EXPECT_EQ(Faded.TexMap[1].Image, GXGetTexObjData(&gAlphaTexObj)) << "the ramp is in map 1";
  // The lightmapped forms keep the ramp in map 2.
  EXPECT_EQ(CommitPixel(State, 188).Tev[1].TexMap, GX_TEXMAP2);
}

TEST_F(GXShaderSetUpTest, ParticlesFadeToBlackWhenAdditiveAndOnlyUnblendedOnesSkipDepthWrites) {
  struct FCase {
    DWORD Id;
    bool bAlphaFog;
    DWORD Src;
    uint8_t WantStages;
    bool bWantBlackFog;
    uint8_t WantZUpdate;
  };
  // Alpha fog adds two stages: 51 goes from 1 to 3 and 49 from 3 to 5. A source factor of
  // GX_BL_ONE turns the fog black: an additive particle in full fog would otherwise add the fog
  // colour to a background that already has it, while black adds nothing.
  const FCase Cases[] = {
      {50, false, GX_BL_ONE, 1, true, 0},       {51, false, GX_BL_SRCALPHA, 1, false, 0},
      {51, true, GX_BL_ONE, 3, true, 0},        {48, false, GX_BL_SRCALPHA, 3, false, 1},
      {49, false, GX_BL_ONE, 3, true, 1},       {49, true, GX_BL_SRCALPHA, 5, false, 1},
  };
  const GXColor FogBefore{90, 100, 110, 255};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Id << (C.bAlphaFog ? " alpha fog" : "") << " source " << C.Src);
    GXSetFog(GX_FOG_PERSP_LIN, 0, 1, 0, 1, FogBefore);
    Saved->FogFlags = C.bAlphaFog ? FGXRenderInterface::FGXSavedState::AlphaFogOn : 0;
    State->Pending.SrcFactor = C.Src;
    // Depth writes are requested in every case, so the 0 expected for ids 50 and 51 must come from
    // their set-up and not from the pass.
    State->Pending.ZUpdateEnable = 1;
    const GXState& S = CommitPixel(State, C.Id);
    EXPECT_EQ(S.NumTevStages, C.WantStages);
    EXPECT_TRUE(SameColor(S.FogColor, C.bWantBlackFog ? Black : FogBefore));
    EXPECT_EQ(S.ZUpdateEnable, C.WantZUpdate);
  }
}

TEST_F(GXShaderSetUpTest, CharacterAndTerrainConstantsFromTheirGlobals) {
  const FPlane Rank = g_CharacterRankColor, HeadHands = g_CharacterHeadHands, Sun = g_SunlightColor[0];
  // W is already on a scale of 0 to 255 and is only clamped: 40 stays 40 and 400 becomes 255. The
  // sunlight below, by contrast, is a unit colour that gets multiplied by 255.
  for (auto [Value, Want] : {std::pair{0.f, 0}, {40.f, 40}, {255.f, 255}, {400.f, 255}}) {
    g_CharacterRankColor.W = Value;
    EXPECT_EQ(CommitPixel(State, 87).KColor[0].a, Want) << Value;
  }
  g_CharacterHeadHands = FPlane(0.f, 0.f, 0.f, 0.f);
  EXPECT_TRUE(SameColor(CommitPixel(State, 107).KColor[0], GXColor{0, 0, 0, 255}));
  // The components act as switches: any value other than zero gives 255, whatever its sign or
  // size, so (0, -2, 0.5) becomes (0, 255, 255).
  g_CharacterHeadHands = FPlane(0.f, -2.f, 0.5f, 0.f);
  EXPECT_TRUE(SameColor(CommitPixel(State, 107).KColor[0], GXColor{0, 255, 255, 255}));
  g_SunlightColor[0] = FPlane(1.5f, 0.5f, -1.f, 0.f);
  Saved->AmbientLight = FColor(10, 20, 30, 0);
  const GXState& Terrain = CommitPixel(State, 232);
  // 1.5 x 255 is clamped to 255, 0.5 x 255 = 127.5 is cut to 127 and not rounded up, and the
  // negative component becomes 0.
  EXPECT_TRUE(SameColor(Terrain.KColor[0], GXColor{255, 127, 0, 255})) << "saturated to 0 ... 255";
  EXPECT_TRUE(SameColor(Terrain.KColor[1], GXColor{10, 20, 30, 255}));
  EXPECT_EQ(Terrain.BlendMode, GX_BM_BLEND);
  // These globals are shared with the other tests. The checks above are non-fatal, so this line is
  // reached even when one of them fails.
  g_CharacterRankColor = Rank, g_CharacterHeadHands = HeadHands, g_SunlightColor[0] = Sun;
}

TEST_F(GXShaderSetUpTest, TerrainAddsTheFadeStageExceptWithFourLayers) {
  struct FCase {
    DWORD Id;
    uint8_t Plain, Faded;
  };
  for (const FCase& C : {FCase{232, 9, 10}, {233, 10, 11}, {234, 13, 14}, {235, 15, 15}}) {
    // Cleared for each id, because the previous round leaves the fade switched on.
    State->Committed.HasDistanceFade = 0;
    EXPECT_EQ(CommitPixel(State, C.Id).NumTevStages, C.Plain) << C.Id;
    State->Committed.HasDistanceFade = 1;
    EXPECT_EQ(CommitPixel(State, C.Id).NumTevStages, C.Faded) << C.Id;
    // The ramp follows the layer maps.
    EXPECT_EQ(GXGetState().TexMap[C.Id - 231].Image, GXGetTexObjData(&gAlphaTexObj)) << C.Id;
  }
}

TEST_F(GXShaderSetUpTest, ProjectorIdsOfOneSetUpProgramTheSameStages) {
  const std::vector<std::vector<DWORD>> Groups = {
      {10, 22, 26, 30, 35}, {12, 24, 32, 36}, {14, 20, 28, 34, 37}, {9, 21, 25, 29}, {11, 23, 31}, {13, 19, 27, 33}};
  for (const std::vector<DWORD>& Group : Groups) {
    // A copy is needed, since the next CommitPixel overwrites the state its result refers to and
    // each id would then be compared with itself.
    const auto First = std::make_unique<GXState>(CommitPixel(State, Group[0]));
    for (DWORD Id : Group) EXPECT_TRUE(SameStages(*First, CommitPixel(State, Id))) << Group[0] << " and " << Id;
  }
  // Default forms fog towards grey, under distance fog only.
  GXSetFogColor(GXColor{1, 2, 3, 4});
  EXPECT_TRUE(SameColor(CommitPixel(State, 10).FogColor, GXColor{1, 2, 3, 4}));
  Saved->FogFlags = FGXRenderInterface::FGXSavedState::DistanceFogOn;
  // Id 35 shares its stages with id 10, and the only change since the check above is the fog flag.
  // The grey therefore belongs to distance fog and takes the place of the saved fog colour.
  EXPECT_TRUE(SameColor(CommitPixel(State, 35).FogColor, GXColor{128, 128, 128, 255}));
}

// Commits Id's vertex set-up and returns what GX then holds.
const GXState& CommitVertex(FGXDeferredState* State, DWORD Id) {
  // The vertex set-up also reads Committed.HasDistanceFade and DistanceFadeAttr, so a test has to
  // set them before the call.
  State->Pending.VertexShaderId = Id;
  State->UpdateVSState();
  return GXGetState();
}

TEST_F(GXShaderSetUpTest, VertexSetUpsGiveTheirGeneratorCountsAndDepthOffsets) {
  struct FCase {
    DWORD Id;
    bool bFade;
    uint8_t WantGenerators;
    float WantZOffset;
  };
  // The 7 expected for id 0 is the count set before each commit, which that id leaves alone. The
  // fade usually adds one generator, as for 10 (1 to 2), but 233 goes from 3 to 5, and 235 stays
  // at 8, the most GX has.
  const FCase Cases[] = {
      {0, false, 7, 0.f},      {10, false, 1, -1.0e-7f}, {10, true, 2, -1.0e-7f}, {35, false, 1, -1.0e-7f},
      {9, false, 2, 0.f},      {9, true, 3, 0.f},        {11, false, 2, 0.f},     {12, false, 1, 0.f},
      {144, false, 1, 0.f},    {144, true, 2, 0.f},      {97, false, 7, 0.f},     {106, true, 7, 0.f},
      {232, false, 2, 0.f},    {233, false, 3, 0.f},     {234, false, 6, 0.f},    {235, false, 8, 0.f},
      {232, true, 3, 0.f},     {233, true, 5, 0.f},      {234, true, 7, 0.f},     {235, true, 8, 0.f},
      {226, false, 5, 0.f},    {87, false, 3, 0.f},      {43, false, 4, 0.f},     {221, true, 4, 0.f},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Id << (C.bFade ? " with fade" : ""));
    GXSetNumTexGens(7);
    GXSetZScaleOffset(2.f, 0.5f);
    State->Committed.HasDistanceFade = C.bFade;
    State->Committed.DistanceFadeAttr = GX_VA_TEX2;
    const GXState& S = CommitVertex(State, C.Id);
    EXPECT_EQ(S.NumTexGens, C.WantGenerators);
    EXPECT_FLOAT_EQ(S.ZScale, 1.f);
    // EXPECT_FLOAT_EQ allows only a few units in the last place, so it can tell -1.0e-7 from 0; a
    // fixed tolerance such as 1e-6 would accept both.
    EXPECT_FLOAT_EQ(S.ZOffset, C.WantZOffset);
  }
  // The fade coordinate reads the attribute the streams carry it in.
  State->Committed.HasDistanceFade = 1;
  const GXState& S = CommitVertex(State, 144);
  EXPECT_EQ(S.TexGen[1].Src, GX_TG_TEX2);
  EXPECT_EQ(S.TexGen[1].Mtx, GX_TEXMTX1);
  // The scale brings a fade coordinate of 0 to 255 into the 0 to 1 range of the ramp: 51 becomes
  // 0.2 and 255 becomes 1.
  EXPECT_FLOAT_EQ(S.MatrixMemory[GX_TEXMTX1][0], 1.f / 255.f);
}

TEST_F(GXShaderSetUpTest, WaterScrollsWithTheLevelTimeAndBumpedWaterHasConstantCoordinates) {
  const DOUBLE Before = g_TimeSeconds;
  g_TimeSeconds = 25.0;
  const GXState& S = CommitVertex(State, 39);
  // Column 2 is multiplied by the constant third component of (s, t, 1), so it holds the scroll
  // offset: row 0 moves s and row 1 moves t.
  EXPECT_FLOAT_EQ(S.MatrixMemory[GX_TEXMTX0][2], -0.5f);
  EXPECT_FLOAT_EQ(S.MatrixMemory[GX_TEXMTX0 + 1][2], 0.5f);
  EXPECT_FLOAT_EQ(S.MatrixMemory[GX_TEXMTX1][2], -0.5f);
  // An offset of 1.25 loses its whole part and becomes 0.25. Whole repeats do not move a repeating
  // texture.
  EXPECT_FLOAT_EQ(S.MatrixMemory[GX_TEXMTX1 + 1][2], FLOAT(1.25 - 1.0));
  EXPECT_EQ(S.MatrixMemory[GX_TEXMTX1][1], 1.f) << "the second layer exchanges s and t";
  g_TimeSeconds = Before;

  const GXState& B = CommitVertex(State, 226);
  // (s, t, 1) through the constant matrices: (0, 1, 0) and (1, 0, 0).
  const float In[4] = {0.37f, 0.81f, 1.f, 1.f};
  // Each output is one matrix row times the input. Neither 0.37 nor 0.81 may show in the result,
  // which proves that the coordinates are the same for every vertex.
  for (auto [Slot, WantS, WantT] : {std::tuple{GX_TEXMTX1, 0.f, 1.f}, {GX_TEXMTX2, 1.f, 0.f}}) {
    float Out[3] = {};
    for (int R = 0; R < 3; R++)
      for (int K = 0; K < 4; K++) Out[R] += B.MatrixMemory[Slot + R][K] * In[K];
    EXPECT_EQ(Out[0], WantS) << Slot;
    EXPECT_EQ(Out[1], WantT) << Slot;
    EXPECT_EQ(Out[2], 0.f) << "q = 0 leaves s and t unprojected";
  }
  EXPECT_EQ(B.TexGen[1].Type, GX_TG_MTX3x4);
  EXPECT_EQ(B.TexGen[3].Src, GX_TG_NRM);
  EXPECT_FLOAT_EQ(B.IndMtx[0].M[0][0], 0.5f);
  EXPECT_FLOAT_EQ(B.IndMtx[0].M[1][1], 0.5f);
}

TEST_F(GXShaderSetUpTest, LitSetUpsLoadTheSunAndUpToFourPointLights) {
  const INT LightsBefore = g_NumLights, MapBefore = GCurrentMapID;
  const FPlane SunBefore = g_SunlightColor[0];
  for (INT I = 0; I < 8; I++) {
    g_PointLightPositions[I] = FPlane(100.f * I, 0.f, 0.f, 200.f);
    // On the way to the light colour these become 127, 63 and 255: 0.5 and 0.25 times 255 are cut
    // down to whole numbers and 2 is clamped.
    g_PointLightColors[I] = FPlane(0.5f, 0.25f, 2.f, 1.f);
  }
  Saved->AmbientLight = FColor(100, 160, 20, 0);
  struct FCase {
    const char* Name;
    bool bNormals;
    FPlane Sun;
    INT NumLights;
    FLOAT Radius1;  // of light 1
    INT Map;
    DWORD Id;
    uint32_t WantMask;
  };
  const FPlane Sunny(0.5f, 0.5f, 0.5f, 0.f), Black3(0.f, -1.f, 0.f, 0.f);
  // The sun uses GX light 0 and point light i uses light i + 1, so four point lights give 0x1E.
  // Radius1 belongs to point light 1, which is GX light 2: when it is left out of three, lights 1
  // and 3 remain and its slot stays empty.
  const FCase Cases[] = {
      {"no normals: ambient alone", false, Sunny, 2, 200.f, 1, 72, 0},
      {"sun and two lights", true, Sunny, 2, 200.f, 1, 72, GX_LIGHT0 | GX_LIGHT1 | GX_LIGHT2},
      {"a black sun is left out", true, Black3, 2, 200.f, 1, 72, GX_LIGHT1 | GX_LIGHT2},
      {"six lights load four", true, Black3, 6, 200.f, 1, 72, 0x1E},
      {"a light of radius 0 is left out", true, Black3, 3, 0.f, 1, 72, GX_LIGHT1 | GX_LIGHT3},
      {"a light of negative radius is left out", true, Black3, 2, -5.f, 1, 72, GX_LIGHT1},
      {"the helmet on map 17 adds the overhead light", true, Black3, 0, 200.f, 17, 112, GX_LIGHT7},
      {"the helmet on another map does not", true, Black3, 0, 200.f, 16, 112, 0},
      {"another set-up on map 17 does not", true, Black3, 0, 200.f, 17, 72, 0},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    State->Committed.HasNormal = C.bNormals;
    g_SunlightColor[0] = C.Sun;
    g_NumLights = C.NumLights;
    g_PointLightPositions[1].W = C.Radius1;
    GCurrentMapID = C.Map;
    const GXState& S = CommitPixel(State, C.Id);
    EXPECT_EQ(S.Chan[GX_COLOR1].Enable, 1);
    EXPECT_EQ(S.Chan[GX_COLOR1].LightMask, C.WantMask);
    EXPECT_EQ(S.Chan[GX_COLOR1].DiffuseFn, GX_DF_CLAMP);
    EXPECT_EQ(S.Chan[GX_COLOR1].AttnFn, GX_AF_SPOT);
    EXPECT_TRUE(SameRgb(S.AmbColor[1], GXColor{100, 160, 20, 255}));
    if (C.WantMask & GX_LIGHT7) {
      // From the ambient colour (100, 160, 20): 175, 280 clamped to 255, and 35.
      EXPECT_TRUE(SameColor(S.Lights[7].Color, GXColor{175, 255, 35, 255})) << "1.75 x ambient, saturated";
    }
    if (C.WantMask & GX_LIGHT2) {
      EXPECT_TRUE(SameColor(S.Lights[2].Color, GXColor{127, 63, 255, 255}));
      // Attenuation at distance d: 1 / (1/r + 0.65 / (0.0735 r^2) d^2).
      const float R = 200.f, D = 150.f;
      const GXLightObjFields& L = S.Lights[2];
      EXPECT_NEAR(1.f / (L.K[0] + L.K[1] * D + L.K[2] * D * D), 1.f / (1.f / R + 0.65f / (0.0735f * R * R) * D * D),
                  1e-4f);
    }
  }
  g_NumLights = LightsBefore, GCurrentMapID = MapBefore, g_SunlightColor[0] = SunBefore;
}

TEST_F(GXShaderSetUpTest, APointLightFadesWithDistanceAsItsRadiusSays) {
  const INT LightsBefore = g_NumLights;
  const FPlane SunBefore = g_SunlightColor[0], PositionBefore = g_PointLightPositions[0],
               ColorBefore = g_PointLightColors[0];
  // With a black sun and no ambient light, the point light is the only source, so the pixel's
  // value can be computed from it alone.
  g_SunlightColor[0] = FPlane(0.f, 0.f, 0.f, 0.f);
  g_NumLights = 1;
  g_PointLightColors[0] = FPlane(1.f, 1.f, 1.f, 1.f);
  Saved->AmbientLight = FColor(0, 0, 0, 0);
  State->Committed.HasNormal = 1;
  // Quads facing the light straight below it, with normals; channel 1 passed through.
  GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  const float R = 100.f;
  for (float D : {40.f, 50.f, 100.f, 200.f}) {
    SCOPED_TRACE(D);
    // Each distance starts from a black image at the greatest depth, so the previous quad can
    // neither hide the new one nor be read in its place.
    ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
    // Camera space is world space with z turned: the light D in front of the quad at z -0.5.
    g_PointLightPositions[0] = FPlane(40.f, 40.f, D + 0.5f, R);
    // This loads the light from the globals, so the position for this distance has to be set
    // before it.
    State->EnableFullLighting(false, false, false);
    GXSetNumChans(2);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
    // One stage passes channel 1 on without a texture, which makes the pixel's red the lit value
    // itself.
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (auto [X, Y] : {std::pair{30.f, 30.f}, {50.f, 30.f}, {50.f, 50.f}, {30.f, 50.f}}) {
      // GX takes the attributes of a vertex in a fixed order, position, normal, colour, texture
      // coordinate, and the calls have to follow it.
      GXPosition3f32(X, Y, -0.5f);
      GXNormal3f32(0.f, 0.f, -1.f);
      GXColor4u8(255, 255, 255, 255);
      GXTexCoord2f32(0.f, 0.f);
    }
    GXEnd();
    // Lit at the corners (all at one distance d from the light), by the angle and
    // the distance attenuation.
    const double Dist = std::sqrt(double(D) * D + 200.0), Cosine = D / Dist;
    const double Attenuation = 1.0 / (1.0 / R + 0.65 / (0.0735 * R * R) * Dist * Dist);
    // The corners are 10 units off the light's axis both ways, hence the 200 added to D squared.
    // All four get the same light, so the centre pixel equals the corner value. For D = 40 the
    // cosine is 0.943 and the attenuation 0.624, about 150 of 255; for D = 200 only about 7 is
    // left.
    EXPECT_NEAR(EfbPixel(40, 40).r, std::min(255.0, 255.0 * Cosine * Attenuation), 2.0);
  }
  g_NumLights = LightsBefore, g_SunlightColor[0] = SunBefore;
  g_PointLightPositions[0] = PositionBefore, g_PointLightColors[0] = ColorBefore;
}

}  // namespace
