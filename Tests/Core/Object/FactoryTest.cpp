// Importing through factories and exporting through exporters.
#include "Tests/Support/StartedDiscTest.h"

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Localize.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/TestNativePackageNatives.h"

namespace {

// Keeps every line it is given.
class FRecordingFeedback : public FFeedbackContext {
public:
  // The event is dropped, so tests can check the texts and their number but not their kind.
  void Serialize(const TCHAR* Text, EName Event) override { Lines.push_back(Text); }
  UBOOL YesNof(const TCHAR* Format, ...) override { return 0; }
  void BeginSlowTask(const TCHAR* Task, INT StatusWindow) override {}
  void EndSlowTask() override {}
  UBOOL StatusUpdatef(INT Numerator, INT Denominator, const TCHAR* Format, ...) override { return 1; }
  void SetContext(FContextSupplier* InSupplier) override {}

  std::vector<std::string> Lines;
};

// Objects of derived classes count too, so UFactory covers every concrete factory. Class defaults
// do not: tests expect 0 although DefaultOf returns an object.
template <class T>
INT CountObjects() {
  INT Count = 0;
  for (TObjectIterator<T> It; It; ++It)
    Count++;
  return Count;
}

// This is the live default object, not a copy. Tests change Priority through it to steer which
// factory an import picks.
template <class T>
T* DefaultOf() {
  return (T*)T::StaticClass()->GetDefaultObject();
}

// A started engine on a temporary disc with Core.int and a few files to import.
class FactoryTest : public FStartedDiscTest {
protected:
  void SetUp() override {
    // The import puts the file name in place of %s.
    Dir.WriteFile("System/Core.int", "[Errors]\nNoFindImport=Can't find file '%s' for import\n");
    // Mixes both line endings, so any newline conversion during import would break the exact
    // comparison.
    Dir.WriteFile("System/Commands.txt", std::string("first line\r\nsecond line\nthird\r\n"));
    // None of the five bytes is zero, so a zero seen after them can only be the terminator added
    // by the import.
    Dir.WriteFile("System/Data.bin", std::string("\x01\x02\x03\x04\x05", 5));
    FStartedDiscTest::SetUp();
    // The attempt log is global, so entries from an earlier test would otherwise show up here.
    GTestFactoryAttempts.clear();
  }
  // Without a Factory the import chooses among the registered factory classes; a given one is used
  // instead. Messages go to Feedback, where the tests read them.
  UObject* Import(const TCHAR* Filename, const TCHAR* Name, UFactory* Factory = nullptr,
                  const TCHAR* Parms = nullptr) {
    return UFactory::StaticImportObject(nullptr, UTextBuffer::StaticClass(), UObject::GetTransientOuter(), Name,
                                        RF_Public, Filename, nullptr, Factory, Parms, &Feedback);
  }

  FRecordingFeedback Feedback;
};

}  // namespace

TEST_F(FactoryTest, TheTextBufferFactoryDescribesWhatItMakes) {
  UTextBufferFactory* Default = DefaultOf<UTextBufferFactory>();
  ASSERT_NE(Default, nullptr);
  EXPECT_EQ(Default->SupportedClass, UTextBuffer::StaticClass());
  // Without this flag the factory is no candidate when the file name is empty.
  EXPECT_EQ(Default->FactoryFlags & UFactory::FACTORY_CreateNew, 0u);
  EXPECT_NE(Default->FactoryFlags & UFactory::FACTORY_Text, 0u);
  EXPECT_EQ(Default->Priority, 0);
  ASSERT_EQ(Default->Formats.Num(), 1);
  EXPECT_STREQ(*Default->Formats(0), "txt;Text files");
  // The base classes are abstract, so the search for candidates never tries to make one.
  EXPECT_NE(UFactory::StaticClass()->ClassFlags & CLASS_Abstract, 0u);
  EXPECT_NE(UExporter::StaticClass()->ClassFlags & CLASS_Abstract, 0u);
}

