// Tagged property lists: only values that differ from the defaults are
// written, every kind reloads equal, the tag's wire format (info byte, sizes,
// element indices), the conversions of retyped properties, and damaged lists
// that are skipped or refused without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Core/Foundation/CompactIndex.h"
#include "Core/Object/Package.h"
#include "Core/Object/TaggedProperties.h"
#include "Tests/Core/Object/ObjectTestHelpers.h"
#include "Tests/Support/TestNativePackage.h"
#include "Tests/Support/TestNativePackageProperties.h"

namespace {

// The object's property block as a list against its class's defaults.
std::vector<BYTE> Save(UObject* Object, FTestLinkTables& Tables, UClass* DefaultsClass = nullptr) {
  std::vector<BYTE> Bytes;
  // Names and objects go into the list as numbers taken from Tables, so a list can be read back
  // just with the tables it was saved with.
  FTestMappingWriter Writer(Bytes, Tables);
  UClass* Class = Object->GetClass();
  // With no DefaultsClass the object is compared with its own class's defaults, so an untouched
  // object gives an empty list.
  Class->SerializeTaggedProperties(Writer, (BYTE*)Object, DefaultsClass ? DefaultsClass : Class);
  return Bytes;
}

// Reads a list into the object; returns whether the archive stayed sound.
bool Load(UObject* Object, const std::vector<BYTE>& Bytes, const FTestLinkTables& Tables, bool Persistent = true) {
  // Persistent makes the reader pose as a package; false poses as a plain memory archive, which
  // treats transient properties differently.
  FTestMappingReader Reader(Bytes, Tables, Persistent);
  Object->GetClass()->SerializeTaggedProperties(Reader, (BYTE*)Object, Object->GetClass());
  return !Reader.GetError();
}

// The tags of a list, each value skipped by its size.
std::vector<FPropertyTag> ReadTags(const std::vector<BYTE>& Bytes, const FTestLinkTables& Tables) {
  std::vector<FPropertyTag> Tags;
  FTestMappingReader Reader(Bytes, Tables);
  for (;;) {
    FPropertyTag Tag;
    Reader << Tag;
    // An error ends the walk in the same way as None does, so a damaged list gives the tags read
    // so far. Callers check the number of tags to notice that.
    if (Reader.GetError() || Tag.Name == NAME_None)
      break;
    Tags.push_back(Tag);
    // The value is stepped over without being understood. A bool has size 0, so the reader stays
    // where it is and the next tag follows directly.
    Reader.Seek(Reader.Tell() + Tag.Size);
  }
  return Tags;
}

// Every element of every property of the two objects is the same.
::testing::AssertionResult AllPropertiesMatch(UObject* A, UObject* B) {
  // The inner loop covers each element of a static array; comparing element 0 alone would miss a
  // change such as the one to StaticInts[1].
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(A->GetClass()); It; ++It)
    for (INT i = 0; i < It->ArrayCount; i++)
      if (!It->Matches(A, B, i))
        return ::testing::AssertionFailure() << It->GetName() << "[" << i << "] differs";
  return ::testing::AssertionSuccess();
}

