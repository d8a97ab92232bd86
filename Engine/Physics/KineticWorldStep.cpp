// The level's rigid-body tick and the engine's world step: the single and
// substep passes, partitions solved through the kit, the actors called
// around each step, the check for invalid numbers, and the integration
// with safe-time stepping, which shortens a partition's step so that fast
// bodies do not pass through obstacles.
#include <cmath>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Game/Level.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Physics/SVehicleParts.h"

// Advances a level's rigid bodies in two passes, one single step and then one to four substeps,
// with the contacts renewed before every step. A world step builds partitions, calls the actors,
// solves, checks the results, integrates a working copy of the bodies and writes it back, and
// calls the actors again once all partitions are done. A step scope holds back destruction asked
// for through KDeferDestroyActor until the outermost scope closes. The tag counter is shared by
// the walks over bodies and constraints: a walk raises it, then passes over actors already stamped
// with its value.
INT GKStepTag = 0;

namespace {

// A destruction asked for inside a step scope.
struct FDeferredDestroy {
  ULevel* Level;
  AActor* Actor;
  UBOOL bForced;
};
// Counts the open scopes. Above 0, KDeferDestroyActor queues; at 0 it refuses and the caller has
// to destroy the actor itself.
INT GStepScopeDepth = 0;
std::vector<FDeferredDestroy> GDeferredDestroys;

// Q += Step x 0.5 x (0, W) Q, normalised.
void IntegrateQuaternion(FLOAT* Q, const FLOAT* W, FLOAT Step) {
  // Q[0] is the scalar part. The four derivatives are taken before Q is written, since each needs
  // the old values. With Q = (1,0,0,0), W = (0,0,2) and Step = 0.1, H is 0.05 and Q becomes
  // (1,0,0,0.1), which normalises to a turn of about 0.199 rather than 0.2 radians: the error
  // grows with the angle per step.
  const FLOAT H = 0.5f * Step;
  const FLOAT Dw = -(W[0] * Q[1] + W[1] * Q[2] + W[2] * Q[3]);
  const FLOAT Dx = W[0] * Q[0] + W[1] * Q[3] - W[2] * Q[2];
  const FLOAT Dy = W[1] * Q[0] + W[2] * Q[1] - W[0] * Q[3];
  const FLOAT Dz = W[2] * Q[0] + W[0] * Q[2] - W[1] * Q[1];
  Q[0] += H * Dw;
  Q[1] += H * Dx;
  Q[2] += H * Dy;
  Q[3] += H * Dz;
  MeQuaternionNormalise(Q);
}

// Rotation rows from Q, last column 0.
void RotationFromQuaternion(FLOAT TM[4][4], FLOAT* Q) {
  // Both callers have the position in row 3 by now, so it must survive this call. TM[3][3] is also
  // left to them, as the loop clears the last column of the first three rows only.
  MeQuaternionToTM(TM, Q);
  for (INT i = 0; i < 3; i++)
    TM[i][3] = 0.f;
}

// True for NaN as well as for both infinities, which a plain comparison with a limit would not
// catch for NaN.
UBOOL Invalid(FLOAT F) { return !std::isfinite(F); }
UBOOL Invalid3(const FLOAT* V) { return Invalid(V[0]) || Invalid(V[1]) || Invalid(V[2]); }

void Zero3(FLOAT* V) { V[0] = V[1] = V[2] = 0.f; }

// Null for a missing actor and also for one whose RigidBodyParams are of another class, so callers
// need a single test.
UKineticParams* ParamsOf(AActor* Actor) { return Actor ? Cast<UKineticParams>(Actor->RigidBodyParams) : nullptr; }

// Transforms of a partition's bodies, 16 floats each.
struct FTransforms {
  std::vector<FLOAT> Floats;
  // Views the flat array as 4x4 matrices; matrix i starts at float 16 * i. The pointer is good
  // only until the next resize of Floats.
  FLOAT (*Data())[4][4] { return reinterpret_cast<FLOAT(*)[4][4]>(Floats.data()); }
  FLOAT (&operator[](size_t i))[4][4] { return Data()[i]; }
};

// The partition's bodies as the integration takes them, with their frames
// at the centre of mass.
void Pack(FKdtBody** Bodies, INT Count, std::vector<FKdtKeaBody>& Kea, FTransforms& TMs) {
  // The two arrays are reused from partition to partition, so their size is set to this
  // partition's count each time and every entry is filled again.
  Kea.resize(Count);
  TMs.Floats.resize(16 * Count);
  for (INT i = 0; i < Count; i++) {
    FKdtKeaBody& K = Kea[i];
    K.Body = Bodies[i];
    KdtBodyGetQuaternion(K.Body, K.Quat);
    KdtBodyGetLinearVelocity(K.Body, K.LinVel);
    KdtBodyGetAngularVelocity(K.Body, K.AngVel);
    KdtBodyGetLinearAcceleration(K.Body, K.LinAcc);
    KdtBodyGetAngularAcceleration(K.Body, K.AngAcc);
    K.bFastSpin = KdtBodyGetFastSpinAxis(K.Body, K.FastSpinAxis);
    // Integration turns a body about its centre of mass, so this frame is used and not the body's
    // own, whose origin may lie elsewhere.
    KdtBodyGetCOMTransform(K.Body, TMs[i]);
  }
}

void Unpack(std::vector<FKdtKeaBody>& Kea, FTransforms& TMs) {
  for (size_t i = 0; i < Kea.size(); i++) {
    FKdtKeaBody& K = Kea[i];
    // Takes the quaternion along with the matrix, so both forms of the rotation come from the same
    // integration. What CheckSim zeroed in the working copy reaches the bodies through these calls
    // as well.
    KdtBodySetCOMTransform(K.Body, TMs[i], K.Quat);
    KdtBodySetLinearVelocity(K.Body, K.LinVel[0], K.LinVel[1], K.LinVel[2]);
    KdtBodySetAngularVelocity(K.Body, K.AngVel[0], K.AngVel[1], K.AngVel[2]);
    KdtBodySetLinearAcceleration(K.Body, K.LinAcc[0], K.LinAcc[1], K.LinAcc[2]);
    KdtBodySetAngularAcceleration(K.Body, K.AngAcc[0], K.AngAcc[1], K.AngAcc[2]);
  }
}

// Velocities advanced to the end of the step.
void AdvanceVelocities(FKdtKeaBody& K, FLOAT Step) {
  for (INT k = 0; k < 3; k++) {
    // Has to run before positions are integrated: KIntegrateSystem moves the bodies with the
    // velocities it finds and does not apply accelerations itself.
    K.LinVel[k] += Step * K.LinAcc[k];
    K.AngVel[k] += Step * K.AngAcc[k];
  }
}

// Safe-time integration: the partition's step shrinks to the earliest safe
// fraction of its fast bodies' moves, never below the world's minimum.
void IntegrateSafeTime(FKdtWorld* World, std::vector<FKdtKeaBody>& Kea, FTransforms& TMs, FLOAT Step) {
  FLOAT T = Step;
  for (size_t i = 0; i < Kea.size(); i++) {
    FKdtKeaBody& K = Kea[i];
    // Done for every body ahead of the tests below, because those that are skipped are still
    // integrated with the rest. Velocities advance by the full Step even when the move is
    // shortened later.
    AdvanceVelocities(K, Step);
    FMcdModel* Model = KdtBodyGetModel(K.Body);
    AActor* Actor = KBodyGetActor(K.Body);
    UKineticParams* Params = ParamsOf(Actor);
    // The sweep is kept for bodies with real geometry whose actor asks for it and is fast enough.
    // The speed compared is the actor's Velocity, squared to match KSafeTimeSpeedSq.
    if (!Model || McdGeometryGetType(McdModelGetGeometry(Model)) == MCD_Null || !Params ||
        !(Params->KineticFlags & UKineticParams::bKSafeTime) || Actor->Velocity.SizeSquared() < Params->KSafeTimeSpeedSq)
      continue;
    MeMatrix4 Old, New;
    KdtBodyGetTransform(K.Body, Old);
    KIntegrateTM(TMs[i], K.Quat, K.LinVel, K.AngVel, Step, New);
    MeVector3 Offset, Rotated;
    KdtBodyGetCenterOfMassRelativePosition(K.Body, Offset);
    // KIntegrateTM gave the centre of mass, while Old and the sweep use the body's own origin.
    // Taking off the offset, rotated by the new orientation, brings New into the same frame as
    // Old.
    if (Offset[0] != 0.f || Offset[1] != 0.f || Offset[2] != 0.f) {
      MeTMRotate(Rotated, New, Offset);
      for (INT k = 0; k < 3; k++)
        New[3][k] -= Rotated[k];
    }
    // A fraction of the move from Old to New: 1 means that nothing was hit.
    const FLOAT F = FindModelSafetime(Model, Old, New, Actor);
    // Only a body that lowers the limit found so far is slowed. With Step = 0.02 and F = 0.25, T
    // falls to 0.005 and a speed of 30 becomes 3; a later body with F = 0.5 gives 0.01 and keeps
    // its speed.
    if (F * Step < T)
      for (INT k = 0; k < 3; k++)
        K.LinVel[k] /= 10.f;
    T = Min(T, F * Step);
  }
  // All bodies of the partition move by the same shortened time, so that jointed bodies stay
  // together. A hit at fraction 0 still leaves the world's minimum to integrate.
  KIntegrateSystem(Kea.data(), TMs.Data(), (INT)Kea.size(), Max(T, KdtWorldGetMinSafeTime(World)));
}

// Carries the actor's hard-attached children that do not collide with
// actors to where it now is.
void MoveHardAttached(ULevel* Level, AActor* Actor) {
  // Built without the actor's scale. Vectors are rows here, so the rotation comes before the
  // translation.
  const FMatrix M = FRotationMatrix(Actor->Rotation) * FTranslationMatrix(Actor->Location);
  for (INT i = 0; i < Actor->AttachedActors.Num(); i++) {
    AActor* Child = Actor->AttachedActors(i);
    if (!Child || !(Child->ActorFlags2 & AActor::bRigidAttach) || Child->CollidesWithActors())
      continue;
    // The child's stored relative matrix first, then the actor's frame; row 3 of the product is
    // the new location and rows 0 to 2 are the new axes.
    const FMatrix W = *Child->GetHardRelMatrix() * M;
    Level->FarMoveActor(Child, FVector(W.M[3][0], W.M[3][1], W.M[3][2]), 0, 1, 1);
    const FCoords C(FVector(0.f, 0.f, 0.f), FVector(W.M[0][0], W.M[0][1], W.M[0][2]),
                    FVector(W.M[1][0], W.M[1][1], W.M[1][2]), FVector(W.M[2][0], W.M[2][1], W.M[2][2]));
    Child->Rotation = C.OrthoRotation();
  }
}

}  // namespace

