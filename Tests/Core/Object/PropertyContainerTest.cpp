// Dynamic arrays, fixed arrays, maps and structs: host layout against the
// compiler's, comparison, deep copies, untagged and damaged serialization,
// text import and export, and native header types.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "Core/Foundation/OutputDevice.h"
#include "Core/Object/Package.h"
#include "Core/Object/TaggedProperties.h"
#include "Tests/Core/Object/ObjectTestHelpers.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageProperties.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Takes whole objects, since ExportText adds the property's offset itself, while ImportText in
// these tests is handed the address of the value. With Defaults left out the object is compared
// with itself, and a struct then writes out every member, zeros included.
FString Export(UProperty* P, UObject* Object, UObject* Defaults = nullptr) {
  FString Out;
  P->ExportText(0, Out, (BYTE*)Object, Defaults ? (BYTE*)Defaults : (BYTE*)Object, PPF_Delimited);
  return Out;
}

TEST(ContainerProperty, EveryKindLinksWhereTheCompilerPutsIt) {
  RegisterTestPropertyClasses();
  for (UClass* Class : {UTestPropertyObject::StaticClass(), UTestPropertyChild::StaticClass(),
                        UTestInstancing::StaticClass()}) {
    FString Error;
    EXPECT_TRUE(VerifyNativeLayout(Class, &Error)) << *Error;
  }
  UStruct* Point = UTestPropertyObject::PointStruct();
  EXPECT_EQ(Point->GetPropertiesSize(), (INT)sizeof(FTestPoint));
  EXPECT_EQ(Point->MinAlignment, (INT)alignof(FTestPoint));
  // Ref comes after X, Y and Label in the exported order, so a wrong size or padding of an earlier
  // member would show in its offset.
  EXPECT_EQ(FindField<UProperty>(Point, "Ref")->Offset, offsetof(FTestPoint, Ref));
  EXPECT_EQ(UTestPropertyObject::VectorStruct()->GetPropertiesSize(), (INT)sizeof(FVector));

  struct FLayoutCase {
    const TCHAR* Property;
    size_t Offset;
    INT ElementSize;
    bool NeedsConstruction;
    BYTE TagType;
  };
  // ElementSize covers only what lies inside the object. A dynamic array has the same size
  // whatever it holds, so PointArray is checked against TArray<INT>, while FixedInts keeps its
  // elements inline: 3 * 4 = 12. Location is also 12 bytes, from three floats.
  const FLayoutCase Cases[] = {
      {"IntArray", offsetof(UTestPropertyObject, IntArray), (INT)sizeof(TArray<INT>), true, PTT_Array},
      {"PointArray", offsetof(UTestPropertyObject, PointArray), (INT)sizeof(TArray<INT>), true, PTT_Array},
      {"FixedInts", offsetof(UTestPropertyObject, FixedInts), 12, false, PTT_FixedArray},
      {"MapValue", offsetof(UTestPropertyObject, MapValue), (INT)sizeof(TMap<INT, INT>), true, PTT_Map},
      {"Point", offsetof(UTestPropertyObject, Point), (INT)sizeof(FTestPoint), true, PTT_Struct},
      {"Location", offsetof(UTestPropertyObject, Location), 12, false, PTT_Struct},
  };
  for (const FLayoutCase& C : Cases) {
    UProperty* P = Prop(C.Property);
    ASSERT_NE(P, nullptr) << C.Property;
    EXPECT_EQ(P->Offset, C.Offset) << C.Property;
    EXPECT_EQ(P->ElementSize, C.ElementSize) << C.Property;
    // The flag marks values that own memory and can't be copied as plain bytes. Point gets it
    // through its Label string, while Location, made of floats alone, goes without. Comparing the
    // mask with 0 first turns it into a bool that can be matched with the table.
    EXPECT_EQ((P->PropertyFlags & CPF_NeedCtorLink) != 0, C.NeedsConstruction) << C.Property;
    EXPECT_EQ(P->GetID(), C.TagType) << C.Property;
  }
  // Inner properties link at offset 0 of their element.
  EXPECT_EQ(((UArrayProperty*)Prop("StrArray"))->Inner->Offset, 0);
  EXPECT_EQ(((UArrayProperty*)Prop("StrArray"))->Inner->ElementSize, (INT)sizeof(FString));
}

