// The static mesh's kDOP tree: its four queries on a four-triangle tree built
// in memory (a floor of two triangles and a wall of two), the triangle tests'
// edge rules, what a damaged tree is kept from reading, and its stored form.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <vector>

#include "Engine/Actors/Actor.h"
#include "Engine/Movement/KDopTree.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/MemoryArchive.h"

namespace {

const FVector Zero(0.f, 0.f, 0.f);

// An inner node over two children, named by their index in Tree.Nodes. bIsLeaf is not set here, so
// this relies on a new FkDOPNode not being a leaf.
FkDOPNode Inner(const FVector& Min, const FVector& Max, _WORD Left, _WORD Right) {
  FkDOPNode Node;
  Node.BoundingVolume = FkDOP(Min, Max);
  Node.LeftNode = Left;
  Node.RightNode = Right;
  return Node;
}

// A leaf over the run of Num triangles that begins at Tree.Triangles(Start). The count comes
// before the start, as it does in the stored node.
FkDOPNode Leaf(const FVector& Min, const FVector& Max, _WORD Num, _WORD Start) {
  FkDOPNode Node;
  Node.bIsLeaf = 1;
  Node.BoundingVolume = FkDOP(Min, Max);
  Node.NumTriangles = Num;
  Node.StartIndex = Start;
  return Node;
}

class KDopTreeTest : public FEngineTest {
public:
  FkDOPTree Tree;
  TArray<FVector> Vertices;

  void SetUp() override {
    FEngineTest::SetUp();
    BuildTree();
  }

  // Empties the three arrays first, so a test that has damaged the tree can call it again to get a
  // sound one.
  void BuildTree() {
    Tree.Nodes.Empty();
    Tree.Triangles.Empty();
    Vertices.Empty();
    // The floor Z = 0 over -100..100 (its diagonal from (-100, -100) to
    // (100, 100)), and the wall X = 200 over Y -100..100, Z 0..100.
    for (const FVector& V : {FVector(-100, -100, 0), FVector(100, -100, 0), FVector(100, 100, 0), FVector(-100, 100, 0),
                             FVector(200, -100, 0), FVector(200, 100, 0), FVector(200, 100, 100),
                             FVector(200, -100, 100)})
      Vertices.AddItem(V);
    // Three vertex indices, then the material: 0 for the floor, 1 for the wall. The order matters
    // because a leaf names a contiguous run: 0 and 1 are the floor, 2 and 3 the wall.
    const _WORD Tris[4][4] = {{0, 1, 2, 0}, {0, 2, 3, 0}, {4, 5, 6, 1}, {4, 6, 7, 1}};
    for (const auto& T : Tris) {
      FkDOPCollisionTriangle Tri;
      Tri.Vertex1 = T[0];
      Tri.Vertex2 = T[1];
      Tri.Vertex3 = T[2];
      Tri.MaterialIndex = T[3];
      Tree.Triangles.AddItem(Tri);
    }
    // The root goes in first because its links, 1 and 2, are the positions the two leaves then
    // take. Its box spans both of theirs.
    Tree.Nodes.AddItem(Inner(FVector(-100, -100, 0), FVector(200, 100, 100), 1, 2));
    Tree.Nodes.AddItem(Leaf(FVector(-100, -100, 0), FVector(100, 100, 0), 2, 0));
    Tree.Nodes.AddItem(Leaf(FVector(200, -100, 0), FVector(200, 100, 100), 2, 2));
  }

  // A line check from Start to End: its answer, time and local normal.
  UBOOL Line(const FVector& Start, const FVector& End, FLOAT& Time, FVector& Normal, AActor* Owner = nullptr) {
    FCheckResult Result(1.f);
    // The check reports its hit time through the pointer to Result, so Time and Normal mean
    // something to the caller just when the answer is true.
    FkDOPLineCollisionCheck Check(&Result, Owner, nullptr, Tree, Vertices, Start, End);
    const UBOOL bHit = Tree.LineCheck(Check);
    Time = Result.Time;
    Normal = Owner ? Check.GetHitNormal() : Check.LocalHitNormal;
    return bHit;
  }
};

}  // namespace

