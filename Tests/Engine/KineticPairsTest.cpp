// Collision pairs, the contact update and contact generation on the fake
// kit: pair keys, hello and goodbye, who collides, the narrow phase in
// batches and each contact's parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Platform/Physics/KineticBatch.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/KineticBoxLevelFixture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

namespace {

class KineticPairsTest : public FKineticBoxLevelTest {
public:
  // A rigid body of the 2 x 2 x 2 box (100 units a side) at Location.
  AActor* PlaceBox(const TCHAR* Name, const FVector& Location, BYTE Mode = PHYS_Kinetic,
                   UClass* Class = ATestToucher::StaticClass()) {
    AActor* Actor = Place(Class, Name, Location, 50.f, 50.f);
    Level->Actors.AddItem(Actor);
    Actor->ActorFlags2 |= AActor::bMoveAllowed | AActor::bUseCylinderCollision;
    Actor->DrawScale = 1.f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    Actor->PhysicsMode = Mode;
    Actor->RigidBodyParams = Make(UKineticParams::StaticClass());
    Actor->StaticMesh = Mesh;
    Actor->ActorFlags3 |= AActor::bRigidBodyContacts;
    ((UKineticParams*)Actor->RigidBodyParams)->StartFlags |= UKineticParams::bKStartAwake;
    KInitActorKinetic(Actor);
    Level->CollisionHash->RemoveActor(Actor);
    Level->CollisionHash->AddActor(Actor);
    Placed.push_back(Actor);
    return Actor;
  }
  static FMcdModel* ModelOf(AActor* Actor) { return (FMcdModel*)Actor->getKModel(); }
  bool Live(AActor* A, FMcdModel* Other) const {
    return Level->ModelPairMap.Find(KModelsToKey(ModelOf(A), Other)) != nullptr;
  }
};

TEST_F(KineticPairsTest, KeyIsTheSameInEitherOrderWithTheLargerIdHigh) {
  AActor* A = PlaceBox("A", FVector(0, 0, 200));
  AActor* B = PlaceBox("B", FVector(500, 0, 200));
  const QWORD Key = KModelsToKey(ModelOf(A), ModelOf(B));
  EXPECT_EQ(Key, KModelsToKey(ModelOf(B), ModelOf(A)));
  const DWORD IdA = McdModelGetId(ModelOf(A)), IdB = McdModelGetId(ModelOf(B));
  EXPECT_EQ(DWORD(Key >> 32), IdA > IdB ? IdA : IdB);
  EXPECT_EQ(DWORD(Key), IdA > IdB ? IdB : IdA);
}

// An awake box joins the contact-generation list through the world's
// body callback; the update greets its pairs with the overlapping box and
// the world, and a box far away is never paired.
TEST_F(KineticPairsTest, UpdateGreetsOverlappingPairsOnceAndEndsLostOnes) {
  AActor* A = PlaceBox("A", FVector(0, 0, 200));
  AActor* B = PlaceBox("B", FVector(80, 0, 200));
  AActor* Far = PlaceBox("Far", FVector(2000, 0, 200));
  ASSERT_EQ(Level->ContactActors.Num(), 3) << "every awake box generates contacts";
  KUpdateContacts(Level->ContactActors, Level, 0);
  EXPECT_TRUE(Live(A, ModelOf(B)));
  EXPECT_TRUE(Live(A, Level->RigidBodyLevelModel));
  EXPECT_FALSE(Live(Far, ModelOf(A)));
  // A-B confirmed by both A and B, handled once: A, B and Far with the
  // world, and A with B.
  EXPECT_EQ(McdModelPairContainerGetStayingEnd(KGData->PairContainer), 4);
  EXPECT_EQ(Level->ModelPairMap.Num(), 4);
  auto* DataA = (KineticModelUserData*)McdModelGetUserData(ModelOf(A));
  EXPECT_NE(DataA->PairedModels.FindItemIndex(ModelOf(B)), INDEX_NONE);
  // A second update keeps the same pairs.
  void* Pair = *Level->ModelPairMap.Find(KModelsToKey(ModelOf(A), ModelOf(B)));
  KUpdateContacts(Level->ContactActors, Level, 0);
  EXPECT_EQ(*Level->ModelPairMap.Find(KModelsToKey(ModelOf(A), ModelOf(B))), Pair);
  // B moves away: the pair is ended at A's turn.
  Level->FarMoveActor(B, FVector(1000, 0, 200), 0, 1);
  KUpdateContacts(Level->ContactActors, Level, 0);
  EXPECT_FALSE(Live(A, ModelOf(B)));
  EXPECT_EQ(DataA->PairedModels.FindItemIndex(ModelOf(B)), INDEX_NONE);
  // Substepped bodies are not updated by the single pass.
  ((UKineticParams*)A->RigidBodyParams)->KineticFlags |= UKineticParams::bKSubStepped;
  Level->FarMoveActor(B, FVector(80, 0, 200), 0, 1);
  Level->ContactActors.RemoveItem(B);
  KUpdateContacts(Level->ContactActors, Level, 0);
  EXPECT_FALSE(Live(A, ModelOf(B)));
  KUpdateContacts(Level->ContactActors, Level, 1);
  EXPECT_TRUE(Live(A, ModelOf(B)));
}

// A pair disabled while live ends at once and is not greeted again until
// its key leaves the disabled map.
TEST_F(KineticPairsTest, DisabledPairEndsAndStaysEndedUntilReEnabled) {
  AActor* A = PlaceBox("A", FVector(0, 0, 200));
  AActor* B = PlaceBox("B", FVector(80, 0, 200));
  KUpdateContacts(Level->ContactActors, Level, 0);
  ASSERT_TRUE(Live(A, ModelOf(B)));
  KDisablePairCollision(ModelOf(B), ModelOf(A), Level);
  EXPECT_FALSE(Live(A, ModelOf(B)));
  EXPECT_EQ(Level->DisabledCollisionPairs.Num(), 1);
  KUpdateContacts(Level->ContactActors, Level, 0);
  EXPECT_FALSE(Live(A, ModelOf(B)));
  Level->DisabledCollisionPairs.Remove(KModelsToKey(ModelOf(A), ModelOf(B)));
  KUpdateContacts(Level->ContactActors, Level, 0);
  EXPECT_TRUE(Live(A, ModelOf(B)));
}

// Switching bBlockKinetic off keeps the body but takes the geometry, the
// pairs and the contact generation; switching it on again gives the shape
// back.
TEST_F(KineticPairsTest, BlockKineticOffKeepsTheBodyButLosesGeometryAndPairs) {
  AActor* A = PlaceBox("A", FVector(0, 0, 200));
  AActor* B = PlaceBox("B", FVector(80, 0, 200));
  KUpdateContacts(Level->ContactActors, Level, 0);
  ASSERT_TRUE(Live(A, ModelOf(B)));
  FKdtBody* Body = McdModelGetBody(ModelOf(A));
  ASSERT_NE(Body, nullptr);
  A->ActorFlags3 &= ~AActor::bRigidBodyContacts;
  KSetActorCollision(A, 0);
  EXPECT_EQ(McdModelGetBody(ModelOf(A)), Body);
  EXPECT_EQ(McdGeometryGetType(McdModelGetGeometry(ModelOf(A))), MCD_Null);
  EXPECT_FALSE(Live(A, ModelOf(B)));
  EXPECT_FALSE(Live(A, Level->RigidBodyLevelModel));
  EXPECT_EQ(Level->ContactActors.FindItemIndex(A), INDEX_NONE);
  A->ActorFlags3 |= AActor::bRigidBodyContacts;
  KSetActorCollision(A, 1);
  EXPECT_NE(McdGeometryGetType(McdModelGetGeometry(ModelOf(A))), MCD_Null);
  EXPECT_NE(Level->ContactActors.FindItemIndex(A), INDEX_NONE);
}

// Who collides: ragdolls with simulated actors but not with each other,
// never two pickups, never a blocking volume without bBlockKinetic.
TEST_F(KineticPairsTest, WhoCollides) {
  struct FCase {
    const char* Name;
    UClass* ClassA;
    BYTE ModeA;
    UClass* ClassB;
    BYTE ModeB;
    DWORD FlagsB;
    UBOOL bCollide;
  } Cases[] = {
      {"ragdoll and crate", AActor::StaticClass(), PHYS_KineticRagDoll, AActor::StaticClass(), PHYS_Kinetic, 0, 1},
      {"two ragdolls", AActor::StaticClass(), PHYS_KineticRagDoll, AActor::StaticClass(), PHYS_KineticRagDoll, 0, 0},
      {"two pickups", APickup::StaticClass(), PHYS_Kinetic, APickup::StaticClass(), PHYS_Kinetic, 0, 0},
      {"pickup and crate", APickup::StaticClass(), PHYS_Kinetic, AActor::StaticClass(), PHYS_Kinetic, 0, 1},
      {"volume without the flag", AActor::StaticClass(), PHYS_Kinetic, ABlockingVolume::StaticClass(), PHYS_None,
       0, 0},
      {"volume with the flag", AActor::StaticClass(), PHYS_Kinetic, ABlockingVolume::StaticClass(), PHYS_None,
       AActor::bRigidBodyContacts, 1},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    AActor* A = (AActor*)Make(C.ClassA);
    AActor* B = (AActor*)Make(C.ClassB);
    A->PhysicsMode = C.ModeA;
    B->PhysicsMode = C.ModeB;
    B->ActorFlags3 |= C.FlagsB;
    EXPECT_EQ(ActorsShouldCollide(A, B), C.bCollide);
    EXPECT_EQ(ActorsShouldCollide(B, A), C.bCollide);
  }
}

// A ragdoll's own bones pair only where their boxes overlap and the pair
// is not in its disabled map; bones without a shape never pair.
TEST_F(KineticPairsTest, RagdollBonesPairWhenTheyOverlapAndAreNotDisabled) {
  FMcdFramework* Framework = KGData->Framework;
  MeMatrix4 TMs[4];
  const float X[4] = {0, 0.5f, 5, 0.7f};
  FKineticRagdollBones Bones;
  for (INT i = 0; i < 4; i++) {
    for (INT r = 0; r < 4; r++)
      for (INT c = 0; c < 4; c++)
        TMs[i][r][c] = r == c ? 1.f : 0.f;
    TMs[i][3][0] = X[i];
    FMcdModel* Bone = McdModelCreate(i == 3 ? McdNullGetGeometry(Framework) : McdSphereCreate(Framework, 0.5f));
    McdModelSetTransformPtr(Bone, &TMs[i]);
    Bones.BoneModels.AddItem(Bone);
  }
  Bones.FirstBone = 0;
  Bones.LastBone = 3;
  TArray<FMcdModel*> List1, List2;
  GenerateSelfOverlapPairs(&Bones, List1, List2);
  ASSERT_EQ(List1.Num(), 1) << "bones 0 and 1 overlap; 2 is far; 3 has no shape";
  EXPECT_EQ(List1(0), Bones.BoneModels(0));
  EXPECT_EQ(List2(0), Bones.BoneModels(1));
  Bones.DisabledPairs.Set(KModelsToKey(Bones.BoneModels(1), Bones.BoneModels(0)), 0);
  List1.Empty();
  List2.Empty();
  GenerateSelfOverlapPairs(&Bones, List1, List2);
  EXPECT_EQ(List1.Num(), 0);
  for (INT i = 0; i < 4; i++) {
    FMcdGeometry* Geometry = McdModelGetGeometry(Bones.BoneModels(i));
    McdModelDestroy(Bones.BoneModels(i));
    McdGeometryDestroy(Geometry);
  }
}

// ---- Contact generation -------------------------------------------------------

// 300 pairs of one contact each fill the 256-contact buffer once: two
// batches, every pair gets its contact group and its contact.
TEST_F(KineticPairsTest, ThreeHundredPairsGoInTwoBatchesNoneLost) {
  FFakeKinetic::Get().PrimitiveContacts = 1;
  FMcdFramework* Framework = KGData->Framework;
  FMcdGeometry* Sphere = McdSphereCreate(Framework, 1.f);
  std::vector<FMcdModel*> Models;
  std::vector<FMcdModelPair*> Pairs;
  FMcdModelPairContainer* Container = McdModelPairContainerCreate(200);
  for (INT i = 0; i < 300; i++) {
    FMcdModel* M1 = McdModelCreate(Sphere);
    FMcdModel* M2 = McdModelCreate(Sphere);
    McdModelSetBody(M1, KdtBodyCreate(Level->RigidBodyWorld));
    McdModelSetBody(M2, nullptr);
    Models.push_back(M1);
    Models.push_back(M2);
    Pairs.push_back(McdModelPairCreate(M1, M2));
    McdHello(Pairs.back());
    McdModelPairContainerInsertStayingPair(Container, Pairs.back());
  }
  std::vector<FMcdIntersectResult> Results(300);
  std::vector<FMcdContact> Contacts(256);
  INT Iterator = 0, ResultCount = 0, ContactCount = 0;
  EXPECT_EQ(KIntersectEach(Container, &Iterator, Results.data(), &ResultCount, 300, Contacts.data(), &ContactCount,
                           256),
            0);
  EXPECT_EQ(ResultCount, 256);
  EXPECT_EQ(KIntersectEach(Container, &Iterator, Results.data(), &ResultCount, 300, Contacts.data(), &ContactCount,
                           256),
            1);
  EXPECT_EQ(ResultCount, 44);

  // Each handling starts a new batch of the bridge's batch context.
  FMcdBatchContext* Batch = MstBridgeGetBatchContext(Level->RigidBodySpace);
  ASSERT_NE(Batch, nullptr);
  McdBatchContextTakePair(Batch);
  KHandleCollisions(Container, Level);
  EXPECT_EQ(McdBatchContextGetUsedPairs(Batch), 0);
  EXPECT_EQ(KGData->MeshCensus, KCENSUS_Off) << "the phase's count of meshes ends with it";
  for (FMcdModelPair* Pair : Pairs) {
    auto* Group = (FKdtContactGroup*)Pair->ResponseData;
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(KdtContactGroupGetCount(Group), 1);
    EXPECT_TRUE(KdtConstraintIsEnabled(KdtContactGroupGetConstraint(Group)));
  }
  // A pair whose models lose their contacts disables its group.
  FFakeKinetic::Get().PrimitiveContacts = 0;
  KHandleCollisions(Container, Level);
  EXPECT_EQ(KdtContactGroupGetCount((FKdtContactGroup*)Pairs[0]->ResponseData), 0);
  EXPECT_FALSE(KdtConstraintIsEnabled(KdtContactGroupGetConstraint((FKdtContactGroup*)Pairs[0]->ResponseData)));
  for (FMcdModelPair* Pair : Pairs) {
    KdtContactGroupDestroy((FKdtContactGroup*)Pair->ResponseData);
    EXPECT_EQ(Pair->ResponseData, nullptr) << "the group's destruction clears the pair's reference";
    McdModelPairDestroy(Pair);
  }
  for (FMcdModel* Model : Models) {
    if (FKdtBody* Body = McdModelGetBody(Model))
      KdtBodyDestroy(Body);
    McdModelDestroy(Model);
  }
  McdModelPairContainerDestroy(Container);
  McdGeometryDestroy(Sphere);
}

// The group takes the body side first: a pair whose first model has no body
// is swapped, with the sort key of the body's model first; a pair without
// bodies or of one body gets none.
TEST_F(KineticPairsTest, ContactGroupPutsTheBodyFirst) {
  FMcdGeometry* Sphere = McdSphereCreate(KGData->Framework, 1.f);
  FMcdModel* Bodiless = McdModelCreate(Sphere);
  FMcdModel* WithBody = McdModelCreate(Sphere);
  McdModelSetBody(Bodiless, nullptr);
  FKdtBody* Body = KdtBodyCreate(Level->RigidBodyWorld);
  McdModelSetBody(WithBody, Body);
  FMcdModelPair* Pair = McdModelPairCreate(Bodiless, WithBody);
  FKdtContactGroup* Group = CreateContactGroup(Level->RigidBodyWorld, Pair);
  ASSERT_NE(Group, nullptr);
  EXPECT_EQ(Pair->ResponseData, Group);
  EXPECT_EQ(KdtContactGroupIsSwapped(Group), 1);
  EXPECT_EQ(KdtConstraintGetBody(KdtContactGroupGetConstraint(Group), 0), Body);
  EXPECT_EQ(KdtContactGroupGetSortKey(Group),
            -(McdModelGetSortKey(WithBody) * 32768 + McdModelGetSortKey(Bodiless)));
  FMcdContact Collision{};
  Collision.Normal[2] = 1.f;
  Collision.Separation = -0.25f;
  FKdtContact Contact{};
  FKdtContactParams Params{};
  Params.Restitution = 0.5f;
  ConvertCollisionContact(&Params, &Collision, &Contact, KdtContactGroupIsSwapped(Group));
  EXPECT_FLOAT_EQ(Contact.Normal[2], -1.f);
  EXPECT_FLOAT_EQ(Contact.Penetration, 0.25f);
  EXPECT_FLOAT_EQ(Contact.Params.Restitution, 0.5f);
  KdtContactGroupDestroy(Group);
  FMcdModelPair* Same = McdModelPairCreate(WithBody, WithBody);
  EXPECT_EQ(CreateContactGroup(Level->RigidBodyWorld, Same), nullptr);
  McdModelSetBody(WithBody, nullptr);
  EXPECT_EQ(CreateContactGroup(Level->RigidBodyWorld, Pair), nullptr);
  McdModelPairDestroy(Same);
  McdModelPairDestroy(Pair);
  KdtBodyDestroy(Body);
  McdModelDestroy(Bodiless);
  McdModelDestroy(WithBody);
  McdGeometryDestroy(Sphere);
}

// Each contact's parameters from the actors': the world as the first model
// and a box of the given friction as the second.
class KineticContactParamsTest : public KineticPairsTest {
public:
  void SetUp() override {
    KineticPairsTest::SetUp();
    Box = PlaceBox("Box", FVector(0, 0, 200));
    Body = McdModelGetBody(ModelOf(Box));
    Pair = McdModelPairCreate(Level->RigidBodyLevelModel, ModelOf(Box));
    Group = CreateContactGroup(Level->RigidBodyWorld, Pair);
    Result = FMcdIntersectResult{};
    Result.Pair = Pair;
  }
  void TearDown() override {
    KdtContactGroupDestroy(Group);
    McdModelPairDestroy(Pair);
    KineticPairsTest::TearDown();
  }
  // The contact of a collision of Penetration along +Z after the callback;
  // the callback's answer in Kept.
  FKdtContact Run(FLOAT Penetration, INT& Kept, FLOAT NormalZ = 1.f) {
    FMcdContact Collision{};
    Collision.Normal[2] = NormalZ;
    Collision.Separation = -Penetration;
    FKdtContact Contact{};
    ConvertCollisionContact(MstBridgeGetContactParams(Level->RigidBodySpace, 0, 0), &Collision, &Contact,
                            KdtContactGroupIsSwapped(Group));
    Kept = KPerContactCB(&Result, &Collision, &Contact);
    return Contact;
  }
  UKineticParams* Params() { return (UKineticParams*)Box->RigidBodyParams; }
  AActor* Box = nullptr;
  FKdtBody* Body = nullptr;
  FMcdModelPair* Pair = nullptr;
  FKdtContactGroup* Group = nullptr;
  FMcdIntersectResult Result;
};

TEST_F(KineticContactParamsTest, PenetrationBeyondTheAllowanceIsHalved) {
  Params()->KFriction = 1.f;
  INT Kept = 0;
  EXPECT_NEAR(Run(0.03f, Kept).Penetration, 0.0075f, 1e-6f);
  EXPECT_EQ(Kept, 1);
  EXPECT_FLOAT_EQ(Run(0.01f, Kept).Penetration, 0.f);
  EXPECT_TRUE(Params()->CollisionFlags & UKineticParamsCollision::bContactingWorld);
  // A badly normalised normal is dropped.
  Run(0.03f, Kept, 0.9f);
  EXPECT_EQ(Kept, 0);
}

// A normal of length 0.98 to 1.02 is kept, either side of where its square
// alone decides.
TEST_F(KineticContactParamsTest, NormalLengthBoundsDecideTheContact) {
  Params()->KFriction = 1.f;
  const struct {
    FLOAT Length;
    INT Kept;
  } Cases[] = {{0.9f, 0}, {0.979f, 0}, {0.981f, 1}, {0.99f, 1}, {1.f, 1}, {1.015f, 1}, {1.019f, 1},
               {1.021f, 0}, {-1.f, 1}, {1.1f, 0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Length);
    INT Kept = -1;
    Run(0.03f, Kept, C.Length);
    EXPECT_EQ(Kept, C.Kept);
  }
}

TEST_F(KineticContactParamsTest, FrictionSetsTypeAndSlip) {
  struct FCase {
    FLOAT Friction;
    INT Type;
    FLOAT Slip;
  } Cases[] = {{0.005f, 0, 0.f}, {1.f, 2, 0.01f}, {0.5f, 2, 1.f}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Friction);
    Params()->KFriction = C.Friction;
    INT Kept = 0;
    const FKdtContact Contact = Run(0.02f, Kept);
    EXPECT_EQ(Contact.Params.Type, C.Type);
    if (C.Type == 2) {
      EXPECT_EQ(Contact.Params.FrictionModel, 0);
      EXPECT_FLOAT_EQ(Contact.Params.Slip, C.Slip);
      EXPECT_FLOAT_EQ(Contact.Params.Friction, 3.4028235e+38f);
    }
    EXPECT_FLOAT_EQ(Contact.Params.Softness, KGData->ContactSoftness);
  }
  // The level's static friction: Coulomb at half the friction, no slip.
  Info->LevelFlags |= ALevelInfo::bStaticFriction;
  Params()->KFriction = 0.8f;
  INT Kept = 0;
  const FKdtContact Contact = Run(0.02f, Kept);
  EXPECT_EQ(Contact.Params.FrictionModel, 1);
  EXPECT_FLOAT_EQ(Contact.Params.FrictionCoeff, 0.4f);
  EXPECT_FLOAT_EQ(Contact.Params.Slip, 0.f);
}

