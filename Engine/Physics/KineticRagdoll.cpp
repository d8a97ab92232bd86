// Ragdolls: a skeletal mesh instance's bones driven by rigid bodies made
// from a physics asset (one part per bone, named as the bone in lower case,
// and a joint of the same name to its parent), created in the ragdoll
// physics mode, stepped with the world and read back into the pose.
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathCheckResult.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/KineticAssetsInstance.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/EngineNames.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Physics/KineticGeometry.h"
#include "Platform/Physics/KineticAssets.h"

#include <cstring>
#include <vector>

namespace {

// Serves as "no limit" for stiffness, friction and adhesion, and as a previous speed above any
// ordinary threshold.
constexpr FLOAT MaxFloat = 3.402823e+38f;

USkeletalMesh* SkeletalMeshOf(USkeletalMeshInstance* Instance) {
  return Instance ? Cast<USkeletalMesh>(Instance->GetMesh()) : nullptr;
}

// An index out of range or a bone without a part gives null, so callers may pass a parent index or
// a stored bone index unchecked.
FKdtBody* BoneBody(USkeletalMeshInstance* Instance, INT Bone) {
  const TArray<FMcdModel*>& Models = Instance->KRagdoll.Bones.BoneModels;
  return Bone >= 0 && Bone < Models.Num() && Models(Bone) ? McdModelGetBody(Models(Bone)) : nullptr;
}

// Adds the model's box (engine units) to Bounds, refreshing the model first.
void GrowBounds(FMcdModel* Model, FBox& Bounds) {
  if (McdGeometryGetType(McdModelGetGeometry(Model)) == MCD_Null)
    return;
  McdModelUpdate(Model);
  FLOAT Min[3], Max[3];
  McdModelGetAABB(Model, Min, Max);
  // One kit unit is 50 engine units; the factor 0.02 elsewhere is the way back.
  Bounds += FVector(Min[0] * 50.f, Min[1] * 50.f, Min[2] * 50.f);
  Bounds += FVector(Max[0] * 50.f, Max[1] * 50.f, Max[2] * 50.f);
}

void RemoveLifter(FKBoneLifter& Lifter) {
  if (Lifter.ContactGroup) {
    KdtConstraintDisable(KdtContactGroupGetConstraint(Lifter.ContactGroup));
    KdtContactGroupDestroy(Lifter.ContactGroup);
    // The null pointer makes a second call do nothing and lets the step skip the lifter.
    Lifter.ContactGroup = nullptr;
  }
}

// Re-adds the actor to its level's collision hash around Change, when it
// collides with actors.
template <typename FChange>
void Rehash(AActor* Actor, FChange Change) {
  // Decided once, before Change runs, so that removing and adding stay paired even if Change
  // alters what the test reads. The actor leaves the hash in its old state and enters it in the
  // new one.
  const bool bHashed = (Actor->ActorFlags2 & AActor::bCollidesWithActors) && Actor->XLevel &&
                       Actor->XLevel->CollisionHash;
  if (bHashed)
    Actor->XLevel->CollisionHash->RemoveActor(Actor);
  Change();
  if (bHashed)
    Actor->XLevel->CollisionHash->AddActor(Actor);
}

}  // namespace

USkeletalMeshInstance* KSkeletalInstance(AActor* Actor) {
  USkeletalMesh* Mesh = Actor ? Cast<USkeletalMesh>(Actor->Mesh) : nullptr;
  return Mesh ? Cast<USkeletalMeshInstance>(Mesh->MeshGetInstance(Actor)) : nullptr;
}

// Needs a live ragdoll and a bone with a body; otherwise nothing is added. Only the empty contact
// group is made here, and physKineticRagDoll_internal fills in its contact on each step.
void KAddBoneLifter(AActor* Actor, FName BoneName, const FInterpCurve& LiftVel, FLOAT LateralFriction,
                    const FInterpCurve& Softness) {
  USkeletalMeshInstance* Instance = KSkeletalInstance(Actor);
  if (!Instance || !Instance->KRagdoll.bLive || !Actor->XLevel || !Actor->XLevel->RigidBodyWorld)
    return;
  const INT Bone = Instance->MatchRefBone(BoneName);
  FKdtBody* Body = BoneBody(Instance, Bone);
  if (!Body)
    return;
  FKBoneLifter& Lifter = Instance->KRagdoll.Lifters.emplace_back();
  Lifter.LiftVelCurve = LiftVel;
  Lifter.SoftnessCurve = Softness;
  Lifter.BoneIndex = Bone;
  Lifter.LateralFriction = LateralFriction;
  Lifter.ContactGroup = KdtContactGroupCreate((FKdtWorld*)Actor->XLevel->RigidBodyWorld);
  if (Lifter.ContactGroup) {
    // The second body is null, so the lifter pushes the bone against the world.
    KdtConstraintSetBodies(KdtContactGroupGetConstraint(Lifter.ContactGroup), Body, nullptr);
    KdtConstraintEnable(KdtContactGroupGetConstraint(Lifter.ContactGroup));
  }
}

