// The convex volume primitive: its stored form round-trips (empty or not),
// it renders within its own box and collides as the owner's cylinder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/Actors/Actor.h"
#include "Engine/Movement/ConvexVolume.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/MemoryArchive.h"

namespace {

// Builds a fresh volume for each test and checks it through its stored bytes and its collision
// queries. Save and Load form the round trip: one serializes into a byte vector, the other reads
// those bytes into a second object, so what the tests compare there has passed through the stored
// form.
class ConvexVolumeTest : public FEngineTest {
public:
  UConvexVolume* Volume = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    Volume = (UConvexVolume*)Make(UConvexVolume::StaticClass());
    // The two boxes differ on every axis, so a result taken from the wrong one shows up.
    Volume->BoundingBox = FBox(FVector(-1, -2, -3), FVector(1, 2, 3));
    Volume->VolumeBox = FBox(FVector(-10, -20, -30), FVector(10, 20, 30));
  }

  std::vector<BYTE> Save(UConvexVolume* V) {
    std::vector<BYTE> Bytes;
    FTestMemoryWriter W(Bytes);
    V->Serialize(W);
    return Bytes;
  }
  UConvexVolume* Load(const std::vector<BYTE>& Bytes) {
    UConvexVolume* V = (UConvexVolume*)Make(UConvexVolume::StaticClass());
    FTestMemoryReader R(Bytes);
    V->Serialize(R);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_FALSE(R.GetError());
    return V;
  }
};

}  // namespace

TEST_F(ConvexVolumeTest, AVolumeWithoutFacesOrEdgesRoundTripsWithItsBox) {
  const std::vector<BYTE> Bytes = Save(Volume);
  // The tail: no faces, no edges, then the box (minimum, maximum, valid byte).
  ASSERT_GE(Bytes.size(), 27u);
  // Counted from the end, so whatever is stored ahead of the tail doesn't matter: 1 + 1 count
  // bytes, 24 for six floats, 1 valid byte. The size check above keeps the unsigned subtraction
  // from wrapping.
  const BYTE* Tail = &Bytes[Bytes.size() - 27];
  EXPECT_EQ(Tail[0], 0);
  EXPECT_EQ(Tail[1], 0);
  FLOAT MinX;
  std::memcpy(&MinX, Tail + 2, 4);
  EXPECT_EQ(MinX, -10.f);
  EXPECT_EQ(Tail[26], 1);

  UConvexVolume* Loaded = Load(Bytes);
  EXPECT_EQ(Loaded->Faces.Num(), 0);
  EXPECT_EQ(Loaded->Edges.Num(), 0);
  EXPECT_EQ(Loaded->VolumeBox.Min, Volume->VolumeBox.Min);
  EXPECT_EQ(Loaded->VolumeBox.Max, Volume->VolumeBox.Max);
  EXPECT_EQ(Loaded->VolumeBox.IsValid, 1);
  EXPECT_EQ(Loaded->BoundingBox.Max, Volume->BoundingBox.Max);
}

TEST_F(ConvexVolumeTest, FacesAndEdgesKeepTheirNumbersAsRead) {
  FConvexVolumeFace Face;
  Face.Values[0] = 1.5f;
  Face.Values[3] = -7.f;
  Face.FaceVertices.AddItem(FVector(1, 2, 3));
  Face.FaceVertices.AddItem(FVector(4, 5, 6));
  Volume->Faces.AddItem(Face);
  // An empty face after a filled one shows that vertices stay with their own face.
  Volume->Faces.AddItem(FConvexVolumeFace());
  FConvexVolumeEdge Edge;
  Edge.Values[2] = 9.f;
  Volume->Edges.AddItem(Edge);

  UConvexVolume* Loaded = Load(Save(Volume));
  ASSERT_EQ(Loaded->Faces.Num(), 2);
  EXPECT_EQ(Loaded->Faces(0).Values[0], 1.5f);
  EXPECT_EQ(Loaded->Faces(0).Values[3], -7.f);
  ASSERT_EQ(Loaded->Faces(0).FaceVertices.Num(), 2);
  EXPECT_EQ(Loaded->Faces(0).FaceVertices(1), FVector(4, 5, 6));
  EXPECT_EQ(Loaded->Faces(1).FaceVertices.Num(), 0);
  ASSERT_EQ(Loaded->Edges.Num(), 1);
  EXPECT_EQ(Loaded->Edges(0).Values[2], 9.f);
}

TEST_F(ConvexVolumeTest, RendersByItsBoxAndCollidesAsTheCylinder) {
  AActor* Owner = (AActor*)Make(AActor::StaticClass());
  Owner->Location = FVector(100, 0, 0);
  Owner->CollisionRadius = 20.f;
  Owner->CollisionHeight = 40.f;
  // With or without an owner the box is the same: the owner's location of X = 100 doesn't shift
  // it.
  for (const AActor* A : {(const AActor*)nullptr, (const AActor*)Owner}) {
    const FBox Render = Volume->GetRenderBoundingBox(A);
    EXPECT_EQ(Render.Min, Volume->VolumeBox.Min);
    EXPECT_EQ(Render.Max, Volume->VolumeBox.Max);
  }
  // The base's collision bounds and checks.
  const FBox Collision = Volume->GetCollisionBoundingBox(Owner);
  // One unit beyond the cylinder on each axis: 100 - 20 - 1 = 79, 0 - 20 - 1 = -21, 0 - 40 - 1 =
  // -41.
  EXPECT_EQ(Collision.Min, FVector(79, -21, -41));
  EXPECT_TRUE(Volume->UseCylinderCollision(Owner));
  FCheckResult Hit(1.f);
  EXPECT_EQ(Volume->LineCheck(Hit, Owner, FVector(100, 0, -100), FVector(100, 0, 100), FVector(0, 0, 0), 0, 0), 0);
  EXPECT_EQ(Hit.Normal, FVector(0, 0, 1));
  // 0 means a hit: 115 lies 15 from the axis, inside the radius of 20, while 125 lies 25 away and
  // gives 1.
  EXPECT_EQ(Volume->PointCheck(Hit, Owner, FVector(115, 0, 0), FVector(0, 0, 0), 0), 0);
  EXPECT_EQ(Volume->PointCheck(Hit, Owner, FVector(125, 0, 0), FVector(0, 0, 0), 0), 1);
}