TEST_F(FactoryTest, FactoriesAndExportersDeclareTheirScriptProperties) {
  for (const TCHAR* Name : {"Description", "InContextCommand", "OutOfContextCommand"}) {
    UProperty* Property = FindField<UProperty>(UFactory::StaticClass(), Name);
    ASSERT_NE(Property, nullptr) << Name;
    EXPECT_EQ(Property->GetClass(), UStrProperty::StaticClass()) << Name;
    // The outer shows that the property is declared in UFactory itself, not inherited from a
    // parent.
    EXPECT_EQ(Property->GetOuter(), UFactory::StaticClass()) << Name;
  }
  for (UClass* Class : {UFactory::StaticClass(), UExporter::StaticClass()}) {
    UArrayProperty* Formats = FindField<UArrayProperty>(Class, "Formats");
    ASSERT_NE(Formats, nullptr) << Class->GetName();
    EXPECT_EQ(Formats->GetOuter(), Class);
    ASSERT_NE(Formats->Inner, nullptr);
    EXPECT_EQ(Formats->Inner->GetClass(), UStrProperty::StaticClass());
    // Both classes expect number 0, so a running count shared by the two would fail here.
    EXPECT_STREQ(Formats->Inner->GetName(), "StrProperty0");
  }
  // No other properties.
  INT Count = 0;
  // The walk starts at the derived class and includes inherited fields: three strings and Formats
  // make 4. The array's inner property belongs to the array and is not counted.
  for (TFieldIterator<UProperty, CLASS_IsAUProperty> It(UTextBufferFactory::StaticClass()); It; ++It)
    Count++;
  EXPECT_EQ(Count, 4);
}

TEST_F(FactoryTest, AFactoryTakesItsFormatsFromTheDefaultsAndParametersSetItsStrings) {
  UTextBufferFactory* Default = DefaultOf<UTextBufferFactory>();
  UTextBufferFactory* Factory = (UTextBufferFactory*)UObject::StaticConstructObject(
      UTextBufferFactory::StaticClass(), UObject::GetTransientOuter(), "Made");
  ASSERT_NE(Factory, nullptr);
  ASSERT_EQ(Factory->Formats.Num(), 1);
  EXPECT_STREQ(*Factory->Formats(0), "txt;Text files");
  // A copy of its own.
  EXPECT_NE(Factory->Formats.GetData(), Default->Formats.GetData());
  EXPECT_EQ(Factory->SupportedClass, UTextBuffer::StaticClass());
  // Quotes let a value contain a space; the unquoted one ends with the text.
  Factory->ParseParms("Description=\"Text import\" InContextCommand=Run");
  EXPECT_STREQ(*Factory->Description, "Text import");
  EXPECT_STREQ(*Factory->InContextCommand, "Run");
  // Parameters must change this instance alone, or later factories would start with its strings.
  EXPECT_STREQ(*Default->Description, "");
  // Destroying the copy must not free anything the default still uses. A shared Formats buffer
  // would show as damage in the checks that follow.
  Factory->ConditionalDestroy();
  delete Factory;
  ASSERT_EQ(Default->Formats.Num(), 1);
  EXPECT_STREQ(*Default->Formats(0), "txt;Text files");
}

TEST_F(FactoryTest, ATextFileBecomesATextBufferWithTheWholeText) {
  UObject* Result = Import("Commands.txt", "Commands");
  ASSERT_NE(Result, nullptr);
  UTextBuffer* Buffer = Cast<UTextBuffer>(Result);
  ASSERT_NE(Buffer, nullptr);
  EXPECT_STREQ(*Buffer->Text, "first line\r\nsecond line\nthird\r\n");
  EXPECT_EQ(Buffer->GetOuter(), UObject::GetTransientOuter());
  EXPECT_STREQ(Buffer->GetName(), "Commands");
  EXPECT_NE(Buffer->GetFlags() & RF_Public, 0u);
  EXPECT_TRUE(Feedback.Lines.empty());
  // The factories made for the import are gone.
  EXPECT_EQ(CountObjects<UFactory>(), 0);
}

