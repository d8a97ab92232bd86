// The vertex loader: turns the vertices of a primitive, as the command stream carries
// them (direct values and 8- or 16-bit array indices), into float vertices under the
// current vertex descriptor and a vertex format.
//
// Byte order: the command stream (immediate writes, display lists) is big-endian, as
// the graphics processor reads it; arrays (GXSetArray) are vertex memory that the CPU
// wrote, read in the host's order.
// Attribute order in a vertex: matrix indices (position, then texture 0..7, 8-bit,
// direct only), position, normal or normal-binormal-tangent, colour 0, colour 1,
// texture coordinates 0..7.
// Integer positions and texture coordinates are divided by 2^fraction bits; integer
// normals have fixed fraction bits (6 for 8-bit, 14 for 16-bit) whatever the format
// says; floats load as they are (NaN and infinities included).
#pragma once

#include "Platform/GX/GXState.h"

#include <cstdint>

// Bytes one vertex of format Fmt takes in the command stream.
uint32_t GXVertexSize(const GXState& State, uint32_t Fmt);

// Expands Count vertices of format Fmt from Stream (Count x GXVertexSize bytes).
void GXLoadVertices(const GXState& State, uint32_t Fmt, const uint8_t* Stream, uint32_t Count, GXVertex* Out);

// What a vertex format asks of each vertex under a state, worked out once for a
// draw: the attributes the stream carries, in stream order. It reads the state's
// arrays where they are when it is made; it is valid while they are. Load keeps
// nothing from one vertex to the next, so the runs of a draw's vertices may load
// apart, on any thread, and give what one GXLoadVertices gives.
class GXVertexLoader {
public:
  GXVertexLoader(const GXState& State, uint32_t Fmt);
  // GXVertexSize's bytes: vertex I of a stream starts at I x VertexSize().
  uint32_t VertexSize() const { return Size; }
  // Expands Count vertices from Stream into Out.
  void Load(const uint8_t* Stream, uint32_t Count, GXVertex* Out) const;

  // One attribute's load (the loader's own record).
  struct Attr {
    uint32_t Id;
    uint32_t Size;     // bytes in the stream
    bool Indexed;      // an index (or three) into the attribute's array
    uint32_t Indices;  // 3 for separate normal, binormal and tangent indices, else 1
    const GXVtxAttrFmtEntry* Fmt;
    uint32_t Comps, CompBytes, Frac;
    bool Floats;          // 32-bit components, taken as they are
    float Scale;          // 2^-Frac for integer components (Frac at most 31)
    bool Index8;          // 8-bit indices, else 16-bit
    const uint8_t* Base;  // the array an index reads (NBT data lives in the normal array)
    uint32_t Stride;
    uint32_t Offset;  // where the components go in a GXVertex (colours: unused)
    bool Plain;       // one index into host-order floats: the components copy as they are
    bool Swapped;     // direct floats (not colours): each big-endian word of the stream in turn
    bool Bytes4;      // a direct RGBA8 colour: its four bytes as they are
  };

private:
  uint32_t Normal = 0, Size = 0;
  GXVertex Start;  // every vertex starts from the current matrices, the rest zero
  uint8_t MtxSlots[GX_VA_TEX7MTXIDX + 1];  // the matrix indices the stream carries
  uint32_t NumMtx = 0;
  Attr Loads[12];
  uint32_t NumLoads = 0;
  // Every load is Plain, with an array, a 16-bit index and two or three floats (the
  // render device's indexed draws): Load takes them in a loop of its own.
  bool Indexed16Floats = false;
};
