// The render device's base and the host's null render device.
#include "Engine/Render/NullRenderDevice.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(URenderDevice)
IMPLEMENT_CLASS(UNullRenderDevice)

URenderDevice* GRenderDevice = nullptr;

BEGIN_SCRIPT_LAYOUT(URenderDevice)
  SCRIPT_PROPERTY(HighDetailActors, CPF_Config)
  SCRIPT_PROPERTY(SuperHighDetailActors, CPF_Config)
  SCRIPT_NATIVE(PrecacheOnFlip)
END_SCRIPT_LAYOUT(URenderDevice)

SCRIPT_LAYOUT_EMPTY(UNullRenderDevice)
