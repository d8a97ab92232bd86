/*
 * Checks the string class, the free character functions and the stored form of a string against
 * fixed texts, counts, capacities and bytes. Many checks look past the text at the character
 * array: a string with text counts its terminator as an element, while an empty one has no
 * elements at all. The archive tests use Save, which turns a string into raw bytes, and Load,
 * which turns bytes into a string plus the reader's error flags. The licensee version has to be
 * set before a string passes through an archive, because it decides how the count is stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Foundation/Array.h"
#include "Core/Foundation/CharUtils.h"
#include "Tests/Support/MemoryArchive.h"
#include "Core/Foundation/String.h"

namespace {

std::vector<std::string> Strings(const TArray<FString>& Array) {
  std::vector<std::string> Out;
  for (INT i = 0; i < Array.Num(); i++)
    Out.push_back(*Array(i));
  return Out;
}

TEST(StringTest, TerminatorIsStoredInTheArray) {
  FString Empty;
  EXPECT_EQ(Empty.GetCharArray().Num(), 0);
  EXPECT_EQ(Empty.GetCharArray().GetData(), nullptr);
  EXPECT_STREQ(*Empty, "");
  EXPECT_FALSE(Empty);

  FString FromEmptyText("");
  EXPECT_EQ(FromEmptyText.GetCharArray().Num(), 0);

  FString Abc("abc");
  EXPECT_EQ(Abc.GetCharArray().Num(), 4);
  EXPECT_EQ(Abc.Len(), 3);
  // The four elements get room for 32, because the capacity is raised to a multiple of 32 bytes.
  EXPECT_EQ(Abc.GetCharArray().ArrayMaxForMemoryTracking(), 32);
  EXPECT_EQ(Abc[3], 0);
  EXPECT_TRUE(Abc);

  FString Counted(2, "abc");
  EXPECT_STREQ(*Counted, "ab");
  EXPECT_EQ(Counted.GetCharArray().Num(), 3);
  EXPECT_EQ(FString(0, "abc").GetCharArray().Num(), 0);
}

TEST(StringTest, AssignmentAndAppend) {
  FString S;
  S = "hello";
  EXPECT_EQ(S.GetCharArray().Num(), 6);
  // The appended text starts on the old terminator, so 6 and 7 elements make 12, not 13.
  S += " world";
  EXPECT_STREQ(*S, "hello world");
  EXPECT_EQ(S.GetCharArray().Num(), 12);
  S += "";
  EXPECT_EQ(S.GetCharArray().Num(), 12);
  S = "";
  EXPECT_EQ(S.GetCharArray().Num(), 0);
  S += FString("x");
  EXPECT_STREQ(*S, "x");
  EXPECT_STREQ(*(FString("a") + "b" + FString("c")), "abc");

  const UNICHAR Wide[] = {'W', 0x141, 'x', 0};
  S = Wide;
  EXPECT_EQ(S.Len(), 3);
  EXPECT_EQ((BYTE)S[1], 0x41);
}

TEST(StringTest, AssignmentAndAppendFromItsOwnText) {
  // The source of each assignment lies inside the string's own store, so it has to be read before
  // that store is released or overwritten. S += S needs 2 * 33 + 1 = 67 elements and may have to
  // move the store it reads from.
  FString S("abcdefghijklmnopqrstuvwxyz0123456789");
  S = *S + 3;
  EXPECT_STREQ(*S, "defghijklmnopqrstuvwxyz0123456789");
  S = *S;
  EXPECT_STREQ(*S, "defghijklmnopqrstuvwxyz0123456789");
  S += S;
  EXPECT_STREQ(*S, "defghijklmnopqrstuvwxyz0123456789defghijklmnopqrstuvwxyz0123456789");
  // The joining slash lands on the terminator of the right-hand text, which is the same memory, so
  // the right-hand length has to be known before the slash is written.
  FString T("a");
  T *= *T;
  EXPECT_STREQ(*T, "a/a");
}

struct FPathCase {
  const char *Left, *Right, *Expected;
};

TEST(StringTest, PathJoin) {
  // A slash is added unless the left side is empty or already ends in one. The right side is not
  // examined, so "/b" gives a double slash and an empty right side leaves "a/".
  const FPathCase Cases[] = {{"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"", "b", "b"}, {"a", "/b", "a//b"}, {"a", "", "a/"}};
  for (const FPathCase& Case : Cases) {
    EXPECT_STREQ(*(FString(Case.Left) * Case.Right), Case.Expected) << Case.Left << " * " << Case.Right;
    EXPECT_STREQ(*(FString(Case.Left) * FString(Case.Right)), Case.Expected);
  }
}

TEST(StringTest, EqualityIgnoresCase) {
  EXPECT_TRUE(FString("ABC") == FString("abc"));
  EXPECT_TRUE(FString("ABC") == "abc");
  EXPECT_FALSE(FString("ABC") != "abc");
  EXPECT_TRUE(FString("ab") != FString("abc"));
  EXPECT_TRUE(FString() == FString(""));
}

struct FSubCase {
  const char* Text;
  const char* Op;
  INT A, B;
  const char* Expected;
};

FString ApplySub(const FSubCase& Case) {
  const FString S(Case.Text);
  const std::string Op = Case.Op;
  if (Op == "Mid")
    return S.Mid(Case.A, Case.B);
  if (Op == "Left")
    return S.Left(Case.A);
  if (Op == "LeftChop")
    return S.LeftChop(Case.A);
  // Any other Op ends up here, so a new operation needs its own branch above before a table row
  // can name it.
  return S.Right(Case.A);
}

TEST(StringTest, SubstringsClampTheirArguments) {
  // Mid(1, 2147483647) would end at 2147483648, one more than an INT holds, and still has to give
  // "bc". LeftChop with the most negative count has the same problem, since 3 minus that count is
  // 2147483651. A negative start gives an empty text, not the head of the string.
  const FSubCase Cases[] = {
      {"abc", "Mid", -1, 5, ""},
      {"abc", "Mid", 1, 2147483647, "bc"},
      {"abc", "Mid", 1, 1, "b"},
      {"abc", "Mid", 3, 5, ""},
      {"abc", "Mid", 10, 5, ""},
      // Start + Count wraps in unsigned arithmetic: a negative Count reads as huge.
      {"abc", "Mid", 0, -1, "abc"},
      {"abc", "Mid", 2, -2147483647 - 1, "c"},
      {"abc", "Left", -3, 0, ""},
      {"abc", "Left", 2, 0, "ab"},
      {"abc", "Left", 9, 0, "abc"},
      {"abc", "LeftChop", 5, 0, ""},
      {"abc", "LeftChop", 1, 0, "ab"},
      {"abc", "LeftChop", -5, 0, "abc"},
      {"abc", "LeftChop", -2147483647 - 1, 0, "abc"},
      {"abc", "Right", 2, 0, "bc"},
      {"abc", "Right", 7, 0, "abc"},
      {"abc", "Right", -1, 0, ""},
      {"", "Mid", 0, 5, ""},
  };
  for (const FSubCase& Case : Cases) {
    const FString Result = ApplySub(Case);
    EXPECT_STREQ(*Result, Case.Expected) << Case.Text << "." << Case.Op << "(" << Case.A << ", " << Case.B << ")";
    // A text comparison cannot tell an empty array from one that holds just a terminator, so the
    // count is checked too.
    if (!*Case.Expected) {
      EXPECT_EQ(Result.GetCharArray().Num(), 0);
    }
  }
}

struct FInStrCase {
  const char *Text, *Sub;
  UBOOL FromRight, IgnoreCase;
  INT Expected;
};

TEST(StringTest, InStr) {
  // In "abcb" the letter b is found at 3 from the right and at 1 from the left. Searching "abc"
  // for "cd" from the right meets c in the last position, where the pattern would run past the
  // end, so there is no match.
  const FInStrCase Cases[] = {
      {"abcb", "b", 1, 0, 3}, {"abcb", "b", 0, 0, 1}, {"abc", "B", 0, 0, -1}, {"abc", "B", 0, 1, 1},
      {"abc", "B", 1, 1, 1},  {"abc", "B", 1, 0, -1}, {"", "a", 1, 0, -1},    {"", "", 1, 0, -1},
      {"abc", "cd", 1, 0, -1}, {"abcabc", "BC", 1, 1, 4}, {"abc", "", 0, 0, 0}, {"aXbxc", "x", 0, 1, 1},
  };
  for (const FInStrCase& Case : Cases)
    EXPECT_EQ(FString(Case.Text).InStr(Case.Sub, Case.FromRight, Case.IgnoreCase), Case.Expected)
        << Case.Text << " / " << Case.Sub << " right " << Case.FromRight << " icase " << Case.IgnoreCase;
}

TEST(StringTest, Split) {
  FString L("untouched"), R("untouched");
  EXPECT_FALSE(FString("a=b").Split(":", &L, &R));
  EXPECT_STREQ(*L, "untouched");
  EXPECT_TRUE(FString("a=b=c").Split("=", &L, &R));
  EXPECT_STREQ(*L, "a");
  EXPECT_STREQ(*R, "b=c");
  EXPECT_TRUE(FString("a=b=c").Split("=", &L, &R, 1));
  EXPECT_STREQ(*L, "a=b");
  EXPECT_STREQ(*R, "c");
  EXPECT_TRUE(FString("key::value").Split("::", nullptr, &R));
  EXPECT_STREQ(*R, "value");
  FString Self("x.y");
  EXPECT_TRUE(Self.Split(".", &Self, nullptr));
  EXPECT_STREQ(*Self, "x");
}

struct FLineSplitCase {
  const char* Text;
  std::vector<std::string> Expected;
};

// A separator at the very start of the remaining text does not split it. In the second case the
// first piece is "a"; what remains starts with a newline and becomes the last piece whole. A
// separator at the end leaves an empty remainder, which is added as a piece of its own.
TEST(StringTest, ParseIntoArrayAtNewlines) {
  const FLineSplitCase Cases[] = {
      {"a\nb\n", {"a", "b", ""}},
      {"a\n\nb", {"a", "\nb"}},
      {"\nx", {"\nx"}},
      {"", {""}},
      {"one", {"one"}},
  };
  for (const FLineSplitCase& Case : Cases) {
    TArray<FString> Out;
    // Items already in the array stay in front, and the returned count includes them.
    Out.AddItem(FString("kept"));
    EXPECT_EQ(FString(Case.Text).ParseIntoArray("\n", &Out), (INT)Case.Expected.size() + 1);
    std::vector<std::string> Expected = Case.Expected;
    Expected.insert(Expected.begin(), "kept");
    EXPECT_EQ(Strings(Out), Expected);
  }
}

TEST(StringTest, CaseConversions) {
  // Caps and Locs change ASCII letters and leave the bytes from 0x80 up alone. CapsL also converts
  // high bytes, by differing distances: 0xE9 drops by 0x20 to 0xC9, 0x9A by 0x10 to 0x8A and 0xFF
  // by 0x60 to 0x9F, while 0xF7 and 0xDF stay.
  const FString S("aZ\xE9\xF7\xFF\x9A\xDF-1");
  EXPECT_STREQ(*S.Caps(), "AZ\xE9\xF7\xFF\x9A\xDF-1");
  EXPECT_STREQ(*S.Locs(), "az\xE9\xF7\xFF\x9A\xDF-1");
  EXPECT_STREQ(*S.CapsL(), "AZ\xC9\xF7\x9F\x8A\xDF-1");
  EXPECT_STREQ(*FString("\x9C\x9E\xE0\xFE").CapsL(), "\x8C\x8E\xC0\xDE");
}

TEST(StringTest, PrintfProducesTheWholeText) {
  const std::string Long(10000, 'q');
  const FString S = FString::Printf("<%s>%d", Long.c_str(), 42);
  EXPECT_EQ(S.Len(), 10004);
  EXPECT_EQ(S.GetCharArray().Num(), 10005);
  EXPECT_EQ(std::string(*S), "<" + Long + ">42");
  EXPECT_EQ(FString::Printf("%s", "").GetCharArray().Num(), 0);
  // 2.25 is exact in binary and lies halfway, so one decimal rounds to the even digit, 2.2, before
  // zeros pad it to five places.
  EXPECT_STREQ(*FString::Printf("%05.1f|%-3s|%x", 2.25, "a", 255), "002.2|a  |ff");
}

// --- Character utilities ---

struct FCompareCase {
  const char *A, *B;
  INT N, Stricmp, Strnicmp;
};

// Case is ignored when looking for the first difference, but the result is computed from the
// characters as written. So "a" against "B" gives 97 - 66 = 31, and the sign does not follow the
// alphabet. Characters count as signed: 0xE9 is -23, which gives -120 against "a". High bytes are
// not folded, so 0xC9 and 0xE9 differ by -32. A limit of zero or less compares nothing.
TEST(CharUtilsTest, CaseInsensitiveCompareReturnsTheRawDifference) {
  const FCompareCase Cases[] = {
      {"a", "B", 5, 97 - 66, 97 - 66},
      {"abc", "ABC", 5, 0, 0},
      {"abcd", "ABCx", 3, 'd' - 'x', 0},
      {"ab", "abc", 5, -'c', -'c'},
      {"x", "y", 0, -1, 0},
      {"\xE9", "a", 5, (SBYTE)0xE9 - 'a', (SBYTE)0xE9 - 'a'},
      {"\xC9", "\xE9", 5, (SBYTE)0xC9 - (SBYTE)0xE9, (SBYTE)0xC9 - (SBYTE)0xE9},
  };
  for (const FCompareCase& Case : Cases) {
    EXPECT_EQ(appStricmp(Case.A, Case.B), Case.Stricmp) << Case.A << " vs " << Case.B;
    EXPECT_EQ(appStrnicmp(Case.A, Case.B, Case.N), Case.Strnicmp) << Case.A << " vs " << Case.B << " n " << Case.N;
  }
  EXPECT_EQ(appStrnicmp("abc", "xyz", -1), 0);
}

// This machine has one floating-point precision: asking for single precision
// leaves double arithmetic as it was.
TEST(CharUtilsTest, SettingTheFPUPrecisionChangesNothing) {
  // Volatile keeps the sum from being worked out at compile time. Single precision has steps of
  // about 1.2e-7 at 1, so 1e-12 would vanish there, while double keeps it.
  volatile double Small = 1e-12;
  for (EFPUPrecisionMode Mode : {FPU_Precision_Single, FPU_Precision_Double}) {
    appSetFPUPrecisionMode(Mode);
    EXPECT_NE(1.0 + Small, 1.0) << Mode;
    appRestoreDefaultFPUPrecision();
  }
}

TEST(CharUtilsTest, Searches) {
  const char* Text = "-x INI=a.ini";
  // A match has to begin a word: "MYINI" fails because a letter stands before the pattern. After
  // such a miss the search goes on, so "aini=1 ini=2" finds the second one.
  EXPECT_EQ(appStrfind(Text, "ini="), Text + 3);
  EXPECT_EQ(appStrfind("MYINI=a.ini", "INI="), nullptr);
  // Only letters and digits join words; the underscore and the dot do not.
  EXPECT_STREQ(appStrfind("my_ini=1", "INI="), "ini=1");
  EXPECT_STREQ(appStrfind("a.ini=1 ini=2", "INI="), "ini=1 ini=2");
  EXPECT_STREQ(appStrfind("aini=1 ini=2", "INI="), "ini=2");
  EXPECT_STREQ(appStrfind("x=1 -y", "y"), "y");
  EXPECT_EQ(appStrfind("abc", ""), nullptr);
  EXPECT_STREQ(appStristr("Hello World", "WORLD"), "World");
  EXPECT_EQ(appStristr("Hello", "HelloX"), nullptr);
  EXPECT_STREQ(appStristr("Hello", ""), "Hello");
}

TEST(CharUtilsTest, FileExtensions) {
  // The directory part has to be removed before the dot is looked for; otherwise "dir.x/file"
  // would give "x/file". A name without a dot comes back whole.
  const std::pair<const char*, const char*> Cases[] = {
      {"../Maps/Foo.u", "u"}, {"C:Foo.txt", "txt"}, {"Textures/Stone", "Stone"}, {"a.b.c", "c"}, {"dir.x/file", "file"},
      {"", ""},
  };
  for (auto [Name, Ext] : Cases)
    EXPECT_STREQ(appFExt(Name), Ext) << Name;
}

// Both functions return memory that later calls share, so a result has to be used or copied before
// the next call: the pointers from appItoa(5) and appItoa(7) are the same. Lengths for appSpc are
// clamped to the range 0 to 255.
TEST(CharUtilsTest, SpcAndItoaUseSharedBuffers) {
  const char* First = appSpc(3);
  EXPECT_STREQ(First, "   ");
  const_cast<char*>(First)[0] = '#'; // a rewrite would restore the space
  EXPECT_EQ(appSpc(3), First);
  EXPECT_STREQ(appSpc(3), "#  ");
  EXPECT_STREQ(appSpc(0), "");
  EXPECT_EQ(strlen(appSpc(255)), 255u);
  EXPECT_EQ(strlen(appSpc(1000)), 255u);
  EXPECT_STREQ(appSpc(-4), "");

  EXPECT_STREQ(appItoa(-2147483647 - 1), "-2147483648");
  EXPECT_STREQ(appItoa(0), "0");
  EXPECT_EQ(appItoa(5), appItoa(7));
}

TEST(CharUtilsTest, CopiesAndFormattingNeverPassTheBuffer) {
  char Buffer[8];
  memset(Buffer, 'X', sizeof(Buffer));
  // The size is that of the whole buffer, so 4 leaves three characters and a terminator. Shorter
  // texts are padded with zeros up to the size.
  appStrncpy(Buffer, "abcdefghij", 4);
  EXPECT_STREQ(Buffer, "abc");
  EXPECT_EQ(Buffer[4], 'X');
  appStrncpy(Buffer, "ab", 6);
  EXPECT_EQ(memcmp(Buffer, "ab\0\0\0\0XX", 8), 0);

  char Guarded[12];
  memset(Guarded, 'G', sizeof(Guarded));
  // The result is the number of characters stored, 7, and not the 12 of the full text that C's
  // snprintf would return. With a size of zero not even a terminator is written.
  EXPECT_EQ(appSnprintf(Guarded, 8, "%s-%d", "abcdef", 12345), 7);
  EXPECT_STREQ(Guarded, "abcdef-");
  EXPECT_EQ(Guarded[8], 'G');
  EXPECT_EQ(appSnprintf(Guarded, 0, "%s", "x"), 0);
  EXPECT_EQ(Guarded[0], 'a');

  char Small[6];
  EXPECT_EQ(appSprintf(Small, "%d", 1234567), 5);
  EXPECT_STREQ(Small, "12345");
  EXPECT_EQ(appSprintf(Small, "%s", "ok"), 2);
  appStrcpy(Small, "toolong");
  EXPECT_STREQ(Small, "toolo");
  appStrcpy(Small, "ab");
  appStrcat(Small, "cdefg");
  EXPECT_STREQ(Small, "abcde");

  char Lower[] = "MiXeD\xC9";
  EXPECT_STREQ(appStrlwr(Lower), "mixed\xC9");
}

TEST(CharUtilsTest, WideConversionNarrowsToTheLowByte) {
  const UNICHAR Wide[] = {'a', 0x1262, 'c', 0};
  char Out[8];
  memset(Out, 'X', sizeof(Out));
  appStringConvert(Out, 8, Wide);
  // The literal is split because c is a hex digit and would otherwise join the escape before it.
  EXPECT_EQ(memcmp(Out, "a\x62" "c\0XXXX", 8), 0);
  appStringConvert(Out, 2, Wide);
  EXPECT_EQ(Out[0], 'a');
  EXPECT_EQ(Out[1], 0);
  EXPECT_EQ(appStrlen(Wide), 3);

  char Ansi[4] = "zz";
  appToAnsi(Ansi, 4, nullptr);
  EXPECT_STREQ(Ansi, "");
  FString Str;
  EXPECT_STREQ(appFromUnicode(Str, Wide), "abc");
  EXPECT_STREQ(appFromAnsi(Str, "x"), "x");
}

TEST(CharUtilsTest, NumbersFromText) {
  EXPECT_EQ(appAtoi("42"), 42);
  EXPECT_EQ(appAtoi("  -17xyz"), -17);
  EXPECT_EQ(appAtoi("99999999999"), 2147483647);
  EXPECT_EQ(appAtoi("-99999999999"), -2147483647 - 1);
  EXPECT_EQ(appAtoi("x"), 0);
  EXPECT_FLOAT_EQ(appAtof("1.5"), 1.5f);

  // Out of range, appStrtoi differs from appAtoi: it stops at 4294967295 and reads those bits as
  // an INT, so 5000000000 and -5000000000 both give -1. Consumed includes leading spaces and the
  // 0x prefix; without digits End stays at the start of the text.
  struct FCase {
    const char* Text;
    INT Base, Expected, Consumed;
  } Cases[] = {{"123", 10, 123, 3},       {"-5", 10, -5, 2},          {"ff", 16, 255, 2},
               {"0x10", 16, 16, 4},       {"4294967295", 10, -1, 10}, {"5000000000", 10, -1, 10},
               {"-5000000000", 10, -1, 11}, {"zz", 10, 0, 0},         {"  7 ", 10, 7, 3},
               {"- 7", 10, 0, 0}};
  for (const FCase& Case : Cases) {
    char* End = nullptr;
    EXPECT_EQ(appStrtoi(Case.Text, &End, Case.Base), Case.Expected) << Case.Text;
    EXPECT_EQ(End - Case.Text, Case.Consumed) << Case.Text;
  }
}

TEST(CharUtilsTest, TextHashFoldsAsciiOnly) {
  EXPECT_EQ(GCRCTable[0], 0u);
  EXPECT_EQ(GCRCTable[1], 0x04C11DB7u);
  EXPECT_EQ(GCRCTable[128], 0x690CE0EEu);
  EXPECT_EQ(GCRCTable[255], 0xB1F740B4u);
  EXPECT_EQ(appStrihash("abc"), 0xCDC14898u);
  EXPECT_EQ(appStrihash("ABC"), 0xCDC14898u);
  EXPECT_EQ(appStrihash(""), 0u);
  EXPECT_EQ(appStrihash("None"), 0x5CAC03F4u);
  EXPECT_NE(appStrihash("\xE9"), appStrihash("\xC9"));
}

TEST(CharUtilsTest, TextHashCarriesOnFromABeginning) {
  const char* const Texts[] = {"", "a", "Ab", "abC", "Loaded_1234", "a much longer text of many words, 0123456789"};
  for (const char* T : Texts) {
    const size_t Length = strlen(T);
    EXPECT_EQ(appStrihashRun(0, T, Length), appStrihash(T)) << T;
    // The hash value is the whole state, so a text can be cut anywhere and continued from the
    // first part's result. Both ends are included, which makes either part empty once.
    for (size_t Cut = 0; Cut <= Length; Cut++)
      EXPECT_EQ(appStrihashRun(appStrihashRun(0, T, Cut), T + Cut, Length - Cut), appStrihash(T)) << T << " " << Cut;
  }
  EXPECT_EQ(appStrihashRun(0, "ABC", 3), 0xCDC14898u);
  // Zeros inside the count are hashed like any other character.
  EXPECT_NE(appStrihashRun(0, "a\0b", 3), appStrihash("a"));
}

TEST(CharUtilsTest, QsortSortsAndSkipsTinyArrays) {
  INT Values[] = {3, 1, 2};
  appQsort(Values, 3, sizeof(INT), [](const void* A, const void* B) { return *(const INT*)A - *(const INT*)B; });
  EXPECT_EQ(Values[0], 1);
  EXPECT_EQ(Values[2], 3);
  appQsort(nullptr, 0, sizeof(INT), nullptr);
}

// --- Stored form ---

std::vector<BYTE> Save(FString S, INT LicenseeVer = 41) {
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  Writer.ArLicenseeVer = LicenseeVer;
  Writer << S;
  return Bytes;
}

TEST(StringArchiveTest, StoredFormIsLengthWithTerminatorThenBytes) {
  EXPECT_EQ(Save(FString()), (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(Save(FString("abc")), (std::vector<BYTE>{4, 0, 0, 0, 'a', 'b', 'c', 0}));
  EXPECT_EQ(Save(FString()), (std::vector<BYTE>{0, 0, 0, 0}));
  EXPECT_EQ(Save(FString("abc"), 32), (std::vector<BYTE>{4, 'a', 'b', 'c', 0}));
  EXPECT_EQ(Save(FString(), 32), (std::vector<BYTE>{0}));
  const std::string Long(300, 'L');
  const std::vector<BYTE> Packed = Save(FString(Long.c_str()), 32);
  // A packed first byte holds six bits of the count, plus 0x40 when more follows. 301 is 4 * 64 +
  // 45, so the two bytes are 0x6D and 4.
  ASSERT_EQ(Packed.size(), 2u + 301u);
  EXPECT_EQ(Packed[0], 0x40 | (301 & 0x3F));
  EXPECT_EQ(Packed[1], 301 >> 6);
}

TEST(StringArchiveTest, RoundTripsInBothCountForms) {
  for (INT Licensee : {32, 41})
    for (const char* Text : {"", "a", "Hello, World", "\xE9t\xE9"}) {
      std::vector<BYTE> Bytes = Save(FString(Text), Licensee);
      FTestMemoryReader Reader(Bytes);
      Reader.ArLicenseeVer = Licensee;
      FString Loaded("previous");
      Reader << Loaded;
      EXPECT_FALSE(Reader.GetError());
      EXPECT_STREQ(*Loaded, Text);
      EXPECT_EQ(Loaded.GetCharArray().Num(), *Text ? (INT)strlen(Text) + 1 : 0);
      EXPECT_EQ(Reader.Tell(), (INT)Bytes.size());
    }
}

// Built in place over memory that holds garbage: an empty string first, then
// the stored form read into it.
TEST(StringArchiveTest, ArctorBuildsAStringInPlaceFromItsStoredForm) {
  for (const char* Text : {"", "in place"}) {
    std::vector<BYTE> Bytes = Save(FString(Text));
    FTestMemoryReader Reader(Bytes);
    alignas(FString) BYTE Memory[sizeof(FString)];
    memset(Memory, 0xCD, sizeof(Memory));
    // Arctor adds no members, so the object can be used and destroyed as a plain FString. Its
    // memory is a local array, so the destructor is called by hand and nothing frees the memory
    // itself.
    static_assert(sizeof(Arctor<FString>) == sizeof(FString));
    FString* Loaded = new (Memory) Arctor<FString>(Reader);
    EXPECT_FALSE(Reader.GetError());
    EXPECT_STREQ(**Loaded, Text);
    EXPECT_EQ(Reader.Tell(), (INT)Bytes.size());
    Loaded->~FString();
  }
}

struct FLoaded {
  FString S;
  bool Error, Critical;
};

FLoaded Load(const std::vector<BYTE>& Bytes, INT MaxSize = 0) {
  FTestMemoryReader Reader(Bytes);
  Reader.ArMaxSerializeSize = MaxSize;
  // The starting text shows whether a refused load has touched the string. A MaxSize of zero sets
  // no limit.
  FLoaded Result{FString("unchanged"), false, false};
  Reader << Result.S;
  Result.Error = Reader.ArIsError;
  Result.Critical = Reader.ArIsCriticalError;
  return Result;
}

TEST(StringArchiveTest, LoadingEdgeCases) {
  // A lone terminator loads as the empty string.
  FLoaded One = Load({1, 0, 0, 0, 0});
  EXPECT_EQ(One.S.GetCharArray().Num(), 0);
  EXPECT_EQ(One.S.GetCharArray().GetData(), nullptr);
  // 16-bit characters, narrowed.
  FLoaded Wide = Load({0xFC, 0xFF, 0xFF, 0xFF, 0x41, 0x00, 0x3A, 0x26, 0x21, 0xFF, 0x00, 0x00});
  // The stored count is -4: a negative count announces 16-bit units, here four with the
  // terminator.
  ASSERT_EQ(Wide.S.GetCharArray().Num(), 4);
  EXPECT_EQ(Wide.S[0], 'A');
  EXPECT_EQ(Wide.S[1], 127);
  EXPECT_EQ(Wide.S[2], 0x21);
  EXPECT_EQ(Wide.S[3], 0);
  EXPECT_FALSE(Wide.Error);
  // The capacity is the length raised to 32 bytes.
  EXPECT_EQ(Load({3, 0, 0, 0, 'h', 'i', 0}).S.GetCharArray().ArrayMaxForMemoryTracking(), 32);
  // A stored string without its terminator still ends inside its store.
  EXPECT_STREQ(*Load({3, 0, 0, 0, 'a', 'b', 'c'}).S, "ab");
}

TEST(StringArchiveTest, OneStringReadIntoAgainHoldsEachTextInAStoreOfItsSize) {
  // Longer, shorter, past 32 bytes, back under them, empty and again: each
  // read leaves the text and a capacity of its length raised to 32 bytes.
  const std::string Long(40, 'x');
  const char* Texts[] = {"Loaded_1", "Loaded_1234", "ab", Long.c_str(), "Label_7", "", "Loaded_99"};
  std::vector<BYTE> Bytes;
  for (const char* Text : Texts) {
    const std::vector<BYTE> One = Save(FString(Text));
    Bytes.insert(Bytes.end(), One.begin(), One.end());
  }
  FTestMemoryReader Reader(Bytes);
  FString S;
  for (const char* Text : Texts) {
    Reader << S;
    ASSERT_FALSE(Reader.GetError());
    EXPECT_STREQ(*S, Text);
    const INT Num = *Text ? (INT)strlen(Text) + 1 : 0;
    EXPECT_EQ(S.GetCharArray().Num(), Num);
    EXPECT_EQ(S.GetCharArray().ArrayMaxForMemoryTracking(), (Num + 31) / 32 * 32);
  }
}

TEST(StringArchiveTest, DamagedLengthsSetTheErrorFlagAndLeaveTheString) {
  // The length has to be checked before the old text is given up. One beyond ArMaxSerializeSize
  // also raises the critical flag; one that exceeds the data or the array's limit does not. The
  // most negative length is special because its negation does not fit an INT.
  struct FCase {
    std::vector<BYTE> Bytes;
    INT MaxSize;
    bool Critical;
  } Cases[] = {
      {{10, 0, 0, 0, 'a', 'b'}, 0, false},            // longer than the bytes left
      {{0xF0, 0xFF, 0xFF, 0xFF, 'a', 0}, 0, false},   // 16 wide characters, 2 bytes
      {{0x00, 0x00, 0x00, 0x80}, 0, false},           // the most negative length
      {{0xFF, 0xFF, 0xFF, 0x7F}, 0, false},           // beyond the array's limit
      {{5, 0, 0, 0, 'a', 'b', 'c', 'd', 0}, 4, true}, // beyond ArMaxSerializeSize
      {{0xFB, 0xFF, 0xFF, 0xFF}, 4, true},            // the same for 16-bit text
  };
  for (const FCase& Case : Cases) {
    FLoaded Result = Load(Case.Bytes, Case.MaxSize);
    EXPECT_TRUE(Result.Error);
    EXPECT_EQ(Result.Critical, Case.Critical);
    EXPECT_STREQ(*Result.S, "unchanged");
  }
  // At the limit it loads.
  FLoaded AtLimit = Load({5, 0, 0, 0, 'a', 'b', 'c', 'd', 0}, 5);
  EXPECT_STREQ(*AtLimit.S, "abcd");
  EXPECT_FALSE(AtLimit.Error);
}

TEST(StringArchiveTest, CountsItsStore) {
  FString S("abc");
  FArchiveCountMem Counter;
  Counter << S;
  EXPECT_EQ(Counter.GetNum(), 4u + sizeof(FArrayBase<INT, 2147483616>));
  EXPECT_EQ(Counter.GetMax(), 32u + sizeof(FArrayBase<INT, 2147483616>));
}

} // namespace
