// Hearing: the AI's and the player's distance tests, the values each hearing
// event carries, and the split-screen choice between two local players.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/Level.h"
#include "Tests/Support/Engine/LevelTestFixture.h"
#include "Tests/Support/Engine/TestClient.h"

namespace {

// One hearing event as its record arrived.
struct FHearing {
  std::string Event;
  UObject* Hearer;
  AActor* Source;
  INT Id;
  FVector SoundLocation;
  // The player's record carries volume and pitch a thousandfold and the radius in hundreds of
  // units, while the AI's carries volume and pitch as offered and the radius in world units.
  FVector Parameters;
  DWORD bAttenuate;
  // Stays 0 for an AI hearing, because Record fills it from the player's event alone.
  INT Handle;
};
// Both controller classes append here in the order the events arrive, so a test must clear it
// before it counts the hearings of a new offer.
std::vector<FHearing> GHearings;

// The function's name decides which parameter struct Parms is cast to, so name and struct must
// stay paired. Other events are dropped without a trace.
void Record(UObject* Hearer, UFunction* Function, void* Parms) {
  const std::string Name = Function->GetName();
  if (Name == "AIHearSound") {
    const auto* P = (const AController_eventAIHearSound_Parms*)Parms;
    GHearings.push_back({Name, Hearer, P->Actor, P->Id, P->SoundLocation, P->Parameters, P->bAttenuate, 0});
  } else if (Name == "ClientHearSound") {
    const auto* P = (const APlayerController_execClientHearSound_Parms*)Parms;
    GHearings.push_back({Name, Hearer, P->Actor, P->Id, P->SoundLocation, P->Parameters, P->bAttenuate, P->Handle});
  }
}

}  // namespace

// Controllers that record their hearing events instead of running them.
class ATestEarController : public AController {
  DECLARE_CLASS(ATestEarController, AController, 0, "EngineTest")

public:
  // Runs while the object is still an ATestEarController; once the base destructor starts, virtual
  // calls no longer reach this class.
  virtual ~ATestEarController() { ConditionalDestroy(); }
  // The base version is not called, so no script runs and Result keeps what the caller put there.
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    Record(this, Function, Parms);
  }
};
IMPLEMENT_CLASS(ATestEarController)
SCRIPT_LAYOUT_EMPTY(ATestEarController)

class ATestEarPlayer : public APlayerController {
  DECLARE_CLASS(ATestEarPlayer, APlayerController, 0, "EngineTest")

public:
  virtual ~ATestEarPlayer() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override {
    Record(this, Function, Parms);
  }
};
IMPLEMENT_CLASS(ATestEarPlayer)
SCRIPT_LAYOUT_EMPTY(ATestEarPlayer)

namespace {

class ControllerHearingTest : public FEngineLevelTest {
public:
  USound* Sound = nullptr;
  AActor* Source = nullptr;
  // Numbers the pawns so that Ai and Player can place several in one test under different names.
  INT Pawns = 0;

  void SetUp() override {
    FEngineLevelTest::SetUp();
    GHearings.clear();
    Sound = (USound*)Make(USound::StaticClass());
    Sound->Radius = 2000.f;
    Source = Place(AActor::StaticClass(), "Source", FVector(0, 0, 0), 10.f, 10.f, 0, 0);
  }
  void TearDown() override {
    GHearings.clear();
    FEngineLevelTest::TearDown();
  }
  // Only the pawn is given a position; the controller's own Location is left alone, so the
  // distances come from the pawn.
  ATestEarController* Ai(const FVector& At) {
    ATestEarController* C = (ATestEarController*)Make(ATestEarController::StaticClass());
    C->Pawn = (APawn*)Place(APawn::StaticClass(), *FString::Printf("Pawn%d", Pawns++), At, 10.f, 10.f, 0, 0);
    return C;
  }
  // Level, view target and location are all filled in, because a player is matched by its level in
  // the split-screen choice and hears from its own viewpoint.
  ATestEarPlayer* Player(const FVector& At) {
    ATestEarPlayer* P = (ATestEarPlayer*)Make(ATestEarPlayer::StaticClass());
    P->XLevel = Level;
    P->LevelInfo = Info;
    P->Pawn = (APawn*)Place(APawn::StaticClass(), *FString::Printf("Pawn%d", Pawns++), At, 10.f, 10.f, 0, 0);
    P->ViewTarget = P->Pawn;
    P->Location = At;
    return P;
  }
  // The offer of a play: (volume, radius / 100, pitch) and radius / 100.
  UBOOL Offer(AController* To, AActor* From, INT bAttenuate = 1) {
    // The fixed values 77 (id) and 9 (handle) are the ones the tests look for in the records. With
    // a radius of 2000 the offer passes 20.
    return To->CheckHearSound(From, 77, Sound, FVector(0.5f, Sound->Radius / 100.f, 1.25f), Sound->Radius / 100.f,
                              bAttenuate, 0, 9, NAME_None);
  }
};

}  // namespace

