#include "Platform/Physics/KineticKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <limits>
#include <vector>

namespace {

FMcdContact Contact(float X, float Y, float Z, float Separation) {
  FMcdContact C{};
  C.Position[0] = X;
  C.Position[1] = Y;
  C.Position[2] = Z;
  C.Normal[2] = 1;
  C.Separation = Separation;
  C.Dims = 0x0202;
  return C;
}

const MeVector3 Up = {0, 0, 1};
const int Request[2] = {10, 1};

TEST(KineticContactTest, NearPointsMergeIntoTheDeeper) {
  // Points a thousandth of the length scale apart in the contact plane are
  // one place; points apart along the normal only are one place too.
  const std::vector<FMcdContact> In = {Contact(0, 0, 0, -0.01f), Contact(0.0005f, 0, 0, -0.03f),
                                       Contact(0, 0, 0.2f, -0.02f), Contact(1, 0, 0, -0.01f)};
  FMcdContact Out[10];
  ASSERT_EQ(McdContactSimplify(Up, In.data(), static_cast<int>(In.size()), Out, Request, 0.95f), 2);
  EXPECT_FLOAT_EQ(Out[0].Separation, -0.03f);
  EXPECT_FLOAT_EQ(Out[0].Position[0], 0.0005f);
  EXPECT_FLOAT_EQ(Out[1].Position[0], 1.f);
  EXPECT_EQ(Out[1].Dims, 0x0202);
}

TEST(KineticContactTest, ManyContactsKeepTheDeepestThenTheWidestSpread) {
  // An n x n grid over a unit square, the deepest in the middle: ten kept,
  // the middle first, then the four corners, and every one a grid point. The
  // 9 x 9 grid has more contacts than the simplification keeps on its stack.
  for (const int Side : {5, 9}) {
    SCOPED_TRACE(Side);
    const float Step = 1.f / float(Side - 1);
    std::vector<FMcdContact> In;
    for (int i = 0; i < Side; i++)
      for (int j = 0; j < Side; j++)
        In.push_back(Contact(Step * i, Step * j, 0, (i == Side / 2 && j == Side / 2) ? -0.5f : -0.1f));
    FMcdContact Out[10];
    ASSERT_EQ(McdContactSimplify(Up, In.data(), static_cast<int>(In.size()), Out, Request, 0.95f), 10);
    EXPECT_FLOAT_EQ(Out[0].Separation, -0.5f);
    int Corners = 0;
    for (int n = 1; n < 5; n++) {
      const bool bCornerX = Out[n].Position[0] == 0.f || Out[n].Position[0] == 1.f;
      const bool bCornerY = Out[n].Position[1] == 0.f || Out[n].Position[1] == 1.f;
      Corners += bCornerX && bCornerY;
    }
    EXPECT_EQ(Corners, 4);
    for (int a = 0; a < 10; a++)
      for (int b = a + 1; b < 10; b++) {
        const float DX = Out[a].Position[0] - Out[b].Position[0];
        const float DY = Out[a].Position[1] - Out[b].Position[1];
        EXPECT_GT(DX * DX + DY * DY, 0.f) << a << " and " << b << " are the same point";
      }
  }
}

TEST(KineticContactTest, RequestLimitsAndDropsNonFiniteContacts) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  const std::vector<FMcdContact> In = {Contact(NaN, 0, 0, -1), Contact(0, 0, 0, -Inf), Contact(0, 0, 0, -0.1f),
                                       Contact(2, 0, 0, -0.1f), Contact(1, 0, 0, -0.2f)};
  struct Case {
    int MaxContacts;
    int Want;
  } Cases[] = {{0, 3}, {-1, 3}, {10, 3}, {2, 2}, {1, 1}};
  for (const Case& C : Cases) {
    const int Req[2] = {C.MaxContacts, 1};
    FMcdContact Out[5];
    const int Got = McdContactSimplify(Up, In.data(), static_cast<int>(In.size()), Out, Req, 0.95f);
    ASSERT_EQ(Got, C.Want) << "request " << C.MaxContacts;
    // All three fit in their order; fewer start from the deepest.
    EXPECT_FLOAT_EQ(Out[0].Separation, Got == 3 ? -0.1f : -0.2f);
    for (int n = 0; n < Got; n++)
      EXPECT_TRUE(std::isfinite(Out[n].Position[0]) && std::isfinite(Out[n].Separation));
  }
  // Out of two left after the deepest, the farther one (x = 0 is 1 away,
  // x = 2 also 1): the first of equals stays.
  const int Two[2] = {2, 1};
  FMcdContact Out[2];
  ASSERT_EQ(McdContactSimplify(Up, In.data(), static_cast<int>(In.size()), Out, Two, 0.95f), 2);
  EXPECT_FLOAT_EQ(Out[1].Position[0], 0.f);
  EXPECT_EQ(McdContactSimplify(Up, In.data(), 0, Out, Request, 0.95f), 0);
}

