// Polygons: area, reversal, splitting by a plane, and the polygon list's
// stored form (records read past and dropped; damaged records refused).
#include <gtest/gtest.h>

#include "Core/Object/Linker.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/EngineFixtures/ModelData.h"

namespace {

// The side is twice Half. The corners run counter-clockwise seen from +Z, which agrees with the
// normal, and Base is the first corner.
FPoly Square(FLOAT Half, FLOAT Z = 0.f) {
  FPoly Poly;
  Poly.NumVertices = 4;
  Poly.Vertex[0] = FVector(-Half, -Half, Z);
  Poly.Vertex[1] = FVector(Half, -Half, Z);
  Poly.Vertex[2] = FVector(Half, Half, Z);
  Poly.Vertex[3] = FVector(-Half, Half, Z);
  Poly.Normal = FVector(0.f, 0.f, 1.f);
  Poly.Base = Poly.Vertex[0];
  return Poly;
}

TEST(PolyTest, InitClearsTheFieldsAndSetsTheTexelScale) {
  FPoly Poly;
  // Written before Init() so that the last check can tell a field left alone from one that was
  // cleared.
  Poly.ExtraVectors[3] = FVector(1.f, 2.f, 3.f);
  Poly.NumVertices = 3;
  Poly.iLink = 5;
  Poly.Init();
  EXPECT_EQ(Poly.NumVertices, 0);
  EXPECT_EQ(Poly.iLink, INDEX_NONE);
  EXPECT_EQ(Poly.iBrushPoly, INDEX_NONE);
  EXPECT_EQ(Poly.iLinkSurf, INDEX_NONE);
  EXPECT_EQ(Poly.TexelScale, 32.f);
  // The fourth extra vector is left as it was.
  EXPECT_EQ(Poly.ExtraVectors[3], FVector(1.f, 2.f, 3.f));
}

TEST(PolyTest, ASquareOfSideTwoHasAreaEightAndReversalSwapsEnds) {
  // Area() yields twice the geometric area: a square of side 2 covers 4 units and gives 8. The
  // areas expected in the split tests carry the same factor.
  EXPECT_FLOAT_EQ(Square(1.f).Area(), 8.f);
  FPoly Triangle = Square(1.f);
  // Dropping the fourth corner leaves (-1,-1), (1,-1), (1,1). Reversal swaps the first and last
  // and keeps the middle one, and the normal flips with the winding so the two still agree.
  Triangle.NumVertices = 3;
  Triangle.Reverse();
  EXPECT_EQ(Triangle.Vertex[0], FVector(1.f, 1.f, 0.f));
  EXPECT_EQ(Triangle.Vertex[1], FVector(1.f, -1.f, 0.f));
  EXPECT_EQ(Triangle.Vertex[2], FVector(-1.f, -1.f, 0.f));
  EXPECT_EQ(Triangle.Normal, FVector(0.f, 0.f, -1.f));
}

struct FSplitCase {
  const char* What;
  FPlane Plane;
  INT Expected;
};

class PolySplitTest : public testing::TestWithParam<FSplitCase> {};

TEST_P(PolySplitTest, ClassifiesAgainstThePlane) {
  const FSplitCase& C = GetParam();
  FPoly Front, Back;
  EXPECT_EQ(Square(10.f).SplitWithPlaneFast(C.Plane, &Front, &Back), C.Expected) << C.What;
}

// A plane is a normal and a distance W, and a point's side is the sign of normal·point - W. For
// the square at Z = 0, W = -5 gives +5, in front, and W = 5 gives -5, behind. The tilted plane
// passes about 0.1 from the corners at Y = 10 and Y = -10, on opposite sides, which still counts
// as coplanar.
const FSplitCase SplitCases[] = {
    {"in the plane", FPlane(0.f, 0.f, 1.f, 0.f), SP_Coplanar},
    {"within a quarter unit on both sides", FPlane(FVector(0.f, 0.01f, 1.f).SafeNormal(), 0.f), SP_Coplanar},
    {"wholly in front", FPlane(0.f, 0.f, 1.f, -5.f), SP_Front},
    {"wholly behind", FPlane(0.f, 0.f, 1.f, 5.f), SP_Back},
    {"across", FPlane(1.f, 0.f, 0.f, 0.f), SP_Split},
};
INSTANTIATE_TEST_SUITE_P(Cases, PolySplitTest, testing::ValuesIn(SplitCases));

TEST(PolyTest, ASplitCutsAtThePlaneAndAVertexOnItGoesFront) {
  FPoly Front, Back;
  // The plane X = -10 holds two vertices; X = 0 cuts the square in half.
  ASSERT_EQ(Square(10.f).SplitWithPlaneFast(FPlane(1.f, 0.f, 0.f, 0.f), &Front, &Back), SP_Split);
  // Each half keeps two of the square's corners and gains the two new points on the plane.
  EXPECT_EQ(Front.NumVertices, 4);
  EXPECT_EQ(Back.NumVertices, 4);
  // A half is 10 by 20, so 200 units, which Area() reports as 400.
  EXPECT_FLOAT_EQ(Front.Area(), 400.f);
  EXPECT_FLOAT_EQ(Back.Area(), 400.f);
  for (INT i = 0; i < Front.NumVertices; i++)
    EXPECT_GE(Front.Vertex[i].X, 0.f);
  // A triangle with vertex A on the plane X = 0: A counts as in front.
  FPoly Tri;
  // The other two corners lie on opposite sides, so the edge between them is cut at (0, -10, 0)
  // and the triangle really is split.
  Tri.NumVertices = 3;
  Tri.Vertex[0] = FVector(0.f, 10.f, 0.f);
  Tri.Vertex[1] = FVector(10.f, -10.f, 0.f);
  Tri.Vertex[2] = FVector(-10.f, -10.f, 0.f);
  ASSERT_EQ(Tri.SplitWithPlaneFast(FPlane(1.f, 0.f, 0.f, 0.f), &Front, &Back), SP_Split);
  bool bAInFront = false;
  for (INT i = 0; i < Front.NumVertices; i++) {
    EXPECT_GE(Front.Vertex[i].X, 0.f);
    // An exact comparison works here because a corner on the plane is passed on as it is and not
    // computed.
    bAInFront |= Front.Vertex[i] == Tri.Vertex[0];
  }
  EXPECT_TRUE(bAInFront);
  // Zero is allowed on this side too, because the cut points belong to both parts.
  for (INT i = 0; i < Back.NumVertices; i++)
    EXPECT_LE(Back.Vertex[i].X, 0.f);
}

TEST(PolyTest, SplitKeepsTheFrontPartOrNothing) {
  FPoly Poly = Square(10.f);
  // Split() takes a normal and a point on the plane, trims the polygon in place to the front part
  // and returns its vertex count. The plane X = 0 leaves a half of four corners.
  EXPECT_EQ(Poly.Split(FVector(1.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f)), 4);
  EXPECT_FLOAT_EQ(Poly.Area(), 400.f);
  FPoly Behind = Square(10.f);
  // The plane X = 20 has the whole square behind it, so no vertices are left and the count is 0.
  EXPECT_EQ(Behind.Split(FVector(1.f, 0.f, 0.f), FVector(20.f, 0.f, 0.f)), 0);
  // Thirty vertices or more with no-overflow: only classified.
  FPoly Many;
  // A regular 30-sided polygon of radius 10 around the origin, which the plane X = 0 crosses
  // through the middle.
  Many.NumVertices = 30;
  for (INT i = 0; i < 30; i++)
    Many.Vertex[i] = FVector(10.f * appCos(i * 6.2831853f / 30), 10.f * appSin(i * 6.2831853f / 30), 0.f);
  // The last argument asks for no overflow. Cutting could add vertices, so the polygon is kept
  // whole and all 30 are reported although the plane crosses it.
  EXPECT_EQ(Many.Split(FVector(1.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f), 1), 30);
  // Wholly behind the plane it is still rejected, so classification does take place.
  EXPECT_EQ(Many.Split(FVector(1.f, 0.f, 0.f), FVector(20.f, 0.f, 0.f), 1), 0);
}

class PolysLoadTest : public FEngineTest {};

TEST_F(PolysLoadTest, APackageOfPolygonsLoadsAnEmptyListPastEveryRecord) {
  UModel* Built = (UModel*)Make(UModel::StaticClass());
  FModelBuilder::TwoRooms().Build(Built);
  // Three polygons at different sizes and heights are written, so an empty list after loading
  // means records were passed over, not that there were none.
  std::vector<FPoly> Polys = {Square(1.f), Square(2.f, 5.f), Square(3.f, -5.f)};
  Polys[1].ItemName = FName("Named");
  // The lambda is called on the spot: it writes the package into bytes and hands them over as the
  // string the test disc stores.
  Disc.SetFile("../Maps/WithPolys.zulmap", [&] {
    const std::vector<BYTE> File = ModelPackageFile(*Built, PACKAGE_FILE_VERSION_LICENSEE, &Polys);
    return std::string(File.begin(), File.end());
  }());
  UModel* Model =
      (UModel*)UObject::StaticLoadObject(UModel::StaticClass(), nullptr, "WithPolys.Model0", nullptr, LOAD_None, nullptr);
  // The collected warnings are printed on failure, since they say why the load was refused.
  ASSERT_NE(Model, nullptr) << Warn.All();
  ASSERT_NE(Model->Polys, nullptr);
  EXPECT_EQ(Model->Polys->Element.Num(), 0);
  // The model's own data after the list's reference was read in step.
  EXPECT_EQ(Model->Nodes.Num(), Built->Nodes.Num());
  EXPECT_EQ(Model->Leaves.Num(), Built->Leaves.Num());
}

TEST_F(PolysLoadTest, APolygonOfMoreThan32VerticesIsRefusedNamingTheFile) {
  UModel* Built = (UModel*)Make(UModel::StaticClass());
  std::vector<FPoly> Polys = {Square(1.f), Square(2.f)};
  // One more than the limit in the test's name. Only the count is changed, since Square() fills
  // four corners and the rest do not matter here.
  Polys[1].NumVertices = 33;
  Disc.SetFile("../Maps/BadPolys.zulmap", [&] {
    const std::vector<BYTE> File = ModelPackageFile(*Built, PACKAGE_FILE_VERSION_LICENSEE, &Polys);
    return std::string(File.begin(), File.end());
  }());
  // The result is ignored on purpose: what the test requires is a warning that names the package.
  UObject::StaticLoadObject(UModel::StaticClass(), nullptr, "BadPolys.Model0", nullptr, LOAD_None, nullptr);
  EXPECT_NE(Warn.All().find("BadPolys"), std::string::npos) << Warn.All();
}

}  // namespace