FKineticStepScope::FKineticStepScope() { GStepScopeDepth++; }

FKineticStepScope::~FKineticStepScope() {
  // Inner scopes only count down. The queue is worked off when the last one closes, after the
  // depth has reached 0.
  if (--GStepScopeDepth > 0)
    return;
  // Destruction raises script, which may ask for more: that goes at once.
  std::vector<FDeferredDestroy> Due;
  // The swap empties the shared queue first, so nothing the loop sets off can change the vector it
  // is walking.
  Due.swap(GDeferredDestroys);
  for (const FDeferredDestroy& D : Due)
    if (!(D.Actor->ActorFlags & AActor::bDestroyed))
      D.Level->DestroyActor(D.Actor, D.bForced);
}

UBOOL KDeferDestroyActor(ULevel* Level, AActor* Actor, UBOOL bForced) {
  // Returns 0 when the caller must go on and destroy the actor now, and 1 when the request is
  // queued.
  if (!GStepScopeDepth || !Level || !Actor)
    return 0;
  // Marked at once, so that code testing this flag sees the actor as going while it still exists.
  Actor->ActorFlags2 |= AActor::bBeingDestroyed;
  // An actor is queued once; on a repeated request the bForced of the first one stands.
  for (const FDeferredDestroy& D : GDeferredDestroys)
    if (D.Actor == Actor)
      return 1;
  GDeferredDestroys.push_back({Level, Actor, bForced});
  return 1;
}

