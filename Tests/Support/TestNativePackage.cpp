/*
 * Describes the members of a set of small test classes twice: in script layout tables, and as
 * native properties made by hand in the StaticConstructor methods. The two have to agree in
 * offset, size, flags and bool mask, because CheckTabledClassesBuildAsTheirTables compares them
 * wherever it finds a native property with a table member's name. Several of the StaticConstructor
 * methods also give their fields starting values. RegisterTestNativePackage brings in the classes
 * it lists by calling StaticClass on each.
 */
#include "Tests/Support/TestNativePackage.h"

#include "Core/Object/ScriptLayout.h"

// Each class implemented here has a layout table further down. UTestWithin, UTestAbstract and
// UTestTransient have empty ones and no StaticConstructor in this file.
IMPLEMENT_CLASS(UTestObject)
IMPLEMENT_CLASS(UTestTailBase)
IMPLEMENT_CLASS(UTestTailDerived)
IMPLEMENT_CLASS(UTestByteBase)
IMPLEMENT_CLASS(UTestByteDerived)
IMPLEMENT_CLASS(UTestManyBools)
IMPLEMENT_CLASS(UTestLazyBase)
IMPLEMENT_CLASS(UTestLazyChild)
IMPLEMENT_CLASS(UTestWithin)
IMPLEMENT_CLASS(UTestAbstract)
IMPLEMENT_CLASS(UTestTransient)

// Script layout tables.

BEGIN_SCRIPT_LAYOUT(UTestObject)
  SCRIPT_PROPERTY(IntValue, CPF_Edit)
  SCRIPT_PROPERTY(FloatValue, CPF_Edit)
  SCRIPT_PROPERTY(ByteValue, CPF_Edit)
  SCRIPT_PROPERTY(ShortValue, CPF_Edit)
  SCRIPT_BOOL(BoolBits, bFirst, ThisClass::bFirst, CPF_Edit)
  SCRIPT_BOOL(BoolBits, bSecond, ThisClass::bSecond, CPF_Edit)
END_SCRIPT_LAYOUT(UTestObject)

