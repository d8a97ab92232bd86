// The parallax sky zone and the rotation about an arbitrary axis.
#include "Engine/World/ParallaxSkyZoneInfo.h"

#include <cmath>

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"

IMPLEMENT_CLASS(AParallaxSkyZoneInfo)
BEGIN_SCRIPT_LAYOUT(AParallaxSkyZoneInfo)
  SCRIPT_PROPERTY(ParallaxReference, CPF_Edit)
  SCRIPT_PROPERTY(ParallaxAnchor, CPF_Edit)
  SCRIPT_PROPERTY(ParallaxScale, CPF_Edit)
END_SCRIPT_LAYOUT(AParallaxSkyZoneInfo)

void AParallaxSkyZoneInfo::UpdatePosition(const FVector& ViewLocation) {
  // With either marker missing the location stays as it was. At a scale of 0.1, a viewer 500 units
  // from the reference puts the zone 50 units from the anchor.
  if (ParallaxReference && ParallaxAnchor)
    Location = ParallaxAnchor->Location + (ViewLocation - ParallaxReference->Location) * ParallaxScale;
}

FVector ArbitraryRotateVector(FLOAT Angle, const FVector& Axis, const FVector& V) {
  // The matrix below holds for a unit axis, so the length of Axis has no effect.
  const FVector A = Axis.SafeNormal();
  const FLOAT C = std::cos(Angle);
  const FLOAT S = std::sin(Angle);
  const FLOAT T = 1.f - C;
  // A quarter turn about Z has C = 0, S = 1 and T = 1, which takes (1, 0, 0) to (0, 1, 0).
  return FVector((T * A.X * A.X + C) * V.X + (T * A.X * A.Y - A.Z * S) * V.Y + (T * A.X * A.Z + A.Y * S) * V.Z,
                 (T * A.X * A.Y + A.Z * S) * V.X + (T * A.Y * A.Y + C) * V.Y + (T * A.Y * A.Z - A.X * S) * V.Z,
                 (T * A.X * A.Z - A.Y * S) * V.X + (T * A.Y * A.Z + A.X * S) * V.Y + (T * A.Z * A.Z + C) * V.Z);
}
