// The primitive base: an actor collides as its cylinder. Also the plain box
// point and line checks, which the collision test doubles build on.
#include "Engine/Movement/Primitive.h"

#include <cmath>

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"

// Supplies the default collision shape: point and line checks on a primitive go to the cylinder of
// the actor that owns it, and the bounds are built from the same radius and height. The checks
// return 1 for a miss and 0 for a hit, with the details in Result. A moving box is handled by
// growing the target by the box's half-size and testing a point or a line against it. The box
// checks follow the same convention but need no actor.
IMPLEMENT_CLASS(UPrimitive)

BEGIN_SCRIPT_LAYOUT(UPrimitive)
  SCRIPT_NATIVE(BoundingSphere)
END_SCRIPT_LAYOUT(UPrimitive)

void UPrimitive::Serialize(FArchive& Ar) {
  UObject::Serialize(Ar);
  // The order of the two bounds is the stored format, so it must not change.
  Ar << BoundingBox << BoundingSphere;
}

UBOOL UPrimitive::PointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent,
                             DWORD ExtraNodeFlags) {
  return CylinderPointCheck(Result, Owner, Location, Extent);
}

UBOOL UPrimitive::LineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                            const FVector& Extent, DWORD ExtraNodeFlags, DWORD TraceFlags) {
  return CylinderLineCheck(Result, Owner, End, Start, Extent);
}

FBox UPrimitive::GetRenderBoundingBox(const AActor* Owner) {
  // Without an owner there is no cylinder, and the stored box is used.
  if (!Owner)
    return BoundingBox;
  // One unit of margin on each side. This box is centred on the origin, while the collision box is
  // placed at the owner's location.
  const FVector E(Owner->CollisionRadius + 1.f, Owner->CollisionRadius + 1.f, Owner->CollisionHeight + 1.f);
  return FBox(-E, E);
}

FSphere UPrimitive::GetRenderBoundingSphere(const AActor* Owner) {
  if (!Owner)
    return BoundingSphere;
  // The distance from the centre to the cylinder's rim: radius 30 and height 40 give 50.
  return FSphere(FVector(0.f, 0.f, 0.f),
                 appSqrt(Owner->CollisionRadius * Owner->CollisionRadius +
                         Owner->CollisionHeight * Owner->CollisionHeight));
}

FBox UPrimitive::GetCollisionBoundingBox(const AActor* Owner) const {
  if (!Owner)
    return BoundingBox;
  const FVector E(Owner->CollisionRadius + 1.f, Owner->CollisionRadius + 1.f, Owner->CollisionHeight + 1.f);
  return FBox(Owner->Location - E, Owner->Location + E);
}

FVector UPrimitive::GetEncroachExtent(AActor* Owner) {
  // The exact size without the margin; the owner must not be null.
  return FVector(Owner->CollisionRadius, Owner->CollisionRadius, Owner->CollisionHeight);
}

FVector UPrimitive::GetEncroachCenter(AActor* Owner) { return Owner->Location; }

UBOOL CylinderPointCheck(FCheckResult& Result, AActor* Owner, const FVector& Location, const FVector& Extent) {
  if (!Owner)
    return 1;
  const FVector& O = Owner->Location;
  const FLOAT H = Owner->CollisionHeight + Extent.Z;
  const FLOAT R = Owner->CollisionRadius + Extent.X;  // only the X half-size widens the radius
  // Both comparisons are strict, so a box that just touches the cylinder is not a hit.
  if (!(Square(O.Z - Location.Z) < Square(H) && Square(O.X - Location.X) + Square(O.Y - Location.Y) < Square(R)))
    return 1;
  Result.Actor = Owner;
  Result.Normal = (Location - O).SafeNormal();
  // Beyond 0.5 either way the contact counts as being on an end cap, otherwise on the side.
  if (Result.Normal.Z < -0.5f || Result.Normal.Z > 0.5f) {
    Result.Location = FVector(Location.X, Location.Y, O.Z - Extent.Z);
  } else {
    const FVector Side = FVector(Result.Normal.X, Result.Normal.Y, 0.f).SafeNormal();
    Result.Location = O - Side * Extent.X + FVector(0.f, 0.f, Location.Z);
  }
  return 0;
}

