// Material translation, the draw calls and shader constants of the GX render
// interface, drawn into a recording back end: passes by precedence, final
// blends and texture modifiers, pass-by-pass draws, index limits, display lists
// per vertex layout, and the constant evaluator's types.
#include "Core/Foundation/MallocOrb.h"
#include "Core/Foundation/VertexStream.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/TexModifier.h"
#include "Engine/Render/Texture.h"
#include "GXRender/GXRenderDevice.h"
#include "GXRender/GXResourceKinds.h"
#include "GXRender/RenderLimits.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"

#include "Tests/GXRender/LockedDeviceTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Makes a T in the transient package, which every engine object built in these tests shares, so
// that no test has to set up a package of its own.
template <class T>
T* New() {
  return ConstructObject<T>(T::StaticClass(), UObject::GetTransientPackage());
}

// Vertices of float components (one per function), copied into the ring or
// read from a cached copy.
class FFloatStream : public FVertexStream {
public:
  FFloatStream(std::vector<FVertexComponent> InComponents, INT InVertices) : Components(std::move(InComponents)) {
    // The stride is the sum of the component sizes: 12 for a Float3, 8 for a Float2 and 4 for
    // every other type. Position alone gives 12, position with normal 24.
    for (const FVertexComponent& C : Components) Stride += C.Type == CT_Float3 ? 12 : C.Type == CT_Float2 ? 8 : 4;
    Data.resize(size_t(Stride) * InVertices);
    for (size_t i = 0; i < Data.size() / 4; i++) {
      // The floats run 0, 0.25 up to 1.5 and then repeat every seven, so a recorded vertex can be
      // told from its neighbours. With positions only, vertex v has X = 0.25 * ((3 * v) % 7).
      const FLOAT F = FLOAT(i % 7) * 0.25f;
      memcpy(&Data[i * 4], &F, 4);
    }
  }
  INT GetStride() override { return Stride; }
  INT GetSize() override { return INT(Data.size()); }
  // Writes one entry per component into Out without a bound, so the caller's array must have room
  // for all of them. The result is the number written.
  INT GetComponents(FVertexComponent* Out) override {
    for (size_t i = 0; i < Components.size(); i++) Out[i] = Components[i];
    return INT(Components.size());
  }
  void GetStreamData(void* Dest) override { memcpy(Dest, Data.data(), Data.size()); }
  std::vector<FVertexComponent> Components;
  std::vector<BYTE> Data;
  INT Stride = 0;
};

// The element type sets the index size reported to the device: _WORD gives 16-bit indices and
// DWORD 32-bit ones.
template <class TIndex>
class FIndices : public FIndexBuffer {
public:
  explicit FIndices(std::vector<TIndex> In) : Values(std::move(In)) {}
  INT GetSize() override { return INT(Values.size() * sizeof(TIndex)); }
  INT GetIndexSize() override { return INT(sizeof(TIndex)); }
  void GetContents(void* Dest) override { memcpy(Dest, Values.data(), Values.size() * sizeof(TIndex)); }
  std::vector<TIndex> Values;
};

class FDrawnDisplayList : public FDisplayList {};

class GXMaterialDrawTest : public GXLockedDeviceTest {
protected:
  void SetUp() override {
    GXInit(Fifo.data(), uint32_t(Fifo.size()));
    // The recorder is installed before the base class locks the device, so everything from the
    // lock onwards reaches it.
    GXSetBackEnd(&Recorder);
    GXLockedDeviceTest::SetUp();
    // The light count is a global and could still hold a value from earlier code, so each test
    // starts from none.
    g_NumLights = 0;
  }
  void TearDown() override {
    // The base class unlocks and flushes the device first, while the recorder is still in place.
    // Only then is it detached, since GX would otherwise keep a pointer to a member of a destroyed
    // fixture.
    GXLockedDeviceTest::TearDown();
    GXSetBackEnd(nullptr);
  }

