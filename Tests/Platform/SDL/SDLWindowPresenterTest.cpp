// The window presenter on SDL's dummy video driver: a frame shows through the
// gamma curve, scaled to the window with its aspect kept; a close request presses
// the power button once; no display opens no window.
#include "Platform/OS/OS.h"
#include "Platform/SDL/SDLHost.h"
#include "Platform/SDL/SDLWindowPresenter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

int GPowerPresses = 0;
void CountPower() { ++GPowerPresses; }

class SDLWindowPresenterTest : public testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string Error;
    Presenter = SDLOpenWindowPresenter(Error);
    ASSERT_TRUE(Presenter) << Error;
    ASSERT_TRUE(HostSDLPresenterWindow());
    OldPower = OSSetPowerCallback(CountPower);
    GPowerPresses = 0;
  }

  void TearDown() override {
    OSSetPowerCallback(OldPower);
    Presenter.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  // The window's pixel at X, Y as RGB.
  std::array<uint8_t, 3> WindowPixel(int X, int Y) {
    SDL_Renderer* Renderer = SDL_GetRenderer(HostSDLPresenterWindow());
    SDL_RenderSetLogicalSize(Renderer, 0, 0);  // read in window pixels
    uint8_t Rgb[4] = {};
    SDL_Rect At{X, Y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(Renderer, &At, SDL_PIXELFORMAT_RGB24, Rgb, 4), 0) << SDL_GetError();
    return {Rgb[0], Rgb[1], Rgb[2]};
  }

  void Close(SDL_Window* Window) {
    SDL_Event E = {};
    E.type = SDL_WINDOWEVENT;
    E.window.event = SDL_WINDOWEVENT_CLOSE;
    E.window.windowID = Window ? SDL_GetWindowID(Window) : 0xFFFF;
    SDL_PushEvent(&E);
  }

  std::unique_ptr<VIPresenter> Presenter;
  OSPowerCallback OldPower = nullptr;
};

TEST_F(SDLWindowPresenterTest, ShowsTheFrameThroughTheCurveScaledWithItsAspect) {
  int Width = 0, Height = 0;
  SDL_GetWindowSize(HostSDLPresenterWindow(), &Width, &Height);
  ASSERT_EQ(Width, 640);
  ASSERT_EQ(Height, 480);
  // A 4x2 frame: twice as wide as high, so it fills 640x320 between bars of 80 rows.
  const uint8_t Frame[4 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120,
                                    0,  0,  0,  255, 255, 255, 1, 2, 3, 200, 100, 50};
  uint8_t Curve[256];
  for (int I = 0; I < 256; ++I) Curve[I] = uint8_t(255 - I);
  Presenter->Present(Frame, 4, 2, Curve);
  struct FCase {
    int X, Y;
    std::array<uint8_t, 3> Rgb;
  } Cases[] = {
      {80, 160, {245, 235, 225}},  // each frame pixel is a 160x160 block, through the curve
      {240, 160, {215, 205, 195}},
      {560, 160, {155, 145, 135}},
      {80, 320, {255, 255, 255}},
      {240, 320, {0, 0, 0}},
      {560, 320, {55, 155, 205}},
      {320, 10, {0, 0, 0}},  // the bars are black
      {320, 470, {0, 0, 0}},
  };
  // Within one step: the window's filter scales in fixed point.
  for (const FCase& C : Cases) {
    const std::array<uint8_t, 3> Got = WindowPixel(C.X, C.Y);
    for (int I = 0; I < 3; ++I) EXPECT_NEAR(Got[size_t(I)], C.Rgb[size_t(I)], 1) << C.X << "," << C.Y << " channel " << I;
  }
}

TEST_F(SDLWindowPresenterTest, ClosingTheWindowPressesPowerOnce) {
  Close(nullptr);  // another window's close is not ours
  HostSDLPumpEvents();
  EXPECT_EQ(GPowerPresses, 0);
  Close(HostSDLPresenterWindow());
  Close(HostSDLPresenterWindow());
  HostSDLPumpEvents();
  EXPECT_EQ(GPowerPresses, 1);
}

TEST(SDLWindowPresenterNoDisplayTest, OpensNoWindow) {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string Error;
  EXPECT_FALSE(SDLOpenWindowPresenter(Error));
  EXPECT_EQ(Error, "no DISPLAY or WAYLAND_DISPLAY");
  EXPECT_FALSE(HostSDLPresenterWindow());
  // A display that does not answer is none: no offscreen window in its place.
  setenv("DISPLAY", ":93", 1);
  EXPECT_FALSE(SDLOpenWindowPresenter(Error));
  EXPECT_EQ(Error, "DISPLAY=:93 names no reachable X server");
  EXPECT_FALSE(HostSDLPresenterWindow());
  unsetenv("DISPLAY");
}

}  // namespace
