// Loops run the same with operands read in place and their statements decoded
// as without: each program of the table runs both ways and leaves the same
// out parameters, recorded values, instance variables, published place and
// script reports.
#include <cstring>
#include <functional>
#include <utility>

#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Core/Script/CallInfo.h"
#include "Core/Script/DecodedCode.h"
#include "Core/Script/Frame.h"

namespace {

constexpr INT NATIVE_Concat = 112, NATIVE_Len = 125, NATIVE_Multiply = 144, NATIVE_Add = 146, NATIVE_Subtract = 147, NATIVE_Less = 150, NATIVE_Greater = 151, NATIVE_LessEqual = 152, NATIVE_GreaterEqual = 153,
              NATIVE_EqualEqual = 154, NATIVE_NotEqual = 155, NATIVE_AddEqual = 161, NATIVE_SubtractEqual = 162,
              NATIVE_PreIncrement = 163, NATIVE_PreDecrement = 164, NATIVE_PostIncrement = 165,
              NATIVE_PostDecrement = 166;

struct FLoopParms {
  INT N;
  INT R;
};

// What a run leaves behind.
struct FOutcome {
  INT R = 0;
  std::vector<INT> Recorded;
  INT A = 0, B = 0;
  BYTE Byte = 0;
  std::string Str;
  UProperty* Property = nullptr;
  UObject* PropObject = nullptr;
  bool HasPlace = false;
  std::vector<std::string> Log;

  bool operator==(const FOutcome& O) const {
    return R == O.R && Recorded == O.Recorded && A == O.A && B == O.B && Byte == O.Byte && Str == O.Str && Property == O.Property &&
           PropObject == O.PropObject && HasPlace == O.HasPlace && Log == O.Log;
  }
};

std::ostream& operator<<(std::ostream& Out, const FOutcome& O) {
  Out << "R=" << O.R << " A=" << O.A << " B=" << O.B << " Byte=" << (int)O.Byte << " Recorded=[";
  for (INT V : O.Recorded)
    Out << V << ' ';
  Out << "] Str=\"" << O.Str << "\" Property=" << (O.Property ? O.Property->GetName() : "null") << " HasPlace=" << O.HasPlace
      << " Log=" << O.Log.size();
  return Out;
}

class DecodedCodeTest : public ScriptTest {
public:
  // Function(int N, out int R) with int locals I, J, a byte local K and a
  // string local T.
  struct FProgram {
    FTestScriptFunction Builder;
    UProperty* N;
    UProperty* R;
    UProperty* I;
    UProperty* J;
    UProperty* K;
    UProperty* T;
    explicit FProgram(UClass* Class, const char* Name)
        : Builder(Class, Name),
          N(Builder.Param<UIntProperty>("N")),
          R(Builder.Param<UIntProperty>("R", CPF_OutParm)),
          I(Builder.Local<UIntProperty>("I")),
          J(Builder.Local<UIntProperty>("J")),
          K(Builder.Local<UByteProperty>("K")),
          T(Builder.Local<UStrProperty>("T")) {}
  };

