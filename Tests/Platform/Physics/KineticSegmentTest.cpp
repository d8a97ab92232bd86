// The kit's segment query on every shape an asset part can have: hits with
// their point, normal and distance, misses, segments that only touch a
// surface, segments that start inside, a model placed by its transform and
// a model that follows its body.
#include "Platform/Physics/KineticKit.h"
#include "Platform/Physics/KineticSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cctype>
#include <functional>
#include <string>

namespace {

// One component of an octahedron face's unit normal, since each face leans equally towards three
// axes. The surface is |x| + |y| + |z| = 1, so at y = z = 0.2 a segment along X enters at x =
// -0.6, which is 2.4 from a start at x = -3.
constexpr float InvRoot3 = 0.57735027f;

// A convex octahedron with corners one unit out along each axis, and a
// convex cube two units wide.
FMcdGeometry* MakeOctahedron(FMcdFramework* Framework) {
  // Each corner takes four floats; the fourth stays 0 here and in the cube below.
  const float Corners[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
  return McdConvexMeshCreateHull(Framework, Corners, 6, 0.f);
}
FMcdGeometry* MakeHullCube(FMcdFramework* Framework) {
  float Corners[8][4] = {};
  // Bits 0, 1 and 2 of i choose the signs of x, y and z, so the eight values give eight different
  // corners: i = 5 is binary 101 and gives (1, -1, 1).
  for (int i = 0; i < 8; i++)
    for (int a = 0; a < 3; a++)
      Corners[i][a] = (i >> a) & 1 ? 1.f : -1.f;
  return McdConvexMeshCreateHull(Framework, Corners, 8, 0.f);
}

// One row of the table. A row with bHit false leaves the last three fields zero, and the test does
// not compare them.
struct FSegmentCase {
  const char* Name;
  // Builds the geometry inside the test, because the framework it needs exists only once SetUp has
  // run.
  std::function<FMcdGeometry*(FMcdFramework*)> Make;
  bool bTurned;  // the model turned 90 degrees about Z (its X along world Y) at (10, 0, 0)
  MeVector3 Start, End;
  bool bHit;
  // For a segment that starts inside the shape the expected point is the start itself, the normal
  // is the segment's direction reversed and the distance is 0.
  MeVector3 Point, Normal;
  float Distance;
};

// These four fix the dimensions, so that a row can name its shape by a function of the type Make
// takes.
FMcdGeometry* Sphere(FMcdFramework* F) { return McdSphereCreate(F, 1.f); }
FMcdGeometry* Box(FMcdFramework* F) { return McdBoxCreate(F, 2.f, 4.f, 6.f); }
FMcdGeometry* Cylinder(FMcdFramework* F) { return McdCylinderCreate(F, 1.f, 4.f); }
FMcdGeometry* Capsule(FMcdFramework* F) { return McdSphylCreate(F, 1.f, 2.f); }

// Sphere of radius 1; box 2 x 4 x 6; cylinder of radius 1, 4 long; capsule
// of radius 1 whose caps' centres are 2 apart (it reaches z = +-2); all
// about Z and centred on the model.
const FSegmentCase Cases[] = {
    {"sphere hit", Sphere, false, {-3, 0, 0}, {3, 0, 0}, true, {-1, 0, 0}, {-1, 0, 0}, 2.f},
    {"sphere miss", Sphere, false, {-3, 1.5f, 0}, {3, 1.5f, 0}, false, {}, {}, 0.f},
    {"sphere grazed", Sphere, false, {-2, 1, 0}, {2, 1, 0}, true, {0, 1, 0}, {0, 1, 0}, 2.f},
    {"sphere entered", Sphere, false, {0.5f, 0, 0}, {3, 0, 0}, true, {0.5f, 0, 0}, {-1, 0, 0}, 0.f},
    {"sphere not reached", Sphere, false, {-3, 0, 0}, {-1.5f, 0, 0}, false, {}, {}, 0.f},
    {"sphere behind", Sphere, false, {-3, 0, 0}, {-6, 0, 0}, false, {}, {}, 0.f},
    {"box hit from above", Box, false, {0.5f, 0.5f, 10}, {0.5f, 0.5f, -10}, true, {0.5f, 0.5f, 3}, {0, 0, 1}, 7.f},
    {"box miss", Box, false, {2, 0, 10}, {2, 0, -10}, false, {}, {}, 0.f},
    {"box grazed along a face", Box, false, {-5, 2, 0}, {5, 2, 0}, true, {-1, 2, 0}, {-1, 0, 0}, 4.f},
    {"box entered", Box, false, {0, 0, 0}, {5, 0, 0}, true, {0, 0, 0}, {-1, 0, 0}, 0.f},
    {"box turned and moved", Box, true, {10, -5, 0}, {10, 5, 0}, true, {10, -1, 0}, {0, -1, 0}, 4.f},
    {"box turned, missed where unturned it is hit", Box, true, {5, 1.5f, 0}, {15, 1.5f, 0}, false, {}, {}, 0.f},
    {"cylinder side", Cylinder, false, {-3, 0, 0}, {3, 0, 0}, true, {-1, 0, 0}, {-1, 0, 0}, 2.f},
    {"cylinder cap", Cylinder, false, {0.5f, 0, 5}, {0.5f, 0, -5}, true, {0.5f, 0, 2}, {0, 0, 1}, 3.f},
    {"cylinder passed above", Cylinder, false, {-3, 0, 2.5f}, {3, 0, 2.5f}, false, {}, {}, 0.f},
    {"cylinder grazed", Cylinder, false, {-2, 1, 0}, {2, 1, 0}, true, {0, 1, 0}, {0, 1, 0}, 2.f},
    {"cylinder entered", Cylinder, false, {0, 0, 1.9f}, {0, 0, 5}, true, {0, 0, 1.9f}, {0, 0, -1}, 0.f},
    {"capsule side", Capsule, false, {-3, 0, 0.5f}, {3, 0, 0.5f}, true, {-1, 0, 0.5f}, {-1, 0, 0}, 2.f},
    {"capsule cap", Capsule, false, {0, 0, 5}, {0, 0, -5}, true, {0, 0, 2}, {0, 0, 1}, 3.f},
    {"capsule's round end missed", Capsule, false, {0.9f, -3, 1.9f}, {0.9f, 3, 1.9f}, false, {}, {}, 0.f},
    {"capsule cap grazed", Capsule, false, {-2, 0, 2}, {2, 0, 2}, true, {0, 0, 2}, {0, 0, 1}, 2.f},
    {"capsule entered", Capsule, false, {0, 0, 1.5f}, {0, 5, 1.5f}, true, {0, 0, 1.5f}, {0, -1, 0}, 0.f},
    {"convex face", MakeOctahedron, false, {-3, 0.2f, 0.2f}, {3, 0.2f, 0.2f}, true, {-0.6f, 0.2f, 0.2f},
     {-InvRoot3, InvRoot3, InvRoot3}, 2.4f},
    {"convex miss", MakeOctahedron, false, {-3, 0.6f, 0.6f}, {3, 0.6f, 0.6f}, false, {}, {}, 0.f},
    {"convex entered", MakeOctahedron, false, {0, 0, 0}, {0, 0, 3}, true, {0, 0, 0}, {0, 0, -1}, 0.f},
    {"convex grazed along a face", MakeHullCube, false, {-3, 1, 0}, {3, 1, 0}, true, {-1, 1, 0}, {-1, 0, 0}, 2.f},
    {"convex turned and moved", MakeHullCube, true, {10, 5, 0.5f}, {10, -5, 0.5f}, true, {10, 1, 0.5f}, {0, 1, 0},
     4.f},
};

// Gives each test a framework of its own with the primitive and convex types registered. What a
// test makes from it must be destroyed before the test returns, because TearDown ends the
// framework.
class KineticSegmentTest : public ::testing::TestWithParam<FSegmentCase> {
protected:
  void SetUp() override {
    Framework = McdInit(0, 0, 0, 1.f);
    McdPrimitivesRegisterTypes(Framework);
    McdConvexMeshRegisterType(Framework);
  }
  void TearDown() override { McdTerm(Framework); }
  FMcdFramework* Framework = nullptr;
};

// Makes the row's shape, places it if asked, and compares the answer with the row to within 1e-5.
TEST_P(KineticSegmentTest, FindsTheFirstPointOnTheShape) {
  const FSegmentCase& C = GetParam();
  FMcdGeometry* Geometry = C.Make(Framework);
  ASSERT_NE(Geometry, nullptr);
  FMcdModel* Model = McdModelCreate(Geometry);
  // Rows 0 to 2 are the model's axes in the world and row 3 is its position. The box of half sizes
  // 1, 2 and 3 then spans x 8 to 12 and y -1 to 1, so a segment going up from y = -5 meets it
  // after 4, and one at y = 1.5 misses it although the unturned box reaches y = 2. The model is
  // given the matrix by pointer, so it is declared where it outlives the model.
  MeMatrix4 TM = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}};
  if (C.bTurned)
    McdModelSetTransformPtr(Model, &TM);
  FMcdSegmentHit Hit{};
  const int bHit = McdModelSegmentIntersect(Model, C.Start, C.End, &Hit);
  EXPECT_EQ(bHit != 0, C.bHit);
  // When hit and miss disagree the line above has already failed, and comparing the fields would
  // just add noise.
  if (bHit && C.bHit) {
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(Hit.Point[j], C.Point[j], 1e-5f) << "point " << j;
      EXPECT_NEAR(Hit.Normal[j], C.Normal[j], 1e-5f) << "normal " << j;
    }
    EXPECT_NEAR(Hit.Distance, C.Distance, 1e-5f);
  }
  // The model goes before the geometry it was made from.
  McdModelDestroy(Model);
  McdGeometryDestroy(Geometry);
}

