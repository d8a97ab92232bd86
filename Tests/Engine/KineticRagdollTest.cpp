// Ragdolls on the fake kit: creation from an asset whose parts carry the
// bones' names, the bone slots and physics flags, the level's ragdoll list
// and triangle-list pool, convulsions and loose limits, tear-down, the
// budget and freezing, and shots through the level reaching the bones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticAssets.h"
#include "Tests/Support/Engine/KineticActorFixture.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

namespace {

// "Chain" names the bones of the test chain in lower case; "Strangers"
// names none of them.
const char* const Assets = R"(asset Chain
geometry ball sphere 0.2
part b0 0 ball
  mass 4
part b1 0 ball
  mass 3
part b2 0 ball
  mass 2
joint b1 skeletal b0 b1
  cone 0.35 0.87 0 0
  twist -0.3 0.3 0 0
joint b2 hinge b1 b2
  hinge 0 -0.5 0.5 0 0
end
asset Strangers
geometry ball sphere 0.2
part Hip 0 ball
part B1 0 ball
end
)";

class KineticRagdollTest : public FKineticActorTest {
public:
  APawn* Pawn = nullptr;
  USkeletalMeshInstance* Inst = nullptr;
  UKineticParamsSkel* Params = nullptr;

  void SetUp() override {
    FKineticActorTest::SetUp();
    FMeAssetDBXMLInput* Input = MeAssetDBXMLInputCreate(KGData->AssetDB, nullptr);
    ASSERT_TRUE(MeAssetDBXMLInputReadText(Input, Assets, std::strlen(Assets))) << MeAssetDBXMLInputGetError(Input);
    MeAssetDBXMLInputDestroy(Input);
    for (INT i = 0; const FMeFAsset* Asset = MeAssetDBGetAsset(KGData->AssetDB, i); i++)
      MeFAssetDescribeGeometries(*Asset, KGData->GeomManager);
    Pawn = MakeRagdollPawn("Chain");
    Inst = Cast<USkeletalMeshInstance>(Pawn->Mesh->MeshGetInstance(Pawn));
    Params = (UKineticParamsSkel*)Pawn->RigidBodyParams;
  }
  void TearDown() override {
    for (INT i = Level->RagdollActors.Num() - 1; i >= 0; i--)
      KTermSkeletonKinetic(KSkeletalInstance(Level->RagdollActors(i)));
    FKineticActorTest::TearDown();
  }
  APawn* MakeRagdollPawn(const char* Asset) { return (APawn*)MakeRagdoll(APawn::StaticClass(), Asset); }
  AActor* MakeRagdoll(UClass* Class, const char* Asset) {
    USkeletalMesh* Mesh = MakeTestChainMesh(3);
    AActor* P = Place(Class, nullptr, FVector(0.f, 0.f, 100.f), 20.f, 40.f);
    P->Mesh = Mesh;
    P->DrawType = 2;
    P->DrawScale = 1.f;
    P->DrawScale3D = FVector(1.f, 1.f, 1.f);
    P->PhysicsMode = PHYS_KineticRagDoll;
    auto* Skel = (UKineticParamsSkel*)Make(UKineticParamsSkel::StaticClass());
    Skel->KSkeletonAsset = FString(Asset);
    Skel->KSpeedLimit = 10000.f;
    Skel->KActorGravScale = 1.f;
    P->RigidBodyParams = Skel;
    return P;
  }
  float Limit(INT Bone, INT Which) {
    float L[5];
    KdtConstraintGetLimits(Inst->KRagdoll.Joints(Bone), L);
    return L[Which];
  }
};

