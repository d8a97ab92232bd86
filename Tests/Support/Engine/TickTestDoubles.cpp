/*
 * Holds the global logs of the tick tests and the recorders that fill them. Ticks and events
 * arrive from overridden methods, visits and steps from natives called by script. The logs grow in
 * call order and nothing here clears them, so a test that needs an empty log has to empty it.
 */
#include "Tests/Support/Engine/TickTestDoubles.h"

#include <algorithm>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

std::vector<FTickRecord> GTickLog;
std::function<void(AActor*)> GTickHook;
std::vector<std::string> GTickEvents;
std::vector<FLOAT> GInputReads;
std::vector<AActor*> GWalkLog;
std::function<void(AActor*)> GWalkHook;
std::vector<INT> GStepLog;

INT TickCount(const AActor* Actor) {
  return (INT)std::count_if(GTickLog.begin(), GTickLog.end(), [&](const FTickRecord& R) { return R.Actor == Actor; });
}

// The tick is logged and the hook run before the base class ticks, so the hook finds its own entry
// last in GTickLog and the actor not yet ticked. Events are only logged and go no further.
#define IMPLEMENT_TICK_RECORDER(TClass, TSuper)                                \
  IMPLEMENT_CLASS(TClass)                                                      \
  SCRIPT_LAYOUT_EMPTY(TClass)                                                  \
  void TClass::TickAuthoritative(FLOAT DeltaSeconds) {                         \
    GTickLog.push_back({this, DeltaSeconds});                                  \
    if (GTickHook)                                                             \
      GTickHook(this);                                                         \
    TSuper::TickAuthoritative(DeltaSeconds);                                   \
  }                                                                            \
  void TClass::ProcessEvent(UFunction* Function, void* Parms, void* Result) {  \
    GTickEvents.push_back(std::string(GetName()) + "." + Function->GetName()); \
  }
IMPLEMENT_TICK_RECORDER(ATestTickActor, AActor)
IMPLEMENT_TICK_RECORDER(ATestTickPawn, APawn)
IMPLEMENT_TICK_RECORDER(ATestTickController, AController)
#undef IMPLEMENT_TICK_RECORDER

IMPLEMENT_CLASS(UTestRecordingInput)
SCRIPT_LAYOUT_EMPTY(UTestRecordingInput)

IMPLEMENT_CLASS(ATestWalker)
SCRIPT_LAYOUT_EMPTY(ATestWalker)

void ATestWalker::execTestVisit(FFrame& Stack, RESULT_DECL) {
  // Parameters are taken from the script stream in declared order, and P_FINISH must close the
  // list before the native does its work. The hook runs after the visit is logged.
  P_GET_OBJECT(AActor, Visited);
  P_FINISH;
  GWalkLog.push_back(Visited);
  if (GWalkHook)
    GWalkHook(Visited);
}
IMPLEMENT_FUNCTION(ATestWalker, TESTNATIVE_Visit, execTestVisit)

void ATestWalker::execTestStep(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(V);
  P_FINISH;
  GStepLog.push_back(V);
}
IMPLEMENT_FUNCTION(ATestWalker, TESTNATIVE_Step, execTestStep)
