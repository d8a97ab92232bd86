// The root versions of the script machine's operations on objects, as small
// stand-ins until the script machine lands: frames, the native table, and
// event, call and state operations that run no bytecode.
#include "Class.h"

Native GNatives[MAX_NATIVES];

BYTE GRegisterNative(INT NativeNumber, const Native& Func) {
  if (NativeNumber >= 0 && NativeNumber < MAX_NATIVES)
    GNatives[NativeNumber] = Func;
  return 0;
}

Native* FindNativeEntry(FNativeEntry* Table, const TCHAR* Name) {
  if (!Table || !Name)
    return nullptr;
  for (FNativeEntry* Entry = Table; Entry->Name; Entry++)
    if (appStrcmp(Entry->Name, Name) == 0)
      return &Entry->Func;
  return nullptr;
}

FFrame::FFrame(UObject* InObject)
    : Node(InObject ? InObject->GetClass() : nullptr), Object(InObject), Code(nullptr), Locals(nullptr),
      PreviousFrame(nullptr) {}

FStateFrame::FStateFrame(UObject* InObject)
    : FFrame(InObject), StateNode(InObject ? InObject->GetClass() : nullptr), ProbeMask(~(QWORD)0) {}

// Evaluates nothing yet: the destination keeps its value.
void FFrame::Step(UObject* Context, RESULT_DECL) {}

// Runs no bytecode yet.
void UObject::ProcessInternal(FFrame& TheStack, RESULT_DECL) {}

// Runs no script yet: the event's result stays as the caller set it.
void UObject::ProcessEvent(UFunction* Function, void* Parms, void* Result) {}

void UObject::ProcessDelegate(FName DelegateName, FScriptDelegate* Delegate, void* Parms, void* Result) {}

void UObject::CallFunction(FFrame& TheStack, RESULT_DECL, UFunction* Function) {}

// Enters the named state of the class, or no state when there is none.
EGotoState UObject::GotoState(FName NewState) {
  if (!StateFrame)
    return GOTOSTATE_NotFound;
  UState* State = NewState == NAME_None ? nullptr : FindState(NewState);
  StateFrame->LatentAction = 0;
  StateFrame->Code = nullptr;
  StateFrame->StateNode = State ? State : (UState*)Class;
  return State || NewState == NAME_None ? GOTOSTATE_Success : GOTOSTATE_NotFound;
}

UBOOL UObject::GotoLabel(FName Label) { return 0; }

UBOOL UObject::ScriptConsoleExec(const TCHAR* Cmd, FOutputDevice& Ar, UObject* Executor) { return 0; }