void KTickLevelKinetic(ULevel* Level, FLOAT DeltaSeconds) {
  if (GKineticCallHook)
    GKineticCallHook("KTickLevelKinetic", nullptr, 0);
  if (!KGData || !Level || !Level->RigidBodyWorld)
    return;
  FKdtWorld* World = Level->RigidBodyWorld;
  const ALevelInfo* Info = Level->GetLevelInfo();
  // When disabled, bStepWorld keeps the value it had, and the passes below run with the fixed 0.03
  // and one substep.
  const UBOOL bEnabled = KGData->bTickEnabled && !(Info && (Info->LevelFlags & ALevelInfo::bPhysicsFreeze));
  if (bEnabled)
    KGData->bStepWorld = 1;
  const FLOAT Scaled = DeltaSeconds * (Info ? Info->PhysicsTimeScale : 1.f);
  FLOAT S1 = 0.03f, S2 = 0.03f;
  INT N = 1;
  if (bEnabled) {
    // Only the single pass is capped by MaxStepTime; the substeps together cover the whole scaled
    // time.
    S1 = Min(Scaled, KGData->MaxStepTime);
    // Counted from the unscaled time. 0.06 / 0.025 = 2.4 gives 3 substeps, and 0.2 gives 8, cut to
    // 4. The lower bound of 1 keeps a zero DeltaSeconds from dividing by zero below.
    N = Clamp((INT)std::ceil(DeltaSeconds / 0.025f), 1, 4);
    S2 = Scaled / N;
  }
  KdtWorldSetEpsilon(World, KGData->WorldEpsilon);

  // Gamma grows with the step length and is capped, so it has to be set again whenever the step
  // changes.
  KdtWorldSetGamma(World, Clamp(KGData->GammaRate * S1, 0.f, 0.8f));
  KGData->StepTime = S1;
  for (INT r = 0; r < Level->RagdollActors.Num(); r++)
    KUpdateRagdollTrilist(Level->RagdollActors(r), 0);
  KSetSecName("KINETIC: UPDATE CONTACTS");
  KUpdateContacts(Level->ContactActors, Level, 0);
  KSetSecName("KINETIC: POST UPDATE CONTACTS");
  if (KGData->bStepWorld) {
    KSetSecName("KINETIC: WORLDSTEP");
    KWorldStepSafeTime(World, S1, Level, 0, 1);
    KSetSecName("KINETIC: POST WORLDSTEP");
  }

  // The substeps' gamma follows the fixed rate 6, not GammaRate.
  KdtWorldSetGamma(World, Clamp(6.f * S2, 0.f, 0.8f));
  KGData->StepTime = S2;
  for (INT i = 0; i < N; i++) {
    for (INT r = 0; r < Level->RagdollActors.Num(); r++)
      KUpdateRagdollTrilist(Level->RagdollActors(r), 1);
    KSetSecName("KINETIC: UPDATE CONTACTS");
    KUpdateContacts(Level->ContactActors, Level, 1);
    KSetSecName("KINETIC: POST UPDATE CONTACTS");
    if (KGData->bStepWorld) {
      KSetSecName("KINETIC: WORLDSTEP");
      // Hard-attached children are moved in the last substep only, as the places in between would
      // be overwritten.
      KWorldStepSafeTime(World, S2, Level, 1, i == N - 1);
      KSetSecName("KINETIC: POST WORLDSTEP");
    }
  }
}

