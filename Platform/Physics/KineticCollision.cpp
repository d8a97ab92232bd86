// The collision half of the physics kit: plain records over the kit's
// memory interface, the same for the kit on ODE and the tests' fake. A
// model's body is the dynamics half's (McdModelSetBody, McdModelGetBody).
#include "Platform/Physics/KineticCollisionObjects.h"

#include <libqhull_r/qhull_ra.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

unsigned int GNextModelId = 1;

FMcdGeometry* NewGeometry(int Type) {
  FMcdGeometry* Geometry = MeNew<FMcdGeometry>();
  if (Geometry)
    Geometry->Type = Type;
  return Geometry;
}

// An element's transform placed by its model's: Element x Model.
void PlaceElement(const MeMatrix4 Element, const MeMatrix4 Model, MeMatrix4 Out) {
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      Out[r][c] = Element[r][0] * Model[0][c] + Element[r][1] * Model[1][c] + Element[r][2] * Model[2][c] +
                  Element[r][3] * Model[3][c];
}

// The box of a geometry placed by TM (rows: axes, then the origin), merged
// into Min and Max.
void MergeBounds(const FMcdGeometry* G, const MeMatrix4 TM, float* Min, float* Max) {
  auto MergePoint = [&](const float* P) {
    for (int j = 0; j < 3; j++) {
      const float W = P[0] * TM[0][j] + P[1] * TM[1][j] + P[2] * TM[2][j] + TM[3][j];
      Min[j] = std::min(Min[j], W);
      Max[j] = std::max(Max[j], W);
    }
  };
  float Half[3] = {0, 0, 0};
  switch (G->Type) {
    case MCD_Sphere:
      Half[0] = Half[1] = Half[2] = G->Size[0];
      break;
    case MCD_Box:
      for (int i = 0; i < 3; i++)
        Half[i] = 0.5f * G->Size[i];
      break;
    case MCD_Cylinder:
      Half[0] = Half[1] = G->Size[0];
      Half[2] = 0.5f * G->Size[1];
      break;
    case MCD_Sphyl:
      Half[0] = Half[1] = G->Size[0];
      Half[2] = 0.5f * G->Size[1] + G->Size[0];
      break;
    case MCD_TriangleList:
      for (int j = 0; j < 3; j++) {
        Min[j] = std::min(Min[j], G->Min[j]);
        Max[j] = std::max(Max[j], G->Max[j]);
      }
      return;
    case MCD_ConvexMesh:
      for (const std::array<float, 3>& V : G->HullVertices)
        MergePoint(V.data());
      return;
    case MCD_Aggregate:
      for (const FMcdAggregateElement& E : G->Elements) {
        if (!E.Geometry)
          continue;
        MeMatrix4 Placed;
        PlaceElement(E.TM, TM, Placed);
        MergeBounds(E.Geometry, Placed, Min, Max);
      }
      return;
    default:
      return;  // no shape
  }
  for (int j = 0; j < 3; j++) {
    const float C = TM[3][j];
    const float R = std::fabs(TM[0][j]) * Half[0] + std::fabs(TM[1][j]) * Half[1] + std::fabs(TM[2][j]) * Half[2];
    Min[j] = std::min(Min[j], C - R);
    Max[j] = std::max(Max[j], C + R);
  }
}

constexpr int MCD_TypeCount = 9;

// The kit keeps one framework; pairs find its default request through it.
FMcdFramework* GFramework = nullptr;

int PrimitivesPairIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result) {
  return McdPrimitivesIntersect(Pair->Model1, Pair->Model2, Result);
}

// Aggregates are intersected element by element by their users' routine
// (the engine's); the entries only say that such pairs meet.
int NoContactIntersect(FMcdModelPair*, FMcdIntersectResult* Result) {
  Result->Touch = 0;
  Result->ContactCount = 0;
  return 0;
}

bool IsPrimitive(int Type) {
  return Type == MCD_Sphere || Type == MCD_Box || Type == MCD_Cylinder || Type == MCD_Sphyl ||
         Type == MCD_ConvexMesh;
}

// Which geometry types meet and how: primitives and convex meshes with one
// another; triangle lists second against primitives and convex meshes (a box's is the
// engine's own test); aggregates first against every shape.
struct FInteractionTable {
  FMcdInteractions Table[MCD_TypeCount][MCD_TypeCount];
  FInteractionTable() {
    for (int a = 0; a < MCD_TypeCount; a++)
      for (int b = 0; b < MCD_TypeCount; b++) {
        FMcdInteractions& E = Table[a][b];
        E = FMcdInteractions{nullptr, 0, 1};
        const bool bShapeA = a != MCD_Null && a != MCD_Plane, bShapeB = b != MCD_Null && b != MCD_Plane;
        if (!bShapeA || !bShapeB)
          continue;
        if (a == MCD_Aggregate || b == MCD_Aggregate) {
          E.Intersect = NoContactIntersect;
          E.bSwap = a != MCD_Aggregate;
        } else if (a == MCD_TriangleList || b == MCD_TriangleList) {
          if (a == b)
            continue;
          E.Intersect = McdTriangleListIntersect;
          E.bSwap = a == MCD_TriangleList;
        } else if (IsPrimitive(a) && IsPrimitive(b)) {
          E.Intersect = PrimitivesPairIntersect;
        }
      }
  }
};
const FInteractionTable GInteractions;

