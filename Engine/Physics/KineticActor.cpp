// Actor physics set-up and tear-down: the collision model kept in the
// actor's parameters (with its geometry from the static mesh, skeletal mesh
// or blocking-volume brush) and, in PHYS_Kinetic, the body on it.
#include <new>

#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KineticGeometry.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/TerrainInfo.h"

namespace {

// Gives null when the actor has no parameters or they are of a class without a collision model.
UKineticParamsCollision* CollisionParams(AActor* Actor) {
  return Cast<UKineticParamsCollision>(Actor->RigidBodyParams);
}

FMcdModel* ModelOf(AActor* Actor) {
  UKineticParamsCollision* Params = CollisionParams(Actor);
  return Params ? Params->KModel : nullptr;
}

// The physics properties of the actor's static mesh, else of its skeletal
// mesh; null for none.
UKMeshProps* MeshPropsOf(AActor* Actor) {
  // A static mesh without physics properties does not end the search; the skeletal mesh is tried
  // next.
  if (Actor->StaticMesh)
    if (UKMeshProps* Props = Cast<UKMeshProps>(Actor->StaticMesh->PhysicsProps))
      return Props;
  if (USkeletalMesh* Skel = Cast<USkeletalMesh>(Actor->Mesh))
    return Skel->MeshProps;
  return nullptr;
}

// The hook hears of the call even when the globals do not exist. Callers test the result before
// they touch KGData, and Actor may be null.
bool Tell(const TCHAR* Call, AActor* Actor) {
  if (GKineticCallHook)
    GKineticCallHook(Call, Actor, 0);
  return KGData != nullptr;
}

}  // namespace

void* AActor::getKModel() const {
  UKineticParamsCollision* Params = Cast<UKineticParamsCollision>(RigidBodyParams);
  return Params ? Params->KModel : nullptr;
}

// Decides whether the actor blocks rigid bodies. Terrain and level info always do; anything else
// needs bRigidBodyContacts first.
UBOOL KShouldStopKinetic(AActor* Actor) {
  if (Actor->IsA(ATerrainInfo::StaticClass()) || Actor->IsA(ALevelInfo::StaticClass()))
    return 1;
  if (!(Actor->ActorFlags3 & AActor::bRigidBodyContacts))
    return 0;
  if (Actor->IsA(ABlockingVolume::StaticClass()))
    return 1;
  UPrimitive* Primitive = Actor->GetPrimitive();
  // A static mesh not marked for simple collision always blocks; a marked one needs physics
  // properties to supply its shapes.
  if (UStaticMesh* Mesh = Cast<UStaticMesh>(Primitive))
    return !(Mesh->StaticMeshFlags & UStaticMesh::UseSimpleKineticCollision) || Mesh->PhysicsProps;
  if (USkeletalMesh* Mesh = Cast<USkeletalMesh>(Primitive))
    return Mesh->MeshProps != nullptr;
  return 0;
}

void KMoveBodilessModel(AActor* Actor) {
  FMcdModel* Model = KGData && Actor ? ModelOf(Actor) : nullptr;
  // A model with a body is left alone here. Only a collision-only model is moved to the actor's
  // place.
  if (!Model || McdModelGetBody(Model) || (Actor->ActorFlags & AActor::bNotMovable))
    return;
  MeMatrix4* TM = McdModelGetTransformPtr(Model);
  if (!TM)
    return;
  KU2METransform(*TM, Actor->Location, Actor->Rotation);
  if (McdGeometryGetType(McdModelGetGeometry(Model)) != MCD_Null)
    McdModelUpdate(Model);
}

