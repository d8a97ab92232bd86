/*
 * Turns vertices of a draw, packed as the vertex descriptor and a format say, into GXVertex
 * structs. The constructor reads the state once and makes a plan: the matrix index bytes, then one
 * entry for each attribute present, in stream order. Load follows that plan for each vertex,
 * beginning from a template with the current matrix indices and zeros elsewhere, and takes the
 * quickest copy the plan permits. The plan points into the state's format entries and at the bound
 * arrays, so both must outlive the loader and stay unchanged while it is used.
 */
#include "Platform/GX/GXVertexLoader.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// The normal the loader reads: the NBT entry when it is set, else the NRM one.
uint32_t NormalAttr(const GXState& State) {
  // With both entries set the NRM one is ignored by the size and the plan alike, so the stream
  // must hold no bytes for it.
  return State.VtxDesc[GX_VA_NBT] != GX_NONE ? GX_VA_NBT : GX_VA_NRM;
}

// Types not listed count as four-byte floats, which matches the default case of ReadComp.
uint32_t CompSize(uint32_t Type) {
  switch (Type) {
    case GX_U8:
    case GX_S8:
      return 1;
    case GX_U16:
    case GX_S16:
      return 2;
    default:
      return 4;
  }
}

// Needed beside CompSize because the colour types reuse its numbers. GX_RGBX8 takes four bytes,
// although ReadColor ignores the last.
uint32_t ColorSize(uint32_t Type) {
  switch (Type) {
    case GX_RGB565:
    case GX_RGBA4:
      return 2;
    case GX_RGB8:
    case GX_RGBA6:
      return 3;
    default:
      return 4;
  }
}

// Not for colours, which would fall through to the coordinate case. GX_NRM_NBT and GX_NRM_NBT3
// both give nine components; they differ in the number of indices.
uint32_t NumComps(uint32_t Attr, uint32_t Count) {
  if (Attr == GX_VA_POS) return Count == GX_POS_XY ? 2 : 3;
  if (Attr == GX_VA_NRM || Attr == GX_VA_NBT) return Count == GX_NRM_XYZ ? 3 : 9;
  return Count == GX_TEX_S ? 1 : 2;  // texture coordinates
}

// Bytes of the attribute's data as stored directly (in the stream or an array entry).
uint32_t DataSize(const GXVtxAttrFmtEntry& F, uint32_t Attr) {
  if (Attr == GX_VA_CLR0 || Attr == GX_VA_CLR1) return ColorSize(F.CompType);
  return NumComps(Attr, F.CompCount) * CompSize(F.CompType);
}

// With GX_NRM_NBT3 normal, binormal and tangent have an index each, so a GX_INDEX16 normal takes 3
// * 2 = 6 stream bytes.
uint32_t IndexCount(const GXVtxAttrFmtEntry& F, uint32_t Attr) {
  return (Attr == GX_VA_NBT || Attr == GX_VA_NRM) && F.CompCount == GX_NRM_NBT3 ? 3 : 1;
}

// The bytes an attribute takes in the command stream.
uint32_t StreamSize(const GXState& State, const GXVtxAttrFmtEntry* Fmt, uint32_t Attr) {
  const uint32_t Type = State.VtxDesc[Attr];
  if (Type == GX_NONE) return 0;
  // A matrix index is one byte whichever type other than GX_NONE is set.
  if (Attr < GX_VA_POS) return 1;
  const uint32_t Index = Type == GX_INDEX8 ? 1 : Type == GX_INDEX16 ? 2 : 0;
  if (Index) return Index * IndexCount(Fmt[Attr], Attr);
  return DataSize(Fmt[Attr], Attr);
}

uint32_t Read16(const uint8_t* P, bool BigEndian) {
  if (BigEndian) return static_cast<uint32_t>((P[0] << 8) | P[1]);
  uint16_t V;
  // Copied instead of read through a cast pointer, since the data may lie at an odd address.
  memcpy(&V, P, 2);
  return V;
}

uint32_t Read32(const uint8_t* P, bool BigEndian) {
  if (BigEndian) return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3];
  uint32_t V;
  memcpy(&V, P, 4);
  return V;
}

