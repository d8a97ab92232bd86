// The primitive base: an actor collides as its cylinder. Point and line
// checks at the cylinder's edges, and the bounds, encroachment and render
// answers with and without an owner.
#include <gtest/gtest.h>

#include "Engine/Actors/Actor.h"
#include "Engine/Movement/Primitive.h"
#include "Tests/Support/Engine/EngineTestFixture.h"

namespace {

// Serves as the box of no size in the checks and as the expected normal where a hit has none.
const FVector Zero(0.f, 0.f, 0.f);

class PrimitiveTest : public FEngineTest {
public:
  UPrimitive* Cylinder = nullptr;
  AActor* Owner = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Cylinder = (UPrimitive*)Make(UPrimitive::StaticClass());
    // The stored box and sphere are unlike the owner's cylinder in size and place, so a result
    // shows at once which of the two it was taken from.
    Cylinder->BoundingBox = FBox(FVector(-1, -1, -1), FVector(1, 1, 1));
    Cylinder->BoundingSphere = FSphere(FVector(5, 5, 5), 3.f);
    Owner = (AActor*)Make(AActor::StaticClass());
    // Away from the origin, so that bounds around the actor and bounds in the world cannot be
    // mistaken for each other.
    Owner->Location = FVector(100, 0, 0);
    Owner->CollisionRadius = 20.f;
    Owner->CollisionHeight = 40.f;
    Owner->Skins.Empty();
  }
};

}  // namespace

TEST_F(PrimitiveTest, PointChecksWidenTheRadiusByTheBoxsXHalfSizeOnly) {
  struct FCase {
    FVector P, Extent;
    UBOOL bFree;
  };
  // Radius 20 plus the box's X of 10 gives 30: 29.9 from the axis is a hit and exactly 30 is free.
  // At 35 along Y the point is free although the box's Y is 50, so only X counts. In height 40 +
  // 10 gives 50, again with the limit itself free.
  const FCase Cases[] = {
      {FVector(129.9f, 0, 0), FVector(10, 50, 0), 0}, {FVector(130, 0, 0), FVector(10, 50, 0), 1},
      {FVector(100, 35, 0), FVector(10, 50, 0), 1},   {FVector(100, 0, 49.9f), FVector(0, 0, 10), 0},
      {FVector(100, 0, 50), FVector(0, 0, 10), 1},
  };
  for (const FCase& C : Cases) {
    FCheckResult Hit(1.f);
    // The return value is 1 when the point is free and 0 when something was hit.
    EXPECT_EQ(Cylinder->PointCheck(Hit, Owner, C.P, C.Extent, 0), C.bFree) << C.P.X << " " << C.P.Y << " " << C.P.Z;
    if (!C.bFree) {
      EXPECT_EQ(Hit.Actor, Owner);
    }
  }
  FCheckResult Hit(1.f);
  // With no owner there is no cylinder, so even the point at its centre is free.
  EXPECT_EQ(Cylinder->PointCheck(Hit, nullptr, Owner->Location, Zero, 0), 1);
}

TEST_F(PrimitiveTest, LineChecksAtTheCylindersEdges) {
  struct FCase {
    const char* Name;
    FVector Start, End;
    UBOOL bFree;
    FLOAT Time;
    FVector Normal;
  };
  // Expected times are the fraction of the trace at contact less 0.001. Down from Z 100 to -50,
  // the cap at 40 is met after 60 of 150 units, 0.4. Up from -100 to 100, the cap at -40 comes
  // after 60 of 200, 0.3. The side at X 80 is 0.4 of the way to 200. A start inside is blocked at
  // time 0 when heading towards the axis and is free when heading out.
  const FCase Cases[] = {
      // Crosses Z = 40 at 0.6 of the way.
      {"down onto the top cap", FVector(100, 0, 100), FVector(100, 0, -50), 0, 0.4f - 0.001f, FVector(0, 0, 1)},
      {"up into the bottom cap", FVector(100, 0, -100), FVector(100, 0, 100), 0, 0.3f - 0.001f, FVector(0, 0, -1)},
      {"into the side", FVector(0, 0, 0), FVector(200, 0, 0), 0, 0.4f - 0.001f, FVector(-1, 0, 0)},
      // Tangent to the side: entry and exit coincide.
      {"grazing the side", FVector(0, 20, 0), FVector(200, 20, 0), 1, 1.f, Zero},
      {"from inside moving out", FVector(105, 0, 0), FVector(300, 0, 0), 1, 1.f, Zero},
      {"from inside moving in", FVector(110, 0, 0), FVector(0, 0, 0), 0, 0.f, FVector(1, 0, 0)},
      // On the top cap's plane: not entering from above, so no cap normal.
      {"starting on the top cap", FVector(100, 0, 40), FVector(100, 0, -50), 0, 0.f, Zero},
      {"beside it", FVector(0, 50, 0), FVector(200, 50, 0), 1, 1.f, Zero},
  };
  for (const FCase& C : Cases) {
    FCheckResult Hit(1.f);
    // The end of the trace is passed before its start.
    const UBOOL bFree = Cylinder->LineCheck(Hit, Owner, C.End, C.Start, Zero, 0, 0);
    EXPECT_EQ(bFree, C.bFree) << C.Name;
    // A free trace has no hit to compare. Testing both values also skips the fields when the
    // result was not the one expected, which has been reported already.
    if (bFree || C.bFree)
      continue;
    EXPECT_NEAR(Hit.Time, C.Time, 1e-5f) << C.Name;
    EXPECT_NEAR(Hit.Normal.X, C.Normal.X, 1e-5f) << C.Name;
    EXPECT_NEAR(Hit.Normal.Y, C.Normal.Y, 1e-5f) << C.Name;
    EXPECT_NEAR(Hit.Normal.Z, C.Normal.Z, 1e-5f) << C.Name;
    EXPECT_EQ(Hit.Actor, Owner) << C.Name;
    EXPECT_EQ(Hit.Primitive, nullptr) << C.Name;
    // The hit location uses the shortened time, so it lies slightly before the surface and not on
    // it.
    const FVector Expected = C.Start + (C.End - C.Start) * Hit.Time;
    EXPECT_NEAR((Hit.Location - Expected).Size(), 0.f, 1e-3f) << C.Name;
  }
  // A box widens the cylinder: a 10-unit box meets the top cap 10 higher.
  FCheckResult Hit(1.f);
  // The cap now stands at 40 + 10 = 50, which the trace from 100 down to -50 reaches after 50 of
  // its 150 units.
  ASSERT_EQ(Cylinder->LineCheck(Hit, Owner, FVector(100, 0, -50), FVector(100, 0, 100), FVector(10, 10, 10), 0, 0), 0);
  EXPECT_NEAR(Hit.Time, 50.f / 150.f - 0.001f, 1e-5f);
  EXPECT_EQ(Cylinder->LineCheck(Hit, nullptr, FVector(100, 0, -50), FVector(100, 0, 100), Zero, 0, 0), 1);
}

