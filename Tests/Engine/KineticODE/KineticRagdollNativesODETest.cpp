// The ragdoll operations script reaches, on the kit on ODE with the disc
// figure standing in a BSP room: shots and impulses on bones, waking, the
// body nearest a point, bone lifters, the joint check, the triangle record
// and freezing.
#include "Tests/Engine/KineticODE/KineticFigureLevelFixture.h"

#include "Core/Foundation/MathCurve.h"
#include "Engine/Movement/CollisionHash.h"

namespace {

// The figure's bones, as its skeleton orders them.
enum EFigureBone { Pelvis = 0, Spine, Chest, Head, ArmL, ArmR, ThighL, KneeL, ThighR, KneeR };

class KineticRagdollNativesODETest : public FKineticFigureLevelTest {
public:
  // A figure standing at Location whose ragdoll the first frame makes;
  // asleep unless bAwake.
  AActor* Standing(const FVector& Location, bool bAwake, const char* Asset = "DiscFigure") {
    AActor* A = PlaceFigure(Location, FRotator(0, 0, 0), Asset);
    if (!bAwake)
      Params(A)->StartFlags &= ~UKineticParams::bKStartAwake;
    return A;
  }
  static UKineticParamsSkel* Params(AActor* A) { return (UKineticParamsSkel*)A->RigidBodyParams; }
  static FKdtBody* Body(AActor* A, INT Bone) {
    FMcdModel* Model = InstanceOf(A)->KRagdoll.Bones.BoneModels(Bone);
    return Model ? McdModelGetBody(Model) : nullptr;
  }
  static FVector Velocity(AActor* A, INT Bone) {
    MeVector3 V;
    KdtBodyGetLinearVelocity(Body(A, Bone), V);
    return FVector(V[0], V[1], V[2]) * 50.f;
  }
  static INT AwakeBones(AActor* A) {
    INT N = 0;
    for (INT b = 0; b < 10; b++)
      N += KdtBodyIsEnabled(Body(A, b)) != 0;
    return N;
  }
};

// A figure shot through its head at creation: the line check finds the
// head, whose body alone is woken with the impulse along the shot; the next
// step sends the head along it.
TEST_F(KineticRagdollNativesODETest, AShotAtCreationImpulsesAndWakesTheBoneItCrosses) {
  AActor* A = Standing(FVector(0.f, 0.f, 0.f), false);
  Params(A)->KHitStart = FVector(200.f, 0.f, 90.f);
  Params(A)->KHitEnd = FVector(-200.f, 0.f, 90.f);
  Params(A)->KHitStrength = 50000.f;
  Run(1);
  ASSERT_TRUE(InstanceOf(A)->KRagdoll.bLive);
  EXPECT_EQ(InstanceOf(A)->KRagdoll.LastHitBone, Head);
  EXPECT_TRUE(KdtBodyIsEnabled(Body(A, Head)));
  EXPECT_EQ(AwakeBones(A), 1);
  Run(1);
  const FVector V = Velocity(A, Head);
  EXPECT_LT(V.X, -20.f);
  EXPECT_NEAR(V.Y, 0.f, 1.f);
}

// An impulse without a bone name takes the bone the last line check hit
// and uses it up: a second one finds no bone and does nothing.
TEST_F(KineticRagdollNativesODETest, AnImpulseWithoutABoneTakesTheLastHitBoneOnce) {
  AActor* A = Standing(FVector(0.f, 0.f, 0.f), false);
  Run(1);
  ASSERT_TRUE(InstanceOf(A)->KRagdoll.bLive);
  ASSERT_EQ(AwakeBones(A), 0);
  FCheckResult Hit(1.f);
  ASSERT_FALSE(Level->SingleLineCheck(Hit, nullptr, FVector(-200.f, 0.f, 75.f), FVector(200.f, 0.f, 75.f),
                                      TB_OtherActors | TB_ShotTargetsOnly, FVector(0.f, 0.f, 0.f)));
  EXPECT_EQ(Hit.Actor, A);
  ASSERT_EQ(InstanceOf(A)->KRagdoll.LastHitBone, Chest);
  A->KAddImpulse(FVector(-5000.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f), NAME_None);
  EXPECT_EQ(InstanceOf(A)->KRagdoll.LastHitBone, -1);
  EXPECT_TRUE(KdtBodyIsEnabled(Body(A, Chest)));
  EXPECT_EQ(AwakeBones(A), 1);
  KdtBodyDisable(Body(A, Chest));
  A->KAddImpulse(FVector(-5000.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f), NAME_None);
  EXPECT_EQ(AwakeBones(A), 0) << "no bone left to take";
}

// KWake wakes the body of bone 0 only; without a model there (the head-only
// asset) it wakes nothing.
TEST_F(KineticRagdollNativesODETest, WakeTakesBoneZeroOrNothing) {
  AActor* Whole = Standing(FVector(0.f, 0.f, 0.f), false);
  AActor* HeadOnly = Standing(FVector(200.f, 0.f, 0.f), false, "HeadOnly");
  Run(1);
  ASSERT_TRUE(InstanceOf(Whole)->KRagdoll.bLive && InstanceOf(HeadOnly)->KRagdoll.bLive);
  Whole->KWake();
  EXPECT_TRUE(KdtBodyIsEnabled(Body(Whole, Pelvis)));
  EXPECT_EQ(AwakeBones(Whole), 1);
  ASSERT_EQ(InstanceOf(HeadOnly)->KRagdoll.Bones.BoneModels(Pelvis), nullptr);
  HeadOnly->KWake();
  EXPECT_FALSE(KdtBodyIsEnabled(Body(HeadOnly, Head)));
}

// A named bone gives its body (none for a name the skeleton lacks);
// without a name, the body whose centre of mass is nearest the point.
TEST_F(KineticRagdollNativesODETest, NearestBodyIsTheNamedBonesElseTheNearestCentre) {
  AActor* A = Standing(FVector(0.f, 0.f, 0.f), false);
  Run(1);
  struct FCase {
    const char* Bone;
    FVector Point;  // engine units
    INT Expected;   // -1: none
  };
  const FCase Cases[] = {
      {"KneeL", FVector(0.f, 0.f, 90.f), KneeL},  {"Tail", FVector(0.f, 0.f, 90.f), -1},
      {nullptr, FVector(0.f, -6.f, 10.f), KneeL}, {nullptr, FVector(0.f, 30.f, 70.f), ArmR},
      {nullptr, FVector(0.f, 0.f, 300.f), Head},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Bone ? C.Bone : "(none)");
    FLOAT Point[3] = {C.Point.X * 0.02f, C.Point.Y * 0.02f, C.Point.Z * 0.02f};
    FKdtBody* Found = nullptr;
    FMcdModel* Model = nullptr;
    KFindNearestActorBody(A, Point, C.Bone ? FName(C.Bone) : FName(NAME_None), &Found, &Model);
    EXPECT_EQ(Found, C.Expected < 0 ? nullptr : Body(A, C.Expected));
    EXPECT_EQ(Model, C.Expected < 0 ? nullptr : InstanceOf(A)->KRagdoll.Bones.BoneModels(C.Expected));
  }
}

