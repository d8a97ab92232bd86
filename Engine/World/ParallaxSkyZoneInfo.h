// A sky zone whose view point follows the viewer, scaled, so the scenery in
// the sky box shifts a little as the player walks ("ParallaxSkyZoneInfo").
// Engine code may include it.
#pragma once

#include "Engine/Actors/Info.h"

class AParallaxSkyZoneInfo : public ASkyZoneInfo {
  DECLARE_CLASS(AParallaxSkyZoneInfo, ASkyZoneInfo, 0, "Engine")

public:
  AActor* ParallaxReference;  // a marker in the playable level
  AActor* ParallaxAnchor;     // the matching marker inside the sky box
  FLOAT ParallaxScale;        // the share of the viewer's movement the sky follows

  virtual ~AParallaxSkyZoneInfo() { ConditionalDestroy(); }
  // Called by the level render pass before the sky is drawn, with the view
  // origin: with both markers set, the zone's location becomes the anchor's
  // plus the viewer's offset from the reference times ParallaxScale. The
  // location is written directly, without moving the actor in the level.
  virtual void UpdatePosition(const FVector& ViewLocation);
};

// V turned by Angle radians about Axis (right-handed); a zero axis leaves
// V times cos(Angle).
FVector ArbitraryRotateVector(FLOAT Angle, const FVector& Axis, const FVector& V);