TEST_F(KDopTreeTest, LineChecksAsATable) {
  struct FCase {
    const char* Name;
    FVector Start, End;
    UBOOL bHit;
    FLOAT Time;
    // Index of the normal's component expected to be 1 or -1: 0 is X (the wall), 2 is Z (the
    // floor). Not used for a miss.
    INT NormalAxis;
  };
  // The vertical lines cover 50 of their 100 units before Z = 0, hence 0.5. The last line ends at
  // X = 150, 50 short of the wall, and stays 50 above the floor.
  const FCase Cases[] = {
      {"down onto the floor", FVector(10, -20, 50), FVector(10, -20, -50), 1, 0.5f, 2},
      {"up through the floor's back", FVector(10, -20, -50), FVector(10, -20, 50), 1, 0.5f, 2},
      // On the edge the two floor triangles share: strictly inside neither.
      {"on the shared edge", FVector(30, 30, 50), FVector(30, 30, -50), 0, 0.f, 0},
      {"within 0.001 of the floor's plane", FVector(-50, 0, 0.0005f), FVector(50, 0, 0.0005f), 0, 0.f, 0},
      // Crosses the wall at 1/6 and the floor at 0.8: the nearer stays.
      {"wall before floor", FVector(250, 0, 80), FVector(-50, 0, -20), 1, 1.f / 6.f, 0},
      {"past everything", FVector(-50, 0, 50), FVector(150, 0, 50), 0, 0.f, 0},
  };
  for (const FCase& C : Cases) {
    FLOAT Time;
    FVector Normal;
    const UBOOL bHit = Line(C.Start, C.End, Time, Normal);
    EXPECT_EQ(bHit, C.bHit) << C.Name;
    // A wrong answer is already reported above; a miss has no time or normal to compare, and its
    // table values are just fillers.
    if (!bHit || !C.bHit)
      continue;
    EXPECT_NEAR(Time, C.Time, 1e-5f) << C.Name;
    // The sign is ignored because the floor is hit from above and from below.
    EXPECT_NEAR(fabsf(Normal[C.NormalAxis]), 1.f, 1e-5f) << C.Name;
  }
}

TEST_F(KDopTreeTest, ASlabTestFromInsideABoxEntersAtTimeZero) {
  FCheckResult Result(1.f);
  const FVector Start(0, 0, 5), End(500, 0, 5);
  FkDOPLineCollisionCheck Check(&Result, nullptr, nullptr, Tree, Vertices, Start, End);
  // Building the check replaces the 1 passed in with FLT_MAX, so the first hit found counts as
  // nearer whatever its time.
  EXPECT_EQ(Result.Time, FLT_MAX);
  // Starts at a value no entry time can have, so the 0 below must have been written by the slab
  // test.
  FLOAT Time = -1.f;
  EXPECT_TRUE(FkDOP(FVector(-10, -10, 0), FVector(10, 10, 10)).LineCheck(Check, Time));
  EXPECT_EQ(Time, 0.f);
  // The segment runs 500 units along X and meets this box at X = 100: 100 / 500 = 0.2.
  EXPECT_TRUE(FkDOP(FVector(100, -10, 0), FVector(110, 10, 10)).LineCheck(Check, Time));
  EXPECT_NEAR(Time, 0.2f, 1e-6f);
  // Behind the start, and beside the segment.
  EXPECT_FALSE(FkDOP(FVector(-110, -10, 0), FVector(-100, 10, 10)).LineCheck(Check, Time));
  EXPECT_FALSE(FkDOP(FVector(100, 20, 0), FVector(110, 30, 10)).LineCheck(Check, Time));
}

