// Static mesh drawing on a recording render interface (lighting, instance
// choice and re-bake, distance fade, sections, projectors and static
// projections, the draw-type dispatch) and the sorted actor's back-to-front
// index buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalRender.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BspDrawList.h"
#include "Engine/Render/DefaultStreams.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshActor.h"
#include "Engine/World/StaticMeshInstance.h"
#include "Engine/World/StaticMeshRender.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

namespace {

// Keeps the last ambient colour and the streams bound.
class FMeshRecorder : public FRecordingRenderInterface {
public:
  // Each call overwrites these two, and Draw clears only the call list, so they can still hold
  // what an earlier draw set.
  FColor Ambient;
  FVertexStreamMap Streams;
  // Passes the call on after keeping the colour, so the base recorder still receives it.
  void SetAmbientLight(FColor Color) override {
    Ambient = Color;
    FRecordingRenderInterface::SetAmbientLight(Color);
  }
  void SetVertexStreams(const FVertexStreamMap& InStreams) override {
    Streams = InStreams;
    FRecordingRenderInterface::SetVertexStreams(InStreams);
  }
  // Counts the recorded calls that begin with Prefix. Arguments belong to the prefix, so a short
  // one also matches longer numbers: "SetMaterial 4" would count "SetMaterial 40".
  INT Count(const std::string& Prefix) const {
    return INT(std::count_if(Calls.begin(), Calls.end(),
                             [&](const std::string& C) { return C.rfind(Prefix, 0) == 0; }));
  }
  // Compares addresses only, and only within the first NumStreams entries, so it can be asked
  // about a stream without reading it.
  bool Bound(FVertexStream* Stream) const {
    return std::find(Streams.Streams, Streams.Streams + Streams.NumStreams, Stream) !=
           Streams.Streams + Streams.NumStreams;
  }
};

class StaticMeshRenderTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  FLevelSceneNode Node;
  FMeshRecorder RI;
  std::vector<AActor*> Lights;
  // Set only when this fixture allocated the stream globals, so that TearDown frees them only in
  // that case and leaves streams made elsewhere alone.
  bool bMadeStreams = false;
  INT NumActors = 0;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    if (!GStridelessDiffuseStream) {
      AllocStreamGlobals();
      bMadeStreams = true;
    }
    Viewport = MakePlayerViewport();
    Viewport->PlayerActor->ViewMode = 5;  // lit
    Viewport->PlayerActor->ShowFlags |= SHOW_Projectors;
    Node.Viewport = Viewport;
    Node.Level = Level;
    Node.ViewZone = 0;
    // With the viewer at the origin, the X of a bounding sphere's centre on the X axis is its
    // distance, which the fade tests rely on.
    Node.ViewOrigin = FVector(0, 0, 0);
  }
  // Undoes what outlives a test. The lights' render data is deleted and its pointer cleared while
  // the actors still exist, so this must come before the base TearDown.
  void TearDown() override {
    for (AActor* A : Lights) {
      delete A->LightRenderData;
      A->LightRenderData = nullptr;
    }
    // Draws leave their projector batches in this global list; the next test has to start with
    // none.
    GProjectorBatchList = nullptr;
    if (bMadeStreams)
      FreeStreamGlobals();
    FEngineLevelTest::TearDown();
  }

  // Ten vertices along X, normals up; sections of one list triangle each
  // (the first over vertices 0-2), one texture record per section.
  UStaticMesh* Mesh(INT NumSections = 1) {
    UStaticMesh* M = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass());
    for (INT v = 0; v < 10; v++) {
      M->VertexStream.Vertices.AddItem(FVector(FLOAT(v), 0, 0));
      M->NormalStream_ORB.Vertices.AddItem(FStaticMeshNormal_ORB(FVector(0, 0, 1)));
      // The alpha of 7 marks colours taken from the mesh: an instance baked again without its
      // light is expected to hold (0, 0, 0, 7).
      M->ColorStream.Vertices.AddItem(FColor(1, 2, 3, 7));
    }
    for (INT s = 0; s < NumSections; s++) {
      // Placement new on the array appends an element and constructs the section inside it.
      FStaticMeshSection* S = ::new (M->Sections) FStaticMeshSection();
      // Each section owns three indices, so section 1 starts at index 3 and draws vertices 1 to 3.
      // The draw calls are told apart by this first index.
      S->FirstIndex = _WORD(3 * s);
      S->NumTriangles = S->NumPrimitives = 1;
      S->MinVertexIndex = 0;
      S->MaxVertexIndex = 9;
      for (INT c = 0; c < 3; c++)
        M->IndexBuffer.Indices.AddItem(_WORD(s + c));
      FStaticMeshMaterial Record;
      Record.Material = ConstructObject<UTexture>(UTexture::StaticClass());
      M->Materials.AddItem(Record);
    }
    M->bUpdateStreams = 0;
    return M;
  }
  AActor* MeshActor(UStaticMesh* M, UClass* Class = AStaticMeshActor::StaticClass()) {
    // The running number gives each actor of a test its own name.
    AActor* A = Place(Class, *FString::Printf("Crate%d", NumActors++), FVector(0, 0, 0), 10.f, 10.f, 0, 0);
    A->StaticMesh = M;
    A->DrawType = 8;
    A->DrawScale = 1.f;
    A->DrawScale3D = FVector(1.f, 1.f, 1.f);
    return A;
  }
  // Overwrites the transforms and the bounding sphere in the actor's render record, so a test can
  // choose the distance and radius the renderer sees without moving the actor.
  FDynamicActor* Record(AActor* A, FSphere Sphere = FSphere(FVector(0, 0, 0), 10.f)) {
    FDynamicActor* R = A->GetActorRenderData();
    R->LocalToWorld = R->WorldToLocal = FMatrix::Identity;
    R->BoundingSphere = Sphere;
    return R;
  }
  // A mesh actor with Flags, Flags2 and Flags3 added to its flag words, lit
  // and drawn by the level pass's RenderActor into Into.
  void RenderFlaggedActor(FRenderInterface& Into, DWORD Flags, DWORD Flags2, DWORD Flags3 = 0) {
    AActor* A = MeshActor(Mesh());
    // The flags are added to those the actor already has, so a case can turn bits on but not off.
    A->ActorFlags |= Flags;
    A->ActorFlags2 |= Flags2;
    A->ActorFlags3 |= Flags3;
    FRenderState S;
    S.SceneNode = &Node;
    S.RI = &Into;
    S.Level = Level;
    RenderActor(S, Record(A));
  }
  AActor* Light(const FVector& Location) {
    AActor* L = Place(AActor::StaticClass(), *FString::Printf("Light%d", INT(Lights.size())), Location);
    L->LightType = 1;
    L->LightBrightness = 100.f;
    L->LightRadius = 100.f;
    // TearDown frees render data only for the lights in this list, so tests should make their
    // lights here.
    Lights.push_back(L);
    return L;
  }
  // Builds an instance with one baked light. To fit the ten-vertex mesh it needs 10 colours and
  // one visibility bit per vertex, rounded up to 2 bytes.
  UStaticMeshInstance* Instance(INT NumColours, INT NumBits) {
    UStaticMeshInstance* I = ConstructObject<UStaticMeshInstance>(UStaticMeshInstance::StaticClass());
    FStaticMeshInstanceColorStream* Stream = new FStaticMeshInstanceColorStream;
    // Red holds the vertex number. The colours thus differ and are not merged into one, and a
    // later bake shows as a changed value.
    for (INT v = 0; v < NumColours; v++)
      Stream->Vertices.AddItem(FColor(BYTE(v), 0, 0, 255));
    I->ColorStream = Stream;
    FStaticMeshLightInfo Info;
    Info.LightActor = Light(FVector(0, 0, 20));
    Info.VisibilityBits.AddZeroed(NumBits);
    // Says that the light is already part of the baked colours, so a draw has no reason to bake
    // while the light stays static.
    Info.Applied = 1;
    I->LightInfos.AddItem(Info);
    return I;
  }
  // Clears the log first, so that counts taken afterwards cover this one draw, which gets no light
  // list and no projector list.
  void Draw(FDynamicActor* R) {
    RI.Calls.clear();
    RenderStaticMesh(R, &Node, nullptr, nullptr, &RI);
  }
};