TEST(ContainerProperty, FixedArrayOfStringsNeedsConstructionAndTooManyElementsAreCut) {
  UPackage* P = UObject::CreatePackage(nullptr, "Fixed");
  UStruct* S = new (P, "S") UStruct((UStruct*)nullptr);
  UFixedArrayProperty* Strings = new (S, "Strings") UFixedArrayProperty;
  // The inner property is created with the array property as its outer and describes a single
  // element; Count then multiplies its size.
  Strings->Inner = new (Strings, "Strings") UStrProperty;
  Strings->Count = 4;
  UFixedArrayProperty* Huge = new (S, "Huge") UFixedArrayProperty;
  Huge->Inner = new (Huge, "Huge") UIntProperty;
  // At 4 bytes each this asks for 400000 bytes, far above the 0xFFFF checked below. Link has to
  // lower Count itself, to 16383 at most.
  Huge->Count = 100000;
  // Link finds the properties through this chain, which is put together by hand here. Strings
  // comes first and so is expected at offset 0.
  S->FirstChild = Strings;
  Strings->Next = Huge;
  FArchive Ar;
  S->Link(Ar, 1);
  EXPECT_EQ(Strings->ElementSize, 4 * (INT)sizeof(FString));
  EXPECT_TRUE(Strings->PropertyFlags & CPF_NeedCtorLink);
  EXPECT_EQ(Strings->Offset, 0);
  // The exact count after the cut is left open. What must hold is that ElementSize was computed
  // from the lowered Count, not from the 100000 asked for.
  EXPECT_EQ(Huge->ElementSize, Huge->Count * 4);
  EXPECT_LE(Huge->Count * 4, 0xFFFF);
}

TEST(ContainerProperty, ArraysCompareCopyAndFreeDeeply) {
  UTestPropertyObject* A = NewObject("A");
  UTestPropertyObject* B = NewObject("B");
  UProperty* Strs = Prop("StrArray");
  EXPECT_TRUE(Strs->Identical(ValueOf(A, Strs), ValueOf(B, Strs)));
  B->StrArray(0) = "A";  // strings compare without case
  EXPECT_TRUE(Strs->Identical(ValueOf(A, Strs), ValueOf(B, Strs)));
  // The default array holds one string, so B now has two and differs from A in length although the
  // shared element still matches.
  B->StrArray.AddItem(FString("x"));
  EXPECT_FALSE(Strs->Identical(ValueOf(A, Strs), ValueOf(B, Strs)));
  // Compared with nothing: only an empty array.
  EXPECT_FALSE(Strs->Identical(ValueOf(A, Strs), nullptr));
  A->StrArray.Empty();
  EXPECT_TRUE(Strs->Identical(ValueOf(A, Strs), nullptr));

  // New objects get copies of the default arrays, not the defaults' storage.
  UTestPropertyObject* Default = (UTestPropertyObject*)TestClass()->GetDefaultObject();
  // These compare addresses, not contents: both the array's block and the characters of its first
  // string must be B's own. Sharing either would let a change to one object reach the class
  // defaults.
  EXPECT_NE(B->StrArray.GetData(), Default->StrArray.GetData());
  EXPECT_NE(*B->StrArray(0), *Default->StrArray(0));
  EXPECT_NE(B->IntArray.GetData(), Default->IntArray.GetData());
  EXPECT_EQ(B->IntArray.Num(), 2);

  // The destination comes first. A was emptied above, so both elements have to be created by the
  // copy, and changing B afterwards shows whether any string is still shared.
  Strs->CopyCompleteValue(ValueOf(A, Strs), ValueOf(B, Strs));
  ASSERT_EQ(A->StrArray.Num(), 2);
  B->StrArray(1) = "changed";
  EXPECT_STREQ(*A->StrArray(1), "x");

  // A stays in use after this, so the value must be left as a valid empty array with a null data
  // pointer and not as a dangling one.
  Strs->DestroyValue(ValueOf(A, Strs));
  EXPECT_EQ(A->StrArray.Num(), 0);
  EXPECT_EQ(A->StrArray.GetData(), nullptr);

  // Structs with strings inside arrays.
  UProperty* Points = Prop("PointArray");
  // Zeroed memory serves as a valid empty FTestPoint, which is why Label can be assigned right
  // away. The test uses element 1 because a wrong step between elements would go unnoticed at
  // element 0.
  B->PointArray.AddZeroed(2);
  B->PointArray(1).Label.Value = "deep";
  Points->CopyCompleteValue(ValueOf(A, Points), ValueOf(B, Points));
  B->PointArray(1).Label.Value = "other";
  EXPECT_STREQ(*A->PointArray(1).Label.Value, "deep");
}

