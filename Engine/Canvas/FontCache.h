// The font glyph cache: textures of rendered glyphs, shared by every canvas.
// Stand-in until the canvas code lands: it caches nothing. Engine code may
// include it.
#pragma once

#include "Core/Foundation/CoreTypes.h"

class FFontCache {
public:
  // Releases every cached glyph texture; counts the calls.
  void Shutdown() { ShutdownCount++; }
  INT ShutdownCount = 0;
};

extern FFontCache GFontCache;
