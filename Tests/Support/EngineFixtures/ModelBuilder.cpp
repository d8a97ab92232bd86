#include "Tests/Support/EngineFixtures/ModelBuilder.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"

namespace {

struct FBuildBox {
  FBox Box;
  INT Zone;
};

// A polygon on its way into the tree.
struct FBuildPoly {
  FPoly Poly;
  INT iSurf;
  INT ZoneFront;
  INT ZoneBack;  // portals only; solid behind every wall
  bool bPortal;
};

struct FRect {
  FLOAT U0, U1, V0, V1;
};

// R less H: up to four rectangles.
void Subtract(const FRect& R, const FRect& H, std::vector<FRect>& Out) {
  if (H.U0 >= R.U1 || H.U1 <= R.U0 || H.V0 >= R.V1 || H.V1 <= R.V0) {
    Out.push_back(R);
    return;
  }
  const FLOAT V0 = Max(R.V0, H.V0), V1 = Min(R.V1, H.V1);
  if (R.V0 < V0) Out.push_back({R.U0, R.U1, R.V0, V0});
  if (V1 < R.V1) Out.push_back({R.U0, R.U1, V1, R.V1});
  if (R.U0 < H.U0) Out.push_back({R.U0, H.U0, V0, V1});
  if (H.U1 < R.U1) Out.push_back({H.U1, R.U1, V0, V1});
}

// Cuts R into pieces no larger than Size along each side.
void Subdivide(const FRect& R, FLOAT Size, std::vector<FRect>& Out) {
  const INT NU = Size > 0.f ? Max(1, (INT)std::ceil((R.U1 - R.U0) / Size)) : 1;
  const INT NV = Size > 0.f ? Max(1, (INT)std::ceil((R.V1 - R.V0) / Size)) : 1;
  for (INT i = 0; i < NU; i++)
    for (INT j = 0; j < NV; j++)
      Out.push_back({R.U0 + (R.U1 - R.U0) * i / NU, i + 1 == NU ? R.U1 : R.U0 + (R.U1 - R.U0) * (i + 1) / NU,
                     R.V0 + (R.V1 - R.V0) * j / NV, j + 1 == NV ? R.V1 : R.V0 + (R.V1 - R.V0) * (j + 1) / NV});
}

FVector AxisVector(INT Axis, FLOAT Sign = 1.f) {
  FVector V(0.f, 0.f, 0.f);
  V[Axis] = Sign;
  return V;
}

// The rectangle on the plane Axis = C, facing +Axis (Sign 1) or -Axis.
FPoly RectPoly(INT Axis, FLOAT C, FLOAT Sign, const FRect& R) {
  const INT U = (Axis + 1) % 3, V = (Axis + 2) % 3;
  FPoly Poly;
  const FLOAT Corners[4][2] = {{R.U0, R.V0}, {R.U1, R.V0}, {R.U1, R.V1}, {R.U0, R.V1}};
  Poly.NumVertices = 4;
  for (INT i = 0; i < 4; i++) {
    FVector P(0.f, 0.f, 0.f);
    P[Axis] = C;
    P[U] = Corners[i][0];
    P[V] = Corners[i][1];
    Poly.Vertex[Sign > 0.f ? i : 3 - i] = P;
  }
  Poly.Normal = AxisVector(Axis, Sign);
  Poly.Base = Poly.Vertex[0];
  Poly.TextureU = AxisVector(U);
  Poly.TextureV = AxisVector(V);
  return Poly;
}

class FTreeWriter {
public:
  explicit FTreeWriter(UModel* InModel) : Model(InModel) {}

  // The space of a zone that is one leaf: the leaf's node bounds it.
  void AddZoneSpace(INT Zone, const FBox& Box) {
    auto Found = ZoneSpace.find(Zone);
    if (Found == ZoneSpace.end())
      ZoneSpace.emplace(Zone, Box);
    else
      Found->second += Box;
  }