void KClearLevelKineticStepped(ULevel* Level) {
  // Stays cleared until the next enabled tick sets it again, so a disabled tick after this renews
  // contacts without stepping.
  if (KGData)
    KGData->bStepWorld = 0;
}

void CallPreBodyStep(FKdtBody** Bodies, INT Count, FLOAT Step) {
  // A fresh tag makes all earlier stamps stale without clearing them, so an actor with many bodies
  // in the list, such as a ragdoll, is called once per walk.
  GKStepTag++;
  for (INT i = 0; i < Count; i++) {
    AActor* Actor = KBodyGetActor(Bodies[i]);
    if (Actor && Actor->KStepTag != GKStepTag) {
      Actor->KStepTag = GKStepTag;
      Actor->preKineticStep(Step);
    }
  }
}

void CallPreConstraintStep(FKdtConstraint** Constraints, INT Count, FLOAT Step) {
  GKStepTag++;
  for (INT i = 0; i < Count; i++) {
    // The constraint's user data is taken to be its actor, or null for none.
    AActor* Actor = (AActor*)KdtConstraintGetUserData(Constraints[i]);
    if (Actor && Actor->KStepTag != GKStepTag) {
      Actor->KStepTag = GKStepTag;
      Actor->preKineticStep(Step);
    }
  }
}

