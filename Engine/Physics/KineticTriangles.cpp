// The world's triangles near a body for the physics kit's triangle lists:
// the terrain quads, BSP polygons and static mesh triangles touching a
// sphere, converted to kit units; the world model's generator; and the box
// against such a list.
#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/KDopTree.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Texture.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainInfo.h"

#include <cmath>

namespace {

// The most slots of each kind a triangle-list record holds.
constexpr INT MaxListTriangles = 512;
// Three times the triangle limit, because static mesh triangles bring three vertices of their own:
// 512 of them use up vertices, normals and triangles together. BSP fans and terrain grids share
// vertices and need fewer.
constexpr INT MaxListVertices = 1536;
constexpr INT MaxListNormals = 512;

// Adds one node's polygon; false when it did not fit, which ends the walk.
bool AddBSPPolygon(UModel* Model, const FBspNode& Node, _KineticTriListData* Data) {
  // Vertices and normal are written beyond the record's counts and counted only once the polygon
  // is done, so a polygon refused early leaves nothing visible behind.
  const INT Count = Node.NumVertices;
  const INT FirstVertex = Data->NumTriVertices;
  // The last slot may be used: from 1530, six more vertices fit exactly, while eight would reach
  // 1538 and are refused.
  if (FirstVertex + Count > MaxListVertices)
    return false;
  for (INT k = 0; k < Count; k++) {
    const FVector& P = Model->Points(Model->Verts(Node.iVertPool + k).pVertex);
    FLOAT* Slot = Data->TriVertices[FirstVertex + k];
    // World units become kit units at 50 to 1, the inverse of the factor KTriListGenerator applies
    // to its radius.
    Slot[0] = P.X * 0.02f;
    Slot[1] = P.Y * 0.02f;
    Slot[2] = P.Z * 0.02f;
  }
  if (Data->NumTriNormals >= MaxListNormals)
    return false;
  FLOAT* Normal = Data->TriNormals[Data->NumTriNormals];
  // The plane's normal is a direction, so it is copied without the unit scale. The whole fan
  // shares this one slot.
  Normal[0] = Node.Plane.X;
  Normal[1] = Node.Plane.Y;
  Normal[2] = Node.Plane.Z;
  UMaterial* Material = Model->Surfs(Node.iSurf).Material;
  const INT FirstTriangle = Data->NumUserTriangles;
  // Triangles hold pointers into the record's own arrays, so they are good only while the record
  // lives and has not been refilled.
  auto Vertex = [&](INT k) { return reinterpret_cast<MeVector3*>(Data->TriVertices[FirstVertex + k]); };
  // A fan around vertex 0: five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4. Fewer than
  // three give none.
  for (INT k = 0; k + 2 < Count; k++) {
    if (Data->NumUserTriangles >= MaxListTriangles) {
      // The fan's triangles already added point at this polygon's vertices
      // and normal: keep their slots so nothing later writes over them.
      if (Data->NumUserTriangles > FirstTriangle) {
        Data->NumTriVertices += Count;
        Data->NumTriNormals++;
      }
      return false;
    }
    const FLOAT* V0 = *Vertex(0);
    const FLOAT* V1 = *Vertex(k + 1);
    const FLOAT* V2 = *Vertex(k + 2);
    const FVector E1(V1[0] - V0[0], V1[1] - V0[1], V1[2] - V0[2]);
    const FVector E2(V2[0] - V1[0], V2[1] - V1[1], V2[2] - V1[2]);
    // Skips slivers. The cross product's length is twice the area, so the limit of 0.0001 on its
    // square means an area under 0.005 in kit units, or 12.5 square world units.
    if ((E1 ^ E2).SizeSquared() < 0.0001f)
      continue;
    // The triangle and its surface use the same index, so every triangle has a surface entry to
    // itself.
    const INT t = Data->NumUserTriangles++;
    FMcdUserTriangle& Triangle = Data->UserTriangles[t];
    Triangle.Vertices[0] = Vertex(0);
    Triangle.Vertices[1] = Vertex(k + 1);
    Triangle.Vertices[2] = Vertex(k + 2);
    Triangle.Normal = reinterpret_cast<MeVector3*>(Normal);
    Data->TriSurfaces[t] = FKTriSurface{1.f, 1.f, Material};
    Triangle.Surface = &Data->TriSurfaces[t];
    Triangle.Flags = 1;
  }
  Data->NumTriVertices += Count;
  Data->NumTriNormals++;
  return true;
}

// The walk of KAddBSPTriangles; false once a polygon did not fit.
bool WalkBSP(UModel* Model, INT iNode, const FSphere* Sphere, _KineticTriListData* Data) {
  // Follows the front side in the loop and recurses only for back children of straddled nodes,
  // which keeps the stack shallower than recursing on both.
  while (iNode != INDEX_NONE) {
    const FBspNode& Node = Model->Nodes(iNode);
    const FLOAT Distance = Node.Plane.PlaneDot(*Sphere);
    // With a radius of 10, a centre at -12 from the plane needs only the back side, one at 12 only
    // the front, and one at 4 both sides and the node's own polygons.
    if (Distance < -Sphere->W) {
      iNode = Node.iBack;
      continue;
    }
    if (Distance > Sphere->W) {
      iNode = Node.iFront;
      continue;
    }
    // The sphere straddles the plane: every polygon on it may touch.
    for (INT iCoplanar = iNode; iCoplanar != INDEX_NONE; iCoplanar = Model->Nodes(iCoplanar).iPlane) {
      const FBspNode& Polygon = Model->Nodes(iCoplanar);
      // The cheap tests come first and AddBSPPolygon last, so the walk is stopped only by a
      // polygon that was wanted and did not fit.
      if (KSphereCheck(&Polygon.BoundingSphere, Sphere) && Polygon.NumVertices > 0 &&
          !(Model->Surfs(Polygon.iSurf).PolyFlags & PF_NotSolid) && !AddBSPPolygon(Model, Polygon, Data))
        return false;
    }
    // A false result is passed up through every level, so nothing more is added once the record is
    // full.
    if (Node.iBack != INDEX_NONE && !WalkBSP(Model, Node.iBack, Sphere, Data))
      return false;
    iNode = Node.iFront;
  }
  return true;
}

}  // namespace

