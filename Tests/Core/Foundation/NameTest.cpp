#include "Core/Foundation/Name.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/Map.h"
#include "Tests/Support/MemoryArchive.h"
#include "Core/Foundation/String.h"
#include "Tests/Support/CountingMalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {


struct FBuiltin {
  INT Index;
  const char* Text;
  bool Keyword;
};
const FBuiltin Builtins[] = {
#define NAME_ENTRY(Index, Text, Keyword) {Index, #Text, (Keyword) != 0},
#include "Core/Foundation/BuiltinNames.inc"
#undef NAME_ENTRY
};

// Keywords by the index rule: "None", 80-135 except "Begin", 600-732.
bool IsKeywordIndex(INT Index) { return Index == 0 || (Index >= 80 && Index <= 135 && Index != 100) || (Index >= 600 && Index <= 732); }

std::string Text(FName N) {
  const TCHAR* T = *N;
  return T ? std::string(T) : std::string("<null>");
}

class NameTest : public testing::Test {
protected:
  FCountingMalloc Counting;
  FMalloc* SavedMalloc = nullptr;

  void SetUp() override {
    SavedMalloc = GMalloc;
    GMalloc = &Counting;
    FName::StaticInit();
  }
  void TearDown() override {
    FName::StaticExit();
    EXPECT_EQ(Counting.Live, 0) << "blocks left after StaticExit";
    GMalloc = SavedMalloc;
  }

  // A name that certainly is not in the table yet.
  static FName NewName(const std::string& Base, INT i) { return FName((Base + std::to_string(i) + "x").c_str(), NameFindOrAdd); }
};

TEST_F(NameTest, StartUpPlacesEveryBuiltinNameAtItsIndex) {
  ASSERT_EQ(ARRAY_COUNT(Builtins), 368u);
  EXPECT_EQ(FName::Names.Num(), 919);
  EXPECT_EQ(FName::Names.NamesBank.Num(), 1);
  EXPECT_EQ(FName::Available.Num(), 0);
  std::vector<bool> Listed(919, false);
  INT Keywords = 0;
  for (const FBuiltin& B : Builtins) {
    SCOPED_TRACE(B.Text);
    Listed[B.Index] = true;
    EXPECT_EQ(B.Keyword, IsKeywordIndex(B.Index));
    const FName N(B.Text, NameFindOnly);
    EXPECT_EQ(N.GetIndex(), B.Index);
    EXPECT_EQ(Text(FName((EName)B.Index)), B.Text);
    EXPECT_TRUE(FName::IsValid(B.Index));
    const DWORD Expected = NAMEFLAG_Native | (B.Keyword ? NAMEFLAG_Keyword : 0);
    EXPECT_EQ(N.GetFlags(), Expected);
    Keywords += B.Keyword;
  }
  EXPECT_EQ(Keywords, 128);
  for (INT i = 0; i < 919; i++) {
    if (Listed[i])
      continue;
    SCOPED_TRACE(i);
    EXPECT_FALSE(FName::IsValid(i));
    EXPECT_EQ(FName::GetEntry(i), nullptr);
    EXPECT_EQ(*FName((EName)i), nullptr);
    EXPECT_EQ(FName::Names(i).HashNext, -1);
    EXPECT_EQ(FName::Names(i).Number, -1);
  }
  EXPECT_EQ(FName::Available.Num(), 0);
}

TEST_F(NameTest, LookupIgnoresCaseAndKeepsTheStoredForm) {
  const FName Tick("TICK", NameFindOnly);
  EXPECT_EQ(Tick.GetIndex(), 336);
  EXPECT_EQ(Tick, NAME_Tick);
  EXPECT_EQ(Text(Tick), "Tick");
  EXPECT_EQ(FName("none", NameFindOrAdd), NAME_None);
  EXPECT_EQ(FName::Names.Num(), 919);
}

// Texts of every length up to 24 (whole eight-character words and the rest),
// with and without a number: found again in any letter case, and not by a
// text that differs in one character, in the number or in its digits' form.
TEST_F(NameTest, LookupComparesTextsOfEveryLengthWhole) {
  const std::string Letters = "@qWeRtYuIoPaSdFgHjKlZxCv";  // no built-in name starts with @
  auto Upper = [](std::string T) {
    for (char& C : T) C = char(toupper((unsigned char)C));
    return T;
  };
  for (size_t Length = 1; Length <= Letters.size(); Length++) {
    for (const char* Suffix : {"", "_7", "_1234567"}) {
      const std::string Base = Letters.substr(0, Length);
      const std::string Whole = Base + Suffix;
      const FName Made(Whole.c_str(), NameFindOrAdd);
      ASSERT_NE(Made, NAME_None) << Whole;
      EXPECT_EQ(FName(Upper(Whole).c_str(), NameFindOnly), Made) << Whole;
      EXPECT_EQ(Text(Made), Whole);
      for (size_t At = 0; At < Whole.size(); At++) {
        std::string Other = Whole;
        Other[At] = '#';
        EXPECT_EQ(FName(Other.c_str(), NameFindOnly), NAME_None) << Whole << " / " << Other;
      }
      EXPECT_EQ(FName((Whole + "0").c_str(), NameFindOnly), NAME_None) << Whole;
      if (std::string(Suffix) == "_7") {
        EXPECT_EQ(FName((Base + "_8").c_str(), NameFindOnly), NAME_None) << Whole;
        EXPECT_EQ(FName((Base + "_07").c_str(), NameFindOnly), NAME_None) << Whole;
      }
    }
  }
}

// Texts that differ only in a character's 0x20 bit, where the characters are
// not letters ('@' and '`', '[' and '{', '_' and DEL, digits and control
// characters), are different names: short and long, with and without a number.
TEST_F(NameTest, TextsDifferingInTheCaseBitOfOtherCharactersStayApart) {
  const std::pair<char, char> Twins[] = {{'@', '`'}, {'[', '{'}, {'_', '\x7f'}, {'1', '\x11'}, {'.', '\x0e'}};
  for (const auto& [A, B] : Twins)
    for (const std::string Frame : {"Xy?", "LongerFrame?Text", "Frame?_12", "Quite?LongFrame_345"}) {
      std::string TextA = Frame, TextB = Frame;
      TextA[Frame.find('?')] = A;
      TextB[Frame.find('?')] = B;
      const FName NameA(TextA.c_str(), NameFindOrAdd);
      EXPECT_EQ(FName(TextB.c_str(), NameFindOnly), NAME_None) << TextA << " / " << TextB;
      const FName NameB(TextB.c_str(), NameFindOrAdd);
      EXPECT_NE(NameA, NameB) << TextA;
      EXPECT_EQ(FName(TextA.c_str(), NameFindOnly), NameA) << TextA;
      EXPECT_EQ(FName(TextB.c_str(), NameFindOnly), NameB) << TextB;
    }
}

