// Places and control flow: variables, fixed and dynamic arrays, assignment,
// switch, context switches, assertions and the small statement tokens.
#include <cstring>

#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Core/Script/Frame.h"

namespace {

using InterpreterTest = ScriptTest;

// Variables

TEST_F(InterpreterTest, VariablesReadInstanceDefaultAndLocalValues) {
  // The defaults hold A as 1, so giving the instance 11 lets the two reads below tell the object's
  // own storage from its class's defaults.
  Obj->A = 11;
  EXPECT_EQ(Eval<INT>(FScriptAssembler().InstanceVariable(O(Prop("A")))), 11);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().DefaultVariable(O(Prop("A")))), 1);
  // A default-variable read leaves no place behind. The instance read that follows records the
  // object, the address and the property together, and all three must describe the same variable.
  EXPECT_EQ(GPropObject, nullptr);
  Eval<INT>(FScriptAssembler().InstanceVariable(O(Prop("A"))));
  EXPECT_EQ(GPropObject, Obj);
  EXPECT_EQ(GPropAddr, (BYTE*)&Obj->A);
  EXPECT_EQ(GProperty, Prop("A"));
}

// These tokens keep the bytecode in step without touching a variable. EvalEnd of 5 is one token
// byte plus four operand bytes, all consumed although no value comes out.
TEST_F(InterpreterTest, NotForConsoleVariablesYieldNothingAndAssignIntoScratch) {
  const INT Before = 1234;
  // Before is also the result's starting value, so getting 1234 back means the token wrote
  // nothing, not even a zero.
  EXPECT_EQ(Eval<INT>(FScriptAssembler().NotForConsoleInstanceVariable(O(Prop("A"))), Before), Before);
  EXPECT_EQ(EvalEnd, 5);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().NotForConsoleDefaultVariable(O(Prop("A"))), Before), Before);
  INT Unused = 0;
  // Let still has to evaluate the right side to get past it. The 77 lands in scratch memory and A
  // keeps its default of 1.
  EvalInto(FScriptAssembler().Let().NotForConsoleInstanceVariable(O(Prop("A"))).IntConst(77), &Unused);
  EXPECT_EQ(Obj->A, 1);
  EXPECT_TRUE(Log.Has("Attempt to assign variable through None"));
}

// Both flags live in the one Flags word, so a write that stored the whole word would damage the
// neighbouring flag. Each step therefore compares the complete word, not just the bit it assigned.
TEST_F(InterpreterTest, BoolVariablesReadAndAssignTheirOwnBit) {
  Obj->Flags = UTestScriptObject::bFlagB;
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().BoolVariable().InstanceVariable(O(Prop("bFlagA")))), 0u);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().BoolVariable().InstanceVariable(O(Prop("bFlagB")))), SCRIPT_TRUE);
  DWORD Unused = 0;
  EvalInto(FScriptAssembler().LetBool().BoolVariable().InstanceVariable(O(Prop("bFlagA"))).True(), &Unused);
  EXPECT_EQ(Obj->Flags, (DWORD)(UTestScriptObject::bFlagA | UTestScriptObject::bFlagB));
  // A right side of integer 1 counts as true just as True() does. bFlagB is already set here, so
  // the word must stay as it was.
  EvalInto(FScriptAssembler().LetBool().BoolVariable().InstanceVariable(O(Prop("bFlagB"))).IntOne(), &Unused);
  EXPECT_EQ(Obj->Flags, (DWORD)(UTestScriptObject::bFlagA | UTestScriptObject::bFlagB));
  EvalInto(FScriptAssembler().LetBool().BoolVariable().InstanceVariable(O(Prop("bFlagB"))).False(), &Unused);
  EXPECT_EQ(Obj->Flags, (DWORD)UTestScriptObject::bFlagA);
}

// Fixed arrays

