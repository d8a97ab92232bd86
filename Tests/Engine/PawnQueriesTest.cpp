// The pawn's own queries and natives: control queries, whether a player sees
// an actor, the anchor, posture, noise, move flags, the trace filter, the
// special-volume test and the first-person draw offset.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Engine/Movement/CollisionHash.h"
#include "Engine/World/StaticMesh.h"
#include "Tests/Support/Engine/SensesTestDoubles.h"

namespace {

// Script natives are called by number, so these two must equal the numbers under which the engine
// registers MakeNoise and PlayerCanSeeMe. A wrong number would make the assembled call run some
// other native.
constexpr INT NATIVE_MakeNoise = 512;
constexpr INT NATIVE_PlayerCanSeeMe = 532;

// Fixture for the pawn's queries. Thing is a non-pawn actor 300 units along +X, of a script class
// made for the test. It is both the object on which the two numbered natives run and a neutral
// actor to set against a pawn.
class PawnQueriesTest : public FSensesTest {
public:
  UClass* ActorClass = nullptr;
  AActor* Thing = nullptr;

  void SetUp() override {
    FSensesTest::SetUp();
    ActorClass = MakeTestScriptClass("Thing", AInventory::StaticClass());
    Thing = Place(ActorClass, "Thing", FVector(300, 0, 0));
  }
  // Assembles a script expression that holds nothing but the native call with an empty parameter
  // list and evaluates it with Thing as the object. The script entry point is thus what gets
  // tested. The result comes back as a DWORD, so it is compared with zero rather than cast.
  UBOOL PlayerCanSeeMe() {
    return Eval<UBoolProperty, DWORD>(Thing, ActorClass, [](FScriptAssembler& S) {
             S.NativeCall(NATIVE_PlayerCanSeeMe).EndParms();
           }) != 0;
  }
};

// Control queries.

TEST_F(PawnQueriesTest, ControlQueriesAskTheController) {
  // A pawn that nobody possesses has to answer all three queries itself, without following a null
  // controller.
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  EXPECT_FALSE(Pawn->IsPlayer());
  EXPECT_EQ(Pawn->GetPlayerPawn(), nullptr);
  EXPECT_FALSE(Pawn->RotateWithTeleportToRoot());

  // The controller's class alone is not enough. The flags and the player object are still missing,
  // and each of the answers below depends on one of them.
  APlayerController* Player = (APlayerController*)Possess(APlayerController::StaticClass(), Pawn, "Player");
  EXPECT_FALSE(Pawn->IsPlayer()) << "a player controller without bIsPlayer";
  EXPECT_EQ(Pawn->GetPlayerPawn(), nullptr) << "no player object yet";
  // From here IsPlayer and RotateWithTeleportToRoot follow the controller's flags, while
  // GetPlayerPawn waits for the player object attached on the next line.
  Player->ControllerFlags |= AController::bIsPlayer | AController::bTeleportRotatesRoot;
  Player->Player = (UPlayer*)Make(UViewport::StaticClass(), "Viewport");
  EXPECT_TRUE(Pawn->IsPlayer());
  EXPECT_EQ(Pawn->GetPlayerPawn(), Pawn);
  EXPECT_TRUE(Pawn->RotateWithTeleportToRoot());
  EXPECT_TRUE(Pawn->IsLocallyControlled());
  EXPECT_FLOAT_EQ(Pawn->GetNetPriority(nullptr, 1.f, 1.f), 0.f);

  // With the level clock at 4, an argument equal to the clock gives no delay, while the earlier 3
  // does.
  Info->ElapsedTime = 4.f;
  EXPECT_FALSE(Pawn->DelayScriptReplication(4.f));
  EXPECT_TRUE(Pawn->DelayScriptReplication(3.f));
}

TEST_F(PawnQueriesTest, APawnIsDeadWhenDestroyedOrOutOfHitPoints) {
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  struct FCase {
    INT HitPoints;
    UBOOL bDestroyed, bExpected;
  };
  // The boundary lies between 1 and 0 hit points: 1 is alive, 0 and anything below is dead. The
  // last row keeps 100 hit points and is dead through the destroyed flag alone.
  const FCase Cases[] = {{100, 0, 0}, {1, 0, 0}, {0, 0, 1}, {-5, 0, 1}, {100, 1, 1}};
  for (const FCase& Case : Cases) {
    Pawn->HitPoints = Case.HitPoints;
    // Sets or clears just the destroyed bit and leaves the pawn's other flags alone. The clearing
    // half keeps one case from leaking into the next, so the rows may be reordered.
    Pawn->ActorFlags = Case.bDestroyed ? (Pawn->ActorFlags | AActor::bDestroyed) : (Pawn->ActorFlags & ~AActor::bDestroyed);
    EXPECT_EQ(Pawn->IsDead() != 0, Case.bExpected != 0) << Case.HitPoints << " " << Case.bDestroyed;
  }
}

TEST_F(PawnQueriesTest, TheViewRotationIsTheControllersForAControlledPawnOnly) {
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  // Each actor gets a yaw of its own, 100, 200 or 300, so an answer taken from the wrong one shows
  // at once.
  Pawn->Rotation = FRotator(0, 100, 0);
  Thing->Rotation = FRotator(0, 300, 0);
  EXPECT_EQ(Pawn->GetViewRotation(), FRotator(0, 100, 0));
  AController* Controller = Possess(AAIController::StaticClass(), Pawn, "Controller");
  // The negative pitch must come back as -500, which shows that the controller's rotation is
  // handed over whole and not wrapped into 0 to 65535.
  Controller->Rotation = FRotator(-500, 200, 0);
  EXPECT_EQ(Pawn->GetViewRotation(), FRotator(-500, 200, 0));
  EXPECT_EQ(Thing->GetViewRotation(), FRotator(0, 300, 0));
}

TEST_F(PawnQueriesTest, SetAnchorRemembersTheLastGoodAnchorAndItsTime) {
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  UActorLite* Node = (UActorLite*)Make(UPathNodeLite::StaticClass(), "Node");
  Info->ElapsedTime = 7.f;
  Pawn->SetAnchor(Node);
  EXPECT_EQ(Pawn->Anchor, Node);
  EXPECT_EQ(Pawn->LastGoodAnchor, Node);
  EXPECT_FLOAT_EQ(Pawn->AnchorSetTime, 7.f);
  // The clock moves on before the anchor is cleared. If clearing also stamped the time,
  // AnchorSetTime would read 9 below instead of 7.
  Info->ElapsedTime = 9.f;
  Pawn->SetAnchor(nullptr);
  EXPECT_EQ(Pawn->Anchor, nullptr);
  EXPECT_EQ(Pawn->LastGoodAnchor, Node);
  EXPECT_FLOAT_EQ(Pawn->AnchorSetTime, 7.f);
}

// Whether a player sees an actor.

TEST_F(PawnQueriesTest, AloneOrOnAClientAnActorDrawnWithinTheLastSecondIsSeen) {
  // The age of the last drawing is measured against the level's own clock, not against
  // Info->ElapsedTime, which this test leaves alone.
  Level->ElapsedTime = 100.0;
  struct FCase {
    BYTE NetworkMode;
    FLOAT LastRendered;
    UBOOL bExpected;
  };
  // The one-second window is open at its far end: drawn at 99.01 the actor is 0.99 seconds old and
  // seen, drawn at 99 it is exactly 1 second old and not seen. Network modes 0 and 3 must agree.
  const FCase Cases[] = {{0, 99.01f, 1}, {0, 99.f, 0}, {3, 99.01f, 1}, {3, 99.f, 0}, {0, 100.f, 1}};
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << (INT)Case.NetworkMode << " " << Case.LastRendered);
    Info->NetworkMode = Case.NetworkMode;
    Thing->LastRenderedTime = Case.LastRendered;
    EXPECT_EQ(PlayerCanSeeMe(), Case.bExpected != 0);
  }
}

