// Constants and the primitive conversions of the cast token.
#include <cmath>
#include <limits>

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Parse.h"
#include "Core/Script/Frame.h"
#include "Tests/Core/Script/ScriptTestUtil.h"

namespace {

using ConversionTest = ScriptTest;

TEST_F(ConversionTest, Constants) {
  EXPECT_EQ(Eval<INT>(FScriptAssembler().IntConst(-123456)), -123456);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().IntConstByte(200)), 200);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().IntZero(), 5), 0);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().IntOne()), 1);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().True()), SCRIPT_TRUE);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().False(), 7u), 0u);
  EXPECT_EQ(Eval<BYTE>(FScriptAssembler().ByteConst(0xAB)), 0xAB);
  EXPECT_EQ(Eval<FLOAT>(FScriptAssembler().FloatConst(-0.25f)), -0.25f);
  EXPECT_EQ(Eval<FName>(FScriptAssembler().NameConst(N("Bravo")), FName(NAME_None)), FName("Bravo"));
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().ObjectConst(O(Class))), Class);
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().NoObject(), (UObject*)Class), nullptr);
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().Self()), Obj);
  EXPECT_EQ(Eval<FString>(FScriptAssembler().StringConst("text")), FString("text"));
  EXPECT_EQ(Eval<FString>(FScriptAssembler().UnicodeStringConst(u"wide\u0141")), FString("wideA"));
  const FRotator R = Eval<FRotator>(FScriptAssembler().RotationConst(1, -2, 65536), FRotator(0, 0, 0));
  EXPECT_EQ(R.Pitch, 1);
  EXPECT_EQ(R.Yaw, -2);
  EXPECT_EQ(R.Roll, 65536);
  const FVector V = Eval<FVector>(FScriptAssembler().VectorConst(1.5f, -2.f, 3.f), FVector(0, 0, 0));
  EXPECT_EQ(V.X, 1.5f);
  EXPECT_EQ(V.Y, -2.f);
  EXPECT_EQ(V.Z, 3.f);
}

TEST_F(ConversionTest, ObjectConstantWithAStaleHandleIsNullAndReported) {
  Eval<INT>(FScriptAssembler().IntZero());  // the scratch function exists before the slot is freed
  UTestScriptObject* Gone = NewTestScriptObject(Class, "Gone");
  const DWORD GoneHandle = Handle(Gone);
  Gone->ConditionalDestroy();
  delete Gone;
  EXPECT_EQ(Eval<UObject*>(FScriptAssembler().ObjectConst(FScriptObject(GoneHandle)), (UObject*)Class), nullptr);
  EXPECT_TRUE(Log.HasPrefix("Unresolved object reference"));
}

template <class From>
FScriptAssembler& Operand(FScriptAssembler& A, From Value);
template <>
FScriptAssembler& Operand(FScriptAssembler& A, INT Value) {
  return A.IntConst(Value);
}
template <>
FScriptAssembler& Operand(FScriptAssembler& A, FLOAT Value) {
  return A.FloatConst(Value);
}
template <>
FScriptAssembler& Operand(FScriptAssembler& A, const char* Value) {
  return A.StringConst(Value);
}

template <class To, class From>
To Convert(ScriptTest& Test, BYTE Code, From Value, To Initial = To()) {
  FScriptAssembler A;
  A.PrimitiveCast(Code);
  Operand(A, Value);
  return Test.Eval<To>(A, Initial);
}