// A simplification says when it kept its contacts whole (none replaced by a
// deeper one, none left out for room); simplifying those again in the same
// plane, either sense, gives them back as they are, and the work is
// skipped. A plane or count it did not measure is not trusted.
TEST(KineticContactTest, ContactsKeptWholeAreKnownSoAndComeBackAsTheyAre) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* Name;
    std::vector<FMcdContact> In;
    int Room;
    bool bWhole;
    int Count;
  } Cases[] = {
      {"apart", {Contact(0, 0, 0, -0.01f), Contact(1, 0, 0, -0.02f), Contact(0, 1, 0, -0.01f)}, 10, true, 3},
      {"a shallower one merged away", {Contact(0, 0, 0, -0.03f), Contact(0.0005f, 0, 0, -0.01f), Contact(1, 0, 0, -0.01f)},
       10, true, 2},
      {"a deeper one took a place", {Contact(0, 0, 0, -0.01f), Contact(0.0005f, 0, 0, -0.03f), Contact(1, 0, 0, -0.01f)},
       10, false, 2},
      {"a non-finite one dropped", {Contact(NaN, 0, 0, -0.01f), Contact(0, 0, 0, -0.01f), Contact(1, 0, 0, -0.01f)}, 10,
       true, 2},
      {"more than the room", {Contact(0, 0, 0, -0.01f), Contact(1, 0, 0, -0.02f), Contact(0, 1, 0, -0.01f)}, 2, false, 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Room[2] = {C.Room, 1};
    FMcdContact Out[10];
    FMcdKeptWhole Kept{};
    ASSERT_EQ(McdContactSimplify(Up, C.In.data(), static_cast<int>(C.In.size()), Out, Room, 0.95f, &Kept), C.Count);
    EXPECT_EQ(Kept.bValid != 0, C.bWhole);
    if (!C.bWhole)
      continue;
    EXPECT_EQ(Kept.Count, C.Count);
    // Again, the normal the other way: the same contacts, byte for byte, as a
    // full simplification gives.
    const MeVector3 Down = {0, 0, -1};
    FMcdContact Again[10], Full[10];
    ASSERT_EQ(McdContactSimplify(Down, Out, C.Count, Again, Request, 0.95f, &Kept), C.Count);
    ASSERT_EQ(McdContactSimplify(Down, Out, C.Count, Full, Request, 0.95f), C.Count);
    EXPECT_EQ(std::memcmp(Again, Full, sizeof(FMcdContact) * C.Count), 0);
    EXPECT_TRUE(Kept.bValid);
  }
  // Two points stacked along Z are apart across X, one place across Z.
  const std::vector<FMcdContact> Stacked = {Contact(0, 0, 0, -0.01f), Contact(0, 0, 0.2f, -0.02f)};
  const MeVector3 Across = {1, 0, 0};
  FMcdContact Out[10];
  FMcdKeptWhole Kept{};
  ASSERT_EQ(McdContactSimplify(Across, Stacked.data(), 2, Out, Request, 0.95f, &Kept), 2);
  ASSERT_TRUE(Kept.bValid);
  FMcdContact Again[10];
  EXPECT_EQ(McdContactSimplify(Up, Out, 2, Again, Request, 0.95f, &Kept), 1) << "another plane is measured anew";
  EXPECT_FLOAT_EQ(Again[0].Separation, -0.02f);
  FMcdKeptWhole Other{1, 1, {0, 0, 1}, 0.01f * 0.95f};
  EXPECT_EQ(McdContactSimplify(Up, Stacked.data(), 2, Again, Request, 0.95f, &Other), 1) << "another count too";
}

