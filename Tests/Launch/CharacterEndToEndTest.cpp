// The sample disc's character: the test map's decoration draws
// "DiscCharacter.Soldier", whose package (a skinned mesh with its animation
// set and notifies, written by the kit) loads with the map; a damaged
// character package is refused naming its file.
#include "Tests/Support/ArchiveBuilder.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <string>

TEST(CharacterEndToEndTest, TheTestMapLoadsItsCharacterWithoutRefusals) {
  FTempDir Nand;
  const std::string Package = ReadHostFile(SampleDisc() + "/System/DiscCharacter.u");
  ASSERT_FALSE(Package.empty());
  // The map imports the mesh by name.
  const std::string Map = ReadHostFile(SampleDisc() + "/Maps/DiscTestMap.zulmap");
  EXPECT_NE(Map.find(std::string("DiscCharacter\0", 14)), std::string::npos);
  EXPECT_NE(Map.find(std::string("Soldier\0", 8)), std::string::npos);
  FProcessResult R = RunVmoOn(SampleDisc(), Nand, {"DiscTestMap", "--frames=2"}, {});
  EXPECT_EQ(R.ExitCode, 0) << R.Output;
  EXPECT_EQ(CountLines(R.Output, kBoundClassesLine), 1) << R.Output;
  EXPECT_EQ(CountLines(R.Output, "Exit: Main loop ended after 2 frames"), 1) << R.Output;
  EXPECT_EQ(R.Output.find("refused"), std::string::npos) << R.Output;
  EXPECT_EQ(R.Output.find("DiscCharacter"), std::string::npos) << R.Output;  // no warning names it
}

// Each damage: the bytes to find in the package, how many times they are
// there, and what replaces each.
struct FCharacterDamage {
  const char* What;
  std::string Find, Replace;
  size_t Count = 1;
};

TEST(CharacterEndToEndTest, ADamagedCharacterPackageIsRefusedNamingItsFile) {
  const FCharacterDamage Damages[] = {
      // The soldier's strip of four indices 0 2 1 3 (after its count) names
      // a fifth vertex of four.
      {"an index past the vertices", std::string("\4\0\0\0\0\0\2\0\1\0\3\0", 12),
       std::string("\4\0\0\0\0\0\2\0\1\0\4\0", 12)},
      // The car's twenty indices (five strips of four over its twenty
      // vertices, the first 0 2 1 3) name a twenty-first vertex.
      {"an index past the car's vertices", std::string("\x14\0\0\0\0\0\2\0\1\0\3\0", 12),
       std::string("\x14\0\0\0\0\0\2\0\1\0\x14\0", 12)},
      // The walk's spine keys at frames 0 4 8 12 go back in time.
      {"key times not ascending", std::string("\0\0\4\0\x08\0\x0C\0", 8),
       std::string("\0\0\x08\0\4\0\x0C\0", 8)},
      // Cut inside the set and the mesh.
      {"a cut file", "", ""},
  };
  for (const FCharacterDamage& D : Damages) {
    SCOPED_TRACE(D.What);
    FTempDir Disc, Nand;
    CopySampleDisc(Disc);
    std::string Package = Disc.ReadFile("System/DiscCharacter.u");
    if (D.Find.empty()) {
      Package.resize(Package.size() * 2 / 3);
    } else {
      size_t Found = 0;
      for (size_t At = Package.find(D.Find); At != std::string::npos; At = Package.find(D.Find, At + 1), Found++)
        Package.replace(At, D.Find.size(), D.Replace);
      ASSERT_EQ(Found, D.Count);
    }
    Disc.WriteFile("System/DiscCharacter.u", Package);
    FProcessResult R = RunVmo(Disc, Nand, {"DiscTestMap", "--frames=2"});
    EXPECT_GE(CountLinesStartingWith(R.Output, "Warning: Package file '../System/DiscCharacter.u' refused: "), 1)
        << R.Output;
  }
}
