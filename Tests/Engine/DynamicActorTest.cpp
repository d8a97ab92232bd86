// Actors' render records: distance fading of large and hinted static meshes,
// bone attachments queued or drawn with their skeletal parent, the
// translucent stand-in list and the hit proxies' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/HitProxies.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

// The fade distances each test mesh was prepared with.
static std::map<const UStaticMesh*, std::vector<std::pair<FLOAT, FLOAT>>> GPreparedFades;

// A static mesh that records the fade distances it is prepared with.
class UTestFadeMesh : public UStaticMesh {
  DECLARE_CLASS(UTestFadeMesh, UStaticMesh, 0, "EngineTest")

public:
  virtual ~UTestFadeMesh() { ConditionalDestroy(); }
  void CreateBoundingSphereArray(FLOAT Near, FLOAT Far) override { GPreparedFades[this].emplace_back(Near, Far); }
};
IMPLEMENT_CLASS(UTestFadeMesh)
SCRIPT_LAYOUT_EMPTY(UTestFadeMesh)

// An actor that counts the calls for its text information.
class ATestInfoActor : public AActor {
  DECLARE_CLASS(ATestInfoActor, AActor, 0, "EngineTest")

public:
  static INT TextInfoCalls;
  virtual ~ATestInfoActor() { ConditionalDestroy(); }
  void RenderTextInfo(FLevelSceneNode*, FRenderInterface*) override { TextInfoCalls++; }
};
IMPLEMENT_CLASS(ATestInfoActor)
SCRIPT_LAYOUT_EMPTY(ATestInfoActor)
INT ATestInfoActor::TextInfoCalls = 0;

namespace {

class DynamicActorTest : public FEngineLevelTest {
public:
  INT SavedMapID = 0;
  void SetUp() override {
    FEngineLevelTest::SetUp();
    SavedMapID = GCurrentMapID;
    aAttachmentList.Empty();
    aTranslucentAttachmentList.Empty();
    GPreparedFades.clear();
  }
  void TearDown() override {
    GCurrentMapID = SavedMapID;
    aAttachmentList.Empty();
    aTranslucentAttachmentList.Empty();
    FEngineLevelTest::TearDown();
  }

