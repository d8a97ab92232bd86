// Constant tokens and the delegate value token: each reads its operand from the
// code stream and writes it into the result.
#include <cstring>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"

// Evaluates the bytecode tokens that stand for literal values. Stack.Code is the position shared
// with whatever runs next, so a handler with an operand must consume exactly that operand's bytes.
// The zero, one, true, false and no-object tokens carry their value in the token itself and leave
// the position alone. Result is untyped: the caller has to supply storage of the type the handler
// casts it to.
void UObject::execIntConst(FFrame& Stack, RESULT_DECL) { *(INT*)Result = Stack.ReadInt(); }
IMPLEMENT_FUNCTION(UObject, EX_IntConst, execIntConst)

void UObject::execFloatConst(FFrame& Stack, RESULT_DECL) { *(FLOAT*)Result = Stack.ReadFloat(); }
IMPLEMENT_FUNCTION(UObject, EX_FloatConst, execFloatConst)

void UObject::execStringConst(FFrame& Stack, RESULT_DECL) {
  *(FString*)Result = (const TCHAR*)Stack.Code;
  // The increment happens before the test takes effect, so the terminator is consumed too: "ab"
  // moves Code by 3.
  while (*Stack.Code++)
    ;
}
IMPLEMENT_FUNCTION(UObject, EX_StringConst, execStringConst)

// 16-bit text, read unit by unit (the stream gives no alignment) and narrowed
// by the string's own rule.
void UObject::execUnicodeStringConst(FFrame& Stack, RESULT_DECL) {
  TArray<UNICHAR> Units;
  for (;;) {
    UNICHAR Unit;
    memcpy(&Unit, Stack.Code, sizeof(Unit));
    Stack.Code += sizeof(Unit);
    // Added before the zero test, so the array ends with its terminator and even an empty string
    // has one unit to point at.
    Units.AddItem(Unit);
    if (!Unit)
      break;
  }
  *(FString*)Result = Units.GetData();
}
IMPLEMENT_FUNCTION(UObject, EX_UnicodeStringConst, execUnicodeStringConst)

void UObject::execObjectConst(FFrame& Stack, RESULT_DECL) { *(UObject**)Result = Stack.ReadObject(); }
IMPLEMENT_FUNCTION(UObject, EX_ObjectConst, execObjectConst)

void UObject::execNameConst(FFrame& Stack, RESULT_DECL) { *(FName*)Result = Stack.ReadName(); }
IMPLEMENT_FUNCTION(UObject, EX_NameConst, execNameConst)

// Pitch, yaw and roll, in that order.
void UObject::execRotationConst(FFrame& Stack, RESULT_DECL) {
  INT* Rotator = (INT*)Result;
  // Separate statements fix the order of the reads, as each one advances the stream.
  Rotator[0] = Stack.ReadInt();
  Rotator[1] = Stack.ReadInt();
  Rotator[2] = Stack.ReadInt();
}
IMPLEMENT_FUNCTION(UObject, EX_RotationConst, execRotationConst)

void UObject::execVectorConst(FFrame& Stack, RESULT_DECL) {
  memcpy(Result, Stack.Code, 3 * sizeof(FLOAT));
  Stack.Code += 3 * sizeof(FLOAT);
}
IMPLEMENT_FUNCTION(UObject, EX_VectorConst, execVectorConst)

void UObject::execByteConst(FFrame& Stack, RESULT_DECL) { *(BYTE*)Result = *Stack.Code++; }
// One byte of Result is written; a wider target keeps its other bytes.
IMPLEMENT_FUNCTION(UObject, EX_ByteConst, execByteConst)

void UObject::execIntZero(FFrame& Stack, RESULT_DECL) { *(INT*)Result = 0; }
IMPLEMENT_FUNCTION(UObject, EX_IntZero, execIntZero)

void UObject::execIntOne(FFrame& Stack, RESULT_DECL) { *(INT*)Result = 1; }
IMPLEMENT_FUNCTION(UObject, EX_IntOne, execIntOne)

void UObject::execTrue(FFrame& Stack, RESULT_DECL) { *(DWORD*)Result = SCRIPT_TRUE; }
IMPLEMENT_FUNCTION(UObject, EX_True, execTrue)

void UObject::execFalse(FFrame& Stack, RESULT_DECL) { *(DWORD*)Result = 0; }
IMPLEMENT_FUNCTION(UObject, EX_False, execFalse)

void UObject::execNoObject(FFrame& Stack, RESULT_DECL) { *(UObject**)Result = nullptr; }
IMPLEMENT_FUNCTION(UObject, EX_NoObject, execNoObject)

void UObject::execIntConstByte(FFrame& Stack, RESULT_DECL) { *(INT*)Result = *Stack.Code++; }
// Unlike execByteConst this fills the whole INT, zero-extended: 0xFF gives 255, not -1.
IMPLEMENT_FUNCTION(UObject, EX_IntConstByte, execIntConstByte)

// A delegate to the context's function of that name (unbound for None).
void UObject::execDelegateProperty(FFrame& Stack, RESULT_DECL) {
  const FName FunctionName = Stack.ReadName();
  FScriptDelegate* Delegate = (FScriptDelegate*)Result;
  // Both members are written on either path, so reused storage keeps no old binding.
  Delegate->FunctionName = FunctionName;
  Delegate->Object = FunctionName == NAME_None ? nullptr : this;
}
IMPLEMENT_FUNCTION(UObject, EX_DelegateProperty, execDelegateProperty)
