#include "Platform/Physics/CarWheel.h"
#include "Platform/Physics/KineticKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

class KineticKitTest : public ::testing::Test {
protected:
  void SetUp() override { World = KdtWorldCreate(1, 0, 0.95f, 0.95f); }
  void TearDown() override { KdtWorldDestroy(World); }

  // A transform turned 90 degrees about Z (X axis to Y) at (1, 2, 3).
  static void TurnedTransform(MeMatrix4 TM) {
    const MeMatrix4 T = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    std::memcpy(TM, T, sizeof(MeMatrix4));
  }
  static void ExpectTransform(const MeMatrix4 Got, const MeMatrix4 Want) {
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
        EXPECT_NEAR(Got[i][j], Want[i][j], 1e-5f) << "row " << i << " column " << j;
  }

  FKdtWorld* World = nullptr;
};

TEST_F(KineticKitTest, WorldKeepsItsScalesAndStartsWithoutAutoDisable) {
  EXPECT_FLOAT_EQ(KdtWorldGetLengthScale(World), 0.95f);
  EXPECT_FLOAT_EQ(KdtWorldGetMassScale(World), 0.95f);
  EXPECT_EQ(KdtWorldGetAutoDisable(World), 0);
  // No gravity: a body at rest stays where it is over a real step.
  FKdtBody* Body = KdtBodyCreate(World);
  KdtBodyEnable(Body);
  KdtBodySetPosition(Body, 4, 5, 6);
  KdtWorldStep(World, 0.1f);
  MeVector3 P;
  KdtBodyGetPosition(Body, P);
  EXPECT_FLOAT_EQ(P[0], 4.f);
  EXPECT_FLOAT_EQ(P[1], 5.f);
  EXPECT_FLOAT_EQ(P[2], 6.f);
  EXPECT_EQ(KdtWorldGetBodyCount(World), 1);
}

TEST_F(KineticKitTest, OffsetCentreOfMassKeepsTheTransformOverAZeroStep) {
  FKdtBody* Body = KdtBodyCreate(World);
  KdtBodyEnable(Body);
  MeMatrix4 TM;
  TurnedTransform(TM);
  KdtBodySetTransform(Body, TM);
  const MeVector3 Offset = {0.5f, 0, -0.25f};
  KdtBodySetCenterOfMassRelativePosition(Body, Offset);
  MeMatrix4 Got;
  KdtBodyGetTransform(Body, Got);
  ExpectTransform(Got, TM);
  // The centre of mass is the offset carried by the body's axes: 0.5 along
  // its X axis (world Y) and -0.25 along Z.
  MeVector3 Com;
  KdtBodyGetCenterOfMassPosition(Body, Com);
  EXPECT_NEAR(Com[0], 1.f, 1e-5f);
  EXPECT_NEAR(Com[1], 2.5f, 1e-5f);
  EXPECT_NEAR(Com[2], 2.75f, 1e-5f);
  KdtWorldStep(World, 0.f);
  KdtBodyGetTransform(Body, Got);
  ExpectTransform(Got, TM);
  // Spinning about the centre of mass for a real step moves the origin but
  // not the centre of mass.
  KdtBodySetAngularVelocity(Body, 0, 0, 1);
  KdtWorldStep(World, 0.1f);
  MeVector3 After;
  KdtBodyGetCenterOfMassPosition(Body, After);
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(After[i], Com[i], 1e-4f);
  KdtBodyGetTransform(Body, Got);
  EXPECT_GT(std::fabs(Got[3][0] - TM[3][0]) + std::fabs(Got[3][1] - TM[3][1]), 1e-3f);
}

TEST_F(KineticKitTest, QuaternionsAreWXYZAndMatchTheTransform) {
  FKdtBody* Body = KdtBodyCreate(World);
  const float H = std::sqrt(0.5f);
  KdtBodySetQuaternion(Body, H, 0, 0, H);  // 90 degrees about Z
  MeMatrix4 Got, Want;
  KdtBodyGetTransform(Body, Got);
  TurnedTransform(Want);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      EXPECT_NEAR(Got[i][j], Want[i][j], 1e-5f);
  MeVector4 Q;
  KdtBodyGetQuaternion(Body, Q);
  EXPECT_NEAR(Q[0], H, 1e-5f);
  EXPECT_NEAR(Q[3], H, 1e-5f);
  MeVector4 Back;
  MeTMToQuaternion(Back, Got);
  EXPECT_NEAR(Back[0], H, 1e-5f);
  EXPECT_NEAR(Back[3], H, 1e-5f);
  // Rotating X by it gives Y; two of it turn X to -X.
  const MeVector3 X = {1, 0, 0};
  MeVector3 R;
  MeQuaternionRotateVector3(R, Q, X);
  EXPECT_NEAR(R[1], 1.f, 1e-5f);
  MeVector4 Twice;
  MeQuaternionProduct(Twice, Q, Q);
  MeQuaternionRotateVector3(R, Twice, X);
  EXPECT_NEAR(R[0], -1.f, 1e-5f);
}

