// The BSP model's collision and queries: point and line checks (zero extent
// and box) on built and hand-made models, hulls, bevels, brush owners, the
// fast line check, PointRegion and the convex-volume node list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Engine/Actors/Info.h"
#include "Engine/Movement/BspCollision.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Render/Model.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

namespace {

// As an extent, zero asks for the point or line test instead of the box test. In the line table of
// the two-room test it also marks a normal that is not compared.
const FVector Zero(0.f, 0.f, 0.f);

// Hull lists are arrays of INT that end in six box floats, so each float is stored by its bit
// pattern. A cast would round the value instead.
INT Word(FLOAT Value) {
  INT W;
  std::memcpy(&W, &Value, sizeof(W));
  return W;
}

class BspCollisionTest : public FEngineTest {
public:
  // Built again before each test, so a test may change its zones, flags or surfaces without
  // affecting another.
  UModel* Rooms = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Rooms = NewModel();
    FModelBuilder::TwoRooms().Build(Rooms);
  }

  UModel* NewModel() { return (UModel*)Make(UModel::StaticClass()); }

  // A hand-made node of plane P whose polygon counts (three vertices, none
  // stored), with no children.
  static INT AddNode(UModel* Model, const FPlane& P, BYTE Flags = 0) {
    FBspNode Node{};
    Node.Plane = P;
    Node.NodeFlags = Flags;
    Node.NumVertices = 3;
    // Node{} leaves these at 0, which is a valid index, so every link has to be set to INDEX_NONE
    // or the node would point at node 0.
    Node.iSurf = Node.iBack = Node.iFront = Node.iPlane = Node.iCollisionBound = INDEX_NONE;
    Node.iLeaf[0] = Node.iLeaf[1] = INDEX_NONE;
    return Model->Nodes.AddItem(Node);
  }
  // A hull list for iNode: Entries, -1, the box.
  static void AddHull(UModel* Model, INT iNode, std::initializer_list<INT> Entries, const FBox& Box) {
    // Taken before anything is appended, so the bound is the index of the list's first entry.
    Model->Nodes(iNode).iCollisionBound = Model->LeafHulls.Num();
    for (INT E : Entries)
      Model->LeafHulls.AddItem(E);
    Model->LeafHulls.AddItem(INDEX_NONE);
    // The box follows the terminator as six words, minimum corner first. Slab's whole list is
    // therefore 8 words: the entry 0, the -1 and the box.
    for (FLOAT F : {Box.Min.X, Box.Min.Y, Box.Min.Z, Box.Max.X, Box.Max.Y, Box.Max.Z})
      Model->LeafHulls.AddItem(Word(F));
  }
  // Solid below the plane Z = 0 over the box (-100, -100, -100)..(100, 100, 0).
  UModel* Slab() {
    UModel* Model = NewModel();
    AddNode(Model, FPlane(0.f, 0.f, 1.f, 0.f));
    AddHull(Model, 0, {0}, FBox(FVector(-100.f, -100.f, -100.f), FVector(100.f, 100.f, 0.f)));
    return Model;
  }

  // Unit scales and a zero pivot leave location and rotation as the only differences between the
  // owner's space and the world.
  AActor* Owner(const FVector& Location, const FRotator& Rotation) {
    AActor* A = (AActor*)Make(AActor::StaticClass());
    A->Location = Location;
    A->Rotation = Rotation;
    A->DrawScale = 1.f;
    A->DrawScale3D = FVector(1.f, 1.f, 1.f);
    A->PivotOffset = Zero;
    return A;
  }
};

// Compares each axis separately, and a difference equal to the tolerance passes. A NaN component
// fails, since its comparison is false.
bool Near(const FVector& A, const FVector& B, FLOAT Tolerance) {
  return fabsf(A.X - B.X) <= Tolerance && fabsf(A.Y - B.Y) <= Tolerance && fabsf(A.Z - B.Z) <= Tolerance;
}

std::string Describe(const FVector& V) {
  return std::to_string(V.X) + ", " + std::to_string(V.Y) + ", " + std::to_string(V.Z);
}

}  // namespace

