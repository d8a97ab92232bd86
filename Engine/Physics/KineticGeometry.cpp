// Collision geometry building: a mesh's aggregate record instanced as one
// kit aggregate at a draw scale, convex hull records from a BSP, and the
// destruction of kit geometries that respects shared references and the
// geometry manager.
#include "Engine/Physics/KineticGeometry.h"

#include <vector>

#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/Polys.h"
#include "Platform/Physics/KineticKit.h"

// Turns collision descriptions into kit geometry and takes that geometry apart again.
// KModelToHulls recurses through a BSP with one shared stack of planes and leaves planes and
// vertices in a record's ConvexElems, which KAggregateGeomInstance can then build into hulls
// beside the primitive elements. KCalcModelSafeTimeSpheres reads a finished aggregate back to
// place spheres for its primitives. Creation and destruction both keep KGData's GeometryCount, and
// KTermGameKinetic will not shut the kit down while that count is above zero.
void MatrixScalePosition(FLOAT TM[4][4], const FVector& Scale) {
  TM[3][0] *= Scale.X;
  TM[3][1] *= Scale.Y;
  TM[3][2] *= Scale.Z;
}

namespace {

// The element's placement as a kit matrix with its translation scaled.
void ElementTransform(const FMatrix& TM, const FVector& Scale, FLOAT Out[4][4]) {
  KU2MEMatrixCopy(Out, &TM);
  MatrixScalePosition(Out, Scale);
}

void AddElement(FMcdGeometry* Aggregate, FMcdGeometry* Element, const FMatrix& TM, const FVector& Scale) {
  KGData->GeometryCount++;
  FLOAT Placed[4][4];
  ElementTransform(TM, Scale, Placed);
  McdAggregateAddElement(Aggregate, Element, Placed);
}

}  // namespace

FMcdGeometry* KAggregateGeomInstance(FKAggregateGeom* Geom, FVector Scale3D, FMcdGeomMan* Manager,
                                     const char* Name) {
  if (!KGData || !Geom)
    return nullptr;
  // Spheres, boxes and cylinders are sized by the single factor S, so they take part only when the
  // axes agree. A scale of (2, 2, 2) builds every kind; (1, 1, 2) is left with the convex
  // elements.
  const UBOOL bUniform = Abs(Scale3D.X - Scale3D.Y) < 0.0001f && Abs(Scale3D.Y - Scale3D.Z) < 0.0001f;
  // This is a capacity: hulls that fail below leave the aggregate with fewer elements.
  const INT Count = bUniform ? Geom->GetElementCount() : Geom->ConvexElems.Num();
  if (Count == 0)
    return nullptr;
  FMcdFramework* Framework = KGData->Framework;
  FMcdGeometry* Aggregate = McdAggregateCreate(Framework, Count);
  if (!Aggregate)
    return nullptr;
  KGData->GeometryCount++;
  if (bUniform) {
    const FLOAT S = Scale3D.X;
    for (INT i = 0; i < Geom->SphereElems.Num(); i++) {
      const FKSphereElem& E = Geom->SphereElems(i);
      AddElement(Aggregate, McdSphereCreate(Framework, E.Radius * S), E.TM, Scale3D);
    }
    for (INT i = 0; i < Geom->BoxElems.Num(); i++) {
      const FKBoxElem& E = Geom->BoxElems(i);
      AddElement(Aggregate, McdBoxCreate(Framework, E.X * S, E.Y * S, E.Z * S), E.TM, Scale3D);
    }
    for (INT i = 0; i < Geom->CylinderElems.Num(); i++) {
      const FKCylinderElem& E = Geom->CylinderElems(i);
      AddElement(Aggregate, McdCylinderCreate(Framework, E.Radius * S, E.Height * S), E.TM, Scale3D);
    }
  }
  for (INT i = 0; i < Geom->ConvexElems.Num(); i++) {
    const FKConvexElem& E = Geom->ConvexElems(i);
    std::vector<FLOAT[4]> Points(E.Vertices.Num());
    for (INT v = 0; v < E.Vertices.Num(); v++) {
      Points[v][0] = E.Vertices(v).X * Scale3D.X;
      Points[v][1] = E.Vertices(v).Y * Scale3D.Y;
      Points[v][2] = E.Vertices(v).Z * Scale3D.Z;
      Points[v][3] = 0.f;
    }
    if (FMcdGeometry* Hull = McdConvexMeshCreateHull(Framework, Points.data(), E.Vertices.Num(), 0.f))
      AddElement(Aggregate, Hull, E.TM, Scale3D);
  }
  if (McdAggregateGetElementCount(Aggregate) > 0)
    return Aggregate;
  // No element was added, so only the aggregate's own count has to be taken back.
  McdGeometryDestroy(Aggregate);
  KGData->GeometryCount--;
  return nullptr;
}

