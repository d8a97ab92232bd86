// The frame flip: ends the frame on screen and begins the next one. The platform
// renderer registers it at start-up; the level render pass calls FlipFrame on
// the outermost render of a frame, after its visibility work and before it
// submits any drawing, so the previous frame is shown while this one is drawn.
// Only the thread that owns the graphics processor calls it. Engine code may
// include it.
#pragma once

class FFrameFlip {
public:
  virtual ~FFrameFlip() = default;
  // Shows the frame drawn since the last flip and begins the next one.
  virtual void Flip() = 0;
};

// Makes Flip the one FlipFrame runs (null: none). The flip is not owned.
void RegisterFrameFlip(FFrameFlip* Flip);
// Runs the registered flip; does nothing when none is registered.
void FlipFrame();
