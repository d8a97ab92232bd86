/*
 * Puts the video, font, disc and clock globals into a known state before each screen test and sets
 * them back afterwards. A presenter installed in SetUp appends each presented picture to the
 * static Frames, which the tests read and may hash. The global file manager is swapped for one
 * over the temporary disc, and TearDown puts the saved pointer back. SmallLoadingSequence stands
 * apart and builds input for loading-sequence tests.
 */
#include "Tests/OrbDrv/OrbScreenFixture.h"

#include "Core/Foundation/FileManager.h"
#include "GXRender/VideoBase.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/Soft/GXSoftBackEnd.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/TestClock.h"
#include "Platform/OS/OSFont.h"
#include "Platform/VI/VI.h"
#include "Platform/VI/VIPresenter.h"
#include "Tools/ScreenMedia/SampleMedia.h"

#include <cstdlib>
#include <fstream>
#include <filesystem>

std::vector<std::vector<uint8_t>> OrbScreenTest::Frames;

namespace {

class FKeepingPresenter : public VIPresenter {
public:
  void Present(const uint8_t* Rgb, uint32_t W, uint32_t H, const uint8_t*) override {
    // Three bytes a pixel: 640 × 448 gives 860160 bytes. The widening to size_t comes first, so
    // the product isn't formed in 32 bits. The pixels are copied, so a kept frame doesn't depend
    // on the presenter's caller.
    OrbScreenTest::Frames.emplace_back(Rgb, Rgb + size_t(W) * H * 3);
  }
};

std::vector<uint8_t>& RomFont() {
  // Built once per process and then kept, so the pointer SetUp hands to HostSetROMFont stays valid
  // in every test.
  static std::vector<uint8_t> Image = [] {
    std::vector<uint8_t> Out;
    std::string Error;
    if (!SampleROMFontImage(Out, Error)) ADD_FAILURE() << Error;
    return Out;
  }();
  return Image;
}

}  // namespace

void OrbScreenTest::SetUp() {
  unsetenv("VMO_LANGUAGE");
  unsetenv("VMO_ASPECT");
  // Interlaced: the VI width is the frame buffer's 640, so screen units are pixels.
  setenv("VMO_PROGRESSIVE", "0", 1);
  HostResetSettings();
  HostSettings().Disc = Disc.Path();
  HostDVDReset();
  SavedFiles = GFileManager;
  GFileManager = &Files;
  Frames.clear();
  HostUseTestClock(OSSecondsToTicks(100));
  HostResetFrameClock();
  HostVISetPresenter(std::make_unique<FKeepingPresenter>());
  OrbBase::Init();
  GXSetBackEnd(&GXGetSoftBackEnd());
  ASSERT_TRUE(HostSetROMFont(RomFont().data(), uint32_t(RomFont().size())));
}

void OrbScreenTest::TearDown() {
  HostSetROMFont(nullptr, 0);
  GXSetBackEnd(nullptr);
  HostVISetPresenter(nullptr);
  HostUseRealClock();
  HostDVDSetDriveStatus(0);
  GFileManager = SavedFiles;
  unsetenv("VMO_LANGUAGE");
  unsetenv("VMO_PROGRESSIVE");
}

void OrbScreenTest::WriteDiscFile(const std::string& Rel, const std::vector<uint8_t>& Bytes) const {
  Disc.WriteFile(Rel, std::string(Bytes.begin(), Bytes.end()));
}

uint64_t OrbScreenTest::FrameHash(const std::vector<uint8_t>& Rgb) {
  uint64_t H = 1469598103934665603ull;
  for (uint8_t B : Rgb) H = (H ^ B) * 1099511628211ull;
  return H;
}

void OrbScreenTest::SetLanguage(const char* Name) { setenv("VMO_LANGUAGE", Name, 1); }

FLteSequence SmallLoadingSequence(float TimeScale, uint16_t Length) {
  FLteSequence S;
  S.TimeScale = TimeScale, S.MotionEnd = Length, S.Length = Length;
  FLteTexture T;
  T.Width = T.Height = 8;
  T.Rgba.assign(8 * 8 * 4, 200);
  S.Textures.push_back(T);
  FLteLayer L;
  L.Width = L.Height = 64;
  S.Layers.push_back(L);
  return S;
}