TEST_F(BspCollisionTest, BuiltRoomsGiveEverySolidLeafAHullThatPassesTheLoadChecks) {
  FString Why;
  EXPECT_TRUE(Rooms->CheckIndices(&Why)) << *Why;
  // Counts the nodes that have a hull, so the index check above cannot pass merely because the
  // build produced no hulls.
  INT Hulls = 0;
  for (INT i = 0; i < Rooms->Nodes.Num(); i++)
    Hulls += Rooms->Nodes(i).iCollisionBound != INDEX_NONE;
  EXPECT_GT(Hulls, 0);
}

TEST_F(BspCollisionTest, ZeroExtentPointsAndLinesInTheTwoRooms) {
  struct FPointCase {
    FVector P;
    UBOOL bFree;
  };
  for (const FPointCase& C : {FPointCase{FVector(0, 0, 0), 1}, FPointCase{FVector(640, 0, -100), 1},
                              FPointCase{FVector(640, 300, 0), 0}, FPointCase{FVector(0, 0, -300), 0},
                              // On the floor's plane: behind it (distance > 0 is in front).
                              FPointCase{FVector(0, 0, -256), 0}}) {
    // A fresh result for each case, so no field can carry over from the case before.
    FCheckResult Hit(1.f);
    EXPECT_EQ(Rooms->PointCheck(Hit, nullptr, C.P, Zero, 0), C.bFree) << Describe(C.P);
    EXPECT_EQ(Hit.Primitive, Rooms);
  }

  struct FLineCase {
    const char* Name;
    FVector Start, End;
    DWORD NodeFlags;
    UBOOL bFree;
    FLOAT Time;
    FVector Normal;
  };
  // A zero-extent hit is reported half a unit before the plane. The floor is 256 units down a
  // 1000-unit line, giving 255.5 / 1000 = 0.2555. In the quarter-unit case the plane is only 0.1
  // from the start, so the pull-back would go behind it and the time stops at 0.
  const FLineCase Cases[] = {
      {"down to the floor", FVector(0, 0, 0), FVector(0, 0, -1000), 0, 0, (256.f - 0.5f) / 1000.f, FVector(0, 0, 1)},
      {"into the +X wall", FVector(0, 0, 100), FVector(600, 0, 100), 0, 0, (512.f - 0.5f) / 600.f, FVector(-1, 0, 0)},
      {"through the doorway", FVector(0, 0, -200), FVector(1200, 0, -200), 0, 1, 1.f, Zero},
      // Zero normal: not compared (the node crossed before the start's leaf).
      {"from solid: hit at the start", FVector(0, 0, -300), FVector(0, 0, 0), 0, 0, 0.f, Zero},
      {"from solid with 0x10: passes", FVector(0, 0, -300), FVector(0, 0, 0), 0x10, 1, 1.f, Zero},
      {"a quarter unit: time 0", FVector(0, 0, -255.9f), FVector(0, 0, -256.15f), 0, 0, 0.f, FVector(0, 0, 1)},
      {"in the floor's plane: in front", FVector(-100, 0, -256), FVector(100, 0, -256), 0, 1, 1.f, Zero},
  };
  for (const FLineCase& C : Cases) {
    FCheckResult Hit(1.f);
    // The end comes before the start in the argument list, the reverse of the order in the case
    // table.
    const UBOOL bFree = Rooms->LineCheck(Hit, nullptr, C.End, C.Start, Zero, C.NodeFlags, 0);
    EXPECT_EQ(bFree, C.bFree) << C.Name;
    // Hit details are compared only when a hit was both expected and found; a mismatch has already
    // been reported above.
    if (bFree || C.bFree)
      continue;
    EXPECT_NEAR(Hit.Time, C.Time, 1e-4f) << C.Name;
    if (!C.Normal.IsZero()) {
      EXPECT_TRUE(Near(Hit.Normal, C.Normal, 1e-4f)) << C.Name << ": " << Describe(Hit.Normal);
    }
    // The location must agree with the pulled-back time, so it lies on the line just short of the
    // surface and not on it.
    EXPECT_TRUE(Near(Hit.Location, C.Start + (C.End - C.Start) * Hit.Time, 1e-3f)) << C.Name;
    EXPECT_EQ(Hit.Primitive, Rooms) << C.Name;
    EXPECT_EQ(Hit.Actor, nullptr) << C.Name;
  }
}

