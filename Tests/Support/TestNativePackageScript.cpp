#include "TestNativePackageScript.h"

#include "Archive.h"
#include "Package.h"

IMPLEMENT_CLASS(UTestArrayProperty)
IMPLEMENT_CLASS(UTestRawProperty)
IMPLEMENT_CLASS(UTestScriptObject)

// ----------------------------------------------------------------------------
// Property stand-ins

typedef FArrayBase<_WORD, 65504> FTestScriptArray;

void UTestArrayProperty::Link(FArchive& Ar, UProperty* Prev) { LinkAligned(sizeof(FTestScriptArray), 8); }

UBOOL UTestArrayProperty::Identical(const void* A, const void* B) const {
  const FTestScriptArray* ArrayA = (const FTestScriptArray*)A;
  const FTestScriptArray* ArrayB = (const FTestScriptArray*)B;
  const INT NumB = ArrayB ? ArrayB->Num() : 0;
  if (ArrayA->Num() != NumB)
    return 0;
  for (INT i = 0; i < NumB; i++)
    if (!Inner->Identical((const BYTE*)ArrayA->GetData() + i * Inner->ElementSize,
                          (const BYTE*)ArrayB->GetData() + i * Inner->ElementSize))
      return 0;
  return 1;
}

void UTestArrayProperty::CopySingleValue(void* Dest, void* Src, UObject* SubobjectRoot) const {
  FTestScriptArray* To = (FTestScriptArray*)Dest;
  FTestScriptArray* From = (FTestScriptArray*)Src;
  if (To == From)
    return;
  DestroyValue(Dest);
  if (!From->Num())
    return;
  To->AddZeroed(Inner->ElementSize, From->Num());
  for (INT i = 0; i < From->Num(); i++)
    Inner->CopySingleValue((BYTE*)To->GetData() + i * Inner->ElementSize,
                           (BYTE*)From->GetData() + i * Inner->ElementSize);
}

void UTestArrayProperty::DestroyValue(void* Dest) const {
  FTestScriptArray* Array = (FTestScriptArray*)Dest;
  for (INT i = 0; i < Array->Num(); i++)
    Inner->DestroyValue((BYTE*)Array->GetData() + i * Inner->ElementSize);
  Array->Empty(Inner->ElementSize);
}

UBOOL UTestRawProperty::Identical(const void* A, const void* B) const {
  static const BYTE Zero[256] = {};
  return appMemcmp(A, B ? B : Zero, ElementSize) == 0;
}

// ----------------------------------------------------------------------------
// The native class

// A property of one of the stand-in kinds at a native offset.
template <class T>
static T* AddNativeProperty(UClass* Class, const TCHAR* Name, INT Offset, INT ElementSize, DWORD Flags) {
  T* Property = new (Class, FName(Name), RF_Public) T;
  Property->Offset = (_WORD)Offset;
  Property->ElementSize = (_WORD)ElementSize;
  Property->ArrayCount = 1;
  Property->PropertyFlags = (_WORD)Flags;
  Class->AddCppProperty(Property);
  return Property;
}

void UTestScriptObject::StaticConstructor() {
  UClass* TheClass = GetClass();
  UTestArrayProperty* Array = AddNativeProperty<UTestArrayProperty>(
      TheClass, "IntArray", (INT)((BYTE*)&IntArray - (BYTE*)this), sizeof(FTestScriptArray), CPF_Edit | CPF_NeedCtorLink);
  UIntProperty* Inner = new (Array, "IntArray", RF_Public) UIntProperty;
  Inner->ElementSize = sizeof(INT);
  Array->Inner = Inner;
  AddNativeProperty<UTestRawProperty>(TheClass, "Delegate", (INT)((BYTE*)&Delegate - (BYTE*)this),
                                      sizeof(FScriptDelegate), CPF_Edit);
  UIntProperty* ManyProperty = new (TheClass, "Many", RF_Public) UIntProperty(CPP_PROPERTY(Many), "Test", CPF_Edit);
  ManyProperty->ArrayCount = MANY_COUNT;
  UIntProperty* FixedProperty = new (TheClass, "Fixed", RF_Public) UIntProperty(CPP_PROPERTY(Fixed), "Test", CPF_Edit);
  FixedProperty->ArrayCount = 4;
  new (TheClass, "bFlagB", RF_Public) UBoolProperty(CPP_PROPERTY(Flags), bFlagB, "Test", CPF_Edit);
  new (TheClass, "bFlagA", RF_Public) UBoolProperty(CPP_PROPERTY(Flags), bFlagA, "Test", CPF_Edit);
  new (TheClass, "Byte", RF_Public) UByteProperty(CPP_PROPERTY(Byte), "Test", CPF_Edit);
  new (TheClass, "F", RF_Public) UFloatProperty(CPP_PROPERTY(F), "Test", CPF_Edit);
  new (TheClass, "C", RF_Public) UIntProperty(CPP_PROPERTY(C), "Test", CPF_Edit);
  new (TheClass, "B", RF_Public) UIntProperty(CPP_PROPERTY(B), "Test", CPF_Edit);
  new (TheClass, "A", RF_Public) UIntProperty(CPP_PROPERTY(A), "Test", CPF_Edit);
  A = 1;
  B = 2;
}

void UTestScriptObject::execTestAdd(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(X);
  P_GET_INT(Y);
  P_FINISH;
  *(INT*)Result = X + Y;
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Add, execTestAdd)

void UTestScriptObject::execTestOptional(FFrame& Stack, RESULT_DECL) {
  P_GET_INT_OPTX(X, 42);
  P_GET_INT_OPTX(Y, 7);
  P_FINISH;
  *(INT*)Result = X * 100 + Y;
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Optional, execTestOptional)

