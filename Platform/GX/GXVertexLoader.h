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