// A figure flying sideways at 150 units a second, lifted by its pelvis at
// 50 units a second: without lateral friction the pelvis rises and flies on;
// with 1 its contact grips sideways and holds it in place.
struct FLifterCase {
  FLOAT LateralFriction;
  bool bHeldSideways;
};
class KineticLifterODETest : public KineticRagdollNativesODETest, public testing::WithParamInterface<FLifterCase> {};

TEST_P(KineticLifterODETest, LiftsThePelvisHeldSidewaysOnlyWithFriction) {
  AActor* A = Standing(FVector(0.f, 0.f, 200.f), true);
  Run(1);
  ASSERT_TRUE(InstanceOf(A)->KRagdoll.bLive);
  KSetSkelVel(InstanceOf(A), FVector(150.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f));
  FInterpCurveInit Lift, Soft;
  Lift.Points.AddItem(FInterpCurvePoint(0.f, 50.f));
  Lift.Points.AddItem(FInterpCurvePoint(10.f, 50.f));
  KAddBoneLifter(A, FName("Pelvis"), Lift, GetParam().LateralFriction, Soft);
  ASSERT_EQ(InstanceOf(A)->KRagdoll.Lifters.size(), 1u);
  Run(1);
  const FVector Start = BoneCentre(InstanceOf(A), Pelvis);
  Run(15);
  const FVector Moved = BoneCentre(InstanceOf(A), Pelvis) - Start;
  // Lifted at about 50 units a second (the contact gives a little under the
  // figure's weight).
  EXPECT_GT(Moved.Z, 15.f);
  EXPECT_LT(Moved.Z, 27.f);
  // Free flight would carry it 75 units (less the damping); the grip of the
  // least slip the kit allows holds the pelvis where it was.
  if (GetParam().bHeldSideways)
    EXPECT_LT(Moved.X, 10.f);
  else
    EXPECT_GT(Moved.X, 65.f);
  EXPECT_NEAR(Moved.Y, 0.f, 1.f);
  KRemoveBoneLifters(A, -1);
  EXPECT_TRUE(InstanceOf(A)->KRagdoll.Lifters.empty());
}

