// A fixture for software back-end tests: GX started afresh with the software back
// end, a cleared frame buffer, pixel-space orthographic drawing (x, y in pixels, z
// in -1 ... 0) with direct position, colour 0 and one texture coordinate, and
// helpers for textures, quads, image hashes and PNG dumps.
#pragma once

#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXTexture.h"
#include "Platform/GX/Soft/GXSoftBackEnd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The threads the back end draws with in this run of the tests: GX_SOFT_TEST_THREADS
// (the image tests run again at 2 and 8), else 1.
uint32_t GXSoftTestThreads();

// One vertex of the fixture's vertex format: position, colour and texture coordinate.
void GXSoftVertex(float X, float Y, float Z, GXColor C, float S, float T);
// The embedded frame buffer's colour at (X, Y).
inline GXColor EfbPixel(uint32_t X, uint32_t Y) { return GXGetEmbeddedFrameBuffer().GetColor(X, Y); }

class GXSoftTest : public testing::Test {
protected:
  void SetUp() override;
  void TearDown() override { GXSetBackEnd(nullptr); }

  // Fills the frame buffer with a colour and a depth.
  static void ClearEfb(GXColor C, uint32_t Z);
  // An image of Width x Height texels in a texture format, from a function of (x, y)
  // giving RGBA; kept alive by the fixture.
  template <typename F>
  GXTexObj MakeTexture(uint32_t Width, uint32_t Height, uint32_t Format, GXTexWrapMode Wrap, F&& Texel) {
    std::vector<uint8_t> Rgba(size_t(Width) * Height * 4);
    for (uint32_t Y = 0; Y < Height; ++Y)
      for (uint32_t X = 0; X < Width; ++X) {
        const GXColor C = Texel(X, Y);
        uint8_t* P = &Rgba[(size_t(Y) * Width + X) * 4];
        P[0] = C.r, P[1] = C.g, P[2] = C.b, P[3] = C.a;
      }
    Images.emplace_back(GXGetLevelSize(Width, Height, Format));
    GXEncodeTexels(Rgba.data(), Width, Height, Format, Images.back().data());
    GXTexObj Obj;
    GXInitTexObj(&Obj, Images.back().data(), uint16_t(Width), uint16_t(Height), GXTexFmt(Format), Wrap, Wrap, GX_FALSE);
    GXInitTexObjLOD(&Obj, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    return Obj;
  }
  // A quad from (X0, Y0) to (X1, Y1) at depth Z with one colour and texture
  // coordinates (0, 0) ... (1, 1); corners clockwise from the top left.
  static void DrawQuad(float X0, float Y0, float X1, float Y1, float Z, GXColor C);
  static void DrawTriangle(const float P[3][2], float Z, GXColor C);
  // FNV-1a over the RGB bytes of a region.
  static uint64_t HashRegion(uint32_t X, uint32_t Y, uint32_t W, uint32_t H);
  // Writes the region as a PNG into the test's temporary directory; returns the path.
  static std::string DumpRegion(const std::string& Name, uint32_t X, uint32_t Y, uint32_t W, uint32_t H);

  std::vector<uint8_t> Fifo = std::vector<uint8_t>(0x1000);
  std::vector<std::vector<uint8_t>> Images;
};

// The fixture quad: a square of kQSize pixels at (kQ0, kQ0), the set-ups' images.
constexpr uint32_t kQ0 = 8, kQSize = 64;

// A 16 x 16 test pattern: red along x, green along y, blue a checker, alpha a ramp.
GXColor Pattern(uint32_t X, uint32_t Y);
// The float model's bilinear sample of the pattern (clamped) at level-0 texel (U, V).
double PatternBilinear(double U, double V, int Channel);

class GXSoftFixtureQuad : public GXSoftTest {
protected:
  // Fails naming the hash when the quad's image is not the table's, and writes the
  // image as a PNG for a person to look at.
  void Check(const char* Name, uint64_t Want) {
    const uint64_t Got = HashRegion(kQ0, kQ0, kQSize, kQSize);
    if (Got != Want)
      ADD_FAILURE() << Name << ": image hash 0x" << std::hex << Got << " (table 0x" << Want << "), written to "
                    << DumpRegion(Name, kQ0, kQ0, kQSize, kQSize);
  }
  // The level-0 texel coordinate of a pixel's centre on the fixture quad, for a map
  // of Size texels.
  static double TexelAt(uint32_t P, double Size) { return (P + 0.5 - kQ0) / kQSize * Size; }

  GXTexObj PatternTexture() {
    GXTexObj T = MakeTexture(16, 16, GX_TF_RGBA8, GX_CLAMP, Pattern);
    GXInitTexObjLOD(&T, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    return T;
  }
};
