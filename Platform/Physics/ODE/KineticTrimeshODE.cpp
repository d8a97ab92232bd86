// The kit's narrow phase of shapes against triangle lists on ODE: the list's
// generator hands the triangles near the shape; spheres, capsules and convex
// meshes are tested against each one-sided triangle here, cylinders through
// an ODE trimesh built from the triangles.
#include "Platform/Physics/ODE/KineticGeomODE.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Physics/KineticVec.h"

namespace {

using FVec = TKVec<float>;

const MeMatrix4 IdentityTM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

FVec ToWorldPoint(const MeMatrix4& TM, const float* P) {
  FVec Out;
  MeTMTransform(&Out.X, TM, P);
  return Out;
}
FVec ToLocalPoint(const MeMatrix4& TM, const FVec& P) {
  FVec Out;
  MeTMInverseTransform(&Out.X, TM, &P.X);
  return Out;
}

// A triangle of the list in the world: corners, unit normal, surface.
struct FWorldTriangle {
  FVec V[3];
  FVec N;
  void* Surface;
};

// The point of the triangle nearest P, and whether it lies inside the
// triangle's face (not on an edge or corner).
FVec ClosestOnTriangle(const FWorldTriangle& T, const FVec& P, bool& bFace) {
  const FVec A = T.V[0], B = T.V[1], C = T.V[2];
  const FVec AB = B - A, AC = C - A, AP = P - A;
  bFace = false;
  const float D1 = AB.Dot(AP), D2 = AC.Dot(AP);
  if (D1 <= 0 && D2 <= 0)
    return A;
  const FVec BP = P - B;
  const float D3 = AB.Dot(BP), D4 = AC.Dot(BP);
  if (D3 >= 0 && D4 <= D3)
    return B;
  const float VC = D1 * D4 - D3 * D2;
  if (VC <= 0 && D1 >= 0 && D3 <= 0)
    return A + AB * (D1 / (D1 - D3));
  const FVec CP = P - C;
  const float D5 = AB.Dot(CP), D6 = AC.Dot(CP);
  if (D6 >= 0 && D5 <= D6)
    return C;
  const float VB = D5 * D2 - D1 * D6;
  if (VB <= 0 && D2 >= 0 && D6 <= 0)
    return A + AC * (D2 / (D2 - D6));
  const float VA = D3 * D6 - D5 * D4;
  if (VA <= 0 && (D4 - D3) >= 0 && (D5 - D6) >= 0)
    return B + (C - B) * ((D4 - D3) / ((D4 - D3) + (D5 - D6)));
  const float Denom = VA + VB + VC;
  if (!(std::fabs(Denom) > 1e-20f))
    return A;
  bFace = true;
  return A + AB * (VB / Denom) + AC * (VC / Denom);
}

// Collects contacts into the result, up to its room.
class FContactSink {
public:
  explicit FContactSink(FMcdIntersectResult* InResult) : Result(InResult) {}
  void Add(const FVec& Position, const FVec& Normal, float Separation, bool bFace, void* Surface) {
    if (Result->ContactCount >= Result->Capacity)
      return;
    FMcdContact& C = Result->Contacts[Result->ContactCount++];
    C.Position[0] = Position.X;
    C.Position[1] = Position.Y;
    C.Position[2] = Position.Z;
    C.Normal[0] = Normal.X;
    C.Normal[1] = Normal.Y;
    C.Normal[2] = Normal.Z;
    C.Separation = Separation;
    // Both sides' features are faces where the normal is the triangle's.
    C.Dims = bFace ? 0x0202 : 0;
    C.Element1 = nullptr;
    C.Element2 = Surface;
    Sum = Sum + Normal;
  }
  FVec Sum = {0, 0, 0};

private:
  FMcdIntersectResult* Result;
};

// A ball of Radius at Centre against a one-sided triangle: touching its
// front within the tolerance, or with its centre behind the plane over the
// face and the plane within reach, pushed out to the front.
bool SphereTriangle(const FVec& Centre, float Radius, const FWorldTriangle& T, float Tolerance, FContactSink& Sink) {
  const float D = T.N.Dot(Centre - T.V[0]);
  if (D - Radius > Tolerance || D + Radius < 0)
    return false;
  bool bFace = false;
  const FVec Q = ClosestOnTriangle(T, Centre, bFace);
  if (D < 0) {
    if (!bFace)
      return false;
    Sink.Add(Q, T.N, D - Radius, true, T.Surface);
    return true;
  }
  const FVec Away = Centre - Q;
  const float Distance = Away.Length();
  if (Distance - Radius > Tolerance)
    return false;
  const FVec Normal = (bFace || Distance < 1e-6f) ? T.N : Away * (1.f / Distance);
  Sink.Add(Q, Normal, Distance - Radius, bFace || Distance < 1e-6f, T.Surface);
  return true;
}

// The point of segment A..B nearest the triangle: where it crosses the
// triangle, else the nearest of its points to the triangle's edges and the
// segment's ends.
FVec SegmentPointNearest(const FVec& A, const FVec& B, const FWorldTriangle& T) {
  const float DA = T.N.Dot(A - T.V[0]), DB = T.N.Dot(B - T.V[0]);
  if ((DA < 0) != (DB < 0) && std::fabs(DA - DB) > 1e-12f) {
    const FVec Crossing = A + (B - A) * (DA / (DA - DB));
    bool bFace = false;
    ClosestOnTriangle(T, Crossing, bFace);
    if (bFace)
      return Crossing;
  }
  FVec Best = A;
  float BestDistance = 3.4e38f;
  auto Consider = [&](const FVec& P) {
    bool bFace = false;
    const float Distance = (ClosestOnTriangle(T, P, bFace) - P).Length();
    if (Distance < BestDistance) {
      BestDistance = Distance;
      Best = P;
    }
  };
  Consider(A);
  Consider(B);
  const FVec Dir = B - A;
  const float Length2 = Dir.Dot(Dir);
  for (int m = 0; m < 3 && Length2 > 1e-12f; m++) {
    // The segment's point nearest the edge's line, kept on the segment.
    const FVec E0 = T.V[m], E = T.V[(m + 1) % 3] - E0;
    const FVec R = A - E0;
    const float EE = E.Dot(E), DE = Dir.Dot(E), DR = Dir.Dot(R), ER = E.Dot(R);
    const float Denom = Length2 * EE - DE * DE;
    float S = Denom > 1e-12f ? (DE * ER - EE * DR) / Denom : 0.f;
    S = std::clamp(S, 0.f, 1.f);
    Consider(A + Dir * S);
  }
  return Best;
}

// The hull's vertices behind the front of the triangle and over its face
// are pushed out along its normal; the triangle's corners inside the hull
// are pushed by the hull's depth behind the plane.
bool ConvexTriangle(const FMcdGeometry* Hull, const MeMatrix4& TM, const FWorldTriangle& T, float Tolerance,
                    FContactSink& Sink) {
  std::vector<FVec> Vertices;
  Vertices.reserve(Hull->HullVertices.size());
  float Deepest = 3.4e38f;
  for (const std::array<float, 3>& V : Hull->HullVertices) {
    Vertices.push_back(ToWorldPoint(TM, V.data()));
    Deepest = std::min(Deepest, T.N.Dot(Vertices.back() - T.V[0]));
  }
  if (Vertices.empty() || Deepest > Tolerance)
    return false;
  bool bTouch = false;
  for (const FVec& V : Vertices) {
    const float D = T.N.Dot(V - T.V[0]);
    if (D > Tolerance)
      continue;
    bool bFace = false;
    const FVec Q = ClosestOnTriangle(T, V - T.N * D, bFace);
    if (!bFace)
      continue;
    Sink.Add(Q, T.N, D, true, T.Surface);
    bTouch = true;
  }
  for (const FVec& Corner : T.V) {
    const FVec Local = ToLocalPoint(TM, Corner);
    bool bInside = true;
    for (const std::array<float, 4>& P : Hull->HullPlanes)
      bInside = bInside && P[0] * Local.X + P[1] * Local.Y + P[2] * Local.Z + P[3] <= 0.f;
    if (!bInside || Hull->HullPlanes.empty())
      continue;
    Sink.Add(Corner, T.N, std::min(Deepest, 0.f), true, T.Surface);
    bTouch = true;
  }
  return bTouch;
}

// A cylinder against the triangles through ODE's cylinder-trimesh collider.
void CylinderTriangles(const FMcdGeometry* Cylinder, const MeMatrix4& TM, const std::vector<FWorldTriangle>& Tris,
                       FMcdIntersectResult* Result, FContactSink& Sink) {
  const int Room = Result->Capacity - Result->ContactCount;
  if (Room <= 0 || Tris.empty())
    return;
  std::vector<float> Points;
  std::vector<dTriIndex> Indices;
  Points.reserve(Tris.size() * 9);
  Indices.reserve(Tris.size() * 3);
  for (const FWorldTriangle& T : Tris)
    for (const FVec& V : T.V) {
      Indices.push_back(dTriIndex(Points.size() / 3));
      Points.insert(Points.end(), {V.X, V.Y, V.Z});
    }
  dInitODE2(0);
  dTriMeshDataID Data = dGeomTriMeshDataCreate();
  dGeomTriMeshDataBuildSingle(Data, Points.data(), 3 * sizeof(float), int(Points.size() / 3), Indices.data(),
                              int(Indices.size()), 3 * sizeof(dTriIndex));
  dGeomID Mesh = dCreateTriMesh(nullptr, Data, nullptr, nullptr, nullptr);
  dGeomID Shape = MakePrimitiveGeom(Cylinder, TM);
  std::vector<dContactGeom> Geoms(std::min(Room, 0xffff));
  const int Count = dCollide(Shape, Mesh, int(Geoms.size()), Geoms.data(), sizeof(dContactGeom));
  for (int n = 0; n < Count; n++) {
    const dContactGeom& G = Geoms[n];
    // ODE's normal points from the trimesh towards the cylinder.
    const FVec Normal = {float(G.normal[0]), float(G.normal[1]), float(G.normal[2])};
    const FWorldTriangle* T = G.side2 >= 0 && size_t(G.side2) < Tris.size() ? &Tris[G.side2] : nullptr;
    const bool bFace = T && Normal.Dot(T->N) > 0.9999f;
    Sink.Add({float(G.pos[0]), float(G.pos[1]), float(G.pos[2])}, Normal, -float(G.depth), bFace,
             T ? T->Surface : nullptr);
  }
  dGeomDestroy(Shape);
  dGeomDestroy(Mesh);
  dGeomTriMeshDataDestroy(Data);
  dCloseODE();
}

// The radius around the shape's origin that holds it.
float ShapeReach(const FMcdGeometry* G) {
  switch (G->Type) {
    case MCD_Sphere:
      return G->Size[0];
    case MCD_Sphyl:
      return G->Size[0] + 0.5f * G->Size[1];
    case MCD_Cylinder:
      return std::sqrt(G->Size[0] * G->Size[0] + 0.25f * G->Size[1] * G->Size[1]);
    case MCD_ConvexMesh: {
      float Reach2 = 0;
      for (const std::array<float, 3>& V : G->HullVertices)
        Reach2 = std::max(Reach2, V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
      return std::sqrt(Reach2);
    }
    default:
      return -1;
  }
}

}  // namespace

int McdTriangleListIntersect(FMcdModelPair* Pair, FMcdIntersectResult* Result) {
  Result->Touch = 0;
  Result->ContactCount = 0;
  Result->Normal[0] = Result->Normal[1] = Result->Normal[2] = 0;
  FMcdModel* ShapeModel = Pair ? Pair->Model1 : nullptr;
  FMcdModel* ListModel = Pair ? Pair->Model2 : nullptr;
  if (!ShapeModel || !ListModel || !ShapeModel->Geometry || !ListModel->Geometry ||
      ListModel->Geometry->Type != MCD_TriangleList || Result->Capacity <= 0)
    return 0;
  const FMcdGeometry* Shape = ShapeModel->Geometry;
  const float Reach = ShapeReach(Shape);
  if (Reach < 0)
    return 0;
  const MeMatrix4& ShapeTM = ShapeModel->TM ? *ShapeModel->TM : IdentityTM;
  const MeMatrix4& ListTM = ListModel->TM ? *ListModel->TM : IdentityTM;
  const float Tolerance = McdModelGetContactTolerance(ShapeModel) + McdModelGetContactTolerance(ListModel);

  const FVec Origin = {ShapeTM[3][0], ShapeTM[3][1], ShapeTM[3][2]};
  const FVec InList = ToLocalPoint(ListTM, Origin);
  float Centre[3] = {InList.X, InList.Y, InList.Z};
  FMcdUserTriangle* Triangles = nullptr;
  const int Count = McdTriangleListGenerate(ListModel->Geometry, Pair, Centre, Reach + Tolerance, &Triangles);
  std::vector<FWorldTriangle> Tris;
  Tris.reserve(Count > 0 ? Count : 0);
  for (int t = 0; t < Count; t++) {
    const FMcdUserTriangle& U = Triangles[t];
    FWorldTriangle T;
    for (int k = 0; k < 3; k++)
      T.V[k] = ToWorldPoint(ListTM, *U.Vertices[k]);
    MeTMRotate(&T.N.X, ListTM, *U.Normal);
    T.Surface = U.Surface;
    Tris.push_back(T);
  }

  FContactSink Sink(Result);
  const FVec Axis = {ShapeTM[2][0], ShapeTM[2][1], ShapeTM[2][2]};
  if (Shape->Type == MCD_Cylinder) {
    CylinderTriangles(Shape, ShapeTM, Tris, Result, Sink);
  } else {
    for (const FWorldTriangle& T : Tris) {
      if (Shape->Type == MCD_Sphere) {
        SphereTriangle(Origin, Shape->Size[0], T, Tolerance, Sink);
      } else if (Shape->Type == MCD_Sphyl) {
        // Each end's ball, else the ball at the axis point nearest the
        // triangle.
        const FVec A = Origin + Axis * (0.5f * Shape->Size[1]), B = Origin - Axis * (0.5f * Shape->Size[1]);
        const bool bEndA = SphereTriangle(A, Shape->Size[0], T, Tolerance, Sink);
        const bool bEndB = SphereTriangle(B, Shape->Size[0], T, Tolerance, Sink);
        if (!bEndA && !bEndB)
          SphereTriangle(SegmentPointNearest(A, B, T), Shape->Size[0], T, Tolerance, Sink);
      } else {
        ConvexTriangle(Shape, ShapeTM, T, Tolerance, Sink);
      }
    }
  }
  const float Length = Sink.Sum.Length();
  if (Result->ContactCount > 0 && Length > 1e-6f) {
    Result->Normal[0] = Sink.Sum.X / Length;
    Result->Normal[1] = Sink.Sum.Y / Length;
    Result->Normal[2] = Sink.Sum.Z / Length;
  }
  Result->Touch = Result->ContactCount > 0;
  return Result->Touch;
}
