// A kit triangle list whose generator answers the triangles a test lays out,
// for the tests of shapes against triangle lists (the engine's box test and
// the kit's own). One list answers at a time. Main thread only.
#pragma once

#include <array>
#include <vector>

#include "Platform/Physics/KineticKit.h"

class FTestTriangleList {
public:
  // The list model at the identity transform (TM), with room for 4096
  // vertices and normals.
  explicit FTestTriangleList(FMcdFramework* Framework) {
    const MeVector3 Lo = {-100, -100, -100}, Hi = {100, 100, 100};
    Geometry = McdTriangleListCreate(Framework, Lo, Hi, 512, Generate);
    Model = McdModelCreate(Geometry);
    McdModelSetTransformPtr(Model, &TM);
    Current = this;
  }
  ~FTestTriangleList() {
    McdModelDestroy(Model);
    McdGeometryDestroy(Geometry);
    Current = nullptr;
  }

  void Clear() {
    Triangles.clear();
    NumPoints = 0;
  }
  // A triangle of corners (X, Y) at height Z, facing up (or down), on the
  // list's one surface.
  void Add(std::array<float, 2> A, std::array<float, 2> B, std::array<float, 2> C, float Z, bool bUp = true) {
    FMcdUserTriangle T;
    T.Vertices[0] = Point(A[0], A[1], Z);
    T.Vertices[1] = Point(B[0], B[1], Z);
    T.Vertices[2] = Point(C[0], C[1], Z);
    T.Normal = Point(0, 0, bUp ? 1.f : -1.f);
    T.Surface = &Surface;
    T.Flags = 1;
    Triangles.push_back(T);
  }
  // A triangle reaching Size around the origin, facing up (or down).
  void AddAround(float Size, float Z, bool bUp = true) {
    if (bUp)
      Add({-Size, -Size}, {Size, -Size}, {0, Size}, Z);
    else
      Add({-Size, -Size}, {0, Size}, {Size, -Size}, Z, false);
  }

  FMcdGeometry* Geometry = nullptr;
  FMcdModel* Model = nullptr;
  MeMatrix4 TM = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  std::vector<FMcdUserTriangle> Triangles;
  int Surface = 0;        // what every triangle's surface pointer points at
  float AskedRadius = 0;  // the radius of the last request

private:
  static int Generate(FMcdModelPair*, FMcdUserTriangle*, float*, float Radius, int) {
    Current->AskedRadius = Radius;
    McdTriangleListSetTriangles(Current->Geometry, Current->Triangles.data(), (int)Current->Triangles.size());
    return (int)Current->Triangles.size();
  }
  MeVector3* Point(float X, float Y, float Z) {
    Points[NumPoints] = {X, Y, Z};
    return reinterpret_cast<MeVector3*>(Points[NumPoints++].data());
  }

  static inline FTestTriangleList* Current = nullptr;
  std::vector<std::array<float, 3>> Points = std::vector<std::array<float, 3>>(4096);
  int NumPoints = 0;
};
