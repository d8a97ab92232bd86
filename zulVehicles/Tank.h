// The game's tank (package "zulVehicles"): a tracked vehicle that measures
// each track's speed from its repulsors, spins its track wheels to match,
// throws water splashes from its thrusters, and gives the path finder its
// own reachability rules (tank-only navigation points, edges from the
// anchor tested without size, a longer reach). Main thread only; the tank
// controllers of zulAI drive it through AzulVehicle's inputs.
#pragma once

#include "zulBase/zulTreadCraft.h"

// One thruster: whether it throws splashes, and when it may next.
struct FThruster {
  static constexpr DWORD bSplash = 0x80000000u;
  DWORD ThrusterFlags;
  FLOAT NextSplashTime;  // level seconds
  FName BoneName;
};

// One track wheel: its side (0 left, 1 right) and its repulsor's location at
// the previous frame.
struct FTrackWheel {
  INT Side;
  FVector OldLocation;
  FName BoneName;
};

class ATank : public AzulTreadCraft {
  DECLARE_CLASS(ATank, AzulTreadCraft, 0x4, "zulVehicles")

public:
  TArrayNoInit<FThruster> Thrusters;      // per repulsor
  TArrayNoInit<FTrackWheel> TrackWheels;  // per repulsor
  INT LeftWheelCount;
  INT RightWheelCount;
  UClass* SplashClass;  // spawned as a water splash
  FLOAT LastWaterTime;  // level time of the last splash check in water
  FStringNoInit TankName;
  FLOAT TrackSpeed[2];  // average forward speed of the left and right track
  FStringNoInit TurretMessage;
  FStringNoInit GunMessage;
  TArrayNoInit<FName> TrackBoneNames;

  virtual ~ATank() { ConditionalDestroy(); }

  // The tracked vehicle's frame, then track speeds, wheel spin and splashes.
  UBOOL Tick(FLOAT DeltaTime, INT TickType) override;
  // The pawn's test for the vehicle's extents, edges from the anchor without
  // size, 1000 units to a node, and the vehicle's own final test.
  INT actorReachable(UActorLite* Goal, UBOOL bKnowVisible = 0, UBOOL bNoAnchorCheck = 0) override;
  // Rejects every node without the tank-path flag.
  UBOOL RejectPathEarly(UActorLite* Node) override;
  INT calcMoveFlags() override { return AzulTreadCraft::calcMoveFlags(); }
};

extern FNativeEntry GzulVehiclesATankNatives[];
DECLARE_NATIVE_LOOKUP(zulVehicles, ATank)
