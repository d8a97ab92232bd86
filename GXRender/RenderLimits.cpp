/*
 * Tallies what the GX renderer drops or cannot draw, and lets only the first event of a kind reach
 * the log. Both reporters count each call; overruns are told apart by one array slot per limit,
 * shader ids by one bit each. The counters are plain globals without a lock and are never reset.
 */
#include "GXRender/RenderLimits.h"

#include "Core/Foundation/OutputDevice.h"

namespace {

INT GExceeded[INT(EGXRenderLimit::Count)] = {};

// Ids seen taking the fallback, one bit each; the last bit stands for every id
// past the table.
constexpr DWORD kFallbackIdBits = 1024;
DWORD GFallbackIds[kFallbackIdBits / 32] = {};
INT GFallbacks = 0;

// The default shares the stage text, so a new limit without its own case would be logged as a
// stage overrun.
const char* LimitText(EGXRenderLimit Limit) {
  switch (Limit) {
    case EGXRenderLimit::DeclarationEntries:
      return "a vertex declaration holds at most 64 components; the rest are dropped";
    case EGXRenderLimit::Passes:
      return "a material draws at most 8 passes; the rest are dropped";
    case EGXRenderLimit::IndicesPastData:
      return "a draw reads indices or vertices past the bound data; it is not drawn";
    case EGXRenderLimit::IndexTooLarge:
      return "a draw's 32-bit index is above 65535; it is not drawn";
    case EGXRenderLimit::VertexRingSize:
      return "a draw asks the vertex ring for more than it holds; it is not drawn";
    case EGXRenderLimit::SkinnedSection:
      return "a skinned section names a bone past 127 or a vertex group without its data; it is not drawn";
    case EGXRenderLimit::VertexRingMemory:
      return "the vertex ring has no memory; draws of dynamic vertices are skipped";
    case EGXRenderLimit::Stages:
    default:
      return "a pass has at most 8 texture stages; the rest are dropped";
  }
}

}  // namespace

void GXRenderLimitExceeded(EGXRenderLimit Limit, const TCHAR* Detail) {
  // The count rises before GLog is looked at, so an overrun met while there is no log uses up the
  // one warning.
  if (GExceeded[INT(Limit)]++ == 0 && GLog)
    GLog->Logf(NAME_Warning, "GX renderer: %s%s%s", LimitText(Limit), Detail ? " " : "", Detail ? Detail : "");
}

INT GXRenderLimitExceededCount(EGXRenderLimit Limit) { return GExceeded[INT(Limit)]; }

void GXShaderIdWithoutSetUp(DWORD Id) {
  GFallbacks++;
  // Id 37 is bit 5 of word 1; ids 1023 and 5000 both map to bit 1023, so only the first of them is
  // logged.
  const DWORD Bit = Id < kFallbackIdBits ? Id : kFallbackIdBits - 1;
  DWORD& Word = GFallbackIds[Bit / 32];
  const DWORD Mask = 1u << (Bit % 32);
  if (Word & Mask) return;
  Word |= Mask;
  if (GLog) GLog->Logf(NAME_Warning, "GX: shader id %u has no set-up", Id);
}

INT GXShaderFallbackCount() { return GFallbacks; }
