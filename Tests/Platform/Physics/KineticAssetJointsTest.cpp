// The kit's joints made from asset joints on ODE, and the asset geometries
// described to the geometry manager.
#include "Platform/Physics/KineticAssets.h"
#include "Platform/Physics/KineticKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A limb (1 kit unit long along -Z, centre of mass 0.5 below its origin)
// hanging from the world at its origin, and a second limb below it.
const char* const Limbs = R"(asset Limbs
geometry bone box 0.2 0.2 1
geometry head sphere 0.3
geometry shin cylinder 0.1 0.9
geometry arm capsule 0.1 0.8
geometry rock convex 4 0 0 0  1 0 0  0 1 0  0 0 1
part upper 0 bone
  massoffset 0 0 -0.5
part lower 0 bone
  transform 1 0 0 0  0 1 0 0  0 0 1 0  0 0 -1 1
  massoffset 0 0 -0.5
joint shoulder skeletal upper lower
  frame1 0 0 -1  0 0 -1  1 0 0
  frame2 0 0 0  0 0 -1  1 0 0
  cone 0.35 0.87 0 0
  twist -0.3 0.3 0 0
joint elbow hinge upper lower
  frame1 0 0 -1  1 0 0  0 1 0
  frame2 0 0 0  1 0 0  0 1 0
  hinge 1 -0.5 1.5 0 0
joint socket ball upper lower
  frame1 0 0 -1  1 0 0  0 1 0
  frame2 0 0 0  1 0 0  0 1 0
end
)";

class KineticAssetJointsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Error;
    ASSERT_TRUE(MeFAssetsParse(Limbs, std::strlen(Limbs), Assets, Error)) << Error;
    World = KdtWorldCreate(0, 0, 1.f, 1.f);
    KdtWorldSetGamma(World, 0.2f);
    KdtWorldSetEpsilon(World, 1e-5f);
  }
  void TearDown() override {
    for (FKdtConstraint* C : Joints)
      KdtConstraintDestroy(C);
    KdtWorldDestroy(World);
  }
  const FMeFJoint* Joint(const char* Name) {
    for (const FMeFJoint& J : Assets[0].Joints)
      if (J.Name == Name)
        return &J;
    return nullptr;
  }
  FKdtBody* Limb(float Z) {
    FKdtBody* B = KdtBodyCreate(World);
    const MeVector3 Offset = {0, 0, -0.5f};
    KdtBodySetCenterOfMassRelativePosition(B, Offset);
    KdtBodySetPosition(B, 0, 0, Z);
    KdtBodyEnable(B);
    return B;
  }
  FKdtConstraint* Make(const char* Name, FKdtBody* B1, FKdtBody* B2) {
    FKdtConstraint* C = KdtConstraintCreateFromMeFJoint((void*)Joint(Name), World, B1, B2);
    if (C)
      Joints.push_back(C);
    return C;
  }
  // Steps Seconds at 60 Hz with gravity and a sideways push on every body.
  void Run(float Seconds, float Push = 0.f) {
    for (int n = 0; n < (int)std::lround(Seconds * 60.f); n++) {
      for (int i = 0; FKdtBody* B = KdtWorldGetBody(World, i); i++)
        KdtBodyAddForce(B, Push * KdtBodyGetMass(B), 0, -9.8f * KdtBodyGetMass(B));
      KdtWorldStep(World, 1.f / 60.f);
    }
  }
  float Gap(FKdtConstraint* C) {
    MeVector3 P0, P1;
    KdtConstraintBodyGetPosition(C, 0, P0);
    KdtConstraintBodyGetPosition(C, 1, P1);
    return std::sqrt((P0[0] - P1[0]) * (P0[0] - P1[0]) + (P0[1] - P1[1]) * (P0[1] - P1[1]) +
                     (P0[2] - P1[2]) * (P0[2] - P1[2]));
  }
  std::vector<FMeFAsset> Assets;
  FKdtWorld* World = nullptr;
  std::vector<FKdtConstraint*> Joints;
};

