// The sample disc's font package "t_zulfonts", rasterised from DejaVu Sans
// (the font tool, Tools/FontKit) for Latin-1's printable characters:
//
//   DefaultFont   16 pixels, the canvas's fallback font
//   SmallFont     12 pixels, the canvas's first preset font
//   MediumFont    16 pixels, its second
//   LargeFont     24 pixels, its third
//   CachedFont    16 pixels, each glyph a texture of its own drawn through
//                 the glyph cache (bUsesCache)
//   cache         the glyph cache texture, 256 x 256 RGB5A3, transparent
//
// Each glyph record is the character's advance wide and the font's line high,
// its coverage as white with that alpha. Page fonts keep their glyphs on 256 x
// 256 pages, TPL-native RGBA8 (format 15); the cached font's glyph textures
// are RGB5A3 like the cache, their sizes rounded up to whole 4 x 4 tiles.
#pragma once

#include "Core/Foundation/String.h"

class UPackage;

// Builds the package in memory from the TrueType file at TtfPath (the
// engine's texture and font classes must be registered); null with Error
// when it cannot.
UPackage* MakeFontPackage(const char* TtfPath, FString* Error);

// Builds it and saves it with SavePackage to Filename (through GFileManager),
// from DejaVu Sans.
bool WriteFontPackage(const TCHAR* Filename, FString* Error);
