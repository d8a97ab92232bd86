// The movie codec on movies the encoder makes: sizes, frame count and rate,
// planes decoded exactly into the caller's buffers (with and without alpha),
// seeks, disc read errors, and a small damaged corpus that is refused or ends
// early with one warning naming the file.
#include "Platform/Movie/Flick.h"

#include "Platform/DVD/DVD.h"
#include "Platform/Host/HostSettings.h"
#include "Tests/Support/TempDir.h"
#include "Tools/MovieKit/MovieEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frame F's planes: values that differ per frame, row and column.
void DrawTestFrame(uint32_t F, FMoviePlanes& P) {
  for (uint32_t y = 0; y < P.Height; ++y)
    for (uint32_t x = 0; x < P.Width; ++x) {
      // The column step of 3, the row step of 1 and the frame step of 40 make shifted rows or a
      // wrong frame show up. The sum wraps at 256: frame 4 at x 39, y 23 gives 316, stored as 60.
      P.Y[y * P.Width + x] = uint8_t(16 + x * 3 + y + F * 40);
      // The caller decides about alpha by sizing A beforehand; an empty plane is left alone, so
      // one pattern serves movies with and without it.
      if (!P.A.empty()) P.A[y * P.Width + x] = uint8_t(x * 4 + F);
    }
  for (uint32_t y = 0; y < P.ChromaHeight(); ++y)
    for (uint32_t x = 0; x < P.ChromaWidth(); ++x) {
      // Cb changes along a row and Cr down a column, so a decoder that swapped the two planes
      // would fail the comparison.
      P.Cb[y * P.ChromaWidth() + x] = uint8_t(100 + x + F * 7);
      P.Cr[y * P.ChromaWidth() + x] = uint8_t(150 - y - F * 5);
    }
}

// A failed encode is recorded with EXPECT, because a fatal assertion cannot be used in a function
// that returns a value; the caller then goes on with whatever bytes there are.
std::string Encode(const FMovieDescription& M) {
  std::vector<uint8_t> Bytes;
  std::string Error;
  EXPECT_TRUE(EncodeMovieToMemory(Bytes, M, DrawTestFrame, Error)) << Error;
  return std::string(Bytes.begin(), Bytes.end());
}

// The caller's planes for one open movie.
struct FPlanes {
  FLICKFRAMEBUFFERS Info;
  // Owns the samples that Info points at, so the object has to live as long as the movie decodes
  // into it.
  std::vector<std::vector<uint8_t>> Memory;
  explicit FPlanes(FLICK* Flick) {
    FlickGetFrameBuffersInfo(Flick, &Info);
    for (uint32_t s = 0; s < Info.TotalFrames; ++s) {
      FLICKFRAMEBUFFER& F = Info.Frames[s];
      Give(F.YPlane, Info.YABufferWidth, Info.YABufferHeight);
      Give(F.APlane, Info.YABufferWidth, Info.YABufferHeight);
      Give(F.cRPlane, Info.cRcBBufferWidth, Info.cRcBBufferHeight);
      Give(F.cBPlane, Info.cRcBBufferWidth, Info.cRcBBufferHeight);
    }
  }
  void Give(FLICKPLANE& P, uint32_t W, uint32_t H) {
    // A movie without alpha has Allocate at 0 for its A planes, and those get no memory.
    if (!P.Allocate) return;
    // When the outer vector grows it moves the inner ones, whose storage stays where it is, so
    // Buffer pointers handed out earlier remain valid. The fill keeps an undecoded plane from
    // matching the drawn pattern.
    Memory.emplace_back(size_t(W) * H, 0xEE);
    P.Buffer = Memory.back().data();
    P.Pitch = W;
  }
};

// Frame F (0 first) as the encoder drew it.
FMoviePlanes Expected(uint32_t W, uint32_t H, bool Alpha, uint32_t F) {
  FMoviePlanes P;
  // The size is set first, as the chroma dimensions asked for below are worked out from it.
  P.Width = W, P.Height = H;
  P.Y.assign(W * H, 0);
  P.A.assign(Alpha ? W * H : 0, 0);
  P.Cb.assign(P.ChromaWidth() * P.ChromaHeight(), 0);
  P.Cr.assign(P.Cb.size(), 0);
  DrawTestFrame(F, P);
  return P;
}

