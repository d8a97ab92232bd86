// A camera's perspective between the world and a viewport's pixels: location,
// rotation, horizontal field of view (degrees), near and far planes and the
// viewport's size: the viewport's ScreenToWorld and WorldToScreen project
// through it, from the player's calculated view, without building a scene
// node. Any engine code may use it.
#pragma once

#include "Core/Foundation/MathTypes.h"

struct FCameraProjection {
  FVector Location;
  FRotator Rotation;
  FLOAT FieldOfView;
  FLOAT NearPlane;
  FLOAT FarPlane;
  INT SizeX;
  INT SizeY;

  // The world point's pixel position in X and Y and its distance along the
  // view axis in Z (pixels are square; Y grows downwards).
  FVector Project(const FVector& World) const;
  // The world point on the near plane under the pixel (ScreenX, ScreenY).
  FVector Deproject(FLOAT ScreenX, FLOAT ScreenY) const;
};