  INT Point(const FVector& P) {
    const auto Key = std::make_tuple(P.X, P.Y, P.Z);
    auto Found = PointIndex.find(Key);
    if (Found != PointIndex.end())
      return Found->second;
    const INT Index = Model->Points.AddItem(P);
    PointIndex[Key] = Index;
    return Index;
  }
  INT Vector(const FVector& V) {
    for (INT i = 0; i < Model->Vectors.Num(); i++)
      if (Model->Vectors(i) == V)
        return i;
    return Model->Vectors.AddItem(V);
  }
  INT Surface(const FPoly& Poly, DWORD PolyFlags) {
    FBspSurf Surf{};
    Surf.PolyFlags = PolyFlags;
    Surf.pBase = Point(Poly.Base);
    Surf.vNormal = Vector(Poly.Normal);
    Surf.vTextureU = Vector(Poly.TextureU);
    Surf.vTextureV = Vector(Poly.TextureV);
    Surf.iBrushPoly = INDEX_NONE;
    Surf.Plane = FPlane(Poly.Base, Poly.Normal);
    return Model->Surfs.AddItem(Surf);
  }
  INT Leaf(INT Zone) {
    FLeaf Leaf{Zone, INDEX_NONE, Model->Zones[Zone].Connectivity};
    return Model->Leaves.AddItem(Leaf);
  }

  INT Node(const FBuildPoly& P, const FPlane& Plane) {
    FBspNode Node{};
    Node.Plane = Plane;
    Node.NodeFlags = P.bPortal ? NF_NotCsg : 0;
    Node.iVertPool = Model->Verts.Num();
    for (INT i = 0; i < P.Poly.NumVertices; i++)
      Model->Verts.AddItem(FVert{Point(P.Poly.Vertex[i]), INDEX_NONE});
    Node.NumVertices = BYTE(P.Poly.NumVertices);
    Node.iSurf = P.iSurf;
    Node.iBack = Node.iFront = Node.iPlane = INDEX_NONE;
    Node.iCollisionBound = INDEX_NONE;
    Node.iRenderBound = Model->Bounds.AddItem(FBox(P.Poly.Vertex, P.Poly.NumVertices));
    Node.BoundingSphere = FSphere(P.Poly.Vertex, P.Poly.NumVertices);
    Node.iZone[0] = BYTE(P.bPortal ? P.ZoneBack : 0);
    Node.iZone[1] = BYTE(P.ZoneFront);
    Node.ZoneMask = ((QWORD)1 << Node.iZone[0]) | ((QWORD)1 << Node.iZone[1]);
    Node.iLeaf[0] = Node.iLeaf[1] = INDEX_NONE;
    Node.iSection = Node.iFirstVertex = Node.iLightMap = INDEX_NONE;
    const INT Index = Model->Nodes.AddItem(Node);
    Model->Surfs(P.iSurf).Nodes.AddItem(Index);
    return Index;
  }

