// The software back end: transforms, lights and clips each primitive, rasterises it
// with the top-left fill rule and runs texturing, the TEV and the pixel operations
// (Platform/GX/Soft/GXSoftPixel.h) into the embedded frame buffer. Exact and
// deterministic: the same draws give the same pixels on every run and machine.
// Runs on the thread that owns GX, inside the draw call (GXBackEnd.h).
//
// Conventions: clip space is GX's (-w <= x, y <= w; -w <= z <= 0, -1 at the near
// plane and 0 at the far one); depth = (far + z/w (far - near)) x 0xFFFFFF, scaled
// and offset by GXSetZScaleOffset, 24 bits; pixel centres at +0.5; vertices snap to
// 1/16 pixel. Indirect offsets are in texels of the map the stage reads: a matrix
// gives M x offset x 2^exp; the dynamic S and T forms give the S or T offset times
// the stage's own coordinate x 2^exp / 16.
#pragma once

#include "Platform/GX/GXBackEnd.h"

#include <cstdint>
#include <memory>

class GXSoftBackEnd : public GXBackEnd {
public:
  GXSoftBackEnd();
  ~GXSoftBackEnd() override;
  void DrawPrimitive(const GXState& State, uint8_t Primitive, const GXVertex* Vertices, uint32_t Count,
                     const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                     GXEmbeddedFrameBuffer& Efb) override;
  // Expands the stream's vertices where they are transformed: a large draw's on the
  // band threads, each run of them by the thread that transforms it.
  void DrawStream(const GXState& State, uint8_t Primitive, uint32_t Fmt, const uint8_t* Stream, uint32_t Count,
                  const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                  GXEmbeddedFrameBuffer& Efb) override;

private:
  // The vertices of a draw: expanded (Vertices), or a stream and its loader.
  struct VertexSource;
  void Draw(const GXState& State, uint8_t Primitive, const VertexSource& Source, uint32_t Count,
            const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps, GXEmbeddedFrameBuffer& Efb);

  // The pixel program of the last draw's state, kept while the state holds.
  struct ProgramCache;
  std::unique_ptr<ProgramCache> Cache;
};

// The process's software back end.
GXSoftBackEnd& GXGetSoftBackEnd();

// The pixels a draw's triangles cover, by their boxes, from which the draw is split
// at start. Sharing the bands of a draw of 4096 such pixels costs the drawing
// thread less than the half of them it leaves to another.
constexpr uint64_t kGXSoftSplitPixels = 4096;

// The threads that draw a large draw, by bands of 16 rows (at most Threads, the
// calling thread one of them), and the pixels a draw's triangles must cover, by
// their boxes, to be split; smaller draws are drawn on the calling thread. Every
// draw ends before the call that made it returns, and the image is the same at any
// thread count. At start: the processors (at most 8), and kGXSoftSplitPixels. The
// thread count is GX's (GXSetWorkerThreads, Platform/GX/GXWorkers.h): the copies out
// of the embedded frame buffer share their lines between as many.
void GXSoftSetThreads(uint32_t Threads, uint64_t MinPixels = kGXSoftSplitPixels);

// Whether pixels run the draw state's compiled pixel program (the default) or, with
// false, the general per-pixel path that states with indirect stages take. The two
// give the same image; tests compare them.
void GXSoftUsePixelPrograms(bool Use);

// Whether the pixel loops take their AVX2 forms on a processor that has AVX2 (the
// default there) or their SSE2 forms only. The two give the same image; tests
// compare them. Without AVX2 the SSE2 forms run whatever is asked.
void GXSoftUseWideVectors(bool Use);