// FindUndotted answers as a find-only look-up of a text without a '.', and
// gives "None" with HasDot set for a text with one, whether or not the table
// holds that text.
TEST_F(NameTest, FindUndottedAnswersAsFindOnlyAndTellsTheDot) {
  for (const char* Held : {"Held", "Held.Path", "Held_12", "Held.Path_12", "LongHeldNameWithoutDots_7", "Pkg.Group.Obj",
                           "Twin@Text", "Twin`Text"})
    FName(Held, NameFindOrAdd);
  const char* const Texts[] = {"Held",        "HELD",           "held.path",    "Held.Path_12", "Held_12",
                               "Held_13",     "Held.Path_13",   "Missing",      "Missing.Path", ".",
                               "Pkg.Group.Obj", "pkg.group.OBJ", "LongHeldNameWithoutDots_7", "longheldnamewithoutdots_7",
                               "LongHeldNameWithoutDots.7", "None", "Twin@Text", "Twin`Text", "TWIN`TEXT", "Twin{Text"};
  for (const char* Text : Texts) {
    bool HasDot = false;
    const FName Found = FName::FindUndotted(Text, strlen(Text), &HasDot);
    const bool Dotted = strchr(Text, '.') != nullptr;
    EXPECT_EQ(HasDot, Dotted) << Text;
    EXPECT_EQ(Found, Dotted ? FName(NAME_None) : FName(Text, NameFindOnly)) << Text;
  }
  bool HasDot = true;
  EXPECT_EQ(FName::FindUndotted("", 0, &HasDot), NAME_None);
  EXPECT_FALSE(HasDot);
}

// Texts of up to 16 characters and longer ones, with numbers of up to ten
// digits: found in any letter case, also after UpdateName rewrote the case of
// their base text, and not by a near miss of the number.
TEST_F(NameTest, ShortAndLongTextsWithLongNumbersFindTheirNames) {
  auto Upper = [](std::string T) {
    for (char& C : T) C = char(toupper((unsigned char)C));
    return T;
  };
  const char* const Wholes[] = {"@q",         "Abcdefgh",          "Abcdefghi",         "Abcd_1234567890",
                               "Abcd_2147483647", "ExactlySixteen16", "SeventeenChars_17", "Abcdefghijkl_1234567890",
                               "Abcdefghijklmnopqrstuvwxyz_12345678"};
  for (const char* Whole : Wholes) {
    const FName Made(Whole, NameFindOrAdd);
    ASSERT_NE(Made, NAME_None) << Whole;
    EXPECT_EQ(FName(Upper(Whole).c_str(), NameFindOnly), Made) << Whole;
    FName::UpdateName(Upper(Whole).c_str());
    EXPECT_EQ(FName(Whole, NameFindOnly), Made) << Whole;
    EXPECT_EQ(Text(Made), Upper(Whole)) << Whole;
    FName::UpdateName(Whole);
    std::string Next = Whole;
    Next.back() = Next.back() == '9' ? '8' : char(Next.back() + 1);
    EXPECT_EQ(FName(Next.c_str(), NameFindOnly), NAME_None) << Next;
    EXPECT_EQ(FName((std::string(Whole) + "0").c_str(), NameFindOnly), NAME_None) << Whole;
  }
}

TEST_F(NameTest, EmptyAndMissingTextsGiveNone) {
  for (EFindName Mode : {NameFindOnly, NameFindOrAdd, NameFindOrAddNative}) {
    SCOPED_TRACE(Mode);
    EXPECT_EQ(FName("", Mode).GetIndex(), 0);
    EXPECT_EQ(FName(nullptr, Mode).GetIndex(), 0);
  }
  EXPECT_EQ(FName("NotThereYet", NameFindOnly).GetIndex(), 0);
  EXPECT_EQ(FName::Names.Num(), 919);
}

TEST_F(NameTest, InvalidIndicesAndNewNames) {
  EXPECT_FALSE(FName::IsValid(17));
  EXPECT_FALSE(FName::IsValid(-1));
  EXPECT_FALSE(FName::IsValid(919));
  EXPECT_EQ(*FName((EName)1000), nullptr);
  const FName First("MyFirstName");
  EXPECT_EQ(First.GetIndex(), 919);
  EXPECT_EQ(FName("MySecondName").GetIndex(), 920);
  EXPECT_EQ(FName("MYFIRSTNAME", NameFindOnly), First);
  EXPECT_EQ(Text(First), "MyFirstName");
  EXPECT_EQ(First.GetFlags(), 0u);
  EXPECT_EQ(FName::Names.Num(), 921);
}

struct FSplitCase {
  const char* Text;
  bool Split;
  INT Pivot;
  INT Number;
};

TEST_F(NameTest, TextsSplitIntoBaseAndNumber) {
  const FSplitCase Cases[] = {
      {"Pawn_12", true, 5, 12},
      {"Probe58", true, 5, 58},
      {"Name007", true, 6, 7},
      {"Name0", false, 0, -1},
      {"Name000", false, 0, -1},
      {"abc12", false, 0, -1},     // base shorter than 4
      {"abcd1", true, 4, 1},
      {"1234", false, 0, -1},      // digits only
      {"Pawn", false, 0, -1},
      {"Pawn_0010", true, 7, 10},
      {"Foo_1234567", true, 4, 1234567},
      {"Foo_2147483647", true, 4, 2147483647},
      {"Foo_2147483648", false, 0, -1},     // would saturate
      {"Foo_99999999999", false, 0, -1},    // 11 digits
      {"Foo_0000000000001", true, 16, 1},   // leading zeros belong to the base
      {"Foo_1000000000000000000001", false, 0, -1},          // 22 digits
      {"Foo_000000000000000000002147483647", true, 24, 2147483647},  // ten digits after twenty zeros
  };
  for (const FSplitCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    INT Pivot = -5;
    EXPECT_EQ(FindStringPivotPoint(C.Text, (INT)strlen(C.Text), &Pivot) != 0, C.Split);
    if (C.Split) {
      EXPECT_EQ(Pivot, C.Pivot);
    }
    const FName N(C.Text);
    const FNameEntry* E = FName::GetEntry(N.GetIndex());
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->Number, C.Number);
    EXPECT_EQ(std::string(E->BaseText), C.Split ? std::string(C.Text, (size_t)C.Pivot) : std::string(C.Text));
    EXPECT_EQ(Text(N), C.Text);  // composes back to the same text
    EXPECT_EQ(FName(C.Text, NameFindOnly), N);
  }
}

TEST_F(NameTest, NumberedNamesShareTheirBaseText) {
  const FName A("Pawn_12"), B("Pawn_13"), C("Pawn_");
  EXPECT_NE(A, B);
  EXPECT_EQ(Text(A), "Pawn_12");
  EXPECT_EQ(Text(B), "Pawn_13");
  EXPECT_EQ(FName::GetEntry(A.GetIndex())->BaseText, FName::GetEntry(B.GetIndex())->BaseText);
  EXPECT_EQ(FName::GetEntry(C.GetIndex())->BaseText, FName::GetEntry(A.GetIndex())->BaseText);
  EXPECT_EQ(FName::GetEntry(NAME_Probe4)->BaseText, FName::GetEntry(NAME_Probe58)->BaseText);
  EXPECT_EQ(FName::GetEntry(NAME_Probe5)->Number, 5);
}

