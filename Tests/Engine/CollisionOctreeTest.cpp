// The collision octree: how actors are filtered into its nodes and split
// them, and its queries against a list that asks every actor.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionOctree.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/EngineFixtures/CollisionList.h"

namespace {

using FActorSet = std::multiset<AActor*>;

FActorSet Actors(FCheckResult* Hits) {
  FActorSet Set;
  for (; Hits; Hits = Hits->GetNext())
    Set.insert(Hits->Actor);
  return Set;
}

class CollisionOctreeTest : public FEngineLevelTest {
public:
  std::unique_ptr<FCollisionOctree> Octree{new FCollisionOctree};

  // An actor with a cylinder of Radius and Height at Location, stopping lines
  // and boxes, not yet in any hash.
  AActor* Make_(const FVector& Location, FLOAT Radius = 10.f, FLOAT Height = 10.f, UClass* Class = nullptr) {
    AActor* Actor = Place(Class ? Class : AActor::StaticClass(), nullptr, Location, Radius, Height);
    Level->CollisionHash->RemoveActor(Actor);
    return Actor;
  }

  std::vector<FOctreeNode*> NodesOf(AActor* Actor) {
    std::vector<FOctreeNode*> Result;
    for (INT i = 0; i < Actor->OctreeNodes.Num(); i++)
      Result.push_back(Octree->GetNode(Actor->OctreeNodes(i)));
    return Result;
  }

