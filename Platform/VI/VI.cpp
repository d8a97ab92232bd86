/*
 * Keeps the video interface's state and passes finished frame buffers to the presenter.
 * VISetNextFrameBuffer, VISetBlack and VISetGamma only record pending values; VIFlush makes them
 * current, and VIWaitForRetrace or HostVIPresentUnpaced presents a newly flushed buffer.
 * VIConfigure writes the mode directly, with no pending copy. One mutex guards the frame-buffer
 * state and the presenter, while the gamma, dimming and TV values are atomics outside it.
 */
#include "Platform/VI/VI.h"

#include "Platform/GX/GX.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/VI/VIPresenter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// -1 means that no gamma has been set yet.
std::atomic<int> GPendingGamma{-1};
std::atomic<int> GAppliedGamma{-1};
std::atomic<uint32_t> GDimmingCount{1};
std::atomic<uint32_t> GTvFormat{VI_NTSC};
std::atomic<uint32_t> GDTVStatus{1};

struct VIStateRecord {
  std::mutex Lock;
  GXRenderModeObj Mode = GXNtsc480Prog;
  void* PendingFrameBuffer = nullptr;
  bool PendingBlack = true;
  void* FrameBuffer = nullptr;  // on screen
  bool Black = true;
  bool NewFrame = false;  // flushed since the last retrace
  uint32_t Field = 0;
  uint32_t Retraces = 0;
  std::unique_ptr<VIPresenter> Presenter;
  std::vector<uint8_t> Rgb;
};
// Built on first use, so the other VI calls find valid state even before VIInit.
VIStateRecord& VIState() {
  static VIStateRecord State;
  return State;
}

bool IsInterlaced(const GXRenderModeObj& Mode) { return (Mode.viTVmode & 3) == VI_INTERLACE; }

}  // namespace

void VIInit() {
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.PendingFrameBuffer = S.FrameBuffer = nullptr;
  S.PendingBlack = S.Black = true;
  S.NewFrame = false;
  S.Field = 0;
  S.Retraces = 0;
  // A presenter already in place, from HostVISetPresenter or an earlier VIInit, is kept.
  if (!S.Presenter) S.Presenter = VICreatePresenter(HostSettings().Video);
}

void VIConfigure(const GXRenderModeObj* Mode) {
  if (!Mode) return;
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.Mode = *Mode;
}

void VISetNextFrameBuffer(void* FrameBuffer) {
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.PendingFrameBuffer = FrameBuffer;
}

void VISetBlack(GXBool Black) {
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  S.PendingBlack = Black != GX_FALSE;
}

void VISetGamma(int Gamma) { GPendingGamma.store(Gamma); }

void VIFlush() {
  const int Pending = GPendingGamma.load();
  // A negative setting is skipped and leaves the applied one as it was.
  if (Pending >= 0) GAppliedGamma.store(Pending);
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  // The pending buffer is used up here, so a flush without a new VISetNextFrameBuffer does not
  // mark a new frame.
  if (S.PendingFrameBuffer) {
    S.FrameBuffer = S.PendingFrameBuffer;
    S.PendingFrameBuffer = nullptr;
    S.NewFrame = true;
  }
  S.Black = S.PendingBlack;
}

namespace {

// Presents the flushed frame buffer when it is new and shown.
void PresentNewFrame(VIStateRecord& S) {
  // The caller holds S.Lock, also while Present runs, so a presenter must not call back into VI
  // functions that take it.
  if (S.NewFrame && !S.Black && S.FrameBuffer && S.Presenter && S.Presenter->TakesFrames()) {
    const uint32_t Width = S.Mode.fbWidth, Height = S.Mode.xfbHeight;
    // Rows in the frame buffer are padded to a multiple of 16 pixels: a width of 650 gives (650 +
    // 15) & ~15 = 656, while 640 stays 640.
    const uint32_t Stride = (Width + 15) & ~15u;
    S.Rgb.resize(size_t(Width) * Height * 3);
    VIConvertYUYVToRGB(static_cast<const uint8_t*>(S.FrameBuffer), Width, Height, Stride, S.Rgb.data());
    uint8_t Curve[256];
    VIGammaCurve(GAppliedGamma.load(), Curve);
    S.Presenter->Present(S.Rgb.data(), Width, Height, Curve);
  }
  // Cleared even when nothing was shown: a buffer flushed while the output was black does not
  // appear when black is lifted, but needs setting and flushing again.
  S.NewFrame = false;
}

}  // namespace

