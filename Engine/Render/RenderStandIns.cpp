#include "Engine/Render/RenderStandIns.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UMaterial)
SCRIPT_LAYOUT_EMPTY(UMaterial)
