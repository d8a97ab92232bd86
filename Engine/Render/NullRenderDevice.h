// Stand-in for the platform renderer on the host: a render device that starts
// and draws nothing (it offers no render interface). It goes when the
// renderer lands. Engine code and tests may include it.
#pragma once

#include "Engine/Render/RenderDevice.h"

class UNullRenderDevice : public URenderDevice {
  DECLARE_CLASS(UNullRenderDevice, URenderDevice, CLASS_Config, "Engine")

public:
  virtual ~UNullRenderDevice() { ConditionalDestroy(); }
};
