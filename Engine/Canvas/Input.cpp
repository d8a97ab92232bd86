// Registration of the viewport's input object.
#include "Engine/Canvas/Input.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(UInput)
SCRIPT_LAYOUT_EMPTY(UInput)