TEST_F(StaticMeshRenderTest, ASelectedActorDrawsLightGreenWithoutLights) {
  AActor* A = MeshActor(Mesh());
  A->ActorFlags2 |= AActor::bEditorHighlight;
  // The highlight needs both the actor's flag and this show flag; the second half of the test
  // removes only the latter.
  Viewport->PlayerActor->ShowFlags |= SHOW_Selection;
  FDynamicActor* R = Record(A);
  R->AmbientColor = FColor(200, 200, 200, 255);
  // A stale count from some earlier draw: the highlighted draw has to reset it to 0, not merely
  // leave it unchanged.
  g_NumLights = 3;
  TList<FDynamicLight*> LightList(Light(FVector(0, 0, 20))->GetLightRenderData(), nullptr);
  RI.Calls.clear();
  RenderStaticMesh(R, &Node, &LightList, nullptr, &RI);
  EXPECT_EQ(RI.Ambient, FColor(102, 255, 102, 255));
  EXPECT_EQ(g_NumLights, 0);
  EXPECT_EQ(RI.Count("DrawIndexedPrimitive 0 1 0"), 1);
  // Without the show flag the actor is lit as any other: half its ambient.
  Viewport->PlayerActor->ShowFlags &= ~SHOW_Selection;
  RenderStaticMesh(R, &Node, &LightList, nullptr, &RI);
  EXPECT_EQ(RI.Ambient, FColor(100, 100, 100, 255));
  // The same light list now counts, which shows that it was the highlight that kept the light out
  // before.
  EXPECT_EQ(g_NumLights, 1);
}

