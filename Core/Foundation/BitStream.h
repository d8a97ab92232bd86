// Archives that pack data at bit granularity into a byte buffer. Bit i of a
// buffer is bit (i & 7) of byte i / 8, the first bit of a stream being the least
// significant bit of its first byte. No byte order is kept: multi-byte values
// are copied as they lie in memory.
//
// Neither stream ever touches memory past its buffer: a write beyond the
// capacity or a read beyond the data sets the archive's error flag (which then
// stays set) and moves nothing.
#pragma once

#include "Core/Foundation/Archive.h"
#include "Core/Foundation/Array.h"
#include "Core/Foundation/CoreTypes.h"

// Single-bit masks 0x01 … 0x80, and low masks 0x00, 0x01, 0x03 … 0x7F.
extern const BYTE GShift[8];
extern const BYTE GMask[8];

// Copies BitCount bits from Src at bit SrcBit to Dest at bit DestBit. Every bit
// of Dest outside the copied range keeps its value; only the bytes holding the
// ranges are read or written. A count of 0 (or less) does nothing.
void appBitsCpy(BYTE* Dest, INT DestBit, const BYTE* Src, INT SrcBit, INT BitCount);

// Writes up to a fixed number of bits.
class FBitWriter : public FArchive {
public:
  // Room for InMaxBits bits, all clear.
  explicit FBitWriter(INT InMaxBits);
  ~FBitWriter() override = default;

  void Serialize(void* Src, INT LengthBytes) override;
  void SerializeBits(void* Src, INT LengthBits) override;
  // Writes only the bits that a value below ValueMax can still need: mask 1, 2,
  // 4 … while the bits set so far plus the mask stay below ValueMax.
  void SerializeInt(DWORD& Value, DWORD ValueMax) override;

  BYTE* GetData() { return Buffer.GetData(); }
  INT GetNumBits() const { return Num; }
  INT GetNumBytes() const { return (Num + 7) >> 3; }
  INT GetMaxBits() const { return Max; }

private:
  TArray<BYTE> Buffer;  // (Max + 7) / 8 bytes, zero where nothing was written
  INT Num;              // bits written
  INT Max;              // capacity in bits
};

// Reads the bits of a buffer it copies at construction.
class FBitReader : public FArchive {
public:
  // A copy of the first CountBits bits of Src (none when Src is null).
  explicit FBitReader(const BYTE* Src = nullptr, INT CountBits = 0);
  ~FBitReader() override = default;

  void Serialize(void* Dest, INT LengthBytes) override;
  // Clears the (LengthBits + 7) / 8 bytes of Dest, then reads into them.
  void SerializeBits(void* Dest, INT LengthBits) override;
  // Reads the bits FBitWriter::SerializeInt wrote for the same ValueMax.
  void SerializeInt(DWORD& Value, DWORD ValueMax) override;
  // True after an error or once every bit has been read.
  UBOOL AtEnd() override;
  void SetOverflowed() { ArIsError = 1; }

  const BYTE* GetData() const { return Buffer.GetData(); }
  INT GetNumBits() const { return Num; }
  INT GetPosBits() const { return Pos; }
  INT GetBitsLeft() const { return Num - Pos; }

private:
  TArray<BYTE> Buffer;
  INT Num;  // bits available
  INT Pos;  // bits read
};
