// The actor's movement operations that spawning, bases and encroachment use,
// until the movement physics lands: each does the least its callers need.
#include "Engine/Actors/Actor.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"

// How far below its cylinder an actor looks for a base.
constexpr FLOAT BaseSearchDepth = 4.f;

void AActor::FindBase() {
  if (!XLevel)
    return;
  FCheckResult Hit(1.f);
  const FVector Extent(CollisionRadius, CollisionRadius, CollisionHeight);
  XLevel->SingleLineCheck(Hit, this, Location - FVector(0.f, 0.f, BaseSearchDepth), Location, TB_WorldGeometry,
                          Extent);
  if (Hit.Actor != Base)
    SetBase(Hit.Actor, Hit.Normal, 1);
}

// One swept move; the slide along what it hits comes with the physics.
UBOOL AActor::moveSmooth(FVector Delta) {
  if (!XLevel)
    return 0;
  FCheckResult Hit(1.f);
  return XLevel->MoveActor(this, Delta, Rotation, Hit);
}