void AddPostBodyStep(TArray<AActor*>& List, FKdtBody** Bodies, INT Count) {
  // The tag saves a search of List, but it covers only the bodies of this call.
  GKStepTag++;
  for (INT i = 0; i < Count; i++) {
    AActor* Actor = KBodyGetActor(Bodies[i]);
    if (Actor && Actor->KStepTag != GKStepTag) {
      Actor->KStepTag = GKStepTag;
      List.AddItem(Actor);
    }
  }
}

void AddPostConstraintStep(TArray<AActor*>& List, FKdtConstraint** Constraints, INT Count) {
  GKStepTag++;
  for (INT i = 0; i < Count; i++) {
    AActor* Actor = (AActor*)KdtConstraintGetUserData(Constraints[i]);
    if (Actor && Actor->KStepTag != GKStepTag) {
      Actor->KStepTag = GKStepTag;
      List.AddItem(Actor);
    }
  }
}

UBOOL CheckSim(FKdtWorld* World, FKdtKeaBody* Bodies, INT Count, FKdtConstraint** Constraints, INT NumConstraints,
               TArray<AActor*>& DestroyList) {
  UBOOL bBad = 0;
  // Stops at the first bad value: one is enough to condemn the whole partition, since its bodies
  // were solved together.
  for (INT i = 0; i < Count && !bBad; i++) {
    MeVector3 Force, Torque;
    KdtBodyGetForce(Bodies[i].Body, Force);
    KdtBodyGetTorque(Bodies[i].Body, Torque);
    bBad = Invalid3(Bodies[i].LinAcc) || Invalid3(Bodies[i].AngAcc) || Invalid3(Force) || Invalid3(Torque);
  }
  for (INT i = 0; i < NumConstraints && !bBad; i++)
    bBad = !KdtConstraintForcesAreFinite(Constraints[i]);
  if (!bBad)
    return 0;
  for (INT i = 0; i < Count; i++) {
    FKdtKeaBody& K = Bodies[i];
    // With velocities and accelerations at zero the integration that follows leaves the bodies
    // where they were, so bad numbers do not spread into the transforms.
    KdtBodyResetForces(K.Body);
    Zero3(K.LinAcc);
    Zero3(K.AngAcc);
    Zero3(K.LinVel);
    Zero3(K.AngVel);
    AActor* Actor = KBodyGetActor(K.Body);
    UKineticParams* Params = ParamsOf(Actor);
    // Only noted here and destroyed at the end of the step, because the partition lists still
    // refer to the bodies. Unique, as several bodies can share one actor.
    if (Params && (Params->KineticFlags & UKineticParams::bKDestroyOnSimError))
      DestroyList.AddUniqueItem(Actor);
  }
  for (INT i = 0; i < NumConstraints; i++)
    KdtConstraintResetForces(Constraints[i]);
  return 1;
}

