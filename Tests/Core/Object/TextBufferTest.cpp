// Text buffers: objects that hold text and take printing.
#include "Tests/Core/Object/LoaderTestFixture.h"

#include <algorithm>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TestNativePackage.h"
#include "Core/Object/TextBuffer.h"

namespace {

// Builds a named buffer in the transient outer. Null Text picks the constructor without arguments,
// while an empty string would still go through the one that takes text.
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

// The buffer adds no line ends or category names of its own: "two" is followed by a line end
// because the caller sent one, and "three" has none. A null string adds nothing.
TEST(TextBuffer, PrintingAppendsTheTextAsItIs) {
  UTextBuffer* Buffer = NewBuffer("Printed", "head:");
  // Printing goes through the base reference, so the calls are made as any code that knows just an
  // output device would make them.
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
  // The leading space and the line end are part of the search, so neither a longer name ending in
  // IntValue nor a value such as 70 can match. FloatValue is checked by name alone, which leaves
  // its number format open.
  EXPECT_NE(Buffer->Text.InStr(" IntValue=7\r\n"), INDEX_NONE) << *Buffer->Text;
  EXPECT_NE(Buffer->Text.InStr(" FloatValue="), INDEX_NONE) << *Buffer->Text;
}

TEST(TextBuffer, SerializesPositionTopAndTextAfterTheObject) {
  UTextBuffer* Source = NewBuffer("Source");
  Source->Logf("%s\r\n", "line 1");
  Source->Logf("%s\r\n", "line 2");
  Source->Logf("%s\r\n", "line 3");
  // Pos and Top get different values, one of them negative, so that swapped fields or a lost sign
  // would show.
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
  // The expected string is written by itself to learn its stored bytes, so the test doesn't
  // hard-code how a string is laid out.
  StringWriter << Expected;
  const size_t StringBytes = StringOnly.size();
  ASSERT_TRUE(std::equal(StringOnly.begin(), StringOnly.end(), Bytes.end() - StringBytes));
  ASSERT_GE(Bytes.size(), 8 + StringBytes);
  // Steps back over the string and two four-byte numbers. Pos takes bytes 0 to 3 and Top bytes 4
  // to 7; -3 is 0xFFFFFFFD, stored as FD FF FF FF, hence the checks on bytes 4 and 7.
  const BYTE* Numbers = &Bytes[Bytes.size() - StringBytes - 8];
  EXPECT_EQ(Numbers[0], 12);
  EXPECT_EQ(Numbers[1], 0);
  EXPECT_EQ(Numbers[4], 0xFD);
  EXPECT_EQ(Numbers[7], 0xFF);

  // The copy starts with other text to show that reading replaces the contents and does not append
  // to them.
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
  // The text is 32 characters long, so removing 1 to 12 bytes cuts inside the string and leaves
  // both numbers whole. The reader has to report an error at each length.
  for (size_t Cut = 1; Cut <= 12 && Cut < Bytes.size(); Cut++) {
    std::vector<BYTE> Short(Bytes.begin(), Bytes.end() - Cut);
    UTextBuffer* Copy = NewBuffer(*FString::Printf("Cut%i", (INT)Cut));
    FTestMemoryReader Reader(Short);
    Copy->Serialize(Reader);
    EXPECT_TRUE(Reader.GetError()) << Cut;
  }
}

namespace {

using TextBufferLoadTest = FLoaderTest;

// A package holding a text buffer: the object's (empty) property list, then
// the position, the top and the text, as a saved buffer stores them.
TEST_F(TextBufferLoadTest, LoadingRestoresTheLinesInOrderAndBothNumbers) {
  FPackageBuilder P;
  const FPackageRef Core = P.Import("Core", "Package", FPackageRef(), "Core");
  const FPackageRef BufferClass = P.Import("Core", "Class", Core, "TextBuffer");
  // The second line ends in a bare \n on purpose: the text must come back exactly as stored, with
  // mixed line ends left alone.
  const char* Text = "line 1\r\nline 2\nline 3\r\n";
  // The order of the data calls is the stored layout, so 12 lands in Pos and -3 in Top. Swapping
  // them would still load, but with the wrong values.
  P.Export(BufferClass, FPackageRef(), FPackageRef(), "Commands", TEST_EXPORT_FLAGS,
           P.Data().EndProperties().Int(12).Int(-3).String(Text).GetBytes());
  Put("../Maps/Texts.zulmap", P);

  UTextBuffer* Buffer = LoadObject<UTextBuffer>(nullptr, "Texts.Commands");
  ASSERT_NE(Buffer, nullptr) << Dump("../Maps/Texts.zulmap") << Warn.All();
  EXPECT_TRUE(Warn.Lines.empty()) << Warn.All();
  EXPECT_STREQ(*Buffer->Text, Text);
  EXPECT_EQ(Buffer->Pos, 12);
  EXPECT_EQ(Buffer->Top, -3);
  // A loaded buffer goes on taking printed text.
  Buffer->Log("line 4");
  EXPECT_STREQ(*Buffer->Text, "line 1\r\nline 2\nline 3\r\nline 4");
}

// Printed into, saved, forgotten and loaded again: the lines come back in order
// with both numbers.
TEST_F(TextBufferLoadTest, APrintedBufferSurvivesSaveAndLoad) {
  FTempDir Dir;
  // One package with nothing in it serves as both Core.u and TestPkg.u in the temporary directory.
  const std::vector<BYTE> Empty = FPackageBuilder().Write(nullptr, nullptr);
  Dir.WriteFile("System/Core.u", std::string(Empty.begin(), Empty.end()));
  Dir.WriteFile("System/TestPkg.u", std::string(Empty.begin(), Empty.end()));
  FFileManagerHost Host(Dir.Path().c_str());
  // From here files go through the host file manager, so the save and the load below work on real
  // files in Dir.
  GFileManager = &Host;

  UPackage* Package = UObject::CreatePackage(nullptr, "SavedText");
  // RF_Standalone is also the flag handed to SavePackage below, so the two should be changed
  // together.
  UTextBuffer* Buffer = new (Package, "Log", RF_Public | RF_Standalone) UTextBuffer;
  Buffer->Logf("%s\r\n", "first");
  Buffer->Logf("%s\r\n", "second");
  Buffer->Logf("%s\r\n", "third");
  Buffer->Pos = 7;
  Buffer->Top = 2;
  ASSERT_TRUE(SavePackage(Package, nullptr, RF_Standalone, "../System/SavedText.u"));

  // Loaders are reset and the garbage collected with RF_Native as the flag to keep, which the
  // buffer was not given. The lookup after it proves the buffer is gone from memory, so the later
  // load has to read the file.
  UObject::ResetLoaders(nullptr, 0, 1);
  UObject::CollectGarbage(RF_Native);
  ASSERT_EQ(FindObject<UTextBuffer>(nullptr, "SavedText.Log"), nullptr);
  UTextBuffer* Loaded = LoadObject<UTextBuffer>(nullptr, "SavedText.Log");
  ASSERT_NE(Loaded, nullptr) << Warn.All();
  EXPECT_STREQ(*Loaded->Text, "first\r\nsecond\r\nthird\r\n");
  EXPECT_EQ(Loaded->Pos, 7);
  EXPECT_EQ(Loaded->Top, 2);
  UObject::ResetLoaders(nullptr, 0, 1);
  // Host is local to this test, so the global pointer must stop referring to it before it goes out
  // of scope.
  GFileManager = &Disc;
}

TEST_F(TextBufferLoadTest, ABufferWhoseTextRunsPastItsDataIsRefused) {
  FPackageBuilder P;
  const FPackageRef Core = P.Import("Core", "Package", FPackageRef(), "Core");
  const FPackageRef BufferClass = P.Import("Core", "Class", Core, "TextBuffer");
  // The stored length claims more characters than the data holds.
  P.Export(BufferClass, FPackageRef(), FPackageRef(), "Cut", TEST_EXPORT_FLAGS,
           P.Data().EndProperties().Int(0).Int(0).Index(5000).Bytes("abc", 3).GetBytes());
  Put("../Maps/CutText.zulmap", P);
  // The length says 5000 but three bytes follow, so the load yields null, not a buffer with
  // partial text, and the warning names the refused file.
  UTextBuffer* Buffer = LoadObject<UTextBuffer>(nullptr, "CutText.Cut");
  EXPECT_EQ(Buffer, nullptr);
  EXPECT_NE(Warn.All().find("CutText.zulmap' refused"), std::string::npos) << Warn.All();
}

}  // namespace