// A negative Bone removes the lifters of all bones.
void KRemoveBoneLifters(AActor* Actor, INT Bone) {
  USkeletalMeshInstance* Instance = KSkeletalInstance(Actor);
  if (!Instance)
    return;
  std::vector<FKBoneLifter>& Lifters = Instance->KRagdoll.Lifters;
  // Walking backwards keeps erase from shifting entries that are still to be checked.
  for (size_t i = Lifters.size(); i-- > 0;)
    if (Bone < 0 || Lifters[i].BoneIndex == Bone) {
      RemoveLifter(Lifters[i]);
      Lifters.erase(Lifters.begin() + i);
    }
}

// Builds the bodies from the asset, places them at the current pose and hands models and joints
// over to the instance, indexed by bone. Any failed precondition returns with bLive still 0, which
// callers have to test. A ragdoll that is already live is left alone.
void KInitSkeletonKinetic(USkeletalMeshInstance* Instance) {
  AActor* A = Instance ? Instance->GetActor() : nullptr;
  USkeletalMesh* Mesh = SkeletalMeshOf(Instance);
  if (!KGData || !A || !A->XLevel || A->PhysicsMode != PHYS_KineticRagDoll || Instance->KRagdoll.bLive || !Mesh ||
      Cast<USkeletalMesh>(A->Mesh) != Mesh || !A->XLevel->RigidBodyWorld)
    return;
  UKineticParamsSkel* Params = Cast<UKineticParamsSkel>(A->RigidBodyParams);
  if (!Params)
    return;
  ULevel* Level = A->XLevel;
  FKineticRagdoll& R = Instance->KRagdoll;
  const FString AssetName = Params->KSkeletonAsset.Left(512);
  INT LODRequest = 0;
  // The pose is evaluated first because GetBoneCoords below gives each body its starting
  // transform.
  Instance->GetFrame(A, nullptr, nullptr, 0, LODRequest, 2);
  const FMeFAsset* Asset = MeAssetDBLookupAssetByName(KGData->AssetDB, *AssetName);
  if (!Asset)
    return;

  A->SetCollision(0, 0, 0);
  const INT NumBones = Mesh->RefSkeleton.Num();
  R.Bones.BoneModels.Empty();
  // One zeroed slot per bone, here and in the next arrays, so a null entry means that the bone has
  // no part or no joint.
  R.Bones.BoneModels.AddZeroed(NumBones);
  R.Joints.Empty();
  R.Joints.AddZeroed(NumBones);
  Instance->PhysicsDrivenBones.Empty();
  Instance->PhysicsDrivenBones.AddZeroed(NumBones);
  Instance->bForceRefPose = 1;

  KSetSecName("KINETIC: ASSET INSTANCE");
  FMeAssetInstance* AssetInstance = KAssetInstanceCreate((void**)Level->RigidBodyContactGroup, Asset, nullptr, 0,
                                                         (FKdtWorld*)Level->RigidBodyWorld, R.Bones.DisabledPairs);
  if (!AssetInstance)
    return;

  KSetSecName("KINETIC: SKEL BONE HOOKUP");
  FBox Bounds(0);
  INT First = -1, Last = -1, Made = 0;
  for (INT i = 0; i < NumBones; i++) {
    const FString Name = FString(*Mesh->RefSkeleton(i).Name).Left(512).Locs();
    FMcdModel* Model = KAssetInstanceGetModel(AssetInstance, *Name);
    if (!Model)
      continue;
    FKdtConstraint* Joint = KAssetInstanceGetJoint(AssetInstance, *Name);
    // Placed in appMalloc memory, so KTermSkeletonKinetic has to call the destructor itself and
    // then appFree.
    McdModelSetUserData(Model, new (appMalloc(sizeof(KineticModelUserData))) KineticModelUserData(A));
    // Bones above the first one with a part are marked as driven too. If bone 3 is the first and
    // its parents are 2, 1 and 0, this loop marks 2 and 1.
    if (First < 0)
      for (INT b = Mesh->RefSkeleton(i).ParentIndex; b > 0; b = Mesh->RefSkeleton(b).ParentIndex)
        Instance->PhysicsDrivenBones(b) = 1;
    // The loop above stops short of the root, so bone 0 is marked here whether or not it has a
    // part.
    if (First < 0 && NumBones)
      Instance->PhysicsDrivenBones(0) = 1;
    const FCoords Coords = Instance->GetBoneCoords(i);
    MeMatrix4 TM;
    KU2METransform(TM, Coords.Origin, Coords.OrthoRotation());
    if (FKdtBody* Body = McdModelGetBody(Model)) {
      KdtBodySetTransform(Body, TM);
      KdtBodyEnableNonSphericalInertia(Body);
      KdtBodyDisableCoriolisForce(Body);
      KdtBodySetLinearVelocityDamping(Body, Params->KLinearDamping);
      KdtBodySetAngularVelocityDamping(Body, Params->KAngularDamping);
      if (Params->StartFlags & UKineticParams::bKStartAwake)
        KdtBodyEnable(Body);
      else
        KdtBodyDisable(Body);
    } else if (MeMatrix4* Own = McdModelGetTransformPtr(Model)) {
      // A model without a body carries its own matrix, which takes the bone's transform directly.
      std::memcpy(*Own, TM, sizeof(MeMatrix4));
    }
    if (Joint) {
      if (!KdtConstraintIsEnabled(Joint))
        KdtConstraintEnable(Joint);
      if (KdtConstraintGetType(Joint) == KDT_Hinge)
        KdtHingeSetLimited(Joint, 1);
      R.Joints(i) = Joint;
    }
    R.Bones.BoneModels(i) = Model;
    Instance->PhysicsDrivenBones(i) = 1;
    GrowBounds(Model, Bounds);
    KCalcModelSafeTimeSpheres(Model);
    if (First < 0)
      First = i;
    // Bones are visited in rising order, so First and Last enclose every bone with a part. Bones
    // between them may still have none.
    Last = i;
    Made++;
  }
  R.Bounds = Bounds;
  // Parts and joints that no bone took would be left in the world with
  // nothing to destroy them: they go now, joints first.
  for (const auto& [Name, Joint] : AssetInstance->Joints)
    if (R.Joints.FindItemIndex(Joint) == INDEX_NONE)
      KdtConstraintDestroy(Joint);
  for (const auto& [Name, Model] : AssetInstance->Models)
    if (R.Bones.BoneModels.FindItemIndex(Model) == INDEX_NONE)
      KAssetModelDestroy(Model);
  // Geometries no model took go with the record.
  std::vector<FMcdGeometry*> Unused;
  // The unused geometries are gathered while the record still lists them and destroyed only after
  // it is gone.
  for (const auto& [Name, Geometry] : AssetInstance->Geometries)
    if (McdGeometryGetReferenceCount(Geometry) == 0)
      Unused.push_back(Geometry);
  KAssetInstanceDestroy(AssetInstance);
  for (FMcdGeometry* Geometry : Unused)
    KGMDestroyGeometry(KGData->GeomManager, Geometry);

  // If no bone found a part, both stay -1 and the later loops over the range do not run.
  R.Bones.FirstBone = First;
  R.Bones.LastBone = Last;
  // Has to be set before KSetSkelVel below, which ignores a ragdoll that is not live.
  R.bLive = 1;
  // A first step below KVelDropBelowThreshold thus counts as a drop and raises the event, even if
  // the ragdoll never moved fast.
  Params->KLastSpeed = MaxFloat;
  A->SetCollision(1, 0, 0);
  A->ActorFlags2 &= ~AActor::bCollidesWithWorld;
  // It blocks nothing now, yet shots are to reach its bones.
  A->ActorFlags3 |= AActor::bTraceBlocking;
  // KTermSkeletonKinetic subtracts one for each model it destroys, so the count has to include
  // exactly the models taken here.
  KGData->ModelCount += Made;
  KSetActorCollision(A, (A->ActorFlags3 & AActor::bRigidBodyContacts) != 0);
  Level->RagdollActors.AddItem(A);
  // Counts as just seen, so KMakeRagdollAvailable does not freeze the new ragdoll during its first
  // 0.1 seconds.
  A->LastRenderedTime = A->LevelTime();

  // Triangle buffers are reused through the level's list, where KTermSkeletonKinetic puts them
  // back. A new one is allocated only when that list is empty.
  if (Level->TriListBuffers.Num()) {
    Params->KTriList = Level->TriListBuffers(0);
    Level->TriListBuffers.Remove(0);
  } else {
    Params->KTriList = (_KineticTriListData*)appMalloc(sizeof(_KineticTriListData), "KTriList");
  }
  KineticTriListDataInit(Params->KTriList);

  KSetSkelVel(Instance, Params->KStartVelocity, Params->KStartSpin);

  if (Params->KHitStrength > 0.f) {
    FCheckResult Hit(1.f);
    // LineCheck returns zero for a hit, and the struck bone is then read from LastHitBone.
    if (!Mesh->LineCheck(Hit, A, Params->KHitEnd, Params->KHitStart, FVector(0, 0, 0), 0, 0)) {
      if (FKdtBody* Body = BoneBody(Instance, R.LastHitBone)) {
        // The direction has unit length, so only KHitStrength sets the size: 5000 * 0.01 * 0.02
        // gives an impulse of 1.
        const FVector Impulse = (Params->KHitEnd - Params->KHitStart).SafeNormal() * 0.01f * Params->KHitStrength * 0.02f;
        KdtBodyAddImpulse(Body, Impulse.X, Impulse.Y, Impulse.Z);
        // The ragdoll may have been created asleep, so the struck body is woken to let the impulse
        // act.
        KdtBodyEnable(Body);
      }
    }
  }

  R.Time = 0.f;
  if (Params->SkelFlags & UKineticParamsSkel::bKLooseLimitsAtStart)
    KScaleJointLimits(Instance, 5.f, 5.0e8f);
  // The first convulsion comes at least one second after the start: an interval of 2 puts it at
  // time 3.
  if (Params->SkelFlags & UKineticParamsSkel::bKConvulse)
    R.NextConvulse = 1.f + R.Time + Params->KConvulseInterval.GetRand();
  KSetSecName("KINETIC: POST INIT SKEL");
}