TEST_F(InterpreterTest, FixedArrayIndexIsClampedAndReported) {
  // Element i holds 10 + i, so a value read back names the element it came from: 13 means index 3.
  for (INT i = 0; i < 4; i++)
    Obj->Fixed[i] = 10 + i;
  // Indices above the end go to the last element and negative ones to the first: 4 and 5 both read
  // 13, and -1 reads 10.
  struct FCase {
    INT Index;
    INT Value;
  } Cases[] = {{0, 10}, {3, 13}, {5, 13}, {-1, 10}, {4, 13}};
  for (const FCase& Case : Cases) {
    FScriptAssembler A;
    A.ArrayElement().IntConst(Case.Index).InstanceVariable(O(Prop("Fixed")));
    EXPECT_EQ(Eval<INT>(A), Case.Value) << Case.Index;
  }
  EXPECT_TRUE(Log.Has("Accessed array 'Fixed' out of bounds (5/4)"));
  // With a line number set, the report also ends with that line.
  GLineNo = 12;
  Eval<INT>(FScriptAssembler().ArrayElement().IntConst(-1).InstanceVariable(O(Prop("Fixed"))));
  EXPECT_TRUE(Log.Has("Accessed array 'Fixed' out of bounds (-1/4) on line 12"));
}

TEST_F(InterpreterTest, FixedArrayElementIsAPlace) {
  INT Unused = 0;
  // The clamp applies to writes too: index 9 of a four-element array stores the 5 in element 3.
  EvalInto(FScriptAssembler().Let().ArrayElement().IntConst(9).InstanceVariable(O(Prop("Fixed"))).IntConst(5), &Unused);
  EXPECT_EQ(Obj->Fixed[3], 5);
}

// Dynamic arrays

class DynArrayTest : public ScriptTest {
protected:
  // Empties the array first, so a test can call it repeatedly and start from exactly these values
  // each time.
  void Fill(std::initializer_list<INT> Values) {
    Obj->IntArray.Empty();
    for (INT V : Values)
      Obj->IntArray.AddItem(V);
  }
  // Copies the array into a vector, so one comparison checks both its length and its contents.
  std::vector<INT> Values() const {
    std::vector<INT> Out;
    for (INT i = 0; i < Obj->IntArray.Num(); i++)
      Out.push_back(Obj->IntArray(i));
    return Out;
  }
  // Runs a statement for its effect on the object. Whatever value it yields goes into a zeroed
  // 64-byte buffer that is then dropped.
  void Run(const FScriptAssembler& A) {
    BYTE Unused[64] = {};
    EvalInto(A, Unused);
  }
  FScriptObject Array() { return O(Prop("IntArray")); }
};

TEST_F(DynArrayTest, AssigningPastTheEndGrowsTheArray) {
  // Nothing has filled the array, so it starts empty. Storing at index 7 makes it eight long, with
  // the seven elements in front of the new one zeroed.
  Run(FScriptAssembler().Let().DynArrayElement().IntConst(7).InstanceVariable(Array()).IntConst(3));
  EXPECT_EQ(Values(), (std::vector<INT>{0, 0, 0, 0, 0, 0, 0, 3}));
}

TEST_F(DynArrayTest, ReadingPastTheEndYieldsZeroAndLeavesTheArray) {
  Fill({4, 5, 6});
  // Index 3 equals the length, the first index out of range. The result starts as -1, so a 0 shows
  // that the read wrote a zero. Unlike an assignment, a read must not grow the array.
  EXPECT_EQ(Eval<INT>(FScriptAssembler().DynArrayElement().IntConst(3).InstanceVariable(Array()), -1), 0);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().DynArrayElement().IntConst(1).InstanceVariable(Array()), -1), 5);
  EXPECT_EQ(Values(), (std::vector<INT>{4, 5, 6}));
  EXPECT_TRUE(Log.Has("Accessed array 'IntArray' out of bounds (3/3)"));
}

TEST_F(DynArrayTest, AssigningANegativeIndexChangesNothing) {
  Fill({4, 5, 6});
  // Growing cannot make room for a negative index, so Let gets no place to write to and the 9 is
  // dropped.
  Run(FScriptAssembler().Let().DynArrayElement().IntConst(-1).InstanceVariable(Array()).IntConst(9));
  EXPECT_EQ(Values(), (std::vector<INT>{4, 5, 6}));
  EXPECT_TRUE(Log.Has("Attempt to assign variable through None"));
}

