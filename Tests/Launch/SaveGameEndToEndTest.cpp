// Save games and checkpoints through the program's own file chain, in the real
// vmo on the sample disc: the test map's game runs console commands from its
// ini section at given ticks; the save game and the checkpoint land in flash
// under "Profiles/Save"; the checkpoint brings back the test actor's changed
// property; the next life, started with "load=1", resumes the saved level
// (PostLoadGame, no BeginPlay); nothing else in flash changes.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string SAVES = "title/00010000/564d4f45/data/S/Profiles/Save";

// The value of "Key=" on a line of Text, or -1.
int ValueAfter(const std::string& Text, const std::string& Key) {
  const size_t At = Text.find(Key);
  return At == std::string::npos ? -1 : std::stoi(Text.substr(At + Key.size()));
}

}  // namespace

TEST(SaveGameEndToEndTest, ASavedGameAndACheckpointComeBackThroughTheFlash) {
  FTempDir Disc, Nand, Baseline;
  CopySampleDisc(Disc);
  // The same run without the commands: what a run leaves in flash anyway.
  const FProcessResult Plain = RunVmo(Disc, Baseline, {"DiscTestMap", "--frames=7"});
  ASSERT_EQ(Plain.ExitCode, 0) << Plain.Output;

  SetGameSection(Disc, "DiscTestMapGame",
                 "Command[0]=SAVECHECKPOINT\nCommandAt[0]=3\n"
                 "Command[1]=SAVEGAME 1\nCommandAt[1]=4\n"
                 "Command[2]=SAVEGAMEEXISTS 1\nCommandAt[2]=5\n"
                 "Command[3]=LOADCHECKPOINT\nCommandAt[3]=6\n");
  const FProcessResult First = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=7"});
  ASSERT_EQ(First.ExitCode, 0) << First.Output;
  EXPECT_EQ(CountLinesStartingWith(First.Output, "Warning: "), 0) << First.Output;
  const std::vector<int> At =
      FindInOrder(First.Output, {"Log: DiscCheckpointed: BeginPlay", "Log: DiscGame: SAVECHECKPOINT",
                                 "Log: DiscGame: SAVEGAME 1", "Log: DiscGame: SAVEGAMEEXISTS 1: TRUE",
                                 "Log: DiscGame: LOADCHECKPOINT"});
  for (int I : At) EXPECT_GE(I, 0) << First.Output;

  // The checkpoint holds the actor's count when it was taken; loading it sets
  // the count back, and the actor's next tick counts on from there.
  ASSERT_TRUE(Nand.Exists(SAVES + "/Chkp0.zulchk")) << First.Output;
  const std::string Checkpoint = Nand.ReadFile(SAVES + "/Chkp0.zulchk");
  EXPECT_NE(Checkpoint.find("Begin Actor Class=DiscCheckpointed Name=DiscCheckpointed0"), std::string::npos)
      << Checkpoint;
  const int Saved = ValueAfter(Checkpoint, "Count=");
  ASSERT_GT(Saved, 0) << Checkpoint;
  const std::vector<std::string> Log = Lines(First.Output);
  std::string FirstCount;
  for (int i = At.back() + 1; i < int(Log.size()) && FirstCount.empty(); ++i)
    if (Log[size_t(i)].rfind("Log: DiscCheckpointed: Count ", 0) == 0) FirstCount = Log[size_t(i)];
  EXPECT_EQ(FirstCount, "Log: DiscCheckpointed: Count " + std::to_string(Saved + 1)) << First.Output;

  // In flash: what the plain run left (its system ini the copy of its own
  // disc's), the save game and the checkpoint, and nothing else.
  std::map<std::string, std::string> Expected = FlashFiles(Baseline);
  std::map<std::string, std::string> After = FlashFiles(Nand);
  EXPECT_TRUE(After.count(SAVES + "/Save1.usa")) << First.Output;
  After.erase(SAVES + "/Save1.usa");
  After.erase(SAVES + "/Chkp0.zulchk");
  const std::string SystemIni = FLASH_SYSTEM + "/orbgame.ini";
  EXPECT_EQ(After[SystemIni], Disc.ReadFile("System/Default.ini"));
  After.erase(SystemIni);
  Expected.erase(SystemIni);
  EXPECT_EQ(After, Expected);

  // The next life starts on the saved game: its level comes back with its
  // actors, which get PostLoadGame and no BeginPlay, and the game is not
  // started again.
  const std::map<std::string, std::string> Saved1 = FlashFiles(Nand);
  const FProcessResult Next = RunVmo(Disc, Nand, {"DiscTestMap?load=1", "--frames=1"});
  ASSERT_EQ(Next.ExitCode, 0) << Next.Output;
  EXPECT_EQ(CountLines(Next.Output, "Init: Game engine initialised: map DiscTestMap, level Save1"), 1) << Next.Output;
  EXPECT_EQ(CountLines(Next.Output, "Log: DiscCheckpointed: PostLoadGame"), 1) << Next.Output;
  EXPECT_EQ(CountLines(Next.Output, "Log: DiscCheckpointed: BeginPlay"), 0) << Next.Output;
  EXPECT_EQ(CountLines(Next.Output, "Log: DiscGame: InitGame"), 0) << Next.Output;
  EXPECT_EQ(CountLinesStartingWith(Next.Output, "Warning: "), 0) << Next.Output;
  // Loading changes nothing in flash.
  EXPECT_EQ(FlashFiles(Nand), Saved1);
}