TEST_F(StaticMeshRenderTest, AnInstanceIsUsedOnlyWhenItFitsTheMeshOrHasOneColour) {
  // The mesh has ten vertices, so 10 colours with 2 bytes of bits fit, while one colour or one
  // byte fewer does not. The last case has the wrong count at first but is used, because a single
  // colour serves any number of vertices.
  struct {
    INT Colours, Bits;
    bool bCollapse;  // made one colour before the draw
    bool bUsed;
  } Cases[] = {{10, 2, false, true}, {9, 2, false, false}, {10, 1, false, false}, {9, 2, true, true}};
  for (const auto& C : Cases) {
    AActor* A = MeshActor(Mesh());
    UStaticMeshInstance* I = Instance(C.Colours, C.Bits);
    if (C.bCollapse) {
      // The instance holds the stream by plain pointer, so the old one is deleted before its
      // replacement is stored.
      delete I->ColorStream;
      I->ColorStream = new FStridelessDiffuseStream;
    }
    A->StaticMeshInstance = I;
    Draw(Record(A));
    EXPECT_EQ(RI.Bound(I->ColorStream), C.bUsed) << C.Colours << " " << C.Bits;
    // A mesh drawn without its instance binds the global one-colour stream instead, so exactly one
    // of the two is bound.
    EXPECT_EQ(RI.Bound(GStridelessDiffuseStream), !C.bUsed) << C.Colours << " " << C.Bits;
    A->StaticMeshInstance = nullptr;
  }
}

TEST_F(StaticMeshRenderTest, ABakedLightTurningDynamicBakesOnceAndThenGoesToTheVertexShader) {
  AActor* A = MeshActor(Mesh());
  UStaticMeshInstance* I = Instance(10, 2);
  // One bit per vertex: the light reaches vertices 0 to 7, among them vertex 5, whose colour is
  // checked below.
  I->LightInfos(0).VisibilityBits(0) = 0xFF;
  // Marks the colours as already checked for being equal. After the bake without the only light
  // all ten are the same, and the test still needs them as separate vertex colours.
  I->bColorsChecked = 1;
  A->StaticMeshInstance = I;
  AActor* L = I->LightInfos(0).LightActor;
  FDynamicLight* Light = L->GetLightRenderData();
  TList<FDynamicLight*> LightList(Light, nullptr);
  FDynamicActor* R = Record(A);
  RI.Calls.clear();
  RenderStaticMesh(R, &Node, &LightList, nullptr, &RI);
  EXPECT_EQ(I->LightInfos(0).Applied, 1) << "static and applied: nothing to do";
  EXPECT_EQ(g_NumLights, 0) << "a baked light is not a vertex light";
  EXPECT_EQ(I->GetVertexColors()->Vertices(5), FColor(5, 0, 0, 255)) << "not baked again";
  // A dynamic light may no longer stay in the baked colours: the next draw has to bake without it
  // and hand it to the vertex shader instead, or it would be counted twice.
  Light->Dynamic = 1;
  RenderStaticMesh(R, &Node, &LightList, nullptr, &RI);
  EXPECT_EQ(I->LightInfos(0).Applied, 0) << "baked again without it";
  // No baked light is left, so the colour is black, with the alpha of the mesh's own colour
  // stream.
  EXPECT_EQ(I->GetVertexColors()->Vertices(5), FColor(0, 0, 0, 7));
  EXPECT_EQ(g_NumLights, 1);
  // The revision changes when the colours are written again, so an equal number after another draw
  // means that nothing was baked.
  const INT Revision = I->GetVertexColors()->GetRevision();
  RenderStaticMesh(R, &Node, &LightList, nullptr, &RI);
  EXPECT_EQ(I->GetVertexColors()->GetRevision(), Revision) << "once";
}

