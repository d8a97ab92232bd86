// The terrain actor. Stand-in until the world-content subsystem lands: it has
// no height map yet, so nothing hits it. Engine code may include it.
#pragma once

#include "Engine/Actors/Info.h"

class ATerrainInfo : public AInfo {
  DECLARE_CLASS(ATerrainInfo, AInfo, 0, "Engine")

public:
  virtual ~ATerrainInfo() { ConditionalDestroy(); }

  // Finishes the terrain once its level is loaded (nothing to do yet).
  void PostLevelLoad() {}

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
