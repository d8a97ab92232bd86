// The skinning palette of a skeletal draw.
#include "Engine/Animation/SkeletalRender.h"

#include "Engine/Actors/EngineGlobals.h"
#include "Engine/Animation/SkeletalMesh.h"

INT ComputeSkinningBones(USkeletalMesh* Mesh, USkeletalMeshInstance* Inst, USkeletalMeshInstance* Master) {
  if (!Mesh || !Inst)
    return 0;
  if (Master && Master != Inst) {
    const INT Copy = Min(Master->SpaceBases.Num(), Inst->SpaceBases.Num());
    for (INT i = 0; i < Copy; i++)
      Inst->SpaceBases(i) = Master->SpaceBases(i);
  }
  const INT NumBones = Inst->SpaceBases.Num();
  if (NumBones > MAX_SKINNING_BONES || Mesh->RefBasesInverse.Num() < NumBones || Mesh->RefSkeleton.Num() < NumBones) {
    g_BoneTableUsed = 0;
    g_NumMasterBoneNames = 0;
    g_NumBoneNames = 0;
    return 0;
  }
  for (INT i = 0; i < NumBones; i++) {
    const FCoords& S = Inst->SpaceBases(i);
    const FCoords& R = Mesh->RefBasesInverse(i);
    FPlane* Rows = &g_BoneTable[i * 3];
    const FVector* Axes[3] = {&S.XAxis, &S.YAxis, &S.ZAxis};
    const FLOAT Origin[3] = {S.Origin.X, S.Origin.Y, S.Origin.Z};
    for (INT r = 0; r < 3; r++) {
      const FVector& A = *Axes[r];
      const FVector Row = R.XAxis * A.X + R.YAxis * A.Y + R.ZAxis * A.Z;
      Rows[r] = FPlane(Row.X, Row.Y, Row.Z, Origin[r] + (A | R.Origin));
    }
    g_MasterBoneNames[i] = Mesh->RefSkeleton(i).Name;
  }
  g_NumMasterBoneNames = NumBones;
  g_NumBoneNames = 0;
  g_BoneTableUsed = 3 * NumBones;
  return NumBones;
}