// A body alone may be pushed out by its step's travel plus the maximum
// depth; two bodies by the maximum depth.
TEST_F(KineticContactParamsTest, PenetrationIsLimited) {
  KGData->StepTime = 0.02f;
  KdtBodySetLinearVelocity(Body, 0, 0, -5.f);  // 0.1 a step
  INT Kept = 0;
  EXPECT_NEAR(Run(0.5f, Kept).Penetration, 0.3f, 1e-5f);
  AActor* Other = PlaceBox("Other", FVector(0, 0, 300));
  FMcdModelPair* Both = McdModelPairCreate(ModelOf(Other), ModelOf(Box));
  FKdtContactGroup* BothGroup = CreateContactGroup(Level->RigidBodyWorld, Both);
  Result.Pair = Both;
  EXPECT_NEAR(Run(0.5f, Kept).Penetration, 0.2f, 1e-6f);
  KdtContactGroupDestroy(BothGroup);
  McdModelPairDestroy(Both);
  Result.Pair = Pair;
}

// A box hitting the world at 10 units a second over a threshold of 5 is
// told; at 4 it is not. The event's script may change the world: a narrow
// phase's count of meshes with triangles goes stale.
TEST_F(KineticContactParamsTest, ImpactOverTheThresholdRaisesKImpact) {
  Params()->KImpactThreshold = 5.f;
  struct FCase {
    FLOAT Speed;
    INT CensusBefore, CensusAfter;
  } Cases[] = {{10.f, KCENSUS_None, KCENSUS_Stale}, {10.f, KCENSUS_Off, KCENSUS_Off}, {4.f, KCENSUS_None, KCENSUS_None}};
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Speed);
    GCollisionLog.clear();
    KdtBodySetLinearVelocity(Body, 0, 0, -C.Speed * 0.02f);
    KGData->MeshCensus = C.CensusBefore;
    INT Kept = 0;
    Run(0.f, Kept);
    if (C.Speed > 5.f)
      EXPECT_EQ(GCollisionLog, std::vector<std::string>{"Box.KImpact(None, 10)"});
    else
      EXPECT_TRUE(GCollisionLog.empty());
    EXPECT_EQ(KGData->MeshCensus, C.CensusAfter);
  }
  KGData->MeshCensus = KCENSUS_Off;
}