TEST_F(KineticKitTest, ForceAwayFromTheCentreOfMassTurnsTheBody) {
  FKdtBody* Body = KdtBodyCreate(World);
  KdtBodyEnable(Body);
  KdtBodySetMass(Body, 2.f);
  EXPECT_FLOAT_EQ(KdtBodyGetInverseMass(Body), 0.5f);
  KdtBodyAddForceAtPosition(Body, 0, 10, 0, 1, 0, 0);
  KdtWorldStep(World, 0.1f);
  MeVector3 V, W;
  KdtBodyGetLinearVelocity(Body, V);
  KdtBodyGetAngularVelocity(Body, W);
  EXPECT_NEAR(V[1], 0.5f, 1e-5f);  // F / m * t
  EXPECT_GT(W[2], 0.f);
  EXPECT_NEAR(W[0], 0.f, 1e-6f);
}

// Impulses wait for the body's next step and then change its velocities at
// once (an impulse off the centre of mass turns it too); the acceleration is
// that of the step itself.
TEST_F(KineticKitTest, ImpulsesActAtTheNextStepAndTheStepGivesTheAcceleration) {
  FKdtBody* Body = KdtBodyCreate(World);
  KdtBodyEnable(Body);
  KdtBodySetMass(Body, 2.f);
  KdtBodyAddImpulseAtPosition(Body, 1, 0, 0, 0, 1, 0);
  KdtBodyAddAngularImpulse(Body, 0.5f, 0, 0);
  MeVector3 V, W, A;
  KdtBodyGetLinearVelocity(Body, V);
  EXPECT_EQ(V[0], 0.f) << "pending until the step";
  KdtWorldStep(World, 0.1f);
  KdtBodyGetLinearVelocity(Body, V);
  KdtBodyGetAngularVelocity(Body, W);
  KdtBodyGetLinearAcceleration(Body, A);
  EXPECT_NEAR(V[0], 0.5f, 1e-5f);  // impulse / m
  EXPECT_NEAR(W[0], 0.5f, 1e-5f);  // unit inertia
  EXPECT_NEAR(W[2], -1.f, 1e-5f);  // (0, 1, 0) x (1, 0, 0)
  EXPECT_NEAR(A[0], 0.f, 1e-5f) << "the impulse is no acceleration of the step";
  KdtBodyAddForce(Body, 0, 0, 10);
  KdtWorldStep(World, 0.1f);
  KdtBodyGetLinearAcceleration(Body, A);
  EXPECT_NEAR(A[2], 5.f, 1e-4f);  // F / m
  KdtBodyAddImpulse(Body, -1, 0, 0);
  KdtWorldStep(World, 0.1f);
  KdtBodyGetLinearVelocity(Body, V);
  EXPECT_NEAR(V[0], 0.f, 1e-5f);
}