// In a network game the player controllers decide: near enough, within 60
// degrees of the view axis or its opposite (unless in behind view), and in
// line of sight; the view target itself is always seen.
TEST_F(PawnQueriesTest, InANetworkGameAPlayerMustLookAtTheActor) {
  Info->NetworkMode = 2;
  Thing->CollisionRadius = 10.f;  // seen within sqrt(100000 * 13.6): about 1166 units
  // A view target separate from Thing puts the eye at the origin, looking along +X. With Thing as
  // the target the answer would be yes in every row, as the check after the loop shows.
  AActor* Eye = Place(AInventory::StaticClass(), "Eye", FVector(0, 0, 0));
  APlayerController* Player = (APlayerController*)Possess(APlayerController::StaticClass(), nullptr, "Player");
  Player->SetViewTarget(Eye);
  struct FCase {
    const char* What;
    FVector Location;
    UBOOL bBehindView, bWall, bExpected;
  };
  // Only the squared distance counts for range: 1200 squared is 1,440,000, over the limit of
  // 1,360,000, while 300 squared is 90,000. The rows to the side lie 90 degrees off the view axis,
  // outside the 60 allowed, so behind view alone makes the difference between them. The wall row
  // must stay last, since its wall is used again after the loop.
  const FCase Cases[] = {
      {"ahead", FVector(300, 0, 0), 0, 0, 1},
      {"straight behind", FVector(-300, 0, 0), 0, 0, 1},
      {"aside", FVector(0, 300, 0), 0, 0, 0},
      {"aside in behind view", FVector(0, 300, 0), 1, 0, 1},
      {"too far", FVector(1200, 0, 0), 0, 0, 0},
      {"behind a wall", FVector(300, 0, 0), 0, 1, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Walls pile up in the shared trace double, so each case starts by removing them.
    Traces->Solids.Empty();
    if (Case.bWall)
      WallAtX(150.f);
    Thing->Location = Case.Location;
    // Replaces the whole flag word, so behind view from one row does not carry over into the next.
    Player->PlayerControllerFlags = Case.bBehindView ? APlayerController::bBehindView : 0;
    EXPECT_EQ(PlayerCanSeeMe(), Case.bExpected != 0);
  }
  // The wall of the last case still stands at X 150 with Thing at 300 behind it. The answer
  // changes from no to yes through the view target alone.
  Player->SetViewTarget(Thing);
  EXPECT_TRUE(PlayerCanSeeMe()) << "the view target, even behind a wall";
  Player->SetViewTarget(Eye);
  Info->FirstController = nullptr;
  EXPECT_FALSE(PlayerCanSeeMe()) << "no player controllers";
}

// Noise.

TEST_F(PawnQueriesTest, MakeNoiseScalesByTheMakersNoiseAndPace) {
  Level->ElapsedTime = 10.0;
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  Possess(AAIController::StaticClass(), Pawn, "Controller");
  // A scale other than 1 makes it visible whether the pawn's own factor was applied.
  Pawn->NoiseScale = 2.f;
  Thing->ResponsiblePawn = Pawn;
  struct FCase {
    const char* What;
    UBOOL bOwned;
    BYTE Pace;
    BYTE NetworkMode;
    FLOAT Stored;  // 0: not spread
  };
  // The stored loudness is the native's argument of 1, times the pawn's NoiseScale of 2 when the
  // pawn owns the maker, times 0.3 at paces 0 and 1. An owned maker at pace 1 gives 1 * 2 * 0.3 =
  // 0.6; one not owned at pace 2 stays at 1. In network mode 3 nothing is stored.
  const FCase Cases[] = {
      {"owned, quiet pace", 1, 1, 0, 0.6f},
      {"owned, loud pace", 1, 2, 0, 2.f},
      {"not owned, loud pace", 0, 2, 0, 1.f},
      {"not owned, quiet pace", 0, 0, 0, 0.3f},
      {"on a client", 1, 2, 3, 0.f},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // The owner decides only the scaling. The noise is stored on the responsible pawn, which stays
    // the same through all the rows.
    Thing->Owner = Case.bOwned ? Pawn : nullptr;
    Pawn->MovementPace = Case.Pace;
    Info->NetworkMode = Case.NetworkMode;
    // Both noise times and the loudness start from zero in each round. Otherwise the previous
    // row's noise could affect this one, and the client row, which expects 0, would read a
    // leftover value.
    Pawn->NoiseTimeA = Pawn->NoiseTimeB = 0.f;
    Pawn->NoiseLoudnessA = 0.f;
    Eval<UIntProperty, INT>(Thing, ActorClass, [](FScriptAssembler& S) {
      S.NativeCall(NATIVE_MakeNoise).FloatConst(1.f).EndParms();
    });
    EXPECT_FLOAT_EQ(Pawn->NoiseLoudnessA, Case.Stored);
  }
  // Owner and pace are still those of a loud, owned maker, and the network mode goes back to 0.
  // The missing responsible pawn is then the only thing that can keep the noise from being stored.
  Thing->ResponsiblePawn = nullptr;
  Info->NetworkMode = 0;
  Pawn->NoiseLoudnessA = 0.f;
  Pawn->NoiseTimeA = 0.f;
  Eval<UIntProperty, INT>(Thing, ActorClass, [](FScriptAssembler& S) {
    S.NativeCall(NATIVE_MakeNoise).FloatConst(1.f).EndParms();
  });
  EXPECT_FLOAT_EQ(Pawn->NoiseLoudnessA, 0.f) << "no responsible pawn, no noise";
}

// Posture, arrival and animation ends.

TEST_F(PawnQueriesTest, ThePostureNativesChangePostureAndUnCrouchingDropsTheHold) {
  // A class of its own gives the test a default object whose size it can change without altering
  // APawn's defaults for other tests.
  UClass* Class = MakeTestScriptClass("Posing", APawn::StaticClass());
  APawn* Pawn = (APawn*)Place(Class, "Pawn", FVector(0, 0, 0));
  Pawn->ActorFlags2 |= AActor::bMoveAllowed;
  // Standing at the class's size; the postures are smaller.
  AActor* Defaults = (AActor*)Class->GetDefaultObject();
  Defaults->CollisionRadius = Defaults->CollisionHeight = 10.f;
  Pawn->CrouchRadius = Pawn->ProneRadius = 10.f;
  Pawn->CrouchHeight = 6.f;
  Pawn->ProneHeight = 3.f;
  // Finds the script function among APawn's own and runs it on the pawn through a final call.
  // ASSERT_NE leaves only the lambda, not the test, and needs the lambda to return void. The
  // result of Eval is of no interest.
  auto Call = [&](const char* Name) {
    UFunction* Function = FunctionOf(APawn::StaticClass(), Name);
    ASSERT_NE(Function, nullptr) << Name;
    Eval<UIntProperty, INT>(Pawn, Class, [&](FScriptAssembler& S) { S.FinalFunction(O(Function)).EndParms(); });
  };
  // Assigns the whole word, so the hold is the only flag set and the comparison with 0 below also
  // shows that un-crouching adds nothing.
  Pawn->PawnFlags = APawn::bHoldCrouch;
  Call("ForceUnCrouch");
  EXPECT_EQ(Pawn->PawnFlags, 0u) << "the hold goes even when the pawn was not crouched";
  Call("ForceCrouch");
  EXPECT_TRUE(Pawn->PawnFlags & APawn::bCrouched);
  // Now the pawn is both crouched and holding the crouch, and a single ForceUnCrouch has to clear
  // the two together.
  Pawn->PawnFlags |= APawn::bHoldCrouch;
  Call("ForceUnCrouch");
  EXPECT_EQ(Pawn->PawnFlags, 0u);
  Call("ForceGoProne");
  EXPECT_TRUE(Pawn->PawnFlags & APawn::bProne);
}

TEST_F(PawnQueriesTest, ReachedDestinationAsksTheMovementWithTheGoalsOffset) {
  UClass* Class = MakeTestScriptClass("Arriving", APawn::StaticClass());
  APawn* Pawn = (APawn*)Place(Class, "Pawn", FVector(0, 0, 0), 20.f, 40.f);
  UFunction* Reached = FunctionOf(APawn::StaticClass(), "ReachedDestination");
  ASSERT_NE(Reached, nullptr);
  // Calls the function from script with the goal as an object constant, or with the script's null
  // token when there is none. The conditional is used only for what it emits; its value is
  // dropped.
  auto Ask = [&](AActor* Goal) {
    return Eval<UBoolProperty, DWORD>(Pawn, Class, [&](FScriptAssembler& S) {
             S.FinalFunction(O(Reached));
             Goal ? S.ObjectConst(O(Goal)) : S.NoObject();
             S.EndParms();
           }) != 0;
  };
  // At 10 units the goal lies within the pawn's own radius of 20 and counts as reached. At 300 it
  // does not, and a null goal must simply answer no.
  Thing->Location = FVector(10, 0, 0);
  EXPECT_TRUE(Ask(Thing));
  Thing->Location = FVector(300, 0, 0);
  EXPECT_FALSE(Ask(Thing));
  EXPECT_FALSE(Ask(nullptr));
}

TEST_F(PawnQueriesTest, AnAnimationEndGoesToTheControllerWhenItListens) {
  ATestViewPawn* Pawn = (ATestViewPawn*)PlacePawn("Pawn", FVector(0, 0, 0), ATestViewPawn::StaticClass());
  // Before possession there is no controller to tell, so the pawn gets the event itself.
  Pawn->NotifyAnimEnd(1);
  Possess(ATestSeeingController::StaticClass(), Pawn, "Mind");
  Pawn->NotifyAnimEnd(2);
  // The whole log is compared, in order. Each notification therefore reaches exactly one receiver:
  // once the controller listens, the pawn's own event is no longer raised.
  EXPECT_EQ(GSensesEvents, (std::vector<std::string>{"Pawn.AnimEnd", "Mind.AnimEnd"}));
}

// Move flags and tracing.

TEST_F(PawnQueriesTest, MoveFlagsAddTheGrantedCapabilitiesToTheAlwaysSetBits) {
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  EXPECT_EQ(Pawn->calcMoveFlags(), 0xD00) << "without a controller";
  AController* Controller = Possess(AAIController::StaticClass(), Pawn, "Controller");
  struct FCase {
    DWORD PawnFlags, ControllerFlags;
    INT Expected;
  };
  // The capabilities come from two places: walking, flying, swimming, jumping and ladders from the
  // pawn's flags, doors and special moves from the controller's. 0xD00 is 2048 + 1024 + 256 and
  // shares no bit with 32 or 512, so the last row must give 0xF20.
  const FCase Cases[] = {
      {0, 0, 0xD00},
      {APawn::bMayWalk, 0, 0xD00 | APawn::MoveFlagWalk},
      {APawn::bMayFly | APawn::bMaySwim, 0, 0xD00 | APawn::MoveFlagFly | APawn::MoveFlagSwim},
      {APawn::bUsesJumpRoutes | APawn::bMayJump, 0, 0xD00 | APawn::MoveFlagJump},
      {APawn::bMayClimbLadders, AController::bMayUseDoors, 0xD00 | APawn::MoveFlagLadder | APawn::MoveFlagDoor},
      {0, AController::bMayUseSpecialMoves | AController::bIsPlayer, 0xD00 | 32 | 512},
  };
  for (const FCase& Case : Cases) {
    Pawn->PawnFlags = Case.PawnFlags;
    Controller->ControllerFlags = Case.ControllerFlags;
    EXPECT_EQ(Pawn->calcMoveFlags(), Case.Expected) << std::hex << Case.PawnFlags << " " << Case.ControllerFlags;
  }
}

TEST_F(PawnQueriesTest, APawnIsTracedOnlyByTracesThatAskForPawns) {
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  UStaticMesh* Mesh = (UStaticMesh*)Make(UStaticMesh::StaticClass(), "Mesh");
  struct FCase {
    const char* What;
    DWORD TraceFlags;
    DWORD ActorFlags, ActorFlags2;
    UBOOL bMesh, bPawnSource, bExpected;
  };
  // Some flags widen a trace and others narrow it. A shadow trace that asks for pawns hits only
  // special targets, and a projector trace only actors that accept projectors, even when it asks
  // for pawns as well. A mesh trace needs a static mesh on the pawn. The last two rows differ only
  // in who traces.
  const FCase Cases[] = {
      {"movers only", TB_Movers, 0, 0, 0, 0, 0},
      {"pawns", TB_Pawns, 0, 0, 0, 0, 1},
      {"shadow, not special", TB_Pawns | TB_ShadowTrace, 0, 0, 0, 0, 0},
      {"shadow, special", TB_Pawns | TB_ShadowTrace, 0, AActor::bSpecialTraceTarget, 0, 0, 1},
      {"projector targets", TB_Pawns | TB_ProjectorTargets, 0, 0, 0, 0, 0},
      {"accepts projectors", TB_ProjectorTargets, AActor::bAcceptsProjectors, 0, 0, 0, 1},
      {"meshes", TB_Meshes, 0, 0, 1, 0, 1},
      {"meshes without one", TB_Meshes, 0, 0, 0, 0, 0},
      {"pawn-only from an actor", TB_Pawns, AActor::bOnlyAffectPawns, 0, 0, 0, 0},
      {"pawn-only from a pawn", TB_Pawns, AActor::bOnlyAffectPawns, 0, 0, 1, 1},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Pawn->ActorFlags = Case.ActorFlags;
    Pawn->ActorFlags2 = Case.ActorFlags2;
    Pawn->StaticMesh = Case.bMesh ? Mesh : nullptr;
    Pawn->DrawType = Case.bMesh ? 8 : 2;
    // The pawn itself stands in as the tracing pawn, and Thing, an inventory class, as the actor
    // that is not one. The cast gives both branches a common type.
    AActor* Source = Case.bPawnSource ? (AActor*)Pawn : Thing;
    EXPECT_EQ(Pawn->ShouldTrace(Source, Case.TraceFlags) != 0, Case.bExpected != 0);
  }
}

TEST_F(PawnQueriesTest, ThePawnCarryingTheGameItemIsStoppedBySpecialVolumes) {
  APawn* Pawn = PlacePawn("Pawn", FVector(0, 0, 0));
  EXPECT_TRUE(Pawn->AllowThroughBlockPlayersSpecialVolume(nullptr)) << "without the item's package";
  // Composed only after the check above, because from here on the item's class can be found and
  // the query has something to look for.
  ASSERT_NE(ComposeScriptPackage("zulMP", "package zulMP\nclass zulMcGuffin extends Engine.Inventory\n"), nullptr);
  UClass* McGuffin = FindObject<UClass>(nullptr, "zulMP.zulMcGuffin");
  ASSERT_NE(McGuffin, nullptr);
  AInventory* Other = (AInventory*)Make(AInventory::StaticClass(), "Other");
  AInventory* Item = (AInventory*)Make(McGuffin, "Item");
  Pawn->FirstInventory = Other;
  EXPECT_TRUE(Pawn->AllowThroughBlockPlayersSpecialVolume(nullptr));
  // The item sits second in the chain, so the query has to walk past the first entry to find it.
  Other->NextInventory = Item;
  EXPECT_FALSE(Pawn->AllowThroughBlockPlayersSpecialVolume(nullptr));
  // An inventory chain that loops (a damaged save) is walked to where the
  // loop closes.
  AInventory* Third = (AInventory*)Make(AInventory::StaticClass(), "Third");
  // Other and Third now point at each other and the item is out of the chain. The walk must end by
  // itself and let the pawn through.
  Other->NextInventory = Third;
  Third->NextInventory = Other;
  EXPECT_TRUE(Pawn->AllowThroughBlockPlayersSpecialVolume(nullptr));
  // The chain is now Other, Third, Item and back to Other. The item comes before the point where
  // the loop closes, so the guard against loops must not stop the walk too early.
  Third->NextInventory = Item;
  Item->NextInventory = Other;
  EXPECT_FALSE(Pawn->AllowThroughBlockPlayersSpecialVolume(nullptr));
}

// The first-person draw offset.

TEST_F(PawnQueriesTest, TheDrawOffsetWithoutAControllerIsTheItemsOwnTurnedWithThePawn) {
  ATestViewPawn* Pawn = (ATestViewPawn*)PlacePawn("Pawn", FVector(0, 0, 0), ATestViewPawn::StaticClass());
  Pawn->EyeHeight = 50.f;
  Pawn->Rotation = FRotator(0, 16384, 0);  // facing +Y
  AInventory* Item = (AInventory*)Make(AInventory::StaticClass(), "Item");
  // A yaw of 16384 is a quarter of the 65536 units in a full turn, so (10, 0, 2) becomes (0, 10,
  // 2). The eye height of 50 then raises it to (0, 10, 52).
  Item->ViewOffset = FVector(10, 0, 2);
  const FVector WithItem = Pawn->CalcDrawOffset(Item);
  EXPECT_NEAR(WithItem.X, 0.f, 0.01f);
  EXPECT_NEAR(WithItem.Y, 10.f, 0.01f);
  EXPECT_NEAR(WithItem.Z, 52.f, 0.01f);
  EXPECT_EQ(Pawn->CalcDrawOffset(nullptr), FVector(0, 0, 50)) << "a null item: the eye height alone";
  // Without a controller the offset is worked out natively, and no script event of the pawn is
  // raised.
  EXPECT_TRUE(GSensesEvents.empty());
}

TEST_F(PawnQueriesTest, TheDrawOffsetWithAControllerIsScriptsScaledToTheWeaponsFieldOfView) {
  ATestViewPawn* Pawn = (ATestViewPawn*)PlacePawn("Pawn", FVector(0, 0, 0), ATestViewPawn::StaticClass());
  Pawn->EyeHeight = 50.f;
  // The two eye heights differ so that the Z of the result tells which of them was used.
  Pawn->LiveEyeHeight = 60.f;
  Pawn->PawnFlags2 |= APawn::bWeaponBobs;
  APlayerController* Player = (APlayerController*)Possess(APlayerController::StaticClass(), Pawn, "Player");
  AWeapon* Weapon = (AWeapon*)Make(AWeapon::StaticClass(), "Weapon");
  AInventory* Item = (AInventory*)Make(AInventory::StaticClass(), "Item");
  Item->BobDamping = 0.5f;
  // The answers the pawn's view events give are static members shared by all test pawns, so a test
  // has to set those it depends on. The zero view rotation keeps the offset unturned and the
  // expected numbers simple.
  ATestViewPawn::OffsetAnswer = FVector(10, 0, 0);
  ATestViewPawn::ViewRotationAnswer = FRotator(0, 0, 0);
  ATestViewPawn::BobAnswer = FVector(0, 0, 4);
  ATestViewPawn::ShakeAnswer = FVector(1, 0, 0);
  struct FCase {
    const char* What;
    UBOOL bWeapon;
    FLOAT DisplayFOV;
    UBOOL bLocal;
    FVector Expected;
  };
  // The script's offset is scaled by 90 over the weapon's field of view: at 45 degrees 10 * 90 /
  // 45 = 20. Zero would mean a division by zero and leaves the offset unscaled. For a local player
  // Z is the live eye height of 60 plus the bob of 4 halved by the damping, 62, and the shake adds
  // 1 to X.
  const FCase Cases[] = {
      {"weapon at 45 degrees", 1, 45.f, 0, FVector(20, 0, 50)},
      {"weapon at 90 degrees", 1, 90.f, 0, FVector(10, 0, 50)},
      {"no weapon: unscaled", 0, 45.f, 0, FVector(10, 0, 50)},
      {"zero field of view: unscaled", 1, 0.f, 0, FVector(10, 0, 50)},
      {"local: live eye, bob, shake", 1, 90.f, 1, FVector(11, 0, 62)},
  };
  UPlayer* Viewport = (UPlayer*)Make(UViewport::StaticClass(), "Viewport");
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Weapon->OverlayFOV = Case.DisplayFOV;
    Pawn->Weapon = Case.bWeapon ? Weapon : nullptr;
    // Attaching the viewport is what makes the player local; the controller possesses the pawn in
    // every row.
    Player->Player = Case.bLocal ? Viewport : nullptr;
    const FVector Offset = Pawn->CalcDrawOffset(Item);
    EXPECT_NEAR(Offset.X, Case.Expected.X, 0.001f);
    EXPECT_NEAR(Offset.Y, Case.Expected.Y, 0.001f);
    EXPECT_NEAR(Offset.Z, Case.Expected.Z, 0.001f);
  }
}