TEST_F(BspCollisionTest, MaterialTracesNameThePolygonHit) {
  FCheckResult Hit(1.f);
  ASSERT_EQ(Rooms->LineCheck(Hit, nullptr, FVector(0, 0, -1000), FVector(0, 0, 0), Zero, 0, TB_Material), 0);
  // Fatal on failure, because the item is used as a node index below.
  ASSERT_NE(Hit.Item, INDEX_NONE);
  // Clipping the floor point against the reported node must give that same node, which shows that
  // Item names the polygon containing the point and not just some node on the floor's plane.
  EXPECT_EQ(ClipNode(Rooms, Hit.Item, FVector(0, 0, -256)), Hit.Item);
  EXPECT_EQ(Rooms->Nodes(Hit.Item).Plane.Z, 1.f);
  // A point off every polygon of the chain.
  EXPECT_EQ(ClipNode(Rooms, Hit.Item, FVector(5000, 0, -256)), INDEX_NONE);
}

TEST_F(BspCollisionTest, BoxChecksInTheTwoRooms) {
  struct FPointCase {
    FVector P, Extent;
    UBOOL bFree;
  };
  // With the floor at -256 and a half-height of 20, a box centred at -236 just touches it, and one
  // at -236.1 is 0.1 deep.
  const FPointCase Points[] = {
      {FVector(0, 0, 0), FVector(20, 20, 20), 1},
      {FVector(0, 0, -240), FVector(20, 20, 20), 0},
      // Touching the floor's plane is not overlapping it.
      {FVector(0, 0, -236), FVector(20, 20, 20), 1},
      {FVector(0, 0, -236.1f), FVector(20, 20, 20), 0},
      {FVector(640, 0, -200), FVector(20, 20, 20), 1},
      {FVector(640, 120, -200), FVector(20, 20, 20), 0},
  };
  for (const FPointCase& C : Points) {
    FCheckResult Hit(1.f);
    EXPECT_EQ(Rooms->PointCheck(Hit, nullptr, C.P, C.Extent, 0), C.bFree) << Describe(C.P);
  }
  {
    FCheckResult Hit(1.f);
    // The box's bottom is at -260, 4 units under the floor; the 0.1 noted below makes the depth
    // 4.1. The push is 1.02 * 4.1 = 4.182, so the expected height is about -235.818.
    ASSERT_EQ(Rooms->PointCheck(Hit, nullptr, FVector(0, 0, -240), FVector(20, 20, 20), 0), 0);
    EXPECT_TRUE(Near(Hit.Normal, FVector(0, 0, 1), 1e-5f));
    // Pushed out by 1.02 times the shallowest depth: the hull box's top face
    // lies 0.1 above the floor.
    EXPECT_NEAR(Hit.Location.Z, -240.f + 1.02f * 4.1f, 1e-3f);
  }

  struct FSweepCase {
    const char* Name;
    FVector Start, End;
    UBOOL bFree;
    FLOAT Time;
    FVector Normal;
  };
  // The expected pull-back is a tenth of the sweep, but at most 4 units. For the wall the box's
  // leading face touches at 512 - 20 = 492, less 4 is 488, over 1200 units. The short sweep
  // touches after 1 unit and is pulled back 1 unit, which gives time 0.
  const FSweepCase Sweeps[] = {
      // Touches at 0.236, pulled back 4 units (0.004) at most.
      {"down to the floor", FVector(0, 0, 0), FVector(0, 0, -1000), 0, 0.236f - 0.004f, FVector(0, 0, 1)},
      {"through the doorway", FVector(0, 0, -200), FVector(1200, 0, -200), 1, 1.f, Zero},
      {"short of the wall beside the doorway", FVector(0, 200, -200), FVector(1200, 200, -200), 0,
       (492.f - 4.f) / 1200.f, FVector(-1, 0, 0)},
      // Ten percent of a 10-unit trace is more than 0.1 and less than 4 units.
      {"a short sweep", FVector(0, 0, -235), FVector(0, 0, -245), 0, 0.f, FVector(0, 0, 1)},
  };
  for (const FSweepCase& C : Sweeps) {
    FCheckResult Hit(1.f);
    const UBOOL bFree = Rooms->LineCheck(Hit, nullptr, C.End, C.Start, FVector(20, 20, 20), 0, 0);
    EXPECT_EQ(bFree, C.bFree) << C.Name;
    if (bFree || C.bFree)
      continue;
    EXPECT_NEAR(Hit.Time, C.Time, 1e-4f) << C.Name;
    EXPECT_TRUE(Near(Hit.Normal, C.Normal, 1e-4f)) << C.Name << ": " << Describe(Hit.Normal);
    EXPECT_EQ(Hit.Primitive, Rooms) << C.Name;
  }
}

