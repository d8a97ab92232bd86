// The level's rigid-body tick and the world step on the fake kit: the
// passes' steps and gammas, the freeze flag and KSTEP, partitions across
// passes, the ragdoll time scale, and partitions frozen by invalid numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/KineticBoxLevelFixture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

namespace {

class KineticWorldStepFakeTest : public FKineticBoxLevelTest {
public:
  void TearDown() override {
    for (FKdtConstraint* C : Joints)
      FakeKineticDestroyConstraint(C);
    FKineticBoxLevelTest::TearDown();
  }
  // An awake rigid body of the 2 x 2 x 2 box at Location, of the substep
  // pass with bSubStepped.
  AActor* PlaceBox(const TCHAR* Name, const FVector& Location, bool bSubStepped = false, DWORD Flags = 0) {
    AActor* Actor = Place(ATestToucher::StaticClass(), Name, Location, 50.f, 50.f);
    Level->Actors.AddItem(Actor);
    Actor->ActorFlags2 |= AActor::bMoveAllowed | AActor::bUseCylinderCollision;
    Actor->DrawScale = 1.f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    Actor->PhysicsMode = PHYS_Kinetic;
    UKineticParams* Params = (UKineticParams*)Make(UKineticParams::StaticClass());
    Params->StartFlags |= UKineticParams::bKStartAwake;
    Params->KineticFlags |= Flags | (bSubStepped ? UKineticParams::bKSubStepped : 0);
    Actor->RigidBodyParams = Params;
    Actor->StaticMesh = Mesh;
    Actor->ActorFlags3 |= AActor::bRigidBodyContacts;
    KInitActorKinetic(Actor);
    Placed.push_back(Actor);
    return Actor;
  }
  static FKdtBody* BodyOf(AActor* Actor) { return McdModelGetBody((FMcdModel*)Actor->getKModel()); }
  FKdtConstraint* Join(AActor* A, AActor* B) {
    FKdtConstraint* C = FakeKineticMakeConstraint(KDT_BallAndSocket, BodyOf(A), BodyOf(B), nullptr);
    KdtConstraintEnable(C);
    Joints.push_back(C);
    return C;
  }
  // The solves since the last reset: step and body count of each.
  std::vector<std::pair<float, int>> Solves() const {
    std::vector<std::pair<float, int>> Out;
    for (const FFakeKineticCall& C : FFakeKinetic::Get().CallsNamed("KdtWorldSolve"))
      Out.emplace_back(C.Args[0], (int)C.Args[1]);
    return Out;
  }
  std::vector<float> Gammas() const {
    std::vector<float> Out;
    for (const FFakeKineticCall& C : FFakeKinetic::Get().CallsNamed("KdtWorldSetGamma"))
      Out.push_back(C.Args[0]);
    return Out;
  }
  std::vector<FKdtConstraint*> Joints;
};

struct FTickCase {
  float DeltaSeconds;
  float MaxStepTime;
  float SingleStep;
  std::vector<float> Substeps;
  float Gamma1, Gamma2;
};

class KineticTickTest : public KineticWorldStepFakeTest, public ::testing::WithParamInterface<FTickCase> {};

TEST_P(KineticTickTest, StepsEachPassAndSetsItsGamma) {
  const FTickCase& T = GetParam();
  PlaceBox("Single", FVector(0, 0, 0));
  PlaceBox("Sub", FVector(500, 0, 0), true);
  KGData->MaxStepTime = T.MaxStepTime;
  FFakeKinetic::Get().Calls.clear();
  KTickLevelKinetic(Level, T.DeltaSeconds);
  const std::vector<std::pair<float, int>> S = Solves();
  ASSERT_EQ(S.size(), 1 + T.Substeps.size());
  EXPECT_FLOAT_EQ(S[0].first, T.SingleStep);
  for (size_t i = 0; i < T.Substeps.size(); i++)
    EXPECT_FLOAT_EQ(S[1 + i].first, T.Substeps[i]);
  const std::vector<float> G = Gammas();
  ASSERT_EQ(G.size(), 2u);
  EXPECT_FLOAT_EQ(G[0], T.Gamma1);
  EXPECT_FLOAT_EQ(G[1], T.Gamma2);
  EXPECT_EQ(KGData->bStepWorld, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KineticTickTest,
    ::testing::Values(FTickCase{0.1f, 0.04f, 0.04f, {0.025f, 0.025f, 0.025f, 0.025f}, 0.24f, 0.15f},
                      FTickCase{0.01f, 0.04f, 0.01f, {0.01f}, 0.06f, 0.06f},
                      // Gamma stops at 0.8: 6 x 0.4 and 6 x 0.2.
                      FTickCase{0.4f, 1.f, 0.4f, {0.1f, 0.1f, 0.1f, 0.1f}, 0.8f, 0.6f}));

TEST_F(KineticWorldStepFakeTest, ALevelWithoutAWorldTicksNothing) {
  PlaceBox("Box", FVector(0, 0, 0));
  FKdtWorld* World = Level->RigidBodyWorld;
  Level->RigidBodyWorld = nullptr;
  FFakeKinetic::Get().Reset();
  KTickLevelKinetic(Level, 0.1f);
  Level->RigidBodyWorld = World;
  EXPECT_TRUE(FFakeKinetic::Get().Calls.empty());
}

TEST_F(KineticWorldStepFakeTest, UnderTheFreezeFlagOnlyKStepStepsOnce) {
  PlaceBox("Single", FVector(0, 0, 0));
  PlaceBox("Sub", FVector(500, 0, 0), true);
  Level->GetLevelInfo()->LevelFlags |= ALevelInfo::bPhysicsFreeze;
  KClearLevelKineticStepped(Level);
  FFakeKinetic::Get().Calls.clear();
  KTickLevelKinetic(Level, 0.1f);
  EXPECT_TRUE(Solves().empty());
  EXPECT_TRUE(KExecCommand("KSTEP", GLog));
  KTickLevelKinetic(Level, 0.1f);
  KClearLevelKineticStepped(Level);
  KTickLevelKinetic(Level, 0.1f);
  const std::vector<std::pair<float, int>> S = Solves();
  ASSERT_EQ(S.size(), 2u);
  EXPECT_FLOAT_EQ(S[0].first, 0.03f);
  EXPECT_FLOAT_EQ(S[1].first, 0.03f);
}

TEST_F(KineticWorldStepFakeTest, BodiesOfTwoPassesJoinedByAJointStepTogether) {
  AActor* A = PlaceBox("Single", FVector(0, 0, 0));
  AActor* B = PlaceBox("Sub", FVector(500, 0, 0), true);
  Join(A, B);
  FKdtPartitionOutput Out;
  KBuildPartitions(Level->RigidBodyWorld, &Out, nullptr, nullptr, 0);
  ASSERT_EQ(Out.PartitionCount, 1);
  ASSERT_EQ(Out.Partitions[0].BodyCount, 2);
  EXPECT_EQ(Out.BodyList[0], BodyOf(A));
  EXPECT_EQ(Out.BodyList[1], BodyOf(B));
  EXPECT_EQ(Out.Partitions[0].ConstraintCount, 1);
  EXPECT_EQ(BodyGetDoubleRate(BodyOf(A)), 0);
  EXPECT_EQ(BodyGetDoubleRate(BodyOf(B)), 1);
}

TEST_F(KineticWorldStepFakeTest, OnlyAPartitionHoldingARagdollTakesTheRagdollTimeScale) {
  AActor* Ragdoll = PlaceBox("Ragdoll", FVector(0, 0, 0));
  PlaceBox("Box", FVector(500, 0, 0));
  Ragdoll->PhysicsMode = PHYS_KineticRagDoll;
  Level->GetLevelInfo()->RagdollTimeScale = 0.5f;
  FFakeKinetic::Get().Calls.clear();
  KWorldStepSafeTime(Level->RigidBodyWorld, 0.02f, Level, 0, 1);
  Ragdoll->PhysicsMode = PHYS_Kinetic;
  const std::vector<std::pair<float, int>> S = Solves();
  ASSERT_EQ(S.size(), 2u);
  EXPECT_FLOAT_EQ(S[0].first, 0.01f);
  EXPECT_EQ(S[0].second, 1);
  EXPECT_FLOAT_EQ(S[1].first, 0.02f);
}

// A fast body with bKSafeTime heading at a wall that stops rigid bodies: the
// partition's step shrinks to the fraction its safe-time sphere's trace
// finds (never below the world's 0.001 s) and the body's velocity is cut to
// a tenth; a wall beyond its reach leaves the step whole. The box (100
// units a side, one sphere of 50) moves 400 units in the 0.2 s step.
struct FSafeTimeCase {
  const char* What;
  float WallX;       // the wall's cylinder: radius 20
  float Step;        // the step the box was integrated over
  float Velocity;    // kit units a second, afterwards
};

class KineticSafeTimeTest : public KineticWorldStepFakeTest,
                            public ::testing::WithParamInterface<FSafeTimeCase> {};

TEST_P(KineticSafeTimeTest, CutsTheStepAtTheWall) {
  const FSafeTimeCase& C = GetParam();
  AActor* Wall = Place(AActor::StaticClass(), "Wall", FVector(C.WallX, 0, 0), 20.f, 200.f);
  Wall->ActorFlags |= AActor::bLevelGeometry;  // found by world-actor traces
  Wall->ActorFlags3 |= AActor::bBlocksRigidBodies;
  AActor* Box = PlaceBox("Fast", FVector(0, 0, 0), false, UKineticParams::bKSafeTime);
  Cast<UKineticParams>(Box->RigidBodyParams)->KSafeTimeSpeedSq = 1000.f * 1000.f;
  Box->Velocity = FVector(2000.f, 0, 0);
  KdtBodySetLinearVelocity(BodyOf(Box), 40.f, 0.f, 0.f);
  ASSERT_EQ(KGData->bUseSafeTime, 1);
  KWorldStepSafeTime(Level->RigidBodyWorld, 0.2f, Level, 0, 1);
  MeVector3 P, V;
  KdtBodyGetPosition(BodyOf(Box), P);
  KdtBodyGetLinearVelocity(BodyOf(Box), V);
  EXPECT_NEAR(V[0], C.Velocity, 1e-4f);
  EXPECT_NEAR(P[0], C.Step * C.Velocity, 0.01f);
}

// The box's sphere (extent 35.36) meets the wall's cylinder where their
// centres are 55.36 apart: 400 units on, the wall at 255.36 is reached at
// 200 units, half the step; at 56.36 after 1 unit, a 400th (0.0005 s).
INSTANTIATE_TEST_SUITE_P(Walls, KineticSafeTimeTest,
                         ::testing::Values(FSafeTimeCase{"beyond reach", 600.f, 0.2f, 40.f},
                                           FSafeTimeCase{"halfway", 255.36f, 0.1f, 4.f},
                                           FSafeTimeCase{"at the minimum", 56.36f, 0.001f, 4.f}),
                         [](const ::testing::TestParamInfo<FSafeTimeCase>& I) {
                           std::string Name = I.param.What;
                           for (char& Ch : Name)
                             if (Ch == ' ')
                               Ch = '_';
                           return Name;
                         });

// A partition whose solve left an infinite number, in a body or only in a
// joint, is frozen; only an actor asking for it is destroyed.
struct FSimErrorCase {
  bool bInJoint;
  bool bDestroyOnSimError;
};

class KineticSimErrorTest : public KineticWorldStepFakeTest, public ::testing::WithParamInterface<FSimErrorCase> {};

TEST_P(KineticSimErrorTest, FreezesThePartition) {
  AActor* A = PlaceBox("A", FVector(0, 0, 0), false,
                       GetParam().bDestroyOnSimError ? UKineticParams::bKDestroyOnSimError : 0);
  AActor* B = PlaceBox("B", FVector(500, 0, 0));
  AActor* Other = PlaceBox("Other", FVector(0, 500, 0));
  FKdtConstraint* C = Join(A, B);
  KdtBodySetLinearVelocity(BodyOf(B), 1.f, 0.f, 0.f);
  KdtBodySetLinearVelocity(BodyOf(Other), 1.f, 0.f, 0.f);
  if (GetParam().bInJoint)
    FFakeKinetic::Get().NotFinite.insert(C);
  else
    FakeKineticSetForce(BodyOf(B), std::numeric_limits<float>::infinity(), 0.f, 0.f);
  KWorldStepSafeTime(Level->RigidBodyWorld, 0.01f, Level, 0, 1);
  MeVector3 V, W;
  KdtBodyGetLinearVelocity(BodyOf(B), V);
  KdtBodyGetLinearVelocity(BodyOf(Other), W);
  EXPECT_EQ(V[0], 0.f);
  EXPECT_EQ(W[0], 1.f);
  const bool bDestroyed = A->IsPendingKill() || (A->ActorFlags & AActor::bDestroyed);
  EXPECT_EQ(bDestroyed, GetParam().bDestroyOnSimError);
  EXPECT_FALSE(B->IsPendingKill() || (B->ActorFlags & AActor::bDestroyed));
  if (GetParam().bDestroyOnSimError)
    Placed.erase(Placed.begin());
}

INSTANTIATE_TEST_SUITE_P(Cases, KineticSimErrorTest,
                         ::testing::Values(FSimErrorCase{false, false}, FSimErrorCase{false, true},
                                           FSimErrorCase{true, false}, FSimErrorCase{true, true}));

}  // namespace
