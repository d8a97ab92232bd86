// Scalar properties: text import and export, comparison, copying and
// serialization of values, porting, and the export of property lines.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Core/Object/Class.h"
#include "Tests/Support/MemoryArchive.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Core/Foundation/Parse.h"
#include "Tests/Support/TestNativePackage.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// These are the property objects of the one shared test class, so a test that alters one has to
// put it back. The name has to be that of an existing property: callers use the result directly,
// apart from the import table, which checks it for null first.
UProperty* TestObjectProp(const TCHAR* Name) { return FindField<UProperty>(UTestObject::StaticClass(), Name); }

// A new object starts from the class defaults (IntValue 7, ByteValue 3, bSecond set), and the
// expectations below count on those values.
UTestObject* NewTestObject(const TCHAR* Name) {
  return (UTestObject*)UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter(),
                                                      FName(Name), 0, nullptr, nullptr, nullptr);
}

// One row of the import table. Consumed is compared only when Succeeds is true, while Exported is
// compared for both outcomes.
struct FImportCase {
  const TCHAR* Property;
  const TCHAR* Text;
  bool Succeeds;
  INT Consumed;       // characters consumed when it succeeds
  const TCHAR* Exported;  // the value exported afterwards
};

TEST(ScalarProperty, ImportTextTable) {
  // Numbers are scanned and converted separately: "5-3" consumes all three characters but yields
  // 5. A short wraps instead of clamping, so -40000 becomes -40000 + 65536 = 25536. For a byte,
  // text that does not start with a digit is a failure, whereas an int accepts it and consumes
  // nothing.
  const FImportCase Cases[] = {
      {"IntValue", "-12abc", true, 3, "-12"},
      {"IntValue", "42", true, 2, "42"},
      {"IntValue", "abc", true, 0, "7"},  // no number: value unchanged, nothing consumed
      {"IntValue", "5-3", true, 3, "5"},
      {"ShortValue", "-40000", true, 6, "25536"},
      {"ShortValue", "123)", true, 3, "123"},
      {"ByteValue", "200x", true, 3, "200"},
      {"ByteValue", "x1", false, 0, "3"},
      {"ByteValue", "-1", false, 0, "3"},
      {"FloatValue", "3.5)", true, 3, "3.500000"},
      {"FloatValue", "1.25,2", true, 4, "1.250000"},
      {"FloatValue", "7", true, 1, "7.000000"},
      {"bFirst", "True", true, 4, "True"},
      {"bFirst", "1", true, 1, "True"},
      {"bFirst", "false", true, 5, "False"},
      {"bFirst", "0", true, 1, "False"},
      {"bFirst", "yes", false, 0, "False"},
      {"bSecond", "False", true, 5, "False"},
  };
  for (const FImportCase& C : Cases) {
    // A new object for each row, so a value imported by an earlier row cannot pass for an
    // unchanged default.
    UTestObject* Obj = NewTestObject("Target");
    UProperty* P = TestObjectProp(C.Property);
    ASSERT_NE(P, nullptr) << C.Property;
    // ImportText takes the address of the value itself, while ExportText below takes the start of
    // the object and finds the value from there.
    const TCHAR* Rest = P->ImportText(C.Text, (BYTE*)Obj + P->Offset, 0);
    if (C.Succeeds) {
      ASSERT_NE(Rest, nullptr) << C.Property << " " << C.Text;
      EXPECT_EQ(Rest - C.Text, C.Consumed) << C.Property << " " << C.Text;
    } else {
      EXPECT_EQ(Rest, nullptr) << C.Property << " " << C.Text;
    }
    FString Out;
    // Passing the object as its own defaults forces the value to be written, so a zero or False
    // shows up as text too.
    P->ExportText(0, Out, (BYTE*)Obj, (BYTE*)Obj, 0);
    // This also runs after a failed import, where the text must still be that of the default: "x1"
    // leaves ByteValue at 3.
    EXPECT_STREQ(*Out, C.Exported) << C.Property << " " << C.Text;
  }
}

TEST(ScalarProperty, BoolUsesLocalizedWordsWithPortFlag) {
  UTestObject* Obj = NewTestObject("Obj");
  UProperty* P = TestObjectProp("bSecond");
  FString Out;
  // PPF_Localized selects the word held in GTrue in place of the fixed "True" that the table above
  // expects.
  P->ExportText(0, Out, (BYTE*)Obj, (BYTE*)Obj, PPF_Localized);
  EXPECT_STREQ(*Out, GTrue);
  // A bool import changes only its own bit.
  Obj->BoolBits = 0xFFFFFFFFu;
  // Both bools live in the one BoolBits word. Starting with every bit set shows that importing "0"
  // clears the bSecond bit and leaves the other 31 alone.
  ASSERT_NE(P->ImportText("0", (BYTE*)Obj + P->Offset, 0), nullptr);
  EXPECT_EQ(Obj->BoolBits, ~(DWORD)UTestObject::bSecond);
}

