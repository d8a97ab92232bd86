/*
 * Checks the numeric helpers, the two random generators and the MD5 routines against fixed
 * expected values. Conversions, logarithms and digests run from tables of inputs and results, and
 * the digest table goes through a helper that feeds the text in pieces. Both generators keep their
 * state between calls, so the first draw in each random test holds only while nothing earlier in
 * the process has drawn from or seeded that generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Foundation/Md5.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"

namespace {

const FLOAT NaN = std::numeric_limits<FLOAT>::quiet_NaN();
const FLOAT Inf = std::numeric_limits<FLOAT>::infinity();

struct FConvertCase {
  FLOAT Value;
  INT Round, Floor, Ceil;
};

TEST(MathUtilsTest, FloatToIntConversionsRoundAndSaturate) {
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. 0.49999997f must give 0, though
  // adding 0.5f to it in float arithmetic already yields 1.0f. 2147483520 is the largest float
  // below 2^31; anything above it saturates, and NaN counts as INT_MIN.
  const FConvertCase Cases[] = {
      {0.0f, 0, 0, 0},
      {0.5f, 1, 0, 1},
      {-0.5f, -1, -1, 0},
      {0.49999997f, 0, 0, 1},
      {1.4f, 1, 1, 2},
      {2.5f, 3, 2, 3},
      {-2.5f, -3, -3, -2},
      {-2.4f, -2, -3, -2},
      {2147483520.0f, 2147483520, 2147483520, 2147483520},
      {2147483648.0f, INT_MAX, INT_MAX, INT_MAX},
      {3e9f, INT_MAX, INT_MAX, INT_MAX},
      {-2147483648.0f, INT_MIN, INT_MIN, INT_MIN},
      {-3e9f, INT_MIN, INT_MIN, INT_MIN},
      {Inf, INT_MAX, INT_MAX, INT_MAX},
      {-Inf, INT_MIN, INT_MIN, INT_MIN},
      {NaN, INT_MIN, INT_MIN, INT_MIN},
  };
  for (const FConvertCase& Case : Cases) {
    EXPECT_EQ(appRound(Case.Value), Case.Round) << Case.Value;
    EXPECT_EQ(appFloor(Case.Value), Case.Floor) << Case.Value;
    EXPECT_EQ(appCeil(Case.Value), Case.Ceil) << Case.Value;
  }
  // The fraction is measured from the floor, so it is not negative: -0.25 - (-1) = 0.75.
  EXPECT_FLOAT_EQ(appFractional(-0.25f), 0.75f);
  EXPECT_FLOAT_EQ(appFractional(3.5f), 0.5f);
  EXPECT_TRUE(appIsNan(NaN));
  EXPECT_FALSE(appIsNan(Inf));
  EXPECT_FLOAT_EQ(appLoge(std::exp(2.0f)), 2.0f);
  EXPECT_FLOAT_EQ(appAcos(-1.0f), 3.14159265f);
}

TEST(MathUtilsTest, CeilLogTwoCountsTheBitsOfNMinusOne) {
  // For 5, N - 1 is 4, binary 100, hence 3 bits. Zero is a case of its own, since 0 - 1 would wrap
  // to 32 bits. 16777217 has no exact float, so a logarithm taken in float would miss it.
  const std::pair<DWORD, DWORD> Cases[] = {{0, 0},         {1, 0},         {2, 1},           {3, 2},
                                           {4, 2},         {5, 3},         {256, 8},         {257, 9},
                                           {65536, 16},    {65537, 17},    {16777216, 24},   {16777217, 25},
                                           {2147483648u, 31}, {2147483649u, 32}, {0xFFFFFFFFu, 32}};
  for (auto [N, Bits] : Cases)
    EXPECT_EQ(appCeilLogTwo(N), Bits) << N;
  // The table holds the bit count of the index itself: 255 needs 8 bits, 256 needs 9.
  EXPECT_EQ(GLogs[0], 0);
  EXPECT_EQ(GLogs[1], 1);
  EXPECT_EQ(GLogs[3], 2);
  EXPECT_EQ(GLogs[255], 8);
  EXPECT_EQ(GLogs[256], 9);
}

TEST(MathUtilsTest, AbsMinMaxClamp) {
  EXPECT_EQ(Abs(-3), 3);
  // +2147483648 does not fit an INT, so the value comes back unchanged.
  EXPECT_EQ(Abs(INT_MIN), INT_MIN);
  EXPECT_FLOAT_EQ(Abs(-1.5f), 1.5f);
  EXPECT_EQ(Min(2, -7), -7);
  EXPECT_EQ(Max(2, -7), 2);
  EXPECT_EQ(Clamp(5, 0, 3), 3);
  EXPECT_EQ(Clamp(-5, 0, 3), 0);
  EXPECT_EQ(Clamp(2, 0, 3), 2);
  EXPECT_FLOAT_EQ(Clamp(0.5f, 0.0f, 1.0f), 0.5f);
  INT A = 1, B = 2;
  Exchange(A, B);
  EXPECT_EQ(A, 2);
  EXPECT_EQ(B, 1);
}

TEST(RandomTest, RandIsTheIsoCExampleGenerator) {
  // The state starts at 1, as after appRandInit(1).
  EXPECT_EQ(appRand(), 16838);
  EXPECT_EQ(appRand(), 5758);
  EXPECT_EQ(appRand(), 10113);
  appRandInit(1);
  EXPECT_EQ(appRand(), 16838);
  appRandInit(1);
  for (INT i = 0; i < 10000; i++) {
    const INT R = appRand();
    ASSERT_GE(R, 0);
    ASSERT_LE(R, 32767);
  }
  appRandInit(1);
  EXPECT_FLOAT_EQ(appFrand(), 16838.0f / 32767.0f);
}

TEST(RandomTest, SRandUsesTheLow23BitsOfItsSeed) {
  // 907633515 & 0x7FFFFF is 1663851, the same draw as after seeding with 0 below.
  EXPECT_FLOAT_EQ(appSRand(), (907633515 & 0x7FFFFF) / 8388608.0f);
  appSRandInit(0);
  EXPECT_FLOAT_EQ(appSRand(), 1663851 / 8388608.0f);
  // Unsigned arithmetic wraps modulo 2^32, which the generator's step relies on.
  const DWORD Second = 907633515u * 196314165u + 907633515u;
  EXPECT_FLOAT_EQ(appSRand(), (Second & 0x7FFFFF) / 8388608.0f);
  for (INT i = 0; i < 10000; i++) {
    const FLOAT R = appSRand();
    ASSERT_GE(R, 0.0f);
    ASSERT_LT(R, 1.0f);
  }
}

// Chunk must be positive, or the loop never advances. Empty text makes no update call at all.
std::string Md5Hex(const std::string& Text, INT Chunk) {
  FMD5Context Context;
  appMD5Init(&Context);
  for (size_t i = 0; i < Text.size(); i += Chunk)
    appMD5Update(&Context, (const BYTE*)Text.data() + i, (INT)std::min(Text.size() - i, (size_t)Chunk));
  BYTE Digest[16];
  appMD5Final(Digest, &Context);
  // The explicit length keeps zero bytes from ending the copy early.
  for (BYTE B : std::string((const char*)&Context, sizeof(Context)))
    EXPECT_EQ(B, 0) << "context cleared";
  // Each snprintf also writes a terminator, which the next pair overwrites; the last lands in
  // Hex[32].
  char Hex[33];
  for (INT i = 0; i < 16; i++)
    snprintf(Hex + 2 * i, 3, "%02x", Digest[i]);
  return Hex;
}

TEST(Md5Test, RfcTestSuite) {
  const std::pair<const char*, const char*> Cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // MD5 works on 64-byte blocks, so these sizes leave blocks partly filled, fill one exactly, or
  // pass the whole text at once.
  for (auto [Text, Digest] : Cases)
    for (INT Chunk : {1, 7, 64, 1000})
      EXPECT_EQ(Md5Hex(Text, Chunk), Digest) << Text << " in chunks of " << Chunk;
}

} // namespace