// A tag written the way the format describes it, independently of the writer.
struct FRawList {
  std::vector<BYTE> Bytes;
  // Held by reference, so that names added while the list is built are known to the reader that
  // later gets the same tables.
  FTestLinkTables& Tables;
  explicit FRawList(FTestLinkTables& InTables) : Tables(InTables) {}
  void Byte(BYTE B) { Bytes.push_back(B); }
  void Int(INT V) {
    BYTE B[4];
    // Copied in the host's byte order, which means the low byte first on the little-endian
    // machines that the byte checks below assume.
    memcpy(B, &V, 4);
    Bytes.insert(Bytes.end(), B, B + 4);
  }
  void Name(const TCHAR* Text) { Int(Tables.MapName(FName(Text))); }
  // Writes the parts in stream order: name, info byte, struct name, size, element index. The value
  // is left to the caller, so a test can claim one size and then store something else.
  void Tag(const TCHAR* PropName, BYTE Type, INT Size, INT Index = 0, bool BoolValue = false,
           const TCHAR* StructName = nullptr) {
    Name(PropName);
    // Sizes 1, 2, 4, 12 and 16 have codes 0 to 4 and need no size bytes. Codes 5, 6 and 7 announce
    // one, two or four bytes. Size 300 gives code 6 and the bytes 0x2C 0x01; size 0 takes code 5,
    // and a negative size falls through to 7.
    const BYTE Code = Size == 1    ? 0
                      : Size == 2  ? 1
                      : Size == 4  ? 2
                      : Size == 12 ? 3
                      : Size == 16 ? 4
                      : (Size >= 0 && Size <= 255)   ? 5
                      : (Size >= 0 && Size <= 65535) ? 6
                                                     : 7;
    // The low four bits hold the type, the next three the size code. The top bit says that an
    // element index follows, except for a bool, where it is the value itself. A true bool gives 3
    // + 0x50 + 0x80 = 0xD3.
    BYTE Info = (BYTE)((Type & 0x0F) | (Code << 4) | ((Index || (Type == 3 && BoolValue)) ? 0x80 : 0));
    Byte(Info);
    if (Type == 10)
      Name(StructName);
    if (Code == 5)
      Byte((BYTE)Size);
    else if (Code == 6) {
      Byte((BYTE)Size);
      Byte((BYTE)(Size >> 8));
    } else if (Code == 7)
      Int(Size);
    // A bool gets no index bytes even when an index is given, because its top bit already stands
    // for the value and a reader could not tell the two apart.
    if (Index && Type != 3) {
      // Unlike the sizes, the index goes high byte first, since its leading bits tell the reader
      // how many bytes there are: 0 for one, 10 for two, 11 for four.
      if (Index < 128) {
        Byte((BYTE)Index);
      } else if (Index < 16384) {
        Byte((BYTE)(0x80 + (Index >> 8)));
        Byte((BYTE)Index);
      } else {
        // Two bits go to the marker, which leaves 30 for the index. For 0x12345678 the first byte
        // is 0xC0 + 0x12 = 0xD2.
        Byte((BYTE)(0xC0 + (Index >> 24)));
        Byte((BYTE)(Index >> 16));
        Byte((BYTE)(Index >> 8));
        Byte((BYTE)Index);
      }
    }
  }
  // A list ends with the name None alone; no info byte or size follows it.
  void End() { Name("None"); }
};

TEST(TaggedProperties, ObjectAtItsDefaultsWritesOnlyNone) {
  UTestPropertyObject* A = NewObject("A");
  FTestLinkTables Tables;
  const std::vector<BYTE> Bytes = Save(A, Tables);
  // Four bytes are a single name number, the closing None, so no tag was written.
  ASSERT_EQ(Bytes.size(), 4u);
  ASSERT_EQ(Tables.Names.size(), 1u);
  EXPECT_EQ(Tables.Names[0], FName(NAME_None));
}

struct FKindCase {
  const TCHAR* Property;
  INT Index;  // the element whose tag is expected
  std::function<void(UTestPropertyObject*)> Change;
};