  FOutcome Run(UFunction* Function, INT N, UBOOL InPlace) {
    Obj->Recorded.Empty();
    Obj->A = 3;
    Obj->B = 0;
    Obj->Byte = 0;
    Obj->Str = "s";
    Log.Lines.clear();
    GProperty = nullptr;
    GPropObject = nullptr;
    GPropAddr = nullptr;
    const UBOOL Saved = GScriptInPlaceDecoding;
    GScriptInPlaceDecoding = InPlace;
    FLoopParms Parms = {N, -1};
    Obj->ProcessEvent(Function, &Parms);
    GScriptInPlaceDecoding = Saved;
    FOutcome O;
    O.R = Parms.R;
    for (INT i = 0; i < Obj->Recorded.Num(); i++)
      O.Recorded.push_back(Obj->Recorded(i));
    O.A = Obj->A;
    O.B = Obj->B;
    O.Byte = Obj->Byte;
    O.Str = *Obj->Str;
    O.Property = GProperty;
    O.PropObject = GPropObject;
    O.HasPlace = GPropAddr != nullptr;
    for (const auto& Line : Log.Lines)
      O.Log.push_back(Line.Text);
    return O;
  }
};

using FBuild = std::function<void(DecodedCodeTest::FProgram&, FScriptAssembler&, UClass*)>;

struct FCase {
  const char* Name;
  FBuild Build;
};

// while (I <cmp> N) { <Body>; } R = J: the loop frame shared by most cases.
FBuild Loop(INT Compare, std::function<void(DecodedCodeTest::FProgram&, FScriptAssembler&)> Body) {
  return [Compare, Body](DecodedCodeTest::FProgram& P, FScriptAssembler& A, UClass*) {
    A.Let().LocalVariable(O(P.I)).IntZero();
    A.Let().LocalVariable(O(P.J)).IntConstByte(5);
    A.Label("Loop").JumpIfNot("End").NativeCall(Compare).LocalVariable(O(P.I)).LocalVariable(O(P.N)).EndParms();
    Body(P, A);
    A.Jump("Loop");
    A.Label("End").Let().LocalVariable(O(P.R)).LocalVariable(O(P.J));
    A.Return().Nothing();
  };
}

// Script functions of the test class that the loops call.
// Add(int A, int B): return A <Operation> B (+ by default), with the given
// function flags and, when asked, a debug record after the return.
UFunction* AddFunction(UClass* Class, const char* Name, INT Operation = NATIVE_Add, DWORD Flags = 0,
                       bool DebugRecord = false) {
  FTestScriptFunction F(Class, Name, Flags);
  UProperty* A = F.Param<UIntProperty>("A");
  UProperty* B = F.Param<UIntProperty>("B");
  F.Return<UIntProperty>();
  UFunction* Function = F.Finish();
  FScriptAssembler Code;
  Code.Return().NativeCall(Operation).LocalVariable(O(A)).LocalVariable(O(B)).EndParms();
  if (DebugRecord)
    Code.DebugInfo(40, 1, "Add");
  Code.Return().Nothing();
  SetScript(Function, Code.MemoryForm());
  return Function;
}

// Bump(out int X, int Y): X += Y; Record(X); with a string local that is set.
UFunction* BumpFunction(UClass* Class, const char* Name) {
  FTestScriptFunction F(Class, Name);
  UProperty* X = F.Param<UIntProperty>("X", CPF_OutParm);
  UProperty* Y = F.Param<UIntProperty>("Y");
  UProperty* S = F.Local<UStrProperty>("S");
  UFunction* Function = F.Finish();
  FScriptAssembler Code;
  Code.NativeCall(NATIVE_AddEqual).LocalVariable(O(X)).LocalVariable(O(Y)).EndParms();
  Code.Let().LocalVariable(O(S)).StringConst("kept until the call ends");
  Code.NativeCall(TESTNATIVE_Record).LocalVariable(O(X)).EndParms();
  Code.Return().Nothing();
  SetScript(Function, Code.MemoryForm());
  return Function;
}

const FCase Cases[] = {
    {"SumWithAddEqual", Loop(NATIVE_LessEqual,
                             [](auto& P, auto& A) {
                               A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.J)).LocalVariable(O(P.I)).EndParms();
                               A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
                             })},
    {"EveryAssignmentOperator",
     Loop(NATIVE_Less,
          [](auto& P, auto& A) {
            A.NativeCall(NATIVE_SubtractEqual).LocalVariable(O(P.J)).IntConst(-7).EndParms();
            A.NativeCall(NATIVE_PreIncrement).LocalVariable(O(P.J)).EndParms();
            A.NativeCall(NATIVE_PreDecrement).LocalVariable(O(P.J)).EndParms();
            A.NativeCall(NATIVE_PostDecrement).LocalVariable(O(P.J)).EndParms();
            A.NativeCall(TESTNATIVE_Record).NativeCall(NATIVE_PostIncrement).LocalVariable(O(P.J)).EndParms().EndParms();
            A.NativeCall(NATIVE_PostIncrement).LocalVariable(O(P.I)).EndParms();
          })},
    {"CountDownWithGreater", [](auto& P, auto& A, UClass*) {
       A.Let().LocalVariable(O(P.I)).LocalVariable(O(P.N));
       A.Let().LocalVariable(O(P.J)).IntConst(0x7FFFFFF0);
       A.Label("Loop").JumpIfNot("End").NativeCall(NATIVE_Greater).LocalVariable(O(P.I)).ByteConst(0).EndParms();
       A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.J)).IntConst(3).EndParms();  // wraps
       A.NativeCall(NATIVE_SubtractEqual).LocalVariable(O(P.I)).IntOne().EndParms();
       A.Jump("Loop");
       A.Label("End").Let().LocalVariable(O(P.R)).LocalVariable(O(P.J));
       A.Return().Nothing();
     }},
    {"GreaterEqualEqualAndNotEqual", Loop(NATIVE_NotEqual,
                                          [](auto& P, auto& A) {
                                            A.NativeCall(TESTNATIVE_Record).NativeCall(NATIVE_GreaterEqual)
                                                .LocalVariable(O(P.I)).IntConstByte(2).EndParms().EndParms();
                                            A.NativeCall(TESTNATIVE_Record).NativeCall(NATIVE_EqualEqual)
                                                .LocalVariable(O(P.I)).IntConst(3).EndParms().EndParms();
                                            A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
                                          })},
    // Instance variables, a byte local and a debug record after a call are
    // not decoded; they still run inside the loop.
    {"InstanceByteAndDebugRecord",
     [](auto& P, auto& A, UClass* Class) {
       UProperty* InstA = FindField<UProperty>(Class, "A");
       UProperty* InstByte = FindField<UProperty>(Class, "Byte");
       Loop(NATIVE_Less, [&](auto& P, auto& A) {
         A.NativeCall(NATIVE_AddEqual).InstanceVariable(O(InstA)).LocalVariable(O(P.I)).EndParms();
         A.DebugInfo(12, 3, "Add");
         A.Let().LocalVariable(O(P.K)).ByteConst(9);
         A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.J)).LocalVariable(O(P.K)).EndParms();
         A.Let().InstanceVariable(O(InstByte)).LocalVariable(O(P.K));
         A.Let().LocalVariable(O(P.J)).InstanceVariable(O(InstA));
         A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
       })(P, A, Class);
     }},
    // An operand that names no property is reported on every pass.
    {"OperandThatIsNoProperty", Loop(NATIVE_Less,
                                     [](auto& P, auto& A) {
                                       A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.J)).LocalVariable(O(P.Builder.Function)).EndParms();
                                       A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
                                     })},
    {"LetFromLocalsAndConstants", Loop(NATIVE_LessEqual,
                                       [](auto& P, auto& A) {
                                         A.Let().LocalVariable(O(P.J)).LocalVariable(O(P.I));
                                         A.NativeCall(TESTNATIVE_Record).LocalVariable(O(P.J)).EndParms();
                                         A.Let().LocalVariable(O(P.J)).IntConst(-2);
                                         // One byte of J: -2 becomes -56.
                                         A.Let().LocalVariable(O(P.J)).ByteConst(200);
                                         A.NativeCall(TESTNATIVE_Record).LocalVariable(O(P.J)).EndParms();
                                         A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntConstByte(2).EndParms();
                                       })},
    // Calls of script functions with local and constant arguments, their
    // value assigned, recorded or dropped.
    {"CallsWithScalarArguments",
     [](auto& P, auto& A, UClass* Class) {
       UFunction* Add = AddFunction(Class, "AddForCalls");
       UFunction* Subtract = AddFunction(Class, "SubtractForCalls", NATIVE_Subtract);
       UFunction* Multiply = AddFunction(Class, "MultiplyForCalls", NATIVE_Multiply);
       Loop(NATIVE_Less, [&](auto& P, auto& A) {
         A.Let().LocalVariable(O(P.J)).FinalFunction(O(Subtract)).LocalVariable(O(P.J)).IntConst(0x7FFFFFFF).EndParms();
         A.Let().LocalVariable(O(P.J)).FinalFunction(O(Multiply)).LocalVariable(O(P.J)).IntConstByte(3).EndParms();
         A.Let().LocalVariable(O(P.J)).FinalFunction(O(Add)).LocalVariable(O(P.J)).LocalVariable(O(P.I)).EndParms();
         A.NativeCall(TESTNATIVE_Record).FinalFunction(O(Add)).IntConst(-9).LocalVariable(O(P.I)).EndParms().EndParms();
         A.FinalFunction(O(Add)).IntOne().IntConstByte(2).EndParms();
         A.Let().LocalVariable(O(P.K)).FinalFunction(O(Add)).LocalVariable(O(P.I)).IntZero().EndParms();
         A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
       })(P, A, Class);
     }},
    // Functions whose body is one return: a singular one, one with a debug
    // record after the return, and one that takes more parameters than the
    // call passes.
    {"CallsOfOneReturnBodies",
     [](auto& P, auto& A, UClass* Class) {
       UFunction* Singular = AddFunction(Class, "SingularAddForCalls", NATIVE_Add, FUNC_Singular);
       UFunction* Recorded = AddFunction(Class, "RecordedAddForCalls", NATIVE_Subtract, 0, true);
       UFunction* Add = AddFunction(Class, "OneArgumentAddForCalls");
       Loop(NATIVE_Less, [&](auto& P, auto& A) {
         A.Let().LocalVariable(O(P.J)).FinalFunction(O(Singular)).LocalVariable(O(P.J)).LocalVariable(O(P.I)).EndParms();
         A.Let().LocalVariable(O(P.K)).FinalFunction(O(Recorded)).LocalVariable(O(P.J)).IntConstByte(7).EndParms();
         A.NativeCall(TESTNATIVE_Record).LocalVariable(O(P.K)).EndParms();
         A.NativeCall(TESTNATIVE_Record).FinalFunction(O(Add)).LocalVariable(O(P.I)).EndParms().EndParms();
         A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
       })(P, A, Class);
     }},
    // An out argument that is a variable gets the value back; a constant one
    // does not; too many arguments are reported on every pass; a debug
    // record after the arguments runs.
    {"CallsWithOutAndExtraArguments",
     [](auto& P, auto& A, UClass* Class) {
       UFunction* Bump = BumpFunction(Class, "BumpForCalls");
       UProperty* InstA = FindField<UProperty>(Class, "A");
       Loop(NATIVE_Less, [&](auto& P, auto& A) {
         A.FinalFunction(O(Bump)).LocalVariable(O(P.J)).LocalVariable(O(P.I)).EndParms();
         A.FinalFunction(O(Bump)).IntConst(40).LocalVariable(O(P.J)).EndParms();
         A.FinalFunction(O(Bump)).InstanceVariable(O(InstA)).IntConstByte(3).EndParms();
         A.FinalFunction(O(Bump)).LocalVariable(O(P.J)).IntOne().LocalVariable(O(P.I)).EndParms();
         A.FinalFunction(O(Bump)).LocalVariable(O(P.J)).IntOne().EndParms();
         A.DebugInfo(20, 1, "Call");
         A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
       })(P, A, Class);
     }},
    // Statements and a condition that go on to jumps which lead to other
    // jumps; a call's value dropped before one.
    {"JumpsToJumps",
     [](auto& P, auto& A, UClass* Class) {
       UFunction* Add = AddFunction(Class, "AddBeforeJumps");
       A.Let().LocalVariable(O(P.I)).IntZero();
       A.Let().LocalVariable(O(P.J)).IntConstByte(5);
       A.Label("Loop").JumpIfNot("End").NativeCall(NATIVE_Less).LocalVariable(O(P.I)).LocalVariable(O(P.N)).EndParms();
       A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.J)).LocalVariable(O(P.I)).EndParms();
       A.Jump("Skip");
       A.Label("Back").Jump("Loop");
       A.Label("Skip").NativeCall(NATIVE_PostIncrement).LocalVariable(O(P.I)).EndParms();
       A.FinalFunction(O(Add)).LocalVariable(O(P.J)).IntOne().EndParms();
       A.Jump("Back");
       A.Label("End").Jump("Out");
       A.NativeCall(TESTNATIVE_Record).LocalVariable(O(P.J)).EndParms();
       A.Label("Out").Let().LocalVariable(O(P.R)).LocalVariable(O(P.J));
       A.Return().Nothing();
     }},

    // A string variable joined with a constant: appended where it lives when
    // the value goes back to it, else joined into the target; other operand
    // forms take the copies.
    {"Concatenations", [](auto& P, auto& A, UClass* Class) {
       UProperty* Str = FindField<UProperty>(Class, "Str");
       A.Let().LocalVariable(O(P.I)).IntZero();
       A.Label("Loop").JumpIfNot("End").NativeCall(NATIVE_Less).LocalVariable(O(P.I)).LocalVariable(O(P.N)).EndParms();
       A.Let().LocalVariable(O(P.T)).NativeCall(NATIVE_Concat).LocalVariable(O(P.T)).StringConst("ab").EndParms();
       A.Let().InstanceVariable(O(Str)).NativeCall(NATIVE_Concat).InstanceVariable(O(Str)).StringConst("x").EndParms();
       A.Let().LocalVariable(O(P.T)).NativeCall(NATIVE_Concat).LocalVariable(O(P.T)).StringConst("").EndParms();
       A.NativeCall(TESTNATIVE_Record).NativeCall(NATIVE_Len).NativeCall(NATIVE_Concat).LocalVariable(O(P.T))
           .StringConst("zz").EndParms().EndParms().EndParms();
       A.Let().InstanceVariable(O(Str)).NativeCall(NATIVE_Concat).StringConst("<").InstanceVariable(O(Str)).EndParms();
       A.Let().InstanceVariable(O(Str)).NativeCall(NATIVE_Concat).LocalVariable(O(P.T)).InstanceVariable(O(Str)).EndParms();
       A.DebugInfo(30, 2, "Join");
       A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
       A.Jump("Loop");
       A.Label("End").Let().LocalVariable(O(P.R)).NativeCall(NATIVE_Len).LocalVariable(O(P.T)).EndParms();
       A.Let().InstanceVariable(O(Str)).NativeCall(NATIVE_Concat).LocalVariable(O(P.T)).StringConst("!").EndParms();
       A.Return().Nothing();
     }},
};

