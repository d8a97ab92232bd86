// The world's triangles near a body for the physics kit's triangle lists:
// the BSP polygons touching a sphere, converted to kit units.
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Model.h"

namespace {

// The most slots of each kind a triangle-list record holds.
constexpr INT MaxListTriangles = 512;
constexpr INT MaxListVertices = 1536;
constexpr INT MaxListNormals = 512;

// Adds one node's polygon; false when it did not fit, which ends the walk.
bool AddBSPPolygon(UModel* Model, const FBspNode& Node, _KineticTriListData* Data) {
  const INT Count = Node.NumVertices;
  const INT FirstVertex = Data->NumTriVertices;
  if (FirstVertex + Count > MaxListVertices)
    return false;
  for (INT k = 0; k < Count; k++) {
    const FVector& P = Model->Points(Model->Verts(Node.iVertPool + k).pVertex);
    FLOAT* Slot = Data->TriVertices[FirstVertex + k];
    Slot[0] = P.X * 0.02f;
    Slot[1] = P.Y * 0.02f;
    Slot[2] = P.Z * 0.02f;
  }
  if (Data->NumTriNormals >= MaxListNormals)
    return false;
  FLOAT* Normal = Data->TriNormals[Data->NumTriNormals];
  Normal[0] = Node.Plane.X;
  Normal[1] = Node.Plane.Y;
  Normal[2] = Node.Plane.Z;
  UMaterial* Material = Model->Surfs(Node.iSurf).Material;
  const INT FirstTriangle = Data->NumUserTriangles;
  auto Vertex = [&](INT k) { return reinterpret_cast<MeVector3*>(Data->TriVertices[FirstVertex + k]); };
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
    if ((E1 ^ E2).SizeSquared() < 0.0001f)
      continue;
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
  while (iNode != INDEX_NONE) {
    const FBspNode& Node = Model->Nodes(iNode);
    const FLOAT Distance = Node.Plane.PlaneDot(*Sphere);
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
      if (KSphereCheck(&Polygon.BoundingSphere, Sphere) && Polygon.NumVertices > 0 &&
          !(Model->Surfs(Polygon.iSurf).PolyFlags & PF_NotSolid) && !AddBSPPolygon(Model, Polygon, Data))
        return false;
    }
    if (Node.iBack != INDEX_NONE && !WalkBSP(Model, Node.iBack, Sphere, Data))
      return false;
    iNode = Node.iFront;
  }
  return true;
}

}  // namespace

UBOOL KSphereCheck(const FSphere* A, const FSphere* B) {
  const FLOAT Reach = A->W + B->W;
  return (FVector(*A) - FVector(*B)).SizeSquared() < Reach * Reach;
}

void KAddBSPTriangles(UModel* Model, INT Node, const FSphere* Sphere, _KineticTriListData* Data) {
  if (Model && Node >= 0 && Node < Model->Nodes.Num())
    WalkBSP(Model, Node, Sphere, Data);
}
