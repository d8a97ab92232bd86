/*
 * Converts between world points and viewport pixels. Both directions take their axes from the
 * rotation matrix and share one pixel scale, so they undo each other on the near plane.
 */
#include "Engine/Render/CameraProjection.h"

#include <cmath>

namespace {

// Half the viewport's width over the tangent of half the field of view: the
// pixels a unit of sideways offset covers at unit distance.
FLOAT PixelsPerUnit(const FCameraProjection& Camera) {
  // A width of 640 at 90 degrees gives 320 / tan(45) = 320.
  const DOUBLE HalfAngle = Camera.FieldOfView * 0.5 * 3.14159265358979323846 / 180.0;
  return (FLOAT)(Camera.SizeX * 0.5 / std::tan(HalfAngle));
}

}  // namespace

FVector FCameraProjection::Project(const FVector& World) const {
  const FRotationMatrix Axes(Rotation);
  const FVector Offset = World - Location;
  const FVector Forward(Axes.M[0][0], Axes.M[0][1], Axes.M[0][2]);
  const FVector Right(Axes.M[1][0], Axes.M[1][1], Axes.M[1][2]);
  const FVector Up(Axes.M[2][0], Axes.M[2][1], Axes.M[2][2]);
  const FLOAT Depth = Offset | Forward;
  // A point at zero depth lands on the viewport's centre. Behind the camera the scale is negative
  // and mirrors the position, so callers must check Z.
  const FLOAT Scale = Depth != 0.f ? PixelsPerUnit(*this) / Depth : 0.f;
  return FVector(SizeX * 0.5f + (Offset | Right) * Scale, SizeY * 0.5f - (Offset | Up) * Scale, Depth);
}

FVector FCameraProjection::Deproject(FLOAT ScreenX, FLOAT ScreenY) const {
  const FRotationMatrix Axes(Rotation);
  const FVector Forward(Axes.M[0][0], Axes.M[0][1], Axes.M[0][2]);
  const FVector Right(Axes.M[1][0], Axes.M[1][1], Axes.M[1][2]);
  const FVector Up(Axes.M[2][0], Axes.M[2][1], Axes.M[2][2]);
  // World units per pixel at the near plane, the inverse of Project's scale there.
  const FLOAT Scale = NearPlane / PixelsPerUnit(*this);
  return Location + Forward * NearPlane + Right * ((ScreenX - SizeX * 0.5f) * Scale) +
         Up * ((SizeY * 0.5f - ScreenY) * Scale);
}