void KGMDestroyGeometry(FMcdGeomMan* Manager, FMcdGeometry* Geometry) {
  // A geometry still referenced is left alone, so an element shared by two aggregates outlives the
  // first of them.
  if (!Geometry || McdGeometryGetReferenceCount(Geometry) >= 1)
    return;
  if (McdGeometryGetType(Geometry) == MCD_Aggregate) {
    for (INT i = 0; i < McdAggregateGetElementCount(Geometry); i++) {
      FMcdGeometry* Element = McdAggregateGetElementGeometry(Geometry, i);
      if (!Element)
        continue;
      // The element leaves the aggregate before the recursive call, because the reference the
      // aggregate holds would otherwise stop that call at its first test.
      McdAggregateRemoveElement(Geometry, i);
      KGMDestroyGeometry(Manager, Element);
    }
  }
  if (McdGeometryGetType(Geometry) == MCD_Null)
    return;
  if (Manager && McdGMKnowsGeometry(Manager, Geometry, 1)) {
    McdGeometryDestroy(Geometry);
    return;
  }
  if (McdGeometryDestroy(Geometry) && KGData)
    KGData->GeometryCount--;
}

// A hull corner arrives once from each face that meets there, three times for a cube. The limit is
// a distance of 0.01 in hull units, or 0.5 model units at AddConvexPrim's factor of 0.02.
void AddVertexIfNotPresent(TArray<FVector>& Vertices, const FVector& Vertex) {
  for (INT i = 0; i < Vertices.Num(); i++)
    if ((Vertices(i) - Vertex).SizeSquared() < 0.0001f)
      return;
  Vertices.AddItem(Vertex);
}

namespace {

// The closest of the model's points (through its vertex pool) within a
// squared distance of 0.01, else the point itself.
FVector SnapToModel(const UModel* Model, const FVector& P) {
  FVector Best = P;
  FLOAT BestDist = 0.01f;
  for (INT i = 0; i < Model->Verts.Num(); i++) {
    const INT Point = Model->Verts(i).pVertex;
    if (Point < 0 || Point >= Model->Points.Num())
      continue;
    const FLOAT Dist = (Model->Points(Point) - P).SizeSquared();
    if (Dist < BestDist) {
      BestDist = Dist;
      Best = Model->Points(Point);
    }
  }
  return Best;
}

// The element spans a volume: four vertices or more, not all on a line
// through the first two, and not all in one plane.
UBOOL SpansVolume(const TArray<FVector>& V) {
  if (V.Num() < 4)
    return 0;
  const FVector Dir1 = (V(1) - V(0)).SafeNormal();
  INT Third = -1;
  // A dot product above 0.99 means within about 8 degrees of the first edge, too close to give a
  // dependable plane normal.
  for (INT i = 2; i < V.Num() && Third < 0; i++)
    if (Abs((V(i) - V(0)).SafeNormal() | Dir1) <= 0.99f)
      Third = i;
  if (Third < 0)
    return 0;
  // N has unit length, so the dot product below is a distance from the plane, and one vertex more
  // than 0.01 away is enough for a volume.
  const FVector N = (Dir1 ^ (V(Third) - V(0)).SafeNormal()).SafeNormal();
  for (INT i = 2; i < V.Num(); i++)
    if (Abs((V(i) - V(0)) | N) > 0.01f)
      return 1;
  return 0;
}

// Child 0 is the back and 1 the front. A CSG node makes its back solid and its front outside; a
// node that is not CSG passes the parent's state to both.
UBOOL ChildOutside(INT Child, UBOOL bOutside, const FBspNode& Node) {
  return Child == 0 ? (bOutside && !Node.IsCsg()) : (bOutside || Node.IsCsg());
}

}  // namespace