TEST_F(DynArrayTest, LengthReadsAndResizes) {
  Fill({1, 2, 3, 4, 5});
  EXPECT_EQ(Eval<INT>(FScriptAssembler().DynArrayLength().InstanceVariable(Array())), 5);
  // Length is assignable. Cutting to 2 drops 3, 4 and 5, and growing to 6 must then zero the new
  // elements instead of bringing those old values back.
  Run(FScriptAssembler().Let().DynArrayLength().InstanceVariable(Array()).IntConst(2));
  EXPECT_EQ(Values(), (std::vector<INT>{1, 2}));
  Run(FScriptAssembler().Let().DynArrayLength().InstanceVariable(Array()).IntConst(6));
  EXPECT_EQ(Values(), (std::vector<INT>{1, 2, 0, 0, 0, 0}));
  // Assigning a length must leave no runtime flag set, or the next expression would run under it.
  EXPECT_EQ(GRuntimeUCFlags, 0u);
}

TEST_F(DynArrayTest, ShorteningAndRemovingDestroyElementsFromTheLast) {
  std::vector<INT> Destroyed;
  // The property class logs each destroyed value through this static pointer, which here points at
  // a local vector.
  UTestTrackedIntProperty::Destroyed = &Destroyed;
  for (INT i = 0; i < 5; i++)
    Obj->TrackedArray.AddItem(10 + i);
  // Going from five elements to two destroys indices 4, 3 and 2 in that order, hence 14, 13, 12.
  Run(FScriptAssembler().Let().DynArrayLength().InstanceVariable(O(Prop("TrackedArray"))).IntConst(2));
  EXPECT_EQ(Destroyed, (std::vector<INT>{14, 13, 12}));
  Destroyed.clear();
  // The array becomes 10, 11, 20, 21, 22, 23. Removing three from index 1 destroys 21, 20 and 11,
  // again last first, and 22 moves down to index 1.
  for (INT i = 0; i < 4; i++)
    Obj->TrackedArray.AddItem(20 + i);
  Run(FScriptAssembler().DynArrayRemove().InstanceVariable(O(Prop("TrackedArray"))).IntConst(1).IntConst(3));
  EXPECT_EQ(Destroyed, (std::vector<INT>{21, 20, 11}));
  // Cleared before the vector goes out of scope. Three elements are still in the array, and
  // destroying them later would otherwise write through a dangling pointer.
  UTestTrackedIntProperty::Destroyed = nullptr;
  ASSERT_EQ(Obj->TrackedArray.Num(), 3);
  EXPECT_EQ(Obj->TrackedArray(0), 10);
  EXPECT_EQ(Obj->TrackedArray(1), 22);
}

TEST_F(DynArrayTest, NegativeLengthEmptiesTheArrayAndIsReported) {
  Fill({1, 2, 3});
  // A negative length is taken as zero: the array ends up empty and the value asked for appears in
  // the report.
  Run(FScriptAssembler().Let().DynArrayLength().InstanceVariable(Array()).IntConst(-4));
  EXPECT_TRUE(Values().empty());
  EXPECT_TRUE(Log.Has("Attempt to set the length of array 'IntArray' to -4"));
}

// One edit applied to the array 10, 11, 12, with the contents and the report it must lead to.
struct FEditCase {
  const char* What;
  bool Insert;
  INT Index;
  INT Count;
  std::vector<INT> Expected;
  const char* Report;  // null: nothing reported
};

TEST_F(DynArrayTest, InsertAndRemoveClampToTheArray) {
  // An insert index is pulled to the nearest end: 10 becomes 3 and -3 becomes 0. A remove that
  // starts at -3 starts at 0 but keeps its count of 2, so 10 and 11 go and 12 stays. A remove that
  // starts at the end takes nothing, and negative counts change nothing.
  const FEditCase Cases[] = {
      {"insert inside", true, 1, 2, {10, 0, 0, 11, 12}, nullptr},
      {"insert past the end", true, 10, 2, {10, 11, 12, 0, 0}, "Attempt to insert 2 elements at 10 an 3-element array"},
      {"insert before the start", true, -3, 1, {0, 10, 11, 12}, "Attempt to insert 1 elements at -3 an 3-element array"},
      {"insert negative", true, 1, -1, {10, 11, 12}, "Attempt to insert a negative number of elements"},
      {"insert none", true, 1, 0, {10, 11, 12}, nullptr},
      {"remove one", false, 1, 1, {10, 12}, nullptr},
      {"remove past the end", false, 1, 5, {10}, "Attempt to remove elements 1 through 5 in an 3-element array"},
      {"remove before the start", false, -3, 2, {12}, "Attempt to remove elements -3 through -2 in an 3-element array"},
      {"remove one outside", false, 3, 1, {10, 11, 12}, "Attempt to remove element 3 in an 3-element array"},
      {"remove negative", false, 0, -2, {10, 11, 12}, "Attempt to remove a negative number of elements"},
  };
  for (const FEditCase& Case : Cases) {
    Fill({10, 11, 12});
    // Each row needs an empty log, or a report from an earlier row could satisfy this one or break
    // the check for silence.
    Log.Lines.clear();
    FScriptAssembler A;
    if (Case.Insert)
      A.DynArrayInsert();
    else
      A.DynArrayRemove();
    A.InstanceVariable(Array()).IntConst(Case.Index).IntConst(Case.Count);
    Run(A);
    EXPECT_EQ(Values(), Case.Expected) << Case.What;
    if (Case.Report)
      EXPECT_TRUE(Log.Has(Case.Report)) << Case.What;
    else
      EXPECT_TRUE(Log.Lines.empty()) << Case.What;
  }
}

