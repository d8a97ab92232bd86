// The renderer's pixel set-ups against the software back end's table of set-up
// rows: committing a row's shader id programs the row's TEV stages (and swap
// tables), and the fixture quad drawn with the row's maps, coordinates and
// register values gives the row's image.
#include "GXRender/GXRenderDevice.h"

#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Platform/GX/GXState.h"

#include "Tests/Platform/GX/Soft/GXSoftSetUpRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Which shader id draws a row, and the inputs the set-up reads.
struct FIdRow {
  const char* Row;
  DWORD Id;
  bool bFade = false;  // the streams carry a distance-fade value
};

const FIdRow kIdRows[] = {
    {"character-basic", 72},
    {"character-body-basic", 77},
    {"character-helmet", 112},
    {"character-helmet-head-hands", 107},
    {"tank", 128},
    {"terrain-1", 232},
    {"terrain-1-fade", 232, true},
    {"terrain-2-fade", 233, true},
    {"terrain-3", 234},
    {"terrain-3-fade", 234, true},
    {"terrain-4", 235},
    {"projector-default", 10},
    {"projector-default-fade", 10, true},
    {"projector-default-clipped", 16},
    {"projector-lit", 12},
    {"projector-lit-clipped", 18},
    {"projector-shadow", 14},
    {"projector-shadow-fade", 14, true},
    {"projector-default-masked", 9},
    {"projector-default-masked-clipped", 15},
    {"projector-lit-masked", 11},
    {"projector-lit-masked-clipped", 17},
    {"projector-shadow-masked", 13},
    {"water-surface", 39},
    {"decoration", 6},
};

const SetUpRow& RowNamed(const char* Name) {
  for (const SetUpRow& Row : kRows)
    if (std::strcmp(Row.Name, Name) == 0) return Row;
  ADD_FAILURE() << "no row " << Name;
  return kRows[0];
}

void ExpectSameCombiner(const GXTevCombiner& Want, const GXTevCombiner& Got, const char* What) {
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Got.In[I], Want.In[I]) << What << " input " << I;
  EXPECT_EQ(Got.Op, Want.Op) << What;
  EXPECT_EQ(Got.Bias, Want.Bias) << What;
  EXPECT_EQ(Got.Scale, Want.Scale) << What;
  EXPECT_EQ(Got.Clamp, Want.Clamp) << What;
  EXPECT_EQ(Got.Out, Want.Out) << What;
}

class GXShaderSetUpRowTest : public GXSoftSetUpRowQuad, public testing::WithParamInterface<size_t> {
protected:
  void SetUp() override {
    GXSoftSetUpRowQuad::SetUp();
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
    Device->DeferredState.Init(Device);
  }
  UGXRenderDevice* Device = nullptr;
};

TEST_P(GXShaderSetUpRowTest, CommittingTheIdProgramsTheRowAndDrawsItsImage) {
  const FIdRow& IdRow = kIdRows[GetParam()];
  const SetUpRow& Row = RowNamed(IdRow.Row);

  // The stages and swap tables as the row programs them.
  SetRowSwapTables(Row);
  Program(Row.Stages);
  const auto Want = std::make_unique<GXState>(GXGetState());

  // GX afresh, then the renderer's commit of the id with the inputs the row stands for.
  GXSoftTest::TearDown();
  GXSoftTest::SetUp();
  ClearEfb(kBack, 0xFFFFFF);
  FGXDeferredState& State = Device->DeferredState;
  FGXDeferredState::FGXInternalState& P = State.Pending;
  const GXState& Now = GXGetState();
  P.ZCompareEnable = Now.ZCompareEnable, P.ZCompareFunc = Now.ZCompareFunc, P.ZUpdateEnable = Now.ZUpdateEnable;
  P.CullMode = Now.CullMode;
  P.AlphaTestEnable = Row.AlphaTest, P.AlphaCompareFunc = GX_GREATER, P.AlphaRef = 127;
  P.BlendType = Row.Blend ? GX_BM_BLEND : GX_BM_NONE;
  P.SrcFactor = Row.Blend ? GX_BL_SRCALPHA : GX_BL_ONE;
  P.DstFactor = Row.Blend ? GX_BL_INVSRCALPHA : GX_BL_ZERO;
  P.LogicOp = GX_LO_CLEAR;
  P.PixelShaderId = IdRow.Id;
  State.Committed.HasColor0 = 1;
  State.Committed.HasDistanceFade = IdRow.bFade;
  // Lit channels see the ambient colour alone (no normals): the row's lit colour.
  Device->RenderInterface.CurrentSavedState->AmbientLight = FColor(kLit.r, kLit.g, kLit.b, 255);
  const FPlane HeadHandsBefore = g_CharacterHeadHands;
  g_CharacterHeadHands = FPlane(1.f, 0.f, 1.f, 1.f);
  State.CommitPixelShader();
  g_CharacterHeadHands = HeadHandsBefore;

  const GXState& Got = GXGetState();
  ASSERT_EQ(Got.NumTevStages, Want->NumTevStages);
  for (uint32_t S = 0; S < Got.NumTevStages; ++S) {
    SCOPED_TRACE(testing::Message() << Row.Name << " stage " << S);
    const GXTevStageState &G = Got.Tev[S], &W = Want->Tev[S];
    EXPECT_EQ(G.TexCoord, W.TexCoord);
    EXPECT_EQ(G.TexMap, W.TexMap);
    EXPECT_EQ(G.TexEnabled, W.TexEnabled);
    EXPECT_EQ(G.Channel, W.Channel);
    ExpectSameCombiner(W.Color, G.Color, "colour");
    ExpectSameCombiner(W.Alpha, G.Alpha, "alpha");
    EXPECT_EQ(G.KColorSel, W.KColorSel);
    EXPECT_EQ(G.KAlphaSel, W.KAlphaSel);
    EXPECT_EQ(G.RasSwap, W.RasSwap);
    EXPECT_EQ(G.TexSwap, W.TexSwap);
  }
  // The swap tables the row reads through.
  for (uint32_t T = 0; T < GX_MAX_TEVSWAP; ++T) {
    // The common part's tables 1 to 3 where the row keeps GX's own.
    if (Row.SwapTables == kDefaultSwaps) break;
    for (uint32_t C = 0; C < 4; ++C) EXPECT_EQ(Got.SwapTable[T][C], Want->SwapTable[T][C]) << T << ", " << C;
  }

  // The row's maps replace any ramp the set-up loaded; its coordinates and
  // registers stand for what the vertex set-up and the scene would give.
  LoadRowMaps(Row);
  SetRowCoords(Row);
  SetRowRegisters(Row);
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, kVertex);
  CheckRow(Row);
}

INSTANTIATE_TEST_SUITE_P(Ids, GXShaderSetUpRowTest, testing::Range(size_t(0), std::size(kIdRows)),
                         [](const testing::TestParamInfo<size_t>& Info) {
                           std::string Name = kIdRows[Info.param].Row;
                           std::replace(Name.begin(), Name.end(), '-', '_');
                           return Name;
                         });

}  // namespace