// Takes the ragdoll apart in dependency order: lifters and joints first, then each body, its model
// and its geometry. The actor leaves the collision hash while the ragdoll is still live and
// returns once it is not.
void KTermSkeletonKinetic(USkeletalMeshInstance* Instance) {
  if (!Instance || !KGData || !Instance->KRagdoll.bLive)
    return;
  KSetSecName("KINETIC: TERM SKEL");
  FKineticRagdoll& R = Instance->KRagdoll;
  AActor* A = Instance->GetActor();
  ULevel* Level = A ? A->XLevel : nullptr;
  const bool bHashed = A && (A->ActorFlags2 & AActor::bCollidesWithActors) && Level && Level->CollisionHash;
  if (bHashed && A->IsInOctree())
    Level->CollisionHash->RemoveActor(A);
  // The buffer goes back to the level for the next ragdoll, or is freed when there is no level.
  if (UKineticParams* Params = A ? Cast<UKineticParams>(A->RigidBodyParams) : nullptr) {
    if (Params->KTriList) {
      if (Level)
        Level->TriListBuffers.AddItem(Params->KTriList);
      else
        appFree(Params->KTriList);
      Params->KTriList = nullptr;
    }
  }
  for (FKBoneLifter& Lifter : R.Lifters)
    RemoveLifter(Lifter);
  // The instance's memory may go without its destructor (objects left at
  // exit): the list gives its storage back here.
  std::vector<FKBoneLifter>().swap(R.Lifters);
  // Clamped to the array, so a ragdoll without parts (-1, -1) gives the empty range 0 to -1.
  const INT First = Max(R.Bones.FirstBone, 0), Last = Min(R.Bones.LastBone, R.Bones.BoneModels.Num() - 1);
  // Joints refer to the bodies on both sides, so all of them go before the first body is
  // destroyed.
  for (INT i = First; i <= Last && i < R.Joints.Num(); i++)
    if (FKdtConstraint* Joint = R.Joints(i)) {
      KdtConstraintDisable(Joint);
      KdtConstraintDestroy(Joint);
      R.Joints(i) = nullptr;
    }
  for (INT i = First; i <= Last; i++) {
    FMcdModel* Model = R.Bones.BoneModels(i);
    if (!Model)
      continue;
    KGoodbyeAffectedPairs(Model, Level);
    MeMatrix4* Own = nullptr;
    if (FKdtBody* Body = McdModelGetBody(Model)) {
      KBodyTermKConstraints(Body);
      KdtBodyDisable(Body);
      // Detached first, so that the model does not point to a destroyed body.
      McdModelSetBody(Model, nullptr);
      KdtBodyDestroy(Body);
    } else {
      // The matrix can only be found through the model but is freed after it, so the pointer is
      // kept until then.
      Own = McdModelGetTransformPtr(Model);
    }
    // Read now, because the model that leads to the geometry is destroyed before it.
    FMcdGeometry* Geometry = McdModelGetGeometry(Model);
    if (auto* Data = (KineticModelUserData*)McdModelGetUserData(Model)) {
      Data->~KineticModelUserData();
      appFree(Data);
    }
    McdModelDestroy(Model);
    KGData->ModelCount--;
    if (Own)
      KMemDestroyAligned(Own);
    if (McdGeometryGetType(Geometry) != MCD_Null)
      KGMDestroyGeometry(KGData->GeomManager, Geometry);
    R.Bones.BoneModels(i) = nullptr;
    KTermGameKinetic();
    // KTermGameKinetic can leave KGData null, and the next round would need it for the count and
    // the geometries.
    if (!KGData)
      break;
  }
  R.Joints.Empty();
  R.Bones.BoneModels.Empty();
  R.Bones.DisabledPairs.Empty();
  // Cleared before AddActor below, so that the hash takes the actor in as one without a live
  // ragdoll.
  R.bLive = 0;
  if (bHashed && Level->CollisionHash)
    Level->CollisionHash->AddActor(A);
  KSetSecName("KINETIC: POST TERM SKEL");
  if (Level)
    Level->RagdollActors.RemoveItem(A);
  if (A && (A->ActorFlags2 & AActor::bCollidesWithActors))
    KActorContactGen(A, 0);
}

