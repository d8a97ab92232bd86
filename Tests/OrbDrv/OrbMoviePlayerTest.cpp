// The movie player: the quad for each aspect case, the offset tables, playing a
// movie to the frame after its last (its colours through the colour equations,
// a pinned image hash), A on skippable and non-skippable movies, Home's ban
// icon, a read error mid-movie reopening at the same frame, and open failures.
#include "OrbDrv/OrbMoviePlayer.h"

#include "OrbDrv/OrbBanIcon.h"
#include "OrbDrv/OrbDVDError.h"
#include "Platform/DVD/DVD.h"
#include "Platform/PAD/KPAD.h"
#include "Platform/PAD/PadHost.h"
#include "Platform/PAD/WPAD.h"
#include "Tests/OrbDrv/OrbScreenFixture.h"
#include "Tools/MovieKit/MovieEncoder.h"

#include <cstdlib>
#include <functional>

namespace {

// Frame F: its left half grey 40 + 20 F (neutral chroma), its right half noise
// (so that the file is read during play).
void DrawMovieGreyFrame(uint32_t F, FMoviePlanes& P) {
  uint32_t Seed = F + 1;
  for (uint32_t y = 0; y < P.Height; ++y)
    for (uint32_t x = 0; x < P.Width; ++x)
      P.Y[y * P.Width + x] = x < P.Width / 2 ? uint8_t(40 + 20 * F) : uint8_t((Seed = Seed * 1103515245u + 12345u) >> 24);
}

std::atomic<INT> GMovieFrameEnds{0};
DWORD GMovieHeld = 0;
INT GMovieHeldFrom = 0;
std::function<void(INT)> GMovieOnFrame;

}  // namespace

class OrbMoviePlayerTest : public OrbScreenTest {
protected:
  void SetUp() override {
    OrbScreenTest::SetUp();
    GMovieFrameEnds = 0, GMovieHeld = 0, GMovieHeldFrom = 0;
    GMovieOnFrame = nullptr;
    GOrbSystemScreenFrameEnd = [] {
      const INT N = ++GMovieFrameEnds;
      FRemoteInput In;
      if (N >= GMovieHeldFrom) In.Held = GMovieHeld;
      HostWPADSetInput(0, In, N / 60.0);
      HostPADFrameEnd(uint32_t(N));
      if (GMovieOnFrame) GMovieOnFrame(N);
    };
    HostPADStart(EHostClock::Virtual, nullptr);
    KPADInit();
    HostWPADConnect(0, 0);
    FOrbHomeMenuBanIcon::GetBanIconInstance()->bActive = 0;
  }
  void TearDown() override {
    GOrbSystemScreenFrameEnd = nullptr;
    GMovieOnFrame = nullptr;
    HostDVDFailNextRead(0);
    FOrbHomeMenuBanIcon::GetBanIconInstance()->bActive = 0;
    unsetenv("VMO_ASPECT");
    OrbScreenTest::TearDown();
  }
  void WriteMovie(const char* Rel, uint32_t W, uint32_t H, uint32_t Frames, uint32_t Rate = 30) {
    FMovieDescription M;
    M.Width = W, M.Height = H, M.Frames = Frames, M.FrameRate = Rate;
    std::vector<uint8_t> Bytes;
    std::string Error;
    ASSERT_TRUE(EncodeMovieToMemory(Bytes, M, DrawMovieGreyFrame, Error)) << Error;
    WriteDiscFile(Rel, Bytes);
  }
  // The grey of a presented frame at (X, Y) (red, green and blue within 3).
  static int GreyAt(const std::vector<uint8_t>& Rgb, uint32_t X, uint32_t Y) {
    const uint8_t* P = &Rgb[(size_t(Y) * 640 + X) * 3];
    if (std::abs(P[0] - P[1]) > 3 || std::abs(P[1] - P[2]) > 3) return -1;
    return P[1];
  }
};

