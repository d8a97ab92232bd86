// The record a texture lock names its texture with. Code that writes texels into
// a texture's loaded first mip in place (the canvas's glyph cache) fills one and
// hands it to the render interface's LockTextureDirect before writing and to
// UnlockTextureDirect after, so the device's copy of the texture shows the new
// texels from the next draw on. Engine code may include it.
#pragma once

class FTexture;

struct FTextureLockInfo {
  FTexture* Texture = nullptr;  // the texture interface of the texture written
};
