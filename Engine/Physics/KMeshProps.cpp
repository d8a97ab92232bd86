#include "Engine/Physics/KMeshProps.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UKMeshProps)
SCRIPT_LAYOUT_EMPTY(UKMeshProps)
