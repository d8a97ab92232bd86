// Spawning, destroying and the deferred deletion of actors.
#include <algorithm>
#include <string>
#include <vector>

#include "Core/Foundation/MemStack.h"
#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Tests/Support/Engine/GameEngineTestDoubles.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/SpawnMoveTestDoubles.h"

namespace {

using Log = std::vector<std::string>;

// Spawns go through the real Level. Results are read back from the returned pointer, from the
// level's actor and destroyed lists, and from GCollisionLog, the shared log the test actors write
// to. That log gathers lines from every spawn in a test, so tests that compare one stage exactly
// clear it first.
class LevelSpawnTest : public FEngineLevelTest {
public:
  // The flags go on the class defaults, not on single actors, so actors made from these two
  // classes afterwards start out with them.
  void SetUp() override {
    FEngineLevelTest::SetUp();
    for (UClass* Class : {ATestEventActor::StaticClass(), ATestEventPawn::StaticClass()}) {
      AActor* Default = (AActor*)Class->GetDefaultObject();
      Default->ActorFlags2 |= AActor::bMoveAllowed;
      Default->ActorFlags3 |= AActor::bCanOverlap;
    }
  }

  // Null means the level refused the spawn or the actor was destroyed during it; the cast passes
  // that null through. Name is also the prefix of the actor's log lines, so names within one test
  // should differ.
  ATestEventActor* Spawn(const TCHAR* Name, const FVector& Location = FVector(0, 0, 0), AActor* Template = nullptr,
                         UBOOL bIgnoreCollision = 0, AActor* Owner = nullptr) {
    return (ATestEventActor*)Level->SpawnActor(ATestEventActor::StaticClass(), FName(Name), Location,
                                               FRotator(0, 0, 0), Template, bIgnoreCollision, 0, Owner);
  }

  // A template that collides with and blocks actors, refusing encroachment
  // when asked.
  ATestEventActor* BlockingTemplate(UBOOL bRefuse) {
    // Make creates the template outside the level's actor list, so it is no obstacle itself. With
    // a radius of 10, a spawn at x = 5 reaches over the origin, where the encroachment test puts
    // its wall.
    ATestEventActor* Template = (ATestEventActor*)Make(ATestEventActor::StaticClass());
    Template->CollisionRadius = Template->CollisionHeight = 10.f;
    Template->ActorFlags2 |= AActor::bCollidesWithActors | AActor::bBlocksActors | AActor::bBlocksPlayers;
    Template->bRefuseEncroach = bRefuse;
    return Template;
  }

  // The lines the named actor logged about itself.
  static Log EventsOf(const std::string& Name) {
    Log Out;
    // Searching backwards from position 0 can match only at the start of the line. The added dot
    // keeps "A1" from matching "A10.", and a line such as "Wall.EncroachedBy(Allowed)" counts for
    // Wall, not for Allowed.
    for (const std::string& Line : GCollisionLog)
      if (Line.rfind(Name + ".", 0) == 0)
        Out.push_back(Line);
    return Out;
  }

