// The primitive conversions of the cast token. Each evaluates its operand into a
// local of the source type and writes the converted value; bools are written as
// 0x80000000 for true. Float-to-integer conversions saturate and map NaN to the
// lowest int, as the console's conversion does, so no host undefined behaviour
// arises.
#include <cmath>

#include "Core/Object/Class.h"
#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Parse.h"
#include "Core/Script/Frame.h"

namespace {

// Evaluates the nested expression that follows a cast token, which is how the casts here get their
// input. Step runs that expression with the address of a local as its result and moves the stream
// past it, so a cast must call this exactly once. T must match the type the expression writes,
// because only an untyped address is passed on.
template <class T>
T Operand(FFrame& Stack, T Initial) {
  // Initial matters when the expression writes less than a whole T: a byte constant stores one
  // byte, and the rest must already be zero.
  T Value = Initial;
  Stack.Step(Stack.Object, &Value);
  return Value;
}

FVector VectorOperand(FFrame& Stack) {
  // The zero vector is what the cast sees if the expression writes nothing.
  FVector V(0.f, 0.f, 0.f);
  Stack.Step(Stack.Object, &V);
  return V;
}

FRotator RotatorOperand(FFrame& Stack) {
  FRotator R(0, 0, 0);
  Stack.Step(Stack.Object, &R);
  return R;
}

// Gives true one fixed bit pattern, whatever nonzero value the test came from.
inline DWORD ScriptBool(bool B) { return B ? SCRIPT_TRUE : 0; }

}  // namespace

void UObject::execRotatorToVector(FFrame& Stack, RESULT_DECL) { *(FVector*)Result = RotatorOperand(Stack).Vector(); }
IMPLEMENT_CAST_FUNCTION(UObject, CST_RotatorToVector, execRotatorToVector)

void UObject::execByteToInt(FFrame& Stack, RESULT_DECL) { *(INT*)Result = Operand<BYTE>(Stack, 0); }
// BYTE is unsigned, so 200 stays 200.
IMPLEMENT_CAST_FUNCTION(UObject, CST_ByteToInt, execByteToInt)

void UObject::execByteToBool(FFrame& Stack, RESULT_DECL) { *(DWORD*)Result = ScriptBool(Operand<BYTE>(Stack, 0) != 0); }
IMPLEMENT_CAST_FUNCTION(UObject, CST_ByteToBool, execByteToBool)

void UObject::execByteToFloat(FFrame& Stack, RESULT_DECL) { *(FLOAT*)Result = Operand<BYTE>(Stack, 0); }
IMPLEMENT_CAST_FUNCTION(UObject, CST_ByteToFloat, execByteToFloat)

void UObject::execIntToByte(FFrame& Stack, RESULT_DECL) { *(BYTE*)Result = (BYTE)Operand<INT>(Stack, 0); }
// Keeps the low 8 bits and does not clamp: 300 becomes 44 and -1 becomes 255.
IMPLEMENT_CAST_FUNCTION(UObject, CST_IntToByte, execIntToByte)

void UObject::execIntToBool(FFrame& Stack, RESULT_DECL) { *(DWORD*)Result = ScriptBool(Operand<INT>(Stack, 0) != 0); }
IMPLEMENT_CAST_FUNCTION(UObject, CST_IntToBool, execIntToBool)

void UObject::execIntToFloat(FFrame& Stack, RESULT_DECL) { *(FLOAT*)Result = (FLOAT)Operand<INT>(Stack, 0); }
// A FLOAT holds 24 significant bits, so larger ints may round: 16777217 becomes 16777216.
IMPLEMENT_CAST_FUNCTION(UObject, CST_IntToFloat, execIntToFloat)

void UObject::execBoolToByte(FFrame& Stack, RESULT_DECL) { *(BYTE*)Result = Operand<DWORD>(Stack, 0) ? 1 : 0; }
// Tests the whole DWORD instead of narrowing it: the low byte of 0x80000000 is 0, so a plain cast
// would turn true into 0.
IMPLEMENT_CAST_FUNCTION(UObject, CST_BoolToByte, execBoolToByte)

void UObject::execBoolToInt(FFrame& Stack, RESULT_DECL) { *(INT*)Result = Operand<DWORD>(Stack, 0) ? 1 : 0; }
// Copying the bits of true would give the lowest int, hence the explicit 1.
IMPLEMENT_CAST_FUNCTION(UObject, CST_BoolToInt, execBoolToInt)

void UObject::execBoolToFloat(FFrame& Stack, RESULT_DECL) { *(FLOAT*)Result = Operand<DWORD>(Stack, 0) ? 1.f : 0.f; }
IMPLEMENT_CAST_FUNCTION(UObject, CST_BoolToFloat, execBoolToFloat)