void AddConvexPrim(FKAggregateGeom* Geom, TArray<FPlane>& Planes, UModel* Model, FVector& Prepivot) {
  FKConvexElem* Elem = new (Geom->ConvexElems) FKConvexElem();
  for (INT i = 0; i < Planes.Num(); i++)
    Elem->Planes.AddItem(Planes(i));
  for (INT i = 0; i < Planes.Num(); i++) {
    const FPlane& Plane = Planes(i);
    const FVector Base = FVector(Plane) * Plane.W;
    FVector A, B;
    FVector(Plane).FindBestAxisVectors(A, B);
    // Each face starts as a square 524288 units wide on its plane and is cut down by the other
    // planes. A region reaching past that square would get the square's own corners as vertices.
    A *= 262144.f;
    B *= 262144.f;
    FPoly Face;
    Face.Normal = Plane;
    Face.Base = Base;
    Face.NumVertices = 4;
    Face.Vertex[0] = Base + A + B;
    Face.Vertex[1] = Base - A + B;
    Face.Vertex[2] = Base - A - B;
    Face.Vertex[3] = Base + A - B;
    // The normal is reversed because the part to keep lies behind plane j. A face cut away
    // entirely ends the loop and adds no vertices.
    for (INT j = 0; j < Planes.Num() && Face.NumVertices > 0; j++)
      if (j != i && !Face.Split(-FVector(Planes(j)), FVector(Planes(j)) * Planes(j).W))
        Face.NumVertices = 0;
    // The pivot is taken off before scaling: a coordinate of 150 with a pivot of 50 becomes 2.
    for (INT v = 0; v < Face.NumVertices; v++)
      AddVertexIfNotPresent(Elem->Vertices, (SnapToModel(Model, Face.Vertex[v]) - Prepivot) * 0.02f);
  }
  if (!SpansVolume(Elem->Vertices))
    Geom->ConvexElems.Remove(Geom->ConvexElems.Num() - 1);
}

// Planes is a stack shared by the whole recursion, so each push is popped before the call returns.
// Take a cube of six CSG nodes chained through their backs, with an outside root: each front is
// empty and outside, and the last back is a solid leaf with six planes on the stack, which gives
// one hull.
void ModelToHullsWorker(FKAggregateGeom* Geom, UModel* Model, INT iNode, UBOOL bOutside, TArray<FPlane>& Planes,
                        FVector Prepivot) {
  const FBspNode& Node = Model->Nodes(iNode);
  const FPlane Plane = Node.Plane;
  const INT iBack = Node.iBack, iFront = Node.iFront;
  const UBOOL bBackOutside = ChildOutside(0, bOutside, Node), bFrontOutside = ChildOutside(1, bOutside, Node);
  if (iBack != INDEX_NONE) {
    Planes.AddItem(Plane);
    ModelToHullsWorker(Geom, Model, iBack, bBackOutside, Planes, Prepivot);
    Planes.Remove(Planes.Num() - 1);
  } else if (!bBackOutside) {
    Planes.AddItem(Plane);
    AddConvexPrim(Geom, Planes, Model, Prepivot);
    Planes.Remove(Planes.Num() - 1);
  }
  if (iFront == INDEX_NONE) {
    if (bFrontOutside)
      return;
    // Flipping turns the front side into the region behind the plane, the side AddConvexPrim
    // keeps.
    Planes.AddItem(Plane.Flip());
    AddConvexPrim(Geom, Planes, Model, Prepivot);
  } else {
    Planes.AddItem(Plane.Flip());
    ModelToHullsWorker(Geom, Model, iFront, bFrontOutside, Planes, Prepivot);
  }
  Planes.Remove(Planes.Num() - 1);
}

void KModelToHulls(FKAggregateGeom* Geom, UModel* Model, FVector Prepivot) {
  // Emptied before the test, so a null model or one without nodes leaves no stale hulls.
  Geom->ConvexElems.Empty();
  if (!Model || !Model->Nodes.Num())
    return;
  TArray<FPlane> Planes;
  ModelToHullsWorker(Geom, Model, 0, Model->RootOutside, Planes, Prepivot);
}

