// A rigid body driven into a ragdoll on the kit on ODE: the disc figure
// lying on the floor of the BSP room and the disc's car body (its skeletal
// mesh's aggregate of boxes) pushed across the floor into it, as a simple
// vehicle and as a plain rigid-body actor. The pairs of the car and the
// figure's bones live through every contact update (one actor's turn
// confirms a pair the other's turn does not find again) and their contacts
// are made: the figure stops the light car and is shoved, its joints held.
#include "Tests/Engine/KineticODE/KineticFigureLevelFixture.h"

#include "Engine/Physics/SVehicle.h"

namespace {

// The car's class: the simple vehicle, or a plain rigid-body actor.
class KineticVehicleRagdollODETest : public FKineticFigureLevelTest,
                                     public ::testing::WithParamInterface<UClass* (*)()> {};

TEST_P(KineticVehicleRagdollODETest, ACarDrivenIntoAFigureIsStoppedByItsBones) {
  USkeletalMesh* CarMesh = (USkeletalMesh*)UObject::StaticLoadObject(
      USkeletalMesh::StaticClass(), nullptr, "DiscCharacter.Car", nullptr, LOAD_None, nullptr);
  ASSERT_NE(CarMesh, nullptr) << Warn.All();
  // The figure lying along -X from its feet at X 60, settled on the floor.
  AActor* Figure = PlaceFigure(FVector(60.f, 0.f, 8.f), FRotator(16384, 0, 0));
  ((UKineticParams*)Figure->RigidBodyParams)->KineticFlags |= UKineticParams::bKDestroyOnSimError;
  Run(30);
  USkeletalMeshInstance* Inst = InstanceOf(Figure);
  ASSERT_TRUE(Inst && Inst->KRagdoll.bLive);

  // The car (a body of mass 1) 400 units off along -X, just above the
  // floor, pushed at 800 units/s toward the figure.
  auto* Params = (UKineticParams*)Make(UKineticParams::StaticClass());
  Params->KMass = 1.f;
  AActor* Car = PlaceMeshed(GetParam()(), CarMesh, FVector(-400.f, 0.f, 20.f), FRotator(0, 0, 0), PHYS_Kinetic, Params,
                            80.f, 30.f, 0);
  Car->ActorFlags2 |= AActor::bCollidesWithActors | AActor::bCollidesWithWorld;
  KInitActorKinetic(Car);
  FMcdModel* CarModel = (FMcdModel*)Car->getKModel();
  FKdtBody* CarBody = McdModelGetBody(CarModel);
  ASSERT_NE(CarBody, nullptr);
  KdtBodyEnable(CarBody);
  KdtBodySetLinearVelocity(CarBody, 800.f * 0.02f, 0.f, 0.f);

  const FVector Pelvis = BoneCentre(Inst, 0);
  FLOAT Worst = 0.f;
  INT Paired = 0;
  for (INT Frame = 0; Frame < 40; Frame++) {
    Run(1);
    ASSERT_FALSE(Figure->ActorFlags & AActor::bDestroyed) << "frame " << Frame;
    Worst = Max(Worst, WorstJointGap(Inst));
    for (INT b = Inst->KRagdoll.Bones.FirstBone; b <= Inst->KRagdoll.Bones.LastBone; b++)
      if (Level->ModelPairMap.Find(KModelsToKey(CarModel, Inst->KRagdoll.Bones.BoneModels(b))))
        Paired++;
  }
  EXPECT_GT(Paired, 0) << "the car met the figure's bones";
  // Without the contacts the car would have run on through the figure to
  // the far wall; the much heavier figure stops it short of its middle and
  // is shoved along.
  EXPECT_LT(Car->Location.X, -50.f) << "the figure stopped the car";
  EXPECT_GT(BoneCentre(Inst, 0).X - Pelvis.X, 4.f) << "the car shoved the figure";
  EXPECT_LT(Worst, 1.f);
}

INSTANTIATE_TEST_SUITE_P(Cars, KineticVehicleRagdollODETest,
                         ::testing::Values(&ASVehicle::StaticClass, &AKActor::StaticClass),
                         [](const ::testing::TestParamInfo<UClass* (*)()>& Info) {
                           return std::string(Info.index == 0 ? "SimpleVehicle" : "RigidBodyActor");
                         });

}  // namespace
