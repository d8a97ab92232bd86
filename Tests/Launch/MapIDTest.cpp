/*
 * Checks how DetermineCurrentMapID turns a map name into the chapter number kept in the global
 * GCurrentMapID. A parameterised case sets the global to 0, passes one name and compares the
 * number left behind. A separate test covers names without a match, which must leave the earlier
 * number standing. Both share that global, so each sets or checks its value before relying on it.
 */
#include "Launch/MapID.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

struct FMapCase {
  const char* MapName;
  // Not 0 in any case below, so it can't be confused with the reset value.
  INT ID;
};

class MapIDTest : public testing::TestWithParam<FMapCase> {};

}  // namespace

TEST_P(MapIDTest, SetsTheChapterNumberOfTheFirstEntryFound) {
  // An unmatched name keeps the old number, so without this reset the second of the three cases
  // expecting 34 could pass on the first one's result.
  GCurrentMapID = 0;
  // D8_BOOKENDS2 must give 35 although it also contains BOOKENDS, which alone gives 34.
  DetermineCurrentMapID(GetParam().MapName);
  EXPECT_EQ(GCurrentMapID, GetParam().ID) << GetParam().MapName;
}

// Every entry of the chapter table inside a longer name, in various letter cases,
// and the names whose text several entries match.
INSTANTIATE_TEST_SUITE_P(
    Chapters, MapIDTest,
    testing::Values(FMapCase{"D0_0010_FERN42", 1}, FMapCase{"D0_0130_EAGLES", 2}, FMapCase{"d1_silence_x", 3},
                    FMapCase{"D1_Exit4", 4}, FMapCase{"D1_XYZ", 5}, FMapCase{"D1_Foucarville", 6},
                    FMapCase{"D1_VELDORSASPARAGUS", 7}, FMapCase{"D2_Vierville", 8},
                    FMapCase{"D2_DEADMANSCORNER", 9}, FMapCase{"D2_CrackOfDawn", 10},
                    FMapCase{"D2_FallOfStComeDuMont", 11}, FMapCase{"D3_BuyingTheFarm", 12},
                    FMapCase{"D3_AlternateRoute", 13}, FMapCase{"D3_PurpleHeartLane", 14},
                    FMapCase{"D3_BraskesCharge", 15}, FMapCase{"D4_RipePickings", 16},
                    FMapCase{"D4_PushIntoCarentan", 17}, FMapCase{"D4_ChurchTower", 18},
                    FMapCase{"D4_NoBetterSpot", 19}, FMapCase{"D5_VictoryInCarentan", 20},
                    FMapCase{"D5_RosesAllTheWay", 21}, FMapCase{"D5_ActionStMartin", 22},
                    FMapCase{"D5_ThreePatrolAction", 23}, FMapCase{"D6_HellsCorners", 24},
                    FMapCase{"D6_Chateau", 25}, FMapCase{"D6_BloodyGulch", 26},
                    FMapCase{"D6_EvictionNotice", 27}, FMapCase{"D7_CloseQuarters", 28},
                    FMapCase{"D7_Baupte", 29}, FMapCase{"D7_HedgerowHell", 30}, FMapCase{"D7_RunOfTheMill", 31},
                    FMapCase{"D8_AllAmericans1", 32}, FMapCase{"D8_AllAmericans2", 33},
                    FMapCase{"D8_BOOKENDS2", 35}, FMapCase{"D8_BOOKENDS3", 36}, FMapCase{"D8_bookends4", 37},
                    FMapCase{"D8_BOOKENDS", 34}, FMapCase{"D8_Bookends1", 34}, FMapCase{"D8_Bookends5", 34},
                    FMapCase{"Menu_map", 39}, FMapCase{"MENU_MAP", 39},
                    // The table's order decides, not the position in the name.
                    FMapCase{"EAGLES_FERN42", 1}, FMapCase{"Menu_map_BOOKENDS3", 36},
                    FMapCase{"CHATEAU_HELLSCORNERS", 24}),
    [](const testing::TestParamInfo<FMapCase>& I) {
      std::string Name = I.param.MapName;
      // Test names must be unique and free of punctuation: D8_BOOKENDS becomes D8xBOOKENDS. The
      // cast keeps negative chars out of isalnum, where they are undefined.
      for (char& C : Name)
        if (!isalnum((unsigned char)C)) C = 'x';
      return Name;
    });

TEST(MapIDTest, ANameThatMatchesNothingLeavesTheNumber) {
  // Holds only while nothing earlier in the process has set the number.
  EXPECT_EQ(GCurrentMapID, 0) << "0 in a fresh life";
  DetermineCurrentMapID("Entry");
  EXPECT_EQ(GCurrentMapID, 0);
  // A nonzero start tells a number left alone from one reset to 0.
  GCurrentMapID = 17;
  DetermineCurrentMapID("Entry");
  EXPECT_EQ(GCurrentMapID, 17);
  DetermineCurrentMapID("");
  EXPECT_EQ(GCurrentMapID, 17);
  // Part of an entry's text is not enough.
  DetermineCurrentMapID("BOOKEND_Menu");
  EXPECT_EQ(GCurrentMapID, 17);
}