TEST_F(ControllerHearingTest, ASoundIsHeardStrictlyWithinItsRadiusByAIAndPlayers) {
  struct FCase {
    FLOAT Distance;
    bool bHeard;
  };
  // The limit itself is excluded: 1999 of 2000 is heard, exactly 2000 is not. A heard case leaves
  // two records, one from the AI and one from the player.
  const FCase Cases[] = {{1999.f, true}, {2000.f, false}, {2500.f, false}, {0.f, true}};
  for (const FCase& C : Cases) {
    GHearings.clear();
    EXPECT_EQ(Offer(Ai(FVector(C.Distance, 0, 0)), Source) != 0, C.bHeard) << C.Distance;
    EXPECT_EQ(Offer(Player(FVector(0, C.Distance, 0)), Source) != 0, C.bHeard) << C.Distance;
    EXPECT_EQ(GHearings.size(), C.bHeard ? 2u : 0u) << C.Distance;
  }
  // A weapon is heard from its holder.
  AWeapon* Gun = (AWeapon*)Place(AWeapon::StaticClass(), "Gun", FVector(5000, 0, 0), 10.f, 10.f, 0, 0);
  // The gun lies 5000 away, beyond the radius of 2000, and its holder 100 away, so the offer can
  // succeed only if the distance is taken from the holder.
  Gun->ResponsiblePawn = (APawn*)Place(APawn::StaticClass(), "Holder", FVector(100, 0, 0), 10.f, 10.f, 0, 0);
  EXPECT_TRUE(Offer(Ai(FVector(0, 0, 0)), Gun));
}

TEST_F(ControllerHearingTest, TheAIEventCarriesTheHearersLocationAndTheRadiusInWorldUnits) {
  // The pawn stands 500 from the source (a 300, 400, 500 triangle), well inside 2000, and its
  // position differs from the source's, so the location check below tells the two apart.
  ATestEarController* C = Ai(FVector(300, 400, 0));
  ASSERT_TRUE(Offer(C, Source));
  ASSERT_EQ(GHearings.size(), 1u);
  const FHearing& H = GHearings[0];
  EXPECT_EQ(H.Event, "AIHearSound");
  EXPECT_EQ(H.Source, Source);
  EXPECT_EQ(H.Id, 77);
  EXPECT_EQ(H.SoundLocation, FVector(300, 400, 0));
  EXPECT_EQ(H.Parameters, FVector(0.5f, 2000.f, 1.25f));
  // The flag arrives as the top bit of the DWORD, so a comparison with 1 would fail.
  EXPECT_EQ(H.bAttenuate, 0x80000000u);
  // No pawn: nothing.
  C->Pawn = nullptr;
  EXPECT_FALSE(Offer(C, Source));
}

