// Decoding a function's loop statements into ops, and the body runner that
// uses them (DecodedCode.h).
#include "Core/Script/DecodedCode.h"

#include <cstring>

#include "Core/Object/Class.h"
#include "Core/Script/CallInfo.h"
#include "Core/Script/ScriptArithmetic.h"

namespace {

// The built-in natives an op stands for, by number.
struct FBuiltinOp {
  INT Number;
  Native Func;
  FDecodedOp::EKind Kind;
  // Takes a second operand.
  bool Binary;
};
// Where a native call stands in the statement an op stands for.
enum EOpPlace { PLACE_Condition, PLACE_Statement, PLACE_Return };
const FBuiltinOp BuiltinOps[] = {
    {150, static_cast<Native>(&UObject::execLess_IntInt), FDecodedOp::OP_JumpUnlessLess, true},
    {151, static_cast<Native>(&UObject::execGreater_IntInt), FDecodedOp::OP_JumpUnlessGreater, true},
    {152, static_cast<Native>(&UObject::execLessEqual_IntInt), FDecodedOp::OP_JumpUnlessLessEqual, true},
    {153, static_cast<Native>(&UObject::execGreaterEqual_IntInt), FDecodedOp::OP_JumpUnlessGreaterEqual, true},
    {154, static_cast<Native>(&UObject::execEqualEqual_IntInt), FDecodedOp::OP_JumpUnlessEqual, true},
    {155, static_cast<Native>(&UObject::execNotEqual_IntInt), FDecodedOp::OP_JumpUnlessNotEqual, true},
    {161, static_cast<Native>(&UObject::execAddEqual_IntInt), FDecodedOp::OP_AddEqual, true},
    {162, static_cast<Native>(&UObject::execSubtractEqual_IntInt), FDecodedOp::OP_SubtractEqual, true},
    {163, static_cast<Native>(&UObject::execAddAdd_PreInt), FDecodedOp::OP_PreIncrement, false},
    {164, static_cast<Native>(&UObject::execSubtractSubtract_PreInt), FDecodedOp::OP_PreDecrement, false},
    {165, static_cast<Native>(&UObject::execAddAdd_Int), FDecodedOp::OP_PostIncrement, false},
    {166, static_cast<Native>(&UObject::execSubtractSubtract_Int), FDecodedOp::OP_PostDecrement, false},
    {146, static_cast<Native>(&UObject::execAdd_IntInt), FDecodedOp::OP_ReturnAdd, true},
    {147, static_cast<Native>(&UObject::execSubtract_IntInt), FDecodedOp::OP_ReturnSubtract, true},
    {144, static_cast<Native>(&UObject::execMultiply_IntInt), FDecodedOp::OP_ReturnMultiply, true},
};

// An int assignment or assignment operator on a local.
bool IsAssignment(FDecodedOp::EKind Kind) {
  return Kind >= FDecodedOp::OP_AddEqual && Kind <= FDecodedOp::OP_LetInt;
}

bool IsReturn(FDecodedOp::EKind Kind) {
  return Kind >= FDecodedOp::OP_ReturnAdd && Kind <= FDecodedOp::OP_ReturnMultiply;
}

EOpPlace PlaceOf(FDecodedOp::EKind Kind) {
  if (Kind >= FDecodedOp::OP_JumpUnlessLess && Kind <= FDecodedOp::OP_JumpUnlessNotEqual)
    return PLACE_Condition;
  return IsReturn(Kind) ? PLACE_Return : PLACE_Statement;
}

// The built-in of a native number that an op of a condition, a statement (an
// assignment operator) or a return value stands for.
const FBuiltinOp* FindBuiltinOp(INT Number, EOpPlace Place) {
  for (const FBuiltinOp& Op : BuiltinOps)
    if (Op.Number == Number && PlaceOf(Op.Kind) == Place)
      return &Op;
  return nullptr;
}

// The bytes of one function's code while it is decoded.
struct FDecoder {
  const BYTE* Data;
  INT Num;

  // A local variable of 4 plain bytes at P: its length (5), else 0.
  INT LocalOperand(INT P, FDecodedOperand& Out) const {
    if (P + 5 > Num || Data[P] != EX_LocalVariable)
      return 0;
    UProperty* Property = PeekVariableProperty(Data + P);
    if (!Property || Property->PlainCopySize != 4)
      return 0;
    Out.Property = Property;
    Out.Value = 0;
    Out.Offset = Property->Offset;
    return 5;
  }