TEST_F(NameTest, FirstLetterCaseStaysUntilUpdateName) {
  const FName Foo1("Foo_1"), Foo2("FOO_2");
  EXPECT_EQ(Text(Foo2), "Foo_2");
  EXPECT_EQ(Text(FName("fOO_1")), "Foo_1");
  FName::UpdateName("FOO_1");
  EXPECT_EQ(Text(Foo1), "FOO_1");
  EXPECT_EQ(Text(Foo2), "FOO_2");
  // Both hashes ignore case: the names are still found.
  EXPECT_EQ(FName("foo_2", NameFindOnly), Foo2);
  // Whole texts, and a name that did not exist yet.
  FName::UpdateName("brandNEWname");
  EXPECT_EQ(Text(FName("BRANDNEWNAME", NameFindOnly)), "brandNEWname");
  FName::UpdateName("BrandNewName");
  EXPECT_EQ(Text(FName("brandnewname", NameFindOnly)), "BrandNewName");
}

TEST_F(NameTest, UpdateNameRewritesLongTextsWholeAndInBounds) {
  std::string Lower(300, 'a'), Upper(300, 'A');
  Lower += "_77";
  Upper += "_77";
  const FName N(Lower.c_str());
  FName::UpdateName(Upper.c_str());
  EXPECT_EQ(Text(N), Upper);
  EXPECT_EQ(strlen(FName::GetEntry(N.GetIndex())->BaseText), 301u);
  // An entry whose text differs is left alone.
  FNameEntry* E = FName::GetEntry(N.GetIndex());
  E->UpdateName("zzz");
  EXPECT_EQ(Text(N), Upper);
}

TEST_F(NameTest, DeletedIndicesAreReusedLastFreedFirst) {
  const FName A("DeleteMeA"), B("DeleteMeB");
  const INT IndexA = A.GetIndex(), IndexB = B.GetIndex();
  FName::DeleteEntry(IndexA);
  FName::DeleteEntry(IndexB);
  EXPECT_FALSE(FName::IsValid(IndexA));
  EXPECT_EQ(FName("DeleteMeA", NameFindOnly), NAME_None);
  EXPECT_EQ(FName::Available.Num(), 2);
  EXPECT_EQ(FName("ReusedFirst").GetIndex(), IndexB);
  EXPECT_EQ(FName("ReusedSecond").GetIndex(), IndexA);
  EXPECT_EQ(FName("ThenGrows").GetIndex(), 921);
  EXPECT_EQ(Text(FName((EName)IndexA)), "ReusedSecond");
  // Deleting what is not a live entry changes nothing.
  FName::DeleteEntry(17);
  FName::DeleteEntry(IndexA + 100000);
  EXPECT_EQ(FName::Available.Num(), 0);
}

TEST_F(NameTest, DeletingFromTheMiddleOfAChainKeepsTheOthers) {
  // Three texts in one bucket.
  std::vector<std::string> Same;
  const DWORD Bucket = appStrihash("Chain0") & 4095;
  for (INT i = 0; Same.size() < 3 && i < 1000000; i++) {
    const std::string T = "Chain" + std::to_string(i) + "q";
    if ((appStrihash(T.c_str()) & 4095) == Bucket)
      Same.push_back(T);
  }
  ASSERT_EQ(Same.size(), 3u);
  std::vector<FName> Names;
  for (const std::string& T : Same)
    Names.push_back(FName(T.c_str()));
  for (INT Victim : {1, 0, 2}) {
    FName::DeleteEntry(Names[Victim].GetIndex());
    for (size_t i = 0; i < Same.size(); i++) {
      if (!FName::IsValid(Names[i].GetIndex()))
        EXPECT_EQ(FName(Same[i].c_str(), NameFindOnly), NAME_None);
      else
        EXPECT_EQ(FName(Same[i].c_str(), NameFindOnly), Names[i]);
    }
  }
  for (const FName& N : Names)
    EXPECT_FALSE(N.IsValid());
}

TEST_F(NameTest, NativeModeMarksNewAndExistingNames) {
  const FName Plain("PlainName");
  EXPECT_EQ(Plain.GetFlags() & NAMEFLAG_Native, 0u);
  EXPECT_EQ(FName("PLAINNAME", NameFindOrAddNative), Plain);
  EXPECT_EQ(Plain.GetFlags() & NAMEFLAG_Native, NAMEFLAG_Native);
  EXPECT_EQ(FName::Names(Plain.GetIndex()).Flags, 0x80);
  const FName Native("NativeName", FNAME_Intrinsic);
  EXPECT_EQ(Native.GetFlags(), NAMEFLAG_Native);
}

TEST_F(NameTest, FlagsAccessTranslatesThroughTheMap) {
  const FName N("FlagHolder");
  N.SetFlags(NAMEFLAG_Unreachable | NAMEFLAG_Suppress | 0x00000001);
  EXPECT_EQ(N.GetFlags(), NAMEFLAG_Unreachable | NAMEFLAG_Suppress);
  EXPECT_EQ(FName::Names(N.GetIndex()).Flags, 0x01 | 0x08);
  N.ClearFlags(NAMEFLAG_Unreachable);
  EXPECT_EQ(N.GetFlags(), NAMEFLAG_Suppress);
  FName((EName)17).SetFlags(NAMEFLAG_Suppress);  // blank entry: nothing happens
  EXPECT_EQ(FName::Names(17).Flags, 0);
}

TEST(NameFlagMapTest, TranslatesBothWays) {
  const struct {
    DWORD Object;
    BYTE Name;
  } Rows[] = {{0x00000002, 0x01}, {0x00000010, 0x02}, {0x00000400, 0x04}, {0x00001000, 0x08},
              {0x00010000, 0x10}, {0x00020000, 0x20}, {0x00040000, 0x40}, {0x04000000, 0x80}};
  DWORD AllObject = 0;
  for (const auto& R : Rows) {
    EXPECT_EQ(FNameEntry::TranslateFlagsToFNameSpace(R.Object), R.Name);
    EXPECT_EQ(FNameEntry::TranslateFlagsToObjectSpace(R.Name), R.Object);
    AllObject |= R.Object;
  }
  EXPECT_EQ(FNameEntry::TranslateFlagsToFNameSpace(0xFFFFFFFF), 0xFF);
  EXPECT_EQ(FNameEntry::TranslateFlagsToObjectSpace(0xFF), AllObject);
  EXPECT_EQ(FNameEntry::TranslateFlagsToFNameSpace(~AllObject), 0);
}

TEST_F(NameTest, SafeSuppressedNeedsTableIndexAndFlag) {
  EXPECT_FALSE(FName::SafeSuppressed(NAME_Log));
  FName(NAME_Log).SetFlags(NAMEFLAG_Suppress);
  EXPECT_TRUE(FName::SafeSuppressed(NAME_Log));
  EXPECT_FALSE(FName::SafeSuppressed(NAME_Init));
  EXPECT_FALSE(FName::SafeSuppressed((EName)1000));
  EXPECT_FALSE(FName::SafeSuppressed((EName)17));
  FName(NAME_Log).ClearFlags(NAMEFLAG_Suppress);
  EXPECT_FALSE(FName::SafeSuppressed(NAME_Log));
  FName::StaticExit();
  EXPECT_FALSE(FName::SafeSuppressed(NAME_Log));
  EXPECT_EQ(FName("AfterExit").GetIndex(), 0);
  FName::StaticInit();
}

