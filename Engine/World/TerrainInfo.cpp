#include "Engine/World/TerrainInfo.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(ATerrainInfo)
SCRIPT_LAYOUT_EMPTY(ATerrainInfo)
IMPLEMENT_CLASS(UTerrainSector)
BEGIN_SCRIPT_LAYOUT(UTerrainSector)
  SCRIPT_NATIVE(QuadsY)
END_SCRIPT_LAYOUT(UTerrainSector)
