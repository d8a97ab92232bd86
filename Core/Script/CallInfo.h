// What a call of a script function needs to know about the function, worked
// out from its fields once and kept on the function until it is linked again,
// and the body of such a call. Used by the script machine's call paths
// (Calls.cpp, Interpreter.cpp, DecodedCode.cpp).
#pragma once

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"

struct FScriptCallParm {
  UProperty* Property;
  INT Offset;
  // An out parameter: its value goes back to the caller's variable.
  bool Out;
};

struct FScriptCallInfo : public FEngineAllocated {
  // The locals block on the stack: the function's property size rounded up to
  // the host's 16-byte step.
  INT BlockSize = 0;
  // The parameters an argument list fills, in order: the leading fields that
  // are properties flagged as parameters (the return value included).
  TArray<FScriptCallParm> Parms;
  // Some parameter is an out parameter.
  bool HasOutParms = false;
  // Some property of the block needs destroying when the call ends.
  bool NeedsCleanup = false;
  // Calls under way with this information; dropped while some run, it is
  // freed when the last of them ends.
  INT Running = 0;
  bool Dropped = false;
};

// Builds Function's call information (GetCallInfo's slow path).
FScriptCallInfo* BuildCallInfo(UFunction* Function);

// Holds the call information of Function, built on its first call, for one
// call.
class FScriptCallScope {
public:
  explicit FScriptCallScope(UFunction* Function) : Info(Function->CallInfo ? Function->CallInfo : BuildCallInfo(Function)) {
    Info->Running++;
  }
  ~FScriptCallScope() {
    if (--Info->Running == 0 && Info->Dropped)
      delete Info;
  }
  FScriptCallScope(const FScriptCallScope&) = delete;
  FScriptCallScope& operator=(const FScriptCallScope&) = delete;
  const FScriptCallInfo* operator->() const { return Info; }

private:
  FScriptCallInfo* const Info;
};

// Drops Function's call information (its fields were linked again, or it dies).
void FreeCallInfo(UFunction* Function);

// A name the state machine can disable as a probe event: only a call of a
// function of such a name asks whether the object is probing it.
inline bool IsProbeEventName(FName Name) {
  return (DWORD)(Name.GetIndex() - NAME_PROBEMIN) < (DWORD)(NAME_PROBEMAX - NAME_PROBEMIN);
}

// The remote-call hook can only claim a replicated function: other calls do
// not ask it.
inline UBOOL ClaimsRemoteCall(UObject* Object, UFunction* Function, void* Parms, FFrame* Stack) {
  return (Function->FunctionFlags & FUNC_Net) && Object->ProcessRemoteFunction(Function, Parms, Stack);
}

// The out arguments of one call: (parameter, the caller's variable). The first
// sixteen live in the call's own record; a function with more keeps the rest on
// the heap, so every one is copied back.
struct FOutParmList {
  enum { INLINE_COUNT = 16 };
  struct FOutParm {
    UProperty* Property;
    BYTE* Address;
  };
  FOutParm Inline[INLINE_COUNT];
  TArray<FOutParm> More;
  INT Count = 0;

  void Add(UProperty* Property, BYTE* Address) {
    if (Count < INLINE_COUNT)
      Inline[Count] = FOutParm{Property, Address};
    else
      More.AddItem(FOutParm{Property, Address});
    Count++;
  }
  FOutParm& operator[](INT i) { return i < INLINE_COUNT ? Inline[i] : More(i - INLINE_COUNT); }
};

// Reports an argument that has no parameter and runs it into a scratch.
void EvaluateExtraArgument(FFrame& Stack, UFunction* Function);

// Zeroes a locals block (a multiple of 16 bytes): the small sizes most
// functions have are zeroed in place rather than through a library call.
inline void ZeroCallBlock(BYTE* Block, INT BlockSize) {
  switch (BlockSize) {
    case 0: break;
    case 16: memset(Block, 0, 16); break;
    case 32: memset(Block, 0, 32); break;
    case 48: memset(Block, 0, 48); break;
    case 64: memset(Block, 0, 64); break;
    default: appMemzero(Block, BlockSize); break;
  }
}

// A call from script of a function with a script body on Self: a zeroed locals
// block, the arguments read into their parameters, the body run with its value
// going to Result, the out arguments copied back and the block's values
// destroyed. Args gives the arguments: More(Stack) (another follows),
// Read(Stack, Parm) (reads one into its parameter, publishing its place as its
// token does) and End(Stack) (after the last). Body(NewStack, Result) runs the
// body, as Self's ProcessInternal does unless the caller knows a shorter way.
template <class TArgs, class TBody>
inline void RunScriptCall(UObject* Self, FFrame& Stack, RESULT_DECL, UFunction* Function, const TArgs& Args,
                          const TBody& Body) {
  const FScriptCallScope Info(Function);
  const INT BlockSize = Info->BlockSize;
  BYTE* Block = (BYTE*)__builtin_alloca(BlockSize ? BlockSize : 16);
  ZeroCallBlock(Block, BlockSize);
  FFrame NewStack(Self, Function, 0, Block, &Stack);
  FOutParmList OutParms;

  const FScriptCallParm* Parm = Info->Parms.GetData();
  const FScriptCallParm* const ParmsEnd = Parm + Info->Parms.Num();
  while (Args.More(Stack)) {
    GPropAddr = nullptr;
    GPropObject = nullptr;
    if (Parm == ParmsEnd) {
      EvaluateExtraArgument(Stack, Function);
      continue;
    }
    Args.Read(Stack, Block + Parm->Offset);
    if (Parm->Out && GPropAddr)
      OutParms.Add(Parm->Property, GPropAddr);
    Parm++;
  }
  Args.End(Stack);

  Body(NewStack, Result);

  if (Info->HasOutParms)
    for (INT i = OutParms.Count - 1; i >= 0; i--)
      OutParms[i].Property->CopyCompleteValue(OutParms[i].Address, Block + OutParms[i].Property->Offset);
  if (Info->NeedsCleanup)
    for (ConstructorLinkIterator It(Function); It; ++It)
      It->DestroyValue(Block + It->Offset);
}

template <class TArgs>
inline void RunScriptCall(UObject* Self, FFrame& Stack, RESULT_DECL, UFunction* Function, const TArgs& Args) {
  RunScriptCall(Self, Stack, Result, Function, Args,
                [Self](FFrame& NewStack, RESULT_DECL) { Self->ProcessInternal(NewStack, Result); });
}
