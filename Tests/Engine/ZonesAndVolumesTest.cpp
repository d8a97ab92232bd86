// Zones and physics volumes: the order of the zone and volume events, trial
// moves, volume priority, a pawn's head volume, and trigger relevance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineActors.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/World/TerrainInfo.h"
#include "Tests/Support/Engine/CollisionTestDoubles.h"
#include "Tests/Support/Engine/EngineTestFixture.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"

namespace {

// Every event raised on the recording classes, as "<object>:<event>".
std::vector<std::string> GEvents;

// All recording classes append to one list, so a test can compare the order of events across
// different objects.
void Record(UObject* Object, UFunction* Function) {
  GEvents.push_back(std::string(Object->GetName()) + ":" + Function->GetName());
}

}  // namespace

// Records its events instead of running script.
#define RECORDING_CLASS(TClass, TSuper)                                                     \
  class TClass : public TSuper {                                                            \
    DECLARE_CLASS(TClass, TSuper, 0, "EngineTest")                                          \
                                                                                            \
  public:                                                                                   \
    virtual ~TClass() { ConditionalDestroy(); }                                             \
    void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override { \
      Record(this, Function);                                                               \
    }                                                                                       \
  };                                                                                        \
  IMPLEMENT_CLASS(TClass)

// Each line defines a class whose ProcessEvent notes the name and returns without running script.
// Parms is left alone, so an event with a return value gives back what the caller put there.
RECORDING_CLASS(ATestRecordingZone, AZoneInfo)
RECORDING_CLASS(ATestRecordingActor, AActor)
RECORDING_CLASS(ATestRecordingVolume, APhysicsVolume)
RECORDING_CLASS(ATestRecordingPawn, APawn)
RECORDING_CLASS(ATestRecordingGame, AGameInfo)

// A controller that records its events and answers the head-volume one with
// bHandlesHead.
class ATestRecordingController : public AController {
  DECLARE_CLASS(ATestRecordingController, AController, 0, "EngineTest")

public:
  // Static, so it holds for every controller of this class; SetUp puts it back to 0 before each
  // test.
  static UBOOL bHandlesHead;
  virtual ~ATestRecordingController() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    // Recorded before it is answered, so the event appears in the list whichever answer is given.
    Record(this, Function);
    // The yes answer has only its highest bit set: a caller that looked at the lowest bit alone
    // would take it for a no.
    if (Function->GetFName() == ENGINE_NotifyHeadVolumeChange)
      ((AController_eventNotifyHeadVolumeChange_Parms*)Parms)->ReturnValue = bHandlesHead ? 0x80000000u : 0u;
  }
};
IMPLEMENT_CLASS(ATestRecordingController)
UBOOL ATestRecordingController::bHandlesHead = 0;

// A model of two zones: zone 1 where X is below 0, zone 2 elsewhere.
class UTestTwoZoneModel : public UModel {
  DECLARE_CLASS(UTestTwoZoneModel, UModel, 0, "EngineTest")

public:
  virtual ~UTestTwoZoneModel() { ConditionalDestroy(); }
  FPointRegion PointRegion(AZoneInfo* LevelZone, FVector Location) const override {
    // X equal to 0 belongs to zone 2. The zone number also serves as the leaf, so two points in
    // one zone share a leaf.
    const INT iZone = Location.X < 0.f ? 1 : 2;
    // The zone actor is passed on as it is, null if the test set none; LevelZone is not used in
    // its place.
    return FPointRegion{Zones[iZone].ZoneActor, iZone, (BYTE)iZone};
  }
};
IMPLEMENT_CLASS(UTestTwoZoneModel)

namespace {

class ZonesAndVolumesTest : public FEngineTest {
public:
  ULevel* Level = nullptr;
  ALevelInfo* Info = nullptr;
  APhysicsVolume* Default = nullptr;