FLOAT FindModelSafetime(FMcdModel* Model, const FLOAT Old[4][4], const FLOAT New[4][4], AActor* Actor) {
  auto* Data = (KineticModelUserData*)McdModelGetUserData(Model);
  // Without sweep spheres to work with, the whole move counts as free. Only aggregate geometry is
  // swept.
  if (!Data || McdGeometryGetType(McdModelGetGeometry(Model)) != MCD_Aggregate || !Actor || !Actor->XLevel)
    return 1.f;
  ULevel* Level = Actor->XLevel;
  FLOAT F = 1.f;
  for (INT i = 0; i < Data->SafeTimeSpheres.Num(); i++) {
    const FSphere& S = Data->SafeTimeSpheres(i);
    const MeVector3 Centre = {S.X, S.Y, S.Z};
    MeVector3 A, B;
    MeTMTransform(A, Old, Centre);
    MeTMTransform(B, New, Centre);
    // Kit units to world units, 50 to 1.
    const FVector Start(A[0] * 50.f, A[1] * 50.f, A[2] * 50.f), End(B[0] * 50.f, B[1] * 50.f, B[2] * 50.f);
    // 50 divided by the square root of 2: a sphere of radius 2 is swept as a box with half-extents
    // of about 70.7, against a true radius of 100.
    const FLOAT E = S.W * 35.35534f;
    // The hits are allocated from GMem, so the mark frees them after each sphere; only the time,
    // not the hit, is kept.
    FMemMark Mark(GMem);
    for (FCheckResult* Hit =
             Level->MultiLineCheck(GMem, End, Start, FVector(E, E, E), Level->GetLevelInfo(), 0x8E, Actor);
         Hit; Hit = Hit->GetNext())
      if (Hit->Time < F && Hit->Actor && (Hit->Actor->ActorFlags3 & AActor::bBlocksRigidBodies)) {
        F = Hit->Time;
        break;
      }
    Mark.Pop();
  }
  return F;
}

void KIntegrateTM(const FLOAT TM[4][4], const FLOAT* Quat, const FLOAT* Vel, const FLOAT* AngVel, FLOAT Step,
                  FLOAT OutTM[4][4]) {
  for (INT i = 0; i < 4; i++)
    for (INT j = 0; j < 4; j++)
      OutTM[i][j] = i == j ? 1.f : 0.f;
  for (INT k = 0; k < 3; k++)
    OutTM[3][k] = TM[3][k] + Step * Vel[k];
  // Works on a copy: the caller's quaternion is still needed unchanged for the real integration.
  // Fast-spin axes are not treated separately in this prediction.
  FLOAT Q[4] = {Quat[0], Quat[1], Quat[2], Quat[3]};
  IntegrateQuaternion(Q, AngVel, Step);
  RotationFromQuaternion(OutTM, Q);
}

void KIntegrateSystem(FKdtKeaBody* Bodies, FLOAT (*TMs)[4][4], INT Count, FLOAT Step) {
  for (INT i = 0; i < Count; i++) {
    FKdtKeaBody& K = Bodies[i];
    FLOAT(&TM)[4][4] = TMs[i];
    for (INT k = 0; k < 3; k++)
      TM[3][k] += Step * K.LinVel[k];
    TM[3][3] = 1.f;
    FLOAT W[3] = {K.AngVel[0], K.AngVel[1], K.AngVel[2]};
    if (K.bFastSpin) {
      // The spin along the axis is taken out and applied as a finite rotation, exact for large
      // angles, and the rest goes through the first-order update. W = (0,10,1) with axis (0,1,0)
      // gives D = 10 and leaves (0,0,1). The axis has to be of unit length.
      const FLOAT D = W[0] * K.FastSpinAxis[0] + W[1] * K.FastSpinAxis[1] + W[2] * K.FastSpinAxis[2];
      MeQuaternionFiniteRotation(K.Quat, K.FastSpinAxis, D * Step);
      for (INT k = 0; k < 3; k++)
        W[k] -= D * K.FastSpinAxis[k];
    }
    IntegrateQuaternion(K.Quat, W, Step);
    RotationFromQuaternion(TM, K.Quat);
  }
}

