#include "Engine/Render/RenderStandIns.h"

#include "Engine/Actors/Actor.h"

FDynamicActor::FDynamicActor(AActor* InActor)
    : Actor(InActor),
      Revision(InActor ? InActor->RenderRevision - 1 : 0),
      BoundingBox(0),
      LeafBox(0),
      AmbientColor(0, 0, 0, 0),
      ZoneAmbientColor(0.f, 0.f, 0.f) {
  Update();
}

void FDynamicActor::Update() {
  if (!Actor)
    return;
  // The actor's cylinder box at its location; the renderer's own bounds of
  // meshes and brushes replace it.
  const FVector E(Actor->CollisionRadius + 1.f, Actor->CollisionRadius + 1.f, Actor->CollisionHeight + 1.f);
  BoundingBox = FBox(Actor->Location - E, Actor->Location + E);
}

