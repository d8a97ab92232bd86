// The asset files' reader: a good file's records, and files it refuses
// whole.
#include "Platform/Physics/KineticAssets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// Two parts on a skeletal joint, a third on a hinge, one pair that never
// collides.
const char* const GoodAsset = R"(# a small figure
asset Figure
geometry torso box 0.4 0.2 0.6
geometry limb capsule 0.1 0.8
geometry rock convex 4 0 0 0  1 0 0  0 1 0  0 0 1
part pelvis 0 torso
  transform 1 0 0 0  0 1 0 0  0 0 1 0  0 0 2 1
  mass 20
  massoffset 0 0 0.1
  inertia 2 2 1 0 0 0
  damping 0.1 0.2
part thigh_l 0 limb
  mass 8
  fastspin 0 0 1
part marker 1 -
  mass 1
joint thigh_l skeletal pelvis thigh_l
  frame1 0 0.1 -0.3  0 0 -1  1 0 0
  frame2 0 0 0.4  0 0 -1  1 0 0
  cone 0.35 0.87 0 0
  twist -0.3 0.3 0 0
joint knee hinge thigh_l marker
  hinge 1 -0.1 2.0 0 0
disable pelvis thigh_l
end
)";

TEST(KineticAssetsTest, ReadsEveryRecordOfAGoodFile) {
  std::vector<FMeFAsset> Assets;
  std::string Error;
  // strlen leaves the terminator out of the length, so the reader gets the text alone. Streaming
  // Error shows the reader's own message if the good file is ever refused.
  ASSERT_TRUE(MeFAssetsParse(GoodAsset, strlen(GoodAsset), Assets, Error)) << Error;
  ASSERT_EQ(Assets.size(), 1u);
  const FMeFAsset& A = Assets[0];
  EXPECT_EQ(A.Name, "Figure");
  ASSERT_EQ(A.Geometries.size(), 3u);
  EXPECT_EQ(A.Geometries[1].Kind, MEF_Capsule);
  EXPECT_FLOAT_EQ(A.Geometries[1].Dims[1], 0.8f);
  // The four convex points are stored flat, three floats each: 4 x 3 = 12.
  EXPECT_EQ(A.Geometries[2].Points.size(), 12u);
  const FMeFAssetPart* Pelvis = MeFAssetLookupPart(&A, "pelvis");
  ASSERT_NE(Pelvis, nullptr);
  // The sixteen transform numbers fill the matrix row by row, so the last four, 0 0 2 1, are row 3
  // and the height 2 lands in TM[3][2].
  EXPECT_FLOAT_EQ(Pelvis->TM[3][2], 2.f);
  EXPECT_FLOAT_EQ(Pelvis->Mass, 20.f);
  EXPECT_FLOAT_EQ(Pelvis->MassOffset[2], 0.1f);
  EXPECT_FLOAT_EQ(Pelvis->Inertia[2], 1.f);
  EXPECT_FLOAT_EQ(Pelvis->AngularDamping, 0.2f);
  EXPECT_EQ(MeFAssetLookupPart(&A, "thigh_l")->bFastSpin, 1);
  EXPECT_EQ(MeFAssetLookupPart(&A, "marker")->Geometry, "");
  // Comparing addresses shows that the lookup hands out a pointer into the asset's own vector, not
  // a copy, so it lasts only as long as that vector is not reallocated.
  EXPECT_EQ(MeFAssetLookupGeometry(&A, "limb"), &A.Geometries[1]);
  ASSERT_EQ(A.Joints.size(), 2u);
  EXPECT_EQ(A.Joints[0].Kind, MEF_Skeletal);
  EXPECT_EQ(A.Joints[0].Parts[1], "thigh_l");
  // A frame's nine numbers begin with its position; the other six are the two axes.
  EXPECT_FLOAT_EQ(A.Joints[0].Frames[0].Position[2], -0.3f);
  EXPECT_FLOAT_EQ(A.Joints[0].ConeSecondary, 0.87f);
  EXPECT_FLOAT_EQ(A.Joints[0].TwistLow, -0.3f);
  EXPECT_EQ(A.Joints[1].bHingeLimited, 1);
  EXPECT_FLOAT_EQ(A.Joints[1].HingeHigh, 2.f);
  // The disable record names pelvis first and this asks for thigh_l first: a disabled pair holds
  // in either order. A pair without a record, as on the next line, collides.
  EXPECT_EQ(MeFAssetPartIsCollisionEnabled(&A, "thigh_l", "pelvis"), 0);
  EXPECT_EQ(MeFAssetPartIsCollisionEnabled(&A, "marker", "pelvis"), 1);
}