  // A shader material of Passes passes (vertex and pixel shader ids 100 + p),
  // usage Usage, and one texture slot per pass when Textured.
  UZulShaderMaterial* ShaderMaterial(INT Passes, BYTE Usage = 0, UMaterial* Texture = nullptr) {
    UZulShader* Shader = New<UZulShader>();
    Shader->NumPasses = Passes;
    Shader->GeometryType = Usage;
    UZulShaderMaterial* M = New<UZulShaderMaterial>();
    M->Shader = Shader;
    for (INT p = 0; p < Passes; p++) {
      UZulVertexShader* VS = New<UZulVertexShader>();
      // The instances have to exist before an id can be stored in them. Each pass gets its own id,
      // so the id committed last tells which pass was drawn last.
      VS->CreateShaderInstances();
      VS->Instances(0)->ShaderId = 100 + p;
      UZulPixelShader* PS = New<UZulPixelShader>();
      PS->CreateShaderInstances();
      PS->Instance->ShaderId = 100 + p;
      Shader->VertexShaders.AddItem(VS);
      Shader->PixelShaders.AddItem(PS);
      // A zeroed state defines nothing special for the pass. Tests that need more change
      // Shader->RenderStates before they call SetMaterial.
      FZulRenderState State{};
      Shader->RenderStates.AddItem(State);
      // Placement new on the array appends a list and constructs it in place. The pass gets its
      // list even without a texture, in which case the list stays empty.
      FZulTextureList* List = ::new (M->Textures) FZulTextureList;
      if (Texture) List->Textures.AddItem(Texture);
    }
    return M;
  }

  // Four position-only vertices in the ring and 16-bit indices, bound.
  void BindQuad(FFloatStream& Stream, FIndexBuffer& Indices) {
    // The vertices go through the ring, unlike those set with SetVertexStreams, which are read
    // from a cached copy.
    RI->SetDynamicStream(&Stream);
    RI->SetIndexBuffer(&Indices, 0);
  }

  // The memory GXInit uses as its command FIFO. It is a member so that it lasts as long as the
  // fixture's device.
  std::vector<uint8_t> Fifo = std::vector<uint8_t>(0x10000);
  // Collects one entry in Draws per draw call. The entries add up over a test, so tests that count
  // draws again clear them first.
  GXRecordingBackEnd Recorder;
};

const std::vector<FVertexComponent> kPosition = {{CT_Float3, FVF_Position}};

TEST_F(GXMaterialDrawTest, EveryPassDrawsOnceAndNothingDrawsWithoutATranslatedMaterial) {
  FFloatStream Stream(kPosition, 4);
  FIndices<_WORD> Indices({0, 1, 2, 1, 3, 2});
  BindQuad(Stream, Indices);
  // Two triangles take six indices. The fourth argument is the first index to read, and the last
  // two are the lowest and highest vertex the indices name.
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, 0, 0, 3);
  EXPECT_TRUE(Recorder.Draws.empty()) << "no SetMaterial";

  UTexture* Bitmap = New<UTexture>();
  // Starts at a value no translation gives, so the check shows that SetMaterial wrote the count.
  INT Passes = -1;
  RI->SetMaterial(0, Bitmap, nullptr, nullptr, &Passes);
  EXPECT_EQ(Passes, 1);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, 0, 0, 3);
  EXPECT_TRUE(Recorder.Draws.empty()) << "a bitmap alone is no surface";

  RI->SetMaterial(0, ShaderMaterial(3), nullptr, nullptr, &Passes);
  EXPECT_EQ(Passes, 3);
  BindQuad(Stream, Indices);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, 0, 0, 3);
  ASSERT_EQ(Recorder.Draws.size(), 3u);
  // Each pass sends the whole quad again: six vertices, though only four different ones exist.
  for (INT p = 0; p < 3; p++) {
    EXPECT_EQ(Recorder.Draws[p].Vertices.size(), 6u);
    EXPECT_EQ(Recorder.Draws[p].Primitive, GX_TRIANGLES);
  }
  EXPECT_EQ(Device->DeferredState.Committed.PixelShaderId, 102u) << "the last pass was committed last";
  // After the last pass the draw sync token in the GX state is the device's token for its dynamic
  // vertices.
  EXPECT_EQ(GXGetState().DrawSyncToken, Device->DynamicVertexToken);
}

