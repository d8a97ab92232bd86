// The native table, the conversion table and the by-name tables.
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Core/Script/Frame.h"

namespace {

using RegistryTest = ScriptTest;

// The handler held by entries that nothing has registered. Converting it to Native once lets the
// tests compare it directly with table entries.
const Native Undefined = &UObject::execUndefined;

TEST_F(RegistryTest, TokensAndUnassignedEntries) {
  EXPECT_TRUE(GNatives[EX_LocalVariable] == static_cast<Native>(&UObject::execLocalVariable));
  // Numbers above 255 take two bytes. The low four bits of the first byte choose one of these
  // handlers and give the high part of the number, and the second byte gives the rest. Native 258
  // is 1 * 256 + 2, so it passes through execHighNative1.
  EXPECT_TRUE(GNatives[EX_ExtendedNative + 1] == static_cast<Native>(&UObject::execHighNative1));
  EXPECT_TRUE(GNatives[EX_ExtendedNative + 15] == static_cast<Native>(&UObject::execHighNative15));
  // Other script tests call these two natives by bare number, 113 to change state and 258 for the
  // class test, so a shifted number would break them too.
  EXPECT_TRUE(GNatives[113] == static_cast<Native>(&UObject::execGotoState));
  EXPECT_TRUE(GNatives[258] == static_cast<Native>(&UObject::execClassIsChildOf));
  // A sample of gaps between the assigned numbers, with the last valid index, 4095, at the end.
  const INT Unassigned[] = {3, 4, 12, 21, 24, 43, 48, 49, 53, 58, 63, 73, 95, 4095};
  for (INT Index : Unassigned)
    EXPECT_TRUE(GNatives[Index] == Undefined) << Index;
  // Every token's entry holds that token's handler.
  const struct {
    INT Token;
    Native Handler;
  } Tokens[] = {
      {EX_ArrayElement, &UObject::execArrayElement},
      {EX_Assert, &UObject::execAssert},
      {EX_BoolVariable, &UObject::execBoolVariable},
      {EX_ByteConst, &UObject::execByteConst},
      {EX_Case, &UObject::execCase},
      {EX_ClassContext, &UObject::execClassContext},
      {EX_Context, &UObject::execContext},
      {EX_DebugInfo, &UObject::execDebugInfo},
      {EX_DefaultVariable, &UObject::execDefaultVariable},
      {EX_DelegateFunction, &UObject::execDelegateFunction},
      {EX_DelegateProperty, &UObject::execDelegateProperty},
      {EX_DynArrayElement, &UObject::execDynArrayElement},
      {EX_DynArrayInsert, &UObject::execDynArrayInsert},
      {EX_DynArrayLength, &UObject::execDynArrayLength},
      {EX_DynArrayRemove, &UObject::execDynArrayRemove},
      {EX_DynArrayRemoveKeepSlack, &UObject::execDynArrayRemoveKeepSlack},
      {EX_DynamicCast, &UObject::execDynamicCast},
      {EX_EatString, &UObject::execEatString},
      {EX_EndFunctionParms, &UObject::execEndFunctionParms},
      {EX_False, &UObject::execFalse},
      {EX_FinalFunction, &UObject::execFinalFunction},
      {EX_FloatConst, &UObject::execFloatConst},
      {EX_GlobalFunction, &UObject::execGlobalFunction},
      {EX_GotoLabel, &UObject::execGotoLabel},
      {EX_InstanceVariable, &UObject::execInstanceVariable},
      {EX_IntConst, &UObject::execIntConst},
      {EX_IntConstByte, &UObject::execIntConstByte},
      {EX_IntOne, &UObject::execIntOne},
      {EX_IntZero, &UObject::execIntZero},
      {EX_Iterator, &UObject::execIterator},
      {EX_Jump, &UObject::execJump},
      {EX_JumpIfNot, &UObject::execJumpIfNot},
      {EX_Let, &UObject::execLet},
      {EX_LetBool, &UObject::execLetBool},
      {EX_LetDelegate, &UObject::execLetDelegate},
      {EX_LocalVariable, &UObject::execLocalVariable},
      {EX_MetaCast, &UObject::execMetaCast},
      {EX_NameConst, &UObject::execNameConst},
      {EX_NativeParm, &UObject::execNativeParm},
      {EX_New, &UObject::execNew},
      {EX_NoObject, &UObject::execNoObject},
      {EX_NotForConsoleDefaultVariable, &UObject::execNotForConsoleDefaultVariable},
      {EX_NotForConsoleInstanceVariable, &UObject::execNotForConsoleInstanceVariable},
      {EX_Nothing, &UObject::execNothing},
      {EX_ObjectConst, &UObject::execObjectConst},
      {EX_PrimitiveCast, &UObject::execPrimitiveCast},
      {EX_RotationConst, &UObject::execRotationConst},
      {EX_Self, &UObject::execSelf},
      {EX_Stop, &UObject::execStop},
      {EX_StringConst, &UObject::execStringConst},
      {EX_StructCmpEq, &UObject::execStructCmpEq},
      {EX_StructCmpNe, &UObject::execStructCmpNe},
      {EX_StructMember, &UObject::execStructMember},
      {EX_Switch, &UObject::execSwitch},
      {EX_True, &UObject::execTrue},
      {EX_UnicodeStringConst, &UObject::execUnicodeStringConst},
      {EX_VectorConst, &UObject::execVectorConst},
      {EX_VirtualFunction, &UObject::execVirtualFunction},
  };
  // Pins the number of rows, so that a row lost or added in an edit of the list is noticed.
  EXPECT_EQ(std::size(Tokens), 58u);
  for (const auto& Entry : Tokens)
    EXPECT_TRUE(GNatives[Entry.Token] == Entry.Handler) << Entry.Token;
}

TEST_F(RegistryTest, ExtendedTokenReachesTheLastEntry) {
  // 0x6F 0xFF is entry 4095, unassigned: reported with its low byte.
  INT Value = 8;
  // The first byte gives 15 and the second 255, and 15 * 256 + 255 = 4095. The result starts at 8
  // and must keep that value, because the handler for unassigned entries writes none.
  EvalInto(FScriptAssembler().Token(0x6F).Byte(0xFF), &Value);
  EXPECT_EQ(Value, 8);
  EXPECT_TRUE(Log.Has("Unknown code token FF"));
  // Both bytes have been consumed, so execution would go on behind the pair and not in the middle
  // of it.
  EXPECT_EQ(EvalEnd, 2);
}

TEST_F(RegistryTest, RegistrationOutsideTheTableChangesNothingButIsRecorded) {
  const Native Probe = static_cast<Native>(&UObject::execNothing);
  // The global holds the last number recorded, so it is cleared before each check that expects it
  // to stay 0.
  GNativeDuplicate = 0;
  // The table ends at 4095, which makes 4096 the first number past it.
  GRegisterNative(4096, Probe);
  EXPECT_EQ(GNativeDuplicate, 4096);
  GRegisterNative(-2, Probe);
  EXPECT_EQ(GNativeDuplicate, -2);
  GNativeDuplicate = 0;
  // Unlike -2, the number -1 is ignored without a record, so a native can register without having
  // a number.
  GRegisterNative(-1, Probe);
  EXPECT_EQ(GNativeDuplicate, 0);
  // The neighbour of the rejected 4096 must not have been touched.
  EXPECT_TRUE(GNatives[4095] == Undefined);

  // The same number twice: the second stays, the number is recorded.
  GRegisterNative(4000, static_cast<Native>(&UObject::execSelf));
  // The first registration fills a free entry, so nothing is recorded. The table is global and the
  // fixture does not restore it, so 4000 has to be a number that no other test relies on.
  EXPECT_EQ(GNativeDuplicate, 0);
  GRegisterNative(4000, Probe);
  EXPECT_EQ(GNativeDuplicate, 4000);
  EXPECT_TRUE(GNatives[4000] == Probe);

  GCastDuplicate = 0;
  // 255 is recorded although this test registers it only once, as with native 4096 and not as with
  // the first use of 4000.
  GRegisterCast(255, Probe);
  EXPECT_EQ(GCastDuplicate, 255);
  // This registers the conversion under its own handler, so byte to int casts in later tests still
  // work while the number is recorded as a duplicate. No reset is needed before it, because the
  // new number replaces 255.
  GRegisterCast(CST_ByteToInt, static_cast<Native>(&UObject::execByteToInt));
  EXPECT_EQ(GCastDuplicate, CST_ByteToInt);
}

TEST_F(RegistryTest, ByNameLookupIsCaseSensitive) {
  // The key is "int", the class name, "exec" and the native's name joined together. The lookup
  // returns a pointer to the handler, so an unknown key gives null and a hit must be dereferenced
  // before comparing.
  Native* Found = FindCoreUObjectNative("intUObjectexecLocalVariable");
  ASSERT_NE(Found, nullptr);
  EXPECT_TRUE(*Found == static_cast<Native>(&UObject::execLocalVariable));
  EXPECT_EQ(FindCoreUObjectNative("intuobjectexeclocalvariable"), nullptr);
  EXPECT_EQ(FindCoreUObjectNative("intUObjectexecNoSuchThing"), nullptr);
  // Conversions can be found by name as well, not only natives and tokens.
  EXPECT_NE(FindCoreUObjectNative("intUObjectexecFloatToInt"), nullptr);
  EXPECT_NE(FindCoreUObjectNative("intUObjectexecdelete"), nullptr);
  // The test class has a lookup of its own. Its by-name entry and the numbered table have to hold
  // the same handler.
  Native* Test = FindTestPkgUTestScriptObjectNative("intUTestScriptObjectexecTestAdd");
  ASSERT_NE(Test, nullptr);
  EXPECT_TRUE(*Test == GNatives[TESTNATIVE_Add]);
}

TEST_F(RegistryTest, NumberedFunctionBindsThroughTheTable) {
  // The number passed here is what lets Finish fill NativeEntry from the table, with no assignment
  // by hand.
  FTestScriptFunction Builder(Class, "TestAdd", FUNC_Native, TESTNATIVE_Add);
  Builder.Param<UIntProperty>("X");
  Builder.Param<UIntProperty>("Y");
  Builder.Return<UIntProperty>();
  UFunction* Function = Builder.Finish();
  EXPECT_TRUE(Function->NativeEntry == GNatives[TESTNATIVE_Add]);
  // Called by name from script it reads its arguments from the caller.
  EXPECT_EQ(Eval<INT>(FScriptAssembler().VirtualFunction(N("TestAdd")).IntConst(2).IntConst(3).EndParms()), 5);
  // A numbered native is not run as an event.
  struct {
    INT X, Y, ReturnValue;
  } Parms = {1, 2, -1};
  // The return value keeps its -1. Had the native run on this block, it would have become 1 + 2 =
  // 3.
  Obj->ProcessEvent(Function, &Parms);
  EXPECT_EQ(Parms.ReturnValue, -1);
}

TEST_F(RegistryTest, UnboundNativeIsReportedAndNotCalled) {
  FTestScriptFunction Builder(Class, "Unbound", FUNC_Native);
  UFunction* Function = Builder.Finish();
  // A native flag without a number leaves the entry null, and the call below depends on that.
  ASSERT_TRUE(Function->NativeEntry == nullptr);
  INT Unused = 0;
  // The argument is itself a call that records 1, so it shows whether arguments were evaluated. An
  // empty Recorded proves that the call was given up before that.
  EvalInto(FScriptAssembler().FinalFunction(O(Function)).NativeCall(TESTNATIVE_Record).IntOne().EndParms().EndParms(),
           &Unused);
  EXPECT_TRUE(Log.Has("Native function Unbound is not bound"));
  EXPECT_EQ(Obj->Recorded.Num(), 0);
}

}  // namespace