// Two boxes meeting at 10 units a second, both listening: each is told
// when the speed passes its own threshold, whether the two thresholds are
// alike (answered once for both) or not (each for itself).
TEST_F(KineticContactParamsTest, ImpactBetweenTwoBoxesTellsEachOverItsOwnThreshold) {
  AActor* Other = PlaceBox("Other", FVector(0, 0, 300));
  FMcdModelPair* Both = McdModelPairCreate(ModelOf(Other), ModelOf(Box));
  FKdtContactGroup* BothGroup = CreateContactGroup(Level->RigidBodyWorld, Both);
  Result.Pair = Both;
  auto* OtherParams = (UKineticParams*)Other->RigidBodyParams;
  KdtBodySetLinearVelocity(Body, 0, 0, -10.f * 0.02f);
  const struct {
    FLOAT Threshold, OtherThreshold;
    bool bBoxTold, bOtherTold;
  } Cases[] = {{5.f, 5.f, true, true},    {20.f, 20.f, false, false}, {10.f, 10.f, false, false},
               {5.f, 20.f, true, false},  {20.f, 5.f, false, true},   {9.99f, 10.f, true, false},
               {10.f, 9.99f, false, true}, {0.f, 0.f, true, true},    {-1.f, -1.f, true, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Threshold << " " << C.OtherThreshold);
    Params()->KImpactThreshold = C.Threshold;
    OtherParams->KImpactThreshold = C.OtherThreshold;
    GCollisionLog.clear();
    INT Kept = 0;
    Run(0.f, Kept);
    std::vector<std::string> Want;
    if (C.bOtherTold)
      Want.push_back("Other.KImpact(Box, 10)");
    if (C.bBoxTold)
      Want.push_back("Box.KImpact(Other, 10)");
    EXPECT_EQ(GCollisionLog, Want);
  }
  KGData->MeshCensus = KCENSUS_Off;
  KdtContactGroupDestroy(BothGroup);
  McdModelPairDestroy(Both);
  Result.Pair = Pair;
}