INSTANTIATE_TEST_SUITE_P(Shapes, KineticSegmentTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<FSegmentCase>& Info) {
                           std::string Name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so spaces and punctuation are dropped. Two rows must still
                           // differ after that, or their names collide. The cast keeps a negative
                           // char out of isalnum, where it would be undefined.
                           for (const char* p = Info.param.Name; *p; p++)
                             if (std::isalnum((unsigned char)*p))
                               Name += *p;
                           return Name;
                         });

// A segment of no length, and shapes without a segment test, never hit.
TEST_F(KineticSegmentTest, NoLengthAndNoShapeNeverHit) {
  // This is a plain TEST_F on the parameterised fixture, so no row stands behind it and GetParam
  // must not be called.
  FMcdGeometry* Ball = McdSphereCreate(Framework, 1.f);
  FMcdModel* Model = McdModelCreate(Ball);
  // Inside the ball, where a segment with some length would hit at distance 0; the miss therefore
  // comes from the length alone.
  const MeVector3 Inside = {0, 0, 0.5f};
  FMcdSegmentHit Hit{};
  EXPECT_EQ(McdModelSegmentIntersect(Model, Inside, Inside, &Hit), 0);
  McdModelDestroy(Model);
  McdGeometryDestroy(Ball);

  // SetUp does not register this type, so the test does it before asking for the geometry.
  McdNullRegisterType(Framework);
  // Fetched, not created, so below only the model made from it is destroyed.
  FMcdGeometry* Null = McdNullGetGeometry(Framework);
  EXPECT_EQ(McdGeometryHasSegmentTest(Null), 0);
  FMcdModel* Nothing = McdModelCreate(Null);
  const MeVector3 Start = {-3, 0, 0}, End = {3, 0, 0};
  EXPECT_EQ(McdModelSegmentIntersect(Nothing, Start, End, &Hit), 0);
  McdModelDestroy(Nothing);
  // A null model is answered as a miss too.
  EXPECT_EQ(McdModelSegmentIntersect(nullptr, Start, End, &Hit), 0);
}