// A free body of inertia (1, 2, 3) spinning at (1, 1, 0) feels the
// gyroscopic torque -w x Iw = (0, 0, -1) while its Coriolis force is on
// (as a new body's is): an angular acceleration of -1/3 about Z; with it off
// the spin stays as it is.
TEST_F(KineticKitTest, TheCoriolisForceTurnsAnUnevenSpinOnlyWhileOn) {
  const float Inertia[3][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  for (const bool bOn : {true, false}) {
    SCOPED_TRACE(bOn ? "on" : "off");
    FKdtBody* Body = KdtBodyCreate(World);
    EXPECT_TRUE(KdtBodyIsCoriolisForceEnabled(Body)) << "a new body feels it";
    KdtBodyEnable(Body);
    KdtBodyEnableNonSphericalInertia(Body);
    KdtBodySetInertiaTensor(Body, Inertia);
    if (!bOn)
      KdtBodyDisableCoriolisForce(Body);
    else
      KdtBodyEnableCoriolisForce(Body);
    EXPECT_EQ(KdtBodyIsCoriolisForceEnabled(Body) != 0, bOn);
    KdtBodySetAngularVelocity(Body, 1.f, 1.f, 0.f);
    KdtWorldSolve(World, &Body, 1, nullptr, 0, 0.001f);
    MeVector3 A;
    KdtBodyGetAngularAcceleration(Body, A);
    EXPECT_NEAR(A[2], bOn ? -1.f / 3.f : 0.f, 0.01f);
    EXPECT_NEAR(A[0], 0.f, 0.01f);
    KdtBodyDestroy(Body);
  }
}

TEST_F(KineticKitTest, ModelsCountReferencesOnTheirGeometry) {
  FMcdFramework* Framework = McdInit(3, 0, 0, 0.95f);
  McdPrimitivesRegisterTypes(Framework);
  McdNullRegisterType(Framework);
  EXPECT_TRUE(McdFrameworkIsTypeRegistered(Framework, MCD_TriangleList));
  EXPECT_FALSE(McdFrameworkIsTypeRegistered(Framework, MCD_Aggregate));
  FMcdGeometry* Sphere = McdSphereCreate(Framework, 1.f);
  EXPECT_EQ(McdGeometryGetType(Sphere), MCD_Sphere);
  EXPECT_EQ(McdGeometryGetReferenceCount(Sphere), 0);
  FMcdModel* A = McdModelCreate(Sphere);
  FMcdModel* B = McdModelCreate(Sphere);
  EXPECT_EQ(McdGeometryGetReferenceCount(Sphere), 2);
  EXPECT_NE(McdModelGetId(A), McdModelGetId(B));
  EXPECT_EQ(McdGeometryDestroy(Sphere), 0) << "referenced";
  // Moving a model to the null geometry moves its reference.
  McdModelSetGeometry(B, McdNullGetGeometry(Framework));
  EXPECT_EQ(McdGeometryGetReferenceCount(Sphere), 1);
  McdModelDestroy(A);
  EXPECT_EQ(McdGeometryGetReferenceCount(Sphere), 0);
  EXPECT_EQ(McdGeometryDestroy(Sphere), 1);
  McdModelDestroy(B);
  EXPECT_EQ(McdGeometryDestroy(McdNullGetGeometry(Framework)), 0) << "the null geometry stays";
  // A model let go of its geometry (no geometry at all) can take one again
  // and be destroyed without one.
  FMcdGeometry* Box = McdBoxCreate(Framework, 1.f, 1.f, 1.f);
  FMcdModel* C = McdModelCreate(Box);
  McdModelSetGeometry(C, nullptr);
  EXPECT_EQ(McdModelGetGeometry(C), nullptr);
  EXPECT_EQ(McdGeometryGetReferenceCount(Box), 0);
  McdGeometryDecrementReferenceCount(nullptr);
  McdModelSetGeometry(C, Box);
  EXPECT_EQ(McdGeometryGetReferenceCount(Box), 1);
  McdModelSetGeometry(C, nullptr);
  McdModelDestroy(C);
  // A scratch model given back comes out again for the next use, without its
  // geometry's reference in between; one taken while it is out is new.
  FMcdModel* S = McdScratchModelTake(Framework, Box);
  const unsigned int ScratchId = McdModelGetId(S);
  FMcdGeometry* Sphere2 = McdSphereCreate(Framework, 1.f);
  FMcdModel* T = McdScratchModelTake(Framework, Sphere2);
  EXPECT_NE(McdModelGetId(T), ScratchId);
  McdScratchModelGive(Framework, S);
  McdScratchModelGive(Framework, T);
  EXPECT_EQ(McdGeometryGetReferenceCount(Box), 0);
  EXPECT_EQ(McdGeometryGetReferenceCount(Sphere2), 0);
  FMcdModel* Again = McdScratchModelTake(Framework, Box);
  EXPECT_EQ(McdModelGetId(Again), ScratchId);
  EXPECT_EQ(McdModelGetGeometry(Again), Box);
  EXPECT_EQ(McdModelGetUserData(Again), nullptr);
  McdScratchModelGive(Framework, Again);
  // Two out at once (an aggregate against an aggregate) are both kept and
  // come out again, the first given back first: no model is made anew.
  FMcdModel* Outer = McdScratchModelTake(Framework, Box);
  FMcdModel* Inner = McdScratchModelTake(Framework, Sphere2);
  const unsigned int OuterId = McdModelGetId(Outer), InnerId = McdModelGetId(Inner);
  McdScratchModelGive(Framework, Inner);
  McdScratchModelGive(Framework, Outer);
  FMcdModel* First = McdScratchModelTake(Framework, Box);
  FMcdModel* Second = McdScratchModelTake(Framework, Sphere2);
  EXPECT_EQ(McdModelGetId(First), InnerId);
  EXPECT_EQ(McdModelGetId(Second), OuterId);
  McdScratchModelGive(Framework, First);
  McdScratchModelGive(Framework, Second);
  EXPECT_EQ(McdGeometryGetReferenceCount(Box), 0);
  EXPECT_EQ(McdGeometryDestroy(Box), 1);
  EXPECT_EQ(McdGeometryDestroy(Sphere2), 1);
  McdTerm(Framework);  // destroys the kept scratch model
}

// Runs of takes and gives (1 takes, 0 gives back the oldest taken still
// out), long enough for the kept models to wrap round their store many
// times: each model comes out as a plain queue of those given back says,
// one taken while none is kept is new, and the framework ends holding
// every model given back for good (up to its four).
TEST_F(KineticKitTest, ScratchModelsComeOutInTheOrderGivenBackOverLongRuns) {
  const char* const Runs[] = {"10101010101010101010", "1100110011001100110011", "111000111000111000",
                              "1111000011110000111100001111", "1110100110100110011100", "11110100101101001011"};
  for (const char* Run : Runs) {
    SCOPED_TRACE(Run);
    FMcdFramework* Framework = McdInit(3, 0, 0, 0.95f);
    FMcdGeometry* Box = McdBoxCreate(Framework, 1.f, 1.f, 1.f);
    std::vector<FMcdModel*> Kept;  // the plain queue: given back, oldest first
    std::vector<FMcdModel*> Out;   // taken, oldest first
    std::vector<FMcdModel*> Made;
    for (const char* Step = Run; *Step; Step++) {
      if (*Step == '1') {
        FMcdModel* Model = McdScratchModelTake(Framework, Box);
        ASSERT_NE(Model, nullptr);
        if (Kept.empty()) {
          EXPECT_EQ(std::count(Made.begin(), Made.end(), Model), 0) << "a new model";
          Made.push_back(Model);
        } else {
          EXPECT_EQ(Model, Kept.front());
          Kept.erase(Kept.begin());
        }
        EXPECT_EQ(McdModelGetGeometry(Model), Box);
        Out.push_back(Model);
      } else {
        ASSERT_FALSE(Out.empty());
        McdScratchModelGive(Framework, Out.front());
        Kept.push_back(Out.front());
        Out.erase(Out.begin());
      }
    }
    for (FMcdModel* Model : Out)
      McdScratchModelGive(Framework, Model);
    EXPECT_LE(Made.size(), 4u) << "four kept at most, none made past them";
    EXPECT_EQ(McdGeometryGetReferenceCount(Box), 0);
    EXPECT_EQ(McdGeometryDestroy(Box), 1);
    McdTerm(Framework);  // destroys the kept scratch models
  }
}

TEST_F(KineticKitTest, GeometryManagerMakesOneGeometryPerName) {
  FMcdFramework* Framework = McdInit(3, 0, 0, 0.95f);
  McdNullRegisterType(Framework);
  FMcdGeomMan* Manager = McdGMCreate(Framework);
  EXPECT_EQ(McdGeometryGetType(McdGMGetNullGeometry(Manager)), MCD_Null);
  EXPECT_EQ(McdGMCreateGeometry(Manager, "Wheel"), nullptr) << "no description";
  McdGMAddSphereDescription(Manager, "Wheel", 0.4f);
  FMcdGeometry* Wheel = McdGMCreateGeometry(Manager, "Wheel");
  ASSERT_NE(Wheel, nullptr);
  EXPECT_EQ(McdGMCreateGeometry(Manager, "Wheel"), Wheel);
  EXPECT_EQ(McdGMGetGeomCount(Manager), 1);
  FMcdModel* Model = McdModelCreate(Wheel);
  EXPECT_EQ(McdGMDestroyGeometry(Manager, "Wheel"), 0);
  McdModelDestroy(Model);
  EXPECT_EQ(McdGMDestroyGeometry(Manager, "Wheel"), 1);
  EXPECT_EQ(McdGMGetGeomCount(Manager), 0);
  McdGMAddBoxDescription(Manager, "Crate", 1, 2, 3);
  EXPECT_EQ(McdGeometryGetType(McdGMCreateGeometry(Manager, "Crate")), MCD_Box);
  McdGMDestroy(Manager);  // with the crate it still holds
  McdTerm(Framework);
}

TEST_F(KineticKitTest, ModelOnABodyFollowsTheBodysTransform) {
  FMcdFramework* Framework = McdInit(3, 0, 0, 0.95f);
  McdNullRegisterType(Framework);
  FMcdModel* Model = McdModelCreate(McdNullGetGeometry(Framework));
  FKdtBody* Body = KdtBodyCreate(World);
  McdModelSetBody(Model, Body);
  EXPECT_EQ(McdModelGetBody(Model), Body);
  EXPECT_EQ(KdtBodyGetModel(Body), Model);
  KdtBodySetPosition(Body, 7, 0, 0);
  EXPECT_FLOAT_EQ((*McdModelGetTransformPtr(Model))[3][0], 7.f);
  KdtBodyDestroy(Body);
  EXPECT_EQ(McdModelGetBody(Model), nullptr);
  McdModelDestroy(Model);
  EXPECT_EQ(McdModelGetBody(nullptr), nullptr);
  McdTerm(Framework);
}

TEST_F(KineticKitTest, BridgeKeepsOneRecordPerMaterialPair) {
  FMstBridge* Bridge = MstBridgeCreate(nullptr, 2);
  FKdtContactParams* P = MstBridgeGetContactParams(Bridge, 1, 0);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P, MstBridgeGetContactParams(Bridge, 0, 1));
  EXPECT_NE(P, MstBridgeGetContactParams(Bridge, 0, 0));
  EXPECT_EQ(MstBridgeGetContactParams(Bridge, 2, 0), nullptr);
  KdtContactParamsSetFriction(P, 10.f);
  EXPECT_FLOAT_EQ(MstBridgeGetContactParams(Bridge, 0, 1)->Friction, 10.f);
  MstBridgeDestroy(Bridge);
}