// Gives the bones the motion of one rigid whole turning about the actor's Location. It works only
// on a live ragdoll in the ragdoll physics mode.
void KSetSkelVel(USkeletalMeshInstance* Instance, FVector Velocity, FVector AngVelocity) {
  AActor* A = Instance ? Instance->GetActor() : nullptr;
  if (!A || !Instance->KRagdoll.bLive || A->PhysicsMode != PHYS_KineticRagDoll)
    return;
  const FVector V = Velocity * 0.02f, O = A->Location * 0.02f, W = AngVelocity * 9.5875264e-05f;
  for (INT i = 0; i < Instance->KRagdoll.Bones.BoneModels.Num(); i++)
    if (FKdtBody* Body = BoneBody(Instance, i)) {
      MeVector3 C;
      KdtBodyGetCenterOfMassPosition(Body, C);
      // The operator ^ is the cross product, so bones farther from the axis move faster. W = (0,
      // 0, 2) and an offset of (1, 0, 0) add (0, 2, 0).
      const FVector Lin = V + (W ^ (FVector(C[0], C[1], C[2]) - O));
      KdtBodySetLinearVelocity(Body, Lin.X, Lin.Y, Lin.Z);
      KdtBodySetAngularVelocity(Body, W.X, W.Y, W.Z);
    }
}