TEST(ScalarProperty, EnumeratedByte) {
  UEnum* Enum = new (UTestObject::StaticClass(), "EColour") UEnum((UEnum*)nullptr);
  // The position in Names is the value of the byte: Red is 0, Green 1 and Blue 2.
  new (Enum->Names) FName("Red");
  new (Enum->Names) FName("Green");
  new (Enum->Names) FName("Blue");
  UByteProperty* P = (UByteProperty*)TestObjectProp("ByteValue");
  // The property belongs to the class and outlives this test, so its own Enum is restored at the
  // end. The checks in between are EXPECTs, which do not return early and so cannot skip that
  // step.
  UEnum* Saved = P->Enum;
  P->Enum = Enum;
  UTestObject* Obj = NewTestObject("Obj");
  FString Out;
  // 7 lies past the last of the three names, so there is no name to export.
  Obj->ByteValue = 7;
  P->ExportText(0, Out, (BYTE*)Obj, (BYTE*)Obj, 0);
  EXPECT_STREQ(*Out, "(INVALID)");
  // With an enumeration attached only its names are accepted; even the digit of a valid value
  // fails.
  EXPECT_EQ(P->ImportText("2", &Obj->ByteValue, 0), nullptr);
  EXPECT_EQ(P->ImportText("Purple", &Obj->ByteValue, 0), nullptr);
  const TCHAR* Text = "blue,";
  // Names match without regard to case, and the result points at the comma, four characters in.
  // The export below gives back the enumeration's own spelling.
  EXPECT_EQ(P->ImportText(Text, &Obj->ByteValue, 0), Text + 4);
  EXPECT_EQ(Obj->ByteValue, 2);
  P->ExportText(0, Out, (BYTE*)Obj, (BYTE*)Obj, 0);
  EXPECT_STREQ(*Out, "Blue");
  P->Enum = Saved;
}

TEST(ScalarProperty, ExportTextAgainstDefaults) {
  UTestObject* A = NewTestObject("A");
  UTestObject* B = NewTestObject("B");
  UProperty* P = TestObjectProp("IntValue");
  FString Out;
  // Different blocks with equal values: nothing to write.
  EXPECT_FALSE(P->ExportText(0, Out, (BYTE*)A, (BYTE*)B, 0));
  // The same block: always written, even a zero.
  A->IntValue = 0;
  EXPECT_TRUE(P->ExportText(0, Out, (BYTE*)A, (BYTE*)A, 0));
  EXPECT_STREQ(*Out, "0");
  // No defaults: compared with zero.
  EXPECT_FALSE(P->ExportText(0, Out, (BYTE*)A, nullptr, 0));
  A->IntValue = 3;
  EXPECT_TRUE(P->ExportText(0, Out, (BYTE*)A, nullptr, 0));
}

TEST(ScalarProperty, IdenticalAndCopy) {
  UTestObject* A = NewTestObject("A");
  UTestObject* B = NewTestObject("B");
  UProperty* F = TestObjectProp("FloatValue");
  A->FloatValue = 0.f;
  // Negative zero has a different bit pattern but compares equal, so floats are compared as
  // numbers and not as bytes. A null second value stands for zero.
  B->FloatValue = -0.f;
  EXPECT_TRUE(F->Identical(&A->FloatValue, &B->FloatValue));
  EXPECT_TRUE(F->Identical(&B->FloatValue, nullptr));
  UProperty* First = TestObjectProp("bFirst");
  A->BoolBits = UTestObject::bFirst;
  B->BoolBits = UTestObject::bFirst | UTestObject::bSecond;
  // The two words differ as a whole, yet bFirst is equal in both: a bool compares only the bit
  // under its own mask.
  EXPECT_TRUE(First->Identical(&A->BoolBits, &B->BoolBits));
  EXPECT_FALSE(TestObjectProp("bSecond")->Identical(&A->BoolBits, &B->BoolBits));
  // Copying a bool copies only its bit.
  B->BoolBits = 0;
  First->CopySingleValue(&B->BoolBits, &A->BoolBits);
  EXPECT_EQ(B->BoolBits, (DWORD)UTestObject::bFirst);
}