void KWorldStepSafeTime(FKdtWorld* World, FLOAT Step, ULevel* Level, INT Pass, INT bLastSubstep) {
  // Must outlive every use of the partition lists below, as actor callbacks may ask for
  // destruction.
  const FKineticStepScope Scope;
  // Reused from step to step: the main thread is the only caller.
  static FKdtPartitionOutput Out;
  FKdtPartitionParams Params;
  KdtWorldGetPartitionParams(World, &Params);
  KBuildPartitions(World, &Out, KAutoDisableLastPartition, &Params, Pass);
  const ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
  const INT NumPartitions = Out.PartitionCount;

  // Each partition's step, and its actors' pre-step calls.
  std::vector<FLOAT> Steps(NumPartitions);
  for (INT p = 0; p < NumPartitions; p++) {
    const FKdtPartition& P = Out.Partitions[p];
    FKdtBody** Bodies = &Out.BodyList[P.FirstBody];
    Steps[p] = Step;
    // One ragdoll sets the time scale for its whole partition. With Step = 0.02 and a scale of 0.5
    // that partition runs at 0.01.
    if (Info && PartitionContainsRagdoll(Bodies, P.BodyCount))
      Steps[p] = Step * Info->RagdollTimeScale;
    CallPreBodyStep(Bodies, P.BodyCount, Steps[p]);
    // Null for no constraints, so that the list is not indexed past its end.
    CallPreConstraintStep(P.ConstraintCount ? &Out.ConstraintList[P.FirstConstraint] : nullptr, P.ConstraintCount,
                          Steps[p]);
  }
  // Partitions of the same step share one solve.
  std::vector<UBOOL> Solved(NumPartitions, 0);
  std::vector<FKdtBody*> SolveBodies;
  std::vector<FKdtConstraint*> SolveConstraints;
  for (INT p = 0; p < NumPartitions; p++) {
    if (Solved[p])
      continue;
    SolveBodies.clear();
    SolveConstraints.clear();
    for (INT q = p; q < NumPartitions; q++) {
      // An exact comparison is enough: steps are either Step itself or the same product. Marking
      // in Solved keeps a partition out of later groups.
      if (Solved[q] || Steps[q] != Steps[p])
        continue;
      Solved[q] = 1;
      const FKdtPartition& P = Out.Partitions[q];
      SolveBodies.insert(SolveBodies.end(), &Out.BodyList[P.FirstBody], &Out.BodyList[P.FirstBody] + P.BodyCount);
      for (INT c = 0; c < P.ConstraintCount; c++)
        SolveConstraints.push_back(Out.ConstraintList[P.FirstConstraint + c]);
    }
    KdtWorldSolve(World, SolveBodies.data(), (INT)SolveBodies.size(), SolveConstraints.data(),
                  (INT)SolveConstraints.size(), Steps[p]);
  }

  TArray<AActor*> PostList, DestroyList;
  std::vector<FKdtKeaBody> Kea;
  FTransforms TMs;
  for (INT p = 0; p < NumPartitions; p++) {
    const FKdtPartition& P = Out.Partitions[p];
    FKdtBody** Bodies = &Out.BodyList[P.FirstBody];
    FKdtConstraint** Constraints = P.ConstraintCount ? &Out.ConstraintList[P.FirstConstraint] : nullptr;
    const FLOAT H = Steps[p];
    Pack(Bodies, P.BodyCount, Kea, TMs);
    // Runs between Pack and the integration, while the working copy can still be zeroed.
    const UBOOL bBad = CheckSim(World, Kea.data(), P.BodyCount, Constraints, P.ConstraintCount, DestroyList);
    if (KGData && KGData->bUseSafeTime) {
      IntegrateSafeTime(World, Kea, TMs, H);
    } else {
      for (FKdtKeaBody& K : Kea)
        AdvanceVelocities(K, H);
      KIntegrateSystem(Kea.data(), TMs.Data(), P.BodyCount, H);
    }
    Unpack(Kea, TMs);
    // Actors of a failed partition get no post-step call.
    if (!bBad) {
      AddPostBodyStep(PostList, Bodies, P.BodyCount);
      AddPostConstraintStep(PostList, Constraints, P.ConstraintCount);
    }
  }
  // Clears forces once all partitions are integrated, so they do not carry over into the next
  // step.
  for (INT i = 0; FKdtBody* Body = KdtWorldGetBody(World, i); i++)
    if (KdtBodyIsEnabled(Body))
      KdtBodyResetForces(Body);

  // Runs after all partitions are written back, so a callback sees every body at its new place.
  for (INT i = 0; i < PostList.Num(); i++) {
    AActor* Actor = PostList(i);
    if (KActorBeingDestroyed(Actor))
      continue;
    Actor->postKineticStep();
    // Asked again because postKineticStep may itself have led to the actor's destruction.
    if (bLastSubstep && Level && !KActorBeingDestroyed(Actor))
      MoveHardAttached(Level, Actor);
  }
  for (INT i = 0; i < DestroyList.Num(); i++)
    if (Level && !KActorBeingDestroyed(DestroyList(i)))
      Level->DestroyActor(DestroyList(i), 0);
}
