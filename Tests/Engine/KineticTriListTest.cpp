// The world triangle lists: terrain rectangles, static meshes found through
// the octree, the world model's generator, and the box against a triangle
// list.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainInfo.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/KineticTriangleListDouble.h"
#include "Tools/ScriptKit/TerrainData.h"

namespace {

// Checks how triangles of the world around a sphere are gathered into a _KineticTriListData, and
// how a box model is intersected with a list of triangles. The first fixture takes the level's BSP
// away, lets a case place terrain or static mesh actors, and runs a query whose counts, vertices
// and normals the case reads back from Data. Placed geometry is in engine units while the gathered
// vertices are in kit units, smaller by a factor of 0.02. The second fixture needs no level: it
// sets one box against a test double holding the case's triangles and reads the contacts.
class KineticTriListTest : public FEngineLevelTest {
public:
  _KineticTriListData* Data = nullptr;
  UModel* SavedModel = nullptr;

  // Without the box room's BSP, so that every triangle comes from what a
  // case places; the level info is then every zone's actor.
  void SetUp() override {
    FEngineLevelTest::SetUp();
    // Kept so that TearDown can give the level its model back before the base fixture takes the
    // level apart.
    SavedModel = Level->Model;
    Level->Model = nullptr;
    Data = new _KineticTriListData;
    KineticTriListDataInit(Data);
  }
  void TearDown() override {
    delete Data;
    Level->Model = SavedModel;
    // KGData can be null here, and then there is nothing to shut down. Otherwise the level's part
    // ends before the game's, and both end while the level still exists.
    if (KGData) {
      KTermLevelKinetic(Level);
      KGData->bGameEnding = 1;
      KGData->ModelCount = KGData->GeometryCount = 0;
      KTermGameKinetic();
    }
    FEngineLevelTest::TearDown();
  }

  // A flat terrain of Size x Size points, 64 units a step, centred on the
  // origin and listed in the level info's zone.
  ATerrainInfo* MakeTerrain(INT Size, DWORD Flags = 0) {
    ATerrainInfo* T = (ATerrainInfo*)Place(ATerrainInfo::StaticClass(), nullptr, FVector(0.f, 0.f, 0.f));
    T->SectorSize = 16;
    T->TerrainScale = FVector(64.f, 64.f, 64.f);
    T->TerrainFlags |= Flags;
    // One constant height makes every quad flat, so each terrain normal must come out as straight
    // up.
    const FTextureDesc Desc = TerrainHeightTexture(TEXF_G16, Size, Size, [](INT, INT) { return _WORD(32767); });
    UTexture* Heights = (UTexture*)Make(UTexture::StaticClass());
    Heights->Format = Desc.Format;
    Heights->USize = Heights->UClamp = Desc.USize;
    Heights->VSize = Heights->VClamp = Desc.VSize;
    const FTextureMipDesc& M = Desc.Mips[0];
    FMipmap* Mip = ::new (Heights->Mips) FMipmap(M.UBits, M.VBits, (INT)M.Data.size());
    Mip->USize = M.USize;
    Mip->VSize = M.VSize;
    appMemcpy(Mip->DataArray.GetData(), M.Data.data(), M.Data.size());
    T->HeightmapTexture = Heights;
    // Height map, scale and sector size are set by now, so the sectors and coordinates are worked
    // out from the final values.
    T->SetupSectors();
    T->CalcCoords();
    Info->ZoneFlags |= AZoneInfo::bTerrainZone;
    Info->ZoneTerrains.AddItem(T);
    return T;
  }

