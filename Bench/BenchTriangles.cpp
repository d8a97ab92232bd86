// The world triangle lists: a box resting on a static mesh of 600 triangles,
// its triangles found by the world model's generator (octree, collision tree,
// transform into kit units) and tested by the engine's box test, beside ODE's
// own box against a trimesh of the same triangles.
#include "Bench/BenchPairs.h"
#include "Bench/BenchRootedObject.h"

#include <cstring>
#include <new>
#include <vector>

#include <ode/ode.h>

#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/MathTypes.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"

// A namespace of its own: the benchmarks build in unity batches.
namespace TrianglesBench {

// 20 by 15 quads of 10 units, two triangles each; the collision tree's
// leaves hold four quads of a row.
constexpr int QUADS_X = 20, QUADS_Y = 15, QUADS_PER_LEAF = 4;
constexpr float CELL = 10.f;
constexpr int MAX_CONTACTS = 400;

struct FScene {
  ULevel* Level = nullptr;
  FKineticGlobals* Globals = nullptr;
  FMcdFramework* Framework = nullptr;
  FMcdModel* Box = nullptr;
  FMcdModel* World = nullptr;
  MeMatrix4 BoxTM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  MeMatrix4 WorldTM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // The peer's trimesh of the same triangles in kit units, and its box.
  std::vector<float> Points;
  std::vector<dTriIndex> Indices;
  dTriMeshDataID MeshData = nullptr;
  dGeomID Mesh = nullptr;
  dGeomID BoxGeom = nullptr;
};

// A node over leaves [Lo, Hi) of the tree, appended after its children.
int BuildNode(FkDOPTree& Tree, const std::vector<FkDOP>& Leaves, int Lo, int Hi) {
  FkDOPNode Node;
  if (Hi - Lo == 1) {
    Node.bIsLeaf = 1;
    Node.BoundingVolume = Leaves[Lo];
    Node.NumTriangles = _WORD(2 * QUADS_PER_LEAF);
    Node.StartIndex = _WORD(2 * QUADS_PER_LEAF * Lo);
    return Tree.Nodes.AddItem(Node);
  }
  const int Mid = (Lo + Hi) / 2;
  const int Index = Tree.Nodes.AddItem(Node);
  const int Left = BuildNode(Tree, Leaves, Lo, Mid);
  const int Right = BuildNode(Tree, Leaves, Mid, Hi);
  FkDOPNode& Inner = Tree.Nodes(Index);
  Inner.bIsLeaf = 0;
  Inner.LeftNode = _WORD(Left);
  Inner.RightNode = _WORD(Right);
  for (int i = 0; i < 3; i++) {
    Inner.BoundingVolume.Min[i] = Min(Tree.Nodes(Left).BoundingVolume.Min[i], Tree.Nodes(Right).BoundingVolume.Min[i]);
    Inner.BoundingVolume.Max[i] = Max(Tree.Nodes(Left).BoundingVolume.Max[i], Tree.Nodes(Right).BoundingVolume.Max[i]);
  }
  return Index;
}

FScene& Scene() {
  static FScene S;
  if (S.Level)
    return S;
  RegisterEngineClasses();
  GMath.InitSinCosTable();  // the floor's transform goes through the sine table
  ALevelInfo* Info = MakeRootedLevel(S.Level);
  UGameEngine* Engine = (UGameEngine*)MakeRootedObject(UGameEngine::StaticClass());
  Engine->Cylinder = (UPrimitive*)MakeRootedObject(UPrimitive::StaticClass());
  S.Level->Engine = Engine;
  S.Level->CollisionHash = GNewCollisionHash();

  // The glue's block without a kit world: the generator fills its record.
  void* Block = appMalloc(sizeof(FKineticGlobals), "BenchKGData");
  std::memset(Block, 0, sizeof(FKineticGlobals));
  S.Globals = new (Block) FKineticGlobals;

  UStaticMesh* Mesh = (UStaticMesh*)MakeRootedObject(UStaticMesh::StaticClass());
  std::vector<FkDOP> Leaves;
  for (int y = 0; y < QUADS_Y; y++)
    for (int x = 0; x < QUADS_X; x++) {
      const float X0 = (x - QUADS_X / 2) * CELL, Y0 = (y - QUADS_Y / 2) * CELL;
      const int First = Mesh->VertexStream.Vertices.Num();
      for (const FVector& V : {FVector(X0, Y0, 0.f), FVector(X0 + CELL, Y0, 0.f), FVector(X0 + CELL, Y0 + CELL, 0.f),
                               FVector(X0, Y0 + CELL, 0.f)})
        Mesh->VertexStream.Vertices.AddItem(V);
      // Each triangle faces up by the engine's winding.
      static const int Corners[2][3] = {{0, 2, 1}, {0, 3, 2}};
      for (const int* Corner : Corners) {
        FkDOPCollisionTriangle Tri;
        Tri.Vertex1 = _WORD(First + Corner[0]);
        Tri.Vertex2 = _WORD(First + Corner[1]);
        Tri.Vertex3 = _WORD(First + Corner[2]);
        Mesh->kDOPTree.Triangles.AddItem(Tri);
      }
      if (x % QUADS_PER_LEAF == 0)
        Leaves.push_back(FkDOP(FVector(X0, Y0, 0.f), FVector(X0 + QUADS_PER_LEAF * CELL, Y0 + CELL, 0.f)));
    }
  BuildNode(Mesh->kDOPTree, Leaves, 0, (int)Leaves.size());
  Mesh->BoundingBox = FBox(FVector(-QUADS_X * CELL / 2, -QUADS_Y * CELL / 2, -1.f),
                           FVector(QUADS_X * CELL / 2, QUADS_Y * CELL / 2, 1.f));
  Mesh->BoundingSphere = FSphere(Mesh->BoundingBox);
  Mesh->StaticMeshFlags = 0;
  AActor* Floor = (AActor*)MakeRootedObject(AActor::StaticClass());
  Floor->XLevel = S.Level;
  Floor->LevelInfo = Info;
  Floor->StaticMesh = Mesh;
  Floor->Location = FVector(0.f, 0.f, 0.f);
  Floor->Rotation = FRotator(0, 0, 0);
  Floor->PivotOffset = FVector(0.f, 0.f, 0.f);
  Floor->DrawScale = 1.f;
  Floor->DrawScale3D = FVector(1.f, 1.f, 1.f);
  Floor->ActorFlags2 |= AActor::bCollidesWithActors;
  Floor->ActorFlags3 |= AActor::bRigidBodyContacts | AActor::bBlocksRigidBodies;
  S.Level->CollisionHash->AddActor(Floor);

  // A box of one kit unit (50 engine units) sunk 0.01 into the floor.
  S.Framework = McdInit(0, 0, 0, 0.95f);
  McdPrimitivesRegisterTypes(S.Framework);
  S.Box = McdModelCreate(McdBoxCreate(S.Framework, 1.f, 1.f, 1.f));
  S.BoxTM[3][2] = 0.49f;
  McdModelSetTransformPtr(S.Box, &S.BoxTM);
  const MeVector3 Lo = {-524288, -524288, -524288}, Hi = {524288, 524288, 524288};
  FMcdGeometry* List = McdTriangleListCreate(S.Framework, Lo, Hi, 512, KTriListGenerator);
  McdGeometrySetUserData(List, S.Level);
  S.World = McdModelCreate(List);
  McdModelSetTransformPtr(S.World, &S.WorldTM);

  dInitODE2(0);
  for (int t = 0; t < Mesh->kDOPTree.Triangles.Num(); t++) {
    const FkDOPCollisionTriangle& Tri = Mesh->kDOPTree.Triangles(t);
    // ODE's trimeshes face counter-clockwise: the engine's order reversed.
    for (int V : {Tri.Vertex1, Tri.Vertex3, Tri.Vertex2}) {
      S.Indices.push_back(dTriIndex(S.Points.size() / 3));
      const FVector& P = Mesh->VertexStream.Vertices(V);
      S.Points.insert(S.Points.end(), {P.X * 0.02f, P.Y * 0.02f, P.Z * 0.02f});
    }
  }
  S.MeshData = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSingle(S.MeshData, S.Points.data(), 3 * sizeof(float), int(S.Points.size() / 3),
                              S.Indices.data(), int(S.Indices.size()), 3 * sizeof(dTriIndex));
  S.Mesh = dCreateTriMesh(nullptr, S.MeshData, nullptr, nullptr, nullptr);
  S.BoxGeom = dCreateBox(nullptr, 1, 1, 1);
  dGeomSetPosition(S.BoxGeom, 0, 0, 0.49);
  return S;
}

void Ours(benchmark::State& State) {
  FScene& S = Scene();
  std::vector<FMcdContact> Contacts(MAX_CONTACTS);
  FMcdModelPair Pair{S.Box, S.World, {0, 0}, nullptr, nullptr};
  // Only this case sees the glue's block; the other cases run without one.
  FKineticGlobals* Saved = KGData;
  KGData = S.Globals;
  for (auto _ : State) {
    FMcdIntersectResult Result{&Pair, Contacts.data(), MAX_CONTACTS, 0, 0, {0, 0, 0}};
    benchmark::DoNotOptimize(KBoxTriangleListIntersect(&Pair, &Result));
    if (Result.ContactCount == 0)
      State.SkipWithError("the box found no contact");
  }
  KGData = Saved;
}

void Peer(benchmark::State& State) {
  FScene& S = Scene();
  std::vector<dContactGeom> Contacts(MAX_CONTACTS);
  for (auto _ : State) {
    const int Count = dCollide(S.BoxGeom, S.Mesh, MAX_CONTACTS, Contacts.data(), sizeof(dContactGeom));
    benchmark::DoNotOptimize(Count);
    if (Count == 0)
      State.SkipWithError("the box found no contact");
  }
}

}  // namespace TrianglesBench

void RegisterTriangleBenchmarks() {
  AddBenchPair("World triangles: box on a 600-triangle static mesh", "ODE box against a trimesh", 1,
               TrianglesBench::Ours, TrianglesBench::Peer, 2.0);
}
