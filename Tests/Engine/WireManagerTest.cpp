// Wires between utility poles: the sagging strip of one wire, which wires a
// pole carries, the one stream of all wires and its draw.
#include <cmath>
#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/World/ParallaxSkyZoneInfo.h"
#include "Engine/World/WireManager.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/RecordingRenderInterface.h"

// A null device that records which cached copies it is told to drop.
class UTestWireDevice : public UNullRenderDevice {
  // The test makes this device through its class and can hand nothing to a constructor, so it must
  // set Flushed before the first vertex stream is flushed: the pointer is followed without a
  // check.
  DECLARE_CLASS(UTestWireDevice, UNullRenderDevice, 0, "EngineTest")

public:
  virtual ~UTestWireDevice() { ConditionalDestroy(); }
  std::vector<DWORD>* Flushed;
  void FlushResource(DWORD CacheId, ECacheHint Hint) override {
    // Flushes with another hint are ignored, so the list holds just the ids of vertex streams, in
    // the order they were dropped.
    if (Hint == CH_VertexStream)
      Flushed->push_back(CacheId);
  }
};
IMPLEMENT_CLASS(UTestWireDevice)
BEGIN_SCRIPT_LAYOUT(UTestWireDevice)
  SCRIPT_NATIVE(Flushed)
END_SCRIPT_LAYOUT(UTestWireDevice)

namespace {

FPlane Point(FLOAT X, FLOAT Y, FLOAT Z) { return FPlane(X, Y, Z, 0.f); }

TEST(GenerateWireVerticesTest, FourSegmentsSagByTheSineArcAndTheEndsStay) {
  TArray<FWireVertex> Out;
  // A level wire 400 long at height 100, in 4 segments, 10 wide and sagging by 100, so its middle
  // point comes down to height 0.
  GenerateWireVertices(Out, Point(0, 0, 100), Point(400, 0, 100), FVector(0, 0, 0), 4, 10.f, 100.f);
  // Four segments have five points; two vertices each make 10, and the repeated first and last
  // vertex bring it to 12.
  ASSERT_EQ(Out.Num(), 2 * (4 + 2));
  // Vertex 0 repeats point 0; then two per point; the last repeats the end.
  auto PointZ = [&](INT i) { return Out(1 + 2 * i).Position.Z; };
  EXPECT_FLOAT_EQ(PointZ(0), 100.f);
  EXPECT_FLOAT_EQ(PointZ(4), 100.f);
  EXPECT_NEAR(PointZ(2), 0.f, 1e-3f);
  // The quarter points drop by 72.7 of the 100. A plain half sine would give 70.7 there, which the
  // tolerance of 0.1 does not let through.
  EXPECT_NEAR(PointZ(1), 100.f - 72.7f, 0.1f);
  EXPECT_NEAR(PointZ(3), 100.f - 72.7f, 0.1f);
  EXPECT_EQ(Out(0).Position, Out(1).Position);
  EXPECT_EQ(Out(Out.Num() - 1).Position, Out(Out.Num() - 2).Position);
  // Half the width to each side, V 1 on the upper and 0 on the lower edge.
  for (INT i = 0; i <= 4; i++) {
    EXPECT_EQ(Out(1 + 2 * i).Offset, 5.f);
    EXPECT_EQ(Out(2 + 2 * i).Offset, -5.f);
    EXPECT_EQ(Out(1 + 2 * i).V, 1.f);
    EXPECT_EQ(Out(2 + 2 * i).V, 0.f);
    EXPECT_NEAR(Out(1 + 2 * i).Tangent.Size(), 1.f, 1e-4f);
  }
  // The repeated ends share the offset of their neighbour as well as its position, so the
  // triangles they form have no area even after widening, and wires can follow each other in one
  // strip without a visible join.
  EXPECT_EQ(Out(0).Offset, 5.f);
  EXPECT_EQ(Out(Out.Num() - 1).Offset, -5.f);
  EXPECT_EQ(Out(3).Color, FColor(255, 255, 255, 255));
}

TEST(GenerateWireVerticesTest, ThePointerFormWritesWhatTheArrayFormAppends) {
  TArray<FWireVertex> Appended;
  GenerateWireVertices(Appended, Point(0, 0, 0), Point(100, 50, 20), FVector(0, 0, 0), 3, 4.f, 30.f);
  // One element more than the wire needs keeps the advanced cursor pointing at a real element.
  std::vector<FWireVertex> Written(Appended.Num() + 1);
  FWireVertex* Cursor = Written.data();
  GenerateWireVertices(Cursor, Point(0, 0, 0), Point(100, 50, 20), FVector(0, 0, 0), 3, 4.f, 30.f);
  // The pointer form moves the caller's cursor past what it wrote, here 2 * (3 + 2) = 10 vertices,
  // so the next wire can be written straight after.
  ASSERT_EQ(Cursor - Written.data(), Appended.Num());
  for (INT i = 0; i < Appended.Num(); i++) {
    EXPECT_EQ(Written[i].Position, Appended(i).Position) << i;
    EXPECT_EQ(Written[i].Offset, Appended(i).Offset) << i;
  }
}

class WireManagerTest : public FEngineLevelTest {
public:
  AWireManager* Manager = nullptr;
  UViewport* Viewport = nullptr;
  FLevelSceneNode Node;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    Viewport = MakePlayerViewport();
    Node.Viewport = Viewport;
    Node.Level = Level;
    Node.ViewOrigin = FVector(0, 0, 0);
    Manager = (AWireManager*)Place(AWireManager::StaticClass(), "Wires", FVector(0, 0, 0));
    // Placing an actor here does not list it in the level; the manager and the poles are added to
    // Actors by hand.
    Level->Actors.AddItem(Manager);
  }
  void TearDown() override {
    // The stream is a global that outlives the test. Its vertices, cache id and pointers to this
    // test's manager, node and device are cleared before the base class tears the level down, or
    // the next test would start with them.
    WireVertexStream.Vertices.Empty();
    WireVertexStream.SetCacheID(FRenderResource::NotCached, nullptr);
    WireVertexStream.Manager = nullptr;
    WireVertexStream.SceneNode = nullptr;
    FEngineLevelTest::TearDown();
  }