void KScaleJointLimits(USkeletalMeshInstance* Instance, FLOAT Scale, FLOAT Stiffness) {
  if (!Instance)
    return;
  for (INT i = 0; i < Instance->KRagdoll.Joints.Num(); i++)
    if (FKdtConstraint* Joint = Instance->KRagdoll.Joints(i))
      KdtConstraintScaleLimits(Joint, Scale, Stiffness);
}

// The sum is in the kit's mass units, and 0 is returned when there is no live ragdoll.
FLOAT KGetSkelMass(USkeletalMeshInstance* Instance) {
  FLOAT Mass = 0.f;
  if (Instance && Instance->KRagdoll.bLive)
    for (INT i = 0; i < Instance->KRagdoll.Bones.BoneModels.Num(); i++)
      if (FKdtBody* Body = BoneBody(Instance, i))
        Mass += KdtBodyGetMass(Body);
  return Mass;
}

// Collects the level's triangles around the ragdoll into its buffer. An actor is handled only in
// the pass that matches its bKSubStepped flag, so calling this for both passes refreshes it once.
void KUpdateRagdollTrilist(AActor* Actor, INT Pass) {
  UKineticParams* Params = Actor ? Cast<UKineticParams>(Actor->RigidBodyParams) : nullptr;
  if (!Params || ((Params->KineticFlags & UKineticParams::bKSubStepped) != 0) != (Pass != 0))
    return;
  USkeletalMeshInstance* Instance = KSkeletalInstance(Actor);
  if (Actor->PhysicsMode != PHYS_KineticRagDoll || !Instance || !Actor->XLevel || !Instance->KRagdoll.bLive ||
      KActorBeingDestroyed(Actor) || !Params->KTriList)
    return;
  if (!(Actor->ActorFlags3 & AActor::bRigidBodyContacts)) {
    // With contacts switched off the list is emptied, so that no old triangles remain in it.
    KineticTriListDataInit(Params->KTriList);
    return;
  }
  UPrimitive* Primitive = Actor->GetPrimitive();
  if (!Primitive)
    return;
  FBox Box = Primitive->GetCollisionBoundingBox(Actor);
  if (!Box.IsValid)
    return;
  // A box reaching beyond this distance on any axis is not queried, and the list keeps its
  // previous contents.
  for (const FVector& Corner : {Box.Min, Box.Max})
    if (Abs(Corner.X) > 262144.f || Abs(Corner.Y) > 262144.f || Abs(Corner.Z) > 262144.f)
      return;
  FSphere Sphere(&Box.Min, 2);
  KTriListQuery(Actor->XLevel, &Sphere, &Box, Params->KTriList);
}

// Adds gravity and buoyancy as forces on each body before the step. Damping is written anew every
// time, so leaving water restores the plain values without further bookkeeping.
void AActor::preKineticStep_skeletal(FLOAT DeltaTime) {
  USkeletalMeshInstance* Instance = KSkeletalInstance(this);
  UKineticParamsSkel* Params = Cast<UKineticParamsSkel>(RigidBodyParams);
  if (!Instance || !Params || !Instance->KRagdoll.bLive)
    return;
  // Converted to kit units; without a physics volume there is no gravity.
  const FVector G = CurrentPhysicsVolume ? CurrentPhysicsVolume->Gravity * 0.02f : FVector(0, 0, 0);
  FLOAT S = Params->KActorGravScale;
  if (LevelInfo)
    S *= LevelInfo->RigidBodyGravityScale;
  FLOAT Linear = Params->KLinearDamping, Angular = Params->KAngularDamping, B = 0.f;
  if (CurrentPhysicsVolume && (CurrentPhysicsVolume->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume)) {
    Linear += CurrentPhysicsVolume->KExtraLinearDamping;
    Angular += CurrentPhysicsVolume->KExtraAngularDamping;
    B = Params->KBuoyancy;
  }
  const FKineticRagdollBones& Bones = Instance->KRagdoll.Bones;
  for (INT i = Max(Bones.FirstBone, 0); i <= Bones.LastBone && i < Bones.BoneModels.Num(); i++)
    if (FKdtBody* Body = BoneBody(Instance, i)) {
      const FLOAT M = KdtBodyGetMass(Body);
      KdtBodySetLinearVelocityDamping(Body, Linear);
      KdtBodySetAngularVelocityDamping(Body, Angular);
      // Force is mass times acceleration, and buoyancy reduces only the vertical part. G.Z = -19,
      // M = 2, S = 1 and B = 0.25 give -28.5, and B = 1 cancels vertical gravity.
      KdtBodyAddForce(Body, G.X * M * S, G.Y * M * S, G.Z * (1.f - B) * M * S);
    }
}