TEST_F(KineticKitTest, PoolHooksCountOnlySuccesses) {
  FMePool Pool;
  MePoolAPI.Init(&Pool, 4, 24, 16);
  EXPECT_EQ(Pool.Type, 2);
  void* S = MePoolAPI.GetStruct(&Pool);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(S) % 16, 0u);
  EXPECT_EQ(MePoolAPI.GetUsed(&Pool), 1);
  EXPECT_EQ(MePoolAPI.GetUnused(&Pool), 3);
  MePoolAPI.PutStruct(&Pool, nullptr);
  EXPECT_EQ(MePoolAPI.GetUsed(&Pool), 1);
  MePoolAPI.PutStruct(&Pool, S);
  EXPECT_EQ(MePoolAPI.GetUsed(&Pool), 0);
}

TEST_F(KineticKitTest, NoJointIsACarWheelYet) {
  EXPECT_EQ(KdtConstraintDCastCarWheel(nullptr), nullptr);
  EXPECT_EQ(KdtCarWheelGetSteeringAngle(nullptr), 0.f);
  EXPECT_EQ(KdtContactGroupGetCount(nullptr), 0);
}

}  // namespace

namespace {

// Hulls: a cube's corners (with an inner point) give its 8 corners; fewer
// than four points, or points all in one plane, give none.
TEST(KineticHullTest, HullsNeedFourPointsThatSpanAVolume) {
  FMcdFramework* Framework = McdInit(0, 0, 0, 1.f);
  float Cube[9][4] = {};
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++)
      Cube[i][a] = (i >> a) & 1 ? 1.f : -1.f;
  FMcdGeometry* Hull = McdConvexMeshCreateHull(Framework, Cube, 9, 0.f);
  ASSERT_NE(Hull, nullptr);
  EXPECT_EQ(McdGeometryGetType(Hull), MCD_ConvexMesh);
  EXPECT_EQ(McdConvexMeshGetVertexCount(Hull), 8);
  EXPECT_GE(McdConvexMeshGetPolygonCount(Hull), 6);
  EXPECT_EQ(McdGeometryDestroy(Hull), 1);