// Gives I / 2^Frac for integers and ignores Frac for floats. The casts to signed types extend the
// sign: the 16-bit value 0xFFC0 becomes -64, which with Frac 6 reads as -1.0.
float ReadComp(const uint8_t* P, uint32_t Type, uint32_t Frac, bool BigEndian) {
  int32_t I;
  switch (Type) {
    case GX_U8:
      I = P[0];
      break;
    case GX_S8:
      I = static_cast<int8_t>(P[0]);
      break;
    case GX_U16:
      I = static_cast<int32_t>(Read16(P, BigEndian));
      break;
    case GX_S16:
      I = static_cast<int16_t>(Read16(P, BigEndian));
      break;
    default: {
      const uint32_t Bits = Read32(P, BigEndian);
      float F;
      memcpy(&F, &Bits, 4);
      return F;
    }
  }
  return std::ldexp(static_cast<float>(I), -static_cast<int>(Frac));
}

GXColor ReadColor(const uint8_t* P, uint32_t Type, bool BigEndian) {
  switch (Type) {
    case GX_RGB565: {
      const uint32_t V = Read16(P, BigEndian);
      const uint32_t R = V >> 11, G = (V >> 5) & 63, B = V & 31;
      // The top bits are repeated in the low ones so that full scale stays full: five bits 31 give
      // 248 | 7 = 255, and 16 gives 128 | 4 = 132.
      return {uint8_t((R << 3) | (R >> 2)), uint8_t((G << 2) | (G >> 4)), uint8_t((B << 3) | (B >> 2)), 255};
    }
    case GX_RGB8:
    case GX_RGBX8:
      return {P[0], P[1], P[2], 255};
    case GX_RGBA4: {
      const uint32_t V = Read16(P, BigEndian);
      // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 136 and 15
      // becomes 255.
      return {uint8_t((V >> 12) * 17), uint8_t(((V >> 8) & 15) * 17), uint8_t(((V >> 4) & 15) * 17), uint8_t((V & 15) * 17)};
    }
    case GX_RGBA6: {
      // Packed bits, most significant first, in byte order.
      const uint32_t V = (uint32_t(P[0]) << 16) | (uint32_t(P[1]) << 8) | P[2];
      auto Six = [&](int Shift) {
        const uint32_t C = (V >> Shift) & 63;
        return uint8_t((C << 2) | (C >> 4));
      };
      return {Six(18), Six(12), Six(6), Six(0)};
    }
    default:
      return {P[0], P[1], P[2], P[3]};
  }
}

// Reads an attribute's components from Data into Out (NumComps floats).
void ReadComps(const uint8_t* Data, const GXVtxAttrFmtEntry& F, uint32_t Attr, uint32_t Comps, bool BigEndian,
               float* Out) {
  uint32_t Frac = F.Frac;
  // Normals have a fixed scale and ignore the format's Frac: 1.0 is 64 in 8 bits and 16384 in 16
  // bits.
  if (Attr == GX_VA_NRM || Attr == GX_VA_NBT) Frac = CompSize(F.CompType) == 1 ? 6 : 14;
  for (uint32_t I = 0; I < Comps; ++I) Out[I] = ReadComp(Data + I * CompSize(F.CompType), F.CompType, Frac, BigEndian);
}

}  // namespace

// Must count the same attributes as the constructor plans, because Load advances by the plan's own
// sizes. A format number past the last wraps, so 9 uses format 1.
uint32_t GXVertexSize(const GXState& State, uint32_t Fmt) {
  const GXVtxAttrFmtEntry* F = State.VtxFmt[Fmt % GX_MAX_VTXFMT];
  uint32_t Size = 0;
  for (uint32_t A = GX_VA_PNMTXIDX; A <= GX_VA_TEX7MTXIDX; ++A) Size += StreamSize(State, F, A);
  Size += StreamSize(State, F, GX_VA_POS);
  Size += StreamSize(State, F, NormalAttr(State));
  for (uint32_t A = GX_VA_CLR0; A <= GX_VA_TEX7; ++A) Size += StreamSize(State, F, A);
  return Size;
}