TEST_F(ConversionTest, NumberConversions) {
  EXPECT_EQ((Convert<INT, FLOAT>(*this, CST_FloatToInt, -2.7f)), -2);
  EXPECT_EQ((Convert<INT, FLOAT>(*this, CST_FloatToInt, 3.0e10f)), 2147483647);
  EXPECT_EQ((Convert<INT, FLOAT>(*this, CST_FloatToInt, -3.0e10f)), (INT)0x80000000);
  EXPECT_EQ((Convert<INT, FLOAT>(*this, CST_FloatToInt, std::numeric_limits<FLOAT>::quiet_NaN())), (INT)0x80000000);
  EXPECT_EQ((Convert<BYTE, FLOAT>(*this, CST_FloatToByte, 300.9f)), 44);
  EXPECT_EQ((Convert<BYTE, FLOAT>(*this, CST_FloatToByte, 1.0e20f)), 0xFF);
  EXPECT_EQ((Convert<DWORD, FLOAT>(*this, CST_FloatToBool, std::numeric_limits<FLOAT>::quiet_NaN())), SCRIPT_TRUE);
  EXPECT_EQ((Convert<DWORD, FLOAT>(*this, CST_FloatToBool, -0.f, 5u)), 0u);
  EXPECT_EQ((Convert<BYTE, INT>(*this, CST_IntToByte, 300)), 44);
  EXPECT_EQ((Convert<DWORD, INT>(*this, CST_IntToBool, -1)), SCRIPT_TRUE);
  EXPECT_EQ((Convert<FLOAT, INT>(*this, CST_IntToFloat, 16777217)), 16777216.f);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().PrimitiveCast(CST_ByteToInt).ByteConst(0xFE)), 254);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().PrimitiveCast(CST_ByteToBool).ByteConst(0)), 0u);
  EXPECT_EQ(Eval<FLOAT>(FScriptAssembler().PrimitiveCast(CST_ByteToFloat).ByteConst(7)), 7.f);
}

TEST_F(ConversionTest, BoolConversionsTakeAnyNonZeroWordAsTrue) {
  // A bool variable that is set, and a native bool stored as 1.
  Obj->Flags = UTestScriptObject::bFlagA;
  EXPECT_EQ(Eval<INT>(FScriptAssembler().PrimitiveCast(CST_BoolToInt).BoolVariable().InstanceVariable(O(Prop("bFlagA")))), 1);
  EXPECT_EQ(Eval<INT>(FScriptAssembler().PrimitiveCast(CST_BoolToInt).IntOne()), 1);
  EXPECT_EQ(Eval<BYTE>(FScriptAssembler().PrimitiveCast(CST_BoolToByte).True()), 1);
  EXPECT_EQ(Eval<FLOAT>(FScriptAssembler().PrimitiveCast(CST_BoolToFloat).False(), 3.f), 0.f);
  EXPECT_EQ(Eval<FString>(FScriptAssembler().PrimitiveCast(CST_BoolToString).True()), FString(GTrue));
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().PrimitiveCast(CST_ObjectToBool).Self()), SCRIPT_TRUE);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().PrimitiveCast(CST_NameToBool).NameConst(FScriptName("None", 0))), 0u);
}

TEST_F(ConversionTest, StringConversions) {
  EXPECT_EQ((Convert<BYTE, const char*>(*this, CST_StringToByte, "300")), 44);
  EXPECT_EQ((Convert<INT, const char*>(*this, CST_StringToInt, "-17abc")), -17);
  EXPECT_EQ((Convert<FLOAT, const char*>(*this, CST_StringToFloat, "2.5")), 2.5f);
  struct {
    const char* Text;
    DWORD Value;
  } Bools[] = {{"tRuE", SCRIPT_TRUE}, {"0", 0}, {"abc", 0}, {"2", SCRIPT_TRUE}, {"FALSE", 0}, {"", 0}};
  for (const auto& Case : Bools)
    EXPECT_EQ((Convert<DWORD, const char*>(*this, CST_StringToBool, Case.Text, 9u)), Case.Value) << Case.Text;

  const FVector V1 = Convert<FVector, const char*>(*this, CST_StringToVector, "1.5,2", FVector(9, 9, 9));
  EXPECT_EQ(V1.X, 1.5f);
  EXPECT_EQ(V1.Y, 2.f);
  EXPECT_EQ(V1.Z, 0.f);
  const FVector V2 = Convert<FVector, const char*>(*this, CST_StringToVector, "7", FVector(9, 9, 9));
  EXPECT_EQ(V2.X, 7.f);
  EXPECT_EQ(V2.Y, 0.f);
  const FRotator R = Convert<FRotator, const char*>(*this, CST_StringToRotator, "1,2,3", FRotator(9, 9, 9));
  EXPECT_EQ(R.Pitch, 1);
  EXPECT_EQ(R.Yaw, 2);
  EXPECT_EQ(R.Roll, 3);
}

