// States: entering and leaving them with their BeginState and EndState events,
// labels, the probe mask, the state natives and the per-tick runner of state
// code with its latent actions.
//
// A state's ProbeMask holds the probe events it handles and its IgnoreMask the
// ones it permits (a clear bit is an ignored event): the enabled events of a
// state are (state's ProbeMask | class's ProbeMask) & state's IgnoreMask.
#include <cstring>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"

// The text of a name for a report (an index outside the table reads as "").
static inline const TCHAR* NameText(FName Name) { return *Name ? *Name : ""; }

static inline UBOOL IsProbeName(FName Name) {
  return Name.GetIndex() >= NAME_PROBEMIN && Name.GetIndex() < NAME_PROBEMAX;
}

UBOOL UObject::IsProbing(FName ProbeName) {
  if (!IsProbeName(ProbeName) || !StateFrame)
    return 1;
  return (StateFrame->ProbeMask >> (ProbeName.GetIndex() - NAME_PROBEMIN)) & 1;
}

// The name of the state the object is in; None in no state.
static FName ActiveStateName(FStateFrame* Frame, UClass* Class) {
  return Frame->StateNode && Frame->StateNode != (UState*)Class ? Frame->StateNode->GetFName() : FName(NAME_None);
}

// Raises a state event without parameters when the object has that function.
static void RaiseStateEvent(UObject* Object, FName EventName) {
  if (UFunction* Function = Object->FindFunction(EventName))
    Object->ProcessEvent(Function, nullptr);
}

EGotoState UObject::GotoState(FName NewState) {
  if (!StateFrame)
    return GOTOSTATE_NotFound;
  StateFrame->LatentAction = 0;
  const FName OldStateName = ActiveStateName(StateFrame, Class);

  UState* StateNode = nullptr;
  if (NewState == NAME_Auto) {
    // The first state marked auto, class first, then each parent class.
    for (TFieldIterator<UState, CLASS_IsAUState> It(Class); It && !StateNode; ++It)
      if (It->StateFlags & STATE_Auto)
        StateNode = *It;
  } else if (NewState != NAME_None) {
    StateNode = FindState(NewState);
  }
  if (!StateNode) {
    StateNode = Class;
    NewState = NAME_None;
  } else if (NewState == NAME_Auto) {
    NewState = StateNode->GetFName();
  }

  if (OldStateName != NAME_None && NewState != OldStateName && IsProbing(NAME_EndState) &&
      !(ObjectFlags & RF_InEndState)) {
    ObjectFlags &= ~RF_StateChanged;
    ObjectFlags |= RF_InEndState;
    RaiseStateEvent(this, NAME_EndState);
    ObjectFlags &= ~RF_InEndState;
    if (ObjectFlags & RF_StateChanged)
      return GOTOSTATE_Preempted;
  }

  StateFrame->Node = StateNode;
  StateFrame->StateNode = StateNode;
  StateFrame->Code = nullptr;
  StateFrame->ProbeMask = (StateNode->ProbeMask | Class->ProbeMask) & StateNode->IgnoreMask;

  if (NewState != NAME_None && NewState != OldStateName && IsProbing(NAME_BeginState)) {
    ObjectFlags &= ~RF_StateChanged;
    RaiseStateEvent(this, NAME_BeginState);
    if (ObjectFlags & RF_StateChanged)
      return GOTOSTATE_Preempted;
  }

  if (NewState == NAME_None)
    return GOTOSTATE_NotFound;
  ObjectFlags |= RF_StateChanged;
  return GOTOSTATE_Success;
}

// The label table entry of a state: a name index and a code offset, each 4
// bytes in the state's bytecode.
static BYTE* FindLabel(UState* State, FName Label) {
  const INT Num = State->Script.Num();
  if (State->LabelTableOffset == 0xFFFF || State->LabelTableOffset >= Num)
    return nullptr;
  BYTE* Code = State->Script.GetData();
  for (INT Pos = State->LabelTableOffset; Pos + 8 <= Num; Pos += 8) {
    INT NameIndex, Offset;
    memcpy(&NameIndex, Code + Pos, 4);
    memcpy(&Offset, Code + Pos + 4, 4);
    if (NameIndex == NAME_None)
      break;
    if (NameIndex == Label.GetIndex())
      return Offset >= 0 && Offset < Num ? Code + Offset : nullptr;
  }
  return nullptr;
}