TEST_F(GXMaterialDrawTest, AStripOfTenSendsTwelveIndexedVerticesThenTheToken) {
  FFloatStream Stream(kPosition, 12);
  // A strip of n triangles needs n + 2 indices, so ten triangles take all twelve and the highest
  // vertex is 11.
  std::vector<_WORD> Twelve;
  for (_WORD i = 0; i < 12; i++) Twelve.push_back(i);
  FIndices<_WORD> Indices(Twelve);
  FVertexStreamMap Map;
  Map.NumStreams = 1;
  Map.Streams[0] = &Stream;
  RI->SetMaterial(0, ShaderMaterial(1));
  RI->SetVertexStreams(Map);
  RI->SetIndexBuffer(&Indices, 0);
  // An arbitrary value set by hand, so the check below shows that the draw sends this field as its
  // token.
  Device->DynamicVertexToken = 77;
  RI->DrawIndexedPrimitive(0, PT_TriangleStrip, 10, 0, 0, 11);
  ASSERT_EQ(Recorder.Draws.size(), 1u);
  EXPECT_EQ(Recorder.Draws[0].Primitive, GX_TRIANGLESTRIP);
  EXPECT_EQ(Recorder.Draws[0].Vertices.size(), 12u);
  EXPECT_EQ(GXGetState().VtxDesc[GX_VA_POS], GX_INDEX16);
  EXPECT_EQ(GXGetState().DrawSyncToken, 77);
  // Float 15 of the data is vertex 5's X: 15 % 7 = 1, giving 0.25.
  EXPECT_EQ(Recorder.Draws[0].Vertices[5].Position[0], 0.25f * ((5 * 3) % 7)) << "vertex 5 read from its array";
}

// Dynamic vertices the ring cannot hold are not drawn (nor are the previous
// ones drawn in their place) until vertices are bound again; an absent stream
// in a stream map is skipped.
TEST_F(GXMaterialDrawTest, VerticesTheRingRefusesAreNotDrawnAndAnAbsentStreamIsSkipped) {
  FIndices<_WORD> Indices({0, 1, 2, 1, 3, 2});
  RI->SetMaterial(0, ShaderMaterial(1));
  struct FCase {
    INT Vertices;  // of 12 bytes each
    size_t Draws;
  };
  // The division rounds down, so one vertex more than this is always larger than the ring.
  const INT RingVertices = FGXCircularVertexBuffer::BufferSize / 12;
  // The last case draws again after two refusals, which shows that a refusal does not outlast the
  // next successful bind.
  const FCase Cases[] = {{4, 1}, {RingVertices + 1, 0}, {40000 * 4, 0}, {6, 1}};
  for (const FCase& C : Cases) {
    // A good quad is bound first in every case. If a refused stream left it bound, the draw below
    // would record one entry instead of none.
    FFloatStream Quad(kPosition, 4);
    BindQuad(Quad, Indices);
    FFloatStream Stream(kPosition, C.Vertices);
    Recorder.Draws.clear();
    BindQuad(Stream, Indices);
    RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, 0, 0, 3);
    EXPECT_EQ(Recorder.Draws.size(), C.Draws) << C.Vertices;
  }

  FFloatStream Stream(kPosition, 4);
  FVertexStreamMap Map;
  // The map counts two streams but the second is null. The declaration therefore ends up with the
  // single position element of the first.
  Map.NumStreams = 2;
  Map.Streams[0] = &Stream;
  Map.Streams[1] = nullptr;
  RI->SetVertexStreams(Map);
  RI->SetIndexBuffer(&Indices, 0);
  Recorder.Draws.clear();
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, 0, 0, 3);
  EXPECT_EQ(Recorder.Draws.size(), 1u) << "drawn from the stream that is there";
  EXPECT_EQ(Device->VertexDeclaration->GetNumElements(), 1);
}

TEST_F(GXMaterialDrawTest, CommitStateCommitsOnlyUnderASinglePassMaterial) {
  // CommitState has no pass argument, so with two passes there is no single one to commit, and
  // both the applied pass and the committed shader ids stay untouched.
  RI->SetMaterial(0, ShaderMaterial(2));
  RI->CommitState(0x7F1);
  EXPECT_EQ(RI->LastAppliedPass, nullptr) << "two passes: nothing committed";
  EXPECT_EQ(Device->DeferredState.Committed.VertexShaderId, 0u);
  RI->SetMaterial(0, ShaderMaterial(1));
  RI->CommitState(CM_Material | CM_VertexShader | CM_PixelShader);
  // The applied pass is remembered as a pointer into the pool, not as a copy.
  EXPECT_EQ(RI->LastAppliedPass, &RI->MaterialPassPool.Passes[0]);
  EXPECT_EQ(Device->DeferredState.Committed.VertexShaderId, 100u);
  EXPECT_EQ(Device->DeferredState.Committed.PixelShaderId, 100u);
}

