// Ragdolls on the kit on ODE, made and stepped through the level as the
// game does (the disc figure in a BSP room): their life without bones, two
// of them settling on the floor, convulsions and loose limits, and a figure
// spun in the air.
#include "Tests/Engine/KineticODE/KineticFigureLevelFixture.h"

#include <cmath>
#include <vector>

namespace {

using KineticRagdollODETest = FKineticFigureLevelTest;

// Part names that match no lower-case bone: the ragdoll lives with no bone
// at all (first and last −1), and the figure stays where it stands.
TEST_F(KineticRagdollODETest, PartsMatchingNoBoneGiveALiveRagdollAtRest) {
  AActor* A = PlaceFigure(FVector(0.f, 0.f, 100.f), FRotator(0, 0, 0), "Strangers");
  const INT Models = KGData->ModelCount;
  ASSERT_NE(MeAssetDBLookupAssetByName(KGData->AssetDB, "Strangers"), nullptr);
  Run(30);
  USkeletalMeshInstance* Inst = InstanceOf(A);
  ASSERT_NE(Inst, nullptr);
  ASSERT_TRUE(Inst->KRagdoll.bLive) << Warn.All();
  EXPECT_EQ(Inst->KRagdoll.Bones.FirstBone, -1);
  EXPECT_EQ(Inst->KRagdoll.Bones.LastBone, -1);
  EXPECT_EQ(KGData->ModelCount, Models) << "the unmatched parts went at once";
  EXPECT_FLOAT_EQ(KGetSkelMass(Inst), 0.f);
  EXPECT_EQ(A->Location, FVector(0.f, 0.f, 100.f));
  EXPECT_EQ(A->Velocity, FVector(0.f, 0.f, 0.f));
  EXPECT_EQ(Level->RagdollActors.FindItemIndex(A), 0);
}

// Two figures lying crosswise, one on the floor and one dropped across it
// from 50 units above (each lies from its feet at its location along −X or
// −Y, their pelvises over each other). Two ragdolls never collide with each
// other: the upper falls through the lower onto the floor, and both come to
// rest there with no joint ever pulled more than a kit unit apart (each
// would be destroyed on such a fault).
TEST_F(KineticRagdollODETest, TwoFiguresDroppedOnEachOtherSettleWithTheirJointsHeld) {
  AActor* Lower = PlaceFigure(FVector(48.f, 0.f, 8.f), FRotator(16384, 0, 0));
  AActor* Upper = PlaceFigure(FVector(0.f, 48.f, 60.f), FRotator(16384, 16384, 0));
  for (AActor* A : {Lower, Upper})
    ((UKineticParams*)A->RigidBodyParams)->KineticFlags |= UKineticParams::bKDestroyOnSimError;
  FLOAT Worst = 0.f;
  for (INT Frame = 0; Frame < 240; Frame++) {
    Run(1);
    for (AActor* A : {Lower, Upper}) {
      ASSERT_FALSE(A->ActorFlags & AActor::bDestroyed) << "frame " << Frame;
      USkeletalMeshInstance* Inst = InstanceOf(A);
      ASSERT_TRUE(Inst && Inst->KRagdoll.bLive) << "frame " << Frame;
      Worst = Max(Worst, WorstJointGap(Inst));
    }
  }
  EXPECT_LT(Worst, 1.f);
  EXPECT_LT((BoneCentre(InstanceOf(Lower), 0) - BoneCentre(InstanceOf(Upper), 0)).Size(), 10.f)
      << "the pelvises lie in one place";
  for (AActor* A : {Lower, Upper}) {
    USkeletalMeshInstance* Inst = InstanceOf(A);
    EXPECT_EQ(Inst->KRagdoll.Bones.FirstBone, 0);
    EXPECT_EQ(Inst->KRagdoll.Bones.LastBone, 9);
    for (INT b = 0; b < 10; b++) {
      FKdtBody* Body = McdModelGetBody(Inst->KRagdoll.Bones.BoneModels(b));
      MeVector3 V;
      KdtBodyGetLinearVelocity(Body, V);
      EXPECT_LT(appSqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]) * 50.f, 5.f) << A->GetName() << " bone " << b;
      const FVector C = BoneCentre(Inst, b);
      EXPECT_GT(C.Z, 0.f) << A->GetName() << " bone " << b;
      EXPECT_LT(C.Z, 12.f) << A->GetName() << " bone " << b << " lies on the floor";
    }
  }
}