TEST_F(StaticMeshRenderTest, EqualInstanceColoursCollapseOnceIntoOneColour) {
  AActor* A = MeshActor(Mesh());
  UStaticMeshInstance* I = Instance(10, 2);
  for (INT v = 0; v < 10; v++)
    I->GetVertexColors()->Vertices(v) = FColor(10, 20, 30, 40);
  A->StaticMeshInstance = I;
  Draw(Record(A));
  // A stride of 0 makes every vertex read the same single colour. This has to be asserted before
  // the cast below, which is valid only for the one-colour stream.
  ASSERT_EQ(I->ColorStream->GetStride(), 0);
  EXPECT_EQ(((FStridelessDiffuseStream*)I->ColorStream)->Vertices(0), FColor(10, 20, 30, 40));
  // The flag keeps later draws from comparing the colours again.
  EXPECT_EQ(I->bColorsChecked, 1);
  EXPECT_TRUE(RI.Bound(I->ColorStream));
}

TEST_F(StaticMeshRenderTest, TheFadeHalfwayGives128EitherWayAndEqualDistancesLeaveItOff) {
  AActor* A = MeshActor(Mesh());
  A->ActorFlags2 |= AActor::bDistanceFade;
  // At 2000 the actor is halfway between 1000 and 3000: (2000 - 1000) / 2000 = 0.5, an alpha of
  // 128.
  FDynamicActor* R = Record(A, FSphere(FVector(2000, 0, 0), 10.f));
  Info->AlphaFogScale = 1.f;
  Info->AlphaFogStart = 1000.f;
  Info->AlphaFogEnd = 3000.f;
  Info->NearAlphaFogInner = 1000.f;
  Info->NearAlphaFogOuter = 3000.f;
  // The first pass fades out between AlphaFogStart and AlphaFogEnd, the second fades in between
  // the two near distances. At the midpoint both give the same alpha.
  for (bool bInverse : {false, true}) {
    if (bInverse)
      A->ActorFlags |= AActor::bInverseDistanceFade;
    Draw(R);
    EXPECT_EQ(RI.Count("SetOverrideAlpha 128"), 1) << bInverse;
    EXPECT_EQ(RI.Count("SetAlphaRefScale 128"), 1) << bInverse;
  }
  // Equal distances leave a fade range of zero width, by which nothing can be divided. The fade is
  // then off, with no override alpha and the reference scale at its full 255.
  Info->NearAlphaFogOuter = Info->NearAlphaFogInner;
  Draw(R);
  EXPECT_EQ(RI.Count("SetOverrideAlpha"), 0);
  EXPECT_EQ(RI.Count("SetAlphaRefScale 255"), 1);
  // Faded out entirely: nothing drawn.
  A->ActorFlags &= ~AActor::bInverseDistanceFade;
  // 5000 is past the fade's end at 3000. The scale of 0 is still sent, but the draw call is left
  // out.
  R->BoundingSphere = FSphere(FVector(5000, 0, 0), 10.f);
  Draw(R);
  EXPECT_EQ(RI.Count("SetAlphaRefScale 0"), 1);
  EXPECT_EQ(RI.Count("DrawIndexedPrimitive"), 0);
}

TEST_F(StaticMeshRenderTest, OnlyARadiusOf7000OrHintOneFadesPerVertex) {
  Info->AlphaFogScale = 1.f;
  Info->AlphaFogStart = 1000.f;
  Info->AlphaFogEnd = 30000.f;
  // The radius decides from 7000 up, that value included; the hint forces the per-vertex fade on a
  // smaller actor.
  struct {
    FLOAT Radius;
    BYTE Hints;
    bool bPerVertex;
  } Cases[] = {{6999.f, 0, false}, {7000.f, 0, true}, {6999.f, FDynamicActor::HINT_ForceDistanceFade, true}};
  for (const auto& C : Cases) {
    AActor* A = MeshActor(Mesh());
    A->ActorFlags2 |= AActor::bDistanceFade;
    FDynamicActor* R = Record(A, FSphere(FVector(0, 0, 0), C.Radius));
    R->StaticMeshHints = C.Hints;
    Draw(R);
    // A per-vertex fade travels in a stream of its own, so the single scale for the whole actor is
    // not sent.
    EXPECT_EQ(RI.Count("SetAlphaRefScale"), C.bPerVertex ? 0 : 1) << C.Radius;
    EXPECT_EQ(R->DistanceFadeStream && RI.Bound(R->DistanceFadeStream), C.bPerVertex) << C.Radius;
    if (C.bPerVertex) {
      // One fade value for each of the mesh's ten vertices.
      EXPECT_EQ(R->DistanceFadeStream->Vertices.Num(), 10);
    }
  }
}