TEST(TaggedProperties, EveryKindWritesOnlyItsChangeAndReloadsEqual) {
  UPackage* Package = UObject::CreatePackage(nullptr, "Refs");
  UTestObject* Target = ConstructObject<UTestObject>(UTestObject::StaticClass(), Package, "Target");
  // Each case changes one property, so that exactly one tag may appear. StaticInts is tagged by
  // element and reports index 1, while FixedInts and the dynamic arrays are written as one value
  // with index 0, whichever element changed. bOther is cleared rather than set, because its
  // default is already set.
  const FKindCase Cases[] = {
      {"IntValue", 0, [](UTestPropertyObject* O) { O->IntValue = -123456; }},
      {"FloatValue", 0, [](UTestPropertyObject* O) { O->FloatValue = -0.75f; }},
      {"ByteValue", 0, [](UTestPropertyObject* O) { O->ByteValue = 250; }},
      {"ShortValue", 0, [](UTestPropertyObject* O) { O->ShortValue = -30000; }},
      {"bFlag", 0, [](UTestPropertyObject* O) { O->BoolBits |= UTestPropertyObject::bFlag; }},
      {"bOther", 0, [](UTestPropertyObject* O) { O->BoolBits &= ~(DWORD)UTestPropertyObject::bOther; }},
      {"ObjectRef", 0, [=](UTestPropertyObject* O) { O->ObjectRef = Target; }},
      {"ClassRef", 0, [](UTestPropertyObject* O) { O->ClassRef = UTestObject::StaticClass(); }},
      {"TypedRef", 0, [=](UTestPropertyObject* O) { O->TypedRef = Target; }},
      {"NameValue", 0, [](UTestPropertyObject* O) { O->NameValue = FName("Changed"); }},
      {"StrValue", 0, [](UTestPropertyObject* O) { O->StrValue.Value = "Changed text"; }},
      {"__OnTest__Delegate", 0,
       [=](UTestPropertyObject* O) {
         O->OnTestDelegate.Object = Target;
         O->OnTestDelegate.FunctionName = FName("GoodHandler");
       }},
      {"IntArray", 0, [](UTestPropertyObject* O) { O->IntArray.AddItem(3); }},
      {"StrArray", 0, [](UTestPropertyObject* O) { O->StrArray(0) = "b"; O->StrArray.AddItem(FString("c")); }},
      {"ObjectArray", 0, [=](UTestPropertyObject* O) { O->ObjectArray.AddItem(Target); O->ObjectArray.AddItem(nullptr); }},
      {"PointArray", 0,
       [=](UTestPropertyObject* O) {
         // The index comes from AddZeroed, so the case works whatever number of elements the
         // defaults hold.
         const INT i = O->PointArray.AddZeroed();
         O->PointArray(i).X = 4.f;
         O->PointArray(i).Label.Value = "In array";
         O->PointArray(i).Ref = Target;
       }},
      {"FixedInts", 0, [](UTestPropertyObject* O) { O->FixedInts[2] = 8; }},
      {"Point", 0, [=](UTestPropertyObject* O) { O->Point.Label.Value = "Moved"; O->Point.Ref = Target; }},
      {"Location", 0, [](UTestPropertyObject* O) { O->Location.Z = -1.f; }},
      {"StaticInts", 1, [](UTestPropertyObject* O) { O->StaticInts[1] = 10; }},
  };
  for (const FKindCase& C : Cases) {
    // A new object for each case, so that one change does not carry over into the next and add a
    // second tag.
    UTestPropertyObject* A = NewObject("A");
    C.Change(A);
    FTestLinkTables Tables;
    const std::vector<BYTE> Bytes = Save(A, Tables);
    const std::vector<FPropertyTag> Tags = ReadTags(Bytes, Tables);
    ASSERT_EQ(Tags.size(), 1u) << C.Property;
    EXPECT_EQ(Tags[0].Name, FName(C.Property)) << C.Property;
    EXPECT_EQ(Tags[0].ArrayIndex, C.Index) << C.Property;
    // The type is taken from the property itself, so the table needs no column of type numbers.
    EXPECT_EQ(Tags[0].Type, Prop(C.Property)->GetID()) << C.Property;

    UTestPropertyObject* B = NewObject("B");
    // The two must differ before the load. Otherwise the match afterwards would pass even if
    // nothing had been read.
    EXPECT_FALSE(AllPropertiesMatch(A, B)) << C.Property;
    EXPECT_TRUE(Load(B, Bytes, Tables)) << C.Property;
    EXPECT_TRUE(AllPropertiesMatch(A, B)) << C.Property;
  }
}

TEST(TaggedProperties, EverythingChangedAtOnceReloadsEqual) {
  UPackage* Package = UObject::CreatePackage(nullptr, "Refs");
  UTestObject* Target = ConstructObject<UTestObject>(UTestObject::StaticClass(), Package, "Target");
  UTestPropertyChild* A = (UTestPropertyChild*)NewObject("A", UTestPropertyChild::StaticClass());
  A->ChildValue = 1;
  A->IntValue = 1;
  A->BoolBits = UTestPropertyObject::bFlag;
  A->ObjectRef = Target;
  // Emptying or zeroing a value is a change as well when the default is something else. A writer
  // that left such values out would make B keep its defaults, and the final comparison would fail.
  A->StrValue.Value = "";
  A->NameValue = NAME_None;
  A->IntArray.Empty();
  A->StrArray.AddItem(FString("second"));
  A->Point.X = 0.f;
  A->Point.Label.Value = "";
  A->Location = FVector(0.f, 0.f, 0.f);
  A->FixedInts[0] = 1;
  // The delegate points at the object that holds it. After loading, B's delegate must still name
  // A, since references are restored as stored and not redirected to the new owner.
  A->OnTestDelegate.Object = A;
  A->OnTestDelegate.FunctionName = FName("OnTest");
  FTestLinkTables Tables;
  const std::vector<BYTE> Bytes = Save(A, Tables);
  // The child's own property comes first.
  const std::vector<FPropertyTag> Tags = ReadTags(Bytes, Tables);
  ASSERT_FALSE(Tags.empty());
  EXPECT_EQ(Tags[0].Name, FName("ChildValue"));

  UTestPropertyChild* B = (UTestPropertyChild*)NewObject("B", UTestPropertyChild::StaticClass());
  EXPECT_TRUE(Load(B, Bytes, Tables));
  EXPECT_TRUE(AllPropertiesMatch(A, B));
  EXPECT_EQ(B->ChildValue, 1);
  EXPECT_EQ(B->OnTestDelegate.Object, (UObject*)A);
  EXPECT_STREQ(*B->StrArray(1), "second");
}

