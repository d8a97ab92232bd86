// The native table, the conversion table and the by-name tables.
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Core/Script/Frame.h"

namespace {

using RegistryTest = ScriptTest;

const Native Undefined = &UObject::execUndefined;

TEST_F(RegistryTest, TokensAndUnassignedEntries) {
  EXPECT_TRUE(GNatives[EX_LocalVariable] == static_cast<Native>(&UObject::execLocalVariable));
  EXPECT_TRUE(GNatives[EX_ExtendedNative + 1] == static_cast<Native>(&UObject::execHighNative1));
  EXPECT_TRUE(GNatives[EX_ExtendedNative + 15] == static_cast<Native>(&UObject::execHighNative15));
  EXPECT_TRUE(GNatives[113] == static_cast<Native>(&UObject::execGotoState));
  EXPECT_TRUE(GNatives[258] == static_cast<Native>(&UObject::execClassIsChildOf));
  const INT Unassigned[] = {3, 4, 12, 21, 24, 43, 48, 49, 53, 58, 63, 73, 95, 4095};
  for (INT Index : Unassigned)
    EXPECT_TRUE(GNatives[Index] == Undefined) << Index;
  const INT Tokens[] = {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 25, 26, 27, 28, 29,
                        30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 44, 45, 46, 47, 50, 51, 52, 54, 55, 56,
                        57, 64, 65, 66, 67, 68, 69, 70, 71, 72};
  for (INT Index : Tokens)
    EXPECT_FALSE(GNatives[Index] == Undefined) << Index;
}

TEST_F(RegistryTest, ExtendedTokenReachesTheLastEntry) {
  // 0x6F 0xFF is entry 4095, unassigned: reported with its low byte.
  INT Value = 8;
  EvalInto(FScriptAssembler().Token(0x6F).Byte(0xFF), &Value);
  EXPECT_EQ(Value, 8);
  EXPECT_TRUE(Log.Has("Unknown code token FF"));
  EXPECT_EQ(EvalEnd, 2);
}

TEST_F(RegistryTest, RegistrationOutsideTheTableChangesNothingButIsRecorded) {
  const Native Probe = static_cast<Native>(&UObject::execNothing);
  GNativeDuplicate = 0;
  GRegisterNative(4096, Probe);
  EXPECT_EQ(GNativeDuplicate, 4096);
  GRegisterNative(-2, Probe);
  EXPECT_EQ(GNativeDuplicate, -2);
  GNativeDuplicate = 0;
  GRegisterNative(-1, Probe);
  EXPECT_EQ(GNativeDuplicate, 0);
  EXPECT_TRUE(GNatives[4095] == Undefined);

  // The same number twice: the second stays, the number is recorded.
  GRegisterNative(4000, static_cast<Native>(&UObject::execSelf));
  EXPECT_EQ(GNativeDuplicate, 0);
  GRegisterNative(4000, Probe);
  EXPECT_EQ(GNativeDuplicate, 4000);
  EXPECT_TRUE(GNatives[4000] == Probe);

  GCastDuplicate = 0;
  GRegisterCast(255, Probe);
  EXPECT_EQ(GCastDuplicate, 255);
  GRegisterCast(CST_ByteToInt, static_cast<Native>(&UObject::execByteToInt));
  EXPECT_EQ(GCastDuplicate, CST_ByteToInt);
}

TEST_F(RegistryTest, ByNameLookupIsCaseSensitive) {
  Native* Found = FindCoreUObjectNative("intUObjectexecLocalVariable");
  ASSERT_NE(Found, nullptr);
  EXPECT_TRUE(*Found == static_cast<Native>(&UObject::execLocalVariable));
  EXPECT_EQ(FindCoreUObjectNative("intuobjectexeclocalvariable"), nullptr);
  EXPECT_EQ(FindCoreUObjectNative("intUObjectexecNoSuchThing"), nullptr);
  EXPECT_NE(FindCoreUObjectNative("intUObjectexecFloatToInt"), nullptr);
  EXPECT_NE(FindCoreUObjectNative("intUObjectexecdelete"), nullptr);
  Native* Test = FindTestPkgUTestScriptObjectNative("intUTestScriptObjectexecTestAdd");
  ASSERT_NE(Test, nullptr);
  EXPECT_TRUE(*Test == GNatives[TESTNATIVE_Add]);
}

TEST_F(RegistryTest, NumberedFunctionBindsThroughTheTable) {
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
  Obj->ProcessEvent(Function, &Parms);
  EXPECT_EQ(Parms.ReturnValue, -1);
}

TEST_F(RegistryTest, UnboundNativeIsReportedAndNotCalled) {
  FTestScriptFunction Builder(Class, "Unbound", FUNC_Native);
  UFunction* Function = Builder.Finish();
  ASSERT_TRUE(Function->NativeEntry == nullptr);
  INT Unused = 0;
  EvalInto(FScriptAssembler().FinalFunction(O(Function)).NativeCall(TESTNATIVE_Record).IntOne().EndParms().EndParms(),
           &Unused);
  EXPECT_TRUE(Log.Has("Native function Unbound is not bound"));
  EXPECT_EQ(Obj->Recorded.Num(), 0);
}

}  // namespace