// A body's model is tested where its body is now.
TEST_F(KineticSegmentTest, ABodysModelIsTestedWhereTheBodyIs) {
  FKdtWorld* World = KdtWorldCreate(1, 0, 1.f, 1.f);
  FKdtBody* Body = KdtBodyCreate(World);
  FMcdGeometry* Ball = McdSphereCreate(Framework, 0.5f);
  FMcdModel* Model = McdModelCreate(Ball);
  // The model gets no transform of its own here; its place comes from the body.
  McdModelSetBody(Model, Body);
  // Moved after the model was attached. The ball of radius 0.5 now has its centre at y = 4, so a
  // segment going up from the origin enters it at 3.5.
  KdtBodySetPosition(Body, 0, 4, 0);
  const MeVector3 Start = {0, 0, 0}, End = {0, 10, 0};
  FMcdSegmentHit Hit{};
  ASSERT_EQ(McdModelSegmentIntersect(Model, Start, End, &Hit), 1);
  EXPECT_NEAR(Hit.Distance, 3.5f, 1e-5f);
  // Nothing is called between this move and the next query, so the query itself has to pick up the
  // new position: 7 - 0.5 = 6.5.
  KdtBodySetPosition(Body, 0, 7, 0);
  ASSERT_EQ(McdModelSegmentIntersect(Model, Start, End, &Hit), 1);
  EXPECT_NEAR(Hit.Distance, 6.5f, 1e-5f);
  EXPECT_NEAR(Hit.Normal[1], -1.f, 1e-5f);
  // Detached first, so that the model no longer refers to the body when that is destroyed. The
  // world goes last, after its body.
  McdModelSetBody(Model, nullptr);
  KdtBodyDestroy(Body);
  McdModelDestroy(Model);
  McdGeometryDestroy(Ball);
  KdtWorldDestroy(World);
}

}  // namespace