INSTANTIATE_TEST_SUITE_P(Friction, KineticLifterODETest,
                         testing::Values(FLifterCase{0.f, false}, FLifterCase{1.f, true}));

// A chest lifter at 50 units a second on a figure lying on the floor, the
// chest shoved sideways by KAddImpulse as it rises. Without lateral friction
// the shove sends it far off; with 1 it rises straight above where it
// started. The lift falls short of the curve's speed by the contact's
// softness times the weight it carries: at the least softness (the world's
// epsilon, 0.01 a unit impulse, over two rows along the normal) the hanging
// figure (weight 63 x 19) holds it back by about 10 units a second; a
// softness curve of 0.02 by about 20 more.
struct FShovedLifterCase {
  FLOAT LateralFriction;
  FLOAT Softness;
  bool bHeldSideways;
  FLOAT MinSpeed, MaxSpeed;  // lift, engine units a second
};
class KineticShovedLifterODETest : public KineticRagdollNativesODETest,
                                   public testing::WithParamInterface<FShovedLifterCase> {};

TEST_P(KineticShovedLifterODETest, RisesStraightOnlyWithLateralFriction) {
  const FShovedLifterCase& C = GetParam();
  AActor* A = Standing(FVector(0.f, 0.f, 0.f), true);
  Run(45);
  ASSERT_TRUE(InstanceOf(A)->KRagdoll.bLive);
  FInterpCurveInit Lift, Soft;
  Lift.Points.AddItem(FInterpCurvePoint(0.f, 50.f));
  Lift.Points.AddItem(FInterpCurvePoint(10.f, 50.f));
  if (C.Softness > 0.f) {
    Soft.Points.AddItem(FInterpCurvePoint(0.f, C.Softness));
    Soft.Points.AddItem(FInterpCurvePoint(10.f, C.Softness));
  }
  KAddBoneLifter(A, FName("Chest"), Lift, C.LateralFriction, Soft);
  const FVector Start = BoneCentre(InstanceOf(A), Chest);
  FLOAT Widest = 0.f;
  FVector Before(0.f, 0.f, 0.f);
  for (INT Frame = 0; Frame < 50; Frame++) {
    if (Frame == 20) {
      Before = BoneCentre(InstanceOf(A), Chest);
      // A shove that would send the whole figure off at 150 units a second.
      A->KAddImpulse(FVector(63.f * 3.f / 0.0002f, 0.f, 0.f), FVector(0.f, 0.f, 0.f), FName("Chest"));
    }
    Run(1);
    const FVector Off = BoneCentre(InstanceOf(A), Chest) - Start;
    Widest = Max(Widest, FVector(Off.X, Off.Y, 0.f).Size());
  }
  const FVector End = BoneCentre(InstanceOf(A), Chest);
  if (C.bHeldSideways)
    EXPECT_LT(Widest, 8.f);
  else
    EXPECT_GT(End.X - Start.X, 60.f);
  // Thirty frames of 1/30 s: a second.
  EXPECT_GT(End.Z - Before.Z, C.MinSpeed);
  EXPECT_LT(End.Z - Before.Z, C.MaxSpeed);
}