TEST_F(ControllerHearingTest, APlayerBeyondTheRadiusHearsWithAttenuationOffAndGetsScaledParameters) {
  ATestEarPlayer* P = Player(FVector(90000, 0, 0));
  // A refused offer leaves no record, which is why the single one counted below belongs to the
  // second offer.
  EXPECT_FALSE(Offer(P, Source, 1));
  ASSERT_TRUE(Offer(P, Source, 0));
  ASSERT_EQ(GHearings.size(), 1u);
  const FHearing& H = GHearings[0];
  EXPECT_EQ(H.Event, "ClientHearSound");
  EXPECT_EQ(H.SoundLocation, Source->Location);
  // Volume 0.5 and pitch 1.25 are multiplied by 1000, and the radius stays at 20.
  EXPECT_EQ(H.Parameters, FVector(500.f, 20.f, 1250.f));
  EXPECT_EQ(H.bAttenuate, 0u);
  EXPECT_EQ(H.Handle, 9);
  // A positional sound needs a source; a non-positional one does not.
  EXPECT_FALSE(Offer(P, nullptr, 0));
  Sound->Flags |= SF_NoPosition;
  EXPECT_TRUE(Offer(P, nullptr, 0));
}

TEST_F(ControllerHearingTest, TwoPlayersOnOneScreenShareSoundsOutByOwnerAndDistance) {
  UClient* Client = (UClient*)Make(UTestClient::StaticClass());
  // The players stand 1300 apart, so the halfway point is 650. Every case lies within 2000 of
  // both, and a single record therefore shows a choice and not a range limit.
  ATestEarPlayer* P1 = Player(FVector(0, 0, 0));
  ATestEarPlayer* P2 = Player(FVector(1300, 0, 0));
  for (ATestEarPlayer* P : {P1, P2}) {
    UViewport* Viewport = (UViewport*)Make(UTestViewport::StaticClass());
    Viewport->PlayerActor = P;
    Client->Viewports.AddItem(Viewport);
  }
  struct FCase {
    const char* What;
    AActor* From;
    FVector Where;
    UObject* Hearer;
  };
  AActor* Shot = Place(AActor::StaticClass(), "Shot", FVector(1300, 0, 0), 10.f, 10.f, 0, 0);
  Shot->Owner = P2->Pawn;
  const FCase Cases[] = {{"player 2's own gunshot", Shot, FVector(1300, 0, 0), P2},
                         {"an explosion nearer player 1", Source, FVector(500, 0, 0), P1},
                         {"an explosion nearer player 2", Source, FVector(900, 0, 0), P2},
                         {"equal distances", Source, FVector(650, 0, 0), P1}};
  for (const FCase& C : Cases) {
    GHearings.clear();
    // The loop moves Source itself; its last place, 650 from either player, also serves the calls
    // after the loop.
    C.From->Location = C.Where;
    SplitScreenFriendlyCheckHearSound(Client, Level, C.From, 1, Sound, FVector(1, 20, 1), 20.f, 1, 0, 5, NAME_None);
    ASSERT_EQ(GHearings.size(), 1u) << C.What;
    EXPECT_EQ(GHearings[0].Hearer, C.Hearer) << C.What;
  }
  // Without the rule both hear it.
  gGoodSplitScreenSound = 0;
  GHearings.clear();
  SplitScreenFriendlyCheckHearSound(Client, Level, Source, 1, Sound, FVector(1, 20, 1), 20.f, 1, 0, 5, NAME_None);
  // EXPECT lets the test run on after a failure, so the global switch is still set back to 1; an
  // ASSERT would return first and leave it off for later tests.
  EXPECT_EQ(GHearings.size(), 2u);
  gGoodSplitScreenSound = 1;
  // A player of another level hears nothing.
  GHearings.clear();
  // Source and radius are those that just reached both players, so the level argument alone makes
  // the difference.
  SplitScreenFriendlyCheckHearSound(Client, nullptr, Source, 1, Sound, FVector(1, 20, 1), 20.f, 1, 0, 5, NAME_None);
  EXPECT_TRUE(GHearings.empty());
}

TEST_F(ControllerHearingTest, AfterHandle65535ComesOne) {
  // The call returns the stored handle and then advances it; past 65535 it goes to 1, so 0 is not
  // handed out on the wrap.
  Level->NextSoundHandle = 65535;
  EXPECT_EQ(Level->IncrementSoundHandle(), 65535);
  EXPECT_EQ(Level->NextSoundHandle, 1);
}