TEST_F(OrbMoviePlayerTest, TheQuadForEachAspectCase) {
  struct Case {
    const char* Aspect;
    uint32_t W, H;
    INT Wide;
    FLOAT X, Y, Fx, Fy, Width;
  } Cases[] = {
      {"4:3", 640, 480, 0, 1.0f, 0.0f, 1.0f, 1.0f, 640.0f},
      {"4:3", 320, 240, 0, 1.0f, 0.0f, 2.0f, 2.0f, 320.0f},
      {"16:9", 320, 240, 0, 161.0f, (480.0f - 1.4302832f * 240) / 2, 1.0f, 1.4302832f, 320.0f},
      {"16:9", 854, 480, 1, 0.0f, (480.0f - 480.0f * 1.071875f) / 2, 1.0f, 1.071875f, 640.0f},
      {"16:9", 640, 480, 0, 1.0f, (480.0f - 480.0f * 1.071875f * 854 / 640) / 2, 1.0f, 1.071875f * 854 / 640, 640.0f},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Aspect) + " " + std::to_string(C.W));
    setenv("VMO_ASPECT", C.Aspect, 1);
    FOrbMoviePlayer Player;
    FLICK Fake;
    Fake.Width = C.W, Fake.Height = C.H;
    Player.Flick = &Fake;
    Player.WideContent = C.Wide;
    Player.SetScaling();
    const FOrbMoviePlayer::FQuad Q = Player.FrameQuad();
    EXPECT_FLOAT_EQ(Q.X, C.X);
    EXPECT_FLOAT_EQ(Q.Y, C.Y);
    EXPECT_FLOAT_EQ(Q.Fx, C.Fx);
    EXPECT_FLOAT_EQ(Q.Fy, C.Fy);
    EXPECT_FLOAT_EQ(Q.Width, C.Width);
    Player.Flick = nullptr;
  }
}

TEST_F(OrbMoviePlayerTest, OffsetTablesInTileOrder) {
  EXPECT_EQ(FOrbMoviePlayer::SwizzleWidth(640), 128u);  // 80 + 3 → 80 → 128
  EXPECT_EQ(FOrbMoviePlayer::SwizzleWidth(64), 8u);
  EXPECT_EQ(FOrbMoviePlayer::SwizzleWidth(32), 4u);
  // Width 64: 8 columns, a table of 8 × 4 texels in two 4 × 4 tiles.
  std::vector<BYTE> T(8 * 8, 0xEE);
  FOrbMoviePlayer::BuildOffsetTable(T.data(), 64);
  for (DWORD R = 0; R < 4; ++R)
    for (DWORD C = 0; C < 8; ++C) {
      const DWORD G = R * 8 + C;
      const DWORD At = (C / 4) * 32 + (R * 4 + C % 4) * 2;
      EXPECT_EQ(T[At], BYTE(128 + G / 4 - C)) << R << ", " << C;
      EXPECT_EQ(T[At + 1], BYTE(128 + G % 4 - R)) << R << ", " << C;
    }
}

TEST_F(OrbMoviePlayerTest, PlaysToTheFrameAfterItsLastInTheMoviesColours) {
  WriteMovie("Movies/Grey.flk", 320, 240, 3);
  FOrbMoviePlayer Player;
  ASSERT_EQ(Player.OpenHandlingOrbErrors(nullptr, nullptr, "/Movies/Grey.flk", 1), 1);
  EXPECT_EQ(Player.MovieName, FString("/Movies/Grey.flk"));
  ASSERT_EQ(Player.Play(0, 1, 0), 1);
  EXPECT_EQ(Player.Flick, nullptr) << "play closes the movie";
  // One picture per frame, 1 to 3 (30 Hz movie frames at a 60 Hz swap: no skips).
  ASSERT_EQ(Frames.size(), 3u);
  for (size_t F = 0; F < Frames.size(); ++F) {
    // 320 × 240 at scale 2 from x = 1: the grey half is x 1 to 320.
    const uint8_t* P = &Frames[F][(size_t(200) * 640 + 160) * 3];
    EXPECT_NEAR(GreyAt(Frames[F], 160, 200), 40 + 20 * int(F), 3) << "frame " << F << " " << int(P[0]) << "," << int(P[1]) << "," << int(P[2]);
  }
  EXPECT_EQ(FrameHash(Frames[0]), 0x6f6674be0a6912eeull) << std::hex << FrameHash(Frames[0]) << " the first frame's image";
}

