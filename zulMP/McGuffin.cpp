// The carry-the-object classes: registration, script tables, natives and the
// beacons' answers.
#include "zulMP/McGuffin.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"

// Only the two beacons have native tables and lookups below; the holder and the victory condition
// give the script data fields alone.
IMPLEMENT_CLASS(AzulMcGuffinBeaconOwner)
IMPLEMENT_CLASS(AzulMcGuffinVictoryCondition)
IMPLEMENT_CLASS(AzulMcGuffinBeacon)
IMPLEMENT_CLASS(AzulMcGuffinDestinationBeacon)

BEGIN_SCRIPT_LAYOUT(AzulMcGuffinBeaconOwner)
  SCRIPT_PROPERTY(McGuffinState, 0)
  SCRIPT_PROPERTY(Carrier, 0)
END_SCRIPT_LAYOUT(AzulMcGuffinBeaconOwner)
BEGIN_SCRIPT_LAYOUT(AzulMcGuffinVictoryCondition)
  SCRIPT_BOOL(VisibilityFlags, bShowLooseToAll, ThisClass::bShowLooseToAll, 0)
  SCRIPT_BOOL(VisibilityFlags, bShowCarriedToAll, ThisClass::bShowCarriedToAll, 0)
  SCRIPT_BOOL(VisibilityFlags, bShowHomeToTeam1, ThisClass::bShowHomeToTeam1, 0)
  SCRIPT_BOOL(VisibilityFlags, bShowHomeToTeam2, ThisClass::bShowHomeToTeam2, 0)
  SCRIPT_BOOL(VisibilityFlags, bShowNeutralToTeam1, ThisClass::bShowNeutralToTeam1, 0)
  SCRIPT_BOOL(VisibilityFlags, bShowNeutralToTeam2, ThisClass::bShowNeutralToTeam2, 0)
  SCRIPT_PROPERTY(McGuffinLocations, 0)
END_SCRIPT_LAYOUT(AzulMcGuffinVictoryCondition)
BEGIN_SCRIPT_LAYOUT(AzulMcGuffinBeacon)
  SCRIPT_PROPERTY(McGuffinBeaconIndex, 0)
  SCRIPT_PROPERTY(McGuffinOwner, 0)
  SCRIPT_PROPERTY(McGuffinRules, 0)
  SCRIPT_BOOL(TeamFlags, bVisibleToTeam1, ThisClass::bVisibleToTeam1, 0)
  SCRIPT_BOOL(TeamFlags, bVisibleToTeam2, ThisClass::bVisibleToTeam2, 0)
  SCRIPT_PROPERTY(CarriedFriendColor, 0)
  SCRIPT_PROPERTY(CarriedFoeColor, 0)
  SCRIPT_PROPERTY(LooseFriendColor, 0)
  SCRIPT_PROPERTY(LooseFoeColor, 0)
  SCRIPT_PROPERTY(HomeColor, 0)
  SCRIPT_PROPERTY(LooseNeutralColor, 0)
END_SCRIPT_LAYOUT(AzulMcGuffinBeacon)
BEGIN_SCRIPT_LAYOUT(AzulMcGuffinDestinationBeacon)
  SCRIPT_PROPERTY(DestinationState, 0)
  SCRIPT_PROPERTY(DestinationColor0, 0)
  SCRIPT_PROPERTY(DestinationColor1, 0)
END_SCRIPT_LAYOUT(AzulMcGuffinDestinationBeacon)

SCRIPT_BEACON_QUERIES(AzulMcGuffinBeacon)
SCRIPT_BEACON_QUERY(AzulMcGuffinDestinationBeacon, GetMarkerColorForPlayer, PC, SCRIPT_RETURN)

// The natives are the beacon base's: each calls the virtual operation, so
// these classes' overrides answer.
FNativeEntry GzulMPAzulMcGuffinBeaconNatives[] = {
    MAP_NATIVE(AzulMcGuffinBeacon, execFindClosestWaypoint)
    MAP_NATIVE(AzulMcGuffinBeacon, execVisibleToPlayer)
    MAP_NATIVE(AzulMcGuffinBeacon, execGetLocationForPlayer)
    MAP_NATIVE(AzulMcGuffinBeacon, execGetMarkerColorForPlayer)
    {nullptr, nullptr},
};
// The lookup finds a native by its name in the table above, which the null pair ends, so new
// entries go before that pair.
IMPLEMENT_NATIVE_LOOKUP(zulMP, AzulMcGuffinBeacon)
FNativeEntry GzulMPAzulMcGuffinDestinationBeaconNatives[] = {
    MAP_NATIVE(AzulMcGuffinDestinationBeacon, execGetMarkerColorForPlayer)
    {nullptr, nullptr},
};
// The destination beacon overrides the marker colour query alone, hence a table of one entry.
IMPLEMENT_NATIVE_LOOKUP(zulMP, AzulMcGuffinDestinationBeacon)
IMPLEMENT_FUNCTION(AzulMcGuffinBeacon, -1, execFindClosestWaypoint)
IMPLEMENT_FUNCTION(AzulMcGuffinBeacon, -1, execVisibleToPlayer)
IMPLEMENT_FUNCTION(AzulMcGuffinBeacon, -1, execGetLocationForPlayer)
IMPLEMENT_FUNCTION(AzulMcGuffinBeacon, -1, execGetMarkerColorForPlayer)
IMPLEMENT_FUNCTION(AzulMcGuffinDestinationBeacon, -1, execGetMarkerColorForPlayer)