  // The subtree of Polys; -1 for none. The first polygon splits.
  INT Build(std::vector<FBuildPoly>& Polys) {
    if (Polys.empty())
      return INDEX_NONE;
    const FBuildPoly Splitter = Polys[0];
    const FPlane Plane(Splitter.Poly.Base, Splitter.Poly.Normal);
    std::vector<FBuildPoly> Front, Back, Coplanar;
    for (size_t i = 1; i < Polys.size(); i++) {
      FBuildPoly& P = Polys[i];
      FBuildPoly F = P, B = P;
      switch (P.Poly.SplitWithPlaneFast(Plane, &F.Poly, &B.Poly)) {
        case SP_Coplanar: ((P.Poly.Normal | Plane) > 0.f ? Coplanar : Back).push_back(P); break;
        case SP_Front: Front.push_back(P); break;
        case SP_Back: Back.push_back(P); break;
        default:
          F.Poly.Base = F.Poly.Vertex[0];
          B.Poly.Base = B.Poly.Vertex[0];
          Front.push_back(F);
          Back.push_back(B);
          break;
      }
    }
    Polys.clear();
    Polys.shrink_to_fit();
    const INT Index = Node(Splitter, Plane);
    INT Last = Index;
    for (const FBuildPoly& P : Coplanar) {
      const INT Next = Node(P, Plane);
      Model->Nodes(Last).iPlane = Next;
      Last = Next;
    }
    const INT FrontChild = Build(Front);
    const INT BackChild = Build(Back);
    FBspNode& Node = Model->Nodes(Index);
    Node.iFront = FrontChild;
    Node.iBack = BackChild;
    // The node's render bound and zone mask cover its coplanars and children
    // too: the level's walk skips the whole subtree of a node whose bound no
    // visible zone sees.
    FBox Grown = Model->Bounds(Node.iRenderBound);
    QWORD Zones = Node.ZoneMask;
    for (INT Other = Node.iPlane; Other != INDEX_NONE; Other = Model->Nodes(Other).iPlane) {
      Grown += Model->Bounds(Model->Nodes(Other).iRenderBound);
      Zones |= Model->Nodes(Other).ZoneMask;
    }
    for (const INT Child : {FrontChild, BackChild})
      if (Child != INDEX_NONE) {
        Grown += Model->Bounds(Model->Nodes(Child).iRenderBound);
        Zones |= Model->Nodes(Child).ZoneMask;
      }
    Model->Bounds(Node.iRenderBound) = Grown;
    Node.ZoneMask = Zones;
    // An empty region in front of a wall lies in the wall's zone; behind a
    // wall is solid; either side of a portal is its zone.
    // A node holding a leaf bounds that leaf's space too: the walk stores the
    // leaf only from the node, so a node whose own face is out of view must
    // still be entered when its room is in view.
    if (FrontChild == INDEX_NONE) {
      const INT Leaf = this->Leaf(Model->Nodes(Index).iZone[1]);
      Model->Nodes(Index).iLeaf[1] = Leaf;
      GrowByZoneSpace(Index, Model->Nodes(Index).iZone[1]);
    }
    if (BackChild == INDEX_NONE && Splitter.bPortal) {
      const INT Leaf = this->Leaf(Model->Nodes(Index).iZone[0]);
      Model->Nodes(Index).iLeaf[0] = Leaf;
      GrowByZoneSpace(Index, Model->Nodes(Index).iZone[0]);
    }
    return Index;
  }

private:
  void GrowByZoneSpace(INT iNode, INT Zone) {
    const auto Found = ZoneSpace.find(Zone);
    if (Found != ZoneSpace.end())
      Model->Bounds(Model->Nodes(iNode).iRenderBound) += Found->second;
  }