UFunction* BuildCase(DecodedCodeTest& Test, const FCase& Case) {
  DecodedCodeTest::FProgram P(Test.Class, Case.Name);
  FScriptAssembler A;
  Case.Build(P, A, Test.Class);
  return Test.Script(P.Builder, A);
}

TEST_F(DecodedCodeTest, EveryProgramRunsTheSameBothWays) {
  for (const FCase& Case : Cases) {
    UFunction* Function = BuildCase(*this, Case);
    for (INT N : {0, 1, 4, 37}) {
      const FOutcome Plain = Run(Function, N, 0);
      const FOutcome InPlace = Run(Function, N, 1);
      EXPECT_EQ(Plain, InPlace) << Case.Name << " N=" << N;
      // Twice: the second run uses the form the first one built.
      EXPECT_EQ(Plain, Run(Function, N, 1)) << Case.Name << " N=" << N;
    }
  }
}

TEST_F(DecodedCodeTest, OnlyCodeWithALoopIsDecoded) {
  FProgram Straight(Class, "Straight");
  FScriptAssembler A;
  A.NativeCall(NATIVE_AddEqual).LocalVariable(O(Straight.I)).IntOne().EndParms();
  A.Return().Nothing();
  UFunction* Function = Script(Straight.Builder, A);
  EXPECT_EQ(GetDecodedCode(Function), nullptr);
  UFunction* Looping = BuildCase(*this, Cases[0]);
  FScriptDecodedCode* Decoded = GetDecodedCode(Looping);
  ASSERT_NE(Decoded, nullptr);
  EXPECT_GT(Decoded->Ops.Num(), 3);
}