  // Counts actors that are destroyed but not yet deleted, by following the DestroyedNext links
  // from the level's list head.
  INT WaitingDestroyed() const {
    INT Count = 0;
    for (AActor* A = Level->DestroyedActors; A; A = A->DestroyedNext)
      Count++;
    return Count;
  }
};

TEST_F(LevelSpawnTest, ASpawnRaisesItsStartUpEventsInOrder) {
  AActor* Owner = Place(ATestEventActor::StaticClass(), "Owner", FVector(500, 0, 0));
  ATestEventActor* A = Spawn("Spawned", FVector(0, 0, 0), nullptr, 0, Owner);
  ASSERT_NE(A, nullptr);
  // The whole list is compared, so a missing, extra or misplaced event fails. Tests below rely on
  // this order to show where a start-up was cut short.
  EXPECT_EQ(EventsOf("Spawned"), (Log{"Spawned.PreBeginPlay", "Spawned.BeginPlay", "Spawned.PostBeginPlay",
                                      "Spawned.SetInitialState", "Spawned.PostNetBeginPlay"}));
  EXPECT_EQ(EventsOf("Owner"), (Log{"Owner.GainedChild(Spawned)"}));
  EXPECT_NE(Level->GetActorIndex(A), INDEX_NONE);
  EXPECT_EQ(A->XLevel, Level);
  EXPECT_EQ(A->LevelInfo, Info);
  EXPECT_EQ(A->Owner, Owner);
  // The tag comes from the class name, not from the name "Spawned" given to the actor.
  EXPECT_EQ(A->Tag, FName("TestEventActor"));
  // With no zone of its own at this spot, the actor falls back on the level info, which serves as
  // a zone info too.
  EXPECT_EQ(A->Region.Zone, (AZoneInfo*)Info);
  EXPECT_TRUE(A->GetFlags() & 0x1);
  // The level's default physics volume was made on demand for it.
  ASSERT_NE(Info->CurrentPhysicsVolume, nullptr);
  EXPECT_EQ(A->CurrentPhysicsVolume, Info->CurrentPhysicsVolume);
  EXPECT_EQ(Info->CurrentPhysicsVolume->VolumePriority, -1000000);
  // Actors hold plain pointers to this shared volume, so DestroyActor has to turn it down rather
  // than leave them dangling.
  EXPECT_TRUE(Info->CurrentPhysicsVolume->ActorFlags & AActor::bNotDestroyable);
  EXPECT_FALSE(Level->DestroyActor(Info->CurrentPhysicsVolume));
}

TEST_F(LevelSpawnTest, AnActorThatDestroysItselfInBeginPlayGivesNullAndAnEmptySlot) {
  ATestEventActor* Template = (ATestEventActor*)Make(ATestEventActor::StaticClass());
  Template->bDestroyInBeginPlay = 1;
  // New actors are appended, so the old count is also the index of the slot the quitter takes.
  const INT Before = Level->Actors.Num();
  EXPECT_EQ(Spawn("Quitter", FVector(0, 0, 0), Template), nullptr);
  // The list keeps its length while the slot is emptied: destruction during a spawn nulls the
  // entry and does not move the others.
  ASSERT_EQ(Level->Actors.Num(), Before + 1);
  EXPECT_EQ(Level->Actors(Before), nullptr);
  ASSERT_NE(Level->DestroyedActors, nullptr);
  EXPECT_STREQ(Level->DestroyedActors->GetName(), "Quitter");
  // PostBeginPlay, SetInitialState and PostNetBeginPlay are absent because the start-up stops once
  // the actor has destroyed itself.
  EXPECT_EQ(EventsOf("Quitter"), (Log{"Quitter.PreBeginPlay", "Quitter.BeginPlay", "Quitter.Destroyed"}));
  // The slot goes at the next compaction.
  Level->CleanupDestroyed(0);
  // The list shrinks even though a single destroyed actor is too few for this call to delete;
  // compaction and deletion are separate steps.
  EXPECT_EQ(Level->Actors.Num(), Before);
}

TEST_F(LevelSpawnTest, AnEncroachingSpawnIsDestroyedUnlessCollisionIsIgnored) {
  Place(ATestEventActor::StaticClass(), "Wall", FVector(0, 0, 0));
  // The template answers the encroachment with a refusal, so the half-started actor is destroyed
  // and the caller gets null.
  EXPECT_EQ(Spawn("Refused", FVector(5, 0, 0), BlockingTemplate(1)), nullptr);
  ASSERT_NE(Level->DestroyedActors, nullptr);
  EXPECT_STREQ(Level->DestroyedActors->GetName(), "Refused");
  EXPECT_FALSE(Level->DestroyedActors->IsInOctree());
  // The encroachment check falls between BeginPlay and PostBeginPlay, so a refused actor has
  // already run its first two events and must cope with being destroyed after them.
  EXPECT_EQ(EventsOf("Refused"),
            (Log{"Refused.PreBeginPlay", "Refused.BeginPlay", "Refused.EncroachingOn(Wall)", "Refused.Destroyed"}));

  GCollisionLog.clear();
  ATestEventActor* Allowed = Spawn("Allowed", FVector(5, 0, 0), BlockingTemplate(0));
  ASSERT_NE(Allowed, nullptr);
  EXPECT_TRUE(Allowed->IsInOctree());
  // Only the presence of these two lines is required; their order and whatever else was logged are
  // left open.
  EXPECT_NE(std::find(GCollisionLog.begin(), GCollisionLog.end(), "Allowed.RanInto(Wall)"), GCollisionLog.end());
  EXPECT_NE(std::find(GCollisionLog.begin(), GCollisionLog.end(), "Wall.EncroachedBy(Allowed)"), GCollisionLog.end());

  GCollisionLog.clear();
  // This is the refusing template that failed at the same spot above. It succeeds now because
  // ignoring collision skips the question, as the zero count below shows.
  ATestEventActor* Ignored = Spawn("Ignored", FVector(5, 0, 0), BlockingTemplate(1), 1);
  ASSERT_NE(Ignored, nullptr);
  EXPECT_EQ(std::count(GCollisionLog.begin(), GCollisionLog.end(), "Ignored.EncroachingOn(Wall)"), 0);
}

TEST_F(LevelSpawnTest, AnActorCollidingWithTheWorldIsSpawnedInAFreeSpot) {
  Info->ActorFlags |= AActor::bLevelGeometry;
  // The top of the solid is at z = -8. An actor of half height 10 at z = 0 reaches down to -10,
  // two units into it, so it has to end at z = 2 or higher.
  Model->AddSolid(FBox(FVector(-100, -100, -100), FVector(100, 100, -8)));
  ATestEventActor* Template = (ATestEventActor*)Make(ATestEventActor::StaticClass());
  Template->CollisionRadius = Template->CollisionHeight = 10.f;
  Template->ActorFlags2 |= AActor::bCollidesWithWorld;
  // Two units into the floor: raised out of it.
  ATestEventActor* Raised = Spawn("Raised", FVector(0, 0, 0), Template);
  ASSERT_NE(Raised, nullptr);
  // The small tolerance allows for rounding in the collision arithmetic.
  EXPECT_GT(Raised->Location.Z, 2.f - 1e-3f);
  // Deep inside: no spot, no actor; ignoring collision places it as asked.
  EXPECT_EQ(Spawn("Buried", FVector(0, 0, -60), Template), nullptr);
  // At z = -60 the actor spans -70 to -50, wholly within the solid's -100 to -8. That is too deep
  // to be pushed out, yet with collision ignored the location is kept exactly.
  ATestEventActor* Placed = Spawn("Placed", FVector(0, 0, -60), Template, 1);
  ASSERT_NE(Placed, nullptr);
  EXPECT_EQ(Placed->Location, FVector(0, 0, -60));
}

TEST_F(LevelSpawnTest, ABrushIsSpawnedAtTheOriginWithoutABrushModel) {
  ABrush* Brush = Level->SpawnBrush();
  ASSERT_NE(Brush, nullptr);
  EXPECT_EQ(Brush->Location, FVector(0, 0, 0));
  EXPECT_EQ(Brush->Rotation, FRotator(0, 0, 0));
  // SpawnBrush makes only the actor. Its model pointer stays null until the caller supplies a
  // model.
  EXPECT_EQ(Brush->Brush, nullptr);
  EXPECT_EQ(Brush->Tag, FName("Brush"));
}

TEST_F(LevelSpawnTest, AClassThatMayNotBeSpawnedGivesNull) {
  EXPECT_EQ(Level->SpawnActor(nullptr, NAME_None, FVector(0, 0, 0), FRotator(0, 0, 0)), nullptr);
  // The superclass of AActor is a valid class but not an actor class, so it is refused just like a
  // null class.
  EXPECT_EQ(Level->SpawnActor(AActor::StaticClass()->GetSuperClass(), NAME_None, FVector(0, 0, 0),
                              FRotator(0, 0, 0)),
            nullptr);
  // These spawns pass no template, so the checks read the flags of the class default. Changing
  // that object is enough to steer them.
  AActor* Default = (AActor*)ATestEventActor::StaticClass()->GetDefaultObject();
  Default->ActorFlags |= AActor::bSkipAtLowDetail;
  Info->DetailLevel = 0;
  EXPECT_EQ(Spawn("LowDetail"), nullptr);
  Info->DetailLevel = 1;
  EXPECT_NE(Spawn("HighDetail"), nullptr);
  // The default object is shared by the whole class, so each flag is taken off once its case is
  // done. Otherwise it would reach later spawns.
  Default->ActorFlags &= ~AActor::bSkipAtLowDetail;
  Default->ActorFlags |= AActor::bNotDestroyable;
  EXPECT_EQ(Spawn("Permanent"), nullptr);
  Default->ActorFlags &= ~AActor::bNotDestroyable;
}

TEST_F(LevelSpawnTest, DestroyingAnActorDetachesItsAttachmentsAndTellsItsOwner) {
  AActor* Owner = Place(ATestEventActor::StaticClass(), "Owner", FVector(500, 0, 0));
  ATestEventActor* Base = Spawn("Base", FVector(0, 0, 0), nullptr, 1, Owner);
  ASSERT_NE(Base, nullptr);
  std::vector<ATestEventActor*> Attached;
  for (const TCHAR* Name : {"A1", "A2", "A3"}) {
    // All three are spawned at the same point, which works because collision is ignored.
    Attached.push_back(Spawn(Name, FVector(0, 0, 50), nullptr, 1));
    ASSERT_NE(Attached.back(), nullptr);
    Attached.back()->SetBase(Base);
  }
  ASSERT_EQ(Base->AttachedActors.Num(), 3);
  // A stale entry (an actor based elsewhere) and an empty one are dropped too.
  AActor* Elsewhere = Spawn("Elsewhere", FVector(0, 0, 90), nullptr, 1);
  // Elsewhere's own Base pointer was not set to Base, so the list and the actor disagree.
  // Destruction has to check each entry and not assume it is really attached.
  Base->AttachedActors.AddItem(Elsewhere);
  Base->AttachedActors.AddItem(nullptr);
  // Spawning and attaching have already written lines for these actors, which would spoil the
  // exact comparisons below.
  GCollisionLog.clear();
  // Deletion is deferred to CleanupDestroyed, which is why Base can still be read after this call.
  EXPECT_TRUE(Level->DestroyActor(Base));
  // All five entries are gone: three attached actors, the stale one and the null.
  EXPECT_EQ(Base->AttachedActors.Num(), 0);
  for (ATestEventActor* A : Attached) {
    EXPECT_EQ(A->Base, nullptr);
    EXPECT_EQ(EventsOf(A->GetName()), (Log{std::string(A->GetName()) + ".BaseChange"}));
  }
  EXPECT_EQ(EventsOf("Owner"), (Log{"Owner.LostChild(Base)"}));
  EXPECT_TRUE(Base->ActorFlags & AActor::bDestroyed);
  EXPECT_EQ(Level->GetActorIndex(Base), INDEX_NONE);
  EXPECT_EQ(Level->DestroyedActors, Base);
  // Destroying again changes nothing and counts as done.
  EXPECT_TRUE(Level->DestroyActor(Base));
  // The second call must not link Base again. A list head linked to itself would make this count
  // loop forever.
  EXPECT_EQ(WaitingDestroyed(), 1);
}

TEST_F(LevelSpawnTest, CleanupWaitsForManyOrForActorsFreedWithoutAScan) {
  ATestEventActor* Kept = Spawn("Kept", FVector(0, 0, 0), nullptr, 1);
  ASSERT_NE(Kept, nullptr);
  Level->DestroyActor(Kept);
  // The argument 0 leaves it to the level whether enough actors are waiting. One ordinary actor is
  // not enough, so it stays.
  Level->CleanupDestroyed(0);
  EXPECT_EQ(Level->DestroyedActors, Kept);

  // One freed without a scan goes alone.
  ATestEventActor* Free = Spawn("Free", FVector(0, 0, 0), nullptr, 1);
  Free->ActorFlags3 |= AActor::bFreeWithoutScan;
  Level->DestroyActor(Free);
  ASSERT_EQ(WaitingDestroyed(), 2);
  Level->CleanupDestroyed(0);
  // Only the flagged actor was deleted and unlinked; Kept still needs a scan for references, so it
  // goes on waiting.
  EXPECT_EQ(WaitingDestroyed(), 1);
  EXPECT_EQ(Level->DestroyedActors, Kept);

  // A live actor's reference to a destroyed one is cleared by a full cleanup.
  ATestEventActor* Holder = Spawn("Holder", FVector(0, 0, 0), nullptr, 1);
  // The pointer is written directly, leaving a live actor that refers to one already destroyed.
  // The scan has to find and clear it.
  Holder->Owner = Kept;
  // Starting at 1 gives 127 actors, which with Kept makes 128 waiting.
  for (INT i = 1; i < 128; i++) {
    ATestEventActor* A = Spawn(*FString::Printf("Doomed%d", i), FVector(0, 0, 0), nullptr, 1);
    ASSERT_NE(A, nullptr);
    Level->DestroyActor(A);
  }
  ASSERT_EQ(WaitingDestroyed(), 128);
  // The same call that left one actor waiting now does the full cleanup, because 128 are enough.
  Level->CleanupDestroyed(0);
  EXPECT_EQ(Level->DestroyedActors, nullptr);
  EXPECT_EQ(Holder->Owner, nullptr);
  // Compaction must leave no empty entries from FirstDynamicIndex on; the part of the list before
  // that is not checked here.
  for (INT i = Level->FirstDynamicIndex; i < Level->Actors.Num(); i++)
    EXPECT_NE(Level->Actors(i), nullptr) << i;
}

// The engine's audio device forgets a destroyed actor's sounds once: a second
// destruction of the same actor tells it nothing.
TEST_F(LevelSpawnTest, DestroyingAnActorTellsTheAudioDeviceOnce) {
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  Level->Engine = Engine;
  ATestEventActor* Quiet = Spawn("Quiet", FVector(0, 0, 0), nullptr, 1);
  ATestEventActor* Loud = Spawn("Loud", FVector(0, 0, 0), nullptr, 1);
  ASSERT_NE(Quiet, nullptr);
  ASSERT_NE(Loud, nullptr);
  GGameEngineLog.clear();
  // Without an audio device nothing is told.
  EXPECT_TRUE(Level->DestroyActor(Quiet));
  // The device is attached only after Quiet is gone, so any line about Quiet in the log would be
  // wrong.
  Engine->AudioDevice = (UAudioSubsystem*)Make(UTestRecordingAudio::StaticClass());
  EXPECT_TRUE(Level->DestroyActor(Loud));
  EXPECT_TRUE(Level->DestroyActor(Loud));
  // One comparison covers both rules: no line for Quiet, and a single line for Loud although it
  // was destroyed twice.
  EXPECT_EQ(GGameEngineLog, (Log{"NoteDestroy Loud"}));
  // The device and engine are detached again before the fixture takes the level down.
  Engine->AudioDevice = nullptr;
  Level->Engine = nullptr;
}

// With the engine's dangling-reference check on, a full cleanup scans for
// what still refers to each actor it deletes and deletes them all the same.
TEST_F(LevelSpawnTest, CleanupWithTheDanglingReferenceCheckOnDeletesEveryActor) {
  UGameEngine* Engine = (UGameEngine*)Make(UGameEngine::StaticClass());
  Level->Engine = Engine;
  Engine->bCheckDanglingRefs = 1;
  ATestEventActor* Holder = Spawn("Holder", FVector(0, 0, 0), nullptr, 1);
  ATestEventActor* Doomed = Spawn("Doomed", FVector(0, 0, 0), nullptr, 1);
  // Nothing is made to refer to Other, while Holder refers to Doomed, so the check meets both
  // kinds of actor.
  ATestEventActor* Other = Spawn("Other", FVector(0, 0, 0), nullptr, 1);
  ASSERT_NE(Holder, nullptr);
  ASSERT_NE(Doomed, nullptr);
  ASSERT_NE(Other, nullptr);
  Holder->Owner = Doomed;
  Level->DestroyActor(Doomed);
  Level->DestroyActor(Other);
  ASSERT_EQ(WaitingDestroyed(), 2);
  // The argument 1 forces the full cleanup at once; two waiting actors would not bring it about
  // with 0.
  Level->CleanupDestroyed(1);
  EXPECT_EQ(Level->DestroyedActors, nullptr);
  EXPECT_EQ(Holder->Owner, nullptr);
  Engine->bCheckDanglingRefs = 0;
  Level->Engine = nullptr;
}

TEST_F(LevelSpawnTest, ASpawnInsideTheTickIsPushedOnTheTicksList) {
  // The list entries for spawns inside a tick come from this memory stack, so it has to be set up
  // before the first such spawn.
  GEngineMem.Init(65536);
  // The default volume is itself spawned on demand. Making it now keeps it off the tick's list,
  // which must hold just the two actors below.
  Info->GetDefaultPhysicsVolume();
  {
    FMemMark Mark(GEngineMem);
    Level->bInsideTick = 1;
    AActor* First = Spawn("First", FVector(0, 0, 0), nullptr, 1);
    AActor* Second = Spawn("Second", FVector(0, 0, 0), nullptr, 1);
    ASSERT_NE(Level->SpawnedThisTick, nullptr);
    // Entries are pushed at the front, so the latest spawn comes first.
    EXPECT_EQ(Level->SpawnedThisTick->Actor, Second);
    ASSERT_NE(Level->SpawnedThisTick->Next, nullptr);
    EXPECT_EQ(Level->SpawnedThisTick->Next->Actor, First);
    EXPECT_EQ(Level->SpawnedThisTick->Next->Next, nullptr);
    EXPECT_EQ((PTRINT)Level->SpawnedThisTick % 16, 0);
    // The new actor still ticks this frame.
    EXPECT_NE(!!(First->RuntimeFlags & AActor::bTickedParity), !!Level->TickParity);
    Level->bInsideTick = 0;
    // The entries lie in the memory that Pop gives back, so the list head must be cleared first.
    Level->SpawnedThisTick = nullptr;
    Mark.Pop();
  }
  GEngineMem.Exit();
  // The memory stack is closed by now, so a spawn outside the tick must manage without it.
  AActor* Outside = Spawn("Outside", FVector(0, 0, 0), nullptr, 1);
  ASSERT_NE(Outside, nullptr);
  EXPECT_EQ(Level->SpawnedThisTick, nullptr);
}

TEST_F(LevelSpawnTest, ARespawnRunsTheStartUpAgainInPlace) {
  // While it is in scope, the recorder puts kinetic calls into GCollisionLog, where they can be
  // ordered against the actor's events.
  FKineticCallRecorder Kinetic;
  ATestEventActor* A = Spawn("Again", FVector(0, 0, 0), nullptr, 1);
  ASSERT_NE(A, nullptr);
  A->SpawnTime = 7.f;
  A->PhysicsMode = 14;
  const INT Slots = Level->Actors.Num();
  GCollisionLog.clear();
  // NAME_None keeps the old name, as the "Again." lines below show. The same object comes back in
  // the same slot.
  EXPECT_EQ(Level->RespawnActor(A, A->GetClass(), NAME_None, FVector(10, 0, 0), FRotator(0, 0, 0), nullptr, 1),
            A);
  EXPECT_EQ(Level->Actors.Num(), Slots);
  EXPECT_EQ(A->Location, FVector(10, 0, 0));
  EXPECT_EQ(A->SpawnTime, 7.f);
  // Compared with a first spawn there is one more event, PostRespawnPlay, between PostBeginPlay
  // and SetInitialState. No Destroyed line appears, since the actor is reused.
  EXPECT_EQ(EventsOf("Again"), (Log{"Again.PreBeginPlay", "Again.BeginPlay", "Again.PostBeginPlay",
                                    "Again.PostRespawnPlay", "Again.SetInitialState", "Again.PostNetBeginPlay"}));
  // The kinetic state is ended before any start-up event runs. EventsOf leaves this line out
  // because it does not begin with the actor's name.
  EXPECT_EQ(GCollisionLog.front(), "KTermActorKinetic(Again, 0)");
  EXPECT_EQ(Level->RespawnActor(nullptr, A->GetClass(), NAME_None, FVector(0, 0, 0), FRotator(0, 0, 0)), nullptr);
}

TEST_F(LevelSpawnTest, TheLevelInfoIsAtIndexZeroAndAStrangerAtNone) {
  EXPECT_EQ(Level->GetActorIndex(Info), 0);
  AActor* Stranger = (AActor*)Make(ATestEventActor::StaticClass());
  EXPECT_EQ(Level->GetActorIndex(Stranger), INDEX_NONE);
  // Destroying an actor outside the list leaves the list alone.
  const INT Before = Level->Actors.Num();
  // With XLevel set the actor claims to belong to the level although the list does not hold it.
  Stranger->XLevel = Level;
  EXPECT_TRUE(Level->DestroyActor(Stranger));
  EXPECT_EQ(Level->Actors.Num(), Before);
  // INDEX_NONE must not be used as a slot number, so no entry may have been emptied.
  for (INT i = 0; i < Before; i++)
    EXPECT_NE(Level->Actors(i), nullptr);
}

}  // namespace