  const float Flat[5][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {2, 5, 0, 0}};
  EXPECT_EQ(McdConvexMeshCreateHull(Framework, Flat, 5, 0.f), nullptr) << "coplanar";
  EXPECT_EQ(McdConvexMeshCreateHull(Framework, Cube, 3, 0.f), nullptr) << "three points";
  const float Line[4][4] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
  EXPECT_EQ(McdConvexMeshCreateHull(Framework, Line, 4, 0.f), nullptr) << "collinear";
  McdTerm(Framework);
}

// A model's world box covers every shape at its placement: an aggregate's
// elements at their own transforms within the model's, a turned box by its
// turned extents; the null geometry's box is empty.
TEST(KineticHullTest, ModelBoxesCoverEveryShapeAtItsPlacement) {
  FMcdFramework* Framework = McdInit(0, 0, 0, 1.f);
  McdNullRegisterType(Framework);
  struct FCase {
    const char* Name;
    FMcdGeometry* Geometry;
    float Min[3], Max[3];
  };
  // An aggregate: a 2 x 4 x 6 box at (10, 0, 0) turned 90 degrees about Z,
  // and a sphere of radius 1 at the origin.
  FMcdGeometry* Aggregate = McdAggregateCreate(Framework, 2);
  const MeMatrix4 Turned = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
  const MeMatrix4 Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  FMcdGeometry* Box = McdBoxCreate(Framework, 2, 4, 6);
  EXPECT_EQ(McdAggregateAddElement(Aggregate, Box, Turned), 0);
  EXPECT_EQ(McdAggregateAddElement(Aggregate, McdSphereCreate(Framework, 1), Identity), 1);
  FMcdGeometry* Spare = McdSphereCreate(Framework, 1);
  EXPECT_EQ(McdAggregateAddElement(Aggregate, Spare, Identity), -1) << "full";
  EXPECT_EQ(McdGeometryDestroy(Spare), 1);
  EXPECT_EQ(McdGeometryGetReferenceCount(Box), 1);
  FCase Cases[] = {
      {"aggregate", Aggregate, {-1, -1, 2}, {12, 1, 8}},
      {"cylinder", McdCylinderCreate(Framework, 1, 4), {-1, -1, 3}, {1, 1, 7}},
      {"capsule", McdSphylCreate(Framework, 1, 4), {-1, -1, 2}, {1, 1, 8}},
      {"null", McdNullGetGeometry(Framework), {3.402823e+38f, 3.402823e+38f, 3.402823e+38f},
       {-3.402823e+38f, -3.402823e+38f, -3.402823e+38f}},
  };
  // Every model sits at (0, 0, 5).
  MeMatrix4 At = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
  for (FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    FMcdModel* Model = McdModelCreate(C.Geometry);
    McdModelSetTransformPtr(Model, &At);
    float Min[3], Max[3];
    McdModelGetAABB(Model, Min, Max);
    for (int a = 0; a < 3; a++) {
      EXPECT_FLOAT_EQ(Min[a], C.Min[a]) << a;
      EXPECT_FLOAT_EQ(Max[a], C.Max[a]) << a;
    }
    McdModelDestroy(Model);
    if (McdGeometryGetType(C.Geometry) != MCD_Null && C.Geometry != Aggregate) {
      EXPECT_EQ(McdGeometryDestroy(C.Geometry), 1);
    }
  }
  // Removing an element drops its reference; destroying the aggregate drops
  // the rest.
  FMcdGeometry* Sphere = McdAggregateGetElementGeometry(Aggregate, 1);
  McdAggregateRemoveElement(Aggregate, 0);
  EXPECT_EQ(McdGeometryGetReferenceCount(Box), 0);
  EXPECT_EQ(McdAggregateGetElementGeometry(Aggregate, 0), nullptr);
  EXPECT_EQ(McdGeometryDestroy(Box), 1);
  EXPECT_EQ(McdGeometryDestroy(Aggregate), 1);
  EXPECT_EQ(McdGeometryGetReferenceCount(Sphere), 0);
  EXPECT_EQ(McdGeometryDestroy(Sphere), 1);
  McdTerm(Framework);
}

