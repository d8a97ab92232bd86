#include "Engine/Movement/Primitive.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UPrimitive)
SCRIPT_LAYOUT_EMPTY(UPrimitive)
