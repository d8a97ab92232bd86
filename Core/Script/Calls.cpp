// Function calls from script, events and delegates raised from native code,
// and console calls of script functions.
#include "Core/Object/Class.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/Parse.h"
#include "Core/Script/CallInfo.h"
#include "Core/Script/DecodedCode.h"
#include "Core/Script/Frame.h"

// More arguments than parameters: each extra one is reported and runs into a
// scratch (kept out of the call body so that its frame stays small).
__attribute__((noinline)) void EvaluateExtraArgument(FFrame& Stack, UFunction* Function) {
  Stack.Logf(NAME_Critical, "Too many arguments in a call of %s", Function->GetName());
  BYTE Scratch[SCRIPT_BUFFER_SIZE];
  appMemzero(Scratch, sizeof(Scratch));
  Stack.Step(Stack.Object, Scratch);
}

// Call information

FScriptCallInfo* BuildCallInfo(UFunction* Function) {
  FScriptCallInfo* Info = new FScriptCallInfo;
  Info->BlockSize = (Function->GetPropertiesSize() + 15) & ~15;
  for (UField* Field = Function->FirstChild; Field; Field = Field->Next) {
    if (!(Field->GetClass()->ClassFlags & CLASS_IsAUProperty))
      break;
    UProperty* Property = (UProperty*)Field;
    if (!(Property->PropertyFlags & CPF_Parm))
      break;
    const bool Out = (Property->PropertyFlags & CPF_OutParm) != 0;
    Info->Parms.AddItem(FScriptCallParm{Property, Property->Offset, Out});
    Info->HasOutParms |= Out;
  }
  Info->NeedsCleanup = (bool)ConstructorLinkIterator(Function);
  Function->CallInfo = Info;
  return Info;
}

void FreeCallInfo(UFunction* Function) {
  // The offsets of its locals may move: decoded forms resolve them again.
  GScriptFunctionsRelinked++;
  FScriptCallInfo* Info = Function->CallInfo;
  Function->CallInfo = nullptr;
  if (Info && Info->Running)
    Info->Dropped = true;
  else
    delete Info;
}

// Calls from script

void UObject::CallFunction(FFrame& Stack, RESULT_DECL, UFunction* Function) {
  // A call that names no function (an unknown name or an unresolved reference)
  // is reported and passed over, arguments and all; its result is untouched.
  if (!Function) {
    Stack.Logf(NAME_Critical, "Call of a function that does not exist on %s", GetName());
    Stack.SkipParms();
    return;
  }
  if (Function->NativeIndex || (Function->FunctionFlags & FUNC_Native)) {
    const Native Entry = Function->NativeEntry;
    if (!Entry) {
      Stack.Logf(NAME_Critical, "Native function %s is not bound", Function->GetName());
      Stack.SkipParms();
      return;
    }
    if (Function->NativeIndex || !ClaimsRemoteCall(this, Function, nullptr, &Stack)) {
      (this->*Entry)(Stack, Result);
      return;
    }
  }

  // The arguments are the expressions up to the end-of-parameters token.
  struct FCodeArguments {
    bool More(FFrame& Stack) const { return *Stack.Code != EX_EndFunctionParms; }
    void Read(FFrame& Stack, BYTE* Parm) const { Stack.StepOperand(Stack.Object, Parm, sizeof(QWORD)); }
    void End(FFrame& Stack) const {
      Stack.Code++;
      if (Stack.AtDebugInfo())
        Stack.Step(Stack.Object, nullptr);
    }
  };
  RunScriptCall(this, Stack, Result, Function, FCodeArguments());
}

void UObject::execVirtualFunction(FFrame& Stack, RESULT_DECL) {
  const FName Name = Stack.ReadName();
  CallFunction(Stack, Result, FindFunction(Name));
}
IMPLEMENT_FUNCTION(UObject, EX_VirtualFunction, execVirtualFunction)

void UObject::execFinalFunction(FFrame& Stack, RESULT_DECL) { CallFunction(Stack, Result, Stack.ReadFunction()); }
IMPLEMENT_FUNCTION(UObject, EX_FinalFunction, execFinalFunction)

void UObject::execGlobalFunction(FFrame& Stack, RESULT_DECL) {
  const FName Name = Stack.ReadName();
  CallFunction(Stack, Result, FindFunction(Name, 1));
}
IMPLEMENT_FUNCTION(UObject, EX_GlobalFunction, execGlobalFunction)

// A delegate bound to an object being destroyed is unbound first.
static void UnbindDeadDelegate(FScriptDelegate* Delegate) {
  if (Delegate->Object && Delegate->Object->IsPendingKill()) {
    Delegate->Object = nullptr;
    Delegate->FunctionName = NAME_None;
  }
}

// The delegate property and the name of the declared function, then the
// arguments: the bound object's function runs, or the declared function (the
// default body) on the context.
void UObject::execDelegateFunction(FFrame& Stack, RESULT_DECL) {
  UProperty* Property = Stack.ReadProperty();
  const FName DelegateName = Stack.ReadName();
  FScriptDelegate* Delegate = Property ? (FScriptDelegate*)((BYTE*)this + Property->Offset) : nullptr;
  if (Delegate)
    UnbindDeadDelegate(Delegate);
  if (Delegate && Delegate->Object)
    Delegate->Object->CallFunction(Stack, Result, Delegate->Object->FindFunction(Delegate->FunctionName));
  else
    CallFunction(Stack, Result, FindFunction(DelegateName));
}
IMPLEMENT_FUNCTION(UObject, EX_DelegateFunction, execDelegateFunction)