// Reads the bodies back into the pose after the step. The first body moves the actor itself, and
// each later one becomes a bone transform relative to its parent's body. The same loop caps speeds
// and gathers the new bounds.
void AActor::postKineticStep_skeletal() {
  UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams);
  USkeletalMesh* Mesh = Cast<USkeletalMesh>(this->Mesh);
  USkeletalMeshInstance* Instance = KSkeletalInstance(this);
  if (!Params || !Mesh || !Instance || !XLevel || !Instance->KRagdoll.bLive || Instance->KRagdoll.Bones.LastBone < 0)
    return;
  const FVector Scale = Mesh->MeshScale * DrawScale * DrawScale3D;
  // A zero scale gives a zero inverse, which avoids a division by zero and puts the bone at its
  // parent on that axis.
  const FVector InvScale(Scale.X != 0.f ? 1.f / Scale.X : 0.f, Scale.Y != 0.f ? 1.f / Scale.Y : 0.f,
                         Scale.Z != 0.f ? 1.f / Scale.Z : 0.f);
  // The limit is given in engine units: 2500 becomes 50 kit units per second.
  const FLOAT MaxSpeed = 0.02f * Params->KSpeedLimit;
  FBox Bounds(0);
  FKineticRagdoll& R = Instance->KRagdoll;
  bool bFirst = true;
  for (INT i = R.Bones.FirstBone; i <= R.Bones.LastBone && i < R.Bones.BoneModels.Num(); i++) {
    FKdtBody* Body = BoneBody(Instance, i);
    if (!Body)
      continue;
    MeMatrix4 B;
    KdtBodyGetTransform(Body, B);
    FCoords Rel;
    if (bFirst) {
      KME2UCoords(&Rel, B);
    } else {
      FKdtBody* Parent = BoneBody(Instance, Mesh->RefSkeleton(i).ParentIndex);
      // Without a parent body there is no frame to relate to, so the bone keeps its pose and is
      // left out of the bounds and the speed cap.
      if (!Parent)
        continue;
      MeMatrix4 P, Local;
      KdtBodyGetTransform(Parent, P);
      // B x P^-1 of rigid frames (rows are axes, row 3 the origin).
      for (INT r = 0; r < 3; r++)
        for (INT c = 0; c < 3; c++)
          Local[r][c] = B[r][0] * P[c][0] + B[r][1] * P[c][1] + B[r][2] * P[c][2];
      const FLOAT D[3] = {B[3][0] - P[3][0], B[3][1] - P[3][1], B[3][2] - P[3][2]};
      // The offset between the origins is projected onto the parent's axes, which expresses it in
      // the parent's frame.
      for (INT c = 0; c < 3; c++)
        Local[3][c] = D[0] * P[c][0] + D[1] * P[c][1] + D[2] * P[c][2];
      for (INT r = 0; r < 3; r++)
        Local[r][3] = 0.f;
      Local[3][3] = 1.f;
      KME2UCoords(&Rel, Local);
    }
    const FName BoneName = Mesh->RefSkeleton(i).Name;
    if (bFirst) {
      bFirst = false;
      FCheckResult Hit(1.f);
      XLevel->MoveActor(this, Rel.Origin - Location, FRotator(0, 0, 0), Hit);
      // Moving the actor can set off other code, so the instance, the actor and the ragdoll are
      // checked again before any of them is used.
      if (Instance->GetActor() != this || KActorBeingDestroyed(this) || !R.bLive)
        return;
      // An actor that collides with actors but is missing from the octree after the move is
      // destroyed, and nothing may touch it afterwards.
      if ((ActorFlags2 & bCollidesWithActors) && !IsInOctree()) {
        XLevel->DestroyActor(this);
        return;
      }
      // The kit's frames convert to coordinates whose axes are the rotation's
      // columns here: the root's rotation is read through the unit frame and
      // the other bones' straight from theirs, so the pose lies on the bodies.
      const FRotator Rotation = (GMath.UnitCoords * Rel).OrthoRotation();
      // The actor already stands at the first body, so this bone needs no offset of its own.
      Instance->SetBoneLocation(BoneName, FVector(0, 0, 0), 1.f);
      Instance->SetBoneRotation(BoneName, Rotation, 0, 1.f);
      MeVector3 V;
      KdtBodyGetLinearVelocity(Body, V);
      // The actor takes its velocity from the first body, in engine units.
      // physKineticRagDoll_internal measures the speed for its drop event from this.
      Velocity = FVector(V[0], V[1], V[2]) * 50.f;
    } else {
      // Body positions include the draw scale while bone offsets do not, so it is divided out.
      Instance->SetBoneLocation(BoneName, Rel.Origin * InvScale, 1.f);
      Instance->SetBoneRotation(BoneName, Rel.OrthoRotation(), 0, 1.f);
    }
    GrowBounds(R.Bones.BoneModels(i), Bounds);
    MeVector3 V;
    KdtBodyGetLinearVelocity(Body, V);
    const FLOAT Speed = appSqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
    // Shortens the velocity but keeps its direction: a speed of 80 with a limit of 50 scales each
    // component by 0.625.
    if (Speed > MaxSpeed && Speed > 0.f)
      KdtBodySetLinearVelocity(Body, V[0] * MaxSpeed / Speed, V[1] * MaxSpeed / Speed, V[2] * MaxSpeed / Speed);
  }
  // The bounds change inside Rehash, between removal and adding, so the hash never holds the actor
  // under a box that no longer matches.
  if ((ActorFlags2 & bCollidesWithActors) && XLevel->CollisionHash)
    Rehash(this, [&] { R.Bounds = Bounds; });
  Instance->LastPoseTick = GTicks - 1;
}

