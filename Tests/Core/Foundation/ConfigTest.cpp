/*
 * Checks the ini cache against real files in a temporary folder. The fixture points the global
 * file manager at that folder and gives the cache its system and user ini names; a test then
 * writes an ini, reads or changes it through the cache, flushes, and compares the text on disc. A
 * file is loaded when it is first asked for and then answered from memory, so a test that wants
 * the disc content again must unload it first. The Dirty flag of each cached file decides whether
 * a flush writes it.
 */
#include "Core/Foundation/Config.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Tests/Support/CaptureWarn.h"
#include "Tests/Support/TempDir.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A cache over a temporary disc whose System folder holds the ini files.
class ConfigTest : public testing::Test {
protected:
  // The .keep file makes the System folder exist, since a save does not create a missing folder.
  // The file manager must be set before the cache first touches a file.
  void SetUp() override {
    Dir.WriteFile("System/.keep", "");
    GFileManager = &Files;
    Cache.Init("orbgame.ini", "Profile.ini", 1);
  }
  // The fixture's members are destroyed after this call, so the global must stop pointing at Files
  // here.
  void TearDown() override { GFileManager = &FileError; }

  // The marker tells a missing key from one with an empty value. A null File means the system ini.
  std::string Get(const char* Section, const char* Key, const char* File = nullptr) {
    FString Value;
    return Cache.GetString(Section, Key, Value, File) ? *Value : "<missing>";
  }
  std::vector<std::string> Pairs(const char* Section, const char* File) {
    std::vector<std::string> Out;
    // The arguments 0 and 1 ask for no creation and for reading only, so listing a section leaves
    // its file unmarked.
    FConfigSection* Sec = Cache.GetSectionPrivate(Section, 0, 1, File);
    if (Sec)
      for (FConfigSection::TIterator It(*Sec); It; ++It)
        Out.push_back(std::string(*It.Key()) + "=" + *It.Value());
    return Out;
  }

  // The order matters: Files is built from the path of Dir, and Cache, declared last, is destroyed
  // first.
  FTempDir Dir;
  FFileManagerHost Files{Dir.Path().c_str()};
  FConfigCacheIni Cache;
};

// Runs the same text with each of the three line endings; the expected output is the same for all
// of them.
class ConfigLineEndTest : public ConfigTest, public testing::WithParamInterface<const char*> {};

TEST_P(ConfigLineEndTest, MergedSectionsQuotesAndRepeatedKeysRoundTrip) {
  const std::string Eol = GetParam();
  Dir.WriteFile("System/Test.ini",
                "[A]" + Eol + "k=1" + Eol + Eol + "[B]" + Eol + "k=\"x y\"" + Eol + "[a]" + Eol + "k=2" + Eol);
  // "[a]" continues "[A]" because section names ignore letter case, and both k lines are kept in
  // file order.
  EXPECT_EQ(Pairs("A", "Test.ini"), (std::vector<std::string>{"k=1", "k=2"}));
  EXPECT_EQ(Pairs("B", "Test"), (std::vector<std::string>{"k=x y"}));
  EXPECT_EQ(Get("A", "k", "Test"), "2");  // the occurrence added last

  // Marked changed without a change of content: written back as read.
  ASSERT_NE(Cache.GetSectionPrivate("A", 0, 0, "Test"), nullptr);
  // Asking for the section with the read-only argument 0 has marked the file, so this flush
  // writes. The merged section stands where it first appeared, and the quotes around x y go
  // because the value reads back the same without them.
  Cache.Flush(0, "Test.ini");
  EXPECT_EQ(Dir.ReadFile("System/Test.ini"), "[A]\nk=1\nk=2\n\n[B]\nk=x y\n\n");

  // Setting a repeated key changes the last occurrence only.
  Cache.SetString("A", "k", "3", "Test");
  // Get returned the last occurrence above, and the write goes to that one too, so k=1 stays.
  Cache.Flush(0, nullptr);
  EXPECT_EQ(Dir.ReadFile("System/Test.ini"), "[A]\nk=1\nk=3\n\n[B]\nk=x y\n\n");
}

INSTANTIATE_TEST_SUITE_P(LineEnds, ConfigLineEndTest, testing::Values("\r\n", "\n", "\r"));

