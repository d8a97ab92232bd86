// The decoded form of a function's bytecode, kept beside the unchanged bytes.
//
// A loop's common statements (compare-and-jump, integer assignment operators
// and assignments of an int to a local, jumps, calls of a function by
// reference with int arguments, the return of an int sum, difference or
// product) are decoded once into ops with
// their operands resolved (an int assignment followed by another is one op);
// the body runner runs an op where one starts at the code position and steps
// the bytes everywhere else. An op has exactly the
// effect of stepping its bytes (the value, the code position it leaves, the
// published place, the statement buffer), so natives, latent actions, state
// code, labels, debug records and stack printing see the same bytes and
// offsets. A native op runs only while the native table still holds the
// built-in handler of its number.
#pragma once

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"

// One operand of an op: a local variable of 4 plain bytes (its offset in the
// locals block kept beside it), or a constant.
struct FDecodedOperand {
  UProperty* Property;  // null: the constant
  INT Value;
  INT Offset;
};

struct FDecodedCall {
  UFunction* Callee;
  _WORD FirstArg;
  _WORD ArgCount;
};

struct FDecodedOp {
  enum EKind : BYTE {
    OP_Jump,
    // A jump unless the comparison of two ints holds.
    OP_JumpUnlessLess,
    OP_JumpUnlessGreater,
    OP_JumpUnlessLessEqual,
    OP_JumpUnlessGreaterEqual,
    OP_JumpUnlessEqual,
    OP_JumpUnlessNotEqual,
    // Assignment operators on an int local.
    OP_AddEqual,
    OP_SubtractEqual,
    OP_PreIncrement,
    OP_PreDecrement,
    OP_PostIncrement,
    OP_PostDecrement,
    // An int assigned to a local.
    OP_LetInt,
    // A call of a function by reference with int arguments, its value
    // dropped (the statement buffer takes it) or assigned to a local.
    OP_Call,
    OP_LetCall,
    // The return of an int operation on two int operands.
    OP_ReturnAdd,
    OP_ReturnSubtract,
    OP_ReturnMultiply,
    OP_Count
  };
  EKind Kind;
  // A native op: the native number and the built-in it stands for.
  BYTE Builtin;
  _WORD Number;
  // The code offset after the statement and the jump target; the ops that
  // start there (1 + index, 0 for none). Where a jump op follows, they are the
  // jump's target instead (a jump changes nothing but the code position).
  _WORD Next;
  _WORD Target;
  _WORD NextOp;
  _WORD TargetOp;
  // An assignment op followed by another (an int assignment or assignment
  // operator on a local) runs both: the second one's kind and operands; its
  // Next, NextOp and labels are then those of the second. OP_Count: alone.
  EKind SecondKind;
  // Where the body runner goes on for the op at Next and at Target (the op,
  // and the body runner's code for its kind or for stepping bytes); set on
  // the form's first run.
  const FDecodedOp* NextPtr;
  const FDecodedOp* TargetPtr;
  const void* NextLabel;
  const void* TargetLabel;
  FDecodedOperand A;
  union {
    FDecodedOperand B;
    // A call: the function and its arguments (Args[FirstArg], ...).
    FDecodedCall Call;
  };
  FDecodedOperand SecondA;
  FDecodedOperand SecondB;
};

struct FScriptDecodedCode : public FEngineAllocated {
  // What the form was decoded from: the bytes (a copy), their address, and
  // the count of freed object slots then (a handle may name another object
  // once a slot is freed).
  const BYTE* Data = nullptr;
  TArray<BYTE> Bytes;
  DWORD SlotsFreed = 0;
  // The count of functions linked again then (a local's offset may move).
  DWORD Relinks = 0;
  // 1 + the index of the op starting at each code offset; 0 where none does.
  TArray<_WORD> OpAt;
  TArray<FDecodedOp> Ops;
  TArray<FDecodedOperand> Args;
  // The natives of the body runner's ops (a return op checks its own), each
  // number once with its built-in handler.
  struct FNative {
    INT Number;
    Native Func;
  };
  TArray<FNative> Natives;
  // Runs of the function's body under way with this form.
  INT Running = 0;
  // The ops' labels are set.
  bool Threaded = false;
};

