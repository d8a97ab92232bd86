// The choices a life makes from its command line: the file mode and chain, the
// language, the switches, and the refusal of values that may not become part
// of file names.
#include "Launch/Life.h"
#include "Platform/SC/SC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The defaults stand for an English console whose disc has Core.u and no archive, so a test spells
// out only what it varies. The first word ends at the first space: "Town -ll" passes "Town".
// Without a space, find gives npos and substr keeps the whole line.
FLifeOptions Parse(const std::string& CmdLine, BYTE Console = SC_LANG_ENGLISH, bool bCore = true,
                   bool bArchive = false) {
  const std::string First = CmdLine.substr(0, CmdLine.find(' '));
  return ParseLifeOptions(CmdLine.c_str(), First.c_str(), Console, bCore, bArchive);
}

}  // namespace

// The cut is at the first "?", so the second one in "Town?a=1?b=2" changes nothing. The last case
// calls ParseLifeOptions directly because Parse cannot pass a null first word, which must give an
// empty name.
TEST(LifeOptionsTest, MapNameIsTheURLUpToItsFirstQuestionMark) {
  EXPECT_EQ(Parse("Menu_map?Menu=GUI.zul_DlgMenuPressStart INI=orbgame.ini").MapName, "Menu_map");
  EXPECT_EQ(Parse("Town?a=1?b=2").MapName, "Town");
  EXPECT_EQ(ParseLifeOptions(" INI=orbgame.ini", nullptr, 1, true, false).MapName, "");
}

// Rank decides, not position: lsloc= beats -lsi, which beats -ll, even where -ll is written first.
// With no switch, the two disc flags choose.
TEST(LifeOptionsTest, FileModeByTheFirstSwitchPresentOrTheDisc) {
  const struct {
    const char* CmdLine;
    bool bCore, bArchive;
    ELifeFileMode Mode;
  } Cases[] = {
      {"Town", true, false, LIFEFILES_Plain},
      {"Town", true, true, LIFEFILES_Plain},       // Core.u present
      {"Town", false, false, LIFEFILES_Plain},     // neither present
      {"Town", false, true, LIFEFILES_LinearLoad},  // only the archive
      {"Town -ll", true, false, LIFEFILES_LinearLoad},
      {"Town -lsi -ll", true, false, LIFEFILES_Record},  // recording wins
      {"Town -ll lsloc=est -lsi", true, false, LIFEFILES_RecordLocalized},
  };
  for (const auto& C : Cases) EXPECT_EQ(Parse(C.CmdLine, 1, C.bCore, C.bArchive).Mode, C.Mode) << C.CmdLine;
}