void UObject::execFloatToByte(FFrame& Stack, RESULT_DECL) {
  *(BYTE*)Result = (BYTE)appSaturatedTrunc((DOUBLE)Operand<FLOAT>(Stack, 0.f));
}
// Saturation is to the INT range, and the byte cast then keeps the low 8 bits: 300.0 gives 44,
// 1e10 gives 2147483647 and so 255, and NaN gives the lowest int and so 0.
IMPLEMENT_CAST_FUNCTION(UObject, CST_FloatToByte, execFloatToByte)

void UObject::execFloatToInt(FFrame& Stack, RESULT_DECL) {
  *(INT*)Result = appSaturatedTrunc((DOUBLE)Operand<FLOAT>(Stack, 0.f));
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_FloatToInt, execFloatToInt)

// NaN counts as true, -0.0 as false.
void UObject::execFloatToBool(FFrame& Stack, RESULT_DECL) {
  *(DWORD*)Result = ScriptBool(Operand<FLOAT>(Stack, 0.f) != 0.f);
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_FloatToBool, execFloatToBool)

void UObject::execObjectToBool(FFrame& Stack, RESULT_DECL) {
  *(DWORD*)Result = ScriptBool(Operand<UObject*>(Stack, nullptr) != nullptr);
}
// Only the pointer is compared; the object itself is not touched.
IMPLEMENT_CAST_FUNCTION(UObject, CST_ObjectToBool, execObjectToBool)

void UObject::execNameToBool(FFrame& Stack, RESULT_DECL) {
  *(DWORD*)Result = ScriptBool(Operand<FName>(Stack, FName(NAME_None)) != NAME_None);
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_NameToBool, execNameToBool)

void UObject::execStringToByte(FFrame& Stack, RESULT_DECL) {
  *(BYTE*)Result = (BYTE)appAtoi(*Operand<FString>(Stack, FString()));
}
// The temporary string lives until the end of the full expression, so the pointer taken from it is
// valid during the parse. The number wraps as in execIntToByte: "300" gives 44.
IMPLEMENT_CAST_FUNCTION(UObject, CST_StringToByte, execStringToByte)

void UObject::execStringToInt(FFrame& Stack, RESULT_DECL) { *(INT*)Result = appAtoi(*Operand<FString>(Stack, FString())); }
IMPLEMENT_CAST_FUNCTION(UObject, CST_StringToInt, execStringToInt)

// The words for true and false (English or localized) first, else the number.
void UObject::execStringToBool(FFrame& Stack, RESULT_DECL) {
  // Held in a local because up to five calls below read the same text.
  const FString Str = Operand<FString>(Stack, FString());
  bool Value;
  // Words are compared before the number is tried, since "True" has no digits and would otherwise
  // parse as 0, which is false.
  if (appStricmp(*Str, "True") == 0 || appStricmp(*Str, GTrue) == 0)
    Value = true;
  else if (appStricmp(*Str, "False") == 0 || appStricmp(*Str, GFalse) == 0)
    Value = false;
  else
    Value = appAtoi(*Str) != 0;
  *(DWORD*)Result = ScriptBool(Value);
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_StringToBool, execStringToBool)

void UObject::execStringToFloat(FFrame& Stack, RESULT_DECL) { *(FLOAT*)Result = appAtof(*Operand<FString>(Stack, FString())); }
IMPLEMENT_CAST_FUNCTION(UObject, CST_StringToFloat, execStringToFloat)

// "X", "X,Y" or "X,Y,Z"; missing components are 0.
void UObject::execStringToVector(FFrame& Stack, RESULT_DECL) {
  // Text, Comma and Second below point into this string, so it must outlive them.
  const FString Str = Operand<FString>(Stack, FString());
  FVector V(0.f, 0.f, 0.f);
  const TCHAR* Text = *Str;
  // Parses from the start of the whole text and relies on the number ending at the comma.
  V.X = appAtof(Text);
  // The second search is nested because it starts after the first comma. For "1,2" it finds
  // nothing and Z keeps its initial 0.
  if (const TCHAR* Comma = appStrchr(Text, ',')) {
    V.Y = appAtof(Comma + 1);
    if (const TCHAR* Second = appStrchr(Comma + 1, ','))
      V.Z = appAtof(Second + 1);
  }
  *(FVector*)Result = V;
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_StringToVector, execStringToVector)