// The impact test answers as 50 times the float root against the threshold
// does, at and about the boundary, for every kind of threshold and speed.
TEST(KineticImpactTest, ImpactTestAnswersAsTheRootDoes) {
  const FLOAT Inf = std::numeric_limits<FLOAT>::infinity(), NaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT Thresholds[] = {-1.f, 0.f, 1e-30f, 5.f, 7.3f, 1000000.f, 3.4e38f, Inf, NaN};
  for (FLOAT T : Thresholds) {
    SCOPED_TRACE(T);
    // Speeds whose product lies on the threshold, and a few steps either side.
    std::vector<FLOAT> Squares = {0.f, 1e-40f, Inf, NaN, -1.f};
    const FLOAT Edge = (T / 50.f) * (T / 50.f);
    for (FLOAT Centre : {Edge, std::nextafter(Edge, Inf), 0.9999999f * Edge, 1.0000001f * Edge}) {
      FLOAT Down = Centre, Up = Centre;
      for (INT k = 0; k < 40; k++) {
        Squares.push_back(Down = std::nextafter(Down, -Inf));
        Squares.push_back(Up = std::nextafter(Up, Inf));
      }
    }
    for (FLOAT X : Squares)
      EXPECT_EQ(KImpactAbove(X, T) != 0, 50.f * std::sqrt(X) > T) << X;
  }
}