  UModel* Model;
  std::map<std::tuple<FLOAT, FLOAT, FLOAT>, INT> PointIndex;
  std::map<INT, FBox> ZoneSpace;
};

// One plane of a path to a solid leaf: the node and whether the leaf lies in
// front of it (its plane then bounds the hull flipped).
struct FPathPlane {
  INT iNode;
  bool bFlipped;
};

INT FloatWord(FLOAT Value) {
  INT Word;
  std::memcpy(&Word, &Value, sizeof(Word));
  return Word;
}

// The hull of the solid behind iNode: the planes of its path that bound it
// (an axis-aligned plane only where it makes a face of the hull's box), -1,
// then the box, clipped to the world.
void WriteHull(UModel* Model, const std::vector<FPathPlane>& Path, INT iNode) {
  const FLOAT World = 262144.f;
  FBox Box(FVector(-World, -World, -World), FVector(World, World, World));
  auto PlaneOf = [Model](const FPathPlane& P) {
    const FPlane& Plane = Model->Nodes(P.iNode).Plane;
    return P.bFlipped ? Plane.Flip() : Plane;
  };
  auto AxisOf = [](const FPlane& Plane, FLOAT& Sign) -> INT {
    for (INT a = 0; a < 3; a++)
      if (std::fabs(Plane[a]) == 1.f) {
        Sign = Plane[a];
        return a;
      }
    return INDEX_NONE;
  };
  // The solid lies where each plane's distance is at most 0.
  for (const FPathPlane& P : Path) {
    const FPlane Plane = PlaneOf(P);
    FLOAT Sign = 0.f;
    const INT a = AxisOf(Plane, Sign);
    if (a == INDEX_NONE)
      continue;
    if (Sign > 0.f)
      Box.Max[a] = Min(Box.Max[a], Plane.W);
    else
      Box.Min[a] = Max(Box.Min[a], -Plane.W);
  }
  Model->Nodes(iNode).iCollisionBound = Model->LeafHulls.Num();
  bool bFace[6] = {};
  for (const FPathPlane& P : Path) {
    const FPlane Plane = PlaneOf(P);
    FLOAT Sign = 0.f;
    const INT a = AxisOf(Plane, Sign);
    if (a != INDEX_NONE) {
      const INT Face = a * 2 + (Sign > 0.f);
      if (bFace[Face] || (Sign > 0.f ? Box.Max[a] != Plane.W : Box.Min[a] != -Plane.W))
        continue;
      bFace[Face] = true;
    }
    Model->LeafHulls.AddItem(P.iNode | (P.bFlipped ? 0x40000000 : 0));
  }
  Model->LeafHulls.AddItem(INDEX_NONE);
  for (INT a = 0; a < 3; a++)
    Model->LeafHulls.AddItem(FloatWord(Box.Min[a]));
  for (INT a = 0; a < 3; a++)
    Model->LeafHulls.AddItem(FloatWord(Box.Max[a]));
}

// Gives every solid leaf its hull, following the collision walk's rule: the
// way to a node's front keeps or makes empty space when the node is solid,
// the way to its back keeps or makes solid. A node holds one hull.
void WriteHulls(UModel* Model, INT iNode, bool bOutside, std::vector<FPathPlane>& Path) {
  const FBspNode Node = Model->Nodes(iNode);
  for (INT Side = 0; Side < 2; Side++) {
    const bool bSideOutside = Side ? (bOutside || Node.IsCsg()) : (bOutside && !Node.IsCsg());
    Path.push_back({iNode, Side == 1});
    const INT iChild = Side ? Node.iFront : Node.iBack;
    if (iChild != INDEX_NONE)
      WriteHulls(Model, iChild, bSideOutside, Path);
    else if (!bSideOutside && Model->Nodes(iNode).iCollisionBound == INDEX_NONE)
      WriteHull(Model, Path, iNode);
    Path.pop_back();
  }
}

}  // namespace

INT FModelBuilder::AddRoom(const FBox& Box, INT Zone) {
  Rooms.push_back({Box, Clamp(Zone, 0, UModel::MaxZones - 1)});
  return INT(Rooms.size()) - 1;
}

INT FModelBuilder::AddSolid(const FBox& Box, INT Zone, DWORD PolyFlags) {
  Solids.push_back({Box, Clamp(Zone, 0, UModel::MaxZones - 1), PolyFlags});
  return INT(Solids.size()) - 1;
}

void FModelBuilder::AddPortal(INT RoomA, INT RoomB, const FBox& Opening) { Portals.push_back({RoomA, RoomB, Opening}); }

FModelBuilder FModelBuilder::TwoRooms() {
  FModelBuilder Builder;
  const INT A = Builder.AddRoom(FBox(FVector(-512.f, -512.f, -256.f), FVector(512.f, 512.f, 256.f)), 1);
  const INT B = Builder.AddRoom(FBox(FVector(768.f, -512.f, -256.f), FVector(1792.f, 512.f, 256.f)), 2);
  Builder.AddPortal(A, B, FBox(FVector(0.f, -128.f, -256.f), FVector(0.f, 128.f, 0.f)));
  return Builder;
}

void FModelBuilder::GivePortalsBrush(UModel* Model, AActor* Brush, UPolys* Polys) {
  for (INT s = 0; s < Model->Surfs.Num(); s++) {
    FBspSurf& Surf = Model->Surfs(s);
    INT iNode = 0;
    while (iNode < Model->Nodes.Num() && Model->Nodes(iNode).iSurf != s)
      iNode++;
    if (!(Surf.PolyFlags & PF_Portal) || iNode == Model->Nodes.Num())
      continue;
    const FBspNode& Node = Model->Nodes(iNode);
    FPoly Poly;
    Poly.NumVertices = Node.NumVertices;
    for (INT v = 0; v < Node.NumVertices; v++)
      Poly.Vertex[v] = Model->Points(Model->Verts(Node.iVertPool + v).pVertex);
    Poly.Normal = Node.Plane;
    Poly.Base = Poly.Vertex[0];
    Poly.PolyFlags = Surf.PolyFlags;
    Surf.Actor = Brush;
    Surf.iBrushPoly = Polys->Element.AddItem(Poly);
  }
}

