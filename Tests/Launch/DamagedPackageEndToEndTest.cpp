// Damaged copies of every package on the sample disc: each run ends with status
// 0 or 1, never a signal; 0 only when no file was refused, and a run with
// status 1 says why in one "vmo: " line. A package refused after objects of it
// were made (or one holding the script half of native classes) stops the run
// naming the first package refused; one refused when it is opened, or a map,
// lets the run go on and still ends it with status 1.
#include "Tests/Support/PackageDamage.h"
#include "Tests/Launch/VmoRunner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace {

// Every package file of the sample disc, by its path there.
const char* const DiscPackages[] = {
    "System/Core.u",          "System/Engine.u",         "System/GXDrv.u",         "System/OrbAudio.u",
    "System/OrbDrv.u",        "System/Gameplay.u",       "System/zulBase.u",       "System/zulAI.u",
    "System/zulCharacters.u", "System/zulEffects.u",     "System/zulEnvironment.u", "System/zulGameplay.u",
    "System/zulHUD.u",        "System/zulInventory.u",   "System/zulMP.u",         "System/zulScripted.u",
    "System/zulVehicles.u",   "System/DiscTest.u",       "System/DiscCharacter.u", "System/Everything.u",
    "System/t_disctest.u",    "System/t_interface_mb.u", "System/t_zulfonts.u",    "System/t_zulshader.u",
    "Maps/Entry.zulmap",      "Maps/Menu_map.zulmap",    "Maps/DiscTestMap.zulmap",
};

// The map a damaged copy runs: the map itself, else the test map, which loads
// the most packages.
std::string MapFor(const std::string& File) {
  if (File.rfind("Maps/", 0) == 0) return File.substr(5, File.find('.') - 5);
  return "DiscTestMap";
}

// Runs vmo for 40 frames on a copy of the sample disc with File damaged.
FProcessResult RunDamaged(const std::string& File, EPackageDamage Kind, uint64_t Seed) {
  FTempDir Disc, Nand;
  CopySampleDisc(Disc);
  const std::string Bytes = Disc.ReadFile(File);
  const std::string Name = File.substr(File.rfind('/') + 1);
  Disc.WriteFile(File, DamagePackageBytes(Bytes, Name, Kind, Seed));
  return RunVmo(Disc, Nand, {"--clock=virtual", "--frames=40", MapFor(File)});
}

std::string KindName(EPackageDamage Kind) {
  switch (Kind) {
    case EPackageDamage::EightBytes: return "8 bytes";
    case EPackageDamage::RunOf32: return "a run of 32";
    case EPackageDamage::HalfPercent: return "0.5 % of bytes";
  }
  return "?";
}

// Status 0 when nothing was refused; else 1 with one "vmo: " line.
void ExpectEndsWell(const FProcessResult& R, const std::string& What) {
  EXPECT_TRUE(R.ExitCode == 0 || R.ExitCode == 1) << What << ": status " << R.ExitCode << "\n" << R.Output;
  EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), R.ExitCode == 1 ? 1 : 0) << What << "\n" << R.Output;
  const bool bRefused = R.Output.find("' refused: ") != std::string::npos;
  EXPECT_EQ(R.ExitCode == 0, !bRefused) << What << ": status " << R.ExitCode << "\n" << R.Output;
}

class DamagedPackageEndToEndTest : public testing::TestWithParam<const char*> {};

// The three kinds of damage at once, each on its own disc copy.
TEST_P(DamagedPackageEndToEndTest, EveryDamagedCopyEndsWithoutASignal) {
  const std::string File = GetParam();
  ASSERT_TRUE(std::filesystem::exists(SampleDisc() + "/" + File)) << File << " is not on the sample disc";
  std::vector<std::future<FProcessResult>> Runs;
  for (EPackageDamage Kind : AllPackageDamages)
    Runs.push_back(std::async(std::launch::async, [File, Kind] { return RunDamaged(File, Kind, 0); }));
  for (size_t i = 0; i < Runs.size(); ++i)
    ExpectEndsWell(Runs[i].get(), File + ", " + KindName(AllPackageDamages[i]));
}

INSTANTIATE_TEST_SUITE_P(Packages, DamagedPackageEndToEndTest, testing::ValuesIn(DiscPackages),
                         [](const testing::TestParamInfo<const char*>& Info) {
                           std::string Name;
                           for (const char* C = Info.param; *C; ++C)
                             Name += (isalnum((unsigned char)*C) ? *C : '_');
                           return Name;
                         });

struct FDamageReproducer {
  const char* File;
  EPackageDamage Kind;
  // The line the run stops with.
  const char* Stop;
};

void PrintTo(const FDamageReproducer& C, std::ostream* Os) { *Os << C.File << ", " << KindName(C.Kind); }

// Copies that ended in a segmentation fault: zulBase.u refused when opened, its
// dependants' classes half made and collected; zulAI.u refused and an actor of
// a class that needed it ticking; DiscTest.u refused for the damaged data of a
// class whose actors were already in the level. Which bytes the damage hits
// moves as the disc's packages change, so a copy may now be refused for
// another cause, or load: it ends without a signal, and a run that stops names
// the damaged package in its one "vmo:" line.
const FDamageReproducer Reproducers[] = {
    {"System/zulBase.u", EPackageDamage::EightBytes, "vmo: Package file '../System/zulBase.u' refused"},
    {"System/zulAI.u", EPackageDamage::EightBytes, "vmo: Package file '../System/zulAI.u' refused"},
    {"System/DiscTest.u", EPackageDamage::RunOf32, "vmo: Package file '../System/DiscTest.u' refused"},
};

class DamagedPackageReproducerEndToEndTest : public testing::TestWithParam<FDamageReproducer> {};

TEST_P(DamagedPackageReproducerEndToEndTest, StopsNamingTheFirstPackageRefused) {
  const FProcessResult R = RunDamaged(GetParam().File, GetParam().Kind, 0);
  ExpectEndsWell(R, std::string(GetParam().File) + ", " + KindName(GetParam().Kind));
  if (R.ExitCode == 1) {
    EXPECT_EQ(CountLinesStartingWith(R.Output, "vmo: "), 1) << R.Output;
    EXPECT_EQ(CountLinesStartingWith(R.Output, GetParam().Stop), 1) << R.Output;
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedPackageReproducerEndToEndTest, testing::ValuesIn(Reproducers));

}  // namespace
