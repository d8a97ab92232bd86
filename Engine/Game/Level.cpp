#include "Engine/Game/Level.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(ULevel)
SCRIPT_LAYOUT_EMPTY(ULevel)