TEST_F(BspCollisionTest, HullBoxFacesPlusXAndPlusYLieInsideTheOthersOutside) {
  // A box centred at 109.95 reaches in to 99.95, so by plain geometry it overlaps the hull box's
  // face at 100. The +X and +Y cases must still be free, while the same overlap on -X, -Y and -Z
  // must hit. The last case cuts the top plane well clear of any such margin.
  UModel* Model = Slab();
  struct FCase {
    FVector P;
    UBOOL bFree;
  };
  // A 10-unit box overlapping the hull box by 0.05 on each side.
  for (const FCase& C : {FCase{FVector(109.95f, 0, -50), 1}, FCase{FVector(0, 109.95f, -50), 1},
                         FCase{FVector(-109.95f, 0, -50), 0}, FCase{FVector(0, -109.95f, -50), 0},
                         FCase{FVector(0, 0, -109.95f), 0}, FCase{FVector(50, 0, -5), 0}}) {
    FCheckResult Hit(1.f);
    EXPECT_EQ(Model->PointCheck(Hit, nullptr, C.P, FVector(10, 10, 10), 0), C.bFree) << Describe(C.P);
  }
}

TEST_F(BspCollisionTest, BevelsStopBoxesOverARidgeThatTheHullPlanesAloneLetIn) {
  // A ridge along Y: solid below both planes through the origin.
  UModel* Model = NewModel();
  // Makes the sloped normals unit length. A 10-unit box is then pushed out by 10 * (S + S), about
  // 14.14, along each of them.
  const FLOAT S = 1.f / appSqrt(2.f);
  AddNode(Model, FPlane(S, 0.f, S, 0.f));
  const INT Back = AddNode(Model, FPlane(-S, 0.f, S, 0.f));
  // Linked behind the first node, so space is solid only when it is behind both planes.
  Model->Nodes(0).iBack = Back;
  // The hull hangs on the last node of the chain but lists both planes by node index. At a height
  // of 10.5 the box is only 10.5 * S, about 7.4, from each slope, so neither slope separates it.
  AddHull(Model, Back, {0, Back}, FBox(FVector(-1000, -1000, -1000), FVector(1000, 1000, 0)));
  // Over the peak a 10-unit box is within both planes' push-out (14.1) but
  // the bevel, the plane Z = 0, separates it.
  FCheckResult Hit(1.f);
  EXPECT_EQ(Model->PointCheck(Hit, nullptr, FVector(0, 0, 10.5f), FVector(10, 10, 10), 0), 1);
  EXPECT_EQ(Model->PointCheck(Hit, nullptr, FVector(0, 0, 9.5f), FVector(10, 10, 10), 0), 0);
  // A sweep above the peak passes; one lower is stopped.
  EXPECT_EQ(Model->LineCheck(Hit, nullptr, FVector(500, 0, 11), FVector(-500, 0, 11), FVector(10, 10, 10), 0, 0), 1);
  FCheckResult Low(1.f);
  // Coming straight down, the box would meet the pushed-out slopes at height 20 and the bevel at
  // height 10. The last plane entered decides the hit, so the normal is straight up and not that
  // of a slope.
  EXPECT_EQ(Model->LineCheck(Low, nullptr, FVector(0, 0, -50), FVector(0, 0, 50), FVector(10, 10, 10), 0, 0), 0);
  EXPECT_TRUE(Near(Low.Normal, FVector(0, 0, 1), 1e-4f)) << Describe(Low.Normal);
}

