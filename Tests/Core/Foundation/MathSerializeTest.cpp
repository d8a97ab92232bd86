// Stored forms of the math types: exact bytes through a persistent memory
// archive and back.
#include "Core/Foundation/MathTypes.h"
#include "Tests/Support/MemoryArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Little-endian bytes of a float, from its bit pattern.
void PutFloat(std::vector<BYTE>& Out, float F) {
  // Copying the bits with memcpy and shifting them out makes the order independent of the host:
  // 1.f is 0x3F800000 and always becomes 00 00 80 3F.
  uint32_t Bits;
  memcpy(&Bits, &F, 4);
  for (int i = 0; i < 4; i++) Out.push_back(BYTE(Bits >> (8 * i)));
}

// Saves Value, checks the bytes, loads them into a fresh value and returns it.
template <class T>
T RoundTrip(T Value, const std::vector<BYTE>& Expected) {
  std::vector<BYTE> Bytes;
  {
    // The inner scope ends the writer before Bytes is compared and read back.
    FTestMemoryWriter W(Bytes);
    W << Value;
    EXPECT_FALSE(W.GetError());
  }
  EXPECT_EQ(Bytes, Expected);
  T Loaded;
  // Fills the target with a junk pattern, so a field the load skips shows up when the caller
  // compares the result, rather than matching by chance.
  memset(&Loaded, 0xCD, sizeof(Loaded));
  FTestMemoryReader R(Bytes);
  R << Loaded;
  EXPECT_FALSE(R.GetError());
  // The load must consume exactly the stored bytes, or whatever follows in an archive would be
  // read from the wrong place.
  EXPECT_EQ(R.Tell(), (INT)Expected.size());
  return Loaded;
}

}  // namespace

TEST(MathSerializeTest, VectorPlaneSphereAndQuat) {
  std::vector<BYTE> E;
  PutFloat(E, 1.f);
  PutFloat(E, -2.f);
  PutFloat(E, 0.5f);
  EXPECT_EQ(E, (std::vector<BYTE>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F}));
  EXPECT_EQ(RoundTrip(FVector(1.f, -2.f, 0.5f), E), FVector(1.f, -2.f, 0.5f));

  // E is extended, not cleared: the three vector floats stay as the first twelve bytes, and plane,
  // sphere and quaternion all share the same sixteen.
  PutFloat(E, 1e-30f);
  EXPECT_EQ(RoundTrip(FPlane(1.f, -2.f, 0.5f, 1e-30f), E), FPlane(1.f, -2.f, 0.5f, 1e-30f));
  const FSphere S = RoundTrip(FSphere(FVector(1.f, -2.f, 0.5f), 1e-30f), E);
  EXPECT_EQ(static_cast<const FPlane&>(S), FPlane(1.f, -2.f, 0.5f, 1e-30f));
  const FQuat Q = RoundTrip(FQuat(1.f, -2.f, 0.5f, 1e-30f), E);
  EXPECT_EQ(Q, FQuat(1.f, -2.f, 0.5f, 1e-30f));
}

TEST(MathSerializeTest, ColorIsStoredRedGreenBlueAlpha) {
  // The stored order is R, G, B, A, while the copy taken from memory below starts with blue. 0.5 *
  // 255 = 127.5 is cut to 127; 1.2 and -0.1 clamp to 255 and 0.
  const FColor C(FPlane(1.2f, 0.5f, -0.1f, 1.f));
  const FColor Loaded = RoundTrip(C, {255, 127, 0, 255});
  EXPECT_EQ(Loaded, C);
  BYTE Memory[4];
  memcpy(Memory, &Loaded, 4);
  EXPECT_EQ(Memory[0], 0);
  EXPECT_EQ(Memory[1], 127);
  EXPECT_EQ(Memory[2], 255);
  EXPECT_EQ(Memory[3], 255);
  EXPECT_EQ(RoundTrip(FColor(1, 2, 3, 4), {1, 2, 3, 4}), FColor(1, 2, 3, 4));
}

TEST(MathSerializeTest, GuidBoxCoordsAndMatrix) {
  EXPECT_EQ(RoundTrip(FGuid(1, 2, 0xABCDEF, 0x80000000u),
                      {1, 0, 0, 0, 2, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0x00, 0, 0, 0, 0x80}),
            FGuid(1, 2, 0xABCDEF, 0x80000000u));

  std::vector<BYTE> E;
  const float BoxFloats[] = {-1.f, -2.f, -3.f, 4.f, 5.f, 6.f};
  for (float F : BoxFloats) PutFloat(E, F);
  // Validity takes one byte after six floats, so a box is 6 * 4 + 1 = 25 bytes with no padding.
  E.push_back(1);
  const FBox B = RoundTrip(FBox(FVector(-1, -2, -3), FVector(4, 5, 6)), E);
  EXPECT_EQ(B.Min, FVector(-1, -2, -3));
  EXPECT_EQ(B.Max, FVector(4, 5, 6));
  EXPECT_EQ(B.IsValid, 1);
  EXPECT_EQ(E.size(), 25u);

  E.clear();
  const FCoords C(FVector(1, 2, 3), FVector(4, 5, 6), FVector(7, 8, 9), FVector(10, 11, 12));
  for (int i = 1; i <= 12; i++) PutFloat(E, (float)i);
  const FCoords LC = RoundTrip(C, E);
  EXPECT_EQ(LC.Origin, C.Origin);
  EXPECT_EQ(LC.XAxis, C.XAxis);
  EXPECT_EQ(LC.YAxis, C.YAxis);
  EXPECT_EQ(LC.ZAxis, C.ZAxis);

  E.clear();
  FMatrix M;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      // Every element differs, so swapped rows and columns would change the bytes. The quarters
      // are exact in a float.
      M.M[i][j] = (float)(i * 4 + j) + 0.25f;
      PutFloat(E, M.M[i][j]);  // row by row
    }
  EXPECT_EQ(RoundTrip(M, E), M);
}

TEST(MathSerializeTest, NonPersistentArchivesKeepTheSameBytesOnThisHost) {
  std::vector<BYTE> Bytes;
  FTestMemoryWriter W(Bytes, false);
  FGuid G(0x01020304, 0, 0, 0);
  W << G;
  EXPECT_EQ(Bytes[0], 0x04);
  EXPECT_EQ(Bytes[3], 0x01);
}

TEST(MathSerializeTest, ShortInputSetsTheErrorFlag) {
  // Eight bytes cover only Min.X and Min.Y of a 25-byte box. Those two keep what was read, and the
  // box, built valid, must end up marked invalid.
  std::vector<BYTE> E;
  PutFloat(E, 1.f);
  PutFloat(E, 2.f);
  FTestMemoryReader R(E);
  FBox B(FVector(9, 9, 9), FVector(9, 9, 9));
  R << B;
  EXPECT_TRUE(R.GetError());
  EXPECT_EQ(B.Min.X, 1.f);
  EXPECT_EQ(B.Min.Y, 2.f);
  EXPECT_EQ(B.IsValid, 0);
}
