// The kit's narrow phase for pairs of primitives on ODE: each model's
// geometry is given to an ODE geometry placed at the model's transform and
// dCollide gives the contacts.
#include "Platform/Physics/ODE/KineticGeomODE.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Places an ODE geometry by TM (rows: axes, then the origin). ODE's rotation
// holds the body axes in its columns.
void PlaceGeom(dGeomID Geom, const MeMatrix4 TM) {
  dMatrix3 R;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++)
      R[i * 4 + j] = TM[j][i];
    R[i * 4 + 3] = 0;
  }
  dGeomSetRotation(Geom, R);
  dGeomSetPosition(Geom, TM[3][0], TM[3][1], TM[3][2]);
}

// What the narrow phase keeps between calls on one thread: ODE held open,
// one reusable geometry per primitive type for each side of a pair, and the
// room ODE writes its contacts into (grown, never cleared: ODE writes what
// it counts). Creating, destroying and clearing these for every pair cost
// more than the collision itself.
class FPrimitiveScratch {
 public:
  FPrimitiveScratch() { dInitODE2(0); }
  ~FPrimitiveScratch() {
    for (auto& Side : Shapes)
      for (FSlot& Slot : Side)
        if (Slot.Geom)
          dGeomDestroy(Slot.Geom);
    dCloseODE();
  }
  FPrimitiveScratch(const FPrimitiveScratch&) = delete;
  FPrimitiveScratch& operator=(const FPrimitiveScratch&) = delete;

  // Side's geometry for G placed by TM: a reused one for the four plain
  // primitives, else a new one (convex meshes) that the caller destroys
  // (bOwned); null for the other types.
  dGeomID Geom(int Side, const FMcdGeometry* G, const MeMatrix4 TM, FODEConvexArrays* Convex, bool& bOwned) {
    bOwned = false;
    // A geometry already of G's size is not set again, nor placed again at the
    // same TM: setting it would only mark it moved (same state, same contacts).
    auto Resized = [G](const FSlot& S) { return std::memcmp(S.Size, G->Size, sizeof(S.Size)) != 0; };
    FSlot* Slot;
    switch (G->Type) {
      case MCD_Sphere:
        Slot = &Shapes[Side][0];
        if (!Slot->Geom)
          Slot->Geom = dCreateSphere(nullptr, G->Size[0]);
        else if (Resized(*Slot))
          dGeomSphereSetRadius(Slot->Geom, G->Size[0]);
        break;
      case MCD_Box:
        Slot = &Shapes[Side][1];
        if (!Slot->Geom)
          Slot->Geom = dCreateBox(nullptr, G->Size[0], G->Size[1], G->Size[2]);
        else if (Resized(*Slot))
          dGeomBoxSetLengths(Slot->Geom, G->Size[0], G->Size[1], G->Size[2]);
        break;
      case MCD_Cylinder:
        Slot = &Shapes[Side][2];
        if (!Slot->Geom)
          Slot->Geom = dCreateCylinder(nullptr, G->Size[0], G->Size[1]);
        else if (Resized(*Slot))
          dGeomCylinderSetParams(Slot->Geom, G->Size[0], G->Size[1]);
        break;
      case MCD_Sphyl:
        // ODE's capsule length is its cylinder part, as the kit's height is.
        Slot = &Shapes[Side][3];
        if (!Slot->Geom)
          Slot->Geom = dCreateCapsule(nullptr, G->Size[0], G->Size[1]);
        else if (Resized(*Slot))
          dGeomCapsuleSetParams(Slot->Geom, G->Size[0], G->Size[1]);
        break;
      default:
        bOwned = true;
        return MakePrimitiveGeom(G, TM, Convex);
    }
    std::memcpy(Slot->Size, G->Size, sizeof(Slot->Size));
    if (!Slot->bPlaced || std::memcmp(Slot->TM, TM, sizeof(MeMatrix4)) != 0) {
      PlaceGeom(Slot->Geom, TM);
      std::memcpy(Slot->TM, TM, sizeof(MeMatrix4));
      Slot->bPlaced = true;
    }
    return Slot->Geom;
  }

  dContactGeom* Room(int Count) {
    if (Contacts.size() < size_t(Count))
      Contacts.resize(Count);
    return Contacts.data();
  }

  // Side's room for a convex mesh's arrays, kept for its storage: a convex
  // geometry lives only through one call, and the next one fills it anew.
  FODEConvexArrays* Convex(int Side) { return &ConvexArrays[Side]; }