  // An int operand at P (such a local, or an int constant): its length, else
  // 0. A byte constant writes one byte of its target, so only an argument
  // (which starts as zero) takes one.
  INT IntOperand(INT P, FDecodedOperand& Out, bool Argument = true) const {
    if (P >= Num)
      return 0;
    Out.Property = nullptr;
    Out.Offset = 0;
    switch (Data[P]) {
      case EX_LocalVariable:
        return LocalOperand(P, Out);
      case EX_IntConst:
        if (P + 5 > Num)
          return 0;
        memcpy(&Out.Value, Data + P + 1, 4);
        return 5;
      case EX_ByteConst:
        if (!Argument)
          return 0;
        [[fallthrough]];
      case EX_IntConstByte:
        if (P + 2 > Num)
          return 0;
        Out.Value = Data[P + 1];
        return 2;
      case EX_IntZero:
        Out.Value = 0;
        return 1;
      case EX_IntOne:
        Out.Value = 1;
        return 1;
      default:
        return 0;
    }
  }

  // The end of an argument list at P: the offset after its end token when no
  // debug record follows (a native's finish would run it), else 0.
  INT EndOfArguments(INT P) const {
    if (P >= Num || Data[P] != EX_EndFunctionParms)
      return 0;
    P++;
    return P < Num && Data[P] == EX_DebugInfo ? 0 : P;
  }

  // A call of a one-byte native at P with its int operands, standing at
  // Place: the offset after it, else 0.
  INT NativeCall(INT P, EOpPlace Place, FDecodedOp& Op) const {
    if (P >= Num || Data[P] < EX_FirstNative)
      return 0;
    const FBuiltinOp* Builtin = FindBuiltinOp(Data[P], Place);
    if (!Builtin || !(GNatives[Builtin->Number] == Builtin->Func))
      return 0;
    Op.Kind = Builtin->Kind;
    Op.Builtin = (BYTE)(Builtin - BuiltinOps);
    Op.Number = (_WORD)Builtin->Number;
    P++;
    // The first operand of an assignment operator is the variable it changes.
    const INT LenA = Place != PLACE_Statement ? IntOperand(P, Op.A) : LocalOperand(P, Op.A);
    if (!LenA)
      return 0;
    P += LenA;
    Op.B = FDecodedOperand{nullptr, 0, 0};
    if (Builtin->Binary) {
      const INT LenB = IntOperand(P, Op.B);
      if (!LenB)
        return 0;
      P += LenB;
    }
    return EndOfArguments(P);
  }

  // A call of a function by reference at P with int arguments (no byte
  // constant: it writes one byte of its parameter where the op writes four):
  // the offset after it, else 0. The arguments go to the end of Args.
  INT Call(INT P, FDecodedOp& Op, TArray<FDecodedOperand>& Args) const {
    enum { MAX_ARGS = 16 };
    if (P + 5 > Num || Data[P] != EX_FinalFunction)
      return 0;
    UFunction* Callee = (UFunction*)PeekOperandOfKind(Data + P + 1, CLASS_IsAUFunction);
    if (!Callee)
      return 0;
    P += 5;
    FDecodedOperand Found[MAX_ARGS];
    INT Count = 0;
    while (P < Num && Data[P] != EX_EndFunctionParms) {
      const INT Len = Count < MAX_ARGS ? IntOperand(P, Found[Count], false) : 0;
      if (!Len)
        return 0;
      P += Len;
      Count++;
    }
    const INT End = EndOfArguments(P);
    if (!End)
      return 0;
    Op.Call = FDecodedCall{Callee, (_WORD)Args.Num(), (_WORD)Count};
    for (INT i = 0; i < Count; i++)
      Args.AddItem(Found[i]);
    return End;
  }