INSTANTIATE_TEST_SUITE_P(FrictionAndSoftness, KineticShovedLifterODETest,
                         testing::Values(FShovedLifterCase{0.f, 0.f, false, 30.f, 50.f},
                                         FShovedLifterCase{1.f, 0.f, true, 38.f, 47.f},
                                         FShovedLifterCase{1.f, 0.02f, true, 28.f, 37.5f}));

// A joint pulled more than a kit unit apart destroys the figure at its next
// frame only with bKDestroyOnSimError; otherwise it lives on.
class KineticJointCheckODETest : public KineticRagdollNativesODETest, public testing::WithParamInterface<bool> {};

TEST_P(KineticJointCheckODETest, APulledJointDestroysOnlyWithTheFlag) {
  AActor* A = Standing(FVector(0.f, 0.f, 0.f), true);
  if (GetParam())
    Params(A)->KineticFlags |= UKineticParams::bKDestroyOnSimError;
  Run(1);
  ASSERT_TRUE(InstanceOf(A)->KRagdoll.bLive);
  MeVector3 P;
  KdtBodyGetPosition(Body(A, KneeL), P);
  A->physKineticRagDoll(1.f / 30.f);
  EXPECT_FALSE(A->ActorFlags & AActor::bDestroyed) << "joints hold";
  KdtBodySetPosition(Body(A, KneeL), P[0] + 1.5f, P[1], P[2]);
  A->physKineticRagDoll(1.f / 30.f);
  EXPECT_EQ((A->ActorFlags & AActor::bDestroyed) != 0, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Flag, KineticJointCheckODETest, testing::Bool());

// The ragdoll's triangle record holds the world's triangles around its box,
// refreshed each step: none while it falls high above the floor, the floor's
// once it lies there, none without bBlockKinetic; it goes back to the level's
// pool when the figure is destroyed.
TEST_F(KineticRagdollNativesODETest, TheTriangleRecordFollowsTheBoxEachStep) {
  AActor* A = Standing(FVector(0.f, 0.f, 300.f), true);
  Run(2);
  _KineticTriListData* Record = Params(A)->KTriList;
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(Record->NumUserTriangles, 0) << "high above the floor";
  Run(30);
  EXPECT_GT(Record->NumUserTriangles, 0) << "lying on the floor";
  A->ActorFlags3 &= ~AActor::bRigidBodyContacts;
  Run(1);
  EXPECT_EQ(Record->NumUserTriangles, 0);
  Level->DestroyActor(A);
  EXPECT_NE(Level->TriListBuffers.FindItemIndex(Record), INDEX_NONE);
}

// A frozen figure keeps the pose it had: its bones stay where they lay and
// no ragdoll is made for it again.
TEST_F(KineticRagdollNativesODETest, AFrozenFigureKeepsItsPose) {
  AActor* A = Standing(FVector(0.f, 0.f, 0.f), true);
  Run(45);
  USkeletalMeshInstance* Inst = InstanceOf(A);
  ASSERT_TRUE(Inst->KRagdoll.bLive);
  INT LODRequest = 0;
  Inst->GetFrame(A, nullptr, nullptr, 0, LODRequest, 2);
  const FCoords HeadBefore = Inst->GetBoneCoords(Head);
  ASSERT_LT(HeadBefore.Origin.Z, 30.f) << "slumped on the floor";
  A->KFreezeRagdoll();
  EXPECT_TRUE(Inst->KRagdoll.bFrozen);
  Run(10);
  EXPECT_FALSE(Inst->KRagdoll.bLive);
  Inst->GetFrame(A, nullptr, nullptr, 0, LODRequest, 2);
  const FCoords HeadAfter = Inst->GetBoneCoords(Head);
  EXPECT_NEAR((HeadAfter.Origin - HeadBefore.Origin).Size(), 0.f, 0.01f);
  EXPECT_NEAR(HeadAfter.ZAxis | HeadBefore.ZAxis, 1.f, 1e-4f);
}

}  // namespace
