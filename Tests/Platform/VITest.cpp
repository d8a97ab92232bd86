// The video interface: which frame buffers reach the presenter, the field and the
// gamma curve, and the PNG presenter's files.
#include "Platform/GX/GX.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/TestClock.h"
#include "Platform/VI/VI.h"
#include "Platform/VI/VIPresenter.h"
#include "Tests/Support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

namespace {

struct Frame {
  uint32_t Width, Height;
  std::vector<uint8_t> Rgb;
};

class RecordingPresenter : public VIPresenter {
public:
  explicit RecordingPresenter(std::vector<Frame>* Out) : Frames(Out) {}
  void Present(const uint8_t* Rgb, uint32_t Width, uint32_t Height, const uint8_t*) override {
    Frames->push_back({Width, Height, std::vector<uint8_t>(Rgb, Rgb + size_t(Width) * Height * 3)});
  }
  std::vector<Frame>* Frames;
};

// A YUYV frame buffer of one colour, as GXCopyDisp writes a cleared frame.
std::vector<uint8_t> SolidFrameBuffer(uint8_t Y, uint8_t U, uint8_t V) {
  std::vector<uint8_t> Fb(640 * 480 * 2);
  for (size_t I = 0; I < Fb.size(); I += 4) Fb[I] = Y, Fb[I + 1] = U, Fb[I + 2] = Y, Fb[I + 3] = V;
  return Fb;
}

class VIFrameTest : public testing::Test {
protected:
  void SetUp() override {
    HostUseTestClock(OSSecondsToTicks(10));  // retrace waits pace on the test clock
    HostResetFrameClock();
    VIInit();
    HostVISetPresenter(std::make_unique<RecordingPresenter>(&Frames));
    VIConfigure(&GXNtsc480Prog);
  }
  void TearDown() override {
    HostVISetPresenter(nullptr);
    HostUseRealClock();
  }
  std::vector<Frame> Frames;
};

TEST_F(VIFrameTest, AFlushedFrameBufferIsPresentedOnceAtTheNextRetraceUnlessBlack) {
  std::vector<uint8_t> A = SolidFrameBuffer(45, 135, 127), B = SolidFrameBuffer(16, 128, 128);
  // Output starts black: nothing is presented.
  VISetNextFrameBuffer(A.data());
  VIFlush();
  VIWaitForRetrace();
  EXPECT_TRUE(Frames.empty());
  // Not flushed yet: nothing.
  VISetBlack(GX_FALSE);
  VISetNextFrameBuffer(A.data());
  VIWaitForRetrace();
  EXPECT_TRUE(Frames.empty());
  VIFlush();
  VIWaitForRetrace();
  ASSERT_EQ(Frames.size(), 1u);
  EXPECT_EQ(Frames[0].Width, 640u);
  EXPECT_EQ(Frames[0].Height, 480u);
  EXPECT_EQ(Frames[0].Rgb[0], 32);
  EXPECT_EQ(Frames[0].Rgb[2], 48);
  // The same picture stays on screen: a second retrace presents nothing new.
  VIWaitForRetrace();
  EXPECT_EQ(Frames.size(), 1u);
  VISetNextFrameBuffer(B.data());
  VIFlush();
  VIWaitForRetrace();
  ASSERT_EQ(Frames.size(), 2u);
  EXPECT_EQ(Frames[1].Rgb[1], 0);
  EXPECT_EQ(VIGetRetraceCount(), 5u);
  EXPECT_EQ(HostFrameCount(), 5u) << "each retrace is a frame of the frame clock";
}

TEST_F(VIFrameTest, FieldsAlternateOnlyInInterlacedModes) {
  EXPECT_EQ(VIGetNextField(), 1u);
  VIWaitForRetrace();
  EXPECT_EQ(VIGetNextField(), 1u);
  VIConfigure(&GXNtsc480IntDf);
  const uint32_t First = VIGetNextField();
  VIWaitForRetrace();
  EXPECT_NE(VIGetNextField(), First);
  VIWaitForRetrace();
  EXPECT_EQ(VIGetNextField(), First);
}

TEST(VIGammaTest, TheCurveIsNeutralAtTenDarkerBelowAndBrighterAbove) {
  uint8_t Neutral[256], Dark[256], Bright[256];
  VIGammaCurve(10, Neutral);
  VIGammaCurve(6, Dark);
  VIGammaCurve(18, Bright);
  for (int I = 0; I < 256; ++I) EXPECT_EQ(Neutral[I], I);
  EXPECT_EQ(Dark[0], 0);
  EXPECT_EQ(Dark[255], 255);
  EXPECT_LT(Dark[128], 128);
  EXPECT_GT(Bright[128], 128);
  for (int I = 1; I < 256; ++I) EXPECT_LE(Dark[I - 1], Dark[I]);
}

TEST(VIConvertTest, EachPixelIsItsLumaWithItsPairsChromaInStudioRange) {
  // Odd widths end on a pixel without a partner (it still reads its pair's V); the
  // stride may be wider than the line; lines of eight pixels and more go eight at a
  // time, then the rest one pair at a time.
  struct Case {
    uint32_t Width, Height, Stride;
  };
  for (const Case& C :
       {Case{640, 4, 640}, Case{17, 3, 32}, Case{3, 2, 16}, Case{1, 2, 16}, Case{2, 1, 2}, Case{8, 2, 8}, Case{31, 3, 48}}) {
    std::vector<uint8_t> Yuyv(size_t(C.Stride) * C.Height * 2);
    uint32_t Seed = C.Width * 7 + C.Height;
    for (uint8_t& B : Yuyv) B = uint8_t((Seed = Seed * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> Rgb(size_t(C.Width) * C.Height * 3);
    VIConvertYUYVToRGB(Yuyv.data(), C.Width, C.Height, C.Stride, Rgb.data());
    auto Clamp = [](int V) { return V < 0 ? 0 : V > 255 ? 255 : V; };
    for (uint32_t Y = 0; Y < C.Height; ++Y)
      for (uint32_t X = 0; X < C.Width; ++X) {
        const uint8_t* Pair = &Yuyv[(size_t(Y) * C.Stride + (X & ~1u)) * 2];
        const int L = Pair[X & 1 ? 2 : 0] - 16, D = Pair[1] - 128, E = Pair[3] - 128;
        const uint8_t* Out = &Rgb[(size_t(Y) * C.Width + X) * 3];
        ASSERT_EQ(Out[0], Clamp((298 * L + 409 * E + 128) >> 8)) << C.Width << " " << X << "," << Y;
        ASSERT_EQ(Out[1], Clamp((298 * L - 100 * D - 208 * E + 128) >> 8)) << C.Width << " " << X << "," << Y;
        ASSERT_EQ(Out[2], Clamp((298 * L + 516 * D + 128) >> 8)) << C.Width << " " << X << "," << Y;
      }
  }
}

TEST(VIPresenterTest, ThePngPresenterWritesNumberedFilesOfTheFrame) {
  FTempDir Dir;
  const std::string Out = Dir.Path() + "/frames";
  std::unique_ptr<VIPresenter> Png = VICreatePresenter("png:" + Out);
  std::vector<uint8_t> Rgb(4 * 2 * 3);
  for (size_t I = 0; I < Rgb.size(); ++I) Rgb[I] = uint8_t(I * 10);
  uint8_t Curve[256];
  VIGammaCurve(6, Curve);  // PNG files hold the frame buffer's picture, before gamma
  Png->Present(Rgb.data(), 4, 2, Curve);
  Png->Present(Rgb.data(), 4, 2, Curve);
  EXPECT_TRUE(Dir.Exists("frames/frame-000001.png"));
  EXPECT_TRUE(Dir.Exists("frames/frame-000002.png"));
  EXPECT_FALSE(Dir.Exists("frames/frame-000003.png"));

  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&Image, (Out + "/frame-000002.png").c_str()));
  Image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> Read(PNG_IMAGE_SIZE(Image));
  ASSERT_TRUE(png_image_finish_read(&Image, nullptr, Read.data(), 0, nullptr));
  EXPECT_EQ(Image.width, 4u);
  EXPECT_EQ(Image.height, 2u);
  EXPECT_EQ(Read, Rgb);

  // A later process writing to the same directory goes on with the numbers.
  VICreatePresenter("png:" + Out)->Present(Rgb.data(), 4, 2, Curve);
  EXPECT_TRUE(Dir.Exists("frames/frame-000003.png"));
}

// Frames drawn outside the main loop (a movie, the home menu, the exit text)
// go to sequences named for their kind, each numbered on from its own files;
// the main loop's sequence goes on where it was.
TEST(VIPresenterTest, FramesOfAKindGoToTheirOwnNumberedFiles) {
  FTempDir Dir;
  const std::string Out = Dir.Path() + "/frames";
  uint8_t Rgb[3] = {1, 2, 3}, Curve[256] = {};
  std::unique_ptr<VIPresenter> Png = VICreatePresenter("png:" + Out);
  Png->Present(Rgb, 1, 1, Curve);
  EXPECT_EQ(VIHostSetFrameKind("movie"), nullptr);
  Png->Present(Rgb, 1, 1, Curve);
  Png->Present(Rgb, 1, 1, Curve);
  EXPECT_STREQ(VIHostSetFrameKind("exit"), "movie");
  Png->Present(Rgb, 1, 1, Curve);
  EXPECT_STREQ(VIHostSetFrameKind(nullptr), "exit");
  Png->Present(Rgb, 1, 1, Curve);
  for (const char* Name : {"frame-000001.png", "frame-000002.png", "movie-000001.png", "movie-000002.png",
                           "exit-000001.png"})
    EXPECT_TRUE(Dir.Exists(std::string("frames/") + Name)) << Name;
  EXPECT_FALSE(Dir.Exists("frames/frame-000003.png"));
  EXPECT_FALSE(Dir.Exists("frames/movie-000003.png"));

  // A later process goes on with each kind's numbers; a name that only looks
  // like a frame ("movie-12.png") starts no count.
  Dir.WriteFile("frames/movie-12.png", "");
  std::unique_ptr<VIPresenter> Again = VICreatePresenter("png:" + Out);
  VIHostSetFrameKind("movie");
  Again->Present(Rgb, 1, 1, Curve);
  VIHostSetFrameKind(nullptr);
  Again->Present(Rgb, 1, 1, Curve);
  EXPECT_TRUE(Dir.Exists("frames/movie-000003.png"));
  EXPECT_FALSE(Dir.Exists("frames/movie-000013.png"));
  EXPECT_TRUE(Dir.Exists("frames/frame-000003.png"));
}

// Which outputs take the frames (so GX rasterises for them): the PNG files
// and the drawing output that drops them do, the null output does not.
TEST(VIPresenterTest, TheDrawOutputTakesFramesAndTheNullOutputDoesNot) {
  FTempDir Dir;
  const struct {
    std::string Option;
    bool TakesFrames;
  } Cases[] = {{"null", false}, {"draw", true}, {"png:" + Dir.Path() + "/frames", true}};
  uint8_t Rgb[3] = {1, 2, 3}, Curve[256] = {};
  for (const auto& C : Cases) {
    std::unique_ptr<VIPresenter> P = VICreatePresenter(C.Option);
    ASSERT_TRUE(P) << C.Option;
    EXPECT_EQ(P->TakesFrames(), C.TakesFrames) << C.Option;
  }
  VICreatePresenter("draw")->Present(Rgb, 1, 1, Curve);
}

TEST(VIPresenterTest, NullAndWindowPresentersWriteNothing) {
  uint8_t Rgb[3] = {1, 2, 3}, Curve[256] = {};
  for (const char* Option : {"null", "window", "png:"}) {
    std::unique_ptr<VIPresenter> P = VICreatePresenter(Option);
    ASSERT_TRUE(P);
    P->Present(Rgb, 1, 1, Curve);
  }
}

}  // namespace