void RegisterTypes(FMcdFramework* Framework, std::initializer_list<int> Types) {
  for (int Type : Types)
    Framework->RegisteredTypes |= 1u << Type;
}

}  // namespace

FMcdFramework* McdInit(int MaxTypes, int MaxPairs, int MaxModels, float LengthScale) {
  (void)MaxTypes;
  (void)MaxPairs;
  (void)MaxModels;
  FMcdFramework* Framework = MeNew<FMcdFramework>();
  if (Framework)
    Framework->LengthScale = LengthScale;
  GFramework = Framework;
  return Framework;
}

void McdTerm(FMcdFramework* Framework) {
  if (!Framework)
    return;
  for (int i = 0; i < Framework->NumScratchModels; i++)
    McdModelDestroy(Framework->ScratchModel(i));
  MeDelete(Framework->NullGeometry);
  if (GFramework == Framework)
    GFramework = nullptr;
  MeDelete(Framework);
}

float McdFrameworkGetLengthScale(const FMcdFramework* Framework) { return Framework->LengthScale; }

void McdPrimitivesRegisterTypes(FMcdFramework* Framework) {
  RegisterTypes(Framework, {MCD_Sphere, MCD_Box, MCD_Plane, MCD_Cylinder, MCD_Sphyl, MCD_TriangleList});
}
void McdConvexMeshRegisterType(FMcdFramework* Framework) { RegisterTypes(Framework, {MCD_ConvexMesh}); }
void McdAggregateRegisterType(FMcdFramework* Framework) { RegisterTypes(Framework, {MCD_Aggregate}); }
void McdNullRegisterType(FMcdFramework* Framework) {
  RegisterTypes(Framework, {MCD_Null});
  if (!Framework->NullGeometry)
    Framework->NullGeometry = NewGeometry(MCD_Null);
}
// Which pairs of shapes meet is the contact generation's; registering them
// changes nothing here.
void McdPrimitivesRegisterInteractions(FMcdFramework*) {}
void McdConvexMeshPrimitivesRegisterInteractions(FMcdFramework*) {}
void McdAggregateRegisterInteractions(FMcdFramework*) {}

int McdFrameworkIsTypeRegistered(const FMcdFramework* Framework, int Type) {
  return Type >= 0 && Type < 32 && (Framework->RegisteredTypes & (1u << Type)) != 0;
}

int* McdFrameworkGetDefaultRequestPtr(FMcdFramework* Framework) { return Framework->DefaultRequest; }

int McdGeometryGetType(const FMcdGeometry* Geometry) { return Geometry->Type; }
void McdGeometryIncrementReferenceCount(FMcdGeometry* Geometry) { Geometry->References++; }
void McdGeometryDecrementReferenceCount(FMcdGeometry* Geometry) {
  // A model without geometry has none to let go of.
  if (Geometry && Geometry->References > 0)
    Geometry->References--;
}
int McdGeometryGetReferenceCount(const FMcdGeometry* Geometry) { return Geometry->References; }

int McdGeometryDestroy(FMcdGeometry* Geometry) {
  if (!Geometry || Geometry->Type == MCD_Null || Geometry->References > 0)
    return 0;
  // An aggregate lets go of its elements; they stay for their owners.
  for (FMcdAggregateElement& E : Geometry->Elements)
    if (E.Geometry)
      McdGeometryDecrementReferenceCount(E.Geometry);
  MeDelete(Geometry);
  return 1;
}

void McdGeometrySetUserData(FMcdGeometry* Geometry, void* Data) { Geometry->UserData = Data; }
void* McdGeometryGetUserData(const FMcdGeometry* Geometry) { return Geometry->UserData; }

FMcdGeometry* McdNullGetGeometry(FMcdFramework* Framework) { return Framework->NullGeometry; }

FMcdGeometry* McdSphereCreate(FMcdFramework*, float Radius) {
  FMcdGeometry* Geometry = NewGeometry(MCD_Sphere);
  if (Geometry)
    Geometry->Size[0] = Geometry->Size[1] = Geometry->Size[2] = Radius;
  return Geometry;
}

FMcdGeometry* McdBoxCreate(FMcdFramework*, float X, float Y, float Z) {
  FMcdGeometry* Geometry = NewGeometry(MCD_Box);
  if (Geometry) {
    Geometry->Size[0] = X;
    Geometry->Size[1] = Y;
    Geometry->Size[2] = Z;
  }
  return Geometry;
}

FMcdGeometry* McdCylinderCreate(FMcdFramework*, float Radius, float Height) {
  FMcdGeometry* Geometry = NewGeometry(MCD_Cylinder);
  if (Geometry) {
    Geometry->Size[0] = Radius;
    Geometry->Size[1] = Height;
  }
  return Geometry;
}