TEST_F(NameTest, SecondBankKeepsFirstBankEntriesInPlace) {
  FNameEntry* Entry919 = &FName::Names(FName("BankProbe").GetIndex());
  FNameEntry* Entry0 = FName::GetEntry(0);
  while (FName::Names.Num() < 1000)
    NewName("Filler", FName::Names.Num());
  EXPECT_EQ(FName::Names.NamesBank.Num(), 1);
  const FName Second("InTheSecondBank");
  EXPECT_EQ(Second.GetIndex(), 1000);
  EXPECT_EQ(FName::Names.NamesBank.Num(), 2);
  EXPECT_EQ(FName::Names.Num(), 1001);
  EXPECT_EQ(&FName::Names(919), Entry919);
  EXPECT_EQ(FName::GetEntry(0), Entry0);
  EXPECT_EQ(Text(FName((EName)919)), "BankProbe");
  EXPECT_EQ(FName("BankProbe", NameFindOnly).GetIndex(), 919);
  EXPECT_EQ(FName::Names.NamesBank(0)->Num(), 1000);
  EXPECT_EQ(FName::Names.NamesBank(1)->Num(), 1);
  EXPECT_EQ(FName::Names.NamesBank(1)->ArrayMaxForMemoryTracking(), 1000);
  // Chain-walking primitives across banks.
  for (INT i : {0, 336, 999, 1000}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ConvertIndexToEntry((DWORD)i), &FName::Names(i));
    EXPECT_EQ(ConvertEntryToIndex(&FName::Names(i)), i);
  }
  EXPECT_EQ(ConvertIndexToEntry((DWORD)-1), nullptr);
  EXPECT_EQ(ConvertIndexToEntry(5000), nullptr);
  EXPECT_EQ(ConvertEntryToIndex(nullptr), -1);
  FNameEntry Foreign{};
  EXPECT_EQ(ConvertEntryToIndex(&Foreign), -1);
  FNameEntry* E = ConvertIndexToEntry(1000);
  EXPECT_EQ(HashLinkListNext(E), ConvertIndexToEntry((DWORD)E->HashNext));
  EXPECT_EQ(HashLinkListNext(nullptr), nullptr);
}

// The look-up by index against the banks' own bank and slot, across bank
// edges, outside the table, and after the table is torn down and rebuilt.
TEST_F(NameTest, EntryLookupMatchesTheBanksAtEveryIndex) {
  auto ExpectLookupsMatchBanks = [] {
    const INT Count = FName::Names.Num();
    INT Expected = 0;
    for (INT b = 0; b < FName::Names.NamesBank.Num(); b++)
      Expected += FName::Names.NamesBank(b)->Num();
    EXPECT_EQ(Count, Expected);
    for (INT i : {INT(0x80000000), -1000, -2}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(FName::Names.EntryAt(i), nullptr);
      EXPECT_EQ(FName::GetEntry(i), nullptr);
    }
    for (INT i = -1; i < Count + 1002; i++) {
      SCOPED_TRACE(i);
      FNameEntry* Banked = nullptr;
      if (i >= 0 && i / NAME_BANK_SIZE < FName::Names.NamesBank.Num()) {
        FNameTable::FBank& Bank = *FName::Names.NamesBank(i / NAME_BANK_SIZE);
        if (i % NAME_BANK_SIZE < Bank.Num())
          Banked = &Bank(i % NAME_BANK_SIZE);
      }
      ASSERT_EQ(FName::Names.EntryAt(i), Banked);
      if (Banked) {
        ASSERT_EQ(&FName::Names(i), Banked);
        ASSERT_EQ(FName::GetEntry(i), Banked->BaseText ? Banked : nullptr);
      }
    }
  };
  ExpectLookupsMatchBanks();
  while (FName::Names.Num() < 2 * NAME_BANK_SIZE + 1)
    NewName("Spread", FName::Names.Num());
  ExpectLookupsMatchBanks();
  // A deleted name keeps its slot: the look-up finds the entry, not a live name.
  const FName Gone = NewName("Gone", 0);
  FName::DeleteEntry(Gone.GetIndex());
  EXPECT_EQ(FName::GetEntry(Gone.GetIndex()), nullptr);
  EXPECT_NE(FName::Names.EntryAt(Gone.GetIndex()), nullptr);
  ExpectLookupsMatchBanks();
  FName::StaticExit();
  EXPECT_EQ(FName::Names.Num(), 0);
  EXPECT_EQ(FName::Names.EntryAt(0), nullptr);
  FName::StaticInit();
  ExpectLookupsMatchBanks();
  EXPECT_EQ(FName::Names.Num(), 919);
}

TEST_F(NameTest, PoolOverflowAllocatesSeparatelyAndLookupsStillWork) {
  EXPECT_EQ(StringHashTableSizeInBytes(), 884736);
  const INT NodeSize = 250 + (INT)sizeof(void*) + 2;
  const INT Count = 884736 / NodeSize + 20;
  std::vector<FName> Added;
  std::vector<std::string> Texts;
  for (INT i = 0; i < Count; i++) {
    std::string T = std::to_string(i) + "_";
    T += std::string(250 - T.size(), 'p');
    Texts.push_back(T);
    Added.push_back(FName(T.c_str()));
  }
  EXPECT_GT(gTotalStringSize, 884736);
  INT Inside = 0, Outside = 0;
  for (size_t i = 0; i < Added.size(); i++) {
    const TCHAR* Base = FName::GetEntry(Added[i].GetIndex())->BaseText;
    const bool In = (const BYTE*)Base >= StringHashBlockPtr && (const BYTE*)Base < StringHashBlockPtr + 884736;
    if (In) {
      Inside++;
      EXPECT_EQ(Outside, 0) << "a carved node after one that did not fit";
    } else {
      Outside++;
    }
    EXPECT_EQ(FName(Texts[i].c_str(), NameFindOnly), Added[i]);
    EXPECT_EQ(Text(Added[i]), Texts[i]);
  }
  EXPECT_GT(Outside, 0);
  EXPECT_GT(Inside, 3000);
  // Short texts after the overflow go to separate blocks too.
  const FName Late("LateShortName");
  const BYTE* LateBase = (const BYTE*)FName::GetEntry(Late.GetIndex())->BaseText;
  EXPECT_TRUE(LateBase < StringHashBlockPtr || LateBase >= StringHashBlockPtr + 884736);
  EXPECT_EQ(FName("Tick", NameFindOnly), NAME_Tick);
}

TEST_F(NameTest, PoolMatchesIgnoringCaseAndNeverSharesLongTexts) {
  const TCHAR* A = StringHashTableAdd("HelloWorld", 5);
  EXPECT_STREQ(A, "Hello");
  EXPECT_EQ(StringHashTableAdd("HELLO", 5), A);
  EXPECT_NE(StringHashTableAdd("Hell", 4), A);
  const std::string Long(256, 'L');
  EXPECT_NE(StringHashTableAdd(Long.c_str(), 256), StringHashTableAdd(Long.c_str(), 256));
  EXPECT_EQ(appStrnihash("HelloWorld", 5), appStrihash("hello"));
  EXPECT_EQ(appStrnihash("Hi", 10), appStrihash("HI"));
}