INT FModelBuilder::LightFloors(UModel* Model, ULevel* Level, AActor* Light, INT Texels) {
  return LightSurfaces(Model, Level, Light, Texels, 0.9f);
}

INT FModelBuilder::LightSurfaces(UModel* Model, ULevel* Level, AActor* Light, INT Texels, FLOAT MinUp) {
  const INT PerRow = 512 / Texels;
  FLightMapTexture* Page = nullptr;
  for (INT i = 0; i < Model->Nodes.Num(); i++) {
    FBspNode& Node = Model->Nodes(i);
    if (Node.Plane.Z < MinUp || !Node.NumVertices || (Page && Page->LightMaps.Num() >= PerRow * PerRow))
      continue;
    if (!Page) {
      Page = ::new (Model->LightMapTextures) FLightMapTexture();
      Page->Level = Level;
    }
    const INT k = Page->LightMaps.Num();
    FBox Box(0);
    for (INT v = 0; v < Node.NumVertices; v++) Box += Model->Points(Model->Verts(Node.iVertPool + v).pVertex);
    // The map spans the polygon's box along the two world axes other than the
    // one its plane faces most, in order (a floor: X, then Y).
    const FVector Normal = Node.Plane;
    const FLOAT Along[3] = {Abs(Normal.X), Abs(Normal.Y), Abs(Normal.Z)};
    const INT Facing = Along[2] >= Along[0] && Along[2] >= Along[1] ? 2 : Along[1] >= Along[0] ? 1 : 0;
    const FVector Axes[3] = {FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, 1.f)};
    const FVector Extent = Box.Max - Box.Min;
    const FLOAT Extents[3] = {Extent.X, Extent.Y, Extent.Z};
    const INT U = Facing == 0 ? 1 : 0, V = Facing == 2 ? 1 : 2;
    FLightMap* Map = ::new (Model->LightMaps) FLightMap();
    Map->iTexture = Model->LightMapTextures.Num() - 1;
    Map->iSurf = Node.iSurf;
    Map->iZone = Node.iZone[1];
    Map->OffsetX = (k % PerRow) * Texels;
    Map->OffsetY = (k / PerRow) * Texels;
    Map->SizeX = Map->SizeY = Texels;
    Map->Origin = Facing == 2 ? FVector(Box.Min.X, Box.Min.Y, Box.Max.Z) : Box.Min;
    Map->UAxis = Axes[U] * (Extents[U] / (FLOAT)Texels);
    Map->VAxis = Axes[V] * (Extents[V] / (FLOAT)Texels);
    Map->WorldToLightMap = FCoords(Map->Origin, Map->UAxis / Map->UAxis.SizeSquared(),
                                   Map->VAxis / Map->VAxis.SizeSquared(), Axes[Facing])
                               .Matrix();
    Map->Level = Level;
    FLightBitmap* Bitmap = ::new (Map->Bitmaps) FLightBitmap();
    Bitmap->LightActor = Light;
    Bitmap->RowStride = (Texels + 7) / 8;
    Bitmap->Rows = Texels;
    Bitmap->MaxX = Bitmap->MaxY = Texels - 1;
    for (INT b = 0; b < Bitmap->RowStride * Bitmap->Rows; b++) Bitmap->Bits.AddItem(0xFF);
    Node.iLightMap = Model->LightMaps.Num() - 1;
    Page->LightMaps.AddItem(Node.iLightMap);
  }
  return Page ? Page->LightMaps.Num() : 0;
}

FModelBuilder FModelBuilder::SolidBox(const FBox& Box) {
  FModelBuilder Builder;
  Builder.AddSolid(Box);
  return Builder;
}

INT FModelBuilder::ZoneAt(const FVector& P) const {
  for (const FRoom& Room : Rooms)
    if (P.X >= Room.Box.Min.X && P.X <= Room.Box.Max.X && P.Y >= Room.Box.Min.Y && P.Y <= Room.Box.Max.Y &&
        P.Z >= Room.Box.Min.Z && P.Z <= Room.Box.Max.Z)
      return Room.Zone;
  return 0;
}