  // The op that starts at P, if any (a call's arguments go to Args).
  bool Decode(INT P, FDecodedOp& Op, TArray<FDecodedOperand>& Args) const {
    const BYTE Token = Data[P];
    _WORD Word = 0;
    if ((Token == EX_Jump || Token == EX_JumpIfNot) && P + 3 <= Num)
      memcpy(&Word, Data + P + 1, sizeof(Word));
    INT End = 0;
    if (Token == EX_Jump && P + 3 <= Num) {
      Op.Kind = FDecodedOp::OP_Jump;
      End = P + 3;
    } else if (Token == EX_JumpIfNot && P + 3 <= Num) {
      End = NativeCall(P + 3, PLACE_Condition, Op);
    } else if (Token == EX_Let) {
      Op.Kind = FDecodedOp::OP_LetInt;
      const INT LenA = LocalOperand(P + 1, Op.A);
      const INT LenB = LenA ? IntOperand(P + 1 + LenA, Op.B, false) : 0;
      End = LenB ? P + 1 + LenA + LenB : 0;
      // The value of a call goes to the variable in place, whatever its kind.
      if (!End && P + 6 <= Num && Data[P + 1] == EX_LocalVariable) {
        UProperty* const Target = PeekVariableProperty(Data + P + 1);
        Op.A = FDecodedOperand{Target, 0, Target ? (INT)Target->Offset : 0};
        Op.Kind = FDecodedOp::OP_LetCall;
        End = Target ? Call(P + 6, Op, Args) : 0;
      }
    } else if (Token == EX_FinalFunction) {
      Op.Kind = FDecodedOp::OP_Call;
      End = Call(P, Op, Args);
    } else if (Token == EX_Return) {
      End = NativeCall(P + 1, PLACE_Return, Op);
    } else if (Token >= EX_FirstNative) {
      End = NativeCall(P, PLACE_Statement, Op);
    }
    if (!End || End > 0xFFFF)
      return false;
    Op.Next = (_WORD)End;
    Op.Target = Word;
    return true;
  }
};

// The value of an int operand; a variable publishes its place as its token does.
inline INT ReadOperand(const FDecodedOperand& Operand, BYTE* Locals) {
  if (!Operand.Property)
    return Operand.Value;
  BYTE* Addr = Locals + Operand.Offset;
  GProperty = Operand.Property;
  GPropObject = nullptr;
  GPropAddr = Addr;
  INT Value;
  memcpy(&Value, Addr, sizeof(Value));
  return Value;
}

// The variable of an assignment operator (read by reference: no holder to tell).
inline BYTE* ReadTarget(const FDecodedOperand& Operand, BYTE* Locals) {
  BYTE* Addr = Locals + Operand.Offset;
  GProperty = Operand.Property;
  GPropObject = nullptr;
  GPropAddr = Addr;
  return Addr;
}

// The same handler (compared as bytes: the natives here are no virtual
// functions).
inline bool SameNative(const Native& A, const Native& B) { return memcmp(&A, &B, sizeof(Native)) == 0; }

// The native table still holds the built-in handler a native op stands for.
inline bool BuiltinHolds(const FDecodedOp& Op) { return SameNative(GNatives[Op.Number], BuiltinOps[Op.Builtin].Func); }

inline INT LoadInt(const BYTE* Addr) {
  INT Value;
  memcpy(&Value, Addr, sizeof(Value));
  return Value;
}

inline void StoreInt(void* Addr, INT Value) { memcpy(Addr, &Value, sizeof(Value)); }

// Every native that an op stands for is still the built-in handler of its
// number.
inline bool NativesHold(const FScriptDecodedCode& Decoded) {
  const FScriptDecodedCode::FNative* const Entries = Decoded.Natives.GetData();
  for (INT i = 0; i < Decoded.Natives.Num(); i++)
    if (!SameNative(GNatives[Entries[i].Number], Entries[i].Func))
      return false;
  return true;
}

// Runs a return op; false (nothing run) when the native table no longer
// holds the built-in handler.
// The value of a return op, its operands read from Locals.
inline void StoreReturnValue(const FDecodedOp& Op, BYTE* Locals, void* ReturnTo) {
  const INT A = ReadOperand(Op.A, Locals);
  const INT B = ReadOperand(Op.B, Locals);
  StoreInt(ReturnTo, Op.Kind == FDecodedOp::OP_ReturnAdd        ? ScriptAdd(A, B)
                     : Op.Kind == FDecodedOp::OP_ReturnSubtract ? ScriptSubtract(A, B)
                                                                : ScriptMultiply(A, B));
}

inline bool RunReturnOp(const FDecodedOp& Op, FFrame& Stack, const BYTE* Script, void* ReturnTo) {
  if (!BuiltinHolds(Op))
    return false;
  StoreReturnValue(Op, Stack.Locals, ReturnTo);
  Stack.Code = (BYTE*)Script + Op.Next;
  return true;
}

// The return op that is Callee's whole body (nothing follows it, not even a
// debug record), when ProcessInternal would do nothing but run it: the call
// is neither remote, singular nor of a probe event, and the op's native is
// still the built-in handler; else null.
inline const FDecodedOp* WholeBodyReturn(UFunction* Callee) {
  if ((Callee->FunctionFlags & (FUNC_Net | FUNC_Singular)) || IsProbeEventName(Callee->GetFName()) ||
      !GScriptInPlaceDecoding || Callee->Script.Num() == 0)
    return nullptr;
  const FScriptDecodedCode* const Decoded = GetDecodedCode(Callee);
  if (!Decoded || Decoded->OpAt.Num() == 0 || !Decoded->OpAt(0) || !IsCurrentForm(*Decoded))
    return nullptr;
  const FDecodedOp& Op = Decoded->Ops(Decoded->OpAt(0) - 1);
  if (!IsReturn(Op.Kind) || !BuiltinHolds(Op) ||
      (Op.Next < Decoded->Bytes.Num() && Decoded->Data[Op.Next] == EX_DebugInfo))
    return nullptr;
  return &Op;
}

// A call op whose callee's body is one return op, planned while ops run (no
// code that could change the callee, its code, its call information or the
// natives runs until ops stop): the call then needs no frame, out-parameter
// list or checks, only a small locals block for the return op to read.
struct FReturnCallPlan {
  enum { MAX_BLOCK = 64 };
  const FDecodedOp* CallOp = nullptr;  // the call op planned; null: none
  const FDecodedOp* Return = nullptr;   // the callee's return op
  const FScriptCallParm* Parms = nullptr;
  INT BlockSize = 0;
};

// Plans Op's call; false when it needs the general way (a native, more
// arguments than parameters, out parameters, values to destroy, a large
// block, or a body that is not one return op the call could run).
bool PlanReturnCall(const FDecodedOp& Op, FReturnCallPlan& Plan) {
  UFunction* const Callee = Op.Call.Callee;
  if (Callee->NativeIndex || (Callee->FunctionFlags & FUNC_Native))
    return false;
  const FScriptCallInfo* const Info = Callee->CallInfo ? Callee->CallInfo : BuildCallInfo(Callee);
  if (Op.Call.ArgCount > Info->Parms.Num() || Info->HasOutParms || Info->NeedsCleanup ||
      Info->BlockSize > FReturnCallPlan::MAX_BLOCK)
    return false;
  const FDecodedOp* const Return = WholeBodyReturn(Callee);
  if (!Return)
    return false;
  Plan.CallOp = &Op;
  Plan.Return = Return;
  Plan.Parms = Info->Parms.GetData();
  Plan.BlockSize = Info->BlockSize;
  return true;
}

// Runs a planned call as RunScriptCall and the return op would: the target
// published, the arguments read into a zeroed block (each publishing its
// place), the return op's operands read from the block, its value stored.
inline void RunPlannedCall(const FReturnCallPlan& Plan, const FDecodedOperand* Args, BYTE* Locals, BYTE* Buffer) {
  const FDecodedOp& Op = *Plan.CallOp;
  void* Result = Buffer;
  if (Op.Kind == FDecodedOp::OP_LetCall) {
    GRuntimeUCFlags &= ~RUNTIMEUC_DynArrayLength;
    GPropAddr = nullptr;
    Result = ReadTarget(Op.A, Locals);
  }
  alignas(16) BYTE Block[FReturnCallPlan::MAX_BLOCK];
  ZeroCallBlock(Block, Plan.BlockSize);
  const FDecodedOperand* Arg = Args + Op.Call.FirstArg;
  for (INT i = 0; i < Op.Call.ArgCount; i++) {
    GPropAddr = nullptr;
    GPropObject = nullptr;
    StoreInt(Block + Plan.Parms[i].Offset, ReadOperand(Arg[i], Locals));
  }
  StoreReturnValue(*Plan.Return, Block, Result);
}

// What RunCallOp did.
enum ECallRun {
  CALL_NotRun,  // the function is a native or takes fewer parameters than the op has arguments
  CALL_Ran,     // the call ran (its code may have freed a slot or replaced a native)
  CALL_RanOp,   // the call ran one return op, which does neither
};

// Runs a call op (when it does not, the bytes say what happens). Out of the
// body runner's loop, which keeps its registers.
__attribute__((noinline)) ECallRun RunCallOp(const FDecodedOp& Op, const FDecodedOperand* Args, FFrame& Stack,
                                             const BYTE* Script, BYTE* Buffer) {
  UFunction* const Callee = Op.Call.Callee;
  if (Callee->NativeIndex || (Callee->FunctionFlags & FUNC_Native))
    return CALL_NotRun;
  const FScriptCallInfo* const Info = Callee->CallInfo ? Callee->CallInfo : BuildCallInfo(Callee);
  if (Op.Call.ArgCount > Info->Parms.Num())
    return CALL_NotRun;
  BYTE* const Locals = Stack.Locals;
  void* Result = Buffer;
  if (Op.Kind == FDecodedOp::OP_LetCall) {
    GRuntimeUCFlags &= ~RUNTIMEUC_DynArrayLength;
    GPropAddr = nullptr;
    Result = ReadTarget(Op.A, Locals);
  }
  struct FDecodedArguments {
    mutable const FDecodedOperand* Arg;
    const FDecodedOperand* Last;
    BYTE* Locals;
    BYTE* Next;
    bool More(FFrame&) const { return Arg != Last; }
    void Read(FFrame&, BYTE* Parm) const { StoreInt(Parm, ReadOperand(*Arg++, Locals)); }
    void End(FFrame& Stack) const { Stack.Code = Next; }
  };
  const FDecodedOperand* const FirstArg = Args + Op.Call.FirstArg;
  const FDecodedArguments Arguments{FirstArg, FirstArg + Op.Call.ArgCount, Locals, (BYTE*)Script + Op.Next};
  // A body that is one return op runs it straight away (reading the
  // arguments cannot change what the op found).
  if (const FDecodedOp* Return = WholeBodyReturn(Callee)) {
    RunScriptCall(Stack.Object, Stack, Result, Callee, Arguments, [Return](FFrame& NewStack, RESULT_DECL) {
      RunReturnOp(*Return, NewStack, NewStack.Code, Result);
    });
    return CALL_RanOp;
  }
  RunScriptCall(Stack.Object, Stack, Result, Callee, Arguments);
  return CALL_Ran;
}

// Decodes Function's code; the form keeps no ops when the code has no
// backward jump (each statement would run once).
FScriptDecodedCode* Decode(UFunction* Function) {
  FScriptDecodedCode* Decoded = new FScriptDecodedCode;
  const INT Num = Function->Script.Num();
  Decoded->Data = Function->Script.GetData();
  Decoded->Bytes.Add(Num);
  memcpy(Decoded->Bytes.GetData(), Decoded->Data, Num);
  Decoded->SlotsFreed = GObjectSlotsFreed;
  Decoded->Relinks = GScriptFunctionsRelinked;
  const FDecoder Decoder{Decoded->Data, Num};
  bool HasLoop = false;
  for (INT P = 0; P < Num && Num <= 0xFFFF; P++) {
    FDecodedOp Op;
    if (!Decoder.Decode(P, Op, Decoded->Args))
      continue;
    Op.SecondKind = FDecodedOp::OP_Count;
    HasLoop |= Op.Kind == FDecodedOp::OP_Jump && Op.Target <= P;
    if (Decoded->OpAt.Num() == 0)
      Decoded->OpAt.AddZeroed(Num);
    Decoded->Ops.AddItem(Op);
    Decoded->OpAt(P) = (_WORD)Decoded->Ops.Num();
  }
  // Code without a loop keeps its ops when it starts with a return op (a
  // function called often for one value).
  const bool StartsWithReturn = Decoded->OpAt.Num() && Decoded->OpAt(0) && IsReturn(Decoded->Ops(Decoded->OpAt(0) - 1).Kind);
  if (!(HasLoop || StartsWithReturn) || Decoded->Ops.Num() >= 0xFFFF || Decoded->Args.Num() > 0xFFFF) {
    Decoded->Ops.Empty();
    Decoded->OpAt.Empty();
    Decoded->Args.Empty();
  }
  for (INT i = 0; i < Decoded->Ops.Num(); i++) {
    FDecodedOp& Op = Decoded->Ops(i);
    if (Op.Kind >= FDecodedOp::OP_JumpUnlessLess && Op.Kind <= FDecodedOp::OP_PostDecrement) {
      bool Listed = false;
      for (INT j = 0; j < Decoded->Natives.Num(); j++)
        Listed |= Decoded->Natives(j).Number == Op.Number;
      if (!Listed)
        Decoded->Natives.AddItem(FScriptDecodedCode::FNative{Op.Number, BuiltinOps[Op.Builtin].Func});
    }
    Op.NextOp = Op.Next < Num ? Decoded->OpAt(Op.Next) : 0;
    Op.TargetOp = Op.Target < Num ? Decoded->OpAt(Op.Target) : 0;
  }
  // An op that goes on to a jump goes on where the jump leads (a few jumps
  // deep: a jump to itself leads nowhere). A return op's next offset is
  // where its value ends, so it keeps it.
  const auto Thread = [&](_WORD& Offset, _WORD& Index) {
    for (INT Hops = 0; Index && Decoded->Ops(Index - 1).Kind == FDecodedOp::OP_Jump && Hops < 4; Hops++) {
      const FDecodedOp& Jump = Decoded->Ops(Index - 1);
      Offset = Jump.Target;
      Index = Jump.TargetOp;
    }
  };
  for (INT i = 0; i < Decoded->Ops.Num(); i++) {
    FDecodedOp& Op = Decoded->Ops(i);
    if (Op.Kind == FDecodedOp::OP_Jump || IsReturn(Op.Kind))
      continue;
    Thread(Op.Next, Op.NextOp);
    if (PlaceOf(Op.Kind) == PLACE_Condition)
      Thread(Op.Target, Op.TargetOp);
  }
  // An assignment op that goes on to another runs both (one dispatch fewer);
  // each pairs with the next op as decoded, not as paired.
  TArray<_WORD> NextOf, NextOpOf;
  for (INT i = 0; i < Decoded->Ops.Num(); i++) {
    NextOf.AddItem(Decoded->Ops(i).Next);
    NextOpOf.AddItem(Decoded->Ops(i).NextOp);
  }
  for (INT i = 0; i < Decoded->Ops.Num(); i++) {
    FDecodedOp& Op = Decoded->Ops(i);
    const INT Second = Op.NextOp - 1;
    if (!IsAssignment(Op.Kind) || Second < 0 || Second == i || !IsAssignment(Decoded->Ops(Second).Kind))
      continue;
    const FDecodedOp& Then = Decoded->Ops(Second);
    Op.SecondKind = Then.Kind;
    Op.SecondA = Then.A;
    Op.SecondB = Then.B;
    Op.Next = NextOf(Second);
    Op.NextOp = NextOpOf(Second);
  }
  return Decoded;
}

}  // namespace