AActor* AzulMcGuffinBeacon::FindClosestWaypoint(APawn* Pawn) { return McGuffinOwner; }

// Without a holder the answer is the world origin; VisibleToPlayer refuses such a beacon, so a
// caller that asks it first does not place a marker there.
FVector AzulMcGuffinBeacon::GetLocationForPlayer(APlayerController* PC) {
  return McGuffinOwner ? McGuffinOwner->Location : FVector(0.f, 0.f, 0.f);
}

// The tests run from general refusals to the state rules, and their order matters: each later test
// relies on the pointers and cases settled before it.
UBOOL AzulMcGuffinBeacon::VisibleToPlayer(APlayerController* PC) {
  if (!PC || !PC->Pawn || IsSkirmishPlayer(PC))
    return 0;
  const BYTE Team = PC->Pawn->TeamIndex;
  // The beacon's own team flags can only hide it: a set flag still leaves the decision to the
  // rules below. A team other than 1 or 2 passes here.
  if ((Team == 1 && !(TeamFlags & bVisibleToTeam1)) || (Team == 2 && !(TeamFlags & bVisibleToTeam2)))
    return 0;
  if (!(BeaconFlags & bBeaconActive) || !McGuffinOwner || !McGuffinRules)
    return 0;
  // Both pointers were checked just above, so the rules and the state can be read from here on.
  const DWORD Rules = McGuffinRules->VisibilityFlags;
  const BYTE State = McGuffinOwner->McGuffinState;
  // At home BeaconTeam plays no part: with bShowHomeToTeam2 set, a team 2 viewer sees team 1's
  // object at home as well as his own.
  if (State == AzulMcGuffinBeaconOwner::StateHome)
    return (Team == 1 && (Rules & AzulMcGuffinVictoryCondition::bShowHomeToTeam1)) ||
           (Team == 2 && (Rules & AzulMcGuffinVictoryCondition::bShowHomeToTeam2));
  // The carrier does not see his own object's marker.
  if (State == AzulMcGuffinBeaconOwner::StateCarried && McGuffinOwner->Carrier == PC->Pawn)
    return 0;
  // A neutral object is settled before the team comparison; otherwise a viewer whose team is 0
  // would match BeaconTeam 0 and see it without any rule.
  if (BeaconTeam == 0)
    return (Team == 1 && (Rules & AzulMcGuffinVictoryCondition::bShowNeutralToTeam1)) ||
           (Team == 2 && (Rules & AzulMcGuffinVictoryCondition::bShowNeutralToTeam2));
  // The beacon's own team needs no rule flag once the object has left home.
  if (Team == BeaconTeam)
    return 1;
  // Opponents need the flag for the current state. With BeaconTeam 1 and only bShowCarriedToAll
  // set, a team 2 viewer sees the object while it is carried and loses it when it is loose.
  return ((Rules & AzulMcGuffinVictoryCondition::bShowCarriedToAll) && State == AzulMcGuffinBeaconOwner::StateCarried) ||
         ((Rules & AzulMcGuffinVictoryCondition::bShowLooseToAll) && State == AzulMcGuffinBeaconOwner::StateLoose);
}

FColor AzulMcGuffinBeacon::GetMarkerColorForPlayer(APlayerController* PC) {
  if (!PC || !PC->Pawn)
    return FColor(0, 0, 0, 255);
  // A missing holder leaves here, before the switch reads its state.
  if (IsSkirmishPlayer(PC) || !McGuffinOwner)
    return MarkerColor;
  const bool bFriend = PC->Pawn->TeamIndex == BeaconTeam;
  switch (McGuffinOwner->McGuffinState) {
    case AzulMcGuffinBeaconOwner::StateHome: return HomeColor;
    case AzulMcGuffinBeaconOwner::StateLoose:
      // Neutral is tested before bFriend, because no viewer on team 1 or 2 is a friend of team 0.
      return BeaconTeam == 0 ? LooseNeutralColor : bFriend ? LooseFriendColor : LooseFoeColor;
    // There is no neutral colour for this state: with BeaconTeam 0, viewers on teams 1 and 2 get
    // CarriedFoeColor.
    case AzulMcGuffinBeaconOwner::StateCarried: return bFriend ? CarriedFriendColor : CarriedFoeColor;
    default: return MarkerColor;
  }
}

FColor AzulMcGuffinDestinationBeacon::GetMarkerColorForPlayer(APlayerController* PC) {
  if (IsSkirmishPlayer(PC))
    return MarkerColor;
  // The state indexes just two colours; unlike the other beacon, the viewer's team does not matter
  // here.
  switch (DestinationState) {
    case 0: return DestinationColor0;
    case 1: return DestinationColor1;
    default: return MarkerColor;
  }
}