TEST(TaggedProperties, ClassDefaultsAreWrittenAgainstTheParentsDefaults) {
  UClass* Child = UTestPropertyChild::StaticClass();
  FTestLinkTables Tables;
  std::vector<BYTE> Bytes;
  FTestMappingWriter Writer(Bytes, Tables);
  // The class's default block stands in for an object and is compared with the parent's defaults.
  // Inherited values are equal there, so the child's own property is the one tag left.
  Child->SerializeTaggedProperties(Writer, Child->GetDefaults(), Child->GetSuperClass());
  const std::vector<FPropertyTag> Tags = ReadTags(Bytes, Tables);
  ASSERT_EQ(Tags.size(), 1u);
  EXPECT_EQ(Tags[0].Name, FName("ChildValue"));
}

TEST(TaggedProperties, BoolTravelsInTheInfoByte) {
  UTestPropertyObject* A = NewObject("A");
  A->BoolBits |= UTestPropertyObject::bFlag;
  FTestLinkTables Tables;
  const std::vector<BYTE> Bytes = Save(A, Tables);
  // Name, info 0xD3 (bool, size code 5, value set), size byte 0, then "None".
  ASSERT_EQ(Bytes.size(), 10u);
  // Using one byte of the four-byte name number as the index is enough while the table has fewer
  // than 256 names.
  EXPECT_EQ(Tables.Names[(size_t)Bytes[0]], FName("bFlag"));
  // 0xD3 is 0x80 for the value, 0x50 for size code 5 and 3 for the bool type.
  EXPECT_EQ(Bytes[4], 0xD3);
  EXPECT_EQ(Bytes[5], 0x00);
  EXPECT_EQ(Tables.Names[(size_t)Bytes[6]], FName(NAME_None));

  // A bool cleared against a set default: bit 7 clear.
  UTestPropertyObject* C = NewObject("C");
  // Clearing all the bits changes just bOther, the one that is set by default, so the list still
  // holds a single tag.
  C->BoolBits = 0;
  FTestLinkTables Tables2;
  const std::vector<BYTE> Cleared = Save(C, Tables2);
  ASSERT_EQ(Cleared.size(), 10u);
  // The same type and size code as above without the top bit: 0xD3 - 0x80 = 0x53.
  EXPECT_EQ(Cleared[4], 0x53);
  UTestPropertyObject* D = NewObject("D");
  EXPECT_TRUE(Load(D, Cleared, Tables2));
  EXPECT_EQ(D->BoolBits, 0u);
}

TEST(TaggedProperties, ShortTagsStoreTypeZero) {
  UTestPropertyObject* A = NewObject("A");
  A->ShortValue = 0x1234;
  FTestLinkTables Tables;
  const std::vector<BYTE> Bytes = Save(A, Tables);
  // Name, info byte, two value bytes and the closing None make 11. Size code 1 already says two
  // bytes, so no size is stored.
  ASSERT_EQ(Bytes.size(), 4u + 1 + 2 + 4);
  EXPECT_EQ(Bytes[4], 0x10);  // type bits 0, size code 1
  EXPECT_EQ(Bytes[5], 0x34);
  EXPECT_EQ(Bytes[6], 0x12);
  const std::vector<FPropertyTag> Tags = ReadTags(Bytes, Tables);
  ASSERT_EQ(Tags.size(), 1u);
  // The reader has to turn the stored zero back into PTT_Short, because the loading code goes by
  // this field.
  EXPECT_EQ(Tags[0].Type, PTT_Short);
  EXPECT_EQ(Tags[0].Size, 2);
}

TEST(TaggedProperties, ElementIndexGoesMostSignificantByteFirst) {
  struct FIndexCase {
    INT Index;
    std::vector<BYTE> Encoded;
  };
  // The values sit on both sides of each change of width: 127 and 128, then 16383 and 16384. For
  // 16383 the high part is 0x3F, which with the marker becomes 0xBF, followed by 0xFF.
  const FIndexCase Cases[] = {
      {1, {0x01}},
      {127, {0x7F}},
      {128, {0x80, 0x80}},
      {16383, {0xBF, 0xFF}},
      {16384, {0xC0, 0x00, 0x40, 0x00}},
      {0x12345678, {0xD2, 0x34, 0x56, 0x78}},
  };
  for (const FIndexCase& C : Cases) {
    FTestLinkTables Tables;
    std::vector<BYTE> Bytes;
    FTestMappingWriter Writer(Bytes, Tables);
    // The tag is filled in by hand so that the index can be far larger than any array of the test
    // class. In the info byte, 0x20 is the code for four bytes and 0x80 announces the index.
    FPropertyTag Tag;
    Tag.Name = FName("Element");
    Tag.Type = PTT_Int;
    Tag.Info = PTT_Int | 0x20 | 0x80;
    Tag.Size = 4;
    Tag.ArrayIndex = C.Index;
    Writer << Tag;
    // The five bytes before the index are the name and the info byte; size code 2 adds none.
    ASSERT_EQ(Bytes.size(), 5 + C.Encoded.size()) << C.Index;
    EXPECT_EQ(std::vector<BYTE>(Bytes.begin() + 5, Bytes.end()), C.Encoded) << C.Index;
    FTestMappingReader Reader(Bytes, Tables);
    FPropertyTag Read;
    Reader << Read;
    EXPECT_FALSE(Reader.GetError());
    EXPECT_EQ(Read.ArrayIndex, C.Index);
    EXPECT_EQ(Read.Size, 4);
  }
}