TEST_F(ConfigTest, LinesAreTakenAsTheyStand) {
  Dir.WriteFile("System/Lines.ini",
                "before=ignored\n[S]\nKey = Value\nno equals sign\n;x=1\n=empty key\nq=\"\nqq=\"\"\nmid=a\"b\"\n"
                "eq=a=b\n[ Spaced ]\nk=v\n");
  // Lines before the first header and lines without an equals sign are dropped. A semicolon starts
  // no comment, and the key may be empty. The split is at the first equals sign, so eq=a=b gives
  // a=b. Quotes go only when the value begins with one, which leaves a"b" whole.
  EXPECT_EQ(Pairs("S", "Lines"), (std::vector<std::string>{"Key = Value", ";x=1", "=empty key", "q=", "qq=",
                                                          "mid=a\"b\"", "eq=a=b"}));
  // Spaces around the equals sign belong to the key and the value, so "Key " is found and "Key" is
  // not.
  EXPECT_EQ(Get("S", "Key ", "Lines"), " Value");
  EXPECT_EQ(Get("S", "Key", "Lines"), "<missing>");
  EXPECT_FALSE(Cache.HasSection("Spaced", "Lines"));
  EXPECT_TRUE(Cache.HasSection(" Spaced ", "Lines"));
  // Section, key and file names are all matched without regard to letter case.
  EXPECT_EQ(Get("s", "KEY ", "lines.INI"), " Value");
}

TEST_F(ConfigTest, SixteenBitFilesAreRead) {
  const char Text[] = "[W]\r\nk=v\r\n";
  // The file starts with the little-endian UTF-16 mark FF FE, and each character is then its own
  // byte followed by a zero byte.
  std::string File = "\xff\xfe";
  for (const char* P = Text; *P; P++) {
    File.push_back(*P);
    File.push_back('\0');
  }
  Dir.WriteFile("System/Wide.ini", File);
  EXPECT_EQ(Get("W", "k", "Wide"), "v");
}

// Asked is the name passed in, Cached the name under which the cache must file it.
struct FNameCase {
  const char* Asked;
  const char* Cached;
};

class ConfigFileNameTest : public ConfigTest, public testing::WithParamInterface<FNameCase> {};

TEST_P(ConfigFileNameTest, Resolves) {
  // None of these files is on the disc; a missing file is still given an entry, so Find returns
  // one. Comparing the pointers shows that the name leads to that very entry.
  FConfigFile* File = Cache.Find(GetParam().Asked, 0);
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(Cache.Files.Num(), 1);
  EXPECT_EQ(Cache.Files.Find(FString(GetParam().Cached)), File) << GetParam().Asked;
}

// Extensions of three or four letters stay, while "a.u" and names without a dot get ".ini". User
// and System, in any letter case, stand for the two names given to Init, and null stands for the
// system one.
INSTANTIATE_TEST_SUITE_P(Names, ConfigFileNameTest,
                         testing::Values(FNameCase{"Engine", "Engine.ini"}, FNameCase{"Core.int", "Core.int"},
                                         FNameCase{"Core.intx", "Core.intx"}, FNameCase{"a.u", "a.u.ini"},
                                         FNameCase{"x.ini", "x.ini"}, FNameCase{"User.ini", "Profile.ini"},
                                         FNameCase{"user", "Profile.ini"}, FNameCase{"SYSTEM.INI", "orbgame.ini"},
                                         FNameCase{nullptr, "orbgame.ini"}, FNameCase{"Abc", "Abc.ini"}));

TEST_F(ConfigTest, SystemAndUserAliasesReadAndWriteTheNamedFiles) {
  Dir.WriteFile("System/orbgame.ini", "[Engine.Engine]\nLanguage=det\n");
  // The ini was written after Init and is still seen, because loading waits for the first request.
  EXPECT_EQ(Get("Engine.Engine", "Language"), "det");
  EXPECT_EQ(Get("Engine.Engine", "Language", "System.ini"), "det");
  Cache.SetString("Input", "Fire", "LeftMouse", "User.ini");
  Cache.Flush(0);
  EXPECT_EQ(Dir.ReadFile("System/Profile.ini"), "[Input]\nFire=LeftMouse\n\n");
  EXPECT_FALSE(Dir.Exists("System/User.ini"));
}