// A simplification knows the normal its plane was made of, of any length:
// that normal again, either sense, gives the contacts back as a full
// simplification does; the same plane from another normal is measured.
TEST(KineticContactTest, KeptContactsAreKnownByTheNormalTheirPlaneWasMadeOf) {
  const std::vector<FMcdContact> In = {Contact(0, 0, 0, -0.01f), Contact(1, 0, 0, -0.02f), Contact(0, 1, 0.5f, -0.01f)};
  const MeVector3 Made = {0, 3, 4}, Negated = {0, -3, -4}, Unit = {0, 0.6f, 0.8f};
  FMcdContact Out[10];
  FMcdKeptWhole Kept{};
  ASSERT_EQ(McdContactSimplify(Made, In.data(), 3, Out, Request, 0.95f, &Kept), 3);
  ASSERT_TRUE(Kept.bValid);
  EXPECT_TRUE(Kept.bFrom);
  for (const float* Normal : {Made, Negated, Unit}) {
    FMcdContact Again[10], Full[10];
    FMcdKeptWhole Known = Kept;
    ASSERT_EQ(McdContactSimplify(Normal, Out, 3, Again, Request, 0.95f, &Known), 3);
    ASSERT_EQ(McdContactSimplify(Normal, Out, 3, Full, Request, 0.95f), 3);
    EXPECT_EQ(std::memcmp(Again, Full, sizeof(FMcdContact) * 3), 0);
    EXPECT_TRUE(Known.bValid);
  }
}

TEST(KineticContactTest, BoxTriangleTestIsOneSidedAndFindsWhereEdgesCross) {
  // A unit box (half extents 0.5) at the origin against triangles whose
  // front faces up (counter-clockwise seen from above).
  const MeVector3 Half = {0.5f, 0.5f, 0.5f};
  const float Tolerance = 0.01f;
  struct Case {
    const char* Name;
    float Size;    // the triangle's reach from (0, 0) in X and Y
    float Height;  // its plane's Z
    float NormalZ;
    int Points;
    float Separation;
  } Cases[] = {
      {"sunk 0.01 flat", 10, -0.49f, 1, 4, -0.01f},
      {"hovering within the tolerance", 10, -0.505f, 1, 0, 0},
      {"beyond the tolerance", 10, -0.6f, 1, 0, 0},
      {"enclosing a small triangle", 0.1f, -0.49f, 1, 0, 0},
      {"centre behind the triangle", 10, 0.1f, 1, 4, -0.6f},
      {"box above a downward triangle", 10, 0.49f, -1, 4, -0.01f},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    MeVector3 V[3] = {{-C.Size, -C.Size, C.Height}, {C.Size, -C.Size, C.Height}, {0, C.Size, C.Height}};
    if (C.NormalZ < 0)
      std::swap(V[1], V[2]);
    const MeVector3 N = {0, 0, C.NormalZ};
    MeVector3 Points[12];
    float Separation = 99;
    int Dims = -1;
    const int Count = McdVanillaOverlapOBBTri_13(Half, V, N, Tolerance, Points, &Separation, &Dims);
    ASSERT_EQ(Count, C.Points);
    if (!Count)
      continue;
    EXPECT_NEAR(Separation, C.Separation, 1e-6f);
    EXPECT_EQ(Dims, 0x202);
    // The four vertical edges in the order (+, +), (+, -), (-, -), (-, +).
    const float Corners[4][2] = {{0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}};
    for (int n = 0; n < 4; n++) {
      EXPECT_FLOAT_EQ(Points[n][0], Corners[n][0]);
      EXPECT_FLOAT_EQ(Points[n][1], Corners[n][1]);
      EXPECT_FLOAT_EQ(Points[n][2], C.Height);
    }
  }
  // A tilted ground touching one corner: a corner feature (0x200) and the
  // point on the plane along the edges that cross it.
  const float K = 1 / std::sqrt(3.f);
  const MeVector3 Tilted = {K, K, K};
  const float Offset = -std::sqrt(3.f) * 0.5f + 0.005f;  // 0.005 into the corner (-h, -h, -h)
  MeVector3 V[3];
  const MeVector3 Along[3] = {{10, -5, -5}, {-5, 10, -5}, {-5, -5, 10}};
  for (int m = 0; m < 3; m++)
    for (int i = 0; i < 3; i++)
      V[m][i] = Along[m][i] * 0.1f + Offset * Tilted[i];
  MeVector3 Points[12];
  float Separation = 0;
  int Dims = 0;
  const int Count = McdVanillaOverlapOBBTri_13(Half, V, Tilted, Tolerance, Points, &Separation, &Dims);
  ASSERT_EQ(Count, 3);
  EXPECT_EQ(Dims, 0x200);
  EXPECT_NEAR(Separation, -0.005f, 1e-5f);
  for (int n = 0; n < Count; n++)
    EXPECT_NEAR(Points[n][0] * K + Points[n][1] * K + Points[n][2] * K, Offset, 1e-5f);
}