UBOOL CylinderLineCheck(FCheckResult& Result, AActor* Owner, const FVector& End, const FVector& Start,
                        const FVector& Extent) {
  // Set first, so the early misses report a complete trace.
  Result.Time = 1.f;
  if (!Owner)
    return 1;
  const FVector& O = Owner->Location;
  const FVector E = Extent + FVector(Owner->CollisionRadius, Owner->CollisionRadius, Owner->CollisionHeight);
  for (INT Axis = 0; Axis < 3; Axis++) {
    // If both ends lie beyond the same side, the line cannot cross the cylinder.
    if (Start[Axis] > O[Axis] + E[Axis] && End[Axis] > O[Axis] + E[Axis])
      return 1;
    if (Start[Axis] < O[Axis] - E[Axis] && End[Axis] < O[Axis] - E[Axis])
      return 1;
  }

  // T0 and T1 bound the part of the line inside the cylinder. Caps and side narrow it in turn, and
  // the surface that last raised T0 supplies the normal.
  FLOAT T0 = 0.f, T1 = 1.f;
  const FLOAT Top = O.Z + E.Z, Bottom = O.Z - E.Z;
  const FLOAT Dz = End.Z - Start.Z;
  if (Start.Z > Top && End.Z < Top) {
    // With Top at 50, a line from Z 100 to 0 enters at 0.5.
    const FLOAT T = (Top - Start.Z) / Dz;
    if (T > T0) {
      T0 = T;
      Result.Normal = FVector(0.f, 0.f, 1.f);
    }
  } else if (Start.Z < Top && End.Z > Top) {
    // Starting below the top and ending above it, the line leaves here, which limits the exit
    // only.
    T1 = Min(T1, (Top - Start.Z) / Dz);
  }
  if (Start.Z < Bottom && End.Z > Bottom) {
    const FLOAT T = (Bottom - Start.Z) / Dz;
    if (T > T0) {
      T0 = T;
      Result.Normal = FVector(0.f, 0.f, -1.f);
    }
  } else if (Start.Z > Bottom && End.Z < Bottom) {
    T1 = Min(T1, (Bottom - Start.Z) / Dz);
  }
  if (T0 >= T1)
    return 1;

  // The side's quadratic in double: for a trace thousands of units long its
  // terms dwarf the radius's square, and in float the discriminant of a line
  // through the cylinder came out negative or wrong.
  const DOUBLE X0 = DOUBLE(Start.X) - O.X, Y0 = DOUBLE(Start.Y) - O.Y;
  const DOUBLE Dx = DOUBLE(End.X) - Start.X, Dy = DOUBLE(End.Y) - Start.Y;
  // The squared distance from the axis along the line is A * t * t + B * t + C + radius squared,
  // so the roots are where it meets the side. C is negative when the start is within the radius.
  const DOUBLE A = Dx * Dx + Dy * Dy;
  const DOUBLE B = 2.0 * (X0 * Dx + Y0 * Dy);
  const DOUBLE C = X0 * X0 + Y0 * Y0 - DOUBLE(E.X) * E.X;
  const DOUBLE D = B * B - 4.0 * A * C;

  if (C < 1.f && Start.Z > Bottom && Start.Z < Top) {
    // Starting inside: a hit only when moving inwards.
    if (Dx * X0 + Dy * Y0 < -0.1f) {
      Result.Time = 0.f;
      Result.Location = Start;
      Result.Normal = FVector(FLOAT(X0), FLOAT(Y0), 0.f).SafeNormal();
      Result.Actor = Owner;
      Result.Primitive = nullptr;
      Result.Material = Owner->Skins.Num() ? Owner->Skins(0) : nullptr;
      return 0;
    }
    return 1;
  }
  if (D < 0.f)
    return 1;
  // A vertical line never crosses the side, and dividing by A would fail. Within the radius the
  // caps alone decide.
  if (A < 1e-8) {
    if (C > 0.0)
      return 1;
  } else {
    const DOUBLE S = sqrt(D);
    // The larger root is where the line leaves the side, the smaller one where it enters.
    T1 = Min(T1, FLOAT((S - B) / (2.0 * A)));
    const FLOAT T = FLOAT((-B - S) / (2.0 * A));
    if (T > T0) {
      T0 = T;
      const FVector P = Start + (End - Start) * T0 - O;
      Result.Normal = FVector(P.X, P.Y, 0.f).SafeNormal();
    }
    if (T0 >= T1)
      return 1;
  }
  Result.Time = Clamp(T0 - 0.001f, 0.f, 1.f);
  Result.Location = Start + (End - Start) * Result.Time;
  Result.Actor = Owner;
  Result.Primitive = nullptr;
  return 0;
}