// A turned part and a tensor with products of inertia still read.
TEST(KineticAssetsTest, ReadsATurnedPartAndATensorWithProducts) {
  std::string Text = GoodAsset;
  const std::string Plain = "transform 1 0 0 0  0 1 0 0  0 0 1 0";
  // A quarter turn about Z: the rows stay of unit length, perpendicular and right-handed, so the
  // rotation check passes. The searched text must match the asset's spacing exactly, since replace
  // throws when find returns npos.
  Text.replace(Text.find(Plain), Plain.size(), "transform 0 1 0 0  -1 0 0 0  0 0 1 0");
  const std::string Diagonal = "inertia 2 2 1 0 0 0";
  // Still positive definite: the products' sizes in one row add up to at most 0.5 + 0.3 = 0.8,
  // less than the smallest diagonal entry, 1.
  Text.replace(Text.find(Diagonal), Diagonal.size(), "inertia 2 2 1 0.5 -0.3 0.2");
  std::vector<FMeFAsset> Assets;
  std::string Error;
  ASSERT_TRUE(MeFAssetsParse(Text.data(), Text.size(), Assets, Error)) << Error;
  EXPECT_FLOAT_EQ(Assets[0].Parts[0].TM[1][0], -1.f);
  EXPECT_FLOAT_EQ(Assets[0].Parts[0].Inertia[4], -0.3f);
}

// Each fault, put into the good file, refuses it whole and names the line.
TEST(KineticAssetsTest, RefusesAFileWithAnyFaultWhole) {
  const struct {
    // The first place where this text occurs is the one changed, so "mass 8" alters thigh_l.
    const char* From;
    // Each replacement should break a single rule, or another check may answer first. A third
    // transform row of 0 0 -1, for instance, keeps the rows unit and perpendicular and fails only
    // as a mirror image.
    const char* To;
    // Only a piece of the message is matched, so the wording around it may change.
    const char* Why;
  } Faults[] = {
      {"part marker 1 -", "part marker 1 nothing", "names no geometry"},
      {"joint knee hinge thigh_l marker", "joint knee hinge thigh_l shin", "names no part shin"},
      {"mass 8", "mass nan", "not a number"},
      {"mass 8", "mass 1e99", "not a number"},
      {"mass 8", "mass 0", "has no mass"},
      {"mass 8", "mass 8 9", "left over"},
      {"part marker 1 -", "part marker 3 -", "out of range"},
      {"part marker 1 -", "part thigh_l 1 -", "named twice"},
      {"convex 4 0 0 0", "convex 5 0 0 0", "does not match"},
      {"convex 4 0 0 0  1 0 0  0 1 0  0 0 1", "convex 100000000 0", "out of range"},
      {"box 0.4 0.2 0.6", "box 0.4 -0.2 0.6", "negative size"},
      {"box 0.4", "pyramid 0.4", "unknown"},
      {"skeletal pelvis", "slider pelvis", "unknown"},
      {"frame1 0 0.1 -0.3  0 0 -1  1 0 0", "frame1 0 0.1 -0.3  0 0 -1  0 0 1", "not unit and perpendicular"},
      {"cone 0.35 0.87", "cone 0 0.87", "must be positive"},
      {"twist -0.3 0.3", "twist 0.3 -0.3", "above its high twist"},
      {"hinge 1 -0.1 2.0", "hinge 1 2.1 2.0", "above its high stop"},
      {"disable pelvis thigh_l", "disable pelvis shin", "disabled pair"},
      {"\nend\n", "\n", "no end"},
      {"asset Figure", "asset Fig/ure", "character"},
      {"part marker 1 -", "part mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm 1 -", "longer than 63"},
      {"# a small figure", "mass 3", "outside an asset"},
      {"disable pelvis", "wobble pelvis", "no record here"},
      // What the dynamics would abort on: a tensor that is not positive
      // definite, a transform without a rotation, a joint of one part.
      {"inertia 2 2 1 0 0 0", "inertia 2 2 1 0 3 0", "inertia is not positive definite"},
      {"inertia 2 2 1 0 0 0", "inertia 2 -2 1 0 0 0", "inertia is not positive definite"},
      {"inertia 2 2 1 0 0 0", "inertia 0 0 0 0 0 0", "inertia is not positive definite"},
      {"transform 1 0 0 0  0 1 0 0  0 0 1 0", "transform 0 0 0 0  0 0 0 0  0 0 0 0", "transform holds no rotation"},
      {"transform 1 0 0 0  0 1 0 0  0 0 1 0", "transform 2 0 0 0  0 1 0 0  0 0 1 0", "transform holds no rotation"},
      {"transform 1 0 0 0  0 1 0 0  0 0 1 0", "transform 1 0 0 0  1 0 0 0  0 0 1 0", "transform holds no rotation"},
      {"transform 1 0 0 0  0 1 0 0  0 0 1 0", "transform 1 0 0 0  0 1 0 0  0 0 -1 0", "transform holds no rotation"},
      {"joint thigh_l skeletal pelvis thigh_l", "joint thigh_l skeletal pelvis pelvis", "joins part pelvis to itself"},
      {"joint knee hinge thigh_l marker", "joint knee hinge marker marker", "joins part marker to itself"},
  };
  for (const auto& F : Faults) {
    // A fresh copy for each row keeps the faults from piling up.
    std::string Text = GoodAsset;
    const size_t At = Text.find(F.From);
    // Stops the test when an edit to the good file leaves a row with nothing to replace.
    ASSERT_NE(At, std::string::npos) << F.From;
    Text.replace(At, strlen(F.From), F.To);
    // The list starts with one asset of another name. It must be the only one left after the
    // refusal: a size of 2 would mean that part of the bad file got in, 0 that the list was
    // cleared.
    std::vector<FMeFAsset> Assets(1);
    Assets[0].Name = "Earlier";
    std::string Error;
    EXPECT_FALSE(MeFAssetsParse(Text.data(), Text.size(), Assets, Error)) << F.To;
    EXPECT_NE(Error.find(F.Why), std::string::npos) << F.To << ": " << Error;
    // rfind from position 0 can match only at the very start, so this asks whether the message
    // begins with "line ".
    EXPECT_EQ(Error.rfind("line ", 0), 0u) << Error;
    EXPECT_EQ(Assets.size(), 1u) << F.To;
  }
}