// A model of each primitive at a placement, for the narrow phase.
class KineticNarrowPhaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    Framework = McdInit(0, 0, 0, 0.95f);
    McdPrimitivesRegisterTypes(Framework);
  }
  void TearDown() override {
    for (FMcdModel* Model : Models) {
      FMcdGeometry* Geometry = McdModelGetGeometry(Model);
      McdModelDestroy(Model);
      McdGeometryDestroy(Geometry);
    }
    for (MeMatrix4* TM : Transforms)
      delete[] TM;
    McdTerm(Framework);
  }
  // A model of Geometry at (X, Y, Z), its long axis along X when bAlongX.
  FMcdModel* Place(FMcdGeometry* Geometry, float X, float Y, float Z, bool bAlongX = false) {
    MeMatrix4* TM = new MeMatrix4[1];
    const MeMatrix4 Upright = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {X, Y, Z, 1}};
    const MeMatrix4 Lying = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {X, Y, Z, 1}};
    std::memcpy(*TM, bAlongX ? Lying : Upright, sizeof(MeMatrix4));
    Transforms.push_back(TM);
    FMcdModel* Model = McdModelCreate(Geometry);
    McdModelSetTransformPtr(Model, TM);
    Models.push_back(Model);
    return Model;
  }
  FMcdFramework* Framework = nullptr;
  std::vector<FMcdModel*> Models;
  std::vector<MeMatrix4*> Transforms;
};

TEST_F(KineticNarrowPhaseTest, PrimitivePairsGiveContactsFromTheSecondTowardsTheFirst) {
  // The second model is a 4 x 4 x 1 slab whose top is at z = 0, or a unit
  // sphere at the origin.
  struct Case {
    const char* Name;
    FMcdGeometry* (*Make)(FMcdFramework*);
    float Z;
    bool bAlongX;
    bool bSlab;
    int MinContacts, MaxContacts;
    float NormalZ, Separation;
  } Cases[] = {
      {"sphere on sphere", [](FMcdFramework* F) { return McdSphereCreate(F, 1); }, 1.5f, false, false, 1, 1, 1, -0.5f},
      {"sphere under sphere", [](FMcdFramework* F) { return McdSphereCreate(F, 1); }, -1.5f, false, false, 1, 1, -1,
       -0.5f},
      {"spheres apart", [](FMcdFramework* F) { return McdSphereCreate(F, 1); }, 2.5f, false, false, 0, 0, 0, 0},
      {"sphere on slab", [](FMcdFramework* F) { return McdSphereCreate(F, 1); }, 0.9f, false, true, 1, 1, 1, -0.1f},
      {"box sunk 0.01", [](FMcdFramework* F) { return McdBoxCreate(F, 1, 1, 1); }, 0.49f, false, true, 4, 4, 1,
       -0.01f},
      {"cylinder on its end", [](FMcdFramework* F) { return McdCylinderCreate(F, 1, 2); }, 0.95f, false, true, 1, 8,
       1, -0.05f},
      {"capsule lying", [](FMcdFramework* F) { return McdSphylCreate(F, 0.5f, 2); }, 0.4f, true, true, 1, 8, 1,
       -0.1f},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    FMcdModel* First = Place(C.Make(Framework), 0, 0, C.Z, C.bAlongX);
    FMcdModel* Second =
        C.bSlab ? Place(McdBoxCreate(Framework, 4, 4, 1), 0, 0, -0.5f) : Place(McdSphereCreate(Framework, 1), 0, 0, 0);
    FMcdContact Contacts[16];
    FMcdIntersectResult Result{nullptr, Contacts, 16, -1, -1, {9, 9, 9}};
    EXPECT_EQ(McdPrimitivesIntersect(First, Second, &Result), C.MaxContacts > 0);
    EXPECT_EQ(Result.Touch, C.MaxContacts > 0);
    EXPECT_GE(Result.ContactCount, C.MinContacts);
    EXPECT_LE(Result.ContactCount, C.MaxContacts);
    EXPECT_NEAR(Result.Normal[2], C.NormalZ, 1e-5f);
    for (int n = 0; n < Result.ContactCount; n++) {
      EXPECT_NEAR(Contacts[n].Normal[0], 0, 1e-5f);
      EXPECT_NEAR(Contacts[n].Normal[2], C.NormalZ, 1e-5f);
      EXPECT_NEAR(Contacts[n].Separation, C.Separation, 1e-4f);
      EXPECT_EQ(Contacts[n].Dims, 0);
      EXPECT_EQ(Contacts[n].Element1, nullptr);
      EXPECT_EQ(Contacts[n].Element2, nullptr);
    }
  }
}

