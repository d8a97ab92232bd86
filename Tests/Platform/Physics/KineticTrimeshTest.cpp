// Shapes against triangle lists on ODE: spheres, capsules and convex meshes
// tested per one-sided triangle, cylinders through an ODE trimesh.
#include "Platform/Physics/KineticKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The second model is a triangle list whose generator answers Answer; the
// first a shape placed at its own transform.
class KineticTrimeshTest : public ::testing::Test {
protected:
  static inline std::vector<FMcdUserTriangle>* Answer = nullptr;
  static inline FMcdGeometry* AnsweringList = nullptr;
  static inline float AskedRadius = 0;
  static int Generate(FMcdModelPair*, FMcdUserTriangle*, float*, float Radius, int) {
    AskedRadius = Radius;
    McdTriangleListSetTriangles(AnsweringList, Answer->data(), (int)Answer->size());
    return (int)Answer->size();
  }

  void SetUp() override {
    Framework = McdInit(0, 0, 0, 0.95f);
    McdPrimitivesRegisterTypes(Framework);
    McdConvexMeshRegisterType(Framework);
    const MeVector3 Lo = {-100, -100, -100}, Hi = {100, 100, 100};
    AnsweringList = McdTriangleListCreate(Framework, Lo, Hi, 512, Generate);
    List = McdModelCreate(AnsweringList);
    McdModelSetTransformPtr(List, &ListTM);
    Answer = &Triangles;
  }
  void TearDown() override {
    if (Shape)
      Drop(Shape);
    Drop(List);
    McdTerm(Framework);
  }
  static void Drop(FMcdModel* Model) {
    FMcdGeometry* Geometry = McdModelGetGeometry(Model);
    McdModelDestroy(Model);
    McdGeometryDestroy(Geometry);
  }
  // The shape at (0, 0, Z), its axis along X when bLying.
  void Put(FMcdGeometry* Geometry, float Z, bool bLying = false) {
    if (Shape)
      Drop(Shape);
    const MeMatrix4 Upright = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, Z, 1}};
    const MeMatrix4 Lying = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, Z, 1}};
    std::memcpy(ShapeTM, bLying ? Lying : Upright, sizeof(MeMatrix4));
    Shape = McdModelCreate(Geometry);
    McdModelSetTransformPtr(Shape, &ShapeTM);
  }
  // Upward triangles at height Z: one reaching Size around the origin, or
  // (bSquare) two making a square of side 2 Size.
  void Ground(float Size, float Z, bool bSquare = false) {
    Triangles.clear();
    NumPoints = 0;
    auto Add = [&](std::array<float, 2> A, std::array<float, 2> B, std::array<float, 2> C) {
      FMcdUserTriangle T;
      T.Vertices[0] = Point(A[0], A[1], Z);
      T.Vertices[1] = Point(B[0], B[1], Z);
      T.Vertices[2] = Point(C[0], C[1], Z);
      T.Normal = Point(0, 0, 1);
      T.Surface = &Surface;
      T.Flags = 1;
      Triangles.push_back(T);
    };
    if (bSquare) {
      Add({-Size, -Size}, {Size, -Size}, {Size, Size});
      Add({-Size, -Size}, {Size, Size}, {-Size, Size});
    } else {
      Add({-Size, -Size}, {Size, -Size}, {0, Size});
    }
  }
  MeVector3* Point(float X, float Y, float Z) {
    Points[NumPoints] = {X, Y, Z};
    return reinterpret_cast<MeVector3*>(Points[NumPoints++].data());
  }
  int Intersect(FMcdIntersectResult& Result) {
    FMcdModelPair Pair{Shape, List, {0, 0}, nullptr, nullptr};
    Result.Pair = &Pair;
    return McdTriangleListIntersect(&Pair, &Result);
  }
  static FMcdGeometry* Cube(FMcdFramework* F, float Half) {
    float Corners[8][4];
    for (int i = 0; i < 8; i++) {
      Corners[i][0] = (i & 1) ? Half : -Half;
      Corners[i][1] = (i & 2) ? Half : -Half;
      Corners[i][2] = (i & 4) ? Half : -Half;
      Corners[i][3] = 0;
    }
    return McdConvexMeshCreateHull(F, Corners, 8, 0);
  }

  FMcdFramework* Framework = nullptr;
  FMcdModel* List = nullptr;
  FMcdModel* Shape = nullptr;
  MeMatrix4 ShapeTM;
  MeMatrix4 ListTM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  std::vector<FMcdUserTriangle> Triangles;
  std::vector<std::array<float, 3>> Points = std::vector<std::array<float, 3>>(64);
  int NumPoints = 0;
  int Surface = 0;
};