  AUtilityPole* Pole(const TCHAR* Name, const FVector& Location) {
    AUtilityPole* P = (AUtilityPole*)Place(AUtilityPole::StaticClass(), Name, Location);
    // Unit scales keep the actor's scale out of the expected wire positions.
    P->DrawScale = 1.f;
    P->DrawScale3D = FVector(1, 1, 1);
    Level->Actors.AddItem(P);
    return P;
  }

  // Two poles 400 apart whose first attachment point (50 up) is wired to the
  // next pole's point Target.
  AUtilityPole* Pair(INT Target = 1) {
    AUtilityPole* A = Pole("A", FVector(0, 0, 0));
    AUtilityPole* B = Pole("B", FVector(400, 0, 0));
    // Only A has a next pole, so the pair carries one wire, listed under A.
    A->NextPole = B;
    // B needs its point enabled too: a wire counts only if the point it targets on the next pole
    // is in use.
    for (AUtilityPole* P : {A, B}) {
      P->AttachOffsets[0] = FVector(0, 0, 50);
      P->WireEnabled[0] = 1;
      P->WireSegments[0] = 4;
    }
    // Targets count from 1, so target 1 means index 0 of the next pole's arrays.
    A->WireTarget[0] = BYTE(Target);
    // The list is rebuilt after the poles are linked, since a pole without a next pole is not
    // listed.
    Manager->UpdatePoleList();
    return A;
  }
};

TEST_F(WireManagerTest, OnlyWiresWhoseTargetTheNextPoleEnablesCount) {
  AUtilityPole* A = Pair(1);
  ASSERT_EQ(Manager->Poles.Num(), 1);
  // The count follows the pole's current fields: the changes below take effect without another
  // UpdatePoleList.
  EXPECT_EQ(Manager->GetNumVertices(), (4 + 2) * 2);
  // Point 3 of the next pole is not in use: no wire.
  A->WireTarget[0] = 3;
  EXPECT_EQ(Manager->GetNumVertices(), 0);
  // No segments counts, and is stored, as one: 6 vertices.
  A->WireTarget[0] = 1;
  A->WireSegments[0] = 0;
  // One segment gives (1 + 2) * 2 = 6 vertices, and counting itself writes the corrected 1 back to
  // the pole.
  EXPECT_EQ(Manager->GetNumVertices(), 6);
  EXPECT_EQ(A->WireSegments[0], 1);
}

TEST_F(WireManagerTest, TheWireRunsBetweenTheAttachmentPointsInTheLevel) {
  AUtilityPole* A = Pair(1);
  A->NextPole->Rotation = FRotator(0, 16384, 0);  // turned: the offset straight up stays up
  A->NextPole->AttachOffsets[0] = FVector(10, 0, 50);
  Manager->UpdateCacheWireVertexStream(&Node);
  const TArray<FWireVertex>& V = WireVertexStream.Vertices;
  ASSERT_EQ(V.Num(), 12);
  EXPECT_EQ(V(1).Position, FVector(0, 0, 50));
  // A yaw of 16384 is a quarter turn, which carries B's offset of 10 along X to Y: (400, 0, 0)
  // plus (0, 10, 50).
  EXPECT_NEAR(V(V.Num() - 1).Position.X, 400.f, 1e-3f);
  EXPECT_NEAR(V(V.Num() - 1).Position.Y, 10.f, 1e-3f);
  EXPECT_NEAR(V(V.Num() - 1).Position.Z, 50.f, 1e-3f);
  EXPECT_EQ(gNumWireVerts, 12);
}