void AActor::physKineticRagDoll(FLOAT DeltaTime) { physKineticRagDoll_internal(DeltaTime); }

// Advances the ragdoll's own logic: late creation, joint check, speed event, convulsions and
// lifters. A frozen ragdoll returns at once and so is never created again here.
void AActor::physKineticRagDoll_internal(FLOAT DeltaTime) {
  USkeletalMeshInstance* Instance = KSkeletalInstance(this);
  if (!Instance || Instance->KRagdoll.bFrozen)
    return;
  if (!Instance->KRagdoll.bLive)
    KInitSkeletonKinetic(Instance);
  FKineticRagdoll& R = Instance->KRagdoll;
  UKineticParamsSkel* Params = Cast<UKineticParamsSkel>(RigidBodyParams);
  if (!R.bLive || !Params || !XLevel)
    return;
  // A joint pulled apart by more than a kit unit is a simulation fault.
  for (INT i = R.Bones.FirstBone + 1; i <= R.Bones.LastBone && i < R.Joints.Num(); i++) {
    FKdtConstraint* Joint = R.Joints(i);
    if (!Joint)
      continue;
    MeVector3 P0, P1;
    KdtConstraintBodyGetPosition(Joint, 0, P0);
    KdtConstraintBodyGetPosition(Joint, 1, P1);
    // The squared distance is compared with 1, which needs no square root.
    const FLOAT D2 = Square(P0[0] - P1[0]) + Square(P0[1] - P1[1]) + Square(P0[2] - P1[2]);
    if (D2 > 1.f && (Params->KineticFlags & UKineticParams::bKDestroyOnSimError)) {
      XLevel->DestroyActor(this);
      return;
    }
  }
  // The event fires only on the step that crosses the threshold. With a threshold of 100, going
  // from 150 to 80 raises it and going on to 60 does not.
  const FLOAT Speed = Velocity.Size();
  if (Speed < Params->KVelDropBelowThreshold && Params->KLastSpeed > Params->KVelDropBelowThreshold)
    eventKVelDropBelow();
  Params->KLastSpeed = Speed;
  // The event runs script, which may have ended the ragdoll.
  if (!R.bLive)
    return;

  R.Time += DeltaTime;
  if (R.bConvulsing && R.Time > R.ConvulseEnd) {
    // The factor 2 undoes the 0.5 applied when the convulsion began.
    KScaleJointLimits(Instance, 2.f, MaxFloat);
    R.bConvulsing = 0;
    // The next interval counts from the end of this convulsion, not from its start.
    if (Params->SkelFlags & UKineticParamsSkel::bKConvulse)
      R.NextConvulse = R.Time + Params->KConvulseInterval.GetRand();
  }
  if ((Params->SkelFlags & UKineticParamsSkel::bKConvulse) && !R.bConvulsing && R.Time > R.NextConvulse) {
    RaiseScriptEvent(this, ENGINE_KSkelConvulse, nullptr);
    // Waking one body is enough, since KBuildPartitions wakes the bodies joined to it.
    for (INT i = 0; i < R.Bones.BoneModels.Num(); i++)
      if (FKdtBody* Body = BoneBody(Instance, i)) {
        KdtBodyEnable(Body);
        break;
      }
    // Halving the limits pushes joints that now lie outside them back inwards, which makes the
    // body jerk. It lasts 0.1 seconds.
    KScaleJointLimits(Instance, 0.5f, 1000.f);
    R.ConvulseEnd = R.Time + 0.1f;
    R.bConvulsing = 1;
  }

  // The lifter contacts matter only to a world that is being stepped.
  if (!KGData || !KGData->bStepWorld)
    return;
  const FLOAT Epsilon = XLevel && XLevel->RigidBodyWorld ? KdtWorldGetEpsilon((FKdtWorld*)XLevel->RigidBodyWorld)
                                                         : KGData->WorldEpsilon;
  for (FKBoneLifter& Lifter : R.Lifters) {
    FKdtBody* Body = BoneBody(Instance, Lifter.BoneIndex);
    if (!Body || !Lifter.ContactGroup)
      continue;
    // Each lifter has its own clock, so both curves run from when it was added and not from the
    // ragdoll's start.
    Lifter.ElapsedTime += DeltaTime;
    const FLOAT Lift = 0.02f * Lifter.LiftVelCurve.Eval(Lifter.ElapsedTime);
    const FLOAT Soft = Lifter.SoftnessCurve.Eval(Lifter.ElapsedTime);
    KdtBodyEnable(Body);
    // The group keeps a single contact, which is made on the first step and rewritten on later
    // ones.
    FKdtContact* Contact = KdtContactGroupGetFirstContact(Lifter.ContactGroup);
    if (!Contact)
      Contact = KdtContactGroupCreateContact(Lifter.ContactGroup);
    if (!Contact)
      continue;
    // At the centre of mass the contact force lifts the bone without turning it.
    KdtBodyGetCenterOfMassPosition(Body, Contact->Position);
    Contact->Normal[0] = Contact->Normal[1] = 0.f;
    Contact->Normal[2] = 1.f;
    Contact->Penetration = 0.f;
    FKdtContactParams& P = Contact->Params;
    KdtContactParamsReset(&P);
    // Adhesion lets the contact pull as well as push, so the bone is held to the lift speed and
    // not merely kept from falling below it.
    KdtContactParamsSetMaxAdhesiveForce(&P, MaxFloat);
    KdtContactParamsSetSoftness(&P, Max(Soft, Epsilon));
    // Almost no friction means no sideways hold at all, and it also keeps the division below away
    // from zero.
    if (Lifter.LateralFriction < 0.0001f) {
      KdtContactParamsSetType(&P, 0);
    } else {
      KdtContactParamsSetType(&P, 2);
      KdtContactParamsSetFrictionModel(&P, 0);
      KdtContactParamsSetFrictionCoeff(&P, MaxFloat);
      KdtContactParamsSetFriction(&P, MaxFloat);
      // Less friction means more slip: 0.5 gives 1 and 0.1 gives 9. A friction of 1 or more would
      // give zero or less, so Epsilon takes over.
      KdtContactParamsSetSlip(&P, Max(1.f / Lifter.LateralFriction - 1.f, Epsilon));
    }
    Contact->WorldVelocity[0] = Contact->WorldVelocity[1] = 0.f;
    // The contact behaves like a surface rising at the curve's speed and carries the bone along.
    Contact->WorldVelocity[2] = Lift;
  }
}

