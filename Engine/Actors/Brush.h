// Brushes and volumes. Engine code may include it.
#pragma once

#include "Engine/Actors/Actor.h"

class ABrush : public AActor {
  DECLARE_CLASS(ABrush, AActor, 0, "Engine")

public:
  // The brush's three scale records: the main scale, the post scale and the
  // temporary scale; the first two are copied between brushes.
  FScale MainScale;
  FScale PostScale;
  FScale TempScale;

  virtual ~ABrush() { ConditionalDestroy(); }

  void PostEditChange() override;
  FCoords ToLocal() const override;
  FCoords ToWorld() const override;
  UPrimitive* GetPrimitive() override;
  UBOOL IsABrush() override { return 1; }
  // Operations ABrush adds.
  virtual void CopyPosRotScaleFrom(ABrush* Other);
  virtual void InitPosRotScale();
};

class AVolume : public ABrush {
  DECLARE_CLASS(AVolume, ABrush, 0, "Engine")

public:
  AActor* AssociatedActor;  // the actor the volume stands for, or none

  virtual ~AVolume() { ConditionalDestroy(); }
  UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
  UBOOL IsAVolume() override { return 1; }

  // Whether the point lies inside the volume's brush.
  UBOOL Encompasses(const FVector& Point);
  // Volumes ignore volume-exempt actors.
  UBOOL IsRelevantToThisVolume(AActor* Other) const { return !(Other->ActorFlags3 & bVolumeExempt); }
};

ENGINE_PLAIN_CLASS(ABlockingVolume, AVolume, 0)
ENGINE_PLAIN_CLASS(APhysicsVolume, AVolume, 0x800)
ENGINE_PLAIN_CLASS(ADefaultPhysicsVolume, APhysicsVolume, 0)
ENGINE_PLAIN_CLASS(ALadderVolume, APhysicsVolume, 0)
ENGINE_PLAIN_CLASS(AVisBlockingVolume, AVolume, 0)
