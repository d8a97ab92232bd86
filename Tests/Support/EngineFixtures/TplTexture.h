// A texture whose mip 0 is a TPL file made in memory, as the glyph cache and
// the GX back end read them. Needs no GoogleTest.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/Name.h"

class UObject;
class UTexture;
struct FTextureDesc;

// Name in Outer with object flags Flags: Width x Height texels in GX format
// Format, every texel Color, TPL-native, one mip.
UTexture* MakeTplTexture(UObject* Outer, FName Name, DWORD Flags, INT Width, INT Height, DWORD Format, FColor Color);

// Name in Outer with object flags Flags, holding what Desc describes: its
// format, sizes and size bits, each mip's bits, sizes and bytes in memory;
// null when it cannot be made.
UTexture* MakeDescTexture(UObject* Outer, FName Name, DWORD Flags, const FTextureDesc& Desc);