// Compares squared lengths to avoid a root. Spheres that just touch do not count: radii 3 and 4
// with centres 7 apart compare 49 with 49 and fail.
UBOOL KSphereCheck(const FSphere* A, const FSphere* B) {
  const FLOAT Reach = A->W + B->W;
  return (FVector(*A) - FVector(*B)).SizeSquared() < Reach * Reach;
}

// Appends to whatever the record already holds. A full record is not reported; the polygons that
// fitted stay in it.
void KAddBSPTriangles(UModel* Model, INT Node, const FSphere* Sphere, _KineticTriListData* Data) {
  if (Model && Node >= 0 && Node < Model->Nodes.Num())
    WalkBSP(Model, Node, Sphere, Data);
}

// Min and Max are inclusive vertex coordinates that the caller must already have clamped to the
// grid. The rectangle is added as a whole or not at all.
void KAddHeightmapTriangles(ATerrainInfo* Terrain, INT* Min, INT* Max, _KineticTriListData* Data) {
  if (!Terrain || (Terrain->TerrainFlags & ATerrainInfo::bDisabled) || Terrain->HeightmapX <= 0 ||
      Terrain->HeightmapY <= 0)
    return;
  INT Lo[2] = {Min[0], Min[1]}, Hi[2] = {Max[0], Max[1]};
  const INT Size[2] = {Terrain->HeightmapX, Terrain->HeightmapY};
  INT Step = 1;
  if (Terrain->TerrainFlags & ATerrainInfo::bCoarseCollision) {
    Step = 2;
    // At half resolution an odd extent would miss the far edge, so the rectangle grows by one
    // where the grid allows. From 3 to 6 it becomes 2 to 6, sampling 2, 4 and 6; from 0 to 3 it
    // grows to 4 instead.
    for (INT Axis = 0; Axis < 2; Axis++)
      if ((Hi[Axis] - Lo[Axis]) & 1) {
        if (Lo[Axis] > 0)
          Lo[Axis]--;
        else if (Hi[Axis] < Size[Axis] - 1)
          Hi[Axis]++;
      }
  }
  // Vertices per row, which has to match the loop below because the triangles index by it: columns
  // 2 to 6 at step 2 give 3.
  const INT Width = (Hi[0] - Lo[0]) / Step + 1;
  if (UTexture* Heights = Terrain->HeightmapTexture)
    if (Heights->Mips.Num())
      Heights->Mips(0).DataArray.Load();

  // Written past the counts and committed only when the whole rectangle fits.
  const INT FirstVertex = Data->NumTriVertices;
  INT Vertex = FirstVertex;
  for (INT Y = Lo[1]; Y <= Hi[1]; Y += Step)
    for (INT X = Lo[0]; X <= Hi[0]; X += Step) {
      // Leaves with the counts untouched, so the vertices already written are ignored and their
      // slots can be used again.
      if (Vertex >= MaxListVertices)
        return;
      const FVector P = Terrain->Vertices(Terrain->GetGlobalVertex(X, Y));
      Data->TriVertices[Vertex][0] = P.X * 0.02f;
      Data->TriVertices[Vertex][1] = P.Y * 0.02f;
      Data->TriVertices[Vertex][2] = P.Z * 0.02f;
      Vertex++;
    }

  // Corner offsets as column and row. Plain cuts the quad from (0,0) to (1,1), Turned from (1,0)
  // to (0,1). All four triangles wind the same way round, which keeps their normals on the same
  // side of the terrain.
  static const INT Plain[2][3][2] = {{{0, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}}};
  static const INT Turned[2][3][2] = {{{0, 0}, {1, 0}, {0, 1}}, {{1, 0}, {1, 1}, {0, 1}}};
  INT Triangle = Data->NumUserTriangles;
  INT Normal = Data->NumTriNormals;
  // A quad needs the vertex row and column after its own: with an odd extent
  // left at half resolution the last half-step has none and gives no quad.
  for (INT Y = Lo[1], j = 0; Y + Step <= Hi[1]; Y += Step, j++)
    for (INT X = Lo[0], i = 0; X + Step <= Hi[0]; X += Step, i++) {
      // Quad visibility and turned edges are consulted at full resolution only; a coarse quad
      // spans several cells and is added with the plain cut.
      if (Step == 1 && !Terrain->GetQuadVisibilityBitmap(X, Y))
        continue;
      UMaterial* Material = Terrain->GetQuadDomMaterialBitmap(X, Y);
      const auto& Corners = (Step == 1 && Terrain->GetEdgeTurnBitmap(X, Y)) ? Turned : Plain;
      for (const auto& Corner : Corners) {
        // The triangle limit is usually met before the vertex limit: 17 by 17 visible quads have
        // 324 vertices but need 578 triangles, so that rectangle adds nothing.
        if (Triangle >= MaxListTriangles || Normal >= MaxListNormals)
          return;
        MeVector3* V[3];
        // Here i and j count sampled columns and rows, not heightmap coordinates. With a width of
        // 3, the corner (1,1) of the quad at i 0, j 1 is vertex 2 * 3 + 1 = 7 of the rectangle.
        for (INT k = 0; k < 3; k++)
          V[k] = reinterpret_cast<MeVector3*>(
              Data->TriVertices[FirstVertex + (j + Corner[k][1]) * Width + (i + Corner[k][0])]);
        const FVector P0((*V[0])[0], (*V[0])[1], (*V[0])[2]);
        const FVector P1((*V[1])[0], (*V[1])[1], (*V[1])[2]);
        const FVector P2((*V[2])[0], (*V[2])[1], (*V[2])[2]);
        const FVector N = ((P1 - P0) ^ (P2 - P1)).SafeNormal();
        FLOAT* Slot = Data->TriNormals[Normal];
        Slot[0] = N.X;
        Slot[1] = N.Y;
        Slot[2] = N.Z;
        FMcdUserTriangle& T = Data->UserTriangles[Triangle];
        for (INT k = 0; k < 3; k++)
          T.Vertices[k] = V[k];
        T.Normal = reinterpret_cast<MeVector3*>(Slot);
        Data->TriSurfaces[Triangle] = FKTriSurface{1.f, 1.f, Material};
        T.Surface = &Data->TriSurfaces[Triangle];
        T.Flags = 1;
        Triangle++;
        Normal++;
      }
    }
  // The three counts move together at the very end; until here an early return has added nothing.
  Data->NumUserTriangles = Triangle;
  Data->NumTriNormals = Normal;
  Data->NumTriVertices = Vertex;
}