TEST(TaggedProperties, LongValuesCarryTheirSize) {
  struct FSizeCase {
    INT Chars;        // string length: stored size = 4 (count) + length + 1
    BYTE Info;
    INT SizeBytes;
  };
  // The low four bits stay 0xD, the string type, while the size code moves from 5 to 6 to 7. Ten
  // characters take 4 + 10 + 1 = 15 bytes, which fit in one size byte; 300 bytes need two and
  // 70000 need four.
  const FSizeCase Cases[] = {
      {10, 0x5D, 1},
      {295, 0x6D, 2},     // 300 bytes
      {69995, 0x7D, 4},   // 70000 bytes
  };
  for (const FSizeCase& C : Cases) {
    UTestPropertyObject* A = NewObject("A");
    A->StrValue.Value = std::string((size_t)C.Chars, 'x').c_str();
    FTestLinkTables Tables;
    const std::vector<BYTE> Bytes = Save(A, Tables);
    EXPECT_EQ(Bytes[4], C.Info) << C.Chars;
    INT Size = 0;
    // Size starts at zero, so copying one or two bytes into its low end gives the full number on a
    // little-endian machine.
    memcpy(&Size, &Bytes[5], (size_t)C.SizeBytes);
    EXPECT_EQ(Size, C.Chars + 5) << C.Chars;
    UTestPropertyObject* B = NewObject("B");
    EXPECT_TRUE(Load(B, Bytes, Tables));
    EXPECT_EQ(B->StrValue.Value.Len(), C.Chars);
  }
}

TEST(TaggedProperties, VectorIsTwelveUntaggedBytesAndOtherStructsAreLists) {
  UTestPropertyObject* A = NewObject("A");
  A->Location = FVector(4.f, 5.f, 6.f);
  FTestLinkTables Tables;
  std::vector<BYTE> Bytes = Save(A, Tables);
  // Name, info (struct, size code 3), struct name, 12 bytes, "None".
  ASSERT_EQ(Bytes.size(), 4u + 1 + 4 + 12 + 4);
  // 0x3A is size code 3, meaning twelve bytes, with the struct type 10 in the low bits. No size
  // byte follows, so the struct name starts at byte 5.
  EXPECT_EQ(Bytes[4], 0x3A);
  EXPECT_EQ(Tables.Names[(size_t)Bytes[5]], FName("Vector"));
  FLOAT Z = 0.f;
  // The value starts at byte 9, after name, info and struct name. Eight more bytes pass over X and
  // Y.
  memcpy(&Z, &Bytes[9 + 8], 4);
  EXPECT_EQ(Z, 6.f);

  // A struct with another name: its own list, every member written.
  UTestPropertyObject* C = NewObject("C");
  // Just Y differs from its default, yet all four members are expected in the nested list: inside
  // a struct, unchanged members are written too.
  C->Point.Y = 0.f;
  FTestLinkTables Tables2;
  Bytes = Save(C, Tables2);
  std::vector<FPropertyTag> Tags = ReadTags(Bytes, Tables2);
  ASSERT_EQ(Tags.size(), 1u);
  EXPECT_EQ(Tags[0].StructName, FName("TestPoint"));
  // The single size byte holds as long as the nested list is at most 255 bytes long and its length
  // has no code of its own.
  const size_t ValueStart = 4 + 1 + 4 + 1;  // name, info, struct name, size byte
  const std::vector<BYTE> Value(Bytes.begin() + (long)ValueStart, Bytes.begin() + (long)ValueStart + Tags[0].Size);
  const std::vector<FPropertyTag> Members = ReadTags(Value, Tables2);
  ASSERT_EQ(Members.size(), 4u);
  EXPECT_EQ(Members[0].Name, FName("X"));
  EXPECT_EQ(Members[3].Name, FName("Ref"));
}

