// Script-machine tests: a native class of "TestPkg" with natives reached by
// number (one-byte and extended tokens, a latent native with its poll, an
// iterator), and helpers that build script classes, states and functions in
// code, whose bytecode the tests assemble.
#pragma once

#include <vector>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"

// Native numbers of the test natives. None of them is a number the program's
// own packages register.
enum ETestNative {
  TESTNATIVE_Add = 240,        // int TestAdd(int A, int B): one-byte token 0xF0
  TESTNATIVE_Optional = 241,   // int TestOptional(optional int A = 42, optional int B = 7): A * 100 + B
  TESTNATIVE_Multiply = 496,   // int TestMultiply(int A, int B): extended token 0x61 0xF0
  TESTNATIVE_Count = 197,      // iterator TestCount(int N, out int I): I = 0 .. N-1
  TESTNATIVE_Sleep = 3001,     // latent TestSleep(float Seconds); its poll is 3000
  TESTNATIVE_PollSleep = 3000,
  TESTNATIVE_Record = 3002,    // TestRecord(int V): appends V to Recorded
  TESTNATIVE_Increment = 3003, // TestIncrement(out int V): V += 1
};

// An int property that records the values it destroys (the order in which
// array elements are released).
class UTestTrackedIntProperty : public UIntProperty {
  DECLARE_CLASS(UTestTrackedIntProperty, UIntProperty, CLASS_IsAUProperty, "TestPkg")

public:
  UTestTrackedIntProperty() {}
  void DestroyValue(void* Dest) const override;
  // The destroyed values, in order; recorded while not null.
  static std::vector<INT>* Destroyed;
};

class UTestScriptObject : public UObject {
  DECLARE_CLASS(UTestScriptObject, UObject, 0, "TestPkg")

public:
  enum { bFlagA = 0x80000000, bFlagB = 0x40000000 };
  enum { MANY_COUNT = 20 };

  INT A;
  INT B;
  INT C;
  FLOAT F;
  BYTE Byte;
  DWORD Flags;
  INT Fixed[4];
  INT Many[MANY_COUNT];
  FScriptDelegate Delegate;
  TArrayNoInit<INT> IntArray;
  TArrayNoInit<INT> TrackedArray;  // elements of UTestTrackedIntProperty
  FStringNoInit Str;
  UObject* Ref;

  // Native state (no properties).
  UBOOL PendingKill;
  FLOAT SleepLeft;
  INT Polls;
  TArrayNoInit<INT> Recorded;

  UTestScriptObject() {}
  void StaticConstructor();
  UBOOL IsPendingKill() override { return PendingKill; }
  void ProcessState(FLOAT DeltaSeconds) override { RunStateCode(this, DeltaSeconds); }

  DECLARE_FUNCTION(execTestAdd);
  DECLARE_FUNCTION(execTestOptional);
  DECLARE_FUNCTION(execTestMultiply);
  DECLARE_FUNCTION(execTestCount);
  DECLARE_FUNCTION(execTestSleep);
  DECLARE_FUNCTION(execTestPollSleep);
  DECLARE_FUNCTION(execTestRecord);
  DECLARE_FUNCTION(execTestIncrement);
};

// The by-name table of the test class and its finder.
extern FNativeEntry GTestPkgUTestScriptObjectNatives[];
Native* FindTestPkgUTestScriptObjectNative(const TCHAR* Name);

// A fresh script class deriving from Super (UTestScriptObject when null;
// every probe event permitted, none handled), so each test builds its own
// functions and states.
UClass* MakeTestScriptClass(const TCHAR* Name, UClass* Super = nullptr);
// An object of a test script class with a state frame.
UTestScriptObject* NewTestScriptObject(UClass* Class, const TCHAR* Name);
// A state of a class: every probe event permitted, no label table.
UState* AddTestState(UClass* Class, const TCHAR* Name, UState* SuperState = nullptr, DWORD StateFlags = 0);
// Replaces a struct's bytecode.
void SetScript(UStruct* Struct, const std::vector<BYTE>& Code);
// The in-memory handle of an object operand.
inline DWORD Handle(const UObject* Object) { return UObject::GetObjectHandle(Object); }

// Builds a function in code: parameters, return value and locals in
// declaration order, then Finish lays it out, binds it and adds it to its owner
// (a class or state).
class FTestScriptFunction {
public:
  FTestScriptFunction(UStruct* InOwner, const TCHAR* Name, DWORD FunctionFlags = 0, _WORD NativeIndex = 0);

  template <class T>
  T* Param(const TCHAR* Name, DWORD ExtraFlags = 0, INT ArrayCount = 1) {
    return Add<T>(Name, CPF_Parm | ExtraFlags, ArrayCount);
  }
  template <class T>
  T* Return(const TCHAR* Name = "ReturnValue") {
    return Add<T>(Name, CPF_Parm | CPF_ReturnParm, 1);
  }
  template <class T>
  T* Local(const TCHAR* Name, DWORD Flags = 0, INT ArrayCount = 1) {
    return Add<T>(Name, Flags, ArrayCount);
  }
  // An array parameter or local: its inner property is an int.
  UArrayProperty* IntArray(const TCHAR* Name, DWORD Flags);

  UFunction* Finish();
  UFunction* Function;

private:
  template <class T>
  T* Add(const TCHAR* Name, DWORD Flags, INT ArrayCount) {
    T* Property = new (Function, FName(Name), RF_Public) T;
    Property->PropertyFlags = (_WORD)Flags;
    Property->ArrayCount = (_WORD)ArrayCount;
    Properties.push_back(Property);
    return Property;
  }

  UStruct* Owner;
  std::vector<UProperty*> Properties;
};

// Touches every class of the test package's script part.
void RegisterTestNativePackageScript();