// The pool keeps a text's length modulo 256: a text of 260 characters must not
// answer for its first four, whichever way the four are asked for next.
TEST_F(NameTest, ATextOf256OrMoreCharactersNeverAnswersForItsStart) {
  const std::string Long = "Abcd" + std::string(256, 'x');
  EXPECT_EQ(std::string(StringHashTableAdd(Long.c_str(), (INT)Long.size())), Long);
  EXPECT_STREQ(StringHashTableAdd("Abcd", 4), "Abcd");
  // Freed indices, so that a new numbered name may take the short way.
  for (INT i = 0; i < 4; i++)
    FName::DeleteEntry(NewName("Freed_Before_Abcd_", i).GetIndex());
  for (const char* Asked : {"Abcd", "Abcd7", "Abcd1234"}) {
    SCOPED_TRACE(Asked);
    // The long text is the one the pool gave last.
    StringHashTableAdd(Long.c_str(), (INT)Long.size());
    const FName Name(Asked);
    EXPECT_EQ(Text(Name), Asked);
    EXPECT_EQ(strlen(FName::GetEntry(Name.GetIndex())->BaseText), 4u);
    EXPECT_EQ(FName(Asked, NameFindOnly), Name);
  }
  EXPECT_EQ(Text(FName(Long.c_str())), Long);
}

TEST_F(NameTest, NewNamesHoldTheEntryAllocateNameEntryBuilds) {
  // Appended (a literal + a moved string trips GCC 12's false -Wrestrict at -O3).
  const std::string Long63 = std::string("N").append(60, 'x').append("12");
  const std::string Long300 = std::string(298, 'y') + "45";
  const std::vector<std::string> Texts = {"Loaded_0",      "Loaded_12",  "LOADED_13", "loaded_0014", "Abc12",
                                          "Abcd12",        "Abcd",       "12345",     "Abcd00",      "Abcd2147483647",
                                          "Abcd2147483648", "Abcd12345678901", "Mixed.Dot7", Long63,   Long300};
  for (const std::string& T : Texts) {
    SCOPED_TRACE(T);
    const FName Name(T.c_str(), NameFindOrAdd);
    const FNameEntry* Entry = FName::GetEntry(Name.GetIndex());
    ASSERT_NE(Entry, nullptr);
    const FNameEntry Built = AllocateNameEntry(T.c_str(), 0, 0, 0);
    EXPECT_EQ(Entry->Number, Built.Number);
    EXPECT_EQ(Entry->Flags, Built.Flags);
    if (T.size() < 256)
      EXPECT_EQ(Entry->BaseText, Built.BaseText);  // one pooled text for both
    else
      EXPECT_STREQ(Entry->BaseText, Built.BaseText);
    EXPECT_STRCASEEQ(Text(Name).c_str(), T.c_str());
    // It heads its chain bucket and is found again in any letter case.
    EXPECT_EQ(FName::NameHash[appStrihash(T.c_str()) & (NAME_HASH_SIZE - 1)], Name.GetIndex());
    std::string Upper = T;
    for (char& C : Upper)
      C = (char)toupper((unsigned char)C);
    EXPECT_EQ(FName(Upper.c_str(), NameFindOnly), Name);
    EXPECT_EQ(FName(T.c_str(), NameFindOnly), Name);
    // The object look-ups' find sees it too, from its look-up slot.
    for (const std::string& Asked : {T, Upper}) {
      bool HasDot = false;
      const FName Found = FName::FindUndotted(Asked.c_str(), Asked.size(), &HasDot);
      EXPECT_EQ(HasDot, T.find('.') != std::string::npos);
      EXPECT_EQ(Found, HasDot ? FName(NAME_None) : Name);
    }
    // Its entry tells object look-ups whether the text needs a search for a '.'.
    EXPECT_EQ(Entry->Undotted, T.find('.') == std::string::npos) << T;
  }
  // Names sharing a base text share its pooled copy, whatever came between.
  const FName A("Shared_5"), B("Other_5"), C("SHARED_6"), D("Shared_6x");
  EXPECT_EQ(FName::GetEntry(A.GetIndex())->BaseText, FName::GetEntry(C.GetIndex())->BaseText);
  EXPECT_NE(FName::GetEntry(A.GetIndex())->BaseText, FName::GetEntry(B.GetIndex())->BaseText);
  EXPECT_STREQ(FName::GetEntry(D.GetIndex())->BaseText, "Shared_6x");
  // A name added in native mode carries the native flag.
  const FName Native("NativeNew_3", NameFindOrAddNative);
  EXPECT_TRUE(Native.GetFlags() & NAMEFLAG_Native);
  EXPECT_FALSE(FName("PlainNew_3").GetFlags() & NAMEFLAG_Native);
}

// Whether Index is a member of the chain of the bucket appStrihash gives Text.
bool InItsChain(const std::string& Text, INT Index) {
  for (INT i = FName::NameHash[appStrihash(Text.c_str()) & (NAME_HASH_SIZE - 1)]; i != INDEX_NONE; i = FName::Names(i).HashNext)
    if (i == Index)
      return true;
  return false;
}

