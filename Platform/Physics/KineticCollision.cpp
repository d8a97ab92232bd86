// The collision half of the physics kit: plain records over the kit's
// memory interface, the same for the kit on ODE and the tests' fake. A
// model's body is the dynamics half's (McdModelSetBody, McdModelGetBody).
#include "Platform/Physics/KineticCollisionObjects.h"

#include <algorithm>

namespace {

unsigned int GNextModelId = 1;

FMcdGeometry* NewGeometry(int Type) {
  FMcdGeometry* Geometry = MeNew<FMcdGeometry>();
  if (Geometry)
    Geometry->Type = Type;
  return Geometry;
}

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
  return Framework;
}

void McdTerm(FMcdFramework* Framework) {
  if (!Framework)
    return;
  MeDelete(Framework->NullGeometry);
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
  if (Geometry->References > 0)
    Geometry->References--;
}
int McdGeometryGetReferenceCount(const FMcdGeometry* Geometry) { return Geometry->References; }

int McdGeometryDestroy(FMcdGeometry* Geometry) {
  if (!Geometry || Geometry->Type == MCD_Null || Geometry->References > 0)
    return 0;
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

unsigned int McdModelGetId(const FMcdModel* Model) { return Model->Id; }
FMcdGeometry* McdModelGetGeometry(const FMcdModel* Model) { return Model->Geometry; }

void McdModelSetGeometry(FMcdModel* Model, FMcdGeometry* Geometry) {
  if (Geometry)
    McdGeometryIncrementReferenceCount(Geometry);
  McdGeometryDecrementReferenceCount(Model->Geometry);
  Model->Geometry = Geometry;
}

void McdModelSetUserData(FMcdModel* Model, void* Data) { Model->UserData = Data; }
void* McdModelGetUserData(const FMcdModel* Model) { return Model->UserData; }
void McdModelSetTransformPtr(FMcdModel* Model, MeMatrix4* TM) { Model->TM = TM; }
MeMatrix4* McdModelGetTransformPtr(const FMcdModel* Model) { return Model->TM; }

void McdModelUpdate(FMcdModel* Model) {
  const FMcdGeometry* G = Model->Geometry;
  if (G->Type == MCD_TriangleList) {
    std::copy(G->Min, G->Min + 3, Model->BoundsMin);
    std::copy(G->Max, G->Max + 3, Model->BoundsMax);
    return;
  }
  const float* Origin = Model->TM ? (*Model->TM)[3] : nullptr;
  const float Reach = G->Type == MCD_Box ? 0.5f * std::max({G->Size[0], G->Size[1], G->Size[2]}) * 1.7320508f
                                         : G->Size[0];
  for (int i = 0; i < 3; i++) {
    Model->BoundsMin[i] = (Origin ? Origin[i] : 0.f) - Reach;
    Model->BoundsMax[i] = (Origin ? Origin[i] : 0.f) + Reach;
  }
}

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
  FMcdGeometry* Geometry = D.Type == MCD_Sphere ? McdSphereCreate(Manager->Framework, D.Size[0])
                                                : McdBoxCreate(Manager->Framework, D.Size[0], D.Size[1], D.Size[2]);
  if (Geometry)
    Manager->Geometries[Name] = Geometry;
  return Geometry;
}

void McdGMAddSphereDescription(FMcdGeomMan* Manager, const char* Name, float Radius) {
  Manager->Descriptions[Name] = FMcdGeomMan::FDescription{MCD_Sphere, {Radius, Radius, Radius}};
}

void McdGMAddBoxDescription(FMcdGeomMan* Manager, const char* Name, float X, float Y, float Z) {
  Manager->Descriptions[Name] = FMcdGeomMan::FDescription{MCD_Box, {X, Y, Z}};
}

int McdGMDestroyGeometry(FMcdGeomMan* Manager, const char* Name) {
  auto It = Manager->Geometries.find(Name);
  if (It == Manager->Geometries.end() || !McdGeometryDestroy(It->second))
    return 0;
  Manager->Geometries.erase(It);
  return 1;
}

FMcdModelPairContainer* McdModelPairContainerCreate(int Capacity) {
  return MeNew<FMcdModelPairContainer>(FMcdModelPairContainer{Capacity});
}
void McdModelPairContainerDestroy(FMcdModelPairContainer* Container) { MeDelete(Container); }
int McdModelPairContainerGetCapacity(const FMcdModelPairContainer* Container) { return Container->Capacity; }
