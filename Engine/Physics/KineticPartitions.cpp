// Simulation partitions: the awake bodies of one pass grouped by the joints
// and contact groups between them, and the rest test that puts a whole
// partition to sleep.
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Physics/KineticGlue.h"
#include "Engine/Physics/SVehicleParts.h"

namespace {

// Puts a body into the partition being built (the last of Out).
void AddBody(FKdtPartitionOutput* Out, FKdtBody* Body, std::vector<FKdtBody*>& Added) {
  // A body has two indices: its place within the partition and its slot in the shared BodyList.
  // With FirstBody 4 and BodyCount 2, the new body is number 2 and goes into slot 6.
  FKdtPartition& P = Out->Partitions[Out->PartitionCount];
  const INT Global = P.FirstBody + P.BodyCount;
  Out->BodyList[Global] = Body;
  Added.push_back(Body);
  KdtBodySetPartitionIndices(Body, Out->PartitionCount, P.BodyCount, Global);
  // The flag keeps both the walk and the seed search from taking the body twice. Added remembers
  // it so that the flag can be cleared at the end.
  KdtBodySetFlags(Body, KdtBodyGetFlags(Body) | KDT_Added);
  Out->TotalBodies++;
  P.BodyCount++;
}

FLOAT SquaredLength(const MeVector3 V) { return V[0] * V[0] + V[1] * V[1] + V[2] * V[2]; }

}  // namespace

// Bodies without an actor or without parameters yield 0, so they belong to pass 0.
INT BodyGetDoubleRate(FKdtBody* Body) {
  AActor* Actor = KBodyGetActor(Body);
  UKineticParams* Params = Actor ? Cast<UKineticParams>(Actor->RigidBodyParams) : nullptr;
  return Params && (Params->KineticFlags & UKineticParams::bKSubStepped) ? 1 : 0;
}

// Only enabled bodies can start a partition. The scan ends at the first index for which the world
// returns no body, and -1 means that the pass has no seeds left.
INT FindNextUnadded(FKdtWorld* World, INT From, INT Pass) {
  for (INT i = Max(From, 0); FKdtBody* Body = KdtWorldGetBody(World, i); i++)
    if (KdtBodyIsEnabled(Body) && !(KdtBodyGetFlags(Body) & KDT_Added) && BodyGetDoubleRate(Body) == Pass)
      return i;
  return -1;
}

// Each seed grows into a partition by following enabled constraints from body to body. The pass
// and the enabled state are tested for seeds only, so sleeping bodies and bodies of the other pass
// join when a constraint reaches them. Callback runs after each partition and may take it back out
// of Out.
void KBuildPartitions(FKdtWorld* World, FKdtPartitionOutput* Out, void (*Callback)(FKdtPartitionOutput*, void*),
                      void* CallbackData, INT Pass) {
  Out->PartitionCount = Out->TotalBodies = Out->TotalConstraints = 0;
  KdtPartInfoReset(&Out->Totals);
  // Room for every body and joint of the world.
  const INT NumBodies = KdtWorldGetBodyCount(World);
  // A joint between two bodies is counted from both sides, so this is an upper bound. The walk
  // writes into the lists by index and relies on this room.
  INT NumConstraints = 0;
  for (INT i = 0; i < NumBodies; i++)
    NumConstraints += KdtBodyGetConstraintCount(KdtWorldGetBody(World, i));
  if ((INT)Out->BodyList.size() < NumBodies)
    Out->BodyList.resize(NumBodies);
  if ((INT)Out->ConstraintList.size() < NumConstraints)
    Out->ConstraintList.resize(NumConstraints);
  std::vector<FKdtBody*> AddedBodies;
  std::vector<FKdtConstraint*> AddedConstraints;

  INT Seed = FindNextUnadded(World, 0, Pass);
  while (Seed >= 0) {
    // Growing the vector can move its elements, so the reference P is taken only afterwards.
    if ((INT)Out->Partitions.size() <= Out->PartitionCount)
      Out->Partitions.resize(Out->PartitionCount + 1);
    FKdtPartition& P = Out->Partitions[Out->PartitionCount];
    P.BodyCount = P.ConstraintCount = 0;
    KdtPartInfoReset(&P.Info);
    P.FirstBody = Out->TotalBodies;
    P.FirstConstraint = Out->TotalConstraints;
    AddBody(Out, KdtWorldGetBody(World, Seed), AddedBodies);
    // The list grows as the walk goes.
    for (INT b = 0; b < P.BodyCount; b++) {
      FKdtBody* Body = Out->BodyList[P.FirstBody + b];
      for (INT c = 0; FKdtConstraint* C = KdtBodyGetConstraint(Body, c); c++) {
        if ((KdtConstraintGetFlags(C) & KDT_Added) || !KdtConstraintIsEnabled(C))
          continue;
        Out->ConstraintList[P.FirstConstraint + P.ConstraintCount] = C;
        AddedConstraints.push_back(C);
        Out->TotalConstraints++;
        P.ConstraintCount++;
        KdtPartInfoAddConstraint(&P.Info, C);
        KdtConstraintSetFlags(C, KdtConstraintGetFlags(C) | KDT_Added);
        // A constraint against the world has a null body, which adds nothing and does not link
        // partitions.
        for (INT w = 0; w < 2; w++) {
          FKdtBody* Other = KdtConstraintGetBody(C, w);
          if (Other && Other != Body && !(KdtBodyGetFlags(Other) & KDT_Added))
            AddBody(Out, Other, AddedBodies);
        }
      }
      // A sleeping body pulled in by a neighbour is woken and marked, so that KBodyIsMovingTest
      // does not hold its recent waking against it.
      if (!KdtBodyIsEnabled(Body)) {
        KdtBodyEnable(Body);
        KdtBodySetFlags(Body, KdtBodyGetFlags(Body) | KDT_WokenByPartition);
      } else {
        KdtBodySetFlags(Body, KdtBodyGetFlags(Body) & ~KDT_WokenByPartition);
      }
    }
    // Rounds up to a multiple of four: 5 becomes 8 and 8 stays 8.
    P.Info.Rows = (P.Info.Rows + 3) & ~3;
    Out->Totals.Rows += P.Info.Rows;
    Out->Totals.ContactGroups += P.Info.ContactGroups;
    Out->Totals.Joints += P.Info.Joints;
    // Counted before the callback, which finds the new partition at PartitionCount - 1.
    Out->PartitionCount++;
    // Lower indices need no second look: those bodies were passed over or already carry KDT_Added.
    Seed = FindNextUnadded(World, Seed, Pass);
    if (Callback)
      Callback(Out, CallbackData);
  }
  // The separate lists still hold the bodies and constraints of partitions that the callback
  // removed, whose slots in Out were reused. Without this clearing the next pass would skip them.
  for (FKdtBody* Body : AddedBodies)
    KdtBodySetFlags(Body, KdtBodyGetFlags(Body) & ~KDT_Added);
  for (FKdtConstraint* C : AddedConstraints)
    KdtConstraintSetFlags(C, KdtConstraintGetFlags(C) & ~KDT_Added);
}