TEST_F(WireManagerTest, APoleInAParallaxSkyBoxIsMappedBackToTheLevelUnlessItsScaleIsZero) {
  AUtilityPole* A = Pair(1);
  AUtilityPole* B = A->NextPole;
  AParallaxSkyZoneInfo* Sky = (AParallaxSkyZoneInfo*)Place(AParallaxSkyZoneInfo::StaticClass(), "Sky", FVector(0, 0, 0));
  // The reference marks the spot in the level that the anchor marks in the sky box. B lies 40 past
  // the anchor, so at scale 0.5 it maps to 1000 + 40 / 0.5 = 1080 and its point to height 100.
  Sky->ParallaxReference = Place(AActor::StaticClass(), "Reference", FVector(1000, 0, 0));
  Sky->ParallaxAnchor = Place(AActor::StaticClass(), "Anchor", FVector(9000, 0, 0));
  // B stands in the sky box 40 past the anchor, its point 50 up.
  B->Location = FVector(9040, 0, 0);
  B->Region.Zone = Sky;
  const struct {
    FLOAT Scale;
    FVector End;  // where the wire's last vertex lies
  } Cases[] = {
      {0.5f, FVector(1000 + 40 / 0.5f, 0, 50 / 0.5f)},  // offset and point both scaled by 1 / 0.5
      {0.1f, FVector(1000 + 40 / 0.1f, 0, 50 / 0.1f)},
      {0.f, FVector(9040, 0, 50)},  // no level point stands for it: left where it is
  };
  for (const auto& C : Cases) {
    Sky->ParallaxScale = C.Scale;
    // Each case yields 12 vertices again, and an unchanged count keeps the cached stream, so the
    // flag has to ask for the rebuild.
    Manager->WireFlags |= AWireManager::bRebuildWires;
    Manager->UpdateCacheWireVertexStream(&Node);
    const TArray<FWireVertex>& V = WireVertexStream.Vertices;
    ASSERT_EQ(V.Num(), 12) << C.Scale;
    EXPECT_EQ(V(1).Position, FVector(0, 0, 50)) << "A stands in the level";
    const FVector& End = V(V.Num() - 1).Position;
    EXPECT_NEAR(End.X, C.End.X, 1e-2f) << C.Scale;
    EXPECT_NEAR(End.Y, C.End.Y, 1e-2f) << C.Scale;
    EXPECT_NEAR(End.Z, C.End.Z, 1e-2f) << C.Scale;
    // Dividing by a scale of 0 would give infinities, and those times 0 give NaN; no vertex along
    // the wire may carry one.
    for (INT i = 0; i < V.Num(); i++) EXPECT_FALSE(std::isnan(V(i).Position.X)) << C.Scale << " " << i;
  }
}

TEST_F(WireManagerTest, AChangedCountDropsTheDevicesCopyOnce) {
  std::vector<DWORD> Flushed;
  UTestWireDevice* Device = (UTestWireDevice*)Make(UTestWireDevice::StaticClass());
  Device->Flushed = &Flushed;
  AUtilityPole* A = Pair(1);
  Manager->UpdateCacheWireVertexStream(&Node);
  // Stands for a device that has cached the stream under id 77, which is what a flush must name.
  WireVertexStream.SetCacheID(77, Device);
  // The same count: kept.
  Manager->UpdateCacheWireVertexStream(&Node);
  EXPECT_TRUE(Flushed.empty());
  // Six segments make (6 + 2) * 2 = 16 vertices instead of 12, and the changed count drops the
  // cached copy.
  A->WireSegments[0] = 6;
  Manager->UpdateCacheWireVertexStream(&Node);
  ASSERT_EQ(Flushed.size(), 1u);
  EXPECT_EQ(Flushed[0], 77u);
  // With the id reset there is no copy left to drop, so the update below flushes nothing more.
  EXPECT_EQ(WireVertexStream.GetCacheID(), FRenderResource::NotCached);
  EXPECT_EQ(WireVertexStream.Vertices.Num(), 16);
  Manager->UpdateCacheWireVertexStream(&Node);
  EXPECT_EQ(Flushed.size(), 1u);
}