TEST(ScalarProperty, SerializeItemRoundTrip) {
  UTestObject* A = NewTestObject("A");
  // Every byte of the int and the short is different, so a swapped byte order would show in the
  // expected bytes.
  A->IntValue = 0x01020304;
  A->ShortValue = 0x0506;
  A->FloatValue = 1.0f;
  A->ByteValue = 9;
  A->BoolBits = UTestObject::bSecond;
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  UStruct* C = UTestObject::StaticClass();
  C->SerializeBin(Writer, (BYTE*)A, 0);
  // Int, float, byte, short (little-endian), then one byte per bool.
  const std::vector<BYTE> Expected = {0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x09, 0x06, 0x05, 0x00, 0x01};
  EXPECT_EQ(Bytes, Expected);

  UTestObject* B = NewTestObject("B");
  // B starts with the opposite bools from A, so loading has to clear bFirst as well as set
  // bSecond.
  B->BoolBits = UTestObject::bFirst;
  FTestMemoryReader Reader(Bytes);
  C->SerializeBin(Reader, (BYTE*)B, 0);
  EXPECT_EQ(B->IntValue, A->IntValue);
  EXPECT_EQ(B->ShortValue, A->ShortValue);
  EXPECT_EQ(B->FloatValue, A->FloatValue);
  EXPECT_EQ(B->ByteValue, A->ByteValue);
  EXPECT_EQ(B->BoolBits, A->BoolBits);
}

TEST(ScalarProperty, PortAndIds) {
  UTestObject* Obj = NewTestObject("Obj");
  (void)Obj;
  EXPECT_TRUE(TestObjectProp("IntValue")->Port());
  UPackage* Pkg = UObject::CreatePackage(nullptr, "P");
  UStruct* S = new (Pkg, "S") UStruct((UStruct*)nullptr);
  UIntProperty* Named = new (S, "Class") UIntProperty;
  // The property is hooked into the chain by hand so that Link finds it as a child of the struct.
  S->FirstChild = Named;
  FArchive Ar;
  S->Link(Ar, 1);
  EXPECT_FALSE(Named->Port());
  // Only the name changes here, so the name "Class" alone was what kept the property from being
  // ported. CPF_Transient then rules it out again under the new name.
  Named->Rename("Other");
  EXPECT_TRUE(Named->Port());
  Named->PropertyFlags |= CPF_Transient;
  EXPECT_FALSE(Named->Port());
  EXPECT_EQ(TestObjectProp("IntValue")->GetID(), NAME_IntProperty);
  EXPECT_EQ(TestObjectProp("bFirst")->GetID(), NAME_BoolProperty);
  EXPECT_EQ(TestObjectProp("ByteValue")->GetID(), NAME_ByteProperty);
  EXPECT_EQ(TestObjectProp("FloatValue")->GetID(), NAME_FloatProperty);
  EXPECT_EQ(TestObjectProp("ShortValue")->GetID(), NAME_ShortProperty);
}

TEST(ScalarProperty, ExportCppDeclarations) {
  FStringOutputDevice Out;
  TestObjectProp("IntValue")->ExportCpp(Out, 0, 0, 0, 0);
  EXPECT_STREQ(*Out, "INT IntValue");
  // The device appends to what it holds, so it is emptied before each further export.
  Out = "";
  TestObjectProp("bFirst")->ExportCpp(Out, 0, 0, 0, 0);
  EXPECT_STREQ(*Out, "BITFIELD bFirst:1");
  Out = "";
  // With 1 as the second argument the bit width ":1" is dropped from the declaration.
  TestObjectProp("bFirst")->ExportCpp(Out, 1, 0, 0, 0);
  EXPECT_STREQ(*Out, "BITFIELD bFirst");
}

TEST(ScalarProperty, ExportPropertiesWritesChangedValues) {
  UTestObject* Obj = NewTestObject("Obj");
  Obj->IntValue = 8;
  FStringOutputDevice Out;
  UClass* C = UTestObject::StaticClass();
  // Only IntValue differs from its default of 7, so it is the only line. An indent of 2 gives
  // three spaces, because each line has one of its own even at indent 0.
  UObject::ExportProperties(Out, C, (BYTE*)Obj, 2, C, C->GetDefaults());
  EXPECT_STREQ(*Out, "   IntValue=8\r\n");
  // With a diff class that does not derive from the declaring class, values
  // equal to the defaults are written too (zeros are not).
  const TCHAR* Every = " IntValue=8\r\n FloatValue=2.500000\r\n ByteValue=3\r\n ShortValue=-4\r\n bSecond=True\r\n";
  Out = "";
  UObject::ExportProperties(Out, C, (BYTE*)Obj, 0, UTestTailBase::StaticClass(), UTestTailBase::StaticClass()->GetDefaults());
  EXPECT_STREQ(*Out, Every);
  Out = "";
  UObject::ExportProperties(Out, C, (BYTE*)Obj, 0, nullptr, nullptr);
  EXPECT_STREQ(*Out, Every);
}

}  // namespace