TEST_F(StaticMeshRenderTest, ANoDrawSectionGetsNeitherADrawNorAProjector) {
  UStaticMesh* M = Mesh(2);
  // Hides only the second section; the first stays as the control.
  M->Materials(1).NODRAW = 1;
  AActor* A = MeshActor(M);
  FProjectorRenderInfo* Projector = FProjectorRenderInfo::Allocate();
  Projector->Material = ConstructObject<UTexture>(UTexture::StaticClass());
  TList<FProjectorRenderInfo*> Projectors(Projector, nullptr);
  RI.Calls.clear();
  RenderStaticMesh(Record(A), &Node, nullptr, &Projectors, &RI);
  EXPECT_EQ(RI.Count("DrawIndexedPrimitive 0 1 0"), 2) << "section 0 and its projection";
  // Section 1 starts at index 3, so neither its own draw nor its projection may show up with that
  // start.
  EXPECT_EQ(RI.Count("DrawIndexedPrimitive 0 1 3"), 0);
  EXPECT_EQ(RI.Count("SetMaterial 4"), 1);
  // No reference was added to this projector, so it is released directly.
  FProjectorRenderInfo::Release(Projector);
}

TEST_F(StaticMeshRenderTest, AnExpiredProjectorLeavesTheActorsArray) {
  AActor* A = MeshActor(Mesh());
  // The level clock stands at 10, so an expiry time of 5 has passed.
  Info->ElapsedTime = 10.0;
  FProjectorRenderInfo* Live = FProjectorRenderInfo::Allocate();
  FProjectorRenderInfo* Expired = FProjectorRenderInfo::Allocate();
  // Each entry in the actor's array stands for one reference taken here. The draw removes the
  // expired entry, so the test gives back only the one for Live.
  Live->AddReference();
  Expired->AddReference();
  Expired->Expires = 5.0;
  A->DynamicProjectors.AddItem(Expired);
  A->DynamicProjectors.AddItem(Live);
  Draw(Record(A));
  ASSERT_EQ(A->DynamicProjectors.Num(), 1);
  EXPECT_EQ(A->DynamicProjectors(0), Live);
  // Without the show flag the array is left alone.
  Viewport->PlayerActor->ShowFlags &= ~SHOW_Projectors;
  // Live has now expired as well and would be dropped by a draw that looks at projectors; with the
  // show flag off it stays.
  Live->Expires = 5.0;
  Draw(A->GetActorRenderData());
  EXPECT_EQ(A->DynamicProjectors.Num(), 1);
  // The array is emptied before the last reference goes, so that the actor does not keep a pointer
  // to a freed projector.
  A->DynamicProjectors.Empty();
  Live->RemoveReference();
}

TEST_F(StaticMeshRenderTest, TwoStaticProjectionsOfOneSetUpShareABatchAndAnExpiredOneGoes) {
  AActor* A = MeshActor(Mesh());
  Info->ElapsedTime = 10.0;
  FProjectorRenderInfo* Shared = FProjectorRenderInfo::Allocate();
  FProjectorRenderInfo* Expired = FProjectorRenderInfo::Allocate();
  // Two references, one for each of the two projections that will point to this projector.
  Shared->AddReference();
  Shared->AddReference();
  Expired->AddReference();
  Expired->Expires = 5.0;
  // Within this loop Info is the projector and hides the fixture's Info, whose clock was set
  // above.
  for (FProjectorRenderInfo* Info : {Shared, Shared, Expired}) {
    FStaticProjectorInfo* S = new FStaticProjectorInfo;
    S->RenderInfo = Info;
    S->Vertices.AddZeroed(3);
    A->StaticProjectors.AddItem(S);
  }
  Draw(Record(A));
  EXPECT_EQ(A->StaticProjectors.Num(), 2);
  ASSERT_TRUE(GProjectorBatchList);
  EXPECT_FALSE(GProjectorBatchList->Next) << "one batch";
  // One triangle from each of the two remaining projections: they share a projector, so they are
  // drawn together.
  EXPECT_EQ(GProjectorBatchList->Element->NumPrimitives, 2);
  // The draw took out the expired projection; the two that are left were made with new and are
  // deleted here.
  for (INT i = 0; i < A->StaticProjectors.Num(); i++)
    delete A->StaticProjectors(i);
  A->StaticProjectors.Empty();
  Shared->RemoveReference();
  Shared->RemoveReference();
}

