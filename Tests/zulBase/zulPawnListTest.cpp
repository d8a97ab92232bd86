// The pawn list's searches and respawn pick, and the game pawn's iterators,
// view, eye points, warning shots, draw offset and destruction.
#include <gtest/gtest.h>

#include "Core/Object/Class.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Game/Level.h"
#include "Tests/zulBase/zulBaseTestFixture.h"
#include "zulBase/zulPawn.h"
#include "zulBase/zulPawnList.h"

namespace {

// Four list entries, two unusable and two living, give the searches something to skip. Fill keeps
// a pointer to each, so a test can name the very pawn it expects.
class zulPawnListTest : public FzulBaseTest {
public:
  AzulPawn* Dead = nullptr;
  AzulPawn* A = nullptr;
  AzulPawn* Killed = nullptr;
  AzulPawn* B = nullptr;
  // Placed in the level but never added to the list, so finding it in an out parameter shows that
  // the callee wrote nothing there.
  AzulPawn* Marker = nullptr;  // what an untouched out pawn holds

  // [dead, A, pending kill, B] on List.
  void Fill(TArray<AzulPawn*>& List) {
    Dead = PlacePawn("Dead");
    Dead->HitPoints = 0;
    A = PlacePawn("A");
    Killed = PlacePawn("Killed");
    // Ruled out by the destroyed flag, while Dead is ruled out by its hit points, so the two
    // entries exercise separate conditions.
    Killed->ActorFlags |= AActor::bDestroyed;
    B = PlacePawn("B");
    Marker = PlacePawn("Marker");
    // The order fixes the indices: Dead 0, A 1, Killed 2, B 3. A search answers the index after
    // the pawn it found, so A gives 2 and B gives 4.
    List.AddItem(Dead);
    List.AddItem(A);
    List.AddItem(Killed);
    List.AddItem(B);
  }
};

TEST_F(zulPawnListTest, EverySearchWalksTheLivingPawnsFromItsIndex) {
  Fill(PawnList->GermanPawns);
  // With a class outside the pawn tree here, AzulPawn cannot count as American, and its enemies
  // are sought on the empty American list. AActor belongs to neither side, and the table expects
  // its search to walk the German list.
  PawnList->AmericanClass = AzulPawnList::StaticClass();  // no pawn is of it
  struct FCase {
    const char* What;
    // A plain function pointer is enough because the lambdas below capture nothing.
    INT (*Search)(AzulPawnList*, INT, AzulPawn*&);
    INT Index;
    INT Next;
    int Expect;  // 0 none, 1 A, 2 B, 3 untouched
  };
  auto ByClass = [](AzulPawnList* L, INT I, AzulPawn*& P) { return L->GetZulPawn(AzulPawn::StaticClass(), I, P); };
  auto ByTeam2 = [](AzulPawnList* L, INT I, AzulPawn*& P) { return L->GetZulPawnByTeam(2, I, P); };
  auto ByTeam0 = [](AzulPawnList* L, INT I, AzulPawn*& P) { return L->GetZulPawnByTeam(0, I, P); };
  auto ByTeam3 = [](AzulPawnList* L, INT I, AzulPawn*& P) { return L->GetZulPawnByTeam(3, I, P); };
  auto German = [](AzulPawnList* L, INT I, AzulPawn*& P) { return L->GetGerman(I, P); };
  auto American = [](AzulPawnList* L, INT I, AzulPawn*& P) { return L->GetAmerican(I, P); };
  auto EnemyOfNeither = [](AzulPawnList* L, INT I, AzulPawn*& P) { return L->GetNextEnemy(AActor::StaticClass(), I, P); };
  auto EnemyOfGerman = [](AzulPawnList* L, INT I, AzulPawn*& P) { return L->GetNextEnemy(AzulPawn::StaticClass(), I, P); };
  // From 2, the search passes Killed and finds B at 3, so it answers 4. Index 4 is past the end
  // and -1 is before the start; both answer -1 and null the out pawn. An unknown team also answers
  // -1 but leaves the out pawn alone, which is why Expect tells 0 from 3.
  const FCase Cases[] = {
      {"German from 0", German, 0, 2, 1},
      {"German from 2", German, 2, 4, 2},
      {"German from 4", German, 4, -1, 0},
      {"German from -1", German, -1, -1, 0},
      {"by class", ByClass, 0, 2, 1},
      {"team 2 from 2", ByTeam2, 2, 4, 2},
      {"team 0", ByTeam0, 0, -1, 3},
      {"team 3", ByTeam3, 0, -1, 3},
      {"empty American list", American, 0, -1, 0},
      {"enemy of a class of neither side", EnemyOfNeither, 1, 2, 1},
      {"enemy of a German", EnemyOfGerman, 0, -1, 0},
  };
  for (const FCase& C : Cases) {
    // Reset for each case, so that a null written by the search differs from no write at all.
    AzulPawn* Out = Marker;
    EXPECT_EQ(C.Search(PawnList, C.Index, Out), C.Next) << C.What;
    // Expect indexes this array, so its order must match the numbers in FCase.
    AzulPawn* const Expected[] = {nullptr, A, B, Marker};
    EXPECT_EQ(Out, Expected[C.Expect]) << C.What;
  }
}

TEST_F(zulPawnListTest, TheRespawnPickTakesAnUnseenOrHiddenDeadPawnNeverALivingOne) {
  Fill(PawnList->AmericanPawns);
  Info->NetworkMode = 0;
  // Both dead pawns were drawn at 99.5, half a second ago, so neither may be taken yet.
  Level->ElapsedTime = 100.0;
  Dead->LastRenderedTime = 99.5f;    // seen within the last second
  Killed->LastRenderedTime = 99.5f;
  AzulPawn* Out = Marker;
  EXPECT_FALSE(PawnList->GetRespawnAmerican(Out));
  EXPECT_EQ(Out, Marker) << "none: the pawn is kept";
  // Hiding does away with the wait: Killed still has its 99.5 but is now accepted.
  Killed->ActorFlags |= AActor::bHidden;
  EXPECT_TRUE(PawnList->GetRespawnAmerican(Out));
  EXPECT_EQ(Out, Killed);
  // Now 2 seconds unseen, Dead qualifies as well. Killed is still hidden and eligible, but Dead
  // comes first in the list and wins.
  Dead->LastRenderedTime = 98.f;
  EXPECT_TRUE(PawnList->GetRespawnAmerican(Out));
  EXPECT_EQ(Out, Dead);
  // Unlike the index searches, a failed pick does not null the out pawn, so Dead stays from the
  // call before.
  EXPECT_FALSE(PawnList->GetRespawnGerman(Out)) << "an empty list";
  EXPECT_EQ(Out, Dead);
}

TEST_F(zulPawnListTest, AssembledScriptCallsTheListThroughItsComposedNative) {
  Fill(PawnList->GermanPawns);
  UFunction* GetGerman = FindField<UFunction>(AzulPawnList::StaticClass(), "GetGerman");
  ASSERT_NE(GetGerman, nullptr);
  // Inside the lambda A is the assembler and hides the fixture's pawn A. The out argument is given
  // as no object, so only the returned index can be checked: from 2 the search finds B at 3 and
  // answers 4.
  const INT Next = Eval<UIntProperty, INT>(PawnList, AzulPawnList::StaticClass(), [&](FScriptAssembler& A) {
    A.FinalFunction(O(GetGerman)).IntConst(2).NoObject().EndParms();
  });
  EXPECT_EQ(Next, 4);
}

// The game pawn.

using zulPawnTest = FzulBaseTest;

TEST_F(zulPawnTest, AlonePawnHasNoTeammateAndAnUnknownTeamNoEnemy) {
  AzulPawn* Me = PlacePawn("Me");
  PawnList->GermanPawns.AddItem(Me);
  AzulPawn* Out = nullptr;
  // The one entry is the caller itself, which the teammate search passes over. It then runs off
  // the end and nulls the out pawn.
  EXPECT_EQ(Me->GetNextTeammate(0, Out), -1);
  EXPECT_EQ(Out, nullptr);
  AzulPawn* Untouched = PlacePawn("Untouched");
  Out = Untouched;
  EXPECT_EQ(Me->GetNextEnemyByTeam(0, 0, Out), -1);
  EXPECT_EQ(Out, Untouched);
  // With a second German both iterate to it; through the composed native
  // too, into the pawn's own LookTarget as the out variable.
  AzulPawn* Mate = PlacePawn("Mate");
  // Mate takes index 1, hence the answer 2 below. Untouched was only placed in the level and is on
  // no list.
  PawnList->GermanPawns.AddItem(Mate);
  EXPECT_EQ(Me->GetNextTeammate(0, Out), 2);
  EXPECT_EQ(Out, Mate);
  EXPECT_EQ(Me->GetNextTeammateByTeam(2, 0, Out), 2) << "one more search after itself";
  EXPECT_EQ(Out, Mate);
  // The enemy search does not pass over the caller: Me sits at index 0 of the German list and is
  // found first.
  EXPECT_EQ(Me->GetNextEnemyByTeam(1, 0, Out), 1) << "team 1's enemies are the Germans";
  EXPECT_EQ(Out, Me);
  UFunction* Native = FindField<UFunction>(AzulPawn::StaticClass(), "GetNextTeammate");
  UProperty* LookTarget = FindField<UProperty>(AzulPawn::StaticClass(), "LookTarget");
  ASSERT_NE(Native, nullptr);
  ASSERT_NE(LookTarget, nullptr);
  // Passing the pawn's own LookTarget makes the native write straight into that field, so the
  // index and the pawn are checked separately.
  const INT Next = Eval<UIntProperty, INT>(Me, AzulPawn::StaticClass(), [&](FScriptAssembler& A) {
    A.FinalFunction(O(Native)).IntZero().InstanceVariable(O(LookTarget)).EndParms();
  });
  EXPECT_EQ(Next, 2);
  EXPECT_EQ(Me->LookTarget, Mate);
  // No pawn list: -1 and the pawn left alone.
  Field<UObject*>(Info, "PawnList") = nullptr;
  // Out held Me from the enemy search; a fresh marker is needed to see that nothing is written.
  Out = Untouched;
  EXPECT_EQ(Me->GetNextTeammate(0, Out), -1);
  EXPECT_EQ(Out, Untouched);
}

TEST_F(zulPawnTest, AtRestTheSmoothedSpeedFallsByTwiceTheGroundSpeedASecond) {
  AzulPawn* Me = PlacePawn("Me");
  // Twice 100 over a quarter second takes off 50 a call: 450 to 400, then to 350.
  Me->GroundSpeed = 100.f;
  Me->BobScale = 0.01f;
  Me->SmoothedSpeed = 450.f;
  Me->Velocity = FVector(0, 0, 0);
  const FLOAT Expected[] = {400.f, 350.f};
  for (FLOAT Speed : Expected) {
    Me->CalculateWalkingWalkBob(0.25f, FVector(0, 1, 0));
    EXPECT_FLOAT_EQ(Me->SmoothedSpeed, Speed);
  }
  // Eight more calls could take off 400 from the 350 left, so the speed must stop at 0 and not
  // reach -50.
  for (INT i = 0; i < 8; i++) Me->CalculateWalkingWalkBob(0.25f, FVector(0, 1, 0));
  EXPECT_FLOAT_EQ(Me->SmoothedSpeed, 0.f);
  const FLOAT Phase = Me->BobPhase;
  // Half a second at 0.2 a second moves the phase by 0.1. It goes on running at rest, while the
  // bob itself stays 0.
  Me->CalculateWalkingWalkBob(0.5f, FVector(0, 1, 0));
  EXPECT_FLOAT_EQ(Me->BobPhase, Phase + 0.1f) << "below 10 the phase runs at 0.2 a second";
  EXPECT_EQ(Me->WalkBob.X, 0.f);
  EXPECT_EQ(Me->WalkBob.Y, 0.f);
}

TEST_F(zulPawnTest, EyePointsOfEachPostureStandingAndCrouched) {
  AzulPawn* Me = PlacePawn("Me");
  Me->EyeHeight = 50.f;
  Me->CrouchEyeDrop = 20.f;
  Me->AimPointDrop = 10.f;
  const FVector At(0, 0, 100);
  struct FCase {
    UBOOL bCrouched;
    INT Posture;
    INT bAimPoint;
    FLOAT Z;
  };
  // EyeHeight belongs to the posture the pawn is in. Standing, posture 1 lowers the eye by the
  // drop: 100 + 50 - 20 = 130. Crouched, posture 2 raises it: 100 + 50 + 20 = 170. Posture 0 and
  // the pawn's present posture leave 150, and an aim point takes off 10 more.
  const FCase Cases[] = {
      {0, 1, 0, 130.f}, {0, 2, 0, 150.f}, {0, 0, 0, 150.f}, {1, 1, 0, 150.f},
      {1, 2, 0, 170.f}, {1, 0, 0, 150.f}, {0, 2, 1, 140.f}, {1, 1, 1, 140.f},
  };
  for (const FCase& C : Cases) {
    Me->PawnFlags = C.bCrouched ? APawn::bCrouched : 0;
    EXPECT_EQ(Me->GetEyePointAtPosture(C.Posture, At, C.bAimPoint), FVector(0, 0, C.Z))
        << C.bCrouched << " " << C.Posture << " " << C.bAimPoint;
  }
  // The flag overrides both posture and aim point: the location comes back unchanged.
  Me->zulPawnFlags |= AzulPawn::bEyeAtLocation;
  EXPECT_EQ(Me->GetEyePointAtPosture(2, At, 1), At);
}

TEST_F(zulPawnTest, WarningShotsFollowTheLeadRepeatGapAndWindow) {
  AzulPawn* Me = PlacePawn("Me");
  Me->zulPawnFlags |= AzulPawn::bWarningShots;
  Me->WarningShotLead = 2.f;
  Me->WarningShotRepeat = 1.f;
  Me->WarningShotGap = 0.5f;
  Me->WarningShotWindow = 10.f;
  // The calls share one pawn, so their order matters. Time 10 opens the window, and 11.5 lies
  // inside the lead of 2. At 12.2 the lead is over by 0.2, less than the gap of 0.5, so no warning
  // is given. At 20.1 more than the window of 10 has passed since the first call, and warnings
  // begin again.
  const std::pair<FLOAT, bool> Calls[] = {{10.f, true},  {11.5f, true}, {12.2f, false},
                                          {12.8f, true}, {13.5f, false}, {20.1f, true}};
  for (const auto& [Time, Warning] : Calls) {
    Info->ElapsedTime = Time;
    EXPECT_EQ(Me->DoWarningShot() != 0, Warning) << Time;
  }
  // The clock still stands at 20.1, which has just answered true, so the flag alone makes the
  // difference.
  Me->zulPawnFlags &= ~AzulPawn::bWarningShots;
  EXPECT_FALSE(Me->DoWarningShot());
}

TEST_F(zulPawnTest, TheDrawOffsetIsScaledByTheWeaponsDisplayFieldOfViewOnlyWhenItHasOne) {
  AzulPawn* Me = PlacePawn("Me", FVector(0, 0, 0), TestClass("TestPawn"));
  Me->EyeHeight = 50.f;
  Me->Controller = (AController*)Make(AAIController::StaticClass());  // not locally controlled
  AWeapon* Weapon = (AWeapon*)Make(AWeapon::StaticClass());
  struct FCase {
    AWeapon* Weapon;
    FLOAT OverlayFOV;
    FLOAT X;
  };
  // ModifiedPlayerViewOffset answers (10, 0, 0); the view rotation is zero.
  const FCase Cases[] = {{nullptr, 0.f, 10.f}, {Weapon, 0.f, 10.f}, {Weapon, 45.f, 20.f}, {Weapon, 90.f, 10.f}};
  for (const FCase& C : Cases) {
    Me->Weapon = C.Weapon;
    Weapon->OverlayFOV = C.OverlayFOV;
    const FVector Offset = Me->CalcDrawOffset(nullptr);
    EXPECT_NEAR(Offset.X, C.X, 1e-4f) << C.OverlayFOV;
    // Z stays 50 even where X doubles, so the eye height is added outside the scaling.
    EXPECT_NEAR(Offset.Z, 50.f, 1e-4f) << "the base eye height for a pawn not controlled here";
  }
}

TEST_F(zulPawnTest, ADestroyedPawnLeavesNoPointClaimed) {
  AzulPawn* Me = PlacePawn("Me");
  AzulPawn* Other = PlacePawn("Other");
  ANavigationPoint* Full = (ANavigationPoint*)Make(ANavigationPoint::StaticClass());
  UNavigationPointLite* Lite = (UNavigationPointLite*)Make(UNavigationPointLite::StaticClass());
  ANavigationPoint* Kept = (ANavigationPoint*)Make(ANavigationPoint::StaticClass());
  // The chain starts at Info and runs Full, Lite, Kept. Putting the lite class in the middle makes
  // the walk handle it and go on past it.
  Info->FirstNavigationPoint = Full;
  Full->NextNavigationPoint = Lite;
  Lite->NextNavigationPoint = Kept;
  Full->ClaimedBy = Me;
  Lite->ClaimedBy = Me;
  Kept->ClaimedBy = Other;
  // Called directly, so the pawn still exists as an object when the claims are compared.
  Me->PostScriptDestroyed();
  EXPECT_EQ(Full->ClaimedBy, nullptr);
  EXPECT_EQ(Lite->ClaimedBy, nullptr);
  EXPECT_EQ(Kept->ClaimedBy, Other);
}

}  // namespace

