// The embedded frame buffer and the copies out of it: the display copy to the
// external frame buffer (YUYV) and texture copies (tiled texels), each with the
// optional clear that follows the copy.
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXFrontEndState.h"
#include "Platform/GX/GXTexture.h"
#include "Platform/GX/GXWorkers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

GXEmbeddedFrameBuffer GEfb;

struct Rect {
  uint32_t Left, Top, Width, Height;
};

// The part of a copy source that lies inside the frame buffer.
Rect ClipToEfb(const uint16_t Src[4]) {
  const uint32_t Left = std::min<uint32_t>(Src[0], GXEmbeddedFrameBuffer::MaxWidth);
  const uint32_t Top = std::min<uint32_t>(Src[1], GXEmbeddedFrameBuffer::MaxHeight);
  return {Left, Top, std::min<uint32_t>(Src[2], GXEmbeddedFrameBuffer::MaxWidth - Left),
          std::min<uint32_t>(Src[3], GXEmbeddedFrameBuffer::MaxHeight - Top)};
}

// A pixel as copies read it: formats without alpha read it as 255.
GXColor ReadPixel(uint32_t X, uint32_t Y) {
  GXColor C = GEfb.GetColor(X, Y);
  if (GState.PixelFmt != GX_PF_RGBA6_Z24) C.a = 255;
  return C;
}

// The clear colour at the pixel format's precision.
GXColor ClearColorForFormat() {
  GXColor C = GState.CopyClearColor;
  // Bit replication of the top N bits (N is 5 or 6).
  auto Quantize = [](uint8_t V, int N) {
    const uint32_t Q = V >> (8 - N);
    return uint8_t((Q << (8 - N)) | (Q >> (2 * N - 8)));
  };
  if (GState.PixelFmt == GX_PF_RGB565_Z16) C = {Quantize(C.r, 5), Quantize(C.g, 6), Quantize(C.b, 5), 255};
  if (GState.PixelFmt == GX_PF_RGBA6_Z24) C = {Quantize(C.r, 6), Quantize(C.g, 6), Quantize(C.b, 6), Quantize(C.a, 6)};
  return C;
}

// The rows a thread copies or clears at a time.
constexpr uint32_t kRunLines = 16;

// Clears the source rectangle after a copy: colour and alpha where their updates are
// on, depth where depth updates are on. Runs of rows are shared between the GX
// worker threads.
void ClearRect(const Rect& R) {
  if (!R.Width || !R.Height) return;
  const GXColor Clear = ClearColorForFormat();
  std::vector<uint8_t> Pattern(size_t(R.Width) * 4);
  for (uint32_t X = 0; X < R.Width; ++X) memcpy(&Pattern[X * 4], &Clear, 4);
  GXRunShared(R.Height, kRunLines, [&](uint32_t Begin, uint32_t End) {
    for (uint32_t Y = R.Top + Begin; Y < R.Top + End; ++Y) {
      uint8_t* Row = GEfb.ColorRow(Y) + size_t(R.Left) * 4;
      if (GState.ColorUpdate && GState.AlphaUpdate) {
        memcpy(Row, Pattern.data(), Pattern.size());
      } else if (GState.ColorUpdate || GState.AlphaUpdate) {
        const uint32_t First = GState.ColorUpdate ? 0 : 3, Last = GState.AlphaUpdate ? 4 : 3;
        for (uint32_t X = 0; X < R.Width; ++X)
          for (uint32_t C = First; C < Last; ++C) Row[X * 4 + C] = Pattern[X * 4 + C];
      }
      if (GState.ZUpdateEnable) std::fill_n(GEfb.DepthRow(Y) + R.Left, R.Width, GState.CopyClearZ);
    }
  });
}

// A display-copy line's colours: each pixel's red, green and blue, vertically
// filtered (taps 0-1 on the line above, 2-4 on this line, 5-6 below) or taken as
// they are, through the output table, into three planes of Width bytes. With the
// 1.0 gamma the table is the identity clamped at 255 and is computed instead of
// looked up, so the loop runs on vector lanes.
template <bool Filter, bool Linear>
void FilterLine(const uint8_t* __restrict Above, const uint8_t* __restrict Here, const uint8_t* __restrict Below,
                uint32_t Width, const int Weights[3], const uint8_t* __restrict Lut, uint8_t* __restrict Planes) {
  const int W0 = Weights[0], W1 = Weights[1], W2 = Weights[2];
  uint8_t* __restrict Red = Planes;
  uint8_t* __restrict Green = Planes + Width;
  uint8_t* __restrict Blue = Planes + 2 * size_t(Width);
  for (uint32_t X = 0; X < Width; ++X) {
    int Out[3];
    for (uint32_t Ch = 0; Ch < 3; ++Ch) {
      const size_t I = size_t(X) * 4 + Ch;
      const int V = Filter ? (Above[I] * W0 + Here[I] * W1 + Below[I] * W2 + 32) >> 6 : Here[I];
      Out[Ch] = Linear ? std::min(V, 255) : Lut[V];
    }
    Red[X] = uint8_t(Out[0]);
    Green[X] = uint8_t(Out[1]);
    Blue[X] = uint8_t(Out[2]);
  }
}