TEST_F(StaticMeshRenderTest, DrawTypesEightAndFifteenDispatchToTheStaticMeshRenderer) {
  for (BYTE Type : {8, 15, 0}) {
    // The sorted class is used for each draw type, so that only DrawType can make the difference.
    AActor* A = MeshActor(Mesh(), AStaticMeshActorSorted::StaticClass());
    A->DrawType = Type;
    FDynamicActor* R = Record(A);
    RI.Calls.clear();
    R->Render(&Node, nullptr, nullptr, &RI);
    EXPECT_EQ(RI.Count("DrawIndexedPrimitive"), Type ? 1 : 0) << INT(Type);
    // Only type 15 goes through the sorting that fills index buffer slot 0; type 8 draws the same
    // actor with the mesh's own indices.
    EXPECT_EQ(((AStaticMeshActorSorted*)A)->GetIndexBuffer(0) != nullptr, Type == 15) << INT(Type);
  }
}

// A section's texture is drawn through the final blend: a masked or alpha
// texture tests alpha (reference 127 when masked, else 0), an alpha texture
// blends; the skeletal helper alone tests a masked texture only.
TEST_F(StaticMeshRenderTest, AMaskedOrAlphaTextureTurnsTheAlphaTestOn) {
  const struct {
    DWORD TextureFlags;
    bool bAlphaTest;
    BYTE AlphaRef;
    BYTE Blending;
  } Cases[] = {
      {0, false, 0, 0},
      {UTexture::bMasked, true, 127, 0},
      {UTexture::bAlphaTexture, true, 0, 2},
      {UTexture::bMasked | UTexture::bAlphaTexture, true, 127, 2},
  };
  for (const auto& C : Cases) {
    UStaticMesh* M = Mesh();
    UTexture* Texture = (UTexture*)M->Materials(0).Material;
    Texture->TextureFlags |= C.TextureFlags;
    UFinalBlend* Blend = Cast<UFinalBlend>(StaticMeshSectionMaterial(M, nullptr, 0));
    // Cast gives null for any other class, so this also checks that the section's material really
    // is a final blend.
    ASSERT_NE(Blend, nullptr);
    EXPECT_EQ((Blend->FinalBlendFlags & UFinalBlend::bAlphaTest) != 0, C.bAlphaTest) << C.TextureFlags;
    EXPECT_EQ(Blend->AlphaRef, C.AlphaRef) << C.TextureFlags;
    EXPECT_EQ(Blend->FrameBufferBlending, C.Blending) << C.TextureFlags;
    UFinalBlend* Skeletal = Cast<UFinalBlend>(FinalBlendForTexture(Texture, nullptr));
    ASSERT_NE(Skeletal, nullptr);
    EXPECT_EQ((Skeletal->FinalBlendFlags & UFinalBlend::bAlphaTest) != 0, (C.TextureFlags & UTexture::bMasked) != 0)
        << C.TextureFlags;
  }
}

// Records the alpha fog's distances.
class FAlphaFogRecorder : public FMeshRecorder {
public:
  // One entry per call, as enable, start and end, with the distances cut to whole numbers.
  std::vector<std::string> Fogs;
  void SetAlphaFog(INT bEnable, FLOAT FadeStart, FLOAT FadeEnd) override {
    Fogs.push_back(std::to_string(bEnable) + " " + std::to_string(INT(FadeStart)) + " " + std::to_string(INT(FadeEnd)));
    FMeshRecorder::SetAlphaFog(bEnable, FadeStart, FadeEnd);
  }
};