TEST(TaggedProperties, TransientAndNativeValuesStayOutOfPackages) {
  UTestPropertyObject* A = NewObject("A");
  A->TransientInt = 5;
  A->NativeInt = 6;
  FTestLinkTables Tables;
  // Both members were changed, but the list still holds nothing except the closing None.
  EXPECT_EQ(Save(A, Tables).size(), 4u);

  // A stored transient value is skipped from a package, read from memory.
  FRawList L(Tables);
  // Built by hand because the writer leaves these properties out, as just shown, so saving an
  // object can't produce such a list.
  L.Tag("TransientInt", PTT_Int, 4);
  L.Int(77);
  L.Tag("NativeInt", PTT_Int, 4);
  L.Int(78);
  L.Tag("IntValue", PTT_Int, 4);
  L.Int(79);
  L.End();
  UTestPropertyObject* B = NewObject("B");
  EXPECT_TRUE(Load(B, L.Bytes, Tables, true));
  EXPECT_EQ(B->TransientInt, 0);
  EXPECT_EQ(B->NativeInt, 0);
  // The last tag also proves that the two refused values were stepped over by their size and the
  // reader stayed in line.
  EXPECT_EQ(B->IntValue, 79);
  UTestPropertyObject* C = NewObject("C");
  EXPECT_TRUE(Load(C, L.Bytes, Tables, false));
  EXPECT_EQ(C->TransientInt, 77);
  // The native value stays untouched in both modes, whereas the transient one depends on the kind
  // of archive.
  EXPECT_EQ(C->NativeInt, 0);
}

TEST(TaggedProperties, RetypedPropertiesConvert) {
  FTestLinkTables Tables;
  FRawList L(Tables);
  L.Tag("ShortValue", PTT_Int, 4);  // int stored for a short
  // The short keeps the low 16 bits, so 0x12345678 becomes 0x5678.
  L.Int(0x12345678);
  // The stored size is 0, since the value sits in the info byte. The loader must take it from
  // there and consume no bytes for the value.
  L.Tag("ByteValue", PTT_Bool, 0, 0, true);  // bool stored for a byte
  L.Tag("FloatValue", PTT_Byte, 1);  // byte stored for a float
  L.Byte(200);
  // An int tag with index 5 for a property that is now a dynamic array: the array has to grow to
  // six elements before the value can be stored.
  L.Tag("IntArray", PTT_Int, 4, 5);  // one element of a dynamic array
  L.Int(55);
  L.End();
  UTestPropertyObject* B = NewObject("B");
  // Emptied first, so that all six elements come from the load and the first five must read as
  // zero.
  B->IntArray.Empty();
  EXPECT_TRUE(Load(B, L.Bytes, Tables));
  EXPECT_EQ(B->ShortValue, 0x5678);
  EXPECT_EQ(B->ByteValue, 1);
  EXPECT_EQ(B->FloatValue, 200.f);
  ASSERT_EQ(B->IntArray.Num(), 6);
  for (INT i = 0; i < 5; i++)
    EXPECT_EQ(B->IntArray(i), 0);
  EXPECT_EQ(B->IntArray(5), 55);

  // A false bool stored for a byte loads 0.
  FRawList F(Tables);
  F.Tag("ByteValue", PTT_Bool, 0, 0, false);
  F.End();
  // B still holds 1 from the first list, so the 0 below was really written and is not just the
  // default.
  EXPECT_TRUE(Load(B, F.Bytes, Tables));
  EXPECT_EQ(B->ByteValue, 0);
}

TEST(TaggedProperties, MismatchedTagsAreSkippedBySize) {
  FTestLinkTables Tables;
  FRawList L(Tables);
  // Each refused tag carries a full value of the size it claims. One that was skipped wrongly
  // would shift all that follows, and the good StaticInts tag at the end would not arrive as 42.
  L.Tag("NoSuchProperty", PTT_Int, 4);
  L.Int(1);
  L.Tag("NameValue", PTT_Int, 4);  // another type
  L.Int(2);
  L.Tag("StaticInts", PTT_Int, 4, 2);  // element past the property's count
  L.Int(3);
  L.Tag("Point", PTT_Struct, 4, 0, false, "OtherStruct");  // another struct
  L.Int(4);
  // Conversion is a separate way to store a value, so it needs its own check that the element
  // exists.
  L.Tag("FloatValue", PTT_Byte, 1, 3);  // converted element past the count
  L.Byte(5);
  L.Tag("IntArray", PTT_Int, 4, 70000);  // array element past the array's limit
  L.Int(6);
  L.Tag("Odd", 8, 3);  // a type number no property has
  L.Byte(1);
  L.Byte(2);
  L.Byte(3);
  L.Tag("StaticInts", PTT_Int, 4, 1);
  L.Int(42);
  L.End();
  UTestPropertyObject* B = NewObject("B");
  UTestPropertyObject* Reference = NewObject("Reference");
  EXPECT_TRUE(Load(B, L.Bytes, Tables));
  EXPECT_EQ(B->StaticInts[1], 42);
  // The one accepted change is put back to its default, after which B must equal an untouched
  // object. This shows that no refused tag wrote anything.
  B->StaticInts[1] = Reference->StaticInts[1];
  EXPECT_TRUE(AllPropertiesMatch(B, Reference));
}

