/*
 * Puts the GX software renderer into a known state for a test, draws simple shapes in pixel
 * coordinates, and reads the embedded frame buffer back as a hash or a PNG. SetUp must run before
 * the draw helpers, because they emit vertices in exactly the layout it configures. Pattern and
 * PatternBilinear stand apart from the renderer and compute expected texel and filtered values on
 * the CPU.
 */
#include "Tests/Platform/GX/Soft/GXSoftFixture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Unset, non-numeric, zero and negative values all fall back to 1, since atoi gives 0 for text it
// cannot parse.
uint32_t GXSoftTestThreads() {
  const char* Value = getenv("GX_SOFT_TEST_THREADS");
  return Value && atoi(Value) > 0 ? uint32_t(atoi(Value)) : 1;
}

void GXSoftTest::SetUp() {
  GXInit(Fifo.data(), uint32_t(Fifo.size()));
  GXSetBackEnd(&GXGetSoftBackEnd());
  // Every draw is split into bands when the run asks for more than one thread.
  GXSoftSetThreads(GXSoftTestThreads(), 0);
  // Depth starts at the largest 24-bit value, so the GX_LEQUAL test set below lets the first draw
  // at a pixel through.
  ClearEfb({0, 0, 0, 0}, 0xFFFFFF);
  Mtx44 P = {};
  // Maps 640x480 pixel coordinates with y pointing down to clip space: x 0 becomes -1, x 640
  // becomes 1, y 0 becomes 1 and y 480 becomes -1. Z passes through unchanged.
  P[0][0] = 2.0f / 640, P[0][3] = -1;
  P[1][1] = -2.0f / 480, P[1][3] = 1;
  P[2][2] = 1, P[2][3] = 0;
  P[3][3] = 1;
  GXSetProjection(P, GX_ORTHOGRAPHIC);
  GXSetCullMode(GX_CULL_NONE);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(1);
  // With lighting off and the material taken from the vertex, the channel outputs the vertex
  // colour, which GX_PASSCLR then passes on untextured.
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
}

void GXSoftTest::ClearEfb(GXColor C, uint32_t Z) {
  GXEmbeddedFrameBuffer& Efb = GXGetEmbeddedFrameBuffer();
  for (uint32_t Y = 0; Y < GXEmbeddedFrameBuffer::MaxHeight; ++Y)
    for (uint32_t X = 0; X < GXEmbeddedFrameBuffer::MaxWidth; ++X) Efb.SetColor(X, Y, C), Efb.SetDepth(X, Y, Z);
}

// The order position, colour, texture coordinate must match the direct attributes enabled in
// SetUp, as the vertex stream carries no tags.
void GXSoftVertex(float X, float Y, float Z, GXColor C, float S, float T) {
  GXPosition3f32(X, Y, Z);
  GXColor4u8(C.r, C.g, C.b, C.a);
  GXTexCoord2f32(S, T);
}

void GXSoftTest::DrawQuad(float X0, float Y0, float X1, float Y1, float Z, GXColor C) {
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXSoftVertex(X0, Y0, Z, C, 0, 0);
  GXSoftVertex(X1, Y0, Z, C, 1, 0);
  GXSoftVertex(X1, Y1, Z, C, 1, 1);
  GXSoftVertex(X0, Y1, Z, C, 0, 1);
  GXEnd();
}

void GXSoftTest::DrawTriangle(const float P[3][2], float Z, GXColor C) {
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  for (int I = 0; I < 3; ++I) GXSoftVertex(P[I][0], P[I][1], Z, C, 0, 0);
  GXEnd();
}

// FNV-1a over red, green and blue, row by row, so moved pixels change the input order. Alpha is
// left out, and an empty region returns the starting basis.
uint64_t GXSoftTest::HashRegion(uint32_t X, uint32_t Y, uint32_t W, uint32_t H) {
  const GXEmbeddedFrameBuffer& Efb = GXGetEmbeddedFrameBuffer();
  uint64_t Hash = 14695981039346656037ull;
  for (uint32_t J = Y; J < Y + H; ++J)
    for (uint32_t I = X; I < X + W; ++I) {
      const GXColor C = Efb.GetColor(I, J);
      for (uint8_t B : {C.r, C.g, C.b}) Hash = (Hash ^ B) * 1099511628211ull;
    }
  return Hash;
}

std::string GXSoftTest::DumpRegion(const std::string& Name, uint32_t X, uint32_t Y, uint32_t W, uint32_t H) {
  const std::string Path = testing::TempDir() + "soft-" + Name + ".png";
  FILE* File = fopen(Path.c_str(), "wb");
  if (!File) return "(not written)";
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  // libpng reports errors by jumping back here, so a failed write ends in this cleanup branch.
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    fclose(File);
    return "(not written)";
  }
  png_init_io(Png, File);
  png_set_IHDR(Png, Info, W, H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  std::vector<uint8_t> Row(size_t(W) * 3);
  for (uint32_t J = Y; J < Y + H; ++J) {
    for (uint32_t I = 0; I < W; ++I) {
      const GXColor C = GXGetEmbeddedFrameBuffer().GetColor(X + I, J);
      Row[I * 3] = C.r, Row[I * 3 + 1] = C.g, Row[I * 3 + 2] = C.b;
    }
    png_write_row(Png, Row.data());
  }
  png_write_end(Png, nullptr);
  png_destroy_write_struct(&Png, &Info);
  fclose(File);
  return Path;
}

// Multiplying by 17 spreads 0..15 over 0..255; larger coordinates wrap in the 8-bit cast.
GXColor Pattern(uint32_t X, uint32_t Y) {
  return {uint8_t(X * 17), uint8_t(Y * 17), uint8_t(((X ^ Y) & 1) ? 220 : 30), uint8_t((X + Y) * 8)};
}

double PatternBilinear(double U, double V, int Channel) {
  auto At = [Channel](int X, int Y) {
    // Clamping repeats the edge texels of the 16x16 pattern.
    X = std::clamp(X, 0, 15), Y = std::clamp(Y, 0, 15);
    const GXColor C = Pattern(uint32_t(X), uint32_t(Y));
    const uint8_t A[4] = {C.r, C.g, C.b, C.a};
    return double(A[Channel]);
  };
  // Texel centres lie at half units: U = 1, V = 0.5 gives Us = 0.5 and Fx = 0.5, so red is halfway
  // between 0 and 17, 8.5.
  const double Us = U - 0.5, Vs = V - 0.5;
  // floor keeps the fractions in 0..1 below zero too: U = 0.25 gives X0 = -1 and Fx = 0.75, where
  // a plain cast would give 0 and -0.25.
  const int X0 = int(std::floor(Us)), Y0 = int(std::floor(Vs));
  const double Fx = Us - X0, Fy = Vs - Y0;
  return At(X0, Y0) * (1 - Fx) * (1 - Fy) + At(X0 + 1, Y0) * Fx * (1 - Fy) + At(X0, Y0 + 1) * (1 - Fx) * Fy +
         At(X0 + 1, Y0 + 1) * Fx * Fy;
}