TEST_F(KDopTreeTest, AnOwnersTreeIsTestedInItsSpace) {
  AActor* Owner = (AActor*)Make(AActor::StaticClass());
  // A pure translation: with no rotation, pivot offset or scaling, world X 1010 is X 10 in the
  // tree's space, the same line that hits the floor in the table above.
  Owner->Location = FVector(1000, 0, 0);
  Owner->Rotation = FRotator(0, 0, 0);
  Owner->DrawScale = 1.f;
  Owner->DrawScale3D = FVector(1, 1, 1);
  Owner->PivotOffset = Zero;
  FLOAT Time;
  FVector Normal;
  ASSERT_TRUE(Line(FVector(1010, -20, 50), FVector(1010, -20, -50), Time, Normal, Owner));
  EXPECT_NEAR(Time, 0.5f, 1e-5f);
  EXPECT_NEAR(fabsf(Normal.Z), 1.f, 1e-5f);
  // World X 10 is X -990 in the owner's space, far outside the root's box; it would hit if the
  // owner's location were ignored.
  EXPECT_FALSE(Line(FVector(10, -20, 50), FVector(10, -20, -50), Time, Normal, Owner));
}

TEST_F(KDopTreeTest, SweptBoxesTouchOrStartPenetrating) {
  const FVector Extent(10, 10, 10);
  {
    FCheckResult Result(1.f);
    const FVector Start(0, -20, 50), End(0, -20, -50);
    FkDOPBoxCollisionCheck Check(&Result, nullptr, nullptr, Tree, Vertices, Start, End, Extent);
    ASSERT_TRUE(Tree.BoxCheck(Check));
    // The extent is a half size, so the box touches the floor when its centre is at Z = 10: 40 of
    // 100 units down.
    EXPECT_NEAR(Result.Time, 0.4f, 1e-5f);
    EXPECT_GT(Check.LocalHitNormal.SafeNormal().Z, 0.99f);
    EXPECT_FALSE(Check.bStartsPenetrating);
  }
  {
    // Starting with the box across the floor.
    FCheckResult Result(1.f);
    const FVector Start(0, -20, 5), End(0, -20, -50);
    FkDOPBoxCollisionCheck Check(&Result, nullptr, nullptr, Tree, Vertices, Start, End, Extent);
    // A box that starts in the mesh is no hit: the answer is false and just the flag tells it from
    // a clear path.
    EXPECT_FALSE(Tree.BoxCheck(Check));
    EXPECT_TRUE(Check.bStartsPenetrating);
  }
  {
    // Along the wall's face, 11 units off it: clear.
    FCheckResult Result(1.f);
    const FVector Start(189, -300, 50), End(189, 300, 50);
    FkDOPBoxCollisionCheck Check(&Result, nullptr, nullptr, Tree, Vertices, Start, End, Extent);
    EXPECT_FALSE(Tree.BoxCheck(Check));
  }
  {
    // Into the wall from -X.
    FCheckResult Result(1.f);
    const FVector Start(100, 0, 50), End(300, 0, 50);
    FkDOPBoxCollisionCheck Check(&Result, nullptr, nullptr, Tree, Vertices, Start, End, Extent);
    ASSERT_TRUE(Tree.BoxCheck(Check));
    // The leading face starts at X = 110 and reaches the wall at 200 after 90 of the 200 units.
    EXPECT_NEAR(Result.Time, 0.45f, 1e-5f);
    EXPECT_LT(Check.LocalHitNormal.SafeNormal().X, -0.99f);
  }
}