// The first two rows use a German console so that "frt" and "est" can only come from the command
// line. Console languages without a code of their own here, such as Japanese and Dutch, fall back
// to "int".
TEST(LifeOptionsTest, LanguageFromRecordingThenLANGThenTheConsole) {
  const struct {
    const char* CmdLine;
    BYTE Console;
    const char* Language;
  } Cases[] = {
      {"Town LANG=frt", SC_LANG_GERMAN, "frt"},
      {"Town lsloc=est LANG=frt", SC_LANG_GERMAN, "est"},
      {"Town", SC_LANG_GERMAN, "det"},
      {"Town", SC_LANG_FRENCH, "frt"},
      {"Town", SC_LANG_SPANISH, "est"},
      {"Town", SC_LANG_ITALIAN, "itt"},
      {"Town", SC_LANG_ENGLISH, "int"},
      {"Town", SC_LANG_JAPANESE, "int"},
      {"Town", SC_LANG_DUTCH, "int"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Parse(C.CmdLine, C.Console).Language, C.Language) << C.CmdLine;
}

// The Italian console shows where a refused value leads: "itt" is the console's choice, while a
// fixed fallback to "int" would fail.
TEST(LifeOptionsTest, LanguagesThatAreNotCodesAreRefused) {
  for (const char* Bad : {"../../x", "a/b", "d.t", "abcdefgh", "x\\y", "\"\""}) {
    const FLifeOptions O = Parse(std::string("Town LANG=") + Bad, SC_LANG_ITALIAN);
    EXPECT_EQ(O.Language, "itt") << Bad;
    ASSERT_EQ(O.Warnings.size(), 1u) << Bad;
    EXPECT_NE(O.Warnings[0].find("Ignoring LANG="), std::string::npos) << O.Warnings[0];
  }
  // A refused recording language records nothing.
  const FLifeOptions O = Parse("Town lsloc=../evil LANG=frt");
  // With lsloc= refused, both of its effects go: the mode drops back to plain and LANG= decides
  // the language.
  EXPECT_EQ(O.Mode, LIFEFILES_Plain);
  EXPECT_EQ(O.Language, "frt");
  ASSERT_EQ(O.Warnings.size(), 1u);
  EXPECT_NE(O.Warnings[0].find("Ignoring lsloc=../evil"), std::string::npos) << O.Warnings[0];
  // Seven characters are allowed.
  EXPECT_EQ(Parse("Town LANG=abc1234").Language, "abc1234");
}

// Each line carries -ll, which would select linear loading for a usable name; the plain mode
// therefore shows that the bad name overrides the switch.
TEST(LifeOptionsTest, AMapNameThatIsNotAFileNameIsUsedInNoFileName) {
  for (const char* Bad : {"../System/Core", "a\\b", "c:x", "..", "."}) {
    const FLifeOptions O = Parse(std::string(Bad) + "?x=1 -ll");
    EXPECT_FALSE(O.bMapNameUsable) << Bad;
    EXPECT_EQ(O.Mode, LIFEFILES_Plain) << Bad;  // recordings are named after the map
    EXPECT_EQ(O.Warnings.size(), 1u) << Bad;
  }
  // A dot within a longer name is accepted; only the bare "." and ".." are refused above.
  EXPECT_TRUE(Parse("D5_bookends4_x.zulmap?Game=Y").bMapNameUsable);
}

TEST(LifeOptionsTest, Switches) {
  const FLifeOptions None = Parse("Town");
  EXPECT_FALSE(None.bServer || None.bLazy || None.bNoSound || None.bNoControlWarn || None.bSkipLogos ||
               None.bDumpPreload);
  // SKIPLOGOS counts inside the URL, and nocontrolwarn is found even within a longer word.
  const FLifeOptions All = Parse("Town?SKIPLOGOS -SERVER -LAZY -NOSOUND xnocontrolwarnx -dumppreload");
  EXPECT_TRUE(All.bServer && All.bLazy && All.bNoSound && All.bNoControlWarn && All.bSkipLogos && All.bDumpPreload);
  // NOSOUND is a switch: it needs its dash.
  EXPECT_FALSE(Parse("Town NOSOUND").bNoSound);
}

// The base manager closes every chain. Linear loading puts FileManagerLinear ahead of the local
// archive, recording puts it after, and localized recording links FileManagerLocalLinear in its
// place.
TEST(LifeFileChainTest, EachModeLinksTheLaunchManagersInItsOrder) {
  const struct {
    ELifeFileMode Mode;
    std::vector<std::string> Chain;
  } Cases[] = {
      {LIFEFILES_Plain, {"FileManagerBase"}},
      {LIFEFILES_LinearLoad,
       {"FileManagerArc", "FileManagerLinear", "FileManagerLocalArc", "FileManagerLocalLinear", "FileManagerBase"}},
      {LIFEFILES_Record, {"FileManagerArc", "FileManagerLocalArc", "FileManagerLinear", "FileManagerBase"}},
      {LIFEFILES_RecordLocalized,
       {"FileManagerArc", "FileManagerLocalArc", "FileManagerLocalLinear", "FileManagerBase"}},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(DescribeFileManagerChain(BuildFileManagerChain(C.Mode)), C.Chain) << int(C.Mode);
}

TEST(LifeOptionsTest, ASwitchNothingReadsIsNamedOnceInAWarning) {
  // The repeated -v must warn once, both spellings of -NOSOUND are known, and LANG= and INI= have
  // no dash to be checked.
  const FLifeOptions O = Parse("Menu_map -v -NOSOUND -nosound -v -nosund -ll LANG=det INI=orbgame.ini");
  const std::vector<std::string> Expected = {
      "Ignoring -v: not a switch the engine knows (host options take \"--\"; see vmo --help)",
      "Ignoring -nosund: not a switch the engine knows (host options take \"--\"; see vmo --help)"};
  // Comparing the whole list also fixes the order, by first appearance, and rules out further
  // warnings.
  EXPECT_EQ(O.Warnings, Expected);
  EXPECT_TRUE(O.bNoSound);
  EXPECT_TRUE(Parse("Town -SERVER -LAZY -dumppreload -SKIPLOGOS -NOCONTROLWARN -nomusic").Warnings.empty());
}
