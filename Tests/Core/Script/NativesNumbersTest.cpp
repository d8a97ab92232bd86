// The built-in natives sit at the fixed numbers that compiled script code
// calls, and every one of them is found by name as well.
#include "Tests/Core/Script/NativesTestHarness.h"
#include "Core/Script/Frame.h"

#include <string>

namespace NativesTest {
namespace {

// Checks the table of built-in natives against the numbers and names that scripts rely on. One
// test looks up each listed name and requires the slot at its number to hold the same function.
// The other works the opposite way: it scans the slots to show that no built-in occupies two of
// them and that the listed name-only natives occupy none. Both read the global tables as they
// stand and change nothing, so their order is free.
struct FNumbered {
  INT Number;
  const char* Name;
};

// A number is part of the compiled script format: if a native moved to another slot, existing
// bytecode would silently call a different function. A change to a row here therefore means a
// change to that format, not just to the test.
TEST(NativesNumbersTest, EveryNumberedBuiltinIsAtItsNumberAndFoundByName) {
  // Rows are looked up independently, so neither their order nor the gaps between numbers matter;
  // 281 may follow 320. A number without a row is not checked.
  const FNumbered Numbered[] = {
      {112, "Concat_StringString"}, {114, "EqualEqual_ObjectObject"}, {115, "Less_StringString"},
      {116, "Greater_StringString"}, {119, "NotEqual_ObjectObject"}, {120, "LessEqual_StringString"},
      {121, "GreaterEqual_StringString"}, {122, "EqualEqual_StringString"}, {123, "NotEqual_StringString"},
      {124, "ComplementEqual_StringString"}, {125, "Len"}, {126, "InStr"}, {127, "Mid"}, {128, "Left"},
      {129, "Not_PreBool"}, {130, "AndAnd_BoolBool"}, {131, "XorXor_BoolBool"}, {132, "OrOr_BoolBool"},
      {133, "MultiplyEqual_ByteByte"}, {134, "DivideEqual_ByteByte"}, {135, "AddEqual_ByteByte"},
      {136, "SubtractEqual_ByteByte"}, {137, "AddAdd_PreByte"}, {138, "SubtractSubtract_PreByte"},
      {139, "AddAdd_Byte"}, {140, "SubtractSubtract_Byte"}, {141, "Complement_PreInt"},
      {142, "EqualEqual_RotatorRotator"}, {143, "Subtract_PreInt"}, {144, "Multiply_IntInt"},
      {145, "Divide_IntInt"}, {146, "Add_IntInt"}, {147, "Subtract_IntInt"}, {148, "LessLess_IntInt"},
      {149, "GreaterGreater_IntInt"}, {150, "Less_IntInt"}, {151, "Greater_IntInt"}, {152, "LessEqual_IntInt"},
      {153, "GreaterEqual_IntInt"}, {154, "EqualEqual_IntInt"}, {155, "NotEqual_IntInt"}, {156, "And_IntInt"},
      {157, "Xor_IntInt"}, {158, "Or_IntInt"}, {159, "MultiplyEqual_IntFloat"}, {160, "DivideEqual_IntFloat"},
      {161, "AddEqual_IntInt"}, {162, "SubtractEqual_IntInt"}, {163, "AddAdd_PreInt"},
      {164, "SubtractSubtract_PreInt"}, {165, "AddAdd_Int"}, {166, "SubtractSubtract_Int"}, {167, "Rand"},
      {168, "At_StringString"}, {169, "Subtract_PreFloat"}, {170, "MultiplyMultiply_FloatFloat"},
      {171, "Multiply_FloatFloat"}, {172, "Divide_FloatFloat"}, {173, "Percent_FloatFloat"},
      {174, "Add_FloatFloat"}, {175, "Subtract_FloatFloat"}, {176, "Less_FloatFloat"}, {177, "Greater_FloatFloat"},
      {178, "LessEqual_FloatFloat"}, {179, "GreaterEqual_FloatFloat"}, {180, "EqualEqual_FloatFloat"},
      {181, "NotEqual_FloatFloat"}, {182, "MultiplyEqual_FloatFloat"}, {183, "DivideEqual_FloatFloat"},
      {184, "AddEqual_FloatFloat"}, {185, "SubtractEqual_FloatFloat"}, {186, "Abs"}, {187, "Sin"}, {188, "Cos"},
      {189, "Tan"}, {190, "Atan"}, {191, "Exp"}, {192, "Loge"}, {193, "Sqrt"}, {194, "Square"}, {195, "FRand"},
      {196, "GreaterGreaterGreater_IntInt"}, {203, "NotEqual_RotatorRotator"}, {210, "ComplementEqual_FloatFloat"},
      {211, "Subtract_PreVector"}, {212, "Multiply_VectorFloat"}, {213, "Multiply_FloatVector"},
      {214, "Divide_VectorFloat"}, {215, "Add_VectorVector"}, {216, "Subtract_VectorVector"},
      {217, "EqualEqual_VectorVector"}, {218, "NotEqual_VectorVector"}, {219, "Dot_VectorVector"},
      {220, "Cross_VectorVector"}, {221, "MultiplyEqual_VectorFloat"}, {222, "DivideEqual_VectorFloat"},
      {223, "AddEqual_VectorVector"}, {224, "SubtractEqual_VectorVector"}, {225, "VSize"}, {226, "Normal"},
      {227, "Invert"}, {229, "GetAxes"}, {230, "GetUnAxes"}, {231, "Log"}, {232, "Warn"}, {234, "Right"},
      {235, "Caps"}, {236, "Chr"}, {237, "Asc"}, {238, "ModLog"}, {239, "Localize"}, {242, "EqualEqual_BoolBool"},
      {243, "NotEqual_BoolBool"}, {244, "FMin"}, {245, "FMax"}, {246, "FClamp"}, {247, "Lerp"}, {248, "Smerp"},
      {249, "Min"}, {250, "Max"}, {251, "Clamp"}, {252, "VRand"}, {253, "Ceil"}, {254, "EqualEqual_NameName"},
      {255, "NotEqual_NameName"}, {257, "Round"}, {275, "LessLess_VectorRotator"},
      {276, "GreaterGreater_VectorRotator"}, {287, "Multiply_RotatorFloat"}, {288, "Multiply_FloatRotator"},
      {289, "Divide_RotatorFloat"}, {290, "MultiplyEqual_RotatorFloat"}, {291, "DivideEqual_RotatorFloat"},
      {296, "Multiply_VectorVector"}, {297, "MultiplyEqual_VectorVector"}, {300, "MirrorVectorByNormal"},
      {303, "IsA"}, {316, "Add_RotatorRotator"}, {317, "Subtract_RotatorRotator"},
      {318, "AddEqual_RotatorRotator"}, {319, "SubtractEqual_RotatorRotator"}, {320, "RotRand"},
      {281, "IsInState"}, {284, "GetStateName"}, {536, "SaveConfig"}, {543, "ResetConfig"},  };
  for (const FNumbered& Entry : Numbered) {
    // Lookup names join a fixed prefix to the native's own name: Len at 125 is sought as
    // intUObjectexecLen.
    const std::string EntryName = std::string("intUObjectexec") + Entry.Name;
    Native* Found = FindCoreUObjectNative(EntryName.c_str());
    // Stops the test at a missing name, because the next line reads through the pointer.
    ASSERT_NE(Found, nullptr) << EntryName;
    // Compares the functions themselves, so a right name bound to the wrong slot fails, as does a
    // slot filled with another native.
    EXPECT_TRUE(GNatives[Entry.Number] == *Found) << Entry.Number << " " << Entry.Name;
  }
}

TEST(NativesNumbersTest, NativesKnownOnlyByNameTakeNoNumber) {
  // The array has no count; an entry with a null name ends it.
  for (const FNativeEntry* Entry = GCoreUObjectBuiltinNatives; Entry->Name; Entry++) {
    INT Count = 0;
    // Each matching slot adds 1, over the whole table.
    for (INT i = 0; i < MAX_NATIVES; i++) Count += GNatives[i] == Entry->Func;
    // 0 is right for a native known by name alone and 1 for a numbered one; 2 would mean that one
    // function was registered under two numbers. As this loop accepts both 0 and 1, the list below
    // settles which natives must have none.
    EXPECT_LE(Count, 1) << Entry->Name;
  }
  // Natives that must be found by name and fill no slot. Giving one of them a number means moving
  // it from here to the table of the first test.
  for (const char* Name : {"AngleDiff", "ClockwiseFrom_IntInt", "Asin", "Acos", "InterpolateColor", "VSizeIgnoreZ",
                           "OrthoRotation", "Normalize", "QuatProduct", "InterpCurveEval", "CapsL", "GetPropertyText",
                           "SetPropertyText", "GetEnum", "DynamicLoadObject", "FindObject", "FindNameFromString",
                           "GetPixelAspect", "ShouldSpawnObject"}) {
    Native* Found = FindCoreUObjectNative((std::string("intUObjectexec") + Name).c_str());
    ASSERT_NE(Found, nullptr) << Name;
    // Reports every slot that holds the function, with its index, instead of stopping at the
    // first.
    for (INT i = 0; i < MAX_NATIVES; i++) EXPECT_FALSE(GNatives[i] == *Found) << Name << " at " << i;
  }
}

}  // namespace
}  // namespace NativesTest
