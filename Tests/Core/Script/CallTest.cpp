// Calls from script and from native code: natives by number, script functions
// with out and optional parameters, singular functions, events, delegates and
// console calls; and calls that cannot be made.
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Core/Script/Frame.h"

namespace {

struct FIntParms {
  INT X;
  INT ReturnValue;
};

using CallTest = ScriptTest;

// Compute(int X) = TestAdd(X, TestMultiply(3, 4)): one native by its one-byte
// token, one by the extended token 0x61 0xF0.
TEST_F(CallTest, EventRunsBytecodeThatCallsNativesByBothTokenForms) {
  FTestScriptFunction Builder(Class, "Compute");
  UProperty* X = Builder.Param<UIntProperty>("X");
  Builder.Return<UIntProperty>();
  FScriptAssembler A;
  A.Return().NativeCall(TESTNATIVE_Add).LocalVariable(O(X))
      .NativeCall(TESTNATIVE_Multiply).IntConst(3).IntConst(4).EndParms()
      .EndParms();
  UFunction* Compute = Script(Builder, A);

  const std::vector<BYTE> Code = A.MemoryForm();
  ASSERT_EQ(Code[1], 0xF0);
  ASSERT_EQ(Code[7], 0x61);
  ASSERT_EQ(Code[8], 0xF0);

  FIntParms Parms = {5, 0};
  Obj->ProcessEvent(Compute, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 17);
  EXPECT_EQ(Parms.X, 5);
}

// The extended token reaches every entry of the table, not just the natives:
// Pick(int X) { switch (X) { case 7: return 70; default: return 1; } } with the
// switch written as 0x60 0x05 (entry 5, the switch token's handler).
TEST_F(CallTest, ExtendedTokenReachesTheWholeTable) {
  FTestScriptFunction Builder(Class, "Pick");
  UProperty* X = Builder.Param<UIntProperty>("X");
  Builder.Return<UIntProperty>();
  FScriptAssembler A;
  A.Token(0x60).Byte(EX_Switch).Byte(4).LocalVariable(O(X));
  A.Case("Default").IntConst(7);
  A.Return().IntConst(70);
  A.Label("Default").DefaultCase();
  A.Return().IntConst(1);
  UFunction* Pick = Script(Builder, A);
  ASSERT_EQ(A.MemoryForm()[0], 0x60);

  for (const auto& [In, Out] : {std::pair<INT, INT>{7, 70}, {3, 1}}) {
    FIntParms Parms = {In, 0};
    Obj->ProcessEvent(Pick, &Parms);
    EXPECT_EQ(Parms.ReturnValue, Out) << In;
  }
  // 0x61 0xF0 is native 496.
  FScriptAssembler B;
  B.ExtendedNativeCall(TESTNATIVE_Multiply).IntConst(6).IntConst(7).EndParms();
  EXPECT_EQ(Eval<INT>(B), 42);
}

struct FTwoOutParms {
  INT P;
  INT Q;
};

// SetTwo(out int P, out int Q) { P = 10; Q = P + 10; }
UFunction* MakeSetTwo(UClass* Class) {
  FTestScriptFunction Builder(Class, "SetTwo");
  UProperty* P = Builder.Param<UIntProperty>("P", CPF_OutParm);
  UProperty* Q = Builder.Param<UIntProperty>("Q", CPF_OutParm);
  FScriptAssembler A;
  A.Let().LocalVariable(O(P)).IntConst(10);
  A.Let().LocalVariable(O(Q)).NativeCall(TESTNATIVE_Add).LocalVariable(O(P)).IntConst(10).EndParms();
  A.Return().Nothing();
  UFunction* Function = Builder.Finish();
  SetScript(Function, A.MemoryForm());
  return Function;
}

TEST_F(CallTest, OutParametersCopyBackToVariablesButNotToConstants) {
  UFunction* SetTwo = MakeSetTwo(Class);
  FTestScriptFunction Builder(Class, "Caller");
  FScriptAssembler A;
  A.FinalFunction(O(SetTwo)).InstanceVariable(O(Prop("A"))).IntConst(5).EndParms();
  A.FinalFunction(O(SetTwo)).IntConst(5).ArrayElement().IntConst(2).InstanceVariable(O(Prop("Fixed"))).EndParms();
  A.Return().Nothing();
  UFunction* Caller = Script(Builder, A);

  Obj->A = 1;
  Obj->ProcessEvent(Caller, nullptr);
  EXPECT_EQ(Obj->A, 10);
  EXPECT_EQ(Obj->Fixed[2], 20);
  EXPECT_EQ(Obj->Fixed[1], 0);
}

TEST_F(CallTest, ExtraArgumentsAreReportedAndRunIntoAScratch) {
  UFunction* SetTwo = MakeSetTwo(Class);
  FScriptAssembler A;
  A.FinalFunction(O(SetTwo)).InstanceVariable(O(Prop("A"))).IntConst(1)
      .NativeCall(TESTNATIVE_Record).IntConst(5).EndParms().EndParms();
  INT Unused = 0;
  EvalInto(A, &Unused);
  EXPECT_EQ(Obj->A, 10);
  ASSERT_EQ(Obj->Recorded.Num(), 1);
  EXPECT_TRUE(Log.Has("Too many arguments in a call of SetTwo"));
  EXPECT_EQ(EvalEnd, A.Size());
}

// What a call knows of the parameters is worked out once; linking the function
// again (here: its first parameter made an out parameter, a string local
// added) is followed by the next call.
TEST_F(CallTest, CallsFollowTheParametersOfAFunctionLinkedAgain) {
  FTestScriptFunction Builder(Class, "SetSeven");
  UProperty* X = Builder.Param<UIntProperty>("X");
  FScriptAssembler Body;
  Body.Let().LocalVariable(O(X)).IntConst(7);
  Body.Return().Nothing();
  UFunction* SetSeven = Script(Builder, Body);
  FScriptAssembler Call;
  Call.FinalFunction(O(SetSeven)).InstanceVariable(O(Prop("A"))).EndParms();
  INT Unused = 0;
  Obj->A = 1;
  EvalInto(Call, &Unused);
  EXPECT_EQ(Obj->A, 1);

  X->PropertyFlags |= CPF_OutParm;
  UStrProperty* S = new (SetSeven, FName("S"), RF_Public) UStrProperty;
  X->Next = S;
  SetSeven->Link(GArchiveDummySave, 1);
  SetSeven->ComputeParms();
  FScriptAssembler SetS;
  SetS.Let().LocalVariable(O(S)).StringConst("released when the call ends");
  SetS.Let().LocalVariable(O(X)).IntConst(7);
  SetS.Return().Nothing();
  SetScript(SetSeven, SetS.MemoryForm());
  EvalInto(Call, &Unused);
  EXPECT_EQ(Obj->A, 7);
  EXPECT_EQ(EvalEnd, Call.Size());
}

TEST_F(CallTest, EventOutParametersComeBackInTheRecord) {
  UFunction* SetTwo = MakeSetTwo(Class);
  FTwoOutParms Parms = {1, 2};
  Obj->ProcessEvent(SetTwo, &Parms);
  EXPECT_EQ(Parms.P, 10);
  EXPECT_EQ(Parms.Q, 20);
}

TEST_F(CallTest, EveryOneOfSeventeenOutParametersIsCopiedBack) {
  enum { COUNT = 17 };
  FTestScriptFunction Builder(Class, "SetMany");
  UProperty* Parms[COUNT];
  for (INT i = 0; i < COUNT; i++)
    Parms[i] = Builder.Param<UIntProperty>(*FString::Printf("P%i", i), CPF_OutParm);
  FScriptAssembler Body;
  for (INT i = 0; i < COUNT; i++)
    Body.Let().LocalVariable(O(Parms[i])).IntConst(100 + i);
  Body.Return().Nothing();
  UFunction* SetMany = Script(Builder, Body);

  FTestScriptFunction CallerBuilder(Class, "CallMany");
  FScriptAssembler A;
  A.FinalFunction(O(SetMany));
  for (INT i = 0; i < COUNT; i++)
    A.ArrayElement().IntConst(i).InstanceVariable(O(Prop("Many")));
  A.EndParms().Return().Nothing();
  UFunction* Caller = Script(CallerBuilder, A);

  Obj->ProcessEvent(Caller, nullptr);
  for (INT i = 0; i < COUNT; i++)
    EXPECT_EQ(Obj->Many[i], 100 + i) << i;
  EXPECT_EQ(Obj->Many[COUNT], 0);
}

TEST_F(CallTest, OmittedOptionalArgumentsKeepTheirDefaults) {
  // A native's optional parameters keep the native's defaults.
  FScriptAssembler Both;
  Both.NativeCall(TESTNATIVE_Optional).Nothing().Nothing().EndParms();
  EXPECT_EQ(Eval<INT>(Both), 4207);
  FScriptAssembler Last;
  Last.NativeCall(TESTNATIVE_Optional).IntConst(1).EndParms();
  EXPECT_EQ(Eval<INT>(Last), 107);

  // A script function's omitted parameters are zero.
  FTestScriptFunction Builder(Class, "Opt");
  UProperty* P = Builder.Param<UIntProperty>("P");
  UProperty* Q = Builder.Param<UIntProperty>("Q", CPF_OptionalParm);
  UProperty* R = Builder.Param<UIntProperty>("R", CPF_OptionalParm);
  Builder.Return<UIntProperty>();
  FScriptAssembler Body;
  Body.Return().NativeCall(TESTNATIVE_Add).LocalVariable(O(P))
      .NativeCall(TESTNATIVE_Add).LocalVariable(O(Q)).LocalVariable(O(R)).EndParms().EndParms();
  UFunction* Opt = Script(Builder, Body);
  FScriptAssembler Call;
  Call.FinalFunction(O(Opt)).IntConst(5).EndParms();
  EXPECT_EQ(Eval<INT>(Call, -1), 5);
  FScriptAssembler CallNothing;
  CallNothing.FinalFunction(O(Opt)).IntConst(5).Nothing().IntConst(3).EndParms();
  EXPECT_EQ(Eval<INT>(CallNothing, -1), 8);
}

// Recurse() singular: A += 1, then Recurse() on Other (a constant).
TEST_F(CallTest, SingularFunctionDoesNotReenterOnTheSameObject) {
  UTestScriptObject* Other = NewTestScriptObject(Class, "Other");
  FTestScriptFunction Builder(Class, "Recurse", FUNC_Singular);
  UFunction* Recurse = Builder.Finish();
  FScriptAssembler A;
  A.Let().InstanceVariable(O(Prop("A"))).NativeCall(TESTNATIVE_Add).InstanceVariable(O(Prop("A"))).IntOne().EndParms();
  A.FinalFunction(O(Recurse)).EndParms();
  A.Context().ObjectConst(O(Other)).ContextSkip("End", 0).FinalFunction(O(Recurse)).EndParms().Label("End");
  A.Return().Nothing();
  SetScript(Recurse, A.MemoryForm());

  Obj->A = 1;
  Other->A = 1;
  Obj->ProcessEvent(Recurse, nullptr);
  EXPECT_EQ(Obj->A, 2);
  EXPECT_EQ(Other->A, 2);
  EXPECT_FALSE(Obj->GetFlags() & RF_InSingularFunc);
  // Once it has returned it runs again.
  Obj->ProcessEvent(Recurse, nullptr);
  EXPECT_EQ(Obj->A, 3);
}

TEST_F(CallTest, SkippedSingularCallLeavesTheResultUntouched) {
  FTestScriptFunction Builder(Class, "Value", FUNC_Singular);
  Builder.Return<UIntProperty>();
  UFunction* Value = Builder.Finish();
  FScriptAssembler A;
  A.Return().IntConst(7);
  SetScript(Value, A.MemoryForm());
  FScriptAssembler Call;
  Call.FinalFunction(O(Value)).EndParms();
  Obj->SetFlags(RF_InSingularFunc);
  EXPECT_EQ(Eval<INT>(Call, -5), -5);
  Obj->ClearFlags(RF_InSingularFunc);
  EXPECT_EQ(Eval<INT>(Call, -5), 7);
}

TEST_F(CallTest, EventsAreDroppedWhileScriptingIsOffOrTheObjectIsDying) {
  UFunction* SetTwo = MakeSetTwo(Class);
  FTwoOutParms Parms = {1, 2};
  GIsScriptable = 0;
  Obj->ProcessEvent(SetTwo, &Parms);
  EXPECT_EQ(Parms.P, 1);
  GIsScriptable = 1;
  Obj->PendingKill = 1;
  Obj->ProcessEvent(SetTwo, &Parms);
  EXPECT_EQ(Parms.P, 1);
  Obj->PendingKill = 0;
  Obj->ProcessEvent(SetTwo, &Parms);
  EXPECT_EQ(Parms.P, 10);
}

TEST_F(CallTest, DisabledProbeEventDoesNothing) {
  // A function named after a probe event (Timer) runs only while probed.
  FTestScriptFunction Builder(Class, "Timer");
  FScriptAssembler A;
  A.Let().InstanceVariable(O(Prop("A"))).IntConst(50).Return().Nothing();
  UFunction* Timer = Script(Builder, A);
  Obj->GetStateFrame()->ProbeMask &= ~((QWORD)1 << ((INT)NAME_Timer - (INT)NAME_PROBEMIN));
  CallScriptEvent(Obj, NAME_Timer, nullptr);
  Obj->ProcessEvent(Timer, nullptr);
  EXPECT_EQ(Obj->A, 1);
  Obj->GetStateFrame()->ProbeMask = ~(QWORD)0;
  CallScriptEvent(Obj, NAME_Timer, nullptr);
  EXPECT_EQ(Obj->A, 50);
}

TEST_F(CallTest, VirtualCallPrefersTheStateVersionAndGlobalCallTheClassVersion) {
  FTestScriptFunction ClassBuilder(Class, "Which");
  ClassBuilder.Return<UIntProperty>();
  FScriptAssembler ClassBody;
  ClassBody.Return().IntConst(1);
  Script(ClassBuilder, ClassBody);
  UState* State = AddTestState(Class, "Special");
  FTestScriptFunction StateBuilder(State, "Which");
  StateBuilder.Return<UIntProperty>();
  FScriptAssembler StateBody;
  StateBody.Return().IntConst(2);
  Script(StateBuilder, StateBody);

  FScriptAssembler Virtual;
  Virtual.VirtualFunction(N("Which")).EndParms();
  FScriptAssembler Global;
  Global.GlobalFunction(N("Which")).EndParms();
  EXPECT_EQ(Eval<INT>(Virtual), 1);
  ASSERT_EQ(Obj->GotoState(FName("Special")), GOTOSTATE_Success);
  EXPECT_EQ(Eval<INT>(Virtual), 2);
  EXPECT_EQ(Eval<INT>(Global), 1);
}

// The delegate's default body sets A = 100 on the owner; the bound function
// sets A = 200 on the bound object.
TEST_F(CallTest, DelegateToADyingObjectFallsBackToTheDefaultBodyOnTheOwner) {
  FTestScriptFunction DefaultBuilder(Class, "OnPing");
  FScriptAssembler DefaultBody;
  DefaultBody.Let().InstanceVariable(O(Prop("A"))).IntConst(100).Return().Nothing();
  Script(DefaultBuilder, DefaultBody);
  FTestScriptFunction TargetBuilder(Class, "Target");
  FScriptAssembler TargetBody;
  TargetBody.Let().InstanceVariable(O(Prop("A"))).IntConst(200).Return().Nothing();
  Script(TargetBuilder, TargetBody);

  FTestScriptFunction CallerBuilder(Class, "Fire");
  FScriptAssembler Fire;
  Fire.DelegateFunction(O(Prop("Delegate")), N("OnPing")).EndParms().Return().Nothing();
  UFunction* FireFunction = Script(CallerBuilder, Fire);

  UTestScriptObject* Bound = NewTestScriptObject(Class, "Bound");
  Obj->Delegate.Object = Bound;
  Obj->Delegate.FunctionName = FName("Target");
  Obj->ProcessEvent(FireFunction, nullptr);
  EXPECT_EQ(Bound->A, 200);
  EXPECT_EQ(Obj->A, 1);

  Bound->PendingKill = 1;
  Obj->ProcessEvent(FireFunction, nullptr);
  EXPECT_EQ(Obj->A, 100);
  EXPECT_EQ(Obj->Delegate.Object, nullptr);
  EXPECT_EQ(Obj->Delegate.FunctionName, NAME_None);

  // The same from native code.
  Obj->A = 1;
  Bound->PendingKill = 0;
  Bound->A = 1;
  Obj->Delegate.Object = Bound;
  Obj->Delegate.FunctionName = FName("Target");
  Obj->ProcessDelegate(FName("OnPing"), &Obj->Delegate, nullptr);
  EXPECT_EQ(Bound->A, 200);
  Bound->PendingKill = 1;
  Obj->ProcessDelegate(FName("OnPing"), &Obj->Delegate, nullptr);
  EXPECT_EQ(Obj->A, 100);
}

TEST_F(CallTest, DelegateValueAndAssignment) {
  FScriptAssembler A;
  A.LetDelegate().InstanceVariable(O(Prop("Delegate"))).DelegateProperty(N("Target"));
  FScriptDelegate Unused = {nullptr, NAME_None};
  EvalInto(A, &Unused);
  EXPECT_EQ(Obj->Delegate.Object, Obj);
  EXPECT_EQ(Obj->Delegate.FunctionName, FName("Target"));
  FScriptAssembler None;
  None.DelegateProperty(FScriptName("None", NAME_None));
  const FScriptDelegate Value = Eval<FScriptDelegate>(None, FScriptDelegate{Obj, FName("X")});
  EXPECT_EQ(Value.Object, nullptr);
}

TEST_F(CallTest, CallOfAMissingFunctionIsReportedAndItsArgumentsAreNotRun) {
  FTestScriptFunction Builder(Class, "CallsMissing");
  FScriptAssembler A;
  A.VirtualFunction(N("NoSuchFunction")).NativeCall(TESTNATIVE_Record).IntConst(1).EndParms().EndParms();
  A.NativeCall(TESTNATIVE_Record).IntConst(2).EndParms();
  A.Return().Nothing();
  UFunction* Function = Script(Builder, A);
  Obj->ProcessEvent(Function, nullptr);
  ASSERT_EQ(Obj->Recorded.Num(), 1);
  EXPECT_EQ(Obj->Recorded(0), 2);
  EXPECT_TRUE(Log.HasPrefix("Call of a function that does not exist"));
}

TEST_F(CallTest, UnresolvedFunctionHandleIsReportedAndNothingRuns) {
  FTestScriptFunction Builder(Class, "CallsBadHandle");
  FScriptAssembler A;
  A.FinalFunction(FScriptObject(0x7FFFFFF0u)).NativeCall(TESTNATIVE_Record).IntConst(1).EndParms().EndParms();
  // A handle of an object that is not a function.
  A.FinalFunction(O(Prop("A"))).NativeCall(TESTNATIVE_Record).IntConst(3).EndParms().EndParms();
  A.NativeCall(TESTNATIVE_Record).IntConst(2).EndParms();
  A.Return().Nothing();
  UFunction* Function = Script(Builder, A);
  Obj->ProcessEvent(Function, nullptr);
  ASSERT_EQ(Obj->Recorded.Num(), 1);
  EXPECT_EQ(Obj->Recorded(0), 2);
  EXPECT_TRUE(Log.Has("Unresolved object reference 2147483632 in script code"));
  EXPECT_TRUE(Log.HasPrefix("Script operand A is not a Function"));
}

TEST_F(CallTest, UnresolvedVariableHandlePublishesNoPlace) {
  FScriptAssembler A;
  A.Let().InstanceVariable(FScriptObject(0x7FFFFFF0u)).IntConst(9);
  INT Unused = 0;
  EvalInto(A, &Unused);
  EXPECT_TRUE(Log.Has("Attempt to assign variable through None"));
  EXPECT_EQ(Obj->A, 1);
}

TEST_F(CallTest, ConsoleCallRunsExecFunctionsWithParsedArguments) {
  FTestScriptFunction Builder(Class, "SetA", FUNC_Exec);
  UProperty* V = Builder.Param<UIntProperty>("V");
  UProperty* W = Builder.Param<UByteProperty>("W", CPF_OptionalParm);
  FScriptAssembler A;
  A.Let().InstanceVariable(O(Prop("A"))).NativeCall(TESTNATIVE_Add).LocalVariable(O(V))
      .PrimitiveCast(CST_ByteToInt).LocalVariable(O(W)).EndParms();
  A.Return().Nothing();
  Script(Builder, A);
  FTestScriptFunction ByteBuilder(Class, "SetByte", FUNC_Exec);
  UProperty* B = ByteBuilder.Param<UByteProperty>("B");
  FScriptAssembler SetByte;
  SetByte.Let().InstanceVariable(O(Prop("Byte"))).LocalVariable(O(B)).Return().Nothing();
  Script(ByteBuilder, SetByte);
  FTestScriptFunction PlainBuilder(Class, "Plain");
  FScriptAssembler Plain;
  Plain.Return().Nothing();
  Script(PlainBuilder, Plain);

  FLogCapture Out;
  EXPECT_TRUE(Obj->ScriptConsoleExec("SetA 40 2", Out, nullptr));
  EXPECT_EQ(Obj->A, 42);
  // A missing optional parameter stays zero; names ignore letter case.
  EXPECT_TRUE(Obj->ScriptConsoleExec("seta 5", Out, nullptr));
  EXPECT_EQ(Obj->A, 5);
  EXPECT_TRUE(Out.Lines.empty());
  EXPECT_TRUE(Obj->ScriptConsoleExec("SetByte 9", Out, nullptr));
  EXPECT_EQ(Obj->Byte, 9);
  // A missing required parameter: reported, not run, but handled.
  EXPECT_TRUE(Obj->ScriptConsoleExec("SetByte", Out, nullptr));
  EXPECT_EQ(Obj->Byte, 9);
  EXPECT_EQ(Out.Lines.size(), 1u);
  EXPECT_FALSE(Obj->ScriptConsoleExec("Plain", Out, nullptr));
  EXPECT_FALSE(Obj->ScriptConsoleExec("Unknownxyzzy 1", Out, nullptr));
  GIsScriptable = 0;
  EXPECT_FALSE(Obj->ScriptConsoleExec("SetA 1", Out, nullptr));
}

TEST_F(CallTest, ConsoleCallOfAWordLongerThanAnyNameRunsNothing) {
  FString Long = "Set";
  for (INT i = 0; i < 60; i++)
    Long += "A";  // 63 characters
  FTestScriptFunction Builder(Class, *Long, FUNC_Exec);
  FScriptAssembler A;
  A.Let().InstanceVariable(O(Prop("A"))).IntConst(7).Return().Nothing();
  Script(Builder, A);
  FLogCapture Out;
  EXPECT_TRUE(Obj->ScriptConsoleExec(*Long, Out, nullptr));
  EXPECT_EQ(Obj->A, 7);
  Obj->A = 0;
  // The same name with more letters is another word, never cut back to it.
  EXPECT_FALSE(Obj->ScriptConsoleExec(*(Long + "BC 1"), Out, nullptr));
  EXPECT_EQ(Obj->A, 0);
}

TEST_F(CallTest, NativeParmTokenReadsTheLocalsOfANativeRunAsAnEvent) {
  // A native reached by an event reads its arguments with the parameter token.
  FTestScriptFunction Builder(Class, "Copy");
  UProperty* V = Builder.Param<UIntProperty>("V");
  Builder.Return<UIntProperty>();
  UFunction* Copy = Script(Builder, FScriptAssembler().Return().NativeParm(O(V)));
  FIntParms Parms = {33, 0};
  Obj->ProcessEvent(Copy, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 33);
}

}  // namespace
