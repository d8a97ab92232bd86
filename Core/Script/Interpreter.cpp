// The interpreter: frames, the dispatch step, the body runner of script
// functions, and the tokens that name places and move control (variables,
// arrays, struct members, assignment, jumps, switch, context switches).
#include <cstring>

#include "Core/Object/Class.h"
#include "Core/Script/CallInfo.h"
#include "Core/Script/DecodedCode.h"
#include "Core/Script/Frame.h"

// A script dynamic array in memory: the container with a 16-bit count.
typedef FArrayBase<_WORD, 65504> FScriptArray;

BYTE* GPropAddr = nullptr;
UObject* GPropObject = nullptr;
UProperty* GProperty = nullptr;
DWORD GRuntimeUCFlags = 0;
UBOOL GScriptInPlaceDecoding = 1;

// Frames

FFrame::FFrame(UObject* InObject)
    : Node(InObject ? InObject->GetClass() : nullptr), Object(InObject), Code(nullptr), Locals(nullptr),
      PreviousFrame(nullptr), KnownCodeEnd(nullptr) {}

FStateFrame::FStateFrame(UObject* InObject)
    : FFrame(InObject), StateNode(InObject ? InObject->GetClass() : nullptr), ProbeMask(~(QWORD)0), LatentAction(0) {}

_WORD FFrame::ReadWord() {
  _WORD V;
  memcpy(&V, Code, sizeof(V));
  Code += sizeof(V);
  return V;
}

INT FFrame::ReadInt() {
  INT V;
  memcpy(&V, Code, sizeof(V));
  Code += sizeof(V);
  return V;
}

FLOAT FFrame::ReadFloat() {
  FLOAT V;
  memcpy(&V, Code, sizeof(V));
  Code += sizeof(V);
  return V;
}

FName FFrame::ReadName() {
  INT Index;
  memcpy(&Index, Code, sizeof(Index));
  Code += sizeof(Index);
  return FName::FromIndex(Index);
}

UObject* FFrame::ReadObject() {
  FObjectHandle Handle;
  memcpy(&Handle, Code, sizeof(Handle));
  Code += sizeof(Handle);
  if (!Handle)
    return nullptr;
  UObject* Found = UObject::GetHandleObject(Handle);
  if (!Found)
    Logf(NAME_Critical, "Unresolved object reference %u in script code", Handle);
  return Found;
}

// An operand whose object is not of the kind the token needs is reported and
// read as null.
static UObject* CheckOperandKind(FFrame& Stack, UObject* Found, DWORD KindFlag, UClass* Kind) {
  if (!Found)
    return nullptr;
  const UBOOL Matches = KindFlag ? (Found->GetClass()->ClassFlags & KindFlag) != 0 : Found->IsA(Kind);
  if (Matches)
    return Found;
  Stack.Logf(NAME_Critical, "Script operand %s is not a %s", Found->GetName(), Kind->GetName());
  return nullptr;
}

UProperty* ReadPropertyReported(FFrame& Stack) {
  return (UProperty*)CheckOperandKind(Stack, Stack.ReadObject(), CLASS_IsAUProperty, UProperty::StaticClass());
}
UFunction* ReadFunctionReported(FFrame& Stack) {
  return (UFunction*)CheckOperandKind(Stack, Stack.ReadObject(), CLASS_IsAUFunction, UFunction::StaticClass());
}
UClass* FFrame::ReadClass() {
  return (UClass*)CheckOperandKind(*this, ReadObject(), 0, UClass::StaticClass());
}
UStruct* FFrame::ReadStruct() {
  return (UStruct*)CheckOperandKind(*this, ReadObject(), 0, UStruct::StaticClass());
}


// Function bodies

