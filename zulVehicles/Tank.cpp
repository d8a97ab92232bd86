// The tank: registration, track speeds, wheel spin, splashes and its path
// rules.
#include "zulVehicles/Tank.h"

#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/Random.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Physics/SVehicleParts.h"

// Binds the tank's fields to script and supplies its frame update and path rules. Tick runs the
// base frame first, then turns each repulsor's movement since the last frame into a mean speed per
// side, derives wheel spin from that and tests the splash thrusters for water. TrackWheels,
// Thrusters and RepulsorList are matched by index, so reordering one misassigns sides and
// splashes. The path overrides filter nodes by flag and hand the tank's limits to a shared reach
// test.
BEGIN_SCRIPT_STRUCT(FThruster, "Thruster")
  SCRIPT_BOOL(ThrusterFlags, bSplash, FThruster::bSplash, 0)
  SCRIPT_PROPERTY(NextSplashTime, 0)
  SCRIPT_PROPERTY(BoneName, 0)
END_SCRIPT_STRUCT(FThruster)
BEGIN_SCRIPT_STRUCT(FTrackWheel, "TrackWheel")
  SCRIPT_PROPERTY(Side, 0)
  SCRIPT_PROPERTY(OldLocation, 0)
  SCRIPT_PROPERTY(BoneName, 0)
END_SCRIPT_STRUCT(FTrackWheel)

IMPLEMENT_CLASS(ATank)
SCRIPT_STRUCT_HOME(FThruster, ATank)
SCRIPT_STRUCT_HOME(FTrackWheel, ATank)

BEGIN_SCRIPT_LAYOUT(ATank)
  SCRIPT_PROPERTY(Thrusters, 0)
  SCRIPT_PROPERTY(TrackWheels, 0)
  SCRIPT_PROPERTY(LeftWheelCount, 0)
  SCRIPT_PROPERTY(RightWheelCount, 0)
  SCRIPT_PROPERTY(SplashClass, 0)
  SCRIPT_PROPERTY(LastWaterTime, 0)
  SCRIPT_PROPERTY(TankName, 0)
  SCRIPT_FIXED_ARRAY(TrackSpeed, 0)
  SCRIPT_PROPERTY(TurretMessage, 0)
  SCRIPT_PROPERTY(GunMessage, 0)
  SCRIPT_PROPERTY(TrackBoneNames, 0)
END_SCRIPT_LAYOUT(ATank)

FNativeEntry GzulVehiclesATankNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulVehicles, ATank)

UBOOL ATank::Tick(FLOAT DeltaTime, INT TickType) {
  const UBOOL Result = AzulTreadCraft::Tick(DeltaTime, TickType);
  if (!Result)
    return 0;
  // Cleared before the parameter check: the loop below accumulates into these sums, and a tank
  // without usable parameters then reads 0 instead of last frame's speed.
  TrackSpeed[0] = TrackSpeed[1] = 0.f;
  // Parameters of another class, or none, are a data error: no track or
  // splash pass then.
  UKineticParams* Params = Cast<UKineticParams>(RigidBodyParams);
  if (!Params)
    return Result;
  const FVector Forward = LocalToWorld().TransformNormal(FVector(1, 0, 0)).SafeNormal();
  for (INT i = 0; i < TrackWheels.Num() && i < Params->RepulsorList.Num(); i++) {
    AKRepulsor* Repulsor = Params->RepulsorList(i);
    if (!Repulsor)
      continue;
    FTrackWheel& Track = TrackWheels(i);
    const FVector Moved = Repulsor->Location - Track.OldLocation;
    // The dot product keeps only movement along the hull: 10 units forward in 0.05 s adds 200, a
    // pure sideways slide adds 0. The side test keeps the index inside the two-element array.
    if (DeltaTime > 0.f && (Track.Side == 0 || Track.Side == 1))
      TrackSpeed[Track.Side] += (Moved | Forward) / DeltaTime;
    Track.OldLocation = Repulsor->Location;
  }
  // A side without wheels keeps speed 0.
  TrackSpeed[0] = LeftWheelCount ? TrackSpeed[0] / LeftWheelCount : 0.f;
  TrackSpeed[1] = RightWheelCount ? TrackSpeed[1] / RightWheelCount : 0.f;
  for (INT i = 0; i < Wheels.Num(); i++) {
    USVehicleWheel* Wheel = Wheels(i);
    // Even wheel indices take the left track and odd ones the right. Speed over radius gives
    // radians per second: 200 with radius 40 spins at 5.
    if (Wheel && Wheel->TyreRadius != 0.f)
      Wheel->SpinRate = TrackSpeed[i & 1] / Wheel->TyreRadius;
  }

  // Splashes from thrusters in water.
  if (!XLevel || !LevelInfo)
    return Result;
  const FLOAT Horizontal = Velocity.Size2D();
  for (INT i = 0; i < Thrusters.Num() && i < Params->RepulsorList.Num(); i++) {
    AKRepulsor* Repulsor = Params->RepulsorList(i);
    if (!(Thrusters(i).ThrusterFlags & FThruster::bSplash) || !Repulsor)
      continue;
    FCheckResult Hit;
    // Traces from the repulsor to 100 units below it, against volumes only.
    XLevel->SingleLineCheck(Hit, this, Repulsor->Location - FVector(0, 0, 100.f), Repulsor->Location, TB_Volumes);
    APhysicsVolume* Water = Cast<APhysicsVolume>(Hit.Actor);
    if (!Water || !(Water->PhysicsVolumeFlags & APhysicsVolume::bWaterVolume))
      continue;
    const FLOAT T = Now();
    LastWaterTime = T;
    if (Horizontal > 100.f && Thrusters(i).NextSplashTime < T) {
      XLevel->SpawnActor(SplashClass, NAME_None, Hit.Location, Rotation);
      // The next splash comes 1.575 to 1.775 seconds later.
      Thrusters(i).NextSplashTime = T + 1.575f + 0.2f * appFrand();
      // Later thrusters wait too, so one tank's splashes do not repeat together.
      for (INT j = i + 1; j < Thrusters.Num(); j++)
        if (Thrusters(j).NextSplashTime < T)
          Thrusters(j).NextSplashTime = T + 1.575f + 0.1f * appFrand();
    }
  }
  return Result;
}

UBOOL ATank::RejectPathEarly(UActorLite* Node) {
  if (!Node)
    return 0;
  // Both node forms carry their own flag word, so each is tested separately; other kinds are
  // rejected, while null is not.
  if (UNavigationPointLite* Lite = Cast<UNavigationPointLite>(Node))
    return !(Lite->NavFlags & UNavigationPointLite::bTankNode);
  if (ANavigationPoint* Point = Cast<ANavigationPoint>(Node))
    return !(Point->NavFlags & ANavigationPoint::bTankNode);
  return 1;
}

INT ATank::actorReachable(UActorLite* Goal, UBOOL bKnowVisible, UBOOL bNoAnchorCheck) {
  FVector Dest;
  // The range is squared: 1000000 means 1000 units. A negative answer means undecided, and
  // Reachable then settles it using Dest.
  const INT Answer =
      actorReachableAs(Goal, bKnowVisible, bNoAnchorCheck, FReachBody{VehicleRadius, VehicleHeight, 1, 1000000.f}, Dest);
  return Answer >= 0 ? Answer : Reachable(Dest, Goal);
}
