/*
 * Gives the render pass's tuning variables the values they start with.
 */
#include "Engine/Render/RenderTuning.h"

FLOAT NEAR_CLIPPING_PLANE = 10.f;
FLOAT FAR_CLIPPING_PLANE = 147456.f;
FLOAT GProjectorBiasNear = 0.f;
FLOAT GProjectorBiasFar = 576.f;
FLOAT GProjectorOffset = 3.f;
BYTE GShowHotTerrain = 0;
