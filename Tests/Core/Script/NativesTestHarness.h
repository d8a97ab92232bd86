// Runs built-in natives through assembled bytecode: each case is one native
// call whose operands are constant tokens or the test tokens below, evaluated
// in a frame on a UNativesTestObject.
//
// Test tokens (natives of the test class at fixed numbers):
//   Place(Slot, Size, Owned): a variable of Size bytes in the object's slot
//     Slot; it publishes the slot's address as the place, copies its value
//     when a value is asked for, and names the object as its holder when Owned
//     (so that assignment operators tell the object).
//   Raw(bytes): a value copied from the code (quaternions, colours).
//   Curve(Index): a copy of one of the test curves.
//   CountBool() / CountString(): native calls that count their runs and give
//     the bool word 1 (a true that is not 0x80000000) or the text "x".
#pragma once

#include "Core/Object/Class.h"
#include "Core/Foundation/MathCurve.h"
#include "Core/Foundation/MathTypes.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tests/Support/TestNativePackageScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

enum {
  NATIVE_TestPlace = 3500,
  NATIVE_TestRaw = 3501,
  NATIVE_TestCurve = 3502,
  NATIVE_TestCountBool = 3503,
  NATIVE_TestCountString = 3504,
  NATIVE_TestByName = 3505,  // where CallNamed puts a native found by name
};

class UNativesTestObject : public UObject {
  DECLARE_CLASS(UNativesTestObject, UObject, 0, "TestPkg")

public:
  enum { NUM_SLOTS = 8, SLOT_SIZE = 64 };

  // Properties reached by name: public and settable, public and editable,
  // not public, and one whose text is as long as its value says.
  INT Plain;
  INT Editable;
  INT Hidden;
  FLOAT Ratio;
  INT LongText;

  alignas(16) BYTE Slots[NUM_SLOTS][SLOT_SIZE];
  INT NetDirtyCount;
  INT RunCount;
  INT RunCountAtNetDirty;  // RunCount when NetDirty was last called

  UNativesTestObject() {}
  void StaticConstructor();
  void NetDirty(UProperty* Property) override {
    NetDirtyCount++;
    RunCountAtNetDirty = RunCount;
  }

  DECLARE_FUNCTION(execTestPlace);
  DECLARE_FUNCTION(execTestRaw);
  DECLARE_FUNCTION(execTestCurve);
  DECLARE_FUNCTION(execTestCountBool);
  DECLARE_FUNCTION(execTestCountString);

  template <class T>
  T& Slot(INT Index) {
    return *reinterpret_cast<T*>(Slots[Index]);
  }
};

// The curves that Curve(Index) copies: 0 has no point, 1 the point (0, 5),
// 2 the points (0, 10), (1, 20), (2, 0), 3 the points (1, 5), (1, 9), (2, 3).
const FInterpCurve& NativesTestCurve(INT Index);

// Emits one operand expression.
typedef std::function<void(FScriptAssembler&)> FOperand;

