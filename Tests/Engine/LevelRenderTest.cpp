// The level render pass over the model builder's rooms: the frame flip, zone
// visibility through portals and anti-portals, culling, the walk's light
// splits, draw lists and projector batches, the drawing passes' orders, and
// the player's view (letterbox, HUD events, screen flash).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BspDrawList.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/CameraEffect.h"
#include "Engine/Render/CoronaRender.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/FrameFlip.h"
#include "Engine/Render/LevelRender.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/World/TerrainInfo.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"
#include "Tests/Support/Engine/TestClient.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

// A HUD that records its two drawing events into a call list.
class ATestRecordingHUD : public AHUD {
  DECLARE_CLASS(ATestRecordingHUD, AHUD, 0, "EngineTest")

public:
  // Borrowed, not owned. The player view tests point it at RI.Calls, so HUD events fall into the
  // same sequence as the device calls and their order can be compared by index.
  std::vector<std::string>* Calls;

  // Runs from the most derived destructor, while virtual calls made during destruction still reach
  // this class.
  virtual ~ATestRecordingHUD() { ConditionalDestroy(); }
  // Replaces the base without calling it, so no script runs: an event leaves just its function
  // name in the list. The tests search for "ViewRender" and "PostRender" under exactly those
  // names.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    if (Calls)
      Calls->push_back(Function->GetName());
  }
};
IMPLEMENT_CLASS(ATestRecordingHUD)
BEGIN_SCRIPT_LAYOUT(ATestRecordingHUD)
  SCRIPT_NATIVE(Calls)
END_SCRIPT_LAYOUT(ATestRecordingHUD)

// A camera effect that records its two hooks, after its tag, into a call list.
class UTestRecordingEffect : public UCameraEffect {
  DECLARE_CLASS(UTestRecordingEffect, UCameraEffect, 0, "EngineTest")

public:
  // Borrowed like the HUD's list. With it null the hooks leave no trace.
  std::vector<std::string>* Calls;
  // Tells two effects apart when both write into one list. The text must outlive the effect, which
  // string literals do.
  const char* Tag;

  virtual ~UTestRecordingEffect() { ConditionalDestroy(); }
  // Both hooks ignore the viewport and the device and skip the base class, so a recording effect
  // adds no device calls of its own to the list under test.
  void PreRender(UViewport*, FRenderInterface*) override { Record("PreRender"); }
  void PostRender(UViewport*, FRenderInterface*) override { Record("PostRender"); }
  // Tag "Second" with hook "PreRender" gives "Second PreRender". Counting the prefix "Second"
  // therefore finds both hooks of that effect, and a null tag leaves a leading space.
  void Record(const char* Hook) {
    if (Calls)
      Calls->push_back(std::string(Tag ? Tag : "") + " " + Hook);
  }
};
IMPLEMENT_CLASS(UTestRecordingEffect)
BEGIN_SCRIPT_LAYOUT(UTestRecordingEffect)
  SCRIPT_NATIVE(Calls)
  SCRIPT_NATIVE(Tag)
END_SCRIPT_LAYOUT(UTestRecordingEffect)

namespace {

// Records "Flip" into a render interface's calls.
class FFlipRecorder : public FFrameFlip {
public:
  // While this is null a flip goes unrecorded. The fixture sets it before it registers the
  // recorder.
  FRecordingRenderInterface* RI = nullptr;
  // Writes into the device's own call list, which is what lets a test place the flip before or
  // after a particular draw.
  void Flip() override {
    if (RI)
      RI->Calls.push_back("Flip");
  }
};

// A render interface that keeps its colour clears, viewports and ambient lights.
class FFrameRecorder : public FRecordingRenderInterface {
public:
  // Colours are kept as values beside the base class's call strings, so that tests can compare
  // them or calculate with their channels.
  std::vector<FColor> Clears;
  std::vector<FColor> Ambients;
  // Pointers as they were passed in, null included: a null entry means a lightmap call was made
  // with no texture, which differs from no call at all.
  std::vector<FBaseTexture*> LightMaps;
  // Like the two overrides below, it notes the argument and then forwards, so the base class still
  // sees the call.
  void SetLightmap(FBaseTexture* LightMap) override {
    LightMaps.push_back(LightMap);
    FRecordingRenderInterface::SetLightmap(LightMap);
  }
  void ClearColorBuffer(FColor Color) override {
    Clears.push_back(Color);
    FRecordingRenderInterface::ClearColorBuffer(Color);
  }
  void SetAmbientLight(FColor Color) override {
    Ambients.push_back(Color);
    FRecordingRenderInterface::SetAmbientLight(Color);
  }
};

// Searching backwards from position 0 can match at position 0 alone, so this is a starts-with
// test. A short prefix gathers variants: "SetCullMode" counts the call whatever mode follows it.
INT CountOf(const std::vector<std::string>& Calls, const std::string& Prefix) {
  return INT(std::count_if(Calls.begin(), Calls.end(), [&](const std::string& C) { return C.rfind(Prefix, 0) == 0; }));
}

// Returns an index into the list, so two results compare as earlier and later.
INT FirstOf(const std::vector<std::string>& Calls, const std::string& Prefix) {
  for (size_t i = 0; i < Calls.size(); i++)
    if (Calls[i].rfind(Prefix, 0) == 0)
      return INT(i);
  // A missing call sorts before every real index, so a test that depends on the call being there
  // has to compare the result with 0 as well.
  return -1;
}

// The triangles of every indexed draw.
INT TrianglesDrawn(const std::vector<std::string>& Calls) {
  INT Sum = 0;
  // The trailing space in the prefix keeps out calls whose names merely begin with the same word.
  for (const std::string& C : Calls)
    if (C.rfind("DrawIndexedPrimitive ", 0) == 0) {
      // N starts at 0, so a line that cannot be parsed adds nothing to the sum. The other two
      // values are read just to step through the format.
      INT Type = 0, N = 0, First = 0;
      sscanf(C.c_str(), "DrawIndexedPrimitive %d %d %d", &Type, &N, &First);
      Sum += N;
    }
  return Sum;
}

// Gives each test a level made of two rooms joined by a portal, a player viewport to look from and
// a device that records. The origin lies in zone 1 and the far room is zone 2, in the +X
// direction. Tests either render a whole frame with RenderLevel, or fill a render state with
// Prepare and call one step of the walk directly. The walk's arrays and lists come from GSceneMem,
// so direct calls are normally enclosed in a memory mark.
class LevelRenderTest : public FEngineLevelTest {
public:
  UViewport* Viewport = nullptr;
  APlayerController* Player = nullptr;
  UModel* Rooms = nullptr;
  // Stands for the brush the portal surface came from. Tests detach it from the surface or empty
  // its polygons to see what the portal still opens.
  AActor* PortalBrush = nullptr;
  FFrameRecorder RI;
  FFlipRecorder Flipper;

  void SetUp() override {
    // The base goes first, because everything below uses the level and the object helpers it sets
    // up.
    FEngineLevelTest::SetUp();
    Viewport = MakePlayerViewport();
    Player = Viewport->PlayerActor;
    Player->ShowFlags = SHOW_Actors | SHOW_StaticMeshes | SHOW_Bsp;
    Player->FieldOfView = 90.f;
    Rooms = (UModel*)Make(UModel::StaticClass(), "Rooms");
    FModelBuilder::TwoRooms().Build(Rooms);
    // The model's render data is built before the model is handed to the level, whose own
    // BuildRenderData follows once Level->Model is set.
    Rooms->BuildRenderData();
    PortalBrush = Place(AActor::StaticClass(), "PortalBrush", FVector(0, 0, 0), 1.f, 1.f, 0, 0);
    // Unit scales keep the brush polygons at the size and place the model has them.
    PortalBrush->DrawScale = 1.f;
    PortalBrush->DrawScale3D = FVector(1.f, 1.f, 1.f);
    PortalBrush->Brush = (UModel*)Make(UModel::StaticClass(), "PortalBrushModel");
    PortalBrush->Brush->Polys = (UPolys*)Make(UPolys::StaticClass(), "PortalPolys");
    // Links the portal surfaces to the brush actor and fills the brush's polygon list, so the
    // actor, its brush and the Polys object must all exist by now.
    FModelBuilder::GivePortalsBrush(Rooms, PortalBrush, PortalBrush->Brush->Polys);
    Level->Model = Rooms;
    Level->BuildRenderData();
    // The list is connected before registration, so no flip can come through unrecorded.
    Flipper.RI = &RI;
    RegisterFrameFlip(&Flipper);
    // The tag is a global that outlives a test, and one test drives it to its highest value.
    // Starting from zero keeps the tests independent of their order.
    CurrentVisibilityTag = 0;
  }
  void TearDown() override {
    // The registered recorder is a member of this fixture, so the global pointer has to go before
    // the fixture does.
    RegisterFrameFlip(nullptr);
    for (INT i = 0; i < Level->Actors.Num(); i++)
      if (AActor* A = Level->Actors(i)) {
        // Render records are freed here by hand. Setting the pointer to null also makes the second
        // pass over Added harmless, as deleting null does nothing.
        delete A->ActorRenderData;
        A->ActorRenderData = nullptr;
      }
    for (AActor* A : Added) {
      // Actors put in by Add are taken out of the level's list again before the base class tears
      // the level down.
      Level->Actors.RemoveItem(A);
      delete A->ActorRenderData;
      A->ActorRenderData = nullptr;
    }
    // The attachment lists and the batch list below are globals that may still point at records
    // just deleted or at scene memory, so they are emptied before another test can read them.
    aAttachmentList.Empty();
    aTranslucentAttachmentList.Empty();
    GProjectorBatchList = nullptr;
    FEngineLevelTest::TearDown();
  }

