/*
 * Checks the copying of bit ranges and the writer and reader that pack values into a bit stream.
 * Copies are compared with a reference made one bit at a time from a repeatable byte pattern.
 * Round trips write into an FBitWriter of fixed capacity, hand its buffer and bit count to an
 * FBitReader, and expect reads of the same sizes in the same order to restore the values and
 * finish at AtEnd. The other tests go past the capacity or the given bits and pin down the error
 * flag, the position and the destination.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Core/Foundation/BitStream.h"

namespace {

// Bits count from the lowest of each byte: bit 10 is bit 2 of byte 1, since 10 >> 3 is 1 and 10 &
// 7 is 2.
bool GetBit(const BYTE* Buffer, INT Bit) { return (Buffer[Bit >> 3] >> (Bit & 7)) & 1; }
// Clears as well as sets, so the reference also shows zero source bits overwriting ones.
void PutBit(BYTE* Buffer, INT Bit, bool Value) {
  if (Value) Buffer[Bit >> 3] |= BYTE(1 << (Bit & 7));
  else Buffer[Bit >> 3] &= BYTE(~(1 << (Bit & 7)));
}

// The bytes depend on Seed alone, so a failing case repeats exactly. The top eight bits of the
// state are used because the low bits of such a generator have short periods.
std::vector<BYTE> Pattern(size_t Size, DWORD Seed) {
  std::vector<BYTE> Bytes(Size);
  for (BYTE& B : Bytes) {
    Seed = Seed * 1664525u + 1013904223u;
    B = BYTE(Seed >> 24);
  }
  return Bytes;
}

// appBitsCpy

TEST(BitsCpyTest, MatchesABitByBitCopyAtEveryAlignment) {
  for (INT SrcBit = 0; SrcBit < 16; SrcBit++)
    for (INT DestBit = 0; DestBit < 16; DestBit++)
      for (INT Count = 0; Count <= 72; Count++) {
        // Buffers hold exactly the bytes the ranges touch, so the sanitizers
        // catch any access past them.
        const size_t SrcBytes = size_t((SrcBit + Count + 7) / 8), DestBytes = size_t((DestBit + Count + 7) / 8);
        // With SrcBit and Count both 0 the range touches no byte; one is allocated all the same so
        // that data() points at storage. At bit 15 with 72 bits the size is (15 + 72 + 7) / 8 =
        // 11.
        std::vector<BYTE> Src = Pattern(SrcBytes ? SrcBytes : 1, DWORD(SrcBit * 131 + Count));
        std::vector<BYTE> Dest = Pattern(DestBytes ? DestBytes : 1, DWORD(DestBit * 7 + Count * 3 + 1));
        // Starts as a copy of Dest, so a bit changed outside the range shows in the comparison.
        std::vector<BYTE> Expected = Dest;
        for (INT i = 0; i < Count; i++) PutBit(Expected.data(), DestBit + i, GetBit(Src.data(), SrcBit + i));

        appBitsCpy(Dest.data(), DestBit, Src.data(), SrcBit, Count);
        ASSERT_EQ(Dest, Expected) << "src bit " << SrcBit << ", dest bit " << DestBit << ", count " << Count;
      }
}

TEST(BitsCpyTest, FiveBitsToPositionSixTouchOnlyTheirBits) {
  BYTE Src[1] = {0x1F};
  BYTE Dest[3] = {0x00, 0x00, 0x00};
  // The run splits two and three: bits 6 and 7 of byte 0 give 0xC0, bits 0 to 2 of byte 1 give
  // 0x07.
  appBitsCpy(Dest, 6, Src, 0, 5);
  EXPECT_EQ(Dest[0], 0xC0);
  EXPECT_EQ(Dest[1], 0x07);
  EXPECT_EQ(Dest[2], 0x00);

  BYTE Zeros[1] = {0x00};
  BYTE Ones[3] = {0xFF, 0xFF, 0xFF};
  // Zeros must clear the same five bits and no others: 0xFF less 0xC0 is 0x3F, 0xFF less 0x07 is
  // 0xF8.
  appBitsCpy(Ones, 6, Zeros, 0, 5);
  EXPECT_EQ(Ones[0], 0x3F);
  EXPECT_EQ(Ones[1], 0xF8);
  EXPECT_EQ(Ones[2], 0xFF);
}

TEST(BitsCpyTest, ZeroCountTouchesNothing) {
  // A zero count must not read through either pointer, so null is allowed here.
  appBitsCpy(nullptr, 5, nullptr, 3, 0);
  BYTE Dest = 0xA5, Src = 0x5A;
  appBitsCpy(&Dest, 0, &Src, 0, 0);
  EXPECT_EQ(Dest, 0xA5);
}

// Streams

TEST(BitStreamTest, ArchiveFlags) {
  FBitWriter Writer(8);
  FBitReader Reader(Writer.GetData(), 8);
  for (FArchive* Ar : {static_cast<FArchive*>(&Writer), static_cast<FArchive*>(&Reader)}) {
    EXPECT_FALSE(Ar->IsLoading());
    EXPECT_FALSE(Ar->IsSaving());
    EXPECT_FALSE(Ar->IsPersistent());
    EXPECT_FALSE(Ar->GetError());
  }
}

// Bit runs of odd lengths at running offsets, read back exactly.
TEST(BitStreamTest, RunsOfAnyBitCountRoundTrip) {
  // The counts lie on and around 8, 32, 64 and 128. They add up to 565 bits, which take (565 + 7)
  // / 8 = 71 bytes.
  const INT Counts[] = {1, 7, 9, 31, 33, 1, 8, 16, 63, 64, 65, 3, 127, 1, 2, 129, 5};
  INT Total = 0;
  for (INT Count : Counts) Total += Count;

  FBitWriter Writer(Total);
  std::vector<std::vector<BYTE>> Written;
  DWORD Seed = 99;
  for (INT Count : Counts) {
    std::vector<BYTE> Run = Pattern(size_t((Count + 7) / 8), Seed++);
    Writer.SerializeBits(Run.data(), Count);
    // Only Count bits of the run are the stream's.
    if (Count & 7) Run.back() &= BYTE((1 << (Count & 7)) - 1);
    if (Count == 1) Run[0] &= 1;
    Written.push_back(Run);
  }
  ASSERT_FALSE(Writer.GetError());
  EXPECT_EQ(Writer.GetNumBits(), Total);
  EXPECT_EQ(Writer.GetNumBytes(), (Total + 7) / 8);

  FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
  for (size_t i = 0; i < Written.size(); i++) {
    // The 0xEE fill shows whether the reader clears the unused high bits of the last byte: after a
    // 9-bit run, byte 1 may hold only its bit 0.
    std::vector<BYTE> Run(Written[i].size(), 0xEE);
    Reader.SerializeBits(Run.data(), Counts[i]);
    EXPECT_EQ(Run, Written[i]) << "run " << i << " of " << Counts[i] << " bits";
  }
  EXPECT_FALSE(Reader.GetError());
  EXPECT_TRUE(Reader.AtEnd());
}

TEST(BitStreamTest, BytesAndNumbersAtAnUnalignedPosition) {
  // The exact sum, 3 + 56 + 32 + 64 = 155 bits. After the three leading bits each later value
  // starts at bit 3 of a byte.
  FBitWriter Writer(3 + 8 * 7 + 32 + 64);
  BYTE Flag = 1, Two = 2;
  Writer.SerializeBits(&Flag, 1);
  Writer.SerializeBits(&Two, 2);
  char Text[7] = "abcdef";
  Writer.Serialize(Text, 7);
  INT Number = -123456789;
  Writer << Number;
  QWORD Wide = 0x0123456789ABCDEFull;
  Writer << Wide;
  ASSERT_FALSE(Writer.GetError());

  FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
  BYTE ReadFlag = 0, ReadTwo = 0;
  Reader.SerializeBits(&ReadFlag, 1);
  Reader.SerializeBits(&ReadTwo, 2);
  char ReadText[7] = {};
  Reader.Serialize(ReadText, 7);
  INT ReadNumber = 0;
  QWORD ReadWide = 0;
  Reader << ReadNumber << ReadWide;
  EXPECT_EQ(ReadFlag, 1);
  EXPECT_EQ(ReadTwo, 2);
  EXPECT_STREQ(ReadText, "abcdef");
  EXPECT_EQ(ReadNumber, -123456789);
  EXPECT_EQ(ReadWide, 0x0123456789ABCDEFull);
  EXPECT_TRUE(Reader.AtEnd());
}

TEST(BitStreamTest, OneBitWriteTakesOnlyTheLowestBit) {
  FBitWriter Writer(2);
  BYTE Two = 0x02, Three = 0x03;
  Writer.SerializeBits(&Two, 1);
  Writer.SerializeBits(&Three, 1);
  EXPECT_EQ(Writer.GetNumBits(), 2);
  EXPECT_EQ(Writer.GetData()[0], 0x02);
}

// SerializeInt: bits written for a value and a maximum, and the value read back.
struct FIntCase {
  // Bits is the count expected on the stream. ReadBack differs from Value only in the cases where
  // Value is not below Max.
  DWORD Value, Max;
  INT Bits;
  DWORD ReadBack;
};

class SerializeIntTest : public testing::TestWithParam<FIntCase> {};

TEST_P(SerializeIntTest, WritesOnlyTheBitsTheRangeStillNeeds) {
  const FIntCase& Case = GetParam();
  // Odd leading bits so that the integer lies across byte boundaries.
  FBitWriter Writer(5 + 32);
  BYTE Lead = 0x15;
  Writer.SerializeBits(&Lead, 5);
  DWORD Value = Case.Value;
  // Bits go out lowest first, and another follows only while the sum so far plus the next mask is
  // below Max. For 4 with Max 6, masks 1 and 2 add nothing and 0 + 4 is below 6, so a third bit is
  // written; 4 + 8 ends it.
  Writer.SerializeInt(Value, Case.Max);
  ASSERT_FALSE(Writer.GetError());
  EXPECT_EQ(Writer.GetNumBits() - 5, Case.Bits);
  EXPECT_EQ(Value, Case.Value);  // the writer leaves the value alone

  FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
  BYTE ReadLead = 0;
  Reader.SerializeBits(&ReadLead, 5);
  // A nonzero start shows that the reader replaces the value, even when Max is 0 or 1 and no bit
  // is read.
  DWORD Read = 0xDEADBEEF;
  Reader.SerializeInt(Read, Case.Max);
  EXPECT_FALSE(Reader.GetError());
  EXPECT_EQ(Read, Case.ReadBack);
  EXPECT_EQ(ReadLead, 0x15);
  EXPECT_TRUE(Reader.AtEnd());
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SerializeIntTest,
    testing::Values(FIntCase{5, 8, 3, 5}, FIntCase{0, 8, 3, 0}, FIntCase{7, 8, 3, 7},
                    // After the masks 1 and 2 the sum is 3, and 3 + 4 is not below 6.
                    FIntCase{3, 6, 2, 3}, FIntCase{4, 6, 3, 4}, FIntCase{0, 6, 3, 0}, FIntCase{5, 6, 3, 5},
                    FIntCase{0, 1, 0, 0}, FIntCase{0, 0, 0, 0}, FIntCase{1, 2, 1, 1}, FIntCase{0, 2, 1, 0},
                    FIntCase{100, 1000, 10, 100}, FIntCase{999, 1000, 10, 999},
                    FIntCase{0xFFFFFFFEu, 0xFFFFFFFFu, 32, 0xFFFFFFFEu}, FIntCase{0x7FFFFFFFu, 0xFFFFFFFFu, 31, 0x7FFFFFFFu},
                    FIntCase{0x80000000u, 0x80000001u, 32, 0x80000000u}, FIntCase{0x7FFFFFFFu, 0x80000001u, 31, 0x7FFFFFFFu},
                    // Values not below the maximum are cut to the bits visited.
                    FIntCase{7, 6, 2, 3}, FIntCase{8, 8, 3, 0}, FIntCase{0xFFFFFFFFu, 0xFFFFFFFFu, 31, 0x7FFFFFFFu}));

TEST(BitStreamTest, WriteBeyondMaxSetsTheErrorAndWritesNothing) {
  FBitWriter Writer(10);
  BYTE Bits[2] = {0xFF, 0xFF};
  Writer.SerializeBits(Bits, 9);
  // Two bits do not fit in the one left, and the write is refused whole instead of being cut
  // short.
  Writer.SerializeBits(Bits, 2);
  EXPECT_TRUE(Writer.GetError());
  EXPECT_EQ(Writer.GetNumBits(), 9);
  EXPECT_EQ(Writer.GetData()[1], 0x01);  // bit 9 stays clear

  DWORD Value = 3;
  // The error is already set by now, so only the unchanged bit count shows that this and the next
  // two calls were refused.
  Writer.SerializeInt(Value, 4);  // needs 2 bits, 1 left
  EXPECT_EQ(Writer.GetNumBits(), 9);
  Writer.Serialize(Bits, 1);
  EXPECT_EQ(Writer.GetNumBits(), 9);
  Writer.SerializeBits(Bits, -1);
  EXPECT_EQ(Writer.GetNumBits(), 9);

  // A write that fits still goes in; the error stays set.
  Writer.SerializeBits(Bits, 1);
  EXPECT_EQ(Writer.GetNumBits(), 10);
  EXPECT_TRUE(Writer.GetError());
}

TEST(BitStreamTest, ZeroCapacityWriterTakesNothing) {
  FBitWriter Writer(0);
  BYTE Bit = 1;
  Writer.SerializeBits(&Bit, 1);
  EXPECT_TRUE(Writer.GetError());
  EXPECT_EQ(Writer.GetNumBits(), 0);
  DWORD Value = 0;
  FBitWriter Empty(0);
  // With Max 1 the first mask is already not below the maximum, so even a writer without room
  // raises no error.
  Empty.SerializeInt(Value, 1);  // no bits needed
  EXPECT_FALSE(Empty.GetError());
}

TEST(BitStreamTest, ReadBeyondNumLeavesDestZeroed) {
  const BYTE Data[2] = {0xFF, 0xFF};
  FBitReader Reader(Data, 12);
  BYTE Dest[4];
  memset(Dest, 0xAA, sizeof(Dest));
  Reader.SerializeBits(Dest, 10);
  EXPECT_FALSE(Reader.GetError());
  EXPECT_EQ(Reader.GetPosBits(), 10);

  memset(Dest, 0xAA, sizeof(Dest));
  // Ten of the twelve bits are used, so three do not fit. The position stays at 10, yet AtEnd is
  // true with two bits unread.
  Reader.SerializeBits(Dest, 3);
  EXPECT_TRUE(Reader.GetError());
  EXPECT_TRUE(Reader.AtEnd());
  EXPECT_EQ(Reader.GetPosBits(), 10);
  EXPECT_EQ(Dest[0], 0x00);
  EXPECT_EQ(Dest[1], 0xAA);  // only (3 + 7) / 8 bytes are cleared

  memset(Dest, 0xAA, sizeof(Dest));
  Reader.Serialize(Dest, 4);
  EXPECT_EQ(Dest[0] | Dest[1] | Dest[2] | Dest[3], 0);
  EXPECT_EQ(Reader.GetPosBits(), 10);
  Reader.Serialize(Dest, -1);  // nothing to clear, still an error
  EXPECT_EQ(Reader.GetPosBits(), 10);
}

TEST(BitStreamTest, IntegerReadStopsAtTheEndKeepingItsBits) {
  // Bits 1, 1: a value with Max 8 needs three.
  const BYTE Data[1] = {0x03};
  FBitReader Reader(Data, 2);
  DWORD Value = 0;
  // Unlike the writer, the reader keeps what it got: 1 + 2 is 3, and 3 + 4 is below 8, so a third
  // bit is wanted and missing.
  Reader.SerializeInt(Value, 8);
  EXPECT_TRUE(Reader.GetError());
  EXPECT_EQ(Value, 3u);
  EXPECT_EQ(Reader.GetPosBits(), 2);
}

TEST(BitStreamTest, ReaderCopiesOnlyTheBitsItIsGiven) {
  const BYTE Data[3] = {0x12, 0x34, 0x56};
  FBitReader Reader(Data, 9);
  EXPECT_EQ(Reader.GetNumBits(), 9);
  EXPECT_FALSE(Reader.AtEnd());
  BYTE Dest[2] = {};
  Reader.SerializeBits(Dest, 9);
  EXPECT_EQ(Dest[0], 0x12);
  EXPECT_EQ(Dest[1], 0x00);  // bit 8 of the data is bit 0 of 0x34: clear
  EXPECT_TRUE(Reader.AtEnd());

  // A reader made without data is at its end from the start; a read from it sets the error and
  // clears the byte.
  FBitReader Empty;
  EXPECT_TRUE(Empty.AtEnd());
  BYTE One = 0xFF;
  Empty.SerializeBits(&One, 1);
  EXPECT_EQ(One, 0);
  EXPECT_TRUE(Empty.GetError());
}

} // namespace
