// The disc tools write the same bytes from the same sources: the script
// packages and the test map written again by a fresh ScriptPackages process
// match the sample disc this build wrote, byte for byte.
#include "Tests/Launch/VmoRunner.h"
#include "Tests/Support/ProcessRunner.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadWholeFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The first byte at which A and B differ, or -1 when they are equal.
long long FirstDifference(const std::string& A, const std::string& B) {
  const size_t Common = std::min(A.size(), B.size());
  for (size_t i = 0; i < Common; i++)
    if (A[i] != B[i])
      return (long long)i;
  return A.size() == B.size() ? -1 : (long long)Common;
}

}  // namespace

TEST(DiscToolsEndToEndTest, ScriptPackagesWrittenAgainInAFreshProcessAreTheSameBytes) {
  namespace fs = std::filesystem;
  FTempDir Out;
  fs::create_directories(fs::path(Out.Path()) / "System");
  fs::create_directories(fs::path(Out.Path()) / "Maps");
  const std::string Map = "Maps/DiscTestMap.zulmap";
  FProcessResult R = RunProcess(SCRIPT_PACKAGES_EXE, {Out.Path() + "/System", "--test-map", Out.Path() + "/" + Map,
                                                      DISC_TEST_DECLARATIONS, GUI_DECLARATIONS});
  ASSERT_EQ(R.ExitCode, 0) << R.Output;

  int Compared = 0;
  for (const fs::directory_entry& Entry : fs::directory_iterator(fs::path(Out.Path()) / "System")) {
    if (Entry.path().extension() != ".u")
      continue;
    const std::string Name = "System/" + Entry.path().filename().string();
    const std::string Again = ReadWholeFile(Entry.path());
    const std::string OnDisc = ReadWholeFile(fs::path(SampleDisc()) / Name);
    ASSERT_FALSE(OnDisc.empty()) << Name << " is on the sample disc";
    EXPECT_EQ(FirstDifference(OnDisc, Again), -1) << Name << " (sizes " << OnDisc.size() << ", " << Again.size() << ")";
    Compared++;
  }
  EXPECT_GE(Compared, 3) << "Core.u, Engine.u and DiscTest.u at least";
  EXPECT_EQ(FirstDifference(ReadWholeFile(fs::path(SampleDisc()) / Map), ReadWholeFile(fs::path(Out.Path()) / Map)),
            -1)
      << Map;
}
