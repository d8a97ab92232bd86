#include "Engine/Animation/Mesh.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UMesh)
SCRIPT_LAYOUT_EMPTY(UMesh)
IMPLEMENT_CLASS(UMeshInstance)
SCRIPT_LAYOUT_EMPTY(UMeshInstance)
