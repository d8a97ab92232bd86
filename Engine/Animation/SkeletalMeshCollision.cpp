// Collision of skeletal meshes: point and line checks against the collision
// models of the bone boxes (each tested with its owner moved onto the box's
// bone for the time of the check), the segment check of a ragdoll's bodies,
// and the collision box built from the posed bone boxes and spheres.
#include "Core/Object/Class.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Render/Model.h"

namespace {

// Trace flag asking for bone boxes whatever the owner's flag says.
constexpr DWORD TRACE_BoneBoxes = 0x10000;

void MarkTransformsStale(AActor* Actor) {
  Actor->RuntimeFlags &= ~(AActor::bLocalToWorldValid | AActor::bWorldToLocalValid);
}

// Places the owner at a bone's frame while a box model is checked in the
// owner's space; the destructor puts it back.
class FOwnerAtBone {
public:
  FOwnerAtBone(AActor* InOwner, const FCoords& Bone)
      : Owner(InOwner), Location(InOwner->Location), Rotation(InOwner->Rotation), Pivot(InOwner->PivotOffset) {
    Owner->Location = Bone.Origin;
    Owner->Rotation = Bone.OrthoRotation();
    Owner->PivotOffset = FVector(0.f, 0.f, 0.f);
    MarkTransformsStale(Owner);
  }
  ~FOwnerAtBone() {
    Owner->Location = Location;
    Owner->Rotation = Rotation;
    Owner->PivotOffset = Pivot;
    MarkTransformsStale(Owner);
  }

private:
  AActor* Owner;
  FVector Location;
  FRotator Rotation;
  FVector Pivot;
};

USkeletalMeshInstance* SkeletalInstance(USkeletalMesh* Mesh, AActor* Owner) {
  return Owner ? Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Owner)) : nullptr;
}

// Brings the pose up to date for bone queries.
void PoseForQuery(USkeletalMeshInstance* Instance, AActor* Owner) {
  INT LODRequest = 0;
  Instance->GetFrame(Owner, nullptr, nullptr, 0, LODRequest, 2);
}

FCoords BoneFrame(USkeletalMeshInstance* Instance, FName BoneName) {
  return Instance->GetBoneCoords((DWORD)Instance->MatchRefBone(BoneName));
}

// Runs Test(Model, Hit) (0: a hit) on each bone box's model with the owner
// at the box's bone, in order, handing each hit to OnHit(box, Hit) until it
// answers true.
template <class TTest, class TOnHit>
void CheckBoneBoxes(USkeletalMesh* Mesh, USkeletalMeshInstance* Instance, AActor* Owner, TTest&& Test,
                    TOnHit&& OnHit) {
  for (INT i = 0; i < Mesh->BoneBoxes.Num(); i++) {
    UModel* Model = Mesh->BoneBoxModels(i);
    if (!Model)
      continue;
    FCheckResult Hit(0.f);
    UBOOL bMissed;
    {
      FOwnerAtBone AtBone(Owner, BoneFrame(Instance, Mesh->BoneBoxes(i).BoneName));
      bMissed = Test(Model, Hit);
    }
    if (!bMissed && OnHit(i, Hit))
      return;
  }
}

}  // namespace

