// The deferred GX state's commit steps, read back from the GX front end's state
// and the count of texture loads.
#include "GXRender/DeferredState.h"

#include "GXRender/GXResourceKinds.h"
#include "GXRender/VertexData.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXState.h"

#include "Tests/GXRender/ComponentStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {


// Fills the Pending side of one FGXDeferredState, runs a single commit step, and compares what
// reached the GX front end, or the Committed copy, with expected values. GXGetState() shows the
// registers and matrix memory, while State.Committed shows what the state remembers for its next
// comparison. Vertex tests go through CommitComponents, which builds a declaration from a bare
// component list; the others set transforms or textures themselves. Tests that commit repeatedly
// depend on the order of their steps, because a commit acts on what changed since the one before.
class GXDeferredStateTest : public testing::Test {
protected:
  void SetUp() override {
    GXInit(Fifo, sizeof(Fifo));
    State.Init(nullptr);
  }
  // Binds one stream of the components at Base with Stride and commits the streams.
  void CommitComponents(std::vector<FVertexComponent> Components, DWORD Stride = 32, bool bDirect = false) {
    // Stream lives only for this call, while Pending keeps pointing at Declaration, which is
    // therefore a fixture member.
    FComponentStream Stream(std::move(Components));
    FVertexStream* Streams[] = {&Stream};
    Declaration.Set(Streams, 1);
    State.Pending.Declaration = &Declaration;
    // Expected stream bases are this address plus the byte offset of the component, so a second
    // Float3 lies at Vertices + 12.
    State.SetStreamSource(0, Vertices, Stride);
    State.Pending.DirectVertices = bDirect;
    State.CommitStreams();
  }
  // GX requires the FIFO to start on a 32-byte boundary and its size to be a multiple of 32.
  alignas(32) uint8_t Fifo[0x10000];
  // Following Fifo directly, this also starts on a 32-byte boundary, as GX wants for texture
  // images; the texture test uses it as one. Keep that placement if members are added.
  BYTE Vertices[256] = {};
  FGXVertexDeclaration Declaration;
  FGXDeferredState State;
};

TEST_F(GXDeferredStateTest, InitBuildsTheRampTextureAndTheConstantBuffersOnce) {
  ASSERT_EQ(gpAlphaTexObj, &gAlphaTexObj);
  EXPECT_EQ(GXGetTexObjWidth(gpAlphaTexObj), 4);
  EXPECT_EQ(GXGetTexObjFmt(gpAlphaTexObj), GX_TF_IA8);
  FPlane* const VS = State.Pending.VSConstants;
  ASSERT_NE(VS, nullptr);
  ASSERT_NE(State.Pending.PSConstants, nullptr);
  // A second Init must keep the constant buffers, so pointers taken before it, such as VS, still
  // hold.
  State.Init(nullptr);
  EXPECT_EQ(State.Pending.VSConstants, VS);
  EXPECT_EQ(State.Committed.VSConstants, nullptr) << "the committed copy only borrows the buffers";
  // The scale brings a byte-range value into texture space: 255 x 1/255 = 1.
  EXPECT_FLOAT_EQ(gAlphaTexUVMatrix.M[0][0], 1.f / 255.f);
  EXPECT_FLOAT_EQ(gAlphaTexUVMatrix.M[2][2], 0.f);
}

TEST_F(GXDeferredStateTest, ProjectionKindFollowsElementThreeThreeExactly) {
  FMatrix Perspective = FMatrix::Identity;
  // Identity leaves 1 here, which would select the orthographic path; exactly 0 selects
  // perspective.
  Perspective.M[3][3] = 0.f;
  Perspective.M[2][3] = 1.f;
  Perspective.M[2][2] = 0.25f;
  Perspective.M[3][2] = -2.f;
  State.SetTransform(GXTS_CameraToScreen, &Perspective);
  State.CommitTransforms();
  EXPECT_EQ(GXGetState().ProjectionType, GX_PERSPECTIVE);
  EXPECT_FLOAT_EQ(GXGetState().Projection[2][2], 0.75f);
  EXPECT_FLOAT_EQ(GXGetState().Projection[3][2], -1.f) << "the transposed [2][3] negated";
  FMatrix AlmostOrtho = Perspective;
  // Tiny but not zero: a comparison with a tolerance would still call this perspective. Nothing
  // else in the matrix changes, yet the same 0.25 at [2][2] now gives -0.25 instead of 0.75, since
  // each kind converts depth its own way.
  AlmostOrtho.M[3][3] = 1e-30f;
  State.SetTransform(GXTS_CameraToScreen, &AlmostOrtho);
  State.CommitTransforms();
  EXPECT_EQ(GXGetState().ProjectionType, GX_ORTHOGRAPHIC);
  EXPECT_FLOAT_EQ(GXGetState().Projection[2][2], -0.25f);
  EXPECT_FLOAT_EQ(GXGetState().Projection[2][3], -1.f);
}