TEST_F(ConversionTest, ToStringConversions) {
  EXPECT_EQ((Convert<FString, INT>(*this, CST_IntToString, -5)), FString("-5"));
  EXPECT_EQ((Convert<FString, FLOAT>(*this, CST_FloatToString, 1.f)), FString("1.0000"));
  EXPECT_EQ(Eval<FString>(FScriptAssembler().PrimitiveCast(CST_ByteToString).ByteConst(255)), FString("255"));
  EXPECT_EQ(Eval<FString>(FScriptAssembler().PrimitiveCast(CST_ObjectToString).NoObject()), FString("None"));
  EXPECT_EQ(Eval<FString>(FScriptAssembler().PrimitiveCast(CST_ObjectToString).Self()),
            FString(UObject::GetTransientOuter()->GetName()) + ".Obj");
  EXPECT_EQ(Eval<FString>(FScriptAssembler().PrimitiveCast(CST_NameToString).NameConst(N("Delta"))), FString("Delta"));
  EXPECT_EQ(Eval<FString>(FScriptAssembler().PrimitiveCast(CST_VectorToString).VectorConst(1, -2, 0.5f)),
            FString("1.0000,-2.0000,0.5000"));
  EXPECT_EQ(Eval<FString>(FScriptAssembler().PrimitiveCast(CST_RotatorToString).RotationConst(-1, 65537, 3)),
            FString("65535,1,3"));
}

TEST_F(ConversionTest, VectorAndRotatorConversions) {
  GMath.InitSinCosTable();
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().PrimitiveCast(CST_VectorToBool).VectorConst(0, -0.f, 0), 5u), 0u);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().PrimitiveCast(CST_VectorToBool).VectorConst(0, 0, 1)), SCRIPT_TRUE);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().PrimitiveCast(CST_RotatorToBool).RotationConst(65536, 0, -65536), 5u), 0u);
  EXPECT_EQ(Eval<DWORD>(FScriptAssembler().PrimitiveCast(CST_RotatorToBool).RotationConst(0, 1, 0)), SCRIPT_TRUE);
  const FVector Forward =
      Eval<FVector>(FScriptAssembler().PrimitiveCast(CST_RotatorToVector).RotationConst(0, 0, 0), FVector(0, 0, 0));
  EXPECT_NEAR(Forward.X, 1.f, 1e-4);
  const FRotator Up =
      Eval<FRotator>(FScriptAssembler().PrimitiveCast(CST_VectorToRotator).VectorConst(0, 1, 0), FRotator(1, 1, 1));
  EXPECT_EQ(Up.Pitch, 0);
  EXPECT_EQ(Up.Roll, 0);
  EXPECT_EQ(Up.Yaw, 16383);
}

TEST_F(ConversionTest, EveryAssignedCodeHasAHandler) {
  for (INT Code = CST_RotatorToVector; Code <= CST_RotatorToString; Code++) {
    const bool Undefined = GCasts[Code] == static_cast<Native>(&UObject::execUndefined);
    EXPECT_EQ(Undefined, Code == 0x46) << Code;
  }
  EXPECT_TRUE(GCasts[0x5A] == static_cast<Native>(&UObject::execUndefined));
  // Code 255 lies outside the table: reported as unassigned.
  INT Value = 3;
  EvalInto(FScriptAssembler().PrimitiveCast(0xFF), &Value);
  EXPECT_TRUE(Log.Has("Unknown code token FF"));
  EXPECT_EQ(Value, 3);
}

}  // namespace