void KTermDetailOnlyDynamics(ULevel* Level) {
  ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
  if (!Info)
    return;
  // Collects the kinds of physics this machine leaves out. A dedicated server drops both
  // detail-only and client-only bodies, while a detail level below 2 drops just the detail-only
  // ones. The actors lose their bodies but keep their collision models.
  DWORD Dropped = 0;
  if (Info->PhysicsDetailLevel < 2)
    Dropped |= UKineticParams::bHighDetailPhysicsOnly;
  if (Info->NetworkMode == NM_DedicatedServer)
    Dropped |= UKineticParams::bHighDetailPhysicsOnly | UKineticParams::bClientPhysicsOnly;
  if (!Dropped)
    return;
  for (INT i = 0; i < Level->Actors.Num(); i++) {
    AActor* Actor = Level->Actors(i);
    if (!Actor || Actor->PhysicsMode != PHYS_Kinetic)
      continue;
    UKineticParams* Params = Cast<UKineticParams>(Actor->RigidBodyParams);
    if (Params && (Params->KineticFlags & Dropped))
      KTermActorDynamics(Actor);
  }
}

void KInitActorKinetic(AActor* Actor) {
  if (!Tell("KInitActorKinetic", Actor) || !Actor || Actor->IsPendingKill() || !Actor->XLevel ||
      !KGData->Framework)
    return;
  if (KShouldStopKinetic(Actor))
    Actor->ActorFlags3 |= AActor::bBlocksRigidBodies;
  else
    Actor->ActorFlags3 &= ~AActor::bBlocksRigidBodies;
  if (Actor->PhysicsMode == PHYS_KineticRagDoll) {
    // The ragdoll is made now, so that a constraint set up next can join
    // one of its bones.
    KInitSkeletonKinetic(KSkeletalInstance(Actor));
    return;
  }
  if (Actor->IsA(AKConstraint::StaticClass())) {
    // A constraint joins its two joined actors; with neither it stops.
    AKConstraint* Constraint = (AKConstraint*)Actor;
    if (!Constraint->JoinedActor1 && !Constraint->JoinedActor2)
      Actor->PhysicsMode = PHYS_None;
    else
      KInitConstraintKinetic(Constraint);
    return;
  }
  if (Actor->ActorFlags3 & AActor::bRigidBodyContacts) {
    if (!Actor->RigidBodyParams)
      Actor->RigidBodyParams =
          UObject::StaticConstructObject(UKineticParamsCollision::StaticClass(), Actor->GetOuter(), NAME_None);
    KInitActorCollision(Actor, 0);
  }
  if (Actor->PhysicsMode == PHYS_Kinetic) {
    // A body needs a model to sit on, so an actor without contacts gets one with null geometry.
    // This must come before KInitActorDynamics, which gives up without a model.
    if (!(Actor->ActorFlags3 & AActor::bRigidBodyContacts))
      KInitActorCollision(Actor, 1);
    KInitActorDynamics(Actor);
  }
}

void KInitActorCollision(AActor* Actor, INT bNullGeometry) {
  if (!KGData || !Actor || Actor->IsPendingKill() || !KGData->Framework || !Actor->XLevel)
    return;
  UKineticParamsCollision* Params = CollisionParams(Actor);
  // An existing model is kept, so a second call changes nothing.
  if (!Params || Params->KModel)
    return;
  KSetSecName("KINETIC: INIT COLLISION: GEOM");
  FMcdGeometry* Geometry = bNullGeometry ? McdGMGetNullGeometry(KGData->GeomManager) : KCreateActorGeometry(Actor);
  if (!Geometry)
    return;
  KSetSecName("KINETIC: INIT COLLISION: MODEL");
  FMcdModel* Model = McdModelCreate(Geometry);
  McdModelSetBody(Model, nullptr);  // a collision-only model until a body is made
  KGData->ModelCount++;
  KSetSecName("KINETIC: MODEL TM");
  // A model without a body needs a transform of its own. KInitActorDynamics frees this block when
  // a body takes over, otherwise KModelDestroy does.
  MeMatrix4* TM = (MeMatrix4*)KMemCreateAligned(sizeof(MeMatrix4), 16);
  KSetSecName("KINETIC: POST MODEL TM");
  const FMatrix L2W = Actor->LocalToWorld();
  KU2METransform(*TM, FVector(L2W.M[3][0], L2W.M[3][1], L2W.M[3][2]), Actor->Rotation);
  McdModelSetTransformPtr(Model, TM);
  if (McdGeometryGetType(Geometry) != MCD_Null)
    McdModelUpdate(Model);
  // Built in place in appMalloc memory, so KModelDestroy must run the destructor and appFree
  // itself.
  KineticModelUserData* Data = new (appMalloc(sizeof(KineticModelUserData))) KineticModelUserData(Actor);
  McdModelSetUserData(Model, Data);
  Params->KModel = Model;
  KSetSecName("KINETIC: POST INIT COLLISION");
}

