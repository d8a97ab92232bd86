// Text buffers: objects that hold text and take printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Class.h"
#include "MemoryArchive.h"
#include "TestNativePackage.h"
#include "TextBuffer.h"

namespace {

UTextBuffer* NewBuffer(const TCHAR* Name, const TCHAR* Text = nullptr) {
  UObject* Outer = UObject::GetTransientOuter();
  return Text ? new (Outer, Name) UTextBuffer(Text) : new (Outer, Name) UTextBuffer;
}

}  // namespace

TEST(TextBuffer, StartsWithItsTextAndZeroNumbers) {
  UTextBuffer* Empty = NewBuffer("Empty");
  EXPECT_STREQ(*Empty->Text, "");
  EXPECT_EQ(Empty->Pos, 0);
  EXPECT_EQ(Empty->Top, 0);
  UTextBuffer* Given = NewBuffer("Given", "first\r\n");
  EXPECT_STREQ(*Given->Text, "first\r\n");
  EXPECT_EQ(Given->GetClass(), UTextBuffer::StaticClass());
}

TEST(TextBuffer, PrintingAppendsTheTextAsItIs) {
  UTextBuffer* Buffer = NewBuffer("Printed", "head:");
  FOutputDevice& Out = *Buffer;
  Out.Logf("%s\r\n", "one");
  Out.Log("two\r\n");
  Out.Serialize("three", NAME_Warning);
  Out.Serialize(nullptr, NAME_Log);
  EXPECT_STREQ(*Buffer->Text, "head:one\r\ntwo\r\nthree");
}

TEST(TextBuffer, AnythingThatPrintsCanPrintIntoIt) {
  UTestObject::StaticClass();
  UTextBuffer* Buffer = NewBuffer("Properties");
  UObject* Object = UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter());
  UObject::ExportProperties(*Buffer, UTestObject::StaticClass(), (BYTE*)Object, 1, nullptr, nullptr);
  EXPECT_NE(Buffer->Text.InStr(" IntValue=7\r\n"), INDEX_NONE) << *Buffer->Text;
  EXPECT_NE(Buffer->Text.InStr(" FloatValue="), INDEX_NONE) << *Buffer->Text;
}

TEST(TextBuffer, SerializesPositionTopAndTextAfterTheObject) {
  UTextBuffer* Source = NewBuffer("Source");
  Source->Logf("%s\r\n", "line 1");
  Source->Logf("%s\r\n", "line 2");
  Source->Logf("%s\r\n", "line 3");
  Source->Pos = 12;
  Source->Top = -3;
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  Source->Serialize(Writer);
  ASSERT_FALSE(Writer.GetError());

  // The last bytes are the two numbers (little-endian) and the stored string.
  FString Expected = "line 1\r\nline 2\r\nline 3\r\n";
  std::vector<BYTE> StringOnly;
  FTestMemoryWriter StringWriter(StringOnly);
  StringWriter << Expected;
  const size_t StringBytes = StringOnly.size();
  ASSERT_TRUE(std::equal(StringOnly.begin(), StringOnly.end(), Bytes.end() - StringBytes));
  ASSERT_GE(Bytes.size(), 8 + StringBytes);
  const BYTE* Numbers = &Bytes[Bytes.size() - StringBytes - 8];
  EXPECT_EQ(Numbers[0], 12);
  EXPECT_EQ(Numbers[1], 0);
  EXPECT_EQ(Numbers[4], 0xFD);
  EXPECT_EQ(Numbers[7], 0xFF);

  UTextBuffer* Copy = NewBuffer("Copy", "old text");
  FTestMemoryReader Reader(Bytes);
  Copy->Serialize(Reader);
  EXPECT_FALSE(Reader.GetError());
  EXPECT_EQ(Copy->Pos, 12);
  EXPECT_EQ(Copy->Top, -3);
  EXPECT_STREQ(*Copy->Text, *Expected);
}

TEST(TextBuffer, TruncatedDataIsAnErrorNotACrash) {
  UTextBuffer* Source = NewBuffer("Long", "some text that will be cut short");
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  Source->Serialize(Writer);
  for (size_t Cut = 1; Cut <= 12 && Cut < Bytes.size(); Cut++) {
    std::vector<BYTE> Short(Bytes.begin(), Bytes.end() - Cut);
    UTextBuffer* Copy = NewBuffer(*FString::Printf("Cut%i", (INT)Cut));
    FTestMemoryReader Reader(Short);
    Copy->Serialize(Reader);
    EXPECT_TRUE(Reader.GetError()) << Cut;
  }
}