// KSetSkelVel with a quarter turn a second about Z spins every bone at
// about 1.5708 radians a second round the actor's location; in free fall the
// figure keeps turning as one: half a second later its damping of 0.2 a
// second has taken a tenth of every bone's spin (the arms, swinging out on
// their joints, a little more) and the pelvis has turned by about 0.74
// radians.
TEST_F(KineticRagdollODETest, SkelVelSpinsTheFigureRoundTheActor) {
  AActor* A = PlaceFigure(FVector(0.f, 0.f, 300.f));
  Run(1);
  USkeletalMeshInstance* Inst = InstanceOf(A);
  ASSERT_TRUE(Inst && Inst->KRagdoll.bLive);
  KSetSkelVel(Inst, FVector(0.f, 0.f, 0.f), FVector(0.f, 0.f, 16384.f));
  const FVector Axis = A->Location;
  for (INT b = 0; b < 10; b++) {
    MeVector3 W, V;
    FKdtBody* Body = McdModelGetBody(Inst->KRagdoll.Bones.BoneModels(b));
    KdtBodyGetAngularVelocity(Body, W);
    KdtBodyGetLinearVelocity(Body, V);
    EXPECT_NEAR(W[2], 1.5708f, 1e-3f) << "bone " << b;
    const FVector R = (BoneCentre(Inst, b) - Axis) * 0.02f;
    EXPECT_NEAR(V[0], -1.5708f * R.Y, 1e-3f) << "bone " << b;
    EXPECT_NEAR(V[1], 1.5708f * R.X, 1e-3f) << "bone " << b;
  }
  // The pelvis's forward axis, turned about Z.
  auto Heading = [&] {
    MeMatrix4 TM;
    KdtBodyGetTransform(McdModelGetBody(Inst->KRagdoll.Bones.BoneModels(0)), TM);
    return std::atan2(TM[0][1], TM[0][0]);
  };
  const FLOAT Before = Heading();
  Run(15);
  for (INT b = 0; b < 10; b++) {
    MeVector3 W;
    KdtBodyGetAngularVelocity(McdModelGetBody(Inst->KRagdoll.Bones.BoneModels(b)), W);
    EXPECT_NEAR(W[2], 1.4f, 0.1f) << "bone " << b;
  }
  EXPECT_NEAR(Heading() - Before, 0.74f, 0.06f);
}

// A convulsing figure on the floor, convulsions 0.5 s apart: a second and
// an interval after creation every cone is halved with stiffness 1000 (the
// spine's 0.35 to 0.175, its twist of 0.2 kept, the knee hinges' stops
// halved too) for 0.1 s, then doubled back rigid; an interval later the
// next comes. Its joints hold through them.
// A figure with loose limits at start keeps its cones five times wider.
TEST_F(KineticRagdollODETest, ConvulsionsHalveTheConesForATenthOfASecond) {
  AActor* A = PlaceFigure(FVector(0.f, 0.f, 0.f));
  auto* P = (UKineticParamsSkel*)A->RigidBodyParams;
  P->SkelFlags |= UKineticParamsSkel::bKConvulse;
  P->KConvulseInterval = FRange(0.5f, 0.5f);
  P->KineticFlags |= UKineticParams::bKDestroyOnSimError;
  AActor* Loose = PlaceFigure(FVector(200.f, 0.f, 0.f));
  ((UKineticParamsSkel*)Loose->RigidBodyParams)->SkelFlags |= UKineticParamsSkel::bKLooseLimitsAtStart;
  auto Limit = [](AActor* Figure, INT Bone, INT Which) {
    float L[5];
    KdtConstraintGetLimits(InstanceOf(Figure)->KRagdoll.Joints(Bone), L);
    return L[Which];
  };
  constexpr INT Spine = 1, KneeL = 7;
  Run(1);
  ASSERT_TRUE(InstanceOf(A)->KRagdoll.bLive);
  const FLOAT KneeHigh = Limit(A, KneeL, 1);
  std::vector<INT> Starts, Ends;
  FLOAT Worst = 0.f;
  bool bWas = false;
  for (INT Frame = 1; Frame <= 75; Frame++) {
    Run(1);
    ASSERT_FALSE(A->ActorFlags & AActor::bDestroyed) << "frame " << Frame;
    const bool bNow = InstanceOf(A)->KRagdoll.bConvulsing != 0;
    if (bNow && !bWas) {
      Starts.push_back(Frame);
      EXPECT_FLOAT_EQ(Limit(A, Spine, 0), 0.175f);
      EXPECT_FLOAT_EQ(Limit(A, Spine, 2), 1000.f);
      EXPECT_FLOAT_EQ(Limit(A, Spine, 4), 0.2f);
      EXPECT_FLOAT_EQ(Limit(A, KneeL, 1), KneeHigh * 0.5f);
    }
    if (!bNow && bWas) {
      Ends.push_back(Frame);
      EXPECT_FLOAT_EQ(Limit(A, Spine, 0), 0.35f);
      EXPECT_FLOAT_EQ(Limit(A, Spine, 2), 3.402823e+38f);
      EXPECT_FLOAT_EQ(Limit(A, KneeL, 1), KneeHigh);
    }
    bWas = bNow;
    Worst = Max(Worst, WorstJointGap(InstanceOf(A)));
  }
  // Frames of 1/30 s: the first 1.5 s after creation (frame 0), each
  // lasting 0.1 s, the next 0.5 s after the end.
  ASSERT_EQ(Starts.size(), 2u);
  ASSERT_EQ(Ends.size(), 2u);
  EXPECT_NEAR(Starts[0], 45, 1);
  EXPECT_NEAR(Ends[0] - Starts[0], 3, 1);
  EXPECT_NEAR(Starts[1] - Ends[0], 15, 1);
  EXPECT_LT(Worst, 1.f);
  EXPECT_FLOAT_EQ(Limit(Loose, Spine, 0), 1.75f);
  EXPECT_FLOAT_EQ(Limit(Loose, Spine, 2), 5.0e8f);
  EXPECT_FLOAT_EQ(Limit(Loose, Spine, 4), 0.2f);
}

}  // namespace