// Events and delegates raised from native code

// A null function (an event the script class lacks) does nothing.
void UObject::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  if (!GIsScriptable || !Function || (IsProbeEventName(Function->GetFName()) && !IsProbing(Function->GetFName())) ||
      IsPendingKill() || Function->NativeIndex ||
      ((Function->FunctionFlags & FUNC_Native) && ClaimsRemoteCall(this, Function, Parms, nullptr)))
    return;
  const Native Entry = Function->NativeEntry;
  if (!Entry)
    return;
  const FScriptCallScope Info(Function);
  const INT BlockSize = Info->BlockSize;
  BYTE* Block = (BYTE*)__builtin_alloca(BlockSize ? BlockSize : 16);
  const INT ParmsSize = Parms && Function->ParmsSize <= BlockSize ? Function->ParmsSize : 0;
  if (ParmsSize)
    appMemcpy(Block, Parms, ParmsSize);
  appMemzero(Block + ParmsSize, BlockSize - ParmsSize);
  FFrame NewStack(this, Function, 0, Block);
  // A function without a return value evaluates its return into a scratch.
  BYTE Scratch[SCRIPT_BUFFER_SIZE];
  appMemzero(Scratch, SCRIPT_BUFFER_ZEROED);
  void* const ReturnTo = Function->ReturnValueOffset != 0xFFFF && Function->ReturnValueOffset < BlockSize
                             ? (void*)(Block + Function->ReturnValueOffset)
                             : (void*)Scratch;
  (this->*Entry)(NewStack, ReturnTo);
  if (ParmsSize)
    appMemcpy(Parms, Block, ParmsSize);
  if (Info->NeedsCleanup)
    for (ConstructorLinkIterator It(Function); It; ++It)
      if (It->Offset >= Function->ParmsSize || !ParmsSize)
        It->DestroyValue(Block + It->Offset);
}

void UObject::ProcessDelegate(FName DelegateName, FScriptDelegate* Delegate, void* Parms, void* Result) {
  if (Delegate)
    UnbindDeadDelegate(Delegate);
  if (Delegate && Delegate->Object)
    Delegate->Object->ProcessEvent(Delegate->Object->FindFunction(Delegate->FunctionName), Parms, Result);
  else
    ProcessEvent(FindFunction(DelegateName), Parms, Result);
}

// Host rule: an event whose function the object's script class lacks is
// skipped; the caller's parameter record stays as it was filled (its return
// value zero).
void CallScriptEvent(UObject* Object, FName EventName, void* Parms) {
  if (!Object)
    return;
  const INT Index = EventName.GetIndex();
  if (Index >= NAME_PROBEMIN && Index < NAME_PROBEMAX && !Object->IsProbing(EventName))
    return;
  if (UFunction* Function = Object->FindFunction(EventName))
    Object->ProcessEvent(Function, Parms, nullptr);
}

// Console calls of script functions

UBOOL UObject::ScriptConsoleExec(const TCHAR* Cmd, FOutputDevice& Ar, UObject* Executor) {
  if (!GIsScriptable)
    return 0;
  // The word is read whole: a word longer than any function name is no call,
  // rather than cut down to the name of some other function and run.
  FString Word;
  const TCHAR* Line = Cmd;
  if (!ParseToken(Line, Word, 1) || Word.Len() >= 64)
    return 0;
  const FName Name(*Word, NameFindOnly);
  if (Name == NAME_None)
    return 0;
  UFunction* Function = FindFunction(Name);
  if (!Function || !(Function->FunctionFlags & FUNC_Exec))
    return 0;

  const INT BlockSize = (Function->ParmsSize + 15) & ~15;
  BYTE* Parms = (BYTE*)__builtin_alloca(BlockSize ? BlockSize : 16);
  appMemzero(Parms, BlockSize);
  UBOOL Failed = 0;
  INT Count = 0;
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Function); It && (It->PropertyFlags & (CPF_Parm | CPF_ReturnParm)) == CPF_Parm; ++It, Count++) {
    if (Count == 0 && Executor && It->IsA(UObjectProperty::StaticClass()) &&
        Executor->IsA(((UObjectProperty*)*It)->PropertyClass)) {
      *(UObject**)(Parms + It->Offset) = Executor;
      continue;
    }
    ParseNext(&Line);
    const TCHAR* Rest = It->ImportText(Line, Parms + It->Offset, PPF_Localized);
    if (!Rest) {
      if (!(It->PropertyFlags & CPF_OptionalParm)) {
        Ar.Logf(*LocalizeError("BadProperty", "Core"), Function->GetName(), It->GetName());
        Failed = 1;
      }
      break;
    }
    Line = Rest;
  }
  if (!Failed)
    ProcessEvent(Function, Parms, nullptr);
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Function); It && (It->PropertyFlags & (CPF_Parm | CPF_ReturnParm)) == CPF_Parm; ++It)
    It->DestroyValue(Parms + It->Offset);
  return 1;
}