void FitSpheres(const FVector& Axis, FLOAT Length, FLOAT Width, TArray<FSphere>& Out) {
  // A width of 0 (or less, or not a number) would divide into the float to
  // integer conversion below, which is undefined past INT's range.
  if (!(Width > 0.f) || !(Length >= Width))
    return;
  // Length 5 and width 2 give two spheres of radius 1 at -1.5 and 1.5, reaching both ends. The cap
  // leaves gaps on long shapes: length 10 gets three, at -4, 0 and 4.
  const INT Count = Min<INT>(appFloor(Length / Width), 3);
  const FLOAT Radius = Width * 0.5f;
  if (Count == 1) {
    Out.AddItem(FSphere(FVector(0.f, 0.f, 0.f), Radius));
    return;
  }
  const FLOAT Span = Length - Width;
  for (INT i = 0; i < Count; i++)
    Out.AddItem(FSphere(Axis * (-Span * 0.5f + i * Span / (Count - 1)), Radius));
}

void FindGeometrySafeSpheres(FMcdGeometry* Geometry, TArray<FSphere>& Out) {
  switch (McdGeometryGetType(Geometry)) {
  case MCD_Sphere:
    Out.AddItem(FSphere(FVector(0.f, 0.f, 0.f), McdSphereGetRadius(Geometry)));
    break;
  case MCD_Box: {
    float X, Y, Z;
    McdBoxGetDimensions(Geometry, &X, &Y, &Z);
    // The smallest side is the diameter, so the spheres stay inside the box along its longest
    // side. Equal sides fall through to Y: a cube gets one sphere at its centre.
    const FLOAT W = Min(Min(X, Y), Z);
    if (Z > Max(X, Y))
      FitSpheres(FVector(0.f, 0.f, 1.f), Z, W, Out);
    else if (X > Y)
      FitSpheres(FVector(1.f, 0.f, 0.f), X, W, Out);
    else
      FitSpheres(FVector(0.f, 1.f, 0.f), Y, W, Out);
    break;
  }
  // A flat cylinder gets no spheres: half height 1 and radius 2 give length 2 against width 4.
  case MCD_Cylinder:
    FitSpheres(FVector(0.f, 0.f, 1.f), 2.f * McdCylinderGetHalfHeight(Geometry), 2.f * McdCylinderGetRadius(Geometry),
               Out);
    break;
  case MCD_Sphyl: {
    const FLOAT Radius = McdSphylGetRadius(Geometry);
    FitSpheres(FVector(0.f, 0.f, 1.f), McdSphylGetHeight(Geometry) + 2.f * Radius, 2.f * Radius, Out);
    break;
  }
  default:
    break;
  }
}

void KCalcModelSafeTimeSpheres(FMcdModel* Model) {
  FMcdGeometry* Geometry = McdModelGetGeometry(Model);
  KineticModelUserData* Data = (KineticModelUserData*)McdModelGetUserData(Model);
  if (!Data || McdGeometryGetType(Geometry) != MCD_Aggregate)
    return;
  Data->SafeTimeSpheres.Empty();
  for (int i = 0; i < McdAggregateGetElementCount(Geometry); i++) {
    FMcdGeometry* Element = McdAggregateGetElementGeometry(Geometry, i);
    if (!Element || McdGeometryGetType(Element) == MCD_ConvexMesh)
      continue;
    TArray<FSphere> Spheres;
    FindGeometrySafeSpheres(Element, Spheres);
    MeMatrix4 TM;
    McdAggregateGetElementTransform(Geometry, i, TM);
    for (INT j = 0; j < Spheres.Num(); j++) {
      const FSphere& S = Spheres(j);
      // Row vector times matrix: rows 0 to 2 turn the centre and row 3 moves it. The radius is
      // passed on unchanged, which fits a transform without scale; KAggregateGeomInstance puts the
      // draw scale into the sizes instead.
      const FVector Centre(S.X * TM[0][0] + S.Y * TM[1][0] + S.Z * TM[2][0] + TM[3][0],
                           S.X * TM[0][1] + S.Y * TM[1][1] + S.Z * TM[2][1] + TM[3][1],
                           S.X * TM[0][2] + S.Y * TM[1][2] + S.Z * TM[2][2] + TM[3][2]);
      Data->SafeTimeSpheres.AddItem(FSphere(Centre, S.W));
    }
  }
}