TEST_F(BspCollisionTest, MalformedHullListsAndZonesAreNeverReadPast) {
  struct FCase {
    const char* Name;
    std::function<void(UModel*)> Break;
  };
  // Each entry damages a fresh slab. The second keeps 4 words: the entry, the -1 and two of the
  // six box words. The third names node 7 in a model with one node.
  const FCase Cases[] = {
      {"no -1", [](UModel* M) { M->LeafHulls.Empty(); M->LeafHulls.AddItem(0); }},
      {"box words missing", [](UModel* M) { while (M->LeafHulls.Num() > 4) M->LeafHulls.Pop(); }},
      {"naming no node", [](UModel* M) { M->LeafHulls(0) = 7; }},
      {"bound past the list", [](UModel* M) { M->Nodes(0).iCollisionBound = 100; }},
  };
  for (const FCase& C : Cases) {
    UModel* Model = Slab();
    C.Break(Model);
    FCheckResult Hit(1.f);
    // The point is inside the intact slab, so a free result shows that the broken hull was ignored
    // as a whole and not partly used.
    EXPECT_EQ(Model->PointCheck(Hit, nullptr, FVector(0, 0, -50), FVector(10, 10, 10), 0), 1) << C.Name;
    EXPECT_EQ(Model->LineCheck(Hit, nullptr, FVector(0, 0, -50), FVector(0, 0, 50), FVector(10, 10, 10), 0, 0), 1)
        << C.Name;
  }
  UModel* Model = Slab();
  Model->NumZones = 2;
  // Zone 70 is not below NumZones, which is 2. The region must fall back to the level's zone actor
  // and number 0 instead of indexing the zone table with it.
  Model->Nodes(0).iZone[1] = 70;
  AZoneInfo* Level = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  const FPointRegion Region = Model->PointRegion(Level, FVector(0, 0, 10));
  EXPECT_EQ(Region.Zone, Level);
  EXPECT_EQ(Region.ZoneNumber, 0);
}

TEST_F(BspCollisionTest, AnOwnersBrushIsTestedInTheOwnersSpace) {
  // A bar 400 long in X, turned a quarter about Z: 400 long in Y.
  UModel* Brush = NewModel();
  FModelBuilder Builder;
  Builder.AddSolid(FBox(FVector(-200, -20, -20), FVector(200, 20, 20)));
  Builder.Build(Brush);
  // A full turn is 65536 units, so 16384 is a quarter. The bar then covers X 980 to 1020 and Y
  // -200 to 200 in the world.
  AActor* Mover = Owner(FVector(1000, 0, 0), FRotator(0, 16384, 0));

  const FBox Box = Brush->GetCollisionBoundingBox(Mover);
  EXPECT_NEAR(Box.Min.X, 980.f, 1e-2f);
  EXPECT_NEAR(Box.Max.Y, 200.f, 1e-2f);
  EXPECT_TRUE(Near(Brush->GetEncroachExtent(Mover), FVector(20, 200, 20), 1e-2f));
  EXPECT_TRUE(Near(Brush->GetEncroachCenter(Mover), FVector(1000, 0, 0), 1e-2f));
  // Unlike the collision box, the render box is expected in the brush's own space, without the
  // owner's location or rotation.
  EXPECT_EQ(Brush->GetRenderBoundingBox(Mover).Max, Brush->BoundingBox.Max);
  EXPECT_FALSE(Brush->UseCylinderCollision(Mover));

  FCheckResult Hit(1.f);
  // The line meets the bar's long side at X = 980, and the half-unit pull-back gives 979.5. That
  // side faces along Y in the brush, so a normal along X shows it was turned back into world
  // space.
  ASSERT_EQ(Brush->LineCheck(Hit, Mover, FVector(1500, 100, 0), FVector(500, 100, 0), Zero, 0, 0), 0);
  EXPECT_NEAR(Hit.Location.X, 979.5f, 1e-2f);
  EXPECT_TRUE(Near(Hit.Normal, FVector(-1, 0, 0), 1e-4f)) << Describe(Hit.Normal);
  EXPECT_EQ(Hit.Actor, Mover);
  // Unturned it would lie across this line.
  EXPECT_EQ(Brush->LineCheck(Hit, Mover, FVector(1150, 500, 0), FVector(1150, -500, 0), Zero, 0, 0), 1);

  FCheckResult Swept(1.f);
  // The sweep ends inside the bar and comes from -Y, so it meets the short end at Y = -200, which
  // faces along X in the brush.
  ASSERT_EQ(Brush->LineCheck(Swept, Mover, FVector(1000, 0, 0), FVector(1000, -500, 0), FVector(10, 10, 10), 0, 0), 0);
  EXPECT_TRUE(Near(Swept.Normal, FVector(0, -1, 0), 1e-3f)) << Describe(Swept.Normal);
  EXPECT_EQ(Swept.Actor, Mover);
  EXPECT_EQ(Brush->PointCheck(Hit, Mover, FVector(1000, 150, 0), FVector(5, 5, 5), 0), 0);
  // This point lies inside the bar only if the rotation is ignored, since unturned it would reach
  // X = 1200; the point before it is inside only when the bar is turned.
  EXPECT_EQ(Brush->PointCheck(Hit, Mover, FVector(1150, 0, 0), FVector(5, 5, 5), 0), 1);
  EXPECT_EQ(Brush->PointCheck(Hit, Mover, FVector(1000, 150, 0), Zero, 0), 0);
}