// Code without a loop is decoded when it starts with the return of an int
// operation; the return follows a replaced native.
TEST_F(DecodedCodeTest, CodeThatStartsWithAReturnOfAnIntOperationIsDecoded) {
  UFunction* Add = AddFunction(Class, "Added");
  FScriptDecodedCode* Decoded = GetDecodedCode(Add);
  ASSERT_NE(Decoded, nullptr);
  EXPECT_EQ(Decoded->Ops(Decoded->OpAt(0) - 1).Kind, FDecodedOp::OP_ReturnAdd);

  FProgram P(Class, "CallsAdded");
  FScriptAssembler A;
  Loop(NATIVE_Less, [&](auto& P, auto& A) {
    A.Let().LocalVariable(O(P.J)).FinalFunction(O(Add)).LocalVariable(O(P.J)).LocalVariable(O(P.I)).EndParms();
    A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
  })(P, A, Class);
  UFunction* Caller = Script(P.Builder, A);
  EXPECT_EQ(Run(Caller, 5, 1).R, 5 + 10);
  const Native Saved = GNatives[NATIVE_Add];
  GNatives[NATIVE_Add] = static_cast<Native>(&UObject::execSubtract_IntInt);
  const FOutcome Replaced = Run(Caller, 5, 1);
  EXPECT_EQ(Replaced, Run(Caller, 5, 0));
  GNatives[NATIVE_Add] = Saved;
  EXPECT_EQ(Replaced.R, 5 - 10);
}