TEST_F(DynArrayTest, RemoveOfAFourElementArrayFromTwoThroughSix) {
  Fill({1, 2, 3, 4});
  // A count of 5 from index 2 covers indices 2 to 6, of which 2 and 3 exist, so two elements are
  // left.
  Run(FScriptAssembler().DynArrayRemove().InstanceVariable(Array()).IntConst(2).IntConst(5));
  EXPECT_EQ(Values(), (std::vector<INT>{1, 2}));
}

TEST_F(DynArrayTest, RemoveKeepingSlackKeepsTheMemory) {
  for (INT i = 0; i < 200; i++)
    Obj->IntArray.AddItem(i);
  // Taken while all 200 elements are present, as the mark both kinds of removal are measured
  // against.
  const INT Capacity = Obj->IntArray.ArrayMaxForMemoryTracking();
  Run(FScriptAssembler().DynArrayRemoveKeepSlack().InstanceVariable(Array()).IntConst(0).IntConst(199));
  EXPECT_EQ(Obj->IntArray.Num(), 1);
  EXPECT_EQ(Obj->IntArray.ArrayMaxForMemoryTracking(), Capacity);
  // Puts the array back to 200 elements, so the plain remove starts from the same length as the
  // slack-keeping one. It also leaves one element but must give memory back.
  Run(FScriptAssembler().DynArrayInsert().InstanceVariable(Array()).IntConst(0).IntConst(199));
  Run(FScriptAssembler().DynArrayRemove().InstanceVariable(Array()).IntConst(0).IntConst(199));
  EXPECT_LT(Obj->IntArray.ArrayMaxForMemoryTracking(), Capacity);
}

TEST_F(DynArrayTest, LengthTakenByReferenceIsACopy) {
  Fill({1, 2, 3});
  // The native increments its by-reference argument. A length has no variable of its own to point
  // at, so the increment lands in a temporary and the array stays three long.
  Run(FScriptAssembler().NativeCall(TESTNATIVE_Increment).DynArrayLength().InstanceVariable(Array()).EndParms());
  EXPECT_EQ(Values(), (std::vector<INT>{1, 2, 3}));
  // A variable by reference is changed in place.
  Run(FScriptAssembler().NativeCall(TESTNATIVE_Increment).DynArrayElement().IntConst(1).InstanceVariable(Array()).EndParms());
  Run(FScriptAssembler().NativeCall(TESTNATIVE_Increment).InstanceVariable(O(Prop("A"))).EndParms());
  EXPECT_EQ(Values(), (std::vector<INT>{1, 3, 3}));
  EXPECT_EQ(Obj->A, 2);
}

TEST_F(DynArrayTest, ArrayTokenOnAVariableThatIsNotAnArrayIsReported) {
  // The starting result of -1 survives, so the misapplied token yields no value at all, not even
  // the zero that an index out of range gives.
  EXPECT_EQ(Eval<INT>(FScriptAssembler().DynArrayElement().IntConst(0).InstanceVariable(O(Prop("A"))), -1), -1);
  EXPECT_TRUE(Log.Has("Variable A is not a dynamic array"));
  EXPECT_EQ(Obj->A, 1);
}