// An aggregate model keeps its placed elements and its box for its
// transform: moving the transform in place, or removing an element, gives
// the new ones, never the kept.
TEST(KineticHullTest, AggregateKeepsItsPlacementOnlyWhileNothingChanges) {
  FMcdFramework* Framework = McdInit(0, 0, 0, 1.f);
  FMcdGeometry* Aggregate = McdAggregateCreate(Framework, 2);
  const MeMatrix4 Offset = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
  FMcdGeometry* Box = McdBoxCreate(Framework, 2, 2, 2);
  FMcdGeometry* Sphere = McdSphereCreate(Framework, 1);
  McdAggregateAddElement(Aggregate, Box, Offset);
  const MeMatrix4 Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  McdAggregateAddElement(Aggregate, Sphere, Identity);
  FMcdModel* Model = McdModelCreate(Aggregate);
  MeMatrix4 At = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
  McdModelSetTransformPtr(Model, &At);
  struct FStep {
    const char* Name;
    float Z;           // the model's height
    bool bRemoveBox;   // element 0 taken out before the step
    float MinX, MaxX, MinZ, ElementZ;
  };
  const FStep Steps[] = {
      {"first", 5, false, -1, 11, 4, 5},
      {"again", 5, false, -1, 11, 4, 5},
      {"moved in place", 7, false, -1, 11, 6, 7},
      {"box removed", 7, true, -1, 1, 6, 7},
  };
  for (const FStep& S : Steps) {
    SCOPED_TRACE(S.Name);
    At[3][2] = S.Z;
    if (S.bRemoveBox)
      McdAggregateRemoveElement(Aggregate, 0);
    float Min[3], Max[3];
    McdModelGetAABB(Model, Min, Max);
    EXPECT_FLOAT_EQ(Min[0], S.MinX);
    EXPECT_FLOAT_EQ(Max[0], S.MaxX);
    EXPECT_FLOAT_EQ(Min[2], S.MinZ);
    MeMatrix4 Placed;
    ASSERT_EQ(McdModelGetPlacedElement(Model, 0, Placed), 1);
    EXPECT_FLOAT_EQ(Placed[3][0], 10.f);
    EXPECT_FLOAT_EQ(Placed[3][2], S.ElementZ);
  }
  MeMatrix4 Unused;
  EXPECT_EQ(McdModelGetPlacedElement(Model, 2, Unused), 0) << "past the elements";
  McdModelDestroy(Model);
  EXPECT_EQ(McdGeometryDestroy(Aggregate), 1);
  EXPECT_EQ(McdGeometryDestroy(Box), 1);
  EXPECT_EQ(McdGeometryDestroy(Sphere), 1);
  McdTerm(Framework);
}