TEST_F(PrimitiveTest, BoundsWithAnOwnerAreTheCylinderOneUnitLarger) {
  const FBox Render = Cylinder->GetRenderBoundingBox(Owner);
  // The render box is relative to the actor: radius 20 and half height 40, each one unit larger,
  // around the origin.
  EXPECT_EQ(Render.Min, FVector(-21, -21, -41));
  EXPECT_EQ(Render.Max, FVector(21, 21, 41));
  const FBox Collision = Cylinder->GetCollisionBoundingBox(Owner);
  // The collision box is the same one moved to the actor's location, so X runs from 100 - 21 to
  // 100 + 21.
  EXPECT_EQ(Collision.Min, FVector(79, -21, -41));
  EXPECT_EQ(Collision.Max, FVector(121, 21, 41));
  EXPECT_TRUE(Collision.IsValid);
  const FSphere Sphere = Cylinder->GetRenderBoundingSphere(Owner);
  EXPECT_EQ(FVector(Sphere.X, Sphere.Y, Sphere.Z), Zero);
  // The sphere reaches the cylinder's rim, sqrt(400 + 1600), about 44.7, without the extra unit
  // the boxes have. The encroachment extent leaves it out as well.
  EXPECT_NEAR(Sphere.W, appSqrt(20.f * 20.f + 40.f * 40.f), 1e-4f);
  EXPECT_EQ(Cylinder->GetEncroachExtent(Owner), FVector(20, 20, 40));
  EXPECT_EQ(Cylinder->GetEncroachCenter(Owner), Owner->Location);
  EXPECT_TRUE(Cylinder->UseCylinderCollision(Owner));

  // Without an owner: the stored bounds.
  EXPECT_EQ(Cylinder->GetRenderBoundingBox(nullptr).Max, FVector(1, 1, 1));
  EXPECT_EQ(Cylinder->GetCollisionBoundingBox(nullptr).Min, FVector(-1, -1, -1));
  EXPECT_EQ(Cylinder->GetRenderBoundingSphere(nullptr).W, 3.f);
}

// A trace 100,000 units long still meets the side where it should: the
// quadratic's terms are far larger than the radius's square.
TEST_F(PrimitiveTest, LongLineChecksStillMeetTheSide) {
  struct FCase {
    FVector Start, End;
    UBOOL bFree;
    FLOAT EntryX;
  };
  // The entry is 100 less or plus sqrt(400 - Y²), by the side the trace comes from. Y = 10 gives
  // 100 - 17.3, and Y = -12 arriving from +X gives 100 + 16. Y = 21 lies outside the radius of 20
  // and misses.
  const FCase Cases[] = {
      {FVector(-99900, 0, 0), FVector(200, 0, 0), 0, 80.f},
      {FVector(-99900, 10, 0), FVector(200, 10, 0), 0, 100.f - appSqrt(300.f)},
      {FVector(100100, -12, 5), FVector(50, -12, 5), 0, 116.f},
      {FVector(-99900, 21, 0), FVector(200, 21, 0), 1, 0.f},
  };
  for (const FCase& C : Cases) {
    FCheckResult Hit(1.f);
    const UBOOL bFree = Cylinder->LineCheck(Hit, Owner, C.End, C.Start, Zero, 0, 0);
    EXPECT_EQ(bFree, C.bFree) << C.Start.X << " " << C.Start.Y;
    if (bFree || C.bFree)
      continue;
    // The entry's time less 0.001, within a unit of the trace.
    const FLOAT Entry = (C.EntryX - C.Start.X) / (C.End.X - C.Start.X);
    EXPECT_NEAR(Hit.Time, Entry - 0.001f, 1e-5f) << C.Start.X << " " << C.Start.Y;
    // The exact values are 1 for the trace through the axis and about 0.87 and 0.8 for the others.
    // The loose limit asks only that the normal points mainly along the trace.
    EXPECT_GT(fabsf(Hit.Normal.X), 0.5f) << C.Start.X << " " << C.Start.Y;
  }
}
