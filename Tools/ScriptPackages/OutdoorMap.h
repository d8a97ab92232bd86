// The sample disc's outdoor map "DiscOutdoorMap" and its texture package
// "DiscOutdoor". The map is one large room (X -512..3072, Y -2048..2048, Z
// -768..768, zone 1) beside a sky room (X 4096..7680, zone 2), and the main
// room's zone info "ZoneInfo0" has the terrain flag, and in
// front of the player's place (the origin, looking along +X) the terrain
// "TerrainInfo0": 33 x 33 points 64 units apart around (1300, 0, -400),
// sectors of 16 quads, flat but for a hill at grid (24, 24), of two layers:
// grass everywhere and rock painted by an I8 map in a disc round grid
// (16, 10), with a hole of 3 x 4 quads (grid quads 6..8 by 14..17) through
// which the room's floor shows. The tracer DiscTest.DiscOutdoorTracer stands
// at the origin and traces down onto the flat grass at (788, 512).
//
// DiscOutdoor holds the terrain's data and paint:
//   Heights      33 x 33 G16 heights (low byte first)
//   Grass, Rock  64 x 64 RGB565 checks of green and of blue-grey, with mips
//   GrassCover   33 x 33 I8, all 255 (the base layer covers everything)
//   RockCover    33 x 33 I8, 255 inside the rock's disc, 0 outside
//   GrassDensity, PebbleDensity
//                33 x 33 I8, 255 in the decoration layers' patches
//   Blade        16 x 16 RGB5A3, yellow-green blades with see-through gaps
//   Pebble, Stone, Wood, Snow
//                RGB565 checks of pale grey, sandstone, brown, violet
//   Ripples      32 x 32 RGB565 checks of yellow and dark brown, drawn into
//                the water's texture (its red and green)
//   Cable        8 x 8 RGB565 near-black, the wires' colour
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/String.h"

class FModelBuilder;
class UClass;
class UPackage;

// Builds "DiscOutdoor" in memory (the engine's classes registered); null with
// Error when it cannot.
UPackage* MakeOutdoorPackage(FString* Error);
// Builds it and saves it with SavePackage to Filename (through GFileManager).
bool WriteOutdoorPackage(const TCHAR* Filename, FString* Error);

// The outdoor map's one room.
FModelBuilder OutdoorRoom();

// Adds to Map, whose level "MyLevel" has OutdoorRoom's model, the zone info and
// the terrain ("DiscOutdoor" in memory). False with Error when it cannot.
bool AddOutdoorTerrain(UPackage* Map, FString* Error);

// Adds to Map, after AddOutdoorTerrain, what dresses it, all in the player's
// view: the terrain's decoration layers (grass tufts, DiscWorld.Grass, in a
// patch ahead and right; pebbles, DiscWorld.Pebble, ahead and left); a
// volume over the flat grass right of the hole whose decoration list
// scatters three DiscWorld.Rock copies at play start; two poles
// (DiscWorld.Pole) across the view at X 1700 with a wire manager drawing two
// wires between them (DiscWorld.WireShader); a water surface
// (DiscWorld.Water, its texture drawn from DiscWorld.RippleShader) on the far left; and the
// parallax sky: the main room's ceiling has the sky flag and its zone info
// names the sky room's zone info, which looks at DiscWorld.Mountain. False
// with Error when it cannot.
bool AddOutdoorDressing(UPackage* Map, FString* Error);

// Stands Map's soldier (PawnClass's first, which the outdoor map's game gives
// its player) on the top of the unseen steps, facing +X with its eyes at the
// origin. False with Error when the map has none.
bool AddOutdoorStart(UPackage* Map, UClass* PawnClass, FString* Error);

// The unseen steps: kOutdoorSteps boxes, the first (under the player's
// place) topped at kOutdoorStartFloor, each next one kOutdoorStepDrop lower,
// the last ending at the terrain's near edge 32 units above its grass.
inline constexpr INT kOutdoorSteps = 11;
inline constexpr FLOAT kOutdoorStartFloor = -77.85f, kOutdoorStepDrop = 29.f;
// How far above a floor a walking pawn comes to rest.
inline constexpr FLOAT kOutdoorRestGap = 5.85f;

// The main room's ceiling, which opens on the sky.
inline constexpr FLOAT kOutdoorCeiling = 768.f;

// Where the tracer's line meets the terrain's flat grass: (788, 512) at the
// terrain's height -400.
inline constexpr FLOAT kOutdoorTraceX = 788.f, kOutdoorTraceY = 512.f;