  void SetUp() override {
    FEngineTest::SetUp();
    // The event list is a global, so what an earlier test left in it must go before this one
    // starts.
    GEvents.clear();
    ATestRecordingController::bHandlesHead = 0;
    Level = (ULevel*)Make(ULevel::StaticClass());
    Info = MakeLevelInfo();
    Info->XLevel = Level;
    // The level is new, so the level info becomes its first actor.
    Level->Actors.AddItem(Info);
    // An engine for its cylinder: what actors without mesh or brush collide as.
    UTestEngine* Engine = (UTestEngine*)Make(UTestEngine::StaticClass());
    Engine->Cylinder = (UPrimitive*)Make(UPrimitive::StaticClass());
    Level->Engine = Engine;
    // The default is a recording volume too, so entering and leaving it shows up in the event
    // lists.
    Default = (APhysicsVolume*)Make(ATestRecordingVolume::StaticClass(), "Default");
    // Far below the priorities the tests give, so a volume that holds the point outranks it.
    Default->VolumePriority = -1000000;
    Info->CurrentPhysicsVolume = Default;
  }

  template <class T>
  T* Place(const char* Name, FVector Location = FVector(0.f, 0.f, 0.f)) {
    T* Actor = (T*)Make(T::StaticClass(), Name);
    Actor->LevelInfo = Info;
    Actor->XLevel = Level;
    Actor->Location = Location;
    // An actor starts in the level info's zone, with no leaf and zone number 0, until a test calls
    // SetZone.
    Actor->Region = FPointRegion{Info, -1, 0};
    Level->Actors.AddItem(Actor);
    return Actor;
  }

  // A recording physics volume over the box Min..Max.
  APhysicsVolume* Volume(const char* Name, FVector Min, FVector Max, INT Priority) {
    // The volume stays at the origin with unit scale, so Min and Max can be read as level
    // coordinates.
    APhysicsVolume* V = Place<ATestRecordingVolume>(Name);
    V->Brush = (UModel*)Make(UModel::StaticClass());
    FModelBuilder::SolidBox(FBox(Min, Max)).Build(V->Brush);
    V->DrawScale = 1.f;  // the brush is tested in its actor's space
    V->DrawScale3D = FVector(1, 1, 1);
    V->VolumePriority = Priority;
    return V;
  }