// An aggregate model's element boxes are the boxes a model of each element
// gives at its placed transform, to the bit, and follow the transform; an
// empty slot, an aggregate element and an index past the elements have none.
TEST(KineticHullTest, AggregateElementBoxesAreTheElementModelsBoxes) {
  FMcdFramework* Framework = McdInit(0, 0, 0, 1.f);
  const float C = 0.8f, S = 0.6f;  // a turn about Z, so boxes grow along X and Y
  const MeMatrix4 Turned = {{C, S, 0, 0}, {-S, C, 0, 0}, {0, 0, 1, 0}, {0.3f, -7.1f, 2.5f, 1}};
  const MeMatrix4 Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  FMcdGeometry* Elements[] = {McdBoxCreate(Framework, 2, 3, 4), McdSphereCreate(Framework, 1.5f),
                              McdCylinderCreate(Framework, 0.7f, 3), McdSphylCreate(Framework, 0.4f, 2)};
  FMcdGeometry* Aggregate = McdAggregateCreate(Framework, 6);
  for (FMcdGeometry* Element : Elements)
    McdAggregateAddElement(Aggregate, Element, Turned);
  FMcdGeometry* Inner = McdAggregateCreate(Framework, 1);
  McdAggregateAddElement(Inner, Elements[0], Identity);
  McdAggregateAddElement(Aggregate, Inner, Identity);
  FMcdGeometry* Removed = McdSphereCreate(Framework, 1);
  McdAggregateAddElement(Aggregate, Removed, Identity);
  McdAggregateRemoveElement(Aggregate, 5);
  FMcdModel* Model = McdModelCreate(Aggregate);
  MeMatrix4 At = {{C, 0, -S, 0}, {0, 1, 0, 0}, {S, 0, C, 0}, {12.25f, 3.5f, -1.75f, 1}};
  McdModelSetTransformPtr(Model, &At);
  FMcdModel* Alone = McdModelCreate(Elements[0]);
  for (float Z : {-1.75f, 40.125f}) {
    At[3][2] = Z;
    for (int i = 0; i < 4; i++) {
      SCOPED_TRACE(i);
      MeMatrix4 Placed;
      ASSERT_EQ(McdModelGetPlacedElement(Model, i, Placed), 1);
      McdModelSetGeometry(Alone, Elements[i]);
      McdModelSetTransformPtr(Alone, &Placed);
      float Min[3], Max[3], AloneMin[3], AloneMax[3];
      ASSERT_EQ(McdModelGetPlacedElementBox(Model, i, Min, Max), 1);
      McdModelGetAABB(Alone, AloneMin, AloneMax);
      EXPECT_EQ(std::memcmp(Min, AloneMin, sizeof(Min)), 0);
      EXPECT_EQ(std::memcmp(Max, AloneMax, sizeof(Max)), 0);
    }
  }
  float Min[3] = {1, 2, 3}, Max[3] = {4, 5, 6};
  EXPECT_EQ(McdModelGetPlacedElementBox(Model, 4, Min, Max), 0) << "an aggregate element";
  EXPECT_EQ(McdModelGetPlacedElementBox(Model, 5, Min, Max), 0) << "an empty slot";
  EXPECT_EQ(McdModelGetPlacedElementBox(Model, 6, Min, Max), 0) << "past the elements";
  EXPECT_EQ(McdModelGetPlacedElementBox(Alone, 0, Min, Max), 0) << "not an aggregate";
  EXPECT_EQ(Min[0], 1.f);
  EXPECT_EQ(Max[2], 6.f);
  McdModelDestroy(Alone);
  McdModelDestroy(Model);
  EXPECT_EQ(McdGeometryDestroy(Aggregate), 1);
  EXPECT_EQ(McdGeometryDestroy(Inner), 1);
  for (FMcdGeometry* Element : Elements)
    EXPECT_EQ(McdGeometryDestroy(Element), 1);
  EXPECT_EQ(McdGeometryDestroy(Removed), 1);
  McdTerm(Framework);
}

}  // namespace