// The view events' script may unpossess the pawn: the offset is then the
// one of a pawn that no local player views through.
TEST_F(PawnQueriesTest, TheDrawOffsetOfAPawnItsViewEventsUnpossessIsRaisedToTheEye) {
  ATestViewPawn* Pawn = (ATestViewPawn*)PlacePawn("Pawn", FVector(0, 0, 0), ATestViewPawn::StaticClass());
  Pawn->EyeHeight = 50.f;
  Pawn->LiveEyeHeight = 60.f;
  APlayerController* Player = (APlayerController*)Possess(APlayerController::StaticClass(), Pawn, "Player");
  Player->Player = (UPlayer*)Make(UViewport::StaticClass(), "Viewport");
  ATestViewPawn::OffsetAnswer = FVector(10, 0, 0);
  ATestViewPawn::ViewRotationAnswer = FRotator(0, 0, 0);
  for (const char* Event : {"ModifiedPlayerViewOffset", "GetViewRotation"}) {
    SCOPED_TRACE(Event);
    // The hook of the previous round cut both links, so they are joined again by hand before each
    // event is tried.
    Pawn->Controller = Player;
    Player->Pawn = Pawn;
    // Runs in the middle of CalcDrawOffset, at the moment the named event is raised. The native
    // code must therefore read the pawn's controller again after each event and not rely on the
    // pointer it began with.
    GSensesHook = [&](UObject*, const std::string& What) {
      if (What == Event) {
        Pawn->Controller = nullptr;
        Player->Pawn = nullptr;
      }
    };
    const FVector Offset = Pawn->CalcDrawOffset(nullptr);
    // The hook holds references to locals of this test, so it must not outlive them.
    GSensesHook = nullptr;
    // Proves that the event was really raised and the hook ran.
    EXPECT_EQ(Pawn->Controller, nullptr);
    EXPECT_NEAR(Offset.X, 10.f, 0.001f);
    // 50 is the plain eye height. A result of 60 would mean that the pawn was still treated as
    // viewed by a local player.
    EXPECT_NEAR(Offset.Z, 50.f, 0.001f);
  }
}