TEST_F(ConfigTest, AliasesStandForTheFilesNamedOnTheCommandLine) {
  // As core start-up takes them: the system ini from INI=, the user ini from
  // USERINI=.
  appSetCmdLine("Menu_map INI=orbgame.ini USERINI=../Profile0/Player.ini");
  FString System, User;
  ASSERT_TRUE(Parse(GCmdLine, "INI=", System));
  ASSERT_TRUE(Parse(GCmdLine, "USERINI=", User));
  // The command line is global, so it is emptied again once both names are taken.
  appSetCmdLine("");
  FConfigCacheIni Made;
  Made.Init(*System, *User, 1);
  Dir.WriteFile("Profile0/Player.ini", "[Input]\nFire=Button A\n");
  FString Value;
  EXPECT_TRUE(Made.GetString("Input", "Fire", Value, "User.ini"));
  // A space inside a value is kept, so the whole of "Button A" comes back.
  EXPECT_STREQ(*Value, "Button A");
  Made.SetString("Engine.Engine", "Language", "frt", "System.ini");
  Made.Flush(0, "orbgame.ini");
  EXPECT_EQ(Dir.ReadFile("System/orbgame.ini"), "[Engine.Engine]\nLanguage=frt\n\n");
}

TEST_F(ConfigTest, MissingFileIsCachedEmpty) {
  EXPECT_FALSE(Cache.HasSection("A", "Nope"));
  EXPECT_NE(Cache.Files.Find(FString("Nope.ini")), nullptr);
  // The empty entry was never changed, so even a flush of everything creates no file for it.
  Cache.Flush(1);
  EXPECT_FALSE(Dir.Exists("System/Nope.ini"));
}

TEST_F(ConfigTest, TypedReads) {
  Dir.WriteFile("System/T.ini", "[S]\nt1=True\nt2=true\nt3=1\nf1=Yes\nf2=On\nf3=2\nf4=0\ni=-42\nf=2.5\n");
  struct {
    const char* Key;
    UBOOL Expected;
  } Bools[] = {{"t1", 1}, {"t2", 1}, {"t3", 1}, {"f1", 0}, {"f2", 0}, {"f3", 0}, {"f4", 0}};
  for (const auto& B : Bools) {
    // 7 is neither result, so it shows that the value is written. Only "true" in any letter case
    // and "1" count as true; the other texts give 0, yet the call succeeds because the key exists.
    UBOOL Value = 7;
    EXPECT_TRUE(Cache.GetBool("S", B.Key, Value, "T"));
    EXPECT_EQ(Value, B.Expected) << B.Key;
  }
  INT I = 5;
  EXPECT_TRUE(Cache.GetInt("S", "i", I, "T"));
  EXPECT_EQ(I, -42);
  FLOAT F = 0;
  EXPECT_TRUE(Cache.GetFloat("S", "f", F, "T"));
  EXPECT_FLOAT_EQ(F, 2.5f);
  // Missing keys leave the value alone.
  UBOOL B = 7;
  I = 5;
  F = 1.5f;
  EXPECT_FALSE(Cache.GetBool("S", "none", B, "T"));
  EXPECT_FALSE(Cache.GetInt("S", "none", I, "T"));
  EXPECT_FALSE(Cache.GetFloat("Nope", "i", F, "T"));
  EXPECT_EQ(B, 7u);
  EXPECT_EQ(I, 5);
  EXPECT_EQ(F, 1.5f);
  // String forms empty their output.
  TCHAR Buf[4] = "xyz";
  EXPECT_FALSE(Cache.GetString("S", "none", Buf, 4, "T"));
  EXPECT_STREQ(Buf, "");
  // A size of 3 leaves room for two characters and the terminator, so "-42" is cut to "-4".
  EXPECT_TRUE(Cache.GetString("S", "i", Buf, 3, "T"));
  EXPECT_STREQ(Buf, "-4");
  FString Value("x");
  EXPECT_STREQ(Cache.GetFStr(Value, "S", "none", "T"), "");
  EXPECT_STREQ(Cache.GetFStr(Value, "S", "f", "T"), "2.5");
}

