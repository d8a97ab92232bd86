/*
 * Defines the device flush hook, null at first so resource destructors skip it.
 */
#include "Core/Foundation/RenderResource.h"

void (*GFlushRenderResource)(URenderDevice* Device, DWORD CacheId, ECacheHint Hint) = nullptr;
