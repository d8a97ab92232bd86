// The static mesh's collision through its kDOP tree: pulled-back line hits,
// the swept box's retry from 5 units back, point checks, the default
// material, mirrored owners and the world bounds, and a level trace that
// reaches the mesh through the collision hash.
#include <gtest/gtest.h>

#include <array>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/LevelTestFixture.h"

namespace {

class StaticMeshCollisionTest : public FEngineLevelTest {
public:
  UStaticMesh* Mesh = nullptr;
  UMaterial* First = nullptr;
  AActor* Owner = nullptr;

  // The mesh: a floor Z = 0 over X, Y -100..100 (two triangles) and a wall
  // X = 200 over Y -100..100, Z 0..100 (two), one leaf each, with one
  // material record; its owner stands at (1000, 0, 0).
  void SetUp() override {
    FEngineLevelTest::SetUp();
    Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass(), "Mesh");
    for (const FVector& V : {FVector(-100, -100, 0), FVector(100, -100, 0), FVector(100, 100, 0), FVector(-100, 100, 0),
                             FVector(200, -100, 0), FVector(200, 100, 0), FVector(200, 100, 100),
                             FVector(200, -100, 100)})
      Mesh->VertexStream.Vertices.AddItem(V);
    const _WORD Tris[4][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    for (const auto& T : Tris) {
      FkDOPCollisionTriangle Tri;
      Tri.Vertex1 = T[0];
      Tri.Vertex2 = T[1];
      Tri.Vertex3 = T[2];
      Mesh->kDOPTree.Triangles.AddItem(Tri);
    }
    AddNode(FVector(-100, -100, 0), FVector(200, 100, 100), 0, 1, 2);
    AddNode(FVector(-100, -100, 0), FVector(100, 100, 0), 1, 2, 0);
    AddNode(FVector(200, -100, 0), FVector(200, 100, 100), 1, 2, 2);
    Mesh->BoundingBox = FBox(FVector(-100, -100, 0), FVector(200, 100, 100));
    First = (UMaterial*)Make(UTexCoordMaterial::StaticClass(), "First");
    FStaticMeshMaterial Record;
    Record.Material = First;
    Mesh->Materials.AddItem(Record);
    Owner = Place(AActor::StaticClass(), "Owner", FVector(1000, 0, 0));
    Owner->StaticMesh = Mesh;
    Put(FVector(1000, 0, 0));
  }

  void AddNode(const FVector& Min, const FVector& Max, INT bLeaf, _WORD A, _WORD B) {
    FkDOPNode Node;
    Node.bIsLeaf = bLeaf;
    Node.BoundingVolume = FkDOP(Min, Max);
    Node.LeftNode = A;  // leaves: the count and the start
    Node.RightNode = B;
    Mesh->kDOPTree.Nodes.AddItem(Node);
  }