// Compares the visible W by H samples only. Got is stepped by its pitch and Want by W, so with a
// pitch of 48 and a width of 40 the last 8 columns of each row are ignored. Mismatches are summed
// into one failure instead of one per sample.
void ExpectPlane(const FLICKPLANE& Got, const std::vector<uint8_t>& Want, uint32_t W, uint32_t H, const char* What) {
  ASSERT_NE(Got.Buffer, nullptr) << What;
  int Wrong = 0;
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t x = 0; x < W; ++x) Wrong += Got.Buffer[y * Got.Pitch + x] != Want[y * W + x];
  EXPECT_EQ(Wrong, 0) << What;
}

}  // namespace

class FlickTest : public testing::Test {
protected:
  FTempDir Disc;
  void SetUp() override {
    HostResetSettings();
    HostSettings().Disc = Disc.Path();
    HostDVDReset();
  }
  // Clears the failing reads even when an assertion left the test early, so they cannot reach the
  // next test.
  void TearDown() override { HostDVDFailNextRead(0); }
};

TEST_F(FlickTest, DecodesEveryFrameExactlyIntoTheCallersPlanesAndSeeks) {
  for (const bool Alpha : {false, true}) {
    SCOPED_TRACE(Alpha ? "with alpha" : "without alpha");
    FMovieDescription M;
    // The width is chosen so that chroma, 20 samples wide, must be padded to 24 and luma to 48,
    // while the height of 24 needs no padding.
    M.Width = 40, M.Height = 24, M.Frames = 5, M.FrameRate = 25, M.Alpha = Alpha;
    Disc.WriteFile("Movies/Test.flk", Encode(M));
    FLICK* Flick = FlickOpen("/Movies/Test.flk", FLICK_USER_BUFFERS | FLICK_DECODE_ALPHA);
    ASSERT_NE(Flick, nullptr);
    EXPECT_EQ(Flick->Width, 40u);
    EXPECT_EQ(Flick->Height, 24u);
    EXPECT_EQ(Flick->Frames, 5u);
    EXPECT_EQ(Flick->FrameNum, 1u);
    EXPECT_EQ(Flick->FrameRate * 1.0 / Flick->FrameRateDiv, 25.0);
    EXPECT_EQ(Flick->HasAlpha, Alpha ? 1 : 0);
    FPlanes Planes(Flick);
    EXPECT_EQ(Planes.Info.YABufferWidth, 48u) << "whole tiles of chroma: 20 samples to 24";
    EXPECT_EQ(Planes.Info.cRcBBufferWidth, 24u);
    EXPECT_EQ(Planes.Info.YABufferHeight, 24u);
    EXPECT_EQ(Planes.Info.cRcBBufferHeight, 12u);
    EXPECT_EQ(Planes.Info.Frames[0].APlane.Allocate, Alpha ? 1 : 0);
    ASSERT_EQ(FlickRegisterFrameBuffers(Flick, &Planes.Info), 1);
    // F counts from 1 like Flick->FrameNum, while the drawn frames count from 0, hence F - 1
    // below. The FrameNum inside the buffer info is something else: the index of the set that
    // holds the picture just decoded.
    const auto Check = [&](uint32_t F) {
      ASSERT_EQ(FlickDoFrame(Flick), 1) << F;
      FLICKFRAMEBUFFERS Now;
      FlickGetFrameBuffersInfo(Flick, &Now);
      const FLICKFRAMEBUFFER& Set = Now.Frames[Now.FrameNum];
      const FMoviePlanes Want = Expected(40, 24, Alpha, F - 1);
      ExpectPlane(Set.YPlane, Want.Y, 40, 24, "Y");
      ExpectPlane(Set.cBPlane, Want.Cb, 20, 12, "Cb");
      ExpectPlane(Set.cRPlane, Want.Cr, 20, 12, "Cr");
      if (Alpha) ExpectPlane(Set.APlane, Want.A, 40, 24, "alpha");
    };
    // No set has this index, so the first comparison passes.
    uint32_t LastSet = 99;
    for (uint32_t F = 1; F <= 5; ++F) {
      Check(F);
      FLICKFRAMEBUFFERS Now;
      FlickGetFrameBuffersInfo(Flick, &Now);
      EXPECT_NE(Now.FrameNum, LastSet) << "decoding alternates between the sets";
      LastSet = Now.FrameNum;
      FlickNextFrame(Flick);
    }
    EXPECT_EQ(Flick->FrameNum, 5u) << "no further than the last frame";
    // Exact seeks backwards and forwards.
    for (uint32_t F : {2u, 4u, 1u}) {
      // From frame 5 this goes back to 2, on to 4 and back to 1, each time decoding the target
      // without FlickNextFrame in between.
      ASSERT_EQ(FlickGoto(Flick, F), 1);
      Check(F);
    }
    EXPECT_EQ(FlickGoto(Flick, 6), 0);
    FlickClose(Flick);
  }
}

