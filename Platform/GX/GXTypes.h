// The graphics library's basic types, shared by the graphics layer and by the
// OS layer's fatal screen.
#pragma once

#include <cstdint>

// A colour: red, green, blue and alpha.
struct GXColor {
  uint8_t r, g, b, a;
};