void UTestScriptObject::execTestMultiply(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(X);
  P_GET_INT(Y);
  P_FINISH;
  *(INT*)Result = X * Y;
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Multiply, execTestMultiply)

void UTestScriptObject::execTestCount(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(N);
  P_GET_INT_REF(I);
  P_FINISH;
  FScriptIterator Loop(Stack);
  for (INT Item = 0; Item < N; Item++) {
    *I = Item;
    if (!Loop.RunBody())
      return;
  }
  Loop.End();
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Count, execTestCount)

void UTestScriptObject::execTestSleep(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Seconds);
  P_FINISH;
  SleepLeft = Seconds;
  GetStateFrame()->LatentAction = TESTNATIVE_PollSleep;
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Sleep, execTestSleep)

void UTestScriptObject::execTestPollSleep(FFrame& Stack, RESULT_DECL) {
  Polls++;
  SleepLeft -= *(FLOAT*)Result;
  if (SleepLeft <= 0.f)
    GetStateFrame()->LatentAction = 0;
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_PollSleep, execTestPollSleep)

void UTestScriptObject::execTestRecord(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(V);
  P_FINISH;
  Recorded.AddItem(V);
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Record, execTestRecord)

FNativeEntry GTestPkgUTestScriptObjectNatives[] = {
    MAP_NATIVE(UTestScriptObject, execTestAdd)
    MAP_NATIVE(UTestScriptObject, execTestOptional)
    MAP_NATIVE(UTestScriptObject, execTestMultiply)
    MAP_NATIVE(UTestScriptObject, execTestCount)
    MAP_NATIVE(UTestScriptObject, execTestSleep)
    MAP_NATIVE(UTestScriptObject, execTestPollSleep)
    MAP_NATIVE(UTestScriptObject, execTestRecord)
    {nullptr, nullptr},
};

Native* FindTestPkgUTestScriptObjectNative(const TCHAR* Name) {
  return FindNativeEntry(GTestPkgUTestScriptObjectNatives, Name);
}

// ----------------------------------------------------------------------------
// Builders

UClass* MakeTestScriptClass(const TCHAR* Name) {
  UClass* Super = UTestScriptObject::StaticClass();
  UClass* Class = new (Super->GetOuter(), FName(Name), RF_Public | RF_Transient) UClass(Super);
  Class->ClassFlags = Super->ClassFlags & ~CLASS_Abstract;
  Class->IgnoreMask = ~(QWORD)0;
  Class->ProbeMask = 0;
  Class->LabelTableOffset = 0xFFFF;
  Class->BuildDefaults();
  Class->Link(GArchiveDummySave, 0);
  return Class;
}

UTestScriptObject* NewTestScriptObject(UClass* Class, const TCHAR* Name) {
  UTestScriptObject* Object = (UTestScriptObject*)UObject::StaticConstructObject(
      Class, UObject::GetTransientOuter(), FName(Name), 0, nullptr, nullptr, nullptr);
  Object->InitExecution();
  return Object;
}

UState* AddTestState(UClass* Class, const TCHAR* Name, UState* SuperState, DWORD StateFlags) {
  UState* State = new (Class, FName(Name), RF_Public) UState(SuperState);
  State->IgnoreMask = ~(QWORD)0;
  State->ProbeMask = 0;
  State->StateFlags = (_WORD)StateFlags;
  State->LabelTableOffset = 0xFFFF;
  State->Link(GArchiveDummySave, 0);
  // Appended after the class's existing fields, so the first state added is
  // the first found.
  UField** Tail = &Class->FirstChild;
  while (*Tail)
    Tail = &(*Tail)->Next;
  *Tail = State;
  State->Next = nullptr;
  Class->Link(GArchiveDummySave, 0);
  return State;
}

void SetScript(UStruct* Struct, const std::vector<BYTE>& Code) {
  Struct->Script.Empty();
  Struct->Script.Add((INT)Code.size());
  if (!Code.empty())
    appMemcpy(Struct->Script.GetData(), Code.data(), Code.size());
}

FTestScriptFunction::FTestScriptFunction(UStruct* InOwner, const TCHAR* Name, DWORD FunctionFlags, _WORD NativeIndex)
    : Owner(InOwner) {
  Function = new (InOwner, FName(Name), RF_Public) UFunction((UFunction*)nullptr);
  Function->FunctionFlags = FunctionFlags;
  Function->NativeIndex = NativeIndex;
}

UTestArrayProperty* FTestScriptFunction::IntArray(const TCHAR* Name, DWORD Flags) {
  UTestArrayProperty* Array = Add<UTestArrayProperty>(Name, Flags | CPF_NeedCtorLink, 1);
  UIntProperty* Inner = new (Array, FName(Name), RF_Public) UIntProperty;
  Inner->ElementSize = sizeof(INT);
  Array->Inner = Inner;
  return Array;
}

UFunction* FTestScriptFunction::Finish() {
  UField** Link = &Function->FirstChild;
  for (UProperty* Property : Properties) {
    *Link = Property;
    Link = &Property->Next;
  }
  *Link = nullptr;
  Function->Link(GArchiveDummySave, 1);
  Function->ComputeParms();
  Function->Bind();
  Function->Next = Owner->FirstChild;
  Owner->FirstChild = Function;
  Owner->Link(GArchiveDummySave, 0);
  return Function;
}

void RegisterTestNativePackageScript() {
  UTestArrayProperty::StaticClass();
  UTestRawProperty::StaticClass();
  UTestScriptObject::StaticClass();
}