TEST_F(KineticRagdollTest, CreatesABodyPerNamedBoneJoinedToItsParent) {
  const INT Models = KGData->ModelCount;
  KInitSkeletonKinetic(Inst);
  const FKineticRagdoll& R = Inst->KRagdoll;
  ASSERT_TRUE(R.bLive);
  EXPECT_EQ(R.Bones.FirstBone, 0);
  EXPECT_EQ(R.Bones.LastBone, 2);
  for (INT b = 0; b < 3; b++) {
    ASSERT_NE(R.Bones.BoneModels(b), nullptr) << b;
    const FKdtBody* Body = McdModelGetBody(R.Bones.BoneModels(b));
    ASSERT_NE(Body, nullptr) << b;
    // Made as every body of an asset's part, with the Coriolis force on; as
    // a bone it goes without.
    const std::vector<FFakeKineticCall> On = FFakeKinetic::Get().CallsNamed("KdtBodyEnableCoriolisForce");
    EXPECT_TRUE(std::any_of(On.begin(), On.end(), [&](const FFakeKineticCall& C) { return C.Object == Body; })) << b;
    EXPECT_FALSE(KdtBodyIsCoriolisForceEnabled(Body)) << b;
    EXPECT_EQ(KModelGetActor(R.Bones.BoneModels(b)), Pawn) << b;
    EXPECT_EQ(Inst->PhysicsDrivenBones(b), 1) << b;
  }
  EXPECT_EQ(R.Joints(0), nullptr) << "the root has no parent";
  ASSERT_NE(R.Joints(1), nullptr);
  ASSERT_NE(R.Joints(2), nullptr);
  EXPECT_EQ(KdtConstraintGetType(R.Joints(1)), KDT_Skeletal);
  EXPECT_EQ(Limit(2, 3), 1.f) << "a hinge's stops are switched on";
  EXPECT_EQ(KGData->ModelCount, Models + 3);
  EXPECT_FLOAT_EQ(KGetSkelMass(Inst), 9.f);
  EXPECT_EQ(Level->RagdollActors.FindItemIndex(Pawn), 0);
  EXPECT_NE(Params->KTriList, nullptr);
  EXPECT_FALSE(Pawn->ActorFlags2 & AActor::bCollidesWithWorld);
  FMcdModel* Model;
  FKineticRagdollBones* Bones;
  ASSERT_TRUE(GetModels(Pawn, Model, Bones));
  EXPECT_EQ(Bones, &Inst->KRagdoll.Bones) << "the contact update sees the bones";

  KTermSkeletonKinetic(Inst);
  EXPECT_FALSE(Inst->KRagdoll.bLive);
  EXPECT_EQ(Inst->KRagdoll.Bones.BoneModels.Num(), 0);
  EXPECT_EQ(KGData->ModelCount, Models);
  EXPECT_EQ(Level->RagdollActors.Num(), 0);
  EXPECT_EQ(Params->KTriList, nullptr);
  EXPECT_EQ(Level->TriListBuffers.Num(), 1) << "the triangle record goes back to the pool";
  // The next ragdoll takes it again.
  KInitSkeletonKinetic(Inst);
  EXPECT_EQ(Level->TriListBuffers.Num(), 0);
}

// Part names that match no lower-case bone make a live ragdoll without a
// body; an asset that does not exist makes none, and the next frame tries
// again.
TEST_F(KineticRagdollTest, NoMatchingPartLeavesALiveRagdollWithoutBones) {
  APawn* Other = MakeRagdollPawn("Strangers");
  USkeletalMeshInstance* OtherInst = KSkeletalInstance(Other);
  KInitSkeletonKinetic(OtherInst);
  EXPECT_TRUE(OtherInst->KRagdoll.bLive);
  EXPECT_EQ(OtherInst->KRagdoll.Bones.FirstBone, -1);
  EXPECT_EQ(OtherInst->KRagdoll.Bones.LastBone, -1);
  EXPECT_FLOAT_EQ(KGetSkelMass(OtherInst), 0.f);
  Params->KSkeletonAsset = FString("Missing");
  Pawn->physKineticRagDoll(0.1f);
  EXPECT_FALSE(Inst->KRagdoll.bLive);
  Params->KSkeletonAsset = FString("Chain");
  Pawn->physKineticRagDoll(0.1f);
  EXPECT_TRUE(Inst->KRagdoll.bLive);
}

