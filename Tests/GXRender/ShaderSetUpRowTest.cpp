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
  // Looked up by exact text in kRows, so the spelling has to match the row's Name there.
  const char* Row;
  // Goes unchanged into the pending state's PixelShaderId.
  DWORD Id;
  bool bFade = false;  // the streams carry a distance-fade value
};

// The position in this table is the test parameter. An id may appear twice when its set-up depends
// on an input: 232 stands for terrain-1 without a fade value and for terrain-1-fade with one. Row
// names must stay unique, because the test names are made from them.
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

// Finds a row by name. A missing name is reported as a failure, and the first row is returned so
// that the reference is valid and the test can run to its end.
const SetUpRow& RowNamed(const char* Name) {
  for (const SetUpRow& Row : kRows)
    if (std::strcmp(Row.Name, Name) == 0) return Row;
  ADD_FAILURE() << "no row " << Name;
  return kRows[0];
}

// Compares two combiners field by field and not as a block of memory, so that a failure names the
// input or setting that differs. What tells the colour combiner from the alpha one.
void ExpectSameCombiner(const GXTevCombiner& Want, const GXTevCombiner& Got, const char* What) {
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Got.In[I], Want.In[I]) << What << " input " << I;
  EXPECT_EQ(Got.Op, Want.Op) << What;
  EXPECT_EQ(Got.Bias, Want.Bias) << What;
  EXPECT_EQ(Got.Scale, Want.Scale) << What;
  EXPECT_EQ(Got.Clamp, Want.Clamp) << What;
  EXPECT_EQ(Got.Out, Want.Out) << What;
}

// Adds a device to the software back end's quad fixture. The parameter is an index into kIdRows,
// and only the TEST_P below reads it.
class GXShaderSetUpRowTest : public GXSoftSetUpRowQuad, public testing::WithParamInterface<size_t> {
protected:
  // The base goes first, so GX is already set up when the device and its deferred state are made.
  void SetUp() override {
    GXSoftSetUpRowQuad::SetUp();
    Device = ConstructObject<UGXRenderDevice>(UGXRenderDevice::StaticClass(), UObject::GetTransientPackage());
    ASSERT_NE(Device, nullptr);
    // The tests write into Pending and then commit, so the deferred state needs its device before
    // either step.
    Device->DeferredState.Init(Device);
  }
  UGXRenderDevice* Device = nullptr;
};

// Works in two passes. The first programs the row by hand and keeps the resulting GX state as the
// expected one; the second starts from a fresh GX, lets the renderer commit the shader id,
// compares the stages, and then draws with the row's inputs to compare the image.
TEST_P(GXShaderSetUpRowTest, CommittingTheIdProgramsTheRowAndDrawsItsImage) {
  const FIdRow& IdRow = kIdRows[GetParam()];
  const SetUpRow& Row = RowNamed(IdRow.Row);

  // The stages and swap tables as the row programs them.
  SetRowSwapTables(Row);
  Program(Row.Stages);
  // A copy is needed, since GXGetState refers to the live state that the second pass is about to
  // reset and program anew.
  const auto Want = std::make_unique<GXState>(GXGetState());

  // GX afresh, then the renderer's commit of the id with the inputs the row stands for.
  GXSoftTest::TearDown();
  // The calls name GXSoftTest outright, so only GX is restarted. Going through this fixture's own
  // SetUp would also make a new device.
  GXSoftTest::SetUp();
  ClearEfb(kBack, 0xFFFFFF);
  FGXDeferredState& State = Device->DeferredState;
  FGXDeferredState::FGXInternalState& P = State.Pending;
  // A reference to the live state, read here before the commit to learn the fixture's depth and
  // cull settings.
  const GXState& Now = GXGetState();
  // Carries the depth settings over into the pending state, so that the commit does not change
  // them from what the fixture set.
  P.ZCompareEnable = Now.ZCompareEnable, P.ZCompareFunc = Now.ZCompareFunc, P.ZUpdateEnable = Now.ZUpdateEnable;
  P.CullMode = Now.CullMode;
  // With GX_GREATER and a reference of 127, a pixel of alpha 127 is dropped and one of 128 is
  // drawn.
  P.AlphaTestEnable = Row.AlphaTest, P.AlphaCompareFunc = GX_GREATER, P.AlphaRef = 127;
  // Blend type and factors are chosen together. A blended row mixes by source alpha; for the
  // others, factors of one and zero amount to replacing the pixel.
  P.BlendType = Row.Blend ? GX_BM_BLEND : GX_BM_NONE;
  P.SrcFactor = Row.Blend ? GX_BL_SRCALPHA : GX_BL_ONE;
  P.DstFactor = Row.Blend ? GX_BL_INVSRCALPHA : GX_BL_ZERO;
  P.LogicOp = GX_LO_CLEAR;
  P.PixelShaderId = IdRow.Id;
  // No vertex set-up is committed in this test, so what it would have reported about the streams
  // is written into Committed by hand. The pixel set-ups read these flags.
  State.Committed.HasColor0 = 1;
  State.Committed.HasDistanceFade = IdRow.bFade;
  // Lit channels see the ambient colour alone (no normals): the row's lit colour.
  Device->RenderInterface.CurrentSavedState->AmbientLight = FColor(kLit.r, kLit.g, kLit.b, 255);
  const FPlane HeadHandsBefore = g_CharacterHeadHands;
  // The set-up reads this global during the commit. It is put back straight afterwards, so that
  // the value cannot leak into another test.
  g_CharacterHeadHands = FPlane(1.f, 0.f, 1.f, 1.f);
  State.CommitPixelShader();
  g_CharacterHeadHands = HeadHandsBefore;

  const GXState& Got = GXGetState();
  // A fatal check, because the loop below runs over the stages of Got and comparing them with a
  // different number of wanted stages would only add noise.
  ASSERT_EQ(Got.NumTevStages, Want->NumTevStages);
  for (uint32_t S = 0; S < Got.NumTevStages; ++S) {
    SCOPED_TRACE(testing::Message() << Row.Name << " stage " << S);
    // G is what the renderer programmed and W what the row asks for.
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
    // Reached only for rows with swap tables of their own; all four channels of each table must
    // then agree.
    for (uint32_t C = 0; C < 4; ++C) EXPECT_EQ(Got.SwapTable[T][C], Want->SwapTable[T][C]) << T << ", " << C;
  }

  // The row's maps replace any ramp the set-up loaded; its coordinates and
  // registers stand for what the vertex set-up and the scene would give.
  LoadRowMaps(Row);
  SetRowCoords(Row);
  SetRowRegisters(Row);
  // Draws the square from kQ0 to kQ0 + kQSize on both axes, at one depth and with one vertex
  // colour, so differences between pixels come from the maps and coordinates.
  DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, kVertex);
  CheckRow(Row);
}