namespace {

// The terrain rectangle (heightmap coordinates, clamped to the grid) under
// the box, or else under the sphere.
void AddTerrainTriangles(ATerrainInfo* Terrain, const FSphere& Sphere, const FBox* Box, _KineticTriListData* Data) {
  if (Terrain->HeightmapX <= 0 || Terrain->HeightmapY <= 0)
    return;
  FLOAT Lo[2], Hi[2];
  if (Box) {
    const FVector A = Box->Min.TransformPointBy(Terrain->ToHeightmap);
    const FVector B = Box->Max.TransformPointBy(Terrain->ToHeightmap);
    // Rounded outwards, so quads that the box covers only in part are included.
    Lo[0] = std::floor(A.X);
    Lo[1] = std::floor(A.Y);
    Hi[0] = std::ceil(B.X);
    Hi[1] = std::ceil(B.Y);
  } else {
    const FVector C = FVector(Sphere.X, Sphere.Y, Sphere.Z).TransformPointBy(Terrain->ToHeightmap);
    // The radius is turned into grid steps, taken absolute because a scale may be negative. A
    // radius of 300 at scale 128 is about 2.34 steps, so a centre at 10.5 covers columns 8 to 13.
    const FLOAT RX = std::fabs(Sphere.W / Terrain->TerrainScale.X);
    const FLOAT RY = std::fabs(Sphere.W / Terrain->TerrainScale.Y);
    Lo[0] = std::floor(C.X - RX);
    Lo[1] = std::floor(C.Y - RY);
    Hi[0] = std::ceil(C.X + RX);
    Hi[1] = std::ceil(C.Y + RY);
  }
  // Clamped as floats, so that no value outside the grid (or not a number)
  // is ever converted to an integer.
  const FLOAT Last[2] = {FLOAT(Terrain->HeightmapX - 1), FLOAT(Terrain->HeightmapY - 1)};
  INT Min[2], Max[2];
  for (INT Axis = 0; Axis < 2; Axis++) {
    // The comparison with zero fails for a value that is not a number, which therefore becomes 0
    // as negative values do.
    Min[Axis] = INT(Lo[Axis] >= 0.f ? (Lo[Axis] <= Last[Axis] ? Lo[Axis] : Last[Axis]) : 0.f);
    Max[Axis] = INT(Hi[Axis] >= 0.f ? (Hi[Axis] <= Last[Axis] ? Hi[Axis] : Last[Axis]) : 0.f);
  }
  // A query beyond a corner of the grid is clamped to a single vertex, which holds no quad.
  if (Max[0] > Min[0] || Max[1] > Min[1])
    KAddHeightmapTriangles(Terrain, Min, Max, Data);
}

// An actor whose static mesh gives the world triangles of its own.
UBOOL GivesMeshTriangles(const AActor* Actor) {
  // The same test feeds the census and filters the octree's hits. Both have to agree, or a level
  // counted as having no such actor would lose triangles that the filter would have let through.
  const UStaticMesh* Mesh = Actor ? Actor->StaticMesh : nullptr;
  return Mesh && !(Mesh->StaticMeshFlags & UStaticMesh::UseSimpleKineticCollision) &&
         (Actor->ActorFlags3 & AActor::bRigidBodyContacts) && Mesh->kDOPTree.Nodes.Num();
}

// Within a narrow phase: whether the level's octree may hold such an actor,
// counted once per level until script may have changed the world.
bool MayGiveMeshTriangles(ULevel* Level) {
  // Without a running census the answer is yes, which costs an octree query but cannot miss an
  // actor.
  if (!KGData || KGData->MeshCensus == KCENSUS_Off)
    return true;
  // Recounted when marked stale or when another level asks, since one cached answer serves
  // whichever level was counted last.
  if (KGData->MeshCensus == KCENSUS_Stale || KGData->MeshCensusLevel != Level) {
    KGData->MeshCensus = Level->CollisionHash->AnyActor(GivesMeshTriangles) == 0 ? KCENSUS_None : KCENSUS_Some;
    KGData->MeshCensusLevel = Level;
  }
  return KGData->MeshCensus != KCENSUS_None;
}

// The static meshes' triangles touching the sphere (or the box) of the
// actors the octree finds; stops once the record is full.
void AddStaticMeshTriangles(ULevel* Level, const FSphere& Sphere, const FBox* Box, _KineticTriListData* Data) {
  if (!Level->CollisionHash || !MayGiveMeshTriangles(Level))
    return;
  const FVector Centre(Sphere.X, Sphere.Y, Sphere.Z);
  const FVector Reach(Sphere.W, Sphere.W, Sphere.W);
  // The octree takes a box, so a sphere is widened to its bounding cube here; the tree query of
  // each mesh then uses the sphere itself.
  const FBox QueryBox = Box ? *Box : FBox(Centre - Reach, Centre + Reach);
  TArray<INT> LocalList;
  // The shared list saves an allocation per query. Its contents last only until the next actor or
  // query.
  TArray<INT>& Listed = KGData ? KGData->TriIndexList : LocalList;
  // The hit list is allocated on GMem after this mark, so the mark is popped only when the hits
  // are no longer needed, on the early return as well.
  FMemMark Mark(GMem);
  for (FCheckResult* Hit = Level->CollisionHash->ActorOverlapCheck(GMem, nullptr, QueryBox, 1); Hit;
       Hit = Hit->GetNext()) {
    AActor* Actor = Hit->Actor;
    if (!GivesMeshTriangles(Actor))
      continue;
    UStaticMesh* Mesh = Actor->StaticMesh;
    // Emptied per actor, so that indices found in one mesh are never looked up in another's
    // triangles.
    Listed.Empty();
    if (Box) {
      FkDOPSphereQuery Query(Actor, Mesh->kDOPTree, Listed, *Box);
      Mesh->kDOPTree.SphereQuery(Query);
    } else {
      FkDOPSphereQuery Query(Actor, Mesh->kDOPTree, Listed, Sphere);
      Mesh->kDOPTree.SphereQuery(Query);
    }
    const FMatrix M = Actor->LocalToWorld();
    // True for actors that are not mirrored, whose second and third vertices are swapped.
    // Mirroring reverses the winding by itself, so mirrored actors keep the stored order and the
    // normals end up on the same side either way.
    const bool bFlipped = M.Determinant() > 0.f;
    const TArray<FVector>& Points = Mesh->VertexStream.Vertices;
    for (INT n = 0; n < Listed.Num(); n++) {
      // Three vertex slots must be free: 1533 used still leaves room for one triangle, 1534 does
      // not.
      if (Data->NumUserTriangles >= MaxListTriangles || Data->NumTriVertices >= MaxListVertices - 2 ||
          Data->NumTriNormals >= MaxListNormals) {
        Mark.Pop();
        return;
      }
      const FkDOPCollisionTriangle& Source = Mesh->kDOPTree.Triangles(Listed(n));
      const INT Index[3] = {Source.Vertex1, bFlipped ? Source.Vertex3 : Source.Vertex2,
                            bFlipped ? Source.Vertex2 : Source.Vertex3};
      // Dropped before anything is written, so the next triangle takes the same slots.
      if (Index[0] >= Points.Num() || Index[1] >= Points.Num() || Index[2] >= Points.Num())
        continue;
      FVector P[3];
      const INT First = Data->NumTriVertices;
      FMcdUserTriangle& T = Data->UserTriangles[Data->NumUserTriangles];
      for (INT k = 0; k < 3; k++) {
        P[k] = M.TransformFVector(Points(Index[k]));
        KU2MEPosition(Data->TriVertices[First + k], P[k]);
        T.Vertices[k] = reinterpret_cast<MeVector3*>(Data->TriVertices[First + k]);
      }
      // Taken from the world-space points; the uniform scale to kit units would not change the
      // direction.
      const FVector N = ((P[1] - P[0]) ^ (P[2] - P[0])).SafeNormal();
      FLOAT* Normal = Data->TriNormals[Data->NumTriNormals];
      Normal[0] = N.X;
      Normal[1] = N.Y;
      Normal[2] = N.Z;
      T.Normal = reinterpret_cast<MeVector3*>(Normal);
      const INT t = Data->NumUserTriangles;
      Data->TriSurfaces[t] = FKTriSurface{1.f, 1.f, Mesh->GetSkin(Actor, Source.MaterialIndex)};
      T.Surface = &Data->TriSurfaces[t];
      T.Flags = 1;
      // Counted only after vertices, normal and surface are all filled in, so the record never
      // counts a half-written triangle.
      Data->NumUserTriangles++;
      Data->NumTriVertices += 3;
      Data->NumTriNormals++;
    }
  }
  Mark.Pop();
}

// Hands each triangle's edges and its normal (a unit from its centroid) to
// the debug line drawing.
void DrawTriangles(_KineticTriListData* Data) {
  for (INT t = 0; t < Data->NumUserTriangles; t++) {
    FMcdUserTriangle& T = Data->UserTriangles[t];
    FLOAT Centroid[3], Tip[3];
    for (INT k = 0; k < 3; k++) {
      KLineDraw(*T.Vertices[k], *T.Vertices[(k + 1) % 3], 1.f, 1.f, 1.f);
      Centroid[k] = ((*T.Vertices[0])[k] + (*T.Vertices[1])[k] + (*T.Vertices[2])[k]) / 3.f;
      // The tip is one kit unit from the centroid, which is 50 world units.
      Tip[k] = Centroid[k] + (*T.Normal)[k];
    }
    KLineDraw(Centroid, Tip, 1.f, 0.f, 0.f);
  }
}

}  // namespace