// Picks the shape by source: a static mesh marked for simple collision, then a skeletal mesh, then
// a blocking volume's brush. Pawns without usable mesh properties get none. Null means that no
// collision model is made.
FMcdGeometry* KCreateActorGeometry(AActor* Actor) {
  const FVector Scale = Actor->DrawScale3D * Actor->DrawScale;
  UStaticMesh* Mesh = Actor->StaticMesh;
  UKMeshProps* MeshProps = Mesh ? Cast<UKMeshProps>(Mesh->PhysicsProps) : nullptr;
  if (MeshProps && (Mesh->StaticMeshFlags & UStaticMesh::UseSimpleKineticCollision)) {
    KSetSecName("KINETIC: INIT COLLISION: GEOM: STATICMESH");
    if (MeshProps->AggregateGeom.GetElementCount() == 0)
      return nullptr;
    // A hull is built once per mesh and scale; the cache holds one reference.
    FMcdGeometry* Cached = nullptr;
    // Scales match when each axis differs by less than 0.0001. The search runs on after a match so
    // that the last one wins: an entry emptied by KTermStaticMeshCollision gives way to one
    // rebuilt after it.
    for (INT i = 0; i < Mesh->PhysicsGeometryScales.Num(); i++) {
      const FVector D = Mesh->PhysicsGeometryScales(i) - Scale;
      if (Abs(D.X) < 0.0001f && Abs(D.Y) < 0.0001f && Abs(D.Z) < 0.0001f)
        Cached = (FMcdGeometry*)Mesh->PhysicsGeometries(i);
    }
    if (Cached)
      return Cached;
    FMcdGeometry* Geometry = KAggregateGeomInstance(&MeshProps->AggregateGeom, Scale, KGData->GeomManager,
                                                    nullptr);
    if (Geometry) {
      Mesh->PhysicsGeometryScales.AddItem(Scale);
      Mesh->PhysicsGeometries.AddItem(Geometry);
      // This is the cache's own reference, which KTermStaticMeshCollision gives back.
      McdGeometryIncrementReferenceCount(Geometry);
    }
    return Geometry;
  }
  USkeletalMesh* Skel = Cast<USkeletalMesh>(Actor->Mesh);
  if (Skel && Skel->MeshProps) {
    KSetSecName("KINETIC: INIT COLLISION: GEOM: SKELETALMESH");
    // Skeletal shapes are built only at an even scale: (2,2,2) is accepted, (1,1,1.5) is not.
    if (Abs(Scale.X - Scale.Y) >= 0.0001f || Abs(Scale.Y - Scale.Z) >= 0.0001f ||
        Skel->MeshProps->AggregateGeom.GetElementCount() == 0)
      return nullptr;
    return KAggregateGeomInstance(&Skel->MeshProps->AggregateGeom, Scale, KGData->GeomManager, nullptr);
  }
  if (Actor->GetAPawn())
    return nullptr;
  if (Actor->Brush && Actor->IsA(ABlockingVolume::StaticClass())) {
    KSetSecName("KINETIC: INIT COLLISION: GEOM: BLOCKING VOLUME");
    FKAggregateGeom Aggregate;
    KModelToHulls(&Aggregate, Actor->Brush, FVector(0, 0, 0));
    if (!Aggregate.ConvexElems.Num())
      return nullptr;
    return KAggregateGeomInstance(&Aggregate, FVector(1, 1, 1), KGData->GeomManager, nullptr);
  }
  return nullptr;
}