// The tyre model: a tyre held by a car-wheel joint on the world, its hinge
// along Y unless a case turns it.
class KineticTireContactTest : public KineticPairsTest {
public:
  void SetUp() override {
    KineticPairsTest::SetUp();
    Tire = (AKTire*)PlaceBox("Tire", FVector(0, 0, 200), PHYS_Kinetic, AKTire::StaticClass());
    Tire->ForwardFriction = 0.8f;
    Tire->SideFriction = 0.6f;
    Tire->ForwardSlipLimit = 0.5f;
    Tire->SideSlipLimit = 2.f;
    Tire->BaseSlip = 0.1f;
    Tire->SlipPerSpin = 0.5f;
    Tire->TireSoftness = 0.003f;
    Tire->TireAdhesion = 7.f;
    Tire->TireRestitution = 0.25f;
    ((UKineticParams*)Tire->RigidBodyParams)->KFriction = 1.f;
    Joint = (AKConstraint*)Make(AKCarWheelJoint::StaticClass());
    Joint->JointHandle = (FKdtConstraint*)&JointRecord;
    Tire->ChassisJoint = Joint;
    SetHinge(0, 1, 0);
    Body = McdModelGetBody(ModelOf(Tire));
    KdtBodySetAngularVelocity(Body, 0, 2.f, 0);  // 2 radians a second about the hinge
    KdtBodySetLinearVelocity(Body, 1.f, 0, 0);
    Pair = McdModelPairCreate(Level->RigidBodyLevelModel, ModelOf(Tire));
    Group = CreateContactGroup(Level->RigidBodyWorld, Pair);
    Result = FMcdIntersectResult{};
    Result.Pair = Pair;
    Result.Contacts = Collisions;
    Result.Capacity = 4;
  }
  void TearDown() override {
    KdtContactGroupDestroy(Group);
    McdModelPairDestroy(Pair);
    KineticPairsTest::TearDown();
  }
  void SetHinge(float X, float Y, float Z) {
    FKdtCarWheel* Wheel = (FKdtCarWheel*)&JointRecord;
    FFakeKinetic::Get().SteeringAngles[Wheel] = 0.f;
    FFakeKinetic::Get().HingeAxes[Wheel] = {X, Y, Z};
  }
  // The world's contact Index of Result (the collisions given before) at the
  // body's centre of mass after the callback; its answer in Kept.
  FKdtContact Run(INT Index, INT& Kept) {
    FMcdContact& Collision = Collisions[Index];
    KdtBodyGetCenterOfMassPosition(Body, Collision.Position);
    FKdtContact Contact{};
    ConvertCollisionContact(MstBridgeGetContactParams(Level->RigidBodySpace, 0, 0), &Collision, &Contact,
                            KdtContactGroupIsSwapped(Group));
    Kept = KPerContactCB(&Result, &Collision, &Contact);
    return Contact;
  }
  // Contact Index of the world along Normal, on a face or not.
  void SetCollision(INT Index, float X, float Y, float Z, bool bFace) {
    FMcdContact& C = Collisions[Index];
    C = FMcdContact{};
    C.Normal[0] = X;
    C.Normal[1] = Y;
    C.Normal[2] = Z;
    C.Separation = -0.02f;
    C.Dims = bFace ? 0x0202 : 0x0001;  // low byte: the world's (first model's) feature
    C.Element1 = &Surface;
    Result.ContactCount = std::max(Result.ContactCount, Index + 1);
  }
  AKTire* Tire = nullptr;
  AKConstraint* Joint = nullptr;
  int JointRecord = 0;  // the made-up kit joint
  FKdtBody* Body = nullptr;
  FMcdModelPair* Pair = nullptr;
  FKdtContactGroup* Group = nullptr;
  FMcdContact Collisions[4] = {};
  FKTriSurface Surface{0.5f, 1.f, nullptr};
  FMcdIntersectResult Result;
};