TEST_F(NameTest, RunsOfNumberedNamesOfOneBaseHoldWhatEachNameAloneWould) {
  // Freed indices to take, as after a collection.
  std::vector<INT> Freed;
  for (INT i = 0; i < 400; i++)
    Freed.push_back(NewName("Freed_", i).GetIndex());
  for (INT Index : Freed)
    FName::DeleteEntry(Index);
  std::vector<std::pair<std::string, FName>> Added;
  // Bases ending in zeros keep them (the number starts at its first digit that
  // is not one), however many zeros and digits together.
  for (const std::string Base : {"Abcd", "Run_", "Dot.Base_", "Longer_Base_15_", "Zero0", "Abcdefgh", "Pad_0000", "Ab000000",
                                 "Z0000000000"}) {
    // The pool's last text is the base, as a run of one kind leaves it.
    FName((Base + "1").c_str());
    for (const char* Digits : {"1", "9", "10", "42", "100", "909", "1234", "9999", "10000", "54321", "102030", "999999",
                               "1000000", "9876543", "007", "0120", "5000", "12345678"}) {
      const std::string T = Base + Digits;
      if (T.size() > 18)
        continue;
      SCOPED_TRACE(T);
      const EFindName Mode = T.size() % 3 ? NameFindOrAdd : NameFindOrAddNative;
      const FName Name(T.c_str(), Mode);
      const FNameEntry* Entry = FName::GetEntry(Name.GetIndex());
      ASSERT_NE(Entry, nullptr);
      const FNameEntry Built = AllocateNameEntry(T.c_str(), 0, Mode == NameFindOrAddNative ? NAMEFLAG_Native : 0, 0);
      EXPECT_EQ(Entry->Number, Built.Number);
      EXPECT_EQ(Entry->BaseText, Built.BaseText);
      EXPECT_EQ(Entry->Flags, Built.Flags);
      EXPECT_EQ(Text(Name), T);
      EXPECT_EQ(FName::NameHash[appStrihash(T.c_str()) & (NAME_HASH_SIZE - 1)], Name.GetIndex());
      const bool Dotted = T.find('.') != std::string::npos;
      EXPECT_EQ(Entry->Undotted, !Dotted);
      EXPECT_EQ(FName::NamesNoObject(Name.GetIndex()), !Dotted);
      std::string Upper = T;
      for (char& C : Upper)
        C = (char)toupper((unsigned char)C);
      for (const std::string& Asked : {T, Upper}) {
        EXPECT_EQ(FName(Asked.c_str(), NameFindOnly), Name);
        bool HasDot = false;
        EXPECT_EQ(FName::FindUndotted(Asked.c_str(), Asked.size(), &HasDot), Dotted ? FName(NAME_None) : Name);
        EXPECT_EQ(HasDot, Dotted);
      }
      Added.push_back({T, Name});
    }
  }
  // A base whose letter case is rewritten while the pool's last text: later
  // names of the run take its new case.
  FName("CaseRun_1");
  FName::UpdateName("CASERUN_1");
  for (INT i = 2; i < 40; i++) {
    const std::string T = "CaseRun_" + std::to_string(i);
    const FName Name(T.c_str());
    EXPECT_EQ(Text(Name), "CASERUN_" + std::to_string(i));
    EXPECT_EQ(FName(T.c_str(), NameFindOnly), Name);
    bool HasDot = true;
    EXPECT_EQ(FName::FindUndotted(Text(Name).c_str(), Text(Name).size(), &HasDot), Name);
    EXPECT_FALSE(HasDot);
    EXPECT_EQ(FName::NameHash[appStrihash(T.c_str()) & (NAME_HASH_SIZE - 1)], Name.GetIndex());
  }
  // Deleting every other one leaves the rest in their chains and found; then the rest go.
  for (size_t Pass = 0; Pass < 2; Pass++) {
    for (size_t i = Pass; i < Added.size(); i += 2) {
      FName::DeleteEntry(Added[i].second.GetIndex());
      EXPECT_EQ(FName(Added[i].first.c_str(), NameFindOnly), FName(NAME_None)) << Added[i].first;
      EXPECT_FALSE(InItsChain(Added[i].first, Added[i].second.GetIndex())) << Added[i].first;
    }
    for (size_t i = 1; Pass == 0 && i < Added.size(); i += 2) {
      EXPECT_EQ(FName(Added[i].first.c_str(), NameFindOnly), Added[i].second) << Added[i].first;
      EXPECT_TRUE(InItsChain(Added[i].first, Added[i].second.GetIndex())) << Added[i].first;
    }
  }
}

TEST_F(NameTest, NewShortNamesTellTheirDotWhereverItStands) {
  // Every length up to past the short texts' 16 characters, with a '.' at
  // each place or none, with a number or without, and with a base the pool
  // already holds in another letter case.
  const FName Earlier("PREFIXBASE");
  for (size_t Length = 1; Length <= 18; Length++)
    for (size_t Dot = 0; Dot <= Length; Dot++)
      for (const char* Number : {"", "7", "1234"}) {
        std::string T = std::string("PrefixBase").substr(0, std::min<size_t>(Length, 10));
        while (T.size() < Length)
          T += char('a' + T.size() % 26);
        if (Dot < Length)
          T[Dot] = '.';
        T += Number;
        SCOPED_TRACE(T);
        const FName Name(T.c_str(), NameFindOrAdd);
        const bool Dotted = T.find('.') != std::string::npos;
        for (const std::string& Asked : {T, std::string(*Name)}) {
          bool HasDot = !Dotted;
          const FName Found = FName::FindUndotted(Asked.c_str(), Asked.size(), &HasDot);
          EXPECT_EQ(HasDot, Dotted);
          EXPECT_EQ(Found, Dotted ? FName(NAME_None) : Name);
          EXPECT_EQ(FName(Asked.c_str(), NameFindOnly), Name);
        }
      }
  EXPECT_STREQ(*Earlier, "PREFIXBASE");
}

// The split as it reads in words: the trailing digits, the base before the
// first of them that is not a zero, at most ten of them and no more than
// 2147483647, a base of at least four characters.
bool ReferenceSplit(const std::string& T, INT* Pivot, INT* Number) {
  const INT Length = (INT)T.size();
  INT RunStart = Length;
  while (RunStart > 0 && isdigit((unsigned char)T[RunStart - 1]))
    RunStart--;
  if (RunStart == Length || RunStart == 0)
    return false;
  INT P = RunStart;
  while (P < Length && T[P] == '0')
    P++;
  if (P >= Length || P < 4 || Length - P > 10)
    return false;
  const unsigned long long Value = std::stoull(T.substr(P));
  if (Value > 2147483647ull)
    return false;
  *Pivot = P;
  *Number = (INT)Value;
  return true;
}

TEST_F(NameTest, SplitsAgreeWithTheRuleOverManyTexts) {
  const char* const Bases[] = {"", "a", "abc", "Abcd", "Abcde_", "x1y", "Abcd0", "1234", "\xE9\xE9\xE9\xE9"};
  const char* const Tails[] = {"",          "0",          "00",          "1",           "7",          "01",
                               "10",        "100",        "000123",      "2147483647",  "2147483648", "9999999999",
                               "1000000000", "01000000000", "12345678901", "00000000000000000000007", "4294967296",
                               "99999999999999999999"};
  for (const char* Base : Bases)
    for (const char* Tail : Tails) {
      const std::string T = std::string(Base) + Tail;
      SCOPED_TRACE(T);
      INT Pivot = -1, RefPivot = -1, RefNumber = -1;
      const bool Split = FindStringPivotPoint(T.c_str(), (INT)T.size(), &Pivot) != 0;
      ASSERT_EQ(Split, ReferenceSplit(T, &RefPivot, &RefNumber));
      if (!Split)
        continue;
      EXPECT_EQ(Pivot, RefPivot);
      const FNameEntry Entry = AllocateNameEntry(T.c_str(), 0, 0, 0);
      EXPECT_EQ(Entry.Number, RefNumber);
      EXPECT_EQ(std::string(Entry.BaseText), T.substr(0, (size_t)RefPivot));
    }
}

