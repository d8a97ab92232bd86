/*
 * Checks the text parsers that pick values, switches, commands, tokens and lines out of a stream.
 * Most tests walk a table of inputs and compare the result, the output and, where the parser
 * advances a pointer, the text left over. Parsers that write to either a fixed buffer or a string
 * are run in both forms, and the buffer is allocated at its exact size so that an overrun is
 * caught. Two tests touch global state, the name table and the word for true, and put it back
 * before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Name.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/String.h"

namespace {

// A buffer of exactly Size bytes on the heap, so that the sanitizer catches a
// write past its end.
struct FExactBuffer {
  // At least one byte is allocated even for a size of 0, while Size keeps the number asked for.
  // The fill has no zero byte, so a parser that forgets the terminator does not pass by luck.
  explicit FExactBuffer(INT InSize) : Size(InSize), Data(new TCHAR[InSize > 0 ? InSize : 1]) {
    memset(Data.get(), 'Z', (size_t)(InSize > 0 ? InSize : 1));
  }
  INT Size;
  std::unique_ptr<TCHAR[]> Data;
};

// A test-name-safe description of a text: letters and digits, others as "_".
std::string Describe(const char* Text) {
  // At most 32 characters are kept. "a INI=b.ini c" becomes "a_INI_b_ini_c".
  std::string Out;
  for (; *Text && Out.size() < 32; Text++)
    Out += appIsAlnum(*Text) ? *Text : '_';
  return Out.empty() ? "empty" : Out;
}

// Value is only compared when Found is true; otherwise the output must keep its old content.
struct FParseCase {
  const char* Stream;
  const char* Match;
  bool Found;
  const char* Value;
};

// GoogleTest finds this through the type's namespace, so it has to stay beside FParseCase. Without
// it a failing case would be shown as raw bytes.
void PrintTo(const FParseCase& Case, std::ostream* Os) { *Os << Describe(Case.Stream); }

class ParseValueTest : public testing::TestWithParam<FParseCase> {};

TEST_P(ParseValueTest, BufferAndStringFormsAgree) {
  const FParseCase& Case = GetParam();
  // The starting text tells two outcomes apart: a missing key leaves it as it was, while a key
  // with an empty value replaces it with "".
  TCHAR Buffer[256] = "untouched";
  EXPECT_EQ(Parse(Case.Stream, Case.Match, Buffer, 256) != 0, Case.Found);
  EXPECT_STREQ(Buffer, Case.Found ? Case.Value : "untouched");

  FString Value("untouched");
  EXPECT_EQ(Parse(Case.Stream, Case.Match, Value) != 0, Case.Found);
  EXPECT_STREQ(*Value, Case.Found ? Case.Value : "untouched");
}

// Keys match in any letter case. In these cases a blank, tab, comma or line end closes an unquoted
// value. A "?" may stand before a key but does not end a value, so "Foo?Game=Bar" comes back
// whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseValueTest,
    testing::Values(FParseCase{"a INI=b.ini c", "INI=", true, "b.ini"},
                    FParseCase{"xINI=b", "INI=", false, ""},         // the match must start a word
                    FParseCase{"1INI=b", "INI=", false, ""},         // digits count as word characters
                    FParseCase{"-INI=b", "INI=", true, "b"},         // a dash does not
                    FParseCase{"ini=\"My File\" x", "INI=", true, "My File"},
                    FParseCase{"INI=\"no closing quote", "INI=", true, "no closing quote"},
                    FParseCase{"INI=a,b", "INI=", true, "a"},
                    FParseCase{"INI= x", "INI=", true, ""},          // empty value
                    FParseCase{"INI=", "INI=", true, ""},
                    FParseCase{"A=1\tB=2", "B=", true, "2"},
                    FParseCase{"A=x\r\nB=y", "A=", true, "x"},
                    FParseCase{"A=x\nB=y", "A=", true, "x"},
                    FParseCase{"Map?Name=Foo?Game=Bar", "NAME=", true, "Foo?Game=Bar"},
                    FParseCase{"A=1", "B=", false, ""},
                    FParseCase{"", "B=", false, ""}));

// MaxLen includes the terminator, so 4 leaves room for "abc" and 1 for just the empty string. A
// quoted value is cut by the same rule, and a cut value still counts as found.
TEST(ParseTest, BufferValueIsCutToMaxLenMinusOne) {
  struct {
    const char* Stream;
    INT MaxLen;
    const char* Expected;
  } Cases[] = {
      {"INI=abcdef", 4, "abc"}, {"INI=\"abcdef\"", 4, "abc"}, {"INI=abc", 4, "abc"},
      {"INI=abcd", 4, "abc"},   {"INI=abc", 1, ""},           {"INI=\"ab\"", 3, "ab"},
  };
  for (const auto& Case : Cases) {
    FExactBuffer Buffer(Case.MaxLen);
    EXPECT_TRUE(Parse(Case.Stream, "INI=", Buffer.Data.get(), Buffer.Size)) << Case.Stream;
    EXPECT_STREQ(Buffer.Data.get(), Case.Expected) << Case.Stream;
  }
  // No room at all: nothing is written.
  TCHAR Untouched = 'Q';
  // The return value tells whether the key is there, not whether anything could be stored.
  EXPECT_TRUE(Parse("INI=abc", "INI=", &Untouched, 0));
  EXPECT_EQ(Untouched, 'Q');
}

TEST(ParseTest, StringValueIsNeverCut) {
  const std::string Long(10000, 'v');
  FString Value;
  // The joined text is a temporary that is gone after this statement, so Value must hold its own
  // copy by the time it is checked.
  ASSERT_TRUE(Parse(("X=" + Long + " next").c_str(), "X=", Value));
  EXPECT_EQ(Value.Len(), 10000);
  EXPECT_EQ(std::string(*Value), Long);
}

TEST(ParseTest, Numbers) {
  INT I = 99;
  EXPECT_TRUE(Parse("A=1 X=42 ", "X=", I));
  EXPECT_EQ(I, 42);
  EXPECT_TRUE(Parse("X=-7", "X=", I));
  EXPECT_EQ(I, -7);
  EXPECT_TRUE(Parse("X=abc", "X=", I));  // no digits: 0, and found
  EXPECT_EQ(I, 0);
  // Set back to 99 because the last result was already 0; a call that stored nothing would
  // otherwise pass.
  I = 99;
  EXPECT_TRUE(Parse("X=\"5\"", "X=", I));  // no quote handling for numbers
  EXPECT_EQ(I, 0);
  I = 99;
  EXPECT_FALSE(Parse("Y=5", "X=", I));
  EXPECT_EQ(I, 99);

  DWORD U = 7;
  // The largest 32-bit unsigned value, which a signed conversion could not hold.
  EXPECT_TRUE(Parse("U=4294967295", "U=", U));
  EXPECT_EQ(U, 4294967295u);
  // Conversion stops at the first character that is not a digit, so "12abc" gives 12 and is no
  // failure.
  EXPECT_TRUE(Parse("U=12abc", "U=", U));
  EXPECT_EQ(U, 12u);
  U = 7;
  EXPECT_FALSE(Parse("V=1", "U=", U));
  EXPECT_EQ(U, 7u);

  FLOAT F = 1.f;
  EXPECT_TRUE(Parse("F=2.5,", "F=", F));
  EXPECT_FLOAT_EQ(F, 2.5f);
  EXPECT_FALSE(Parse("G=2.5", "F=", F));
  EXPECT_FLOAT_EQ(F, 2.5f);
}

TEST(ParseTest, NameValue) {
  // The name table must exist before the first FName is made. The checks below are EXPECTs, so
  // StaticExit is reached even when one of them fails.
  FName::StaticInit();
  FName Name(NAME_Tick);
  EXPECT_TRUE(Parse("Class=Pawn_12 x", "CLASS=", Name));
  EXPECT_STREQ(*Name, "Pawn_12");
  // An index at or above the hard-coded range shows that the name was added to the table. "tick"
  // below finds the built-in entry instead, whatever its letter case.
  EXPECT_GE(Name.GetIndex(), (INT)MAX_HARDCODED_NAME_INDEX);  // added
  EXPECT_TRUE(Parse("Class=\"tick\"", "CLASS=", Name));
  EXPECT_EQ(Name, NAME_Tick);
  // A name keeps at most 63 characters.
  const std::string Long(100, 'n');
  EXPECT_TRUE(Parse(("Class=" + Long).c_str(), "CLASS=", Name));
  EXPECT_EQ(std::string(*Name), Long.substr(0, 63));
  EXPECT_FALSE(Parse("Other=x", "CLASS=", Name));
  EXPECT_EQ(std::string(*Name), Long.substr(0, 63));
  EXPECT_TRUE(Parse("Class=", "CLASS=", Name));  // empty text: "None"
  EXPECT_EQ(Name.GetIndex(), 0);
  FName::StaticExit();
}

// The return value says the key was found; the answer is in OnOff. The whole value is compared, so
// "onward" is not "on", and anything unrecognised, such as "yes" or "2", gives 0.
TEST(ParseTest, UBOOL) {
  struct {
    const char* Stream;
    INT Expected;
  } Cases[] = {
      {"B=on", 1},    {"B=1", 1},        {"B=TRUE", 1},  {"B=yes", 0},      {"B=off", 0},
      {"B=0", 0},     {"B=\"True\"", 1}, {"B=", 0},      {"B=onward", 0},   {"x B=On y", 1},
      {"B=2", 0},     {"B=true,", 1},
  };
  for (const auto& Case : Cases) {
    // Neither 0 nor 1, so the parser has to store its answer even when that is false.
    INT OnOff = 42;
    EXPECT_TRUE(ParseUBOOL(Case.Stream, "B=", OnOff)) << Case.Stream;
    EXPECT_EQ(OnOff, Case.Expected) << Case.Stream;
  }
  INT OnOff = 42;
  EXPECT_FALSE(ParseUBOOL("C=1", "B=", OnOff));
  EXPECT_EQ(OnOff, 42);
}

TEST(ParseTest, UBOOLAcceptsTheLocalisedTrueWord) {
  EXPECT_STREQ(GTrue, "True");
  EXPECT_STREQ(GFalse, "False");
  EXPECT_STREQ(GYes, "Yes");
  EXPECT_STREQ(GNo, "No");
  EXPECT_STREQ(GNone, "None");
  // GTrue is a writable global shared by the whole process, so it is restored at the end. "Wahr"
  // is as long as "True" and therefore fits the same space.
  appStrcpy(GTrue, "Wahr");
  INT OnOff = 0;
  EXPECT_TRUE(ParseUBOOL("B=wahr", "B=", OnOff));
  EXPECT_EQ(OnOff, 1);
  EXPECT_TRUE(ParseUBOOL("B=True", "B=", OnOff));  // the English word stays
  EXPECT_EQ(OnOff, 1);
  appStrcpy(GTrue, "True");
}

// A hit needs a "-" or "/" directly before the word. The dash itself may follow any character, as
// in "a-NOSOUND".
TEST(ParseTest, Param) {
  struct {
    const char* Stream;
    const char* Param;
    bool Expected;
  } Cases[] = {
      {"-nosound", "NOSOUND", true},
      {"x /NoSound", "NOSOUND", true},
      {"NOSOUND", "NOSOUND", false},    // no dash, and the first character is never a hit
      {"-xNOSOUND", "NOSOUND", false},  // not at a word start
      {"a-NOSOUND", "NOSOUND", true},
      {"Map NOSOUND", "NOSOUND", false},
      {"Map NOSOUND -NOSOUND", "NOSOUND", true},  // the search goes on after a hit without a dash
      {"-SILENTLY", "Silent", true},               // the character after is not examined
      {"--NOSOUND", "NOSOUND", true},
      {"-NOSOUN", "NOSOUND", false},
      {"", "NOSOUND", false},
      {"-", "NOSOUND", false},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(ParseParam(Case.Stream, Case.Param) != 0, Case.Expected) << Case.Stream;
}

// A match moves the pointer past the command and the blanks after it: in "  SET x" that is 2 + 3 +
// 1 = 6, the position of "x". A failed match skips just the leading blanks.
TEST(ParseTest, Command) {
  struct {
    const char* Stream;
    const char* Match;
    bool Expected;
    INT Rest;  // offset of the pointer afterwards
  } Cases[] = {
      {"  SET x", "SET", true, 6},
      {"SETX", "SET", false, 0},
      {"  FOO", "SET", false, 2},  // the blanks stay consumed
      {"set", "SET", true, 3},
      {"\tSet\t\tx y", "SET", true, 6},
      {"SET_X", "SET", true, 3},  // an underscore is not a letter or digit
      {"SET1", "SET", false, 0},
      {"SE", "SET", false, 0},
      {"", "SET", false, 0},
  };
  for (const auto& Case : Cases) {
    // A copy, because ParseCommand moves the pointer it is given; the case's text stays as the
    // base for the offset.
    const TCHAR* Str = Case.Stream;
    EXPECT_EQ(ParseCommand(&Str, Case.Match) != 0, Case.Expected) << Case.Stream;
    EXPECT_EQ(Str - Case.Stream, Case.Rest) << Case.Stream;
  }
}

TEST(ParseTest, Next) {
  // Blanks, line ends and whole ";" lines are skipped up to the first real text. The ";x" after
  // "value" stays, since skipping stops there.
  const TCHAR* Text = "  ; a comment\n\t;another\r\n  value ;x";
  const TCHAR* Str = Text;
  ParseNext(&Str);
  EXPECT_STREQ(Str, "value ;x");
  // The last comment has no line end, so the skipping must stop at the terminator.
  const TCHAR* End = " \r\n; to the end";
  ParseNext(&End);
  EXPECT_STREQ(End, "");
}

// Rest is the text left after the call. An empty token always goes with a false Result in these
// cases, even when quotes were consumed.
struct FTokenCase {
  const char* Text;
  INT MaxLen;
  INT UseEscape;
  bool Result;
  const char* Token;
  const char* Rest;
};

void PrintTo(const FTokenCase& Case, std::ostream* Os) { *Os << Describe(Case.Text) << "_" << Case.MaxLen << "_" << Case.UseEscape; }

class ParseTokenTest : public testing::TestWithParam<FTokenCase> {};

TEST_P(ParseTokenTest, Token) {
  const FTokenCase& Case = GetParam();
  FExactBuffer Buffer(Case.MaxLen);
  // ParseToken takes this pointer by reference and moves it, which is how Rest can be checked.
  const TCHAR* Str = Case.Text;
  EXPECT_EQ(ParseToken(Str, Buffer.Data.get(), Buffer.Size, Case.UseEscape) != 0, Case.Result);
  EXPECT_STREQ(Buffer.Data.get(), Case.Token);
  EXPECT_STREQ(Str, Case.Rest);
}

// Without escapes a backslash is an ordinary character, so the quote after it closes the token.
// When MaxLen cuts a token, an unquoted one is consumed to its end, but a quoted one leaves its
// remainder in the stream. With MaxLen 1 the quoted form consumes only the opening quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTokenTest,
    testing::Values(FTokenCase{"\"a b\" c", 64, 0, true, "a b", " c"},
                    FTokenCase{"\"a\\\"b\"", 64, 1, true, "a\"b", ""},    // escaped quote
                    FTokenCase{"\"a\\\"b\"", 64, 0, true, "a\\", "b\""},  // escapes off
                    FTokenCase{"\"a\\\\b\"", 64, 1, true, "a\\b", ""},
                    FTokenCase{"\"a\\", 64, 1, true, "a", ""},             // backslash at the end
                    FTokenCase{"  abc def", 64, 0, true, "abc", " def"},
                    FTokenCase{"\t\"x\"y z", 64, 0, true, "x", "y z"},
                    FTokenCase{"\"\" x", 64, 0, false, "", " x"},           // empty quoted token
                    FTokenCase{"", 64, 0, false, "", ""},
                    FTokenCase{"   ", 64, 0, false, "", ""},
                    FTokenCase{"\"unclosed text", 64, 0, true, "unclosed text", ""},
                    FTokenCase{"abcdef g", 3, 0, true, "ab", " g"},         // the rest is consumed, dropped
                    FTokenCase{"\"abcdef\" g", 3, 0, true, "ab", "cdef\" g"},  // the rest stays
                    FTokenCase{"abc", 1, 0, false, "", ""},
                    FTokenCase{"\"abc\"", 1, 0, false, "", "abc\""}));

TEST(ParseTest, TokenIntoString) {
  const TCHAR* Str = " \"quoted \\\"word\\\"\" next";
  FString Arg("old");
  EXPECT_TRUE(ParseToken(Str, Arg, 1));
  EXPECT_STREQ(*Arg, "quoted \"word\"");
  EXPECT_STREQ(Str, " next");
  EXPECT_TRUE(ParseToken(Str, Arg, 1));
  EXPECT_STREQ(*Arg, "next");
  // At the end of the text the call fails and empties Arg, unlike Parse, which leaves its output
  // alone when nothing is found.
  EXPECT_FALSE(ParseToken(Str, Arg, 1));
  EXPECT_STREQ(*Arg, "");

  // The string form keeps a token of any length.
  const std::string Long(5000, 't');
  const std::string Text = Long + " tail";
  Str = Text.c_str();
  EXPECT_TRUE(ParseToken(Str, Arg, 0));
  EXPECT_EQ(std::string(*Arg), Long);
  EXPECT_STREQ(Str, " tail");
}

std::vector<std::string> AllLines(const char* Text, INT Exact, INT MaxLen = 256) {
  std::vector<std::string> Lines;
  const TCHAR* Str = Text;
  FExactBuffer Buffer(MaxLen);
  // The guard stops after 100 lines, so a parser that does not advance fails the comparison
  // instead of hanging the test.
  for (int Guard = 0; Guard < 100 && ParseLine(&Str, Buffer.Data.get(), MaxLen, Exact); Guard++)
    Lines.push_back(Buffer.Data.get());
  return Lines;
}

std::vector<std::string> AllStringLines(const char* Text, INT Exact) {
  std::vector<std::string> Lines;
  const TCHAR* Str = Text;
  FString Line;
  for (int Guard = 0; Guard < 100 && ParseLine(&Str, Line, Exact); Guard++)
    Lines.push_back(*Line);
  return Lines;
}

// With Exact 0, "|" splits commands, "//" starts a comment and blank lines are skipped. With Exact
// 1 all of that is kept, empty lines included.
struct FLineCase {
  const char* Text;
  INT Exact;
  std::vector<std::string> Lines;
};

void PrintTo(const FLineCase& Case, std::ostream* Os) { *Os << Describe(Case.Text) << "_" << Case.Exact; }

class ParseLineTest : public testing::TestWithParam<FLineCase> {};

// Both forms are held to the same list, so they cannot drift apart.
TEST_P(ParseLineTest, Lines) {
  const FLineCase& Case = GetParam();
  EXPECT_EQ(AllLines(Case.Text, Case.Exact), Case.Lines);
  EXPECT_EQ(AllStringLines(Case.Text, Case.Exact), Case.Lines);
}

typedef std::vector<std::string> FLines;

// CR LF counts as one line end, so "a\r\n\r\nb" has a single empty line between its texts in exact
// mode. Three bars in a row give one empty command, not three.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLineTest,
    testing::Values(FLineCase{"one|two", 0, FLines{"one", "two"}},
                    FLineCase{"say \"a//b\" // note", 0, FLines{"say \"a//b\" "}},
                    FLineCase{"a\r\n\r\nb", 0, FLines{"a", "b"}},
                    FLineCase{"a\r\n\r\nb", 1, FLines{"a", "", "b"}},
                    FLineCase{"a\n\nb\n", 1, FLines{"a", "", "b"}},
                    FLineCase{"a\r\rb", 1, FLines{"a", "", "b"}},        // a lone CR ends a line
                    FLineCase{"x|y // c|z", 0, FLines{"x", "y ", "z"}},   // "|" ends a comment's command too
                    FLineCase{"\"p|q\"|r", 0, FLines{"\"p|q\"", "r"}},    // no "|" inside quotes
                    FLineCase{"one|two // c", 1, FLines{"one|two // c"}}, // exact: unchanged
                    FLineCase{"|||a", 0, FLines{"", "a"}},
                    FLineCase{"", 0, FLines{}},
                    FLineCase{"\n", 1, FLines{}},  // nothing handled and nothing left
                    FLineCase{"// only a comment\nx", 0, FLines{"", "x"}}));

TEST(ParseTest, LineIsCutToTheBuffer) {
  // Characters that do not fit stay in the text for the next call.
  EXPECT_EQ(AllLines("abcdef", 0, 3), (FLines{"ab", "cd", "ef"}));
  // A buffer of 4 holds three characters, so "abcde" arrives as "abc" and "de". The parentheses
  // around FLines are needed because the preprocessor would split the macro's arguments at the
  // commas inside the braces.
  EXPECT_EQ(AllLines("abcde\nf", 1, 4), (FLines{"abc", "de", "f"}));

  // The string form keeps a line of any length.
  const std::string Long(6000, 'l');
  const std::string Text = Long + "\nnext";
  EXPECT_EQ(AllStringLines(Text.c_str(), 1), (FLines{Long, "next"}));
}

}  // namespace
