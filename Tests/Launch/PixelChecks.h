// Checks of what a frame must show, beside its image hash: a hash locks in
// whatever was drawn, these fail a wrong picture. Boxes are [X0, X1) x [Y0, Y1)
// in the 640x448 frame.
#pragma once

#include "Tests/Launch/PngFrames.h"

#include <cstdint>
#include <cstdlib>
#include <string>

struct PixelBox {
  unsigned X0, Y0, X1, Y1;
};

struct PixelRgb {
  int R = 0, G = 0, B = 0;
};

// The mean colour of the box's pixels.
inline PixelRgb MeanColour(const PngImage& Image, PixelBox Box) {
  long Sum[3] = {0, 0, 0}, Count = 0;
  for (unsigned Y = Box.Y0; Y < Box.Y1 && Y < Image.Height; ++Y)
    for (unsigned X = Box.X0; X < Box.X1 && X < Image.Width; ++X, ++Count)
      for (int c = 0; c < 3; ++c) Sum[c] += Image.Rgb[(size_t(Y) * Image.Width + X) * 3 + c];
  if (Count == 0) return {};
  return {int(Sum[0] / Count), int(Sum[1] / Count), int(Sum[2] / Count)};
}

// How many of the box's pixels lie within Tolerance of Want in every channel.
inline size_t PixelsNear(const PngImage& Image, PixelBox Box, PixelRgb Want, int Tolerance) {
  size_t Near = 0;
  for (unsigned Y = Box.Y0; Y < Box.Y1 && Y < Image.Height; ++Y)
    for (unsigned X = Box.X0; X < Box.X1 && X < Image.Width; ++X) {
      const uint8_t* P = &Image.Rgb[(size_t(Y) * Image.Width + X) * 3];
      Near += std::abs(P[0] - Want.R) <= Tolerance && std::abs(P[1] - Want.G) <= Tolerance &&
              std::abs(P[2] - Want.B) <= Tolerance;
    }
  return Near;
}

inline PixelBox WholeFrame(const PngImage& Image) { return {0, 0, Image.Width, Image.Height}; }

// Pixels of Box that differ between two frames of one size by more than a
// little (their channels' differences add up to over 40).
inline size_t ChangedPixels(const PngImage& A, const PngImage& B, PixelBox Box) {
  size_t Changed = 0;
  for (unsigned Y = Box.Y0; Y < Box.Y1; Y++)
    for (unsigned X = Box.X0; X < Box.X1; X++) {
      const size_t I = (size_t(Y) * A.Width + X) * 3;
      int Sum = 0;
      for (int C = 0; C < 3; C++)
        Sum += std::abs(int(A.Rgb[I + C]) - int(B.Rgb[I + C]));
      Changed += Sum > 40;
    }
  return Changed;
}

// The flat red of a shader id or texture that cannot be drawn.
constexpr PixelRgb kFallbackRed{255, 0, 0};

// Whether a mean colour is the sample disc's brick wall texture (checks of
// (200, 90, 60) and (150, 60, 40)) under some white light: red well above
// green, green above blue, and not dark. Empty when it is, else what is wrong.
inline std::string NotLitBrick(PixelRgb C, int MinRed) {
  if (C.R < MinRed) return "too dark for lit brick";
  if (C.R * 10 < C.G * 17 || C.R * 10 > C.G * 30) return "red to green is not the brick's";
  if (C.G * 10 < C.B * 12 || C.G * 10 > C.B * 20) return "green to blue is not the brick's";
  return "";
}

// Appended (a literal + a moved string trips GCC 12's false -Wrestrict at -O3).
inline std::string Describe(PixelRgb C) {
  std::string Out("(");
  Out.append(std::to_string(C.R)).append(", ").append(std::to_string(C.G)).append(", ");
  return Out.append(std::to_string(C.B)).append(")");
}

// What a frame of the sample disc's menu map must show from its player's
// place: the first room's brick wall, the doorway open on the second room's
// floor (its grey and brown checks, not black), the HUD's white text line at
// the top over the wall, and nothing in the fallback's red. Empty when it
// does, else the first fault.
inline std::string MenuMapViewFault(const PngImage& Image) {
  if (!Image.Read || Image.Width != 640 || Image.Height != 448) return "not a 640x448 frame";
  if (PixelsNear(Image, WholeFrame(Image), kFallbackRed, 12) > 0) return "pixels in the fallback's red";
  const PixelRgb Wall = MeanColour(Image, {450, 100, 600, 180});
  if (const std::string Fault = NotLitBrick(Wall, 120); !Fault.empty()) return "the wall " + Describe(Wall) + ": " + Fault;
  const PixelRgb Doorway = MeanColour(Image, {280, 215, 360, 290});
  if (std::abs(Doorway.R - 110) > 25 || std::abs(Doorway.G - 89) > 25 || std::abs(Doorway.B - 69) > 25)
    return "the doorway " + Describe(Doorway) + " is not the second room's floor";
  if (PixelsNear(Image, {0, 0, 640, 48}, {252, 246, 240}, 12) < 60) return "no white HUD text at the top";
  return "";
}

// The same for the test map's frames from its player's start (the HUD may
// still be fading in): its lit brick walls, the doorway not black, no red.
inline std::string TestMapViewFault(const PngImage& Image) {
  if (!Image.Read || Image.Width != 640 || Image.Height != 448) return "not a 640x448 frame";
  if (PixelsNear(Image, WholeFrame(Image), kFallbackRed, 12) > 0) return "pixels in the fallback's red";
  const PixelRgb Wall = MeanColour(Image, {160, 90, 260, 140});
  if (const std::string Fault = NotLitBrick(Wall, 100); !Fault.empty()) return "the wall " + Describe(Wall) + ": " + Fault;
  const PixelRgb Doorway = MeanColour(Image, {290, 180, 340, 230});
  if (const std::string Fault = NotLitBrick(Doorway, 25); !Fault.empty())
    return "the doorway " + Describe(Doorway) + ": " + Fault;
  return "";
}