// Fills the record from terrain, BSP and static meshes, in that order. Box is optional and narrows
// terrain and meshes only; the BSP walk goes by the sphere, so the sphere is needed even when a
// box is given.
void KTriListQuery(ULevel* Level, FSphere* Sphere, FBox* Box, _KineticTriListData* Data) {
  // Done before the early returns, so that a refused query does not leave the previous triangles
  // in the record.
  KineticTriListDataInit(Data);
  if ((KGData && KGData->bNoWorldTriangles) || !Sphere || !Level)
    return;
  // A centre that is no place (not finite) touches nothing; the terrain's
  // rectangle could not be converted to grid coordinates from it.
  if (!std::isfinite(Sphere->X) || !std::isfinite(Sphere->Y) || !std::isfinite(Sphere->Z) ||
      !std::isfinite(Sphere->W))
    return;

  // A zone without an actor of its own answers the level info (as
  // GetZoneActor does; the level info is looked up once, not per zone): each
  // zone actor's terrains are added once. Without a model every zone
  // answers the level info: the first zone alone is asked.
  ALevelInfo* Info = Level->GetLevelInfo();
  // Cannot overflow, as each pass of the loop adds at most one entry and there are at most
  // MaxZones passes.
  AZoneInfo* Visited[UModel::MaxZones];
  INT NumVisited = 0;
  const INT Zones = Level->Model ? UModel::MaxZones : 1;
  for (INT iZone = 0; iZone < Zones; iZone++) {
    // Zone 0 is answered by the level info even if it names an actor.
    AZoneInfo* Own = Level->Model && iZone > 0 ? Level->Model->Zones[iZone].ZoneActor : nullptr;
    AZoneInfo* Zone = Own ? Own : Info;
    if (!Zone || !(Zone->ZoneFlags & AZoneInfo::bTerrainZone))
      continue;
    bool bSeen = false;
    // Several zones may resolve to the same actor; without this check its terrains would be added
    // once per zone and fill the record with duplicates.
    for (INT v = 0; v < NumVisited && !bSeen; v++)
      bSeen = Visited[v] == Zone;
    if (bSeen)
      continue;
    Visited[NumVisited++] = Zone;
    for (INT t = 0; t < Zone->ZoneTerrains.Num(); t++)
      if (ATerrainInfo* Terrain = Cast<ATerrainInfo>(Zone->ZoneTerrains(t)))
        AddTerrainTriangles(Terrain, *Sphere, Box, Data);
  }

  // All sources draw on the same limits, so in a crowded place terrain takes its slots first and
  // static meshes get what is left.
  KAddBSPTriangles(Level->Model, 0, Sphere, Data);
  AddStaticMeshTriangles(Level, *Sphere, Box, Data);

  if (KGData && (KGData->DebugDrawFlags & KDRAW_Triangles))
    DrawTriangles(Data);
}