namespace {

using AttrLoad = GXVertexLoader::Attr;

// The components as ReadComps reads them: Count of a type, integers scaled by 2^-Frac.
void ReadPlanned(const uint8_t* Data, const AttrLoad& L, uint32_t Count, bool BigEndian, float* Out) {
  const uint32_t Type = L.Fmt->CompType;
  if (L.Floats) {
    if (!BigEndian) {
      memcpy(Out, Data, size_t(Count) * 4);
      return;
    }
    for (uint32_t I = 0; I < Count; ++I) {
      const uint32_t Bits = Read32(Data + I * 4, BigEndian);
      memcpy(&Out[I], &Bits, 4);
    }
    return;
  }
  // The constructor leaves Scale at 0 for such a large Frac, so these go through ldexp instead of
  // the multiplication.
  if (L.Frac > 31) {
    ReadComps(Data, *L.Fmt, L.Id, Count, BigEndian, Out);
    return;
  }
  const float Scale = L.Scale;
  for (uint32_t I = 0; I < Count; ++I) {
    int32_t V;
    switch (Type) {
      case GX_U8: V = Data[I]; break;
      case GX_S8: V = static_cast<int8_t>(Data[I]); break;
      case GX_U16: V = static_cast<int32_t>(Read16(Data + 2 * I, BigEndian)); break;
      default: V = static_cast<int16_t>(Read16(Data + 2 * I, BigEndian)); break;
    }
    Out[I] = static_cast<float>(V) * Scale;
  }
}

}  // namespace

void GXLoadVertices(const GXState& State, uint32_t Fmt, const uint8_t* Stream, uint32_t Count, GXVertex* Out) {
  // Makes a new plan on each call; a GXVertexLoader kept by the caller can load several runs with
  // one plan while the state stays the same.
  GXVertexLoader(State, Fmt).Load(Stream, Count, Out);
}

GXVertexLoader::GXVertexLoader(const GXState& State, uint32_t Fmt) {
  const GXVtxAttrFmtEntry* F = State.VtxFmt[Fmt % GX_MAX_VTXFMT];
  Normal = NormalAttr(State);
  Size = GXVertexSize(State, Fmt);
  // Clears the whole template, so an attribute missing from the stream, or indexed without an
  // array, comes out as zero.
  memset(&Start, 0, sizeof(Start));
  Start.PosMtxIndex = State.CurrentPosMtx;
  // Used for vertices whose stream carries no matrix index of their own.
  for (uint32_t T = 0; T < 8; ++T) Start.TexMtxIndex[T] = State.TexGen[T].Mtx;
  for (uint32_t A = GX_VA_PNMTXIDX; A <= GX_VA_TEX7MTXIDX; ++A)
    if (State.VtxDesc[A] != GX_NONE) MtxSlots[NumMtx++] = uint8_t(A);
  // Appends an entry to Loads, or nothing when the attribute is absent, so the order of the calls
  // below becomes the order in which Load reads the stream.
  auto Plan = [&](uint32_t Id) {
    const uint32_t Bytes = StreamSize(State, F, Id);
    if (!Bytes) return;
    Attr& L = Loads[NumLoads++];
    L.Id = Id, L.Size = Bytes, L.Fmt = &F[Id];
    L.Indexed = State.VtxDesc[Id] != GX_DIRECT;
    L.Indices = L.Indexed ? IndexCount(F[Id], Id) : 1;
    L.CompBytes = CompSize(F[Id].CompType);
    L.Comps = Id == GX_VA_CLR0 || Id == GX_VA_CLR1 ? 0 : NumComps(Id, F[Id].CompCount);
    L.Frac = F[Id].Frac;
    if (Id == GX_VA_NRM || Id == GX_VA_NBT) L.Frac = L.CompBytes == 1 ? 6 : 14;
    const uint32_t Type = F[Id].CompType;
    // Tests only the number, so a colour type such as GX_RGBA8 also counts as floats here; the
    // flags below therefore exclude colours by attribute.
    L.Floats = Type != GX_U8 && Type != GX_S8 && Type != GX_U16 && Type != GX_S16;
    // A power of two at most 2^-31 scales an integer of 16 bits exactly, as ldexp does.
    L.Scale = L.Frac <= 31 ? std::ldexp(1.0f, -static_cast<int>(L.Frac)) : 0.0f;
    L.Index8 = State.VtxDesc[Id] == GX_INDEX8;
    const GXArrayBinding& Array = State.Arrays[Id == GX_VA_NBT ? GX_VA_NRM : Id];
    L.Base = Array.Base, L.Stride = Array.Stride;
    // Each coordinate is two floats, so GX_VA_TEX2 lands 16 bytes after the first. Colours get 0,
    // as Load writes them through Vtx.Color instead.
    L.Offset = Id == GX_VA_POS                  ? uint32_t(offsetof(GXVertex, Position))
               : Id == GX_VA_NRM || Id == GX_VA_NBT ? uint32_t(offsetof(GXVertex, Normal))
               : Id >= GX_VA_TEX0                 ? uint32_t(offsetof(GXVertex, TexCoord) + (Id - GX_VA_TEX0) * 8)
                                                  : 0;
    // At most one of the three flags is set: Plain is for indexed floats in host order, Swapped
    // for direct big-endian floats, Bytes4 for direct RGBA8 colours. The rest takes the general
    // loop in Load.
    L.Plain = L.Indexed && L.Indices == 1 && L.Floats && Id != GX_VA_CLR0 && Id != GX_VA_CLR1;
    L.Swapped = !L.Indexed && L.Floats && Id != GX_VA_CLR0 && Id != GX_VA_CLR1;
    L.Bytes4 = !L.Indexed && (Id == GX_VA_CLR0 || Id == GX_VA_CLR1) && Type == GX_RGBA8;
  };
  // Position, normal, colours, coordinates is the stream's order; another order would make Load
  // read one attribute's bytes as another's.
  Plan(GX_VA_POS);
  Plan(Normal);
  for (uint32_t C = 0; C < 2; ++C) Plan(GX_VA_CLR0 + C);
  for (uint32_t T = 0; T < 8; ++T) Plan(GX_VA_TEX0 + T);
  Indexed16Floats = NumLoads > 0;
  for (uint32_t K = 0; K < NumLoads; ++K) {
    const Attr& L = Loads[K];
    // A single attribute that does not fit turns the fast path off for the whole vertex: an 8-bit
    // index, a missing array, a colour, or a count such as the nine components of an NBT normal.
    Indexed16Floats = Indexed16Floats && L.Plain && L.Base && !L.Index8 && (L.Comps == 2 || L.Comps == 3);
  }
}