TEST_F(GXDeferredStateTest, OnlyDirtyMatricesAreLoadedAndTheCameraZRowIsNegated) {
  FMatrix Texture = FMatrix::Identity;
  State.SetTransform(EGXTransformState(GXTS_Texture0 + 2), &Texture);
  const Mtx Marker = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
  // The nines are a sentinel written behind the deferred state's back; they survive the commit
  // only if position matrix 0 isn't reloaded.
  GXLoadPosMtxImm(Marker, GX_PNMTX0);
  State.CommitTransforms();
  EXPECT_EQ(State.Pending.DirtyTransforms, 0u);
  EXPECT_FLOAT_EQ(GXGetState().MatrixMemory[0][0], 9.f) << "a texture matrix alone loads no position matrix";

  FMatrix World = FMatrix::Identity;
  World.M[3][0] = 5.f;  // a translation by x 5 (row vectors)
  FMatrix View = FMatrix::Identity;
  View.M[3][2] = 10.f;  // the camera 10 in front
  State.SetTransform(GXTS_LocalToWorld, &World);
  State.SetTransform(GXTS_WorldToCamera, &View);
  State.CommitTransforms();
  const auto& M = GXGetState().MatrixMemory;  // rows 0 ... 2: position matrix 0
  // The translation moves from row 3 of the row-vector matrix to column 3 of the GX one. Z negates
  // as a whole row, because a GX camera looks down negative Z: 1 becomes -1 and the view's 10
  // becomes -10.
  EXPECT_FLOAT_EQ(M[0][3], 5.f);
  EXPECT_FLOAT_EQ(M[2][2], -1.f);
  EXPECT_FLOAT_EQ(M[2][3], -10.f);
  EXPECT_FLOAT_EQ(GXGetState().NormalMemory[2][2], -1.f);
}

