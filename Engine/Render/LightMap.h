// Lighting of BSP light maps at run time: the ambient colour of the map's
// zone plus, for every static light with a visibility bitmap on the map, its
// colour times a per-texel intensity from the smoothed visibility and the
// falloff of the light's effect. The lit texels are kept in GCache, so a map
// is lit again only when evicted or when one of its lights went away.
// The texture side of light maps is declared with the model (Model.h).
// Main thread only. Engine code may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"

class FDynamicLight;
class FLightMap;
class UObject;
struct FBspSurf;
struct FLightBitmap;

// Bases of derived-data ids in GCache.
enum ECacheIDBase : DWORD {
  CID_LightMap = 1,
};

// A GCache id: low word Base + (A << 16) + (B << 8), high word the object's
// index (0 without one).
QWORD MakeCacheID(ECacheIDBase Base, DWORD A, DWORD B, UObject* Object);

// Tables of the light-map illuminator, filled once at start-up.
struct FLightingTables {
  // Falloff by squared distance: F[i] = (1 - 3x^2 + 2x^3) / x with
  // x = sqrt((i + 1) / 4096); F[4095] is 0.
  FLOAT Falloff[4096];
  // Smoothing of four texels from a window of seven visibility bits (bit 1
  // the left neighbour, bits 2 to 5 the four texels, bit 6 the right
  // neighbour): word r holds, in byte c, what texel c gives the output row
  // above (r 0), its own (1) and below (2); word 3 is zero.
  DWORD Smooth[128][4];

  FLightingTables();
};
extern FLightingTables LightingTables;

// The cache item of one light map; its texels and light flags follow it in
// the same item.
struct FCachedLightMap {
  FColor* Texels;   // SizeX x SizeY, row by row
  INT* LightValid;  // per light bitmap: its light is in the texels
  INT SizeX;
  INT SizeY;
  INT NumLights;

  FCachedLightMap(INT InSizeX, INT InSizeY, INT InNumLights);
  // Bytes of an item for these sizes (in 64 bits: sizes from a file may be
  // large; an item past the 32-bit range is not made).
  static QWORD ItemSize(INT SizeX, INT SizeY, INT NumLights);
};

// The smoothed visibility of Bitmap over its rectangle, one byte per texel on
// GSceneMem: rows RowStride x 8 bytes apart when the bitmap has more than one
// row, else all 255 (W x H bytes, W apart). A texel lit with its whole
// neighbourhood smooths to 254.
BYTE* SmoothLightBitmap(FLightBitmap* Bitmap, INT MinX, INT MinY, INT MaxX, INT MaxY);
// The intensity (0 to 255) of Light at every texel of the rectangle, on
// GSceneMem, W x H bytes row by row, by the light's effect.
BYTE* Illuminate(BYTE* Visibility, FBspSurf& Surf, FLightMap* LightMap, FLightBitmap* Bitmap, INT MinX, INT MinY,
                 INT MaxX, INT MaxY, FDynamicLight* Light);
// Adds Light's colour scaled by each intensity to the rectangle's texels
// (SizeX per row), each channel saturating at 255.
void MergeLightMap(BYTE* Intensities, INT MinX, INT MinY, INT MaxX, INT MaxY, FDynamicLight* Light, FColor* Texels,
                   INT SizeX);