TEST_F(OrbMoviePlayerTest, AEndsOnlyASkippableMovieAndHomeShowsTheBanIcon) {
  // Frames are full-screen draws, slow under the sanitizers: few of them.
  WriteMovie("Movies/Grey.flk", 64, 8, 4);
  GMovieHeld = WPAD_BUTTON_HOME, GMovieHeldFrom = 1;
  {
    FOrbMoviePlayer Player;
    ASSERT_EQ(Player.Open(nullptr, nullptr, "/Movies/Grey.flk", 0), 1);
    Player.Play(0, 1, 0);
    EXPECT_EQ(Frames.size(), 4u) << "Home never skips";
    EXPECT_NE(FOrbHomeMenuBanIcon::GetBanIconInstance()->bActive, 0);
  }
  Frames.clear();
  GMovieHeld = WPAD_BUTTON_A;
  {
    FOrbMoviePlayer Player;
    ASSERT_EQ(Player.Open(nullptr, nullptr, "/Movies/Grey.flk", 0), 1);
    Player.Play(0, 0, 0);
    EXPECT_EQ(Frames.size(), 4u) << "not skippable: A does nothing";
  }
  Frames.clear();
  FOrbMoviePlayer Player;
  ASSERT_EQ(Player.Open(nullptr, nullptr, "/Movies/Grey.flk", 0), 1);
  Player.Play(0, 1, 0);
  EXPECT_EQ(Frames.size(), 1u) << "skippable: A ends it after the frame shown";
}

TEST_F(OrbMoviePlayerTest, AReadErrorMidMovieReopensAtTheSameFrame) {
  WriteMovie("Movies/Grey.flk", 1024, 48, 6);
  GMovieOnFrame = [](INT N) {
    if (N == 3) HostDVDFailNextRead(1);
  };
  FOrbMoviePlayer Player;
  ASSERT_EQ(Player.Open(nullptr, nullptr, "/Movies/Grey.flk", 0), 1);
  ASSERT_EQ(Player.Play(0, 0, 0), 1);
  // Every movie frame was shown, in order, the one that failed after the reopen.
  // The reopen's own picture is the cleared frame buffer (not grey).
  std::vector<int> Shown;
  int Cleared = 0;
  for (const auto& F : Frames) {
    const int G = GreyAt(F, 100, 224);
    if (G < 0)
      ++Cleared;
    else if (Shown.empty() || Shown.back() != G)
      Shown.push_back(G);
  }
  EXPECT_EQ(Cleared, 1);
  ASSERT_EQ(Shown.size(), 6u);
  for (int F = 0; F < 6; ++F) EXPECT_NEAR(Shown[F], 40 + 20 * F, 3) << F;
  EXPECT_EQ(Frames.size(), 8u) << "the six, the lost frame's stale picture and the reopen's";
}

TEST_F(OrbMoviePlayerTest, MissingOrDamagedMoviesDoNotOpen) {
  FOrbMoviePlayer Player;
  EXPECT_EQ(Player.OpenHandlingOrbErrors(nullptr, nullptr, "/Movies/None.flk", 1), 0);
  EXPECT_EQ(Player.MovieName, FString());
  WriteDiscFile("Movies/Bad.flk", std::vector<uint8_t>(5000, 7));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Player.OpenHandlingOrbErrors(nullptr, nullptr, "/Movies/Bad.flk", 1), 0);
  const std::string Out = testing::internal::GetCapturedStdout();
  EXPECT_NE(Out.find("Warning: Movie: /Movies/Bad.flk"), std::string::npos) << Out;
  EXPECT_EQ(Player.Play(0, 1, 0), 0) << "nothing open";
  EXPECT_TRUE(Frames.empty());
}

// A narrow, tall "wide" movie on a 16:9 console is stretched far past the
// screen: its quad's corners (16-bit positions) saturate at the ends of their
// range instead of an undefined conversion, and the movie plays to its end.
TEST_F(OrbMoviePlayerTest, AQuadPastTheSixteenBitRangeSaturates) {
  WriteMovie("Movies/Tall.flk", 16, 2048, 2);
  setenv("VMO_ASPECT", "16:9", 1);
  FOrbMoviePlayer Player;
  ASSERT_EQ(Player.Open(nullptr, nullptr, FString("/Movies/Tall.flk"), 0), 1);
  ASSERT_EQ(Player.InitAsyncPlay(0, 0, 0, 1), 1);
  const FOrbMoviePlayer::FQuad Q = Player.FrameQuad();
  EXPECT_GT(Q.Fy * 2048, 32767.f) << "the stretch leaves the 16-bit range";
  INT Frames = 1;
  while (Player.DoAsyncPlay() && Frames < 10) ++Frames;
  EXPECT_EQ(Frames, 2);
  Player.CloseAsyncPlay();
}
