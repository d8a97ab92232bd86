#include "Engine/Animation/SkeletalMesh.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(ULodMesh)
IMPLEMENT_CLASS(USkeletalMesh)
IMPLEMENT_CLASS(USkeletalMeshInstance)
IMPLEMENT_CLASS(UExtendedSkeletalMesh)
IMPLEMENT_CLASS(UExtendedSkeletalMeshInstance)

// The mesh data is native only until the meshes' stored form lands.
BEGIN_SCRIPT_LAYOUT(ULodMesh)
  SCRIPT_NATIVE(Materials)
END_SCRIPT_LAYOUT(ULodMesh)
SCRIPT_LAYOUT_EMPTY(USkeletalMesh)
SCRIPT_LAYOUT_EMPTY(USkeletalMeshInstance)
BEGIN_SCRIPT_LAYOUT(UExtendedSkeletalMesh)
  SCRIPT_NATIVE(Groups)
END_SCRIPT_LAYOUT(UExtendedSkeletalMesh)
BEGIN_SCRIPT_LAYOUT(UExtendedSkeletalMeshInstance)
  SCRIPT_NATIVE(Attachments)
END_SCRIPT_LAYOUT(UExtendedSkeletalMeshInstance)