TEST_F(KDopTreeTest, PointChecksCountTouchingAsOverlap) {
  const FVector Extent(10, 10, 10);
  struct FCase {
    FVector P;
    UBOOL bHit;
  };
  // The extent of 10 puts the box's bottom at Z 0 in the first case (touching) and 0.5 in the
  // second (clear). At X 195 the box reaches 205, across the wall; at 185 it stops at 195, 5
  // short.
  for (const FCase& C : {FCase{FVector(0, -20, 10), 1}, FCase{FVector(0, -20, 10.5f), 0},
                         FCase{FVector(0, -50, 3), 1}, FCase{FVector(195, 0, 50), 1}, FCase{FVector(185, 0, 50), 0}}) {
    FCheckResult Result(1.f);
    FkDOPPointCollisionCheck Check(&Result, nullptr, nullptr, Tree, Vertices, C.P, Extent);
    EXPECT_EQ(Tree.PointCheck(Check), C.bHit) << C.P.X << " " << C.P.Y << " " << C.P.Z;
    if (C.bHit && C.P.Z == 3.f) {
      // The shallowest way out: 7 units up (13 down).
      EXPECT_NEAR(Check.BestDistance, 7.f, 1e-4f);
      EXPECT_GT(Check.LocalHitNormal.Z, 0.99f);
    }
  }
}

TEST_F(KDopTreeTest, SphereQueryListsTheLeavesABoxMeets) {
  struct FCase {
    FBox Box;
    std::vector<INT> Expected;
  };
  // A leaf that is met gives its whole run, without a test per triangle: the second box lies below
  // the wall's diagonal, within triangle 2 alone, yet 3 is listed too.
  const FCase Cases[] = {
      {FBox(FVector(-10, -10, -10), FVector(10, 10, 10)), {0, 1}},
      // Touching the wall's plane counts.
      {FBox(FVector(150, -10, 10), FVector(200, 10, 20)), {2, 3}},
      {FBox(FVector(0, 0, -10), FVector(300, 10, 20)), {0, 1, 2, 3}},
      {FBox(FVector(500, 500, 500), FVector(600, 600, 600)), {}},
  };
  for (const FCase& C : Cases) {
    TArray<INT> Found;
    FkDOPSphereQuery Query(nullptr, Tree, Found, C.Box);
    Tree.SphereQuery(Query);
    std::vector<INT> Got(Found.GetData(), Found.GetData() + Found.Num());
    EXPECT_EQ(Got, C.Expected);
  }
  TArray<INT> Found;
  // The sphere reaches exactly X = 200, so it touches the wall and lists its two triangles.
  FkDOPSphereQuery Query(nullptr, Tree, Found, FSphere(FVector(195, 0, 50), 5.f));
  Tree.SphereQuery(Query);
  EXPECT_EQ(Found.Num(), 2);
}

TEST_F(KDopTreeTest, DamagedLinksRunsAndVerticesAreNeverReadPast) {
  struct FCase {
    const char* Name;
    std::function<void(FkDOPTree&)> Break;
    UBOOL bTreeSound;  // vertex indices are the mesh's: the tree alone cannot tell
  };
  // The mesh has 8 vertices, so 8 is the first index past the end. The loop makes node 1 an inner
  // node linking back to the root and to itself, which a walk without a guard would never leave.
  const FCase Cases[] = {
      {"a vertex past the mesh", [](FkDOPTree& T) { T.Triangles(0).Vertex1 = 99; T.Triangles(1).Vertex3 = 8; }, 1},
      {"a run past the triangles", [](FkDOPTree& T) { T.Nodes(1).StartIndex = 3; T.Nodes(1).NumTriangles = 60; }, 0},
      {"a link past the nodes", [](FkDOPTree& T) { T.Nodes(0).LeftNode = 50; }, 0},
      {"a loop", [](FkDOPTree& T) { T.Nodes(1) = Inner(FVector(-100, -100, 0), FVector(100, 100, 0), 0, 1); }, 0},
  };
  for (const FCase& C : Cases) {
    // Each case damages the shared tree, so it has to start from a sound one.
    BuildTree();
    C.Break(Tree);
    EXPECT_EQ(Tree.CheckIndices(), C.bTreeSound) << C.Name;
    FLOAT Time;
    FVector Normal;
    // This line hits the sound floor at 0.5; the miss shows that the damaged part is skipped.
    EXPECT_FALSE(Line(FVector(10, -20, 50), FVector(10, -20, -50), Time, Normal)) << C.Name;
    FCheckResult Result(1.f);
    const FVector Start(0, -20, 50), End(0, -20, -50), Extent(10, 10, 10);
    FkDOPBoxCollisionCheck Box(&Result, nullptr, nullptr, Tree, Vertices, Start, End, Extent);
    EXPECT_FALSE(Tree.BoxCheck(Box)) << C.Name;
    FkDOPPointCollisionCheck Point(&Result, nullptr, nullptr, Tree, Vertices, FVector(0, -20, 5), Extent);
    EXPECT_FALSE(Tree.PointCheck(Point)) << C.Name;
    TArray<INT> Found;
    FkDOPSphereQuery Query(nullptr, Tree, Found, FBox(FVector(-10, -10, -10), FVector(10, 10, 10)));
    Tree.SphereQuery(Query);
    // The query may still list triangles here; what matters is that each index it gives is within
    // the array.
    for (INT i = 0; i < Found.Num(); i++)
      EXPECT_LT(Found(i), Tree.Triangles.Num()) << C.Name;
  }
}