void VIWaitForRetrace() {
  // The retrace is the frame clock's tick: it paces the frame (60 Hz under
  // --clock=real, a 1/60 s advance under --clock=virtual) and counts it.
  HostFramePace();
  // The lock is taken only after the pacing, so a wait there does not hold up other callers.
  VIStateRecord& S = VIState();
  {
    std::lock_guard<std::mutex> Guard(S.Lock);
    PresentNewFrame(S);
    ++S.Retraces;
    // Interlaced modes alternate, the first retrace after VIInit going from 0 to 1; progressive
    // modes stay at 1. VIGetNextField works out the same value ahead of time.
    S.Field = IsInterlaced(S.Mode) ? S.Field ^ 1 : 1;
  }
  HostFrameCountAdvance();
}

void HostVIPresentUnpaced() {
  VIStateRecord& S = VIState();
  {
    std::lock_guard<std::mutex> Guard(S.Lock);
    PresentNewFrame(S);
  }
  HostFrameCountAdvance();
}

uint32_t VIGetNextField() {
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return IsInterlaced(S.Mode) ? S.Field ^ 1 : 1;
}

uint32_t VIGetTvFormat() { return GTvFormat.load(); }
uint32_t VIGetDTVStatus() { return GDTVStatus.load(); }
void HostVISetTvFormat(uint32_t Format) { GTvFormat.store(Format); }
void HostVISetDTVStatus(uint32_t Status) { GDTVStatus.store(Status); }

uint32_t VIGetRetraceCount() {
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return S.Retraces;
}

uint32_t VIGetDimmingCount() { return GDimmingCount.load(); }

void VIGammaCurve(int Gamma, uint8_t Curve[256]) {
  // A setting of 20 gives an exponent of 0.5, so an input of 64 becomes 255 * sqrt(64 / 255),
  // rounded to 128. The test for Gamma > 0 keeps zero out of the division.
  const double Exponent = Gamma > 0 ? 10.0 / Gamma : 1.0;
  for (int I = 0; I < 256; ++I)
    Curve[I] = Gamma == 10 || Gamma <= 0 ? uint8_t(I) : GXClampChannel(int(std::lround(255.0 * std::pow(I / 255.0, Exponent))));
}

int HostVIGetAppliedGamma() { return GAppliedGamma.load(); }
void HostVISetDimmingCount(uint32_t Count) { GDimmingCount.store(Count); }

void HostVISetPresenter(std::unique_ptr<VIPresenter> Presenter) {
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  // The old presenter is destroyed here under the lock, so its destructor must not take it again.
  // Null is allowed: frames are then dropped.
  S.Presenter = std::move(Presenter);
}

bool HostVIPresenterTakesFrames() {
  VIStateRecord& S = VIState();
  std::lock_guard<std::mutex> Guard(S.Lock);
  return S.Presenter && S.Presenter->TakesFrames();
}