// The split reads a text's last eight characters as one word: runs of
// trailing digits that end, start or fill it, a first digit that is not a
// zero at each of its places, texts shorter than it, and the characters
// beside the digits ('/' and ':', bytes whose low bits are a digit's) all
// split as the rule says.
TEST_F(NameTest, SplitsAgreeWithTheRuleAtEveryPlaceOfTheLastWord) {
  const std::string Befores[] = {"", "x", "Ab/", "Abc:", "Abcd\xB5", "Abcdefg\xF0", "Abcdefgh_", "A.b/c:d\x10" "e"};
  for (const std::string& Before : Befores)
    for (INT Zeros = 0; Zeros <= 9; Zeros++)
      for (INT Digits = 0; Digits <= 11; Digits++) {
        std::string T = Before + std::string((size_t)Zeros, '0');
        for (INT d = 0; d < Digits; d++)
          T += (char)('1' + (d * 7 + Zeros) % 9);
        if (T.empty())
          continue;
        // The same digits with a zero inside, and with a last zero.
        for (const std::string& Text : {T, T + "0", T.size() > 2 ? T.substr(0, T.size() - 2) + "0" + T.back() : T}) {
          SCOPED_TRACE(Text);
          INT Pivot = -1, RefPivot = -1, RefNumber = -1;
          const bool Split = FindStringPivotPoint(Text.c_str(), (INT)Text.size(), &Pivot) != 0;
          ASSERT_EQ(Split, ReferenceSplit(Text, &RefPivot, &RefNumber));
          const FNameEntry Entry = AllocateNameEntry(Text.c_str(), 0, 0, 0);
          if (!Split) {
            EXPECT_EQ(Entry.Number, -1);
            // The pool gives the base text in the letter case it first took.
            EXPECT_EQ(appStricmp(Entry.BaseText, Text.c_str()), 0);
            continue;
          }
          EXPECT_EQ(Pivot, RefPivot);
          EXPECT_EQ(Entry.Number, RefNumber);
          EXPECT_EQ(appStricmp(Entry.BaseText, Text.substr(0, (size_t)RefPivot).c_str()), 0);
        }
      }
}

TEST_F(NameTest, DeletedNamesAddedAgainAreFoundAndComposedAsBefore) {
  std::vector<FName> First;
  for (INT i = 0; i < 50; i++)
    First.push_back(FName(("Again_" + std::to_string(i)).c_str()));
  for (const FName& N : First)
    FName::DeleteEntry(N.GetIndex());
  for (INT i = 0; i < 50; i++) {
    const std::string T = "again_" + std::to_string(i);
    EXPECT_EQ(FName(T.c_str(), NameFindOnly), FName(NAME_None));
    const FName N(T.c_str());
    EXPECT_EQ(FName(("AGAIN_" + std::to_string(i)).c_str(), NameFindOnly), N);
    // The pooled base text keeps the letter case it was first added in.
    EXPECT_STREQ(*N, ("Again_" + std::to_string(i)).c_str());
  }
}

TEST_F(NameTest, ComposedTextsRotateThroughTheRing) {
  const FName N("RingTest_42");  // base of 9 characters: 16 bytes reserved
  const TCHAR* Ring = FNameEntry::NameRing;
  FNameEntry::NameRingCursor = 0;
  const TCHAR* Prev = *N;
  EXPECT_EQ(Prev, Ring);
  bool Wrapped = false;
  for (INT i = 0; i < 300; i++) {
    const TCHAR* Cur = *N;
    EXPECT_STREQ(Cur, "RingTest_42");
    EXPECT_LE(Cur + 16, Ring + 2239);
    if (Cur == Ring) {
      Wrapped = true;
      EXPECT_GT(Prev + 16 + 16, Ring + 2239);  // the next text would have passed 2239
    } else {
      EXPECT_EQ(Cur, Prev + 16);
    }
    Prev = Cur;
  }
  EXPECT_TRUE(Wrapped);
  // Whole texts are not composed.
  EXPECT_EQ(*FName(NAME_Tick), FName::GetEntry(NAME_Tick)->BaseText);
}

TEST_F(NameTest, LongNumbersAndLongBasesStayInsideTheRing) {
  const FName Big("Foo_2147483647");  // 4 + 10 digits + zero = 15 > 4 + 7
  const TCHAR* Ring = FNameEntry::NameRing;
  for (INT Start = 2200; Start < 2240; Start++) {
    FNameEntry::NameRingCursor = Start;
    const TCHAR* T = *Big;
    EXPECT_STREQ(T, "Foo_2147483647");
    EXPECT_LE(T + 15, Ring + 2239);
  }
  std::string LongBase(3000, 'b');
  const std::string LongText = LongBase + "_5";
  const FName Long(LongText.c_str());
  EXPECT_EQ(FName::GetEntry(Long.GetIndex())->Number, 5);
  EXPECT_EQ(Text(Long), LongText);
  EXPECT_EQ(FName(LongText.c_str(), NameFindOnly), Long);
  const std::string Edge = std::string(2232, 'e') + "_9";  // base 2233 + 7 = 2240: too big for the ring
  EXPECT_EQ(Text(FName(Edge.c_str())), Edge);
  const std::string Fits = std::string(2231, 'f') + "_9";  // base 2232 + 7 = 2239: fits at 0
  const FName FitsName(Fits.c_str());
  FNameEntry::NameRingCursor = 100;
  EXPECT_EQ(*FitsName, Ring);
  EXPECT_EQ(Text(FitsName), Fits);
}

TEST_F(NameTest, StoredFormRoundTrip) {
  const FName N("Pawn_12");
  N.SetFlags(NAMEFLAG_Native | NAMEFLAG_Suppress);
  std::vector<BYTE> Bytes;
  FTestMemoryWriter Writer(Bytes);
  Writer << FName::Names(N.GetIndex());
  const std::vector<BYTE> Expected = {8, 0, 0, 0, 'P', 'a', 'w', 'n', '_', '1', '2', 0, 0x00, 0x10, 0x00, 0x04};
  EXPECT_EQ(Bytes, Expected);

  FNameEntry Loaded{INDEX_NONE, nullptr, -1, 0x55};
  FTestMemoryReader Reader(Bytes);
  Reader << Loaded;
  EXPECT_FALSE(Reader.GetError());
  EXPECT_EQ(Loaded.Number, 12);
  EXPECT_STREQ(Loaded.Name(), "Pawn_12");
  EXPECT_EQ(Loaded.BaseText, FName::GetEntry(N.GetIndex())->BaseText);  // pooled
  EXPECT_EQ(Loaded.Flags, 0x80 | 0x08);
  EXPECT_EQ(Loaded.HashNext, INDEX_NONE);
}

// Every stored form is the bytes of the text as a string followed by the
// flags, whether the text is numbered, short, blank or longer than a loaded
// name may be.
TEST_F(NameTest, StoredFormIsTheTextAsAStringAndTheFlags) {
  const std::string Long(300, 'q');
  FNameEntry Blank{INDEX_NONE, nullptr, -1, 0x04};
  struct FCase {
    FNameEntry* Entry;
    const char* Text;
  } Cases[] = {
      {FName::GetEntry(FName("Pawn_12").GetIndex()), "Pawn_12"},
      {FName::GetEntry(FName("A").GetIndex()), "A"},
      {FName::GetEntry(FName(Long.c_str()).GetIndex()), Long.c_str()},
      {&Blank, ""},
  };
  for (const FCase& C : Cases) {
    ASSERT_NE(C.Entry, nullptr) << C.Text;
    C.Entry->Flags |= 0x08;
    std::vector<BYTE> Got, Expected;
    FTestMemoryWriter Writer(Got);
    Writer << *C.Entry;
    FTestMemoryWriter Plain(Expected);
    FString Str(C.Text);
    DWORD Flags = FNameEntry::TranslateFlagsToObjectSpace(C.Entry->Flags);
    Plain << Str << Flags;
    EXPECT_EQ(Got, Expected) << C.Text;
  }
}