// The lengths are squared, so the thresholds are squares too: a velocity threshold of 0.01 stands
// for a speed of 0.1.
UBOOL KBodyIsMovingTest(FKdtBody* Body, const FKdtPartitionParams* Params) {
  MeVector3 V, W, A, Alpha;
  KdtBodyGetLinearVelocity(Body, V);
  KdtBodyGetAngularVelocity(Body, W);
  KdtBodyGetLinearAcceleration(Body, A);
  KdtBodyGetAngularAcceleration(Body, Alpha);
  if (SquaredLength(V) > Params->VelocityThreshold || SquaredLength(W) > Params->AngularVelocityThreshold ||
      SquaredLength(A) > Params->AccelerationThreshold || SquaredLength(Alpha) > Params->AngularAccelerationThreshold)
    return 1;
  // A newly enabled body stays awake a while, unless only partitioning woke it.
  return KdtBodyGetEnabledTime(Body) < Params->AliveWindow && !(KdtBodyGetFlags(Body) & KDT_WokenByPartition);
}

// Meant as the callback of KBuildPartitions, with the partition parameters as Data. One moving
// body keeps the whole partition awake, and with bAutoDisable off every partition counts as
// moving.
void KAutoDisableLastPartition(FKdtPartitionOutput* Out, void* Data) {
  const FKdtPartitionParams* Params = (const FKdtPartitionParams*)Data;
  FKdtPartition& L = Out->Partitions[Out->PartitionCount - 1];
  UBOOL bMoving = !Params->bAutoDisable;
  for (INT i = 0; i < L.BodyCount && !bMoving; i++)
    bMoving = KBodyIsMovingTest(Out->BodyList[L.FirstBody + i], Params);
  if (bMoving) {
    if (L.Info.Rows > Params->MaxMatrixSize)
      KdtLODLastPartition(Out, Params);
    return;
  }
  for (INT i = 0; i < L.BodyCount; i++) {
    FKdtBody* Body = Out->BodyList[L.FirstBody + i];
    KdtBodyDisable(Body);
    // Forces and impulses still pending would otherwise act when the body wakes.
    KdtBodyResetForces(Body);
    KdtBodyResetImpulses(Body);
  }
  // Takes back exactly what KBuildPartitions added for this partition, so the next one reuses its
  // slots. A new total there needs its counterpart here.
  Out->PartitionCount--;
  Out->TotalBodies -= L.BodyCount;
  Out->TotalConstraints -= L.ConstraintCount;
  Out->Totals.Rows -= L.Info.Rows;
  Out->Totals.ContactGroups -= L.Info.ContactGroups;
  Out->Totals.Joints -= L.Info.Joints;
}

UBOOL PartitionContainsRagdoll(FKdtBody** Bodies, INT Count) {
  for (INT i = 0; i < Count; i++) {
    AActor* Actor = KBodyGetActor(Bodies[i]);
    if (Actor && Actor->PhysicsMode == PHYS_KineticRagDoll)
      return 1;
  }
  return 0;
}