TEST_F(StaticMeshRenderTest, AnActorFadingInTakesTheViewZonesNearAlphaFogOuterThenInner) {
  // A scale other than 1 shows that the distances are scaled: 500 becomes 1000 and 100 becomes
  // 200.
  Info->AlphaFogScale = 2.f;
  Info->NearAlphaFogInner = 100.f;
  // A far fade sends no alpha fog at all, whereas an actor without any fade sends an explicit off.
  // When outer equals inner, both scaled distances are sent but the fog is disabled.
  struct {
    FLOAT Outer;
    DWORD Flags, Flags2;
    std::vector<std::string> Fogs;
  } Cases[] = {
      {500.f, AActor::bInverseDistanceFade, AActor::bDistanceFade, {"1 1000 200"}},
      {500.f, 0, AActor::bDistanceFade, {}},
      {500.f, 0, 0, {"0 0 0"}},
      {100.f, AActor::bInverseDistanceFade, AActor::bDistanceFade, {"0 200 200"}},  // an empty pair
  };
  for (const auto& C : Cases) {
    Info->NearAlphaFogOuter = C.Outer;
    FAlphaFogRecorder Fog;
    RenderFlaggedActor(Fog, C.Flags, C.Flags2);
    EXPECT_EQ(Fog.Fogs, C.Fogs) << C.Outer << " " << C.Flags << " " << C.Flags2;
  }
}

// The view zone's depth clip planes reach a near-fading actor that may fade,
// and one that does not fade but asks for them; a zero distance is no plane.
TEST_F(StaticMeshRenderTest, TheZonesDepthClipPlanesReachTheActorsThatAskForThem) {
  Info->AlphaFogScale = 2.f;
  const DWORD NearFade = AActor::bInverseDistanceFade | AActor::bAllowDistanceFade;
  // A near-fading actor needs all three flags, and the fourth to sixth cases each drop one.
  // bForcedStatic is enough by itself, but either bAllowDistanceFade or bDistanceFade cancels it.
  // The scale of 2 turns 50 and 4000 into 100 and 8000.
  struct {
    FLOAT ClipNear, ClipFar;
    DWORD Flags, Flags2, Flags3;
    const char* Planes;  // null: no call
  } Cases[] = {
      {50.f, 4000.f, NearFade, AActor::bDistanceFade, 0, "SetDepthClipPlanes 100 8000"},
      {0.f, 4000.f, NearFade, AActor::bDistanceFade, 0, "SetDepthClipPlanes None 8000"},
      {50.f, 0.f, NearFade, AActor::bDistanceFade, 0, "SetDepthClipPlanes 100 None"},
      {50.f, 4000.f, AActor::bInverseDistanceFade, AActor::bDistanceFade, 0, nullptr},
      {50.f, 4000.f, AActor::bAllowDistanceFade, AActor::bDistanceFade, 0, nullptr},
      {50.f, 4000.f, NearFade, 0, 0, nullptr},
      {50.f, 4000.f, 0, 0, AActor::bForcedStatic, "SetDepthClipPlanes 100 8000"},
      {50.f, 4000.f, AActor::bAllowDistanceFade, 0, AActor::bForcedStatic, nullptr},
      {50.f, 4000.f, 0, AActor::bDistanceFade, AActor::bForcedStatic, nullptr},
      {50.f, 4000.f, 0, 0, 0, nullptr},
  };
  for (const auto& C : Cases) {
    Info->DepthClipNear = C.ClipNear;
    Info->DepthClipFar = C.ClipFar;
    FMeshRecorder Clip;
    RenderFlaggedActor(Clip, C.Flags, C.Flags2, C.Flags3);
    const std::string Trace =
        std::to_string(C.Flags) + " " + std::to_string(C.Flags2) + " " + std::to_string(C.Flags3);
    // Counts calls with any planes first, so a second call with other values would also fail.
    EXPECT_EQ(Clip.Count("SetDepthClipPlanes"), C.Planes ? 1 : 0) << Trace;
    if (C.Planes) {
      EXPECT_EQ(Clip.Count(C.Planes), 1) << Trace;
    }
  }
}

// ---- The sorted actor ----------------------------------------------------------

class StaticMeshSortedTest : public StaticMeshRenderTest {
public:
  AStaticMeshActorSorted* Sorted = nullptr;
  UStaticMesh* M = nullptr;