// A line's planes (FilterLine) as YUYV, studio range: each pair of pixels shares
// the average of their chroma.
void EncodeYUYV(const uint8_t* __restrict Planes, uint32_t Width, uint8_t* __restrict Dst) {
  const uint8_t* __restrict Red = Planes;
  const uint8_t* __restrict Green = Planes + Width;
  const uint8_t* __restrict Blue = Planes + 2 * size_t(Width);
  auto Clamp = [](int V) { return uint8_t(std::clamp(V, 0, 255)); };
  for (uint32_t Pair = 0; Pair < Width / 2; ++Pair) {
    const int R0 = Red[2 * Pair], G0 = Green[2 * Pair], B0 = Blue[2 * Pair];
    const int R1 = Red[2 * Pair + 1], G1 = Green[2 * Pair + 1], B1 = Blue[2 * Pair + 1];
    const int R2 = R0 + R1, G2 = G0 + G1, B2 = B0 + B1;
    Dst[4 * Pair + 0] = Clamp(((66 * R0 + 129 * G0 + 25 * B0 + 128) >> 8) + 16);
    Dst[4 * Pair + 1] = Clamp(((-38 * R2 - 74 * G2 + 112 * B2 + 256) >> 9) + 128);
    Dst[4 * Pair + 2] = Clamp(((66 * R1 + 129 * G1 + 25 * B1 + 128) >> 8) + 16);
    Dst[4 * Pair + 3] = Clamp(((112 * R2 - 94 * G2 - 18 * B2 + 256) >> 9) + 128);
  }
}

#if defined(__SSE2__)
// Pixels a vector step of MakeYUYVLine takes.
constexpr uint32_t kVectorPixels = 8;

// Four filtered pixels (taps weighted in 16-bit lanes, clamped at 255) as bytes.
inline __m128i FilterFour(const uint8_t* Above, const uint8_t* Here, const uint8_t* Below, __m128i W0, __m128i W1,
                          __m128i W2) {
  const __m128i Zero = _mm_setzero_si128();
  const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Above));
  const __m128i H = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Here));
  const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Below));
  auto Half = [&](__m128i (*Unpack)(__m128i, __m128i)) {
    __m128i V = _mm_add_epi16(_mm_mullo_epi16(Unpack(A, Zero), W0), _mm_mullo_epi16(Unpack(H, Zero), W1));
    V = _mm_add_epi16(V, _mm_mullo_epi16(Unpack(B, Zero), W2));
    V = _mm_srli_epi16(_mm_add_epi16(V, _mm_set1_epi16(32)), 6);
    return _mm_min_epi16(V, _mm_set1_epi16(255));
  };
  return _mm_packus_epi16(Half(_mm_unpacklo_epi8), Half(_mm_unpackhi_epi8));
}

