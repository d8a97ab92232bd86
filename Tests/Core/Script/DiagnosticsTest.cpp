// Script diagnostics: the report device, debug-information records, the
// script stack print and the tracing switch.
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Core/Script/Frame.h"

namespace {

using DiagnosticsTest = ScriptTest;

// Each call to the recorder is followed by a debug record. Both calls arriving shows that the
// record behind the first one is taken up by that call and doesn't get in the way of the next
// statement.
TEST_F(DiagnosticsTest, DebugRecordSetsTheLineAndIsConsumedByACall) {
  FTestScriptFunction Builder(Class, "Lines");
  FScriptAssembler A;
  A.DebugInfo(7, 100, "Let");
  A.NativeCall(TESTNATIVE_Record).IntConst(1).EndParms().DebugInfo(8, 120, "Record");
  A.NativeCall(TESTNATIVE_Record).IntConst(2).EndParms();
  A.Return().Nothing().DebugInfo(9, 140, "Return");
  Obj->ProcessEvent(Script(Builder, A), nullptr);
  EXPECT_EQ(Obj->Recorded.Num(), 2);
  EXPECT_EQ(GLineNo, 9);
}

TEST_F(DiagnosticsTest, DebugRecordOfAnotherVersionIsPassedOverWithoutLooping) {
  FTestScriptFunction Builder(Class, "BadRecord");
  FScriptAssembler A;
  // The fourth argument is the record's version, the number the log lines below name. The Let
  // after it still stores 5, so passing over a record must also move past its operands.
  A.DebugInfo(7, 100, "Let", 99);
  A.Let().InstanceVariable(O(Prop("A"))).IntConst(5);
  A.NativeCall(TESTNATIVE_Record).IntConst(1).EndParms().DebugInfo(8, 0, "Call", 101);
  A.Return().Nothing();
  Obj->ProcessEvent(Script(Builder, A), nullptr);
  EXPECT_EQ(Obj->A, 5);
  EXPECT_EQ(Obj->Recorded.Num(), 1);
  // Neither 7 nor 8 was kept, since a record that is passed over leaves the line unset.
  EXPECT_EQ(GLineNo, INDEX_NONE);
  EXPECT_TRUE(Log.Has("Debug information of version 99 passed over"));
  EXPECT_TRUE(Log.Has("Debug information of version 101 passed over"));
}

TEST_F(DiagnosticsTest, SuppressedReportsAreNotFormatted) {
  // The flag belongs to the name's shared entry, not to this temporary FName, which is why another
  // temporary can clear it below. Left set, it would silence the warnings of later tests too.
  FName(NAME_ScriptWarning).SetFlags(NAMEFLAG_Suppress);
  INT Unused = 0;
  EvalInto(FScriptAssembler().Let().NotForConsoleInstanceVariable(O(Prop("A"))).IntConst(1), &Unused);
  EXPECT_TRUE(Log.Lines.empty());
  FName(NAME_ScriptWarning).ClearFlags(NAMEFLAG_Suppress);
  // The same assignment as before, with only the flag changed, so the empty log above was due to
  // the suppression.
  EvalInto(FScriptAssembler().Let().NotForConsoleInstanceVariable(O(Prop("A"))).IntConst(1), &Unused);
  EXPECT_TRUE(Log.Has("Attempt to assign variable through None"));
}

TEST_F(DiagnosticsTest, CriticalReportsAreCountedAndNeverStop) {
  // The device is shared by the whole process, so the count is zeroed to make the totals below
  // absolute.
  FFrame::LogDevice.FatalCount = 0;
  INT Unused = 0;
  EvalInto(FScriptAssembler().Token(0x5F), &Unused);
  EXPECT_EQ(FFrame::LogDevice.FatalCount, 1);
  // An assignment through None is only a warning in the test above. With strict mode on it counts
  // as critical, taking the total from 1 to 2, and control still comes back here.
  GIsStrict = 1;
  EvalInto(FScriptAssembler().Let().NotForConsoleInstanceVariable(O(Prop("A"))).IntConst(1), &Unused);
  GIsStrict = 0;
  EXPECT_EQ(FFrame::LogDevice.FatalCount, 2);
}

TEST_F(DiagnosticsTest, ScriptStackPrintHasALinePerFrame) {
  // Outer(int V) calls Middle(), which calls PrintScriptStack.
  Native* Print = FindCoreUObjectNative("intUObjectexecPrintScriptStack");
  ASSERT_NE(Print, nullptr);
  FTestScriptFunction PrintBuilder(Class, "PrintScriptStack", FUNC_Native);
  UFunction* PrintFunction = PrintBuilder.Finish();
  PrintFunction->NativeEntry = *Print;
  FTestScriptFunction MiddleBuilder(Class, "Middle");
  // The functions are built from the innermost outwards, because each caller's script embeds a
  // pointer to the function it calls.
  UFunction* Middle = Script(MiddleBuilder, FScriptAssembler().FinalFunction(O(PrintFunction)).EndParms().Return().Nothing());
  FTestScriptFunction OuterBuilder(Class, "Outer");
  OuterBuilder.Param<UIntProperty>("V");
  UFunction* Outer =
      Script(OuterBuilder, FScriptAssembler().FinalFunction(O(Middle)).EndParms().Return().Nothing());
  // Laid out as Outer's parameters: V is its only one.
  struct {
    INT V;
  } Parms = {42};
  Obj->ProcessEvent(Outer, &Parms);
  ASSERT_EQ(Log.Lines.size(), 1u);
  // The innermost script frame comes first with one mark and its caller follows with two. The
  // native print function gets no line of its own. Both lines arrive as a single log entry, hence
  // the one line expected above.
  const std::string Expected = std::string(">[Obj] ") + Class->GetName() + "::Middle  Params:\n>>[Obj] " +
                               Class->GetName() + "::Outer  Params: V = 42 \n";
  EXPECT_EQ(Log.Lines[0].Text, Expected);
}

TEST_F(DiagnosticsTest, TracingSwitch) {
  Native* Set = FindCoreUObjectNative("intUObjectexecSetUTracing");
  Native* Is = FindCoreUObjectNative("intUObjectexecIsUTracing");
  ASSERT_NE(Set, nullptr);
  ASSERT_NE(Is, nullptr);
  FTestScriptFunction SetBuilder(Class, "SetUTracing", FUNC_Native);
  SetBuilder.Param<UBoolProperty>("B");
  SetBuilder.Finish()->NativeEntry = *Set;
  FTestScriptFunction IsBuilder(Class, "IsUTracing", FUNC_Native);
  IsBuilder.Return<UBoolProperty>();
  IsBuilder.Finish()->NativeEntry = *Is;
  INT Unused = 0;
  // The call goes by name, so both natives have to be functions of Class before any of these
  // scripts run.
  EvalInto(FScriptAssembler().VirtualFunction(N("SetUTracing")).True().EndParms(), &Unused);
  // True is held as all bits set in the global, while the script getter below has to answer with
  // SCRIPT_TRUE.
  EXPECT_EQ(GIsUTracing, ~(UBOOL)0);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().VirtualFunction(N("IsUTracing")).EndParms()), SCRIPT_TRUE);
  EvalInto(FScriptAssembler().VirtualFunction(N("SetUTracing")).False().EndParms(), &Unused);
  // Passing 5 keeps the expected 0 distinct from the value handed in.
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().VirtualFunction(N("IsUTracing")).EndParms(), 5u), 0u);
}

}  // namespace