// A row that fails leaves Exported null. In the array table each succeeding row must set it, since
// it is compared there; the struct import table doesn't read it and passes null throughout.
struct FTextCase {
  const TCHAR* Property;
  const TCHAR* Text;
  bool Succeeds;
  const TCHAR* Exported;  // the value exported afterwards when it succeeds
  bool AgainstDefaults = false;  // exported against the class defaults, not itself
};

TEST(ContainerProperty, ArrayAndFixedArrayTextTable) {
  // A trailing comma adds no element, so "(1,2,)" comes back as "(1,2)". A dynamic array takes any
  // of these lengths, but FixedInts needs exactly three values and refuses both two and four.
  // Members of a struct may come in any order and are written back in the struct's own, so Label
  // before Y returns as Y before Label.
  const FTextCase Cases[] = {
      {"IntArray", "(1,2,3)", true, "(1,2,3)"},
      {"IntArray", "(1,2,)", true, "(1,2)"},
      {"IntArray", "()", true, "()"},
      {"IntArray", "(7)", true, "(7)"},
      {"IntArray", "1,2", false, nullptr},
      {"IntArray", "(1;2)", false, nullptr},
      {"IntArray", "(1,2", false, nullptr},
      {"StrArray", "(\"a\",\"b, c\")", true, "(\"a\",\"b, c\")"},
      {"StrArray", "(\"a\",\"unterminated)", false, nullptr},
      {"PointArray", "((X=1.000000),(Label=\"L\",Y=3.000000))", true, "((X=1.000000),(Y=3.000000,Label=\"L\"))", true},
      {"FixedInts", "(1,2,3)", true, "(1,2,3)"},
      {"FixedInts", "(1,2)", false, nullptr},
      {"FixedInts", "(1,2,3,4)", false, nullptr},
      {"FixedInts", "1,2,3", false, nullptr},
      {"MapValue", "anything", true, ""},
  };
  for (const FTextCase& C : Cases) {
    UTestPropertyObject* O = NewObject("O");
    UProperty* P = Prop(C.Property);
    // The result points at the first character not consumed, or is null on failure. O starts with
    // the default elements, so the expected texts also show that an import replaces the old
    // contents and doesn't append to them.
    const TCHAR* Rest = P->ImportText(C.Text, ValueOf(O, P), PPF_Delimited);
    if (!C.Succeeds) {
      EXPECT_EQ(Rest, nullptr) << C.Property << " " << C.Text;
      continue;
    }
    ASSERT_NE(Rest, nullptr) << C.Property << " " << C.Text;
    // Importing a map reads nothing and still succeeds: the text comes back unconsumed. Every
    // other succeeding row must be read to its end.
    if (appStricmp(C.Property, "MapValue") == 0) {
      EXPECT_EQ(Rest, C.Text);
    } else {
      EXPECT_EQ(*Rest, 0) << C.Property << " " << C.Text;
    }
    // The PointArray row needs the class defaults. Compared with itself, each struct would list
    // all its members, and the short form with only the members that differ from zero could not be
    // checked.
    UObject* Defaults = C.AgainstDefaults ? TestClass()->GetDefaultObject() : nullptr;
    const FString Exported = Export(P, O, Defaults);
    EXPECT_STREQ(*Exported, C.Exported) << C.Property << " " << C.Text;
    // The export imports back to the same value.
    UTestPropertyObject* Back = NewObject("Back");
    // For the map this imports the empty string, which has to succeed as well, so only null counts
    // as a failure.
    ASSERT_NE(P->ImportText(*Exported, ValueOf(Back, P), PPF_Delimited), nullptr) << C.Property;
    EXPECT_TRUE(P->Identical(ValueOf(O, P), ValueOf(Back, P))) << C.Property << " " << C.Text;
  }
}