INT FModelBuilder::Build(UModel* Model) const {
  Model->EmptyModel(1, 0);
  Model->RootOutside = 1;
  Model->Linked = 0;

  // The empty boxes: rooms, and each doorway as two halves, one in each
  // room's zone, meeting at the portal.
  std::vector<FBuildBox> Boxes;
  for (const FRoom& Room : Rooms)
    Boxes.push_back({Room.Box, Room.Zone});
  struct FPortalPlane {
    INT Axis;
    FLOAT At;
    FRect Rect;
    INT ZoneLow, ZoneHigh;
  };
  std::vector<FPortalPlane> PortalPlanes;
  for (const FPortal& Portal : Portals) {
    const FRoom& A = Rooms[size_t(Portal.A)];
    const FRoom& B = Rooms[size_t(Portal.B)];
    for (INT Axis = 0; Axis < 3; Axis++) {
      const bool bAFirst = A.Box.Max[Axis] <= B.Box.Min[Axis];
      if (!bAFirst && !(B.Box.Max[Axis] <= A.Box.Min[Axis]))
        continue;
      const FRoom& Low = bAFirst ? A : B;
      const FRoom& High = bAFirst ? B : A;
      const FLOAT Lo = Low.Box.Max[Axis], Hi = High.Box.Min[Axis], Mid = (Lo + Hi) * 0.5f;
      FBox Half = Portal.Opening;
      Half.Min[Axis] = Lo;
      Half.Max[Axis] = Mid;
      Boxes.push_back({Half, Low.Zone});
      Half.Min[Axis] = Mid;
      Half.Max[Axis] = Hi;
      Boxes.push_back({Half, High.Zone});
      const INT U = (Axis + 1) % 3, V = (Axis + 2) % 3;
      PortalPlanes.push_back({Axis, Mid, {Portal.Opening.Min[U], Portal.Opening.Max[U], Portal.Opening.Min[V],
                                          Portal.Opening.Max[V]}, Low.Zone, High.Zone});
      break;
    }
  }

  INT MaxZone = 0;
  for (const FBuildBox& Box : Boxes)
    MaxZone = Max(MaxZone, Box.Zone);
  for (const FSolid& Solid : Solids)
    MaxZone = Max(MaxZone, Solid.Zone);
  Model->NumZones = MaxZone + 1;
  for (INT z = 0; z < Model->NumZones; z++)
    Model->Zones[z].Connectivity = (QWORD)1 << z;
  for (const FPortalPlane& P : PortalPlanes) {
    Model->Zones[P.ZoneLow].Connectivity |= (QWORD)1 << P.ZoneHigh;
    Model->Zones[P.ZoneHigh].Connectivity |= (QWORD)1 << P.ZoneLow;
  }

  FTreeWriter Writer(Model);
  // A room without portals is one leaf, the room's box, hung off the node
  // of its last wall (rooms with portals are split into several leaves).
  std::set<INT> PortalZones;
  for (const FPortalPlane& P : PortalPlanes) {
    PortalZones.insert(P.ZoneLow);
    PortalZones.insert(P.ZoneHigh);
  }
  for (const FRoom& Room : Rooms)
    if (!PortalZones.count(Room.Zone))
      Writer.AddZoneSpace(Room.Zone, Room.Box);
  std::vector<FBuildPoly> Polys;
  // Portals split first, so that no leaf spans two zones.
  for (const FPortalPlane& P : PortalPlanes) {
    FBuildPoly Build{RectPoly(P.Axis, P.At, 1.f, P.Rect), 0, P.ZoneHigh, P.ZoneLow, true};
    Build.iSurf = Writer.Surface(Build.Poly, PF_Portal | PF_Invisible);
    Polys.push_back(Build);
  }
  // Walls: each face of each box facing into it, less where another box
  // touches it.
  for (size_t i = 0; i < Boxes.size(); i++) {
    const FBox& Box = Boxes[i].Box;
    for (INT Axis = 0; Axis < 3; Axis++) {
      const INT U = (Axis + 1) % 3, V = (Axis + 2) % 3;
      for (INT Side = 0; Side < 2; Side++) {
        const FLOAT At = Side ? Box.Max[Axis] : Box.Min[Axis];
        std::vector<FRect> Open = {{Box.Min[U], Box.Max[U], Box.Min[V], Box.Max[V]}};
        for (size_t j = 0; j < Boxes.size(); j++) {
          const FBox& Other = Boxes[j].Box;
          if (j == i || (Side ? Other.Min[Axis] : Other.Max[Axis]) != At)
            continue;
          std::vector<FRect> Left;
          for (const FRect& R : Open)
            Subtract(R, {Other.Min[U], Other.Max[U], Other.Min[V], Other.Max[V]}, Left);
          Open.swap(Left);
        }
        if (Open.empty())
          continue;
        const FLOAT Sign = Side ? -1.f : 1.f;
        const INT iSurf = Writer.Surface(RectPoly(Axis, At, Sign, Open[0]), 0);
        std::vector<FRect> Pieces;
        for (const FRect& R : Open)
          Subdivide(R, MaxPieceSize, Pieces);
        for (const FRect& R : Pieces) {
          const FPoly Rect = RectPoly(Axis, At, Sign, R);
          if (!bTriangles) {
            Polys.push_back({Rect, iSurf, Boxes[i].Zone, 0, false});
            continue;
          }
          for (INT Half = 0; Half < 2; Half++) {
            FPoly Tri = Rect;
            Tri.NumVertices = 3;
            Tri.Vertex[1] = Rect.Vertex[Half ? 2 : 1];
            Tri.Vertex[2] = Rect.Vertex[Half ? 3 : 2];
            Polys.push_back({Tri, iSurf, Boxes[i].Zone, 0, false});
          }
        }
      }
    }
  }
  // Solids: each face facing out, less where another solid touches it.
  for (size_t i = 0; i < Solids.size(); i++) {
    const FBox& Box = Solids[i].Box;
    for (INT Axis = 0; Axis < 3; Axis++) {
      const INT U = (Axis + 1) % 3, V = (Axis + 2) % 3;
      for (INT Side = 0; Side < 2; Side++) {
        const FLOAT At = Side ? Box.Max[Axis] : Box.Min[Axis];
        std::vector<FRect> Open = {{Box.Min[U], Box.Max[U], Box.Min[V], Box.Max[V]}};
        for (size_t j = 0; j < Solids.size(); j++) {
          const FBox& Other = Solids[j].Box;
          if (j == i || (Side ? Other.Min[Axis] : Other.Max[Axis]) != At)
            continue;
          std::vector<FRect> Left;
          for (const FRect& R : Open)
            Subtract(R, {Other.Min[U], Other.Max[U], Other.Min[V], Other.Max[V]}, Left);
          Open.swap(Left);
        }
        if (Open.empty())
          continue;
        const FLOAT Sign = Side ? 1.f : -1.f;
        const INT iSurf = Writer.Surface(RectPoly(Axis, At, Sign, Open[0]), Solids[i].PolyFlags);
        for (const FRect& R : Open)
          Polys.push_back({RectPoly(Axis, At, Sign, R), iSurf, Solids[i].Zone, 0, false});
      }
    }
  }
  // Room for every polygon's node, bound and links (and as many again for
  // splits) up front: grown a few elements at a time, the arrays of a large
  // model would be copied over and over.
  const INT Room = INT(Min<size_t>(Polys.size() * 2, 65504));
  Model->Nodes.Empty(Room);
  Model->Bounds.Empty(Room);
  Model->Verts.Empty(Min(Room * 4, 65504));
  Writer.Build(Polys);
  std::vector<FPathPlane> Path;
  if (Model->Nodes.Num())
    WriteHulls(Model, 0, Model->RootOutside != 0, Path);

  if (Model->Points.Num()) {
    Model->BoundingBox = FBox(Model->Points.GetData(), Model->Points.Num());
    Model->BoundingSphere = FSphere(Model->Points.GetData(), Model->Points.Num());
  }
  return Model->Nodes.Num();
}
