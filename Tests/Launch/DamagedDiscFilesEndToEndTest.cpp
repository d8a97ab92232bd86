// Damaged copies of the sample disc's other files, as a user with a bad disc
// copy meets them: each run ends normally and says once, in a warning naming
// the file, that the file is damaged.
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace {

struct FDamagedFile {
  const char* File;  // on the disc
  const char* Map;   // the run's start map, which reads the file
  const char* Said;  // the start of the one warning naming it
  int Frames = 3;    // enough for the run to reach the file
  const char* GameCommand = nullptr;  // a console command the test game runs at frame 2
};

// Cut to three fifths of its bytes, with 64 bytes of a third of the way in
// overwritten by a pattern no text or header holds.
std::string Damaged(std::string Bytes) {
  Bytes.resize(Bytes.size() * 6 / 10);
  for (size_t i = 0; i < 64 && Bytes.size() / 3 + i < Bytes.size(); ++i)
    Bytes[Bytes.size() / 3 + i] = char((i * 37 + 11) & 0xff);
  return Bytes;
}

const FDamagedFile Cases[] = {
    {"Maps/Menu_map.prl", "Menu_map", "Warning: Preload list ../Maps/Menu_map.prl is damaged: "},
#if !VMO_SANITIZE
    // Only the console allocator reads the heap budget.
    {"Mem/Menu_map.mem", "Menu_map", "Warning: Heap budget file /Mem/Menu_map.mem is damaged: "},
#endif
    // The test map's sound maker starts "Theme" at frame 20.
    {"Music/Theme.dsp", "DiscTestMap", "Warning: Music file /Music/Theme.dsp is damaged: ", 40},
    {"Movies/DiscTestScene_CAPT.int", "Menu_map", "Warning: Caption file ../Movies/DiscTestScene_CAPT.int is damaged: ",
     6, "PLAYMOVIECAPTIONED ..\\Movies\\DiscTestScene.mpg"},
};

FProcessResult RunDamaged(const FDamagedFile& C) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  Disc.WriteFile(C.File, Damaged(Disc.ReadFile(C.File)));
  if (C.GameCommand)
    SetGameSection(Disc, "DiscGame", std::string("Command[0]=") + C.GameCommand + "\nCommandAt[0]=2\n");
  return RunVmoOn(Disc.Path(), Nand, {"--clock=virtual", "--frames=" + std::to_string(C.Frames), C.Map});
}

}  // namespace

TEST(DamagedDiscFilesEndToEndTest, EachDamagedFileIsNamedInOneWarningAndTheRunGoesOn) {
  std::vector<std::future<FProcessResult>> Runs;
  for (const FDamagedFile& C : Cases) Runs.push_back(std::async(std::launch::async, [&C] { return RunDamaged(C); }));
  for (size_t i = 0; i < Runs.size(); ++i) {
    const FDamagedFile& C = Cases[i];
    const FProcessResult R = Runs[i].get();
    EXPECT_EQ(R.ExitCode, 0) << C.File << "\n" << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, C.Said), 1) << C.File << "\n" << R.Output;
    const std::string Name = std::string(C.File).substr(std::string(C.File).rfind('/') + 1);
    int Named = 0;
    for (const std::string& Line : Lines(R.Output))
      Named += Line.rfind("Warning: ", 0) == 0 && Line.find(Name) != std::string::npos;
    EXPECT_EQ(Named, 1) << C.File << ": one warning names it\n" << R.Output;
  }
}