BEGIN_SCRIPT_EVENT(UTestObject, Report, 0)
  SCRIPT_PARM(Count, 0)
  SCRIPT_OUT_PARM(Text, 0)
  SCRIPT_BOOL_PARM(bFirst, 0)
  SCRIPT_BOOL_PARM(bSecond, CPF_OptionalParm)
  SCRIPT_PARM(Other, 0)
  SCRIPT_PARM(Level, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(UTestObject, Report)
SCRIPT_EVENT_NO_PARMS(UTestObject, Reset, 0)
BEGIN_SCRIPT_NATIVE_FUNCTION(UTestObject, Scale, 1999, 0)
  SCRIPT_PARM(Value, 0)
  SCRIPT_BOOL_PARM(bNegate, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UTestObject, Scale, 1999)

BEGIN_SCRIPT_LAYOUT(UTestTailBase)
  SCRIPT_PROPERTY(Tail, CPF_Edit)
END_SCRIPT_LAYOUT(UTestTailBase)

BEGIN_SCRIPT_LAYOUT(UTestTailDerived)
  SCRIPT_PROPERTY(First, CPF_Edit)
  SCRIPT_PROPERTY(Second, CPF_Edit)
END_SCRIPT_LAYOUT(UTestTailDerived)

BEGIN_SCRIPT_LAYOUT(UTestByteBase)
  SCRIPT_PROPERTY(B, CPF_Edit)
END_SCRIPT_LAYOUT(UTestByteBase)

BEGIN_SCRIPT_LAYOUT(UTestByteDerived)
  SCRIPT_PROPERTY(C, CPF_Edit)
  SCRIPT_PROPERTY(S, CPF_Edit)
  SCRIPT_BOOL(Flags, bOnly, ThisClass::bOnly, CPF_Edit)
END_SCRIPT_LAYOUT(UTestByteDerived)

BEGIN_SCRIPT_LAYOUT(UTestManyBools)
  SCRIPT_BOOL(BoolsA, Bool0, 0x80000000u >> 0, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool1, 0x80000000u >> 1, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool2, 0x80000000u >> 2, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool3, 0x80000000u >> 3, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool4, 0x80000000u >> 4, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool5, 0x80000000u >> 5, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool6, 0x80000000u >> 6, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool7, 0x80000000u >> 7, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool8, 0x80000000u >> 8, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool9, 0x80000000u >> 9, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool10, 0x80000000u >> 10, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool11, 0x80000000u >> 11, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool12, 0x80000000u >> 12, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool13, 0x80000000u >> 13, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool14, 0x80000000u >> 14, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool15, 0x80000000u >> 15, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool16, 0x80000000u >> 16, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool17, 0x80000000u >> 17, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool18, 0x80000000u >> 18, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool19, 0x80000000u >> 19, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool20, 0x80000000u >> 20, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool21, 0x80000000u >> 21, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool22, 0x80000000u >> 22, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool23, 0x80000000u >> 23, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool24, 0x80000000u >> 24, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool25, 0x80000000u >> 25, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool26, 0x80000000u >> 26, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool27, 0x80000000u >> 27, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool28, 0x80000000u >> 28, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool29, 0x80000000u >> 29, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool30, 0x80000000u >> 30, CPF_Edit)
  SCRIPT_BOOL(BoolsA, Bool31, 0x80000000u >> 31, CPF_Edit)
  SCRIPT_BOOL(BoolsB, Bool32, 0x80000000u, CPF_Edit)
END_SCRIPT_LAYOUT(UTestManyBools)

BEGIN_SCRIPT_LAYOUT(UTestLazyBase)
  SCRIPT_PROPERTY(BaseValue, CPF_Edit)
END_SCRIPT_LAYOUT(UTestLazyBase)

BEGIN_SCRIPT_LAYOUT(UTestLazyChild)
  SCRIPT_PROPERTY(ChildValue, CPF_Edit)
END_SCRIPT_LAYOUT(UTestLazyChild)

SCRIPT_LAYOUT_EMPTY(UTestWithin)
SCRIPT_LAYOUT_EMPTY(UTestAbstract)
SCRIPT_LAYOUT_EMPTY(UTestTransient)

// Properties are declared last to first: each adds itself at the head of the
// class's child list, which then reads in declaration order.

void UTestObject::StaticConstructor() {
  // The name strings below must match the member names in the table: FindField looks properties up
  // by name, so a misspelt one would go uncompared instead of failing the check.
  UClass* TheClass = GetClass();
  // The two bools share the word BoolBits and are told apart only by the mask passed after it, the
  // same constant that the table spells ThisClass::bSecond.
  new (TheClass, "bSecond", RF_Public) UBoolProperty(CPP_PROPERTY(BoolBits), bSecond, "Test", CPF_Edit);
  new (TheClass, "bFirst", RF_Public) UBoolProperty(CPP_PROPERTY(BoolBits), bFirst, "Test", CPF_Edit);
  new (TheClass, "ShortValue", RF_Public) UShortProperty(CPP_PROPERTY(ShortValue), "Test", CPF_Edit);
  new (TheClass, "ByteValue", RF_Public) UByteProperty(CPP_PROPERTY(ByteValue), "Test", CPF_Edit);
  new (TheClass, "FloatValue", RF_Public) UFloatProperty(CPP_PROPERTY(FloatValue), "Test", CPF_Edit);
  new (TheClass, "IntValue", RF_Public) UIntProperty(CPP_PROPERTY(IntValue), "Test", CPF_Edit);
  // These values go into the object that StaticConstructor runs on, not into the properties just
  // made.
  IntValue = 7;
  FloatValue = 2.5f;
  ByteValue = 3;
  ShortValue = -4;
  // Sets the whole word, and bSecond is a mask here, so the second bool starts out set and the
  // first one clear.
  BoolBits = bSecond;
}

void UTestTailBase::StaticConstructor() {
  // A single property needs no care about order; a second one would have to be declared above this
  // line to follow Tail in the child list.
  new (GetClass(), "Tail", RF_Public) UIntProperty(CPP_PROPERTY(Tail), "Test", CPF_Edit);
  Tail = 11;
}

void UTestTailDerived::StaticConstructor() {
  UClass* TheClass = GetClass();
  new (TheClass, "Second", RF_Public) UFloatProperty(CPP_PROPERTY(Second), "Test", CPF_Edit);
  new (TheClass, "First", RF_Public) UIntProperty(CPP_PROPERTY(First), "Test", CPF_Edit);
  // Only First gets a value here; Second keeps what the object already held.
  First = 12;
}

void UTestByteBase::StaticConstructor() {
  // Declares the property without assigning a value to its field.
  new (GetClass(), "B", RF_Public) UByteProperty(CPP_PROPERTY(B), "Test", CPF_Edit);
}

void UTestByteDerived::StaticConstructor() {
  UClass* TheClass = GetClass();
  // bOnly is a mask and not a field, so CPP_PROPERTY names the word Flags that holds the bit. No
  // starting value is set for the fields of this class.
  new (TheClass, "bOnly", RF_Public) UBoolProperty(CPP_PROPERTY(Flags), bOnly, "Test", CPF_Edit);
  new (TheClass, "S", RF_Public) UShortProperty(CPP_PROPERTY(S), "Test", CPF_Edit);
  new (TheClass, "C", RF_Public) UByteProperty(CPP_PROPERTY(C), "Test", CPF_Edit);
}

void UTestManyBools::StaticConstructor() {
  UClass* TheClass = GetClass();
  // The 33rd bool no longer fits the 32 bits of BoolsA, so it takes the top bit of a second word.
  // Declared before the loop, it ends up last in the child list.
  new (TheClass, "Bool32", RF_Public) UBoolProperty(CPP_PROPERTY(BoolsB), 0x80000000u, "Test", CPF_Edit);
  // Masks run from the top bit down: Bool0 is 0x80000000, Bool4 is 0x08000000 and Bool31 is
  // 0x00000001. The table writes out the same shifts one by one, so a change to the loop needs the
  // same change there. Counting down leaves Bool0 at the head of the list.
  for (INT i = 31; i >= 0; i--) {
    const FString Name = FString::Printf("Bool%i", i);
    new (TheClass, FName(*Name), RF_Public) UBoolProperty(CPP_PROPERTY(BoolsA), 0x80000000u >> i, "Test", CPF_Edit);
  }
}

void UTestLazyBase::StaticConstructor() {
  new (GetClass(), "BaseValue", RF_Public) UIntProperty(CPP_PROPERTY(BaseValue), "Test", CPF_Edit);
  // The parent-named class of this pair sets a value, 5, while UTestLazyChild below assigns none
  // to ChildValue.
  BaseValue = 5;
}

void UTestLazyChild::StaticConstructor() {
  new (GetClass(), "ChildValue", RF_Public) UIntProperty(CPP_PROPERTY(ChildValue), "Test", CPF_Edit);
}

// UTestLazyBase and UTestLazyChild are not in this list, so the function does not ask for them
// itself; a caller that wants them has to use their StaticClass. A class added to this file
// likewise needs its own line here to be brought in by this call.
void RegisterTestNativePackage() {
  UTestObject::StaticClass();
  UTestTailBase::StaticClass();
  UTestTailDerived::StaticClass();
  UTestByteBase::StaticClass();
  UTestByteDerived::StaticClass();
  UTestManyBools::StaticClass();
  UTestWithin::StaticClass();
  UTestAbstract::StaticClass();
  UTestTransient::StaticClass();
}