  std::vector<std::string> TakeEvents() {
    std::vector<std::string> Out;
    // Swapping empties the global list, so each call returns just the events since the one before.
    Out.swap(GEvents);
    return Out;
  }
};

using Events = std::vector<std::string>;

TEST_F(ZonesAndVolumesTest, AnActorMovedIntoAnotherZoneLeavesChangesAndEntersInOrder) {
  UModel* Model = (UModel*)Make(UTestTwoZoneModel::StaticClass());
  AZoneInfo* A = Place<ATestRecordingZone>("ZoneA");
  AZoneInfo* B = Place<ATestRecordingZone>("ZoneB");
  Model->Zones[1].ZoneActor = A;
  Model->Zones[2].ZoneActor = B;
  Level->Model = Model;
  AActor* Actor = Place<ATestRecordingActor>("Mover", FVector(-10.f, 0.f, 0.f));
  // A first argument of 1 makes this a trial move, which puts the actor into zone A as its
  // starting point without telling anyone.
  Actor->SetZone(1, 1);
  ASSERT_EQ(Actor->Region.Zone, A);
  TakeEvents();

  // Writing Location alone leaves the region as it was; SetZone is what looks the point up and
  // raises the events.
  Actor->Location = FVector(10.f, 0.f, 0.f);
  Actor->SetZone(0, 0);
  // The old zone hears of it first, then the actor, and the new zone last.
  EXPECT_EQ(TakeEvents(), (Events{"ZoneA:ActorLeaving", "Mover:ZoneChange", "ZoneB:ActorEntered"}));
  EXPECT_EQ(Actor->Region.Zone, B);
  EXPECT_EQ(Actor->Region.ZoneNumber, 2);

  // A trial move changes the region and the volume quietly.
  Actor->Location = FVector(-10.f, 0.f, 0.f);
  // Cleared so that the check below can tell that a trial move fills in the volume as well as the
  // region.
  Actor->CurrentPhysicsVolume = nullptr;
  Actor->SetZone(1, 0);
  EXPECT_EQ(TakeEvents(), Events{});
  EXPECT_EQ(Actor->Region.Zone, A);
  EXPECT_EQ(Actor->CurrentPhysicsVolume, Default);

  // Within one zone only the leaf is stored.
  Actor->Location = FVector(-20.f, 0.f, 0.f);
  Actor->SetZone(0, 0);
  EXPECT_EQ(TakeEvents(), Events{});
}

TEST_F(ZonesAndVolumesTest, EachZoneListsTheTerrainsLyingInIt) {
  UModel* Model = (UModel*)Make(UTestTwoZoneModel::StaticClass());
  AZoneInfo* A = Place<ATestRecordingZone>("ZoneA");
  Model->Zones[1].ZoneActor = A;  // zone 2 has no actor: the level info's
  Level->Model = Model;
  AActor* Stale = Place<AActor>("Stale");
  // Stale is no terrain and was never found in the zone; it shows that the lists are rebuilt and
  // not added to.
  A->ZoneTerrains.AddItem(Stale);
  AActor* West = Place<ATerrainInfo>("West", FVector(-10.f, 0.f, 0.f));
  Place<ATerrainInfo>("East", FVector(10.f, 0.f, 0.f));
  AActor* Gone = Place<ATerrainInfo>("Gone", FVector(-20.f, 0.f, 0.f));
  // A destroyed actor may still stand in the level's list; though it lies in zone 1, it must not
  // be listed.
  Gone->ActorFlags |= AActor::bDestroyed;
  Info->ZoneTerrains.AddItem(Stale);
  Level->UpdateTerrainArrays();
  ASSERT_EQ(A->ZoneTerrains.Num(), 1);
  EXPECT_EQ(A->ZoneTerrains(0), West);
  // Stale is gone from the level info's list, and East, whose zone has no actor, is not added to
  // it.
  EXPECT_EQ(Info->ZoneTerrains.Num(), 0);
  EXPECT_EQ(TakeEvents(), Events{}) << "terrains take their zone quietly";
}

TEST_F(ZonesAndVolumesTest, TurningCollisionOnTwiceBuildsOneHash) {
  AActor* Colliding = Place<AActor>("Colliding");
  Colliding->ActorFlags2 |= AActor::bCollidesWithActors;
  // The cylinder reaches 10 around the origin, so the small box queried there overlaps it.
  Colliding->CollisionRadius = Colliding->CollisionHeight = 10.f;
  Level->SetActorCollision(1, 0);
  FCollisionHashBase* Hash = Level->CollisionHash;
  ASSERT_NE(Hash, nullptr);
  Level->SetActorCollision(1, 0);
  EXPECT_EQ(Level->CollisionHash, Hash);
  {
    // The hits are allocated from GMem and last until the mark is popped, so they are counted
    // before that.
    FMemMark Mark(GMem);
    INT Found = 0;
    for (FCheckResult* Hit = Hash->ActorPointCheck(GMem, FVector(0.f, 0.f, 0.f), FVector(1.f, 1.f, 1.f),
                                                   TB_OtherActors, 0, 0);
         Hit; Hit = Hit->GetNext())
      Found += Hit->Actor == Colliding;
    // An actor entered in the hash a second time by the repeated call could be found twice;
    // exactly one hit is expected.
    EXPECT_EQ(Found, 1);
    Mark.Pop();
  }
  Level->SetActorCollision(0, 0);
  EXPECT_EQ(Level->CollisionHash, nullptr);
  // Turning collision off with no hash present must leave things as they are.
  Level->SetActorCollision(0, 0);
  EXPECT_EQ(Level->CollisionHash, nullptr);
  Level->SetActorCollision(1, 0);
  ASSERT_NE(Level->CollisionHash, nullptr);
  Level->SetActorCollision(0, 1);  // forced: the hash goes with its actors in it
  EXPECT_EQ(Level->CollisionHash, nullptr);
}

TEST_F(ZonesAndVolumesTest, WithoutAModelEveryActorLiesInTheLevelInfosZone) {
  AActor* Actor = Place<ATestRecordingActor>("Mover");
  Actor->SetZone(0, 1);
  EXPECT_EQ(Actor->Region.Zone, Info);
  EXPECT_EQ(Actor->Region.iLeaf, -1);
  // The level info is its own zone: even with its zone cleared, SetZone finds it again.
  Info->Region.Zone = nullptr;
  Info->SetZone(0, 0);
  EXPECT_EQ(Info->Region.Zone, Info);
}

TEST_F(ZonesAndVolumesTest, AFirstVolumeIsEnteredWithoutAChangeAndLeftWithOne) {
  APhysicsVolume* Water = Volume("Water", FVector(-100.f, -100.f, -100.f), FVector(100.f, 100.f, 100.f), 1);
  AActor* Actor = Place<ATestRecordingActor>("Swimmer");
  Actor->ActorFlags2 |= AActor::bCollidesWithActors;
  // No movement runs here to make the two touch, so the volume is put into the touch list by hand.
  // That list is where a colliding actor's volumes are looked for.
  Actor->TouchList.AddItem(Water);
  Actor->SetZone(0, 0);
  // The actor had no volume before, so there is nothing to leave and no change to report.
  EXPECT_EQ(TakeEvents(), (Events{"Water:ActorEnteredVolume"}));
  EXPECT_EQ(Actor->CurrentPhysicsVolume, Water);

  // Water is still in the touch list, but X 500 lies outside its box of 100 each way: touching
  // makes a volume a candidate, and the point test decides.
  Actor->Location = FVector(500.f, 0.f, 0.f);
  Actor->SetZone(0, 0);
  EXPECT_EQ(TakeEvents(),
            (Events{"Water:ActorLeavingVolume", "Swimmer:PhysicsVolumeChange", "Default:ActorEnteredVolume"}));
  EXPECT_EQ(Actor->CurrentPhysicsVolume, Default);

  // A physics volume governs itself.
  Water->CurrentPhysicsVolume = nullptr;
  Water->SetZone(0, 0);
  EXPECT_EQ(Water->CurrentPhysicsVolume, Water);
}

TEST_F(ZonesAndVolumesTest, OfTwoEqualVolumesTheFirstFoundWins) {
  const FVector Min(-100.f, -100.f, -100.f), Max(100.f, 100.f, 100.f);
  APhysicsVolume* First = Volume("First", Min, Max, 5);
  APhysicsVolume* Second = Volume("Second", Min, Max, 5);
  APhysicsVolume* Low = Volume("Low", Min, Max, 1);
  AActor* Actor = Place<ATestRecordingActor>("Actor");
  // Low comes first in the list and still loses, 1 against 5. Second then ties with First and does
  // not replace it, so a later volume needs a strictly higher priority.
  Actor->TouchList.AddItem(Low);
  Actor->TouchList.AddItem(First);
  Actor->TouchList.AddItem(Second);
  EXPECT_EQ(Info->GetPhysicsVolume(Actor->Location, Actor, 1), First);
  Actor->TouchList.Empty();
  // The same two in the other order give the other winner, so the result depends on the list and
  // not on which was created first.
  Actor->TouchList.AddItem(Second);
  Actor->TouchList.AddItem(First);
  EXPECT_EQ(Info->GetPhysicsVolume(Actor->Location, Actor, 1), Second);
  // A point outside every volume gets the default.
  EXPECT_EQ(Info->GetPhysicsVolume(FVector(500.f, 0.f, 0.f), Actor, 1), Default);

  // Initial membership keeps the first of equal priority, and volumes that
  // collide with the actor join its touch list both ways without events.
  AActor* Placed = Place<ATestRecordingActor>("Placed");
  Placed->ActorFlags2 |= AActor::bCollidesWithActors;
  // All three volumes hold the point, but only First collides, so it alone joins the touch list.
  First->ActorFlags2 |= AActor::bCollidesWithActors;
  Placed->CurrentPhysicsVolume = Default;
  Placed->SetVolumes();
  EXPECT_EQ(Placed->CurrentPhysicsVolume, First);
  ASSERT_EQ(Placed->TouchList.Num(), 1);
  EXPECT_EQ(Placed->TouchList(0), First);
  EXPECT_NE(First->TouchList.FindItemIndex(Placed), INDEX_NONE);
  EXPECT_EQ(TakeEvents(), Events{});
}

TEST_F(ZonesAndVolumesTest, WithAHashTheFirstOfEqualVolumesFoundWins) {
  const FVector Min(-100.f, -100.f, -100.f), Max(100.f, 100.f, 100.f);
  APhysicsVolume* First = Volume("First", Min, Max, 5);
  APhysicsVolume* Second = Volume("Second", Min, Max, 5);
  APhysicsVolume* Lower = Volume("Lower", Min, Max, 4);
  APhysicsVolume* Higher = Volume("Higher", FVector(200.f, -100.f, -100.f), FVector(400.f, 100.f, 100.f), 9);
  for (AActor* V : {(AActor*)First, (AActor*)Second, (AActor*)Lower, (AActor*)Higher})
    V->ActorFlags2 |= AActor::bCollidesWithActors;
  // Turned on after the flags are set, so that the hash takes in the volumes that now collide.
  Level->SetActorCollision(1, 0);
  ASSERT_NE(Level->CollisionHash, nullptr);
  // The first of the two in the hash's answer wins.
  AActor* FoundFirst = nullptr;
  {
    FMemMark Mark(GMem);
    // The hash promises no order between equal volumes, so the test asks it with the same point
    // and expects GetPhysicsVolume to pick whichever of the two came first.
    FCheckResult* Hits =
        Level->CollisionHash->ActorPointCheck(GMem, FVector(0.f, 0.f, 0.f), FVector(0.f, 0.f, 0.f), TB_Volumes, 0, 0);
    ASSERT_NE(Hits, nullptr);
    ASSERT_NE(Hits->GetNext(), nullptr);
    for (FCheckResult* Hit = Hits; Hit && !FoundFirst; Hit = Hit->GetNext())
      if (Hit->Actor == First || Hit->Actor == Second)
        FoundFirst = Hit->Actor;
    Mark.Pop();
  }
  // With no actor and a last argument of 0 there is no touch list to read, and the volumes come
  // from the hash. Lower, at 4, never wins over the two at 5.
  EXPECT_EQ(Info->GetPhysicsVolume(FVector(0.f, 0.f, 0.f), nullptr, 0), FoundFirst);
  EXPECT_EQ(Info->GetPhysicsVolume(FVector(300.f, 0.f, 0.f), nullptr, 0), Higher);
  EXPECT_EQ(Info->GetPhysicsVolume(FVector(0.f, 500.f, 0.f), nullptr, 0), Default);
  // An actor that does not collide asks the hash when its zone is set.
  AActor* Actor = Place<ATestRecordingActor>("Actor");
  // The actor's collision flag is not set, which sends SetZone to the hash instead of the empty
  // touch list.
  Actor->SetZone(0, 0);
  EXPECT_EQ(Actor->CurrentPhysicsVolume, FoundFirst);
  Level->SetActorCollision(0, 0);
}

TEST_F(ZonesAndVolumesTest, ADetailChangeReachesTheLevelInfoAndTheGame) {
  Info->GameInfo = (AGameInfo*)Place<ATestRecordingGame>("Game");
  // Info is not a recording class, so the call shows in its DetailLevel, while the game's part
  // shows as an event.
  Level->DetailChange(DM_SuperHigh);
  EXPECT_EQ(Info->DetailLevel, DM_SuperHigh);
  EXPECT_EQ(TakeEvents(), (Events{"Game:DetailChange"}));
}

TEST_F(ZonesAndVolumesTest, APawnTracksItsHeadVolumeAndItsControllerMayTakeTheChange) {
  APhysicsVolume* Water = Volume("Water", FVector(-100.f, -100.f, -100.f), FVector(100.f, 100.f, 10.f), 1);
  APawn* Pawn = Place<ATestRecordingPawn>("Diver");
  AController* Controller = Place<ATestRecordingController>("Brain");
  Pawn->Controller = Controller;
  // The pawn's origin lies in the water, whose top is at height 10; its eyes, at 50, are above it.
  Pawn->EyeHeight = 50.f;
  Pawn->ActorFlags2 |= AActor::bCollidesWithActors;
  Pawn->TouchList.AddItem(Water);
  // Body and head start in the wrong volumes, so one SetZone has to change both.
  Pawn->CurrentPhysicsVolume = Default;
  Pawn->HeadVolume = Water;
  Pawn->SetZone(0, 0);
  EXPECT_EQ(Pawn->CurrentPhysicsVolume, Water);
  EXPECT_EQ(Pawn->HeadVolume, Default) << "feet in water, head in the air";
  // For the body the pawn hears of the change before its controller. For the head the controller
  // comes first, because its answer decides whether the pawn gets its own event.
  EXPECT_EQ(TakeEvents(), (Events{"Default:PawnLeavingVolume", "Diver:PhysicsVolumeChange",
                                  "Brain:NotifyPhysicsVolumeChange", "Water:PawnEnteredVolume",
                                  "Brain:NotifyHeadVolumeChange", "Diver:HeadVolumeChange"}));

  // A controller that takes the head change keeps the pawn's event from it.
  ATestRecordingController::bHandlesHead = 1;
  // Only the head is put back. The body is already in Water, so the head change is the only one
  // left to report.
  Pawn->HeadVolume = Water;
  Pawn->SetZone(0, 0);
  EXPECT_EQ(Pawn->HeadVolume, Default);
  EXPECT_EQ(TakeEvents(), (Events{"Brain:NotifyHeadVolumeChange"}));
}

TEST_F(ZonesAndVolumesTest, ATriggerReactsToTheActorsItsKindNames) {
  ATrigger* Trigger = Place<ATrigger>("Trigger");
  APawn* Human = Place<APawn>("Human");
  Human->Controller = Place<APlayerController>("Player");
  // The flag is what sets Human apart from Bot, whose plain controller leaves it clear: Bot counts
  // as a pawn but not as a player.
  Human->Controller->ControllerFlags |= AController::bIsPlayer;
  APawn* Bot = Place<APawn>("Bot");
  Bot->Controller = Place<AController>("BotBrain");
  AProjectile* Weak = Place<AProjectile>("Weak");
  // The damage values lie just below and exactly on the threshold of 50, so the limit itself must
  // count as enough.
  Weak->Damage = 49.9f;
  AProjectile* Strong = Place<AProjectile>("Strong");
  Strong->Damage = 50.f;
  AActor* Plain = Place<AActor>("Plain");

  // The cases pair each kind with an actor it takes or refuses. The last uses kind 6, outside the
  // named ones, which must match nothing.
  const struct {
    BYTE Kind;
    AActor* Other;
    UBOOL bRelevant;
  } Cases[] = {
      {TT_PlayerProximity, Human, 1},   {TT_PlayerProximity, Bot, 0},  {TT_PawnProximity, Bot, 1},
      {TT_PawnProximity, Plain, 0},     {TT_ClassProximity, Strong, 1}, {TT_ClassProximity, Human, 0},
      {TT_AnyProximity, Plain, 1},      {TT_Shoot, Weak, 0},            {TT_Shoot, Strong, 1},
      {TT_Shoot, Human, 0},             {TT_HumanPlayerProximity, Human, 1},
      {TT_HumanPlayerProximity, Bot, 0}, {6, Plain, 0},
  };
  Trigger->TriggerFlags = ATrigger::bTriggerActive;
  Trigger->TriggerClass = AProjectile::StaticClass();
  Trigger->ShotDamageThreshold = 50.f;
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Kind) + " " + C.Other->GetName());
    Trigger->TriggerKind = C.Kind;
    EXPECT_EQ(Trigger->IsRelevantVol(C.Other), C.bRelevant);
    // Both questions must get the same answer for every pair of kind and actor.
    EXPECT_EQ(Trigger->ShouldTraceIndirect(C.Other), C.bRelevant);
  }

  Trigger->TriggerKind = TT_AnyProximity;
  // Plain passed this kind in the table above; a required tag now shuts it out until its own tag
  // matches.
  Trigger->RequiredTag = FName("Key");
  EXPECT_FALSE(Trigger->IsRelevantVol(Plain));
  Plain->Tag = FName("Key");
  EXPECT_TRUE(Trigger->IsRelevantVol(Plain));
  // The tag still matches here, so the cleared active flag alone turns the actor away.
  Trigger->TriggerFlags = 0;
  EXPECT_FALSE(Trigger->IsRelevantVol(Plain)) << "inactive";
}

}  // namespace