namespace {

TEST_F(zulPawnTest, AnAIPawnTurnsItsHeadToAClosePlayerFacingItAndLetsGoWhenHeLeaves) {
  AzulPawn* Me = PlacePawn("Me");
  Me->LocalNetRole = ROLE_Authority;
  Me->Controller = (AController*)Make(AAIController::StaticClass());
  Me->zulPawnFlags |= AzulPawn::bLookAtPlayer;
  Me->LookCheckInterval = 0.5f;
  Me->LookMaxDistance = 300.f;
  Me->LookMinCos = 0.5f;
  // At 200 the pawn is inside the look distance of 300. Its controller stands elsewhere, at the
  // origin, and the look target must be the pawn.
  AzulPawn* PlayerPawn = PlacePawn("PlayerPawn", FVector(200, 0, 0));
  APlayerController* Player = (APlayerController*)Place(APlayerController::StaticClass(), "Player", FVector(0, 0, 0));
  Player->Pawn = PlayerPawn;
  // The player's pawn is not added here; it is reached through the controller's Pawn.
  Level->Actors.AddItem(Me);
  Level->Actors.AddItem(Player);
  Info->ElapsedTime = 1.f;
  Me->Tick(0.1f, LEVELTICK_All);
  EXPECT_TRUE(Me->zulPawnLookFlags & AzulPawn::bLookingAtPlayer);
  EXPECT_EQ(Me->LookTarget, PlayerPawn);
  EXPECT_EQ(Info->CachedPlayerController, Player) << "found in the actor list and kept";
  EXPECT_FLOAT_EQ(Me->NextLookCheckTime, 1.5f);
  // Gone beyond the distance: the next check lets go.
  PlayerPawn->Location = FVector(400, 0, 0);
  // The next check is due at 1.5, so at 1.2 the old target stays although the player is already
  // too far away.
  Info->ElapsedTime = 1.2f;
  Me->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Me->LookTarget, PlayerPawn) << "not yet time for a check";
  Info->ElapsedTime = 2.f;
  Me->Tick(0.1f, LEVELTICK_All);
  EXPECT_EQ(Me->LookTarget, nullptr);
  EXPECT_FALSE(Me->zulPawnLookFlags & AzulPawn::bLookingAtPlayer);
}

}  // namespace
