// Object and class casts, the conversion token, object creation and deletion,
// struct comparison, the class test native and the iterator protocol.
#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Core/Script/Frame.h"

void UObject::execDynamicCast(FFrame& Stack, RESULT_DECL) {
  UClass* ToClass = Stack.ReadClass();
  UObject* Value = nullptr;
  Stack.Step(Stack.Object, &Value);
  *(UObject**)Result = ToClass && Value && Value->IsA(ToClass) ? Value : nullptr;
}
IMPLEMENT_FUNCTION(UObject, EX_DynamicCast, execDynamicCast)

void UObject::execMetaCast(FFrame& Stack, RESULT_DECL) {
  UClass* MetaClass = Stack.ReadClass();
  UObject* Value = nullptr;
  Stack.Step(Stack.Object, &Value);
  const UBOOL IsClass = MetaClass && Value && Value->IsA(UClass::StaticClass()) && ((UClass*)Value)->IsChildOf(MetaClass);
  *(UObject**)Result = IsClass ? Value : nullptr;
}
IMPLEMENT_FUNCTION(UObject, EX_MetaCast, execMetaCast)

// The code byte indexes the conversion table; code 255 lies outside it and is
// taken as unassigned.
void UObject::execPrimitiveCast(FFrame& Stack, RESULT_DECL) {
  const BYTE Code = *Stack.Code++;
  UObject* Self = Stack.Object;
  if (Code < MAX_CASTS)
    (Self->*GCasts[Code])(Stack, Result);
  else
    Self->execUndefined(Stack, Result);
}
IMPLEMENT_FUNCTION(UObject, EX_PrimitiveCast, execPrimitiveCast)

void UObject::execNew(FFrame& Stack, RESULT_DECL) {
  UObject* NewOuter = nullptr;
  FString NewName;
  INT NewFlags = 0;
  UClass* NewClass = nullptr;
  Stack.Step(Stack.Object, &NewOuter);
  Stack.Step(Stack.Object, &NewName);
  Stack.Step(Stack.Object, &NewFlags);
  Stack.Step(Stack.Object, &NewClass);
  if (!NewOuter)
    NewOuter = GetTransientOuter();
  const FName Name = NewName.Len() ? FName(*NewName, NameFindOrAdd) : FName(NAME_None);
  const DWORD Flags = (DWORD)NewFlags & 0x784085;
  UObject* Made = nullptr;
  if (NewClass && NewClass->IsA(UClass::StaticClass())) {
    FFrame::LogDevice.Frame = &Stack;
    Made = StaticConstructObject(NewClass, NewOuter, Name, Flags, nullptr, &FFrame::LogDevice);
  } else {
    Stack.Logf("New: no class to make %s of", *NewName);
  }
  *(UObject**)Result = Made;
}
IMPLEMENT_FUNCTION(UObject, EX_New, execNew)

// Destroys an object and frees it at once. An object whose code is running in
// this call chain, and a natively registered object, are only destroyed: their
// memory is still in use, so garbage collection frees it later.
void UObject::execdelete(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UObject, Victim);
  P_FINISH;
  if (!Victim)
    return;
  UBOOL InUse = (Victim->GetFlags() & RF_Native) != 0 || Victim == this;
  for (FFrame* Frame = &Stack; Frame && !InUse; Frame = Frame->PreviousFrame)
    InUse = Frame->Object == Victim;
  Victim->ConditionalDestroy();
  if (InUse) {
    Stack.Logf("delete: %s is in use; it is destroyed and left to garbage collection", Victim->GetName());
    Victim->SetFlags(RF_EliminateObject);
    return;
  }
  delete Victim;
}
IMPLEMENT_FUNCTION(UObject, -1, execdelete)

// Every property of the struct and its parents, every element, by its own
// comparison.
static UBOOL ScriptStructCompare(UStruct* Struct, const BYTE* A, const BYTE* B) {
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(Struct); It; ++It)
    for (INT i = 0; i < It->ArrayCount; i++)
      if (!It->Matches(A, B, i))
        return 0;
  return 1;
}

static UBOOL StructCompareOperands(UObject* Context, FFrame& Stack) {
  UStruct* Struct = Stack.ReadStruct();
  const INT Size = Struct ? (Struct->GetPropertiesSize() + 15) & ~15 : SCRIPT_BUFFER_SIZE;
  BYTE* A = (BYTE*)__builtin_alloca(Size ? Size : 16);
  BYTE* B = (BYTE*)__builtin_alloca(Size ? Size : 16);
  appMemzero(A, Size);
  appMemzero(B, Size);
  Stack.Step(Stack.Object, A);
  Stack.Step(Stack.Object, B);
  return Struct ? ScriptStructCompare(Struct, A, B) : 0;
}

void UObject::execStructCmpEq(FFrame& Stack, RESULT_DECL) {
  *(DWORD*)Result = StructCompareOperands(this, Stack) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(UObject, EX_StructCmpEq, execStructCmpEq)

void UObject::execStructCmpNe(FFrame& Stack, RESULT_DECL) {
  *(DWORD*)Result = StructCompareOperands(this, Stack) ? 0 : SCRIPT_TRUE;
}
IMPLEMENT_FUNCTION(UObject, EX_StructCmpNe, execStructCmpNe)

void UObject::execClassIsChildOf(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UClass, TestClass);
  P_GET_OBJECT(UClass, ParentClass);
  P_FINISH;
  *(DWORD*)Result = TestClass && ParentClass && TestClass->IsChildOf(ParentClass) ? SCRIPT_TRUE : 0;
}
IMPLEMENT_FUNCTION(UObject, 258, execClassIsChildOf)

// Iterators: the token does nothing; the iterator native that follows runs the
// loop over the statements after its end offset.

void UObject::execIterator(FFrame& Stack, RESULT_DECL) {}
IMPLEMENT_FUNCTION(UObject, EX_Iterator, execIterator)

FScriptIterator::FScriptIterator(FFrame& InStack) : Stack(InStack), EndOffset(InStack.ReadWord()), StartCode(InStack.Code) {}

bool FScriptIterator::RunBody() {
  BYTE Buffer[SCRIPT_BUFFER_SIZE];
  appMemzero(Buffer, SCRIPT_BUFFER_ZEROED);
  Stack.Code = StartCode;
  while (*Stack.Code != EX_IteratorExit && *Stack.Code != EX_IteratorNext)
    Stack.Step(Stack.Object, Buffer);
  return *Stack.Code++ == EX_IteratorNext;
}

void FScriptIterator::End() { Stack.Code = Stack.Node->Script.GetData() + EndOffset + 1; }
