// Tuning values of the level render pass that the engine's console commands
// ("NEARCLIP", "FARCLIP", "PROJECTORBIASNEAR", "PROJECTORBIASFAR",
// "PROJECTOROFFSET", "SHOWHOTTERRAIN") set by hand; they keep their values
// until set again. The pixel aspect ratio (GPixelAspectRatio) is the core's.
// Engine code may include it.
#pragma once

#include "Core/Foundation/CoreTypes.h"

// Near and far clipping plane distances of the view (10 and 147456).
extern FLOAT NEAR_CLIPPING_PLANE;
extern FLOAT FAR_CLIPPING_PLANE;
// Depth biases and offset of projected textures (0, 576 and 3).
extern FLOAT GProjectorBiasNear;
extern FLOAT GProjectorBiasFar;
extern FLOAT GProjectorOffset;
// A debugging switch of the terrain, 0 or 1; nothing reads it.
extern BYTE GShowHotTerrain;
