/*
 * Keeps one replaceable pointer to the post effects and hands out a do-nothing object while it is
 * null.
 */
#include "Engine/Render/PostEffects.h"

namespace {
FPostEffects GNoPostEffects;
FPostEffects* GPostEffects = nullptr;
}  // namespace

FPostEffects& GetPostEffects() { return GPostEffects ? *GPostEffects : GNoPostEffects; }

FPostEffects* RegisterPostEffects(FPostEffects* Effects) {
  FPostEffects* const Before = GPostEffects;
  GPostEffects = Effects;
  return Before;
}
