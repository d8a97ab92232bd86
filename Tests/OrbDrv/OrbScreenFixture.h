// Screens drawn outside the renderer (screen text, the disc-error screens,
// loading sequences, the ban icon) on the video base and the software GX back
// end, under the test clock: a temporary disc (read by the disc library and a
// host file manager), the sample ROM font built in, and the presented frames
// kept and hashed.
#pragma once

#include "Core/Foundation/FileManagerHost.h"
#include "Tests/Support/TempDir.h"
#include "Tools/ScreenMedia/LoadingSequenceFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A small loading sequence: one 8 × 8 texture on one 64 × 64 layer, time scale
// TimeScale, motion end and length Length.
FLteSequence SmallLoadingSequence(float TimeScale, uint16_t Length);

class OrbScreenTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file of the disc (Rel from its root).
  void WriteDiscFile(const std::string& Rel, const std::vector<uint8_t>& Bytes) const;
  // FNV-1a over the RGB bytes of a presented frame.
  static uint64_t FrameHash(const std::vector<uint8_t>& Rgb);
  // Sets the console's language for this test (VMO_LANGUAGE).
  static void SetLanguage(const char* Name);

  FTempDir Disc;
  FFileManagerHost Files{Disc.Path().c_str()};
  FFileManager* SavedFiles = nullptr;

public:
  // Every presented frame's RGB bytes, in order (640 × 448 here).
  static std::vector<std::vector<uint8_t>> Frames;
};
