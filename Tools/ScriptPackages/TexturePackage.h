// The sample disc's texture package "t_disctest": the textures the test
// map's surfaces name, TPL-native (their first mip a TPL file the GX tile
// encoder wrote, every level down to 1 x 1):
//
//   Rooms.Floor     64 x 64 CMPR, grey and brown squares
//   Rooms.Wall      64 x 64 RGB565, light and dark bricks of colour
//   Rooms.Ceiling   32 x 32 RGB5A3, white and pale blue squares
#pragma once

#include "Core/Foundation/String.h"

class UObject;
class UPackage;
class UTexture;
struct FTextureDesc;

// A texture object of Desc's format, sizes and mips, named Name in Outer
// (public, standalone); null when it cannot be made.
UTexture* MakeTextureObject(UObject* Outer, const char* Name, const FTextureDesc& Desc);

// Builds the package in memory (the engine's texture classes must be
// registered); null with Error when it cannot.
UPackage* MakeTexturePackage(FString* Error);

// Builds it and saves it with SavePackage to Filename (through GFileManager).
bool WriteTexturePackage(const TCHAR* Filename, FString* Error);

// The HUD effects' package "t_interface_mb": in its group "screen_effects"
// three 64 x 64 RGB5A3 atlases of 2 x 2 blots (t_splats, t_dirt, t_rain) and
// the final blends that alpha-blend them (t_splats_finalbl, t_dirt_finalbl,
// t_rain_finalbl).
UPackage* MakeScreenEffectsPackage(FString* Error);
bool WriteScreenEffectsPackage(const TCHAR* Filename, FString* Error);

// The texture of the package in memory a surface facing along Normal's Z
// takes: the floor (up), the ceiling (down) or the wall; null when the
// package is not in memory.
UTexture* RoomTextureFacing(FLOAT NormalZ);

// The menus' texture package "t_gui": "WhiteTile" (8 x 8 white, the plain
// material of boxes and the design view), "Background" (64 x 64 dark
// checks), "Frame" (32 x 32, a light border of 4 texels around a dark
// see-through middle, for framed styles) and "Pointer" (32 x 32, a white
// arrow with a dark edge, its tip at the top-left corner), all RGB5A3.
UPackage* MakeGUITexturePackage(FString* Error);
bool WriteGUITexturePackage(const TCHAR* Filename, FString* Error);