  // A static mesh actor at Location of Count floor triangles (each facing up
  // by the engine's winding) 1 unit apart along X, in one leaf.
  AActor* MakeMesh(INT Count, const FVector& Location, const FVector& Scale3D = FVector(1.f, 1.f, 1.f)) {
    UStaticMesh* Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass());
    for (INT t = 0; t < Count; t++) {
      // Forty triangles to a row, rows 1 unit apart along Y: t = 45 starts at (-15, -7). Even 600
      // triangles fill only 15 rows, from Y -8 to 7, and stay inside the bounds of 21 by 9 given
      // below.
      const FLOAT X = FLOAT(t % 40) - 20.f, Y = FLOAT(t / 40) - 8.f;
      for (const FVector& V : {FVector(X, Y, 0.f), FVector(X + 1.f, Y + 1.f, 0.f), FVector(X + 1.f, Y, 0.f)})
        Mesh->VertexStream.Vertices.AddItem(V);
      FkDOPCollisionTriangle Tri;
      // No vertex is shared between triangles, so triangle t owns vertices 3t to 3t + 2. That is
      // why the cases expect three vertices for each triangle gathered.
      Tri.Vertex1 = _WORD(3 * t);
      Tri.Vertex2 = _WORD(3 * t + 1);
      Tri.Vertex3 = _WORD(3 * t + 2);
      Mesh->kDOPTree.Triangles.AddItem(Tri);
    }
    // The tree is a single leaf holding all the triangles, so its bounds must enclose every one of
    // them.
    FkDOPNode Leaf;
    Leaf.bIsLeaf = 1;
    Leaf.BoundingVolume = FkDOP(FVector(-21.f, -9.f, -1.f), FVector(21.f, 9.f, 1.f));
    Leaf.NumTriangles = _WORD(Count);
    Leaf.StartIndex = 0;
    Mesh->kDOPTree.Nodes.AddItem(Leaf);
    Mesh->BoundingBox = FBox(FVector(-21.f, -9.f, -1.f), FVector(21.f, 9.f, 1.f));
    Mesh->BoundingSphere = FSphere(Mesh->BoundingBox);
    Mesh->StaticMeshFlags = 0;
    AActor* A = Place(AActor::StaticClass(), nullptr, Location);
    // The actor leaves the hash before its mesh, scale and flags change and is added again
    // afterwards, so the hash files it under its new bounds.
    Level->CollisionHash->RemoveActor(A);
    A->StaticMesh = Mesh;
    A->Rotation = FRotator(0, 0, 0);
    A->DrawScale = 1.f;
    A->DrawScale3D = Scale3D;
    A->PivotOffset = FVector(0.f, 0.f, 0.f);
    A->ActorFlags3 |= AActor::bRigidBodyContacts | AActor::bBlocksRigidBodies;
    // The cached matrices may predate the new rotation, scale and pivot; clearing the flags has
    // them built again.
    A->RuntimeFlags &= ~(AActor::bLocalToWorldValid | AActor::bWorldToLocalValid);
    Level->CollisionHash->AddActor(A);
    return A;
  }

  // A gathered triangle holds pointers to its vertices and normal, so it can be read only while
  // the list it came from is unchanged.
  FVector Vertex(const FMcdUserTriangle& T, INT k) const {
    return FVector((*T.Vertices[k])[0], (*T.Vertices[k])[1], (*T.Vertices[k])[2]);
  }
  FVector Normal(const FMcdUserTriangle& T) const { return FVector((*T.Normal)[0], (*T.Normal)[1], (*T.Normal)[2]); }
};