DWORD GScriptFunctionsRelinked = 0;

FScriptDecodedCode* FindDecodedCode(UFunction* Function) {
  const BYTE* Data = Function->Script.GetData();
  const INT Num = Function->Script.Num();
  FScriptDecodedCode* Decoded = Function->DecodedCode;
  if (Decoded && Decoded->Data == Data && Decoded->Bytes.Num() == Num) {
    // A form without ops holds nothing that can go stale.
    if (Decoded->Ops.Num() == 0)
      return nullptr;
    if (IsCurrentForm(*Decoded) && memcmp(Decoded->Bytes.GetData(), Data, Num) == 0)
      return Decoded;
  }
  // A stale form that an outer call of the function still runs is replaced
  // once that call ends.
  if (Decoded && Decoded->Running)
    return nullptr;
  delete Decoded;
  Decoded = Function->DecodedCode = Decode(Function);
  return Decoded->Ops.Num() ? Decoded : nullptr;
}

void FreeDecodedCode(UFunction* Function) {
  delete Function->DecodedCode;
  Function->DecodedCode = nullptr;
}

bool RunDecodedReturn(FScriptDecodedCode* Decoded, FFrame& Stack, void* ReturnTo) {
  const size_t Offset = (size_t)(Stack.Code - Decoded->Data);
  if (Offset >= (size_t)Decoded->OpAt.Num() || !Decoded->OpAt(Offset) || !IsCurrentForm(*Decoded))
    return false;
  const FDecodedOp& Op = Decoded->Ops(Decoded->OpAt(Offset) - 1);
  return IsReturn(Op.Kind) && RunReturnOp(Op, Stack, Decoded->Data, ReturnTo);
}