// Normal, binormal and tangent follow each other: nine components load as one.
static_assert(offsetof(GXVertex, Binormal) == offsetof(GXVertex, Normal) + 12 &&
              offsetof(GXVertex, Tangent) == offsetof(GXVertex, Normal) + 24);

void GXVertexLoader::Load(const uint8_t* Stream, uint32_t Count, GXVertex* Out) const {
  // The plan in locals: the vertices' bytes, written through a byte pointer, could
  // be the loader's own as far as the compiler knows, and it would read the plan
  // again after every write.
  const uint32_t Mtx = NumMtx, Attrs = NumLoads;
  uint8_t Slots[sizeof(MtxSlots)];
  Attr Plan[sizeof(Loads) / sizeof(Loads[0])];
  memcpy(Slots, MtxSlots, Mtx);
  memcpy(Plan, Loads, Attrs * sizeof(Attr));
  const GXVertex First = Start;
  // Indexed16Floats: the Plain loads below, each an index's entry's floats as they
  // are, without the general loop's tests.
  struct Copy {
    const uint8_t* Base;
    uint32_t Stride, Offset;
    bool Three;
  } Copies[sizeof(Loads) / sizeof(Loads[0])];
  const bool Fast = Indexed16Floats;
  if (Fast)
    for (uint32_t K = 0; K < Attrs; ++K) Copies[K] = {Plan[K].Base, Plan[K].Stride, Plan[K].Offset, Plan[K].Comps == 3};
  for (uint32_t V = 0; V < Count; ++V) {
    GXVertex& Vtx = Out[V];
    uint8_t* To = reinterpret_cast<uint8_t*>(&Vtx);
    // Starting each vertex from the template keeps values of the previous vertex, or old contents
    // of Out, from showing through.
    memcpy(To, &First, sizeof(Vtx));
    // The matrix index bytes come before all other attributes, in ascending slot order: slot 4
    // sets TexMtxIndex[3].
    for (uint32_t K = 0; K < Mtx; ++K, ++Stream) {
      if (Slots[K] == GX_VA_PNMTXIDX)
        Vtx.PosMtxIndex = *Stream;
      else
        Vtx.TexMtxIndex[Slots[K] - GX_VA_TEX0MTXIDX] = *Stream;
    }
    if (Fast) {
      for (uint32_t K = 0; K < Attrs; ++K, Stream += 2) {
        const Copy& C = Copies[K];
        // Index 3 with a stride of 12 reads the entry at byte 36. The index is big-endian even
        // though the array's floats are in host order.
        const uint8_t* D = C.Base + size_t(Read16(Stream, true)) * C.Stride;
        memcpy(To + C.Offset, D, 8);
        if (C.Three) memcpy(To + C.Offset + 8, D + 8, 4);
      }
      // Stream already stands at the next vertex, so the general loop must not run as well.
      continue;
    }
    for (uint32_t K = 0; K < Attrs; ++K) {
      const Attr& L = Plan[K];
      if (L.Plain) {
        // Without an array the template's zeros stay, but the index is still stepped over below,
        // which keeps the following attributes aligned.
        if (L.Base) {
          const uint8_t* D = L.Base + size_t(L.Index8 ? Stream[0] : Read16(Stream, true)) * L.Stride;
          if (L.Comps == 3)
            memcpy(To + L.Offset, D, 12);
          else if (L.Comps == 2)
            memcpy(To + L.Offset, D, 8);
          else
            memcpy(To + L.Offset, D, size_t(L.Comps) * 4);
        }
        Stream += L.Size;
        continue;
      }
      if (L.Swapped) {
        float* Dst = reinterpret_cast<float*>(To + L.Offset);
        auto Swap = [&](uint32_t I) {
          const uint32_t Bits = Read32(Stream + 4 * I, true);
          memcpy(Dst + I, &Bits, 4);
        };
        // A position's three and a coordinate's two unrolled.
        if (L.Comps == 3) {
          Swap(0), Swap(1), Swap(2);
        } else if (L.Comps == 2) {
          Swap(0), Swap(1);
        } else {
          // Reached by a lone S coordinate and by the nine components of a direct NBT normal.
          for (uint32_t I = 0; I < L.Comps; ++I) Swap(I);
        }
        Stream += L.Size;
        continue;
      }
      if (L.Bytes4) {
        // ReadColor's RGBA8: the bytes in stream order.
        static_assert(sizeof(GXColor) == 4);
        memcpy(&Vtx.Color[L.Id - GX_VA_CLR0], Stream, 4);
        Stream += L.Size;
        continue;
      }
      for (uint32_t I = 0; I < L.Indices; ++I) {
        // Source's rule: direct data is the stream's, big-endian; an index reads the
        // array, in the host's order, and nothing without one.
        const bool BigEndian = !L.Indexed;
        const uint8_t* D = Stream;
        if (L.Indexed) {
          // Skips only the value, not the stream bytes: Stream advances once, after this loop, by
          // the size of all indices together.
          if (!L.Base) continue;
          D = L.Base + size_t(L.Index8 ? Stream[I] : Read16(Stream + 2 * I, true)) * L.Stride;
        }
        if (L.Id == GX_VA_CLR0 || L.Id == GX_VA_CLR1) {
          Vtx.Color[L.Id - GX_VA_CLR0] = ReadColor(D, L.Fmt->CompType, BigEndian);
          continue;
        }
        // Three normal indices: normal, binormal and tangent each from its own entry;
        // else one value or index for all of it.
        const uint32_t Comps = L.Indices == 3 ? 3 : L.Comps;
        // Each of the three indices names a whole nine-component entry, of which only its own
        // third is used. For the tangent (I = 2) Skip is 6: with 16-bit components the source is
        // 12 bytes into the entry and the target six floats past Normal.
        const uint32_t Skip = L.Indices == 3 ? I * 3 : 0;
        // The components are floats of the vertex (position, normals, a coordinate):
        // read straight into them.
        float* Dst = reinterpret_cast<float*>(To + L.Offset) + Skip;
        // Of the float attributes only normals with three indices get here, as the others were
        // handled by Plain or Swapped.
        if (L.Floats && !BigEndian)
          memcpy(Dst, D + Skip * 4, size_t(Comps) * 4);
        else
          ReadPlanned(D + Skip * L.CompBytes, L, Comps, BigEndian, Dst);
      }
      // Stays outside the index loop, which addresses its indices relative to the attribute's
      // first byte.
      Stream += L.Size;
    }
  }
}
