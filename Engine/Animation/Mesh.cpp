// Mesh bases: stored forms of UMesh and ULodMesh, the making and reuse of
// mesh instances, and the instance's forwarding of primitive operations to
// its mesh.
#include "Engine/Animation/Mesh.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/MeshArchive.h"
#include "Engine/Animation/SkeletalMesh.h"

IMPLEMENT_CLASS(UMesh)
IMPLEMENT_CLASS(ULodMesh)
IMPLEMENT_CLASS(UMeshInstance)
IMPLEMENT_CLASS(ULodMeshInstance)

// Mesh data is native: script sees none of it.
BEGIN_SCRIPT_LAYOUT(UMesh)
  SCRIPT_NATIVE(DefaultInstance)
END_SCRIPT_LAYOUT(UMesh)
BEGIN_SCRIPT_LAYOUT(ULodMesh)
  SCRIPT_NATIVE(MeshMaterials)
END_SCRIPT_LAYOUT(ULodMesh)
SCRIPT_LAYOUT_EMPTY(UMeshInstance)
BEGIN_SCRIPT_LAYOUT(ULodMeshInstance)
  SCRIPT_NATIVE(bIgnoreMeshOffsets)
END_SCRIPT_LAYOUT(ULodMeshInstance)

void UMesh::Serialize(FArchive& Ar) {
  UPrimitive::Serialize(Ar);
  // Instances are made at run time, so the reference stays out of stored packages. Other archives,
  // such as those that trace references, still see it.
  if (!Ar.IsPersistent())
    Ar << (UObject*&)DefaultInstance;
}

UMeshInstance* UMesh::MeshGetInstance(const AActor* Owner) {
  AActor* Actor = const_cast<AActor*>(Owner);
  UMeshInstance** Slot;
  // Callers with no actor, or with one being destroyed, share the mesh's single default instance.
  // It is handed back as it is, without a new SetActor.
  if (!Actor || (Actor->ActorFlags2 & AActor::bBeingDestroyed)) {
    Slot = &DefaultInstance;
    if (*Slot)
      return *Slot;
  } else {
    Slot = &Actor->MeshInstance;
    if (UMeshInstance* Old = *Slot) {
      // An actor holds one instance, so a change of mesh fails this test and discards the old one.
      // Extended instances are matched by mesh alone; others must also belong to this actor.
      const UBOOL Reuse = Old->IsA(UExtendedSkeletalMeshInstance::StaticClass())
                              ? Old->GetMesh() == this
                              : Old->GetActor() == Actor && Old->GetMesh() == this;
      if (Reuse)
        return Old;
      // The old instance may be running notifies from inside its own update:
      // it then deletes itself when the update ends.
      if (Old->GetStatus() & ULodMeshInstance::STATUS_Updating)
        Old->SetStatus(ULodMeshInstance::STATUS_DeleteAfterUpdate);
      else
        delete Old;
      *Slot = nullptr;
    }
  }
  // The class comes from a virtual call, so each mesh type chooses its instance; a null class
  // falls back to UMeshInstance.
  UClass* InstanceClass = MeshGetInstanceClass();
  if (!InstanceClass)
    InstanceClass = UMeshInstance::StaticClass();
  UMeshInstance* Instance = (UMeshInstance*)StaticConstructObject(InstanceClass, GetOuter(), NAME_None,
                                                                   MESH_INSTANCE_FLAGS, nullptr, GError);
  *Slot = Instance;
  // Mesh and actor are set before the instance is handed out, as its forwarding methods call
  // through GetMesh() without a check.
  Instance->SetMesh(this);
  Instance->SetActor(Actor);
  return Instance;
}

UClass* ULodMesh::MeshGetInstanceClass() { return ULodMeshInstance::StaticClass(); }

namespace {

FArchive& SerializeRotator(FArchive& Ar, FRotator& R) { return Ar << R.Pitch << R.Yaw << R.Roll; }

// The layout of stored versions below 5; what is not kept is dropped.
void SerializeLegacyLodMesh(FArchive& Ar, ULodMesh& Mesh, INT Version) {
  // The order of reads is the old layout, so dropped data must still be read in place. Version 1
  // has triangles and an extra array but no impostor, version 2 has none of these, version 3 adds
  // the impostor, and version 4 one more word after it.
  DropWords(Ar, 1);
  DropRecords(Ar, 4);  // vertices
  if (Version < 2)
    DropRecords(Ar, 38);  // triangles
  SerializeObjectArray(Ar, Mesh.Materials);
  Ar << Mesh.MeshScale << Mesh.MeshOrigin;
  SerializeRotator(Ar, Mesh.MeshRotation);
  if (Version < 2)
    DropRecords(Ar, 2);
  DropRecords(Ar, 2);
  DropRecords(Ar, 8);   // faces
  DropRecords(Ar, 2);
  DropRecords(Ar, 10);  // wedges
  Ar << Mesh.MeshMaterials;
  DropWords(Ar, 6);
  if (Version >= 3) {
    // The impostor: an object, nine words, a colour, three words.
    DropWords(Ar, 1);
    // Read as an object and not as a plain word, because the archive stores references in its own
    // form. The local is then discarded.
    UObject* Impostor = nullptr;
    Ar << Impostor;
    DropWords(Ar, 9);
    FColor Color;
    Ar << Color;
    DropWords(Ar, 3);
    if (Version >= 4)
      DropWords(Ar, 1);
  }
}

}  // namespace

void ULodMesh::Serialize(FArchive& Ar) {
  UMesh::Serialize(Ar);
  // Preset to the current version, so saving writes that number and takes the current layout
  // below.
  INT Version = LODMESH_VERSION;
  if (!Ar.IsLoading())
    MeshVersion = LODMESH_VERSION;
  Ar << Version;
  if (Ar.IsLoading() && Version < LODMESH_VERSION) {
    SerializeLegacyLodMesh(Ar, *this, Version);
  } else {
    // Here Materials follow the rotation, whereas the legacy layout stores them before the scale,
    // so the two branches cannot share these reads.
    Ar << MeshScale << MeshOrigin;
    SerializeRotator(Ar, MeshRotation);
    SerializeObjectArray(Ar, Materials);
    Ar << MeshMaterials;
  }
  // Legacy data has been converted to the current members by now, so the loaded mesh counts as
  // current whatever its stored version.
  MeshVersion = LODMESH_VERSION;
}

UBOOL UMeshInstance::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                                DWORD ExtraNodeFlags) {
  // The instance adds nothing of its own. Owner is passed on because one mesh serves many actors
  // and needs to know which one is being tested.
  return GetMesh()->PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
}

UBOOL UMeshInstance::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                               const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  // End comes before Start in both signatures; swapping the two would reverse the trace.
  return GetMesh()->LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
}

FBox UMeshInstance::GetRenderBoundingBox(const AActor* Owner) { return GetMesh()->GetRenderBoundingBox(Owner); }

FSphere UMeshInstance::GetRenderBoundingSphere(const AActor* Owner) {
  return GetMesh()->GetRenderBoundingSphere(Owner);
}

FBox UMeshInstance::GetCollisionBoundingBox(AActor* Owner) { return GetMesh()->GetCollisionBoundingBox(Owner); }