TEST_F(FlickTest, MissingFilesAndNarrowPlanesAreRefused) {
  EXPECT_EQ(FlickOpen("/Movies/None.flk", 0), nullptr);
  EXPECT_EQ(FlickOpen("../../../../../etc/passwd", 0), nullptr);
  FMovieDescription M;
  Disc.WriteFile("Movies/Test.flk", Encode(M));
  FLICK* Flick = FlickOpen("/Movies/Test.flk", 0);
  ASSERT_NE(Flick, nullptr);
  FPlanes Planes(Flick);
  // One plane of the second set, a single byte too narrow, is enough to refuse the registration as
  // a whole; the first set is not kept either.
  Planes.Info.Frames[1].cBPlane.Pitch = Planes.Info.cRcBBufferWidth - 1;
  EXPECT_EQ(FlickRegisterFrameBuffers(Flick, &Planes.Info), 0);
  EXPECT_EQ(FlickDoFrame(Flick), 0) << "nothing registered";
  FlickClose(Flick);
}

TEST_F(FlickTest, AFailedDiscReadSetsReadErrorAndAReopenSeeksBack) {
  // Noise does not compress: frames large enough that the reads go on during play.
  FMovieDescription M;
  M.Width = 128, M.Height = 96, M.Frames = 8;
  std::vector<uint8_t> Bytes;
  std::string Error;
  uint32_t Seed = 1;
  // Seed is captured by reference, so the noise runs on from frame to frame. The first sample is
  // overwritten after the loop with a tag, F * 30, which identifies the frame after the reopen.
  const auto Noise = [&Seed](uint32_t F, FMoviePlanes& P) {
    for (uint8_t& V : P.Y) V = uint8_t((Seed = Seed * 1103515245u + 12345u) >> 24);
    P.Y[0] = uint8_t(F * 30);
  };
  ASSERT_TRUE(EncodeMovieToMemory(Bytes, M, Noise, Error)) << Error;
  ASSERT_GT(Bytes.size(), 64u * 1024);
  Disc.WriteFile("Movies/Test.flk", std::string(Bytes.begin(), Bytes.end()));
  FLICK* Flick = FlickOpen("/Movies/Test.flk", 0);
  ASSERT_NE(Flick, nullptr);
  FPlanes Planes(Flick);
  ASSERT_EQ(FlickRegisterFrameBuffers(Flick, &Planes.Info), 1);
  ASSERT_EQ(FlickDoFrame(Flick), 1);
  FlickNextFrame(Flick);
  // The decoder's read-ahead may hold a frame or two; fail reads until it needs more.
  HostDVDFailNextRead(1000);
  bool Failed = false;
  // Tries frames 2 to 7 at most. FlickNextFrame is skipped on failure, so FrameNum still names the
  // frame that could not be read.
  for (int i = 0; i < 6 && !Failed; ++i) {
    Failed = FlickDoFrame(Flick) == 0;
    if (!Failed) FlickNextFrame(Flick);
  }
  // Must come before the reopen, whose own reads would otherwise fail too.
  HostDVDFailNextRead(0);
  ASSERT_TRUE(Failed);
  EXPECT_EQ(Flick->ReadError, 1);
  EXPECT_EQ(Flick->Frames, M.Frames) << "a disc error does not end the movie";
  // Taken before FlickClose, after which the handle may not be read.
  const uint32_t At = Flick->FrameNum;
  FlickClose(Flick);
  Flick = FlickOpen("/Movies/Test.flk", 0);
  ASSERT_NE(Flick, nullptr);
  FPlanes Again(Flick);
  ASSERT_EQ(FlickRegisterFrameBuffers(Flick, &Again.Info), 1);
  ASSERT_EQ(FlickGoto(Flick, At), 1);
  ASSERT_EQ(FlickDoFrame(Flick), 1);
  FLICKFRAMEBUFFERS Now;
  FlickGetFrameBuffersInfo(Flick, &Now);
  EXPECT_EQ(Now.Frames[Now.FrameNum].YPlane.Buffer[0], uint8_t((At - 1) * 30)) << "frame " << At;
  FlickClose(Flick);
}