TEST_F(KineticTrimeshTest, ShapesTouchTheFrontsOfTheTriangles) {
  // The pair's tolerance is 0.01.
  struct Case {
    const char* Name;
    FMcdGeometry* (*Make)(FMcdFramework*);
    float Z;
    bool bLying;
    float Size, GroundZ;
    bool bSquare;
    int MinContacts, MaxContacts;
    float Separation;  // of every contact; NAN: not checked
    bool bFace;
  } Cases[] = {
      {"sphere sunk 0.01", [](FMcdFramework* F) { return McdSphereCreate(F, 0.5f); }, 0.49f, false, 10, 0, false, 1, 1,
       -0.01f, true},
      {"sphere hovering within the tolerance", [](FMcdFramework* F) { return McdSphereCreate(F, 0.5f); }, 0.505f,
       false, 10, 0, false, 1, 1, 0.005f, true},
      {"sphere beyond the tolerance", [](FMcdFramework* F) { return McdSphereCreate(F, 0.5f); }, 0.6f, false, 10, 0,
       false, 0, 0, 0, true},
      {"sphere centre behind the triangle", [](FMcdFramework* F) { return McdSphereCreate(F, 0.5f); }, -0.1f, false,
       10, 0, false, 1, 1, -0.6f, true},
      {"sphere wholly behind", [](FMcdFramework* F) { return McdSphereCreate(F, 0.5f); }, -0.7f, false, 10, 0, false,
       0, 0, 0, true},
      {"capsule lying flat", [](FMcdFramework* F) { return McdSphylCreate(F, 0.5f, 2); }, 0.45f, true, 10, 0, false,
       2, 2, -0.05f, true},
      {"capsule standing", [](FMcdFramework* F) { return McdSphylCreate(F, 0.5f, 2); }, 1.45f, false, 10, 0, false,
       1, 1, -0.05f, true},
      {"cylinder on its end", [](FMcdFramework* F) { return McdCylinderCreate(F, 1, 2); }, 0.95f, false, 10, 0, true,
       1, 16, -0.05f, true},
      {"convex cube sunk 0.02", [](FMcdFramework* F) { return Cube(F, 0.5f); }, 0.48f, false, 10, 0, false, 4, 4,
       -0.02f, true},
      {"convex cube over a small triangle", [](FMcdFramework* F) { return Cube(F, 0.5f); }, 0.48f, false, 0.1f, 0,
       false, 3, 3, -0.02f, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Put(C.Make(Framework), C.Z, C.bLying);
    Ground(C.Size, C.GroundZ, C.bSquare);
    FMcdContact Contacts[32];
    FMcdIntersectResult Result{nullptr, Contacts, 32, -1, -1, {9, 9, 9}};
    EXPECT_EQ(Intersect(Result), C.MaxContacts > 0);
    EXPECT_GE(Result.ContactCount, C.MinContacts);
    EXPECT_LE(Result.ContactCount, C.MaxContacts);
    for (int n = 0; n < Result.ContactCount; n++) {
      EXPECT_NEAR(Contacts[n].Normal[2], 1.f, 1e-4f);
      EXPECT_NEAR(Contacts[n].Separation, C.Separation, 1e-3f);
      EXPECT_EQ(Contacts[n].Dims, C.bFace ? 0x0202 : 0);
      EXPECT_EQ(Contacts[n].Element1, nullptr);
      EXPECT_EQ(Contacts[n].Element2, &Surface);
      EXPECT_NEAR(Contacts[n].Position[2], C.GroundZ, 0.06f);
    }
    if (C.MaxContacts) {
      EXPECT_NEAR(Result.Normal[2], 1.f, 1e-4f);
    }
  }
}

TEST_F(KineticTrimeshTest, EdgesPushAlongTheWayOutAndTheRoomBoundsTheContacts) {
  // A ball beside the triangle's corner at (-1, -1): the normal points from
  // the corner to the centre, not a face contact.
  Put(McdSphereCreate(Framework, 0.5f), 0.f);
  ShapeTM[3][0] = -1.3f;
  ShapeTM[3][1] = -1.3f;
  Ground(1.f, 0.f);
  FMcdContact Contacts[8];
  FMcdIntersectResult Result{nullptr, Contacts, 8, 0, 0, {0, 0, 0}};
  ASSERT_EQ(Intersect(Result), 1);
  ASSERT_EQ(Result.ContactCount, 1);
  EXPECT_EQ(Contacts[0].Dims, 0);
  EXPECT_NEAR(Contacts[0].Normal[0], -std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(Contacts[0].Separation, 0.3f * std::sqrt(2.f) - 0.5f, 1e-4f);
  // The generator is asked around the shape with its reach and the tolerance.
  EXPECT_NEAR(AskedRadius, 0.51f, 1e-5f);

  // The flat capsule has two contacts; room for one keeps one.
  Put(McdSphylCreate(Framework, 0.5f, 2), 0.45f, true);
  Ground(10.f, 0.f);
  Result.Capacity = 1;
  EXPECT_EQ(Intersect(Result), 1);
  EXPECT_EQ(Result.ContactCount, 1);
  // The list moved up by 0.5 leaves the capsule's axis 0.05 behind the
  // front: pushed out by 0.55.
  ListTM[3][2] = 0.5f;
  Result.Capacity = 8;
  EXPECT_EQ(Intersect(Result), 1);
  EXPECT_NEAR(Contacts[0].Separation, -0.55f, 1e-4f);
}

}  // namespace