TEST_F(KineticAssetJointsTest, EachKindMakesItsJointWithItsLimitsAndRows) {
  struct FCase {
    const char* Name;
    int Type;
    int Rows;
    float Limits[5];
  };
  const FCase Cases[] = {
      {"shoulder", KDT_Skeletal, 5, {0.35f, 0.87f, 0.f, -0.3f, 0.3f}},
      {"elbow", KDT_Hinge, 5, {-0.5f, 1.5f, 0.f, 1.f, 0.f}},
      {"socket", KDT_BallAndSocket, 3, {0, 0, 0, 0, 0}},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FKdtBody* Upper = Limb(0.f);
    FKdtBody* Lower = Limb(-1.f);
    FKdtConstraint* C = Make(Case.Name, Upper, Lower);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(KdtConstraintGetType(C), Case.Type);
    EXPECT_EQ(KdtConstraintGetBody(C, 0), Upper);
    EXPECT_EQ(KdtConstraintGetBody(C, 1), Lower);
    EXPECT_FALSE(KdtConstraintIsEnabled(C));
    FKdtPartInfo Info;
    KdtPartInfoReset(&Info);
    KdtPartInfoAddConstraint(&Info, C);
    EXPECT_EQ(Info.Rows, Case.Rows);
    float Limits[5];
    KdtConstraintGetLimits(C, Limits);
    for (int i = 0; i < 5; i++)
      EXPECT_FLOAT_EQ(Limits[i], Case.Limits[i]) << i;
  }
}

// ODE cannot attach one body at both ends, nor a joint to nothing.
TEST_F(KineticAssetJointsTest, OneBodyAtBothEndsOrNoneMakesNoJoint) {
  FKdtBody* Upper = Limb(0.f);
  EXPECT_EQ(Make("shoulder", Upper, Upper), nullptr);
  EXPECT_EQ(Make("shoulder", nullptr, nullptr), nullptr);
  EXPECT_EQ(KdtConstraintCreateFromMeFJoint(nullptr, World, Upper, nullptr), nullptr);
}

// The frames lie in the parts' frames: the centre of mass does not move
// them.
TEST_F(KineticAssetJointsTest, FramesSitInThePartsFramesWhateverTheCentreOfMass) {
  FKdtConstraint* C = Make("shoulder", Limb(0.f), Limb(-1.f));
  MeVector3 P0, P1;
  KdtConstraintBodyGetPosition(C, 0, P0);
  KdtConstraintBodyGetPosition(C, 1, P1);
  const float Expected[3] = {0.f, 0.f, -1.f};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(P0[i], Expected[i], 1e-5f);
    EXPECT_NEAR(P1[i], Expected[i], 1e-5f);
  }
}

// Disabled, the lower limb falls off; enabled, each kind keeps it on (the
// upper limb hangs from the world by a ball at its origin).
TEST_F(KineticAssetJointsTest, AJointHoldsOnlyWhileEnabled) {
  FMeFJoint Hook;
  Hook.Kind = MEF_Ball;
  for (const char* Name : {"shoulder", "elbow", "socket"})
    for (int bEnable = 0; bEnable < 2; bEnable++) {
      SCOPED_TRACE(std::string(Name) + (bEnable ? " enabled" : " disabled"));
      FKdtBody* Upper = Limb(0.f);
      FKdtBody* Lower = Limb(-1.f);
      FKdtConstraint* Hang = KdtConstraintCreateFromMeFJoint(&Hook, World, nullptr, Upper);
      ASSERT_NE(Hang, nullptr);
      KdtConstraintEnable(Hang);
      FKdtConstraint* C = Make(Name, Upper, Lower);
      if (bEnable)
        KdtConstraintEnable(C);
      Run(1.f, 3.f);
      EXPECT_LT(Gap(Hang), 0.02f);
      if (bEnable)
        EXPECT_LT(Gap(C), 0.02f);
      else
        EXPECT_GT(Gap(C), 2.f);
      KdtConstraintDestroy(Hang);
      KdtBodyDestroy(Lower);
      KdtBodyDestroy(Upper);
    }
}