TEST_F(KDopTreeTest, StoredFormIs32BytesANodeAnd8ATriangleAndRefusesBadLinks) {
  std::vector<BYTE> Bytes;
  {
    FTestMemoryWriter W(Bytes);
    W << Tree;
  }
  // Count, 3 nodes of 32 bytes, count, 4 triangles of 8 (the counts take the
  // archive's index form).
  ASSERT_GE(Bytes.size(), 3u * 32u + 4u * 8u + 2u);
  // The width of one count, found by taking the 128 bytes of nodes and triangles from the size and
  // halving the rest. The size check above keeps the unsigned subtraction from wrapping; the one
  // below catches an odd remainder.
  const size_t Count = (Bytes.size() - 3u * 32u - 4u * 8u) / 2u;
  ASSERT_EQ(Bytes.size(), 2u * Count + 3u * 32u + 4u * 8u);
  EXPECT_EQ(Bytes[0], 3);
  EXPECT_EQ(Bytes[Count + 96], 4);
  // The second node: bounds, then the leaf flag 1, then 2 and 0.
  const BYTE* Second = &Bytes[Count + 32];
  FLOAT MinX;
  // Copied out because a float at this offset in a byte array need not be aligned.
  memcpy(&MinX, Second, 4);
  EXPECT_EQ(MinX, -100.f);
  // Six floats of bounds fill bytes 0 to 23 and the flag 24 to 27. The two words at 28 and 30 are
  // a leaf's count and start, or an inner node's left and right links.
  EXPECT_EQ(Second[24], 1);
  EXPECT_EQ(Second[28], 2);
  EXPECT_EQ(Second[30], 0);
  {
    FkDOPTree Loaded;
    FTestMemoryReader R(Bytes);
    R << Loaded;
    EXPECT_FALSE(R.GetError());
    ASSERT_EQ(Loaded.Nodes.Num(), 3);
    ASSERT_EQ(Loaded.Triangles.Num(), 4);
    EXPECT_EQ(Loaded.Nodes(2).StartIndex, 2);
    EXPECT_EQ(Loaded.Triangles(3).Vertex3, 7);
    EXPECT_EQ(Loaded.Triangles(3).MaterialIndex, 1);
  }
  for (INT Bad : {0, 1}) {
    // A fresh copy, so each pass has one fault: link 9 among 3 nodes, or a run of 50 among 4
    // triangles.
    std::vector<BYTE> Broken = Bytes;
    if (Bad == 0)
      Broken[Count + 28] = 9;  // the root's left link
    else
      Broken[Count + 32 + 28] = 50;  // the first leaf's run
    FkDOPTree Loaded;
    FTestMemoryReader R(Broken);
    R << Loaded;
    EXPECT_TRUE(R.GetError()) << Bad;
    // A refused tree is left without nodes, besides the error set on the archive.
    EXPECT_EQ(Loaded.Nodes.Num(), 0) << Bad;
  }
}