// The runner starts on a 64-byte line, so where its ops' code falls against
// the lines and 32-byte windows the front end fetches and caches is set by
// this function alone, not by what the linker places before it.
__attribute__((aligned(64))) bool RunDecodedBody(FScriptDecodedCode* Decoded, FFrame& Stack, BYTE* Buffer,
                                                 void* ReturnTo) {
  const BYTE* const Script = Decoded->Data;
  const size_t Num = Decoded->OpAt.Num();
  const _WORD* const OpAt = Decoded->OpAt.GetData();
  const FDecodedOp* const Ops = Decoded->Ops.GetData() - 1;
  const FDecodedOperand* const Args = Decoded->Args.GetData();
  BYTE* const Locals = Stack.Locals;
  Decoded->Running++;
  // While ops run, the code offset they have reached (the start of the op
  // that runs) and the last local they published stay here; both go to the
  // frame and the published-place globals before anything else runs.
  size_t Pos = (size_t)(Stack.Code - Script);
  UProperty* Published = nullptr;
  bool Returned = false;
  FReturnCallPlan Plan;
  const FDecodedOp* Op;
  const auto Flush = [&]() {
    Stack.Code = (BYTE*)Script + Pos;
    if (Published) {
      GProperty = Published;
      GPropObject = nullptr;
      GPropAddr = Locals + Published->Offset;
      Published = nullptr;
    }
  };
  // The last local of two operands, else what was published before.
  const auto Publish = [&](const FDecodedOperand& A, const FDecodedOperand& B) {
    UProperty* P = A.Property ? A.Property : Published;
    Published = B.Property ? B.Property : P;
  };
  const auto Load = [Locals](const FDecodedOperand& Operand) {
    return Operand.Property ? LoadInt(Locals + Operand.Offset) : Operand.Value;
  };
  // An int assignment (the statement buffer keeps its value) or an assignment
  // operator (the variable takes the new value, the statement's value goes
  // to the buffer).
  const auto Assign = [&](FDecodedOp::EKind Kind, const FDecodedOperand& A, const FDecodedOperand& B)
                          __attribute__((always_inline)) {
    BYTE* const Target = Locals + A.Offset;
    const INT Value = Load(B);
    if (Kind == FDecodedOp::OP_LetInt) {
      GRuntimeUCFlags &= ~RUNTIMEUC_DynArrayLength;
      StoreInt(Target, Value);
    } else {
      const INT Old = LoadInt(Target);
      INT New;
      switch (Kind) {
        case FDecodedOp::OP_AddEqual: New = ScriptAdd(Old, Value); break;
        case FDecodedOp::OP_SubtractEqual: New = ScriptSubtract(Old, Value); break;
        case FDecodedOp::OP_PreIncrement:
        case FDecodedOp::OP_PostIncrement: New = ScriptAdd(Old, 1); break;
        default: New = ScriptSubtract(Old, 1); break;
      }
      const bool Post = Kind == FDecodedOp::OP_PostIncrement || Kind == FDecodedOp::OP_PostDecrement;
      StoreInt(Buffer, Post ? Old : New);
      StoreInt(Target, New);
    }
    Publish(A, B);
  };

  // Each op ends with its own dispatch to the next.
  static const void* const Labels[] = {
      &&Jump,          &&JumpUnlessLess,     &&JumpUnlessGreater, &&JumpUnlessLessEqual, &&JumpUnlessGreaterEqual,
      &&JumpUnlessEqual, &&JumpUnlessNotEqual, &&AddEqual,       &&SubtractEqual,       &&PreIncrement,
      &&PreDecrement,  &&PostIncrement,      &&PostDecrement,     &&LetInt,              &&Call,
      &&Call,          &&Return,             &&Return,            &&Return,
  };
  static_assert(sizeof(Labels) / sizeof(Labels[0]) == FDecodedOp::OP_Count, "one label per op kind");
  // An op goes on to the next by its pointer and label (no op: Step).
#define DISPATCH(Next, Label)         \
  do {                                \
    const void* const To = (Label);   \
    Op = (Next);                      \
    goto* To;                         \
  } while (0)
#define COMPARE_OP(Name, Test)                                \
  Name : {                                                    \
    const INT A = Load(Op->A);                                \
    const INT B = Load(Op->B);                                \
    Publish(Op->A, Op->B);                                    \
    if (Test) {                                               \
      Pos = Op->Next;                                         \
      DISPATCH(Op->NextPtr, Op->NextLabel);                   \
    }                                                         \
    Pos = Op->Target;                                         \
    DISPATCH(Op->TargetPtr, Op->TargetLabel);                 \
  }
#define ASSIGN_OP(Name, Kind)                                 \
  Name : {                                                    \
    Assign(Kind, Op->A, Op->B);                               \
    Pos = Op->Next;                                           \
    DISPATCH(Op->NextPtr, Op->NextLabel);                     \
  }

  if (!Decoded->Threaded) {
    const void* const PairLabel = &&Pair;
    const void* const StepLabel = &&Step;
    // A macro rather than a lambda: clang cannot assemble a label's address
    // used inside a lambda ("undefined temporary symbol").
#define LabelOf(To) ((To).SecondKind != FDecodedOp::OP_Count ? PairLabel : Labels[(To).Kind])
    for (INT i = 0; i < Decoded->Ops.Num(); i++) {
      FDecodedOp& Each = Decoded->Ops(i);
      Each.NextPtr = Each.NextOp ? Ops + Each.NextOp : nullptr;
      Each.TargetPtr = Each.TargetOp ? Ops + Each.TargetOp : nullptr;
      Each.NextLabel = Each.NextOp ? LabelOf(Ops[Each.NextOp]) : StepLabel;
      Each.TargetLabel = Each.TargetOp ? LabelOf(Ops[Each.TargetOp]) : StepLabel;
    }
    Decoded->Threaded = true;
#undef LabelOf
  }

Enter:
  // Other code may have run: a call is planned again.
  Plan.CallOp = nullptr;
  // Once an object slot is freed (only code that ops do not run can free
  // one) or a function is linked again, the resolved operands may be stale;
  // once a native of an op is replaced, the op no longer says what its bytes
  // do: the bytes are stepped then. Ops run no code that could change these.
  if (!IsCurrentForm(*Decoded) || Pos >= Num || !OpAt[Pos] || !NativesHold(*Decoded))
    goto Step;
  Op = Ops + OpAt[Pos];
  if (Op->SecondKind != FDecodedOp::OP_Count)
    goto Pair;
  goto* Labels[Op->Kind];

Jump:
  Pos = Op->Target;
  DISPATCH(Op->TargetPtr, Op->TargetLabel);

Pair:
  Assign(Op->Kind, Op->A, Op->B);
  Assign(Op->SecondKind, Op->SecondA, Op->SecondB);
  Pos = Op->Next;
  DISPATCH(Op->NextPtr, Op->NextLabel);

  COMPARE_OP(JumpUnlessLess, A < B)
  COMPARE_OP(JumpUnlessGreater, A > B)
  COMPARE_OP(JumpUnlessLessEqual, A <= B)
  COMPARE_OP(JumpUnlessGreaterEqual, A >= B)
  COMPARE_OP(JumpUnlessEqual, A == B)
  COMPARE_OP(JumpUnlessNotEqual, A != B)
  ASSIGN_OP(AddEqual, FDecodedOp::OP_AddEqual)
  ASSIGN_OP(SubtractEqual, FDecodedOp::OP_SubtractEqual)
  ASSIGN_OP(PreIncrement, FDecodedOp::OP_PreIncrement)
  ASSIGN_OP(PreDecrement, FDecodedOp::OP_PreDecrement)
  ASSIGN_OP(PostIncrement, FDecodedOp::OP_PostIncrement)
  ASSIGN_OP(PostDecrement, FDecodedOp::OP_PostDecrement)
  ASSIGN_OP(LetInt, FDecodedOp::OP_LetInt)

Call:
  Flush();
  if (Op == Plan.CallOp || PlanReturnCall(*Op, Plan)) {
    RunPlannedCall(Plan, Args, Locals, Buffer);
    Pos = Op->Next;
    DISPATCH(Op->NextPtr, Op->NextLabel);
  }
  switch (RunCallOp(*Op, Args, Stack, Script, Buffer)) {
    case CALL_NotRun:
      goto Step;
    case CALL_RanOp:
      Pos = Op->Next;
      DISPATCH(Op->NextPtr, Op->NextLabel);
    case CALL_Ran:
      break;
  }
  // The call may have freed a slot or replaced a native.
  Pos = Op->Next;
  goto Enter;

Return:
  Flush();
  if (!RunReturnOp(*Op, Stack, Script, ReturnTo))
    goto Step;
  Returned = true;
  goto Done;

Step:
  // Anything else steps its bytes.
  Flush();
  if (!StepStatement(Stack, Script, Buffer, 1))
    goto Done;
  Pos = (size_t)(Stack.Code - Script);
  goto Enter;

Done:
#undef ASSIGN_OP
#undef COMPARE_OP
#undef DISPATCH
  if (!Returned)
    Flush();
  Decoded->Running--;
  return Returned;
}