  // A static-mesh actor named Name whose mesh has a sphere of Radius.
  AActor* MeshActor(const TCHAR* Name, FLOAT Radius, UBOOL bDistanceFade) {
    AActor* A = (AActor*)Make(AActor::StaticClass(), Name);
    UTestFadeMesh* Mesh = (UTestFadeMesh*)Make(UTestFadeMesh::StaticClass());
    Mesh->BoundingBox = FBox(FVector(-Radius, -Radius, -Radius), FVector(Radius, Radius, Radius));
    Mesh->BoundingSphere = FSphere(FVector(0, 0, 0), Radius);
    A->DrawType = 8;
    A->StaticMesh = Mesh;
    A->DrawScale = 1.f;
    A->DrawScale3D = FVector(1, 1, 1);
    if (bDistanceFade)
      A->ActorFlags2 |= AActor::bDistanceFade;
    return A;
  }
  static const std::vector<std::pair<FLOAT, FLOAT>>& Prepared(AActor* A) {
    return GPreparedFades[A->StaticMesh];
  }
};

using FadeCalls = std::vector<std::pair<FLOAT, FLOAT>>;

TEST_F(DynamicActorTest, OnlyAFadeFlaggedMeshOfRadius7000OrMoreFades) {
  GCurrentMapID = 0;
  struct FCase {
    FLOAT Radius;
    UBOOL bFlag;
    bool bFades;
  };
  const FCase Cases[] = {{6999.f, 1, false}, {7000.f, 1, true}, {20000.f, 0, false}};
  for (const FCase& Case : Cases) {
    AActor* A = MeshActor(nullptr, Case.Radius, Case.bFlag);
    FDynamicActor Record(A);
    Record.Update();
    EXPECT_EQ(Record.DistanceFadeStream != nullptr, Case.bFades) << Case.Radius;
    EXPECT_EQ(Prepared(A), (Case.bFades ? FadeCalls{{0.f, 0.f}} : FadeCalls{})) << Case.Radius;
    if (Record.DistanceFadeStream) {
      // One byte a vertex, the fade component of the fixed pipeline.
      FVertexComponent Components[1];
      EXPECT_EQ(Record.DistanceFadeStream->GetComponents(Components), 1);
      EXPECT_EQ(Components[0].Type, CT_Byte);
      EXPECT_EQ(Components[0].Function, FVF_DistanceFade);
      EXPECT_EQ(Record.DistanceFadeStream->GetStride(), 1);
      // A second update keeps the stream it made.
      FStaticMeshDistanceFadeStream* Stream = Record.DistanceFadeStream;
      Record.Update();
      EXPECT_EQ(Record.DistanceFadeStream, Stream);
    }
  }
}

TEST_F(DynamicActorTest, AHintedSmallMeshOnItsMapFadesCloseUp) {
  GCurrentMapID = 17;
  AActor* Small = MeshActor("StaticMeshActor84", 1999.f, 0);
  FDynamicActor SmallRecord(Small);
  EXPECT_EQ(SmallRecord.StaticMeshHints, FDynamicActor::HINT_ForceDistanceFade);
  SmallRecord.Update();
  EXPECT_EQ(Prepared(Small), (FadeCalls{{200.f, 500.f}}));

  AActor* Large = MeshActor("StaticMeshActor27", 2000.f, 0);
  FDynamicActor LargeRecord(Large);
  LargeRecord.Update();
  EXPECT_EQ(Prepared(Large), (FadeCalls{{0.f, 0.f}}));

  // Another map's actor of the same name has no hint.
  GCurrentMapID = 16;
  AActor* Elsewhere = MeshActor("StaticMeshActor73", 1999.f, 0);
  FDynamicActor ElsewhereRecord(Elsewhere);
  ElsewhereRecord.Update();
  EXPECT_EQ(ElsewhereRecord.StaticMeshHints, 0);
  EXPECT_TRUE(Prepared(Elsewhere).empty());
  EXPECT_EQ(ElsewhereRecord.DistanceFadeStream, nullptr);
}

// A skeletal parent with a static-mesh attachment on its hand bone.
class AttachmentRenderTest : public DynamicActorTest {
public:
  AActor* Parent = nullptr;
  AActor* Child = nullptr;
  FLevelSceneNode Node;
  FRecordingRenderInterface RI;