TEST_F(DynArrayTest, ElementAsAnOutArgumentIsWrittenBack) {
  // SetTen(out int P) { P = 10; }, called with IntArray[1].
  FTestScriptFunction Builder(Class, "SetTen");
  // The out flag is what makes the callee's change reach the caller's element. Inside the function
  // P is assigned like any local.
  UProperty* P = Builder.Param<UIntProperty>("P", CPF_OutParm);
  UFunction* SetTen = Script(Builder, FScriptAssembler().Let().LocalVariable(O(P)).IntConst(10).Return().Nothing());
  Fill({1, 2, 3});
  Run(FScriptAssembler().FinalFunction(O(SetTen)).DynArrayElement().IntConst(1).InstanceVariable(Array()).EndParms());
  EXPECT_EQ(Values(), (std::vector<INT>{1, 10, 3}));
}

TEST_F(DynArrayTest, LocalArraysAreReleasedWhenTheCallEnds) {
  FTestScriptFunction Builder(Class, "UsesLocalArray");
  Builder.Return<UIntProperty>();
  UProperty* Local = Builder.IntArray("Items", 0);
  FScriptAssembler A;
  // Storing at index 99 of an empty local array makes it 100 long, which is the length returned.
  A.Let().DynArrayElement().IntConst(99).LocalVariable(O(Local)).IntConst(4);
  A.Return().DynArrayLength().LocalVariable(O(Local));
  UFunction* Function = Script(Builder, A);
  struct {
    INT ReturnValue;
  } Parms = {0};
  Obj->ProcessEvent(Function, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 100);
}

// Assignment and statements

TEST_F(InterpreterTest, AssignmentThroughANullContextChangesNoObject) {
  INT Unused = 0;
  // The null context jumps over the variable to End, so Let has no place to store to. It still
  // reads the 7 that follows the label, which keeps the code position right.
  EvalInto(FScriptAssembler().Let().Context().NoObject().ContextSkip("End", 4).InstanceVariable(O(Prop("A"))).Label("End").IntConst(7),
           &Unused);
  EXPECT_EQ(Obj->A, 1);
  EXPECT_TRUE(Log.Has("Attempt to assign variable through None"));
}

TEST_F(InterpreterTest, FailedAssertionIsReportedAndExecutionGoesOn) {
  FTestScriptFunction Builder(Class, "Asserts");
  FScriptAssembler A;
  // A false condition logs the line number carried in the token and does not stop the function.
  // The later assignment of 5 proves that execution went on.
  A.Assert(31).False();
  A.Let().InstanceVariable(O(Prop("A"))).IntConst(5);
  A.Assert(32).True();
  A.Return().Nothing();
  Obj->ProcessEvent(Script(Builder, A), nullptr);
  EXPECT_EQ(Obj->A, 5);
  EXPECT_TRUE(Log.Has("Assertion failed, line 31"));
  EXPECT_EQ(Log.Count(NAME_Error), 1);
}

TEST_F(InterpreterTest, JumpsAndLoops) {
  // A = 0; while (A < 5) A = A + 1;  (loop test through TestAdd and IntToBool)
  FTestScriptFunction Builder(Class, "Loop");
  Builder.Return<UIntProperty>();
  UProperty* I = Builder.Local<UIntProperty>("I");
  FScriptAssembler A;
  A.Let().LocalVariable(O(I)).IntConst(-5);
  A.Label("Top").JumpIfNot("Done").PrimitiveCast(CST_IntToBool).LocalVariable(O(I));
  A.Let().LocalVariable(O(I)).NativeCall(TESTNATIVE_Add).LocalVariable(O(I)).IntOne().EndParms();
  A.Let().InstanceVariable(O(Prop("B"))).NativeCall(TESTNATIVE_Add).InstanceVariable(O(Prop("B"))).IntConst(10).EndParms();
  A.Jump("Top");
  A.Label("Done").Return().LocalVariable(O(I));
  struct {
    INT ReturnValue;
  } Parms = {-1};
  Obj->ProcessEvent(Script(Builder, A), &Parms);
  EXPECT_EQ(Parms.ReturnValue, 0);
  EXPECT_EQ(Obj->B, 52);
}