// The statements of a body and its return, from the code position on (out of
// ProcessInternal, so that a body that is one decoded return needs no
// statement buffer).
static __attribute__((noinline)) void RunBodyStatements(FFrame& Stack, RESULT_DECL, FScriptDecodedCode* Decoded) {
  BYTE Buffer[SCRIPT_BUFFER_SIZE];
  appMemzero(Buffer, SCRIPT_BUFFER_ZEROED);
  // A caller that wants no value still gets its return expression evaluated.
  void* const ReturnTo = Result ? Result : Buffer;
  bool Returned = false;
  if (Decoded) {
    Returned = RunDecodedBody(Decoded, Stack, Buffer, ReturnTo);
  } else {
    const BYTE* Script = Stack.Node->Script.GetData();
    const UBOOL InPlace = GScriptInPlaceDecoding;
    while (StepStatement(Stack, Script, Buffer, InPlace))
      ;
  }
  if (!Returned) {
    Stack.Code++;
    Stack.Step(Stack.Object, ReturnTo);
  }
  if (Stack.AtDebugInfo())
    Stack.Step(Stack.Object, ReturnTo);
}

void UObject::ProcessInternal(FFrame& Stack, RESULT_DECL) {
  UFunction* Function = (UFunction*)Stack.Node;
  const DWORD SingularFlag = (Function->FunctionFlags & FUNC_Singular) ? (DWORD)RF_InSingularFunc : 0u;
  if (ClaimsRemoteCall(this, Function, Stack.Locals, nullptr) ||
      (IsProbeEventName(Function->GetFName()) && !IsProbing(Function->GetFName())) || (ObjectFlags & SingularFlag))
    return;
  // A function without bytecode has no body to run.
  if (!Stack.Code || Function->Script.Num() == 0)
    return;
  ObjectFlags |= SingularFlag;
  FScriptDecodedCode* const Decoded = GScriptInPlaceDecoding ? GetDecodedCode(Function) : nullptr;
  // A body that is one return of an int operation, with a place for its
  // value, needs nothing else (a following debug record aside).
  if (Result && Decoded && RunDecodedReturn(Decoded, Stack, Result)) {
    if (Stack.AtDebugInfo())
      Stack.Step(Stack.Object, Result);
  } else {
    RunBodyStatements(Stack, Result, Decoded);
  }
  ObjectFlags &= ~SingularFlag;
}

// Variables

// Publishes a variable's place and copies its value when asked for one; an
// unresolved property or a missing block publishes no place.
static void PublishVariable(UProperty* Property, BYTE* Base, UObject* Holder, RESULT_DECL) {
  if (!Property || !Base) {
    GProperty = nullptr;
    GPropAddr = nullptr;
    GPropObject = nullptr;
    return;
  }
  GProperty = Property;
  GPropObject = Holder;
  GPropAddr = Base + Property->Offset;
  if (Result)
    Property->CopyCompleteValue(Result, GPropAddr);
}

void UObject::execLocalVariable(FFrame& Stack, RESULT_DECL) {
  UProperty* Property = Stack.ReadProperty();
  if (Property && !Stack.Locals)
    Stack.Logf(NAME_Critical, "Local variable %s read outside a function", Property->GetName());
  PublishVariable(Property, Stack.Locals, nullptr, Result);
}
IMPLEMENT_FUNCTION(UObject, EX_LocalVariable, execLocalVariable)

void UObject::execInstanceVariable(FFrame& Stack, RESULT_DECL) {
  PublishVariable(Stack.ReadProperty(), (BYTE*)this, this, Result);
}
IMPLEMENT_FUNCTION(UObject, EX_InstanceVariable, execInstanceVariable)

void UObject::execDefaultVariable(FFrame& Stack, RESULT_DECL) {
  UProperty* Property = Stack.ReadProperty();
  BYTE* Defaults = Class ? Class->GetDefaults() : nullptr;
  if (Property && !Defaults)
    Stack.Logf(NAME_Critical, "Default of %s read from a class without defaults", Property->GetName());
  PublishVariable(Property, Defaults, nullptr, Result);
}
IMPLEMENT_FUNCTION(UObject, EX_DefaultVariable, execDefaultVariable)

// A parameter of a native that runs in a frame of its own: copied out of the
// locals block; nothing is published without a result.
void UObject::execNativeParm(FFrame& Stack, RESULT_DECL) {
  UProperty* Property = Stack.ReadProperty();
  if (Result && Property && Stack.Locals) {
    GPropObject = nullptr;
    GPropAddr = Stack.Locals + Property->Offset;
    Property->CopyCompleteValue(Result, GPropAddr);
  }
}
IMPLEMENT_FUNCTION(UObject, EX_NativeParm, execNativeParm)

