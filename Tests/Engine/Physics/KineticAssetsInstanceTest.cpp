// Asset instances on the kit on ODE: the factory's geometries, models in
// part-name order, disabled pairs by key, joints only with a body, and the
// models' bodies as the parts describe them.
#include "Engine/Physics/KineticAssetsInstance.h"
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticAssets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Parts listed out of name order; "ghost" is a geometry without body,
// "marker" a body without geometry, "rock" and "stone" never move.
const char* const Figure = R"(asset Figure
geometry torso box 0.4 0.2 0.6
geometry limb capsule 0.1 0.8
part torso 0 torso
  transform 1 0 0 0  0 1 0 0  0 0 1 0  1 2 3 1
  mass 20
  massoffset 0 0 0.1
  inertia 2 3 4 0 0 0
  damping 0.1 0.2
part arm 0 limb
  mass 5
  fastspin 0 0 1
part marker 1 -
part ghost 2 limb
part rock 2 limb
joint arm skeletal torso arm
joint tag ball marker torso
joint fixed ball ghost rock
joint loose ball ghost arm
disable torso arm
disable ghost marker
end
)";

class KineticAssetsInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string Error;
    ASSERT_TRUE(MeFAssetsParse(Figure, std::strlen(Figure), Assets, Error)) << Error;
    Framework = McdInit(3, 0, 0, 0.95f);
    McdPrimitivesRegisterTypes(Framework);
    McdNullRegisterType(Framework);
    Manager = McdGMCreate(Framework);
    MeFAssetDescribeGeometries(Assets[0], Manager);
    World = KdtWorldCreate(0, 0, 0.95f, 0.95f);
    KAssetFactoryFill(Factory, Manager);
  }
  void TearDown() override {
    for (FKdtConstraint* Joint : Joints)
      KdtConstraintDestroy(Joint);
    for (FMcdModel* Model : Made)
      KAssetModelDestroy(Model);
    KdtWorldDestroy(World);
    McdGMDestroy(Manager);
    McdTerm(Framework);
  }
  FMeAssetInstance* Instance(INT RefGeometries, FLOAT (*TM)[4] = nullptr) {
    FMeAssetInstance* I = KAssetInstanceCreate(Factory, &Assets[0], TM, RefGeometries, World, Disabled);
    for (const auto& [Name, Model] : I->Models)
      Made.push_back(Model);
    for (const auto& [Name, Joint] : I->Joints)
      Joints.push_back(Joint);
    return I;
  }
  std::vector<FMeFAsset> Assets;
  FMcdFramework* Framework = nullptr;
  FMcdGeomMan* Manager = nullptr;
  FKdtWorld* World = nullptr;
  void* Factory[KAF_Words];
  TMap<QWORD, INT> Disabled;
  std::vector<FMcdModel*> Made;
  std::vector<FKdtConstraint*> Joints;
};

