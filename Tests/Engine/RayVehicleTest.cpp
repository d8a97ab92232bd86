// Ray-cast wheels and repulsors on the recording kit: the wheel's ground
// contact (touch at the wheel's bottom, the hard contact past the spring's
// travel, a moving mover, one-direction friction, the drift angle), the
// repulsor's push (slopes, depth, the group kept between hits), and the
// rigid-body vehicle's life span and mode.
#include <gtest/gtest.h>

#include <functional>

#include "Engine/Actors/Mover.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/KVehicle.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Physics/SVehicle.h"
#include "Tests/Support/Engine/KineticBoxLevelFixture.h"
#include "Tests/Support/EngineFixtures/SkeletalTestMeshes.h"

namespace {

class RayVehicleTest : public FKineticBoxLevelTest {
public:
  // A rigid body of Class (the 100-unit box) at Location, not blocking, in
  // the rigid-body mode, over a floor whose top is at FloorTop.
  AActor* PlaceBody(UClass* Class, const FVector& Location) {
    AActor* Actor = Place(Class, *FString::Printf("Body%d", (INT)Placed.size()), Location, 50.f, 50.f, 0, 0);
    Level->Actors.AddItem(Actor);
    Actor->DrawScale = 1.f;
    Actor->DrawScale3D = FVector(1, 1, 1);
    Actor->PhysicsMode = PHYS_Kinetic;
    Actor->RigidBodyParams = Make(UKineticParams::StaticClass());
    Actor->StaticMesh = Mesh;
    KInitActorKinetic(Actor);
    Placed.push_back(Actor);
    return Actor;
  }
  void Floor(FLOAT Top) { Model->AddSolid(FBox(FVector(-2000, -2000, Top - 500), FVector(2000, 2000, Top)), 0, 0); }
  static FKdtBody* BodyOf(AActor* A) { return McdModelGetBody((FMcdModel*)A->getKModel()); }
  static FKdtContact* FirstContact(FKdtContactGroup* G) { return G ? KdtContactGroupGetFirstContact(G) : nullptr; }
};

// A wheel of radius 10 at the centre of a vehicle Height above the floor:
// its ray runs from Height + 10 to Height - 20, the wheel's bottom at
// Height - 10.
TEST_F(RayVehicleTest, WheelContactTable) {
  struct FCase {
    const char* What;
    FLOAT Height;
    std::function<void(USVehicleWheel*, AActor*)> Setup;
    bool bTouch;
    FLOAT SpringOffset, Softness;
    int Type;
    FLOAT DriftAngle;
    FVector GroundVelocity;  // kit units
  };
  const FVector Zero(0, 0, 0);
  const FCase Cases[] = {
      {"ground at the wheel's bottom touches, compression 0", 9.9975f, nullptr, true, 0.f, 0.3f, 2, 0.f, Zero},
      {"ground below the bottom: no touch", 10.1f, nullptr, false, 0.f, 0.f, 0, 0.f, Zero},
      {"compressed 6 within a travel of 10: soft", 4.f, nullptr, true, 6.f, 0.3f, 2, 0.f, Zero},
      {"compressed 6 past a travel of 5: hard",
       4.f, [](USVehicleWheel* W, AActor*) { W->SpringTravel = 5.f; }, true, 6.f, 0.001f, 2, 0.f, Zero},
      {"side grip 0.005: friction one way", 5.f, [](USVehicleWheel* W, AActor*) { W->SideGrip = 0.005f; }, true,
       5.f, 0.3f, 1, 0.f, Zero},
      {"slipping against the rolling direction: drift 90", 5.f,
       [](USVehicleWheel*, AActor* V) { KdtBodySetLinearVelocity(BodyOf(V), -1.f, 0.f, 0.f); }, true, 5.f, 0.3f, 2,
       90.f, Zero},
      {"slip below 0.05: drift 0", 5.f,
       [](USVehicleWheel*, AActor* V) { KdtBodySetLinearVelocity(BodyOf(V), -0.04f, 0.f, 0.f); }, true, 5.f, 0.3f,
       2, 0.f, Zero},
      // Last, as the mover stays: standing on it, the wheel slips against its
      // rolling direction.
      {"on a mover 0.1 above the floor: 1.1 x its velocity", 5.f,
       [this](USVehicleWheel*, AActor*) {
         AActor* Lift = Place(AMover::StaticClass(), "Lift", FVector(0, 0, -4.9f), 50.f, 5.f);
         Lift->Velocity = FVector(100.f, 0.f, 50.f);
       },
       true, 5.1f, 0.3f, 2, 90.f, FVector(2.2f, 0.f, 1.1f)},
  };
  Floor(0.f);
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    AActor* V = PlaceBody(ASVehicle::StaticClass(), FVector(0, 0, C.Height));
    USVehicleWheel* W = (USVehicleWheel*)Make(USVehicleWheel::StaticClass());
    W->TyreRadius = 10.f;
    W->SpringTravel = 10.f;
    W->SpringSoftness = 0.3f;
    W->SpringDepthScale = 1.f;
    W->SideGrip = 1.f;
    W->ForwardGrip = 2.f;
    if (C.Setup)
      C.Setup(W, V);
    EXPECT_EQ(W->preContactUpdate(V) != 0, C.bTouch);
    EXPECT_EQ((W->GroundFlags & USVehicleWheel::bTouchingGround) != 0, C.bTouch);
    FKdtContact* Contact = FirstContact(W->GroundContact);
    if (C.bTouch) {
      ASSERT_NE(Contact, nullptr);
      // Line checks stop a little short of the surface.
      EXPECT_NEAR(W->SpringOffset, C.SpringOffset, 0.05f);
      EXPECT_NEAR(Contact->Penetration, 0.02f * C.SpringOffset, 1e-3f);
      EXPECT_FLOAT_EQ(Contact->Params.Softness, C.Softness);
      EXPECT_EQ(Contact->Params.Type, C.Type);
      EXPECT_NEAR(W->DriftAngle, C.DriftAngle, 1e-3f);
      EXPECT_NEAR(W->RollDirection.X, 1.f, 1e-5f) << "the axle (the body's Y) across the up normal";
      // The forward grip holds along the rolling direction, the side grip
      // across it, along the axle.
      EXPECT_TRUE(Contact->bDirection);
      EXPECT_NEAR(Contact->Direction[0], 1.f, 1e-5f);
      EXPECT_NEAR(Contact->Direction[1], 0.f, 1e-5f);
      EXPECT_FLOAT_EQ(Contact->Params.Friction, 2.f);
      EXPECT_FLOAT_EQ(Contact->Params.Friction2, W->SideGrip);
      EXPECT_NEAR(Contact->Normal[2], 1.f, 1e-6f);
      EXPECT_NEAR((FVector(Contact->WorldVelocity[0], Contact->WorldVelocity[1], Contact->WorldVelocity[2]) -
                   C.GroundVelocity)
                      .Size(),
                  0.f, 1e-5f);
      EXPECT_NEAR(Contact->Position[2], 0.02f * (C.Height - 10.f), 1e-4f);
      EXPECT_TRUE(KdtConstraintIsEnabled(KdtContactGroupGetConstraint(W->GroundContact)));
    } else {
      EXPECT_EQ(Contact, nullptr);
    }
    W->KTermSVehicleDynamics();
    EXPECT_EQ(W->GroundContact, nullptr);
  }
}

