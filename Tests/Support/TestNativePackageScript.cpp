/*
 * Supplies a script object class whose natives can be reached by number or by name, and builders
 * that assemble classes, states and functions in memory. The natives that take arguments read them
 * from the bytecode in parameter order and finish the list with P_FINISH before they act. The
 * latent sleep spans two natives, which share SleepLeft and the state frame's LatentAction.
 * Classes come first, then the states and functions added to them; each addition links the owner
 * again so that it takes in the new field.
 */
#include "Tests/Support/TestNativePackageScript.h"

#include "Core/Foundation/Archive.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(UTestScriptObject)
IMPLEMENT_CLASS(UTestTrackedIntProperty)

// Script layout tables. TrackedArray's elements are tracked ints natively;
// script sees ints.

SCRIPT_LAYOUT_EMPTY(UTestTrackedIntProperty)

BEGIN_SCRIPT_LAYOUT(UTestScriptObject)
  SCRIPT_PROPERTY(A, CPF_Edit)
  SCRIPT_PROPERTY(B, CPF_Edit)
  SCRIPT_PROPERTY(C, CPF_Edit)
  SCRIPT_PROPERTY(F, CPF_Edit)
  SCRIPT_PROPERTY(Byte, CPF_Edit)
  SCRIPT_BOOL(Flags, bFlagA, ThisClass::bFlagA, CPF_Edit)
  SCRIPT_BOOL(Flags, bFlagB, ThisClass::bFlagB, CPF_Edit)
  SCRIPT_PROPERTY(Fixed, CPF_Edit)
  SCRIPT_PROPERTY(Many, CPF_Edit)
  SCRIPT_PROPERTY(Delegate, CPF_Edit)
  SCRIPT_PROPERTY(IntArray, CPF_Edit)
  SCRIPT_PROPERTY(TrackedArray, CPF_Edit)
  SCRIPT_PROPERTY(Str, CPF_Edit)
  SCRIPT_PROPERTY(Ref, CPF_Edit)
  SCRIPT_NATIVE(Recorded)
END_SCRIPT_LAYOUT(UTestScriptObject)

std::vector<INT>* UTestTrackedIntProperty::Destroyed = nullptr;

// Logs the int just before its slot is released, and does nothing while Destroyed is null. The
// vector belongs to whoever set the pointer; this class neither creates nor frees it.
void UTestTrackedIntProperty::DestroyValue(void* Dest) const {
  if (Destroyed)
    Destroyed->push_back(*(INT*)Dest);
}

// The native class

void UTestScriptObject::StaticConstructor() {
  // Properties are created last to first, so that A ends up at the head of the class's list.
  UClass* TheClass = GetClass();
  new (TheClass, "Ref", RF_Public) UObjectProperty(CPP_PROPERTY(Ref), "Test", CPF_Edit, UObject::StaticClass());
  new (TheClass, "Str", RF_Public) UStrProperty(CPP_PROPERTY(Str), "Test", CPF_Edit);
  UArrayProperty* Tracked =
      new (TheClass, "TrackedArray", RF_Public) UArrayProperty(CPP_PROPERTY(TrackedArray), "Test", CPF_Edit);
  // Inner is assigned by hand because this element property is made with its default constructor,
  // not the EC_CppProperty form used for IntArray below.
  Tracked->Inner = new (Tracked, "TrackedArray", RF_Public) UTestTrackedIntProperty;
  UArrayProperty* Array = new (TheClass, "IntArray", RF_Public) UArrayProperty(CPP_PROPERTY(IntArray), "Test", CPF_Edit);
  new (Array, "IntArray", RF_Public) UIntProperty(EC_CppProperty, 0, "Test", CPF_Edit);
  // The null signature leaves this delegate property without a declared function to match.
  new (TheClass, "Delegate", RF_Public) UDelegateProperty(CPP_PROPERTY(Delegate), "Test", CPF_Edit, nullptr);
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
  // Omitted arguments fall back to 42 and 7: no arguments give 42 * 100 + 7 = 4207, and passing
  // only 3 gives 307.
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
    // A false result means the loop was left from inside its body, so the native returns at once
    // and End is skipped.
    if (!Loop.RunBody())
      return;
  }
  // Reached when the items run out, and also when N is zero or negative and the body never ran.
  Loop.End();
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Count, execTestCount)

void UTestScriptObject::execTestSleep(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(Seconds);
  P_FINISH;
  // The native returns at once. The wait lies in LatentAction, which names the poll native by
  // number, so the object must have a state frame.
  SleepLeft = Seconds;
  GetStateFrame()->LatentAction = TESTNATIVE_PollSleep;
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Sleep, execTestSleep)