// The calls of script functions with int arguments are ops of their own.
TEST_F(DecodedCodeTest, CallsWithIntArgumentsAreDecoded) {
  for (const FCase& Case : Cases) {
    if (strcmp(Case.Name, "CallsWithScalarArguments") != 0)
      continue;
    FScriptDecodedCode* Decoded = GetDecodedCode(BuildCase(*this, Case));
    ASSERT_NE(Decoded, nullptr);
    INT Calls = 0, LetCalls = 0;
    for (INT i = 0; i < Decoded->Ops.Num(); i++) {
      Calls += Decoded->Ops(i).Kind == FDecodedOp::OP_Call;
      LetCalls += Decoded->Ops(i).Kind == FDecodedOp::OP_LetCall;
    }
    // The statement of a dropped value, and the calls inside other
    // statements (decoded, never run as ops).
    EXPECT_EQ(Calls, 6);
    EXPECT_EQ(LetCalls, 4);
    return;
  }
  FAIL() << "no case of calls";
}

// A replaced native, changed code and a freed object slot each make the loop
// run as the bytes now say.
TEST_F(DecodedCodeTest, FormFollowsNativesCodeAndFreedSlots) {
  UFunction* Function = BuildCase(*this, Cases[0]);
  const FOutcome Before = Run(Function, 10, 1);
  EXPECT_EQ(Before.R, 5 + 55);

  // <= replaced by <: one pass fewer.
  const Native Saved = GNatives[NATIVE_LessEqual];
  GNatives[NATIVE_LessEqual] = static_cast<Native>(&UObject::execLess_IntInt);
  const FOutcome Replaced = Run(Function, 10, 1);
  const FOutcome ReplacedPlain = Run(Function, 10, 0);
  GNatives[NATIVE_LessEqual] = Saved;
  EXPECT_EQ(Replaced, ReplacedPlain);
  EXPECT_EQ(Replaced.R, 5 + 45);

  const DWORD Built = GetDecodedCode(Function)->SlotsFreed;
  GObjectSlotsFreed++;
  EXPECT_EQ(GetDecodedCode(Function)->SlotsFreed, Built + 1);
  EXPECT_EQ(Run(Function, 10, 1), Before);

  // The same function with other code: J counts down from 5 instead.
  FProgram P(Class, "Other");
  FScriptAssembler B;
  Loop(NATIVE_LessEqual, [](auto& P, auto& A) {
    A.NativeCall(NATIVE_SubtractEqual).LocalVariable(O(P.J)).LocalVariable(O(P.I)).EndParms();
    A.NativeCall(NATIVE_AddEqual).LocalVariable(O(P.I)).IntOne().EndParms();
  })(P, B, Class);
  UFunction* Other = Script(P.Builder, B);
  SetScript(Function, std::vector<BYTE>(Other->Script.GetData(), Other->Script.GetData() + Other->Script.Num()));
  EXPECT_EQ(Run(Function, 10, 1), Run(Other, 10, 0));
}

// A function linked again (its locals moved) runs where its locals now are.
TEST_F(DecodedCodeTest, FormFollowsLocalsThatMove) {
  const FCase* Case = nullptr;
  for (const FCase& Each : Cases)
    if (strcmp(Each.Name, "LetFromLocalsAndConstants") == 0)
      Case = &Each;
  ASSERT_NE(Case, nullptr);
  FProgram P(Class, "LocalsThatMove");
  FScriptAssembler A;
  Case->Build(P, A, Class);
  UFunction* Function = Script(P.Builder, A);
  const FOutcome Before = Run(Function, 6, 1);
  ASSERT_NE(GetDecodedCode(Function), nullptr);

  // I and J trade places, as a new link of the function's fields may move
  // them; the link drops what calls knew of the function.
  std::swap(P.I->Offset, P.J->Offset);
  FreeCallInfo(Function);
  EXPECT_EQ(Run(Function, 6, 1), Run(Function, 6, 0));
  EXPECT_EQ(Run(Function, 6, 1), Before);
  std::swap(P.I->Offset, P.J->Offset);
  FreeCallInfo(Function);
}

}  // namespace