TEST_F(FactoryTest, AnEmptyFileNameUsesOnlyCreateNewFactories) {
  // Without a create-new factory nothing is made.
  EXPECT_EQ(Import("", "Nothing"), nullptr);
  ASSERT_EQ(Feedback.Lines.size(), 1u);
  // The empty name still goes through the message, leaving nothing between the quotes.
  EXPECT_EQ(Feedback.Lines[0], "Can't find file '' for import");

  // Asking for the class registers it. Until then the import had no create-new factory to find,
  // which is why the first call failed.
  UTestNewFactory::StaticClass();
  // Level reaches the factory through the import's parameter text, and the factory writes it into
  // the buffer: "new 4".
  UTextBuffer* Made = Cast<UTextBuffer>(Import("", "Made", nullptr, "Level=4"));
  ASSERT_NE(Made, nullptr);
  EXPECT_STREQ(*Made->Text, "new 4");
  // With a file the create-new factory is not used.
  UTextBuffer* FromFile = Cast<UTextBuffer>(Import("Commands.txt", "FromFile"));
  ASSERT_NE(FromFile, nullptr);
  // InStr gives the position of the match, so 0 means the text begins with the file's first line.
  EXPECT_EQ(FromFile->Text.InStr("first line"), 0);
  // The single entry comes from the import without a file; the one with a file added none.
  EXPECT_EQ(GTestFactoryAttempts, std::vector<std::string>{"New:new"});
  EXPECT_EQ(CountObjects<UFactory>(), 0);
}

TEST_F(FactoryTest, ANegativePriorityIsUsedOnlyWhenGiven) {
  // Both classes keep their own priorities here, while the test on candidate order raises the
  // declining one to 2 to bring it in.
  UTestHiddenFactory::StaticClass();
  UTestDecliningFactory::StaticClass();
  UTextBuffer* Auto = Cast<UTextBuffer>(Import("Commands.txt", "Auto"));
  ASSERT_NE(Auto, nullptr);
  EXPECT_EQ(Auto->Text.InStr("first line"), 0);
  EXPECT_TRUE(GTestFactoryAttempts.empty());
  // An abstract factory class is never made, whatever its priority.
  UTestBinaryFactory::StaticClass()->ClassFlags |= CLASS_Abstract;
  // Priority 0 comes before the text factory's 1, and Level=1 below would let the binary factory
  // succeed. An empty attempt log therefore proves that the abstract flag kept it out.
  DefaultOf<UTestBinaryFactory>()->Priority = 0;
  DefaultOf<UTextBufferFactory>()->Priority = 1;
  EXPECT_NE(Import("Data.bin", "NotAbstract", nullptr, "Level=1"), nullptr);
  EXPECT_TRUE(GTestFactoryAttempts.empty());

  UFactory* Hidden = (UFactory*)UObject::StaticConstructObject(UTestHiddenFactory::StaticClass(),
                                                               UObject::GetTransientOuter(), "GivenHidden");
  // Passing the factory skips the choice by priority, so the class that was passed over above now
  // makes the object.
  UTextBuffer* Given = Cast<UTextBuffer>(Import("Commands.txt", "Given", Hidden));
  ASSERT_NE(Given, nullptr);
  EXPECT_STREQ(*Given->Text, "hidden");
  // A given factory is left alone.
  EXPECT_EQ(UObject::StaticFindObject(UTestHiddenFactory::StaticClass(), UObject::GetTransientOuter(), "GivenHidden"),
            Hidden);
}

TEST_F(FactoryTest, CandidatesAreTriedLowestPriorityFirstUntilOneMakesTheObject) {
  UTestDecliningFactory::StaticClass();
  UTestBinaryFactory::StaticClass();
  UTestNewFactory::StaticClass();
  // The priorities 2, 3 and 10 fix the order as declining, binary, text.
  DefaultOf<UTestDecliningFactory>()->Priority = 2;
  DefaultOf<UTestBinaryFactory>()->Priority = 3;
  DefaultOf<UTextBufferFactory>()->Priority = 10;

  // The binary factory declines while Level is 0; the text buffer factory then
  // makes the object.
  UTextBuffer* Text = Cast<UTextBuffer>(Import("Commands.txt", "ByText"));
  ASSERT_NE(Text, nullptr);
  EXPECT_EQ(Text->Text.InStr("first line"), 0);
  // The text buffer factory keeps no log, so its turn shows only in the resulting text. The binary
  // factory records the file's extension.
  EXPECT_EQ(GTestFactoryAttempts, (std::vector<std::string>{"Declining:text", "Binary:txt"}));

  // With the parameter it makes the object itself: the bytes, and the zero
  // byte after them.
  GTestFactoryAttempts.clear();
  UTextBuffer* Bytes = Cast<UTextBuffer>(Import("Data.bin", "ByBytes", nullptr, "Level=1"));
  ASSERT_NE(Bytes, nullptr);
  // 5 is the size of Data.bin and 0 is the byte just past it, so a factory may rely on a
  // terminator that the size does not include.
  EXPECT_STREQ(*Bytes->Text, "bytes 5 end 0");
  EXPECT_EQ(GTestFactoryAttempts, (std::vector<std::string>{"Declining:text", "Binary:bin"}));
  // A factory that declines is not an error as long as a later one makes the object.
  EXPECT_TRUE(Feedback.Lines.empty());
  EXPECT_EQ(CountObjects<UFactory>(), 0);
}