// A simple vehicle's wheel casts its ray from where its bone is drawn: the
// rest centre takes the mesh's scale alone, for the local-to-world matrix
// the wheel goes through carries the draw scales. The wheel bone lies at
// (30, 20, -10) in the mesh; each vehicle stands so that its drawn wheel's
// bottom is on the floor.
TEST_F(RayVehicleTest, AWheelCastsItsRayFromItsBoneAsDrawn) {
  struct FCase {
    const char* What;
    FLOAT DrawScale;
    FVector DrawScale3D, MeshScale;
    FVector Rest, Drawn;  // vehicle frame, and its offset as drawn in the world
  };
  const FVector One(1, 1, 1);
  const FCase Cases[] = {
      {"at scale 1", 1.f, One, One, FVector(30, 20, -10), FVector(30, 20, -10)},
      {"drawn twice as large", 2.f, One, One, FVector(30, 20, -10), FVector(60, 40, -20)},
      {"a stretched mesh drawn stretched", 1.f, FVector(1, 2, 1), FVector(2, 1, 1), FVector(60, 20, -10),
       FVector(60, 40, -10)},
  };
  Floor(0.f);
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.What);
    USkeletalMesh* Mesh = MakeTestChainMesh(2);
    Mesh->RefSkeleton(0).BonePos.Position = FVector(0, 0, 0);
    Mesh->RefSkeleton(1).BonePos.Position = FVector(30, 20, -10);
    Mesh->MeshScale = C.MeshScale;
    ASVehicle* V = (ASVehicle*)PlaceBody(ASVehicle::StaticClass(), FVector(500, 0, 10.f - C.Drawn.Z));
    V->Mesh = Mesh;
    V->DrawScale = C.DrawScale;
    V->DrawScale3D = C.DrawScale3D;
    V->RuntimeFlags &= ~(AActor::bLocalToWorldValid | AActor::bWorldToLocalValid);
    USVehicleWheel* W = (USVehicleWheel*)Make(USVehicleWheel::StaticClass());
    W->WheelBone = FName("B1");
    W->TyreRadius = 10.f;
    W->SpringTravel = 10.f;
    W->SpringDepthScale = 1.f;
    V->WheelList.AddItem(W);
    V->PostBeginPlay();
    EXPECT_EQ(W->RestCentre, C.Rest);
    ASSERT_TRUE(W->preContactUpdate(V));
    FKdtContact* Contact = FirstContact(W->GroundContact);
    ASSERT_NE(Contact, nullptr);
    EXPECT_NEAR(Contact->Position[0], 0.02f * (500.f + C.Drawn.X), 1e-4f);
    EXPECT_NEAR(Contact->Position[1], 0.02f * C.Drawn.Y, 1e-4f);
    EXPECT_NEAR(W->SpringOffset, 0.f, 0.05f) << "the drawn wheel's bottom on the floor";
    W->KTermSVehicleDynamics();
  }
}

