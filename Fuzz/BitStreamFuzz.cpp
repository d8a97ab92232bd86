// Bit streams: a program of writes read from the input (bit runs, byte runs,
// bounded integers) goes through a writer of the input's chosen capacity and
// reads back equal when it fitted; the same program reads the input itself
// as a stream without going past it; appBitsCpy matches a copy bit by bit.
#include <cstring>
#include <vector>

#include "Core/Foundation/BitStream.h"
#include "Fuzz/FuzzSupport.h"

namespace {

struct FOp {
  int Kind;    // 0 bits, 1 bytes, 2 bounded integer
  INT Length;  // bits or bytes
  DWORD Max;   // bound of an integer
  BYTE Value[8];
};

struct FInput {
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
  BYTE Byte() { return Pos < Size ? Data[Pos++] : 0; }
  DWORD Dword() {
    DWORD V = 0;
    for (int i = 0; i < 4; i++) V |= DWORD(Byte()) << (8 * i);
    return V;
  }
};

std::vector<FOp> Program(FInput& In) {
  std::vector<FOp> Ops;
  while (In.Pos < In.Size && Ops.size() < 256) {
    FOp Op{};
    Op.Kind = In.Byte() % 3;
    if (Op.Kind == 0) {
      Op.Length = In.Byte() % 65;
      for (int i = 0; i < 8; i++) Op.Value[i] = In.Byte();
      // Bits past the run read back clear.
      if (Op.Length < 64) {
        for (int b = Op.Length; b < 64; b++) Op.Value[b / 8] &= BYTE(~(1 << (b % 8)));
      }
    } else if (Op.Kind == 1) {
      Op.Length = In.Byte() % 9;
      for (int i = 0; i < Op.Length; i++) Op.Value[i] = In.Byte();
    } else {
      Op.Max = In.Dword();
      if (Op.Max == 0) Op.Max = 1;
      const DWORD V = In.Dword() % Op.Max;
      memcpy(Op.Value, &V, 4);
    }
    Ops.push_back(Op);
  }
  return Ops;
}

void Apply(FArchive& Ar, const FOp& Op, BYTE* Value) {
  if (Op.Kind == 0) {
    Ar.SerializeBits(Value, Op.Length);
  } else if (Op.Kind == 1) {
    Ar.Serialize(Value, Op.Length);
  } else {
    DWORD V;
    memcpy(&V, Value, 4);
    Ar.SerializeInt(V, Op.Max);
    memcpy(Value, &V, 4);
  }
}

void BitsCpy(const uint8_t* Data, size_t Size) {
  if (Size < 4) return;
  BYTE Source[16] = {}, Dest[16], Expected[16];
  memcpy(Source, Data, std::min<size_t>(Size, 16));
  const INT SrcBit = Data[0] % 64, DestBit = Data[1] % 64, Count = Data[2] % 65;
  for (int i = 0; i < 16; i++) Dest[i] = Expected[i] = BYTE(Data[3] + i * 37);
  for (INT b = 0; b < Count; b++) {
    const INT S = SrcBit + b, D = DestBit + b;
    const bool Bit = Source[S / 8] & (1 << (S % 8));
    Expected[D / 8] = BYTE(Bit ? Expected[D / 8] | (1 << (D % 8)) : Expected[D / 8] & ~(1 << (D % 8)));
  }
  appBitsCpy(Dest, DestBit, Source, SrcBit, Count);
  FUZZ_CHECK(memcmp(Dest, Expected, 16) == 0, "appBitsCpy copied other bits than asked");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartCore();
  return 0;
}

// Input: the writer's capacity in 8-bit steps (first byte), then the program.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  BitsCpy(Data, Size);
  FInput In{Data, Size};
  const INT Capacity = INT(In.Byte()) * 8;
  const std::vector<FOp> Ops = Program(In);

  FBitWriter Writer(Capacity);
  for (const FOp& Op : Ops) {
    BYTE Value[8];
    memcpy(Value, Op.Value, 8);
    Apply(Writer, Op, Value);
    FUZZ_CHECK(Writer.GetNumBits() <= Writer.GetMaxBits(), "the writer went past its capacity");
  }
  if (!Writer.GetError()) {
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    for (const FOp& Op : Ops) {
      BYTE Value[8] = {};
      Apply(Reader, Op, Value);
      const INT Compared = Op.Kind == 0 ? (Op.Length + 7) / 8 : Op.Kind == 1 ? Op.Length : 4;
      FUZZ_CHECK(memcmp(Value, Op.Value, size_t(Compared)) == 0, "a value written reads back as another");
    }
    FUZZ_CHECK(!Reader.GetError(), "reading back what was written failed");
    FUZZ_CHECK(Reader.AtEnd(), "bits written were left unread");
  }

  // The input itself as a stream, read by the same program.
  FBitReader Raw(Data, INT(Size) * 8 - Data[0] % 8);
  bool Failed = false;
  for (const FOp& Op : Ops) {
    BYTE Value[8] = {};
    Apply(Raw, Op, Value);
    FUZZ_CHECK(Raw.GetPosBits() <= Raw.GetNumBits(), "the reader went past its data");
    FUZZ_CHECK(!Failed || Raw.GetError(), "the error flag cleared itself");
    Failed = Raw.GetError();
  }
  return 0;
}