TEST_F(BspCollisionTest, AModelWithoutNodesAnswersItsRootState) {
  UModel* Empty = NewModel();
  FCheckResult Hit(1.f);
  // With no plane to classify against, RootOutside is the whole answer: 1 means free everywhere
  // and 0 solid everywhere, for each kind of check.
  for (INT Root : {0, 1}) {
    Empty->RootOutside = Root;
    EXPECT_EQ(Empty->PointCheck(Hit, nullptr, Zero, Zero, 0), Root);
    EXPECT_EQ(Empty->PointCheck(Hit, nullptr, Zero, FVector(5, 5, 5), 0), Root);
    EXPECT_EQ(Empty->LineCheck(Hit, nullptr, FVector(1, 1, 1), Zero, Zero, 0, 0), Root);
    EXPECT_EQ(Empty->LineCheck(Hit, nullptr, FVector(1, 1, 1), Zero, FVector(5, 5, 5), 0, 0), Root);
    EXPECT_EQ(Empty->FastLineCheck(FVector(1, 1, 1), Zero), Root);
  }
  AZoneInfo* Level = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  const FPointRegion Region = Empty->PointRegion(Level, Zero);
  EXPECT_EQ(Region.Zone, Level);
  EXPECT_EQ(Region.iLeaf, INDEX_NONE);
  EXPECT_EQ(Region.ZoneNumber, 0);
  TArray<INT> Nodes;
  // A leftover entry, so that the empty result below proves the call clears the output array even
  // when it finds nothing.
  Nodes.AddItem(5);
  EXPECT_EQ(Empty->ConvexVolumeMultiCheck(FBox(Zero, FVector(1, 1, 1)), nullptr, 0, FVector(0, 0, -1), Nodes), 0);
  EXPECT_EQ(Nodes.Num(), 0);
}

TEST_F(BspCollisionTest, FastLineCheckAndPointRegion) {
  struct FCase {
    FVector Start, End;
    UBOOL bClear;
  };
  // The second and third lines run between the same X positions, but only the one at Z = -200
  // passes through the doorway; at Z = 100 it meets the wall.
  for (const FCase& C : {FCase{FVector(0, 0, 0), FVector(400, 400, 200), 1},
                         // Through the portal (flag 0x01): the state before it holds.
                         FCase{FVector(0, 0, -200), FVector(1200, 0, -200), 1},
                         FCase{FVector(0, 0, 100), FVector(1200, 0, 100), 0},
                         FCase{FVector(0, 0, 0), FVector(0, 0, -300), 0}}) {
    EXPECT_EQ(Rooms->FastLineCheck(C.End, C.Start), C.bClear) << Describe(C.Start) << " to " << Describe(C.End);
  }
  // One plane flagged 0x01 keeps the outside state; unflagged it is solid behind.
  UModel* Plane = NewModel();
  AddNode(Plane, FPlane(0, 0, 1, 0), NF_NotCsg);
  EXPECT_TRUE(Plane->FastLineCheck(FVector(0, 0, -10), FVector(0, 0, 10)));
  Plane->Nodes(0).NodeFlags = 0;
  EXPECT_FALSE(Plane->FastLineCheck(FVector(0, 0, -10), FVector(0, 0, 10)));
  // A start at +0 lies in front, at -0 behind.
  EXPECT_TRUE(Plane->FastLineCheck(FVector(0, 0, 10), FVector(0, 0, 0)));
  // All three components have to be -0. A sum of zeros is -0 only if each term is, so a +0 in X or
  // Y would lose the sign and put the start in front.
  EXPECT_FALSE(Plane->FastLineCheck(FVector(0, 0, -10), FVector(-0.f, -0.f, -0.f)));

  AZoneInfo* Level = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  AZoneInfo* First = (AZoneInfo*)Make(AZoneInfo::StaticClass());
  // Only zone 1 is given an actor. Points in zone 2 therefore expect the level as their zone but
  // still keep the number 2.
  Rooms->Zones[1].ZoneActor = First;
  struct FRegionCase {
    FVector P;
    AZoneInfo* Zone;
    BYTE ZoneNumber;
  };
  // On the floor's plane counts as in front: in the room.
  for (const FRegionCase& C : {FRegionCase{FVector(0, 0, 0), First, 1}, FRegionCase{FVector(0, 0, -256), First, 1},
                               FRegionCase{FVector(1000, 0, 0), Level, 2}, FRegionCase{FVector(700, 0, -100), Level, 2}}) {
    const FPointRegion Region = Rooms->PointRegion(Level, C.P);
    EXPECT_EQ(Region.Zone, C.Zone) << Describe(C.P);
    EXPECT_EQ(Region.ZoneNumber, C.ZoneNumber) << Describe(C.P);
    // Fatal on failure, because the leaf index is used on the next line.
    ASSERT_NE(Region.iLeaf, INDEX_NONE) << Describe(C.P);
    EXPECT_EQ(Rooms->Leaves(Region.iLeaf).iZone, C.ZoneNumber) << Describe(C.P);
  }
  Rooms->NumZones = 0;
  // The same point gave zone 2 above; with no zones counted the number must drop to 0.
  EXPECT_EQ(Rooms->PointRegion(Level, FVector(1000, 0, 0)).ZoneNumber, 0);
}

