#include "Launch/MapID.h"

#include "Core/Foundation/CharUtils.h"

namespace {

struct FMapIDEntry {
  const TCHAR* Text;
  INT ID;
};

// Tested in order; the first whose text occurs in the map name wins. The numbered
// BOOKENDS maps come before "BOOKENDS", which occurs in their names too.
const FMapIDEntry GMapIDs[] = {
    {"FERN42", 1},
    {"EAGLES", 2},
    {"SILENCE", 3},
    {"EXIT4", 4},
    {"XYZ", 5},
    {"FOUCARVILLE", 6},
    {"VELDORSASPARAGUS", 7},
    {"VIERVILLE", 8},
    {"DEADMANSCORNER", 9},
    {"CRACKOFDAWN", 10},
    {"FALLOFSTCOMEDUMONT", 11},
    {"BUYINGTHEFARM", 12},
    {"ALTERNATEROUTE", 13},
    {"PURPLEHEARTLANE", 14},
    {"BRASKESCHARGE", 15},
    {"RIPEPICKINGS", 16},
    {"PUSHINTOCARENTAN", 17},
    {"CHURCHTOWER", 18},
    {"NOBETTERSPOT", 19},
    {"VICTORYINCARENTAN", 20},
    {"ROSESALLTHEWAY", 21},
    {"ACTIONSTMARTIN", 22},
    {"THREEPATROLACTION", 23},
    {"HELLSCORNERS", 24},
    {"CHATEAU", 25},
    {"BLOODYGULCH", 26},
    {"EVICTIONNOTICE", 27},
    {"CLOSEQUARTERS", 28},
    {"BAUPTE", 29},
    {"HEDGEROWHELL", 30},
    {"RUNOFTHEMILL", 31},
    {"ALLAMERICANS1", 32},
    {"ALLAMERICANS2", 33},
    {"BOOKENDS2", 35},
    {"BOOKENDS3", 36},
    {"BOOKENDS4", 37},
    {"BOOKENDS", 34},
    {"Menu_map", 39},
};

}  // namespace

void DetermineCurrentMapID(const TCHAR* MapName) {
  if (!MapName) return;
  for (const FMapIDEntry& E : GMapIDs) {
    if (appStristr(MapName, E.Text)) {
      GCurrentMapID = E.ID;
      return;
    }
  }
}