// Functions whose fields were linked again (or that died) so far.
extern DWORD GScriptFunctionsRelinked;

// The form was decoded since the last freed object slot and the last link of
// a function's fields.
inline bool IsCurrentForm(const FScriptDecodedCode& Decoded) {
  return Decoded.SlotsFreed == GObjectSlotsFreed && Decoded.Relinks == GScriptFunctionsRelinked;
}

// The current decoded form of Function's code, built or rebuilt when missing
// or stale; null when the code has neither a loop nor a first statement worth
// decoding (a return of an int operation).
FScriptDecodedCode* FindDecodedCode(UFunction* Function);
inline FScriptDecodedCode* GetDecodedCode(UFunction* Function) {
  // Code without a loop, as it was decoded: nothing to look at.
  FScriptDecodedCode* Decoded = Function->DecodedCode;
  if (Decoded && Decoded->Data == Function->Script.GetData() && Decoded->Bytes.Num() == Function->Script.Num()) {
    if (Decoded->Ops.Num() == 0)
      return nullptr;
    // Short code is compared here, eight bytes at a time (the last eight
    // overlapping the others).
    const INT Num = Decoded->Bytes.Num();
    if (Num >= 8 && Num <= 64 && IsCurrentForm(*Decoded)) {
      const BYTE* A = Decoded->Data;
      const BYTE* B = Decoded->Bytes.GetData();
      QWORD X, Y;
      memcpy(&X, A + Num - 8, 8);
      memcpy(&Y, B + Num - 8, 8);
      QWORD Differ = X ^ Y;
      for (INT i = 0; i < Num - 8; i += 8) {
        memcpy(&X, A + i, 8);
        memcpy(&Y, B + i, 8);
        Differ |= X ^ Y;
      }
      if (!Differ)
        return Decoded;
    }
  }
  return FindDecodedCode(Function);
}
// Frees a function's decoded form.
void FreeDecodedCode(UFunction* Function);

// Runs one statement of a function body into Buffer; false (nothing run) at
// the return token. Jumps run here rather than through their tokens when
// operands are read in place (the same effect).
inline bool StepStatement(FFrame& Stack, const BYTE* Script, BYTE* Buffer, UBOOL InPlace) {
  const BYTE Token = *Stack.Code;
  if (Token == EX_Return)
    return false;
  if (Token == EX_Jump && InPlace) {
    _WORD Offset;
    memcpy(&Offset, Stack.Code + 1, sizeof(Offset));
    Stack.Code = (BYTE*)Script + Offset;
  } else if (Token == EX_JumpIfNot && InPlace) {
    _WORD Offset;
    memcpy(&Offset, Stack.Code + 1, sizeof(Offset));
    Stack.Code += 1 + sizeof(Offset);
    DWORD Value = 0;
    Stack.StepOperand(Stack.Object, &Value, sizeof(Value));
    if (!Value)
      Stack.Code = (BYTE*)Script + Offset;
  } else {
    Stack.Step(Stack.Object, Buffer);
  }
  return true;
}

// Runs a function body up to its return token: ops where they start,
// statements elsewhere. A return op runs too, its value going to ReturnTo
// (true: the code is past the value; false: the code is at the return token).
bool RunDecodedBody(FScriptDecodedCode* Decoded, FFrame& Stack, BYTE* Buffer, void* ReturnTo);
// Runs the return op at the code position, if one is there (a body that is
// one return); false when nothing ran.
bool RunDecodedReturn(FScriptDecodedCode* Decoded, FFrame& Stack, void* ReturnTo);
