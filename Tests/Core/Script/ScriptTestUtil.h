// Shared pieces of the script-machine tests: a fixture with a fresh script
// class and object, a capture of script reports, operand helpers for the
// assembler, and a way to evaluate one expression.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/CoreInit.h"
#include "Core/Script/Frame.h"
#include "Tools/ScriptKit/ScriptAssembler.h"
#include "Tests/Support/TestNativePackageScript.h"
#include "Tests/Support/LogCapture.h"

// A name operand in both forms.
inline FScriptName N(const char* Text) { return FScriptName(Text, FName(Text, NameFindOrAdd).GetIndex()); }
// An object operand (its handle).
inline FScriptObject O(const UObject* Object) { return FScriptObject(Handle(Object)); }

class ScriptTest : public testing::Test {
public:
  void SetUp() override {
    GIsScriptable = 1;
    GLineNo = INDEX_NONE;
    FFrame::LogDevice.Forward = &Log;
    const std::string Name = std::string("Script_") + testing::UnitTest::GetInstance()->current_test_info()->name();
    Class = MakeTestScriptClass(Name.c_str());
    Obj = NewTestScriptObject(Class, "Obj");
  }
  void TearDown() override { FFrame::LogDevice.Forward = nullptr; }

  // A function of the test class whose body is the assembled code.
  UFunction* Script(FTestScriptFunction& Builder, const FScriptAssembler& Code) {
    UFunction* Function = Builder.Finish();
    SetScript(Function, Code.MemoryForm());
    return Function;
  }

  // Evaluates one expression on Obj into Result (the expression runs as the
  // bytecode of a scratch function with a locals block of its own).
  void EvalInto(const FScriptAssembler& Expr, void* Result, UObject* On = nullptr) {
    if (!Scratch)
      Scratch = FTestScriptFunction(Class, "ScratchEval").Finish();
    std::vector<BYTE> Code = Expr.MemoryForm();
    Code.push_back(EX_Return);
    Code.push_back(EX_Nothing);
    SetScript(Scratch, Code);
    BYTE Locals[64] = {};
    FFrame Stack(On ? On : Obj, Scratch, 0, Locals);
    Stack.Step(Stack.Object, Result);
    EvalEnd = (INT)(Stack.Code - Scratch->Script.GetData());
  }
  template <class T>
  T Eval(const FScriptAssembler& Expr, T Initial = T()) {
    T Value = Initial;
    EvalInto(Expr, &Value);
    return Value;
  }

  UProperty* Prop(const TCHAR* Name) { return FindField<UProperty>(Class, Name); }

  UClass* Class = nullptr;
  UTestScriptObject* Obj = nullptr;
  UFunction* Scratch = nullptr;
  INT EvalEnd = 0;
  FLogCapture Log;
};