TEST_F(BspCollisionTest, ConvexVolumeMultiCheckListsPolygonsFacingAgainstTheProjection) {
  // A box over the first room's floor, projecting down.
  const FBox Box(FVector(-100, -100, -300), FVector(100, 100, -200));
  const FVector Down(0, 0, -1);
  TArray<INT> Found;
  const INT Count = Rooms->ConvexVolumeMultiCheck(Box, nullptr, 0, Down, Found);
  ASSERT_GT(Count, 0);
  EXPECT_EQ(Count, Found.Num());
  for (INT i = 0; i < Found.Num(); i++)
    EXPECT_EQ(Rooms->Nodes(Found(i)).Plane.Z, 1.f) << Found(i);
  // A plane with every polygon behind it drops them all, but surfaces flagged
  // 0x01 stay.
  const FPlane Above(0, 0, 1, 1000);
  EXPECT_EQ(Rooms->ConvexVolumeMultiCheck(Box, &Above, 1, Down, Found), 0);
  TArray<INT> All;
  // The call above emptied Found, so the unfiltered list is gathered again to get a node whose
  // surface can be flagged. It is not empty, as the same query was asserted to find something.
  Rooms->ConvexVolumeMultiCheck(Box, nullptr, 0, Down, All);
  Rooms->Surfs(Rooms->Nodes(All(0)).iSurf).PolyFlags |= PF_Invisible;
  // At least one and not exactly one, because several nodes can share the flagged surface.
  EXPECT_GE(Rooms->ConvexVolumeMultiCheck(Box, &Above, 1, Down, Found), 1);
  for (INT i = 0; i < Found.Num(); i++)
    EXPECT_TRUE(Rooms->NodeSurfaceFlags(Found(i)) & PF_Invisible);
  // Facing along the projection: never listed.
  EXPECT_EQ(Rooms->ConvexVolumeMultiCheck(Box, nullptr, 0, FVector(0, 0, 1), Found), 0);
}

TEST_F(BspCollisionTest, BoxLeavesListsTheLeavesABoxTouches) {
  TArray<INT> Leaves;
  Rooms->BoxLeaves(FBox(FVector(-10, -10, -10), FVector(10, 10, 10)), Leaves);
  ASSERT_GE(Leaves.Num(), 1);
  for (INT i = 0; i < Leaves.Num(); i++)
    EXPECT_EQ(Rooms->Leaves(Leaves(i)).iZone, 1);
  TArray<INT> Both;
  // The box runs from the first room through the doorway to X = 1000 in the second, so one call
  // has to follow both sides of the planes it straddles.
  Rooms->BoxLeaves(FBox(FVector(0, -10, -100), FVector(1000, 10, -50)), Both);
  bool bZone2 = false;
  for (INT i = 0; i < Both.Num(); i++)
    bZone2 |= Rooms->Leaves(Both(i)).iZone == 2;
  EXPECT_TRUE(bZone2);
}
