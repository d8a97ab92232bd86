// The render device: the subsystem that draws the viewports. This is the
// abstract base ("RenderDevice"); the platform renderer derives from it and
// UNullRenderDevice (NullRenderDevice.h) stands in for it on the host. Engine
// code may include it.
#pragma once

#include "Core/Object/Subsystem.h"

class FRenderInterface;
class UViewport;

class URenderDevice : public USubsystem {
  DECLARE_ABSTRACT_CLASS(URenderDevice, USubsystem, CLASS_Abstract | CLASS_Config, "Engine")

public:
  // Configuration: actor detail the level's detail mode follows.
  INT HighDetailActors;
  INT SuperHighDetailActors;
  // Set when the level's textures should be precached before the next draw;
  // the precache clears it.
  INT PrecacheOnFlip;

  URenderDevice() {}
  virtual ~URenderDevice() { ConditionalDestroy(); }

  // Starts the device; false when it cannot run.
  virtual UBOOL Init() { return 1; }
  // The drawing interface, or null when nothing can be drawn.
  virtual FRenderInterface* GetRenderInterface() { return nullptr; }
  // Finishes the viewport's pending drawing and drops cached resources.
  virtual void FlushDevice(UViewport* Viewport) {}
  // Gamma of the screen the viewport shows.
  virtual void UpdateGamma(UViewport* Viewport) {}
  virtual void RestoreGamma() {}
};

// The one render device, set by the game engine's start-up.
extern URenderDevice* GRenderDevice;