// Looking many texts up at once gives what looking them up one after another
// gives, new names included (a text may find a name an earlier one added).
// With their lengths given, the texts are read side by side from one buffer,
// each followed by a digit that is not its own.
TEST_F(NameTest, LookupManyMatchesOneAtATime) {
  const std::vector<std::string> Words = {"None", "BatchNew_1", "batchnew_1", "", "Pawn", "BatchOther",
                                          "BatchNew_01", "BATCHOTHER", "BatchNew_2", "Z"};
  std::string Packed;
  std::vector<size_t> At;
  std::vector<INT> Lengths;
  for (const std::string& W : Words) {
    At.push_back(Packed.size());
    Lengths.push_back(INT(W.size()));
    Packed += W + "7";
  }
  Lengths.push_back(0);
  for (const bool GivenLengths : {false, true}) {
    std::vector<const TCHAR*> Texts, Whole;
    for (size_t i = 0; i < Words.size(); i++) {
      Texts.push_back(GivenLengths ? Packed.data() + At[i] : Words[i].c_str());
      Whole.push_back(Words[i].c_str());
    }
    Texts.push_back(nullptr);
    Whole.push_back(nullptr);
    for (EFindName Find : {NameFindOrAdd, NameFindOnly, NameFindOrAddNative}) {
      SCOPED_TRACE(GivenLengths ? "lengths given" : "lengths measured");
      std::vector<FName> Many(Texts.size());
      FName::LookupMany(Texts.data(), GivenLengths ? Lengths.data() : nullptr, INT(Texts.size()), Find, Many.data());
      std::vector<std::string> ManyTexts;
      std::vector<DWORD> ManyFlags;
      for (FName N : Many) {
        ManyTexts.push_back(Text(N));
        ManyFlags.push_back(N.GetFlags());
      }
      FName::StaticExit();
      FName::StaticInit();
      for (size_t i = 0; i < Whole.size(); i++) {
        const FName One(Whole[i], Find);
        EXPECT_EQ(One.GetIndex(), Many[i].GetIndex()) << i;
        EXPECT_EQ(Text(One), ManyTexts[i]) << i;
        EXPECT_EQ(One.GetFlags(), ManyFlags[i]) << i;
      }
      FName::StaticExit();
      FName::StaticInit();
    }
  }
}

TEST_F(NameTest, LoadedTextsAreCutTo63Characters) {
  struct {
    std::string Stored;
    std::string Loaded;
    INT Number;
  } Cases[] = {
      {std::string(100, 'x'), std::string(63, 'x'), -1},
      {std::string(60, 'y') + "_123456", std::string(60, 'y') + "_12", 12},  // the cut digits are gone
      {std::string(63, 'z'), std::string(63, 'z'), -1},
      {"", "", -1},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Stored);
    FNameEntry Source = AllocateNameEntry(C.Stored.c_str(), 0, 0x00010000 | 0x00000001, INDEX_NONE);
    std::vector<BYTE> Bytes;
    FTestMemoryWriter Writer(Bytes);
    Writer << Source;
    FNameEntry Loaded{7, nullptr, -1, 0};
    FTestMemoryReader Reader(Bytes);
    Reader << Loaded;
    ASSERT_NE(Loaded.BaseText, nullptr);
    EXPECT_EQ(std::string(Loaded.Name()), C.Loaded);
    EXPECT_EQ(Loaded.Number, C.Number);
    EXPECT_EQ(Loaded.Flags, 0x10);
    EXPECT_EQ(Loaded.HashNext, 7);
  }
}

TEST_F(NameTest, TruncatedStoredFormLoadsSafely) {
  std::vector<BYTE> Bytes = {50, 0, 0, 0, 'a', 'b'};
  FNameEntry Loaded{INDEX_NONE, nullptr, -1, 0};
  FTestMemoryReader Reader(Bytes);
  Reader << Loaded;
  EXPECT_TRUE(Reader.GetError());
  EXPECT_NE(Loaded.BaseText, nullptr);
  EXPECT_EQ(Loaded.Flags, 0);
}

TEST_F(NameTest, ExitThenInitGivesTheSameTable) {
  NewName("Extra", 1);
  FName("Extra_7");
  FName::DeleteEntry(919);
  std::vector<std::string> Before;
  for (INT i = 0; i < 919; i++)
    Before.push_back(Text(FName((EName)i)));
  FName::StaticExit();
  EXPECT_FALSE(FName::Initialized);
  EXPECT_EQ(FName::Names.Num(), 0);
  EXPECT_EQ(FName::Available.Num(), 0);
  EXPECT_EQ(StringHashBlockPtr, nullptr);
  EXPECT_EQ(Counting.Live, 0);
  FName::StaticInit();
  const INT PoolAfterInit = gTotalStringSize;
  EXPECT_TRUE(FName::Initialized);
  EXPECT_EQ(FName::Names.Num(), 919);
  EXPECT_EQ(FName::Available.Num(), 0);
  for (INT i = 0; i < 919; i++)
    EXPECT_EQ(Text(FName((EName)i)), Before[i]) << i;
  EXPECT_EQ(FName("Extra_7", NameFindOnly), NAME_None);
  EXPECT_EQ(FName("AgainFirst").GetIndex(), 919);
  FName::StaticExit();
  FName::StaticInit();
  EXPECT_EQ(gTotalStringSize, PoolAfterInit);
}

TEST_F(NameTest, MemoryOverheadCountsBanksFreeListHashAndPool) {
  const INT BankHeader = (INT)sizeof(FNameTable::FBank);
  const INT FreeListHeader = (INT)sizeof(TArray<INT>);
  const INT Expected = (1000 * (INT)sizeof(FNameEntry) + BankHeader) + FreeListHeader + 16384 + 884736;
  EXPECT_EQ(FName::GetMemoryOverhead(), Expected);
}

TEST_F(NameTest, NamesWorkAsMapKeys) {
  TMap<FName, INT> Map;
  Map.Set(FName("KeyOne"), 1);
  Map.Set(NAME_Tick, 2);
  ASSERT_NE(Map.Find(FName("KEYONE", NameFindOnly)), nullptr);
  EXPECT_EQ(*Map.Find(FName("KEYONE", NameFindOnly)), 1);
  EXPECT_EQ(*Map.Find(FName("tick")), 2);
  EXPECT_EQ(GetTypeHash(FName(NAME_Tick)), 336u);
}

TEST(NameHelpersTest, ItoaAndFromName) {
  const struct {
    DWORD Value;
    INT Radix;
    const char* Text;
  } Cases[] = {{0, 10, "0"}, {7, 10, "7"}, {4294967295u, 10, "4294967295"}, {255, 16, "ff"}, {5, 2, "101"}};
  for (const auto& C : Cases) {
    TCHAR Out[33];
    memset(Out, 'X', sizeof(Out));
    appItoaForName(C.Value, Out, C.Radix);
    EXPECT_STREQ(Out, C.Text);
  }
  const char* S = "abc";
  EXPECT_EQ(appFromName(S), S);
}

}  // namespace