int KTriListGenerator(FMcdModelPair* Pair, FMcdUserTriangle* Buffer, float* Center, float Radius, int MaxCount) {
  if (!Pair || !Pair->Model1 || !Pair->Model2)
    return 0;
  FVector Centre;
  KME2UPosition(&Centre, Center);
  // The list may be either model of the pair. If the first is not one, the second is taken to be,
  // without a test of its own.
  const bool bFirstIsList = McdGeometryGetType(McdModelGetGeometry(Pair->Model1)) == MCD_TriangleList;
  FMcdGeometry* List = McdModelGetGeometry(bFirstIsList ? Pair->Model1 : Pair->Model2);
  // The list geometry's user data is read as the level, so whoever creates the geometry has to
  // store a level there.
  auto* Level = (ULevel*)McdGeometryGetUserData(List);
  AActor* Actor = KModelGetActor(bFirstIsList ? Pair->Model2 : Pair->Model1);

  _KineticTriListData* Data = nullptr;
  UKineticParams* Params = Actor ? Cast<UKineticParams>(Actor->RigidBodyParams) : nullptr;
  if (Params && Params->KTriList) {
    // A ragdoll's record, refreshed by its own step.
    Data = Params->KTriList;
  } else if (KGData) {
    // Kit units back to world units: a radius of 2 becomes 100.
    FSphere Sphere(Centre, Radius * 50.f);
    // One record serves all bodies without a list of their own, and the next query overwrites it.
    // The triangles handed out must be used before then.
    Data = &KGData->WorldTriList;
    KTriListQuery(Level, &Sphere, nullptr, Data);
  }
  if (!Data)
    return 0;
  McdTriangleListSetTriangles(List, Data->UserTriangles, Data->NumUserTriangles);
  return Data->NumUserTriangles;
}