TEST_F(ConfigTest, SetStringIgnoresLetterCaseOfAnEqualValue) {
  Dir.WriteFile("System/B.ini", "[S]\nb=True\n");
  FConfigFile* File = Cache.Find("B", 0);
  // The texts differ only in letter case, so the old one stays and the file is not marked.
  Cache.SetString("S", "b", "TRUE", "B");
  EXPECT_EQ(File->Dirty, 0u);
  EXPECT_EQ(Get("S", "b", "B"), "True");
  Cache.SetBool("S", "b", 0, "B");
  EXPECT_EQ(File->Dirty, 1u);
  EXPECT_EQ(Get("S", "b", "B"), "False");
  // New keys are added at the end of the section, and a float is written with six decimals.
  Cache.SetInt("S", "i", -3, "B");
  Cache.SetFloat("S", "f", 0.5f, "B");
  Cache.Flush(0, "B.ini");
  EXPECT_EQ(Dir.ReadFile("System/B.ini"), "[S]\nb=False\ni=-3\nf=0.500000\n\n");
  EXPECT_EQ(File->Dirty, 0u);
}

TEST_F(ConfigTest, CreatingASectionAloneDoesNotMarkTheFile) {
  Cache.SetString("S", "k", "v", "C");
  FConfigFile* File = Cache.Find("C", 0);
  // SetString has marked the file; clearing the flag by hand lets the lookups below show which of
  // them sets it.
  File->Dirty = 0;
  EXPECT_EQ(Cache.GetSectionPrivate("New", 0, 1, "C"), nullptr);
  EXPECT_EQ(File->Dirty, 0u);
  EXPECT_NE(Cache.GetSectionPrivate("S", 0, 1, "C"), nullptr);
  EXPECT_EQ(File->Dirty, 0u);
  // With creation allowed, a missing section is added and the file is marked, although the
  // read-only argument is 1.
  EXPECT_NE(Cache.GetSectionPrivate("New", 1, 1, "C"), nullptr);
  EXPECT_EQ(File->Dirty, 1u);
  EXPECT_TRUE(Cache.HasSection("New", "C"));
}

TEST_F(ConfigTest, EmptySectionKeepsItsHeader) {
  Dir.WriteFile("System/E.ini", "[S]\na=1\nb=2\n[T]\n");
  FConfigFile* File = Cache.Find("E", 0);
  Cache.EmptySection("T", "E");
  EXPECT_EQ(File->Dirty, 0u);  // already empty
  Cache.EmptySection("S", "E");
  EXPECT_EQ(File->Dirty, 1u);
  Cache.Flush(0);
  EXPECT_EQ(Dir.ReadFile("System/E.ini"), "[S]\n\n[T]\n\n");
}

TEST_F(ConfigTest, GetSectionListsWhatFits) {
  Dir.WriteFile("System/G.ini", "[S]\nab=1\ncd=22\n");
  TCHAR Buf[32];
  memset(Buf, 'x', sizeof(Buf));
  // Each pair ends in a zero and one more zero closes the list: 5 + 6 + 1 = 12 characters.
  EXPECT_TRUE(Cache.GetSection("S", Buf, 32, "G"));
  EXPECT_EQ(std::string(Buf, 12), std::string("ab=1\0cd=22\0\0", 12));
  // "ab=1" + its zero + the final zero need 6 bytes; the second pair does not fit in 11.
  memset(Buf, 'x', sizeof(Buf));
  // The x after the closing zero shows that nothing of the second pair was written.
  EXPECT_TRUE(Cache.GetSection("S", Buf, 11, "G"));
  EXPECT_EQ(std::string(Buf, 7), std::string("ab=1\0\0x", 7));
  memset(Buf, 'x', sizeof(Buf));
  // Even the first pair needs 6, so the list is empty, but the section exists and the call still
  // succeeds.
  EXPECT_TRUE(Cache.GetSection("S", Buf, 5, "G"));
  EXPECT_EQ(Buf[0], 0);
  EXPECT_FALSE(Cache.GetSection("Missing", Buf, 32, "G"));
  EXPECT_EQ(Buf[0], 0);
}

TEST_F(ConfigTest, DetachedFileIsNeverWritten) {
  Dir.WriteFile("System/D.ini", "[S]\nk=1\n");
  Cache.Detach("D");
  Cache.SetString("S", "k", "2", "D");
  // The change lives in memory only; a detached file is passed over even when everything is
  // flushed.
  Cache.Flush(1);
  EXPECT_EQ(Dir.ReadFile("System/D.ini"), "[S]\nk=1\n");
}