void VIConvertYUYVToRGB(const uint8_t* Yuyv, uint32_t Width, uint32_t Height, uint32_t Stride, uint8_t* Rgb) {
  // Studio-range YUV, as GXCopyDisp writes it. The two pixels of a pair share its
  // chroma: its terms are worked out once for both.
  auto Put = [](uint8_t* Out, int Luma, int Red, int Green, int Blue) {
    // Fixed point with 8 fraction bits; the 128 rounds the later shift. Luma 16 gives 128 >> 8 =
    // 0, and luma 235 gives (298 * 219 + 128) >> 8 = 255.
    const int L = 298 * (Luma - 16) + 128;
    Out[0] = GXClampChannel((L + Red) >> 8);
    Out[1] = GXClampChannel((L + Green) >> 8);
    Out[2] = GXClampChannel((L + Blue) >> 8);
  };
  for (uint32_t Y = 0; Y < Height; ++Y) {
    // Stride counts pixels of 2 bytes; the output rows are packed without padding.
    const uint8_t* Row = Yuyv + size_t(Y) * Stride * 2;
    uint8_t* Out = Rgb + size_t(Y) * Width * 3;
    uint32_t X = 0;
#if defined(__SSE2__)
    // Eight pixels (four pairs) at a time, the same sums in 32-bit lanes: madd takes
    // each pixel's (luma - 16, 1) by (298, 128) and each pair's (D, E) by its chroma
    // weights; the saturating packs clamp as GXClampChannel does.
    const __m128i Zero = _mm_setzero_si128(), LumaMask = _mm_set1_epi32(0xFF);
    // Adding 0x0001FFF0 to a lane subtracts 16 from its low half and puts 1 in its high half. The
    // madd then yields 298 * (luma - 16) + 128 in one step.
    const __m128i LumaBias = _mm_set1_epi32(0x0001FFF0), LumaWeights = _mm_set1_epi32(128 << 16 | 298);
    const __m128i ChromaBias = _mm_set1_epi16(128);
    const __m128i RedWeights = _mm_set1_epi32(409 << 16), BlueWeights = _mm_set1_epi32(516);
    // The uint16_t casts keep the sign bits of -100 from spilling into the upper half, which holds
    // -208.
    const __m128i GreenWeights = _mm_set1_epi32(int32_t(uint32_t(uint16_t(-208)) << 16 | uint16_t(-100)));
    // X advances by whole pairs, so the loop after this one starts on a pair boundary.
    for (; X + 8 <= Width; X += 8, Out += 24) {
      const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + size_t(X) * 2));
      const __m128i Lo = _mm_unpacklo_epi8(Bytes, Zero), Hi = _mm_unpackhi_epi8(Bytes, Zero);
      // Per pixel (luma - 16, 1) as 16-bit pairs, then its L.
      const __m128i L0 = _mm_madd_epi16(_mm_add_epi16(_mm_and_si128(Lo, LumaMask), LumaBias), LumaWeights);
      const __m128i L1 = _mm_madd_epi16(_mm_add_epi16(_mm_and_si128(Hi, LumaMask), LumaBias), LumaWeights);
      // Per pair (D, E) as 16-bit pairs, then its three chroma terms.
      const __m128i DE = _mm_sub_epi16(_mm_packs_epi32(_mm_srli_epi32(Lo, 16), _mm_srli_epi32(Hi, 16)), ChromaBias);
      const __m128i Red = _mm_madd_epi16(DE, RedWeights), Green = _mm_madd_epi16(DE, GreenWeights);
      const __m128i Blue = _mm_madd_epi16(DE, BlueWeights);
      // Each pair's terms for both its pixels; (L + term) >> 8, clamped to a byte.
      auto Channel = [&](__m128i Term) {
        // Doubling the terms lines them up with the pixels: pairs 0 and 1 become 0, 0, 1, 1 beside
        // the four lumas in L0.
        const __m128i C0 = _mm_srai_epi32(_mm_add_epi32(L0, _mm_unpacklo_epi32(Term, Term)), 8);
        const __m128i C1 = _mm_srai_epi32(_mm_add_epi32(L1, _mm_unpackhi_epi32(Term, Term)), 8);
        const __m128i Words = _mm_packs_epi32(C0, C1);
        return _mm_packus_epi16(Words, Words);
      };
      const __m128i R = Channel(Red), G = Channel(Green), B = Channel(Blue);
      // Interleaving R with G and B with zero, then both by 16-bit units, gives R, G, B, 0 for
      // each pixel.
      const __m128i RG = _mm_unpacklo_epi8(R, G), B0 = _mm_unpacklo_epi8(B, Zero);
      uint32_t Pixels[8];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Pixels), _mm_unpacklo_epi16(RG, B0));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Pixels + 4), _mm_unpackhi_epi16(RG, B0));
      // Four bytes a pixel, each write's fourth byte the next pixel's first.
      for (uint32_t I = 0; I < 7; ++I) std::memcpy(Out + 3 * I, &Pixels[I], 4);
      // Only three bytes for the last pixel: a fourth would land past the end of the buffer on the
      // final row.
      std::memcpy(Out + 21, &Pixels[7], 3);
    }
#endif
    // Takes what the eight-pixel loop left, or the whole row without SSE2. With a width of 11, X
    // runs through 8 and 10.
    for (; X < Width; X += 2, Out += 6) {
      const uint8_t* Pair = Row + size_t(X) * 2;
      const int D = Pair[1] - 128, E = Pair[3] - 128;
      const int Red = 409 * E, Green = -100 * D - 208 * E, Blue = 516 * D;
      Put(Out, Pair[0], Red, Green, Blue);
      // An odd width ends in half a pair: the second pixel is not written, though its chroma byte,
      // Pair[3], has been read, so the source row must hold the whole pair.
      if (X + 1 < Width) Put(Out + 3, Pair[2], Red, Green, Blue);
    }
  }
}