TEST(ContainerProperty, ArrayImportRefusesMoreElementsThanAnArrayHolds) {
  std::string Text = "(";
  // Builds one element more than the 65504 an array may hold. The first "1" goes without a comma,
  // so the list is well formed and its length is the only reason to refuse it.
  for (INT i = 0; i < 65505; i++)
    Text += i ? ",1" : "1";
  Text += ")";
  UTestPropertyObject* O = NewObject("O");
  UProperty* P = Prop("IntArray");
  EXPECT_EQ(P->ImportText(Text.c_str(), ValueOf(O, P), 0), nullptr);
  // Elements read before the refusal may remain, so only the upper limit is checked and not that
  // the array is empty.
  EXPECT_LE(O->IntArray.Num(), 65504);
}

TEST(ContainerProperty, ArrayExportComparesWithTheDefaultElements) {
  UTestPropertyObject* A = NewObject("A");
  UTestPropertyObject* Default = (UTestPropertyObject*)TestClass()->GetDefaultObject();
  A->PointArray.AddZeroed(1);
  A->PointArray(0).X = 5.f;
  FString Out;
  // No default element: the element is compared with zeros.
  Prop("PointArray")->ExportText(0, Out, (BYTE*)A, (BYTE*)Default, PPF_Delimited);
  EXPECT_STREQ(*Out, "((X=5.000000))");
  // An element equal to the one it is compared with is written "()", so that
  // the text reads back with as many elements.
  A->PointArray(0).X = 0.f;
  A->PointArray.AddZeroed(1);
  A->PointArray(1).Y = 3.f;
  // Out still holds the text of the first export. The exact match below therefore also shows that
  // an export replaces the string it is given.
  Prop("PointArray")->ExportText(0, Out, (BYTE*)A, (BYTE*)Default, PPF_Delimited);
  EXPECT_STREQ(*Out, "((),(Y=3.000000))");
  UTestPropertyObject* B = NewObject("B");
  ASSERT_NE(Prop("PointArray")->ImportText(*Out, ValueOf(B, Prop("PointArray")), PPF_Delimited), nullptr);
  ASSERT_EQ(B->PointArray.Num(), 2);
  EXPECT_EQ(B->PointArray(1).Y, 3.f);
  // Leaves just the zeroed element. B still has two elements from the import above, so reading
  // "(())" back must also shrink its array to one.
  A->PointArray.Remove(1);
  Prop("PointArray")->ExportText(0, Out, (BYTE*)A, (BYTE*)Default, PPF_Delimited);
  EXPECT_STREQ(*Out, "(())");
  ASSERT_NE(Prop("PointArray")->ImportText(*Out, ValueOf(B, Prop("PointArray")), PPF_Delimited), nullptr);
  EXPECT_EQ(B->PointArray.Num(), 1);
}

TEST(ContainerProperty, StructTextExport) {
  UTestPropertyObject* A = NewObject("A");
  UTestPropertyObject* B = NewObject("B");
  UProperty* P = Prop("Point");
  // Equal to the defaults: nothing at all.
  EXPECT_STREQ(*Export(P, A, B), "");
  // One member differing.
  B->Point.X = 0.f;
  EXPECT_STREQ(*Export(P, A, B), "(X=1.000000)");
  // Against itself every member is written; against nothing, zeros are left out.
  EXPECT_STREQ(*Export(P, A), "(X=1.000000,Y=2.000000,Label=\"P\",Ref=None)");
  FString Out;
  // This call takes the address of the value and accepts null for the defaults. Ref is null and
  // drops out as a zero. Label is quoted although the flags are 0, since a string inside a struct
  // always needs its delimiters to be read back.
  static_cast<UStructProperty*>(P)->ExportTextItem(Out, ValueOf(A, P), nullptr, 0);
  EXPECT_STREQ(*Out, "(X=1.000000,Y=2.000000,Label=\"P\")");
}