UBOOL BoxPointCheck(FCheckResult& Result, const FBox& Box, const FVector& Location, const FVector& Extent) {
  if (!Box.IsValid)
    return 1;
  for (INT Axis = 0; Axis < 3; Axis++)
    if (Location[Axis] + Extent[Axis] < Box.Min[Axis] || Location[Axis] - Extent[Axis] > Box.Max[Axis])
      return 1;
  FVector Center, Half;
  Box.GetCenterAndExtents(Center, Half);
  // Points from the box's centre to the tested point, so it is not a face normal.
  Result.Normal = (Location - Center).SafeNormal();
  Result.Location = Location;
  return 0;
}

UBOOL BoxLineCheck(FCheckResult& Result, const FBox& Box, const FVector& End, const FVector& Start,
                   const FVector& Extent) {
  Result.Time = 1.f;
  if (!Box.IsValid)
    return 1;
  const FVector Lo = Box.Min - Extent, Hi = Box.Max + Extent;
  const FVector Dir = End - Start;
  FLOAT T0 = 0.f, T1 = 1.f;
  FVector Normal(0.f, 0.f, 0.f);
  UBOOL bInside = 1;
  for (INT Axis = 0; Axis < 3; Axis++) {
    if (Start[Axis] < Lo[Axis] || Start[Axis] > Hi[Axis])
      bInside = 0;
    // A line parallel to these faces would divide by zero. It either misses outright or is not
    // limited by this axis.
    if (Dir[Axis] == 0.f) {
      if (Start[Axis] < Lo[Axis] || Start[Axis] > Hi[Axis])
        return 1;
      continue;
    }
    FLOAT Enter = (Lo[Axis] - Start[Axis]) / Dir[Axis];
    FLOAT Leave = (Hi[Axis] - Start[Axis]) / Dir[Axis];
    FLOAT Side = -1.f;
    // Moving down the axis meets the high face first. With faces at 10 and 20, a line from 30 to 0
    // gives 0.67 and 0.33; swapped, it enters at 0.33 with the normal pointing up the axis.
    if (Enter > Leave) {
      Exchange(Enter, Leave);
      Side = 1.f;
    }
    // The line is inside only once it has entered on all three axes, so the latest entry names the
    // face that was hit.
    if (Enter > T0) {
      T0 = Enter;
      Normal = FVector(0.f, 0.f, 0.f);
      Normal[Axis] = Side;
    }
    T1 = Min(T1, Leave);
    // A box behind the start has a negative exit and ends here too.
    if (T1 < T0)
      return 1;
  }
  if (bInside) {
    // Starting inside the box: an immediate hit against the way in.
    Result.Time = 0.f;
    Result.Location = Start;
    Result.Normal = (-Dir).SafeNormal();
    return 0;
  }
  Result.Time = Clamp(T0 - 0.001f, 0.f, 1.f);
  Result.Location = Start + Dir * Result.Time;
  Result.Normal = Normal;
  return 0;
}