// Range stops before its end value, so each entry of kIdRows gives exactly one test and a new
// entry is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Ids, GXShaderSetUpRowTest, testing::Range(size_t(0), std::size(kIdRows)),
                         [](const testing::TestParamInfo<size_t>& Info) {
                           std::string Name = kIdRows[Info.param].Row;
                           // GoogleTest does not accept dashes in a parameter name, so
                           // terrain-1-fade becomes terrain_1_fade.
                           std::replace(Name.begin(), Name.end(), '-', '_');
                           return Name;
                         });

// Every shader id on the fixture quad: eight maps, eight turned coordinates, the
// vertex colour in channel 0 and the lit colour as channel 1's ambient; no blend
// unless the set-up asks for one. Each id's image hash is in the table; a few ids
// also have a float model of their pixels.
const SetUpRow kSweep = {.Name = "sweep",
                         .Stages = {},
                         .Maps = {kPattern, kCloth, kInsignia, kStone, kRamp, kInsignia, kCloth, kStone},
                         .Coords = 8,
                         .Blend = false};

// By id 0 ... 236.
const uint64_t kSweepHashes[237] = {
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x2e6443025bb8f125ull, 0x96d5fa23c22099f5ull,  // 0
    0xe832326fbd0da325ull, 0xe832326fbd0da325ull, 0x6cb59d6e7e635e15ull, 0x6cb59d6e7e635e15ull,  // 4
    0x6cb59d6e7e635e15ull, 0x2e6443025bb8f125ull, 0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull,  // 8
    0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull, 0xd586bdbd53fe1625ull, 0xbc6a6a9a05add165ull,  // 12
    0xd586bdbd53fe1625ull, 0xf0bbf76a4828d725ull, 0x57083df133f3dd25ull, 0x2e6443025bb8f125ull,  // 16
    0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull, 0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull,  // 20
    0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull, 0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull,  // 24
    0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull, 0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull,  // 28
    0xd586bdbd53fe1625ull, 0x2e6443025bb8f125ull, 0xd586bdbd53fe1625ull, 0xd586bdbd53fe1625ull,  // 32
    0xd586bdbd53fe1625ull, 0xd586bdbd53fe1625ull, 0x59542de3f3db3325ull, 0xe8bafa731222eda5ull,  // 36
    0xa69c815b2f707125ull, 0xa829e4160ee03225ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 40
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0xe832326fbd0da325ull,  // 44
    0xa69c815b2f707125ull, 0xa69c815b2f707125ull, 0xa69c815b2f707125ull, 0xa69c815b2f707125ull,  // 48
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 52
    0xd586bdbd53fe1625ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 56
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 60
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 64
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 68
    0x25169532f2fb66a5ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 72
    0x59542de3f3db3325ull, 0x784b17d4ad421725ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 76
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x784b17d4ad421725ull, 0x59542de3f3db3325ull,  // 80
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x620c6ea7bff50f35ull,  // 84
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 88
    0x620c6ea7bff50f35ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 92
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 96
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 100
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x22d6df96bdfa6165ull,  // 104
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 108
    0xf524b9beb878b165ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 112
    0x59542de3f3db3325ull, 0x25169532f2fb66a5ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 116
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 120
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 124
    0xae1fed2b2d32f6e5ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 128
    0x59542de3f3db3325ull, 0xae1fed2b2d32f6e5ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 132
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0xae1fed2b2d32f6e5ull, 0x59542de3f3db3325ull,  // 136
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0xe832326fbd0da325ull,  // 140
    0x60bdc6e013fe7725ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 144
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 148
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0xbee1e8465f57c465ull, 0xbee1e8465f57c465ull,  // 152
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x866907a9eb6273a5ull, 0x59542de3f3db3325ull,  // 156
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x866907a9eb6273a5ull,  // 160
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 164
    0x60bdc6e013fe7725ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 168
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 172
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 176
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 180
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 184
    0xceb07d42fdd45775ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 188
    0x59542de3f3db3325ull, 0xceb07d42fdd45775ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 192
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x60bdc6e013fe7725ull, 0x59542de3f3db3325ull,  // 196
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 200
    0x59542de3f3db3325ull, 0x9938c3556bb6d625ull, 0xceb07d42fdd45775ull, 0x59542de3f3db3325ull,  // 204
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0xc21d8268a9a8c825ull,  // 208
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull,  // 212
    0x96d5fa23c22099f5ull, 0xc800ad418ebde315ull, 0x96d5fa23c22099f5ull, 0x59542de3f3db3325ull,  // 216
    0x67a9e278ad15985ull, 0xc72ddfeaedaf5c05ull, 0x59542de3f3db3325ull, 0xc800ad418ebde315ull,  // 220
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x2cd602d89df81ed3ull, 0x59542de3f3db3325ull,  // 224
    0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0x59542de3f3db3325ull, 0xe832326fbd0da325ull,  // 228
    0x79333262560b2e65ull, 0xc50b385964f43d85ull, 0xc0c09f5c17d292c5ull, 0x392930519c259c95ull,  // 232
    0xe832326fbd0da325ull,  // 236
};

