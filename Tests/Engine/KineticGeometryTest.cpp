// Collision geometry building on the fake kit (whose collision half is the
// kit's own): aggregates at a draw scale, hulls from BSP brushes and the
// destruction of kit geometries.
#include <gtest/gtest.h>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGeometry.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Model.h"
#include "Platform/Physics/KineticCollisionObjects.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/FakeKinetic/FakeKinetic.h"

namespace {

class KineticGeometryTest : public FEngineTest {
public:
  void SetUp() override {
    FEngineTest::SetUp();
    FFakeKinetic::Get().Reset();
    KInitGameKinetic();
  }
  void TearDown() override {
    KGData->bGameEnding = 1;
    KGData->ModelCount = KGData->GeometryCount = 0;
    KTermGameKinetic();
    FEngineTest::TearDown();
  }
  // A 2 x 2 x 2 box at (10, 0, 0) and a convex element: the unit cube's
  // corners from the origin up, plus a coplanar one (a square).
  static void Shapes(FKAggregateGeom& Geom) {
    FKBoxElem* Box = new (Geom.BoxElems) FKBoxElem();
    Box->X = Box->Y = Box->Z = 2.f;
    Box->TM.M[3][0] = 10.f;
    FKConvexElem* Cube = new (Geom.ConvexElems) FKConvexElem();
    for (INT i = 0; i < 8; i++)
      Cube->Vertices.AddItem(FVector(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    FKConvexElem* Square = new (Geom.ConvexElems) FKConvexElem();
    for (INT i = 0; i < 4; i++)
      Square->Vertices.AddItem(FVector(i & 1, (i >> 1) & 1, 0));
  }
};

// At a uniform scale the box grows and its place with it; at a non-uniform
// one the box is dropped and the hull scaled per axis; the coplanar element
// never gives a hull.
TEST_F(KineticGeometryTest, AggregateAtADrawScale) {
  FKAggregateGeom Geom;
  Shapes(Geom);
  FMcdGeometry* Uniform = KAggregateGeomInstance(&Geom, FVector(3, 3, 3), KGData->GeomManager, "Crate");
  ASSERT_NE(Uniform, nullptr);
  ASSERT_EQ(McdAggregateGetElementCount(Uniform), 2);
  EXPECT_EQ(KGData->GeometryCount, 3);
  const FMcdGeometry* Box = McdAggregateGetElementGeometry(Uniform, 0);
  ASSERT_EQ(McdGeometryGetType(Box), MCD_Box);
  EXPECT_EQ(Box->Size[0], 6.f);
  EXPECT_EQ(Box->Size[2], 6.f);
  MeMatrix4 TM;
  McdAggregateGetElementTransform(Uniform, 0, TM);
  EXPECT_EQ(TM[3][0], 30.f);
  EXPECT_EQ(McdGeometryGetType(McdAggregateGetElementGeometry(Uniform, 1)), MCD_ConvexMesh);

  FMcdGeometry* Stretched = KAggregateGeomInstance(&Geom, FVector(1, 2, 1), KGData->GeomManager, "Crate");
  ASSERT_NE(Stretched, nullptr);
  ASSERT_EQ(McdAggregateGetElementCount(Stretched), 1);
  const FMcdGeometry* Hull = McdAggregateGetElementGeometry(Stretched, 0);
  FLOAT MaxY = 0.f;
  for (const auto& V : Hull->HullVertices)
    MaxY = Max(MaxY, V[1]);
  EXPECT_EQ(MaxY, 2.f) << "twice as high along Y";
  EXPECT_EQ(KGData->GeometryCount, 5);

  for (FMcdGeometry* G : {Uniform, Stretched})
    KGMDestroyGeometry(KGData->GeomManager, G);
  EXPECT_EQ(KGData->GeometryCount, 0);

  // Nothing to build: a non-uniform scale without convex elements.
  Geom.ConvexElems.Empty();
  EXPECT_EQ(KAggregateGeomInstance(&Geom, FVector(1, 2, 1), KGData->GeomManager, "Crate"), nullptr);
  EXPECT_EQ(KGData->GeometryCount, 0);
}

// A referenced geometry stays until its last reference goes; the null
// geometry always stays.
TEST_F(KineticGeometryTest, DestroyWaitsForTheLastReference) {
  FKAggregateGeom Geom;
  Shapes(Geom);
  FMcdGeometry* Aggregate = KAggregateGeomInstance(&Geom, FVector(1, 1, 1), KGData->GeomManager, "Crate");
  McdGeometryIncrementReferenceCount(Aggregate);
  KGMDestroyGeometry(KGData->GeomManager, Aggregate);
  EXPECT_EQ(KGData->GeometryCount, 3);
  EXPECT_EQ(McdAggregateGetElementCount(Aggregate), 2);
  McdGeometryDecrementReferenceCount(Aggregate);
  KGMDestroyGeometry(KGData->GeomManager, Aggregate);
  EXPECT_EQ(KGData->GeometryCount, 0);
  KGMDestroyGeometry(KGData->GeomManager, McdNullGetGeometry(KGData->Framework));
  EXPECT_NE(McdNullGetGeometry(KGData->Framework), nullptr);
}

// A cube brush gives one hull of its 8 corners (kit units from the pivot);
// an L of two boxes gives one hull per convex piece.
TEST_F(KineticGeometryTest, BrushesGiveOneHullPerConvexRegion) {
  struct FCase {
    const char* Name;
    std::vector<FBox> Solids;
    INT Hulls;
  } Cases[] = {
      {"cube", {FBox(FVector(-50, -50, -50), FVector(50, 50, 50))}, 1},
      {"L", {FBox(FVector(0, 0, 0), FVector(100, 50, 50)), FBox(FVector(0, 50, 0), FVector(50, 150, 50))}, 2},
  };
  for (const FCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    FModelBuilder Builder;
    for (const FBox& Box : C.Solids)
      Builder.AddSolid(Box);
    UModel* Model = (UModel*)Make(UModel::StaticClass());
    Builder.Build(Model);
    FKAggregateGeom Geom;
    KModelToHulls(&Geom, Model, FVector(0, 0, 0));
    ASSERT_EQ(Geom.ConvexElems.Num(), C.Hulls);
    for (INT h = 0; h < Geom.ConvexElems.Num(); h++) {
      const FKConvexElem& Hull = Geom.ConvexElems(h);
      EXPECT_EQ(Hull.Vertices.Num(), 8) << h;
      EXPECT_GE(Hull.Planes.Num(), 4) << h;
      for (INT v = 0; v < Hull.Vertices.Num(); v++) {
        const FVector P = Hull.Vertices(v) * 50.f;
        bool bCorner = false;
        for (const FBox& Box : C.Solids)
          for (INT i = 0; i < 8; i++) {
            const FVector Corner(i & 1 ? Box.Max.X : Box.Min.X, i & 2 ? Box.Max.Y : Box.Min.Y,
                                 i & 4 ? Box.Max.Z : Box.Min.Z);
            bCorner |= (Corner - P).Size() < 0.01f;
          }
        EXPECT_TRUE(bCorner) << "vertex " << v << " of hull " << h;
      }
    }
  }
}

// Planes that bound only a flat slab (a floor and its own flip) give no
// element.
TEST_F(KineticGeometryTest, AFlatRegionGivesNoElement) {
  UModel* Model = (UModel*)Make(UModel::StaticClass());
  TArray<FPlane> Planes;
  Planes.AddItem(FPlane(0, 0, 1, 0));
  Planes.AddItem(FPlane(0, 0, -1, 0));
  for (INT a = 0; a < 2; a++)
    for (FLOAT Sign : {1.f, -1.f}) {
      FVector N(0, 0, 0);
      (a ? N.Y : N.X) = Sign;
      Planes.AddItem(FPlane(N, 10.f));
    }
  FKAggregateGeom Geom;
  FVector Pivot(0, 0, 0);
  AddConvexPrim(&Geom, Planes, Model, Pivot);
  EXPECT_EQ(Geom.ConvexElems.Num(), 0);
  TArray<FVector> Points;
  AddVertexIfNotPresent(Points, FVector(1, 1, 1));
  AddVertexIfNotPresent(Points, FVector(1.005f, 1, 1));
  AddVertexIfNotPresent(Points, FVector(1.02f, 1, 1));
  EXPECT_EQ(Points.Num(), 2);
}

}  // namespace

namespace {

struct FSafeSphereCase {
  const char* Shape;
  FMcdGeometry* (*Make)(FMcdFramework*);
  std::vector<FLOAT> ZCentres;  // along the long axis, in order
  FLOAT Radius;
};

} // namespace

// A long box gets up to three spheres of its smallest side's diameter along
// its longest axis; a cylinder flatter than it is wide, none.
TEST_F(KineticGeometryTest, SafeSpheresAlongThePrimitivesLongAxis) {
  const FSafeSphereCase Cases[] = {
      {"1 x 2 x 8 box", [](FMcdFramework* F) { return McdBoxCreate(F, 1.f, 2.f, 8.f); }, {-3.5f, 0.f, 3.5f}, 0.5f},
      {"2 x 2 x 3 box", [](FMcdFramework* F) { return McdBoxCreate(F, 2.f, 2.f, 3.f); }, {0.f}, 1.f},
      {"flat cylinder", [](FMcdFramework* F) { return McdCylinderCreate(F, 2.f, 1.f); }, {}, 0.f},
      {"capsule", [](FMcdFramework* F) { return McdSphylCreate(F, 1.f, 2.f); }, {-1.f, 1.f}, 1.f},
  };
  for (const FSafeSphereCase& Case : Cases) {
    FMcdGeometry* Geometry = Case.Make(KGData->Framework);
    TArray<FSphere> Spheres;
    FindGeometrySafeSpheres(Geometry, Spheres);
    ASSERT_EQ(Spheres.Num(), (INT)Case.ZCentres.size()) << Case.Shape;
    for (INT i = 0; i < Spheres.Num(); i++) {
      EXPECT_FLOAT_EQ(Spheres(i).Z, Case.ZCentres[i]) << Case.Shape;
      EXPECT_FLOAT_EQ(Spheres(i).X, 0.f) << Case.Shape;
      EXPECT_FLOAT_EQ(Spheres(i).W, Case.Radius) << Case.Shape;
    }
    McdGeometryDestroy(Geometry);
  }
}

// A width of 0 would divide to infinity before the conversion to a count.
TEST_F(KineticGeometryTest, FitSpheresWithNoWidthGivesNone) {
  TArray<FSphere> Spheres;
  FitSpheres(FVector(0.f, 0.f, 1.f), 8.f, 0.f, Spheres);
  FitSpheres(FVector(0.f, 0.f, 1.f), 0.f, 0.f, Spheres);
  EXPECT_EQ(Spheres.Num(), 0);
}

// A body's model keeps the spheres of its aggregate's primitive elements,
// placed by each element; convex elements add none.
TEST_F(KineticGeometryTest, ModelSafeSpheresFollowTheElements) {
  FMcdGeometry* Aggregate = McdAggregateCreate(KGData->Framework, 2);
  MeMatrix4 TM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 0, 0, 1}};
  McdAggregateAddElement(Aggregate, McdBoxCreate(KGData->Framework, 1.f, 2.f, 8.f), TM);
  const float Points[8][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0},
                              {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 1, 0}};
  McdAggregateAddElement(Aggregate, McdConvexMeshCreateHull(KGData->Framework, Points, 8, 0.f), TM);
  FMcdModel* Model = McdModelCreate(Aggregate);
  KineticModelUserData Data;
  McdModelSetUserData(Model, &Data);
  KCalcModelSafeTimeSpheres(Model);
  ASSERT_EQ(Data.SafeTimeSpheres.Num(), 3);
  EXPECT_FLOAT_EQ(Data.SafeTimeSpheres(0).X, 5.f);
  EXPECT_FLOAT_EQ(Data.SafeTimeSpheres(0).Z, -3.5f);
  EXPECT_FLOAT_EQ(Data.SafeTimeSpheres(2).Z, 3.5f);
  McdModelDestroy(Model);
  KGMDestroyGeometry(nullptr, Aggregate);
}

class KActorSpawnTest : public FEngineLevelTest {};

// A spawned rigid-body actor gets plain parameters; a constraint none.
TEST_F(KActorSpawnTest, ASpawnedKActorGetsParametersAConstraintNone) {
  AActor* Crate = Place(AKActor::StaticClass(), "Crate", FVector(0, 0, 0));
  AActor* Joint = Place(AKBSJoint::StaticClass(), "Joint", FVector(0, 0, 0));
  Crate->Spawned();
  Joint->Spawned();
  ASSERT_NE(Crate->RigidBodyParams, nullptr);
  EXPECT_EQ(Crate->RigidBodyParams->GetClass(), UKineticParams::StaticClass());
  EXPECT_EQ(Crate->RigidBodyParams->GetOuter(), Crate->GetOuter());
  EXPECT_EQ(Joint->RigidBodyParams, nullptr);
}