TEST(ContainerProperty, StructTextImportTable) {
  // An unknown member is skipped, but its value must still be well formed: quotes and nested
  // parentheses have to close, and a line break inside it fails. X is a single value, so index 0
  // is accepted and 1 is out of range. The twenty-digit index doesn't fit even 64 bits and must be
  // refused, not wrapped to a small number.
  const FTextCase Cases[] = {
      {"Point", "(Y=5,Unknown=(1,\"a,b\",(2)),X=3)", true, nullptr},
      {"Point", "(X=4)", true, nullptr},
      {"Point", "(X[0]=4)", true, nullptr},
      {"Point", "()", true, nullptr},
      {"Point", "(Label=\"a, b\")", true, nullptr},
      {"Point", "(X[1]=4)", false, nullptr},
      {"Point", "(X[99999999999999999999]=4)", false, nullptr},
      {"Point", "(X[1=4)", false, nullptr},
      {"Point", "(X 4)", false, nullptr},
      {"Point", "(X=4", false, nullptr},
      {"Point", "X=4", false, nullptr},
      {"Point", "(Unknown=(1,2)", false, nullptr},
      {"Point", "(Unknown=\"open)", false, nullptr},
      {"Point", "(Unknown=((1)", false, nullptr},
      {"Point", "(Unknown=1\r\n)", false, nullptr},
  };
  for (const FTextCase& C : Cases) {
    UTestPropertyObject* O = NewObject("O");
    UProperty* P = Prop(C.Property);
    const TCHAR* Rest = P->ImportText(C.Text, ValueOf(O, P), 0);
    if (C.Succeeds) {
      ASSERT_NE(Rest, nullptr) << C.Text;
      EXPECT_EQ(*Rest, 0) << C.Text;
    } else {
      EXPECT_EQ(Rest, nullptr) << C.Text;
    }
  }
  // Named members change; the others keep their values.
  UTestPropertyObject* O = NewObject("O");
  UProperty* P = Prop("Point");
  ASSERT_NE(P->ImportText("(Y=5,Unknown=(1,\"a,b\",(2)),X=3)", ValueOf(O, P), 0), nullptr);
  EXPECT_EQ(O->Point.X, 3.f);
  EXPECT_EQ(O->Point.Y, 5.f);
  EXPECT_STREQ(*O->Point.Label.Value, "P");
  // Runs on the same object as the import before it. The comma inside the quotes belongs to the
  // label and must not end the member.
  ASSERT_NE(P->ImportText("(Label=\"a, b\")", ValueOf(O, P), 0), nullptr);
  EXPECT_STREQ(*O->Point.Label.Value, "a, b");
  // A member name longer than the room for it is refused.
  const std::string LongName = "(" + std::string(200, 'n') + "=1)";
  EXPECT_EQ(P->ImportText(LongName.c_str(), ValueOf(O, P), 0), nullptr);
}

TEST(ContainerProperty, StructValuesRoundTripAsText) {
  UPackage* Package = UObject::CreatePackage(nullptr, "Refs");
  UTestObject* Target = ConstructObject<UTestObject>(UTestObject::StaticClass(), Package, "Target");
  UTestPropertyObject* A = NewObject("A");
  // The numbers are exact both in binary and with six decimals, so comparing the values after a
  // trip through text is reliable. The comma in the label would split the member if the export
  // left out the quotes.
  A->Point.X = -2.5f;
  A->Point.Label.Value = "with, comma";
  A->Point.Ref = Target;
  A->Location = FVector(1.f, -2.f, 3.5f);
  for (const TCHAR* Name : {"Point", "Location"}) {
    UProperty* P = Prop(Name);
    const FString Text = Export(P, A);
    UTestPropertyObject* B = NewObject("B");
    // B starts with the default values, but the export compared A with itself and so named every
    // member. Nothing in the result depends on what B held before.
    ASSERT_NE(P->ImportText(*Text, ValueOf(B, P), 0), nullptr) << *Text;
    EXPECT_TRUE(P->Identical(ValueOf(A, P), ValueOf(B, P))) << *Text;
  }
}