void UObject::execStringToRotator(FFrame& Stack, RESULT_DECL) {
  const FString Str = Operand<FString>(Stack, FString());
  FRotator R(0, 0, 0);
  const TCHAR* Text = *Str;
  // Same layout as execStringToVector, but with integer components in the order pitch, yaw, roll.
  R.Pitch = appAtoi(Text);
  if (const TCHAR* Comma = appStrchr(Text, ',')) {
    R.Yaw = appAtoi(Comma + 1);
    if (const TCHAR* Second = appStrchr(Comma + 1, ','))
      R.Roll = appAtoi(Second + 1);
  }
  *(FRotator*)Result = R;
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_StringToRotator, execStringToRotator)

void UObject::execVectorToBool(FFrame& Stack, RESULT_DECL) {
  // Evaluated once into a local, since a second call would run the next expression in the stream.
  // A NaN component compares unequal to 0 and so counts as true.
  const FVector V = VectorOperand(Stack);
  *(DWORD*)Result = ScriptBool(V.X != 0.f || V.Y != 0.f || V.Z != 0.f);
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_VectorToBool, execVectorToBool)

void UObject::execVectorToRotator(FFrame& Stack, RESULT_DECL) { *(FRotator*)Result = VectorOperand(Stack).Rotation(); }
IMPLEMENT_CAST_FUNCTION(UObject, CST_VectorToRotator, execVectorToRotator)

// Only the low 16 bits of each component count (a full turn is 65536).
void UObject::execRotatorToBool(FFrame& Stack, RESULT_DECL) {
  // A pitch of 65536 with zero yaw and roll gives false, while -1 masks to 0xFFFF and gives true.
  // One mask after the OR covers the three components.
  const FRotator R = RotatorOperand(Stack);
  *(DWORD*)Result = ScriptBool(((R.Pitch | R.Yaw | R.Roll) & 0xFFFF) != 0);
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_RotatorToBool, execRotatorToBool)

void UObject::execByteToString(FFrame& Stack, RESULT_DECL) {
  *(FString*)Result = FString::Printf("%i", Operand<BYTE>(Stack, 0));
}
// The BYTE is promoted to int when passed as a variable argument, which is what %i expects.
IMPLEMENT_CAST_FUNCTION(UObject, CST_ByteToString, execByteToString)

void UObject::execIntToString(FFrame& Stack, RESULT_DECL) {
  *(FString*)Result = FString::Printf("%i", Operand<INT>(Stack, 0));
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_IntToString, execIntToString)

void UObject::execBoolToString(FFrame& Stack, RESULT_DECL) {
  *(FString*)Result = Operand<DWORD>(Stack, 0) ? GTrue : GFalse;
}
// Writes the localized word, which execStringToBool also accepts, so the text converts back.
IMPLEMENT_CAST_FUNCTION(UObject, CST_BoolToString, execBoolToString)

void UObject::execFloatToString(FFrame& Stack, RESULT_DECL) {
  *(FString*)Result = FString::Printf("%.4f", (DOUBLE)Operand<FLOAT>(Stack, 0.f));
}
// Four decimals are always printed: 1.5 gives "1.5000", and 0.00001 gives "0.0000", so small
// values do not survive a round trip.
IMPLEMENT_CAST_FUNCTION(UObject, CST_FloatToString, execFloatToString)

void UObject::execObjectToString(FFrame& Stack, RESULT_DECL) {
  UObject* Value = Operand<UObject*>(Stack, nullptr);
  *(FString*)Result = Value ? Value->GetPathName() : FString("None");
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_ObjectToString, execObjectToString)

void UObject::execNameToString(FFrame& Stack, RESULT_DECL) {
  const FName Name = Operand<FName>(Stack, FName(NAME_None));
  // The text pointer is checked for null before it is assigned, with an empty string in its place.
  const TCHAR* Text = *Name;
  *(FString*)Result = Text ? Text : "";
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_NameToString, execNameToString)

void UObject::execVectorToString(FFrame& Stack, RESULT_DECL) {
  // The comma-separated form is the one execStringToVector parses, though rounding to four
  // decimals can change the values.
  const FVector V = VectorOperand(Stack);
  *(FString*)Result = FString::Printf("%.4f,%.4f,%.4f", (DOUBLE)V.X, (DOUBLE)V.Y, (DOUBLE)V.Z);
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_VectorToString, execVectorToString)

void UObject::execRotatorToString(FFrame& Stack, RESULT_DECL) {
  // Components print as 0 to 65535, so -16384 appears as 49152. Read back by execStringToRotator,
  // that is the same angle but not the same integer.
  const FRotator R = RotatorOperand(Stack);
  *(FString*)Result = FString::Printf("%i,%i,%i", R.Pitch & 0xFFFF, R.Yaw & 0xFFFF, R.Roll & 0xFFFF);
}
IMPLEMENT_CAST_FUNCTION(UObject, CST_RotatorToString, execRotatorToString)
