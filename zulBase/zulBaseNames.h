// The names of the script events and functions that the zulBase package's
// native code raises: one FName global ZULBASE_<Name> each, empty until the
// first call of zulBase_RegisterNames. Natives and native routines of the
// package call it at entry; any game code may read the names afterwards.
#pragma once

#include "Core/Foundation/Name.h"

#define ZULBASE_NAMES                     \
  ZULBASE_NAME(Approaching)               \
  ZULBASE_NAME(CanBeAttackedBy)           \
  ZULBASE_NAME(CanBeMeleed)               \
  ZULBASE_NAME(ClaimNavPoint)             \
  ZULBASE_NAME(ControllerCoverPointStolen) \
  ZULBASE_NAME(CoverPointStolen)          \
  ZULBASE_NAME(DrivingStatusChanged)      \
  ZULBASE_NAME(FireWeaponBurst)           \
  ZULBASE_NAME(GetCamActorCentroid)       \
  ZULBASE_NAME(GetDefaultHealth)          \
  ZULBASE_NAME(GetLastVantagePoint)       \
  ZULBASE_NAME(GetUnitTypeName)           \
  ZULBASE_NAME(HandleBulletImpact)        \
  ZULBASE_NAME(IShotAtYou)                \
  ZULBASE_NAME(IsCoveredAtThisNode)       \
  ZULBASE_NAME(IsCoveredFrom)             \
  ZULBASE_NAME(IsFiringFromCover)         \
  ZULBASE_NAME(IsZoomed)                  \
  ZULBASE_NAME(Jumping)                   \
  ZULBASE_NAME(KDriverLeave)              \
  ZULBASE_NAME(MemberSurprisedByAttacker) \
  ZULBASE_NAME(NavigationPointStolen)     \
  ZULBASE_NAME(NeedsFlip)                 \
  ZULBASE_NAME(PawnUnClaimNavPoint)       \
  ZULBASE_NAME(PlayBulletImpactSound)     \
  ZULBASE_NAME(PlayGrenadeBounceSound)    \
  ZULBASE_NAME(PlayMeleeImpactSound)      \
  ZULBASE_NAME(ReallyPlaySpeech)          \
  ZULBASE_NAME(RejectDamageRequest)       \
  ZULBASE_NAME(RenderOrbOverlays)         \
  ZULBASE_NAME(SVehicleUpdateParams)      \
  ZULBASE_NAME(ServerSetFieldPromoteAutochoose) \
  ZULBASE_NAME(SetMyRecentlyTouchedNavPoint) \
  ZULBASE_NAME(SetWheelsScale)            \
  ZULBASE_NAME(Stalled)                   \
  ZULBASE_NAME(StopSpeech)                \
  ZULBASE_NAME(TargetIsInMyConeOfFire)    \
  ZULBASE_NAME(TeamChanged)               \
  ZULBASE_NAME(TestForUseTarget)          \
  ZULBASE_NAME(Tick)                      \
  ZULBASE_NAME(UnClaimNavPoint)           \
  ZULBASE_NAME(UnStalled)                 \
  ZULBASE_NAME(UpdateVehicle)             \
  ZULBASE_NAME(VantagePointStolen)        \
  ZULBASE_NAME(VehicleDestroyed)          \
  ZULBASE_NAME(VehicleLocked)             \
  ZULBASE_NAME(VehiclePossessed)          \
  ZULBASE_NAME(VehicleStateReceived)      \
  ZULBASE_NAME(VehicleUnPossessed)        \
  ZULBASE_NAME(zulStartDriving)           \
  ZULBASE_NAME(zulStopDriving)

#define ZULBASE_NAME(Name) extern FName ZULBASE_##Name;
ZULBASE_NAMES
#undef ZULBASE_NAME

enum { ZULBASE_NAME_COUNT = 51 };

// How many times zulBase_RegisterNames ran.
extern INT GzulBaseRegisterNamesCount;

// Makes the name globals valid: the first call finds or adds each name, marks
// it permanent and stores it; every later call only counts.
void zulBase_RegisterNames();