TEST(ContainerProperty, StructsCompareCopyAndFree) {
  UTestPropertyObject* A = NewObject("A");
  UTestPropertyObject* B = NewObject("B");
  UProperty* P = Prop("Point");
  EXPECT_TRUE(P->Identical(ValueOf(A, P), ValueOf(B, P)));
  B->Point.Label.Value = "p";  // case is ignored
  EXPECT_TRUE(P->Identical(ValueOf(A, P), ValueOf(B, P)));
  // Comparing with nothing means comparing with zeros, and the default point has X, Y and Label
  // set.
  EXPECT_FALSE(P->Identical(ValueOf(A, P), nullptr));
  B->Point.Label.Value = "other";
  EXPECT_FALSE(P->Identical(ValueOf(A, P), ValueOf(B, P)));
  P->CopyCompleteValue(ValueOf(A, P), ValueOf(B, P));
  B->Point.Label.Value = "again";
  EXPECT_STREQ(*A->Point.Label.Value, "other");
  P->DestroyValue(ValueOf(A, P));
  EXPECT_EQ(A->Point.Label.Value.Len(), 0);
  // Maps are inert.
  UProperty* Map = Prop("MapValue");
  // Even with an entry in it, the map compares equal to nothing and exports as empty text, so its
  // contents take no part in either.
  A->MapValue.Set(1, 2);
  EXPECT_TRUE(Map->Identical(ValueOf(A, Map), nullptr));
  EXPECT_STREQ(*Export(Map, A), "");
}

TEST(ContainerProperty, UntaggedFormsAndDamagedCounts) {
  UTestPropertyObject* A = NewObject("A");
  A->IntArray.AddItem(3);
  A->Location = FVector(1.f, 2.f, 3.f);
  // An archive that neither loads nor saves sees the untagged form.
  struct FCounter : public FArchive {
    INT Bytes = 0;
    // Adds up the lengths and leaves the data untouched, so the totals below are the exact size of
    // the untagged form.
    void Serialize(void*, INT Length) override { Bytes += Length; }
  } Counter;
  Prop("Location")->SerializeItem(Counter, ValueOf(A, Prop("Location")), 0);
  EXPECT_EQ(Counter.Bytes, 12);
  Counter.Bytes = 0;
  Prop("IntArray")->SerializeItem(Counter, ValueOf(A, Prop("IntArray")), 0);
  // The two default integers and the added 3 make three elements: 4 bytes for the count and 3 * 4
  // for the values, 16 in all.
  EXPECT_EQ(Counter.Bytes, 4 + 3 * 4);

  // Damaged counts leave an empty array and a failed archive.
  UProperty* P = Prop("StrArray");
  // One count is negative, one is above the 65504 limit, and 100 is a legal count for which the
  // stream has only four bytes left. B starts with one default string, so ending at zero shows
  // that the old contents go too.
  for (INT Count : {-1, 70000, 100}) {
    std::vector<BYTE> Bytes(8, 0);
    memcpy(&Bytes[0], &Count, 4);
    FTestMemoryReader Reader(Bytes);
    UTestPropertyObject* B = NewObject("B");
    P->SerializeItem(Reader, ValueOf(B, P), 0);
    EXPECT_TRUE(Reader.GetError()) << Count;
    EXPECT_EQ(B->StrArray.Num(), 0) << Count;
  }
  // A sound array of strings reloads in place of the old elements.
  FTestLinkTables Tables;
  std::vector<BYTE> Bytes;
  FTestMappingWriter Writer(Bytes, Tables);
  A->StrArray.AddItem(FString("second"));
  P->SerializeItem(Writer, ValueOf(A, P), 0);
  FTestMappingReader Reader(Bytes, Tables);
  UTestPropertyObject* B = NewObject("B");
  // Both arrays now have two elements with different second strings. Appending would leave four,
  // and keeping the old ones would leave "old" in place; only a full replacement makes them equal.
  B->StrArray.AddItem(FString("old"));
  P->SerializeItem(Reader, ValueOf(B, P), 0);
  EXPECT_FALSE(Reader.GetError());
  EXPECT_TRUE(P->Identical(ValueOf(A, P), ValueOf(B, P)));
}