TEST_F(ConfigTest, FailedWriteLeavesTheFileDirtyForTheNextFlush) {
  Cache.SetString("S", "k", "v", "../Later/P.ini");
  FConfigFile* File = Cache.Find("../Later/P.ini", 0);
  Cache.Flush(0);  // the folder does not exist: the save fails
  EXPECT_EQ(File->Dirty, 1u);
  // Creating the folder is all that was lacking: Dirty is still 1, so the next flush tries again
  // without another change.
  Dir.WriteFile("Later/.keep", "");
  Cache.Flush(0);
  EXPECT_EQ(File->Dirty, 0u);
  EXPECT_EQ(Dir.ReadFile("Later/P.ini"), "[S]\nk=v\n\n");
}

TEST_F(ConfigTest, FlushComparesTheNameAsPassed) {
  Cache.SetString("S", "k", "v", "Engine");
  Cache.Flush(1, "Engine");  // not "Engine.ini": nothing happens
  EXPECT_FALSE(Dir.Exists("System/Engine.ini"));
  EXPECT_EQ(Cache.Files.Num(), 1);
  // Letter case does not matter here, but the extension does. The argument 1 also drops the entry
  // after writing, which leaves the cache empty.
  Cache.Flush(1, "engine.INI");
  EXPECT_EQ(Dir.ReadFile("System/Engine.ini"), "[S]\nk=v\n\n");
  EXPECT_EQ(Cache.Files.Num(), 0);
}

TEST_F(ConfigTest, UnloadDropsChangesAndTheFileIsReadAgain) {
  Dir.WriteFile("System/U.ini", "[S]\nk=disk\n");
  Cache.SetString("S", "k", "memory", "U.ini");
  // Unloading writes nothing, so the value set in memory is lost and the next read goes to the
  // disc.
  Cache.UnloadFile("U.ini");
  EXPECT_EQ(Cache.Files.Num(), 0);
  EXPECT_EQ(Get("S", "k", "U"), "disk");
}

TEST_F(ConfigTest, ExitAndDestructionWriteChangedFiles) {
  Cache.SetString("S", "k", "exit", "X1");
  Cache.Exit();
  EXPECT_EQ(Dir.ReadFile("System/X1.ini"), "[S]\nk=exit\n\n");
  EXPECT_EQ(Cache.Files.Num(), 0);
  {
    FConfigCache* Made = FConfigCacheIni::Factory();
    Made->Init("orbgame.ini", "Profile.ini", 1);
    Made->SetInt("S", "n", 9, "X2");
    // The destructor writes changed files too, so the file manager must still be in place at this
    // point.
    delete Made;
  }
  EXPECT_EQ(Dir.ReadFile("System/X2.ini"), "[S]\nn=9\n\n");
}

TEST_F(ConfigTest, MemoryTrackingCountsTheCache) {
  INT Num = 0, Max = 0;
  Cache.GetSizeBytesForMemoryTracking(Num, Max);
  const INT EmptyNum = Num;
  EXPECT_GE(Num, (INT)sizeof(FConfigCacheIni));
  Cache.SetString("Section", "Key", "A value of some length", "M");
  Cache.GetSizeBytesForMemoryTracking(Num, Max);
  // 22 is the length of the value just stored, so the count must grow by more than its characters.
  EXPECT_GT(Num, EmptyNum + 22);
  EXPECT_GE(Max, Num);
}