// Switch(value) { case "World": 1; case "hELLO": 2; default: 9 }
INT StringSwitch(ScriptTest& Test, UClass* Class, const char* Value, const char* Name) {
  // Every call builds a new function in Class, so callers pass a different Name each time.
  FTestScriptFunction Builder(Class, Name);
  Builder.Return<UIntProperty>();
  FScriptAssembler A;
  // A string switch gives a size of 0, where the integer and object switches give 4.
  A.Switch(0).StringConst(Value);
  // Case carries the label of the next case, the place to go on at when the values differ.
  A.Case("C2").StringConst("World").Return().IntConst(1);
  A.Label("C2").Case("Def").StringConst("hELLO").Return().IntConst(2);
  A.Label("Def").DefaultCase().Return().IntConst(9);
  UFunction* Function = Builder.Finish();
  SetScript(Function, A.MemoryForm());
  struct {
    INT ReturnValue;
  } Parms = {-1};
  Test.Obj->ProcessEvent(Function, &Parms);
  return Parms.ReturnValue;
}

TEST_F(InterpreterTest, StringSwitchMatchesWithoutRegardToCase) {
  EXPECT_EQ(StringSwitch(*this, Class, "Hello", "S1"), 2);
  EXPECT_EQ(StringSwitch(*this, Class, "WORLD", "S2"), 1);
  EXPECT_EQ(StringSwitch(*this, Class, "zzz", "S3"), 9);
}

TEST_F(InterpreterTest, IntegerSwitchFallsThroughCases) {
  // switch (A) { case 1: B += 1; case 2: B += 2; break; default: B = 100 }
  FTestScriptFunction Builder(Class, "IntSwitch");
  FScriptAssembler A;
  // The size byte of 4 is the width of the INT being compared.
  A.Switch(4).InstanceVariable(O(Prop("A")));
  A.Case("C2").IntConst(1);
  A.Let().InstanceVariable(O(Prop("B"))).NativeCall(TESTNATIVE_Add).InstanceVariable(O(Prop("B"))).IntOne().EndParms();
  // With A at 1, control runs into this Case as an ordinary statement. It then steps over its
  // value without comparing, so the body runs although A is not 2.
  A.Label("C2").Case("Def").IntConst(2);
  A.Let().InstanceVariable(O(Prop("B"))).NativeCall(TESTNATIVE_Add).InstanceVariable(O(Prop("B"))).IntConst(2).EndParms();
  // This jump is the break. Without it, case 2 would run on into the default and B would end as
  // 100.
  A.Jump("End");
  A.Label("Def").DefaultCase().Let().InstanceVariable(O(Prop("B"))).IntConst(100);
  A.Label("End").Return().Nothing();
  UFunction* Function = Script(Builder, A);
  // Traced from B = 0: A = 1 adds 1 and then 2, giving 3; A = 2 adds 2; A = 3 matches no case and
  // gets 100.
  struct FCase {
    INT A;
    INT B;
  } Cases[] = {{1, 3}, {2, 2}, {3, 100}};
  for (const FCase& Case : Cases) {
    Obj->A = Case.A;
    Obj->B = 0;
    Obj->ProcessEvent(Function, nullptr);
    EXPECT_EQ(Obj->B, Case.B) << Case.A;
  }
}

TEST_F(InterpreterTest, ObjectSwitchComparesWholeHostReferences) {
  // The size byte says 4 (the console's reference); the host compares 8 bytes.
  UTestScriptObject* Other = NewTestScriptObject(Class, "Other");
  FTestScriptFunction Builder(Class, "ObjSwitch");
  Builder.Return<UIntProperty>();
  FScriptAssembler A;
  // The same function runs on both objects, so Self picks the case. A comparison of part of the
  // reference could confuse two objects whose addresses share those bytes.
  A.Switch(4).Self();
  A.Case("C2").ObjectConst(O(Other)).Return().IntConst(1);
  A.Label("C2").Case("Def").ObjectConst(O(Obj)).Return().IntConst(2);
  A.Label("Def").DefaultCase().Return().IntConst(9);
  struct {
    INT ReturnValue;
  } Parms = {-1};
  UFunction* Function = Script(Builder, A);
  Obj->ProcessEvent(Function, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 2);
  Other->ProcessEvent(Function, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 1);
}

// Context switches

