// The render device's operations that the world content's own GX drawing
// uses (terrain decorations now; the water surface beside them): the baseline
// states, the device's render interface, its view matrix and its vertex ring
// with the draw-sync token. The GX device registers its implementation at
// start-up; with none registered each call answers none and draws nothing.
// Only the thread that owns the graphics processor calls it.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/MathTypes.h"

class FRenderInterface;

class FWorldContentDevice {
public:
  virtual ~FWorldContentDevice() = default;
  // Puts the device's deferred states back to its baseline.
  virtual void SetBaselineRenderStates() {}
  // The device's own render interface; null without a device.
  virtual FRenderInterface* GetDeviceInterface() { return nullptr; }
  // The device's current 4 x 4 view matrix (world to camera); false without one.
  virtual UBOOL GetViewMatrix(FMatrix& Out) { return 0; }
  // Size bytes of the vertex ring for this draw; null when the ring has none.
  virtual BYTE* RequestVertexBlock(INT Size) { return nullptr; }
  // The token of the ring's newest block.
  virtual _WORD GetCurrentVertexToken() { return 0; }
  // The device's draw-sync token: the ring block the current draw reads.
  virtual _WORD GetDrawSyncToken() { return 0; }
  virtual void SetDrawSyncToken(_WORD Token) {}
};

// The registered device, or one that answers none.
FWorldContentDevice& GetWorldContentDevice();
// Registers Device (null: none) and returns the one registered before.
FWorldContentDevice* RegisterWorldContentDevice(FWorldContentDevice* Device);
