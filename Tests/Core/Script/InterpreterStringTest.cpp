// Strings and object references through the machine: string parameters and
// locals, string switches, console calls with the executor, and the release of
// every string the machine makes.
#include "Core/Foundation/MallocAnsiTracked.h"
#include "Tests/Core/Script/ScriptTestUtil.h"

namespace {

using InterpreterStringTest = ScriptTest;

// Gives -1 when GMalloc isn't the tracking allocator. Comparisons of a count before and after then
// see equal values, so they only tell something under the tracked one.
INT LiveBlocks() {
  FMallocAnsiTracked* Tracked = dynamic_cast<FMallocAnsiTracked*>(GMalloc);
  return Tracked ? Tracked->GetLiveBlockCount() : -1;
}

// Mirrors the parameter block of Echo, so the order has to match the builder's: S first, then the
// return value.
struct FStringParms {
  FString S;
  FString ReturnValue;
};

// Echo(out string S) { local string T; T = S; S = "changed"; return T; }
UFunction* MakeEcho(UClass* Class) {
  FTestScriptFunction Builder(Class, "Echo");
  UProperty* S = Builder.Param<UStrProperty>("S", CPF_OutParm);
  Builder.Return<UStrProperty>();
  UProperty* T = Builder.Local<UStrProperty>("T");
  FScriptAssembler A;
  // T takes its copy before S is overwritten, so the function returns the old text while the out
  // parameter carries the new one.
  A.Let().LocalVariable(O(T)).LocalVariable(O(S));
  A.Let().LocalVariable(O(S)).StringConst("changed");
  A.Return().LocalVariable(O(T));
  UFunction* Function = Builder.Finish();
  SetScript(Function, A.MemoryForm());
  return Function;
}

// Passes the block straight to ProcessEvent: the change to S has to show in the caller's own
// struct, and the return value has to outlive the local T it came from.
TEST_F(InterpreterStringTest, EventStringsComeBackAsTheScriptLeftThem) {
  UFunction* Echo = MakeEcho(Class);
  FStringParms Parms;
  Parms.S = "original";
  Obj->ProcessEvent(Echo, &Parms);
  EXPECT_STREQ(*Parms.S, "changed");
  EXPECT_STREQ(*Parms.ReturnValue, "original");
}

TEST_F(InterpreterStringTest, StringsOfCallsAndLocalsAreReleased) {
  UFunction* Echo = MakeEcho(Class);
  // Caller: Str = Echo(Str) as an out argument; a string switch; an eaten string.
  FTestScriptFunction Builder(Class, "Caller");
  FScriptAssembler A;
  // Str is both the out argument and the target of the assignment. Starting from "first", it
  // receives the returned "first" and then the copied-back "changed".
  A.Let().InstanceVariable(O(Prop("Str"))).FinalFunction(O(Echo)).InstanceVariable(O(Prop("Str"))).EndParms();
  // Each case names the label to go to when it doesn't match. With Str at "changed", the first
  // case moves on to Next, where "CHANGED" matches because string cases ignore letter case, and A
  // becomes 7.
  A.Switch(0).InstanceVariable(O(Prop("Str")));
  A.Case("Next").StringConst("nothing like it").Jump("End");
  A.Label("Next").Case("Def").StringConst("CHANGED").Let().InstanceVariable(O(Prop("A"))).IntConst(7).Jump("End");
  A.Label("Def").DefaultCase();
  // The string is evaluated and its result dropped, so the machine itself has to release it.
  A.Label("End").EatString().StringConst("eaten");
  A.Return().Nothing();
  UFunction* Caller = Script(Builder, A);

  Obj->Str = "first";
  Obj->ProcessEvent(Caller, nullptr);
  // The out argument's copy-back comes after the return value's assignment.
  EXPECT_STREQ(*Obj->Str, "changed");
  EXPECT_EQ(Obj->A, 7);
  // The baseline is taken after one full run, when Str already holds its lasting text. Every later
  // run starts and ends with "changed", so a block lost per run would raise the count by five.
  const INT Before = LiveBlocks();
  for (INT i = 0; i < 5; i++)
    Obj->ProcessEvent(Caller, nullptr);
  EXPECT_EQ(LiveBlocks(), Before);
}

// P is always given and Q is left out by ending the parameters early. An empty Q converts to 0,
// which differs from the -1 passed in.
TEST_F(InterpreterStringTest, OmittedOptionalStringIsEmpty) {
  FTestScriptFunction Builder(Class, "Opt");
  Builder.Param<UIntProperty>("P");
  UProperty* Q = Builder.Param<UStrProperty>("Q", CPF_OptionalParm);
  Builder.Return<UIntProperty>();
  UFunction* Opt = Script(Builder, FScriptAssembler().Return().PrimitiveCast(CST_StringToInt).LocalVariable(O(Q)));
  EXPECT_EQ(Eval<INT>(FScriptAssembler().FinalFunction(O(Opt)).IntOne().EndParms(), -1), 0);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().FinalFunction(O(Opt)).IntOne().StringConst("12").EndParms(), -1), 12);
}