// Four pixels (bytes R, G, B, A) as YUYV (EncodeYUYV's sums) in 16-bit lanes:
// Y0 U Y1 V for each pair. Each pixel's lane holds red and blue, or green and alpha,
// as two 16-bit halves, so one multiply-add weighs two channels.
inline __m128i EncodeFour(__m128i Px) {
  const __m128i Halves = _mm_set1_epi32(0x00FF00FF);
  const __m128i RB = _mm_and_si128(Px, Halves);
  const __m128i GA = _mm_and_si128(_mm_srli_epi32(Px, 8), Halves);
  // Lane (Lo, Hi) weighed by (KLo, KHi).
  auto Weigh = [](__m128i V, int KLo, int KHi) { return _mm_madd_epi16(V, _mm_set1_epi32((KLo & 0xFFFF) | (KHi << 16))); };
  const __m128i YSum = _mm_add_epi32(_mm_add_epi32(Weigh(RB, 66, 25), Weigh(GA, 129, 0)), _mm_set1_epi32(128));
  const __m128i Y = _mm_add_epi32(_mm_srai_epi32(YSum, 8), _mm_set1_epi32(16));
  // Each pair's sums (at most 510), in both of its lanes.
  auto Pair = [](__m128i V) { return _mm_add_epi16(V, _mm_shuffle_epi32(V, _MM_SHUFFLE(2, 3, 0, 1))); };
  const __m128i RB2 = Pair(RB), GA2 = Pair(GA);
  auto Chroma = [&](int KR, int KG, int KB) {
    const __m128i Sum = _mm_add_epi32(_mm_add_epi32(Weigh(RB2, KR, KB), Weigh(GA2, KG, 0)), _mm_set1_epi32(256));
    return _mm_add_epi32(_mm_srai_epi32(Sum, 9), _mm_set1_epi32(128));
  };
  const __m128i U = Chroma(-38, -74, 112), V = Chroma(112, -94, -18);
  const __m128i Odd = _mm_set_epi32(-1, 0, -1, 0);
  const __m128i C = _mm_or_si128(_mm_and_si128(Odd, V), _mm_andnot_si128(Odd, U));
  return _mm_packs_epi32(_mm_unpacklo_epi32(Y, C), _mm_unpackhi_epi32(Y, C));
}

// Display copies on AVX2 lanes where the processor has them (GXCopyUseWideVectors).
bool& WideCopies() {
  static bool Wide = __builtin_cpu_supports("avx2");
  return Wide;
}

// Pixels a step of MakeYUYVWide takes.
constexpr uint32_t kWidePixels = 16;

#define GX_COPY_WIDE [[gnu::target("avx2"), gnu::always_inline]] inline

// FilterFour on eight pixels: each 128-bit half is the SSE2 form's four.
GX_COPY_WIDE __m256i FilterEight(const uint8_t* Above, const uint8_t* Here, const uint8_t* Below, __m256i W0,
                                 __m256i W1, __m256i W2) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Above));
  const __m256i H = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Here));
  const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Below));
  auto Half = [&](__m256i La, __m256i Lh, __m256i Lb) __attribute__((target("avx2"), always_inline)) {
    __m256i V = _mm256_add_epi16(_mm256_mullo_epi16(La, W0), _mm256_mullo_epi16(Lh, W1));
    V = _mm256_add_epi16(V, _mm256_mullo_epi16(Lb, W2));
    V = _mm256_srli_epi16(_mm256_add_epi16(V, _mm256_set1_epi16(32)), 6);
    return _mm256_min_epi16(V, _mm256_set1_epi16(255));
  };
  return _mm256_packus_epi16(
      Half(_mm256_unpacklo_epi8(A, Zero), _mm256_unpacklo_epi8(H, Zero), _mm256_unpacklo_epi8(B, Zero)),
      Half(_mm256_unpackhi_epi8(A, Zero), _mm256_unpackhi_epi8(H, Zero), _mm256_unpackhi_epi8(B, Zero)));
}

// EncodeFour on eight pixels, each 128-bit half as the SSE2 form's lanes.
GX_COPY_WIDE __m256i EncodeEight(__m256i Px) {
  const __m256i Halves = _mm256_set1_epi32(0x00FF00FF);
  const __m256i RB = _mm256_and_si256(Px, Halves);
  const __m256i GA = _mm256_and_si256(_mm256_srli_epi32(Px, 8), Halves);
  auto Weigh = [&](__m256i V, int KLo, int KHi) __attribute__((target("avx2"), always_inline)) {
    return _mm256_madd_epi16(V, _mm256_set1_epi32((KLo & 0xFFFF) | (KHi << 16)));
  };
  const __m256i YSum = _mm256_add_epi32(_mm256_add_epi32(Weigh(RB, 66, 25), Weigh(GA, 129, 0)), _mm256_set1_epi32(128));
  const __m256i Y = _mm256_add_epi32(_mm256_srai_epi32(YSum, 8), _mm256_set1_epi32(16));
  auto Pair = [&](__m256i V) __attribute__((target("avx2"), always_inline)) {
    return _mm256_add_epi16(V, _mm256_shuffle_epi32(V, _MM_SHUFFLE(2, 3, 0, 1)));
  };
  const __m256i RB2 = Pair(RB), GA2 = Pair(GA);
  auto Chroma = [&](int KR, int KG, int KB) __attribute__((target("avx2"), always_inline)) {
    const __m256i Sum = _mm256_add_epi32(_mm256_add_epi32(Weigh(RB2, KR, KB), Weigh(GA2, KG, 0)), _mm256_set1_epi32(256));
    return _mm256_add_epi32(_mm256_srai_epi32(Sum, 9), _mm256_set1_epi32(128));
  };
  // U in each pair's first lane, V in its second.
  const __m256i C = _mm256_blend_epi32(Chroma(-38, -74, 112), Chroma(112, -94, -18), 0xAA);
  return _mm256_packs_epi32(_mm256_unpacklo_epi32(Y, C), _mm256_unpackhi_epi32(Y, C));
}