// An upright tyre rolling along X: friction along the rolling direction and
// across it scaled by the ground's, slips from the spin within their limits,
// the tyre's own contact values, and its outputs.
TEST_F(KineticTireContactTest, UprightTyreGetsTyreFrictionAndReportsTheGround) {
  Surface.SurfaceMaterial = (UMaterial*)Make(UTexture::StaticClass());
  Surface.SurfaceMaterial->SurfaceType = 6;
  SetCollision(0, 0, 0, 1, true);
  INT Kept = 0;
  const FKdtContact Contact = Run(0, Kept);
  EXPECT_EQ(Kept, 1);
  EXPECT_EQ(Contact.Params.Type, 2);
  EXPECT_EQ(Contact.Params.FrictionModel, 1);
  EXPECT_FLOAT_EQ(Contact.Params.FrictionCoeff, 0.4f);
  EXPECT_FLOAT_EQ(Contact.Params.FrictionCoeff2, 0.3f);
  EXPECT_FLOAT_EQ(Contact.Params.Slip, 0.5f);   // 0.1 + 2 x 0.5 = 1.1 past the limit 0.5
  EXPECT_FLOAT_EQ(Contact.Params.Slip2, 1.1f);  // within the limit 2
  EXPECT_FLOAT_EQ(Contact.Params.Restitution, 0.25f);
  EXPECT_FLOAT_EQ(Contact.Params.MaxAdhesiveForce, 7.f);
  EXPECT_FLOAT_EQ(Contact.Params.Softness, 0.003f);
  // Rolling direction: the hinge (Y) across the normal (-Z after the swap).
  EXPECT_EQ(Contact.bDirection, 1);
  EXPECT_FLOAT_EQ(std::fabs(Contact.Direction[0]), 1.f);
  EXPECT_FLOAT_EQ(Contact.Direction[1], 0.f);
  EXPECT_FLOAT_EQ(Contact.Direction[2], 0.f);
  EXPECT_NEAR(Tire->WheelSpinRate, 2.f * 10430.219f, 0.01f);
  EXPECT_TRUE(Tire->TireFlags & AKTire::bTouchingGround);
  // The ground stands still under a body moving along +X at 1 kit unit/s.
  EXPECT_FLOAT_EQ(Tire->ContactSlipSpeed, 1.f);
  EXPECT_EQ(Tire->ContactSlipVelocity, FVector(-50.f, 0, 0));
  EXPECT_EQ(Tire->ContactMaterial, 6) << "the ground material's surface type";
  // The next contact update starts from no ground.
  Tire->preContactUpdate();
  EXPECT_FALSE(Tire->TireFlags & AKTire::bTouchingGround);
  EXPECT_EQ(Tire->ContactSlipVelocity, FVector(0, 0, 0));
  EXPECT_EQ(Tire->ContactSlipSpeed, 0.f);
  EXPECT_EQ(Tire->ContactMaterial, 0);
  // Ground without a material reports 0.
  Surface.SurfaceMaterial = nullptr;
  Run(0, Kept);
  EXPECT_TRUE(Tire->TireFlags & AKTire::bTouchingGround);
  EXPECT_EQ(Tire->ContactMaterial, 0);
}