TEST_F(InterpreterTest, ContextEvaluatesInAnotherObject) {
  UTestScriptObject* Other = NewTestScriptObject(Class, "Other");
  Other->A = 66;
  FScriptAssembler A;
  // The variable is looked up in Other, so the result is its 66 and not the 1 held by Obj.
  A.Context().ObjectConst(O(Other)).ContextSkip("End", 4).InstanceVariable(O(Prop("A"))).Label("End");
  EXPECT_EQ(Eval<INT>(A), 66);
}

TEST_F(InterpreterTest, NullContextYieldsZerosOfTheHostSizeAndSkipsCalls) {
  // An object value: the size byte says 4, the host zeroes all 8 bytes.
  FScriptAssembler Object;
  Object.Context().NoObject().ContextSkip("End", 4).Self().Label("End");
  // Every byte of the starting value is nonzero, so clearing just four of them would leave a
  // visible remainder.
  UObject* Value = (UObject*)(PTRINT)0x1111111111111111ull;
  EvalInto(Object, &Value);
  EXPECT_EQ(Value, nullptr);
  EXPECT_EQ(EvalEnd, Object.Size());

  // A call inside is not made, nor are its arguments evaluated.
  FScriptAssembler Call;
  // Add's first argument is itself a recording call, so Recorded would gain an entry if the
  // arguments were evaluated before the skip.
  Call.Context().NoObject().ContextSkip("End", 4)
      .NativeCall(TESTNATIVE_Add).NativeCall(TESTNATIVE_Record).IntOne().EndParms().IntOne().EndParms()
      .Label("End");
  EXPECT_EQ(Eval<INT>(Call, 55), 0);
  EXPECT_EQ(Obj->Recorded.Num(), 0);
  EXPECT_TRUE(Log.Lines.empty());

  // A byte value zeroes one byte only.
  BYTE Bytes[4] = {7, 7, 7, 7};
  EvalInto(FScriptAssembler().Context().NoObject().ContextSkip("End", 1).ByteConst(3).Label("End"), Bytes);
  EXPECT_EQ(Bytes[0], 0);
  EXPECT_EQ(Bytes[1], 7);
}

// The size of a skipped call's value comes from the function that declares
// the native number, or one of the called name; before one exists (and after
// it stops declaring the number) the size byte counts.
TEST_F(InterpreterTest, NullContextSizeFollowsTheFunctionsThatExistNow) {
  // Stays undeclared until the test itself declares it halfway through.
  constexpr INT UNDECLARED_NATIVE = 4000;
  const FScriptName Name = N("NotDeclaredYet");
  // The bytes of the value that the skip zeroes.
  const auto ZeroedBytes = [&](bool ByNumber) {
    FScriptAssembler A;
    A.Context().NoObject().ContextSkip("End", 1);
    if (ByNumber)
      A.ExtendedNativeCall(UNDECLARED_NATIVE).EndParms();
    else
      A.VirtualFunction(Name).EndParms();
    A.Label("End");
    BYTE Bytes[8];
    // Filled with 7 so the leading run of zeros is exactly what the skip cleared.
    memset(Bytes, 7, sizeof(Bytes));
    EvalInto(A, Bytes);
    INT Zeroed = 0;
    while (Zeroed < 8 && Bytes[Zeroed] == 0)
      Zeroed++;
    return Zeroed;
  };
  const bool Numbered = true, Named = false;
  // The second pass asks again after a failed lookup. The failure must give the same answer, and
  // it must not be remembered once the functions are declared below.
  for (INT Pass = 0; Pass < 2; Pass++) {
    EXPECT_EQ(ZeroedBytes(Numbered), 1);
    EXPECT_EQ(ZeroedBytes(Named), 1);
  }

  FTestScriptFunction Declared(Class, "DeclaresTheNumber", FUNC_Native, UNDECLARED_NATIVE);
  Declared.Return<UIntProperty>();
  UFunction* Function = Declared.Finish();
  FTestScriptFunction NowDeclared(Class, "NotDeclaredYet");
  NowDeclared.Return<UIntProperty>();
  NowDeclared.Finish();
  // Both functions return an INT, so their four bytes now win over the size byte of 1.
  EXPECT_EQ(ZeroedBytes(Numbered), 4);
  EXPECT_EQ(ZeroedBytes(Named), 4);

  // Taking the number away from the function must also be noticed, so the skip goes back to the
  // single byte.
  Function->NativeIndex = 0;
  EXPECT_EQ(ZeroedBytes(Numbered), 1);
}