TEST(TaggedProperties, ValueShorterThanItsTagIsResynchronised) {
  // A string value whose tag claims three bytes more than it holds: the rest
  // is skipped and the next tag is read where it starts.
  FTestLinkTables Tables;
  FRawList L(Tables);
  // The claimed size is 4 for the length, 3 for "ab" with its closing zero, and 3 spare bytes.
  L.Tag("StrValue", PTT_Str, 4 + 3 + 3);
  L.Int(3);
  L.Byte('a');
  L.Byte('b');
  L.Byte(0);
  // Were these three bytes not skipped, they would be read as the start of the next tag's name.
  L.Byte(0xEE);
  L.Byte(0xEE);
  L.Byte(0xEE);
  L.Tag("IntValue", PTT_Int, 4);
  L.Int(5);
  L.End();
  UTestPropertyObject* B = NewObject("B");
  EXPECT_TRUE(Load(B, L.Bytes, Tables));
  EXPECT_STREQ(*B->StrValue.Value, "ab");
  EXPECT_EQ(B->IntValue, 5);
}

TEST(TaggedProperties, DamagedListsAreRefusedWithoutHarm) {
  struct FDamage {
    const TCHAR* What;
    std::function<void(FRawList&)> Build;
  };
  const FDamage Damages[] = {
      {"size past the end", [](FRawList& L) { L.Tag("IntArray", PTT_Array, 5000); L.Int(1); }},
      {"negative size", [](FRawList& L) { L.Tag("IntValue", PTT_Int, -5); L.Int(1); }},
      {"value longer than its tag",
       [](FRawList& L) {
         // The tag allows four bytes, but the string takes twelve: its length and eight
         // characters. The bytes do exist, so it is the tag's limit that must catch this and not
         // the end of the archive.
         L.Tag("StrValue", PTT_Str, 4);
         L.Int(8);
         for (INT i = 0; i < 8; i++)
           L.Byte('x');
         L.End();
       }},
      {"array count past the bytes left",
       [](FRawList& L) {
         L.Tag("IntArray", PTT_Array, 4);
         // This count is below the array's limit, unlike the 70000 of the next case, so it has to
         // be refused because the bytes for that many elements are not there.
         L.Int(60000);
         L.End();
       }},
      {"array count past the array's limit",
       [](FRawList& L) {
         L.Tag("IntArray", PTT_Array, 4);
         L.Int(70000);
         L.End();
       }},
      {"string length past the bytes left",
       [](FRawList& L) {
         L.Tag("StrValue", PTT_Str, 4);
         // The claimed length is 2147483632 bytes, while just the four of the closing None remain.
         // It has to be refused before memory is set aside for it.
         L.Int(0x7FFFFFF0);
         L.End();
       }},
      {"name index outside the table",
       [](FRawList& L) {
         L.Tag("NameValue", PTT_Name, 4);
         L.Int(99999);
         L.End();
       }},
      {"no end of list", [](FRawList& L) { L.Tag("IntValue", PTT_Int, 4); L.Int(1); }},
  };
  for (const FDamage& D : Damages) {
    FTestLinkTables Tables;
    FRawList L(Tables);
    D.Build(L);
    UTestPropertyObject* B = NewObject("B");
    // The return value shows that the damage was noticed.
    EXPECT_FALSE(Load(B, L.Bytes, Tables)) << D.What;
  }

  // An object reference of the wrong class is dropped.
  FTestLinkTables Tables;
  FRawList L(Tables);
  // An object that is not a UTestObject. TypedRef must turn it down, while ObjectRef, which takes
  // any object, must accept it from the same list.
  UTestPendingKill* Other = ConstructObject<UTestPendingKill>(UTestPendingKill::StaticClass(), ANY_PACKAGE, "Other");
  L.Tag("TypedRef", PTT_Object, 4);
  L.Int(Tables.MapObject(Other));
  L.Tag("ClassRef", PTT_Object, 4);
  L.Int(Tables.MapObject(UPackage::StaticClass()));  // a class, but not a child of the meta class
  L.Tag("ObjectRef", PTT_Object, 4);
  L.Int(Tables.MapObject(Other));
  L.End();
  UTestPropertyObject* B = NewObject("B");
  // Both references are set beforehand, so a null afterwards shows that the load cleared them
  // rather than left them alone.
  B->TypedRef = ConstructObject<UTestObject>(UTestObject::StaticClass(), ANY_PACKAGE, "Typed");
  B->ClassRef = UTestObject::StaticClass();
  // The load counts as sound: a reference of the wrong class costs that one value, not the whole
  // list.
  EXPECT_TRUE(Load(B, L.Bytes, Tables));
  EXPECT_EQ(B->TypedRef, nullptr);
  EXPECT_EQ(B->ClassRef, nullptr);
  EXPECT_EQ(B->ObjectRef, (UObject*)Other);
}