// A tyre whose hinge lies within 45 degrees of the normal slides without
// friction; the rolling direction is still across the normal.
TEST_F(KineticTireContactTest, TyreOnItsSideIsFrictionless) {
  struct FCase {
    float Hinge[3];
    INT Type;
  } Cases[] = {{{0, 0, 1}, 0}, {{0, 0.6f, 0.8f}, 0}, {{0, 0.8f, 0.6f}, 2}};
  SetCollision(0, 0, 0, 1, true);
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Hinge[2]);
    SetHinge(C.Hinge[0], C.Hinge[1], C.Hinge[2]);
    INT Kept = 0;
    const FKdtContact Contact = Run(0, Kept);
    EXPECT_EQ(Kept, 1);
    EXPECT_EQ(Contact.Params.Type, C.Type);
    const float* D = Contact.Direction;
    EXPECT_NEAR(D[0] * D[0] + D[1] * D[1] + D[2] * D[2], 1.f, 1e-5f);
    EXPECT_NEAR(D[2], 0.f, 1e-6f);
  }
}

// On uneven world triangles: face contacts stay, and edge contacts stay
// only when they point away from the first contact.
TEST_F(KineticTireContactTest, WorldEdgeContactsLikeTheFirstAreDropped) {
  SetCollision(0, 0, 0, 1, false);     // the first contact is never dropped
  SetCollision(1, 0, 0.6f, 0.8f, false);  // edge, like the first: dropped
  SetCollision(2, 0, 0.6f, 0.8f, true);   // face: kept
  SetCollision(3, 0, 0.8f, 0.6f, false);  // edge, 0.6 along the first: dropped
  const INT Expected[] = {1, 0, 1, 0};
  for (INT n = 0; n < 4; n++) {
    INT Kept = -1;
    Run(n, Kept);
    EXPECT_EQ(Kept, Expected[n]) << n;
  }
  SetCollision(3, 0, 0.9f, 0.43588989f, false);  // 0.44 off the first: kept
  INT Kept = -1;
  Run(3, Kept);
  EXPECT_EQ(Kept, 1);
}

