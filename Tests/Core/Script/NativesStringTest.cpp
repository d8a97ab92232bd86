// String, name and object natives, the log calls and Localize, run through
// bytecode.
#include "Tests/Core/Script/NativesTestHarness.h"

#include "Core/Foundation/Config.h"
#include "Core/Foundation/FileManagerHost.h"
#include "Core/Foundation/Localize.h"
#include "Tests/Core/Script/ScriptTestUtil.h"
#include "Tests/Support/TempDir.h"

#include <string>

namespace NativesTest {
namespace {

// The call of a native as an operand.
FOperand Nested(INT Native, std::vector<FOperand> Args) {
  // The captures are copies, so the operand outlives the caller's list. The inner call brings its
  // own end of parameters and then stands among the outer call's operands, as in Len(Chr(65)).
  return [=](FScriptAssembler& A) { EmitCall(A, Native, Args); };
}

class NativesStringTest : public NativesTest {
protected:
  std::string CallString(INT Native, const std::vector<FOperand>& Args) { return *Call<FString>(Native, Args); }
};

TEST_F(NativesStringTest, StringResults) {
  // Chr keeps the low byte: 321 - 256 = 65 is A, 256 leaves 0 and thus an empty text, and -23 is
  // 0xE9 (256 - 23 = 233). Mid with a negative start gives nothing instead of starting at 0, and a
  // count of INT_MAX from 1 still gives the rest, although their sum does not fit an INT. Caps
  // leaves 0xE9 as it is.
  struct FCase {
    const char* What;
    INT Native;
    std::vector<FOperand> Args;
    const char* Expected;
  } const Cases[] = {
      {"ab $ cd", 112, {Str("ab"), Str("cd")}, "abcd"},
      {"empty $ empty", 112, {Str(""), Str("")}, ""},
      {"ab @ cd", 168, {Str("ab"), Str("cd")}, "ab cd"},
      {"empty @ empty", 168, {Str(""), Str("")}, " "},
      {"Mid(abcdef, 2)", 127, {Str("abcdef"), Int(2)}, "cdef"},
      {"Mid(abcdef, 2, omitted)", 127, {Str("abcdef"), Int(2), Omit()}, "cdef"},
      {"Mid(abcdef, 2, 2)", 127, {Str("abcdef"), Int(2), Int(2)}, "cd"},
      {"Mid(abcdef, -1, 3)", 127, {Str("abcdef"), Int(-1), Int(3)}, ""},
      {"Mid(abcdef, 4, 10)", 127, {Str("abcdef"), Int(4), Int(10)}, "ef"},
      {"Mid(abcdef, 10)", 127, {Str("abcdef"), Int(10)}, ""},
      {"Mid(abcdef, 2, -1)", 127, {Str("abcdef"), Int(2), Int(-1)}, ""},
      {"Mid(abcdef, 1, INT_MAX)", 127, {Str("abcdef"), Int(1), Int(2147483647)}, "bcdef"},
      {"Left(abc, 5)", 128, {Str("abc"), Int(5)}, "abc"},
      {"Left(abc, -1)", 128, {Str("abc"), Int(-1)}, ""},
      {"Left(abc, 2)", 128, {Str("abc"), Int(2)}, "ab"},
      {"Right(abc, 2)", 234, {Str("abc"), Int(2)}, "bc"},
      {"Right(abc, -1)", 234, {Str("abc"), Int(-1)}, ""},
      {"Right(abc, 9)", 234, {Str("abc"), Int(9)}, "abc"},
      {"Caps", 235, {Str("ab\xE9z1")}, "AB\xE9Z1"},
      {"Chr(321)", 236, {Int(321)}, "A"},
      {"Chr(0)", 236, {Int(0)}, ""},
      {"Chr(256)", 236, {Int(256)}, ""},
      {"Chr(-23)", 236, {Int(-23)}, "\xE9"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(CallString(Case.Native, Case.Args), Case.Expected) << Case.What;
}

TEST_F(NativesStringTest, CapsLUsesTheWesternCodePage) {
  // The letters from 0xE0 to 0xFE drop by 0x20 (0xE9 to 0xC9), while 0x9A, 0x9C and 0x9E drop by
  // 0x10. 0xFF goes to 0x9F, and 0xF7, 0xDF, 0xB5 and 0x80 stay.
  struct FCase {
    const char* In;
    const char* Expected;
  } const Cases[] = {
      {"abc", "ABC"},       {"\xE9", "\xC9"},     {"\xE0\xFE", "\xC0\xDE"}, {"\xF7", "\xF7"}, {"\xDF", "\xDF"},
      {"\xFF", "\x9F"},     {"\x9A", "\x8A"},     {"\x9C", "\x8C"},         {"\x9E", "\x8E"}, {"\xB5\x80", "\xB5\x80"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(*CallNamed<FString>("CapsL", {Str(Case.In)}), std::string(Case.Expected)) << Case.In;
}

TEST_F(NativesStringTest, Measures) {
  // Asc gives a signed value, so 0xE9 is 233 - 256 = -23. InStr counts from 0, finds an empty text
  // at 0 even in an empty one, and gives -1 for no match. It heeds case unless the third operand
  // is true; an omitted one means false.
  struct FCase {
    const char* What;
    INT Native;
    std::vector<FOperand> Args;
    INT Expected;
  } const Cases[] = {
      {"Len of empty", 125, {Str("")}, 0},
      {"Len(Chr(65))", 125, {Nested(236, {Int(65)})}, 1},
      {"InStr(abcabc, bc)", 126, {Str("abcabc"), Str("bc")}, 1},
      {"InStr(abc, empty)", 126, {Str("abc"), Str("")}, 0},
      {"InStr(empty, empty)", 126, {Str(""), Str("")}, 0},
      {"InStr(abc, X)", 126, {Str("abc"), Str("X")}, -1},
      {"InStr(Hello, LL, true)", 126, {Str("Hello"), Str("LL"), True()}, 2},
      {"InStr(Hello, LL)", 126, {Str("Hello"), Str("LL")}, -1},
      {"InStr(Hello, LL, omitted)", 126, {Str("Hello"), Str("LL"), Omit()}, -1},
      {"Asc of 0xE9", 237, {Str("\xE9x")}, -23},
      {"Asc(A)", 237, {Str("A")}, 65},
      {"Asc of empty", 237, {Str("")}, 0},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Call<INT>(Case.Native, Case.Args), Case.Expected) << Case.What;
}

TEST_F(NativesStringTest, Comparisons) {
  // Expected is the whole result word: true is T, so a native that gave 1 would fail. Order goes
  // by unsigned byte value: B (66) is below a (97), and 0xE9 (233) is above z (122), where a
  // signed char would put it first as -23. A text that is the start of another sorts before it.
  struct FCase {
    const char* What;
    INT Native;
    const char *A, *B;
    DWORD Expected;
  } const Cases[] = {
      {"abc == ABC", 122, "abc", "ABC", 0},
      {"abc ~= ABC", 124, "abc", "ABC", T},
      {"abc ~= abd", 124, "abc", "abd", 0},
      {"abc != ABC", 123, "abc", "ABC", T},
      {"abc == abc", 122, "abc", "abc", T},
      {"empty == empty", 122, "", "", T},
      {"B < a", 115, "B", "a", T},
      {"0xE9 > z", 116, "\xE9", "z", T},
      {"0xE9 < z", 115, "\xE9", "z", 0},
      {"ab <= abc", 120, "ab", "abc", T},
      {"abc <= ab", 120, "abc", "ab", 0},
      {"abc >= abc", 121, "abc", "abc", T},
  };
  for (const auto& Case : Cases) EXPECT_EQ(Call<DWORD>(Case.Native, {Str(Case.A), Str(Case.B)}), Case.Expected) << Case.What;
}

TEST_F(NativesStringTest, NamesAndObjectsCompareByIdentity) {
  EXPECT_EQ(Call<DWORD>(254, {Name("Alpha"), Name("ALPHA")}), T);  // one name whatever the case
  EXPECT_EQ(Call<DWORD>(254, {Name("Alpha"), Name("Beta")}), 0u);
  EXPECT_EQ(Call<DWORD>(255, {Name("Alpha"), Name("Beta")}), T);
  EXPECT_EQ(Call<DWORD>(114, {Obj(Object), Obj(Object)}), T);
  EXPECT_EQ(Call<DWORD>(114, {Obj(nullptr), Obj(nullptr)}), T);
  EXPECT_EQ(Call<DWORD>(114, {Obj(Object), Obj(nullptr)}), 0u);
  EXPECT_EQ(Call<DWORD>(119, {Obj(Object), Obj(Object->GetClass())}), T);
}

// Log writes its text in its category (ScriptLog when none is given), unless
// that category is suppressed; ModLog writes nothing. Both evaluate their operands.
TEST_F(NativesStringTest, LogCallsEvaluateTheirOperandsAndWriteInTheirCategory) {
  FLogCapture Log;
  FFrame::LogDevice.Forward = &Log;
  Call<INT>(231, {Str("plain")});
  Call<INT>(231, {Str("tagged"), Name("LogTestTag")});
  ASSERT_EQ(Log.Lines.size(), 2u);
  EXPECT_EQ(Log.Lines[0].Text, "plain");
  EXPECT_EQ(Log.Lines[0].Event, NAME_ScriptLog);
  EXPECT_EQ(Log.Lines[1].Text, "tagged");
  EXPECT_EQ(Log.Lines[1].Event, (EName)FName("LogTestTag").GetIndex());
  Log.Lines.clear();

  FName("LogTestHidden").SetFlags(NAMEFLAG_Suppress);
  Call<INT>(231, {CountString(), Name("LogTestHidden")});
  Call<INT>(238, {CountString(), Omit()});
  // One run for the suppressed Log and one for ModLog: dropping the text must not drop the
  // operand's side effects.
  EXPECT_EQ(Object->RunCount, 2);
  EXPECT_TRUE(Log.Lines.empty()) << Log.First();
  // The flag sits on the shared name entry and would outlast this test.
  FName("LogTestHidden").ClearFlags(NAMEFLAG_Suppress);
  // Warn goes to the frame's log.
  Call<INT>(232, {Str("careful")});
  EXPECT_TRUE(Log.Has("careful"));
  // LogDevice is static and Log is a local, so the pointer is taken out before Log is destroyed.
  FFrame::LogDevice.Forward = nullptr;
}

// A started engine with language files for "det" and "int".
class NativesLocalizeTest : public NativesTest {
protected:
  void SetUp() override {
    NativesTest::SetUp();
    Dir.WriteFile("System/Engine.int", "[Menu]\nTitle=Main Menu\nOnlyInt=from int\n");
    Dir.WriteFile("System/Engine.det", "[Menu]\nTitle=Hauptmenue\n");
    // The file manager over the temporary directory goes in before the config cache is
    // initialised; the old one is kept for TearDown.
    SavedFiles = GFileManager;
    GFileManager = &Files;
    GConfig = FConfigCacheIni::Factory();
    static_cast<FConfigCacheIni*>(GConfig)->Init("orbgame.ini", "User.ini", 1);
    GIsStarted = 1;
    appStrcpy(GLanguage, "det");
  }
  // The config cache is deleted while Files is still the file manager. GIsStarted returns to 0,
  // which LocalizeBeforeStartGivesTheKeyWhole asserts.
  void TearDown() override {
    delete GConfig;
    GConfig = nullptr;
    GIsStarted = 0;
    appStrcpy(GLanguage, "int");
    GFileManager = SavedFiles;
    NativesTest::TearDown();
  }
  std::string Localized(const char* Section, const char* Key, const char* Package) {
    return *Call<FString>(239, {Str(Section), Str(Key), Str(Package)});
  }

  // Dir must stay above Files: members are built in order of declaration, and Files takes its path
  // from Dir.
  FTempDir Dir;
  FFileManagerHost Files{Dir.Path().c_str()};
  FFileManager* SavedFiles = nullptr;
};

// The fallback works key by key: Title is in the det file, while OnlyInt is missing there and
// comes from the int file. The marker holds Package.Section.Key and names int even though the
// language is det; a package without files gets the same form.
TEST_F(NativesLocalizeTest, CurrentLanguageThenIntThenTheMarker) {
  EXPECT_EQ(Localized("Menu", "Title", "Engine"), "Hauptmenue");
  EXPECT_EQ(Localized("Menu", "OnlyInt", "Engine"), "from int");
  EXPECT_EQ(Localized("Menu", "Missing", "Engine"), "<?int?Engine.Menu.Missing?>");
  EXPECT_EQ(Localized("Menu", "Title", "Nowhere"), "<?int?Nowhere.Menu.Title?>");
}

TEST_F(NativesStringTest, LocalizeBeforeStartGivesTheKeyWhole) {
  ASSERT_FALSE(GIsStarted);
  // Long enough to show a cut at a fixed-size buffer. Without a started engine the key itself
  // comes back in place of the marker.
  const std::string LongKey(3000, 'k');
  EXPECT_EQ(*Call<FString>(239, {Str("Menu"), Str(LongKey.c_str()), Str("Engine")}), LongKey);
}

}  // namespace
}  // namespace NativesTest
