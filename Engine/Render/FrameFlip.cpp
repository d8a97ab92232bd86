/*
 * Keeps one registered flip in a file-local pointer that FlipFrame forwards to.
 */
#include "Engine/Render/FrameFlip.h"

namespace {
FFrameFlip* GFrameFlip = nullptr;
}

void RegisterFrameFlip(FFrameFlip* Flip) { GFrameFlip = Flip; }

void FlipFrame() {
  if (GFrameFlip) GFrameFlip->Flip();
}
