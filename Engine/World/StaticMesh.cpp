#include "Engine/World/StaticMesh.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UStaticMesh)
SCRIPT_LAYOUT_EMPTY(UStaticMesh)
