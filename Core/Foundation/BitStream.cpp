#include "Core/Foundation/BitStream.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/MemUtils.h"

const BYTE GShift[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
const BYTE GMask[8] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F};

namespace {

// The Count (1 to 8) bits of Src from bit Pos, in the low bits of the result.
// Reads only the bytes that hold those bits.
inline DWORD FetchBits(const BYTE* Src, INT Pos, INT Count) {
  const INT Index = Pos >> 3, Shift = Pos & 7;
  DWORD Bits = DWORD(Src[Index]) >> Shift;
  if (Shift + Count > 8)
    Bits |= DWORD(Src[Index + 1]) << (8 - Shift);
  return Bits & ((1u << Count) - 1);
}

// Replaces the Count bits of Dest from bit Pos (all within one byte) by Bits.
inline void MergeBits(BYTE* Dest, INT Pos, INT Count, DWORD Bits) {
  const INT Shift = Pos & 7;
  const DWORD Mask = ((1u << Count) - 1) << Shift;
  BYTE& Byte = Dest[Pos >> 3];
  Byte = BYTE((Byte & ~Mask) | ((Bits << Shift) & Mask));
}

} // namespace

void appBitsCpy(BYTE* Dest, INT DestBit, const BYTE* Src, INT SrcBit, INT BitCount) {
  if (BitCount <= 0)
    return;

  if (BitCount <= 8) {
    // Gathered from at most two source bytes, merged into at most two
    // destination bytes.
    const DWORD Bits = FetchBits(Src, SrcBit, BitCount);
    const INT FirstCount = 8 - (DestBit & 7) < BitCount ? 8 - (DestBit & 7) : BitCount;
    MergeBits(Dest, DestBit, FirstCount, Bits);
    if (FirstCount < BitCount)
      MergeBits(Dest, DestBit + FirstCount, BitCount - FirstCount, Bits >> FirstCount);
    return;
  }

  const INT DestEnd = DestBit + BitCount;
  INT DestPos = DestBit, SrcPos = SrcBit;

  // First destination byte: its bits below DestBit & 7 are kept.
  if (DestPos & 7) {
    const INT Count = 8 - (DestPos & 7);
    MergeBits(Dest, DestPos, Count, FetchBits(Src, SrcPos, Count));
    DestPos += Count;
    SrcPos += Count;
  }

  // Whole destination bytes, from a 16-bit window sliding over the source.
  const INT WholeBytes = (DestEnd - DestPos) >> 3;
  BYTE* Out = Dest + (DestPos >> 3);
  const BYTE* In = Src + (SrcPos >> 3);
  const INT Shift = SrcPos & 7;
  if (!Shift) {
    appMemmove(Out, In, size_t(WholeBytes));
  } else {
    // Each output byte needs the next source byte too; both lie inside the
    // source range because a whole byte of it is still to come.
    DWORD Window = In[0];
    for (INT i = 0; i < WholeBytes; i++) {
      Window |= DWORD(In[i + 1]) << 8;
      Out[i] = BYTE(Window >> Shift);
      Window >>= 8;
    }
  }
  DestPos += WholeBytes * 8;
  SrcPos += WholeBytes * 8;

  // Last destination byte: its bits at and above the end are kept.
  if (DestPos < DestEnd)
    MergeBits(Dest, DestPos, DestEnd - DestPos, FetchBits(Src, SrcPos, DestEnd - DestPos));
}

FBitWriter::FBitWriter(INT InMaxBits) : Num(0), Max(InMaxBits > 0 ? InMaxBits : 0) {
  Buffer.AddZeroed((INT)(((SQWORD)Max + 7) >> 3));
}

void FBitWriter::SerializeBits(void* Src, INT LengthBits) {
  if (LengthBits < 0 || (SQWORD)Num + LengthBits > Max) {
    ArIsError = 1;
    return;
  }
  if (LengthBits == 1) {
    if (((BYTE*)Src)[0] & 0x01)
      Buffer(Num >> 3) |= GShift[Num & 7];
    Num++;
  } else {
    appBitsCpy(Buffer.GetData(), Num, (const BYTE*)Src, 0, LengthBits);
    Num += LengthBits;
  }
}

void FBitWriter::Serialize(void* Src, INT LengthBytes) {
  const SQWORD LengthBits = (SQWORD)LengthBytes * 8;
  if (LengthBits < 0 || Num + LengthBits > Max) {
    ArIsError = 1;
    return;
  }
  appBitsCpy(Buffer.GetData(), Num, (const BYTE*)Src, 0, (INT)LengthBits);
  Num += (INT)LengthBits;
}

void FBitWriter::SerializeInt(DWORD& Value, DWORD ValueMax) {
  // appCeilLogTwo(ValueMax) bounds the bits the loop below can write.
  if ((SQWORD)Num + appCeilLogTwo(ValueMax) > Max) {
    ArIsError = 1;
    return;
  }
  DWORD Sum = 0;
  for (DWORD Mask = 1; Mask && Sum + Mask < ValueMax; Mask <<= 1, Num++) {
    if (Value & Mask) {
      Buffer(Num >> 3) |= GShift[Num & 7];
      Sum += Mask;
    }
  }
}

FBitReader::FBitReader(const BYTE* Src, INT CountBits) : Num(Src && CountBits > 0 ? CountBits : 0), Pos(0) {
  const INT Bytes = (INT)(((SQWORD)Num + 7) >> 3);
  Buffer.Add(Bytes, SLACK_None);
  appMemcpy(Buffer.GetData(), Src, size_t(Bytes));
}

void FBitReader::SerializeBits(void* Dest, INT LengthBits) {
  if (LengthBits > 0)
    appMemzero(Dest, size_t((LengthBits + 7) >> 3));
  if (LengthBits < 0 || (SQWORD)Pos + LengthBits > Num) {
    SetOverflowed();
    return;
  }
  if (LengthBits == 1) {
    if (Buffer(Pos >> 3) & GShift[Pos & 7])
      ((BYTE*)Dest)[0] |= 0x01;
    Pos++;
  } else {
    appBitsCpy((BYTE*)Dest, 0, Buffer.GetData(), Pos, LengthBits);
    Pos += LengthBits;
  }
}

void FBitReader::Serialize(void* Dest, INT LengthBytes) {
  const SQWORD LengthBits = (SQWORD)LengthBytes * 8;
  if (LengthBits > 0x7FFFFFFF) {
    // More than any stream holds: the same result as any other over-read.
    appMemzero(Dest, size_t(LengthBytes));
    SetOverflowed();
    return;
  }
  SerializeBits(Dest, (INT)LengthBits);
}

void FBitReader::SerializeInt(DWORD& Value, DWORD ValueMax) {
  Value = 0;
  for (DWORD Mask = 1; Mask && Value + Mask < ValueMax; Mask <<= 1, Pos++) {
    if (Pos >= Num) {
      SetOverflowed();
      return;
    }
    if (Buffer(Pos >> 3) & GShift[Pos & 7])
      Value |= Mask;
  }
}

UBOOL FBitReader::AtEnd() { return ArIsError || Pos == Num; }