// Gives an existing collision model a body at the actor's place, with mass, inertia and starting
// motion. It needs PHYS_Kinetic and a level with a rigid-body world, and it refuses a model that
// already has a body.
void KInitActorDynamics(AActor* Actor) {
  if (!KGData || !Actor || Actor->IsPendingKill() || !KGData->Framework || !Actor->XLevel)
    return;
  UKineticParams* Params = Cast<UKineticParams>(Actor->RigidBodyParams);
  FMcdModel* Model = ModelOf(Actor);
  if (!Model || McdModelGetBody(Model) || Actor->PhysicsMode != PHYS_Kinetic || !Params ||
      !Actor->XLevel->RigidBodyWorld)
    return;
  UKMeshProps* Props = MeshPropsOf(Actor);
  // Without mesh properties there is no inertia tensor to scale, so only parameters of the full
  // rigid-body class are accepted.
  if (!Props && !Params->IsA(UKineticParamsRBFull::StaticClass()))
    return;
  // The model's own matrix is remembered before the body is attached, because it is freed further
  // down.
  MeMatrix4* ModelTM = McdModelGetTransformPtr(Model);
  KGoodbyeAffectedPairs(Model);
  FKdtBody* Body = KdtBodyCreate(Actor->XLevel->RigidBodyWorld);
  MeMatrix4 TM;
  KU2METransform(TM, Actor->Location, Actor->Rotation);
  KdtBodySetTransform(Body, TM);
  McdModelSetBody(Model, Body);
  Params->KDrawScale = Actor->DrawScale;
  Params->KDrawScale3D = Actor->DrawScale3D;
  if (Props) {
    // The two scales multiply: a DrawScale of 2 with DrawScale3D (1,1,3) gives (2,2,6). The centre
    // of mass offset is stretched by the same factors.
    const FVector S = Params->KDrawScale3D * Params->KDrawScale;
    FLOAT Tensor[4][4];
    KScaledInertiaTensor(Props->MeshInertiaTensor, Params->KMass, S, Tensor);
    KBodySetInertiaTensor(Body, Tensor);
    KBodySetMass(Body, Params->KMass);
    KSetCOMUnlessJoined(Body, Props->MeshCOMOffset * S);
  }
  Params->PostEditChange();
  KMemDestroyAligned(ModelTM);
  if (Params->StartFlags & UKineticParams::bKStartAwake)
    KdtBodyEnable(Body);
  else
    KdtBodyDisable(Body);
  FLOAT V[3], W[3];
  KU2MEPosition(V, Params->KStartVelocity);
  KU2MEPosition(W, Params->KStartSpin);
  KdtBodySetLinearVelocity(Body, V[0], V[1], V[2]);
  KdtBodySetAngularVelocity(Body, W[0], W[1], W[2]);
  KCalcModelSafeTimeSpheres(Model);
}

// Removes the body but keeps the model as plain collision where the body stopped. Whatever refers
// to the body, such as constraints and contacts, goes first, while the body still exists.
void KTermActorDynamics(AActor* Actor) {
  if (!Tell("KTermActorDynamics", Actor) || !Actor || !Actor->XLevel)
    return;
  FMcdModel* Model = ModelOf(Actor);
  FKdtBody* Body = Model ? McdModelGetBody(Model) : nullptr;
  if (!Body)
    return;
  if (UKineticParams* Params = Cast<UKineticParams>(Actor->RigidBodyParams)) {
    if (Params->StayUprightConstraint) {
      KdtConstraintDisable(Params->StayUprightConstraint);
      KdtConstraintDestroy(Params->StayUprightConstraint);
      // The pointer and the flag are cleared together so that nothing refers to the destroyed
      // constraint.
      Params->StayUprightConstraint = nullptr;
      Params->KineticFlags &= ~UKineticParams::bKStayUpright;
    }
    KDestroyRepulsorContacts(Params);
  }
  KGoodbyeAffectedPairs(Model);
  // A vehicle's wheels let go of their contacts on the body.
  Actor->KTermSVehicleDynamics();
  KBodyTermKConstraints(Body);
  KSetSecName("KINETIC: MODEL TM");
  // The body's transform is copied into a fresh matrix before the body is destroyed, since the
  // model must again hold a transform of its own.
  MeMatrix4* TM = (MeMatrix4*)KMemCreateAligned(sizeof(MeMatrix4), 16);
  KSetSecName("KINETIC: POST MODEL TM");
  KdtBodyGetTransform(Body, *TM);
  KdtBodyDisable(Body);
  // The model is detached before KdtBodyDestroy so that it never points at a freed body.
  McdModelSetBody(Model, nullptr);
  McdModelSetTransformPtr(Model, TM);
  KdtBodyDestroy(Body);
  if (McdGeometryGetType(McdModelGetGeometry(Model)) != MCD_Null)
    McdModelUpdate(Model);
  KActorContactGen(Actor, 0);
}

