// Small navigation networks for the AI's movement tests: path nodes placed
// in the fixture's level and linked by walking links.
#pragma once

#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/MoveTestDoubles.h"
#include "Tests/zulAI/zulAITestFixture.h"

class FAINavigationTest : public FzulAITest {
public:
  // A path node at Location (no collision), entered in the level's list.
  ANavigationPoint* Node(const FVector& Location, UClass* Class = nullptr) {
    ANavigationPoint* Point = (ANavigationPoint*)Place(Class ? Class : APathNode::StaticClass(), nullptr, Location,
                                                       40.f, 40.f, 0, 0);
    Point->SetCollision(0, 0, 0);
    Nodes.push_back(Point);
    Relist();
    return Point;
  }
  // A light node at Location, entered in the level's list.
  UNavigationPointLite* LiteNode(const FVector& Location) {
    UNavigationPointLite* Point = (UNavigationPointLite*)Make(UPathNodeLite::StaticClass());
    Point->Location = Location;
    Point->CollisionRadius = 40.f;
    Point->CollisionHeight = 40.f;
    Nodes.push_back(Point);
    Relist();
    return Point;
  }
  // The walking link From -> To; with bBoth also To -> From.
  UReachSpec* Link(UActorLite* From, UActorLite* To, UBOOL bBoth = 0, INT ReachFlags = APawn::MoveFlagWalk) {
    UReachSpec* Leg = LinkNodes((UReachSpec*)Make(UReachSpec::StaticClass()), From, To, 100, 100, ReachFlags);
    if (bBoth)
      LinkNodes((UReachSpec*)Make(UReachSpec::StaticClass()), To, From, 100, 100, ReachFlags);
    return Leg;
  }

private:
  std::vector<UActorLite*> Nodes;
  void Relist() {
    UActorLite** Next = &Info->FirstNavigationPoint;
    for (UActorLite* Point : Nodes) {
      *Next = Point;
      Next = &Point->NextNavigationPoint;
    }
    *Next = nullptr;
  }
};
