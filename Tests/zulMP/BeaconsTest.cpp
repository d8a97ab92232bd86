// Objective beacons: the route's next waypoint, and the carry-the-object
// beacons' visibility and colours per viewer, team and state.
#include <gtest/gtest.h>

#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Pawn.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "zulMP/McGuffin.h"

namespace {

// Places beacons, waypoints and player controllers in a test level and checks which actor a beacon
// directs a pawn to, who sees the beacon and in which colour. The base fixture makes located
// actors and viewers of a given team; the derived one wires an object's owner, its rules and its
// beacon together before each test. The tests then change state, team, flags or game mode in place
// and ask the same beacon again, so an expectation depends on the assignments made above it.
class BeaconsTest : public FEngineTest {
public:
  template <class T>
  T* At(const FVector& Location, FLOAT Radius = 10.f) {
    T* A = (T*)Make(T::StaticClass());
    A->Location = Location;
    A->CollisionRadius = Radius;
    return A;
  }
  // The team is set on the pawn and not on the controller. OutPawn, when given, receives that pawn
  // so that a test can make it the carrier.
  APlayerController* Viewer(BYTE Team, APawn** OutPawn = nullptr) {
    APlayerController* PC = (APlayerController*)Make(APlayerController::StaticClass());
    PC->Pawn = At<APawn>(FVector(0, 0, 0));
    PC->Pawn->TeamIndex = Team;
    if (OutPawn)
      *OutPawn = PC->Pawn;
    return PC;
  }
};

TEST_F(BeaconsTest, TheRoutePointsAtTheNextWaypointNotYetPassed) {
  AzulBeacons* B = At<AzulBeacons>(FVector(2000, 0, 0));
  APawn* Pawn = At<APawn>(FVector(-100, 0, 0));
  EXPECT_EQ(B->FindClosestWaypoint(Pawn), B);  // no waypoints

  AActor* W0 = At<AActor>(FVector(0, 0, 0));
  AActor* W1 = At<AActor>(FVector(1000, 0, 0));
  B->Waypoints.AddItem(W0);
  B->Waypoints.AddItem(W1);
  EXPECT_EQ(B->FindClosestWaypoint(Pawn), W0);  // still ahead
  // W0 is still the nearest waypoint, 100 away against 900 for W1, yet W1 is expected: being
  // nearest is not enough once the pawn has passed it.
  Pawn->Location = FVector(100, 0, 0);
  EXPECT_EQ(B->FindClosestWaypoint(Pawn), W1);  // walked past it
  // The pawn is 5 units from W1, within its radius of 10, and no waypoint follows, so the beacon
  // itself becomes the goal.
  Pawn->Location = FVector(1005, 0, 0);
  EXPECT_EQ(B->FindClosestWaypoint(Pawn), B);  // inside the last one

  // Two at one distance: the earlier one is taken (and, passed, gives the
  // later); the later one, being last, would give the beacon.
  AzulBeacons* Tie = At<AzulBeacons>(FVector(0, 1000, 0));
  AActor* A = At<AActor>(FVector(0, 100, 0));
  AActor* C = At<AActor>(FVector(100, 0, 0));
  Tie->Waypoints.AddItem(A);
  Tie->Waypoints.AddItem(C);
  // A and C are each 100 units from the origin and about 141 from each other, so the pawn is
  // already closer to C than A is.
  Pawn->Location = FVector(0, 0, 0);
  EXPECT_EQ(Tie->FindClosestWaypoint(Pawn), C);
}

class McGuffinTest : public BeaconsTest {
public:
  void SetUp() override {
    BeaconsTest::SetUp();
    // The owner stands 500 units from the beacon, so a marker location taken from the holder can
    // be told from the beacon's own.
    Owner = At<AzulMcGuffinBeaconOwner>(FVector(500, 0, 0));
    Rules = (AzulMcGuffinVictoryCondition*)Make(AzulMcGuffinVictoryCondition::StaticClass());
    Beacon = At<AzulMcGuffinBeacon>(FVector(0, 0, 0));
    Beacon->McGuffinOwner = Owner;
    Beacon->McGuffinRules = Rules;
    Beacon->BeaconFlags |= AzulBeacons::bBeaconActive;
    Beacon->TeamFlags = AzulMcGuffinBeacon::bVisibleToTeam1 | AzulMcGuffinBeacon::bVisibleToTeam2;
    Beacon->BeaconTeam = 1;
    // The seven colours differ in their first component, 1 to 7, so a failed comparison shows
    // which one was picked.
    Beacon->MarkerColor = FColor(1, 1, 1, 255);
    Beacon->CarriedFriendColor = FColor(2, 0, 0, 255);
    Beacon->CarriedFoeColor = FColor(3, 0, 0, 255);
    Beacon->LooseFriendColor = FColor(4, 0, 0, 255);
    Beacon->LooseFoeColor = FColor(5, 0, 0, 255);
    Beacon->HomeColor = FColor(6, 0, 0, 255);
    Beacon->LooseNeutralColor = FColor(7, 0, 0, 255);
  }
  AzulMcGuffinBeaconOwner* Owner = nullptr;
  AzulMcGuffinVictoryCondition* Rules = nullptr;
  AzulMcGuffinBeacon* Beacon = nullptr;
};

TEST_F(McGuffinTest, TheCarrierNeverSeesHisObjectsMarkerATeamMateDoes) {
  APawn* CarrierPawn = nullptr;
  APlayerController* Carrier = Viewer(1, &CarrierPawn);
  APlayerController* Mate = Viewer(1);
  APlayerController* Foe = Viewer(2);
  Owner->McGuffinState = AzulMcGuffinBeaconOwner::StateCarried;
  Owner->Carrier = CarrierPawn;
  // Carrier and Mate share team 1; they differ in that the carrier's pawn is the one stored in
  // Owner->Carrier.
  EXPECT_FALSE(Beacon->VisibleToPlayer(Carrier));
  EXPECT_TRUE(Beacon->VisibleToPlayer(Mate));
  EXPECT_FALSE(Beacon->VisibleToPlayer(Foe));
  Rules->VisibilityFlags |= AzulMcGuffinVictoryCondition::bShowCarriedToAll;
  EXPECT_TRUE(Beacon->VisibleToPlayer(Foe));
  EXPECT_EQ(Beacon->GetMarkerColorForPlayer(Mate), Beacon->CarriedFriendColor);
  EXPECT_EQ(Beacon->GetMarkerColorForPlayer(Foe), Beacon->CarriedFoeColor);
  // The marker points straight at the holder.
  EXPECT_EQ(Beacon->FindClosestWaypoint(CarrierPawn), Owner);
  EXPECT_EQ(Beacon->GetLocationForPlayer(Mate), Owner->Location);

  // At home: only the teams the rules name.
  Owner->McGuffinState = AzulMcGuffinBeaconOwner::StateHome;
  EXPECT_FALSE(Beacon->VisibleToPlayer(Mate));
  Rules->VisibilityFlags |= AzulMcGuffinVictoryCondition::bShowHomeToTeam1;
  EXPECT_TRUE(Beacon->VisibleToPlayer(Mate));
  // The foe gets HomeColor although BeaconTeam is still 1, so at home he is not given a foe
  // colour.
  EXPECT_EQ(Beacon->GetMarkerColorForPlayer(Foe), Beacon->HomeColor);
  // Loose and neutral.
  Owner->McGuffinState = AzulMcGuffinBeaconOwner::StateLoose;
  Beacon->BeaconTeam = 0;
  EXPECT_EQ(Beacon->GetMarkerColorForPlayer(Foe), Beacon->LooseNeutralColor);
  // A team the beacon hides from, or an inactive beacon, sees nothing.
  Beacon->BeaconTeam = 1;
  Beacon->TeamFlags &= ~AzulMcGuffinBeacon::bVisibleToTeam1;
  EXPECT_FALSE(Beacon->VisibleToPlayer(Mate));
}

TEST_F(McGuffinTest, SkirmishHidesTheObjectAndTheDestinationTakesItsBaseColour) {
  APlayerController* PC = Viewer(1);
  PC->GameStatus.GameMode = 2;
  Owner->McGuffinState = AzulMcGuffinBeaconOwner::StateLoose;
  // Every rule flag is set, so the refusal below cannot come from a missing permission.
  Rules->VisibilityFlags = ~0u;
  EXPECT_FALSE(Beacon->VisibleToPlayer(PC));
  EXPECT_EQ(Beacon->GetMarkerColorForPlayer(PC), Beacon->MarkerColor);

  AzulMcGuffinDestinationBeacon* Destination = At<AzulMcGuffinDestinationBeacon>(FVector(0, 0, 0));
  Destination->MarkerColor = FColor(1, 1, 1, 255);
  Destination->DestinationColor0 = FColor(8, 0, 0, 255);
  Destination->DestinationColor1 = FColor(9, 0, 0, 255);
  EXPECT_EQ(Destination->GetMarkerColorForPlayer(PC), Destination->MarkerColor);
  // DestinationState has not been assigned yet; its initial value selects DestinationColor0.
  PC->GameStatus.GameMode = 0;
  EXPECT_EQ(Destination->GetMarkerColorForPlayer(PC), Destination->DestinationColor0);
  Destination->DestinationState = 1;
  EXPECT_EQ(Destination->GetMarkerColorForPlayer(PC), Destination->DestinationColor1);
  // States the mode does not use, and a beacon without holder, answer MarkerColor.
  Destination->DestinationState = 2;
  EXPECT_EQ(Destination->GetMarkerColorForPlayer(PC), Destination->MarkerColor);
  // GameMode is 0 by now, so MarkerColor here comes from the missing holder and not from mode 2 as
  // above.
  Beacon->McGuffinOwner = nullptr;
  EXPECT_EQ(Beacon->GetMarkerColorForPlayer(PC), Beacon->MarkerColor);
  EXPECT_EQ(Beacon->GetMarkerColorForPlayer(nullptr), FColor(0, 0, 0, 255));
}

}  // namespace
