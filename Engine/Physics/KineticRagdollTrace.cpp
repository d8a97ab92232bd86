// Traces through a ragdoll: a segment tested against the ragdoll's bone
// models with the kit's segment query, the nearest hit reported with its
// bone.
#include "Engine/Physics/KineticGlue.h"
#include "Platform/Physics/KineticSegment.h"

UBOOL KRagdollSegmentCheck(FKineticRagdoll& Ragdoll, const FLOAT* Start, const FLOAT* End, FKineticSegmentHit& Hit) {
  const TArray<FMcdModel*>& Models = Ragdoll.Bones.BoneModels;
  UBOOL bHit = 0;
  for (INT i = 0; i < Models.Num(); i++) {
    FMcdModel* Model = Models(i);
    FMcdGeometry* Geometry = Model ? McdModelGetGeometry(Model) : nullptr;
    if (!McdGeometryHasSegmentTest(Geometry))
      continue;
    McdModelUpdate(Model);
    FMcdSegmentHit Bone;
    if (!McdModelSegmentIntersect(Model, Start, End, &Bone) || (bHit && Bone.Distance >= Hit.Distance))
      continue;
    bHit = 1;
    for (INT j = 0; j < 3; j++)
      Hit.Point[j] = Bone.Point[j];
    Hit.Normal = FVector(Bone.Normal[0], Bone.Normal[1], Bone.Normal[2]);
    Hit.Distance = Bone.Distance;
    Hit.Body = i;
  }
  return bHit;
}