namespace NativesTest {

// The high bit of a DWORD, the bit pattern the natives tests mark values with.
constexpr DWORD T = 0x80000000u;

inline FOperand Int(INT V) { return [V](FScriptAssembler& A) { A.IntConst(V); }; }
inline FOperand Flt(FLOAT V) { return [V](FScriptAssembler& A) { A.FloatConst(V); }; }
inline FOperand Byte(BYTE V) { return [V](FScriptAssembler& A) { A.ByteConst(V); }; }
// A bool operand holding any word (an int constant is the same four bytes).
inline FOperand Bool(DWORD Word) { return [Word](FScriptAssembler& A) { A.IntConst((INT)Word); }; }
inline FOperand True() { return [](FScriptAssembler& A) { A.True(); }; }
inline FOperand False() { return [](FScriptAssembler& A) { A.False(); }; }
inline FOperand Vec(FLOAT X, FLOAT Y, FLOAT Z) { return [=](FScriptAssembler& A) { A.VectorConst(X, Y, Z); }; }
inline FOperand Vec(const FVector& V) { return Vec(V.X, V.Y, V.Z); }
inline FOperand Rot(INT P, INT Y, INT R) { return [=](FScriptAssembler& A) { A.RotationConst(P, Y, R); }; }
inline FOperand Str(const char* Text) { return [Text](FScriptAssembler& A) { A.StringConst(Text); }; }
inline FOperand Name(const char* Text) { return [Text](FScriptAssembler& A) { A.NameConst(FScriptName(Text)); }; }
inline FOperand Obj(const UObject* Object) {
  return [Object](FScriptAssembler& A) {
    if (Object)
      A.ObjectConst(FScriptObject(UObject::GetObjectHandle(Object)));
    else
      A.NoObject();
  };
}
// An omitted optional argument.
inline FOperand Omit() { return [](FScriptAssembler& A) { A.Nothing(); }; }
inline FOperand Place(BYTE Slot, BYTE Size, bool Owned = false) {
  return [=](FScriptAssembler& A) { A.NativeCall(NATIVE_TestPlace).Byte(Slot | (Owned ? 0x80 : 0)).Byte(Size); };
}
template <class T>
FOperand Raw(const T& Value) {
  return [Value](FScriptAssembler& A) {
    BYTE Bytes[sizeof(T)];
    memcpy(Bytes, &Value, sizeof(T));
    A.NativeCall(NATIVE_TestRaw).Byte((BYTE)sizeof(T));
    for (BYTE B : Bytes) A.Byte(B);
  };
}
inline FOperand Curve(BYTE Index) { return [Index](FScriptAssembler& A) { A.NativeCall(NATIVE_TestCurve).Byte(Index); }; }
inline FOperand CountBool() { return [](FScriptAssembler& A) { A.NativeCall(NATIVE_TestCountBool).EndParms(); }; }
inline FOperand CountString() { return [](FScriptAssembler& A) { A.NativeCall(NATIVE_TestCountString).EndParms(); }; }

// The call of a native: its number, the operands, the end of parameters.
inline void EmitCall(FScriptAssembler& A, INT Native, const std::vector<FOperand>& Args) {
  A.NativeCall(Native);
  for (const FOperand& Arg : Args) Arg(A);
  A.EndParms();
}

// The in-memory form, names resolved through the global name table, with one
// byte (a no-value token) after the end so that a look past the expression
// stays inside the buffer.
std::vector<BYTE> Assemble(const FScriptAssembler& A);

// The test environment of every native test: the core started, the sine table
// built, a fresh test object with zeroed slots and counters.
class NativesTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Steps one expression of the code into Result; checks that the expression
  // used every byte of the code. The code runs on the test object, or on
  // Target (as bytecode of Target's class).
  void Run(const FScriptAssembler& A, void* Result) { RunOn(Object, A, Result); }
  void RunOn(UObject* Target, const FScriptAssembler& A, void* Result);

  // One native call, its value returned.
  template <class T>
  T Call(INT Native, const std::vector<FOperand>& Args) {
    FScriptAssembler A;
    EmitCall(A, Native, Args);
    T Result{};
    Run(A, &Result);
    return Result;
  }

  // A native found by name ("intUObjectexec" + Function), called through a
  // spare number, on the test object or on Target.
  template <class T>
  T CallNamed(const char* Function, const std::vector<FOperand>& Args) {
    return CallNamedOn<T>(Object, Function, Args);
  }
  template <class T>
  T CallNamedOn(UObject* Target, const char* Function, const std::vector<FOperand>& Args) {
    T Result{};
    if (InstallNamed(Function)) {
      FScriptAssembler A;
      EmitCall(A, NATIVE_TestByName, Args);
      RunOn(Target, A, &Result);
    }
    return Result;
  }
  bool InstallNamed(const char* Function);

  UNativesTestObject* Object = nullptr;
  FInterpCurveInit Curves[4];
  Native SavedByName = nullptr;
};

}  // namespace NativesTest