// The upright joint holds a tilted body's Z axis back towards world Z, and
// without rotation allowed also holds its turn about Z.
TEST_F(KineticKitTest, UprightJointTurnsATiltedBodyBackUp) {
  for (int bAllowRotate = 0; bAllowRotate < 2; bAllowRotate++) {
    SCOPED_TRACE(bAllowRotate ? "rotation allowed" : "rotation held");
    FKdtBody* Body = KdtBodyCreate(World);
    KdtBodyEnable(Body);
    // Tilted 0.3 radians about X, spinning about Z.
    KdtBodySetQuaternion(Body, std::cos(0.15f), std::sin(0.15f), 0, 0);
    KdtBodySetAngularVelocity(Body, 0, 0, 1.f);
    FKdtConstraint* Upright = KdtAngular3Create(World);
    KdtConstraintSetBodies(Upright, Body, nullptr);
    for (int Which = 0; Which < 2; Which++)
      KdtConstraintBodySetAxesRel(Upright, Which, 0, 0, 1, 1, 0, 0);
    KdtAngular3EnableRotation(Upright, bAllowRotate);
    KdtConstraintEnable(Upright);
    EXPECT_EQ(KdtBodyGetConstraintCount(Body), 1);
    for (int Step = 0; Step < 60; Step++)
      KdtWorldStep(World, 1.f / 30.f);
    MeMatrix4 TM;
    KdtBodyGetTransform(Body, TM);
    EXPECT_GT(TM[2][2], 0.999f) << "body Z along world Z";
    MeVector3 W;
    KdtBodyGetAngularVelocity(Body, W);
    if (bAllowRotate) {
      EXPECT_GT(W[2], 0.5f) << "still spinning about Z";
    } else {
      EXPECT_NEAR(W[2], 0.f, 0.05f) << "the turn is held";
    }
    KdtConstraintDisable(Upright);
    KdtConstraintDestroy(Upright);
    EXPECT_EQ(KdtBodyGetConstraintCount(Body), 0);
    KdtBodyDestroy(Body);
  }
}
