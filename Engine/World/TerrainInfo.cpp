#include "Engine/World/TerrainInfo.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(ATerrainInfo)
SCRIPT_LAYOUT_EMPTY(ATerrainInfo)