TEST(ContainerProperty, NativeHeaderDeclarations) {
  struct FCppCase {
    const TCHAR* Property;
    UBOOL IsStruct;
    const TCHAR* Expected;
  };
  // IsStruct chooses between TArray and TArrayNoInit for the same property. The two kinds of fixed
  // size also differ in form: FixedInts, a property of its own kind, puts the count after the
  // type, while StaticInts has it after the name.
  const FCppCase Cases[] = {
      {"IntArray", 0, "TArrayNoInit<INT> IntArray"},
      {"IntArray", 1, "TArray<INT> IntArray"},
      {"ObjectArray", 0, "TArrayNoInit<class UObject*> ObjectArray"},
      {"PointArray", 1, "TArray<FTestPoint> PointArray"},
      {"FixedInts", 0, "INT[3] FixedInts"},
      {"MapValue", 0, "TMap<INT,INT> MapValue"},
      {"Point", 0, "FTestPoint Point"},
      {"Location", 0, "FVector Location"},
      {"StaticInts", 0, "INT StaticInts[2]"},
  };
  for (const FCppCase& C : Cases) {
    FStringOutputDevice Out;
    Prop(C.Property)->ExportCpp(Out, 0, 0, 0, C.IsStruct);
    EXPECT_STREQ(*Out, C.Expected) << C.Property;
  }
}

TEST(ContainerProperty, PropertyObjectsSerialize) {
  UPackage* P = UObject::CreatePackage(nullptr, "Decl");
  UStruct* Owner = new (P, "Owner") UStruct((UStruct*)nullptr);
  UArrayProperty* Array = new (Owner, "Array") UArrayProperty;
  Array->Inner = new (Array, "Array") UIntProperty;
  UFixedArrayProperty* Fixed = new (Owner, "Fixed") UFixedArrayProperty;
  Fixed->Inner = new (Fixed, "Fixed") UIntProperty;
  Fixed->Count = 5;
  UMapProperty* Map = new (Owner, "Map") UMapProperty;
  Map->Key = new (Map, "Key") UNameProperty;
  Map->Value = new (Map, "Value") UStrProperty;
  UStructProperty* Struct = new (Owner, "Struct") UStructProperty;
  Struct->Struct = UTestPropertyObject::PointStruct();

  FTestLinkTables Tables;
  std::vector<BYTE> Bytes;
  FTestMappingWriter Writer(Bytes, Tables);
  // The stream carries nothing to tell the four apart, so the reading side below must go through
  // the same kinds in the same order.
  Array->Serialize(Writer);
  Fixed->Serialize(Writer);
  Map->Serialize(Writer);
  Struct->Serialize(Writer);

  UArrayProperty* Array2 = new (Owner, "Array2") UArrayProperty;
  UFixedArrayProperty* Fixed2 = new (Owner, "Fixed2") UFixedArrayProperty;
  UMapProperty* Map2 = new (Owner, "Map2") UMapProperty;
  UStructProperty* Struct2 = new (Owner, "Struct2") UStructProperty;
  FTestMappingReader Reader(Bytes, Tables);
  Array2->Serialize(Reader);
  Fixed2->Serialize(Reader);
  Map2->Serialize(Reader);
  Struct2->Serialize(Reader);
  EXPECT_FALSE(Reader.GetError());
  // The same pointers are expected, not equal copies: inner properties are stored as references
  // and found again through the tables that writer and reader share.
  EXPECT_EQ(Array2->Inner, Array->Inner);
  EXPECT_EQ(Fixed2->Inner, Fixed->Inner);
  EXPECT_EQ(Fixed2->Count, 5);
  EXPECT_EQ(Map2->Key, Map->Key);
  EXPECT_EQ(Map2->Value, Map->Value);
  EXPECT_EQ(Struct2->Struct, Struct->Struct);

  // An inner reference that names something other than a property is
  // dropped and fails the archive.
  for (UObject*& Object : Tables.Objects)
    if (Object == Array->Inner)
      Object = P;
  // The bytes are the same as before and only the table entry has changed. Array was written
  // first, so its record is the one this reader meets.
  UArrayProperty* Array3 = new (Owner, "Array3") UArrayProperty;
  FTestMappingReader BadReader(Bytes, Tables);
  Array3->Serialize(BadReader);
  EXPECT_TRUE(BadReader.GetError());
  EXPECT_EQ(Array3->Inner, nullptr);
}

}  // namespace