  // An actor of the level's actor list (Place alone leaves it out).
  AActor* Add(const TCHAR* Name, FVector Location, UClass* Class = AActor::StaticClass()) {
    // The small 10 by 10 cylinder and the two trailing zeros are the same for all actors made
    // here; tests that need other bounds write them into the render record.
    AActor* Actor = Place(Class, Name, Location, 10.f, 10.f, 0, 0);
    Level->Actors.AddItem(Actor);
    Added.push_back(Actor);
    return Actor;
  }
  // Remembers what Add appended, so that TearDown can undo it.
  std::vector<AActor*> Added;

  // Without a rotation the camera looks along +X, towards the portal and the far room. The field
  // of view is 90 degrees, so at distance 100 the view reaches 100 units to either side.
  FCameraSceneNode Camera(FVector Location, FRotator Rotation = FRotator(0, 0, 0)) {
    return FCameraSceneNode(Viewport, &Viewport->RenderTarget, nullptr, Location, Rotation, 90.f,
                            NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  }

  // The node of the portal surface.
  INT PortalNode() const {
    // Returns the first match. It indexes Surfs with each node's iSurf on the way, so call it
    // while the nodes still have valid surfaces.
    for (INT i = 0; i < Rooms->Nodes.Num(); i++)
      if (Rooms->Surfs(Rooms->Nodes(i).iSurf).PolyFlags & PF_Portal)
        return i;
    return INDEX_NONE;
  }

  // A render state for one view, with the per-call arrays the walk needs.
  void Prepare(FRenderState& S, FLevelSceneNode& Node) {
    // The state keeps a pointer to the node, so the node must outlive the state.
    S.SceneNode = &Node;
    S.RI = &RI;
    S.Level = Level;
    S.Model = Rooms;
    S.LevelInfo = Level->GetLevelInfo();
    // One entry per BSP leaf, zeroed: a null entry means nothing has reached that leaf yet.
    S.LeafLights = NewZeroed<FDynamicLight**>(GSceneMem, Rooms->Leaves.Num());
    S.LeafProjectors = NewZeroed<FProjectorRenderInfo**>(GSceneMem, Rooms->Leaves.Num());
    // One bit per surface, rounded up to whole bytes: 12 surfaces take 12 / 8 + 1 = 2 bytes.
    S.VisitedPortals = NewZeroed<BYTE>(GSceneMem, Rooms->Surfs.Num() / 8 + 1);
    // Indexed by section and filled when a node of that section is accepted. A null entry
    // therefore means that nothing of the section is drawn.
    S.DrawLists = NewZeroed<FBspDrawList*>(GSceneMem, Rooms->Sections.Num() + 1);
  }
  // A volume without planes excludes nothing. Used as a frustum it lets everything through, and
  // used as an anti-portal it hides everything.
  FConvexVolume* Everything() { return new (GSceneMem) FConvexVolume; }
  template <class T>
  static void Push(TList<T>*& List, T Element) {
    // Prepends, so the element pushed last is the first one read. The link lives in GSceneMem and
    // goes with the enclosing mark.
    List = new (GSceneMem) TList<T>(Element, List);
  }
};

// The frame.

TEST_F(LevelRenderTest, TheFlipComesOnceAfterTheWalkAndBeforeTheFirstDraw) {
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  // The later expectations need a viewer inside a room; from zone 0 the frame would take another
  // path.
  ASSERT_EQ(Node.ViewZone, 1);
  RenderLevel(&Node, &RI);
  EXPECT_EQ(CountOf(RI.Calls, "Flip"), 1);
  const INT Flip = FirstOf(RI.Calls, "Flip");
  const INT Draw = FirstOf(RI.Calls, "DrawIndexedPrimitive");
  // Checked before the comparison, since a missing draw gives -1.
  ASSERT_GE(Draw, 0) << "the room's walls are drawn";
  EXPECT_LT(Flip, Draw);
  // Transforms belong to the preparation of the frame and are set before the flip, which the first
  // draw must follow.
  EXPECT_LT(FirstOf(RI.Calls, "SetTransform 1"), Flip);
  EXPECT_TRUE(RI.Balanced());
  // Both globals describe the call in progress. A value left behind would make the next frame look
  // like a nested one.
  EXPECT_EQ(iRenderLevelCount, 0);
  EXPECT_EQ(RootRenderState, nullptr);
}

// The sections' indices are triangles, three a triangle: every indexed draw of
// the walk is a triangle list (drawn as lines, a device joined the wrong pairs).
TEST_F(LevelRenderTest, TheSectionsDrawAsTriangleLists) {
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  RenderLevel(&Node, &RI);
  INT Draws = 0;
  for (const std::string& C : RI.Calls)
    if (C.rfind("DrawIndexedPrimitive ", 0) == 0) {
      // Type starts at -1, so a line that cannot be parsed fails the check below instead of
      // passing as some valid primitive type.
      INT Type = -1, N = 0, First = 0;
      sscanf(C.c_str(), "DrawIndexedPrimitive %d %d %d", &Type, &N, &First);
      EXPECT_EQ(Type, INT(PT_TriangleList)) << C;
      ++Draws;
    }
  EXPECT_GT(Draws, 0) << "the room's walls are drawn";
}

// Imitates the inside of an outer RenderLevel by publishing a state and a depth of 1 by hand, then
// renders a child view and checks that both come back unchanged.
TEST_F(LevelRenderTest, ANestedViewDoesNotFlipAndLeavesTheOuterStatePublished) {
  FCameraSceneNode Outer = Camera(FVector(0, 0, 0));
  FRenderState OuterState;
  OuterState.SceneNode = &Outer;
  RootRenderState = &OuterState;
  iRenderLevelCount = 1;
  // A node built on a parent: its view zone is 2, the far room, and the identity matrix leaves the
  // outer view's transform as it is.
  FLevelSceneNode Child(&Outer, 2, FMatrix::Identity);
  RenderLevel(&Child, &RI);
  EXPECT_EQ(CountOf(RI.Calls, "Flip"), 0);
  EXPECT_EQ(RootRenderState, &OuterState);
  EXPECT_EQ(iRenderLevelCount, 1);
  EXPECT_EQ(CountOf(RI.Calls, "ClearColorBuffer"), 0) << "only a view without a parent clears";
  // OuterState is a local variable, so the global must stop pointing at it before the test
  // returns.
  RootRenderState = nullptr;
  iRenderLevelCount = 0;
}

TEST_F(LevelRenderTest, AViewInZoneZeroClearsToBlack) {
  // A point at y = 5000 lies outside both rooms, and the solid outside is zone 0.
  FCameraSceneNode Node = Camera(FVector(0, 5000, 0));
  ASSERT_EQ(Node.ViewZone, 0);
  RenderLevel(&Node, &RI);
  // Exactly one clear, so Clears[0] is the colour the frame really started with.
  ASSERT_EQ(RI.Clears.size(), 1u);
  EXPECT_EQ(RI.Clears[0], GColorBlack);
}

TEST_F(LevelRenderTest, APortalOpensTheFarRoomAndTheBypassShowsEverything) {
  FCameraSceneNode Towards = Camera(FVector(0, 0, 0));
  RenderLevel(&Towards, &RI);
  const INT Through = TrianglesDrawn(RI.Calls);
  // The recorder adds up calls from one frame to the next, so the list is emptied before each
  // count.
  RI.Calls.clear();
  // Without its brush polygon the portal opens nothing.
  const INT iSurf = Rooms->Nodes(PortalNode()).iSurf;
  // The portal finds its brush through the surface's Actor. With null there is nothing left to
  // open the far room with, and fewer triangles are drawn.
  Rooms->Surfs(iSurf).Actor = nullptr;
  RenderLevel(&Towards, &RI);
  const INT Closed = TrianglesDrawn(RI.Calls);
  EXPECT_GT(Through, Closed);
  Rooms->Surfs(iSurf).Actor = PortalBrush;
  RI.Calls.clear();
  Viewport->bBypassVisibility = 1;
  // A yaw of 32768 is half of the 65536 units of a full turn, so this camera has its back to the
  // portal. The far room can then appear in the count through the bypass alone.
  FCameraSceneNode Away = Camera(FVector(0, 0, 0), FRotator(0, 32768, 0));
  RenderLevel(&Away, &RI);
  // The bypass views from zone 0, outside every zone, where one-sided
  // surfaces are drawn whichever way they face and a portal is a plain
  // (invisible) surface, drawn while anti-portal occlusion is off.
  EXPECT_EQ(Away.ViewZone, 0);
  // A convex polygon of n vertices is drawn as n - 2 triangles, so a quad adds 2. Nodes without
  // render vertices are left out because they cannot be drawn.
  INT All = 0;
  for (INT i = 0; i < Rooms->Nodes.Num(); i++)
    if (Rooms->Nodes(i).iFirstVertex != INDEX_NONE)
      All += Rooms->Nodes(i).NumVertices - 2;
  EXPECT_EQ(TrianglesDrawn(RI.Calls), All) << "every zone visible: every surface";
  Viewport->bBypassVisibility = 0;
}

// A loaded map's portal brush has lost its polygons (loading reads past them):
// the portal opens the far room through its node's own polygon, as far as its
// brush polygon would; a portal with no brush at all still opens nothing.
TEST_F(LevelRenderTest, APortalWhoseBrushLostItsPolygonsOpensTheFarRoomThroughItsNode) {
  FCameraSceneNode Towards = Camera(FVector(0, 0, 0));
  RenderLevel(&Towards, &RI);
  const INT WithPolygons = TrianglesDrawn(RI.Calls);
  RI.Calls.clear();
  // A copy, made because the next line empties the original list. The polygons are put back before
  // the expectations run.
  TArray<FPoly> Kept = PortalBrush->Brush->Polys->Element;
  PortalBrush->Brush->Polys->Element.Empty();
  RenderLevel(&Towards, &RI);
  const INT Loaded = TrianglesDrawn(RI.Calls);
  RI.Calls.clear();
  const INT iSurf = Rooms->Nodes(PortalNode()).iSurf;
  // The third count is the lower bound. Without it the two equal counts would also be satisfied by
  // a portal that opens nothing in either case.
  Rooms->Surfs(iSurf).Actor = nullptr;
  RenderLevel(&Towards, &RI);
  const INT Closed = TrianglesDrawn(RI.Calls);
  Rooms->Surfs(iSurf).Actor = PortalBrush;
  for (INT i = 0; i < Kept.Num(); i++) PortalBrush->Brush->Polys->Element.AddItem(Kept(i));
  EXPECT_EQ(Loaded, WithPolygons);
  EXPECT_GT(Loaded, Closed);
}

TEST_F(LevelRenderTest, AnExpiredLevelProjectorLeavesTheListAndTheOneMovedInIsExamined) {
  // The level clock stands at 10, so an expiry time of 5 has passed. The other two projectors get
  // no expiry time from the test.
  Level->ElapsedTime = 10.0;
  FProjectorRenderInfo* Expired = FProjectorRenderInfo::Allocate()->AddReference();
  Expired->Expires = 5.0;
  FProjectorRenderInfo* Kept = FProjectorRenderInfo::Allocate()->AddReference();
  FProjectorRenderInfo* Last = FProjectorRenderInfo::Allocate()->AddReference();
  Level->ProjectorRenderData.AddItem(Expired);
  Level->ProjectorRenderData.AddItem(Kept);
  Level->ProjectorRenderData.AddItem(Last);
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  RenderLevel(&Node, &RI);
  ASSERT_EQ(Level->ProjectorRenderData.Num(), 2);
  // Removal moves the last entry into the gap: Expired, Kept, Last becomes Last, Kept. The loop
  // has to look at index 0 again after a removal, or Last would miss this frame.
  EXPECT_EQ(Level->ProjectorRenderData(0), Last);
  EXPECT_EQ(Level->ProjectorRenderData(1), Kept);
  EXPECT_EQ(Last->LastRenderTime, 10.0) << "the entry moved in was examined";
  // Releases the references taken above for the two survivors. The list is then emptied so that it
  // keeps no pointers to them.
  for (FProjectorRenderInfo* Info : {Kept, Last})
    Info->RemoveReference();
  Level->ProjectorRenderData.Empty();
}

// The coronas pass reads every slot of the visible list: a top-level frame
// starts with all of them empty, so a light reported in an earlier frame
// (which a collection may have freed since) is never read again.
TEST_F(LevelRenderTest, ATopLevelFrameStartsWithEveryVisibleLightSlotEmpty) {
  // The corona renderer is a global, so the test clears it before and after to stay independent of
  // other tests.
  GCoronaRender.Reset();
  AActor* Lamp = Add("Lamp", FVector(100, 0, 0));
  AActor* Other = Add("Other", FVector(100, 50, 0));
  GCoronaRender.AddVisibleLight(Lamp);
  GCoronaRender.AddVisibleLight(Other);
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  RenderLevel(&Node, &RI);
  // A count of zero alone is not enough, as readers go through all the slots; the loop below
  // therefore checks the pointers too.
  EXPECT_EQ(GCoronaRender.VisibleCount, 0);
  for (INT i = 0; i < FCoronaRender::MaxCoronas; i++)
    EXPECT_EQ(GCoronaRender.VisibleLights[i], nullptr) << "slot " << i;
  GCoronaRender.Reset();
}

TEST_F(LevelRenderTest, AWrappedTagRestartsAtOneWithEveryTagCleared) {
  AActor* Thing = Add("Thing", FVector(100, 0, 0));
  FDynamicActor* Record = Thing->GetActorRenderData();
  // A tag left over from long ago. If it survived the wrap, this record would seem visible in the
  // later frame that reaches tag 7 again.
  Record->VisibilityTag = 7;
  // The next increment overflows to 0. Zero is the value of cleared records, so the counter has to
  // go on to 1.
  CurrentVisibilityTag = 0xFFFFFFFFu;
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  RenderLevel(&Node, &RI);
  EXPECT_EQ(CurrentVisibilityTag, 1u);
  // Either value is right: 0 if the record was just cleared, 1 if the actor was also seen in this
  // frame.
  EXPECT_TRUE(Record->VisibilityTag == 0 || Record->VisibilityTag == 1) << Record->VisibilityTag;
}

// The walk.

TEST_F(LevelRenderTest, AViewerOnThePortalPlaneSeesTheFarZoneThroughTheWholeFrustum) {
  // Offset 0.5 stands almost on the portal plane, where clipping the frustum to the doorway would
  // be unreliable. Offset 100 is far enough away for the frustum to be cut normally.
  const INT iPortal = PortalNode();
  ASSERT_NE(iPortal, INDEX_NONE);
  const FPlane Plane = Rooms->Nodes(iPortal).Plane;
  for (FLOAT Offset : {0.5f, 100.f}) {
    FMemMark Mark(GSceneMem);
    // Stand on the room-1 side of the plane, in the doorway's middle.
    FVector Where = FVector(Plane) * Plane.W;
    Where.Z = -128.f;
    // The origin is in room 1, so the sign of its distance tells which way along the normal room 1
    // lies.
    const FLOAT Side = Plane.PlaneDot(FVector(0, 0, 0)) > 0.f ? 1.f : -1.f;
    FCameraSceneNode Node = Camera(Where + FVector(Plane) * (Offset * Side));
    // Set by hand, so that the walk starts from zone 1 whatever zone the node's own lookup gave
    // this close to the portal.
    Node.ViewZone = 1;
    {
      // The inner block ends the render state before the mark is popped, since the state refers to
      // memory that the pop gives back.
      FRenderState S;
      Prepare(S, Node);
      // The argument asks for no far plane, which leaves the four side planes.
      FConvexVolume* Frustum = new (GSceneMem) FConvexVolume(Node.GetViewFrustum(1));
      Push(S.ZoneInfos[1].Frustums, Frustum);
      S.AddVisibleZone(1);
      ProcessNode(S, iPortal, nullptr, 0, nullptr, 0);
      ASSERT_NE(S.ZoneInfos[2].Frustums, nullptr) << Offset;
      // Compares pointers, not planes. Within one unit of the plane the very same volume is handed
      // to zone 2, while at 100 units a new, narrower one is made.
      EXPECT_EQ(S.ZoneInfos[2].Frustums->Element == Frustum, Offset < 1.f) << Offset;
      // Zone 2 is bit 2 of the mask, which is 1 << 2 = 4.
      EXPECT_TRUE(S.VisibleZoneMask & 4u);
    }
    Mark.Pop();
  }
}

TEST_F(LevelRenderTest, ACoveredPortalOpensNothingAndAPartlyCoveredOnePassesItsAntiPortalOn) {
  const INT iPortal = PortalNode();
  FCameraSceneNode Node = Camera(FVector(0, 0, -128));
  Node.ViewZone = 1;
  {
    FMemMark Mark(GSceneMem);
    FRenderState S;
    Prepare(S, Node);
    Push(S.ZoneInfos[1].Frustums, Everything());
    // An anti-portal without planes covers the whole doorway, so neither a frustum nor a visible
    // bit may reach zone 2.
    Push(S.ZoneInfos[1].AntiPortals, Everything());
    S.AddVisibleZone(1);
    ProcessNode(S, iPortal, nullptr, 0, nullptr, 0);
    EXPECT_EQ(S.ZoneInfos[2].Frustums, nullptr);
    EXPECT_FALSE(S.VisibleZoneMask & 4u);
    Mark.Pop();
  }
  {
    FMemMark Mark(GSceneMem);
    FRenderState S;
    Prepare(S, Node);
    Push(S.ZoneInfos[1].Frustums, Everything());
    // Hides what lies at y < 0: half the doorway.
    FConvexVolume* Half = new (GSceneMem) FConvexVolume;
    // A single plane through the origin with its normal along +Y. Volumes face outwards, so the
    // covered part is the side away from the normal.
    Half->BoundingPlanes[Half->NumPlanes++] = FPlane(0, 1, 0, 0);
    Push(S.ZoneInfos[1].AntiPortals, Half);
    S.AddVisibleZone(1);
    ProcessNode(S, iPortal, nullptr, 0, nullptr, 0);
    EXPECT_NE(S.ZoneInfos[2].Frustums, nullptr);
    ASSERT_NE(S.ZoneInfos[2].AntiPortals, nullptr);
    // The same volume is passed on, not a copy, so it goes on hiding what lies behind it in the
    // next zone.
    EXPECT_EQ(S.ZoneInfos[2].AntiPortals->Element, Half);
    Mark.Pop();
  }
}

TEST_F(LevelRenderTest, ABackFacingOneSidedSurfaceIsSkippedUnlessViewedFromZoneZero) {
  // A wall of room 1 seen from behind.
  INT iWall = INDEX_NONE;
  for (INT i = 0; i < Rooms->Nodes.Num() && iWall == INDEX_NONE; i++) {
    const FBspNode& N = Rooms->Nodes(i);
    // Wanted is an ordinary drawable wall that belongs to a section, has zone 1 on its front side
    // and faces the origin.
    if (!(Rooms->Surfs(N.iSurf).PolyFlags & (PF_Portal | PF_Invisible)) && N.iSection >= 0 && N.iZone[1] == 1 &&
        N.Plane.PlaneDot(FVector(0, 0, 0)) > 0.f)
      iWall = i;
  }
  ASSERT_NE(iWall, INDEX_NONE);
  const FBspNode& Wall = Rooms->Nodes(iWall);
  // The middle of the wall moved 100 units against its normal, which puts the viewer behind the
  // surface.
  const FVector Behind = FVector(Wall.BoundingSphere) - FVector(Wall.Plane) * 100.f;
  for (INT ViewZone : {1, 0}) {
    FMemMark Mark(GSceneMem);
    FCameraSceneNode Node = Camera(Behind);
    Node.ViewZone = ViewZone;
    FRenderState S;
    Prepare(S, Node);
    for (INT z = 0; z < 3; z++)
      Push(S.ZoneInfos[z].Frustums, Everything());
    // Bits 0, 1 and 2: all three zones count as visible, so that facing is the one thing that can
    // reject the wall.
    S.VisibleZoneMask = 7;
    ProcessNode(S, iWall, nullptr, 0, nullptr, 0);
    // A section joins this list when one of its nodes is accepted, so a non-null head means the
    // wall was drawn.
    EXPECT_EQ(S.UsedSections != nullptr, ViewZone == 0) << ViewZone;
    Mark.Pop();
  }
}

// A node whose surface is -1 (the loader lets it through) ends its own
// branch: it is neither tested nor drawn, touches no visited bit, and the
// coplanar node after it is still drawn; the draw list refuses it too.
TEST_F(LevelRenderTest, ANodeWithoutASurfaceIsSkippedAndItsCoplanarChainGoesOn) {
  INT iWall = INDEX_NONE, iNone = INDEX_NONE;
  for (INT i = 0; i < Rooms->Nodes.Num(); i++) {
    const FBspNode& N = Rooms->Nodes(i);
    if (N.iSurf < 0 || N.iSection < 0 || (Rooms->Surfs(N.iSurf).PolyFlags & (PF_Portal | PF_Invisible)))
      continue;
    // The first match becomes the wall to be drawn. The node that loses its surface must have an
    // empty iPlane link, since the test borrows that link to chain the wall behind it.
    if (iWall == INDEX_NONE && N.iZone[1] == 1 && N.Plane.PlaneDot(FVector(0, 0, 0)) > 0.f)
      iWall = i;
    else if (iNone == INDEX_NONE && N.iPlane == INDEX_NONE)
      iNone = i;
  }
  ASSERT_NE(iWall, INDEX_NONE);
  ASSERT_NE(iNone, INDEX_NONE);
  FBspNode& None = Rooms->Nodes(iNone);
  // Both are read before the node is changed; the section is needed later to look up the draw list
  // the node would have joined.
  const INT SavedSurf = None.iSurf, SavedSection = None.iSection;
  None.iSurf = INDEX_NONE;
  None.iPlane = iWall;
  for (INT ViewZone : {1, 0}) {
    FMemMark Mark(GSceneMem);
    FCameraSceneNode Node = Camera(FVector(0, 0, 0));
    Node.ViewZone = ViewZone;
    FRenderState S;
    Prepare(S, Node);
    // The visited bits with a guard byte before them.
    BYTE* Bits = NewZeroed<BYTE>(GSceneMem, Rooms->Surfs.Num() / 8 + 2);
    S.VisitedPortals = Bits + 1;
    for (INT z = 0; z < 3; z++)
      Push(S.ZoneInfos[z].Frustums, Everything());
    S.VisibleZoneMask = 7;
    ProcessNode(S, iNone, nullptr, 0, nullptr, 0);
    EXPECT_EQ(Bits[0], 0) << ViewZone;
    FBspDrawList* Wall = S.DrawLists[Rooms->Nodes(iWall).iSection];
    ASSERT_NE(Wall, nullptr) << "the coplanar wall is drawn, view zone " << ViewZone;
    EXPECT_TRUE(std::find(Wall->Nodes, Wall->Nodes + Wall->NumNodes, iWall) != Wall->Nodes + Wall->NumNodes);
    FBspDrawList* Own = S.DrawLists[SavedSection];
    // The list may be missing, if no other node of the section was accepted, or it may be the
    // wall's own list. Either way the altered node must not be in it.
    if (Own) {
      EXPECT_TRUE(std::find(Own->Nodes, Own->Nodes + Own->NumNodes, iNone) == Own->Nodes + Own->NumNodes);
    }
    // Handed to a draw list directly, it is refused.
    FBspDrawList List(Rooms, SavedSection);
    List.AddNode(iNone, nullptr, 0, nullptr, 0, &Node);
    EXPECT_EQ(List.NumNodes, 0);
    Mark.Pop();
  }
  None.iSurf = SavedSurf;
  // The link was INDEX_NONE when the node was chosen, so this restores it exactly.
  None.iPlane = INDEX_NONE;
}

TEST_F(LevelRenderTest, ASunlightReachesEveryLeafAndASmallFarLightNone) {
  AActor* SunActor = Place(AActor::StaticClass(), "Sun", FVector(0, 0, 0));
  SunActor->LightEffect = LE_Sunlight;
  AActor* SparkActor = Place(AActor::StaticClass(), "Spark", FVector(0, 0, 0));
  FDynamicLight Sun(SunActor), Spark(SparkActor);
  // Both lights get the same far position and a radius of 1, so neither sphere touches a room. The
  // sunlight effect is the one difference that can decide the result.
  Sun.Position = FVector(1e6f, 0, 0);
  Sun.Radius = 1.f;
  Spark.Position = FVector(1e6f, 0, 0);
  Spark.Radius = 1.f;
  FMemMark Mark(GSceneMem);
  // The bypass and the unbounded frustums below take visibility out of the test, so every leaf is
  // open to a light.
  Viewport->bBypassVisibility = 1;
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  FRenderState S;
  Prepare(S, Node);
  for (INT z = 0; z < 3; z++) {
    Push(S.ZoneInfos[z].Frustums, Everything());
    S.AddVisibleZone(z);
  }
  FDynamicLight* Lights[2] = {&Sun, &Spark};
  WalkBsp(S, Lights, 2, nullptr, 0);
  INT Reached = 0;
  for (INT l = 0; l < Rooms->Leaves.Num(); l++) {
    if (!S.LeafLights[l])
      continue;
    Reached++;
    // A leaf's lights are a null-terminated array. The sun in slot 0 and null in slot 1 show that
    // the spark was left out.
    EXPECT_EQ(S.LeafLights[l][0], &Sun) << l;
    EXPECT_EQ(S.LeafLights[l][1], nullptr) << l;
  }
  EXPECT_GE(Reached, 2) << "a leaf of each room";
  Viewport->bBypassVisibility = 0;
  Mark.Pop();
}

TEST_F(LevelRenderTest, CullDistancesAtOrBelowZeroNeverCull) {
  AActor* Thing = Place(AActor::StaticClass(), "Far", FVector(10000, 0, 0));
  FDynamicActor* R = Thing->GetActorRenderData();
  // Set by hand, because the check measures from the actor's bounds. They are about 10000 units
  // from the viewer, well beyond a limit of 100 and well within 20000.
  R->BoundingBox = FBox(FVector(9990, -10, -10), FVector(10010, 10, 10));
  FVector View(0, 0, 0);
  struct {
    FLOAT Cull;
    INT Keep;
  } Cases[] = {{0.f, 1}, {-1.f, 1}, {-100.f, 1}, {100.f, 0}, {20000.f, 1}};
  for (const auto& C : Cases) {
    // The actor stays put and just its limit changes. Zero and negative values mean that there is
    // no limit.
    Thing->CullDistance = C.Cull;
    EXPECT_EQ(CheckCullDistance(View, R, Viewport), C.Keep) << C.Cull;
  }
  Thing->CullDistance = 100.f;
  Viewport->bBypassVisibility = 1;
  EXPECT_EQ(CheckCullDistance(View, R, Viewport), 1) << "the bypass keeps everything";
  Viewport->bBypassVisibility = 0;
}

TEST_F(LevelRenderTest, SkyZoneActorsAndNeverFarCullActorsAreNeverFarCulled) {
  AActor* Thing = Place(AActor::StaticClass(), "Far", FVector(10000, 0, 0));
  FDynamicActor* R = Thing->GetActorRenderData();
  R->BoundingBox = FBox(FVector(9990, -10, -10), FVector(10010, 10, 10));
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  FRenderState S;
  S.SceneNode = &Node;
  S.Level = Level;
  S.Model = Rooms;
  // A result of 1 means culled. The actor is at 10000, beyond a far distance of 1000 but within
  // the 20000 of the next line.
  EXPECT_EQ(FarPlaneCheck(S, R, 1000.f), 1);
  EXPECT_EQ(FarPlaneCheck(S, R, 20000.f), 0);
  Thing->ActorFlags |= AActor::bNeverFarCull;
  // The same distance that culled it above, now overruled by the flag. The flag is cleared again
  // so that the sky zone case stands alone.
  EXPECT_EQ(FarPlaneCheck(S, R, 1000.f), 0);
  Thing->ActorFlags &= ~AActor::bNeverFarCull;
  ASkyZoneInfo* Sky = (ASkyZoneInfo*)Place(ASkyZoneInfo::StaticClass(), "Sky", FVector(0, 0, 0));
  Thing->Region.Zone = Sky;
  EXPECT_EQ(FarPlaneCheck(S, R, 1000.f), 0);
  // Takes the link to the sky zone away again once it has served.
  Thing->Region.Zone = nullptr;
}

TEST_F(LevelRenderTest, AStaticActorRefusedOnceIsNotAskedAgain) {
  AActor* Still = Add("Still", FVector(0, 0, -200));
  // Not movable makes the actor static, whose filter result is cached. Hidden makes the filter
  // refuse it.
  Still->ActorFlags |= AActor::bNotMovable | AActor::bHidden;
  // Run again because the actor joined the level after SetUp had built the render data.
  Level->BuildRenderData();
  FCameraSceneNode Node = Camera(FVector(-400, 0, -100));
  RenderLevel(&Node, &RI);
  // The cache holds 0 for not yet asked, 1 for accepted and 2 for refused.
  EXPECT_EQ(Still->RenderCacheState, 2);
  Still->ActorFlags &= ~AActor::bHidden;
  RenderLevel(&Node, &RI);
  EXPECT_EQ(Still->RenderCacheState, 2) << "the filter is not asked again";
  // Going back to 0 is what makes the filter run again. Clearing bHidden alone changes nothing
  // while the refusal is cached, so code that alters such a flag must reset this too.
  Still->RenderCacheState = 0;
  RenderLevel(&Node, &RI);
  EXPECT_EQ(Still->RenderCacheState, 1);
}

// A lit top-level view rebuilds the light maps dynamic light changed last
// frame with static light only: their dynamic lights go, the map's and its
// page's revisions rise (the page's stored texels keep theirs, so the page is
// lit from its maps) and the list empties. An unlit view leaves them.
TEST_F(LevelRenderTest, ALitViewEmptiesTheDynamicLightsOfTheLightMapsTheyChanged) {
  // Placement new on an engine array appends an element and constructs it there, so the array owns
  // the page and the map.
  FLightMapTexture* Page = ::new (Rooms->LightMapTextures) FLightMapTexture();
  FLightMap* Map = ::new (Rooms->LightMaps) FLightMap();
  Map->iTexture = Rooms->LightMapTextures.Num() - 1;
  AActor* Lamp = Add("Lamp", FVector(0, 0, 0));
  // The unlit pass comes first and must leave everything as it was. The lit pass then starts from
  // freshly set lists and newly read revisions.
  for (const bool bLit : {false, true}) {
    SCOPED_TRACE(bLit);
    Map->DynamicLights.Empty();
    Map->DynamicLights.AddItem(Lamp);
    Rooms->DirtyLightMaps.Empty();
    Rooms->DirtyLightMaps.AddItem(Rooms->LightMaps.Num() - 1);
    // Revisions are compared as differences from these values, because both passes work on the
    // same map and page.
    const INT MapRevision = Map->GetRevision(), PageRevision = Page->GetRevision(),
              StoredRevision = Page->StaticTexture.GetRevision();
    Player->ViewMode = bLit ? 5 : 0;
    FCameraSceneNode Node = Camera(FVector(0, 0, 0));
    RenderLevel(&Node, &RI);
    EXPECT_EQ(Map->DynamicLights.Num(), bLit ? 0 : 1);
    EXPECT_EQ(Map->GetRevision(), MapRevision + (bLit ? 1 : 0));
    EXPECT_EQ(Page->GetRevision(), PageRevision + (bLit ? 1 : 0));
    // The stored texels hold static light, which has not changed. With their revision lower than
    // the page's they no longer count as current for it.
    EXPECT_EQ(Page->StaticTexture.GetRevision(), StoredRevision);
    EXPECT_EQ(Rooms->DirtyLightMaps.Num(), bLit ? 0 : 1);
  }
  Player->ViewMode = 0;
  Rooms->DirtyLightMaps.Empty();
}

// A warp zone behind a portal opens a view only with both links to its other
// side; a half-made link loses its level link (and the zone is asked to link
// again through Generate).
TEST_F(LevelRenderTest, AWarpZoneOpensAViewOnlyWithBothLinks) {
  AWarpZoneInfo* Warp = (AWarpZoneInfo*)Place(AWarpZoneInfo::StaticClass(), "Warp", FVector(1500, 0, 0));
  // Turns the far room into a warp zone. The portal into it should then open a separate view
  // through the zone's links.
  Rooms->Zones[2].ZoneActor = Warp;
  struct FCase {
    const char* What;
    bool Actor, Level;
    bool LevelAfter;
    INT Views;
  };
  const FCase Cases[] = {
      {"both links", true, true, true, 1},
      {"the other side's zone only", true, false, false, 0},
      {"the other side's level only", false, true, false, 0},
  };
  for (const FCase& C : Cases) {
    // The warp zone serves as its own other side, which is enough here because the test looks at
    // whether the links are set.
    Warp->OtherSideActor = C.Actor ? Warp : nullptr;
    Warp->OtherSideLevel = C.Level ? Level : nullptr;
    FCameraSceneNode Node = Camera(FVector(0, 0, 0));
    Node.ViewZone = 1;
    FMemMark Mark(GSceneMem);
    FRenderState S;
    Prepare(S, Node);
    Push(S.ZoneInfos[1].Frustums, Everything());
    S.AddVisibleZone(1);
    ProcessNode(S, PortalNode(), nullptr, 0, nullptr, 0);
    INT Views = 0;
    for (TList<FLevelSceneNode*>* It = S.ChildSceneNodes; It; It = It->Next) {
      Views++;
      // The child views are deleted individually, while their list links are scene memory and go
      // with the mark. Clearing the element leaves no pointer to a deleted view in the list.
      delete It->Element;
      It->Element = nullptr;
    }
    EXPECT_EQ(Views, C.Views) << C.What;
    // In the case with a level but no actor the link was set before the walk and is null after it.
    EXPECT_EQ(Warp->OtherSideLevel != nullptr, C.LevelAfter) << C.What;
    Mark.Pop();
  }
  Rooms->Zones[2].ZoneActor = nullptr;
}

TEST_F(LevelRenderTest, OneSkyZoneBehindSeveralSkySurfacesOpensOneView) {
  // Room 2 is the sky of room 1, every wall of which facing the viewer shows it.
  AZoneInfo* Near = (AZoneInfo*)Place(AZoneInfo::StaticClass(), "NearZone", FVector(0, 0, 0));
  ASkyZoneInfo* Sky = (ASkyZoneInfo*)Place(ASkyZoneInfo::StaticClass(), "SkyZone", FVector(1500, 0, 0));
  Rooms->Zones[1].ZoneActor = Near;
  Rooms->Zones[2].ZoneActor = Sky;
  Near->SkyZone = Sky;
  Player->ShowFlags |= SHOW_Sky;
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  Node.ViewZone = 1;
  std::vector<INT> SkyNodes;
  for (INT i = 0; i < Rooms->Nodes.Num(); i++) {
    const FBspNode& N = Rooms->Nodes(i);
    FBspSurf& Surf = Rooms->Surfs(N.iSurf);
    // Picks the walls of room 1 that face the viewer and marks them as sky, remembering which ones
    // so that the flag can be removed later.
    if (!(Surf.PolyFlags & (PF_Portal | PF_Invisible)) && N.iZone[1] == 1 && N.Plane.PlaneDot(Node.ViewOrigin) > 0.f) {
      Surf.PolyFlags |= PF_FakeBackdrop;
      SkyNodes.push_back(i);
    }
  }
  // With one surface the test could not tell one view per zone from one view per surface.
  ASSERT_GE(SkyNodes.size(), 3u);
  FMemMark Mark(GSceneMem);
  FRenderState S;
  Prepare(S, Node);
  Push(S.ZoneInfos[1].Frustums, Everything());
  S.AddVisibleZone(1);
  // Each surface is walked by itself into the same state, so the second and later ones have to
  // find the view that the first one opened.
  for (INT iNode : SkyNodes)
    ProcessNode(S, iNode, nullptr, 0, nullptr, 0);
  INT Views = 0;
  for (TList<FLevelSceneNode*>* It = S.ChildSceneNodes; It; It = It->Next) {
    Views++;
    EXPECT_EQ(It->Element->ViewZone, 2);
    EXPECT_NE(It->Element->GetSkySceneNode(), nullptr);
    delete It->Element;
    It->Element = nullptr;
  }
  EXPECT_EQ(Views, 1);
  EXPECT_EQ(S.UsedSections, nullptr) << "sky surfaces that open the view are not drawn";
  Mark.Pop();
  // The model's surfaces get their flags back, and the zones lose their actors, after the walk is
  // done with them.
  for (INT iNode : SkyNodes)
    Rooms->Surfs(Rooms->Nodes(iNode).iSurf).PolyFlags &= ~PF_FakeBackdrop;
  Rooms->Zones[1].ZoneActor = Rooms->Zones[2].ZoneActor = nullptr;
}

// Lists and batches.

TEST_F(LevelRenderTest, ASectionWhoseNodesLackRenderDataDrawsNothing) {
  FMemMark Mark(GSceneMem);
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  FBspDrawList List(Rooms, Rooms->Nodes(0).iSection);
  // INDEX_NONE marks a node without render vertices. The value is restored straight after AddNode,
  // so the empty list below comes from the refusal and not from the state of the node at render
  // time.
  const INT Saved = Rooms->Nodes(0).iFirstVertex;
  Rooms->Nodes(0).iFirstVertex = INDEX_NONE;
  List.AddNode(0, nullptr, 0, nullptr, 0, &Node);
  Rooms->Nodes(0).iFirstVertex = Saved;
  EXPECT_EQ(List.NumNodes, 0);
  List.Render(&Node, &RI);
  EXPECT_TRUE(RI.Calls.empty());
  Mark.Pop();
}

TEST_F(LevelRenderTest, AHexagonGivesFourTrianglesFannedFromItsFirstVertex) {
  FMemMark Mark(GSceneMem);
  FBspNode& N = Rooms->Nodes(0);
  const BYTE SavedCount = N.NumVertices;
  const INT SavedFirst = N.iFirstVertex;
  // A real node is dressed up as a hexagon. Just its count and first vertex are read to make the
  // indices, so no vertices have to exist.
  N.NumVertices = 6;
  N.iFirstVertex = 10;
  FBspNodeList List(Rooms);
  List.AddNode(0);
  EXPECT_EQ(List.NumTriangles, 4);
  FBspIndexBuffer Indices(&List);
  // Four triangles of three 16-bit indices: 4 * 3 * 2 = 24 bytes.
  ASSERT_EQ(Indices.GetSize(), 24);
  _WORD Out[12];
  Indices.GetContents(Out);
  // Triangle k is 10, 10 + k + 2, 10 + k + 1, so the later vertex comes before the earlier one.
  // The last triangle, k = 3, is 10, 15, 14.
  const _WORD Expected[12] = {10, 12, 11, 10, 13, 12, 10, 14, 13, 10, 15, 14};
  for (INT i = 0; i < 12; i++)
    EXPECT_EQ(Out[i], Expected[i]) << i;
  EXPECT_EQ(Indices.MinIndex, 10);
  // The last vertex used: 10 + 6 - 1.
  EXPECT_EQ(Indices.MaxIndex, 15);
  N.NumVertices = SavedCount;
  N.iFirstVertex = SavedFirst;
  Mark.Pop();
}

class FTestPrimitive : public FProjectorRenderPrimitive {
public:
  explicit FTestPrimitive(INT Vertices) {
    NumVertices = Vertices;
    // Sized like a fan: 4 vertices give (4 - 2) * 3 = 6 indices.
    NumIndices = (Vertices - 2) * 3;
  }
  // Neither this nor GetIndices writes anything. The test sorts primitives into batches by their
  // counts and does not render them.
  void GetVertices(BYTE*) override {}
  void GetIndices(_WORD*, _WORD) override {}
};

TEST_F(LevelRenderTest, ProjectorsOfOneSetUpShareABatchUpToItsVertexLimit) {
  FMemMark Mark(GSceneMem);
  GProjectorBatchList = nullptr;
  // Makes set-ups that agree in everything but the transparent colour, so a difference in the
  // batch found comes from that colour.
  auto Proto = [](FColor TransparentColor) {
    return FProjectorRenderBatch(PA_Default, 0, 1, 2, nullptr, nullptr, 0, 0, 0, 0, 0, 0, FColor(1, 2, 3, 4),
                                 TransparentColor, FColor(9, 9, 9, 9));
  };
  FProjectorRenderBatch* A = FindProjectorBatch(Proto(FColor(0, 0, 0, 0)));
  A->AddPrimitive(new (GSceneMem) FTestPrimitive(4));
  FProjectorRenderBatch* B = FindProjectorBatch(Proto(FColor(0, 0, 0, 0)));
  EXPECT_EQ(A, B);
  FProjectorRenderBatch* C = FindProjectorBatch(Proto(FColor(255, 0, 0, 0)));
  EXPECT_NE(A, C);
  // Filled to 98304 bytes or more: the next primitive opens a new batch.
  while (A->VertexBytes < FProjectorRenderBatch::MaxVertexBytes) {
    // The lookup comes before the addition, as a renderer would do it. The batch is still offered
    // while it is below the limit, so the primitive that crosses the limit goes into it.
    EXPECT_EQ(FindProjectorBatch(Proto(FColor(0, 0, 0, 0))), A);
    A->AddPrimitive(new (GSceneMem) FTestPrimitive(4));
  }
  // Makes sure that the count further down crosses a chunk boundary.
  EXPECT_GT(A->NumPrimitives, FProjectorRenderBatch::ChunkSize) << "more than one chunk";
  FProjectorRenderBatch* D = FindProjectorBatch(Proto(FColor(0, 0, 0, 0)));
  EXPECT_NE(D, A);
  INT Counted = 0;
  A->ForEachPrimitive([&](FProjectorRenderPrimitive*) { Counted++; });
  EXPECT_EQ(Counted, A->NumPrimitives);
  // The batches are in scene memory, so the global list has to let go of them before the mark is
  // popped.
  GProjectorBatchList = nullptr;
  Mark.Pop();
}

TEST_F(LevelRenderTest, InRenderModeTwoNeighbouringNodesOfAZoneDifferBySixteenths) {
  FMemMark Mark(GSceneMem);
  Player->ViewMode = 2;
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  // Two consecutive nodes of one section and zone.
  INT iFirst = INDEX_NONE;
  for (INT i = 0; i + 1 < Rooms->Nodes.Num() && iFirst == INDEX_NONE; i++) {
    const FBspNode &A = Rooms->Nodes(i), &B = Rooms->Nodes(i + 1);
    // The two nodes must share the section, both zones and their facing, so that the shade is the
    // one thing that differs. Index 7 of each eight is left out because the shade starts again
    // there: 0.9375 would be followed by 0.5.
    if (A.iSection >= 0 && A.iSection == B.iSection && A.iFirstVertex >= 0 && B.iFirstVertex >= 0 &&
        A.iZone[1] == B.iZone[1] && A.iZone[0] == B.iZone[0] && (i % 8) != 7 &&
        (A.Plane.PlaneDot(Node.ViewOrigin) > 0.f) == (B.Plane.PlaneDot(Node.ViewOrigin) > 0.f))
      iFirst = i;
  }
  ASSERT_NE(iFirst, INDEX_NONE);
  FBspDrawList List(Rooms, Rooms->Nodes(iFirst).iSection);
  List.AddNode(iFirst, nullptr, 0, nullptr, 0, &Node);
  List.AddNode(iFirst + 1, nullptr, 0, nullptr, 0, &Node);
  List.Render(&Node, &RI);
  // One ambient colour for each node, in the order the nodes were added.
  ASSERT_EQ(RI.Ambients.size(), 2u);
  const FColor &A = RI.Ambients[0], &B = RI.Ambients[1];
  // For example, iFirst = 8 gives SA = 0.5. Its neighbour has 0.5625, so the expected ratio is
  // 1.125.
  const FLOAT SA = 0.5f + 0.0625f * FLOAT(iFirst % 8);
  // B / A = (SA + 1/16) / SA on every channel (within rounding).
  for (INT c = 0; c < 3; c++) {
    const FLOAT a = c == 0 ? A.R : c == 1 ? A.G : A.B;
    const FLOAT b = c == 0 ? B.R : c == 1 ? B.G : B.B;
    // Channels are whole numbers, and on a dark one the rounding alone would exceed the tolerance
    // of the ratio.
    if (a > 16.f) {
      EXPECT_NEAR(b / a, (SA + 0.0625f) / SA, 0.03f) << c;
    }
  }
  EXPECT_EQ(CountOf(RI.Calls, "DrawIndexedPrimitive"), 2) << "node by node";
  Player->ViewMode = 0;
  Mark.Pop();
}

TEST_F(LevelRenderTest, ALitSectionDrawsWithItsLightMapPage) {
  const INT iSection = Rooms->Nodes(0).iSection;
  ASSERT_GE(iSection, 0);
  FBspSection& Section = Rooms->Sections(iSection);
  FLightMapTexture* Page = ::new (Rooms->LightMapTextures) FLightMapTexture();
  Section.iLightMapTexture = 0;
  FStaticLightMapTexture& Stored = Page->StaticTexture;
  UProxyBitmapMaterial* const GreyMaterial = FBuiltInShaders::GetOpaqueGreyTexture();
  // May be null if the material is not there; the grey cases then expect a null lightmap.
  FBaseTexture* const Grey = GreyMaterial ? GreyMaterial->GetRenderInterface() : nullptr;
  // The values index the Expected array below, so the two must keep the same order.
  enum EWants { WantsStored, WantsPage, WantsGrey, WantsNone };
  struct {
    const char* Case;
    INT ViewMode;
    INT StoredWidth;  // 0: the page was built without stored texels
    UBOOL bRelit;     // the page lit again since its texels were stored
    DWORD SectionFlags;
    EWants Wants;
  } Cases[] = {
      {"stored texels", 5, 512, 0, 0, WantsStored},
      {"lighting only", 7, 512, 0, 0, WantsStored},
      {"lit again", 5, 512, 1, 0, WantsPage},
      {"no stored texels", 5, 0, 0, 0, WantsPage},
      {"unlit view", 0, 512, 0, 0, WantsGrey},
      {"unlit section", 5, 512, 0, 0x400000, WantsGrey},
      {"zone colours", 2, 512, 0, 0, WantsNone},
  };
  const DWORD SavedFlags = Section.PolyFlags;
  for (const auto& C : Cases) {
    FMemMark Mark(GSceneMem);
    Player->ViewMode = C.ViewMode;
    Stored.Width = Stored.Height = C.StoredWidth;
    // Equal revisions mean that the stored texels are still current. Raising the page's revision
    // makes them out of date, and the page itself has to be used.
    Stored.Revision = Page->Revision = 1;
    if (C.bRelit)
      Page->IncRevision();
    Section.PolyFlags = SavedFlags | C.SectionFlags;
    RI.LightMaps.clear();
    FCameraSceneNode Node = Camera(FVector(0, 0, 0));
    FBspDrawList List(Rooms, iSection);
    List.AddNode(0, nullptr, 0, nullptr, 0, &Node);
    List.Render(&Node, &RI);
    FBaseTexture* const Expected[] = {&Stored, Page, Grey, nullptr};
    // One lightmap call is expected in each case, the one without a lightmap included, where the
    // recorded pointer is null.
    ASSERT_EQ(RI.LightMaps.size(), 1u) << C.Case;
    EXPECT_EQ(RI.LightMaps[0], Expected[C.Wants]) << C.Case;
    EXPECT_GE(CountOf(RI.Calls, "DrawIndexedPrimitive"), 1) << C.Case;
    Mark.Pop();
  }
  Section.PolyFlags = SavedFlags;
  // Detaches the section from the page again, and the view mode goes back to the unlit default of
  // the fixture.
  Section.iLightMapTexture = INDEX_NONE;
  Player->ViewMode = 0;
}

// Passes.

TEST_F(LevelRenderTest, AnEmptyActorListDrawsNothingAndLeavesTheAttachments) {
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  FRenderState S;
  S.SceneNode = &Node;
  S.RI = &RI;
  AActor* Thing = Place(AActor::StaticClass(), "Thing", FVector(0, 0, 0));
  // An attachment already waiting when the passes run. With no actors they must not flush it,
  // since that would show up as device calls.
  FAttachmentRenderInfo Pending{Thing->GetActorRenderData(), &Node, nullptr, nullptr};
  aAttachmentList.AddItem(Pending);
  SortNormalActors(&Node, S);
  RenderNormalActors(&Node, S, 0);
  EXPECT_EQ(S.SortedActors.Num(), 0);
  EXPECT_TRUE(RI.Calls.empty());
  EXPECT_EQ(aAttachmentList.Num(), 1);
  // The list is global and its entry points at the local camera node, so it has to go before the
  // test returns.
  aAttachmentList.Empty();
}

TEST_F(LevelRenderTest, TranslucentItemsSortBackToFront) {
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  // Sorter(a, b) is true when a has to be drawn before b.
  TranslucentDrawItemSorter Sorter{&Node};
  AActor* A = Place(AActor::StaticClass(), "A", FVector(100, 0, 50));
  AActor* B = Place(AActor::StaticClass(), "B", FVector(400, 300, 50));
  FDynamicActor* RA = A->GetActorRenderData();
  FDynamicActor* RB = B->GetActorRenderData();
  RA->SpecialSort = RB->SpecialSort = 5;
  // The first value tells an actor item, 0, from a BSP item, 1; the last is the actor's render
  // record.
  FTranslucentDrawItem IA{0, 0, nullptr, 0, nullptr, 0, RA}, IB{0, 0, nullptr, 0, nullptr, 0, RB};
  // Class 5 orders by height, and both actors are at Z = 50. Equal items must give false both ways
  // round, or the comparison is no valid strict ordering for a sort.
  EXPECT_FALSE(Sorter(&IA, &IB)) << "class 5 at one height: equal";
  EXPECT_FALSE(Sorter(&IB, &IA));
  RA->SpecialSort = RB->SpecialSort = 1;
  // Class 1 goes by distance: A is about 112 units from the viewer and B about 502, so B comes
  // first.
  EXPECT_TRUE(Sorter(&IB, &IA)) << "the farther first";
  // A BSP item: the portal node's plane. The actor behind it goes first.
  const INT iPortal = PortalNode();
  const FPlane& Plane = Rooms->Nodes(iPortal).Plane;
  FTranslucentDrawItem Surface{1, iPortal, nullptr, 0, nullptr, 0, nullptr};
  AActor* Behind = Place(AActor::StaticClass(), "Behind", FVector(1200, 0, 0));
  FDynamicActor* RBehind = Behind->GetActorRenderData();
  // A negative product means that the viewer and the actor are on opposite sides of the portal
  // plane, which the two checks below rely on.
  ASSERT_LT(Plane.PlaneDot(Node.ViewOrigin) * Plane.PlaneDot(RBehind->BoundingSphere), 0.f);
  FTranslucentDrawItem IBehind{0, 0, nullptr, 0, nullptr, 0, RBehind};
  EXPECT_TRUE(Sorter(&IBehind, &Surface));
  EXPECT_FALSE(Sorter(&Surface, &IBehind));
  EXPECT_TRUE(Sorter(&Surface, &IA)) << "one in front draws after the surface";
}

TEST_F(LevelRenderTest, APostOpaqueEffectSplitsTheOpaqueActors) {
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  FRenderState S;
  S.SceneNode = &Node;
  S.RI = &RI;
  S.Model = Rooms;
  S.Level = Level;
  S.LeafLights = NewZeroed<FDynamicLight**>(GSceneMem, Rooms->Leaves.Num());
  S.LeafProjectors = NewZeroed<FProjectorRenderInfo**>(GSceneMem, Rooms->Leaves.Num());
  AActor* Early = Place(AActor::StaticClass(), "Early", FVector(100, 0, 0));
  AActor* Late1 = Place(AActor::StaticClass(), "Late1", FVector(200, 0, 0));
  AActor* Late2 = Place(AActor::StaticClass(), "Late2", FVector(300, 0, 0));
  Early->ActorFlags |= AActor::bDrawBeforePostOpaqueEffects;
  for (AActor* A : {Early, Late1, Late2})
    S.SortedActors.AddItem(A->GetActorRenderData());
  // Pass 1 draws the actors flagged to come before the effects, pass 2 the remaining ones and pass
  // 0 all of them. One SetCullMode per drawn actor turns the call count into an actor count: 1, 2
  // and 3.
  RenderNormalActors(&Node, S, 1);
  EXPECT_EQ(CountOf(RI.Calls, "SetCullMode"), 1);
  RI.Calls.clear();
  RenderNormalActors(&Node, S, 2);
  EXPECT_EQ(CountOf(RI.Calls, "SetCullMode"), 2);
  RI.Calls.clear();
  RenderNormalActors(&Node, S, 0);
  EXPECT_EQ(CountOf(RI.Calls, "SetCullMode"), 3);
}

TEST_F(LevelRenderTest, SortedActorsGroupBySortClassThenNameNearestGroupFirst) {
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  FRenderState S;
  S.SceneNode = &Node;
  AActor* Near = Place(AActor::StaticClass(), "Near", FVector(100, 0, 0));
  AActor* Far = Place(AActor::StaticClass(), "Far", FVector(400, 0, 0));
  AActor* Sky = Place(AActor::StaticClass(), "Sky", FVector(50, 0, 0));
  FDynamicActor* RNear = Near->GetActorRenderData();
  FDynamicActor* RFar = Far->GetActorRenderData();
  FDynamicActor* RSky = Sky->GetActorRenderData();
  // Relative to the other record, so the test does not depend on the default sort class.
  RSky->SpecialSort = RNear->SpecialSort + 1;
  FMemMark Mark(GSceneMem);
  // Push prepends, so the list reads Near, Sky, Far. The sky actor is also the nearest of the
  // three, so neither list order nor distance alone gives the expected result.
  for (FDynamicActor* R : {RFar, RSky, RNear})
    Push(S.NormalActors, R);
  SortNormalActors(&Node, S);
  ASSERT_EQ(S.SortedActors.Num(), 3);
  EXPECT_EQ(S.SortedActors(0), RNear) << "one bucket, front to back";
  EXPECT_EQ(S.SortedActors(1), RFar);
  EXPECT_EQ(S.SortedActors(2), RSky) << "a higher sort class later";
  Mark.Pop();
}

TEST_F(LevelRenderTest, AReversedTerrainCullsAgainstTheLevelInMirroredViewsToo) {
  AZoneInfo* Zone = (AZoneInfo*)Place(AZoneInfo::StaticClass(), "TerrainZone", FVector(0, 0, 0));
  ATerrainInfo* Terrain = (ATerrainInfo*)Place(ATerrainInfo::StaticClass(), "Terrain", FVector(0, 0, 0));
  // The zone flag and the list of terrains go together: this makes zone 1 a terrain zone that the
  // pass looks into once the zone is visible.
  Zone->ZoneFlags |= AZoneInfo::bTerrainZone;
  Zone->ZoneTerrains.AddItem(Terrain);
  Rooms->Zones[1].ZoneActor = Zone;
  Player->ShowFlags |= SHOW_Terrain;
  struct {
    FLOAT Determinant;
    UBOOL bReversed;
    const char* Wants;  // the cull mode set for the terrain, or none
  } Cases[] = {{1.f, 1, "SetCullMode 1"}, {-1.f, 1, "SetCullMode 0"}, {1.f, 0, nullptr}, {-1.f, 0, nullptr}};
  for (const auto& C : Cases) {
    FMemMark Mark(GSceneMem);
    FCameraSceneNode Node = Camera(FVector(0, 0, 0));
    // Overwritten to stand for a mirrored view, which reverses the winding of everything in it.
    // Inverted terrain needs mode 1 normally and mode 0 when mirrored.
    Node.Determinant = C.Determinant;
    FRenderState S;
    Prepare(S, Node);
    S.AddVisibleZone(1);
    // The terrain's inverted flag reverses its winding.
    if (C.bReversed)
      Terrain->TerrainFlags |= ATerrainInfo::bInverted;
    else
      Terrain->TerrainFlags &= ~ATerrainInfo::bInverted;
    RI.Calls.clear();
    RenderTerrain(&Node, S, nullptr, nullptr, 0, 0);
    // The device state is pushed in all four cases; the cull mode is touched for inverted terrain
    // alone.
    EXPECT_EQ(CountOf(RI.Calls, "PushState"), 1) << C.Determinant << " " << C.bReversed;
    EXPECT_EQ(CountOf(RI.Calls, "SetCullMode"), C.Wants ? 1 : 0) << C.Determinant << " " << C.bReversed;
    if (C.Wants) {
      EXPECT_GE(FirstOf(RI.Calls, C.Wants), 0) << C.Determinant;
    }
    EXPECT_TRUE(RI.Balanced());
    Mark.Pop();
  }
  Rooms->Zones[1].ZoneActor = nullptr;
}

// Records how many lights the outermost call listed, at the flip (when the
// call has published its lists).
class FLightCountAtFlip : public FFrameFlip {
public:
  // Stays at -1 if no flip comes, so a missing flip cannot pass for an empty light list.
  INT Listed = -1;
  // Reads the global during the flip, because the count belongs to the call in progress and may be
  // gone after it returns.
  void Flip() override { Listed = RootNumDynamicLights; }
};

TEST_F(LevelRenderTest, WithNoDynamicLightsNoLightIsListedButTheRecordsUpdate) {
  UClient* Client = (UClient*)Make(UTestClient::StaticClass(), "Client");
  Viewport->Client = Client;
  Player->ViewMode = 5;
  AActor* Lamp = Add("Lamp", FVector(100, 0, 0));
  Lamp->LightType = 1;
  Lamp->ActorFlags |= AActor::bDynamicLight;
  FLightCountAtFlip Counter;
  // Takes the place of the fixture's recorder. Counter is a local, so the old one is registered
  // again before the test ends.
  RegisterFrameFlip(&Counter);
  for (UBOOL bNoDynamicLights : {0, 1}) {
    Client->DisplayFlags = bNoDynamicLights ? UClient::NoDynamicLights : 0;
    // A new position in each round, 200 and then 300, so that a record left from the round before
    // cannot satisfy the position check.
    Lamp->Location = FVector(bNoDynamicLights ? 300.f : 200.f, 0, 0);
    FCameraSceneNode Node = Camera(FVector(0, 0, 0));
    RenderLevel(&Node, &RI);
    EXPECT_EQ(Counter.Listed, bNoDynamicLights ? 0 : 1) << bNoDynamicLights;
    EXPECT_EQ(Lamp->GetLightRenderData()->Position, Lamp->Location) << bNoDynamicLights;
  }
  RegisterFrameFlip(&Flipper);
  Viewport->Client = nullptr;
  Player->ViewMode = 0;
  // TearDown frees ActorRenderData but not the light's record, so that is done here.
  delete Lamp->LightRenderData;
  Lamp->LightRenderData = nullptr;
}

// The player's view.

class PlayerViewTest : public LevelRenderTest {
public:
  std::vector<std::string> HudCalls;
  ATestRecordingHUD* Hud = nullptr;
  UClient* Client = nullptr;