// Variables that do not exist on this platform: no place and no value, so an
// assignment to one lands in the scratch area.
void UObject::execNotForConsoleInstanceVariable(FFrame& Stack, RESULT_DECL) {
  Stack.Code += sizeof(FObjectHandle);
  GProperty = nullptr;
  GPropAddr = nullptr;
  GPropObject = nullptr;
}
IMPLEMENT_FUNCTION(UObject, EX_NotForConsoleInstanceVariable, execNotForConsoleInstanceVariable)

void UObject::execNotForConsoleDefaultVariable(FFrame& Stack, RESULT_DECL) {
  Stack.Code += sizeof(FObjectHandle);
  GProperty = nullptr;
  GPropAddr = nullptr;
  GPropObject = nullptr;
}
IMPLEMENT_FUNCTION(UObject, EX_NotForConsoleDefaultVariable, execNotForConsoleDefaultVariable)

void UObject::execBoolVariable(FFrame& Stack, RESULT_DECL) {
  // The property of the variable token that follows, read without consuming it.
  FObjectHandle Handle;
  memcpy(&Handle, Stack.Code + 1, sizeof(Handle));
  UObject* Found = GetHandleObject(Handle);
  UBoolProperty* Property =
      Found && (Found->GetClass()->ClassFlags & CLASS_IsAUBoolProperty) ? (UBoolProperty*)Found : nullptr;
  GPropAddr = nullptr;
  Stack.Step(this, nullptr);
  if (!Property && GPropAddr) {
    Stack.Logf(NAME_Critical, "Bool variable without a bool property");
    GPropAddr = nullptr;
  }
  GProperty = Property;
  GPropObject = this;
  if (Result)
    *(DWORD*)Result = (GPropAddr && (*(DWORD*)GPropAddr & Property->BitMask)) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(UObject, EX_BoolVariable, execBoolVariable)

// Arrays

static void LogArrayBounds(FFrame& Stack, UProperty* Property, INT Index, INT Count) {
  if (GLineNo == INDEX_NONE)
    Stack.Logf("Accessed array '%s' out of bounds (%i/%i)", Property->GetName(), Index, Count);
  else
    Stack.Logf("Accessed array '%s' out of bounds (%i/%i) on line %d", Property->GetName(), Index, Count, GLineNo);
}

void UObject::execArrayElement(FFrame& Stack, RESULT_DECL) {
  INT Index = 0;
  Stack.Step(Stack.Object, &Index);
  GProperty = nullptr;
  Stack.Step(this, nullptr);
  GPropObject = this;
  if (!GProperty || !GPropAddr)
    return;
  if (Index < 0 || Index >= GProperty->ArrayCount) {
    LogArrayBounds(Stack, GProperty, Index, GProperty->ArrayCount);
    Index = Index < 0 ? 0 : GProperty->ArrayCount - 1;
  }
  GPropAddr += Index * GProperty->ElementSize;
  if (Result)
    GProperty->CopySingleValue(Result, GPropAddr);
}
IMPLEMENT_FUNCTION(UObject, EX_ArrayElement, execArrayElement)

// The dynamic array that the last place expression published, with its
// property; null (reported) when the place is not a dynamic array.
static UArrayProperty* PublishedArrayProperty(FFrame& Stack) {
  if (!GProperty || !GPropAddr)
    return nullptr;
  if (!GProperty->IsA(UArrayProperty::StaticClass()) || !((UArrayProperty*)GProperty)->Inner) {
    Stack.Logf(NAME_Critical, "Variable %s is not a dynamic array", GProperty->GetName());
    return nullptr;
  }
  return (UArrayProperty*)GProperty;
}

void UObject::execDynArrayElement(FFrame& Stack, RESULT_DECL) {
  INT Index = 0;
  Stack.Step(Stack.Object, &Index);
  GProperty = nullptr;
  Stack.Step(this, nullptr);
  GPropObject = this;
  UArrayProperty* ArrayProperty = PublishedArrayProperty(Stack);
  if (!ArrayProperty) {
    GPropAddr = nullptr;
    return;
  }
  FScriptArray* Array = (FScriptArray*)GPropAddr;
  UProperty* Inner = ArrayProperty->Inner;
  const INT ElementSize = Inner->ElementSize;
  const INT Count = Array->Num();
  // An element written past the end grows the array up to it (never past the
  // container's limit).
  if (Index >= Count && !Result && Index < FScriptArray::Limit) {
    Array->AddZeroed(ElementSize, Index - Count + 1);
  } else if (Index < 0 || Index >= Count) {
    LogArrayBounds(Stack, ArrayProperty, Index, Count);
    GPropAddr = nullptr;
    GPropObject = nullptr;
    if (Result)
      appMemzero(Result, ElementSize);
    return;
  }
  GPropAddr = (BYTE*)Array->GetData() + Index * ElementSize;
  if (Result)
    Inner->CopySingleValue(Result, GPropAddr);
}
IMPLEMENT_FUNCTION(UObject, EX_DynArrayElement, execDynArrayElement)

void UObject::execDynArrayLength(FFrame& Stack, RESULT_DECL) {
  GProperty = nullptr;
  Stack.Step(this, nullptr);
  GPropObject = this;
  if (!GPropAddr)
    return;
  if (!PublishedArrayProperty(Stack)) {
    if (Result)
      *(INT*)Result = 0;
    return;
  }
  if (Result) {
    *(INT*)Result = ((FScriptArray*)GPropAddr)->Num();
    // The length is no int in memory: a native that takes it by reference gets
    // its own copy instead of the array's header.
    GPropAddr = nullptr;
  } else {
    GRuntimeUCFlags |= RUNTIMEUC_DynArrayLength;
  }
}
IMPLEMENT_FUNCTION(UObject, EX_DynArrayLength, execDynArrayLength)

// Evaluates the operands of an insert or remove: the array, the index and the count.
static FScriptArray* ArrayIndexCountOperands(UObject* Context, FFrame& Stack, UArrayProperty*& ArrayProperty,
                                             INT& Index, INT& Count) {
  GPropObject = Context;
  GProperty = nullptr;
  Stack.Step(Context, nullptr);
  ArrayProperty = PublishedArrayProperty(Stack);
  FScriptArray* Array = ArrayProperty ? (FScriptArray*)GPropAddr : nullptr;
  Index = 0;
  Count = 0;
  Stack.Step(Stack.Object, &Index);
  Stack.Step(Stack.Object, &Count);
  return Array;
}

void UObject::execDynArrayInsert(FFrame& Stack, RESULT_DECL) {
  UArrayProperty* ArrayProperty;
  INT Index, Count;
  FScriptArray* Array = ArrayIndexCountOperands(this, Stack, ArrayProperty, Index, Count);
  if (!Array || Count == 0)
    return;
  if (Count < 0) {
    Stack.Logf("Attempt to insert a negative number of elements");
    return;
  }
  const INT Num = Array->Num();
  if (Index < 0 || Index > Num) {
    Stack.Logf("Attempt to insert %i elements at %i an %i-element array", Count, Index, Num);
    Index = Index < 0 ? 0 : Num;
  }
  // The container cannot hold more than its limit: the insert is cut there.
  if (Count > FScriptArray::Limit - Num) {
    Stack.Logf("Attempt to insert %i elements into an %i-element array", Count, Num);
    Count = FScriptArray::Limit - Num;
    if (Count <= 0)
      return;
  }
  const INT ElementSize = ArrayProperty->Inner->ElementSize;
  Array->Insert(Index, Count, ElementSize);
  appMemzero((BYTE*)Array->GetData() + Index * ElementSize, Count * ElementSize);
}
IMPLEMENT_FUNCTION(UObject, EX_DynArrayInsert, execDynArrayInsert)

static void DynArrayRemove(UObject* Context, FFrame& Stack, UBOOL AllowShrinking) {
  UArrayProperty* ArrayProperty;
  INT Index, Count;
  FScriptArray* Array = ArrayIndexCountOperands(Context, Stack, ArrayProperty, Index, Count);
  if (!Array || Count == 0)
    return;
  if (Count < 0) {
    Stack.Logf("Attempt to remove a negative number of elements");
    return;
  }
  const INT Num = Array->Num();
  if (Index < 0 || Index >= Num || Count > Num - Index) {
    if (Count == 1)
      Stack.Logf("Attempt to remove element %i in an %i-element array", Index, Num);
    else
      Stack.Logf("Attempt to remove elements %i through %i in an %i-element array", Index, Index + Count - 1, Num);
    Index = Index < 0 ? 0 : Index > Num ? Num : Index;
    if (Count > Num - Index)
      Count = Num - Index;
    if (Count <= 0)
      return;
  }
  UProperty* Inner = ArrayProperty->Inner;
  const INT ElementSize = Inner->ElementSize;
  for (INT i = Index + Count - 1; i >= Index; i--)
    Inner->DestroyValue((BYTE*)Array->GetData() + i * ElementSize);
  Array->Remove(Index, Count, ElementSize, AllowShrinking);
}

void UObject::execDynArrayRemove(FFrame& Stack, RESULT_DECL) { DynArrayRemove(this, Stack, 1); }
IMPLEMENT_FUNCTION(UObject, EX_DynArrayRemove, execDynArrayRemove)

void UObject::execDynArrayRemoveKeepSlack(FFrame& Stack, RESULT_DECL) { DynArrayRemove(this, Stack, 0); }
IMPLEMENT_FUNCTION(UObject, EX_DynArrayRemoveKeepSlack, execDynArrayRemoveKeepSlack)

// Struct members

void UObject::execStructMember(FFrame& Stack, RESULT_DECL) {
  UProperty* Property = Stack.ReadProperty();
  UStruct* Struct = Property ? Cast<UStruct>(Property->GetOuter()) : nullptr;
  if (!Struct) {
    // No member to take: the struct expression still runs, into a scratch.
    BYTE Scratch[SCRIPT_BUFFER_SIZE];
    appMemzero(Scratch, sizeof(Scratch));
    Stack.Step(this, Scratch);
    GPropAddr = nullptr;
    GProperty = nullptr;
    GPropObject = nullptr;
    return;
  }
  const INT Size = (Struct->GetPropertiesSize() + 15) & ~15;
  BYTE* Temp = (BYTE*)__builtin_alloca(Size ? Size : 16);
  appMemzero(Temp, Size);
  GPropAddr = nullptr;
  Stack.Step(this, Temp);
  GProperty = Property;
  GPropObject = this;
  if (GPropAddr)
    GPropAddr += Property->Offset;
  if (Result)
    Property->CopyCompleteValue(Result, Temp + Property->Offset);
  for (ConstructorLinkIterator It(Struct); It; ++It)
    It->DestroyValue(Temp + It->Offset);
}
IMPLEMENT_FUNCTION(UObject, EX_StructMember, execStructMember)

// Assignment

void UObject::execLet(FFrame& Stack, RESULT_DECL) {
  // Only this assignment's own target may mark an array length.
  GRuntimeUCFlags &= ~RUNTIMEUC_DynArrayLength;
  GPropAddr = nullptr;
  Stack.StepOperand(Stack.Object, nullptr, 0);
  if (!GPropAddr) {
    Stack.Logf(NAME_ScriptWarning, "Attempt to assign variable through None");
    // The whole scratch area is cleared (the console clears its first bytes):
    // no stale value in it is ever taken for a live one.
    static BYTE Crud[SCRIPT_BUFFER_SIZE];
    appMemzero(Crud, sizeof(Crud));
    GPropAddr = Crud;
  }
  if (GRuntimeUCFlags & RUNTIMEUC_DynArrayLength) {
    GRuntimeUCFlags &= ~RUNTIMEUC_DynArrayLength;
    FScriptArray* Array = (FScriptArray*)GPropAddr;
    UArrayProperty* ArrayProperty = (UArrayProperty*)GProperty;
    INT NewSize = 0;
    Stack.Step(Stack.Object, &NewSize);
    // A length outside what the container can hold is cut to its range.
    if (NewSize < 0 || NewSize > FScriptArray::Limit) {
      Stack.Logf("Attempt to set the length of array '%s' to %i", ArrayProperty->GetName(), NewSize);
      NewSize = NewSize < 0 ? 0 : FScriptArray::Limit;
    }
    UProperty* Inner = ArrayProperty->Inner;
    const INT ElementSize = Inner->ElementSize;
    const INT Num = Array->Num();
    if (NewSize > Num) {
      Array->AddZeroed(ElementSize, NewSize - Num);
    } else if (NewSize < Num) {
      for (INT i = Num - 1; i >= NewSize; i--)
        Inner->DestroyValue((BYTE*)Array->GetData() + i * ElementSize);
      Array->Remove(NewSize, Num - NewSize, ElementSize);
    }
  } else {
    Stack.StepOperand(Stack.Object, GPropAddr, sizeof(QWORD));
  }
}
IMPLEMENT_FUNCTION(UObject, EX_Let, execLet)

void UObject::execLetBool(FFrame& Stack, RESULT_DECL) {
  GPropAddr = nullptr;
  GProperty = nullptr;
  GPropObject = nullptr;
  Stack.Step(Stack.Object, nullptr);
  DWORD* BoolAddr = (DWORD*)GPropAddr;
  UProperty* Property = GProperty;
  DWORD NewValue = 0;
  Stack.Step(Stack.Object, &NewValue);
  if (!BoolAddr)
    return;
  if (!Property || !(Property->GetClass()->ClassFlags & CLASS_IsAUBoolProperty)) {
    Stack.Logf(NAME_Critical, "Bool assignment to a variable that is not a bool");
    return;
  }
  const DWORD Mask = ((UBoolProperty*)Property)->BitMask;
  if (NewValue)
    *BoolAddr |= Mask;
  else
    *BoolAddr &= ~Mask;
}
IMPLEMENT_FUNCTION(UObject, EX_LetBool, execLetBool)

void UObject::execLetDelegate(FFrame& Stack, RESULT_DECL) {
  GPropAddr = nullptr;
  GProperty = nullptr;
  GPropObject = nullptr;
  Stack.Step(Stack.Object, nullptr);
  FScriptDelegate* Target = (FScriptDelegate*)GPropAddr;
  FScriptDelegate Value;
  Value.Object = nullptr;
  Value.FunctionName = NAME_None;
  Stack.Step(Stack.Object, &Value);
  if (Target) {
    Target->Object = Value.Object;
    Target->FunctionName = Value.FunctionName;
  }
}
IMPLEMENT_FUNCTION(UObject, EX_LetDelegate, execLetDelegate)

// Control flow

void UObject::execJump(FFrame& Stack, RESULT_DECL) {
  const _WORD Offset = Stack.ReadWord();
  Stack.Code = Stack.Node->Script.GetData() + Offset;
}
IMPLEMENT_FUNCTION(UObject, EX_Jump, execJump)

void UObject::execJumpIfNot(FFrame& Stack, RESULT_DECL) {
  const _WORD Offset = Stack.ReadWord();
  DWORD Value = 0;
  Stack.Step(Stack.Object, &Value);
  if (!Value)
    Stack.Code = Stack.Node->Script.GetData() + Offset;
}
IMPLEMENT_FUNCTION(UObject, EX_JumpIfNot, execJumpIfNot)

// A case label that is a string constant leaves a string to release.
static bool IsStringConstant(const BYTE* Code) { return *Code == EX_StringConst || *Code == EX_UnicodeStringConst; }

void UObject::execSwitch(FFrame& Stack, RESULT_DECL) {
  const BYTE ConsoleSize = Stack.ReadByte();
  // On this host the compared size is the host size of the value (object
  // references are wider than the byte says); size 0 still means a string.
  INT Size = 0;
  if (ConsoleSize) {
    Size = Stack.ExprValueSize(Stack.Code, Stack.Object);
    if (Size <= 0)
      Size = ConsoleSize;
    if (Size > SCRIPT_BUFFER_SIZE)
      Size = SCRIPT_BUFFER_SIZE;
  }
  BYTE SwitchBuffer[SCRIPT_BUFFER_SIZE];
  BYTE Buffer[SCRIPT_BUFFER_SIZE];
  appMemzero(SwitchBuffer, SCRIPT_BUFFER_ZEROED);
  appMemzero(Buffer, SCRIPT_BUFFER_ZEROED);
  Stack.Step(Stack.Object, SwitchBuffer);
  for (;;) {
    Stack.Code++;
    const _WORD NextCase = Stack.ReadWord();
    if (NextCase == SCRIPT_DEFAULT_CASE)
      break;
    Stack.Step(Stack.Object, Buffer);
    const bool Equal = Size ? memcmp(SwitchBuffer, Buffer, Size) == 0
                            : appStricmp(**(FString*)SwitchBuffer, **(FString*)Buffer) == 0;
    if (Equal)
      break;
    Stack.Code = Stack.Node->Script.GetData() + NextCase;
  }
  if (!Size) {
    ((FString*)SwitchBuffer)->~FString();
    ((FString*)Buffer)->~FString();
  }
}
IMPLEMENT_FUNCTION(UObject, EX_Switch, execSwitch)

// A case reached by running out of the previous case's body.
void UObject::execCase(FFrame& Stack, RESULT_DECL) {
  const _WORD NextCase = Stack.ReadWord();
  if (NextCase == SCRIPT_DEFAULT_CASE)
    return;
  BYTE Scratch[SCRIPT_BUFFER_SIZE];
  appMemzero(Scratch, SCRIPT_BUFFER_ZEROED);
  const bool IsString = IsStringConstant(Stack.Code);
  Stack.Step(Stack.Object, Scratch);
  if (IsString)
    ((FString*)Scratch)->~FString();
}
IMPLEMENT_FUNCTION(UObject, EX_Case, execCase)

void UObject::execStop(FFrame& Stack, RESULT_DECL) { Stack.Code = nullptr; }
IMPLEMENT_FUNCTION(UObject, EX_Stop, execStop)

void UObject::execAssert(FFrame& Stack, RESULT_DECL) {
  const _WORD Line = Stack.ReadWord();
  DWORD Value = 0;
  Stack.Step(Stack.Object, &Value);
  if (!Value)
    Stack.Logf(NAME_Error, "Assertion failed, line %i", Line);
}
IMPLEMENT_FUNCTION(UObject, EX_Assert, execAssert)

void UObject::execNothing(FFrame& Stack, RESULT_DECL) {}
IMPLEMENT_FUNCTION(UObject, EX_Nothing, execNothing)

void UObject::execEatString(FFrame& Stack, RESULT_DECL) {
  FString Temp;
  Stack.Step(Stack.Object, &Temp);
}
IMPLEMENT_FUNCTION(UObject, EX_EatString, execEatString)

// Leaves the token in place so that an argument list stops at it.
void UObject::execEndFunctionParms(FFrame& Stack, RESULT_DECL) {
  GPropObject = nullptr;
  Stack.Code--;
}
IMPLEMENT_FUNCTION(UObject, EX_EndFunctionParms, execEndFunctionParms)

void UObject::execSelf(FFrame& Stack, RESULT_DECL) { *(UObject**)Result = this; }
IMPLEMENT_FUNCTION(UObject, EX_Self, execSelf)

// Context switches

// A null context skips its expression and yields zeros of the expression's
// host size (the console's size byte where that cannot be told).
static void SkipNullContext(FFrame& Stack, RESULT_DECL) {
  const _WORD Skip = Stack.ReadWord();
  const BYTE ConsoleSize = Stack.ReadByte();
  INT Size = Result ? Stack.ExprValueSize(Stack.Code, nullptr) : 0;
  if (Size < 0)
    Size = ConsoleSize;
  Stack.Code += Skip;
  GPropAddr = nullptr;
  GProperty = nullptr;
  GPropObject = nullptr;
  if (Result && Size > 0)
    appMemzero(Result, Size);
}

void UObject::execContext(FFrame& Stack, RESULT_DECL) {
  UObject* NewContext = nullptr;
  Stack.Step(this, &NewContext);
  if (NewContext) {
    Stack.Code += sizeof(_WORD) + sizeof(BYTE);
    Stack.Step(NewContext, Result);
  } else {
    SkipNullContext(Stack, Result);
  }
}
IMPLEMENT_FUNCTION(UObject, EX_Context, execContext)

void UObject::execClassContext(FFrame& Stack, RESULT_DECL) {
  UClass* ClassValue = nullptr;
  Stack.Step(this, &ClassValue);
  UObject* Default =
      ClassValue && ClassValue->IsA(UClass::StaticClass()) ? ClassValue->GetDefaultObject() : nullptr;
  if (Default) {
    Stack.Code += sizeof(_WORD) + sizeof(BYTE);
    Stack.Step(Default, Result);
  } else {
    Stack.Logf("Accessed null class context");
    SkipNullContext(Stack, Result);
  }
}
IMPLEMENT_FUNCTION(UObject, EX_ClassContext, execClassContext)