TEST_F(GXMaterialDrawTest, DrawsPastTheBoundDataOrWithAnOversizedIndexDrawNothing) {
  RI->SetMaterial(0, ShaderMaterial(1));
  FFloatStream Stream(kPosition, 4);
  FIndices<_WORD> Indices({0, 1, 2, 1, 3, 2});
  // The counter is shared by the whole process, so only its growth is checked.
  const INT Before = GXRenderLimitExceededCount(EGXRenderLimit::IndicesPastData);
  BindQuad(Stream, Indices);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 3, 0, 0, 3);  // 9 indices of 6
  // Six indices starting at 1 end at index 6, but the buffer holds only 0 to 5.
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 2, 1, 0, 3);  // from 1: one past
  FIndices<_WORD> FarVertex({0, 1, 4});
  BindQuad(Stream, FarVertex);
  // The index buffer itself is long enough here. It is the vertex number that fails, as four
  // vertices are numbered 0 to 3.
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 1, 0, 0, 4);  // vertex 4 of 4
  EXPECT_TRUE(Recorder.Draws.empty());
  EXPECT_EQ(GXRenderLimitExceededCount(EGXRenderLimit::IndicesPastData), Before + 3);

  // 70000 does not fit the 16 bits a GX index can hold, so the whole draw is dropped rather than
  // the index cut to another vertex.
  FIndices<DWORD> Wide({0, 1, 70000});
  BindQuad(Stream, Wide);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 1, 0, 0, 3);
  EXPECT_TRUE(Recorder.Draws.empty()) << "an index above 65535";
  FIndices<DWORD> WideInRange({0, 1, 3});
  BindQuad(Stream, WideInRange);
  RI->DrawIndexedPrimitive(0, PT_TriangleList, 1, 0, 0, 3);
  ASSERT_EQ(Recorder.Draws.size(), 1u) << "32-bit indices read at their own size";
  // Vertex 3's X is float 9: 9 % 7 = 2, giving 0.5. Read as 16-bit indices, the third entry would
  // be half of the second value, 1, and could not name vertex 3.
  EXPECT_EQ(Recorder.Draws[0].Vertices[2].Position[0], 0.25f * ((3 * 3) % 7)) << "vertex 3";
}

TEST_F(GXMaterialDrawTest, ADisplayListHoldsOneCompiledListPerVertexLayout) {
  RI->SetMaterial(0, ShaderMaterial(1));
  FFloatStream Plain({{CT_Float3, FVF_Position}, {CT_Float3, FVF_Normal}}, 4);
  FFloatStream Tangents({{CT_Float3, FVF_Position}, {CT_Float3, FVF_Normal}, {CT_Float3, FVF_Tangent}}, 4);
  FIndices<_WORD> Indices({0, 1, 2});
  FDrawnDisplayList List;
  // The layouts come in the order 24 bytes, 36 bytes, 24 bytes. The third draw finds the list
  // compiled by the first, so three draws leave two lists.
  for (FFloatStream* Stream : {&Plain, &Tangents, &Plain}) {
    FVertexStreamMap Map;
    Map.NumStreams = 1;
    Map.Streams[0] = Stream;
    RI->SetVertexStreams(Map);
    RI->SetIndexBuffer(&Indices, 0);
    RI->SetDisplayList(&List);
    RI->DrawIndexedPrimitive(0, PT_TriangleList, 1, 0, 0, 2);
  }
  FGXDisplayList* Copy = static_cast<FGXDisplayList*>(Device->GetCachedResource(List.GetCacheID(), CH_DisplayList));
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->Lists.Num(), 2);
  EXPECT_EQ(Recorder.Draws.size(), 3u);
  EXPECT_GT(Copy->CalculateFootprint(), 0);
  // The compiled lists belong to one revision of the display list. Caching it again after the
  // revision changes empties the same cached object, so Copy still points at it.
  List.IncRevision();
  RI->CacheDisplayList(&List);
  EXPECT_EQ(Copy->Lists.Num(), 0) << "a new revision drops the compiled lists";
}

