// The back-end interface of the graphics library. The front end (the GX calls) keeps
// the state (Platform/GX/GXState.h), owns the embedded frame buffer and does every
// copy out of it; a back end only draws primitives into that buffer. Vertices reach
// a back end as the command stream carries them (DrawStream); unless it expands them
// itself, the front end's loader expands them and DrawPrimitive draws them.
//
// Rules for back ends:
// - DrawStream and DrawPrimitive run on the thread that owns GX, inside the GX call
//   that drew (GXEnd's last vertex, GXCallDisplayList); nothing is queued.
// - The state, the stream bytes, the vertices and the texture readers are valid for
//   the call only.
// - A back end that expands a stream itself does it with GXVertexLoader
//   (Platform/GX/GXVertexLoader.h), so it draws the vertices GXLoadVertices gives.
// - Textures are read through GXTexelReader (Platform/GX/GXTexture.h), which reads
//   texture memory as it is at the draw.
// - A back end writes colour and depth of the embedded frame buffer at the pixel
//   format's precision; it never reallocates or resizes it.
#pragma once

#include "Platform/GX/GXState.h"
#include "Platform/GX/GXTexture.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The embedded frame buffer: colour (R, G, B, A bytes) and 24-bit depth, 640 x 528
// at most, row-major from the top left.
class GXEmbeddedFrameBuffer {
public:
  static constexpr uint32_t MaxWidth = 640;
  static constexpr uint32_t MaxHeight = 528;

  GXColor GetColor(uint32_t X, uint32_t Y) const;
  void SetColor(uint32_t X, uint32_t Y, GXColor C);
  uint32_t GetDepth(uint32_t X, uint32_t Y) const { return Depth[Y * MaxWidth + X]; }
  void SetDepth(uint32_t X, uint32_t Y, uint32_t Z) { Depth[Y * MaxWidth + X] = Z & 0xFFFFFF; }
  // Row Y: MaxWidth pixels of 4 colour bytes, and of depth.
  uint8_t* ColorRow(uint32_t Y) { return &Color[size_t(Y) * MaxWidth * 4]; }
  uint32_t* DepthRow(uint32_t Y) { return &Depth[size_t(Y) * MaxWidth]; }

private:
  std::array<uint8_t, MaxWidth * MaxHeight * 4> Color{};
  std::array<uint32_t, MaxWidth * MaxHeight> Depth{};
};

class GXBackEnd {
public:
  virtual ~GXBackEnd() = default;
  // Draws one primitive (GX_QUADS ... GX_POINTS) of Count vertices with State into
  // Efb. Maps[i] reads texture map i when a texture object is loaded there.
  virtual void DrawPrimitive(const GXState& State, uint8_t Primitive, const GXVertex* Vertices, uint32_t Count,
                             const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                             GXEmbeddedFrameBuffer& Efb) = 0;
  // Draws one primitive of Count vertices of format Fmt from Stream (Count x
  // GXVertexSize bytes, as the command stream carries them). By default: expands
  // them all, then DrawPrimitive.
  virtual void DrawStream(const GXState& State, uint8_t Primitive, uint32_t Fmt, const uint8_t* Stream,
                          uint32_t Count, const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                          GXEmbeddedFrameBuffer& Efb);
};

// Draws nothing; counts what it was given.
class GXNullBackEnd : public GXBackEnd {
public:
  void DrawPrimitive(const GXState&, uint8_t, const GXVertex*, uint32_t Count,
                     const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>&, GXEmbeddedFrameBuffer&) override {
    ++Primitives;
    Vertices += Count;
  }
  uint64_t Primitives = 0;
  uint64_t Vertices = 0;
};

// Records every draw for tests: the primitive, the expanded vertices, a copy of the
// state and a reader for each loaded texture map (which reads memory when asked).
class GXRecordingBackEnd : public GXBackEnd {
public:
  struct Draw {
    uint8_t Primitive;
    std::vector<GXVertex> Vertices;
    GXState State;
    std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP> Maps;
  };
  void DrawPrimitive(const GXState& State, uint8_t Primitive, const GXVertex* Vertices, uint32_t Count,
                     const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                     GXEmbeddedFrameBuffer&) override {
    Draws.push_back({Primitive, std::vector<GXVertex>(Vertices, Vertices + Count), State, Maps});
  }
  std::vector<Draw> Draws;
};

// The back end draws go to; the null back end until one is set. The front end does
// not own it. Call only while no GX call runs.
void GXSetBackEnd(GXBackEnd* BackEnd);
GXBackEnd* GXGetBackEnd();
// The counters of the built-in null back end.
const GXNullBackEnd& GXGetNullBackEnd();

// The embedded frame buffer (back ends draw into it; tests read it).
GXEmbeddedFrameBuffer& GXGetEmbeddedFrameBuffer();

// Whether display copies run on AVX2 lanes where the processor has them (the
// default) or on SSE2's; both write the same bytes, and tests compare them. Call
// only while no GX call runs.
void GXCopyUseWideVectors(bool Use);

// Resets the front end to the state GXInit leaves (tests; GXInit does it too).
void GXResetState();
