// Animation sets and their track reader: every compressed and analog kind,
// written by the kit, samples an analytic animation; the wrap, the hold of
// task 4 and root motion across a restart; sets at their chunk versions and
// their round trip through the saver; lookups of repeated names, the editing
// operations, the notify upgrade and footprints; the skeleton sampling of one
// chunk; and a corpus of damaged sets, each refused naming the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Core/Object/Class.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Package.h"
#include "Engine/Animation/AnimNotify.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/NullRefWriter.h"
#include "Tools/ScriptKit/MeshData.h"
#include "Tools/ScriptKit/PackageBuilder.h"

namespace {

constexpr DWORD EXPORT_FLAGS = 0x00070004 | 0x00080000;  // public, loaded everywhere, standalone

void ExpectQuatNear(const FQuat& Q, const FQuat& E, FLOAT Tol) {
  // q and -q are the same rotation.
  const FLOAT Sign = Q.X * E.X + Q.Y * E.Y + Q.Z * E.Z + Q.W * E.W < 0.f ? -1.f : 1.f;
  EXPECT_NEAR(Sign * Q.X, E.X, Tol);
  EXPECT_NEAR(Sign * Q.Y, E.Y, Tol);
  EXPECT_NEAR(Sign * Q.Z, E.Z, Tol);
  EXPECT_NEAR(Sign * Q.W, E.W, Tol);
}

void ExpectVectorNear(const FVector& V, const FVector& E, FLOAT Tol) {
  EXPECT_NEAR(V.X, E.X, Tol);
  EXPECT_NEAR(V.Y, E.Y, Tol);
  EXPECT_NEAR(V.Z, E.Z, Tol);
}

// The analytic animation: at time t a turn of 10 t degrees about Z and a
// position (5 t, 1, 2).
FQuat TurnAt(FLOAT T) {
  const FLOAT Half = FLOAT(T * 10.0 * 3.14159265358979 / 360.0);
  return FQuat(0.f, 0.f, std::sin(Half), std::cos(Half));
}
FVector PlaceAt(FLOAT T) { return FVector(5.f * T, 1.f, 2.f); }
std::vector<FLOAT> Q4(const FQuat& Q) { return {Q.X, Q.Y, Q.Z, Q.W}; }
std::vector<FLOAT> V3(const FVector& V) { return {V.X, V.Y, V.Z}; }

// Keys of the analytic animation at the given frames.
FAnalogTrackDesc AnalogKeys(const std::vector<FLOAT>& Times) {
  FAnalogTrackDesc T;
  for (FLOAT Time : Times) {
    T.Rot.push_back(Q4(TurnAt(Time)));
    T.Pos.push_back(V3(PlaceAt(Time)));
    T.Times.push_back(Time);
  }
  return T;
}

FFlexTrackDesc FlexKeys(INT Kind, INT NumKeys, bool bTimes) {
  FFlexTrackDesc T;
  T.Kind = Kind;
  for (INT k = 0; k < NumKeys; k++) {
    T.Rot.push_back(Q4(TurnAt(FLOAT(k))));
    T.Pos.push_back(V3(PlaceAt(FLOAT(k))));
    if (bTimes)
      T.Times.push_back(_WORD(k));
  }
  return T;
}

// A set of two bones ("Root", "Arm") whose chunks animate both alike.
FMeshAnimationDesc TwoBoneSet() {
  FMeshAnimationDesc A;
  A.Bones = {{"Root", 0x10, 7}, {"Arm", 0x20, 8}};
  return A;
}

FMotionChunkDesc Chunk(std::vector<FAnalogTrackDesc> Analog, std::vector<FFlexTrackDesc> Flex = {},
                       FLOAT TrackTime = 9.f) {
  FMotionChunkDesc C;
  C.TrackTime = TrackTime;
  C.StartBone = 3;
  C.BoneIndices = {0, 1};
  C.AnimTracks = std::move(Analog);
  C.FlexTracks = std::move(Flex);
  return C;
}

FAnimSeqDesc Seq(const std::string& Name, INT Frames = 9) {
  FAnimSeqDesc S;
  S.Name = Name;
  S.Groups = {"Moves"};
  S.FrameCount = Frames;
  S.Rate = 15.f;
  S.UpdateSkipDistance = 900.f;
  S.MaxUpdateSkip = 2;
  S.SeqExtra = 0.5f;
  return S;
}

// A set with one chunk per kind: analog, 48-bit with and without times,
// rotation-only and static, then one stored at chunk version 2.
FMeshAnimationDesc EveryKind() {
  FMeshAnimationDesc A = TwoBoneSet();
  const std::vector<FLOAT> Times = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  A.Chunks.push_back(Chunk({AnalogKeys(Times), AnalogKeys(Times)}));
  A.Sequences.push_back(Seq("Analog"));
  A.Chunks.push_back(Chunk({}, {FlexKeys(FLEXDESC_48, 9, false), FlexKeys(FLEXDESC_48, 9, true)}));
  A.Sequences.push_back(Seq("Flex48"));
  FFlexTrackDesc RotOnly = FlexKeys(FLEXDESC_48RotOnly, 9, true);
  RotOnly.Pos = {V3(PlaceAt(0.f))};
  A.Chunks.push_back(Chunk({}, {RotOnly, FlexKeys(FLEXDESC_Raw, 2, true)}));
  A.Sequences.push_back(Seq("RotOnly"));
  FFlexTrackDesc Static = FlexKeys(FLEXDESC_Static, 1, false);
  A.Chunks.push_back(Chunk({}, {Static, FFlexTrackDesc()}));
  A.Sequences.push_back(Seq("Static"));
  FMotionChunkDesc Old = Chunk({AnalogKeys({0, 4}), AnalogKeys({0})}, {FlexKeys(FLEXDESC_48, 3, false)});
  Old.ChunkVersion = 2;  // the compressed track above is not written
  A.Chunks.push_back(Old);
  A.Sequences.push_back(Seq("Old"));
  return A;
}

class MeshAnimationTest : public FEngineTest {
public:
  // A file holding Anim as "<Name>.Anim0" at licensee version Ver, with a
  // script notify "<Name>.Step" (NotifyName "Stepped") that Notify names by
  // Object when bNotifyObject.
  void Put(const std::string& Name, FMeshAnimationDesc Anim, INT Ver = PACKAGE_FILE_VERSION_LICENSEE,
           bool bCut = false) {
    FPackageBuilder P(Ver);
    const FPackageRef Engine = P.Import("Core", "Package", FPackageRef(), "Engine");
    const FPackageRef Class = P.Import("Core", "Class", Engine, "MeshAnimation");
    const FPackageRef NotifyClass = P.Import("Core", "Class", Engine, "AnimNotify_Script");
    FPackageData N = P.Data();
    N.NameProperty("NotifyName", "Stepped");
    N.EndProperties();
    const FPackageRef Step = P.Export(NotifyClass, FPackageRef(), FPackageRef(), "Step", EXPORT_FLAGS, N.GetBytes());
    for (FAnimSeqDesc& S : Anim.Sequences)
      for (FAnimNotifyDesc& Notify : S.Notifies)
        if (Notify.FunctionName == "Step")
          Notify = FAnimNotifyDesc{Notify.Time, "None", Step};
    FPackageData D = P.Data();
    D.EndProperties();
    WriteMeshAnimationData(D, Anim);
    P.Export(Class, FPackageRef(), FPackageRef(), "Anim0", EXPORT_FLAGS, D.GetBytes());
    std::vector<BYTE> File = P.Write();
    if (bCut)
      File.resize(File.size() * 3 / 4);
    Disc.SetFile("../Maps/" + Name + ".zulmap", std::string(File.begin(), File.end()));
  }
  UMeshAnimation* Load(const std::string& Name) {
    return (UMeshAnimation*)UObject::StaticLoadObject(UMeshAnimation::StaticClass(), nullptr,
                                                      *FString::Printf("%s.Anim0", Name.c_str()), nullptr, LOAD_None,
                                                      nullptr);
  }
};

// ---- The track reader ------------------------------------------------------

TEST_F(MeshAnimationTest, EveryKindSamplesTheWrittenAnimationToItsPose) {
  Put("EveryKind", EveryKind());
  UMeshAnimation* Anim = Load("EveryKind");
  ASSERT_NE(Anim, nullptr) << Warn.All();
  EXPECT_EQ(Anim->AnimVersion, 4);
  ASSERT_EQ(Anim->MotionChunks.Num(), 5);
  // Halfway between keys the normalised blend is exact; 16-bit keys are
  // within their step.
  for (FLOAT T : {0.f, 2.5f, 6.5f, 7.f}) {
    SCOPED_TRACE(T);
    for (INT c = 0; c < 2; c++)
      for (INT Track = 0; Track < 2; Track++) {
        FQuat Rot;
        FVector Pos;
        EXPECT_EQ(GetTrackRotPos(&Anim->MotionChunks(c), Track, T, Rot, Pos, nullptr, 0, 2, nullptr), 0);
        ExpectQuatNear(Rot, TurnAt(T), 1e-4f);
        ExpectVectorNear(Pos, PlaceAt(T), 1e-4f);
      }
    FQuat Rot;
    FVector Pos;
    GetTrackRotPos(&Anim->MotionChunks(2), 0, T, Rot, Pos, nullptr, 0, 2, nullptr);
    ExpectQuatNear(Rot, TurnAt(T), 1e-4f);
    ExpectVectorNear(Pos, PlaceAt(0.f), 1e-6f);
    GetTrackRotPos(&Anim->MotionChunks(3), 0, T, Rot, Pos, nullptr, 0, 2, nullptr);
    ExpectQuatNear(Rot, TurnAt(0.f), 1e-6f);
    ExpectVectorNear(Pos, PlaceAt(0.f), 1e-6f);
  }
  // A raw track and an empty slot leave what the caller put there.
  for (INT c : {2, 3}) {
    FQuat Rot(1.f, 2.f, 3.f, 4.f);
    FVector Pos(5.f, 6.f, 7.f);
    GetTrackRotPos(&Anim->MotionChunks(c), 1, 3.f, Rot, Pos, nullptr, 0, 2, nullptr);
    EXPECT_EQ(Rot, FQuat(1.f, 2.f, 3.f, 4.f));
    EXPECT_EQ(Pos, FVector(5.f, 6.f, 7.f));
  }
  // The chunk stored at version 2 has no compressed tracks and reads its
  // analog ones; a single key is the sample and reports the wrap.
  const MotionChunk& Old = Anim->MotionChunks(4);
  EXPECT_EQ(Old.ChunkVersion, 4);
  EXPECT_EQ(Old.FlexTracks.Num(), 0);
  FQuat Rot;
  FVector Pos;
  EXPECT_EQ(GetTrackRotPos(&Old, 1, 5.f, Rot, Pos, nullptr, 0, 2, nullptr), 1);
  ExpectQuatNear(Rot, TurnAt(0.f), 1e-6f);
  ExpectVectorNear(Pos, PlaceAt(0.f), 1e-6f);
  // Between the last key (4) and the chunk's end (9) the sample wraps to key 0.
  EXPECT_EQ(GetTrackRotPos(&Old, 0, 6.5f, Rot, Pos, nullptr, 0, 2, nullptr), 1);
  ExpectVectorNear(Pos, PlaceAt(4.f) + (PlaceAt(0.f) - PlaceAt(4.f)) * 0.5f, 1e-4f);
}

TEST_F(MeshAnimationTest, A48BitTrackWrapsPastItsLastFrameAndTaskFourHolds) {
  FlexTrack48 T;
  for (INT k = 0; k < 10; k++) {
    FQuat16 Q;
    const FQuat R = TurnAt(FLOAT(k));
    for (INT c = 0; c < 3; c++)
      Q.U[c] = EncodeQuat16Component((&R.X)[c]);
    T.RotKeys.AddItem(Q);
    T.PosKeys.AddItem(PlaceAt(FLOAT(k)));
  }
  // Frame 12 is key 9; the next key wraps to 0 over a span of 10 - 9, so
  // Alpha is 3.7, unclamped.
  FQuat Rot;
  FVector Pos;
  T.GetRotPos(12.7f, Rot, Pos, nullptr, 0, 2, nullptr);
  ExpectVectorNear(Pos, PlaceAt(9.f) + (PlaceAt(0.f) - PlaceAt(9.f)) * 3.7f, 1e-3f);
  FQuat Expected;
  const FQuat K9 = T.RotKeys(9).ToQuat(), K0 = T.RotKeys(0).ToQuat();
  FastSlerpNormQuat(&K9, &K0, 3.7f, &Expected);
  ExpectQuatNear(Rot, Expected, 1e-6f);
  // Task 4: the key at or before the frame, no blend, no wrap.
  T.GetRotPos(12.7f, Rot, Pos, nullptr, 0, 4, nullptr);
  ExpectQuatNear(Rot, K9, 1e-6f);
  EXPECT_EQ(Pos, PlaceAt(9.f));
  T.GetRotPos(3.5f, Rot, Pos, nullptr, 0, 4, nullptr);
  EXPECT_EQ(Pos, PlaceAt(3.f));
  // Root bookkeeping when a channel is given: a blend moves the root.
  MeshAnimChannel Channel{};
  T.GetRotPos(3.5f, Rot, Pos, nullptr, 1, 2, &Channel);
  EXPECT_EQ(Channel.RootDelta, Pos);
  EXPECT_EQ(Channel.LastRootKeyLocation, Pos);
  T.GetRotPos(4.f, Rot, Pos, nullptr, 1, 2, &Channel);  // on a key: no motion
  EXPECT_EQ(Channel.RootDelta, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Channel.RootKeyRotation, FQuat(0.f, 0.f, 0.f, 1.f));
}

TEST_F(MeshAnimationTest, ARestartedRootTrackKeepsItsMotionSmooth) {
  // Keys at 0 to 4 moving 10 a frame; the chunk ends on the last key.
  MotionChunk C;
  C.TrackTime = 4.f;
  AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
  for (INT k = 0; k <= 4; k++) {
    T.RotKeys.AddItem(TurnAt(FLOAT(k)));
    T.PosKeys.AddItem(FVector(10.f * k, 0.f, 0.f));
    T.KeyTimes.AddItem(FLOAT(k));
  }
  MeshAnimChannel Channel{};
  FQuat Rot;
  FVector Pos;
  const FLOAT Times[] = {0.5f, 1.5f, 2.5f, 3.5f, 0.5f, 1.5f, 2.5f};
  for (INT i = 0; i < 7; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(GetTrackRotPos(&C, 0, Times[i], Rot, Pos, nullptr, 1, 2, &Channel), 0);
    EXPECT_EQ(Channel.LastRootKeyTime, Times[i]);
    // The first sample moves from the origin; every later one a second's 10,
    // the one after the restart included.
    EXPECT_NEAR(Channel.RootDelta.X, i == 0 ? 5.f : 10.f, 1e-4f);
    ExpectQuatNear(Channel.RootKeyRotation, Rot, 0.f);
    if (i == 4) {
      // After the restart the root holds the last key's rotation.
      ExpectQuatNear(Rot, TurnAt(4.f), 1e-6f);
      EXPECT_NEAR(Pos.X, 45.f, 1e-4f);
    }
  }
  // On a key the root does not move.
  GetTrackRotPos(&C, 0, 3.f, Rot, Pos, nullptr, 1, 2, &Channel);
  EXPECT_EQ(Channel.RootDelta, FVector(0.f, 0.f, 0.f));
}

TEST(MeshAnimationKit, TheKitEncodesKeysAsTheDecodersRead) {
  EXPECT_EQ(EncodeQuat16Component(1.f), 65534);
  EXPECT_EQ(EncodeQuat16Component(0.f), 32767);
  EXPECT_EQ(EncodeQuat16Component(-1.f), 0);
  // Packed keys: negative w flips the quaternion, which is then normalised.
  FLOAT P[3];
  PackQuat({0.f, 0.f, 0.f, -1.f}, P);
  EXPECT_EQ(FQuatPacked(FQuat(0.f, 0.f, 0.f, -1.f)).X, P[0]);
  EXPECT_EQ(P[0] + P[1] + P[2], 0.f);
  PackQuat({0.f, 0.f, -2.f, -2.f}, P);
  FQuatPacked Packed;
  Packed.X = P[0], Packed.Y = P[1], Packed.Z = P[2];
  ExpectQuatNear(Packed.ToQuat(), FQuat(0.f, 0.f, 0.70710678f, 0.70710678f), 1e-6f);
  EXPECT_GT(P[2], 0.f);
}

TEST_F(MeshAnimationTest, AChunkWithoutTracksGivesTheZeroPose) {
  MotionChunk Empty;
  FQuat Rot(1.f, 1.f, 1.f, 1.f);
  FVector Pos(1.f, 1.f, 1.f);
  EXPECT_EQ(GetTrackRotPos(&Empty, 0, 1.f, Rot, Pos, nullptr, 0, 2, nullptr), 0);
  EXPECT_EQ(Rot, FQuat(0.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(Pos, FVector(0.f, 0.f, 0.f));
  // A track the chunk lacks leaves the caller's pose.
  AnalogTrack& T = *::new (Empty.AnimTracks) AnalogTrack();
  T.RotKeys.AddItem(FQuat(0.f, 0.f, 0.f, 1.f));
  T.PosKeys.AddItem(FVector(1.f, 2.f, 3.f));
  T.KeyTimes.AddItem(0.f);
  Pos = FVector(7.f, 7.f, 7.f);
  EXPECT_EQ(GetTrackRotPos(&Empty, 1, 1.f, Rot, Pos, nullptr, 0, 2, nullptr), 0);
  EXPECT_EQ(Pos, FVector(7.f, 7.f, 7.f));
  EXPECT_EQ(GetTrackRotPos(&Empty, 0, 1.f, Rot, Pos, nullptr, 0, 2, nullptr), 1);
  EXPECT_EQ(Pos, FVector(1.f, 2.f, 3.f));
}

// Lists of 2 to 30 keys, in order and out of it, with negative and zero
// times, sampled at every key time, between keys and beyond both ends: the
// key found is the one before the first key from key 1 on whose time (as an
// unsigned bit pattern) lies after the sample, else the last, as a plain walk
// of the keys finds it. Positions number the keys, so the sampled position
// shows the key taken.
TEST_F(MeshAnimationTest, ShortKeyListsFindTheKeyAPlainWalkFinds) {
  auto Bits = [](FLOAT F) {
    DWORD B;
    std::memcpy(&B, &F, 4);
    return B;
  };
  for (INT Order = 0; Order < 3; Order++)
    for (INT N = 2; N <= 30; N++) {
      MotionChunk C;
      C.TrackTime = FLOAT(N);
      AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
      for (INT k = 0; k < N; k++) {
        // Rising times; a scramble; the scramble with some negative times.
        FLOAT Time = 0.5f * FLOAT(k);
        if (Order > 0)
          Time = 0.25f * FLOAT((k * 7 + 3) % N);
        if (Order == 2 && k % 5 == 2)
          Time = -Time - 1.f;
        T.RotKeys.AddItem(FQuat(0.f, 0.f, 0.6f, 0.8f));
        T.PosKeys.AddItem(FVector(FLOAT(k), 0.f, 0.f));
        T.KeyTimes.AddItem(Time);
      }
      std::vector<FLOAT> Samples = {-1.f, -0.f, 0.f, 1e9f, FLOAT(N)};
      for (INT k = 0; k < N; k++)
        for (FLOAT Delta : {-0.1f, 0.f, 0.1f})
          Samples.push_back(T.KeyTimes(k) + Delta);
      for (FLOAT Time : Samples) {
        SCOPED_TRACE(testing::Message() << "order " << Order << ", " << N << " keys, time " << Time);
        INT Key = N - 1;
        for (INT i = 1; i < N; i++)
          if (Bits(Time) < Bits(T.KeyTimes(i))) {
            Key = i - 1;
            break;
          }
        const bool bWrap = Key == N - 1;
        const INT Next = bWrap ? 0 : Key + 1;
        const FLOAT Span = bWrap ? C.TrackTime - T.KeyTimes(Key) : fabsf(T.KeyTimes(Next) - T.KeyTimes(Key));
        const FLOAT Alpha = Span > 0.0001f ? (Time - T.KeyTimes(Key)) / Span : 1.f;
        const FVector Expected = Alpha == 0.f ? T.PosKeys(Key)
                                              : T.PosKeys(Key) + (T.PosKeys(Next) - T.PosKeys(Key)) * Alpha;
        FQuat Rot;
        FVector Pos;
        EXPECT_EQ(GetTrackRotPos(&C, 0, Time, Rot, Pos, nullptr, 0, 2, nullptr), bWrap ? 1 : 0);
        EXPECT_EQ(std::memcmp(&Pos, &Expected, sizeof(FVector)), 0) << Pos.X << " for " << Expected.X;
      }
    }
}

// Tracks of every shape (one key, two, thirty, forty-five; one position or
// one per key; keys at one time; keys out of order) sampled all at once, into
// slots in another order, give GetTrackRotPos's samples bit for bit, inside
// the keys, in the wrap and beyond both ends.
TEST_F(MeshAnimationTest, ATrackListSamplesAsGetTrackRotPosDoesBitForBit) {
  struct FShape {
    INT Keys;
    bool bOnePosition;
    INT Times;  // 0 rising, 1 all at one time, 2 scrambled
  };
  const FShape Shapes[] = {{1, true, 0},  {2, false, 0},  {30, false, 0}, {45, false, 0},
                           {30, true, 0}, {7, false, 1},  {30, false, 2}, {45, false, 2}};
  const INT NumShapes = INT(sizeof(Shapes) / sizeof(Shapes[0]));
  MotionChunk C;
  C.TrackTime = 50.f;
  for (INT t = 0; t < NumShapes; t++) {
    const FShape& Shape = Shapes[t];
    AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
    for (INT k = 0; k < Shape.Keys; k++) {
      const FLOAT Angle = 1.3f * std::sin(0.9f * FLOAT(k) + FLOAT(t));
      T.RotKeys.AddItem(FQuat(std::sin(Angle * 0.5f), 0.f, 0.f, std::cos(Angle * 0.5f)));
      if (!Shape.bOnePosition || k == 0)
        T.PosKeys.AddItem(FVector(FLOAT(k), FLOAT(t), std::sin(FLOAT(k))));
      const FLOAT Times[3] = {FLOAT(k), 3.f, FLOAT((k * 7 + 3) % Shape.Keys)};
      T.KeyTimes.AddItem(Times[Shape.Times]);
    }
  }
  std::vector<INT> Tracks, Slots;
  for (INT t = 0; t < NumShapes; t++) {
    Tracks.push_back(t);
    Slots.push_back(NumShapes - 1 - t);
  }
  for (FLOAT Time : {-1.f, 0.f, 0.37f, 1.f, 2.5f, 3.f, 6.99f, 17.25f, 29.5f, 44.1f, 47.f, 60.f}) {
    SCOPED_TRACE(Time);
    std::vector<FQuat> Rots(NumShapes);
    std::vector<FVector> Positions(NumShapes);
    GetAnalogTracksRotPos(C, Time, Tracks.data(), Slots.data(), NumShapes, Rots.data(), Positions.data());
    for (INT t = 0; t < NumShapes; t++) {
      FQuat Rot;
      FVector Pos;
      GetTrackRotPos(&C, t, Time, Rot, Pos, nullptr, 0, 2, nullptr);
      EXPECT_EQ(std::memcmp(&Rots[size_t(Slots[size_t(t)])], &Rot, sizeof(FQuat)), 0) << "track " << t;
      EXPECT_EQ(std::memcmp(&Positions[size_t(Slots[size_t(t)])], &Pos, sizeof(FVector)), 0) << "track " << t;
    }
  }
}

TEST_F(MeshAnimationTest, AChannelPoseComposesTheBonesInMeshSpace) {
  // Three bones in a chain, each 10 above its parent; the set animates the
  // root's turn and the head, not the spine.
  USkeletalMesh* Mesh = (USkeletalMesh*)Make(USkeletalMesh::StaticClass());
  for (INT b = 0; b < 3; b++) {
    FMeshBone& Bone = *::new (Mesh->RefSkeleton) FMeshBone();
    Bone.BonePos.Orientation = FQuat(0.f, 0.f, 0.f, 1.f);
    Bone.BonePos.Position = FVector(0.f, 0.f, b ? 10.f : 0.f);
    Bone.ParentIndex = b ? b - 1 : 0;
  }
  MotionChunk C;
  C.TrackTime = 2.f;
  for (INT t = 0; t < 2; t++) {
    AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
    // Track 0: 90 degrees about Z at the origin; track 1: no turn, 5 along X.
    T.RotKeys.AddItem(t ? FQuat(0.f, 0.f, 0.f, 1.f) : TurnAt(9.f));
    T.PosKeys.AddItem(t ? FVector(5.f, 0.f, 10.f) : FVector(0.f, 0.f, 0.f));
    T.KeyTimes.AddItem(0.f);
  }
  MeshAnimLinkup Linkup{};
  Linkup.CachedLinks.AddItem(0);
  Linkup.CachedLinks.AddItem(-1);  // the spine keeps its reference pose
  Linkup.CachedLinks.AddItem(1);
  TArray<FQuat> Rots;
  TArray<FVector> Positions;
  Rots.AddItem(FQuat(0.f, 0.f, 0.f, 0.f));  // replaced
  FCoords Out;
  SetupChannelPose(*Mesh, Out, 2, Rots, Positions, &C, &Linkup, 0.f, nullptr);
  ASSERT_EQ(Rots.Num(), 3);
  ASSERT_EQ(Positions.Num(), 3);
  EXPECT_EQ(Positions(1), FVector(0.f, 0.f, 10.f));
  EXPECT_EQ(Positions(2), FVector(5.f, 0.f, 10.f));
  // The head's frame: its local offset (5, 0, 10) turned by the root's
  // 90 degrees about Z, above the spine's 10.
  FCoords Root, Spine, Head;
  FCoordsFromQuaternion_SetOrigin(Root, Rots(0), Positions(0));
  FCoordsFromQuaternion_SetOrigin(Spine, Rots(1), Positions(1));
  FCoordsFromQuaternion_SetOrigin(Head, Rots(2), Positions(2));
  const FCoords Expected = Head.ApplyPivot(Spine.ApplyPivot(Root));
  ExpectVectorNear(Out.Origin, Expected.Origin, 1e-5f);
  ExpectVectorNear(Out.XAxis, Expected.XAxis, 1e-5f);
  EXPECT_NEAR(fabsf(Out.Origin.Z), 20.f, 1e-4f);
  EXPECT_NEAR(fabsf(Out.Origin.X) + fabsf(Out.Origin.Y), 5.f, 1e-4f);
}

// ---- Sets ------------------------------------------------------------------

TEST_F(MeshAnimationTest, ASetRoundTripsThroughTheSaver) {
  FMeshAnimationDesc Desc = EveryKind();
  Desc.Sequences[0].Notifies = {{0.25f, "Step", FPackageRef()}};
  Put("RoundTrip", Desc);
  UMeshAnimation* Anim = Load("RoundTrip");
  ASSERT_NE(Anim, nullptr) << Warn.All();
  // Samples and kinds of every track, to compare after the set is gone.
  std::vector<FQuat> Rots;
  std::vector<FVector> Places;
  std::vector<INT> Kinds;
  auto Record = [&](UMeshAnimation* A, std::vector<FQuat>& R, std::vector<FVector>& P, std::vector<INT>& K) {
    for (INT c = 0; c < A->MotionChunks.Num(); c++) {
      const MotionChunk& C = A->MotionChunks(c);
      K.push_back(C.FlexTracks.Num());
      for (INT t = 0; t < C.FlexTracks.Num(); t++)
        K.push_back(C.FlexTracks(t).Track ? C.FlexTracks(t).Track->GetClassType() : -1);
      K.push_back(C.AnimTracks.Num());
      K.push_back(C.StartBone);
      K.push_back(INT(C.TrackTime));
      for (FLOAT T : {1.5f, 7.25f})
        for (INT t = 0; t < 2; t++) {
          FQuat Rot(0, 0, 0, 1);
          FVector Pos(0, 0, 0);
          GetTrackRotPos(&C, t, T, Rot, Pos, nullptr, 0, 2, nullptr);
          R.push_back(Rot);
          P.push_back(Pos);
        }
    }
  };
  Record(Anim, Rots, Places, Kinds);
  UObject* Package = Anim->GetOuter();
  ASSERT_TRUE(SavePackage(Package, nullptr, RF_Standalone, "../Maps/RoundTripSaved.zulmap")) << Warn.All();
  Anim->ClearFlags(RF_Standalone);
  Package->Rename("RoundTripGone");
  UObject::CollectGarbage(RF_Native);
  UObject::ResetLoaders(nullptr, 0, 1);
  UMeshAnimation* Again = (UMeshAnimation*)UObject::StaticLoadObject(
      UMeshAnimation::StaticClass(), nullptr, "RoundTrip.Anim0", "../Maps/RoundTripSaved.zulmap", LOAD_None, nullptr);
  ASSERT_NE(Again, nullptr) << Warn.All();
  ASSERT_EQ(Again->RefBones.Num(), 2);
  EXPECT_EQ(Again->RefBones(1).Name, FName("Arm"));
  EXPECT_EQ(Again->RefBones(1).Flags, 0x20u);
  EXPECT_EQ(Again->RefBones(1).BoneExtra, 8);
  ASSERT_EQ(Again->Sequences.Num(), 5);
  const FMeshAnimSeq& S = Again->Sequences(0);
  EXPECT_EQ(S.SeqName, FName("Analog"));
  ASSERT_EQ(S.SeqGroups.Num(), 1);
  EXPECT_EQ(S.SeqGroups(0), FName("Moves"));
  EXPECT_EQ(S.FrameCount, 9);
  EXPECT_EQ(S.Rate, 15.f);
  EXPECT_EQ(S.UpdateSkipDistance, 900.f);
  EXPECT_EQ(S.MaxUpdateSkip, 2);
  EXPECT_EQ(S.SeqExtra, 0.5f);
  ASSERT_EQ(S.Notifies.Num(), 1);
  EXPECT_EQ(S.Notifies(0).Time, 0.25f);
  ASSERT_NE(S.Notifies(0).NotifyObject, nullptr);
  EXPECT_EQ(((UAnimNotify_Script*)S.Notifies(0).NotifyObject)->NotifyName, FName("Stepped"));
  ASSERT_EQ(Again->MotionChunks.Num(), 5);
  std::vector<FQuat> Rots2;
  std::vector<FVector> Places2;
  std::vector<INT> Kinds2;
  Record(Again, Rots2, Places2, Kinds2);
  EXPECT_EQ(Kinds2, Kinds);
  ASSERT_EQ(Rots2.size(), Rots.size());
  for (size_t i = 0; i < Rots.size(); i++) {
    EXPECT_EQ(Rots2[i], Rots[i]) << i;
    EXPECT_EQ(Places2[i], Places[i]) << i;
  }
  for (INT c = 0; c < 5; c++) {
    EXPECT_EQ(Again->MotionChunks(c).ChunkVersion, 4);
    EXPECT_EQ(Again->MotionChunks(c).BoneIndices.Num(), 2);
  }
}

TEST_F(MeshAnimationTest, LookupsFindTheFirstOfTwoNamesAndAdjustingTheLast) {
  FMeshAnimationDesc Desc = TwoBoneSet();
  for (INT i = 0; i < 3; i++) {
    Desc.Chunks.push_back(Chunk({AnalogKeys({0, 1}), AnalogKeys({0})}, {}, FLOAT(i + 2)));
    Desc.Sequences.push_back(Seq(i == 1 ? "Other" : "Walk"));
  }
  Desc.Chunks[2].AnimTracks[0] = AnalogKeys({0, 1, 2, 3});  // a bigger chunk
  Put("Alike", Desc);
  UMeshAnimation* Anim = Load("Alike");
  ASSERT_NE(Anim, nullptr) << Warn.All();
  EXPECT_EQ(Anim->GetAnimSeq(FName("Walk")), &Anim->Sequences(0));
  EXPECT_EQ(Anim->GetMovement(FName("Walk")), &Anim->MotionChunks(0));
  EXPECT_EQ(Anim->GetAnimSeq(FName("Run")), nullptr);
  EXPECT_EQ(Anim->GetMovement(FName("Run")), nullptr);
  // Footprints: the last chunk of the name, the sum over the set.
  EXPECT_EQ(Anim->SequenceMemFootprint(FName("Walk")), Anim->MotionChunks(2).CalculateMemFootprint());
  EXPECT_GT(Anim->MotionChunks(2).CalculateMemFootprint(), Anim->MotionChunks(0).CalculateMemFootprint());
  EXPECT_EQ(Anim->SequenceMemFootprint(FName("Run")), 0);
  EXPECT_EQ(Anim->MemFootprint(), Anim->MotionChunks(0).CalculateMemFootprint() +
                                      Anim->MotionChunks(1).CalculateMemFootprint() +
                                      Anim->MotionChunks(2).CalculateMemFootprint());
  // AdjustMovement moves and turns the root track of the last "Walk".
  FCoords Adjust = FCoords(FVector(1.f, 2.f, 3.f));
  FCoordsFromQuaternion_SetOrigin(Adjust, TurnAt(9.f), FVector(1.f, 2.f, 3.f));
  EXPECT_EQ(Anim->AdjustMovement(FName("Run"), Adjust), 0);
  EXPECT_EQ(Anim->AdjustMovement(FName("Walk"), Adjust), 1);
  const AnalogTrack& Moved = Anim->MotionChunks(2).AnimTracks(0);
  EXPECT_EQ(Moved.PosKeys(3), PlaceAt(3.f) + FVector(1.f, 2.f, 3.f));
  FCoords Key;
  FCoordsFromQuaternion_NullOrigin(Key, TurnAt(3.f));
  ExpectQuatNear(Moved.RotKeys(3), FCoordsQuaternion(Key * Adjust), 1e-6f);
  EXPECT_EQ(Anim->MotionChunks(0).AnimTracks(0).PosKeys(1), PlaceAt(1.f));  // the first untouched
  // A track with one position for several keys moves that position once.
  Anim->MotionChunks(1).AnimTracks(0).PosKeys.Remove(1);
  EXPECT_EQ(Anim->AdjustMovement(FName("Other"), Adjust), 1);
  ASSERT_EQ(Anim->MotionChunks(1).AnimTracks(0).PosKeys.Num(), 1);
  EXPECT_EQ(Anim->MotionChunks(1).AnimTracks(0).PosKeys(0), PlaceAt(0.f) + FVector(1.f, 2.f, 3.f));
}

TEST_F(MeshAnimationTest, SequencesMoveOnlyToANeighbourAndSortByNameWithTheirChunks) {
  UMeshAnimation* Anim = (UMeshAnimation*)Make(UMeshAnimation::StaticClass());
  // Names no other table spells with capitals.
  const char* Names[] = {"walkloop", "crouchidle", "aimup", "runfast", "idlebreath"};
  for (INT i = 0; i < 5; i++) {
    FMeshAnimSeq& S = *::new (Anim->Sequences) FMeshAnimSeq();
    S.SeqName = FName(Names[i]);
    MotionChunk& C = *::new (Anim->MotionChunks) MotionChunk();
    C.TrackTime = FLOAT(i);
    C.FlexTracks.AddZeroed();
    C.FlexTracks(0).AllocateTrack(FLEX_Static);
  }
  EXPECT_EQ(Anim->MoveSequenceByIndex(2, 4), -1);
  EXPECT_EQ(Anim->MoveSequenceByIndex(2, 2), -1);
  EXPECT_EQ(Anim->MoveSequenceByIndex(4, 5), -1);
  EXPECT_EQ(Anim->MoveSequenceByIndex(-1, 0), -1);
  EXPECT_EQ(Anim->Sequences(2).SeqName, FName("aimup"));
  EXPECT_EQ(Anim->MoveSequenceByIndex(3, 2), 2);
  EXPECT_EQ(Anim->Sequences(2).SeqName, FName("runfast"));
  EXPECT_EQ(Anim->MotionChunks(2).TrackTime, 3.f);
  EXPECT_EQ(Anim->Sequences(3).SeqName, FName("aimup"));
  EXPECT_EQ(Anim->MotionChunks(3).TrackTime, 2.f);

  EXPECT_EQ(Anim->SortSequencesByName(), 5);
  const char* Sorted[] = {"aimup", "crouchidle", "idlebreath", "runfast", "walkloop"};
  const FLOAT Lengths[] = {2.f, 1.f, 4.f, 3.f, 0.f};
  for (INT i = 0; i < 5; i++) {
    EXPECT_EQ(Anim->Sequences(i).SeqName, FName(Sorted[i]));
    EXPECT_EQ(Anim->MotionChunks(i).TrackTime, Lengths[i]);
    ASSERT_NE(Anim->MotionChunks(i).FlexTracks(0).Track, nullptr);  // each chunk keeps its own tracks
  }
  // The comparison's sign; the indices play no part.
  const SortSeqTag Walk{FName("walkloop"), 0}, Walking{FName("walkloops"), 1}, Aim{FName("aimup"), 2},
      Again{FName("walkloop"), 3};
  EXPECT_EQ(CompareSequenceName(&Walk, &Again), 0);
  EXPECT_EQ(CompareSequenceName(&Aim, &Walk), -1);
  EXPECT_EQ(CompareSequenceName(&Walk, &Aim), 1);
  EXPECT_EQ(CompareSequenceName(&Walk, &Walking), -1);
  // Refused: chunks and sequences that differ, or a single sequence.
  Anim->MotionChunks.Remove(4);
  EXPECT_EQ(Anim->SortSequencesByName(), 0);
  EXPECT_EQ(Anim->MoveSequenceByIndex(0, 1), -1);
}

TEST_F(MeshAnimationTest, ChunkCopiesOwnTheirCompressedTracks) {
  MotionChunk A;
  A.TrackTime = 2.f;
  A.FlexTracks.AddZeroed(2);
  A.FlexTracks(0).AllocateTrack(FLEX_48);
  static_cast<FlexTrack48*>(A.FlexTracks(0).Track)->PosKeys.AddItem(FVector(1.f, 2.f, 3.f));
  MotionChunk B = A;
  ASSERT_NE(B.FlexTracks(0).Track, nullptr);
  EXPECT_NE(B.FlexTracks(0).Track, A.FlexTracks(0).Track);
  EXPECT_EQ(B.FlexTracks(1).Track, nullptr);
  EXPECT_EQ(static_cast<FlexTrack48*>(B.FlexTracks(0).Track)->PosKeys(0), FVector(1.f, 2.f, 3.f));
  B = B;
  A.FlexTracks(0).Erase();
  EXPECT_EQ(static_cast<FlexTrack48*>(B.FlexTracks(0).Track)->PosKeys.Num(), 1);
}

TEST_F(MeshAnimationTest, AFunctionNamedNotifyBecomesAScriptNotifyBesideTheSet) {
  FMeshAnimationDesc Desc = TwoBoneSet();
  Desc.Chunks.push_back(Chunk({}));
  FAnimSeqDesc S = Seq("Walk");
  S.Notifies = {{0.1f, "FootDown", FPackageRef()}, {0.6f, "Step", FPackageRef()}, {0.9f, "None", FPackageRef()}};
  Desc.Sequences.push_back(S);
  Put("OldNotifies", Desc);
  UMeshAnimation* Anim = Load("OldNotifies");
  ASSERT_NE(Anim, nullptr) << Warn.All();
  const TArray<FMeshAnimNotify>& N = Anim->Sequences(0).Notifies;
  ASSERT_EQ(N.Num(), 3);
  auto* Made = Cast<UAnimNotify_Script>(N(0).NotifyObject);
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(Made->NotifyName, FName("FootDown"));
  EXPECT_EQ(N(0).FunctionName, FName(NAME_None));
  EXPECT_EQ(Made->GetOuter(), Anim->GetOuter());
  EXPECT_EQ(Made->GetFlags() & 4u, 4u);
  // A stored notify object is kept; a notify without function or object stays empty.
  ASSERT_NE(N(1).NotifyObject, nullptr);
  EXPECT_EQ(N(1).NotifyObject->GetName(), FString("Step"));
  EXPECT_EQ(N(2).NotifyObject, nullptr);
  // Editing a notify counts its revisions.
  const INT Revision = Made->Revision;
  Made->PostEditChange();
  EXPECT_EQ(Made->Revision, Revision + 1);
}

TEST_F(MeshAnimationTest, ConformBonesRetargetsTracksOntoTheTemplatesBones) {
  auto MakeSet = [&](std::initializer_list<const char*> Bones) {
    UMeshAnimation* A = (UMeshAnimation*)Make(UMeshAnimation::StaticClass());
    MotionChunk& C = *::new (A->MotionChunks) MotionChunk();
    C.TrackTime = 5.f;
    C.StartBone = 2;
    INT b = 0;
    for (const char* Name : Bones) {
      FNamedBone& Bone = *::new (A->RefBones) FNamedBone();
      Bone.Name = FName(Name);
      AnalogTrack& T = *::new (C.AnimTracks) AnalogTrack();
      T.RotKeys.AddItem(TurnAt(FLOAT(b)));
      T.PosKeys.AddItem(FVector(FLOAT(b), 0.f, 0.f));
      T.KeyTimes.AddItem(0.f);
      b++;
    }
    C.FlexTracks.AddZeroed();
    return A;
  };
  UMeshAnimation* Set = MakeSet({"Root", "Arm", "Leg"});
  // The same bones in the same order: nothing changes.
  Set->ConformBones(MakeSet({"Root", "Arm", "Leg"}), nullptr);
  EXPECT_EQ(Set->MotionChunks(0).FlexTracks.Num(), 1);
  Set->ConformBones(nullptr, nullptr);
  EXPECT_EQ(Set->RefBones.Num(), 3);
  // Another order and a bone the set lacks.
  Set->ConformBones(MakeSet({"Leg", "Tail", "Root"}), nullptr);
  ASSERT_EQ(Set->RefBones.Num(), 3);
  EXPECT_EQ(Set->RefBones(1).Name, FName("Tail"));
  const MotionChunk& C = Set->MotionChunks(0);
  EXPECT_EQ(C.TrackTime, 5.f);
  EXPECT_EQ(C.StartBone, 2);
  EXPECT_EQ(C.FlexTracks.Num(), 0);
  ASSERT_EQ(C.AnimTracks.Num(), 3);
  EXPECT_EQ(C.AnimTracks(0).PosKeys(0).X, 2.f);
  EXPECT_EQ(C.AnimTracks(2).PosKeys(0).X, 0.f);
  EXPECT_EQ(C.AnimTracks(1).RotKeys(0), FQuat(0.f, 0.f, 0.f, 0.f));
  EXPECT_EQ(C.AnimTracks(1).KeyTimes.Num(), 1);
  ASSERT_EQ(C.BoneIndices.Num(), 3);
  EXPECT_EQ(C.BoneIndices(2), 2);
}

TEST_F(MeshAnimationTest, AnAnimationObjectStoresNothing) {
  UAnimation* Anim = (UAnimation*)Make(UAnimation::StaticClass());
  FNullRefWriter Saved;
  Anim->Serialize(Saved);
  EXPECT_TRUE(Saved.GetBytes().empty());
}

// ---- Damaged sets ----------------------------------------------------------

struct FAnimDamage {
  const char* What;
  std::function<void(FMeshAnimationDesc&)> Damage;
};

const FAnimDamage AnimDamages[] = {
    {"a chunk more than sequences", [](FMeshAnimationDesc& A) { A.Chunks.push_back(A.Chunks[0]); }},
    {"a sequence more than chunks", [](FMeshAnimationDesc& A) { A.Sequences.push_back(Seq("Extra")); }},
    {"analog tracks fewer than bones", [](FMeshAnimationDesc& A) { A.Chunks[0].AnimTracks.pop_back(); }},
    {"compressed tracks more than bones",
     [](FMeshAnimationDesc& A) { A.Chunks[1].FlexTracks.push_back(FlexKeys(FLEXDESC_48, 2, false)); }},
    {"an analog track without rotation keys",
     [](FMeshAnimationDesc& A) {
       A.Chunks[0].AnimTracks[1] = FAnalogTrackDesc();
       A.Chunks[0].AnimTracks[1].Pos = {{0.f, 0.f, 0.f}};
     }},
    {"analog positions neither one nor one per key",
     [](FMeshAnimationDesc& A) { A.Chunks[0].AnimTracks[0].Pos.resize(2); }},
    {"analog rotations fewer than times", [](FMeshAnimationDesc& A) { A.Chunks[0].AnimTracks[0].Rot.pop_back(); }},
    {"analog times not ascending", [](FMeshAnimationDesc& A) { std::swap(A.Chunks[0].AnimTracks[0].Times[2], A.Chunks[0].AnimTracks[0].Times[3]); }},
    {"a 48-bit track without rotation keys",
     [](FMeshAnimationDesc& A) {
       A.Chunks[1].FlexTracks[0].Rot.clear();
       A.Chunks[1].FlexTracks[0].Pos.resize(1);
     }},
    {"48-bit positions neither one nor one per key",
     [](FMeshAnimationDesc& A) { A.Chunks[1].FlexTracks[0].Pos.resize(3); }},
    {"48-bit times not ascending", [](FMeshAnimationDesc& A) { A.Chunks[1].FlexTracks[1].Times[4] = 1; }},
    {"48-bit times fewer than keys", [](FMeshAnimationDesc& A) { A.Chunks[1].FlexTracks[1].Times.pop_back(); }},
    {"a rotation-only track without keys",
     [](FMeshAnimationDesc& A) {
       A.Chunks[2].FlexTracks[0].Rot.clear();
       A.Chunks[2].FlexTracks[0].Times.clear();
     }},
    {"rotation-only times not ascending", [](FMeshAnimationDesc& A) { A.Chunks[2].FlexTracks[0].Times[0] = 9; }},
};

class MeshAnimationDamageTest : public MeshAnimationTest, public testing::WithParamInterface<FAnimDamage> {};

TEST_P(MeshAnimationDamageTest, ADamagedSetIsRefusedNamingTheFile) {
  FMeshAnimationDesc Anim = EveryKind();
  GetParam().Damage(Anim);
  const std::string Name = "DamagedAnim" + std::to_string(std::hash<std::string>()(GetParam().What) % 100000);
  Put(Name, Anim);
  EXPECT_EQ(Load(Name), nullptr);
  EXPECT_NE(Warn.All().find(Name + ".zulmap' refused"), std::string::npos) << Warn.All();
}
INSTANTIATE_TEST_SUITE_P(Corpus, MeshAnimationDamageTest, testing::ValuesIn(AnimDamages));

TEST_F(MeshAnimationTest, CutSetFilesAreRefusedNamingTheFile) {
  Put("CutAnim", EveryKind(), PACKAGE_FILE_VERSION_LICENSEE, true);
  EXPECT_EQ(Load("CutAnim"), nullptr);
  EXPECT_NE(Warn.All().find("CutAnim.zulmap' refused"), std::string::npos) << Warn.All();
}

TEST_F(MeshAnimationTest, AnUndamagedSetLoadsAtEveryLicenseeVersionSoTheCorpusTestsTheDamage) {
  for (INT Ver : {2, 15, 21, 26, INT(PACKAGE_FILE_VERSION_LICENSEE)}) {
    const std::string Name = "Sound" + std::to_string(Ver);
    Put(Name, EveryKind(), Ver);
    EXPECT_NE(Load(Name), nullptr) << Ver << Warn.All();
  }
}

}  // namespace