// An asset's joints are made while its parts' bodies still lie where they
// were made (all at one place), and the parts are placed after: each kind
// then holds its two frames together with the lower limb a whole limb below
// the upper, not pulled onto it.
TEST_F(KineticAssetJointsTest, JointsMadeBeforeThePartsArePlacedHoldTheirFrames) {
  FMeFJoint Hook;
  Hook.Kind = MEF_Ball;
  for (const char* Name : {"shoulder", "elbow", "socket"}) {
    SCOPED_TRACE(Name);
    FKdtBody* Upper = Limb(0.f);
    FKdtBody* Lower = Limb(0.f);
    FKdtConstraint* C = Make(Name, Upper, Lower);
    ASSERT_NE(C, nullptr);
    KdtBodySetPosition(Lower, 0.f, 0.f, -1.f);
    FKdtConstraint* Hang = KdtConstraintCreateFromMeFJoint(&Hook, World, nullptr, Upper);
    ASSERT_NE(Hang, nullptr);
    KdtConstraintEnable(Hang);
    KdtConstraintEnable(C);
    Run(1.f, 3.f);
    EXPECT_LT(Gap(C), 0.02f);
    MeVector3 U, L;
    KdtBodyGetPosition(Upper, U);
    KdtBodyGetPosition(Lower, L);
    const float Apart =
        std::sqrt((U[0] - L[0]) * (U[0] - L[0]) + (U[1] - L[1]) * (U[1] - L[1]) + (U[2] - L[2]) * (U[2] - L[2]));
    EXPECT_NEAR(Apart, 1.f, 0.02f);
    KdtConstraintDestroy(Hang);
    KdtBodyDestroy(Lower);
    KdtBodyDestroy(Upper);
  }
}

// Scaling widens a hinge's stops or the cones with their new stiffness; the
// twist never changes; the hinge's switch turns its stops off.
TEST_F(KineticAssetJointsTest, ScaleLimitsAndHingeSwitch) {
  FKdtConstraint* Shoulder = Make("shoulder", Limb(0.f), Limb(-1.f));
  FKdtConstraint* Elbow = Make("elbow", Limb(0.f), Limb(-1.f));
  KdtConstraintScaleLimits(Shoulder, 0.5f, 1000.f);
  KdtConstraintScaleLimits(Elbow, 5.f, 5e8f);
  float L[5];
  KdtConstraintGetLimits(Shoulder, L);
  EXPECT_FLOAT_EQ(L[0], 0.175f);
  EXPECT_FLOAT_EQ(L[1], 0.435f);
  EXPECT_FLOAT_EQ(L[2], 1000.f);
  EXPECT_FLOAT_EQ(L[3], -0.3f);
  EXPECT_FLOAT_EQ(L[4], 0.3f);
  KdtHingeSetLimited(Elbow, 0);
  KdtConstraintGetLimits(Elbow, L);
  EXPECT_FLOAT_EQ(L[0], -2.5f);
  EXPECT_FLOAT_EQ(L[1], 7.5f);
  EXPECT_FLOAT_EQ(L[2], 5e8f);
  EXPECT_FLOAT_EQ(L[3], 0.f);
}

// Every kind of asset geometry is described under its asset's name, made
// once and shared.
TEST(KineticAssetGeometriesTest, DescribedToTheManagerByAssetAndShared) {
  std::vector<FMeFAsset> Assets;
  std::string Error;
  ASSERT_TRUE(MeFAssetsParse(Limbs, std::strlen(Limbs), Assets, Error)) << Error;
  FMcdFramework* Framework = McdInit(3, 0, 0, 0.95f);
  McdPrimitivesRegisterTypes(Framework);
  McdConvexMeshRegisterType(Framework);
  FMcdGeomMan* Manager = McdGMCreate(Framework);
  MeFAssetDescribeGeometries(Assets[0], Manager);
  const struct {
    const char* Key;
    int Type;
  } Cases[] = {{"Limbs/bone", MCD_Box}, {"Limbs/head", MCD_Sphere}, {"Limbs/shin", MCD_Cylinder},
               {"Limbs/arm", MCD_Sphyl}, {"Limbs/rock", MCD_ConvexMesh}};
  for (const auto& Case : Cases) {
    FMcdGeometry* G = McdGMCreateGeometry(Manager, Case.Key);
    ASSERT_NE(G, nullptr) << Case.Key;
    EXPECT_EQ(McdGeometryGetType(G), Case.Type) << Case.Key;
    EXPECT_EQ(McdGMCreateGeometry(Manager, Case.Key), G) << Case.Key;
  }
  float X, Y, Z;
  McdBoxGetDimensions(McdGMCreateGeometry(Manager, "Limbs/bone"), &X, &Y, &Z);
  EXPECT_FLOAT_EQ(Z, 1.f);
  EXPECT_EQ(McdGMCreateGeometry(Manager, "bone"), nullptr);
  EXPECT_EQ(McdGMGetGeomCount(Manager), 5);
  McdGMDestroy(Manager);
  McdTerm(Framework);
}

}  // namespace