// Pairs an id with a function that works out its colour at one spot. The lambdas below capture
// nothing, which is what lets them convert to a plain function pointer.
struct FSweepModel {
  DWORD Id;
  C4 (*Model)(const Spot&);
};
// Gives the hashes a check that can be read as arithmetic. Ids 3 and 216 share both a model, twice
// the product of maps 0 and 1, and a hash in kSweepHashes. An id without an entry is checked by
// its hash alone.
const FSweepModel kSweepModels[] = {
    {0, [](const Spot&) { return C4{255, 0, 0, 255}; }},
    {2, [](const Spot& S) { return S.Tex(1, 1); }},
    {3, [](const Spot& S) { return Doubled(Mul(S.Tex(0, 0), S.Tex(1, 1))); }},
    {4, [](const Spot&) { return Four(kVertex); }},
    {40, [](const Spot& S) { return Mul(S.Tex(0, 0), Four(kVertex)); }},
    {154, [](const Spot& S) { return Doubled(Mul(S.Tex(0, 0), C4{128, 128, 128, 255})); }},
    {216, [](const Spot& S) { return Doubled(Mul(S.Tex(0, 0), S.Tex(1, 1))); }},
};

// A suite name of its own for the tests without a parameter. They inherit the device and the quad,
// but must not call GetParam, which has no value here.
class GXShaderSweepTest : public GXShaderSetUpRowTest {};

