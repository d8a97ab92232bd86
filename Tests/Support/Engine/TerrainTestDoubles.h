// Terrain doubles for projector tests: a terrain of a grid of sectors laid on
// the plane Z = 0, whose sectors record the projections handed to them.
#pragma once

#include "Engine/World/TerrainInfo.h"

// A sector that records each AttachProjector call, with the projector's aim
// at that moment.
class UTestTerrainSector : public UTerrainSector {
  DECLARE_CLASS(UTestTerrainSector, UTerrainSector, 0, "EngineTest")

public:
  struct FAttached {
    AProjector* Projector;
    FProjectorRenderInfo* RenderInfo;
    INT MinX, MinY, MaxX, MaxY;
    FRotator Aim;
  };
  // The first MaxAttached calls (fixed: test objects are freed without
  // their destructors), and the number of calls.
  static constexpr INT MaxAttached = 4;
  FAttached Attached[MaxAttached];
  INT NumAttached = 0;

  virtual ~UTestTerrainSector() { ConditionalDestroy(); }
  void AttachProjector(AProjector* Projector, FProjectorRenderInfo* RenderInfo, INT MinX, INT MinY, INT MaxX,
                       INT MaxY) override;
};

// A terrain whose heightmap starts at the world origin, Quad units a quad,
// with CountX by CountY sectors of Size by Size quads, each 256 units tall:
// MakeSectors sets the terrain's own members (ToHeightmap, SectorSize,
// SectorsX, SectorsY, Sectors).
class ATestGridTerrain : public ATerrainInfo {
  DECLARE_CLASS(ATestGridTerrain, ATerrainInfo, 0, "EngineTest")

public:
  FLOAT Quad = 1.f;
  INT CountX = 0, CountY = 0;
  static constexpr INT MaxSectors = 16;
  UTestTerrainSector* TestSectors[MaxSectors] = {};

  virtual ~ATestGridTerrain() { ConditionalDestroy(); }
  // Makes the sectors (in the terrain's outer), at most MaxSectors.
  void MakeSectors(FLOAT InQuad, INT InSize, INT InCountX, INT InCountY);
  // Forgets every sector's calls.
  void ClearAttached();
};