// MakeYUYVLine's vector steps sixteen pixels at a time (its conditions hold);
// returns the pixels done.
[[gnu::target("avx2")]] uint32_t MakeYUYVWide(const uint8_t* const Window[3], uint32_t Width, bool Filter,
                                              const int Taps[3], uint8_t* Dst) {
  const __m256i W0 = _mm256_set1_epi16(int16_t(Taps[0])), W1 = _mm256_set1_epi16(int16_t(Taps[1])),
                W2 = _mm256_set1_epi16(int16_t(Taps[2]));
  auto Eight = [&](size_t I) __attribute__((target("avx2"), always_inline)) {
    return Filter ? FilterEight(Window[0] + I, Window[1] + I, Window[2] + I, W0, W1, W2)
                  : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Window[1] + I));
  };
  uint32_t Done = 0;
  for (; Done + kWidePixels <= Width; Done += kWidePixels) {
    const size_t I = size_t(Done) * 4;
    // The packs take the halves in turn (pixels 0-3, 8-11, 4-7, 12-15): the
    // permute puts them in order.
    const __m256i Packed = _mm256_packus_epi16(EncodeEight(Eight(I)), EncodeEight(Eight(I + 32)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + size_t(Done) * 2),
                        _mm256_permute4x64_epi64(Packed, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  return Done;
}
#endif

// One display-copy line: FilterLine and EncodeYUYV, sixteen pixels at a time on AVX2
// lanes, then eight on SSE2's, where the 1.0 gamma's clamp is the table and the
// weighted taps fit 16-bit lanes (the same sums, so the same bytes), the rest of the
// line through those two.
void MakeYUYVLine(const uint8_t* const Window[3], uint32_t Width, bool Filter, const int Weights[3], bool Linear,
                  const uint8_t* Lut, uint8_t* Planes, uint8_t* Dst) {
  uint32_t Done = 0;
#if defined(__SSE2__)
  // Unfiltered, a line is its source line: weight 64 on it gives (64 V + 32) >> 6 = V.
  const int Taps[3] = {Filter ? Weights[0] : 0, Filter ? Weights[1] : 64, Filter ? Weights[2] : 0};
  if (Linear && Taps[0] + Taps[1] + Taps[2] <= 128) {
    const __m128i W0 = _mm_set1_epi16(int16_t(Taps[0])), W1 = _mm_set1_epi16(int16_t(Taps[1])),
                  W2 = _mm_set1_epi16(int16_t(Taps[2]));
    // Unfiltered, the line's pixels go to the encoding as they are.
    auto Four = [&](size_t I) {
      return Filter ? FilterFour(Window[0] + I, Window[1] + I, Window[2] + I, W0, W1, W2)
                    : _mm_loadu_si128(reinterpret_cast<const __m128i*>(Window[1] + I));
    };
    if (WideCopies()) Done = MakeYUYVWide(Window, Width, Filter, Taps, Dst);
    for (; Done + kVectorPixels <= Width; Done += kVectorPixels) {
      const size_t I = size_t(Done) * 4;
      const __m128i First = EncodeFour(Four(I));
      const __m128i Second = EncodeFour(Four(I + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + size_t(Done) * 2), _mm_packus_epi16(First, Second));
    }
  }
#endif
  if (Done == Width) return;
  const size_t I = size_t(Done) * 4;
  const uint32_t Rest = Width - Done;
  const auto Line = Linear ? (Filter ? FilterLine<true, true> : FilterLine<false, true>)
                           : (Filter ? FilterLine<true, false> : FilterLine<false, false>);
  Line(Window[0] + I, Window[1] + I, Window[2] + I, Rest, Weights, Lut, Planes);
  EncodeYUYV(Planes, Rest, Dst + size_t(Done) * 2);
}

}  // namespace

GXColor GXEmbeddedFrameBuffer::GetColor(uint32_t X, uint32_t Y) const {
  const uint8_t* P = &Color[(size_t(Y) * MaxWidth + X) * 4];
  return {P[0], P[1], P[2], P[3]};
}

void GXEmbeddedFrameBuffer::SetColor(uint32_t X, uint32_t Y, GXColor C) {
  uint8_t* P = &Color[(size_t(Y) * MaxWidth + X) * 4];
  P[0] = C.r, P[1] = C.g, P[2] = C.b, P[3] = C.a;
}

GXEmbeddedFrameBuffer& GXGetEmbeddedFrameBuffer() { return GEfb; }

void GXCopyUseWideVectors(bool Use) {
#if defined(__SSE2__)
  WideCopies() = Use && __builtin_cpu_supports("avx2");
#else
  (void)Use;
#endif
}

void GXSetCopyClear(GXColor Color, uint32_t Z) {
  GState.CopyClearColor = Color;
  GState.CopyClearZ = Z & 0xFFFFFF;
}

void GXSetCopyFilter(GXBool AA, const uint8_t SamplePattern[12][2], GXBool VFilter, const uint8_t VFilterCoeffs[7]) {
  GState.CopyAA = AA;
  if (SamplePattern) memcpy(GState.CopySamplePattern, SamplePattern, sizeof(GState.CopySamplePattern));
  GState.CopyVFilterEnable = VFilter && VFilterCoeffs;
  if (VFilterCoeffs) memcpy(GState.CopyVFilter, VFilterCoeffs, sizeof(GState.CopyVFilter));
}

void GXSetDispCopySrc(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height) {
  GState.DispCopySrc[0] = Left, GState.DispCopySrc[1] = Top, GState.DispCopySrc[2] = Width, GState.DispCopySrc[3] = Height;
}

void GXSetDispCopyDst(uint16_t Width, uint16_t Height) {
  GState.DispCopyDstWidth = Width, GState.DispCopyDstHeight = Height;
}

// Returns the lines the copy of the current source height writes at that scale.
uint32_t GXSetDispCopyYScale(float Scale) {
  GState.DispCopyYScale = Scale > 0.0f && Scale <= 4.0f ? Scale : 1.0f;
  return uint32_t(std::lround(GState.DispCopySrc[3] * GState.DispCopyYScale));
}

void GXSetDispCopyGamma(GXGamma Gamma) { GState.DispCopyGamma = uint8_t(Gamma); }

void GXCopyDisp(void* Dest, GXBool Clear) {
  const Rect R = ClipToEfb(GState.DispCopySrc);
  auto* Out = static_cast<uint8_t*>(Dest);
  if (Out && R.Width && R.Height) {
    // Never more lines than the destination was declared to hold.
    const uint32_t Lines = std::min<uint32_t>(uint32_t(std::lround(R.Height * GState.DispCopyYScale)),
                                              GState.DispCopyDstHeight);
    const uint32_t Width = std::min<uint32_t>(R.Width, GState.DispCopyDstWidth) & ~1u;
    const size_t Stride = size_t(GState.DispCopyDstWidth) * 2;
    // The display-copy gamma as a table (1.0, 1.7 or 2.2).
    static const float Gammas[3] = {1.0f, 1.7f, 2.2f};
    const uint32_t GammaIndex = std::min<uint32_t>(GState.DispCopyGamma, 2);
    uint8_t Curve[256];
    for (int I = 0; I < 256; ++I)
      Curve[I] = GammaIndex == 0 ? uint8_t(I) : GXClampChannel(int(std::lround(255.0 * std::pow(I / 255.0, 1.0 / Gammas[GammaIndex]))));
    const int Weights[3] = {GState.CopyVFilter[0] + GState.CopyVFilter[1],
                            GState.CopyVFilter[2] + GState.CopyVFilter[3] + GState.CopyVFilter[4],
                            GState.CopyVFilter[5] + GState.CopyVFilter[6]};
    // Weights 0, 64, 0 (the sharp render modes' filter) give (64 V + 32) >> 6
    // = V: the same bytes as no filter, which reads one line instead of three.
    const bool Filter = GState.CopyVFilterEnable && !(Weights[0] == 0 && Weights[1] == 64 && Weights[2] == 0);
    // The filtered value (never below 0: weights and texels are unsigned) to the
    // curve's output, clamped: one look-up a channel.
    const int MaxValue = Filter ? (255 * (Weights[0] + Weights[1] + Weights[2]) + 32) >> 6 : 255;
    std::vector<uint8_t> Output(size_t(MaxValue) + 1);
    for (int V = 0; V <= MaxValue; ++V) Output[size_t(V)] = Curve[GXClampChannel(V)];
    // Runs of lines are shared between the GX worker threads; each line depends on
    // the source alone, so any split writes the same bytes.
    GXRunShared(Lines, kRunLines, [&](uint32_t Begin, uint32_t End) {
      std::vector<uint8_t> Planes(size_t(Width) * 3);
      // A line is made from its source line and, filtered, the lines above and
      // below (clamped at the edges); when those read like the last line's of the
      // run, so does the line, and it is copied.
      const uint8_t* PrevWindow[3] = {};
      const uint8_t* PrevLine = nullptr;
      for (uint32_t Line = Begin; Line < End; ++Line) {
        const uint32_t SrcY = std::min<uint32_t>(uint32_t(Line / GState.DispCopyYScale), R.Height - 1);
        const uint8_t* Window[3];
        for (int Tap = 0; Tap < 3; ++Tap) {
          const uint32_t Y = Filter ? uint32_t(std::clamp<int>(int(SrcY) + Tap - 1, 0, int(R.Height) - 1)) : SrcY;
          Window[Tap] = GEfb.ColorRow(R.Top + Y) + size_t(R.Left) * 4;
        }
        uint8_t* Dst = Out + size_t(Line) * Stride;
        if (PrevLine) {
          bool Same = true;
          // (Unfiltered, the three taps are the one line.)
          for (int Tap = Filter ? 0 : 1; Tap < (Filter ? 3 : 2) && Same; ++Tap)
            Same = Window[Tap] == PrevWindow[Tap] || memcmp(Window[Tap], PrevWindow[Tap], size_t(Width) * 4) == 0;
          if (Same) {
            memcpy(Dst, PrevLine, size_t(Width) * 2);
            continue;
          }
        }
        MakeYUYVLine(Window, Width, Filter, Weights, GammaIndex == 0, Output.data(), Planes.data(), Dst);
        std::copy(Window, Window + 3, PrevWindow);
        PrevLine = Dst;
      }
    });
  }
  if (Clear) ClearRect(R);
}

void GXSetTexCopySrc(uint16_t Left, uint16_t Top, uint16_t Width, uint16_t Height) {
  GState.TexCopySrc[0] = Left, GState.TexCopySrc[1] = Top, GState.TexCopySrc[2] = Width, GState.TexCopySrc[3] = Height;
}

void GXSetTexCopyDst(uint16_t Width, uint16_t Height, uint32_t Format, GXBool MipMap) {
  GState.TexCopyDstWidth = Width, GState.TexCopyDstHeight = Height;
  GState.TexCopyFormat = uint8_t(Format);
  GState.TexCopyBoxFilter = MipMap;
}

void GXCopyTex(void* Dest, GXBool Clear) {
  const Rect R = ClipToEfb(GState.TexCopySrc);
  const uint32_t Width = GState.TexCopyDstWidth, Height = GState.TexCopyDstHeight;
  if (Dest && Width && Height && R.Width && R.Height) {
    std::vector<uint8_t> Rgba(size_t(Width) * Height * 4);
    auto Source = [&](uint32_t X, uint32_t Y) {
      return ReadPixel(R.Left + std::min(X, R.Width - 1), R.Top + std::min(Y, R.Height - 1));
    };
    for (uint32_t Y = 0; Y < Height; ++Y)
      for (uint32_t X = 0; X < Width; ++X) {
        uint8_t* P = &Rgba[(size_t(Y) * Width + X) * 4];
        if (GState.TexCopyBoxFilter) {
          const GXColor C[4] = {Source(2 * X, 2 * Y), Source(2 * X + 1, 2 * Y), Source(2 * X, 2 * Y + 1),
                                Source(2 * X + 1, 2 * Y + 1)};
          P[0] = uint8_t((C[0].r + C[1].r + C[2].r + C[3].r + 2) / 4);
          P[1] = uint8_t((C[0].g + C[1].g + C[2].g + C[3].g + 2) / 4);
          P[2] = uint8_t((C[0].b + C[1].b + C[2].b + C[3].b + 2) / 4);
          P[3] = uint8_t((C[0].a + C[1].a + C[2].a + C[3].a + 2) / 4);
        } else {
          const GXColor C = Source(X, Y);
          P[0] = C.r, P[1] = C.g, P[2] = C.b, P[3] = C.a;
        }
      }
    GXEncodeTexels(Rgba.data(), Width, Height, GState.TexCopyFormat, static_cast<uint8_t*>(Dest));
  }
  if (Clear) ClearRect(R);
}
