/*
 * Test doubles for movement and route code write what happens to them into global logs, which a
 * test reads afterwards. The ProcessEvent overrides go through RecordEvent, which appends to
 * GMoveEvents before it runs GMoveHook, so a hook finds its own event already at the end of the
 * log. Steering and reachability answers come from fields the test fills in. LinkNodes and
 * ListNodes build the small graphs such tests walk over. The logs and the hook are global and
 * nothing in this code clears them, so they carry over until a test resets them.
 */
#include "Tests/Support/Engine/MoveTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Info.h"

std::vector<std::string> GMoveEvents;
std::vector<UActorLite*> GReachQueries;
std::vector<INT> GMoveSteps;
std::function<void(UObject* Object, const std::string& What)> GMoveHook;

namespace {

void RecordEvent(UObject* Object, UFunction* Function) {
  GMoveEvents.push_back(std::string(Object->GetName()) + "." + Function->GetName());
  // Calling an empty std::function throws, so the hook is tested first.
  if (GMoveHook)
    GMoveHook(Object, Function->GetName());
}

}  // namespace

IMPLEMENT_CLASS(ATestMovePawn)
BEGIN_SCRIPT_LAYOUT(ATestMovePawn)
  SCRIPT_NATIVE(bAtAnchor)
  SCRIPT_NATIVE(bRealArrival)
END_SCRIPT_LAYOUT(ATestMovePawn)

UBOOL ATestMovePawn::moveToward(const FVector& Dest, UActorLite* GoalActor) {
  // Counted before the comparison below: with ArriveAfter at 3, calls one and two answer false,
  // and the third and later ones answer true.
  SteerCalls++;
  if (SteerLog)
    SteerLog->push_back(Dest);
  // The hook runs before the answer is worked out, so one that changes ArriveAfter or SteerCalls
  // alters this very step. The pawn must still exist when the hook returns.
  if (GMoveHook)
    GMoveHook(this, "moveToward");
  return ArriveAfter > 0 && SteerCalls >= ArriveAfter;
}

INT ATestMovePawn::actorReachable(UActorLite* Other, UBOOL bKnowVisible, UBOOL bNoAnchorCheck) {
  // Logged before the lookup, so goals that are refused show up too. A null Reachable means no
  // goal can be reached.
  GReachQueries.push_back(Other);
  if (!Reachable)
    return 0;
  for (UActorLite* Goal : *Reachable)
    if (Goal == Other)
      return 1;
  return 0;
}

// APawn's version is not called, so no script handler runs, and Parms and Result stay as the
// caller prepared them.
void ATestMovePawn::ProcessEvent(UFunction* Function, void* Parms, void* Result) { RecordEvent(this, Function); }

IMPLEMENT_CLASS(ATestMoveController)
SCRIPT_LAYOUT_EMPTY(ATestMoveController)

void ATestMoveController::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  // Recorded before it runs, so anything the function itself raises on a recording double comes
  // later in the log.
  RecordEvent(this, Function);
  // Functions made by a test (state code's helpers) still run.
  if (!(Function->FunctionFlags & FUNC_Event))
    AAIController::ProcessEvent(Function, Parms, Result);
}

void ATestMoveController::execTestMoveStep(FFrame& Stack, RESULT_DECL) {
  // Arguments must be read in the order script declares them, and P_FINISH then steps past the end
  // of the argument list.
  P_GET_INT(V);
  P_FINISH;
  GMoveSteps.push_back(V);
}
IMPLEMENT_FUNCTION(ATestMoveController, TESTNATIVE_MoveStep, execTestMoveStep)

IMPLEMENT_CLASS(ATestSpecialNode)
BEGIN_SCRIPT_LAYOUT(ATestSpecialNode)
  SCRIPT_NATIVE(Answer)
END_SCRIPT_LAYOUT(ATestSpecialNode)

struct FSpecialHandlingParms {
  // Overlays the event's parameter block, so the fields must keep the order and types of its
  // argument and return value.
  APawn* Other;
  AActor* ReturnValue;
};

void ATestSpecialNode::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  RecordEvent(this, Function);
  // The answer goes into the parameter block, not through Result. Other events on the node are
  // only recorded.
  if (FName(Function->GetName()) == FName("SpecialHandling"))
    ((FSpecialHandlingParms*)Parms)->ReturnValue = Answer;
}

IMPLEMENT_CLASS(ATestRecordingWeapon)
SCRIPT_LAYOUT_EMPTY(ATestRecordingWeapon)
void ATestRecordingWeapon::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  RecordEvent(this, Function);
}
IMPLEMENT_CLASS(ATestRecordingFire)
SCRIPT_LAYOUT_EMPTY(ATestRecordingFire)
void ATestRecordingFire::ProcessEvent(UFunction* Function, void* Parms, void* Result) { RecordEvent(this, Function); }
IMPLEMENT_CLASS(ATestSightTrigger)
SCRIPT_LAYOUT_EMPTY(ATestSightTrigger)
void ATestSightTrigger::ProcessEvent(UFunction* Function, void* Parms, void* Result) { RecordEvent(this, Function); }
IMPLEMENT_CLASS(ATestRecordingPickup)
SCRIPT_LAYOUT_EMPTY(ATestRecordingPickup)
void ATestRecordingPickup::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  RecordEvent(this, Function);
}
IMPLEMENT_CLASS(ATestRecordingPlayer)
SCRIPT_LAYOUT_EMPTY(ATestRecordingPlayer)
void ATestRecordingPlayer::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  RecordEvent(this, Function);
}

UReachSpec* LinkNodes(UReachSpec* Reach, UActorLite* From, UActorLite* To, SWORD Radius, SWORD Height,
                      INT ReachFlags) {
  // One-way link: travel back needs a second UReachSpec. From's list keeps the pointer, so Reach
  // must outlive its use there. The length drops any fraction: nodes offset by (300, 400, 0) get
  // 500.
  Reach->Start = From;
  Reach->End = To;
  Reach->Distance = (SWORD)(NodeLocation(From) - NodeLocation(To)).Size();
  Reach->CollisionRadius = Radius;
  Reach->CollisionHeight = Height;
  Reach->ReachFlags = ReachFlags;
  From->PathList.AddItem(Reach);
  return Reach;
}

void ListNodes(ALevelInfo* Info, std::initializer_list<UActorLite*> Nodes) {
  // Link points at the slot to fill next, so the head needs no special case: {A, B} sets the head
  // to A, A's next to B and B's next to null. An empty list leaves a null head.
  UActorLite** Link = &Info->FirstNavigationPoint;
  for (UActorLite* Node : Nodes) {
    *Link = Node;
    Link = &Node->NextNavigationPoint;
  }
  *Link = nullptr;
}