// A script package's name table passes the 1,024 names of the built-in
// range: bytecode carries any index of it.
TEST_F(InterpreterTest, NamesPastTheBuiltInRangeReadFromBytecode) {
  FName Far(NAME_None);
  // Adds names until one gets an index of at least 1500. The loop tests the index, not i, because
  // the number of names already in the table is not known here.
  for (INT i = 0; Far.GetIndex() < 1500; i++)
    Far = FName(*FString::Printf("FarName%i", i), NameFindOrAdd);
  const FScriptName Operand("FarName", Far.GetIndex());
  EXPECT_EQ(Eval<FName>(FScriptAssembler().NameConst(Operand), FName(NAME_None)), Far);
  // The size of a skipped call comes from a function found by that name.
  FScriptAssembler Call;
  // This test declares no function of that name, so the size byte of 4 applies and the whole INT
  // becomes zero.
  Call.Context().NoObject().ContextSkip("End", 4).VirtualFunction(Operand).EndParms().Label("End");
  EXPECT_EQ(Eval<INT>(Call, 55), 0);
  EXPECT_EQ(EvalEnd, Call.Size());
}

TEST_F(InterpreterTest, ClassContextUsesTheDefaultObject) {
  FScriptAssembler A;
  // B is read from the class's default object, where it is 2. With a null class the value is
  // zeroed as for a plain null context, but a warning is logged as well.
  A.ClassContext().ObjectConst(O(Class)).ContextSkip("End", 4).InstanceVariable(O(Prop("B"))).Label("End");
  EXPECT_EQ(Eval<INT>(A), 2);
  FScriptAssembler Null;
  Null.ClassContext().NoObject().ContextSkip("End", 4).InstanceVariable(O(Prop("B"))).Label("End");
  EXPECT_EQ(Eval<INT>(Null, 5), 0);
  EXPECT_TRUE(Log.Has("Accessed null class context"));
}

// Statement tokens

TEST_F(InterpreterTest, UnknownTokenIsReportedAndSkippedByteByByte) {
  FTestScriptFunction Builder(Class, "Unknown");
  FScriptAssembler A;
  // Neither byte is a known token. Each costs one report and one byte, so the Let behind them is
  // still read from its proper start.
  A.Token(0x4A).Token(0x03);
  A.Let().InstanceVariable(O(Prop("A"))).IntConst(3);
  A.Return().Nothing();
  Obj->ProcessEvent(Script(Builder, A), nullptr);
  EXPECT_EQ(Obj->A, 3);
  EXPECT_TRUE(Log.Has("Unknown code token 4A"));
  EXPECT_TRUE(Log.Has("Unknown code token 03"));
  EXPECT_EQ(Log.Count(NAME_Critical), 2);
}

TEST_F(InterpreterTest, NativeFinishStepsOverTheByteAfterItsArgumentsAndRunsADebugRecord) {
  FScriptAssembler A;
  // The byte after the last argument is passed over whatever it is.
  A.NativeCall(TESTNATIVE_Add).IntOne().IntOne().Token(0x77).DebugInfo(40, 0, "Add");
  // A marker behind the debug record. EvalEnd must stop just before it, which shows that the
  // record was consumed and nothing beyond it.
  A.Token(EX_Nothing);
  EXPECT_EQ(Eval<INT>(A), 2);
  EXPECT_EQ(GLineNo, 40);
  EXPECT_EQ(EvalEnd, A.Size() - 1);
}

TEST_F(InterpreterTest, FloatConstantAtAnOddAddressReadsCorrectly) {
  // The float's bytes start at offset 1 of the code.
  FLOAT Result = 0.f;
  // The token byte comes first, so the four float bytes are not aligned and need an unaligned
  // read. 1.75 has an exact float form, which allows the exact comparison.
  EvalInto(FScriptAssembler().FloatConst(1.75f), &Result);
  EXPECT_EQ(Result, 1.75f);
  // Through a native at an odd offset.
  FScriptAssembler B;
  // The cast drops the fraction toward zero: -2.5 gives -2, not -3.
  B.PrimitiveCast(CST_FloatToInt).FloatConst(-2.5f);
  EXPECT_EQ(Eval<INT>(B), -2);
}

}  // namespace
