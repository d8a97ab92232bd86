// The drawing half of the front end: immediate vertices (GXBegin and the attribute
// writes), display lists, and the hand-over of each primitive to the back end.
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/GXFrontEndState.h"
#include "Platform/GX/GXVertexLoader.h"

#include <bit>
#include <cstring>
#include <vector>

namespace {

// The primitive being written by GXBegin: its bytes as the command stream would
// carry them (big-endian), drawn when the last vertex is complete.
struct ImmediatePrimitive {
  bool Open = false;
  uint8_t Primitive = 0;
  uint32_t Fmt = 0;
  uint32_t Count = 0;
  size_t Expected = 0;
  size_t Written = 0;
  std::vector<uint8_t> Bytes;  // at least Expected long, kept from primitive to primitive
};
ImmediatePrimitive GImmediate;

bool IsPrimitive(uint8_t Command) {
  switch (Command & 0xF8) {
    case GX_QUADS:
    case GX_TRIANGLES:
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN:
    case GX_LINES:
    case GX_LINESTRIP:
    case GX_POINTS:
      return true;
    default:
      return false;
  }
}

// Draws the primitive whose last byte was just written.
[[gnu::noinline]] void DrawImmediate() {
  ImmediatePrimitive& P = GImmediate;
  P.Open = false;
  GXDrawFromStream(P.Primitive, P.Fmt, P.Bytes.data(), P.Count);
}

// Where the next Size bytes of the open primitive go, or null outside GXBegin or
// past the bytes it declared. Wrote(Size) then counts them written.
template <size_t Size>
inline uint8_t* Reserve() {
  ImmediatePrimitive& P = GImmediate;
  return P.Open && Size <= P.Expected - P.Written ? P.Bytes.data() + P.Written : nullptr;
}
inline void Wrote(size_t Size) {
  ImmediatePrimitive& P = GImmediate;
  P.Written += Size;
  if (P.Written == P.Expected) DrawImmediate();
}

// Size bytes of a vertex: one attribute write (at most 4 bytes), hot in every
// immediate draw.
template <size_t Size>
inline void Write(const uint8_t* Data) {
  uint8_t* To = Reserve<Size>();
  if (!To) return;
  memcpy(To, Data, Size);
  Wrote(Size);
}

// The low Bytes bytes of V, big-endian, at To. (On a little-endian host the bytes
// are swapped whole: the shifts byte by byte did not become one swap.)
template <size_t Bytes>
inline void PutBigEndian(uint8_t* To, uint32_t V) {
  if constexpr (std::endian::native == std::endian::little && Bytes == 4) {
    V = __builtin_bswap32(V);
    memcpy(To, &V, 4);
  } else if constexpr (std::endian::native == std::endian::little && Bytes == 2) {
    const uint16_t H = __builtin_bswap16(uint16_t(V));
    memcpy(To, &H, 2);
  } else {
    for (size_t K = 0; K < Bytes; ++K) To[K] = uint8_t(V >> (8 * (Bytes - 1 - K)));
  }
}

// Count big-endian values of Bytes bytes each, written as one attribute: straight
// into the primitive when all of them fit (no copy through a buffer on the stack,
// whose pieces a wider load could not take from the stores in flight), else as
// writes of a value each (the part that fits may still complete the primitive).
template <size_t Bytes, size_t Count, typename T>
inline void WriteValues(const T (&Values)[Count]) {
  if (uint8_t* To = Reserve<Bytes * Count>()) {
    for (size_t I = 0; I < Count; ++I) PutBigEndian<Bytes>(To + I * Bytes, uint32_t(Values[I]));
    Wrote(Bytes * Count);
    return;
  }
  for (size_t I = 0; I < Count; ++I) {
    uint8_t B[Bytes];
    PutBigEndian<Bytes>(B, uint32_t(Values[I]));
    Write<Bytes>(B);
  }
}

// Float components as their bits, big-endian.
template <size_t Count>
inline void WriteFloats(const float (&Values)[Count]) {
  uint32_t Bits[Count];
  memcpy(Bits, Values, sizeof(Bits));
  WriteValues<4>(Bits);
}

void Write8(uint8_t V) { Write<1>(&V); }
void Write16(uint16_t V) { WriteValues<2>({V}); }
void Write32(uint32_t V) { WriteValues<4>({V}); }
void WriteF32(float F) { WriteFloats({F}); }

uint16_t ReadBE16(const uint8_t* P) { return uint16_t((P[0] << 8) | P[1]); }
uint32_t ReadBE32(const uint8_t* P) { return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3]; }

}  // namespace

void GXBackEnd::DrawStream(const GXState& State, uint8_t Primitive, uint32_t Fmt, const uint8_t* Stream,
                           uint32_t Count, const std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP>& Maps,
                           GXEmbeddedFrameBuffer& Efb) {
  // The loader writes every vertex whole: the buffer is kept from draw to draw.
  static thread_local std::vector<GXVertex> Vertices;
  if (Vertices.size() < Count) Vertices.resize(Count);
  GXLoadVertices(State, Fmt, Stream, Count, Vertices.data());
  DrawPrimitive(State, Primitive, Vertices.data(), Count, Maps, Efb);
}

void GXDrawFromStream(uint8_t Primitive, uint32_t Fmt, const uint8_t* Stream, uint32_t Count) {
  if (Count == 0) return;
  std::array<std::optional<GXTexelReader>, GX_MAX_TEXMAP> Maps;
  for (uint32_t M = 0; M < GX_MAX_TEXMAP; ++M)
    if (GState.TexMap[M].Valid) Maps[M].emplace(GState.TexMap[M]);
  GXGetBackEnd()->DrawStream(GState, Primitive, Fmt, Stream, Count, Maps, GXGetEmbeddedFrameBuffer());
}