TEST_F(GXDeferredStateTest, ATextureIsLoadedOnlyWhenTheBoundTextureChanges) {
  FGXTexture Texture(nullptr, nullptr);
  Texture.TexObj = static_cast<GXTexObj*>(appMalloc(sizeof(GXTexObj)));
  GXInitTexObj(Texture.TexObj, Vertices, 4, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  // It never gets a TexObj, so binding it changes the committed pointer without loading anything.
  FGXTexture NoObject(nullptr, nullptr);
  // Texture map 0 over a sequence of binds, and the loads each commit makes.
  const struct {
    FGXTexture* Bound;
    uint64_t Loads;
  } Steps[] = {{&Texture, 1}, {&Texture, 0}, {nullptr, 0}, {&Texture, 1}, {&NoObject, 0}, {&NoObject, 0}};
  // The steps share one state, so their order matters: the fourth loads the same texture again
  // because the null bind before it replaced the remembered pointer.
  for (const auto& Step : Steps) {
    State.Pending.Textures[0] = Step.Bound;
    // The load counter is a running total, hence the difference around each commit.
    const uint64_t Before = HostGXLoadTexObjCount();
    State.CommitTextures();
    EXPECT_EQ(HostGXLoadTexObjCount() - Before, Step.Loads);
    EXPECT_EQ(State.Committed.Textures[0], Step.Bound);
  }
}

TEST_F(GXDeferredStateTest, TheNormalTravelsInsideTheNormalBinormalTangentTriple) {
  // Three Float3 components put the normal at byte 12 and function 14 at byte 24. The latter
  // switches the vertex to NBT, and GX takes either NRM or NBT, not both.
  CommitComponents({{CT_Float3, FVF_Position}, {CT_Float3, FVF_Normal}, {CT_Float3, EFixedVertexFunction(14)},
                    {CT_Float2, FVF_TexCoord0}, {CT_Float2, EFixedVertexFunction(6)}});
  const GXState& G = GXGetState();
  EXPECT_EQ(G.VtxDesc[GX_VA_POS], GX_INDEX16);
  EXPECT_EQ(G.VtxDesc[GX_VA_NBT], GX_INDEX16);
  EXPECT_EQ(G.VtxDesc[GX_VA_TEX0], GX_INDEX16);
  EXPECT_EQ(G.VtxDesc[GX_VA_TEX1], GX_INDEX16);
  EXPECT_EQ(G.VtxDesc[GX_VA_NRM], GX_NONE);
  EXPECT_EQ(State.Committed.HasNormal, 0u);
  EXPECT_EQ(State.Committed.HasNBT, 1u);
  EXPECT_EQ(State.Committed.HasTexCoord[1], 1u);
  EXPECT_EQ(State.Committed.Streams[GX_VA_NRM + 0].Base, Vertices + 12) << "recorded before the triple took over";
  EXPECT_EQ(State.Committed.Streams[GX_VA_NBT].Base, Vertices + 24);
}

TEST_F(GXDeferredStateTest, TheDistanceFadeTakesTheNextFreeTextureCoordinate) {
  CommitComponents({{CT_Float3, FVF_Position}, {CT_Float2, FVF_TexCoord0}, {CT_Float2, EFixedVertexFunction(6)},
                    {CT_Float1, FVF_DistanceFade}});
  EXPECT_EQ(State.Committed.DistanceFadeAttr, DWORD(GX_VA_TEX2));
  EXPECT_EQ(GXGetState().VtxFmt[GX_VTXFMT0][GX_VA_TEX2].CompCount, GX_TEX_S);
  // Free is judged in component order: after two coordinate sets the fade got TEX2, but listed
  // first it gets TEX0. The result also shows that the count restarts with each commit.
  CommitComponents({{CT_Float1, FVF_DistanceFade}, {CT_Float2, FVF_TexCoord0}});
  EXPECT_EQ(State.Committed.DistanceFadeAttr, DWORD(GX_VA_TEX0));
  EXPECT_EQ(State.Committed.HasDistanceFade, 1u);
}

TEST_F(GXDeferredStateTest, AttributesAreDirectForTheDynamicStreamAndStridesKeepEightBits) {
  // Only the low eight bits of the stride reach the array register: 0x10C becomes 0x0C.
  CommitComponents({{CT_Float3, FVF_Position}, {CT_Color, FVF_Diffuse}}, 0x10C, true);
  const GXState& G = GXGetState();
  EXPECT_EQ(G.VtxDesc[GX_VA_POS], GX_DIRECT);
  EXPECT_EQ(G.VtxDesc[GX_VA_CLR0], GX_DIRECT);
  EXPECT_EQ(G.Arrays[GX_VA_POS].Stride, 0x0C);
  EXPECT_EQ(G.VtxFmt[GX_VTXFMT0][GX_VA_CLR0].CompType, GX_RGBA8);
  EXPECT_EQ(State.Committed.DirectVertices, 1u);
}

TEST_F(GXDeferredStateTest, ComponentTypesMapToGXTypesAndSkinStreamsToPrivateAttributes) {
  CommitComponents({{CT_PackedTerrainPosition, FVF_Position}, {CT_PackedTerrainColor, FVF_Diffuse},
                    {CT_PackedNormal3, FVF_Normal}, {CT_PackedUV, FVF_TexCoord0}, {CT_Float3, FVF_BlendWeights},
                    {CT_Byte, FVF_BlendIndices}, {CT_Float3, FVF_Binormal}});
  const GXState& G = GXGetState();
  EXPECT_EQ(G.VtxFmt[GX_VTXFMT0][GX_VA_POS].CompType, GX_S16);
  // A three-byte colour: count 0 and type 1 are RGB8 for a colour attribute.
  EXPECT_EQ(G.VtxFmt[GX_VTXFMT0][GX_VA_CLR0].CompType, GX_RGB8);
  EXPECT_EQ(G.VtxFmt[GX_VTXFMT0][GX_VA_CLR0].CompCount, 0);
  EXPECT_EQ(G.VtxFmt[GX_VTXFMT0][GX_VA_NRM].CompType, GX_S8);
  EXPECT_EQ(G.VtxFmt[GX_VTXFMT0][GX_VA_TEX0].CompType, GX_S16);
  // Weights and indices have no GX vertex attribute, so they are checked through the Committed
  // streams rather than the vertex descriptors. The binormal, without function 14 beside it, lands
  // in the extra vector instead of an NBT triple.
  EXPECT_EQ(State.Committed.HasSkinStreams, 1u);
  EXPECT_EQ(State.Committed.HasExtraVector, 1u);
  EXPECT_NE(State.Committed.Streams[GX_VA_SKINWEIGHTS].Base, nullptr);
  EXPECT_NE(State.Committed.Streams[GX_VA_SKININDICES].Base, nullptr);
  EXPECT_NE(State.Committed.Streams[GX_VA_EXTRAVECTOR].Base, nullptr);
}

}  // namespace