// Pairs of the same types one after the other, with other sizes and places,
// each get their own answer: a shape over the slab (top at z = 0) touches
// when large and misses when small, however the calls alternate.
TEST_F(KineticNarrowPhaseTest, EachCallCollidesItsOwnShapes) {
  struct Case {
    const char* Name;
    FMcdGeometry* (*Small)(FMcdFramework*);
    FMcdGeometry* (*Large)(FMcdFramework*);
    float Z, LargeSeparation;
  } Cases[] = {
      {"spheres", [](FMcdFramework* F) { return McdSphereCreate(F, 0.5f); },
       [](FMcdFramework* F) { return McdSphereCreate(F, 1); }, 0.8f, -0.2f},
      {"boxes", [](FMcdFramework* F) { return McdBoxCreate(F, 1, 1, 1); },
       [](FMcdFramework* F) { return McdBoxCreate(F, 2, 2, 2); }, 0.7f, -0.3f},
      {"cylinders", [](FMcdFramework* F) { return McdCylinderCreate(F, 1, 1); },
       [](FMcdFramework* F) { return McdCylinderCreate(F, 1, 2); }, 0.9f, -0.1f},
      {"capsules", [](FMcdFramework* F) { return McdSphylCreate(F, 0.5f, 0.5f); },
       [](FMcdFramework* F) { return McdSphylCreate(F, 0.5f, 2); }, 1.3f, -0.2f},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    FMcdModel* Small = Place(C.Small(Framework), 0, 0, C.Z);
    FMcdModel* Large = Place(C.Large(Framework), 0, 0, C.Z);
    FMcdModel* Slab = Place(McdBoxCreate(Framework, 4, 4, 1), 0, 0, -0.5f);
    FMcdModel* FarSlab = Place(McdBoxCreate(Framework, 1, 1, 1), 0, 0, -5.f);
    for (int Round = 0; Round < 2; Round++) {
      FMcdContact Contacts[16];
      FMcdIntersectResult Result{nullptr, Contacts, 16, 0, 0, {0, 0, 0}};
      EXPECT_EQ(McdPrimitivesIntersect(Large, Slab, &Result), 1);
      ASSERT_GE(Result.ContactCount, 1);
      EXPECT_NEAR(Contacts[0].Separation, C.LargeSeparation, 1e-4f);
      EXPECT_EQ(McdPrimitivesIntersect(Small, Slab, &Result), 0);
      EXPECT_EQ(McdPrimitivesIntersect(Large, FarSlab, &Result), 0);
      // The same shapes in the other order: the normal turns round.
      EXPECT_EQ(McdPrimitivesIntersect(Slab, Large, &Result), 1);
      EXPECT_NEAR(Result.Normal[2], -1.f, 1e-5f);
    }
  }
}

// The hull of a box of side lengths X, Y, Z about the origin.
FMcdGeometry* ConvexBox(FMcdFramework* Framework, float X, float Y, float Z) {
  float Corners[8][4];
  for (int i = 0; i < 8; i++) {
    Corners[i][0] = (i & 1 ? 0.5f : -0.5f) * X;
    Corners[i][1] = (i & 2 ? 0.5f : -0.5f) * Y;
    Corners[i][2] = (i & 4 ? 0.5f : -0.5f) * Z;
    Corners[i][3] = 0.f;
  }
  return McdConvexMeshCreateHull(Framework, Corners, 8, 0.f);
}