TEST_F(GXShaderSweepTest, EveryIdDrawsTheImageOfItsSetUp) {
  // The bound is inclusive, giving 237 ids to match the 237 hashes. Adding an id means extending
  // the table and this bound together.
  for (DWORD Id = 0; Id <= 236; Id++) {
    SCOPED_TRACE(Id);
    // GX is restarted for every id, so that stages or swap tables left by one set-up cannot change
    // the image of the next. The device itself is kept for the whole sweep.
    GXSoftTest::TearDown();
    GXSoftTest::SetUp();
    ClearEfb(kBack, 0xFFFFFF);
    FGXDeferredState& State = Device->DeferredState;
    FGXDeferredState::FGXInternalState& P = State.Pending;
    P.ZCompareEnable = 1, P.ZCompareFunc = GX_LEQUAL, P.ZUpdateEnable = 1, P.CullMode = GX_CULL_NONE;
    // With the alpha test off, a set-up that gives low alpha still leaves its colour in the image
    // to be hashed.
    P.AlphaTestEnable = 0;
    // The starting point is no blending, with factors that amount to a plain replace.
    P.BlendType = GX_BM_NONE, P.SrcFactor = GX_BL_ONE, P.DstFactor = GX_BL_ZERO, P.LogicOp = GX_LO_CLEAR;
    P.PixelShaderId = Id;
    State.Committed.HasColor0 = 1;
    Device->RenderInterface.CurrentSavedState->AmbientLight = FColor(kLit.r, kLit.g, kLit.b, 255);
    // The commit comes before the maps are loaded, so that the sweep's own maps replace any ramp
    // the set-up brings along. The other order would let the ramp into the picture.
    State.CommitPixelShader();
    LoadRowMaps(kSweep);
    SetRowCoords(kSweep);
    DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, kVertex);
    const std::string Name = "shader-" + std::to_string(Id);
    // The id is part of the name, so each image can be told apart when a check fails.
    Check(Name.c_str(), kSweepHashes[Id]);
    for (const FSweepModel& M : kSweepModels) {
      if (M.Id != Id) continue;
      for (auto [X, Y] : kSpots) {
        // The model gets the sweep row and the pixel's position, which is what it needs to sample
        // the same maps at the same coordinates.
        const C4 Want = M.Model({&kSweep, X, Y});
        // Compares the three colour channels and leaves alpha out. Doubled can pass the top of the
        // range, so the wanted value is clamped first: 180 doubled is 360 and is compared as 255.
        // The tolerance of 2 leaves room for rounding between the float model and the drawn bytes.
        for (int I = 0; I < 3; ++I)
          EXPECT_NEAR(Channel(EfbPixel(X, Y), I), Clamp255(Want[I]), 2.0) << X << ", " << Y << " channel " << I;
      }
    }
  }
}

// The bumped water through both set-ups: the indirect stages read map 0 at the
// constant coordinates and move map 3's look-up by the dynamic matrices, in
// 1/16 texel steps scaled by the indirect matrix the vertex set-up loads.
TEST_F(GXShaderSweepTest, BumpedWaterMovesItsReflectionByTheBumpMap) {
  // Draws the whole scene from a fresh GX and returns the hash of the quad. The two calls differ
  // in bBump alone, so a different hash can only come from the indirect look-up.
  auto Draw = [&](bool bBump) {
    GXSoftTest::TearDown();
    GXSoftTest::SetUp();
    ClearEfb(kBack, 0xFFFFFF);
    FGXDeferredState& State = Device->DeferredState;
    FGXDeferredState::FGXInternalState& P = State.Pending;
    P.ZCompareEnable = 1, P.ZCompareFunc = GX_LEQUAL, P.ZUpdateEnable = 1, P.CullMode = GX_CULL_NONE;
    P.BlendType = GX_BM_NONE, P.SrcFactor = GX_BL_ONE, P.DstFactor = GX_BL_ZERO, P.LogicOp = GX_LO_CLEAR;
    // Both set-ups take the same id here, since the pixel stages depend on the indirect matrix
    // that the vertex set-up loads.
    P.PixelShaderId = P.VertexShaderId = 226;
    State.Committed.HasColor0 = 1;
    const FPlane Scale = g_TexCoordScale[0];
    // The scale is read while the vertex set-up runs and is restored right after it, before the
    // pixel commit.
    g_TexCoordScale[0] = FPlane(1.f, 0.f, 0.f, 0.f);
    State.UpdateVSState();
    g_TexCoordScale[0] = Scale;
    State.CommitPixelShader();
    // Map 0 the bump map (its red and green the offsets), map 3 the reflection.
    LoadRowMaps(kSweep);
    // The flat version is made by switching the first three stages back to direct look-ups after
    // the commit, which leaves the rest of the set-up as the renderer programmed it.
    if (!bBump)
      for (uint32_t Stage = 0; Stage < 3; Stage++) GXSetTevDirect(GXTevStageID(Stage));
    DrawQuad(kQ0, kQ0, kQ0 + kQSize, kQ0 + kQSize, -0.5f, kVertex);
    // Hashes just the quad's own area, so the cleared background plays no part in the comparison.
    return HashRegion(kQ0, kQ0, kQSize, kQSize);
  };
  const uint64_t Flat = Draw(false);
  // The bumped draw must be the second one: Check below looks at the image left by the last draw,
  // and its hash is that of the bumped water.
  const uint64_t Bumped = Draw(true);
  EXPECT_NE(Bumped, Flat) << "the bump map moves the reflection";
  Check("bumped-water", 0x15d57e98e3ebab25ull);
}

}  // namespace