// The CheckEncroachment native: the level's encroachment test of the pawn at
// a trial pose, the actor it would encroach on written to the out parameter
// when the pawn's script refuses the overlap.
constexpr const char* EncroachDeclarations = R"(package EngineTestEncroach
class EncroachTester extends Engine.Pawn
  var object(Engine.Actor) Hit
  var bool bRefuse
  event EncroachingOn
    code
      return
      boolvariable
      instance bRefuse
    end
  function DoCheck struct(Vector) Where returns bool
    code
      return
      finalfunction CheckEncroachment
      local Where
      rotationconst 0 0 0
      instance Hit
      endparms
    end
)";

TEST_F(PawnQueriesTest, CheckEncroachmentAnswersWhetherThePawnMayStandAtATrialPose) {
  ASSERT_NE(ComposeScriptPackage("EngineTestEncroach", EncroachDeclarations), nullptr) << Warn.All();
  UClass* Class = LoadClass<APawn>(nullptr, "EngineTestEncroach.EncroachTester");
  ASSERT_NE(Class, nullptr) << Warn.All();
  // The class exists only in script and has no C++ layout, so its two variables are found by name
  // and reached through their offsets in the object.
  UProperty* Hit = FindField<UProperty>(Class, "Hit");
  UBoolProperty* Refuse = Cast<UBoolProperty>(FindField<UProperty>(Class, "bRefuse"));
  ASSERT_NE(Hit, nullptr);
  ASSERT_NE(Refuse, nullptr);
  APawn* Pawn = (APawn*)Place(Class, "Tester", FVector(0, 0, 0), 20.f, 40.f);
  AActor* Blocker = Place(AActor::StaticClass(), "Blocker", FVector(300, 0, 0), 20.f, 40.f);
  AActor*& HitValue = *(AActor**)((BYTE*)Pawn + Hit->Offset);
  // A script bool is one bit of a DWORD, which is why it is written below through the property's
  // bit mask and not as a 1.
  DWORD& RefuseWord = *(DWORD*)((BYTE*)Pawn + Refuse->Offset);
  struct FCase {
    const char* What;
    FVector Where;
    UBOOL bRefuse;
    UBOOL bEncroaches;
  };
  // At X 290 the pawn's centre is 10 units from the blocker's, well inside their combined radii of
  // 40; at -300 it is 600 away. An overlap counts only if the pawn's script refuses it, so the
  // second row reports neither an encroachment nor a hit.
  const FCase Cases[] = {
      {"on the blocker, refused", FVector(290, 0, 0), 1, 1},
      {"on the blocker, the pawn's script lets it", FVector(290, 0, 0), 0, 0},
      {"clear of it", FVector(-300, 0, 0), 1, 0},
  };
  for (const FCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // Cleared in each round, since the later rows expect no hit and would otherwise read the one
    // the first row stored.
    HitValue = nullptr;
    RefuseWord = Case.bRefuse ? Refuse->BitMask : 0;
    // The parameter block must follow the order of DoCheck's declaration: the vector first, then
    // the bool result as a DWORD. Slack leaves spare room behind them.
    struct {
      FVector Where;
      DWORD ReturnValue;
      BYTE Slack[32];
    } Parms{Case.Where, 0, {}};
    Pawn->ProcessEvent(Pawn->FindFunction(FName("DoCheck")), &Parms);
    EXPECT_EQ(Parms.ReturnValue != 0, Case.bEncroaches != 0);
    EXPECT_EQ(HitValue, Case.bEncroaches ? Blocker : nullptr);
    EXPECT_EQ(Pawn->Location, FVector(0, 0, 0)) << "only a trial";
  }
}

}  // namespace