TEST_F(KineticAssetsInstanceTest, ModelsInPartNameOrderWithTheirBodies) {
  FMeAssetInstance* I = Instance(0);
  const char* const Order[] = {"arm", "ghost", "marker", "rock", "torso"};
  for (int i = 1; i < 5; i++)
    EXPECT_LT(McdModelGetId(KAssetInstanceGetModel(I, Order[i - 1])), McdModelGetId(KAssetInstanceGetModel(I, Order[i])))
        << Order[i];
  struct {
    const char* Part;
    int bBody;
    int GeometryType;
  } Cases[] = {{"torso", 1, MCD_Box}, {"arm", 1, MCD_Sphyl}, {"marker", 1, MCD_Null}, {"ghost", 0, MCD_Sphyl}};
  for (const auto& Case : Cases) {
    FMcdModel* Model = KAssetInstanceGetModel(I, Case.Part);
    ASSERT_NE(Model, nullptr) << Case.Part;
    EXPECT_EQ(McdModelGetBody(Model) != nullptr, Case.bBody != 0) << Case.Part;
    EXPECT_EQ(McdGeometryGetType(McdModelGetGeometry(Model)), Case.GeometryType) << Case.Part;
  }
  FKdtBody* Torso = McdModelGetBody(KAssetInstanceGetModel(I, "torso"));
  EXPECT_FLOAT_EQ(KdtBodyGetMass(Torso), 20.f);
  MeMatrix4 TM;
  KdtBodyGetTransform(Torso, TM);
  EXPECT_NEAR(TM[3][0], 1.f, 1e-5f);
  EXPECT_NEAR(TM[3][2], 3.f, 1e-5f);
  MeVector3 COM;
  KdtBodyGetCenterOfMassRelativePosition(Torso, COM);
  EXPECT_FLOAT_EQ(COM[2], 0.1f);
  float Inertia[3][3];
  KdtBodyGetInertiaTensor(Torso, Inertia);
  EXPECT_FLOAT_EQ(Inertia[1][1], 3.f);
  EXPECT_FLOAT_EQ(KdtBodyGetLinearVelocityDamping(Torso), 0.1f);
  EXPECT_FLOAT_EQ(KdtBodyGetAngularVelocityDamping(Torso), 0.2f);
  EXPECT_TRUE(KdtBodyIsEnabled(Torso));
  MeVector3 Axis;
  EXPECT_TRUE(KdtBodyGetFastSpinAxis(McdModelGetBody(KAssetInstanceGetModel(I, "arm")), Axis));
  EXPECT_FALSE(KdtBodyGetFastSpinAxis(Torso, Axis));
  // A geometry-only model has its own transform block.
  EXPECT_NE(McdModelGetTransformPtr(KAssetInstanceGetModel(I, "ghost")), nullptr);
  KAssetInstanceDestroy(I);
}

// Joints need a body on one side at least; a disabled pair is keyed only
// when both models have a shape.
TEST_F(KineticAssetsInstanceTest, JointsWithABodyAndDisabledPairsByKey) {
  FMeAssetInstance* I = Instance(0);
  FKdtConstraint* Arm = KAssetInstanceGetJoint(I, "arm");
  ASSERT_NE(Arm, nullptr);
  EXPECT_EQ(KdtConstraintGetType(Arm), KDT_Skeletal);
  EXPECT_TRUE(KdtConstraintIsEnabled(Arm));
  EXPECT_NE(KAssetInstanceGetJoint(I, "tag"), nullptr);
  EXPECT_NE(KAssetInstanceGetJoint(I, "loose"), nullptr);
  EXPECT_EQ(KAssetInstanceGetJoint(I, "fixed"), nullptr);
  EXPECT_EQ(Disabled.Num(), 1);
  const QWORD Key = KModelsToKey(KAssetInstanceGetModel(I, "torso"), KAssetInstanceGetModel(I, "arm"));
  ASSERT_NE(Disabled.Find(Key), nullptr);
  EXPECT_EQ(*Disabled.Find(Key), 0);
  KAssetInstanceDestroy(I);
}

// Two instances share the manager's geometries; only RefGeometries adds a
// reference of the instance's own. A transform moves every part.
TEST_F(KineticAssetsInstanceTest, GeometriesSharedAndReferencedOnRequest) {
  FLOAT Shift[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
  FMeAssetInstance* A = Instance(0);
  FMeAssetInstance* B = Instance(1, Shift);
  FMcdGeometry* Box = McdModelGetGeometry(KAssetInstanceGetModel(A, "torso"));
  EXPECT_EQ(McdModelGetGeometry(KAssetInstanceGetModel(B, "torso")), Box);
  EXPECT_EQ(McdGeometryGetReferenceCount(Box), 3);
  MeMatrix4 TM;
  KdtBodyGetTransform(McdModelGetBody(KAssetInstanceGetModel(B, "torso")), TM);
  EXPECT_NEAR(TM[3][0], 11.f, 1e-5f);
  KAssetInstanceDestroy(A);
  KAssetInstanceDestroy(B);
}

}  // namespace