// A convulsion halves the cone and hinge limits with stiffness 1000 for
// 0.1 s, then doubles them back rigid; the twist never changes. Loose
// limits at start stay five times wider.
TEST_F(KineticRagdollTest, ConvulsionHalvesLimitsForATenthOfASecond) {
  Params->SkelFlags |= UKineticParamsSkel::bKConvulse;
  Params->KConvulseInterval = FRange(0.f, 0.f);
  Pawn->physKineticRagDoll(0.5f);
  ASSERT_TRUE(Inst->KRagdoll.bLive);
  EXPECT_FLOAT_EQ(Limit(1, 0), 0.35f);
  Pawn->physKineticRagDoll(0.6f);
  EXPECT_TRUE(Inst->KRagdoll.bConvulsing) << "due one second after creation";
  EXPECT_FLOAT_EQ(Limit(1, 0), 0.175f);
  EXPECT_FLOAT_EQ(Limit(1, 1), 0.435f);
  EXPECT_FLOAT_EQ(Limit(1, 2), 1000.f);
  EXPECT_FLOAT_EQ(Limit(1, 3), -0.3f);
  EXPECT_FLOAT_EQ(Limit(2, 1), 0.25f);
  Pawn->physKineticRagDoll(0.05f);
  EXPECT_TRUE(Inst->KRagdoll.bConvulsing);
  Pawn->physKineticRagDoll(0.06f);
  EXPECT_FALSE(Inst->KRagdoll.bConvulsing);
  EXPECT_FLOAT_EQ(Limit(1, 0), 0.35f);
  EXPECT_FLOAT_EQ(Limit(1, 2), 3.402823e+38f);
  EXPECT_FLOAT_EQ(Limit(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(Limit(1, 4), 0.3f);

  KTermSkeletonKinetic(Inst);
  Params->SkelFlags = UKineticParamsSkel::bKLooseLimitsAtStart;
  KInitSkeletonKinetic(Inst);
  EXPECT_FLOAT_EQ(Limit(1, 0), 1.75f);
  EXPECT_FLOAT_EQ(Limit(1, 2), 5.0e8f);
  for (INT i = 0; i < 20; i++)
    Pawn->physKineticRagDoll(0.5f);
  EXPECT_FLOAT_EQ(Limit(1, 0), 1.75f);
}

// The budget freezes the first ragdoll not rendered in the last 0.1 s and
// not kept; a frozen ragdoll keeps its pose and is never made again.
TEST_F(KineticRagdollTest, BudgetFreezesAnUnseenRagdollForGood) {
  ALevelInfo* Info = Level->GetLevelInfo();
  ASSERT_NE(Info, nullptr);
  Info->MaxRagdolls = 1;
  Info->ElapsedTime = 10.f;
  KInitSkeletonKinetic(Inst);
  ASSERT_TRUE(Inst->KRagdoll.bLive);
  Pawn->LastRenderedTime = 9.95f;
  Pawn->KMakeRagdollAvailable();
  EXPECT_TRUE(Inst->KRagdoll.bLive) << "rendered 0.05 s ago";
  Pawn->LastRenderedTime = 9.f;
  Params->KeepFlags = UKineticParamsSkel::bKKeepRagdoll;
  Pawn->KMakeRagdollAvailable();
  EXPECT_TRUE(Inst->KRagdoll.bLive) << "kept";
  Params->KeepFlags = 0;
  Pawn->KMakeRagdollAvailable();
  EXPECT_FALSE(Inst->KRagdoll.bLive);
  EXPECT_TRUE(Inst->KRagdoll.bFrozen);
  EXPECT_EQ(Level->RagdollActors.Num(), 0);
  EXPECT_EQ(Inst->PhysicsDrivenBones.Num(), 3) << "the pose stays driven as it was";
  Pawn->physKineticRagDoll(0.1f);
  EXPECT_FALSE(Inst->KRagdoll.bLive);
}

// KSetSkelVel spins every bone about the actor's location: a quarter turn
// a second is about 1.5708 radians per second.
TEST_F(KineticRagdollTest, SkelVelSpinsEveryBoneAboutTheActor) {
  KInitSkeletonKinetic(Inst);
  KSetSkelVel(Inst, FVector(50.f, 0.f, 0.f), FVector(0.f, 0.f, 16384.f));
  for (INT b = 0; b < 3; b++) {
    FKdtBody* Body = McdModelGetBody(Inst->KRagdoll.Bones.BoneModels(b));
    MeVector3 W, V, C;
    KdtBodyGetAngularVelocity(Body, W);
    KdtBodyGetLinearVelocity(Body, V);
    KdtBodyGetCenterOfMassPosition(Body, C);
    EXPECT_NEAR(W[2], 1.5708f, 1e-3f) << b;
    const FVector R = FVector(C[0], C[1], C[2]) - Pawn->Location * 0.02f;
    EXPECT_NEAR(V[0], 1.f - 1.5708f * R.Y, 1e-3f) << b;
    EXPECT_NEAR(V[1], 1.5708f * R.X, 1e-3f) << b;
  }
}

// A ragdoll lets shots through to its bones: the set-up switches its
// blocking off but marks it for traces that want only what stops shots, and
// such a trace through the level stops on the bone it crosses first (the
// chain's balls of radius 10 sit at heights 100, 110 and 120).
TEST_F(KineticRagdollTest, ShotsThroughTheLevelHitTheBoneTheyCross) {
  AActor* Figure = MakeRagdoll(AActor::StaticClass(), "Chain");
  USkeletalMeshInstance* FigureInst = KSkeletalInstance(Figure);
  ASSERT_NE(FigureInst, nullptr);
  constexpr DWORD Shot = TB_OtherActors | TB_ShotTargetsOnly;
  KInitSkeletonKinetic(FigureInst);
  ASSERT_TRUE(FigureInst->KRagdoll.bLive);
  EXPECT_FALSE(Figure->ActorFlags2 & (AActor::bBlocksActors | AActor::bBlocksPlayers));
  EXPECT_TRUE(Figure->ActorFlags3 & AActor::bTraceBlocking);
  EXPECT_TRUE(Figure->ShouldTrace(nullptr, Shot));
  Figure->ActorFlags3 &= ~AActor::bTraceBlocking;
  EXPECT_FALSE(Figure->ShouldTrace(nullptr, Shot)) << "blocking nothing, shots would pass";
  Figure->ActorFlags3 |= AActor::bTraceBlocking;

  FCheckResult Hit(1.f);
  ASSERT_FALSE(Level->SingleLineCheck(Hit, nullptr, FVector(100.f, 0.f, 125.f), FVector(-100.f, 0.f, 125.f), Shot,
                                      FVector(0.f, 0.f, 0.f)));
  EXPECT_EQ(Hit.Actor, Figure);
  EXPECT_EQ(Hit.Item, 2) << "only the top ball reaches 125";
  EXPECT_NEAR(Hit.Location.X, -8.660f, 0.01f);
  EXPECT_NEAR(Hit.Time, (100.f - 8.660f) / 200.f, 1e-4f);
  EXPECT_EQ(FigureInst->KRagdoll.LastHitBone, 2);
  // Lower down the middle ball comes first from this side.
  ASSERT_FALSE(Level->SingleLineCheck(Hit, nullptr, FVector(-100.f, 0.f, 112.f), FVector(100.f, 0.f, 112.f), Shot,
                                      FVector(0.f, 0.f, 0.f)));
  EXPECT_EQ(Hit.Item, 1);
  EXPECT_NEAR(Hit.Normal.X, 0.98f, 0.01f);
  // A shot past the figure finds nothing and forgets the bone.
  EXPECT_TRUE(Level->SingleLineCheck(Hit, nullptr, FVector(100.f, 0.f, 135.f), FVector(-100.f, 0.f, 135.f), Shot,
                                     FVector(0.f, 0.f, 0.f)));
  // The level finds the figure by its bodies' box.
  const FBox Box = Figure->GetPrimitive()->GetCollisionBoundingBox(Figure);
  ASSERT_TRUE(Box.IsValid);
  EXPECT_NEAR(Box.Min.Z, 90.f, 0.01f);
  EXPECT_NEAR(Box.Max.Z, 130.f, 0.01f);
  EXPECT_NEAR(Box.Max.X, 10.f, 0.01f);
}

}  // namespace