  // The node of half-size HalfSize whose cube holds Point, descending from the root.
  static FOctreeNode* NodeAt(FOctreeNode* Node, FPlane Box, const FVector& Point, FLOAT HalfSize) {
    while (Box.W > HalfSize && Node->Children) {
      const INT Child = (Point.X > Box.X ? 4 : 0) | (Point.Y > Box.Y ? 2 : 0) | (Point.Z > Box.Z ? 1 : 0);
      Node = &Node->Children[Child];
      Box = CalcChildBox(Box, Child);
    }
    return Box.W == HalfSize ? Node : nullptr;
  }
};

TEST_F(CollisionOctreeTest, ChildBoxesFindChildAndNodeInside) {
  const FPlane Box(0, 0, 0, 512);
  EXPECT_EQ(CalcChildBox(Box, 5), FPlane(256, -256, 256, 256));
  EXPECT_EQ(FindChild(Box, FBox(FVector(1, -10, 1), FVector(5, 0, 5))), 5);  // max on the plane is the - half
  EXPECT_EQ(FindChild(Box, FBox(FVector(-1, 1, 1), FVector(5, 5, 5))), -1);
  INT Children[8];
  ASSERT_EQ(FindChildren(Box, FBox(FVector(-1, 1, 1), FVector(5, 5, 5)), Children), 2);
  EXPECT_EQ(Children[0], 7);
  EXPECT_EQ(Children[1], 3);
  // A point on the centre: stored nowhere below, but a query there reaches
  // every octant (an actor stored in the - half with its maximum on the plane
  // touches it); a box touching the X plane from + reaches the - half too.
  EXPECT_EQ(FindChildren(Box, FBox(FVector(0, 0, 0), FVector(0, 0, 0)), Children), 0);
  EXPECT_EQ(FindChildren(Box, FBox(FVector(0, 0, 0), FVector(0, 0, 0)), Children, 1), 8);
  EXPECT_EQ(FindChildren(Box, FBox(FVector(0, 1, 1), FVector(5, 5, 5)), Children, 1), 2);
  EXPECT_TRUE(NodeIsInside(Box, FBox(FVector(-512, -512, -512), FVector(512, 512, 512))));
  EXPECT_FALSE(NodeIsInside(Box, FBox(FVector(-511, -512, -512), FVector(512, 512, 512))));
  EXPECT_TRUE(BoxBoxIntersect(FBox(FVector(0, 0, 0), FVector(1, 1, 1)), FBox(FVector(1, 1, 1), FVector(2, 2, 2))));
  const FVector Dir(10, 0, 0), Inv(0.1f, 1.f / 0.f, 1.f / 0.f);
  EXPECT_TRUE(LineBoxIntersect(FVector(5, 0, 0), FVector(1, 1, 1), FVector(0, 1, 0), Dir, Inv));
  EXPECT_FALSE(LineBoxIntersect(FVector(5, 0, 0), FVector(1, 1, 1), FVector(0, 1.5f, 0), Dir, Inv));
  EXPECT_FALSE(LineBoxIntersect(FVector(15, 0, 0), FVector(1, 1, 1), FVector(0, 0, 0), Dir, Inv));
}

TEST_F(CollisionOctreeTest, AFourthActorSplitsALeafOfHalfSize512AndCrossingActorsStay) {
  // Four small actors in four octants of the node of half-size 1024 centred
  // at (1024, 1024, 1024): each split on the way down takes all four, until
  // that node splits them apart; the leaf of half-size 512 at (512, 512, 512)
  // gets one of them.
  const FVector Center(512, 512, 512);
  std::vector<AActor*> Filler;
  for (const FVector& At : {FVector(300, 300, 300), FVector(1536, 1536, 1536), FVector(1536, 1536, 512),
                            FVector(1536, 512, 1536)}) {
    Filler.push_back(Make_(At, 2, 2));
    Octree->AddActor(Filler.back());
  }
  FOctreeNode* Leaf = NodeAt(Octree->GetRoot(), RootNodeBox, Center, 512);
  ASSERT_NE(Leaf, nullptr);
  ASSERT_EQ(Leaf->Children, nullptr);
  ASSERT_EQ(Leaf->Actors.Num(), 1);
  // Empty the leaf and fill it with three actors, two crossing its centre planes.
  Octree->RemoveActor(Filler[0]);
  AActor* Cross1 = Make_(Center, 20, 20);
  AActor* Cross2 = Make_(Center + FVector(0, 200, 200), 20, 20);
  AActor* Inside = Make_(Center + FVector(200, 200, 200), 20, 20);
  for (AActor* A : {Cross1, Cross2, Inside})
    Octree->AddActor(A);
  EXPECT_EQ(Leaf->Actors.Num(), 3);
  AActor* Fourth = Make_(Center - FVector(200, 200, 200), 20, 20);
  Octree->AddActor(Fourth);
  ASSERT_NE(Leaf->Children, nullptr);
  // Multi-node filtering puts crossing actors in every overlapped child.
  EXPECT_EQ(Leaf->Actors.Num(), 0);
  EXPECT_EQ(Cross1->OctreeNodes.Num(), 8);
  EXPECT_EQ(Cross2->OctreeNodes.Num(), 2);
  EXPECT_EQ(NodesOf(Inside), std::vector<FOctreeNode*>{&Leaf->Children[7]});
  EXPECT_EQ(NodesOf(Fourth), std::vector<FOctreeNode*>{&Leaf->Children[0]});
  // Every query reports a multi-node actor once.
  FMemMark Mark(GMem);
  EXPECT_EQ(Actors(Octree->ActorRadiusCheck(GMem, Center, 50, 0)), FActorSet({Cross1}));
  EXPECT_EQ(Actors(Octree->ActorLineCheck(GMem, Center + FVector(0, 0, 500), Center - FVector(0, 0, 500),
                                          FVector(0, 0, 0), TB_OtherActors, 0, nullptr)),
            FActorSet({Cross1}));
  EXPECT_EQ(Actors(Octree->ActorPointCheck(GMem, Center, FVector(5, 5, 5), TB_OtherActors, 0, 0)),
            FActorSet({Cross1}));
  Mark.Pop();

  // Single-node filtering (the level info's switch) keeps crossing actors in
  // the split node.
  Level->GetLevelInfo()->LevelFlags |= ALevelInfo::bSingleNodeCollisionHash;
  FCollisionOctree Single;
  AActor* RootCross = Make_(FVector(0, 0, 0));
  Single.AddActor(RootCross);
  for (INT i = 0; i < 4; i++)
    Single.AddActor(Make_(FVector(1000 + 100 * i, 1000, 1000)));
  ASSERT_NE(Single.GetRoot()->Children, nullptr);
  EXPECT_EQ(Single.GetRoot()->Actors.Num(), 1);
  EXPECT_EQ(Single.GetRoot()->Actors(0), RootCross);
  EXPECT_TRUE(RootCross->bHashSingleNode);
  Level->GetLevelInfo()->LevelFlags &= ~ALevelInfo::bSingleNodeCollisionHash;
}

// AnyActor asks every stored actor, in leaves and in the nodes above them;
// a hash that cannot list its actors says so.
TEST_F(CollisionOctreeTest, AnyActorAsksEveryStoredActorInEveryNode) {
  static AActor* Wanted;
  auto IsWanted = [](const AActor* A) -> UBOOL { return A == Wanted; };
  Wanted = nullptr;
  EXPECT_EQ(Octree->AnyActor(IsWanted), 0);
  // A root-crossing actor stays in eight nodes near the root; four small ones
  // split their way down to leaves of their own.
  AActor* Crossing = Make_(FVector(0, 0, 0));
  Octree->AddActor(Crossing);
  std::vector<AActor*> Deep;
  for (INT i = 0; i < 4; i++) {
    Deep.push_back(Make_(FVector(1000 + 300 * i, 1000, 1000), 2, 2));
    Octree->AddActor(Deep.back());
  }
  ASSERT_NE(Octree->GetRoot()->Children, nullptr);
  AActor* Outside = Make_(FVector(500, 500, 500));  // never stored
  for (AActor* A : {Crossing, Deep[0], Deep[3]}) {
    Wanted = A;
    EXPECT_EQ(Octree->AnyActor(IsWanted), 1);
  }
  Wanted = Outside;
  EXPECT_EQ(Octree->AnyActor(IsWanted), 0);
  Octree->RemoveActor(Deep[3]);
  Wanted = Deep[3];
  EXPECT_EQ(Octree->AnyActor(IsWanted), 0);
  std::unique_ptr<FCollisionHashBase> List(NewCollisionList());
  EXPECT_EQ(List->AnyActor(IsWanted), -1);
}

TEST_F(CollisionOctreeTest, ALeafOfHalfSize128NeverSplitsAndOutsideActorsAreNotStored) {
  const FVector Center(128, 128, 128);
  std::vector<AActor*> Many;
  for (INT i = 0; i < 40; i++) {
    AActor* A = Make_(Center + FVector(20 + (i % 5) * 10, 20 + (i / 5) * 10, 20), 2, 2);
    Octree->AddActor(A);
    Many.push_back(A);
  }
  FOctreeNode* Leaf = NodeAt(Octree->GetRoot(), RootNodeBox, Center + FVector(1, 1, 1), 128);
  ASSERT_NE(Leaf, nullptr);
  EXPECT_EQ(Leaf->Children, nullptr);
  EXPECT_EQ(Leaf->Actors.Num(), 40);

  AActor* Outside = Make_(FVector(262200, 0, 0), 10, 10);
  Octree->AddActor(Outside);
  EXPECT_EQ(Outside->OctreeNodes.Num(), 0);
  // Re-adding removes first; removing empties the node list.
  Octree->AddActor(Many[0]);
  EXPECT_EQ(Many[0]->OctreeNodes.Num(), 1);
  EXPECT_EQ(Leaf->Actors.Num(), 40);
  Octree->RemoveActor(Many[0]);
  EXPECT_EQ(Many[0]->OctreeNodes.Num(), 0);
  EXPECT_EQ(Leaf->Actors.Num(), 39);
}

TEST_F(CollisionOctreeTest, NearestOnlyAnyHitAndTheSourceAndItsOwners) {
  AActor* At03 = Make_(FVector(30 + 10, 0, 0));
  AActor* At06 = Make_(FVector(60 + 10, 0, 0));
  AActor* Source = Make_(FVector(-50, 0, 0));
  AActor* Owner = Make_(FVector(20, 0, 0));
  Source->Owner = Owner;
  for (AActor* A : {At06, At03, Source, Owner})
    Octree->AddActor(A);
  FMemMark Mark(GMem);
  const FVector Start(0, 0, 0), End(100, 0, 0), Zero(0, 0, 0);
  FCheckResult* All = Octree->ActorLineCheck(GMem, End, Start, Zero, TB_OtherActors, 0, Source);
  EXPECT_EQ(Actors(All), FActorSet({At03, At06}));
  FCheckResult* Nearest = Octree->ActorLineCheck(GMem, End, Start, Zero, TB_OtherActors | TB_NearestOnly, 0, Source);
  ASSERT_NE(Nearest, nullptr);
  EXPECT_EQ(Nearest->Actor, At03);
  EXPECT_NEAR(Nearest->Time, 0.3f, 0.002f);
  EXPECT_EQ(Nearest->Next, nullptr);
  FCheckResult* Box =
      Octree->ActorLineCheck(GMem, End, Start, FVector(1, 1, 1), TB_OtherActors | TB_NearestOnly, 0, Source);
  ASSERT_NE(Box, nullptr);
  EXPECT_EQ(Box->Actor, At03);
  // A radius check leaves out an actor at exactly the radius.
  EXPECT_EQ(Actors(Octree->ActorRadiusCheck(GMem, FVector(0, 0, 0), 40, 0)), FActorSet({Owner}));
  Mark.Pop();
}

// TB_AnyHit: a line still reports one hit per node it records in; a swept
// box stops after the first node that recorded one.
TEST_F(CollisionOctreeTest, AnyHitStopsALineInEachNodeAndABoxAtTheFirst) {
  AActor* West = Make_(FVector(-5000, 1000, 1000));
  AActor* East = Make_(FVector(5000, 1000, 1000));
  std::unique_ptr<FCollisionHashBase> List(NewCollisionList());
  for (AActor* A : {West, East, Make_(FVector(1000, -90000, -90000)), Make_(FVector(-1000, -90000, -90000))}) {
    Octree->AddActor(A);
    List->AddActor(A);
  }
  ASSERT_NE(Octree->GetRoot()->Children, nullptr);
  const FVector Start(-6000, 1000, 1000), End(6000, 1000, 1000);
  FMemMark Mark(GMem);
  EXPECT_EQ(Actors(List->ActorLineCheck(GMem, End, Start, FVector(2, 2, 2), TB_OtherActors, 0, nullptr)),
            FActorSet({West, East}));
  EXPECT_EQ(Actors(Octree->ActorLineCheck(GMem, End, Start, FVector(2, 2, 2), TB_OtherActors, 0, nullptr)),
            FActorSet({West, East}));
  EXPECT_EQ(Actors(Octree->ActorLineCheck(GMem, End, Start, FVector(0, 0, 0), TB_OtherActors | TB_AnyHit, 0,
                                          nullptr)),
            FActorSet({West, East}));
  EXPECT_EQ(Actors(Octree->ActorLineCheck(GMem, End, Start, FVector(2, 2, 2), TB_OtherActors | TB_AnyHit, 0,
                                          nullptr))
                .size(),
            1u);
  Mark.Pop();
  for (AActor* A : {West, East})
    List->RemoveActor(A);
}

TEST_F(CollisionOctreeTest, ATraceTouchReachesATouchableActorThatDoesNotStopIt) {
  AActor* Touchable = Make_(FVector(40, 0, 0), 10, 10, ATestToucher::StaticClass());
  AActor* Source = Make_(FVector(-500, 0, 0));
  Touchable->ActorFlags3 &= ~(AActor::bStopsLineTraces | AActor::bStopsBoxTraces);
  Touchable->ActorFlags3 |= AActor::bVolumeExempt;
  Octree->AddActor(Touchable);
  GCollisionLog.clear();
  FMemMark Mark(GMem);
  EXPECT_EQ(Octree->ActorLineCheck(GMem, FVector(100, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0),
                                   TB_OtherActors | TB_TraceTouch, 0, Source),
            nullptr);
  EXPECT_EQ(GCollisionLog, std::vector<std::string>{LogNameOf(Touchable) + ".TraceTouch(" + LogNameOf(Source) + ")"});
  GCollisionLog.clear();
  EXPECT_EQ(Octree->ActorLineCheck(GMem, FVector(100, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0), TB_OtherActors, 0,
                                   Source),
            nullptr);
  EXPECT_TRUE(GCollisionLog.empty());
  Mark.Pop();
}

// A query run from a trace filter, inside another query, leaves the outer
// one's results whole: each actor is still reported once.
TEST_F(CollisionOctreeTest, AQueryInsideAnotherLeavesItIntact) {
  std::vector<AActor*> Row;
  for (INT i = 0; i < 12; i++) {
    AActor* A = Make_(FVector(100.f * i, 0, 0), 30, 30, ATestToucher::StaticClass());
    ((ATestToucher*)A)->bTraceInFilter = 1;
    Octree->AddActor(A);
    Row.push_back(A);
  }
  // The filter's inner traces go to the level's hash: make that this octree.
  FCollisionHashBase* Saved = Level->CollisionHash;
  Level->CollisionHash = Octree.get();
  FMemMark Mark(GMem);
  const FActorSet Hits = Actors(Octree->ActorLineCheck(GMem, FVector(1200, 0, 0), FVector(-100, 0, 0),
                                                       FVector(0, 0, 0), TB_OtherActors, 0, nullptr));
  const FActorSet Boxes = Actors(Octree->ActorLineCheck(GMem, FVector(1200, 0, 0), FVector(-100, 0, 0),
                                                        FVector(5, 5, 5), TB_OtherActors, 0, nullptr));
  Mark.Pop();
  Level->CollisionHash = Saved;
  const FActorSet Expected(Row.begin(), Row.end());
  EXPECT_EQ(Hits, Expected);
  EXPECT_EQ(Boxes, Expected);
  for (AActor* A : Row)
    Octree->RemoveActor(A);
}

// A TraceTouch handler that traces again leaves the outer trace's results
// and its remaining touches whole.
TEST_F(CollisionOctreeTest, ATraceTouchHandlerThatTracesLeavesTheOuterTraceIntact) {
  std::vector<AActor*> Row;
  for (INT i = 0; i < 6; i++) {
    AActor* A = Make_(FVector(200.f * i, 0, 0), 30, 30, ATestToucher::StaticClass());
    A->ActorFlags3 |= AActor::bVolumeExempt;
    ((ATestToucher*)A)->bTraceInFilter = 1;
    Octree->AddActor(A);
    Row.push_back(A);
  }
  FCollisionHashBase* Saved = Level->CollisionHash;
  Level->CollisionHash = Octree.get();
  GCollisionLog.clear();
  FMemMark Mark(GMem);
  const FActorSet Hits = Actors(Octree->ActorLineCheck(GMem, FVector(1200, 0, 0), FVector(-100, 0, 0),
                                                       FVector(0, 0, 0), TB_OtherActors | TB_TraceTouch, 0, nullptr));
  Mark.Pop();
  Level->CollisionHash = Saved;
  EXPECT_EQ(Hits, FActorSet(Row.begin(), Row.end()));
  // Each outer touch once (the inner traces run along Y and meet only their own actor).
  for (AActor* A : Row)
    EXPECT_GE(std::count(GCollisionLog.begin(), GCollisionLog.end(), LogNameOf(A) + ".TraceTouch(None)"), 1)
        << LogNameOf(A);
  for (AActor* A : Row)
    Octree->RemoveActor(A);
}

// Vis-blocking traces record a vis-blocking volume only beyond its distance,
// and a flagged actor of another class that does not stop lines never.
TEST_F(CollisionOctreeTest, VisBlockingTracesRecordVolumesBeyondTheirDistance) {
  AVisBlockingVolume* Volume = (AVisBlockingVolume*)Make_(FVector(100, 0, 0), 10, 10, AVisBlockingVolume::StaticClass());
  AActor* Flagged = Make_(FVector(200, 0, 0), 10, 10);
  for (AActor* A : {(AActor*)Volume, Flagged}) {
    A->ActorFlags3 &= ~(AActor::bStopsLineTraces | AActor::bStopsBoxTraces);
    A->ActorFlags3 |= AActor::bTraceFlagged;
    Octree->AddActor(A);
  }
  const DWORD Flags = TB_Volumes | TB_OtherActors | TB_VisBlocking;
  struct FCase {
    FLOAT MinDistance;
    DWORD Flags;
    FVector Extent;
    FActorSet Expected;
  } Cases[] = {
      {50.f, Flags, FVector(0, 0, 0), {Volume}},            // hit at 90, beyond 50
      {200.f, Flags, FVector(0, 0, 0), {}},                 // nearer than its distance
      {50.f, Flags & ~TB_VisBlocking, FVector(0, 0, 0), {}},  // not a vis-blocking trace
      {50.f, Flags, FVector(2, 2, 2), {}},                  // boxes ignore the flag
  };
  for (const FCase& C : Cases) {
    Volume->VisBlockMinDistance = C.MinDistance;
    FMemMark Mark(GMem);
    EXPECT_EQ(Actors(Octree->ActorLineCheck(GMem, FVector(300, 0, 0), FVector(0, 0, 0), C.Extent, C.Flags, 0,
                                            nullptr)),
              C.Expected)
        << C.MinDistance << " " << C.Flags;
    Mark.Pop();
  }
}

// Every actor stops line and box traces unless told otherwise (class
// defaults); the octree honours each bit on its own.
TEST_F(CollisionOctreeTest, ActorsStopTracesByDefaultAndEachBitIsHonoured) {
  EXPECT_TRUE(((AActor*)AActor::StaticClass()->GetDefaultObject())->ActorFlags3 & AActor::bStopsLineTraces);
  EXPECT_TRUE(((AActor*)APawn::StaticClass()->GetDefaultObject())->ActorFlags3 & AActor::bStopsBoxTraces);
  AActor* LineOnly = Make_(FVector(100, 0, 0));
  AActor* BoxOnly = Make_(FVector(200, 0, 0));
  LineOnly->ActorFlags3 &= ~AActor::bStopsBoxTraces;
  BoxOnly->ActorFlags3 &= ~AActor::bStopsLineTraces;
  Octree->AddActor(LineOnly);
  Octree->AddActor(BoxOnly);
  FMemMark Mark(GMem);
  EXPECT_EQ(Actors(Octree->ActorLineCheck(GMem, FVector(300, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0),
                                          TB_OtherActors, 0, nullptr)),
            FActorSet({LineOnly}));
  EXPECT_EQ(Actors(Octree->ActorLineCheck(GMem, FVector(300, 0, 0), FVector(0, 0, 0), FVector(4, 4, 4),
                                          TB_OtherActors, 0, nullptr)),
            FActorSet({BoxOnly}));
  EXPECT_EQ(Actors(Octree->ActorPointCheck(GMem, FVector(100, 0, 0), FVector(4, 4, 4), TB_OtherActors, 0, 0)),
            FActorSet());
  EXPECT_EQ(Actors(Octree->ActorPointCheck(GMem, FVector(200, 0, 0), FVector(4, 4, 4), TB_OtherActors, 0, 0)),
            FActorSet({BoxOnly}));
  Mark.Pop();
}

// On random scenes every query answers as the list does.
TEST_F(CollisionOctreeTest, RandomScenesAnswerAsTheList) {
  std::unique_ptr<FCollisionHashBase> List(NewCollisionList());
  std::mt19937 Rng(52);
  std::uniform_real_distribution<FLOAT> Coord(-3000.f, 3000.f), Size(2.f, 300.f), Unit(0.f, 1.f);
  std::vector<AActor*> Scene;
  for (INT i = 0; i < 300; i++) {
    AActor* A = Make_(FVector(Coord(Rng), Coord(Rng), Coord(Rng) * 0.2f), Size(Rng), Size(Rng));
    if (Unit(Rng) < 0.2f)
      A->ActorFlags3 &= ~AActor::bStopsLineTraces;
    if (Unit(Rng) < 0.2f)
      A->ActorFlags3 &= ~AActor::bStopsBoxTraces;
    if (Unit(Rng) < 0.5f)
      A->ActorFlags3 |= AActor::bBlocksRigidBodies;
    Octree->AddActor(A);
    List->AddActor(A);
    Scene.push_back(A);
  }
  auto Point = [&] { return FVector(Coord(Rng), Coord(Rng), Coord(Rng) * 0.2f); };
  for (INT i = 0; i < 200; i++) {
    FMemMark Mark(GMem);
    const FVector Start = Point();
    // Mixed lengths, some vertical or axis-aligned.
    FVector End = i % 10 == 0 ? FVector(Start.X, Start.Y, Start.Z - 2000) : Start + (Point() - Start) * Unit(Rng);
    const FVector Extent = i % 2 ? FVector(0, 0, 0) : FVector(Size(Rng), Size(Rng), Size(Rng)) * 0.2f;
    const DWORD Flags = TB_OtherActors | (i % 3 == 0 ? DWORD(TB_NearestOnly) : 0u);
    AActor* Source = i % 4 == 0 ? Scene[i % Scene.size()] : nullptr;
    FCheckResult* Mine = Octree->ActorLineCheck(GMem, End, Start, Extent, Flags, 0, Source);
    FCheckResult* Theirs = List->ActorLineCheck(GMem, End, Start, Extent, Flags, 0, Source);
    if (Flags & TB_NearestOnly) {
      ASSERT_EQ(Mine == nullptr, Theirs == nullptr) << i;
      if (Mine) {
        EXPECT_FLOAT_EQ(Mine->Time, Theirs->Time) << i;
      }
    } else {
      EXPECT_EQ(Actors(Mine), Actors(Theirs)) << "line " << i;
    }
    const FVector Box(Size(Rng), Size(Rng), Size(Rng));
    EXPECT_EQ(Actors(Octree->ActorPointCheck(GMem, Start, Box, TB_OtherActors, 0, 0)),
              Actors(List->ActorPointCheck(GMem, Start, Box, TB_OtherActors, 0, 0)))
        << "point " << i;
    const FLOAT Radius = Size(Rng) * 3;
    EXPECT_EQ(Actors(Octree->ActorRadiusCheck(GMem, Start, Radius, 0)),
              Actors(List->ActorRadiusCheck(GMem, Start, Radius, 0)))
        << "radius " << i;
    AActor* Mover = Scene[(i * 7) % Scene.size()];
    EXPECT_EQ(Actors(Octree->ActorEncroachmentCheck(GMem, Mover, Start, FRotator(0, 0, 0), TB_OtherActors, 0)),
              Actors(List->ActorEncroachmentCheck(GMem, Mover, Start, FRotator(0, 0, 0), TB_OtherActors, 0)))
        << "encroach " << i;
    const FBox Query(Start - Box, Start + Box);
    EXPECT_EQ(Actors(Octree->ActorOverlapCheck(GMem, Mover, Query, i % 2)),
              Actors(List->ActorOverlapCheck(GMem, Mover, Query, i % 2)))
        << "overlap " << i;
    Mark.Pop();
  }
  for (AActor* A : Scene) {
    Octree->RemoveActor(A);
    List->RemoveActor(A);
  }
}

}  // namespace
