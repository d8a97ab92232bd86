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
  // The editor's view of the brush: its CSG operation (1 add, 2 subtract),
  // its polygon flags, and the outline colour it asks for (BrushColor, used
  // when bColored is set).
  BYTE CsgOper;
  BYTE bColored;
  DWORD PolyFlags;
  FColor BrushColor;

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

class ADecorationList;

class AVolume : public ABrush {
  DECLARE_CLASS(AVolume, ABrush, 0, "Engine")

public:
  AActor* AssociatedActor;  // the actor the volume stands for, or none
  ADecorationList* DecorationList;  // what the volume scatters at play start, or none

  virtual ~AVolume() { ConditionalDestroy(); }
  UBOOL ShouldTrace(AActor* SourceActor, DWORD TraceFlags) override;
  UBOOL IsAVolume() override { return 1; }
  // Volumes take no part in the initial volume membership.
  void SetVolumes() override {}
  void SetVolumes(const TArray<AVolume*>& Volumes) override {}
  // Spawns the decoration list's copies inside the volume (DecorationList.cpp).
  void PostBeginPlay() override;

  // Whether the point lies inside the volume's brush.
  UBOOL Encompasses(const FVector& Point);
  DECLARE_FUNCTION(execEncompasses);
  // Volumes ignore volume-exempt actors.
  UBOOL IsRelevantToThisVolume(AActor* Other) const { return !(Other->ActorFlags3 & bVolumeExempt); }
};

ENGINE_PLAIN_CLASS(ABlockingVolume, AVolume, 0)

// The physics volume's events about one actor or pawn.
typedef AActor_eventOther_Parms APhysicsVolume_eventActorEnteredVolume_Parms;
typedef AActor_eventOther_Parms APhysicsVolume_eventActorLeavingVolume_Parms;
struct APhysicsVolume_eventPawnVolume_Parms {
  APawn* Other;
};
typedef APhysicsVolume_eventPawnVolume_Parms APhysicsVolume_eventPawnEnteredVolume_Parms;
typedef APhysicsVolume_eventPawnVolume_Parms APhysicsVolume_eventPawnLeavingVolume_Parms;

// A volume that governs the movement of what is in it.
class APhysicsVolume : public AVolume {
  DECLARE_CLASS(APhysicsVolume, AVolume, 0x800, "Engine")

public:
  // The script defaults of the movement fields (Engine/Movement/MovementDefaults.cpp).
  void StaticConstructor();
  // The volume's own flag word.
  static constexpr DWORD bPhysicsVolumeFlags_80000000 = 0x80000000u;
  static constexpr DWORD bPhysicsVolumeFlags_40000000 = 0x40000000u;
  static constexpr DWORD bPhysicsVolumeFlags_20000000 = 0x20000000u;
  static constexpr DWORD bPhysicsVolumeFlags_10000000 = 0x10000000u;
  static constexpr DWORD bPhysicsVolumeFlags_08000000 = 0x08000000u;
  static constexpr DWORD bWaterVolume = 0x04000000u;  // the volume holds water
  static constexpr DWORD bLaunchOnLanding = 0x02000000u;  // what lands keeps falling with ZoneVelocity
  static constexpr DWORD bPainCausing = 0x01000000u;      // hurts pawns in it by DamagePerSec

  FVector Gravity;
  INT VolumePriority;  // the higher wins where volumes overlap
  DWORD PhysicsVolumeFlags;
  // Added to a rigid body's own dampings in water, and the share of gravity
  // water cancels (times the body's own buoyancy).
  FLOAT KExtraLinearDamping;
  FLOAT KExtraAngularDamping;
  FLOAT KBuoyancy;
  FVector ZoneVelocity;    // the current that carries what is in the volume
  FLOAT GroundFriction;
  FLOAT TerminalVelocity;  // falling speed limit
  FLOAT FluidFriction;
  FLOAT DamagePerSec;
  UClass* DamageType;
  // The view from inside: with bDistanceFog set it is fogged over the zone's fog.
  static constexpr DWORD bDistanceFog = 0x80000000u;
  DWORD VolumeFogFlags;
  FColor DistanceFogColor;
  FLOAT DistanceFogStart;
  FLOAT DistanceFogEnd;

  virtual ~APhysicsVolume() { ConditionalDestroy(); }
  void SetZone(UBOOL bTest, UBOOL bForceRefresh) override;

  void eventActorEnteredVolume(AActor* Other);
  void eventActorLeavingVolume(AActor* Other);
  void eventPawnEnteredVolume(APawn* Other);
  void eventPawnLeavingVolume(APawn* Other);
  void eventPhysicsChangedFor(AActor* Other);
};

ENGINE_PLAIN_CLASS(ADefaultPhysicsVolume, APhysicsVolume, 0)
// A ladder: a pawn in it climbs along ClimbDir, facing FacingDir.
class ALadderVolume : public APhysicsVolume {
  DECLARE_CLASS(ALadderVolume, APhysicsVolume, 0, "Engine")

public:
  static constexpr DWORD bSkipLadderProbes = 0x80000000u;

  FRotator FacingRotation;  // the rotation a climbing pawn takes
  FVector FacingDir;        // unit direction from the climber into the ladder
  FVector ClimbDir;         // unit direction up the ladder
  DWORD LadderFlags;

  virtual ~ALadderVolume() { ConditionalDestroy(); }
};
// A volume that blocks flagged (visibility) traces beyond a distance.
class AVisBlockingVolume : public AVolume {
  DECLARE_CLASS(AVisBlockingVolume, AVolume, 0, "Engine")

public:
  FLOAT VisBlockMinDistance;  // hits nearer the trace's start than this do not block

  virtual ~AVisBlockingVolume() { ConditionalDestroy(); }
};