// Each damaged file is refused at open or ends at its first undecodable frame,
// with exactly one warning that names it.
TEST_F(FlickTest, ADamagedCorpusIsRefusedOrEndsEarlyWithOneWarning) {
  FMovieDescription M;
  M.Width = 64, M.Height = 48, M.Frames = 8;
  const std::string Good = Encode(M);
  const size_t Half = Good.size() / 2;
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  std::string Flipped = Good;
  // XOR with a nonzero value changes each byte it touches, so these 64 bytes are certain to differ
  // from the good file.
  for (size_t i = Half; i < Half + 64 && i < Flipped.size(); ++i) Flipped[i] = char(Flipped[i] ^ 0x5A);
  std::string Header = Good;
  for (size_t i = 8; i < 40; ++i) Header[i] = char(i * 37);
  const Case Cases[] = {
      {"Empty", ""},
      {"Text", "this is not a movie at all, only some words"},
      {"Truncated", Good.substr(0, Half)},
      {"HeaderOnly", Good.substr(0, 60)},
      {"Flipped", Flipped},
      {"BadHeader", Header},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Path = std::string("/Movies/") + C.Name + ".flk";
    Disc.WriteFile(Path.substr(1), C.Bytes);
    // Capturing starts before the open, since a file refused there prints its warning at that
    // point.
    testing::internal::CaptureStdout();
    FLICK* Flick = FlickOpen(Path.c_str(), 0);
    uint32_t Shown = 0;
    if (Flick) {
      FPlanes Planes(Flick);
      ASSERT_EQ(FlickRegisterFrameBuffers(Flick, &Planes.Info), 1);
      // The count of 20 bounds the loop should decoding never stop. The break at the last frame is
      // needed because FlickNextFrame does not go past it and the same picture would be decoded
      // again.
      while (FlickDoFrame(Flick) == 1 && Shown < 20) {
        ++Shown;
        if (Flick->FrameNum == Flick->Frames) break;
        FlickNextFrame(Flick);
      }
      EXPECT_LE(Flick->Frames, M.Frames);
      // Damaged data is kept apart from a disc failure, which is what sets ReadError.
      EXPECT_EQ(Flick->ReadError, 0);
      FlickClose(Flick);
    }
    const std::string Out = testing::internal::GetCapturedStdout();
    // The movie is already closed; here the pointer only tells whether the open succeeded.
    if (Flick && Shown == M.Frames) continue;  // the damage missed every picture
    size_t Count = 0;
    for (size_t At = Out.find("Warning: Movie:"); At != std::string::npos; At = Out.find("Warning: Movie:", At + 1)) ++Count;
    EXPECT_EQ(Count, 1u) << Out;
    EXPECT_NE(Out.find(Path), std::string::npos) << Out;
  }
}