// Tearing a vehicle's body down releases its wheels' ground contacts.
TEST_F(RayVehicleTest, AVehiclesBodyTakesItsWheelsContactsWithIt) {
  Floor(0.f);
  ASVehicle* V = (ASVehicle*)PlaceBody(ASVehicle::StaticClass(), FVector(0, 0, 5.f));
  USVehicleWheel* W = (USVehicleWheel*)Make(USVehicleWheel::StaticClass());
  W->TyreRadius = 10.f;
  W->SpringTravel = 10.f;
  V->WheelList.AddItem(W);
  ASSERT_TRUE(W->preContactUpdate(V));
  ASSERT_NE(W->GroundContact, nullptr);
  KTermActorDynamics(V);
  EXPECT_EQ(BodyOf(V), nullptr);
  EXPECT_EQ(W->GroundContact, nullptr);
}

// A repulsor 200 units above its body's floor casting 100 down, a wall
// 150 away across.
TEST_F(RayVehicleTest, RepulsorPushesOnlyOffFlatGroundAndKeepsItsGroupBetweenHits) {
  Floor(0.f);
  Model->AddSolid(FBox(FVector(150, -2000, -500), FVector(400, 2000, 2000)), 0, 0);
  AActor* Body = PlaceBody(AKActor::StaticClass(), FVector(0, 0, 200));
  AKRepulsor* R = (AKRepulsor*)Place(AKRepulsor::StaticClass(), "Repulsor", FVector(0, 0, 50), 1.f, 1.f, 0, 0);
  ((UKineticParams*)Body->RigidBodyParams)->RepulsorList.AddItem(R);
  R->RepelFlags = AKRepulsor::bRepelActive;
  R->RepelDir = FVector(0, 0, -1);
  R->RepelRange = 100.f;
  R->RepelDepthScale = 1.f;
  R->RepelSoftness = -0.5f;
  // Ground halfway: 0.01 x RepelRange kit units deep.
  Body->preContactUpdate();
  ASSERT_NE(FirstContact(R->RepelContact), nullptr);
  FKdtContact* C = FirstContact(R->RepelContact);
  EXPECT_NEAR(C->Penetration, 0.01f * R->RepelRange, 3e-3f);
  EXPECT_FLOAT_EQ(C->Params.Softness, 0.5f);
  EXPECT_EQ(C->Params.Type, 0);
  EXPECT_NEAR(C->Position[2], 0.02f * -50.f, 1e-4f);
  EXPECT_TRUE(R->RepelFlags & AKRepulsor::bRepelTouching);
  EXPECT_TRUE(KdtConstraintIsEnabled(KdtContactGroupGetConstraint(R->RepelContact)));
  // Across at the wall: its normal has no Z, so no push; the group stays,
  // disabled and empty.
  FKdtContactGroup* Group = R->RepelContact;
  R->RepelDir = FVector(1, 0, 0);
  R->RepelRange = 200.f;
  Body->preContactUpdate();
  EXPECT_EQ(R->RepelContact, Group);
  EXPECT_EQ(FirstContact(Group), nullptr);
  EXPECT_FALSE(KdtConstraintIsEnabled(KdtContactGroupGetConstraint(Group)));
  EXPECT_FALSE(R->RepelFlags & AKRepulsor::bRepelTouching);
  // Off: no ray.
  R->RepelDir = FVector(0, 0, -1);
  R->RepelRange = 100.f;
  R->RepelFlags = 0;
  Body->preContactUpdate();
  EXPECT_EQ(FirstContact(Group), nullptr);
  // Destroying the repulsor releases its group.
  FFakeKinetic::Get().Reset();
  R->ConditionalDestroy();
  EXPECT_EQ(R->RepelContact, nullptr);
  EXPECT_EQ(FFakeKinetic::Get().CallsNamed("KdtContactGroupDestroy").size(), 1u);
}

TEST_F(RayVehicleTest, AVehicleLivesUntilItsLifeSpanEndsAndKeepsItsMode) {
  AKVehicle* Forever = (AKVehicle*)Place(AKVehicle::StaticClass(), "Forever", FVector(0, 0, 0));
  Forever->PhysicsMode = PHYS_None;
  Forever->LifeRemaining = 0.f;
  for (INT i = 0; i < 100; i++)
    Forever->TickAuthoritative(1.f);
  EXPECT_FALSE(Forever->IsPendingKill()) << "life span 0 never ends";
  AKVehicle* Brief = (AKVehicle*)Place(AKVehicle::StaticClass(), "Brief", FVector(0, 0, 0));
  Brief->PhysicsMode = PHYS_None;
  Brief->LifeRemaining = 0.00005f;
  Brief->TickAuthoritative(0.f);
  EXPECT_TRUE(Brief->IsPendingKill()) << "0.00005 left goes on the next tick";
  Forever->setPhysics(PHYS_Walking);
  EXPECT_EQ(Forever->PhysicsMode, PHYS_None) << "a rigid-body vehicle ignores mode changes";
}

}  // namespace