namespace {

// Stands in for the transform of a model that has none.
const MeMatrix4 IdentityTM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

}  // namespace

// Expects the box as the first model and the list as the second, and does not try them the other
// way round. The result is cleared first, so every early return reports no contact.
int KBoxTriangleListIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result) {
  Result->ContactCount = 0;
  Result->Touch = 0;
  Result->Normal[0] = Result->Normal[1] = Result->Normal[2] = 0.f;
  FMcdModel* BoxModel = Pair ? Pair->Model1 : nullptr;
  FMcdModel* ListModel = Pair ? Pair->Model2 : nullptr;
  if (!BoxModel || !ListModel || McdGeometryGetType(McdModelGetGeometry(BoxModel)) != MCD_Box)
    return 0;
  const FLOAT Tolerance = McdModelGetContactTolerance(BoxModel) + McdModelGetContactTolerance(ListModel);
  MeVector3 Half;
  McdBoxGetDimensions(McdModelGetGeometry(BoxModel), &Half[0], &Half[1], &Half[2]);
  // The kit gives full side lengths while the overlap test takes half sizes: a box of 4 by 2 by 2
  // becomes 2, 1, 1, with a bounding radius of about 2.45.
  for (FLOAT& H : Half)
    H *= 0.5f;
  const MeMatrix4& BoxTM = McdModelGetTransformPtr(BoxModel) ? *McdModelGetTransformPtr(BoxModel) : IdentityTM;
  const MeMatrix4& ListTM = McdModelGetTransformPtr(ListModel) ? *McdModelGetTransformPtr(ListModel) : IdentityTM;

  FLOAT Centre[3];
  // The triangles are asked for in the list's own space, so the box's centre is taken there first.
  MeTMInverseTransform(Centre, ListTM, BoxTM[3]);
  const FLOAT Radius = std::sqrt(Half[0] * Half[0] + Half[1] * Half[1] + Half[2] * Half[2]);
  FMcdUserTriangle* Triangles = nullptr;
  const INT Count =
      McdTriangleListGenerate(McdModelGetGeometry(ListModel), Pair, Centre, Radius + Tolerance, &Triangles);
  if (Count <= 0)
    return 0;

  // Bounded by the caller's capacity and by 400, whichever is smaller.
  const INT Room = Min(Result->Capacity, 400);
  for (INT t = 0; t < Count; t++) {
    const FMcdUserTriangle& T = Triangles[t];
    MeVector3 V[3], N;
    for (INT k = 0; k < 3; k++) {
      FLOAT World[3];
      // Vertices go from list space through world space into box space, where the box is centred
      // on the origin with its sides along the axes.
      MeTMTransform(World, ListTM, *T.Vertices[k]);
      MeTMInverseTransform(V[k], BoxTM, World);
    }
    FLOAT WorldNormal[3];
    MeTMRotate(WorldNormal, ListTM, *T.Normal);
    MeTMInverseRotate(N, BoxTM, WorldNormal);
    MeVector3 Points[12];
    FLOAT Separation = 0.f;
    int Dims = 0;
    const INT NumPoints = McdVanillaOverlapOBBTri_13(Half, V, N, Tolerance, Points, &Separation, &Dims);
    if (!NumPoints)
      continue;
    // Once the room is used up no more contacts are stored, but later triangles still add to the
    // normal and set Touch.
    for (INT p = 0; p < NumPoints && Result->ContactCount < Room; p++) {
      FMcdContact& C = Result->Contacts[Result->ContactCount++];
      // The overlap points are in box space and are stored in world space. The contact takes the
      // triangle's own normal, not one worked out from the overlap.
      MeTMTransform(C.Position, BoxTM, Points[p]);
      for (INT i = 0; i < 3; i++)
        C.Normal[i] = WorldNormal[i];
      C.Separation = Separation;
      C.Dims = (unsigned short)Dims;
      C.Element1 = nullptr;
      // Points at the surface entry in the triangle record, so the contact must be read before
      // that record is refilled.
      C.Element2 = T.Surface;
    }
    // Added once per touching triangle, however many contacts it gave, so that a triangle with
    // many points does not weigh more.
    for (INT i = 0; i < 3; i++)
      Result->Normal[i] += WorldNormal[i];
    Result->Touch = 1;
  }
  if (Result->Touch) {
    const FLOAT Length = std::sqrt(Result->Normal[0] * Result->Normal[0] + Result->Normal[1] * Result->Normal[1] +
                                   Result->Normal[2] * Result->Normal[2]);
    // Opposite normals can cancel to zero length; the sum is then left as zero instead of being
    // divided by it. Normals along X and Z give about 0.707 in both.
    if (Length > 0.f)
      for (FLOAT& C : Result->Normal)
        C /= Length;
  }
  return Result->Touch;
}
