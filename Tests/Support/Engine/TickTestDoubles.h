// Doubles of the level tick's tests: actors, a pawn and a controller that
// record their authoritative ticks and events, an input object that records
// what it is asked to read, and an actor class with natives that script loops
// and state code call to record what they see.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Input.h"

// One authoritative tick of a recording actor.
struct FTickRecord {
  AActor* Actor;
  FLOAT DeltaSeconds;
};
// Every recorded tick, in order; GTickHook (when set) runs inside each.
extern std::vector<FTickRecord> GTickLog;
extern std::function<void(AActor*)> GTickHook;
// "<Name>.<Event>" for every event raised on a recording actor.
extern std::vector<std::string> GTickEvents;
// The times of every ReadInput of a recording input object.
extern std::vector<FLOAT> GInputReads;

// The number of recorded ticks of Actor.
INT TickCount(const AActor* Actor);

#define DECLARE_TICK_RECORDER(TClass, TSuper)                                      \
  class TClass : public TSuper {                                                   \
    DECLARE_CLASS(TClass, TSuper, 0, "EngineTest")                                 \
                                                                                   \
  public:                                                                          \
    virtual ~TClass() { ConditionalDestroy(); }                                    \
    void TickAuthoritative(FLOAT DeltaSeconds) override;                           \
    void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override; \
  };
DECLARE_TICK_RECORDER(ATestTickActor, AActor)
DECLARE_TICK_RECORDER(ATestTickPawn, APawn)
DECLARE_TICK_RECORDER(ATestTickController, AController)
#undef DECLARE_TICK_RECORDER

class UTestRecordingInput : public UInput {
  DECLARE_CLASS(UTestRecordingInput, UInput, 0, "EngineTest")

public:
  virtual ~UTestRecordingInput() { ConditionalDestroy(); }
  void ReadInput(FLOAT DeltaSeconds, FOutputDevice& Ar) override { GInputReads.push_back(DeltaSeconds); }
};

// Natives of the script tests, at numbers no package of the program uses.
enum ETestWalkerNative {
  TESTNATIVE_Visit = 3100,  // TestVisit(Actor A): appends A to GWalkLog, then runs GWalkHook
  TESTNATIVE_Step = 3101,   // TestStep(int V): appends V to GStepLog
};
extern std::vector<AActor*> GWalkLog;
extern std::function<void(AActor*)> GWalkHook;
extern std::vector<INT> GStepLog;

// An actor whose script classes (made in code) run loops and state code.
class ATestWalker : public AActor {
  DECLARE_CLASS(ATestWalker, AActor, 0, "EngineTest")

public:
  virtual ~ATestWalker() { ConditionalDestroy(); }
  DECLARE_FUNCTION(execTestVisit);
  DECLARE_FUNCTION(execTestStep);
};
