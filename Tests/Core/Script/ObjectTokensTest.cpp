// Object tokens: casts, the class test, object creation and deletion, struct
// comparison and iterators.
#include "Core/Object/Package.h"
#include "Core/Script/Frame.h"
#include "Tests/Core/Script/ScriptTestUtil.h"

namespace {

using ObjectTokensTest = ScriptTest;

// The last argument of Eval is what the result holds before the code runs. The null cases start it
// at Class, so a null result proves the cast wrote null and did not just leave the result alone.
TEST_F(ObjectTokensTest, DynamicCastYieldsTheObjectOnlyWhenOfTheClass) {
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().DynamicCast(O(UTestScriptObject::StaticClass())).Self()), Obj);
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().DynamicCast(O(UClass::StaticClass())).Self(), (UObject*)Class), nullptr);
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().DynamicCast(O(UObject::StaticClass())).NoObject(), (UObject*)Class),
            nullptr);
}

// The operand must itself be a class, and it is tested by its own ancestry, not by its type. Class
// therefore passes for UTestScriptObject but fails for UClass, although Class is a UClass object.
TEST_F(ObjectTokensTest, MetaCastYieldsClassesDerivedFromTheGivenOne) {
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().MetaCast(O(UTestScriptObject::StaticClass())).ObjectConst(O(Class))),
            Class);
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().MetaCast(O(UClass::StaticClass())).ObjectConst(O(Class)),
                           (UObject*)Obj),
            nullptr);
  // An object that is not a class.
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().MetaCast(O(UObject::StaticClass())).Self(), (UObject*)Obj), nullptr);
}

TEST_F(ObjectTokensTest, ClassIsChildOf) {
  // Calls native 258 with two object operands, writing a null pointer as the NoObject token. The
  // result starts at 5, so an expected 0 has to come from the native.
  auto Test = [&](UObject* A, UObject* B) {
    FScriptAssembler Code;
    Code.ExtendedNativeCall(258);
    if (A)
      Code.ObjectConst(O(A));
    else
      Code.NoObject();
    if (B)
      Code.ObjectConst(O(B));
    else
      Code.NoObject();
    Code.EndParms();
    return Eval<DWORD>(Code, 5u);
  };
  EXPECT_EQ(Test(Class, UTestScriptObject::StaticClass()), SCRIPT_TRUE);
  // A class counts as a child of itself. The relation runs one way only, and a null on either side
  // makes it false.
  EXPECT_EQ(Test(Class, Class), SCRIPT_TRUE);
  EXPECT_EQ(Test(UTestScriptObject::StaticClass(), Class), 0u);
  EXPECT_EQ(Test(nullptr, Class), 0u);
  EXPECT_EQ(Test(Class, nullptr), 0u);
}

TEST_F(ObjectTokensTest, NewMakesAnObjectInTheTransientPackageWithMaskedFlags) {
  FScriptAssembler A;
  // The operands follow in the order outer, name, flags, class. The flags passed are 0x1784087.
  // The bits 0x2 and 0x1000000 lie outside the mask and are dropped, which leaves 0x784085.
  A.New().NoObject().StringConst("").IntConst((INT)(0x784085 | 0x2 | 0x1000000)).ObjectConst(O(Class));
  UObject* Made = Eval<UObject*>(A);
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->GetClass(), Class);
  EXPECT_EQ(Made->GetOuter(), UObject::GetTransientOuter());
  EXPECT_EQ(Made->GetFlags(), 0x784085u);

  FScriptAssembler Named;
  // With Self as the outer the new object lands inside Obj, and a name that is not empty is kept
  // as given.
  Named.New().Self().StringConst("Child").IntZero().ObjectConst(O(UTestScriptObject::StaticClass()));
  UObject* Child = Eval<UObject*>(Named);
  ASSERT_NE(Child, nullptr);
  EXPECT_STREQ(Child->GetName(), "Child");
  EXPECT_EQ(Child->GetOuter(), Obj);

  // Failures yield null: no class, an abstract class.
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().New().NoObject().StringConst("").IntZero().NoObject(), (UObject*)Obj),
            nullptr);
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().New().NoObject().StringConst("").IntZero()
                               .ObjectConst(O(UProperty::StaticClass())), (UObject*)Obj),
            nullptr);
  EXPECT_FALSE(Log.Lines.empty());
}