// Every single-byte change and every truncation of a list holding every kind
// loads without touching memory outside the object (run under the sanitizers).
TEST(TaggedProperties, CorruptedListsNeverCrash) {
  UPackage* Package = UObject::CreatePackage(nullptr, "Refs");
  UTestObject* Target = ConstructObject<UTestObject>(UTestObject::StaticClass(), Package, "Target");
  UTestPropertyObject* A = NewObject("A");
  A->IntValue = 1;
  A->BoolBits = UTestPropertyObject::bFlag;
  A->ObjectRef = Target;
  A->TypedRef = Target;
  A->ClassRef = UTestObject::StaticClass();
  A->NameValue = FName("Other");
  A->StrValue.Value = "Some text";
  A->OnTestDelegate.Object = Target;
  A->OnTestDelegate.FunctionName = FName("GoodHandler");
  A->IntArray.AddItem(3);
  A->StrArray.AddItem(FString("b"));
  A->ObjectArray.AddItem(Target);
  A->PointArray.AddZeroed(2);
  A->PointArray(1).Label.Value = "label";
  A->FixedInts[0] = 4;
  A->Point.Label.Value = "point";
  A->Location.X = 8.f;
  A->StaticInts[0] = 3;
  FTestLinkTables Tables;
  const std::vector<BYTE> Bytes = Save(A, Tables);
  // A guard on the test itself: if the changes above stopped reaching the list, the damage below
  // would exercise almost nothing.
  ASSERT_GT(Bytes.size(), 100u);

  // A constant seed gives the same damage in each run, so a round that fails can be repeated. The
  // multiplication wraps around, which is well defined for an unsigned type.
  DWORD Seed = 12345;
  auto Next = [&Seed]() {
    Seed = Seed * 1103515245u + 12345u;
    // The upper bits are returned because the low bits of such a generator repeat after short
    // periods.
    return (Seed >> 16) & 0x7FFF;
  };
  for (INT Round = 0; Round < 1500; Round++) {
    std::vector<BYTE> Bad = Bytes;
    // One to three bytes are overwritten at random places, so this samples the possible damage and
    // does not try each change in turn. A byte may also get its old value back.
    const INT Changes = 1 + (INT)(Next() % 3);
    for (INT c = 0; c < Changes; c++)
      Bad[Next() % Bad.size()] = (BYTE)Next();
    UTestPropertyObject* B = NewObject("B");
    // The result is ignored, since a changed byte can still leave a readable list. What counts is
    // that the load returns and touches no foreign memory.
    Load(B, Bad, Tables);
    // Destroying the object at once also tests that the strings and arrays left by a damaged load
    // can still be released.
    B->ConditionalDestroy();
  }
  // The cut runs from an empty list to one that is a byte short. Each one lacks at least part of
  // the closing None, so all of them must report an error.
  for (size_t Length = 0; Length < Bytes.size(); Length++) {
    std::vector<BYTE> Cut(Bytes.begin(), Bytes.begin() + (long)Length);
    UTestPropertyObject* B = NewObject("B");
    EXPECT_FALSE(Load(B, Cut, Tables)) << Length;
    B->ConditionalDestroy();
  }
}

TEST(TaggedProperties, SizeCounterCountsWhatTheArchiveWrites) {
  UTestPropertyObject* A = NewObject("A");
  A->StrArray.AddItem(FString("xyz"));
  A->ObjectRef = A;
  // These kinds have sizes that depend on their content or on how the archive stores names and
  // references, which the size in memory would get wrong.
  for (const TCHAR* Name : {"StrArray", "ObjectRef", "Point", "PointArray", "__OnTest__Delegate", "NameValue"}) {
    UProperty* P = Prop(Name);
    FTestLinkTables Tables;
    std::vector<BYTE> Bytes;
    FTestMappingWriter Writer(Bytes, Tables);
    // The constructor works out the size by counting and writes nothing to the archive. Bytes then
    // holds just the value from the next call, and its length is what the tag should have
    // predicted.
    FPropertyTag Tag(Writer, P, 0, (BYTE*)A + P->Offset);
    P->SerializeItem(Writer, (BYTE*)A + P->Offset, 0);
    EXPECT_EQ(Tag.Size, (INT)Bytes.size()) << Name;
  }
}

}  // namespace