// An asset already in the database refuses the file that brings it again.
TEST(KineticAssetsTest, RefusesAnAssetAlreadyKnown) {
  std::vector<FMeFAsset> Assets;
  std::string Error;
  ASSERT_TRUE(MeFAssetsParse(GoodAsset, strlen(GoodAsset), Assets, Error));
  // The same vector goes in again and serves as the database in which the name is already taken.
  EXPECT_FALSE(MeFAssetsParse(GoodAsset, strlen(GoodAsset), Assets, Error));
  EXPECT_NE(Error.find("already known"), std::string::npos);
  EXPECT_EQ(Assets.size(), 1u);
}

// Damaged copies of the good file (bytes changed, cut short, no end of
// text) never read past the text: each is read or refused, and the refusal
// (which the log shows) is one short line of printable text, whatever bytes
// it quotes.
TEST(KineticAssetsTest, DamagedFilesAreReadOrRefusedSafely) {
  // The fixed seed gives the same 2000 texts on every run, so a failure can be repeated.
  std::mt19937 Random(5);
  const std::string Good = GoodAsset;
  for (int i = 0; i < 2000; i++) {
    // The + 1 lets the cut fall anywhere from an empty text to the whole file.
    std::string Text = Good.substr(0, Random() % (Good.size() + 1));
    // Changes none to three bytes. The empty check also prevents a remainder by zero in the line
    // below.
    for (int n = Random() % 4; n > 0 && !Text.empty(); n--)
      Text[Random() % Text.size()] = (char)(Random() % 256);
    // A std::string keeps a terminator after its text, which could hide a read one byte too far;
    // the vector holds exactly the text's bytes.
    std::vector<char> Exact(Text.begin(), Text.end());  // no terminator past its end
    std::vector<FMeFAsset> Assets;
    std::string Error;
    const bool bRead = MeFAssetsParse(Exact.data(), Exact.size(), Assets, Error);
    // Error doubles as the verdict: empty after a good read, filled after a refusal.
    EXPECT_EQ(bRead, Error.empty());
    if (!bRead) {
      EXPECT_TRUE(Assets.empty());
      EXPECT_LT(Error.size(), 400u) << Error;
      // The range shuts out line breaks and DEL. Bytes from 0x80 up fail it whether char is signed
      // (negative, below 0x20) or unsigned (above 0x7F); the cast prints them as 128 to 255.
      for (char C : Error) ASSERT_TRUE(C >= 0x20 && C < 0x7F) << "byte " << int((unsigned char)C) << " in " << Error;
    }
  }
}

}  // namespace
