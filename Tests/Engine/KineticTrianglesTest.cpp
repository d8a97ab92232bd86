// The world's triangles for the physics kit's triangle lists: the sphere
// check and the BSP polygons touching a sphere.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Model.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

TEST(KineticTrianglesTest, SpheresOverlapOnlyBelowTheRadiusSum) {
  const FSphere A(FVector(0.f, 0.f, 0.f), 1.f);
  struct Case {
    FSphere B;
    bool bOverlap;
  } Cases[] = {{FSphere(FVector(1.5f, 0.f, 0.f), 1.f), true},
               {FSphere(FVector(2.f, 0.f, 0.f), 1.f), false},
               {FSphere(FVector(0.f, 0.f, 3.f), 2.5f), true},
               {FSphere(FVector(0.f, 3.f, 0.f), 1.9f), false}};
  for (const Case& C : Cases) {
    EXPECT_EQ(KSphereCheck(&A, &C.B) != 0, C.bOverlap) << C.B.X << " " << C.B.Y << " " << C.B.Z << " " << C.B.W;
    EXPECT_EQ(KSphereCheck(&C.B, &A) != 0, C.bOverlap);
  }
}

class KineticBSPTrianglesTest : public FEngineTest {
public:
  UModel* Model = nullptr;
  _KineticTriListData* Data = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Model = (UModel*)Make(UModel::StaticClass());
    Data = new _KineticTriListData;
    KineticTriListDataInit(Data);
  }
  void TearDown() override {
    delete Data;
    FEngineTest::TearDown();
  }
  // A node on the plane Z = Height facing up whose polygon has Corners (X, Y)
  // (counter-clockwise from above) on a surface of its own with Flags.
  INT AddPolygon(FLOAT Height, std::vector<std::pair<FLOAT, FLOAT>> Corners, DWORD Flags = 0) {
    FBspSurf Surf{};
    Surf.PolyFlags = Flags;
    const INT iSurf = Model->Surfs.AddItem(Surf);
    FBspNode Node{};
    Node.Plane = FPlane(0.f, 0.f, 1.f, Height);
    Node.iSurf = iSurf;
    Node.iBack = Node.iFront = Node.iPlane = Node.iCollisionBound = INDEX_NONE;
    Node.iVertPool = Model->Verts.Num();
    Node.NumVertices = BYTE(Corners.size());
    std::vector<FVector> Points;
    for (const auto& C : Corners) {
      Points.push_back(FVector(C.first, C.second, Height));
      FVert Vert{};
      Vert.pVertex = Model->Points.AddItem(Points.back());
      Vert.iSide = INDEX_NONE;
      Model->Verts.AddItem(Vert);
    }
    Node.BoundingSphere = FSphere(Points.data(), INT(Points.size()));
    return Model->Nodes.AddItem(Node);
  }
  static std::vector<std::pair<FLOAT, FLOAT>> Pentagon(FLOAT X = 0.f) {
    return {{X, 0.f}, {X + 100.f, 0.f}, {X + 150.f, 80.f}, {X + 50.f, 150.f}, {X - 50.f, 80.f}};
  }
};

