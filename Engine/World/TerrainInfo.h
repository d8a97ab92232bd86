// The terrain actor and its sectors. Stand-ins until the world-content
// subsystem lands: a terrain has no height map yet, so nothing hits it and it
// has no sectors to take projections. Engine code may include it.
#pragma once

#include "Engine/Actors/Info.h"

class AProjector;
class FProjectorRenderInfo;

// A square of a terrain's heightmap, QuadsX by QuadsY quads.
class UTerrainSector : public UObject {
  DECLARE_CLASS(UTerrainSector, UObject, 0, "Engine")

public:
  FBox BoundingBox;  // world space
  INT QuadsX = 0, QuadsY = 0;

  virtual ~UTerrainSector() { ConditionalDestroy(); }

  // Builds the projector's static geometry over the sector's triangles in the
  // heightmap rectangle MinX..MaxX, MinY..MaxY (relative to the sector,
  // inclusive). Nothing while the sector has no triangles.
  virtual void AttachProjector(AProjector* Projector, FProjectorRenderInfo* RenderInfo, INT MinX, INT MinY, INT MaxX,
                               INT MaxY) {}
};

class ATerrainInfo : public AInfo {
  DECLARE_CLASS(ATerrainInfo, AInfo, 0, "Engine")

public:
  virtual ~ATerrainInfo() { ConditionalDestroy(); }

  // Finishes the terrain once its level is loaded (nothing to do yet).
  void PostLevelLoad() {}

  // The heightmap's layout: world to heightmap coordinates (one unit a quad),
  // the quads along a sector's side and the sector grid, row after row. The
  // stand-in has no sectors.
  virtual FCoords HeightmapCoords() const { return FCoords(FVector(0.f, 0.f, 0.f)); }
  virtual INT SectorSize() const { return 0; }
  virtual INT SectorsX() const { return 0; }
  virtual INT SectorsY() const { return 0; }
  virtual UTerrainSector* Sector(INT X, INT Y) { return nullptr; }

  // A line, or a box of half-size Extent, swept from Start to End; 0 with
  // Result filled when it hits the terrain. Under TB_HitColor a hit reports
  // the lighting colour there.
  virtual UBOOL LineCheck(FCheckResult& Result, const FVector& End, const FVector& Start, const FVector& Extent,
                          DWORD TraceFlags, UBOOL bDetailed) {
    return 1;
  }
  // 0 with Result filled when the box of half-size Extent at Location
  // overlaps the terrain.
  virtual UBOOL PointCheck(FCheckResult& Result, const FVector& Location, const FVector& Extent,
                           UBOOL bDetailed) {
    return 1;
  }
};