// The translation's tables.

TEST_F(GXMaterialDrawTest, AFinalBlendChangesOnlyTheFirstPass) {
  UFinalBlend* Final = New<UFinalBlend>();
  // Blend mode 3 becomes source factor one and destination factor inverse source alpha, with a fog
  // colour of its own in place of the scene's.
  Final->FrameBufferBlending = 3;
  // Only the depth test flag is set. Without a depth write flag the first pass writes no depth.
  Final->FinalBlendFlags = UFinalBlend::bZTest;
  Final->Material = ShaderMaterial(2);
  RI->SetMaterial(0, Final);
  const FGXMaterialState& First = RI->MaterialPassPool.Passes[0];
  EXPECT_EQ(First.Blending, 1u);
  EXPECT_EQ(First.SrcFactor, DWORD(GX_BL_ONE));
  EXPECT_EQ(First.DstFactor, DWORD(GX_BL_INVSRCALPHA));
  EXPECT_EQ(First.OverrideFogColor, 1u);
  EXPECT_EQ(First.FogColor.A + First.FogColor.R, 0);
  EXPECT_EQ(First.ZWrite, 0u);
  // The second pass keeps what its own zeroed render state gives: no blending and no fog override.
  const FGXMaterialState& Second = RI->MaterialPassPool.Passes[1];
  EXPECT_EQ(Second.Blending, 0u);
  EXPECT_EQ(Second.OverrideFogColor, 0u);
}

TEST_F(GXMaterialDrawTest, OverridesWinOverPassDefinitionsWhichWinOverTheTemplate) {
  UZulShaderMaterial* M = ShaderMaterial(1);
  // The pass asks for depth writes and the material's override forbids them, so the result shows
  // which wins. The pass says nothing about the depth function, which therefore falls through to
  // the template.
  M->Shader->RenderStates(0).ZWrite = 1;
  M->Shader->RenderStates(0).AlphaFunction = 5;
  M->Shader->RenderStates(0).AlphaRef = 255;
  M->ZWriteOverride = 2;
  RI->SetMaterial(0, M);
  const FGXMaterialState& Pass = RI->MaterialPassPool.Passes[0];
  EXPECT_EQ(Pass.ZWrite, 0u) << "override 2 writes no depth";
  EXPECT_EQ(Pass.AlphaTest, 1u);
  EXPECT_EQ(Pass.AlphaFunc, DWORD(GX_GREATER));
  EXPECT_EQ(Pass.ZFunc, DWORD(GX_LEQUAL)) << "the template's";

  // An AlphaRef of 255 under a scale of 128 comes out as 128. Dividing by 256 and truncating would
  // give 127.
  RI->SetAlphaRefScale(128);
  RI->SetMaterialBlending(&RI->MaterialPassPool.Passes[0], GX_CULL_BACK);
  EXPECT_EQ(Device->DeferredState.Pending.AlphaRef, 128);
  EXPECT_EQ(Device->DeferredState.Pending.CullMode, DWORD(GX_CULL_BACK));
}

TEST_F(GXMaterialDrawTest, AUsageCodeOfAnotherShaderLeavesOneTemplatePass) {
  INT Passes = -1;
  // The usage asked for is 3 but the shader is made for 1, so its two passes are not translated.
  // The pool gets one copy of the template instead, and MaterialChanged stays 0.
  RI->SetMaterial(3, ShaderMaterial(2, 1), nullptr, nullptr, &Passes);
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(RI->MaterialChanged, 0u);
  EXPECT_EQ(RI->MaterialPassPool.Passes[0].VertexShaderId, RI->MaterialTemplate.VertexShaderId);
  RI->SetMaterial(1, ShaderMaterial(2, 1), nullptr, nullptr, &Passes);
  EXPECT_EQ(Passes, 2);
  EXPECT_EQ(RI->MaterialChanged, 1u);
}