TEST_F(FactoryTest, AFileThatCannotBeReadIsReportedOnceWhenEveryFactoryDeclines) {
  UTestBinaryFactory::StaticClass();
  // Level=1 would let the binary factory succeed, so the empty attempt log shows that a failed
  // read stops the import before the factory is called. Binary and text factories are both
  // candidates, yet one line is reported.
  EXPECT_EQ(Import("Missing.txt", "Missing", nullptr, "Level=1"), nullptr);
  ASSERT_EQ(Feedback.Lines.size(), 1u);
  EXPECT_EQ(Feedback.Lines[0], "Can't find file 'Missing.txt' for import");
  EXPECT_TRUE(GTestFactoryAttempts.empty());
  EXPECT_EQ(CountObjects<UFactory>(), 0);
  // A failed import leaves no object behind under the requested name.
  EXPECT_EQ(UObject::StaticFindObject(UTextBuffer::StaticClass(), UObject::GetTransientOuter(), "Missing"), nullptr);
}

TEST_F(FactoryTest, TheMessageTextIsNeverAFormat) {
  Dir.WriteFile("System/Core.int", "[Errors]\nNoFindImport=%i %n %s %s\n");
  // Has to follow the rewrite, so that the import reads the new message and not the one from
  // SetUp.
  NewConfig();
  EXPECT_EQ(Import("None.txt", "None"), nullptr);
  ASSERT_EQ(Feedback.Lines.size(), 1u);
  // Only the first %s is replaced by the name. Used as a real format, the text would ask for
  // arguments that nobody passes.
  EXPECT_EQ(Feedback.Lines[0], "%i %n None.txt %s");
}

TEST_F(FactoryTest, ReferenceWalksSeeTheSupportedAndContextClasses) {
  // This archive neither loads nor saves, so it receives references the way a reference collector
  // does.
  struct FCollector : FArchive {
    std::vector<UObject*> Seen;
    FArchive& operator<<(UObject*& Object) override {
      Seen.push_back(Object);
      return *this;
    }
  };
  UFactory* Factory = (UFactory*)UObject::StaticConstructObject(UTextBufferFactory::StaticClass(),
                                                                UObject::GetTransientOuter());
  // SupportedClass already comes from the defaults; the context class is set by hand to have a
  // second known value.
  Factory->ContextClass = UTestObject::StaticClass();
  FCollector Collector;
  Factory->Serialize(Collector);
  // The base class may pass references of its own first, so only the last two are checked: the
  // supported class, then the context class.
  ASSERT_GE(Collector.Seen.size(), 2u);
  EXPECT_EQ(Collector.Seen[Collector.Seen.size() - 2], (UObject*)UTextBuffer::StaticClass());
  EXPECT_EQ(Collector.Seen.back(), (UObject*)UTestObject::StaticClass());

  // Saving does not write them.
  std::vector<BYTE> Bytes;
  // Counts object references instead of writing them, on an archive that is saving.
  struct FSavingCollector : FTestMemoryWriter {
    using FTestMemoryWriter::FTestMemoryWriter;
    INT References = 0;
    FArchive& operator<<(UObject*& Object) override {
      References++;
      return *this;
    }
  } Saver(Bytes);
  Factory->Serialize(Saver);
  EXPECT_EQ(Saver.References, 0);
}

// Exporters.