  void SetUp() override {
    DynamicActorTest::SetUp();
    Parent = Place(AActor::StaticClass(), "Parent", FVector(0, 0, 0));
    Parent->DrawType = 2;
    // Bones "Root", "Head" and "Hand".
    USkeletalMesh* Body = MakeTestChainMesh(3, "Body", UExtendedSkeletalMesh::StaticClass());
    const TCHAR* Bones[3] = {"Root", "Head", "Hand"};
    for (INT b = 0; b < 3; b++)
      Body->RefSkeleton(b).Name = FName(Bones[b]);
    Parent->Mesh = Body;
    // Posed at unit scale, so that its bones place attachments.
    Parent->DrawScale = 1.f;
    Parent->DrawScale3D = FVector(1, 1, 1);
    INT LODRequest = 0;
    Cast<USkeletalMeshInstance>(Body->MeshGetInstance(Parent))->GetFrame(Parent, nullptr, nullptr, 0, LODRequest, 0);
    Child = MeshActor("Gun", 10.f, 0);
    Child->XLevel = Level;
    Child->LevelInfo = Info;
    Child->AttachBoneName = FName("Hand");
    Child->Owner = Parent;
    Parent->AttachedActors.AddItem(Child);
  }
  void TearDown() override {
    for (AActor* A : {Parent, Child}) {
      delete A->ActorRenderData;
      A->ActorRenderData = nullptr;
    }
    DynamicActorTest::TearDown();
  }
};

TEST_F(AttachmentRenderTest, AnOpaqueParentQueuesItsOpaqueAttachmentForTheActorPass) {
  FDynamicActor* Record = Parent->GetActorRenderData();
  ASSERT_FALSE(Record->Translucent);
  Record->VisibilityMarker = 7;
  Record->Render(&Node, nullptr, nullptr, &RI);
  ASSERT_EQ(aAttachmentList.Num(), 1);
  EXPECT_EQ(aAttachmentList(0).Record, Child->ActorRenderData);
  EXPECT_EQ(aAttachmentList(0).SceneNode, &Node);
  EXPECT_EQ(Child->ActorRenderData->VisibilityMarker, 7);
  EXPECT_EQ(aTranslucentAttachmentList.Num(), 0);
  // The view itself leaves the attachment to its owner.
  EXPECT_FALSE(Node.FilterActor(Child));
  EXPECT_EQ(Child->AttachBoneName, FName("Hand"));
}

TEST_F(AttachmentRenderTest, AnAttachmentOfATranslucentParentNeverEntersTheAttachmentList) {
  FDynamicActor* Record = Parent->GetActorRenderData();
  Record->Translucent = 1;
  Record->Render(&Node, nullptr, nullptr, &RI);
  EXPECT_EQ(aAttachmentList.Num(), 0) << "drawn at once";
  EXPECT_EQ(aTranslucentAttachmentList.Num(), 0);

  // One flagged to queue as translucent goes with the translucent items.
  Child->GetActorRenderData()->QueueAsTranslucent = 1;
  Record->Render(&Node, nullptr, nullptr, &RI);
  EXPECT_EQ(aAttachmentList.Num(), 0);
  ASSERT_EQ(aTranslucentAttachmentList.Num(), 1);
  EXPECT_EQ(aTranslucentAttachmentList(0).IsBsp, 0);
  EXPECT_EQ(aTranslucentAttachmentList(0).Actor, Child->ActorRenderData);
}

TEST_F(AttachmentRenderTest, HiddenDestroyedAndBonelessAttachmentsAreSkipped) {
  FDynamicActor* Record = Parent->GetActorRenderData();
  Child->ActorFlags |= AActor::bHidden;
  Record->Render(&Node, nullptr, nullptr, &RI);
  Child->ActorFlags &= ~AActor::bHidden;
  Child->AttachBoneName = NAME_None;
  Record->Render(&Node, nullptr, nullptr, &RI);
  EXPECT_EQ(aAttachmentList.Num(), 0);
  EXPECT_EQ(aTranslucentAttachmentList.Num(), 0);
}

// A parent that draws its attachments first draws them at once, never
// through the attachment list, whether or not it is translucent.
TEST_F(AttachmentRenderTest, AParentDrawingAttachmentsFirstDrawsThemAtOnce) {
  Parent->ActorFlags3 |= AActor::bDrawAttachmentsFirst;
  FDynamicActor* Record = Parent->GetActorRenderData();
  ASSERT_FALSE(Record->Translucent);
  Record->VisibilityMarker = 3;
  Info->ElapsedTime = 5.f;
  Child->LastRenderedTime = 0.f;
  Record->Render(&Node, nullptr, nullptr, &RI);
  EXPECT_EQ(aAttachmentList.Num(), 0);
  EXPECT_EQ(aTranslucentAttachmentList.Num(), 0);
  EXPECT_EQ(Child->LastRenderedTime, 5.f) << "drawn at once";
  EXPECT_EQ(Child->ActorRenderData->VisibilityMarker, 3);
  Parent->ActorFlags3 &= ~AActor::bDrawAttachmentsFirst;
}

// Each drawn attachment takes its parent's tint, even one the view rejects.
TEST_F(AttachmentRenderTest, AttachmentsTakeTheParentsTint) {
  Parent->RenderColor = FColor(10, 20, 30, 40);
  Child->RenderColor = FColor(0, 0, 0, 0);
  Parent->GetActorRenderData()->Render(&Node, nullptr, nullptr, &RI);
  EXPECT_EQ(Child->RenderColor, FColor(10, 20, 30, 40));
  EXPECT_EQ(aAttachmentList.Num(), 1);
}

// The never-sort flag, like the hidden one, keeps an actor and its
// attachments off the back-to-front list.
TEST_F(AttachmentRenderTest, NeverSortKeepsAnActorAndItsAttachmentsOpaque) {
  Child->DrawType = 3;  // a brush always sorts
  const struct {
    DWORD ParentFlags3, ChildFlags3;
    UBOOL Sorts;
  } Cases[] = {{0, 0, 1}, {0, AActor::bNeverSort, 0}, {AActor::bNeverSort, 0, 0}};
  for (const auto& Case : Cases) {
    Parent->ActorFlags3 = Case.ParentFlags3;
    Child->ActorFlags3 = Case.ChildFlags3;
    EXPECT_EQ(RequiresSorting(Parent), Case.Sorts) << Case.ParentFlags3 << " " << Case.ChildFlags3;
  }
  Parent->ActorFlags3 = Child->ActorFlags3 = 0;
  Child->DrawType = 8;
}

// The actor-info show flag asks every drawn actor for its text.
TEST_F(DynamicActorTest, TheActorInfoShowFlagAsksTheActorForItsText) {
  UViewport* Viewport = MakePlayerViewport();
  AActor* Actor = Place(ATestInfoActor::StaticClass(), "Informed", FVector(0, 0, 0));
  FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, nullptr, FVector(-100, 0, 0), FRotator(0, 0, 0), 90.f,
                        NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  FRecordingRenderInterface RI;
  for (const DWORD Show : {0u, SHOW_ActorInfo}) {
    Viewport->PlayerActor->ShowFlags = Show;
    ATestInfoActor::TextInfoCalls = 0;
    FDynamicActor Record(Actor);
    Record.Update();
    Record.Render(&Node, nullptr, nullptr, &RI);
    EXPECT_EQ(ATestInfoActor::TextInfoCalls, Show ? 1 : 0) << Show;
  }
}

// Brush outlines: a volume in the engine's volume colour, halved; a static
// brush only when selected, which the game never is.
TEST_F(DynamicActorTest, AVolumesOutlineDrawsEachEdgeInTheHalvedVolumeColour) {
  ABrush* Volume = (ABrush*)Place(ABlockingVolume::StaticClass(), "Volume", FVector(0, 0, 0));
  UModel* Shape = (UModel*)Make(UModel::StaticClass(), "Shape");
  Shape->Polys = (UPolys*)Make(UPolys::StaticClass(), "ShapePolys");
  FPoly Triangle;
  Triangle.Init();
  Triangle.NumVertices = 3;
  Triangle.Vertex[0] = FVector(0, 0, 0);
  Triangle.Vertex[1] = FVector(100, 0, 0);
  Triangle.Vertex[2] = FVector(0, 100, 0);
  Shape->Polys->Element.AddItem(Triangle);
  Volume->Brush = Shape;
  Volume->DrawType = 3;
  Level->Engine->BrushColors[6] = FColor(200, 100, 50, 255);
  FLevelSceneNode Node;
  FRecordingRenderInterface RI;
  FDynamicActor Record(Volume);
  Record.Update();
  Record.Render(&Node, nullptr, nullptr, &RI);
  ASSERT_EQ(RI.Lines.size(), 6u);
  for (const FLineVertex& V : RI.Lines)
    EXPECT_EQ(V.Color, FColor(100, 50, 25, 255));
  EXPECT_EQ(RI.Lines[4].Position, FVector(0, 100, 0));
  EXPECT_EQ(RI.Lines[5].Position, FVector(0, 0, 0));

  // A static (non-volume) brush stays unseen.
  ABrush* Wall = (ABrush*)Place(ABrush::StaticClass(), "Wall", FVector(0, 0, 0));
  Wall->Brush = Shape;
  Wall->DrawType = 3;
  Wall->ActorFlags |= AActor::bNotMovable;
  ASSERT_TRUE(Wall->IsStaticBrush());
  FRecordingRenderInterface Quiet;
  FDynamicActor WallRecord(Wall);
  WallRecord.Render(&Node, nullptr, nullptr, &Quiet);
  EXPECT_TRUE(Quiet.Lines.empty());
}

// A selected static brush draws its outline: dimmed, or at full colour
// under the selection show flag.
TEST_F(DynamicActorTest, ASelectedStaticBrushDrawsItsOutlineBrightUnderTheSelectionFlag) {
  UViewport* Viewport = MakePlayerViewport();
  ABrush* Wall = (ABrush*)Place(ABrush::StaticClass(), "Wall", FVector(0, 0, 0));
  UModel* Shape = (UModel*)Make(UModel::StaticClass(), "Shape");
  Shape->Polys = (UPolys*)Make(UPolys::StaticClass(), "ShapePolys");
  FPoly Triangle;
  Triangle.Init();
  Triangle.NumVertices = 3;
  Triangle.Vertex[1] = FVector(100, 0, 0);
  Triangle.Vertex[2] = FVector(0, 100, 0);
  Shape->Polys->Element.AddItem(Triangle);
  Wall->Brush = Shape;
  Wall->DrawType = 3;
  Wall->CsgOper = 2;
  Wall->ActorFlags |= AActor::bNotMovable;
  Level->Engine->BrushColors[0] = FColor(200, 100, 50, 255);
  FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, nullptr, FVector(-100, 0, 0), FRotator(0, 0, 0), 90.f,
                        NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  const struct {
    DWORD Selected, Show;
    size_t Lines;
    FColor Colour;
  } Cases[] = {{0, 0x20000, 0, FColor()},
               {AActor::bEditorHighlight, 0, 6, FColor(100, 50, 25, 255)},
               {AActor::bEditorHighlight, 0x20000, 6, FColor(200, 100, 50, 255)}};
  for (const auto& Case : Cases) {
    Wall->ActorFlags2 = (Wall->ActorFlags2 & ~AActor::bEditorHighlight) | Case.Selected;
    Viewport->PlayerActor->ShowFlags = Case.Show;
    FRecordingRenderInterface RI;
    FDynamicActor Record(Wall);
    Record.Update();
    Record.Render(&Node, nullptr, nullptr, &RI);
    ASSERT_EQ(RI.Lines.size(), Case.Lines) << Case.Selected << " " << Case.Show;
    for (const FLineVertex& V : RI.Lines)
      EXPECT_EQ(V.Color, Case.Colour);
  }
}

// Keeps the canvas vertices of every 2D batch drawn.
class FCanvasRecorder : public FRecordingRenderInterface {
public:
  std::vector<FCanvasVertex> Tiles;
  INT SetDynamicStream(FVertexStream* InStream) override {
    // The batcher's own flush at its end sees it as the template alone.
    if (auto* Canvas = dynamic_cast<FCanvasUtilTemplate<FCanvasVertex>*>(InStream))
      Tiles.insert(Tiles.end(), Canvas->Vertices.GetData(), Canvas->Vertices.GetData() + Canvas->Vertices.Num());
    return FRecordingRenderInterface::SetDynamicStream(InStream);
  }
  INT Count(const std::string& Call) const { return INT(std::count(Calls.begin(), Calls.end(), Call)); }
};

// A selected brush draws a handle of the "Engine.S_Vertex" texture's size on
// each polygon vertex and on its pivot, in the outline colour x 1.2, each
// inside a vertex proxy when hits are collected; an unselected one draws none.
TEST_F(DynamicActorTest, ASelectedBrushDrawsAVertexHandleOnEachVertexAndItsPivot) {
  UViewport* Viewport = MakePlayerViewport();
  UTexture* Handle = ConstructObject<UTexture>(UTexture::StaticClass(), UObject::CreatePackage(nullptr, "Engine"),
                                               "S_Vertex");
  Handle->USize = 16;
  Handle->VSize = 8;
  ABrush* Wall = (ABrush*)Place(ABrush::StaticClass(), "Wall", FVector(0, 0, 0));
  UModel* Shape = (UModel*)Make(UModel::StaticClass(), "Shape");
  Shape->Polys = (UPolys*)Make(UPolys::StaticClass(), "ShapePolys");
  FPoly Triangle;
  Triangle.Init();
  Triangle.NumVertices = 3;
  Triangle.Vertex[0] = FVector(0, 0, 0);
  Triangle.Vertex[1] = FVector(100, 0, 0);
  Triangle.Vertex[2] = FVector(0, 100, 0);
  Shape->Polys->Element.AddItem(Triangle);
  Wall->Brush = Shape;
  Wall->DrawType = 3;
  Wall->DrawScale = 1.f;
  Wall->DrawScale3D = FVector(1, 1, 1);
  Wall->CsgOper = 2;
  Wall->ActorFlags |= AActor::bNotMovable;
  Level->Engine->BrushColors[0] = FColor(200, 100, 50, 255);
  FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, nullptr, FVector(-100, 0, 0), FRotator(0, 0, 0), 90.f,
                        NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  const std::string VertexProxy = "PushHit " + std::to_string(sizeof(HBrushVertex));
  const struct {
    DWORD Selected, Show;
    INT bHit;
    size_t Tiles;
    INT Proxies;
    FColor Colour;
  } Cases[] = {{0, 0x20000, 1, 0, 0, FColor()},
               {AActor::bEditorHighlight, 0, 0, 24, 0, FColor(120, 60, 30, 255)},
               {AActor::bEditorHighlight, 0x20000, 1, 24, 4, FColor(240, 120, 60, 255)}};
  for (const auto& Case : Cases) {
    Wall->ActorFlags2 = (Wall->ActorFlags2 & ~AActor::bEditorHighlight) | Case.Selected;
    Viewport->PlayerActor->ShowFlags = Case.Show;
    FCanvasRecorder RI;
    Viewport->HitTestActive = Case.bHit;
    Viewport->RenderInterface = &RI;
    FDynamicActor Record(Wall);
    Record.Update();
    Record.Render(&Node, nullptr, nullptr, &RI);
    Viewport->RenderInterface = nullptr;
    ASSERT_EQ(RI.Tiles.size(), Case.Tiles) << Case.Selected << " " << Case.Show;
    EXPECT_EQ(RI.Count(VertexProxy), Case.Proxies);
    EXPECT_EQ(RI.Count("PopHit " + std::to_string(sizeof(HBrushVertex))), Case.Proxies);
    EXPECT_TRUE(RI.Balanced());
    for (const FCanvasVertex& V : RI.Tiles)
      EXPECT_EQ(V.Color, Case.Colour);
    if (!Case.Tiles)
      continue;
    // The first corner, the far vertex on the view axis and the pivot all
    // sit on the screen's centre (canvas 320.5, 240.5): a 16 x 8 tile round it.
    for (size_t First : {size_t(0), size_t(6), size_t(18)}) {
      EXPECT_FLOAT_EQ(RI.Tiles[First].Position.X, 312.5f) << First;
      EXPECT_FLOAT_EQ(RI.Tiles[First].Position.Y, 236.5f) << First;
      EXPECT_FLOAT_EQ(RI.Tiles[First + 1].Position.X, 328.5f) << First;
      EXPECT_FLOAT_EQ(RI.Tiles[First + 1].Position.Y, 244.5f) << First;
    }
    // The side vertex projects to the right of the centre.
    EXPECT_GT(RI.Tiles[12].Position.X, 328.5f);
    // Drawn through the handle blend: the texture, no depth test, one-sided.
    UFinalBlend* Blend = Cast<UFinalBlend>(RI.Material);
    ASSERT_NE(Blend, nullptr);
    EXPECT_EQ(Blend->Material, Handle);
    EXPECT_EQ(Blend->FinalBlendFlags & (UFinalBlend::bZTest | UFinalBlend::bTwoSided), 0u);
  }
}

TEST(HitProxyTest, EachProxyAnswersItsOwnNameAndTheBaseWhateverTheCase) {
  const HBspSurf Surf(3);
  const HActor Actor(nullptr);
  const HBrushVertex Vertex(nullptr, FVector(1, 2, 3));
  const HHitProxy* Proxies[] = {&Surf, &Actor, &Vertex};
  const char* Names[] = {"HBspSurf", "HActor", "HBrushVertex"};
  for (INT i = 0; i < 3; i++) {
    EXPECT_STREQ(Proxies[i]->GetName(), Names[i]);
    for (INT j = 0; j < 3; j++)
      EXPECT_EQ(Proxies[i]->IsA(Names[j]), i == j) << Names[i] << " " << Names[j];
    EXPECT_TRUE(Proxies[i]->IsA("hhitproxy"));
  }
  EXPECT_TRUE(Actor.IsA("HACTOR"));
  EXPECT_EQ(Surf.iSurf, 3);
}

}  // namespace
