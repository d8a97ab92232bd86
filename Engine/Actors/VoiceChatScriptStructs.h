// The script table of the voice-chat address record, for the tables that hold
// one (the game info's voice lists, the voice-chat natives). Engine/Actors/
// sources include it.
#pragma once

#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Info.h"

BEGIN_SCRIPT_STRUCT(FLumenAddrMirror, "LumenAddrMirror")
  SCRIPT_PROPERTY(LumenAddrWord, 0)
  SCRIPT_PROPERTY(LumenAddrString, 0)
END_SCRIPT_STRUCT(FLumenAddrMirror)