TEST_F(GXMaterialDrawTest, TextureModifierSourcesSetTheStageMatrix) {
  UTexture* Bitmap = New<UTexture>();
  UTexCoordSource* Keep = New<UTexCoordSource>();
  Keep->TexCoordSource = 13;
  Keep->Material = Bitmap;
  RI->SetMaterial(0, ShaderMaterial(1, 0, Keep));
  ASSERT_EQ(RI->MaterialPassPool.Passes[0].StageCount, 1);
  EXPECT_EQ(RI->MaterialPassPool.Passes[0].Stages[0].UseMatrix, 0u) << "source 13 leaves no matrix";
  EXPECT_NE(RI->MaterialPassPool.Passes[0].Stages[0].Texture, nullptr);

  FGXModifierInfo Info(FColor(0, 0, 0, 0));
  Info.ModifyTextureTransforms = 1;
  FGXMaterialStateStage Stage;
  // An identity view moved by 5 along X. Its inverse has -5 in M[3][0], as source 8 gives, and its
  // transpose has the 5 in M[0][3] with 0 in M[3][0], as source 10 gives.
  FMatrix View = FMatrix::Identity;
  View.M[3][0] = 5.f;
  RI->SetTransform(TT_WorldToCamera, View);
  const struct {
    BYTE Source;
    DWORD UseMatrix;
    FLOAT M30;  // of the stage matrix
  } Cases[] = {{0, 0, 0.f}, {8, 1, -5.f}, {9, 0, 0.f}, {10, 1, 0.f}, {13, 0, 0.f}, {14, 1, 0.f}};
  for (const auto& C : Cases) {
    // A fresh stage for each case, so a matrix set by the one before cannot pass for this one's.
    Stage = FGXMaterialStateStage();
    Info.TexCoordSource = C.Source;
    RI->ApplyTexModifier(Stage, &Info);
    EXPECT_EQ(Stage.UseMatrix, C.UseMatrix) << int(C.Source);
    if (C.UseMatrix) {
      EXPECT_FLOAT_EQ(Stage.Matrix.M[3][0], C.M30) << int(C.Source);
    }
  }
  // The table looks only at M[3][0], which is 0 for both sources 10 and 14, so source 10 is
  // applied once more to check where the translation went.
  Stage = FGXMaterialStateStage();
  Info.TexCoordSource = 10;
  RI->ApplyTexModifier(Stage, &Info);
  EXPECT_FLOAT_EQ(Stage.Matrix.M[0][3], 5.f) << "source 10: the view transposed";
}

// Shader constants.

FZulShaderVariable Variable(BYTE Register, BYTE Type, FPlane Value = FPlane(0, 0, 0, 0)) {
  // The braces zero every field that is not set below.
  FZulShaderVariable V{};
  V.Register = Register;
  V.Kind = Type;
  V.Value = Value;
  return V;
}

TEST_F(GXMaterialDrawTest, BonesWithoutABaseVariableWriteTheirHeaderToRegisterZero) {
  FGXDeferredState& D = Device->DeferredState;
  FPlane* Out = D.Pending.VSConstants;
  ASSERT_NE(Out, nullptr);
  g_BoneTableUsed = 0;
  const FZulShaderVariable Vars[] = {Variable(10, 74)};
  // The result is one past the highest register written. With no bone table, kind 74 writes one
  // identity matrix of three planes at 10 to 12, giving 13.
  EXPECT_EQ(D.ProcessShaderVariables(Out, Vars, 1, 0, nullptr), 13);
  EXPECT_EQ(Out[0].X, 1.f);
  // Y of the header is the register where the bones begin: 10 here, 20 in the second half.
  EXPECT_EQ(Out[0].Y, 10.f);
  EXPECT_EQ(Out[10].X, 1.f);
  EXPECT_EQ(Out[12].Z, 1.f);

  // A bone table: bone 1's name stands in master slot 3.
  for (INT i = 0; i < 4; i++) g_MasterBoneNames[i] = FName(i == 3 ? "Spine" : "Other", FNAME_Add);
  g_BoneNames[1] = FName("Spine", FNAME_Add);
  g_NumMasterBoneNames = 4;
  // Each master bone takes three planes, so slot 3 fills planes 9 to 11. W holds the row number,
  // which tells the rows apart after the copy.
  for (INT p = 0; p < 3; p++) g_BoneTable[3 * 3 + p] = FPlane(3, 3, 3, FLOAT(p));
  TArray<BYTE> Bones;
  Bones.AddItem(1);
  const FZulShaderVariable WithBase[] = {Variable(2, 73), Variable(20, 74)};
  // The header goes to register 2, named by the kind 73 variable, and bone 1's three planes to 20
  // to 22, giving 23.
  EXPECT_EQ(D.ProcessShaderVariables(Out, WithBase, 2, 0, &Bones), 23);
  EXPECT_FLOAT_EQ(Out[2].X, 765.01f);
  EXPECT_EQ(Out[2].Y, 20.f);
  EXPECT_EQ(Out[20].X, 3.f) << "bone 1 remapped to master bone 3";
  EXPECT_EQ(Out[22].W, 2.f);
  // The count is global and is put back to 0, although the names and planes stay in their tables.
  g_NumMasterBoneNames = 0;
}

