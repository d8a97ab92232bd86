// The engine's aggregate narrow phase on the kit on ODE: a pair of two
// aggregates of one primitive each gives the primitives' own contacts
// (the second element against the first, turned to point from the second
// aggregate to the first), simplified once, each naming its two elements.
#include "Engine/Physics/KineticGlue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FPlacementCase {
  const char* Name;
  float Second[3];  // the second aggregate's origin; the first sits at the origin
  bool bTouch;
};

class KineticAggregateIntersectTest : public ::testing::TestWithParam<FPlacementCase> {};

TEST_P(KineticAggregateIntersectTest, AggregatesOfOnePrimitiveGiveThePrimitivesContacts) {
  const FPlacementCase& Case = GetParam();
  FMcdFramework* Framework = McdInit(0, 0, 0, 1.f);
  McdFrameworkGetDefaultRequestPtr(Framework)[0] = 10;
  const MeMatrix4 Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // The first aggregate's box is turned a little about Z inside it, so its
  // contacts are not those of two aligned boxes.
  const float C = 0.96f, S = 0.28f;
  const MeMatrix4 Turned = {{C, S, 0, 0}, {-S, C, 0, 0}, {0, 0, 1, 0}, {0.05f, 0, 0, 1}};
  FMcdGeometry* Box1 = McdBoxCreate(Framework, 2, 2, 2);
  FMcdGeometry* Box2 = McdBoxCreate(Framework, 2, 3, 2);
  FMcdGeometry* Aggregate1 = McdAggregateCreate(Framework, 1);
  FMcdGeometry* Aggregate2 = McdAggregateCreate(Framework, 1);
  McdAggregateAddElement(Aggregate1, Box1, Turned);
  McdAggregateAddElement(Aggregate2, Box2, Identity);
  MeMatrix4 At1, At2;
  std::memcpy(At1, Identity, sizeof(At1));
  std::memcpy(At2, Identity, sizeof(At2));
  for (int k = 0; k < 3; k++)
    At2[3][k] = Case.Second[k];
  FMcdModel* Model1 = McdModelCreate(Aggregate1);
  FMcdModel* Model2 = McdModelCreate(Aggregate2);
  McdModelSetTransformPtr(Model1, &At1);
  McdModelSetTransformPtr(Model2, &At2);

  FMcdModelPair Pair{Model1, Model2, {0, 0}, nullptr, nullptr};
  KSimpleHello(&Pair);
  ASSERT_EQ(Pair.Model1, Model1);
  FMcdContact Contacts[400];
  FMcdIntersectResult Result{};
  Result.Contacts = Contacts;
  Result.Capacity = 400;
  KIntersect(&Pair, &Result);

  // The boxes alone, the second against the first, as the elements meet.
  MeMatrix4 Placed1, Placed2;
  ASSERT_EQ(McdModelGetPlacedElement(Model1, 0, Placed1), 1);
  ASSERT_EQ(McdModelGetPlacedElement(Model2, 0, Placed2), 1);
  FMcdModel* Alone1 = McdModelCreate(Box1);
  FMcdModel* Alone2 = McdModelCreate(Box2);
  McdModelSetTransformPtr(Alone1, &Placed1);
  McdModelSetTransformPtr(Alone2, &Placed2);
  FMcdContact Raw[400];
  FMcdIntersectResult Direct{};
  Direct.Contacts = Raw;
  Direct.Capacity = 400;
  McdPrimitivesIntersect(Alone2, Alone1, &Direct);
  FMcdContact Expected[10];
  const int Request[2] = {10, 0};
  const int Count = McdContactSimplify(Direct.Normal, Raw, Direct.ContactCount, Expected, Request, 1.f);

  EXPECT_EQ(Result.Touch != 0, Case.bTouch);
  ASSERT_EQ(Result.ContactCount, Count);
  EXPECT_EQ(Count > 0, Case.bTouch);
  for (int n = 0; n < Count; n++) {
    SCOPED_TRACE(n);
    const FMcdContact& Got = Contacts[n];
    EXPECT_EQ(std::memcmp(Got.Position, Expected[n].Position, sizeof(Got.Position)), 0);
    for (int k = 0; k < 3; k++)
      EXPECT_EQ(Got.Normal[k], -Expected[n].Normal[k]);
    EXPECT_EQ(Got.Separation, Expected[n].Separation);
    EXPECT_EQ(Got.Element1, Box1);
    EXPECT_EQ(Got.Element2, Box2);
  }

  McdModelDestroy(Alone1);
  McdModelDestroy(Alone2);
  McdModelDestroy(Model1);
  McdModelDestroy(Model2);
  McdGeometryDestroy(Aggregate1);
  McdGeometryDestroy(Aggregate2);
  McdGeometryDestroy(Box1);
  McdGeometryDestroy(Box2);
  McdTerm(Framework);
}

INSTANTIATE_TEST_SUITE_P(Placements, KineticAggregateIntersectTest,
                         ::testing::Values(FPlacementCase{"FaceOnTop", {0.1f, 0.2f, 1.9f}, true},
                                           FPlacementCase{"Beside", {1.95f, 0.3f, 0.1f}, true},
                                           FPlacementCase{"Apart", {0, 0, 3.5f}, false}),
                         [](const ::testing::TestParamInfo<FPlacementCase>& Info) { return Info.param.Name; });

}  // namespace