void GXBegin(GXPrimitive Type, GXVtxFmt Fmt, uint16_t Count) {
  ImmediatePrimitive& P = GImmediate;
  P.Primitive = Type;
  P.Fmt = Fmt % GX_MAX_VTXFMT;
  P.Count = Count;
  P.Expected = size_t(Count) * GXVertexSize(GState, P.Fmt);
  P.Written = 0;
  if (P.Bytes.size() < P.Expected) P.Bytes.resize(P.Expected);
  P.Open = P.Expected > 0;
}

// A primitive left short is dropped, as the hardware would not draw it either.
void GXEnd() { GImmediate.Open = false; }

void GXMatrixIndex1x8(uint8_t Index) { Write8(Index); }
void GXPosition3f32(float X, float Y, float Z) { WriteFloats({X, Y, Z}); }
void GXPosition2f32(float X, float Y) { WriteFloats({X, Y}); }
void GXPosition3s16(int16_t X, int16_t Y, int16_t Z) { Write16(uint16_t(X)), Write16(uint16_t(Y)), Write16(uint16_t(Z)); }
void GXPosition2s16(int16_t X, int16_t Y) { Write16(uint16_t(X)), Write16(uint16_t(Y)); }
void GXPosition3u16(uint16_t X, uint16_t Y, uint16_t Z) { Write16(X), Write16(Y), Write16(Z); }
void GXPosition3s8(int8_t X, int8_t Y, int8_t Z) { Write8(uint8_t(X)), Write8(uint8_t(Y)), Write8(uint8_t(Z)); }
void GXPosition3u8(uint8_t X, uint8_t Y, uint8_t Z) { Write8(X), Write8(Y), Write8(Z); }
void GXPosition1x16(uint16_t Index) { Write16(Index); }
void GXPosition1x8(uint8_t Index) { Write8(Index); }
void GXNormal3f32(float X, float Y, float Z) { WriteFloats({X, Y, Z}); }
void GXNormal3s16(int16_t X, int16_t Y, int16_t Z) { Write16(uint16_t(X)), Write16(uint16_t(Y)), Write16(uint16_t(Z)); }
void GXNormal3s8(int8_t X, int8_t Y, int8_t Z) { Write8(uint8_t(X)), Write8(uint8_t(Y)), Write8(uint8_t(Z)); }
void GXNormal1x16(uint16_t Index) { Write16(Index); }
void GXNormal1x8(uint8_t Index) { Write8(Index); }
void GXColor4u8(uint8_t R, uint8_t G, uint8_t B, uint8_t A) { WriteValues<1>({R, G, B, A}); }
void GXColor3u8(uint8_t R, uint8_t G, uint8_t B) { WriteValues<1>({R, G, B}); }
void GXColor1u32(uint32_t Rgba) { Write32(Rgba); }
void GXColor1u16(uint16_t Packed) { Write16(Packed); }
void GXColor1x16(uint16_t Index) { Write16(Index); }
void GXColor1x8(uint8_t Index) { Write8(Index); }
void GXTexCoord2f32(float S, float T) { WriteFloats({S, T}); }
void GXTexCoord1f32(float S) { WriteF32(S); }
void GXTexCoord2s16(int16_t S, int16_t T) { Write16(uint16_t(S)), Write16(uint16_t(T)); }
void GXTexCoord2u16(uint16_t S, uint16_t T) { Write16(S), Write16(T); }
void GXTexCoord2s8(int8_t S, int8_t T) { Write8(uint8_t(S)), Write8(uint8_t(T)); }
void GXTexCoord2u8(uint8_t S, uint8_t T) { Write8(S), Write8(T); }
void GXTexCoord1x16(uint16_t Index) { Write16(Index); }
void GXTexCoord1x8(uint8_t Index) { Write8(Index); }

void GXCallDisplayList(const void* List, uint32_t Bytes) {
  const uint8_t* P = static_cast<const uint8_t*>(List);
  if (!P) return;
  uint32_t Pos = 0;
  auto Left = [&] { return Bytes - Pos; };
  while (Pos < Bytes) {
    const uint8_t Command = P[Pos++];
    if (IsPrimitive(Command)) {
      if (Left() < 2) return;
      const uint16_t Count = ReadBE16(P + Pos);
      Pos += 2;
      const uint32_t Fmt = Command & 7;
      const uint64_t Size = uint64_t(Count) * GXVertexSize(GState, Fmt);
      if (Size > Left()) return;
      GXDrawFromStream(Command & 0xF8, Fmt, P + Pos, Count);
      Pos += uint32_t(Size);
      continue;
    }
    switch (Command) {
      case 0x00:  // no operation (padding)
      case 0x48:  // invalidate the vertex cache
        break;
      case 0x08:  // command-processor register: address byte, 32-bit value
        if (Left() < 5) return;
        Pos += 5;
        break;
      case 0x10: {  // transform-unit registers: count - 1 and address, then the values
        if (Left() < 4) return;
        const uint64_t Values = uint64_t((ReadBE32(P + Pos) >> 16) & 0xFFFF) + 1;
        if (4 + 4 * Values > Left()) return;
        Pos += uint32_t(4 + 4 * Values);
        break;
      }
      case 0x20:  // indexed transform-unit loads
      case 0x28:
      case 0x30:
      case 0x38:
      case 0x61:  // pixel-engine register
        if (Left() < 4) return;
        Pos += 4;
        break;
      default:  // unknown or damaged: the list ends here
        return;
    }
  }
}