TEST_F(GXMaterialDrawTest, TimeLightsAndExplicitRegistersFillTheFiles) {
  FGXDeferredState& D = Device->DeferredState;
  FPlane* Out = D.Pending.VSConstants;
  // The clock is a global too, so its value is saved and restored around this check.
  const DOUBLE SavedTime = g_TimeSeconds;
  g_TimeSeconds = 150.0;  // 30 s into the 120 s cycle: a quarter turn
  const FZulShaderVariable Time[] = {Variable(0, 41)};
  D.ProcessShaderVariables(Out, Time, 1, 0, nullptr);
  EXPECT_NEAR(Out[0].X, 3.14159265 / 2, 1e-5);
  g_TimeSeconds = SavedTime;

  g_NumLights = 2;
  // All eight colours are set although only two lights are on. The zeros expected for lights 2 to
  // 7 thus come from the light count, not from empty colours.
  for (INT i = 0; i < 8; i++) g_PointLightColors[i] = FPlane(1, 1, 1, 1);
  std::vector<FZulShaderVariable> Lights;
  for (BYTE i = 0; i < 8; i++) Lights.push_back(Variable(BYTE(30 + i), BYTE(65 + i)));
  EXPECT_EQ(D.ProcessShaderVariables(Out, Lights.data(), 8, 0, nullptr), 38);
  for (INT i = 0; i < 8; i++) EXPECT_EQ(Out[30 + i].X, i < 2 ? 1.f : 0.f) << "light " << i;
  g_NumLights = 0;

  FZulShaderRegister Regs[3] = {};
  // Bits 0 and 2 of the mask select X and Z. Register 40 starts as (1, 2, 3, 4) and ends as (7, 2,
  // 9, 4).
  Regs[0].ComponentMask = 0b0101, Regs[0].Register = 40, Regs[0].Value = FPlane(7, 8, 9, 10);
  Regs[1].ComponentMask = 0xF, Regs[1].Register = 256;  // past the vertex limit
  Regs[2].ComponentMask = 0xF, Regs[2].Register = -1;
  Out[40] = FPlane(1, 2, 3, 4);
  D.SetVertexShaderConstants(nullptr, 0, Regs, 3, nullptr);
  // Registers 256 and -1 are skipped and do not raise the count, which is one past register 40.
  EXPECT_EQ(D.Pending.NumVSConstants, 41);
  EXPECT_EQ(Out[40].X, 7.f);
  EXPECT_EQ(Out[40].Y, 2.f);
  EXPECT_EQ(Out[40].Z, 9.f);
  EXPECT_EQ(Out[40].W, 4.f);

  // A pixel variable whose registers pass the 35-plane file is skipped.
  const FZulPixelShaderVariable Matrix = [] {
    FZulPixelShaderVariable V{};
    // From register 33 only planes 33 and 34 are left, too few for this kind. It is dropped whole,
    // and the count stays 0.
    V.Register = 33;
    V.Kind = 12;
    return V;
  }();
  D.SetPixelShaderConstants(&Matrix, 1, nullptr, 0);
  EXPECT_EQ(D.Pending.NumPSConstants, 0);
}

}  // namespace