TEST_F(KineticTriListTest, TerrainRectanglesCoverTheSphereAndFitWhole) {
  ATerrainInfo* T = MakeTerrain(64);
  // Radius 100 over a 64-unit grid reaches 1.5625 steps: the centre at grid
  // (10.5, 10.25) spans columns 8..13 and rows 8..12, two triangles a quad.
  FSphere Sphere(FVector((10.5f - 32.f) * 64.f, (10.25f - 32.f) * 64.f, 0.f), 100.f);
  KTriListQuery(Level, &Sphere, nullptr, Data);
  // Points are shared between neighbouring quads, 6 columns by 5 rows, while normals are stored
  // one for each triangle.
  EXPECT_EQ(Data->NumTriVertices, 6 * 5);
  EXPECT_EQ(Data->NumUserTriangles, 5 * 4 * 2);
  EXPECT_EQ(Data->NumTriNormals, 5 * 4 * 2);
  // Points are stored row by row along X, so index 0 is grid point (8, 8) and index 29, the last
  // of 30, is (13, 12). In kit units their X is -30.72 and -24.32.
  EXPECT_FLOAT_EQ(Data->TriVertices[0][0], (8.f - 32.f) * 64.f * 0.02f);
  EXPECT_FLOAT_EQ(Data->TriVertices[0][1], (8.f - 32.f) * 64.f * 0.02f);
  EXPECT_FLOAT_EQ(Data->TriVertices[29][0], (13.f - 32.f) * 64.f * 0.02f);
  for (INT t = 0; t < Data->NumUserTriangles; t++) {
    EXPECT_NEAR(Normal(Data->UserTriangles[t]).Z, 1.f, 1e-6f);
    EXPECT_EQ(Data->UserTriangles[t].Flags, 1);
  }

  // Min and Max are grid points, both included: 4 to 5 is one quad with four points. A hole drops
  // the triangles but not the points. The range 0 to 39 has 1600 points, more than 1536, and adds
  // nothing at all rather than a part. At half resolution 0 to 63 holds 31 whole steps of two,
  // hence 32 points a row.
  struct Case {
    const char* Name;
    DWORD Flags;
    INT Min[2], Max[2];
    bool bHole, bTurned;
    INT Triangles, Vertices;
  } Cases[] = {
      {"one quad", 0, {4, 4}, {5, 5}, false, false, 2, 4},
      {"a hole at full resolution", 0, {4, 4}, {5, 5}, true, false, 0, 4},
      {"a hole at half resolution, widened to 3..5", ATerrainInfo::bCoarseCollision, {4, 4}, {5, 5}, true, false, 2, 4},
      {"past 1536 vertex slots", 0, {0, 0}, {39, 39}, false, false, 0, 0},
      {"disabled", ATerrainInfo::bDisabled, {4, 4}, {5, 5}, false, false, 0, 0},
      {"an odd extent at the grid's ends keeps its whole steps", ATerrainInfo::bCoarseCollision, {0, 0}, {63, 2}, false, false, 31 * 2, 32 * 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The expected numbers are totals for one call, so the list is emptied first; KTriListQuery,
    // by contrast, resets the counts itself.
    KineticTriListDataInit(Data);
    T->TerrainFlags = C.Flags;
    // The visibility bit stays in the terrain between cases, so it is written each time, also to
    // close the hole an earlier case made.
    T->SetQuadVisibilityBitmap(4, 4, !C.bHole);
    INT Min[2] = {C.Min[0], C.Min[1]}, Max[2] = {C.Max[0], C.Max[1]};
    KAddHeightmapTriangles(T, Min, Max, Data);
    EXPECT_EQ(Data->NumUserTriangles, C.Triangles);
    EXPECT_EQ(Data->NumTriNormals, C.Triangles);
    EXPECT_EQ(Data->NumTriVertices, C.Vertices);
  }
  // The last case leaves half resolution on; the turned quad below has to be seen at full
  // resolution and without a hole.
  T->TerrainFlags = 0;
  T->SetQuadVisibilityBitmap(4, 4, 1);

  // A turned quad splits along its other diagonal: its first triangle ends
  // at corner (0, 1) and its second starts at (1, 0).
  T->SetEdgeTurnBitmap(4, 4, 1);
  KineticTriListDataInit(Data);
  INT Min[2] = {4, 4}, Max[2] = {5, 5};
  KAddHeightmapTriangles(T, Min, Max, Data);
  ASSERT_EQ(Data->NumUserTriangles, 2);
  // The four points are stored as (0, 0), (1, 0), (0, 1), (1, 1), so index 2 is corner (0, 1) and
  // index 1 is corner (1, 0). Comparing addresses also shows that triangles point into the list's
  // own vertices.
  EXPECT_EQ(Data->UserTriangles[0].Vertices[2], reinterpret_cast<MeVector3*>(Data->TriVertices[2]));
  EXPECT_EQ(Data->UserTriangles[1].Vertices[0], reinterpret_cast<MeVector3*>(Data->TriVertices[1]));
  EXPECT_NEAR(Normal(Data->UserTriangles[1]).Z, 1.f, 1e-6f);
}

TEST_F(KineticTriListTest, StaticMeshesAddTheirTrianglesFacingOut) {
  // The farthest corner of the mesh bounds is about 22.8 units from the origin, so a radius of 30
  // takes in the whole mesh and only the flags and the limit decide the count.
  const FSphere Sphere(FVector(0.f, 0.f, 0.f), 30.f);
  // Mirroring along X reverses the winding, so the two orientations need opposite vertex orders to
  // face up. The last case meets the limit of 512 triangles, whose 1536 vertices are as many as
  // the list has slots for.
  struct Case {
    const char* Name;
    INT Count;
    FVector Scale3D;
    DWORD MeshFlags;
    bool bBlocks;
    INT Triangles;
  } Cases[] = {
      {"plain", 10, FVector(1.f, 1.f, 1.f), 0, true, 10},
      {"mirrored", 10, FVector(-1.f, 1.f, 1.f), 0, true, 10},
      {"simple collision", 10, FVector(1.f, 1.f, 1.f), UStaticMesh::UseSimpleKineticCollision, true, 0},
      {"not blocking rigid bodies", 10, FVector(1.f, 1.f, 1.f), 0, false, 0},
      {"600 touched", 600, FVector(1.f, 1.f, 1.f), 0, true, 512},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    AActor* A = MakeMesh(C.Count, FVector(0.f, 0.f, 0.f), C.Scale3D);
    A->StaticMesh->StaticMeshFlags = C.MeshFlags;
    if (!C.bBlocks)
      A->ActorFlags3 &= ~AActor::bRigidBodyContacts;
    FSphere Query = Sphere;
    KTriListQuery(Level, &Query, nullptr, Data);
    ASSERT_EQ(Data->NumUserTriangles, C.Triangles);
    EXPECT_EQ(Data->NumTriVertices, 3 * C.Triangles);
    EXPECT_EQ(Data->NumTriNormals, C.Triangles);
    for (INT t = 0; t < Data->NumUserTriangles; t++) {
      const FMcdUserTriangle& T = Data->UserTriangles[t];
      // MakeMesh winds its triangles so that the plain cross product points down. Unmirrored ones
      // must therefore be stored with two vertices swapped, and mirrored ones as they are.
      EXPECT_NEAR(Normal(T).Z, 1.f, 1e-6f) << t;
      // The normal is the stored order's own.
      EXPECT_GT(((Vertex(T, 1) - Vertex(T, 0)) ^ (Vertex(T, 2) - Vertex(T, 0))).Z, 0.f);
      // Surface leads back to the material of the mesh's first skin, as seen through this actor.
      EXPECT_EQ(((FKTriSurface*)T.Surface)->SurfaceMaterial, A->StaticMesh->GetSkin(A, 0));
    }
    if (C.Triangles) {
      // The first triangle of the mesh, in kit units, in the world.
      const FLOAT FirstX = C.Scale3D.X < 0 ? 20.f : -20.f;
      // Vertex 0 stays first whichever way the triangle is wound: -20 gives -0.4 in kit units, and
      // 0.4 when mirrored.
      EXPECT_FLOAT_EQ(Data->TriVertices[0][0], FirstX * 0.02f);
      EXPECT_FLOAT_EQ(Data->TriVertices[0][1], -8.f * 0.02f);
    }
    // Removed while it still has its mesh, and so its bounds; the next case then finds only its
    // own actor.
    Level->CollisionHash->RemoveActor(A);
    A->StaticMesh = nullptr;
  }
}

TEST_F(KineticTriListTest, QueriesWithoutAPlaceOrWhileSwitchedOffAreEmpty) {
  // Terrain and a mesh both lie at the origin, so an empty result comes from the query being
  // refused and not from an empty world.
  MakeTerrain(32);
  MakeMesh(4, FVector(0.f, 0.f, 0.f));
  const FLOAT Inf = std::numeric_limits<FLOAT>::infinity(), NaN = std::numeric_limits<FLOAT>::quiet_NaN();
  for (const FSphere& Bad : {FSphere(FVector(NaN, 0.f, 0.f), 100.f), FSphere(FVector(0.f, Inf, 0.f), 100.f),
                             FSphere(FVector(0.f, 0.f, -Inf), 100.f), FSphere(FVector(0.f, 0.f, 0.f), NaN)}) {
    FSphere Sphere = Bad;
    // Counts left over from before must be cleared even when the sphere is refused, or a caller
    // would read old triangles.
    Data->NumUserTriangles = Data->NumTriVertices = Data->NumTriNormals = 7;
    KTriListQuery(Level, &Sphere, nullptr, Data);
    EXPECT_EQ(Data->NumUserTriangles, 0);
    EXPECT_EQ(Data->NumTriVertices, 0);
    EXPECT_EQ(Data->NumTriNormals, 0);
  }
  // A sphere far outside the grid on both axes reaches no quad.
  FSphere Far(FVector(1e30f, -1e30f, 0.f), 100.f);
  KTriListQuery(Level, &Far, nullptr, Data);
  EXPECT_EQ(Data->NumUserTriangles, 0);

  FSphere Near(FVector(0.f, 0.f, 0.f), 30.f);
  KTriListQuery(Level, &Near, nullptr, Data);
  // The mesh gives only 4, so more than 4 means the terrain was gathered too.
  EXPECT_GT(Data->NumUserTriangles, 4);
  KInitGameKinetic();
  KGData->bNoWorldTriangles = 1;
  KTriListQuery(Level, &Near, nullptr, Data);
  EXPECT_EQ(Data->NumUserTriangles, 0);
}

// Within a narrow phase the octree is counted once for meshes with
// triangles of their own: holding none, it is not walked until the count is
// stale again (script may have run) or another level asks. Outside one
// every query walks it.
TEST_F(KineticTriListTest, ANarrowPhaseCountsTheMeshesOnceUntilTheCountIsStale) {
  KInitGameKinetic();
  FSphere Near(FVector(0.f, 0.f, 0.f), 30.f);
  AActor* Simple = MakeMesh(4, FVector(0.f, 0.f, 0.f));
  // With this flag the mesh has no triangles to offer, so the count taken by the first query comes
  // out as none.
  Simple->StaticMesh->StaticMeshFlags = UStaticMesh::UseSimpleKineticCollision;
  KGData->MeshCensus = KCENSUS_Stale;
  KTriListQuery(Level, &Near, nullptr, Data);
  EXPECT_EQ(Data->NumUserTriangles, 0);
  EXPECT_EQ(KGData->MeshCensus, KCENSUS_None);
  EXPECT_EQ(KGData->MeshCensusLevel, Level);

  // This mesh does have triangles, but it arrives after the count, which is not taken again on its
  // account.
  MakeMesh(4, FVector(0.f, 0.f, 0.f));
  KTriListQuery(Level, &Near, nullptr, Data);
  EXPECT_EQ(Data->NumUserTriangles, 0) << "counted none in this phase";
  // A level that differs from the one asking makes the count invalid, even though MeshCensus
  // itself still says none.
  KGData->MeshCensusLevel = nullptr;
  KTriListQuery(Level, &Near, nullptr, Data);
  EXPECT_EQ(Data->NumUserTriangles, 4) << "another level's count";
  EXPECT_EQ(KGData->MeshCensus, KCENSUS_Some);

  // Now both meshes offer their 4 triangles, and the fresh count leads to a walk that finds 8.
  Simple->StaticMesh->StaticMeshFlags = 0;
  KGData->MeshCensus = KCENSUS_Stale;
  KTriListQuery(Level, &Near, nullptr, Data);
  EXPECT_EQ(Data->NumUserTriangles, 8);
  EXPECT_EQ(KGData->MeshCensus, KCENSUS_Some);

  KGData->MeshCensus = KCENSUS_Off;
  KTriListQuery(Level, &Near, nullptr, Data);
  EXPECT_EQ(Data->NumUserTriangles, 8);
  // A query outside a narrow phase must not start a count, or later queries would rely on it.
  EXPECT_EQ(KGData->MeshCensus, KCENSUS_Off);
}

TEST_F(KineticTriListTest, TheGeneratorQueriesAroundTheBodyOrUsesTheRagdollsOwnList) {
  KInitGameKinetic();
  // Makes the level's own model, whose geometry is the triangle list the generator is called with.
  KInitLevelKinetic(Level);
  MakeMesh(4, FVector(0.f, 0.f, 0.f));
  AActor* Body = Place(AActor::StaticClass(), nullptr, FVector(0.f, 0.f, 10.f));
  UKineticParams* Params = (UKineticParams*)UObject::StaticConstructObject(UKineticParams::StaticClass(), Level);
  Body->RigidBodyParams = Params;
  // Ties the model to its actor, through which the generator reaches the actor's parameters and
  // any list of their own. It lives on the stack and must outlast the model.
  KineticModelUserData Owner(Body);
  FMcdModel* Sphere = McdModelCreate(McdSphereCreate(KGData->Framework, 0.5f));
  McdModelSetUserData(Sphere, &Owner);
  FMcdModelPair Pair{Sphere, Level->RigidBodyLevelModel, {0, 0}, nullptr, nullptr};
  FMcdGeometry* List = McdModelGetGeometry(Level->RigidBodyLevelModel);

  // The centre and radius come in kit units: 0.4 kit units are 20 engine
  // units, enough to reach the mesh's middle triangles.
  float Centre[3] = {0.f, 0.f, 0.1f};
  FMcdUserTriangle* Triangles = nullptr;
  const int Count = McdTriangleListGenerate(List, &Pair, Centre, 0.4f, &Triangles);
  // All four are returned although the first lies about 20.9 units from the centre, just past the
  // radius of 20: triangles are not sorted out by exact distance.
  EXPECT_EQ(Count, 4);
  // The answer points into the one shared world list, so the next query overwrites it.
  EXPECT_EQ(Triangles, KGData->WorldTriList.UserTriangles);

  // A ragdoll's record is used as it is, whatever the sphere.
  _KineticTriListData Own;
  KineticTriListDataInit(&Own);
  // The triangles themselves stay unfilled, since only the count and the address are compared.
  Own.NumUserTriangles = 2;
  Params->KTriList = &Own;
  EXPECT_EQ(McdTriangleListGenerate(List, &Pair, Centre, 0.4f, &Triangles), 2);
  EXPECT_EQ(Triangles, Own.UserTriangles);
  // Own is a local while Params belongs to the level, so the pointer must not outlive this case.
  Params->KTriList = nullptr;

  // The geometry is fetched while the model still exists and destroyed after it, because the model
  // refers to it.
  FMcdGeometry* Geometry = McdModelGetGeometry(Sphere);
  McdModelDestroy(Sphere);
  McdGeometryDestroy(Geometry);
}

// A box model against a triangle list that answers the case's triangles.
class KineticBoxTriListTest : public testing::Test {
public:
  FMcdFramework* Framework = nullptr;
  FMcdModel* Box = nullptr;
  // The model is given this matrix by address, so a case moves the box by writing here. Row 3
  // holds the translation.
  MeMatrix4 BoxTM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  FTestTriangleList* List = nullptr;

  void SetUp() override {
    Framework = McdInit(0, 0, 0, 0.95f);
    Box = McdModelCreate(McdBoxCreate(Framework, 1.f, 1.f, 1.f));
    McdModelSetTransformPtr(Box, &BoxTM);
    List = new FTestTriangleList(Framework);
  }
  void TearDown() override {
    // The list and the box were made from the framework, so both go before it is shut down.
    delete List;
    FMcdGeometry* Geometry = McdModelGetGeometry(Box);
    McdModelDestroy(Box);
    McdGeometryDestroy(Geometry);
    McdTerm(Framework);
  }
  int Intersect(FMcdIntersectResult& Result) {
    // The pair lives only for this call; afterwards callers may read the contacts and the normal,
    // but not Result.Pair.
    FMcdModelPair Pair{Box, List->Model, {0, 0}, nullptr, nullptr};
    Result.Pair = &Pair;
    return KBoxTriangleListIntersect(&Pair, &Result);
  }
};

TEST_F(KineticBoxTriListTest, BoxesTouchTheFrontsOfTrianglesAlongTheirEdges) {
  // The box's bottom face is at -0.5; the pair's tolerance is 0.01.
  struct Case {
    const char* Name;
    float Size, Z;
    bool bUp;
    int Contacts;
    float Separation;
  } Cases[] = {
      {"sunk 0.01 flat", 10.f, -0.49f, true, 4, -0.01f},
      {"hovering within the tolerance", 10.f, -0.505f, true, 0, 0.f},
      {"enclosing a small triangle", 0.1f, -0.49f, true, 0, 0.f},
      {"centre behind the triangle", 10.f, 0.1f, true, 4, -0.6f},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    List->Clear();
    List->AddAround(C.Size, C.Z, C.bUp);
    FMcdContact Contacts[16];
    // Count and normal start with values no case expects, so a result without contacts must still
    // write its zero.
    FMcdIntersectResult Result{nullptr, Contacts, 16, -1, -1, {9, 9, 9}};
    EXPECT_EQ(Intersect(Result), C.Contacts > 0);
    ASSERT_EQ(Result.ContactCount, C.Contacts);
    for (int n = 0; n < Result.ContactCount; n++) {
      EXPECT_NEAR(Contacts[n].Separation, C.Separation, 1e-5f);
      EXPECT_EQ(Contacts[n].Dims, 0x202);
      EXPECT_EQ(Contacts[n].Element2, &List->Surface);
      EXPECT_FLOAT_EQ(Contacts[n].Normal[2], 1.f);
      EXPECT_FLOAT_EQ(Contacts[n].Position[2], C.Z);
      EXPECT_FLOAT_EQ(std::fabs(Contacts[n].Position[0]), 0.5f);
    }
    if (C.Contacts) {
      EXPECT_FLOAT_EQ(Result.Normal[2], 1.f);
    }
  }
}

TEST_F(KineticBoxTriListTest, ContactsAreInTheWorldAndStopAt400OrTheResultsRoom) {
  // The box turned a quarter about Z and moved to (5, 0, 2); the list moved
  // up by 1.5, so its triangle at 0.01 lies 0.01 into the box's bottom.
  BoxTM[0][0] = 0;
  BoxTM[0][1] = 1;
  BoxTM[1][0] = -1;
  BoxTM[1][1] = 0;
  BoxTM[3][0] = 5;
  BoxTM[3][2] = 2;
  // The box's bottom is at 2 - 0.5 = 1.5 and the triangle at 1.5 + 0.01 = 1.51, which gives the
  // separation of -0.01. Both transforms have to be applied for these to meet.
  List->TM[3][2] = 1.5f;
  List->AddAround(20.f, 0.01f);
  FMcdContact Contacts[8];
  FMcdIntersectResult Result{nullptr, Contacts, 8, 0, 0, {0, 0, 0}};
  ASSERT_EQ(Intersect(Result), 1);
  ASSERT_EQ(Result.ContactCount, 4);
  for (int n = 0; n < 4; n++) {
    EXPECT_NEAR(Contacts[n].Position[2], 1.51f, 1e-5f);
    EXPECT_NEAR(std::fabs(Contacts[n].Position[0] - 5.f), 0.5f, 1e-5f);
    EXPECT_NEAR(Contacts[n].Separation, -0.01f, 1e-5f);
  }

  // 120 touching triangles give 480 points: 400 are kept, and no more than
  // the result's room.
  List->Clear();
  for (int t = 0; t < 120; t++)
    List->AddAround(20.f, 0.01f);
  // Room for 600 is more than the 480 points found, so the stop at 400 is the function's own.
  std::vector<FMcdContact> Many(600);
  FMcdIntersectResult Big{nullptr, Many.data(), 600, 0, 0, {0, 0, 0}};
  Intersect(Big);
  EXPECT_EQ(Big.ContactCount, 400);
  FMcdIntersectResult Small{nullptr, Many.data(), 3, 0, 0, {0, 0, 0}};
  Intersect(Small);
  EXPECT_EQ(Small.ContactCount, 3);
  // The result's normal is still set when the contacts are cut short by the room.
  EXPECT_FLOAT_EQ(Small.Normal[2], 1.f);
}

}  // namespace