UBOOL USkeletalMesh::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                               const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  USkeletalMeshInstance* Instance = SkeletalInstance(this, Owner);
  const UBOOL bWantsBones = (TraceFlags & TRACE_BoneBoxes) || (Owner && (Owner->ActorFlags2 & AActor::bUseBoneCollision));
  if (Instance && bWantsBones && (BoneSpheres.Num() || BoneBoxes.Num())) {
    Result.Time = 1.f;
    PoseForQuery(Instance, Owner);
    // Spheres bound the mesh but are never hit.
    if (BoneBoxModels.Num() != BoneBoxes.Num())
      return 1;
    CheckBoneBoxes(
        this, Instance, Owner,
        [&](UModel* Model, FCheckResult& Hit) {
          return Model->LineCheck(Hit, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
        },
        [&](INT Box, const FCheckResult& Hit) {
          if (Hit.Time < Result.Time) {
            Result = Hit;
            Result.BoneName = BoneBoxes(Box).HitName;
            Result.Material = Materials.Num() ? Materials(0) : nullptr;
          }
          return false;  // the nearest hit wins
        });
    return Result.Time < 1.f ? 0 : 1;
  }
  if (Extent.IsZero() && Owner && Owner->PhysicsMode == PHYS_KineticRagDoll) {
    if (!Instance)
      return 1;
    FLOAT KitStart[3], KitEnd[3];
    KU2MEPosition(KitStart, Start);
    KU2MEPosition(KitEnd, End);
    FKineticSegmentHit Hit{};
    if (!KRagdollSegmentCheck(Instance->KRagdoll, KitStart, KitEnd, Hit)) {
      Instance->KRagdoll.LastHitBone = -1;
      return 1;
    }
    Instance->KRagdoll.LastHitBone = Hit.Body;
    const FLOAT KitLength = ((End - Start) * 0.02f).Size();
    KME2UPosition(&Result.Location, Hit.Point);
    Result.Normal = Hit.Normal;
    Result.Primitive = this;
    Result.Time = KitLength > 0.f ? Hit.Distance / KitLength : 0.f;
    Result.Item = Hit.Body;
    Result.Actor = Owner;
    return 0;
  }
  return UPrimitive::LineCheck(Result, Owner, End, Start, Extent, ExtraNodeFlags, TraceFlags);
}

UBOOL USkeletalMesh::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                                DWORD ExtraNodeFlags) {
  USkeletalMeshInstance* Instance = SkeletalInstance(this, Owner);
  if (!Instance || !(BoneSpheres.Num() || BoneBoxes.Num()))
    return UPrimitive::PointCheck(Result, Owner, Location, Extent, ExtraNodeFlags);
  Result.Time = 1.f;
  PoseForQuery(Instance, Owner);
  if (BoneBoxModels.Num() != BoneBoxes.Num())
    return 1;
  UBOOL bOutside = 1;
  CheckBoneBoxes(
      this, Instance, Owner,
      [&](UModel* Model, FCheckResult& Hit) { return Model->PointCheck(Hit, Owner, Location, Extent, ExtraNodeFlags); },
      [&](INT Box, const FCheckResult& Hit) {
        Result = Hit;
        bOutside = 0;
        return true;  // the first box that overlaps
      });
  return bOutside;
}

FBox USkeletalMesh::GetCollisionBoundingBox(const AActor* Owner) const {
  USkeletalMeshInstance* Instance = Owner ? Cast<USkeletalMeshInstance>(Owner->MeshInstance) : nullptr;
  if (!Instance)
    return UPrimitive::GetCollisionBoundingBox(Owner);
  if (!(BoneSpheres.Num() || BoneBoxes.Num())) {
    // Without spheres or boxes a ragdoll's bodies bound it (as its last step
    // left them): while it lives, and after it froze in its last pose.
    const FKineticRagdoll& R = Instance->KRagdoll;
    if (R.Bounds.IsValid && (R.bFrozen || (R.bLive && R.Bones.LastBone >= 0)))
      return R.Bounds;
    return UPrimitive::GetCollisionBoundingBox(Owner);
  }
  return const_cast<USkeletalMesh*>(this)->CalcPrimBox(Instance);
}

FBox USkeletalMesh::CalcPrimBox(USkeletalMeshInstance* Instance) {
  FBox Box(0);
  PoseForQuery(Instance, Instance->GetActor());
  for (INT i = 0; i < BoneBoxModels.Num() && i < BoneBoxes.Num(); i++)
    if (UModel* Model = BoneBoxModels(i))
      Box += Model->BoundingBox.TransformBy(BoneFrame(Instance, BoneBoxes(i).BoneName).Inverse());
  for (INT i = 0; i < BoneSpheres.Num(); i++) {
    const FSkelBoneSphere& Sphere = BoneSpheres(i);
    const FVector P = Sphere.Offset.TransformPointBy(BoneFrame(Instance, Sphere.BoneName).Inverse());
    const FVector R(Sphere.Radius, Sphere.Radius, Sphere.Radius);
    Box += FBox(P - R, P + R);
  }
  return Box;
}