TEST_F(KineticBSPTrianglesTest, PolygonsBecomeFansInKitUnits) {
  const FSphere Near(FVector(50.f, 50.f, 20.f), 40.f);
  struct Case {
    const char* Name;
    std::vector<std::pair<FLOAT, FLOAT>> Corners;
    DWORD Flags;
    FSphere Sphere;
    INT Triangles, Vertices, Normals;
  } Cases[] = {
      {"five vertices", Pentagon(), 0, Near, 3, 5, 1},
      {"a vertex on an edge", {{0.f, 0.f}, {100.f, 0.f}, {200.f, 0.f}, {200.f, 200.f}, {0.f, 200.f}}, 0, Near, 2, 5, 1},
      {"not solid", Pentagon(), PF_NotSolid, Near, 0, 0, 0},
      {"sphere in front", Pentagon(), 0, FSphere(FVector(50.f, 50.f, 100.f), 40.f), 0, 0, 0},
      {"sphere on the plane, beside", Pentagon(), 0, FSphere(FVector(900.f, 0.f, 0.f), 40.f), 0, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Model->Nodes.Empty();
    Model->Verts.Empty();
    Model->Points.Empty();
    Model->Surfs.Empty();
    KineticTriListDataInit(Data);
    AddPolygon(0.f, C.Corners, C.Flags);
    KAddBSPTriangles(Model, 0, &C.Sphere, Data);
    ASSERT_EQ(Data->NumUserTriangles, C.Triangles);
    EXPECT_EQ(Data->NumTriVertices, C.Vertices);
    EXPECT_EQ(Data->NumTriNormals, C.Normals);
    for (INT t = 0; t < C.Triangles; t++) {
      const FMcdUserTriangle& T = Data->UserTriangles[t];
      EXPECT_EQ(T.Flags, 1);
      EXPECT_EQ(T.Normal, reinterpret_cast<MeVector3*>(Data->TriNormals[0]));
      EXPECT_FLOAT_EQ((*T.Normal)[2], 1.f);
      EXPECT_EQ(T.Vertices[0], reinterpret_cast<MeVector3*>(Data->TriVertices[0]));
      EXPECT_EQ(T.Surface, &Data->TriSurfaces[t]);
      EXPECT_FLOAT_EQ(Data->TriSurfaces[t].FrictionScale, 1.f);
      EXPECT_FLOAT_EQ(Data->TriSurfaces[t].RestitutionScale, 1.f);
    }
    if (C.Vertices) {
      EXPECT_FLOAT_EQ(Data->TriVertices[1][0], C.Corners[1].first * 0.02f);
      EXPECT_FLOAT_EQ(Data->TriVertices[1][1], C.Corners[1].second * 0.02f);
    }
  }
}

TEST_F(KineticBSPTrianglesTest, CoplanarNodesChildrenAndFullRecords) {
  // Two coplanar polygons on Z = 0 linked through iPlane, and a back child on
  // Z = -30 that the sphere also reaches.
  const INT First = AddPolygon(0.f, Pentagon());
  const INT Second = AddPolygon(0.f, Pentagon(60.f));
  const INT Below = AddPolygon(-30.f, Pentagon());
  Model->Nodes(First).iPlane = Second;
  Model->Nodes(First).iBack = Below;
  const FSphere Sphere(FVector(50.f, 50.f, 0.f), 40.f);
  KAddBSPTriangles(Model, First, &Sphere, Data);
  EXPECT_EQ(Data->NumUserTriangles, 9);
  EXPECT_EQ(Data->NumTriVertices, 15);
  EXPECT_EQ(Data->NumTriNormals, 3);
  EXPECT_FLOAT_EQ(Data->TriVertices[10][2], -30.f * 0.02f);

  // No room for a polygon's five vertices: the walk ends there, keeping
  // what came before.
  KineticTriListDataInit(Data);
  Data->NumTriVertices = 1533;
  KAddBSPTriangles(Model, First, &Sphere, Data);
  EXPECT_EQ(Data->NumUserTriangles, 0);
  EXPECT_EQ(Data->NumTriVertices, 1533);
  // Room for one more triangle: the second polygon's fan stops after one,
  // and its vertices and normal stay counted since that triangle uses them.
  KineticTriListDataInit(Data);
  Data->NumUserTriangles = 508;
  KAddBSPTriangles(Model, First, &Sphere, Data);
  EXPECT_EQ(Data->NumUserTriangles, 512);
  EXPECT_EQ(Data->NumTriVertices, 10);
  EXPECT_EQ(Data->NumTriNormals, 2);
  EXPECT_EQ(Data->UserTriangles[511].Vertices[0], reinterpret_cast<MeVector3*>(Data->TriVertices[5]));
}

}  // namespace