TEST(Exporter, WithoutExporterClassesNothingIsWritten) {
  UTestObject::StaticClass();
  UObject* Object = UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter(), "Obj");
  EXPECT_EQ(UExporter::FindExporter(Object, "T3D"), nullptr);
  FStringOutputDevice Out("before");
  EXPECT_FALSE(UExporter::ExportToOutputDevice(Object, nullptr, Out, "T3D", 2));
  // The earlier content is unchanged: a failed export adds nothing, not even the requested indent.
  EXPECT_STREQ(*Out, "before");
}

TEST(Exporter, TheExporterOfTheNearestClassInTheFormatIsChosen) {
  UTestObjectExporter::StaticClass();
  UTestAnyExporter::StaticClass();
  UObject* Outer = UObject::GetTransientOuter();
  UObject* TestObject = UObject::StaticConstructObject(UTestObject::StaticClass(), Outer, "Obj");
  UObject* Buffer = UObject::StaticConstructObject(UTextBuffer::StaticClass(), Outer, "Buf");
  // The object's own exporter wins for T3D in either case. It does not offer txt, so the general
  // one is taken there, as it is for the buffer, which has no closer exporter.
  struct FCase {
    UObject* Object;
    const TCHAR* Type;
    UClass* Expected;
  } Cases[] = {
      {TestObject, "T3D", UTestObjectExporter::StaticClass()},
      {TestObject, "t3d", UTestObjectExporter::StaticClass()},
      {TestObject, "txt", UTestAnyExporter::StaticClass()},
      {Buffer, "T3D", UTestAnyExporter::StaticClass()},
  };
  for (const FCase& C : Cases) {
    UExporter* Exporter = UExporter::FindExporter(C.Object, C.Type);
    ASSERT_NE(Exporter, nullptr) << C.Type;
    EXPECT_EQ(Exporter->GetClass(), C.Expected) << C.Object->GetName() << " " << C.Type;
    EXPECT_EQ(Exporter->GetOuter(), UObject::GetTransientOuter());
  }
}

TEST(Exporter, ALaterClassReplacesAnEarlierOneForTheSameSupportedClass) {
  // The two classes are registered in this order, and the second wins for T3D.
  UTestObjectExporter::StaticClass();
  UTestLateExporter::StaticClass();
  UObject* Object = UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter(), "Obj");
  UExporter* Exporter = UExporter::FindExporter(Object, "T3D");
  ASSERT_NE(Exporter, nullptr);
  EXPECT_EQ(Exporter->GetClass(), UTestLateExporter::StaticClass());
  // An abstract class cannot make the exporter: the earlier one is taken.
  UTestLateExporter::StaticClass()->ClassFlags |= CLASS_Abstract;
  // The search is made anew on each call, so the changed class flag takes effect at once.
  Exporter = UExporter::FindExporter(Object, "T3D");
  ASSERT_NE(Exporter, nullptr);
  EXPECT_EQ(Exporter->GetClass(), UTestObjectExporter::StaticClass());
}

TEST(Exporter, ExportingSetsTheIndentForTheCallOnly) {
  UTestObjectExporter::StaticClass();
  UObject* Object = UObject::StaticConstructObject(UTestObject::StaticClass(), UObject::GetTransientOuter(), "Obj");
  FStringOutputDevice Out;
  EXPECT_TRUE(UExporter::ExportToOutputDevice(Object, nullptr, Out, "T3D", 3));
  // The output repeats the indent the exporter saw during the call, here the 3 that was passed.
  EXPECT_STREQ(*Out, "Object Obj T3D indent=3");
  // The exporter found for the call is gone.
  EXPECT_EQ(CountObjects<UExporter>(), 0);

  // A given exporter is kept, with its own indent afterwards.
  UExporter* Given = (UExporter*)UObject::StaticConstructObject(UTestAnyExporter::StaticClass(),
                                                                UObject::GetTransientOuter(), "Given");
  // Differs from the 1 passed below, so a missing restore would leave 1 and be noticed.
  Given->TextIndent = 7;
  FStringOutputDevice Out2;
  EXPECT_TRUE(UExporter::ExportToOutputDevice(Object, Given, Out2, "txt", 1));
  EXPECT_STREQ(*Out2, "Any Obj txt indent=1");
  EXPECT_EQ(Given->TextIndent, 7);
  // The count includes derived classes, so the 1 is Given itself: it was not deleted, and no
  // second exporter was left behind.
  EXPECT_EQ(CountObjects<UExporter>(), 1);
}
