// Key tracks: the compressed quaternion decoders, the compressed key search
// against a brute-force search, the fast normalised slerp, the frame of a
// quaternion, and the slots' stored forms and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine/Animation/AnimTracks.h"
#include "Tests/Support/MemoryArchive.h"
#include "Tools/ScriptKit/BufferWriter.h"

namespace {

void ExpectQuat(const FQuat& Q, FLOAT X, FLOAT Y, FLOAT Z, FLOAT W, FLOAT Tol = 1e-6f) {
  EXPECT_NEAR(Q.X, X, Tol);
  EXPECT_NEAR(Q.Y, Y, Tol);
  EXPECT_NEAR(Q.Z, Z, Tol);
  EXPECT_NEAR(Q.W, W, Tol);
}

// The kit's encoding of a component: round(c x 32767) + 32767.
_WORD Encode16(FLOAT C) { return _WORD(lroundf(C * 32767.f) + 32767); }

TEST(AnimTracks, CompressedQuaternionsDecodeAndRebuildW) {
  FQuat16 Q;
  ExpectQuat(Q.ToQuat(), 0.f, 0.f, 0.f, 1.f);
  Q.U[0] = 65534;
  const FQuat X = Q.ToQuat();
  EXPECT_EQ(X, FQuat(1.f, 0.f, 0.f, 0.f));
  // An encoded unit quaternion comes back within the 16-bit step.
  const FQuat Half(0.5f, -0.5f, 0.5f, 0.5f);
  FQuat16 E;
  E.U[0] = Encode16(Half.X);
  E.U[1] = Encode16(Half.Y);
  E.U[2] = Encode16(Half.Z);
  ExpectQuat(E.ToQuat(), 0.5f, -0.5f, 0.5f, 0.5f, 1e-4f);

  const FQuatPacked Identity(FQuat(0.f, 0.f, 0.f, -1.f));
  EXPECT_EQ(Identity.X, 0.f);
  EXPECT_EQ(Identity.Y, 0.f);
  EXPECT_EQ(Identity.Z, -0.f);
  ExpectQuat(Identity.ToQuat(), 0.f, 0.f, 0.f, 1.f);
  // Negative w is negated, then normalised.
  const FQuatPacked P(FQuat(0.f, 0.f, 2.f, -2.f));
  ExpectQuat(P.ToQuat(), 0.f, 0.f, -0.70710677f, 0.70710677f, 1e-6f);
  // Nearly zero: the identity.
  ExpectQuat(FQuatPacked(FQuat(0.f, 0.f, 0.f, 0.001f)).ToQuat(), 0.f, 0.f, 0.f, 1.f);
}

// The key at or before Frame by plain search, with the rules for short
// lists (a frame before the first time takes the last key).
INT BruteKey(INT Frame, const TArray<_WORD>& Times) {
  INT Key = -1;
  for (INT i = 0; i < Times.Num(); i++)
    if (Times(i) <= Frame)
      Key = i;
  return Key < 0 ? (Times.Num() <= 30 ? Times.Num() - 1 : 0) : Key;
}

TEST(AnimTracks, KeySearchFindsTheKeyAtOrBeforeTheFrame) {
  TArray<_WORD> None;
  INT Key = -5;
  FindKeyA(Key, 12, None, 0, 0, 10);
  EXPECT_EQ(Key, 9);
  FindKeyA(Key, 4, None, 0, 0, 10);
  EXPECT_EQ(Key, 4);
  for (INT Count : {1, 2, 5, 30, 31, 40, 100}) {
    for (INT Start : {0, 3}) {
      TArray<_WORD> Times;
      for (INT i = 0; i < Count; i++)
        Times.AddItem(_WORD(Start + 2 * i + (i > 10 ? 5 : 0)));
      for (INT Frame = 0; Frame <= Times(Count - 1) + 3; Frame++) {
        FindKeyA(Key, Frame, Times, Count, Count - 1, Times(Count - 1) + 1);
        const INT Expected = Count == 1 ? 0 : BruteKey(Frame, Times);
        EXPECT_EQ(Key, Expected) << Count << " keys from " << Start << ", frame " << Frame;
      }
    }
  }
}

TEST(AnimTracks, FastSlerpTakesTheShortWayAndNormalises) {
  const FQuat A(0.f, 0.f, 0.f, 1.f), NegA(0.f, 0.f, 0.f, -1.f), Zero(0.f, 0.f, 0.f, 0.f);
  FQuat Out;
  for (FLOAT Alpha : {0.f, 0.25f, 0.5f, 1.f}) {
    FastSlerpNormQuat(&A, &NegA, Alpha, &Out);
    ExpectQuat(Out, 0.f, 0.f, 0.f, 1.f);
  }
  FastSlerpNormQuat(&Zero, &Zero, 0.5f, &Out);
  EXPECT_EQ(Out, FQuat(0.f, 0.f, 0.f, 1.f));
  // 160 degrees apart (|cos| < 0.55): a true slerp, halfway is 80 degrees.
  const FLOAT H = 80.f * 3.14159265f / 180.f;
  const FQuat B(0.f, 0.f, sinf(H), cosf(H));
  FastSlerpNormQuat(&A, &B, 0.5f, &Out);
  ExpectQuat(Out, 0.f, 0.f, sinf(H / 2), cosf(H / 2), 1e-5f);
  // Small angles: normalised linear interpolation.
  const FQuat C(0.f, 0.f, sinf(0.1f), cosf(0.1f));
  FastSlerpNormQuat(&A, &C, 0.5f, &Out);
  ExpectQuat(Out, 0.f, 0.f, sinf(0.05f), cosf(0.05f), 1e-5f);
}

TEST(AnimTracks, AQuaternionGivesItsRotationFrameAtTheOrigin) {
  FCoords C;
  // 90 degrees about Z.
  FCoordsFromQuaternion_SetOrigin(C, FQuat(0.f, 0.f, 0.70710677f, 0.70710677f), FVector(1.f, 2.f, 3.f));
  EXPECT_NEAR(C.XAxis.X, 0.f, 1e-6f);
  EXPECT_NEAR(C.XAxis.Y, -1.f, 1e-6f);
  EXPECT_NEAR(C.YAxis.X, 1.f, 1e-6f);
  EXPECT_NEAR(C.ZAxis.Z, 1.f, 1e-6f);
  EXPECT_EQ(C.Origin, FVector(1.f, 2.f, 3.f));
}

TEST(AnimTracks, SlotsStoreTheirKindAndTrackAndLoadUnknownKindsEmpty) {
  FlexTrackSlot Slots[5];
  Slots[1].AllocateTrack(FLEX_Static);
  static_cast<FlexTrackStatic*>(Slots[1].Track)->Position = FVector(1.f, 2.f, 3.f);
  Slots[2].AllocateTrack(FLEX_Raw);
  static_cast<FlexTrackRaw*>(Slots[2].Track)->KeyTimes.AddItem(7);
  Slots[3].AllocateTrack(FLEX_48);
  auto* T48 = static_cast<FlexTrack48*>(Slots[3].Track);
  T48->RotKeys.AddZeroed(2);
  T48->PosKeys.AddItem(FVector(4.f, 5.f, 6.f));
  T48->KeyTimes.AddItem(0);
  T48->KeyTimes.AddItem(9);
  Slots[4].AllocateTrack(FLEX_48RotOnly);
  static_cast<FlexTrack48RotOnly*>(Slots[4].Track)->Position = FVector(7.f, 8.f, 9.f);
  EXPECT_EQ(Slots[3].Track->FootPrint(), 6 * 2 + 12 + 2 * 2 + 40);
  EXPECT_EQ(Slots[1].Track->FootPrint(), 28);

  std::vector<BYTE> Bytes;
  FTestMemoryWriter W(Bytes);
  for (FlexTrackSlot& S : Slots)
    W << S;
  INT Marker = 0x5EED, Seven = 7;
  W << Seven << Marker;
  // Each slot: the kind, then the track; counts are 4 bytes at the current
  // licensee version.
  constexpr size_t N = 4;
  EXPECT_EQ(Bytes.size(), 4 + (4 + 12 + 12) + (4 + N + N + N + 2) + (4 + N + 12 + N + 12 + N + 4) + (4 + N + N + 12) + 8);
  // FlexTrack48: rotations, then positions, then times (the last 4 bytes).
  const size_t At48 = 4 + 28 + 18;
  FLOAT FirstPos;
  std::memcpy(&FirstPos, &Bytes[At48 + 4 + N + 12 + N], 4);
  EXPECT_EQ(FirstPos, 4.f);

  FTestMemoryReader R(Bytes);
  FlexTrackSlot Loaded[6];
  for (FlexTrackSlot& S : Loaded)
    R << S;
  INT After = 0;
  R << After;
  EXPECT_FALSE(R.GetError());
  EXPECT_EQ(After, 0x5EED);  // kind 7 read nothing more
  EXPECT_EQ(Loaded[0].Track, nullptr);
  EXPECT_EQ(Loaded[5].Track, nullptr);
  EXPECT_EQ(static_cast<FlexTrackStatic*>(Loaded[1].Track)->Position, FVector(1.f, 2.f, 3.f));
  EXPECT_EQ(static_cast<FlexTrackRaw*>(Loaded[2].Track)->KeyTimes(0), 7);
  auto* L48 = static_cast<FlexTrack48*>(Loaded[3].Track);
  EXPECT_EQ(L48->KeyTimes(1), 9);
  EXPECT_EQ(L48->PosKeys(0), FVector(4.f, 5.f, 6.f));
  EXPECT_EQ(static_cast<FlexTrack48RotOnly*>(Loaded[4].Track)->Position, FVector(7.f, 8.f, 9.f));

  // Copies are deep; erasing empties the slot.
  FlexTrackSlot Copy = Loaded[3];
  ASSERT_NE(Copy.Track, nullptr);
  EXPECT_NE(Copy.Track, Loaded[3].Track);
  EXPECT_EQ(static_cast<FlexTrack48*>(Copy.Track)->KeyTimes.Num(), 2);
  Copy = Loaded[0];
  EXPECT_EQ(Copy.Track, nullptr);
  Loaded[3].Erase();
  EXPECT_EQ(Loaded[3].Track, nullptr);
}

}  // namespace
