// The rigid-body properties of meshes and their stored form.
#include "Engine/Physics/KMeshProps.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UKMeshProps)
// The members are native: they are stored after the property list, never as
// tagged properties.
BEGIN_SCRIPT_LAYOUT(UKMeshProps)
  SCRIPT_NATIVE(AggregateGeom)
END_SCRIPT_LAYOUT(UKMeshProps)

UKMeshProps::UKMeshProps() {
  for (FLOAT& I : MeshInertiaTensor)
    I = 0.f;
  MeshCOMOffset = FVector(0, 0, 0);
}

FArchive& operator<<(FArchive& Ar, FKSphereElem& Elem) { return Ar << Elem.TM << Elem.Radius; }
FArchive& operator<<(FArchive& Ar, FKBoxElem& Elem) { return Ar << Elem.TM << Elem.X << Elem.Y << Elem.Z; }
FArchive& operator<<(FArchive& Ar, FKCylinderElem& Elem) { return Ar << Elem.TM << Elem.Radius << Elem.Height; }
FArchive& operator<<(FArchive& Ar, FKConvexElem& Elem) { return Ar << Elem.TM << Elem.Vertices; }

namespace {

// One list. On load the count is checked against the bytes left (each
// record holds at least MinRecord bytes) before anything is reserved.
template <class T>
void SerializeElems(FArchive& Ar, TArray<T>& Elems, INT MinRecord) {
  if (!Ar.IsLoading()) {
    Ar << Elems;
    return;
  }
  INT Count = 0;
  Ar << AR_INDEX(Count);
  const SQWORD Left = appArchiveBytesLeft(Ar);
  Elems.Empty();
  if (Count < 0 || Count > TArray<T>::Limit || (Left >= 0 && (SQWORD)Count * MinRecord > Left)) {
    Ar.ArIsError = 1;
    return;
  }
  Elems.Empty(Count);
  for (INT i = 0; i < Count && !Ar.GetError(); i++)
    Ar << *::new (Elems) T();
}

}  // namespace

FArchive& operator<<(FArchive& Ar, FKAggregateGeom& Geom) {
  // The smallest record of each kind: the matrix and its numbers (a convex
  // record's vertex count takes at least one byte).
  SerializeElems(Ar, Geom.SphereElems, 68);
  SerializeElems(Ar, Geom.BoxElems, 76);
  if (Ar.IsLoading() && Ar.Ver() < VER_KMESHPROPS_CONVEX) {
    // The second sphere list replaces the first.
    SerializeElems(Ar, Geom.SphereElems, 68);
    SerializeElems(Ar, Geom.CylinderElems, 72);
    Geom.ConvexElems.Empty();
    return Ar;
  }
  SerializeElems(Ar, Geom.CylinderElems, 72);
  SerializeElems(Ar, Geom.ConvexElems, 65);
  return Ar;
}

void UKMeshProps::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  for (FLOAT& I : MeshInertiaTensor)
    Ar << I;
  Ar << MeshCOMOffset << AggregateGeom;
}
