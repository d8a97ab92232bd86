/*
 * Lays out a flat grid of sectors and keeps the projector calls each one receives. MakeSectors has
 * to run first, as it creates the sectors and enters each in both TestSectors and the terrain's
 * Sectors list; ClearAttached then allows a fresh count between steps of a test.
 */
#include "Tests/Support/Engine/TerrainTestDoubles.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Render/Projector.h"

IMPLEMENT_CLASS(UTestTerrainSector)
BEGIN_SCRIPT_LAYOUT(UTestTerrainSector)
  SCRIPT_NATIVE(NumAttached)
END_SCRIPT_LAYOUT(UTestTerrainSector)
IMPLEMENT_CLASS(ATestGridTerrain)
BEGIN_SCRIPT_LAYOUT(ATestGridTerrain)
  SCRIPT_NATIVE(TestSectors)
END_SCRIPT_LAYOUT(ATestGridTerrain)

void UTestTerrainSector::AttachProjector(AProjector* Projector, FProjectorRenderInfo* RenderInfo, INT MinX, INT MinY,
                                         INT MaxX, INT MaxY) {
  // Calls past the fourth are counted but not stored: after six calls NumAttached is 6 and
  // Attached holds the first four.
  if (NumAttached < MaxAttached)
    Attached[NumAttached] = {Projector, RenderInfo, MinX, MinY, MaxX, MaxY, Projector->Rotation};
  NumAttached++;
}

void ATestGridTerrain::MakeSectors(FLOAT InQuad, INT InSize, INT InCountX, INT InCountY) {
  Quad = InQuad;
  SectorSize = InSize;
  CountX = SectorsX = InCountX;
  CountY = SectorsY = InCountY;
  // The axes divide by Quad, which must not be zero: with Quad = 128, world X 512 becomes
  // heightmap X 4.
  ToHeightmap = FCoords(FVector(0.f, 0.f, 0.f), FVector(1.f / Quad, 0.f, 0.f), FVector(0.f, 1.f / Quad, 0.f),
                        FVector(0.f, 0.f, 1.f));
  const INT Size = InSize;
  check(CountX * CountY <= MaxSectors);
  for (INT Y = 0; Y < CountY; Y++)
    for (INT X = 0; X < CountX; X++) {
      UTestTerrainSector* S = (UTestTerrainSector*)StaticConstructObject(UTestTerrainSector::StaticClass(), GetOuter());
      S->QuadsX = S->QuadsY = Size;
      // With Size 4 and Quad 128, the sector at X = 1 covers world X 512 to 1024.
      const FVector Min((FLOAT)(X * Size) * Quad, (FLOAT)(Y * Size) * Quad, 0.f);
      S->BoundingBox = FBox(Min, Min + FVector((FLOAT)Size * Quad, (FLOAT)Size * Quad, 256.f));
      TestSectors[Y * CountX + X] = S;
      Sectors.AddItem(S);
    }
}

void ATestGridTerrain::ClearAttached() {
  for (INT i = 0; i < CountX * CountY; i++) TestSectors[i]->NumAttached = 0;
}