// Reading never stops the program: lines past the capacity of a section (or
// sections past that of a file) are left out with one warning naming the
// file, and the rest of the file is read.
TEST_F(ConfigTest, LinesPastACapacityAreLeftOutWithOneWarning) {
  FCaptureWarn Warn;
  FFeedbackContext* SavedWarn = GWarn;
  GWarn = &Warn;
  std::string Text = "[Big]\n";
  for (INT i = 0; i < 70000; i++)
    Text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  Text += "[After]\nKey=Kept\n";
  Dir.WriteFile("System/Huge.ini", Text);
  EXPECT_EQ(Get("Big", "Key0", "Huge"), "0");
  // The section keeps the first 65504 keys, Key0 to Key65503; the rest of the 70000 are dropped.
  EXPECT_EQ(Get("Big", "Key65503", "Huge"), "65503");
  EXPECT_EQ(Get("Big", "Key65504", "Huge"), "<missing>");
  EXPECT_EQ(Get("After", "Key", "Huge"), "Kept");
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("Huge.ini"), std::string::npos) << Warn.All();
  // A full section takes no further key, and nothing stops.
  Cache.SetString("Big", "Another", "1", "Huge");
  EXPECT_EQ(Get("Big", "Another", "Huge"), "<missing>");
  // Replacing a value takes no new place, so it works in a full section.
  Cache.SetString("Big", "Key1", "changed", "Huge");
  EXPECT_EQ(Get("Big", "Key1", "Huge"), "changed");
  // Warn is a local object, so the global must be put back before the test returns.
  GWarn = SavedWarn;
}

// The writer never writes a line that would read back as something else: a key
// "[" whose value ends in "]" once came back as a section header, and every key
// after it moved into that section. Such values keep their quotes; a pair no line
// can hold is left out with one warning naming the file.
TEST_F(ConfigTest, WrittenLinesReadBackAsTheSamePairs) {
  Dir.WriteFile("System/Odd.ini", "[]\n[=\"]\"\nafter=1\nquoted=\"\"x\"\"\n");
  // Only the outer quotes are removed: "]" becomes ], and ""x"" becomes "x" with its own quotes.
  EXPECT_EQ(Pairs("", "Odd"), (std::vector<std::string>{"[=]", "after=1", "quoted=\"x\""}));
  ASSERT_NE(Cache.GetSectionPrivate("", 0, 0, "Odd"), nullptr);
  Cache.Flush(0, "Odd.ini");
  EXPECT_EQ(Dir.ReadFile("System/Odd.ini"), "[]\n[=\"]\"\nafter=1\nquoted=\"\"x\"\"\n\n");
  Cache.UnloadFile("Odd.ini");
  EXPECT_EQ(Pairs("", "Odd"), (std::vector<std::string>{"[=]", "after=1", "quoted=\"x\""}));
  // Written without quotes, the pair would be the line [=], a header for a section named "=".
  EXPECT_FALSE(Cache.HasSection("=", "Odd"));

  FCaptureWarn Warn;
  FFeedbackContext* SavedWarn = GWarn;
  GWarn = &Warn;
  // The line break would put [Lines] on a line of its own, where it would read back as a header.
  Cache.SetString("S", "Key", "two\n[Lines]", "Odd");
  Cache.SetString("S", "Kept", "1", "Odd");
  Cache.Flush(0, "Odd.ini");
  GWarn = SavedWarn;
  ASSERT_EQ(Warn.Lines.size(), 1u) << Warn.All();
  EXPECT_NE(Warn.Lines[0].find("Odd.ini"), std::string::npos) << Warn.All();
  Cache.UnloadFile("Odd.ini");
  EXPECT_FALSE(Cache.HasSection("Lines", "Odd"));
  EXPECT_EQ(Get("S", "Kept", "Odd"), "1");
  EXPECT_EQ(Get("S", "Key", "Odd"), "<missing>");
}

TEST_F(ConfigTest, DumpShowsTheFileMap) {
  Cache.Find("One", 0);
  Cache.Find("Two", 0);
  FLogCapture Out;
  Cache.Dump(Out);
  // A title, a summary and one line for each of the 8 hash slots make 10 lines.
  ASSERT_EQ(Out.Lines.size(), 10u);
  EXPECT_EQ(Out.Lines[0].Text, "Files map:");
  EXPECT_EQ(Out.Lines[1].Text, "TMapBase: 2 items, 8 hash slots");
  INT Chained = 0;
  for (size_t i = 2; i < Out.Lines.size(); i++) {
    INT Slot = -1, Length = -1;
    ASSERT_EQ(sscanf(Out.Lines[i].Text.c_str(), "   Hash[%d] = %d", &Slot, &Length), 2) << Out.Lines[i].Text;
    EXPECT_EQ(Slot, (INT)i - 2);
    Chained += Length;
  }
  // The two names may share a slot or not, so only the sum of the chain lengths is fixed.
  EXPECT_EQ(Chained, 2);
}

}  // namespace