// Convex meshes meet every primitive and one another: a shape resting 0.05
// deep on a 4 x 4 x 1 slab whose top is at z = 0, the slab a convex mesh or
// the shape one, touches along +Z, the normal from the second towards the
// first.
TEST_F(KineticNarrowPhaseTest, ConvexMeshesMeetEveryPrimitive) {
  McdConvexMeshRegisterType(Framework);
  struct Case {
    const char* Name;
    FMcdGeometry* (*Make)(FMcdFramework*);
    float Z;
    bool bConvexSlab;
  } Cases[] = {
      {"sphere on convex", [](FMcdFramework* F) { return McdSphereCreate(F, 1); }, 0.95f, true},
      {"box on convex", [](FMcdFramework* F) { return McdBoxCreate(F, 1, 1, 1); }, 0.45f, true},
      {"cylinder on convex", [](FMcdFramework* F) { return McdCylinderCreate(F, 1, 2); }, 0.95f, true},
      {"capsule on convex", [](FMcdFramework* F) { return McdSphylCreate(F, 0.5f, 2); }, 1.45f, true},
      {"convex on convex", [](FMcdFramework* F) { return ConvexBox(F, 1, 1, 1); }, 0.45f, true},
      {"convex on box", [](FMcdFramework* F) { return ConvexBox(F, 1, 1, 1); }, 0.45f, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    FMcdModel* First = Place(C.Make(Framework), 0, 0, C.Z);
    FMcdModel* Second =
        Place(C.bConvexSlab ? ConvexBox(Framework, 4, 4, 1) : McdBoxCreate(Framework, 4, 4, 1), 0, 0, -0.5f);
    FMcdContact Contacts[16];
    FMcdIntersectResult Result{nullptr, Contacts, 16, -1, -1, {9, 9, 9}};
    EXPECT_EQ(McdPrimitivesIntersect(First, Second, &Result), 1);
    ASSERT_GE(Result.ContactCount, 1);
    EXPECT_NEAR(Result.Normal[2], 1.f, 1e-3f);
    for (int n = 0; n < Result.ContactCount; n++) {
      EXPECT_NEAR(Contacts[n].Normal[2], 1.f, 1e-3f);
      EXPECT_NEAR(Contacts[n].Separation, -0.05f, 2e-3f);
      EXPECT_EQ(Contacts[n].Dims, 0);
    }
    // Lifted clear, they do not touch.
    (*McdModelGetTransformPtr(First))[3][2] = C.Z + 0.1f;
    EXPECT_EQ(McdPrimitivesIntersect(First, Second, &Result), 0);
    EXPECT_EQ(Result.ContactCount, 0);
  }
}

TEST_F(KineticNarrowPhaseTest, CapacityBoundsTheContactsAndOtherTypesGiveNone) {
  FMcdModel* Box = Place(McdBoxCreate(Framework, 1, 1, 1), 0, 0, 0.49f);
  FMcdModel* Slab = Place(McdBoxCreate(Framework, 4, 4, 1), 0, 0, -0.5f);
  FMcdContact Contacts[4];
  FMcdIntersectResult Result{nullptr, Contacts, 1, 0, 0, {0, 0, 0}};
  EXPECT_EQ(McdPrimitivesIntersect(Box, Slab, &Result), 1);
  EXPECT_EQ(Result.ContactCount, 1);
  Result.Capacity = 0;
  EXPECT_EQ(McdPrimitivesIntersect(Box, Slab, &Result), 0);
  EXPECT_EQ(Result.ContactCount, 0);
  // An aggregate holding the same box, and the null geometry: not primitives.
  McdAggregateRegisterType(Framework);
  McdNullRegisterType(Framework);
  FMcdGeometry* Aggregate = McdAggregateCreate(Framework, 1);
  const MeMatrix4 Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  FMcdGeometry* Element = McdBoxCreate(Framework, 1, 1, 1);
  McdAggregateAddElement(Aggregate, Element, Identity);
  FMcdModel* Whole = McdModelCreate(Aggregate);
  McdModelSetTransformPtr(Whole, McdModelGetTransformPtr(Box));
  Result.Capacity = 4;
  EXPECT_EQ(McdPrimitivesIntersect(Whole, Slab, &Result), 0);
  EXPECT_EQ(Result.ContactCount, 0);
  McdModelDestroy(Whole);
  McdGeometryDestroy(Aggregate);
  McdGeometryDestroy(Element);
  FMcdModel* Null = McdModelCreate(McdNullGetGeometry(Framework));
  McdModelSetTransformPtr(Null, McdModelGetTransformPtr(Box));
  EXPECT_EQ(McdPrimitivesIntersect(Null, Slab, &Result), 0);
  McdModelDestroy(Null);
}

}  // namespace