 private:
  // One reused geometry per primitive type and side, with the size and
  // transform it was last given.
  struct FSlot {
    dGeomID Geom = nullptr;
    float Size[3] = {};
    MeMatrix4 TM = {};
    bool bPlaced = false;
  };
  FSlot Shapes[2][4];
  std::vector<dContactGeom> Contacts;
  FODEConvexArrays ConvexArrays[2];
};

FPrimitiveScratch& Scratch() {
  thread_local FPrimitiveScratch Kept;
  return Kept;
}

}  // namespace

dGeomID MakePrimitiveGeom(const FMcdGeometry* G, const MeMatrix4 TM, FODEConvexArrays* Convex) {
  dGeomID Geom = nullptr;
  switch (G->Type) {
    case MCD_Sphere:
      Geom = dCreateSphere(nullptr, G->Size[0]);
      break;
    case MCD_Box:
      Geom = dCreateBox(nullptr, G->Size[0], G->Size[1], G->Size[2]);
      break;
    case MCD_Cylinder:
      Geom = dCreateCylinder(nullptr, G->Size[0], G->Size[1]);
      break;
    case MCD_Sphyl:
      // ODE's capsule length is its cylinder part, as the kit's height is.
      Geom = dCreateCapsule(nullptr, G->Size[0], G->Size[1]);
      break;
    case MCD_ConvexMesh: {
      if (!Convex || G->HullPlanes.empty() || G->HullTriangles.size() != G->HullPlanes.size())
        return nullptr;
      // ODE's plane is N . p = d; the hull's is N . p + offset = 0.
      Convex->Planes.clear();
      for (const std::array<float, 4>& P : G->HullPlanes)
        Convex->Planes.insert(Convex->Planes.end(), {P[0], P[1], P[2], -P[3]});
      Convex->Points.clear();
      for (const std::array<float, 3>& V : G->HullVertices)
        Convex->Points.insert(Convex->Points.end(), {V[0], V[1], V[2]});
      Convex->Polygons.clear();
      for (const std::array<unsigned, 3>& T : G->HullTriangles)
        Convex->Polygons.insert(Convex->Polygons.end(), {3u, T[0], T[1], T[2]});
      Geom = dCreateConvex(nullptr, Convex->Planes.data(), unsigned(G->HullPlanes.size()), Convex->Points.data(),
                           unsigned(G->HullVertices.size()), Convex->Polygons.data());
      break;
    }
    default:
      return nullptr;
  }
  PlaceGeom(Geom, TM);
  return Geom;
}

int McdPrimitivesIntersect(FMcdModel* First, FMcdModel* Second, FMcdIntersectResult* Result) {
  Result->Touch = 0;
  Result->ContactCount = 0;
  Result->Normal[0] = Result->Normal[1] = Result->Normal[2] = 0;
  if (!First || !Second || !First->Geometry || !Second->Geometry || !First->TM || !Second->TM ||
      Result->Capacity <= 0)
    return 0;
  FPrimitiveScratch& Kept = Scratch();
  bool bOwned1, bOwned2;
  dGeomID G1 = Kept.Geom(0, First->Geometry, *First->TM, Kept.Convex(0), bOwned1);
  dGeomID G2 = Kept.Geom(1, Second->Geometry, *Second->TM, Kept.Convex(1), bOwned2);
  int Count = 0;
  if (G1 && G2) {
    // ODE takes the room in the low 16 bits of its flags.
    const int Room = std::min(Result->Capacity, 0xffff);
    dContactGeom* Geoms = Kept.Room(Room);
    Count = dCollide(G1, G2, Room, Geoms, sizeof(dContactGeom));
    float Sum[3] = {0, 0, 0};
    for (int n = 0; n < Count; n++) {
      FMcdContact& C = Result->Contacts[n];
      // ODE's normal already points from the second geometry to the first.
      for (int i = 0; i < 3; i++) {
        C.Position[i] = static_cast<float>(Geoms[n].pos[i]);
        C.Normal[i] = static_cast<float>(Geoms[n].normal[i]);
        Sum[i] += C.Normal[i];
      }
      C.Separation = -static_cast<float>(Geoms[n].depth);
      // ODE names no contact features for primitives.
      C.Dims = 0;
      C.Element1 = nullptr;
      C.Element2 = nullptr;
    }
    const float Length = std::sqrt(Sum[0] * Sum[0] + Sum[1] * Sum[1] + Sum[2] * Sum[2]);
    if (Length > 1e-6f)
      for (int i = 0; i < 3; i++)
        Result->Normal[i] = Sum[i] / Length;
  }
  if (G1 && bOwned1)
    dGeomDestroy(G1);
  if (G2 && bOwned2)
    dGeomDestroy(G2);
  Result->ContactCount = Count;
  Result->Touch = Count > 0;
  return Result->Touch;
}