// Ends the simulation but leaves the actor in its last pose. bFrozen is set after the teardown and
// keeps physKineticRagDoll_internal from building a new ragdoll.
void AActor::KFreezeRagdoll() {
  USkeletalMeshInstance* Instance = KSkeletalInstance(this);
  if (!Instance || !Instance->KRagdoll.bLive)
    return;
  KTermSkeletonKinetic(Instance);
  Rehash(this, [&] { Instance->KRagdoll.bFrozen = 1; });
}

// Makes room for one more ragdoll when the level has reached MaxRagdolls; a limit of 0 means
// unlimited.
void AActor::KMakeRagdollAvailable() {
  if (!XLevel || !LevelInfo || LevelInfo->MaxRagdolls == 0 || XLevel->RagdollActors.Num() < LevelInfo->MaxRagdolls)
    return;
  for (INT i = 0; i < XLevel->RagdollActors.Num(); i++) {
    AActor* Other = XLevel->RagdollActors(i);
    UKineticParamsSkel* Params = Other ? Cast<UKineticParamsSkel>(Other->RigidBodyParams) : nullptr;
    // Ragdolls rendered within the last 0.1 seconds or flagged to be kept are passed over. If that
    // leaves none, nothing is frozen and the limit can be exceeded.
    if (!Other || Other->LastRenderedTime + 0.1f > LevelTime() ||
        (Params && (Params->KeepFlags & UKineticParamsSkel::bKKeepRagdoll)))
      continue;
    // Freezing takes the actor out of RagdollActors, the very list being walked, so the loop ends
    // here.
    Other->KFreezeRagdoll();
    return;
  }
}
