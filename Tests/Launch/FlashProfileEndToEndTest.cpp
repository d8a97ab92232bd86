// Profiles and their save games in flash, in the real vmo on the sample disc:
// the test map's game makes profile "Tester" in slot 0 through the console,
// and the test map's saver saves a profile object with its label set, then
// loads it again after a soft reboot; a damaged save is refused on the next
// start with one warning and nothing in flash changes.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

const std::string TITLE = "title/00010000/564d4f45/data";
const std::string PROFILE0 = TITLE + "/S/Profiles/Profile0";

// Replaces the first From in the flash copy of the system ini with To (later
// starts read their settings from there, not from the disc).
void EditFlashSystemIni(const FTempDir& Nand, const std::string& From, const std::string& To) {
  const std::string Path = FLASH_SYSTEM + "/orbgame.ini";
  std::string Ini = Nand.ReadFile(Path);
  const size_t At = Ini.find(From);
  ASSERT_NE(At, std::string::npos) << From << " in " << Ini;
  Ini.replace(At, From.size(), To);
  Nand.WriteFile(Path, Ini);
}

}  // namespace

TEST(FlashProfileEndToEndTest, AProfileSavedInOneLifeLoadsInTheNextAndADamagedSaveIsRefusedUntouched) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  // Life 1: the list is empty, slot 0 gets "Tester", the saver finds no save
  // at its first tick and saves at its third; the game then reboots into the
  // same map, where the list names "Tester", the slot is taken and the saver
  // loads what life 1 saved.
  SetGameSection(Disc, "DiscTestMapGame",
                 "TravelAtFrame=5\nTravelURL=DiscTestMap\n"
                 "Command[0]=LOADSAVE PROFILE LIST DEVICE=0 UNIQUE=0\nCommandAt[0]=1\n"
                 "Command[1]=LOADSAVE PROFILE NEW DEVICE=0 NAME=Tester SLOT=0\nCommandAt[1]=2\n");
  SetGameSection(Disc, "DiscSaver", "SaveName=Tester\nLabel=Saved in life 1\nLoadAtFrame=1\nSaveAtFrame=3\n");
  const FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=8"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Warning: "), 0) << R.Output;
  const std::vector<int> At = FindInOrder(
      R.Output, {"Log: DiscSaver: loaded nothing", "Log: DiscGame: LOADSAVE PROFILE LIST DEVICE=0 UNIQUE=0",
                 "Log: DiscGame: LOADSAVE PROFILE NEW DEVICE=0 NAME=Tester SLOT=0: 1", "Log: DiscSaver: saved True",
                 "Exit: Reboot to DiscTestMap", "Log: DiscSaver: loaded Saved in life 1",
                 "Log: DiscGame: LOADSAVE PROFILE LIST DEVICE=0 UNIQUE=0: Tester",
                 "Log: DiscGame: LOADSAVE PROFILE NEW DEVICE=0 NAME=Tester SLOT=0: 0"});
  for (int I : At) EXPECT_GE(I, 0) << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "Exit: Reboot to "), 1) << R.Output;

  // In flash: the banner, the profile's ini and its save at their fixed sizes.
  EXPECT_EQ(Nand.ReadFile(TITLE + "/banner.bin").size(), 29344u);
  EXPECT_EQ(Nand.ReadFile(PROFILE0 + "/User.ini").size(), 16360u);
  ASSERT_EQ(Nand.ReadFile(PROFILE0 + "/SAVE").size(), 65512u);

  // The save damaged between lives; the next start neither saves nor travels.
  EditFlashSystemIni(Nand, "SaveAtFrame=3", "SaveAtFrame=0");
  EditFlashSystemIni(Nand, "TravelAtFrame=5", "TravelAtFrame=0");
  std::string Save = Nand.ReadFile(PROFILE0 + "/SAVE");
  Save.replace(0, 16, "damaged damaged!");
  Nand.WriteFile(PROFILE0 + "/SAVE", Save);
  const std::map<std::string, std::string> Before = FlashFiles(Nand);
  const FProcessResult Next = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=4"});
  ASSERT_EQ(Next.ExitCode, 0) << Next.Output;
  ASSERT_EQ(CountLinesStartingWith(Next.Output, "Warning: "), 1) << Next.Output;
  EXPECT_NE(Next.Output.find("Warning: Package file '../Profiles/Profile0/SAVE' refused"), std::string::npos)
      << Next.Output;
  EXPECT_EQ(CountLines(Next.Output, "Log: DiscSaver: loaded nothing"), 1) << Next.Output;
  EXPECT_EQ(CountLines(Next.Output, "Log: DiscGame: LOADSAVE PROFILE LIST DEVICE=0 UNIQUE=0: Tester"), 1)
      << Next.Output;
  // The damaged save, the profile's ini and the empty slots stay as they were.
  EXPECT_EQ(FlashFiles(Nand), Before);
}

namespace {

struct FFlashDamage {
  const char* What;
  const char* File;  // in the profile's folder
  const char* Said;  // the start of the one warning naming it
};

// Each damage made to a saved profile between lives: the next start names the
// file in one warning, goes on, and changes nothing in flash.
const FFlashDamage FlashDamages[] = {
    {"a save cut to 30,000 of its 65,512 bytes", "SAVE",
     "Warning: Save file ../Profiles/Profile0/SAVE is damaged: 30000 bytes where a save has 65512"},
    {"a profile ini with bytes no text has", "User.ini",
     "Warning: Profile ini ../Profiles/Profile0/User.ini is damaged: byte 100 is not text"},
};

}  // namespace

TEST(FlashProfileEndToEndTest, ACutSaveOrADamagedProfileIniIsNamedInOneWarningAndLeftAsItIs) {
  FTempDir Disc, Made;
  CopySampleDisc(Disc);
  SetGameSection(Disc, "DiscTestMapGame",
                 "Command[0]=LOADSAVE PROFILE NEW DEVICE=0 NAME=Tester SLOT=0\nCommandAt[0]=1\n");
  SetGameSection(Disc, "DiscSaver", "SaveName=Tester\nLabel=Saved\nLoadAtFrame=2\nSaveAtFrame=3\n");
  const FProcessResult R = RunVmo(Disc, Made, {"DiscTestMap", "--frames=5"});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;
  ASSERT_EQ(Made.ReadFile(PROFILE0 + "/SAVE").size(), 65512u) << R.Output;
  EditFlashSystemIni(Made, "SaveAtFrame=3", "SaveAtFrame=0");
  for (const FFlashDamage& D : FlashDamages) {
    SCOPED_TRACE(D.What);
    FTempDir Nand;
    std::filesystem::copy(Made.Path(), Nand.Path(), std::filesystem::copy_options::recursive);
    const std::string Path = PROFILE0 + "/" + D.File;
    std::string Bytes = Nand.ReadFile(Path);
    if (std::string(D.File) == "SAVE") {
      Bytes.resize(30000);
    } else {
      for (size_t i = 0; i < 64 && 100 + i < Bytes.size(); ++i) Bytes[100 + i] = char((i * 37 + 11) & 0xff);
    }
    Nand.WriteFile(Path, Bytes);
    const FProcessResult Next = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=4"});
    ASSERT_EQ(Next.ExitCode, 0) << Next.Output;
    EXPECT_EQ(CountLinesStartingWith(Next.Output, "Warning: "), 1) << Next.Output;
    EXPECT_EQ(CountLinesStartingWith(Next.Output, D.Said), 1) << Next.Output;
    // The damaged file stays as it was.
    EXPECT_TRUE(Nand.ReadFile(Path) == Bytes);
  }
}