UBOOL UObject::GotoLabel(FName Label) {
  if (!StateFrame)
    return 0;
  StateFrame->LatentAction = 0;
  if (Label != NAME_None) {
    for (UState* State = StateFrame->StateNode; State; State = Cast<UState>(State->Super)) {
      if (BYTE* Code = FindLabel(State, Label)) {
        StateFrame->Node = State;
        StateFrame->Code = Code;
        return 1;
      }
    }
  }
  StateFrame->Code = nullptr;
  return 0;
}

// State natives

void UObject::execGotoLabel(FFrame& Stack, RESULT_DECL) {
  FName Label = NAME_None;
  Stack.Step(Stack.Object, &Label);
  if (!GotoLabel(Label))
    Stack.Logf("GotoLabel (%s): Label not found", NameText(Label));
}
IMPLEMENT_FUNCTION(UObject, EX_GotoLabel, execGotoLabel)

void UObject::execGotoState(FFrame& Stack, RESULT_DECL) {
  const FName CurrentState = StateFrame ? ActiveStateName(StateFrame, Class) : FName(NAME_None);
  P_GET_NAME_OPTX(State, CurrentState);
  P_GET_NAME_OPTX(Label, NAME_None);
  P_FINISH;
  const EGotoState Outcome = State != CurrentState ? GotoState(State) : GOTOSTATE_Success;
  if (Outcome == GOTOSTATE_Success) {
    if (!GotoLabel(Label == NAME_None ? FName(NAME_Begin) : Label) && Label != NAME_None)
      Stack.Logf("GotoState (%s %s): Label not found", NameText(State), NameText(Label));
  } else if (Outcome == GOTOSTATE_NotFound && State != NAME_None && State != NAME_Auto) {
    Stack.Logf("GotoState (%s %s): State not found", NameText(State), NameText(Label));
  }
}
IMPLEMENT_FUNCTION(UObject, 113, execGotoState)

void UObject::execEnable(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(ProbeName);
  if (IsProbeName(ProbeName) && StateFrame) {
    UState* State = StateFrame->StateNode;
    const QWORD Bit = (QWORD)1 << (ProbeName.GetIndex() - NAME_PROBEMIN);
    if (State && ((State->ProbeMask | Class->ProbeMask) & State->IgnoreMask & Bit))
      StateFrame->ProbeMask |= Bit;
  } else {
    Stack.Logf("Enable: '%s' is not a probe function", NameText(ProbeName));
  }
  P_FINISH;
}
IMPLEMENT_FUNCTION(UObject, 117, execEnable)

void UObject::execDisable(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(ProbeName);
  P_FINISH;
  if (IsProbeName(ProbeName) && StateFrame)
    StateFrame->ProbeMask &= ~((QWORD)1 << (ProbeName.GetIndex() - NAME_PROBEMIN));
}
IMPLEMENT_FUNCTION(UObject, 118, execDisable)

void UObject::execIsInState(FFrame& Stack, RESULT_DECL) {
  P_GET_NAME(StateName);
  P_FINISH;
  UBOOL Found = 0;
  if (StateFrame)
    for (UState* State = StateFrame->StateNode; State && !Found; State = Cast<UState>(State->Super))
      Found = State->GetFName() == StateName;
  *(DWORD*)Result = Found ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(UObject, 281, execIsInState)

void UObject::execGetStateName(FFrame& Stack, RESULT_DECL) {
  P_FINISH;
  *(FName*)Result = StateFrame && StateFrame->StateNode ? StateFrame->StateNode->GetFName() : FName(NAME_None);
}
IMPLEMENT_FUNCTION(UObject, 284, execGetStateName)

// The state code runner

void RunStateCode(UObject* Object, FLOAT DeltaSeconds) {
  FStateFrame* Frame = Object ? Object->GetStateFrame() : nullptr;
  if (!Frame || !Frame->Code || Object->IsPendingKill())
    return;
  UState* OldStateNode = Frame->StateNode;
  if (Frame->LatentAction) {
    // The poll native gets the state frame and the tick's time as its result.
    FLOAT Seconds = DeltaSeconds;
    const INT Latent = Frame->LatentAction;
    if (Latent > 0 && Latent < MAX_NATIVES) {
      const Native Poll = GNatives[Latent];
      (Object->*Poll)(*Frame, &Seconds);
    } else {
      Frame->LatentAction = 0;
    }
  }
  BYTE Buffer[SCRIPT_BUFFER_SIZE];
  appMemzero(Buffer, SCRIPT_BUFFER_ZEROED);
  INT StateChanges = 0;
  while (!Object->IsPendingKill() && Frame->Code && !Frame->LatentAction) {
    Frame->Step(Object, Buffer);
    if (Frame->StateNode != OldStateNode) {
      OldStateNode = Frame->StateNode;
      if (++StateChanges == 5)
        break;
    }
  }
}
