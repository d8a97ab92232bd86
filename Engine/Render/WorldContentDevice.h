// The render device's operations that the world content's own GX drawing
// uses (terrain decorations and the water surface): the baseline states, the
// device's render interface, its view matrix, its vertex ring with the
// draw-sync token, and the water texture in its cache. The GX device registers its implementation at
// start-up; with none registered each call answers none and draws nothing.
// Only the thread that owns the graphics processor calls it.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/MathTypes.h"

class FBaseTexture;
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
  // The image of the water texture the device caches under Target's id; null
  // when it holds none.
  virtual BYTE* FindWaterTexture(FBaseTexture* Target) { return nullptr; }
  // Makes the 256 x 256 water texture (two 8-bit channels, repeating, linear,
  // no mips) with an image of its own that lives and dies with it, caches it
  // and gives Target its id. Returns the image; null without a device.
  virtual BYTE* MakeWaterTexture(FBaseTexture* Target) { return nullptr; }
};

// The registered device, or one that answers none.
FWorldContentDevice& GetWorldContentDevice();
// Registers Device (null: none) and returns the one registered before.
FWorldContentDevice* RegisterWorldContentDevice(FWorldContentDevice* Device);
