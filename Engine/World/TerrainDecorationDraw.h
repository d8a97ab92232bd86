// The per-copy pieces of terrain decoration drawing: the layer's recorded
// strip, a copy's draw values (view-space matrix, tint and distance fade), the
// wind and blast set-up of a grass copy and its displaced vertices, and the
// sector order keys. Each copy replays the layer's display list with its own
// position matrix and one TEV colour.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/MathTypes.h"
#include "Platform/GX/GD.h"

class ATerrainInfo;
struct FDecoInfo;
struct FDecoSectorInfo;
struct FDecorationLayer;
class UStaticMesh;

// One copy's draw values: the view matrix times the copy's matrix (3 x 4, GX
// layout) and its colour with the fade in alpha.
struct FDecoRenderData {
  FLOAT Matrix[3][4];
  BYTE R, G, B, A;
};

// The decoration pass's globals: they describe the layer and the copy being
// drawn (main thread only).
extern GDLObj* gpCurrDisplayList;
extern INT gCurrDecoShader;
extern FLOAT gViewMtx[4][4];  // used as 3 x 4
extern FVector gCamDir;
extern FLOAT gDecoFadeOffset;  // FadeStartDistance squared
extern FLOAT gDecoFadeScale;   // 1 / ((FadeEndDistance x DecoDistanceScale)^2 - FadeStartDistance^2)
extern FLOAT gBlendFactor;
extern FLOAT gWindScale;
extern FVector gWindVector;
extern FVector gBlast0DirN, gBlast1DirN;
extern FVector gBlast0Perp, gBlast1Perp;
extern FLOAT gBlast0Flutter, gBlast1Flutter;
extern FLOAT gBlast0Knockdown, gBlast1Knockdown;
extern INT IntSortOrder;  // 1 ascending, -1 descending

// Records the layer's mesh as one strip of its whole index buffer into a new
// display list kept in Layer.DisplayList for the rest of the run: 0x98, the
// index count, each index twice (position, texture coordinate), padded to 32
// bytes. A mesh without sections, a first UV stream or indices gets none.
void SetupLayerDisplayList(FDecorationLayer& Layer, UStaticMesh* Mesh);
// The display-list writer's overflow callback: does nothing.
void DisplayListOverflow();

// The copy's draw values seen from ViewOrigin: gViewMtx times its matrix, its
// colour plus Ambient, and alpha 255 up to the fade start falling to 0 at the
// fade end (gDecoFadeOffset, gDecoFadeScale).
FDecoRenderData DecoRenderData(const FDecoInfo& Deco, const FVector& ViewOrigin, const FPlane& Ambient);

// How strongly a grass copy DistSq (squared) from the viewer bends: 1 within
// 1183.2 units, falling to 0 at 1200; below 0 beyond 1200 (not deformed).
FLOAT DecoWindBlend(FLOAT DistSq);
// Sets the wind and blast globals for one copy from g_Wind, g_WindCycles,
// g_BlastFactor and g_BlastEpicenter.
void SetupDecoWind(const FDecoInfo& Deco);
// Writes Mesh's positions displaced by the wind and blast globals (three
// floats each, host order) to Buffer, which holds 12 bytes per vertex.
void AddDecorationToVertexBuffer(const FDecoInfo& Deco, UStaticMesh* Mesh, FLOAT* Buffer);

// Sector i's order key at Distance: the index in the low 16 bits, the
// truncated distance above them (wrapping in 32 bits).
INT DecoSectorKey(INT SectorIndex, FLOAT Distance);
// Sorts Count keys in place, ascending when IntSortOrder is 1, descending when
// it is -1.
void SortDecoSectorKeys(INT* Keys, INT Count);

// The layer mesh's vertex format: indexed positions (floats) and texture
// coordinates (16-bit, through a texture matrix of its first UV stream's
// scale and offset).
void SetupDecoVertexFormat(UStaticMesh* Mesh);
// One copy: its TEV colour, its matrix in position matrix 2, the current
// display list replayed.
void RenderBasicDeco(UStaticMesh* Mesh, const FDecoRenderData& Data);
// One grass copy from its displaced positions in Vertices (a ring block),
// then the mesh's own positions again.
void RenderGrassDeco(UStaticMesh* Mesh, const FDecoRenderData& Data, const FLOAT* Vertices);
// Draws the copies of one layer in one sector of Terrain that face the view
// (gCamDir) within DecoMinDistSq .. DecoMaxDistSq of DecoViewOrigin; grass
// (gCurrDecoShader 1, 2) within 1200 units bends, displaced into the device's
// vertex ring (drawn unbent when the ring has no block).
void RenderDecorationSector(ATerrainInfo* Terrain, const FDecoSectorInfo& Sector, UStaticMesh* Mesh);