TEST_F(ObjectTokensTest, DeleteDestroysAndFreesAtOnceButNeverTheRunningObject) {
  UTestScriptObject* Victim = NewTestScriptObject(Class, "Victim");
  // The handle is taken while the object lives. Afterwards Victim dangles, so the check may only
  // go through the handle.
  const DWORD VictimHandle = Handle(Victim);
  Native* Delete = FindCoreUObjectNative("intUObjectexecdelete");
  ASSERT_NE(Delete, nullptr);
  // The delete native is bound by name: call it through a function.
  FTestScriptFunction Builder(Class, "DeleteIt", FUNC_Native);
  Builder.Param<UObjectProperty>("Target")->PropertyClass = UObject::StaticClass();
  UFunction* DeleteFunction = Builder.Finish();
  // The entry is set by hand after Finish, because the function was built without a native number
  // and so has nothing to bind it through the table.
  DeleteFunction->NativeEntry = *Delete;

  INT Unused = 0;
  EvalInto(FScriptAssembler().FinalFunction(O(DeleteFunction)).ObjectConst(FScriptObject(VictimHandle)).EndParms(), &Unused);
  EXPECT_EQ(UObject::GetHandleObject(VictimHandle), nullptr);

  // Self makes the running object its own target. Its handle must still resolve afterwards, since
  // the interpreter goes on using the object, so the deletion shows only in its flags.
  EvalInto(FScriptAssembler().FinalFunction(O(DeleteFunction)).Self().EndParms(), &Unused);
  EXPECT_EQ(UObject::GetHandleObject(Handle(Obj)), Obj);
  EXPECT_TRUE(Obj->GetFlags() & RF_Destroyed);
  EXPECT_TRUE(Obj->GetFlags() & RF_EliminateObject);
}

TEST_F(ObjectTokensTest, StructComparisonMatchesEveryMember) {
  // A struct of three floats compared through vector constants.
  UStruct* Triple = new (Class, "Triple", RF_Public) UStruct((UStruct*)nullptr);
  UFloatProperty* Props[3];
  // The names run backwards because the loop puts each property at the head of the child list. Z,
  // Y, X inserted in turn give the chain X, Y, Z.
  const char* Names[] = {"Z", "Y", "X"};
  for (INT i = 0; i < 3; i++) {
    Props[i] = new (Triple, Names[i], RF_Public) UFloatProperty;
    Props[i]->Next = Triple->FirstChild;
    Triple->FirstChild = Props[i];
  }
  // Linking computes the size from the child chain, so it has to come after the loop. Three floats
  // of 4 bytes give the 12 asserted below, the size of a vector constant.
  Triple->Link(GArchiveDummySave, 1);
  ASSERT_EQ(Triple->GetPropertiesSize(), 12);

  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().StructCmpEq(O(Triple)).VectorConst(1, 2, 3).VectorConst(1, 2, 3)),
            SCRIPT_TRUE);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().StructCmpEq(O(Triple)).VectorConst(1, 2, 3).VectorConst(1, 2, 4), 5u), 0u);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().StructCmpNe(O(Triple)).VectorConst(1, 2, 3).VectorConst(1, 2, 4)),
            SCRIPT_TRUE);
  // -0 and 0 differ in their bits but are equal as floats. The expected 0 shows that members are
  // compared by value and not as raw memory.
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().StructCmpNe(O(Triple)).VectorConst(0, -0.f, 0).VectorConst(0, 0, 0), 5u),
            0u);
}

