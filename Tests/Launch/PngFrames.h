// The frames --video=png:DIR writes, read back for end-to-end tests: each file
// decoded to RGB and its image hash.
#pragma once

#include "Tests/Support/TempDir.h"

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PngImage {
  bool Read = false;
  uint32_t Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
};

inline PngImage ReadPng(const std::string& Path) {
  PngImage Out;
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Image, Path.c_str())) return Out;
  Image.format = PNG_FORMAT_RGB;
  Out.Rgb.resize(PNG_IMAGE_SIZE(Image));
  Out.Read = png_image_finish_read(&Image, nullptr, Out.Rgb.data(), 0, nullptr) != 0;
  Out.Width = Image.width, Out.Height = Image.height;
  return Out;
}

// Frame N (from 1) that --video=png:OUT/frames wrote; Name gets its file name.
inline PngImage ReadFrame(const FTempDir& Out, int Frame, std::string& Name) {
  char Buffer[64];
  snprintf(Buffer, sizeof(Buffer), "frames/frame-%06d.png", Frame);
  Name = Buffer;
  return ReadPng(Out.Path() + "/" + Name);
}

// FNV-1a over the RGB bytes of an image.
inline uint64_t ImageHash(const PngImage& Image) {
  // Through a plain pointer: the tests hash every frame of long runs, and unoptimised
  // builds of the tests call a function for each step of a vector's iterator.
  uint64_t Hash = 14695981039346656037ull;
  const uint8_t* Bytes = Image.Rgb.data();
  for (size_t I = 0, N = Image.Rgb.size(); I < N; ++I) Hash = (Hash ^ Bytes[I]) * 1099511628211ull;
  return Hash;
}

// The image hash of a drawn frame of the sample disc's menu map, 640x448: the
// level through the software back end and the test HUD's text line over it.
// One place: a change to what the level or the HUD draws changes it.
// It shows the first room's brick walls lit through the grey stand-in light
// map, the doorway open on the second room, and the HUD's white text on the
// wall (PixelChecks.h checks each).
constexpr uint64_t kMenuMapFrameHash = 0x092f2cc130e1c849;

// The start URL's frame, 640x448: the GUI's title page over the menu map (its
// dark checked background over the whole canvas, the framed panel in the
// middle with the title "PRESS START" in it, and the buttons Play, Lists and
// Settings in their normal look below it). One place, as above.
constexpr uint64_t kStartMenuFrameHash = 0x7c2a1bce036a4e62;

// The start URL's frame with the Remote pointing at canvas (480, 280): the
// title page with the GUI's pointer, a white arrow drawn 16 x 16 with its tip
// there. One place, as above.
constexpr uint64_t kStartMenuPointerFrameHash = 0x4d576a37e6e8b01c;