// Without a car-wheel joint, or without a body, a tyre's contacts are an
// ordinary body's.
TEST_F(KineticTireContactTest, WithoutACarWheelJointTheContactIsAnOrdinaryOne) {
  SetCollision(0, 0, 0, 1, true);
  FFakeKinetic::Get().SteeringAngles.clear();  // the joint is no car wheel
  INT Kept = 0;
  FKdtContact Contact = Run(0, Kept);
  EXPECT_EQ(Contact.Params.FrictionModel, 0);
  EXPECT_FLOAT_EQ(Contact.Params.Slip, 1.f);  // 1 / (1 x 0.5) - 1
  EXPECT_FALSE(Tire->TireFlags & AKTire::bTouchingGround);
  SetHinge(0, 1, 0);
  Tire->ChassisJoint = nullptr;
  Contact = Run(0, Kept);
  EXPECT_EQ(Contact.Params.FrictionModel, 0);
  EXPECT_FALSE(Tire->TireFlags & AKTire::bTouchingGround);
}

// The tyre's script members in order (the table is checked against the
// native class when it compiles), with their defaults.
TEST_F(KineticPairsTest, TireMembersAreInOrderWithTheirDefaults) {
  const char* Names[] = {"ChassisJoint",     "ForwardFriction", "SideFriction",        "ForwardSlipLimit",
                         "SideSlipLimit",    "BaseSlip",        "SlipPerSpin",         "TireSoftness",
                         "TireAdhesion",     "TireRestitution", "bTouchingGround",     "ContactSlipSpeed",
                         "ContactSlipVelocity", "WheelSpinRate", "ContactMaterial"};
  INT Previous = -1;
  for (size_t i = 0; i < std::size(Names); i++) {
    UProperty* P = FindField<UProperty>(AKTire::StaticClass(), Names[i]);
    ASSERT_NE(P, nullptr) << Names[i];
    EXPECT_EQ(P->GetOwnerClass(), AKTire::StaticClass()) << Names[i];
    EXPECT_GT(P->Offset, Previous) << Names[i];
    Previous = P->Offset;
  }
  // The ground's surface is a 32-bit number to script.
  UIntProperty* Material = FindField<UIntProperty>(AKTire::StaticClass(), "ContactMaterial");
  ASSERT_NE(Material, nullptr);
  EXPECT_EQ(Material->ElementSize, 4);
  UBoolProperty* Touching = FindField<UBoolProperty>(AKTire::StaticClass(), "bTouchingGround");
  ASSERT_NE(Touching, nullptr);
  EXPECT_EQ(Touching->BitMask, AKTire::bTouchingGround);
  AKTire* Defaults = (AKTire*)AKTire::StaticClass()->GetDefaultObject();
  EXPECT_EQ(Defaults->ForwardFriction, 1.f);
  EXPECT_EQ(Defaults->SideFriction, 1.f);
  EXPECT_EQ(Defaults->BaseSlip, 0.006f);
  EXPECT_EQ(Defaults->TireFlags, 0u);
}

}  // namespace