FMcdGeometry* McdSphylCreate(FMcdFramework*, float Radius, float Height) {
  FMcdGeometry* Geometry = NewGeometry(MCD_Sphyl);
  if (Geometry) {
    Geometry->Size[0] = Radius;
    Geometry->Size[1] = Height;
  }
  return Geometry;
}

float McdSphereGetRadius(const FMcdGeometry* Sphere) { return Sphere->Size[0]; }
void McdBoxGetDimensions(const FMcdGeometry* Box, float* X, float* Y, float* Z) {
  *X = Box->Size[0];
  *Y = Box->Size[1];
  *Z = Box->Size[2];
}
float McdCylinderGetRadius(const FMcdGeometry* Cylinder) { return Cylinder->Size[0]; }
float McdCylinderGetHalfHeight(const FMcdGeometry* Cylinder) { return Cylinder->Size[1] * 0.5f; }
float McdSphylGetRadius(const FMcdGeometry* Sphyl) { return Sphyl->Size[0]; }
float McdSphylGetHeight(const FMcdGeometry* Sphyl) { return Sphyl->Size[1]; }

// Qhull's reentrant library builds the hull; input that spans no volume
// (fewer than four points, all in a plane) is its error and gives no hull.
FMcdGeometry* McdConvexMeshCreateHull(FMcdFramework*, const float (*Points)[4], int Count, float Fatness) {
  (void)Fatness;
  if (!Points || Count < 4)
    return nullptr;
  std::vector<coordT> Coords((size_t)Count * 3);
  for (int i = 0; i < Count; i++)
    for (int j = 0; j < 3; j++)
      Coords[(size_t)i * 3 + j] = Points[i][j];
  static FILE* Quiet = std::fopen("/dev/null", "w");
  qhT Qh;
  qhT* qh = &Qh;
  qh_zero(qh, Quiet);
  char Options[] = "qhull Qt";
  const int Failed = qh_new_qhull(qh, 3, Count, Coords.data(), False, Options, nullptr, Quiet);
  FMcdGeometry* Hull = nullptr;
  if (!Failed && (Hull = NewGeometry(MCD_ConvexMesh)) != nullptr) {
    // Each vertex's index in the list, in its visit id (the hull is
    // triangulated, Qt: every facet has three vertices).
    vertexT* vertex;
    FORALLvertices {
      vertex->visitid = (unsigned)Hull->HullVertices.size();
      Hull->HullVertices.push_back({(float)vertex->point[0], (float)vertex->point[1], (float)vertex->point[2]});
    }
    facetT* facet;
    FORALLfacets {
      Hull->HullPlanes.push_back(
          {(float)facet->normal[0], (float)facet->normal[1], (float)facet->normal[2], (float)facet->offset});
      std::array<unsigned, 3> Tri = {0, 0, 0};
      int Corner = 0;
      vertexT** vertexp;
      FOREACHvertex_(facet->vertices) if (Corner < 3) Tri[Corner++] = vertex->visitid;
      // Turned to wind counter-clockwise about the outward normal.
      const auto& A = Hull->HullVertices[Tri[0]];
      const auto& B = Hull->HullVertices[Tri[1]];
      const auto& C = Hull->HullVertices[Tri[2]];
      const float U[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]}, W[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
      const double Winding = (U[1] * W[2] - U[2] * W[1]) * facet->normal[0] +
                             (U[2] * W[0] - U[0] * W[2]) * facet->normal[1] +
                             (U[0] * W[1] - U[1] * W[0]) * facet->normal[2];
      if (Winding < 0)
        std::swap(Tri[1], Tri[2]);
      Hull->HullTriangles.push_back(Tri);
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int Long = 0, Total = 0;
  qh_memfreeshort(qh, &Long, &Total);
  return Hull;
}

int McdConvexMeshGetVertexCount(const FMcdGeometry* Mesh) { return (int)Mesh->HullVertices.size(); }
int McdConvexMeshGetPolygonCount(const FMcdGeometry* Mesh) { return (int)Mesh->HullPlanes.size(); }

FMcdGeometry* McdAggregateCreate(FMcdFramework*, int MaxElements) {
  FMcdGeometry* Aggregate = NewGeometry(MCD_Aggregate);
  if (Aggregate)
    Aggregate->MaxElements = MaxElements;
  return Aggregate;
}

int McdAggregateAddElement(FMcdGeometry* Aggregate, FMcdGeometry* Geometry, const MeMatrix4 TM) {
  if (!Geometry || (int)Aggregate->Elements.size() >= Aggregate->MaxElements)
    return -1;
  FMcdAggregateElement E;
  E.Geometry = Geometry;
  std::copy(&TM[0][0], &TM[0][0] + 16, &E.TM[0][0]);
  Aggregate->Elements.push_back(E);
  Aggregate->Revision++;
  McdGeometryIncrementReferenceCount(Geometry);
  return (int)Aggregate->Elements.size() - 1;
}

int McdAggregateGetElementCount(const FMcdGeometry* Aggregate) { return (int)Aggregate->Elements.size(); }

FMcdGeometry* McdAggregateGetElementGeometry(const FMcdGeometry* Aggregate, int Index) {
  return Index >= 0 && Index < (int)Aggregate->Elements.size() ? Aggregate->Elements[Index].Geometry : nullptr;
}

void McdAggregateGetElementTransform(const FMcdGeometry* Aggregate, int Index, MeMatrix4 TM) {
  if (Index >= 0 && Index < (int)Aggregate->Elements.size())
    std::copy(&Aggregate->Elements[Index].TM[0][0], &Aggregate->Elements[Index].TM[0][0] + 16, &TM[0][0]);
}

void McdAggregateRemoveElement(FMcdGeometry* Aggregate, int Index) {
  if (Index < 0 || Index >= (int)Aggregate->Elements.size() || !Aggregate->Elements[Index].Geometry)
    return;
  McdGeometryDecrementReferenceCount(Aggregate->Elements[Index].Geometry);
  Aggregate->Elements[Index].Geometry = nullptr;
  Aggregate->Revision++;
}

FMcdGeometry* McdTriangleListCreate(FMcdFramework*, const MeVector3 Min, const MeVector3 Max, int MaxTriangles,
                                    McdTriangleListGenerator Generator) {
  FMcdGeometry* List = NewGeometry(MCD_TriangleList);
  if (!List)
    return nullptr;
  std::copy(Min, Min + 3, List->Min);
  std::copy(Max, Max + 3, List->Max);
  List->MaxTriangles = MaxTriangles;
  List->Generator = Generator;
  return List;
}

void McdTriangleListSetTriangles(FMcdGeometry* List, FMcdUserTriangle* Triangles, int Count) {
  List->Triangles = Triangles;
  List->TriangleCount = Count;
}

int McdTriangleListGenerate(FMcdGeometry* List, FMcdModelPair* Pair, float* Center, float Radius,
                            FMcdUserTriangle** Triangles) {
  *Triangles = nullptr;
  if (!List || List->Type != MCD_TriangleList || !List->Generator)
    return 0;
  List->Triangles = nullptr;
  List->TriangleCount = 0;
  const int Count = List->Generator(Pair, nullptr, Center, Radius, List->MaxTriangles);
  // The generator points the list at its triangles; a count beyond them or
  // beyond the list's room is not believed.
  if (Count <= 0 || !List->Triangles)
    return 0;
  *Triangles = List->Triangles;
  return std::min({Count, List->TriangleCount, List->MaxTriangles});
}

int McdTriangleListGetBounds(const FMcdGeometry* List, MeVector3 Min, MeVector3 Max) {
  if (!List || List->Type != MCD_TriangleList)
    return 0;
  std::copy(List->Min, List->Min + 3, Min);
  std::copy(List->Max, List->Max + 3, Max);
  return 1;
}

FMcdModel* McdModelCreate(FMcdGeometry* Geometry) {
  if (!Geometry)
    return nullptr;
  FMcdModel* Model = MeNew<FMcdModel>();
  if (!Model)
    return nullptr;
  Model->Id = GNextModelId++;
  Model->Geometry = Geometry;
  McdGeometryIncrementReferenceCount(Geometry);
  return Model;
}

void McdModelDestroy(FMcdModel* Model) {
  if (!Model)
    return;
  if (Model->Body)
    McdModelSetBody(Model, nullptr);
  McdGeometryDecrementReferenceCount(Model->Geometry);
  MeDelete(Model);
}

FMcdModel* McdScratchModelTake(FMcdFramework* Framework, FMcdGeometry* Geometry) {
  if (!Geometry)
    return nullptr;
  if (!Framework || !Framework->NumScratchModels)
    return McdModelCreate(Geometry);
  // The first given back comes out first.
  FMcdModel* Model = Framework->ScratchModel(0);
  Framework->FirstScratchModel = (Framework->FirstScratchModel + 1) % FMcdFramework::MaxScratchModels;
  Framework->NumScratchModels--;
  McdModelSetGeometry(Model, Geometry);
  return Model;
}

void McdScratchModelGive(FMcdFramework* Framework, FMcdModel* Model) {
  if (!Model)
    return;
  if (!Framework || Framework->NumScratchModels >= FMcdFramework::MaxScratchModels) {
    McdModelDestroy(Model);
    return;
  }
  if (Model->Body)
    McdModelSetBody(Model, nullptr);
  McdModelSetGeometry(Model, nullptr);
  Model->UserData = nullptr;
  Model->TM = nullptr;
  Framework->ScratchModel(Framework->NumScratchModels++) = Model;
}

unsigned int McdModelGetId(const FMcdModel* Model) { return Model->Id; }
FMcdGeometry* McdModelGetGeometry(const FMcdModel* Model) { return Model->Geometry; }

void McdModelSetGeometry(FMcdModel* Model, FMcdGeometry* Geometry) {
  if (Geometry)
    McdGeometryIncrementReferenceCount(Geometry);
  McdGeometryDecrementReferenceCount(Model->Geometry);
  Model->Geometry = Geometry;
  Model->Placed.bValid = false;
}

void McdModelSetUserData(FMcdModel* Model, void* Data) { Model->UserData = Data; }
void* McdModelGetUserData(const FMcdModel* Model) { return Model->UserData; }
void McdModelSetTransformPtr(FMcdModel* Model, MeMatrix4* TM) { Model->TM = TM; }
MeMatrix4* McdModelGetTransformPtr(const FMcdModel* Model) { return Model->TM; }

namespace {

void EmptyBox(float* Min, float* Max) {
  for (int j = 0; j < 3; j++) {
    Min[j] = 3.402823e+38f;
    Max[j] = -3.402823e+38f;
  }
}

// Brings an aggregate model's placed elements (and its box where it keeps
// one) up to its transform and geometry; false for a model that keeps none
// (not an aggregate, or no transform). Placed the same way as anew, so what
// is kept equals what would be found.
bool UpdatePlaced(FMcdModel* Model) {
  const FMcdGeometry* G = Model->Geometry;
  if (!G || G->Type != MCD_Aggregate || !Model->TM)
    return false;
  FMcdModel::FPlaced& P = Model->Placed;
  if (P.bValid && P.Revision == G->Revision && std::memcmp(P.TM, *Model->TM, sizeof(MeMatrix4)) == 0)
    return true;
  std::memcpy(P.TM, *Model->TM, sizeof(MeMatrix4));
  P.Revision = G->Revision;
  P.Elements.resize(G->Elements.size());
  P.bBox = true;
  EmptyBox(P.Min, P.Max);
  for (size_t i = 0; i < G->Elements.size(); i++) {
    const FMcdAggregateElement& E = G->Elements[i];
    FMcdModel::FPlacedTM& Placed = P.Elements[i];
    PlaceElement(E.TM, P.TM, Placed.M);
    Placed.bBox = E.Geometry && E.Geometry->Type != MCD_Aggregate;
    if (!E.Geometry)
      continue;
    P.bBox = P.bBox && Placed.bBox;
    if (!Placed.bBox) {
      MergeBounds(E.Geometry, Placed.M, P.Min, P.Max);
      continue;
    }
    // The element's own box, then merged into the aggregate's: each bound
    // is the least (greatest) of the same values either way.
    EmptyBox(Placed.Min, Placed.Max);
    MergeBounds(E.Geometry, Placed.M, Placed.Min, Placed.Max);
    for (int j = 0; j < 3; j++) {
      P.Min[j] = std::min(P.Min[j], Placed.Min[j]);
      P.Max[j] = std::max(P.Max[j], Placed.Max[j]);
    }
  }
  P.bValid = true;
  return true;
}

}  // namespace

void McdModelGetAABB(FMcdModel* Model, float* Min, float* Max) {
  if (Model && UpdatePlaced(Model) && Model->Placed.bBox) {
    std::copy(Model->Placed.Min, Model->Placed.Min + 3, Min);
    std::copy(Model->Placed.Max, Model->Placed.Max + 3, Max);
    return;
  }
  EmptyBox(Min, Max);
  static const MeMatrix4 Identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  if (Model && Model->Geometry)
    MergeBounds(Model->Geometry, Model->TM ? *Model->TM : Identity, Min, Max);
}

const FMcdPlacedElement* McdModelGetPlacedElementRecord(FMcdModel* Model, int Index) {
  if (!Model || !UpdatePlaced(Model) || Index < 0 || Index >= (int)Model->Placed.Elements.size())
    return nullptr;
  return &Model->Placed.Elements[Index];
}

int McdModelGetPlacedElement(FMcdModel* Model, int Index, MeMatrix4 TM) {
  const FMcdPlacedElement* Placed = McdModelGetPlacedElementRecord(Model, Index);
  if (!Placed)
    return 0;
  std::memcpy(TM, Placed->M, sizeof(MeMatrix4));
  return 1;
}

int McdModelGetPlacedElementBox(FMcdModel* Model, int Index, float* Min, float* Max) {
  const FMcdPlacedElement* Placed = McdModelGetPlacedElementRecord(Model, Index);
  if (!Placed || !Placed->bBox)
    return 0;
  std::copy(Placed->Min, Placed->Min + 3, Min);
  std::copy(Placed->Max, Placed->Max + 3, Max);
  return 1;
}

float McdModelGetContactTolerance(const FMcdModel* Model) { return Model->ContactTolerance; }
void McdModelSetContactTolerance(FMcdModel* Model, float Tolerance) { Model->ContactTolerance = Tolerance; }

void McdModelUpdate(FMcdModel* Model) { McdModelGetAABB(Model, Model->BoundsMin, Model->BoundsMax); }

FMcdGeomMan* McdGMCreate(FMcdFramework* Framework) {
  FMcdGeomMan* Manager = MeNew<FMcdGeomMan>();
  if (Manager)
    Manager->Framework = Framework;
  return Manager;
}

void McdGMDestroy(FMcdGeomMan* Manager) {
  if (!Manager)
    return;
  for (auto& [Name, Geometry] : Manager->Geometries)
    MeDelete(Geometry);
  MeDelete(Manager);
}

int McdGMGetGeomCount(const FMcdGeomMan* Manager) { return (int)Manager->Geometries.size(); }

FMcdGeometry* McdGMGetNullGeometry(FMcdGeomMan* Manager) { return McdNullGetGeometry(Manager->Framework); }

FMcdGeometry* McdGMCreateGeometry(FMcdGeomMan* Manager, const char* Name) {
  if (auto It = Manager->Geometries.find(Name); It != Manager->Geometries.end())
    return It->second;
  auto Found = Manager->Descriptions.find(Name);
  if (Found == Manager->Descriptions.end())
    return nullptr;
  const FMcdGeomMan::FDescription& D = Found->second;
  FMcdGeometry* Geometry = nullptr;
  if (D.Type == MCD_Sphere)
    Geometry = McdSphereCreate(Manager->Framework, D.Size[0]);
  else if (D.Type == MCD_Box)
    Geometry = McdBoxCreate(Manager->Framework, D.Size[0], D.Size[1], D.Size[2]);
  else if (D.Type == MCD_Cylinder)
    Geometry = McdCylinderCreate(Manager->Framework, D.Size[0], D.Size[1]);
  else if (D.Type == MCD_Sphyl)
    Geometry = McdSphylCreate(Manager->Framework, D.Size[0], D.Size[1]);
  else if (D.Type == MCD_ConvexMesh)
    Geometry = McdConvexMeshCreateHull(Manager->Framework, (const float(*)[4])D.Points.data(),
                                       (int)D.Points.size() / 4, 0.f);
  if (Geometry)
    Manager->Geometries[Name] = Geometry;
  return Geometry;
}

void McdGMAddSphereDescription(FMcdGeomMan* Manager, const char* Name, float Radius) {
  Manager->Descriptions[Name] = FMcdGeomMan::FDescription{MCD_Sphere, {Radius, Radius, Radius}, {}};
}

void McdGMAddBoxDescription(FMcdGeomMan* Manager, const char* Name, float X, float Y, float Z) {
  Manager->Descriptions[Name] = FMcdGeomMan::FDescription{MCD_Box, {X, Y, Z}, {}};
}

void McdGMAddRoundDescription(FMcdGeomMan* Manager, const char* Name, int Type, float Radius, float Height) {
  Manager->Descriptions[Name] = FMcdGeomMan::FDescription{Type, {Radius, Height, 0.f}, {}};
}

void McdGMAddConvexDescription(FMcdGeomMan* Manager, const char* Name, const float* Points, int Count) {
  FMcdGeomMan::FDescription D{MCD_ConvexMesh, {0, 0, 0}, {}};
  for (int i = 0; i < Count; i++)
    D.Points.insert(D.Points.end(), {Points[i * 3], Points[i * 3 + 1], Points[i * 3 + 2], 0.f});
  Manager->Descriptions[Name] = std::move(D);
}

int McdGMKnowsGeometry(FMcdGeomMan* Manager, FMcdGeometry* Geometry, int bForget) {
  for (auto It = Manager->Geometries.begin(); It != Manager->Geometries.end(); ++It)
    if (It->second == Geometry) {
      if (bForget)
        Manager->Geometries.erase(It);
      return 1;
    }
  return 0;
}

int McdGMDestroyGeometry(FMcdGeomMan* Manager, const char* Name) {
  auto It = Manager->Geometries.find(Name);
  if (It == Manager->Geometries.end() || !McdGeometryDestroy(It->second))
    return 0;
  Manager->Geometries.erase(It);
  return 1;
}

int McdModelGetSortKey(const FMcdModel* Model) { return int(Model->Id & 0xffffu); }
int McdModelGetMaterial(const FMcdModel*) { return 0; }

FMcdModelPair* McdModelPairCreate(FMcdModel* Model1, FMcdModel* Model2) {
  return MeNew<FMcdModelPair>(FMcdModelPair{Model1, Model2, {0, 0}, nullptr, nullptr});
}
void McdModelPairDestroy(FMcdModelPair* Pair) { MeDelete(Pair); }

void McdHello(FMcdModelPair* Pair) {
  const FMcdFramework* Framework = GFramework;
  const FMcdInteractions* Entry =
      McdFrameworkGetInteractions(Framework, Pair->Model1->Geometry->Type, Pair->Model2->Geometry->Type);
  if (Entry && Entry->bSwap)
    std::swap(Pair->Model1, Pair->Model2);
  if (Framework) {
    Pair->Request[0] = Framework->DefaultRequest[0];
    Pair->Request[1] = Framework->DefaultRequest[1];
  }
}
// Pairs keep no narrow-phase state between steps here.
void McdGoodbye(FMcdModelPair*) {}

const FMcdInteractions* McdFrameworkGetInteractions(const FMcdFramework*, int Type1, int Type2) {
  if (Type1 < 0 || Type2 < 0 || Type1 >= MCD_TypeCount || Type2 >= MCD_TypeCount)
    return nullptr;
  return &GInteractions.Table[Type1][Type2];
}

FMcdFramework* McdFrameworkGetCurrent() { return GFramework; }

FMcdModelPairContainer* McdModelPairContainerCreate(int Capacity) {
  FMcdModelPairContainer* Container = MeNew<FMcdModelPairContainer>();
  if (Container) {
    Container->Capacity = Capacity;
    Container->Staying.reserve(Capacity > 0 ? Capacity : 0);
  }
  return Container;
}
void McdModelPairContainerDestroy(FMcdModelPairContainer* Container) { MeDelete(Container); }
int McdModelPairContainerGetCapacity(const FMcdModelPairContainer* Container) { return Container->Capacity; }
void McdModelPairContainerReset(FMcdModelPairContainer* Container) {
  Container->Hello.clear();
  Container->Staying.clear();
}
void McdModelPairContainerInsertHelloPair(FMcdModelPairContainer* Container, FMcdModelPair* Pair) {
  Container->Hello.push_back(Pair);
}
void McdModelPairContainerInsertStayingPair(FMcdModelPairContainer* Container, FMcdModelPair* Pair) {
  Container->Staying.push_back(Pair);
}
int McdModelPairContainerGetHelloCount(const FMcdModelPairContainer* Container) {
  return (int)Container->Hello.size();
}
int McdModelPairContainerGetStayingEnd(const FMcdModelPairContainer* Container) {
  return (int)(Container->Hello.size() + Container->Staying.size());
}
FMcdModelPair* McdModelPairContainerGetPair(const FMcdModelPairContainer* Container, int Index) {
  const int Hello = (int)Container->Hello.size();
  if (Index < 0 || Index >= Hello + (int)Container->Staying.size())
    return nullptr;
  return Index < Hello ? Container->Hello[Index] : Container->Staying[Index - Hello];
}

namespace {

// Squared distance of two contacts across the unit normal N (in the contact
// plane): a stack of points along the normal counts as one place. Inline:
// the simplification's loops call it for every pair of contacts.
[[gnu::always_inline]] inline float PlaneDistance2(const float* N, const FMcdContact& A, const FMcdContact& B) {
  float D[3];
  for (int i = 0; i < 3; i++)
    D[i] = A.Position[i] - B.Position[i];
  const float Along = D[0] * N[0] + D[1] * N[1] + D[2] * N[2];
  for (int i = 0; i < 3; i++)
    D[i] -= Along * N[i];
  return D[0] * D[0] + D[1] * D[1] + D[2] * D[2];
}

// Whether A and B are the same vector, or one the other negated.
[[gnu::always_inline]] inline bool SameLine(const float* A, const float* B) {
  return (A[0] == B[0] && A[1] == B[1] && A[2] == B[2]) || (A[0] == -B[0] && A[1] == -B[1] && A[2] == -B[2]);
}

// What a simplification in the plane of N (the unit of Normal) knows of the
// Count contacts it gave.
void KnowKept(FMcdKeptWhole* Kept, bool bValid, int Count, const float* N, const float* Normal, float Merge) {
  if (!Kept)
    return;
  Kept->bValid = bValid;
  Kept->Count = Count;
  std::copy(N, N + 3, Kept->Plane);
  Kept->Merge = Merge;
  Kept->bFrom = 1;
  std::copy(Normal, Normal + 3, Kept->From);
}

// The full pass of McdContactSimplify in the plane of the unit normal N
// (apart from the call that only copies, kept out of this frame and its
// stack room).
[[gnu::noinline]] int SimplifyPass(const float* N, const float* Normal, const FMcdContact* Contacts, int Count,
                                   FMcdContact* Out, int Max, float Merge, FMcdKeptWhole* Kept) {
  bool bReplaced = false;
  // Small counts (every primitive pair's) work on the stack; larger ones
  // take room from the heap.
  constexpr int StackCount = 32;
  FMcdContact StackKept[StackCount];
  float StackNearest[StackCount];
  unsigned char StackTaken[StackCount];
  std::vector<FMcdContact> HeapKept;
  std::vector<float> HeapNearest;
  std::vector<unsigned char> HeapTaken;
  FMcdContact* Merged = StackKept;
  float* Nearest = StackNearest;
  unsigned char* Taken = StackTaken;
  // When all fit, the merge works in Out itself (unless Out overlaps the
  // contacts): nothing is copied twice.
  const bool bInPlace = Count <= Max && (Out + Count <= Contacts || Contacts + Count <= Out);
  if (bInPlace) {
    Merged = Out;
  } else if (Count > StackCount) {
    HeapKept.resize(Count);
    HeapNearest.resize(Count);
    HeapTaken.resize(Count);
    Merged = HeapKept.data();
    Nearest = HeapNearest.data();
    Taken = HeapTaken.data();
  }
  int NumKept = 0;
  for (int i = 0; i < Count; i++) {
    const FMcdContact& C = Contacts[i];
    if (!std::isfinite(C.Position[0]) || !std::isfinite(C.Position[1]) || !std::isfinite(C.Position[2]) ||
        !std::isfinite(C.Separation))
      continue;
    bool bMerged = false;
    for (int k = 0; k < NumKept; k++)
      if (PlaneDistance2(N, Merged[k], C) <= Merge * Merge) {
        if (C.Separation < Merged[k].Separation) {
          Merged[k] = C;
          bReplaced = true;
        }
        bMerged = true;
        break;
      }
    if (!bMerged)
      Merged[NumKept++] = C;
  }

  // Kept whole: each contact was found apart from every one kept before it,
  // and none of those has moved since.
  KnowKept(Kept, NumKept <= Max && !bReplaced, NumKept, N, Normal, Merge);
  if (NumKept <= Max) {
    if (!bInPlace)
      std::copy(Merged, Merged + NumKept, Out);
    return NumKept;
  }
  // The deepest first, then each time the contact farthest from all kept so
  // far, which spreads the support across the contact patch.
  int Deepest = 0;
  for (int i = 1; i < NumKept; i++)
    if (Merged[i].Separation < Merged[Deepest].Separation)
      Deepest = i;
  std::fill(Nearest, Nearest + NumKept, 3.4028235e+38f);
  std::fill(Taken, Taken + NumKept, (unsigned char)0);
  int Next = Deepest;
  for (int n = 0; n < Max; n++) {
    Taken[Next] = 1;
    Out[n] = Merged[Next];
    int Best = NumKept;
    for (int i = 0; i < NumKept; i++) {
      if (Taken[i])
        continue;
      Nearest[i] = std::min(Nearest[i], PlaneDistance2(N, Merged[i], Merged[Next]));
      if (Best == NumKept || Nearest[i] > Nearest[Best])
        Best = i;
    }
    Next = Best;
  }
  return Max;
}

}  // namespace

int McdContactSimplify(const MeVector3 Normal, const FMcdContact* Contacts, int Count, FMcdContact* Out,
                       const int* Request, float LengthScale, FMcdKeptWhole* Kept) {
  const float Merge = 0.01f * LengthScale;
  const int Max = (Request && Request[0] > 0) ? Request[0] : Count;
  // Contacts a simplification kept whole in this plane (the same distances
  // in either sense of the normal) would be kept whole again. The normal
  // that plane was made of (either sense) makes it again (the unit of a
  // negated vector is the unit negated): it is known without the root.
  const bool bWhole = Kept && Kept->bValid && Kept->Count == Count && Count <= Max && Kept->Merge == Merge;
  auto GiveWhole = [&] {
    if (Out != Contacts)
      std::memmove(Out, Contacts, sizeof(FMcdContact) * size_t(Count));
    return Count;
  };
  if (bWhole && Kept->bFrom && SameLine(Normal, Kept->From))
    return GiveWhole();
  // Distances are measured in the contact plane.
  float N[3] = {Normal[0], Normal[1], Normal[2]};
  const float Length = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
  for (float& C : N)
    C = (Length > 1e-6f && std::isfinite(Length)) ? C / Length : 0.f;
  if (bWhole && SameLine(N, Kept->Plane))
    return GiveWhole();
  // No contacts: nothing to merge or pick.
  if (Count == 0) {
    KnowKept(Kept, true, 0, N, Normal, Merge);
    return 0;
  }
  return SimplifyPass(N, Normal, Contacts, Count, Out, Max, Merge, Kept);
}

int McdVanillaOverlapOBBTri_13(const MeVector3 Half, const MeVector3 V[3], const MeVector3 N, float Tolerance,
                               MeVector3 Points[12], float* Separation, int* Dims) {
  const float D = N[0] * V[0][0] + N[1] * V[0][1] + N[2] * V[0][2];
  const float Radius = Half[0] * std::fabs(N[0]) + Half[1] * std::fabs(N[1]) + Half[2] * std::fabs(N[2]);
  float S = std::fabs(D) - Radius;
  if (!(S <= Tolerance))
    return 0;
  // One-sided: a centre behind the plane is pushed all the way to the front.
  if (D > 0)
    S = -(std::fabs(D) + Radius);
  int Flat = 0;
  for (int i = 0; i < 3; i++)
    Flat += std::fabs(N[i]) < 0.0001f;

  int Count = 0;
  static const float Signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  for (int A = 0; A < 3; A++) {
    if (N[A] == 0)
      continue;
    const int B = (A + 1) % 3;
    const int C = (A + 2) % 3;
    for (const float* Sign : Signs) {
      // The edge along A through the corner (Sign[0] Half[B], Sign[1] Half[C]).
      float P[3] = {0, 0, 0};
      P[B] = Sign[0] * Half[B];
      P[C] = Sign[1] * Half[C];
      bool bThrough = true;
      for (int m = 0; m < 3 && bThrough; m++) {
        const float* V0 = V[m];
        const float* V1 = V[(m + 1) % 3];
        // Component A of (V0 - P) x (V1 - P).
        const float Side = (V0[B] - P[B]) * (V1[C] - P[C]) - (V0[C] - P[C]) * (V1[B] - P[B]);
        bThrough = N[A] < 0 ? Side < 0 : Side >= 0;
      }
      if (!bThrough)
        continue;
      const float T = (D - P[B] * N[B] - P[C] * N[C]) / N[A];
      if (T < -Half[A] || T > Half[A])
        continue;
      Points[Count][A] = T;
      Points[Count][B] = P[B];
      Points[Count][C] = P[C];
      Count++;
    }
  }
  if (Count > 0) {
    *Separation = S;
    *Dims = 0x200 + Flat;
  }
  return Count;
}