TEST_F(ObjectTokensTest, StructMemberReadsAndIsAPlace) {
  UStruct* Pair = new (Class, "Pair", RF_Public) UStruct((UStruct*)nullptr);
  UIntProperty* Second = new (Pair, "Second", RF_Public) UIntProperty;
  UIntProperty* First = new (Pair, "First", RF_Public) UIntProperty;
  // The chain order decides the layout. First gets offset 0 and Second offset 4, which is where
  // Fixed[1] lies in the array.
  Pair->FirstChild = First;
  First->Next = Second;
  Pair->Link(GArchiveDummySave, 1);
  // The Fixed array's first two elements stand for a Pair value.
  Obj->Fixed[0] = 4;
  Obj->Fixed[1] = 9;
  EXPECT_EQ(Eval<INT>(FScriptAssembler().StructMember(O(Second)).InstanceVariable(O(Prop("Fixed")))), 9);
  INT Unused = 0;
  // As the target of Let, the member token has to yield an address inside Fixed and not a copy, or
  // the 12 would never reach the object.
  EvalInto(FScriptAssembler().Let().StructMember(O(Second)).InstanceVariable(O(Prop("Fixed"))).IntConst(12), &Unused);
  EXPECT_EQ(Obj->Fixed[1], 12);
}

// Sum(int N): foreach TestCount(N, I) S += I; return S.
UFunction* MakeSum(UClass* Class, bool Break) {
  // N is declared before the return value, and the callers' Parms structs repeat that order
  // because ProcessEvent works on the raw block. S is never set before the first addition, so the
  // sum relies on locals starting at zero.
  FTestScriptFunction Builder(Class, Break ? "SumBreak" : "Sum");
  UProperty* N = Builder.Param<UIntProperty>("N");
  Builder.Return<UIntProperty>();
  UProperty* I = Builder.Local<UIntProperty>("I");
  UProperty* S = Builder.Local<UIntProperty>("S");
  FScriptAssembler A;
  // The iterator call is followed by the position of End, where the loop continues once the items
  // run out.
  A.Iterator().NativeCall(TESTNATIVE_Count).LocalVariable(O(N)).LocalVariable(O(I)).EndParms().IteratorEnd("End");
  A.Let().LocalVariable(O(S)).NativeCall(TESTNATIVE_Add).LocalVariable(O(S)).LocalVariable(O(I)).EndParms();
  if (Break) {
    // if (I == 2) break;  (I - 2 is false only for 2)
    A.JumpIfNot("Exit").PrimitiveCast(CST_IntToBool).NativeCall(TESTNATIVE_Add).LocalVariable(O(I)).IntConst(-2).EndParms();
    // Every other item jumps over the exit block to the next step.
    A.Jump("Next");
    // The break path leaves the iterator itself and then jumps to After, so that it does not also
    // run the IteratorExit at End.
    A.Label("Exit").IteratorExit().Jump("After");
  }
  A.Label("Next").IteratorNext();
  A.Label("End").IteratorExit();
  A.Label("After").Return().LocalVariable(O(S));
  UFunction* Function = Builder.Finish();
  SetScript(Function, A.MemoryForm());
  return Function;
}

TEST_F(ObjectTokensTest, IteratorRunsTheBodyPerItemAndEndsAtItsEndToken) {
  UFunction* Sum = MakeSum(Class, false);
  struct {
    INT N;
    INT ReturnValue;
  } Parms;
  // Each row holds N and the expected sum of 0 to N - 1, so 4 gives 0 + 1 + 2 + 3 = 6. The return
  // value starts at -1, which makes the zero sums for 1 and 0 real results.
  const INT Cases[][2] = {{4, 6}, {1, 0}, {0, 0}, {5, 10}};
  for (const auto& Case : Cases) {
    Parms = {Case[0], -1};
    Obj->ProcessEvent(Sum, &Parms);
    EXPECT_EQ(Parms.ReturnValue, Case[1]) << Case[0];
  }
}

TEST_F(ObjectTokensTest, IteratorExitLeavesTheLoop) {
  UFunction* Sum = MakeSum(Class, true);
  struct {
    INT N;
    // The body adds before it tests for the break, so the 2 still counts: 0 + 1 + 2 = 3. All ten
    // items would give 45.
    INT ReturnValue;
  } Parms = {10, -1};
  Obj->ProcessEvent(Sum, &Parms);
  EXPECT_EQ(Parms.ReturnValue, 3);
}

}  // namespace