TEST_F(InterpreterStringTest, NullContextOfAStringYieldsAnEmptyString) {
  FString Value("stale");
  Value = FString();
  // With no object to read from, the machine skips the member expression and goes on at End. The
  // result must still be a valid string of length 0.
  EvalInto(FScriptAssembler().Context().NoObject().ContextSkip("End", 12).InstanceVariable(O(Prop("Str"))).Label("End"),
           &Value);
  EXPECT_EQ(Value.Len(), 0);
}

TEST_F(InterpreterStringTest, ObjectVariablesAndContexts) {
  UTestScriptObject* Other = NewTestScriptObject(Class, "Other");
  Other->B = 31;
  Obj->Ref = Other;
  // Ref.B through the object variable.
  FScriptAssembler A;
  // The 31 is set on Other alone, so getting it shows that B was read from the referenced object
  // and not from Obj.
  A.Context().InstanceVariable(O(Prop("Ref"))).ContextSkip("End", 4).InstanceVariable(O(Prop("B"))).Label("End");
  EXPECT_EQ(Eval<INT>(A), 31);
  // A switch on the object variable compares the whole reference.
  FTestScriptFunction Builder(Class, "Which");
  Builder.Return<UIntProperty>();
  FScriptAssembler S;
  S.Switch(4).InstanceVariable(O(Prop("Ref")));
  // Returns 1 when Ref is Other; any other reference goes to Def and returns 2.
  S.Case("Def").ObjectConst(O(Other)).Return().IntConst(1);
  S.Label("Def").DefaultCase().Return().IntConst(2);
  UFunction* Which = Script(Builder, S);
  struct {
    INT ReturnValue;
  } Parms = {0};
  Obj->ProcessEvent(Which, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 1);
  Obj->Ref = Obj;
  // The block still holds 1 from the first run, so the 2 has to come from this one.
  Obj->ProcessEvent(Which, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 2);
  // Ref.Ref through a null reference yields a whole null pointer.
  Obj->Ref = nullptr;
  // Starts as a non-null pointer, so a result written only in part, or not at all, would show.
  UObject* Value = Obj;
  EvalInto(FScriptAssembler().Context().InstanceVariable(O(Prop("Ref"))).ContextSkip("End", 4)
               .InstanceVariable(O(Prop("Ref"))).Label("End"),
           &Value);
  EXPECT_EQ(Value, nullptr);
}

// The executor fills Who without using a word of the command, so the typed arguments begin with V.
TEST_F(InterpreterStringTest, ConsoleCallTakesTheExecutorAsItsFirstObjectParameter) {
  UTestScriptObject* Executor = NewTestScriptObject(Class, "Executor");
  FTestScriptFunction Builder(Class, "Possess", FUNC_Exec);
  UObjectProperty* Who = Builder.Param<UObjectProperty>("Who");
  Who->PropertyClass = UTestScriptObject::StaticClass();
  UProperty* V = Builder.Param<UIntProperty>("V");
  UProperty* Text = Builder.Param<UStrProperty>("Text", CPF_OptionalParm);
  FScriptAssembler A;
  A.Let().InstanceVariable(O(Prop("Ref"))).LocalVariable(O(Who));
  A.Let().InstanceVariable(O(Prop("A"))).LocalVariable(O(V));
  A.Let().InstanceVariable(O(Prop("Str"))).LocalVariable(O(Text));
  A.Return().Nothing();
  Script(Builder, A);

  FLogCapture Out;
  // Here 5 goes to V and "hello" to the optional Text. The script copies all three parameters into
  // the object, where they can be checked after the call's own frame is gone.
  EXPECT_TRUE(Obj->ScriptConsoleExec("Possess 5 hello", Out, Executor));
  EXPECT_EQ(Obj->Ref, Executor);
  EXPECT_EQ(Obj->A, 5);
  EXPECT_STREQ(*Obj->Str, "hello");
  // Counted once Str already holds a text, so the two repeats only replace it and any growth would
  // come from parameters that weren't released.
  const INT Before = LiveBlocks();
  EXPECT_TRUE(Obj->ScriptConsoleExec("Possess 6 again", Out, Executor));
  EXPECT_TRUE(Obj->ScriptConsoleExec("Possess 6 again", Out, Executor));
  EXPECT_EQ(LiveBlocks(), Before);
}

}  // namespace