void KTermActorCollision(AActor* Actor) {
  FMcdModel* Model = KGData && Actor ? ModelOf(Actor) : nullptr;
  if (!Model)
    return;
  // The body goes first. That also gives the model back its own matrix, which KModelDestroy then
  // frees.
  if (McdModelGetBody(Model))
    KTermActorDynamics(Actor);
  KGoodbyeAffectedPairs(Model);
  KModelDestroy(Model);
  // With the pointer cleared, KInitActorCollision can build a new model later.
  CollisionParams(Actor)->KModel = nullptr;
}

void KModelDestroy(FMcdModel* Model) {
  // Expects a model without a body, whose matrix is its own block. Matrix, geometry and user data
  // are fetched first because the model cannot be asked once it is destroyed.
  MeMatrix4* TM = McdModelGetTransformPtr(Model);
  FMcdGeometry* Geometry = McdModelGetGeometry(Model);
  if (KineticModelUserData* Data = (KineticModelUserData*)McdModelGetUserData(Model)) {
    Data->~KineticModelUserData();
    appFree(Data);
  }
  McdModelDestroy(Model);
  KGData->ModelCount--;
  KMemDestroyAligned(TM);
  // The null geometry was handed out by the geometry manager and is left with it.
  if (McdGeometryGetType(Geometry) != MCD_Null)
    KGMDestroyGeometry(KGData->GeomManager, Geometry);
  KTermGameKinetic();
}

// Undoes whatever the actor had: a model with its body, or else a constraint. A ragdoll is checked
// separately, whichever of these applied.
void KTermActorKinetic(AActor* Actor) {
  if (!Tell("KTermActorKinetic", Actor) || !Actor)
    return;
  if (FMcdModel* Model = ModelOf(Actor)) {
    if (McdModelGetBody(Model))
      KTermActorDynamics(Actor);
    KTermActorCollision(Actor);
  } else if (IsKConstraint(Actor) && ((AKConstraint*)Actor)->getKConstraint()) {
    KTermConstraintKinetic((AKConstraint*)Actor);
  }
  // A ragdoll's bodies go before its level's world does.
  if (auto* Instance = Cast<USkeletalMeshInstance>(Actor->MeshInstance))
    if (Instance->GetActor() == Actor)
      KTermSkeletonKinetic(Instance);
}

void KTermStaticMeshCollision(UStaticMesh* Mesh) {
  if (!Tell("KTermStaticMeshCollision", nullptr) || !Mesh)
    return;
  for (INT i = 0; i < Mesh->PhysicsGeometries.Num(); i++) {
    if (FMcdGeometry* Geometry = (FMcdGeometry*)Mesh->PhysicsGeometries(i)) {
      // Gives up the cache's reference before asking for the geometry to be destroyed.
      McdGeometryDecrementReferenceCount(Geometry);
      KGMDestroyGeometry(KGData->GeomManager, Geometry);
      // The emptied slot is skipped by a second call and counts as not cached in
      // KCreateActorGeometry. Its scale entry stays, so the two lists keep matching by index.
      Mesh->PhysicsGeometries(i) = nullptr;
    }
  }
  KTermGameKinetic();
}
