#include "Engine/Client/Sound.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(USound)
SCRIPT_LAYOUT_EMPTY(USound)

IMPLEMENT_CLASS(UCue)
SCRIPT_LAYOUT_EMPTY(UCue)