  // A list section of two triangles (centroids at x 10 and x 20) and a strip
  // section of four indices after it.
  void SetUp() override {
    StaticMeshRenderTest::SetUp();
    M = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass());
    // The X values average to 10 and 20. All the points lie on one line, which is enough here
    // because only the triangles' centres matter for the order.
    for (FLOAT X : {9.f, 10.f, 11.f, 19.f, 20.f, 21.f})
      for (FLOAT Y : {0.f})
        M->VertexStream.Vertices.AddItem(FVector(X, Y, 0));
    FStaticMeshSection* List = ::new (M->Sections) FStaticMeshSection();
    List->NumTriangles = List->NumPrimitives = 2;
    FStaticMeshSection* Strip = ::new (M->Sections) FStaticMeshSection();
    // A strip of four indices makes two triangles. It starts at 6, after the three indices of each
    // of the two list triangles.
    Strip->IsStrip = 1;
    Strip->FirstIndex = 6;
    Strip->NumPrimitives = 2;
    for (_WORD i : {0, 1, 2, 3, 4, 5, 5, 3, 1, 0})
      M->IndexBuffer.Indices.AddItem(i);
    Sorted = (AStaticMeshActorSorted*)MeshActor(M, AStaticMeshActorSorted::StaticClass());
    Sorted->ResortDistance = 100.f;
  }
  // Reads slot 0 without a null check, so SortGeometry(0, ...) must have run before.
  std::vector<INT> Order() const {
    std::vector<INT> Out;
    for (INT i = 0; i < Sorted->GetIndexBuffer(0)->Indices.Num(); i++)
      Out.push_back(Sorted->GetIndexBuffer(0)->Indices(i));
    return Out;
  }
};

TEST_F(StaticMeshSortedTest, FarTrianglesComeFirstAndStripsAreCopiedWhole) {
  Sorted->SortGeometry(0, FVector(0, 0, 0));
  // From the origin the triangle at x 20 is farther than the one at x 10, so its indices lead. The
  // strip's four keep their order and place, since moving single triangles would break it.
  EXPECT_EQ(Order(), (std::vector<INT>{3, 4, 5, 0, 1, 2, 5, 3, 1, 0}));
  EXPECT_EQ(Sorted->GetIndexBuffer(1), nullptr) << "slot 1 untouched";
}

TEST_F(StaticMeshSortedTest, OnlyAMoveBeyondResortDistanceSortsAgain) {
  Sorted->SortGeometry(0, FVector(0, 0, 0));
  const INT Revision = Sorted->GetIndexBuffer(0)->GetRevision();
  Sorted->SortGeometry(0, FVector(99, 0, 0));
  EXPECT_EQ(Sorted->GetIndexBuffer(0)->GetRevision(), Revision);
  EXPECT_EQ(Order()[0], 3) << "still sorted for the origin";
  // The move is measured from the viewer of the last real sort, the origin, and not from the
  // skipped call at 99, which would make it only 2. From 101 the triangles are 91 and 81 away, so
  // the one at x 10 now comes first.
  Sorted->SortGeometry(0, FVector(101, 0, 0));
  EXPECT_EQ(Sorted->GetIndexBuffer(0)->GetRevision(), Revision + 1);
  EXPECT_EQ(Order(), (std::vector<INT>{0, 1, 2, 3, 4, 5, 5, 3, 1, 0}));
}

TEST_F(StaticMeshSortedTest, AnotherMeshRebuildsTheBufferAtTheNextSortAndDestroyFreesIt) {
  Sorted->SortGeometry(0, FVector(0, 0, 0));
  // The same vertices but only the six list indices, so a rebuilt buffer can be told by its size,
  // 6 instead of 10.
  UStaticMesh* Other = ConstructObject<UStaticMesh>(UStaticMesh::StaticClass());
  Other->VertexStream.Vertices = M->VertexStream.Vertices;
  FStaticMeshSection* List = ::new (Other->Sections) FStaticMeshSection();
  List->NumTriangles = List->NumPrimitives = 2;
  for (_WORD i : {0, 1, 2, 3, 4, 5})
    Other->IndexBuffer.Indices.AddItem(i);
  Sorted->StaticMesh = Other;
  // Returns 1 when the buffer had to be rebuilt because the actor's mesh is no longer the one it
  // was made for.
  EXPECT_EQ(Sorted->CheckIndexBuffer(0), 1);
  EXPECT_EQ(Sorted->GetIndexBuffer(0)->Indices.Num(), 6);
  // A move of 1 is far below ResortDistance, so it is the rebuild that has to force this sort;
  // without it the new buffer would stay unsorted.
  Sorted->SortGeometry(0, FVector(1, 0, 0));
  EXPECT_EQ(Order(), (std::vector<INT>{3, 4, 5, 0, 1, 2})) << "sorted although the viewer barely moved";
  EXPECT_EQ(Sorted->CheckIndexBuffer(0), 0);
  Sorted->FreeIndexBuffer(0);
  EXPECT_EQ(Sorted->GetIndexBuffer(0), nullptr);
  // The remembered mesh goes with the buffer; if it stayed, the slot would seem to match a mesh it
  // has no indices for.
  EXPECT_EQ(Sorted->SortedMeshes[0], nullptr);
}

}  // namespace