  // Moves the owner (its cached transforms follow).
  void Put(const FVector& Location, const FVector& Scale3D = FVector(1, 1, 1)) {
    Owner->Location = Location;
    Owner->Rotation = FRotator(0, 0, 0);
    Owner->DrawScale = 1.f;
    Owner->DrawScale3D = Scale3D;
    Owner->PivotOffset = FVector(0, 0, 0);
    Owner->ActorFlags3 &= ~(AActor::bLocalToWorldValid | AActor::bWorldToLocalValid);
  }
};

TEST_F(StaticMeshCollisionTest, LineHitsArePulledBackByTheirLengthAndTakeTheFirstMaterial) {
  struct FCase {
    const char* Name;
    FVector Start, End, Extent;
    UBOOL bHit;
    FLOAT Time;
    FVector Normal;
  };
  const FVector Zero(0, 0, 0);
  // The floor's triangles face down, the wall's towards -X: normals are the
  // triangles' own, in world space.
  const FCase Cases[] = {
      {"20 long, tree time 0.5", FVector(1010, -20, 10), FVector(1010, -20, -10), Zero, 1, 0.4f, FVector(0, 0, -1)},
      {"400 long, 4 units back", FVector(1010, -20, 200), FVector(1010, -20, -200), Zero, 1, 0.49f, FVector(0, 0, -1)},
      {"0.5 long, 0.1 unit back", FVector(1010, -20, 0.25f), FVector(1010, -20, -0.25f), Zero, 1, 0.3f,
       FVector(0, 0, -1)},
      {"into the wall", FVector(1100, -20, 50), FVector(1300, -20, 50), Zero, 1, 0.5f - 4.f / 200.f, FVector(-1, 0, 0)},
      {"beside the mesh", FVector(1010, 300, 10), FVector(1010, 300, -10), Zero, 0, 1.f, Zero},
      // A box of 10 down onto the floor: the tree's 0.4 less 4/100.
      {"a box onto the floor", FVector(1000, -20, 50), FVector(1000, -20, -50), FVector(10, 10, 10), 1, 0.36f,
       FVector(0, 0, 1)},
      // Starting 1 unit into the floor, 10 long: again from Z 14, 15 long,
      // meeting the floor after 4 (4/15 less 0.1).
      {"a box starting in the floor", FVector(1000, -20, 9), FVector(1000, -20, -1), FVector(10, 10, 10), 1,
       4.f / 15.f - 0.1f, FVector(0, 0, 1)},
  };
  for (const FCase& C : Cases) {
    FCheckResult Hit(1.f);
    const UBOOL bFree = Mesh->LineCheck(Hit, Owner, C.End, C.Start, C.Extent, 0, 0);
    EXPECT_EQ(!bFree, C.bHit) << C.Name;
    if (bFree) {
      EXPECT_EQ(Hit.Time, 1.f) << C.Name;
      continue;
    }
    EXPECT_NEAR(Hit.Time, C.Time, 1e-5f) << C.Name;
    EXPECT_EQ(Hit.Actor, Owner) << C.Name;
    EXPECT_EQ(Hit.Primitive, Mesh) << C.Name;
    EXPECT_EQ(Hit.Material, First) << C.Name;
    EXPECT_NEAR((Hit.Normal - C.Normal).Size(), 0.f, 1e-5f) << C.Name;
    // From the start the check used (5 units back for the retry).
    const FVector From = C.Extent.Z > 0.f && C.Start.Z < 10.f ? C.Start + FVector(0, 0, 5) : C.Start;
    EXPECT_NEAR((Hit.Location - (From + (C.End - From) * Hit.Time)).Size(), 0.f, 1e-3f) << C.Name;
  }
}

TEST_F(StaticMeshCollisionTest, AMeshWithoutTreeOrMaterialRecordIsReadSafely) {
  Mesh->Materials.Empty();
  FCheckResult Hit(1.f);
  ASSERT_EQ(Mesh->LineCheck(Hit, Owner, FVector(1010, -20, -10), FVector(1010, -20, 10), FVector(0, 0, 0), 0, 0), 0);
  EXPECT_EQ(Hit.Material, FBuiltInShaders::GetStaticMesh_DefaultMaterial()) << "no record: the default material";
  Mesh->kDOPTree.Nodes.Empty();
  FCheckResult Miss(1.f);
  EXPECT_EQ(Mesh->LineCheck(Miss, Owner, FVector(1010, -20, -10), FVector(1010, -20, 10), FVector(0, 0, 0), 0, 0), 1);
  EXPECT_EQ(Mesh->PointCheck(Miss, Owner, FVector(1000, -20, 3), FVector(10, 10, 10), 0), 1);
}

TEST_F(StaticMeshCollisionTest, APointCheckFillsLocationAndNormalAndItsTrianglesMaterial) {
  FCheckResult Hit(1.f);
  ASSERT_EQ(Mesh->PointCheck(Hit, Owner, FVector(1000, -50, 3), FVector(10, 10, 10), 0), 0);
  // The shallowest way out is 7 up.
  EXPECT_NEAR((Hit.Normal - FVector(0, 0, 1)).Size(), 0.f, 1e-5f);
  EXPECT_NEAR((Hit.Location - FVector(1000, -50, 10)).Size(), 0.f, 1e-3f);
  EXPECT_EQ(Hit.Actor, Owner);
  EXPECT_EQ(Hit.Primitive, Mesh);
  // The triangle's material through GetSkin: its record's, the first.
  EXPECT_EQ(Hit.Material, First);
  FCheckResult Clear(1.f);
  EXPECT_EQ(Mesh->PointCheck(Clear, Owner, FVector(1000, -50, 11), FVector(10, 10, 10), 0), 1);
}

TEST_F(StaticMeshCollisionTest, AMirroredOwnerGetsOutwardNormals) {
  // Mirrored in X the wall stands at X 800, facing +X, towards a trace
  // coming from 900.
  Put(FVector(1000, 0, 0), FVector(-1, 1, 1));
  FCheckResult Hit(1.f);
  ASSERT_EQ(Mesh->LineCheck(Hit, Owner, FVector(700, -20, 50), FVector(900, -20, 50), FVector(0, 0, 0), 0, 0), 0);
  EXPECT_NEAR((Hit.Normal - FVector(1, 0, 0)).Size(), 0.f, 1e-5f);
  EXPECT_NEAR(Hit.Location.X, 900.f - 200.f * (0.5f - 4.f / 200.f), 1e-3f);
}

TEST_F(StaticMeshCollisionTest, BoundsAndEncroachmentFollowTheOwner) {
  Put(FVector(1000, 0, 0), FVector(1, 2, 1));
  const FBox Box = Mesh->GetCollisionBoundingBox(Owner);
  EXPECT_NEAR((Box.Min - FVector(900, -200, 0)).Size(), 0.f, 1e-3f);
  EXPECT_NEAR((Box.Max - FVector(1200, 200, 100)).Size(), 0.f, 1e-3f);
  EXPECT_NEAR((Mesh->GetEncroachExtent(Owner) - FVector(150, 200, 50)).Size(), 0.f, 1e-3f);
  EXPECT_NEAR((Mesh->GetEncroachCenter(Owner) - FVector(1050, 0, 50)).Size(), 0.f, 1e-3f);
  EXPECT_FALSE(Mesh->UseCylinderCollision(Owner));
  EXPECT_NEAR((Mesh->GetRenderBoundingBox(Owner).Max - FVector(200, 100, 100)).Size(), 0.f, 1e-6f);
}

// A simpler model: a floor at Z 50 over X -100..100, Y -100..100, whose
// bounds reach X -300.
UStaticMesh* MakeHull(FEngineLevelTest& Test) {
  UStaticMesh* Hull = (UStaticMesh*)Test.Make(UStaticMesh::StaticClass(), "Hull");
  for (const FVector& V : {FVector(-100, -100, 50), FVector(100, -100, 50), FVector(100, 100, 50),
                           FVector(-100, 100, 50)})
    Hull->VertexStream.Vertices.AddItem(V);
  for (const auto& T : {std::array<_WORD, 3>{0, 1, 2}, std::array<_WORD, 3>{0, 2, 3}}) {
    FkDOPCollisionTriangle Tri;
    Tri.Vertex1 = T[0];
    Tri.Vertex2 = T[1];
    Tri.Vertex3 = T[2];
    Hull->kDOPTree.Triangles.AddItem(Tri);
  }
  FkDOPNode Leaf;
  Leaf.bIsLeaf = 1;
  Leaf.BoundingVolume = FkDOP(FVector(-100, -100, 50), FVector(100, 100, 50));
  Leaf.NumTriangles = 2;
  Leaf.StartIndex = 0;
  Hull->kDOPTree.Nodes.AddItem(Leaf);
  Hull->BoundingBox = FBox(FVector(-300, -100, 0), FVector(100, 100, 50));
  return Hull;
}

TEST_F(StaticMeshCollisionTest, TheCylinderOrTheCollisionModelDecideUnlessTheTraceAsksForTheMesh) {
  Mesh->CollisionModel = MakeHull(*this);
  Owner->CollisionRadius = 50.f;
  Owner->CollisionHeight = 100.f;
  const FVector Zero(0, 0, 0), Box(10, 10, 10);
  const DWORD Line = UStaticMesh::UseSimpleLineCollision, BoxBit = UStaticMesh::UseSimpleBoxCollision;
  struct FCase {
    const char* Name;
    DWORD Cleared;  // simple bools cleared
    UBOOL bCylinder;
    DWORD TraceFlags;
    FVector Extent;
    FLOAT HitZ;  // where the trace from Z 200 down meets something
  };
  const FCase Cases[] = {
      {"the model answers lines", 0, 0, 0, Zero, 50.f},
      {"and boxes", 0, 0, 0, Box, 60.f},
      {"no simple lines: the tree", Line, 0, 0, Zero, 0.f},
      {"no simple boxes: the tree for boxes", BoxBit, 0, 0, Box, 10.f},
      {"no simple boxes: still the model for lines", BoxBit, 0, 0, Zero, 50.f},
      {"0x100: the tree", 0, 0, 0x100, Zero, 0.f},
      {"the cylinder", 0, 1, 0, Zero, 100.f},
      {"0x100 skips the cylinder too", 0, 1, 0x100, Zero, 0.f},
  };
  for (const FCase& C : Cases) {
    Mesh->StaticMeshFlags |= Line | BoxBit;
    Mesh->StaticMeshFlags &= ~C.Cleared;
    Owner->ActorFlags2 = C.bCylinder ? Owner->ActorFlags2 | AActor::bUseCylinderCollision
                                     : Owner->ActorFlags2 & ~AActor::bUseCylinderCollision;
    FCheckResult Hit(1.f);
    ASSERT_EQ(Mesh->LineCheck(Hit, Owner, FVector(1010, -20, -200), FVector(1010, -20, 200), C.Extent, 0, C.TraceFlags),
              0)
        << C.Name;
    // Each path pulls its time back a little (at most 4 units here).
    EXPECT_NEAR(Hit.Location.Z, C.HitZ, 4.01f) << C.Name;
    EXPECT_GE(Hit.Location.Z, C.HitZ) << C.Name;
    // The model's triangles have no material record: they take the default
    // material; the tree's and the cylinder's hits the first record's.
    const UBOOL bModel = C.HitZ == 50.f || C.HitZ == 60.f;
    EXPECT_EQ(Hit.Material, bModel ? (UMaterial*)FBuiltInShaders::GetStaticMesh_DefaultMaterial() : First) << C.Name;
  }
  EXPECT_TRUE(Mesh->UseCylinderCollision(Owner));
}

TEST_F(StaticMeshCollisionTest, PointChecksAndBoundsFollowTheSamePaths) {
  Mesh->CollisionModel = MakeHull(*this);
  Owner->CollisionRadius = 50.f;
  Owner->CollisionHeight = 100.f;
  FCheckResult Hit(1.f);
  // Over the model's floor, clear of the mesh's.
  EXPECT_EQ(Mesh->PointCheck(Hit, Owner, FVector(1000, -20, 55), FVector(10, 10, 10), 0), 0);
  Mesh->StaticMeshFlags &= ~UStaticMesh::UseSimpleBoxCollision;
  FCheckResult Tree(1.f);
  EXPECT_EQ(Mesh->PointCheck(Tree, Owner, FVector(1000, -20, 55), FVector(10, 10, 10), 0), 1);
  // The bounds take the model's box.
  const FBox Bounds = Mesh->GetCollisionBoundingBox(Owner);
  EXPECT_NEAR(Bounds.Min.X, 700.f, 1e-3f);
  EXPECT_NEAR(Bounds.Max.X, 1200.f, 1e-3f);
  // The cylinder: its own overlap and box.
  Owner->ActorFlags2 |= AActor::bUseCylinderCollision;
  FCheckResult Cylinder(1.f);
  EXPECT_EQ(Mesh->PointCheck(Cylinder, Owner, FVector(1000, -20, 105), FVector(10, 10, 10), 0), 0);
  const FBox CylinderBox = Mesh->GetCollisionBoundingBox(Owner);
  EXPECT_NEAR(CylinderBox.Min.X, 949.f, 1e-3f);
  EXPECT_NEAR(CylinderBox.Max.Z, 101.f, 1e-3f);
  // A mesh whose model was discarded on load has none to ask.
  Owner->ActorFlags2 &= ~AActor::bUseCylinderCollision;
  Mesh->CollisionModel = nullptr;
  Mesh->StaticMeshFlags |= UStaticMesh::UseSimpleBoxCollision;
  FCheckResult Plain(1.f);
  EXPECT_EQ(Mesh->PointCheck(Plain, Owner, FVector(1000, -20, 55), FVector(10, 10, 10), 0), 1);
}

// Static meshes that name each other (or themselves) as collision models
// pass a query on only a few deep, then answer with their own trees: line
// and point checks, bounds and a rename end.
TEST_F(StaticMeshCollisionTest, MeshesNamingEachOtherAsCollisionModelsEnd) {
  UStaticMesh* Other = (UStaticMesh*)Make(UStaticMesh::StaticClass(), "Other");
  Other->VertexStream.Vertices = Mesh->VertexStream.Vertices;
  Other->kDOPTree = Mesh->kDOPTree;
  Other->BoundingBox = Mesh->BoundingBox;
  Other->Materials = Mesh->Materials;
  for (UStaticMesh* Loop : {Mesh, Other}) {
    SCOPED_TRACE(Loop == Mesh ? "itself" : "each other");
    Mesh->CollisionModel = Loop;
    Other->CollisionModel = Mesh;
    FCheckResult Hit(1.f);
    const FVector Below(1010, -20, -200), Above(1010, -20, 200);
    ASSERT_EQ(Mesh->LineCheck(Hit, Owner, Below, Above, FVector(0, 0, 0), 0, 0), 0);
    EXPECT_NEAR(Hit.Location.Z, 0.f, 4.01f);
    FCheckResult Box(1.f);
    EXPECT_EQ(Mesh->LineCheck(Box, Owner, Below, Above, FVector(5, 5, 5), 0, 0), 0);
    FCheckResult Touch(1.f);
    EXPECT_EQ(Mesh->PointCheck(Touch, Owner, FVector(1000, -20, 2), FVector(10, 10, 10), 0), 0);
    const FBox Bounds = Mesh->GetCollisionBoundingBox(Owner);
    EXPECT_NEAR(Bounds.Min.X, 900.f, 1e-3f);
    EXPECT_NEAR(Bounds.Max.X, 1200.f, 1e-3f);
  }
  UPackage* Elsewhere = UObject::CreatePackage(nullptr, "MeshesElsewhere");
  Mesh->Rename("Mesh", Elsewhere);
  EXPECT_EQ(Mesh->GetOuter(), Elsewhere);
}

TEST_F(StaticMeshCollisionTest, ALevelTraceReachesTheMeshThroughTheCollisionHash) {
  // Placed before it had its mesh: hashed again by its new bounds.
  Owner->SetCollision(0, 0, 0);
  Owner->SetCollision(1, 1, 1);
  FMemMark Mark(GMem);
  // Over the floor the cylinder of 10 would miss; the mesh is hit.
  FCheckResult* Hit =
      Level->MultiLineCheck(GMem, FVector(1050, -50, -20), FVector(1050, -50, 20), FVector(0, 0, 0), Info, 0x10, nullptr);
  ASSERT_NE(Hit, nullptr);
  EXPECT_EQ(Hit->Actor, Owner);
  EXPECT_EQ(Hit->Primitive, Mesh);
  EXPECT_NEAR(Hit->Time, 0.4f, 1e-5f);
  EXPECT_EQ(Hit->GetNext(), nullptr);
  Mark.Pop();
}

}  // namespace