  void SetUp() override {
    LevelRenderTest::SetUp();
    Hud = (ATestRecordingHUD*)Place(ATestRecordingHUD::StaticClass(), "Hud", FVector(0, 0, 0));
    // Shares the device's list, which puts HUD events, draws and the flip into one order.
    Hud->Calls = &RI.Calls;
    Player->HudObject = Hud;
    Client = (UClient*)Make(UTestClient::StaticClass(), "Client");
    Client->DisplayFlags = UClient::ScreenFlashes;
    Viewport->Client = Client;
  }
  void TearDown() override {
    // The client is detached before the base class takes the viewport and the objects down.
    Viewport->Client = nullptr;
    LevelRenderTest::TearDown();
  }
  void RenderFrame() {
    // A fresh node for each frame, so changes a test makes to the viewport or the player take
    // effect in the next call.
    FPlayerSceneNode Node(Viewport, &Viewport->RenderTarget, Player, FVector(0, 0, 0), FRotator(0, 0, 0), 90.f);
    Node.Render(&RI);
  }
};

TEST_F(PlayerViewTest, ALetterboxedFrameDrawsTheMiddleLinesAndRestoresTheViewport) {
  Viewport->SizeY = 448;
  Viewport->CinematicsMode = 1;
  Viewport->CinematicsRatio = 2.f;
  RenderFrame();
  // A ratio of 2 leaves 448 / 2 = 224 lines, centred by starting at (448 - 224) / 2 = 112.
  const INT Narrow = FirstOf(RI.Calls, "SetViewport 0 112 640 224");
  const INT Full = FirstOf(RI.Calls, "SetViewport 0 0 640 448");
  ASSERT_GE(Narrow, 0);
  EXPECT_GT(Full, Narrow);
  // The narrowed frame must not leave its vertical scale behind for the next one.
  EXPECT_EQ(Viewport->ProjectionScaleY, 1.f);
  EXPECT_EQ(CountOf(RI.Calls, "Flip"), 1);
  EXPECT_TRUE(RI.Balanced());
}

TEST_F(PlayerViewTest, TheFlashLiesOverViewRenderAndUnderPostRender) {
  // A first component below 1 is enough to ask for a flash.
  Player->FlashScale = FVector(0.5f, 1.f, 1.f);
  Player->FlashFog = FVector(1.f, 0.f, 0.f);
  RenderFrame();
  const INT View = FirstOf(RI.Calls, "ViewRender");
  const INT Post = FirstOf(RI.Calls, "PostRender");
  ASSERT_GE(View, 0);
  ASSERT_GT(Post, View);
  // The calls from ViewRender up to PostRender, with the latter left out. A material set in this
  // stretch belongs to the flash tile, as the recording HUD draws nothing.
  const std::vector<std::string> Between(RI.Calls.begin() + View, RI.Calls.begin() + Post);
  EXPECT_EQ(CountOf(Between, "SetMaterial"), 1) << "the flash tile";
  EXPECT_EQ(CountOf(RI.Calls, "ViewRender"), 1);
  EXPECT_EQ(CountOf(RI.Calls, "PostRender"), 1);
  EXPECT_EQ(CountOf(RI.Calls, "Flip"), 1);
}

TEST_F(PlayerViewTest, OnlyTheFirstFlashComponentAndTheSwitchDecide) {
  struct {
    FVector Scale;
    DWORD Flags;
  } Cases[] = {{FVector(1.f, 0.2f, 0.2f), UClient::ScreenFlashes}, {FVector(0.5f, 1.f, 1.f), 0}};
  for (const auto& C : Cases) {
    RI.Calls.clear();
    Player->FlashScale = C.Scale;
    Client->DisplayFlags = C.Flags;
    RenderFrame();
    const INT View = FirstOf(RI.Calls, "ViewRender");
    const INT Post = FirstOf(RI.Calls, "PostRender");
    ASSERT_GE(View, 0);
    const std::vector<std::string> Between(RI.Calls.begin() + View, RI.Calls.begin() + Post);
    EXPECT_EQ(CountOf(Between, "SetMaterial"), 0) << C.Scale.X << " " << C.Flags;
  }
}

TEST_F(PlayerViewTest, ViewportThreeTakesTheSecondManagerAndALetterboxRunsNoEffectHook) {
  UCameraEffectManager* First = (UCameraEffectManager*)Make(UCameraEffectManager::StaticClass(), "First");
  UCameraEffectManager* Second = (UCameraEffectManager*)Make(UCameraEffectManager::StaticClass(), "Second");
  UTestRecordingEffect* FirstEffect = (UTestRecordingEffect*)Make(UTestRecordingEffect::StaticClass(), "FirstEffect");
  UTestRecordingEffect* SecondEffect =
      (UTestRecordingEffect*)Make(UTestRecordingEffect::StaticClass(), "SecondEffect");
  // Both effects write into the device's list, which lets their hooks be compared with the flip
  // and the HUD events.
  FirstEffect->Calls = SecondEffect->Calls = &RI.Calls;
  FirstEffect->Tag = "First";
  SecondEffect->Tag = "Second";
  First->CurrentCameraEffect = FirstEffect;
  Second->CurrentCameraEffect = SecondEffect;
  ALevelInfo* LevelInfo = Level->GetLevelInfo();
  LevelInfo->CameraEffectManagers[0] = First;
  LevelInfo->CameraEffectManagers[1] = Second;
  // The manager is chosen through the controller's own player link, which the last part of this
  // test sets to null.
  Player->Player = Viewport;
  Viewport->ClientIndex = 3;
  RenderFrame();
  EXPECT_EQ(LevelInfo->ActiveCameraEffectManager, 1);
  EXPECT_EQ(CountOf(RI.Calls, "Second PreRender"), 1);
  EXPECT_EQ(CountOf(RI.Calls, "Second PostRender"), 1);
  EXPECT_EQ(CountOf(RI.Calls, "First"), 0);
  // PreRender comes before the flip, so an effect can prepare before the frame's drawing starts.
  // PostRender follows ViewRender.
  EXPECT_LT(FirstOf(RI.Calls, "Second PreRender"), FirstOf(RI.Calls, "Flip"));
  EXPECT_LT(FirstOf(RI.Calls, "ViewRender"), FirstOf(RI.Calls, "Second PostRender"));
  RI.Calls.clear();
  Viewport->CinematicsMode = 1;
  Viewport->CinematicsRatio = 2.f;
  RenderFrame();
  EXPECT_EQ(CountOf(RI.Calls, "Second"), 0) << "letterboxed: no effect hook";
  EXPECT_EQ(CountOf(RI.Calls, "ViewRender"), 1);
  Viewport->CinematicsMode = 0;
  RI.Calls.clear();
  // The index still says 3, so the return to the first manager comes from the missing player
  // alone.
  Viewport->ClientIndex = 3;
  Player->Player = nullptr;
  RenderFrame();
  EXPECT_EQ(LevelInfo->ActiveCameraEffectManager, 0) << "no player: the first manager";
  EXPECT_EQ(CountOf(RI.Calls, "First PreRender"), 1);
  // The level info must not keep pointing at managers that were made for this test.
  LevelInfo->CameraEffectManagers[0] = LevelInfo->CameraEffectManagers[1] = nullptr;
}

}  // namespace
namespace {

// The view volume faces outwards as every convex volume does, far plane and
// side planes alike.
TEST_F(LevelRenderTest, TheViewFrustumHoldsWhatLiesAheadAndNothingBehind) {
  FCameraSceneNode Node = Camera(FVector(0, 0, 0));
  for (INT NoFar : {1, 0}) {
    const FConvexVolume F = Node.GetViewFrustum(NoFar);
    // Four side planes, plus the far plane when it is wanted.
    EXPECT_EQ(F.NumPlanes, NoFar ? 4 : 5);
    EXPECT_EQ(F.SphereCheck(FSphere(FVector(100, 0, 0), 1.f)), CVC_Inside) << NoFar;
    EXPECT_EQ(F.SphereCheck(FSphere(FVector(-100, 0, 0), 1.f)), CVC_Outside) << NoFar;
    // With a 90 degree view the edge at x = 100 is at y = 100, so a sphere at y = 500 is well
    // outside.
    EXPECT_EQ(F.SphereCheck(FSphere(FVector(100, 500, 0), 1.f)), CVC_Outside) << NoFar;
  }
  FConvexVolume F = Node.GetViewFrustum(0);
  // Straight ahead but 10 units past the far plane with a radius of 1, so the far plane alone can
  // reject it.
  EXPECT_EQ(F.SphereCheck(FSphere(FVector(FAR_CLIPPING_PLANE + 10.f, 0, 0), 1.f)), CVC_Outside);
}

}  // namespace