TEST_F(WireManagerTest, RenderDrawsOneStripAndNothingBelowThreeVertices) {
  Pair(1);
  FDynamicActor Record(Manager);
  FRecordingRenderInterface RI;
  Manager->Render(&Record, &Node, nullptr, &RI);
  // A strip of 12 vertices holds 12 - 2 = 10 triangles.
  const std::vector<std::string> Expected = {"SetVertexStreams 1", "DrawPrimitive 1 10"};
  std::vector<std::string> Draw;
  // The interface records other calls as well; just the stream and draw calls are compared, in
  // their order.
  for (const std::string& C : RI.Calls)
    if (C.rfind("SetVertexStreams", 0) == 0 || C.rfind("DrawPrimitive", 0) == 0)
      Draw.push_back(C);
  EXPECT_EQ(Draw, Expected);
  EXPECT_TRUE(Manager->WireFlags & AWireManager::bBoundsValid);
  // No wires: nothing drawn.
  FRecordingRenderInterface Empty;
  Manager->Poles.Empty();
  Manager->Render(&Record, &Node, nullptr, &Empty);
  for (const std::string& C : Empty.Calls)
    EXPECT_NE(C.rfind("DrawPrimitive", 0), 0u) << C;
}

// Wires whose vertices pass what a draw's array holds (33 poles of four
// wires of 255 segments: 67,848) are drawn up to it, the rest left out with
// one warning a rebuild; the cache, the count and what the stream writes
// agree.
TEST_F(WireManagerTest, WiresPastWhatADrawHoldsAreLeftOutWithOneWarning) {
  std::vector<AUtilityPole*> Poles;
  for (INT i = 0; i < 34; i++) {
    AUtilityPole* P = Pole(*FString::Printf("P%i", i), FVector(400.f * i, 0, 0));
    for (INT w = 0; w < AUtilityPole::NumWires; w++) {
      P->AttachOffsets[w] = FVector(0, 10.f * w, 50);
      P->WireEnabled[w] = 1;
      P->WireSegments[w] = 255;
      P->WireTarget[w] = BYTE(w + 1);
    }
    // The last pole gets no next pole, so 34 poles give 33 that carry wires.
    if (i > 0)
      Poles.back()->NextPole = P;
    Poles.push_back(P);
  }
  Manager->UpdatePoleList();
  ASSERT_EQ(Manager->Poles.Num(), 33);
  // Counting and the first draw share the one warning expected below, so the list is emptied
  // before both.
  Warn.Lines.clear();
  const INT Count = Manager->GetNumVertices();
  // A wire of 255 segments takes 257 * 2 = 514 vertices. 127 wires make 65,278; a 128th would
  // bring it to 65,792, past the limit, and is left out whole.
  EXPECT_EQ(Count, 127 * 514) << "whole wires only";
  FDynamicActor Record(Manager);
  FRecordingRenderInterface RI;
  Manager->Render(&Record, &Node, nullptr, &RI);
  EXPECT_EQ(WireVertexStream.Vertices.Num(), Count);
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  // The warning names the full demand of 132 wires, not the number drawn.
  EXPECT_NE(Warn.Lines[0].find("67848"), std::string::npos) << Warn.All();
  std::vector<FWireVertex> Written(Count + 1);
  // A marker in the extra vertex: EmitVertices is given no size, so writing past the counted
  // vertices would overwrite it.
  Written[Count].U = 7.f;
  Manager->EmitVertices(&Node, Written.data());
  EXPECT_EQ(Written[Count].U, 7.f) << "nothing past the count";
  EXPECT_EQ(appMemcmp(Written.data(), WireVertexStream.Vertices.GetData(), Count * sizeof(FWireVertex)), 0);
  Manager->Render(&Record, &Node, nullptr, &RI);
  EXPECT_EQ(Warn.Lines.size(), 1u) << "the cache is kept: no second warning";
}

TEST_F(WireManagerTest, ThePrimitiveNeverHitsAndBoundsTheWholeWorld) {
  UWirePrimitive* Primitive = (UWirePrimitive*)Manager->GetPrimitive();
  ASSERT_NE(Primitive, nullptr);
  EXPECT_EQ(Manager->GetPrimitive(), Primitive);
  FCheckResult Hit(1.f);
  // A check returns true when nothing was hit. The line runs straight through the manager's own
  // location and still misses.
  EXPECT_TRUE(Primitive->LineCheck(Hit, Manager, FVector(0, 0, -100), FVector(0, 0, 100), FVector(0, 0, 0), 0, 0));
  EXPECT_TRUE(Primitive->PointCheck(Hit, Manager, FVector(0, 0, 0), FVector(10, 10, 10), 0));
  EXPECT_EQ(Primitive->GetRenderBoundingBox(Manager).Max, FVector(524288.f, 524288.f, 524288.f));
  EXPECT_FALSE(Primitive->UseCylinderCollision(Manager));
  const FBox Collision = Primitive->GetCollisionBoundingBox(Manager);
  EXPECT_EQ(Collision.Min, FVector(0, 0, 0));
  EXPECT_EQ(Collision.Max, FVector(0, 0, 0));
}

}  // namespace
