// The script defaults of the movement fields, written into the default
// objects of the engine's own classes (the script-package tool copies them
// into Engine.u). The game's classes bring values of their own; these make a
// plain engine actor, pawn or volume move sensibly: gravity pulls, falling has
// a speed limit, the ground brakes, speed factors start neutral, and only what
// leaves the world cube falls out of it. The actor's Mass (100) is set with
// its other class defaults in Actor.cpp.
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"

namespace {

// The lower face of the world cube (262144 units from the origin).
constexpr FLOAT WorldFloor = -262144.f;

}  // namespace

void AZoneInfo::StaticConstructor() {
  KillZ = WorldFloor;
  ParticleTint = FColor(255, 255, 255, 255);  // not a movement field: a zone tints its particles white
}

void APhysicsVolume::StaticConstructor() {
  Gravity = FVector(0.f, 0.f, -950.f);
  GroundFriction = 8.f;
  TerminalVelocity = 4000.f;
  FluidFriction = 0.3f;
}

void APawn::StaticConstructor() {
  GroundSpeed = 600.f;
  WaterSpeed = 300.f;
  AirSpeed = 600.f;
  LadderSpeed = 200.f;
  AccelRate = 2048.f;
  AirControl = 0.05f;
  WalkingPct = 0.5f;
  CrouchedPct = 0.5f;
  TargetSpeedScale = 1.f;
  MaxSpeedScale = 1.f;  // every latent move starts at this fraction of top speed
  StrafeSpeedScale = 1.f;
  BackwardSpeedScale = 1.f;
  SpeedScale = 1.f;
  SpeedLimitScale = 1.f;
  BrakingFactor = 1.f;
  HeadScale = 1.f;  // not a movement field: the pawn's one other default
}
