// Doubles of the controller's move, route and tick tests: a pawn whose
// steering arrives after a given number of steps and whose reachability
// answers are canned, a controller and weapon pieces that record the events
// raised on them, a node whose SpecialHandling answers a chosen actor, and a
// canned route search.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"

// "<Name>.<Event>" for every event raised on a recording double, in order.
extern std::vector<std::string> GMoveEvents;
// Every goal a test pawn was asked to reach, in order.
extern std::vector<UActorLite*> GReachQueries;
// When set, called after each event a recording double records (with the
// object and "<Event>") and on each steering step of a test pawn (with
// "moveToward"): the script of a test, which may unpossess or kill a pawn
// where real script could.
extern std::function<void(UObject* Object, const std::string& What)> GMoveHook;

// Test natives at numbers no package of the program uses.
enum ETestMoveNative {
  TESTNATIVE_MoveStep = 3120,  // TestMoveStep(int V): appends V to GMoveSteps (3100s: walker, 3110s: travel)
};
extern std::vector<INT> GMoveSteps;

class ALevelInfo;

class ATestMovePawn : public APawn {
  DECLARE_CLASS(ATestMovePawn, APawn, 0, "EngineTest")

public:
  // Steering: moveToward answers reached from its ArriveAfter-th call on
  // (never while ArriveAfter is 0), counting calls and recording destinations.
  INT ArriveAfter;
  INT SteerCalls;
  std::vector<FVector>* SteerLog;
  // Reachability: the goals actorReachable answers true for; ReachedDestination
  // answers bAtAnchor (so the anchor is valid when it is set); with
  // bRealArrival only for the anchor, the real test for anything else.
  std::vector<UActorLite*>* Reachable;
  UBOOL bAtAnchor;
  UBOOL bRealArrival;

  virtual ~ATestMovePawn() { ConditionalDestroy(); }
  UBOOL moveToward(const FVector& Dest, UActorLite* GoalActor) override;
  INT actorReachable(UActorLite* Other, UBOOL bKnowVisible = 0, UBOOL bNoAnchorCheck = 0) override;
  UBOOL ReachedDestination(FVector Dir, UActorLite* GoalActor) override {
    if (bRealArrival && GoalActor != Anchor)
      return APawn::ReachedDestination(Dir, GoalActor);
    return bAtAnchor;
  }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

class ATestMoveController : public AAIController {
  DECLARE_CLASS(ATestMoveController, AAIController, 0, "EngineTest")

public:
  virtual ~ATestMoveController() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
  DECLARE_FUNCTION(execTestMoveStep);
};

// A path node whose SpecialHandling answers Answer.
class ATestSpecialNode : public APathNode {
  DECLARE_CLASS(ATestSpecialNode, APathNode, 0, "EngineTest")

public:
  AActor* Answer;
  virtual ~ATestSpecialNode() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};

#define DECLARE_EVENT_RECORDER(TClass, TSuper)                                            \
  class TClass : public TSuper {                                                          \
    DECLARE_CLASS(TClass, TSuper, 0, "EngineTest")                                        \
                                                                                          \
  public:                                                                                 \
    virtual ~TClass() { ConditionalDestroy(); }                                           \
    void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override; \
  };
DECLARE_EVENT_RECORDER(ATestRecordingWeapon, AWeapon)
DECLARE_EVENT_RECORDER(ATestRecordingFire, AWeaponFire)
DECLARE_EVENT_RECORDER(ATestSightTrigger, ALineOfSightTrigger)
DECLARE_EVENT_RECORDER(ATestRecordingPlayer, APlayerController)
DECLARE_EVENT_RECORDER(ATestRecordingPickup, APickup)
#undef DECLARE_EVENT_RECORDER

// Small navigation networks for route tests: LinkNodes fills Reach as the
// walking link From -> To (its length the distance between them) and adds it
// to From's links; ListNodes makes Nodes the level's navigation point list.
UReachSpec* LinkNodes(UReachSpec* Reach, UActorLite* From, UActorLite* To, SWORD Radius = 100, SWORD Height = 100,
                      INT ReachFlags = APawn::MoveFlagWalk);
void ListNodes(ALevelInfo* Info, std::initializer_list<UActorLite*> Nodes);