void UTestScriptObject::execTestPollSleep(FFrame& Stack, RESULT_DECL) {
  Polls++;
  // Result serves as input here: it points at the float to take off the remaining time. A sleep of
  // 1.0 polled with 0.5 each time leaves 0.5, then 0, and ends on the second poll.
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

void UTestScriptObject::execTestIncrement(FFrame& Stack, RESULT_DECL) {
  // The reference gives the address of the caller's variable, so the increment is seen there and
  // no result is returned.
  P_GET_INT_REF(V);
  P_FINISH;
  *V += 1;
}
IMPLEMENT_FUNCTION(UTestScriptObject, TESTNATIVE_Increment, execTestIncrement)

FNativeEntry GTestPkgUTestScriptObjectNatives[] = {
    MAP_NATIVE(UTestScriptObject, execTestAdd)
    MAP_NATIVE(UTestScriptObject, execTestOptional)
    MAP_NATIVE(UTestScriptObject, execTestMultiply)
    MAP_NATIVE(UTestScriptObject, execTestCount)
    MAP_NATIVE(UTestScriptObject, execTestSleep)
    MAP_NATIVE(UTestScriptObject, execTestPollSleep)
    MAP_NATIVE(UTestScriptObject, execTestRecord)
    MAP_NATIVE(UTestScriptObject, execTestIncrement)
    {nullptr, nullptr},
};

// The search is given no length, so the pair of null pointers has to stay the last entry of the
// table.
Native* FindTestPkgUTestScriptObjectNative(const TCHAR* Name) {
  return FindNativeEntry(GTestPkgUTestScriptObjectNatives, Name);
}

// Builders

UClass* MakeTestScriptClass(const TCHAR* Name, UClass* Super) {
  if (!Super)
    Super = UTestScriptObject::StaticClass();
  // The new class shares its parent's outer, which places it in the same package.
  UClass* Class = new (Super->GetOuter(), FName(Name), RF_Public | RF_Transient) UClass(Super);
  // Flags are inherited except the abstract one, so objects can be created even when the parent is
  // abstract.
  Class->ClassFlags = Super->ClassFlags & ~CLASS_Abstract;
  Class->IgnoreMask = ~(QWORD)0;
  Class->ProbeMask = 0;
  Class->LabelTableOffset = 0xFFFF;
  Class->BuildDefaults();
  Class->Link(GArchiveDummySave, 0);
  return Class;
}

UTestScriptObject* NewTestScriptObject(UClass* Class, const TCHAR* Name) {
  // The cast is unchecked: Class has to be UTestScriptObject or derive from it.
  UTestScriptObject* Object = (UTestScriptObject*)UObject::StaticConstructObject(
      Class, UObject::GetTransientOuter(), FName(Name), 0, nullptr, nullptr, nullptr);
  // Creates the state frame that the latent natives reach through GetStateFrame.
  Object->InitExecution();
  return Object;
}

UState* AddTestState(UClass* Class, const TCHAR* Name, UState* SuperState, DWORD StateFlags) {
  UState* State = new (Class, FName(Name), RF_Public) UState(SuperState);
  State->IgnoreMask = ~(QWORD)0;
  State->ProbeMask = 0;
  State->StateFlags = (_WORD)StateFlags;
  State->LabelTableOffset = 0xFFFF;
  // The state is linked on its own first; the class is linked again below, once its child list
  // includes the state.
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
  // An empty vector may return a null data pointer, which must not be passed to a memory copy.
  if (!Code.empty())
    appMemcpy(Struct->Script.GetData(), Code.data(), Code.size());
}

FTestScriptFunction::FTestScriptFunction(UStruct* InOwner, const TCHAR* Name, DWORD FunctionFlags, _WORD NativeIndex)
    : Owner(InOwner) {
  // The function has its owner as outer from the start, but joins the owner's child list only in
  // Finish.
  Function = new (InOwner, FName(Name), RF_Public) UFunction((UFunction*)nullptr);
  Function->FunctionFlags = FunctionFlags;
  Function->NativeIndex = NativeIndex;
}

// Flags are used as given, so an array parameter needs CPF_Parm from the caller, which Param would
// add by itself.
UArrayProperty* FTestScriptFunction::IntArray(const TCHAR* Name, DWORD Flags) {
  UArrayProperty* Array = Add<UArrayProperty>(Name, Flags, 1);
  Array->Inner = new (Array, FName(Name), RF_Public) UIntProperty;
  return Array;
}

UFunction* FTestScriptFunction::Finish() {
  // The list is rebuilt from Properties, so parameters, return value and locals keep the order in
  // which they were declared.
  UField** Link = &Function->FirstChild;
  for (UProperty* Property : Properties) {
    *Link = Property;
    Link = &Property->Next;
  }
  *Link = nullptr;
  // Layout needs the complete property list, and binding comes after the constructor has set the
  // function flags and native number.
  Function->Link(GArchiveDummySave, 1);
  Function->ComputeParms();
  Function->Bind();
  // Functions go to the front of the owner's list, whereas AddTestState appends. Call Finish once
  // per function: repeating it while the function is still at the head would make Next point back
  // at the function itself.
  Function->Next = Owner->FirstChild;
  Owner->FirstChild = Function;
  Owner->Link(GArchiveDummySave, 0);
  return Function;
}

void RegisterTestNativePackageScript() {
  UTestTrackedIntProperty::StaticClass();
  UTestScriptObject::StaticClass();
}
