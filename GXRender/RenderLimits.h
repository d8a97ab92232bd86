// The fixed capacities of the GX renderer's tables. A caller that goes past one
// loses what does not fit; the first loss of each kind is logged as a warning,
// later ones silently (the frame loop would otherwise log one a draw).
#pragma once

#include "Core/Foundation/CoreTypes.h"

enum { GX_MAX_DECLARATION_ENTRIES = 64, GX_MAX_PASSES = 8, GX_MAX_STAGES = 8 };

enum class EGXRenderLimit {
  DeclarationEntries,
  Passes,
  Stages,
  IndicesPastData,  // a draw's indices or vertices past the bound data: not drawn
  IndexTooLarge,    // a 32-bit index above 65535: not drawn
  VertexRingSize,   // a request for more than the vertex ring holds: not drawn
  VertexRingMemory, // a request while the vertex ring has no memory: not drawn
  SkinnedSection,   // a skinned section with a bone past 127 or a group without data: not drawn
  Count
};

// Records that something past Limit was dropped; logs a warning the first
// time, with Detail (say, a size) after it when given.
void GXRenderLimitExceeded(EGXRenderLimit Limit, const TCHAR* Detail = nullptr);
// How often something past Limit was dropped since the program started (tests).
INT GXRenderLimitExceededCount(EGXRenderLimit Limit);

// Records that a pass's pixel shader id has no set-up (it draws the flat red
// fallback); logs "GX: shader id N has no set-up" the first time each id does.
void GXShaderIdWithoutSetUp(DWORD Id);
// How many draws took the fallback since the program started (tests).
INT GXShaderFallbackCount();
