/*
 * Checks how archives turn values into bytes and back. Numbers, bit runs and compact indices are
 * written to a byte vector through a memory writer, compared with the exact bytes expected, and
 * read again through a memory reader. The form of a compact index depends on the archive's
 * licensee version, so those tests set it on the writer and the reader before any transfer. Errors
 * are seen through the archive's error flag.
 */
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/CompactIndex.h"
#include "Tests/Support/MemoryArchive.h"

#include <climits>
#include <gtest/gtest.h>

TEST(ArchiveTest, NumbersAreLittleEndianOnPersistentArchives) {
  std::vector<BYTE> Bytes;
  FTestMemoryWriter W(Bytes);
  DWORD D = 0x12345678;
  FLOAT F = 1.0f;  // 0x3f800000
  _WORD S = 0xabcd;
  QWORD Q = 0x0102030405060708ull;
  BYTE B = 0x9a;
  W << D << F << S << Q << B;
  const std::vector<BYTE> Expected = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3f, 0xcd, 0xab, 0x08, 0x07,
                                      0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x9a};
  EXPECT_EQ(Bytes, Expected);
  EXPECT_EQ(D, 0x12345678u);  // saving leaves the value in memory unchanged

  FTestMemoryReader R(Bytes);
  DWORD D2 = 0;
  FLOAT F2 = 0;
  _WORD S2 = 0;
  QWORD Q2 = 0;
  BYTE B2 = 0;
  R << D2 << F2 << S2 << Q2 << B2;
  EXPECT_EQ(D2, 0x12345678u);
  EXPECT_EQ(F2, 1.0f);
  EXPECT_EQ(S2, 0xabcd);
  EXPECT_EQ(Q2, 0x0102030405060708ull);
  EXPECT_EQ(B2, 0x9a);
  EXPECT_FALSE(R.GetError());
}

TEST(ArchiveTest, BaseArchiveDefaultsAndStopper) {
  FArchive Ar;
  EXPECT_EQ(Ar.Ver(), 127);
  EXPECT_EQ(Ar.LicenseeVer(), 41);
  EXPECT_EQ(Ar.Tell(), -1);
  EXPECT_EQ(Ar.TotalSize(), -1);
  EXPECT_FALSE(Ar.AtEnd());
  EXPECT_FALSE(Ar.AtStopper());
  EXPECT_EQ(Ar.GetOrbEntryNum(), -1);
  EXPECT_TRUE(Ar.Close());
  Ar.ArIsError = 1;
  EXPECT_FALSE(Ar.Close());

  std::vector<BYTE> Bytes(200);
  FTestMemoryReader R(Bytes);
  R.Seek(100);
  EXPECT_FALSE(R.AtStopper());
  // The stopper is a position: AtStopper holds once the archive stands there, and -1 removes it.
  R.SetStopper(100);
  EXPECT_TRUE(R.AtStopper());
  R.SetStopper(-1);
  EXPECT_FALSE(R.AtStopper());
  R.Seek(200);
  EXPECT_TRUE(R.AtEnd());
}

TEST(ArchiveTest, SerializeBitsClearsUnusedHighBits) {
  std::vector<BYTE> Bytes = {0xff, 0xff, 0xff};
  FTestMemoryReader R(Bytes);
  BYTE Out[2] = {0, 0};
  R.SerializeBits(Out, 13);
  // 13 bits take two whole bytes of input. Only 5 bits of the second belong to the value, so 0xff
  // is masked to 0x1f.
  EXPECT_EQ(R.Tell(), 2);
  EXPECT_EQ(Out[0], 0xff);
  EXPECT_EQ(Out[1], 0x1f);
  FTestMemoryReader R2(Bytes);
  R2.SerializeBits(Out, 16);
  EXPECT_EQ(Out[1], 0xff);
}

TEST(ArchiveTest, CountMemAddsReportedSizes) {
  FArchiveCountMem Ar;
  Ar.CountBytes(10, 16);
  Ar.CountBytes(5, 8);
  EXPECT_EQ(Ar.GetNum(), 15u);
  EXPECT_EQ(Ar.GetMax(), 24u);
}

// Packed compact indices (licensee version below 33): sizes by magnitude and exact bytes.
TEST(CompactIndexTest, PackedFormRoundTrips) {
  // The first byte holds the sign (0x80), a "more follows" bit (0x40) and six bits of magnitude;
  // later bytes hold seven bits each below their own "more" bit. So 64 is 0x40, 0x01, and 8191 =
  // 63 + 127 * 64 still fits two bytes.
  struct Case {
    INT Value;
    std::vector<BYTE> Bytes;
  } Cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {-1, {0x81}},
      {63, {0x3f}},
      {64, {0x40, 0x01}},
      {-64, {0xc0, 0x01}},
      {8191, {0x7f, 0x7f}},
      {8192, {0x40, 0x80, 0x01}},
      {INT_MAX, {0x7f, 0xff, 0xff, 0xff, 0x0f}},
      {INT_MIN, {0xc0, 0x80, 0x80, 0x80, 0x10}},
  };
  for (const Case& C : Cases) {
    std::vector<BYTE> Bytes;
    FTestMemoryWriter W(Bytes);
    W.ArLicenseeVer = 32;
    FCompactIndex I{C.Value};
    W << I;
    EXPECT_EQ(Bytes, C.Bytes) << C.Value;
    FTestMemoryReader R(Bytes);
    R.ArLicenseeVer = 32;
    FCompactIndex O;
    R << O;
    EXPECT_EQ(O.Value, C.Value);
    EXPECT_EQ(R.Tell(), INT(C.Bytes.size()));
  }
}

TEST(CompactIndexTest, PlainFormFromLicensee33AndForCounters) {
  for (INT Ver : {33, 41}) {
    std::vector<BYTE> Bytes;
    FTestMemoryWriter W(Bytes);
    W.ArLicenseeVer = Ver;
    INT V = 64;
    W << AR_INDEX(V);
    EXPECT_EQ(Bytes, (std::vector<BYTE>{0x40, 0, 0, 0}));
  }
  FArchiveCountMem Counter;  // neither loading nor saving: 4 bytes as is
  Counter.ArLicenseeVer = 0;
  FCompactIndex I{5};
  Counter << I;
  EXPECT_EQ(I.Value, 5);
}

TEST(CompactIndexTest, TruncatedInputSetsError) {
  // 0x40 announces a further byte, and there is none.
  std::vector<BYTE> Bytes = {0x40};
  FTestMemoryReader R(Bytes);
  R.ArLicenseeVer = 0;
  FCompactIndex I;
  R << I;
  EXPECT_TRUE(R.GetError());
}
